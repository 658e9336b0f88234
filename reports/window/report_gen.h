#pragma once
// ReportGen, the window of the report generator: the five workbooks the
// report engine works on, the report shown page after page, its state and
// the command bar that drives it.
//   Book(0) export copy and scratch workbook
//   Book(1) the report sheet, shown
//   Book(2) the profile workbook: sheet 1 column layout, sheet 2 settings
//   Book(3) the hand-off quotation workbook "SpredRep.VTS"
//   Book(4) the environment workbook "SpredShe.VTS"
// A build runs on Timer1 (report_build.cpp), the commands in
// report_commands.cpp, the tool states in report_tools.cpp.

#include "reports/engine/bill_sheet.h"
#include "reports/engine/detail_blocks.h"
#include "reports/engine/estimate_lines.h"
#include "reports/engine/minutes_report.h"
#include "reports/engine/pagination.h"
#include "reports/window/photo_dialog.h"
#include "reports/engine/hand_off.h"
#include "reports/engine/running_marker.h"
#include "reports/engine/spreadsheet_edition.h"
#include "reports/window/layout_edits.h"
#include "reports/window/report_rules.h"

#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kz::bar {
class CommandBarView;
}
namespace kz::sheet {
class SheetView;
class PagerBar;
}

namespace kz::report {

// Settings cells of the profile's settings sheet (sheet 2, column 1).
namespace settingsRow {
inline constexpr int kShowWithoutRebuild = 25;
inline constexpr int kHeaderMargin = 9, kFooterMargin = 10, kPaperSize = 120;
inline constexpr int kTopMargin = 90, kBottomMargin = 91, kLeftMargin = 92, kRightMargin = 93;
inline constexpr int kOrientation = 94, kHorizPrint = 95, kVerticPrint = 96;
inline constexpr int kDisplayRef = 97, kMaskDetail = 98, kBlackWhite = 100, kNoGroup = 101, kNSZero = 102;
inline constexpr int kPercent = 103, kLevel = 106, kLabelsInsteadOfNumbers = 109, kShowGrid = 117;
inline constexpr int kInterligne = 107, kInterligneMinute = 108;
inline constexpr int kBordKind = 121, kHideVAT = 122, kOneDetail = 123, kHideMinutes = 124, kHideK = 125;
} // namespace settingsRow
inline constexpr int kSettingsSheet = 2;

// Page settings read from the profile, with their limits applied.
struct PageSettings
{
    int ReportTopMargin = 13, ReportBottomMargin = 13, ReportLeftMargin = 10, ReportRightMargin = 10;
    int ReportOrientation = 1;
    bool HorizPrint = false, VerticPrint = false, BlackWhite = false;
    int PaperSize = 9;
    int HeaderMargin = 10, FooterMargin = 10;
};
// Reads rows 90 to 100 of the settings sheet: an empty cell or one out of
// its range (margins 0 to 50 mm, orientation 1 or 2) gives the default.
PageSettings readPageSettings(const sheet::Workbook &profile);

class LayoutSheetEvents;

class ReportGen : public QMainWindow, private sheet::SheetViewListener
{
    Q_OBJECT
public:
    // Loading: reads the hand-off and opens the estimate read-only; a failure
    // ends the program with its message (ProgramEnd), the marker released.
    ReportGen();
    ~ReportGen() override;

    sheet::Workbook &Book(int index) { return *m_books[size_t(index)]; }
    const ReportHandOff &handOff() const { return m_handOff; }
    db::Database &estimateDatabase() { return m_estimate; }
    bar::CommandBar &commandBar() { return m_bar; }
    sheet::SheetView &sheetView() { return *m_view; }
    sheet::PagerBar &pager() { return *m_pager; }
    const BillSheetState &billSheet() const { return m_bill; }
    ReportSettings &settings() { return m_settings; }
    DetailSettings &detailSettings() { return m_detail; }
    // The entry of the report type list "ID_Type" that belongs to the
    // current report type.
    int reportTypeEntry() const { return m_type.entry(); }
    // True from the moment the column totals are armed until they are done.
    bool columnTotalsPending() const { return ColumnTotalsPending; }
    const ReportType &reportType() const { return m_type; }
    const PageSettings &pageSettings() const { return m_page; }
    // Set once the first build has shown the report.
    bool isBuilt() const { return FirstBuildDone && !BuildInProgress && !Timer1.isActive(); }
    // Counts the builds that ended (tests wait on it).
    int buildsEnded() const { return m_buildsEnded; }
    int zoom() const;

