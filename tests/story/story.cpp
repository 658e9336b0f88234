/*
 * Plays the user of the program for the stories: it installs language file and templates, starts
 * the main window, drives it by tools, mouse and keyboard, and reads back what the views show.
 * SetUp prepares the folders, startProgram fills m_program, and TearDown closes the program
 * through quitProgram. File names and answers are queued in m_prompts, and work inside a dialog is
 * armed with inNextModalWindow, before the click that asks for them, because that click returns
 * after the dialog has closed. Cell and tree helpers go through window(), which throws without an
 * active estimate window. Other helpers write estimate databases beforehand or read saved ones
 * afterwards.
 */
#include "story.h"
#include "common/pricedb/windows/browser_windows.h"
#include "tests/support/article_databases.h"

#include "estimating/boqtools/service_order_form.h"
#include "common/pricedb/exchange_templates.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/prefix_dialog.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/taskcommands/task_links.h"
#include "estimating/environment/environment_template.h"
#include "estimating/quotation/quotation_templates.h"
#include "estimating/startup/main_startup.h"
#include "estimating/startup/rorev.h"
#include "estimating/startup/shutdown.h"
#include "platform/bar/command_bar.h"
#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_view.h"
#include "platform/zip/archive.h"
#include "tests/support/language_file.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <stdexcept>

namespace kz {

namespace {

// A step of a helper that failed, reported at the story's line `where` that
// called the helper; the helper returns there, as after a failed assertion.
#define STORY_FAIL_AT(where) return GTEST_FAIL_AT((where).file_name(), int((where).line()))

// Why the user cannot click the tool `id` of `bar`, shown in `window`: what
// he sees of it; empty when he can.
std::string whyNotClickable(const bar::CommandBar &bar, const QWidget &window, const char *id)
{
    const bar::Tool *tool = bar.tool(QString::fromUtf8(id));
    // Handled apart and first, since the checks below read the tool itself.
    if (!tool)
        return std::string("there is no tool ") + id;
    // The reasons add up rather than stop at the first: a tool both hidden and disabled gives
    // "hidden, disabled", which tells the reader of a failed story more than one of the two would.
    QStringList state;
    if (!tool->isVisible())
        state << QStringLiteral("hidden");
    if (!tool->isEnabled())
        state << QStringLiteral("disabled");
    if (!bar.isEnabled())
        state << QStringLiteral("its whole bar disabled");
    if (!window.isEnabled())
        state << QStringLiteral("its window disabled");
    // A modal window blocks the others but not itself, so the tools of the bar inside that very
    // window stay clickable.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &window)
        state << QStringLiteral("behind the modal window ") + QString::fromLatin1(modal->metaObject()->className());
    if (state.isEmpty())
        return {};
    return std::string("the user cannot click the tool ") + id + ": " + state.join(QStringLiteral(", ")).toStdString();
}

// The opposite check, reported as a failure that lets the story go on. A missing tool is sorted
// out first: whyNotClickable answers with a text for it too, and a misspelt id would otherwise
// pass as a tool the user cannot click.
void expectNotClickable(const bar::CommandBar &bar, const QWidget &window, const char *id, std::source_location where)
{
    if (!bar.tool(QString::fromUtf8(id)))
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << "there is no tool " << id;
    else if (whyNotClickable(bar, window, id).empty())
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << "the user can click the tool " << id;
}

} // namespace

Story::Story() = default;
Story::~Story() = default;

void Story::SetUp()
{
    // The real language file and templates, as the installation lays them out.
    QFile::remove(m_folders.program() + QStringLiteral("KZResFR.dll"));
    // QFile::copy refuses to overwrite, so the file of that name had to be removed first;
    // otherwise a second set-up in the same folder would fail here.
    ASSERT_TRUE(QFile::copy(languageFilePath(), m_folders.program() + QStringLiteral("KZResFR.dll")));
    ASSERT_TRUE(writeQuotationTemplates(m_folders.program()));
    loadLanguageFileForTests();
    ASSERT_TRUE(writeEnvironmentTemplate(m_folders.program()));
    ASSERT_TRUE(writeExchangeTemplates(m_folders.program()));
    ASSERT_TRUE(writeServiceOrderForm(m_folders.program()));
    // Fifteen lines, empty but for the thirteenth (index 12): the position in the list is the line
    // in the file, so the empty ones must stay.
    QStringList installed(15, QString());
    installed[12] = QStringLiteral(" 1");
    TestFolders::writeLines(m_folders.system() + QStringLiteral("KZWINV6.INI"), installed);
    // rmdir takes away an empty folder and leaves one that holds files; the story goes on in both
    // cases.
    QDir().rmdir(m_folders.data());
}

// Runs after a failed story as well, and does nothing more when the story has already quit the
// program itself.
void Story::TearDown()
{
    quitProgram();
}

// Can be called at any moment and more than once: without a program it returns at once. The order
// matters: answers are queued before the windows close and ask, CloseAllAndQuit works on a program
// that still exists, and the main window is destroyed last.
void Story::quitProgram()
{
    if (!m_program)
        return;
    // Whatever is still open goes without saving, as a user answering "No".
    for (int i = 0; i < 20; ++i)
        m_prompts->queueAnswer(MessageAnswer::No);
    if (EstimateWindows.anyInUse())
        CloseAllAndQuit(*m_program);
    // One pass while the main window still lives, so that what the closing posted finds its
    // receivers; the pass after the reset takes what the destruction itself posted.
    QCoreApplication::processEvents();
    m_program.reset();
    QCoreApplication::processEvents();
    // Up to twenty "No" may be left over. They must not answer the questions of a program started
    // later in the same story.
    m_prompts->clear();
}

// Starts the program and keeps it in m_program, which owns it until quitProgram. A null result
// throws instead of being returned, since the caller gets a reference.
ROREV &Story::startProgram(const QString &commandLine)
{
    m_program.reset(Main(commandLine));
    if (!m_program)
        throw std::runtime_error("the program did not start");
    // A fixed size gives the views the same room from run to run, on which depends which cells and
    // nodes are in sight without scrolling.
    m_program->resize(1200, 850);
    m_program->show();
    // What the start posted (the window shown, the news handed on) runs;
    // the splash goes with the first command.
    settle();
    return *m_program;
}

// The path is queued before the click, because the command asks for its file while the click is
// still running. The path comes back so that the story can reopen or read the file later.
QString Story::newEstimate(const QString &fileName)
{
    const QString path = dataFile(fileName);
    m_prompts->queueFile(path);
    click("ID_NouveauDevis");
    return path;
}

// Opens the options dialog with `tool`, lets `act` work in it and confirms with Command1. The step
// is armed before the click, whose call lasts as long as the dialog; this is why the lambda can
// refer to `seen` and `act`, which live in this frame.
void Story::inEstimateOptions(const char *tool, const std::function<void(QWidget &)> &act, std::source_location where)
{
    bool seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            act(dialog);
            clickButton(dialog, "Command1", where);
        },
        "kz::OptionForm");
    click(tool, where);
    // `seen` tells a dialog that came from a tool that did nothing: without it, `act` would be
    // skipped in silence and the story would go on with the old options.
    if (!seen)
        STORY_FAIL_AT(where) << "the options dialog did not come with the tool " << tool;
    if (!waitForWindow())
        STORY_FAIL_AT(where) << "the estimate window did not settle after its options dialog";
}

