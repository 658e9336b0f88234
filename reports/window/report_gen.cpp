#include "report_gen.h"

#include "layout_sheet_events.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/error.h"
#include "platform/sheetview/pager_bar.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/profile_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace kz::report {

void fillTypeAndLevelLists(bar::CommandBar &bar);

namespace {

// "Le devis n'a pas pu être ouvert :"
constexpr int kEstimateNotOpened = 1398;
// "Générateur d'états"
constexpr int kGeneratorTitle = 3986;
constexpr int kWindowCaption = 3532;
constexpr int kBuildPanelText = 6528;
// "Les prix de vente du devis ne sont pas à jour." and the recalculation question.
constexpr int kPricesOutOfDate = 3684;
constexpr int kAskRecalc = 6827;
constexpr int kFirstBuildMs = 0;
constexpr int kKeyQuietMs = 500;
constexpr int kTopmostMs = 1500;

// Ends the start with its message: the marker goes first, so the main
// program sees at once that no generator runs.
[[noreturn]] void failStart(const QString &text, const QString &title = {})
{
    runningMarker().release();
    endProgramWithMessage(text, title);
}

} // namespace

ReportGen::ReportGen()
{
    setObjectName(QStringLiteral("ReportGen"));
    setWindowTitle(msg(kWindowCaption));
    for (auto &book : m_books)
        book = std::make_unique<sheet::Workbook>();

    m_area = new QWidget(this);
    setCentralWidget(m_area);
    m_view = new sheet::SheetView(m_area);
    m_view->setObjectName(QStringLiteral("ReportSheet"));
    m_view->setListener(this);
    m_view->hide();
    // The profile workbook, shown in place of the report while a page of
    // the layout is edited.
    m_layoutView = new sheet::SheetView(m_area);
    m_layoutView->setObjectName(QStringLiteral("ProfileSheet"));
    m_layoutEvents = std::make_unique<LayoutSheetEvents>(*this);
    m_layoutView->setListener(m_layoutEvents.get());
    m_layoutView->hide();
    m_pager = new sheet::PagerBar(*m_view, m_area);
    m_pager->hide();
    SSPanel1 = new QLabel(msg(kBuildPanelText), m_area);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setAlignment(Qt::AlignCenter);
    SSPanel1->setFrameShape(QFrame::Panel);
    buildCommandBar();
    SetToolTexts();
    {
        const bar::RedrawHold hold(m_bar);
        for (int n = 1; n <= 10; ++n)
            setTool(QStringLiteral("ID_Macro%1").arg(n).toLatin1().constData(), {}, false);
    }
    loadStyleToolPictures();

    QString failure;
    if (!ReadHandOffFile(m_handOff, Book(3), failure))
        failStart(failure, msg(kGeneratorTitle));
    // Until a profile says otherwise, the total is written in words in the
    // estimate's own language and currency words.
    m_settings.ReportedCurLetterMode = 1;
    m_settings.ReportedLanguageOfLetters = m_handOff.LanguageOfLetters;
    m_settings.ReportedSingleCur = m_handOff.SingleCur;
    m_settings.ReportedMultipleCur = m_handOff.MultipleCur;
    m_settings.ReportedSingleCent = m_handOff.SingleCent;
    m_settings.ReportedMultipleCent = m_handOff.MultipleCent;
    m_settings.ReportedGenreWord = m_handOff.GenreWord;
    if (!m_handOff.DisplayFileName.isEmpty())
        setWindowTitle(msg(kWindowCaption) + QStringLiteral(" - ") + m_handOff.DisplayFileName);
    // Read-only: the report never writes the main program's working copy.
    try {
        db::OpenOptions options;
        options.readOnly = true;
        m_estimate = db::Workspace::defaultWorkspace().openDatabase(m_handOff.EstimateDatabasePath, options);
    } catch (const db::Error &error) {
        failStart(msg(kEstimateNotOpened) + QLatin1Char(' ') + m_handOff.EstimateDatabasePath + QStringLiteral("\r\r")
                      + error.description(),
                  msg(kGeneratorTitle));
    }

    fillTypeAndLevelLists(m_bar);
    CurrentLevel = 8;
    PageSep = QStringLiteral("  ");
    LockMainBar();
    {
        const bar::RedrawHold hold(m_bar);
        m_bar.band(QStringLiteral("Edition"))->setVisible(false);
        for (const char *id : {"ID_SpecialData", "ID_SpecialField", "ID_FormatSpecial", "ID_AddTotal"})
            setTool(id, {}, true);
    }
    KeysBlocked = true;
    SetUpMacroTools();

    for (QTimer *timer : {&Timer1, &Timer2, &Timer4, &Timer5, &Timer6})
        timer->setSingleShot(true);
    Timer1.setInterval(kFirstBuildMs);
    Timer2.setInterval(kKeyQuietMs);
    Timer5.setInterval(250);
    Timer6.setInterval(kTopmostMs);
    connect(&Timer1, &QTimer::timeout, this, &ReportGen::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, [this] { RecentKeyPress = false; });
    connect(&Timer4, &QTimer::timeout, this, &ReportGen::Timer4_Timer);
    connect(&Timer5, &QTimer::timeout, this, &ReportGen::Timer5_Timer);
    connect(&Timer6, &QTimer::timeout, this, &ReportGen::Timer6_Timer);
    armColumnTotals();
    Timer1.start();
}

