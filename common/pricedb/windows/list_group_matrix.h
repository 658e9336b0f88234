#pragma once
// The group browser: one window per open group database, owned by the main
// window beside the estimate windows. The list of groups on the left (by
// name or by reference) with the marks that pick several groups at once, the
// lines of the current group on the right, the search box and the saved
// filters below, its own command bar above. In edit mode (the user's rights
// allowing it, one writer at a time) the headers are typed into the list and
// the lines into their grid, and groups are created, copied and deleted. The
// database itself is read and written through GroupDatabase
// (estimating/groups).

#include "common/pricedb/article_selection.h"
#include "common/pricedb/group_database.h"

#include "platform/bar/command_bar.h"
#include "platform/sheet/page_setup.h"

#include <QCursor>
#include <QMainWindow>
#include <QTableWidget>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz {

namespace bar {
class CommandBarView;
}
namespace sheet {
class SheetView;
class Workbook;
}

class ListGroupMatrix;
class CalculationPageHost;
class GroupTransferPanel;
struct IntelliGroupSheet;

// The two grids of the window (0 the list, 1 the lines): they hand their keys
// to the window first and let an edit start only where edit mode allows it.
class GroupGrid : public QTableWidget
{
    Q_OBJECT

public:
    GroupGrid(ListGroupMatrix &browser, int index, QWidget *parent);
    // Ends a cell edit in progress, keeping what was typed.
    void finishEdit();

    // Timer7 of the list: a left press held still on a group marks it.
    void Timer7_Timer();
    // Whether the grid's cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The lines grid takes groups dragged from the list of a group browser.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;

private:
    ListGroupMatrix &m_browser;
    int m_index;
    // The list's press: held still it marks the group, moved away it drags
    // the list onto an estimate window, which asks for the marked groups.
    QTimer m_timer7;
    QPoint m_pressPoint; // null: none
    int m_rowToMark = -1;
    bool m_dragging = false;
};

class ListGroupMatrix : public QMainWindow
{
    Q_OBJECT

public:
    // Opens `path` (of database folder `pathNum`) in slot `slot` of
    // GroupWindowRegistry. A database that cannot be opened is reported and
    // leaves loadFailed() set.
    ListGroupMatrix(const QString &path, int pathNum, int slot, QWidget *owner);
    ~ListGroupMatrix() override;

    int MyID = -1;
    int MyPathNum = 1;
    QString ZeFullBaseName; // proper-cased, for comparisons only
    int SearchMode = 0;     // 0 by name, 1 by reference, 2 tree
    int SharedModeEdit = 0; // 0 large, 1 edit mode, 2 reduced
    bool loadFailed() const { return m_loadFailed; }
    bool TheDatabaseIsOpenForWrite() const { return m_database.isOpenForWriting(); }
    bool isCollapsed() const { return m_collapsed; }
    bool isDisconnected() const { return m_disconnected; }

    // --- Enabling ------------------------------------------------------------------
    // The one switch of the window's controls. `toggle` false disables them
    // for a long operation (the search box, the grids, the tree, the options,
    // the view combo and, unless `light`, the command bar); true enables them
    // again as the window's state says: display mode, list or tree, an empty
    // library, a group or a folder shown. Every call restarts the idle count;
    // nothing changes while DoNotEnableAnyWay is set, nor when a disabled
    // window is disabled again lightly. The tools' own states follow at once.
    void EnableDisable(bool toggle, bool light);
    // Set while nothing may enable the window: an operation of several steps
    // runs, or another window writes into it.
    bool DoNotEnableAnyWay = false;
    // True while the window is disabled: it then refuses to close.
    bool windowDisabled() const { return WindowDisabled; }
    // A long operation of the window: disabled (`light`: its command bar left
    // as it is) from construction, enabled again at the end whatever way the
    // operation ends. Inside another run (or while DoNotEnableAnyWay is set)
    // it changes nothing: the outer one enables.
    class DisabledRun
    {
    public:
        explicit DisabledRun(ListGroupMatrix &browser, bool light = false);
        ~DisabledRun();
        DisabledRun(const DisabledRun &) = delete;
        DisabledRun &operator=(const DisabledRun &) = delete;

    private:
        QPointer<ListGroupMatrix> m_browser;
        bool m_outer;
    };