// A sheet window counts as ready once its workbook holds at least one defined name. False means
// that the window has no "sheetGrid" or that 15 seconds passed without a name.
bool Story::waitForSheetWindow(QWidget &sheetWindow)
{
    auto *grid = sheetWindow.findChild<sheet::SheetView *>(QStringLiteral("sheetGrid"));
    return grid && QTest::qWaitFor([grid] { return grid->workbook()->nameCount() > 0; }, 15000);
}

// Finds the button by its object name, not its caption, so the language of the texts does not
// matter. The search is for QAbstractButton, which also takes in radio buttons and check boxes.
void Story::clickButton(QWidget &window, const char *name, std::source_location where)
{
    auto *button = window.findChild<QAbstractButton *>(QString::fromLatin1(name));
    if (!button)
        STORY_FAIL_AT(where) << "no button " << name << " in " << window.metaObject()->className();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Edits the first column of the designation's row as a user would: the item is made current, its
// editor is opened and typed into, and Return commits the text. Setting the item's text directly
// would bypass the editor.
void Story::typePrefix(Prefix &dialog, const QString &designation, const QString &prefix)
{
    const int row = dialog.rowOfDesignation(designation);
    ASSERT_GE(row, 0) << designation.toStdString();
    QTreeWidget &list = dialog.list();
    list.setCurrentItem(list.topLevelItem(row));
    list.editItem(list.topLevelItem(row), 0);
    QWidget *editor = list.indexWidget(list.model()->index(row, 0));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, prefix);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view takes the edit on its next pass
}

// Picks the button by its role in the button box, so that it is found whatever its caption or its
// place in the row.
void Story::pressOk(QWidget &dialog, std::source_location where)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    if (!buttons)
        STORY_FAIL_AT(where) << "no OK button in " << dialog.metaObject()->className();
    for (QAbstractButton *button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
}

void Story::clickBandTool(QWidget &window, const char *id, std::source_location where)
{
    auto *action = window.findChild<QAction *>(QString::fromUtf8(id));
    if (!action)
        STORY_FAIL_AT(where) << "no tool " << id;
    // An action has no place on the screen; the click goes to the widget a tool bar made for it.
    // widgetForAction gives null on a bar that does not carry the action, so the search moves on
    // to the next one.
    for (QToolBar *band : window.findChildren<QToolBar *>())
        if (QWidget *button = band->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    STORY_FAIL_AT(where) << id << " is on no band";
}

// For a grid given by the caller, in whatever window it stands. The cell is made active without a
// click, the text goes in key by key and Return ends the entry; type() does the same on the grid
// of the active estimate window, at the cell already active.
void Story::typeAt(sheet::SheetView &grid, int row, int column, const QString &text)
{
    grid.setActiveCell(row, column);
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(&grid, char(c.unicode()));
        else // a letter of a French keyboard: the key carries its text
            QTest::sendKeyEvent(QTest::Click, &grid, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(&grid, Qt::Key_Return);
}

// While this object lives, a file URL given to QDesktopServices comes to open() and is noted in
// `opened` instead of starting a desktop program. Qt calls the method by the name given here, so
// the two must change together.
OpenedFiles::OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }

// Gives file URLs back to the desktop before the object that received them is gone.
OpenedFiles::~OpenedFiles() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

void OpenedFiles::open(const QUrl &url) { opened << url.toLocalFile(); }

// Answers the database chooser that ID_AccessData brings up. The choice is made before accept(),
// which closes the dialog and so lets the click below return; settle() then runs what the opening
// posted, so that callers can look for the browser at once.
void Story::chooseDatabase(int folder, const QString &fileName)
{
    inNextModalWindow(
        [folder, fileName](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            chooser.choose(folder, fileName);
            chooser.accept();
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
}

namespace {

// topLevelWidgets also lists windows that are hidden but not destroyed, hence the test of
// visibility. With several visible browsers of the type, the first in Qt's list is returned.
template <class Browser> Browser *shownBrowser()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *browser = qobject_cast<Browser *>(window); browser && browser->isVisible())
            return browser;
    return nullptr;
}

} // namespace

// Throws when no article browser is visible afterwards, as a reference leaves no way to say
// "none".
ListArtMatrix &Story::openArticleDatabase(int folder, const QString &fileName)
{
    chooseDatabase(folder, fileName);
    if (auto *browser = shownBrowser<ListArtMatrix>())
        return *browser;
    throw std::runtime_error("no browser opened");
}

// The tool's notification is raised directly, without a mouse, so nothing in Qt would stop a
// hidden or disabled tool from acting. whyNotClickable puts that barrier back; on failure the
// story is marked failed and goes on.
void Story::clickTool(ListArtMatrix &browser, const char *id, std::source_location where)
{
    if (const std::string why = whyNotClickable(browser.commandBar(), browser, id); !why.empty()) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << why;
        return;
    }
    browser.commandBar().notifyToolClick(QString::fromLatin1(id));
    QCoreApplication::processEvents();
}

