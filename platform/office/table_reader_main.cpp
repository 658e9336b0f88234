// kz-table-reader: reads, for the program that started it, a Paradox table
// (pxlib), an Access database (mdbtools' libmdb) or an ODBC data source
// (unixODBC), and writes what it read into the answer file it was given
// (table_transfer.h). The libraries run here, not in the program: a crafted
// file that makes one crash, loop or swallow memory ends this process only,
// within its limits, and the program reports the source damaged.
//
//     kz-table-reader sources <answer>
//     kz-table-reader tables access|odbc <file or data source> <answer>
//     kz-table-reader rows paradox|access|odbc <file or data source> <table> <answer>

#include "reader_process.h"
#include "table_transfer.h"
#include "platform/sys/durable_files.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <functional>

#include <mdbtools.h>
// pxlib declares its functions for C only.
extern "C" {
#include <paradox.h>
}
#include <sql.h>
#include <sqlext.h>

using namespace kz::office;

namespace {

// Paradox and Access values are cut to this length with left(). Odbc::text instead stops appending
// once it holds this many bytes: 16 full chunks of 4095 make 65520, so a 17th is still added, for
// 69615.
constexpr int kLargestValue = 65536; // characters of one value kept

// What a reader hands on: the field names once, then the rows.
struct Output
{
    // Called before any row. A failure is passed as a status with no names, and no rows follow it.
    std::function<void(const FileResult &, const QStringList &)> begin;
    // The vector is reused for the next row, so a receiver has to be done with it on return.
    std::function<void(const std::vector<ForeignValue> &)> row;
};

// Decoding puts a replacement character where bytes are not UTF-8, and that is the sign to start
// again from the raw bytes. A lone byte E9 fails as UTF-8 and comes out as é, since Latin-1 has a
// character for each byte.
QString textOf(const char *bytes, qsizetype length)
{
    const QByteArray raw(bytes, length);
    const QString text = QString::fromUtf8(raw);
    // Not UTF-8: the table's own one-byte code page, read as Windows text.
    if (text.contains(QChar::ReplacementCharacter))
        return QString::fromLatin1(raw);
    return text;
}

// A double keeps any decimal of 15 significant digits, so 0.1 is written as 0.1; with 17 digits it
// would become 0.10000000000000001.
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// --- Paradox -----------------------------------------------------------------

int readParadox(const QString &path, const Output &out)
{
    PX_boot();
    pxdoc_t *doc = PX_new();
    if (!doc || PX_open_file(doc, QFile::encodeName(path).constData()) < 0) {
        // A reported failure still returns 0: main() commits the answer only then, and the status
        // and its message travel in it.
        out.begin({FileError::WrongFormat, QStringLiteral("not a Paradox table")}, {});
        return 0;
    }
    PX_set_targetencoding(doc, "UTF-8");
    const int count = PX_get_num_fields(doc);
    pxfield_t *fields = PX_get_fields(doc);
    if (count <= 0 || !fields || !doc->px_head || doc->px_head->px_recordsize <= 0) {
        out.begin({FileError::Damaged, QStringLiteral("no fields")}, {});
        return 0;
    }
    QStringList names;
    // The sum of the field lengths is held against the record size because the row loop steps
    // through the record by these lengths. Fields of 10, 8 and 4 bytes fit a record of 22; a total
    // of 24 would reach 2 bytes past the buffer.
    int size = 0;
    for (int i = 0; i < count; ++i) {
        names.append(textOf(fields[i].px_fname, qsizetype(strlen(fields[i].px_fname))));
        size += fields[i].px_flen;
    }
    if (size > doc->px_head->px_recordsize) {
        out.begin({FileError::Damaged, QStringLiteral("fields pass the record")}, {});
        return 0;
    }
    out.begin({}, names);
    QByteArray record(doc->px_head->px_recordsize, '\0');
    std::vector<ForeignValue> values(static_cast<size_t>(count));
    const int records = PX_get_num_records(doc);
    for (int r = 0; r < records; ++r) {
        // Leaving with a nonzero code drops the whole answer, the rows already written included,
        // since main() then returns without committing.
        if (!PX_get_record(doc, r, record.data()))
            return 3; // the program reports it damaged
        int offset = 0;
        for (int i = 0; i < count; ++i) {
            ForeignValue &value = values[size_t(i)];
            // `values` serves all rows. Without this reset a null field would show the value of
            // the row before.
            value = {};
            char *data = record.data() + offset;
            const int length = fields[i].px_flen;
            // Advanced before the switch, so that a field whose type yields no value still takes
            // up its bytes and the next one is read at the right place.
            offset += length;
            switch (fields[i].px_ftype) {
            case pxfAlpha: {
                char *text = nullptr;
                // Above zero means a value was there, so nulls and failures both leave the field
                // null. The same test guards the other types.
                if (PX_get_data_alpha(doc, data, length, &text) > 0 && text) {
                    value = {ForeignValue::Kind::Text, textOf(text, qsizetype(strlen(text))).left(kLargestValue)};
                    // pxlib allocated the text through the document, so it goes back the same way,
                    // after textOf has copied it.
                    doc->free(doc, text);
                }
                break;
            }
            case pxfDate: {
                long days = 0;
                if (PX_get_data_long(doc, data, length, &days) > 0) {
                    int year = 0, month = 0, day = 0;
                    // The stored day count is moved to the serial day number pxlib converts from:
                    // 739255 + 1721425 = 2460680, which is 2025-01-04.
                    PX_SdnToGregorian(days + 1721425, &year, &month, &day);
                    value = {ForeignValue::Kind::Date, QStringLiteral("%1-%2-%3")
                                                           .arg(year, 4, 10, QLatin1Char('0'))
                                                           .arg(month, 2, 10, QLatin1Char('0'))
                                                           .arg(day, 2, 10, QLatin1Char('0'))};
                }
                break;
            }
            case pxfShort: {
                short number = 0;
                if (PX_get_data_short(doc, data, length, &number) > 0)
                    value = {ForeignValue::Kind::Number, QString::number(number)};
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long number = 0;
                if (PX_get_data_long(doc, data, length, &number) > 0)
                    value = {ForeignValue::Kind::Number, QString::number(number)};
                break;
            }
            case pxfCurrency:
            case pxfNumber: {
                double number = 0;
                // Infinities and NaN have no digits to hand on, so they become null.
                if (PX_get_data_double(doc, data, length, &number) > 0 && std::isfinite(number))
                    value = {ForeignValue::Kind::Number, numberText(number)};
                break;
            }
            case pxfLogical: {
                char flag = 0;
                if (PX_get_data_byte(doc, data, length, &flag) > 0)
                    value = {ForeignValue::Kind::Boolean, flag ? QStringLiteral("1") : QStringLiteral("0")};
                break;
            }
            case pxfBCD: {
                char *text = nullptr;
                // Takes the field's number of decimals where the other getters take its length.
                if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char *>(data), fields[i].px_fdc, &text) > 0 && text) {
                    value = {ForeignValue::Kind::Number, QString::fromLatin1(text)};
                    doc->free(doc, text);
                }
                break;
            }
            default:
                break; // memos, pictures, times: no value
            }
        }
        out.row(values);
    }
    // Closing comes before deleting, since PX_delete frees the document itself. The early returns
    // skip both and leave the memory to the end of the process.
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

