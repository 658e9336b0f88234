// The build driver: one run of Timer1 builds the whole report from the
// hand-off workbooks and the profile, shows it and sets the tools; a build
// that fails ends in the error end.
#include "report_gen.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/sheetview/pager_bar.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "letters_sums.h"
#include "reports/engine/header_names.h"
#include "reports/engine/layout_captions.h"
#include "reports/engine/profile_list.h"
#include "reports/engine/profile_record.h"
#include "reports/engine/task_records.h"
#include "common/report_hand_off_format.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace kz::report {

namespace {

constexpr int kReportSheet = 1;
constexpr int kLayoutSheet = 1;
constexpr int kProfileSheets = 5;
// The loops over layout and report columns run to this number, so it is also the highest column
// whose width or hidden state is carried between the workbooks.
constexpr int kLayoutColumns = 50;
// Sheet 2, row 1: the report type flags (columns 1 to 5 and 9, 6 the minutes
// only report), and the zoom the report was shown at.
constexpr int kTypeRow = 1;
constexpr int kZoomColumn = 20;
// "Le bas du document" title of the block after the end of the report.
constexpr int kEndBlockTitle = 5146;
constexpr int kBuildPanelText = 6528, kColumnPanelText = 6385, kPagesPanelText = 5207;
constexpr int kErrorTitle = 2545;
constexpr int kErrorText = 2481;
constexpr int kErrorAdvice = 2565;
constexpr int kErrorSave = 6829;

// A step of the build that cannot go on: the run goes to the error end.
struct BuildFailure
{
    // Becomes KeptError, which errorEnd() puts into its message.
    QString text;
};

// Nothing is put between folder and name, so DataPath must already end with a separator.
QString backupProfilePath()
{
    return DataPath + QStringLiteral("Generic.BAK");
}

// A blank cell or a profile without the settings sheet gives the fallback; a cell holding 0 counts
// as filled and gives 0. `present`, when passed, tells the two cases apart.
double settingNumber(const sheet::Workbook &profile, int row, double fallback, bool *present = nullptr)
{
    const bool filled = profile.sheetCount() >= kSettingsSheet
                     && !profile.text(kSettingsSheet, row, 1).trimmed().isEmpty();
    if (present)
        *present = filled;
    return filled ? profile.number(kSettingsSheet, row, 1) : fallback;
}

// With the default rounding mode halves go to the even number: 12.5 gives 12 and 13.5 gives 14.
int roundedSetting(const sheet::Workbook &profile, int row, int fallback)
{
    return int(std::nearbyint(settingNumber(profile, row, fallback)));
}

QString joinedMessages(std::initializer_list<int> numbers, const QString &between)
{
    QStringList texts;
    for (int number : numbers)
        texts << msg(number);
    return texts.join(between);
}

} // namespace

// Turns the profile's cells into page settings that are within range whatever the cells hold, so
// the page setup can be filled from them without further tests.
PageSettings readPageSettings(const sheet::Workbook &profile)
{
    PageSettings page;
    // A margin outside 0 to 50 is replaced by its default, not by the nearest limit: a top margin
    // of 60 gives 13, while 0 is kept.
    const auto margin = [&](int row, int fallback) {
        const int value = roundedSetting(profile, row, fallback);
        return value < 0 || value > 50 ? fallback : value;
    };
    page.ReportTopMargin = margin(settingsRow::kTopMargin, 13);
    page.ReportBottomMargin = margin(settingsRow::kBottomMargin, 13);
    page.ReportLeftMargin = margin(settingsRow::kLeftMargin, 10);
    page.ReportRightMargin = margin(settingsRow::kRightMargin, 10);
    const int orientation = roundedSetting(profile, settingsRow::kOrientation, 1);
    page.ReportOrientation = orientation == 2 ? 2 : 1;
    page.HorizPrint = settingNumber(profile, settingsRow::kHorizPrint, 0) != 0;
    page.VerticPrint = settingNumber(profile, settingsRow::kVerticPrint, 0) != 0;
    page.BlackWhite = settingNumber(profile, settingsRow::kBlackWhite, 0) != 0;
    const int paper = roundedSetting(profile, settingsRow::kPaperSize, 9);
    page.PaperSize = paper >= 1 && paper <= 41 ? paper : 9;
    for (auto [row, mm] : {std::pair{settingsRow::kHeaderMargin, &page.HeaderMargin},
                           std::pair{settingsRow::kFooterMargin, &page.FooterMargin}}) {
        // Unlike the page margins, zero or less gives 10 here and a value that is too large is cut
        // to the limit: 60 gives 50.
        const int value = roundedSetting(profile, row, 10);
        *mm = value <= 0 ? 10 : std::min(value, 50);
    }
    return page;
}

// Any number but 0 is on, a blank cell is off. setSetting() writes -1 for on.
bool ReportGen::settingOn(int row) const
{
    return settingNumber(*m_books[2], row, 0) != 0;
}

// Does nothing while the profile workbook has no settings sheet, so it may be called before the
// profile is prepared.
void ReportGen::setSetting(int row, bool on)
{
    if (Book(2).sheetCount() >= kSettingsSheet)
        Book(2).setNumber(kSettingsSheet, row, 1, on ? -1 : 0);
}