// Compares the visible group browsers before and after the choice to tell which one it opened.
// With one browser before and two after, the one missing from `before` is returned, even if Qt
// lists it second.
ListGroupMatrix &Story::openGroupLibrary(int folder, const QString &fileName)
{
    const auto shown = [] {
        QList<ListGroupMatrix *> browsers;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *browser = qobject_cast<ListGroupMatrix *>(window); browser && browser->isVisible())
                browsers << browser;
        return browsers;
    };
    const QList<ListGroupMatrix *> before = shown();
    chooseDatabase(folder, fileName);
    const QList<ListGroupMatrix *> after = shown();
    // The window this opened, else the one already showing the library.
    for (ListGroupMatrix *browser : after)
        if (!before.contains(browser))
            return *browser;
    // No window is new: the choice brought back a library already on screen. With several browsers
    // visible, the first in Qt's list is taken.
    if (!after.isEmpty())
        return *after.first();
    throw std::runtime_error("no group browser shown");
}

void Story::clickTool(ListGroupMatrix &browser, const char *id, std::source_location where)
{
    if (const std::string why = whyNotClickable(browser.commandBar(), browser, id); !why.empty()) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << why;
        return;
    }
    browser.commandBar().notifyToolClick(QString::fromLatin1(id));
    QCoreApplication::processEvents();
}

// The table counts from 0 and listText from 1, so row 0 is read as listText(1, 2) and the current
// cell is set in column 1, the second one. The first row with exactly this name is taken.
void Story::selectGroup(ListGroupMatrix &browser, const QString &name, std::source_location where)
{
    for (int row = 0; row < browser.groupList().rowCount(); ++row)
        if (browser.listText(row + 1, 2) == name) {
            browser.groupList().setCurrentCell(row, 1);
            QCoreApplication::processEvents();
            return;
        }
    STORY_FAIL_AT(where) << "no group " << name.toStdString() << " in the list";
}

// Arms `act` and returns at once, so it must be called before the action that opens the window.
// The function looks again every 10 ms, through a copy of itself held by the timer, until a window
// fits, then runs `act` once from inside that window's event loop. With a class name, windows of
// another class are passed over and the wait goes on.
void Story::inNextModalWindow(std::function<void(QWidget &)> act, const char *className)
{
    // The window's own event loop runs the timer once it is shown.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll, className] {
        // A pop-up shown modally (the colour palette) is in front of the modal one.
        QWidget *window = QApplication::activePopupWidget();
        // When a class is asked for, a pop-up of another class, such as an open list, gives way to
        // the modal window behind it. Without a class name the pop-up itself is taken.
        if (!window || (className && !window->inherits(className)))
            window = QApplication::activeModalWidget();
        // On a real display the window manager maps the window after it is
        // shown: what the user does to it waits until he can see it.
        const bool seen = window && (!window->windowHandle() || window->windowHandle()->isExposed());
        if (window && seen && (!className || window->inherits(className))) {
            *poll = {}; // the running copy goes on; the cycle is broken
            act(*window);
        } else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Expects the estimate of `path` to be the one window open: a second one would keep the count from
// reaching 0 after the close. A failed close returns before the reopening, which would otherwise
// add a window and blur the cause.
void Story::saveCloseAndReopen(const QString &path, std::source_location where)
{
    click("ID_Save", where);
    click("ID_Fermerdevis", where);
    if (openWindows() != 0)
        STORY_FAIL_AT(where) << "the estimate stayed open: " << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->queueFile(path);
    click("ID_Open...", where);
    if (openWindows() != 1)
        STORY_FAIL_AT(where) << openWindows() << " windows open after reopening: "
                             << m_prompts->messageTexts().join('|').toStdString();
}

void Story::click(const char *toolId, std::source_location where)
{
    // A tool the user cannot click does nothing for him: the story fails
    // there rather than go on as if it had acted.
    if (const std::string why = whyNotClickable(m_program->commandBar().bar(), *m_program, toolId); !why.empty()) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << why;
        return;
    }
    // The command runs inside this call. A dialog it opens keeps the call from returning until it
    // is closed, and the pass below handles what the command posted; work left to timers needs
    // waitForWindow.
    m_program->commandBar().bar().notifyToolClick(QString::fromUtf8(toolId));
    QCoreApplication::processEvents();
}

// Passes for whatever keeps the user from clicking: a hidden tool, a disabled bar or a modal
// window in front count as much as a disabled tool.
void Story::expectDisabled(const char *toolId, std::source_location where)
{
    expectNotClickable(m_program->commandBar().bar(), *m_program, toolId, where);
}

void Story::expectDisabled(ListGroupMatrix &browser, const char *id, std::source_location where)
{
    expectNotClickable(browser.commandBar(), browser, id, where);
}

