/*
 * Checks the database layer from the outside: workspaces create and open databases, databases run
 * statements and hand out recordsets, and what is read back is compared with what was written or
 * with what an independent read finds. The cases run once per engine through the parameterised
 * fixture and branch on onServer() or GetParam() where file and server answer differently.
 * Databases opened by one Workspace share its transactions, so the cases about other users open a
 * second Workspace, fork, or start a writer process. Most cases begin with createLines, then write
 * by addLine, execute or a recordset, and read last. The last part installs writers that hold
 * their changes back, and compares field writes by key with plain UPDATE statements.
 */
#include "platform/db/database.h"
#include "platform/db/batch.h"
#include "platform/db/deferred_seek.h"
#include "platform/db/deferred_tables.h"
#include "platform/db/location.h"
#include "platform/db/page_cache.h"
#include "platform/db/text_compare.h"

#include "platform/db/database_p.h"
#include "platform/db/test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kz::db;

namespace kz::db {
// A value as a failed expectation shows it: its kind and its text.
void PrintTo(const Value &value, std::ostream *out)
{
    // The kind's number picks the name, so the five names must stand in the order of the
    // Value::Kind enumerators, and the list has to grow with that enumeration.
    static const char *const kinds[] = {"Null", "Integer", "Double", "Text", "Binary"};
    *out << kinds[int(value.kind())] << ' '
         << (value.kind() == Value::Kind::Binary ? value.toByteArray().toHex().toStdString() : value.toString().toStdString());
}
} // namespace kz::db

namespace {

// A small table of minute-like lines with a composite unique index.
TableDef linesTable()
{
    // The cases below count on this layout: eight fields, with Kind at ordinal 3, Ratio at 4 and
    // Amount at 5. A row that sets neither reads 1 for Ratio and 0 for Amount, since those are
    // their defaults. Adding or moving a field here changes the field counts and ordinals expected
    // further down.
    TableDef table;
    table.name = QStringLiteral("Lines");
    FieldDef task = textField(QStringLiteral("TaskIndex"), 16);
    // An empty task is refused because of this; the check of values by field type expects
    // kZeroLength when it sets TaskIndex to an empty text. Description does not carry the
    // restriction and accepts one.
    task.allowZeroLength = false;
    table.fields = {task,
                    numberField(QStringLiteral("LineNumber"), FieldType::Long),
                    textField(QStringLiteral("Description"), 20),
                    numberField(QStringLiteral("Kind"), FieldType::Integer),
                    numberField(QStringLiteral("Ratio"), FieldType::Single, 1),
                    numberField(QStringLiteral("Amount"), FieldType::Double),
                    memoField(QStringLiteral("Notes")),
                    numberField(QStringLiteral("Blob"), FieldType::LongBinary, Value())};
    // The two flags after the field list are primary, then unique. ByTaskAndLine is unique, so a
    // second row with the same task and line fails with kDuplicateKey, letter case in the task
    // making no difference. ByDescription allows equal and Null keys. The order of the two indexes
    // matters as well, because the read-back definition is compared as a whole list.
    table.indexes = {{QStringLiteral("ByTaskAndLine"), {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")}, false, true},
                     {QStringLiteral("ByDescription"), {QStringLiteral("Description")}, false, false}};
    return table;
}

// Every test runs on both engines: SQLite files and the test server.
class DatabaseTest : public EngineTest
{
protected:

    // Creates a new file holding an empty Lines table and returns it open. Creating over an
    // existing file is refused with kDatabaseExists, so a test that calls this more than once in
    // the same folder gives each call its own file name.
    Database createLines(Workspace &workspace, const QString &file = QStringLiteral("test.db"))
    {
        Database db = workspace.createDatabase(path(file));
        db.createTable(linesTable());
        return db;
    }

    // Writes three fields by position, so the values must follow the order of the question marks.
    // The fields left out take their defaults, and a call without a description stores Null there,
    // which several cases use to get a Null key in ByDescription.
    void addLine(Database &db, const QString &task, int line, const Value &description = {})
    {
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description) VALUES (?, ?, ?)"),
                   {task, line, description});
    }

    // A member of the fixture, so each test gets a fresh one. Transactions begun on it span the
    // databases opened through it; what another user would do has to go through a different
    // Workspace.
    Workspace m_workspace;
};

// Without this the parameterised cases would have no engine to run on. Each TEST_P of the fixture
// runs once for each value engines() gives, and engineName supplies the suffix shown in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseTest, engines(), engineName);

// Turns a thrown Error into its number so it can be compared in an expectation. Zero means that
// nothing was thrown, which is why cases that accept whichever error comes check for a value other
// than 0. An exception of another type is not caught here and reaches the test framework.
int errorNumberOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.number();
    }
    return 0;
}

TEST(TextCompareTest, JetLikePatterns)
{
    // Each row isolates one rule of the matcher. Case is ignored even for accented letters (élé*
    // matches ÉLÉMENT), yet é and e stay different (*e* does not match élan). A # takes one digit,
    // so "#*" accepts "7 tubes" and refuses "x7". A ? needs exactly one character, a star inside
    // brackets stands for itself, and % is an ordinary character here, so it does not match abc.
    const struct { const char *pattern, *text; bool match; } cases[] = {
        {"ab*", "ABCD", true},   {"*cd", "abcd", true},  {"a?c", "abc", true},    {"a?c", "ac", false},
        {"#*", "7 tubes", true}, {"#*", "x7", false},    {"[a-c]*", "Bois", true}, {"[!a-c]*", "bois", false},
        {"[!a-c]*", "Dalle", true}, {"*[*]*", "a*b", true}, {"élé*", "ÉLÉMENT", true}, {"*e*", "élan", false},
        {"%", "abc", false},     {"a*b*c", "axxbyyc", true},
    };
    // The sources are UTF-8, hence fromUtf8 for both texts in the loop; the trace names the
    // failing pair, since the expectation itself would show just two booleans.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(jetLikeMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.match);
    }
}

// Texts reach the database as they were given, whatever their characters
// and length: each reads back the same, and a bound equal text finds it.
TEST_P(DatabaseTest, TextsOfEveryKindOfCharacterReadBackAndAreFoundAgain)
{
    Database db = createLines(m_workspace);
    // This character lies outside the 16-bit range, so it takes two QChars and four bytes in
    // UTF-8. Code that counted one unit per character would cut it in half.
    const QString smile = QString::fromUtf16(u"\U0001F600");
    // Plain ASCII, accents, three-byte letters, a surrogate pair inside a text, and long texts.
    // The sixth one is 600 + 3 + 2 + 300 = 905 QChars but 600 + 8 + 4 + 900 = 1512 bytes in UTF-8,
    // so a length taken in the wrong unit would shorten or overrun it.
    const QStringList texts = {
        QStringLiteral("ABCDEFGH1234"),
        QStringLiteral("Tube cuivre écroui 12 mm"),
        QStringLiteral("€ 中文 ß ÿ"),
        QStringLiteral("abc") + smile + QStringLiteral("def"),
        QString(513, QLatin1Char('x')),
        QString(600, QLatin1Char('a')) + QStringLiteral("é€中") + smile + QString(300, QChar(0x20AC)),
        QString(700, QChar(0x00E9)),
    };
    for (int i = 0; i < texts.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Notes) VALUES (?, ?, ?)"), {QStringLiteral("T"), i, texts[i]});
    // The same texts go in a second time under task "U" by one batch, so a single loop afterwards
    // compares separate statements with batched ones. The line number is the text's position in
    // the list, which keeps the pair of task and line unique.
    std::vector<Params> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.push_back({QStringLiteral("U"), i, texts[i]});
    executeBatch(db, QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Notes) VALUES (?, ?, ?)"), rows);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    for (const QString &task : {QStringLiteral("T"), QStringLiteral("U")}) {
        for (int i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(task.toStdString() + std::to_string(i));
            // An assertion and not an expectation, because the value read next would have no
            // current record if the seek failed.
            ASSERT_TRUE(rs.seek(SeekComparison::Equal, {task, i}));
            EXPECT_EQ(rs.value(u"Notes").toString(), texts[i]);
            // The text comes back as a parameter of the condition, which tests comparison as well
            // as storage. Each text is stored twice, under "T" and "U", so the added task narrows
            // the result to exactly one row.
            EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT LineNumber FROM Lines WHERE Notes = ? AND TaskIndex = ?"), {texts[i], task})
                          .recordCount(),
                      1);
        }
    }
}

TEST_P(DatabaseTest, TableDefinitionsReadBackExactly)
{
    Database db = createLines(m_workspace);
    // Closing and opening again makes the definition come from what was stored and not from the
    // TableDef handed to createTable.
    db.close();
    db = m_workspace.openDatabase(path());
    // Asked for in lower case although it was created as Lines: table names are found without
    // regard to case.
    const TableDef read = db.tableDef(QStringLiteral("lines"));
    const TableDef written = linesTable();
    // Has to hold before the loop, which indexes both lists by the same position.
    ASSERT_EQ(read.fields.size(), written.fields.size());
    for (int i = 0; i < written.fields.size(); ++i)
        EXPECT_EQ(read.fields[i], written.fields[i]) << i;
    EXPECT_EQ(read.indexes, written.indexes);
    // The version of a database created without naming a format. The compaction cases ask for Jet2
    // and get 2.0 instead.
    EXPECT_EQ(db.version(), QStringLiteral("3.0"));
    // One name is expected although a file also holds the library's own tables, such as kz_indexes
    // and kz_meta; those are kept out of the list.
    EXPECT_EQ(db.tableNames(), QStringList{QStringLiteral("Lines")});
}

// The recordsets of a database closed under them, opened or read or not,
// answer 3420 at every call and say they are closed; so do their clones
// made before.
TEST_P(DatabaseTest, RecordsetsOfAClosedDatabaseAnswerThatItIsClosed)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T1"), 1);
    // Four recordsets in different states are prepared before the close: one that has read a row,
    // a clone made from it, one opened and never asked anything, and one made from a query. The
    // last two have had no reason to notice anything until their first call after the close.
    Recordset read = db.openTable(QStringLiteral("Lines"));
    read.setIndex(QStringLiteral("ByTaskAndLine"));
    EXPECT_EQ(read.value(u"LineNumber").toInt(), 1);
    Recordset clone = read.clone();
    Recordset unread = db.openTable(QStringLiteral("Lines"));
    Recordset query = db.openRecordset(QStringLiteral("SELECT * FROM Lines"));
    db.close();
    for (Recordset *rs : {&read, &clone, &unread, &query}) {
        EXPECT_FALSE(rs->isOpen());
        EXPECT_EQ(errorNumberOf([&] { rs->value(u"LineNumber"); }), engine::kObjectClosed);
        EXPECT_EQ(errorNumberOf([&] { rs->value(0); }), engine::kObjectClosed);
        EXPECT_EQ(errorNumberOf([&] { rs->eof(); }), engine::kObjectClosed);
        EXPECT_EQ(errorNumberOf([&] { rs->moveNext(); }), engine::kObjectClosed);
        // Closing a recordset whose database is already closed is accepted without an error and
        // changes nothing: it stays closed.
        rs->close();
        EXPECT_FALSE(rs->isOpen());
    }
}

TEST_P(DatabaseTest, FieldsAreAppendedDeletedAndTablesRenamed)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T1"), 1);
    // The row added just before must receive the new field's default too, which is why Extra reads
    // 5 further down without having been written.
    db.appendField(QStringLiteral("Lines"), numberField(QStringLiteral("Extra"), FieldType::Double, 5));
    db.deleteField(QStringLiteral("Lines"), QStringLiteral("Kind"));
    // LineNumber belongs to ByTaskAndLine, so deleting it is refused, while Kind belongs to no
    // index and could go.
    EXPECT_EQ(errorNumberOf([&] { db.deleteField(QStringLiteral("Lines"), QStringLiteral("LineNumber")); }), engine::kFieldInIndex);
    db.renameTable(QStringLiteral("Lines"), QStringLiteral("OldLines"));
    db.createTable(linesTable()); // the same index names again
    const TableDef old = db.tableDef(QStringLiteral("OldLines"));
    // Eight fields less Kind plus Extra makes eight again. Extra stands last because fields are
    // appended, and Ratio moves from ordinal 4 to 3 since Kind stood before it. An ordinal kept
    // from before a deletion may therefore name another field afterwards.
    EXPECT_EQ(old.fields.size(), 8);
    EXPECT_EQ(old.fields.last().name, QStringLiteral("Extra"));
    EXPECT_EQ(old.fieldIndex(u"ratio"), 3);
    Recordset rs = db.openTable(QStringLiteral("OldLines"));
    // No move is needed first: a table recordset that has rows opens on its first record. Field
    // names, like table names, are matched without regard to case.
    EXPECT_EQ(rs.value(u"EXTRA").toDouble(), 5.0);
    db.deleteTable(QStringLiteral("OldLines"));
    EXPECT_FALSE(db.hasTable(QStringLiteral("OldLines")));
}

// A connection prepares a query once; run again after another connection
// added a field, it has the new column.
TEST_P(DatabaseTest, AQueryRunAgainSeesAFieldAnotherConnectionAdded)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1);
    const QString all = QStringLiteral("SELECT * FROM Lines");
    // Running the query for both recordset types before the change is what makes the case
    // meaningful: each has been prepared with eight columns and must not be reused as it is once
    // the table has nine.
    for (RecordsetType type : {RecordsetType::Dynaset, RecordsetType::Snapshot})
        EXPECT_EQ(db.openRecordset(all, {}, type).fieldCount(), 8);
    // A Workspace of its own gives a separate connection, so the first connection does not learn
    // of the new field from its own call.
    Workspace other;
    other.openDatabase(path()).appendField(QStringLiteral("Lines"),
                                           numberField(QStringLiteral("Extra"), FieldType::Double, 5));
    for (RecordsetType type : {RecordsetType::Dynaset, RecordsetType::Snapshot}) {
        Recordset rs = db.openRecordset(all, {}, type);
        EXPECT_EQ(rs.fieldCount(), 9);
        EXPECT_EQ(rs.value(u"Extra").toDouble(), 5.0);
        // Reading an old field by name as well shows that the columns after the change are still
        // matched with the right names, not merely counted.
        EXPECT_EQ(rs.value(u"LineNumber").toInt(), 1);
    }
}

// A file whose catalogue names, for an index, a field its table lacks (a
// damaged or foreign file): the index is left out, the table still reads by
// its other indexes, and asking for that index is refused with an error
// instead of ordering by a field that is not there.
TEST(DamagedCatalogueTest, AnIndexNamingAFieldTheTableLacksIsLeftOut)
{
    // This case keeps its own folder and is not parameterised, since it alters the SQLite file
    // directly, which makes sense for the file engine only.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("damaged.db"));
    {
        Workspace workspace;
        Database db = workspace.createDatabase(path);
        db.createTable(linesTable());
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description) VALUES (?, ?, ?)"),
                   {QStringLiteral("A"), 1, QStringLiteral("Rail")});
        db.close();
    }
    // Opened with SQLite itself, after the block above has closed the library's own database, to
    // alter the catalogue in a way the library would not.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    // The catalogue keeps an index's fields as one text separated by semicolons. The new text
    // names TaskIndex, which exists, and Gone, which does not; one field that cannot be found is
    // enough for the whole index to be dropped from the definition.
    EXPECT_EQ(sqlite3_exec(raw, "UPDATE kz_indexes SET fields = 'TaskIndex;Gone' WHERE name = 'ByTaskAndLine'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    Workspace workspace;
    Database db = workspace.openDatabase(path);
    const TableDef def = db.tableDef(QStringLiteral("Lines"));
    // Two indexes were defined and one is left. The assertion also protects the access to
    // indexes[0] that follows.
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_EQ(def.indexes[0].name, QStringLiteral("ByDescription"));
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    // The number of the error is left open; what counts is that the call is refused and that the
    // recordset stays usable, as the next setIndex on the same object shows.
    EXPECT_NE(errorNumberOf([&] { rs.setIndex(QStringLiteral("ByTaskAndLine")); }), 0);
    rs.setIndex(QStringLiteral("ByDescription"));
    rs.moveFirst();
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("Rail"));
}

TEST_P(DatabaseTest, SeekAndMovesFollowTheCompositeIndex)
{
    Database db = createLines(m_workspace);
    // Added out of order and with mixed case, so that neither the order of insertion nor a
    // comparison by character code would give the expected walk. By code, "B" would come before
    // "a", and é after f.
    const struct { const char *task; int line; } rows[] = {{"b", 2}, {"A", 1}, {"é", 1}, {"B", 1}, {"a", 3}, {"f", 0}};
    for (const auto &row : rows)
        addLine(db, QString::fromUtf8(row.task), row.line);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    QStringList order;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        order << rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString();
    // Tasks compare without case, then lines compare as numbers: A1, a3, B1, b2. The accented é
    // comes after b and before f.
    EXPECT_EQ(order, QStringList({"A1", "a3", "B1", "b2", "é1", "f0"}));

    // A key may give just the first field of the index. Equal with "b" then lands on the first row
    // of that task, B1, and Greater with "a" passes over both a rows to B1. LessOrEqual with {"b",
    // 10000} finds b2, the last row not beyond the key. LessOrEqual with {"e", 1} also gives b2,
    // because é sorts after e and so é1 is already too far.
    const struct { SeekComparison op; Params key; const char *found; } seeks[] = {
        {SeekComparison::Equal, {"É", 1}, "é1"},          {SeekComparison::Equal, {"b"}, "B1"},
        {SeekComparison::GreaterOrEqual, {"a", 2}, "a3"}, {SeekComparison::Greater, {"a"}, "B1"},
        {SeekComparison::LessOrEqual, {"b", 10000}, "b2"}, {SeekComparison::Less, {"b", 2}, "B1"},
        {SeekComparison::LessOrEqual, {"e", 1}, "b2"},    {SeekComparison::Equal, {"c", 1}, nullptr},
        {SeekComparison::Greater, {"f"}, nullptr},
    };
    for (const auto &seek : seeks) {
        SCOPED_TRACE(seek.found ? seek.found : "none");
        EXPECT_EQ(rs.seek(seek.op, seek.key), seek.found != nullptr);
        // seek's result and noMatch must tell the same story. After a failed seek there is no
        // current record, so reading a value fails with kNoCurrentRecord and does not give the
        // record the seek started from.
        EXPECT_EQ(rs.noMatch(), seek.found == nullptr);
        if (seek.found)
            EXPECT_EQ(rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString(), QString::fromUtf8(seek.found));
        else
            EXPECT_EQ(errorNumberOf([&] { rs.value(0); }), engine::kNoCurrentRecord);
    }
    // From B1 the next row is b2; two moves back lead over B1 to a3, which is the "a" expected
    // below.
    rs.seek(SeekComparison::Equal, {"B", 1});
    rs.moveNext();
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 2);
    rs.movePrevious();
    rs.movePrevious();
    EXPECT_EQ(rs.value(u"taskindex").toString(), QStringLiteral("a"));
    rs.moveLast();
    // A move past the last record reaches the end without an error, and a move back from there
    // returns to the last record, f0, not to the one before it.
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    rs.movePrevious();
    EXPECT_EQ(rs.value(u"TaskIndex").toString(), QStringLiteral("f"));
}

// A whole-number key past the 64-bit range (or infinite) stands beyond every
// stored line number, on its side; a key that is no number is refused.
TEST_P(DatabaseTest, WholeNumberKeysPastTheRangeSeekFromItsEnds)
{
    Database db = createLines(m_workspace);
    for (int line : {-5, 1, 2})
        addLine(db, QStringLiteral("T"), line);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct { SeekComparison op; double line; int found; } seeks[] = {
        {SeekComparison::LessOrEqual, 1e19, 2},         {SeekComparison::LessOrEqual, kInfinity, 2},
        {SeekComparison::GreaterOrEqual, -1e300, -5},   {SeekComparison::GreaterOrEqual, -kInfinity, -5},
        {SeekComparison::Equal, 1e19, 0},               {SeekComparison::Greater, 9.3e18, 0},
        {SeekComparison::Less, -9.3e18, 0},
    };
    for (const auto &seek : seeks) {
        SCOPED_TRACE(seek.line);
        ASSERT_EQ(rs.seek(seek.op, {QStringLiteral("T"), seek.line}), seek.found != 0);
        if (seek.found) {
            EXPECT_EQ(rs.value(u"LineNumber").toInt(), seek.found);
        }
    }
    // Not-a-number has no place in an order, so it cannot be treated as lying beyond one end as
    // infinity is. A seek reports it as kTypeConversion, whereas storing it in a Long field is
    // reported as kNumericOverflow.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorNumberOf([&] { rs.seek(SeekComparison::Equal, {QStringLiteral("T"), notANumber}); }),
              engine::kTypeConversion);
    rs.addNew();
    EXPECT_EQ(errorNumberOf([&] { rs.setValue(u"LineNumber", notANumber); }), engine::kNumericOverflow);
}