// --- Access ------------------------------------------------------------------

MdbHandle *openAccess(const QString &path, const Output &out)
{
    // On failure the answer has already been begun with an error, so callers just return 0 when
    // they get null. Otherwise the handle is theirs to close.
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    // accessTables walks the catalog this call fills, so it has to come first.
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        out.begin({FileError::WrongFormat, QStringLiteral("not an Access database")}, {});
        return nullptr;
    }
    return mdb;
}

QStringList accessTables(MdbHandle *mdb)
{
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        const auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE)
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

int listAccess(const QString &path, const Output &out)
{
    MdbHandle *mdb = openAccess(path, out);
    if (!mdb)
        return 0;
    out.begin({}, accessTables(mdb));
    mdb_close(mdb);
    return 0;
}

int readAccess(const QString &path, const QString &table, const Output &out)
{
    MdbHandle *mdb = openAccess(path, out);
    if (!mdb)
        return 0;
    // The match is exact, upper and lower case included, against the names listAccess gives out.
    if (!accessTables(mdb).contains(table)) {
        out.begin({FileError::CannotOpen, QStringLiteral("no table %1").arg(table)}, {});
        return 0;
    }
    // Both formats have to be set before rows are fetched, because libmdb turns values into text
    // while fetching. Dates then begin with ten characters such as 2025-02-03, and booleans are 1
    // or 0 as in readParadox.
    mdb_set_date_fmt(mdb, "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(mdb);
    MdbCatalogEntry *entry = mdb_get_catalogentry_by_name(mdb, table.toUtf8().constData());
    MdbTableDef *def = entry ? mdb_read_table(entry) : nullptr;
    if (!def || !mdb_read_columns(def)) {
        out.begin({FileError::Damaged, QStringLiteral("table %1 cannot be read").arg(table)}, {});
        return 0;
    }
    mdb_rewind_table(def);
    const int count = int(def->num_cols);
    QStringList names;
    // One byte more than libmdb's bind size. The arrays start out as shared copies of a single
    // one.
    std::vector<QByteArray> buffers(size_t(count), QByteArray(MDB_BIND_SIZE + 1, '\0'));
    std::vector<int> lengths(size_t(count), 0);
    std::vector<int> types(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, i));
        names.append(QString::fromUtf8(column->name));
        types[size_t(i)] = column->col_type;
        // The non-const data() gives this column a buffer of its own; constData() would leave all
        // columns on the shared one. libmdb keeps the two pointers and writes through them on each
        // fetch, so neither vector may be resized, nor a buffer reassigned, until the last row is
        // read.
        mdb_bind_column(def, i + 1, buffers[size_t(i)].data(), &lengths[size_t(i)]);
    }
    out.begin({}, names);
    std::vector<ForeignValue> values(static_cast<size_t>(count));
    while (mdb_fetch_row(def)) {
        for (int i = 0; i < count; ++i) {
            ForeignValue &value = values[size_t(i)];
            value = {};
            // Keeps the length inside the buffer whatever libmdb reported, as textOf reads that
            // many bytes.
            const int length = std::clamp(lengths[size_t(i)], 0, MDB_BIND_SIZE);
            // A length of zero stands for null, so an empty text also arrives as null.
            if (length == 0)
                continue;
            const QString text = textOf(buffers[size_t(i)].constData(), length).left(kLargestValue);
            switch (types[size_t(i)]) {
            case MDB_BOOL: value = {ForeignValue::Kind::Boolean, text}; break;
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
            case MDB_MONEY:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_NUMERIC: value = {ForeignValue::Kind::Number, text}; break;
            // Keeps the date and drops a time of day: 2025-02-03 10:30:00 becomes 2025-02-03.
            case MDB_DATETIME: value = {ForeignValue::Kind::Date, text.left(10)}; break;
            case MDB_TEXT:
            case MDB_MEMO: value = {ForeignValue::Kind::Text, text}; break;
            default: break; // pictures and binary data: no value
            }
        }
        out.row(values);
    }
    // The table definition refers to the database handle, so it is freed before the handle is
    // closed.
    mdb_free_tabledef(def);
    mdb_close(mdb);
    return 0;
}

