#pragma once
// The firm's register of quotations (a management base, ".KZC" file or server
// location): its clients, its quotations with their versions and result, and
// the three lookup lists (project kinds, people who quote, people who manage).
// The record dialog of the estimating program and the management program
// both work through this class; neither writes the register's tables itself.
//
// Rules every write keeps:
// - One recording is one transaction of the register's own workspace: the
//   client, the quotation row, its extended values, a version and the
//   quotation's summary are all written or none is. A refusal (Refusal) or an
//   engine error leaves the register as it was.
// - A quotation number is checked and its row written in the same
//   transaction, which first takes the register's recording lock (a one-row
//   table every recording updates): two recordings of one number, from two
//   programs or two machines, are serialised, and the second is refused
//   (6711/6489 when the engine refused it as concurrent, 4232 when it saw the
//   first's row).
// - Typed values are read strictly before anything is written: an impossible
//   date or time, a price or quality number that is not a number, is refused
//   naming its field.
// - Seeks are exact: a client or quotation that is gone is reported, never
//   replaced by its neighbour.

#include "register_values.h"

#include "platform/db/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kz::reg {

// The boxes a refusal points the user at.
enum class Field
{
    None,
    Title,
    ClientNumber,
    Company,
    QuotationNumber,
    EstimatedPrice,
    BoundDate,
    DelayedDate,
    SellingPrice,
    VariantPrice1,
    VariantPrice2,
    VariantPrice3,
    VariantPrice4,
    EmissionDate,
    QualityNumber,
    Result,
    WinPrice,
    AwardDate,
    ListEntry,
};

// A recording refused before anything was written: the message number to
// show, what it names (a path, a value), and the box to give the focus.
class Refusal : public std::runtime_error
{
public:
    Refusal(int message, Field field, QString detail = {}, int secondMessage = 0);
    int message() const { return m_message; }
    int secondMessage() const { return m_secondMessage; }
    Field field() const { return m_field; }
    const QString &detail() const { return m_detail; }

private:
    int m_message;
    int m_secondMessage;
    Field m_field;
    QString m_detail;
};

// The French name of a box, as a refusal names it.
QString fieldName(Field field);
// The message of a refusal as the dialogs show it, `registerPath` naming the register.
QString refusalText(const Refusal &refusal, const QString &registerPath);

// A row of the register's Client table, as stored.
struct ClientRow
{
    QString number, company, address, contactName, telephone, telefax, email;
    bool operator==(const ClientRow &) const = default;
};

enum class ClientOrder { Number = 0, Company = 1, Address = 2, Contact = 3 };

// How a recording treats the client of the quotation.
enum class ClientWrite
{
    Keep,   // the register's row agrees (or the user chose to keep it)
    Create, // a new client
};

enum class LookupList { ProjectKinds, WhoQuote, WhoManage };

// A quotation as the record dialog types it (texts as typed).
struct QuotationInput
{
    double virtualNumber = 0; // 0: a new quotation
    QString clientNumber, quotationNumber, estimatedPrice;
    QString boundDate, boundTime, delayedDate, delayedTime;
    QString currency, title, projectKind, whoManage, comments;
};

// An extended value (variable n of 1 to 90) to write with a recording.
struct ExtendedValue
{
    int number = 0;
    db::Value value;
};

struct VersionInput
{
    double virtualNumber = 0;
    int versionNumber = 1;
    QString price;
    QString variantPrices[4];
    QString variantTexts[4];
    QString whoQuote, date, time, qualityNumber, comments, currency;
};

struct ResultInput
{
    double virtualNumber = 0;
    int result = 0; // 1 won, 2 lost (0, waiting, is never recorded)
    QString winPrice, awardDate, comments, currency;
};

// A quotation row of the register as the dialogs show it.
struct QuotationRow
{
    double virtualNumber = 0;
    QString clientNumber, quotationNumber, title, currency, comments;
    double estimatedPrice = 0, boundDate = 0, delayedDate = 0;
    double projectKindNumber = 0, lastManageNumber = 0;
    int storedState = 0;
    QString projectKind, whoManage; // the texts of their list entries
};

struct VersionRow
{
    int versionNumber = 0;
    double price = 0;
    double variantPrices[4] = {0, 0, 0, 0};
    QString variantTexts[4];
    QString whoQuote, comments, currency;
    double date = 0;
    qint32 qualityNumber = 0;
    int result = 0;
};

