// The update of minute lines from their price databases: each line finds its
// database (the newest edition of a dated one), its article by the keys the
// options name, and takes the fields the options ask; problems are logged in
// a batch run and asked in an interactive one.

#include "line_update_command.h"
#include "estimate_update_command.h"

#include "estimate_window_test_support.h"
#include "window_hooks.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/pricedb/article_attachments.h"
#include "estimating/articles/line_update.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kFoundations = QStringLiteral("0101010000000000");

struct LineFixture
{
    const char *description, *reference, *source;
    double price;
};

class LineUpdateTest : public ::testing::Test
{
protected:
    EstimateWindowTestBed bed;
    QTemporaryDir folders;
    std::unique_ptr<EstimateContext> estimate;
    QStringList savedPaths = PathTable;
    LineUpdateEstimate euro; // an estimate whose first currency is the euro

    void SetUp() override
    {
        for (int n = 1; n <= 10; ++n) {
            PathTable[n] = folders.path() + QStringLiteral("/F%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Update.DEV"), kSmallTree));
        estimate = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*estimate);
        euro.CurrencyCode[1] = QStringLiteral("EUR");
    }
    void TearDown() override { PathTable = savedPaths; }

    void lines(std::initializer_list<LineFixture> rows)
    {
        db::Database &database = estimate->WPRObject();
        database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {kFoundations});
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, 0)"), {kFoundations});
        int line = 0;
        for (const LineFixture &row : rows)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, "
                                            "DatabaseSource, PricePerUnit, Quantity) VALUES (?, ?, ?, ?, ?, ?, 1)"),
                             {kFoundations, ++line, QString::fromUtf8(row.description), QString::fromUtf8(row.reference),
                              QString::fromUtf8(row.source), row.price});
    }
    // Line number / description / price / source of every line.
    QStringList shown()
    {
        QStringList found;
        db::Recordset rows = estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT LineNumber, Description, PricePerUnit, DatabaseSource FROM Minute "
                           "WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
            {kFoundations}, db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext())
            found << QStringLiteral("%1/%2/%3/%4")
                         .arg(rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                              rows.value(3).toString());
        return found;
    }
    LineUpdateRun run(bool interactive, const QStringList &optionTexts)
    {
        LineUpdateRun r;
        r.FirstLine = 1;
        r.LastLine = interactive ? 9999 : 1;
        r.TaskCode = kFoundations;
        r.interactive = interactive;
        r.options = LineUpdateOptions::fromTexts(optionTexts);
        return r;
    }
};

// Keys: description and reference; price and discount copied.
const QStringList kPriceByKeys = updateOptionTexts(31, 1 | 2);

TEST_F(LineUpdateTest, ABatchRunUpdatesTheListedDatabasesAndLogsWhatItCannot)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1", "", "", "", 7}});
    makeArticleDatabase(PathTable[10], QStringLiteral("Tuiles [0305].KZB"), {{"Tuile romane", "T1", "", "", "", 1}});
    makeArticleDatabase(PathTable[10], QStringLiteral("Tuiles [0806].KZB"), {{"Tuile romane neuve", "T1", "", "", "", 3}});
    makeArticleDatabase(PathTable[10], QStringLiteral("Tuiles [1298].KZB"), {{"Tuile ancienne", "T1", "", "", "", 2}});
    lines({{"Ciment", "C1", "01 - Base.kzb", 5},
           {"Sable", "S1", "01 - Base.kzb", 4},
           {"Tuile romane", "T1", "10 - Tuiles [0305].kzb", 1},
           {"Brique", "B1", "02 - Absent.kzb", 9},
           {"Main d'oeuvre", "", "", 30},
           {"Ciment", "C1", "03 - Other.kzb", 6}});
    LineUpdateRun r = run(false, kPriceByKeys);
    r.LogHeading = QStringLiteral("Fondations");
    r.DatabaseList = {QStringLiteral("01 - BASE.KZB"), QStringLiteral("10 - Tuiles [0806].kzb"),
                      QStringLiteral("02 - Absent.kzb")};
    UpdateLinesFromDatabases(*estimate, euro, r);

    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1/Ciment/7/01 - Base.kzb"), QStringLiteral("2/Sable/4/01 - Base.kzb"),
                                    // the newest edition, matched on the reference, its texts copied
                                    QStringLiteral("3/Tuile romane neuve/3/10 - Tuiles [0806].kzb"),
                                    QStringLiteral("4/Brique/9/02 - Absent.kzb"), QStringLiteral("5/Main d'oeuvre/30/"),
                                    // a database not in the list is left alone
                                    QStringLiteral("6/Ciment/6/03 - Other.kzb")}));
    EXPECT_TRUE(r.Touched);
    EXPECT_EQ(r.UpdatedLineCount, 2);
    const QString entry = msg(2528) + QLatin1Char(' ');
    EXPECT_EQ(r.log, (QStringList{QStringLiteral("Fondations"), entry + QStringLiteral("0002 ") + msg(587),
                                  entry + QStringLiteral("0004 ") + msg(592) + QStringLiteral(" Absent.kzb ") + msg(4871)
                                      + QLatin1Char(' ') + PathTable[2] + QLatin1Char('.')}));
}