// --- ODBC --------------------------------------------------------------------

struct Odbc
{
    // A null handle means not allocated, which lets the destructor run after a start that failed
    // at any step.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // Frees in the reverse order of allocation, since ODBC refuses to free an environment that
    // still has a connection. The early returns below rely on this, and the struct is passed by
    // reference because a copy would free the handles twice.
    ~Odbc()
    {
        if (stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (dbc != SQL_NULL_HDBC) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // The version has to be declared before a connection is allocated; without it the driver
    // manager answers connect() with a sequence error.
    bool start()
    {
        return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))
               && SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    }
    // Connects to the data source by its name alone: no connect string is
    // built from the name, so it can add no attribute.
    bool connect(const QString &source)
    {
        // table_child.cpp lets at most 256 characters through, 768 bytes in UTF-8 at the worst, so
        // the length fits an SQLSMALLINT.
        QByteArray name = source.toUtf8();
        return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))
               && SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR *>(name.data()), SQLSMALLINT(name.size()),
                                           nullptr, 0, nullptr, 0));
    }
    // One statement is alive at a time. readOdbc needs this: the listing made by odbcTables is
    // still open when the SELECT is prepared, and is dropped here.
    bool newStatement()
    {
        if (stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        stmt = SQL_NULL_HSTMT;
        return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
    }
    // Gives the first diagnostic record only. It has to be asked for before another call on the
    // same handle, which would clear the record.
    QString lastError(SQLSMALLINT type, SQLHANDLE handle) const
    {
        SQLCHAR state[6] = {}, text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
            return QString::fromUtf8(reinterpret_cast<const char *>(text));
        return QStringLiteral("ODBC");
    }
    // Column `column` (from 1) of the current row as text; null is nothing.
    std::optional<QString> text(SQLUSMALLINT column)
    {
        QByteArray bytes;
        char chunk[4096];
        for (;;) {
            SQLLEN indicator = 0;
            // A chunk holds 4095 bytes and a terminating zero, and repeated calls continue the
            // same value. A text of 10000 bytes takes three calls, of 4095, 4095 and 1810 bytes;
            // the first two report truncation and the third plain success, which ends the loop.
            const SQLRETURN status = SQLGetData(stmt, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
            if (status == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(status))
                return QString();
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            // The indicator counts what was left before the call, not what was put in the chunk.
            // With 10000 left it says 10000, so the zero is searched for and gives 4095; with 1810
            // left it is the exact count. A driver that does not know the total is handled like
            // the first case.
            const qsizetype got = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof chunk)
                                      ? qsizetype(strnlen(chunk, sizeof chunk - 1))
                                      : qsizetype(indicator);
            // Past the limit the rest is still fetched but no longer kept, so memory stays bounded
            // for a very long value.
            if (bytes.size() < kLargestValue)
                bytes.append(chunk, got);
            if (status == SQL_SUCCESS)
                break;
        }
        return textOf(bytes.constData(), bytes.size());
    }
};

