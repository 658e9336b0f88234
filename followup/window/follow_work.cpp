/*
 * Takes the follow-up window from the hand-off to closing. start() reads the hand-off, opens the
 * estimate and shows the bill; from then on toolClick() turns a tool's id into an action. A change
 * of view goes through showView(), which has buildView() rebuild m_shown from a fresh read of the
 * hand-off workbook, then resets the sheet view and the tools. m_minutes and m_followUp record
 * what is on screen, m_coeffPV what the next build applies. Clicks count only once m_ready is set
 * and while m_busy is clear.
 */
#include "follow_work.h"

#include "common/command_not_available.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/report_hand_off_format.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"
#include "period_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace kz::followup {

namespace {

constexpr int kWindowCaption = 2633;    // "Suivi de chantier"
constexpr int kBuilding = 9971;         // "Construction du classeur de suivi…"
constexpr int kHandOffUnreadable = 1399;
constexpr int kEstimateNotOpened = 3267;
constexpr int kEstimateTitle = 842;
// The questions before the minutes.
constexpr int kRoundingTitle = 1104;
// showMinutesView() joins this text and the next three, in this order, into a single yes/no
// question.
constexpr int kRoundedPrices = 6005;
constexpr int kLinesDiffer = 1416;
constexpr int kSwitchRoundingOff = 6738;
constexpr int kShowAnyway = 6807;
constexpr int kForcedTitle = 1120;
constexpr int kCompensated = 6741;
constexpr int kCompensatedLines = 4076;
constexpr int kCompensatedSum = 493;
constexpr int kShowCompensated = 6112;
constexpr int kForced = 6739;
constexpr int kForcedLines = 4075;
constexpr int kForcedChoice = 6802;

// caption and toolTip are numbers in the message table, looked up by buildCommandBar(); id is read
// as UTF-8 because of the accent in ID_ZoomArrière.
struct ToolDesign
{
    const char *id;
    bar::ToolKind kind;
    int caption;
    int toolTip;
    const char *picture;
};

// The ids are repeated in the band entries and in toolClick(), so a rename has to be made in those
// places too. An id without a branch there, such as ID_Help, ends in notThereYet().
const ToolDesign kTools[] = {
    {"ID_Fermer", bar::ToolKind::Button, 2786, 2786, "window-close"},
    {"ID_Export", bar::ToolKind::Button, 242, 2749, "x-office-spreadsheet"},
    {"ID_ZoomAvant", bar::ToolKind::Button, 469, 6998, "zoom-in"},
    {"ID_ZoomArrière", bar::ToolKind::Button, 6990, 6997, "zoom-out"},
    {"ID_Bordereau", bar::ToolKind::StateButton, 1274, 4848, "view-list-details"},
    {"ID_Minutes", bar::ToolKind::StateButton, 4673, 901, "view-list-tree"},
    {"ID_Suivi", bar::ToolKind::StateButton, 6172, 6173, "view-calendar"},
    {"ID_PVCoeff", bar::ToolKind::StateButton, 7723, 7723, "accessories-calculator"},
    {"ID_Macro", bar::ToolKind::Button, 3993, 3993, "system-run"},
    {"ID_Help", bar::ToolKind::Button, 3078, 3078, "help-browser"},
};

// Tooltips of the macro tools 1 to 10.
constexpr int kMacroTips[] = {3975, 3984, 3977, 3978, 3979, 3980, 3981, 3982, 3983, 3976};

} // namespace

// TempPath is joined without a separator, so it must already end with one.
QString followUpExportPath() { return TempPath + QStringLiteral("TempXLExport.XLS"); }

FollowWork::FollowWork()
{
    setObjectName(QStringLiteral("FollowWork"));
    setWindowTitle(msg(kWindowCaption));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new sheet::SheetView(central);
    m_view->setObjectName(QStringLiteral("Book1"));
    m_view->setWorkbook(&m_shown);
    layout->addWidget(m_view);
    // The panel is a child of the window and in no layout, so it can float over the sheet;
    // setBusy() sizes, centres and raises it.
    m_panel = new QLabel(msg(kBuilding), this);
    m_panel->setObjectName(QStringLiteral("SSPanel1"));
    m_panel->setAlignment(Qt::AlignCenter);
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel->setAutoFillBackground(true);
    m_panel->hide();
    setCentralWidget(central);
    setMinimumSize(170, 135);
    buildCommandBar();
}

