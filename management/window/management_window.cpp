/*
 * Builds the management program's main window and governs which register is open. Five grids share
 * a tab widget: quotations, clients and three named lists, each with its own workbook. Commands
 * arrive by tool id in ToolClick, which hands them to the methods below. openRegister checks and
 * prepares a register in a local object before it replaces the window's state, and closeRegister
 * saves widths and settings before letting go. m_register, null while nothing is open, is the
 * state that most commands test first.
 */
#include "management_window.h"

#include "column_chooser.h"
#include "key_panels.h"
#include "macro_dialog.h"
#include "lock_dialog.h"
#include "naming_dialog.h"
#include "management_texts.h"
#include "numbering_dialog.h"
#include "password_dialog.h"
#include "register_picker.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/ui/help_and_about.h"
#include "common/ui/presentation.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/location.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {

// A row ties a tool id to its texts. Caption 0 takes fixedCaption, which must then not be null;
// tip 0 leaves the tip unset.
struct ToolText
{
    const char *id;
    int caption; // 0: the fixed caption
    int toolTip;
    const char *fixedCaption;
};

// The table serves twice: buildCommandBar creates tools from its ids and localizeCommandBar gives
// them their texts. The ten numbered macro tools are absent, as their captions come from the macro
// list.
constexpr ToolText kTools[] = {
    {"ID_Fichier", 247, 4635, nullptr},
    {"ID_Nouvellebasedegestion", 337, 337, nullptr},
    {"ID_Ouvrirbasedegestion", 5196, 0, nullptr},
    {"ID_Fermerbase", 2790, 0, nullptr},
    {"ID_OpenEstimate", 7636, 7637, nullptr},
    {"ID_ExportXL", 241, 241, nullptr},
    {"ID_ImportXL", 278, 278, nullptr},
    {"ID_Exit", 374, 5627, nullptr},
    {"ID_Edition", 225, 0, nullptr},
    {"ID_Supprimer", 435, 6183, nullptr},
    {"ID_Editer", 223, 2285, nullptr},
    {"ID_Nouveau", 9657, 5048, nullptr},
    {"ID_Rafraîchirlesdonnées", 377, 5632, nullptr},
    {"ID_MoveToStatement", 7779, 7780, nullptr},
    {"ID_Configuration", 7733, 0, nullptr},
    {"ID_Changerlemotdepasse", 167, 1483, nullptr},
    {"ID_Numerosdesdevis", 5096, 836, nullptr},
    {"ID_Authorize", 1183, 2012, nullptr},
    {"ID_ConfigColumns", 7726, 7726, nullptr},
    {"ID_Rename", 9658, 9658, nullptr},
    {"ID_Macro", 0, 3993, "Macro"},
    {"ID_Tools", 5173, 0, nullptr},
    {"ID_BackupNow", 7734, 0, nullptr},
    {"ID_BackupSettings", 7735, 0, nullptr},
    {"ID_Flush", 7750, 0, nullptr},
    {"ID_Optimize", 341, 0, nullptr},
    {"ID_Help", 0, 918, "&?"},
    {"ID_Aide", 126, 126, nullptr},
    {"ID_Aproposde", 292, 3572, nullptr},
    {"ID_ZoomIn", 6998, 6998, nullptr},
    {"ID_ZoomOut", 6997, 6997, nullptr},
};

// Decodes as UTF-8 because one of the ids holds accented letters; a Latin-1 conversion would give
// a different string and the tool would not be found.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