// A double written by a recordset, by a statement's parameter and by an edit
// reads back to the bit, in both directions of the text a server is sent
// (the shortest that reads back, however many digits that takes).
TEST_P(DatabaseTest, ADoubleWrittenAnyWayReadsBackToTheBit)
{
    Database db = createLines(m_workspace);
    // Values that a shortened text form would change: sums with a last bit that differs (0.1 +
    // 0.2), the neighbour of 1.0, the largest and smallest normal doubles, and numbers below the
    // normal range, which have fewer significant bits. The position in this array is tied to the
    // line number: line n holds values[n - 1].
    const double values[] = {0.1,
                             1.0 / 3,
                             0.1 + 0.2,
                             -2.5e-7,
                             123456789.12345678,
                             9007199254740993.0, // 2^53 + 1 rounds to 2^53
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             4.9406564584124654e-320,
                             std::nextafter(1.0, 2.0),
                             1e21,
                             1e-5};
    int line = 0;
    for (const double value : values) {
        // The line is raised before it is bound, so lines start at 1, and the recordset below
        // reuses the same number under task "r". Each value therefore has one row written by a
        // parameter and one waiting, with 0.0, for the edit that follows.
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Amount) VALUES ('p', ?, ?)"), {++line, value});
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.addNew();
        rs.setValue(u"TaskIndex", QStringLiteral("r"));
        rs.setValue(u"LineNumber", line);
        rs.setValue(u"Amount", 0.0);
        rs.update();
    }
    {
        // The recordset's rows take their values by an edit, in a transaction.
        TransactionGuard guard(m_workspace);
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.setIndex(QStringLiteral("ByTaskAndLine"));
        // Starts at the first "r" row and stops when the task changes or the rows run out. Amount
        // is not part of the index being walked, so writing it does not move the rows of the walk.
        for (rs.seek(SeekComparison::Equal, {QStringLiteral("r"), 1}); !rs.eof() && rs.value(u"TaskIndex").toString() == QLatin1String("r");
             rs.moveNext()) {
            rs.edit();
            rs.setValue(u"Amount", values[rs.value(u"LineNumber").toInt() - 1]);
            rs.update();
        }
        guard.commit();
    }
    // Read through a second connection, so the values come from what was stored and not from
    // anything the writing recordsets still hold.
    Workspace other;
    Database again = other.openDatabase(path(QStringLiteral("test.db")));
    Recordset read = again.openRecordset(QStringLiteral("SELECT TaskIndex, LineNumber, Amount FROM Lines ORDER BY TaskIndex, LineNumber"),
                                         {}, RecordsetType::Snapshot);
    int rows = 0;
    for (; !read.eof(); read.moveNext(), ++rows) {
        const double expected = values[read.value(1).toInt() - 1];
        const double got = read.value(2).toDouble();
        SCOPED_TRACE(read.value(0).toString().toStdString() + " " + std::to_string(read.value(1).toInt()));
        // Compared as bit patterns, because == on doubles would accept 0.0 for -0.0 and could not
        // vouch for each bit as the test's name promises.
        EXPECT_EQ(std::bit_cast<quint64>(got), std::bit_cast<quint64>(expected)) << got << " for " << expected;
    }
    // Thirteen values written two ways give 26 rows. Without this count, a query that returned no
    // rows would pass the loop unnoticed.
    EXPECT_EQ(rows, 2 * line);
}

// A sort changed back and forth: each index walks, seeks and reads as it did
// the first time, also a field first read under the other index and a row
// written in between.
TEST_P(DatabaseTest, AnIndexTakenAgainWalksSeeksAndReadsAsTheFirstTime)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("b"), 1, QStringLiteral("pose"));
    addLine(db, QStringLiteral("a"), 2, QStringLiteral("dalle"));
    addLine(db, QStringLiteral("a"), 1);
    addLine(db, QStringLiteral("c"), 1, QStringLiteral("enduit"));
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    // Walks forward, noting the task, line and one chosen field, then backward, noting the task
    // and line only, and joins both into one text. The recordset is shared by the calls and is not
    // opened again, since what is tested is that returning to an index leaves no trace of the one
    // used in between.
    const auto walk = [&](const char *index, const char *field) {
        rs.setIndex(QString::fromLatin1(index));
        QStringList order;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            order << rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString() + QLatin1Char(':')
                         + rs.value(QString::fromLatin1(field)).toString();
        // The forward loop ended past the last record, so the walk back needs moveLast to begin on
        // a record.
        for (rs.moveLast(); !rs.bof(); rs.movePrevious())
            order << rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString();
        return order.join(QLatin1Char(' '));
    };
    EXPECT_EQ(walk("ByTaskAndLine", "LineNumber"), "a1:1 a2:2 b1:1 c1:1 c1 b1 a2 a1");
    // Line a1 has no description and comes first, since Null sorts before texts; then come dalle,
    // enduit and pose.
    EXPECT_EQ(walk("ByDescription", "Description"), "a1: a2:dalle c1:enduit b1:pose b1 c1 a2 a1");
    // Description is first read under this index now.
    EXPECT_EQ(walk("ByTaskAndLine", "Description"), "a1: a2:dalle b1:pose c1:enduit c1 b1 a2 a1");
    EXPECT_EQ(walk("ByDescription", "Amount"), "a1:0 a2:0 c1:0 b1:0 b1 c1 a2 a1");
    // Added while the recordset stands under ByDescription. The next walk under ByTaskAndLine has
    // to show it in its place, a3 after a2, although that index was walked twice before the row
    // existed.
    addLine(db, QStringLiteral("a"), 3, QStringLiteral("chape"));
    EXPECT_EQ(walk("ByTaskAndLine", "Description"), "a1: a2:dalle a3:chape b1:pose c1:enduit c1 b1 a3 a2 a1");
    rs.setIndex(QStringLiteral("ByDescription"));
    // The descriptions in order are Null, chape, dalle, enduit, pose. The key "d" equals none of
    // them, and the first not before it is dalle.
    ASSERT_TRUE(rs.seek(SeekComparison::GreaterOrEqual, {"d"}));
    EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("dalle"));
    rs.moveNext();
    EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("enduit"));
    rs.setIndex(QStringLiteral("ByTaskAndLine")); // stays on its record
    EXPECT_EQ(rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString(), QStringLiteral("c1"));
    // The record kept was c1. In ByDescription the row before it is dalle, in ByTaskAndLine it is
    // b1, so the result shows that the move follows the new index and not the one the record was
    // reached by.
    rs.movePrevious();
    EXPECT_EQ(rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString(), QStringLiteral("b1"));
    // Less with the first field alone stops before the whole task b, hence on the last a row,
    // which is a3 with chape.
    ASSERT_TRUE(rs.seek(SeekComparison::Less, {"b"}));
    EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("chape"));
    // The same seek under each index in turn, and a move from the record kept.
    for (int round = 0; round < 2; ++round) {
        rs.setIndex(QStringLiteral("ByTaskAndLine"));
        ASSERT_TRUE(rs.seek(SeekComparison::GreaterOrEqual, {"b"}));
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("pose"));
        rs.setIndex(QStringLiteral("ByDescription"));
        // The record found under the other index is b1 with pose. Once the index has changed, the
        // row before it is enduit; under ByTaskAndLine it would have been a3.
        rs.movePrevious();
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("enduit"));
        ASSERT_TRUE(rs.seek(SeekComparison::GreaterOrEqual, {"d"}));
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("dalle"));
    }
}

TEST_P(DatabaseTest, NullKeysSortFirstAndAreFoundBackwards)
{
    Database db = createLines(m_workspace);
    // The middle task gets no description, so the order by description (B, A, C) differs from the
    // order of insertion and from the order of the tasks.
    addLine(db, QStringLiteral("A"), 1, QStringLiteral("m"));
    addLine(db, QStringLiteral("B"), 1);
    addLine(db, QStringLiteral("C"), 1, QStringLiteral("z"));
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByDescription"));
    QStringList order;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        order << rs.value(u"TaskIndex").toString();
    EXPECT_EQ(order, QStringList({"B", "A", "C"}));
    // Less than "m" reaches the Null row: it takes part in the order as the lowest key. A plain
    // SQL comparison with Null would be neither true nor false, and would leave that row out.
    ASSERT_TRUE(rs.seek(SeekComparison::Less, {"m"}));
    EXPECT_EQ(rs.value(u"TaskIndex").toString(), QStringLiteral("B"));
    rs.moveLast();
    order.clear();
    for (; !rs.bof(); rs.movePrevious())
        order << rs.value(u"TaskIndex").toString();
    EXPECT_EQ(order, QStringList({"C", "A", "B"}));
}

// A browsing connection keeps fewer pages than the file holds: a walk of the
// whole index both ways, and a write in the middle, reuse the pages it keeps.
TEST_P(DatabaseTest, AConnectionKeepingFewPagesWalksAndWritesTheWholeFile)
{
    Database db = createLines(m_workspace);
    keepFewPagesInMemory(db);
    constexpr int kLines = 6000; // about 12 MB of descriptions
    {
        // One transaction around the 6000 inserts saves a commit per row.
        TransactionGuard transaction(m_workspace);
        for (int line = 1; line <= kLines; ++line)
            db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description, Notes) VALUES (?, ?, ?, ?)"),
                       {QStringLiteral("T"), line, QStringLiteral("%1").arg(kLines - line, 5, 10, QLatin1Char('0')),
                        QString(2000, QLatin1Char('x'))});
        transaction.commit();
    }
    // Changes a row in the middle of the file before the walk; its value is checked at the very
    // end, after the walks have gone over the whole table in both directions.
    db.execute(QStringLiteral("UPDATE Lines SET Amount = 7 WHERE LineNumber = ?"), {kLines / 2});
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByDescription"));
    int count = 0, expected = kLines;
    // The expected line falls by one per row, from 6000 to 1, and is 0 when the walk ends. The
    // assertion stops at the first wrong row, so one misplaced record does not give thousands of
    // failures.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++count, --expected)
        ASSERT_EQ(rs.value(u"LineNumber").toInt(), expected);
    EXPECT_EQ(count, kLines);
    for (rs.moveLast(); !rs.bof(); rs.movePrevious(), ++expected)
        ASSERT_EQ(rs.value(u"LineNumber").toInt(), expected + 1);
    ASSERT_TRUE(rs.seek(SeekComparison::GreaterOrEqual, {QStringLiteral("%1").arg(kLines / 2, 5, 10, QLatin1Char('0'))}));
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), kLines / 2);
    EXPECT_EQ(rs.value(u"Amount").toDouble(), 7);
}

TEST_P(DatabaseTest, EqualKeysAreWalkedOnceEachAcrossWrites)
{
    Database db = createLines(m_workspace);
    // Odd lines get "Same" and even ones "same". The index ignores case, so the six rows have one
    // key and nothing but the order in which they were added can tell them apart.
    for (int line = 1; line <= 6; ++line)
        addLine(db, QStringLiteral("T"), line, line % 2 ? QStringLiteral("Same") : QStringLiteral("same"));
    addLine(db, QStringLiteral("T"), 7, QStringLiteral("a"));
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByDescription"));
    QList<int> forward, backward;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        forward << rs.value(u"LineNumber").toInt();
        db.execute(QStringLiteral("UPDATE Lines SET Amount = Amount + 1")); // every move seeks again
    }
    for (rs.moveLast(); !rs.bof(); rs.movePrevious()) {
        // Prepending turns the backward walk round, so both lists can be compared directly. A row
        // passed over or met twice in either direction would make them differ.
        backward.prepend(rs.value(u"LineNumber").toInt());
        db.execute(QStringLiteral("UPDATE Lines SET Amount = Amount + 1"));
    }
    EXPECT_EQ(forward, QList<int>({7, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(backward, forward);
    ASSERT_TRUE(rs.seek(SeekComparison::Equal, {"SAME"}));
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 1);
    ASSERT_TRUE(rs.seek(SeekComparison::LessOrEqual, {"same"}));
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 6);
}

// A walk that seeks its place again after every write goes on through the
// rest of the current first key, then through the keys after it: rows of
// one task (however its code is spelled, a Null line first), then the next
// tasks, each row once, as a walk without writes gives them.
TEST_P(DatabaseTest, AWalkResumedAfterEveryWriteCrossesFromOneFirstKeyToTheNext)
{
    Database db = createLines(m_workspace);
    // Three tasks spelled in both cases, added in no order, with one Null line in task b. The Null
    // matters when a walk resumes, since "after a Null line" cannot be found by a plain
    // greater-than on the line.
    const struct { const char *task; Value line; } rows[] = {
        {"b", 2}, {"A", 1}, {"a", 4}, {"B", Value()}, {"A", 3}, {"C", 2}, {"b", 1}, {"a", 2}, {"c", 1},
    };
    for (const auto &row : rows)
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber) VALUES (?, ?)"), {QString::fromUtf8(row.task), row.line});
    // An empty key means a walk from the first record; otherwise the walk starts where the seek
    // lands, and a failed seek gives an empty list. The recordset is opened inside, so no walk
    // inherits rows or a position from an earlier one. With writing set, an update after each row
    // forces the next move to find its place afresh.
    const auto walk = [&](bool writing, SeekComparison comparison, const Params &from) {
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.setIndex(QStringLiteral("ByTaskAndLine"));
        QStringList order;
        bool found = from.isEmpty() ? (rs.moveFirst(), !rs.eof()) : rs.seek(comparison, from);
        for (; found && !rs.eof(); rs.moveNext()) {
            order << rs.value(u"TaskIndex").toString() + rs.value(u"LineNumber").toString();
            if (writing)
                db.execute(QStringLiteral("UPDATE Lines SET Amount = 1")); // the next move seeks again
        }
        return order;
    };
    // The walk without writes is the yardstick for the others. Its exact order is checked once, so
    // the later comparisons can rest on it.
    const QStringList all = walk(false, SeekComparison::Equal, {});
    ASSERT_EQ(all.size(), 9);
    EXPECT_EQ(all, QStringList({"A1", "a2", "A3", "a4", "B", "b1", "b2", "c1", "C2"}));
    EXPECT_EQ(walk(true, SeekComparison::Equal, {}), all);
    // The number is the position in the full walk where the remainder must begin. Greater than
    // {"a", 2} starts at 2, which is A3. Greater than "A" alone skips the four rows of that task
    // and starts at 4, the Null line of B. Greater than {"b", 1} starts at 6, which is b2.
    const struct { SeekComparison comparison; Params key; int first; } seeks[] = {
        {SeekComparison::GreaterOrEqual, {"a", 2}, 1}, {SeekComparison::Greater, {"a", 2}, 2},
        {SeekComparison::GreaterOrEqual, {"B"}, 4},    {SeekComparison::Greater, {"b", 1}, 6},
        {SeekComparison::Greater, {"A"}, 4},           {SeekComparison::GreaterOrEqual, {"c", 2}, 8},
    };
    for (const auto &seek : seeks) {
        SCOPED_TRACE(seek.first);
        EXPECT_EQ(walk(false, seek.comparison, seek.key), all.mid(seek.first));
        EXPECT_EQ(walk(true, seek.comparison, seek.key), all.mid(seek.first));
    }
}

// Keys made equal by writes in the reverse order stand in the index in the
// order of those writes; a walk of the index still gives the rows of one key
// in the order they were added, Null keys as well.
TEST_P(DatabaseTest, RowsOfOneKeyAreWalkedInTheOrderTheyWereAdded)
{
    Database db = createLines(m_workspace);
    constexpr int kLines = 120;
    // The rows start with descriptions that differ from one another, so the updates below really
    // change the keys and move the index entries.
    for (int line = 1; line <= kLines; ++line)
        addLine(db, QStringLiteral("T"), line, QStringLiteral("d%1").arg(line));
    addLine(db, QStringLiteral("T"), kLines + 1, QStringLiteral("b"));
    for (int line = kLines; line >= 1; --line) {
        const Value description = line <= kLines / 2 ? Value() : Value(line % 2 ? QStringLiteral("same") : QStringLiteral("Same"));
        db.execute(QStringLiteral("UPDATE Lines SET Description = ? WHERE LineNumber = ?"), {description, line});
    }
    // The expected walk is 1 to 60 for the Null keys, then 121 for the "b", then 61 to 120 for the
    // texts that differ only in case: 121 rows in three groups, each in the order of insertion.
    QList<int> expected(kLines / 2);
    std::iota(expected.begin(), expected.end(), 1); // the Null keys
    expected << kLines + 1;                          // "b"
    for (int line = kLines / 2 + 1; line <= kLines; ++line)
        expected << line;                            // "same", "Same"
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        // The guard is not committed. Its rollback at the end of the round costs nothing, because
        // only reads happen inside it.
        std::optional<TransactionGuard> guard;
        if (inTransaction)
            guard.emplace(m_workspace);
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.setIndex(QStringLiteral("ByDescription"));
        QList<int> order;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            order << rs.value(u"LineNumber").toInt();
        EXPECT_EQ(order, expected);
    }
}

// A table recordset's place in percent: the records before the current one
// out of all, at the first, a middle and the last record, and on an empty table.
TEST_P(DatabaseTest, ATableRecordsetsPercentCountsTheRecordsBeforeItsPlace)
{
    Database db = createLines(m_workspace);
    // With no records there is nothing to divide by; the answer has to be 0, not an error or a
    // value that is not a number.
    Recordset empty = db.openTable(QStringLiteral("Lines"));
    EXPECT_EQ(empty.percentPosition(), 0.0);
    for (int line = 1; line <= 8; ++line)
        addLine(db, QStringLiteral("T"), line * 10);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    const struct
    {
        int line;
        double percent;
    } cases[] = {{10, 0.0}, {30, 25.0}, {80, 87.5}};
    for (const auto &c : cases) {
        rs.seek(SeekComparison::Equal, {"T", c.line});
        EXPECT_EQ(rs.percentPosition(), c.percent) << c.line;
    }
    // A record written before the first: the former first is no longer at
    // 0 %. (The server's recordset keeps the rows it read until it reads
    // them again.)
    if (GetParam() != TestEngine::File)
        return;
    rs.seek(SeekComparison::Equal, {"T", 10});
    addLine(db, QStringLiteral("T"), 5);
    EXPECT_DOUBLE_EQ(rs.percentPosition(), 100.0 / 9);
    rs.seek(SeekComparison::Equal, {"T", 5});
    EXPECT_EQ(rs.percentPosition(), 0.0);
}

TEST_P(DatabaseTest, TableRecordsetSeesWritesAtOnceAndKeepsItsPlace)
{
    Database db = createLines(m_workspace);
    for (int line = 1; line <= 5; ++line)
        addLine(db, QStringLiteral("T"), line * 10);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    Recordset clone = rs.clone();
    // Standing on 20 when 25 is added, the next move must meet it, although the row did not exist
    // when the recordset was opened or positioned.
    rs.seek(SeekComparison::Equal, {"T", 20});
    addLine(db, QStringLiteral("T"), 25);
    rs.moveNext();
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 25);

    // The bookmark names the record, not its place in the order. After its line changes from 25 to
    // 45 the next record is 50, not 30, and going back by the bookmark finds the same record under
    // its new key.
    const QString mark = rs.bookmark();
    rs.edit();
    rs.setValue(u"LineNumber", 45);
    rs.update();
    rs.moveNext();
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 50);
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 45);
    // The deleted record leaves the recordset without a current one but does not lose the place:
    // the next move goes on to 50, the row that followed it.
    rs.deleteRecord();
    EXPECT_EQ(errorNumberOf([&] { rs.value(0); }), engine::kNoCurrentRecord);
    rs.moveNext();
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 50);

    EXPECT_EQ(clone.value(u"LineNumber").toInt(), 10); // its own position
    // Five lines, plus 25, less the same record deleted under its new number 45, makes five again.
    // The clone sees that count while it keeps standing on the first line.
    EXPECT_EQ(clone.recordCount(), 5);
    rs.addNew();
    rs.setValue(u"TaskIndex", QStringLiteral("T"));
    rs.setValue(u"LineNumber", 60);
    EXPECT_EQ(rs.value(u"Ratio").toDouble(), 1.0); // the default shows while adding
    rs.update();
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 50); // the current record stays
    // Adding does not move to the new record. Its bookmark, kept as the last one modified, is the
    // way to reach it.
    rs.setBookmark(rs.lastModified());
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 60);
    rs.moveFirst();
    EXPECT_EQ(rs.percentPosition(), 0.0);
    // The lines are now 10, 20, 30, 40, 50, 60. Half of six is three records passed, so the
    // fourth, 40, becomes current.
    rs.setPercentPosition(50);
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 40);
}