// Defined here because the header only forward-declares CommandBarView, and unique_ptr needs the
// complete type to delete it.
FollowWork::~FollowWork() = default;

void FollowWork::buildCommandBar()
{
    for (const ToolDesign &design : kTools) {
        bar::Tool *tool = m_bar.addTool(QString::fromUtf8(design.id), design.kind);
        tool->setCaption(msg(design.caption));
        tool->setToolTip(msg(design.toolTip));
        tool->setPicture(QString::fromLatin1(design.picture));
    }
    QStringList macros;
    for (int n = 1; n <= 10; ++n) {
        const QString id = QStringLiteral("ID_Macro%1").arg(n);
        bar::Tool *tool = m_bar.addTool(id, bar::ToolKind::Button);
        tool->setCaption(QString::number(n));
        // n counts from 1 like the captions, the tips from 0: tool 10 takes kMacroTips[9].
        tool->setToolTip(msg(kMacroTips[n - 1]));
        // Shown once the user has recorded macros.
        tool->setVisible(false);
        macros << id;
    }
    m_bar.addBand(QStringLiteral("Suivi"))
        ->setEntries({QStringLiteral("ID_Fermer"), QString(), QStringLiteral("ID_Export"), QString(),
                      QStringLiteral("ID_ZoomAvant"), QStringLiteral("ID_ZoomArrière"), QString(),
                      QStringLiteral("ID_Bordereau"), QStringLiteral("ID_Minutes"), QStringLiteral("ID_Suivi"),
                      QStringLiteral("ID_PVCoeff"), QString(), QStringLiteral("ID_Macro"), QStringLiteral("ID_Help")});
    m_bar.addBand(QStringLiteral("Macros"))->setEntries(macros);
    m_bar.keepAsDesignLayout();
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    showMacroTools(false);
    m_bar.tool(QStringLiteral("ID_Bordereau"))->setChecked(true);
    m_bar.tool(QStringLiteral("ID_Minutes"))->setChecked(false);
    // Nothing runs before the first view is shown.
    m_bar.setEnabled(false);
    // The bar stays disabled until the first showView() ends with setBusy(false).
    connect(&m_bar, &bar::CommandBar::toolClick, this, [this](bar::Tool *tool) { toolClick(tool->id()); });
}

void FollowWork::start()
{
    // The hand-off: both files are read whole before anything is built.
    QStringList lines;
    QString reason;
    int badLine = 0;
    // The chain stops at the first failure: the lines are parsed only if they were read, and the
    // workbook is tried only if they parsed. The three failures share one message.
    if (!readHandOffLines(followUpHandOffPath(), lines, reason) || !parseFollowUpHandOff(lines, m_handOff, badLine)
        || m_handOffBook.read(followUpWorkbookPath()) != sheet::SheetError::None)
        endProgramWithMessage(msg(kHandOffUnreadable));
    // The path comes from a file: only a working copy of the cache folder is
    // opened, and never for writing.
    const QString path = m_handOff.EstimateDatabasePath.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !isInsideCacheFolder(path))
        endProgramWithMessage(msg(kEstimateNotOpened) + QLatin1Char(' ') + path + QStringLiteral(" !"),
                              msg(kEstimateTitle));
    try {
        db::OpenOptions options;
        options.readOnly = true;
        m_estimate = db::Workspace::defaultWorkspace().openDatabase(path, options);
    } catch (const db::Error &error) {
        endProgramWithMessage(msg(kEstimateNotOpened) + QLatin1Char(' ') + path + QStringLiteral(" !\r\r")
                                  + error.description(),
                              msg(kEstimateTitle));
    }
    showBillView();
    // Set after the first view, so a slot called directly by that view's viewShown still finds
    // isReady() false.
    m_ready = true;
}

