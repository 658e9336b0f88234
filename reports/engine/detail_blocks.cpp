/*
 * Builds the block of detail lines and the total row that follow each task row of the report, and
 * hands the task's level and figures on to that total row. insertDetailLines works in place on a
 * range of rows, while insertAll writes the whole sheet again from the top; both call prepare
 * first, taskBlock for the rows in order, and finalPasses last. m_book stays the report, whereas
 * m_sheet is pointed at the workbook a block is being built in. taskBlock returns the rows it
 * added, or -1 to stop the run, and its callers rely on that count to find the next row.
 */
#include "detail_blocks.h"

#include "column_totals.h"
#include "estimate_lines.h"
#include "hand_off.h"
#include "text_styles.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz::report {

namespace {

constexpr int kSheet = 1;
constexpr int kTreeSheet = 1;
constexpr int kLastColumn = 256;
// Bits of EnvirWord: coefficient rows are written when the first is set and the second is clear.
constexpr int kCoefficientMode = 0x800, kSharedCoefficients = 0x4000;
// Columns that carry text marks between passes: "-COLLAPSE-" in 251, "ONLYONEMINUTE" in 253 and
// "ABC" in 239.
constexpr int kFolded = 251, kSingleTask = 253, kFoldedInWords = 239;

// Captions of total rows: "SOUS-TOTAL" and its variants by number or label.
constexpr int kTotalByLabel = 6318, kTotalByNumber = 6130;
constexpr int kBranchTotalByLabel = 6319, kBranchTotal = 6131, kBranchTotalNumbered = 6320;
constexpr int kByTotal = 497, kCostTotal = 481, kUnnamedCoefficient = 1608;
constexpr int kSubTotal = 6128;
constexpr int kTreeRowTitle = 5491, kTreeRowText = 2541, kTreeRowAdvice = 5741;
constexpr int kTaskNotFound = 994, kTaskNotFoundAdvice = 2564;
constexpr int kBranchEnd = 6123, kBranchEndLength = 6122;
// The codes of user columns that are never summed; the total word of a
// column summed in total rows.
constexpr int kFreeColumn = 4463, kFormulaColumn = 2944, kTotalsYes = 6333;
// The white of a masked detail.
constexpr QRgb kWhite = 0xffffffff;

bool isZeroOrNull(const db::Value &value)
{
    return value.isNull() || value.toDouble() == 0;
}

// Codes outside 1 to 7 fall back to General, so no number without a matching alignment is cast.
sheet::HorizontalAlignment horizontalOf(int code)
{
    return code >= 1 && code <= 7 ? sheet::HorizontalAlignment(code) : sheet::HorizontalAlignment::General;
}

sheet::VerticalAlignment verticalOf(int code)
{
    return code >= 1 && code <= 3 ? sheet::VerticalAlignment(code) : sheet::VerticalAlignment::Bottom;
}

// The number in general format, as a coefficient shown in percent.
QString percentText(double coefficient)
{
    // A coefficient of 1.25 becomes "+25 %" and 0.75 becomes "-25 %"; 1 gives no sign.
    const double percent = (coefficient - 1) * 100;
    const QString number = NumberTextNoTrailingZeros(percent);
    return (percent > 0 ? QStringLiteral("+") : QString()) + DotToDecimalSeparator(number) + QStringLiteral(" %");
}

} // namespace

// Without a bill, or with one that has no user columns, the user column steps do nothing. The
// context keeps a pointer to the bill's special columns, so the bill must outlive this object.
DetailBlocks::DetailBlocks(ReportBooks books, const ReportHandOff &handOff, const ReportSettings &settings,
                           DetailSettings &detail, const EstimateLines &lines, DetailNotices &notices,
                           const BillSheetState *bill)
    : m_books(books), m_book(books.source), m_sheet(&books.source), m_handOff(handOff), m_settings(settings),
      m_detail(detail),
      m_lines(lines), m_notices(notices), m_families(handOff.PathTable),
      m_context{handOff, settings, detail, m_families, PriceDecimals(handOff.SharedRoundedMinute), false, 1, 1}
{
    if (books.profile.sheetCount() >= 2)
        m_context.ownTreeKeyKind = keyKindOfMarker(books.profile.text(2, 1, 202));
    if (bill && bill->UserColumnsPresent) {
        m_userColumns = true;
        m_lastUserColumn = bill->LastUserColumn;
        if (bill->special.SpecialColumnsDefined)
            m_context.special = &bill->special;
    }
}

DetailBlocks::~DetailBlocks() = default;

bool DetailBlocks::wanted(const ReportSettings &settings, const DetailSettings &detail)
{
    if (settings.specialType())
        return false;
    return (settings.WithAllDetailLines && !settings.WithDetailLines) || (settings.WithDetailLines && !settings.HideMinutes);
}

