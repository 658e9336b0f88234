#include "report_gen.h"

#include "common/message_table.h"
#include "common/program_end.h"
#include "common/report_hand_off_format.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/header_names.h"
#include "reports/engine/layout_captions.h"
#include "reports/engine/profile_record.h"
#include "reports/engine/task_records.h"

#include <QApplication>
#include <QCloseEvent>

namespace kz::report {

namespace {

// "Le devis n'a pas pu être ouvert :"
constexpr int kEstimateNotOpened = 1398;
// "Générateur d'états"
constexpr int kGeneratorTitle = 3986;
// "Les prix de vente du devis ne sont pas à jour."
constexpr int kPricesOutOfDate = 3684;
// "Voulez-vous que le devis recalcule ses prix de vente avant l'état ?"
constexpr int kAskRecalc = 6827;

constexpr int kSourceSheet = 1;
// The text that starts the user's free area below the bill's totals.
constexpr int kFreeAreaMarker = 5139;
constexpr int kFirstBuildMs = 0;

struct ReportTool
{
    const char *id;
    int caption;
    const char *picture;
};

// "Fermer l'état", "Recalculer les prix de vente", "Options d'arrondi des prix".
constexpr ReportTool kTools[] = {
    {"ID_Fermer", 9597, "window-close"},
    {"ID_CalcPV", 9598, "view-refresh"},
    {"ID_Formatnombre", 9599, "preferences-other"},
};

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
    setWindowTitle(msg(kGeneratorTitle));
    for (auto &book : m_books)
        book = std::make_unique<sheet::Workbook>();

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
        setWindowTitle(msg(kGeneratorTitle) + QStringLiteral(" - ") + m_handOff.DisplayFileName);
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

    m_view = new sheet::SheetView(this);
    m_view->setObjectName(QStringLiteral("ReportSheet"));
    setCentralWidget(m_view);
    buildCommandBar();

    Timer1.setSingleShot(true);
    Timer1.setInterval(kFirstBuildMs);
    connect(&Timer1, &QTimer::timeout, this, &ReportGen::Timer1_Timer);
    Timer1.start();
}

ReportGen::~ReportGen()
{
    m_view->setWorkbook(nullptr);
    runningMarker().release();
}

void ReportGen::buildCommandBar()
{
    QStringList entries;
    for (const ReportTool &tool : kTools) {
        bar::Tool *added = m_bar.addTool(QString::fromLatin1(tool.id), bar::ToolKind::Button);
        added->setCaption(msg(tool.caption));
        added->setToolTip(msg(tool.caption));
        added->setCategory(QStringLiteral("General"));
        added->setPicture(QString::fromLatin1(tool.picture));
        entries << QString::fromLatin1(tool.id);
    }
    addReportTypeTool(entries);
    m_bar.addBand(QStringLiteral("ReportBar"))->setEntries(entries);
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    connect(&m_bar, &bar::CommandBar::toolClick, this,
            [this](bar::Tool *tool) { SSActiveToolBars1_ToolClick(tool->id()); });
}

void ReportGen::Timer1_Timer()
{
    // The report's source sheet, rebuilt from the hand-off workbook.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_view->setWorkbook(nullptr);
    if (m_bill.HandOffWorkbookAltered) {
        // The last build took tasks out of the hand-off workbook: as the main
        // program left it again, its links and labels as written.
        if (Book(3).read(reportWorkbookPath()) == sheet::SheetError::None)
            PrepareSourceBook(Book(3));
        m_bill.HandOffWorkbookAltered = false;
        m_bill.LinkedCodesSubstituted = false;
        m_bill.LabelsShownInBill = false;
    }
    DefineFileNames(m_handOff.DisplayFileName, Book(1), Book(2));
    FillManagementSheet(m_estimate, Settings.SimpleManagementMode, Book(1), Book(2));
    buildReportBody();
    TranslateColumnCaptions(Book(2), Book(1), m_settings.ShowOnlyTheMinutes, m_handOff.DisplayFileName, m_estimate,
                            Settings.SimpleManagementMode);
    m_view->setWorkbook(&Book(1));
    m_view->setSheet(kSourceSheet);
    QApplication::restoreOverrideCursor();
    m_built = true;
    emit reportShown();
    if (m_handOff.SellingPricesOutOfDate
        && showMessage(msg(kPricesOutOfDate) + QStringLiteral("\r\r") + msg(kAskRecalc), MessageIcon::Question,
                       msg(kGeneratorTitle), MessageButtons::YesNo)
               == MessageAnswer::Yes)
        RequestMainProgramAndEnd(false, false, false);
}

void ReportGen::SSActiveToolBars1_ToolClick(const QString &id)
{
    if (id == QLatin1String("ID_Formatnombre")) {
        RequestMainProgramAndEnd(false, true, false);
    } else if (id == QLatin1String("ID_CalcPV")) {
        RequestMainProgramAndEnd(false, false, false);
    } else if (id == QLatin1String("ID_Fermer")) {
        runningMarker().release();
        WaitSeconds(0.5f);
        close();
    }
}

void ReportGen::LockMainBar(bool locked)
{
    for (const ReportTool &tool : kTools)
        if (bar::Tool *item = m_bar.tool(QString::fromLatin1(tool.id)))
            item->setEnabled(!locked);
}

void ReportGen::RequestMainProgramAndEnd(bool minuteMode, bool callOptions, bool noCompensation)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LockMainBar(true);
    m_view->setEnabled(false);
    const QString failure = WriteHandBackRequests({minuteMode, callOptions, noCompensation});
    if (!failure.isEmpty()) {
        QApplication::restoreOverrideCursor();
        showMessage(failure, MessageIcon::Critical, msg(kGeneratorTitle));
        m_view->setEnabled(true);
        LockMainBar(false);
        return;
    }
    // The request is complete before the main program may see the marker free.
    runningMarker().release();
    m_profileRecorded = true;
    RecordProfile(Book(2), genericProfilePath());
    WaitSeconds(0.5f);
    QApplication::restoreOverrideCursor();
    close();
}

void ReportGen::closeEvent(QCloseEvent *event)
{
    if (!m_profileRecorded) {
        m_profileRecorded = true;
        RecordProfile(Book(2), genericProfilePath());
    }
    runningMarker().release();
    event->accept();
    QMainWindow::closeEvent(event);
}

} // namespace kz::report