// A line's source names a file inside its folder: a source that reaches
// out of it ("..", a folder, a drive) is refused with its message, and the
// database there is neither opened nor changed.
TEST_F(LineUpdateTest, ASourceOutsideItsFolderIsRefused)
{
    // Names as the update spells them (first letter upper, the rest lower).
    makeArticleDatabase(folders.path() + QLatin1Char('/'), QStringLiteral("outside.kzb"),
                                                {{"Ciment", "C1", "", "", "", 99}});
    QDir().mkpath(PathTable[1] + QStringLiteral("Sub"));
    makeArticleDatabase(PathTable[1] + QStringLiteral("Sub/"), QStringLiteral("base.kzb"),
                                              {{"Ciment", "C1", "", "", "", 98}});
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1", "", "", "", 7}});
    const struct
    {
        const char *source, *name;
        bool refused;
    } cases[] = {
        {"01 - ../Outside.kzb", "../Outside.kzb", true},
        {"01 - ..\\Outside.kzb", "..\\Outside.kzb", true},
        {"01 - sub/base.kzb", "sub/base.kzb", true},
        {"01 - Base.kzb", "Base.kzb", false},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(c.source);
        lines({{"Ciment", "C1", c.source, 5}});
        LineUpdateRun r = run(false, kPriceByKeys);
        r.DatabaseList = {source};
        UpdateLinesFromDatabases(*estimate, euro, r);
        EXPECT_EQ(shown(), QStringList{QStringLiteral("1/Ciment/%1/").arg(c.refused ? 5 : 7) + source}) << c.source;
        const QStringList logged = c.refused ? QStringList{msg(2528) + QStringLiteral(" 0001 ")
                                                           + notAPlainFileNameMessage(ProperCase(QString::fromUtf8(c.name)))}
                                             : QStringList();
        EXPECT_EQ(r.log, logged) << c.source;

        // Asked for in the minute, the same line is refused with the message.
        bed.prompts().clear();
        LineUpdateRun asked = run(true, kPriceByKeys);
        asked.LastLine = 1;
        UpdateLinesFromDatabases(*estimate, euro, asked);
        if (c.refused) {
            EXPECT_EQ(bed.prompts().messageTexts(),
                      QStringList{notAPlainFileNameMessage(ProperCase(QString::fromUtf8(c.name)))})
                << c.source;
        }
    }
}

