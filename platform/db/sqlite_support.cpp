// Conversions between the layer's values and SQLite, and the mapping of SQLite
// results onto the engine numbers the suite's code tests.
#include "sqlite_p.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace kz::db {

// --- Errors -------------------------------------------------------------------

int engineNumberFor(int extendedCode, const QString &message)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return engine::kDuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL: return engine::kRequiredField;
    case SQLITE_CONSTRAINT_DATATYPE: return engine::kTypeConversion;
    // A transaction whose snapshot is older than another connection's commit
    // can no longer write: what it read has changed.
    case SQLITE_BUSY_SNAPSHOT: return engine::kDataChanged;
    case SQLITE_CONSTRAINT_CHECK:
    case SQLITE_CONSTRAINT_TRIGGER: {
        // Our constraints and triggers are named "kz<number> ...".
        static const QRegularExpression named(QStringLiteral("kz(\\d{4})"));
        const QRegularExpressionMatch match = named.match(message);
        return match.hasMatch() ? match.captured(1).toInt() : engine::kTypeConversion;
    }
    default: break;
    }
    switch (extendedCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return engine::kLockedByUser;
    case SQLITE_READONLY: return engine::kReadOnlyObject;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return engine::kNotADatabase;
    case SQLITE_CANTOPEN: return engine::kCannotLock;
    case SQLITE_PERM: return engine::kCannotOpenForWriting;
    default: break;
    }
    if (message.startsWith(QLatin1String("no such table")))
        return engine::kObjectNotFound;
    if (message.contains(QLatin1String("already exists")))
        return engine::kTableExists;
    return 3000;
}

void throwSqlite(sqlite3 *db, int rc, const QString &context)
{
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString text = context.isEmpty() ? message : context + QLatin1String(": ") + message;
    throw Error(engineNumberFor(extended ? extended : rc, message), text);
}

void execSql(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc);
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// --- Values ---------------------------------------------------------------------

Value readColumn(sqlite3_stmt *stmt, int column, FieldType type)
{
    // The column's value taken once: each sqlite3_column_* call locks the
    // connection and finds the column again. The value is read at once, by
    // this thread, while the statement stays on its row.
    sqlite3_value *value = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(value);
        if (type == FieldType::Boolean)
            return Value(qint64(v != 0 ? -1 : 0));
        if (type == FieldType::Single || type == FieldType::Double || type == FieldType::Currency
            || type == FieldType::Date)
            return Value(double(v));
        return Value(v);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_value_double(value);
        if (type == FieldType::Single)
            return Value(double(float(v)));
        return Value(v);
    }
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return Value(QString::fromUtf8(text, sqlite3_value_bytes(value)));
    }
    default: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        return Value(QByteArray(data, sqlite3_value_bytes(value)));
    }
    }
}

namespace {

// A text's UTF-8 bytes written to `out` (room for three bytes a unit):
// their number, or -1 when the text holds a surrogate (SQLite turns those
// itself).
qsizetype utf8Of(const QString &text, char *out)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    char *next = out;
    qsizetype i = 0;
    // Four ASCII units at a time, the usual case of codes and names.
    for (; i + 4 <= size; i += 4) {
        quint64 four;
        std::memcpy(&four, units + i, sizeof four);
        if (four & 0xFF80FF80FF80FF80ull)
            break;
        for (int k = 0; k < 4; ++k)
            *next++ = char(units[i + k]);
    }
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            *next++ = char(unit);
        } else if (unit < 0x800) {
            *next++ = char(0xC0 | (unit >> 6));
            *next++ = char(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return -1;
        } else {
            *next++ = char(0xE0 | (unit >> 12));
            *next++ = char(0x80 | ((unit >> 6) & 0x3F));
            *next++ = char(0x80 | (unit & 0x3F));
        }
    }
    return next - out;
}

} // namespace

