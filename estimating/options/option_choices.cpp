/*
 * Carries the choices of the options dialog between an estimate's options table, its window state,
 * the program settings and the registry. readOptionChoices fills an OptionChoices, replacing
 * values out of range and writing some corrections back. commitOptionChoices takes the choices as
 * opened and as chosen, stores the values, refreshes the window's copies through
 * syncWindowWithOptions and starts the recalculation and redrawing that the differences call for.
 * Without an estimate only the program-wide values take part. The window's callbacks must be
 * installed before an estimate's choices are committed.
 */
#include "option_choices.h"

#include "rounding_choices.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/task_prices_markers.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/tasktree/task_labels.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QFileInfo>
#include <algorithm>

namespace kz {

namespace {

constexpr int kTreeSheet = 1, kBillSheet = 2;
constexpr qint32 kContractBit = 0x800;
constexpr qint32 kMinuteRoundingBit = 0x2000;
// This bit and kListsByNameBit have the same value but belong to different words: this one to
// Envir_Word, the other to ThirdEnvir_Word. Testing either against the wrong word compiles and
// reads another option.
constexpr qint32 kOneCoefficientBit = 0x4000;
constexpr qint32 kListsByNameBit = 0x4000;
const QString kLockKey = QStringLiteral("adminkz\\locking");

// Both pointers are borrowed from whoever calls installUpdateNoticeValues and must stay valid
// while the options can be read or committed. While they are null, reading gives 0 and writing
// passes them over.
int *g_adminDisplay = nullptr;
int *g_adminAllow = nullptr;

struct OptionsState
{
    OptionsWindow window;
    // Tells a window that was installed, perhaps with some callbacks left empty, from the default
    // one that a new state starts with.
    bool installed = false;
};

// One numeric option held by label, as the options table stores it.
double number(const EstimateContext &estimate, const char *label)
{
    return estimate.document().options.number(QString::fromLatin1(label));
}
// The table holds doubles; the cast drops a fraction. Bit words and colours go through here as
// well.
qint32 whole(const EstimateContext &estimate, const char *label) { return qint32(number(estimate, label)); }
bool flag(const EstimateContext &estimate, const char *label) { return number(estimate, label) != 0; }
QString text(const EstimateContext &estimate, const char *label)
{
    return estimate.document().options.text(QString::fromLatin1(label));
}
void setNumber(EstimateContext &estimate, const char *label, double value)
{
    estimate.document().options.numbers.insert(QString::fromLatin1(label), value);
}
// True is stored as -1 and not 1, because several readers compare with -1 exactly, such as those
// of IWNPriceOff and FCATBCompensated, while flag() takes any value but 0.
void setFlag(EstimateContext &estimate, const char *label, bool on) { setNumber(estimate, label, on ? -1 : 0); }
void setText(EstimateContext &estimate, const char *label, const QString &value)
{
    estimate.document().options.texts.insert(QString::fromLatin1(label), value);
}

// The words whose bits the environment boxes own: box -> (word, bit, set = shown).
struct SheetBit
{
    int word; // 1 EnvirWord, 2 SecondEnvirWord, 3 ThirdEnvirWord; 0 always shown
    qint32 bit;
    bool setMeansShown;
};

// Both directions use this one table: environmentWords to set the bits and readOptionChoices to
// read them, so a box changed here stays consistent in both.
SheetBit sheetBitOf(int box)
{
    switch (box) {
    case 0: return {2, 0x1, false};
    case 1: return {2, 0x2, false};
    case 2:
    case 3: return {0, 0, true};
    case 4: return {1, 0x1, true};
    case 5: return {1, 0x2, true};
    case 6: return {1, 0x4, true};
    case 7: return {2, 0x4, false};
    case 8: return {2, 0x8, false};
    default: break;
    }
    // Box 20 has bit 0x20 and box 28 bit 0x2000 of the second word. The next bit up, 0x4000, is
    // taken by cutGroupsOfGroups, so this range cannot grow.
    if (box >= 20 && box <= 28)
        return {2, qint32(0x20) << (box - 20), true};
    // Box 29 has bit 0x1 and box 37 bit 0x100 of the third word; the switches of that word start
    // right above, at 0x200.
    if (box >= 29 && box <= 37)
        return {3, qint32(0x1) << (box - 29), true};
    // Boxes without a sheet also get word 0, like the sheets that are always shown. A reader must
    // therefore ask environmentBoxUsed first to tell them apart.
    return {0, 0, false};
}

QString defaultsFromPathTable(int number)
{
    // Entry 0 of the table stands for no path, so it gives an empty text like a number out of
    // range. Otherwise number 3 reads as "03 - " followed by its path.
    if (number < 1 || number >= PathTable.size())
        return {};
    return QStringLiteral("%1 - %2").arg(number, 2, 10, QLatin1Char('0')).arg(PathTable.value(number));
}

// Leading digits of a text as a number (0 without any).
int leadingNumber(const QString &text)
{
    int value = 0;
    int digits = 0;
    for (const QChar c : text.trimmed()) {
        // Stopping at nine digits keeps the value within an int. "12 lines" gives 12, and "-3"
        // gives 0 because the sign is not a digit.
        if (!c.isDigit() || digits == 9)
            break;
        value = value * 10 + c.digitValue();
        ++digits;
    }
    return value;
}

// Builds the ten characters that readOptionChoices takes apart by position: VAT rows at 0, free
// lines at 2 and their count at 8 and 9. Both switches on with 7 lines give "101     07"; a count
// outside 1 to 99 gives "00". The length must stay ten, as a text of another length is read as no
// rows at all.
QString vatEuroString(const OptionChoices &chosen)
{
    const int lines = leadingNumber(chosen.freeLineCount);
    const QString count = lines >= 1 && lines <= 99 ? QStringLiteral("%1").arg(lines, 2, 10, QLatin1Char('0'))
                                                    : QStringLiteral("00");
    return QString(chosen.vatRows ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('0')
           + (chosen.freeLines ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("     ") + count;
}

// Characters that a sheet name cannot hold.
QString cleanSheetName(const QString &name)
{
    QString clean;
    for (const QChar c : name)
        if (!QStringLiteral(":\\/?*[]").contains(c))
            clean += c;
    // The cut to 31 characters comes after the removal, so a dropped character takes no place: a
    // name of 33 characters with two colons keeps all the others.
    return clean.left(31);
}

// The words the boxes and switches of the environment tab make.
void environmentWords(const OptionChoices &chosen, qint32 &envir, qint32 &second, qint32 &third, qint32 &fourth)
{
    // The words are built from zero and not merged with the held ones. A bit that has no choice
    // here is lost at the next commit, so a new bit needs both a line here and its reading in
    // readOptionChoices.
    envir = 0;
    second = 0;
    third = 0;
    for (int box = 0; box < kEnvironmentBoxes; ++box) {
        const SheetBit bit = sheetBitOf(box);
        // The bit is set when the box's state equals setMeansShown. Box 0 has false there, so its
        // bit is set when the sheet is hidden; box 4 has true, so its bit is set when the sheet is
        // shown.
        if (bit.word == 0 || chosen.sheetShown[size_t(box)] != bit.setMeansShown)
            continue;
        (bit.word == 1 ? envir : bit.word == 2 ? second : third) |= bit.bit;
    }
    if (chosen.monoBase) envir |= 0x20;
    // Some bits are stored reversed: here, for the naming and for both decimals, a set bit means
    // off, so a word of 0 leaves these options on.
    if (!chosen.groupHeader) envir |= 0x40;
    if (chosen.closeArticleManager) envir |= 0x8;
    if (chosen.closeGroupManager) envir |= 0x100;
    if (chosen.contractMode) envir |= kContractBit;
    if (chosen.minuteMethod) envir |= kMinuteRoundingBit;
    if (chosen.oneCoefficient) envir |= kOneCoefficientBit;
    if (chosen.cutGroupsOfGroups) second |= 0x4000;
    if (chosen.display) third |= 0x200;
    if (!chosen.naming) third |= 0x400;
    if (chosen.refreshOptions) third |= 0x800;
    if (!chosen.decimalsAmounts) third |= 0x1000;
    if (!chosen.decimalsTimes) third |= 0x2000;
    if (chosen.listsByName) third |= kListsByNameBit;
    fourth = (chosen.blankLine ? 0x1 : 0) | (chosen.placeFOMO ? 0x2 : 0) | (chosen.fourthWord4 ? 0x4 : 0)
             | (chosen.overflowValue ? 0x8 : 0) | (chosen.environmentFirst ? 0x10 : 0);
}

} // namespace

// The options table is the master; the window state, the quotation settings and the minute grid
// hold copies of it. Code that changes one of these labels in the table has to call this
// afterwards, or set the copy itself, before anything reads the copies.
void syncWindowWithOptions(EstimateContext &estimate)
{
    EstimateWindowState &w = estimate.window();
    QuotationSettings &qs = quotationSettings(estimate);
    w.EnvirWord = whole(estimate, "Envir_Word");
    w.SecondEnvirWord = whole(estimate, "SecondEnvir_Word");
    w.ThirdEnvirWord = whole(estimate, "ThirdEnvir_Word");
    w.FourthEnvirWord = whole(estimate, "FourthEnvir_Word");
    w.EHPrintWord = whole(estimate, "EHPrint_Word");
    w.MinuteEnterMovesDown = qint16(whole(estimate, "Min_EnterMovesDown"));
    // A table without this value gives 0, which is no valid rounding; the copy then holds 1, the
    // same value readOptionChoices falls back to.
    qs.ArrondiWord = qint16(std::max(1, whole(estimate, "Arrondi_Word")));
    qs.RoundedQtyInBordereau = qint16(whole(estimate, "Shared_RQtyInBord"));
    qs.TVADouble = number(estimate, "TVA_Double");
    qs.TVAEuroString = text(estimate, "TVA_Euro_String");
    qs.GenHeaderColor = quint32(whole(estimate, "Gen_Header_Color"));
    qs.ForcedCellsColor = quint32(whole(estimate, "Forced_Cells_Color"));
    qs.UnForcedCellsColor = quint32(whole(estimate, "UnForced_Cells_Color"));
    qs.NbDecQty = qint16(whole(estimate, "Shared_NbDecQty"));
    qs.NbDecPrice = qint16(whole(estimate, "Shared_NbDecPrice"));
    qs.AlignTheQuantity = qint16(whole(estimate, "Shared_AlignTheQuantity"));
    qs.AlignThePrices = qint16(whole(estimate, "Shared_AlignThePrices"));
    minuteGridState(estimate).GroupChangeIsLocked = qint16(flag(estimate, "GroupChangeIsLocked") ? -1 : 0);
    minuteGridState(estimate).ThisEstimateIsASituation = qint16(flag(estimate, "IsASituation") ? -1 : 0);
    // A value outside 0 to 6 becomes 0 in the copy only; the table keeps what it has until the
    // next commit.
    const int surlined = whole(estimate, "Surlined_PV_Lines");
    minuteGridState(estimate).SurlinedPVLines = qint16(surlined >= 0 && surlined <= 6 ? surlined : 0);
}

namespace {

void markPricesWrong(EstimateContext &estimate)
{
    SetGlobalPVIsWrong(estimate, true);
}

// Step 34: the unit-price contract mode switched on clears the link texts,
// coefficients 1, 2 and 5 and the forced mode of every task, in one undo
// point; a failure gives every task back, says so and returns false.
bool clearTasksForContractMode(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    CommitAndBeginTrans(estimate, true, QString());
    db::Workspace &workspace = estimate.MyWorkspace();
    try {
        // The cleared fields and the recalculation marks belong to one transaction, and the commit
        // is its last call. An error in either statement leaves the block before that, so no task
        // is cleared without also being marked.
        db::TransactionGuard transaction(workspace);
        estimate.WPRObject().execute(QStringLiteral(
            "UPDATE WordProc SET WPRBordText01 = '', WPRBordText02 = '', WPRBordValue01 = 0, WPRBordValue02 = 0, "
            "WPRBordValue05 = 0, WPRForcedMode = 0"));
        WriteRecalcInAllWPRRecords(estimate);
        transaction.commit();
    } catch (const db::Error &error) {
        showMessage(msg(9945) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
        // The caller has already stored the contract bit by now; false tells it to take the bit
        // out again.
        return false;
    }
    // The linked lines of the bill go with their links: the window is rebuilt
    // from the task records (step 39).
    estimate.readCurrentTask();
    markPricesWrong(estimate);
    return true;
}

void writeUpdateNotices(const OptionChoices &opened, const OptionChoices &chosen)
{
    if (!UserIsAdministrator())
        return;
    // The running values follow the choice at once, while the registry below is written only when
    // something differs from the opened choices.
    if (g_adminDisplay)
        *g_adminDisplay = chosen.adminDisplay;
    if (g_adminAllow)
        *g_adminAllow = chosen.adminAllow;
    if (opened.adminDisplay == chosen.adminDisplay && opened.adminAllow == chosen.adminAllow)
        return;
    CreateRegistryKey(HKEY_CLASSES_ROOT, kLockKey);
    WriteRegistryDword(HKEY_CLASSES_ROOT, kLockKey, QStringLiteral("DISPLAY"), chosen.adminDisplay);
    WriteRegistryDword(HKEY_CLASSES_ROOT, kLockKey, QStringLiteral("ALLOW"), chosen.adminAllow);
}

// Steps 49 to 53: what every mode commits.
void commitMachineValues(const OptionChoices &opened, const OptionChoices &chosen, bool estimateMode)
{
    bool settingsChanged = false;
    if (opened.blankEstimateAllowed != chosen.blankEstimateAllowed
        || opened.defaultEstimatesOpen != chosen.defaultEstimatesOpen) {
        Settings.AllowBlankEstimate = chosen.blankEstimateAllowed;
        // The setting holds the reverse of the choice, as readOptionChoices does when it reads it.
        Settings.DefaultsLocked = !chosen.defaultEstimatesOpen;
        settingsChanged = true;
    }
    writeUpdateNotices(opened, chosen);
    // The order must match that in which readOptionChoices fills the folders: estimate, options,
    // management.
    QString *const folders[] = {&Settings.estimateDialogFolder, &Settings.optionsDialogFolder,
                                &Settings.managementDialogFolder};
    bool foldersChanged = false;
    // Compared with the settings as they stand, not with the opened choices, and trimmed on both
    // sides, so that added blanks do not count as a change.
    for (size_t i = 0; i < 3; ++i)
        foldersChanged = foldersChanged || chosen.folders[i].trimmed() != folders[i]->trimmed();
    if (foldersChanged) {
        for (size_t i = 0; i < 3; ++i)
            *folders[i] = chosen.folders[i].trimmed();
        settingsChanged = true;
    }
    // With an estimate the settings file is written in any case; without one, only after a change.
    // The update notices do not count, as they are kept in the registry.
    if (settingsChanged || estimateMode)
        WriteSettingsFile();
}

} // namespace

int sheetOfEnvironmentBox(int box)
{
    // Boxes 0 to 8 stand one below their sheet, boxes 20 to 37 carry its number. Box 7 gives sheet
    // 8 and box 20 sheet 20; boxes 9 to 19 have no sheet and give 0.
    if (box >= 0 && box <= 8)
        return box + 1;
    return box >= 20 && box <= 37 ? box : 0;
}

bool environmentBoxUsed(int box)
{
    return sheetOfEnvironmentBox(box) != 0;
}

void installOptionsWindow(EstimateContext &estimate, OptionsWindow window)
{
    OptionsState &state = estimate.subsystemState<OptionsState>();
    state.window = std::move(window);
    state.installed = true;
}

OptionsWindow &optionsWindow(EstimateContext &estimate)
{
    OptionsState &state = estimate.subsystemState<OptionsState>();
    // Only the installation is checked, not the single callbacks; commitOptionChoices tests each
    // one before calling it, so a window may leave some empty.
    Q_ASSERT_X(state.installed, "optionsWindow", "the window did not install what the options ask of it");
    return state.window;
}

void installUpdateNoticeValues(int *display, int *allow)
{
    g_adminDisplay = display;
    g_adminAllow = allow;
}

QString environmentSheetCaption(EstimateContext &estimate, int sheet)
{
    sheet::Workbook &book = estimate.workbook(1);
    // Sheets count from 1. The workbook may hold fewer sheets than there are boxes until the
    // environment view has completed it, and the caption is empty for those.
    if (sheet < 1 || sheet > book.sheetCount())
        return {};
    return book.sheetName(sheet);
}

OptionChoices readOptionChoices(EstimateContext *estimate)
{
    OptionChoices c;
    c.folders = {Settings.estimateDialogFolder.trimmed(), Settings.optionsDialogFolder.trimmed(),
                 Settings.managementDialogFolder.trimmed()};
    c.blankEstimateAllowed = Settings.AllowBlankEstimate;
    c.defaultEstimatesOpen = !Settings.DefaultsLocked;
    // A value that is not installed or lies outside 0 to 2 reads as 0, so the dialog never has to
    // show an unknown choice.
    c.adminDisplay = g_adminDisplay && *g_adminDisplay >= 0 && *g_adminDisplay <= 2 ? *g_adminDisplay : 0;
    c.adminAllow = g_adminAllow && (*g_adminAllow == 0 || *g_adminAllow == 1) ? *g_adminAllow : 0;
    c.newTaskText = NewTaskText;
    c.newSubTaskText = NewSubTaskText;
    // Everything below comes from an estimate; without one those fields keep their defaults.
    if (!estimate)
        return c;
    EstimateContext &e = *estimate;
    // Tab 0.
    const QString vat = text(e, "TVA_Euro_String");
    if (vat.size() == 10) {
        c.vatRows = vat.at(0) != QLatin1Char('0');
        c.freeLines = vat.at(2) != QLatin1Char('0');
        const int lines = leadingNumber(vat.mid(8, 2));
        c.freeLineCount = QString::number(lines >= 1 && lines <= 99 ? lines : 0);
    }
    qint32 envir = whole(e, "Envir_Word");
    qint32 third = whole(e, "ThirdEnvir_Word");
    // The contract mode and the refreshing of options exclude each other, and the contract mode
    // wins. The bit is cleared in the table and in the window's copy, so reading the choices can
    // change the estimate. The local word is corrected too, since it is used further down.
    if ((envir & kContractBit) && (third & 0x800)) {
        third &= ~0x800;
        setNumber(e, "ThirdEnvir_Word", third);
        e.window().ThirdEnvirWord = third;
    }
    const qint32 second = whole(e, "SecondEnvir_Word");
    const qint32 fourth = whole(e, "FourthEnvir_Word");
    c.forcedCompensated = whole(e, "FCATBCompensated") == -1;
    c.minuteCompensated = whole(e, "MIATBCompensated") == -1;
    c.precisionAsDisplayed = !flag(e, "Not_PrecisionDisplayed");
    // The label is negative and the choice positive: only a stored -1 turns the automatic
    // calculation off.
    c.automaticMinutes = whole(e, "Min_DoNotCalcAuto") != -1;
    c.fourthWord4 = fourth & 0x4;
    c.overflowValue = fourth & 0x8;
    c.environmentFirst = fourth & 0x10;
    c.blankLine = fourth & 0x1;
    c.placeFOMO = fourth & 0x2;
    const int pvs = whole(e, "Write_The_PVs");
    c.writeThePVs = pvs == 1 || pvs == 2 ? pvs : 0;
    // "0.00" with the user's decimal separator, as the field is typed.
    c.vatRate = DotToDecimalSeparator(QString::number(RoundValue(number(e, "TVA_Double"), 2), 'f', 2)).trimmed().left(5);
    // Tab 1.
    c.headerColour = quint32(whole(e, "Gen_Header_Color"));
    c.forcedColour = quint32(whole(e, "Forced_Cells_Color"));
    c.unforcedColour = quint32(whole(e, "UnForced_Cells_Color"));
    c.listsByName = third & kListsByNameBit;
    c.enterMovesDown = whole(e, "Min_EnterMovesDown") == -1;
    c.defaultCurrency = std::clamp(whole(e, "TheDefaultCurrency"), 0, 99);
    c.defaultMaterialKind = std::clamp(whole(e, "TheDefaultMaterialKind"), 0, 99);
    c.defaultWorkForceKind = std::clamp(whole(e, "TheDefaultWorkForceKind"), 0, 99);
    // Tab 2.
    c.lockEnvirString = text(e, "LockEnvironString");
    c.environLocked = flag(e, "EnvironIsLocked");
    c.modeLocked = flag(e, "ModeChangeIsLocked");
    c.groupLocked = flag(e, "GroupChangeIsLocked");
    // Tabs 3 and 11.
    c.minuteMethod = envir & kMinuteRoundingBit;
    const int bord = whole(e, "Shared_RQtyInBord");
    const int bordButton = billQuantityButtonOf(bord);
    // A negative button means that the stored value belongs to none of them, which is how "not
    // rounded" is recognised; button 6 then only fills the field. The commit goes by notRounded
    // first and does not look at the button in that case.
    c.billQuantityButton = bordButton < 0 ? 6 : bordButton;
    c.notRounded = bordButton < 0;
    const int minute = whole(e, "Shared_RQtyInMin");
    c.minuteQuantityButton = minute >= 0 && minute <= 6 ? minute : -1;
    const int roundedMinute = whole(e, "Shared_Rounded_Minute");
    // No button is -1 here, though the table stores 0 for it; the commit allows for this when it
    // looks for a change.
    c.roundedMinute = roundedMinute >= 1 && roundedMinute <= 4 ? roundedMinute : -1;
    int arrondi = whole(e, "Arrondi_Word");
    // The correction is stored at once, in the table and in the quotation settings, so that the
    // opened choice is the rounding in force and a later comparison with it holds.
    if (arrondi < 1 || arrondi > 9) {
        arrondi = 1;
        setNumber(e, "Arrondi_Word", 1);
        quotationSettings(e).ArrondiWord = 1;
    }
    c.rounded = arrondi;
    const int nbDecQty = whole(e, "Shared_NbDecQty");
    const int nbDecPrice = whole(e, "Shared_NbDecPrice");
    // The table keeps one more than the decimals shown: 3 reads as "2", while 0 and 1 both read as
    // "0".
    c.shownQuantity = QString::number(std::max(0, nbDecQty - 1));
    c.shownPrice = QString::number(std::max(0, nbDecPrice - 1));
    // An alignment of 0 is stored as 2 before the copies are refreshed below. Other values out of
    // range are only clamped for the dialog and reach the table with the next commit.
    for (const char *label : {"Shared_AlignTheQuantity", "Shared_AlignThePrices"}) {
        if (whole(e, label) == 0)
            setNumber(e, label, 2);
    }
    syncWindowWithOptions(e);
    c.alignQuantity = std::clamp(whole(e, "Shared_AlignTheQuantity"), 1, 3);
    c.alignPrice = std::clamp(whole(e, "Shared_AlignThePrices"), 1, 3);
    // Tab 4.
    const int arbore = whole(e, "THEArbore");
    c.arbore = arbore >= 0 && arbore <= 3 ? arbore : 0;
    c.lockStructure = flag(e, "Lock_Structure");
    c.prohibitsQtyDiffOne = flag(e, "ProhibitsQtyDiffOne");
    // Tab 5.
    c.pathOneDatabase = whole(e, "Path_One_Database");
    c.basePathText = defaultsFromPathTable(c.pathOneDatabase);
    c.nameOneDatabase = text(e, "Name_One_Database").trimmed();
    c.monoBase = envir & 0x20;
    c.closeArticleManager = envir & 0x8;
    c.closeGroupManager = envir & 0x100;
    c.netPrices = whole(e, "IWNPriceOff") == -1;
    c.groupHeader = !(envir & 0x40);
    const qint32 newData = whole(e, "NewData_Options");
    c.newData10 = newData & 0x10;
    c.newData20 = newData & 0x20;
    // The two options exclude each other; when both bits are set, 0x20 wins.
    c.newData40 = (newData & 0x40) && !c.newData20;
    c.cutGroupsOfGroups = second & 0x4000;
    // Both options depend on the group header and read as off without it, whatever their bits say.
    if (!c.groupHeader) {
        c.newData10 = false;
        c.cutGroupsOfGroups = false;
    }
    const int surlined = whole(e, "Surlined_PV_Lines");
    c.surlinedPVLines = surlined >= 0 && surlined <= 6 ? surlined : 0;
    // Tab 8.
    c.contractMode = envir & kContractBit;
    c.printWithPrices = whole(e, "EHPrint_Word") & 0x200;
    c.oneCoefficient = envir & kOneCoefficientBit;
    const int transfer = whole(e, "Tra_Gestion_MAB");
    // An unknown value falls back to 2 here, and not to 0 as with the other choices of this kind.
    c.transferToRecord = transfer >= 0 && transfer <= 2 ? transfer : 2;
    // Tab 9.
    for (int box = 0; box < kEnvironmentBoxes; ++box) {
        const SheetBit bit = sheetBitOf(box);
        if (!environmentBoxUsed(box))
            continue;
        if (bit.word == 0) {
            c.sheetShown[size_t(box)] = true;
            continue;
        }
        const qint32 word = bit.word == 1 ? envir : bit.word == 2 ? second : third;
        // The reverse of environmentWords: for box 0 a clear bit equals its setMeansShown of
        // false, so the sheet is shown.
        c.sheetShown[size_t(box)] = bool(word & bit.bit) == bit.setMeansShown;
    }
    // Display and naming only apply while one of the sheets 5 to 7 is shown, so the loop above
    // must have run first.
    const bool costSheetShown = c.sheetShown[4] || c.sheetShown[5] || c.sheetShown[6];
    c.display = costSheetShown && (third & 0x200);
    c.naming = costSheetShown && !(third & 0x400);
    c.refreshOptions = !c.contractMode && (third & 0x800);
    c.decimalsAmounts = !(third & 0x1000);
    c.decimalsTimes = !(third & 0x2000);
    return c;
}

void commitOptionChoices(EstimateContext *estimate, const OptionChoices &opened, const OptionChoices &chosen)
{
    if (!estimate) {
        commitMachineValues(opened, chosen, false);
        return;
    }
    EstimateContext &e = *estimate;
    EstimateWindowState &w = e.window();
    bool rolledUp = false;
    bool sheetBar = false;
    // A new price rounding and a new quantity rounding can both ask for the roll-up in one commit;
    // the flag lets it run once.
    auto rollUp = [&] {
        if (!rolledUp)
            e.rollUpPrices();
        rolledUp = true;
    };
    // Steps 2 to 12: the values.
    setText(e, "LockEnvironString", chosen.lockEnvirString);
    e.SetNeedToSave();
    setFlag(e, "IWNPriceOff", chosen.netPrices);
    setNumber(e, "Write_The_PVs", chosen.writeThePVs);
    setFlag(e, "Lock_Structure", chosen.lockStructure);
    if (text(e, "Language_Of_Letters").trimmed().isEmpty())
        setText(e, "Language_Of_Letters", QStringLiteral("Français (standard)"));
    setNumber(e, "Shared_RQtyInBord", chosen.notRounded ? 3 : billQuantityStored(chosen.billQuantityButton));
    setNumber(e, "Shared_RQtyInMin",
              chosen.notRounded ? 6 : std::clamp(chosen.minuteQuantityButton < 0 ? 6 : chosen.minuteQuantityButton, 0, 6));
    setNumber(e, "Shared_NbDecQty", storedShownDecimals(chosen.shownQuantity));
    setNumber(e, "Shared_NbDecPrice", storedShownDecimals(chosen.shownPrice));
    setNumber(e, "NewData_Options", (chosen.newData10 ? 0x10 : 0) | (chosen.newData20 ? 0x20 : 0)
                                        | (chosen.newData40 ? 0x40 : 0));
    setFlag(e, "Min_EnterMovesDown", chosen.enterMovesDown);
    setNumber(e, "Min_DoNotCalcAuto", chosen.automaticMinutes ? 0 : -1);
    int arrondi = chosen.rounded >= 1 && chosen.rounded <= 9 ? chosen.rounded : 1;
    const int surlined = chosen.surlinedPVLines >= 0 && chosen.surlinedPVLines <= 6 ? chosen.surlinedPVLines : 0;
    setNumber(e, "Surlined_PV_Lines", surlined);
    // Lines marked in colour in the minute: the marker pen is put down.
    if (e.view() == View::M && surlined > 0) {
        MainBarChanges changes;
        changes.setPressed("ID_MarquageauStabilo", false);
        changes.setBandShown("Marqueurs", false);
    }
    // The minute method allows only price rounding 1. This comes before the comparison below, so
    // switching the method on over a rounding of 4 counts as a change.
    if (chosen.minuteMethod)
        arrondi = 1;
    setNumber(e, "Arrondi_Word", arrondi);
    quotationSettings(e).ArrondiWord = qint16(arrondi);
    // Step 13: a new price rounding rolls the prices up at once.
    if (arrondi != opened.rounded)
        rollUp();
    // Step 14.
    const int heldRoundedMinute = whole(e, "Shared_Rounded_Minute");
    // No button (-1) over a stored 0 is the same state and marks nothing; going from 2 to 3, or
    // from 2 to no button, does.
    if (chosen.roundedMinute != heldRoundedMinute && !(chosen.roundedMinute < 0 && heldRoundedMinute == 0))
        markPricesWrong(e);
    if (chosen.roundedMinute >= 0)
        setNumber(e, "Shared_Rounded_Minute", chosen.roundedMinute);
    // Without the minute method the value has no meaning and goes back to 0. This must follow the
    // comparison above, which needs the value held before.
    if (!chosen.minuteMethod)
        setNumber(e, "Shared_Rounded_Minute", 0);
    // Step 15.
    WriteSettingsFile();
    // Step 17.
    setFlag(e, "Not_PrecisionDisplayed", !chosen.precisionAsDisplayed);
    setFlag(e, "FCATBCompensated", chosen.forcedCompensated);
    setFlag(e, "MIATBCompensated", chosen.minuteCompensated);
    if (chosen.forcedCompensated != opened.forcedCompensated || chosen.minuteCompensated != opened.minuteCompensated)
        markPricesWrong(e);
    // Step 18.
    setNumber(e, "Shared_AlignTheQuantity", std::clamp(chosen.alignQuantity, 1, 3));
    setNumber(e, "Shared_AlignThePrices", std::clamp(chosen.alignPrice, 1, 3));
    // Step 19.
    const qint32 oldEnvir = whole(e, "Envir_Word");
    const bool methodChanged = chosen.minuteMethod != bool(oldEnvir & kMinuteRoundingBit);
    if (methodChanged)
        markPricesWrong(e);
    // Steps 20 to 23: the bit words.
    qint32 envir = 0, second = 0, third = 0, fourth = 0;
    environmentWords(chosen, envir, second, third, fourth);
    // The old words have to be read before the new ones are stored: the sheet bar compares them
    // below, and the order of the minute's lists needs the old third word much later.
    const qint32 oldSecond = whole(e, "SecondEnvir_Word");
    const qint32 oldThird = whole(e, "ThirdEnvir_Word");
    setNumber(e, "Envir_Word", envir);
    // Outside the contract mode column 7 has its usual two heading rows. The tree sheet's heading
    // is tested for both sheets, as they are written together.
    if (!chosen.contractMode && e.quotation().text(kTreeSheet, 1, 7) != msg(3551)) {
        for (int sheetNumber : {kTreeSheet, kBillSheet}) {
            e.quotation().setText(sheetNumber, 1, 7, msg(3551));
            e.quotation().setText(sheetNumber, 2, 7, msg(112));
        }
    }
    setNumber(e, "SecondEnvir_Word", second);
    setNumber(e, "ThirdEnvir_Word", third);
    setNumber(e, "FourthEnvir_Word", fourth);
    // Step 25.
    if (envir != oldEnvir || second != oldSecond || third != oldThird)
        sheetBar = true;
    // Step 26.
    bool rebuild = chosen.windowRebuildNeeded;
    const QString vat = vatEuroString(chosen);
    // A string of another length asks for no rows, as the new one may.
    const QString heldVat = text(e, "TVA_Euro_String");
    // A held text of another length thus compares as "nothing shown". If no rows are chosen
    // either, the window is not rebuilt, though the text is still stored in its proper form.
    const QString heldMeaning = heldVat.size() == 10 ? heldVat : QStringLiteral("000     00");
    if (vat != heldMeaning) {
        rebuild = true;
        e.SetNeedToSave();
    }
    setText(e, "TVA_Euro_String", vat);
    // Step 28.
    setNumber(e, "TheDefaultCurrency", std::clamp(chosen.defaultCurrency, 0, 99));
    setNumber(e, "TheDefaultMaterialKind", std::clamp(chosen.defaultMaterialKind, 0, 99));
    setNumber(e, "TheDefaultWorkForceKind", std::clamp(chosen.defaultWorkForceKind, 0, 99));
    // Step 29.
    const bool coloursChanged = chosen.headerColour != opened.headerColour || chosen.forcedColour != opened.forcedColour
                                || chosen.unforcedColour != opened.unforcedColour;
    if (coloursChanged) {
        setNumber(e, "Gen_Header_Color", chosen.headerColour);
        setNumber(e, "Forced_Cells_Color", chosen.forcedColour);
        setNumber(e, "UnForced_Cells_Color", chosen.unforcedColour);
    }
    // Step 30: sheet names. A workbook the environment view has not shown yet
    // is completed to its 37 sheets first.
    sheet::Workbook &environment = e.workbook(1);
    // One new name for a sheet the workbook does not have yet is enough to complete it, so the
    // loop stops there. Without this the renaming below would pass such a name over.
    for (int box = 0; box < kEnvironmentBoxes; ++box) {
        if (!chosen.newSheetNames[size_t(box)].trimmed().isEmpty()
            && sheetOfEnvironmentBox(box) > environment.sheetCount()) {
            ShowEnvironmentRateSheets(e);
            break;
        }
    }
    for (int box = 0; box < kEnvironmentBoxes; ++box) {
        const QString name = cleanSheetName(chosen.newSheetNames[size_t(box)].trimmed());
        const int sheetNumber = sheetOfEnvironmentBox(box);
        // A name made only of forbidden characters is empty after cleaning and leaves the sheet
        // its old one.
        if (name.isEmpty() || sheetNumber < 1 || sheetNumber > environment.sheetCount())
            continue;
        // A name the workbook refuses is passed over without a message and causes no refilling of
        // the sheet bar.
        if (environment.setSheetName(sheetNumber, name) == sheet::SheetError::None) {
            sheetBar = true;
            e.document().RecordEnvironSheet = -1;
        }
    }
    // Steps 31 to 33.
    setNumber(e, "EHPrint_Word", chosen.printWithPrices ? 0x200 : 0);
    setNumber(e, "Path_One_Database", chosen.pathOneDatabase);
    setText(e, "Name_One_Database", chosen.nameOneDatabase.trimmed());
    setNumber(e, "TVA_Double", RoundValue(TextToDouble(chosen.vatRate.trimmed()), 2));
    setNumber(e, "THEArbore", chosen.arbore >= 0 && chosen.arbore <= 3 ? chosen.arbore : 0);
    setFlag(e, "EnvironIsLocked", chosen.environLocked);
    setFlag(e, "ModeChangeIsLocked", chosen.modeLocked);
    setFlag(e, "GroupChangeIsLocked", chosen.groupLocked);
    setNumber(e, "Tra_Gestion_MAB", std::clamp(chosen.transferToRecord, 0, 2));
    if (chosen.prohibitsQtyDiffOne != opened.prohibitsQtyDiffOne) {
        setFlag(e, "ProhibitsQtyDiffOne", chosen.prohibitsQtyDiffOne);
        // Only switching this on marks the prices as wrong; switching it off does not.
        if (chosen.prohibitsQtyDiffOne)
            markPricesWrong(e);
    }
    // Every value is in: the window's copies follow before the work starts.
    syncWindowWithOptions(e);
    // Comes after the refresh of the copies, so that the quotation settings already hold the new
    // colours.
    if (coloursChanged)
        setQuotationPalette(e);
    e.quotation().setNumber(kBillSheet, 2, 11, number(e, "TVA_Double"));
    if (chosen.oneCoefficient != opened.oneCoefficient) {
        e.readCurrentTask();
        markPricesWrong(e);
    }
    // Step 34: the contract mode is on only with its tasks cleared; when they
    // could not be, the estimate stays out of it.
    bool contractMode = chosen.contractMode;
    if (chosen.contractMode && !opened.contractMode && !clearTasksForContractMode(e)) {
        // The contract bit went into the table earlier, so it is taken out there and the copies
        // are refreshed again. As the mode was off when the dialog opened, the next step then sees
        // no change.
        contractMode = false;
        envir &= ~kContractBit;
        setNumber(e, "Envir_Word", envir);
        syncWindowWithOptions(e);
    }
    // Step 35.
    if (contractMode != opened.contractMode) {
        e.readCurrentTask();
        markPricesWrong(e);
    }
    // Step 24: the order of the minute's lists.
    if (chosen.listsByName != bool(oldThird & kListsByNameBit) && e.view() == View::M && e.hooks().refreshMinute)
        e.hooks().refreshMinute(true);
    // Step 27: a new rounding or display of the decimals.
    const bool roundingChanged = chosen.notRounded != opened.notRounded
                                 || chosen.billQuantityButton != opened.billQuantityButton
                                 || chosen.minuteQuantityButton != opened.minuteQuantityButton
                                 || chosen.shownQuantity != opened.shownQuantity || chosen.shownPrice != opened.shownPrice
                                 || chosen.alignQuantity != opened.alignQuantity || chosen.alignPrice != opened.alignPrice
                                 || methodChanged;
    // The columns are formatted even when the roll-up already ran for a new price rounding. The
    // prices are marked as wrong before the roll-up, and only under the minute method.
    if (roundingChanged) {
        if (envir & kMinuteRoundingBit)
            markPricesWrong(e);
        rollUp();
        FormatTheColsRounded(e);
    }
    // Step 37 with the tree's style.
    e.Catalog().setStyle(tree::TreeStyle::fromNumber(std::array{7, 6, 3, 2}[size_t(std::clamp(chosen.arbore, 0, 3))]));
    // Step 38: the texts of new tasks, for the whole program.
    const QString kzv = DataPath + QStringLiteral("KZV.INI");
    // Compared with the text in use, not with the opened one. The file is written for later
    // sessions and the global changed for this one, so new tasks get the text without a restart.
    if (chosen.newTaskText != NewTaskText) {
        WriteIniValue(QStringLiteral("NewTask"), QStringLiteral("TextTask"), chosen.newTaskText, kzv);
        NewTaskText = chosen.newTaskText;
    }
    if (chosen.newSubTaskText != NewSubTaskText) {
        WriteIniValue(QStringLiteral("NewTask"), QStringLiteral("TextSTask"), chosen.newSubTaskText, kzv);
        NewSubTaskText = chosen.newSubTaskText;
    }
    OptionsWindow &window = optionsWindow(e);
    // Step 39.
    if (rebuild && window.rebuild)
        window.rebuild();
    // Step 40.
    if (chosen.treeColumn7Reset) {
        // The flag stays set until the end of the block, while the formulas are written. Rows 1
        // and 2 are the headings, so the tasks start at row 3.
        const FlagGuard recall(w.RunningRecall);
        sheet::Workbook &book = e.quotation();
        for (int row = 3; row <= book.maxRow(kTreeSheet); ++row)
            book.setFormula(kTreeSheet, row, 7, QStringLiteral("NA()"));
    }
    // Step 41.
    if (sheetBar && window.fillSheetBar)
        window.fillSheetBar();
    // Step 43.
    if (chosen.groupLocked != opened.groupLocked && e.view() == View::M && e.hooks().refreshMinute)
        e.hooks().refreshMinute(true);
    // Step 45.
    if (chosen.precisionAsDisplayed != opened.precisionAsDisplayed || methodChanged) {
        // These two changes affect every task's own figures, so all tasks are marked as well as
        // the overall price; other changes above only mark the latter.
        MarkAllTasksForRecalc(e);
        markPricesWrong(e);
    }
    // Step 48.
    if (window.applyToolSet)
        window.applyToolSet();
    // Comes last and writes the settings file in any case, since an estimate is open.
    commitMachineValues(opened, chosen, true);
}

} // namespace kz