ManagementWindow::ManagementWindow(EstimateLauncher &launcher, QWidget *parent)
    : QMainWindow(parent), m_launcher(launcher)
{
    setObjectName(QStringLiteral("ROREV"));
    m_names = RegisterNames::defaults();
    // Comes before the rest because applyBaseToolState and localizeCommandBar look tools up by id
    // and use the result without a null test.
    buildCommandBar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // Tab 0 holds the quotations, 1 the clients, and 2 to 4 the three lists the user can rename.
    // The window owns the workbooks; the views belong to the tab widget.
    for (int tab = 0; tab < 5; ++tab) {
        m_books[size_t(tab)] = std::make_unique<sheet::Workbook>();
        auto *grid = new sheet::SheetView(m_tabs);
        grid->setObjectName(QStringLiteral("F1Book%1").arg(tab + 1));
        grid->setWorkbook(m_books[size_t(tab)].get());
        // The present interaction is read and changed in two points, so its other settings stay.
        // Typing in cells and deleting are off here, which leaves changes to the commands.
        sheet::SheetInteraction interaction = grid->interaction();
        interaction.inCellEditing = false;
        interaction.deleting = false;
        grid->setInteraction(interaction);
        m_grids[size_t(tab)] = grid;
        m_tabs->addTab(grid, QString());
    }
    // The quotations grid reports to the window itself, the other four to one shared listener
    // object.
    m_grids[0]->setListener(this);
    m_listListener = std::make_unique<ListGridListener>(*this);
    for (int tab = 1; tab < 5; ++tab)
        m_grids[size_t(tab)]->setListener(m_listListener.get());
    layout->addWidget(m_tabs, 1);
    m_panel = buildFilterPanel();
    layout->addWidget(m_panel);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // The status bar becomes the parent and deletes the object, so no member holds it.
    new KeyPanels(*statusBar());
    // Connected after the tabs are added, so adding the first tab does not call tabChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ManagementWindow::tabChanged);

    // Loading: the window's texts and the state without a register.
    setWindowTitle(msg(text::NoRegisterCaption));
    // Stands in until a register brings its own columns; it is built from the default names set
    // above.
    m_columns = defaultColumnSet(m_names.captions());
    applyBaseToolState(false);
    m_combo1->clear();
    m_combo6->clear();
    localizeCommandBar();
    for (int tab = 0; tab < 5; ++tab)
        m_grids[size_t(tab)]->hide();
    m_tabs->setCurrentIndex(0);
    m_tabs->setEnabled(false);
    m_panel->hide();
    m_tabs->setTabText(0, msg(text::QuotationsTab));
    m_tabs->setTabText(1, msg(text::ClientsTab));
    for (int i = 0; i < 3; ++i)
        m_tabs->setTabText(2 + i, m_names.plural[i]);

    // Fires once, a second and a half after construction, to reopen the last register when the
    // window is already up.
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(1500);
    connect(&m_timer1, &QTimer::timeout, this, &ManagementWindow::Timer1_Timer);
    m_timer1.start();
    // This timer and the next are only prepared here, not started. Being single-shot, each calls
    // its slot once per start, and a restart while it waits puts the call off.
    m_timer2.setSingleShot(true);
    m_timer2.setInterval(50);
    connect(&m_timer2, &QTimer::timeout, this, &ManagementWindow::takeColumnWidths);
    m_resize.setSingleShot(true);
    m_resize.setInterval(100);
    connect(&m_resize, &QTimer::timeout, this, &ManagementWindow::refitRows);
}

ManagementWindow::~ManagementWindow()
{
    m_timer1.stop();
    m_timer2.stop();
    m_resize.stop();
    // The grids are child widgets and outlive the members, among them the list listener. Without
    // this they could still call a listener that no longer exists.
    for (sheet::SheetView *grid : m_grids)
        grid->setListener(nullptr);
}

// --- Command bar -----------------------------------------------------------------------