// The whole estimate's update runs task after task in one session, its
// databases left open between them: each task still has its own heading,
// count and log.
TEST_F(LineUpdateTest, ASessionRunsTaskAfterTaskEachWithItsOwnLog)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1", "", "", "", 7}});
    makeArticleDatabase(PathTable[2], QStringLiteral("Autre.kzb"), {{"Sable", "S1", "", "", "", 3}});
    LineUpdateSession session(*estimate, euro);
    const QString entry = msg(2528) + QLatin1Char(' ');
    lines({{"Ciment", "C1", "01 - Base.kzb", 5}, {"Gravier", "G1", "01 - Base.kzb", 4}});
    LineUpdateRun first = run(false, kPriceByKeys);
    first.LogHeading = QStringLiteral("Fondations");
    first.DatabaseList = {QStringLiteral("01 - Base.kzb"), QStringLiteral("02 - Autre.kzb")};
    session.update(first);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1/Ciment/7/01 - Base.kzb"), QStringLiteral("2/Gravier/4/01 - Base.kzb")}));
    EXPECT_EQ(first.UpdatedLineCount, 1);
    EXPECT_EQ(first.log, (QStringList{QStringLiteral("Fondations"), entry + QStringLiteral("0002 ") + msg(587)}));

    // The next task: another database, then the one left open.
    lines({{"Sable", "S1", "02 - Autre.kzb", 1}, {"Gravier", "G1", "01 - Base.kzb", 4}, {"Ciment", "C1", "01 - Base.kzb", 6}});
    LineUpdateRun second = run(false, kPriceByKeys);
    second.LogHeading = QStringLiteral("Murs");
    second.DatabaseList = first.DatabaseList;
    session.update(second);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1/Sable/3/02 - Autre.kzb"), QStringLiteral("2/Gravier/4/01 - Base.kzb"),
                                    QStringLiteral("3/Ciment/7/01 - Base.kzb")}));
    EXPECT_EQ(second.UpdatedLineCount, 2);
    EXPECT_EQ(second.log, (QStringList{QStringLiteral("Murs"), entry + QStringLiteral("0002 ") + msg(587)}));

    // A task with nothing to log writes no heading.
    lines({{"Ciment", "C1", "01 - Base.kzb", 2}});
    LineUpdateRun third = run(false, kPriceByKeys);
    third.LogHeading = QStringLiteral("Toiture");
    third.DatabaseList = first.DatabaseList;
    session.update(third);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("1/Ciment/7/01 - Base.kzb")});
    EXPECT_TRUE(third.log.isEmpty());
}

TEST_F(LineUpdateTest, TheOptionsChooseTheKeysAndTheFieldsCopied)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"),
                        {{"Ciment gris", "C1", "LIANTS", "", "Lafarge", 7, "sac"}});
    const struct {
        const char *name;
        qint16 keys, options;
        const char *expected;
    } cases[] = {
        // Description is a key: "Ciment" is no article's description.
        {"all keys", 31, 1, "1/Ciment/5/01 - Base.kzb"},
        // Matched on the reference alone, the price copied.
        {"reference", 2, 1, "1/Ciment/7/01 - Base.kzb"},
        // The description copied as well (a field that is no key).
        {"reference, description copied", 2 | 32, 1, "1/Ciment gris/7/01 - Base.kzb"},
        // Only the unit copied: the price stays.
        {"unit only", 2, 32, "1/Ciment/5/01 - Base.kzb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lines({{"Ciment", "C1", "01 - Base.kzb", 5}});
        LineUpdateRun r = run(true, updateOptionTexts(c.keys, c.options));
        r.LastLine = 1;
        bed.prompts().clear();
        UpdateLinesFromDatabases(*estimate, euro, r);
        EXPECT_EQ(shown(), QStringList{QString::fromUtf8(c.expected)});
    }
    // The unit came with the last case.
    db::Recordset unit = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT Unit FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {kFoundations},
        db::RecordsetType::Snapshot);
    EXPECT_EQ(unit.value(0).toString(), "sac");
}

