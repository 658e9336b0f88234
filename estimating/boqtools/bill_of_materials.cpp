/*
 * Gathers the lines that carry a quantity from several estimates into one temporary database, then
 * presents them sorted and grouped in eight ways, for a grid or a spreadsheet.
 * buildBillOfMaterials creates the tables, takes a private copy of each estimate and lets a
 * BillWriter fill the line table. From that table fillBillGroupTable sums one row per group key,
 * while billOfMaterialsSheet reads the lines directly and does its own grouping. Both need a
 * finished build. Rows travel as plain lists, so field order is a contract shared by the field
 * list, the position constants and the queries. kOrders ties each sort order to its index, group
 * table and columns.
 */
#include "bill_of_materials.h"

#include "common/estimatefile/estimate_lock.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"
#include "common/estimatefile/source_copy.h"
#include "common/estimatefile/task_codes.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/error.h"
#include "platform/sheet/date_serial.h"
#include "platform/sheet/number_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>

namespace kz {

namespace {

constexpr QChar CR(13);
// Message boxes take the single CR or this pair, while the text returned by billListRefusal uses
// the pair alone.
const QString CRLF = QStringLiteral("\r\n");

// The 29 fields a line of the bill copies from a minute line, in the order of
// the minute's table.
constexpr const char *kCopiedFields[] = {
    "TaskIndex", "LineNumber", "Description", "Unit", "Quantity", "PricePerUnit", "LocalDouble", "SupplyKind",
    "PriceOff", "CoeffOnPrice", "TotalSupply", "TimePerUnit", "TimeUnit", "TimeKind", "CoeffOnTime", "TotalTime",
    "TotalAmountForTime", "TotalCost", "Supplier", "Reference", "Familly", "UserDefinedField", "ArticleDate",
    "AlterDate", "DatabaseSource", "FreeField", "KSPForSupply", "KSPForTime", "LineSellingPrice",
};
// Has to equal the number of names in kCopiedFields: write copies this many values by position,
// and the fields a bill row adds start at this same index.
constexpr int kCopied = 29;
// Positions in kCopiedFields, valid both in a line read from a minute and in a bill row. Beyond
// them the two lists part: position 29 is FreeDouble1 in a minute line but TextLibelle in a bill
// row, and 30 is FreeDouble2 against SupplyKindTexts.
enum Copied {
    cTask = 0, cLine = 1, cDescription = 2, cUnit = 3, cQuantity = 4, cLocalDouble = 6, cSupplyKind = 7,
    cTotalSupply = 10, cTimeKind = 13, cTotalTime = 15, cTotalAmountForTime = 16, cTotalCost = 17, cSupplier = 18,
    cReference = 19, cFamilly = 20, cUserDefined = 21,
};
// The fields of a bill row after the copied ones.
constexpr int cTextLibelle = 29, cSupplyKindTexts = 30, cDoubleTexts = 31, cTimeKindTexts = 32,
              cPriceSellPerUnit = 33, kBillFields = 34;
// The minute's two selling prices read beside the copied fields.
constexpr int cFreeDouble1 = 29, cFreeDouble2 = 30;

// The five summed fields of a group row.
constexpr int kSummed[] = {cQuantity, cTotalSupply, cTotalTime, cTotalAmountForTime, cTotalCost};

// Builds the 34 field definitions shared by the line table and the group tables. The first 29
// follow kCopiedFields and the last five follow cTextLibelle to cPriceSellPerUnit. BillWriter
// derives its INSERT from this list and fills it by position, so a field moved here alone would
// send values to the wrong column.
QList<db::FieldDef> billFields()
{
    using db::FieldType;
    QList<db::FieldDef> f;
    auto text = [&f](const char *name, int size) { f.append(db::textField(QString::fromLatin1(name), size)); };
    auto number = [&f](const char *name, FieldType type) {
        db::FieldDef field = db::numberField(QString::fromLatin1(name), type, db::Value());
        f.append(field);
    };
    db::FieldDef task = db::textField(QStringLiteral("TaskIndex"), 16);
    // Set by hand because the text helper below takes just a name and a size; a bill row must name
    // the task it came from.
    task.allowZeroLength = false;
    f.append(task);
    number("LineNumber", FieldType::Long);
    text("Description", 255);
    text("Unit", 10);
    number("Quantity", FieldType::Double);
    number("PricePerUnit", FieldType::Double);
    number("LocalDouble", FieldType::Integer);
    number("SupplyKind", FieldType::Integer);
    number("PriceOff", FieldType::Double);
    number("CoeffOnPrice", FieldType::Double);
    number("TotalSupply", FieldType::Double);
    number("TimePerUnit", FieldType::Double);
    text("TimeUnit", 10);
    number("TimeKind", FieldType::Integer);
    number("CoeffOnTime", FieldType::Double);
    number("TotalTime", FieldType::Double);
    number("TotalAmountForTime", FieldType::Double);
    number("TotalCost", FieldType::Double);
    text("Supplier", 20);
    text("Reference", 50);
    text("Familly", 20);
    text("UserDefinedField", 20);
    // Dates are kept as the minute keeps them: day serials.
    number("ArticleDate", FieldType::Double);
    // A day serial too, like ArticleDate; the grid turns both into dates through their column
    // format.
    number("AlterDate", FieldType::Double);
    text("DatabaseSource", 40);
    text("FreeField", 10);
    number("KSPForSupply", FieldType::Single);
    number("KSPForTime", FieldType::Single);
    number("LineSellingPrice", FieldType::Double);
    text("TextLibelle", 255);
    text("SupplyKindTexts", 50);
    text("DoubleTexts", 50);
    text("TimeKindTexts", 50);
    number("PriceSellPerUnit", FieldType::Double);
    return f;
}

db::IndexDef plainIndex(const char *name, QStringList fields)
{
    return db::IndexDef{QString::fromLatin1(name), fields, false, false};
}

// Tells whether a selling price was set by hand: null, 0, -1 and -98765.4321 all count as no
// forced price. The comparison is exact, so a price of 0.01 is forced. Both filters on forced
// prices rest on this test.
bool isForced(const db::Value &price)
{
    if (price.isNull())
        return false;
    const double value = price.toDouble();
    return value != 0 && value != -1 && value != -98765.4321;
}

// A group line is known by its Familly field alone, which must equal message 4780 once outer
// spaces are trimmed. Case counts, and a null field gives an empty text to compare.
bool isGroupLine(const QList<db::Value> &line)
{
    return line[cFamilly].toString().trimmed() == msg(4780);
}

// Same test as isGroupLine with another message. takeLine asks it just for lines without quantity,
// so a note line that has a quantity is treated as an ordinary line.
bool isNoteLine(const QList<db::Value> &line)
{
    return line[cFamilly].toString().trimmed() == msg(6314);
}

// Keeps the end of a long text, where a path has its file name. The cut starts at 255 characters
// whatever the count: with a count of 254, a text of 255 loses its first character and one of 254
// stays whole.
QString lastCharacters(const QString &text, int count)
{
    return text.size() >= 255 ? text.right(count) : text;
}

// Turns a kind number into its display text. Null and numbers outside 0 to 99 give an empty text,
// which keeps a stray value in an estimate from indexing past the 100 names.
QString kindName(const std::array<QString, 100> &names, const db::Value &kind)
{
    if (kind.isNull())
        return {};
    const qint64 index = kind.toLongLong();
    if (index < 0 || index >= 100)
        return {};
    return billKindText(names[size_t(index)]);
}

// The error box of a build that stopped on an estimate or on the table.
void reportReadingError(const QString &path, const db::Error &error, bool opening)
{
    // Pads the error number to six digits, so 3045 shows as 003045.
    const QString code = QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0'));
    if (opening)
        showMessage(msg(4121) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2602) + CR + CR + msg(2538) + QLatin1Char(' ') + code +
                        QLatin1Char(' ') + error.description(),
                    MessageIcon::Critical);
    else
        showMessage(msg(5600) + CR + CR + msg(3720) + QLatin1Char(' ') + path + msg(561) + CR + CR + msg(2538) + QLatin1Char(' ') + code +
                        QLatin1Char(' ') + error.description(),
                    MessageIcon::Critical);
}

// The tasks of an estimate that hold a minute, in screen order, up to the
// total line, with their internal quantities.
struct MinuteTask
{
    QString code;
    db::Value internalQuantity;
};

// Walks the task table in screen order and keeps the tasks flagged as minutes. The order matters
// twice: it decides where the walk ends and in what sequence the lines reach the bill.
std::vector<MinuteTask> minuteTasks(db::Database &estimate)
{
    std::vector<MinuteTask> tasks;
    bool ended = false;
    estimate.readRows(QStringLiteral("SELECT WPRIndex, WPRIsAMinute, WPRInternalQuantity FROM WordProc"
                                     " ORDER BY WPRPosOnScreen, WPRIndex"),
                      {}, [&](const db::RowValues &row) {
                          // The row callback returns nothing and so cannot stop the query; the
                          // flag makes it ignore the rows that follow the total line.
                          if (ended)
                              return;
                          const QString code = row.value(0).toString();
                          // A code starting with FF marks the total line. It is tested before the
                          // minute flag, so the list ends there whether or not that line is itself
                          // a minute.
                          if (code.startsWith(QLatin1String("FF"), Qt::CaseInsensitive)) {
                              ended = true;
                              return;
                          }
                          const db::Value isMinute = row.value(1);
                          if (isMinute.isNull() || isMinute.toDouble() == 0)
                              return;
                          tasks.push_back(MinuteTask{code, row.value(2)});
                      });
    return tasks;
}

// The minute lines of an estimate by task, in line order: the 29 copied
// fields and the two selling prices.
QHash<QString, std::vector<QList<db::Value>>> minuteLines(db::Database &estimate)
{
    QStringList names;
    for (const char *field : kCopiedFields)
        names << QString::fromLatin1(field);
    // Appended after the 29 copied names so that they land at positions 29 and 30, where
    // cFreeDouble1 and cFreeDouble2 look for them.
    names << QStringLiteral("FreeDouble1") << QStringLiteral("FreeDouble2");
    QHash<QString, std::vector<QList<db::Value>>> lines;
    estimate.readRows(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM Minute ORDER BY TaskIndex, LineNumber"),
                      {}, [&](const db::RowValues &row) {
                          QList<db::Value> values;
                          values.reserve(names.size());
                          for (int column = 0; column < names.size(); ++column)
                              values.append(row.value(column));
                          lines[values[cTask].toString()].push_back(std::move(values));
                      });
    return lines;
}

// What the build keeps while it walks the lines of the estimates.
class BillWriter
{
public:
    BillWriter(db::Database &bill, BillLineFilter filter, const BillKindNames &names)
        : m_bill(bill), m_filter(filter), m_names(names)
    {
        QStringList fields, marks;
        for (const db::FieldDef &field : billFields()) {
            fields << field.name;
            marks << QStringLiteral("?");
        }
        // One mark per field of billFields, so the parameter list made in write must hold exactly
        // that many values in the same order. The table name is spelled out here and has to stay
        // equal to kBillLinesTable, under which the table is created.
        m_insert = QStringLiteral("INSERT INTO ReindexTable (") + fields.join(QStringLiteral(", ")) +
                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        m_empty = msg(5039);
        m_none = msg(5038);
    }

