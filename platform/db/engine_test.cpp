// What both engines must do alike beyond the recordsets: the text order, the
// folder operations; and what only a server can do to a client (go away).
#include "platform/db/database.h"
#include "platform/db/database_p.h"
#include "platform/db/location.h"
#include "platform/db/server_p.h"
#include "platform/db/test_support.h"
#include "platform/db/text_compare.h"
#include "platform/text/collation.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace kz::db;

namespace {

int errorNumberOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.number();
    }
    return 0;
}

TableDef wordsTable()
{
    TableDef table;
    table.name = QStringLiteral("Words");
    table.fields = {textField(QStringLiteral("Word"), 50), numberField(QStringLiteral("Number"), FieldType::Long)};
    table.indexes = {{QStringLiteral("ByWord"), {QStringLiteral("Word")}, false, false}};
    return table;
}

// A code and its number, each unique.
TableDef codesTable()
{
    TableDef table;
    table.name = QStringLiteral("Codes");
    table.fields = {textField(QStringLiteral("Code"), 10), numberField(QStringLiteral("Number"), FieldType::Long)};
    table.indexes = {{QStringLiteral("PrimaryKey"), {QStringLiteral("Code")}, true, true},
                     {QStringLiteral("ByNumber"), {QStringLiteral("Number")}, false, true}};
    return table;
}

class EngineBehaviourTest : public EngineTest
{
protected:
    Workspace m_workspace;
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineBehaviourTest, engines(), engineName);

// Names of every length up to past two words, each differing from others
// in one unit at any place: each is found at its own ordinal, as spelt or in
// another case, read after read (the names asked lately compare as bytes).
TEST(FieldLookupTest, EachNameIsFoundAtItsOwnOrdinalWhateverItsLength)
{
    QStringList names;
    for (int length = 1; length <= 19; ++length) {
        const QString base = QStringLiteral("abcdefghijklmnopqrs").left(length);
        names << base;
        for (int at = 0; at < length; ++at)
            names << QString(base).replace(at, 1, QLatin1Char('z'));
    }
    QList<FieldDef> fields;
    for (const QString &name : std::as_const(names))
        fields.append(numberField(name, FieldType::Long));
    FieldLookup lookup;
    lookup.build(fields);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(lookup.find(names[i]), i) << names[i].toStdString();
            EXPECT_EQ(lookup.find(names[i].toUpper()), i) << names[i].toStdString();
        }
    EXPECT_EQ(lookup.find(u"zz"), -1);
    EXPECT_EQ(lookup.find(u""), -1);
}

// A loop asks its names in one order row after row, and the name after the
// last one found is tried first: asked in other orders, or through one
// buffer whose text changes in place between asks, each name is still found
// by its own text, and a name of no field by none.
TEST(FieldLookupTest, ANameIsFoundByItsTextWhateverWasAskedBefore)
{
    const QStringList names = {QStringLiteral("Task"), QStringLiteral("Line"), QStringLiteral("Lime"),
                               QStringLiteral("Description"), QStringLiteral("Quantity"), QStringLiteral("Price")};
    QList<FieldDef> fields;
    for (const QString &name : names)
        fields.append(numberField(name, FieldType::Long));
    FieldLookup lookup;
    lookup.build(fields);
    const std::vector<std::vector<int>> orders = {{0, 1, 3, 4}, {0, 1, 3, 4}, {4, 3, 1, 0}, {1, 2, 1, 2}, {2, 1, 5, 0},
                                                  {0, 1, 3, 4}, {0, 2, 3, 4}, {0, 1, 3, 4}};
    QString buffer(4, QLatin1Char(' ')); // its own, written in place
    const QChar *const place = buffer.constData();
    const auto spell = [&](QStringView text) {
        for (qsizetype k = 0; k < text.size(); ++k)
            buffer[k] = text[k];
        ASSERT_EQ(buffer.constData(), place);
    };
    for (int round = 0; round < 2; ++round)
        for (const std::vector<int> &order : orders)
            for (int i : order) {
                EXPECT_EQ(lookup.find(names[i]), i) << names[i].toStdString();
                if (names[i].size() != buffer.size())
                    continue;
                spell(names[i]);
                EXPECT_EQ(lookup.find(buffer), i) << names[i].toStdString();
                spell(u"Lint");
                EXPECT_EQ(lookup.find(buffer), -1);
                spell(names[i].toLower());
                EXPECT_EQ(lookup.find(buffer), i) << names[i].toStdString();
            }
}

