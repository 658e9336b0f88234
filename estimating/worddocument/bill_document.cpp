/*
 * Builds the task headings and minute tables of a bill inside a word-processing document held in
 * memory. writeBillIntoDocument runs the passes in a fixed order: merge fields, heading styles,
 * headings, minute tables, then the contents. Between passes, tasks and paragraphs are tied
 * together by bookmark names, and block indexes are looked up again where earlier insertions may
 * have moved them. For each table, billTableRows chooses the rows, tableOf turns them into cells,
 * sameTable decides whether the old table can stay, and fillDocumentRows puts the lines' own
 * documents in.
 */
#include "bill_document.h"

#include "estimating/documents/master_document.h"
#include "platform/sheet/number_format.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <climits>

namespace kz {

namespace {

const QString kSummary = QStringLiteral("summary");
// Where this bookmark exists it closes the bill: a new heading for the last task goes before it,
// and the search for that task's tables stops at it.
const QString kBottom = QStringLiteral("bottom");
// Two characters, "[" and a backslash; bookmarkOfOwner steps over them with a fixed 2, so the two
// must change together.
const QString kOwnerMark = QStringLiteral("[\\");
// Column widths of the minute tables: 350 and twice 70 points.
constexpr double kPointMm = 25.4 / 72;
// At 25.4 / 72 mm a point, this gives about 123.5 mm for the description and 24.7 mm for each
// narrow column.
constexpr double kDescriptionMm = 350 * kPointMm, kNarrowMm = 70 * kPointMm;
// The heading styles: dark blue, upright, underlined in purple; the odd
// levels bold with a single line, the even ones plain with a thick line.
constexpr quint32 kHeadingColour = 0x000080;
constexpr quint32 kHeadingUnderlineColour = 0x800080;

// The marks are positional, so a field too short to reach the index simply lacks the mark. The
// callers read index 2 for "G", 3 for "T" and 4 to 6 for "X".
bool markAt(const QString &freeField, int index, QChar mark)
{
    return freeField.size() > index && freeField.at(index) == mark;
}

// The quantity test asks whether a value is present, not whether it is zero: a stored 0 counts as
// content here.
bool lineIsEmpty(const BillLine &line)
{
    return line.description.trimmed().isEmpty() && line.unit.trimmed().isEmpty() && !line.quantity;
}

// An unreadable document still counts, so that its row can say so. A "T" at index 3 of the free
// field keeps the document out of the table.
bool hasDocument(const BillLine &line)
{
    return (!line.attachment.isEmpty() || line.attachmentUnreadable) && !markAt(line.freeField, 3, QLatin1Char('T'));
}

// A task bookmark: "T" and a number.
int taskBookmarkNumber(const QString &name)
{
    // Eight digits at most keep the number within an int. "T12" gives 12, while "T", "T12a" or
    // "summary" give -1, which is how the user's own bookmarks are told from those of tasks.
    static const QRegularExpression pattern(QStringLiteral("^T(\\d{1,8})$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Four decimals are written first, so the zeros stripped are decimals and never those of the whole
// part: 100 becomes "100.0000", then "100.", then "100", and 12.5 ends as "12.5". The local
// decimal sign comes last because the stripping looks for a point.
QString plainQuantityText(double value)
{
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The table of a task's rows; `cellDone` is asked after each cell (row and
// column from 0) and ends the building when it answers false.
std::optional<office::TableSpec> tableOf(const std::vector<BillTableRow> &rows, bool documentsOnly,
                                         const MinuteGridLook &grid, const std::function<bool(int, int)> &cellDone)
{
    office::TableSpec spec;
    spec.columnWidthsMm = {kDescriptionMm, kNarrowMm, kNarrowMm};
    spec.borders = false;
    spec.styleName = minuteTableStyle();
    const office::ParagraphAlign descriptionAlign = descriptionCellAlignment(grid.descriptionAlignment);
    const office::ParagraphAlign unitAlign = unitCellAlignment(grid.unitAlignment);
    const office::ParagraphAlign quantityAlign = quantityCellAlignment(grid.quantityAlignment);
    for (const BillTableRow &row : rows) {
        // Each entry of `rows` adds exactly one row to the table, so this index is the same in
        // both; sameTable and fillDocumentRows rely on that.
        const int r = int(spec.rows.size());
        if (row.attachmentRow || documentsOnly) {
            // A document's row is a single cell across the three columns, left blank here and
            // filled by fillDocumentRows once the table is in the document. The callback is still
            // asked for three columns, so progress and cancelling work as for a line's row.
            office::TableCell whole;
            whole.span = 3;
            spec.rows.push_back({whole});
            for (int c = 0; c < 3; ++c)
                if (!cellDone(r, c))
                    return std::nullopt;
            continue;
        }
        const BillLine &line = *row.line;
        office::TableCell description;
        description.text = line.description;
        description.alignment = descriptionAlign;
        description.italic = markAt(line.freeField, 4, QLatin1Char('X'));
        description.bold = markAt(line.freeField, 5, QLatin1Char('X'));
        description.underline = markAt(line.freeField, 6, QLatin1Char('X'));
        if (!cellDone(r, 0))
            return std::nullopt;
        office::TableCell unit;
        unit.text = line.unit;
        unit.alignment = unitAlign;
        if (!cellDone(r, 1))
            return std::nullopt;
        office::TableCell quantity;
        // A quantity of 0 leaves the cell blank, as does a missing one or a column the grid hides.
        if (grid.quantityShown && line.quantity && *line.quantity != 0)
            quantity.text = quantityCellText(*line.quantity, grid.quantityFormat);
        quantity.alignment = quantityAlign;
        if (!cellDone(r, 2))
            return std::nullopt;
        spec.rows.push_back({description, unit, quantity});
    }
    return spec;
}

// Whether the table at `block` shows the rows of `spec` (a row holding a
// line's document is always written again).
bool sameTable(const office::WordPackage &document, int block, const office::TableSpec &spec,
               const std::vector<BillTableRow> &rows)
{
    if (document.tableRowCount(block) != int(spec.rows.size()))
        return false;
    // The content of a document's row is not compared, so one such row is enough to have the whole
    // table rebuilt.
    for (size_t r = 0; r < spec.rows.size(); ++r)
        if (rows[r].attachmentRow || document.tableRow(block, int(r)) != spec.rows[r])
            return false;
    return true;
}

// Puts each line's document into its row; a document that cannot be read
// shows the given text in bold instead.
bool fillDocumentRows(office::WordPackage &document, int table, const std::vector<BillTableRow> &rows,
                      bool documentsOnly, const QString &unreadable, const std::function<bool()> &cancelled)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].attachmentRow && !documentsOnly)
            continue;
        if (cancelled())
            return false;
        const BillLine &line = *rows[r].line;
        bool inserted = false;
        // An attachment without bytes, as when it is only flagged unreadable, skips the temporary
        // file and goes straight to the replacement text.
        if (!line.attachment.isEmpty()) {
            QTemporaryFile file;
            file.setFileTemplate(file.fileTemplate() + QStringLiteral(".docx"));
            // The bytes go through a file because the package is opened by file name. They must be
            // flushed before it is opened, and a short write counts as a failure. The file is
            // removed when `file` goes out of scope, after the insertion.
            if (file.open() && file.write(line.attachment) == line.attachment.size() && file.flush()) {
                file.close();
                office::WordPackage attached;
                inserted = attached.open(file.fileName()).ok()
                           && document.insertBodyIntoCell(table, int(r), 0, attached);
            }
        }
        if (!inserted) {
            // The row stays, saying what happened to the line's document.
            document.setTableCellText(table, int(r), 0, unreadable, true);
        }
    }
    return true;
}

} // namespace

// The three alignment functions agree on codes 2 to 7 and differ in their default: code 1, or an
// unknown code, gives left for a description, centre for a unit and right for a quantity.
office::ParagraphAlign descriptionCellAlignment(int gridCode)
{
    switch (gridCode) {
    case 3: case 5: case 6: case 7: return office::ParagraphAlign::Center;
    case 4: return office::ParagraphAlign::Right;
    default: return office::ParagraphAlign::Left;
    }
}

office::ParagraphAlign unitCellAlignment(int gridCode)
{
    switch (gridCode) {
    case 2: return office::ParagraphAlign::Left;
    case 4: return office::ParagraphAlign::Right;
    default: return office::ParagraphAlign::Center;
    }
}

office::ParagraphAlign quantityCellAlignment(int gridCode)
{
    switch (gridCode) {
    case 3: case 5: case 6: case 7: return office::ParagraphAlign::Center;
    case 2: return office::ParagraphAlign::Left;
    default: return office::ParagraphAlign::Right;
    }
}

// An empty format or "General" in any case takes the plain form; other formats are applied with
// the local separators.
QString quantityCellText(double quantity, const QString &format)
{
    const QString code = format.trimmed();
    if (code.isEmpty() || code.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0)
        return plainQuantityText(quantity);
    return sheet::formatValue(sheet::Value(quantity), code, sheet::localSeparators());
}

// Case and order of the letters do not matter and unknown letters are ignored. "tgx" sets
// headings, withoutGroups and attachments.
DocumentOptions DocumentOptions::fromLetters(const QString &letters)
{
    const QString upper = letters.toUpper();
    DocumentOptions o;
    o.headings = upper.contains(QLatin1Char('T'));
    o.everyLine = upper.contains(QLatin1Char('D'));
    // "D" wins over "G": with both letters every line is listed, groups included.
    o.withoutGroups = !o.everyLine && upper.contains(QLatin1Char('G'));
    o.attachments = upper.contains(QLatin1Char('X'));
    o.contents = upper.contains(QLatin1Char('S'));
    o.merge = upper.contains(QLatin1Char('F'));
    o.keepStyles = upper.contains(QLatin1Char('I'));
    return o;
}

int BillTask::level() const
{
    // The code is read as pairs of characters, and the level is the index of the last pair other
    // than "00". "0101000000000000" has pairs 0 and 1 set, so its level is 1. A "00" between two
    // set pairs does not end the search, and an empty code gives 0.
    int level = 0;
    for (int pair = 0; pair * 2 + 1 < code.size(); ++pair)
        if (code.mid(pair * 2, 2) != u"00")
            level = pair;
    return level;
}

QString BillTask::headingText() const
{
    // Number "1.2" and label "Murs" give "1.2 - Murs"; the dash appears only when both parts have
    // text.
    const QString n = number.trimmed(), l = label.trimmed();
    if (l.isEmpty())
        return n;
    if (n.isEmpty())
        return l;
    return n + QStringLiteral(" - ") + l;
}

// The rows point into `task.lines`, so the task must outlive them and its lines must not be
// changed meanwhile.
std::vector<BillTableRow> billTableRows(const BillTask &task, const DocumentOptions &options)
{
    std::vector<BillTableRow> rows;
    // A minute without its line 0 was never made: no table.
    if (!options.tables() || !task.hasLineZero)
        return rows;
    // "X" without "D" or "G" lists the documents alone, with no row for the lines that carry them.
    const bool documentsOnly = options.attachments && !options.everyLine && !options.withoutGroups;
    for (const BillLine &line : task.lines) {
        const bool groupLine = markAt(line.freeField, 2, QLatin1Char('G'));
        // A group line left out by "G" takes its document with it.
        const bool leftOut = options.withoutGroups && groupLine;
        const bool withDocument = options.attachments && !leftOut && hasDocument(line);
        if (documentsOnly) {
            if (withDocument)
                rows.push_back({&line, true});
            continue;
        }
        // The line's own row goes in before its document's row, so a line with a document gives
        // two rows in a row under "DX". Blank lines in the middle are kept; only those at the end
        // are dropped afterwards.
        if (options.everyLine || (options.withoutGroups && !groupLine))
            rows.push_back({&line, false});
        if (withDocument)
            rows.push_back({&line, true});
    }
    // Lines with nothing to show at the end of the minute make no row.
    while (!rows.empty() && !rows.back().attachmentRow && lineIsEmpty(*rows.back().line))
        rows.pop_back();
    const bool somethingShown = std::any_of(rows.begin(), rows.end(), [](const BillTableRow &row) {
        return row.attachmentRow || !lineIsEmpty(*row.line);
    });
    if (!somethingShown)
        rows.clear();
    return rows;
}

// At most ten characters after the mark are read, then trimmed: "abc[\T12" gives "T12". Without
// the mark the result is empty, meaning the task has no bookmark yet.
QString bookmarkOfOwner(const QString &owner)
{
    const qsizetype mark = owner.indexOf(kOwnerMark);
    return mark < 0 ? QString() : owner.mid(mark + 2, 10).trimmed();
}

QString ownerWithBookmark(const QString &owner, const QString &bookmark)
{
    const qsizetype mark = owner.indexOf(kOwnerMark);
    if (owner.isEmpty() || mark == 0)
        return kOwnerMark + bookmark;
    // Everything from the mark on is replaced: "abc[\T3" with "T12" becomes "abc[\T12", and the
    // text before the mark is kept.
    if (mark > 0)
        return owner.left(mark) + kOwnerMark + bookmark;
    return owner + kOwnerMark + bookmark;
}

office::WordPackage::StyleLook headingStyleLook(int level, double sizePoints)
{
    office::WordPackage::StyleLook look;
    look.sizePoints = sizePoints;
    look.colour = kHeadingColour;
    look.italic = false;
    // Levels count from 0 here, so an even index is an odd level as a reader counts them.
    look.bold = level % 2 == 0;
    look.underline = level % 2 == 0 ? QStringLiteral("single") : QStringLiteral("thick");
    look.underlineColour = kHeadingUnderlineColour;
    return look;
}

// Entry i is the size for level i. A tree of fewer than two levels gives none, and the caller then
// leaves the styles alone.
std::optional<std::array<double, 7>> headingSizesForDepth(int depth)
{
    if (depth >= 2 && depth <= 4)
        return std::array<double, 7>{14, 14, 12, 12, 10, 10, 8};
    if (depth == 5 || depth == 6)
        return std::array<double, 7>{16, 16, 14, 14, 12, 12, 10};
    if (depth >= 7)
        return std::array<double, 7>{18, 18, 16, 16, 14, 14, 12};
    return std::nullopt;
}

// Works in place: on Cancelled the document may already hold part of the changes. Bookmarks
// created on the way are returned in newBookmarks so that the next write can find the same
// headings.
BillWriteResult writeBillIntoDocument(office::WordPackage &document, const std::vector<BillTask> &tasks,
                                      const BillWriteRequest &request)
{
    BillWriteResult result;
    const DocumentOptions &options = request.options;
    const auto cancelled = [&] { return request.cancelled && request.cancelled(); };
    const auto progress = [&](const QString &text) {
        if (request.progress)
            request.progress(text);
    };
    const bool onlyOne = !request.onlyTask.isEmpty();

    // A write of one task leaves the merge fields alone, as it does the headings and their styles.
    if (options.merge && !onlyOne && request.mergeValue)
        document.fillMergeFields(request.mergeValue);
    // Without "T" no heading is written, and so no table either, whatever the other letters ask.
    if (!options.headings) {
        if (!options.contents)
            document.deleteBookmarkRange(kSummary);
        result.outcome = options.merge ? BillWriteResult::Outcome::Written : BillWriteResult::Outcome::NothingChosen;
        return result;
    }

    // The bookmark each task has in the document, or will have.
    std::vector<QString> names(tasks.size());
    // On a first write the stored names are ignored, so each task gets a fresh bookmark and is
    // reported in newBookmarks.
    for (size_t t = 0; t < tasks.size(); ++t)
        names[t] = request.firstWrite ? QString() : tasks[t].bookmark;

    // A snapshot of the block each bookmark starts at; the first entry wins if a name comes twice.
    // It goes stale as soon as blocks are inserted or removed above a bookmark.
    QHash<QString, int> starts;
    const auto readStarts = [&] {
        starts.clear();
        for (const auto &[name, block] : document.bookmarkStartBlocks())
            if (!starts.contains(name))
                starts.insert(name, block);
    };
    readStarts();

    if (onlyOne) {
        const auto task = std::find_if(tasks.begin(), tasks.end(), [&](const BillTask &t) { return t.code == request.onlyTask; });
        // Checked before anything is altered, so this outcome leaves the document as it was.
        if (task == tasks.end() || task->bookmark.isEmpty() || !starts.contains(task->bookmark)) {
            result.outcome = BillWriteResult::Outcome::TaskNotInDocument;
            return result;
        }
    }

    if (!options.keepStyles && !onlyOne) {
        int depth = 0;
        // Depth is the deepest level plus one: a deepest level of 2 gives depth 3, and the first
        // level's style gets 14 points.
        for (const BillTask &task : tasks)
            depth = std::max(depth, task.level() + 1);
        if (const auto sizes = headingSizesForDepth(depth))
            for (int level = 0; level < 7; ++level)
                document.setParagraphStyleLook(taskHeadingStyle(level), headingStyleLook(level, (*sizes)[size_t(level)]));
    }

    // Headings, from the last task up: a new heading goes before the heading
    // of the task below it, so the user's text above that one stays with the
    // task it was written under.
    QSet<QString> written;
    if (!onlyOne) {
        // New names count on from the highest task number found in the document: after T7 comes
        // T8. As tasks are visited from the last up, the lowest of the new tasks gets the lowest
        // new number.
        int last = 0;
        for (auto it = starts.cbegin(); it != starts.cend(); ++it)
            last = std::max(last, taskBookmarkNumber(it.key()));
        int following = -1;        // the heading of the task below, once placed
        int firstTouched = INT_MAX; // blocks from here on may have moved
        for (size_t t = tasks.size(); t-- > 0;) {
            if (cancelled()) {
                result.outcome = BillWriteResult::Outcome::Cancelled;
                return result;
            }
            const BillTask &task = tasks[t];
            progress(task.number);
            const QString text = task.headingText();
            const QString style = taskHeadingStyle(task.level());
            int block = -1;
            if (!names[t].isEmpty() && starts.contains(names[t])) {
                block = starts.value(names[t]);
                // The snapshot still holds for blocks above the first insertion; from there on the
                // position has to be asked of the document again.
                if (block >= firstTouched)
                    block = document.findBookmark(names[t]);
            }
            // A bookmark that no longer starts on a paragraph is treated as missing, and a new
            // heading is inserted for it.
            if (block >= 0 && document.blockKind(block) == office::BlockKind::Paragraph) {
                document.setParagraphText(block, text);
                document.setParagraphStyle(block, style);
            } else {
                // A stored name absent from the document is used again for the new heading, so the
                // task has nothing new to store.
                if (names[t].isEmpty()) {
                    names[t] = QStringLiteral("T%1").arg(++last);
                    result.newBookmarks.emplace_back(task.code, names[t]);
                }
                int at = following;
                if (at < 0) {
                    const int bottom = starts.contains(kBottom) && starts.value(kBottom) < firstTouched
                                           ? starts.value(kBottom)
                                           : document.findBookmark(kBottom);
                    // Just the last task gets here, since `following` is set after it: its heading
                    // goes before the bottom bookmark, or at the end of the document without one.
                    at = bottom >= 0 ? bottom : document.blockCount();
                }
                block = document.insertParagraph(at, text, style);
                document.addBookmark(names[t], block, block);
                firstTouched = std::min(firstTouched, block);
            }
            written.insert(names[t]);
            // Both branches set this, so the next task up is placed before the heading just
            // handled, whether it was rewritten or inserted.
            following = block;
        }
        // Headings of tasks no longer in the tree.
        for (const QString &name : document.bookmarkNames())
            if (taskBookmarkNumber(name) >= 0 && !written.contains(name)) {
                if (cancelled()) {
                    result.outcome = BillWriteResult::Outcome::Cancelled;
                    return result;
                }
                document.deleteBookmarkRange(name);
            }
    } else {
        for (const QString &name : names)
            if (!name.isEmpty())
                written.insert(name);
    }

    // The minute tables, from the last task up, so that what is rewritten
    // below never moves the headings still to visit.
    if (options.tables()) {
        // The heading pass may have inserted and removed blocks, so the positions are read afresh.
        readStarts();
        std::vector<int> headings;
        for (size_t t = 0; t < tasks.size(); ++t)
            if (!names[t].isEmpty() && starts.contains(names[t]))
                headings.push_back(starts.value(names[t]));
        // Sorted by position because upper_bound needs it. With headings at 3, 10 and 17, the
        // stretch of the one at 10 ends at 17.
        std::sort(headings.begin(), headings.end());
        const bool documentsOnly = options.attachments && !options.everyLine && !options.withoutGroups;
        for (size_t t = tasks.size(); t-- > 0;) {
            const BillTask &task = tasks[t];
            if (onlyOne && task.code != request.onlyTask)
                continue;
            if (names[t].isEmpty() || !starts.contains(names[t]))
                continue;
            if (cancelled()) {
                result.outcome = BillWriteResult::Outcome::Cancelled;
                return result;
            }
            progress(task.number);
            const int heading = starts.value(names[t]);
            const auto next = std::upper_bound(headings.begin(), headings.end(), heading);
            int end = next != headings.end() ? *next : -1;
            if (end < 0) {
                const int bottom = document.findBookmark(kBottom);
                // A bottom bookmark above the heading, or none, cannot close its stretch; the end
                // of the document does.
                end = bottom > heading ? bottom : document.blockCount();
            }
            // The tables between this heading and the next are the task's.
            std::vector<int> tables;
            // Collected from the bottom up, so that removing one table later does not shift the
            // others still in the list.
            for (int b = end - 1; b > heading; --b)
                if (document.blockKind(b) == office::BlockKind::Table)
                    tables.push_back(b);
            const std::vector<BillTableRow> rows = billTableRows(task, options);
            const QString rowCount = QStringLiteral("%1").arg(rows.size(), 4, 10, QLatin1Char('0'));
            // Built before the old tables are touched, so cancelling at this point leaves this
            // task's tables standing.
            const std::optional<office::TableSpec> built =
                tableOf(rows, documentsOnly, request.grid, [&](int row, int column) {
                    if (cancelled())
                        return false;
                    // Reported once a row, at its last column: row index 2 of 12 for task "1.2"
                    // reads "1.2 [0003/0012]".
                    if (column == 2)
                        progress(task.number + QStringLiteral(" [%1/").arg(row + 1, 4, 10, QLatin1Char('0')) + rowCount
                                 + QLatin1Char(']'));
                    return true;
                });
            if (!built) {
                result.outcome = BillWriteResult::Outcome::Cancelled;
                return result;
            }
            const office::TableSpec &spec = *built;
            // A table that already shows what would be written stays as it is.
            if (tables.size() == 1 && !rows.empty() && sameTable(document, tables.front(), spec, rows))
                continue;
            int firstTable = -1;
            for (const int b : tables) {
                document.removeBlocks(b, 1);
                // Ends as the topmost table's index, where the new one goes. With tables at 15 and
                // 12, 15 is removed first, then 12, and the new table lands at 12.
                firstTable = b;
            }
            // By now the old tables are gone, so a task whose minute has nothing left to show ends
            // without one.
            if (rows.empty())
                continue;
            int table;
            if (firstTable >= 0) {
                table = document.insertTable(firstTable, spec);
            } else {
                const QString around = minuteTableParagraphStyle(task.level());
                // A first table stands between two empty paragraphs, at heading + 1 and heading +
                // 3. Later writes replace the table alone and leave these paragraphs in place.
                document.insertParagraph(heading + 1, {}, around);
                table = document.insertTable(heading + 2, spec);
                document.insertParagraph(heading + 3, {}, around);
            }
            if (!fillDocumentRows(document, table, rows, documentsOnly, request.unreadableAttachmentText, cancelled)) {
                result.outcome = BillWriteResult::Outcome::Cancelled;
                return result;
            }
        }
    }

    // Done last, because the contents and the page break push down the blocks below them, which
    // would upset the positions used above. Later writes do not insert them again.
    if (request.firstWrite && options.contents) {
        const int summary = document.findBookmark(kSummary);
        if (summary >= 0) {
            // The contents on a page of their own: the bill starts on the next.
            const int contents = document.insertTableOfContents(summary + 1, 1, 8, QString());
            document.insertPageBreak(contents + 1);
        }
    }
    if (!options.contents)
        document.deleteBookmarkRange(kSummary);
    return result;
}

} // namespace kz
