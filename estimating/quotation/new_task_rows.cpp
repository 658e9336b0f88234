#include "new_task_rows.h"
#include "quotation_settings.h"

#include "tree_row_writer.h"

#include "quotation_build.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "window_rebuild.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kTaskRowHeight = 240; // twips
constexpr QRgb kBlack = 0xff000000, kWhite = 0xffffffff;

// The bill cells of a task line and of a subtotal line that show tree row {r}.
struct BillReference
{
    int column;
    const char *formula;
};
constexpr BillReference kLineCells[] = {
    {3, "Arborescence!C{r}"}, {4, "Arborescence!D{r}"}, {5, "Arborescence!E{r}"},
    {6, "Arborescence!F{r}"}, {7, "Arborescence!G{r}"}, {8, "Arborescence!H{r}"},
    {9, "Arborescence!I{r}"}, {10, "Arborescence!J{r}"}, {11, "Arborescence!K{r}"},
    {12, "Arborescence!K{r}+3"}, {13, "Row()"},
};

void writeReferences(sheet::Workbook &book, int billRow, int treeRow)
{
    for (const BillReference &cell : kLineCells)
        book.setFormula(kBillSheet, billRow, cell.column, rowFormula(cell.formula, treeRow));
}

// The four kinds of creation.
struct Placement
{
    bool sub = false;
    bool had = false;
    bool firstSubTask() const { return sub && !had; }      // case F
    bool afterBranch() const { return !sub && had; }       // case B
};

// What the insertion works from, read before any row moves.
struct Anchors
{
    int x0 = 0;  // X's position
    int t0 = 0;  // X's tree row
    int t = 0;   // tree row of the new task
    int b = 0;   // bill row of the new line
};

void applyTextStyle(sheet::CellFormat &f, const TextStyle &style)
{
    f.fontName = style.pName;
    f.fontSize = style.pSize * 20;
    f.bold = style.pBold;
    f.italic = style.pItalic;
    f.underline = style.pUnderline;
    f.strikeOut = style.pStrikeout;
    f.fontColor = kBlack;
}

void sideBorders(sheet::CellFormat &f)
{
    f.left.style = 1;
    f.right.style = 1;
}

void setLocked(sheet::Workbook &book, int sheetNumber, const sheet::Area &area, bool locked)
{
    book.changeFormat(sheetNumber, area, [locked](sheet::CellFormat &f) { f.locked = locked; });
}

void unforcedFill(EstimateContext &estimate, int sheetNumber, int row, int column)
{
    const QRgb fill = rgbOfStoredColour(quotationSettings(estimate).UnForcedCellsColor);
    estimate.quotation().changeFormat(sheetNumber, {row, column, row, column}, [fill](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = fill;
    });
}

int billNumber(const sheet::Workbook &book, int column)
{
    return int(book.number(kBillSheet, 1, column));
}

Anchors findAnchors(EstimateContext &estimate, const Placement &placement)
{
    sheet::Workbook &book = estimate.quotation();
    Anchors a;
    a.x0 = estimate.WPRCloneRecordset().value(u"WPRPosOnScreen").toInt();
    a.t0 = treeSheetRowOfPosition(a.x0);
    int anchor = 0;
    if (placement.afterBranch()) {
        a.t = treeSheetRowOfPosition(lastDescendantPosition(estimate, a.x0)) + 1;
        anchor = int(book.number(kTreeSheet, a.t0, TreeColumn::PriceBillRow));
        if (anchor == 0)
            anchor = billNumber(book, kBillTotalRowCell);
    } else {
        a.t = a.t0 + 1;
        anchor = int(book.number(kTreeSheet, a.t0, TreeColumn::FirstBillRow));
    }
    const int lastBillRow = billNumber(book, kBillLastRowCell);
    a.b = lastBillRow + 1;
    for (int row = anchor + 1; row <= lastBillRow; ++row) {
        if (!book.text(kBillSheet, row, BillColumn::Code).isEmpty()) {
            a.b = row;
            break;
        }
    }
    return a;
}