// Clicks the view's tool unless that view is already on screen. A tool that is not in the table is
// simply clicked.
void Story::showView(const char *viewTool, std::source_location where)
{
    static constexpr std::pair<const char *, View> kViewTools[] = {
        {"ID_Gestionnairedeposte", View::A}, {"ID_Bordereau", View::B},
        {"ID_Minutes", View::M},             {"ID_Reorganiser", View::T},
        {"ID_Nomenclatures", View::N},       {"ID_Feuilled'environnement", View::E},
    };
    // The order of the tests matters: window() throws without an active estimate window, so
    // activeEstimateWindow() is asked first.
    for (const auto &[tool, view] : kViewTools)
        if (qstrcmp(tool, viewTool) == 0 && activeEstimateWindow() && window().TheWhereAmI() == view)
            return;
    click(viewTool, where);
}

// Tells the bar directly that `entry` was chosen, without opening the list, so it needs the same
// barrier as click().
void Story::choose(const char *toolId, int entry, std::source_location where)
{
    if (const std::string why = whyNotClickable(m_program->commandBar().bar(), *m_program, toolId); !why.empty()) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << why;
        return;
    }
    m_program->commandBar().bar().notifyComboChange(QString::fromUtf8(toolId), entry);
    QCoreApplication::processEvents();
}

// The id must name a tool of the main bar: this reader and the three after it use the tool found
// without a test, unlike click(), which reports a missing one.
QStringList Story::toolList(const char *toolId)
{
    return m_program->commandBar().bar().tool(QString::fromUtf8(toolId))->listEntries();
}

QString Story::toolText(const char *toolId)
{
    return m_program->commandBar().bar().tool(QString::fromUtf8(toolId))->text();
}

bool Story::toolPressed(const char *toolId)
{
    return m_program->commandBar().bar().tool(QString::fromUtf8(toolId))->isChecked();
}

bool Story::toolEnabled(const char *toolId)
{
    return m_program->commandBar().bar().tool(QString::fromUtf8(toolId))->isEnabled();
}

void Story::wait(int ms)
{
    QTest::qWait(ms);
}

// Events go on being handled during the wait, so timers and posted work can bring the condition
// about. True comes as soon as it holds, false when the time is up.
bool Story::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void Story::waitForLineTools()
{
    waitUntil([this] { return !window().minuteView().followingCursor(); });
}

// Waits for the work that the estimate window puts off after a command. Call it before reading
// values that a timer or a deferred roll-up still has to write.
bool Story::waitForWindow()
{
    const auto finished = [] {
        auto *poste = dynamic_cast<Poste *>(activeEstimateWindow());
        // Without an estimate window there is nothing to wait for, as after closing the last one;
        // this counts as finished, not as a failure.
        if (!poste)
            return true;
        EstimateContext &estimate = poste->estimate();
        const TaskLinkState &links = taskLinkState(estimate);
        // Four sources of late work must be quiet at once: the window's put-off work, the minute
        // view following the cursor, the roll-up still due and the links' timer. That timer may
        // not exist yet, so its pointer is tested first.
        return !poste->finishingPutOffWork() && !poste->minuteView().followingCursor()
               && !quotationEditState(estimate).deferredRollUpDue && !(links.TimerLink && links.TimerLink->isActive());
    };
    // What a timer ran may post more (the records written when the window
    // is idle) or start another timer: until a pass leaves nothing.
    for (int pass = 0; pass < 10; ++pass) {
        if (!waitUntil(finished))
            return false;
        settle();
        // Asked again because settle() may have run an event that started new work. If so, another
        // pass follows; after ten passes the answer is false.
        if (finished())
            return true;
    }
    return false;
}

void Story::settle()
{
    // Until a pass finds nothing left to do, not for a time: on a loaded
    // machine the same work only takes longer. The limit only keeps a
    // window that never stops posting from holding the story forever.
    constexpr int kIdleLimitMs = 15000;
    // The overload with a limit also handles events posted while it runs; the plain call used
    // after single clicks does not promise that.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kIdleLimitMs);
}

// The base of the helpers that read or drive an estimate: it throws rather than return null, so
// they can chain on it. The reference is good as long as that window is open; after a close and
// reopen it has to be asked for again.
Poste &Story::window()
{
    auto *poste = dynamic_cast<Poste *>(activeEstimateWindow());
    if (!poste)
        throw std::runtime_error("no estimate window is active");
    return *poste;
}

EstimateContext &Story::estimate() { return window().estimate(); }

tree::TreeView &Story::treeView()
{
    auto *view = window().findChild<tree::TreeView *>();
    if (!view)
        throw std::runtime_error("the estimate window has no tree");
    return *view;
}

// The grid on screen: the minute grid in the minute view, else the quotation's.
sheet::SheetView &Story::grid()
{
    // Chosen at the moment of the call. A grid kept from before a change of view is no longer the
    // one on screen, so helpers ask again instead of storing it.
    switch (window().TheWhereAmI()) {
    case View::M:
    case View::N:
        return window().minuteView().grid();
    case View::E:
        return window().environmentView();
    default:
        return window().quotationView();
    }
}

// Compares the start of the heading, so a unit or a second line after the caption does no harm;
// but "Total" would also stop at an earlier "Total price". Hidden columns are skipped, as the user
// cannot see them. Columns count from 1, and 0 means not found.
int Story::columnHeaded(const QString &caption)
{
    sheet::Workbook &book = *grid().workbook();
    for (int column = 1; column <= book.maxColumn(book.currentSheet()); ++column) {
        if (!book.isColumnHidden(book.currentSheet(), column) && grid().columnHeadingText(column).startsWith(caption))
            return column;
    }
    return 0;
}