void ManagementWindow::buildCommandBar()
{
    using bar::ToolKind;
    for (const char *menu : {"ID_Fichier", "ID_Edition", "ID_Configuration", "ID_Tools", "ID_Help"})
        m_bar.addTool(s(menu), ToolKind::Menu);
    // The menus were just created from the same ids, so the test skips them; without it, they
    // would be added a second time as buttons.
    for (const ToolText &tool : kTools)
        if (!m_bar.tool(s(tool.id)))
            m_bar.addTool(s(tool.id), ToolKind::Button);
    for (int n = 1; n <= 10; ++n)
        m_bar.addTool(QStringLiteral("ID_Macro%1").arg(n), ToolKind::Button);
    const QString sep = bar::separatorEntry();
    // Entries name tools by id, so the tools are created first. An id may stand in a menu and in
    // the button band at once, and both then share one tool with its caption and state.
    m_bar.tool(QStringLiteral("ID_Fichier"))
        ->setMenuEntries({s("ID_Nouvellebasedegestion"), s("ID_Ouvrirbasedegestion"), s("ID_Fermerbase"), sep,
                          s("ID_OpenEstimate"), sep, s("ID_ExportXL"), s("ID_ImportXL"), sep, s("ID_Exit")});
    m_bar.tool(QStringLiteral("ID_Edition"))
        ->setMenuEntries({s("ID_Supprimer"), s("ID_Editer"), s("ID_Nouveau"), sep, s("ID_Rafraîchirlesdonnées"), sep,
                          s("ID_MoveToStatement")});
    m_bar.tool(QStringLiteral("ID_Configuration"))
        ->setMenuEntries({s("ID_Changerlemotdepasse"), s("ID_Numerosdesdevis"), s("ID_Authorize"), s("ID_ConfigColumns"),
                          s("ID_Rename"), sep, s("ID_Macro")});
    m_bar.tool(QStringLiteral("ID_Tools"))
        ->setMenuEntries({s("ID_BackupNow"), s("ID_BackupSettings"), s("ID_Flush"), s("ID_Optimize")});
    m_bar.tool(QStringLiteral("ID_Help"))->setMenuEntries({s("ID_Aide"), s("ID_Aproposde")});
    m_bar.addBand(QStringLiteral("Menu"), true)
        ->setEntries({s("ID_Fichier"), s("ID_Edition"), s("ID_Configuration"), s("ID_Tools"), s("ID_Help")});
    QStringList buttons = {s("ID_Ouvrirbasedegestion"), s("ID_ExportXL"), s("ID_ImportXL"), s("ID_Macro"), sep,
                           s("ID_Nouveau"), s("ID_Editer"), s("ID_Supprimer"), sep, s("ID_Rafraîchirlesdonnées"),
                           s("ID_ZoomIn"), s("ID_ZoomOut"), sep, s("ID_OpenEstimate"), sep};
    for (int n = 1; n <= 10; ++n)
        buttons << QStringLiteral("ID_Macro%1").arg(n);
    m_bar.addBand(QStringLiteral("Buttons"))->setEntries(buttons);
    m_bar.tool(QStringLiteral("ID_ZoomIn"))->setPicture(QStringLiteral("zoom-in"));
    m_bar.tool(QStringLiteral("ID_ZoomOut"))->setPicture(QStringLiteral("zoom-out"));
    m_bar.tool(QStringLiteral("ID_ZoomIn"))->setShortcut(QKeySequence::ZoomIn);
    m_bar.tool(QStringLiteral("ID_ZoomOut"))->setShortcut(QKeySequence::ZoomOut);
    m_barView = new bar::CommandBarView(m_bar, *this);
    // Clicks on all the tools arrive through this one connection, as an id.
    connect(&m_bar, &bar::CommandBar::toolClick, this, [this](bar::Tool *tool) { ToolClick(tool->id()); });
}

// Gives the tools their texts and puts them in the state without a register. It runs from the
// constructor, so showMacroTools finds m_register null and leaves the macros disabled.
void ManagementWindow::localizeCommandBar()
{
    const bar::RedrawHold hold(m_bar);
    for (const ToolText &text : kTools) {
        bar::Tool *tool = m_bar.tool(s(text.id));
        tool->setCaption(text.caption ? msg(text.caption) : s(text.fixedCaption));
        if (text.toolTip)
            tool->setToolTip(msg(text.toolTip));
    }
    // These captions are placeholders; showMacroTools replaces them for the macros that the bar
    // shows.
    for (int n = 1; n <= 10; ++n)
        m_bar.tool(QStringLiteral("ID_Macro%1").arg(n))->setCaption(QStringLiteral("Macro%1").arg(n));
    // The macro buttons show for the macros the bar's list names.
    for (int n = 1; n <= 10; ++n)
        m_bar.tool(QStringLiteral("ID_Macro%1").arg(n))->setEnabled(false);
    showMacroTools(true);
    m_bar.tool(QStringLiteral("ID_Macro"))->setEnabled(false);
    m_bar.tool(QStringLiteral("ID_MoveToStatement"))->setEnabled(false);
    for (const char *menu : {"ID_Configuration", "ID_Tools"}) {
        m_bar.tool(s(menu))->setVisible(false);
        m_bar.tool(s(menu))->setEnabled(false);
    }
}

