/*
 * Turns the marked rows of a conversion sheet into the tasks of an estimate, writes them to its
 * database and marks the sheet. planTasks changes neither sheet nor database: it gives each marked
 * row a code, a line number and a memo, finds the leaves and, for a new minute sheet, collects
 * their detail lines. writeTasks stores that list. In an update, readOldTasks and matchSheet
 * compare the old estimate with the sheet, and mergeOldEstimate, run after writeTasks, brings back
 * options, links and minute lines. Row keys in column H tie a sheet row to its task between runs.
 */
#include "estimate_generation.h"

#include "conversion_sheet.h"

#include "common/estimatefile/option_rows.h"
#include "common/estimatefile/row_memo.h"
#include "common/estimatefile/row_memo_look.h"
#include "common/estimatefile/task_codes.h"
#include "common/message_table.h"
#include "common/number_text.h"

#include <QHash>
#include <QSet>

namespace kz::conversion {

namespace {

constexpr int kOutlineColumns = 7;
// A row key has five digits for the line number; one more would carry into the level in level *
// 100000 + number.
constexpr int kLargestLineNumber = 99999;
// The distance between two tasks in row order: the root gets 10000, the next task 20000, the third
// 30000.
constexpr int kWholeMinuteStep = 10000;
constexpr int kThirdLinesCollected = 240;
constexpr int kThirdLinesKept = 210;
// Two hex digits make a pair, and the pair at level + 1 counts the tasks of that level. The next
// level 1 task after this one is therefore 0102000000000000.
const QString kFirstTaskCode = QStringLiteral("0101000000000000");

bool isMarker(const QString &cell, const char *marker)
{
    return isOutlineMarker(cell, marker);
}

// One data row of the sheet as the passes read it.
struct SheetRow
{
    int sheetRow = 0; // 0: the inserted root
    QString marker;   // "0", "1".."7", "O1".."O7", "" or anything the user typed
    QString reference, description, unit;
    double quantity = 0;
};

QString cellText(const sheet::Workbook &book, int sheet, int row, int column)
{
    // Column 0 means that the heading was not found on the sheet; its cells then read as blank
    // instead of being looked up.
    return column > 0 ? book.text(sheet, row, column) : QString();
}

// The marker of a row: the column of its first "X" in A to G, else what
// column A holds; a "T" anywhere there makes a total row, whose cells count
// as blank.
QString markerOf(const sheet::Workbook &book, int sheet, int row, bool *total)
{
    *total = false;
    for (int column = 1; column <= kOutlineColumns; ++column) {
        const QString cell = book.text(sheet, row, column);
        if (isMarker(cell, "X"))
            return QString::number(column);
        if (isMarker(cell, "T"))
            *total = true;
    }
    // Without an X the first data row is taken as the root, whatever column A holds. With an X in
    // it, it is an ordinary task and readRows puts a root in front.
    if (row == kFirstDataRow)
        return QStringLiteral("0");
    // The empty marker of a total row makes planTasks pass it by, so no task comes of it.
    return *total ? QString() : book.text(sheet, row, 1);
}

std::vector<SheetRow> readRows(const sheet::Workbook &book, int sheet)
{
    const DataColumns columns = IdentifyCols(book, sheet);
    const int last = book.lastRow(sheet);
    std::vector<SheetRow> rows;
    // Room for the rows from the first to the last, plus one for an inserted root. The lower bound
    // of 0 keeps a sheet without data rows from turning a negative count into a huge size.
    rows.reserve(std::max(0, last - kFirstDataRow + 2));
    for (int row = kFirstDataRow; row <= last; ++row) {
        SheetRow read;
        read.sheetRow = row;
        bool total = false;
        read.marker = markerOf(book, sheet, row, &total);
        if (!total) {
            read.reference = cellText(book, sheet, row, columns.reference);
            read.description = cellText(book, sheet, row, columns.description);
            read.unit = cellText(book, sheet, row, columns.unit);
            read.quantity = columns.quantity > 0 ? book.number(sheet, row, columns.quantity) : 0;
        }
        rows.push_back(read);
    }
    // Guarantees that the list begins with a root, which planTasks relies on when it numbers the
    // first task after it. An inserted root has sheet row 0, and later steps test for that before
    // they touch the sheet.
    if (rows.empty() || rows.front().marker.trimmed() != QLatin1String("0"))
        rows.insert(rows.begin(), SheetRow{0, QStringLiteral("0"), {}, {}, {}, 0});
    // Read or inserted, the root keeps nothing but its description: reference and unit are emptied
    // and the quantity is 1.
    SheetRow &root = rows.front();
    root.reference.clear();
    root.unit.clear();
    root.quantity = 1;
    return rows;
}

// The last row of the text block of the task on row `a`.
std::size_t blockEnd(const std::vector<SheetRow> &rows, std::size_t a, LinesPerTask choice)
{
    if (choice == LinesPerTask::OneRow)
        return a;
    std::size_t c = a;
    // Rows without a marker join the task above them. With text on rows 5 and 6, a blank
    // description on 7, text on 8 and a marker on 9, a task on row 4 ends at 8 under
    // UpToNextMarker and at 6 under the choice that stops at a blank description.
    while (c + 1 < rows.size() && rows[c + 1].marker.trimmed().isEmpty()
           && (choice == LinesPerTask::UpToNextMarker || !rows[c + 1].description.trimmed().isEmpty()))
        ++c;
    return c;
}

BillRowLook lookOfDescription(const sheet::Workbook &book, int sheet, int row, int descriptionColumn)
{
    // An inserted root, or a sheet without a description column, still gives one look with an
    // empty text, so the memo has an entry for that row.
    if (row <= 0 || descriptionColumn <= 0) {
        BillRowLook look;
        look.text.clear();
        return look;
    }
    return rowLookOfCell(book.text(sheet, row, descriptionColumn), book.format(sheet, row, descriptionColumn),
                         book.defaultFont());
}

// The code of the next task of level `level` after `current`: its pair
// level + 1 raised by one, the later pairs emptied; empty past "FE".
QString nextTaskCode(const QString &current, int level)
{
    // From 0101020000000000, level 1 raises the second pair and gives 0102000000000000, while
    // level 2 raises the third and gives 0101030000000000. A pair still at 00 becomes 01, which is
    // how the first child gets its code.
    const int pair = level + 1;
    const int value = HexPairValue(taskCodePair(current, pair)) + 1;
    if (value >= 0xFF)
        return {};
    const qsizetype kept = 2 * (pair - 1);
    // The quick way needs a value that is not negative and all the kept digits present in
    // `current`. Otherwise the code is put together by the slower formatting below and filled up
    // with 00 pairs.
    if (value >= 0 && current.size() >= kept) {
        // The pairs kept, the new one in capitals, zeros after it, made
        // without a formatting pass (one per task).
        static constexpr char kHexDigits[] = "0123456789ABCDEF";
        QString code(std::max<qsizetype>(kTaskCodeLength, kept + 2), QLatin1Char('0'));
        std::copy(current.cbegin(), current.cbegin() + kept, code.begin());
        // The upper four bits give the first digit and the lower four the second: 26 becomes 1A.
        code[kept] = QLatin1Char(kHexDigits[value >> 4]);
        code[kept + 1] = QLatin1Char(kHexDigits[value & 15]);
        return code;
    }
    QString code = current.left(kept);
    code += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    while (code.size() < kTaskCodeLength)
        code += QStringLiteral("00");
    return code;
}

// 2 x the number of leading used pairs + 1.
int levelPosition(const QString &code)
{
    int used = 0;
    // Counting stops at the first 00 pair. 0101000000000000 has two used pairs and gives 5,
    // 0101020000000000 has three and gives 7, so a larger result is a deeper task.
    while (used < kTaskCodeLength / 2 && taskCodePair(code, used + 1) != QLatin1String("00"))
        ++used;
    return 2 * used + 1;
}

GenerationOutcome refused(const QString &message)
{
    // Starts from a fresh outcome, so the tasks planned before the refusal are dropped and the
    // caller gets only the message.
    GenerationOutcome outcome;
    outcome.status = GenerationOutcome::Refused;
    outcome.message = message;
    return outcome;
}

QString atRow(int message, const QString &between, int row)
{
    return msg(message) + between + msg(2528) + QLatin1Char(' ') + QString::number(row) + QLatin1Char('.');
}

void markLeaves(std::vector<GeneratedTask> &tasks)
{
    // Walks from the last task to the first, with `next` the position of the task that follows. A
    // task is a parent when its follower lies deeper: positions 5, 7, 7 give a parent and two
    // leaves. Starting from 0 makes the last task a leaf.
    int next = 0;
    for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
        const int p = levelPosition(task->code);
        if (p < next) {
            task->leaf = false;
            // The first option of a run counts 0 whether it is a parent or a leaf. Any other
            // parent without a positive quantity gets 1, whereas such a leaf keeps what the sheet
            // says, zero included.
            if (task->option == 1)
                task->quantity = 0;
            else if (task->quantity <= 0)
                task->quantity = 1;
        } else {
            task->leaf = true;
            if (task->option == 1)
                task->quantity = 0;
        }
        next = p;
    }
}


// The columns of a minute sheet's detail fields: the first column (from I to
// the last heading) whose row-2 heading is exactly the field's text, the last
// one for the quantity; 0 when the sheet has none.
struct DetailColumns
{
    int description = 0, unit = 0, quantity = 0, pricePerUnit = 0, priceOff = 0, coeffOnPrice = 0, coeffOnTime = 0,
        timePerUnit = 0, freeDouble2 = 0, localDouble = 0, supplyKind = 0, timeKind = 0, supplier = 0,
        reference = 0, family = 0, userField = 0;
};

DetailColumns detailColumns(const sheet::Workbook &book, int sheet)
{
    int last = kSheetColumns;
    // Stops at the last filled heading. If there is none from H on, `last` ends below the first
    // data column, the search further down does not run and the fields stay 0.
    while (last >= kKeyColumn && book.text(sheet, kHeadingRow, last).trimmed().isEmpty())
        --last;
    // Each message number is paired with the member that takes the column, so one loop serves
    // these fields. Quantity stands apart because its rule differs: headings in 12 and 15 give 15
    // for the quantity but 12 for the unit.
    const std::pair<int, int DetailColumns::*> fields[] = {
        {4442, &DetailColumns::description}, {6605, &DetailColumns::unit},       {670, &DetailColumns::pricePerUnit},
        {678, &DetailColumns::priceOff},     {674, &DetailColumns::coeffOnPrice}, {673, &DetailColumns::coeffOnTime},
        {679, &DetailColumns::timePerUnit},  {676, &DetailColumns::freeDouble2}, {675, &DetailColumns::localDouble},
        {680, &DetailColumns::supplyKind},   {681, &DetailColumns::timeKind},    {671, &DetailColumns::supplier},
        {677, &DetailColumns::reference},    {672, &DetailColumns::family},      {669, &DetailColumns::userField}};
    DetailColumns columns;
    for (int column = kFirstDataColumn; column <= last; ++column) {
        const QString heading = book.text(sheet, kHeadingRow, column);
        if (heading == msg(5558))
            columns.quantity = column;
        // The heading must equal the message text to the letter, unlike IdentifyCols, which
        // ignores case and surrounding blanks. A field that has a column already keeps it, hence
        // the leftmost wins.
        for (const auto &[message, field] : fields)
            if (columns.*field == 0 && heading == msg(message))
                columns.*field = column;
    }
    return columns;
}

QString detailText(const sheet::Workbook &book, int sheet, int row, int column, int width)
{
    if (column <= 0)
        return {};
    QString text = book.text(sheet, row, column);
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    // Cut first and trimmed after, so blanks in front use up part of the width: two blanks and
    // 12345678901 at width 10 leave 12345678.
    return text.left(width).trimmed();
}

double detailNumber(const sheet::Workbook &book, int sheet, int row, int column)
{
    // Digits stored as text do not count: only a cell of number type gives its value, anything
    // else gives 0.
    return column > 0 && book.cellType(sheet, row, column) == sheet::CellType::Number ? book.number(sheet, row, column)
                                                                                         : 0;
}

double within(double value, double low, double high, double otherwise)
{
    // Replaces a value out of range instead of moving it to the nearest bound: a discount of 120
    // against 0 to 99.9 becomes 0, not 99.9. Both bounds belong to the range.
    return value < low || value > high ? otherwise : value;
}

// A coefficient: 0 and what lies outside 0.1 to 5 become 1.
double coefficient(double value)
{
    return value == 0 ? 1 : within(value, 0.1, 5, 1);
}

int smallWhole(double value)
{
    // The range is tested before rounding, so 98.6 becomes 99 but 99.4 is already outside and
    // becomes 0.
    return int(roundHalfEven(within(value, 0, 99, 0)));
}

// The bold, italic and underline marks of a text cell into the style letters.
void addStyleLetters(const sheet::Workbook &book, int sheet, int row, int column, QString &letters)
{
    if (column <= 0)
        return;
    // Letters are set and never cleared, so the marks of several cells add up in one string: one
    // bold cell makes the whole line bold. The string must already hold at least seven characters,
    // since places 4 to 6 are overwritten.
    const sheet::CellFormat f = book.format(sheet, row, column);
    if (f.italic)
        letters[4] = QLatin1Char('X');
    if (f.bold)
        letters[5] = QLatin1Char('X');
    if (f.underline)
        letters[6] = QLatin1Char('X');
}

DetailLine readDetail(const sheet::Workbook &book, int sheet, int row, const DetailColumns &c)
{
    // No row is refused here. A missing heading, a cell of the wrong type or a number out of range
    // falls back to an empty text, 0 or, for the coefficients, 1.
    DetailLine line;
    line.sheetRow = row;
    line.description = detailText(book, sheet, row, c.description, 250);
    addStyleLetters(book, sheet, row, c.description, line.styleLetters);
    line.unit = detailText(book, sheet, row, c.unit, 10);
    line.quantity = within(detailNumber(book, sheet, row, c.quantity), -999999999, 999999999, 0);
    line.pricePerUnit = within(detailNumber(book, sheet, row, c.pricePerUnit), 0, 9999999999.0, 0);
    line.priceOff = within(detailNumber(book, sheet, row, c.priceOff), 0, 99.9, 0);
    line.coeffOnPrice = coefficient(detailNumber(book, sheet, row, c.coeffOnPrice));
    line.coeffOnTime = coefficient(detailNumber(book, sheet, row, c.coeffOnTime));
    line.timePerUnit = within(detailNumber(book, sheet, row, c.timePerUnit), 0, 9999999999.0, 0);
    const double free2 = detailNumber(book, sheet, row, c.freeDouble2);
    // -1 is let through as a value of its own although it lies below the range; other negative
    // numbers become 0.
    line.freeDouble2 = free2 == -1 ? -1 : within(free2, 0, 9999999999.0, 0);
    line.localDouble = smallWhole(detailNumber(book, sheet, row, c.localDouble));
    line.supplyKind = smallWhole(detailNumber(book, sheet, row, c.supplyKind));
    line.timeKind = smallWhole(detailNumber(book, sheet, row, c.timeKind));
    line.supplier = detailText(book, sheet, row, c.supplier, 20);
    addStyleLetters(book, sheet, row, c.supplier, line.styleLetters);
    line.reference = detailText(book, sheet, row, c.reference, 50);
    addStyleLetters(book, sheet, row, c.reference, line.styleLetters);
    line.family = detailText(book, sheet, row, c.family, 20);
    addStyleLetters(book, sheet, row, c.family, line.styleLetters);
    line.userField = detailText(book, sheet, row, c.userField, 20);
    addStyleLetters(book, sheet, row, c.userField, line.styleLetters);
    return line;
}

bool isDetailMark(const QString &cell)
{
    // A lower-case x or an X with blanks around it is no detail mark.
    return cell == QLatin1String("X");
}

// The detail lines of the leaves of a minute sheet: the rows marked "X" in
// column H between a leaf's row and the next task's row. Marked rows that no
// leaf takes are told back.
bool readDetails(const sheet::Workbook &book, int sheet, std::vector<GeneratedTask> &tasks,
                 std::vector<int> &unattached, const GenerationSettings &settings)
{
    const int last = book.lastRow(sheet);
    // Indexed directly by sheet row, so both flag lists need a place for row `last`; entry 0 stays
    // unused, as an inserted root has no row. Parents are flagged as well as leaves, since any
    // task's row ends the lines of the leaf above it.
    std::vector<bool> taskRow(std::size_t(std::max(last, 0) + 2), false);
    for (const GeneratedTask &task : tasks)
        if (task.sheetRow > 0)
            taskRow[std::size_t(task.sheetRow)] = true;
    std::vector<bool> taken(taskRow.size(), false);
    const DetailColumns columns = detailColumns(book, sheet);
    // Needed for the progress text alone; without that heading the details are read all the same,
    // only the report for each leaf is left out.
    int referenceColumn = 0;
    for (int column = kFirstDataColumn; column <= kSheetColumns && referenceColumn == 0; ++column)
        if (book.text(sheet, kHeadingRow, column) == msg(5801))
            referenceColumn = column;
    const QString total = QLatin1Char('/') + QString::number(last);
    for (GeneratedTask &task : tasks) {
        if (!task.leaf || task.sheetRow <= 0)
            continue;
        // Asked once for each leaf. On false the tasks hold just part of their details, and
        // planTasks throws them all away.
        if (settings.cancelled && settings.cancelled())
            return false;
        if (settings.progress && referenceColumn > 0)
            settings.progress(msg(1855) + QLatin1Char(' ') + book.text(sheet, task.sheetRow, referenceColumn));
        // With a leaf on row 5 and the next task on row 9, an X in column H of rows 6 and 8 gives
        // the leaf two lines. The search starts below the leaf, so a mark on a task's own row is
        // not taken.
        for (int row = task.sheetRow + 1; row <= last && !taskRow[std::size_t(row)]; ++row) {
            if (!isDetailMark(book.text(sheet, row, kKeyColumn)))
                continue;
            if (settings.progress)
                settings.progress(msg(1856) + QLatin1Char(' ') + QString::number(row) + total);
            task.details.push_back(readDetail(book, sheet, row, columns));
            taken[std::size_t(row)] = true;
        }
    }
    // What remains is marked rows above the first leaf, between a parent and its first child, or
    // on a task's own row; markMinuteSheet colours them later.
    for (int row = kFirstDataRow; row <= last; ++row)
        if (!taken[std::size_t(row)] && isDetailMark(book.text(sheet, row, kKeyColumn)))
            unattached.push_back(row);
    return true;
}

} // namespace