// A recordset shows what its own update wrote, inside a transaction or not,
// also for a field its cursor already carries (read before the last move).
TEST_P(DatabaseTest, ARecordsetShowsItsOwnUpdateAtOnce)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("before"));
    addLine(db, QStringLiteral("T"), 2, QStringLiteral("next"));
    // The same steps run over the two kinds of recordset, each in and out of a transaction,
    // because where a recordset takes its row from may differ between the four.
    const struct { const char *name; bool table; bool inTransaction; } cases[] = {
        {"table", true, false}, {"table in a transaction", true, true},
        {"dynaset", false, false}, {"dynaset in a transaction", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TransactionGuard> transaction;
        if (c.inTransaction)
            transaction.emplace(m_workspace);
        Recordset rs = c.table ? db.openTable(QStringLiteral("Lines"))
                               : db.openRecordset(QStringLiteral("SELECT * FROM Lines ORDER BY LineNumber"));
        if (c.table)
            rs.setIndex(QStringLiteral("ByTaskAndLine"));
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("before"));
        rs.moveNext();
        rs.movePrevious(); // the cursor now carries Description
        rs.edit();
        rs.setValue(u"Description", QStringLiteral("after"));
        rs.setValue(u"Amount", 2.5);
        rs.update();
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("after"));
        EXPECT_EQ(rs.value(u"Amount").toDouble(), 2.5);
        rs.moveNext();
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("next"));
        rs.movePrevious();
        EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("after"));
        if (transaction)
            transaction->commit();
        // Puts the row back as the next case expects it. The four cases share one database, and
        // each begins by reading "before".
        db.execute(QStringLiteral("UPDATE Lines SET Description = 'before', Amount = NULL WHERE LineNumber = 1"));
    }
}

// After its own update, a record shows every field as the file holds it,
// whatever was written since: the fields its update wrote, those its cursor
// already carried, and those written afterwards by another statement, another
// recordset, a second update, a failed update or a rollback.
TEST_P(DatabaseTest, ARecordReadAfterItsOwnUpdateShowsWhatTheFileHolds)
{
    const struct
    {
        // Each case is an action run after the recordset's own update and before the comparison.
        // The comparison itself is the same for all of them: the recordset against a fresh read of
        // the row.
        const char *name;
        std::function<void(Database &, Recordset &, Workspace &)> after; // what follows the recordset's update
        bool rolledBack;                                                  // the transaction is rolled back at the end
    } cases[] = {
        {"nothing more", [](Database &, Recordset &, Workspace &) {}, false},
        {"a statement writes a field the cursor carries",
         [](Database &db, Recordset &, Workspace &) {
             db.execute(QStringLiteral("UPDATE Lines SET Description = 'by SQL', Amount = 7 WHERE LineNumber = 1"));
         },
         false},
        {"another recordset writes the record",
         [](Database &db, Recordset &, Workspace &) {
             Recordset other = db.openTable(QStringLiteral("Lines"));
             other.setIndex(QStringLiteral("ByTaskAndLine"));
             other.edit();
             other.setValue(u"Kind", 9);
             other.setValue(u"Notes", QStringLiteral("other's notes"));
             other.update();
         },
         false},
        {"a second update of other fields",
         [](Database &, Recordset &rs, Workspace &) {
             rs.edit();
             rs.setValue(u"Description", QStringLiteral("second"));
             rs.setValue(u"Ratio", 0.3);
             rs.update();
         },
         false},
        {"an update refused by the field's size",
         [](Database &, Recordset &rs, Workspace &) {
             rs.edit();
             rs.setValue(u"Amount", 11.0);
             // The size is checked as soon as the value is set, not when the record is updated.
             // The edit is still open afterwards, and cancelling it must also drop the 11.0
             // already set.
             EXPECT_THROW(rs.setValue(u"Description", QStringLiteral("far longer than twenty")), Error);
             rs.cancelUpdate();
         },
         false},
        {"an update refused by the unique index",
         [](Database &, Recordset &rs, Workspace &) {
             rs.edit();
             rs.setValue(u"Notes", QStringLiteral("not kept"));
             rs.setValue(u"LineNumber", 2);
             EXPECT_THROW(rs.update(), Error);
             rs.cancelUpdate(); // the edit stays open after a refused update
         },
         false},
        {"a rollback", [](Database &, Recordset &, Workspace &) {}, true},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate file for each case, as a change left by one would otherwise show up in the
        // next.
        Database db = createLines(m_workspace, QStringLiteral("case%1.db").arg(++file));
        addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
        addLine(db, QStringLiteral("T"), 2, QStringLiteral("two"));
        db.execute(QStringLiteral("UPDATE Lines SET Amount = 1.5, Ratio = 0.5, Kind = 1, Notes = 'notes'"));
        std::optional<TransactionGuard> transaction;
        // Held in an optional so the guard can be ended early. Resetting it without a commit rolls
        // back; after that the optional is empty and the commit at the end of the loop is skipped.
        transaction.emplace(m_workspace);
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.setIndex(QStringLiteral("ByTaskAndLine"));
        for (int i = 0; i < rs.fieldCount(); ++i)
            rs.value(i); // every field read once: the next moves carry them all
        rs.moveNext();
        rs.movePrevious();
        ASSERT_EQ(rs.value(u"LineNumber").toInt(), 1);
        rs.edit();
        rs.setValue(u"Ratio", 0.1);  // kept at a Single's precision
        rs.setValue(u"Notes", QStringLiteral("mine"));
        // The length is given because the first byte is zero; without it the array would stop
        // before it and be empty.
        rs.setValue(u"Blob", QByteArray("\x00\x01", 2));
        rs.update();
        c.after(db, rs, m_workspace);
        if (c.rolledBack)
            transaction.reset();
        // A new recordset made from a statement serves as the measure, because it has no row kept
        // from before the update.
        Recordset held = db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE LineNumber = 1"), {},
                                          RecordsetType::Snapshot);
        ASSERT_FALSE(held.eof());
        for (int i = 0; i < rs.fieldCount(); ++i)
            EXPECT_EQ(rs.value(i), held.value(rs.field(i).name)) << rs.field(i).name.toStdString();
        // The address tells the first case apart, the one in which nothing follows. There the
        // exact values are checked too: Ratio as the double nearest to the Single 0.1f, not 0.1
        // itself.
        if (&c == &cases[0]) {
            EXPECT_EQ(held.value(u"Ratio").toDouble(), double(0.1f));
            EXPECT_EQ(held.value(u"Notes").toString(), QStringLiteral("mine"));
        } else if (c.rolledBack) {
            EXPECT_EQ(held.value(u"Notes").toString(), QStringLiteral("notes"));
        }
        if (transaction)
            transaction->commit();
        rs.close();
        held.close();
        db.close();
    }
}

// A record whose fields were read, walking in key order, reads afresh after
// anything that changes it, the rows it stands among or what they are read
// from: each field, by name or by ordinal, as the file holds it then (or
// fails when the record is gone), whoever made the change.
TEST_P(DatabaseTest, ARecordReadBeforeAChangeReadsAsTheFileHoldsItAfter)
{
    // Changes the description and the line in one edit. Passing a new line changes the index key,
    // so the record moves in the order and the recordset must follow it.
    const auto edit = [](Recordset &rs, const QString &description, int line) {
        rs.edit();
        rs.setValue(u"Description", description);
        rs.setValue(u"LineNumber", line);
        rs.update();
    };
    // The seek gives both fields of ByTaskAndLine, so the recordset it is used on must have that
    // index set.
    const auto atLine = [](Recordset &rs, int line) { rs.seek(SeekComparison::Equal, {"T", line}); };
    // The actions capture this by reference and read it when they run. The loop at the end sets it
    // before each action, so another Workspace opens the file of the current case.
    QString location; // of the case's database
    const struct
    {
        const char *name;
        // What happens to the recordset (positioned on line 2, every field
        // but Blob read) and its clone; the line the recordset is on after it.
        std::function<void(Database &, Recordset &, Recordset &, Workspace &)> change;
        // The line the comparison looks up afterwards. It is 2 for most changes, 7 when the
        // record's own key was changed, and 1 or 3 when the action moves on. A row with this line
        // may no longer exist; then the reads have to fail.
        int line;
    } cases[] = {
        {"its own update", [&](Database &, Recordset &rs, Recordset &, Workspace &) { edit(rs, QStringLiteral("own"), 2); }, 2},
        {"its own update of a key", [&](Database &, Recordset &rs, Recordset &, Workspace &) { edit(rs, QStringLiteral("own"), 7); }, 7},
        {"an edit not updated, read while open",
         [&](Database &, Recordset &rs, Recordset &, Workspace &) {
             rs.edit();
             rs.setValue(u"Description", QStringLiteral("dropped"));
             // While the edit is open the recordset answers with the pending text, by name and by
             // ordinal alike, and a field that was not set still gives the stored value: Amount is
             // 2 * 1.5 = 3. Cancelling has to bring back the stored text for both ways of asking.
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("dropped"));
             EXPECT_EQ(rs.value(rs.fieldIndex(u"Description")).toString(), QStringLiteral("dropped"));
             EXPECT_EQ(rs.value(u"Amount").toDouble(), 3.0);
             rs.cancelUpdate();
         },
         2},
        {"an edit without a lock, read while open",
         [&](Database &, Recordset &rs, Recordset &, Workspace &) {
             rs.setLockEdits(false);
             rs.edit();
             rs.setValue(u"Description", QStringLiteral("dropped"));
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("dropped"));
             EXPECT_EQ(rs.value(rs.fieldIndex(u"Description")).toString(), QStringLiteral("dropped"));
             rs.cancelUpdate();
         },
         2},
        {"a record added after a requery, its rows read while adding",
         [&](Database &, Recordset &rs, Recordset &, Workspace &) {
             rs.requery();
             rs.addNew();
             // Adding does not change where the recordset stands, so asking for the end here reads
             // the rows again after the requery while the new record is open. The values set next
             // must come from the new record and not from those rows.
             EXPECT_FALSE(rs.eof());
             rs.setValue(u"TaskIndex", QStringLiteral("T"));
             rs.setValue(u"LineNumber", 4);
             rs.setValue(u"Description", QStringLiteral("four"));
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("four"));
             EXPECT_EQ(rs.value(rs.fieldIndex(u"Description")).toString(), QStringLiteral("four"));
             // Notes has no default and has not been set, so the new record shows Null, although
             // the stored rows hold "notes".
             EXPECT_TRUE(rs.value(u"Notes").isNull());
             rs.update();
             atLine(rs, 2);
         },
         2},
        {"a clone's update",
         [&](Database &, Recordset &, Recordset &clone, Workspace &) {
             atLine(clone, 2);
             edit(clone, QStringLiteral("clone's"), 2);
         },
         2},
        {"a clone's update on another index",
         [&](Database &, Recordset &, Recordset &clone, Workspace &) {
             clone.setIndex(QStringLiteral("ByDescription"));
             clone.seek(SeekComparison::Equal, {"two"});
             edit(clone, QStringLiteral("clone's"), 2);
         },
         2},
        {"a clone's delete",
         [&](Database &, Recordset &, Recordset &clone, Workspace &) {
             atLine(clone, 2);
             clone.deleteRecord();
         },
         2},
        {"a clone's read of fields not read before and a seek",
         [&](Database &db, Recordset &, Recordset &clone, Workspace &) {
             db.execute(QStringLiteral("UPDATE Lines SET Notes = 'by SQL', Description = 'by SQL' WHERE LineNumber = 2"));
             atLine(clone, 3);
             clone.value(u"Notes");
             clone.seek(SeekComparison::GreaterOrEqual, {"T", 1});
         },
         2},
        {"another user's delete found by a clone's read of fields not read before",
         [&](Database &, Recordset &, Recordset &clone, Workspace &) {
             Workspace other;
             // Deleted through another connection, so this database's own bookkeeping of writes
             // does not see it. The first sign of it here may be the clone's read of Blob, a field
             // left unread during the preparation.
             other.openDatabase(location).execute(QStringLiteral("DELETE FROM Lines WHERE LineNumber = 2"));
             atLine(clone, 3);
             clone.value(u"Blob");
         },
         2},
        {"another user's delete of the row after it found by a clone's read of fields not read before, then moves onto it",
         [&](Database &db, Recordset &rs, Recordset &clone, Workspace &) {
             Workspace other;
             other.openDatabase(location).execute(QStringLiteral("DELETE FROM Lines WHERE LineNumber = 3"));
             atLine(clone, 1);
             clone.value(u"Blob");
             // Moves from a record reached since: nothing has changed between them.
             rs.movePrevious();
             rs.moveNext();
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("two"));
             rs.moveNext();
             // Read as the database holds it now, asked without a recordset
             // (which would read the rows again): gone where the delete is
             // seen already.
             std::optional<QString> now;
             db.readRows(QStringLiteral("SELECT Description FROM Lines WHERE LineNumber = 3"), {},
                         [&](const RowValues &row) { now = row.value(0).toString(); });
             if (now) {
                 EXPECT_EQ(rs.value(u"Description").toString(), *now);
             } else {
                 EXPECT_NE(errorNumberOf([&] { rs.value(u"Description"); }), 0);
                 EXPECT_NE(errorNumberOf([&] { rs.value(0); }), 0);
             }
         },
         3},
        {"a statement",
         [&](Database &db, Recordset &, Recordset &, Workspace &) {
             db.execute(QStringLiteral("UPDATE Lines SET Description = 'by SQL', Amount = 7 WHERE LineNumber = 2"));
         },
         2},
        {"a row added before it",
         [&](Database &db, Recordset &rs, Recordset &, Workspace &) {
             db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description) VALUES ('T', 0, 'zero')"));
             rs.moveNext();
             rs.movePrevious();
         },
         2},
        {"a row added before it, the rows read again by its clone first",
         [&](Database &db, Recordset &rs, Recordset &clone, Workspace &) {
             db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description) VALUES ('T', 0, 'zero')"));
             clone.moveFirst();
             EXPECT_EQ(clone.value(u"Description").toString(), QStringLiteral("zero"));
             rs.moveNext();
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("three"));
             rs.movePrevious();
         },
         2},
        {"a row added before it by its clone, which reads the rows again first",
         [&](Database &, Recordset &rs, Recordset &clone, Workspace &) {
             clone.addNew();
             clone.setValue(u"TaskIndex", QStringLiteral("T"));
             clone.setValue(u"LineNumber", 0);
             clone.setValue(u"Description", QStringLiteral("zero"));
             clone.update();
             clone.moveLast();
             rs.movePrevious();
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("one"));
             rs.moveNext();
         },
         2},
        {"another user's delete of its record, then a row added before it, the rows read again by it while its clone stands after",
         [&](Database &db, Recordset &rs, Recordset &clone, Workspace &) {
             atLine(clone, 3);
             Workspace other;
             other.openDatabase(location).execute(QStringLiteral("DELETE FROM Lines WHERE LineNumber = 2"));
             db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description) VALUES ('T', 0, 'zero')"));
             rs.moveNext();
             clone.moveNext();
             EXPECT_TRUE(clone.eof()) << "the clone stood on the last record";
             clone.movePrevious();
             EXPECT_EQ(clone.value(u"Description").toString(), QStringLiteral("three"));
             // One step back from three leads to one, since two was deleted.
             clone.movePrevious();
             EXPECT_EQ(clone.value(u"Description").toString(), QStringLiteral("one"));
         },
         3},
        {"a requery",
         [&](Database &db, Recordset &rs, Recordset &, Workspace &) {
             db.execute(QStringLiteral("UPDATE Lines SET Description = 'by SQL' WHERE LineNumber = 2"));
             rs.requery();
             atLine(rs, 2);
         },
         2},
        {"a rollback of its own update",
         [&](Database &, Recordset &rs, Recordset &, Workspace &workspace) {
             workspace.beginTrans();
             edit(rs, QStringLiteral("rolled back"), 2);
             EXPECT_EQ(rs.value(u"Description").toString(), QStringLiteral("rolled back"));
             workspace.rollback();
         },
         2},
        {"its own delete and moves back",
         [&](Database &, Recordset &rs, Recordset &, Workspace &) {
             rs.deleteRecord();
             rs.moveNext();
             rs.movePrevious();
         },
         1},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the actions run and built from the same file number as the database created
        // on the next line, so both name the same file.
        location = path(QStringLiteral("case%1.db").arg(++file));
        Database db = createLines(m_workspace, QStringLiteral("case%1.db").arg(file));
        for (int line = 1; line <= 3; ++line)
            addLine(db, QStringLiteral("T"), line, QStringList{"one", "two", "three"}[line - 1]);
        db.execute(QStringLiteral("UPDATE Lines SET Amount = LineNumber * 1.5, Notes = 'notes'"));
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.setIndex(QStringLiteral("ByTaskAndLine"));
        Recordset clone = rs.clone();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) { // a walk: the fields read are fetched with the rows
            rs.value(u"Description");
            rs.value(u"Amount");
        }
        rs.requery();
        atLine(rs, 2);
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (rs.field(i).name != QLatin1String("Blob")) // read by a clone in some cases
                rs.value(i);
        ASSERT_EQ(rs.value(u"Description").toString(), QStringLiteral("two"));
        c.change(db, rs, clone, m_workspace);
        Recordset held = db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE LineNumber = ?"), {c.line}, RecordsetType::Snapshot);
        // When the row no longer exists, reading must fail by name and by ordinal. An old value
        // returned here would be the very mistake the case looks for.
        if (held.eof()) {
            EXPECT_NE(errorNumberOf([&] { rs.value(u"Description"); }), 0);
            EXPECT_NE(errorNumberOf([&] { rs.value(0); }), 0);
            continue;
        }
        for (int i = 0; i < rs.fieldCount(); ++i) {
            // The two checks cross over: an ordinal on one side is compared with a name on the
            // other. That works because the statement selects the fields in the table's own order,
            // and it would reveal names and ordinals that lead to different copies.
            EXPECT_EQ(rs.value(i), held.value(rs.field(i).name)) << rs.field(i).name.toStdString();
            EXPECT_EQ(rs.value(rs.field(i).name), held.value(i)) << rs.field(i).name.toStdString();
        }
    }
}

// An Edit inside a transaction that holds the write lock reads nothing again
// for a record it has just reached, yet still finds one removed meanwhile
// through the same database.
TEST_P(DatabaseTest, AnEditInATransactionFindsItsRecordRemovedMeanwhile)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
    addLine(db, QStringLiteral("T"), 2, QStringLiteral("two"));
    TransactionGuard transaction(m_workspace);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    // The first edit and update make the transaction a writing one. From there the record reached
    // by the move can be edited without a fresh read, which is the path under test.
    rs.edit();
    rs.setValue(u"Amount", 1.5);
    rs.update();
    rs.moveNext();
    rs.edit();
    rs.setValue(u"Amount", 2.5);
    rs.update();
    EXPECT_EQ(rs.value(u"Amount").toDouble(), 2.5);
    // The same database removes the record the recordset stands on. The next edit has to notice
    // and answer kRecordDeleted, although no other connection could have changed it.
    db.execute(QStringLiteral("DELETE FROM Lines WHERE LineNumber = 2"));
    EXPECT_EQ(errorNumberOf([&] { rs.edit(); }), engine::kRecordDeleted);
    rs.moveFirst();
    EXPECT_EQ(rs.value(u"Amount").toDouble(), 1.5);
    transaction.commit();
}