// Calls must come in pairs: Qt stacks override cursors, so a true without its false would leave
// the wait cursor on and the bar disabled.
void FollowWork::setBusy(bool busy)
{
    m_busy = busy;
    m_bar.setEnabled(!busy);
    if (busy) {
        // Back to the label's own size first, or the margins added below would pile up from call
        // to call. A label of 250 by 20 becomes 320 by 50, one of 300 by 20 becomes 340 by 50.
        m_panel->adjustSize();
        m_panel->resize(std::max(m_panel->width() + 40, 320), m_panel->height() + 30);
        m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
        m_panel->show();
        m_panel->raise();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets the panel paint before the build blocks the event loop; user input is held back so
        // that no click or key acts in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        m_panel->hide();
        QApplication::restoreOverrideCursor();
    }
}

// The tool of the view on screen is checked and disabled, the other left free to click. m_followUp
// is read from the member, so showView() has to set it before calling this. toolClick() also calls
// it after a refusal, to put the buttons back without a rebuild.
void FollowWork::setViewTools(bool minutes)
{
    const bar::RedrawHold hold(m_bar);
    bar::Tool *bill = m_bar.tool(QStringLiteral("ID_Bordereau"));
    bar::Tool *lines = m_bar.tool(QStringLiteral("ID_Minutes"));
    bill->setChecked(!minutes);
    bill->setEnabled(minutes);
    lines->setChecked(minutes);
    lines->setEnabled(!minutes);
    // While the follow-up is on the coefficient stays off.
    m_bar.tool(QStringLiteral("ID_Suivi"))->setChecked(m_followUp);
    m_bar.tool(QStringLiteral("ID_PVCoeff"))->setEnabled(!m_followUp);
    m_bar.tool(QStringLiteral("ID_PVCoeff"))->setChecked(m_coeffPV && !m_followUp);
}

// Fills m_shown from m_coeffPV, m_choice and m_includeForced, which callers must settle first. It
// leaves m_minutes and m_followUp alone, so showView() can build a plain view on the way to a
// follow-up.
void FollowWork::buildView(bool minutes, bool followUp)
{
    // Every view starts from the hand-off as the main program left it.
    if (m_handOffBook.read(followUpWorkbookPath()) != sheet::SheetError::None)
        showMessage(msg(kHandOffUnreadable), MessageIcon::Critical);
    BillViewOptions options;
    // For the bill only: the minutes get the coefficient through MinutesViewOptions below, and a
    // follow-up has it off in both.
    options.sellingCoefficient = m_coeffPV && !minutes && !followUp;
    options.forDetail = minutes;
    options.followUp = followUp;
    // The dialog stores entryMode as 1 to 3, which leaves 0 for a view without follow-up.
    options.managedQuantities = followUp ? m_choice.entryMode : 0;
    if (!minutes) {
        m_result = buildBillView(m_handOffBook, m_shown, options);
        return;
    }
    // The minutes: free rows kept under each task as the bill is laid.
    const MinutesPlan plan = planMinutes(m_handOffBook, m_lines, m_includeForced);
    MinutesViewOptions lines;
    lines.followUp = followUp;
    lines.sellingCoefficient = m_coeffPV && !followUp;
    lines.roundedMinute = m_handOff.SharedRoundedMinute;
    const FollowUpTextStyle &st = m_handOff.ST;
    lines.totalStyle = {st.pName, st.pSize, st.pBold, st.pItalic, st.pUnderline, st.pStrikeout,
                        st.HAlign, st.VAlign, st.bWordWrap, st.nOrientation};
    lines.warn = [](const QString &text, const QString &title) { showMessage(text, MessageIcon::Critical, title); };
    // plan was worked out from the same m_handOffBook and m_lines that are passed here, so neither
    // may change in between.
    m_result = buildMinutesView(m_handOffBook, m_shown, m_lines, plan, options, lines);
}