    // --- Inactivity --------------------------------------------------------------
    // Restarts the count of idle time.
    void ReinitTimer10();
    // The inactivity timer's tick (public: tests drive it): an idle browser
    // first shrinks to its bar, then lets its database go.
    void Timer10_Timer();
    void ReduceWindow();
    // Back to its size and, when it had let it go, its database.
    void ExpandWindow();

    // --- What the user sees and uses -------------------------------------------
    bar::CommandBar &commandBar() { return m_bar; }
    QTableWidget &groupList() { return *m_list; }
    QTableWidget &linesBook() { return *m_lines; }
    QPushButton &orderSwitch() { return *m_orderSwitch; }
    QLabel &linesTitle() { return *m_linesTitle; }
    QLabel &countLabel() { return *m_count; }
    QLabel &markBadge() { return *m_badge; }
    GroupTransferPanel &transferPanel() { return *m_transferPanel; }
    QLineEdit &searchBox() { return *m_search; }
    QComboBox &filterBox() { return *m_filter; }
    QTreeWidget &groupTree() { return *m_tree; }
    // The node of the tree showing `text` ("[reference] Name"), else null.
    QTreeWidgetItem *treeNode(const QString &text) const;
    // The text of a cell (1-based row and column) of the list or the lines.
    QString listText(int row, int column) const;
    QString lineText(int row, int column) const;
    // The mark typed in the list's row (0-based), trimmed, a trailing decimal
    // separator dropped from the cell too.
    QString typedMark(int row, const QString &separator);
    // The width of the list left of the splitter (twips) as the window
    // keeps it and records it in its state file.
    int splitterPosition() const { return m_state.splitter; }
    QSplitter &splitter() { return *m_splitter; }
    // The group whose lines are shown, 0 when none.
    qint32 shownGroupIndex() const { return m_shownGroupIndex; }
    // The list rows a filter leaves shown.
    int visibleGroupCount() const;
    // The number of marked groups.
    int markCount() const;

    // Refills the list in the current order, keeping the current group.
    void FillInTheGroupBook();
    // The opening's second stage: a long list was written only as far as
    // the window first shows it; the other rows follow once it is drawn.
    void completeOpening();
    // Shows the lines of the group of the current list row (saving the group
    // shown until now in edit mode).
    void ShowCurrentGroup();
    // Moves to the next search field: by name, by reference, the tree (when
    // the database has one), by name again.
    void SwitchSearchField();
    // Rebuilds the tree of folders and groups.
    void BuildGroupTree();
    // Applies the filter `pattern` (emptied when it names no filter).
    void ApplyGroupFilter(QString &pattern);
    // Saves the lines of the group shown when they were changed in edit
    // mode; true when nothing could be saved (a message said why; the lines
    // typed stay in the grid, still to be saved).
    bool RecordTheCurrentGroupShown();
    // Clears every mark of the list.
    void ClearAllMarks();
    // Inserts the marked groups with their quantities (last marked first), or
    // the group shown once, into the open minute of the active estimate
    // window; `replace`: in place of its selected lines. False when a group
    // could not be inserted.
    bool InsertCurrentGroup(bool replace);
    // MatchTheGroup, for the estimate window: with RetrievalMode "FILTER:L:"
    // or "FILTER:R:" and a pattern, the list filtered by name or reference
    // (the tree left for it); otherwise the group named `TheDescroToFind` or
    // of reference `TheReferenceToFind` (trimmed, without case) looked for
    // where the window shows its groups, the list in its order or the tree,
    // and made current (its folders opened), else the nearest group or node.
    // With `ImportTheGroupIfMatch` the group found is inserted in place of the
    // minute's selected lines (the window closes after unless `KeepMeOpen`);
    // a group computed by its sheet only shows its lines. Nothing in edit mode.
    void MatchTheGroup(const QString &TheDescroToFind, const QString &TheReferenceToFind, bool ImportTheGroupIfMatch,
                       bool KeepMeOpen);

