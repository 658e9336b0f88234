#include "management_register.h"

#include "common/message_table.h"

#include "platform/db/batch.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/db/text_compare.h"
#include "platform/text/collation.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>

namespace kz::reg {

namespace {

// The table whose one row every recording updates first: the write lock of a
// file, the row lock of a server, held until the recording commits.
const QString kLockTable = QStringLiteral("RecordingLock");

// Messages of the refusals.
constexpr int kNumberExists = 4232;
constexpr int kConcurrentRecording = 6711;
constexpr int kConcurrentRecordingHint = 6489;
constexpr int kBoundDateInvalid = 4186;
constexpr int kDelayedDateInvalid = 4187;
constexpr int kAwardDateInvalid = 4185;
constexpr int kNotANumber = 9200;        // "« %1 » n'est pas un nombre : %2."
constexpr int kNoClientRights = 9201;    // "Les clients du registre sont verrouillés..."
constexpr int kClientStillUsed = 9202;   // "%1 devis du registre nomment ce client..."
constexpr int kQuotationMissing = 9203;  // "Le devis n'est plus dans le registre %1."
constexpr int kClientMissing = 9204;     // "Le client %1 n'est plus dans le registre."
constexpr int kEntryExists = 2714;
constexpr int kEntryMissing = 4310; // the entry is gone from its list
constexpr int kDuplicateClient = 7594;
constexpr int kTooManyVersions = 6839;
constexpr int kClosedRecord = 4263;
constexpr int kNothingToRemove = 1177;
constexpr int kFirstFieldName = 9210;    // names of the boxes, in the order of Field

constexpr int kVersionsAllowed = 700;
constexpr int kResultVersion = 9999;
constexpr int kListTextLength = 50;

struct ListTable
{
    const char *table, *number, *text;
};
constexpr ListTable kLists[] = {
    {"ProjectKindTable", "ProjectKindNumber", "ProjectKindString"},
    {"WhoQuoteTable", "WhoQuoteNumber", "WhoQuoteString"},
    {"WhoManageTable", "WhoManageNumber", "WhoManageString"},
};

const ListTable &listTable(LookupList list)
{
    return kLists[int(list)];
}

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

QString text(const db::RowValues &row, int column)
{
    const db::Value value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

QString key(const QString &value)
{
    return value.trimmed().toUpper();
}

double price(const QString &typed, Field field)
{
    const std::optional<double> value = readPrice(typed);
    if (!value)
        throw Refusal(kNotANumber, field, typed.trimmed());
    return *value;
}

// A date and its time of day; the empty date gives 0 unless required.
double dateAndTime(const QString &date, const QString &time, int invalidMessage, Field field)
{
    const TypedDate typedDate = readTypedDate(date);
    const TypedTime typedTime = readTypedTime(time);
    if (typedDate.state == Typed::Invalid || typedTime.state == Typed::Invalid)
        throw Refusal(invalidMessage, field, typedDate.state == Typed::Invalid ? date.trimmed() : time.trimmed());
    if (typedDate.state == Typed::Empty)
        return 0;
    return dateSerialOf(typedDate.date, typedTime);
}

const char *const kClientColumns[] = {"CLI-Number", "CLI-Company", "CLI-Address", "CLI-ContactName"};

const QString kClientSelect = QStringLiteral("SELECT [CLI-Number], [CLI-Company], [CLI-Address], [CLI-ContactName], "
                                             "[CLI-Telephone], [CLI-TeleFax], [CLI-Email] FROM Client");

// The client of a row of kClientSelect (its texts read straight from the
// engine's bytes: a list of thousands of clients reads each once).
ClientRow clientOf(const db::RowValues &row)
{
    const auto field = [&row](int column) {
        const QByteArray utf8 = row.utf8(column);
        // Most clients leave a field or two empty: those share one empty text.
        return utf8.isEmpty() ? QStringLiteral("") : QString::fromUtf8(utf8);
    };
    return {field(0), field(1), field(2), field(3), field(4), field(5), field(6)};
}

// Whether the client's details (company to e-mail) are those.
bool hasDetails(const ClientRow &row, const std::array<QString, 6> &details)
{
    return row.company == details[0] && row.address == details[1] && row.contactName == details[2]
        && row.telephone == details[3] && row.telefax == details[4] && row.email == details[5];
}

void setDetails(ClientRow &row, std::array<QString, 6> details)
{
    row.company = std::move(details[0]);
    row.address = std::move(details[1]);
    row.contactName = std::move(details[2]);
    row.telephone = std::move(details[3]);
    row.telefax = std::move(details[4]);
    row.email = std::move(details[5]);
}

db::Params clientParams(const ClientRow &row)
{
    return {row.number.trimmed(), row.company.trimmed(), row.address.trimmed(), row.contactName.trimmed(),
            row.telephone.trimmed(), row.telefax.trimmed(), row.email.trimmed()};
}

const QString kInsertClient = QStringLiteral(
    "INSERT INTO Client ([CLI-Number], [CLI-Company], [CLI-Address], [CLI-ContactName], [CLI-Telephone], [CLI-TeleFax], "
    "[CLI-Email]) VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString kUpdateClient = QStringLiteral(
    "UPDATE Client SET [CLI-Number] = ?, [CLI-Company] = ?, [CLI-Address] = ?, [CLI-ContactName] = ?, [CLI-Telephone] = ?, "
    "[CLI-TeleFax] = ?, [CLI-Email] = ? WHERE [CLI-Number] = ?");
// The same when the number stays as it is written: its key is left alone.
const QString kUpdateClientDetails = QStringLiteral(
    "UPDATE Client SET [CLI-Company] = ?, [CLI-Address] = ?, [CLI-ContactName] = ?, [CLI-Telephone] = ?, "
    "[CLI-TeleFax] = ?, [CLI-Email] = ? WHERE [CLI-Number] = ?");

// The key of a new quotation or list entry: the moment, rounded to 6
// decimals of a day (86 ms), and never one this program gave already, in any
// register, so that a record looked up by its key in another register cannot
// meet a quotation made in the same instant.
double newKey()
{
    static double last = 0;
    double key = virtualNumberOf(QDateTime::currentDateTime());
    if (key <= last)
        key = std::round((last + 1e-6) * 1e6) / 1e6;
    last = key;
    return key;
}

bool isConcurrencyRefusal(const db::Error &error)
{
    return error.number() == db::engine::kDataChanged || error.number() == db::engine::kLockedByUser;
}

} // namespace

Refusal::Refusal(int message, Field field, QString detail, int secondMessage)
    : std::runtime_error("refused"), m_message(message), m_secondMessage(secondMessage), m_field(field),
      m_detail(std::move(detail))
{
}

QString fieldName(Field field)
{
    return msg(kFirstFieldName + int(field));
}

// --- Opening ---------------------------------------------------------------------------

ManagementRegister::ManagementRegister(const QString &location)
    : m_location(location.trimmed()), m_workspace(std::make_unique<db::Workspace>())
{
    m_database = m_workspace->openDatabase(m_location);
    for (const char *table : {"Client", "Quotation", "VersionTable", "ProjectKindTable", "WhoQuoteTable", "WhoManageTable"})
        if (!m_database.hasTable(s(table)))
            throw db::Error(db::engine::kObjectNotFound,
                            QStringLiteral("'%1' has no table %2: it is not a register").arg(m_location, s(table)));
    ensureRecordingLock();
}

ManagementRegister::~ManagementRegister()
{
    m_database.close();
}

void ManagementRegister::ensureRecordingLock()
{
    // Registers made before the lock existed get it at their first opening;
    // two programs opening one at once may both try.
    if (!m_database.hasTable(kLockTable)) {
        try {
            m_database.createTable({kLockTable, {db::numberField(QStringLiteral("Recordings"), db::FieldType::Long, 0)}, {}});
        } catch (const db::Error &error) {
            if (error.number() != db::engine::kTableExists)
                throw;
        }
    }
    int rows = 0;
    m_database.readRows(QStringLiteral("SELECT Recordings FROM RecordingLock"), {}, [&rows](const db::RowValues &) { ++rows; });
    if (rows == 0)
        m_database.execute(QStringLiteral("INSERT INTO RecordingLock (Recordings) VALUES (?)"), {0});
}

void ManagementRegister::takeRecordingLock()
{
    m_database.execute(QStringLiteral("UPDATE RecordingLock SET Recordings = Recordings + 1"));
}

QuotationRow ManagementRegister::openQuotationForRecording(double virtualNumber)
{
    takeRecordingLock();
    std::optional<QuotationRow> row = quotation(virtualNumber);
    if (!row)
        throw Refusal(kQuotationMissing, Field::None, m_location);
    if (row->storedState > 9998)
        throw Refusal(kClosedRecord, Field::None);
    return *row;
}

namespace {
QString markerLocation(const QString &registerLocation, Marker marker)
{
    return db::besideFileLocation(registerLocation, marker == Marker::Identification ? QStringLiteral("kz3")
                                                                                      : QStringLiteral("kz4"));
}
} // namespace

bool markerSet(const QString &registerLocation, Marker marker)
{
    return db::besideFileExists(markerLocation(registerLocation, marker));
}

void setMarker(const QString &registerLocation, Marker marker, bool set)
{
    db::writeBesideFile(markerLocation(registerLocation, marker),
                        set ? std::optional<QByteArray>(QByteArrayLiteral("Locker\r\n")) : std::nullopt);
}

bool ManagementRegister::baseLocked() const
{
    return markerSet(m_location, Marker::Identification);
}

bool ManagementRegister::canManageCustomers() const
{
    return !markerSet(m_location, Marker::Clients);
}

void ManagementRegister::checkClientRights() const
{
    if (!canManageCustomers())
        throw Refusal(kNoClientRights, Field::ClientNumber, m_location);
}

QStringList ManagementRegister::listNames()
{
    QStringList names(6);
    if (!m_database.hasTable(QStringLiteral("NamingTable")))
        return names;
    int row = 0;
    m_database.readRows(QStringLiteral("SELECT NameOne FROM NamingTable"), {}, [&](const db::RowValues &values) {
        if (row < 6)
            names[row++] = text(values, 0).trimmed();
    });
    return names;
}

bool ManagementRegister::hasExtendedColumns()
{
    return m_database.hasTable(QStringLiteral("ColNames"));
}

// --- Numbering -------------------------------------------------------------------------

std::optional<NumberingSettings> ManagementRegister::numbering(const QString &fallbackFolder) const
{
    const QString beside = db::besideFileLocation(m_location, QStringLiteral("kz2"));
    std::optional<QByteArray> bytes = db::readBesideFile(beside);
    if (!bytes && !fallbackFolder.isEmpty()) {
        const QString name = QFileInfo(beside).fileName();
        bytes = db::readBesideFile(fallbackFolder + name);
    }
    if (!bytes)
        return std::nullopt;
    return parseNumbering(*bytes);
}

QString ManagementRegister::proposeQuotationNumber(const NumberingSettings &settings, const QDate &today,
                                                   const QString &userName)
{
    const QString prefix = expandNumberPattern(settings.pattern, today, userName);
    QStringList existing;
    m_database.readRows(QStringLiteral("SELECT [QUO-QuotationNumber] FROM Quotation"), {},
                        [&existing](const db::RowValues &row) { existing << text(row, 0); });
    return reg::proposeNumber(settings, prefix, existing);
}

// --- Lookup lists ------------------------------------------------------------------------

QStringList ManagementRegister::listEntries(LookupList list)
{
    const ListTable &table = listTable(list);
    QStringList entries;
    m_database.readRows(QStringLiteral("SELECT [%1] FROM %2 ORDER BY [%3]").arg(s(table.text), s(table.table), s(table.number)), {},
                        [&entries](const db::RowValues &row) {
                            const QString entry = text(row, 0).trimmed();
                            if (!entry.isEmpty())
                                entries << entry;
                        });
    return entries;
}

double ManagementRegister::addListEntry(LookupList list, const QString &typed)
{
    const QString entry = typed.trimmed().left(kListTextLength).trimmed();
    if (entry.isEmpty())
        return 0;
    const ListTable &table = listTable(list);
    db::TransactionGuard transaction(*m_workspace);
    takeRecordingLock();
    if (lookupNumber(list, entry) != 0)
        throw Refusal(kEntryExists, Field::ListEntry, entry);
    double number = newKey();
    for (;;) {
        int used = 0;
        m_database.readRows(QStringLiteral("SELECT [%1] FROM %2 WHERE [%1] = ?").arg(s(table.number), s(table.table)), {number},
                            [&used](const db::RowValues &) { ++used; });
        if (used == 0)
            break;
        number += 1e-6;
    }
    m_database.execute(QStringLiteral("INSERT INTO %1 ([%2], [%3]) VALUES (?, ?)").arg(s(table.table), s(table.number), s(table.text)),
                       {number, entry});
    transaction.commit();
    return number;
}

QList<std::pair<double, QString>> ManagementRegister::listRows(LookupList list)
{
    const ListTable &table = listTable(list);
    QList<std::pair<double, QString>> rows;
    m_database.readRows(QStringLiteral("SELECT [%1], [%2] FROM %3 ORDER BY [%2]").arg(s(table.number), s(table.text), s(table.table)),
                        {}, [&rows](const db::RowValues &row) { rows.append({row.number(0), text(row, 1).trimmed()}); });
    return rows;
}

void ManagementRegister::renameListEntry(LookupList list, double number, const QString &typed)
{
    const QString entry = typed.trimmed().left(kListTextLength).trimmed();
    if (entry.isEmpty())
        return;
    const ListTable &table = listTable(list);
    db::TransactionGuard transaction(*m_workspace);
    if (m_database.execute(QStringLiteral("UPDATE %1 SET [%2] = ? WHERE [%3] = ?").arg(s(table.table), s(table.text), s(table.number)),
                           {entry, number}) == 0)
        throw Refusal(kEntryMissing, Field::ListEntry, entry);
    transaction.commit();
}

void ManagementRegister::deleteListEntry(LookupList list, double number)
{
    const ListTable &table = listTable(list);
    db::TransactionGuard transaction(*m_workspace);
    if (m_database.execute(QStringLiteral("DELETE FROM %1 WHERE [%2] = ?").arg(s(table.table), s(table.number)), {number}) == 0)
        throw Refusal(kEntryMissing, Field::ListEntry);
    transaction.commit();
}

double ManagementRegister::lookupNumber(LookupList list, const QString &entry)
{
    const ListTable &table = listTable(list);
    const QString wanted = key(entry);
    if (wanted.isEmpty())
        return 0;
    double found = 0;
    m_database.readRows(QStringLiteral("SELECT [%1], [%2] FROM %3 ORDER BY [%1]").arg(s(table.number), s(table.text), s(table.table)),
                        {}, [&](const db::RowValues &row) {
                            if (found == 0 && key(text(row, 1)) == wanted)
                                found = row.number(0);
                        });
    return found;
}

// --- Clients ---------------------------------------------------------------------------

std::optional<ClientRow> ManagementRegister::client(const QString &number)
{
    std::optional<ClientRow> found;
    m_database.readRows(kClientSelect + QStringLiteral(" WHERE [CLI-Number] = ?"), {number.trimmed()},
                        [&found](const db::RowValues &row) {
                            if (!found)
                                found = clientOf(row);
                        });
    return found;
}

ManagementRegister::ClientTable &ManagementRegister::clientTable()
{
    static const QString kTable = QStringLiteral("Client");
    const quint64 ownWrites = m_database.tableWriteCount(kTable);
    const quint64 othersVersion = m_database.othersWriteVersion();
    ClientTable &table = m_clientTable;
    if (table.known && table.ownWrites == ownWrites && table.othersVersion == othersVersion)
        return table;
    table = ClientTable();
    // The clients of kClientSelect and whether each has all its details.
    static const QString kRead = QStringLiteral(
        "SELECT [CLI-Number], [CLI-Company], [CLI-Address], [CLI-ContactName], [CLI-Telephone], [CLI-TeleFax], [CLI-Email], "
        "CASE WHEN [CLI-Company] IS NULL OR [CLI-Address] IS NULL OR [CLI-ContactName] IS NULL OR [CLI-Telephone] IS NULL "
        "OR [CLI-TeleFax] IS NULL OR [CLI-Email] IS NULL THEN 0 ELSE 1 END FROM Client ORDER BY [CLI-Number]");
    m_database.readRows(kRead, {}, [&table](const db::RowValues &row) { table.rows.push_back({clientOf(row), row.number(7) != 0}); });
    table.ownWrites = ownWrites;
    table.othersVersion = othersVersion;
    table.known = true;
    return table;
}

QList<ClientRow> ManagementRegister::clients(ClientOrder order)
{
    QList<ClientRow> rows;
    if (order == ClientOrder::Number) {
        // Those with a number, as the table is known (read again when it changed).
        const ClientTable &table = clientTable();
        rows.reserve(qsizetype(table.rows.size()));
        for (const StoredClient &client : table.rows)
            if (text::compareText(client.row.number, u"") != 0)
                rows << client.row;
        return rows;
    }
    // By number, the key's own index gives the order without a sort.
    const QString orderBy = order == ClientOrder::Number
        ? QStringLiteral("[CLI-Number]")
        : QStringLiteral("[%1], [CLI-Number]").arg(s(kClientColumns[int(order)]));
    m_database.readRows(kClientSelect + QStringLiteral(" WHERE [CLI-Number] <> ? ORDER BY ") + orderBy, {QString()},
                        [&rows](const db::RowValues &row) { rows << clientOf(row); });
    return rows;
}

std::optional<QString> ManagementRegister::findClient(ClientOrder order, const QString &typed)
{
    const QString column = QLatin1Char('[') + s(kClientColumns[int(order)]) + QLatin1Char(']');
    std::optional<QString> found;
    m_database.readRows(QStringLiteral("SELECT [CLI-Number] FROM Client WHERE [CLI-Number] <> ? AND %1 ORDER BY %2, [CLI-Number]")
                            .arg(db::jetLikeCondition(column), column),
                        {QString(), beginsWithPattern(typed)}, [&found](const db::RowValues &row) {
                            if (!found)
                                found = text(row, 0);
                        });
    return found;
}

std::optional<ClientRow> ManagementRegister::sameClientElsewhere(const ClientRow &frame)
{
    std::optional<ClientRow> found;
    const QString company = key(frame.company), address = key(frame.address), contact = key(frame.contactName);
    m_database.readRows(kClientSelect, {}, [&](const db::RowValues &row) {
        if (found)
            return;
        const ClientRow candidate = clientOf(row);
        if (key(candidate.company) == company && key(candidate.address) == address && key(candidate.contactName) == contact
            && key(candidate.number) != key(frame.number))
            found = candidate;
    });
    return found;
}

void ManagementRegister::saveClient(const ClientRow &row, const QString &previousNumber)
{
    checkClientRights();
    db::TransactionGuard transaction(*m_workspace);
    const QString number = row.number.trimmed();
    const bool renamed = !previousNumber.trimmed().isEmpty() && key(previousNumber) != key(number);
    if ((previousNumber.trimmed().isEmpty() || renamed) && client(number))
        throw Refusal(kDuplicateClient, Field::ClientNumber, number);
    try {
        if (previousNumber.trimmed().isEmpty()) {
            m_database.execute(kInsertClient, clientParams(row));
        } else {
            db::Params params = clientParams(row);
            params << previousNumber.trimmed();
            if (m_database.execute(kUpdateClient, params) == 0)
                throw Refusal(kClientMissing, Field::ClientNumber, previousNumber.trimmed());
            if (renamed)
                m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-ClientNumber] = ? WHERE [QUO-ClientNumber] = ?"),
                                   {number, previousNumber.trimmed()});
        }
    } catch (const db::Error &error) {
        if (error.number() == db::engine::kDuplicateKey)
            throw Refusal(kDuplicateClient, Field::ClientNumber, number);
        throw;
    }
    transaction.commit();
}