DetailLine readDetailLine(const sheet::Workbook &book, int sheet, int row)
{
    // Looks up the headings anew at each call, which suits a single row; readDetails does it once
    // for the sheet.
    return readDetail(book, sheet, row, detailColumns(book, sheet));
}

std::optional<OutlineFault> checkOutline(const sheet::Workbook &book, int sheet, bool minuteSheet)
{
    const auto cell = [&](int row, int column) { return book.text(sheet, row, column); };
    // Goes from the bottom row up and from G to A, so the fault told back is the lowest one on the
    // sheet.
    for (int row = std::max(book.lastRow(sheet), kHeadingRow); row >= kFirstDataRow; --row) {
        for (int column = kOutlineColumns; column >= 1; --column) {
            if (!isMarker(cell(row, column), "T"))
                continue;
            // A minute sheet takes no total rows at all, so the first T met is already the fault.
            if (minuteSheet)
                return OutlineFault{row, 7663};
            bool child = false;
            // Climbs from a T to the X that opens its group, noting an X one column further right
            // as a child. With X in B4, X in C5 and T in B6, row 5 sets `child` and row 4 ends the
            // search without a fault; without row 5 it would be 7665. Another T in the same column
            // met before that X gives 7664.
            for (int above = row - 1; above >= kFirstDataRow; --above) {
                if (isMarker(cell(above, column), "X")) {
                    if (child)
                        break;
                    return OutlineFault{row, 7665};
                }
                if (isMarker(cell(above, column + 1), "X"))
                    child = true;
                else if (isMarker(cell(above, column), "T"))
                    return OutlineFault{row, 7664};
            }
        }
    }
    return std::nullopt;
}