TEST_F(LineUpdateTest, AnInteractiveRunTellsThePanelEachLineItLooksUp)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1", "LIANTS", "", "Lafarge", 7}});
    lines({{"Ciment", "C1", "01 - Base.kzb", 5}, {"Sable", "S1", "", 4}});
    LineUpdateRun r = run(true, kPriceByKeys);
    r.LastLine = 2;
    QStringList told;
    r.showing = [&told](const LineShown &line) {
        told << QStringLiteral("%1 %2 %3 %4 %5").arg(line.line).arg(line.description, line.reference, line.databaseName).arg(line.folderNumber);
    };
    bed.prompts().queueAnswer(MessageAnswer::No); // no database for the sand
    UpdateLinesFromDatabases(*estimate, euro, r);
    EXPECT_EQ(told, QStringList{"1 Ciment C1 Base.kzb 1"});
}

TEST_F(LineUpdateTest, AnInteractiveRunAsksAndEndsOnNo)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1", "", "", "", 7}, {"Gravier", "G1", "", "", "", 2}});
    lines({{"Ciment", "C1", "01 - Base.kzb", 5}, {"Sable", "S1", "01 - Base.kzb", 4}, {"Gravier", "G1", "01 - Base.kzb", 1}});
    // The missing sand is asked about; No ends the run before the gravel.
    bed.prompts().queueAnswer(MessageAnswer::No);
    LineUpdateRun r = run(true, kPriceByKeys);
    r.LastLine = 3;
    UpdateLinesFromDatabases(*estimate, euro, r);
    EXPECT_TRUE(bed.prompts().messageTexts().join('|').contains(msg(3700)))
        << bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1/Ciment/7/01 - Base.kzb"), QStringLiteral("2/Sable/4/01 - Base.kzb"),
                                    QStringLiteral("3/Gravier/1/01 - Base.kzb")}))
        << bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_TRUE(r.Touched);

    // Yes passes the line over and the run goes on; lines 2 to 9999 stop at the last line there is.
    bed.prompts().clear();
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    r = run(true, kPriceByKeys);
    r.FirstLine = 9999;
    r.LastLine = 2;
    UpdateLinesFromDatabases(*estimate, euro, r);
    EXPECT_EQ(shown().last(), QStringLiteral("3/Gravier/2/01 - Base.kzb")) << bed.prompts().messageTexts().join('|').toStdString();

    // No line at all: said, nothing done.
    bed.prompts().clear();
    r = run(true, kPriceByKeys);
    r.FirstLine = 0;
    UpdateLinesFromDatabases(*estimate, euro, r);
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList{msg(5940)});
}

// The replacement of a line's article: the given database and key decide,
// whatever database the line came from; a key the database lacks is told,
// or left to the browser when one line is replaced.
TEST_F(LineUpdateTest, AGivenDatabaseAndKeyTakeTheLinesArticleFromThere)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1", "", "", "", 7}});
    struct Case
    {
        const char *database, *key;
        bool browseOnMiss;
        const char *line;   // the line afterwards
        int message;        // the message told, 0 none
        bool missing;       // GivenArticleMissing
        bool browse;        // the browser asked for
    } cases[] = {
        {"01 - Base.kzb", "C1", true, "1/Ciment/7/01 - Base.kzb", 0, false, false},
        {"01 - BASE.KZB", " ciment", false, "1/Ciment/7/01 - Base.kzb", 0, false, false},
        {"01 - Base.kzb", "ZZ", true, "1/CIMZZ/5/03 - Other.kzb", 0, false, true},
        {"01 - Base.kzb", "ZZ", false, "1/CIMZZ/5/03 - Other.kzb", 3700, true, false},
        {"01 - Absent.kzb", "C1", true, "1/CIMZZ/5/03 - Other.kzb", 4121, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.database) + " / " + c.key);
        lines({{"CIMZZ", "", "03 - Other.kzb", 5}});
        bed.prompts().clear();
        // Matched on the description or the reference as the key is, every key field copied.
        const qint16 keys = qint16((c.key[0] == ' ' ? 1 : 2) | 32 | 64 | 128 | 256 | 512);
        LineUpdateRun r = run(true, updateOptionTexts(keys, 1 | 2));
        r.LastLine = 1;
        r.GivenDatabase = QString::fromUtf8(c.database);
        r.GivenKey = QString::fromUtf8(c.key);
        r.BrowseOnMiss = c.browseOnMiss;
        UpdateLinesFromDatabases(*estimate, euro, r);
        EXPECT_EQ(shown(), QStringList{QString::fromUtf8(c.line)}) << bed.prompts().messageTexts().join('|').toStdString();
        const QStringList told = bed.prompts().messageTexts();
        if (c.message == 0)
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        else
            EXPECT_TRUE(told.size() == 1 && told.first().startsWith(msg(c.message))) << told.join('|').toStdString();
        EXPECT_EQ(r.GivenArticleMissing, c.missing);
        ASSERT_EQ(r.browseAt.has_value(), c.browse);
        if (c.browse) {
            EXPECT_EQ(r.browseAt->folder, 1);
            EXPECT_EQ(r.browseAt->path, PathTable[1] + QStringLiteral("Base.kzb"));
            EXPECT_EQ(r.browseAt->key, "ZZ");
            EXPECT_TRUE(r.browseAt->byReference);
        }
    }
}