    // The command bar's events.
    void SSActiveToolBars1_ToolClick(const QString &id);
    void SSActiveToolBars1_Combo(const QString &id);
    // Writes the request files, records the layout, releases the marker and
    // ends the program; stays open, having said why, when a request could
    // not be written.
    void RequestMainProgramAndEnd(bool minuteMode, bool callOptions, bool noCompensation);
    void LockMainBar();
    void UpdateToolStates();
    void SetToolVisibility();
    void ArrangeWindow();
    // Back to the default report: the layout forgotten, "Generic.PFL" gone.
    void ResetReport();
    // After a profile that could not be used: forgotten, default report.
    void AfterError();

    // Pages (report_pages.cpp). Paginates the report sheet: (true, 0, false,
    // false) after a build, (false, 65535, true, false) to the end for a
    // print or an export, (false, 0, false, false) after an edit of breaks.
    void PositionPageBreaks(bool StartFilling, int ForForcedRowCur, bool IgnoreRowCurSpec,
                            bool PaginateWithTheArray);
    // The pagination thrown away: the report built again.
    void RemoveAllPageBreaks();
    // Paginates ahead of the rows the view shows.
    void DownPage();
    // A forced break above the active row; false (with a beep) when refused.
    bool InsertManualPageBreak();
    // Rebuilt with the current values, keeping the breaks of the pages as
    // they stand when the user says so.
    void AskKeepManualPageBreaks();
    // The break at separator `row` back to automatic.
    void RemoveManualPageBreak(int row);
    // The break at separator `row` moved to `target` as a forced one.
    bool MovePageBreak(int row, int target);
    const PaginationState &pagination() const { return m_pages; }

    // Profiles (report_profiles.cpp). With `GenrPro` "Generic.PFL" of the
    // data folder, else a path chosen in a save dialog, put first in the
    // list of recent profiles.
    void RecordProfile(bool GenrPro);
    // "Generic.PFL" (`LoadTheFile`), the given path, or one chosen in an open
    // dialog; the report is built again on it. `ErrMet` when a chosen or
    // given profile could not be read (said to the user).
    bool LoadProfile(bool LoadTheFile, bool &ErrMet, QString &XTernalProfilToLoad);
    QString CurrentProfilePath;
    // The lock password as the profile keeps it: a salted hash, or the clear
    // text of an older profile until it is recorded again.
    QString ThePasswordProfile;
    // A snapshot shown again: the report and profile workbooks as they were
    // taken; false, nothing changed, when they cannot be read.
    bool SetValForLoadingExternal(const QByteArray &report, const QByteArray &profile);
    const SpreadsheetEdition &spreadsheetEdition() const { return m_edition; }
    const ProfileBlocks &profileBlockSizes() const { return m_blocks; }

    // The report's shape the export copies need (report_export.cpp).
    struct ReportShape exportShape() const;
    // The page set-up of an export: the report's own with `transferSetup`
    // (its width fitted to the paper), else a plain portrait page.
    sheet::PageSetup exportSetup(bool transferSetup) const;