ReportGen::~ReportGen()
{
    m_view->setListener(nullptr);
    m_view->setWorkbook(nullptr);
    m_layoutView->setListener(nullptr);
    m_layoutView->setWorkbook(nullptr);
    runningMarker().release();
}

int ReportGen::zoom() const
{
    return m_view->viewScale();
}

void ReportGen::startTimer4(int ms)
{
    Timer4.setInterval(ms);
    Timer4.start();
}

// After a build, or a refused change of type: the type combo put back, or
// the question of the selling prices out of date.
void ReportGen::Timer4_Timer()
{
    Timer4.stop();
    if (Timer4.interval() > 250)
        UpdateToolStates();
    if (PendingTypeRestore) {
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        const bar::RedrawHold hold(m_bar);
        m_bar.tool(QStringLiteral("ID_Type"))->setListIndex(m_type.entry());
    } else {
        switch (afterBuildPriceQuestion(WeReGettingAnOldOne, m_handOff.SellingPricesOutOfDate, m_type,
                                        ShowWithoutRebuild)) {
        case PriceQuestion::HandBackAtOnce:
            RequestMainProgramAndEnd(false, false, false);
            if (!isVisible())
                return;
            break;
        case PriceQuestion::Ask:
            if (showMessage(msg(kPricesOutOfDate) + QStringLiteral("\r\r") + msg(kAskRecalc), MessageIcon::Question,
                            QString(), MessageButtons::YesNo, 1)
                == MessageAnswer::Yes) {
                RequestMainProgramAndEnd(false, false, false);
                if (!isVisible())
                    return;
            }
            break;
        case PriceQuestion::None:
            break;
        }
    }
    PendingTypeRestore = false;
    Timer4IsOver = true;
}

void ReportGen::Timer5_Timer()
{
    Timer5.stop();
    if (TheReportGenIsLoaded) {
        ShouldRepaginate = false;
    } else {
        TheReportGenIsLoaded = true;
        ArrangeWindow();
    }
    m_view->setFocus();
}

void ReportGen::Timer6_Timer()
{
    Timer6.stop();
    TopmostReleased = true;
}