// An Update that fails inside a transaction undoes only itself: the
// transaction's other writes stay, the record stays locked and in its Edit,
// and the Update goes through once corrected.
TEST_P(DatabaseTest, AFailedUpdateInATransactionKeepsTheTransactionAndTheLock)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
    addLine(db, QStringLiteral("T"), 2, QStringLiteral("two"));
    TransactionGuard transaction(m_workspace);
    // A write made before the failure; it must still be there after the commit, along with the
    // corrected update.
    addLine(db, QStringLiteral("U"), 1, QStringLiteral("added"));
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    ASSERT_TRUE(rs.seek(SeekComparison::Equal, {QStringLiteral("T"), 2}));
    rs.edit();
    // Moves T 2 onto the existing T 1, so the update runs into the unique index. The edit stays
    // open, as the check of the edit mode shows, and the value can be corrected without a new
    // edit.
    rs.setValue(u"LineNumber", 1);
    EXPECT_EQ(errorNumberOf([&] { rs.update(); }), engine::kDuplicateKey);
    EXPECT_EQ(rs.editMode(), EditMode::Editing);
    {
        // Shortens the wait for a lock, as the refusal below comes only after the waiting time has
        // passed. The value is set again after the block because the setting outlasts the objects
        // created here.
        setBusyTimeout(300);
        Workspace otherWorkspace;
        Database other = otherWorkspace.openDatabase(path());
        Recordset same = other.openTable(QStringLiteral("Lines"));
        same.setIndex(QStringLiteral("ByTaskAndLine"));
        ASSERT_TRUE(same.seek(SeekComparison::Equal, {QStringLiteral("T"), 2}));
        EXPECT_EQ(errorNumberOf([&] { same.edit(); }), engine::kLockedByUser);
        other.close();
        setBusyTimeout(10000);
    }
    rs.setValue(u"LineNumber", 3);
    rs.update();
    transaction.commit();
    QStringList lines;
    db.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description FROM Lines ORDER BY TaskIndex, LineNumber"), {},
                [&](const RowValues &row) {
                    lines << QStringLiteral("%1 %2 %3").arg(row.value(0).toString()).arg(row.value(1).toInt()).arg(row.value(2).toString());
                });
    EXPECT_EQ(lines, QStringList({QStringLiteral("T 1 one"), QStringLiteral("T 3 two"), QStringLiteral("U 1 added")}));
}

// Updates in a transaction, one after the other as a batch makes them: each
// is seen at once by whatever reads next (another recordset, a query), undone
// by a rollback of its level only, and kept by the commit.
TEST_P(DatabaseTest, UpdatesInATransactionAreSeenAtOnceAndUndoneByTheirLevel)
{
    Database db = createLines(m_workspace);
    for (int line = 1; line <= 6; ++line)
        addLine(db, QStringLiteral("T"), line, QStringLiteral("line %1").arg(line));
    // Reads through a statement and not through a recordset, so it shows what a later reader in
    // the same transaction finds.
    const auto amounts = [&] {
        QList<double> result;
        db.readRows(QStringLiteral("SELECT Amount FROM Lines ORDER BY LineNumber"), {},
                    [&](const RowValues &row) { result << row.value(0).toDouble(); });
        return result;
    };
    TransactionGuard transaction(m_workspace);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    for (rs.moveFirst(); rs.value(u"LineNumber").toInt() <= 4; rs.moveNext()) {
        rs.edit();
        rs.setValue(u"Amount", rs.value(u"LineNumber").toDouble() * 10);
        rs.setValue(u"Notes", QStringLiteral("noted"));
        rs.update();
    }
    Recordset other = db.openTable(QStringLiteral("Lines"));
    other.setIndex(QStringLiteral("ByTaskAndLine"));
    ASSERT_TRUE(other.seek(SeekComparison::Equal, {QStringLiteral("T"), 4}));
    EXPECT_EQ(other.value(u"Amount").toDouble(), 40);
    m_workspace.beginTrans();
    for (const double amount : {5.5, 6.5}) { // lines 5 and 6
        rs.edit();
        rs.setValue(u"Amount", amount);
        rs.update();
        rs.moveNext();
    }
    m_workspace.rollback();
    EXPECT_EQ(amounts(), QList<double>({10, 20, 30, 40, 0, 0}));
    rs.moveLast();
    rs.edit();
    rs.setValue(u"Amount", 4.5);
    rs.update();
    transaction.commit();
    EXPECT_EQ(amounts(), QList<double>({10, 20, 30, 40, 0, 4.5}));
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE Notes = 'noted'")).recordCount(), 4);
}

// A statement that fails inside a transaction undoes only itself, a read as
// well as a write: the transaction's writes before and after it are kept.
TEST_P(DatabaseTest, AFailedReadInATransactionKeepsTheTransaction)
{
    Database db = createLines(m_workspace);
    TransactionGuard transaction(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("before"));
    // Two kinds of failure, a table that does not exist and a field that does not. On some servers
    // an error spoils the whole transaction until it is rolled back; the second addLine and the
    // commit show that this does not happen here.
    EXPECT_NE(errorNumberOf([&] { db.execute(QStringLiteral("SELECT * FROM Missing")); }), 0);
    EXPECT_NE(errorNumberOf([&] { db.readRows(QStringLiteral("SELECT Nothing FROM Lines"), {}, [](const RowValues &) {}); }), 0);
    addLine(db, QStringLiteral("T"), 2, QStringLiteral("after"));
    transaction.commit();
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 2);
}

// A table recordset's read that fails (a field another user deleted since
// the table was opened) undoes only itself: in a transaction, the
// transaction goes on; outside one, nothing is left open.
TEST_P(DatabaseTest, AFailedTableReadLeavesTheTransactionAsItWas)
{
    if (!onServer())
        GTEST_SKIP() << "servers only: on a file the table is read whole, and a transaction older than another user's"
                        " change of the table cannot write (3197)";
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        // Each round needs its own file, because a field is deleted from it.
        const QString file = inTransaction ? QStringLiteral("within.db") : QStringLiteral("alone.db");
        Database db = createLines(m_workspace, file);
        addLine(db, QStringLiteral("T"), 1, QStringLiteral("before"));
        std::optional<TransactionGuard> transaction;
        if (inTransaction)
            transaction.emplace(m_workspace);
        Recordset rs = db.openTable(QStringLiteral("Lines"));
        rs.setIndex(QStringLiteral("ByTaskAndLine"));
        Workspace other;
        Database otherDb = other.openDatabase(path(file));
        otherDb.deleteField(QStringLiteral("Lines"), QStringLiteral("Notes"));
        // Whether the move or the read of the field fails first is left open, so both stand in one
        // action and any error number is accepted.
        EXPECT_NE(errorNumberOf([&] {
                      rs.moveFirst();
                      rs.value(u"Notes");
                  }),
                  0);
        addLine(db, QStringLiteral("T"), 2, QStringLiteral("after"));
        if (transaction)
            transaction->commit();
        // Counted through the other connection, which sees committed rows only. A transaction left
        // open by the failed read would hide the second row from it.
        EXPECT_EQ(otherDb.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 2) << "committed";
    }
}

// A nested transaction rolled back undoes its Edit's lock with its writes:
// the next Edit of that record locks it again, so another user's Edit of it
// is still refused, and the Update goes through.
TEST_P(DatabaseTest, AnEditAfterANestedRollbackLocksItsRecordAgain)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
    TransactionGuard transaction(m_workspace);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.setIndex(QStringLiteral("ByTaskAndLine"));
    // The edit inside this level takes a lock on the record. The rollback gives the lock up with
    // the write, so the recordset must not go on believing that it still holds it.
    m_workspace.beginTrans();
    rs.edit();
    rs.setValue(u"Amount", 1.5);
    rs.update();
    m_workspace.rollback();
    rs.edit();
    {
        setBusyTimeout(300);
        Workspace otherWorkspace;
        Database other = otherWorkspace.openDatabase(path());
        Recordset same = other.openTable(QStringLiteral("Lines"));
        // The second Workspace is a different user to the lock, so its refusal proves that the
        // edit after the rollback locked the record anew. The shorter waiting time keeps the
        // refusal quick.
        EXPECT_EQ(errorNumberOf([&] { same.edit(); }), engine::kLockedByUser);
        other.close();
        setBusyTimeout(10000);
    }
    rs.setValue(u"Amount", 2.5);
    rs.update();
    transaction.commit();
    EXPECT_EQ(db.openTable(QStringLiteral("Lines")).value(u"Amount").toDouble(), 2.5);
}

TEST_P(DatabaseTest, ValuesAreCheckedAndKeptByFieldType)
{
    Database db = createLines(m_workspace);
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.addNew();
    // Each value breaks one rule of its field: 40000 exceeds the 16-bit range of an Integer, 21
    // letters exceed a size of 20, TaskIndex refuses an empty text, and "abc" is no number. They
    // are refused when set, and the new record stays open, so the good values afterwards go into
    // the same one.
    const struct { const char *field; Value value; int error; } writes[] = {
        {"Kind", 40000, engine::kNumericOverflow}, {"Description", QString(21, QLatin1Char('x')), engine::kFieldTooSmall},
        {"TaskIndex", QString(), engine::kZeroLength}, {"Amount", QStringLiteral("abc"), engine::kTypeConversion},
    };
    for (const auto &write : writes)
        EXPECT_EQ(errorNumberOf([&] { rs.setValue(QString::fromLatin1(write.field), write.value); }), write.error) << write.field;
    // Leading zeros must survive: the field is text, so 007 does not become 7.
    rs.setValue(u"TaskIndex", QStringLiteral("007"));
    rs.setValue(u"Ratio", 0.1);
    // A fraction is accepted for a whole-number field and converted; 2.5 is expected back as 2,
    // not 3.
    rs.setValue(u"Kind", 2.5);
    rs.setValue(u"Amount", QStringLiteral("12.5"));
    rs.update();
    rs.moveFirst();
    EXPECT_EQ(rs.value(u"TaskIndex").toString(), QStringLiteral("007"));
    EXPECT_EQ(rs.value(u"Ratio").toDouble(), double(0.1f));
    EXPECT_EQ(rs.value(u"Kind").toInt(), 2);
    EXPECT_EQ(rs.value(u"Amount").toDouble(), 12.5);
    EXPECT_TRUE(rs.value(u"Description").isNull());
    // The range check also applies to a statement, which does not pass through setValue.
    EXPECT_EQ(errorNumberOf([&] { db.execute(QStringLiteral("UPDATE Lines SET Kind = 99999")); }), engine::kNumericOverflow);
    EXPECT_EQ(errorNumberOf([&] { addLine(db, QStringLiteral("007"), 0); }), engine::kDuplicateKey);
    EXPECT_EQ(errorClassOf(engine::kDuplicateKey), ErrorClass::DuplicateKey);
}

// A text bound to a statement is written whole and checked against its
// field's size in letters, not bytes, whatever it holds: letters of one, two
// and three UTF-8 bytes up to the size and one beyond it, an empty text, a
// nul character inside, and texts about the length where a bound text stops
// going through the stack. Each text is written after a longer one, so that
// what the longer one left behind it would show.
TEST_P(DatabaseTest, BoundTextsAreWrittenWholeAndCheckedByTheirLetters)
{
    Database db = createLines(m_workspace);
    const QString e = QString::fromUtf8("\u00e9"), euro = QString::fromUtf8("\u20ac");
    // Letters and bytes part ways here. Twenty euro signs take 60 bytes and fit a size of 20,
    // while 21 letters are refused whether they take 21, 42 or 63 bytes. In Notes, which has no
    // size, 511 one-byte letters and one euro sign make 512 letters but 514 bytes.
    const struct
    {
        QString description, notes;
        int error;
    } cases[] = {
        {QString(20, QLatin1Char('x')), QString(600, QLatin1Char('n')), 0},
        {QString(20, QLatin1Char('x')), QString(), 0},
        {e.repeated(20), euro.repeated(512), 0},
        {euro.repeated(20), QString(511, QLatin1Char('b')) + euro, 0},
        {QStringLiteral("short"), euro.repeated(513), 0},
        {QString(), QStringLiteral("n"), 0},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("c") + QChar(0), 0},
        {QString(21, QLatin1Char('x')), QString(), engine::kFieldTooSmall},
        {e.repeated(21), QString(), engine::kFieldTooSmall},
        {euro.repeated(21), QString(), engine::kFieldTooSmall},
    };
    int line = 0;
    for (const auto &c : cases) {
        const bool nul = c.description.contains(QChar(0)) || c.notes.contains(QChar(0));
        if (onServer() && nul)
            continue; // a server refuses nul characters in texts
        // Counts only the cases that run, so the lines stay unique when a server skips the one
        // with nul characters. The line is used twice, under the tasks "before" and "T".
        ++line;
        // A longer text first, through the same statement.
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description, Notes) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("before"), line, QString(20, QLatin1Char('z')), QString(700, QLatin1Char('z'))});
        const int error = errorNumberOf([&] {
            db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description, Notes) VALUES (?, ?, ?, ?)"),
                       {QStringLiteral("T"), line, c.description, c.notes});
        });
        EXPECT_EQ(error, c.error) << line;
        int rows = 0;
        db.readRows(QStringLiteral("SELECT Description, Notes, LENGTH(Description) FROM Lines "
                                   "WHERE TaskIndex = 'T' AND LineNumber = ?"),
                    {line}, [&](const RowValues &row) {
                        ++rows;
                        EXPECT_EQ(row.value(0).toString(), c.description) << line;
                        EXPECT_EQ(row.value(0).kind(), Value::Kind::Text) << line;
                        EXPECT_EQ(row.value(1).toString(), c.notes) << line;
                        if (!nul) { // LENGTH stops at a nul character
                            EXPECT_EQ(int(row.number(2)), int(c.description.size())) << line;
                        }
                    });
        // A refused text must leave no row behind, and an accepted one exactly one. The reader's
        // own expectations would not run if no row came back, so the count closes that gap.
        EXPECT_EQ(rows, c.error == 0 ? 1 : 0) << line;
    }
}

TEST_P(DatabaseTest, MemoAndLongBinaryKeepEveryByte)
{
    KZ_FILE_ONLY("a server's Memo is text: bytes that are no text are kept by LongBinary fields only");
    Database db = createLines(m_workspace);
    // The pattern i * 7 % 256 goes through all 256 byte values before it repeats, because 7 and
    // 256 have no common factor. Zero bytes and bytes that are not valid UTF-8 are therefore among
    // them.
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7 % 256));
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    rs.addNew();
    rs.setValue(u"TaskIndex", QStringLiteral("T"));
    // Written in pieces of 16384: four full ones make 65536 bytes, and the fifth holds the
    // remaining 4464, since mid() stops at the end. The pieces add up within one new record until
    // update stores it.
    for (qsizetype offset = 0; offset < bytes.size(); offset += 16384)
        rs.appendChunk(u"Notes", bytes.mid(offset, 16384));
    rs.setValue(u"Blob", bytes);
    rs.update();
    db.close();
    db = m_workspace.openDatabase(path());
    rs = db.openTable(QStringLiteral("Lines"));
    EXPECT_EQ(rs.byteSize(u"Notes"), bytes.size());
    QByteArray read;
    // Read in pieces of 5000, fourteen in all, whose borders differ from those of the writing. A
    // piece that was shifted or cut would show when the joined bytes are compared.
    for (qint64 offset = 0; offset < rs.byteSize(u"Notes"); offset += 5000)
        read += rs.chunk(u"Notes", offset, 5000);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(rs.value(u"Blob").toByteArray(), bytes);
}

// Each field type reads back as written (the field's kind of value, extremes,
// Null, texts beyond Latin-1, every byte value) by every way of reading: a
// table walked by an index or in its own order, its fields asked one at a
// time or whole, a seek, an edit, a dynaset, rows read one by one.
TEST_P(DatabaseTest, EveryFieldTypeReadsBackAsWrittenHoweverItIsRead)
{
    TableDef kinds;
    kinds.name = QStringLiteral("Kinds");
    // The number fields are given an empty default, so a field that is not set reads as Null and
    // not as 0. The fourth row, which sets nothing, depends on that.
    kinds.fields = {textField(QStringLiteral("Label"), 50),          numberField(QStringLiteral("Flag"), FieldType::Boolean, Value()),
                    numberField(QStringLiteral("Small"), FieldType::Byte, Value()), numberField(QStringLiteral("Middle"), FieldType::Integer, Value()),
                    numberField(QStringLiteral("Whole"), FieldType::Long, Value()), numberField(QStringLiteral("Ratio"), FieldType::Single, Value()),
                    numberField(QStringLiteral("Real"), FieldType::Double, Value()), numberField(QStringLiteral("Money"), FieldType::Currency, Value()),
                    numberField(QStringLiteral("Day"), FieldType::Date, Value()),   memoField(QStringLiteral("Notes")),
                    numberField(QStringLiteral("Bytes"), FieldType::LongBinary, Value())};
    kinds.indexes = {{QStringLiteral("ByLabel"), {QStringLiteral("Label")}, false, false}};
    QByteArray everyByte;
    for (int i = 0; i < 512; ++i)
        everyByte.append(char(i % 256));
    const QString longNote = QStringLiteral("ligne\n« œuvre »\t").repeated(300);
    // As written, then as read: booleans -1/0, whole numbers and floating
    // ones as such, a Single at its own precision.
    const QList<QList<Value>> rows = {
        {QStringLiteral("Écru œuvre ß ☃ 😀"), true, 255, -32768, qint64(-2147483647) - 1, 0.1, 1e300, 1234.5678, 45000.75, longNote, everyByte},
        {QStringLiteral("abc"), false, 0, 32767, 2147483647, -3.5, -1e-300, -0.01, -1.5, QStringLiteral("n"), QByteArray("\0x", 2)},
        {QStringLiteral("ABD"), 7, 1, -1, 0, 16777216.0, 0.0, 922337203685477.0, 0.0, QStringLiteral("é"), QByteArray("\xff", 1)},
        {Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value()},
    };
    // Works out what a reader should get from what was written. Flag 7 becomes -1, 0.1 in a Single
    // becomes the double of 0.1f, and Currency and Date come back as doubles. Null stays Null
    // whatever the type, so it is answered before the type is looked at.
    const auto expected = [&](int row, int field) -> Value {
        const Value &written = rows[row][field];
        if (written.isNull())
            return written;
        switch (kinds.fields[field].type) {
        case FieldType::Boolean: return Value(qint64(written.toDouble() != 0 ? -1 : 0));
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long: return Value(written.toLongLong());
        case FieldType::Single: return Value(double(float(written.toDouble())));
        case FieldType::Double:
        case FieldType::Currency:
        case FieldType::Date: return Value(written.toDouble());
        default: return written;
        }
    };
    // The row a label names (Null for the last).
    const auto rowOf = [&](const Value &label) {
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row][0] == label)
                return row;
        return -1;
    };
    Database db = m_workspace.createDatabase(path());
    db.createTable(kinds);
    {
        Recordset rs = db.openTable(QStringLiteral("Kinds"));
        for (const QList<Value> &row : rows) {
            rs.addNew();
            // Null fields are passed over and not set, so the row of Nulls is added as an empty
            // record.
            for (int field = 0; field < row.size(); ++field)
                if (!row[field].isNull())
                    rs.setValue(field, row[field]);
            rs.update();
        }
    }
    // A recordset's current row against its expected values, in the given
    // order of fields.
    const auto checkRow = [&](const Recordset &rs, const std::vector<int> &order, const std::string &how) {
        const int row = rowOf(rs.value(0));
        ASSERT_GE(row, 0) << how;
        for (int field : order)
            EXPECT_EQ(rs.value(field), expected(row, field)) << how << ", row " << row << ", " << kinds.fields[field].name.toStdString();
    };
    // Ordinals 0 to 10 and the same reversed. Asking for the last field first makes a recordset
    // that reads fields one at a time take a different path from one asked in order.
    std::vector<int> forward(size_t(kinds.fields.size())), backward;
    std::iota(forward.begin(), forward.end(), 0);
    backward.assign(forward.rbegin(), forward.rend());
    // The index is used, then left out, then used again, each with a new recordset and with both
    // orders of fields.
    for (const QString &index : {QStringLiteral("ByLabel"), QString(), QStringLiteral("ByLabel")}) {
        for (const std::vector<int> *order : {&forward, &backward}) {
            Recordset rs = db.openTable(QStringLiteral("Kinds"));
            if (!index.isEmpty())
                rs.setIndex(index);
            int count = 0;
            std::vector<int> labels;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++count) {
                checkRow(rs, *order, "table " + index.toStdString());
                labels.push_back(rowOf(rs.value(0)));
            }
            EXPECT_EQ(count, rows.size());
            if (!index.isEmpty()) {
                // The numbers are rows of the table above: the Null label, then abc, then ABD,
                // which follows it because case is ignored, then Écru. With case counted, ABD
                // would come before abc.
                EXPECT_EQ(labels, (std::vector<int>{3, 1, 2, 0})) << "Null first, then case-blind";
            }
        }
    }
    Recordset sought = db.openTable(QStringLiteral("Kinds"));
    sought.setIndex(QStringLiteral("ByLabel"));
    // The fourth row is left out, as its label is Null and the three others are enough to seek by.
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(sought.seek(SeekComparison::Equal, {rows[row][0]}));
        checkRow(sought, backward, "seek");
        // An edit with nothing changed must show the stored record. It is read in the other order
        // from the one used after the seek, then given up so that the next seek starts without an
        // open edit.
        sought.edit();
        checkRow(sought, forward, "edit");
        sought.cancelUpdate();
    }
    QStringList names;
    for (const FieldDef &field : kinds.fields)
        names << field.name;
    const QString select = QStringLiteral("SELECT %1 FROM Kinds").arg(names.join(QLatin1String(", ")));
    Recordset dynaset = db.openRecordset(select);
    for (dynaset.moveFirst(); !dynaset.eof(); dynaset.moveNext())
        checkRow(dynaset, forward, "dynaset");
    // Compared as text, because here a boolean and a whole number come as their column holds them
    // and may differ in kind from what a recordset gives. The condition leaves out the Null row,
    // so three remain.
    const int read = db.readRows(select + QStringLiteral(" WHERE Label IS NOT NULL"), {}, [&](const RowValues &values) {
        const int row = rowOf(values.value(0));
        ASSERT_GE(row, 0);
        ASSERT_EQ(values.count(), kinds.fields.size());
        // Types as the columns hold them: booleans and whole numbers alike.
        for (int field = 0; field < values.count(); ++field)
            EXPECT_EQ(values.value(field).toString(), expected(row, field).toString()) << "rows read, " << field;
    });
    EXPECT_EQ(read, 3);
}

