/*
 * Turns the lines of a detail block into merged and grouped lines by working directly on sheet 1
 * of the workbook. The block is sorted so that equal lines lie together, later ones are added into
 * the first and marked, and the marked rows are then deleted. Grouping walks the remaining lines
 * downwards and inserts header, parent and total rows as the family key in column 108 changes.
 * Because rows are deleted and inserted, the functions that do so return the block's new last row,
 * which the caller must use from then on. Families already named are remembered in the context's
 * block, which keeps a parent from being shown twice.
 */
#include "merged_lines.h"

#include "bill_sheet.h"
#include "detail_settings.h"
#include "family_databases.h"
#include "hand_off.h"
#include "text_styles.h"

#include "common/message_table.h"
#include "platform/db/text_compare.h"
#include "platform/sheet/workbook.h"

namespace kz::report {

namespace {

constexpr int kSheet = 1;
constexpr int kLastColumn = 256;
// Working columns to the right of the shown ones: 107 holds the key whose parents are searched,
// 108 the family that lines are grouped by, and 109 the designation of the database a line came
// from.
constexpr int kGroupingKeyColumn = 107, kFamilyKeyColumn = 108, kSourceColumn = 109;
constexpr int kOwnListRows = 5000;
constexpr int kMostParents = 8;
// The mark of a merged line whose user columns are averaged.
constexpr int kAverageColumn = 149;
const QString kAverageMark = QStringLiteral("AVERAGE THE ROW");
// "Total des lignes identiques": the caption of a family's total row.
constexpr int kFamilyTotal = 6124;
const QString kLocalSource = QStringLiteral("LOCALDB");

sheet::Area rows(int first, int last, int firstColumn = 1, int lastColumn = kLastColumn)
{
    return sheet::Area{first, firstColumn, last, lastColumn};
}

// Codes are stored trimmed and in upper case, so a code must be put in the same form before the
// search.
bool listed(const BlockFamilies &block, const QString &code)
{
    return block.codes.contains(code.trimmed().toUpper());
}

void list(BlockFamilies &block, const QString &code, const QString &source)
{
    // A code is entered once, and the list stops growing at 2500 entries. `codes` and `sources`
    // are appended together so that an index means the same family in both.
    if (block.codes.size() >= 2500 || listed(block, code))
        return;
    block.codes << code.trimmed().toUpper();
    block.sources << source;
}

struct Parent
{
    QString code, caption;
};

// The parents of key `g` in `tree` (codes and captions in code order),
// nearest first, starting from entry `j`: that entry is taken whatever it
// is, then every code before it that is a leading part of `g`, until a code
// shorter than the last parent found that is none.
void collectParents(const QStringList &codes, const QStringList &captions, int j, const QString &g, bool upper,
                    const QString &source, FamilyContext &context, std::vector<Parent> &found)
{
    // A code already named in this block is skipped, so a parent shared by several lines gets its
    // row above the first of them. The entry is added to the block's list at once, which also
    // stops the loop below from taking entry `j` a second time.
    auto take = [&](int index) {
        if (int(found.size()) >= kMostParents || listed(context.block, codes.at(index)))
            return;
        found.push_back({codes.at(index).trimmed(), captions.at(index).trimmed()});
        list(context.block, codes.at(index), source);
    };
    take(j);
    const QString key = upper ? g.toUpper() : g;
    // For key 010203 with the codes 01, 0101, 0102 and 010203, the walk back takes 010203, then
    // 0102 (length 4). It passes 0101, which is no leading part but is not shorter than 4, and
    // ends with 01.
    for (int i = j; i >= 0 && int(found.size()) < kMostParents; --i) {
        const QString code = upper ? codes.at(i).trimmed().toUpper() : codes.at(i).trimmed();
        if (!code.isEmpty() && key.startsWith(code)) {
            context.block.carriedLength = int(code.size());
            take(i);
        } else if (code.size() < context.block.carriedLength) {
            break;
        }
    }
}

std::vector<Parent> parentsOf(const QString &g, const QString &designation, FamilyContext &context)
{
    std::vector<Parent> found;
    if (context.detail.WithOwnTree) {
        const QStringList &codes = context.ownList.codes;
        const QString key = g.trimmed().toUpper();
        int j = -1;
        // The search stops at the first code not below the key, which relies on the list being
        // kept in code order.
        for (int i = 0; i < codes.size(); ++i)
            if (codes.at(i).trimmed().toUpper().compare(key) >= 0) {
                j = i;
                break;
            }
        if (j < 0)
            return found;
        // Without an exact match the search starts one entry earlier, at the nearest code below
        // the key, where a parent can lie. The maximum keeps the index at 0 when the key comes
        // before the first code.
        if (codes.at(j).trimmed().toUpper() != key)
            j = std::max(0, j - 1);
        collectParents(codes, context.ownList.captions, j, g.trimmed(), true, kLocalSource, context, found);
        return found;
    }
    const QString wanted = designation.trimmed().toUpper();
    // The database is reopened just when the designation changes, so consecutive lines from one
    // source share the open one. A line without a designation uses whatever database is open.
    if (!wanted.isEmpty() && wanted != context.databases.openDesignation())
        context.databases.open(designation);
    if (!context.databases.isOpen())
        return found;
    QStringList codes, captions;
    for (const auto &[code, caption] : context.databases.rows()) {
        codes << code;
        captions << caption;
    }
    int j = -1;
    // The last code not above the key becomes the starting entry. Stopping at the first greater
    // code is valid because the rows come in the order that compareText gives; a key before the
    // first code finds no parents.
    for (int i = 0; i < codes.size(); ++i) {
        if (db::compareText(codes.at(i), g) > 0)
            break;
        j = i;
    }
    if (j >= 0)
        collectParents(codes, captions, j, g, false, context.databases.openDesignation(), context, found);
    return found;
}

void writeHeader(sheet::Workbook &book, int row, const QString &key, const QString &caption,
                 const ReportHandOff &handOff)
{
    // With a caption the key goes to column 1 and the caption to column 2. Without one the key
    // itself serves as the heading in column 2, and column 1 is left alone.
    if (!caption.isEmpty()) {
        book.setText(kSheet, row, 2, caption);
        book.setText(kSheet, row, 1, key);
    } else {
        book.setText(kSheet, row, 2, key);
    }
    book.changeFormat(kSheet, rows(row, row, 1, 2), [&](sheet::CellFormat &format) {
        takeTextStyle(format, handOff.STp);
    });
}

void writeFamilyTotal(sheet::Workbook &book, int row, const QString &key, double sellingSum, double costSum)
{
    book.setNumber(kSheet, row, 9, sellingSum);
    book.setNumber(kSheet, row, 6, costSum);
    // CodesWithoutLeadingZeros finds these rows again by this very beginning, the message followed
    // by one space, so the two must be changed together.
    book.setText(kSheet, row, 2, msg(kFamilyTotal) + QLatin1Char(' ') + key);
    book.changeFormat(kSheet, rows(row, row, 2, kLastColumn), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Right;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = false;
    });
}

} // namespace