void ReportGen::ArrangeWindow()
{
    if (!m_area)
        return;
    WindowLayoutInput in;
    in.width = m_area->width() * sheet::kTwipsPerPixel;
    // The bar lies above the area: the area's height is the window's less
    // the bar and the margin the layout keeps below the sheet.
    in.height = m_area->height() * sheet::kTwipsPerPixel + 1390;
    in.locked = ReportIsLocked;
    in.spreadsheetType = m_type.spreadsheetType();
    int width = 0;
    if (const sheet::Workbook *report = m_view->workbook()) {
        const int last = std::min(256, std::max(1, report->maxColumn(1)));
        for (int column = 1; column <= last; ++column)
            width += int(std::lround(sheet::columnWidthTwips(*report, 1, column) * m_view->viewScale() / 100.0));
    }
    in.reportWidth = width;
    in.reportShownBefore = ReportShownBefore;
    in.reportDisplayed = ReportDisplayed;
    in.paginationComplete = LastLineMade >= 100001;
    in.pagerWasVisible = m_pager->isVisible();
    const WindowLayout layout = arrangeWindow(in);
    const auto pixels = [](int twips) { return twips / sheet::kTwipsPerPixel; };
    m_view->setGeometry(pixels(layout.sheet.left()), 0, pixels(layout.sheet.width()), m_area->height());
    m_pager->setGeometry(pixels(layout.pager.left()), 0, pixels(layout.pager.width()), m_area->height());
    m_layoutView->setGeometry(0, 0, m_area->width(), m_area->height());
    m_pager->setVisible(layout.pagerVisible);
    m_pager->raise();
    SSPanel1->setGeometry((m_area->width() - 360) / 2, (m_area->height() - 60) / 2, 360, 60);
}

void ReportGen::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const QSize smallest(kMinimumWidth / sheet::kTwipsPerPixel, kMinimumHeight / sheet::kTwipsPerPixel);
    if (minimumSize() != smallest)
        setMinimumSize(smallest);
    ArrangeWindow();
    m_pager->recentre();
}

void ReportGen::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The report window never stays minimised.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); }, Qt::QueuedConnection);
}

// Keys on the page view: none before the first report is shown; Ctrl+End
// would run to the end of a sheet still being laid out.
void ReportGen::keyDown(int &keyCode, int shift)
{
    if (m_type.spreadsheetType())
        return;
    Timer2.start();
    RecentKeyPress = true;
    if (KeysBlocked) {
        keyCode = 0;
        return;
    }
    constexpr int kEnd = 35, kPageDown = 34, kDown = 40;
    if (keyCode == kEnd && shift == 2)
        keyCode = 0;
    else if (keyCode == kPageDown || keyCode == kDown)
        DownPage();
}

void ReportGen::keyUp(int &, int)
{
    if (SSPanel1->isHidden() && !KeepMasked && m_view->isHidden())
        m_view->show();
}

// One notch of the wheel moves three rows.
void ReportGen::wheel(int notches, bool &handled)
{
    if (!WheelHookActive)
        return;
    handled = true;
    constexpr int kUp = 38, kDown = 40;
    for (int step = 0; step < 3 * std::abs(notches); ++step)
        m_view->pressKey(notches < 0 ? kDown : kUp);
}

void ReportGen::RequestMainProgramAndEnd(bool minuteMode, bool callOptions, bool noCompensation)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LockMainBar();
    m_view->setEnabled(false);
    const QString failure = WriteHandBackRequests({minuteMode, callOptions, noCompensation});
    if (!failure.isEmpty()) {
        QApplication::restoreOverrideCursor();
        showMessage(failure, MessageIcon::Critical, msg(kGeneratorTitle));
        m_view->setEnabled(true);
        UpdateToolStates();
        return;
    }
    // The layout is kept for the next start, and the request is complete
    // before the main program may see the marker free.
    if (!BuildErrorMet && !m_profileRecorded)
        recordGenericProfile();
    m_profileRecorded = true;
    runningMarker().release();
    WaitSeconds(0.5f);
    QApplication::restoreOverrideCursor();
    close();
}

void ReportGen::closeEvent(QCloseEvent *event)
{
    // The layout is what the next start takes up, unless the build failed.
    if (!BuildErrorMet && FirstBuildDone && !m_profileRecorded)
        recordGenericProfile();
    m_profileRecorded = true;
    WheelHookActive = false;
    runningMarker().release();
    event->accept();
    QMainWindow::closeEvent(event);
}

} // namespace kz::report