GenerationOutcome planTasks(const sheet::Workbook &book, int sheet, const GenerationSettings &settings)
{
    const std::vector<SheetRow> rows = readRows(book, sheet);
    // At least one row must carry plain level 1; the root and option rows such as O1 do not count
    // for this.
    if (std::none_of(rows.begin(), rows.end(), [](const SheetRow &r) { return r.marker.trimmed() == QLatin1String("1"); }))
        return refused(msg(6507));
    const int descriptionColumn = IdentifyCols(book, sheet).description;

    GenerationOutcome outcome;
    // The state carried from task to task: the code and level of the last one, the running line
    // number and whole-minute index, and the open run of options. Skipped rows change none of it.
    QString current = kRootTaskCode;
    int previousLevel = 1;
    int line = 1;
    double wholeMinute = 0;
    bool rootSeen = false, firstTaskSeen = false, optionRun = false;
    int optionLevel = 0;
    const int count = int(rows.size());
    for (std::size_t a = 0; a < rows.size(); ++a) {
        if (settings.cancelled && settings.cancelled()) {
            outcome.status = GenerationOutcome::Cancelled;
            return outcome;
        }
        const SheetRow &row = rows[a];
        if (settings.progress)
            settings.progress(msg(6393) + QLatin1Char(' ') + QString::number(a + 1) + QLatin1Char('/')
                              + QString::number(count));
        // Trimmed and in capitals, so an o2 typed by the user is read as O2.
        const QString m = row.marker.trimmed().toUpper();
        const int s = row.sheetRow;
        bool root = false, option = false;
        int level = 0;
        if (m == QLatin1String("0")) {
            // The list already starts with a root, so a 0 typed in column A further down ends up
            // here.
            if (rootSeen)
                return refused(msg(2168) + QLatin1Char('\r') + msg(1571) + QLatin1Char(' ') + QString::number(s)
                               + QLatin1Char('.'));
            root = true;
        } else if (m.size() == 1 && m[0] >= QLatin1Char('1') && m[0] <= QLatin1Char('7')) {
            level = m[0].digitValue();
        } else if (m == QLatin1String("O0")) {
            return refused(msg(6505) + QLatin1Char('\r') + msg(1572) + QLatin1Char(' ') + QString::number(s)
                           + QLatin1Char('.'));
        } else if (m.size() == 2 && m[0] == QLatin1Char('O') && m[1] >= QLatin1Char('1') && m[1] <= QLatin1Char('7')) {
            option = true;
            level = m[1].digitValue();
        } else if (m.isEmpty()) {
            // A row of text: blockEnd gathers it for the task above when the choice of lines
            // allows, and it makes no task itself.
            continue;
        } else {
            return refused(msg(4050) + QLatin1Char(' ') + m + QLatin1Char(' ') + msg(776) + QLatin1Char(' ')
                           + QString::number(s) + QLatin1Char('.'));
        }

        GeneratedTask task;
        if (root) {
            rootSeen = true;
            current = kRootTaskCode;
            level = 0;
            previousLevel = 1;
        } else if (!firstTaskSeen) {
            // The first task after the root is put on level 1 with the fixed first code, whatever
            // level its marker gives, because there is nothing yet for a deeper one to hang from.
            firstTaskSeen = true;
            current = kFirstTaskCode;
            level = 1;
            previousLevel = 1;
        } else {
            // A task may lie at most one level below the one before it: after level 2, a 4 is
            // refused. Going back up by several levels is allowed.
            if (level > previousLevel + 1)
                return refused(msg(6558) + QLatin1Char(' ') + QString::number(s) + QLatin1Char('.'));
            const QString code = nextTaskCode(current, level);
            // An empty code means that this level is full: pairs run from 01 to FE, which allows
            // 254 tasks under one parent.
            if (code.isEmpty())
                return refused(atRow(6563, QStringLiteral("\r"), s));
            current = code;
            previousLevel = level;
        }
        wholeMinute += kWholeMinuteStep;

        const std::size_t end =
            blockEnd(rows, a, settings.minuteSheet ? LinesPerTask::OneRow : settings.linesPerTask);
        // The caller sees the block as gathered, with the blank descriptions at its end that the
        // memo below leaves out.
        if (settings.showingBlock) {
            std::vector<BlockRow> block;
            for (std::size_t r = a; r <= end; ++r)
                block.push_back({rows[r].reference, rows[r].description, rows[r].unit, rows[r].quantity});
            settings.showingBlock(block);
        }
        if (option) {
            // The first option of a run opens it with 1 and must have no quantity; the options
            // that follow get 3, whatever their quantity.
            if (!optionRun) {
                if (rows[a].quantity != 0)
                    return refused(atRow(6539, QStringLiteral("\r\r"), s));
                task.option = 1;
                optionLevel = level;
                optionRun = true;
            } else {
                task.option = 3;
            }
        } else {
            // An ordinary task may not lie deeper than the first option of the open run: after O2
            // a 3 is refused, while a 2 closes the run and is accepted.
            if (optionRun && level > optionLevel)
                return refused(atRow(6538, QStringLiteral("\r\r"), s));
            task.option = 0;
            optionRun = false;
        }

        int number = line;
        // In an update a row keeps the number of its key, so 2x00015 stays 15. A row without one
        // is numbered above the largest in use: with 40 as the largest, the third task gets 43 and
        // cannot meet an old number.
        if (settings.update && s > 0) {
            const QString key = book.text(sheet, s, kKeyColumn).trimmed();
            if (key.isEmpty()) {
                number = line + settings.largestRowKey;
            } else {
                // 0 normally means that the text cannot be read as a key, but it is also the true
                // value of 0x00000, which is therefore let through by name.
                if (rowKeyValue(key) == 0 && key != QLatin1String("0x00000"))
                    return refused(msg(9856).arg(key).arg(s));
                number = key.mid(2, 5).toInt();
            }
        }
        if (number > kLargestLineNumber)
            return refused(msg(9850).arg(s));
        task.code = current;
        task.position = int(outcome.tasks.size());
        task.level = level;
        task.sheetRow = s;
        // An inserted root came from no row: it has no key to be found by.
        task.lineInSheet = s > 0 ? level * 100000 + number : 0;
        // The level comes from the marker and the number from the old key. A task moved from level
        // 2 to 3 turns from 200015 into 300015, so mergeOldEstimate no longer finds its old lines
        // under it.
        task.key = s > 0 ? rowKeyText(level, number) : QString();
        ++line;
        task.label = row.reference.trimmed().left(15);
        task.unit = row.unit.trimmed().left(10);
        task.quantity = row.quantity;
        task.wholeMinuteIndex = wholeMinute;

        // The memo block: the text block less its blank descriptions at the end.
        std::size_t c = end;
        // Stops at the task's own row, which stays in the memo even if its description is blank.
        while (c > a && rows[c].description.trimmed().isEmpty())
            --c;
        RowMemo memo;
        memo.rows.clear();
        QString third;
        for (std::size_t r = a; r <= c; ++r) {
            memo.rows.push_back(lookOfDescription(book, sheet, rows[r].sheetRow, descriptionColumn));
            // The reference of the first row is already the task's label, so this list begins with
            // the second row and is one shorter than the rows.
            if (r > a)
                memo.firstColumnTexts << rows[r].reference;
            // The length is tested before a row is added, so the text may pass the limit. With
            // descriptions of 100 characters it grows to 102, 204 and 306, then stops, and the cut
            // below leaves 210.
            if (third.size() < kThirdLinesCollected)
                third += rows[r].description.trimmed() + QStringLiteral("\r\n");
        }
        task.thirdLines = third.left(kThirdLinesKept);
        task.memo = formatRowMemo(memo);
        outcome.tasks.push_back(std::move(task));
    }
    // Needs the complete list, since a task is known as a leaf only by the one after it. The
    // details come next because they go to leaves.
    markLeaves(outcome.tasks);
    // An update skips the details: writeTasks does not write minute lines then, and
    // mergeOldEstimate carries the old ones over.
    if (settings.minuteSheet && !settings.update
        && !readDetails(book, sheet, outcome.tasks, outcome.unattachedRows, settings)) {
        outcome.tasks.clear();
        outcome.status = GenerationOutcome::Cancelled;
    }
    return outcome;
}