// Sets the state the blocks depend on and returns false when the report takes no detail, in which
// case the callers leave the sheet alone.
bool DetailBlocks::prepare()
{
    if (m_settings.OnlyExpensesWorkbook)
        return false;
    if (m_settings.WithDetailLines || m_settings.WithMergedLines || m_detail.WithFamilies
        || m_settings.ShowSpreadSheetEdition || m_detail.WithSourceTrees || m_detail.WithOwnTree)
        m_detail.NoGroup = true;
    // A masked detail: without user columns its selling prices are not
    // written; with them the detail's amounts are painted white.
    m_hideSellingPrices = m_detail.MaskDetail && !m_userColumns;
    m_paintWhite = m_detail.MaskDetail && m_userColumns;
    m_context.hideSellingPrices = m_hideSellingPrices;
    // Visible user columns whose code in row 2 of the profile is neither the free nor the formula
    // code; MergeIdenticalLines receives this list. An empty message excludes no column.
    m_summedColumns.clear();
    if (m_userColumns) {
        const QString freeColumn = msg(kFreeColumn), formula = msg(kFormulaColumn);
        for (int c = 10; c <= m_lastUserColumn; ++c) {
            const QString code = m_books.profile.sheetCount() >= 1 ? m_books.profile.text(1, 2, c) : QString();
            if (!m_book.isColumnHidden(kSheet, c) && (freeColumn.isEmpty() || code != freeColumn)
                && (formula.isEmpty() || code != formula))
                m_summedColumns.push_back(c);
        }
    }
    m_totalsArmed = false;
    // From here on recalculation has to be asked for: taskBlock does so when there are user
    // columns, and CalcColumnTotals at its end.
    m_book.setAutoRecalc(false);
    m_book.setMaxRow(kSheet, 65536);
    m_ownList = OwnFamilyList::read(m_books.profile);
    return true;
}

// The end of the range grows with the rows added, and the index jumps over them: a task in row 10
// that gains 5 rows is followed by row 16, which was row 11. The result counts the rows the blocks
// added, before finalPasses deletes any.
int DetailBlocks::insertDetailLines(int firstRow, int lastRow)
{
    if (!prepare())
        return 0;
    int grown = 0;
    for (int row = firstRow; row <= lastRow + grown; ++row) {
        const int added = taskBlock(row);
        if (added < 0)
            break;
        grown += added;
        row += added;
    }
    finalPasses(false);
    return grown;
}

void DetailBlocks::insertAll()
{
    if (!prepare())
        return;
    // Where each block goes, in the rows as the bill left them.
    struct Place
    {
        int taskRow, start;
    };
    // Collected before the sheet is cleared, since blockStart reads the report itself. Starts and
    // task rows are therefore numbers in the old sheet and are converted to new rows in the loop
    // below.
    std::vector<Place> places;
    const int last = m_book.lastRow(kSheet);
    for (int row = 3; row <= last; ++row)
        if (m_book.text(kSheet, row, kRowKindColumn).size() == 16)
            places.push_back({row, blockStart(row)});

    // The sheet is written again from the top: the bill's rows are copied
    // back run by run and each block is built below them, where no row has
    // to move, so that the whole report costs one pass over its rows.
    sheet::Workbook bill;
    bill.copyRange(m_book, kSheet, cells(1, 1, std::max(1, last), kLastColumn), kSheet, 1, 1, sheet::PasteKind::All);
    struct RowLook
    {
        bool hidden, automatic;
        double height;
    };
    // One entry more than there are rows, so the index is the row number itself.
    std::vector<RowLook> looks(size_t(last) + 1);
    for (int row = 1; row <= last; ++row)
        looks[size_t(row)] = {m_book.isRowHidden(kSheet, row), m_book.isRowAutoHeight(kSheet, row),
                              m_book.rowHeight(kSheet, row)};
    m_book.clearRange(kSheet, cells(1, 1, 65536, kLastColumn), sheet::ClearKind::All);
    m_book.setRowsHidden(kSheet, 1, 65536, false);

    // Blocks whose rows move once written (merged lines, families,
    // coefficient rows) are built in a workbook of their own, at the rows
    // they take in the report, and handed to the report block by block: a
    // row inserted there shifts the block's rows only, not the report's,
    // and every formula reads the same cells once handed over.
    const bool merging = m_settings.WithDetailLines && m_settings.WithMergedLines;
    // Has to remain the same test as at the top of coefficientRows: when it holds, that method
    // inserts rows, which is what the separate workbook is for.
    const bool coefficients = (m_handOff.EnvirWord & kCoefficientMode) && m_settings.AmountMode == 0
                           && !m_settings.HideCoefficients && !(m_handOff.EnvirWord & kSharedCoefficients);
    sheet::Workbook apart;
    sheet::Workbook &target = merging || coefficients ? apart : m_book;
    if (&target == &apart) {
        apart.setAutoRecalc(false);
        apart.setMaxRow(kSheet, 65536);
    }
    // out is the next row to write in the target, next the first bill row not yet copied, and
    // handed the first row not yet passed to the report.
    int out = 1, next = 1, handed = 1;
    // Does nothing when the blocks are built in the report directly. Otherwise the rows from
    // handed to out - 1 go over to the same row numbers, and their hidden state and heights are
    // set one by one after the copy.
    const auto handOver = [&] {
        if (&target == &m_book || out <= handed)
            return;
        const sheet::Area rows = cells(handed, 1, out - 1, kLastColumn);
        m_book.copyRange(apart, kSheet, rows, kSheet, handed, 1, sheet::PasteKind::All);
        for (int row = handed; row < out; ++row) {
            if (apart.isRowHidden(kSheet, row))
                m_book.setRowsHidden(kSheet, row, row, true);
            if (apart.isRowAutoHeight(kSheet, row))
                m_book.setRowsAutoHeight(kSheet, row, row, true);
            else
                m_book.setRowHeight(kSheet, row, row, apart.rowHeight(kSheet, row));
        }
        apart.clearRange(kSheet, rows, sheet::ClearKind::All);
        handed = out;
    };
    // Copies the bill's rows from next up to `to` and moves both counters on, so each bill row
    // goes over once. The looks were saved earlier because the report's rows are cleared by now.
    const auto copyRun = [&](int to) {
        if (to < next)
            return;
        target.copyRange(bill, kSheet, cells(next, 1, to, kLastColumn), kSheet, out, 1, sheet::PasteKind::All);
        for (int row = next; row <= to; ++row, ++out) {
            const RowLook &look = looks[size_t(row)];
            if (look.hidden)
                target.setRowsHidden(kSheet, out, out, true);
            if (look.automatic)
                target.setRowsAutoHeight(kSheet, out, out, true);
            else
                target.setRowHeight(kSheet, out, out, look.height);
        }
        next = to + 1;
    };
    // Puts m_sheet back when the scope ends, also when an exception leaves it; otherwise the
    // member would go on pointing at the local workbook after its end.
    struct Target
    {
        sheet::Workbook *&sheet;
        ~Target() { sheet = original; }
        sheet::Workbook *original;
    } building{m_sheet, m_sheet};
    m_sheet = &target;
    for (const Place &place : places) {
        copyRun(place.start - 1);
        // copyRun has just brought out to the block's first row, so the task row lies as far above
        // it as it did in the bill: task 10 and start 12 with out at 20 give row 18.
        const int taskRow = out - (place.start - place.taskRow);
        const int added = taskBlock(taskRow, out);
        if (added < 0)
            break;
        out += added;
        handOver();
    }
    // Brings over what follows the last block, or the whole remainder of the bill when taskBlock
    // stopped the loop.
    copyRun(last);
    handOver();
    m_sheet = &m_book;
    finalPasses(false);
}

