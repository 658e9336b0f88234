// Every tool answers: a contractor with two estimates open switches between
// them with the "Fenêtre" menu, types, saves, copies and pastes lines with
// the keys of his desktop, meets a tool whose part of the suite is not there
// yet and reads so, arranges the windows, asks for help and for the version,
// and closes one estimate, which leaves the window list. A walk over every
// tool of the bar in every view checks that each enabled tool acts or says
// why it cannot.

#include "story.h"

#include "common/command_not_available.h"
#include "common/message_table.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/dispatch_table.h"
#include "estimating/commandbar/later_parts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "common/ui/help_and_about.h"
#include "estimating/startup/main_command_bar.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"
#include "platform/bar/command_bar_view.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace kz;

namespace {

constexpr int kLabel = 1;
const char kMasonry[] = "0101000000000000";
const char kTiling[] = "0102000000000000";
constexpr int kDescription = 4441, kQuantity = 5546, kUnitPrice = 5487;

class DispatchStory : public Story
{
protected:
    bar::CommandBar &bar() { return program().commandBar().bar(); }
    int column(int caption) { return columnHeaded(msg(caption)); }

    // The entries of the window list of the menu "Fenêtre", as shown.
    QStringList windowList()
    {
        QStringList entries;
        const bar::Tool *menu = bar().tool(QStringLiteral("ID_Ecran"));
        for (const QString &id : menu->menuEntries())
            if (const bar::Tool *tool = bar().tool(id); tool && tool->group() == QLatin1String(kWindowListGroup))
                entries << tool->caption().trimmed();
        return entries;
    }
    // Clicks the entry of the window list that reads `caption`.
    void pickWindow(const QString &caption)
    {
        const bar::Tool *menu = bar().tool(QStringLiteral("ID_Ecran"));
        for (const QString &id : menu->menuEntries())
            if (const bar::Tool *tool = bar().tool(id); tool && tool->caption().trimmed() == caption) {
                // The user's click goes through the menu's entry.
                QAction *action = program().commandBar().view().action(id);
                ASSERT_NE(action, nullptr);
                action->trigger();
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no entry " << caption.toStdString();
    }
    // Presses a key of the keyboard in the program's window.
    void press(const QKeySequence &key)
    {
        program().activateWindow();
        QApplication::setActiveWindow(&program());
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &program();
        QTest::keySequence(target, key);
        QCoreApplication::processEvents();
    }
    // A new estimate named `fileName` whose first task is named `task`.
    void newEstimateWithTask(const QString &fileName, const QString &task)
    {
        newEstimate(fileName);
        const QStringList outline = treeOutline();
        ASSERT_EQ(outline.size(), 2) << outline.join('|').toStdString();
        typeInto(rowOfTask(outline[1].trimmed()), kLabel, task);
        clickTask(task);
    }
    QString lastMessage() { return m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1); }
};

// The view tools, and what the walk reaches with them.
struct ViewTool
{
    View view;
    const char *tool;
};
constexpr ViewTool kViewTools[] = {
    {View::A, "ID_Gestionnairedeposte"}, {View::B, "ID_Bordereau"}, {View::T, "ID_Reorganiser"},
    {View::A, "ID_Gestionnairedeposte"}, {View::M, "ID_Minutes"},   {View::A, "ID_Gestionnairedeposte"},
    {View::E, "ID_Feuilled'environnement"}, {View::N, "ID_Nomenclatures"},
};

// Tools that no later part of the suite owns and that do not act yet in
// some view they are enabled in.
constexpr const char *kToolsStillToBuild[] = {
    nullptr,
};

// Tools that have no action in any view: never offered to the user.
constexpr const char *kToolsWithoutAction[] = {
    "ID_Language", "ID_Insérerenvironnement", "ID_Détruireenvironnement", "ID_Posteprécédent",
    "ID_Postesuivant", "ID_Insérercolonne", "ID_Détruirecolonne", "ID_Calculétendu", "ID_Texteétendu",
    "ID_Graphiqueétendu", "ID_Editerletexte",
};

} // namespace

