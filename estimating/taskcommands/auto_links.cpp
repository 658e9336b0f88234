/*
 * Links tasks with equal texts into numbered groups, in the WordProc records, the minutes and the
 * tree sheet's link column. RunAutoLinks picks the span of rows and the highest group number
 * outside it, keeps a copy of the link column and calls linkRows. That one clears the old links
 * while it lists the rows, lets groupAutoLinks decide the groups on that list alone, and writes
 * them back. The transaction covers the records but not the sheet, so an error before the commit
 * is undone on the sheet from the kept copy.
 */
#include "auto_links.h"

#include "task_links.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QHash>
#include <set>

namespace kz {

namespace {

// Joins the parts of a key. A key taken from the tree with neither text nor unit is just this
// separator, which groupAutoLinks treats like an empty one.
const QString kKeySeparator = QStringLiteral("/\\");
// Counted after the task's first bill line, so a key holds up to eleven lines; texts that differ
// further down still count as equal.
constexpr int kBillLinesOfAKey = 10;

QString folded(const QString &text, bool matchCase)
{
    return matchCase ? text : text.toUpper();
}

// Builds the text by which tasks are compared. Description "Enduit" with unit "m2" gives
// "Enduit/\m2", so the same text in "m3" is another key. Case is kept here and folded in
// groupAutoLinks.
QString keyOfRow(const sheet::Workbook &book, int row, const AutoLinkOptions &options)
{
    QString key;
    if (!options.fromBill) {
        key = book.text(kTreeSheet, row, TreeColumn::Description).trimmed();
    } else {
        const int b = int(book.number(kTreeSheet, row, TreeColumn::FirstBillRow));
        key = book.text(kBillSheet, b, BillColumn::Text).trimmed();
        for (int j = b + 1; j <= std::min(b + kBillLinesOfAKey, 65535); ++j) {
            // A full-length code marks the first row of the next task, whose text must stay out of
            // this key.
            if (book.text(kBillSheet, j, BillColumn::Code).trimmed().size() == kTaskCodeLength)
                break;
            // A blank line still adds its separator, so "a", blank, "b" and "a", "b" give
            // different keys.
            key += kKeySeparator + book.text(kBillSheet, j, BillColumn::Text).trimmed();
        }
    }
    if (options.withUnit)
        key += kKeySeparator + book.text(kTreeSheet, row, TreeColumn::Unit).trimmed();
    return key;
}

// Clears more fields than writeLink fills, so a task that is linked again does not keep the old
// contents of texts 03 to 05 beside its new link.
void clearLinkFields(db::Database &database, const QString &code)
{
    database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = '', WPRBordText02 = '', WPRBordText03 = '', "
                                    "WPRBordText04 = '', WPRBordText05 = '', WPRBordValue01 = 0, WPRBordValue03 = 0, "
                                    "WPRBordValue04 = 0, WPRBordValue05 = 0 WHERE WPRIndex = ?"),
                     {code});
}

// The leader's record is written too, with its own code as `leader`: a record whose WPRBordText01
// equals its WPRIndex leads the group.
void writeLink(db::Database &database, const QString &code, const QString &leader, int group)
{
    database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordValue01 = ?, WPRBordText02 = "
                                    "'LINKED' WHERE WPRIndex = ?"),
                     {leader, group, code});
}

void emptyMinute(db::Database &database, const QString &code)
{
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"), {code});
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                                    "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                    "IndexForWholeMinute) VALUES (?, 1, '', '', '', '', '', '', '', '', '', 0)"),
                     {code});
}

// A cell of the tree sheet's link column as it was before a run.
struct KeptLinkCell
{
    int row;
    QString formula;    // the cell's formula; empty for a constant
    sheet::Value value; // the constant
};

