#pragma once
// The user's stories: the real main window and its estimate windows, built
// offscreen and driven only as a user drives them — the command bar's tools,
// clicks on the tree, keys typed into the grids, answers to the prompts —
// then read back as the user sees them (tree labels, sheet cells) and as the
// files on disk hold them.

#include "common/scripted_prompts.h"
#include "tests/support/test_folders.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <source_location>
#include <ostream>

class QPoint;
class QUrl;
class QWidget;
class QTableWidget;

// Texts as the user reads them in a failing check.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *out) { *out << texts.join(QStringLiteral(" | ")).toStdString(); }

class QWidget;

namespace kz {

class ROREV;
class Poste;
class ListArtMatrix;
class ListGroupMatrix;
class EstimateContext;
class Prefix;
namespace sheet {
class SheetView;
class Workbook;
}
namespace tree {
class TreeView;
}

// What the desktop was asked to open ("file" addresses), while it lives.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    OpenedFiles();
    ~OpenedFiles() override;
    QStringList opened;

public slots:
    void open(const QUrl &url);
};

// Answers as the story's prompts do, first noting what the user has before
// his eyes when the question comes (the windows he can reach, a panel).
class PromptsSeeing : public ScriptedPrompts
{
public:
    std::function<void()> seen;
    MessageAnswer message(const MessageRequest &request) override
    {
        if (seen)
            seen();
        return ScriptedPrompts::message(request);
    }
};

// The helpers below that check a step of the story report a failed step at
// the story's own line (the one that called them), not at their own.
class Story : public ::testing::Test
{
protected:
    Story();
    ~Story() override;
    void SetUp() override;
    void TearDown() override;