int listOdbcSources(const Output &out)
{
    Odbc odbc;
    if (!odbc.start()) {
        out.begin({FileError::CannotOpen, QStringLiteral("no ODBC environment")}, {});
        return 0;
    }
    QStringList names;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for the first source and later ones for the next; without the switch of
    // `direction` the loop would get the same name for ever.
    while (SQL_SUCCEEDED(SQLDataSources(odbc.env, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength))) {
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        direction = SQL_FETCH_NEXT;
    }
    out.begin({}, names);
    return 0;
}

QStringList odbcTables(Odbc &odbc)
{
    QStringList names;
    if (!odbc.newStatement())
        return names;
    // Restricts the list to ordinary tables, so views and system tables are left out, and readOdbc
    // refuses them too.
    SQLCHAR kind[] = "TABLE";
    if (!SQL_SUCCEEDED(SQLTables(odbc.stmt, nullptr, 0, nullptr, 0, nullptr, 0, kind, SQL_NTS)))
        return names;
    // Column 3 of the SQLTables result is the table name.
    while (SQL_SUCCEEDED(SQLFetch(odbc.stmt)))
        if (const std::optional<QString> name = odbc.text(3))
            names.append(*name);
    return names;
}

bool openOdbc(Odbc &odbc, const QString &source, const Output &out)
{
    if (!odbc.start()) {
        out.begin({FileError::CannotOpen, QStringLiteral("no ODBC environment")}, {});
        return false;
    }
    if (!odbc.connect(source)) {
        // The message is taken while the connection handle still exists; the caller's Odbc frees
        // it on return.
        out.begin({FileError::CannotOpen, odbc.lastError(SQL_HANDLE_DBC, odbc.dbc)}, {});
        return false;
    }
    return true;
}

int listOdbc(const QString &source, const Output &out)
{
    Odbc odbc;
    if (openOdbc(odbc, source, out))
        out.begin({}, odbcTables(odbc));
    return 0;
}