// Switches the tools that depend on a register being open. New and open work only without one, the
// commands on its content only with one. Import is off in both states, because tabChanged enables
// it on the clients tab.
void ManagementWindow::applyBaseToolState(bool open)
{
    const bar::RedrawHold hold(m_bar);
    auto set = [this](const char *id, bool enabled) { m_bar.tool(s(id))->setEnabled(enabled); };
    m_bar.tool(QStringLiteral("ID_Fichier"))->setVisible(true);
    set("ID_Fichier", true);
    m_bar.tool(QStringLiteral("ID_Edition"))->setVisible(open);
    set("ID_Edition", open);
    for (const char *id : {"ID_Fermerbase", "ID_Supprimer", "ID_Editer", "ID_Nouveau", "ID_Rafraîchirlesdonnées",
                           "ID_Changerlemotdepasse", "ID_ExportXL", "ID_OpenEstimate"})
        set(id, open);
    set("ID_Nouvellebasedegestion", !open);
    set("ID_Ouvrirbasedegestion", !open);
    set("ID_ImportXL", false);
}

// Completes applyBaseToolState(false) for the tools that function does not touch: the
// configuration and tools menus, zoom and macros. closeRegister therefore calls both.
void ManagementWindow::resetToolsNoBase()
{
    const bar::RedrawHold hold(m_bar);
    m_bar.tool(QStringLiteral("ID_Ouvrirbasedegestion"))->setEnabled(true);
    m_bar.tool(QStringLiteral("ID_Nouvellebasedegestion"))->setEnabled(true);
    for (const char *id : {"ID_Edition", "ID_Configuration", "ID_Tools"}) {
        m_bar.tool(s(id))->setVisible(false);
        m_bar.tool(s(id))->setEnabled(false);
    }
    for (const char *id : {"ID_ZoomIn", "ID_ZoomOut", "ID_Macro"})
        m_bar.tool(s(id))->setEnabled(false);
    for (int n = 1; n <= 10; ++n)
        m_bar.tool(QStringLiteral("ID_Macro%1").arg(n))->setEnabled(false);
}

void ManagementWindow::tabChanged(int tab)
{
    // The tab also changes while the window is built or stands empty, and the tools below must
    // then stay disabled.
    if (!m_register)
        return;
    // Returning to the quotations is the moment to reload them if a change made elsewhere has left
    // them outdated.
    if (tab == 0)
        refreshStaleQuotations();
    const bar::RedrawHold hold(m_bar);
    // These commands work on the quotations grid, so they are enabled on tab 0 alone; import
    // belongs to the clients on tab 1. Moving to statements also needs time tracking switched on
    // in the register.
    for (const char *id : {"ID_ConfigColumns", "ID_OpenEstimate", "ID_ZoomIn", "ID_ZoomOut"})
        m_bar.tool(s(id))->setEnabled(tab == 0);
    m_bar.tool(QStringLiteral("ID_MoveToStatement"))->setEnabled(tab == 0 && m_settings.timeTracking);
    m_bar.tool(QStringLiteral("ID_ImportXL"))->setEnabled(tab == 1);
}

