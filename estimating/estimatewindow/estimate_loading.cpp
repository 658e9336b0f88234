#include "estimate_loading.h"
#include "estimating/quotation/bill_text_styles.h"
#include "estimating/quotation/extra_sheet_columns.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/quotation_highlighter.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/quotation/environment_coefficients.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/documents/estimate_opening.h"
#include "estimating/documents/estimate_options.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_view_loading.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/environment/environment_translation.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimate/interface_state.h"
#include "platform/db/error.h"
#include "estimating/quotation/special_columns.h"
#include "estimating/quotation/vat_rows.h"
#include "common/estimatefile/task_codes.h"
#include "common/estimatefile/task_table_checks.h"
#include "estimating/tasktree/task_tree_view.h"
#include "estimating/recalc/recalc_state.h"
#include "recalc_wiring.h"
#include "common/error_text.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"
#include "estimating/documents/window_file_names.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace kz {

namespace {

constexpr int kStoredQuotationRecord = 2; // EnvironTable: the second record
constexpr int kEnvironmentWorkbook = 1;

QString commonTail()
{
    return msg(5622) + QLatin1Char('\r') + msg(7023) + QStringLiteral("\r\r") + msg(5450);
}

bool askAboutTable(int message, const QString &label, const QString &thirdLines)
{
    MessageRequest request;
    request.text = msg(message) + QStringLiteral("\r\r") + commonTail();
    request.title = msg(5353) + QLatin1Char(' ') + label + QStringLiteral("  ") + thirdLines;
    request.buttons = MessageButtons::OkCancel;
    request.icon = MessageIcon::Critical;
    request.defaultButton = 2;
    return prompts().message(request) == MessageAnswer::Ok;
}

qint32 wholeOption(const EstimateOptions &options, const char *label)
{
    return qint32(std::llround(options.number(QString::fromLatin1(label))));
}

// Opens the working copy and checks its task table; the repairs made.
TaskTableCheck openAndCheck(EstimateContext &estimate, const QString &path)
{
    TaskTableCheck check;
    {
        db::Database database = estimate.MyWorkspace().openDatabase(path);
        check = checkTaskTable(database, askAboutTable);
    }
    if (check.refused)
        throw EstimateLoadError{};
    estimate.openDatabase(path);
    return check;
}

void buildTree(EstimateContext &estimate)
{
    try {
        ReloadingTree(estimate);
    } catch (const TaskTreeError &error) {
        throw EstimateLoadError{error.message};
    }
    estimate.document().AlreadyCollapsed = -1;
    estimate.window().CurrentFillColorIndex = 15;
    estimate.window().CurrentTextColorIndex = 3;
}

int countTreeTasks(EstimateContext &estimate)
{
    db::Recordset tasks = estimate.WPRCloneRecordset().clone();
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    int count = 0;
    for (tasks.moveFirst(); !tasks.eof() && isTreeTaskCode(tasks.value(u"WPRIndex").toString()); tasks.moveNext())
        ++count;
    return count;
}

void rebuild(EstimateContext &estimate, bool fromOrder)
{
    try {
        ReindexCurrentFile(estimate, fromOrder, true, true);
    } catch (const QuotationTemplateError &error) {
        throw EstimateLoadError{error.message};
    }
}

// The estimate was not closed cleanly: the user decides whether it is rebuilt.
bool askRebuildAfterError(EstimateContext &estimate, bool checkAskedForRebuild)
{
    const EstimateDocumentState &document = estimate.document();
    MessageRequest request;
    if (!document.ErrorMyTimeDev.isEmpty() || checkAskedForRebuild)
        request.text = msg(1341) + document.ErrorMyTimeDev + QStringLiteral("'.\r\r") + msg(1518)
            + QStringLiteral("\r\r") + msg(5376) + QLatin1Char('\r') + msg(2095);
    else
        request.text = msg(1340) + QStringLiteral("\r\r") + msg(5408) + QStringLiteral("\r\r") + msg(2095);
    request.buttons = MessageButtons::YesNo;
    request.icon = MessageIcon::Question;
    return prompts().message(request) == MessageAnswer::Yes;
}

// A working copy far larger than its tasks explain is worth a repair.
void warnWhenFileTooLarge(const QString &path, int tasks)
{
    const qint64 kilobytes = qRound64(QFileInfo(path).size() / 1024.0);
    if (!fileTooLargeForTasks(kilobytes, tasks))
        return;
    MessageRequest request;
    request.text = msg(3961) + QStringLiteral("\r\n") + msg(5307) + QStringLiteral("\r\n\r\n") + msg(2797);
    request.icon = MessageIcon::Exclamation;
    prompts().message(request);
}

// The bill's options-and-variants row written in another language takes the
// caption of this one.
void markOptionsRow(EstimateContext &estimate, const QString &title)
{
    if (title.isEmpty())
        return;
    sheet::Workbook &book = estimate.quotation();
    for (int row = kFirstTaskRow; row <= book.lastRow(kBillSheet); ++row) {
        if (book.text(kBillSheet, row, 2).trimmed().compare(title.trimmed(), Qt::CaseInsensitive) == 0) {
            book.setText(kBillSheet, row, 2, msg(5139));
            return;
        }
    }
}

// The environment workbook's formulas may name the estimate's file and folder.
void nameTheFileInTheEnvironment(EstimateContext &estimate)
{
    const EstimateWindowSlot &entry = EstimateWindows[estimate.QuotationID()];
    const QFileInfo file(entry.WindowArchivePath.isEmpty() ? entry.WindowFilePath : entry.WindowArchivePath);
    sheet::Workbook &environment = estimate.workbook(1);
    // A name the workbook refuses is left out, as the other optional steps of loading.
    environment.defineName(msg(2427), sheet::textConstant(file.fileName()));
    environment.defineName(msg(2426), sheet::textConstant(file.absolutePath() + QLatin1Char('/')));
}

// The widths of the tree beside the sheets, per view; a reset layout (or a
// width never set) takes the defaults.
void resetPanelMeasures(EstimateContext &estimate)
{
    constexpr int kDefaultA = 1800, kDefaultB = 2000, kDefaultM = 1500;
    constexpr int kMinuteTreeWidthColumn = 23; // bill W1
    EstimateWindowState &w = estimate.window();
    const bool reset = ResetLayoutOnLoad == -1;
    if (reset)
        estimate.quotation().setNumber(kBillSheet, 1, kMinuteTreeWidthColumn, 0);
    if (reset || w.TreeWidthA < 1)
        w.TreeWidthA = kDefaultA;
    if (reset || w.TreeWidthB < 1)
        w.TreeWidthB = kDefaultB;
    if (reset || w.TreeWidthM < 1)
        w.TreeWidthM = kDefaultM;
}

void informStaleSheet()
{
    MessageRequest request;
    request.text = msg(769);
    request.icon = MessageIcon::Information;
    prompts().message(request);
}

} // namespace