    int written() const { return m_written; }

    // The lines of one task, from line 1 on.
    void takeTask(const std::vector<QList<db::Value>> &lines, const db::Value &internalQuantity, const QString &file)
    {
        // The internal quantity multiplies the summed fields of every line of the task. A null one
        // counts as 0: the lines are still written, with their sums at zero.
        const double factor = internalQuantity.isNull() ? 0 : internalQuantity.toDouble();
        for (const QList<db::Value> &line : lines) {
            if (line[cLine].toLongLong() < 1)
                continue;
            takeLine(line, factor, file);
        }
    }

private:
    // Sorts a line into one of three cases: a note to remember, a line without quantity that drops
    // the remembered notes, or a line with quantity that is put to the filter and perhaps written.
    void takeLine(const QList<db::Value> &line, double factor, const QString &file)
    {
        // A null quantity is treated like 0, so such a line does not reach the bill.
        const double quantity = line[cQuantity].isNull() ? 0 : line[cQuantity].toDouble();
        if (quantity == 0) {
            // A note waits for the group line it stands before; any other
            // line without quantity drops the notes.
            if (isNoteLine(line)) {
                const QString note = line[cDescription].toString();
                // At most 11 notes are held. Once the list is full a new note takes the last
                // place, so with 13 notes in a row the bill shows the first ten and the
                // thirteenth.
                if (m_notes.size() < 11)
                    m_notes.append(note);
                else
                    m_notes[10] = note;
            } else {
                m_notes.clear();
            }
            return;
        }
        bool taken = true;
        switch (m_filter) {
        case BillLineFilter::All:
            break;
        case BillLineFilter::ForcedPrices:
            // FreeDouble2 holds the forced price; when there is one, write also prefers it to
            // FreeDouble1.
            taken = isForced(line[cFreeDouble2]);
            break;
        case BillLineFilter::ForcedGroups:
            taken = isGroupLine(line) && isForced(line[cFreeDouble2]);
            break;
        }
        if (taken)
            write(line, factor, file);
        // The notes are dropped after any line with a quantity, even one the filter refused.
        // Otherwise a note meant for a refused group would be joined to a later group's
        // description.
        m_notes.clear();
    }