OwnFamilyList OwnFamilyList::read(const sheet::Workbook &profile)
{
    OwnFamilyList list;
    // The list lives on the second sheet, so a profile with fewer sheets gives an empty list.
    if (profile.sheetCount() < 2)
        return list;
    for (int row = 1; row <= kOwnListRows; ++row) {
        const QString code = profile.text(2, row, 200);
        if (code.isEmpty())
            break;
        list.codes << code;
        list.captions << profile.text(2, row, 201);
    }
    return list;
}

bool MergeIdenticalLines(sheet::Workbook &book, int first, int last, const DetailSettings &detail,
                         const std::vector<int> &summedColumns)
{
    // A single line has no neighbour to merge with, so the block is left as it is.
    if (last <= first)
        return false;
    const bool captions = detail.WithSourceTrees || detail.WithOwnTree;
    std::vector<int> keys;
    // The family comes first among the sort keys because GroupByFamily opens a new family at a
    // change of key; lines of one family must therefore be adjacent. The grouping key is added
    // when captions are wanted, which brings lines with the same parents together.
    if (detail.WithFamilies)
        keys = captions ? std::vector<int>{kFamilyKeyColumn, kGroupingKeyColumn} : std::vector<int>{kFamilyKeyColumn};
    if (detail.ShowReferences)
        keys.push_back(1);
    keys.push_back(2);
    keys.push_back(8);
    std::vector<sheet::SortKey> sortKeys;
    for (int column : keys)
        sortKeys.push_back({column, true});
    book.sortRows(kSheet, rows(first, last), sortKeys);

    bool merged = false;
    int base = first;
    // A line is compared with `base`, the first line of its run, and not with the row above, whose
    // first columns may already hold the merge mark. Without families, a line that has a family
    // key is not merged.
    auto same = [&](int row) {
        for (int column : {1, 2, 8})
            if (book.text(kSheet, row, column) != book.text(kSheet, base, column))
                return false;
        if (detail.WithFamilies)
            return book.text(kSheet, row, kFamilyKeyColumn) == book.text(kSheet, base, kFamilyKeyColumn);
        return book.text(kSheet, row, kFamilyKeyColumn).isEmpty();
    };
    for (int row = first + 1; row <= last; ++row) {
        if (!same(row)) {
            base = row;
            continue;
        }
        // A formula in the base line is kept, since writing the sum as a number would replace it.
        for (int column : {4, 6, 9})
            if (!book.hasFormula(kSheet, base, column))
                book.setNumber(kSheet, base, column, book.number(kSheet, base, column) + book.number(kSheet, row, column));
        for (int column : summedColumns)
            book.setNumber(kSheet, base, column, book.number(kSheet, base, column) + book.number(kSheet, row, column));
        // The mark makes the closing loop divide this line once, after its whole run has been
        // added.
        if (!summedColumns.empty())
            book.setText(kSheet, base, kAverageColumn, kAverageMark);
        // The row stays in place until RemoveMergedLines deletes it, so row numbers hold during
        // this loop.
        for (int column = 1; column <= 3; ++column)
            book.setText(kSheet, row, column, kMergedLineMark);
        merged = true;
    }
    // The user columns of a merged line: per unit of its quantity.
    if (!summedColumns.empty())
        for (int row = first; row <= last; ++row) {
            if (book.text(kSheet, row, kAverageColumn) != kAverageMark)
                continue;
            // With quantities 2 and 3 and user values 10 and 20, the merged line has 30 / 5 = 6. A
            // zero quantity gives 0 instead of a division by zero.
            const double quantity = book.number(kSheet, row, 4);
            for (int column : summedColumns)
                book.setNumber(kSheet, row, column, quantity == 0 ? 0 : book.number(kSheet, row, column) / quantity);
            book.clearRange(kSheet, rows(row, row, kAverageColumn, kAverageColumn), sheet::ClearKind::Contents);
        }
    return merged;
}

