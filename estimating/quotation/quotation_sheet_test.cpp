#include "quotation_build.h"
#include "quotation_settings.h"
#include "estimating/estimate/quotation_layout.h"
#include "quotation_templates.h"
#include "common/estimatefile/row_memo.h"
#include "estimating/tasktree/row_memo_records.h"
#include "vat_rows.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "window_rebuild.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(QuotationTemplates, BothTemplatesHoldTheTreeSheetAndTheBill)
{
    QTemporaryDir folder;
    ASSERT_TRUE(writeQuotationTemplates(folder.path() + QLatin1Char('/')));
    for (const QString &name : {kQuotationTemplateName, kBufferTemplateName}) {
        sheet::Workbook book;
        ASSERT_EQ(book.read(folder.path() + QLatin1Char('/') + name), sheet::SheetError::None) << name.toStdString();
        ASSERT_EQ(book.sheetCount(), 2);
        EXPECT_EQ(book.sheetName(1), QStringLiteral("Arborescence"));
        EXPECT_EQ(book.sheetName(2), QStringLiteral("Edition"));
    }
}

TEST(VatRows, TheOptionTextGivesTheReservedRows)
{
    const struct { const char *text; int previous; int freeBottomLines; bool reindex; } cases[] = {
        {"", 0, 0, false},           {"0000000000", 2, 0, true},   {"1000000000", 0, 2, true},
        {"1010000005", 2, 7, true},  {"1010000000", 2, 2, false},  {"0010000003", 3, 3, false},
        {"10100000xx", 0, 2, true},  {"1010", 7, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EstimateContext estimate(0);
        quotationSettings(estimate).TVAEuroString = QString::fromLatin1(c.text);
        quotationSettings(estimate).FreeBottomLines = c.previous;
        bool reindex = false;
        CheckTVAAndEuro(estimate, reindex);
        EXPECT_EQ(quotationSettings(estimate).FreeBottomLines, c.freeBottomLines);
        EXPECT_EQ(reindex, c.reindex);
    }
}

class QuotationSheet : public ::testing::Test
{
protected:
    EstimateContext &load(const QString &vatOption = {})
    {
        const int slot = bed.registerEstimate(bed.makePricedEstimate(QStringLiteral("Bill.DEV"), kSmallTree));
        context = std::make_unique<EstimateContext>(slot);
        context->document().options.texts.insert(QStringLiteral("TVA_Euro_String"), vatOption);
        context->document().options.numbers.insert(QStringLiteral("TVA_Double"), 20);
        EmulateFormLoading(*context);
        return *context;
    }

    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
};

TEST_F(QuotationSheet, VatAndFreeRowsFollowTheGrandTotal)
{
    EstimateContext &estimate = load(QStringLiteral("1010000005"));
    sheet::Workbook &book = estimate.quotation();
    EstimateWindowTestBed::calculate(estimate); // the loading rebuilt the window
    EXPECT_EQ(quotationSettings(estimate).FreeBottomLines, 7);
    EXPECT_EQ(quotationSettings(estimate).MaxiTotalLine, 2);
    const int t = int(book.number(kBillSheet, 1, 13));
    ASSERT_EQ(t, 15);
    EXPECT_EQ(book.formula(kBillSheet, t + 1, 6).toUpper(), QStringLiteral("ROUND(F15*K2/100,2)"));
    EXPECT_EQ(book.formula(kBillSheet, t + 2, 9).toUpper(), QStringLiteral("I15+I16"));
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, t + 1, 6), 56);
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, t + 2, 6), 336);
    EXPECT_TRUE(book.text(kBillSheet, t, 2).startsWith(QStringLiteral("<4801>")));
    EXPECT_FALSE(book.format(kBillSheet, t + 3, 2).locked);    // the first free row
    EXPECT_EQ(book.text(kBillSheet, t + 8, 1), QStringLiteral("<5139>")); // options heading
}