    // Macros (macro_run.cpp). Runs macro `IndexOfMacro` (0 to 9) of the
    // macro list: its profile loaded, the report exported to its workbook
    // file, its macro workbook copied and opened; each failure said.
    void LaunchAMacro(int IndexOfMacro);
    // The report written to `ExportFile` without a dialog; false, with
    // `ErrorOccured`, when it could not be.
    bool ExportaFileDirectly(const QString &ExportFile, bool &ErrorOccured, bool RemoveFirstPageHeader,
                             bool TransferParameters, bool RemoveOptionHeader, bool RemoveHiddenCols);
    // The macro tools as the lists say; with `toolTips` the hidden ones get
    // their own tips back.
    void ShowMacroTools(bool toolTips);

    // Public state of the window.
    bool TheReportGenIsLoaded = false;
    bool ShouldRepaginate = false;
    bool ReportIsLocked = false;
    bool ShowTheGridOnReport = false;
    bool DisplayAllTheBordLines = false;
    bool ShowGroupedOn = false;
    bool Timer4IsOver = false;
    bool WeReGettingAnOldOne = false;
    bool KeepMasked = false;
    QString TheMinutesToPrint;
    QString PageSep = QStringLiteral("  ");
    int LastLineMade = 0;
    int LastColumn = 9;