void ManagementRegister::deleteClient(const QString &number)
{
    checkClientRights();
    db::TransactionGuard transaction(*m_workspace);
    int quotations = 0;
    m_database.readRows(QStringLiteral("SELECT count(*) FROM Quotation WHERE [QUO-ClientNumber] = ?"), {number.trimmed()},
                        [&quotations](const db::RowValues &row) { quotations = int(row.number(0)); });
    if (quotations > 0)
        throw Refusal(kClientStillUsed, Field::ClientNumber, QString::number(quotations));
    if (m_database.execute(QStringLiteral("DELETE FROM Client WHERE [CLI-Number] = ?"), {number.trimmed()}) == 0)
        throw Refusal(kClientMissing, Field::ClientNumber, number.trimmed());
    transaction.commit();
}

ImportCounts ManagementRegister::importClients(const QList<ClientRow> &rows)
{
    checkClientRights();
    ImportCounts counts;
    db::TransactionGuard transaction(*m_workspace);
    // The clients there already, found by the key their number is compared
    // by: a client whose row the sheet repeats to the letter is left as it
    // is (a missing detail never equals a text). The writes go in runs of one
    // statement, in the sheet's order. The table known here follows them; it
    // stays known past the commit when only details changed (a number added
    // or written otherwise has its place in the order found by a new read).
    ClientTable &table = clientTable();
    if (table.byKey.isEmpty())
        for (size_t at = 0; at < table.rows.size(); ++at)
            table.byKey.insert(text::collationKey(table.rows[at].row.number), at);
    table.known = false; // until the commit
    bool numbersWritten = false;
    const QString *runSql = nullptr;
    std::vector<db::Params> run;
    const auto write = [&](const QString &sql, db::Params params) {
        if (runSql != &sql && !run.empty()) {
            db::executeBatch(m_database, *runSql, run);
            run.clear();
        }
        runSql = &sql;
        run.push_back(std::move(params));
    };
    for (const ClientRow &sheetRow : rows) {
        const QString number = sheetRow.number.trimmed().toUpper();
        if (number.isEmpty())
            continue;
        // The details as they are written: trimmed, but the contact as the sheet holds it.
        std::array<QString, 6> details = {sheetRow.company.trimmed(),   sheetRow.address.trimmed(), sheetRow.contactName,
                                          sheetRow.telephone.trimmed(), sheetRow.telefax.trimmed(), sheetRow.email.trimmed()};
        constexpr qsizetype kSizes[] = {50, 250, 75, 20, 20, 40};
        bool fits = number.size() <= 15;
        for (size_t field = 0; field < 6; ++field)
            fits = fits && details[field].size() <= kSizes[field];
        if (!fits) {
            counts.refused << number;
            continue;
        }
        const QString key = text::collationKey(number);
        const auto at = table.byKey.constFind(key);
        if (at != table.byKey.cend()) {
            const StoredClient &found = table.rows[*at];
            if (found.row.number == number && found.complete && hasDetails(found.row, details)) {
                ++counts.updated;
                continue; // stored as the sheet holds it already
            }
        }
        db::Params params{number, details[0], details[1], details[2], details[3], details[4], details[5]};
        if (at != table.byKey.cend()) {
            StoredClient &found = table.rows[*at];
            ++counts.updated;
            if (found.row.number == number) {
                params.removeFirst();
                params << number;
                write(kUpdateClientDetails, std::move(params));
            } else {
                params << number;
                write(kUpdateClient, std::move(params));
                found.row.number = number;
                numbersWritten = true;
            }
            setDetails(found.row, std::move(details));
            found.complete = true;
        } else {
            write(kInsertClient, std::move(params));
            table.byKey.insert(key, table.rows.size());
            StoredClient added;
            added.row.number = number;
            setDetails(added.row, std::move(details));
            table.rows.push_back(std::move(added));
            numbersWritten = true;
            ++counts.added;
        }
    }
    if (!run.empty())
        db::executeBatch(m_database, *runSql, run);
    transaction.commit();
    if (!numbersWritten) {
        table.ownWrites = m_database.tableWriteCount(QStringLiteral("Client"));
        table.known = true;
    }
    return counts;
}