    // Makes one bill row in the order of billFields: the 29 copied values, adjusted in place, then
    // the five added ones. Tests on the line's kind and price read the untouched line, not the
    // row, since the row may already hold replacement texts.
    void write(const QList<db::Value> &line, double factor, const QString &file)
    {
        db::Params row;
        row.reserve(kBillFields);
        for (int field = 0; field < kCopied; ++field)
            row.append(line[field]);
        // Fills in null, empty or blank values. These five fields are the keys of the sort orders,
        // so lines without a key gather under one readable heading instead of a blank one.
        auto orEmpty = [](db::Value &value, const QString &replacement) {
            if (value.toString().trimmed().isEmpty())
                value = replacement;
        };
        orEmpty(row[cDescription], m_empty);
        orEmpty(row[cReference], m_empty);
        orEmpty(row[cSupplier], m_none);
        orEmpty(row[cUserDefined], m_none);
        orEmpty(row[cFamilly], m_empty);
        // A group line takes the notes standing before it into its description. Notes "Zone A" and
        // "see plan" before a group "Cables" give "Zone A see plan Cables".
        if (isGroupLine(line) && !m_notes.isEmpty()) {
            QStringList parts;
            for (const QString &note : std::as_const(m_notes))
                parts << note.trimmed();
            // Taken from the line, not the row: if the group has no description of its own, the
            // notes stand alone without the replacement text.
            parts << line[cDescription].toString().trimmed();
            QString description = parts.join(QLatin1Char(' ')).trimmed();
            // The Description field is 255 wide; a joined text that reaches that length is cut to
            // its first 254 characters, so the notes survive and the end of the group's own text
            // goes.
            if (description.size() >= 255)
                description = description.left(254);
            row[cDescription] = description;
        }
        // Quantities and totals are for one unit of the task, so they are multiplied by its
        // internal quantity: 3 pieces in a task counted 4 times become 12. Unit prices and
        // coefficients stay as they are, and nulls stay null.
        for (int field : kSummed)
            if (!row[field].isNull())
                row[field] = row[field].toDouble() * factor;
        // From here the append order must follow cTextLibelle to cPriceSellPerUnit. The value is
        // the estimate's path as the user chose it, not the path of its private copy.
        row.append(lastCharacters(file, 254));
        row.append(kindName(m_names.supplyKinds, line[cSupplyKind]));
        row.append(kindName(m_names.currencies, line[cLocalDouble]));
        row.append(kindName(m_names.labourKinds, line[cTimeKind]));
        const db::Value forced = line[cFreeDouble2];
        const bool forcedPrice = !forced.isNull() && forced.toDouble() != 0 && forced.toDouble() != -1;
        row.append(forcedPrice ? forced : line[cFreeDouble1]);
        m_bill.execute(m_insert, row);
        ++m_written;
    }

    db::Database &m_bill;
    BillLineFilter m_filter;
    const BillKindNames &m_names;
    QString m_insert, m_empty, m_none;
    QStringList m_notes;
    int m_written = 0;
};

// Reads the estimate's own mark that its selling prices are out of date. An estimate without the
// option gives no value, which the build treats like 0: nothing to ask.
std::optional<double> staleSellingPrices(db::Database &estimate)
{
    return readNumberOption(estimate, QStringLiteral("GPVIsWrong"));
}

} // namespace

// Takes the names shown beside the kind numbers from the rates of the given estimate. With no
// estimate all names stay empty, and the bill is built with blank kind texts.
BillKindNames billKindNamesOf(EstimateContext *estimate)
{
    BillKindNames names;
    if (!estimate)
        return names;
    const EstimateRates &rates = estimateRates(*estimate);
    names.supplyKinds = rates.SupplyKindName;
    names.currencies = rates.CurrencyCode;
    names.labourKinds = rates.HoursRateName;
    return names;
}

// Drops a bracketed prefix and the character after the bracket: in "[EUR] Euro" the bracket is at
// 4, so the text starts at 6 and gives "Euro". A name without a bracket is kept from its start.
// The cut at 50 matches the width of the three kind text fields.
QString billKindText(const QString &name)
{
    const qsizetype bracket = name.indexOf(QLatin1Char(']'));
    const QString kept = bracket >= 0 ? name.mid(bracket + 2) : name;
    return kept.left(50).trimmed();
}

QString billOfMaterialsDatabasePath()
{
    return TempPath + QStringLiteral("KZINDEX.TMP");
}

QString billOfMaterialsWorkbookPath()
{
    return TempPath + QStringLiteral("KZNomenclature.xlsx");
}

// Describes the line table with one index per sort order, and five group tables with the same
// fields and a single index on their key. The index names must match those in kOrders, since they
// are looked up by name to find the fields to sort by.
QList<db::TableDef> billOfMaterialsTables()
{
    const QList<db::FieldDef> fields = billFields();
    auto table = [&fields](const char *name, QList<db::IndexDef> indexes) {
        return db::TableDef{QString::fromLatin1(name), fields, indexes};
    };
    return {
        table(kBillLinesTable, {plainIndex("IndexOnDesigRefer", {"Description", "Reference"}),
                                plainIndex("IndexOnSupplierReference", {"Supplier", "Reference"}),
                                plainIndex("IndexOnUserDefReference", {"UserDefinedField", "Reference"}),
                                plainIndex("IndexOnFamilyReference", {"Familly", "Reference"}),
                                plainIndex("IndexOnSupplierDescription", {"Supplier", "Description"}),
                                plainIndex("IndexOnUserDefDescription", {"UserDefinedField", "Description"}),
                                plainIndex("IndexOnFamilyDescription", {"Familly", "Description"}),
                                plainIndex("IndexOnReferenceDescription", {"Reference", "Description"})}),
        table("FirstGroupDescription", {plainIndex("IndexFirstGroupDescription", {"Description"})}),
        table("FirstGroupReference", {plainIndex("IndexFirstGroupReference", {"Reference"})}),
        table("FirstGroupFamily", {plainIndex("IndexFirstGroupFamily", {"Familly"})}),
        table("FirstGroupUserKey", {plainIndex("IndexFirstGroupUserKey", {"UserDefinedField"})}),
        table("FirstGroupSupplier", {plainIndex("IndexFirstGroupSupplier", {"Supplier"})}),
    };
}