// Texts of a key that differ in one character at any place, of lengths
// around the words the rows' cells are compared by, walk in the order of
// compareText() whatever order they were written in.
TEST_P(EngineBehaviourTest, KeysDifferingAtAnyPlaceWalkInTheirOrder)
{
    QStringList words;
    for (int length : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 25}) {
        const QString base = QStringLiteral("mmmmmmmmmmmmmmmmmmmmmmmmm").left(length);
        words << base;
        for (int at = 0; at < length; ++at) {
            words << QString(base).replace(at, 1, QLatin1Char('a'));
            words << QString(base).replace(at, 1, QLatin1Char('z'));
        }
    }
    // Written in an order unlike the key's: each word's row number tells
    // nothing of its place.
    QStringList written = words;
    std::reverse(written.begin(), written.end());
    std::rotate(written.begin(), written.begin() + written.size() / 3, written.end());
    Database db = m_workspace.createDatabase(path());
    db.createTable(wordsTable());
    for (int i = 0; i < written.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"), {written[i], i});
    QStringList expected = words;
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return kz::text::compareText(a, b) < 0; });
    QStringList walked;
    Recordset table = db.openTable(QStringLiteral("Words"));
    table.setIndex(QStringLiteral("ByWord"));
    for (table.moveFirst(); !table.eof(); table.moveNext())
        walked << table.value(u"Word").toString();
    EXPECT_EQ(walked, expected);
}

// The text order of indexes, ORDER BY and "=" is compareText()'s on both
// engines: case-blind, accents as a tie-break, ligatures as two letters.
TEST_P(EngineBehaviourTest, TextsOrderAndCompareAsTheSuiteDoes)
{
    const QStringList words = {
        QStringLiteral("Béton"),   QStringLiteral("bois"),   QStringLiteral("BOIS"),   QStringLiteral("élan"),
        QStringLiteral("Elan"),    QStringLiteral("ete"),    QStringLiteral("été"),    QStringLiteral("Étage"),
        QStringLiteral("f"),       QStringLiteral("œuvre"),  QStringLiteral("oeuvrer"), QStringLiteral("Straße"),
        QStringLiteral("strasse"), QStringLiteral("æther"),  QStringLiteral("aether"), QStringLiteral("a b"),
        QStringLiteral("ab"),      QStringLiteral("tube 12"), QStringLiteral("Tube 2"), QStringLiteral("zinc"),
        QStringLiteral("Ça"),      QStringLiteral("ca"),     QStringLiteral("cb"),     QStringLiteral("Öl"),
    };
    Database db = m_workspace.createDatabase(path());
    db.createTable(wordsTable());
    for (int i = 0; i < words.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"), {words[i], i});

    // A server older than version 16 cannot tailor its order: there æ and ß
    // differ from ae and ss by a tie-break, as accents do.
    bool untailored = false;
    if (onServer()) {
        Recordset version = db.openRecordset(QStringLiteral("SELECT current_setting('server_version_num') AS v"), {},
                                             RecordsetType::Snapshot);
        untailored = version.value(0).toString().toInt() < 160000;
    }
    const auto compare = [untailored](const QString &a, const QString &b) {
        if (const int c = kz::text::compareText(a, b); c != 0 || !untailored)
            return c;
        const auto ligatures = [](QString text) {
            return text.replace(QStringLiteral("æ"), QStringLiteral("ae~")).replace(QStringLiteral("ß"), QStringLiteral("ss~"));
        };
        return kz::text::compareText(ligatures(a), ligatures(b));
    };
    // Words equal under the order keep their insertion order (the row number).
    QStringList expected = words;
    std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) { return compare(a, b) < 0; });
    QStringList byIndex;
    Recordset table = db.openTable(QStringLiteral("Words"));
    table.setIndex(QStringLiteral("ByWord"));
    for (table.moveFirst(); !table.eof(); table.moveNext())
        byIndex << table.value(u"Word").toString();
    // A table recordset orders by compareText() itself, on both engines.
    QStringList byCompareText = words;
    std::stable_sort(byCompareText.begin(), byCompareText.end(),
                     [](const QString &a, const QString &b) { return kz::text::compareText(a, b) < 0; });
    EXPECT_EQ(byIndex, byCompareText);

    QStringList byQuery;
    Recordset sorted = db.openRecordset(QStringLiteral("SELECT Word FROM Words ORDER BY Word, Number"), {}, RecordsetType::Snapshot);
    for (; !sorted.eof(); sorted.moveNext())
        byQuery << sorted.value(0).toString();
    EXPECT_EQ(byQuery, expected);

    const struct { const char *a, *b; bool equal; } pairs[] = {
        {"bois", "BOIS", true},   {"élan", "ÉLAN", true},     {"élan", "elan", false},
        {"œuvre", "OEUVRE", true}, {"straße", "STRASSE", true}, {"æther", "aether", true},
        {"ab", "a b", false},
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(std::string(pair.a) + " / " + pair.b);
        const int rows = db.openRecordset(QStringLiteral("SELECT Word FROM Words WHERE Word = ?"), {QString::fromUtf8(pair.a)},
                                          RecordsetType::Snapshot).recordCount();
        const int matching = int(std::count_if(words.begin(), words.end(), [&](const QString &word) {
            return compare(word, QString::fromUtf8(pair.a)) == 0;
        }));
        EXPECT_EQ(rows, matching);
        EXPECT_EQ(kz::text::compareText(QString::fromUtf8(pair.a), QString::fromUtf8(pair.b)) == 0, pair.equal);
    }
    // Jet's LIKE through the layer's function, the same on both.
    const int like = db.openRecordset(QStringLiteral("SELECT Word FROM Words WHERE ") + jetLikeCondition(QStringLiteral("Word")),
                                      {QStringLiteral("b*")}, RecordsetType::Snapshot).recordCount();
    EXPECT_EQ(like, 3);
}