int RemoveMergedLines(sheet::Workbook &book, int first, int last)
{
    // Working upwards keeps the numbers of the rows still to be visited valid. With rows 10 to 14
    // and marks on 12 and 13, both are deleted in one step, the last row becomes 12 and the search
    // goes on at 11. Row `first` is not deleted even if marked.
    int row = last;
    while (row > first) {
        if (book.text(kSheet, row, 1) != kMergedLineMark) {
            --row;
            continue;
        }
        int top = row;
        while (top - 1 > first && book.text(kSheet, top - 1, 1) == kMergedLineMark)
            --top;
        book.deleteRows(kSheet, top, row - top + 1);
        last -= row - top + 1;
        row = top - 1;
    }
    return last;
}

QString LookUpFamily(const QString &code, const QString &designation, FamilyContext &context)
{
    // A family found here is entered in the block's list, so parentsOf does not insert a parent
    // row for the family whose header already names it.
    const QString key = code.trimmed().toUpper();
    if (context.detail.WithOwnTree) {
        const QStringList &codes = context.ownList.codes;
        for (int i = 0; i < codes.size(); ++i)
            if (codes.at(i).trimmed().toUpper() == key) {
                list(context.block, key, kLocalSource);
                return context.ownList.captions.at(i).trimmed();
            }
        return {};
    }
    const QString wanted = designation.trimmed().toUpper();
    if (!wanted.isEmpty() && wanted != context.databases.openDesignation())
        context.databases.open(designation);
    if (!context.databases.isOpen())
        return {};
    for (const auto &[familyCode, caption] : context.databases.rows())
        if (db::compareText(familyCode.trimmed(), code.trimmed()) == 0) {
            list(context.block, familyCode, context.databases.openDesignation());
            return caption;
        }
    return {};
}

