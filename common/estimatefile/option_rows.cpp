#include "option_rows.h"

namespace kz {

namespace {

const QString kOptionIndex = QStringLiteral("OptionIndex");
const QString kOptionTextIndex = QStringLiteral("OptionTextIndex");

// Opens `table` on `index` and seeks `label`; an unopened recordset when the
// table is missing.
db::Recordset seekLabel(db::Database &database, const QString &table, const QString &index,
                        const QString &label, bool *found)
{
    db::Recordset rows = database.openTable(table);
    rows.setIndex(index);
    *found = rows.seek(db::SeekComparison::Equal, {label});
    return rows;
}

template <typename Convert>
auto readOption(db::Database &database, const QString &table, const QString &index,
                const QString &label, const QString &field, Convert convert)
    -> std::optional<decltype(convert(db::Value()))>
{
    try {
        bool found = false;
        db::Recordset rows = seekLabel(database, table, index, label, &found);
        if (!found)
            return std::nullopt;
        const db::Value value = rows.value(field);
        if (value.isNull())
            return std::nullopt;
        return convert(value);
    } catch (const db::Error &) {
        return std::nullopt;
    }
}

void writeOption(db::Database &database, const QString &table, const QString &index,
                 const QString &labelField, const QString &valueField, const QString &label,
                 const db::Value &value)
{
    bool found = false;
    db::Recordset rows = seekLabel(database, table, index, label, &found);
    if (found) {
        rows.edit();
    } else {
        rows.addNew();
        rows.setValue(labelField, label);
    }
    rows.setValue(valueField, value);
    rows.update();
}

} // namespace

std::optional<double> readNumberOption(db::Database &database, const QString &label)
{
    return readOption(database, QString::fromLatin1(kOptionsTable), kOptionIndex, label,
                      QStringLiteral("OptionValue"), [](const db::Value &v) { return v.toDouble(); });
}

std::optional<QString> readTextOption(db::Database &database, const QString &label)
{
    return readOption(database, QString::fromLatin1(kOptionsTextTable), kOptionTextIndex, label,
                      QStringLiteral("OptionTextValue"), [](const db::Value &v) { return v.toString(); });
}

void writeNumberOption(db::Database &database, const QString &label, double value)
{
    writeOption(database, QString::fromLatin1(kOptionsTable), kOptionIndex, QStringLiteral("OptionLabel"),
                QStringLiteral("OptionValue"), label, value);
}

void writeTextOption(db::Database &database, const QString &label, const QString &value)
{
    if (!database.hasTable(QString::fromLatin1(kOptionsTextTable)))
        database.createTable(optionsTextTableDef());
    writeOption(database, QString::fromLatin1(kOptionsTextTable), kOptionTextIndex,
                QStringLiteral("OptionTextLabel"), QStringLiteral("OptionTextValue"), label, value.left(250));
}

db::TableDef optionsTextTableDef()
{
    db::TableDef table;
    table.name = QString::fromLatin1(kOptionsTextTable);
    table.fields = {db::textField(QStringLiteral("OptionTextLabel"), 40),
                    db::textField(QStringLiteral("OptionTextValue"), 250)};
    table.indexes = {{kOptionTextIndex, {QStringLiteral("OptionTextLabel")}, true, true}};
    return table;
}

void setNumberOptionsOfFile(const QString &path, const QList<QPair<QString, double>> &values)
{
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {true, false, {}});
        for (const auto &[label, value] : values) {
            try {
                writeNumberOption(database, label, value);
            } catch (const db::Error &) {
            }
        }
        database.close();
    } catch (const db::Error &) {
    }
}

} // namespace kz