void Story::turnWheel(int notches)
{
    // The event carries a position in the middle of the viewport, where the pointer would be. Qt
    // counts 120 for one notch: 2 notches give 240 and turn away from the user, -1 gives -120 and
    // turns towards him.
    sheet::SheetView &view = grid();
    const QPoint at(view.viewport()->width() / 2, view.viewport()->height() / 2);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
    QCoreApplication::processEvents();
}

// Writes a picture when KZ_STORY_SHOTS names a folder, and does nothing otherwise:
// "special-2-bill" becomes special-2-bill.png there. The folder must exist, as it is not created
// here.
void Story::snapshot(const char *name)
{
    const QString folder = qEnvironmentVariable("KZ_STORY_SHOTS");
    if (folder.isEmpty() || !m_program)
        return;
    QCoreApplication::processEvents();
    m_program->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// For a window other than the main one, such as a dialog still open; it can be called from inside
// the act given to inNextModalWindow.
void Story::snapshotOf(QWidget &window, const char *name)
{
    const QString folder = qEnvironmentVariable("KZ_STORY_SHOTS");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    window.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

int Story::openWindows() const { return int(EstimateWindows.slotsInUse().size()); }

namespace {

// Searches depth first, a node before its children and these before its next sibling, so of two
// equal labels the one higher in the fully opened tree wins. The whole label must match. An
// invalid index means not found.
QModelIndex findText(const QAbstractItemModel &model, const QModelIndex &parent, const QString &text)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        const QModelIndex below = findText(model, index, text);
        if (below.isValid())
            return below;
    }
    return {};
}

void outline(const QAbstractItemModel &model, const QModelIndex &parent, int depth, QStringList &lines)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Two spaces for each level: at depth 1 "Murs" gives "  Murs". Stories compare these
        // lines, so the indentation is part of the result.
        lines << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        outline(model, index, depth + 1, lines);
    }
}

// The node of the tree whose label is `text`, scrolled into sight: where it
// stands on the tree's viewport.
QRect nodeInSight(tree::TreeView &view, const QString &text)
{
    const QModelIndex index = findText(*view.model(), {}, text);
    if (!index.isValid())
        throw std::runtime_error("no task " + text.toStdString() + " in the tree");
    // Scrolling comes before the rectangle is read: the rectangle is relative to the viewport, and
    // one taken earlier would send the click to another node.
    view.scrollTo(index);
    return view.visualRect(index);
}

} // namespace

void Story::clickTask(const QString &text)
{
    tree::TreeView &view = treeView();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, nodeInSight(view, text).center());
    QCoreApplication::processEvents();
}

void Story::noSpreadsheetProgram()
{
    // Two lines, a program's name and then its path, which leads to no program here. DataPath is
    // joined as it stands, so it must end with a separator.
    QFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
    ASSERT_TRUE(paths.open(QIODevice::WriteOnly));
    paths.write("MS EXCEL\n/nowhere/excel\n");
}

// Installs a shell script as the spreadsheet program. Instead of opening a sheet it writes its
// arguments, one per line, to the file whose path is returned; a story waits for that file and
// reads what the program was called with.
QString Story::recordingSpreadsheetProgram()
{
    const QString called = dataFile(QStringLiteral("tableur.args"));
    const QString program = dataFile(QStringLiteral("tableur.sh"));
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly))
        throw std::runtime_error("the spreadsheet program's script was not written");
    // Both %1 and %1.part take the same path, while printf's %s is left alone. The arguments go to
    // the .part file first and are then renamed, so the file waited for appears complete, not half
    // written.
    script.write(
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(called).toUtf8());
    // Closed before it can be started: the text is then on disk, and Linux refuses to run a file
    // that is still open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    QFile paths(dataFile(QStringLiteral("KZAPPPaths.INI")));
    if (!paths.open(QIODevice::WriteOnly))
        throw std::runtime_error("KZAPPPaths.INI was not written");
    paths.write((QStringLiteral("MS EXCEL\n") + program + QLatin1Char('\n')).toUtf8());
    return called;
}

// Must start with no estimate open, since one window is expected after the opening. The task is
// clicked before the change of view because the minute shown is that of the current task.
void Story::openMinuteOf(const QString &path, const QString &label, std::source_location where)
{
    m_prompts->queueFile(path);
    click("ID_Open...", where);
    if (openWindows() != 1)
        STORY_FAIL_AT(where) << openWindows() << " windows open after opening: "
                             << m_prompts->messageTexts().join('|').toStdString();
    clickTask(label);
    click("ID_Minutes", where);
    if (window().TheWhereAmI() != View::M)
        STORY_FAIL_AT(where) << "the minute of " << label.toStdString() << " is not shown";
}

void Story::clickBranchSign(const QString &text)
{
    // What the last action posted runs before the click, not inside the
    // work the click starts (a collapse moves the cursor and follows it).
    settle();
    tree::TreeView &view = treeView();
    // Taken after settle(), as the pending work may still move the tree. The click falls half an
    // indentation left of the node: with a node at 40 and an indentation of 20, at x = 30.
    const QRect node = nodeInSight(view, text);
    // The sign stands in the indentation just before the node's picture.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(node.left() - view.indentation() / 2, node.center().y()));
    QCoreApplication::processEvents();
}

QStringList Story::treeOutline()
{
    QStringList lines;
    outline(*treeView().model(), {}, 0, lines);
    return lines;
}

// Reads the tree's current node. With none, the index is invalid and the result is an empty
// string.
QString Story::selectedTask()
{
    const QModelIndex current = treeView().currentIndex();
    return current.data().toString();
}

