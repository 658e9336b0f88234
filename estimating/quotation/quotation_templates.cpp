#include "quotation_templates.h"

#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

struct ColumnWidth
{
    int column;
    double width; // characters
};

// Only the first nine columns are shown; the others keep the default width.
constexpr ColumnWidth kTreeWidths[] = {
    {1, 28}, {2, 40}, {3, 6}, {4, 10}, {5, 12}, {6, 13}, {7, 8}, {8, 12}, {9, 13},
};
constexpr ColumnWidth kBillWidths[] = {
    {1, 8}, {2, 48}, {3, 6}, {4, 10}, {5, 12}, {6, 13}, {7, 8}, {8, 12}, {9, 13},
};

void setWidths(sheet::Workbook &book, int sheetNumber, const ColumnWidth (&widths)[9])
{
    for (const ColumnWidth &w : widths)
        book.setColumnWidth(sheetNumber, w.column, w.column, w.width);
}

void makeTwoSheets(sheet::Workbook &book)
{
    book.clear();
    book.insertSheets(2, 1);
    book.setSheetName(kTreeSheet, kTreeSheetName);
    book.setSheetName(kBillSheet, kBillSheetName);
    book.setCurrentSheet(kTreeSheet);
}

// Caption rows: bold Arial 8, centred and wrapped; their texts are written by
// every rebuild from the message table.
void formatCaptionRows(sheet::Workbook &book, int sheetNumber)
{
    book.changeFormat(sheetNumber, {1, 1, 2, 9}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 160;
        f.bold = true;
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.vertical = sheet::VerticalAlignment::Center;
        f.wrapText = true;
    });
}

// The samples of the bill's text styles ST, MT and NT: Arial 8, the first two bold.
void makeStyleSamples(sheet::Workbook &book)
{
    const bool bold[3] = {true, true, false};
    for (int k = 0; k < 3; ++k) {
        const int column = kStyleSampleColumns[k];
        book.changeFormat(kBillSheet, {1, column, 1, column}, [&](sheet::CellFormat &f) {
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 160;
            f.bold = bold[k];
            f.horizontal = k < 2 ? sheet::HorizontalAlignment::Right : sheet::HorizontalAlignment::Left;
            f.vertical = k < 2 ? sheet::VerticalAlignment::Center : sheet::VerticalAlignment::Bottom;
            f.wrapText = true;
        });
    }
}

} // namespace

void makeQuotationTemplate(sheet::Workbook &book)
{
    makeTwoSheets(book);
    setWidths(book, kTreeSheet, kTreeWidths);
    setWidths(book, kBillSheet, kBillWidths);
    formatCaptionRows(book, kTreeSheet);
    formatCaptionRows(book, kBillSheet);
    makeStyleSamples(book);
    book.setRowHeight(kTreeSheet, 1, 2, 480);
    book.setRowHeight(kBillSheet, 1, 2, 480);
}

void makeBufferTemplate(sheet::Workbook &book)
{
    makeTwoSheets(book);
    setWidths(book, kTreeSheet, kTreeWidths);
    setWidths(book, kBillSheet, kBillWidths);
}

bool writeQuotationTemplates(const QString &folder)
{
    sheet::Workbook quotation;
    makeQuotationTemplate(quotation);
    sheet::Workbook buffer;
    makeBufferTemplate(buffer);
    return quotation.write(folder + kQuotationTemplateName) == sheet::SheetError::None
        && buffer.write(folder + kBufferTemplateName) == sheet::SheetError::None;
}

} // namespace kz