void writeTasks(db::Database &database, const std::vector<GeneratedTask> &tasks, bool update)
{
    // One transaction spans all the statements, and commit is reached only after the last one.
    db::TransactionGuard transaction(db::Workspace::defaultWorkspace());
    // The order here is the order of the values bound further down, so a field added, moved or
    // dropped must change in both places.
    static const QString fields = QStringLiteral(
        "WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, WPRPricePerUnit, WPRTotalPrice, WPRCoeff, WPRIsAMinute, "
        "WPRByTotal, WPRForcedMode, WPRForcedPricePerUnit, WPRForcedTotalPrice, WPRForcedCoeff, "
        "WPRWholeMinuteIndex, WPRIsAnOption, WPRLineInExcel, WPRThirdLines, WPRDataMemo, "
        "WPRBordText01, WPRBordText02, WPRBordValue01");
    if (update)
        database.execute(QStringLiteral("DELETE FROM WordProc"));
    const QStringList names = fields.split(QStringLiteral(", "));
    QStringList assignments;
    for (const QString &name : names)
        assignments << name + QStringLiteral(" = ?");
    const QString updateSql = QStringLiteral("UPDATE WordProc SET %1 WHERE WPRIndex = ?").arg(assignments.join(u", "));
    QStringList marks(names.size() + 1, QStringLiteral("?"));
    const QString insert =
        QStringLiteral("INSERT INTO WordProc (WPRIndex, %1) VALUES (%2)").arg(fields, marks.join(u", "));
    for (const GeneratedTask &task : tasks) {
        // Prices, totals and coefficients start at 0 and the three forced values at null.
        db::Params values{task.position, task.label, task.unit, task.quantity, 0.0, 0.0, 0.0, task.leaf,
                          task.byTotal, false, db::Value(), db::Value(), db::Value(), task.wholeMinuteIndex,
                          task.option, task.lineInSheet, task.thirdLines, rowMemoField(task.memo),
                          task.linkText01, task.linkText02, task.linkValue01};
        // A new estimate must already hold records for the root and the first task: these are
        // updated, the others inserted. In an update the table was just emptied, so each task is
        // inserted. The code is bound last for the UPDATE and first for the INSERT.
        if (!update && (task.code == kRootTaskCode || task.code == kFirstTaskCode)) {
            values << task.code;
            database.execute(updateSql, values);
        } else {
            values.prepend(task.code);
            database.execute(insert, values);
        }
    }
    // A new estimate starts without minute lines. In an update they stay, because mergeOldEstimate
    // works on them.
    if (!update)
        database.execute(QStringLiteral("DELETE FROM Minute"));
    const QString line = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
        "VALUES (?, ?, '', '', '', '', '', '', '', '', '', ?)");
    const QString detail = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, PriceOff, "
        "CoeffOnPrice, CoeffOnTime, TimePerUnit, FreeDouble2, LocalDouble, SupplyKind, TimeKind, Supplier, "
        "Reference, Familly, UserDefinedField, FreeField, TimeUnit, DatabaseSource, IndexForWholeMinute) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?)");
    for (const GeneratedTask &task : tasks) {
        if (!task.leaf || update)
            continue;
        database.execute(line, {task.code, 0, task.wholeMinuteIndex});
        if (task.details.empty())
            database.execute(line, {task.code, 1, task.wholeMinuteIndex});
        int number = 0;
        for (const DetailLine &d : task.details)
            database.execute(detail, {task.code, ++number, d.description, d.unit, d.quantity, d.pricePerUnit,
                                      d.priceOff, d.coeffOnPrice, d.coeffOnTime, d.timePerUnit, d.freeDouble2,
                                      d.localDouble, d.supplyKind, d.timeKind, d.supplier, d.reference, d.family,
                                      d.userField, d.styleLetters, task.wholeMinuteIndex});
    }
    transaction.commit();
}