// A sort too large for the engine's sort memory (sorted in parts, on helper
// threads on a file) gives the same order as a small one: the collation's,
// then the tie-break field.
TEST_P(EngineBehaviourTest, ASortLargerThanItsMemoryKeepsTheTextOrder)
{
    const QStringList stems = {QStringLiteral("Élan"), QStringLiteral("elan"), QStringLiteral("ÉLAN"), QStringLiteral("Béton"),
                               QStringLiteral("beton"), QStringLiteral("bois"), QStringLiteral("BOIS"), QStringLiteral("zinc")};
    const QString filler = QStringLiteral(" tube cuivre écroui, coude à souder, manchon réduit").repeated(3);
    constexpr int kRows = 24000, kPerStatement = 400;
    std::vector<std::pair<QString, int>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.emplace_back(stems[(i * 7) % stems.size()] + QString::number((i * 7919) % 997) + filler, i);

    TableDef table = wordsTable();
    table.fields[0].size = 255;
    Database db = m_workspace.createDatabase(path());
    db.createTable(table);
    QStringList marks;
    for (int i = 0; i < kPerStatement; ++i)
        marks << QStringLiteral("(?, ?)");
    const QString insert = QStringLiteral("INSERT INTO Words (Word, Number) VALUES ") + marks.join(QLatin1String(", "));
    {
        TransactionGuard guard(m_workspace);
        for (int first = 0; first < kRows; first += kPerStatement) {
            Params values;
            for (int i = first; i < first + kPerStatement; ++i)
                values << rows[size_t(i)].first << rows[size_t(i)].second;
            db.execute(insert, values);
        }
        guard.commit();
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        if (const int c = kz::text::compareText(a.first, b.first))
            return c < 0;
        return a.second < b.second;
    });
    std::vector<std::pair<QString, int>> read;
    read.reserve(kRows);
    db.readRows(QStringLiteral("SELECT Word, Number FROM Words ORDER BY Word, Number"), {},
                [&](const RowValues &row) { read.emplace_back(row.value(0).toString(), int(row.value(1).toLongLong())); });
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(read[i], rows[i]) << "at row " << i;
}