TEST_P(DatabaseTest, WorkspaceTransactionsUndoAndNest)
{
    Database db = createLines(m_workspace);
    // A second database in the same Workspace, to show that one transaction covers both.
    Database other = createLines(m_workspace, QStringLiteral("other.db"));
    addLine(db, QStringLiteral("T"), 1);
    m_workspace.beginTrans();
    addLine(db, QStringLiteral("T"), 2);
    addLine(other, QStringLiteral("T"), 2);
    m_workspace.beginTrans();
    addLine(db, QStringLiteral("T"), 3);
    m_workspace.rollback(); // the inner level only
    m_workspace.beginTrans();
    addLine(db, QStringLiteral("T"), 4);
    m_workspace.commitTrans();
    m_workspace.commitTrans(); // "commit twice" closes both levels
    // Two levels were open and two commits closed them, so a third has nothing left to close. It
    // is an error and not a silent success.
    EXPECT_EQ(errorNumberOf([&] { m_workspace.commitTrans(); }), engine::kNoTransaction);
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 3);
    {
        TransactionGuard guard(m_workspace);
        // The star after DELETE is the Jet way of writing it; the statement is accepted as well as
        // the plain form used on the next line.
        db.execute(QStringLiteral("DELETE * FROM Lines"));
        other.execute(QStringLiteral("DELETE FROM Lines"));
    } // not committed: undone in both
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 3);
    EXPECT_EQ(other.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 1);
}

TEST_P(DatabaseTest, TheWriteGenerationGrowsWithEveryWriteAndOnlyThen)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1);
    addLine(db, QStringLiteral("T"), 2);
    // The starting point for the whole test. Reads of three kinds follow (rows one by one, a table
    // walk and a snapshot), and the number must still be the same after them.
    quint64 last = db.writeGeneration();
    // Reads leave it.
    db.readRows(QStringLiteral("SELECT LineNumber FROM Lines"), {}, [](const RowValues &) {});
    Recordset table = db.openTable(QStringLiteral("Lines"));
    for (; !table.eof(); table.moveNext())
        table.value(0);
    db.openRecordset(QStringLiteral("SELECT count(*) FROM Lines"), {}, RecordsetType::Snapshot).value(0);
    EXPECT_EQ(db.writeGeneration(), last);
    // Each way of writing moves it.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"statement", [&] { db.execute(QStringLiteral("UPDATE Lines SET Description = 'a' WHERE LineNumber = 1")); }},
        {"statement changing nothing", [&] { db.execute(QStringLiteral("UPDATE Lines SET Description = 'b' WHERE 0 = 1")); }},
        {"recordset update", [&] {
             Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE LineNumber = 2"));
             rs.edit();
             rs.setValue(u"Description", QStringLiteral("c"));
             rs.update();
         }},
        {"recordset delete", [&] {
             Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE LineNumber = 2"));
             rs.deleteRecord();
         }},
        {"rollback", [&] {
             // Nothing is written between the begin and the rollback, yet the number must grow.
             // What was read inside the level may no longer hold afterwards, so whoever keeps
             // results by this number has to drop them.
             m_workspace.beginTrans();
             const quint64 before = db.writeGeneration();
             m_workspace.rollback();
             EXPECT_GT(db.writeGeneration(), before);
         }},
        {"definition", [&] { db.appendField(QStringLiteral("Lines"), FieldDef{QStringLiteral("Extra"), FieldType::Double}); }},
    };
    // Each entry runs in turn and becomes the base for the next. A statement that matches no row
    // must also raise the number, so the growth tells that a write was run, not that a row
    // changed.
    for (const auto &[what, write] : writes) {
        SCOPED_TRACE(what);
        write();
        EXPECT_GT(db.writeGeneration(), last);
        last = db.writeGeneration();
    }
}

TEST_P(DatabaseTest, ATablesWriteCountMovesWithItsOwnChangesOnly)
{
    Database db = createLines(m_workspace);
    TableDef others = linesTable();
    others.name = QStringLiteral("Others");
    others.indexes.clear();
    db.createTable(others);
    addLine(db, QStringLiteral("T"), 1);
    quint64 lines = db.tableWriteCount(QStringLiteral("Lines"));
    // Asked in another case than the table was created with; the count belongs to the table,
    // however its name is written.
    const quint64 firstOthers = db.tableWriteCount(QStringLiteral("others"));
    // Another table's writes and reads of either leave it.
    db.execute(QStringLiteral("INSERT INTO Others (TaskIndex, LineNumber) VALUES ('U', 1)"));
    db.execute(QStringLiteral("UPDATE Others SET Description = 'x'"));
    db.readRows(QStringLiteral("SELECT * FROM Lines"), {}, [](const RowValues &) {});
    // On a server a write to one table may move the count of another, so this is checked on files
    // only. Such a move costs a needless fresh read but hides no change.
    if (GetParam() == TestEngine::File) {
        EXPECT_EQ(db.tableWriteCount(QStringLiteral("LINES")), lines) << "the file engine tells the tables apart";
    }
    // Taken again because the writes to the other table may have moved it on a server. The
    // comparisons below have to start from the present value.
    lines = db.tableWriteCount(QStringLiteral("Lines"));
    EXPECT_GT(db.tableWriteCount(QStringLiteral("Others")), firstOthers);
    // Its own changes, however made, move it.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"insert", [&] { addLine(db, QStringLiteral("T"), 2); }},
        {"update", [&] { db.execute(QStringLiteral("UPDATE Lines SET Description = 'a' WHERE LineNumber = 1")); }},
        {"recordset update", [&] {
             Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE LineNumber = 2"));
             rs.edit();
             rs.setValue(u"Description", QStringLiteral("c"));
             rs.update();
         }},
        {"rolled back", [&] {
             m_workspace.beginTrans();
             addLine(db, QStringLiteral("T"), 3);
             // Taken after the insert, so the comparison shows that the rollback moves the count
             // by itself and does not return it to an earlier value. A result kept from inside the
             // transaction could otherwise pass for current.
             const quint64 before = db.tableWriteCount(QStringLiteral("Lines"));
             m_workspace.rollback();
             EXPECT_GT(db.tableWriteCount(QStringLiteral("Lines")), before);
         }},
        {"emptied at once", [&] { db.execute(QStringLiteral("DELETE FROM Lines")); }},
    };
    quint64 rows = db.tableRowWriteCount(QStringLiteral("Lines"));
    for (const auto &[what, write] : writes) {
        SCOPED_TRACE(what);
        write();
        EXPECT_GT(db.tableWriteCount(QStringLiteral("Lines")), lines);
        lines = db.tableWriteCount(QStringLiteral("Lines"));
        EXPECT_EQ(db.tableWriteCount(QStringLiteral("Lines")), lines) << "a reading alone moves nothing";
        // Two counts are followed side by side: the one just checked also moves when a writer
        // defers something, and this one when rows really are written. Ordinary writes must move
        // both.
        EXPECT_GT(db.tableRowWriteCount(QStringLiteral("Lines")), rows) << "a row write is no deferred write";
        rows = db.tableRowWriteCount(QStringLiteral("Lines"));
    }
}

// The version of another connection's writes: the file engine tells them
// from this connection's own (which leave it), the server answers a new
// number every time.
TEST_P(DatabaseTest, AnotherConnectionsCommitMovesTheOthersWriteVersion)
{
    Database db = createLines(m_workspace);
    Workspace otherWorkspace;
    Database other = otherWorkspace.openDatabase(path());
    quint64 version = db.othersWriteVersion();
    // Asks twice with nothing in between. Equal answers mean the engine can tell that no one
    // wrote, as with files; a server gives different ones. The checks that the number stays put
    // run only in the first case.
    const bool told = db.othersWriteVersion() == version;
    EXPECT_EQ(told, GetParam() == TestEngine::File);
    version = db.othersWriteVersion();
    addLine(db, QStringLiteral("T"), 1);
    m_workspace.beginTrans();
    addLine(db, QStringLiteral("T"), 2);
    m_workspace.commitTrans();
    if (told) {
        EXPECT_EQ(db.othersWriteVersion(), version) << "its own writes leave it";
    }
    version = db.othersWriteVersion();
    addLine(other, QStringLiteral("U"), 1);
    // Compared for being different, not greater: a change is what tells the caller, whichever way
    // the number goes.
    EXPECT_NE(db.othersWriteVersion(), version) << "another connection's commit moves it";
    version = db.othersWriteVersion();
    otherWorkspace.beginTrans();
    addLine(other, QStringLiteral("U"), 2);
    otherWorkspace.commitTrans();
    EXPECT_NE(db.othersWriteVersion(), version);
    version = db.othersWriteVersion();
    db.readRows(QStringLiteral("SELECT * FROM Lines"), {}, [](const RowValues &) {});
    if (told) {
        EXPECT_EQ(db.othersWriteVersion(), version) << "a reading moves nothing";
    }
    other.close();
}

TEST_P(DatabaseTest, DynasetsFindAndWriteThroughTheirTable)
{
    Database db = createLines(m_workspace);
    for (int line = 1; line <= 4; ++line)
        addLine(db, QStringLiteral("T"), line, line % 2 ? QStringLiteral("Élément") : QStringLiteral("tube"));
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE LineNumber > ? ORDER BY LineNumber DESC"), {1});
    EXPECT_TRUE(rs.updatable());
    EXPECT_EQ(rs.recordCount(), 3);
    ASSERT_TRUE(rs.findFirst(QStringLiteral("Description = ?"), {QStringLiteral("élément")}));
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 3);
    EXPECT_FALSE(rs.findNext(QStringLiteral("Description = ?"), {QStringLiteral("ÉLÉMENT")}));
    ASSERT_TRUE(rs.findFirst(jetLikeCondition(QStringLiteral("Description")), {QStringLiteral("t*")}));
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 4);
    rs.edit();
    rs.setValue(u"Description", QStringLiteral("changed"));
    rs.update();
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT Description FROM Lines WHERE LineNumber = 4")).value(0).toString(),
              QStringLiteral("changed"));
    Recordset snapshot = db.openRecordset(QStringLiteral("SELECT count(*) AS n FROM Lines"), {}, RecordsetType::Snapshot);
    EXPECT_EQ(snapshot.value(u"n").toInt(), 4);
    // A snapshot cannot be edited, and the refusal comes at edit(), before a value could be set.
    EXPECT_EQ(errorNumberOf([&] { snapshot.edit(); }), engine::kReadOnlyObject);
}

TEST_P(DatabaseTest, RowsReadOneByOneAreTheSnapshotsRows)
{
    Database db = createLines(m_workspace);
    // Written in an order other than the query's, with a Null text in one row and a Null number in
    // another, since both ways of reading have to agree on missing values too.
    const struct { const char *task; int line; Value description, amount; } lines[] = {
        {"B", 2, QStringLiteral("deux"), 2.5}, {"A", 1, Value(), 7}, {"B", 1, QStringLiteral("Élément ½"), Value()},
    };
    for (const auto &line : lines)
        db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description, Amount, Kind) VALUES (?, ?, ?, ?, 3)"),
                   {QString::fromLatin1(line.task), line.line, line.description, line.amount});
    const QString query = QStringLiteral("SELECT TaskIndex, LineNumber, Description, Amount, Kind FROM Lines "
                                         "WHERE TaskIndex >= ? ORDER BY TaskIndex, LineNumber");
    QList<QList<Value>> read;
    QStringList descriptions; // as read through the bytes of the text
    // Asks for tasks from "a" on, which takes in the rows of "A" as well because the comparison
    // ignores case. All three rows are returned.
    const int count = db.readRows(query, {QStringLiteral("a")}, [&](const RowValues &row) {
        QList<Value> values;
        for (int i = 0; i < row.count(); ++i) {
            values << row.value(i);
            // A number read without a Value is the Value's (0 when missing).
            EXPECT_EQ(row.number(i), values.last().isNull() ? 0 : values.last().toDouble()) << i;
        }
        read << values;
        // The bytes of a Null text read as an empty text. That is why the first description in the
        // expected list is empty and the list still has one entry per row.
        descriptions << QString::fromUtf8(row.utf8(2));
    });
    EXPECT_EQ(descriptions, QStringList({QString(), QStringLiteral("Élément ½"), QStringLiteral("deux")}));
    EXPECT_EQ(count, 3);
    Recordset snapshot = db.openRecordset(query, {QStringLiteral("a")}, RecordsetType::Snapshot);
    for (const QList<Value> &values : read) {
        // Walks the snapshot alongside the rows read before, so a missing row stops the test here,
        // and a surplus one is caught by the check for the end after the loop.
        ASSERT_FALSE(snapshot.eof());
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i], snapshot.value(i)) << i;
        snapshot.moveNext();
    }
    EXPECT_TRUE(snapshot.eof());
    // A reader that throws ends the reading; the query is whole again next time.
    EXPECT_THROW(db.readRows(query, {QStringLiteral("A")}, [](const RowValues &) { throw Error(3021, QString()); }),
                 Error);
    // The run before it was broken off by the exception in its first row. The same query must then
    // start from its beginning with the new parameter and give both rows of B.
    EXPECT_EQ(db.readRows(query, {QStringLiteral("B")}, [](const RowValues &) {}), 2);
    db.execute(QStringLiteral("DELETE FROM Lines WHERE TaskIndex = 'A'"));
    EXPECT_EQ(db.readRows(query, {QStringLiteral("A")}, [](const RowValues &) {}), 2);
}

TEST_P(DatabaseTest, RowsAreCopiedFromAnotherDatabaseByPath)
{
    // The name holds an apostrophe and double quotes, which would end a quoted text or name early
    // if the path were put into a statement without care.
    Database source = createLines(m_workspace, QStringLiteral("source's \"copy\".db"));
    for (int line = 0; line < 3; ++line)
        addLine(source, QStringLiteral("S"), line);
    addLine(source, QStringLiteral("X"), 0);
    Database target = createLines(m_workspace);
    // The condition is given with a lower-case task and matches the three rows of "S", as it is
    // compared the way the table compares texts.
    EXPECT_EQ(target.copyRowsFrom(QStringLiteral("Lines"), source.path(), QStringLiteral("Lines"), QStringLiteral("TaskIndex = ?"), {"s"}), 3);
    m_workspace.beginTrans(); // inside the undo transaction too
    EXPECT_EQ(target.copyRowsFrom(QStringLiteral("Lines"), source.path(), QStringLiteral("Lines"), QStringLiteral("TaskIndex = ?"), {"X"}), 1);
    m_workspace.rollback();
    EXPECT_EQ(target.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 3);
    // Without a condition all four rows are asked for. The three of "S" are in the target already,
    // so the copy fails, and the row of "X", which would fit, must not be left behind: the count
    // stays at 3.
    EXPECT_EQ(errorNumberOf([&] { target.copyRowsFrom(QStringLiteral("Lines"), source.path(), QStringLiteral("Lines")); }),
              engine::kDuplicateKey);
    EXPECT_EQ(target.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 3); // all or nothing
}

// Copies from the same file one after the other read what the file holds at
// each copy: rows added in between, and a new file renamed over the old one.
TEST_P(DatabaseTest, EachCopyReadsTheSourceFileAsItIsThen)
{
    if (onServer())
        GTEST_SKIP() << "a file source";
    const QString sourcePath = path(QStringLiteral("Ancien.db"));
    Database source = createLines(m_workspace, QStringLiteral("Ancien.db"));
    addLine(source, QStringLiteral("A"), 1);
    Database target = createLines(m_workspace);
    // The target stays open between the calls, so whatever it keeps of the source from one copy is
    // still there at the next one.
    const auto copy = [&](const char *task) {
        return target.copyRowsFrom(QStringLiteral("Lines"), sourcePath, QStringLiteral("Lines"),
                                   QStringLiteral("TaskIndex = ?"), {QString::fromLatin1(task)});
    };
    EXPECT_EQ(copy("A"), 1);
    addLine(source, QStringLiteral("B"), 1);
    addLine(source, QStringLiteral("B"), 2);
    EXPECT_EQ(copy("B"), 2) << "rows added since the last copy";
    source.close();

    // Another file under the same name.
    Database other = createLines(m_workspace, QStringLiteral("Nouveau.db"));
    for (int line = 1; line <= 3; ++line)
        addLine(other, QStringLiteral("C"), line);
    other.close();
    // Removes the old file before the new one takes its name. The path stays the same while the
    // file behind it is a different one, so a source remembered by its path alone would go on
    // reading the old rows.
    ASSERT_TRUE(QFile::remove(sourcePath));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("Nouveau.db")), sourcePath));
    EXPECT_EQ(copy("C"), 3);
    EXPECT_EQ(copy("A"), 0) << "the old file is gone";
    // One row from the first copy, two from the second and three from the new file; the last copy
    // adds none.
    EXPECT_EQ(target.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 6);
}

