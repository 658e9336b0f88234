#pragma once
// Estimate files as older versions of the suite wrote them, built with the
// database layer from the current schema and what each conversion step says
// the older layout lacked or had more:
// - 419 and older: WordProc through WPRFullPath (225 fields), Minute through
//   FreeDouble2 (32 fields), the other tables as today;
// - 420 to 424: WordProc through WPRTotalPVFromMinute (240 fields); from 420 on,
//   Minute holds the ten fields of that time after FreeDouble2, then the
//   encoding and free text fields (46 fields), its Reference 20 characters wide;
// - 421 and older: minutes without their lines 0 and 1, every task marked as a
//   minute, no whole-minute indexes;
// - 425: WordProc through WPRPVAfterCoeffs (241 fields); task texts up to 425
//   are word-processor documents (rich text);
// - 500 to 512: Minute also indexed on the whole-minute index;
// - 600 to 602: Minute in its current 96 fields but with a Reference of 20.
// Rows of the currencies, rates, supply kinds, options and environment come
// from a new estimate; VersionIdentifier is the version (no row for 0).

#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace kz::test {

struct OlderTask
{
    QString code;
    int position;
    QString label;
    double quantity;
    double unitPrice;
    QString text; // the task's long text (rich text up to 425, else empty)
};

struct OlderLine
{
    QString task;
    int line;
    QString description;
    double quantity;
    double unitPrice;
};

// Whether another task of `tasks` lies below `task`.
inline bool hasTaskBelow(const std::vector<OlderTask> &tasks, const OlderTask &task)
{
    int level = 0;
    while (level < 8 && task.code.mid(level * 2, 2) != QLatin1String("00"))
        ++level;
    for (const OlderTask &other : tasks) {
        if (other.code != task.code && other.code.left(level * 2) == task.code.left(level * 2) &&
            other.code.mid(level * 2, 2) != QLatin1String("00"))
            return true;
    }
    return false;
}

inline db::TableDef olderTable(const db::TableDef &current, int version)
{
    db::TableDef table = current;
    if (table.name == QLatin1String("WordProc")) {
        const int fields = version <= 419 ? 225 : version <= 424 ? 240 : 241;
        table.fields = table.fields.mid(0, fields);
    } else if (table.name == QLatin1String("Minute")) {
        if (version <= 419) {
            table.fields = table.fields.mid(0, 32);
        } else if (version <= 512) {
            QList<db::FieldDef> fields = current.fields.mid(0, 32);
            for (int n = 1; n <= 10; ++n)
                fields.append(db::numberField(QStringLiteral("FormerField%1").arg(n), db::FieldType::Double));
            fields += current.fields.mid(32, 4);
            table.fields = fields;
        }
        if (version <= 602)
            table.fields[19].size = 20;
        if (version >= 500 && version <= 602)
            table.indexes.append({QStringLiteral("WholeMinuteIndex"),
                                  {QStringLiteral("IndexForWholeMinute"), QStringLiteral("LineNumber")}, false, false});
    }
    return table;
}

// Writes an estimate of `version` at `path` holding `tasks` and `lines`.
inline void writeOlderEstimate(const QString &path, int version, const std::vector<OlderTask> &tasks,
                               const std::vector<OlderLine> &lines)
{
    QTemporaryDir aside;
    const QString model = aside.filePath(QStringLiteral("model.DEV"));
    CreateEstimateDatabase(model, true, false, false);
    db::Workspace workspace;
    {
        db::Database database = workspace.createDatabase(path);
        for (const db::TableDef &current : estimateTables(false)) {
            if (current.name.startsWith(QLatin1String("Management")))
                continue;
            database.createTable(olderTable(current, version));
        }
        for (const char *table : {"CurrencyTable", "HoursRates", "SupplyKind", "OptionsTable", "OptionsTextTable",
                                  "EnvironTable"})
            database.copyRowsFrom(QString::fromLatin1(table), model, QString::fromLatin1(table));
        if (version == 0)
            database.execute(QStringLiteral("DELETE FROM OptionsTable WHERE OptionLabel = 'VersionIdentifier'"));
        else
            database.execute(QStringLiteral("UPDATE OptionsTable SET OptionValue = ? WHERE OptionLabel = 'VersionIdentifier'"),
                             {version});
        const bool wholeIndexes = version >= 422;
        int k = 0;
        for (const OlderTask &task : tasks) {
            ++k;
            database.execute(
                QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                               "WPRPricePerUnit, WPRtotalPrice, WPRIsAMinute, WPRDataMemo, WPRThirdLines) "
                               "VALUES (?, ?, ?, 'u', ?, ?, ?, ?, ?, '')"),
                {task.code, task.position, task.label, task.quantity, task.unitPrice, task.quantity * task.unitPrice,
                 version <= 421 || !hasTaskBelow(tasks, task) ? -1 : 0, task.text.isEmpty() ? db::Value() : db::Value(task.text)});
            if (version >= 420)
                database.execute(QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = ? WHERE WPRIndex = ?"),
                                 {wholeIndexes ? k * 10000.0 : 0.0, task.code});
        }
        for (const OlderLine &line : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                            "IndexForWholeMinute, Quantity, PricePerUnit, CoeffOnPrice, CoeffOnTime, "
                                            "TotalSupply, TotalCost) "
                                            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', 0, ?, ?, 1, 1, ?, ?)"),
                             {line.task, line.line, line.description, line.quantity, line.unitPrice,
                              line.quantity * line.unitPrice, line.quantity * line.unitPrice});
        database.close();
    }
}

// The schema of a file: each table with its fields and indexes, by name.
inline QMap<QString, db::TableDef> schemaOf(const QString &path)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    QMap<QString, db::TableDef> tables;
    for (const QString &name : database.tableNames())
        tables.insert(name, database.tableDef(name));
    return tables;
}

} // namespace kz::test