// The folder operations of the price databases: list, create, copy, rename,
// compact and delete, whatever the folder is.
TEST_P(EngineBehaviourTest, FolderOperationsActOnTheDatabasesOfAFolder)
{
    const auto names = [this] { return listDatabases(folder(), {QStringLiteral("*.mdb")}); };
    m_workspace.createDatabase(path(QStringLiteral("Prices.mdb"))).createTable(wordsTable());
    m_workspace.createDatabase(path(QStringLiteral("Groups.MDB"))).close();
    m_workspace.createDatabase(path(QStringLiteral("notes.txt"))).close();
    const struct
    {
        const char *step;
        std::function<void()> act;
        QStringList listed;
    } steps[] = {
        {"created", [] {}, {QStringLiteral("Groups.MDB"), QStringLiteral("Prices.mdb")}},
        {"copied", [&] { copyDatabase(path(QStringLiteral("Prices.mdb")), path(QStringLiteral("Copy.mdb"))); },
         {QStringLiteral("Copy.mdb"), QStringLiteral("Groups.MDB"), QStringLiteral("Prices.mdb")}},
        {"renamed", [&] { renameDatabase(path(QStringLiteral("Copy.mdb")), path(QStringLiteral("Renamed.mdb"))); },
         {QStringLiteral("Groups.MDB"), QStringLiteral("Prices.mdb"), QStringLiteral("Renamed.mdb")}},
        {"compacted", [&] { compactDatabase(path(QStringLiteral("Renamed.mdb"))); },
         {QStringLiteral("Groups.MDB"), QStringLiteral("Prices.mdb"), QStringLiteral("Renamed.mdb")}},
        {"deleted", [&] { removeDatabase(path(QStringLiteral("Groups.MDB"))); },
         {QStringLiteral("Prices.mdb"), QStringLiteral("Renamed.mdb")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_EQ(names(), step.listed);
    }
    EXPECT_TRUE(databaseExists(path(QStringLiteral("Renamed.mdb"))));
    EXPECT_FALSE(databaseExists(path(QStringLiteral("Groups.MDB"))));
    Database renamed = m_workspace.openDatabase(path(QStringLiteral("Renamed.mdb")));
    EXPECT_TRUE(renamed.hasTable(QStringLiteral("Words")));
    // An open database is not compacted under its users.
    EXPECT_EQ(errorNumberOf([&] { compactDatabase(path(QStringLiteral("Renamed.mdb"))); }), engine::kFileInUse);
    removeDatabase(path(QStringLiteral("Missing.mdb"))); // nothing to delete is no error
}

// A database its users keep open and go on writing is copied as it stood:
// the rows committed before are in the copy with the table's fields and
// indexes, a transaction still open elsewhere is not, and the users are not
// stopped. The copy is a database of its own, written and read as any.
TEST_P(EngineBehaviourTest, ADatabaseInUseIsCopiedAsItsCommittedRowsStood)
{
    const QString source = path(QStringLiteral("Prices.mdb")), copy = path(QStringLiteral("Copy.mdb"));
    Database mine = m_workspace.createDatabase(source);
    mine.createTable(wordsTable());
    for (int i = 1; i <= 3; ++i)
        mine.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"), {QStringLiteral("w%1").arg(i), i});
    const TableDef codes = codesTable();
    mine.createTable(codes);
    mine.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('a', 1), ('b', 2)"));
    m_workspace.createDatabase(copy).close(); // an older copy under that name is replaced
    Workspace other;
    Database theirs = other.openDatabase(source);
    {
        TransactionGuard pending(other);
        theirs.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('pending', 9)"));
        snapshotDatabase(source, copy);
        pending.commit();
    }
    mine.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('after', 10)"));
    Workspace reader;
    Database copied = reader.openDatabase(copy);
    const auto words = [](Database &db) {
        QStringList read;
        db.readRows(QStringLiteral("SELECT Word FROM Words ORDER BY Word"), {}, [&read](const RowValues &row) { read << row.value(0).toString(); });
        return read;
    };
    EXPECT_EQ(words(copied), (QStringList{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")}));
    const TableDef def = copied.tableDef(QStringLiteral("Words"));
    EXPECT_EQ(def.fields.size(), 2);
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_EQ(def.indexes[0].name, QStringLiteral("ByWord"));
    copied.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('w0', 0)"));
    Recordset table = copied.openTable(QStringLiteral("Words"));
    table.setIndex(QStringLiteral("ByWord"));
    table.moveFirst();
    EXPECT_EQ(table.value(0).toString(), QStringLiteral("w0"));
    EXPECT_EQ(words(mine).size(), 5);
    // Its keys still refuse a second row of a code or number; other rows go in.
    EXPECT_EQ(errorNumberOf([&] { copied.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('a', 3)")); }),
              engine::kDuplicateKey);
    EXPECT_EQ(errorNumberOf([&] { copied.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('c', 2)")); }),
              engine::kDuplicateKey);
    copied.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('c', 3)"));
    EXPECT_EQ(copied.tableDef(QStringLiteral("Codes")).indexes, codes.indexes);
    // A text too long for its field is refused in the copy as in the source.
    EXPECT_EQ(errorNumberOf([&] { copied.execute(QStringLiteral("INSERT INTO Words (Word) VALUES (?)"), {QString(51, QLatin1Char('x'))}); }),
              errorNumberOf([&] { mine.execute(QStringLiteral("INSERT INTO Words (Word) VALUES (?)"), {QString(51, QLatin1Char('x'))}); }));
}

// A table of many pages, in use, is copied whole (on a server in slices of
// its pages read side by side): every row once, its unique index, and row
// numbers and index names going on from the source's in the copy.
TEST_P(EngineBehaviourTest, ALargeTableInUseIsCopiedWholeAndGoesOnInTheCopy)
{
    const QString source = path(QStringLiteral("Notes.mdb")), copy = path(QStringLiteral("NotesCopy.mdb"));
    constexpr int kRows = 3000;
    const QString text(240, QLatin1Char('n'));
    Database mine = m_workspace.createDatabase(source);
    TableDef notes;
    notes.name = QStringLiteral("Notes");
    notes.fields = {numberField(QStringLiteral("Number"), FieldType::Long), textField(QStringLiteral("Note"), 250)};
    notes.indexes = {{QStringLiteral("ByNumber"), {QStringLiteral("Number")}, false, true}};
    mine.createTable(notes);
    {
        TransactionGuard filling(m_workspace);
        for (int first = 0; first < kRows + 10; first += 100) {
            QStringList rows;
            for (int n = first; n < first + 100; ++n)
                rows << QStringLiteral("(%1, '%2')").arg(n).arg(text + QString::number(n));
            mine.execute(QStringLiteral("INSERT INTO Notes (Number, Note) VALUES ") + rows.join(QLatin1Char(',')));
        }
        filling.commit();
    }
    mine.execute(QStringLiteral("DELETE FROM Notes WHERE Number >= ?"), {kRows}); // the last row numbers are gone
    Workspace other;
    Database theirs = other.openDatabase(source);
    snapshotDatabase(source, copy);

    Workspace reader;
    Database copied = reader.openDatabase(copy);
    std::vector<int> numbers;
    int wrongNotes = 0;
    copied.readRows(QStringLiteral("SELECT Number, Note FROM Notes ORDER BY Number"), {}, [&](const RowValues &row) {
        numbers.push_back(row.value(0).toInt());
        wrongNotes += row.value(1).toString() != text + QString::number(numbers.back());
    });
    ASSERT_EQ(numbers.size(), size_t(kRows));
    for (int n = 0; n < kRows; ++n)
        ASSERT_EQ(numbers[n], n);
    EXPECT_EQ(wrongNotes, 0);
    EXPECT_EQ(errorNumberOf([&] { copied.execute(QStringLiteral("INSERT INTO Notes (Number, Note) VALUES (5, 'twice')")); }),
              engine::kDuplicateKey);
    copied.execute(QStringLiteral("INSERT INTO Notes (Number, Note) VALUES (?, 'zz')"), {kRows});
    copied.createIndex(QStringLiteral("Notes"), {QStringLiteral("ByNote"), {QStringLiteral("Note")}, false, false});
    Recordset table = copied.openTable(QStringLiteral("Notes"));
    table.setIndex(QStringLiteral("ByNote"));
    table.moveLast();
    EXPECT_EQ(table.value(u"Number").toInt(), kRows);
    EXPECT_EQ(copied.tableDef(QStringLiteral("Notes")).indexes.size(), 2);
}

// A database nobody has open is copied by the server itself (its files), one
// a colleague keeps open from its rows: either way the copy holds the rows,
// keys, indexes and row numbers going on from the source's.
TEST_P(EngineBehaviourTest, ACopyOfADatabaseNobodyHasOpenHoldsAllOfIt)
{
    const QString source = path(QStringLiteral("Quiet.mdb"));
    {
        Workspace maker;
        Database db = maker.createDatabase(source);
        db.createTable(codesTable());
        db.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('a', 1), ('b', 2), ('c', 3)"));
        db.execute(QStringLiteral("DELETE FROM Codes WHERE Code = 'c'")); // a row deleted before is not copied
        db.close();
    }
    const struct {
        const char *step;
        bool colleague;
    } cases[] = {{"nobody has it open", false}, {"a colleague has it open", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        const QString copy = path(QStringLiteral("QuietCopy%1.mdb").arg(c.colleague));
        std::optional<Workspace> other;
        std::optional<Database> theirs;
        if (c.colleague) {
            other.emplace();
            theirs = other->openDatabase(source);
        }
        if (onServer())
            EXPECT_EQ(snapshotServerDatabase(source, copy), !c.colleague); // the server's own copy only when nobody is there
        else
            snapshotDatabase(source, copy);
        theirs.reset();
        other.reset();
        Workspace reader;
        Database copied = reader.openDatabase(copy);
        QStringList rows;
        copied.readRows(QStringLiteral("SELECT Code, Number FROM Codes ORDER BY Code"), {},
                        [&rows](const RowValues &row) { rows << row.value(0).toString() + row.value(1).toString(); });
        EXPECT_EQ(rows, (QStringList{QStringLiteral("a1"), QStringLiteral("b2")}));
        const TableDef def = copied.tableDef(QStringLiteral("Codes"));
        ASSERT_EQ(def.indexes.size(), 2);
        EXPECT_EQ(errorNumberOf([&] { copied.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('a', 5)")); }),
                  engine::kDuplicateKey);
        EXPECT_EQ(errorNumberOf([&] { copied.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('d', 2)")); }),
                  engine::kDuplicateKey);
        copied.execute(QStringLiteral("INSERT INTO Codes (Code, Number) VALUES ('d', 4)"));
        Recordset table = copied.openTable(QStringLiteral("Codes"));
        table.setIndex(QStringLiteral("ByNumber"));
        table.moveLast();
        EXPECT_EQ(table.value(u"Code").toString(), QStringLiteral("d"));
    }
}

// A copy that cannot be made leaves nothing under the copy's name.
TEST_P(EngineBehaviourTest, ACopyOfAMissingDatabaseFailsAndLeavesNothing)
{
    const QString missing = path(QStringLiteral("Missing.mdb")), copy = path(QStringLiteral("MissingCopy.mdb"));
    EXPECT_NE(errorNumberOf([&] { snapshotDatabase(missing, copy); }), 0);
    EXPECT_FALSE(databaseExists(copy));
}

// Two estimators edit two articles at once on a server (its locks are the
// rows'); on a file the file's write lock is every record's. The same article
// edited by both tells the second one 3260 on either engine.
TEST_P(EngineBehaviourTest, AnEditLocksItsRecordOnAServerAndTheFileOnAFile)
{
    Database db = m_workspace.createDatabase(path());
    db.createTable(wordsTable());
    for (int i = 1; i <= 2; ++i)
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"), {QStringLiteral("w%1").arg(i), i});
    setBusyTimeout(300);
    Workspace first, second;
    Database mine = first.openDatabase(path()), theirs = second.openDatabase(path());
    Recordset editing = mine.openTable(QStringLiteral("Words"));
    editing.setIndex(QStringLiteral("ByWord"));
    editing.edit(); // w1
    Recordset other = theirs.openTable(QStringLiteral("Words"));
    other.setIndex(QStringLiteral("ByWord"));
    other.moveLast(); // w2
    EXPECT_EQ(errorNumberOf([&] { other.edit(); }), onServer() ? 0 : engine::kLockedByUser);
    if (other.editMode() == EditMode::Editing) {
        other.setValue(u"Number", 20);
        other.update();
    }
    other.moveFirst(); // w1, held by the first editor
    EXPECT_EQ(errorNumberOf([&] { other.edit(); }), engine::kLockedByUser);
    editing.setValue(u"Number", 10);
    editing.update();
    setBusyTimeout(10000);
    other.requery();
    other.edit(); // free again
    other.cancelUpdate();
    Recordset numbers = db.openRecordset(QStringLiteral("SELECT Number FROM Words ORDER BY Word"), {}, RecordsetType::Snapshot);
    EXPECT_EQ(numbers.value(0).toInt(), 10);
    numbers.moveNext();
    EXPECT_EQ(numbers.value(0).toInt(), onServer() ? 20 : 2);
}

// A table opened before another user removes one row and changes another:
// moving onto the removed row and reading it says 3167, the changed row
// reads as it now stands, the others as they were; the table's order holds.
TEST_P(EngineBehaviourTest, ATableReadsRowsChangedOrRemovedByAnotherUserSinceItOpened)
{
    Database db = m_workspace.createDatabase(path());
    db.createTable(wordsTable());
    for (int i = 1; i <= 4; ++i)
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"), {QStringLiteral("w%1").arg(5 - i), i});
    Workspace first, second;
    Database mine = first.openDatabase(path()), theirs = second.openDatabase(path());
    Recordset words = mine.openTable(QStringLiteral("Words"));
    words.setIndex(QStringLiteral("ByWord"));
    words.moveFirst();
    EXPECT_EQ(words.value(u"Word").toString(), QStringLiteral("w1"));
    theirs.execute(QStringLiteral("DELETE FROM Words WHERE Word = 'w2'"));
    theirs.execute(QStringLiteral("UPDATE Words SET Number = 30 WHERE Word = 'w3'"));
    EXPECT_EQ(words.value(u"Number").toInt(), 4); // w1
    words.moveNext();
    const int removed = errorNumberOf([&] { (void)words.value(u"Number"); });
    if (removed == 0) { // an engine that skips the removed row
        EXPECT_EQ(words.value(u"Word").toString(), QStringLiteral("w3"));
    } else {
        EXPECT_EQ(removed, engine::kRecordDeleted);
        words.moveNext();
    }
    EXPECT_EQ(words.value(u"Number").toInt(), 30);
    words.moveNext();
    EXPECT_EQ(words.value(u"Word").toString(), QStringLiteral("w4"));
    EXPECT_EQ(words.value(u"Number").toInt(), 1);
    words.moveNext();
    EXPECT_TRUE(words.eof());
}

// The rights file's read-only user gets read-only grants on a server: a
// client that ignored the file still cannot write (3027); given write
// access, the same user writes. A file has no roles: nothing changes.
TEST_P(EngineBehaviourTest, AReadOnlyUserCanReadButNotWriteAServerDatabase)
{
    Database db = m_workspace.createDatabase(path());
    db.createTable(wordsTable());
    db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('kept', 1)"));
    if (!onServer()) {
        grantDatabaseAccess(path(), QStringLiteral("kz_reader"), DatabaseAccess::ReadOnly);
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('file', 2)"));
        return;
    }
    try {
        db.execute(QStringLiteral("CREATE ROLE kz_reader LOGIN"));
    } catch (const Error &) { // made by an earlier run
    }
    EXPECT_EQ(errorNumberOf([&] { grantDatabaseAccess(path(), QStringLiteral("kz_nobody"), DatabaseAccess::ReadOnly); }),
              engine::kObjectNotFound);
    grantDatabaseAccess(path(), QStringLiteral("kz_reader"), DatabaseAccess::ReadOnly);
    QString asReader = path();
    asReader.replace(QStringLiteral("://"), QStringLiteral("://kz_reader@"));
    {
        Workspace theirs;
        Database reader = theirs.openDatabase(asReader);
        Recordset words = reader.openTable(QStringLiteral("Words"));
        EXPECT_EQ(words.value(u"Word").toString(), QStringLiteral("kept"));
        EXPECT_EQ(errorNumberOf([&] {
                      words.edit();
                      words.setValue(u"Number", 5);
                      words.update();
                  }),
                  engine::kReadOnlyObject);
        EXPECT_EQ(errorNumberOf([&] { reader.execute(QStringLiteral("DELETE FROM Words")); }), engine::kReadOnlyObject);
    }
    grantDatabaseAccess(path(), QStringLiteral("kz_reader"), DatabaseAccess::ReadWrite);
    {
        Workspace theirs;
        Database writer = theirs.openDatabase(asReader);
        writer.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('theirs', 2)"));
    }
    Recordset count = db.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Words"), {}, RecordsetType::Snapshot);
    EXPECT_EQ(count.value(0).toInt(), 2);
}

// A column whose type was changed on the server by hand (here to a decimal
// type the layer never makes) still reads as its field's values, by a table
// walked by an index and by a seek, the first time and the next.
TEST_P(EngineBehaviourTest, AColumnRetypedOnTheServerStillReadsAsItsField)
{
    if (!onServer())
        GTEST_SKIP() << "servers only: a file's columns take a value of any type";
    Database db = m_workspace.createDatabase(path());
    db.createTable(wordsTable());
    db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('b', 2), ('a', 1), ('c', NULL)"));
    db.execute(QStringLiteral("ALTER TABLE Words ALTER COLUMN Number TYPE numeric(10, 2)"));
    for (int pass = 0; pass < 2; ++pass) {
        Workspace theirs;
        Database other = theirs.openDatabase(path());
        Recordset words = other.openTable(QStringLiteral("Words"));
        words.setIndex(QStringLiteral("ByWord"));
        QList<Value> numbers;
        for (words.moveFirst(); !words.eof(); words.moveNext())
            numbers << words.value(u"Number");
        EXPECT_EQ(numbers, (QList<Value>{qint64(1), qint64(2), Value()})) << "pass " << pass;
        ASSERT_TRUE(words.seek(SeekComparison::Equal, {QStringLiteral("B")}));
        EXPECT_EQ(words.value(u"Number"), Value(qint64(2)));
    }
}

// A server that goes away in the middle of a transaction: the write fails
// with the engine's number, and after the restart nothing of the transaction
// is there. Runs its own server, so that the other tests keep theirs.
TEST(ServerEngineTest, AServerStoppedMidTransactionLeavesNothingHalfWritten)
{
    if (testServer().isEmpty())
        GTEST_SKIP() << "no PostgreSQL test server (scripts/test.sh starts one and sets KZ_TEST_SERVER)";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString serverFolder = dir.filePath(QStringLiteral("server"));
    const auto control = [&](const QString &action) {
        QProcess script;
        script.start(QStringLiteral(KZ_TEST_SERVER_SCRIPT), {action, serverFolder});
        EXPECT_TRUE(script.waitForFinished(120000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    };
    const QString server = control(QStringLiteral("start"));
    ASSERT_FALSE(server.isEmpty());
    const QString location = server + QStringLiteral("/stopped.mdb");
    {
        Workspace workspace;
        Database db = workspace.createDatabase(location);
        db.createTable(wordsTable());
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('kept', 1)"));
        workspace.beginTrans();
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES ('half', 2)"));
        Recordset words = db.openTable(QStringLiteral("Words"));
        words.setIndex(QStringLiteral("ByWord"));
        for (const int number : {20, 10}) { // 'half', then 'kept': its update goes with the next round trip
            words.edit();
            words.setValue(u"Number", number);
            words.update();
            words.moveNext();
        }
        words.moveFirst();
        control(QStringLiteral("stop"));
        EXPECT_EQ(errorNumberOf([&] {
                      words.edit();
                      words.setValue(u"Number", 3);
                      words.update();
                  }),
                  engine::kNetworkError);
        EXPECT_EQ(errorNumberOf([&] { workspace.commitTrans(); }), engine::kNetworkError);
        EXPECT_EQ(errorClassOf(engine::kNetworkError), ErrorClass::Other);
    }
    control(QStringLiteral("resume"));
    {
        Workspace workspace;
        Database db = workspace.openDatabase(location);
        Recordset words = db.openRecordset(QStringLiteral("SELECT Word, Number FROM Words"), {}, RecordsetType::Snapshot);
        EXPECT_EQ(words.recordCount(), 1);
        EXPECT_EQ(words.value(u"Word").toString(), QStringLiteral("kept"));
        EXPECT_EQ(words.value(u"Number").toInt(), 1);
    }
    control(QStringLiteral("stop"));
}

} // namespace