int readOdbc(const QString &source, const QString &table, const Output &out)
{
    Odbc odbc;
    if (!openOdbc(odbc, source, out))
        return 0;
    // Only a table the source lists is read, its name quoted as the source
    // quotes names.
    if (!odbcTables(odbc).contains(table)) {
        out.begin({FileError::CannotOpen, QStringLiteral("no table %1").arg(table)}, {});
        return 0;
    }
    SQLCHAR quote[8] = {};
    SQLSMALLINT quoteLength = 0;
    SQLGetInfo(odbc.dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quoteLength);
    // ODBC drivers that do not quote names answer with a blank, which trimmed() makes empty. The
    // SQL standard's double quote is used then, and also when the call failed and left the buffer
    // zeroed.
    QString mark = QString::fromUtf8(reinterpret_cast<const char *>(quote)).trimmed();
    if (mark.isEmpty())
        mark = QStringLiteral("\"");
    QString quoted = table;
    // A quote mark inside the name is doubled so that it does not end the name early: Autre
    // "table" is sent as "Autre ""table""".
    quoted.replace(mark, mark + mark);
    QByteArray sql = (QStringLiteral("SELECT * FROM ") + mark + quoted + mark).toUtf8();
    if (!odbc.newStatement()
        || !SQL_SUCCEEDED(SQLExecDirect(odbc.stmt, reinterpret_cast<SQLCHAR *>(sql.data()), SQLINTEGER(sql.size())))) {
        out.begin({FileError::Damaged, odbc.lastError(SQL_HANDLE_STMT, odbc.stmt)}, {});
        return 0;
    }
    SQLSMALLINT count = 0;
    SQLNumResultCols(odbc.stmt, &count);
    QStringList names;
    // `count` stays 0 if the call before failed. The max() keeps a negative count from turning
    // into an enormous size.
    std::vector<SQLSMALLINT> types(size_t(std::max<SQLSMALLINT>(count, 0)));
    // ODBC numbers columns from 1 and the vector from 0, hence types[i - 1] here and i + 1 in the
    // row loop.
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(std::max<SQLSMALLINT>(count, 0)); ++i) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(odbc.stmt, i, name, sizeof name, &nameLength, &type, &size, &decimals, &nullable);
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        types[i - 1] = type;
    }
    out.begin({}, names);
    std::vector<ForeignValue> values(types.size());
    while (SQL_SUCCEEDED(SQLFetch(odbc.stmt))) {
        for (size_t i = 0; i < types.size(); ++i) {
            ForeignValue &value = values[i];
            value = {};
            // Columns are fetched from left to right, each once, because many drivers allow
            // SQLGetData in no other order.
            const std::optional<QString> text = odbc.text(SQLUSMALLINT(i + 1));
            if (!text)
                continue;
            switch (types[i]) {
            case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_REAL: case SQL_FLOAT:
            case SQL_DOUBLE: case SQL_DECIMAL: case SQL_NUMERIC:
                value = {ForeignValue::Kind::Number, *text};
                break;
            // Drivers may report the ODBC 2 or the ODBC 3 code of a date, so both are listed. The
            // first ten characters are the date; a timestamp loses its time.
            case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATE: case SQL_TIMESTAMP:
                value = {ForeignValue::Kind::Date, text->left(10)};
                break;
            case SQL_BIT:
                value = {ForeignValue::Kind::Boolean, *text};
                break;
            case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
                break;
            // A type not named above is passed on as text rather than dropped.
            default:
                value = {ForeignValue::Kind::Text, *text};
                break;
            }
        }
        out.row(values);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's name counts too: `sources <answer>` makes 3 and `rows` with kind, source,
    // table and answer makes 6.
    if (argc < 3 || argc > 6)
        return 64;
    // Set before any library sees the source, so that opening it already runs within the limits.
    limitReaderProcess();
    if (qEnvironmentVariable("KZ_TABLE_READER_TEST") == QLatin1String("abort"))
        std::abort();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromUtf8(argv[i]));
    const QString command = arguments.takeFirst();
    // Decoded from the raw argument as a file name, not taken from the UTF-8 list. QSaveFile
    // writes to a temporary file and puts it in place on commit, so a return before that leaves no
    // answer at this path.
    QSaveFile answer(QFile::decodeName(argv[argc - 1]));
    // With the command and the answer path gone, 0, 2 or 3 arguments remain, which are the sizes
    // tested below.
    arguments.removeLast();
    if (!answer.open(QIODevice::WriteOnly))
        return 70;
    TableAnswerWriter writer(answer);
    bool begun = false;
    Output out;
    // The flag lets one header through and ignores later ones, since a second would land among the
    // rows.
    out.begin = [&](const FileResult &status, const QStringList &names) {
        if (!begun)
            writer.begin(status, names);
        begun = true;
    };
    out.row = [&](const std::vector<ForeignValue> &values) { writer.row(values); };

    // Stays 64 if no branch matches, as for `tables paradox`. The size tests come before at(),
    // which must not be asked for a missing argument; value(0) gives an empty string instead.
    int status = 64;
    const QString kind = arguments.value(0);
    if (command == QLatin1String("sources") && arguments.isEmpty())
        status = listOdbcSources(out);
    else if (command == QLatin1String("tables") && arguments.size() == 2 && kind == QLatin1String("access"))
        status = listAccess(arguments.at(1), out);
    else if (command == QLatin1String("tables") && arguments.size() == 2 && kind == QLatin1String("odbc"))
        status = listOdbc(arguments.at(1), out);
    else if (command == QLatin1String("rows") && arguments.size() == 3 && kind == QLatin1String("paradox"))
        status = readParadox(arguments.at(1), out);
    else if (command == QLatin1String("rows") && arguments.size() == 3 && kind == QLatin1String("access"))
        status = readAccess(arguments.at(1), arguments.at(2), out);
    else if (command == QLatin1String("rows") && arguments.size() == 3 && kind == QLatin1String("odbc"))
        status = readOdbc(arguments.at(1), arguments.at(2), out);
    // Returning here discards what was written, and the caller is left with the exit code.
    if (status != 0)
        return status;
    // Gives the answer a header even if a reader returned 0 without calling begin, so the caller
    // gets a status it can show.
    if (!begun)
        writer.begin({FileError::Damaged, QStringLiteral("nothing read")}, {});
    // The end is written before the commit because TableAnswerReader takes an answer without it
    // for a damaged one. A failure of either gives 70 and no success is claimed.
    if (!writer.end() || !kz::sys::commitChecked(answer))
        return 70;
    return 0;
}
