/*
 * Builds, upgrades, reads and writes the tables a register keeps beside its quotations, and the
 * small file holding the path of the last register. The functions that write to the database do
 * their work under a TransactionGuard and commit at the end, while the readers of names and
 * settings turn a db::Error into defaults. Meaning often rests on position: NamingTable is read by
 * row number, and the settings live in numbered columns of a single row. An oldest-layout register
 * must pass through upgradeOldestLayout before addProgramTables, because TrackFollowTable copies
 * the fields Quotation has at that moment.
 */
#include "register_settings.h"

#include "statements.h"

#include "common/message_table.h"
#include "common/secrets.h"
#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace kz::mgt {

namespace {

const QString kExtended = QStringLiteral("ExtendedDataTable");
const QString kSettings = QStringLiteral("SettingsTable");
const QString kNaming = QStringLiteral("NamingTable");
const QString kTrack = QStringLiteral("TrackFollowTable");
const QString kLastFile = QStringLiteral("KZLastGestFile.INI");

// These names contain hyphens, so SQL has to put them in brackets. A name added here reaches newly
// created tables only, since addProgramTables leaves an existing table's fields alone.
constexpr const char *kExtendedFields[] = {"EXT-Password", "EXT-StartQuotation", "EXT-StartClient", "EXT-ProjectKind",
                                           "EXT-OrderData", "EXT-CurrencyName", "EXT-WhoQuote", "EXT-WhoManage",
                                           "EXT-StartCreateDate", "EXT-EndCreateDate", "EXT-StartResponseDate",
                                           "EXT-EndResponseDate", "EXT-FinalResult", "EXT-FreeField"};

// Who quotes, who manages, project kinds; singular then plural.
constexpr int kDefaultNameMessages[6] = {9640, 9641, 9642, 9643, 9644, 9645};

// Sets an explicit default, so an INSERT that names one column, as in ensureExtendedRow, need not
// list the others.
db::FieldDef emptyText(const QString &name, int size)
{
    db::FieldDef f = db::textField(name, size);
    f.defaultValue = QString();
    return f;
}

// storePassword changes the password with an UPDATE, which would match nothing and lose the
// password silently if the table had no row. The table must already exist, and the function opens
// no transaction of its own: both callers hold one.
void ensureExtendedRow(db::Database &database)
{
    int rows = 0;
    database.readRows(QStringLiteral("SELECT [EXT-Password] FROM ExtendedDataTable"), {},
                      [&rows](const db::RowValues &) { ++rows; });
    if (rows == 0)
        database.execute(QStringLiteral("INSERT INTO ExtendedDataTable ([EXT-Password]) VALUES (?)"), {QString()});
}

// Gives nothing both for an empty table and for a failed query, such as one on a missing table. A
// NULL in the first row still comes back as a value, so callers have to test for nothing and for
// isNull.
std::optional<db::Value> firstValue(db::Database &database, const QString &sql)
{
    std::optional<db::Value> value;
    try {
        // The callback runs for each row, hence the test that keeps the first one.
        database.readRows(sql, {}, [&value](const db::RowValues &row) {
            if (!value)
                value = row.value(0);
        });
    } catch (const db::Error &) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The message list holds three singulars and then their three plurals, so entry 1 takes 9641 as
// its singular and 9644 as its plural. The colours come from the member initialisers.
RegisterNames RegisterNames::defaults()
{
    RegisterNames names;
    for (int i = 0; i < 3; ++i) {
        names.singular[i] = msg(kDefaultNameMessages[i]);
        names.plural[i] = msg(kDefaultNameMessages[i + 3]);
    }
    return names;
}

void addProgramTables(db::Workspace &workspace, db::Database &database, int viewScale)
{
    // Each table is tested separately, so a register that already has some of them gains just the
    // rest, and running this again does not overwrite stored settings or names.
    db::TransactionGuard transaction(workspace);
    if (!database.hasTable(kExtended)) {
        db::TableDef table{kExtended, {}, {}};
        for (const char *name : kExtendedFields)
            table.fields << emptyText(QString::fromLatin1(name), 250);
        database.createTable(table);
    }
    // Called for an existing table too, which may have been left without a row.
    ensureExtendedRow(database);

    if (!database.hasTable(kSettings)) {
        db::TableDef table{kSettings, {}, {}};
        // The number is padded to two digits, giving Val01 to Val05 here and Text01 to Text05
        // below. The INSERT, readSettings and saveSettings spell these names out, so they must
        // stay in step.
        for (int n = 1; n <= 5; ++n)
            table.fields << db::numberField(QStringLiteral("Val%1").arg(n, 2, 10, QLatin1Char('0')), db::FieldType::Double, 0);
        for (int n = 1; n <= 5; ++n)
            table.fields << emptyText(QStringLiteral("Text%1").arg(n, 2, 10, QLatin1Char('0')), 255);
        database.createTable(table);
        // The other settings start at zero or blank; the row is written here so that later reads
        // and edits find one.
        database.execute(QStringLiteral("INSERT INTO SettingsTable (Val01, Val02, Val03, Val04, Val05, Text01, Text02, Text03, "
                                        "Text04, Text05) VALUES (?, 0, 0, 0, 0, ?, ?, ?, ?, ?)"),
                         {double(viewScale), QString(), QString(), QString(), QString(), QString()});
    }

    if (!database.hasTable(kNaming)) {
        database.createTable({kNaming,
                              {db::numberField(QStringLiteral("Position"), db::FieldType::Long, 0),
                               emptyText(QStringLiteral("NameOne"), 50), emptyText(QStringLiteral("NameTwo"), 250),
                               db::numberField(QStringLiteral("VarOne"), db::FieldType::Double, 0),
                               db::numberField(QStringLiteral("VarTwo"), db::FieldType::Double, 0)},
                              {}});
        // Appended in order: the rows have no key, their order is their meaning.
        db::Recordset rows = database.openTable(kNaming);
        // Six rows are written, without the colour row: readNames keeps the default colours until
        // saveNames appends the seventh.
        for (int message : kDefaultNameMessages) {
            rows.addNew();
            rows.setValue(u"Position", 0);
            rows.setValue(u"NameOne", msg(message));
            rows.setValue(u"NameTwo", QString());
            rows.update();
        }
        rows.close();
    }

    if (!database.hasTable(kTrack)) {
        db::TableDef table{kTrack, {}, {}};
        // The fields are copied as Quotation has them now. A field added to Quotation later does
        // not reach an existing TrackFollowTable.
        const db::TableDef quotation = database.tableDef(QStringLiteral("Quotation"));
        for (const db::FieldDef &f : quotation.fields) {
            db::FieldDef copy = f;
            // A statement row may then leave blank a field that a quotation has to fill.
            copy.required = false;
            table.fields << copy;
        }
        table.fields << db::numberField(QStringLiteral("RecordingDate"), db::FieldType::Double, 0)
                     << emptyText(QStringLiteral("StatementName"), 250);
        // QUO-VirtualNumber is not added above: it arrives with the copied fields, so the index
        // depends on that copy.
        table.indexes << db::IndexDef{QStringLiteral("IndexOnEstimateAndTime"),
                                      {QStringLiteral("QUO-VirtualNumber"), QStringLiteral("RecordingDate")}, false, false};
        database.createTable(table);
    }
    transaction.commit();
    // Comes after the commit, so the table exists by then, and a failure in the numbering does not
    // undo the tables created above.
    numberStatements(workspace, database);
}

bool upgradeOldestLayout(db::Workspace &workspace, db::Database &database)
{
    const db::TableDef quotation = database.tableDef(QStringLiteral("Quotation"));
    // Tested before the transaction opens, so a register of a newer layout is not written to at
    // all.
    if (quotation.fields.size() >= 12)
        return false;
    db::TransactionGuard transaction(workspace);
    const QList<db::FieldDef> added = {db::numberField(QStringLiteral("QUO-LastQuoteNumber"), db::FieldType::Double, 0),
                                       db::numberField(QStringLiteral("QUO-LastManageNumber"), db::FieldType::Double, 0),
                                       db::numberField(QStringLiteral("QUO-LastResult"), db::FieldType::Integer, 0),
                                       db::numberField(QStringLiteral("QUO-LastAmount"), db::FieldType::Double, 0),
                                       emptyText(QStringLiteral("QUO-LastCurrency"), 10),
                                       emptyText(QStringLiteral("QUO-FreeField"), 10)};
    // Fields are checked one by one against the layout read at the start, because a table with 11
    // fields may already have some of these six.
    for (const db::FieldDef &f : added)
        if (quotation.fieldIndex(f.name) < 0)
            database.appendField(QStringLiteral("Quotation"), f);
    // The list is collected first, so the updates below do not run while Quotation is still being
    // read. Rows whose virtual number is 0 are left out and get no values from the loop.
    QList<std::pair<double, double>> quotations; // virtual number, estimated price
    database.readRows(QStringLiteral("SELECT [QUO-VirtualNumber], [QUO-EstimatedPrice] FROM Quotation WHERE [QUO-VirtualNumber] <> 0"),
                      {}, [&quotations](const db::RowValues &row) { quotations.append({row.number(0), row.number(1)}); });
    for (const auto &[number, estimated] : quotations) {
        std::optional<db::Params> last;
        // Descending order makes the first row the highest version number up to and including
        // 10000: of versions 1, 2 and 10001, version 2 is taken.
        database.readRows(QStringLiteral("SELECT [VS-WhoQuoteNumber], [VS-WhoManageNumber], [VS-Result], [VS-StdPrice], "
                                         "[Vs-Currency] FROM VersionTable WHERE [VS-VirtualNumber] = ? AND "
                                         "[VS-VersionNumber] <= 10000 ORDER BY [VS-VersionNumber] DESC"),
                          {number}, [&last](const db::RowValues &row) {
                              // The values are stored in the order of the question marks in the
                              // UPDATE below; the virtual number is appended last for its WHERE
                              // clause. A changed column order must be changed in both statements.
                              if (!last)
                                  last = db::Params{row.number(0), row.number(1), row.number(2), row.number(3),
                                                    row.value(4).isNull() ? QString() : row.value(4).toString()};
                          });
        if (last) {
            *last << number;
            database.execute(QStringLiteral("UPDATE Quotation SET [QUO-LastQuoteNumber] = ?, [QUO-LastManageNumber] = ?, "
                                            "[QUO-LastResult] = ?, [QUO-LastAmount] = ?, [QUO-LastCurrency] = ? "
                                            "WHERE [QUO-VirtualNumber] = ?"),
                             *last);
        } else {
            // Without a version there is no currency to copy, so QUO-LastCurrency is not set here.
            database.execute(QStringLiteral("UPDATE Quotation SET [QUO-LastQuoteNumber] = 0, [QUO-LastManageNumber] = 0, "
                                            "[QUO-LastResult] = 0, [QUO-LastAmount] = ? WHERE [QUO-VirtualNumber] = ?"),
                             {estimated, number});
        }
    }
    transaction.commit();
    return true;
}

// Starts from the defaults and lays the stored rows over them by position: row 0 is singular[0],
// row 4 is plural[1], row 6 holds the colours. A short table or a blank name therefore keeps the
// default in that place.
RegisterNames readNames(db::Database &database)
{
    RegisterNames names = RegisterNames::defaults();
    int row = 0;
    // If reading fails midway, the rows already taken over stay in effect and the remaining ones
    // keep their defaults.
    try {
        db::Recordset rows = database.openTable(kNaming);
        if (rows.recordCount() > 0)
            rows.moveFirst();
        while (!rows.eof() && row < 7) {
            if (row < 6) {
                const db::Value value = rows.value(u"NameOne");
                if (!value.isNull() && !value.toString().trimmed().isEmpty())
                    (row < 3 ? names.singular[row] : names.plural[row - 3]) = value.toString().trimmed();
            } else {
                // The colours are stored as doubles. Going through qint64 avoids the undefined
                // conversion of a double beyond the range of int.
                const db::Value one = rows.value(u"VarOne"), two = rows.value(u"VarTwo");
                names.headerColor = one.isNull() ? kDefaultHeaderColor : int(qint64(one.toDouble()));
                names.fontColor = two.isNull() ? 0 : int(qint64(two.toDouble()));
            }
            rows.moveNext();
            ++row;
        }
    } catch (const db::Error &) {
        // An unreadable table leaves the names as they are.
    }
    return names;
}

// Walks the same seven positions as readNames, editing the rows that exist and appending the
// others. With six stored rows, rows 0 to 5 are edited and the colour row is added; with none, all
// seven are appended in order.
void saveNames(db::Workspace &workspace, db::Database &database, const RegisterNames &names)
{
    db::TransactionGuard transaction(workspace);
    db::Recordset rows = database.openTable(kNaming);
    // Counted before the loop, because appended rows would otherwise be taken for stored ones.
    const int stored = rows.recordCount();
    const RegisterNames defaults = RegisterNames::defaults();
    if (stored > 0)
        rows.moveFirst();
    for (int row = 0; row < 7; ++row) {
        const bool present = row < stored && !rows.eof();
        if (present)
            rows.edit();
        else
            rows.addNew();
        if (row < 6) {
            // The cut at 50 matches the size of NameOne in addProgramTables.
            const QString typed = (row < 3 ? names.singular[row] : names.plural[row - 3]).trimmed().left(50);
            const QString fallback = row < 3 ? defaults.singular[row] : defaults.plural[row - 3];
            // A blank entry leaves an existing row's name untouched; a new row has nothing to keep
            // and takes the default.
            if (!typed.isEmpty())
                rows.setValue(u"NameOne", typed);
            else if (!present)
                rows.setValue(u"NameOne", fallback);
            if (!present) {
                rows.setValue(u"Position", 0);
                rows.setValue(u"NameTwo", QString());
            }
        } else {
            // The text is just a label: readNames recognises this row by its position, not by its
            // name.
            rows.setValue(u"NameOne", QStringLiteral("COLORS"));
            rows.setValue(u"VarOne", double(names.headerColor));
            rows.setValue(u"VarTwo", double(names.fontColor));
            if (!present) {
                rows.setValue(u"Position", 0);
                rows.setValue(u"NameTwo", QString());
            }
        }
        rows.update();
        // Only an edited row needs the step forward; once rows are being appended, the position no
        // longer matters.
        if (present)
            rows.moveNext();
    }
    rows.close();
    transaction.commit();
}

// Doubling the sum compares it with 765 (3 x 255) without fractions. The default 12640511 has
// components 255, 224 and 192, so 2 x 671 = 1342 gives black (0); a sum of 382 gives 764 and so
// white.
int headerFontColor(int headerColor)
{
    const quint32 c = quint32(headerColor);
    const int sum = int(c & 0xff) + int((c >> 8) & 0xff) + int((c >> 16) & 0xff);
    return 2 * sum > 765 ? 0 : 16777215;
}

// Each setting has its own query, so a column that cannot be read costs only its own value, which
// becomes 0, false or blank.
RegisterSettings readSettings(db::Database &database)
{
    RegisterSettings settings;
    auto number = [&database](const char *field) {
        const auto value = firstValue(database, QStringLiteral("SELECT %1 FROM SettingsTable").arg(QString::fromLatin1(field)));
        return value && !value->isNull() ? value->toDouble() : 0.0;
    };
    settings.viewScale = number("Val01");
    settings.backupFrequency = number("Val02");
    settings.lastSaveDate = number("Val03");
    settings.timeTracking = number("Val04") != 0;
    const auto directory = firstValue(database, QStringLiteral("SELECT Text01 FROM SettingsTable"));
    settings.backupDirectory = directory && !directory->isNull() ? directory->toString() : QString();
    return settings;
}

// Replaces the whole row, including Val03, the date backupRegister writes. Callers should start
// from readSettings and change what they need, or that date is overwritten with whatever the
// struct holds.
void saveSettings(db::Workspace &workspace, db::Database &database, const RegisterSettings &settings)
{
    db::TransactionGuard transaction(workspace);
    db::Recordset rows = database.openTable(kSettings);
    if (rows.recordCount() > 0) {
        rows.moveFirst();
        rows.edit();
    } else {
        rows.addNew();
    }
    rows.setValue(u"Val01", settings.viewScale);
    rows.setValue(u"Val02", settings.backupFrequency);
    rows.setValue(u"Val03", settings.lastSaveDate);
    // readSettings takes anything but zero as on, so -1 and 1 mean the same.
    rows.setValue(u"Val04", settings.timeTracking ? -1.0 : 0.0);
    // Val05 and Text02 to Text05 are reset at each save, so nothing else can be kept in them.
    rows.setValue(u"Val05", 0.0);
    rows.setValue(u"Text01", settings.backupDirectory.trimmed());
    for (const char16_t *field : {u"Text02", u"Text03", u"Text04", u"Text05"})
        rows.setValue(QStringView(field), QString());
    rows.update();
    rows.close();
    transaction.commit();
}

// A missing row, a NULL and a text of blanks all come back as empty, which hasPassword takes as no
// password.
QString storedPassword(db::Database &database)
{
    const auto value = firstValue(database, QStringLiteral("SELECT [EXT-Password] FROM ExtendedDataTable"));
    return value && !value->isNull() ? value->toString().trimmed() : QString();
}

bool hasPassword(db::Database &database)
{
    return !storedPassword(database).isEmpty();
}

// Replacing a plain password with its hash happens here because this is where the typed text is at
// hand and known to match. The test for an empty stored value keeps a register without a password
// from being given one.
bool checkPassword(db::Workspace &workspace, db::Database &database, const QString &typed)
{
    const QString stored = storedPassword(database);
    if (!secretMatches(stored, typed)) {
        secretRefused();
        return false;
    }
    secretAccepted();
    if (!stored.isEmpty() && !isHashedSecret(stored))
        storePassword(workspace, database, typed);
    return true;
}

void storePassword(db::Workspace &workspace, db::Database &database, const QString &typed)
{
    db::TransactionGuard transaction(workspace);
    ensureExtendedRow(database);
    // There is no WHERE clause, as the table is used as a single row.
    database.execute(QStringLiteral("UPDATE ExtendedDataTable SET [EXT-Password] = ?"), {hashSecret(typed)});
    transaction.commit();
}

// Gives an empty path when the file cannot be opened. Trimming removes the line ending that
// writeLastRegisterPath adds.
QString lastRegisterPath(const QString &dataFolder)
{
    QFile file(QDir(dataFolder).filePath(kLastFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readLine();
    return QString::fromUtf8(line).trimmed();
}

bool writeLastRegisterPath(const QString &dataFolder, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed or
    // short write leaves the earlier path in place.
    QSaveFile file(QDir(dataFolder).filePath(kLastFile));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = path.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return sys::commitDurably(file);
}

// Grows by a tenth, rounded to a whole number and capped: 100 gives 110, 380 would give 418 and
// becomes 400, and from 400 on there is no next step.
std::optional<int> zoomedIn(int scale)
{
    if (scale >= 400)
        return std::nullopt;
    return std::min(400, int(std::nearbyint(scale * 1.1)));
}

std::optional<int> zoomedOut(int scale)
{
    if (scale <= 40)
        return std::nullopt;
    return std::max(60, int(std::nearbyint(scale / 1.1)));
}

} // namespace kz::mgt
