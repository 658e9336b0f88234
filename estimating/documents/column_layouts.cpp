/*
 * Keeps the column layouts of an estimate, reading them from its database, copying them from
 * another one, writing them back or setting them to the catalogue's defaults. One array in
 * ColumnLayouts holds two sets of columns, minute columns from index 0 and nomenclature columns
 * from index 100, and the index is also the HardColumn key of the row. Loading runs in a fixed
 * order: rows, catalogue captions, defaults for a set marked missing, then the copy to the current
 * layout. List and summary settings belong to the minute column, and the nomenclature column of
 * the same field follows it on loading and writing. Database errors do not leave these functions;
 * they turn into flags, a false result or a skipped row.
 */
#include "column_layouts.h"

#include "estimate_options.h"

#include "common/field_catalogue.h"
#include "estimating/minutecolumns/column_layout_copy.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sys/system_colours.h"

#include <algorithm>

namespace kz {

namespace {

const QString kDefinitionTable = QStringLiteral("MinColsDefinition");
const QString kAttribsTable = QStringLiteral("MinColsAttribs");
// Added to a field number for its nomenclature column, so n % 100 gives the field for both sets.
// This holds only while kMinuteFieldCount is at most 100.
constexpr int kNomenclatureOffset = 100;
// Fields from here up have no fixed caption: by default they are called "X01", "X02" and so on.
constexpr int kFirstFreeField = 36;
// Lies among the captioned fields but keeps a name of its own, hence the exceptions for it below.
constexpr int kUserDefinedField = 21;

// The order of the fields matters: ensureTables compares an existing table with this list by
// position. A new column must go at the end, and the first ten must stay the first ten. The text
// sizes are repeated as limits in cutTexts.
db::TableDef definitionTableDef()
{
    using db::FieldType;
    db::TableDef table;
    table.name = kDefinitionTable;
    table.fields = {
        db::numberField(QStringLiteral("HardColumn"), FieldType::Integer),
        db::textField(QStringLiteral("ShownFieldName"), 80),
        db::numberField(QStringLiteral("PositionOfField"), FieldType::Integer),
        db::textField(QStringLiteral("ColumnFormula"), 100),
        db::textField(QStringLiteral("NumberFormat"), 30),
        db::numberField(QStringLiteral("HAlign"), FieldType::Integer),
        db::numberField(QStringLiteral("Width"), FieldType::Integer),
        db::numberField(QStringLiteral("BackColor"), FieldType::Long),
        db::numberField(QStringLiteral("FOMOInColKIND"), FieldType::Integer),
        db::numberField(QStringLiteral("FOMOInColLOCATION"), FieldType::Integer),
        db::numberField(QStringLiteral("ListBox"), FieldType::Boolean),
        db::numberField(QStringLiteral("SummarySheet"), FieldType::Integer),
        db::numberField(QStringLiteral("SummaryDataOne"), FieldType::Integer),
        db::numberField(QStringLiteral("SummaryDataTwo"), FieldType::Integer),
        db::numberField(QStringLiteral("AllowEntry"), FieldType::Integer),
    };
    for (db::FieldDef &field : table.fields) {
        if (field.type == FieldType::Text)
            field.defaultValue = QString();
    }
    table.indexes = {{QStringLiteral("MinColIndex"), {QStringLiteral("HardColumn")}, true, true}};
    return table;
}

// Builds a field name of the attribute table from a sub-column counted from 0: k = 0 with "Width"
// gives "The1ColWidth".
QString subColumnField(int k, const char *what)
{
    return QStringLiteral("The%1Col%2").arg(k + 1).arg(QLatin1String(what));
}

// One row describes one summary slot: its key, then four formats, four widths and four colours,
// thirteen fields in all.
db::TableDef attribsTableDef()
{
    using db::FieldType;
    db::TableDef table;
    table.name = kAttribsTable;
    table.fields = {db::numberField(QStringLiteral("HardColumn"), FieldType::Integer)};
    for (int k = 0; k < 4; ++k) {
        db::FieldDef format = db::textField(subColumnField(k, "NFormat"), 30);
        format.defaultValue = QString();
        table.fields.append(format);
    }
    for (int k = 0; k < 4; ++k)
        table.fields.append(db::numberField(subColumnField(k, "Width"), FieldType::Integer));
    for (int k = 0; k < 4; ++k)
        table.fields.append(db::numberField(subColumnField(k, "Color"), FieldType::Long));
    table.indexes = {{QStringLiteral("AttribsColIndex"), {QStringLiteral("HardColumn")}, true, true}};
    return table;
}

// Whether the column of descriptor n keeps a name of the estimate's own.
bool keepsOwnName(int n)
{
    // Descriptor 121 is field 21 and 136 is field 36, so both keep their names; 135 is field 35
    // and does not.
    const int field = n % kNomenclatureOffset;
    return field >= kFirstFreeField || field == kUserDefinedField;
}

qint32 greyBackground()
{
    // The sum is compared as one number, so 0xF0F0F0 gives 0xF6F6F6, while 0xFFFFFF would overflow
    // three bytes and is held at 0xFEFEFE. The result thus never equals the 0xFFFFFF that
    // resetLayout gives editable columns.
    return qint32(std::min<quint32>(sys::systemColour(15) + 0x060606, 0xFEFEFE));
}

// Fills one set from the catalogue, with offset choosing the set and gridFontSet the entry of the
// font arrays that goes with it. The user-defined field keeps the name the slot already holds, but
// the names of the free fields are replaced.
void resetLayout(ColumnLayouts &slot, int offset, int gridFontSet)
{
    for (int n = 0; n < kMinuteFieldCount; ++n) {
        const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(n)];
        MinuteColumnDescriptor &descriptor = slot.StoredMinuteColumns[size_t(offset + n)];
        // Field 36 becomes "X01" and field 95 becomes "X60".
        if (n >= kFirstFreeField)
            descriptor.ShownFieldName = QStringLiteral("X%1").arg(n - 35, 2, 10, QLatin1Char('0'));
        else if (n != kUserDefinedField)
            descriptor.ShownFieldName = entry.Caption;
        descriptor.PositionOfField = entry.DefaultPosition;
        descriptor.Width = entry.Width;
        descriptor.NumberFormat = entry.NumberFormat;
        descriptor.ListBox = entry.ListBox;
        descriptor.SummarySheet = entry.SummarySheet;
        descriptor.SummaryDataOne = entry.SummaryDataOne;
        descriptor.SummaryDataTwo = entry.SummaryDataTwo;
        descriptor.HAlign = entry.HAlign;
        descriptor.AllowEntry = entry.AllowEntry;
        descriptor.BackColor = entry.Editable ? 0xFFFFFF : greyBackground();
        // The catalogue supplies no formula, so one left from an earlier layout must be cleared.
        descriptor.ColumnFormula.clear();
    }
    slot.GridFontColour[size_t(gridFontSet)] = qint32(sys::systemColour(15));
    slot.GridFontName[size_t(gridFontSet)] = QStringLiteral("Arial");
    slot.GridFontSize[size_t(gridFontSet)] = 8;
}

// --- Reading -----------------------------------------------------------------------

qint16 shortOr0(const db::Recordset &row, const char *field)
{
    // A db::Error while reading gives 0 instead of ending the row, so a column that an older file
    // lacks does not cost the rest of the layout.
    try {
        return qint16(row.value(QString::fromLatin1(field)).toInt());
    } catch (const db::Error &) {
        return 0;
    }
}

// Reads the columns that both sets take from their own row. A null name or number format leaves
// the descriptor's value alone. Errors are not caught here: readStoredLayouts then marks both
// layouts missing, while copyColumnLayoutsFrom gives up only the rest of that row.
void readCommonFields(const db::Recordset &row, int n, MinuteColumnDescriptor &descriptor)
{
    if (keepsOwnName(n) && !row.value(u"ShownFieldName").isNull())
        descriptor.ShownFieldName = row.value(u"ShownFieldName").toString();
    descriptor.PositionOfField = qint16(row.value(u"PositionOfField").toInt());
    descriptor.ColumnFormula = row.value(u"ColumnFormula").toString();
    if (!row.value(u"NumberFormat").isNull())
        descriptor.NumberFormat = row.value(u"NumberFormat").toString();
    descriptor.HAlign = qint16(row.value(u"HAlign").toInt());
    descriptor.Width = qint16(row.value(u"Width").toInt());
    descriptor.BackColor = qint32(row.value(u"BackColor").toLongLong());
}

// Applies two rules after a read, with field counted from 0 in either set. A list column carries
// no formula, and a column the catalogue closes to entry stays closed whatever the file says.
void settleDescriptor(int field, MinuteColumnDescriptor &descriptor)
{
    if (descriptor.ListBox == -1)
        descriptor.ColumnFormula.clear();
    if (MinuteFieldCatalogue[size_t(field)].AllowEntry == 0)
        descriptor.AllowEntry = 0;
}

// Rows first..first+95 of the definitions; false at the first missing row.
bool readDefinitionRows(db::Recordset &rows, int first, ColumnLayouts &slot)
{
    // Rows read before a missing one stay in the slot. The caller raises the missing flag, and the
    // defaults then overwrite them.
    for (int n = first; n < first + kMinuteFieldCount; ++n) {
        if (!rows.seek(db::SeekComparison::Equal, {n}))
            return false;
        MinuteColumnDescriptor &descriptor = slot.StoredMinuteColumns[size_t(n)];
        readCommonFields(rows, n, descriptor);
        const int field = n - first;
        if (first == 0) {
            // Any non-zero value becomes -1, the value settleDescriptor tests for.
            descriptor.ListBox = shortOr0(rows, "ListBox") ? -1 : 0;
            descriptor.SummarySheet = shortOr0(rows, "SummarySheet");
            descriptor.SummaryDataOne = shortOr0(rows, "SummaryDataOne");
            descriptor.SummaryDataTwo = shortOr0(rows, "SummaryDataTwo");
            descriptor.AllowEntry = shortOr0(rows, "AllowEntry");
            // The kind and location of the ten summary slots are stored in the first ten
            // definition rows; their sub-columns are in the other table.
            if (n < 10) {
                slot.SummarySlots[size_t(n)].kind = shortOr0(rows, "FOMOInColKIND");
                slot.SummarySlots[size_t(n)].location = shortOr0(rows, "FOMOInColLOCATION");
            }
        } else {
            // These settings come from the minute column of the same field, so descriptor 107
            // copies them from 7. The minute set must therefore be read before this one.
            const MinuteColumnDescriptor &minute = slot.StoredMinuteColumns[size_t(field)];
            descriptor.ListBox = minute.ListBox;
            descriptor.SummarySheet = minute.SummarySheet;
            descriptor.SummaryDataOne = minute.SummaryDataOne;
            descriptor.SummaryDataTwo = minute.SummaryDataTwo;
            descriptor.AllowEntry = minute.AllowEntry;
        }
        settleDescriptor(field, descriptor);
    }
    return true;
}

// Reads the four sub-columns of each of the ten summary slots. A missing row gives false, and the
// caller then counts the minute layout as missing, since the slots belong to it.
bool readSummarySlots(db::Database &database, ColumnLayouts &slot)
{
    db::Recordset rows = database.openTable(kAttribsTable);
    rows.setIndex(QStringLiteral("AttribsColIndex"));
    for (int n = 0; n < 10; ++n) {
        if (!rows.seek(db::SeekComparison::Equal, {n}))
            return false;
        for (int k = 0; k < 4; ++k) {
            SummarySlot::SubColumn &sub = slot.SummarySlots[size_t(n)].subColumns[size_t(k)];
            const db::Value format = rows.value(subColumnField(k, "NFormat"));
            if (!format.isNull())
                sub.numberFormat = format.toString();
            sub.width = qint16(rows.value(subColumnField(k, "Width")).toInt());
            sub.colour = qint32(rows.value(subColumnField(k, "Color")).toLongLong());
        }
    }
    return true;
}

// Names the captioned fields from the catalogue, except the user-defined one. readCommonFields
// skips the stored names of these fields, so without this step they would keep whatever the slot
// held before.
void takeCatalogueCaptions(ColumnLayouts &slot, int offset)
{
    for (int n = 0; n < kFirstFreeField; ++n) {
        if (n != kUserDefinedField)
            slot.StoredMinuteColumns[size_t(offset + n)].ShownFieldName = MinuteFieldCatalogue[size_t(n)].Caption;
    }
}

// Reads both sets and then the summary slots, and reports gaps only through the two flags. A
// missing row affects its own set, but a database error among the definitions marks both, even if
// the minute rows had been read.
void readStoredLayouts(db::Database &database, EstimateOptions &options, ColumnLayouts &slot)
{
    try {
        db::Recordset rows = database.openTable(kDefinitionTable);
        rows.setIndex(QStringLiteral("MinColIndex"));
        if (!readDefinitionRows(rows, 0, slot))
            options.minuteLayoutMissing = true;
        if (!readDefinitionRows(rows, kNomenclatureOffset, slot))
            options.nomenclatureLayoutMissing = true;
    } catch (const db::Error &) {
        options.minuteLayoutMissing = true;
        options.nomenclatureLayoutMissing = true;
    }
    // A separate try, so that trouble with the summary slots leaves the nomenclature flag as it
    // is.
    try {
        if (!readSummarySlots(database, slot))
            options.minuteLayoutMissing = true;
    } catch (const db::Error &) {
        options.minuteLayoutMissing = true;
    }
}

// --- Writing -------------------------------------------------------------------------

using Assignments = QList<QPair<QString, db::Value>>;

// Find or add the row of `key` in `rows` (open on its key index); a row
// already holding every value is not written again. A failure of this row is
// skipped.
void writeRow(db::Recordset &rows, int key, const Assignments &assignments)
{
    try {
        if (rows.seek(db::SeekComparison::Equal, {key})) {
            // Values are compared field by field before edit() is called, so an unchanged layout
            // causes no writes.
            const bool same = std::all_of(assignments.begin(), assignments.end(), [&rows](const auto &assignment) {
                return rows.value(assignment.first) == assignment.second;
            });
            if (same)
                return;
            rows.edit();
        } else {
            rows.addNew();
            // The key is set only on a new row; a row that was found already has it.
            rows.setValue(u"HardColumn", key);
        }
        for (const auto &[field, value] : assignments)
            rows.setValue(field, value);
        rows.update();
    } catch (const db::Error &) {
        // Gives up the unfinished edit, so that the next key can be sought in the same recordset.
        if (rows.editMode() != db::EditMode::None)
            rows.cancelUpdate();
    }
}

// Creates what is missing before a write. Errors are swallowed here; a table that still cannot be
// used is then skipped by writeColumnLayouts.
void ensureTables(db::Database &database)
{
    try {
        if (!database.hasTable(kAttribsTable))
            database.createTable(attribsTableDef());
        if (!database.hasTable(kDefinitionTable)) {
            database.createTable(definitionTableDef());
            return;
        }
        // Older files lack the list, summary and entry columns.
        const db::TableDef wanted = definitionTableDef();
        const int present = int(database.tableDef(kDefinitionTable).fields.size());
        // The count of fields present is taken as the position to go on from. A table with 10
        // fields gets the last five, from ListBox on, and one with 12 gets SummaryDataOne,
        // SummaryDataTwo and AllowEntry. The first ten are never added here.
        for (int f = std::max(present, 10); f < int(wanted.fields.size()); ++f) {
            // Each field has its own try, so that one failure does not keep the following fields
            // out.
            try {
                database.appendField(kDefinitionTable, wanted.fields.at(f));
            } catch (const db::Error &) {
            }
        }
    } catch (const db::Error &) {
    }
}

// Cuts the texts to the sizes set in definitionTableDef, and the two must be changed together. The
// slot itself is shortened, not a copy.
void cutTexts(MinuteColumnDescriptor &descriptor)
{
    descriptor.ShownFieldName = descriptor.ShownFieldName.left(80);
    descriptor.ColumnFormula = descriptor.ColumnFormula.left(100);
    descriptor.NumberFormat = descriptor.NumberFormat.left(30);
}

// Builds the values of one definition row. It also changes the slot: texts are cut, and AllowEntry
// is set to 0 where the catalogue allows no entry, so memory matches what is stored.
Assignments definitionRow(ColumnLayouts &slot, int n)
{
    MinuteColumnDescriptor &descriptor = slot.StoredMinuteColumns[size_t(n)];
    const int field = n % kNomenclatureOffset;
    cutTexts(descriptor);
    if (MinuteFieldCatalogue[size_t(field)].AllowEntry == 0)
        descriptor.AllowEntry = 0;
    // For a minute column this is the descriptor itself; row 107 takes its list and summary values
    // from column 7, the same rule as in readDefinitionRows.
    const MinuteColumnDescriptor &listSource = slot.StoredMinuteColumns[size_t(field)];
    Assignments row = {
        {QStringLiteral("ShownFieldName"),
         keepsOwnName(n) ? descriptor.ShownFieldName : MinuteFieldCatalogue[size_t(field)].Caption},
        {QStringLiteral("PositionOfField"), descriptor.PositionOfField},
        {QStringLiteral("ColumnFormula"), descriptor.ColumnFormula},
        {QStringLiteral("NumberFormat"), descriptor.NumberFormat},
        {QStringLiteral("HAlign"), descriptor.HAlign},
        {QStringLiteral("Width"), descriptor.Width},
        {QStringLiteral("BackColor"), descriptor.BackColor},
        {QStringLiteral("AllowEntry"), descriptor.AllowEntry},
        {QStringLiteral("ListBox"), listSource.ListBox != 0},
        {QStringLiteral("SummarySheet"), listSource.SummarySheet},
        {QStringLiteral("SummaryDataOne"), listSource.SummaryDataOne},
        {QStringLiteral("SummaryDataTwo"), listSource.SummaryDataTwo},
    };
    // Only the first ten rows carry a summary slot. In the others these two columns are not
    // assigned at all.
    if (n < 10) {
        row.append({QStringLiteral("FOMOInColKIND"), slot.SummarySlots[size_t(n)].kind});
        row.append({QStringLiteral("FOMOInColLOCATION"), slot.SummarySlots[size_t(n)].location});
    }
    return row;
}

Assignments attribsRow(ColumnLayouts &slot, int n)
{
    Assignments row;
    for (int k = 0; k < 4; ++k) {
        SummarySlot::SubColumn &sub = slot.SummarySlots[size_t(n)].subColumns[size_t(k)];
        // Cut in the slot as well, to the 30 characters that attribsTableDef gives the field.
        sub.numberFormat = sub.numberFormat.left(30);
        row.append({subColumnField(k, "NFormat"), sub.numberFormat});
        row.append({subColumnField(k, "Width"), sub.width});
        row.append({subColumnField(k, "Color"), sub.colour});
    }
    return row;
}

} // namespace