// An article priced by its sheet: the line takes the sheet's price,
// discount and time; a sheet that does not compute is asked about, and No
// ends the run.
TEST_F(LineUpdateTest, APriceSheetPricesTheLine)
{
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"),
                                             {{"Cloison", "CL1", "", "", "", 30}, {"Porte", "P1", "", "", "", 90}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?"),
                         {db::Value(*zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), "une feuille de prix"))});
    }
    installArticlePriceSheet([](const QByteArray &sheet, const db::Recordset &article) {
        EXPECT_EQ(sheet, "une feuille de prix");
        const bool door = article.value(0).toString() == QLatin1String("Porte");
        return ArticleSheetBlock{true, !door, 42.5, 150, 2};
    });
    lines({{"Cloison", "CL1", "01 - Base.kzb", 5}, {"Porte", "P1", "01 - Base.kzb", 6}, {"Cloison", "CL1", "01 - Base.kzb", 7}});
    bed.prompts().queueAnswer(MessageAnswer::No);
    LineUpdateRun r = run(true, updateOptionTexts(31, 1 | 2 | 16));
    r.LastLine = 3;
    UpdateLinesFromDatabases(*estimate, euro, r);
    installArticlePriceSheet({});
    EXPECT_EQ(bed.prompts().messageTexts().filter(msg(6565)).size(), 1);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1/Cloison/42.5/01 - Base.kzb"), QStringLiteral("2/Porte/6/01 - Base.kzb"),
                                    QStringLiteral("3/Cloison/7/01 - Base.kzb")}));
    db::Recordset first = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT PriceOff, TimePerUnit FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {kFoundations},
        db::RecordsetType::Snapshot);
    EXPECT_EQ(first.value(0).toDouble(), 99) << "the discount is bounded";
    EXPECT_EQ(first.value(1).toDouble(), 2);
}

// A discount-code database of the Internet folder: the rate of the
// supplier's family replaces the article's own, and a family without a rate
// is logged with a rate 0.
TEST_F(LineUpdateTest, ADiscountCodeDatabaseGivesTheRateOfTheSuppliersFamily)
{
    const QString path = makeArticleDatabase(PathTable[9], QStringLiteral("Sanitec [0126].KZB"),
                                             {{"Mitigeur", "M1", "PL", "", "Sanitec", 100},
                                              {"Coude", "C1", "CU", "", "Sanitec", 10}},
                                             {false, false, true});
    setArticleHeader(path, "CODE REMISE", "sa@", "Sanitec [0126]");
    setArticleField(path, QStringLiteral("Mitigeur"), QStringLiteral("PriceOff"), 40);
    makeDiscountDatabase(PathTable[9], "SA@", "SANITEC [0126]", {{"PL", "plomberie", 12}, {"CU", "cuivre", QVariant()}});
    lines({{"Mitigeur", "M1", "09 - Sanitec [0126].kzb", 90}, {"Coude", "C1", "09 - Sanitec [0126].kzb", 9}});
    LineUpdateRun r = run(false, kPriceByKeys);
    r.DatabaseList = {QStringLiteral("09 - Sanitec [0126].kzb")};
    UpdateLinesFromDatabases(*estimate, euro, r);
    db::Recordset rows = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT PricePerUnit, PriceOff FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
        {kFoundations}, db::RecordsetType::Snapshot);
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.value(0).toDouble(), 100);
    EXPECT_EQ(rows.value(1).toDouble(), 12) << "the family's rate, not the article's 40";
    rows.moveNext();
    EXPECT_EQ(rows.value(0).toDouble(), 10);
    EXPECT_EQ(rows.value(1).toDouble(), 0);
    EXPECT_EQ(r.log, (QStringList{msg(2528) + QStringLiteral(" 0002 ") + msg(3943) + QStringLiteral(".\n") + msg(3699)}));
    EXPECT_FALSE(r.Touched) << "a rate not found leaves Touched alone";
}

