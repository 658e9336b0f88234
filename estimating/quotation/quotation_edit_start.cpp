// The start of an edit in the quotation workbook: which cells of the tree
// sheet the user may type into, what the commit will need to know (a price
// typed on a task with sub-tasks, the entry a label cell started from), and
// the row the edit belongs to.

#include "tree_cell_commit.h"
#include "bill_cell_commit.h"
#include "quotation_settings.h"
#include "tree_cell_commit_p.h"

#include "estimating/estimate/quotation_layout.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

constexpr int kBillCoefficientMode = 0x800;
constexpr int kMsgNotTypable = 1409, kMsgOptionWithoutQuantity = 1357, kMsgBillCoefficientMode = 2359;

bool hasPriceColour(EstimateContext &estimate, int row, int column)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    const sheet::CellFormat format = estimate.quotation().format(kTreeSheet, row, column);
    const QRgb fill = format.patternForeground & 0xffffff;
    return fill == (rgbOfStoredColour(qs.ForcedCellsColor) & 0xffffff)
        || fill == (rgbOfStoredColour(qs.UnForcedCellsColor) & 0xffffff);
}

// The entry a cell shows when its edit starts: its formula with "=", or its constant.
QString entryOf(const sheet::Workbook &book, int row, int column)
{
    if (book.hasFormula(kTreeSheet, row, column))
        return QLatin1Char('=') + book.formula(kTreeSheet, row, column);
    return book.text(kTreeSheet, row, column);
}

// A cell that shows a task's value through a reference to the other sheet
// (the tree's description, the bill's unit and quantity) opens on the value
// to edit, not on the reference, when the edit starts from the cell's entry
// (F2, a double click); a key typed starts from that key as it does anywhere.
QString valueInPlaceOfReference(const sheet::Workbook &book, int sheetNumber, int row, int column, const QString &text)
{
    if (!book.hasFormula(sheetNumber, row, column))
        return text;
    const QString own = QLatin1Char('=') + book.formula(sheetNumber, row, column);
    const QString local = QLatin1Char('=') + book.formula(sheetNumber, row, column, sheet::FormulaSyntax::Local);
    if (text != own && text != local)
        return text;
    const sheet::Value value = book.value(sheetNumber, row, column);
    if (value.isNumber())
        return DotToDecimalSeparator(QString::number(value.number(), 'g', 15));
    return book.text(sheetNumber, row, column);
}

// The quantity of an option task can be typed only once it has one; typing
// it marks the option as chosen by the user (2).
bool quantityMayBeTyped(EstimateContext &estimate, int row)
{
    if (!moveToTaskOfTreeRow(estimate, row))
        return true;
    db::Recordset &task = estimate.WPRCloneRecordset();
    if (task.value(u"WPRIsAnOption").toInt() != 1)
        return true;
    const db::Value quantity = task.value(u"WPRQuantity");
    if (quantity.isNull() || quantity.toDouble() == 0) {
        showMessage(msg(kMsgOptionWithoutQuantity), MessageIcon::Exclamation);
        return false;
    }
    task.edit();
    task.setValue(u"WPRIsAnOption", 2);
    task.update();
    return true;
}

constexpr int kMsgParentLabel = 3135, kMsgNoTaskHere = 3745, kMsgParentDescription = 1351,
              kMsgTextBeforeTask = 3120;