// Starts from an empty file each time: an earlier bill at this path is removed first. If it cannot
// be removed, error 3045 is thrown, which buildBillOfMaterials reports before giving up. The file
// is closed at the end because the build opens it again for writing.
void createBillOfMaterialsDatabase(const QString &path)
{
    if (QFile::exists(path) && !removeEstimateDatabase(path))
        throw db::Error(3045, msg(3434) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(1075));
    db::Workspace workspace;
    db::Database database = workspace.createDatabase(path, db::FormatVersion::Jet3);
    for (const db::TableDef &table : billOfMaterialsTables())
        database.createTable(table);
    database.close();
}

// Returns the text to show when the list cannot be used, or an empty string when it can. The first
// obstacle found ends the check. buildBillOfMaterials does not call this itself.
QString billListRefusal(const QStringList &files, const QStringList &openFiles)
{
    if (files.isEmpty())
        return msg(947);
    for (const QString &file : files) {
        // Paths are compared as text, trimmed and without regard to case; two spellings of one
        // file, such as a relative and a full path, count as different.
        for (const QString &open : openFiles)
            if (!open.trimmed().isEmpty() && file.trimmed().toUpper() == open.trimmed().toUpper())
                return msg(4077) + QLatin1Char(' ') + file + QLatin1Char(' ') + msg(2579) + CRLF + msg(9950);
        if (estimateFileIsLocked(file))
            return msg(4077) + QLatin1Char(' ') + file + QLatin1Char(' ') + msg(9951) + CRLF + msg(9950);
    }
    return {};
}

// Builds the bill in two passes over the estimates. The first copies and checks them all before
// any line is written, so a refusal or an unreadable file stops the build while the bill is still
// empty. Failures are shown to the user here rather than thrown, and the built flag is set just at
// the very end, after at least one line was written.
BillBuildResult buildBillOfMaterials(const QStringList &files, BillLineFilter filter, const BillKindNames &names,
                                     const QString &databasePath, const BillBuildProgress &progress)
{
    // Both progress callbacks are optional; an unset one is skipped.
    auto stage = [&progress](int message) {
        if (progress.stage)
            progress.stage(msg(message));
    };
    auto status = [&progress](const QString &text) {
        if (progress.status)
            progress.status(text);
    };
    BillBuildResult result;
    status(msg(5284));
    try {
        createBillOfMaterialsDatabase(databasePath);
    } catch (const db::Error &error) {
        // The table cannot be made: nothing can be gathered.
        reportReadingError(databasePath, error, false);
        return result;
    }
    status(msg(5109));

    // First pass: a private copy of each estimate, and its selling prices
    // checked. The copies live until the end of the build, in the cache
    // folder, which a user who never opened an estimate does not have yet.
    stage(6662);
    if (!QFileInfo(cacheFolder()).isDir() && !QDir().mkpath(cacheFolder())) {
        showMessage(msg(5600) + CR + CR + msg(9956) + QLatin1Char(' ') + cacheFolder(), MessageIcon::Critical);
        return result;
    }
    std::vector<std::unique_ptr<SourceCopy>> copies;
    // One Yes covers the rest of the list, so the user is asked about stale prices at most once
    // per build.
    bool staleAccepted = false;
    for (const QString &file : files) {
        status(file);
        auto copy = std::make_unique<SourceCopy>(file);
        if (copy->path().isEmpty())
            return result; // the library told why
        try {
            db::Workspace workspace;
            // The copy is opened, not the estimate itself, and closed again at once; the second
            // pass opens it anew.
            db::Database estimate = workspace.openDatabase(copy->path(), db::OpenOptions{false, true, {}});
            const std::optional<double> stale = staleSellingPrices(estimate);
            estimate.close();
            if (stale && *stale != 0 && !staleAccepted) {
                const QString question = msg(4121) + QLatin1Char(' ') + file + QLatin1Char(' ') + msg(4951) + CRLF +
                                         CRLF + msg(7727) + CRLF + CRLF + msg(7728);
                if (showMessage(question, MessageIcon::Question, msg(5658), MessageButtons::YesNo, 2) !=
                    MessageAnswer::Yes)
                    return result;
                staleAccepted = true;
            }
        } catch (const db::Error &error) {
            reportReadingError(file, error, true);
            return result;
        }
        copies.push_back(std::move(copy));
    }

    // Second pass: the lines, written in one transaction of the bill.
    stage(2844);
    // Declared outside the try block so that the handler below it can name the estimate being read
    // when the error came.
    QString reading;
    try {
        db::Workspace billSpace;
        db::Database bill = billSpace.openDatabase(databasePath, db::OpenOptions{true, false, {}});
        db::TransactionGuard transaction(billSpace);
        BillWriter writer(bill, filter, names);
        for (const std::unique_ptr<SourceCopy> &copy : copies) {
            reading = copy->chosen();
            status(reading);
            db::Workspace workspace;
            db::Database estimate;
            try {
                estimate = workspace.openDatabase(copy->path(), db::OpenOptions{false, true, {}});
            } catch (const db::Error &error) {
                reportReadingError(reading, error, true);
                // Leaves before the commit, so lines already inserted from earlier estimates are
                // not committed either.
                return result;
            }
            const std::vector<MinuteTask> tasks = minuteTasks(estimate);
            const QHash<QString, std::vector<QList<db::Value>>> lines = minuteLines(estimate);
            estimate.close();
            for (const MinuteTask &task : tasks) {
                // A task flagged as a minute may have no lines at all; it is passed over without a
                // message.
                const auto found = lines.constFind(task.code);
                if (found == lines.constEnd())
                    continue;
                // A minute is read only when it has its line 0 and its line 1.
                bool hasLine0 = false, hasLine1 = false;
                for (const QList<db::Value> &line : *found) {
                    const qint64 number = line[cLine].toLongLong();
                    hasLine0 = hasLine0 || (!line[cLine].isNull() && number == 0);
                    hasLine1 = hasLine1 || number == 1;
                }
                if (!hasLine0 || !hasLine1)
                    continue;
                writer.takeTask(*found, task.internalQuantity, reading);
            }
        }
        // One commit for all the estimates: the bill receives the lines of the whole list or none
        // of them.
        transaction.commit();
        result.lines = writer.written();
    } catch (const db::Error &error) {
        reportReadingError(reading, error, false);
        return result;
    }
    copies.clear();
    status(msg(6293));
    // Estimates without usable lines, or a filter that refused them all, end here with a message
    // and the result not marked as built.
    if (result.lines == 0) {
        showMessage(msg(3804), MessageIcon::Exclamation);
        return result;
    }
    result.built = true;
    return result;
}