// Starts from m_settings, so that what readLetterSettings() put there is kept, and lays the
// window's present type and toggles over it. buildReport() stores the result back in m_settings.
ReportSettings ReportGen::engineSettings() const
{
    ReportSettings settings = m_settings;
    settings.ShowOnlyTheMinutes = m_type.ShowOnlyTheMinutes;
    settings.ShowSpreadSheetEdition = m_type.ShowSpreadSheetEdition;
    settings.OnlyExpensesWorkbook = m_type.OnlyExpensesWorkbook;
    settings.WithAllDetailLines = m_type.DetailedType;
    settings.WithDetailLines = m_type.MinutesInBillType;
    settings.WithMergedLines = m_type.SecondMinuteType;
    settings.OneDetail = OneDetailOn;
    settings.HideVAT = HideVATOn;
    settings.HideCoefficients = HideKOn;
    settings.AmountMode = BordKind;
    settings.CollapseChosenBranches = CollapseMarksInForce;
    settings.CollapseMarksFromProfile = CollapseFromProfile;
    // The build panel names the user column being laid.
    settings.columnProgress = [panel = SSPanel1](int column) {
        // A column above 0 is named by its letters; zero or less announces the work on the pages.
        panel->setText(column > 0 ? msg(kColumnPanelText) + QLatin1Char(' ') + ColumnLetters(column)
                                  : msg(kPagesPanelText));
        // The build runs inside one timer event, so an ordinary update would wait until the build
        // is over; repaint() draws the new text at once.
        panel->repaint();
    };
    return settings;
}

// The profile's record of the report type and the toggles.
void ReportGen::writeTypeSettings()
{
    sheet::Workbook &profile = Book(2);
    if (profile.sheetCount() < kSettingsSheet)
        return;
    // The order is the layout of the row: entry 0 goes to column 1, entry 8 to column 9.
    // readTypeSettings() reads the same columns back, so a flag moved here must be moved there
    // too.
    const bool flags[] = {m_type.DetailedType,       m_type.MinutesInBillType, m_type.SecondMinuteType,
                          m_type.FamilyType,         m_type.FamilyTreeType,    m_type.ShowOnlyTheMinutes,
                          DisplayAllTheBordLines,    ShowGroupedOn,            m_type.FamilyTree2Type};
    for (int column = 1; column <= 9; ++column)
        profile.setNumber(kSettingsSheet, kTypeRow, column, flags[column - 1] ? -1 : 0);
    profile.setNumber(kSettingsSheet, kTypeRow, kZoomColumn, SavedZoom);
    setSetting(settingsRow::kDisplayRef, DisplayRefOn);
    setSetting(settingsRow::kMaskDetail, MaskDetailOn);
    setSetting(settingsRow::kNoGroup, NoGroupOn);
    setSetting(settingsRow::kNSZero, NSZeroOn);
    setSetting(settingsRow::kPercent, PercentOn);
    setSetting(settingsRow::kLabelsInsteadOfNumbers, LabelsInsteadOfNumbersOn);
    setSetting(settingsRow::kShowGrid, ShowTheGridOnReport);
    profile.setNumber(kSettingsSheet, settingsRow::kLevel, 1, CurrentLevel);
    setSetting(104, m_type.ShowSpreadSheetEdition);
    setSetting(115, m_type.OnlyExpensesWorkbook);
    profile.setNumber(kSettingsSheet, settingsRow::kBordKind, 1, BordKind);
    setSetting(settingsRow::kHideVAT, HideVATOn);
    setSetting(settingsRow::kOneDetail, OneDetailOn);
    setSetting(settingsRow::kHideMinutes, HideMinutesOn);
    setSetting(settingsRow::kHideK, HideKOn);
    // The detail-line columns as they stand, the hand-off's when untouched.
    if (!m_minutes.definitionsTaken)
        CopyColumnDefinitionsToWork();
    m_minutes.record(profile, kSettingsSheet);
}