// The link column, header included, from row 1 to `lastRow`.
std::vector<KeptLinkCell> keepLinkColumn(const sheet::Workbook &book, int lastRow)
{
    std::vector<KeptLinkCell> kept;
    kept.reserve(size_t(std::max(lastRow, 0)));
    for (int row = 1; row <= lastRow; ++row) {
        KeptLinkCell cell{row, {}, {}};
        // A formula is kept as text, not as its result: put back as a value, the cell would stop
        // calculating.
        if (book.hasFormula(kTreeSheet, row, TreeColumn::LinkGroup))
            cell.formula = book.formula(kTreeSheet, row, TreeColumn::LinkGroup);
        else
            cell.value = book.value(kTreeSheet, row, TreeColumn::LinkGroup);
        kept.push_back(std::move(cell));
    }
    return kept;
}

void restoreLinkColumn(sheet::Workbook &book, const std::vector<KeptLinkCell> &kept)
{
    // An empty formula text means a constant. Cells go back by row number, so no row may be
    // inserted or deleted between keeping and restoring.
    for (const KeptLinkCell &cell : kept) {
        if (!cell.formula.isEmpty())
            book.setFormula(kTreeSheet, cell.row, TreeColumn::LinkGroup, cell.formula);
        else
            book.setValue(kTreeSheet, cell.row, TreeColumn::LinkGroup, cell.value);
    }
}

} // namespace

QString branchPrefixOf(const QString &code)
{
    // A level takes two characters: "0102000000000000" is on level 2 and gives "0102".
    return code.left(2 * ReturnIndent(code));
}

// One pass in sheet order. With firstGroup 4 and keys A, B, B, A, the second B opens group 5 and
// the second A then opens group 6: the result is 6, 5, 5, 6, led by the first two rows.
AutoLinkGroups groupAutoLinks(const std::vector<AutoLinkRow> &rows, const AutoLinkOptions &options, int firstGroup)
{
    AutoLinkGroups result;
    result.group.assign(rows.size(), 0);
    result.leader.assign(rows.size(), false);
    result.lastGroup = firstGroup;
    struct Candidate
    {
        QString key, parentKey;
        size_t row;
    };
    std::vector<Candidate> candidates;
    QHash<QString, size_t> firstOfKey; // key (and parent key) -> candidate
    // The text of the last parent row passed. It holds for the rows below until another parent row
    // replaces it, so `rows` must come in tree order.
    QString parentKey;
    for (size_t i = 0; i < rows.size(); ++i) {
        const AutoLinkRow &row = rows[i];
        if (!row.task)
            continue;
        if (row.parent) {
            if (options.sameParent)
                parentKey = row.parentText;
            continue;
        }
        // Skipped before the lookup, so such a task can neither follow nor be the first of a key
        // that later ones would follow.
        if (row.byTotal)
            continue;
        const QString key = folded(row.key.trimmed(), options.matchCase);
        const QString parent = options.sameParent ? folded(parentKey, options.matchCase) : QString();
        // The null character keeps the parts apart: without it, key "AB" under "C" and key "A"
        // under "BC" would both read "ABC".
        const QString lookup = key + QChar(0) + parent;
        const bool linkable = !key.isEmpty() && key != kKeySeparator;
        const auto found = linkable ? firstOfKey.constFind(lookup) : firstOfKey.constEnd();
        if (found != firstOfKey.constEnd()) {
            const size_t leaderRow = candidates[*found].row;
            // The number is drawn when a second member turns up, so a task without an equal uses
            // none and stays at 0.
            if (result.group[leaderRow] == 0) {
                result.group[leaderRow] = ++result.lastGroup;
                result.leader[leaderRow] = true;
            }
            result.group[i] = result.group[leaderRow];
            continue;
        }
        // The hash stores indexes because the vector may move its elements as it grows.
        candidates.push_back({key, parent, i});
        if (linkable)
            firstOfKey.insert(lookup, candidates.size() - 1);
    }
    return result;
}