struct ImportCounts
{
    int added = 0, updated = 0;
    QStringList refused; // the numbers of the rows that could not be saved (a text too long for its field)
};

// What an estimate brings to its row of the register at each recording.
struct EstimateState
{
    std::optional<double> amount; // nothing while its selling prices are out of date
    QString currency;
    QString filePath;
    // The estimate's variables, name and value as the estimate holds them (a
    // text between double quotes, else a number), in the estimate's order.
    QList<std::pair<QString, QString>> variables;
};

// How a recording of an estimate's state went.
struct EstimateStateWrite
{
    bool written = false;    // false: no such row, or a closed quotation
    QStringList unconverted; // variables whose value is not a number, their columns left as they were
};

// The Jet pattern of the texts that begin with `typed`, whose own pattern
// characters ("*", "?", "#", "[") stand for themselves; "%" and "_" are no
// pattern characters there. Bound as the value of db::jetLikeCondition.
QString beginsWithPattern(const QString &typed);

// The number an estimate's variable value stands for: a "." or "," (the first
// of each) as the decimal separator; nothing when it is not a number.
std::optional<double> variableNumber(const QString &value);

// The markers beside a register that restrict the main program's record
// dialog (they are no access control): the identification of recorded
// quotations locked ("kz3"), the clients not to be managed ("kz4"). Files
// beside a ".KZC"; small databases of the same names on a server.
enum class Marker { Identification, Clients };
bool markerSet(const QString &registerLocation, Marker marker);
// Sets (one line "Locker") or removes a marker; an engine error reaches the
// caller and leaves the marker as it was.
void setMarker(const QString &registerLocation, Marker marker, bool set);

class ManagementRegister
{
public:
    // Opens the register at `location` for shared use. Engine errors (3024 a
    // missing file, 3049 not a register...) reach the caller.
    explicit ManagementRegister(const QString &location);
    ~ManagementRegister();
    ManagementRegister(const ManagementRegister &) = delete;
    ManagementRegister &operator=(const ManagementRegister &) = delete;

    const QString &location() const { return m_location; }
    db::Database &database() { return m_database; }
    // The register's own workspace: a change the caller makes of several
    // steps is one transaction of it.
    db::Workspace &workspace() { return *m_workspace; }

    // The markers beside the register: recorded quotations may not be
    // changed from an estimate ("kz3"); clients may not be created, changed or
    // deleted ("kz4").
    bool baseLocked() const;
    bool canManageCustomers() const;
    // The names of the three lists as the management program set them
    // (NamingTable): singulars then plurals; empty texts where none is set.
    QStringList listNames();
    // Whether the management program laid out the extended columns.
    bool hasExtendedColumns();

    // --- Numbering ----------------------------------------------------------
    // The numbering file beside the register, else `fallbackFolder`'s file of
    // the same name; nothing when neither exists.
    std::optional<NumberingSettings> numbering(const QString &fallbackFolder = {}) const;
    QString proposeQuotationNumber(const NumberingSettings &settings, const QDate &today, const QString &userName);

    // --- Lookup lists ---------------------------------------------------------
    QStringList listEntries(LookupList list);
    // Adds a text (trimmed, its first 50 characters); 2714 when the list holds
    // it already (compared in upper case). Returns the new entry's number: the
    // moment of its making, the next free one when that is taken.
    double addListEntry(LookupList list, const QString &text);
    // The entries with their numbers, in the order of their texts.
    QList<std::pair<double, QString>> listRows(LookupList list);
    // Renames the entry `number` (its number stays, so every quotation naming
    // it follows); an empty text changes nothing.
    void renameListEntry(LookupList list, double number, const QString &text);
    // Deletes the entry `number`; the quotations naming it keep the number.
    void deleteListEntry(LookupList list, double number);

    // --- Clients ----------------------------------------------------------------
    std::optional<ClientRow> client(const QString &number);
    QList<ClientRow> clients(ClientOrder order);
    // The first client, in `order`, whose sorted field begins with `typed`
    // (typed "%" and "_" are themselves); its number, or nothing.
    std::optional<QString> findClient(ClientOrder order, const QString &typed);
    // A client under another number with the same company, address and
    // contact as `frame` (compared in upper case).
    std::optional<ClientRow> sameClientElsewhere(const ClientRow &frame);
    // Writes a client: a new one (7594 when the number exists) or the row of
    // `previousNumber`. Refused (4121) without the right to manage clients.
    void saveClient(const ClientRow &row, const QString &previousNumber = {});
    // Deletes a client; refused while quotations name it (their count).
    void deleteClient(const QString &number);
    // Adds or updates the rows (numbers upper-cased) in one transaction; a
    // row whose texts do not fit the register is counted among the refused.
    ImportCounts importClients(const QList<ClientRow> &rows);