TEST_F(QuotationSheet, TheRowMemoIsRecordedFromTheBillAndReadBack)
{
    EstimateContext &estimate = load();
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    tasks.setIndex(QStringLiteral("MasterIndex"));
    ASSERT_TRUE(tasks.seek(db::SeekComparison::GreaterOrEqual, {QStringLiteral("0101010000000000"), 0}));
    RowMemo twoRows;
    twoRows.rows = {BillRowLook(), BillRowLook()};
    twoRows.rows[0].text = QStringLiteral("Fondations");
    twoRows.firstColumnTexts = {QString()};
    tasks.edit();
    tasks.setValue(u"WPRDataMemo", QString());
    WriteDataMemo(tasks, formatRowMemo(twoRows));
    tasks.update();
    ReindexCurrentFile(estimate, false, true, true);

    // Fondations now spans bill rows 7 and 8; its second row gets every attribute.
    sheet::Workbook &book = estimate.quotation();
    ASSERT_EQ(book.text(kBillSheet, 7, BillColumn::Code), QStringLiteral("0101010000000000"));
    ASSERT_TRUE(book.text(kBillSheet, 8, BillColumn::Code).isEmpty());
    ASSERT_EQ(book.text(kBillSheet, 10, BillColumn::Code), QStringLiteral("0101020000000000"));
    book.setText(kBillSheet, 8, 2, QStringLiteral("Béton |~| dosé à 350 kg"));
    book.setText(kBillSheet, 8, 1, QStringLiteral("1.1 ~|"));
    book.changeFormat(kBillSheet, {8, 2, 8, 2}, [](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.vertical = sheet::VerticalAlignment::Center;
        f.fontName = QStringLiteral("Times New Roman");
        f.fontSize = 240;
        f.bold = f.italic = f.underline = f.strikeOut = true;
        f.fontColor = qRgb(0, 0, 255);
    });
    int row = 8;
    QString code = QStringLiteral("0101010000000000");
    X_RecInWPRMemo(estimate, row, code);

    // The rebuild left the window's recordset on the tree's order.
    tasks.setIndex(QStringLiteral("MasterIndex"));
    ASSERT_TRUE(tasks.seek(db::SeekComparison::GreaterOrEqual, {code, 0}));
    const RowMemo memo = parseRowMemo(ReadAndCompactDataMemo(estimate));
    ASSERT_EQ(memo.rows.size(), 2u);
    const BillRowLook &look = memo.rows[1];
    EXPECT_EQ(look.text, QStringLiteral("Béton |~| dosé à 350 kg"));
    EXPECT_EQ(look.horizontalAlignment, 3);
    EXPECT_EQ(look.verticalAlignment, 2);
    EXPECT_EQ(look.fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(look.fontSize, 240);
    EXPECT_EQ(look.bold, -1);
    EXPECT_EQ(look.italic, -1);
    EXPECT_EQ(look.underline, -1);
    EXPECT_EQ(look.strikeOut, -1);
    EXPECT_EQ(look.colour, 0xFF0000); // blue as stored: 0x00BBGGRR
    EXPECT_EQ(memo.firstColumnTexts, QStringList({QStringLiteral("1.1 ~|")}));
    EXPECT_TRUE(tasks.value(u"WPRThirdLines").toString().contains(QStringLiteral("Béton")));

    // A rebuild shows the recorded rows again.
    ReindexCurrentFile(estimate, true, true, true);
    EXPECT_EQ(book.text(kBillSheet, 8, 2), QStringLiteral("Béton |~| dosé à 350 kg"));
    EXPECT_EQ(book.text(kBillSheet, 8, 1), QStringLiteral("1.1 ~|"));
    const sheet::CellFormat shown = book.format(kBillSheet, 8, 2);
    EXPECT_TRUE(shown.bold && shown.italic && shown.underline && shown.strikeOut);
    EXPECT_EQ(shown.fontSize, 240);
    EXPECT_EQ(shown.fontColor, qRgb(0, 0, 255));
}

TEST_F(QuotationSheet, ARowOfNoTaskIsNotRecorded)
{
    EstimateContext &estimate = load();
    int row = 2;
    QString code = QStringLiteral("0101010000000000");
    X_RecInWPRMemo(estimate, row, code);
    ASSERT_FALSE(bed.prompts().messageTexts().isEmpty());
    EXPECT_TRUE(bed.prompts().messageTexts().last().contains(QStringLiteral("<3312>")));
}

TEST_F(QuotationSheet, ParentRowsAreColouredByLevel)
{
    EstimateContext &estimate = load();
    sheet::Workbook &book = estimate.quotation();
    const struct { int row; bool bold; QRgb colour; } cases[] = {
        {3, true, qRgb(0, 0, 0)}, {4, true, qRgb(255, 0, 0)}, {5, false, qRgb(0, 0, 0)}, {7, false, qRgb(0, 0, 0)},
    };
    for (const auto &c : cases) {
        const sheet::CellFormat f = book.format(kTreeSheet, c.row, 1);
        EXPECT_EQ(f.bold, c.bold) << c.row;
        EXPECT_EQ(f.fontColor, c.colour) << c.row;
    }
}

} // namespace
} // namespace kz
