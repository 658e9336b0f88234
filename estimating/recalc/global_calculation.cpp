// The global calculation of an estimate's selling prices. It holds no
// arithmetic of its own: it orders the steps of the engine, of the
// environment feed and of the roll-up, sets the flags through which those
// steps know who called them, and decides whether a further pass is needed
// after the totals check.
//
// Invariants:
// - CalculMayGoOn is -1 at the start of every pass; a cancel or a failure of
//   a step sets it to 0 and the pass stops at its next test with the selling
//   prices out of date.
// - MasterDoNotCalcTree is -1 from the start of a pass to its own roll-up:
//   the roll-ups the steps start meanwhile only redraw the tree sheet.
// - Whatever way a pass ends, FormMDIEnv and AlreadyDoneEnv are 0 after it,
//   the quotation workbook recalculates automatically again, and the windows
//   are enabled again when the calculation ends.

#include "recalc_entry_points.h"
#include "calculation_panels.h"
#include "recalcul_panel.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"

#include <QElapsedTimer>
#include <QList>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
constexpr int kHoursSheet = 3, kSupplySheet = 4;
constexpr int kFirstKindRow = 4, kLastKindRow = 103;
constexpr int kHoursCoefficientColumn = 9, kSupplyCoefficientColumn = 7;
constexpr double kThirdPassLimit = 5; // percent: a larger gap gets no third pass

// The warnings of a gap that remains after the last pass, by the messages
// they are made of ("\r" between them, "\r\r" for an empty line).
struct GapWarning
{
    QList<int> messages;
    QList<int> emptyLineAfter; // positions followed by an empty line
};
const GapWarning kGapAfterThreePasses{{4208, 483, 3998, 6666}, {1}};
const GapWarning kGapWithTolerance{{4209, 1362, 5984}, {0}};
const GapWarning kGapWithFixedCoefficients{{4207, 3997}, {0}};

void warnGap(const GapWarning &warning)
{
    QString text;
    int position = 0;
    for (int number : warning.messages) {
        if (position > 0) {
            const bool emptyLine = warning.emptyLineAfter.contains(position - 1);
            text += emptyLine ? QStringLiteral("\r\r") : QStringLiteral("\r");
        }
        text += msg(number);
        ++position;
    }
    MessageRequest request;
    request.text = text;
    request.title = msg(4813);
    request.icon = MessageIcon::Exclamation;
    prompts().message(request);
}

// The automatic recalculation of the quotation workbook is off for the life
// of the guard; it is switched on again and the workbook recalculated at the
// end, unless the pass's roll-up left that to the window's idle moment.
class QuotationRecalcPaused
{
public:
    explicit QuotationRecalcPaused(sheet::Workbook &book) : m_book(book) { m_book.setAutoRecalc(false); }
    ~QuotationRecalcPaused()
    {
        m_book.setAutoRecalc(true);
        if (!m_book.recalcLeftForLater())
            m_book.recalc();
    }
    QuotationRecalcPaused(const QuotationRecalcPaused &) = delete;
    QuotationRecalcPaused &operator=(const QuotationRecalcPaused &) = delete;

private:
    sheet::Workbook &m_book;
};

// The roll-ups a pass's steps start leave the tree sheet to the pass's own
// roll-up for the life of the guard: the sheet's formulas wait for the pass
// anyway (the quotation's automatic calculation is paused).
class TreeRedrawLeftToPass
{
public:
    explicit TreeRedrawLeftToPass(RecalcState &state) : m_state(state)
    {
        m_state.treeRedrawLeftToPass = true;
        m_state.treeRowsBehind = false;
    }
    ~TreeRedrawLeftToPass() { m_state.treeRedrawLeftToPass = false; }
    TreeRedrawLeftToPass(const TreeRedrawLeftToPass &) = delete;
    TreeRedrawLeftToPass &operator=(const TreeRedrawLeftToPass &) = delete;

private:
    RecalcState &m_state;
};