// --- The view -------------------------------------------------------------------

namespace {

// One entry per sort order: index, group table and its index, group key, the fields for grid
// columns 2, 3, 19, 20 and 21, then the messages for the list and the group button. The first two
// mapped fields repeat the two fields of the index, so the leading columns show what the rows are
// sorted by. Orders with the same first key, such as 1 and 4, share a group table.
constexpr BillSortOrder kOrders[kBillSortOrders] = {
    {"IndexOnDesigRefer", "FirstGroupDescription", "IndexFirstGroupDescription", "Description",
     {"Description", "Reference", "Supplier", "Familly", "UserDefinedField"}, 2218, 269},
    {"IndexOnSupplierReference", "FirstGroupSupplier", "IndexFirstGroupSupplier", "Supplier",
     {"Supplier", "Reference", "Description", "Familly", "UserDefinedField"}, 2220, 270},
    {"IndexOnUserDefReference", "FirstGroupUserKey", "IndexFirstGroupUserKey", "UserDefinedField",
     {"UserDefinedField", "Reference", "Supplier", "Familly", "Description"}, 2622, 268},
    {"IndexOnFamilyReference", "FirstGroupFamily", "IndexFirstGroupFamily", "Familly",
     {"Familly", "Reference", "Supplier", "Description", "UserDefinedField"}, 2222, 271},
    {"IndexOnSupplierDescription", "FirstGroupSupplier", "IndexFirstGroupSupplier", "Supplier",
     {"Supplier", "Description", "Reference", "Familly", "UserDefinedField"}, 2219, 270},
    {"IndexOnUserDefDescription", "FirstGroupUserKey", "IndexFirstGroupUserKey", "UserDefinedField",
     {"UserDefinedField", "Description", "Supplier", "Familly", "Reference"}, 2616, 268},
    {"IndexOnFamilyDescription", "FirstGroupFamily", "IndexFirstGroupFamily", "Familly",
     {"Familly", "Description", "Supplier", "Reference", "UserDefinedField"}, 2221, 271},
    {"IndexOnReferenceDescription", "FirstGroupReference", "IndexFirstGroupReference", "Reference",
     {"Reference", "Description", "Supplier", "Familly", "UserDefinedField"}, 2223, 272},
};

// The fixed columns of the grid: field, caption, width (twips), alignment,
// format, whether the group view shows it.
struct FixedColumn
{
    int column;
    const char *field;
    int caption;
    int width;
    Qt::Alignment alignment;
    const char *format;
    bool inGroup;
};
constexpr FixedColumn kFixed[] = {
    {0, "TextLibelle", 9953, 3500, Qt::AlignRight, "", false},
    {1, "LineNumber", 4482, 500, Qt::AlignRight, "0000", false},
    {4, "Unit", 6605, 1000, Qt::AlignLeft, "", false},
    {5, "Quantity", 5558, 1000, Qt::AlignRight, "", true},
    {6, "PricePerUnit", 1847, 2000, Qt::AlignRight, "0.00", false},
    {7, "LocalDouble", 4760, 500, Qt::AlignLeft, "0", false},
    {8, "SupplyKind", 9954, 500, Qt::AlignLeft, "0", false},
    {9, "PriceOff", 5757, 700, Qt::AlignRight, "0.00", false},
    {10, "CoeffOnPrice", 3667, 750, Qt::AlignRight, "0.0000", false},
    {11, "TotalSupply", 1962, 2000, Qt::AlignRight, "0.00", true},
    {12, "TimePerUnit", 6379, 1400, Qt::AlignRight, "0.000", false},
    {13, "TimeUnit", 6550, 700, Qt::AlignHCenter, "", false},
    {14, "TimeKind", 6465, 500, Qt::AlignLeft, "0", false},
    {15, "CoeffOnTime", 3666, 750, Qt::AlignRight, "0.0000", false},
    {16, "TotalTime", 6378, 1700, Qt::AlignRight, "0.00", true},
    {17, "TotalAmountForTime", 1964, 2000, Qt::AlignRight, "0.00", true},
    {18, "TotalCost", 1966, 2000, Qt::AlignRight, "0.00", true},
    {22, "ArticleDate", 1926, 1700, Qt::AlignRight, "dd/mm/yyyy - hh:mm:ss", false},
    {23, "AlterDate", 1938, 1700, Qt::AlignRight, "dd/mm/yyyy - hh:mm:ss", false},
    {24, "DatabaseSource", 1230, 4000, Qt::AlignLeft, "", false},
    {25, "PriceSellPerUnit", 5533, 1250, Qt::AlignRight, "", false},
    {26, "KSPForSupply", 3670, 1000, Qt::AlignRight, "0.0000", false},
    {27, "KSPForTime", 3671, 1000, Qt::AlignRight, "0.0000", false},
    {28, "LineSellingPrice", 5530, 2000, Qt::AlignRight, "0.00", false},
};

// The mapped columns 2, 3, 19, 20, 21 by field: caption, width.
struct MappedColumn
{
    const char *field;
    int caption; // 0: the user field's caption
    int width;
    bool inGroup;
};
// Looked up by field name, not by position: which of these lands in which column depends on the
// sort order. The widths and captions therefore follow the field when it moves.
constexpr MappedColumn kMapped[] = {
    {"Description", 4441, 5000, true}, {"Reference", 5718, 2000, false}, {"Supplier", 2756, 2000, false},
    {"Familly", 2768, 2000, false},    {"UserDefinedField", 0, 2000, false},
};
constexpr int kMappedColumns[] = {2, 3, 19, 20, 21};

// A twip is 1/1440 inch, so at 96 dots an inch 15 twips make a pixel: 5000 gives 333 and 500 gives
// 33, the fraction being dropped.
int pixels(int twips)
{
    return twips / 15;
}

} // namespace

