// A contractor prices a variant of his estimate: he opens the quantity
// simulations of the task manager, shows their columns in the tree, keeps
// the present quantities as set 1, types other quantities into set 2 and
// makes set 2 the estimate's quantities. Saved, closed and opened again, the
// columns are still shown, the quantities are set 2's and set 1 still holds
// the first ones.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/alternate_quantities_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

using namespace kz;

namespace {

constexpr int kFirstSetColumn = 42;

class AlternateQuantitiesStory : public Story
{
protected:
    QString villa()
    {
        const QString path = estimateFile(QStringLiteral("Villa.DEV"), {{"0100000000000000", 0, ""},
                                                                         {"0101000000000000", 1, "Gros oeuvre"},
                                                                         {"0101010000000000", 2, "Fondations"},
                                                                         {"0101020000000000", 3, "Murs"}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 4 WHERE WPRLabel = 'Fondations'"));
        database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 12 WHERE WPRLabel = 'Murs'"));
        database.close();
        return path;
    }

    // Opens the simulations from the bar and, once its controls are ready,
    // does `act` in it, then closes it.
    void inSimulations(const std::function<void(Simulations &)> &act)
    {
        inNextModalWindow(
            [act](QWidget &window) {
                auto &dialog = static_cast<Simulations &>(window);
                // Its buttons (Close too) wait a moment after it shows.
                EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isReady(); }, 15000));
                act(dialog);
                dialog.closeButton()->click();
            },
            "kz::Simulations");
        click("ID_Simulation");
    }

    const sheet::Workbook &book() { return window().estimate().quotation(); }
    bool setColumnsShown()
    {
        return !book().isColumnHidden(kTreeSheet, kFirstSetColumn) && book().maxColumn(kTreeSheet) >= kFirstSetColumn + 4;
    }
};

} // namespace

TEST_F(AlternateQuantitiesStory, ASecondSetOfQuantitiesBecomesTheEstimatesAndStaysSo)
{
    startProgram();
    m_prompts->queueFile(villa());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    const int fondations = rowOfTask(QStringLiteral("Fondations"));
    const int murs = rowOfTask(QStringLiteral("Murs"));
    ASSERT_GT(fondations, 0);
    EXPECT_FALSE(setColumnsShown());

    // The columns shown, the present quantities kept as set 1.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inSimulations([](Simulations &dialog) {
        dialog.showColumns()->click();
        dialog.button(5)->click();
    });
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(1435) + QStringLiteral("1\r\r") + msg(6099)}));
    EXPECT_TRUE(setColumnsShown());
    snapshot("1-simulation-columns");
    EXPECT_EQ(shown(fondations, kFirstSetColumn), shown(fondations, TreeColumn::Quantity));
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, murs, kFirstSetColumn), 12);

    // Set 2 typed in, then made the estimate's quantities.
    typeInto(fondations, kFirstSetColumn + 1, QStringLiteral("6"));
    typeInto(murs, kFirstSetColumn + 1, QStringLiteral("15"));
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inSimulations([](Simulations &dialog) { dialog.button(1)->click(); });
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(1434) + QStringLiteral("2\r\r") + msg(6099)}));
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, fondations, TreeColumn::Quantity), 6);
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, murs, TreeColumn::Quantity), 15);

    // Asked again and answered no: nothing changes.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    inSimulations([](Simulations &dialog) { dialog.button(0)->click(); });
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, fondations, TreeColumn::Quantity), 6);

    // Saved, closed, opened again.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Villa.DVZ"))));
    EXPECT_TRUE(setColumnsShown());
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, fondations, TreeColumn::Quantity), 6);
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, murs, TreeColumn::Quantity), 15);
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, fondations, kFirstSetColumn), 4);
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, murs, kFirstSetColumn), 12);
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, murs, kFirstSetColumn + 1), 15);
    const QList<QStringList> stored = archiveRows(dataFile(QStringLiteral("Villa.DVZ")),
                                                  QStringLiteral("SELECT WPRQuantity, TheAlternateQty1 FROM WordProc "
                                                                 "WHERE WPRLabel = 'Fondations'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front(), QStringList({QStringLiteral("6"), QStringLiteral("4")}));

    // Hidden again from the dialog.
    inSimulations([](Simulations &dialog) { dialog.showColumns()->click(); });
    EXPECT_FALSE(setColumnsShown());
}

// The working file refuses a change of "Murs", the last task: set 2 made the
// quantities leaves every task and the tree as they were, and says so.
TEST_F(AlternateQuantitiesStory, ASetTheDatabaseRefusesHalfWayChangesNoTask)
{
    startProgram();
    m_prompts->queueFile(villa());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const int fondations = rowOfTask(QStringLiteral("Fondations"));
    const int murs = rowOfTask(QStringLiteral("Murs"));
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inSimulations([](Simulations &dialog) {
        dialog.showColumns()->click();
        dialog.button(6)->click(); // the quantities kept as set 2
    });
    typeInto(fondations, kFirstSetColumn + 1, QStringLiteral("6"));
    typeInto(murs, kFirstSetColumn + 1, QStringLiteral("15"));

    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(window().estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused BEFORE UPDATE OF WPRQuantity ON WordProc "
                           "WHEN OLD.WPRLabel = 'Murs' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inSimulations([](Simulations &dialog) { dialog.button(1)->click(); });
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told.last().startsWith(msg(8642))) << told.last().toStdString();
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, fondations, TreeColumn::Quantity), 4);
    EXPECT_DOUBLE_EQ(book().number(kTreeSheet, murs, TreeColumn::Quantity), 12);
    db::Recordset stored = window().estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT WPRQuantity FROM WordProc WHERE WPRLabel = 'Fondations'"), {}, db::RecordsetType::Snapshot);
    ASSERT_FALSE(stored.eof());
    EXPECT_DOUBLE_EQ(stored.value(0).toDouble(), 4) << "the task before the refused one kept its quantity";
}
