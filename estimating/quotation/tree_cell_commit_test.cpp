#include "tree_cell_commit.h"
#include "quotation_settings.h"

#include "estimating/estimate/quotation_layout.h"
#include "task_record.h"
#include "common/number_text.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/recalc/recalc_state.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The small tree's rows: root 3, "Gros oeuvre" 4, "Fondations" 5, "Murs" 6, "Peinture" 7.
class QuotationCommit : public ::testing::Test
{
protected:
    EstimateContext &load()
    {
        const QString name = QStringLiteral("Commit%1.DEV").arg(++m_estimates);
        const int slot = bed.registerEstimate(bed.makePricedEstimate(name, kSmallTree));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
        quotationSettings(*context).RoundedQtyInBordereau = 3;
        bed.prompts().clear();
        return *context;
    }

    // Types `typed` into (sheet, row, column) of the task at `position`, as
    // the end of an edit does; returns what the grid stores.
    QString type(int sheetNumber, int row, int column, int position, const QString &typed, qint16 *cancel = nullptr)
    {
        tree::TreeModel &catalog = context->Catalog();
        catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(position)));
        ReadInformation(*context, false);
        context->setQuotationCursor({sheetNumber, row, column});
        QString text = typed;
        qint16 refused = 0;
        CommitQuotationCell(*context, text, refused, row);
        if (cancel)
            *cancel = refused;
        return text;
    }

    db::Value field(int position, const char *name)
    {
        db::Recordset task = context->WPRObject().openRecordset(
            QStringLiteral("SELECT %1 FROM WordProc WHERE WPRPosOnScreen = ?").arg(QLatin1String(name)), {position});
        return task.value(0);
    }

    QStringList messages() { return bed.prompts().messageTexts(); }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
    int m_estimates = 0;
};

QString local(const char *number)
{
    return DotToDecimalSeparator(QString::fromLatin1(number));
}