void Story::clickSheetTab(const QString &name)
{
    QTabBar &tabs = window().sheetTabs();
    for (int index = 0; index < tabs.count(); ++index) {
        if (tabs.tabText(index) == name) {
            QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(index).center());
            QCoreApplication::processEvents();
            return;
        }
    }
    // Gathered for the failure alone: the tabs that do exist show at once whether the name or the
    // view was wrong.
    QStringList names;
    for (int index = 0; index < tabs.count(); ++index)
        names << tabs.tabText(index);
    throw std::runtime_error("no sheet tab " + name.toStdString() + " among " + names.join('|').toStdString());
}

void Story::clickCell(int row, int column, bool shift)
{
    clickCellOf(grid(), row, column, shift);
}

void Story::clickCellOf(sheet::SheetView &view, int row, int column, bool shift)
{
    view.setFocus();
    // Asked first to learn whether the cell is in sight; its position is of no use yet, because
    // the scroll below may change it.
    const sheet::RangeRect first = view.rangeToTwips({row, column, row, column});
    // The cell is brought near the corner with two rows above it and one column to its left: row
    // 40, column 5 puts row 38, column 4 at the top left. std::max keeps the corner from going
    // below row 1 or column 1.
    if (!first.shown) {
        // Scrolled out of sight: the user scrolls there first.
        view.setTopLeft(std::max(1, row - 2), std::max(1, column - 1));
        QCoreApplication::processEvents();
    }
    const sheet::RangeRect rect = view.rangeToTwips({row, column, row, column});
    // The range is given in twips, 15 to the pixel: left 1500 and width 900 give (1500 + 450) / 15
    // = 130, the middle of the cell in the viewport.
    const QPoint centre((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15);
    // The pointer comes over the cell before the click, as the user's does:
    // the grids change their protection as it moves.
    QTest::mouseMove(view.viewport(), centre);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::KeyboardModifiers(), centre);
    QCoreApplication::processEvents();
}

void Story::clickRowHeading(int row, bool shift)
{
    sheet::SheetView &view = grid();
    view.setFocus();
    if (!view.rangeToTwips({row, 1, row, 1}).shown) {
        view.setTopLeft(std::max(1, row - 2), view.leftColumn());
        QCoreApplication::processEvents();
    }
    // The cell of the leftmost column in sight serves for the height alone, since it is on screen
    // whatever the horizontal scroll. The x of 2 pixels falls within the headings at the left
    // edge.
    const sheet::RangeRect rect = view.rangeToTwips({row, view.leftColumn(), row, view.leftColumn()});
    const QPoint heading(2, (rect.top + rect.height / 2) / 15);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, heading);
    QCoreApplication::processEvents();
}

void Story::type(const QString &text, int key)
{
    sheet::SheetView &view = grid();
    // Letters outside ASCII ("â", "²") come as the text of their key, as a
    // keyboard of their language types them.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(&view, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // With key 0 nothing ends the entry, so the text stays as typed so far and more can follow.
    if (key)
        QTest::keyClick(&view, Qt::Key(key));
    QCoreApplication::processEvents();
}

void Story::pressKey(int key, int modifiers)
{
    // The key goes where the focus is, perhaps a cell's open editor or a field; the grid is taken
    // when nothing has the focus.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = &grid();
    // The key goes to the window the user looks at.
    target->window()->activateWindow();
    QApplication::setActiveWindow(target->window());
    QCoreApplication::processEvents();
    // Through the window's shortcuts first, as a real key press goes.
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), QString(), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
}

// Shift goes down once, the key is struck `times` times and Shift comes up once, as in a selection
// extended by hand: 3 strokes make 8 events. Separate strokes with Shift would show the program a
// release after each. The events are sent straight to the target, without the search for shortcuts
// that pressKey goes through.
void Story::withShiftHeld(int key, int times)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = &grid();
    target->window()->activateWindow();
    QApplication::setActiveWindow(target->window());
    QCoreApplication::processEvents();
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(target, &shiftDown);
    for (int k = 0; k < times; ++k) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ShiftModifier);
        QApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(target, &shiftUp);
    QCoreApplication::processEvents();
}

// The click is given to the native window, and Qt finds the widget under the point as it does for
// a real mouse. A widget lying over the target therefore gets the click, which a click sent to the
// widget itself would hide.
void Story::clickOnScreen(QWidget &widget, const QPoint &at)
{
    QWidget *window = widget.window();
    QWindow *handle = window->windowHandle();
    if (!handle)
        throw std::runtime_error("the window clicked is not on screen");
    // The native window counts from its own corner: a point (5, 5) in a widget placed at (30, 40)
    // becomes (35, 45).
    const QPoint inWindow = widget.mapTo(window, at);
    QTest::mouseMove(handle, inWindow);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inWindow);
    QCoreApplication::processEvents();
}

QWidget *Story::windowWithKeyboard()
{
    QWindow *focus = QGuiApplication::focusWindow();
    // This test also protects the loop: top-level widgets not yet shown have a null handle, which
    // would equal a null focus window.
    if (!focus)
        return nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->windowHandle() == focus)
            return window;
    return nullptr;
}

// Sends the keys to the window that holds the keyboard, whichever it is, whereas type() addresses
// the grid. It thus shows where a user's typing really lands after a window opens or closes.
void Story::typeOnKeyboard(const QString &text, int key, std::source_location where)
{
    QCoreApplication::processEvents();
    QWindow *focus = QGuiApplication::focusWindow();
    if (!focus)
        STORY_FAIL_AT(where) << "no window holds the keyboard: what the user types goes nowhere";
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(focus, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCoreApplication::processEvents();
        // Asked again after each letter: the first one may open a window that takes the keyboard,
        // and the rest then belongs there. The closing key goes to the window found last.
        focus = QGuiApplication::focusWindow();
        if (!focus)
            STORY_FAIL_AT(where) << "the keyboard went nowhere while the user typed";
    }
    if (key)
        QTest::keyClick(focus, Qt::Key(key));
    QCoreApplication::processEvents();
}

