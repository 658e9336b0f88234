/*
 * Runs ConvertOldEstimate on estimates written in older layouts and checks both what the
 * conversion produces and what it leaves alone. The fixture builds a file of a chosen version from
 * the sample tasks and lines, converts it in place, then reopens it to read rows, schema and
 * version back through the database layer. Where nothing may change, the file's bytes are taken
 * before the call and compared after it. Answers to the questions are queued on the bed's prompts
 * before the conversion that asks them, in the order they are asked.
 */
#include "older_estimates.h"

#include "documents_test_support.h"
#include "common/estimatefile/option_rows.h"

#include "common/estimatefile/row_memo.h"
#include "tests/support/older_estimate_files.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kz {
namespace {

using test::OlderLine;
using test::OlderTask;

// Two paragraphs that differ in every attribute checked later. RTF counts \fs in half-points, so
// \fs24 is 12 points and is expected as 240 in the row memo. \pard resets the alignment, so the
// second paragraph loses the centring of \qc, and \b0 ends the bold before it. \'f4 is the "ô" of
// "clôture".
const QString kTitleText = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                                          "\\pard\\qc\\f0\\fs24\\b Mur de cl\\'f4ture\\b0\\par"
                                          "\\pard\\f1\\fs20 en parpaings\\par}");

// The second value of each task is the screen position the queries sort on, so the first task, at
// 0, drops out of the WPRPosOnScreen > 0 query. "Mur" has quantity 2 at 150, which gives the total
// of 300 expected after conversion; "Dalle" reaches the same 300 with 1 at 300.
std::vector<OlderTask> tasksOf(int version)
{
    // Only files up to version 425 are given a stored task text, matching the condition under
    // which the memo is checked below.
    const QString text = version <= 425 ? kTitleText : QString();
    return {{QStringLiteral("0100000000000000"), 0, QString(), 1, 0, {}},
            {QStringLiteral("0101000000000000"), 1, QStringLiteral("Gros oeuvre"), 1, 0, {}},
            {QStringLiteral("0101010000000000"), 2, QStringLiteral("Mur"), 2, 150, text},
            {QStringLiteral("0101020000000000"), 3, QStringLiteral("Dalle"), 1, 300, {}}};
}

// Lines of the leaves; before 422 minutes had no lines 0 and 1 of their own.
std::vector<OlderLine> linesOf(int version)
{
    std::vector<OlderLine> lines;
    for (const char *task : {"0101010000000000", "0101020000000000"}) {
        const QString code = QString::fromLatin1(task);
        if (version >= 422) {
            lines.push_back({code, 0, QString(), 0, 0});
            lines.push_back({code, 1, QString(), 0, 0});
        }
        // Characters 4 and 5 of the code tell the two leaves apart: "0101010000000000" gives
        // "Parpaings 01" and "0101020000000000" gives "Parpaings 02". A line that ended up under
        // the wrong task would show.
        lines.push_back({code, 2, QStringLiteral("Parpaings ") + code.mid(4, 2), 10, 15});
    }
    return lines;
}

class OlderEstimatesTest : public ::testing::Test
{
protected:
    QString older(int version)
    {
        const QString path = m_bed.user() + QStringLiteral("Ancien%1.DEV").arg(version);
        test::writeOlderEstimate(path, version, tasksOf(version), linesOf(version));
        return path;
    }

    // The request keeps its defaults, so the user is asked and a replica is made. Tests that need
    // another setting build their own request.
    ConversionResult convert(const QString &path)
    {
        ConversionRequest request;
        request.path = path;
        return ConvertOldEstimate(request);
    }

    // Returns every field as text, so a result compares directly with nested string lists; a true
    // flag reads "-1". Callers take single values with value(0).value(0), which yields an empty
    // string when no row was found instead of stopping the test.
    QList<QStringList> rows(const QString &path, const QString &sql)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        db::Recordset records = database.openRecordset(sql);
        QList<QStringList> result;
        for (; !records.eof(); records.moveNext()) {
            QStringList row;
            for (int field = 0; field < records.fieldCount(); ++field)
                row << records.value(field).toString();
            result << row;
        }
        return result;
    }

    // A file without the option counts as version 0.
    int versionOf(const QString &path)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        return int(readNumberOption(database, QStringLiteral("VersionIdentifier")).value_or(0));
    }

    DocumentsTestBed m_bed;
};