void ResetMinuteColumnLayout(ColumnLayouts &slot)
{
    // The summary slots are reset along with the minute columns, because a gap in either one
    // raises the same flag.
    resetLayout(slot, 0, 1);
    for (SummarySlot &summary : slot.SummarySlots)
        summary = SummarySlot();
}

void ResetNomenclatureColumnLayout(ColumnLayouts &slot)
{
    // Leaves the summary slots alone, as they belong to the minute layout.
    resetLayout(slot, kNomenclatureOffset, 2);
}

// Fills the slot for an estimate. The flags in options work both ways: a minute flag already set
// on entry skips the reading, and flags raised while reading choose the defaults below.
void loadColumnLayouts(db::Database &database, EstimateOptions &options, ColumnLayouts &slot)
{
    if (!options.minuteLayoutMissing)
        readStoredLayouts(database, options, slot);
    if (!options.minuteLayoutMissing)
        takeCatalogueCaptions(slot, 0);
    if (!options.nomenclatureLayoutMissing)
        takeCatalogueCaptions(slot, kNomenclatureOffset);
    if (options.minuteLayoutMissing)
        ResetMinuteColumnLayout(slot);
    if (options.nomenclatureLayoutMissing)
        ResetNomenclatureColumnLayout(slot);
    // Must stay last, so that the current layout receives the final captions and any defaults
    // rather than a half-read state.
    CopyColumnLayout(slot, LayoutCopy::MinuteToCurrent);
}