// --- Quotations ------------------------------------------------------------------------------

namespace {

const QString kQuotationSelect = QStringLiteral(
    "SELECT q.[QUO-VirtualNumber], q.[QUO-ClientNumber], q.[QUO-QuotationNumber], q.[QUO-Title], q.[QUO-Currency], "
    "q.[QUO-Comments], q.[QUO-EstimatedPrice], q.[QUO-BoundDate], q.[QUO-DelayedDate], q.[QUO-ProjectKindNumber], "
    "q.[QUO-LastManageNumber], q.[QUO-StoredState], p.ProjectKindString, m.WhoManageString FROM Quotation q "
    "LEFT JOIN ProjectKindTable p ON p.ProjectKindNumber = q.[QUO-ProjectKindNumber] "
    "LEFT JOIN WhoManageTable m ON m.WhoManageNumber = q.[QUO-LastManageNumber]");

QuotationRow quotationOf(const db::RowValues &row)
{
    QuotationRow q;
    q.virtualNumber = row.number(0);
    q.clientNumber = text(row, 1).trimmed();
    q.quotationNumber = text(row, 2).trimmed();
    q.title = text(row, 3);
    q.currency = text(row, 4).trimmed();
    q.comments = text(row, 5);
    q.estimatedPrice = row.number(6);
    q.boundDate = row.number(7);
    q.delayedDate = row.number(8);
    q.projectKindNumber = row.number(9);
    q.lastManageNumber = row.number(10);
    q.storedState = int(row.number(11));
    q.projectKind = text(row, 12).trimmed();
    q.whoManage = text(row, 13).trimmed();
    return q;
}

} // namespace

