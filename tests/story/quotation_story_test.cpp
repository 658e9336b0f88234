// A contractor works on the quotation sheet of a small estimate: throws away
// the forced minute prices, collapses a branch of the tree, and finds what
// the window shows and what the saved file holds as left.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/startup/rorev.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_view.h"

#include <QFile>
#include <QTest>

using namespace kz;

namespace {

constexpr int kLabel = 1, kQuantity = 4, kUnitPrice = 5, kTotal = 6;

class QuotationStory : public Story
{
protected:
    // A new estimate "Gros oeuvre" > "Fondations" (3 x 100) and "Murs" (2 x 50).
    QString makePricedEstimate(const QString &fileName)
    {
        startProgram();
        const QString path = newEstimate(fileName);
        const QString proposed = treeOutline().value(1).trimmed();
        typeInto(rowOfTask(proposed), kLabel, QStringLiteral("Gros oeuvre"));
        clickTask(QStringLiteral("Gros oeuvre"));
        addSubTask("ID_Nouveausous-poste", QStringLiteral("Fondations"), QStringLiteral("3"), QStringLiteral("100"));
        addSubTask("ID_Nouveauposte", QStringLiteral("Murs"), QStringLiteral("2"), QStringLiteral("50"));
        EXPECT_TRUE(waitForWindow());
        return path;
    }

    void addSubTask(const char *tool, const QString &label, const QString &quantity, const QString &price)
    {
        click(tool);
        const int row = rowOfTask(selectedTask());
        ASSERT_GT(row, 3) << m_prompts->messageTexts().join('|').toStdString();
        typeInto(row, kLabel, label);
        typeInto(rowOfTask(label), kQuantity, quantity);
        typeInto(rowOfTask(label), kUnitPrice, price);
    }

    double total(const QString &label) { return estimate().quotation().number(1, rowOfTask(label), kTotal); }
};

} // namespace

TEST_F(QuotationStory, RemovingTheForcedMinutePricesLeavesEveryPriceToRecalculate)
{
    const QString path = makePricedEstimate(QStringLiteral("Forcés.DVZ"));
    ASSERT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 300);
    ASSERT_DOUBLE_EQ(total(QStringLiteral("Murs")), 100);

    // "No" changes nothing.
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Danslesminutes");
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("Fondations")), kTotal), QStringLiteral("300,00"));

    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Danslesminutes");
    // No stale price stays on screen: every task shows "#N/A" until the next calculation.
    for (const QString &label : {QStringLiteral("Fondations"), QStringLiteral("Murs")}) {
        EXPECT_EQ(shown(rowOfTask(label), kUnitPrice), QStringLiteral("#N/A")) << label.toStdString();
        EXPECT_EQ(shown(rowOfTask(label), kTotal), QStringLiteral("#N/A")) << label.toStdString();
    }
    EXPECT_EQ(shown(3, kTotal), QStringLiteral("#N/A")) << "the total line follows";

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QList<QStringList> marks = archiveRows(
        path, QStringLiteral("SELECT DISTINCT m.Unit, w.WPRDataIsWrong FROM Minute m JOIN WordProc w "
                             "ON w.WPRIndex = m.TaskIndex WHERE m.LineNumber = 0 AND w.WPRLabel IN ('Fondations', 'Murs')"));
    EXPECT_EQ(marks, (QList<QStringList>{{QStringLiteral("RECALC!"), QStringLiteral("-1")}}));
}

TEST_F(QuotationStory, ACollapsedBranchIsSavedAndOpensCollapsed)
{
    const QString path = makePricedEstimate(QStringLiteral("Branches.DVZ"));
    clickTask(QStringLiteral("Gros oeuvre"));
    QTest::keyClick(&treeView(), Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid().workbook()->isRowHidden(1, rowOfTask(QStringLiteral("Fondations"))))
        << "the sheet hides the rows of the collapsed branch";

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    const QList<QStringList> states = archiveRows(
        path, QStringLiteral("SELECT WPRLabel, WPRFullPath FROM WordProc WHERE WPRLabel IN "
                             "('Gros oeuvre', 'Fondations') ORDER BY WPRIndex"));
    EXPECT_EQ(states, (QList<QStringList>{{QStringLiteral("Gros oeuvre"), QStringLiteral("Collapsed")},
                                          {QStringLiteral("Fondations"), QStringLiteral("Expanded")}}));
    // Without a link group the estimate keeps the common file version.
    EXPECT_EQ(archiveRows(path, QStringLiteral("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = 'VersionIdentifier'")),
              (QList<QStringList>{{QStringLiteral("603")}}));

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    const QAbstractItemModel &model = *treeView().model();
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, QStringLiteral("Gros oeuvre"), 1,
                                              Qt::MatchRecursive | Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(treeView().isExpanded(found.first())) << "the branch opens as it was left";
    EXPECT_TRUE(estimate().quotation().isRowHidden(1, rowOfTask(QStringLiteral("Fondations"))));
}