TEST_F(QuotationCommit, TypedEntriesOfTheTreeSheet)
{
    const struct {
        int row, column;
        const char *typed;
        QString stored;          // what the grid keeps
        const char *field;       // the field written, read back
        db::Value value;
        const char *message;     // the first message shown, "" for none
    } cases[] = {
        // A formula typed into a quantity keeps only its value.
        {7, 4, "=2*3", QStringLiteral("6"), "WPRQuantity", 6.0, ""},
        {7, 4, "2,5", local("2.5"), "WPRQuantity", 2.5, ""},
        {7, 4, "1.25", local("1.25"), "WPRQuantity", 1.25, ""},
        {7, 4, "-2", QStringLiteral("3"), "WPRQuantity", 3.0, "<5375>"},
        {7, 4, "trois", QStringLiteral("=3"), "WPRQuantity", 3.0, "trois <4866>"},
        {7, 4, "inf", QStringLiteral("=3"), "WPRQuantity", 3.0, "inf <4866>"},
        {7, 4, " 1 250,5 ", local("1250.5"), "WPRQuantity", 1250.5, ""},
        {3, 4, "2", QStringLiteral("1"), "WPRQuantity", 1.0, "<4244>"},
        {7, 5, "12,5", QStringLiteral("12,5"), "WPRForcedPricePerUnit", 12.5, ""},
        {7, 6, "40.5", QStringLiteral("40.5"), "WPRForcedTotalPrice", 40.5, ""},
        // A coefficient is the factor from cost to selling price; the record
        // keeps the margin rate it gives (1,25: 20 % of the selling price).
        {7, 7, "1,25", QStringLiteral("1,25"), "WPRForcedCoeff", 20.0, ""},
        {7, 7, "0,8", QStringLiteral("0,8"), "WPRForcedCoeff", double(float(-25.0)), ""},
        // One the prices cannot honour is refused and nothing is written.
        {7, 7, "25", QStringLiteral("25"), "WPRForcedCoeff", db::Value(), "<9996>"},
        {7, 7, "0", QStringLiteral("0"), "WPRForcedCoeff", db::Value(), "<9996>"},
        // Letters typed into a forced price are refused: the price goes back to the minute's.
        {7, 5, "douze", local("10.000000"), "WPRForcedPricePerUnit", db::Value(), "douze <4866>"},
        {7, 1, "Peinture \"mate\"", QStringLiteral("Peinture \"mate\""), "WPRLabel",
         QStringLiteral("Peinture \"mate\""), ""},
        {7, 1, "  Peinture des murs  ", QStringLiteral("Peinture des mu"), "WPRLabel",
         QStringLiteral("Peinture des mu"), "<1360>"},
        {7, 3, "mètres carrés", QStringLiteral("mètres car"), "WPRUnit", QStringLiteral("mètres car"), "<1361>"},
        // Numbers read as every sheet reads them: a mixed fraction, a
        // negative amount in accountants' brackets.
        {7, 4, "1 3/4", local("1.75"), "WPRQuantity", 1.75, ""},
        {7, 4, "0 1/2", local("0.5"), "WPRQuantity", 0.5, ""},
        {7, 4, "(2)", QStringLiteral("3"), "WPRQuantity", 3.0, "<5375>"},
        {7, 5, "(1 234,50)", QStringLiteral("(1 234,50)"), "WPRForcedPricePerUnit", -1234.5, ""},
        {7, 7, "1 1/4", QStringLiteral("1 1/4"), "WPRForcedCoeff", 20.0, ""},
        // A date is no quantity.
        {7, 4, "15 janvier 2024", QStringLiteral("=3"), "WPRQuantity", 3.0, "15 janvier 2024 <4866>"},
        {7, 4, "3/4", QStringLiteral("=3"), "WPRQuantity", 3.0, "3/4 <4866>"},
        // A label or a unit that looks like a number or a date stays the
        // text typed: the grid gets it with the apostrophe of a text.
        {7, 1, "(12)", QStringLiteral("'(12)"), "WPRLabel", QStringLiteral("(12)"), ""},
        {7, 1, "3/4", QStringLiteral("'3/4"), "WPRLabel", QStringLiteral("3/4"), ""},
        {7, 1, "janvier 2024", QStringLiteral("'janvier 2024"), "WPRLabel", QStringLiteral("janvier 2024"), ""},
        {7, 1, "(note)", QStringLiteral("(note)"), "WPRLabel", QStringLiteral("(note)"), ""},
        {7, 3, "1/2", QStringLiteral("'1/2"), "WPRUnit", QStringLiteral("1/2"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        load();
        const int position = positionOfTreeSheetRow(c.row);
        EXPECT_EQ(type(kTreeSheet, c.row, c.column, position, QString::fromUtf8(c.typed)), c.stored);
        EXPECT_EQ(field(position, c.field), c.value);
        EXPECT_EQ(messages().value(0), QString::fromUtf8(c.message));
        if (c.column == 4) {
            EXPECT_FALSE(context->quotation().hasFormula(kTreeSheet, c.row, 4));
        }
        context.reset();
    }
}

TEST_F(QuotationCommit, ForcingMarksTheTaskAndAskForTheDeferredRollUp)
{
    load();
    EXPECT_EQ(type(kTreeSheet, 5, 5, 2, QStringLiteral("120")), QStringLiteral("120"));
    EXPECT_TRUE(field(2, "WPRForcedMode").toBool());
    EXPECT_EQ(context->quotation().number(kTreeSheet, 5, TreeColumn::Forced), -1);
    EXPECT_TRUE(quotationEditState(*context).deferredRollUpDue);
    // Clearing the forced price puts the minute's price back and unforces the task.
    EXPECT_EQ(type(kTreeSheet, 5, 5, 2, QString()), local("100.000000"));
    EXPECT_FALSE(field(2, "WPRForcedMode").toBool());
    EXPECT_TRUE(field(2, "WPRForcedPricePerUnit").isNull());
}

TEST_F(QuotationCommit, TheDeferredRollUpAfterAForcedPriceUpdatesTheTotals)
{
    load();
    EstimateWindowTestBed::calculate(*context); // the loading rebuilt the window
    context->window().GlobalPVIsWrong = 0;
    type(kTreeSheet, 5, 5, 2, QStringLiteral("120"));
    ASSERT_TRUE(quotationEditState(*context).deferredRollUpDue);
    runDeferredRollUp(*context);
    EXPECT_FALSE(quotationEditState(*context).deferredRollUpDue);
    // The computed cost stays 100 x 2 + 50 x 1 + 10 x 3; the forced one is 120 x 2 + 50 + 30.
    EXPECT_EQ(field(0, "WPRTotalPrice").toDouble(), 280.0);
    EXPECT_EQ(field(0, "WPRForcedTotalPrice").toDouble(), 320.0);
    EXPECT_EQ(field(1, "WPRForcedTotalPrice").toDouble(), 290.0);
    EXPECT_EQ(context->quotation().number(kTreeSheet, 3, TreeColumn::TotalPrice), 320.0);
    EXPECT_EQ(context->window().GlobalPVIsWrong, 0);
}

TEST_F(QuotationCommit, AQuantityTypedInTheTreeRollsUpWhateverThePriceMode)
{
    load();
    for (const qint16 mode : {qint16(0), qint16(2)}) {
        SCOPED_TRACE(mode);
        context->window().GlobalPVIsWrong = 0;
        context->window().PVMode = mode;
        // Outside mode 2 the selling prices are out of date until the roll-up has run.
        type(kTreeSheet, 6, 4, 3, mode == 0 ? QStringLiteral("4") : QStringLiteral("5"));
        EXPECT_EQ(context->window().GlobalPVIsWrong, mode == 0 ? -1 : 0);
        ASSERT_TRUE(quotationEditState(*context).deferredRollUpDue);
        runDeferredRollUp(*context);
        QTest::qWait(1); // the window's idle moment: the records written, the current task read
        EXPECT_EQ(context->window().GlobalPVIsWrong, 0);
        // "Murs" (50 a unit) follows its new quantity into the estimate's total.
        EXPECT_EQ(field(3, "WPRTotalPrice").toDouble(), mode == 0 ? 200.0 : 250.0);
        EXPECT_EQ(field(0, "WPRTotalPrice").toDouble(), mode == 0 ? 430.0 : 480.0);
    }
}

// The window's roll-up tells the price roll-up when a global or a
// selling-price calculation runs: the first run of the calculation gives an
// option ("Gros oeuvre", typed 2) its quantity 0 and marks what lies inside
// it; any other run leaves it as typed.
TEST_F(QuotationCommit, ARollUpWithinACalculationGivesTheOptionsQuantityZeroOncePerCalculation)
{
    const struct {
        const char *name;
        qint16 global, sellingPrice, markedBefore;
        double quantity;
        int inside;
        qint16 markedAfter;
    } cases[] = {
        {"outside a calculation", 0, 0, 0, 2, 0, 0},
        {"global calculation", -1, 0, 0, 0, 3, -1},
        {"selling-price calculation", 0, -1, 0, 0, 3, -1},
        {"options already marked by this calculation", -1, 0, -1, 2, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load();
        context->WPRObject().execute(
            QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1, WPRQuantity = 2 WHERE WPRPosOnScreen = 1"));
        RecalcState &recalc = recalcState(*context);
        recalc.FromCalculGlobal = c.global;
        recalc.FromCalculPR = c.sellingPrice;
        recalc.SetOptionsOk = c.markedBefore;
        context->window().InternalQTIsOk = 0;
        rollUpWindowPrices(*context, true);
        EXPECT_EQ(field(1, "WPRQuantity").toDouble(), c.quantity);
        EXPECT_EQ(field(2, "WPRIsAnOption").toInt(), c.inside);
        EXPECT_EQ(recalc.SetOptionsOk, c.markedAfter);
        recalc.FromCalculGlobal = recalc.FromCalculPR = recalc.SetOptionsOk = 0;
    }
}

TEST_F(QuotationCommit, ATooLongEntryIsRefused)
{
    load();
    qint16 cancel = 0;
    type(kTreeSheet, 7, 1, 4, QString(251, QLatin1Char('x')), &cancel);
    EXPECT_EQ(cancel, -1);
    EXPECT_EQ(messages().value(0), QStringLiteral("<4426>\r\r<6626>"));
    EXPECT_EQ(field(4, "WPRLabel").toString(), QStringLiteral("Peinture"));
}

TEST_F(QuotationCommit, APriceTypedOnATaskWithSubTasksIsSpreadOverItsLeaves)
{
    load();
    EstimateWindowTestBed::calculate(*context); // the loading rebuilt the window
    rollUpWindowPrices(*context, true);
    quotationEditState(*context).EditedParentCode = QStringLiteral("0101000000000000");
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    qint16 cancel = 0;
    // "Gros oeuvre" costs 250 (200 + 50): typing 500 doubles each leaf.
    type(kTreeSheet, 4, 5, 1, QStringLiteral("500"), &cancel);
    EXPECT_EQ(cancel, -1);
    EXPECT_EQ(field(2, "WPRForcedPricePerUnit").toDouble(), 200.0);
    EXPECT_EQ(field(3, "WPRForcedPricePerUnit").toDouble(), 100.0);
    EXPECT_EQ(field(1, "WPRForcedTotalPrice").toDouble(), 500.0);
    EXPECT_TRUE(quotationEditState(*context).EditedParentCode.isEmpty());
}

// Delete in a price or coefficient cell of a task with sub-tasks takes the
// forced values of that branch's leaves away, after a question; the leaves
// of other branches keep theirs.
TEST_F(QuotationCommit, DeleteOnATaskWithSubTasksUnforcesItsLeavesAfterAQuestion)
{
    load();
    EstimateWindowTestBed::calculate(*context);
    for (int row : {5, 6, 7})
        type(kTreeSheet, row, 5, positionOfTreeSheetRow(row), QStringLiteral("30"));
    type(kTreeSheet, 6, 7, 3, QStringLiteral("1,5"));
    bed.prompts().clear();
    context->quotation().setCurrentSheet(kTreeSheet);
    const auto deleteIn = [this](int column, MessageAnswer answer) {
        bed.prompts().queueAnswer(answer);
        EXPECT_TRUE(QuotationDeleteKey(*context, 4, column));
    };

    deleteIn(5, MessageAnswer::No);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("<1009>")});
    EXPECT_EQ(field(2, "WPRForcedPricePerUnit").toDouble(), 30.0) << "No keeps every forced price";

    deleteIn(6, MessageAnswer::Yes);
    EXPECT_TRUE(field(2, "WPRForcedPricePerUnit").isNull());
    EXPECT_FALSE(field(2, "WPRForcedMode").toBool());
    EXPECT_TRUE(field(3, "WPRForcedPricePerUnit").isNull());
    EXPECT_TRUE(field(3, "WPRForcedMode").toBool()) << "its forced coefficient stays in force";
    EXPECT_EQ(field(4, "WPRForcedPricePerUnit").toDouble(), 30.0) << "another branch";
    EXPECT_EQ(context->quotation().number(kTreeSheet, 5, TreeColumn::Forced), 0) << "the row is written again";

    deleteIn(7, MessageAnswer::Yes);
    EXPECT_EQ(messages().value(2), QStringLiteral("<3087>"));
    EXPECT_TRUE(field(3, "WPRForcedCoeff").isNull());
    EXPECT_FALSE(field(3, "WPRForcedMode").toBool());
    EXPECT_TRUE(field(4, "WPRForcedMode").toBool());
}

TEST_F(QuotationCommit, AUnitPriceGoesToTheOtherTasksOfItsLinkGroup)
{
    load();
    EstimateWindowTestBed::calculate(*context); // the loading rebuilt the window
    sheet::Workbook &book = context->quotation();
    for (const auto &[row, group] : {std::pair{5, 2}, std::pair{6, 2}, std::pair{7, 3}})
        book.setNumber(kTreeSheet, row, TreeColumn::LinkGroup, group);
    type(kTreeSheet, 5, 5, 2, QStringLiteral("80"));
    EXPECT_EQ(book.number(kTreeSheet, 6, TreeColumn::UnitPrice), 80.0);
    EXPECT_EQ(book.number(kTreeSheet, 7, TreeColumn::UnitPrice), 10.0);
    // With bill coefficients there are no links.
    context->window().EnvirWord = 0x800;
    type(kTreeSheet, 5, 5, 2, QStringLiteral("90"));
    EXPECT_EQ(book.number(kTreeSheet, 6, TreeColumn::UnitPrice), 80.0);
}

// The bill's rows: "Fondations" 7, "Murs" 9, "Peinture" 13.
TEST_F(QuotationCommit, TypedEntriesOfTheBill)
{
    load();
    context->window().GlobalPVIsWrong = 0;
    sheet::Workbook &book = context->quotation();
    // A quantity goes to the tree sheet and leaves selling prices out of date.
    EXPECT_EQ(type(kBillSheet, 9, 4, 3, QStringLiteral("3")), QStringLiteral("=Arborescence!D6"));
    EXPECT_EQ(field(3, "WPRQuantity").toDouble(), 3.0);
    EXPECT_EQ(book.number(kTreeSheet, 6, 4), 3.0);
    EXPECT_EQ(context->window().GlobalPVIsWrong, -1);
    EXPECT_FALSE(quotationEditState(*context).deferredRollUpDue);
    // A forced price goes to the record and the tree; the bill shows its formula again.
    EXPECT_EQ(type(kBillSheet, 9, 5, 3, QStringLiteral("55")), QStringLiteral("=Arborescence!E6"));
    EXPECT_EQ(field(3, "WPRForcedPricePerUnit").toDouble(), 55.0);
    EXPECT_EQ(book.number(kTreeSheet, 6, 5), 55.0);
    EXPECT_TRUE(book.format(kBillSheet, 9, 5).bold);
    // A label on a task row.
    EXPECT_EQ(type(kBillSheet, 9, 1, 3, QStringLiteral("Cloisons")), QStringLiteral("=Arborescence!A6"));
    EXPECT_EQ(field(3, "WPRLabel").toString(), QStringLiteral("Cloisons"));
    EXPECT_EQ(book.text(kTreeSheet, 6, 1), QStringLiteral("Cloisons"));
    EXPECT_EQ(context->Catalog().text(context->Catalog().node(nodeKeyOfPosition(3))), QStringLiteral("Cloisons"));
    // A description stays in the bill, recorded in the task's memo.
    EXPECT_EQ(type(kBillSheet, 9, 2, 3, QStringLiteral("Briques de 20")), QStringLiteral("Briques de 20"));
    EXPECT_EQ(field(3, "WPRLabel").toString(), QStringLiteral("Cloisons"));
    EXPECT_TRUE(field(3, "WPRDataMemo").toString().contains(QStringLiteral("Briques de 20")));
    // One that looks like a date stays the text typed.
    EXPECT_EQ(type(kBillSheet, 9, 2, 3, QStringLiteral("15 mars")), QStringLiteral("'15 mars"));
    EXPECT_EQ(book.text(kBillSheet, 9, 2), QStringLiteral("15 mars"));
    // A price in accountants' brackets is a negative price.
    EXPECT_EQ(type(kBillSheet, 9, 5, 3, QStringLiteral("(5)")), QStringLiteral("=Arborescence!E6"));
    EXPECT_EQ(field(3, "WPRForcedPricePerUnit").toDouble(), -5.0);
}

} // namespace
} // namespace kz