namespace {

// The rows of a run: the branch's (or the whole tree's), the last node row,
// and the highest group number outside the branch.
struct AutoLinkSpan
{
    int first;
    int last;
    int lastNodeRow;
    int firstGroup;
};

// The run itself: the branch's links removed and made again in one
// transaction, the link column written as it goes; `committed` is set once
// the records are written.
void linkRows(EstimateContext &estimate, const AutoLinkOptions &options, const AutoLinkSpan &span, bool &committed)
{
    sheet::Workbook &book = estimate.quotation();
    tree::TreeModel &catalog = estimate.Catalog();
    const auto code = [&book](int row) { return book.text(kTreeSheet, row, TreeColumn::Code).trimmed(); };
    const int first = span.first, last = span.last, lastNodeRow = span.lastNodeRow;
    estimate.window().InternalQTIsOk = 0;
    book.setText(kTreeSheet, 1, TreeColumn::LinkGroup, QStringLiteral("Links"));
    db::Database &database = estimate.WPRObject();
    // The tasks' records as the run reads them.
    QHash<QString, std::pair<bool, bool>> records; // code -> (carries link data, by total or unknown)
    QHash<QString, int> oldGroupOf;
    {
        // Read completely before the first update, so the decisions below rest on what the records
        // held before the run.
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRBordText01, WPRBordValue01, WPRBordText02, WPRByTotal FROM WordProc"),
            {}, db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext()) {
            const bool linkData = !rows.value(1).toString().isEmpty() || rows.value(2).toDouble() != 0
                                  || !rows.value(3).toString().isEmpty();
            // A null counts as priced by total and keeps the task out of the groups.
            const bool byTotal = rows.value(4).isNull() || rows.value(4).toBool();
            records.insert(rows.value(0).toString(), {linkData, byTotal});
            oldGroupOf.insert(rows.value(0).toString(), int(rows.value(2).toDouble()));
        }
    }
    std::vector<AutoLinkRow> rows;
    std::vector<int> sheetRows;
    std::vector<int> oldGroups;
    std::set<int> rewrite;
    // Opened before the first UPDATE; an exception that leaves before commit() drops the changes
    // made to the records.
    db::TransactionGuard transaction(estimate.MyWorkspace());
    for (int row = first; row <= last; ++row) {
        book.setNumber(kTreeSheet, row, TreeColumn::LinkGroup, 0);
        AutoLinkRow entry;
        const QString taskCode = code(row);
        entry.task = taskCode.size() == kTaskCodeLength && records.contains(taskCode);
        // A full-length code without a record beeps and goes on as a row that is no task, which
        // the grouping passes over.
        if (taskCode.size() == kTaskCodeLength && !records.contains(taskCode))
            QApplication::beep();
        if (entry.task) {
            if (records.value(taskCode).first) {
                if (oldGroupOf.value(taskCode) > 0)
                    oldGroups.push_back(oldGroupOf.value(taskCode));
                clearLinkFields(database, taskCode);
                rewrite.insert(row);
            }
            const tree::Node node = catalog.find(nodeKeyOfPosition(row - kFirstTaskRow));
            entry.parent = node && catalog.childCount(node) > 0;
            entry.byTotal = records.value(taskCode).second;
            entry.key = keyOfRow(book, row, options);
            if (entry.parent) {
                AutoLinkOptions parentOptions = options;
                // Without the unit, two parents of equal text but different units count as the
                // same parent.
                parentOptions.withUnit = false;
                entry.parentText = keyOfRow(book, row, parentOptions);
            }
        }
        // Rows that are no tasks are added too: index i must mean the same sheet row in `rows`,
        // `sheetRows` and the groups.
        rows.push_back(entry);
        sheetRows.push_back(row);
    }
    const AutoLinkGroups groups = groupAutoLinks(rows, options, span.firstGroup);
    QHash<int, QString> leaderOf;
    for (size_t i = 0; i < rows.size(); ++i)
        if (groups.leader[i])
            leaderOf.insert(groups.group[i], code(sheetRows[i]));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (groups.group[i] == 0)
            continue;
        const QString taskCode = code(sheetRows[i]);
        const QString leader = leaderOf.value(groups.group[i]);
        writeLink(database, taskCode, leader, groups.group[i]);
        // The leader is spared, since its minute is the one the group goes on using.
        if (!groups.leader[i])
            emptyMinute(database, taskCode);
        book.setNumber(kTreeSheet, sheetRows[i], TreeColumn::LinkGroup, groups.group[i]);
        rewrite.insert(sheetRows[i]);
    }
    // An old group of which one member is left outside the branch is dissolved.
    std::set<int> seen;
    for (const int group : oldGroups) {
        if (!seen.insert(group).second)
            continue;
        // If old group 3 stood on rows 5, 9 and 12 and the branch covers 9 and 12, row 5 is the
        // single hit and loses its link. Two hits are still a group, so the search stops there.
        int hits = 0, hitRow = 0;
        for (int row = kFirstTaskRow; row <= lastNodeRow && hits < 2; ++row)
            if (int(book.number(kTreeSheet, row, TreeColumn::LinkGroup)) == group && (row < first || row > last)) {
                ++hits;
                hitRow = row;
            }
        if (hits == 1) {
            database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = '', WPRBordValue01 = 0, "
                                            "WPRBordText02 = '' WHERE WPRIndex = ?"),
                             {code(hitRow)});
            book.setNumber(kTreeSheet, hitRow, TreeColumn::LinkGroup, 0);
            rewrite.insert(hitRow);
        }
    }
    transaction.commit();
    // Set before the redraw: an error from here on must not make the caller put the old column
    // back over records already written.
    committed = true;
    for (const int row : rewrite) {
        int billRow = 0;
        X_PullBasicDataInSheet1(estimate, row, true, billRow, true);
    }
}

} // namespace