std::optional<QuotationRow> ManagementRegister::quotation(double virtualNumber)
{
    std::optional<QuotationRow> found;
    m_database.readRows(kQuotationSelect + QStringLiteral(" WHERE q.[QUO-VirtualNumber] = ?"), {virtualNumber},
                        [&found](const db::RowValues &row) {
                            if (!found)
                                found = quotationOf(row);
                        });
    return found;
}

QList<QuotationRow> ManagementRegister::quotations()
{
    QList<QuotationRow> rows;
    m_database.readRows(kQuotationSelect + QStringLiteral(" ORDER BY q.[QUO-QuotationNumber], q.[QUO-VirtualNumber]"), {},
                        [&rows](const db::RowValues &row) { rows << quotationOf(row); });
    return rows;
}

QList<VersionRow> ManagementRegister::versions(double virtualNumber)
{
    QList<VersionRow> rows;
    m_database.readRows(
        QStringLiteral("SELECT v.[VS-VersionNumber], v.[VS-StdPrice], v.[VS-PriceVs1], v.[VS-PriceVs2], v.[VS-PriceVs3], "
                       "v.[VS-PriceVs4], v.[VS-TextVs1], v.[VS-TextVs2], v.[VS-TextVs3], v.[VS-TextVs4], w.WhoQuoteString, "
                       "v.[VS-Comments], v.[Vs-Currency], v.[VS-VersionDate], v.[VS-QualityNumber], v.[VS-Result] "
                       "FROM VersionTable v LEFT JOIN WhoQuoteTable w ON w.WhoQuoteNumber = v.[VS-WhoQuoteNumber] "
                       "WHERE v.[VS-VirtualNumber] = ? ORDER BY v.[VS-VersionNumber]"),
        {virtualNumber}, [&rows](const db::RowValues &row) {
            VersionRow v;
            v.versionNumber = int(row.number(0));
            v.price = row.number(1);
            for (int i = 0; i < 4; ++i) {
                v.variantPrices[i] = row.number(2 + i);
                v.variantTexts[i] = text(row, 6 + i).trimmed();
            }
            v.whoQuote = text(row, 10).trimmed();
            v.comments = text(row, 11);
            v.currency = text(row, 12).trimmed();
            v.date = row.number(13);
            v.qualityNumber = qint32(row.number(14));
            v.result = int(row.number(15));
            rows << v;
        });
    return rows;
}

