/*
 * Reads and writes single option rows by seeking a label on the table's index. The reader and the
 * writer each open a table at first use and keep its recordset, so later labels cost a seek only;
 * the free functions make such an object for one call. Reading turns engine errors into an absent
 * value, while writing passes them on after ending the pending edit.
 */
#include "option_rows.h"

namespace kz {

namespace {

const QString kOptionIndex = QStringLiteral("OptionIndex");
const QString kOptionTextIndex = QStringLiteral("OptionTextIndex");

// Opens `table` on `index`, ready for seeks.
db::Recordset openOnIndex(db::Database &database, const QString &table, const QString &index)
{
    db::Recordset rows = database.openTable(table);
    rows.setIndex(index);
    return rows;
}

// Finds or adds the row of `label` in `rows` and gives it `value`; a row that
// already holds it is not written again.
void writeOption(db::Recordset &rows, const QString &labelField, const QString &valueField, const QString &label,
                 const db::Value &value)
{
    try {
        if (rows.seek(db::SeekComparison::Equal, {label})) {
            // Compared before `edit`, so an unchanged option causes no write.
            if (rows.value(valueField) == value)
                return;
            rows.edit();
        } else {
            rows.addNew();
            rows.setValue(labelField, label);
        }
        rows.setValue(valueField, value);
        rows.update();
    } catch (const db::Error &) {
        // The recordset is shared by later writes, so a half-made edit or new row must be dropped
        // before the error goes on. The mode is checked because the seek itself may have thrown,
        // with nothing to cancel.
        if (rows.editMode() != db::EditMode::None)
            rows.cancelUpdate();
        throw;
    }
}

const QString kNumberLabel = QStringLiteral("OptionLabel");
const QString kNumberValue = QStringLiteral("OptionValue");
const QString kTextLabel = QStringLiteral("OptionTextLabel");
const QString kTextValue = QStringLiteral("OptionTextValue");

} // namespace

db::Value OptionRowReader::read(Table &table, const char *name, const QString &index, const QString &label,
                                const QString &field)
{
    // A table that failed to open once is not tried again by this reader.
    if (table.missing)
        return {};
    try {
        if (!table.rows) {
            // Set before the attempt: if opening throws, the mark stays and later reads return
            // null at once. An error in a later seek or value read leaves it clear, so the next
            // label is still tried.
            table.missing = true; // until it opens
            table.rows = openOnIndex(m_database, QString::fromLatin1(name), index);
            table.missing = false;
        }
        if (!table.rows->seek(db::SeekComparison::Equal, {label}))
            return {};
        return table.rows->value(field);
    } catch (const db::Error &) {
        return {};
    }
}

std::optional<double> OptionRowReader::number(const QString &label)
{
    const db::Value value = read(m_numbers, kOptionsTable, kOptionIndex, label, kNumberValue);
    // Covers a missing row, an error and a stored null alike.
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> OptionRowReader::text(const QString &label)
{
    const db::Value value = read(m_texts, kOptionsTextTable, kOptionTextIndex, label, kTextValue);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<double> readNumberOption(db::Database &database, const QString &label)
{
    return OptionRowReader(database).number(label);
}

std::optional<QString> readTextOption(db::Database &database, const QString &label)
{
    return OptionRowReader(database).text(label);
}

void OptionRowWriter::writeNumber(const QString &label, double value)
{
    // Unlike `writeText`, this creates no table.
    if (!m_numbers)
        m_numbers = openOnIndex(m_database, QString::fromLatin1(kOptionsTable), kOptionIndex);
    writeOption(*m_numbers, kNumberLabel, kNumberValue, label, value);
}

void OptionRowWriter::writeText(const QString &label, const QString &value)
{
    if (!m_texts) {
        // Checked once per writer, since the open recordset skips this block afterwards.
        if (!m_database.hasTable(QString::fromLatin1(kOptionsTextTable)))
            m_database.createTable(optionsTextTableDef());
        m_texts = openOnIndex(m_database, QString::fromLatin1(kOptionsTextTable), kOptionTextIndex);
    }
    // Cut to the field's 250 characters before the comparison in `writeOption`: a text of 300
    // characters written twice then matches its stored form and is not written again.
    writeOption(*m_texts, kTextLabel, kTextValue, label, value.left(250));
}

void writeNumberOption(db::Database &database, const QString &label, double value)
{
    OptionRowWriter(database).writeNumber(label, value);
}

void writeTextOption(db::Database &database, const QString &label, const QString &value)
{
    OptionRowWriter(database).writeText(label, value);
}

db::TableDef optionsTextTableDef()
{
    db::TableDef table;
    table.name = QString::fromLatin1(kOptionsTextTable);
    table.fields = {db::textField(kTextLabel, 40), db::textField(kTextValue, 250)};
    table.indexes = {{kOptionTextIndex, {QStringLiteral("OptionTextLabel")}, true, true}};
    return table;
}

void setNumberOptionsOfFile(const QString &path, const QList<QPair<QString, double>> &values)
{
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {true, false, {}});
        OptionRowWriter writer(database);
        for (const auto &[label, value] : values) {
            // Caught per row, so one failed option does not keep the following ones from being
            // written.
            try {
                writer.writeNumber(label, value);
            } catch (const db::Error &) {
            }
        }
        database.close();
    } catch (const db::Error &) {
    }
}

} // namespace kz