// A pass that ends before its own roll-up draws the rows its steps left
// from the records, as their roll-ups would have.
void drawRowsLeftBehind(EstimateContext &estimate)
{
    RecalcState &state = recalcState(estimate);
    state.treeRedrawLeftToPass = false;
    if (!state.treeRowsBehind)
        return;
    state.treeRowsBehind = false;
    EstimateDocumentState &document = estimate.document();
    const qint16 master = document.MasterDoNotCalcTree;
    document.MasterDoNotCalcTree = -1;
    recalcNeighbours(estimate).rollUpPrices();
    document.MasterDoNotCalcTree = master;
}

// The program's events between the steps of a calculation: a short one
// runs through without them (the window is drawn once, at its end); one
// that lasts as long as a progress panel waits before showing handles them
// between its steps, at most as often as the panels do. The user's own input
// waits for the end either way (EstimateContext::processEvents).
class EventsBetweenSteps
{
public:
    EventsBetweenSteps() { m_started.start(); }
    void handleWhenDue(EstimateContext &estimate)
    {
        if (m_started.elapsed() < kRecalculPanelDelay)
            return;
        if (m_last.isValid() && m_last.elapsed() < recalculPanelPoll())
            return;
        estimate.processEvents();
        m_last.start();
    }

private:
    QElapsedTimer m_started, m_last;
};

// One pass: the tasks recalculated (mode 0; the feed does it in modes 1 and
// 2), the environment fed, its coefficients written into the window and the
// prices rolled up.
void onePass(EstimateContext &estimate, EventsBetweenSteps &events)
{
    RecalcState &state = recalcState(estimate);
    RecalcNeighbours &neighbours = recalcNeighbours(estimate);
    EstimateDocumentState &document = estimate.document();
    const QuotationRecalcPaused paused(estimate.quotation());
    state.FromCalculGlobal = -1;
    state.AlreadyDoneEnv = 0;
    const FlagGuard passRunning(state.FormMDIEnv);
    const TreeRedrawLeftToPass treeLeft(state);
    if (!estimate.databaseIsOpen()) {
        state.AlreadyDoneEnv = 0;
        return;
    }
    state.CalculMayGoOn = -1;
    document.MasterDoNotCalcTree = -1;
    const int mode = estimate.window().PVMode;
    auto stopped = [&] {
        if (state.CalculMayGoOn != 0)
            return false;
        drawRowsLeftBehind(estimate);
        document.MasterDoNotCalcTree = 0;
        SetGlobalPVIsWrong(estimate, true);
        state.AlreadyDoneEnv = 0;
        return true;
    };
    if (mode == 0) {
        events.handleWhenDue(estimate);
        RecalculateAllTasks(estimate, true);
    }
    if (stopped())
        return;
    // The coefficients the user has on screen count before the feed.
    if (estimate.view() == View::E)
        neighbours.writeCoefficientsIntoTree();
    state.FromCalculGlobal = -1;
    neighbours.feedEnvironment(true, false);
    if (stopped())
        return;
    events.handleWhenDue(estimate);
    neighbours.writeCoefficientsIntoTree();
    ShowForcedPriceNotice(estimate);
    estimate.GiveFocusTOActiveControl();

    document.MasterDoNotCalcTree = 0;
    SetGlobalPVIsWrong(estimate, false);
    // This roll-up draws every row.
    state.treeRedrawLeftToPass = false;
    const bool rollUpFailed = neighbours.rollUpPrices();
    document.MasterDoNotCalcTree = 0;
    SetGlobalPVIsWrong(estimate, state.CalculMayGoOn != -1 || rollUpFailed);
    neighbours.takeSellingSnapshot();
    events.handleWhenDue(estimate);
    state.AlreadyDoneEnv = 0;
}