std::vector<OldTask> readOldTasks(db::Database &database)
{
    std::vector<OldTask> old;
    // The order on screen matters to those who use the list: mergeOldEstimate takes the first task
    // of a key, and matchSheet hands each row found to the next search.
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRLabel, WPRPosOnScreen, WPRLineInExcel, WPRThirdLines, "
                                     "WPRIsAnOption, WPRByTotal, WPRIsAMinute, WPRBordText01, WPRBordText02, "
                                     "WPRBordValue01 FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
                      {}, [&](const db::RowValues &row) {
                          OldTask task;
                          task.code = row.value(0).toString();
                          // Leaves out this record alone; the reading goes on with the next one.
                          if (!isTreeTaskCode(task.code))
                              return;
                          task.label = row.value(1).toString();
                          task.position = int(row.number(2));
                          task.lineInSheet = int(row.number(3));
                          task.thirdLines = row.value(4).toString();
                          task.option = int(row.number(5));
                          task.byTotal = row.number(6) != 0;
                          task.leaf = row.number(7) != 0;
                          // Link fields stay database values, not strings or numbers, because
                          // mergeOldEstimate has to tell null from an empty text.
                          task.linkText01 = row.value(8);
                          task.linkText02 = row.value(9);
                          task.linkValue01 = row.value(10);
                          old.push_back(task);
                      });
    return old;
}