// The counterpart of writeTypeSettings(): a row or column changed in one must be changed in the
// other. Values that could be out of range, such as zoom and level, are tested before use.
void ReportGen::readTypeSettings()
{
    const sheet::Workbook &profile = Book(2);
    const auto flag = [&](int column) { return profile.number(kSettingsSheet, kTypeRow, column) != 0; };
    // Starts from an empty type so that no flag of the previous report survives the reading.
    m_type = ReportType();
    m_type.DetailedType = flag(1);
    m_type.MinutesInBillType = flag(2);
    m_type.SecondMinuteType = flag(3);
    m_type.FamilyType = flag(4);
    m_type.FamilyTreeType = flag(5);
    m_type.ShowOnlyTheMinutes = flag(6);
    DisplayAllTheBordLines = flag(7);
    ShowGroupedOn = flag(8);
    m_type.FamilyTree2Type = flag(9);
    m_type.ShowSpreadSheetEdition = settingOn(104);
    m_type.OnlyExpensesWorkbook = settingOn(115);
    const int zoom = int(profile.number(kSettingsSheet, kTypeRow, kZoomColumn));
    // A zoom outside the range leaves SavedZoom as it was. A valid one also sets
    // ReportShownBefore, without which showReport() would not apply it on the first build.
    if (zoom >= 10 && zoom <= kMaximumZoom) {
        SavedZoom = zoom;
        ReportShownBefore = true;
    }
    DisplayRefOn = settingOn(settingsRow::kDisplayRef);
    MaskDetailOn = settingOn(settingsRow::kMaskDetail);
    NoGroupOn = settingOn(settingsRow::kNoGroup);
    NSZeroOn = settingOn(settingsRow::kNSZero);
    PercentOn = settingOn(settingsRow::kPercent);
    LabelsInsteadOfNumbersOn = settingOn(settingsRow::kLabelsInsteadOfNumbers);
    // A profile with a blank cell here has no opinion on the grid, so the present choice stays
    // instead of being read as off.
    if (!profile.text(kSettingsSheet, settingsRow::kShowGrid, 1).isEmpty())
        ShowTheGridOnReport = settingOn(settingsRow::kShowGrid);
    // A blank cell or a level outside 1 to 8 gives 8.
    const int level = roundedSetting(profile, settingsRow::kLevel, 8);
    CurrentLevel = level >= 1 && level <= 8 ? level : 8;
    BordKind = roundedSetting(profile, settingsRow::kBordKind, 0);
    HideVATOn = settingOn(settingsRow::kHideVAT);
    OneDetailOn = settingOn(settingsRow::kOneDetail);
    HideMinutesOn = settingOn(settingsRow::kHideMinutes);
    HideKOn = settingOn(settingsRow::kHideK);
    readLetterSettings(profile, m_settings);
    CopyColumnDefinitionsToWork();
    m_minutes.readBack(profile, kSettingsSheet);
}

// "Generic.PFL" of the data folder into the profile workbook; false when it
// cannot be read or is no profile (fewer sheets than a profile has).
bool ReportGen::loadGenericProfile()
{
    sheet::Workbook &profile = Book(2);
    profile.clear();
    // A file that was read but has too few sheets is thrown away as well; the workbook is left
    // cleared and the caller has to put its sheets back.
    if (profile.read(genericProfilePath()) != sheet::SheetError::None || profile.sheetCount() < kProfileSheets) {
        profile.clear();
        return false;
    }
    // Has to come before settleProfileFoldMarks(), which tests the OneDetailOn read here to decide
    // whether the profile's fold marks are dropped.
    readTypeSettings();
    readLockSettings();
    settleProfileFoldMarks();
    loadSecondWorkbook(genericProfilePath(), true);
    return true;
}

// The layout recorded as "Generic.PFL", written beside and renamed.
void ReportGen::recordGenericProfile()
{
    if (Book(2).sheetCount() < kProfileSheets)
        return;
    writeTypeSettings();
    writeLockSettings();
    // RecordProfile() answers with a text; the profile is remembered when that text is empty.
    if (report::RecordProfile(Book(2), genericProfilePath()).isEmpty())
        RememberProfile(genericProfilePath());
    if (m_type.spreadsheetType())
        RecordSecondWorkbook(Book(1), genericProfilePath());
}

