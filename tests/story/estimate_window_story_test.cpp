// A contractor's first hour with an estimate window: the tips of the tree
// come and go as the mouse does, the tree is whole again after a
// reorganisation, a stray text file is told to be no estimate, and
// "Effacer tout" clears the cells chosen in the environment sheet.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/startup/shutdown.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_view.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>

using namespace kz;

namespace {

class EstimateWindowStory : public Story
{
protected:
    // Three levels: "Gros oeuvre" holds "Fondations" (with "Semelles") and "Murs".
    QString threeLevels()
    {
        return estimateFile(QStringLiteral("Maison.DEV"), {{"0100000000000000", 0, ""},
                                                          {"0101000000000000", 1, "Gros oeuvre"},
                                                          {"0101010000000000", 2, "Fondations"},
                                                          {"0101010100000000", 3, "Semelles"},
                                                          {"0101020000000000", 4, "Murs"},
                                                          {"0102000000000000", 5, "Second oeuvre"}});
    }
    void open(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    }
    QModelIndex nodeOf(const QString &text, const QModelIndex &parent = {})
    {
        const QAbstractItemModel &model = *treeView().model();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (index.data().toString() == text)
                return index;
            if (const QModelIndex found = nodeOf(text, index); found.isValid())
                return found;
        }
        return {};
    }
    // The labels a user sees in the tree: the children of collapsed nodes are not.
    QStringList visibleTasks(const QModelIndex &parent = {})
    {
        QStringList labels;
        const QAbstractItemModel &model = *treeView().model();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            labels << index.data().toString();
            if (treeView().isExpanded(index))
                labels << visibleTasks(index);
        }
        return labels;
    }
    // The rows of the tree sheet that show a task (column 10 holds its code).
    int tasksShownInTheSheet()
    {
        const sheet::Workbook &book = estimate().quotation();
        int shown = 0;
        for (int row = 4; row <= book.maxRow(1); ++row)
            shown += book.text(1, row, 10).size() == 16 && !book.isRowHidden(1, row);
        return shown;
    }
    QLabel &tip() { return *window().findChild<QLabel *>(QStringLiteral("MText2")); }
    // The mouse rests on the node `text` of the tree until its tip shows.
    void hover(const QString &text)
    {
        const QPoint at = treeView().visualRect(nodeOf(text)).center();
        QMouseEvent move(QEvent::MouseMove, at, treeView().viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(treeView().viewport(), &move);
        waitUntil([this] { return tip().isVisible(); });
    }
};

} // namespace

TEST_F(EstimateWindowStory, TheTreesTipHidesWhenTheMouseLeavesTheTreeOrACommandRuns)
{
    startProgram();
    open(threeLevels());
    window().resize(1100, 700);
    hover(QStringLiteral("Fondations"));
    ASSERT_TRUE(tip().isVisible());
    EXPECT_TRUE(tip().text().startsWith(QStringLiteral("Fondations")));
    snapshot("tip-1-shown");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(treeView().viewport(), &leave);
    EXPECT_FALSE(tip().isVisible()) << "the mouse left the tree";

    hover(QStringLiteral("Murs"));
    ASSERT_TRUE(tip().isVisible());
    click("ID_Bordereau");
    EXPECT_FALSE(tip().isVisible()) << "a command ran";
    snapshot("tip-2-gone");
}

TEST_F(EstimateWindowStory, TheTreeIsWholeAgainInViewAAfterTheReorganisation)
{
    startProgram();
    open(threeLevels());
    const QStringList everything = {"", "Gros oeuvre", "Fondations", "Semelles", "Murs", "Second oeuvre"};
    ASSERT_EQ(visibleTasks(), everything);
    click("ID_Reorganiser");
    ASSERT_EQ(window().TheWhereAmI(), View::T);
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(visibleTasks(), everything);
    EXPECT_EQ(tasksShownInTheSheet(), 5);
    snapshot("tree-after-reorganisation");

    // A branch the user collapsed stays collapsed, in the tree as in the sheet.
    clickBranchSign(QStringLiteral("Fondations"));
    ASSERT_EQ(tasksShownInTheSheet(), 4);
    click("ID_Reorganiser");
    click("ID_Gestionnairedeposte");
    EXPECT_EQ(visibleTasks(), QStringList({"", "Gros oeuvre", "Fondations", "Murs", "Second oeuvre"}));
    EXPECT_EQ(tasksShownInTheSheet(), 4);
}