// A copy reads what the source file has committed, whatever this program
// holds open on it: idle, inside a transaction, with a cursor on a row, or on
// a file since renamed over.
TEST_P(DatabaseTest, ACopyReadsWhatTheSourceFileHasCommittedWhateverIsHeldOpenOnIt)
{
    if (onServer())
        GTEST_SKIP() << "a file source";
    struct Case
    {
        const char *name;
        int expected; // rows of task "A" copied
        // Prepares the state of the source just before the copy. The holder's database stays open
        // while the copying runs, whereas the writer's is closed first, so what it added has been
        // committed by then.
        std::function<void(Workspace &holder, Database &held, Database &writer, Recordset &cursor)> before;
    };
    const std::vector<Case> cases = {
        {"held idle", 2, [](Workspace &, Database &, Database &, Recordset &) {}},
        {"held with a row written since", 3,
         [this](Workspace &, Database &, Database &writer, Recordset &) { addLine(writer, QStringLiteral("A"), 3); }},
        {"held inside a transaction that added a row", 2,
         [this](Workspace &holder, Database &held, Database &, Recordset &) {
             // The row is written but not committed, so the copy must not see it, and two rows are
             // expected. The level is left open on purpose; the end of the loop rolls it back.
             holder.beginTrans();
             addLine(held, QStringLiteral("A"), 3);
         }},
        {"held with a cursor on a row, a row written since", 3,
         [this](Workspace &, Database &held, Database &writer, Recordset &cursor) {
             // Assigned to the recordset declared by the loop and not to a local one, so the
             // cursor is still on its row when the copies run.
             cursor = held.openRecordset(QStringLiteral("SELECT * FROM Lines ORDER BY LineNumber"));
             cursor.moveNext();
             addLine(writer, QStringLiteral("A"), 3);
         }},
        {"held on a file since replaced", 1,
         [this](Workspace &, Database &, Database &, Recordset &) {
             Workspace other;
             Database replacement = createLines(other, QStringLiteral("Remplaçant.db"));
             addLine(replacement, QStringLiteral("A"), 9);
             replacement.close();
             // The holder still has the former file open when the name passes to the replacement.
             // The copy must follow the name and find the single row of the new file.
             ASSERT_TRUE(QFile::remove(path(QStringLiteral("Source.db"))));
             ASSERT_TRUE(QFile::rename(path(QStringLiteral("Remplaçant.db")), path(QStringLiteral("Source.db"))));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sourcePath = path(QStringLiteral("Source.db"));
        QFile::remove(path(QStringLiteral("Cible.db")));
        {
            // Three workspaces stand for three users: one holding the source, one writing to it
            // and one copying from it. The block ends them before the source file is removed.
            Workspace holder, writing, copying;
            {
                Database created = createLines(holder, QStringLiteral("Source.db"));
                addLine(created, QStringLiteral("A"), 1);
                addLine(created, QStringLiteral("A"), 2);
                addLine(created, QStringLiteral("B"), 1);
            }
            Database held = holder.openDatabase(sourcePath);
            Database writer = writing.openDatabase(sourcePath);
            Database target = createLines(copying, QStringLiteral("Cible.db"));
            Recordset cursor;
            c.before(holder, held, writer, cursor);
            writer.close();
            for (int round = 0; round < 2; ++round) { // the second through what the first kept
                // Emptied before each round, because a second copy of the same rows would run into
                // the unique index.
                target.execute(QStringLiteral("DELETE FROM Lines"));
                EXPECT_EQ(target.copyRowsFrom(QStringLiteral("Lines"), sourcePath, QStringLiteral("Lines"),
                                              QStringLiteral("TaskIndex = ?"), {QStringLiteral("A")}),
                          c.expected)
                    << round;
                EXPECT_EQ(target.openRecordset(QStringLiteral("SELECT * FROM Lines WHERE TaskIndex = 'A'"), {},
                                               RecordsetType::Snapshot)
                              .recordCount(),
                          c.expected)
                    << round;
            }
            // Only the case with the open transaction comes here with a level left; the others
            // have nothing to roll back.
            if (holder.transactionLevel() > 0)
                holder.rollback();
        }
        QFile::remove(sourcePath);
    }
}

TEST_P(DatabaseTest, OpeningErrorsTellTheirClass)
{
    createLines(m_workspace).close();
    if (!onServer()) {
        // An existing file whose content is plain text must be told apart from a missing one:
        // kNotADatabase here, kFileNotFound for the next name. A server has no such file to open,
        // so this part is for files only.
        QFile junk(path(QStringLiteral("junk.db")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a database at all, only text");
        junk.close();
        EXPECT_EQ(errorNumberOf([&] { m_workspace.openDatabase(path(QStringLiteral("junk.db"))); }), engine::kNotADatabase);
    }
    EXPECT_EQ(errorNumberOf([&] { m_workspace.openDatabase(path(QStringLiteral("missing.db"))); }), engine::kFileNotFound);
    EXPECT_EQ(errorNumberOf([&] { m_workspace.createDatabase(path()); }), engine::kDatabaseExists);

    // The first flag asks for exclusive use, the second for reading only. Each side gets its own
    // error: a shared open against an exclusive holder is kOpenedExclusively, an exclusive open
    // against a shared holder is kFileInUse.
    Database exclusive = m_workspace.openDatabase(path(), {true, false, {}});
    EXPECT_EQ(errorNumberOf([&] { m_workspace.openDatabase(path()); }), engine::kOpenedExclusively);
    // Has to come before the shared open below, which would otherwise be refused like the one
    // above.
    exclusive.close();
    Database shared = m_workspace.openDatabase(path());
    EXPECT_EQ(errorNumberOf([&] { m_workspace.openDatabase(path(), {true, false, {}}); }), engine::kFileInUse);
    shared.close();

    QFile::setPermissions(path(), QFile::ReadOwner);
    if (geteuid() != 0 && !onServer()) { // root writes whatever the permissions say
        EXPECT_EQ(errorClassOf(errorNumberOf([&] { m_workspace.openDatabase(path()); })), ErrorClass::ReadOnly);
    }
    // Opening for reading only must work on a file whose permissions allow no more than that. A
    // write is then refused by the database itself, with the same number as an edit of a snapshot.
    Database readOnly = m_workspace.openDatabase(path(), {false, true, {}});
    EXPECT_EQ(errorNumberOf([&] { readOnly.execute(QStringLiteral("DELETE FROM Lines")); }), engine::kReadOnlyObject);
}

TEST_P(DatabaseTest, CompactionWritesANewFileInTheAskedFormat)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("kept"));
    // The file is still open here, so compaction is refused before it writes anything. It takes
    // paths and not a Database, and after the close the same call succeeds.
    EXPECT_EQ(errorNumberOf([&] { Workspace::compactDatabase(path(), path(QStringLiteral("c.db"))); }), engine::kFileInUse);
    db.close();
    Workspace::compactDatabase(path(), path(QStringLiteral("c.db")), FormatVersion::Jet2);
    Database compacted = m_workspace.openDatabase(path(QStringLiteral("c.db")));
    EXPECT_EQ(compacted.version(), QStringLiteral("2.0"));
    EXPECT_EQ(compacted.openTable(QStringLiteral("Lines")).value(u"Description").toString(), QStringLiteral("kept"));
}

// The compacted file holds the same rows, read in the same order by table and
// by index, in less room than the file that lost most of its rows; the file
// compacted is left as it was, also when it cannot be written.
TEST_P(DatabaseTest, CompactionKeepsEveryRowInItsOrderAndLeavesTheSourceAsItWas)
{
    KZ_FILE_ONLY("the bytes and permissions of the file compacted");
    Database db = createLines(m_workspace);
    m_workspace.beginTrans();
    // The factor 7919 shares no divisor with 3000, so the descriptions are the numbers 0 to 2999,
    // each once, in a scattered order: row 1 gets 1919 and row 2 gets 838. The tasks repeat after
    // 37 rows. The three orders compared later, by table and by each index, therefore differ from
    // one another.
    for (int n = 0; n < 3000; ++n)
        addLine(db, QStringLiteral("T%1").arg(n % 37), n, QStringLiteral("Ligne %1 é").arg((n * 7919) % 3000));
    m_workspace.commitTrans();
    db.execute(QStringLiteral("DELETE FROM Lines WHERE LineNumber > ?"), {400});
    // Opens the file for reading only, so looking at the source does not alter the bytes compared
    // with it. An empty index name means the table's own order.
    const auto rows = [this](const QString &file, const QString &index) {
        Database read = m_workspace.openDatabase(path(file), {false, true, {}});
        Recordset table = read.openTable(QStringLiteral("Lines"));
        if (!index.isEmpty())
            table.setIndex(index);
        QStringList seen;
        for (table.moveFirst(); !table.eof(); table.moveNext())
            seen << table.value(u"TaskIndex").toString() + QLatin1Char('/') + table.value(u"LineNumber").toString()
                        + QLatin1Char('/') + table.value(u"Description").toString();
        read.close();
        return seen;
    };
    db.close();
    const auto bytes = [this](const QString &file) {
        QFile f(path(file));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // The second round compacts a source that may only be read, which shows that the source need
    // not be opened for writing. Each round has its own target name.
    for (const bool writable : {true, false}) {
        const QString target = writable ? QStringLiteral("c.db") : QStringLiteral("c2.db");
        QFile::setPermissions(path(), writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
        // The whole file is kept in memory before the compaction and compared byte for byte after
        // it, since equal rows alone would not show that the source was left untouched.
        const QByteArray before = bytes(QStringLiteral("test.db"));
        Workspace::compactDatabase(path(), path(target));
        EXPECT_EQ(bytes(QStringLiteral("test.db")), before) << writable;
        if (writable) { // nothing is left beside it
            EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));
            EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-shm")));
        }
        EXPECT_LT(QFileInfo(path(target)).size(), before.size()) << writable;
        for (const QString &index : {QString(), QStringLiteral("ByTaskAndLine"), QStringLiteral("ByDescription")}) {
            const QStringList compacted = rows(target, index);
            EXPECT_EQ(compacted.size(), 401) << writable;
            EXPECT_EQ(compacted, rows(QStringLiteral("test.db"), index)) << writable << index.toStdString();
        }
    }
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
}

// Another process writes while this one holds an undo transaction that has only
// read: our write is refused (what we read has changed) until we start again,
// and an exclusive open is refused across processes.
TEST_P(DatabaseTest, TwoProcessesShareOneFile)
{
    KZ_FILE_ONLY("a server refuses only the write of a row changed since the transaction read (row versions), "
                 "not every write after another's commit; RecordLockingTest covers it");
    Database held = createLines(m_workspace, QStringLiteral("held.db"));
    held.close();
    // This process takes held.db for itself alone. The child tries to open it and must be told so,
    // which tests that exclusive use holds between processes and not merely within one.
    held = m_workspace.openDatabase(path(QStringLiteral("held.db")), {true, false, {}});
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1);
    m_workspace.beginTrans();
    Recordset rs = db.openTable(QStringLiteral("Lines"));
    // The read is what fixes the transaction's view of the file. Without it, the view could start
    // after the child's commit and the later write would have no reason to fail.
    EXPECT_EQ(rs.value(u"LineNumber").toInt(), 1);

    const pid_t child = fork();
    if (child == 0) {
        int code = 0;
        try {
            // The child makes its own Workspace and does not touch the objects inherited from the
            // parent, as a SQLite connection must not be carried across a fork.
            Workspace workspace;
            Database mine = workspace.openDatabase(path());
            mine.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber) VALUES ('C', 1)"));
            try {
                workspace.openDatabase(path(QStringLiteral("held.db")));
                code = 2;
            } catch (const Error &error) {
                // The exit code carries the result to the parent: 0 for the expected refusal, 1
                // for an exception elsewhere, 2 if the exclusive file could be opened, 3 for a
                // refusal with another number.
                code = error.number() == engine::kOpenedExclusively ? 0 : 3;
            }
        } catch (...) {
            code = 1;
        }
        // Leaves at once, without running destructors or the test framework's own ending. The
        // child holds copies of the parent's open databases and must not close them.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Our snapshot is older than the child's commit: the write is refused,
    // never done in a transaction restarted behind our back.
    EXPECT_EQ(errorNumberOf([&] { addLine(db, QStringLiteral("T"), 2); }), engine::kDataChanged);
    // Ending the transaction drops the old view of the file. The next one begins with the child's
    // row in sight, so the same insert goes through, and three rows are found at the end.
    m_workspace.rollback();
    m_workspace.beginTrans();
    addLine(db, QStringLiteral("T"), 2);
    m_workspace.commitTrans();
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 3);
}

// A write waits for another process's short write instead of failing.
TEST_P(DatabaseTest, AWriteWaitsForAnotherWriter)
{
    Database db = createLines(m_workspace);
    // The pipe makes the order certain: the parent goes on only after the child has written, and
    // so not before the child holds the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        int code = 1;
        try {
            Workspace workspace;
            Database mine = workspace.openDatabase(path());
            workspace.beginTrans();
            mine.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber) VALUES ('C', 1)"));
            (void)!write(ready[1], "x", 1); // holds the write lock now
            // Keeps the transaction open for 0.3 seconds after the signal, long enough for the
            // parent's insert to meet the lock and have to wait.
            usleep(300 * 1000);
            workspace.commitTrans();
            code = 0;
        } catch (...) {
        }
        _exit(code);
    }
    char signal = 0;
    // Returns when the child's byte arrives. Starting the insert earlier could let it run before
    // the child's, and then nothing would have been waited for.
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    addLine(db, QStringLiteral("P"), 1); // waits for the child's commit
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Lines")).recordCount(), 2);
    close(ready[0]);
    close(ready[1]);
}

// --- Record locking between processes ----------------------------------------------

class RecordLockingTest : public DatabaseTest
{
protected:
    // Leaves a closed file with a single record whose Value is 0. It is closed because the tests
    // start other processes on it and one of them needs the file free of other users. When the
    // base class has skipped the test there is nothing to prepare, so this returns early.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Database db = m_workspace.createDatabase(path());
        TableDef table;
        table.name = QStringLiteral("Counter");
        table.fields = {numberField(QStringLiteral("Value"), FieldType::Long)};
        db.createTable(table);
        db.execute(QStringLiteral("INSERT INTO Counter (Value) VALUES (0)"));
        db.close();
    }

    // Starts the writer process on the test file.
    std::unique_ptr<QProcess> startWriter(const QStringList &arguments)
    {
        // The writer is a separate program that gets the file's path first and the mode after it.
        // It runs alongside the test, and the caller must wait for it or finish it before relying
        // on its result.
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(KZ_DB_TEST_WRITER), QStringList{path()} + arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Waits for a writer that holds something to say so.
    void waitUntilReady(QProcess &process)
    {
        // Output may come in parts, so this waits until a whole line can be read. An assertion
        // here leaves the helper and not the test; the writer's error output is added to the
        // message.
        while (!process.canReadLine())
            ASSERT_TRUE(process.waitForReadyRead(20000)) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.readLine().trimmed(), QByteArray("ready"));
    }

    void finish(QProcess &process)
    {
        // The line, and then the end of its input, let a waiting writer go on to its end. Once
        // this returns, the writer has exited and what it held is free.
        process.write("\n");
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // Opens the file anew for each call, so it gives what has been committed. Tests that have a
    // recordset of the same name must call it through this.
    int counter()
    {
        Database db = m_workspace.openDatabase(path());
        return db.openTable(QStringLiteral("Counter")).value(u"Value").toInt();
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, RecordLockingTest, engines(), engineName);

// Two processes each add 1 to one record 300 times with Edit/Update: no
// increment is lost, whether the records are locked when edited, checked when
// updated, or edited inside transactions, and whether the value is read after
// Edit or before it (an Edit or Update then refuses a record changed since
// the read, and the writer tries again).
TEST_P(RecordLockingTest, TwoProcessesNeverLoseAnIncrement)
{
    constexpr int kIncrements = 300;
    int expected = 0;
    // The five modes run one after the other on the same record, which is not reset between them.
    for (const char *mode : {"edit", "optimistic", "transaction", "read-first", "read-first-optimistic"}) {
        SCOPED_TRACE(mode);
        // Both writers are started before either is waited for, so that their increments overlap.
        // Started in turn, they could not get in each other's way.
        std::unique_ptr<QProcess> writers[] = {
            startWriter({QString::fromLatin1(mode), QString::number(kIncrements)}),
            startWriter({QString::fromLatin1(mode), QString::number(kIncrements)})};
        for (auto &writer : writers) {
            ASSERT_TRUE(writer->waitForFinished(120000));
            EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
            EXPECT_TRUE(writer->readAllStandardOutput().startsWith("done 300"));
        }
        // Two writers with 300 each add 600 per mode, so the record must read 600, 1200, 1800,
        // 2400 and 3000. A single lost increment leaves the total short and shows in the mode
        // where it happened.
        expected += 2 * kIncrements;
        EXPECT_EQ(counter(), expected);
    }
}

// Pessimistic locking: a second editor gets 3260 once the busy timeout has
// passed, and edits as soon as the first one lets go.
TEST_P(RecordLockingTest, ASecondEditorIsToldTheRecordIsLocked)
{
    // The refusals below come only after the waiting time, so it is cut short. It applies to later
    // tests too, hence the value put back near the end.
    setBusyTimeout(300);
    std::unique_ptr<QProcess> holder = startWriter({QStringLiteral("hold")});
    waitUntilReady(*holder);
    Database db = m_workspace.openDatabase(path());
    Recordset counter = db.openTable(QStringLiteral("Counter"));
    EXPECT_EQ(errorNumberOf([&] { counter.edit(); }), engine::kLockedByUser);
    // A refused edit must leave no edit open, so that the recordset can be used again without a
    // cancel.
    EXPECT_EQ(counter.editMode(), EditMode::None);
    // Optimistic editing locks nothing until the update.
    counter.setLockEdits(false);
    // Without locking, the edit itself succeeds although the other process holds the record. The
    // conflict appears at the update, with the same error, and after that the edit is still open
    // and has to be cancelled.
    counter.edit();
    counter.setValue(u"Value", 5);
    EXPECT_EQ(errorNumberOf([&] { counter.update(); }), engine::kLockedByUser);
    counter.cancelUpdate();
    finish(*holder);
    counter.setLockEdits(true);
    // The same recordset that was refused twice edits at once when the holder has gone, without
    // being opened again.
    counter.edit();
    counter.setValue(u"Value", 7);
    counter.update();
    setBusyTimeout(10000);
    db.close();
    EXPECT_EQ(this->counter(), 7);
}

// Optimistic locking: an update of a record changed since Edit read it fails
// with 3197 and writes nothing; an edit read afresh goes through.
TEST_P(RecordLockingTest, AnOptimisticUpdateOfAChangedRecordFails)
{
    Database db = m_workspace.openDatabase(path());
    Recordset counter = db.openTable(QStringLiteral("Counter"));
    counter.setLockEdits(false);
    counter.edit();
    // Sets 0 + 1. The other connection writes 10 before the update, which would overwrite it with
    // 1 if the change went unnoticed.
    counter.setValue(u"Value", counter.value(u"Value").toInt() + 1);
    {
        Workspace other;
        Database theirs = other.openDatabase(path());
        theirs.execute(QStringLiteral("UPDATE Counter SET Value = 10"));
    }
    EXPECT_EQ(errorNumberOf([&] { counter.update(); }), engine::kDataChanged);
    counter.cancelUpdate();
    // A new edit reads the record afresh, finds 10 and stores 11. Repeating the update of the old
    // edit would have met the same refusal.
    counter.edit();
    counter.setValue(u"Value", counter.value(u"Value").toInt() + 1);
    counter.update();
    db.close();
    EXPECT_EQ(this->counter(), 11);
}

// A value read before Edit that another process changed since makes the
// Edit (pessimistic) or the Update (optimistic) fail with 3197, writing
// nothing; a record read again after a move edits; a change of this
// connection's own since the read is the caller's business.
TEST_P(RecordLockingTest, AnEditAfterAStaleReadFails)
{
    Database db = m_workspace.openDatabase(path());
    // Writes through a Workspace of its own that ends with the call, so the change is committed
    // and comes from another user when the recordset under test goes on.
    const auto changeElsewhere = [this](int value) {
        Workspace other;
        Database theirs = other.openDatabase(path());
        theirs.execute(QStringLiteral("UPDATE Counter SET Value = ?"), {value});
    };
    for (const bool pessimistic : {true, false}) {
        SCOPED_TRACE(pessimistic ? "pessimistic" : "optimistic");
        Recordset counter = db.openTable(QStringLiteral("Counter"));
        counter.setLockEdits(pessimistic);
        const int read = counter.value(u"Value").toInt();
        changeElsewhere(read + 10);
        // The two ways of locking notice the stale read at different moments. A locking edit can
        // compare at once and refuses to begin; one without a lock begins and is refused when it
        // writes.
        if (pessimistic) {
            EXPECT_EQ(errorNumberOf([&] { counter.edit(); }), engine::kDataChanged);
            EXPECT_EQ(counter.editMode(), EditMode::None);
        } else {
            counter.edit();
            counter.setValue(u"Value", read + 1);
            EXPECT_EQ(errorNumberOf([&] { counter.update(); }), engine::kDataChanged);
            counter.cancelUpdate();
        }
        // The move to the record, even though it is the one already stood on, makes the recordset
        // forget the value it read and take the stored one. In the first round that is 0 + 10 =
        // 10, and 11 is then stored.
        counter.moveFirst();
        const int again = counter.value(u"Value").toInt();
        EXPECT_EQ(again, read + 10);
        counter.edit();
        counter.setValue(u"Value", again + 1);
        counter.update();
    }
    Recordset counter = db.openTable(QStringLiteral("Counter"));
    const int read = counter.value(u"Value").toInt();
    // The change comes from this connection itself and is not refused. The loop left 22, the
    // statement makes it 122, and the edit stores 22 + 1 = 23 over it.
    db.execute(QStringLiteral("UPDATE Counter SET Value = Value + 100"));
    counter.edit();
    counter.setValue(u"Value", read + 1);
    counter.update();
    db.close();
    EXPECT_EQ(this->counter(), read + 1);
}

// A value read before Edit is compared as it was read, whatever happened to
// the record in between: another field read for the first time, a cursor
// let go at the end of a transaction, or a clone locking the same record,
// has it read afresh with another process's change, and the Edit still fails
// with 3197; read again after a move, it edits.
TEST_P(RecordLockingTest, AReadIsComparedAsReadWhenTheRecordWasReadAgainSince)
{
    {
        Database db = m_workspace.openDatabase(path());
        TableDef table;
        table.name = QStringLiteral("Pair");
        // Three fields, so that one can be read while the others have not yet been asked for. The
        // two records start with the same Value and are both changed by each call of
        // changeElsewhere.
        table.fields = {numberField(QStringLiteral("Value"), FieldType::Long), textField(QStringLiteral("Note"), 20),
                        numberField(QStringLiteral("Rank"), FieldType::Long)};
        db.createTable(table);
        db.execute(QStringLiteral("INSERT INTO Pair (Value, Note, Rank) VALUES (0, 'a', 1), (0, 'b', 2)"));
        db.close();
    }
    const auto changeElsewhere = [this](int value) {
        Workspace other;
        Database theirs = other.openDatabase(path());
        theirs.execute(QStringLiteral("UPDATE Pair SET Value = ?, Note = ?"), {value, QStringLiteral("n%1").arg(value)});
    };
    struct Case
    {
        const char *name;
        std::function<void(Recordset &)> inBetween;
    };
    // Each action makes the recordset or its database read the record again, which puts the other
    // user's value within reach. The danger is that the fresh value silently replaces the one the
    // caller saw, and the edit then goes through on a number the caller never read.
    const Case cases[] = {
        {"another field read", [](Recordset &pair) { EXPECT_FALSE(pair.value(u"Note").isNull()); }},
        {"two more fields read", [](Recordset &pair) { pair.value(u"Rank"), pair.value(u"Note"); }},
        {"an empty transaction (the cursor let go)",
         [this](Recordset &) {
             // Nothing is written or read here; the end of a transaction is enough to make a
             // recordset let go of its cursor and fetch its record again later.
             m_workspace.beginTrans();
             m_workspace.commitTrans();
         }},
        {"a clone locks the record",
         [](Recordset &pair) {
             Recordset clone = pair.clone();
             clone.edit();
             clone.cancelUpdate();
         }},
    };
    Database db = m_workspace.openDatabase(path());
    int next = 10;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The second record is reached once the field was asked: read as the walk reads.
        Recordset pair = db.openTable(QStringLiteral("Pair"));
        // Asking for Value on the first record makes the following move bring it along, so the
        // value of the last record comes with the row and not by a separate read.
        pair.value(u"Value");
        pair.moveLast();
        const int read = pair.value(u"Value").toInt();
        changeElsewhere(next);
        test.inBetween(pair);
        EXPECT_EQ(errorNumberOf([&] { pair.edit(); }), engine::kDataChanged);
        pair.moveLast();
        EXPECT_EQ(pair.value(u"Value").toInt(), next);
        // Guards the case itself: had the two values been equal, the refusal would have proved
        // nothing. After each case the record holds next + 1, so 11 is read in the second case and
        // replaced by 20.
        EXPECT_NE(read, next);
        pair.edit();
        pair.setValue(u"Value", next + 1);
        pair.update();
        next += 10;
    }
}