// The first line of a task without sub-tasks, whose look a new line takes.
int modelLine(const sheet::Workbook &book)
{
    const int last = billNumber(book, kBillLastRowCell);
    for (int row = kFirstTaskRow; row <= last; ++row) {
        if (book.text(kBillSheet, row, BillColumn::Code).isEmpty())
            continue;
        const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
        if (treeRow > 0
            && book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow)
                == book.number(kTreeSheet, treeRow, TreeColumn::FirstBillRow))
            return row;
    }
    return 0;
}

void insertBillRows(EstimateContext &estimate, const Placement &placement, int b)
{
    sheet::Workbook &book = estimate.quotation();
    const int count = placement.firstSubTask() ? 4 : 2;
    book.insertRows(kBillSheet, b - 1, count);
    const int model = modelLine(book);
    if (model > 0)
        book.copyRange(book, kBillSheet, {model, 1, model, 256}, kBillSheet, b, 1);
    const int last = b - 1 + count;
    const TextStyle normal = quotationSettings(estimate).NT;
    book.changeFormat(kBillSheet, {b - 1, 1, last, 9}, [&normal](sheet::CellFormat &f) {
        applyTextStyle(f, normal);
        f.pattern = 0;
        f.patternForeground = kWhite;
        sideBorders(f);
        f.locked = true;
    });
    book.changeFormat(kBillSheet, {b, 2, b, 2}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 200;
        f.bold = f.italic = false;
        f.fontColor = kBlack;
    });
    book.setText(kBillSheet, b, BillColumn::Text, QString());
    if (model == 0)
        showMessage(msg(4089), MessageIcon::Critical);
}

// Case F: X's own line becomes a heading line and X gets its subtotal line
// under the new sub-task.
void makeHeadingAndSubtotal(EstimateContext &estimate, const Anchors &a)
{
    sheet::Workbook &book = estimate.quotation();
    const int h = int(book.number(kTreeSheet, a.t0, TreeColumn::PriceBillRow));
    book.clearRange(kBillSheet, {h, 3, h, 9}, sheet::ClearKind::All);
    book.changeFormat(kBillSheet, {h, 3, h, 9}, [](sheet::CellFormat &f) {
        sideBorders(f);
        f.locked = true;
    });
    book.setText(kBillSheet, h, BillColumn::Code, kNodeMark);

    const int s = a.b + 2;
    book.setFormula(kBillSheet, s, BillColumn::Text,
                    QStringLiteral("\"%1 \" & Arborescence!A%2").arg(msg(6130)).arg(a.t0));
    const TextStyle subtotal = quotationSettings(estimate).ST;
    book.changeFormat(kBillSheet, {s, 2, s, 9}, [&subtotal](sheet::CellFormat &f) { applyTextStyle(f, subtotal); });
    book.changeFormat(kBillSheet, {s, 2, s, 2}, [&subtotal](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment(subtotal.HAlign);
        f.vertical = sheet::VerticalAlignment(subtotal.VAlign);
        f.wrapText = subtotal.bWordWrap;
    });
    setLocked(book, kBillSheet, {s, 3, s, 4}, false);
    writeReferences(book, s, a.t0);

    for (int column : {TreeColumn::ByTotal, TreeColumn::Option, TreeColumn::PVFromMinute, TreeColumn::LevelTotalBase})
        book.setNumber(kTreeSheet, a.t0, column, 0);
    setLocked(book, kTreeSheet, {a.t0, 5, a.t0, 9}, true);
    book.setText(kTreeSheet, a.t0, TreeColumn::Coefficient, QString());
    book.setFormula(kTreeSheet, a.t0, TreeColumn::TotalPrice, QStringLiteral("E%1*D%1").arg(a.t0));
    book.setNumber(kTreeSheet, a.t0, TreeColumn::UnitPrice,
                   estimate.WPRCloneRecordset().value(u"WPRPricePerUnit").toDouble());
    // The subtotal line was just made: X's price now stands there.
    book.setFormula(kTreeSheet, a.t0, TreeColumn::PriceBillRow, rowFormula("Edition!M{r}", s));
}