// Applies to rows of kind "WAS" whose caption, cut to the length of c1 and put in capitals, equals
// c2. The new caption is c3 followed by the old text from its 19th character on, at most 50
// characters; a shorter caption leaves nothing after the space.
void DetailBlocks::replaceBranchCaption(int row)
{
    if (book().text(kSheet, row, kRowKindColumn).trimmed() != QLatin1String("WAS"))
        return;
    const bool labels = m_settings.LabelsInsteadOfNumbers;
    const QString c1 = msg(labels ? kTotalByLabel : kTotalByNumber);
    const QString c2 = msg(labels ? kBranchTotalByLabel : kBranchTotal);
    const QString c3 = msg(labels ? kTotalByLabel : kBranchTotalNumbered);
    const QString caption = book().text(kSheet, row, 2);
    if (c2.isEmpty() || caption.left(c1.size()).toUpper() != c2)
        return;
    book().setText(kSheet, row, 2, c3 + QLatin1Char(' ') + (caption + QLatin1Char(' ')).mid(18, 50).trimmed());
}

// True when no line numbered 1 or more has a description or a non-zero amount, which includes a
// task without lines. Writing the bound as i + 1 < size() keeps the unsigned arithmetic from
// wrapping on an empty list.
bool DetailBlocks::forcedWithoutContent(const QString &code) const
{
    const std::vector<MinuteLine> &lines = m_lines.lines(code);
    // The last line takes no part, as the walk back starts on it.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const MinuteLine &line = lines[i];
        if (line.lineNumber() < 1)
            continue;
        if (!line.text(field::Description).isEmpty())
            return false;
        for (int f : {field::LineSellingPrice, field::TotalCost, field::FreeDouble1, field::FreeDouble2})
            if (line.number(f) != 0)
                return false;
    }
    return true;
}

// With the task in row 10 and the next kind or subtotal in row 14 the block starts in row 13, or
// 12 in letter mode 5; the result is never above row r + 1. It reads m_book and not the workbook
// being built, so insertAll calls it before clearing and passes the start to taskBlock.
int DetailBlocks::blockStart(int r) const
{
    // The block goes just above the next row that starts something else.
    const int lastUsed = m_book.lastRow(kSheet);
    const QString subTotal = msg(kSubTotal);
    for (int i = r + 1; i <= lastUsed; ++i)
        if (!m_book.text(kSheet, i, kRowKindColumn).trimmed().isEmpty()
            || (!subTotal.isEmpty() && m_book.text(kSheet, i, 2) == subTotal))
            return std::max(r + 1, m_settings.ReportedCurLetterMode == 5 ? i - 2 : i - 1);
    return r + 1;
}