TEST_F(QuotationStory, CollapsingABranchBringsTheTaskAndTheToolsOfItsRow)
{
    makePricedEstimate(QStringLiteral("Outils.DVZ"));
    // A label typed on the tree sheet: the cursor stays on its cell, and the
    // clipboard tools the edit held wait for the next move.
    typeInto(rowOfTask(QStringLiteral("Murs")), kLabel, QStringLiteral("Murs porteurs"));
    settle();
    ASSERT_EQ(selectedTask(), QStringLiteral("Murs porteurs"));
    ASSERT_FALSE(toolEnabled("ID_Copy"));

    clickBranchSign(QStringLiteral("Gros oeuvre"));
    EXPECT_TRUE(grid().workbook()->isRowHidden(1, rowOfTask(QStringLiteral("Murs porteurs"))));
    EXPECT_EQ(selectedTask(), QStringLiteral("Gros oeuvre"));
    EXPECT_EQ(grid().activeRow(), rowOfTask(QStringLiteral("Gros oeuvre")));
    for (const char *tool : {"ID_Copy", "ID_Paste", "ID_Effacer"})
        EXPECT_TRUE(toolEnabled(tool)) << tool << " follows the branch's row";
    // The cut tool has no action on the tree sheet: it stays disabled there.
    EXPECT_FALSE(toolEnabled("ID_Cut"));
    snapshot("collapsed_branch");
}

TEST_F(QuotationStory, ASavedEstimateOpensAsSavedAndARebuildWaitsForTheCalculation)
{
    const QString path = makePricedEstimate(QStringLiteral("Rebâti.DVZ"));
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();

    // Opened again, the estimate shows what was saved: its stored sheets come
    // back as they were, nothing is left to recalculate.
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("Fondations")), kTotal), QStringLiteral("300,00"));
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("Murs")), kTotal), QStringLiteral("100,00"));
    EXPECT_EQ(shown(3, kTotal), QStringLiteral("400,00"));

    // Taking the forced prices out of the bill rebuilds the window: every
    // price waits for the calculation, which the user then runs.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Danslebordereau");
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("Fondations")), kUnitPrice), QStringLiteral("#N/A"));
    EXPECT_EQ(shown(3, kTotal), QStringLiteral("#N/A"));
    click("ID_SommePR");
    for (const QString &label : {QStringLiteral("Fondations"), QStringLiteral("Murs")})
        EXPECT_NE(shown(rowOfTask(label), kUnitPrice), QStringLiteral("#N/A")) << label.toStdString();
    EXPECT_NE(shown(3, kTotal), QStringLiteral("#N/A"));
    EXPECT_DOUBLE_EQ(total(QStringLiteral("Fondations")), 0) << "its minute has no price";
}

// The quantities and prices of the bill stand where a new estimate put them,
// however often it is saved, reopened and rebuilt.
TEST_F(QuotationStory, TheBillsAlignmentsOfANewEstimateStayThroughSavingAndRebuilding)
{
    const QString path = makePricedEstimate(QStringLiteral("Alignés.DVZ"));
    auto expectAligned = [this](const char *when) {
        SCOPED_TRACE(when);
        const sheet::Workbook &book = estimate().quotation();
        int row = 0;
        for (int r = kFirstTaskRow; r <= book.lastRow(kBillSheet) && row == 0; ++r)
            if (book.text(kBillSheet, r, BillColumn::Label).trimmed() == QLatin1String("Fondations"))
                row = r;
        ASSERT_GT(row, 0);
        EXPECT_EQ(book.format(kBillSheet, row, kQuantity).horizontal, sheet::HorizontalAlignment::Center);
        EXPECT_EQ(book.format(kBillSheet, row, kUnitPrice).horizontal, sheet::HorizontalAlignment::Right);
    };
    expectAligned("new");
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    expectAligned("reopened");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Danslebordereau");
    expectAligned("rebuilt");
}