void applyOptionsToWindow(EstimateContext &estimate)
{
    const EstimateOptions &options = estimate.document().options;
    EstimateWindowState &w = estimate.window();
    QuotationSettings &qs = quotationSettings(estimate);
    w.EnvirWord = wholeOption(options, "Envir_Word");
    w.SecondEnvirWord = wholeOption(options, "SecondEnvir_Word");
    w.ThirdEnvirWord = wholeOption(options, "ThirdEnvir_Word");
    w.FourthEnvirWord = wholeOption(options, "FourthEnvir_Word");
    w.EHPrintWord = wholeOption(options, "EHPrint_Word");
    qs.ArrondiWord = qint16(std::max(1, wholeOption(options, "Arrondi_Word")));
    w.PVMode = qint16(wholeOption(options, "Envir_Mode"));
    // Selling prices saved out of date come back out of date ("#N/A" until
    // the next calculation); no row: up to date.
    w.GlobalPVIsWrong = options.number(QStringLiteral("GPVIsWrong")) != 0 ? -1 : 0;
    qs.RoundedQtyInBordereau = qint16(wholeOption(options, "Shared_RQtyInBord"));
    qs.TVADouble = options.number(QStringLiteral("TVA_Double"));
    qs.TVAEuroString = options.text(QStringLiteral("TVA_Euro_String"));
    qs.GenHeaderColor = quint32(wholeOption(options, "Gen_Header_Color"));
    qs.ForcedCellsColor = quint32(wholeOption(options, "Forced_Cells_Color"));
    qs.UnForcedCellsColor = quint32(wholeOption(options, "UnForced_Cells_Color"));
    qs.NbDecQty = qint16(wholeOption(options, "Shared_NbDecQty"));
    qs.NbDecPrice = qint16(wholeOption(options, "Shared_NbDecPrice"));
    qs.AlignTheQuantity = qint16(wholeOption(options, "Shared_AlignTheQuantity"));
    qs.AlignThePrices = qint16(wholeOption(options, "Shared_AlignThePrices"));
    w.GlobalInterligne = qint16(wholeOption(options, "GlobalInterligne"));
    w.MasterMoney = options.text(QStringLiteral("MasterMoneyIn"));
    // The colour of the lines that carry a selling price in the minute.
    const int surlined = wholeOption(options, "Surlined_PV_Lines");
    minuteGridState(estimate).SurlinedPVLines = qint16(surlined >= 0 && surlined <= 6 ? surlined : 0);
    // Colours left at 0 take the defaults of the sheet.
    if (qs.GenHeaderColor == 0)
        qs.GenHeaderColor = 0xC0C0C0;
    if (qs.ForcedCellsColor == 0)
        qs.ForcedCellsColor = 0x00FFFF;
    if (qs.UnForcedCellsColor == 0)
        qs.UnForcedCellsColor = 0xC0FFFF;
}