// Out-of-range orders are brought to the nearest valid one, so -1 gives the first entry; callers
// always get a usable reference.
const BillSortOrder &billSortOrder(int order)
{
    return kOrders[std::clamp(order, 0, kBillSortOrders - 1)];
}

QString billSortOrderText(int order, const QString &userFieldCaption)
{
    // Orders 2 and 5 sort by the user-defined field, whose name the user chooses, so their text is
    // put together around that caption.
    if (order == 2 || order == 5)
        return msg(2217) + QLatin1Char(' ') + userFieldCaption + QLatin1Char(' ') + msg(billSortOrder(order).itemText);
    return msg(billSortOrder(order).itemText);
}

QString billGroupButtonText(int order, const QString &userFieldCaption)
{
    const int caption = billSortOrder(order).groupButton;
    if (caption == 268)
        return msg(268) + QLatin1Char(' ') + userFieldCaption;
    return msg(caption);
}

// Describes one grid column for a sort order and a view. Fixed columns are searched first, then
// the five whose field changes with the order; a column in neither table is kept out of the detail
// view. In order 1, for example, column 2 is Supplier, 3 is Reference and 19 is Description.
BillGridColumn billColumn(int column, int order, bool groupView, const QString &userFieldCaption, const QString &currency)
{
    BillGridColumn result;
    for (const FixedColumn &fixed : kFixed) {
        if (fixed.column != column)
            continue;
        result.field = QString::fromLatin1(fixed.field);
        result.caption = msg(fixed.caption);
        if (column == 5 && groupView)
            result.caption = msg(4901);
        if (column == 11)
            result.caption += QLatin1Char(' ') + currency;
        result.width = pixels(fixed.width);
        result.alignment = fixed.alignment;
        result.format = QString::fromLatin1(fixed.format);
        // The line number has a column definition, but the detail view leaves it out.
        result.inDetail = column != 1;
        result.inGroup = fixed.inGroup;
        return result;
    }
    for (int m = 0; m < 5; ++m) {
        if (kMappedColumns[m] != column)
            continue;
        // m is both the place of the column in kMappedColumns and the place of its field in the
        // sort order, so the two lists must keep the same sequence.
        const QString field = QString::fromLatin1(billSortOrder(order).mappedFields[size_t(m)]);
        for (const MappedColumn &mapped : kMapped) {
            if (field != QLatin1String(mapped.field))
                continue;
            result.field = field;
            result.caption = mapped.caption ? msg(mapped.caption) : userFieldCaption;
            result.width = pixels(mapped.width);
            result.inGroup = mapped.inGroup;
        }
        // The first key always shows; the second only in the detail view,
        // and both at least 2000 twips wide there.
        if (column == 2)
            result.inGroup = true;
        if (column == 3)
            result.inGroup = false;
        if ((column == 2 || column == 3) && !groupView)
            result.width = std::max(result.width, pixels(2000));
        result.alignment = Qt::AlignLeft;
        return result;
    }
    result.inDetail = false; // column 29
    return result;
}

// Formats a value for a grid cell. Null gives an empty cell, text is shown as it is and ignores
// the format, and numbers without a format use General. The local separators apply to all numbers.
QString billCellText(const db::Value &value, const QString &format)
{
    if (value.isNull())
        return {};
    if (!value.isNumber())
        return value.toString();
    const sheet::NumberSeparators separators = sheet::localSeparators();
    if (format.isEmpty())
        return sheet::formatValue(sheet::Value(value.toDouble()), QStringLiteral("General"), separators);
    // A day serial of 0 means no date here; formatted, it would show a date that nobody entered.
    if (format.startsWith(QLatin1String("dd/mm")) && value.toDouble() == 0)
        return {};
    return sheet::formatValue(sheet::Value(value.toDouble()), format, separators);
}

// Fills the group table of a sort order by walking the lines in index order and opening a new
// group whenever the key changes. Each group row is its first line with the five summed fields
// added up over the group; its other fields describe that first line alone.
void fillBillGroupTable(db::Database &database, int order)
{
    const BillSortOrder &sort = billSortOrder(order);
    const QString groupTable = QString::fromLatin1(sort.groupTable);
    int existing = 0;
    database.readRows(QStringLiteral("SELECT COUNT(*) FROM ") + groupTable, {},
                      [&existing](const db::RowValues &row) { existing = row.value(0).toInt(); });
    // A filled table is kept, so changing views does not repeat the walk. Orders that share a
    // group table also share its rows, and the order used first decides which line each group took
    // its unsummed fields from.
    if (existing > 0)
        return;
    const db::TableDef definition = database.tableDef(QString::fromLatin1(kBillLinesTable));
    const db::IndexDef *index = nullptr;
    for (const db::IndexDef &candidate : definition.indexes)
        if (candidate.name == QLatin1String(sort.index))
            index = &candidate;
    // Without the index there is no sort, and the walk needs equal keys side by side to put them
    // in one group.
    if (!index)
        throw db::Error(3015, QString::fromLatin1(sort.index));
    // Serves as a column number in the query below. That works, as it does for the positions in
    // kSummed, because the query selects the fields in table order and the one left out is the
    // last.
    const int keyField = definition.fieldIndex(QString::fromLatin1(sort.groupKey));
    QStringList fields;
    for (int field = 0; field < kBillFields - 1; ++field) // every field but PriceSellPerUnit
        fields << definition.fields[field].name;

    // The walk keeps the rows of the groups; they are written once it ends.
    std::vector<QList<db::Value>> groups;
    QString previous;
    bool first = true;
    database.readRows(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                          QString::fromLatin1(kBillLinesTable) + QStringLiteral(" ORDER BY ") +
                          index->fields.join(QStringLiteral(", ")),
                      {}, [&](const db::RowValues &row) {
                          const QString key = row.value(keyField).toString().trimmed();
                          // The flag is needed beside the comparison: a first key that is empty
                          // equals the initial previous key, and there would be no group to add
                          // to.
                          if (first || key != previous) {
                              QList<db::Value> group;
                              group.reserve(fields.size());
                              for (int field = 0; field < fields.size(); ++field)
                                  group.append(row.value(field));
                              groups.push_back(std::move(group));
                              previous = key;
                              first = false;
                              return;
                          }
                          QList<db::Value> &group = groups.back();
                          for (int field : kSummed) {
                              const db::Value value = row.value(field);
                              if (value.isNull())
                                  continue;
                              // Nulls are skipped, so 2, null and 3 add up to 5, and a field that
                              // is null in every line of a group stays null rather than becoming
                              // 0.
                              group[field] = (group[field].isNull() ? 0.0 : group[field].toDouble()) + value.toDouble();
                          }
                      });
    QStringList marks;
    for (int field = 0; field < fields.size(); ++field)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO ") + groupTable + QStringLiteral(" (") +
                           fields.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const QList<db::Value> &group : groups)
        database.execute(insert, group);
}

