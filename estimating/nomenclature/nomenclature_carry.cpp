/*
 * Copies the stored values of one minute line onto the other lines of its group, as one step that
 * can be undone. The grid serves to find the lines: the cursor gives the source row, and the walk
 * up and down from it gives the group, each row naming its task in column 2 and its line in column
 * 3. The values themselves are read from the Minute table and written back to it, not taken from
 * the cells. The undo point is opened before the first write, and the recalculation runs within
 * the same try block, so a database error in either undoes both.
 */
#include "nomenclature_carry.h"

#include "nomenclature_refresh.h"
#include "nomenclature_state.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QSet>

#include <optional>
#include <vector>

namespace kz {

using namespace MinuteField;

namespace {

constexpr int kSheet = kMinuteSheet;
constexpr int kCarryFailedMessage = 2512;
constexpr int kToolCaptionMessage = 5827;

// What the source gives every line of its group.
const std::vector<int> &carriedFields()
{
    // Built once, on the first call. The order matters: the names and values in ReportAllValues
    // are matched to these fields by position. The quantity is absent from the list, and this is
    // what leaves each line its own.
    static const std::vector<int> fields = [] {
        std::vector<int> f = {Description,    Unit,         TimeUnit,     Supplier,         Reference,
                              Familly,        UserDefinedField, DatabaseSource, EncodingFreeTextField,
                              FreeUSERTextField, PricePerUnit, PriceOff,   TimePerUnit,      LocalDouble,
                              SupplyKind,     CoeffOnPrice, TimeKind,     CoeffOnTime,      ArticleDate,
                              AlterDate,      KSPForSupply, KSPForTime,   FreeDouble1,      FreeDouble2,
                              EncodingFreeNumField};
        for (int field = FirstAddedField; field <= LastAddedField; ++field)
            f.push_back(field);
        return f;
    }();
    return fields;
}

// Tells which fields turn a null into an empty text when they are carried. The others, the added
// fields among them, are carried as null.
bool isTextField(int field)
{
    switch (field) {
    case Description: case Unit: case TimeUnit: case Supplier: case Reference: case Familly:
    case UserDefinedField: case DatabaseSource: case EncodingFreeTextField: case FreeUSERTextField: return true;
    default: return false;
    }
}

// Kept by a line whose attached sheet drives its price.
bool isSheetDrivenField(int field)
{
    return field == PricePerUnit || field == PriceOff || field == TimePerUnit;
}

struct LineKey
{
    QString task;
    int line = 0;
};

// A row of the grid that shows a minute line (not a heading, sub-total or
// empty row).
std::optional<LineKey> lineOfRow(const sheet::Workbook &book, int row)
{
    if (row < 1)
        return std::nullopt;
    const QString task = book.text(kSheet, row, 2);
    const double line = book.number(kSheet, row, 3);
    if (task.size() != 16 || line < 1 || line >= 10000)
        return std::nullopt;
    return LineKey{task, int(line)};
}

// In row mode the end of a group is read from the grid itself: a bottom border under a cell marks
// the last line. The border is looked for in the column of the cursor.
bool closesGroup(const sheet::Workbook &book, int row, int column)
{
    return book.format(kSheet, row, column).bottom.style != 0;
}

// The rows of the source's group, the source first.
std::vector<int> groupRows(const sheet::Workbook &book, int source, int column, bool rowMode, bool singleLine)
{
    // Say rows 5 to 9 are lines, with a border under 6 and 9, and the source is 8. Going up, 7 is
    // taken and 6 stops the walk; going down, 9 is taken and ends it, giving 8, 7, 9. Outside row
    // mode the borders are ignored and the first row that is not a line ends each walk.
    std::vector<int> rows{source};
    if (singleLine)
        return rows;
    for (int row = source - 1; row >= 1 && lineOfRow(book, row); --row) {
        // Going up, the border is tested before the row is taken, because it closes the group
        // above. Going down, the row is taken first, because its border closes this group.
        if (rowMode && closesGroup(book, row, column))
            break;
        rows.push_back(row);
    }
    // A source with the border is the last line of its group, so nothing below it is looked at.
    if (rowMode && closesGroup(book, source, column))
        return rows;
    const int last = book.lastRow(kSheet);
    for (int row = source + 1; row <= last && lineOfRow(book, row); ++row) {
        rows.push_back(row);
        if (rowMode && closesGroup(book, row, column))
            break;
    }
    return rows;
}

QString fieldName(int field)
{
    return MinuteFieldCatalogue[size_t(field)].FieldName;
}

} // namespace

// The source is rewritten along with the others and counts in the result; its own empty texts
// become empty strings in this way.
int ReportAllValues(EstimateContext &estimate, sheet::SheetView &view, bool singleLine)
{
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const NomenclatureSettings settings = readNomenclatureSettings(estimate);
    const bool grouped = settings.NomGroupTheRows > 0;
    int source = view.activeRow();
    // In the grouped display the user stands on the group row, below the
    // group's last line.
    if (grouped) {
        // The source is the row above the cursor (cursor on 12, source 11), so the first row has
        // none.
        if (source <= 1) {
            QApplication::beep();
            return 0;
        }
        --source;
    }
    const std::optional<LineKey> sourceKey = lineOfRow(book, source);
    if (!sourceKey) {
        QApplication::beep();
        return 0;
    }
    const int column = view.activeColumn();
    const std::vector<int> rows = groupRows(book, source, column, settings.NomRowMode, singleLine);

    db::Database &database = estimate.WPRObject();
    const std::vector<int> &fields = carriedFields();
    QStringList names;
    for (int field : fields)
        names << fieldName(field);
    std::vector<db::Value> values;
    // The values are read once, before any write, in the order of `fields`. If the record no
    // longer exists the callback does not run, and `values` stays empty.
    database.readRows(QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?")
                          .arg(names.join(QStringLiteral(", "))),
                      {sourceKey->task, sourceKey->line}, [&values, &fields](const db::RowValues &row) {
                          for (size_t n = 0; n < fields.size(); ++n) {
                              const db::Value value = row.value(int(n));
                              // A text left empty is written as an empty text.
                              values.push_back(isTextField(fields[n]) && value.isNull() ? db::Value(QString())
                                                                                       : value);
                          }
                      });
    if (values.empty()) {
        QApplication::beep();
        return 0;
    }

    const WindowsDisabledGuard disabled;
    OpenUndoPointInAnyView(estimate, msg(kToolCaptionMessage));
    QSet<QString> tasks;
    int written = 0;
    try {
        for (int row : rows) {
            const std::optional<LineKey> key = lineOfRow(book, row);
            if (!key)
                continue;
            QString freeField;
            bool found = false;
            // Whether a sheet drives the price depends on the line written to, so the free field
            // is read for each target and not taken from the source.
            database.readRows(QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                              {key->task, key->line}, [&](const db::RowValues &r) {
                                  freeField = r.value(0).toString();
                                  found = true;
                              });
            // A row still shown whose record is gone is skipped with a beep, and the other lines
            // go on.
            if (!found) {
                QApplication::beep();
                continue;
            }
            // A null or short free field is padded to ten characters: an empty one is tested as
            // ten blanks.
            const bool driven = markSheetFeeds(freeField.leftJustified(10, QLatin1Char(' ')));
            QStringList assignments;
            db::Params params;
            // Assignments and parameters grow together, so that each question mark keeps its
            // value. A driven line gets three fewer of both, and the two key values come last, as
            // the WHERE clause does.
            for (size_t n = 0; n < fields.size(); ++n) {
                if (driven && isSheetDrivenField(fields[n]))
                    continue;
                assignments << names[qsizetype(n)] + QStringLiteral(" = ?");
                params << values[n];
            }
            params << key->task << key->line;
            database.execute(QStringLiteral("UPDATE Minute SET %1 WHERE TaskIndex = ? AND LineNumber = ?")
                                 .arg(assignments.join(QStringLiteral(", "))),
                             params);
            ++written;
            // A set, so a task with several lines in the group is recalculated once.
            tasks.insert(key->task);
        }
        // Every task touched is recalculated from its lines.
        for (const QString &task : std::as_const(tasks)) {
            database.execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                             {lineZeroRecalcMark(), task});
            RecalculateTaskAndWriteTotals(estimate, task);
        }
    } catch (const db::Error &error) {
        // Nothing of the group is left half changed.
        RollBackTheTrans(estimate);
        showMessage(msg(kCarryFailedMessage) + QStringLiteral("\r\n\r\n") + error.description(),
                    MessageIcon::Critical);
        // The view is rebuilt after the rollback too, and 0 is returned even if some lines had
        // been written before the error.
        RequestNomenclatureRebuild(estimate);
        return 0;
    }
    SetGlobalPVIsWrong(estimate, true);
    estimate.rollUpPrices();
    estimate.SetNeedToSave();
    nomenclatureState(estimate).MustRefreshOnceMoreNoms = -1;
    RequestNomenclatureRebuild(estimate);
    return written;
}

} // namespace kz