std::optional<double> ManagementRegister::findQuotationNumber(const QString &quotationNumber)
{
    const QString wanted = key(quotationNumber);
    std::optional<double> found;
    m_database.readRows(QStringLiteral("SELECT [QUO-VirtualNumber], [QUO-QuotationNumber] FROM Quotation ORDER BY [QUO-VirtualNumber]"),
                        {}, [&](const db::RowValues &row) {
                            if (!found && !row.value(1).isNull() && key(text(row, 1)) == wanted)
                                found = row.number(0);
                        });
    return found;
}

double ManagementRegister::recordQuotation(const QuotationInput &input, const ClientRow &client, ClientWrite clientWrite,
                                           const QList<ExtendedValue> &extended)
{
    // Every typed value is read before anything is written.
    const double estimated = price(input.estimatedPrice, Field::EstimatedPrice);
    const double bound = dateAndTime(input.boundDate, input.boundTime, kBoundDateInvalid, Field::BoundDate);
    const double delayed = dateAndTime(input.delayedDate, input.delayedTime, kDelayedDateInvalid, Field::DelayedDate);
    const bool creation = input.virtualNumber == 0;
    if (clientWrite == ClientWrite::Create)
        checkClientRights();
    try {
        db::TransactionGuard transaction(*m_workspace);
        takeRecordingLock();
        if (clientWrite == ClientWrite::Create && !this->client(client.number))
            m_database.execute(kInsertClient, clientParams(client));
        const std::optional<double> holder = findQuotationNumber(input.quotationNumber);
        double virtualNumber = input.virtualNumber;
        if (creation) {
            if (holder)
                throw Refusal(kNumberExists, Field::QuotationNumber, m_location);
            virtualNumber = newKey();
            while (quotation(virtualNumber))
                virtualNumber += 1e-6;
        } else {
            if (holder && *holder != virtualNumber)
                throw Refusal(kNumberExists, Field::QuotationNumber, m_location);
            const std::optional<QuotationRow> stored = quotation(virtualNumber);
            if (!stored)
                throw Refusal(kQuotationMissing, Field::QuotationNumber, m_location);
            // A quotation added empty is open from its first recording.
            if (stored->storedState == 0)
                m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-StoredState] = 1 WHERE [QUO-VirtualNumber] = ?"),
                                   {virtualNumber});
        }
        const double projectKind = lookupNumber(LookupList::ProjectKinds, input.projectKind);
        const double manager = lookupNumber(LookupList::WhoManage, input.whoManage);
        const QString currency = input.currency.trimmed();
        const db::Params values = {input.clientNumber.trimmed(), input.quotationNumber.trimmed(), estimated, estimated,
                                   bound, delayed, currency, input.title.trimmed(), currency, input.comments};
        if (creation) {
            db::Params params = values;
            params << virtualNumber << 1 << projectKind << manager;
            m_database.execute(
                QStringLiteral("INSERT INTO Quotation ([QUO-ClientNumber], [QUO-QuotationNumber], [QUO-EstimatedPrice], "
                               "[QUO-LastAmount], [QUO-BoundDate], [QUO-DelayedDate], [QUO-Currency], [QUO-Title], "
                               "[QUO-LastCurrency], [QUO-Comments], [QUO-VirtualNumber], [QUO-StoredState], "
                               "[QUO-ProjectKindNumber], [QUO-LastManageNumber]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                params);
        } else {
            db::Params params = values;
            params << virtualNumber;
            m_database.execute(
                QStringLiteral("UPDATE Quotation SET [QUO-ClientNumber] = ?, [QUO-QuotationNumber] = ?, [QUO-EstimatedPrice] = ?, "
                               "[QUO-LastAmount] = ?, [QUO-BoundDate] = ?, [QUO-DelayedDate] = ?, [QUO-Currency] = ?, "
                               "[QUO-Title] = ?, [QUO-LastCurrency] = ?, [QUO-Comments] = ? WHERE [QUO-VirtualNumber] = ?"),
                params);
            // An entry the lists do not hold leaves the row's number as it was.
            if (projectKind != 0)
                m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-ProjectKindNumber] = ? WHERE [QUO-VirtualNumber] = ?"),
                                   {projectKind, virtualNumber});
            if (manager != 0)
                m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-LastManageNumber] = ? WHERE [QUO-VirtualNumber] = ?"),
                                   {manager, virtualNumber});
        }
        // The amount of the last version or result stays the quotation's
        // amount; the estimated price stands only while there is none.
        if (!creation)
            refreshLastAmount(virtualNumber);
        // The row exists now: its extended values can be written.
        writeExtended(virtualNumber, extended);
        transaction.commit();
        return virtualNumber;
    } catch (const db::Error &error) {
        if (isConcurrencyRefusal(error))
            throw Refusal(kConcurrentRecording, Field::QuotationNumber, m_location, kConcurrentRecordingHint);
        throw;
    }
}

