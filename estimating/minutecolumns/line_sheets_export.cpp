/*
 * Collects the calculation sheets of many lines into workbooks for export. lineSheetExportTasks
 * turns a chosen task into the tasks without subtasks beneath it; gatherLineSheets reads their
 * lines, opens and recalculates the attached sheets and passes them to Gathering, which copies
 * those that exportsSheet accepts. Gathering fills one part at a time and gives each line's names
 * their own suffix, so that equal names of different lines can share a workbook. Failures are
 * added to errors and the work goes on.
 */
#include "line_sheets_export.h"

#include "line_attachments.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace kz {

namespace {

constexpr int kCodePairs = 8;
constexpr int kWholeColumnRows = 65536;
constexpr int kLastLine = 9999;

// The index of the last pair of a code that is not "00"; -1 for none.
int levelPair(const QString &code)
{
    // "0102000000000000" gives 1. The code must have all 16 characters: a missing pair is not "00"
    // and would count as the last level.
    for (int pair = kCodePairs - 1; pair >= 0; --pair)
        if (code.mid(pair * 2, 2) != u"00")
            return pair;
    return -1;
}

// Clears the last used pair, so "0102000000000000" gives "0100000000000000"; a top-level code, or
// one of zeros only, has no parent and gives an empty string.
QString parentCode(const QString &code)
{
    const int pair = levelPair(code);
    if (pair <= 0)
        return {};
    QString parent = code;
    parent.replace(pair * 2, 2, QStringLiteral("00"));
    return parent;
}

// The name is quoted whether it needs it or not, and an apostrophe inside is doubled: Jan's
// becomes 'Jan''s'!.
QString quotedSheet(const QString &name)
{
    return QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("'!");
}

// A name's definition with its references to the copied sheets turned to
// their copies.
QString mappedDefinition(QString definition, const std::map<QString, QString> &sheets)
{
    for (const auto &[source, copy] : sheets) {
        definition.replace(quotedSheet(source), quotedSheet(copy), Qt::CaseInsensitive);
        // The look-behind keeps a sheet named Data from matching inside MyData!, which is another
        // sheet.
        const QRegularExpression bare(QStringLiteral("(?<![\\w'.])") + QRegularExpression::escape(source)
                                          + QStringLiteral("!"),
                                      QRegularExpression::CaseInsensitiveOption);
        definition.replace(bare, quotedSheet(copy));
    }
    return definition;
}

struct LineRow
{
    db::Value field;
    QString freeField;
    LineFieldValues values;
};

// Holds a reference to the result, which must outlive it. One object serves the whole export,
// since the fill of the current part and the line counter carry over from line to line.
class Gathering
{
public:
    Gathering(LineSheetExport &result, int sheetsPerWorkbook) : m_result(result), m_perWorkbook(sheetsPerWorkbook) {}

    // Copies the exported sheets of a line's workbook; false when a copy failed.
    void addLine(sheet::Workbook &book);

private:
    // Where the next sheet goes: a part with room and its sheet number.
    std::pair<sheet::Workbook *, int> nextSheet();

    LineSheetExport &m_result;
    int m_perWorkbook;
    int m_usedInPart = 0;
    int m_lines = 0;
};

std::pair<sheet::Workbook *, int> Gathering::nextSheet()
{
    // With a limit of 3 the fourth sheet opens a second part and becomes its sheet 1. The limit is
    // tested for equality, so a value below 1 never starts a second part.
    if (m_result.parts.empty() || m_usedInPart == m_perWorkbook) {
        m_result.parts.push_back(std::make_unique<sheet::Workbook>());
        m_usedInPart = 0;
    }
    sheet::Workbook &part = *m_result.parts.back();
    ++m_usedInPart;
    if (m_usedInPart > part.sheetCount())
        part.insertSheets(part.sheetCount() + 1, 1);
    return {&part, m_usedInPart};
}

void Gathering::addLine(sheet::Workbook &book)
{
    std::vector<int> exported;
    for (int s = 1; s <= book.sheetCount(); ++s)
        if (exportsSheet(book, s))
            exported.push_back(s);
    if (exported.empty())
        return;
    // The line's names under names of its own: the copied formulas read them so.
    const QString suffix = QStringLiteral("_L") + QString::number(++m_lines);
    // The names are listed before the first is renamed, so the numbering used by nameAt is not
    // walked while it may change. For the first exported line, Rate becomes Rate_L1.
    QStringList names;
    for (int n = 1; n <= book.nameCount(); ++n)
        names << book.nameAt(n);
    for (const QString &name : names)
        book.renameName(name, name + suffix);
    struct Target
    {
        sheet::Workbook *part;
        int sheet;
    };
    // Places are taken for all sheets before anything is copied, because a name's definition may
    // refer to any of them and needs the new sheet names. A line's sheets can fall into more than
    // one part, so each part used gets the names.
    std::vector<Target> targets;
    std::map<QString, QString> copies;
    std::set<sheet::Workbook *> parts;
    for (int s : exported) {
        const auto [part, number] = nextSheet();
        targets.push_back({part, number});
        copies[book.sheetName(s)] = part->sheetName(number);
        parts.insert(part);
    }
    for (sheet::Workbook *part : parts)
        for (int n = 1; n <= book.nameCount(); ++n) {
            const QString name = book.nameAt(n);
            part->defineName(name, mappedDefinition(book.nameDefinition(name), copies));
        }
    for (size_t k = 0; k < exported.size(); ++k) {
        const int s = exported[k];
        sheet::Workbook &part = *targets[k].part;
        const int target = targets[k].sheet;
        // At least A1 is copied, so the area stays valid for a sheet without contents.
        const int lastRow = std::max(1, book.lastRow(s)), lastColumn = std::max(1, book.lastColumn(s));
        const sheet::Area whole{1, 1, lastRow, lastColumn};
        // A failed copy ends this line only: its remaining sheets are skipped and the caller goes
        // on with the next line.
        if (part.copyRange(book, s, whole, target, 1, 1, sheet::PasteKind::All) != sheet::SheetError::None) {
            m_result.errors << msg(3450);
            return;
        }
        part.dropWorkbookReferences(target, whole);
        for (int column = 1; column <= lastColumn; ++column) {
            part.setColumnWidth(target, column, column, book.columnWidth(s, column));
            part.setColumnsHidden(target, column, column, book.isColumnHidden(s, column));
        }
        for (int row = 1; row <= lastRow; ++row) {
            part.setRowHeight(target, row, row, book.rowHeight(s, row));
            part.setRowsHidden(target, row, row, book.isRowHidden(s, row));
        }
        part.setPageSetup(target, book.pageSetup(s));
        ++m_result.sheets;
    }
}

} // namespace