// Rows of a block: s is a lead row, s + 1 to s + n hold the lines, s + n + 1 is a gap and s + n +
// 2 the total row. With s = 11 and 4 lines the lines take rows 12 to 15 and the total row 17, so 7
// rows are added. Merging, families and coefficient rows change this later, and e (last line) and
// t (total row) are then corrected.
int DetailBlocks::taskBlock(int r, int start)
{
    sheet::Workbook &book = this->book();
    const QString kind = book.text(kSheet, r, kRowKindColumn);
    if (kind.size() != 16) {
        replaceBranchCaption(r);
        return 0;
    }
    const QString code = kind.trimmed();
    int treeRow = int(std::lround(book.number(kSheet, r, kTreeRowColumn)));
    if (treeRow < 3) {
        if (!m_treeRowReported)
            showMessage(msg(kTreeRowText) + QStringLiteral("\r\r") + msg(kTreeRowAdvice), MessageIcon::Critical,
                        msg(kTreeRowTitle));
        m_treeRowReported = true;
        // Row 3 is a fallback only; the flags below are read from it just when its column 10 holds
        // this task's code.
        treeRow = 3;
    }
    const double held5 = book.number(kSheet, r, 5), held6 = book.number(kSheet, r, 6);
    const double held8 = book.number(kSheet, r, 8), held9 = book.number(kSheet, r, 9);

    bool forced = false, byTotal = false;
    // The value -1 means yes in these two columns. byTotal says that the lines already stand for
    // the whole quantity, so their sum is not multiplied again.
    const sheet::Workbook &tree = m_books.handOff;
    if (tree.text(kTreeSheet, treeRow, 10).trimmed() == code) {
        forced = tree.number(kTreeSheet, treeRow, 15) == -1;
        byTotal = tree.number(kTreeSheet, treeRow, 14) == -1;
    }
    if (forced && forcedWithoutContent(code)) {
        // Emptying the code turns the row into an ordinary one, with no block below it.
        book.clearRange(kSheet, cells(r, kRowKindColumn, r, kRowKindColumn), sheet::ClearKind::Contents);
        return 0;
    }
    if (m_lines.lineCount() == 0)
        return -1;

    // The rows of the block, computed before room is made for them.
    std::vector<DetailRow> rows;
    bool groupWritten = false;
    // One block gathers the lines of the tasks on screen that are minutes with a quantity, each
    // task's quantity being passed along with its lines.
    if (m_settings.OneDetail) {
        for (const LineTask &task : m_lines.tasksOnScreen()) {
            if (!task.isAMinute || isZeroOrNull(task.internalQuantity))
                continue;
            std::vector<DetailRow> more =
                TaskDetailRows(m_lines.lines(task.code), task.internalQuantity.toDouble(), m_context, groupWritten);
            rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    } else {
        // The quantity is 1 here, because the total row's formulas multiply by the task's quantity
        // in column D unless byTotal is set.
        rows = TaskDetailRows(m_lines.lines(code), 1, m_context, groupWritten);
    }
    const int n = int(rows.size());

    const int s = start > 0 ? start : blockStart(r);
    // Room is made unless the block goes below every row (a shift of the
    // rows costs a pass over the whole sheet).
    if (s <= book.lastRow(kSheet))
        book.insertRows(kSheet, s, n + 3);
    // Comes before WriteDetailRows, as copying the task's cells afterwards would overwrite
    // whatever the lines hold in the user columns.
    userColumnsOfBlock(r, s, n);
    // Numbering goes on from the task row's own key. firstNumber is kept because the lines are
    // numbered again once merged ones are removed.
    m_nextNumber = int(book.number(kSheet, r, kSequenceKeyColumn)) + 1;
    const int firstNumber = m_nextNumber;
    WriteDetailRows(book, s + 1, rows, m_nextNumber, m_handOff);
    int t = s + n + 2;
    int e = s + n;

    // In this mode the gap and the total row go again and the task row keeps its figures; the lead
    // row and the n lines remain, hence n + 1.
    if (m_detail.WeReGettingAnOldOne) {
        book.deleteRows(kSheet, s + n + 1, 2);
        return n + 1;
    }

    // The total row takes over the task's figures.
    const bool labels = m_settings.LabelsInsteadOfNumbers;
    const QString a = msg(labels ? kTotalByLabel : kTotalByNumber);
    const QString b = book.text(kSheet, r, labels ? 2 : 1);
    if (m_settings.OneDetail) {
        // singleBlockTotals looks for exactly this text and deletes the row together with the one
        // above it.
        book.setText(kSheet, t, 1, QStringLiteral("> > "));
    } else {
        QString caption = a + QLatin1Char(' ') + b;
        if (byTotal)
            caption += QLatin1Char(' ') + msg(kByTotal);
        book.setText(kSheet, t, 2, caption);
    }
    // finalPasses finds the total row by this mark and removes it once the column totals are done.
    if (m_detail.SingleTaskEstimate)
        book.setText(kSheet, t, kSingleTask, QStringLiteral("ONLYONEMINUTE"));
    // The level moves from the task row to the total row. LevelTotals skips level 0, so the task's
    // amount is counted once, in the total row.
    book.setNumber(kSheet, t, kLevelColumn, book.number(kSheet, r, kLevelColumn));
    book.setNumber(kSheet, r, kLevelColumn, 0);
    book.setNumber(kSheet, t, kSequenceKeyColumn, m_nextNumber);
    // Ties the task row to its total row by the same number, and replaces the 16-character code,
    // so the row is not taken for a task again.
    book.setNumber(kSheet, r, kRowKindColumn, m_nextNumber);
    ++m_nextNumber;
    book.changeFormat(kSheet, cells(t, 1, t, 50), [&](sheet::CellFormat &format) {
        takeTextStyle(format, m_handOff.STp);
        format.fontColor = 0xff000000;
    });
    book.changeFormat(kSheet, cells(t, 2, t, 2), [&](sheet::CellFormat &format) {
        format.horizontal = horizontalOf(m_handOff.STHAlign);
        format.wrapText = m_handOff.STbWordWrap;
        format.vertical = verticalOf(m_handOff.STVAlign);
        format.orientation = quint8(std::clamp(int(m_handOff.STnOrientation), 0, 3));
        format.numberFormat = QStringLiteral("0.000");
    });
    book.setText(kSheet, t, 3, book.text(kSheet, r, 3));
    book.setValue(kSheet, t, 4, book.value(kSheet, r, 4));
    book.setNumber(kSheet, t, 5, held5);
    book.setNumber(kSheet, t, 8, held8);
    book.setNumber(kSheet, t, 6, held6);
    book.setNumber(kSheet, t, 9, held9);
    // The lines are brought to the price of one unit, or to the whole amount with byTotal. A task
    // at 100 with quantity 3 has lines adding up to 100, or to 300 with byTotal.
    if (!m_hideSellingPrices && m_detail.AdjustDetailToTaskPrice)
        balance(s, n, byTotal ? held9 : held8);
    const double unitSelling = book.number(kSheet, t, 8);
    // The margin as a share of the selling price: cost 80 and selling 100 give 0.2. A zero price
    // gives 0 instead of a division by zero.
    book.setNumber(kSheet, t, 7, unitSelling == 0 ? 0 : (unitSelling - book.number(kSheet, t, 5)) / unitSelling);
    totalRowAmounts(s, n, t, byTotal);
    // The steps up to RemoveMergedLines still count n lines, so s, e and t stay valid until the
    // rows are taken out there.
    if (m_settings.WithDetailLines && m_settings.WithMergedLines && n >= 2)
        MergeIdenticalLines(book, s + 1, s + n, m_detail, m_summedColumns);
    book.changeFormat(kSheet, cells(s, 2, s + n + 1, 2), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Left;
        format.wrapText = true;
        format.vertical = sheet::VerticalAlignment::Top;
    });
    book.changeFormat(kSheet, cells(s, 1, s + n + 1, 1), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.wrapText = false;
        format.vertical = sheet::VerticalAlignment::Top;
    });
    // Each column takes its alignment from the lead row and passes it on through the gap row.
    for (int column = 3; column <= 9; ++column) {
        const sheet::HorizontalAlignment alignment = book.format(kSheet, s, column).horizontal;
        book.changeFormat(kSheet, cells(s, column, s + n + 1, column), [alignment](sheet::CellFormat &format) {
            format.horizontal = alignment;
            format.wrapText = false;
            format.vertical = sheet::VerticalAlignment::Top;
        });
    }
    userColumnLooks(s, n);
    book.setRowsAutoHeight(kSheet, s, t, true);
    {
        // The lines get their spacing once: when the block's lines are
        // fitted and spaced again below, only the rows after them here (an
        // automatic row keeps its last height until it is shown, so a
        // second addition would double the spacing).
        int from = m_settings.WithDetailLines ? s + n + 1 : s, to = t;
        EhanceRowHeight(book, m_settings, m_detail, from, to);
    }

    // The task row keeps its number and text only.
    book.clearRange(kSheet, cells(r, 3, r, 50), sheet::ClearKind::Contents);
    book.changeFormat(kSheet, cells(r, 3, r, 50), [](sheet::CellFormat &format) {
        format.pattern = 1;
        format.patternForeground = 0xffffffff;
    });

    if (m_settings.WithDetailLines) {
        if (m_settings.WithMergedLines) {
            const int before = e;
            e = RemoveMergedLines(book, s + 1, e);
            // The total row moves up by the number of lines removed: with e going from 20 to 17, t
            // drops by 3.
            t -= before - e;
            for (int row = s + 1; row <= e; ++row)
                book.setNumber(kSheet, row, kSequenceKeyColumn, firstNumber + (row - s - 1));
            // Three lines left with firstNumber 101 carry 101 to 103, so the total row and the
            // task row's link both become 104.
            const int next = firstNumber + (e - s);
            book.setNumber(kSheet, t, kSequenceKeyColumn, next);
            book.setNumber(kSheet, r, kRowKindColumn, next);
            m_nextNumber = next + 1;
            if (m_detail.WithFamilies) {
                FamilyContext context{m_detail, m_handOff, m_ownList, m_families, {}};
                // Grouping can move the end of the lines, so the total row is shifted by the same
                // number of rows.
                const int grouped = GroupByFamily(book, s + 1, e, context);
                t += grouped - e;
                e = grouped;
            }
        }
        book.setRowsAutoHeight(kSheet, s, e, true);
        // Copies are passed because EhanceRowHeight changes its bounds, while s and e are still
        // needed.
        int from = s, to = e;
        EhanceRowHeight(book, m_settings, m_detail, from, to);
    }
    // The coefficient rows go in between the last line and the total row, which pushes t down; the
    // count returned below therefore includes them.
    t += coefficientRows(r, e, t, code);
    if (m_userColumns)
        book.recalc();
    return t - s + 1;
}

