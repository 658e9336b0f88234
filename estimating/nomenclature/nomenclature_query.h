#pragma once
// What a nomenclature rebuild reads before it writes anything: the query over
// table `Minute` in the order of the keys, the branch the lines are limited
// to, the test that decides whether a line is shown, and the runs of
// identical consecutive lines on which the run rows and the merged rows rest.

#include "nomenclature_state.h"

#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/db/value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace kz {

namespace db {
class Recordset;
class RowValues;
}

// A minute line as the nomenclature reads it: its value per field of the
// catalogue (MinuteField ordinals).
class NomenclatureLine
{
public:
    virtual ~NomenclatureLine() = default;
    virtual db::Value value(int field) const = 0;
    QString text(int field) const { return value(field).toString(); }
    double number(int field) const { return value(field).toDouble(); }
};

// A row read from `Minute` by BuildNomenclatureQuery's column list (fields
// by their place in `columns`, the catalogue fields the query selected).
class RowLine : public NomenclatureLine
{
public:
    explicit RowLine(const std::vector<int> &fields);
    void setRow(const db::RowValues *row) { m_row = row; }
    db::Value value(int field) const override;

private:
    std::vector<int> m_column; // catalogue field -> column of the row, -1 absent
    const db::RowValues *m_row = nullptr;
};

// The current record of a recordset over `Minute` (fields by their names;
// a field the table lacks reads Null).
class RecordsetLine : public NomenclatureLine
{
public:
    explicit RecordsetLine(const db::Recordset &records);
    db::Value value(int field) const override;

private:
    const db::Recordset &m_records;
    std::vector<int> m_ordinal; // catalogue field -> recordset ordinal, -1 absent
};

// The catalogue field of the first key 0..66 and of the second key 1..67
// (-1 for the second key 0, none).
int keyOneField(int key);
int keyTwoField(int key);

// Whether the grid shows field `field`, and the user fields that count as
// values of a line (shown, no column formula).
struct NomenclatureColumns
{
    const MinuteGridState *grid = nullptr;
    const MinuteColumnLayout *layout = nullptr;
    bool shown(int field) const { return grid && GetTheColFromField(*grid, field) >= 1; }
    bool addedColumns() const { return grid && grid->ThereAreAddedColsInODBC == -1; }
    bool hasFormula(int field) const
    {
        return layout && !(*layout)[size_t(field)].ColumnFormula.trimmed().isEmpty();
    }
};

// Brings the keys into range (written back into `settings`) and returns the
// SELECT over `Minute` ordered by the keys and the tie-break fields.
// `fields` receives the catalogue fields the query selects, in its column
// order (the named fields, then the user fields the grid shows); the
// columns of `fieldNames` that the table lacks are left out.
QString BuildNomenclatureQuery(NomenclatureSettings &settings, const NomenclatureColumns &columns,
                               std::vector<int> *fields = nullptr, const QStringList &tableFields = {});
// The same selection, counted.
QString nomenclatureCountQuery(const QString &query);

// The task-code prefix of the branch `selector` (16 characters): the pairs
// before the first "00"; empty (the whole estimate) otherwise.
QString nomenclatureBranchPrefix(const QString &selector);

// The internal quantity of each task (WordProc), looked up once per rebuild.
class InternalQuantities
{
public:
    // Reads every task's internal quantity from `taskRecords` (WordProc).
    void load(db::Recordset &taskRecords);
    void set(const QString &task, double quantity) { m_quantities.insert(task, quantity); }
    // The task's internal quantity; `failed` when the task is missing. The
    // first failure of a rebuild is to be told (`firstFailure`).
    double lookUp(const QString &task, bool &failed);
    bool takeFirstFailure();

private:
    QHash<QString, double> m_quantities;
    bool m_failureSeen = false, m_failureTold = false;
};

// Whether the line is shown: in the branch, valued when lines without value
// are hidden, and holding something.
bool AcceptNomenclatureLine(const NomenclatureLine &line, const QString &prefix, const NomenclatureSettings &settings,
                            const NomenclatureColumns &columns, InternalQuantities &quantities);

// The runs of identical consecutive lines: the comparison set of the grouping
// mode and the values the current run started with.
class NomenclatureRun
{
public:
    NomenclatureRun(int NomGroupTheRows, const NomenclatureColumns &columns);
    // Whether `line` equals the run's first line on the comparison set (a
    // Null on either side is no difference).
    bool IsSameNomenclatureLine(const NomenclatureLine &line) const;
    void StartNomenclatureRun(const NomenclatureLine &line);

private:
    std::vector<int> m_fields;
    std::vector<db::Value> m_reference;
};

} // namespace kz