void writeNewLine(EstimateContext &estimate, const Anchors &a)
{
    sheet::Workbook &book = estimate.quotation();
    unforcedFill(estimate, kBillSheet, a.b, 5);
    setLocked(book, kBillSheet, {a.b, 1, a.b, 5}, false);
    setLocked(book, kBillSheet, {a.b, 7, a.b, 7}, false);
    writeBillLabel(book, a.b, a.t);
    writeReferences(book, a.b, a.t);
}

void writeNewTreeRow(EstimateContext &estimate, const Anchors &a)
{
    sheet::Workbook &book = estimate.quotation();
    book.setFormula(kTreeSheet, a.t, TreeColumn::PriceBillRow, rowFormula("Edition!M{r}", a.b));
    book.setFormula(kTreeSheet, a.t, TreeColumn::FirstBillRow, rowFormula("Edition!M{r}", a.b));
    book.changeFormat(kTreeSheet, {a.t, 1, a.t, 9}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 160;
        f.bold = false;
        f.fontColor = kBlack;
        f.pattern = 0;
        f.patternForeground = kWhite;
        sideBorders(f);
        f.locked = true;
    });
    writeTreeDescription(book, a.t, a.b);
    unforcedFill(estimate, kTreeSheet, a.t, 5);
    setLocked(book, kTreeSheet, {a.t, 1, a.t, 5}, false);
    setLocked(book, kTreeSheet, {a.t, 7, a.t, 7}, false);
}

// Codes and positions of every task into the tree sheet, and the new task's
// own values into its row.
void writeCodesAndPositions(EstimateContext &estimate, int t)
{
    sheet::Workbook &book = estimate.quotation();
    db::Recordset &tasks = estimate.WPRMouseRecordset();
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext()) {
        const QString code = tasks.value(u"WPRIndex").toString();
        const int position = tasks.value(u"WPRPosOnScreen").toInt();
        if (!isTreeTaskCode(code) || position >= kFirstBufferedPosition)
            break;
        const int row = treeSheetRowOfPosition(position);
        book.setNumber(kTreeSheet, row, TreeColumn::Position, position);
        book.setText(kTreeSheet, row, TreeColumn::Code, code);
        if (row != t)
            continue;
        book.setText(kTreeSheet, t, TreeColumn::Label, trimmedText(tasks.value(u"WPRLabel")));
        book.setText(kTreeSheet, t, TreeColumn::Unit, trimmedText(tasks.value(u"WPRUnit")));
        book.setNumber(kTreeSheet, t, TreeColumn::Quantity, tasks.value(u"WPRQuantity").toDouble());
        book.setNumber(kTreeSheet, t, TreeColumn::UnitPrice, 0);
        book.setFormula(kTreeSheet, t, TreeColumn::TotalPrice, QStringLiteral("E%1*D%1").arg(t));
        for (int column = TreeColumn::Coefficient; column <= TreeColumn::TotalSelling; ++column)
            book.setNumber(kTreeSheet, t, column, 0);
    }
}

void selectNewTask(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    if (const tree::Node node = catalog.find(nodeKeyOfPosition(position)))
        catalog.setSelectedNode(node);
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    tasks.seek(db::SeekComparison::GreaterOrEqual, {position, QString()});
}

// Whatever way the insertion ends, the grids' handlers work again and the
// sheets are protected as they were: protected sheets refuse row insertions.
class InsertionScope
{
public:
    explicit InsertionScope(EstimateContext &estimate) : m_estimate(estimate)
    {
        m_estimate.window().RunningRecall = -1;
        sheet::Workbook &book = m_estimate.quotation();
        for (int sheetNumber : {kTreeSheet, kBillSheet}) {
            m_protected[sheetNumber - 1] = book.isSheetProtected(sheetNumber);
            book.setSheetProtected(sheetNumber, false);
        }
    }
    ~InsertionScope()
    {
        sheet::Workbook &book = m_estimate.quotation();
        for (int sheetNumber : {kTreeSheet, kBillSheet})
            book.setSheetProtected(sheetNumber, m_protected[sheetNumber - 1]);
        m_estimate.window().RunningRecall = 0;
    }

private:
    EstimateContext &m_estimate;
    bool m_protected[2] = {};
};

} // namespace