bool RunAutoLinks(EstimateContext &estimate, const AutoLinkOptions &options)
{
    sheet::Workbook &book = estimate.quotation();
    tree::TreeModel &catalog = estimate.Catalog();
    const int lastNodeRow = catalog.count() + kFirstTaskRow;
    const auto code = [&book](int row) { return book.text(kTreeSheet, row, TreeColumn::Code).trimmed(); };
    int first = kFirstTaskRow, last = lastNodeRow;
    int firstGroup = 0;
    if (!options.branchPrefix.isEmpty()) {
        first = 0;
        for (int row = kFirstTaskRow; row <= lastNodeRow && first == 0; ++row)
            if (code(row).startsWith(options.branchPrefix))
                first = row;
        if (first == 0) {
            QApplication::beep();
            return false;
        }
        // Extends over adjacent rows and stops at the first code without the prefix.
        last = first;
        while (last + 1 <= lastNodeRow && code(last + 1).startsWith(options.branchPrefix))
            ++last;
        // New groups are numbered above those outside: with groups 2 and 4 there, the first new
        // one is 5 and cannot merge with either. A whole-estimate run has no rows outside and
        // starts from 0.
        for (int row = kFirstTaskRow; row <= lastNodeRow; ++row)
            if (row < first || row > last)
                firstGroup = std::max(firstGroup, int(book.number(kTreeSheet, row, TreeColumn::LinkGroup)));
    }
    WindowsDisabledGuard disabled;
    // The link column and the records change together or not at all: a
    // database error rolls the records back, and the column is put back as
    // it was with them.
    const std::vector<KeptLinkCell> keptColumn = keepLinkColumn(book, lastNodeRow);
    const auto keptQuotationState = estimate.window().InternalQTIsOk;
    bool committed = false;
    try {
        linkRows(estimate, options, {first, last, lastNodeRow, firstGroup}, committed);
    } catch (const db::Error &error) {
        if (!committed) {
            restoreLinkColumn(book, keptColumn);
            estimate.window().InternalQTIsOk = keptQuotationState;
        }
        showMessage(msg(9901) + QStringLiteral("\r\r") + error.description(), MessageIcon::Critical, msg(7178));
        // Links written but some rows not redrawn: the prices still follow them.
        if (!committed)
            return false;
    }
    MarkAllTasksForRecalc(estimate);
    SetGlobalPVIsWrong(estimate, true);
    estimate.SetNeedToSave();
    estimate.quotationSelectionChanged();
    return true;
}

} // namespace kz