namespace {

int firstMarkedColumn(const sheet::Workbook &book, int sheet, int row)
{
    // Only an X counts, so a total row gives 0 just like a row without markers.
    for (int column = 1; column <= kOutlineColumns; ++column)
        if (isMarker(book.text(sheet, row, column).trimmed(), "X"))
            return column;
    return 0;
}

QString lostLine(const OldTask &task)
{
    const QString label = task.label.trimmed();
    QString text = task.thirdLines;
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Short labels are padded on the left to 15 so that the list lines up: A1 gets 13 blanks. A
    // longer one is shown whole.
    return QLatin1Char('[') + QString(std::max<qsizetype>(0, 15 - label.size()), QLatin1Char(' ')) + label
           + QStringLiteral("] - [") + text;
}

} // namespace

SheetMatch matchSheet(const sheet::Workbook &book, int sheet, const std::vector<OldTask> &old,
                      const std::function<void(const OldTask &)> &showing)
{
    SheetMatch match;
    const int last = book.lastRow(sheet);
    const RowKeyIndex keys(book, sheet, last);
    int found = kFirstDataRow;
    for (const OldTask &task : old) {
        if (showing)
            showing(task);
        // A task without a key cannot be looked up. Only the first such task is reported, and
        // position 0 is left out because an inserted root is written without a key.
        if (task.lineInSheet == 0) {
            if (match.firstWithoutKey.isEmpty() && task.position > 0) {
                const QString label = task.label.trimmed();
                match.firstWithoutKey = (label.isEmpty() ? msg(4241) + QLatin1Char(' ') + QString::number(task.position)
                                                         : msg(4238) + QLatin1Char(' ') + label)
                                        + QLatin1Char(' ') + msg(5447) + QStringLiteral("\r\n\r\n") + msg(3202);
            }
            continue;
        }
        const int line = task.lineInSheet % 100000;
        // Counted before the search, so the number of a task that is gone from the sheet is not
        // handed out again.
        match.largestKey = std::max(match.largestKey, line);
        const int row = keys.find(line, found);
        if (row == 0) {
            match.lost << lostLine(task);
            continue;
        }
        found = row;
        // A row whose task moved to another level gets a new key: its task
        // starts without the old minute lines.
        const int level = task.lineInSheet / 100000;
        const int marked = firstMarkedColumn(book, sheet, row);
        if (level > 0 && marked > 0 && marked != level && task.leaf)
            match.lost << lostLine(task) + QLatin1Char(' ') + msg(9857);
    }
    // A row with an X but no key has no counterpart in the old estimate. Total rows do not count,
    // as they make no task.
    for (int row = kFirstDataRow; row <= last; ++row)
        if (book.text(sheet, row, kKeyColumn).trimmed().isEmpty() && firstMarkedColumn(book, sheet, row) > 0)
            match.newRows.push_back(row);
    return match;
}

void colourNewRows(sheet::Workbook &book, int sheet, const std::vector<int> &rows)
{
    Unprotected unprotected(book, sheet);
    for (int row : rows)
        fillSolid(book, sheet, {row, 1, row, kOutlineColumns}, 0xffff0000);
}

void colourOutline(sheet::Workbook &book, int sheet)
{
    const int last = book.lastRow(sheet);
    if (last < kFirstDataRow)
        return;
    // Paints the whole outline, the rows of colourNewRows included, so it has to run before that
    // one for its marks to remain.
    Unprotected unprotected(book, sheet);
    book.changeFormat(sheet, {kFirstDataRow, 1, last, kOutlineColumns}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = kHeaderBeige;
        f.patternBackground = kHeaderBeige;
    });
}