// Compares the id with the known commands in turn and runs the first match; an unknown id does
// nothing. Several branches test m_register, as their dialogs need an open register.
void ManagementWindow::ToolClick(const QString &id)
{
    // The first command closes the splash.
    if (SplashShowing) {
        // The window holds no pointer to the splash, so it is looked for among the application's
        // top-level widgets.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *splash = qobject_cast<Presentation *>(widget))
                splash->close();
        SplashShowing = false;
        SplashClosed = true;
    }
    // Any command but another import or closing may use the quotations.
    if (id != QLatin1String("ID_ImportXL") && id != QLatin1String("ID_Fermerbase") && id != QLatin1String("ID_Exit"))
        refreshStaleQuotations();
    if (id == QLatin1String("ID_Nouvellebasedegestion"))
        newRegister();
    else if (id == QLatin1String("ID_Ouvrirbasedegestion"))
        openRegisterFromDialog();
    else if (id == QLatin1String("ID_Fermerbase"))
        closeRegister();
    else if (id == QLatin1String("ID_Exit")) {
        // close() leads to closeEvent, which calls closeRegister again; the second call returns at
        // once because no register is left.
        closeRegister();
        close();
    } else if (id == QLatin1String("ID_OpenEstimate"))
        openEstimate();
    else if (id == QLatin1String("ID_Numerosdesdevis")) {
        if (m_register) {
            NumberingDialog dialog(m_currentPath, this);
            dialog.exec();
        }
    } else if (id == QLatin1String("ID_ConfigColumns"))
        configureColumns();
    else if (id == QLatin1String("ID_Authorize")) {
        if (m_register) {
            LockDialog dialog(m_currentPath, this);
            dialog.exec();
        }
    } else if (id == QLatin1String("ID_Rename"))
        renameLists();
    else if (id == QLatin1String("ID_Macro")) {
        // The exact id must be tested before the prefix below, since "ID_Macro" also starts with
        // itself and would be taken for a macro without a number.
        if (m_register) {
            ManagementMacros macros(*this);
            kz::MacroDialog dialog(macros, this);
            dialog.exec();
        }
    } else if (id.startsWith(QLatin1String("ID_Macro")) && m_register) {
        bool ok = false;
        // The prefix "ID_Macro" is 8 characters long, so "ID_Macro10" leaves "10", and
        // LaunchAMacro gets 9 because it counts from 0. Anything that is not a number from 1 to 10
        // is ignored.
        const int n = id.mid(8).toInt(&ok);
        if (ok && n >= 1 && n <= 10)
            LaunchAMacro(n - 1);
    } else if (id == QLatin1String("ID_ExportXL"))
        exportGrid();
    else if (id == QLatin1String("ID_BackupNow"))
        backupNow();
    else if (id == QLatin1String("ID_BackupSettings"))
        backupSettings();
    else if (id == QLatin1String("ID_Flush"))
        flush();
    else if (id == QLatin1String("ID_Optimize"))
        optimise();
    else if (id == QLatin1String("ID_ImportXL"))
        importClients();
    else if (id == QLatin1String("ID_MoveToStatement"))
        recordStatementsOfSelection();
    else if (id == QLatin1String("ID_Supprimer"))
        MnueditItem(1);
    else if (id == QLatin1String("ID_Editer"))
        MnueditItem(2);
    else if (id == QLatin1String("ID_Nouveau"))
        MnueditItem(3);
    else if (id == QLatin1String("ID_ZoomIn"))
        zoom(true);
    else if (id == QLatin1String("ID_ZoomOut"))
        zoom(false);
    else if (id == QLatin1String("ID_Changerlemotdepasse"))
        changePassword();
    else if (id == QStringLiteral("ID_Rafraîchirlesdonnées")) {
        // Everything shown is read again: the filter's choices, the quotations and then the four
        // other grids.
        if (m_register) {
            fillFilterLists();
            runQuery();
            fillListGrids();
        }
    } else if (id == QLatin1String("ID_Aide"))
        ShowEnterpriseHelp();
    else if (id == QLatin1String("ID_Aproposde")) {
        CopyRight box(this);
        box.exec();
    }
}

// --- Registers ----------------------------------------------------------------------------

void ManagementWindow::Timer1_Timer()
{
    m_timer1.stop();
    // A register the user opened before the tick stays.
    if (m_register)
        return;
    // The remembered register is opened only if it still exists, and its password is asked for as
    // with a manual opening. Otherwise the user is left to create or choose one.
    const QString path = lastRegisterPath(DataPath);
    if (!path.isEmpty() && db::databaseExists(path)) {
        openRegister(path, true);
        return;
    }
    m_bar.tool(QStringLiteral("ID_Ouvrirbasedegestion"))->setEnabled(true);
    m_bar.tool(QStringLiteral("ID_Nouvellebasedegestion"))->setEnabled(true);
}

// The common message for a register that can't be opened; an empty detail leaves out the blank
// line as well.
void ManagementWindow::refuse(const QString &path, const QString &detail)
{
    showMessage(msg(text::CannotOpen) + QLatin1Char(' ') + path + (detail.isEmpty() ? QString() : QStringLiteral("\n\n") + detail),
                MessageIcon::Critical);
}