void EmulateFormLoading(EstimateContext &estimate)
{
    EstimateDocumentState &document = estimate.document();
    EstimateWindowState &w = estimate.window();
    QuotationSettings &qs = quotationSettings(estimate);
    if (document.Quitting == -1)
        return;
    // An estimate loaded with no window composed around it gets the wiring
    // the window would have given it.
    if (!recalcState(estimate).neighbours)
        installRecalcAndMinuteNeighbours(estimate);
    if (!rollupMemory(estimate))
        installRollupMemory(estimate);
    w.HasBeenCalcSinceLastLoad = 0;
    const QString path = EstimateWindows[estimate.QuotationID()].WindowFilePath;
    applyOptionsToWindow(estimate);
    TaskTableCheck check;
    try {
        check = openAndCheck(estimate, path);
    } catch (const db::Error &error) {
        throw EstimateLoadError{msg(4077) + QLatin1Char(' ') + GetWindowFileName(estimate.QuotationID()) + QLatin1Char(' ')
                                + msg(4857) + QStringLiteral("\r\r") + engineErrorText(error.number())};
    }
    warnWhenFileTooLarge(path, check.tasksLeft);
    buildTree(estimate);
    LoadStoredEnvironmentWorkbook(estimate);
    const bool mustRebuild = LoadStoredQuotationWorkbook(estimate);
    ReadSheetTextStyles(estimate);
    if (check.positionsRepaired) {
        document.ErrorWhileLoadingIt = -1;
        w.GlobalPVIsWrong = -1;
    }
    bool checkAskedForRebuild = false;
    CheckTVAAndEuro(estimate, checkAskedForRebuild);
    ImplanteTVAAndEuro(estimate, true);
    bool rebuilt = false;
    bool refusedRebuild = false;
    if (mustRebuild) {
        rebuild(estimate, false);
        rebuilt = true;
    } else if (document.ErrorWhileLoadingIt == -1) {
        w.KeepAbnormalTillReindex = -1;
        // An estimate left open when its program stopped has its lines'
        // calculation sheets computed again by the next calculation, rebuilt
        // now or not: what they last gave may never have been kept.
        MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
        if (askRebuildAfterError(estimate, checkAskedForRebuild)) {
            rebuild(estimate, true);
            rebuilt = true;
        } else {
            w.GlobalPVIsWrong = -1;
            refusedRebuild = true;
        }
    }
    sheet::Workbook &book = estimate.quotation();
    book.setNumber(kBillSheet, 2, kBillVatRateColumn, qs.TVADouble);
    // Marks of the pen exist only in the stored workbook: a removal of tasks
    // stores it again at once.
    estimate.subsystemState<QuotationHighlights>().present = treeSheetCarriesHighlighterMarks(book);
    EstimateOptions &options = document.options;
    if (options.MustChangeTheLang) {
        markOptionsRow(estimate, options.TheTempOptAndVarForReindex);
        rebuild(estimate, true);
        options.TheTempOptAndVarForReindex.clear();
        TranslateSpecialColumnCaptions(estimate, options.text(QStringLiteral("TheString_7004")));
        ShouldTranslateVariables(estimate);
    } else if (!rebuilt && book.maxRow(kTreeSheet) < countTreeTasks(estimate) + 2) {
        if (refusedRebuild)
            informStaleSheet();
        rebuild(estimate, true);
    }
    book.setNumber(kTreeSheet, 1, kTreeStaleFlagCell, w.GlobalPVIsWrong);
    SetQuotationBookCalcOptions(estimate);
    // The tree sheet shows its nine columns and the optional ones the
    // estimate asks for; a cursor beyond them comes back.
    LayoutExtraSheetColumns(estimate);
    GridCursor cursor = estimate.quotationCursor();
    if (cursor.column > book.maxColumn(kTreeSheet)) {
        cursor.column = book.maxColumn(kTreeSheet);
        estimate.setQuotationCursor(cursor);
    }
    SyncSheetOutlineWithTree(estimate, true, true);
    ApplyLevelColoursToSheet(estimate);
    nameTheFileInTheEnvironment(estimate);
    LoadENVVar(estimate);
    resetPanelMeasures(estimate);
    if (EstimateWasConverted == -1) {
        estimate.SetNeedToSave();
        EstimateWasConverted = 0;
    }
    w.RedispatchPV = -1;
    w.NeedAStatisticRefresh = -1;
    w.NeedEnvirRefresh = w.GlobalPVIsWrong == -1 ? -1 : 0;
    try {
        MinuteEmulateFormLoading(estimate);
    } catch (const db::Error &error) {
        // The minute shows numbers where names are missing; the estimate opens.
        ReportOperationFailure(error.number(), error.description());
    }
    w.WindowLoaded = -1;
}