    // The keys of a grid (0 the list, 1 the lines): true when taken.
    bool F1BookGROUP_KeyDown(int index, QKeyEvent &event);
    void ToggleRowMark(int row);
    bool cellEditable(int index, int row, int column) const;
    // Whether the user may write into the database (edit mode, rights "RW").
    bool CheckFullRights(bool noMessage);
    // Opens the tree editor on the folders of the tree; the tree is built
    // again when the editor saved.
    void EditGroupTree();
    // Compacts the database in place, keeping the old file under a dated
    // name when the user wants it, and shows it again for browsing.
    void CompactGroupDatabase();
    // Writes the marked groups of this window (or the group of its tree's
    // node) as lines of the group shown in the browser of slot `targetSlot`,
    // after its line `dropRow` (0: at the top), and saves that group.
    void InsertGroupInGroup(int targetSlot, int dropRow);
    // Checks the current group, or every group, against the databases its
    // lines name; the problems go into a report opened in the desktop's viewer.
    void CheckGroups();
    // ID_FromBaseToGroup: the article of the current line shown in an
    // article browser of its database.
    void RetrieveLineArticle();
    // Articles of an article browser written as lines of the group shown,
    // after line `dropRow` (0: at the top), and the group saved. Refused, with
    // the message, outside edit mode, in an empty database or without a group.
    bool insertArticleLines(int dropRow, const QList<GroupLine> &lines);
    // ID_Word: the group's Word text written in the text window and kept in
    // the group (edit mode); ID_KillWord: the text removed after asking.
    void OpenGroupWordText();
    void KillGroupWordText();
    bool hasWordText() const;
    // ID_CreateCalcul: a calculation sheet for the group shown (its lines
    // moved to the sheet's second page), then its editor; ID_CalcEditor: the
    // editor of that workbook; ID_KillCalcul: the sheet removed after asking.
    void CreateCalculationSheet();
    void EditCalculationSheet();
    void KillCalculationSheet();
    bool hasCalculationSheet() const;
    // ID_ExportExcel: the group's workbook (its calculation sheet, or its
    // lines) written to "XLGroups.XLS" of the TEMP folder and opened in the
    // spreadsheet program.
    void OpenGroupSheetInExcel();
    // ID_ImportExcel: the group's calculation workbook replaced by a workbook
    // the user chooses (a group without one gets it, when the workbook has
    // its page of lines); its second page's lines, on request, become the
    // group's lines (WriteImportedLines: false when the user cancels).
    void ImportGroupSheetFromExcel();
    bool WriteImportedLines(sheet::Workbook &book);
    // Whether the group shown holds the calculation sheet taken back from an
    // estimate's group line (MatchTheGroup after "RETRIEVETHEGROUP"): its
    // lines are those the sheet computes, the insertion uses that sheet and
    // edit mode is not offered, until another group is shown or the window
    // is laid out again.
    bool holdsRetrievedSheet() const { return m_retrieved.has_value(); }
    // ID_ImportXLFrame: the rows of a workbook the user chooses name groups
    // of this database with quantities; those groups are marked with them.
    void ImportGroupList();
    // Marks the groups the group choice file names, with their quantities.
    void MarkGroupsFromSelectionFile();

    // --- The band "Editing" (edit mode) -------------------------------------------
    // The undo point of the lines: taken before a command (or when the edit
    // of a line cell started) and offered by "ID_Cancel" under the label of
    // the command; an empty label offers nothing.
    void SetUndoPoint(const QString &action);
    // The focus to the lines.
    void FocusOnLines();
    // An edit of a line cell starts: the lines as they are now are kept for
    // the undo point the end of the edit offers.
    void linesEditStarted();
    void linesEditEnded();
    // The print set-up of the lines (print area, paper, margins), kept while
    // the window is open.
    const sheet::PageSetup &linesPageSetup() const { return m_linesPageSetup; }
    // An IntelliGroup's book shows, in edit mode, its two pages above the
    // lines: the calculation sheet (0) and the lines (1). On the calculation
    // page the band's sheet tools act on that sheet. Leaving it (for the
    // lines, another group, another mode, the window's close) keeps the
    // sheet with the group, its lines following its second page; false when
    // it could not be kept: the page stays, so the user can retry.
    bool showBookPage(int page);
    bool calculationPageShown() const;
    sheet::SheetView *calculationView() const { return m_calcView; }