void mergeOldEstimate(db::Database &database, const QString &oldPath, std::vector<GeneratedTask> &tasks,
                      const std::vector<OldTask> &old)
{
    db::TransactionGuard transaction(db::Workspace::defaultWorkspace());
    // The old task of each key (the first one in screen order).
    QHash<int, const OldTask *> byKey;
    // Keys below 100000 belong to level 0, the root, and are left out, so the root takes nothing
    // over from here. The pointers lead into `old`, which must stay unchanged until the end.
    for (const OldTask &o : old)
        if (o.lineInSheet >= 100000 && !byKey.contains(o.lineInSheet))
            byKey.insert(o.lineInSheet, &o);
    const auto findOld = [&](int lineInSheet) -> const OldTask * {
        return lineInSheet < 100000 ? nullptr : byKey.value(lineInSheet, nullptr);
    };
    std::vector<std::pair<QString, QString>> masters; // old code, new code
    std::vector<std::pair<const OldTask *, GeneratedTask *>> taken, takenAgain;
    std::vector<GeneratedTask *> changed; // tasks whose record takes other values than written
    QSet<QString> copied;
    for (GeneratedTask &task : tasks) {
        const OldTask *o = findOld(task.lineInSheet);
        if (!o)
            continue;
        // What the record was written with.
        const int option = task.option;
        const bool byTotal = task.byTotal;
        const QString linkText01 = task.linkText01, linkText02 = task.linkText02;
        const double linkValue01 = task.linkValue01;
        task.option = o->option;
        task.byTotal = o->byTotal;
        // Only leaves carry minute lines and links; a parent takes the option and the by-total
        // mark and drops any link.
        if (!task.leaf) {
            task.linkText01.clear();
            task.linkText02.clear();
            task.linkValue01 = 0;
        } else {
            // A key met twice (a row copied with its key) takes the lines again.
            (copied.contains(o->code) ? takenAgain : taken).emplace_back(o, &task);
            copied.insert(o->code);
            task.oldCode = o->code;
            if (o->linkText02.toString() == QLatin1String("LINKED") && !o->linkText01.isNull()) {
                // A task linked to its own code is the master of its group. It is linked to its
                // new code and noted for its followers: if 0102... became 0103..., a follower that
                // named 0102... now names 0103....
                if (o->linkText01.toString() == o->code && !o->linkValue01.isNull()) {
                    masters.emplace_back(o->code, task.code);
                    task.linkText02 = QStringLiteral("LINKED");
                    task.linkText01 = task.code;
                    task.linkValue01 = o->linkValue01.toDouble();
                } else if (!o->linkValue01.isNull()) {
                    // Finds only masters met earlier in the list, so a follower standing before
                    // its master does not get the link. If a master's key was met twice, the first
                    // copy is used.
                    for (const auto &[oldMaster, newMaster] : masters)
                        if (oldMaster == o->linkText01.toString()) {
                            task.linkText02 = QStringLiteral("LINKED");
                            task.linkText01 = newMaster;
                            task.linkValue01 = o->linkValue01.toDouble();
                            break;
                        }
                }
            }
        }
        // Compared with what writeTasks stored, so that only records that really differ are
        // updated at the end.
        if (task.option != option || task.byTotal != byTotal || task.linkText01 != linkText01
            || task.linkText02 != linkText02 || task.linkValue01 != linkValue01)
            changed.push_back(&task);
    }
    // The minute lines. The estimate written began as a copy of the old one
    // and still holds its lines (writeTasks leaves them in an update): the
    // lines of a task that kept its code stay where they are, only their
    // whole-minute index brought up to date. The lines of every other code
    // go; then the lines of a task found under another code, or of a key met
    // twice (a row copied with its key, each copy taking the lines), are read
    // from the old estimate a thousand tasks at a time and written under
    // their new task's code and whole-minute index. Every code written was
    // emptied first, so no new line meets an old one.
    QHash<QString, std::vector<const GeneratedTask *>> newTasksOf;
    // Grouped by the old code trimmed and in capitals, the same form in which the rows of the old
    // estimate are looked up later. First finds come before repeated ones.
    for (const auto *list : {&taken, &takenAgain})
        for (const auto &[o, task] : *list)
            newTasksOf[o->code.trimmed().toUpper()].push_back(task);
    QSet<QString> keptCodes;                 // codes whose lines stay in place
    std::vector<const GeneratedTask *> kept; // their tasks
    QStringList codes;                       // old codes whose lines are written again
    for (const auto &[o, task] : taken) {
        const std::vector<const GeneratedTask *> &targets = newTasksOf[o->code.trimmed().toUpper()];
        bool stays = false;
        // If the old code 0102... is found again as both 0102... and 0104..., the first keeps its
        // lines in place and the second needs copies, so the code is read again all the same. A
        // single target with an unchanged code needs no reading.
        for (const GeneratedTask *target : targets)
            if (target->code == o->code && !keptCodes.contains(target->code)) {
                keptCodes.insert(target->code);
                kept.push_back(target);
                stays = true;
            }
        if (!stays || targets.size() > 1)
            codes << o->code;
    }
    // Needs the new WordProc records, so writeTasks must have run. Null is asked for separately,
    // as NOT IN is never true for it in SQL.
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex IS NULL OR TaskIndex NOT IN "
                                    "(SELECT WPRIndex FROM WordProc)"));
    for (const GeneratedTask &task : tasks)
        if (!keptCodes.contains(task.code))
            database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {task.code});
    // The lines left are the kept tasks': one read finds those whose
    // whole-minute index is not their task's any more. A line whose code is
    // not written as its task's has every kept task's lines brought up to
    // date.
    QHash<QString, double> wholeOfKept;
    // The index is cut to its whole part, here and where lines are written, so that the comparison
    // below meets the same number.
    for (const GeneratedTask *task : kept)
        wholeOfKept.insert(task->code, double(qint64(task->wholeMinuteIndex)));
    QSet<QString> stale;
    bool unsure = false;
    database.readRows(QStringLiteral("SELECT TaskIndex, IndexForWholeMinute FROM Minute"), {},
                      [&](const db::RowValues &row) {
                          const QString code = row.value(0).toString();
                          const auto whole = wholeOfKept.constFind(code);
                          if (whole == wholeOfKept.cend()) {
                              unsure = true;
                              return;
                          }
                          const db::Value written = row.value(1);
                          // A null index is as stale as a wrong one; one such line is enough to
                          // have its task updated.
                          if (written.isNull() || written.toDouble() != *whole)
                              stale.insert(code);
                      });
    for (const GeneratedTask *task : kept) {
        if (!unsure && !stale.contains(task->code))
            continue;
        const double whole = double(qint64(task->wholeMinuteIndex));
        database.execute(QStringLiteral("UPDATE Minute SET IndexForWholeMinute = ? WHERE TaskIndex = ? AND "
                                        "(IndexForWholeMinute IS NULL OR IndexForWholeMinute <> ?)"),
                         {whole, task->code, whole});
    }
    // Taken from the table itself so that every field of a line is carried over. The old estimate
    // must know the same columns, since the SELECT names them all.
    QStringList columns;
    for (const db::FieldDef &field : database.tableDef(QStringLiteral("Minute")).fields)
        columns << field.name;
    const qsizetype codeColumn = columns.indexOf(QStringLiteral("TaskIndex"), 0);
    const qsizetype wholeColumn = columns.indexOf(QStringLiteral("IndexForWholeMinute"), 0);
    if (!codes.isEmpty() && codeColumn >= 0 && wholeColumn >= 0) {
        const auto marks = [](qsizetype count) { return QStringList(count, QStringLiteral("?")).join(u','); };
        const QString insert = QStringLiteral("INSERT INTO Minute (%1) VALUES (%2)")
                                   .arg(columns.join(QLatin1String(", ")), marks(columns.size()));
        // Only the first placeholder is filled here; the second waits for the number of codes in
        // each read.
        const QString select = QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex IN (%2)").arg(columns.join(QLatin1String(", ")));
        db::Database oldEstimate = db::Workspace::defaultWorkspace().openDatabase(
            oldPath, {.exclusive = false, .readOnly = true, .connect = {}});
        constexpr qsizetype kTasksARead = 1000;
        // With 2500 codes this makes reads of 1000, 1000 and 500; each has its own count of
        // question marks.
        for (qsizetype first = 0; first < codes.size(); first += kTasksARead) {
            const qsizetype count = std::min(kTasksARead, codes.size() - first);
            db::Params asked;
            for (qsizetype n = first; n < first + count; ++n)
                asked << codes[n];
            oldEstimate.readRows(select.arg(marks(count)), asked, [&](const db::RowValues &row) {
                db::Params values;
                values.reserve(columns.size());
                for (qsizetype i = 0; i < columns.size(); ++i)
                    values << row.value(int(i));
                // One old line is written once for each new task of its code. The tasks are looked
                // up before the loop starts, so overwriting the code column inside it does no
                // harm.
                for (const GeneratedTask *task : newTasksOf.value(values[codeColumn].toString().trimmed().toUpper())) {
                    // A kept task still has these lines in place; writing them again would double
                    // them.
                    if (keptCodes.contains(task->code))
                        continue;
                    values[codeColumn] = task->code;
                    values[wholeColumn] = double(qint64(task->wholeMinuteIndex));
                    database.execute(insert, values);
                }
            });
        }
        oldEstimate.close();
    }
    for (const GeneratedTask *task : changed)
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = ?, WPRByTotal = ?, WPRBordText01 = ?, "
                                        "WPRBordText02 = ?, WPRBordValue01 = ? WHERE WPRIndex = ?"),
                         {task->option, task->byTotal, task->linkText01, task->linkText02, task->linkValue01,
                          task->code});
    transaction.commit();
}