// Brings the profile workbook to a usable state for this build. With ProfileInPlace set, the
// workbook of the last build is used as it stands; otherwise "Generic.PFL" is loaded, or defaults
// are filled in when there is no such file. LayoutEstablished tells buildReport() afterwards
// whether a default layout must still be shaped. Last, toggles that contradict the report type are
// settled.
void ReportGen::prepareProfile()
{
    // A fresh profile workbook when the layout is not settled.
    if (!LayoutEstablished || !ProfileInPlace) {
        Book(2).clear();
        // Adds as many sheets as are missing up to five, since the code below writes to them by
        // number.
        Book(2).insertSheets(1, kProfileSheets - Book(2).sheetCount());
        Book(2).setMaxRow(5, 1);
    }
    if (!ProfileInPlace)
        LastColumn = 9;
    if (!LayoutEstablished) {
        // Back to the bill, unless the minutes only were chosen.
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        // Kept aside because the next line resets the whole type; the minutes-only choice is the
        // one that survives.
        const bool minutes = m_type.ShowOnlyTheMinutes;
        m_type = ReportType();
        m_type.ShowOnlyTheMinutes = minutes;
        TheMinutesToPrint.clear();
    }
    // The environment workbook: for the minutes only, read once.
    if (!m_type.ShowOnlyTheMinutes)
        Book(4).clear();
    else if (Book(4).sheetCount() != 37)
        Book(4).read(reportEnvironmentWorkbookPath());
    ProfileLoaded = false;
    if (!ProfileInPlace) {
        if (QFile::exists(genericProfilePath())) {
            ProfileLoadFailed = !loadGenericProfile();
            if (ProfileLoadFailed) {
                // The failed load left the workbook cleared. Its sheets are put back, and with
                // LayoutEstablished off buildReport() shapes the default layout.
                LayoutEstablished = false;
                Book(2).insertSheets(1, kProfileSheets - Book(2).sheetCount());
            } else {
                // ProfileLoaded makes buildReport() apply the profile's widths and hidden columns
                // to the report.
                LayoutEstablished = ProfileLoaded = true;
            }
        } else {
            // The defaults: columns 1 to 9 of the bill, the others hidden, and
            // the header and footer texts of a new profile.
            const sheet::Workbook &bill = Book(3);
            // The layout and the sheets of the page blocks get the same columns, so that the
            // blocks line up with the report beneath them.
            for (int sheet : {1, 2, 3, 4}) {
                for (int column = 1; column <= kLayoutColumns; ++column) {
                    if (column > 9) {
                        Book(2).setColumnsHidden(sheet, column, column, true);
                    } else if (bill.sheetCount() >= 2) {
                        Book(2).setColumnWidth(sheet, column, column, bill.columnWidth(2, column));
                        Book(2).setColumnsHidden(sheet, column, column, bill.isColumnHidden(2, column));
                    }
                }
            }
            Book(2).setText(kSettingsSheet, 4, 1, QStringLiteral("&F"));
            Book(2).setText(kSettingsSheet, 5, 1, msg(5611));
            // In spreadsheet header codes &C centres the text, &"Arial" picks the font, &08 its
            // size and &F the file name.
            Book(2).setText(kSettingsSheet, 7, 1, QStringLiteral("&C&\"Arial\"&08&F"));
            Book(2).setText(kSettingsSheet, 8, 1, QStringLiteral("&C&\"Arial\"&08") + msg(5611));
        }
    }
    // Set here because loading the profile above also reads its lock settings.
    m_bar.band(QStringLiteral("Edition2"))->setVisible(!ReportIsLocked);
    // Detail options that only the bill with minute kinds has.
    const bool envirK = (m_handOff.EnvirWord & 0x800) != 0;
    if (m_type.MinutesInBillType) {
        if (HideMinutesOn) {
            // Hidden minutes leave no kind to choose, so the kind goes back to 0 and the test
            // below is not met.
            BordKind = 0;
            const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
            m_bar.tool(QStringLiteral("ID_BordKind"))->setListIndex(0);
            setTool("ID_BordKind", false);
        }
        if (BordKind != 0) {
            // A kind other than 0 forces both on, but the test below can take the first back: with
            // bit 0x800 clear and kind 2, HideVATOn ends true and HideKOn false.
            HideKOn = HideVATOn = true;
            setTool("ID_HideVAT", false);
        }
        if (!envirK)
            HideKOn = false;
    } else {
        // These options belong to the bill with minute kinds; values left from such a report or
        // read from the profile are dropped for the other types.
        HideMinutesOn = OneDetailOn = false;
        BordKind = 0;
        if (!envirK)
            HideKOn = false;
    }
}

// Reads the page settings from the profile, hands them to the report sheet, and then decides
// whether one detail a task may stay on. It must follow prepareProfile(), which fills the profile,
// and precede buildReport(), which passes OneDetailOn to the engine.
void ReportGen::choosePageSettings()
{
    m_page = readPageSettings(Book(2));
    // Starts from the sheet's own setup, so fields not set below keep their values.
    sheet::PageSetup setup = Book(1).pageSetup(kReportSheet);
    setup.landscape = m_page.ReportOrientation == 2;
    setup.blackAndWhite = m_page.BlackWhite;
    // The profile keeps millimetres, the page setup wants inches: 10 / 25.4 is about 0.39 and 13 /
    // 25.4 about 0.51.
    setup.leftMargin = m_page.ReportLeftMargin / 25.4;
    setup.rightMargin = m_page.ReportRightMargin / 25.4;
    setup.topMargin = m_page.ReportTopMargin / 25.4;
    setup.bottomMargin = m_page.ReportBottomMargin / 25.4;
    setup.centerHorizontally = m_page.HorizPrint;
    setup.centerVertically = m_page.VerticPrint;
    setup.paper = m_page.PaperSize;
    setup.headerMargin = m_page.HeaderMargin / 25.4;
    setup.footerMargin = m_page.FooterMargin / 25.4;
    Book(1).setPageSetup(kReportSheet, setup);
    // One detail a task is refused where the estimate's coefficients would
    // make the detail disagree with the task's price.
    const bool envirK = (m_handOff.EnvirWord & 0x800) != 0;
    const bool envirOwn = (m_handOff.EnvirWord & 0x4000) != 0;
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    if ((!m_type.DetailedType && !m_type.MinutesInBillType) || m_type.spreadsheetType()) {
        // One detail a task has a meaning only where the report lists detail, so it is switched
        // off without a message for other types and for spreadsheet types.
        OneDetailOn = false;
        setTool("ID_OneDetail", {}, {}, false);
    } else if (OneDetailOn && envirK && !envirOwn && (!m_type.MinutesInBillType || (BordKind == 0 && !HideKOn))) {
        // Reached when bit 0x800 is set and 0x4000 clear. With minutes in the bill it also takes
        // kind 0 and coefficients shown; a kind of 1, or HideKOn, lets the option stand.
        showMessage(msg(7682) + QStringLiteral("\r\r") + msg(7683), MessageIcon::Exclamation, msg(7684));
        OneDetailOn = false;
        setTool("ID_OneDetail", {}, {}, false);
    }
}