TEST_F(QuotationStory, TheTreeShowsWholeTaskLabelsInEveryView)
{
    startProgram();
    newEstimate(QStringLiteral("Largeur.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    const QString label = QStringLiteral("Terrassements");
    typeInto(rowOfTask(treeOutline().value(1).trimmed()), kLabel, label);
    ASSERT_EQ(treeOutline().value(1).trimmed(), label) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(label);
    click("ID_Nouveausous-poste");
    const QString deeper = QStringLiteral("Semelles beton");
    typeInto(rowOfTask(selectedTask()), kLabel, deeper);
    for (const char *view : {"ID_Gestionnairedeposte", "ID_Bordereau"}) {
        showView(view);
        for (const QString &text : {label, deeper}) {
            const QAbstractItemModel &model = *treeView().model();
            const QModelIndexList found =
                model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchRecursive | Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << view;
            const QRect shown = treeView().visualRect(found.first());
            const int needed = treeView().fontMetrics().horizontalAdvance(text);
            EXPECT_LE(shown.left() + needed, treeView().viewport()->width())
                << view << ": " << text.toStdString() << " is cut";
        }
    }
}

TEST_F(QuotationStory, EveryTaskShowsItsPricesInTheSameFormat)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Formats.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString first = treeOutline().value(1).trimmed();
    typeInto(rowOfTask(first), kQuantity, QStringLiteral("1"));
    typeInto(rowOfTask(first), kUnitPrice, QStringLiteral("100"));
    clickTask(first);
    click("ID_Nouveauposte");
    const QString second = selectedTask();
    ASSERT_NE(second, first);
    typeInto(rowOfTask(second), kQuantity, QStringLiteral("1"));
    typeInto(rowOfTask(second), kUnitPrice, QStringLiteral("10,5"));
    ASSERT_TRUE(waitForWindow());
    // What the user reads on the tree sheet, then on the bill, in the
    // window where the task was made and once the estimate is reopened.
    const auto pricesOf = [this](const QString &label) {
        const int treeRow = rowOfTask(label);
        const int billRow = int(estimate().quotation().number(1, treeRow, 12));
        QStringList texts{shown(treeRow, kUnitPrice), shown(treeRow, kTotal)};
        click("ID_Bordereau");
        texts << shown(billRow, kUnitPrice) << shown(billRow, kTotal);
        click("ID_Gestionnairedeposte");
        return texts;
    };
    const QStringList firstPrices{"100,00", "100,00", "100,00", "100,00"};
    const QStringList secondPrices{"10,50", "10,50", "10,50", "10,50"};
    EXPECT_EQ(pricesOf(first), firstPrices);
    EXPECT_EQ(pricesOf(second), secondPrices);

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_EQ(pricesOf(first), firstPrices);
    EXPECT_EQ(pricesOf(second), secondPrices);
}

TEST_F(QuotationStory, TheNumberColumnKeepsFifteenCharactersAndTheBillShowsNumberThenDesignation)
{
    startProgram();
    newEstimate(QStringLiteral("Numéros.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    constexpr int kDesignation = 2;
    const int row = rowOfTask(treeOutline().value(1).trimmed());
    // Typed into the number column, a long text is refused past 15
    // characters: the user is told, and the tree shows what was kept.
    typeInto(row, kLabel, QStringLiteral("Terrassement et fondations"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(1360)});
    const QString number = QStringLiteral("Terrassement et");
    EXPECT_EQ(treeOutline().value(1).trimmed(), number);
    // The whole text has its place in the designation column.
    const QString designation = QStringLiteral("Terrassement et fondations en rigole");
    typeInto(rowOfTask(number), kDesignation, designation);
    EXPECT_EQ(shown(rowOfTask(number), kDesignation), designation);
    EXPECT_EQ(treeOutline().value(1).trimmed(), number);

    // The bill shows the number in its first column and the designation beside it.
    const int billRow = int(estimate().quotation().number(1, rowOfTask(number), 12));
    click("ID_Bordereau");
    EXPECT_EQ(shown(billRow, kLabel), number);
    EXPECT_EQ(shown(billRow, kDesignation), designation);
    EXPECT_EQ(treeOutline().value(1).trimmed(), number);
}

namespace {

// An estimate of forty lots, more than the window shows at once.
class LongEstimateStory : public QuotationStory
{
protected:
    static constexpr int kLots = 40;

    void openLongEstimate()
    {
        startProgram();
        const QString path = estimateFile(QStringLiteral("Lots.DEV"), {{"0100000000000000", 0, ""}});
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            for (int lot = 1; lot <= kLots; ++lot)
                database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                                "WPRQuantity, WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, "
                                                "WPRForcedMode, WPRCoeff, WPRDataIsWrong) "
                                                "VALUES (?, ?, ?, 'u', 1, 0, 0, 0, 0, 0, 0)"),
                                 {childTaskCode(kRootTaskCode, lot), lot, lotLabel(lot)});
            database.close();
        }
        // The user keeps the program window low: a dozen lots in sight.
        program().resize(1200, 480);
        m_prompts->queueFile(path);
        click("ID_Open...");
        waitForWindow();
    }

    static QString lotLabel(int lot) { return QStringLiteral("Lot %1").arg(lot, 2, 10, QLatin1Char('0')); }

    // The tree sheet's row of the task the user reads at the top of the tree.
    int rowOfTreeTop()
    {
        tree::TreeView &tree = treeView();
        for (int x = 0; x < tree.viewport()->width(); x += 4) {
            const QModelIndex index = tree.indexAt(QPoint(x, 1));
            if (index.isValid()) {
                const QString label = index.data().toString().trimmed();
                return label.isEmpty() ? kFirstTaskRow : rowOfTask(label); // the root has no label
            }
        }
        return 0;
    }

    bool taskInSightOfTree(const QString &label)
    {
        tree::TreeView &tree = treeView();
        const QModelIndexList found = tree.model()->match(tree.model()->index(0, 0), Qt::DisplayRole, label, 1,
                                                          Qt::MatchRecursive | Qt::MatchExactly);
        return !found.isEmpty() && tree.viewport()->rect().contains(tree.visualRect(found.first()));
    }

    bool rowInSightOfSheet(int row) { return grid().rangeToTwips({row, kQuantity, row, kQuantity}).shown; }
};

} // namespace