void ManagementRegister::recordVersion(const VersionInput &input, const QList<ExtendedValue> &extended)
{
    const double stdPrice = price(input.price, Field::SellingPrice);
    double variants[4];
    for (int i = 0; i < 4; ++i)
        variants[i] = price(input.variantPrices[i], Field(int(Field::VariantPrice1) + i));
    const double date = dateAndTime(input.date, input.time, kBoundDateInvalid, Field::EmissionDate);
    const std::optional<qint32> quality = readQualityNumber(input.qualityNumber);
    if (!quality)
        throw Refusal(kNotANumber, Field::QualityNumber, input.qualityNumber.trimmed());
    if (input.versionNumber > kVersionsAllowed)
        throw Refusal(kTooManyVersions, Field::SellingPrice);
    try {
        db::TransactionGuard transaction(*m_workspace);
        const QuotationRow row = openQuotationForRecording(input.virtualNumber);
        const double whoQuote = lookupNumber(LookupList::WhoQuote, input.whoQuote);
        const QString currency = input.currency.trimmed();
        m_database.execute(QStringLiteral("DELETE FROM VersionTable WHERE [VS-VirtualNumber] = ? AND [VS-VersionNumber] = ?"),
                           {input.virtualNumber, input.versionNumber});
        db::Params params = {input.virtualNumber, input.versionNumber, stdPrice};
        for (int i = 0; i < 4; ++i)
            params << variants[i];
        for (int i = 0; i < 4; ++i)
            params << input.variantTexts[i].trimmed();
        params << currency << whoQuote << date << *quality << input.comments;
        m_database.execute(
            QStringLiteral("INSERT INTO VersionTable ([VS-VirtualNumber], [VS-VersionNumber], [VS-StdPrice], [VS-PriceVs1], "
                           "[VS-PriceVs2], [VS-PriceVs3], [VS-PriceVs4], [VS-TextVs1], [VS-TextVs2], [VS-TextVs3], [VS-TextVs4], "
                           "[Vs-Currency], [VS-WhoQuoteNumber], [VS-VersionDate], [VS-QualityNumber], [VS-Comments]) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            params);
        m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-StoredState] = ?, [QUO-LastQuoteNumber] = ?, "
                                          "[QUO-LastResult] = ?, [QUO-LastAmount] = ?, [QUO-LastCurrency] = ? "
                                          "WHERE [QUO-VirtualNumber] = ?"),
                           {std::max(row.storedState, input.versionNumber + 1), whoQuote, 0, stdPrice,
                            currency.isEmpty() ? row.currency : currency, input.virtualNumber});
        writeExtended(input.virtualNumber, extended);
        transaction.commit();
    } catch (const db::Error &error) {
        if (isConcurrencyRefusal(error))
            throw Refusal(kConcurrentRecording, Field::None, m_location, kConcurrentRecordingHint);
        throw;
    }
}

void ManagementRegister::recordResult(const ResultInput &input, const QList<ExtendedValue> &extended)
{
    if (input.result != 1 && input.result != 2)
        throw Refusal(4088, Field::Result);
    double winPrice = 0, awardDate = 0;
    if (input.result == 1) {
        winPrice = price(input.winPrice, Field::WinPrice);
        const TypedDate date = readTypedDate(input.awardDate);
        if (date.state != Typed::Valid)
            throw Refusal(date.state == Typed::Empty ? 3839 : kAwardDateInvalid, Field::AwardDate, input.awardDate.trimmed());
        awardDate = dateSerialOf(date.date);
    }
    try {
        db::TransactionGuard transaction(*m_workspace);
        const QuotationRow row = openQuotationForRecording(input.virtualNumber);
        const QString currency = input.currency.trimmed();
        m_database.execute(QStringLiteral("DELETE FROM VersionTable WHERE [VS-VirtualNumber] = ? AND [VS-VersionNumber] = ?"),
                           {input.virtualNumber, kResultVersion});
        m_database.execute(QStringLiteral("INSERT INTO VersionTable ([VS-VirtualNumber], [VS-VersionNumber], [VS-Result], "
                                          "[VS-VersionDate], [VS-StdPrice], [Vs-Currency], [VS-Comments]) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {input.virtualNumber, kResultVersion, input.result, awardDate, winPrice, currency,
                            input.comments});
        double lastQuoter = 0;
        m_database.readRows(QStringLiteral("SELECT [VS-WhoQuoteNumber] FROM VersionTable WHERE [VS-VirtualNumber] = ? "
                                           "AND [VS-VersionNumber] < ? ORDER BY [VS-VersionNumber] DESC"),
                            {input.virtualNumber, kResultVersion}, [&lastQuoter](const db::RowValues &values) {
                                if (lastQuoter == 0)
                                    lastQuoter = values.number(0);
                            });
        m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-StoredState] = ?, [QUO-LastQuoteNumber] = ?, "
                                          "[QUO-LastResult] = ?, [QUO-LastAmount] = ?, [QUO-LastCurrency] = ? "
                                          "WHERE [QUO-VirtualNumber] = ?"),
                           {kResultVersion, lastQuoter, input.result, winPrice, currency.isEmpty() ? row.currency : currency,
                            input.virtualNumber});
        writeExtended(input.virtualNumber, extended);
        transaction.commit();
    } catch (const db::Error &error) {
        if (isConcurrencyRefusal(error))
            throw Refusal(kConcurrentRecording, Field::None, m_location, kConcurrentRecordingHint);
        throw;
    }
}