// Collects the facts for runPriceCheck(), which asks its questions through the callback, and then
// carries out its outcome. The outcome can change the report type, so buildReport() calls this
// before it sets the tools and the engine's settings.
void ReportGen::applyPriceCheck()
{
    sheet::Workbook &layout = Book(2);
    TheTimerPVAreShown = false;
    // One of the two columns is enough. A column squeezed to 250 twips (12.5 points) or less
    // counts as not shown, even if it is not hidden.
    for (int column : {8, 9})
        if (!layout.isColumnHidden(kLayoutSheet, column)
            && sheet::columnWidthTwips(layout, kLayoutSheet, column) > 250)
            TheTimerPVAreShown = true;
    bool compensated = false;
    // The search is made only when the hand-off asks for compensation, and stops at the first row
    // from 3 on with -1 in column 15.
    if (m_handOff.ForcedPriceHasToBeCompensated && Book(3).sheetCount() >= 1)
        for (int row = 3; row <= Book(3).lastRow(1) && !compensated; ++row)
            compensated = Book(3).number(1, row, 15) == -1;
    PriceCheck check;
    check.detailed = m_type.DetailedType;
    check.minutesInBill = m_type.MinutesInBillType;
    check.minuteMode = (m_handOff.EnvirWord & 0x2000) != 0;
    check.pricesShown = TheTimerPVAreShown;
    check.masked = MaskDetailOn;
    check.firstRun = !FirstBuildDone;
    check.compensatedForced = compensated;
    check.detailType = m_type.detailType();
    check.warnMaskDetail = WarnMaskDetail;
    // The title number picks the texts: 2030 takes the detail pair, another title the other pair.
    // An answer other than Yes counts as no.
    const PriceCheckOutcome out = runPriceCheck(check, [](int title) {
        const QString between = QStringLiteral("\r\r");
        const bool detail = title == 2030;
        const QString text = msg(detail ? 6967 : 6966) + between + msg(detail ? 6960 : 6959) + QLatin1Char('\r')
                           + joinedMessages({1378, 4364, 6783}, between);
        return showMessage(text, MessageIcon::Question, msg(title), MessageButtons::YesNo, 2) == MessageAnswer::Yes;
    });
    if (out.notice == 2069)
        showMessage(msg(2069), MessageIcon::Information, msg(5477));
    else if (out.notice == 2186)
        showMessage(msg(5363) + QStringLiteral("\r\r") + msg(4404), MessageIcon::Exclamation, msg(2186));
    // The warning holds for one build: it was passed to the check above and is now used up.
    WarnMaskDetail = false;
    MaskDetailOn = out.masked;
    DetailPricesAccepted = out.detailPricesAccepted;
    if (out.detailCleared) {
        // The chosen branches go with the detail, since they name what a detail report lists.
        m_type.clearDetail();
        TheMinutesToPrint.clear();
    }
}

// Fills the report workbook. The order matters: the price check may change the type, the tools
// show the type that results, and engineSettings() reads both before buildReportBody() runs.
// Afterwards the layout is shaped or applied, and two flags are set so that the next build keeps
// it.
void ReportGen::buildReport()
{
    {
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        if (m_type.detailType()) {
            // Types with detail are built without grouping, so the toggle is forced and its tool
            // switched off.
            NoGroupOn = true;
            setTool("ID_NoGroup", false, {}, false);
        }
        setTool("ID_NoGroup", {}, true);
        setTool("ID_LabelsInsteadOfNumbers", {}, true, LabelsInsteadOfNumbersOn);
    }
    if (!m_type.ShowOnlyTheMinutes)
        applyPriceCheck();
    {
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        // IgnoreToolEvents is on in this block, so that setting the list does not count as the
        // user choosing a type, which is not wanted in the middle of a build.
        m_bar.tool(QStringLiteral("ID_Type"))->setListIndex(m_type.entry());
        setTool("ID_CalcEditor", {}, false);
        setTool("ID_Level", {}, false);
        if (m_type.DetailedType) {
            for (const char *id : {"ID_DisplayRef", "ID_OneDetail", "ID_MaskDetail"})
                setTool(id, {}, true);
            setTool("ID_OneDetail", {}, {}, OneDetailOn);
            setTool("ID_DisplayRef", {}, {}, DisplayRefOn);
            setTool("ID_MaskDetail", {}, {}, MaskDetailOn);
            setTool("ID_NoGroup", {}, {}, NoGroupOn);
            setTool("ID_NSZero", {}, {}, NSZeroOn);
        }
        // The plain bill has no detail lines, so the two options that act on them are switched
        // off.
        if (m_type.entry() == ReportType::kBillEntry) {
            setTool("ID_DisplayRef", false, {}, false);
            setTool("ID_OneDetail", false);
        }
        if (!m_type.DetailedType && !m_type.MinutesInBillType)
            for (const char *id : {"ID_MaskDetail", "ID_NoGroup", "ID_DisplayRef", "ID_OneDetail"})
                setTool(id, false);
    }
    // The names the headers refer to, then the bill.
    DefineFileNames(m_handOff.DisplayFileName, Book(1), Book(2));
    FillManagementSheet(m_estimate, Settings.SimpleManagementMode, Book(1), Book(2));
    // The view lets go of the workbook while its sheet is rebuilt; showReport() gives it back.
    m_view->setWorkbook(nullptr);
    // Totals still waiting belong to the old report's cells, so the request is dropped with its
    // timer.
    CalcColSpecTimer.stop();
    ColumnTotalsPending = false;
    // Taken after the price check, which may have changed MaskDetailOn and the type.
    m_settings = engineSettings();
    m_detail.WithFamilies = m_type.FamilyType;
    m_detail.WithSourceTrees = m_type.FamilyTreeType;
    m_detail.WithOwnTree = m_type.FamilyTree2Type;
    buildReportBody();
    const bool newLayout = !LayoutEstablished;
    if (newLayout && !m_type.ShowOnlyTheMinutes)
        shapeDefaultLayout();
    // The bill's heading rows leave the report: the profile's blocks head
    // its pages. A new layout keeps the bill's nine columns on its heading
    // rows, the user columns coming after them.
    Book(1).deleteRows(kReportSheet, 1, 2);
    if (newLayout && !m_type.ShowOnlyTheMinutes)
        Book(2).deleteCells(kLayoutSheet, sheet::Area{1, 10, 2, 26}, sheet::ShiftKind::CellsRight);
    // The two heading rows are gone, so the bill ends two rows higher: 120 becomes 118. When
    // nothing is left the sheet's row limit is not touched.
    m_bill.LastBillRow -= 2;
    if (m_bill.LastBillRow > 0)
        Book(1).setMaxRow(kReportSheet, m_bill.LastBillRow);
    LayoutEstablished = true;
    // The report's columns as the profile lays them out; the detail lines
    // alone keep the widths of their column definitions.
    if (ProfileLoaded || ProfileInPlace)
        for (int column = 1; column <= kLayoutColumns; ++column) {
            // The hidden state below is taken over for the minutes-only report as well, only the
            // width is not.
            if (!m_type.ShowOnlyTheMinutes)
                Book(1).setColumnWidth(kReportSheet, column, column, Book(2).columnWidth(kLayoutSheet, column));
            Book(1).setColumnsHidden(kReportSheet, column, column, Book(2).isColumnHidden(kLayoutSheet, column));
        }
    // From now on prepareProfile() uses the workbook in memory and does not read "Generic.PFL"
    // again.
    ProfileInPlace = true;
}