// Each discount-code database of a run is checked against the discount
// database, the second too: a supplier it does not list gets no discounts,
// its line logged, while the first keeps its family's rate.
TEST_F(LineUpdateTest, EachDiscountCodeDatabaseOfARunIsCheckedForItsSupplier)
{
    const QString sanitec = makeArticleDatabase(PathTable[9], QStringLiteral("Sanitec [0126].KZB"),
                                                {{"Mitigeur", "M1", "PL", "", "Sanitec", 100}}, {false, false, true});
    setArticleHeader(sanitec, "CODE REMISE", "sa@", "Sanitec [0126]");
    const QString robinex = makeArticleDatabase(PathTable[9], QStringLiteral("Robinex [0126].KZB"),
                                                {{"Vanne", "V1", "PL", "", "Robinex", 50}}, {false, false, true});
    setArticleHeader(robinex, "CODE REMISE", "rx@", "Robinex [0126]");
    setArticleField(robinex, QStringLiteral("Vanne"), QStringLiteral("PriceOff"), 7);
    makeDiscountDatabase(PathTable[9], "SA@", "SANITEC [0126]", {{"PL", "plomberie", 12}});
    lines({{"Mitigeur", "M1", "09 - Sanitec [0126].kzb", 90}, {"Vanne", "V1", "09 - Robinex [0126].kzb", 40}});
    LineUpdateRun r = run(false, kPriceByKeys);
    r.DatabaseList = {QStringLiteral("09 - Sanitec [0126].kzb"), QStringLiteral("09 - Robinex [0126].kzb")};
    UpdateLinesFromDatabases(*estimate, euro, r);
    db::Recordset rows = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT PricePerUnit, PriceOff FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
        {kFoundations}, db::RecordsetType::Snapshot);
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.value(0).toDouble(), 100);
    EXPECT_EQ(rows.value(1).toDouble(), 12);
    rows.moveNext();
    EXPECT_EQ(rows.value(0).toDouble(), 40) << "a supplier the discount database does not list: the line is left";
    EXPECT_EQ(r.log, (QStringList{msg(2528) + QStringLiteral(" 0002 ") + msg(4055) + QStringLiteral(" RX@ ") + msg(2596)}));
}