TEST_F(OlderEstimatesTest, EachOlderLayoutBecomesTheCurrentOneWithItsTasksLinesAndTexts)
{
    // A newly created estimate serves as the reference schema, so the expected tables, fields and
    // indexes follow the current format without being listed here.
    const QString fresh = m_bed.user() + QStringLiteral("Nouveau.DEV");
    CreateEstimateDatabase(fresh, true, false, false);
    const QMap<QString, db::TableDef> current = test::schemaOf(fresh);
    // 421 and 423 stand on either side of the change in minute lines at 422; 425 is the last
    // version here with stored task texts, and 512 and 602 convert without them.
    for (int version : {0, 419, 421, 423, 424, 425, 512, 602}) {
        SCOPED_TRACE(version);
        const QString path = older(version);
        const ConversionResult result = convert(path);
        ASSERT_FALSE(result.failed) << m_bed.prompts().messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(result.converted);
        EXPECT_EQ(versionOf(path), 603);
        const QMap<QString, db::TableDef> schema = test::schemaOf(path);
        EXPECT_EQ(schema.keys(), current.keys());
        for (const QString &table : current.keys()) {
            EXPECT_EQ(schema.value(table).fields, current.value(table).fields) << table.toStdString();
            EXPECT_EQ(schema.value(table).indexes, current.value(table).indexes) << table.toStdString();
        }
        EXPECT_EQ(rows(path, QStringLiteral("SELECT WPRLabel, WPRQuantity, WPRtotalPrice, WPRIsAMinute FROM WordProc "
                                            "WHERE WPRPosOnScreen > 0 ORDER BY WPRPosOnScreen")),
                  (QList<QStringList>{{QStringLiteral("Gros oeuvre"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")},
                                      {QStringLiteral("Mur"), QStringLiteral("2"), QStringLiteral("300"), QStringLiteral("-1")},
                                      {QStringLiteral("Dalle"), QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("-1")}}));
        EXPECT_EQ(rows(path, QStringLiteral("SELECT TaskIndex, LineNumber, Description, Quantity FROM Minute "
                                            "WHERE LineNumber = 2 ORDER BY TaskIndex")),
                  (QList<QStringList>{{QStringLiteral("0101010000000000"), QStringLiteral("2"), QStringLiteral("Parpaings 01"), QStringLiteral("10")},
                                      {QStringLiteral("0101020000000000"), QStringLiteral("2"), QStringLiteral("Parpaings 02"), QStringLiteral("10")}}));
        // Every minute has its lines 0 and 1, line 0 naming its task.
        EXPECT_EQ(rows(path, QStringLiteral("SELECT TaskIndex, Description FROM Minute WHERE LineNumber = 0 ORDER BY TaskIndex")),
                  (QList<QStringList>{{QStringLiteral("0101010000000000"), version <= 421 ? QStringLiteral("Mur") : QString()},
                                      {QStringLiteral("0101020000000000"), version <= 421 ? QStringLiteral("Dalle") : QString()}}));
        EXPECT_EQ(rows(path, QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber = 1")).value(0).value(0),
                  QStringLiteral("2"));
        if (version <= 425) {
            const QString memo = joinRowMemoPieces(
                rows(path, QStringLiteral("SELECT WPRDataMemo FROM WordProc WHERE WPRLabel = 'Mur'")).value(0).value(0));
            const RowMemo parsed = parseRowMemo(memo);
            // Stops here on a wrong count, since the checks below index both rows.
            ASSERT_EQ(parsed.rows.size(), 2u);
            EXPECT_EQ(parsed.rows[0].text, QStringLiteral("Mur de clôture\n"));
            EXPECT_EQ(parsed.rows[0].fontName, QStringLiteral("Times New Roman"));
            EXPECT_EQ(parsed.rows[0].fontSize, 240);
            EXPECT_EQ(parsed.rows[0].bold, -1);
            EXPECT_EQ(parsed.rows[0].horizontalAlignment, 3);
            EXPECT_EQ(parsed.rows[1].text, QStringLiteral("en parpaings\n"));
            EXPECT_EQ(parsed.rows[1].bold, 0);
            EXPECT_EQ(parsed.rows[1].horizontalAlignment, 2);
        }
        // The user's file was copied first.
        EXPECT_TRUE(QFileInfo::exists(m_bed.user() + QStringLiteral("<984> ") + QFileInfo(path).fileName()));
    }
}

// Being older than 603 is not enough to be converted: 450 and 550 open unchanged, as do 603 and
// the newer versions up to 607. 608 is the first one refused.
TEST_F(OlderEstimatesTest, CurrentAndUnknownVersionsOpenAsTheyAreAndNewerOnesAreRefused)
{
    const struct
    {
        int version;
        bool failed;
    } cases[] = {{603, false}, {604, false}, {607, false}, {605, false}, {450, false}, {550, false}, {608, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const QString path = m_bed.user() + QStringLiteral("Devis%1.DEV").arg(c.version);
        CreateEstimateDatabase(path, true, false, false);
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            writeNumberOption(database, QStringLiteral("VersionIdentifier"), c.version);
        }
        // Read after the block above has closed the database, so the bytes include the version
        // just written.
        const QByteArray before = DocumentsTestBed::contentOf(path);
        const ConversionResult result = convert(path);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_FALSE(result.converted);
        EXPECT_EQ(DocumentsTestBed::contentOf(path), before);
    }
    // Messages gather over the whole loop. 608 is the last case, so its refusal is the last
    // message, with the version written as "6.08".
    EXPECT_TRUE(m_bed.shown(4096));
    EXPECT_TRUE(m_bed.prompts().messageTexts().last().contains(QStringLiteral("6.08")));
}

TEST_F(OlderEstimatesTest, AConversionFailingHalfWayLeavesTheFileAsItWasAndCanBeTriedAgain)
{
    // A minute holding its line 1 without its line 0 stops the rebuild of the minutes.
    const QString path = m_bed.user() + QStringLiteral("Abime.DEV");
    std::vector<OlderLine> lines = linesOf(421);
    lines.push_back({QStringLiteral("0101020000000000"), 1, QStringLiteral("orpheline"), 1, 1});
    test::writeOlderEstimate(path, 421, tasksOf(421), lines);
    const QByteArray before = DocumentsTestBed::contentOf(path);

    const ConversionResult failed = convert(path);
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(m_bed.shown(6570));
    EXPECT_EQ(DocumentsTestBed::contentOf(path), before);
    EXPECT_EQ(versionOf(path), 421);
    // The scratch copy must be gone after a failure too.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".kzconvert")));

    // Mended, it converts; converted again, nothing changes.
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("DELETE FROM Minute WHERE Description = 'orpheline'"));
    }
    m_bed.prompts().queueAnswer(MessageAnswer::Yes); // convert
    m_bed.prompts().queueAnswer(MessageAnswer::Yes); // replace the copy made the first time
    EXPECT_FALSE(convert(path).failed);
    EXPECT_EQ(versionOf(path), 603);
    // The second conversion finds version 603 and must return without rewriting a single byte.
    const QByteArray converted = DocumentsTestBed::contentOf(path);
    const ConversionResult again = convert(path);
    EXPECT_FALSE(again.failed);
    EXPECT_FALSE(again.converted);
    EXPECT_EQ(DocumentsTestBed::contentOf(path), converted);
}

TEST_F(OlderEstimatesTest, AnsweringNoOrRefusingTheReplicaChangesNothing)
{
    const QString path = older(512);
    const QByteArray before = DocumentsTestBed::contentOf(path);
    // This answer goes to the question whether to convert at all, so the refusal comes before any
    // replica is involved.
    m_bed.prompts().queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(convert(path).failed);
    EXPECT_EQ(DocumentsTestBed::contentOf(path), before);

    // An older copy the user keeps stops the conversion.
    DocumentsTestBed::writeContent(m_bed.user() + QStringLiteral("<984> Ancien512.DEV"), "kept");
    // Yes accepts the conversion and No then refuses to replace the existing replica. Both the
    // estimate and that replica must keep their contents.
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    m_bed.prompts().queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(convert(path).failed);
    EXPECT_EQ(DocumentsTestBed::contentOf(path), before);
    EXPECT_EQ(DocumentsTestBed::contentOf(m_bed.user() + QStringLiteral("<984> Ancien512.DEV")), "kept");
}

TEST_F(OlderEstimatesTest, ALanguageCheckRefusesAnEstimateOfAnotherLanguage)
{
    // The file already has the current version, so the refusal comes from the language check alone
    // and not from a conversion step.
    const QString path = older(603);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        writeTextOption(database, QStringLiteral("Last_Language_Used"), QStringLiteral("Deutsch"));
    }
    ConversionRequest request;
    request.path = path;
    request.checkLanguage = true;
    EXPECT_TRUE(ConvertOldEstimate(request).failed);
    EXPECT_TRUE(m_bed.shown(4170));
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // The same file passes once its recorded language is "Français", which shows that the
        // recorded language alone caused the refusal.
        writeTextOption(database, QStringLiteral("Last_Language_Used"), QStringLiteral("Français"));
    }
    EXPECT_FALSE(ConvertOldEstimate(request).failed);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The long texts of the tasks of a version 425 estimate: an empty text