    // --- Dragging onto the lines ----------------------------------------------------
    // A drag of articles (or of groups: `groups`) over the lines at `at` (of
    // the grid's viewport): the number of lines a drop there goes after (0:
    // before the first), shown by the drop marker; -1 when it cannot drop.
    int linesDragOver(const QPoint &at, bool groups);
    void hideDropMarker();
    int dropRow() const { return m_dropRow; }
    // The thin line between two rows of the lines where a drop goes.
    QWidget &dropMarker();
    // The pointer over the list at `at` (of its viewport): marking,
    // unmarking, a marked group, or the usual one.
    void showListPointer(const QPoint &at);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings a database of an older layout to the current one before it is
    // opened; false when the window is to close (an upgrade that asks for a
    // fresh opening, or a failure, said to the user).
    bool UpgradeGroupDatabase();
    // The group sheet left in the temporary folder by an estimate window
    // (kRetrievedGroupSheetFile), read for the group shown and deleted; a
    // file that cannot be read as a group's workbook is told and the group
    // keeps its own lines.
    void RetrieveStoredSheet();
    // ID_CalcEditor on a retrieved sheet (outside edit mode): the sheet in
    // its editor; what the user keeps is the sheet the next insertion of the
    // group computes, the library's own sheet unchanged.
    void EditRetrievedSheet();
    // "Reprise de la feuille de calcul du groupe : <the group shown>".
    QString retrievedSheetCaption() const;
    // The group's own lines shown again in place of a retrieved sheet's.
    void dropRetrievedSheet();
    // The calculation sheet an insertion of group `group` computes: the
    // retrieved one while it is held for that group, else the group's own.
    QByteArray calculationSheetOf(qint32 group) const;
    // The lines grid filled with `lines`, one empty row after them.
    void fillLinesGrid(const QList<GroupLine> &lines);
    // An IntelliGroup's lines are the rows of its sheet's second page, the
    // one source of what the browser shows and edits and of what the
    // insertion and the check read; its stored lines only follow the sheet.
    // The group's lines shown from the second page of its stored sheet
    // (computed with the estimate's variables): false, and nothing shown,
    // when the group has no sheet or it does not load.
    bool showSheetLines(qint32 group, QList<GroupLine> &lines);
    // The lines of the grid written on the second page of the group's sheet
    // (a quantity left as it was keeps its formula), then the sheet and, as
    // it now gives them, the group's stored lines saved together.
    bool recordSheetLines(const QList<GroupLine> &lines, const QList<int> &gridRows, QString &error);
    // The sheet `bytes` (edited, imported) kept as the group's, its stored
    // lines following its second page.
    bool saveSheetWithItsLines(qint32 group, sheet::Workbook &book, QString &error);
    void buildWidgets();
    void buildCommandBar();
    void applyOrderCaptions();
    void placeWindow();
    void ApplyTheDisplayMode();
    void SetToolStates();
    void setTool(const char *id, bool visible, bool enabled);
    // The enabling rules of the controls, for the window enabled or not (see
    // EnableDisable); run with every refresh of the tools.
    void ApplyEnablingRules();
    // Whether the tree shows and a folder (no group) is selected in it.
    bool folderNodeSelected() const;
    // Closes the window from its own code, even in the middle of an operation.
    void closeNow();
    // Timer8: the insertion tools offered while the active estimate window
    // shows its minute (also run when its view changes).
    void Timer8_Timer();
    void startInsertionToolsTimer();
    void stopInsertionToolsTimer();
    // The band "Editing": its tools, their states, their commands (false
    // when `id` is none of them).
    void buildEditingBand();
    void setEditingToolStates(bool available);
    friend class CalculationPageHost;
    // The page tabs and the calculation page under them (see showBookPage).
    void buildBookPages(QVBoxLayout &layout);
    void updateBookPages();
    // The calculation sheet of `group` as the page and the editor show it:
    // two sheets, the estimate's variables defined, computed.
    std::unique_ptr<sheet::Workbook> loadCalculationBook(qint32 group) const;
    // The calculation page's sheet kept with the group when it changed, and
    // the lines shown again as its second page gives them; false (told)
    // when it could not be kept.
    bool keepCalculationPage();
    bool runCalculationPageTool(const QString &id);
    void sheetUndoPoint(const QString &action);
    // The bold, italic, underline, alignment, font, size and zoom tools
    // show the active cell of the calculation page.
    void showSheetFormatInTools();
    QTabBar *m_bookPages = nullptr;
    QStackedWidget *m_bookStack = nullptr;
    sheet::SheetView *m_calcView = nullptr;
    std::unique_ptr<sheet::Workbook> m_calcBook;
    std::unique_ptr<CalculationPageHost> m_calcHost;
    qint32 m_calcGroup = 0;
    QByteArray m_calcUndo;
    QByteArray m_calcLoaded; // the sheet as the page showed it first
    bool m_calcChanged = false;
    bool runEditingTool(const QString &id);
    // ID_Cancel: the lines back as they were at the undo point.
    void cancelToUndoPoint();
    struct LinesUndoPoint;
    void offerUndo(const QString &action, LinesUndoPoint before);
    // A typed line cell was taken: its undo is offered.
    void lineEditCommitted();
    void copyLines();
    void pasteLines();
    void setLinesPrintArea();
    void previewLines();
    void printLines();
    void setUpLinesPage();
    // The lines of the group shown under the captions of their columns (the
    // workbook the print and the spreadsheet program get).
    void writePlainLines(sheet::Workbook &book) const;
    // The lines as the user sees them, one text per cell, and back.
    QList<QStringList> linesShown() const;
    void showLines(const QList<QStringList> &rows);
    void SSActiveToolBars1_ToolClick(const QString &id);
    void changeMode(int mode);
    // The user dropped the splitter at `position` (pixels): the list's width,
    // held within the limits of the display mode, is kept and recorded.
    void SplitterMoved(int position);
    // The list given the width of the splitter position, the lines the rest.
    void placeSplitter();
    // Shows another group database, chosen in the chooser, in this window.
    void changeDatabase();
    void saveState();
    bool ReopenGroupDatabase(bool forWriting);
    void showGroupCount();
    // Writes the rows [from, to) of the list from m_groups.
    void writeListRows(int from, int to);
    // The library's groups listed (or its tree shown, on its first group) as the
    // search mode says, in the display mode.
    void fillAndShowLibrary();
    void showListOrTree();
    void ShowGroupOfSelectedNode();
    bool treeKeyDown(QKeyEvent &event);
    void selectTreeGroup(qint32 index);
    void listSelectionChanged();