// The tree row the cursor stood on: its own row on the tree sheet, the row of
// the task of its bill row on the bill (0 when none).
int cursorTreeRow(EstimateContext &estimate, const GridCursor &cursor)
{
    if (cursor.sheet == kTreeSheet)
        return cursor.row;
    const sheet::Workbook &book = estimate.quotation();
    for (int row = cursor.row; row > 2; --row) {
        if (!book.text(kBillSheet, row, BillColumn::Code).isEmpty())
            return int(book.number(kBillSheet, row, BillColumn::TreeRow));
    }
    return 0;
}

// The cursor returns to the sheet it was on, on the new task's row there, in
// the column it was in.
void putCursorOnNewTask(EstimateContext &estimate, GridCursor cursor, int t)
{
    cursor.row = cursor.sheet == kTreeSheet ? t
                                            : int(estimate.quotation().number(kTreeSheet, t, TreeColumn::PriceBillRow));
    if (cursor.row > 0)
        estimate.setQuotationCursor(cursor);
}

void InsertTaskRowsInWorkbook(EstimateContext &estimate, bool sub, bool had)
{
    estimate.window().InternalQTIsOk = 0;
    const GridCursor cursor = estimate.quotationCursor();
    const int cursorRow = cursorTreeRow(estimate, cursor);
    InsertionScope scope(estimate);
    sheet::Workbook &book = estimate.quotation();
    const int shownSheet = book.currentSheet();
    const Placement placement{sub, had};
    const Anchors a = findAnchors(estimate, placement);

    insertBillRows(estimate, placement, a.b);
    book.insertRows(kTreeSheet, a.t, 1);
    book.changeFormat(kBillSheet, {a.b - 1, 1, a.b + (placement.firstSubTask() ? 3 : 1), 1},
                      [](sheet::CellFormat &f) { f.left.style = 1; });
    if (placement.firstSubTask())
        makeHeadingAndSubtotal(estimate, a);
    writeNewLine(estimate, a);
    writeNewTreeRow(estimate, a);
    // A new row's quantity and prices read like those of every row built on opening.
    formatQuantityAndPriceColumns(estimate, kTreeSheet, a.t, a.t);
    formatQuantityAndPriceColumns(estimate, kBillSheet, a.b - 1, a.b + (placement.firstSubTask() ? 3 : 1));
    if (sub && cursorRow > 0) {
        const int row = cursorRow >= a.t ? cursorRow + 1 : cursorRow;
        book.changeFormat(kTreeSheet, {row, 5, row, 9}, [](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = kWhite;
            f.bold = false;
            f.fontColor = kBlack;
        });
    }
    writeCodesAndPositions(estimate, a.t);

    // The sheets' extents follow the rows inserted.
    book.recalc();
    book.setMaxRow(kBillSheet, billNumber(book, kBillLastRowCell));
    book.setMaxRow(kTreeSheet, std::max(book.maxRow(kTreeSheet) + 1, a.t));
    if (quotationSettings(estimate).SetRowManual != -1)
        HideBlankRows(estimate, kFirstTaskRow, book.maxRow(kBillSheet));
    WriteTreeSumFormulas(estimate, kFirstTaskRow, book.lastRow(kTreeSheet));
    book.setRowHeight(kTreeSheet, a.t, a.t, kTaskRowHeight);
    book.setCurrentSheet(shownSheet);
    putCursorOnNewTask(estimate, cursor, a.t);
    ApplyLevelColoursToSheet(estimate);
    selectNewTask(estimate, positionOfTreeSheetRow(a.t));
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