void ManagementRegister::writeDelayedDate(double virtualNumber, const QString &date, const QString &time)
{
    const double delayed = dateAndTime(date, time, kDelayedDateInvalid, Field::DelayedDate);
    db::TransactionGuard transaction(*m_workspace);
    if (m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-DelayedDate] = ? WHERE [QUO-VirtualNumber] = ?"),
                           {delayed, virtualNumber})
        == 0)
        throw Refusal(kQuotationMissing, Field::DelayedDate, m_location);
    transaction.commit();
}

void ManagementRegister::writeExtendedValues(double virtualNumber, const QList<ExtendedValue> &extended)
{
    if (extended.isEmpty())
        return;
    db::TransactionGuard transaction(*m_workspace);
    if (!quotation(virtualNumber))
        throw Refusal(kQuotationMissing, Field::None, m_location);
    writeExtended(virtualNumber, extended);
    transaction.commit();
}

void ManagementRegister::writeExtended(double virtualNumber, const QList<ExtendedValue> &extended)
{
    if (extended.isEmpty())
        return;
    const db::TableDef table = m_database.tableDef(QStringLiteral("Quotation"));
    for (const ExtendedValue &entry : extended) {
        // Variable n stands at position 16 + n, behind the 17 standard fields.
        const int position = 16 + entry.number;
        if (entry.number < 1 || entry.number > 90 || position >= table.fields.size())
            continue;
        db::Value value = entry.value;
        if (entry.number <= 50) {
            value = entry.value.isNull() ? 0.0 : entry.value.toDouble();
        } else {
            const int length = entry.number <= 75 ? 10 : entry.number <= 85 ? 50 : 255;
            value = entry.value.toString().left(length).trimmed();
        }
        m_database.execute(QStringLiteral("UPDATE Quotation SET [%1] = ? WHERE [QUO-VirtualNumber] = ?").arg(table.fields[position].name),
                           {value, virtualNumber});
    }
}

std::optional<double> variableNumber(const QString &value)
{
    QString text = value.trimmed();
    if (text.isEmpty())
        return 0.0;
    // Either mark may be the decimal one; one of each cannot both be.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text[point] = QLatin1Char('.');
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

EstimateStateWrite ManagementRegister::recordEstimateState(double virtualNumber, const EstimateState &state)
{
    EstimateStateWrite outcome;
    db::TransactionGuard transaction(*m_workspace);
    std::optional<double> storedState;
    bool found = false;
    m_database.readRows(QStringLiteral("SELECT [QUO-StoredState] FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                        {virtualNumber}, [&](const db::RowValues &row) {
                            found = true;
                            if (!row.value(0).isNull())
                                storedState = row.number(0);
                        });
    if (!found || (storedState && *storedState >= kResultVersion))
        return outcome;

    QStringList assignments;
    QList<db::Value> values;
    if (state.amount) {
        assignments << QStringLiteral("[QUO-LastAmount] = ?");
        values << db::Value(*state.amount);
    }
    assignments << QStringLiteral("[QUO-Currency] = ?");
    values << db::Value(state.currency.trimmed().toUpper());
    if (hasExtendedColumns()) {
        const db::TableDef table = m_database.tableDef(QStringLiteral("Quotation"));
        constexpr int kFilePathPosition = 16 + 91;
        if (table.fields.size() > kFilePathPosition) {
            assignments << QStringLiteral("[%1] = ?").arg(table.fields[kFilePathPosition].name);
            values << db::Value(state.filePath);
        }
        QStringList names;
        m_database.readRows(QStringLiteral("SELECT VarName FROM ColNames"), {}, [&names](const db::RowValues &row) {
            if (names.size() < 90)
                names << (row.value(0).isNull() ? QString() : row.value(0).toString().trimmed().toUpper());
        });
        for (int n = 1; n <= names.size(); ++n) {
            const QString &name = names[n - 1];
            const int position = 16 + n;
            if (name.isEmpty() || position >= table.fields.size())
                continue;
            // The first of the estimate's variables of that name.
            const auto variable = std::find_if(state.variables.begin(), state.variables.end(), [&name](const auto &v) {
                return !v.first.trimmed().isEmpty() && v.first.trimmed().toUpper() == name;
            });
            if (variable == state.variables.end())
                continue;
            const QString value = variable->second.trimmed();
            db::Value stored;
            if (value.startsWith(QLatin1Char('"'))) {
                QString text = value.mid(1, 255).trimmed();
                if (text.endsWith(QLatin1Char('"')))
                    text.chop(1);
                if (n <= 50)
                    stored = 0.0;
                else
                    stored = text.left(n <= 75 ? 10 : n <= 85 ? 50 : 255).trimmed();
            } else if (n <= 50) {
                const std::optional<double> number = variableNumber(value);
                if (!number) {
                    outcome.unconverted << variable->first.trimmed();
                    continue;
                }
                stored = *number;
            } else {
                stored = QString();
            }
            assignments << QStringLiteral("[%1] = ?").arg(table.fields[position].name);
            values << stored;
        }
    }
    values << db::Value(virtualNumber);
    m_database.execute(QStringLiteral("UPDATE Quotation SET ") + assignments.join(QStringLiteral(", "))
                           + QStringLiteral(" WHERE [QUO-VirtualNumber] = ?"),
                       values);
    transaction.commit();
    outcome.written = true;
    return outcome;
}

double ManagementRegister::addPlaceholderQuotation(const QString &placeholder, const QString &currency)
{
    db::TransactionGuard transaction(*m_workspace);
    takeRecordingLock();
    double virtualNumber = newKey();
    while (quotation(virtualNumber))
        virtualNumber += 1e-6;
    const double weekAhead = std::floor(virtualNumber) + 7;
    m_database.execute(QStringLiteral("INSERT INTO Quotation ([QUO-VirtualNumber], [QUO-StoredState], [QUO-QuotationNumber], "
                                      "[QUO-ClientNumber], [QUO-BoundDate], [QUO-DelayedDate], [QUO-LastCurrency]) "
                                      "VALUES (?, 0, ?, ?, ?, ?, ?)"),
                       {virtualNumber, placeholder.left(25), QString(), weekAhead, weekAhead, currency.trimmed()});
    transaction.commit();
    return virtualNumber;
}

void ManagementRegister::refreshLastAmount(double virtualNumber)
{
    double last = 0;
    bool found = false;
    m_database.readRows(QStringLiteral("SELECT [VS-StdPrice] FROM VersionTable WHERE [VS-VirtualNumber] = ? AND "
                                       "[VS-VersionNumber] <= ? ORDER BY [VS-VersionNumber] DESC"),
                        {virtualNumber, kResultVersion}, [&](const db::RowValues &values) {
                            if (!found)
                                last = values.number(0);
                            found = true;
                        });
    if (last != 0)
        m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-LastAmount] = ? WHERE [QUO-VirtualNumber] = ?"),
                           {last, virtualNumber});
}