void Story::typeInto(int row, int column, const QString &text)
{
    clickCell(row, column);
    type(text);
}

QString Story::slabEstimate()
{
    const QString path = estimateFile(QStringLiteral("Dalle.DEV"), {{"0100000000000000", 0, ""}, {kSlab, 1, "Dalle"}});
    // estimateFile has emptied the Minute table, so these three lines are the whole minute of the
    // slab. Its one priced line comes to 2 × 10 = 20.
    addMinuteLines(path, {{kSlab, 0, "", "", 0, 0}, {kSlab, 1, "Dalle béton", "", 1, 0}, {kSlab, 2, "Treillis", "", 2, 10}});
    return path;
}

// Prepares an estimate whose single priced task has both supplies and hours. The task rows are
// marked stale, so the figures a story expects come from a calculation by the program, not from
// this file.
QString Story::masonsEstimate(const QString &fileName, double rate)
{
    const QString path = estimateFile(fileName,
                                      {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Gros oeuvre"}, {kMasonsFondations, 2, "Fondations"}},
                                      "u", true);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, LocalDouble, "
        "SupplyKind, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime) "
        "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, ?, ?, 1, ?, 1, ?, ?, 1)");
    database.execute(insert, {QString::fromLatin1(kMasonsFondations), 0, QString(), 0, 0, 0, 0, 0, 0});
    // The numbers follow the order of the insert: quantity 3 at price 10, supply kind 3, then 2
    // hours per unit of time kind 2. That makes 30 of supplies and 6 hours; at a rate of 30 the
    // hours cost 180.
    database.execute(insert, {QString::fromLatin1(kMasonsFondations), 1, QStringLiteral("Semelle"), 1, 3, 10, 3, 2, 2});
    database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = ?, HoursRatesValue = ?, "
                                    "HoursRatesUnit = ?, HoursRatesMoney = 1, UnitPerHour = 1, "
                                    "HoursRatesInBasisDouble = ? WHERE LineNumberHoursRates = 2"),
                     {QString::fromUtf8("Maçon"), rate, msg(3079), rate});
    database.close();
    return path;
}

void Story::priceByMinute(const QString &label, const char *description, const char *quantity, const char *unitPrice,
                          std::source_location where)
{
    // Message numbers of the headings: the columns are looked up by the text in the loaded
    // language, not by a fixed position, so a moved column is still found.
    constexpr int kMinuteDescription = 4441, kMinuteQuantity = 5546, kMinuteUnitPrice = 5487;
    clickTask(label);
    click("ID_Minutes", where);
    if (window().TheWhereAmI() != View::M)
        STORY_FAIL_AT(where) << "the minute of " << label.toStdString() << " is not shown";
    // Kept before the first entry, because the key that ends an entry may move the active cell;
    // the three values must land on the same line.
    const int line = grid().activeRow();
    typeInto(line, columnHeaded(msg(kMinuteDescription)), QString::fromUtf8(description));
    typeInto(line, columnHeaded(msg(kMinuteQuantity)), QString::fromLatin1(quantity));
    typeInto(line, columnHeaded(msg(kMinuteUnitPrice)), QString::fromLatin1(unitPrice));
    click("ID_Gestionnairedeposte", where);
    if (window().TheWhereAmI() != View::A)
        STORY_FAIL_AT(where) << "the tree sheet is not shown again";
}

// Reads the sheet now on screen. The same row and column name another cell after a change of view,
// so show the right view first.
QString Story::shown(int row, int column)
{
    const sheet::Workbook &book = *grid().workbook();
    return book.text(book.currentSheet(), row, column);
}

QStringList Story::pricesShown(const QString &label)
{
    // The tree sheet must be on screen: rowOfTask searches that sheet, but shown() reads the
    // current one. An empty label stands for the first task row.
    const int row = label.isEmpty() ? kFirstTaskRow : rowOfTask(label);
    QStringList amounts;
    for (int column : {TreeColumn::TotalPrice, TreeColumn::UnitSelling, TreeColumn::TotalSelling}) {
        const QString text = shown(row, column);
        bool isAmount = false;
        // Takes away ordinary and no-break spaces and turns the comma into a point, so that "1
        // 234,50" compares as "1234.5". A text that is not a number is returned as shown.
        // QString::number keeps six significant digits, so larger amounts come out rounded.
        const double amount = QString(text)
                                  .remove(QChar(0x202F))
                                  .remove(QChar(0xA0))
                                  .remove(QLatin1Char(' '))
                                  .replace(QLatin1Char(','), QLatin1Char('.'))
                                  .toDouble(&isAmount);
        amounts << (isAmount ? QString::number(amount) : text);
    }
    return amounts;
}

// Trims the cell before comparing, as the label may be indented in its cell. The first equal label
// wins, and 0, which is no row, means not found.
int Story::rowOfTask(const QString &label)
{
    sheet::Workbook &book = estimate().quotation();
    for (int row = kFirstTaskRow; row <= book.lastRow(kTreeSheet); ++row)
        if (book.text(kTreeSheet, row, 1).trimmed() == label)
            return row;
    return 0;
}

// Builds an estimate file without the program's windows. Tasks are written with quantity 1, not
// priced by total, and `stale` sets WPRDataIsWrong to -1, the database's true.
QString Story::estimateFile(const QString &fileName, std::initializer_list<TaskRow> tasks, const char *unit,
                            bool stale)
{
    const QString path = dataFile(fileName);
    CreateEstimateDatabase(path, true, false, false);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    // A new database may come with rows of its own; both tables are emptied so that the file holds
    // just the tasks given and no minute line.
    database.execute(QStringLiteral("DELETE * FROM WordProc"));
    database.execute(QStringLiteral("DELETE * FROM Minute"));
    for (const TaskRow &task : tasks)
        database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                        "WPRQuantity, WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, "
                                        "WPRForcedMode, WPRCoeff, WPRDataIsWrong) "
                                        "VALUES (?, ?, ?, ?, 1, 0, 0, 0, 0, 0, ?)"),
                         {QString::fromLatin1(task.code), task.position, QString::fromUtf8(task.label),
                          QString::fromUtf8(unit), stale ? -1 : 0});
    database.close();
    return path;
}