TEST_F(LongEstimateStory, TheTreeSheetScrollsWithTheTree)
{
    openLongEstimate();
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(treeOutline().size(), kLots + 1);
    ASSERT_FALSE(taskInSightOfTree(lotLabel(30))) << "the window is too low to show every lot";
    EXPECT_EQ(grid().topRow(), 1) << "with the tree at its top, the captions show above the root";
    // The sheet's first row is the task at the top of the tree, or the
    // captions' row when that task is the root.
    const auto sheetTopFollowingTree = [this] { return rowOfTreeTop() <= 3 ? 1 : rowOfTreeTop(); };

    // The user walks down the sheet with the arrow key to the thirtieth lot:
    // the tree follows and scrolls, and the sheet's first row is the task at
    // the top of the tree.
    clickCell(rowOfTask(lotLabel(1)), kQuantity);
    for (int lot = 1; lot < 30; ++lot)
        QTest::keyClick(&grid(), Qt::Key_Down);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(selectedTask(), lotLabel(30));
    EXPECT_TRUE(taskInSightOfTree(lotLabel(30)));
    EXPECT_GT(rowOfTreeTop(), rowOfTask(lotLabel(1)));
    EXPECT_EQ(grid().topRow(), sheetTopFollowingTree());
    EXPECT_TRUE(rowInSightOfSheet(rowOfTask(lotLabel(30))));
    snapshot("tree_sheet_scrolled_down");

    // A click on the second lot, back up the sheet: both come back up together.
    clickCell(rowOfTask(lotLabel(2)), kQuantity);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(selectedTask(), lotLabel(2));
    EXPECT_TRUE(taskInSightOfTree(lotLabel(2)));
    EXPECT_EQ(grid().topRow(), sheetTopFollowingTree());
    EXPECT_TRUE(rowInSightOfSheet(rowOfTask(lotLabel(2))));
}

TEST_F(QuotationStory, AnEstimateThatLostItsRootOpensWithANewOneTheNextTime)
{
    startProgram();
    // A colleague's estimate whose root task record was lost.
    const QString path = estimateFile(QStringLiteral("Sans racine.DEV"),
                                      {{"0101000000000000", 0, "Gros oeuvre"}, {"0102000000000000", 1, "Toiture"}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(openWindows(), 0) << "the tree cannot be built: the opening stops";
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(msg(6753)));

    // The program gave it a new root: it opens the next time, its positions
    // made right once the user agrees.
    m_prompts->queueAnswer(MessageAnswer::Ok);
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(treeOutline(), (QStringList{QString(), QStringLiteral("  Gros oeuvre"), QStringLiteral("  Toiture")}));
}

// An estimate saved by an older version whose quotation sheet reached far
// below its tasks opens with the sheet ending at its last task: the down
// arrow on the last task stays there instead of running into empty rows.
TEST_F(QuotationStory, AnOpenedEstimatesSheetEndsAtItsLastTask)
{
    const QString path = makePricedEstimate(QStringLiteral("Ancien.DVZ"));
    // As the older version left the stored workbook.
    estimate().quotation().setMaxRow(kTreeSheet, 400);
    estimate().quotation().setMaxRow(kBillSheet, 600);
    saveCloseAndReopen(path);

    const int last = rowOfTask(QStringLiteral("Murs"));
    clickCell(last - 1, kQuantity);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(grid().activeRow(), last);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(grid().activeRow(), last) << "no row below the last task";
    EXPECT_EQ(estimate().quotation().maxRow(kTreeSheet), last);
    EXPECT_EQ(estimate().quotation().maxRow(kBillSheet),
              int(estimate().quotation().number(kBillSheet, 1, kBillLastRowCell)));

    // Saved again, the file keeps the trimmed sheets.
    saveCloseAndReopen(path);
    EXPECT_EQ(estimate().quotation().maxRow(kTreeSheet), last);
}