void bindValue(sqlite3_stmt *stmt, int index, const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case Value::Kind::Integer: sqlite3_bind_int64(stmt, index, value.toLongLong()); break;
    case Value::Kind::Double: sqlite3_bind_double(stmt, index, value.toDouble()); break;
    case Value::Kind::Text: {
        // Bound as UTF-8, the database's own encoding: SQLite keeps the bytes
        // as they are rather than turning UTF-16 itself. A short text goes
        // through the stack (SQLite copies it), a long one is handed over.
        // A short text that a statement writes is bound by its terminator
        // rather than its length when it holds no NUL: SQLite then copies the
        // terminator with it and knows the copy ends in one, so a CHECK
        // reading the text as a C string (length(X) <= n) uses it in place
        // instead of copying it once more to end it. A NUL inside would end
        // the text there: such a text is bound by its length, whole, as is a
        // text a statement only reads (a key looked up, never checked).
        const QString text = value.toString();
        constexpr qsizetype kShortText = 512;
        if (text.size() <= kShortText) {
            char utf8[kShortText * 3 + 1];
            if (const qsizetype length = utf8Of(text, utf8); length >= 0) {
                const bool terminated =
                    !sqlite3_stmt_readonly(stmt) && std::memchr(utf8, 0, size_t(length)) == nullptr;
                if (terminated)
                    utf8[length] = '\0';
                sqlite3_bind_text(stmt, index, utf8, terminated ? -1 : int(length), SQLITE_TRANSIENT);
                break;
            }
        } else if (auto *utf8 = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(text.size()) * 3))) {
            if (const qsizetype length = utf8Of(text, utf8); length >= 0) {
                sqlite3_bind_text64(stmt, index, utf8, sqlite3_uint64(length), sqlite3_free, SQLITE_UTF8);
                break;
            }
            sqlite3_free(utf8);
        }
        sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    case Value::Kind::Binary: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

namespace {

[[noreturn]] void conversionError(const FieldDef &field)
{
    throw Error(engine::kTypeConversion, QStringLiteral("Data type conversion error in field '%1'").arg(field.name));
}

// A number for a numeric field; texts must read as numbers.
double numberFor(const FieldDef &field, const Value &value)
{
    if (value.kind() == Value::Kind::Text) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            conversionError(field);
        return d;
    }
    if (value.kind() == Value::Kind::Binary)
        conversionError(field);
    return value.toDouble();
}

struct IntegerRange
{
    FieldType type;
    qint64 low, high;
};

constexpr IntegerRange kIntegerRanges[] = {
    {FieldType::Byte, 0, 255},
    {FieldType::Integer, -32768, 32767},
    {FieldType::Long, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
};

Value wholeNumber(const FieldDef &field, const Value &value, bool checkRange)
{
    // Whole fields round as the original's conversions did (half to even).
    const double rounded = value.kind() == Value::Kind::Integer ? value.toDouble()
                                                                : std::nearbyint(numberFor(field, value));
    // Written the other way round, a comparison with NaN would let it through.
    for (const IntegerRange &range : kIntegerRanges)
        if (range.type == field.type && checkRange && !(rounded >= range.low && rounded <= range.high))
            throw Error(engine::kNumericOverflow, QStringLiteral("Numeric field overflow in '%1'").arg(field.name));
    if (value.kind() == Value::Kind::Integer)
        return value;
    // A key past what a 64-bit whole number holds stands at that end of the
    // range, beyond every stored value, so a seek still finds what is before
    // or after it; a key that is no number at all is refused.
    if (std::isnan(rounded))
        conversionError(field);
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (rounded >= kTwoToThe63)
        return Value(std::numeric_limits<qint64>::max());
    if (rounded < -kTwoToThe63)
        return Value(std::numeric_limits<qint64>::min());
    return Value(qint64(rounded));
}

Value convert(const FieldDef &field, const Value &value, bool forStorage)
{
    if (value.isNull())
        return value;
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        if (field.type == FieldType::Memo && value.kind() == Value::Kind::Binary)
            return value;
        const QString text = value.toString();
        if (forStorage) {
            if (const int refusal = field.refusalOfText(text); refusal == engine::kFieldTooSmall)
                throw Error(refusal, QStringLiteral("The field '%1' is too small for the data").arg(field.name));
            else if (refusal != 0)
                throw Error(refusal, QStringLiteral("Field '%1' cannot be a zero-length string").arg(field.name));
        }
        return Value(text);
    }
    case FieldType::LongBinary: return Value(value.toByteArray());
    case FieldType::Boolean: return Value(qint64(numberFor(field, value) != 0 ? -1 : 0));
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return wholeNumber(field, value, forStorage);
    case FieldType::Single: {
        const double d = numberFor(field, value);
        if (forStorage && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            throw Error(engine::kNumericOverflow, QStringLiteral("Numeric field overflow in '%1'").arg(field.name));
        return Value(double(float(d)));
    }
    case FieldType::Currency: return Value(std::round(numberFor(field, value) * 10000.0) / 10000.0);
    case FieldType::Double:
    case FieldType::Date: return Value(numberFor(field, value));
    }
    return value;
}

} // namespace