void FollowWork::showView(bool minutes, bool followUp)
{
    setBusy(true);
    m_view->setRepaintEnabled(false);
    if (followUp) {
        // Another base than the selling prices: read on the plain view first.
        std::vector<double> base;
        if (m_choice.baseColumn != 8) {
            buildView(minutes, false);
            // The values are taken out now because the next buildView() builds into m_shown again.
            // For column 8 base stays empty and one build is enough.
            base = baseColumnValues(m_shown, m_choice.baseColumn);
        }
        buildView(minutes, true);
        buildFollowUpSheets(m_shown, m_choice, base);
    } else {
        buildView(minutes, false);
    }
    m_minutes = minutes;
    m_followUp = followUp;
    m_view->setWorkbook(&m_shown);
    sheet::SheetDisplay display = m_view->display();
    display.sheetTabs = followUp;
    m_view->setDisplay(display);
    // The follow-up opens on its first period.
    m_view->setSheet(followUp && m_shown.sheetCount() > 1 ? 2 : 1);
    // The user's zoom is not carried over from one view to the next.
    m_view->setViewScale(100);
    m_view->setActiveCell(followUp ? 4 : 1, 1);
    m_view->setRepaintEnabled(true);
    m_view->refresh();
    setViewTools(minutes);
    setBusy(false);
    m_view->setFocus();
    emit viewShown();
}

// Switching off returns to the bill, even from a follow-up of the minutes; switching on keeps
// whichever of the two is shown. The coefficient is cleared both ways, so it does not come back by
// itself when the follow-up ends.
void FollowWork::toggleFollowUpView()
{
    if (m_followUp) {
        m_coeffPV = false;
        showView(false);
        return;
    }
    PeriodDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        // No view is built after a cancel, so nothing else would release the button.
        m_bar.tool(QStringLiteral("ID_Suivi"))->setChecked(false);
        return;
    }
    m_choice = dialog.choice();
    m_coeffPV = false;
    showView(m_minutes, true);
}

void FollowWork::showBillView()
{
    showView(false);
}

// Each refusal returns before showView(), so the workbook on screen stays and the caller only has
// to set the tools right. A yes to the rounding question is remembered for the life of the window;
// the forced price questions come back at each call.
bool FollowWork::showMinutesView()
{
    using enum MessageAnswer;
    if (!m_handOff.RoundingSwitchedOff && !m_roundingAccepted) {
        const QString text = msg(kRoundedPrices) + QStringLiteral("\r\r") + msg(kLinesDiffer) + QLatin1Char('\r')
                             + msg(kSwitchRoundingOff) + QStringLiteral("\n\n") + msg(kShowAnyway);
        if (showMessage(text, MessageIcon::Question, msg(kRoundingTitle), MessageButtons::YesNo, 2) != Yes)
            return false;
        m_roundingAccepted = true;
    }
    m_includeForced = false;
    const bool forced = hasForcedPriceTask(m_handOffBook);
    if (forced && m_handOff.ForcedPriceHasToBeCompensated) {
        const QString text = msg(kCompensated) + QStringLiteral("\r\r") + msg(kCompensatedLines) + QLatin1Char('\n')
                             + msg(kCompensatedSum) + QStringLiteral("\n\n") + msg(kShowCompensated);
        if (showMessage(text, MessageIcon::Question, msg(kForcedTitle), MessageButtons::YesNo, 2) != Yes)
            return false;
        m_includeForced = true;
    }
    // With forced prices this is reached only when they need no compensation: above, a yes has set
    // m_includeForced and any other answer has returned.
    if (forced && !m_includeForced) {
        const QString text = msg(kForced) + QLatin1Char('\r') + msg(kForcedLines) + QStringLiteral("\n\n")
                             + msg(kForcedChoice);
        const MessageAnswer answer =
            showMessage(text, MessageIcon::Question, msg(kForcedTitle), MessageButtons::YesNoCancel, 2);
        if (answer == Cancel)
            return false;
        // No is a choice here and not a refusal: the minutes still open, with m_includeForced
        // false.
        m_includeForced = answer == Yes;
    }
    // The lines are read from the estimate once and kept. m_linesRead is set after the read has
    // returned, so a read that throws is tried again at the next request.
    if (!m_linesRead) {
        try {
            m_lines = readMinuteLines(m_estimate);
            m_linesRead = true;
        } catch (const db::Error &error) {
            showMessage(msg(kEstimateNotOpened) + QLatin1Char(' ') + m_handOff.EstimateDatabasePath
                            + QStringLiteral(" !\r\r") + error.description(),
                        MessageIcon::Critical, msg(kEstimateTitle));
            return false;
        }
    }
    showView(true);
    return true;
}