// A new profile's layout: the bill's price columns, its heading rows on the
// layout and page-header sheets, and the title of the block after the end.
void ReportGen::shapeDefaultLayout()
{
    sheet::Workbook &report = Book(1);
    // Columns 1 to 4 stay as the build left them, 5 to 7 are hidden, 8 and 9 shown, and 10 to 50
    // hidden until the user needs them.
    report.setColumnsHidden(kReportSheet, 5, 7, true);
    report.setColumnsHidden(kReportSheet, 8, 9, false);
    report.setColumnsHidden(kReportSheet, 10, kLayoutColumns, true);
    sheet::Workbook &profile = Book(2);
    if (Book(3).sheetCount() >= 2) {
        const sheet::Area headings{1, 1, 2, 9};
        profile.copyRange(Book(3), 2, headings, 3, 1, 1);
        profile.copyRange(Book(3), 2, headings, 1, 1, 1);
        // Goes to row 2 of sheet 4, as row 1 takes the block's title; the other two copies start
        // at row 1.
        profile.copyRange(Book(3), 2, headings, 4, 2, 1);
    }
    profile.setText(4, 1, 1, msg(kEndBlockTitle));
    // The blocks' row counts: the two heading rows at each page, the title
    // and headings after the end, no back page.
    profile.setMaxRow(3, 2);
    profile.setMaxRow(4, 3);
    profile.setMaxRow(5, 1);
    // Has to follow the hiding above, because the layout copies the report's hidden state as it
    // now is.
    for (int column = 1; column <= kLayoutColumns; ++column) {
        profile.setColumnWidth(kLayoutSheet, column, column, report.columnWidth(kReportSheet, column));
        profile.setColumnsHidden(kLayoutSheet, column, column, report.isColumnHidden(kReportSheet, column));
    }
}