// A pessimistic Edit outside a transaction holds the lock until its Update;
// a transaction begun meanwhile takes the edit over.
TEST_P(RecordLockingTest, AnEditLockEndsWithItsEditOrJoinsATransaction)
{
    Database db = m_workspace.openDatabase(path());
    Recordset counter = db.openTable(QStringLiteral("Counter"));
    counter.edit();
    counter.setValue(u"Value", 3);
    // The edit began outside a transaction, and its update falls inside this one. The rollback
    // must therefore undo it, so the value is 0 again and not 3.
    m_workspace.beginTrans();
    counter.update();
    m_workspace.rollback();
    EXPECT_EQ(counter.value(u"Value").toInt(), 0);
    counter.edit();
    counter.moveFirst(); // a move drops the edit and its lock
    EXPECT_EQ(counter.editMode(), EditMode::None);
    // The writer adds 1 to the record from another process. It can do so only if the move above
    // gave up the lock along with the edit.
    std::unique_ptr<QProcess> writer = startWriter({QStringLiteral("edit"), QStringLiteral("1")});
    ASSERT_TRUE(writer->waitForFinished(30000));
    EXPECT_EQ(writer->exitCode(), 0);
    // The recordset stands on the record as it read it before the writer ran; reading the rows
    // again brings the 1 into view.
    counter.requery();
    EXPECT_EQ(counter.value(u"Value").toInt(), 1);
}

// Compaction in place holds the file throughout: refused while another
// process has it open, and keeps every commit and the old file when done.
TEST_P(RecordLockingTest, CompactionInPlaceIsRefusedWhileTheFileIsOpen)
{
    // The other process only has the file open and edits nothing. That is enough for compaction in
    // place to be refused, since the file could be replaced under it.
    std::unique_ptr<QProcess> opener = startWriter({QStringLiteral("open")});
    waitUntilReady(*opener);
    EXPECT_EQ(errorNumberOf([&] { Workspace::compactInPlace(path(), path(QStringLiteral("old.db"))); }),
              engine::kFileInUse);
    // The refusal must come before the old file is put aside, or a failed attempt would leave the
    // name taken.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("old.db"))));
    finish(*opener);
    // Four increments committed by another process just before the compaction. Both the new file
    // and the old one kept under its other name must show 4, so no commit is lost between them.
    std::unique_ptr<QProcess> writer = startWriter({QStringLiteral("edit"), QStringLiteral("4")});
    ASSERT_TRUE(writer->waitForFinished(30000));
    Workspace::compactInPlace(path(), path(QStringLiteral("old.db")), FormatVersion::Jet2);
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));
    EXPECT_EQ(counter(), 4);
    Database old = m_workspace.openDatabase(path(QStringLiteral("old.db")));
    EXPECT_EQ(old.openTable(QStringLiteral("Counter")).value(u"Value").toInt(), 4);
    Database compacted = m_workspace.openDatabase(path());
    EXPECT_EQ(compacted.version(), QStringLiteral("2.0"));
}

} // namespace

namespace {

// Defers one amount for line 1 of task "T"; counts its flushes.
class DeferredAmount : public DeferredWrites
{
public:
    // Called by the database when the held change has to be written. It takes the amount as it is
    // at that moment, not as it was when the deferral was announced, so a later value replaces an
    // earlier one that was still waiting.
    void flush(Database &database) override
    {
        ++flushes;
        database.execute(QStringLiteral("UPDATE Lines SET Amount = ? WHERE TaskIndex = 'T' AND LineNumber = 1"), {amount});
    }
    double amount = 0;
    int flushes = 0;
};

// The same, whose writer says it writes the table Lines only.
class DeferredAmountOfLines : public DeferredAmount, public DeferredWritesOfTables
{
public:
    // Lets the database leave other tables' counts alone while something is pending. The name may
    // arrive in another case, so it is compared without regard to it. A writer without this
    // interface has to be taken as able to write to any table.
    bool mayWriteTable(const QString &table) const override
    {
        return table.compare(QLatin1String("Lines"), Qt::CaseInsensitive) == 0;
    }
};

double storedAmount(Database &db)
{
    Recordset rows = db.openRecordset(
        QStringLiteral("SELECT Amount FROM Lines WHERE TaskIndex = 'T' AND LineNumber = 1"), {}, RecordsetType::Snapshot);
    return rows.value(0).toDouble();
}

} // namespace

TEST_P(DatabaseTest, AWriteDeferredCountsForTheTablesItsWriterMayWrite)
{
    // A writer that names its tables, and one that does not.
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "tables named" : "tables not named");
        Workspace workspace;
        Database db = createLines(workspace, named ? QStringLiteral("deferred_named.db") : QStringLiteral("deferred_any.db"));
        TableDef others = linesTable();
        others.name = QStringLiteral("Others");
        others.indexes.clear();
        db.createTable(others);
        addLine(db, QStringLiteral("T"), 1);
        // Both branches must have one type, hence the conversion to a pointer to the base class.
        // The database still finds the naming interface by the object's real type.
        auto writer = named ? std::shared_ptr<DeferredAmount>(std::make_shared<DeferredAmountOfLines>())
                            : std::make_shared<DeferredAmount>();
        db.installDeferredWrites(writer);
        const quint64 lines = db.tableWriteCount(QStringLiteral("Lines"));
        const quint64 otherTable = db.tableWriteCount(QStringLiteral("Others"));
        const quint64 lineRows = db.tableRowWriteCount(QStringLiteral("Lines"));
        const quint64 otherRows = db.tableRowWriteCount(QStringLiteral("Others"));
        writer->amount = 7;
        // Tells the database that something is now pending; no row has been written. The counts
        // that guard kept results must move already here, because a read from now on will give a
        // different amount.
        db.writesDeferred();
        EXPECT_GT(db.tableWriteCount(QStringLiteral("LINES")), lines);
        // A table moves with the deferral unless the writer has ruled it out, and only the file
        // engine makes use of that. A writer that names nothing moves the count of each table.
        if (named && GetParam() == TestEngine::File)
            EXPECT_EQ(db.tableWriteCount(QStringLiteral("Others")), otherTable);
        else
            EXPECT_GT(db.tableWriteCount(QStringLiteral("Others")), otherTable);
        // The file's rows are as they were until the writer writes them.
        EXPECT_EQ(db.tableRowWriteCount(QStringLiteral("Lines")), lineRows);
        EXPECT_EQ(db.tableRowWriteCount(QStringLiteral("Others")), otherRows);
        EXPECT_EQ(storedAmount(db), 7);
        EXPECT_GT(db.tableRowWriteCount(QStringLiteral("Lines")), lineRows) << "the flush wrote the row";
        // Takes the writer out while nothing is pending, so the close that follows has no one left
        // to ask.
        db.installDeferredWrites(nullptr);
        db.close();
    }
}

TEST_P(DatabaseTest, DeferredWritesReachTheFileBeforeAnyOtherUse)
{
    // Each way of using the database after a deferral, and what it then finds.
    const struct
    {
        const char *use;
        std::function<double(Database &, Workspace &, Recordset &)> run;
        // The amount the file holds once the action is done. It is 0 only where the transaction
        // that contained the deferral is rolled back.
        double expected;
    } cases[] = {
        {"a statement", [](Database &db, Workspace &, Recordset &) { return storedAmount(db); }, 7},
        {"a recordset opened before",
         [](Database &, Workspace &, Recordset &before) { return before.value(u"Amount").toDouble(); }, 7},
        {"an undo point undone",
         [](Database &db, Workspace &workspace, Recordset &) {
             // The deferral came before this transaction and does not belong to it. The held
             // amount must therefore be written before the level begins, or the rollback would
             // take it away too.
             workspace.beginTrans();
             workspace.rollback();
             return storedAmount(db);
         },
         7},
        {"a transaction rolled back",
         [](Database &db, Workspace &workspace, Recordset &) {
             workspace.rollback(); // the deferral happened inside it
             return storedAmount(db);
         },
         0},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.use);
        Workspace workspace;
        Database db = workspace.createDatabase(path(QStringLiteral("deferred%1.db").arg(++file)));
        db.createTable(linesTable());
        addLine(db, QStringLiteral("T"), 1);
        auto writes = std::make_shared<DeferredAmount>();
        db.installDeferredWrites(writes);
        Recordset before = db.openTable(QStringLiteral("Lines"));
        before.moveFirst();
        EXPECT_EQ(before.value(u"Amount").toDouble(), 0);
        // Only for this case does the deferral happen inside a transaction. The amount is then
        // written within it and undone by its rollback, which is why one flush is counted although
        // 0 is read.
        if (std::string(c.use) == "a transaction rolled back")
            workspace.beginTrans();
        writes->amount = 7;
        db.writesDeferred();
        EXPECT_EQ(writes->flushes, 0);
        EXPECT_EQ(c.run(db, workspace, before), c.expected);
        EXPECT_EQ(writes->flushes, 1);
        // Reads once more to show that the pending mark was cleared: a second use finds nothing to
        // write and the number of flushes stays at one.
        EXPECT_EQ(storedAmount(db), c.expected); // flushed once only
        EXPECT_EQ(writes->flushes, 1);
    }
}

// Deferred writes that only statements naming "Amount" can see, and that
// follow the transaction levels themselves: a level rolled back drops them.
class DeferredAmountSeenByName : public DeferredAmount
{
public:
    // Notes the amount and the transaction level it was held at, then announces it. The level is
    // stored first, as the steps asked about afterwards compare against it.
    void hold(Database &db, double value)
    {
        amount = value;
        held = true;
        heldLevel = db.transactionLevel();
        db.writesDeferred();
    }
    // Clears the mark before it writes, so a call that arrives when nothing is held, or while the
    // update is running, writes nothing and is not counted.
    void flush(Database &database) override
    {
        if (std::exchange(held, false))
            DeferredAmount::flush(database);
    }
    // A plain search of the statement's text, with case counted. The statement a flush runs names
    // Amount as well, and the mark is cleared before it runs.
    bool mustFlushBefore(const QString &sql) override { return sql.contains(QStringLiteral("Amount")); }
    // Keeps the held value in step with the levels without writing it. A rollback of level 1 drops
    // what was held at level 1 or deeper; a commit of level 1 hands it down to level 0, while a
    // commit of level 2 leaves a value held at level 1 as it is. Returning false tells the
    // database that no flush is needed before the step.
    bool mustFlushBeforeStep(TransactionStep step, int level) override
    {
        steps.emplace_back(step, level);
        if (step == TransactionStep::Rollback && heldLevel >= level)
            held = false;
        if (step == TransactionStep::Commit && heldLevel >= level)
            heldLevel = level - 1;
        return false;
    }
    bool held = false;
    int heldLevel = 0;
    std::vector<std::pair<TransactionStep, int>> steps;
};

TEST_P(DatabaseTest, DeferredWritesWaitForTheStatementsThatCanSeeThem)
{
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1);
    auto writes = std::make_shared<DeferredAmountSeenByName>();
    db.installDeferredWrites(writes);
    // Held inside a level that commits, then inside one rolled back.
    m_workspace.beginTrans();
    writes->hold(db, 7);
    EXPECT_EQ(writes->heldLevel, 1);
    int read = 0;
    db.readRows(QStringLiteral("SELECT LineNumber FROM Lines"), {}, [&read](const RowValues &) { ++read; });
    // Writes to the same table and row but does not name Amount, so it runs with the amount still
    // held. The nested begin and commit after it do not force a flush either.
    db.execute(QStringLiteral("UPDATE Lines SET LineNumber = 1 WHERE TaskIndex = 'T'"));
    m_workspace.beginTrans();
    m_workspace.commitTrans();
    m_workspace.commitTrans();
    EXPECT_EQ(read, 1);
    EXPECT_EQ(writes->flushes, 0) << "no statement named what is held";
    // Held at level 1, the value was handed down to 0 when that level committed. It is still
    // unwritten at this point, and the next statement that names Amount writes it.
    EXPECT_EQ(writes->heldLevel, 0);
    EXPECT_EQ(storedAmount(db), 7);
    EXPECT_EQ(writes->flushes, 1);

    m_workspace.beginTrans();
    writes->hold(db, 9);
    // Drops the 9 held at this level, so the read that follows finds the 7 written before and the
    // number of flushes does not change.
    m_workspace.rollback();
    EXPECT_EQ(storedAmount(db), 7) << "dropped with its level";
    EXPECT_EQ(writes->flushes, 1);
    // A query run before reads them too.
    writes->hold(db, 11);
    EXPECT_EQ(storedAmount(db), 11);
    EXPECT_EQ(writes->flushes, 2);
    // The writer is asked at each step while something is pending.
    const std::vector<std::pair<TransactionStep, int>> steps{
        {TransactionStep::Begin, 2}, {TransactionStep::Commit, 2}, {TransactionStep::Commit, 1},
        {TransactionStep::Rollback, 1}};
    // The first begin is missing from the list because nothing was held yet, and so is the second
    // begin at level 1, which came after the flush. The four that remain are the steps taken while
    // a value was waiting.
    EXPECT_EQ(writes->steps, steps);
}

// Deferred renumbering of the lines of task "T" past line `last`: they move
// up by one. A seek may look before it, and keeps a row at or before `last`.
class DeferredRenumbering : public DeferredWrites, public SeekBeforeDeferredWrites
{
public:
    void flush(Database &database) override
    {
        ++flushes;
        database.execute(QStringLiteral("UPDATE Lines SET LineNumber = LineNumber - 1 WHERE LineNumber > ?"), {last});
    }
    bool mayLookBeforeFlush(const QString &table) override { return table == QLatin1String("Lines"); }
    bool rowUnaffected(const QString &, const QString &index, const Params &keys) override
    {
        return index == QLatin1String("ByTaskAndLine") && keys.size() == 2 && keys[1].toInt() <= last;
    }
    int last = 0;
    int flushes = 0;
};

TEST_P(DatabaseTest, ASeekReadsBeforeDeferredWritesOnlyWhatTheyLeaveAsItIs)
{
    Database db = createLines(m_workspace);
    const auto reset = [&db] {
        db.execute(QStringLiteral("DELETE FROM Lines"));
        for (int line : {1, 2, 4, 5})
            db.execute(QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber, Description) VALUES ('T', ?, ?)"),
                       {line, QStringLiteral("L%1").arg(line)});
    };
    auto writes = std::make_shared<DeferredRenumbering>();
    db.installDeferredWrites(writes);
    const bool looksFirst = GetParam() == TestEngine::File; // the server engine always flushes first
    // Line 3 was taken out: lines 4 and 5 wait to become 3 and 4.
    const struct
    {
        const char *seek;
        SeekComparison comparison;
        int line;
        const char *found;
        int flushesAfterSeek; // on the file engine
        const char *next;     // after a move to the next row
    } cases[] = {
        {"a row before the gap", SeekComparison::Equal, 2, "L2", 0, "L4"},
        {"the first row", SeekComparison::GreaterOrEqual, 1, "L1", 0, "L2"},
        {"a row moved up", SeekComparison::Equal, 3, "L4", 1, "L5"},
        {"the gap, looked for from below", SeekComparison::GreaterOrEqual, 3, "L4", 1, "L5"},
        {"past the last row", SeekComparison::Greater, 4, "", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seek);
        reset();
        Recordset lines = db.openTable(QStringLiteral("Lines"));
        lines.setIndex(QStringLiteral("ByTaskAndLine"));
        writes->last = 2;
        writes->flushes = 0;
        // The number of flushes is set back to 0 before this, so what is counted afterwards
        // belongs to the seek and the move of this case.
        db.writesDeferred();
        const bool found = lines.seek(c.comparison, {QStringLiteral("T"), c.line});
        EXPECT_EQ(found, *c.found != 0);
        if (looksFirst) {
            EXPECT_EQ(writes->flushes, c.flushesAfterSeek);
        }
        if (!found)
            continue;
        EXPECT_EQ(lines.value(u"Description").toString(), QLatin1String(c.found));
        lines.moveNext();
        EXPECT_EQ(writes->flushes, 1) << "a move reads after the writes";
        EXPECT_EQ(lines.value(u"Description").toString(), QLatin1String(c.next));
        // The lines must now run 1 to 4 without a gap; expected is raised once per row and ends at
        // 5, which also shows that four rows were read.
        int expected = 1;
        db.readRows(QStringLiteral("SELECT LineNumber FROM Lines ORDER BY LineNumber"), {},
                    [&expected](const RowValues &row) { EXPECT_EQ(row.value(0).toInt(), expected++); });
        EXPECT_EQ(expected, 5);
    }
}

TEST_P(DatabaseTest, DeferredWritesReachTheFileWhenItCloses)
{
    {
        Workspace workspace;
        Database db = createLines(workspace);
        addLine(db, QStringLiteral("T"), 1);
        auto writes = std::make_shared<DeferredAmount>();
        db.installDeferredWrites(writes);
        writes->amount = 3;
        db.writesDeferred();
        // Nothing has read the amount since the deferral, so the close is the last moment at which
        // it can be written. The block then ends the writing Workspace, and the file is read
        // through another one.
        db.close();
        EXPECT_EQ(writes->flushes, 1);
    }
    Database reopened = m_workspace.openDatabase(path());
    EXPECT_EQ(storedAmount(reopened), 3);
}

