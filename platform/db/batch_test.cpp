// Rows written together: stored as one at a time would store them, on both
// engines, and a row refused inside a transaction leaves it usable.
#include "platform/db/batch.h"
#include "platform/db/test_support.h"

#include <gtest/gtest.h>

using namespace kz::db;

namespace {

class BatchTest : public EngineTest
{
protected:
    int count(Database &db, const QString &condition = QStringLiteral("1 = 1"))
    {
        int rows = 0;
        db.readRows(QStringLiteral("SELECT COUNT(*) FROM Words WHERE ") + condition, {},
                    [&rows](const RowValues &row) { rows = int(row.number(0)); });
        return rows;
    }
    Value numberOf(Database &db, const QString &word)
    {
        Recordset rows = db.openRecordset(QStringLiteral("SELECT Number, Word FROM Words WHERE Word = ?"), {word},
                                          RecordsetType::Snapshot);
        return rows.eof() ? Value() : rows.value(0);
    }
    Workspace m_workspace;
};

INSTANTIATE_TEST_SUITE_P(Engines, BatchTest, engines(), engineName);

TEST_P(BatchTest, RowsWrittenTogetherAreStoredAsOneAtATimeAndARefusedRowLeavesTheTransactionUsable)
{
    Database db = m_workspace.createDatabase(path());
    TableDef words;
    words.name = QStringLiteral("Words");
    words.fields = {textField(QStringLiteral("Word"), 50), numberField(QStringLiteral("Number"), FieldType::Long),
                    textField(QStringLiteral("Note"), 20)};
    words.indexes = {{QStringLiteral("ByWord"), {QStringLiteral("Word")}, false, true}};
    db.createTable(words);

    // More rows than one round trip carries; values made the fields' types
    // as an AddNew makes them; field names matched without regard to case.
    {
        TransactionGuard transaction(m_workspace);
        std::vector<Params> rows;
        for (int i = 0; i < 1234; ++i)
            rows.push_back({QStringLiteral("w%1").arg(i), QString::number(i)});
        rows.push_back({QStringLiteral("batch"), 2.6});
        EXPECT_EQ(insertRows(db, QStringLiteral("Words"), {QStringLiteral("word"), QStringLiteral("NUMBER")}, rows), 1235);
        Recordset table = db.openTable(QStringLiteral("Words"));
        table.addNew();
        table.setValue(u"Word", QStringLiteral("one"));
        table.setValue(u"Number", 2.6);
        table.update();
        table.close();
        transaction.commit();
    }
    EXPECT_EQ(count(db), 1236);
    EXPECT_EQ(numberOf(db, QStringLiteral("w1233")), Value(1233));
    EXPECT_EQ(numberOf(db, QStringLiteral("batch")), numberOf(db, QStringLiteral("one")));
    EXPECT_TRUE(numberOf(db, QStringLiteral("W7")).isNull() == false); // "=" of the register's texts
    EXPECT_TRUE(numberOf(db, QStringLiteral("w7")).toInt() == 7);

    // Updates count the records they changed, a word missing changes none.
    {
        TransactionGuard transaction(m_workspace);
        EXPECT_EQ(executeBatch(db, QStringLiteral("UPDATE Words SET Note = ? WHERE Word = ?"),
                               {{QStringLiteral("vu"), QStringLiteral("w1")},
                                {QStringLiteral("vu"), QStringLiteral("absent")},
                                {QStringLiteral("vu"), QStringLiteral("W2")}}),
                  2);
        // A key taken twice: refused with the engine's number, the
        // transaction goes on and commits what else it wrote.
        int refused = 0;
        try {
            executeBatch(db, QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"),
                         {{QStringLiteral("new"), 1}, {QStringLiteral("w5"), 1}});
        } catch (const Error &error) {
            refused = error.number();
        }
        EXPECT_EQ(refused, engine::kDuplicateKey);
        db.execute(QStringLiteral("INSERT INTO Words (Word, Number) VALUES (?, ?)"), {QStringLiteral("after"), 9});
        transaction.commit();
    }
    EXPECT_EQ(count(db, QStringLiteral("Note = 'vu'")), 2);
    EXPECT_EQ(numberOf(db, QStringLiteral("after")), Value(9));

    // What a batch wrote goes with its transaction when rolled back; a field
    // the table lacks is refused before anything is written.
    {
        TransactionGuard transaction(m_workspace);
        std::vector<Params> rows;
        for (int i = 0; i < 700; ++i)
            rows.push_back({QStringLiteral("gone%1").arg(i)});
        insertRows(db, QStringLiteral("Words"), {QStringLiteral("Word")}, rows);
        EXPECT_EQ(count(db, QStringLiteral("Word > 'gone' AND Word < 'gonf'")), 700);
    }
    EXPECT_EQ(count(db, QStringLiteral("Word > 'gone' AND Word < 'gonf'")), 0);
    int missing = 0;
    try {
        insertRows(db, QStringLiteral("Words"), {QStringLiteral("Word"), QStringLiteral("Colour")}, {{QStringLiteral("x"), 1}});
    } catch (const Error &error) {
        missing = error.number();
    }
    EXPECT_EQ(missing, engine::kItemNotFound);
    EXPECT_EQ(count(db, QStringLiteral("Word = 'x'")), 0);
}

} // namespace

// A text bound as a parameter is stored as written, whatever its letters and
// length: plain ASCII, accented letters, a long text, an empty text (not
// Null), a text of digits (no number) and one holding a nul character.
TEST_P(BatchTest, BoundTextsAreStoredAsWritten)
{
    Database db = m_workspace.createDatabase(path());
    const QString texts[] = {QStringLiteral("Plinthe 12x40"),
                             QString::fromUtf8("Cr\u00e9dence \u0153uvre \u20ac"),
                             QString(600, QLatin1Char('a')),
                             QString(511, QLatin1Char('b')) + QString::fromUtf8("\u00e9"),
                             QString(),
                             QStringLiteral("0012"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString &text : texts) {
        if (onServer() && text.contains(QChar(0)))
            continue; // a server refuses nul characters in texts
        int rows = 0;
        db.readRows(QStringLiteral("SELECT ?, LENGTH(?)"), {text, text}, [&](const RowValues &row) {
            ++rows;
            const Value read = row.value(0);
            EXPECT_EQ(read.kind(), Value::Kind::Text) << text.size();
            EXPECT_EQ(read.toString(), text) << text.size();
            if (!text.contains(QChar(0))) { // LENGTH stops at a nul character
                EXPECT_EQ(int(row.number(1)), int(text.size())) << text.size();
            }
        });
        EXPECT_EQ(rows, 1);
    }
}