// Adds to the lines already in the file, so it can be called again for another task. The line
// number is written twice, as LineNumber and as IndexForWholeMinute. Kinds, coefficients and times
// are left out, so a story that needs hours has to insert its own lines.
void Story::addMinuteLines(const QString &path, std::initializer_list<LineRow> lines)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    for (const LineRow &l : lines)
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                        "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                        "IndexForWholeMinute, Quantity, PricePerUnit) "
                                        "VALUES (?, ?, ?, 'u', '', '', ?, '', '', '', '', ?, ?, ?)"),
                         {QString::fromLatin1(l.task), l.line, QString::fromUtf8(l.description),
                          QString::fromUtf8(l.reference), l.line, l.quantity, l.price});
    database.close();
}

// Rows count from 1 and the description is read in column 2. The text must match exactly; 0 means
// that no row shows it.
int Story::browserRowShowing(ListArtMatrix &browser, const QString &description)
{
    for (int row = 1; row <= browser.grid().rowCount(); ++row)
        if (browser.shown(row, 2) == description)
            return row;
    return 0;
}

ListArtMatrix *Story::articleBrowserOn(const QString &fileName)
{
    // upperBound() is itself a slot, hence <=. A slot may be empty, so the pointer is tested
    // before its name is read. The end of the full path is compared without regard to case:
    // "plomberie.kzb" finds "Tarif Plomberie.kzb".
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot)
        if (ListArtMatrix *browser = articleBrowser(slot);
            browser && browser->ZeFullBaseName.endsWith(fileName, Qt::CaseInsensitive))
            return browser;
    return nullptr;
}

QStringList Story::workbookRow(const sheet::Workbook &book, int sheet, int row, int lastColumn)
{
    QStringList cells;
    for (int column = 1; column <= lastColumn; ++column)
        cells << book.text(sheet, row, column);
    return cells;
}

void Story::typeInCell(QTableWidget &grid, int row, int column, const QString &text)
{
    grid.setFocus();
    // The caller counts from 1, like the sheets, and the table from 0: cell 1,1 becomes 0,0.
    grid.setCurrentCell(row - 1, column - 1);
    QTest::keyClick(&grid, Qt::Key_F2);
    // The editor is an unnamed line edit that the table makes in its viewport. One from an earlier
    // entry may still be there, hidden and awaiting deletion, so the visible one is taken.
    QLineEdit *editor = nullptr;
    for (QLineEdit *candidate : grid.viewport()->findChildren<QLineEdit *>())
        if (candidate->isVisible())
            editor = candidate;
    ASSERT_TRUE(editor) << "no editor opened in " << row << "," << column;
    // F2 opens the editor on the present text; selecting it makes the typing replace it instead of
    // adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void Story::plumbingPriceList()
{
    // Changes the program's own table of folders, so the database choosers look here from now on.
    // Call it before opening the article database.
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Plomberie.kzb"),
                        {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9, "pce"},
                         {"Lavabo 60 cm", "LV-060", "PL", "", "Sanitec", 145, "pce"},
                         {"Tube cuivre 12", "CU-012", "CU", "", "Cuprum", 8.75, "ml"}});
}

// Searches the description column of the grid on screen, so the minute view must be shown. The
// column is found by its heading, and 0 means that no row has exactly this text.
int Story::minuteRowShowing(const QString &text)
{
    const int description = columnHeaded(msg(4441));
    const sheet::Workbook &book = *grid().workbook();
    for (int row = 1; row <= book.maxRow(book.currentSheet()); ++row) {
        if (book.text(book.currentSheet(), row, description) == text)
            return row;
    }
    return 0;
}

QList<QStringList> Story::databaseRows(const QString &path, const QString &sql)
{
    QList<QStringList> result;
    db::Workspace workspace;
    db::Database file = workspace.openDatabase(path);
    file.readRows(sql, {}, [&result](const db::RowValues &row) {
        QStringList fields;
        // A null field is written "Null" so that a story can tell it from an empty text, which
        // stays empty.
        for (int n = 0; n < row.count(); ++n)
            fields << (row.value(n).isNull() ? QStringLiteral("Null") : row.value(n).toString());
        result << fields;
    });
    file.close();
    return result;
}

QList<QStringList> Story::archiveRows(const QString &archive, const QString &sql)
{
    // The database is unpacked aside, leaving the archive as it was saved. The folder is declared
    // first and so is destroyed last, after the database in it has been let go.
    QTemporaryDir aside;
    const QString database = aside.filePath(QStringLiteral("read.DEV"));
    if (zip::extractEntry(archive, 0, database) != zip::ReadResult::Ok)
        throw std::runtime_error("the archive cannot be read: " + archive.toStdString());
    QList<QStringList> rows;
    db::Workspace workspace;
    db::Database db = workspace.openDatabase(database, {false, true, {}});
    db::Recordset records = db.openRecordset(sql);
    while (!records.eof()) {
        QStringList row;
        // Unlike databaseRows, a null field comes out here as an empty text, so the two cannot be
        // told apart.
        for (int field = 0; field < records.fieldCount(); ++field)
            row << records.value(field).toString();
        rows << row;
        records.moveNext();
    }
    return rows;
}

} // namespace kz