void ManagementWindow::newRegister()
{
    FileRequest request;
    request.title = msg(text::NewRegisterTitle);
    request.folder = SecondPath;
    request.filter = msg(text::NewRegisterFilter);
    std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString path = chosen->trimmed();
    // A file name without a suffix gets one: "firm" becomes "firm.kzc", "firm.old" stays. A server
    // location is taken as typed.
    if (!db::isServerLocation(path) && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kzc");
    const QString name = db::isServerLocation(path) ? path : QFileInfo(path).fileName();
    // Creating over an existing register means deleting it first. That is refused for the one open
    // in this window and for one in use elsewhere.
    if (db::databaseExists(path)) {
        // A register in use is never pulled from under its users.
        if (path.compare(m_currentPath, Qt::CaseInsensitive) == 0 || db::databaseInUse(path)) {
            showMessage(msg(text::TheFile) + QLatin1Char(' ') + name + QLatin1Char(' ') + msg(text::RegisterInUse),
                        MessageIcon::Critical);
            return;
        }
        try {
            db::removeDatabase(path);
        } catch (const db::Error &) {
            showMessage(msg(text::TheFile) + QLatin1Char(' ') + name + msg(text::DeletionRefused), MessageIcon::Critical);
            return;
        }
    }
    // The open register is closed only now, so cancelling, a refusal or a failed deletion leaves
    // it open.
    if (m_register)
        closeRegister();
    try {
        CreateManagementDatabase(path);
    } catch (const db::Error &error) {
        showMessage(msg(text::CannotCreate) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        return;
    }
    // The register has just been created here, so no password is asked for.
    openRegister(path, false);
}

void ManagementWindow::openRegisterFromDialog()
{
    // A register last taken from the firm's server, or a second folder on
    // it: the registers of that server folder are offered first.
    const QString lastPath = lastRegisterPath(DataPath);
    QString serverFolder;
    if (db::isServerLocation(lastPath))
        serverFolder = serverFolderOf(lastPath);
    else if (db::isServerLocation(SecondPath.trimmed()))
        serverFolder = SecondPath.trimmed();
    // Trailing slashes go, so the picker gets the folder in one form however it was entered. A
    // location made of slashes alone ends up empty and is skipped.
    while (serverFolder.endsWith(QLatin1Char('/')))
        serverFolder.chop(1);
    if (!serverFolder.isEmpty()) {
        RegisterPicker picker(serverFolder, this);
        picker.exec();
        // A picked register is opened and the method ends. The file dialog below is reached only
        // when the user asks for files or when there is no server folder.
        if (picker.choice() == RegisterPicker::Choice::Register)
            openRegister(picker.location(), true);
        if (picker.choice() != RegisterPicker::Choice::Files)
            return;
    }
    FileRequest request;
    request.title = msg(text::OpenRegisterTitle);
    request.filter = msg(text::OpenRegisterFilter);
    const QString last = lastRegisterPath(DataPath);
    // The file dialog starts on the last register if that was a file, otherwise in the second
    // folder.
    if (!last.isEmpty() && !db::isServerLocation(last)) {
        request.folder = QFileInfo(last).absolutePath();
        request.fileName = QFileInfo(last).fileName();
    } else {
        request.folder = SecondPath;
    }
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    openRegister(chosen->trimmed(), true);
}

// Returns true once the register is open and displayed. All steps that can refuse it work on the
// local pointer, so a return of false releases the new register and leaves the window without one;
// the former register was closed at the start.
bool ManagementWindow::openRegister(const QString &path, bool askPassword)
{
    if (m_register)
        closeRegister();
    std::unique_ptr<reg::ManagementRegister> opened;
    try {
        opened = std::make_unique<reg::ManagementRegister>(path);
    } catch (const db::Error &error) {
        refuse(path, error.description());
        return false;
    }
    try {
        // Runs before the password check and the layout, so both find a register whose oldest
        // layout has been brought up to date.
        upgradeOldestLayout(opened->workspace(), opened->database());
    } catch (const db::Error &error) {
        showMessage(msg(text::CannotUpgrade) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        return false;
    }
    if (askPassword && hasPassword(opened->database())) {
        GetPassword dialog(GetPassword::Mode::Check, this);
        dialog.exec();
        // An empty reply gives up the opening without a message, and the tools go back to the
        // state without a register.
        if (dialog.reply().isEmpty()) {
            opened.reset();
            applyBaseToolState(false);
            resetToolsNoBase();
            return false;
        }
        bool accepted = false;
        try {
            accepted = checkPassword(opened->workspace(), opened->database(), dialog.reply());
        } catch (const db::Error &error) {
            refuse(path, error.description());
            return false;
        }
        if (!accepted) {
            showMessage(msg(text::WrongPassword), MessageIcon::Critical);
            return false;
        }
    }

    // The program's layout of the register: free fields and column set.
    RegisterNames names = readNames(opened->database());
    // Built from the register's own list names, so the joined columns carry the right captions.
    // The set serves both to lay the register out and as the starting point for the saved columns.
    const ColumnSet defaults = defaultColumnSet(names.captions());
    try {
        const LayoutReport report = layOutRegister(opened->workspace(), opened->database(), defaults);
        // The program's own tables, the statements' table with every field of Quotation.
        addProgramTables(opened->workspace(), opened->database(), viewScale());
        // Unknown fields are merely reported; the opening goes on.
        if (!report.unknownFields.isEmpty())
            showMessage(msg(text::UnknownFields) + QLatin1Char(' ') + report.unknownFields.join(QStringLiteral(", ")),
                        MessageIcon::Information);
    } catch (const db::Error &error) {
        showMessage(msg(text::CannotLayOut) + QLatin1Char(' ') + path + QStringLiteral("\n\n") + error.description(),
                    MessageIcon::Critical);
        return false;
    }
    ColumnSet columns = defaults;
    try {
        // A false result is announced and ends this opening, like an error, before any member has
        // changed.
        if (!loadColumnSet(opened->workspace(), opened->database(), columns, defaults)) {
            showMessage(msg(text::ColumnsReset) + QStringLiteral("\n\n") + path, MessageIcon::Exclamation);
            return false;
        }
    } catch (const db::Error &error) {
        refuse(path, error.description());
        return false;
    }

    // From here on the opening counts as successful: the window takes the register over, and the
    // members describing it are set together.
    m_register = std::move(opened);
    m_currentPath = m_lastPath = path;
    m_names = names;
    m_columns = columns;
    m_settings = readSettings(m_register->database());
    // Sort order, grouping and sort column start afresh, so nothing of the previous register's
    // view carries over.
    m_order = {};
    m_groupBySortKey = false;
    m_sortColumn = 0;
    m_columnWidthsChanged = false;
    applyBaseToolState(true);
    // 0 means that no scale is stored, and the grid keeps the one it has.
    if (m_settings.viewScale != 0)
        m_grids[0]->setViewScale(int(m_settings.viewScale));

    setWindowTitle(msg(text::RegisterCaption) + QLatin1Char(' ') + m_currentPath);
    for (int i = 0; i < 3; ++i)
        m_tabs->setTabText(2 + i, m_names.plural[i]);
    // The grids are laid out for the new columns and the filter is filled and reset before
    // runQuery further down, so the first query meets this register's columns and choices.
    layoutGrids();
    fillFilterLists();
    resetFilter(false);
    {
        const bar::RedrawHold hold(m_bar);
        for (const char *id : {"ID_Edition", "ID_Configuration", "ID_Tools"}) {
            m_bar.tool(s(id))->setVisible(true);
            m_bar.tool(s(id))->setEnabled(true);
        }
        for (const char *id : {"ID_ZoomIn", "ID_ZoomOut", "ID_OpenEstimate", "ID_Macro"})
            m_bar.tool(s(id))->setEnabled(true);
        m_bar.tool(QStringLiteral("ID_MoveToStatement"))->setEnabled(m_settings.timeTracking);
    }
    for (sheet::SheetView *grid : m_grids)
        grid->show();
    m_panel->show();
    m_tabs->setEnabled(true);
    m_tabs->setCurrentIndex(0);
    runQuery();
    fillListGrids();
    // Remembered only at the end, so a register that failed to open is not the one Timer1_Timer
    // tries at the next start.
    writeLastRegisterPath(DataPath, m_lastPath);
    return true;
}

// Puts the window back to its empty state, saves what the user changed in the view, releases the
// register and lastly sees to the backup. Without a register it returns at once, so callers need
// not check.
void ManagementWindow::closeRegister()
{
    if (!m_register)
        return;
    applyBaseToolState(false);
    setWindowTitle(msg(text::NoRegisterCaption));
    m_panel->hide();
    for (sheet::SheetView *grid : m_grids)
        grid->hide();
    m_tabs->setCurrentIndex(0);
    m_tabs->setEnabled(false);
    try {
        // Widths are written only if the user changed one. Entries without a position have no
        // column in the grid and keep their stored width.
        if (m_columnWidthsChanged) {
            for (int e = 0; e < kColumnEntries; ++e) {
                ColumnDescriptor &c = m_columns[size_t(e)];
                // The reverse of the division by 256 in the frame preview, rounded to the nearest
                // whole: 10.3 * 256 + 0.5 = 2637.3 is stored as 2637. A hidden column is stored as
                // -1, which gives up its former width.
                if (c.position > 0)
                    c.width = m_books[0]->isColumnHidden(1, c.position)
                                  ? -1
                                  : int(m_books[0]->columnWidth(1, c.position) * 256 + 0.5);
            }
            saveColumnSet(m_register->workspace(), m_register->database(), m_columns);
        }
        m_settings.viewScale = m_grids[0]->viewScale();
        saveSettings(m_register->workspace(), m_register->database(), m_settings);
    } catch (const db::Error &) {
        // Closing goes on: the register keeps its former settings.
    }
    m_columnWidthsChanged = false;
    // Comes after the saving above, which still needs the workspace and the database.
    m_register.reset();
    // The path is copied because the member is cleared here, while the backup still needs it. The
    // backup runs last, when the window no longer holds the register open.
    const QString closed = m_currentPath;
    m_currentPath.clear();
    m_records.clear();
    m_quotationsStale = false;
    m_rowRecords.clear();
    applyBaseToolState(false);
    resetToolsNoBase();
    backUpIfDue(closed);
}

void ManagementWindow::configureColumns()
{
    if (!m_register)
        return;
    ColumnChooser chooser(m_columns, m_register->workspace(), m_register->database(), this);
    chooser.exec();
    // Leaving the chooser without validating keeps the present columns and spares the new layout
    // and query.
    if (!chooser.validated())
        return;
    m_columns = chooser.columns();
    layoutGrids();
    runQuery();
}

void ManagementWindow::renameLists()
{
    if (!m_register)
        return;
    NamingDialog dialog(m_names, m_settings.timeTracking, this);
    dialog.exec();
    if (!dialog.validated())
        return;
    // The names are written before the settings, and an error in either skips the refresh below,
    // so the captions on screen stay as they were.
    try {
        saveNames(m_register->workspace(), m_register->database(), dialog.names());
        m_settings.timeTracking = dialog.timeTracking();
        m_settings.viewScale = viewScale();
        saveSettings(m_register->workspace(), m_register->database(), m_settings);
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical);
        return;
    }
    // Read back from the register rather than taken from the dialog, so the window shows what was
    // really stored.
    m_names = readNames(m_register->database());
    // The joined columns take the lists' singular names.
    const LookupCaptions captions = m_names.captions();
    const QString *named[3] = {&captions.projectKind, &captions.whoQuotes, &captions.whoManages};
    // Entries 11, 12 and 13 are the joined columns for project kind, who quotes and who manages,
    // in the order of the array above. Reordering the column entries means changing this offset
    // too.
    for (int i = 0; i < 3; ++i)
        m_columns[size_t(11 + i)].defaultName = m_columns[size_t(11 + i)].name = *named[i];
    // Time tracking may have been switched in the dialog, so the tool is set again by the same
    // rule as in tabChanged.
    m_bar.tool(QStringLiteral("ID_MoveToStatement"))->setEnabled(m_tabs->currentIndex() == 0 && m_settings.timeTracking);
    // The new names appear in the column headings, the filter and the list grids, so all of them
    // are rebuilt, layout first.
    layoutGrids();
    fillFilterLists();
    runQuery();
    fillListGrids();
}

void ManagementWindow::changePassword()
{
    if (!m_register)
        return;
    // Change mode gets the workspace and the database so that the dialog can work on the register
    // itself; openRegister, in Check mode, passes neither and does the checking on its own.
    GetPassword dialog(GetPassword::Mode::Change, this, &m_register->workspace(), &m_register->database());
    dialog.exec();
}

void ManagementWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window by whatever means passes here, so column widths and settings are saved
    // just as with the close command.
    closeRegister();
    QMainWindow::closeEvent(event);
}

// The scale of the quotations grid stands for the register's; this is the value that gets stored.
int ManagementWindow::viewScale() const
{
    return m_grids[0]->viewScale();
}

} // namespace kz::mgt