// Puts the finished workbook into the view and sets what may be seen and done there, then copies
// the report's columns back to the profile. The view was hidden and without a workbook since the
// start of the build; it is shown again at the end, when nothing more changes its look.
void ReportGen::showReport()
{
    TranslateColumnCaptions(Book(2), Book(1), m_type.ShowOnlyTheMinutes, m_handOff.DisplayFileName, m_estimate,
                            Settings.SimpleManagementMode);
    // On a first build without a zoom from the profile the view keeps its own scale, which is read
    // into SavedZoom below.
    if (ReportShownBefore && SavedZoom >= 10 && SavedZoom <= kMaximumZoom)
        m_view->setViewScale(SavedZoom);
    KeysBlocked = false;
    m_view->setWorkbook(&Book(1));
    m_view->setSheet(kReportSheet);
    sheet::SheetDisplay display = m_view->display();
    // The report is one sheet with its own paging, so row headings, sheet tabs and the vertical
    // scroll bar are left out; the column headings remain.
    display.rowHeadings = false;
    display.columnHeadings = true;
    display.sheetTabs = false;
    display.verticalScrollBar = false;
    display.gridLines = ShowTheGridOnReport;
    m_view->setDisplay(display);
    sheet::SheetInteraction interaction = m_view->interaction();
    interaction.inCellEditing = interaction.deleting = false;
    // The minutes-only report's columns are sized by dragging their headings.
    interaction.resize = m_type.ShowOnlyTheMinutes;
    m_view->setInteraction(interaction);
    // Headings A to Z, then the characters after "Z" (column 27 is "[").
    for (int column = 1; column <= kLayoutColumns; ++column)
        m_view->setColumnHeadingText(column, QString(QChar(64 + column)));
    // The report's columns and no more.
    if (m_bill.LastColumn > 0)
        LastColumn = m_bill.LastColumn;
    // The limit is kept within 1 to 50: a LastColumn of 0 gives 1, one of 60 gives 50. When the
    // build reports no last column, the earlier value is used.
    Book(1).setMaxColumn(kReportSheet, std::clamp(LastColumn, 1, kLayoutColumns));
    m_view->refresh();
    m_view->setActiveCell(1, 1);
    m_view->setTopLeft(1, 1);
    // Page breaks of the old report mean nothing for the new rows; Timer1_Timer() calls
    // PositionPageBreaks() after this, so that its work is not wiped out.
    m_pages = PaginationState();
    LastLineMade = 0;
    SavedZoom = m_view->viewScale();
    ReportShownBefore = true;
    // The layout of the profile follows the report's columns.
    for (int sheet : {1, 2, 3, 4})
        for (int column = 1; column <= kLayoutColumns; ++column) {
            // Goes to the four layout sheets, so that page headers and end blocks have the same
            // columns as the report and a later recording keeps them.
            Book(2).setColumnWidth(sheet, column, column, Book(1).columnWidth(kReportSheet, column));
            Book(2).setColumnsHidden(sheet, column, column, Book(1).isColumnHidden(kReportSheet, column));
        }
    SSPanel1->hide();
    m_view->show();
    // Off since the start of the run, so code that tests it sees a report only once the view is
    // filled and shown.
    ReportDisplayed = true;
    ArrangeWindow();
}

// The tools of the report as built, and the drawing of the bar once.
void ReportGen::endOfOrdinaryBuild()
{
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    // Keeps the bar from redrawing at each tool set below; it is drawn once when the hold ends.
    const bar::RedrawHold hold(m_bar);
    m_bar.band(QStringLiteral("Exporter"))->setVisible(true);
    m_bar.band(QStringLiteral("Edition"))->setVisible(false);
    // The kind read from a profile is not tested there; outside 0 to 3 it becomes 0 before it
    // picks an entry of the list.
    if (BordKind < 0 || BordKind > 3)
        BordKind = 0;
    m_bar.tool(QStringLiteral("ID_BordKind"))->setListIndex(BordKind);
    setTool("ID_HideVAT", {}, {}, HideVATOn);
    setTool("ID_HideMinutes", {}, {}, HideMinutesOn);
    setTool("ID_HideK", {}, {}, HideKOn);
    setTool("ID_InsertPageBreak", true);
    for (const char *id : {"ID_CalcEditor", "ID_Level", "ID_Refresh", "ID_PageSetup", "ID_PrintArea",
                           "ID_FormatMinutes"})
        setTool(id, {}, false);
    setTool("ID_ConfPrinter", {}, true);
    m_bar.tool(QStringLiteral("ID_Type"))->setListIndex(m_type.entry());
    setTool("ID_CalcPV", m_handOff.SellingPricesOutOfDate);
    Timer5.start();
    // Timer6 is left alone once TopmostReleased is set, so later builds do not start it again.
    if (!TopmostReleased)
        Timer6.start();
    // Timer1_Timer() switches it off at the start, so the wheel does not act on a report under
    // construction.
    WheelHookActive = true;
}

// Runs after a successful build of either kind, ordinary or spreadsheet. It sets the tools that
// depend on the final type, recalculates, and starts Timer4 with a delay that depends on whether
// this was the first build.
void ReportGen::endOfRun()
{
    const bool envirK = (m_handOff.EnvirWord & 0x800) != 0;
    {
        const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
        const bar::RedrawHold hold(m_bar);
        if (m_type.detailType()) {
            setTool("ID_BordKind", !HideMinutesOn && !ReportIsLocked, true);
            setTool("ID_HideMinutes", true, true);
            // Usable with kind 0 alone, because prepareProfile() sets the option itself for the
            // other kinds.
            setTool("ID_HideK", envirK && BordKind == 0, true);
            setTool("ID_Percent", {}, envirK);
        } else {
            setTool("ID_BordKind", false, false);
            setTool("ID_HideMinutes", false, false);
            setTool("ID_HideK", envirK, envirK);
            setTool("ID_Percent", {}, envirK);
        }
        // Locked for the same reason: with minutes in the bill and a kind other than 0, the option
        // is forced on. It is not shown for spreadsheet types or the minutes-only report.
        setTool("ID_HideVAT", !(m_type.MinutesInBillType && BordKind != 0),
                !m_type.spreadsheetType() && !m_type.ShowOnlyTheMinutes);
        setTool("ID_ShowGrid", true, {}, ShowTheGridOnReport);
        LastReportTypeText = m_bar.tool(QStringLiteral("ID_Type"))->text();
        if (m_type.detailType()) {
            NoGroupOn = true;
            setTool("ID_NoGroup", false);
        }
    }
    Book(1).recalc();
    // Read before FirstBuildDone is set below, otherwise no run would count as the first.
    const bool firstRun = !FirstBuildDone;
    const int delay = afterBuildDelayMs(firstRun, m_handOff.SellingPricesOutOfDate, m_type, ShowWithoutRebuild);
    // A longer delay locks the main bar, one of exactly 250 ms updates the tools at once below,
    // and a shorter one does neither.
    if (delay > 250)
        LockMainBar();
    FirstBuildDone = true;
    ++m_buildsEnded;
    startTimer4(delay);
    if (delay == 250)
        UpdateToolStates();
    // Comes last, so whoever is connected finds the build counted and the flags and timer set.
    emit reportShown();
}