// Gives the rows from the lead row to the total row the task's values and formats in the user
// columns.
void DetailBlocks::userColumnsOfBlock(int r, int s, int n)
{
    if (!m_userColumns)
        return;
    sheet::Workbook &book = this->book();
    // The cost columns of the task row start from 0: its lines fill them.
    if (m_context.special)
        for (int c = 10; c <= 50; ++c)
            if (m_context.special->column(c).isCost())
                book.setNumber(kSheet, r, c, 0);
    const sheet::Area taskCells = cells(r, 10, r, m_lastUserColumn);
    for (int row = s; row <= s + n + 2; ++row)
        book.copyRange(book, kSheet, taskCells, kSheet, row, 10, sheet::PasteKind::All);
}

// The total row holds a copy of the task's user cells, so columns that are not summed are emptied
// here. For a block with s = 11, n = 4 and t = 17, column 10 gets SUM(J11:J15)*D17; with byTotal
// the factor is left out, and a zero quantity gives 0.
void DetailBlocks::userColumnTotals(int s, int n, int t, bool byTotal)
{
    if (!m_userColumns)
        return;
    sheet::Workbook &book = this->book();
    const QString totals = msg(kTotalsYes);
    const double quantity = book.number(kSheet, t, 4);
    for (int c = 10; c <= m_lastUserColumn; ++c) {
        const bool summed = m_books.profile.sheetCount() >= 1 && !totals.isEmpty()
                         && m_books.profile.text(1, 5, c) == totals;
        if (!summed) {
            book.clearRange(kSheet, cells(t, c, t, c), sheet::ClearKind::Contents);
            continue;
        }
        const QString letters = ColumnLetters(c);
        const QString range = QStringLiteral("%1%2:%1%3").arg(letters).arg(s).arg(s + n);
        if (byTotal)
            book.setFormula(kSheet, t, c, quantity != 0 ? QStringLiteral("SUM(%1)").arg(range) : QStringLiteral("0"));
        else
            book.setFormula(kSheet, t, c, QStringLiteral("SUM(%1)*D%2").arg(range).arg(t));
    }
}

