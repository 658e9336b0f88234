// The server engine: the layer's databases as databases of a PostgreSQL
// server, through libpq.
//
// Invariants:
// - A location is parsed by libpq: the suite hands it the location text
//   without its path, and the database name as a separate value. Names reach
//   SQL only as quoted identifiers; values only as bound parameters.
// - Every table carries a hidden row number, kz_rowid (an identity column),
//   which plays SQLite's rowid: bookmarks, row changes, writes of a recordset.
//   Tables and columns are created under lower-case names, so the unquoted
//   names of the layer's SQL dialect find them; the catalogue (kz_fields,
//   kz_indexes) keeps the names as the suite spelt them.
// - Text columns use the collation kz (ICU, case-insensitive, accents as a
//   tie-break); recordsets order their rows with compareText() itself, so a
//   table recordset walks and seeks exactly as on a file.
// - A statement that fails inside a transaction undoes only itself: writes
//   run inside a savepoint of their own (sent in one round trip), as SQLite
//   undoes a failed statement and keeps the transaction.
// - Round trips are the cost of a row: an Edit's lock and its Update share
//   one savepoint; outside a transaction the Update commits in its own round
//   trip, and inside one an Update nothing of the record can make fail goes
//   with the next round trip (ServerConnection::pendingWrite).
// - Workspace transactions are REPEATABLE READ: a write to a row another
//   connection committed since the transaction's snapshot fails with 3197,
//   as on a file. An Edit locks its row (SELECT ... FOR UPDATE, waiting the
//   busy timeout as lock_timeout, then 3260).
// - Exclusive and shared opens are session advisory locks of the database.
#include "server_p.h"
#include "location.h"
#include "text_compare.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QtEndian>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <numeric>
#include <optional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kz::db {

namespace {

constexpr qint64 kOpenLockKey = 0x4b5a4f50; // the advisory lock of an open
constexpr const char *kMaintenanceDatabase = "postgres";

// --- Results and errors -------------------------------------------------------------

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

int engineNumberForState(const QByteArray &state, const QString &message)
{
    static const QRegularExpression named(QStringLiteral("kz(\\d{4})"));
    if (state == "23505")
        return engine::kDuplicateKey;
    if (state == "23502")
        return engine::kRequiredField;
    if (state == "23514" || state == "P0001") {
        const QRegularExpressionMatch match = named.match(message);
        return match.hasMatch() ? match.captured(1).toInt() : engine::kTypeConversion;
    }
    if (state == "22001")
        return engine::kFieldTooSmall;
    if (state == "22003")
        return engine::kNumericOverflow;
    if (state.startsWith("22"))
        return engine::kTypeConversion;
    if (state == "40001")
        return engine::kDataChanged;
    if (state == "55P03" || state == "40P01" || state == "57014")
        return engine::kLockedByUser;
    if (state == "25006" || state == "42501")
        return engine::kReadOnlyObject;
    if (state == "42P01" || state == "42704")
        return engine::kObjectNotFound;
    if (state == "42P07")
        return engine::kTableExists;
    if (state == "3D000")
        return engine::kFileNotFound;
    if (state == "42P04")
        return engine::kDatabaseExists;
    if (state == "55006")
        return engine::kFileInUse;
    if (state.startsWith("08") || state.startsWith("57P"))
        return engine::kNetworkError;
    return 3000;
}

[[noreturn]] void throwConnectionError(PGconn *conn, const QString &context)
{
    const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    int number = engine::kNetworkError;
    if (message.contains(QLatin1String("does not exist")) && message.contains(QLatin1String("database")))
        number = engine::kFileNotFound;
    throw Error(number, QStringLiteral("The database server cannot be reached (%1): %2").arg(context, message));
}

// Throws for a failed result (or a lost connection).
void check(PGconn *conn, const PGresult *result, const QString &context = {})
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE)
        return;
    if (!result || PQstatus(conn) == CONNECTION_BAD) {
        if (PQstatus(conn) == CONNECTION_BAD)
            throwConnectionError(conn, context);
    }
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    QString message = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString::fromUtf8(PQerrorMessage(conn));
    if (const char *constraint = result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr)
        message += QLatin1Char(' ') + QString::fromUtf8(constraint);
    if (PQstatus(conn) == CONNECTION_BAD)
        throwConnectionError(conn, context);
    throw Error(engineNumberForState(state, message), context.isEmpty() ? message : context + QLatin1String(": ") + message);
}

Result execText(PGconn *conn, const char *sql)
{
    Result result(PQexec(conn, sql));
    check(conn, result.get());
    return result;
}

// A number for a table's lower-case name, the same for the whole process:
// what a connection tracks by row (locks, writes) is keyed by it.
int tableNumberOf(const QString &key)
{
    static std::mutex mutex;
    static QHash<QString, int> numbers;
    const std::lock_guard lock(mutex);
    const auto found = numbers.constFind(key);
    if (found != numbers.cend())
        return found.value();
    const int number = int(numbers.size());
    numbers.insert(key, number);
    return number;
}

QString serverIdentifier(const QString &name)
{
    return quoteIdentifier(name.toLower());
}

QByteArray hexBytes(const QByteArray &bytes)
{
    return "\\x" + bytes.toHex();
}

// A value as libpq sends it (text format); `isNull` when Null.
QByteArray parameterText(const Value &value, bool &isNull)
{
    isNull = false;
    switch (value.kind()) {
    case Value::Kind::Null: isNull = true; return {};
    case Value::Kind::Integer: return QByteArray::number(value.toLongLong());
    case Value::Kind::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return "NaN";
        if (std::isinf(d))
            return d > 0 ? "Infinity" : "-Infinity";
        // The shortest text that reads back as the same double: exact, and
        // several times quicker to write than seventeen digits, which take
        // the slow big-number path for most values.
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Value::Kind::Text: {
        QString text = value.toString();
        text.remove(QChar(0)); // the server's texts cannot hold NUL
        return text.toUtf8();
    }
    case Value::Kind::Binary: return hexBytes(value.toByteArray());
    }
    return {};
}

// The raw value of a result cell, by the column's type.
Value cellValue(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case 16: return Value(qint64(text[0] == 't' ? -1 : 0));    // bool
    case 20:
    case 21:
    case 23:
    case 26: return Value(QByteArray::fromRawData(text, length).toLongLong()); // integers, oid
    case 700:
    case 701:
    case 1700: {
        const QByteArray bytes = QByteArray::fromRawData(text, length);
        if (bytes == "NaN")
            return Value(std::nan(""));
        if (bytes == "Infinity" || bytes == "-Infinity")
            return Value(bytes.startsWith('-') ? -HUGE_VAL : HUGE_VAL);
        return Value(bytes.toDouble());
    }
    case 17: {                                                   // bytea, "\x..." in text format
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray copy(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return Value(copy);
    }
    default: return Value(QString::fromUtf8(text, length));
    }
}

// Whether a column of this type reads the same in binary format as in
// text: whole numbers, doubles, texts and bytes. Others (numeric, float4,
// dates, ...) are read as text.
bool binaryReadable(Oid type)
{
    switch (type) {
    case 16:   // bool
    case 17:   // bytea
    case 20:   // bigint
    case 21:   // smallint
    case 23:   // integer
    case 25:   // text
    case 26:   // oid
    case 701:  // double precision
    case 1043: // varchar
        return true;
    default: return false;
    }
}

bool binaryReadable(const PGresult *result)
{
    for (int column = 0; column < PQnfields(result); ++column)
        if (!binaryReadable(PQftype(result, column)))
            return false;
    return true;
}

// A big-endian 64-bit word of a binary cell, swapped inline (the generic
// swap of qendian.h is left as a call of its own).
[[gnu::always_inline]] inline quint64 bigEndianWord(const char *data)
{
    quint64 word;
    std::memcpy(&word, data, sizeof word);
    return __builtin_bswap64(word);
}

double binaryDouble(const char *data)
{
    const quint64 bits = bigEndianWord(data);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The raw value of a result cell in binary format (binaryReadable() types).
Value binaryCellValue(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char *data = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case 16: return Value(qint64(data[0] ? -1 : 0));
    case 20: return Value(qint64(bigEndianWord(data)));
    case 21: return Value(qint64(qFromBigEndian<qint16>(data)));
    case 23: return Value(qint64(qFromBigEndian<qint32>(data)));
    case 26: return Value(qint64(qFromBigEndian<quint32>(data)));
    case 701: return Value(binaryDouble(data));
    case 17: return Value(QByteArray(data, length));
    default: return Value(QString::fromUtf8(data, length));
    }
}

// A row number (bigint) of a result in either format.
[[gnu::always_inline]] inline qint64 rowidCell(const PGresult *result, int row, int column, bool binary)
{
    const char *data = PQgetvalue(result, row, column);
    return binary ? qint64(bigEndianWord(data)) : QByteArray::fromRawData(data, PQgetlength(result, row, column)).toLongLong();
}

// How a cell of a binary read goes straight into its field's kind: the
// texts, doubles and whole numbers of the layer's own tables. Other cells
// (text format, columns changed by hand) go through the general decoding.
enum class CellKind : unsigned char { Other, Text, Double, Long };

CellKind cellKind(const PGresult *result, int column, bool binary, FieldType type)
{
    if (!binary)
        return CellKind::Other;
    const Oid columnType = PQftype(result, column);
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: return columnType == 25 ? CellKind::Text : CellKind::Other;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Date: return columnType == 701 ? CellKind::Double : CellKind::Other;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return columnType == 20 ? CellKind::Long : CellKind::Other;
    default: return CellKind::Other;
    }
}

// A binary cell of a known kind other than Other, straight into its value.
[[gnu::always_inline]] inline Value readKnownCell(CellKind kind, const PGresult *result, int row, int column)
{
    if (kind == CellKind::Text) {
        // Empty or Null: only then is it asked which.
        const int length = PQgetlength(result, row, column);
        if (length == 0)
            return PQgetisnull(result, row, column) ? Value() : Value(QString());
        return Value(QString::fromUtf8(QByteArrayView(PQgetvalue(result, row, column), length)));
    }
    if (PQgetisnull(result, row, column))
        return {};
    const char *data = PQgetvalue(result, row, column);
    switch (kind) {
    case CellKind::Text: break;
    case CellKind::Double: return Value(binaryDouble(data));
    case CellKind::Long: return Value(qint64(bigEndianWord(data)));
    case CellKind::Other: break;
    }
    return {};
}

// A cell of a result as it came, compared without being decoded.
struct RawCell
{
    const char *data = nullptr;
    int length = -1; // -1: Null
    bool null() const { return length < 0; }
};

// A cell of a known kind other than Other as it came (rawCell()), into its
// value: what readKnownCell() gives of the same cell, without asking the
// result again.
[[gnu::always_inline]] inline Value rawCellValue(CellKind kind, RawCell cell)
{
    if (cell.null())
        return {};
    switch (kind) {
    case CellKind::Text: return cell.length == 0 ? Value(QString()) : Value(QString::fromUtf8(QByteArrayView(cell.data, cell.length)));
    case CellKind::Double: return Value(binaryDouble(cell.data));
    case CellKind::Long: return Value(qint64(bigEndianWord(cell.data)));
    case CellKind::Other: break;
    }
    return {};
}

// A field's value from a result cell whose kind is known (cellKind()).
Value readCellOf(CellKind kind, const PGresult *result, int row, int column, bool binary, FieldType type)
{
    if (kind != CellKind::Other)
        return readKnownCell(kind, result, row, column);
    return fieldValue(binary ? binaryCellValue(result, row, column) : cellValue(result, row, column), type);
}

// A field's value from a result cell in either format; a column of the
// field's own kind (the layer's tables in binary format) straight into it.
Value readCell(const PGresult *result, int row, int column, bool binary, FieldType type)
{
    return readCellOf(cellKind(result, column, binary, type), result, row, column, binary, type);
}

FieldType typeOfColumn(Oid type)
{
    switch (type) {
    case 16:
    case 20:
    case 21:
    case 23: return FieldType::Long;
    case 700:
    case 701:
    case 1700: return FieldType::Double;
    case 17: return FieldType::LongBinary;
    default: return FieldType::Memo;
    }
}

// The layer's SQL dialect in the server's spelling: "?" parameters become
// $1, $2..., quoted and bracketed names are folded to lower case (the names
// the tables were created under), "DELETE * FROM" loses its star.
QString serverSql(const QString &sql, int *parameterCount = nullptr)
{
    static const QRegularExpression deleteStar(QStringLiteral("^\\s*DELETE\\s+\\*\\s+FROM\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString source = sql;
    source.replace(deleteStar, QStringLiteral("DELETE FROM"));
    QString out;
    out.reserve(source.size() + 16);
    int parameters = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype end = source.indexOf(QLatin1Char('\''), i + 1);
            qsizetype stop = end < 0 ? source.size() - 1 : end;
            while (stop + 1 < source.size() && source[stop + 1] == QLatin1Char('\'')) { // '' inside a literal
                const qsizetype next = source.indexOf(QLatin1Char('\''), stop + 2);
                stop = next < 0 ? source.size() - 1 : next;
            }
            out += source.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const qsizetype end = source.indexOf(close, i + 1);
            const QString name = source.mid(i + 1, (end < 0 ? source.size() : end) - i - 1);
            out += serverIdentifier(name);
            i = end < 0 ? source.size() : end;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++parameters);
        } else {
            out += c;
        }
    }
    if (parameterCount)
        *parameterCount = parameters;
    return out;
}

QString serverType(FieldType type)
{
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: return QStringLiteral("text COLLATE kz");
    case FieldType::LongBinary: return QStringLiteral("bytea");
    case FieldType::Boolean:
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return QStringLiteral("bigint");
    default: return QStringLiteral("double precision");
    }
}

// The column definition, its constraints named after the engine number they raise.
QString columnSql(const FieldDef &field)
{
    const QString name = serverIdentifier(field.name);
    QString sql = name + QLatin1Char(' ') + serverType(field.type);
    if (field.required)
        sql += QLatin1String(" NOT NULL");
    if (!field.defaultValue.isNull())
        sql += QLatin1String(" DEFAULT ") + defaultLiteral(coerceForField(field, field.defaultValue), QLatin1String("'\\x%1'::bytea"));
    auto checkOf = [&](int number, const QString &condition) {
        sql += QStringLiteral(" CONSTRAINT %1 CHECK (%2)")
                   .arg(quoteIdentifier(QStringLiteral("kz%1 %2").arg(number).arg(field.name).left(63)), condition);
    };
    if (field.type == FieldType::Text && field.size > 0)
        checkOf(engine::kFieldTooSmall, QStringLiteral("length(%1) <= %2").arg(name).arg(field.size));
    if ((field.type == FieldType::Text || field.type == FieldType::Memo) && !field.allowZeroLength)
        checkOf(engine::kZeroLength, QStringLiteral("%1 <> ''").arg(name));
    if (field.type == FieldType::Byte)
        checkOf(engine::kNumericOverflow, QStringLiteral("%1 BETWEEN 0 AND 255").arg(name));
    if (field.type == FieldType::Integer)
        checkOf(engine::kNumericOverflow, QStringLiteral("%1 BETWEEN -32768 AND 32767").arg(name));
    if (field.type == FieldType::Long)
        checkOf(engine::kNumericOverflow, QStringLiteral("%1 BETWEEN -2147483648 AND 2147483647").arg(name));
    return sql;
}

// What every database of the layer holds besides the suite's tables.
constexpr const char *kCatalogue[] = {
    "CREATE TABLE kz_meta (key text PRIMARY KEY, value text)",
    "CREATE TABLE kz_fields (table_name text NOT NULL, position integer NOT NULL, name text NOT NULL,"
    " type integer NOT NULL, size integer NOT NULL, required integer NOT NULL, allow_zero_length integer NOT NULL,"
    " default_value text, attributes integer NOT NULL, PRIMARY KEY (table_name, position))",
    "CREATE TABLE kz_indexes (table_name text NOT NULL, position integer NOT NULL, name text NOT NULL,"
    " engine_name text NOT NULL UNIQUE, fields text NOT NULL, is_primary integer NOT NULL,"
    " is_unique integer NOT NULL, PRIMARY KEY (table_name, position))",
    "CREATE SEQUENCE kz_names",
    // Jet's LIKE: * ? # [a-z] [!a-z], without regard to case.
    R"(CREATE FUNCTION kz_like_regex(pattern text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
    result text := '^';
    i integer := 1;
    n integer := length(pattern);
    c text;
    j integer;
    members text;
BEGIN
    WHILE i <= n LOOP
        c := substr(pattern, i, 1);
        IF c = '*' THEN
            result := result || '.*';
        ELSIF c = '?' THEN
            result := result || '.';
        ELSIF c = '#' THEN
            result := result || '[0-9]';
        ELSIF c = '[' AND strpos(substr(pattern, i + 1), ']') > 0 THEN
            j := strpos(substr(pattern, i + 1), ']');
            members := replace(replace(substr(pattern, i + 1, j - 1), '\', '\\'), '^', '\^');
            IF left(members, 1) = '!' THEN
                result := result || '[^' || substr(members, 2) || ']';
            ELSE
                result := result || '[' || members || ']';
            END IF;
            i := i + j;
        ELSE
            result := result || regexp_replace(c, '([.^$|()\\\[\]{}*+?])', '\\\1', 'g');
        END IF;
        i := i + 1;
    END LOOP;
    RETURN result || '$';
END
$f$)",
    "CREATE FUNCTION kz_like(pattern text, value text) RETURNS boolean LANGUAGE sql IMMUTABLE AS"
    " $f$ SELECT lower(value COLLATE \"und-x-icu\") ~ kz_like_regex(lower(pattern COLLATE \"und-x-icu\")) $f$",
    // round(x, digits) as SQLite has it for floating numbers.
    "CREATE FUNCTION round(value double precision, digits integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS"
    " $f$ SELECT round(value::numeric, digits)::double precision $f$",
};

// The collation of the layer's texts: case-insensitive, accents as a
// tie-break, ligatures as their two letters. ICU's root order counts œ as oe
// already; æ and ß are told apart from ae and ss unless tailored, which needs
// a server of version 16 or later.
const char *collationSql(PGconn *conn)
{
    return PQserverVersion(conn) >= 160000
               ? "CREATE COLLATION kz (provider = icu, locale = 'und-u-ks-level2', deterministic = false,"
                 " rules = '&ae<<<æ<<<Æ &AE<<<Æ &ss<<<ß &SS<<<ẞ')"
               : "CREATE COLLATION kz (provider = icu, locale = 'und-u-ks-level2', deterministic = false)";
}

// --- Connections --------------------------------------------------------------------

PGconn *connectTo(const ServerLocation &location, const QString &database)
{
    const QByteArray server = location.server.toUtf8();
    const QByteArray name = (database.isEmpty() ? QString::fromLatin1(kMaintenanceDatabase) : database).toUtf8();
    const char *keywords[] = {"dbname", "dbname", "application_name", "client_encoding", nullptr};
    const char *values[] = {server.constData(), name.constData(), "kz", "UTF8", nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 1);
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr); // the server's notices are not the user's business
    if (PQstatus(conn) != CONNECTION_OK) {
        try {
            throwConnectionError(conn, location.text().isEmpty() ? location.server : ServerLocation{location.server, database}.text());
        } catch (...) {
            PQfinish(conn);
            throw;
        }
    }
    return conn;
}

struct ConnectionCloser
{
    void operator()(PGconn *conn) const { PQfinish(conn); }
};
using Conn = std::unique_ptr<PGconn, ConnectionCloser>;

Conn maintenanceConnection(const ServerLocation &location)
{
    return Conn(connectTo(location, {}));
}