namespace {

constexpr const char *kSheetSums[] = {"Quantity", "TotalSupply", "TotalTime", "TotalAmountForTime", "TotalCost",
                                      "LineSellingPrice"};
constexpr const char *kSheetTexts[] = {"TextLibelle", "LineNumber", "Description", "Reference", "Unit",
                                       "LocalDouble", "TimeUnit", "Supplier", "Familly", "UserDefinedField",
                                       "DatabaseSource"};

bool isSummed(const QString &field)
{
    for (const char *name : kSheetSums)
        if (field == QLatin1String(name))
            return true;
    return false;
}

// Names the columns the sheet writes as text; the others go in as numbers. Kept as text, a
// reference such as 00123 keeps its leading zeros.
bool isSheetText(const QString &field)
{
    for (const char *name : kSheetTexts)
        if (field == QLatin1String(name))
            return true;
    return false;
}

constexpr QRgb kTitleColour = 0xffbfdfff; // the spreadsheet colour 12640511

} // namespace

// Writes the bill to the first sheet of the workbook, replacing what the book held. It lays out
// the columns, streams the lines into groups while tracking the current row, then adds totals and
// formats once the last row is known. The group view is summed here from the lines, so it does not
// need fillBillGroupTable.
void billOfMaterialsSheet(db::Database &database, int order, bool groupView,
                          const std::vector<BillExportColumn> &columns, sheet::Workbook &book)
{
    using sheet::Area;
    book.clear();
    // Recalculation stays off while the cells are written and is turned on again at the end,
    // followed by one full pass.
    book.setAutoRecalc(false);
    constexpr int s = 1;
    const BillSortOrder &sort = billSortOrder(order);

    // The sheet keeps the columns the grid shows, in their order: grid
    // column n goes to sheet column at[n] (0: left out). Row 1 stays blank,
    // row 2 holds the captions, the body starts on row 3.
    std::vector<int> at(size_t(kBillColumns), 0);
    int last = 0;
    // With grid columns 0, 2 and 4 visible, at holds 1, 0, 2, 0, 3: the sheet has no gaps where
    // the grid hides a column.
    for (size_t n = 0; n < columns.size() && n < size_t(kBillColumns); ++n)
        if (columns[n].visible)
            at[n] = ++last;
    // Keeps the row-wide areas below valid, with at least one column, even when no column is
    // visible.
    last = std::max(last, 1);
    QStringList selected;
    struct Written
    {
        int column;   // in the sheet
        int selected; // in the query
        bool text;
    };
    std::vector<Written> written;
    std::vector<int> sums;       // sheet columns summed
    std::vector<int> sumsAt;     // their place in the query
    for (size_t n = 0; n < columns.size() && n < size_t(kBillColumns); ++n) {
        // A visible column without caption or field keeps its place in the sheet but gets no
        // values.
        if (!at[n] || columns[n].caption.isEmpty() || columns[n].field.isEmpty())
            continue;
        written.push_back({at[n], int(selected.size()), isSheetText(columns[n].field)});
        // sums and sumsAt grow together, so the same index gives a total's sheet column and its
        // place in the query.
        if (isSummed(columns[n].field)) {
            sums.push_back(at[n]);
            sumsAt.push_back(int(selected.size()));
        }
        selected << columns[n].field;
    }
    // The group key: grid column 2, the first key of the order.
    const int keyColumn = at.size() > 2 && at[2] ? at[2] : 1;
    int keyAt = -1;
    if (columns.size() > 2 && !columns[2].field.isEmpty()) {
        // Grouping needs the key in the query even if its column is hidden. If it was already
        // selected for display, that position is reused.
        keyAt = int(selected.indexOf(columns[2].field));
        if (keyAt < 0) {
            keyAt = int(selected.size());
            selected << columns[2].field;
        }
    }
    // A query needs at least one field; this one is selected but not written to a cell.
    if (selected.isEmpty())
        selected << QStringLiteral("Description");
    const db::TableDef definition = database.tableDef(QString::fromLatin1(kBillLinesTable));
    const db::IndexDef *index = nullptr;
    for (const db::IndexDef &candidate : definition.indexes)
        if (candidate.name == QLatin1String(sort.index))
            index = &candidate;

    const QString subTotal = msg(6122);
    auto boldBox = [&book, last](int row) {
        book.changeFormat(s, Area{row, 1, row, last}, [](sheet::CellFormat &format) {
            format.bold = true;
            format.left.style = format.right.style = format.top.style = format.bottom.style = 1;
        });
    };
    auto alignRight = [&book, keyColumn](int row) {
        book.changeFormat(s, Area{row, keyColumn, row, keyColumn},
                          [](sheet::CellFormat &format) { format.horizontal = sheet::HorizontalAlignment::Right; });
    };

    // The body: a blank row, then per group its heading, its lines, its
    // sub-total and a blank row; in the group view one row a group.
    int row = 5; // blank row 3, heading row 4
    int firstDetail = 0;
    QString previousKey;
    bool open = false;
    struct GroupSums
    {
        QString key;
        std::vector<double> sums;
    };
    std::vector<GroupSums> groups;
    std::vector<int> subTotalRows;
    // Writes the sub-total just under the last detail row. It reads firstDetail, so it must run
    // before that moves on to the next group. Details in rows 5 and 6 give SUM(E5:E6) in row 7 for
    // column E.
    auto closeGroup = [&](int lastDetail) {
        const int at = lastDetail + 1;
        book.setText(s, at, keyColumn, subTotal);
        for (int column : sums)
            book.setFormula(s, at, column,
                            QStringLiteral("SUM(%1%2:%1%3)").arg(ColumnLetters(column)).arg(firstDetail).arg(lastDetail));
        subTotalRows.push_back(at);
    };
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        QString::fromLatin1(kBillLinesTable) +
                        (index ? QStringLiteral(" ORDER BY ") + index->fields.join(QStringLiteral(", ")) : QString());
    std::vector<int> headings;
    database.readRows(sql, {}, [&](const db::RowValues &values) {
        const QString shownKey = keyAt >= 0 ? values.value(keyAt).toString() : QString();
        // Keys that differ in case or outer spaces fall in one group; the heading keeps the
        // spelling of its first line.
        const QString key = shownKey.trimmed().toUpper();
        if (!open || key != previousKey) {
            if (groupView) {
                groups.push_back(GroupSums{shownKey, std::vector<double>(sums.size(), 0.0)});
            } else {
                if (open) {
                    closeGroup(row - 1);
                    // row already stands on the sub-total. If that is row 7, row 8 stays blank,
                    // row 9 takes the heading and the details go on from row 10.
                    row += 3; // sub-total, blank row, heading
                }
                book.setText(s, row - 1, keyColumn, shownKey);
                headings.push_back(row - 1);
            }
            firstDetail = row;
            previousKey = key;
            open = true;
        }
        if (groupView) {
            for (size_t n = 0; n < sums.size(); ++n)
                groups.back().sums[n] += values.number(sumsAt[n]);
            return;
        }
        for (const Written &cell : written) {
            const db::Value value = values.value(cell.selected);
            // The cell stays empty, so a missing value is not shown as 0.
            if (value.isNull())
                continue;
            if (cell.text)
                book.setText(s, row, cell.column, value.toString());
            else
                book.setNumber(s, row, cell.column, value.toDouble());
        }
        ++row;
    });

    int lastRow = 3;
    if (groupView) {
        int r = 3;
        for (const GroupSums &group : groups) {
            book.setText(s, r, keyColumn, group.key);
            for (size_t n = 0; n < sums.size(); ++n)
                book.setNumber(s, r, sums[n], group.sums[n]);
            ++r;
        }
        // Four groups fill rows 3 to 6, so r ends at 7, which stays blank, and the total goes in
        // row 8 with SUM over rows 3 to 7.
        lastRow = r + 1; // a blank row, then the grand total
        book.setText(s, lastRow, keyColumn, msg(6327));
        for (int column : sums)
            book.setFormula(s, lastRow, column, QStringLiteral("SUM(%1%2:%1%3)").arg(ColumnLetters(column)).arg(3).arg(lastRow - 1));
    } else if (open) {
        // Sub-totals are otherwise written when the next key appears; the last group has no next
        // key, so it is closed here.
        closeGroup(row - 1);
        lastRow = row + 2; // sub-total, blank row, grand total
        book.setText(s, lastRow, keyColumn, msg(6327));
        // The range holds both the details and the sub-totals, so each amount counts twice and the
        // sum is halved. Groups of 10 and 20 add up to 60 in the range, and the total shows 30.
        for (int column : sums)
            book.setFormula(s, lastRow, column,
                            QStringLiteral("SUM(%1%2:%1%3) / 2").arg(ColumnLetters(column)).arg(3).arg(lastRow - 1));
        for (int heading : headings)
            book.changeFormat(s, Area{heading, keyColumn, heading, keyColumn}, [](sheet::CellFormat &format) {
                format.bold = true;
                format.underline = true;
            });
        for (int subTotalRow : subTotalRows) {
            alignRight(subTotalRow);
            boldBox(subTotalRow);
        }
    }
    // Shared by both views: the row of the grand total is styled if at least one line was read.
    if (open) {
        alignRight(lastRow);
        book.changeFormat(s, Area{lastRow, 1, lastRow, last}, [](sheet::CellFormat &format) {
            format.bold = true;
            format.pattern = 1;
            format.patternForeground = kTitleColour;
            format.top.style = format.bottom.style = 1;
        });
    }

    // Captions, formats, widths.
    for (size_t n = 0; n < columns.size() && n < size_t(kBillColumns); ++n) {
        if (!at[n])
            continue;
        const int column = at[n];
        if (!columns[n].caption.isEmpty())
            book.setText(s, 2, column, columns[n].caption);
        const QString &format = columns[n].format;
        // Covers the body down to the grand total, so the sums take the format of their column. It
        // changes the number format alone and leaves the bold and borders set above.
        if (!format.isEmpty())
            book.changeFormat(s, Area{3, column, lastRow, column},
                              [&format](sheet::CellFormat &cell) { cell.numberFormat = format; });
        // The grid width divided by 7 gives the sheet width, with a floor of 4: 140 becomes 20,
        // and anything under 28 becomes 4.
        book.setColumnWidth(s, column, column, std::max(4.0, columns[n].width / 7.0));
    }
    book.changeFormat(s, Area{2, 1, 2, last}, [](sheet::CellFormat &format) {
        format.pattern = 1;
        format.patternForeground = kTitleColour;
        format.bold = true;
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = true;
        format.left.style = format.right.style = format.top.style = format.bottom.style = 1;
    });
    book.setRowHeight(s, 2, 2, 1000);

    // The captions repeat on every printed page.
    sheet::PageSetup setup = book.pageSetup(s);
    setup.header = QStringLiteral("&CVazuziv V6");
    setup.footer = QStringLiteral("&C&P/&N");
    setup.fitToPages = true;
    setup.fitWidth = 1;
    setup.fitHeight = 5000;
    setup.leftMargin = setup.rightMargin = 0.4;
    setup.topMargin = setup.bottomMargin = 0.7;
    setup.headerMargin = setup.footerMargin = 0.5;
    setup.titleFirstRow = 1;
    setup.titleLastRow = 2;
    setup.landscape = true;
    book.setPageSetup(s, setup);
    // Has to come after the last cell is written: the sub-totals and the grand total are formulas,
    // and this pass gives them their values.
    book.setAutoRecalc(true);
    book.recalc();
}

} // namespace kz