TEST_P(DatabaseTest, RowChangesListTheUpdatedRowsUntilTrackIsLost)
{
    Database db = createLines(m_workspace);
    for (int line = 1; line <= 3; ++line)
        addLine(db, QStringLiteral("T"), line);
    const QString lines = QStringLiteral("Lines");
    // The first call cannot know what happened before it, so it answers unknown and begins to keep
    // track. The cases below rely on that start.
    EXPECT_TRUE(db.takeRowChanges(lines).unknown); // the watch starts
    const struct
    {
        const char *change;
        std::function<void()> make;
        // Unknown means that the list cannot be trusted to be complete and the caller has to read
        // the table again. Updates are listed by row number; an insert, a table emptied or a
        // rollback give unknown.
        bool unknown;
        std::vector<qint64> rows;
    } cases[] = {
        {"nothing", [] {}, false, {}},
        {"two updates",
         [&] { db.execute(QStringLiteral("UPDATE Lines SET Kind = 1 WHERE LineNumber IN (1, 3)")); }, false, {1, 3}},
        {"another table only", [&] { db.execute(QStringLiteral("UPDATE kz_meta SET value = value")); }, false, {}},
        {"an insert", [&] { addLine(db, QStringLiteral("T"), 4); }, true, {}},
        {"a table emptied at once", [&] { db.execute(QStringLiteral("DELETE * FROM Lines")); }, true, {}},
        {"an update rolled back",
         [&] {
             // The case before this one emptied the table, so a row is added and that change is
             // taken first. What is left to report is then the update alone, and the guard, not
             // committed, undoes it as the action ends.
             addLine(db, QStringLiteral("T"), 1);
             db.takeRowChanges(lines);
             TransactionGuard guard(m_workspace);
             db.execute(QStringLiteral("UPDATE Lines SET Kind = 2"));
         },
         true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        const RowChanges changes = db.takeRowChanges(lines);
        EXPECT_EQ(changes.unknown, c.unknown);
        if (!c.unknown) {
            EXPECT_EQ(changes.updatedRows, c.rows);
        }
    }
}

// A text written in place is listed among the updated rows, and with its
// field among the writes of one field; a statement's update is not.
TEST_P(DatabaseTest, RowChangesTellTheFieldOfATextWrittenInPlace)
{
    if (onServer())
        GTEST_SKIP() << "the server writes every field by a statement";
    Database db = createLines(m_workspace);
    addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
    addLine(db, QStringLiteral("T"), 2, QStringLiteral("two"));
    db.execute(QStringLiteral("UPDATE Lines SET Notes = 'abcd'"));
    const QString table = QStringLiteral("Lines");
    db.takeRowChanges(table); // the watch starts
    TransactionGuard transaction(m_workspace);
    // An ordinary update in the same transaction, for comparison. It puts its row in the list of
    // updated rows but does not say which field was written.
    db.execute(QStringLiteral("UPDATE Lines SET Kind = 1 WHERE LineNumber = 2"));
    EXPECT_EQ(db.updateField(table, QStringLiteral("Notes"), QStringLiteral("wxyz"),
                             {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")}, {QStringLiteral("T"), 1}),
              1);
    const RowChanges changes = db.takeRowChanges(table);
    EXPECT_FALSE(changes.unknown);
    // Listed in the order of the writes, row 2 by the statement and then row 1 by its keys. Only
    // the second has an entry with its field.
    EXPECT_EQ(changes.updatedRows, (std::vector<qint64>{2, 1}));
    ASSERT_EQ(changes.fieldWrites.size(), 1u);
    EXPECT_EQ(changes.fieldWrites[0].first, 1);
    EXPECT_EQ(changes.fieldWrites[0].second, QStringLiteral("Notes"));
    // Taking the changes empties them, so the second call has nothing to report.
    EXPECT_TRUE(db.takeRowChanges(table).fieldWrites.empty());
    transaction.commit();
}

// A field written by the keys of its records leaves the file, a recordset
// already on the record, the table's watch and its triggers as the UPDATE
// statement itself leaves them, however the engine writes it.
TEST_P(DatabaseTest, AFieldWrittenByItsKeysReadsAsTheUpdateStatementLeavesIt)
{
    // With 15 letters and 30 bytes this makes a telling partner for the 30 letters x tried below:
    // a check by bytes would call the two equal in size, while the field's limit of 20 letters
    // refuses the new one.
    const QString accents = QString(15, QChar(0xE9)); // 15 characters, 30 bytes in UTF-8
    const QStringList taskAndLine = {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")};
    const struct
    {
        const char *name;
        QString field;
        Value value;
        QStringList keys;
        Params keyValues;
        bool rolledBack = false;
        bool fileOnly = false;
        // Run before the watch begins; it sets up a trigger or an index on an expression. Either
        // depends on the field being written by way of a statement, so a write that went straight
        // to the stored bytes would leave the counter or the index behind.
        std::function<void(Database &)> before = {};
    } cases[] = {
        {"a text of the same size", "Notes", QStringLiteral("wxyz"), taskAndLine, {"T", 1}},
        {"a longer text", "Notes", QStringLiteral("wxyz and more"), taskAndLine, {"T", 1}},
        {"a shorter text", "Notes", QStringLiteral("w"), taskAndLine, {"T", 1}},
        {"a text where there was none", "Notes", QStringLiteral("wxyz"), taskAndLine, {"U", 1}},
        {"no text", "Notes", Value(), taskAndLine, {"T", 1}},
        {"a number's text of the same size", "Notes", QStringLiteral("1234"), taskAndLine, {"T", 1}},
        {"the same size in other characters", "Notes", QStringLiteral("abc"), taskAndLine, {"T", 2}},
        {"a text over bytes of the same size", "Blob", QStringLiteral("wxyz"), taskAndLine, {"T", 1}},
        {"an indexed field", "Description", QStringLiteral("uno"), taskAndLine, {"T", 1}},
        {"a field whose size is checked", "Description", QString(30, QLatin1Char('x')), taskAndLine, {"T", 2}},
        {"two records of one key", "Notes", QStringLiteral("wxyz"), {QStringLiteral("TaskIndex")}, {"T"}},
        {"no record", "Notes", QStringLiteral("wxyz"), taskAndLine, {"T", 9}},
        {"a number by its keys", "Kind", 5, taskAndLine, {"T", 1}},
        {"rolled back", "Notes", QStringLiteral("wxyz"), taskAndLine, {"T", 1}, true},
        {"a trigger on every update of the table", "Notes", QStringLiteral("wxyz"), taskAndLine, {"T", 1}, false, true,
         [](Database &db) {
             db.execute(QStringLiteral("CREATE TRIGGER Counted AFTER UPDATE ON Lines BEGIN "
                                       "UPDATE Lines SET Kind = Kind + 1 WHERE rowid = NEW.rowid; END"));
         }},
        {"a trigger on the field", "Notes", QStringLiteral("wxyz"), taskAndLine, {"T", 1}, false, true,
         [](Database &db) {
             db.execute(QStringLiteral("CREATE TRIGGER Counted AFTER UPDATE OF Notes ON Lines BEGIN "
                                       "UPDATE Lines SET Kind = Kind + 1 WHERE rowid = NEW.rowid; END"));
         }},
        {"an index on an expression of the field", "Notes", QStringLiteral("wxyz"), taskAndLine, {"T", 1}, false, true,
         [](Database &db) { db.execute(QStringLiteral("CREATE INDEX ByNotes ON Lines (upper(Notes))")); }},
    };
    int file = 0;
    for (const auto &c : cases) {
        if (c.fileOnly && onServer())
            continue;
        SCOPED_TRACE(c.name);
        // [0] written by updateField, [1] by the statement.
        QStringList outcome[2];
        // Each way gets a new database prepared in the same manner, so their outcomes can be
        // compared as a whole. What is noted are the rows written or the error, the changes
        // listed, the recordset's value and the table's content.
        for (int way = 0; way < 2; ++way) {
            Database db = createLines(m_workspace, QStringLiteral("field%1.db").arg(++file));
            addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
            addLine(db, QStringLiteral("T"), 2, accents);
            addLine(db, QStringLiteral("U"), 1, QStringLiteral("three"));
            db.execute(QStringLiteral("UPDATE Lines SET Notes = 'abcd', Blob = ?, Kind = 1 WHERE TaskIndex = 'T'"),
                       {QByteArray("wxyz")});
            // Gives T 2 the text aé, which is two letters in three bytes. The case that writes
            // "abc" over it keeps the number of bytes and changes the number of letters.
            db.execute(QStringLiteral("UPDATE Lines SET Notes = ? WHERE TaskIndex = 'T' AND LineNumber = 2"),
                       {QString(QLatin1Char('a')) + QChar(0xE9)});
            if (c.before)
                c.before(db);
            QStringList &seen = outcome[way];
            const QString table = QStringLiteral("Lines");
            db.takeRowChanges(table); // the watch starts
            std::optional<TransactionGuard> transaction(std::in_place, m_workspace);
            db.execute(QStringLiteral("UPDATE Lines SET Kind = Kind WHERE TaskIndex = 'U'")); // the transaction writes
            // Clears what the statement above added to the watch, so that only the write under
            // test is compared.
            db.takeRowChanges(table);
            Recordset onRecord = db.openTable(table);
            onRecord.setIndex(QStringLiteral("ByTaskAndLine"));
            EXPECT_TRUE(onRecord.seek(SeekComparison::Equal, {QStringLiteral("T"), 1}));
            // Reads the field before it is written, so the recordset has an old value that it must
            // not show afterwards.
            onRecord.value(c.field);
            const quint64 generation = db.writeGeneration();
            const quint64 writes = db.tableWriteCount(table);
            int written = 0;
            try {
                written = way == 0 ? db.updateField(table, c.field, c.value, c.keys, c.keyValues)
                                   : db.execute(fieldUpdateSql(table, c.field, c.keys), Params{c.value} + c.keyValues);
                seen << QStringLiteral("written %1").arg(written);
            } catch (const Error &error) {
                seen << QStringLiteral("error %1").arg(error.number());
            }
            // Holds even when the write failed or matched no record. The count of the table,
            // checked next, is required to move only if a row was written.
            EXPECT_GT(db.writeGeneration(), generation);
            if (written > 0) {
                EXPECT_GT(db.tableWriteCount(table), writes);
            }
            const RowChanges changes = db.takeRowChanges(table);
            seen << QStringLiteral("rows %1:").arg(changes.unknown ? QStringLiteral("unknown") : QString());
            for (qint64 row : changes.updatedRows)
                seen.last() += QStringLiteral(" %1").arg(row);
            seen << QStringLiteral("recordset: %1").arg(onRecord.value(c.field).toString());
            if (!c.rolledBack)
                transaction->commit();
            transaction.reset();
            // Three orders read the same rows by different routes: the task and line, the
            // description, and the expression that one of the cases has an index on. An index that
            // was not brought up to date could then give rows in a different order.
            for (const char *order : {"TaskIndex, LineNumber", "Description, TaskIndex", "upper(Notes), TaskIndex"}) {
                db.readRows(QStringLiteral("SELECT * FROM Lines ORDER BY %1").arg(QLatin1String(order)), {},
                            [&seen](const RowValues &row) {
                                QString line;
                                for (int i = 0; i < row.count(); ++i) {
                                    const Value value = row.value(i);
                                    // The kind's number goes in with the text, so a text stored in
                                    // a binary field is told apart from bytes with the same
                                    // letters.
                                    line += QStringLiteral("%1:%2|").arg(int(value.kind()))
                                                .arg(value.kind() == Value::Kind::Binary ? QString::fromLatin1(value.toByteArray().toHex())
                                                                                         : value.toString());
                                }
                                seen << line;
                            });
            }
        }
        EXPECT_EQ(outcome[0], outcome[1]);
    }
    // Names that are not plain names are refused before anything is run.
    Database db = createLines(m_workspace, QStringLiteral("names.db"));
    // Table and field names go into the statement as they are and cannot be bound like values, so
    // each name is checked first. The last line shows that the table is still there after both
    // attempts.
    EXPECT_EQ(errorNumberOf([&] { db.updateField(QStringLiteral("Lines; DROP TABLE Lines"), QStringLiteral("Notes"), 1,
                                                 {QStringLiteral("TaskIndex")}, {QStringLiteral("T")}); }),
              engine::kSyntaxError);
    EXPECT_EQ(errorNumberOf([&] { db.updateField(QStringLiteral("Lines"), QStringLiteral("Notes = 1 --"), 1,
                                                 {QStringLiteral("TaskIndex")}, {QStringLiteral("T")}); }),
              engine::kSyntaxError);
    EXPECT_TRUE(db.hasTable(QStringLiteral("Lines")));
}

// Runs of fields written by their keys in one transaction, between the
// statements, nested transactions, recordset edits and definitions that may
// come between two of them, leave the file as the UPDATE statements would,
// and the transaction commits or rolls back as usual.
TEST_P(DatabaseTest, RunsOfFieldsWrittenByTheirKeysLeaveTheFileAsTheStatementsWould)
{
    const QString table = QStringLiteral("Lines");
    const QString notes = QStringLiteral("Notes");
    const QStringList taskAndLine = {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")};
    using Step = std::function<void(Database &, bool byField)>;
    // Makes one step that writes a field either by its keys or by the statement, as the caller
    // asks when it runs. The captures are copies, since the step outlives the call that made it
    // and its arguments.
    const auto write = [&](const QString &field, const Value &value, const QString &task, int line) -> Step {
        return [=](Database &db, bool byField) {
            if (byField)
                db.updateField(table, field, value, taskAndLine, {task, line});
            else
                db.execute(fieldUpdateSql(table, field, taskAndLine), {value, task, line});
        };
    };
    // Two writes in a nested level that is left without a commit, so both are undone. Whatever was
    // kept open from the write before the level must not be used as if those writes had lasted.
    const Step nestedRolledBack = [&](Database &db, bool byField) {
        TransactionGuard nested(m_workspace);
        write(notes, QStringLiteral("zzzz"), QStringLiteral("T"), 2)(db, byField);
        write(notes, QStringLiteral("yyyy"), QStringLiteral("T"), 1)(db, byField);
    };
    const Step nestedCommitted = [&](Database &db, bool byField) {
        TransactionGuard nested(m_workspace);
        write(notes, QStringLiteral("kkkk"), QStringLiteral("T"), 2)(db, byField);
        nested.commit();
    };
    // Writes the same field of the same record, together with another one, by an ordinary
    // statement. A write by keys that follows must not start from the text or the place it knew
    // before.
    const Step statement = [](Database &db, bool) {
        db.execute(QStringLiteral("UPDATE Lines SET Notes = 'qrst', Kind = 7 WHERE TaskIndex = 'T' AND LineNumber = 1"));
    };
    const Step edited = [&](Database &db, bool) {
        Recordset lines = db.openTable(table);
        lines.setIndex(QStringLiteral("ByTaskAndLine"));
        ASSERT_TRUE(lines.seek(SeekComparison::Equal, {QStringLiteral("T"), 2}));
        lines.edit();
        // Adds one character, so the text grows from four to five and the stored record changes
        // its size between two writes of four letters.
        lines.setValue(notes, lines.value(notes).toString() + QStringLiteral("!"));
        lines.update();
    };
    const Step defined = [&](Database &db, bool) {
        TableDef other = linesTable();
        other.name = QStringLiteral("Other");
        db.createTable(other);
    };
    const Step read = [&](Database &db, bool) {
        int count = 0;
        db.readRows(QStringLiteral("SELECT Notes FROM Lines"), {}, [&count](const RowValues &) { ++count; });
        EXPECT_EQ(count, 3);
    };
    const struct
    {
        const char *name;
        std::vector<Step> steps;
        bool committed = true;
    } cases[] = {
        {"one record after another", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1),
                                      write(notes, QStringLiteral("wxyz"), QStringLiteral("U"), 1),
                                      write(notes, QStringLiteral("mnop"), QStringLiteral("T"), 1), read,
                                      write(notes, QStringLiteral("uvwx"), QStringLiteral("T"), 1)}},
        {"rolled back", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1),
                         write(notes, QStringLiteral("wxyz"), QStringLiteral("U"), 1)}, false},
        {"a statement between", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1), statement,
                                 write(notes, QStringLiteral("mnop"), QStringLiteral("T"), 1)}},
        {"nested transactions", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1), nestedRolledBack,
                                 write(notes, QStringLiteral("mnop"), QStringLiteral("T"), 1), nestedCommitted,
                                 write(notes, QStringLiteral("abcd"), QStringLiteral("U"), 1)}},
        {"a recordset's edit between", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 2), edited,
                                        write(notes, QStringLiteral("mnop"), QStringLiteral("T"), 1),
                                        write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 2)}},
        {"another field between", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1),
                                   write(QStringLiteral("Description"), QStringLiteral("un"), QStringLiteral("T"), 1),
                                   write(notes, QStringLiteral("mnop"), QStringLiteral("U"), 1),
                                   write(QStringLiteral("Description"), QStringLiteral("deux"), QStringLiteral("T"), 1),
                                   write(notes, QStringLiteral("ijkl"), QStringLiteral("U"), 1)}},
        {"a table made between", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1), defined,
                                  write(notes, QStringLiteral("mnop"), QStringLiteral("U"), 1)}},
        {"a longer text, then the same size", {write(notes, QStringLiteral("wxyz"), QStringLiteral("T"), 1),
                                               write(notes, QStringLiteral("a longer text"), QStringLiteral("U"), 1),
                                               write(notes, QStringLiteral("b longer text"), QStringLiteral("U"), 1)}},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList outcome[2];
        for (int way = 0; way < 2; ++way) {
            Database db = createLines(m_workspace, QStringLiteral("run%1.db").arg(++file));
            addLine(db, QStringLiteral("T"), 1, QStringLiteral("one"));
            addLine(db, QStringLiteral("T"), 2, QStringLiteral("two"));
            addLine(db, QStringLiteral("U"), 1, QStringLiteral("three"));
            db.execute(QStringLiteral("UPDATE Lines SET Notes = 'abcd', Blob = ?"), {QByteArray("wxyz")});
            {
                TransactionGuard transaction(m_workspace);
                // Makes the transaction a writing one before the first step, so that the field
                // writes meet the same state in both ways.
                db.execute(QStringLiteral("UPDATE Lines SET Kind = Kind WHERE TaskIndex = 'U'")); // the transaction writes
                // The first way writes fields by their keys, the second by statements; steps that
                // do not depend on the choice simply ignore the flag.
                for (const Step &step : c.steps)
                    step(db, way == 0);
                if (c.committed)
                    transaction.commit();
            }
            QStringList &seen = outcome[way];
            db.readRows(QStringLiteral("SELECT * FROM Lines ORDER BY TaskIndex, LineNumber"), {},
                        [&seen](const RowValues &row) {
                            QString line;
                            for (int i = 0; i < row.count(); ++i) {
                                const Value value = row.value(i);
                                line += QStringLiteral("%1:%2|").arg(int(value.kind()))
                                            .arg(value.kind() == Value::Kind::Binary ? QString::fromLatin1(value.toByteArray().toHex())
                                                                                     : value.toString());
                            }
                            seen << line;
                        });
            seen << QStringLiteral("tables: %1").arg(db.hasTable(QStringLiteral("Other")));
            // The file takes a new transaction and a change of definition afterwards.
            db.execute(QStringLiteral("CREATE TABLE Later (x INTEGER)"));
            db.close();
        }
        EXPECT_EQ(outcome[0], outcome[1]);
    }
}

TEST_P(DatabaseTest, APrimaryKeyRefusesNullOnInsertAndOnUpdatesOfItsFields)
{
    TableDef table = linesTable();
    table.name = QStringLiteral("Keyed");
    // The same two fields as the ordinary index, now flagged as primary as well as unique. The
    // unique index alone lets a Null line in, as the walks above show; the primary key does not.
    table.indexes = {{QStringLiteral("PrimaryKey"), {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")}, true, true}};
    Database db = m_workspace.createDatabase(path());
    db.createTable(table);
    db.execute(QStringLiteral("INSERT INTO Keyed (TaskIndex, LineNumber) VALUES ('T', 1)"));
    const struct
    {
        const char *sql;
        int error; // 0: accepted
    } cases[] = {
        {"INSERT INTO Keyed (TaskIndex, LineNumber) VALUES ('T', NULL)", 3058},
        {"UPDATE Keyed SET LineNumber = NULL", 3058},
        {"UPDATE Keyed SET TaskIndex = NULL, Amount = 1", 3058},
        {"UPDATE Keyed SET Amount = 2", 0},
        {"UPDATE Keyed SET LineNumber = 2", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorNumberOf([&] { db.execute(QString::fromLatin1(c.sql)); }), c.error);
        // A refused statement leaves nothing behind.
        Recordset nulls = db.openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Keyed WHERE TaskIndex IS NULL OR LineNumber IS NULL"), {},
            RecordsetType::Snapshot);
        EXPECT_EQ(nulls.value(0).toInt(), 0);
    }
    Recordset rows = db.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Keyed"), {}, RecordsetType::Snapshot);
    // The refused insert must not have added its row, so the single one from the start is left.
    EXPECT_EQ(rows.value(0).toInt(), 1);
}