Result execParams(PGconn *conn, const QString &sql, const QList<QByteArray> &params, const QString &context = {})
{
    const QByteArray text = sql.toUtf8();
    std::vector<const char *> values;
    for (const QByteArray &param : params)
        values.push_back(param.constData());
    Result result(PQexecParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    check(conn, result.get(), context);
    return result;
}

ServerLocation requireDatabase(const QString &text)
{
    ServerLocation location = ServerLocation::parse(text);
    if (location.database.isEmpty())
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' names no database").arg(text));
    return location;
}

// --- Recordsets -------------------------------------------------------------------------

struct ServerRow
{
    qint64 rowid = 0;
    quint64 generation = 0;
    int slot = -1;       // its place in the table's columns
    bool deleted = false;
    QList<Value> values; // the whole row, or empty while its fields stand in those columns
};
static_assert(sizeof(ServerRow) <= 48, "a table of many rows holds one of these a row");

// One read of some fields of every row of a store: the server's result,
// kept as it came, its cells decoded when asked.
struct StoredCells
{
    Result result;
    bool binary = false;
    std::vector<int> rowOfSlot; // the result's row of each slot, -1 when missing; empty: the slot itself
    int rowOf(int slot) const { return rowOfSlot.empty() ? slot : rowOfSlot[size_t(slot)]; }
};

struct StoredColumn
{
    std::shared_ptr<const StoredCells> cells; // null until read
    int column = 0;                           // in the cells' result
    std::vector<Value> values;                // by slot, once decoded whole (the keys a seek compares)
    CellKind kind = CellKind::Other;          // how its cells read, found once
    // The cells' result when its rows are the slots and its cells of a
    // known kind: a read goes straight to readKnownCell().
    const PGresult *direct = nullptr;
    // By slot, the cells of a direct column as the load fetched them all
    // (the keys of a walk, which the load compares row by row): a read
    // takes the cell from here without asking the result.
    std::vector<RawCell> raw;
    // How a read of a published record takes a cell of this column, worked
    // out whenever the above change (settle()), so that the read makes one
    // choice.
    enum class Straight : unsigned char { Otherwise, KeptLong, KeptDouble, KeptText, ResultLong, ResultDouble, ResultText };
    Straight straight = Straight::Otherwise;

    StoredColumn() = default;
    StoredColumn(std::shared_ptr<const StoredCells> read, int inResult, FieldType type)
        : cells(std::move(read)), column(inResult), kind(cellKind(cells->result.get(), inResult, cells->binary, type)),
          direct(kind != CellKind::Other && cells->rowOfSlot.empty() ? cells->result.get() : nullptr)
    {
        settle();
    }
    void settle()
    {
        const bool kept = !raw.empty();
        switch (direct ? kind : CellKind::Other) {
        case CellKind::Long: straight = kept ? Straight::KeptLong : Straight::ResultLong; break;
        case CellKind::Double: straight = kept ? Straight::KeptDouble : Straight::ResultDouble; break;
        case CellKind::Text: straight = kept ? Straight::KeptText : Straight::ResultText; break;
        case CellKind::Other: straight = Straight::Otherwise; break;
        }
    }
};

// The fields of a table's rows, read a column at a time for every row when
// first asked: a table of many fields scanned for a few of them reads those
// only. A field is decoded when read: a scan decodes each value it reads
// once, straight from the server's result. Slots are in the order of the
// first read.
struct ColumnStore
{
    std::vector<qint64> rowids;        // by slot
    std::vector<StoredColumn> columns; // by field ordinal
    std::vector<char> read;            // by field ordinal
    std::vector<char> gone;            // by slot: missing from a later read
    int wholeRows = 0;                 // rows asked whole before every column was read
    quint64 snapshot = 0; // every column read in this transaction (ServerConnection::snapshot()), or 0

    Value cell(int ordinal, int slot, FieldType type) const
    {
        const StoredColumn &column = columns[size_t(ordinal)];
        if (!column.values.empty())
            return column.values[size_t(slot)];
        const int row = column.cells->rowOf(slot);
        return row < 0 ? Value() : readCellOf(column.kind, column.cells->result.get(), row, column.column, column.cells->binary, type);
    }

    // A field decoded for every row at once, for the many reads of a search.
    void decodeWhole(int ordinal, FieldType type)
    {
        StoredColumn &column = columns[size_t(ordinal)];
        if (rowids.empty() || !column.values.empty() || !column.cells)
            return;
        std::vector<Value> values;
        values.reserve(rowids.size());
        for (int slot = 0; slot < int(rowids.size()); ++slot)
            values.push_back(cell(ordinal, slot, type));
        column.values = std::move(values);
        column.cells.reset();
        column.direct = nullptr;
        column.raw = {};
        column.settle();
    }

    // The slots in row-number order (the order later reads come in), made
    // when first asked.
    const std::vector<int> &slotsByRowid()
    {
        if (bySlotRowid.size() != rowids.size()) {
            bySlotRowid.resize(rowids.size());
            std::iota(bySlotRowid.begin(), bySlotRowid.end(), 0);
            if (!std::is_sorted(rowids.begin(), rowids.end()))
                std::sort(bySlotRowid.begin(), bySlotRowid.end(), [this](int a, int b) { return rowids[size_t(a)] < rowids[size_t(b)]; });
        }
        return bySlotRowid;
    }

private:
    std::vector<int> bySlotRowid;
};

struct ServerRows
{
    QString sql;          // the query (dialect), or empty for a table
    Params params;
    QString baseTable;    // the table written through, empty when not updatable
    QStringList baseColumns;
    QString selectList;   // baseColumns as the server names them, made once
    QString tableKey;     // baseTable in lower case, made once
    int tableNumber = -1; // tableKey's number (tableNumberOf), taken once
    // The statements of an Edit's lock and of the last Update, made once
    // (the lock's prepared name, valid while the connection's preparedEpoch
    // is `lockEpoch`).
    QByteArray lockStatement;
    QByteArray keepingLockStatement; // the lock of a record held as stored: the row number alone
    quint64 lockEpoch = 0;
    std::vector<int> updateOrdinals;
    QString updateSql;
    std::vector<int> insertOrdinals; // the fields of the last AddNew, and its statement
    QString insertSql;
    std::vector<ServerRow> rows;
    std::shared_ptr<ColumnStore> store; // a table's fields, by column
    int live = 0;
    quint64 rowsetGeneration = 0;
    // The recordsets walking these rows (a recordset and its clones), each
    // by an index into `rows`: rows read again or put in between move them.
    // Held in place for a recordset and a clone: a table opened takes no
    // allocation for it.
    QVarLengthArray<class ServerRecordset *, 2> walkers;
};

int compareValues(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    if (a.kind() == Value::Kind::Text && b.kind() == Value::Kind::Text)
        return text::compareText(a.toString(), b.toString());
    if (a.isNumber() && b.isNumber()) {
        // A whole number as a double without a call: keys of whole numbers
        // are compared at every step of a seek.
        const auto number = [](const Value &v) { return v.kind() == Value::Kind::Integer ? double(v.toLongLong()) : v.toDouble(); };
        const double x = number(a), y = number(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.kind() == Value::Kind::Binary || b.kind() == Value::Kind::Binary) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.isNumber() ? -1 : 1; // numbers before texts, as SQLite orders them
}

// A cell's length is 0 when it is Null: only then is it asked whether it is.
RawCell rawCell(const PGresult *result, int row, int column)
{
    const int length = PQgetlength(result, row, column);
    if (length == 0 && PQgetisnull(result, row, column))
        return {};
    return {PQgetvalue(result, row, column), length};
}

// The cells of a column, every row's, as they came.
[[gnu::noinline]] std::vector<RawCell> rawCells(const PGresult *result, int column, int count)
{
    // Filled where nothing else can see it, then moved out: the caller's
    // vector, filled in place, would be read again after every call to the
    // result.
    std::vector<RawCell> cells;
    cells.reserve(size_t(count));
    for (int row = 0; row < count; ++row)
        cells.push_back(rawCell(result, row, column));
    return std::vector<RawCell>(std::move(cells));
}

// Whether two cells hold the same bytes: compared eight at a time, the
// last word ending where the cells end (a key is short; a call to memcmp
// cost more than the comparison).
[[gnu::always_inline]] inline bool sameBytes(const char *a, const char *b, size_t length)
{
    if (length < 8)
        return std::memcmp(a, b, length) == 0;
    quint64 x, y;
    for (size_t at = 0; at + 8 < length; at += 8) {
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, a + length - 8, 8);
    std::memcpy(&y, b + length - 8, 8);
    return x == y;
}

template <typename Number>
int compareNumbers(Number x, Number y)
{
    return x < y ? -1 : x > y ? 1 : 0;
}

// compareValues() of two cells (rowA's `a`, rowB's `b`) of one column of a
// result: equal bytes are equal values, read no further; the texts, doubles
// and whole numbers of a binary read compare as they came.
[[gnu::noinline]] int compareCells(const PGresult *result, int rowA, const RawCell &a, int rowB, const RawCell &b, int column,
                                   CellKind kind, bool binary, FieldType type)
{
    if (a.null() || b.null())
        return a.null() == b.null() ? 0 : a.null() ? -1 : 1;
    if (a.length == b.length && sameBytes(a.data, b.data, size_t(a.length)))
        return 0;
    switch (kind) {
    case CellKind::Text: return text::compareUtf8Text(a.data, a.length, b.data, b.length);
    case CellKind::Double: return compareNumbers(binaryDouble(a.data), binaryDouble(b.data));
    case CellKind::Long: return compareNumbers(double(qint64(bigEndianWord(a.data))), double(qint64(bigEndianWord(b.data))));
    case CellKind::Other: break;
    }
    return compareValues(readCell(result, rowA, column, binary, type), readCell(result, rowB, column, binary, type));
}

// A row for each row of `result`, its slot its place there, with its row
// number (the result's column 0), in one walk; the row numbers also into
// `rowids`. A call of its own, so that the walk keeps its few values at hand.
[[gnu::noinline]] void makeRows(std::vector<ServerRow> &rows, qint64 *rowids, const PGresult *result, int count, bool binary,
                                quint64 generation)
{
    rows.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        const qint64 rowid = rowidCell(result, r, 0, binary);
        rowids[r] = rowid;
        // Made in place: a row made aside and moved in leaves an empty
        // list to destroy, a call a row.
        ServerRow &row = rows.emplace_back();
        row.rowid = rowid;
        row.generation = generation;
        row.slot = r;
    }
}

// The cells of a key column, every row's, as they came (rawCells()).
struct KeyCells
{
    CellKind kind;
    FieldType type;
    std::vector<RawCell> cells; // by row of the result (its slot)
};

// Rows made in the order of `result` (row r from its row r), with their key
// cells in `key` (the result's columns 1, 2...): each row is checked
// against the one before, on the cells as they came (equal bytes are equal
// values). Rows of equal keys come in the server's order (an index walk
// gives them as they stand in the table): each such run is put in
// row-number order here, which needs no key decoded. False at the first
// row found before the one before it, the rest left as they are. A call
// of its own, so that the walk keeps its few values at hand.
[[gnu::noinline]] bool orderRunsByRowid(std::vector<ServerRow> &rows, const std::vector<KeyCells> &key, const PGresult *result,
                                        bool binary)
{
    const int count = int(rows.size());
    const KeyCells *const first = key.data(), *const last = first + key.size();
    int run = 0; // the first row of the current run of equal keys
    bool runOrdered = true;
    for (int r = 1; r < count; ++r) {
        int c = 0;
        for (const KeyCells *cell = first; cell != last; ++cell) {
            const RawCell a = cell->cells[size_t(r) - 1], b = cell->cells[size_t(r)];
            if (a.null() || b.null()) [[unlikely]]
                c = compareCells(result, r - 1, a, r, b, int(cell - first) + 1, cell->kind, binary, cell->type);
            // Two whole numbers compare at once, and equal bytes are equal
            // values (as compareCells() has them).
            else if (cell->kind == CellKind::Long)
                c = compareNumbers(double(qint64(bigEndianWord(a.data))), double(qint64(bigEndianWord(b.data))));
            else if (a.length != b.length || !sameBytes(a.data, b.data, size_t(a.length)))
                c = compareCells(result, r - 1, a, r, b, int(cell - first) + 1, cell->kind, binary, cell->type);
            if (c != 0)
                break;
        }
        if (c > 0) [[unlikely]]
            return false;
        if (c == 0) {
            runOrdered = runOrdered && rows[size_t(r) - 1].rowid < rows[size_t(r)].rowid;
            continue;
        }
        if (!runOrdered) [[unlikely]]
            std::sort(rows.begin() + run, rows.begin() + r, [](const ServerRow &x, const ServerRow &y) { return x.rowid < y.rowid; });
        run = r;
        runOrdered = true;
    }
    if (!runOrdered)
        std::sort(rows.begin() + run, rows.end(), [](const ServerRow &x, const ServerRow &y) { return x.rowid < y.rowid; });
    return true;
}

} // namespace

Value fieldValue(Value raw, FieldType type)
{
    if (raw.isNull())
        return raw;
    switch (type) {
    case FieldType::Boolean: return Value(qint64(raw.toDouble() != 0 ? -1 : 0));
    case FieldType::Single: return Value(double(float(raw.toDouble())));
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Date:
        if (raw.kind() != Value::Kind::Double)
            return Value(raw.toDouble());
        break;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        if (raw.kind() != Value::Kind::Integer)
            return Value(raw.toLongLong());
        break;
    case FieldType::Text:
        if (raw.kind() != Value::Kind::Text)
            return Value(raw.toString());
        break;
    default: break;
    }
    return raw; // of its field's kind already: moved, not copied
}

// --- ServerLocation ------------------------------------------------------------------------