// Takes over the layouts of another database. It is more lenient than loadColumnLayouts: a missing
// row is passed over and no flag is raised. False means that the attribute table was absent or
// failed; errors in the definitions afterwards still give true.
bool copyColumnLayoutsFrom(db::Database &source, ColumnLayouts &slot)
{
    try {
        if (!source.hasTable(kAttribsTable))
            return false;
        db::Recordset rows = source.openTable(kAttribsTable);
        rows.setIndex(QStringLiteral("AttribsColIndex"));
        for (int n = 0; n < 10; ++n) {
            if (!rows.seek(db::SeekComparison::Equal, {n}))
                continue;
            for (int k = 0; k < 4; ++k) {
                SummarySlot::SubColumn &sub = slot.SummarySlots[size_t(n)].subColumns[size_t(k)];
                // A failure costs only the rest of this sub-column; the loop goes on with the
                // next.
                try {
                    const db::Value format = rows.value(subColumnField(k, "NFormat"));
                    if (!format.isNull())
                        sub.numberFormat = format.toString().left(80);
                    sub.width = qint16(rows.value(subColumnField(k, "Width")).toInt());
                    sub.colour = qint32(rows.value(subColumnField(k, "Color")).toLongLong());
                } catch (const db::Error &) {
                }
            }
        }
    } catch (const db::Error &) {
        return false;
    }
    try {
        db::Recordset rows = source.openTable(kDefinitionTable);
        rows.setIndex(QStringLiteral("MinColIndex"));
        for (int n = 0; n < kNomenclatureOffset + kMinuteFieldCount; ++n) {
            // Jumps the gap between the two sets: after 95 comes 100, and the loop ends after 195.
            if (n == kMinuteFieldCount)
                n = kNomenclatureOffset;
            MinuteColumnDescriptor &descriptor = slot.StoredMinuteColumns[size_t(n)];
            // Cleared before the seek, so a column whose row is missing does not keep the flags of
            // the layout that was in the slot before. Its name, width and other values do stay.
            descriptor.ListBox = descriptor.SummarySheet = descriptor.SummaryDataOne = 0;
            descriptor.SummaryDataTwo = descriptor.AllowEntry = 0;
            try {
                if (!rows.seek(db::SeekComparison::Equal, {n}))
                    continue;
                // Here each set reads these settings from its own row, unlike readDefinitionRows,
                // which copies them from the minute column.
                descriptor.ListBox = shortOr0(rows, "ListBox") ? -1 : 0;
                descriptor.SummarySheet = shortOr0(rows, "SummarySheet");
                descriptor.SummaryDataOne = shortOr0(rows, "SummaryDataOne");
                descriptor.SummaryDataTwo = shortOr0(rows, "SummaryDataTwo");
                descriptor.AllowEntry = shortOr0(rows, "AllowEntry");
                if (n < 10) {
                    slot.SummarySlots[size_t(n)].kind = qint16(rows.value(u"FOMOInColKIND").toInt());
                    slot.SummarySlots[size_t(n)].location = qint16(rows.value(u"FOMOInColLOCATION").toInt());
                }
                readCommonFields(rows, n, descriptor);
            } catch (const db::Error &) {
            }
        }
    } catch (const db::Error &) {
    }
    // Runs over both sets in full, so columns whose row was missing or failed are settled too.
    for (int n = 0; n < kMinuteFieldCount; ++n) {
        for (int offset : {0, kNomenclatureOffset})
            settleDescriptor(n, slot.StoredMinuteColumns[size_t(offset + n)]);
    }
    takeCatalogueCaptions(slot, 0);
    takeCatalogueCaptions(slot, kNomenclatureOffset);
    return true;
}