    // Editing the page sheets of the layout (page_editing.cpp): page 1 the
    // first page and the column layout, 0 the page header, 3 the block after
    // the end of the report, 4 the back page.
    void SwitchPageEditing(bool leaving, int pageNumber);
    bool pageEditingActive() const { return PageEditingActive; }
    // The profile workbook's view, shown while a page is edited.
    sheet::SheetView &layoutView() { return *m_layoutView; }

signals:
    void reportShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The build driver (report_build.cpp).
    void Timer1_Timer();
    void prepareProfile();
    void choosePageSettings();
    void buildReport();
    void showReport();
    void endOfOrdinaryBuild();
    void endOfRun();
    void errorEnd();
    void applyPriceCheck();
    void shapeDefaultLayout();
    void writeTypeSettings();
    void readTypeSettings();
    bool loadGenericProfile();
    void recordGenericProfile();
    ReportSettings engineSettings() const;
    // The body of the report after the header names (report_type.cpp): the
    // bill with the detail blocks the report type asks for, or the minutes
    // only; the column totals two seconds later.
    void buildReportBody();
    void applyDetailTools();
    int spacingSetting(int row) const;
    void chooseLineSpacing();
    // "ID_FormatMinutes": the column set-up of the detail lines; the report
    // built again unless cancelled (column_commands.cpp).
    void setUpDetailColumns();
    // "ID_SpecialField": a field of the detail lines for the report column
    // of the selected code cell; "ID_Collerunnom": a defined name of the
    // profile as the active cell's formula (column_commands.cpp).
    void InsertFieldIntoColumn();
    void pasteNameIntoLayout();
    void armColumnTotals();
    void CalcColSpecTimer_Timer();
    // Timers (report_gen.cpp).
    void Timer4_Timer();
    void Timer5_Timer();
    void Timer6_Timer();
    void startTimer4(int ms);
    // Commands (report_commands.cpp).
    void rebuild();
    void toggleOption(bool &flag, int settingsRow, const QString &toolId);
    void zoomBy(bool in);
    void printReport(bool withPreview);
    // The pages chosen in the print panel: to the printer through its print
    // dialog, or through the spreadsheet program; false when he cancelled.
    bool printChosenPages(bool printOnly, int shownPage);
    // Pages `first` to `last` (from 1) written with the report's page
    // set-up to a workbook of the TEMP folder, opened in the spreadsheet
    // program (report_print.cpp).
    void printThroughSpreadsheet(int first, int last);
    // The steps of a job for the spreadsheet program run in their window;
    // false when he cancelled or a step failed (said).
    bool runSpreadsheetJob(bool forPrint, std::vector<std::function<bool()>> steps);
    // The export copy in Book(0) given the spreadsheet's page set-up, rows
    // `firstRow` to `lastRow` its print area, then written to `path`.
    bool setUpAndWriteForSpreadsheet(bool forPrint, int firstRow, int lastRow, int areaColumns, const QString &path);
    // The report to a spreadsheet workbook (report_export.cpp).
    void exportToExcel();
    // The report mailed: written for the mail, zipped when he wants, handed
    // to the desktop's mail program.
    void sendByMail();
    // The selected cells to a document (word_export.cpp).
    void exportToWord();
    void showMacroDialog();
    // The kind code and script of the layout column under the cursor, in
    // rows 2 and 3 of the layout, edited in their dialog (script_commands.cpp).
    void EditColumnScript();
    // The report's own family table, in the settings sheet of the layout.
    void EditFamilyTable();
    QString LastExportPath;
    bool ReportExported = false;
    // Pagination run to the end before a print or an export; false, said,
    // when the report could not be paginated.
    bool paginateToTheEnd();
    sheet::PageSetup reportPrintSetup() const;
    sheet::PrintOptions reportPrintOptions() const;
    // The page set-up dialog; true when the user confirmed (the report is
    // then built again on the new page).
    bool configPrinter();
    QString profileDialogFolder() const;
    void writeLockSettings();
    void readLockSettings();
    void chooseProfile();
    void lockReport();
    Photo::Actions snapshotActions();
    void takeSnapshot();
    void showAlbum();
    PageFrame pageFrame() const;
    QString endOfReportMarker() const;
    void stripSeparatorsBelow(int row);
    void chooseType(const QString &text);
    // The bill tree: the branches folded in the report ("ID_MatchTree"), or
    // the branch whose detail lines the minutes report lists ("ID_Conformer").
    void chooseBranches(bool forMinutes);
    // The fold marks of the hand-off tree sheet emptied.
    void clearTreeFoldMarks();
    void settleProfileFoldMarks();
    // The spreadsheet edition recorded beside the profile read back into the
    // report workbook; said when missing, unless for "Generic.PFL".
    bool loadSecondWorkbook(const QString &profilePath, bool generic);
    void notYetThere(const QString &toolId);
    void closeReport();
    // Page editing and the layout's own commands (page_editing.cpp,
    // layout_commands.cpp).
    friend class LayoutSheetEvents;
    void enterPage(int pageNumber);
    void leavePage(int pageNumber);
    bool runLayoutCommand(const QString &id, bool pressed);
    bool editingGuardRefuses(const QString &id);
    void showRefusal(const layout::Refusal &refusal);
    void RefreshFormatTools();
    void layoutSelectionChanged();
    void ApplyHorizontalAlignment(int choice);
    void ApplyFontAttribute(layout::FontApplyMode mode, const layout::FontChoice &choice);
    void applyFontCombo(const QString &id);
    void C_Copy();
    void C_Cut();
    void C_Paste();
    void C_Clear();
    void InsertPicture();
    sheet::Area layoutSelection() const;
    int layoutSheet() const;
    // The spreadsheet types (spreadsheet_types.cpp). Empty, or the French
    // message of a hand-off workbook that could not be read.
    QString RefreshFromHandOff();
    void fitEditionRows();
    QString buildSpreadsheetType();
    void showWorkbook();
    void RefreshKeepingView(bool keepScroll);
    void chooseLevel(int entry);
    void chooseSpreadsheetType(const ReportType &chosen);
    void runWorkbookDesigner();
    // Tool table (report_tools.cpp).
    void buildCommandBar();
    void SetToolTexts();
    // The pictures of the bold, italic and underline tools from the icon
    // files of the program folder, when it has them.
    void loadStyleToolPictures();
    // "ID_Macro1" to "ID_Macro10" shown and captioned as the macro files of
    // the data folder say.
    void SetUpMacroTools();
    void setTool(const char *id, std::optional<bool> enabled, std::optional<bool> visible = {},
                 std::optional<bool> checked = {});
    void setSetting(int row, bool on);
    bool settingOn(int row) const;

