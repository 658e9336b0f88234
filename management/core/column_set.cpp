/*
 * Builds the catalogue of grid columns and keeps a register's copy of it in the database. Entry
 * numbers tie everything together: they index the set, decide the names and sizes of the free
 * fields, and map to the rows of ColNames through one fixed order. defaultColumnSet supplies the
 * defaults, layOutRegister uses them to bring Quotation and ColNames to the expected shape, and
 * loading and saving then walk the rows by position. Laying out has to come first, because loading
 * and saving neither create the table nor add rows to it.
 */
#include "column_set.h"

#include "common/message_table.h"

#include <QSet>

namespace kz::mgt {

namespace {

const QString kColNames = QStringLiteral("ColNames");
const QString kQuotation = QStringLiteral("Quotation");

struct Standard
{
    const char *field;
    int queryColumn;
    int ordinal;
    int caption; // message; 0: a lookup list's name
    int alignment;
    bool wrap;
    const char *format;
    int width;
};

// The index is the entry number, so these rows cannot be reordered: entry e also defaults to grid
// column e and sits in ColNames at row e + 90, counted from 0. Row 0 is a blank filler that lets
// the numbering start at 1. Entries 11 to 13 have caption 0 because their names come from the
// caller.
constexpr Standard kStandard[15] = {
    {"", 0, -1, 0, 0, false, "", 0},
    {"QUO-VirtualNumber", 8, 8, 1927, 3, false, "dd/mm/yy hh:mm:ss", 4375},
    {"QUO-ClientNumber", 0, 0, 5088, 3, false, "@", 4375},
    {"COMPANY", 15, -1, 2415, 3, true, "@", 5000},
    {"QUO-QuotationNumber", 1, 1, 5090, 3, false, "@", 4375},
    {"QUO-Title", 6, 6, 3634, 2, true, "@", 12500},
    {"QUO-DelayedDate", 4, 4, 1931, 3, false, "dd/mm/yy hh:mm:ss", 4375},
    {"QUO-LastAmount", 12, 14, 4777, 4, false, "#,##0.00", 3750},
    {"QUO-LastCurrency", 13, 15, 4761, 3, false, "@", 1875},
    {"QUO-LastResult", 11, 13, 5860, 3, false, "@", 2500},
    {"QUO-StoredState", 7, 7, 5878, 3, false, "@", 3750},
    {"MyField", 5, -1, 0, 3, true, "@", 5000},
    {"CIPHER", 16, -1, 0, 3, true, "@", 5000},
    {"MANAGER", 17, -1, 0, 3, true, "@", 5000},
    {"QUO-EstimatedPrice", 2, 2, 1288, 4, false, "#,##0.00", 3750},
};

// Pads with a zero to two digits, so 7 gives "07".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Each group of entries restarts its numbering at 01: entries 15 to 64 are FN01 to FN50, 65 to 89
// are TX1001 to TX1025, 90 to 99 are TX5001 to TX5010, and 100 to 104 are TX25501 to TX25505. The
// digits after TX are the field's size, then its number, so the bounds must agree with those in
// freeFieldDefs.
QString freeFieldName(int entry)
{
    if (entry <= 64)
        return QStringLiteral("FN") + two(entry - 14);
    if (entry <= 89)
        return QStringLiteral("TX10") + two(entry - 64);
    if (entry <= 99)
        return QStringLiteral("TX50") + two(entry - 89);
    return QStringLiteral("TX255") + two(entry - 99);
}

// The text sizes equal the limits writeRow cuts to, so the two have to change together. An upgrade
// goes through this same list to find the fields an older table lacks.
QList<db::FieldDef> colNamesFields()
{
    using db::FieldType;
    return {db::textField(QStringLiteral("FieldName"), 20),
            db::textField(QStringLiteral("VarName"), 30),
            db::textField(QStringLiteral("HeadName"), 40),
            db::textField(QStringLiteral("VarFormat"), 40),
            db::textField(QStringLiteral("VarSeries"), 255),
            db::numberField(QStringLiteral("ColPosition"), FieldType::Integer, 0),
            db::numberField(QStringLiteral("ColWordWrap"), FieldType::Boolean, 0),
            db::numberField(QStringLiteral("ColWidth"), FieldType::Long, 0),
            db::numberField(QStringLiteral("ColAlignment"), FieldType::Integer, 0),
            db::numberField(QStringLiteral("ColTotal"), FieldType::Integer, 0),
            db::numberField(QStringLiteral("ColFuture"), FieldType::Long, 0),
            db::textField(QStringLiteral("VarFuture"), 255)};
}

// The first letter is for KZ, the second for MGT: a column hidden under KZ alone gives "NY".
// loadColumnSet reads the letters back by their place.
QString visibilityText(bool kz, bool mgt)
{
    return QString(kz ? QLatin1Char('Y') : QLatin1Char('N')) + (mgt ? QLatin1Char('Y') : QLatin1Char('N'));
}

// A stored text cut to its field's size, then trimmed.
QString fitted(const QString &text, int size)
{
    // Cutting comes before trimming, so leading spaces count towards the size and a long text can
    // end up shorter than the field.
    return text.left(size).trimmed();
}

// Writes the settings of `c` into the current row (being added or edited).
void writeRow(db::Recordset &rows, const ColumnDescriptor &c)
{
    // The field name is written uncut. The longest in the catalogue, QUO-QuotationNumber, has 19
    // characters for a field of 20.
    rows.setValue(u"FieldName", c.fieldName);
    rows.setValue(u"VarName", fitted(c.variableName, 30));
    rows.setValue(u"HeadName", fitted(c.name, 40));
    rows.setValue(u"VarFormat", fitted(c.format, 40));
    rows.setValue(u"VarSeries", fitted(c.serieOrFormula, 255));
    rows.setValue(u"ColPosition", c.position);
    rows.setValue(u"ColWordWrap", c.wordWrap);
    rows.setValue(u"ColWidth", c.width);
    rows.setValue(u"ColAlignment", c.alignment);
    rows.setValue(u"ColTotal", c.total);
    rows.setValue(u"ColFuture", c.color);
    rows.setValue(u"VarFuture", visibilityText(c.visibleUnderKZ, c.visibleUnderMGT));
}

// The catalogue's layout of a row: its defaults, white, both flags on.
void writeDefaultLayout(db::Recordset &rows, const ColumnDescriptor &c)
{
    // FieldName and the four texts are not set here, so an existing row edited through this
    // function keeps them.
    rows.setValue(u"ColPosition", c.defaultPosition);
    rows.setValue(u"ColWordWrap", c.defaultWordWrap);
    rows.setValue(u"ColWidth", c.defaultWidth);
    rows.setValue(u"ColAlignment", c.defaultAlignment);
    rows.setValue(u"ColTotal", 0);
    rows.setValue(u"ColFuture", kWhite);
    rows.setValue(u"VarFuture", QStringLiteral("YY"));
}

// writeRow stores current settings, not defaults, so a copy has its settings replaced by the
// defaults first. What the caller's descriptor currently holds is ignored, apart from its field
// name.
void appendDefaultRow(db::Recordset &rows, const ColumnDescriptor &c)
{
    ColumnDescriptor d = c;
    d.name = c.defaultName;
    d.format = c.defaultFormat;
    d.variableName.clear();
    d.serieOrFormula.clear();
    d.position = c.defaultPosition;
    d.wordWrap = c.defaultWordWrap;
    d.width = c.defaultWidth;
    d.alignment = c.defaultAlignment;
    d.total = 0;
    d.color = kWhite;
    d.visibleUnderKZ = d.visibleUnderMGT = true;
    rows.addNew();
    writeRow(rows, d);
    rows.update();
}

} // namespace

ColumnSet defaultColumnSet(const LookupCaptions &captions)
{
    ColumnSet set;
    for (int e = 0; e < kColumnEntries; ++e) {
        ColumnDescriptor &c = set[size_t(e)];
        if (e <= 14) {
            const Standard &s = kStandard[e];
            c.fieldName = QString::fromLatin1(s.field);
            c.queryColumn = s.queryColumn;
            c.quotationFieldIndex = s.ordinal;
            c.defaultName = s.caption ? msg(s.caption) : QString();
            c.defaultAlignment = s.alignment;
            c.defaultWordWrap = s.wrap;
            c.defaultFormat = QString::fromLatin1(s.format);
            c.defaultWidth = s.width;
            c.defaultPosition = e;
        } else if (e < kFilePathEntry) {
            c.fieldName = freeFieldName(e);
            // The free fields are consecutive in both layouts: entry 15 is query column 18 and
            // Quotation ordinal 17, just after the 17 standard fields, and entry 104 is column 107
            // and ordinal 106.
            c.queryColumn = e + 3;
            c.quotationFieldIndex = e + 2;
            const bool number = e <= 64;
            const int kindMessage = number ? 7620 : e <= 89 ? 7621 : e <= 99 ? 7622 : 7623;
            // Unlike the field name, the number in the caption runs on across the groups: entry 65
            // is the field TX1001 but is captioned TXT51, and entry 104 ends at TXT90.
            c.defaultName = (number ? QStringLiteral("NUM") : QStringLiteral("TXT")) + two(e - 14) + QStringLiteral(" (")
                            + msg(kindMessage) + QLatin1Char(')');
            c.defaultAlignment = number ? 4 : 3;
            c.defaultWordWrap = e >= 100;
            c.defaultFormat = number ? QStringLiteral("#,##0.00") : QStringLiteral("@");
            // The width follows the size of the text: 3750 for numbers and 10 characters, 6250 for
            // 50, 11250 for 255. The default position is left at 0, so free fields start off the
            // grid.
            c.defaultWidth = number || e <= 89 ? 3750 : e <= 99 ? 6250 : 11250;
        } else {
            c.fieldName = QStringLiteral("FilePath");
            c.queryColumn = 108;
            c.quotationFieldIndex = -1;
            c.defaultName = msg(9654); // the estimate's file
            c.defaultAlignment = 2;
            c.defaultFormat = QStringLiteral("@");
            c.defaultWidth = 10000;
        }
        if (e >= 15) {
            c.visibleUnderKZ = c.visibleUnderMGT = true;
            c.color = kWhite;
        }
    }
    // These three must be filled before the loop below copies the defaults into the current
    // settings, or the header captions would stay empty.
    set[11].defaultName = captions.projectKind;
    set[12].defaultName = captions.whoQuotes;
    set[13].defaultName = captions.whoManages;
    for (ColumnDescriptor &c : set) {
        c.name = c.defaultName;
        c.format = c.defaultFormat;
        c.position = c.defaultPosition;
        c.alignment = c.defaultAlignment;
        c.wordWrap = c.defaultWordWrap;
        c.width = c.defaultWidth;
    }
    return set;
}

int entryAtColumn(const ColumnSet &set, int column)
{
    // Position 0 means not shown and is shared by every free field at first, so searching for it
    // would return a hidden entry.
    if (column <= 0)
        return 0;
    for (int e = 1; e < kColumnEntries; ++e)
        if (set[size_t(e)].position == column)
            return e;
    return 0;
}

std::array<int, kColNamesRows> colNamesRowEntries()
{
    std::array<int, kColNamesRows> entries{};
    // Rows 0 to 90 give entries 15 to 105, and rows 91 to 104 give entries 1 to 14. Upgrading,
    // loading and saving rely on this order, as nothing else links a row to its entry.
    for (int row = 0; row < kColNamesRows; ++row)
        entries[size_t(row)] = row < 91 ? row + 15 : row - 90;
    return entries;
}

QList<db::FieldDef> freeFieldDefs()
{
    QList<db::FieldDef> fields;
    for (int e = 15; e < kFilePathEntry; ++e) {
        const QString name = freeFieldName(e);
        if (e <= 64)
            fields << db::numberField(name, db::FieldType::Double, 0);
        else
            fields << db::textField(name, e <= 89 ? 10 : e <= 99 ? 50 : 255);
    }
    fields << db::textField(QStringLiteral("FilePath"), 255);
    for (db::FieldDef &f : fields)
        if (f.type == db::FieldType::Text)
            f.defaultValue = QString();
    return fields;
}

LayoutReport layOutRegister(db::Workspace &workspace, db::Database &database, const ColumnSet &defaults)
{
    LayoutReport report;
    db::TransactionGuard transaction(workspace);

    // Free fields, by name: the fields already there keep their data.
    const db::TableDef quotation = database.tableDef(kQuotation);
    // Names are compared in upper case, so a field that differs only in case counts as present and
    // is not added twice.
    QSet<QString> present;
    for (const db::FieldDef &f : quotation.fields)
        present.insert(f.name.toUpper());
    QSet<QString> known;
    // The first 17 fields count as the standard ones by their place, whatever their names.
    for (int i = 0; i < quotation.fields.size() && i < 17; ++i)
        known.insert(quotation.fields[i].name.toUpper());
    for (const db::FieldDef &f : freeFieldDefs()) {
        known.insert(f.name.toUpper());
        if (!present.contains(f.name.toUpper())) {
            database.appendField(kQuotation, f);
            report.addedFields << f.name;
        }
    }
    // The definition was read before the additions, so this sees only the fields the register came
    // with. The loop above must have run, or free fields already there would be reported as
    // unknown.
    for (int i = 17; i < quotation.fields.size(); ++i)
        if (!known.contains(quotation.fields[i].name.toUpper()))
            report.unknownFields << quotation.fields[i].name;

    const auto rowEntries = colNamesRowEntries();
    if (!database.hasTable(kColNames)) {
        database.createTable({kColNames, colNamesFields(), {}});
        db::Recordset rows = database.openTable(kColNames);
        for (int entry : rowEntries)
            appendDefaultRow(rows, defaults[size_t(entry)]);
        rows.close();
        report.createdColNames = true;
    } else if (database.tableDef(kColNames).fields.size() <= 10) {
        // The upgraded table has 12 fields, above the limit of 10, so a later call leaves it
        // alone.
        const db::TableDef old = database.tableDef(kColNames);
        QSet<QString> oldFields;
        for (const db::FieldDef &f : old.fields)
            oldFields.insert(f.name.toUpper());
        for (const db::FieldDef &f : colNamesFields())
            if (!oldFields.contains(f.name.toUpper()))
                database.appendField(kColNames, f);
        db::Recordset rows = database.openTable(kColNames);
        int row = 0;
        if (rows.recordCount() > 0)
            rows.moveFirst();
        // Rows are matched by place, not by FieldName: the first takes the layout of entry 15, the
        // ninetieth that of entry 104.
        while (!rows.eof() && row < 90) {
            rows.edit();
            writeDefaultLayout(rows, defaults[size_t(rowEntries[size_t(row)])]);
            rows.update();
            rows.moveNext();
            ++row;
        }
        for (int r = 90; r < kColNamesRows; ++r)
            appendDefaultRow(rows, defaults[size_t(rowEntries[size_t(r)])]);
        rows.close();
        report.upgradedColNames = true;
    }
    // Reached only when no step threw; until here nothing is final.
    transaction.commit();
    return report;
}

bool loadColumnSet(db::Workspace &workspace, db::Database &database, ColumnSet &set, const ColumnSet &defaults)
{
    bool failed = false;
    db::Recordset rows = database.openTable(kColNames);
    if (rows.recordCount() > 0)
        rows.moveFirst();
    // A failure is only noted: the setting keeps its earlier value, reading goes on, and the flag
    // is judged after the last row.
    auto read = [&](QStringView field, auto &&assign) {
        if (rows.eof() || rows.fieldIndex(field) < 0) {
            failed = true;
            return;
        }
        const db::Value value = rows.value(field);
        if (value.isNull()) {
            failed = true;
            return;
        }
        assign(value);
    };
    for (int entry : colNamesRowEntries()) {
        // FieldName is not read, so a row that changed places would feed its settings to another
        // entry.
        ColumnDescriptor &c = set[size_t(entry)];
        read(u"VarName", [&](const db::Value &v) { c.variableName = v.toString(); });
        read(u"HeadName", [&](const db::Value &v) { c.name = v.toString(); });
        read(u"VarFormat", [&](const db::Value &v) { c.format = v.toString(); });
        read(u"VarSeries", [&](const db::Value &v) { c.serieOrFormula = v.toString(); });
        read(u"ColPosition", [&](const db::Value &v) { c.position = int(v.toDouble()); });
        read(u"ColWordWrap", [&](const db::Value &v) { c.wordWrap = v.toDouble() != 0; });
        read(u"ColWidth", [&](const db::Value &v) { c.width = int(v.toDouble()); });
        read(u"ColAlignment", [&](const db::Value &v) { c.alignment = int(v.toDouble()); });
        read(u"ColTotal", [&](const db::Value &v) { c.total = int(v.toDouble()); });
        // Visibility cannot fail the load. A missing field, a null or a short text leaves the
        // flags on, and only the letter N turns one off.
        c.visibleUnderKZ = c.visibleUnderMGT = true;
        if (!rows.eof() && rows.fieldIndex(u"VarFuture") >= 0) {
            const QString flags = rows.value(u"VarFuture").isNull() ? QString() : rows.value(u"VarFuture").toString();
            c.visibleUnderKZ = flags.mid(0, 1) != QLatin1String("N");
            c.visibleUnderMGT = flags.mid(1, 1) != QLatin1String("N");
        }
        c.color = 0;
        // The value goes through 64 bits because converting a double beyond the range of int
        // directly is undefined.
        read(u"ColFuture", [&](const db::Value &v) { c.color = int(qint64(v.toDouble())); });
        if (!rows.eof())
            rows.moveNext();
    }
    // Closed before the write-back below, which opens the table again itself.
    rows.close();
    if (!failed)
        return true;
    // One unreadable value discards the whole set, including the rows that were read well.
    set = defaults;
    saveColumnSet(workspace, database, set);
    return false;
}

void saveColumnSet(db::Workspace &workspace, db::Database &database, const ColumnSet &set)
{
    db::TransactionGuard transaction(workspace);
    db::Recordset rows = database.openTable(kColNames);
    if (rows.recordCount() > 0)
        rows.moveFirst();
    for (int entry : colNamesRowEntries()) {
        // Thrown before the commit, so the rows already rewritten are not kept.
        if (rows.eof())
            throw db::Error(db::engine::kNoCurrentRecord, QStringLiteral("ColNames holds fewer than 105 rows"));
        rows.edit();
        writeRow(rows, set[size_t(entry)]);
        rows.update();
        rows.moveNext();
    }
    rows.close();
    transaction.commit();
}

} // namespace kz::mgt