    /* The program */
    // Starts the main program as from a desktop icon (or with an estimate to open).
    ROREV &startProgram(const QString &commandLine = {});
    ROREV &program() { return *m_program; }
    // Quits the program, answering "No" to what would still be asked.
    void quitProgram();
    // "Nouveau devis", naming the new estimate `fileName` in the data folder
    // in the file dialog; returns its path.
    QString newEstimate(const QString &fileName);
    // "Enregistrer", "Fermer le devis" (nothing left open), then "Ouvrir..."
    // on `path` (the estimate open again).
    void saveCloseAndReopen(const QString &path, std::source_location where = std::source_location::current());
    // Clicks a tool of the command bar (a menu entry or a button) and lets the
    // events it posted run. Fails the story, naming the tool and its state,
    // when the user could not click it (hidden, disabled, behind a modal window).
    void click(const char *toolId, std::source_location where = std::source_location::current());
    // Checks that the user cannot click the tool (greyed out or hidden): what
    // a story does where it means to find a tool out of reach.
    void expectDisabled(const char *toolId, std::source_location where = std::source_location::current());
    // Brings to the screen the view of a view tool ("ID_Minutes",
    // "ID_Gestionnairedeposte", ...): the user clicks it, unless its view
    // shows already (its tool greyed out then).
    void showView(const char *viewTool, std::source_location where = std::source_location::current());
    // Chooses entry `entry` in the list of a combo tool of the command bar
    // (fails as click() does when the user could not).
    void choose(const char *toolId, int entry, std::source_location where = std::source_location::current());
    // The entries a combo tool of the command bar lists.
    QStringList toolList(const char *toolId);
    // The text a combo tool of the command bar shows.
    QString toolText(const char *toolId);
    // What a tool of the command bar shows: pressed (a state tool), enabled.
    bool toolPressed(const char *toolId);
    bool toolEnabled(const char *toolId);
    // Lets the timers of the windows run for `ms` milliseconds.
    void wait(int ms);
    // Lets the windows run until `condition` holds, at most `timeoutMs`
    // milliseconds; false when it never did. For what follows a timer, so
    // that a loaded machine only makes the story slower.
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);
    // Lets the minute's row tools and open task follow the cursor.
    void waitForLineTools();
    // Lets the active estimate window finish what it put off after the
    // user's last action (the end of its opening, the roll-up of typed
    // prices, the minute following its cursor, the marks of a linked task, a
    // bookmark to reach, the nomenclature's rebuild) and what that posted in
    // turn; false when it never did. However fast or loaded the machine, the
    // story goes on from the same state.
    bool waitForWindow();
    // Lets the windows finish what an action posted for their next pass
    // (events and zero-delay timers, and those these post in turn), as the
    // event loop does between two actions of a user; timers with a delay
    // stay pending.
    void settle();
    // What the user does in the next modal window the program opens (the
    // window is given to `act`, which clicks in it as he would); with
    // `className`, the next one of that class.
    void inNextModalWindow(std::function<void(QWidget &)> act, const char *className = nullptr);
    // The estimate's options dialog opened by the bar's tool `tool` (one of
    // its tabs), `act` done in it as the user would, then OK; fails unless
    // the dialog came.
    void inEstimateOptions(const char *tool, const std::function<void(QWidget &)> &act,
                           std::source_location where = std::source_location::current());
    // Lets a calculation sheet window just shown read its sheet, which it
    // does on its first pass (the names of the estimate's variables and of
    // the line's fields defined then); false when it never did.
    static bool waitForSheetWindow(QWidget &sheetWindow);
    // Clicks the button named `name` (its object name) of a window.
    static void clickButton(QWidget &window, const char *name,
                            std::source_location where = std::source_location::current());
    // Types `prefix` into the row of the prefixes dialog that names the
    // database `designation`, as the user edits the row's first cell.
    static void typePrefix(Prefix &dialog, const QString &designation, const QString &prefix);
    // Presses the accepting button (OK) of a dialog's button box.
    static void pressOk(QWidget &dialog, std::source_location where = std::source_location::current());
    // Clicks the button of the tool `id` on one of a window's bands (such as
    // the text or sheet window of a line or an article).
    static void clickBandTool(QWidget &window, const char *id,
                              std::source_location where = std::source_location::current());
    // Types `text` into the cell (row, column) of a sheet grid and presses Enter.
    static void typeAt(sheet::SheetView &grid, int row, int column, const QString &text);

    /* The mouse and the keyboard as the window system hands them on */
    // Clicks the point `at` of `widget` as the pointer does: the press goes
    // to the window under it, which hands it to the widget there.
    static void clickOnScreen(QWidget &widget, const QPoint &at);
    // Types `text` on the keyboard, then presses `key` (none: 0): the keys go
    // to the window holding the keyboard, whichever the user looks at; fails
    // when no window holds it.
    static void typeOnKeyboard(const QString &text, int key = 0,
                               std::source_location where = std::source_location::current());
    // The window holding the keyboard, or null.
    static QWidget *windowWithKeyboard();

    /* Article databases */
    // "Accès aux bases" of the bar, choosing `fileName` of the database
    // folder `folder` in the chooser; returns the browser it opens.
    ListArtMatrix &openArticleDatabase(int folder, const QString &fileName);
    // Clicks a tool of the browser's command bar.
    // Fails as click() does when the user could not click it.
    static void clickTool(ListArtMatrix &browser, const char *id,
                          std::source_location where = std::source_location::current());
    // The row of the browser's grid whose description is `description`; 0 when none.
    static int browserRowShowing(ListArtMatrix &browser, const QString &description);
    // The open article browser on a database whose path ends with `fileName`, or null.
    static ListArtMatrix *articleBrowserOn(const QString &fileName);
    // Types `text` into a cell (1-based) of a table grid as a user does: F2, the text, Enter.
    static void typeInCell(QTableWidget &grid, int row, int column, const QString &text);
    // The texts of the cells 1 to `lastColumn` of a row of a workbook's sheet.
    static QStringList workbookRow(const sheet::Workbook &book, int sheet, int row, int lastColumn);
    // The plumber's price list "Tarif Plomberie.kzb" in database folder 1
    // (a "Bases" folder of the data folder): a mixer tap RM-200 at 79,90, a
    // washbasin LV-060 at 145 (both "pce", family PL, Sanitec) and a copper
    // tube CU-012 at 8,75 ("ml", family CU, Cuprum).
    void plumbingPriceList();

    /* Group libraries */
    // "Accès aux bases" of the bar, choosing the library `fileName` of the
    // database folder `folder` in the chooser; returns the browser it opens.
    ListGroupMatrix &openGroupLibrary(int folder, const QString &fileName);
    static void clickTool(ListGroupMatrix &browser, const char *id,
                          std::source_location where = std::source_location::current());
    // Checks that the user cannot click the tool of the browser's bar.
    static void expectDisabled(ListGroupMatrix &browser, const char *id,
                               std::source_location where = std::source_location::current());
    // Clicks the group named `name` in the browser's list (fails when it is not listed).
    static void selectGroup(ListGroupMatrix &browser, const QString &name,
                            std::source_location where = std::source_location::current());

    /* The active estimate window */
    Poste &window();
    EstimateContext &estimate();
    tree::TreeView &treeView();
    sheet::SheetView &grid();
    int openWindows() const;

    // Clicks the node of the tree whose label is `text`.
    void clickTask(const QString &text);
    // "Ouvrir" of the bar on the estimate file `path`, then the task `label`
    // clicked and its minute shown (view M); fails unless both happen.
    void openMinuteOf(const QString &path, const QString &label,
                      std::source_location where = std::source_location::current());
    // Clicks the sign before that node, which collapses or expands its branch.
    void clickBranchSign(const QString &text);
    // The labels of the tree, depth first, indented by two blanks a level.
    QStringList treeOutline();
    // The label of the selected node.
    QString selectedTask();

    // The column of the grid shown whose heading starts with `caption`; 0 when none.
    int columnHeaded(const QString &caption);
    // Turns the mouse wheel over the grid shown: `notches` away from the user
    // (negative: towards, moving down).
    void turnWheel(int notches);
    // No spreadsheet program named on this machine (the file of the
    // programs' paths names one that is not there): a workbook the suite
    // shows is handed to the desktop to open.
    static void noSpreadsheetProgram();
    // The spreadsheet program named in "KZAPPPaths.INI" of the data folder:
    // a script that writes the arguments it was started with, one a line,
    // into the file whose path is returned (written whole, then renamed).
    QString recordingSpreadsheetProgram();
    // Keeps a picture of the main window as `name`.png in the folder named
    // by KZ_STORY_SHOTS (nothing without it): what a person looks at.
    void snapshot(const char *name);
    // The same for a window in front of it (a dialog).
    static void snapshotOf(QWidget &window, const char *name);

    // Clicks the tab of the environment sheet named `name` (view E).
    void clickSheetTab(const QString &name);
    // Clicks the cell (row, column) of the sheet shown (with Shift: selects
    // from the active cell to this one).
    void clickCell(int row, int column, bool shift = false);
    // The same on the grid `view` of another window.
    static void clickCellOf(sheet::SheetView &view, int row, int column, bool shift = false);
    // Clicks the heading of `row` (with Shift: the rows from the last one
    // clicked to this one), which selects whole rows.
    void clickRowHeading(int row, bool shift = false);
    // Types `text` into the active cell of the grid and presses `key` (Enter by default).
    void type(const QString &text, int key = 0x01000004 /* Qt::Key_Return */);
    // Presses a key with its modifiers (a Qt::KeyboardModifiers value) where
    // the keyboard's focus is, as a shortcut of the window would take it.
    void pressKey(int key, int modifiers = 0);
    // Shift held down, `key` (a Qt::Key value) pressed `times`, Shift let go:
    // as the user's hand does, so a selection grows from where Shift went down.
    void withShiftHeld(int key, int times);
    // Clicks the cell and types into it.
    void typeInto(int row, int column, const QString &text);
    // One minute line of `quantity` x `unitPrice` for the task `label`,
    // typed in view M (description, quantity, unit price); back to view A.
    void priceByMinute(const QString &label, const char *description, const char *quantity, const char *unitPrice,
                       std::source_location where = std::source_location::current());
    // The text the grid shows in (row, column) of the sheet shown (the
    // quotation sheet, or in the minute view the minute grid).
    QString shown(int row, int column);
    // The row of the tree sheet that shows the task `label`; 0 when none.
    int rowOfTask(const QString &label);
    // The total, the unit selling price and the total selling price the tree
    // sheet shows on the row of `label` (the estimate's total row for an
    // empty label), amounts as plain numbers ("143.75"), anything else (such
    // as "#N/A") as it stands.
    QStringList pricesShown(const QString &label);

    // The task "Fondations" of the mason's estimates.
    static constexpr const char *kMasonsFondations = "0101010000000000";
    // A mason's estimate `fileName`: "Fondations" (quantity 1) holds one
    // line of 3 units, each of 2 hours at rate 2 ("Maçon", `rate` an hour)
    // and 10 of supply kind 3: 3 × (10 + 2 × rate).
    QString masonsEstimate(const QString &fileName, double rate);
    // The task "Dalle" of the slab estimate.
    static constexpr const char *kSlab = "0101000000000000";
    // The estimate "Dalle.DEV": the task "Dalle" with the lines "Dalle béton"
    // (quantity 1, no price) and "Treillis" (2 at 10); returns its path.
    QString slabEstimate();

    /* Files */
    // One task of an estimate file a colleague sends: code, screen position, label.
    struct TaskRow
    {
        const char *code;
        int position;
        const char *label;
    };
    // An estimate file `fileName` of the data folder whose task table holds
    // `tasks` (unit `unit`, quantity 1, totals stale when `stale`) and whose
    // minute holds no line yet; returns its path.
    QString estimateFile(const QString &fileName, std::initializer_list<TaskRow> tasks, const char *unit = "u",
                         bool stale = false);
    // One minute line of such a file: task, number, description, reference,
    // quantity and unit price (unit "u").
    struct LineRow
    {
        const char *task;
        int line;
        const char *description;
        const char *reference;
        double quantity, price;
    };
    // Writes `lines` into the minute of the estimate file `path`.
    void addMinuteLines(const QString &path, std::initializer_list<LineRow> lines);
    // The row of the minute grid shown whose description reads `text`; 0 when none.
    int minuteRowShowing(const QString &text);
    QString dataFile(const QString &name) const { return m_folders.data() + name; }
    // The rows of `sql` run on the database at `path` (a price or group
    // database), each field as text ("Null" for a Null).
    static QList<QStringList> databaseRows(const QString &path, const QString &sql);
    // The rows of `sql` run on the estimate database inside the archive `archive`
    // (copied and unzipped aside, so the archive itself is not touched).
    QList<QStringList> archiveRows(const QString &archive, const QString &sql);

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;

private:
    // "Accès aux bases" of the bar, choosing `fileName` of the folder `folder`.
    void chooseDatabase(int folder, const QString &fileName);

    std::unique_ptr<ROREV> m_program;
};

} // namespace kz
