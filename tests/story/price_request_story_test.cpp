// From the browser of his price list a contractor raises the prices of one
// supplier by 5 % with a modification request; the other supplier's
// articles keep theirs, and each changed article carries his name. A
// colleague whose rights leave prices alone ("RWEP") has the same request
// refused, and nothing changes.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/estimatewindow/modification_dialog.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kz {
namespace {

// Drives the modification request dialog from an open article browser and checks the outcome by
// querying the database files directly. The fixture writes a small list with two DUPONT articles
// and one MARTIN article, and the tests set the global user and open the browser on that list. A
// handler queued beforehand then fills in and runs the dialog while it is modal, leaving its
// target text in the fixture. Folder slot and user are globals shared with the program under test,
// so they must be set before the browser opens.
class PriceRequestStory : public Story
{
protected:
    QString priceList()
    {
        // Slot 1 is the same index the tests pass to openArticleDatabase, so the file made here is
        // the one the browser finds.
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable[1]);
        PathIndex = 1;
        return makeArticleDatabase(PathTable[1], QStringLiteral("Prive.kzb"),
                                   {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 12.4},
                                    {"Rail 48", "R48", "RAILS", "", "DUPONT", 3.1},
                                    {"Vis TTPC", "VIS", "VIS", "", "MARTIN", 5}});
    }
    static QList<QStringList> rows(const QString &path, const QString &sql) { return databaseRows(path, sql); }
    // The request typed and run in the dialog the browser's tool opens; the
    // panel read and closed once the run is over.
    void runRequest(ListArtMatrix &browser, const QString &request)
    {
        // The handler has to be queued before the tool is clicked, because it acts on the dialog
        // while that click is still being served.
        inNextModalWindow([this, request](QWidget &window) {
            auto *dialog = qobject_cast<ModifAuto *>(&window);
            ASSERT_NE(dialog, nullptr);
            if (chooseTargetFirst)
                chooseTargetFirst(*dialog);
            // Read after the optional choice, so it holds the target the request will really run
            // on.
            target = dialog->targetBox().text();
            // Key clicks add to whatever the box already holds, so it is emptied first.
            dialog->requestBox().clear();
            QTest::keyClicks(&dialog->requestBox(), request);
            // Owned by the dialog, so polling cannot outlive it. It starts before the run buttons
            // are clicked and looks every 20 ms for the stop button bearing the text that marks
            // the end.
            auto *closer = new QTimer(dialog);
            QObject::connect(closer, &QTimer::timeout, dialog, [this, dialog] {
                if (dialog->stopButton().isVisible() && dialog->stopButton().text() == msg(415)) {
                    result = dialog->resultText();
                    dialog->stopButton().click();
                }
            });
            closer->start(20);
            dialog->button(5).click();
            dialog->button(8).click();
        }, "kz::ModifAuto");
        // The request tool is one of edit mode's.
        clickTool(browser, "ID_EditMode");
        settle();
        clickTool(browser, "ID_Request");
        settle();
    }
    QString raiseDupont() const
    {
        // The field %4 stands on both sides of the assignment, and the factor is built with the
        // program's own decimal separator: 1 followed by a comma and 05 where that is a comma.
        return QStringLiteral(" %1 %2 = \"DUPONT\" %3 %4 = %4 * 1%5 ;")
            .arg(msg(5979), msg(656), msg(974), msg(695), DecimalSeparator + QStringLiteral("05"));
    }
    QString target, result;
    // Left empty, the dialog keeps the target it opened with.
    std::function<void(ModifAuto &)> chooseTargetFirst;
};

TEST_F(PriceRequestStory, ARequestRaisesOneSuppliersPricesAndMarksTheArticles)
{
    startProgram();
    const QString path = priceList();
    CurrentUser = QStringLiteral("Paul");
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Prive.kzb"));
    m_prompts->clear();
    runRequest(browser, raiseDupont());
    EXPECT_EQ(target, QStringLiteral("Prive.kzb ; "));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    // 12.4 * 1.05 gives 13.02 and 3.1 * 1.05 gives 3.255; rounding hides floating-point residue.
    // The name is stored in capitals although the user is Paul, and coalesce turns a missing mark
    // into an empty text.
    EXPECT_EQ(rows(path, QStringLiteral("SELECT Description, round(HardPrice, 3), coalesce(LastUserInformation, '') "
                                        "FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "13.02", "PAUL"}, {"Rail 48", "3.255", "PAUL"}, {"Vis TTPC", "5", ""}}));
    EXPECT_TRUE(browser.isVisible()) << "the browser comes back on its database";
    CurrentUser.clear();
}

TEST_F(PriceRequestStory, PricesStayOutOfReachOfAColleagueWithoutPriceRights)
{
    startProgram();
    const QString path = priceList();
    QFile rights(PathTable[1] + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    // The name is padded to 50 characters, then come five rights of five characters, with RWEP in
    // the second.
    rights.write(QStringLiteral("PAUL").leftJustified(50).toLatin1() + "RW   RWEP RW   RW   RO   ");
    // Closing flushes the record to disk before the browser is opened.
    rights.close();
    CurrentUser = QStringLiteral("PAUL");
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Prive.kzb"));
    m_prompts->clear();
    runRequest(browser, raiseDupont());
    // Exactly one message is expected, and the assertion stops the test before the text is
    // examined.
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(6926)));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT round(HardPrice, 3) FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"12.4"}, {"3.1"}, {"5"}}));
    CurrentUser.clear();
}

// Over two price lists of the folder chosen with the target button: DUPONT's
// prices rise in both, and the end tells what became of each list.
TEST_F(PriceRequestStory, ARequestOverTwoListsTellsWhatBecameOfEach)
{
    startProgram();
    const QString path = priceList();
    const QString other = makeArticleDatabase(PathTable[1], QStringLiteral("Negoce.kzb"),
                                              {{"Plaque BA13", "BA13-N", "PLAQUES", "", "DUPONT", 11}});
    CurrentUser = QStringLiteral("Paul");
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Prive.kzb"));
    const auto chooseBoth = [](ModifAuto &dialog) {
        // Queued before the click below, since the picker is modal: the timer fires inside the
        // picker's own event loop, where it is the active modal window.
        QTimer::singleShot(0, [] {
            auto *picker = qobject_cast<GetMultiBases *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            for (int n = 0; n < picker->databaseList().count(); ++n)
                picker->databaseList().item(n)->setSelected(true);
            picker->accept();
        });
        dialog.button(0).click();
    };
    m_prompts->clear();
    chooseTargetFirst = chooseBoth;
    runRequest(browser, raiseDupont());
    // The lists are reported by name, not in order of creation, with the number of articles
    // changed: one in Negoce, two in Prive.
    const QString summary = msg(7024) + QStringLiteral("\n\nNegoce.kzb : 1 ") + msg(7025) + QStringLiteral("\nPrive.kzb : 2 ")
                            + msg(7025);
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{summary});
    // 11 * 1.05 gives 11.55.
    EXPECT_EQ(rows(other, QStringLiteral("SELECT round(HardPrice, 3) FROM Articles")), (QList<QStringList>{{"11.55"}}));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT round(HardPrice, 3) FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"13.02"}, {"3.255"}, {"5"}}));
    CurrentUser.clear();
}

} // namespace
} // namespace kz