    // --- Quotations ----------------------------------------------------------------
    std::optional<QuotationRow> quotation(double virtualNumber);
    // Every quotation, in quotation-number order.
    QList<QuotationRow> quotations();
    QList<VersionRow> versions(double virtualNumber);
    // The quotation of that number (trimmed, upper case), if any.
    std::optional<double> findQuotationNumber(const QString &quotationNumber);

    // Records the quotation of tab 0: a new one (input.virtualNumber 0) or an
    // update of its row. With ClientWrite::Create the client row `client` is
    // written in the same transaction. Returns the quotation's virtual number.
    double recordQuotation(const QuotationInput &input, const ClientRow &client, ClientWrite clientWrite,
                           const QList<ExtendedValue> &extended = {});
    // Records a version (its row and the quotation's summary, state =
    // version + 1); 6839 past 700 versions; the quotation must exist.
    void recordVersion(const VersionInput &input, const QList<ExtendedValue> &extended = {});
    // Records the result (row 9999, summary, state 9999).
    void recordResult(const ResultInput &input, const QList<ExtendedValue> &extended = {});
    // Writes the delayed date and time typed for a quotation (4187 when
    // impossible, 9203 when its row is gone).
    void writeDelayedDate(double virtualNumber, const QString &date, const QString &time);
    // Writes only the extended values of a quotation.
    void writeExtendedValues(double virtualNumber, const QList<ExtendedValue> &extended);
    // Brings the row of the quotation `virtualNumber` up to date with what
    // its estimate now holds, in one transaction: the amount (when known) and
    // the currency and, in a register laid out with extended columns, the
    // estimate's path and the variables the column names map (the n-th name
    // of ColNames feeds variable n). Never creates a row, never touches a
    // closed quotation (state 9999 or above). A value that does not fit its
    // column leaves that column as it was; the rest is written.
    EstimateStateWrite recordEstimateState(double virtualNumber, const EstimateState &state);
    // Steps a quotation back, in one transaction: a closed one is reopened
    // (its result deleted, the version after its last one prepared, state 1
    // when it has none); an open one loses its last stored version (1177 when
    // it has none). The summary (who quoted, result, amount, currency) is
    // that of the version left, or the estimated price. Returns the state.
    int removeLastVersion(double virtualNumber);
    // Deletes a quotation, its versions and its statements in one transaction.
    void removeQuotation(double virtualNumber);
    // Adds a quotation nothing is stored on yet (state 0), numbered
    // `placeholder`, without client, its dates a week ahead. Returns its key.
    double addPlaceholderQuotation(const QString &placeholder, const QString &currency);

private:
    void ensureRecordingLock();
    void takeRecordingLock();
    // Under the recording lock: the quotation a version or a result is
    // recorded on, refused when it is gone or closed.
    QuotationRow openQuotationForRecording(double virtualNumber);
    double lookupNumber(LookupList list, const QString &text);
    void writeExtended(double virtualNumber, const QList<ExtendedValue> &extended);
    // The quotation's amount from its last version or result when it has one.
    void refreshLastAmount(double virtualNumber);
    // The quotation's state and summary from the last version it keeps.
    void refreshSummary(double virtualNumber, int storedState);
    void checkClientRights() const;

    // The Client table as it was last read, or written here since, in the
    // order of the numbers; with what tells that the table still holds it:
    // the count of this connection's writes of the table and the version of
    // the other connections' writes when it was read. When either has moved
    // the table is read again (on the server, every time).
    struct StoredClient
    {
        ClientRow row;
        bool complete = true; // no detail of the row is missing (NULL)
    };
    struct ClientTable
    {
        std::vector<StoredClient> rows;
        QHash<QString, size_t> byKey; // number's collation key -> its row, made by the first import that needs it
        quint64 ownWrites = 0, othersVersion = 0;
        bool known = false;
    };
    ClientTable &clientTable();

    QString m_location;
    std::unique_ptr<db::Workspace> m_workspace;
    db::Database m_database;
    ClientTable m_clientTable;
};

} // namespace kz::reg
