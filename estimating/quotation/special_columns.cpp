/*
 * Edits the two header rows of the bill's special columns and writes the sums that make those
 * columns add up. The pop-up path lifts the sheet protection and goes through the direct edit,
 * which asks the dialog and then formats and fills the column. The sums are built as text, one row
 * at a time, from the codes in the sheet, and are written only after the user has answered about
 * quantities. Captions are translated by matching cost codes in columns whose second row starts
 * with the ID prefix.
 */
#include "special_columns.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <vector>

namespace kz {

namespace {

// Upper bound on the children one sum names; the scan in specialColumnSum stops on reaching it.
constexpr int kMaxChildRows = 257;
constexpr QRgb kHeaderFill = 0xffff0000;

void inform(int message, MessageIcon icon)
{
    MessageRequest request;
    request.text = msg(message);
    request.icon = icon;
    prompts().message(request);
}

bool isCodedRow(const sheet::Workbook &book, int row)
{
    return book.text(kBillSheet, row, BillColumn::Code).size() == kTaskCodeLength;
}

void formatColumn(sheet::Workbook &book, int column, int lastRow)
{
    FormatSpecialColumnBody(book, column, 1, lastRow);
    // The body format starts at row 1, so the header look has to be laid over rows 1 and 2
    // afterwards.
    book.changeFormat(kBillSheet, {1, column, 2, column}, [&](sheet::CellFormat &f) {
        SpecialColumnLook(f);
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.wrapText = true;
        f.bold = true;
        f.patternForeground = kHeaderFill;
    });
}

} // namespace

namespace {

const QString kFrenchCostCodes = QStringLiteral("/FO-PR/FO-PV/FO-PF/FO-PP/MO-PF/FO-QT/MO-QT/MO-PR/MO-PV/MN-PR/MN-PV/MO-HR/");
const QString kKindsPrefix = QStringLiteral("ID:");

// An estimate without a list counts as written in French, so it needs translation only when the
// program's language is another.
bool translationNeeded(const QString &writtenCodes)
{
    if (writtenCodes.isEmpty())
        return msg(7002) != QLatin1String("French");
    return writtenCodes.compare(msg(7004), Qt::CaseInsensitive) != 0;
}

} // namespace

void TranslateSpecialColumnCaptions(EstimateContext &estimate, const QString &writtenCodes)
{
    if (!translationNeeded(writtenCodes))
        return;
    const QString list = writtenCodes.isEmpty() ? kFrenchCostCodes : writtenCodes;
    sheet::Workbook &book = estimate.quotation();
    for (int column = BillColumn::FirstSpecialColumn; column < BillColumn::LastSpecialColumn; ++column) {
        if (!book.text(kBillSheet, 2, column).startsWith(kKindsPrefix, Qt::CaseInsensitive))
            continue;
        const QString caption = book.text(kBillSheet, 1, column);
        // Cost codes have five characters, such as FO-PR, so a caption of another length cannot be
        // one.
        if (caption.size() != 5)
            continue;
        for (const SpecialColumnKind &kind : kSpecialColumnKinds) {
            if (caption == CVMULTILANG(QString::fromLatin1(kind.code), list)) {
                book.setText(kBillSheet, 1, column, msg(kind.message));
                break;
            }
        }
    }
}

bool AssignSpecCols(EstimateContext &estimate, int column, const HeaderDialog &dialog)
{
    if (column < BillColumn::FirstSpecialColumn) {
        inform(3727, MessageIcon::Information);
        return false;
    }
    sheet::Workbook &book = estimate.quotation();
    const SpecialColumnHeader current{book.text(kBillSheet, 1, column), book.text(kBillSheet, 2, column)};
    // An empty dialog function counts as a cancel, so nothing is written.
    const std::optional<SpecialColumnHeader> chosen = dialog ? dialog(current) : std::nullopt;
    if (!chosen)
        return false;
    {
        const FlagGuard recall(estimate.window().RunningRecall);
        // At least 2, so that both header rows are covered even on an empty sheet.
        formatColumn(book, column, std::max(2, book.lastRow(kBillSheet)));
        book.setText(kBillSheet, 1, column, chosen->caption);
        book.setText(kBillSheet, 2, column, chosen->kinds);
    }
    estimate.SetNeedToSave();
    return true;
}

// Scans upward, since a subtotal stands below its children, and takes the rows one level deeper
// until a row of the same or a higher level ends the branch. Deeper rows are passed over because
// their parent's subtotal already holds them. In the test bill, row 17 takes 15 and 13, skips 11
// under 13, and takes 7.
QString specialColumnSum(EstimateContext &estimate, int column, int row, bool timesQuantity)
{
    sheet::Workbook &book = estimate.quotation();
    if (!isCodedRow(book, row))
        return {};
    const int position = int(book.number(kBillSheet, row, BillColumn::Position));
    if (!positionHasSubTasks(estimate, position))
        return {};
    const int level = ReturnIndent(book.text(kBillSheet, row, BillColumn::Code));
    std::vector<int> children; // the lowest first
    for (int r = row - 1; r >= kFirstTaskRow && int(children.size()) < kMaxChildRows; --r) {
        if (!isCodedRow(book, r))
            continue;
        const int n = ReturnIndent(book.text(kBillSheet, r, BillColumn::Code));
        if (n <= level)
            break;
        if (n == level + 1)
            children.push_back(r);
    }
    if (children.empty())
        return {};
    const QString letters = sheet::columnName(column);
    // Any coded row strictly between the top and the bottom child (a third
    // child, or a deeper task whose rows a range would add again) gives the
    // written-out form, each child named.
    bool codedBetween = false;
    // The children run from the bottom row to the top one, so back() is where the check starts.
    // One child, or two with no coded row between, keep the short range form.
    for (int r = children.back() + 1; r < children.front() && !codedBetween; ++r)
        codedBetween = isCodedRow(book, r);
    QString sum;
    if (codedBetween) {
        QStringList terms;
        for (int r : children)
            terms << letters + QString::number(r);
        sum = terms.join(QLatin1Char('+'));
    } else {
        sum = QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(children.front()).arg(children.back());
    }
    // Level 1 is the grand total, which stays a plain sum; elsewhere the quantity in column D of
    // the same row is the factor.
    return timesQuantity && level > 1 ? QStringLiteral("(%1)*D%2").arg(sum).arg(row) : sum;
}

bool InsertSpecialCols(EstimateContext &estimate, int &PopUpSpecialColumn, const HeaderDialog &dialog)
{
    if (PopUpSpecialColumn <= BillColumn::LastHiddenColumn) {
        PopUpSpecialColumn = 0;
        estimate.GiveFocusTOActiveControl();
        return false;
    }
    sheet::Workbook &book = estimate.quotation();
    // Remembered so that a sheet which was not protected stays so, on a cancel as well.
    const bool wasProtected = book.isSheetProtected(kBillSheet);
    book.setSheetProtected(kBillSheet, false);
    const bool changed = AssignSpecCols(estimate, PopUpSpecialColumn, dialog);
    book.setSheetProtected(kBillSheet, wasProtected);
    return changed;
}

bool PVColsAreShown()
{
    constexpr int kFirstSellingField = 26, kLastSellingField = 31; // KSPForSupply to FreeDouble2
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return false;
    const MinuteColumnLayout &layout = columnLayouts(*estimate).MinuteColumns;
    // The numbers index the layout from 0, so field 26 is its 27th entry; one visible column is
    // enough.
    for (int field = kFirstSellingField; field <= kLastSellingField; ++field) {
        if (layout[size_t(field)].Width > 0)
            return true;
    }
    return false;
}

void InsertSpecialFormulas(EstimateContext &estimate, int column)
{
    if (column <= BillColumn::LastHiddenColumn) {
        inform(4371, MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    MessageRequest question;
    question.text = msg(6086);
    question.title = msg(5575);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNoCancel;
    question.defaultButton = 2;
    const MessageAnswer answer = prompts().message(question);
    if (answer == MessageAnswer::Cancel) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    {
        // The guard ends with this block, so it is released before focus is given back.
        const WindowsDisabledGuard disabled;
        sheet::Workbook &book = estimate.quotation();
        const int lastRow = book.lastRow(kBillSheet);
        for (int row = kFirstTaskRow; row <= lastRow; ++row) {
            const QString sum = specialColumnSum(estimate, column, row, answer == MessageAnswer::Yes);
            // Rows without a sum keep their content, including the values the recalculation put on
            // leaf tasks.
            if (!sum.isEmpty())
                book.setFormula(kBillSheet, row, column, sum);
        }
    }
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