    // Search and filters
    void Text1_Change(const QString &text);
    void moveToRow(int row);
    void LoadFilterList();
    void SaveFilterList();
    void filterChosen(const QString &text);
    void removeFilter();

    // Marks
    void typeQuantity(const QString &character, bool separator);
    void setMark(int row, const QString &mark);
    void paintRow(int row);
    bool ConfirmLosingMarks(bool wording);
    void RefreshSelectionTools();

    // Editing
    void listCellCommitted(QTableWidgetItem *item);
    void lineCellCommitted(QTableWidgetItem *item);
    void addEmptyLineRow();
    // Inserts group lines (quantity, name, reference) after row `after`.
    struct GroupLineToInsert
    {
        double quantity;
        QString name, reference;
    };
    void insertGroupLines(int after, const QList<GroupLineToInsert> &lines, int sourceFolder, const QString &sourceFile);
    // A command that works on the list asks to leave the tree first; false
    // when the user stays in it.
    bool LeaveTreeForList();
    void CreateGroup(bool duplicate);
    void DeleteCurrentGroup();
    // An older library lacks the lock and the Word text of its groups: the
    // user is offered to add them (edit mode). True when the fields are
    // there now; false when he declined or they could not be added.
    bool AddMissingGroupFields();
    void killCurrentLine();
    void selectGroup(qint32 index);
    // The list (and the tree) back on the group shown, whose lines could not
    // be saved as the user moved away from it: he stays on his lines.
    void returnToShownGroup();