ServerLocation ServerLocation::parse(const QString &location)
{
    static const QRegularExpression form(QStringLiteral("^(postgres(?:ql)?):/+([^/?]*)(/[^?]*)?(\\?.*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(location.trimmed());
    if (!match.hasMatch())
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' is not a server location").arg(location));
    ServerLocation parsed;
    parsed.server = match.captured(1).toLower() + QStringLiteral("://") + match.captured(2) + match.captured(4);
    QString path = match.captured(3);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    parsed.database = QUrl::fromPercentEncoding(path.toUtf8());
    return parsed;
}

QString ServerLocation::text() const
{
    const qsizetype query = server.indexOf(QLatin1Char('?'));
    const QString base = query < 0 ? server : server.left(query);
    const QString options = query < 0 ? QString() : server.mid(query);
    const QByteArray encoded = QUrl::toPercentEncoding(database, "/");
    return base + QLatin1Char('/') + QString::fromUtf8(encoded) + options;
}

// --- ServerConnection -------------------------------------------------------------------------

struct ServerConnection;

// This process's open connections, by database (server and name).
std::vector<ServerConnection *> &openConnections()
{
    static auto *connections = new std::vector<ServerConnection *>;
    return *connections;
}

// The server sessions this process closed lately, by server and database:
// a closed session's server process ends a moment after, and is not a user
// of the database for the folder operations (the server waits for it).
struct ClosedSession
{
    QString server;
    QString database;
    int pid = 0;
};
std::vector<ClosedSession> &closedSessions()
{
    static auto *sessions = new std::vector<ClosedSession>;
    return *sessions;
}

struct ServerConnection final : Connection
{
    ServerConnection() { openConnections().push_back(this); }
    ~ServerConnection() override
    {
        closeConnection();
        auto &list = openConnections();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    PGconn *conn = nullptr;
    ServerLocation location;
    quint64 rowsetGeneration = 1; // grows when rows are added or removed, or keys change
    // The rows locked by the transaction, each with the order it was locked
    // in: a rollback to a savepoint drops the server's locks taken since,
    // so those rows leave the list with them (lockMarks: the last order
    // before each open level or savepoint of the layer's).
    QHash<std::pair<int, qint64>, quint64> lockedRows; // by table number (tableNumberOf) and row
    quint64 lockOrder = 0;
    std::vector<quint64> lockMarks;
    QHash<QString, QByteArray> prepared;             // statement names by SQL and parameter kinds
    quint64 preparedEpoch = 1;                       // grows when statements of `prepared` are dropped
    int nextStatement = 0;
    QHash<Oid, QString> tableNamesByOid;
    // The fields recordsets of a table (by lower-case name) asked one at a
    // time: the next reads of that table's rows take them along.
    QHash<QString, QStringList> columnsAsked;
    static constexpr qsizetype kMaxColumnsAsked = 16;
    QSet<QString> textTables; // tables (lower case) with a column binary results do not carry: read as text
    struct RowWatch
    {
        QString table;
        std::vector<qint64> rows;
        bool unknown = true;
    };
    std::vector<RowWatch> rowWatches;
    // The writes of single rows by a recordset's own Update (UPDATE … WHERE
    // kz_rowid = ?): a row cached by another recordset stays valid across
    // the ones that wrote other rows, instead of being read again after any
    // write. Every generation in (rowWritesBase, rowWritesUpTo] was such a
    // write, and rowWrites holds each written row's last generation.
    quint64 rowWritesBase = 0;
    quint64 rowWritesUpTo = 0;
    QHash<std::pair<int, qint64>, quint64> rowWrites; // by table number and row
    static constexpr qsizetype kMaxRowWrites = 1 << 20;

    bool isConnected() const override { return conn != nullptr; }

    // A write of one row of `table` by its row number (an Update of
    // `editor`'s): the number of rows it changed. `certain`: nothing of the
    // record can make it fail (see pendWrite()).
    int runRowWrite(const QString &sql, const Params &params, int table, qint64 rowid, const RecordsetState *editor,
                    bool certain)
    {
        flushDeferred();
        const quint64 before = generation;
        if (before != rowWritesUpTo) { // something else was written since the last row write
            rowWritesBase = before;
            rowWrites.clear();
        }
        int changes = 1;
        if (!inEditSavepoint(editor, table, rowid)) {
            Result result = run(sql, params, true);
            changes = changesOf(result.get());
        } else if (editTransactionOwner == editor) {
            changes = writeAndCommit(sql, params);
        } else if (certain && level > 0 && !editTransactionOwner && tablesWritten.contains(table)) {
            pendWrite(sql, params);
        } else {
            Result result = runInEditSavepoint(sql, params);
            changes = changesOf(result.get());
        }
        if (changes > 0 && inTransaction())
            tablesWritten.insert(table);
        if (generation == before + 1 && rowWrites.size() < kMaxRowWrites) {
            rowWritesUpTo = generation;
            rowWrites.insert({table, rowid}, generation);
        } else {
            rowWritesUpTo = 0;
        }
        return changes;
    }

    // Whether a row of `table` read at `readAt` still holds what is stored.
    bool rowCurrent(int table, qint64 rowid, quint64 readAt) const
    {
        if (readAt == generation)
            return true;
        return readAt >= rowWritesBase && generation == rowWritesUpTo && rowWrites.value({table, rowid}, 0) <= readAt;
    }

    void closeConnection() override
    {
        if (!conn)
            return;
        for (RecordsetState *recordset : recordsets)
            recordset->detachCursor();
        closeRecordsets();
        auto &closed = closedSessions();
        if (closed.size() >= 64)
            closed.erase(closed.begin());
        closed.push_back({location.server, location.database, PQbackendPID(conn)});
        PQfinish(conn); // the server rolls back what is pending and drops the session's locks
        conn = nullptr;
        prepared.clear();
        ++preparedEpoch;
        editSavepoint.reset();
        pendingWrite.reset();
        failedWrite.reset();
        lockedRows.clear();
        lockMarks.clear();
        tablesWritten.clear();
        rowWatches.clear();
        writesPending = false;
        editTransactionOwner = nullptr;
        ++lockEpoch;
        if (workspace) {
            auto &list = workspace->databases;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        tables.clear();
    }

    bool inTransaction() const { return PQtransactionStatus(conn) != PQTRANS_IDLE; }

    // The workspace transaction rows are read in, or 0 outside one. Its
    // snapshot (REPEATABLE READ) shows every row as it stood when the
    // transaction began, with this connection's own writes: a row read in
    // it and locked in it is still as read (a change since by another user
    // makes the lock fail with 3197), unless this connection wrote it since.
    quint64 transactionSerial = 0;
    quint64 snapshot() const { return level > 0 && !editTransactionOwner && inTransaction() ? transactionSerial : 0; }

    // --- Statements ---------------------------------------------------------------
    // The name of a statement of the dialect prepared on this connection.
    QByteArray preparedName(const QString &sql, const Params &params)
    {
        const QByteArray kinds = parameterKinds(params);
        // A recordset writes row after row by the same statement, the very
        // text it keeps: it is known by the text's place in memory, which
        // the last one held here keeps alive (and, shared, unchanged),
        // instead of by a key made and hashed from the whole text.
        if (lastPrepared.epoch == preparedEpoch && sql.constData() == lastPrepared.sql.constData()
            && sql.size() == lastPrepared.sql.size() && kinds == lastPrepared.kinds)
            return lastPrepared.name;
        const QString key = preparedKey(sql, kinds);
        QByteArray name = prepared.value(key);
        if (name.isEmpty()) {
            int count = 0;
            const QByteArray text = serverSql(sql, &count).toUtf8();
            if (count != params.size())
                throw Error(3061, QStringLiteral("Expected %1 parameters, got %2").arg(count).arg(params.size()));
            std::vector<Oid> types;
            for (const Value &param : params)
                types.push_back(param.kind() == Value::Kind::Binary ? 17 : 0);
            name = "kz" + QByteArray::number(++nextStatement);
            settle();
            if (!inTransaction()) {
                Result result(PQprepare(conn, name.constData(), text.constData(), int(types.size()), types.data()));
                check(conn, result.get());
            } else {
                // A statement the server refuses must not end the transaction.
                if (PQenterPipelineMode(conn) != 1)
                    throwConnectionError(conn, location.text());
                PQsendQueryParams(conn, "SAVEPOINT kz_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
                PQsendPrepare(conn, name.constData(), text.constData(), int(types.size()), types.data());
                PQsendQueryParams(conn, "RELEASE kz_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
                PQpipelineSync(conn);
                Result results[3];
                for (Result &result : results) {
                    result.reset(PQgetResult(conn));
                    while (PGresult *more = PQgetResult(conn))
                        PQclear(more);
                }
                Result sync(PQgetResult(conn));
                PQexitPipelineMode(conn);
                if (!sync)
                    throwConnectionError(conn, location.text());
                if (!succeeded(results[1]) && PQstatus(conn) == CONNECTION_OK)
                    Result(PQexec(conn, "ROLLBACK TO kz_statement; RELEASE kz_statement"));
                for (const Result &result : results)
                    check(conn, result.get());
            }
            prepared.insert(key, name);
        }
        // Only a text that owns its memory is known by its place: one made
        // over memory of another's (fromRawData), which has no capacity of
        // its own, could change under it.
        if (sql.capacity() > 0)
            lastPrepared = LastPrepared{sql, kinds, name, preparedEpoch};
        return name;
    }

    // What a statement is prepared for besides its text: which parameters are bytes.
    static QByteArray parameterKinds(const Params &params)
    {
        QByteArray kinds;
        for (const Value &param : params)
            kinds += param.kind() == Value::Kind::Binary ? 'b' : '.';
        return kinds;
    }
    static QString preparedKey(const QString &sql, const QByteArray &kinds)
    {
        return sql + QLatin1Char('\x01') + QString::fromLatin1(kinds);
    }

    // The statement preparedName() gave last, valid while no statement was dropped since.
    struct LastPrepared
    {
        QString sql;
        QByteArray kinds;
        QByteArray name;
        quint64 epoch = 0;
    };
    LastPrepared lastPrepared;

    // A statement's parameters as libpq takes them: `texts` keeps the bytes.
    static std::vector<const char *> parameterValues(const Params &params, std::vector<QByteArray> &texts)
    {
        texts.assign(size_t(params.size()), QByteArray());
        std::vector<const char *> values(size_t(params.size()));
        for (int i = 0; i < params.size(); ++i) {
            bool isNull = false;
            texts[size_t(i)] = parameterText(params[i], isNull);
            values[size_t(i)] = isNull ? nullptr : texts[size_t(i)].constData();
        }
        return values;
    }

    // Runs a statement of the dialect with its parameters; inside a
    // transaction it undoes only itself when it fails (a read as well: a
    // failed statement would otherwise end the server's transaction). Its
    // rows come in text format, or in binary when `binary` (readCell()).
    Result run(const QString &sql, const Params &params, bool write, bool binary = false)
    {
        Q_ASSERT_X(!readingRows, "ServerConnection::run", "a statement run while Database::readRows hands rows over");
        flushDeferredBefore(sql);
        closeEditSavepoint();
        const QByteArray name = preparedName(sql, params);
        std::vector<QByteArray> texts;
        const std::vector<const char *> values = parameterValues(params, texts);
        if (write)
            ++generation;
        if (!inTransaction()) {
            settle();
            Result result(PQexecPrepared(conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, binary ? 1 : 0));
            if (PQresultStatus(result.get()) == PGRES_FATAL_ERROR && QByteArray(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) == "0A000"
                && !inTransaction()) {
                // Another connection changed the table's columns: prepared again.
                Result(PQexec(conn, ("DEALLOCATE " + name).constData()));
                prepared.remove(preparedKey(sql, parameterKinds(params)));
                ++preparedEpoch;
                forgetSchema();
                return run(sql, params, write, binary);
            }
            check(conn, result.get());
            return result;
        }
        return runInSavepoint(name, values, binary ? 1 : 0);
    }

    // A statement of a round trip: a prepared one with its parameters, or a
    // plain text without; its results in text (0) or binary (1) format.
    struct PipelineStatement
    {
        QByteArray statement;
        const std::vector<const char *> *values = nullptr;
        int resultFormat = 0;
    };

    // Sends `statements` in one round trip and reads their results; the
    // statements after a failed one are not run. A pending write goes first.
    std::vector<Result> pipeline(const std::vector<PipelineStatement> &statements)
    {
        if (failedWrite)
            throw *failedWrite;
        std::optional<PendingWrite> write = std::exchange(pendingWrite, std::nullopt);
        std::vector<QByteArray> writeTexts;
        const std::vector<const char *> writeValues = write ? parameterValues(write->params, writeTexts) : std::vector<const char *>();
        std::vector<PipelineStatement> sent;
        if (write) {
            sent.push_back({write->statement, &writeValues});
            sent.push_back({"RELEASE kz_edit", nullptr});
        }
        sent.insert(sent.end(), statements.begin(), statements.end());
        std::vector<Result> results(sent.size());
        try {
            if (PQenterPipelineMode(conn) != 1)
                throwConnectionError(conn, location.text());
            for (const auto &[statement, values, resultFormat] : sent) {
                if (values)
                    PQsendQueryPrepared(conn, statement.constData(), int(values->size()), values->data(), nullptr, nullptr,
                                        resultFormat);
                else
                    PQsendQueryParams(conn, statement.constData(), 0, nullptr, nullptr, nullptr, nullptr, resultFormat);
            }
            PQpipelineSync(conn);
            for (Result &result : results) {
                result.reset(PQgetResult(conn));
                while (PGresult *more = PQgetResult(conn))
                    PQclear(more);
            }
            Result sync(PQgetResult(conn));
            PQexitPipelineMode(conn);
            if (!sync)
                throwConnectionError(conn, location.text());
            if (write) {
                check(conn, results[0].get());
                check(conn, results[1].get());
            }
        } catch (const Error &error) {
            if (write)
                writeFailed(error);
            throw;
        }
        if (write)
            results.erase(results.begin(), results.begin() + 2);
        return results;
    }

    // --- An Update's write sent with the next round trip ---------------------------------
    // In a transaction, the Update of the row its Edit has just locked, whose
    // write nothing of the record can make fail (no key of a unique index
    // changed, values the table's checks accept, a table this transaction
    // has written already), is not waited for: its statement and the release
    // of the Edit's savepoint go first in the next round trip (the next
    // Edit's lock, the commit, any other statement). Should it fail all the
    // same (the server gone, out of space), the operation that sent it fails
    // with that error, and so does every use of the connection but a
    // rollback: the transaction can no longer commit.
    struct PendingWrite
    {
        QByteArray statement; // prepared
        Params params;
    };
    std::optional<PendingWrite> pendingWrite;
    std::optional<Error> failedWrite;
    QSet<int> tablesWritten; // by number: written by the transaction, which holds their write lock

    void pendWrite(const QString &sql, const Params &params)
    {
        const QByteArray name = preparedName(sql, params);
        ++generation;
        editSavepoint.reset(); // released with the write
        pendingWrite = PendingWrite{name, params};
    }

    void writeFailed(const Error &error)
    {
        failedWrite = error;
        rowsUnknown();
        ++rowsetGeneration;
    }

    // Sends the pending write on its own, before a use of the connection
    // that cannot take it along.
    void settle()
    {
        if (failedWrite)
            throw *failedWrite;
        if (pendingWrite)
            pipeline({});
    }

    // The Update of a record its Edit locked outside a transaction: the
    // write, the release of the Edit's savepoint and the commit of the
    // Edit's own transaction in one round trip. A failed write leaves
    // nothing written and the transaction ended.
    int writeAndCommit(const QString &sql, const Params &params)
    {
        const QByteArray name = preparedName(sql, params);
        std::vector<QByteArray> texts;
        const std::vector<const char *> values = parameterValues(params, texts);
        ++generation;
        editSavepoint.reset();
        editTransactionOwner = nullptr;
        std::vector<Result> results;
        try {
            results = pipeline({{name, &values}, {"RELEASE kz_edit", nullptr}, {"COMMIT", nullptr}});
        } catch (...) {
            transactionEnded();
            throw;
        }
        const bool written = succeeded(results[0]) && succeeded(results[1]) && succeeded(results[2]);
        if (!written) {
            if (PQstatus(conn) == CONNECTION_OK && inTransaction())
                Result(PQexec(conn, "ROLLBACK"));
            rowsUnknown();
            ++rowsetGeneration;
        }
        transactionEnded();
        for (const Result &result : results)
            check(conn, result.get());
        return changesOf(results[0].get());
    }

    static bool succeeded(const Result &result)
    {
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

    Result runInSavepoint(const QByteArray &name, const std::vector<const char *> &values, int resultFormat = 0)
    {
        std::vector<Result> results
            = pipeline({{"SAVEPOINT kz_statement", nullptr}, {name, &values, resultFormat}, {"RELEASE kz_statement", nullptr}});
        if (!succeeded(results[1])) {
            if (PQstatus(conn) == CONNECTION_OK)
                Result(PQexec(conn, "ROLLBACK TO kz_statement; RELEASE kz_statement"));
            rowsUnknown();
            ++rowsetGeneration;
            check(conn, results[0].get());
            check(conn, results[1].get());
        }
        check(conn, results[2].get());
        return std::move(results[1]);
    }

    // Every row of a statement of the dialect without parameters, read
    // through a cursor: the server then plans for the first rows and walks
    // an index that gives the statement's order, where a plain statement's
    // plan, counting on reading every row, sorts the whole table. One round
    // trip either way; inside a transaction a failure undoes only itself.
    Result readAll(const QString &sql, bool binary)
    {
        Q_ASSERT_X(!readingRows, "ServerConnection::readAll", "a statement run while Database::readRows hands rows over");
        flushDeferredBefore(sql);
        closeEditSavepoint();
        int count = 0;
        const QByteArray declare = "DECLARE kz_rows NO SCROLL CURSOR FOR " + serverSql(sql, &count).toUtf8();
        Q_ASSERT(count == 0);
        const PipelineStatement fetch{"FETCH ALL FROM kz_rows", nullptr, binary ? 1 : 0};
        if (!inTransaction()) {
            settle();
            std::vector<Result> results = pipeline({{"BEGIN", nullptr}, {declare, nullptr}, fetch, {"COMMIT", nullptr}});
            if (!succeeded(results[2]) || !succeeded(results[3])) {
                if (PQstatus(conn) == CONNECTION_OK && inTransaction())
                    Result(PQexec(conn, "ROLLBACK"));
                for (const Result &result : results)
                    check(conn, result.get());
            }
            return std::move(results[2]);
        }
        std::vector<Result> results = pipeline({{"SAVEPOINT kz_statement", nullptr}, {declare, nullptr}, fetch,
                                                {"CLOSE kz_rows", nullptr}, {"RELEASE kz_statement", nullptr}});
        if (!succeeded(results[2]) || !succeeded(results[3])) {
            if (PQstatus(conn) == CONNECTION_OK)
                Result(PQexec(conn, "ROLLBACK TO kz_statement; RELEASE kz_statement"));
            rowsUnknown();
            ++rowsetGeneration;
            for (size_t i = 0; i < 4; ++i)
                check(conn, results[i].get());
        }
        check(conn, results[4].get());
        return std::move(results[2]);
    }

    // --- The savepoint of an Edit ------------------------------------------------------
    // Inside a transaction, an Edit locks its row in a savepoint kept open
    // until its Update writes the row and releases it in the same round
    // trip: one savepoint for both, instead of one each and a lock of one
    // savepoint updated by another. Any other use of the connection releases
    // it first, so nothing but the lock and the row's write is ever in it.
    struct EditSavepoint
    {
        const RecordsetState *editor = nullptr;
        int table = -1; // its number (tableNumberOf)
        qint64 rowid = 0;
        QByteArray lockStatement; // the prepared SELECT … FOR UPDATE of the row
    };
    std::optional<EditSavepoint> editSavepoint;

    void closeEditSavepoint()
    {
        if (!editSavepoint)
            return;
        editSavepoint.reset();
        command(QStringLiteral("RELEASE kz_edit"));
    }

    // Set by an Edit outside a transaction: its lock begins the Edit's own
    // transaction, in the same round trip.
    bool beginWithLock = false;

    // Locks a row (SELECT … FOR UPDATE) in a savepoint of its own, left open
    // for `editor`'s Update; a failure undoes only itself.
    Result lockRow(const QByteArray &name, int table, qint64 rowid, const RecordsetState *editor)
    {
        flushDeferred();
        closeEditSavepoint();
        const bool begin = std::exchange(beginWithLock, false);
        Q_ASSERT(begin != inTransaction());
        const QByteArray row = QByteArray::number(rowid);
        const std::vector<const char *> values{row.constData()};
        std::vector<PipelineStatement> statements;
        if (begin)
            statements.push_back({"BEGIN ISOLATION LEVEL REPEATABLE READ", nullptr});
        statements.push_back({"SAVEPOINT kz_edit", nullptr});
        statements.push_back({name, &values});
        std::vector<Result> results = pipeline(statements);
        if (!succeeded(results.back())) {
            if (PQstatus(conn) == CONNECTION_OK && inTransaction())
                Result(PQexec(conn, "ROLLBACK TO kz_edit; RELEASE kz_edit"));
            for (const Result &result : results)
                check(conn, result.get());
        }
        editSavepoint = EditSavepoint{editor, table, rowid, name};
        return std::move(results.back());
    }

    // Whether `editor`'s write of a row can go into its Edit's savepoint.
    bool inEditSavepoint(const RecordsetState *editor, int table, qint64 rowid) const
    {
        return editSavepoint && editSavepoint->editor == editor && editSavepoint->rowid == rowid
               && editSavepoint->table == table && inTransaction();
    }

    // The write of `editor`'s Update in its Edit's savepoint, released with
    // it. When it fails, the savepoint is rolled back and the row locked
    // again in it, as the Edit left it.
    Result runInEditSavepoint(const QString &sql, const Params &params)
    {
        const QByteArray name = preparedName(sql, params);
        std::vector<QByteArray> texts;
        const std::vector<const char *> values = parameterValues(params, texts);
        ++generation;
        std::vector<Result> results = pipeline({{name, &values}, {"RELEASE kz_edit", nullptr}});
        if (succeeded(results[0]) && succeeded(results[1])) {
            editSavepoint.reset();
            return std::move(results[0]);
        }
        rowsUnknown();
        ++rowsetGeneration;
        const EditSavepoint edit = *editSavepoint;
        editSavepoint.reset();
        if (PQstatus(conn) == CONNECTION_OK) {
            Result(PQexec(conn, "ROLLBACK TO kz_edit"));
            const QByteArray row = QByteArray::number(edit.rowid);
            const char *rowValue = row.constData();
            Result relock(PQexecPrepared(conn, edit.lockStatement.constData(), 1, &rowValue, nullptr, nullptr, 0));
            if (succeeded(relock) && PQntuples(relock.get()) == 1) {
                editSavepoint = edit;
            } else {
                // The lock is lost: the next Update takes it again and
                // compares the record with what its Edit read.
                Result(PQexec(conn, "ROLLBACK TO kz_edit; RELEASE kz_edit"));
                lockedRows.remove({edit.table, edit.rowid});
                ++lockEpoch;
            }
        }
        check(conn, results[0].get());
        check(conn, results[1].get());
        return std::move(results[0]);
    }

    int changesOf(const PGresult *result) const { return QByteArray(PQcmdTuples(const_cast<PGresult *>(result))).toInt(); }

    // Plain SQL of the layer's own, no parameters.
    void command(const QString &sql)
    {
        closeEditSavepoint();
        settle();
        Result result(PQexec(conn, sql.toUtf8().constData()));
        check(conn, result.get());
    }

    Result query(const QString &sql, const QList<QByteArray> &params)
    {
        closeEditSavepoint();
        settle();
        return execParams(conn, sql, params);
    }

    QString tableOfOid(Oid oid)
    {
        if (auto found = tableNamesByOid.constFind(oid); found != tableNamesByOid.cend())
            return found.value();
        Result result = query(QStringLiteral("SELECT relname FROM pg_class WHERE oid = $1"), {QByteArray::number(oid)});
        const QString name = PQntuples(result.get()) ? QString::fromUtf8(PQgetvalue(result.get(), 0, 0)) : QString();
        tableNamesByOid.insert(oid, name);
        return name;
    }

    // --- Connection ---------------------------------------------------------------------
    QString version() override
    {
        Result result = query(QStringLiteral("SELECT value FROM kz_meta WHERE key = 'format'"), {});
        return PQntuples(result.get()) ? QString::fromUtf8(PQgetvalue(result.get(), 0, 0)) : QStringLiteral("3.0");
    }

    void forgetSchema() override
    {
        tables.clear();
        tableNamesByOid.clear();
        columnsAsked.clear();
        ++rowsetGeneration;
    }

    int execute(const QString &sql, const Params &params) override
    {
        static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression select(QStringLiteral("^\\s*(SELECT|WITH|VALUES)\\b"), QRegularExpression::CaseInsensitiveOption);
        requireOpen();
        const bool write = !select.match(sql).hasMatch();
        if (write)
            requireWritable();
        releaseCursors();
        // An update of one of the suite's tables tells which rows it changed.
        static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+(\\w+)\\s+SET\\b(?!.*\\bRETURNING\\b)"),
                                               QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch updated = update.match(sql);
        const QString updatedTable = updated.hasMatch() ? updated.captured(1) : QString();
        const bool ownTable = updatedTable.startsWith(QLatin1String("kz_"), Qt::CaseInsensitive);
        if (!updatedTable.isEmpty() && !ownTable) {
            Result result = run(sql + QStringLiteral(" RETURNING kz_rowid"), params, true);
            const int rows = PQntuples(result.get());
            for (int i = 0; i < rows; ++i)
                rowUpdated(updatedTable, QByteArray(PQgetvalue(result.get(), i, 0)).toLongLong());
            return rows;
        }
        Result result = run(sql, params, write);
        if (write && !ownTable) {
            ++rowsetGeneration;
            rowsUnknown();
        }
        if (ddl.match(sql).hasMatch())
            forgetSchema();
        return write ? changesOf(result.get()) : 0;
    }

    // Inside a transaction, the rows go a few hundred at a time in one round
    // trip, each lot in a savepoint of its own: a row refused undoes its lot
    // alone and leaves the transaction usable.
    int executeBatch(const QString &sql, const std::vector<Params> &rows) override
    {
        static const QRegularExpression write(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"), QRegularExpression::CaseInsensitiveOption);
        requireOpen();
        if (!inTransaction() || !write.match(sql).hasMatch())
            return Connection::executeBatch(sql, rows);
        requireWritable();
        releaseCursors();
        flushDeferredBefore(sql);
        closeEditSavepoint();
        constexpr size_t kLot = 500;
        int changed = 0;
        for (size_t first = 0; first < rows.size(); first += kLot) {
            const size_t end = std::min(rows.size(), first + kLot);
            std::vector<std::vector<QByteArray>> texts(end - first);
            std::vector<std::vector<const char *>> values(end - first);
            std::vector<PipelineStatement> statements;
            statements.reserve(end - first + 2);
            statements.push_back({"SAVEPOINT kz_statement", nullptr});
            for (size_t i = first; i < end; ++i) {
                const QByteArray name = preparedName(sql, rows[i]);
                values[i - first] = parameterValues(rows[i], texts[i - first]);
                statements.push_back({name, &values[i - first]});
            }
            statements.push_back({"RELEASE kz_statement", nullptr});
            ++generation;
            ++rowsetGeneration;
            rowsUnknown();
            std::vector<Result> results = pipeline(statements);
            bool failed = false;
            for (size_t i = 1; i + 1 < results.size(); ++i)
                failed = failed || !succeeded(results[i]);
            if (failed) {
                if (PQstatus(conn) == CONNECTION_OK)
                    Result(PQexec(conn, "ROLLBACK TO kz_statement; RELEASE kz_statement"));
                for (size_t i = 0; i + 1 < results.size(); ++i)
                    check(conn, results[i].get());
            }
            check(conn, results.back().get());
            for (size_t i = 1; i + 1 < results.size(); ++i)
                changed += changesOf(results[i].get());
        }
        return changed;
    }

    int copyRowsFrom(const QString &targetTable, const QString &sourceLocation, const QString &sourceTable,
                     const QString &condition, const Params &params) override;

    std::shared_ptr<RecordsetState> openTable(const QString &table) override;
    std::shared_ptr<RecordsetState> openQuery(const QString &sql, const Params &params, RecordsetType type) override;
    int readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row) override;

    QStringList tableNames() override
    {
        requireOpen();
        Result result = query(QStringLiteral(
            "SELECT c.relname, (SELECT f.table_name FROM kz_fields f WHERE lower(f.table_name) = c.relname::text LIMIT 1)"
            " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
            " WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname NOT LIKE 'kz\\_%' ORDER BY c.oid"), {});
        QStringList names;
        for (int i = 0; i < PQntuples(result.get()); ++i)
            names << QString::fromUtf8(PQgetvalue(result.get(), i, PQgetisnull(result.get(), i, 1) ? 0 : 1));
        return names;
    }

    std::shared_ptr<const TableInfo> table(const QString &name) const override
    {
        requireOpen();
        const QString key = name.toLower();
        if (auto found = tables.value(key))
            return found;
        auto *self = const_cast<ServerConnection *>(this);
        auto info = std::make_shared<TableInfo>();
        {
            Result exists = self->query(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                                       " WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname = $1"),
                                        {key.toUtf8()});
            if (PQntuples(exists.get()) == 0)
                throw Error(engine::kObjectNotFound, QStringLiteral("Could not find table '%1'").arg(name));
        }
        Result fieldRows = self->query(QStringLiteral("SELECT table_name, name, type, size, required, allow_zero_length, default_value, attributes"
                                                      " FROM kz_fields WHERE lower(table_name) = $1 ORDER BY position"),
                                       {key.toUtf8()});
        const PGresult *f = fieldRows.get();
        info->def.name = PQntuples(f) ? QString::fromUtf8(PQgetvalue(f, 0, 0)) : name;
        for (int i = 0; i < PQntuples(f); ++i) {
            FieldDef field;
            field.name = QString::fromUtf8(PQgetvalue(f, i, 1));
            field.type = FieldType(atoi(PQgetvalue(f, i, 2)));
            field.size = atoi(PQgetvalue(f, i, 3));
            field.required = atoi(PQgetvalue(f, i, 4)) != 0;
            field.allowZeroLength = atoi(PQgetvalue(f, i, 5)) != 0;
            if (!PQgetisnull(f, i, 6)) {
                const QString text = QString::fromUtf8(PQgetvalue(f, i, 6));
                field.defaultValue = field.type == FieldType::LongBinary ? Value(QByteArray::fromHex(text.toLatin1()))
                                     : (field.type == FieldType::Text || field.type == FieldType::Memo) ? Value(text)
                                                                                                        : fieldValue(Value(text), field.type);
            }
            field.attributes = atoi(PQgetvalue(f, i, 7));
            info->def.fields.append(field);
        }
        if (info->def.fields.isEmpty()) { // a table made by plain SQL
            info->catalogued = false;
            Result columns = self->query(QStringLiteral("SELECT attname, atttypid, attnotnull FROM pg_attribute"
                                                        " WHERE attrelid = $1::regclass AND attnum > 0 AND NOT attisdropped"
                                                        " AND attname <> 'kz_rowid' ORDER BY attnum"),
                                         {serverIdentifier(key).toUtf8()});
            for (int i = 0; i < PQntuples(columns.get()); ++i) {
                FieldDef field;
                field.name = QString::fromUtf8(PQgetvalue(columns.get(), i, 0));
                field.type = typeOfColumn(Oid(atol(PQgetvalue(columns.get(), i, 1))));
                if (field.type == FieldType::Memo)
                    field.type = FieldType::Text;
                field.required = PQgetvalue(columns.get(), i, 2)[0] == 't';
                info->def.fields.append(field);
            }
        }
        Result indexRows = self->query(QStringLiteral("SELECT name, engine_name, fields, is_primary, is_unique FROM kz_indexes"
                                                      " WHERE lower(table_name) = $1 ORDER BY position"),
                                       {key.toUtf8()});
        for (int i = 0; i < PQntuples(indexRows.get()); ++i) {
            IndexDef index;
            index.name = QString::fromUtf8(PQgetvalue(indexRows.get(), i, 0));
            index.fields = QString::fromUtf8(PQgetvalue(indexRows.get(), i, 2)).split(QLatin1Char(';'));
            index.primary = atoi(PQgetvalue(indexRows.get(), i, 3)) != 0;
            index.unique = atoi(PQgetvalue(indexRows.get(), i, 4)) != 0;
            // An index naming a field the table lacks (a damaged catalogue)
            // is left out: ordering by it would address a field that is not there.
            if (!info->def.hasFieldsOf(index))
                continue;
            info->def.indexes.append(index);
            info->engineIndexNames.append(QString::fromUtf8(PQgetvalue(indexRows.get(), i, 1)));
        }
        tables.insert(key, info);
        return info;
    }

    // Runs `work` in a savepoint, so that a definition is all or nothing.
    template <typename Work>
    void atomically(Work work)
    {
        releaseCursors();
        const bool own = !inTransaction();
        command(own ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT kz_definition"));
        try {
            work();
        } catch (...) {
            if (PQstatus(conn) == CONNECTION_OK)
                Result(PQexec(conn, own ? "ROLLBACK" : "ROLLBACK TO kz_definition; RELEASE kz_definition"));
            rowsUnknown();
            forgetSchema();
            throw;
        }
        command(own ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kz_definition"));
        forgetSchema();
        ++generation;
    }

    void insertFieldRow(const QString &table, int position, const FieldDef &field)
    {
        QByteArray defaultText;
        bool noDefault = field.defaultValue.isNull();
        if (!noDefault) {
            const Value stored = coerceForField(field, field.defaultValue);
            defaultText = stored.kind() == Value::Kind::Binary ? stored.toByteArray().toHex() : stored.toString().toUtf8();
        }
        const QByteArray values[] = {table.toUtf8(), QByteArray::number(position), field.name.toUtf8(),
                                     QByteArray::number(int(field.type)), QByteArray::number(field.size),
                                     QByteArray::number(field.required ? 1 : 0), QByteArray::number(field.allowZeroLength ? 1 : 0),
                                     defaultText, QByteArray::number(field.attributes)};
        const char *pointers[9];
        for (int i = 0; i < 9; ++i)
            pointers[i] = values[i].constData();
        if (noDefault)
            pointers[7] = nullptr;
        settle();
        Result result(PQexecParams(conn, "INSERT INTO kz_fields (table_name, position, name, type, size, required,"
                                         " allow_zero_length, default_value, attributes) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9)",
                                   9, nullptr, pointers, nullptr, nullptr, 0));
        check(conn, result.get());
    }

    void createTable(const TableDef &table) override
    {
        QStringList columns;
        for (const FieldDef &field : table.fields)
            columns << columnSql(field);
        columns << QStringLiteral("kz_rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        atomically([&] {
            command(QStringLiteral("CREATE TABLE %1 (%2)").arg(serverIdentifier(table.name), columns.join(QLatin1String(", "))));
            for (int i = 0; i < table.fields.size(); ++i)
                insertFieldRow(table.name, i, table.fields[i]);
        });
    }

    void deleteTable(const QString &table) override
    {
        const QString name = this->table(table)->def.name;
        atomically([&] {
            command(QStringLiteral("DROP TABLE %1").arg(serverIdentifier(name)));
            for (const char *catalogue : {"kz_fields", "kz_indexes"})
                query(QStringLiteral("DELETE FROM %1 WHERE lower(table_name) = $1").arg(QLatin1String(catalogue)), {name.toLower().toUtf8()});
        });
    }

    void renameTable(const QString &table, const QString &newName) override
    {
        const QString name = this->table(table)->def.name;
        atomically([&] {
            command(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(serverIdentifier(name), serverIdentifier(newName)));
            for (const char *catalogue : {"kz_fields", "kz_indexes"})
                query(QStringLiteral("UPDATE %1 SET table_name = $1 WHERE lower(table_name) = $2").arg(QLatin1String(catalogue)),
                      {newName.toUtf8(), name.toLower().toUtf8()});
        });
    }

    void appendField(const QString &table, const FieldDef &field) override
    {
        const auto info = this->table(table);
        atomically([&] {
            command(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(serverIdentifier(info->def.name), columnSql(field)));
            insertFieldRow(info->def.name, int(info->def.fields.size()), field);
        });
    }

    void deleteField(const QString &table, const QString &field) override
    {
        const auto info = this->table(table);
        const int position = info->def.fieldIndex(field);
        const QString name = info->def.fields[position].name;
        const QByteArray tableKey = info->def.name.toLower().toUtf8();
        atomically([&] {
            command(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(serverIdentifier(info->def.name), serverIdentifier(name)));
            query(QStringLiteral("DELETE FROM kz_fields WHERE lower(table_name) = $1 AND position = $2"), {tableKey, QByteArray::number(position)});
            query(QStringLiteral("UPDATE kz_fields SET position = -position WHERE lower(table_name) = $1 AND position > $2"),
                  {tableKey, QByteArray::number(position)});
            query(QStringLiteral("UPDATE kz_fields SET position = -position - 1 WHERE lower(table_name) = $1 AND position < 0"), {tableKey});
        });
    }

    void createIndex(const QString &table, const IndexDef &index) override
    {
        const auto info = this->table(table);
        QStringList columns;
        for (const QString &field : index.fields)
            columns << serverIdentifier(info->def.fields[info->def.fieldIndex(field)].name);
        // In the layer's order (Null first), so that a table recordset walks
        // the index rather than sorting the table (ServerRecordset::loadInKeyOrder).
        QStringList keys;
        for (const QString &column : columns)
            keys << column + QLatin1String(" NULLS FIRST");
        atomically([&] {
            Result next = query(QStringLiteral("SELECT nextval('kz_names')"), {});
            const QString engineName = QStringLiteral("kzi_") + QString::fromLatin1(PQgetvalue(next.get(), 0, 0));
            command(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                        .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(), quoteIdentifier(engineName),
                             serverIdentifier(info->def.name), keys.join(QLatin1String(", "))));
            if (index.primary) {
                // The primary key refuses Null in any of its fields.
                QStringList tests;
                for (const QString &column : columns)
                    tests << column + QLatin1String(" IS NOT NULL");
                command(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 CHECK (%3) NOT VALID")
                            .arg(serverIdentifier(info->def.name), quoteIdentifier(QStringLiteral("kz3058 ") + engineName),
                                 tests.join(QLatin1String(" AND "))));
            }
            query(QStringLiteral("INSERT INTO kz_indexes (table_name, position, name, engine_name, fields, is_primary, is_unique)"
                                 " VALUES ($1,$2,$3,$4,$5,$6,$7)"),
                  {info->def.name.toUtf8(), QByteArray::number(info->def.indexes.size()), index.name.toUtf8(), engineName.toUtf8(),
                   index.fields.join(QLatin1Char(';')).toUtf8(), index.primary ? "1" : "0", index.unique ? "1" : "0"});
        });
    }

    RowChanges takeRowChanges(const QString &table) override
    {
        requireOpen();
        auto watch = std::find_if(rowWatches.begin(), rowWatches.end(),
                                  [&](const RowWatch &w) { return w.table.compare(table, Qt::CaseInsensitive) == 0; });
        if (watch == rowWatches.end()) {
            rowWatches.push_back({table, {}, true});
            watch = rowWatches.end() - 1;
        }
        RowChanges changes;
        changes.unknown = watch->unknown;
        if (!changes.unknown)
            changes.updatedRows = std::move(watch->rows);
        watch->rows.clear();
        watch->unknown = false;
        return changes;
    }

    void rowUpdated(const QString &table, qint64 rowid)
    {
        for (RowWatch &watch : rowWatches)
            if (!watch.unknown && watch.table.compare(table, Qt::CaseInsensitive) == 0)
                watch.rows.push_back(rowid);
    }

    void rowsUnknown() override
    {
        for (RowWatch &watch : rowWatches) {
            watch.unknown = true;
            watch.rows.clear();
        }
    }

    // --- Transactions ------------------------------------------------------------------------
    void enterLevel(int target) override
    {
        if (level == 0 && target > 0 && editTransactionOwner) {
            editTransactionOwner = nullptr; // the edit transaction becomes the first level
            level = 1;
            lockMarks.push_back(0);
            ++transactionSerial;
        }
        while (level < target) {
            const int next = level + 1;
            command(next == 1 ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ") : QStringLiteral("SAVEPOINT kz%1").arg(next));
            if (next == 1)
                ++transactionSerial;
            level = next;
            lockMarks.push_back(lockOrder);
        }
    }

    void transactionEnded()
    {
        lockedRows.clear();
        tablesWritten.clear();
        ++lockEpoch;
    }

    // A savepoint of the layer's was let go (`undone`: rolled back to).
    void savepointEnded(bool undone)
    {
        const quint64 mark = lockMarks.empty() ? 0 : lockMarks.back();
        if (!lockMarks.empty())
            lockMarks.pop_back();
        if (!undone)
            return;
        pendingWrite.reset(); // written after the savepoint: undone with it
        failedWrite.reset();
        tablesWritten.clear(); // the table locks taken since are gone too
        const auto before = lockedRows.size();
        lockedRows.removeIf([mark](const auto &row) { return row.value() > mark; });
        if (lockedRows.size() != before)
            ++lockEpoch;
    }

    void commitLevel() override
    {
        releaseCursors();
        editSavepoint.reset(); // inside the level: committed or released with it
        try {
            // A write still pending goes in the same round trip.
            const QByteArray sql = level == 1 ? QByteArray("COMMIT") : "RELEASE kz" + QByteArray::number(level);
            std::vector<Result> results = pipeline({{sql, nullptr}});
            check(conn, results[0].get());
            // The commit of a transaction the server has given up answers ROLLBACK.
            if (level == 1 && qstrcmp(PQcmdStatus(results[0].get()), "ROLLBACK") == 0)
                throw Error(engine::kNetworkError, QStringLiteral("The transaction failed on the server: nothing of it was written"));
        } catch (...) {
            if (level == 1) {
                if (PQstatus(conn) == CONNECTION_OK && inTransaction())
                    Result(PQexec(conn, "ROLLBACK"));
                pendingWrite.reset();
                failedWrite.reset();
                --level;
                savepointEnded(false);
                transactionEnded();
                ++generation;
                ++rowsetGeneration;
                rowsUnknown();
            }
            throw;
        }
        --level;
        savepointEnded(false);
        if (level == 0)
            transactionEnded();
    }

    void rollbackLevel() override
    {
        releaseCursors();
        editSavepoint.reset(); // inside the level: undone with it
        const int was = level;
        --level;
        savepointEnded(true);
        if (level == 0)
            transactionEnded();
        ++generation;
        ++rowsetGeneration;
        rowsUnknown();
        forgetSchema();
        if (was == 1)
            command(QStringLiteral("ROLLBACK"));
        else
            command(QStringLiteral("ROLLBACK TO kz%1; RELEASE kz%1").arg(was));
    }

    void beginSavepoint(const char *name) override
    {
        command(QString::fromLatin1(inTransaction() ? "SAVEPOINT %1" : "BEGIN; SAVEPOINT %1").arg(QLatin1String(name)));
        lockMarks.push_back(lockOrder);
    }

    void releaseSavepoint(const char *name) override
    {
        command(QStringLiteral("RELEASE %1").arg(QLatin1String(name)));
        savepointEnded(false);
        if (level == 0 && !editTransactionOwner) {
            command(QStringLiteral("COMMIT"));
            transactionEnded();
        }
    }

    void rollbackSavepoint(const char *name) override
    {
        editSavepoint.reset(); // taken after `name`: undone with it
        savepointEnded(true);
        if (PQstatus(conn) != CONNECTION_OK)
            return;
        Result(PQexec(conn, QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(QLatin1String(name)).toUtf8().constData()));
        if (level == 0 && !editTransactionOwner) {
            Result(PQexec(conn, "ROLLBACK"));
            transactionEnded();
        }
    }

    // --- Record locks ---------------------------------------------------------------------------
    bool holdsRecordLock(const RecordsetState *editor) const override;
    void takeRecordLock(RecordsetState *editor) override;

    void endEditTransaction(RecordsetState *editor) override
    {
        if (!editor || editTransactionOwner != editor || !conn)
            return;
        editTransactionOwner = nullptr;
        releaseCursors();
        editSavepoint.reset();
        Q_ASSERT(!pendingWrite); // only ever in a workspace transaction
        Result result(PQexec(conn, "COMMIT"));
        transactionEnded();
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK) {
            ++generation;
            ++rowsetGeneration;
            rowsUnknown();
            check(conn, result.get());
        }
    }
};

namespace {

ServerConnection &serverOf(const RecordsetState &recordset)
{
    return static_cast<ServerConnection &>(*recordset.database);
}

// Table recordsets, dynasets and snapshots of the server: the rows read once
// into memory (row number and values), ordered as compareText() orders keys;
// read again when rows were added or removed through the connection (a
// position is kept by row number), a row read again when the connection
// wrote since. Clones share the rows.
class ServerRecordset final : public RecordsetState
{
public:
    ServerRecordset(std::shared_ptr<Connection> database, std::shared_ptr<ServerRows> rows, RecordsetType type,
                    std::shared_ptr<const TableInfo> table)
        : RecordsetState(std::move(database)), m_rows(std::move(rows)), m_type(type), m_table(std::move(table))
    {
        m_rows->walkers.append(this);
    }
    ~ServerRecordset() override { leaveRows(); }

    void open()
    {
        if (m_table) {
            fields = m_table->def.fields;
            lookup.build(fields);
            m_rows->baseTable = m_table->def.name;
            m_rows->tableKey.clear();
            m_rows->tableNumber = -1;
            m_rows->lockStatement.clear();
            m_rows->updateOrdinals.clear();
            m_rows->insertSql.clear();
            m_rows->baseColumns.clear();
            m_rows->selectList.clear();
            for (const FieldDef &field : fields)
                m_rows->baseColumns << field.name;
        }
        requery();
    }

    RecordsetType type() const override { return m_type; }
    qint64 currentRowid() const { return hasCurrentRecord() ? m_rows->rows[size_t(m_current)].rowid : -1; }

    // A table's rows are read at the first use after an open or a requery,
    // once the index it is walked by is known: one statement then reads them
    // in that order with their keys.
    void ensureRows() const
    {
        if (m_pending) [[unlikely]]
            readPendingRows();
    }
    [[gnu::noinline]] void readPendingRows() const
    {
        auto *self = const_cast<ServerRecordset *>(this);
        self->m_pending = false;
        if (!database->isConnected())
            return; // closed before its first use: no rows, as a closed table shows
        self->load();
        self->m_current = self->nextLive(-1, true);
        self->publishStraight();
    }
    const QString &baseTable() const { return m_rows->baseTable; }
    const QString &tableKey() const
    {
        if (m_rows->tableKey.isEmpty())
            m_rows->tableKey = m_rows->baseTable.toLower();
        return m_rows->tableKey;
    }
    // The table's number: the rows the connection keeps track of (locked,
    // written) are known by it, without a text hashed for each.
    int tableNumber() const
    {
        if (m_rows->tableNumber < 0)
            m_rows->tableNumber = tableNumberOf(tableKey());
        return m_rows->tableNumber;
    }

    void moveFirst() override { refresh(); moveTo(nextLive(-1, true)); }
    void moveLast() override { refresh(); moveTo(nextLive(int(m_rows->rows.size()), false)); }
    void moveNext() override
    {
        // From a published record that stands, nothing the rows are read
        // from has changed since it was published (the same stamp, no edit
        // open, the rows read and the store as they were): the next live row
        // is published by its own checks alone.
        if (readsStraight() && !rowsetChanged()) [[likely]] {
            const std::vector<ServerRow> &rows = m_rows->rows;
            int row = m_current + 1;
            const ServerRow *at = rows.data() + row, *end = rows.data() + rows.size();
            while (at != end && at->deleted)
                ++at, ++row;
            m_current = row;
            if (at != end && readsStraightAt(*at)) [[likely]] {
                m_straightSlot = at->slot;
                return;
            }
            return unpublish();
        }
        moveNextOtherwise();
    }
    // publishStraight() of a record that is not to be published, out of
    // line: the move above keeps nothing aside for it.
    [[gnu::noinline]] void unpublish() { publishStraight(); }
    [[gnu::noinline]] void moveNextOtherwise()
    {
        refresh();
        // eof() and nextLive(m_current, true) of rows already read (the
        // position is never before -1).
        const std::vector<ServerRow> &rows = m_rows->rows;
        const int size = int(rows.size());
        if (m_current >= size || m_rows->live == 0)
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        int row = m_current + 1;
        while (row < size && rows[size_t(row)].deleted)
            ++row;
        moveTo(row);
    }
    void movePrevious() override
    {
        refresh();
        if (bof())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        moveTo(nextLive(m_current, false));
    }
    bool bof() const override
    {
        ensureRows();
        return m_current < 0 || m_rows->live == 0;
    }
    bool eof() const override
    {
        ensureRows();
        return m_current >= int(m_rows->rows.size()) || m_rows->live == 0;
    }
    bool hasCurrentRecord() const override
    {
        ensureRows();
        return m_current >= 0 && m_current < int(m_rows->rows.size()) && !m_rows->rows[size_t(m_current)].deleted;
    }
    int recordCount() const override
    {
        const_cast<ServerRecordset *>(this)->refresh();
        return m_rows->live;
    }

    double percentPosition() const override
    {
        ensureRows();
        if (m_rows->live == 0 || !hasCurrentRecord())
            return 0;
        int before = 0;
        for (int i = 0; i < m_current; ++i)
            before += m_rows->rows[size_t(i)].deleted ? 0 : 1;
        return 100.0 * before / m_rows->live;
    }

    void setPercentPosition(double percent) override
    {
        refresh();
        if (m_rows->live == 0)
            return;
        int target = qBound(0, int(percent / 100.0 * m_rows->live), m_rows->live - 1);
        for (int i = 0; i < int(m_rows->rows.size()); ++i)
            if (!m_rows->rows[size_t(i)].deleted && target-- == 0)
                return moveTo(i);
    }

    QString bookmark() const override
    {
        if (!hasCurrentRecord())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        return m_table ? QString::number(m_rows->rows[size_t(m_current)].rowid) : QString::number(m_current);
    }

    void setBookmark(const QString &bookmark) override
    {
        refresh();
        bool ok = false;
        const qint64 mark = bookmark.toLongLong(&ok);
        const int row = !ok ? -1 : m_table ? indexOfRowid(mark) : int(mark);
        if (row < 0 || row >= int(m_rows->rows.size()) || m_rows->rows[size_t(row)].deleted)
            throw Error(engine::kInvalidBookmark, QStringLiteral("Not a valid bookmark"));
        moveTo(row);
    }

    std::shared_ptr<RecordsetState> clone() const override
    {
        ensureRows();
        auto copy = std::make_shared<ServerRecordset>(database, m_rows, m_type, m_table);
        copy->fields = fields;
        copy->lookup = lookup;
        copy->m_current = m_current;
        copy->m_index = m_index;
        copy->m_keyOrdinals = m_keyOrdinals;
        return copy;
    }

    void requery() override
    {
        database->requireOpen();
        editMode = EditMode::None;
        if (m_table) {
            m_pending = true;
            m_current = -1;
            readStraight = nullptr;
            return;
        }
        load();
        moveTo(nextLive(-1, true));
    }

    void setIndex(const QString &indexName) override
    {
        if (!m_table)
            return RecordsetState::setIndex(indexName);
        const int position = m_table->indexOf(indexName);
        if (position < 0)
            throw Error(engine::kItemNotFound, QStringLiteral("Index '%1' not found").arg(indexName));
        m_index = m_table->def.indexes[position].name;
        m_keyOrdinals.clear();
        for (const QString &field : m_table->def.indexes[position].fields)
            m_keyOrdinals.push_back(m_table->def.fieldIndex(field));
        if (m_rows.use_count() > 1) { // clones keep their own order
            auto own = std::make_shared<ServerRows>(*m_rows);
            leaveRows();
            own->walkers.clear();
            own->walkers.append(this);
            m_rows = std::move(own);
        }
        editMode = EditMode::None;
        readStraight = nullptr;
        if (m_pending)
            return; // read in this order at the first use
        // The record that was current stays current, as on a file.
        const qint64 rowid = currentRowid();
        sortRows();
        const int kept = rowid >= 0 ? indexOfRowid(rowid) : -1;
        moveTo(kept >= 0 ? kept : nextLive(-1, true));
    }

    QString index() const override { return m_index; }

    bool seek(SeekComparison comparison, const Params &key) override
    {
        if (!m_table)
            return RecordsetState::seek(comparison, key);
        if (m_keyOrdinals.empty())
            throw Error(engine::kNoCurrentIndex, QStringLiteral("No current index"));
        refresh();
        decodeKeys();
        const int count = std::min(int(key.size()), int(m_keyOrdinals.size()));
        Params wanted;
        for (int i = 0; i < count; ++i)
            wanted.append(coerceKey(fields[m_keyOrdinals[size_t(i)]], key[i]));
        const auto compareRow = [&](const ServerRow &row) {
            for (int i = 0; i < count; ++i)
                if (const int c = compareValues(cellOf(row, m_keyOrdinals[size_t(i)]), wanted[i]))
                    return c;
            return 0;
        };
        const int size = int(m_rows->rows.size());
        // The first row at or after the key, then the first after it.
        int low = 0, high = size;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (compareRow(m_rows->rows[size_t(mid)]) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        const int firstAtOrAfter = low;
        int found = -1;
        switch (comparison) {
        case SeekComparison::Equal:
            found = nextLive(firstAtOrAfter - 1, true);
            if (found < size && compareRow(m_rows->rows[size_t(found)]) != 0)
                found = size;
            break;
        case SeekComparison::GreaterOrEqual: found = nextLive(firstAtOrAfter - 1, true); break;
        case SeekComparison::Greater: {
            int row = firstAtOrAfter;
            while (row < size && compareRow(m_rows->rows[size_t(row)]) == 0)
                ++row;
            found = nextLive(row - 1, true);
            break;
        }
        case SeekComparison::Less: found = nextLive(firstAtOrAfter, false); break;
        case SeekComparison::LessOrEqual: {
            int row = firstAtOrAfter;
            while (row < size && compareRow(m_rows->rows[size_t(row)]) == 0)
                ++row;
            found = nextLive(row, false);
            break;
        }
        }
        noMatch = found < 0 || found >= size;
        if (noMatch) {
            moveTo(size); // no current record
            return false;
        }
        moveTo(found);
        return true;
    }

    bool find(const QString &condition, const Params &params, bool fromEnd, bool forward) override
    {
        if (m_table)
            return RecordsetState::find(condition, params, fromEnd, forward);
        refresh();
        // Each row's values stand in a one-row subquery named like the fields.
        QStringList columns;
        for (int i = 0; i < fields.size(); ++i) {
            const FieldType type = fields[i].type;
            const QString cast = type == FieldType::Text || type == FieldType::Memo ? QStringLiteral("::text COLLATE kz")
                                 : type == FieldType::LongBinary                   ? QStringLiteral("::bytea")
                                 : type == FieldType::Single || type == FieldType::Double || type == FieldType::Currency
                                         || type == FieldType::Date
                                     ? QStringLiteral("::double precision")
                                     : QStringLiteral("::bigint");
            columns << QStringLiteral("?%1 AS %2").arg(cast, quoteIdentifier(fields[i].name));
        }
        const QString sql = QStringLiteral("SELECT 1 FROM (SELECT %1) AS kz_row WHERE (%2)").arg(columns.join(QLatin1String(", ")), condition);
        ServerConnection &server = serverOf(*this);
        const int size = int(m_rows->rows.size());
        int row = fromEnd ? (forward ? -1 : size) : m_current;
        bool found = false;
        for (row = nextLive(row, forward); row >= 0 && row < size; row = nextLive(row, forward)) {
            Params values = rowValues(row);
            values.append(params);
            Result result = server.run(sql, values, false);
            if (PQntuples(result.get()) > 0) {
                found = true;
                break;
            }
        }
        noMatch = !found;
        if (found)
            moveTo(row);
        return found;
    }

    Value storedValue(int ordinal) const override
    {
        // A scan's read of a row as it came: the cell straight from the
        // result it came in.
        if (!m_pending && m_current >= 0 && size_t(m_current) < m_rows->rows.size()) {
            const ServerRow &row = m_rows->rows[size_t(m_current)];
            if (row.slot >= 0 && !row.deleted && row.values.isEmpty() && row.generation == database->generation) {
                const ColumnStore &store = *m_rows->store;
                const StoredColumn &column = store.columns[size_t(ordinal)];
                if (column.direct && !store.gone[size_t(row.slot)])
                    return directCell(column, row.slot);
            }
        }
        return storedValueOtherwise(ordinal);
    }

    // A direct column's cell of a slot: as the load kept it, or from the result.
    [[gnu::always_inline]] static Value directCell(const StoredColumn &column, int slot)
    {
        if (!column.raw.empty())
            return rawCellValue(column.kind, column.raw[size_t(slot)]);
        return readKnownCell(column.kind, column.direct, slot, column.column);
    }

    // The current record read straight (RecordsetState::readStraight): it
    // was found, when published, to be read as storedValue() reads a scan's
    // record, and nothing it is read from has changed since. A number the
    // load kept is read here; every other cell by a call of its own, so
    // that this read keeps nothing aside for them.
    [[gnu::always_inline]] static Value readStraightCell(RecordsetState &state, int ordinal)
    {
        auto &self = static_cast<ServerRecordset &>(state);
        const StoredColumn &column = self.m_straightColumns[ordinal];
        const size_t slot = size_t(self.m_straightSlot);
        // Nothing below fails: the read is noted first, and the value is
        // then made where the caller wants it.
        using Straight = StoredColumn::Straight;
        switch (column.straight) {
        case Straight::KeptLong: {
            self.noteStraightRead(ordinal);
            const RawCell cell = column.raw[slot];
            return cell.null() ? Value() : Value(qint64(bigEndianWord(cell.data)));
        }
        case Straight::KeptDouble: {
            self.noteStraightRead(ordinal);
            const RawCell cell = column.raw[slot];
            return cell.null() ? Value() : Value(binaryDouble(cell.data));
        }
        case Straight::KeptText: self.noteStraightRead(ordinal); return keptTextValue(column.raw[slot]);
        case Straight::ResultLong: self.noteStraightRead(ordinal); return resultLongValue(column.direct, int(slot), column.column);
        case Straight::ResultDouble: self.noteStraightRead(ordinal); return resultDoubleValue(column.direct, int(slot), column.column);
        case Straight::ResultText: self.noteStraightRead(ordinal); return resultTextValue(column.direct, int(slot), column.column);
        case Straight::Otherwise: return self.readStraightOtherwise(ordinal);
        default: __builtin_unreachable(); // settle() gives one of the above, and nothing else
        }
    }
    // The cells the read above makes by a call of its own, each of one kind
    // (readKnownCell() and rawCellValue() of the same cell).
    [[gnu::noinline]] static Value keptTextValue(RawCell cell) { return rawCellValue(CellKind::Text, cell); }
    [[gnu::noinline]] static Value resultLongValue(const PGresult *result, int row, int column)
    {
        return readKnownCell(CellKind::Long, result, row, column);
    }
    [[gnu::noinline]] static Value resultDoubleValue(const PGresult *result, int row, int column)
    {
        return readKnownCell(CellKind::Double, result, row, column);
    }
    [[gnu::noinline]] static Value resultTextValue(const PGresult *result, int row, int column)
    {
        return readKnownCell(CellKind::Text, result, row, column);
    }
    [[gnu::noinline]] Value readStraightOtherwise(int ordinal)
    {
        Value value = storedValueOtherwise(ordinal);
        noteStraightRead(ordinal);
        return value;
    }

    [[gnu::noinline]] Value storedValueOtherwise(int ordinal) const
    {
        ensureRows();
        if (!hasCurrentRecord())
            throw Error(engine::kNoCurrentRecord, QStringLiteral("No current record"));
        ServerRow &row = m_rows->rows[size_t(m_current)];
        if (row.slot >= 0 && row.values.isEmpty() && serverOf(*this).rowCurrent(tableNumber(), row.rowid, row.generation)) {
            // A scan's read: the cell straight from the result it came in.
            const ColumnStore &store = *m_rows->store;
            if (store.read[size_t(ordinal)] && !store.gone[size_t(row.slot)])
                return store.cell(ordinal, row.slot, fields[ordinal].type);
            return cellOf(row, ordinal);
        }
        return rowValues(m_current).at(ordinal);
    }

    QList<Value> storedRow() const override
    {
        ensureRows();
        return rowValues(m_current);
    }

    bool updatable() const override
    {
        return m_type != RecordsetType::Snapshot && !m_rows->baseTable.isEmpty() && !database->readOnly;
    }

    void writeEdits() override
    {
        ensureRows();
        if (edits.empty() && editMode == EditMode::Editing)
            return;
        ServerConnection &server = serverOf(*this);
        std::vector<int> ordinals;
        Params values;
        bool keyChanged = false;
        for (const auto &[ordinal, value] : edits) {
            ordinals.push_back(ordinal);
            values.append(value);
            keyChanged = keyChanged || std::find(m_keyOrdinals.begin(), m_keyOrdinals.end(), ordinal) != m_keyOrdinals.end();
        }
        // The statement of the last Update or AddNew of the same fields again.
        const bool sameUpdate = editMode == EditMode::Editing ? !m_rows->updateSql.isEmpty() && ordinals == m_rows->updateOrdinals
                                                              : !m_rows->insertSql.isEmpty() && ordinals == m_rows->insertOrdinals;
        QStringList columns, marks;
        if (!sameUpdate)
            for (int ordinal : ordinals) {
                columns << serverIdentifier(m_rows->baseColumns[ordinal]);
                marks << QStringLiteral("?");
            }
        const QString table = sameUpdate ? QString() : serverIdentifier(m_rows->baseTable);
        if (editMode == EditMode::Adding) {
            if (!sameUpdate) {
                m_rows->insertSql = columns.isEmpty()
                                        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING kz_rowid").arg(table)
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING kz_rowid")
                                              .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
                m_rows->insertOrdinals = ordinals;
            }
            Result result = server.run(m_rows->insertSql, values, true);
            const qint64 rowid = QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
            ++server.rowsetGeneration;
            server.rowsUnknown();
            if (m_table) {
                lastModified = rowid;
            } else {
                ServerRow row;
                row.rowid = rowid;
                m_rows->rows.push_back(row);
                ++m_rows->live;
                lastModified = qint64(m_rows->rows.size()) - 1;
            }
        } else {
            const qint64 rowid = m_rows->rows[size_t(m_current)].rowid;
            values.append(rowid);
            if (!sameUpdate) {
                m_rows->updateSql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE kz_rowid = ?").arg(table, columns.join(QLatin1String(" = ?, ")));
                m_rows->updateOrdinals = ordinals;
            }
            if (server.runRowWrite(m_rows->updateSql, values, tableNumber(), rowid, this, editsCertain()) == 0)
                throw Error(engine::kRecordDeleted, QStringLiteral("Record is deleted"));
            server.rowUpdated(m_rows->baseTable, rowid);
            if (keyChanged)
                ++server.rowsetGeneration;
            lastModified = m_table ? rowid : m_current;
        }
    }

    void deleteCurrent() override
    {
        ensureRows();
        ServerConnection &server = serverOf(*this);
        ServerRow &row = m_rows->rows[size_t(m_current)];
        server.run(QStringLiteral("DELETE FROM %1 WHERE kz_rowid = ?").arg(serverIdentifier(m_rows->baseTable)), {row.rowid}, true);
        markDeleted(row);
        server.rowsUnknown();
        if (m_table)
            ++server.rowsetGeneration, m_rows->rowsetGeneration = server.rowsetGeneration; // the rest is as read
    }

    // The current record read afresh under the row lock (or 3167), in a
    // transaction begun with the lock when `begin`.
    void lockCurrent(bool begin)
    {
        ensureRows();
        database->keepReadsOfAll();
        ServerConnection &server = serverOf(*this);
        server.beginWithLock = begin;
        const qint64 rowid = m_rows->rows[size_t(m_current)].rowid;
        if (m_rows->lockStatement.isEmpty() || m_rows->lockEpoch != server.preparedEpoch) {
            const QString table = serverIdentifier(m_rows->baseTable);
            m_rows->lockStatement = server.preparedName(QStringLiteral("SELECT %1 FROM %2 WHERE kz_rowid = ? FOR UPDATE").arg(selectList(), table),
                                                        {Value(rowid)});
            m_rows->keepingLockStatement = server.preparedName(QStringLiteral("SELECT kz_rowid FROM %1 WHERE kz_rowid = ? FOR UPDATE").arg(table),
                                                               {Value(rowid)});
            m_rows->lockEpoch = server.preparedEpoch;
        }
        // A record this recordset holds as the transaction read it needs no
        // reading again under the lock (see ServerConnection::snapshot()).
        const ServerRow &held = m_rows->rows[size_t(m_current)];
        const bool keep = !begin && held.values.isEmpty() && held.slot >= 0 && m_rows->store && server.snapshot() != 0
                          && m_rows->store->snapshot == server.snapshot() && !m_rows->store->gone[size_t(held.slot)]
                          && server.rowCurrent(tableNumber(), rowid, held.generation);
        Result result = server.lockRow(keep ? m_rows->keepingLockStatement : m_rows->lockStatement, tableNumber(), rowid, this);
        if (PQntuples(result.get()) == 0) {
            markDeleted(m_rows->rows[size_t(m_current)]);
            throw Error(engine::kRecordDeleted, QStringLiteral("Record is deleted"));
        }
        lockKeptRecord = keep;
        if (keep)
            return;
        ServerRow &row = m_rows->rows[size_t(m_current)];
        row.values = valuesOf(result.get(), 0, 0);
        row.generation = server.generation;
        cellsChanged();
    }

private:
    // Whether nothing of the record can make the server refuse the edits:
    // no field of a unique index changed, each value of its field's type
    // and within what the column's checks (columnSql()) accept.
    bool editsCertain() const
    {
        if (!m_table || !m_table->catalogued)
            return false;
        for (const auto &[ordinal, value] : edits) {
            const FieldDef &field = fields[ordinal];
            for (const IndexDef &index : m_table->def.indexes)
                if ((index.unique || index.primary) && index.fields.contains(field.name, Qt::CaseInsensitive))
                    return false;
            if (value.isNull()) {
                if (field.required)
                    return false;
                continue;
            }
            switch (field.type) {
            case FieldType::Text:
            case FieldType::Memo: {
                // Sizes were checked when the value was set; a text the
                // collation could find equal to "" is left to the server.
                if (value.kind() != Value::Kind::Text)
                    return false;
                if (field.allowZeroLength)
                    break;
                const QString text = value.toString();
                if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }))
                    return false;
                break;
            }
            case FieldType::LongBinary:
                if (value.kind() != Value::Kind::Binary)
                    return false;
                break;
            case FieldType::Boolean:
            case FieldType::Byte:
            case FieldType::Integer:
            case FieldType::Long: // ranges checked when the value was set
                if (value.kind() != Value::Kind::Integer)
                    return false;
                break;
            default:
                if (!value.isNumber())
                    return false;
            }
        }
        return true;
    }

    int nextLive(int from, bool forward) const
    {
        const int size = int(m_rows->rows.size());
        for (int row = from + (forward ? 1 : -1); row >= 0 && row < size; row += forward ? 1 : -1)
            if (!m_rows->rows[size_t(row)].deleted)
                return row;
        return forward ? size : -1;
    }

    [[gnu::always_inline]] void moveTo(int row)
    {
        editMode = EditMode::None;
        m_current = row;
        publishStraight();
    }

    // The current record published to be read straight when storedValue()
    // would read it from the cells it came in, else nothing published.
    [[gnu::always_inline]] void publishStraight()
    {
        readStraight = nullptr;
        if (m_pending || editMode != EditMode::None || m_current < 0 || size_t(m_current) >= m_rows->rows.size())
            return;
        const ServerRow &row = m_rows->rows[size_t(m_current)];
        if (row.deleted || !readsStraightAt(row))
            return;
        m_straightColumns = m_rows->store->columns.data();
        m_straightSlot = row.slot;
        straightStamp = database->straightStamp();
        prepareStraightReads();
        readStraight = StraightReads::of<&ServerRecordset::readStraightCell>();
    }
    // A live row of the store, read from its cells as the load left them:
    // storedValue() reads it from the cells it came in.
    bool readsStraightAt(const ServerRow &row) const
    {
        return row.slot >= 0 && row.values.isEmpty() && row.generation == database->generation
               && !m_rows->store->gone[size_t(row.slot)];
    }
    // The connection added or removed rows since this table's were read
    // (refresh() reads them again).
    bool rowsetChanged() const { return m_table && m_rows->rowsetGeneration != serverOf(*this).rowsetGeneration; }
    // Rows or cells that recordsets share changed without a write: no
    // record published before stands.
    void cellsChanged() const { ++database->cellsEpoch; }

    void markDeleted(ServerRow &row)
    {
        if (!row.deleted)
            --m_rows->live;
        row.deleted = true;
        cellsChanged();
    }

    int indexOfRowid(qint64 rowid) const
    {
        for (int i = 0; i < int(m_rows->rows.size()); ++i)
            if (m_rows->rows[size_t(i)].rowid == rowid)
                return i;
        return -1;
    }

    const QString &selectList() const
    {
        if (m_rows->selectList.isEmpty()) {
            QStringList columns;
            for (const QString &column : m_rows->baseColumns)
                columns << serverIdentifier(column);
            m_rows->selectList = columns.join(QLatin1String(", "));
        }
        return m_rows->selectList;
    }

    // A field asked alone, remembered for the table's next reads; memos and
    // binary fields are read only when asked.
    void noteAsked(int ordinal) const
    {
        const FieldType type = fields[ordinal].type;
        if (type == FieldType::Memo || type == FieldType::LongBinary)
            return;
        QStringList &asked = serverOf(*this).columnsAsked[m_rows->baseTable.toLower()];
        const QString &name = m_rows->baseColumns[ordinal];
        if (asked.size() < ServerConnection::kMaxColumnsAsked && !asked.contains(name, Qt::CaseInsensitive))
            asked << name;
    }

    // The fields asked before of this table, not keys (nor read yet, when
    // `unreadOnly`).
    std::vector<int> askedColumns(bool unreadOnly = true) const
    {
        std::vector<int> ordinals;
        const auto found = serverOf(*this).columnsAsked.constFind(m_rows->baseTable.toLower());
        if (found == serverOf(*this).columnsAsked.cend())
            return ordinals;
        for (const QString &name : *found) {
            const int ordinal = int(m_rows->baseColumns.indexOf(name));
            if (ordinal < 0 || (unreadOnly && m_rows->store && m_rows->store->read[size_t(ordinal)])
                || std::find(m_keyOrdinals.begin(), m_keyOrdinals.end(), ordinal) != m_keyOrdinals.end())
                continue;
            ordinals.push_back(ordinal);
        }
        return ordinals;
    }

    // Reads rows of the table: in binary format when the layer made the
    // table (its columns are of the types readCell() reads so), else as text.
    Result readTable(ServerConnection &server, const QString &sql, bool &binary) const
    {
        binary = m_table && m_table->catalogued && !server.textTables.contains(tableKey());
        if (binary) {
            Result result = server.readAll(sql, true);
            if (binaryReadable(result.get()))
                return result;
            server.textTables.insert(tableKey()); // a column changed by hand: read as text from now on
            binary = false;
        }
        return server.readAll(sql, false);
    }

    // The keys of the current index decoded for every row, once: a search
    // compares them many times.
    void decodeKeys() const
    {
        if (!m_rows->store)
            return;
        readColumns(m_keyOrdinals);
        cellsChanged();
        for (int ordinal : m_keyOrdinals)
            m_rows->store->decodeWhole(ordinal, fields[ordinal].type);
    }

    // One field of a row, from the table's columns when the row is not whole.
    Value cellOf(const ServerRow &row, int ordinal) const
    {
        if (!row.values.isEmpty() || row.slot < 0)
            return row.values.value(ordinal);
        if (!m_rows->store->read[size_t(ordinal)]) {
            noteAsked(ordinal);
            std::vector<int> ordinals{ordinal};
            for (int other : askedColumns())
                if (other != ordinal)
                    ordinals.push_back(other);
            readColumns(ordinals);
        }
        if (m_rows->store->gone[size_t(row.slot)]) // removed since the rows were counted: 3167
            return const_cast<ServerRecordset *>(this)->readRow(const_cast<ServerRow &>(row)).value(ordinal);
        return m_rows->store->cell(ordinal, row.slot, fields[ordinal].type);
    }

    // The row's values whole. The first few rows asked so are read alone,
    // then every column is read at once.
    const QList<Value> &decoded(ServerRow &row) const
    {
        if (!row.values.isEmpty() || row.slot < 0)
            return row.values;
        ColumnStore &store = *m_rows->store;
        std::vector<int> missing;
        for (int i = 0; i < int(store.read.size()); ++i)
            if (!store.read[size_t(i)])
                missing.push_back(i);
        if (!missing.empty() && ++store.wholeRows <= 8)
            return const_cast<ServerRecordset *>(this)->readRow(row);
        readColumns(missing);
        if (store.gone[size_t(row.slot)])
            return const_cast<ServerRecordset *>(this)->readRow(row);
        cellsChanged();
        row.values.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row.values.append(store.cell(i, row.slot, fields[i].type));
        return row.values;
    }

    // Reads these fields of every row of the store, in one statement.
    void readColumns(const std::vector<int> &ordinals) const
    {
        ColumnStore &store = *m_rows->store;
        QStringList names;
        std::vector<int> wanted;
        for (int ordinal : ordinals)
            if (!store.read[size_t(ordinal)]) {
                wanted.push_back(ordinal);
                names << serverIdentifier(m_rows->baseColumns[ordinal]);
            }
        if (wanted.empty())
            return;
        database->keepReadsOfAll(); // rows found gone are read afresh from now on
        cellsChanged();
        if (store.snapshot != serverOf(*this).snapshot())
            store.snapshot = 0; // its columns are of two different reads
        auto cells = std::make_shared<StoredCells>();
        cells->result = readTable(serverOf(*this),
                                  QStringLiteral("SELECT kz_rowid, %1 FROM %2 ORDER BY kz_rowid")
                                      .arg(names.join(QLatin1String(", ")), serverIdentifier(m_rows->baseTable)),
                                  cells->binary);
        const PGresult *rows = cells->result.get();
        const int count = PQntuples(rows);
        // Rows removed since the store was made are missing here: they are
        // read alone when asked (and found removed); rows added since are
        // not the store's.
        cells->rowOfSlot.assign(store.rowids.size(), -1);
        const std::vector<int> &byRowid = store.slotsByRowid();
        size_t k = 0;
        for (int r = 0; r < count && k < byRowid.size(); ++r) {
            const qint64 rowid = rowidCell(rows, r, 0, cells->binary);
            for (; k < byRowid.size() && store.rowids[size_t(byRowid[k])] < rowid; ++k)
                store.gone[size_t(byRowid[k])] = 1;
            if (k == byRowid.size() || store.rowids[size_t(byRowid[k])] != rowid)
                continue;
            cells->rowOfSlot[size_t(byRowid[k])] = r;
            ++k;
        }
        for (; k < byRowid.size(); ++k)
            store.gone[size_t(byRowid[k])] = 1;
        for (size_t i = 0; i < wanted.size(); ++i) {
            store.columns[size_t(wanted[i])] = StoredColumn(cells, int(i) + 1, fields[wanted[i]].type);
            store.read[size_t(wanted[i])] = 1;
        }
    }

    QList<Value> valuesOf(const PGresult *result, int row, int offset) const
    {
        QList<Value> values;
        values.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            values.append(fieldValue(cellValue(result, row, i + offset), fields[i].type));
        return values;
    }

    const QList<Value> &rowValues(int index) const { return const_cast<ServerRecordset *>(this)->freshRow(index); }

    const QList<Value> &freshRow(int index)
    {
        ServerRow &row = m_rows->rows[size_t(index)];
        if (m_rows->baseTable.isEmpty() || serverOf(*this).rowCurrent(tableNumber(), row.rowid, row.generation))
            return decoded(row);
        return readRow(row);
    }

    // The row read afresh, whole (3167 when it was removed).
    const QList<Value> &readRow(ServerRow &row)
    {
        database->keepReadsOfAll();
        Result result = serverOf(*this).run(QStringLiteral("SELECT %1 FROM %2 WHERE kz_rowid = ?")
                                                .arg(selectList(), serverIdentifier(m_rows->baseTable)),
                                            {row.rowid}, false);
        if (PQntuples(result.get()) == 0) {
            markDeleted(row);
            throw Error(engine::kRecordDeleted, QStringLiteral("Record is deleted"));
        }
        row.values = valuesOf(result.get(), 0, 0);
        row.generation = database->generation;
        cellsChanged();
        return row.values;
    }

    // Reads the rows again when the connection added or removed some since.
    void refresh()
    {
        ensureRows();
        if (rowsetChanged())
            readAgain();
    }

    // The rows read again, the current one found by its row number (or
    // where it stood, when it went).
    [[gnu::noinline]] void readAgain()
    {
        const Place place = currentPlace();
        load();
        readStraight = nullptr;
        takePlace(place);
    }

    // Where a recordset stands, told without an index into the rows: the
    // current row's number and key, or before the first or after the last.
    struct Place
    {
        qint64 rowid = -1;
        bool atEnd = false;
        QList<Value> key;
    };
    Place currentPlace() const
    {
        Place place;
        place.atEnd = m_current >= int(m_rows->rows.size());
        if (m_current < 0 || place.atEnd)
            return place;
        const ServerRow &current = m_rows->rows[size_t(m_current)];
        place.rowid = current.rowid;
        if (!current.values.isEmpty()) {
            place.key = current.values;
        } else { // its key is all that places it
            place.key.resize(fields.size());
            for (int ordinal : m_keyOrdinals)
                place.key[ordinal] = cellOf(current, ordinal);
        }
        return place;
    }
    void takePlace(const Place &place)
    {
        if (place.atEnd || place.rowid < 0) {
            m_current = place.atEnd ? int(m_rows->rows.size()) : -1;
            return;
        }
        const int found = indexOfRowid(place.rowid);
        if (found >= 0) {
            m_current = found;
            return;
        }
        // The current row went: the position is where it stood.
        int position = 0;
        while (position < int(m_rows->rows.size()) && before(m_rows->rows[size_t(position)], place.key, place.rowid))
            ++position;
        // The clones standing there or after it keep their rows.
        for (ServerRecordset *walker : m_rows->walkers)
            if (walker != this && walker->m_current >= position)
                ++walker->m_current;
        m_current = position;
        m_rows->rows.insert(m_rows->rows.begin() + position, ServerRow{place.rowid, 0, -1, true, place.key});
    }

    void leaveRows()
    {
        m_rows->walkers.removeAll(this);
    }

    bool before(const ServerRow &row, const QList<Value> &key, qint64 rowid) const
    {
        for (int ordinal : m_keyOrdinals)
            if (const int c = compareValues(cellOf(row, ordinal), key.value(ordinal)))
                return c < 0;
        return row.rowid < rowid;
    }

    // A table's rows with their keys, in one statement, in the order the
    // server gives the keys. Its collation nearly always orders as
    // compareText() does: each row is checked against the next, which costs
    // far less than sorting, and the rows are sorted here only when the
    // server's order differs.
    void loadInKeyOrder(ServerConnection &server)
    {
        QStringList names, order;
        for (int ordinal : m_keyOrdinals) {
            names << serverIdentifier(m_rows->baseColumns[ordinal]);
            order << names.last() + QLatin1String(" NULLS FIRST");
        }
        // The fields asked before come along, after the keys.
        std::vector<int> read = m_keyOrdinals;
        for (int ordinal : askedColumns(false)) {
            names << serverIdentifier(m_rows->baseColumns[ordinal]);
            read.push_back(ordinal);
        }
        auto cells = std::make_shared<StoredCells>();
        cells->result = readTable(server,
                                  QStringLiteral("SELECT kz_rowid, %1 FROM %2 ORDER BY %3")
                                      .arg(names.join(QLatin1String(", ")), serverIdentifier(m_rows->baseTable),
                                           order.join(QLatin1String(", "))),
                                  cells->binary);
        const PGresult *ordered = cells->result.get();
        const bool binary = cells->binary;
        const int count = PQntuples(ordered);
        // Each result row's slot is its place in the result.
        auto store = std::make_shared<ColumnStore>();
        store->snapshot = server.snapshot();
        store->rowids.resize(size_t(count));
        std::vector<ServerRow> &rows = m_rows->rows;
        makeRows(rows, store->rowids.data(), ordered, count, binary, server.generation);
        store->columns.resize(size_t(fields.size()));
        store->read.assign(size_t(fields.size()), 0);
        store->gone.assign(size_t(count), 0);
        for (size_t k = 0; k < read.size(); ++k) {
            const int ordinal = read[k];
            if (store->read[size_t(ordinal)])
                continue;
            store->columns[size_t(ordinal)] = StoredColumn(cells, int(k) + 1, fields[ordinal].type);
            store->read[size_t(ordinal)] = 1;
        }
        m_rows->store = std::move(store);
        m_rows->live = count;
        // Every key cell is fetched once, and kept: a walk in key order
        // reads its keys, which then need no asking of the result.
        const size_t keys = m_keyOrdinals.size();
        std::vector<KeyCells> key(keys);
        for (size_t k = 0; k < keys; ++k) {
            key[k].type = std::as_const(fields)[m_keyOrdinals[k]].type;
            key[k].kind = cellKind(ordered, int(k) + 1, binary, key[k].type);
            key[k].cells = rawCells(ordered, int(k) + 1, count);
        }
        const bool inOrder = orderRunsByRowid(rows, key, ordered, binary);
        // A direct key column keeps its cells for the reads (readKnownCell()
        // gives the same of them).
        for (size_t k = 0; k < keys; ++k) {
            StoredColumn &column = m_rows->store->columns[size_t(m_keyOrdinals[k])];
            if (column.direct && column.cells.get() == cells.get() && column.column == int(k) + 1) {
                column.raw = std::move(key[k].cells);
                column.settle();
            }
        }
        if (!inOrder)
            sortRows();
    }

    void sortRows()
    {
        cellsChanged();
        if (m_keyOrdinals.empty()) {
            std::sort(m_rows->rows.begin(), m_rows->rows.end(), [](const ServerRow &a, const ServerRow &b) { return a.rowid < b.rowid; });
            return;
        }
        // The keys decoded once, then the rows put in their order.
        decodeKeys();
        std::vector<ServerRow> &rows = m_rows->rows;
        std::vector<QList<Value>> keys(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            keys[r].reserve(qsizetype(m_keyOrdinals.size()));
            for (int ordinal : m_keyOrdinals)
                keys[r].append(cellOf(rows[r], ordinal));
        }
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            for (qsizetype i = 0; i < keys[size_t(a)].size(); ++i)
                if (const int c = compareValues(keys[size_t(a)][i], keys[size_t(b)][i]))
                    return c < 0;
            return rows[size_t(a)].rowid < rows[size_t(b)].rowid;
        });
        std::vector<ServerRow> sorted;
        sorted.reserve(rows.size());
        for (int r : order)
            sorted.push_back(std::move(rows[size_t(r)]));
        rows.swap(sorted);
    }

    // Reads the rows; the clones walking them keep their places.
    void load()
    {
        database->keepReadsOfAll();
        cellsChanged();
        std::vector<std::pair<ServerRecordset *, Place>> clones;
        for (ServerRecordset *walker : m_rows->walkers)
            if (walker != this)
                clones.emplace_back(walker, walker->m_pending ? Place{} : walker->currentPlace());
        loadRows();
        for (auto &[clone, place] : clones) {
            clone->readStraight = nullptr;
            clone->takePlace(place);
        }
    }
    void loadRows()
    {
        ServerConnection &server = serverOf(*this);
        m_rows->rows.clear();
        m_rows->live = 0;
        m_rows->rowsetGeneration = server.rowsetGeneration;
        if (m_table && !m_keyOrdinals.empty()) {
            loadInKeyOrder(server);
            return;
        }
        if (m_table) {
            // The row numbers now, with the fields asked before; the others when asked.
            const std::vector<int> read = askedColumns(false);
            QString names;
            for (int ordinal : read)
                names += QLatin1String(", ") + serverIdentifier(m_rows->baseColumns[ordinal]);
            auto cells = std::make_shared<StoredCells>();
            cells->result = readTable(server, QStringLiteral("SELECT kz_rowid%1 FROM %2 ORDER BY kz_rowid").arg(names, serverIdentifier(m_rows->baseTable)),
                                      cells->binary);
            const PGresult *rows = cells->result.get();
            const int count = PQntuples(rows);
            auto store = std::make_shared<ColumnStore>();
            store->rowids.reserve(size_t(count));
            store->columns.resize(size_t(fields.size()));
            store->read.assign(size_t(fields.size()), 0);
            store->gone.assign(size_t(count), 0);
            store->snapshot = server.snapshot();
            m_rows->rows.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                const qint64 rowid = rowidCell(rows, i, 0, cells->binary);
                store->rowids.push_back(rowid);
                m_rows->rows.push_back({rowid, server.generation, i, false, {}});
            }
            for (size_t k = 0; k < read.size(); ++k) {
                store->columns[size_t(read[k])] = StoredColumn(cells, int(k) + 1, fields[read[k]].type);
                store->read[size_t(read[k])] = 1;
            }
            m_rows->store = std::move(store);
            m_rows->live = count;
            if (!m_keyOrdinals.empty())
                sortRows();
            return;
        }
        loadQuery(server);
    }

    void loadQuery(ServerConnection &server)
    {
        static const QRegularExpression notUpdatable(QStringLiteral("\\b(DISTINCT|GROUP\\s+BY|UNION|INTERSECT|EXCEPT|JOIN|HAVING)\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
        Result result = server.run(m_rows->sql, m_rows->params, false);
        // A dynaset over the columns of one table is read again with its row numbers.
        QString base;
        QStringList baseColumns;
        std::shared_ptr<const TableInfo> info;
        if (m_type == RecordsetType::Dynaset && !notUpdatable.match(m_rows->sql).hasMatch()) {
            Oid table = 0;
            bool oneTable = PQnfields(result.get()) > 0;
            for (int i = 0; i < PQnfields(result.get()) && oneTable; ++i) {
                const Oid column = PQftable(result.get(), i);
                oneTable = column != InvalidOid && (table == 0 || table == column);
                table = column;
            }
            if (oneTable) {
                try {
                    info = server.table(server.tableOfOid(table));
                    for (int i = 0; i < PQnfields(result.get()) && info; ++i) {
                        const QString name = QString::fromUtf8(PQfname(result.get(), i));
                        if (name == QLatin1String("kz_rowid"))
                            continue;
                        const int ordinal = info->def.fieldIndex(name);
                        if (ordinal < 0)
                            info.reset();
                        else
                            baseColumns << info->def.fields[ordinal].name;
                    }
                } catch (const Error &) {
                    info.reset();
                }
                if (info) {
                    QString keyed = m_rows->sql;
                    keyed.replace(select, QStringLiteral("SELECT kz_rowid AS kz_rowid__, "));
                    try {
                        Result withKeys = server.run(keyed, m_rows->params, false);
                        result = std::move(withKeys);
                        base = info->def.name;
                    } catch (const Error &) {
                        info.reset();
                        baseColumns.clear();
                    }
                }
            }
        }
        const int offset = base.isEmpty() ? 0 : 1;
        fields.clear();
        std::vector<int> columns;
        for (int i = offset; i < PQnfields(result.get()); ++i) {
            const QString name = QString::fromUtf8(PQfname(result.get(), i));
            if (name == QLatin1String("kz_rowid"))
                continue;
            columns.push_back(i);
            FieldDef field;
            field.name = name;
            const int ordinal = info ? info->def.fieldIndex(name) : -1;
            if (ordinal >= 0) {
                field = info->def.fields[ordinal];
            } else {
                field.type = typeOfColumn(PQftype(result.get(), i));
            }
            fields.append(field);
        }
        lookup.build(fields);
        m_rows->baseTable = base;
        m_rows->tableKey.clear();
        m_rows->tableNumber = -1;
        m_rows->lockStatement.clear();
        m_rows->updateOrdinals.clear();
        m_rows->insertSql.clear();
        m_rows->baseColumns = baseColumns;
        m_rows->selectList.clear();
        const int count = PQntuples(result.get());
        m_rows->rows.reserve(size_t(count));
        for (int r = 0; r < count; ++r) {
            ServerRow row;
            row.rowid = offset ? QByteArray(PQgetvalue(result.get(), r, 0)).toLongLong() : 0;
            row.generation = server.generation;
            row.values.reserve(fields.size());
            for (int i = 0; i < int(columns.size()); ++i)
                row.values.append(fieldValue(cellValue(result.get(), r, columns[size_t(i)]), fields[i].type));
            m_rows->rows.push_back(std::move(row));
        }
        m_rows->live = count;
    }

    std::shared_ptr<ServerRows> m_rows;
    RecordsetType m_type;
    std::shared_ptr<const TableInfo> m_table;
    QString m_index;
    std::vector<int> m_keyOrdinals;
    int m_current = -1;
    bool m_pending = false; // a table's rows are to be read at the first use
    // The record published to be read straight: its slot and the columns of
    // the store it was found in (publishStraight()).
    const StoredColumn *m_straightColumns = nullptr;
    int m_straightSlot = -1;
};

class ResultRow final : public RowValues
{
public:
    ResultRow(const PGresult *result, const QList<FieldDef> &fields) : m_result(result), m_fields(fields) {}
    int count() const override { return int(m_fields.size()); }
    Value value(int column) const override { return fieldValue(cellValue(m_result, m_row, column), m_fields[column].type); }
    // A text column's bytes as the server sent them, without a Value.
    QByteArray utf8(int column) const override
    {
        const Oid type = PQftype(m_result, column);
        if (m_fields[column].type != FieldType::Text || (type != 25 && type != 1043 && type != 1042))
            return RowValues::utf8(column);
        if (PQgetisnull(m_result, m_row, column))
            return {};
        return QByteArray::fromRawData(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }
    int m_row = 0;

private:
    const PGresult *m_result;
    const QList<FieldDef> &m_fields;
};

} // namespace

bool ServerConnection::holdsRecordLock(const RecordsetState *editor) const
{
    const auto *recordset = static_cast<const ServerRecordset *>(editor);
    return inTransaction() && lockedRows.contains(std::make_pair(recordset->tableNumber(), recordset->currentRowid()));
}

void ServerConnection::takeRecordLock(RecordsetState *editor)
{
    requireWritable();
    flushDeferred();
    auto *recordset = static_cast<ServerRecordset *>(editor);
    if (holdsRecordLock(editor))
        return;
    const bool own = !inTransaction();
    if (own) {
        releaseCursors();
        editTransactionOwner = editor;
    }
    try {
        recordset->lockCurrent(own);
    } catch (...) {
        beginWithLock = false;
        if (own) {
            editTransactionOwner = nullptr;
            editSavepoint.reset();
            if (PQstatus(conn) == CONNECTION_OK)
                Result(PQexec(conn, "ROLLBACK"));
            transactionEnded();
        }
        throw;
    }
    lockedRows.insert(std::make_pair(recordset->tableNumber(), recordset->currentRowid()), ++lockOrder);
}

std::shared_ptr<RecordsetState> ServerConnection::openTable(const QString &table)
{
    requireOpen();
    auto info = this->table(table);
    auto recordset = std::make_shared<ServerRecordset>(shared_from_this(), std::make_shared<ServerRows>(), RecordsetType::Table, info);
    recordset->open();
    return recordset;
}

std::shared_ptr<RecordsetState> ServerConnection::openQuery(const QString &sql, const Params &params, RecordsetType type)
{
    requireOpen();
    auto rows = std::make_shared<ServerRows>();
    rows->sql = sql;
    rows->params = params;
    auto recordset = std::make_shared<ServerRecordset>(shared_from_this(), rows, type, nullptr);
    recordset->open();
    return recordset;
}

int ServerConnection::readRows(const QString &sql, const Params &params, const std::function<void(const RowValues &)> &row)
{
    requireOpen();
    Result result = run(sql, params, false);
    QList<FieldDef> fields;
    for (int i = 0; i < PQnfields(result.get()); ++i) {
        FieldDef field;
        field.name = QString::fromUtf8(PQfname(result.get(), i));
        field.type = typeOfColumn(PQftype(result.get(), i));
        fields.append(field);
    }
    ResultRow values(result.get(), fields);
    readingRows = true;
    const int count = PQntuples(result.get());
    try {
        for (int i = 0; i < count; ++i) {
            values.m_row = i;
            row(values);
        }
    } catch (...) {
        readingRows = false;
        throw;
    }
    readingRows = false;
    return count;
}

int ServerConnection::copyRowsFrom(const QString &targetTable, const QString &sourceLocation, const QString &sourceTable,
                                   const QString &condition, const Params &params)
{
    requireWritable();
    const auto target = table(targetTable);
    if (!isServerLocation(sourceLocation))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' is not a database of a server").arg(sourceLocation));
    Workspace reader;
    Database source = reader.openDatabase(sourceLocation, {false, true, {}});
    QString select = QStringLiteral("SELECT * FROM %1").arg(serverIdentifier(sourceTable));
    if (!condition.trimmed().isEmpty())
        select += QLatin1String(" WHERE ") + condition;
    QStringList columns, marks;
    for (const FieldDef &field : target->def.fields) {
        columns << serverIdentifier(field.name);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(serverIdentifier(target->def.name), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    std::vector<Params> rows;
    source.readRows(select, params, [&](const RowValues &values) {
        Params row;
        for (int i = 0; i < values.count() && row.size() < target->def.fields.size(); ++i)
            row.append(values.value(i));
        rows.push_back(row);
    });
    source.close();
    int copied = 0;
    releaseCursors();
    beginSavepoint("kzcopy");
    try {
        for (Params &row : rows) {
            row.resize(target->def.fields.size());
            for (int i = 0; i < row.size(); ++i)
                row[i] = row[i].isNull() ? row[i] : coerceKey(target->def.fields[i], row[i]);
            copied += changesOf(run(insert, row, true).get());
        }
    } catch (...) {
        rollbackSavepoint("kzcopy");
        ++rowsetGeneration;
        rowsUnknown();
        throw;
    }
    releaseSavepoint("kzcopy");
    ++rowsetGeneration;
    rowsUnknown();
    return copied;
}

// --- The engine ----------------------------------------------------------------------------------

namespace {

void takeOpenLock(PGconn *conn, bool exclusive, const QString &location)
{
    const char *sql = exclusive ? "SELECT pg_try_advisory_lock(1262, 1) " : "SELECT pg_try_advisory_lock_shared(1262, 1)";
    Result result = execText(conn, sql);
    if (PQgetvalue(result.get(), 0, 0)[0] == 't')
        return;
    if (!exclusive)
        throw Error(engine::kOpenedExclusively, QStringLiteral("'%1' is opened exclusively by another user").arg(location));
    Result shared = execText(conn, "SELECT pg_try_advisory_lock_shared(1262, 1)");
    if (PQgetvalue(shared.get(), 0, 0)[0] == 't') {
        Result(PQexec(conn, "SELECT pg_advisory_unlock_shared(1262, 1)"));
        throw Error(engine::kFileInUse, QStringLiteral("'%1' is already in use").arg(location));
    }
    throw Error(engine::kOpenedExclusively, QStringLiteral("'%1' is opened exclusively by another user").arg(location));
}

void quoteCheck(const QString &database)
{
    if (database.isEmpty() || database.size() > 63 || database.contains(QChar(0)))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' is not a valid database name").arg(database));
}

// The sessions this process closed on `database`, as an array for the
// server: they may still be listed a moment while they end.
QByteArray closedPidsOf(const QString &server, const QString &database)
{
    QByteArray pids = "{";
    for (const ClosedSession &session : closedSessions())
        if (session.server == server && session.database == database && session.pid > 0)
            pids += (pids.size() > 1 ? "," : "") + QByteArray::number(session.pid);
    return pids + '}';
}

// How many users' sessions are on `database`, asked through `conn` (a
// connection to another database), leaving out the ones this process closed.
// The server's own workers (autovacuum) are no user: it stops them for a
// rename, a copy or a drop.
int otherSessionsOn(PGconn *conn, const QString &server, const QString &database)
{
    Result result = execParams(conn, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND pid <> ALL ($2::integer[])"
                                              " AND backend_type = 'client backend'"),
                               {database.toUtf8(), closedPidsOf(server, database)});
    return QByteArray(PQgetvalue(result.get(), 0, 0)).toInt();
}

// A database is renamed, copied or dropped only when nobody uses it: this
// process's connections to it are closed (refused, 3045, while one holds
// changes not yet committed), another user's session refuses (3045).
void requireUnused(PGconn *conn, const QString &database, const QString &location, bool closeOwn = true)
{
    const ServerLocation wanted = ServerLocation::parse(location);
    const std::vector<ServerConnection *> connections = openConnections();
    if (!closeOwn)
        for (ServerConnection *connection : connections)
            if (connection->conn && connection->location.server == wanted.server && connection->location.database == database)
                throw Error(engine::kFileInUse, QStringLiteral("'%1' is in use").arg(location));
    for (ServerConnection *connection : connections)
        if (connection->conn && connection->location.server == wanted.server && connection->location.database == database
            && connection->inTransaction())
            throw Error(engine::kFileInUse, QStringLiteral("'%1' holds changes not yet committed").arg(location));
    for (ServerConnection *connection : connections)
        if (connection->conn && connection->location.server == wanted.server && connection->location.database == database)
            connection->closeConnection();
    if (otherSessionsOn(conn, wanted.server, database) > 0)
        throw Error(engine::kFileInUse, QStringLiteral("'%1' is in use").arg(location));
}

class ServerEngine final : public Engine
{
public:
    std::shared_ptr<Connection> open(const QString &text, const OpenOptions &options) override
    {
        const ServerLocation location = requireDatabase(text);
        auto state = std::make_shared<ServerConnection>();
        state->location = location;
        state->path = text;
        state->readOnly = options.readOnly;
        state->exclusive = options.exclusive;
        state->conn = connectTo(location, location.database);
        try {
            execText(state->conn, QStringLiteral("SET lock_timeout = %1").arg(busyTimeout()).toUtf8().constData());
            if (options.readOnly)
                execText(state->conn, "SET default_transaction_read_only = on");
            Result meta(PQexec(state->conn, "SELECT value FROM kz_meta WHERE key = 'format'"));
            if (!meta || PQresultStatus(meta.get()) != PGRES_TUPLES_OK)
                throw Error(engine::kNotADatabase, QStringLiteral("'%1' is not a database of the suite").arg(text));
            takeOpenLock(state->conn, options.exclusive, text);
        } catch (...) {
            PQfinish(state->conn);
            state->conn = nullptr;
            throw;
        }
        return state;
    }

    void create(const QString &text, FormatVersion format, const QString &locale) override
    {
        const ServerLocation location = requireDatabase(text);
        quoteCheck(location.database);
        {
            Conn maintenance = maintenanceConnection(location);
            Result exists = execParams(maintenance.get(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"),
                                       {location.database.toUtf8()});
            if (PQntuples(exists.get()) > 0)
                throw Error(engine::kDatabaseExists, QStringLiteral("Database '%1' already exists").arg(text));
            execText(maintenance.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                                            .arg(quoteIdentifier(location.database)).toUtf8().constData());
        }
        try {
            Conn conn(connectTo(location, location.database));
            execText(conn.get(), "BEGIN");
            execText(conn.get(), collationSql(conn.get()));
            for (const char *sql : kCatalogue)
                execText(conn.get(), sql);
            const QString version = format == FormatVersion::Jet3 ? QStringLiteral("3.0") : QStringLiteral("2.0");
            execParams(conn.get(), QStringLiteral("INSERT INTO kz_meta (key, value) VALUES ('layer_format', '1'), ('format', $1), ('locale', $2)"),
                       {version.toUtf8(), locale.toUtf8()});
            execText(conn.get(), "COMMIT");
        } catch (...) {
            // Nothing half-made stays on the server.
            try {
                Conn maintenance = maintenanceConnection(location);
                Result(PQexec(maintenance.get(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoteIdentifier(location.database)).toUtf8().constData()));
            } catch (const Error &) {
            }
            throw;
        }
    }

    void compact(const QString &source, const QString &target, FormatVersion format) override
    {
        copyServerDatabase(source, target, format);
    }

    void compactInPlace(const QString &text, const QString &keptCopy, FormatVersion format) override
    {
        const ServerLocation location = requireDatabase(text);
        {
            Conn maintenance = maintenanceConnection(location);
            requireUnused(maintenance.get(), location.database, text, false);
        }
        if (!keptCopy.isEmpty())
            copyServerDatabase(text, keptCopy);
        Conn conn(connectTo(location, location.database));
        execText(conn.get(), "VACUUM (FULL, ANALYZE)");
        execParams(conn.get(), QStringLiteral("UPDATE kz_meta SET value = $1 WHERE key = 'format'"),
                   {format == FormatVersion::Jet3 ? "3.0" : "2.0"});
    }

    static void copyServerDatabase(const QString &source, const QString &target, std::optional<FormatVersion> format = {})
    {
        const ServerLocation from = requireDatabase(source);
        const ServerLocation to = requireDatabase(target);
        quoteCheck(to.database);
        {
            Conn maintenance = maintenanceConnection(from);
            Result exists = execParams(maintenance.get(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {to.database.toUtf8()});
            if (PQntuples(exists.get()) > 0)
                throw Error(engine::kDatabaseExists, QStringLiteral("Database '%1' already exists").arg(target));
            requireUnused(maintenance.get(), from.database, source, !format);
            execText(maintenance.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                                            .arg(quoteIdentifier(to.database), quoteIdentifier(from.database)).toUtf8().constData());
        }
        if (format) {
            Conn conn(connectTo(to, to.database));
            execParams(conn.get(), QStringLiteral("UPDATE kz_meta SET value = $1 WHERE key = 'format'"),
                       {*format == FormatVersion::Jet3 ? "3.0" : "2.0"});
        }
    }
};

// Sends `sql`, statements separated by semicolons, in one round trip and
// returns each statement's result; throws for the first that failed.
std::vector<Result> execBatch(PGconn *conn, const QByteArray &sql)
{
    if (!PQsendQuery(conn, sql.constData()))
        throwConnectionError(conn, {});
    std::vector<Result> results;
    std::exception_ptr failure;
    while (Result result{PQgetResult(conn)}) {
        if (!failure) {
            try {
                check(conn, result.get());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        results.push_back(std::move(result));
    }
    if (failure)
        std::rethrow_exception(failure);
    return results;
}

// Starts a COPY on `conn`; `expected` tells its direction.
void startCopy(PGconn *conn, const QByteArray &sql, ExecStatusType expected, const QString &context)
{
    Result started(PQexec(conn, sql.constData()));
    if (PQresultStatus(started.get()) != expected)
        check(conn, started.get(), context);
}

// Ends a COPY: its outcome, then the results that follow it.
void endCopy(PGconn *conn, const QString &context)
{
    Result ended(PQgetResult(conn));
    check(conn, ended.get(), context);
    while (Result(PQgetResult(conn)))
        ;
}

// Hands the rows `out` reads from the source's snapshot (COPY ... TO STDOUT)
// to `take` as they come.
template<typename Take>
void readRows(PGconn *from, const QByteArray &out, const QString &context, Take take)
{
    startCopy(from, out, PGRES_COPY_OUT, context);
    for (;;) {
        char *buffer = nullptr;
        const int size = PQgetCopyData(from, &buffer, 0);
        if (size < 0)
            break;
        const std::unique_ptr<char, void (*)(void *)> held(buffer, PQfreemem);
        take(buffer, size);
    }
    endCopy(from, context);
}

// Streams the rows `out` reads from the source's snapshot into `in` of the
// copy (COPY ... FROM STDIN) as they come, no table held whole in memory.
void copyRows(PGconn *from, PGconn *to, const QByteArray &out, const QByteArray &in, const QString &context)
{
    startCopy(to, in, PGRES_COPY_IN, context);
    readRows(from, out, context, [&](const char *rows, int size) {
        if (PQputCopyData(to, rows, size) != 1)
            throwConnectionError(to, context);
    });
    if (PQputCopyEnd(to, nullptr) != 1)
        throwConnectionError(to, context);
    endCopy(to, context);
}

// Writes `rows` read before into the copy (`in`, COPY ... FROM STDIN).
void writeRows(PGconn *to, const QByteArray &in, const QByteArray &rows, const QString &context)
{
    startCopy(to, in, PGRES_COPY_IN, context);
    constexpr qsizetype kPiece = 256 * 1024;
    for (qsizetype at = 0; at < rows.size(); at += kPiece)
        if (PQputCopyData(to, rows.constData() + at, int(std::min(kPiece, rows.size() - at))) != 1)
            throwConnectionError(to, context);
    if (PQputCopyEnd(to, nullptr) != 1)
        throwConnectionError(to, context);
    endCopy(to, context);
}

// The layer's own catalogue, copied as this layer makes it.
const char *const kCatalogueTables[] = {"kz_meta", "kz_fields", "kz_indexes"};

// What the copy of a database is made of, taken by the connections that make
// it as each becomes possible: the layer's catalogue at once; a table once the
// collation is in; the rows of a table, in slices of its pages, once the table
// is made; an index of a table once its rows are all in.
struct CopyJob
{
    enum Kind { Catalogue, Table, Rows, Index } kind = Catalogue;
    int table = -1;
    QByteArray sql;    // the table's creation, the COPY reading its slice of rows, the index's creation
    qint64 weight = 0; // the heaviest ready job goes first
    std::optional<QByteArray> readAhead; // a slice's rows, read before its table was made
};

struct CopiedTable
{
    QByteArray oid, name; // name quoted
    qint64 pages = 0;
    QByteArrayList definition; // columns and checks
    std::vector<CopyJob> rows, indexes;
    size_t rowsLeft = 0;
    bool made = false;
};

// The shared state of the connections making a copy.
class CopyPlan
{
public:
    std::vector<CopiedTable> tables;
    QByteArrayList finish; // keys, references and row numbers, once every table is in

    void fail(std::exception_ptr error)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        if (!m_error)
            m_error = error;
        m_changed.notify_all();
    }
    void rethrowFailure()
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        if (m_error)
            std::rethrow_exception(m_error);
    }
    void publishSnapshot(const QByteArray &snapshot)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_snapshot = snapshot;
        m_changed.notify_all();
    }
    // Empty once the copy failed.
    QByteArray awaitSnapshot()
    {
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [this] { return m_error || !m_snapshot.isEmpty(); });
        return m_error ? QByteArray() : m_snapshot;
    }
    // The jobs planned: the tables made once the collation is in.
    void plan()
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_unfinished = 1;
        m_ready.push_back({CopyJob::Catalogue, -1, {}, 3'000'000'000});
        for (CopiedTable &table : tables) {
            table.rowsLeft = table.rows.size();
            m_unfinished += 1 + table.rows.size() + table.indexes.size();
        }
        m_planned = true;
        m_changed.notify_all();
    }
    // False once the copy failed: no database made, or nothing more to do.
    bool awaitCreated()
    {
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [this] { return m_error || (m_created && m_planned); });
        return !m_error;
    }
    void markCreated()
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_created = true;
        m_changed.notify_all();
    }
    // The server sessions writing the copy: once closed, they are no user of it.
    void addWriter(PGconn *conn)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_writers.push_back(PQbackendPID(conn));
    }
    void forgetWriters(const ServerLocation &target)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        auto &closed = closedSessions();
        for (const int pid : m_writers)
            closed.push_back({target.server, target.database, pid});
        if (closed.size() > 64)
            closed.erase(closed.begin(), closed.end() - 64);
        m_writers.clear();
    }
    QByteArray tableCreation(size_t table) const
    {
        return "CREATE TABLE " + tables[table].name + " (" + tables[table].definition.join(", ") + ')';
    }
    // The collation is in, and the largest table made with it.
    void markCollated()
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        for (size_t t = 0; t < tables.size(); ++t) {
            if (t == 0) {
                --m_unfinished;
                tables[t].made = true;
                m_ready.insert(m_ready.end(), tables[t].rows.begin(), tables[t].rows.end());
            } else {
                m_ready.push_back({CopyJob::Table, int(t), tableCreation(t), 2'000'000'000 + tables[t].pages});
            }
        }
        m_changed.notify_all();
    }
    // A slice of rows for a connection to read while the new database is
    // being made, kept for it: the largest one that fits in `mostPages`.
    std::optional<CopyJob> claimSlice(qint64 mostPages)
    {
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [this] { return m_error || m_planned; });
        std::optional<CopyJob> claimed;
        if (m_error) // the tables may be half read
            return claimed;
        for (CopiedTable &table : tables)
            for (auto slice = table.rows.begin(); slice != table.rows.end(); ++slice)
                if (slice->weight <= mostPages && (!claimed || slice->weight > claimed->weight)) {
                    claimed = *slice;
                    claimed->readAhead.emplace();
                }
        if (claimed) {
            std::vector<CopyJob> &rows = tables[claimed->table].rows;
            rows.erase(std::find_if(rows.begin(), rows.end(), [&](const CopyJob &slice) { return slice.sql == claimed->sql; }));
        }
        return claimed;
    }
    // The next job, or false once every job is done or the copy failed. A
    // slice read ahead (`kept`) goes as soon as its table is made.
    bool take(CopyJob &job, std::optional<CopyJob> &kept)
    {
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [&] { return m_error || m_unfinished == 0 || !m_ready.empty() || (kept && tables[kept->table].made); });
        if (m_error)
            return false;
        if (kept && tables[kept->table].made) {
            job = std::move(*kept);
            kept.reset();
            return true;
        }
        if (m_ready.empty())
            return false;
        const auto heaviest = std::max_element(m_ready.begin(), m_ready.end(),
                                               [](const CopyJob &a, const CopyJob &b) { return a.weight < b.weight; });
        job = std::move(*heaviest);
        m_ready.erase(heaviest);
        return true;
    }
    void done(const CopyJob &job)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        --m_unfinished;
        if (job.kind == CopyJob::Table) {
            tables[job.table].made = true;
            m_ready.insert(m_ready.end(), tables[job.table].rows.begin(), tables[job.table].rows.end());
        } else if (job.kind == CopyJob::Rows && --tables[job.table].rowsLeft == 0)
            m_ready.insert(m_ready.end(), tables[job.table].indexes.begin(), tables[job.table].indexes.end());
        m_changed.notify_all();
    }

private:
    std::mutex m_guard;
    std::condition_variable m_changed;
    std::exception_ptr m_error;
    QByteArray m_snapshot;
    bool m_planned = false, m_created = false;
    std::vector<CopyJob> m_ready;
    size_t m_unfinished = 0;
    std::vector<int> m_writers;
};

// Takes the jobs of `plan` in turn, reading the source's snapshot through
// `src` and writing the copy through `dst`, each job its own transaction.
void runCopyJobs(CopyPlan &plan, PGconn *src, PGconn *dst, std::optional<CopyJob> kept = {})
{
    CopyJob job;
    while (plan.take(job, kept)) {
        switch (job.kind) {
        case CopyJob::Catalogue: {
            QByteArray sql = "BEGIN";
            for (const char *statement : kCatalogue)
                sql += QByteArrayLiteral(";\n") + statement;
            execBatch(dst, sql + ";\nCOMMIT");
            for (const char *table : kCatalogueTables)
                copyRows(src, dst, QByteArrayLiteral("COPY ") + table + " TO STDOUT", QByteArrayLiteral("COPY ") + table + " FROM STDIN",
                         QString::fromLatin1(table));
            break;
        }
        case CopyJob::Table:
        case CopyJob::Index:
            execText(dst, job.sql.constData());
            break;
        case CopyJob::Rows: {
            const QByteArray &name = plan.tables[job.table].name;
            if (job.readAhead)
                writeRows(dst, "COPY " + name + " FROM STDIN (FORMAT binary)", *job.readAhead, QString::fromUtf8(name));
            else
                copyRows(src, dst, job.sql, "COPY " + name + " FROM STDIN (FORMAT binary)", QString::fromUtf8(name));
            break;
        }
        }
        plan.done(job);
    }
}

// How many connections read and write a copy side by side, and the fewest
// pages of a table one of them copies at a time.
constexpr int kCopyConnections = 4;
constexpr qint64 kLeastSlicePages = 32;
// The most pages of a slice a connection reads ahead, held in memory, while the
// new database is being made.
constexpr qint64 kReadAheadPages = 1024;

// Reads what makes the tables of the source (`src`, inside its snapshot) in
// one round trip, and plans their copy: each table's columns and checks, the
// slices of its rows, its indexes; then its keys made of their indexes,
// references, row numbers and the layer's name sequence.
void readSourceTables(PGconn *src, CopyPlan &plan)
{
    const QByteArray tablesOfSchema = " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                      " WHERE n.nspname = current_schema() AND c.relkind = 'r'"
                                      " AND c.relname NOT IN ('kz_meta', 'kz_fields', 'kz_indexes')";
    std::vector<Result> read = execBatch(src,
        "SELECT c.oid::text, quote_ident(c.relname), pg_relation_size(c.oid) / current_setting('block_size')::integer" + tablesOfSchema
        + " ORDER BY 3 DESC, c.oid;\n"
          "SELECT c.oid::text, quote_ident(a.attname) || ' ' || format_type(a.atttypid, a.atttypmod)"
          " || CASE WHEN a.attcollation <> 0 AND a.attcollation <> t.typcollation THEN ' COLLATE ' || quote_ident(co.collname) ELSE '' END"
          " || coalesce(' DEFAULT ' || pg_get_expr(d.adbin, d.adrelid), '') || CASE WHEN a.attnotnull THEN ' NOT NULL' ELSE '' END"
          " || CASE a.attidentity WHEN 'a' THEN ' GENERATED ALWAYS AS IDENTITY' WHEN 'd' THEN ' GENERATED BY DEFAULT AS IDENTITY' ELSE '' END"
        + tablesOfSchema.left(tablesOfSchema.indexOf(" WHERE "))
        + " JOIN pg_attribute a ON a.attrelid = c.oid JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_collation co ON co.oid = a.attcollation"
          " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
        + tablesOfSchema.mid(tablesOfSchema.indexOf(" WHERE ")) + " AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.oid, a.attnum;\n"
          "SELECT c.oid::text, k.contype, 'CONSTRAINT ' || quote_ident(k.conname) || ' ' || pg_get_constraintdef(k.oid),"
          " CASE WHEN k.contype IN ('p', 'u') AND NOT k.condeferrable THEN pg_get_indexdef(k.conindid) END,"
          " quote_ident(k.conname), quote_ident(i.relname)"
        + tablesOfSchema.left(tablesOfSchema.indexOf(" WHERE "))
        + " JOIN pg_constraint k ON k.conrelid = c.oid LEFT JOIN pg_class i ON i.oid = k.conindid"
        + tablesOfSchema.mid(tablesOfSchema.indexOf(" WHERE ")) + " AND k.contype IN ('c', 'p', 'u', 'f') ORDER BY c.oid, k.oid;\n"
          "SELECT c.oid::text, pg_get_indexdef(x.indexrelid)"
        + tablesOfSchema.left(tablesOfSchema.indexOf(" WHERE ")) + " JOIN pg_index x ON x.indrelid = c.oid"
        + tablesOfSchema.mid(tablesOfSchema.indexOf(" WHERE "))
        + " AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = x.indexrelid AND k.conrelid = x.indrelid"
          " AND k.contype IN ('p', 'u', 'x')) ORDER BY c.oid, x.indexrelid;\n"
          "SELECT format('SELECT setval(pg_get_serial_sequence(%L, %L), coalesce((SELECT max(%I) FROM %I), 0) + 1, false)',"
          " quote_ident(c.relname), a.attname, a.attname, c.relname)"
        + tablesOfSchema.left(tablesOfSchema.indexOf(" WHERE ")) + " JOIN pg_attribute a ON a.attrelid = c.oid"
        + tablesOfSchema.mid(tablesOfSchema.indexOf(" WHERE ")) + " AND a.attidentity IN ('a', 'd') AND NOT a.attisdropped;\n"
          "SELECT format('SELECT setval(%L, %s, %s)', 'kz_names', last_value, is_called::text) FROM kz_names");
    const auto text = [](const Result &result, int row, int column) { return QByteArray(PQgetvalue(result.get(), row, column)); };
    QHash<QByteArray, int> byOid;
    qint64 allPages = 0;
    for (int t = 0; t < PQntuples(read[0].get()); ++t) {
        CopiedTable table;
        table.oid = text(read[0], t, 0);
        table.name = text(read[0], t, 1);
        table.pages = text(read[0], t, 2).toLongLong();
        allPages += table.pages;
        byOid.insert(table.oid, int(plan.tables.size()));
        plan.tables.push_back(std::move(table));
    }
    for (int c = 0; c < PQntuples(read[1].get()); ++c)
        plan.tables[byOid.value(text(read[1], c, 0))].definition << text(read[1], c, 1);
    QByteArrayList references;
    for (int k = 0; k < PQntuples(read[2].get()); ++k) {
        CopiedTable &table = plan.tables[byOid.value(text(read[2], k, 0))];
        const char kind = PQgetvalue(read[2].get(), k, 1)[0];
        const QByteArray constraint = text(read[2], k, 2);
        if (kind == 'c') {
            table.definition << constraint;
        } else if (kind == 'f') {
            references << "ALTER TABLE " + table.name + " ADD " + constraint;
        } else if (PQgetisnull(read[2].get(), k, 3)) {
            plan.finish << "ALTER TABLE " + table.name + " ADD " + constraint; // deferred: built with its key
        } else {
            // The key's index is built like any other; the key is made of it at the end.
            table.indexes.push_back({CopyJob::Index, 0, text(read[2], k, 3), 0});
            plan.finish << "ALTER TABLE " + table.name + " ADD CONSTRAINT " + text(read[2], k, 4)
                               + (kind == 'p' ? " PRIMARY KEY" : " UNIQUE") + " USING INDEX " + text(read[2], k, 5);
        }
    }
    for (int i = 0; i < PQntuples(read[3].get()); ++i)
        plan.tables[byOid.value(text(read[3], i, 0))].indexes.push_back({CopyJob::Index, 0, text(read[3], i, 1), 0});
    plan.finish << references;
    for (int i = 0; i < PQntuples(read[4].get()); ++i)
        plan.finish << text(read[4], i, 0);
    for (int i = 0; i < PQntuples(read[5].get()); ++i)
        plan.finish << text(read[5], i, 0);
    // Slices of about equal pages, enough for every connection to have two.
    const qint64 slicePages = std::max(kLeastSlicePages, (allPages + 2 * kCopyConnections - 1) / (2 * kCopyConnections));
    for (size_t t = 0; t < plan.tables.size(); ++t) {
        CopiedTable &table = plan.tables[t];
        const QByteArray whole = "COPY " + table.name + " TO STDOUT (FORMAT binary)";
        const qint64 slices = std::max<qint64>(1, (table.pages + slicePages / 2) / slicePages);
        for (qint64 s = 0; s < slices; ++s) {
            const qint64 first = table.pages * s / slices, end = table.pages * (s + 1) / slices;
            QByteArray where;
            if (s > 0)
                where += "ctid >= '(" + QByteArray::number(first) + ",0)'";
            if (s + 1 < slices) // the last slice runs to the end, whatever the table holds by then
                where += QByteArray(s > 0 ? " AND " : "") + "ctid < '(" + QByteArray::number(end) + ",0)'";
            table.rows.push_back({CopyJob::Rows, int(t),
                                  slices == 1 ? whole : "COPY (SELECT * FROM " + table.name + " WHERE " + where + ") TO STDOUT (FORMAT binary)",
                                  end - first});
        }
        for (CopyJob &index : table.indexes) {
            index.table = int(t);
            index.weight = 1'000'000'000 + table.pages;
        }
    }
}

// Waits for the threads it was given, whatever happens.
struct ThreadsJoined
{
    std::vector<std::thread> threads;
    void join()
    {
        for (std::thread &thread : threads)
            if (thread.joinable())
                thread.join();
    }
    ~ThreadsJoined() { join(); }
};

// A copy of a database others have open, as it stood at one moment: every
// table, its columns, constraints, indexes and rows read in one REPEATABLE
// READ transaction of the source (a snapshot: what other users commit
// meanwhile is not seen), written into a new database made as the layer
// makes them. The source is never locked against its users. An older
// database under the target's name is replaced.
//
// The source's tables are read while the new database is being created.
// Several connections, each reading the same snapshot (exported by the
// first), then make the tables and copy their rows side by side, a large
// table in slices of its pages; a table's indexes are built once its rows
// are in (one sort, not one entry a row), and its keys made of them at the
// end with references, row numbers and the layer's name sequence. Each step
// commits on its own; the last commit waits for the server to have written
// all of them. Nothing of a copy that fails stays on the server.
void makeSnapshotCopy(const QString &source, const QString &target)
{
    const ServerLocation from = requireDatabase(source);
    const ServerLocation to = requireDatabase(target);
    quoteCheck(to.database);
    CopyPlan plan;
    Conn reader, writer;
    ThreadsJoined threads;
    bool created = false;
    try {
        threads.threads.emplace_back([&] {
            try {
                reader = Conn(connectTo(from, from.database));
                std::vector<Result> begun = execBatch(reader.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT pg_export_snapshot()");
                plan.publishSnapshot(PQgetvalue(begun.back().get(), 0, 0));
                readSourceTables(reader.get(), plan);
                plan.plan();
            } catch (...) {
                plan.fail(std::current_exception());
            }
        });
        for (int h = 1; h < kCopyConnections; ++h)
            threads.threads.emplace_back([&] {
                try {
                    Conn ownReader(connectTo(from, from.database));
                    const QByteArray snapshot = plan.awaitSnapshot();
                    if (snapshot.isEmpty())
                        return;
                    execBatch(ownReader.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET TRANSACTION SNAPSHOT '" + snapshot + '\'');
                    std::optional<CopyJob> kept = plan.claimSlice(kReadAheadPages);
                    if (kept)
                        readRows(ownReader.get(), kept->sql, QString::fromUtf8(plan.tables[kept->table].name),
                                 [&kept](const char *rows, int size) { kept->readAhead->append(rows, size); });
                    if (!plan.awaitCreated())
                        return;
                    Conn ownWriter(connectTo(to, to.database));
                    plan.addWriter(ownWriter.get());
                    execText(ownWriter.get(), "SET synchronous_commit = off");
                    runCopyJobs(plan, ownReader.get(), ownWriter.get(), std::move(kept));
                } catch (...) {
                    plan.fail(std::current_exception());
                }
            });
        {
            Conn maintenance = maintenanceConnection(to);
            Result exists = execParams(maintenance.get(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {to.database.toUtf8()});
            if (PQntuples(exists.get()) > 0) {
                requireUnused(maintenance.get(), to.database, target);
                execText(maintenance.get(), QStringLiteral("DROP DATABASE %1").arg(quoteIdentifier(to.database)).toUtf8().constData());
            }
            execText(maintenance.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                                            .arg(quoteIdentifier(to.database)).toUtf8().constData());
            created = true;
        }
        writer = Conn(connectTo(to, to.database));
        plan.addWriter(writer.get());
        plan.markCreated();
        if (plan.awaitCreated()) {
            // The session that made the collation makes the largest table at once.
            execBatch(writer.get(), QByteArrayLiteral("SET synchronous_commit = off; ") + collationSql(writer.get())
                                        + (plan.tables.empty() ? QByteArray() : ";\n" + plan.tableCreation(0)));
            plan.markCollated();
            runCopyJobs(plan, reader.get(), writer.get());
        }
        threads.join();
        plan.rethrowFailure();
        execBatch(writer.get(), "SET synchronous_commit = on; BEGIN; " + plan.finish.join(";\n") + (plan.finish.isEmpty() ? "" : ";\n") + "COMMIT");
        writer.reset();
        plan.forgetWriters(to);
    } catch (...) {
        plan.fail(std::current_exception());
        threads.join();
        writer.reset();
        reader.reset();
        plan.forgetWriters(to);
        if (created) {
            // Nothing half-made stays on the server.
            try {
                Conn maintenance = maintenanceConnection(to);
                Result(PQexec(maintenance.get(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoteIdentifier(to.database)).toUtf8().constData()));
            } catch (const Error &) {
            }
        }
        throw;
    }
}

ServerEngine &theServerEngine()
{
    static ServerEngine engine;
    return engine;
}

QRegularExpression wildcard(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::UnanchoredWildcardConversion),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

Engine &serverEngine()
{
    return theServerEngine();
}

QStringList listServerDatabases(const QString &folder, const QStringList &nameFilters)
{
    const ServerLocation location = ServerLocation::parse(folder);
    const QString prefix = location.database.isEmpty() ? QString() : location.database + QLatin1Char('/');
    Conn maintenance = maintenanceConnection(location);
    Result result = execText(maintenance.get(), "SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname");
    QStringList names;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        const QString name = QString::fromUtf8(PQgetvalue(result.get(), i, 0));
        if (!name.startsWith(prefix) || name.size() == prefix.size() || name.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
            continue;
        const QString shortName = name.mid(prefix.size());
        bool wanted = nameFilters.isEmpty();
        for (const QString &filter : nameFilters)
            wanted = wanted || QRegularExpression(QLatin1Char('^') + wildcard(filter).pattern() + QLatin1Char('$'),
                                                  QRegularExpression::CaseInsensitiveOption).match(shortName).hasMatch();
        if (wanted)
            names << shortName;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool serverDatabaseExists(const QString &text)
{
    const ServerLocation location = requireDatabase(text);
    Conn maintenance = maintenanceConnection(location);
    Result result = execParams(maintenance.get(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {location.database.toUtf8()});
    return PQntuples(result.get()) > 0;
}

void copyServerDatabase(const QString &source, const QString &target)
{
    if (serverDatabaseExists(target))
        removeServerDatabase(target);
    ServerEngine::copyServerDatabase(source, target);
}


// The server's own copy of the source's files (CREATE DATABASE ... TEMPLATE),
// made only when no other session is connected to the source: the server
// then copies a database nobody writes, consistent and far faster than
// rows read and written again. False, leaving nothing made, when another
// session is there or comes meanwhile (the server refuses after waiting a
// few seconds), when this role may not copy the source (its owner or a
// superuser may) or when a database stands under the target's name.
bool copyUnusedByTemplate(const ServerLocation &from, const ServerLocation &to)
{
    try {
        Conn maintenance = maintenanceConnection(from);
        Result exists = execParams(maintenance.get(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {to.database.toUtf8()});
        if (PQntuples(exists.get()) > 0)
            return false;
        if (otherSessionsOn(maintenance.get(), from.server, from.database) > 0)
            return false;
        execText(maintenance.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                                        .arg(quoteIdentifier(to.database), quoteIdentifier(from.database)).toUtf8().constData());
        return true;
    } catch (const Error &) {
        return false; // CREATE DATABASE makes all or nothing
    }
}

bool snapshotServerDatabase(const QString &source, const QString &target)
{
    const ServerLocation from = requireDatabase(source);
    const ServerLocation to = requireDatabase(target);
    quoteCheck(to.database);
    if (copyUnusedByTemplate(from, to))
        return true;
    makeSnapshotCopy(source, target);
    return false;
}

void renameServerDatabase(const QString &source, const QString &target)
{
    const ServerLocation from = requireDatabase(source);
    const ServerLocation to = requireDatabase(target);
    quoteCheck(to.database);
    if (serverDatabaseExists(target))
        removeServerDatabase(target);
    Conn maintenance = maintenanceConnection(from);
    requireUnused(maintenance.get(), from.database, source);
    execText(maintenance.get(), QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                    .arg(quoteIdentifier(from.database), quoteIdentifier(to.database)).toUtf8().constData());
}

void grantServerDatabaseAccess(const QString &text, const QString &role, bool write)
{
    const ServerLocation location = requireDatabase(text);
    if (role.isEmpty() || role.size() > 63 || role.contains(QChar(0)))
        throw Error(engine::kInvalidPath, QStringLiteral("'%1' is not a valid role name").arg(role));
    Conn conn(connectTo(location, location.database));
    const QString who = quoteIdentifier(role);
    // One transaction: the role has the old rights or the new ones.
    const QStringList statements = {
        QStringLiteral("BEGIN"),
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quoteIdentifier(location.database), who),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(who),
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(who),
        QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %1").arg(who),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM %1").arg(who),
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON SEQUENCES FROM %1").arg(who),
        write ? QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(who)
              : QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(who),
        write ? QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %1").arg(who)
              : QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO %1").arg(who),
        write ? QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(who)
              : QStringLiteral("GRANT SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(who),
        write ? QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO %1").arg(who)
              : QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON SEQUENCES TO %1").arg(who),
        QStringLiteral("COMMIT"),
    };
    for (const QString &statement : statements)
        execText(conn.get(), statement.toUtf8().constData());
}

void removeServerDatabase(const QString &text)
{
    const ServerLocation location = requireDatabase(text);
    Conn maintenance = maintenanceConnection(location);
    requireUnused(maintenance.get(), location.database, text);
    execText(maintenance.get(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoteIdentifier(location.database)).toUtf8().constData());
}

} // namespace kz::db