// The start of an edit on the bill. Its cells show the tasks' data: a task's
// number, reference and quantity open only to a key typed, never to a
// double click; a task with sub-tasks takes no number nor description; the
// special columns and the user's free area under the totals take what is
// typed unless the cell is locked.
QuotationStartOutcome billStartEdit(EstimateContext &estimate, QString &text, int row, int column, bool fromKeyboard)
{
    sheet::Workbook &book = estimate.quotation();
    const auto refusedUnlessTyped = [fromKeyboard] {
        return fromKeyboard ? QuotationStartOutcome::Started : QuotationStartOutcome::RefusedAtOnce;
    };
    const bool freeArea = InFreeArea(estimate, row, row, column) == 1;
    if (column >= BillColumn::FirstSpecialColumn || freeArea) {
        if (book.format(kBillSheet, row, column).locked) {
            showMessage(QStringLiteral("Les cellules verrouillées ne peuvent être modifiées !"),
                        MessageIcon::Exclamation);
            return QuotationStartOutcome::Refused;
        }
        return QuotationStartOutcome::Started;
    }
    const QString code = book.text(kBillSheet, row, BillColumn::Code).trimmed();
    const QString position = book.text(kBillSheet, row, BillColumn::Position).trimmed();
    const bool node = code == kNodeMark;
    const bool parent = !position.isEmpty() && !node
                        && positionHasSubTasks(estimate, int(book.number(kBillSheet, row, BillColumn::Position)));
    switch (column) {
    case BillColumn::Label:
    case 3:
        if (node)
            return refusedUnlessTyped();
        if (!position.isEmpty()) {
            if (!parent)
                return refusedUnlessTyped();
            if (column == BillColumn::Label) {
                showMessage(msg(kMsgParentLabel), MessageIcon::Exclamation);
                return QuotationStartOutcome::Refused;
            }
            return QuotationStartOutcome::Started;
        }
        if (column == 3) {
            // Not a task's row: the cursor goes up to the nearest heading or task.
            showMessage(msg(kMsgNoTaskHere), MessageIcon::Exclamation);
            for (int r = row - 1; r >= 3; --r) {
                const bool rowNode = book.text(kBillSheet, r, BillColumn::Code).trimmed() == kNodeMark;
                const bool rowTask = !book.text(kBillSheet, r, BillColumn::Position).trimmed().isEmpty();
                if (rowNode
                    || (rowTask
                        && !positionHasSubTasks(estimate, int(book.number(kBillSheet, r, BillColumn::Position))))) {
                    GridCursor cursor = estimate.quotationCursor();
                    cursor.row = r;
                    estimate.setQuotationCursor(cursor);
                    break;
                }
            }
            return QuotationStartOutcome::RefusedAtOnce;
        }
        return QuotationStartOutcome::Started;
    case BillColumn::Text:
        if (parent) {
            showMessage(msg(kMsgParentDescription), MessageIcon::Exclamation);
            return QuotationStartOutcome::Refused;
        }
        if (position.isEmpty() && !book.text(kBillSheet, row + 1, BillColumn::Code).trimmed().isEmpty()
            && !node && code.isEmpty()) {
            showMessage(msg(kMsgTextBeforeTask), MessageIcon::Exclamation);
            return QuotationStartOutcome::Refused;
        }
        return QuotationStartOutcome::Started;
    case 4: {
        if (text == QLatin1String("0"))
            text.clear();
        const int totals = int(book.number(kBillSheet, 1, kBillTotalRowCell));
        if (row < totals && code.size() == kTaskCodeLength && !parent && fromKeyboard) {
            const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
            if (treeRow >= kFirstTaskRow && !quantityMayBeTyped(estimate, treeRow))
                return QuotationStartOutcome::RefusedAtOnce;
        }
        return refusedUnlessTyped();
    }
    default:
        return refusedUnlessTyped();
    }
}

// The simulation (42 to 46) and share (41) columns take typing while the
// estimate shows them.
bool optionShown(const EstimateContext &estimate, const char *option)
{
    return estimate.document().options.number(QString::fromLatin1(option)) != 0;
}

bool isAlternateQuantity(int column)
{
    return column >= TreeColumn::FirstAlternateQty && column <= TreeColumn::FirstAlternateQty + 4;
}

} // namespace