TEST_F(DispatchStory, AToolWithoutAnyActionIsNeverOffered)
{
    startProgram();
    // A tool without any action is never offered, in any view.
    const auto unoffered = [this](const char *where) {
        for (const char *id : kToolsWithoutAction) {
            const bar::Tool *tool = bar().tool(QString::fromUtf8(id));
            EXPECT_FALSE(tool && tool->isVisible() && tool->isEnabled()) << id << " offered " << where;
            EXPECT_EQ(resolveToolClick(QString::fromUtf8(id), WhereAmI()), DispatchOutcome::NoAction) << id;
        }
    };
    unoffered("without an estimate");
    newEstimate(QStringLiteral("Sans action.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    clickTask(treeOutline().value(1).trimmed());
    unoffered("in view A");
    for (const ViewTool &step : kViewTools) {
        showView(step.tool);
        unoffered(step.tool);
    }
}

TEST_F(DispatchStory, EveryEnabledToolOfEveryViewActsOrSaysItIsNotThereYet)
{
    startProgram();
    QSet<QString> notBuilt;
    auto walk = [this, &notBuilt](View view) {
        SCOPED_TRACE(std::string(1, char(view)));
        ASSERT_EQ(WhereAmI(), view);
        int fallbacks = 0, rows = 0;
        for (int i = 0; i < bar().toolCount(); ++i) {
            const bar::Tool &tool = *bar().toolAt(i);
            if (tool.kind() == bar::ToolKind::Menu || tool.kind() == bar::ToolKind::Combo
                || tool.kind() == bar::ToolKind::Label || !tool.isVisible() || !tool.isEnabled())
                continue;
            const DispatchOutcome outcome = resolveToolClick(tool.id(), view);
            EXPECT_NE(outcome, DispatchOutcome::NoAction)
                << tool.id().toStdString() << " is enabled in view " << char(view) << " and does nothing there";
            if (outcome != DispatchOutcome::Fallback) {
                ++rows;
                continue;
            }
            // The fallback says so, naming the tool as the menu does and the
            // part of the suite that brings it.
            const int shown = int(m_prompts->messageTexts().size());
            click(tool.id().toUtf8().constData());
            ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1) << tool.id().toStdString();
            const QString caption = plainCaption(tool.caption().isEmpty() ? tool.toolTip() : tool.caption());
            if (const std::optional<LaterPart> part = laterPartOf(tool.id())) {
                EXPECT_EQ(lastMessage(), laterPartMessage(caption, *part)) << tool.id().toStdString();
                EXPECT_TRUE(lastMessage().contains(laterPartName(*part))) << tool.id().toStdString();
            } else {
                EXPECT_EQ(lastMessage(), msg(9940).arg(caption)) << tool.id().toStdString();
                notBuilt.insert(tool.id());
            }
            EXPECT_TRUE(lastMessage().contains(caption)) << tool.id().toStdString();
            ++fallbacks;
        }
        EXPECT_GT(rows, 0);
        (void)fallbacks;
        // A tool without an action in this view is greyed out or hidden.
        for (const DispatchRow &row : dispatchRows()) {
            const bar::Tool *tool = bar().tool(QString::fromUtf8(row.tool));
            if (tool && tool->kind() != bar::ToolKind::Combo && !rowActsIn(row, view)) {
                EXPECT_FALSE(tool->isVisible() && tool->isEnabled())
                    << row.tool << " has no action in view " << char(view) << " and is offered there";
            }
        }
    };
    walk(View::None);

    newEstimate(QStringLiteral("Tournee.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(treeOutline().value(1).trimmed());
    walk(View::A);
    for (const ViewTool &step : kViewTools) {
        showView(step.tool);
        ASSERT_EQ(window().TheWhereAmI(), step.view) << step.tool;
        walk(step.view);
    }
    // The tools that answer only that they are not available, though no
    // later part of the suite owns them: each is still to be built in this
    // version, and leaves this list when it is.
    QSet<QString> expected;
    for (const char *tool : kToolsStillToBuild)
        if (tool)
            expected.insert(QString::fromUtf8(tool));
    QStringList unexpected, built;
    for (const QString &tool : notBuilt)
        if (!expected.contains(tool))
            unexpected << tool;
    for (const QString &tool : expected)
        if (!notBuilt.contains(tool))
            built << tool;
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(' ').toStdString();
    EXPECT_TRUE(built.isEmpty()) << "built now, leave the list: " << built.join(' ').toStdString();
}

TEST_F(DispatchStory, TheDesktopKeysRunTheirToolsAndATypedCellKeepsItsOwn)
{
    startProgram();
    std::vector<QString> clicked;
    QObject::connect(&bar(), &bar::CommandBar::toolClick, &bar(),
                     [&clicked](bar::Tool *tool) { clicked.push_back(tool->id()); });
    const QString path = newEstimate(QStringLiteral("Clavier.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    clickTask(treeOutline().value(1).trimmed());

    const struct
    {
        QKeySequence::StandardKey key;
        const char *viewTool;
        const char *tool;
    } cases[] = {
        {QKeySequence::Save, "ID_Gestionnairedeposte", "ID_Save"},
        {QKeySequence::HelpContents, "ID_Bordereau", "ID_Aide"},
        {QKeySequence::Copy, "ID_Bordereau", "ID_Copy"},
        {QKeySequence::Copy, "ID_Minutes", "ID_Copy"},
        {QKeySequence::Paste, "ID_Minutes", "ID_Paste"},
        {QKeySequence::Undo, "ID_Minutes", "ID_Annuler"},
        {QKeySequence::Save, "ID_Minutes", "ID_Save"},
    };
    for (const auto &c : cases) {
        showView(c.viewTool);
        clicked.clear();
        const bar::Tool *tool = bar().tool(QString::fromUtf8(c.tool));
        if (!tool->isEnabled() || !tool->isVisible()) {
            ADD_FAILURE() << c.tool << " not available after " << c.viewTool;
            continue;
        }
        grid().setFocus();
        press(QKeySequence(c.key));
        EXPECT_EQ(clicked, std::vector<QString>{QString::fromUtf8(c.tool)}) << c.tool << " after " << c.viewTool;
    }
    // The menus show the keys beside their entries.
    QAction *save = program().commandBar().view().action(QStringLiteral("ID_Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));

    // A cell being typed keeps its editing keys: no tool runs.
    showView("ID_Minutes");
    const int row = grid().activeRow();
    clickCell(row, column(kDescription));
    grid().setFocus();
    QTest::keyClicks(&grid(), QStringLiteral("Sable"));
    ASSERT_TRUE(grid().isEditing());
    clicked.clear();
    press(QKeySequence(QKeySequence::Copy));
    press(QKeySequence(QKeySequence::Undo));
    EXPECT_TRUE(clicked.empty()) << clicked.front().toStdString();
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(DispatchStory, TwoEstimatesThroughTheWindowMenuKeysHelpAboutAndClose)
{
    startProgram();
    newEstimateWithTask(QStringLiteral("Villa Dupont.DVZ"), QStringLiteral("Murs"));
    newEstimateWithTask(QStringLiteral("Garage Martin.DVZ"), QStringLiteral("Charpente"));
    ASSERT_EQ(openWindows(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(windowList(), QStringList({"Villa Dupont", "Garage Martin"}));

    // "Fenêtre" > "Villa Dupont", then back to "Garage Martin".
    pickWindow(QStringLiteral("Villa Dupont"));
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("Murs"));
    pickWindow(QStringLiteral("Garage Martin"));
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("Charpente"));
    EXPECT_TRUE(bar().tool(windowListToolId(CurrentWindowIndex))->isChecked());
    // The menu's check mark, as shown, follows the window picked and the views
    // of each window.
    const auto checkedInMenu = [this] {
        QStringList checked;
        for (const QString &id : bar().tool(QStringLiteral("ID_Ecran"))->menuEntries()) {
            const bar::Tool *tool = bar().tool(id);
            const QAction *action = program().commandBar().view().action(id);
            if (tool && tool->group() == QLatin1String(kWindowListGroup) && action && action->isChecked())
                checked << action->text().trimmed();
        }
        return checked;
    };
    EXPECT_EQ(checkedInMenu(), QStringList({"Garage Martin"}));
    click("ID_Minutes");
    click("ID_Gestionnairedeposte");
    pickWindow(QStringLiteral("Villa Dupont"));
    EXPECT_EQ(checkedInMenu(), QStringList({"Villa Dupont"}));
    EXPECT_EQ(windowList(), QStringList({"Villa Dupont", "Garage Martin"}));
    pickWindow(QStringLiteral("Garage Martin"));
    snapshot("1-window-list");

    // A quantity typed in its minute, saved with Ctrl+S.
    clickTask(QStringLiteral("Charpente"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int first = grid().activeRow();
    typeInto(first, column(kDescription), QStringLiteral("Fermettes"));
    typeInto(first, column(kQuantity), QStringLiteral("12"));
    typeInto(first, column(kUnitPrice), QStringLiteral("85"));
    grid().setFocus();
    const int messages = int(m_prompts->messageTexts().size());
    press(QKeySequence(QKeySequence::Save));
    EXPECT_FALSE(window().estimate().document().NeedToSave) << "saved by Ctrl+S";
    EXPECT_EQ(int(m_prompts->messageTexts().size()), messages) << lastMessage().toStdString();
    const QString garage = dataFile(QStringLiteral("Garage Martin.DVZ"));
    const QList<QStringList> saved =
        archiveRows(garage, QStringLiteral("SELECT Description, Quantity FROM Minute WHERE Description = 'Fermettes'"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].value(1).toDouble(), 12);

    // The line copied with Ctrl+C and pasted below with Ctrl+V.
    clickRowHeading(first);
    grid().setFocus();
    press(QKeySequence(QKeySequence::Copy));
    clickCell(first + 1, column(kDescription));
    grid().setFocus();
    press(QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(shown(first + 1, column(kDescription)), QStringLiteral("Fermettes"));
    EXPECT_EQ(shown(first, column(kDescription)), QStringLiteral("Fermettes"));
    snapshot("2-line-pasted-with-keys");

    // Options > Environnement…: until the options of the estimate are there,
    // the tool says so.
    if (resolveToolClick(QStringLiteral("ID_OPTEnv"), View::M) == DispatchOutcome::Fallback) {
        const int before = int(m_prompts->messageTexts().size());
        click("ID_OPTEnv");
        ASSERT_EQ(int(m_prompts->messageTexts().size()), before + 1);
        EXPECT_EQ(lastMessage(), msg(9940).arg(QStringLiteral("Environnement")));
    }

    // The windows tiled side by side, then one above the other.
    click("ID_Vertical");
    const QList<QMdiSubWindow *> windows = program().mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_FALSE(windows[0]->isMaximized());
    EXPECT_EQ(windows[0]->geometry().top(), windows[1]->geometry().top());
    EXPECT_NE(windows[0]->geometry().left(), windows[1]->geometry().left());
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
    snapshot("3-tiled");
    click("ID_Horizontal");
    EXPECT_EQ(windows[0]->geometry().left(), windows[1]->geometry().left());
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
    click("ID_Cascade");
    EXPECT_NE(windows[0]->geometry().topLeft(), windows[1]->geometry().topLeft());
    click("ID_Pleinécran");
    EXPECT_TRUE(program().mdiArea()->activeSubWindow()->isMaximized());

    // F1: no help is installed on this machine, and it says so.
    const int beforeHelp = int(m_prompts->messageTexts().size());
    press(QKeySequence(QKeySequence::HelpContents));
    ASSERT_EQ(int(m_prompts->messageTexts().size()), beforeHelp + 1);
    EXPECT_EQ(lastMessage(), msg(9941));

    // "?" > "À propos de…" shows the version.
    QStringList about;
    inNextModalWindow([&about](QWidget &box) {
        about = static_cast<CopyRight &>(box).shownTexts();
        snapshotOf(box, "4-about");
        box.close();
    }, "kz::CopyRight");
    click("ID_Aproposde");
    EXPECT_TRUE(about.join('|').contains(QStringLiteral("6.07"))) << about.join('|').toStdString();

    // "Garage Martin" closed: it leaves the window list.
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(windowList(), QStringList({"Villa Dupont"}));
    snapshot("5-one-window-left");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(windowList(), QStringList());
}

TEST_F(DispatchStory, TheCloseKeyClosesTheEstimateAsItsMenuEntrySays)
{
    startProgram();
    std::vector<QString> clicked;
    QObject::connect(&bar(), &bar::CommandBar::toolClick, &bar(),
                     [&clicked](bar::Tool *tool) { clicked.push_back(tool->id()); });
    newEstimate(QStringLiteral("Fermeture.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    clickTask(treeOutline().value(1).trimmed());
    grid().setFocus();
    m_prompts->queueAnswer(MessageAnswer::No);
    clicked.clear();
    press(QKeySequence(QKeySequence::Close));
    EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("ID_Fermerdevis")});
    EXPECT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
}

TEST_F(DispatchStory, OneMinuteAloneThenAllTheMinutesAgainFromTheWindowMenu)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Chantier.DEV"), {{"0100000000000000", 0, ""},
                                                                       {kMasonry, 1, "Maçonnerie"},
                                                                       {kTiling, 2, "Carrelage"}});
    addMinuteLines(path, {{kMasonry, 0, "", "", 0, 0},
                          {kMasonry, 1, "Fondations", "F1", 4, 50},
                          {kMasonry, 2, "Mur en parpaings", "M1", 20, 30},
                          {kTiling, 0, "", "", 0, 0},
                          {kTiling, 1, "Chape", "C1", 12, 15},
                          {kTiling, 2, "Faïence", "F2", 18, 35}});
    openMinuteOf(path, QStringLiteral("Maçonnerie"));
    // The minute of "Maçonnerie", the minute of "Carrelage" after it.
    ASSERT_GT(minuteRowShowing(QStringLiteral("Mur en parpaings")), 0);
    EXPECT_GT(minuteRowShowing(QStringLiteral("Faïence")), 0);
    EXPECT_TRUE(toolPressed("ID_Affichertouteslesminutes"));
    expectDisabled("ID_Affichertouteslesminutes");

    // "Fenêtre" > "Afficher qu'une minute": "Maçonnerie" alone, the cursor
    // on the line it stood on.
    const int wall = minuteRowShowing(QStringLiteral("Mur en parpaings"));
    clickCell(wall, column(kDescription));
    click("ID_Afficherqu'uneminute");
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Chape")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Mur en parpaings")), wall);
    EXPECT_EQ(grid().activeRow(), wall);
    EXPECT_TRUE(toolPressed("ID_Afficherqu'uneminute"));
    expectDisabled("ID_Afficherqu'uneminute");
    snapshot("one-minute");

    // "Afficher toutes les minutes": "Carrelage" follows again.
    click("ID_Affichertouteslesminutes");
    EXPECT_GT(minuteRowShowing(QStringLiteral("Faïence")), 0);
    EXPECT_GT(minuteRowShowing(QStringLiteral("Chape")), 0);
    EXPECT_EQ(grid().activeRow(), wall);
    EXPECT_TRUE(toolPressed("ID_Affichertouteslesminutes"));
    expectDisabled("ID_Affichertouteslesminutes");
    EXPECT_FALSE(toolPressed("ID_Afficherqu'uneminute"));

    // Outside the minute neither entry is offered.
    showView("ID_Gestionnairedeposte");
    for (const char *tool : {"ID_Afficherqu'uneminute", "ID_Affichertouteslesminutes"})
        EXPECT_FALSE(bar().tool(QString::fromUtf8(tool))->isVisible()) << tool;

    // One minute alone again, then the estimate saved, closed and opened
    // again: its lines are all there, the next task's minute following.
    showView("ID_Minutes");
    click("ID_Afficherqu'uneminute");
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence")), 0);
    // The estimate is saved as an archive beside its database.
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    clickTask(QStringLiteral("Maçonnerie"));
    showView("ID_Minutes");
    EXPECT_GT(minuteRowShowing(QStringLiteral("Mur en parpaings")), 0);
    EXPECT_GT(minuteRowShowing(QStringLiteral("Faïence")), 0);
    EXPECT_TRUE(toolPressed("ID_Affichertouteslesminutes"));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber > 0")),
              QList<QStringList>({{QStringLiteral("4")}}));
}

TEST_F(DispatchStory, TheHighlighterSwitchShowsItsColoursOrSaysWhyNotInTheMinute)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Stabilo.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    clickTask(treeOutline().value(1).trimmed());
    const bar::Band *colours = bar().band(QStringLiteral("Marqueurs"));
    ASSERT_NE(colours, nullptr);
    EXPECT_FALSE(colours->isVisible());

    // "Marquage au stabilo" shows the band of the colours, and hides it again.
    click("ID_MarquageauStabilo");
    EXPECT_TRUE(toolPressed("ID_MarquageauStabilo"));
    EXPECT_TRUE(colours->isVisible());
    snapshot("highlighter-colours");
    click("ID_MarquageauStabilo");
    EXPECT_FALSE(toolPressed("ID_MarquageauStabilo"));
    EXPECT_FALSE(colours->isVisible());

    // In the minute too, as long as its lines are not coloured by their
    // selling price.
    showView("ID_Minutes");
    click("ID_MarquageauStabilo");
    EXPECT_TRUE(colours->isVisible());
    click("ID_MarquageauStabilo");
    EXPECT_FALSE(colours->isVisible());

    // The estimate colours its selling-price lines in light yellow: the
    // minute's pen is refused, and says how to have it back.
    showView("ID_Gestionnairedeposte");
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTData", [](QWidget &dialog) {
        // The tab that holds the highlight colours, then "Jaune clair".
        auto *lightYellow = dialog.findChild<QAbstractButton *>(QStringLiteral("Option7_1"));
        ASSERT_TRUE(lightYellow);
        auto *tabs = dialog.findChild<QTabWidget *>();
        ASSERT_TRUE(tabs);
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->widget(tab)->isAncestorOf(lightYellow))
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        ASSERT_TRUE(lightYellow->isVisible());
        // The user clicks the round button itself, at the left of its line.
        QTest::mouseClick(lightYellow, Qt::LeftButton, {}, QPoint(8, lightYellow->height() / 2));
        ASSERT_TRUE(lightYellow->isChecked());
    }));
    showView("ID_Minutes");
    const int shown = int(m_prompts->messageTexts().size());
    click("ID_MarquageauStabilo");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(lastMessage(), msg(3883) + QStringLiteral("\r\n\r\n") + msg(1729));
    EXPECT_FALSE(toolPressed("ID_MarquageauStabilo"));
    EXPECT_FALSE(colours->isVisible());

    // Saved, closed and opened again: the choice holds.
    saveCloseAndReopen(path);
    clickTask(treeOutline().value(1).trimmed());
    showView("ID_Minutes");
    click("ID_MarquageauStabilo");
    EXPECT_EQ(lastMessage(), msg(3883) + QStringLiteral("\r\n\r\n") + msg(1729));
    EXPECT_FALSE(colours->isVisible());
    // Elsewhere the pen is there.
    showView("ID_Gestionnairedeposte");
    click("ID_MarquageauStabilo");
    EXPECT_TRUE(colours->isVisible());
}