TEST_F(EstimateWindowStory, ATextFileNamedLikeAnEstimateIsToldToBeNoEstimate)
{
    startProgram();
    const QString text = dataFile(QStringLiteral("Faux.DEV"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Devis de la maison\r\nMaçonnerie;1200\r\n");
    }
    const QByteArray before = [&] {
        QFile file(text);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    m_prompts->queueFile(text);
    click("ID_Open...");
    EXPECT_EQ(openWindows(), 0);
    const QStringList said = m_prompts->messageTexts();
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(said.first().contains(msg(4857))) << said.first().toStdString();
    EXPECT_FALSE(said.first().contains(msg(3330)));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the file is left as it was";
}

TEST_F(EstimateWindowStory, ClearAllInTheEnvironmentViewClearsTheCellsChosen)
{
    startProgram();
    open(threeLevels());
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    // The first sheet of the environment, the build-up, is the user's own.
    QTabBar &tabs = window().sheetTabs();
    ASSERT_GT(tabs.count(), 0);
    clickSheetTab(tabs.tabText(0));
    sheet::Workbook &environment = estimate().workbook(1);
    const int sheetNumber = grid().sheet();
    typeInto(30, 2, QStringLiteral("Note du chantier"));
    typeInto(31, 2, QStringLiteral("12,5"));
    ASSERT_EQ(environment.text(sheetNumber, 30, 2), QStringLiteral("Note du chantier"));
    clickCell(30, 2);
    clickCell(31, 3, true);
    ASSERT_TRUE(toolEnabled("ID_EffacerToutENV"));
    click("ID_EffacerToutENV");
    EXPECT_EQ(environment.text(sheetNumber, 30, 2), QString());
    EXPECT_EQ(environment.text(sheetNumber, 31, 2), QString());
    EXPECT_FALSE(environment.format(sheetNumber, 31, 2).locked);
    EXPECT_EQ(estimate().document().NeedToSave, -1);
    snapshot("environment-cleared");
}

// Nothing changed: quitting asks nothing and the estimate's file, archive
// or plain database, stays as it was.
TEST_F(EstimateWindowStory, QuittingWithoutAChangeLeavesTheEstimatesFileAsItWas)
{
    startProgram();
    for (const char *name : {"Garage.DVZ", "Atelier.DEV"}) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        const QString path = file.endsWith(QLatin1String(".DVZ"))
                           ? newEstimate(file)
                           : estimateFile(file, {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Dalle"}});
        if (file.endsWith(QLatin1String(".DEV")))
            open(path);
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        // The new archive is saved; the plain database, which a save would
        // turn into an archive, is only opened and closed once.
        if (file.endsWith(QLatin1String(".DVZ")))
            click("ID_Save");
        click("ID_Fermerdevis");
        ASSERT_EQ(openWindows(), 0);
        ASSERT_TRUE(QFile::exists(path));
        auto bytes = [&path] {
            QFile stored(path);
            stored.open(QIODevice::ReadOnly);
            return stored.readAll();
        };
        const QByteArray saved = bytes();
        ASSERT_FALSE(saved.isEmpty());

        open(path);
        const QStringList tasks = treeOutline();
        clickTask(tasks.value(1).trimmed());
        click("ID_Minutes");
        click("ID_Gestionnairedeposte");
        click("ID_Bordereau");
        m_prompts->clear();
        for (int i = 0; i < 5; ++i)
            m_prompts->queueAnswer(MessageAnswer::No);
        KeepRunningAfterQuit = true;
        click("ID_Quitter");
        KeepRunningAfterQuit = false;
        EXPECT_EQ(openWindows(), 0);
        EXPECT_EQ(m_prompts->messageTexts(), QStringList()) << "nothing to save, nothing asked";
        EXPECT_TRUE(bytes() == saved) << "the file is left as it was";
    }
}