void setGeneratedOptions(db::Database &database, bool lockStructure)
{
    const QString errorMark = QStringLiteral("Error_In_File");
    if (readNumberOption(database, errorMark))
        writeNumberOption(database, errorMark, -1);
    // Yes and no are stored as numbers: -1 for yes, 0 for no.
    writeNumberOption(database, QStringLiteral("Lock_Structure"), lockStructure ? -1 : 0);
}

namespace {

void generatedPathFont(sheet::CellFormat &f)
{
    f.fontName = QStringLiteral("Arial");
    f.fontSize = 160;
    f.fontColor = 0xffff0000;
    f.bold = f.italic = f.underline = f.strikeOut = false;
}

} // namespace

void markMinuteSheet(sheet::Workbook &book, int sheet, const std::vector<int> &unattachedRows)
{
    Unprotected unprotected(book, sheet);
    book.setText(sheet, 1, kKeyColumn, QString());
    book.changeFormat(sheet, {1, kKeyColumn, 1, kKeyColumn}, generatedPathFont);
    const int last = book.lastRow(sheet);
    // The whole column is filled first and the unattached rows after it, else their colour would
    // be painted over.
    if (last >= kFirstDataRow)
        fillSolid(book, sheet, {kFirstDataRow, kKeyColumn, last, kKeyColumn}, kHeaderBeige);
    for (int row : unattachedRows)
        fillSolid(book, sheet, {row, kKeyColumn, row, kKeyColumn}, 0xffff0000);
}

void writeKeysAndPath(sheet::Workbook &book, int sheet, const std::vector<GeneratedTask> &tasks,
                      const QString &estimatePath)
{
    Unprotected unprotected(book, sheet);
    const int last = book.lastRow(sheet);
    // Old keys go first, so a row that no longer makes a task does not keep one and get matched in
    // the next update. Only contents are cleared, not the format.
    if (last >= kFirstDataRow)
        book.clearRange(sheet, {kFirstDataRow, kKeyColumn, last, kKeyColumn}, sheet::ClearKind::Contents);
    // Passes over an inserted root, which has neither a row nor a key.
    for (const GeneratedTask &task : tasks)
        if (task.sheetRow > 0 && !task.key.isEmpty())
            book.setText(sheet, task.sheetRow, kKeyColumn, task.key);
    book.setText(sheet, 1, kKeyColumn, estimatePath);
    book.changeFormat(sheet, {1, kKeyColumn, 1, kKeyColumn}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = 0xffff0000;
        generatedPathFont(f);
    });
}

} // namespace kz::conversion
