#include "tree_row_writer.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

constexpr int kPaintingRow = 7;  // "Peinture" on the tree sheet
constexpr int kPaintingBill = 13; // and on the bill
const QString kPainting = QStringLiteral("0102000000000000");

// Loads the small tree after `change` was made to the record of "Peinture".
class TreeRowWriter : public ::testing::Test
{
protected:
    EstimateContext &load(const QString &change, const db::Params &params = {})
    {
        const QString path = bed.makePricedEstimate(QStringLiteral("Rows%1.DEV").arg(++loaded), kSmallTree);
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            database.execute(QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(change),
                             db::Params(params) << kPainting);
        }
        estimate = std::make_unique<EstimateContext>(bed.registerEstimate(path));
        EmulateFormLoading(*estimate);
        return *estimate;
    }
    db::Value field(const char16_t *name)
    {
        db::Recordset rs = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT * FROM WordProc WHERE WPRIndex = ?"), {kPainting});
        return rs.value(QStringView(name));
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> estimate;
    int loaded = 0;
};

TEST_F(TreeRowWriter, AForcedUnitPriceIsShownBoldRedOnItsFill)
{
    sheet::Workbook &book = load(QStringLiteral("WPRForcedMode = -1, WPRForcedPricePerUnit = 75")).quotation();
    EstimateWindowTestBed::calculate(*estimate); // the loading rebuilt the window
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice), 75);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::TotalPrice), 225);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::Forced), -1);
    const sheet::CellFormat tree = book.format(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice);
    EXPECT_TRUE(tree.bold);
    EXPECT_EQ(tree.fontColor, qRgb(255, 0, 0));
    EXPECT_EQ(tree.patternForeground, qRgb(255, 255, 0));
    EXPECT_FALSE(tree.locked);
    EXPECT_TRUE(book.format(kBillSheet, kPaintingBill, 5).bold);
}

TEST_F(TreeRowWriter, AForcedModeWithoutForcedValuesIsCorrected)
{
    sheet::Workbook &book = load(QStringLiteral("WPRForcedMode = -1, WPRForcedCoeff = NULL, "
                                              "WPRForcedPricePerUnit = NULL, WPRForcedTotalPrice = NULL")).quotation();
    EstimateWindowTestBed::calculate(*estimate); // the loading rebuilt the window
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice), 10);
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::Forced), 0);
    EXPECT_FALSE(field(u"WPRForcedMode").toBool());
}

TEST_F(TreeRowWriter, StaleTotalsShowNotAvailableUpTheTree)
{
    sheet::Workbook &book = load(QStringLiteral("WPRDataIsWrong = -1")).quotation();
    EXPECT_EQ(book.text(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice), QStringLiteral("#N/A"));
    EXPECT_EQ(book.text(kTreeSheet, kPaintingRow, TreeColumn::LevelTotalBase + 2), QStringLiteral("#N/A"));
    EXPECT_EQ(book.text(kTreeSheet, 3, TreeColumn::TotalPrice), QStringLiteral("#N/A"));
    EXPECT_EQ(book.number(kTreeSheet, 4, TreeColumn::TotalPrice), 250); // the other branch is unaffected
}

TEST_F(TreeRowWriter, TheOwnerIsShownUpToItsMark)
{
    const struct { const char *owner; const char *shown; } cases[] = {
        {"Vavize[\\Lyon", "Vavize"}, {"Vavize", "Vavize"},
    };
    for (const auto &c : cases) {
        sheet::Workbook &book = load(QStringLiteral("TheTaskOwner = ?"), {QString::fromLatin1(c.owner)}).quotation();
        EXPECT_EQ(book.text(kTreeSheet, kPaintingRow, TreeColumn::Owner), QString::fromLatin1(c.shown));
    }
}

TEST_F(TreeRowWriter, ALinkedFollowerIsWhiteAndLocked)
{
    sheet::Workbook &book = load(
        QStringLiteral("WPRBordText02 = 'LINKED', WPRBordText01 = '0101010000000000', WPRBordValue01 = 3.7")).quotation();
    EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, TreeColumn::LinkGroup), 3);
    const sheet::CellFormat price = book.format(kTreeSheet, kPaintingRow, TreeColumn::UnitPrice);
    EXPECT_EQ(price.patternForeground, qRgb(255, 255, 255));
    EXPECT_TRUE(price.locked);
}

TEST_F(TreeRowWriter, TheRootsPriceCellsAreLockedOtherParentsAreNot)
{
    sheet::Workbook &book = load(QStringLiteral("WPRCoeff = 0")).quotation();
    for (int column = TreeColumn::UnitPrice; column <= TreeColumn::Coefficient; ++column) {
        EXPECT_TRUE(book.format(kTreeSheet, 3, column).locked) << column;
        EXPECT_FALSE(book.format(kTreeSheet, 4, column).locked) << column;
    }
}

TEST_F(TreeRowWriter, BillCoefficientModeGivesNoSellingPriceWithoutQuantity)
{
    EstimateContext &context = load(QStringLiteral("WPRQuantity = 0, WPRPVAfterCoeffs = 90"));
    context.window().EnvirWord = 0x800;
    int billRow = kPaintingBill;
    X_PullBasicDataInSheet1(context, kPaintingRow, true, billRow, true);
    sheet::Workbook &book = context.quotation();
    for (int column = TreeColumn::SellingUnit; column <= TreeColumn::ForcedSellingTotal; ++column)
        EXPECT_EQ(book.number(kTreeSheet, kPaintingRow, column), 0) << column;
    EXPECT_EQ(billRow, kPaintingBill);
}

} // namespace
} // namespace kz