void DetailBlocks::userColumnLooks(int s, int n)
{
    if (!m_userColumns)
        return;
    sheet::Workbook &book = this->book();
    const sheet::Workbook &profile = m_books.profile;
    // The white font hides the amounts on the sheet, but the cells keep their values for the sums
    // of the total row.
    if (m_paintWhite) {
        const int last = std::max(5, book.lastColumn(kSheet));
        book.changeFormat(kSheet, cells(s, 5, s + n, last), [](sheet::CellFormat &format) { format.fontColor = kWhite; });
    }
    if (profile.sheetCount() < 1)
        return;
    const int lastProfileColumn = std::min(50, profile.lastColumn(1));
    for (int c = 10; c <= lastProfileColumn; ++c) {
        if (profile.isColumnHidden(1, c) || profile.columnWidth(1, c) <= 0)
            continue;
        // Row 4 of the profile is the model for the alignment; hidden or zero-width profile
        // columns leave the block's cells as they are.
        const sheet::CellFormat model = profile.format(1, 4, c);
        book.changeFormat(kSheet, cells(s, c, s + n, c), [&model](sheet::CellFormat &format) {
            format.horizontal = model.horizontal;
            format.vertical = model.vertical;
            format.wrapText = false;
        });
    }
}

// Scales the lines to `target` and puts the remaining cents on one large line. For a target of
// 100, three lines of 30 with quantity 1 get the ratio 1.111 and become 33.33 each; the missing
// 0.01 makes one of them 33.34. Nothing changes when both sums already agree to two decimals.
void DetailBlocks::balance(int s, int n, double target)
{
    sheet::Workbook &book = this->book();
    if (n == 0 || book.hasFormula(kSheet, s + 1, 9))
        return; // amounts that cannot be trusted are not balanced
    double sum = 0;
    for (int row = s; row <= s + n; ++row)
        sum += book.number(kSheet, row, 9);
    if (RoundValue(sum, 2) == RoundValue(target, 2))
        return;
    // A zero sum gives ratio 0 instead of a division by zero.
    const double ratio = sum == 0 ? 0 : target / sum;
    double balanced = 0;
    for (int row = s + 1; row <= s + n; ++row) {
        const double quantity = book.number(kSheet, row, 4);
        double total = book.number(kSheet, row, 9) * ratio;
        double unit;
        if (quantity == 0) {
            unit = RoundValue(book.number(kSheet, row, 8) * ratio, 2);
            total = 0;
        } else {
            // The unit price is rounded first and the total taken from it, so the two columns
            // agree: 100 for quantity 3 gives 33.33 and 99.99. Such differences are what the last
            // step has to make up. A line without quantity keeps a scaled unit price and counts 0.
            unit = RoundValue(total / quantity, 2);
            total = RoundValue(unit * quantity, 2);
        }
        book.setNumber(kSheet, row, 8, unit);
        book.setNumber(kSheet, row, 9, total);
        balanced += total;
    }
    if (ratio != 1 && m_context.special)
        for (int c = 10; c <= 50; ++c) {
            const SpecialColumn::Sum kind = m_context.special->column(c).sum;
            using Sum = SpecialColumn::Sum;
            // Columns of these five kinds follow the same ratio as the prices; zero cells and
            // cells with a formula are left alone.
            if (kind != Sum::FoPV && kind != Sum::FoPF && kind != Sum::MoPV && kind != Sum::MoPF && kind != Sum::MnPV)
                continue;
            for (int row = s + 1; row <= s + n; ++row)
                if (const double value = book.number(kSheet, row, c); value != 0 && !book.hasFormula(kSheet, row, c))
                    book.setNumber(kSheet, row, c, value * ratio);
        }
    if (RoundValue(target, 2) == RoundValue(balanced, 2))
        return;
    // The correction goes to a line with a large absolute amount. The value compared with is
    // rounded, so among nearly equal lines a later one can take the place of an earlier one.
    int winner = 0;
    double largest = 0;
    for (int row = s + 1; row <= s + n; ++row) {
        const double amount = std::abs(book.number(kSheet, row, 9));
        if (amount > largest) {
            winner = row;
            largest = roundHalfEven(amount);
        }
    }
    if (winner == 0)
        return;
    const double total = book.number(kSheet, winner, 9) + RoundValue(target, 2) - RoundValue(balanced, 2);
    book.setNumber(kSheet, winner, 9, total);
    const double quantity = book.number(kSheet, winner, 4);
    // The unit price follows the corrected total and is rounded again, so multiplying it by the
    // quantity may miss the total slightly.
    if (quantity != 0)
        book.setNumber(kSheet, winner, 8, RoundValue(total / quantity, 2));
}