int GroupByFamily(sheet::Workbook &book, int first, int last, FamilyContext &context)
{
    const ReportHandOff &handOff = context.handOff;
    const bool captions = context.detail.WithSourceTrees || context.detail.WithOwnTree;
    double sellingSum = 0, costSum = 0;
    QString previous = kNoFamilyKey;
    // This starting value differs from a family key, so the first line opens its family without a
    // total being written before it.
    QString current = QStringLiteral("\x01no family yet");
    bool firstFamily = true;
    // `e` follows the block's last row and `k` the current line; both must grow by the number of
    // rows inserted above the line, or lines at the end would be left out.
    int e = last;
    int k = first;
    while (k <= e) {
        const QString key = book.text(kSheet, k, kFamilyKeyColumn);
        if (key != current) {
            const QString caption =
                captions ? LookUpFamily(key.trimmed(), book.text(kSheet, k, kSourceColumn), context) : QString();
            const bool named = key.trimmed() != kNoFamilyKey;
            if (firstFamily) {
                if (named) {
                    book.insertRows(kSheet, k, 1);
                    writeHeader(book, k, key, caption, handOff);
                    ++e;
                    ++k;
                }
            } else if (named) {
                book.insertRows(kSheet, k, 3);
                book.changeFormat(kSheet, rows(k, k + 2), [&](sheet::CellFormat &f) { takeTextStyle(f, handOff.STp); });
                writeFamilyTotal(book, k, previous, sellingSum, costSum);
                writeHeader(book, k + 2, key, caption, handOff);
                sellingSum = costSum = 0;
                e += 3;
                k += 3;
            } else {
                // Lines without a family get no header, so the total of the family before them and
                // an empty row are enough.
                book.insertRows(kSheet, k, 2);
                book.changeFormat(kSheet, rows(k, k + 1), [&](sheet::CellFormat &f) { takeTextStyle(f, handOff.STp); });
                writeFamilyTotal(book, k, previous, sellingSum, costSum);
                e += 2;
                k += 2;
            }
            firstFamily = false;
            current = previous = key.isEmpty() ? kNoFamilyKey : key;
        }
        // The amounts are read before the parent rows are inserted, while the line is still at row
        // `k`.
        sellingSum += book.number(kSheet, k, 9);
        costSum += book.number(kSheet, k, 6);
        int added = 0;
        if (captions && key.trimmed() != kNoFamilyKey) {
            const std::vector<Parent> parents =
                parentsOf(book.text(kSheet, k, kGroupingKeyColumn).trimmed(), book.text(kSheet, k, kSourceColumn), context);
            added = int(parents.size());
            if (added > 0) {
                book.insertRows(kSheet, k, added);
                book.changeFormat(kSheet, rows(k, k + added - 1), [&](sheet::CellFormat &f) {
                    takeTextStyle(f, handOff.STp);
                    f.horizontal = sheet::HorizontalAlignment::Left;
                    f.wrapText = true;
                    f.vertical = sheet::VerticalAlignment::Center;
                });
                book.changeFormat(kSheet, rows(k, k + added - 1, 1, 1), [](sheet::CellFormat &f) {
                    f.horizontal = sheet::HorizontalAlignment::Center;
                });
                // Parents come nearest first and are written from the bottom up, so the nearest
                // stands just above the line and the widest on top.
                for (int i = 0; i < added; ++i) {
                    book.setText(kSheet, k + added - 1 - i, 2, parents[size_t(i)].caption);
                    book.setText(kSheet, k + added - 1 - i, 1, parents[size_t(i)].code);
                }
                e += added;
            }
        }
        k += added + 1;
    }
    // The last family has no follower to close it. Its total is written into the row that follows
    // the block, which must therefore be free, and an empty row is inserted after it. Lines
    // without a family get no total.
    if (previous != kNoFamilyKey) {
        book.changeFormat(kSheet, rows(k, k), [&](sheet::CellFormat &f) { takeTextStyle(f, handOff.STp); });
        writeFamilyTotal(book, k, previous, sellingSum, costSum);
        book.insertRows(kSheet, k + 1, 1);
        ++e;
    }
    return e;
}

QString WithoutLeadingZeros(const QString &code)
{
    // Parts are split at dots and spaces alike but joined with one separator: "01 02.03" contains
    // a dot and becomes "1.2.3".
    const QChar separator = code.contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(' ');
    // The added space ends the last part, which the loop would otherwise not store.
    QString text = code + QLatin1Char(' ');
    QStringList parts;
    QString part;
    for (const QChar c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(' ')) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    QString result;
    for (QString p : parts) {
        p = p.trimmed();
        int zeros = 0;
        while (zeros < p.size() && p.at(zeros) == QLatin1Char('0'))
            ++zeros;
        // A part of zeros alone, such as "00", has no other digit to start from and is kept whole.
        if (zeros < p.size())
            p = p.mid(zeros);
        p = p.left(20);
        result += p + separator;
    }
    if (result.endsWith(separator))
        result.chop(1);
    return result;
}

void CodesWithoutLeadingZeros(sheet::Workbook &book)
{
    const QString total = msg(kFamilyTotal) + QLatin1Char(' ');
    const int last = book.lastRow(kSheet);
    for (int row = 3; row <= last; ++row) {
        const QString code = book.text(kSheet, row, 1);
        // Numeric cells are passed over, as a number carries no leading zeros and would become
        // text here.
        if (!code.isEmpty() && book.cellType(kSheet, row, 1) == sheet::CellType::Text)
            book.setText(kSheet, row, 1, WithoutLeadingZeros(code));
        const QString caption = book.text(kSheet, row, 2);
        // The test on the message keeps a blank one from matching captions that merely begin with
        // a space.
        if (!total.trimmed().isEmpty() && caption.startsWith(total)) {
            // The code is taken from behind a colon when the caption has one, otherwise from right
            // behind the total's words, and is limited to 20 characters before the caption is
            // rebuilt.
            const int colon = caption.indexOf(QLatin1Char(':'));
            const QString after = (colon >= 0 ? caption.mid(colon + 1, 20) : caption.mid(total.size(), 20)).trimmed();
            book.setText(kSheet, row, 2, msg(kFamilyTotal) + QLatin1Char(' ') + WithoutLeadingZeros(after));
        }
    }
}

} // namespace kz::report
