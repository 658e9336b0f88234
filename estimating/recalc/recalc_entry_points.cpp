#include "recalc_entry_points.h"

#include "recalcul_panel.h"
#include "task_path_text.h"

#include "common/error_text.h"
#include "common/folders.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/sheet/workbook.h"
#include "column_formulas_run.h"
#include "special_columns_run.h"
#include "estimate_rates.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/tree/tree_model.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <vector>
#include <optional>
#include <utility>
#include <stdexcept>

namespace kz {

namespace {

// The task records as the run of RecalcState::lastWholeTaskRun left them,
// kept and taken with it.
struct WholeTaskRunRecords
{
    WalkedRecords records;
    std::vector<quint8> waited; // RecalcRunResult::recordsWaited
};

// Cell M1 of the tree sheet mirrors GlobalPVIsWrong: the selling columns of
// the sheet show "#N/A" while it is not 0.
constexpr int kTreeSheet = 1, kStaleFlagRow = 1, kStaleFlagColumn = 13;
const QString kLineTable = QStringLiteral("Minute"), kTaskTable = QStringLiteral("WordProc");

// The windows stay disabled for the life of the guard.
// The automatic recalculation of the quotation workbook stays off for the
// life of the guard; when it was on, the workbook is recalculated at the end,
// unless the calculation's roll-up left that to the window's idle moment.
class QuotationRecalcOff
{
public:
    explicit QuotationRecalcOff(sheet::Workbook &book) : m_book(book), m_wasOn(book.autoRecalc())
    {
        m_book.setAutoRecalc(false);
    }
    ~QuotationRecalcOff()
    {
        m_book.setAutoRecalc(m_wasOn);
        if (m_wasOn && !m_book.recalcLeftForLater())
            m_book.recalc();
    }
    QuotationRecalcOff(const QuotationRecalcOff &) = delete;
    QuotationRecalcOff &operator=(const QuotationRecalcOff &) = delete;

private:
    sheet::Workbook &m_book;
    bool m_wasOn;
};

// The rows of the currencies, supply kinds and hours rates as last read,
// with the tables' write counts then: equal counts mean the tables still
// hold these rows, and the slot takes them without reading again.
struct KindTablesRead
{
    struct Currency
    {
        int n;
        QString code;
        double rate;
    };
    struct Kind
    {
        int n;
        QString name;
    };
    struct Rate
    {
        size_t n;
        QString name;
        double value;
        QString unitName;
        qint16 currency;
        double unitPerHour;
        double inBasis;
    };
    const db::Database *database = nullptr;
    std::array<quint64, 3> writes{};
    std::vector<Currency> currencies;
    std::vector<Kind> kinds;
    std::vector<Rate> rates;
};

const QString kKindTables[] = {QStringLiteral("CurrencyTable"), QStringLiteral("SupplyKind"),
                               QStringLiteral("HoursRates")};

void applyCurrencies(const KindTablesRead &read, EstimateRates &slot)
{
    for (const KindTablesRead::Currency &c : read.currencies) {
        slot.CurrencyCode[size_t(c.n)] = c.code;
        slot.CurrencyRate[size_t(c.n)] = c.rate;
    }
    slot.CurrencyRate[0] = 1;
}

void applyKinds(const KindTablesRead &read, EstimateRates &slot)
{
    for (const KindTablesRead::Kind &k : read.kinds)
        slot.SupplyKindName[size_t(k.n)] = k.name;
}

void applyRates(const KindTablesRead &read, EstimateRates &slot)
{
    for (const KindTablesRead::Rate &r : read.rates) {
        slot.HoursRateName[r.n] = r.name;
        slot.HoursRateValue[r.n] = r.value;
        slot.HoursRateUnitName[r.n] = r.unitName;
        slot.HoursRateCurrency[r.n] = r.currency;
        slot.HoursRateUnitPerHour[r.n] = r.unitPerHour;
        slot.HoursRateInBasis[r.n] = r.inBasis;
    }
}

// The slot's copies of the currencies, supply kinds and hours rates, as
// their tables hold them. The tables are read again only after a write to
// one of them (or a rollback) through the estimate's connection; otherwise
// the rows last read are given to the slot again, so that a copy changed
// in the slot alone is put back as a reading would.
void readKindTables(db::Database &database, EstimateRates &slot, KindTablesRead &last)
{
    std::array<quint64, 3> writes{};
    for (size_t t = 0; t < writes.size(); ++t)
        writes[t] = database.tableWriteCount(kKindTables[t]);
    if (last.database == &database && last.writes == writes) {
        applyCurrencies(last, slot);
        applyKinds(last, slot);
        applyRates(last, slot);
        return;
    }
    last.database = nullptr; // until every table is read
    KindTablesRead fresh;
    db::Recordset currencies = database.openRecordset(
        QStringLiteral("SELECT LineNumberDouble, MoneyDescription, KMoneyVersusBasis FROM CurrencyTable"), {},
        db::RecordsetType::Snapshot);
    for (; !currencies.eof(); currencies.moveNext()) {
        const int n = currencies.value(0).toInt();
        if (n < 1 || n > 99)
            continue;
        fresh.currencies.push_back({n, fixedText(currencies.value(1).toString(), 3), currencies.value(2).toDouble()});
    }
    applyCurrencies(fresh, slot);
    db::Recordset kinds = database.openRecordset(
        QStringLiteral("SELECT LineNumberSupplyKind, SupplyKindDescription FROM SupplyKind"), {},
        db::RecordsetType::Snapshot);
    for (; !kinds.eof(); kinds.moveNext()) {
        const int n = kinds.value(0).toInt();
        if (n >= 1 && n <= 99)
            fresh.kinds.push_back({n, kinds.value(1).toString()});
    }
    applyKinds(fresh, slot);
    db::Recordset rates = database.openRecordset(
        QStringLiteral("SELECT LineNumberHoursRates, HoursRatesDescription, HoursRatesValue, HoursRatesUnit, "
                       "HoursRatesMoney, UnitPerHour, HoursRatesInBasisDouble FROM HoursRates"),
        {}, db::RecordsetType::Snapshot);
    for (; !rates.eof(); rates.moveNext()) {
        const size_t n = size_t(rates.value(0).toInt());
        if (n < 1 || n > 99)
            continue;
        fresh.rates.push_back({n, rates.value(1).toString(), rates.value(2).toDouble(), rates.value(3).toString(),
                               qint16(rates.value(4).toInt()), hoursInOneUnit(rates.value(5).toDouble()),
                               rates.value(6).toDouble()});
    }
    applyRates(fresh, slot);
    fresh.database = &database;
    fresh.writes = writes;
    last = std::move(fresh);
}

// A run that holds its line writes reads every task's rows ahead into the
// window's room, kept from one run to the next, and shows them to the
// environment's reader along.
void lendRowsAheadRoom(RecalcState &state, RecalcRunInput &input)
{
    if (!state.rowsAheadRoom)
        state.rowsAheadRoom = makeRowsReadAheadRoom();
    input.rowsAheadRoom = state.rowsAheadRoom;
    input.linesReadAlong = state.neighbours->linesReadAlong();
}

} // namespace

LineRules lineRulesOf(EstimateContext &estimate)
{
    const EstimateWindowState &w = estimate.window();
    const EstimateOptions &options = estimate.document().options;
    auto whole = [&options](const char *label) { return int(options.number(QString::fromLatin1(label))); };
    LineRules rules;
    rules.PrecisionAsDisplayed = whole("Not_PrecisionDisplayed") == 0;
    rules.sellingDecimals = sellingDecimals(whole("Shared_Rounded_Minute"));
    rules.quantityDecimals = GetNbDecRoundedQtyInMinutes(whole("Shared_RQtyInMin"));
    rules.PVMode = w.PVMode;
    rules.groupPricing = w.EnvirWord & 0x2000;
    rules.CalcReallyEverything = estimate.document().CalcReallyEverything == -1;
    // A default kind outside the tables' 0..99 is none.
    auto kind = [&whole](const char *label) {
        const int value = whole(label);
        return value >= 0 && value <= 99 ? value : 0;
    };
    rules.TheDefaultCurrency = kind("TheDefaultCurrency");
    rules.TheDefaultMaterialKind = kind("TheDefaultMaterialKind");
    rules.TheDefaultWorkForceKind = kind("TheDefaultWorkForceKind");
    return rules;
}

KindRates kindRatesOf(EstimateContext &estimate)
{
    EstimateRates &slot = estimateRates(estimate);
    readKindTables(estimate.WPRObject(), slot, estimate.subsystemState<KindTablesRead>());
    KindRates rates;
    rates.CurrencyRate = slot.CurrencyRate;
    rates.HoursRateUnitPerHour = slot.HoursRateUnitPerHour;
    rates.HoursRateInBasis = slot.HoursRateInBasis;
    rates.HoursRateUnitName = slot.HoursRateUnitName;
    rates.SupplyKindCoeff = slot.SupplyKindCoeff;
    rates.TimeKindCoeff = slot.TimeKindCoeff;
    return rates;
}

void RecalculateTaskMinutes(EstimateContext &estimate, RecalcProgress *progress)
{
    RecalcState &state = recalcState(estimate);
    QuotationRecalcOff recalcOff(estimate.quotation());
    if (!progress)
        state.DialogMode = QStringLiteral("RECALCUL");
    RecalcRunInput input;
    input.database = estimate.WPRObject();
    input.workspace = &estimate.MyWorkspace();
    input.rules = lineRulesOf(estimate);
    input.EnvirWord = estimate.window().EnvirWord;
    // The tree does not change during a run: the positions with sub-tasks
    // are listed once, when an all-task walk first asks.
    input.hasSubTasks = [&estimate, flags = std::optional<std::vector<bool>>()](int position) mutable {
        if (!flags)
            flags = positionsWithSubTasks(estimate);
        return position >= 0 && size_t(position) < flags->size() && (*flags)[size_t(position)];
    };
    input.taskPathText = [&estimate](int position) { return GetTaskPathText(estimate, position); };
    input.expectedTasks = size_t(std::max(0, estimate.Catalog().count()));
    input.progress = progress;
    input.columnFormulas = MinuteColumnFormulas(estimate);
    if (state.neighbours) {
        input.variables = state.neighbours->estimateVariables();
        input.recordWritten = [neighbours = state.neighbours](const QString &code, const TaskRecordFields &fields) {
            neighbours->taskRecordWritten(code, fields);
        };
        input.readPastHeldWrites = [neighbours = state.neighbours](const std::function<void()> &read) {
            neighbours->readTaskRecordsPastHeldWrites(read);
        };
        input.heldRecordFields = [neighbours = state.neighbours](const QString &code) {
            return neighbours->heldTaskRecordFields(code);
        };
        input.storedTaskFieldsKnown = [neighbours = state.neighbours] { return neighbours->storedTaskFieldsKnown(); };
        input.storedTaskFields = [neighbours = state.neighbours](qint64 rowNumber, int position,
                                                                 StoredTaskFields &fields) {
            return neighbours->storedTaskFields(rowNumber, position, fields);
        };
        // A global or cost calculation's run over every task rolls the
        // prices up right after (RecalculateAllTasks; a run stopped before
        // writes what it held there): that roll-up writes the records with
        // the run's prices, once.
        if ((state.FromCalculGlobal == -1 || state.FromCalculPR == -1) && state.DialogMode == QLatin1String("RECALCUL")
            && state.DialogSubMode == QLatin1String("CALCALLTASKS"))
            input.holdRecordWrite = [neighbours = state.neighbours](const QString &code,
                                                                   const TaskRecordFields &fields) {
                return neighbours->holdTaskRecordWrite(code, fields);
            };
        // Its line writes wait with them, to be written on the window's next
        // idle moment (or before anything reads them).
        if ((state.FromCalculGlobal == -1 || state.FromCalculPR == -1) && state.DialogMode == QLatin1String("RECALCUL")
            && state.DialogSubMode == QLatin1String("CALCALLTASKS"))
            input.heldLines = state.neighbours->heldLineWrites();
        if (input.heldLines)
            lendRowsAheadRoom(state, input);
    }
    try {
        input.rates = kindRatesOf(estimate);
    } catch (const db::Error &) {
        // An estimate without its kind tables computes with the rates it has.
    }
    const bool dispatch = state.DialogMode == QLatin1String("DISP-PV");
    const bool allTasks = state.DialogSubMode == QLatin1String("CALCALLTASKS");
    if (!dispatch && state.DialogMode != QLatin1String("RECALCUL")) {
        input.updateTask = state.updateTask;
        input.updateLogPath = TempPath + QStringLiteral("UDTERROR.TMP");
    }
    const bool recalculateAll = state.DialogMode == QLatin1String("RECALCUL") && allTasks;
    // The spreading of a pass whose run over every task computed with the
    // same, nothing written since, would write nothing and ask nothing: what
    // it leaves besides is set as it would (see RecalcState::lastWholeTaskRun).
    const std::optional<RecalcState::WholeTaskRun> whole = std::exchange(state.lastWholeTaskRun, std::nullopt);
    const WholeTaskRunRecords recordsLeft = std::exchange(estimate.subsystemState<WholeTaskRunRecords>(), {});
    const bool minuteToClose = allTasks && !estimate.document().TaskCurrentlyOpen.isEmpty() && estimate.view() == View::M;
    // The roll-ups between the two runs write records (their internal
    // quantities, their prices): the spreading also runs again when the
    // records, read now, are not as the run's walk left them.
    // While the file's records are as the run left them, only what waits
    // for them is looked at.
    const auto recordsAsLeft = [&] {
        if (whole->taskWrites == input.database.tableWriteCount(kTaskTable))
            return true;
        if (recordsLeft.records.empty())
            return false;
        if (whole->taskRowWrites == input.database.tableRowWriteCount(kTaskTable)
            && recordsStillAsLeft(input, recordsLeft.records, recordsLeft.waited))
            return true;
        return sameRecords(recordsLeft.records, walkedRecords(input));
    };
    if (dispatch && whole && state.FromCalculGlobal == -1 && !minuteToClose && !input.columnFormulas
        && whole->lineWrites == input.database.tableWriteCount(kLineTable) && whole->rules == input.rules
        && whole->ratesUsed.sameIn(whole->rates, input.rates) && whole->EnvirWord == input.EnvirWord
        && recordsAsLeft()) {
        estimate.SetNeedToSave();
        state.GlobalCancel = 0;
        state.SharedFlagForcedMinute = whole->SharedFlagForcedMinute;
        if (progress)
            state.DialogMode.clear();
        if (whole->anyLineComputed)
            SetGlobalPVIsWrong(estimate, true);
        return;
    }
    // The bill's special columns take their sums in an all-task run that
    // computes or dispatches the prices.
    std::unique_ptr<SpecialColumnsRun> special;
    if (dispatch || recalculateAll) {
        special = PrepareSpecialColumns(estimate);
        if (special) {
            input.specialColumns = special->sums.get();
            input.writeSpecialColumns = special->writeTaskRow;
        }
    }
    estimate.SetNeedToSave();
    // A task open in the shown minute is closed first: its totals go back to the task.
    if (minuteToClose)
        recalcNeighbours(estimate).closeOpenMinute();
    RecalcRunResult result;
    // Within a calculation, the records its roll-ups keep wait through the run.
    struct RecordsWaitThroughRun
    {
        std::shared_ptr<RecalcNeighbours> neighbours;
        explicit RecordsWaitThroughRun(std::shared_ptr<RecalcNeighbours> of) : neighbours(std::move(of))
        {
            if (neighbours)
                neighbours->recordsWaitThroughRun(true);
        }
        ~RecordsWaitThroughRun()
        {
            if (neighbours)
                neighbours->recordsWaitThroughRun(false);
        }
    } recordsWait(state.FromCalculGlobal == -1 || state.FromCalculPR == -1 ? state.neighbours : nullptr);
    try {
        result = runRecalculation(input, state);
    } catch (const db::Error &error) {
        // The estimate's database failed the run: its writes are rolled back
        // and the run counts as failed.
        showMessage(engineErrorText(error.number()), MessageIcon::Critical);
        state.CalculMayGoOn = 0;
        state.GlobalCancel = -1;
        result.failed = true;
    }
    if (input.heldLines && !input.heldLines->empty())
        state.neighbours->writeHeldWritesWhenIdle();
    if (progress)
        state.DialogMode.clear();
    if (result.badTaskCode)
        state.DialogMode.clear();
    else if (result.anyLineComputed || result.failed)
        SetGlobalPVIsWrong(estimate, true);
    // Without the quick test (CalcReallyEverything) every task was computed.
    if (recalculateAll && state.FromCalculGlobal == -1 && result.wholeAndSilent && state.CalculMayGoOn != 0
        && !special && !input.columnFormulas && input.rules.CalcReallyEverything) {
        estimate.subsystemState<WholeTaskRunRecords>() = {std::move(result.recordsLeft),
                                                           std::move(result.recordsWaited)};
        state.lastWholeTaskRun = RecalcState::WholeTaskRun{input.database.tableWriteCount(kLineTable),
                                                           input.database.tableWriteCount(kTaskTable),
                                                           input.database.tableRowWriteCount(kTaskTable),
                                                           input.rules,
                                                           input.rates,
                                                           result.ratesUsed,
                                                           input.EnvirWord,
                                                           result.anyLineComputed,
                                                           state.SharedFlagForcedMinute};
    }
}

void readTaskRowsAheadOfCalculation(EstimateContext &estimate)
{
    RecalcState &state = recalcState(estimate);
    if (!state.neighbours || !estimate.databaseIsOpen())
        return;
    RecalcRunInput input;
    input.heldLines = state.neighbours->heldLineWrites();
    if (!input.heldLines)
        return;
    input.database = estimate.WPRObject();
    input.columnFormulas = MinuteColumnFormulas(estimate);
    input.expectedTasks = size_t(std::max(0, estimate.Catalog().count()));
    lendRowsAheadRoom(state, input);
    try {
        readEveryTaskRowsAhead(input, state);
    } catch (const db::Error &) {
        // A read that failed is not kept: the calculation reads the rows
        // itself, and says what fails then.
    }
}

void RunAllTasksPanel(EstimateContext &estimate, const QString &DialogMode, bool disableWindows)
{
    RecalcState &state = recalcState(estimate);
    std::optional<WindowsDisabledGuard> disabled;
    if (disableWindows)
        disabled.emplace();
    state.DialogSubMode = QStringLiteral("CALCALLTASKS");
    state.ExchangeText = fixedText(state.OpenTaskCode, 16);
    state.DialogMode = DialogMode;
    Recalcul panel(estimate);
    panel.run();
    state.DialogSubMode.clear();
    state.DialogMode.clear();
}

void RecalculateAllTasks(EstimateContext &estimate, bool OnlyInternalQuantities)
{
    RecalcState &state = recalcState(estimate);
    {
        const WindowsDisabledGuard disabled;
        RunAllTasksPanel(estimate, QStringLiteral("RECALCUL"), false);
        recalcNeighbours(estimate).defineKindRowsOfAllTasks();
        const bool withinCalculation = state.FromCalculGlobal == -1 || state.FromCalculPR == -1;
        if (!withinCalculation || state.CalculMayGoOn != 0) {
            // A pass of the global calculation rolls the prices up itself,
            // after the environment's feed: the feed needs only each task's
            // quantity in the whole estimate.
            if (OnlyInternalQuantities)
                recalcNeighbours(estimate).recallInternalQuantities();
            else
                recalcNeighbours(estimate).rollUpPrices();
        } else {
            // A stopped calculation rolls nothing up: the records' writes the
            // run left to the roll-up are made now.
            try {
                if (estimate.databaseIsOpen())
                    estimate.WPRObject().flushDeferredWrites();
            } catch (const db::Error &error) {
                showMessage(engineErrorText(error.number()), MessageIcon::Critical);
            }
        }
    }
    estimate.GiveFocusTOActiveControl();
}

void CalculPr(EstimateContext &estimate)
{
    RecalcState &state = recalcState(estimate);
    estimate.SetNeedToSave();
    if (!estimate.databaseIsOpen())
        return;
    // Coefficients typed in mode 2 come from the environment: the whole calculation.
    if (estimate.window().PVMode == 2 && !CoeffsAreAutoSet(estimate))
        return CalculGlobal(estimate);
    {
        QuotationRecalcOff recalcOff(estimate.quotation());
        // One report of a failure for the whole calculation.
        const FlagGuard silentAfterFailure(state.NoMoreMessage, 0);
        // The options are marked afresh by this calculation's first roll-up.
        const FlagGuard optionsToMark(state.SetOptionsOk, 0);
        state.CalculMayGoOn = -1;
        state.FromCalculPR = -1;
        recalcNeighbours(estimate).takeEnvironmentRates();
        RecalculateAllTasks(estimate, false);
        // The costs just computed reach the environment's totals by kind,
        // and view E shows them without waiting for a selling-price calculation.
        if (state.CalculMayGoOn != 0 && estimate.databaseIsOpen())
            recalcNeighbours(estimate).feedEnvironment(false, false);
        state.FromCalculPR = 0;
    }
    estimate.GiveFocusTOActiveControl();
}

void CalculPartiel(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    if (!estimate.databaseIsOpen())
        return;
    {
        // The steps inside enable no window before the calculation ends: a
        // calculation the user stopped stays stopped to the end of the command.
        const WindowsDisabledGuard disabled;
        const FlagGuard holdDisabled(OperationInProgress);
        RecalcNeighbours &neighbours = recalcNeighbours(estimate);
        switch (estimate.view()) {
        case View::M:
            neighbours.recalculateOpenMinute();
            break;
        case View::A:
        case View::B: {
            CalculPr(estimate);
            QuotationRecalcOff recalcOff(estimate.quotation());
            estimate.document().MasterDoNotCalcTree = 0;
            neighbours.rollUpPrices();
            estimate.document().MasterDoNotCalcTree = 0;
            break;
        }
        case View::E:
            neighbours.feedEnvironment(false, false);
            break;
        default:
            break;
        }
    }
    estimate.GiveFocusTOActiveControl();
}

QString lineZeroRecalcMark()
{
    return QStringLiteral("RECALC!");
}

void MarkAllTasksForRecalc(EstimateContext &estimate)
{
    // A line already marked (the mark is read without regard to case, as the
    // database compares) is not written again.
    const QString sql = QStringLiteral("UPDATE Minute SET Unit = ? WHERE LineNumber = 0 AND (Unit IS NULL OR Unit <> ?)");
    const QString mark = lineZeroRecalcMark();
    estimate.WPRObject().execute(sql, {mark, mark});
    // The buffer database of minute lines, in a workspace of its own: the
    // window's undo never reaches it.
    const QString buffer = DataPath + QStringLiteral("GLBUFFER.TMP");
    if (QFile::exists(buffer)) {
        try {
            db::Workspace workspace;
            workspace.openDatabase(buffer).execute(sql, {mark, mark});
        } catch (const db::Error &) {
        }
    }
    recalcNeighbours(estimate).markAllTaskRecordsStale();
    estimate.SetNeedToSave();
    SetGlobalPVIsWrong(estimate, true);
}

void SetGlobalPVIsWrong(EstimateContext &estimate, bool ItsWrong)
{
    EstimateWindowState &w = estimate.window();
    w.GlobalPVIsWrong = ItsWrong ? -1 : 0;
    if (ItsWrong) {
        w.RedispatchPV = -1;
        w.NeedEnvirRefresh = -1;
    }
    sheet::Workbook &book = estimate.quotation();
    const double flag = ItsWrong ? -1 : 0;
    if (book.number(kTreeSheet, kStaleFlagRow, kStaleFlagColumn) != flag) {
        book.setNumber(kTreeSheet, kStaleFlagRow, kStaleFlagColumn, flag);
        // The selling columns show "#N/A" (or their prices again) at once.
        estimate.redrawQuotation();
    }
}

void SetGlobalPVIsWrongBeforeRollup(EstimateContext &estimate)
{
    EstimateWindowState &w = estimate.window();
    w.GlobalPVIsWrong = -1;
    w.RedispatchPV = -1;
    w.NeedEnvirRefresh = -1;
}

void ShowGlobalPVFlag(EstimateContext &estimate)
{
    SetGlobalPVIsWrong(estimate, estimate.window().GlobalPVIsWrong != 0);
}

RecalcState &recalcState(EstimateContext &estimate)
{
    return estimate.subsystemState<RecalcState>();
}

RecalcNeighbours &recalcNeighbours(EstimateContext &estimate)
{
    RecalcState &state = recalcState(estimate);
    Q_ASSERT_X(state.neighbours, "recalcNeighbours", "the estimate window installed no recalculation neighbours");
    if (!state.neighbours)
        throw std::logic_error("the estimate window installed no recalculation neighbours");
    return *state.neighbours;
}

void installRecalcNeighbours(EstimateContext &estimate, std::shared_ptr<RecalcNeighbours> neighbours)
{
    recalcState(estimate).neighbours = std::move(neighbours);
}

void MarkWorkbooksToBeCalculated(db::Database &database, const QString &TaskToSelect)
{
    // A line already marked is not written again.
    if (TaskToSelect.size() == 16)
        database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE LineNumber = 0 AND TaskIndex = ? "
                                        "AND (FreeDouble2 IS NULL OR FreeDouble2 <> 0)"),
                         {TaskToSelect.toUpper()});
    else
        database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE LineNumber = 0 "
                                        "AND (FreeDouble2 IS NULL OR FreeDouble2 <> 0)"));
}

} // namespace kz