// With amount mode 0 and coefficients shown, the figures taken over from the task stay in columns
// 5 to 9. Otherwise they are replaced by sums over the block in columns 6 and 9, for example
// SUM(I11:I15)*D17 for s = 11, n = 4 and t = 17.
void DetailBlocks::totalRowAmounts(int s, int n, int t, bool byTotal)
{
    sheet::Workbook &book = this->book();
    userColumnTotals(s, n, t, byTotal);
    if (m_settings.AmountMode == 0 && !m_settings.HideCoefficients)
        return;
    book.clearRange(kSheet, cells(t, 5, t, 9), sheet::ClearKind::Contents);
    const double quantity = book.number(kSheet, t, 4);
    for (int column : {6, 9}) {
        const QString letters = ColumnLetters(column);
        const QString range = QStringLiteral("%1%2:%1%3").arg(letters).arg(s).arg(s + n);
        if (byTotal && quantity == 0) {
            book.setFormula(kSheet, t, column, QStringLiteral("0"));
        } else if (!m_detail.WithFamilies) {
            book.setFormula(kSheet, t, column,
                            byTotal ? QStringLiteral("SUM(%1)").arg(range)
                                    : QStringLiteral("SUM(%1)*D%2").arg(range).arg(t));
        } else {
            // With families the sum is stored as a number, computed before GroupByFamily runs: a
            // formula over the block would also take in family total rows placed inside its range.
            double sum = 0;
            for (int row = s; row <= s + n; ++row)
                sum += book.number(kSheet, row, column);
            book.setNumber(kSheet, t, column, byTotal ? sum : sum * quantity);
        }
    }
}

// Inserts j + 3 rows below the last line and returns that count, or 0 when nothing applies. With e
// = 15 and 2 coefficients, rows 16 to 20 are new: the cost total stands in row 17 and the
// coefficients in 19 and 20, while the total row moves from 17 to 22.
int DetailBlocks::coefficientRows(int taskRow, int e, int t, const QString &code)
{
    sheet::Workbook &book = this->book();
    const int envir = m_handOff.EnvirWord;
    if (!(envir & kCoefficientMode) || m_settings.AmountMode != 0 || m_settings.HideCoefficients
        || (envir & kSharedCoefficients))
        return 0;
    const LineTask *task = m_lines.task(code);
    if (!task) {
        if (!m_notices.missingTaskReported) {
            const QString number = book.text(kSheet, taskRow, 1);
            showMessage(msg(kTaskNotFound) + QLatin1Char(' ') + number + QLatin1Char(' ') + number
                            + QStringLiteral("\r\r") + msg(kTaskNotFoundAdvice),
                        MessageIcon::Critical);
        }
        // Kept in the notices passed in by the caller, so the message appears once for as long as
        // they are shared.
        m_notices.missingTaskReported = true;
        return 0;
    }
    struct Coefficient
    {
        double value;
        QString label;
    };
    std::vector<Coefficient> named;
    for (size_t i = 0; i < 5; ++i) {
        // A missing or zero coefficient counts as 1. One without a name is listed under a general
        // name if it differs from 1 and dropped if it is 1; a named one is listed even at 1.
        const double k = isZeroOrNull(task->bordValue[i]) ? 1 : task->bordValue[i].toDouble();
        QString label = task->bordText[i];
        if (label.isEmpty() && k != 1)
            label = msg(kUnnamedCoefficient);
        if (!label.isEmpty())
            named.push_back({k, label});
    }
    const int j = int(named.size());
    if (j == 0)
        return 0;
    book.insertRows(kSheet, e + 1, j + 3);
    // The total row has been pushed down by the insertion, so t must be moved before the cost row
    // is copied from it.
    t += j + 3;
    const int cost = e + 2;
    book.copyRange(book, kSheet, cells(t, 2, t, 9), kSheet, cost, 2, sheet::PasteKind::All);
    const bool labels = m_settings.LabelsInsteadOfNumbers;
    book.setText(kSheet, cost, 2,
                 msg(labels ? kTotalByLabel : kTotalByNumber) + QLatin1Char(' ')
                     + book.text(kSheet, taskRow, labels ? 2 : 1) + QLatin1Char(' ') + msg(kCostTotal));
    const auto italicStyle = [&](sheet::CellFormat &format) {
        takeTextStyle(format, m_handOff.STp);
        format.italic = true;
        format.bold = format.underline = format.strikeOut = false;
        format.fontColor = paletteEntryColour(m_handOff.STp.pcrColor);
    };
    book.changeFormat(kSheet, cells(cost, 1, cost, kLastColumn), italicStyle);
    // The selling and cost amounts of the lines (rows with a unit selling
    // price: family totals are not counted twice).
    double selling = 0, costSum = 0;
    for (int row = taskRow + 1; row <= e + 1; ++row)
        if (book.number(kSheet, row, 8) != 0) {
            selling += book.number(kSheet, row, 9);
            costSum += book.number(kSheet, row, 6);
        }
    // The sums so far are for one unit: they go into the unit columns 8 and 5, and multiplied by
    // the quantity copied from the total row into 9 and 6.
    const double quantity = book.number(kSheet, cost, 4);
    book.setNumber(kSheet, cost, 8, selling);
    book.setNumber(kSheet, cost, 9, selling * quantity);
    book.setNumber(kSheet, cost, 5, costSum);
    book.setNumber(kSheet, cost, 6, costSum * quantity);

    const int decimals = m_context.priceDecimals;
    double p = selling;
    int row = e + 4;
    for (const Coefficient &c : named) {
        book.setText(kSheet, row, 2, c.label);
        if (m_settings.PercentCoefficients)
            book.setText(kSheet, row, 4, percentText(c.value));
        else
            book.setNumber(kSheet, row, 4, c.value);
        // Each coefficient applies to the rounded price left by the one before. From 100,
        // coefficients 1.5 and 1.2 give 150 and 180 in column 9, with the steps 50 and 30 in
        // column 8.
        const double next = RoundValue(p * c.value, decimals);
        book.setNumber(kSheet, row, 8, next - p);
        book.setNumber(kSheet, row, 9, next);
        p = next;
        ++row;
    }
    book.changeFormat(kSheet, cells(e + 3, 1, e + j + 3, kLastColumn), italicStyle);
    book.changeFormat(kSheet, cells(e + 3, 2, e + j + 3, 2), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Right;
        format.vertical = sheet::VerticalAlignment::Center;
    });
    book.changeFormat(kSheet, cells(e + 3, 4, e + j + 3, 4), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.numberFormat = QStringLiteral("General");
    });
    book.changeFormat(kSheet, cells(e + 3, 8, e + j + 3, 8), [](sheet::CellFormat &format) {
        // Builds a format with a sign for the steps: from "0.00" it becomes "+0.00;-0.00;0", which
        // shows 50 as +50.00 and zero as a plain 0.
        const QString x = format.numberFormat;
        format.numberFormat = QStringLiteral("+") + x + QStringLiteral(";-") + x + QStringLiteral(";0");
    });
    return j + 3;
}