QuotationStartOutcome QuotationStartEdit(EstimateContext &estimate, QString &text, int row, int column,
                                         bool fromKeyboard)
{
    QuotationEditState &edit = quotationEditState(estimate);
    EstimateWindowState &w = estimate.window();
    sheet::Workbook &book = estimate.quotation();
    edit.EditedParentCode.clear();
    if (!(w.EnvirWord & kBillCoefficientMode) && w.CurrentlyLinking == -1)
        w.CurrentlyLinking = 0;
    if (w.EnvirWord & kBillCoefficientMode) {
        if (column == 5 || column == 6 || column == 8 || column == 9) {
            showMessage(msg(kMsgBillCoefficientMode), MessageIcon::Critical);
            return QuotationStartOutcome::RefusedAtOnce;
        }
        if (column == TreeColumn::Coefficient)
            return QuotationStartOutcome::RefusedAtOnce;
    }
    QuotationStartOutcome outcome = QuotationStartOutcome::Started;
    if (book.currentSheet() == kTreeSheet) {
        const bool priceColumn = column >= TreeColumn::UnitPrice && column <= TreeColumn::Coefficient;
        if (priceColumn && row > 2 && positionHasSubTasks(estimate, positionOfTreeSheetRow(row))) {
            // A price typed on a task with sub-tasks is spread over its leaves by the commit.
            edit.EditedParentCode = book.text(kTreeSheet, row, TreeColumn::Code).trimmed();
            if (edit.EditedParentCode.size() == kTaskCodeLength)
                return QuotationStartOutcome::Started;
            edit.EditedParentCode.clear();
        }
        if (column == TreeColumn::UnitPrice || column == TreeColumn::TotalPrice) {
            if (!hasPriceColour(estimate, row, column)) {
                showMessage(msg(kMsgNotTypable), MessageIcon::Exclamation);
                outcome = QuotationStartOutcome::Refused;
            }
        } else if (column == TreeColumn::Coefficient) {
            if (!hasPriceColour(estimate, row, TreeColumn::UnitPrice)
                && !hasPriceColour(estimate, row, TreeColumn::TotalPrice)) {
                showMessage(msg(kMsgNotTypable), MessageIcon::Exclamation);
                outcome = QuotationStartOutcome::Refused;
            }
        } else if (column == TreeColumn::Quantity
                   || (isAlternateQuantity(column) && optionShown(estimate, "SimColsAreShown"))) {
            if (!quantityMayBeTyped(estimate, row))
                return QuotationStartOutcome::RefusedAtOnce;
        } else if ((column >= TreeColumn::Label && column <= TreeColumn::Unit)
                   || (column == TreeColumn::Owner && optionShown(estimate, "ShareColsAreShown"))) {
            edit.EditStartEntry = entryOf(book, row, column);
            // The description is the bill's text, which the commit compares.
            if (column == TreeColumn::Description && book.hasFormula(kTreeSheet, row, column)) {
                text = valueInPlaceOfReference(book, kTreeSheet, row, column, text);
                edit.EditStartEntry = book.text(kTreeSheet, row, column);
            }
        } else {
            showMessage(msg(kMsgNotTypable), MessageIcon::Exclamation);
            outcome = QuotationStartOutcome::Refused;
        }
        // A price or quantity starts empty rather than at 0.
        if (outcome == QuotationStartOutcome::Started && text == QLatin1String("0")
            && (priceColumn || column == TreeColumn::Quantity || isAlternateQuantity(column)))
            text.clear();
        // A coefficient starts as shown, to four decimals (1,2 rather than 1,19999998).
        if (outcome == QuotationStartOutcome::Started && column == TreeColumn::Coefficient
            && book.cellType(kTreeSheet, row, column) == sheet::CellType::Number)
            text = DotToDecimalSeparator(NumberTextNoTrailingZeros(RoundValue(book.number(kTreeSheet, row, column), 4)));
    } else if (book.currentSheet() == kBillSheet) {
        if (column >= BillColumn::Label && column <= 4)
            text = valueInPlaceOfReference(book, kBillSheet, row, column, text);
        outcome = billStartEdit(estimate, text, row, column, fromKeyboard);
        if (outcome == QuotationStartOutcome::RefusedAtOnce)
            return outcome;
    }
    edit.QuotationEditRow = row;
    edit.QuotationEditPending = true;
    return outcome;
}

void QuotationCancelEdit(EstimateContext &estimate)
{
    QuotationEditState &edit = quotationEditState(estimate);
    edit.EditedParentCode.clear();
    edit.QuotationEditPending = false;
    edit.QuotationEditRow = 0;
}

} // namespace kz