    QString m_path;
    GroupDatabase m_database;
    GroupBrowserState m_state;
    QList<GroupRow> m_groups;
    QStringList m_searchKeys;
    qint32 m_shownGroupIndex = 0;
    struct RetrievedSheet
    {
        qint32 group = 0;
        QByteArray bytes;
    };
    std::optional<RetrievedSheet> m_retrieved;
    // The group shown is an IntelliGroup whose sheet loaded: the lines grid
    // shows its second page and is saved into it.
    bool IntelliGroup = false;
    bool m_loadFailed = false;
    bool m_closing = false;
    bool m_filling = false;
    bool m_searchDriven = false;
    bool m_filterBusy = false;
    bool m_toolBusy = false;
    bool WindowDisabled = false;
    // Where the keyboard was when the window was disabled: given back after.
    QPointer<QWidget> m_focusBeforeDisabling;
    bool BooklWasChanged = false;
    int NextMarkNumber = 1000;
    int m_quantityRow = -1;
    QString ActiveFilter;
    QString LastImportedFile;
    // The file dialog (title message `title`) for a workbook to import, in
    // the folder of the last one imported, else the estimates' folder; the
    // chosen path becomes the last imported one. None when cancelled.
    std::optional<QString> chooseWorkbookToImport(int title);
    QStringList SavedFilters;
    // The undo point of the lines and the group it belongs to; the lines as
    // they were when the edit of a cell started.
    struct LinesUndoPoint
    {
        qint32 group = 0;
        QList<QStringList> rows;
    };
    std::optional<LinesUndoPoint> m_undoPoint, m_editStart;
    sheet::PageSetup m_linesPageSetup;
    bool m_fontsListed = false;
    QFrame *m_dropMarker = nullptr;
    int m_dropRow = -1;
    // The row from which the second stage of the list's fill writes; 0 while
    // the window opens (a long list is then written in two stages), -1 when
    // the list is whole.
    int m_fillResumeRow = -1;
    bool m_completingOpening = false;
    QTimer m_timer8;
    int m_viewListener = 0;

    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_barView;
    GroupGrid *m_list = nullptr;
    GroupGrid *m_lines = nullptr;
    QPushButton *m_orderSwitch = nullptr;
    QLabel *m_listTitle = nullptr;
    QLabel *m_count = nullptr;
    // The group check's progress panel (SSPanel1): its title, the group
    // being checked, the stop button; StopRequested set by that button.
    QFrame *m_checkPanel = nullptr;
    QLabel *m_checkTitle = nullptr;
    QLabel *m_checkedGroup = nullptr;
    QPushButton *m_stopCheck = nullptr;
    bool StopRequested = false;
    void showCheckPanel(const QString &title, bool stoppable);
    QLabel *m_linesTitle = nullptr;
    QLabel *m_badge = nullptr;
    GroupTransferPanel *m_transferPanel = nullptr;
    // The insertion options: the group's text, the articles' texts, the
    // articles' sheets, the group's sheet go with the inserted lines.
    QCheckBox *m_groupText = nullptr, *m_articleTexts = nullptr, *m_articleSheets = nullptr, *m_groupSheet = nullptr;
    void applyInsertionOptions();
    // The details panel of the current group (name, reference, unit, price)
    // and the insertion options, shown when the view combo asks for it.
    QFrame *m_details = nullptr;
    QLabel *m_detailLabels[4] = {};
    QTimer m_focusTimer; // deferred focus after the user changed the view
    void viewWhatChosen(bool byCode);
    void showGroupDetails(const GroupRow *group);
    // The match-key boxes: the keys (description, reference, family,
    // supplier, user field) a line's article is looked up by at insertion;
    // all ticked at opening, at least one always. `m_keysLabel` goes with
    // them, `m_datedKeysLabel` in their place for a group of dated lists.
    QCheckBox *m_matchKeys[5] = {};
    QLabel *m_keysLabel = nullptr, *m_datedKeysLabel = nullptr;
    void matchKeyUsed(int box);
    void showMatchKeys(const QList<GroupLine> &lines);
    std::array<bool, 5> matchKeys() const;
    // The group's own text, its fields filled, left in the TEMP folder for the
    // minute's insertion (and the files of an earlier insertion removed).
    void prepareGroupAttachments(const GroupRow &group, const IntelliGroupSheet *intelligent);
    QLineEdit *m_search = nullptr;
    QComboBox *m_filter = nullptr;
    QSplitter *m_splitter = nullptr;
    QTreeWidget *m_tree = nullptr;
    QList<GroupTreeNode> m_treeNodes;
    QList<QTreeWidgetItem *> m_treeItems;
    bool TreeNeedsRebuild = true;
    QTimer m_inactivityTimer;
    InactivityClock m_clock;
    bool m_collapsed = false;
    bool m_disconnected = false;
    QSize m_sizeBeforeCollapse;
    // The sizes the user may give the window in its display mode.
    void applySizeLimits();
    QWidget *m_right = nullptr;
};

// The numbered message `number`, or the window's own French text when the
// language file leaves it blank.
QString groupBrowserText(int number);

// The caption of a browser on the group database `path` in display mode
// `mode` (0 large, 1 edit, 2 reduced): the file name, then (but in the
// reduced mode) its folder, shortened in the middle when the two together
// reach 51 characters, and the mode.
QString groupBrowserCaption(const QString &path, int mode);

// The pointer pictures of the browser: 0 unmark, 1 mark (over the list's
// mark column), 2 a marked group, 4 a drop possible here, 5 no drop here.
const QCursor &groupBrowserCursor(int index);

// The group browser of slot `slot`, else nullptr.
ListGroupMatrix *groupBrowser(int slot);

// Opens the group database `path` of folder `folderNumber` in a new browser,
// or brings to the front the browser already showing it.
ListGroupMatrix *OpenGroupDatabaseWindow(const QString &path, int folderNumber, QWidget *owner);

} // namespace kz