// Public, so it tests m_ready and m_busy itself and does not count on the bar being disabled.
void FollowWork::toolClick(const QString &id)
{
    if (!m_ready || m_busy)
        return;
    if (id == QLatin1String("ID_Bordereau")) {
        showBillView();
    } else if (id == QLatin1String("ID_Minutes")) {
        // Left on the bill, its tools say so.
        if (!showMinutesView())
            setViewTools(false);
    } else if (id == QLatin1String("ID_PVCoeff")) {
        // Flipped before the build because buildView() reads it; a refusal in the minutes flips it
        // back.
        m_coeffPV = !m_coeffPV;
        if (m_minutes && showMinutesView())
            return;
        if (m_minutes) {
            // The questions were refused: the workbook stays as it was.
            m_coeffPV = !m_coeffPV;
            setViewTools(true);
            return;
        }
        showBillView();
    } else if (id == QLatin1String("ID_Suivi")) {
        toggleFollowUpView();
    } else if (id == QLatin1String("ID_Macro")) {
        MacroDialog dialog(*this, this);
        dialog.exec();
    } else if (id.startsWith(QLatin1String("ID_Macro"))) {
        // The exact test on ID_Macro has to come first, as it shares this prefix. The number
        // starts after 8 characters: ID_Macro10 gives 10 and runs index 9.
        bool ok = false;
        const int n = id.mid(8).toInt(&ok);
        if (ok && n >= 1 && n <= kMacroCount)
            LaunchAMacro(n - 1);
    } else if (id == QLatin1String("ID_Export")) {
        exportWorkbook();
    } else if (id == QLatin1String("ID_ZoomAvant")) {
        zoom(true);
    } else if (id == QStringLiteral("ID_ZoomArrière")) {
        zoom(false);
    } else if (id == QLatin1String("ID_Fermer")) {
        // The bar goes first, so that no tool can be clicked once the estimate is closed.
        m_bar.setEnabled(false);
        m_estimate.close();
        close();
    } else {
        notThereYet(id);
    }
}

// Names the tool by its caption, or by its tooltip when the caption is empty; an id the bar does
// not know is ignored.
void FollowWork::notThereYet(const QString &id)
{
    bar::Tool *tool = m_bar.tool(id);
    if (!tool)
        return;
    ShowCommandNotAvailable(tool->caption().isEmpty() ? tool->toolTip() : tool->caption());
}

// From 100, clicks in give 110, 121 and 133 (from 133.1), and one click out gives 91 (from 90.9).
// From 380 a click in would give 418 and is cut to 400; the next one only beeps.
void FollowWork::zoom(bool in)
{
    const int now = m_view->viewScale();
    if (in ? now > 399 : now < 41) {
        QApplication::beep();
        return;
    }
    // Ten per cent at each click, the half rounded to the even number.
    const double next = in ? now * 1.1 : now / 1.1;
    int scaled = int(std::nearbyint(next));
    scaled = in ? std::min(scaled, 400) : std::max(scaled, 60);
    m_view->setViewScale(scaled);
    QCoreApplication::processEvents();
}

void FollowWork::exportWorkbook()
{
    // Each failure is said by the export itself.
    setBusy(true);
    // Hands over m_shown as it stands, so the export holds the view on screen, be it bill, minutes
    // or follow-up.
    openWorkbookInSpreadsheetProgram(m_shown, followUpExportPath(), true);
    setBusy(false);
}

} // namespace kz::followup
