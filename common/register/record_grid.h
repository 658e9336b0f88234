#pragma once
// The record grid of the extended variables (the record dialog's fourth tab),
// without its window: the column definitions the management program keeps
// in a register (`ColNames`) or the estimate keeps as its copy
// (`LocalColNames`), and the workbook of two sheets built from them:
//   `Data`  one row per variable placed by its definition (row ColPosition +
//           1): its field, kind, caption, value, feeding variable, format,
//           value list, display code (-1 shown, -2 hidden), "RECORD" when the
//           value goes into the register, position and number;
//   `Calcs` row 2 is the record as one row of the management grid, where a
//           computed variable's formula finds the standard values and the
//           other variables;
//   `Previous` row 2 is the quotation's latest statement at the same
//           columns, so a formula can compute the change since then.
// A variable is typed by the user, computed by its formula, or fed from an
// environment variable of the estimate.

#include "common/register/management_register.h"

#include "platform/sheet/workbook.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace kz {

namespace db {
class Database;
class Workspace;
}

struct ColumnDefinition
{
    QString fieldName, varName, headName, varFormat, varSeries;
    int colPosition = 0;
    bool positionRead = true; // false when the stored position could not be read
    bool colWordWrap = false;
    qint32 colWidth = 0;
    int colAlignment = 0, colTotal = 0;
    qint32 colFuture = 0;
    // The two letters of VarFuture ("N" false, anything else true).
    bool futureFirst = true, futureSecond = true;
    QString varFutureText; // as stored, to tell "YY" from another value
};

// Slots 1 to 105: 15 to 105 the extended variables 1 to 91, 1 to 14 the
// standard columns (slot 0 unused).
using ColumnDefinitions = std::array<ColumnDefinition, 106>;

inline constexpr int kStandardSlots = 14;
inline constexpr int kVariables = 90; // variable 91, the file path, has no row

// Reads the 105 rows of `table` (ColNames or LocalColNames); nothing when the
// table is missing.
std::optional<ColumnDefinitions> readColumnDefinitions(db::Database &database, const QString &table);
// The estimate's copy: LocalColNames rewritten from `definitions` (made when
// missing), in one transaction.
void writeLocalColumnDefinitions(db::Workspace &workspace, db::Database &estimate, const ColumnDefinitions &definitions);

// Values of variables 1 to 90: numbers 1 to 50, texts 51 to 90 (index = number).
struct VariableValues
{
    std::array<double, 51> numbers{};
    std::array<QString, 91> texts{};
};
// LocalValues of the estimate (91 rows); nothing when it is missing.
std::optional<VariableValues> readLocalValues(db::Database &estimate);
// Values of a register's quotation row (fields 17 to 106).
VariableValues registerValues(reg::ManagementRegister &reg, double virtualNumber);

// The standard values of a record as FillGridFromForm writes them (slots 1
// to 14): numbers for slots 1, 6, 7 and 14 (and 10 when the state has no
// letters), texts for the others.
struct StandardValues
{
    std::array<QVariant, kStandardSlots + 1> bySlot{};
};

class RecordGrid
{
public:
    RecordGrid();

    // Builds the sheets from the definitions and the values; the estimate's
    // environment variables feed the variables that name them.
    void build(const ColumnDefinitions &definitions, const VariableValues &values, const QStringList &environmentNames,
               const QStringList &environmentValues);
    // Whether a row is marked "RECORD": the tab is shown only then.
    bool hasRecordedRows() const;

    struct Row
    {
        int row = 0;      // of sheet Data
        int number = 0;   // the variable, 1 to 90
        QString kind, caption, value;
        bool typed = false, computed = false, hidden = false;
        QStringList valueList; // the allowed values of a typed variable, if any
    };
    // The rows of sheet Data that hold a variable (display code -1 or -2).
    QList<Row> rows() const;
    // Types `text` into the value of a typed variable's row (numbers with
    // either decimal mark); false when the row cannot be typed or the number
    // does not read.
    bool type(int row, const QString &text);

    // Writes the standard values into row 2 of Calcs and recalculates.
    void fillStandard(const StandardValues &values);
    // Writes a statement's fields (the quotation's, by ordinal) into row 2 of
    // Previous at the record's columns, zeros elsewhere, and recalculates;
    // nothing but zeros when there is no statement.
    void fillPrevious(const std::vector<db::Value> *statement);
    // The values written into the register: the rows marked "RECORD".
    QList<reg::ExtendedValue> recordedValues() const;
    // The values of every variable's row, typed, computed or fed, as shown.
    QList<reg::ExtendedValue> shownValues() const;
    // The values the estimate keeps in LocalValues: typed variables only.
    void storeLocalValues(db::Workspace &workspace, db::Database &estimate, const ColumnDefinitions &definitions) const;

    sheet::Workbook &book() { return m_book; }

private:
    QList<reg::ExtendedValue> valuesOfRows(bool recordedOnly) const;

    sheet::Workbook m_book;
    std::array<int, kStandardSlots + 1> m_standardColumns{};
    std::array<int, kVariables + 1> m_variableColumns{};
};

} // namespace kz