// Stores both sets and the summary slots, creating or extending the tables first. There is no
// result: what cannot be written is passed over, row by row or table by table. The slot is not
// const because the row builders shorten its texts.
void writeColumnLayouts(db::Database &database, ColumnLayouts &slot)
{
    ensureTables(database);
    // Opens one table on its key index, which writeRow needs for its seek, and hands it to the
    // callback. An error in opening skips that table only, so the other one is still written.
    const auto eachRow = [&database](const QString &table, const QString &index, auto &&write) {
        try {
            db::Recordset rows = database.openTable(table);
            rows.setIndex(index);
            write(rows);
        } catch (const db::Error &) {
        }
    };
    eachRow(kAttribsTable, QStringLiteral("AttribsColIndex"), [&slot](db::Recordset &rows) {
        for (int n = 0; n < 10; ++n)
            writeRow(rows, n, attribsRow(slot, n));
    });
    eachRow(kDefinitionTable, QStringLiteral("MinColIndex"), [&slot](db::Recordset &rows) {
        for (int n = 0; n < kMinuteFieldCount; ++n)
            writeRow(rows, n, definitionRow(slot, n));
        // Keys 100 to 195; the keys 96 to 99 between the two sets are not used.
        for (int n = kNomenclatureOffset; n < kNomenclatureOffset + kMinuteFieldCount; ++n)
            writeRow(rows, n, definitionRow(slot, n));
    });
}

} // namespace kz
