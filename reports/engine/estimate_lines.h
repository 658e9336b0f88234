#pragma once
// The estimate's task records and minute lines as the report reads them: read
// once per build from the estimate opened read-only, then walked in memory.
// The report never writes the estimate; what the minute would normalise in
// its lines (the roles of kind lines, stray group marks) is applied to these
// copies only.

#include "platform/db/database.h"

#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace kz::report {

// Catalogue indexes of the fields of a minute line (its ordinal in Minute).
namespace field {
enum : int {
    TaskIndex = 0, LineNumber, Description, Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff,
    CoeffOnPrice, TotalSupply, TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, TotalTime, TotalAmountForTime,
    TotalCost, Supplier, Reference, Familly, UserDefinedField, ArticleDate, AlterDate, DatabaseSource, FreeField,
    KSPForSupply, KSPForTime, LineSellingPrice, IndexForWholeMinute, FreeDouble1, FreeDouble2,
    EncodingFreeTextField, EncodingFreeNumField, FreeUSERTextField, DataTextString, FreeUSERNumField01
};
}

inline constexpr int kLineFieldCount = 96;

// One line of a task's minute, every field by its catalogue index.
struct MinuteLine
{
    std::array<db::Value, kLineFieldCount> fields;

    const db::Value &at(int index) const { return fields[size_t(index)]; }
    bool isNull(int index) const { return at(index).isNull(); }
    double number(int index) const { return at(index).toDouble(); }
    QString text(int index) const { return at(index).toString(); }
    // Character `position` (1-based) of FreeField; a blank past its end.
    QChar mark(int position) const;
    int lineNumber() const { return at(field::LineNumber).toInt(); }
};

// What the detail builders read of a task record (with its place on screen
// and its internal quantity, which the bill sheet's TaskRecords does not keep).
struct LineTask
{
    QString code;
    int position = 0;
    QString unit;
    double quantity = 0;
    bool byTotal = false;
    bool isAMinute = false;
    db::Value internalQuantity;
    std::array<QString, 5> bordText;
    std::array<db::Value, 5> bordValue;
};

class EstimateLines
{
public:
    // Reads the task records and every minute line. Throws db::Error.
    void read(db::Database &database);

    // The lines of `task` in line order, line 0 included; empty when none.
    const std::vector<MinuteLine> &lines(const QString &task) const;
    std::vector<MinuteLine> &lines(const QString &task);
    // The task record of `code` (case-blind); null when none.
    const LineTask *task(const QString &code) const;
    // The task records in screen order.
    const std::vector<LineTask> &tasksOnScreen() const { return m_tasks; }
    int lineCount() const { return m_lineCount; }

private:
    std::vector<LineTask> m_tasks;
    QHash<QString, int> m_taskByCode;           // upper-cased code -> m_tasks index
    std::vector<std::vector<MinuteLine>> m_lines;
    QHash<QString, int> m_linesByTask;          // upper-cased code -> m_lines index
    int m_lineCount = 0;
};

} // namespace kz::report