// A build that failed: the message, the offer to keep the layout under a
// name, "Generic.PFL" set aside as "Generic.BAK" so that the next start does
// not load it again, and one more build from the defaults. Only when that
// build fails too does the program end.
void ReportGen::errorEnd()
{
    QApplication::restoreOverrideCursor();
    const QString between = QStringLiteral("\r\r");
    if (showMessage(msg(kErrorText) + between + msg(kErrorAdvice) + between + KeptError + QLatin1Char('.') + between
                        + msg(kErrorSave),
                    MessageIcon::Critical, msg(kErrorTitle), MessageButtons::YesNo, 2)
        == MessageAnswer::Yes) {
        FileRequest request;
        request.title = msg(2401);
        request.folder = DataPath;
        request.filter = msg(2881);
        // A cancelled dialog or an empty name writes nothing, and the error end goes on as if the
        // answer had been No.
        if (const std::optional<QString> path = prompts().saveFileName(request); path && !path->isEmpty())
            Book(2).write(*path);
    }
    m_settings.ReportedCurLetterMode = 0;
    // QFile::rename() does not overwrite, so an old backup has to go first or the bad profile
    // would stay in place and be loaded again.
    QFile::remove(backupProfilePath());
    if (QFile::exists(genericProfilePath()))
        QFile::rename(genericProfilePath(), backupProfilePath());
    if (RebuiltAfterError) {
        // The defaults failed too: the program ends with a failure status.
        BuildErrorMet = true;
        // Given up before the window closes, ahead of the exit.
        runningMarker().release();
        close();
        QCoreApplication::exit(1);
        return;
    }
    // Marks the coming build as the second try. A build that succeeds clears the mark in
    // Timer1_Timer(), so a later failure gets its own second try.
    RebuiltAfterError = true;
    BuildErrorMet = false;
    AfterError();
}

// Runs one whole build: the state of the old report is switched off, the hand-off workbook
// restored if needed, the profile prepared, and then either the spreadsheet type or the ordinary
// report built. Failures are caught and kept as text, so that the clean-up after the try is
// reached, and the run ends in errorEnd() or endOfRun().
void ReportGen::Timer1_Timer()
{
    // The timer would fire again during or after the build; Timer4 belongs to the previous run and
    // is started anew by endOfRun().
    Timer1.stop();
    Timer4.stop();
    WheelHookActive = false;
    BuildErrorMet = false;
    ReportDisplayed = false;
    DetailPricesAccepted = false;
    {
        // While the build runs nobody draws the bar again.
        const QScopedValueRollback<bool> building(BuildInProgress, true);
        const bar::RedrawHold drawing(m_bar);
        m_pager->hide();
        setTool("ID_ApplyCurrentValues", false);
        WeReGettingAnOldOne = false;
        Timer5.stop();
        m_view->hide();
        SSPanel1->setText(msg(kBuildPanelText));
        SSPanel1->show();
        PendingTypeRestore = false;
        // Paired with the restore after the catch blocks, which is reached by a normal end and by
        // both kinds of failure caught.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_bill.HandOffWorkbookAltered) {
            // The last build took tasks out of the hand-off workbook: as the
            // main program left it again, its links and labels as written.
            if (Book(3).read(reportWorkbookPath()) == sheet::SheetError::None)
                PrepareSourceBook(Book(3));
            m_bill.HandOffWorkbookAltered = false;
            m_bill.LinkedCodesSubstituted = false;
            m_bill.LabelsShownInBill = false;
        }
        try {
            prepareProfile();
            if (m_type.spreadsheetType()) {
                // An empty text means success. A failure text is thrown, so that it takes the same
                // way as an exception from the ordinary build.
                if (const QString failure = buildSpreadsheetType(); !failure.isEmpty())
                    throw BuildFailure{failure};
            } else {
                // Order matters: page settings need the prepared profile, showReport() resets the
                // paging, and the page breaks are therefore placed after it.
                choosePageSettings();
                buildReport();
                showReport();
                endOfOrdinaryBuild();
                PositionPageBreaks(true, 0, false, false);
                setTool("ID_ApplyCurrentValues", !m_type.ShowOnlyTheMinutes);
            }
        } catch (const BuildFailure &failure) {
            BuildErrorMet = true;
            KeptError = failure.text;
        } catch (const std::exception &failure) {
            BuildErrorMet = true;
            KeptError = QString::fromLocal8Bit(failure.what());
        }
        QApplication::restoreOverrideCursor();
    }
    if (BuildErrorMet) {
        // Called outside the block above, so BuildInProgress is back and the bar may draw again
        // while the message is open and before another build is asked for.
        errorEnd();
        return;
    }
    RebuiltAfterError = false;
    endOfRun();
}

} // namespace kz::report
