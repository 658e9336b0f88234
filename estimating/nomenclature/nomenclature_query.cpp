/*
 * Turns the nomenclature's settings into a SELECT over `Minute` and judges the lines that come
 * back. BuildNomenclatureQuery brings the keys into range, sorts by them and then by the fields
 * that tell articles apart, and hands out the list of selected fields, from which RowLine finds
 * the column of a value. AcceptNomenclatureLine decides line by line what is shown, using
 * quantities that InternalQuantities must have loaded before. NomenclatureRun compares a line with
 * the first line of its run, which works only because the sort brings equal lines together.
 */
#include "nomenclature_query.h"

#include "estimating/minute/line_edit.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <array>

namespace kz {

using namespace MinuteField;

namespace {

// The fixed keys of the first combo, as catalogue fields.
constexpr int kKeyFields[] = {Supplier, Familly, Reference, Description, UserDefinedField, SupplyKind, TimeKind};

// Fields compared in grouping mode 0, and in modes 1 and 2 before the user fields.
constexpr int kArticleFields[] = {Description, Unit, Supplier, Reference, Familly, UserDefinedField};
// Compared in the other grouping modes, with the user fields added. A field put in here also has
// to be in the ORDER BY of BuildNomenclatureQuery, or equal lines could arrive apart and form two
// runs.
constexpr int kValueFields[] = {Description, Unit,     PricePerUnit, LocalDouble, SupplyKind,
                                PriceOff,    CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime,
                                Supplier,    Reference,    Familly,     UserDefinedField};

bool isTextField(int field)
{
    switch (field) {
    case Description: case Unit: case Supplier: case Reference: case Familly: case UserDefinedField:
    case TaskIndex: case TimeUnit: case DatabaseSource: case FreeField: case EncodingFreeTextField:
    case FreeUSERTextField: case DataTextString:
        return true;
    default:
        return false;
    }
}

// Serves the sort order and the run comparison alike, so that both work on the same user fields.
bool userValueField(const NomenclatureColumns &columns, int field)
{
    return columns.shown(field) && !columns.hasFormula(field);
}

} // namespace

int keyOneField(int key)
{
    if (key >= 0 && key < int(std::size(kKeyFields)))
        return kKeyFields[key];
    // The user fields: key 7 gives field 36 and key 66 gives field 95.
    if (key >= 7 && key <= 66)
        return key + 29;
    return kKeyFields[0];
}

int keyTwoField(int key)
{
    // Key 0 means no second key, so the choices sit one higher than those of the first key: key 1
    // gives keyOneField(0), Supplier, and key 67 gives field 95.
    return key >= 1 && key <= 67 ? keyOneField(key - 1) : -1;
}

// The names are resolved once, so that reading a value costs no search by name. Only a reference
// is kept: `records` must outlive this object, and moving it moves the line.
RecordsetLine::RecordsetLine(const db::Recordset &records) : m_records(records), m_ordinal(LastAddedField + 1, -1)
{
    for (int field = 0; field <= LastAddedField; ++field)
        m_ordinal[size_t(field)] = records.fieldIndex(minuteFieldName(field));
}

db::Value RecordsetLine::value(int field) const
{
    if (field < 0 || field > LastAddedField || m_ordinal[size_t(field)] < 0)
        return {};
    return m_records.value(m_ordinal[size_t(field)]);
}

// The place in `fields` is taken as the column number, so this must be the list
// BuildNomenclatureQuery filled for the very query being read.
RowLine::RowLine(const std::vector<int> &fields) : m_column(LastAddedField + 1, -1)
{
    for (size_t k = 0; k < fields.size(); ++k)
        m_column[size_t(fields[k])] = int(k);
}

db::Value RowLine::value(int field) const
{
    if (!m_row || field < 0 || field > LastAddedField || m_column[size_t(field)] < 0)
        return {};
    return m_row->value(m_column[size_t(field)]);
}

// Cuts out the text from " FROM " up to " ORDER BY ", which keeps the WHERE clause, so the count
// covers the same records. Both markers must be present as written here.
QString nomenclatureCountQuery(const QString &query)
{
    const int from = int(query.indexOf(QLatin1String(" FROM ")));
    const int order = int(query.indexOf(QLatin1String(" ORDER BY ")));
    return QStringLiteral("SELECT COUNT(*)") + query.mid(from, order - from) + QLatin1Char(';');
}

QString BuildNomenclatureQuery(NomenclatureSettings &settings, const NomenclatureColumns &columns,
                               std::vector<int> *fields, const QStringList &tableFields)
{
    // A key out of range, say 80, falls back to 0: Supplier for the first key, no second key for
    // the other.
    if (settings.TheKeyOne < 0 || settings.TheKeyOne > 66)
        settings.TheKeyOne = 0;
    if (settings.TheKeyTwo < 0 || settings.TheKeyTwo > 67)
        settings.TheKeyTwo = 0;
    QString order = minuteFieldName(keyOneField(settings.TheKeyOne)) + QStringLiteral(" , ");
    if (settings.TheKeyTwo != 0)
        order += minuteFieldName(keyTwoField(settings.TheKeyTwo)) + QStringLiteral(" , ");
    order += QStringLiteral("Description , Supplier , Reference , Familly , UserDefinedField , Unit , ");
    for (int field : {PricePerUnit, LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TimePerUnit, TimeKind,
                      CoeffOnTime, EncodingFreeTextField, EncodingFreeNumField})
        order += minuteFieldName(field) + QStringLiteral(" , ");
    for (int field = FirstAddedField; field <= LastAddedField; ++field) {
        if (userValueField(columns, field))
            order += minuteFieldName(field) + QStringLiteral(" , ");
    }
    order.chop(3);
    // Grouping mode 2 leaves out the lines with neither price nor time even when NomHideNVRows is
    // off.
    const bool valuedOnly = settings.NomHideNVRows || settings.NomGroupTheRows == 2;
    // The fields a line of the nomenclature reads, rather than every field
    // of the table: the named ones and the user fields the grid shows.
    QString selected = QStringLiteral("*");
    if (fields) {
        fields->clear();
        QStringList names;
        auto take = [&](int field) {
            const QString name = minuteFieldName(field);
            // An empty `tableFields` means that no check against the table is made. `fields` and
            // `names` grow together, so that a position means the same column in both.
            if (name.isEmpty() || (!tableFields.isEmpty() && !tableFields.contains(name, Qt::CaseInsensitive)))
                return;
            fields->push_back(field);
            names << name;
        };
        for (int field = 0; field < FirstAddedField; ++field)
            take(field);
        // A user field chosen as a key is selected even when the grid does not show it.
        for (int field = FirstAddedField; field <= LastAddedField; ++field) {
            if (columns.shown(field) || keyOneField(settings.TheKeyOne) == field
                || keyTwoField(settings.TheKeyTwo) == field)
                take(field);
        }
        selected = names.join(QStringLiteral(", "));
    }
    return QStringLiteral("SELECT ") + selected
           + (valuedOnly ? QStringLiteral(" FROM Minute WHERE LineNumber > 0 AND (PricePerUnit <> 0 OR "
                                          "TimePerUnit <> 0) ORDER BY ")
                         : QStringLiteral(" FROM Minute WHERE LineNumber > 0 ORDER BY "))
           + order + QLatin1Char(';');
}

// The code is read in pairs, starting after the first: "0102030000000000" meets "00" at position 6
// and gives "010203". A selector of another length, or without such a pair, gives the empty
// prefix.
QString nomenclatureBranchPrefix(const QString &selector)
{
    const QString trimmed = selector.trimmed();
    if (trimmed.isEmpty() || selector.size() != 16)
        return {};
    for (int position = 2; position < 16; position += 2) {
        if (selector.mid(position, 2) == QLatin1String("00"))
            return selector.left(position);
    }
    return {};
}

void InternalQuantities::load(db::Recordset &taskRecords)
{
    m_quantities.clear();
    m_failureSeen = m_failureTold = false;
    const int code = taskRecords.fieldIndex(u"WPRIndex");
    const int quantity = taskRecords.fieldIndex(u"WPRInternalQuantity");
    // Without both columns the table stays empty and every later lookUp fails.
    if (code < 0 || quantity < 0)
        return;
    for (taskRecords.moveFirst(); !taskRecords.eof(); taskRecords.moveNext())
        m_quantities.insert(taskRecords.value(code).toString(), taskRecords.value(quantity).toDouble());
}

double InternalQuantities::lookUp(const QString &task, bool &failed)
{
    const auto found = m_quantities.constFind(task);
    failed = found == m_quantities.cend();
    if (failed) {
        m_failureSeen = true;
        return 0;
    }
    return *found;
}

// Answers true once per load, however many lookups failed, so that the caller tells the user a
// single time.
bool InternalQuantities::takeFirstFailure()
{
    if (!m_failureSeen || m_failureTold)
        return false;
    m_failureTold = true;
    return true;
}

bool AcceptNomenclatureLine(const NomenclatureLine &line, const QString &prefix, const NomenclatureSettings &settings,
                            const NomenclatureColumns &columns, InternalQuantities &quantities)
{
    if (!prefix.isEmpty() && !line.text(TaskIndex).startsWith(prefix))
        return false;
    if (settings.NomHideNVRows) {
        const db::Value quantity = line.value(Quantity);
        if (quantity.isNull() || quantity.toDouble() == 0)
            return false;
        bool failed = false;
        if (quantities.lookUp(line.text(TaskIndex), failed) == 0)
            return false;
    }
    // A text is enough only while lines without value are shown: a line with a description but no
    // price, time or other number is kept then, and dropped when they are hidden.
    if (!settings.NomHideNVRows) {
        for (int field : {Description, Reference, Familly, Supplier, UserDefinedField}) {
            if (!line.text(field).isEmpty())
                return true;
        }
    }
    for (int field : {PricePerUnit, TimePerUnit, FreeDouble2}) {
        if (line.number(field) != 0)
            return true;
    }
    if (columns.addedColumns()) {
        for (int field = FirstAddedField; field <= LastAddedField; ++field) {
            if (columns.layout && (*columns.layout)[size_t(field)].PositionOfField >= 1 && line.number(field) != 0)
                return true;
        }
    }
    return false;
}

NomenclatureRun::NomenclatureRun(int NomGroupTheRows, const NomenclatureColumns &columns)
{
    if (NomGroupTheRows == 0) {
        m_fields.assign(std::begin(kArticleFields), std::end(kArticleFields));
    } else {
        m_fields.assign(std::begin(kValueFields), std::end(kValueFields));
        for (int field = FirstAddedField; field <= LastAddedField; ++field) {
            if (userValueField(columns, field))
                m_fields.push_back(field);
        }
    }
    // The reference starts empty: an empty text or a zero equals it.
    m_reference.reserve(m_fields.size());
    for (int field : m_fields)
        m_reference.push_back(isTextField(field) ? db::Value(QString()) : db::Value(0.0));
}

// Compares with the line that started the run, not with the line just before. Numbers must be
// exactly equal and texts equal in case too. A run started with a Null price also takes in a line
// priced 5.
bool NomenclatureRun::IsSameNomenclatureLine(const NomenclatureLine &line) const
{
    for (size_t k = 0; k < m_fields.size(); ++k) {
        const db::Value value = line.value(m_fields[k]);
        const db::Value &reference = m_reference[k];
        if (value.isNull() || reference.isNull())
            continue;
        const bool differs = isTextField(m_fields[k]) ? value.toString() != reference.toString()
                                                      : value.toDouble() != reference.toDouble();
        if (differs)
            return false;
    }
    return true;
}

void NomenclatureRun::StartNomenclatureRun(const NomenclatureLine &line)
{
    for (size_t k = 0; k < m_fields.size(); ++k)
        m_reference[k] = line.value(m_fields[k]);
}

} // namespace kz