TEST_F(DispatchStory, AnEstimateArchivedAndPutBackWithTheCompressionTools)
{
    startProgram();
    const QString dev = estimateFile(QStringLiteral("Archive.DEV"), {{"0100000000000000", 0, ""},
                                                                     {kMasonry, 1, "Maçonnerie"}});
    addMinuteLines(dev, {{kMasonry, 0, "", "", 0, 0}, {kMasonry, 1, "Fondations", "F1", 4, 50}});
    const QString archive = dataFile(QStringLiteral("Archive.DVZ"));

    // "Outils" > "Outils de compression" > "Compresser un devis", the
    // database chosen in the file dialog: the archive takes its place.
    m_prompts->queueFiles(QStringList{dev});
    click("ID_Compresserundevis");
    EXPECT_TRUE(QFileInfo::exists(archive)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dev));
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT Description FROM Minute WHERE LineNumber > 0")),
              QList<QStringList>({{QStringLiteral("Fondations")}}));

    // "Décompresser un devis" on the archive: the database is back, whole.
    m_prompts->queueFiles(QStringList{archive});
    click("ID_Décompresserundevis");
    EXPECT_TRUE(QFileInfo::exists(dev)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(databaseRows(dev, QStringLiteral("SELECT Description FROM Minute WHERE LineNumber > 0")),
              QList<QStringList>({{QStringLiteral("Fondations")}}));
}

// The maintenance tools work on files no window holds: with an estimate open
// the tool says to close it first; with none, that the maintenance program
// is not shipped with this version. Neither message opens anything.
TEST_F(DispatchStory, TheMaintenanceToolAsksToCloseTheEstimatesFirst)
{
    startProgram();
    ASSERT_EQ(WhereAmI(), View::None);
    click("ID_MaintTools");
    ASSERT_FALSE(m_prompts->calls().isEmpty());
    EXPECT_EQ(m_prompts->calls().last().message.text, msg(8757));
    EXPECT_EQ(m_prompts->calls().last().message.title, msg(2189));

    newEstimate(QStringLiteral("Maintenance.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    clickTask(treeOutline().value(1).trimmed());
    ASSERT_EQ(WhereAmI(), View::A);
    const int shown = int(m_prompts->calls().size());
    click("ID_MaintTools");
    ASSERT_EQ(int(m_prompts->calls().size()), shown + 1);
    EXPECT_EQ(m_prompts->calls().last().message.text, msg(2801));
    EXPECT_EQ(m_prompts->calls().last().message.icon, MessageIcon::Exclamation);
    EXPECT_EQ(openWindows(), 1) << "the estimate stays open";
}