Value coerceForField(const FieldDef &field, const Value &value)
{
    return convert(field, value, true);
}

Value coerceKey(const FieldDef &field, const Value &value)
{
    return convert(field, value, false);
}

// --- Definitions --------------------------------------------------------------------

int TableDef::fieldIndex(QStringView fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fieldName.compare(fields[i].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TableDef::hasFieldsOf(const IndexDef &index) const
{
    return !index.fields.isEmpty()
           && std::all_of(index.fields.cbegin(), index.fields.cend(), [this](const QString &field) { return fieldIndex(field) >= 0; });
}

int TableInfo::indexOf(QStringView indexName) const
{
    for (int i = 0; i < def.indexes.size(); ++i)
        if (indexName.compare(def.indexes[i].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int FieldDef::refusalOfText(const QString &text) const
{
    if (type == FieldType::Text && size > 0 && text.size() > size)
        return engine::kFieldTooSmall;
    if (text.isEmpty() && !allowZeroLength)
        return engine::kZeroLength;
    return 0;
}

FieldDef textField(const QString &name, int size)
{
    FieldDef field;
    field.name = name;
    field.type = FieldType::Text;
    field.size = size;
    return field;
}

FieldDef memoField(const QString &name)
{
    FieldDef field;
    field.name = name;
    field.type = FieldType::Memo;
    return field;
}

FieldDef numberField(const QString &name, FieldType type, Value defaultValue)
{
    FieldDef field;
    field.name = name;
    field.type = type;
    const bool floating = type == FieldType::Single || type == FieldType::Double || type == FieldType::Currency
                          || type == FieldType::Date;
    field.defaultValue = floating && !defaultValue.isNull() ? Value(defaultValue.toDouble()) : defaultValue;
    return field;
}

size_t FieldLookup::hashOf(QStringView name)
{
    size_t h = 0;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const char16_t folded = u < 0x80 ? (u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u) : c.toCaseFolded().unicode();
        h = h * 31 + folded;
    }
    return h;
}

void FieldLookup::build(const QList<FieldDef> &fields)
{
    static std::atomic<quint64> lastId{0};
    m_id = ++lastId;
    m_recent = {};
#if defined(__SSE2__)
    m_blocks = {};
#endif
    m_last = 0;
    m_next = 0;
    m_names.clear();
    for (const FieldDef &field : fields)
        m_names.append(field.name);
    size_t size = 16;
    while (size < size_t(fields.size()) * 2)
        size *= 2;
    m_buckets.assign(size, 0);
    for (int i = 0; i < m_names.size(); ++i) {
        size_t slot = hashOf(m_names[i]) & (size - 1);
        while (m_buckets[slot] != 0) {
            if (QStringView(m_names[m_buckets[slot] - 1]).compare(m_names[i], Qt::CaseInsensitive) == 0)
                break; // a later duplicate name never wins over the first
            slot = (slot + 1) & (size - 1);
        }
        if (m_buckets[slot] == 0)
            m_buckets[slot] = i + 1;
    }
}

int FieldLookup::findAndKeep(QStringView name) const
{
    Recent &recent = m_recent[recentSlot(name)];
    if (m_buckets.empty())
        return -1;
    const size_t mask = m_buckets.size() - 1;
    for (size_t slot = hashOf(name) & mask; m_buckets[slot] != 0; slot = (slot + 1) & mask) {
        const int ordinal = m_buckets[slot] - 1;
        const QString &field = m_names[ordinal];
        // The name as the table spells it, else compared as the engine does.
        if ((field.size() == name.size() && std::equal(name.begin(), name.end(), field.begin()))
            || name.compare(field, Qt::CaseInsensitive) == 0) {
            const size_t kept = size_t(&recent - m_recent.data());
            keep(kept, name, ordinal);
            follow(kept);
            return ordinal;
        }
    }
    return -1;
}

} // namespace kz::db