// The passes after the first one while the environment's totals and the
// roll-up disagree (CheckEnvironmentTotals marks the prices out of date itself).
void passesWhileGap(EstimateContext &estimate, EventsBetweenSteps &events)
{
    RecalcState &state = recalcState(estimate);
    RecalcNeighbours &neighbours = recalcNeighbours(estimate);
    const EstimateWindowState &w = estimate.window();
    double gap = 0;
    auto gapFound = [&] { return neighbours.checkEnvironmentTotals(gap); };
    auto goesOn = [&] { return state.CalculMayGoOn == -1; };
    const bool ordinaryModes = (w.PVMode == 0 || w.PVMode == 1) && state.SharedFlagForcedMinute == 0;
    if (ordinaryModes && (w.EnvirWord & 0x2000)) {
        // The 1 % tolerance: the repetition does not look at CalculMayGoOn.
        if (gapFound())
            onePass(estimate, events);
        if (gapFound()) {
            if (gap < kThirdPassLimit)
                onePass(estimate, events);
            else
                warnGap(kGapWithTolerance);
        }
        return;
    }
    const GapWarning &warning = ordinaryModes ? kGapAfterThreePasses : kGapWithFixedCoefficients;
    if (gapFound() && goesOn())
        onePass(estimate, events);
    if (gapFound() && goesOn()) {
        if (gap < kThirdPassLimit) {
            onePass(estimate, events);
            if (gapFound() && goesOn())
                warnGap(warning);
        } else {
            warnGap(warning);
        }
    }
}

} // namespace

bool CoeffsAreAutoSet(EstimateContext &estimate)
{
    if (estimate.window().PVMode != 2)
        return false;
    const sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    for (const auto &[sheetNumber, column] :
         {std::pair{kHoursSheet, kHoursCoefficientColumn}, std::pair{kSupplySheet, kSupplyCoefficientColumn}}) {
        if (sheetNumber > environment.sheetCount())
            continue;
        for (int row = kFirstKindRow; row <= kLastKindRow; ++row)
            if (environment.hasFormula(sheetNumber, row, column)
                && environment.formula(sheetNumber, row, column).contains(QLatin1Char('!')))
                return true;
    }
    return false;
}

int FreezeCoefficientFormulas(EstimateContext &estimate)
{
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    int frozen = 0;
    for (const auto &[sheetNumber, column] :
         {std::pair{kHoursSheet, kHoursCoefficientColumn}, std::pair{kSupplySheet, kSupplyCoefficientColumn}}) {
        if (sheetNumber > environment.sheetCount())
            continue;
        // An empty or typed cell already holds its value.
        for (int row = kFirstKindRow; row <= kLastKindRow; ++row) {
            if (!environment.hasFormula(sheetNumber, row, column))
                continue;
            environment.setNumber(sheetNumber, row, column, environment.number(sheetNumber, row, column));
            ++frozen;
        }
    }
    return frozen;
}

void CalculGlobal(EstimateContext &estimate)
{
    RecalcState &state = recalcState(estimate);
    EstimateDocumentState &document = estimate.document();
    {
        // The steps inside enable no window before the calculation ends.
        const WindowsDisabledGuard disabled;
        const FlagGuard holdDisabled(OperationInProgress);
        const FlagGuard everything(document.CalcReallyEverything);
        const GlobalCalculationNumbered numbered(state);
        // One report of a failure for the whole calculation.
        const FlagGuard silentAfterFailure(state.NoMoreMessage, 0);
        // The options are marked afresh by this calculation's first roll-up.
        const FlagGuard optionsToMark(state.SetOptionsOk, 0);
        estimate.SetNeedToSave();
        EventsBetweenSteps events;
        onePass(estimate, events);
        if (estimate.databaseIsOpen()) {
            passesWhileGap(estimate, events);
            // The selling-price figures of the environment, and the
            // quotation's total beside its own, once the prices are final.
            if (estimate.window().GlobalPVIsWrong == 0) {
                const FlagGuard global(state.FromCalculGlobal);
                state.CalculMayGoOn = 0;
                state.FromCalculPR = 0;
                recalcNeighbours(estimate).feedEnvironment(false, true);
            }
        }
        state.FromCalculGlobal = 0;
        document.MasterDoNotCalcTree = 0;
    }
    // The feed of each pass left view E's workbook out of sight: it shows
    // the calculation's end result only.
    if (estimate.view() == View::E && estimate.hooks().unveilEnvironment)
        estimate.hooks().unveilEnvironment();
    if (estimate.databaseIsOpen())
        estimate.GiveFocusTOActiveControl();
}

} // namespace kz