// The article's text and calculation sheet, when the options ask for them,
// become the line's attachments; a sheet that prices the article feeds the
// line and is marked to be recomputed.
TEST_F(LineUpdateTest, TheArticlesTextAndSheetFollowWhenAsked)
{
    installWindowHooks();
    const QString path = makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Cloison", "CL1", "", "", "", 30}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Articles SET DataTextString = ?, SpreadSheet = ?"),
                         {db::Value(*zippedArticleAttachment(QStringLiteral("a.docx"), "notice de la cloison")),
                          db::Value(*zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), "feuille de la cloison"))});
    }
    lines({{"Cloison", "CL1", "01 - Base.kzb", 5}});
    LineUpdateRun r = run(true, updateOptionTexts(31, 1 | 128 | 512)); // price, sheet, text
    r.LastLine = 1;
    UpdateLinesFromDatabases(*estimate, euro, r);
    db::Recordset line = estimate->WPRObject().openRecordset(
        QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {kFoundations},
        db::RecordsetType::Snapshot);
    ASSERT_FALSE(line.eof());
    const QString freeField = line.value(1).toString();
    EXPECT_EQ(freeField.mid(8, 2), "YR") << "a text and a feeding sheet, to be recomputed";
    EXPECT_EQ(ExtractLineAttachment(line.value(0), freeField, AttachmentKind::Document).value_or(QByteArray()),
              "notice de la cloison");
    EXPECT_EQ(ExtractLineAttachment(line.value(0), freeField, AttachmentKind::Sheet).value_or(QByteArray()),
              "feuille de la cloison");
}

TEST(NewestDatedDatabases, TheGreatestTagWinsOnTheSuiteYearRule)
{
    // Two-digit years up to 80 are this century: "0330" is newer than "1299",
    // "0381" older than "0199".
    const auto table = newestDatedDatabases(
        {QStringLiteral("Tuiles [1298].KZB"), QStringLiteral("Tuiles [0305].KZB"), QStringLiteral("TUILES [0105].kzb"),
         QStringLiteral("Briques [AB05].KZB"), QStringLiteral("Short.KZB"), QStringLiteral("Ardoises [0799].KZB"),
         QStringLiteral("Enduits [1299].KZB"), QStringLiteral("Enduits [0330].KZB"), QStringLiteral("Enduits [0125].KZB"),
         QStringLiteral("Plâtres [0199].KZB"), QStringLiteral("Plâtres [0381].KZB"), QStringLiteral("Bois [ 305].KZB")});
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[0], (std::pair<QString, QString>{QStringLiteral("TUILES"), QStringLiteral("Tuiles [0305].kzb")}));
    EXPECT_EQ(table[1], (std::pair<QString, QString>{QStringLiteral("ARDOISES"), QStringLiteral("Ardoises [0799].kzb")}));
    EXPECT_EQ(table[2], (std::pair<QString, QString>{QStringLiteral("ENDUITS"), QStringLiteral("Enduits [0330].kzb")}));
    EXPECT_EQ(table[3], (std::pair<QString, QString>{QStringLiteral("PLÂTRES"), QStringLiteral("Plâtres [0199].kzb")}));
}

TEST(UpdateLinesDialog, TheFirstChoiceIsPriceDiscountUnitAndForcedPriceOnTheFiveKeys)
{
    EstimateWindowTestBed bed;
    UpdateOptionMask = 0;
    UpdateKeyMask = 0;
    {
        SUdtLines dialog;
        EXPECT_FALSE(dialog.key(5).isEnabled()) << "a key is not copied";
        // Unchecking the only key is refused.
        for (int k = 1; k < 5; ++k)
            dialog.key(k).click();
        EXPECT_TRUE(dialog.key(6).isEnabled()) << "a field that is no key any more may be copied";
        dialog.key(0).click();
        EXPECT_TRUE(dialog.key(0).isChecked());
        EXPECT_EQ(bed.prompts().messageTexts(), QStringList{msg(3173)});
        for (int k = 1; k < 5; ++k)
            dialog.key(k).click();
        QMetaObject::invokeMethod(&dialog, "accept");
    }
    EXPECT_EQ(UpdateOptionMask, 0) << "accept() alone is no confirmation";
    {
        SUdtLines dialog;
        auto *ok = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(ok, nullptr);
        emit ok->accepted();
    }
    EXPECT_EQ(UpdateOptionMask, 99);
    EXPECT_EQ(UpdateKeyMask, 31);
    EXPECT_EQ(updateOptionTexts(31, 99).join(QString()), QStringLiteral("YYYYYNNNNNYYNNNYYNNNN"));
    UpdateOptionMask = 0;
    UpdateKeyMask = 0;
}