bool LoadStoredQuotationWorkbook(EstimateContext &estimate)
{
    db::Database &database = estimate.WPRObject();
    QByteArray stored;
    estimate.window().QuotationNeverStored = false;
    try {
        db::Recordset table = database.openTable(QStringLiteral("EnvironTable"));
        table.moveFirst();
        for (int k = 1; k < kStoredQuotationRecord && !table.eof(); ++k)
            table.moveNext();
        if (!table.eof())
            stored = table.chunk(u"DataString", 0, table.byteSize(u"DataString"));
    } catch (const db::Error &) {
        return true;
    }
    if (stored.isEmpty()) {
        // A file never saved (a new estimate closed without saving) holds no
        // quotation workbook: the window is built from its tasks.
        estimate.window().QuotationNeverStored = true;
        return true;
    }
    if (ReadOptionValue(database, QStringLiteral("Dont_Load_Bord")) != 0) {
        showMessage(msg(4363) + QStringLiteral("\r\n\r\n") + msg(1139), MessageIcon::Information);
        return true;
    }
    sheet::Workbook &book = estimate.quotation();
    const bool read = readWorkbookBytes(book, stored);
    // The stored workbook carries the colours of its last save: the window's own come back.
    if (!read) {
        MessageRequest request;
        request.text = msg(3877);
        request.icon = MessageIcon::Critical;
        prompts().message(request);
        book.clear();
        setQuotationPalette(estimate);
        return true;
    }
    setQuotationPalette(estimate);
    TrimQuotationSheets(estimate);
    book.setCurrentSheet(kTreeSheet);
    estimate.setQuotationPlace({{kTreeSheet, kFirstTaskRow, 2}, kFirstTaskRow, 2, kFirstTaskRow, 2, 1, 1, 100});
    return false;
}

bool NothingPricedYet(EstimateContext &estimate)
{
    try {
        db::Database &database = estimate.WPRObject();
        db::Recordset lines = database.openRecordset(QStringLiteral(
            "SELECT COUNT(*) FROM Minute WHERE Quantity <> 0 OR PricePerUnit <> 0 OR TimePerUnit <> 0 OR TotalSupply <> 0"));
        if (lines.value(0).toDouble() != 0)
            return false;
        db::Recordset forced = database.openRecordset(QStringLiteral(
            "SELECT COUNT(*) FROM WordProc WHERE WPRForcedPricePerUnit <> 0 OR WPRForcedTotalPrice <> 0"));
        return forced.value(0).toDouble() == 0;
    } catch (const db::Error &) {
        return false;
    }
}

namespace {

// Writes the quotation workbook into the `DataString` of record 2 of
// EnvironTable, adding the records up to it; an error text, empty on success.
QString storeQuotationInRecord(EstimateContext &estimate)
{
    const QByteArray bytes = workbookBytes(estimate.quotation());
    if (bytes.isEmpty())
        return msg(kWorkbookNotWritten);
    try {
        db::Recordset table = estimate.WPRObject().openTable(QStringLiteral("EnvironTable"));
        // The records missing before it are added empty.
        table.moveFirst();
        for (int at = 1;; ++at) {
            if (table.eof()) {
                table.addNew();
                table.setValue(u"DataString", QByteArray());
                table.update();
                table.moveFirst();
                for (int k = 1; k < at; ++k)
                    table.moveNext();
            }
            if (at == kStoredQuotationRecord)
                break;
            table.moveNext();
        }
        table.edit();
        table.setValue(u"DataString", bytes);
        table.update();
    } catch (const db::Error &error) {
        return error.description();
    }
    return {};
}

} // namespace

QString storeQuotationWorkbook(EstimateContext &estimate)
{
    // The environment first: a new estimate's record 1 exists before record 2 is written.
    if (estimate.workbook(kEnvironmentWorkbook).sheetCount() > 0) {
        LoadENVVar(estimate);
        const QString error = StoreEnvironmentWorkbook(estimate);
        if (!error.isEmpty())
            return error;
        estimate.document().RecordEnvironSheet = 0;
    }
    return storeQuotationInRecord(estimate);
}

QString storeQuotationWorkbookAlone(EstimateContext &estimate)
{
    return storeQuotationInRecord(estimate);
}

void LoadStoredEnvironmentWorkbook(EstimateContext &estimate)
{
    LoadStoredEnvironmentWorkbook(estimate,
                                  ReadOptionValue(estimate.WPRObject(), QStringLiteral("Dont_Load_Env")) != 0);
    ReadCoeffMajor(estimate);
}

} // namespace kz