void ManagementRegister::refreshSummary(double virtualNumber, int storedState)
{
    std::optional<VersionRow> left;
    for (const VersionRow &version : versions(virtualNumber))
        if (version.versionNumber < kResultVersion)
            left = version;
    const std::optional<QuotationRow> row = quotation(virtualNumber);
    double whoQuote = 0;
    if (left && !left->whoQuote.isEmpty())
        whoQuote = lookupNumber(LookupList::WhoQuote, left->whoQuote);
    double amount = row ? row->estimatedPrice : 0;
    if (left && left->price != 0)
        amount = left->price;
    const QString currency = left && !left->currency.trimmed().isEmpty() ? left->currency.trimmed()
                                                                         : (row ? row->currency.trimmed() : QString());
    m_database.execute(QStringLiteral("UPDATE Quotation SET [QUO-StoredState] = ?, [QUO-LastQuoteNumber] = ?, "
                                      "[QUO-LastResult] = 0, [QUO-LastAmount] = ?, [QUO-LastCurrency] = ? "
                                      "WHERE [QUO-VirtualNumber] = ?"),
                       {storedState, whoQuote, amount, currency, virtualNumber});
}

int ManagementRegister::removeLastVersion(double virtualNumber)
{
    try {
        db::TransactionGuard transaction(*m_workspace);
        takeRecordingLock();
        const std::optional<QuotationRow> row = quotation(virtualNumber);
        if (!row)
            throw Refusal(kQuotationMissing, Field::None, m_location);
        int state = row->storedState;
        if (state >= kResultVersion) {
            // Reopened: the result goes, the last version left is prepared again after it.
            m_database.execute(QStringLiteral("DELETE FROM VersionTable WHERE [VS-VirtualNumber] = ? AND [VS-VersionNumber] >= ?"),
                               {virtualNumber, kResultVersion});
            int last = 0;
            for (const VersionRow &version : versions(virtualNumber))
                last = std::max(last, version.versionNumber);
            state = last + 1;
        } else {
            if (state < 2)
                throw Refusal(kNothingToRemove, Field::None);
            state -= 1;
            m_database.execute(QStringLiteral("DELETE FROM VersionTable WHERE [VS-VirtualNumber] = ? AND [VS-VersionNumber] = ?"),
                               {virtualNumber, state});
        }
        refreshSummary(virtualNumber, state);
        transaction.commit();
        return state;
    } catch (const db::Error &error) {
        if (isConcurrencyRefusal(error))
            throw Refusal(kConcurrentRecording, Field::None, m_location, kConcurrentRecordingHint);
        throw;
    }
}

void ManagementRegister::removeQuotation(double virtualNumber)
{
    db::TransactionGuard transaction(*m_workspace);
    takeRecordingLock();
    if (m_database.execute(QStringLiteral("DELETE FROM Quotation WHERE [QUO-VirtualNumber] = ?"), {virtualNumber}) == 0)
        throw Refusal(kQuotationMissing, Field::None, m_location);
    m_database.execute(QStringLiteral("DELETE FROM VersionTable WHERE [VS-VirtualNumber] = ?"), {virtualNumber});
    // The management program's statements of the quotation go with it.
    if (m_database.hasTable(QStringLiteral("TrackFollowTable")))
        m_database.execute(QStringLiteral("DELETE FROM TrackFollowTable WHERE [QUO-VirtualNumber] = ?"), {virtualNumber});
    transaction.commit();
}

QString refusalText(const reg::Refusal &refusal, const QString &registerPath)
{
    const int number = refusal.message();
    switch (number) {
    case 4232:
        return msg(number) + QLatin1Char(' ') + registerPath + QLatin1Char('.');
    case 6711:
        return msg(number) + QStringLiteral("\n\n") + msg(refusal.secondMessage());
    case 9200:
        return msg(number).arg(fieldName(refusal.field()), refusal.detail());
    case 9201:
    case 9203:
        return msg(number).arg(registerPath);
    case 9202:
    case 9204:
        return msg(number).arg(refusal.detail());
    case 2714:
        return refusal.detail() + QLatin1Char(' ') + msg(number) + QLatin1Char(' ') + registerPath + QLatin1Char('.');
    default:
        return msg(number);
    }
}

QString beginsWithPattern(const QString &typed)
{
    QString pattern;
    for (QChar c : typed) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern + QLatin1Char('*');
}

} // namespace kz::reg