// The update dialog lists the undated databases of every folder and, for the
// Internet and Intranet folders, the newest edition of each dated one; what
// the user confirms is written as the options file the update reads.
TEST_F(LineUpdateTest, TheDialogListsTheNewestEditionsAndWritesTheOptionsFile)
{
    makeArticleDatabase(PathTable[1], QStringLiteral("Base.kzb"), {{"Ciment", "C1"}});
    makeArticleDatabase(PathTable[3], QStringLiteral("Old [0324].KZB"), {{"Ciment", "C1"}});
    makeArticleDatabase(PathTable[9], QStringLiteral("Tuiles [0324].KZB"), {{"Tuile", "T1"}});
    makeArticleDatabase(PathTable[9], QStringLiteral("Tuiles [1124].KZB"), {{"Tuile", "T1"}});
    makeArticleDatabase(PathTable[9], QStringLiteral("Local.KZB"), {{"Tuile", "T1"}});
    Transfer dialog;
    QStringList offered;
    for (int k = 0; k < dialog.available().topLevelItemCount(); ++k)
        offered << dialog.available().topLevelItem(k)->text(0) + QLatin1Char('/') + dialog.available().topLevelItem(k)->text(1);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("01 - Base.kzb/") + msg(4910), QStringLiteral("09 - Local.kzb/") + msg(4910),
                                    QStringLiteral("09 - Tuiles.kzb/") + msg(5082) + QStringLiteral(" 2024")}));
    // Nothing chosen: said, nothing written.
    dialog.button(4).click();
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList{msg(6906)});
    EXPECT_FALSE(QFile::exists(updateOptionsPath()));
    // The dated databases of the Internet folder, with the time copied too.
    dialog.button(6).click();
    dialog.option(4).click();
    dialog.button(4).click();
    QFile file(updateOptionsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")),
              (QStringList{"Y", "Y", "Y", "Y", "Y", "N", "N", "N", "N", "N", "Y", "Y", "N", "N", "Y", "Y", "Y", "N", "N",
                           "N", "N", "09 - Tuiles [1124].kzb", ""}));
    file.close();
    QFile::remove(updateOptionsPath());
}

// The dialog reads the years of dated names by the suite's one rule, so it
// offers the edition FindLatestDatedDatabase would open.
TEST_F(LineUpdateTest, TheDialogOffersTheNewestEditionAcrossYears)
{
    const struct
    {
        const char *label;
        QStringList files;
        const char *offered, *date;
    } cases[] = {
        {"december then january", {"Tuiles [1225].KZB", "Tuiles [0126].KZB"}, "09 - Tuiles [0126].kzb", "2026"},
        {"the 1990s then the 2000s", {"Tuiles [1299].KZB", "Tuiles [0100].KZB"}, "09 - Tuiles [0100].kzb", "2000"},
        {"80 is still the 2000s", {"Tuiles [0180].KZB", "Tuiles [1230].KZB"}, "09 - Tuiles [0180].kzb", "2080"},
    };
    for (const auto &c : cases) {
        QDir(PathTable[9]).removeRecursively();
        QDir().mkpath(PathTable[9]);
        for (const QString &name : c.files)
            makeArticleDatabase(PathTable[9], name, {{"Tuile", "T1"}});
        Transfer dialog;
        ASSERT_EQ(dialog.available().topLevelItemCount(), 1) << c.label;
        QTreeWidgetItem *item = dialog.available().topLevelItem(0);
        EXPECT_EQ(item->data(0, Qt::UserRole).toString(), QString::fromUtf8(c.offered)) << c.label;
        EXPECT_TRUE(item->text(1).endsWith(QString::fromUtf8(c.date))) << c.label << " " << qPrintable(item->text(1));
        const QString newest = FindLatestDatedDatabase(PathTable[9] + QStringLiteral("Tuiles [0101].KZB"));
        EXPECT_EQ((QStringLiteral("09 - ") + newest).toUpper(), QString::fromUtf8(c.offered).toUpper()) << c.label;
    }
}

} // namespace
} // namespace kz