// becomes one empty line, blank lines at its end are dropped, a line
// reaching 255 characters is cut after its last blank.
TEST_F(OlderEstimatesTest, TaskTextsBecomeRowsWithoutTrailingBlankLinesAndCutAt255)
{
    // 300 characters whose only blank is the 200th. The cut therefore falls after it, giving a row
    // of 200 characters and one of 100; only the second ends with a line break.
    const QString longLine = QString(199, QLatin1Char('a')) + QLatin1Char(' ') + QString(100, QLatin1Char('b'));
    // The blank after \pard ends the control word and is not part of the text.
    const auto rtf = [](const QString &body) { return QStringLiteral("{\\rtf1\\ansi\\pard ") + body + QStringLiteral("}"); };
    const std::vector<OlderTask> tasks = {
        {QStringLiteral("0100000000000000"), 0, QString(), 1, 0, {}},
        {QStringLiteral("0101000000000000"), 1, QStringLiteral("Vide"), 1, 0, {}},
        {QStringLiteral("0102000000000000"), 2, QStringLiteral("Blancs"), 1, 0,
         rtf(QStringLiteral("Mur\\par Enduit\\par\\par   \\par"))},
        {QStringLiteral("0103000000000000"), 3, QStringLiteral("Long"), 1, 0, rtf(longLine + QStringLiteral("\\par"))},
        {QStringLiteral("0104000000000000"), 4, QStringLiteral("Seuls"), 1, 0, rtf(QStringLiteral("\\par  \\par"))},
    };
    const QString path = m_bed.user() + QStringLiteral("Textes.DEV");
    // No minute lines are written, so the conversion must also cope with an estimate that has
    // none.
    test::writeOlderEstimate(path, 425, tasks, {});
    ASSERT_FALSE(convert(path).failed) << m_bed.prompts().messageTexts().join(QLatin1Char('|')).toStdString();

    // The label is put into the SQL as it stands, so it must not contain an apostrophe.
    const auto textsOf = [&](const char *label) {
        const QString stored =
            rows(path, QStringLiteral("SELECT WPRDataMemo FROM WordProc WHERE WPRLabel = '%1'").arg(QLatin1String(label)))
                .value(0)
                .value(0);
        QStringList texts;
        for (const BillRowLook &row : parseRowMemo(joinRowMemoPieces(stored)).rows)
            texts << row.text;
        return texts;
    };
    // "Vide" has no text and gives one row without a line break, whereas "Seuls" has only blank
    // paragraphs and keeps one of them as "\n". In "Blancs" the empty paragraph and the one
    // holding only blanks after "Enduit" both disappear.
    const struct
    {
        const char *label;
        QStringList texts;
    } cases[] = {
        {"Vide", {QString()}},
        {"Blancs", {QStringLiteral("Mur\n"), QStringLiteral("Enduit\n")}},
        {"Long", {QString(199, QLatin1Char('a')) + QLatin1Char(' '), QString(100, QLatin1Char('b')) + QLatin1Char('\n')}},
        {"Seuls", {QStringLiteral("\n")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textsOf(c.label), c.texts) << c.label;
}

} // namespace
} // namespace kz