// Works on the report itself, once the blocks are in place. totalsRun keeps CalcColumnTotals from
// running twice, and m_totalsArmed records whether the totals are still to be done.
void DetailBlocks::finalPasses(bool)
{
    sheet::Workbook &book = m_book;
    bool totalsRun = false;
    if ((m_detail.WithSourceTrees || m_detail.WithOwnTree) && m_detail.NoLeadingZeros)
        CodesWithoutLeadingZeros(book);
    if (m_detail.SingleTaskEstimate) {
        // The totals come first, since they need the level and amounts of the row that is deleted
        // next. The row below then takes over its kind and sequence key before it goes.
        CalcColumnTotals(book, m_books.profile, m_settings, m_detail, false);
        totalsRun = true;
        const int last = book.lastRow(kSheet);
        for (int row = 1; row <= last; ++row)
            if (book.text(kSheet, row, kSingleTask) == QLatin1String("ONLYONEMINUTE")) {
                book.setValue(kSheet, row + 1, kRowKindColumn, book.value(kSheet, row, kRowKindColumn));
                book.setValue(kSheet, row + 1, kSequenceKeyColumn, book.value(kSheet, row, kSequenceKeyColumn));
                book.deleteRows(kSheet, row, 1);
                break;
            }
    }
    if (m_detail.CollapseChosenBranches && !m_settings.OneDetail) {
        const QString end = msg(kBranchEnd);
        const int length = msg(kBranchEndLength).size();
        int start = 0;
        for (int row = 2; row <= book.lastRow(kSheet) && row < 65536; ++row) {
            const bool folded = book.text(kSheet, row, kFolded) == QLatin1String("-COLLAPSE-");
            if (start == 0) {
                if (folded)
                    start = row;
                continue;
            }
            // The fold ends at the first row after the mark that carries no mark itself and whose
            // caption, in capitals, begins like the end message; the length compared is that of
            // another message. An empty end message folds nothing.
            if (folded || end.isEmpty() || book.text(kSheet, row, 2).toUpper().left(length) != end.left(length))
                continue;
            // Must precede the deletion, because the branch's total is added up from the rows
            // about to go.
            if (!totalsRun)
                CalcColumnTotals(book, m_books.profile, m_settings, m_detail, false);
            totalsRun = true;
            // With the mark in row 20 and the end in row 30, rows 20 to 29 go and the end row
            // becomes row 20. Its columns from 3 on are copied to row 19, which keeps its own
            // first two columns, and then it is deleted too.
            book.deleteRows(kSheet, start, row - start);
            if (start > 1)
                book.copyRange(book, kSheet, cells(start, 3, start, kLastColumn), kSheet, start - 1, 3);
            book.deleteRows(kSheet, start, 1);
            if (m_settings.ReportedCurLetterMode == 5 && start > 1)
                book.setText(kSheet, start - 1, kFoldedInWords, QStringLiteral("ABC"));
            start = 0;
            // Row numbers have changed, so the search starts over at row 2.
            row = 1;
        }
    }
    m_totalsArmed = !totalsRun;
    m_families.close();
}

} // namespace kz::report