QStringList lineSheetExportTasks(db::Database &database, const QString &code)
{
    QStringList ordered;
    std::set<QString> parents;
    // The on-screen order matters below, where a task's subtasks are looked for in the rows that
    // follow it.
    db::Recordset rows = database.openRecordset(
        QStringLiteral("SELECT WPRIndex FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"), {},
        db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        const QString task = rows.value(0).toString();
        ordered << task;
        if (const QString parent = parentCode(task); !parent.isEmpty())
            parents.insert(parent);
    }
    const qsizetype current = ordered.indexOf(code);
    if (current < 0)
        return {};
    if (!parents.contains(code))
        return {code};
    // For "0102000000000000" pair 1 is "02": "0102010000000000" still belongs to it,
    // "0103000000000000" ends the walk.
    const int pair = levelPair(code);
    QStringList leaves;
    for (qsizetype at = current; at < ordered.size(); ++at) {
        const QString &task = ordered[at];
        if (task.startsWith(QLatin1String("FF"), Qt::CaseInsensitive) || pair < 0
            || task.mid(pair * 2, 2) != code.mid(pair * 2, 2))
            break;
        if (!parents.contains(task))
            leaves << task;
    }
    return leaves;
}

bool exportsSheet(const sheet::Workbook &book, int sheetNumber)
{
    const std::vector<sheet::Area> &areas = book.pageSetup(sheetNumber).printAreas;
    if (areas.empty())
        return false;
    // One unfit area rules out the whole sheet: an area reaching row 65536, or one that is just
    // A1.
    for (const sheet::Area &area : areas) {
        if (area.lastRow >= kWholeColumnRows)
            return false;
        if (area.firstRow == 1 && area.firstColumn == 1 && area.lastRow == 1 && area.lastColumn == 1)
            return false;
    }
    return true;
}

LineSheetExport gatherLineSheets(db::Database &database, const QStringList &tasks,
                                 const EstimateVariableList &variables, int sheetsPerWorkbook)
{
    LineSheetExport result;
    Gathering gathering(result, sheetsPerWorkbook);
    for (const QString &task : tasks) {
        std::vector<LineRow> lines;
        database.readRows(
            QStringLiteral("SELECT DataTextString, FreeField, Description, Unit, Quantity, Reference, Supplier, "
                           "Familly, UserDefinedField, FreeUSERTextField FROM Minute "
                           "WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber <= ? ORDER BY LineNumber"),
            {task, kLastLine}, [&lines](const db::RowValues &row) {
                LineRow line;
                line.field = row.value(0);
                line.freeField = row.value(1).toString().leftJustified(10, QLatin1Char(' '));
                // The quantity is written with a decimal point, 2.5 as "2.500000", because
                // defineLineFieldNames puts it into a definition unquoted.
                line.values = {row.value(2).toString(), row.value(3).toString(),
                               QString::number(row.value(4).toDouble(), 'f', 6), row.value(5).toString(),
                               row.value(6).toString(), row.value(7).toString(), row.value(8).toString(),
                               row.value(9).toString()};
                lines.push_back(line);
            });
        for (const LineRow &line : lines) {
            if (!markHoldsSheet(line.freeField))
                continue;
            QString error;
            const std::optional<QByteArray> bytes =
                ExtractLineAttachment(line.field, line.freeField, AttachmentKind::Sheet, &error);
            sheet::Workbook book;
            // error is still empty when the bytes came out but are no workbook; message 3450 is
            // then reported.
            if (!bytes || book.fromBytes(*bytes) != sheet::SheetError::None) {
                // The rest of this task's lines is not exported.
                result.errors << (error.isEmpty() ? msg(3450) : error);
                break;
            }
            // The names are defined before the recalculation, and that runs before addLine copies
            // the sheets, so the copies start from this line's values.
            book.setAutoRecalc(false);
            defineEstimateVariables(book, variables, QLatin1Char(','));
            defineLineFieldNames(book, &line.values);
            book.setAutoRecalc(true);
            book.recalcAll();
            gathering.addLine(book);
        }
    }
    // Done once at the end, when the parts have received their sheets and names.
    for (const auto &part : result.parts)
        part->recalcAll();
    return result;
}

} // namespace kz