    // Page view events.
    void keyDown(int &keyCode, int shift) override;
    void keyUp(int &keyCode, int shift) override;
    void wheel(int notches, bool &handled) override;
    void mouseDown(int button, int shift, int x, int y) override;
    void mouseUp(int button, int shift, int x, int y) override;
    // The page-break bar over the separators (report_pages.cpp).
    void mouseMove(int button, int shift, int x, int y) override;
    void dragOver(QWidget *source, int x, int y, int state) override;
    void dragDrop(QWidget *source, int x, int y) override;
    void gotFocus() override;
public:
    // The working copy of the detail-line columns (the minutes report lays
    // it out): read and written by the column dialogs.
    ColumnDefinitions &columnDefinitions() { return m_minutes; }
    // The working copy of the minute columns back to the main program's.
    void CopyColumnDefinitionsToWork();

private:
    bool ColumnHeadingPressed = false;

    std::array<std::unique_ptr<sheet::Workbook>, 5> m_books;
    SpreadsheetEdition m_edition;
    sheet::SheetView *m_layoutView = nullptr;
    std::unique_ptr<LayoutSheetEvents> m_layoutEvents;
    bool PageEditingActive = false;
    bool LayoutModified = false;
    bool ProfileJustLoaded = false;
    bool ZoomPending = false;
    bool FormatToolsRefreshing = false;
    bool RemarqueWasShown = false;
    ReportHandOff m_handOff;
    ReportSettings m_settings;
    BillSheetState m_bill;
    ReportType m_type;
    PageSettings m_page;
    db::Database m_estimate;
    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_barView;
    QWidget *m_area = nullptr;
    sheet::SheetView *m_view = nullptr;
    sheet::PagerBar *m_pager = nullptr;
    QLabel *SSPanel1 = nullptr;
    QTimer Timer1, Timer2, Timer4, Timer5, Timer6;
    DetailSettings m_detail;
    PaginationState m_pages;
    class BreakFrame *SSFrame1 = nullptr;
    int BreakRowUnderPointer = 0;
    bool KeepingBreaksRebuild = false;
    // The branches marked in the bill tree are folded by the builds; the
    // marks come from the profile's settings sheet while CollapseFromProfile.
    bool CollapseMarksInForce = true;
    bool CollapseFromProfile = false;
    ProfileBlocks m_blocks;
    DetailNotices m_notices;
    EstimateLines m_lines;
    bool m_linesRead = false;
    MinutesReport m_minutes;
    QTimer CalcColSpecTimer;
    bool ColumnTotalsPending = false;

    // Private state.
    bool BuildInProgress = false;
    bool FirstBuildDone = false;
    bool LayoutEstablished = false;
    bool ProfileInPlace = false;
    bool ReportShownBefore = false;
    bool ReportDisplayed = false;
    bool ProfileLoadFailed = false;
    bool ProfileLoaded = false;
    bool BuildErrorMet = false;
    bool RebuiltAfterError = false;
    QString KeptError;
    bool IgnoreToolEvents = false;
    bool KeysBlocked = true;
    bool WheelHookActive = false;
    bool TopmostReleased = false;
    bool RecentKeyPress = false;
    bool PendingTypeRestore = false;
    bool WarnMaskDetail = false;
    bool DetailPricesAccepted = false;
    bool ShowWithoutRebuild = false;
    bool TheTimerPVAreShown = false;
    bool EstimateHasOptions = false;
    int SavedZoom = 100;
    int CurrentLevel = 8;
    int BordKind = 0;
    bool HideVATOn = false, OneDetailOn = false, HideMinutesOn = false, HideKOn = false;
    bool DisplayRefOn = false, MaskDetailOn = false, NoGroupOn = false, NSZeroOn = false, PercentOn = false;
    bool LabelsInsteadOfNumbersOn = false;
    QString LastReportTypeText;
    int m_buildsEnded = 0;
    bool m_profileRecorded = false;
    // The printer chosen in the page set-up for this run; empty: the default.
    QString m_printerName;
};

} // namespace kz::report
