// Minute lines recorded as articles of price databases of every kind, the
// overwrite answers, an edit in place under "RWEP" rights, a store failing
// midway (nothing written, no line stamped), and the write-back into the
// lines' own databases, which opens nothing outside the database folders.

#include "lines_to_articles.h"
#include "minute_grid.h"
#include "modification_run.h"

#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "tests/support/article_databases.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The 16-character code of the task that owns the test lines. SetUp inserts under it and the runs
// name it as their TaskCode, so both must stay the same.
const QString kFondations = QStringLiteral("0101010000000000");

// Gives each test a fresh estimate loaded in a window and an empty temporary folder for the price
// databases. Tests change the estimate through its own connection and read the targets back
// through a separate one.
class LinesToArticlesTest : public ::testing::Test
{
protected:
    // The order matters: the minute lines go into the estimate file first, and only then does the
    // window load it.
    void SetUp() override
    {
        const QString path = m_bed.makeEstimate(QStringLiteral("Cloisons.DEV"), kSmallTree);
        {
            // This scope closes the connection before the window opens the same file.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            const struct { int line; const char *description, *reference, *family; double price; } lines[] = {
                {0, "", "", "", 0}, {1, "Plaque BA13", "BA13", "PLAQUES", 12.4}, {2, "Rail 48", "R48", "RAILS", 3.1},
                {3, "", "", "", 0}};
            for (const auto &l : lines)
                database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Supplier, "
                                                "Familly, Reference, UserDefinedField, DatabaseSource, Quantity, "
                                                "PricePerUnit, CoeffOnPrice, CoeffOnTime, FreeField) "
                                                "VALUES (?, ?, ?, 'u', ?, ?, ?, '', '', 1, ?, 1, 1, '')"),
                                 {kFondations, l.line, QString::fromLatin1(l.description),
                                  QString::fromLatin1(l.line == 1 || l.line == 2 ? "DUPONT" : ""),
                                  QString::fromLatin1(l.family), QString::fromLatin1(l.reference), l.price});
        }
        const int slot = m_bed.registerEstimate(path);
        m_window = std::make_unique<Poste>(slot);
        // The slot holds a plain pointer while m_window keeps ownership, so the slot table has to
        // be cleared once the window is gone.
        EstimateWindows[slot].SlotWindow = m_window.get();
        m_window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_FALSE(m_window->loadingFailed());
    }
    // The window unloads while it still exists, is then destroyed, and the slot table that held
    // its address is reset last, before another test registers an estimate.
    void TearDown() override
    {
        m_window->unloadWindow();
        m_window.reset();
        EstimateWindows.reset();
    }
    EstimateContext &estimate() { return m_window->estimate(); }

    // Creates a database in the temporary folder and returns its full path. Without further
    // arguments it has no articles and is of the default kind.
    QString database(const QString &name, std::initializer_list<ArticleFixture> articles = {},
                     const ArticleDatabaseKind &kind = {})
    {
        return makeArticleDatabase(m_databases.path() + QLatin1Char('/'), name, articles, kind);
    }
    LinesToArticlesRun runInto(const QString &path)
    {
        LinesToArticlesRun run;
        run.TaskCode = kFondations;
        run.FirstLine = 1;
        run.LastLine = 3;
        run.folder = 1;
        run.fileName = QFileInfo(path).fileName();
        run.path = path;
        return run;
    }
    // Opens its own connection, so it sees only what a run has committed. Each row becomes one
    // text with its fields joined by a bar, such as "Rail 48|R48|DUPONT|3.1".
    static QStringList rows(const QString &path, const QString &sql)
    {
        QStringList texts;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.readRows(sql, {}, [&texts](const db::RowValues &row) {
            QStringList fields;
            for (int c = 0; c < row.count(); ++c)
                fields << row.value(c).toString();
            texts << fields.join(QLatin1Char('|'));
        });
        return texts;
    }
    // Each line's DatabaseSource, lines 1 to 3.
    QStringList sources()
    {
        QStringList texts;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT DatabaseSource FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
            {kFondations}, [&texts](const db::RowValues &row) { texts << row.value(0).toString(); });
        return texts;
    }

    // Members are destroyed in reverse order, so the window goes before the database folder and
    // the test bed.
    EstimateWindowTestBed m_bed;
    QTemporaryDir m_databases;
    std::unique_ptr<Poste> m_window;
};

TEST_F(LinesToArticlesTest, EveryKindOfDatabaseTakesTheLinesWithKeys)
{
    const struct
    {
        const char *name;
        // The flags are filled by position and those left out keep their defaults: reordering the
        // fields of ArticleDatabaseKind would change what these cases test without a compile
        // error.
        ArticleDatabaseKind kind;
        bool datedQuestion;
    } cases[] = {
        {"Plain.kzb", {}, false},
        {"Forced.kzb", {false, true}, false},
        {"Library.kzb", {true}, false},
        {"Extended.kzb", {false, false, false, false, true}, false},
        {"Tarif [0125].kzb", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case stamped the lines with its own database; clearing that makes each case
        // start from lines that came from nowhere.
        estimate().WPRObject().execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ''"));
        const QString path = database(QString::fromLatin1(c.name), {}, c.kind);
        LinesToArticlesRun run = runInto(path);
        int datedAsked = 0;
        run.confirmDatedTarget = [&datedAsked] {
            ++datedAsked;
            return true;
        };
        EXPECT_EQ(RecordLinesAsArticles(estimate(), run), LinesToArticlesOutcome::Written) << run.Message.toStdString();
        // Only the name with a bracketed number, "Tarif [0125].kzb", raises the dated question,
        // and once for the run, not once per line.
        EXPECT_EQ(datedAsked, c.datedQuestion ? 1 : 0);
        EXPECT_EQ(run.Recorded, 2) << "the empty line is no article";
        EXPECT_EQ(rows(path, QStringLiteral("SELECT Description, Reference, Supplier, HardPrice FROM Articles "
                                            "ORDER BY Reference")),
                  (QStringList{"Plaque BA13|BA13|DUPONT|12.4", "Rail 48|R48|DUPONT|3.1"}));
        const QString designation = QStringLiteral("01 - ") + QString::fromLatin1(c.name);
        EXPECT_EQ(sources(), (QStringList{designation, designation, QString()}));
    }
}

TEST_F(LinesToArticlesTest, AVirtualDatabaseTakesOnlyLinesThatCameFromADatabase)
{
    const QString path = database(QStringLiteral("Liens.vdb"), {}, {false, false, false, true});
    estimate().WPRObject().execute(
        QStringLiteral("UPDATE Minute SET DatabaseSource = '01 - Tarif.kzb' WHERE LineNumber = 2"));
    // Refusal comes first because both passes share one database: it must still be empty when the
    // agreeing pass starts.
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        LinesToArticlesRun run = runInto(path);
        int asked = 0;
        run.recordLinesWithoutSource = [&asked, agree] {
            ++asked;
            return agree;
        };
        const LinesToArticlesOutcome outcome = RecordLinesAsArticles(estimate(), run);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(outcome, agree ? LinesToArticlesOutcome::Written : LinesToArticlesOutcome::Cancelled);
        EXPECT_EQ(rows(path, QStringLiteral("SELECT Description, DatabaseSourceName FROM Articles")),
                  agree ? QStringList{"Rail 48|Tarif.kzb"} : QStringList{});
    }
    // A virtual database points to the lines' own databases: the lines keep theirs.
    EXPECT_EQ(sources(), (QStringList{QString(), QStringLiteral("01 - Tarif.kzb"), QString()}));
}

TEST_F(LinesToArticlesTest, FoundArticlesAreReplacedOrLeftAsTheUserAnswers)
{
    using Answer = OverwriteAnswer;
    const struct
    {
        // One answer for each question expected, in line order: the first is for the Plaque, the
        // second for the Rail.
        std::vector<Answer> answers;
        // Both articles start at price 1, so 1 means left alone, while 12.4 or 3.1 means replaced
        // from the line. With Leave then Replace, the Plaque stays at 1 and the Rail becomes 3.1.
        const char *plaque, *rail; // the prices after the run
        // ReplaceAll and LeaveAll given on the first line also settle the second, hence one
        // question instead of two.
        int asked;
    } cases[] = {
        {{Answer::Replace, Answer::Leave}, "12.4", "1", 2},
        {{Answer::Leave, Answer::Replace}, "1", "3.1", 2},
        {{Answer::ReplaceAll}, "12.4", "3.1", 1},
        {{Answer::LeaveAll}, "1", "1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        const QString path = database(QStringLiteral("Prive.kzb"), {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 1},
                                                                    {"Rail 48", "R48", "RAILS", "", "DUPONT", 1}});
        LinesToArticlesRun run = runInto(path);
        size_t asked = 0;
        // at() throws when the run asks more often than the case has answers; the count checked
        // below catches a run that asks less.
        run.overwrite = [&](const ArticleKeys &) { return c.answers.at(asked++); };
        EXPECT_EQ(RecordLinesAsArticles(estimate(), run), LinesToArticlesOutcome::Written);
        EXPECT_EQ(int(asked), c.asked);
        EXPECT_EQ(rows(path, QStringLiteral("SELECT HardPrice FROM Articles ORDER BY Reference")),
                  (QStringList{QString::fromLatin1(c.plaque), QString::fromLatin1(c.rail)}));
        // Each case creates the same file name again, so the replaced prices must not survive into
        // the next one.
        QFile::remove(path);
    }
}

TEST_F(LinesToArticlesTest, AnEditInPlaceKeepsThePricesOfTheDatabase)
{
    // The price 99 differs from the line's 12.4, which shows whose price was kept. The Rail is
    // absent, so the same run also adds an article.
    const QString path = database(QStringLiteral("Prive.kzb"), {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 99}});
    LinesToArticlesRun run = runInto(path);
    run.editInPlace = true;
    int asked = 0;
    run.overwrite = [](const ArticleKeys &) { return OverwriteAnswer::ReplaceAll; };
    run.confirmEditInPlace = [&asked] {
        ++asked;
        return true;
    };
    EXPECT_EQ(RecordLinesAsArticles(estimate(), run), LinesToArticlesOutcome::Written);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows(path, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Reference")),
              (QStringList{"Plaque BA13|99", "Rail 48|3.1"}))
        << "the found article keeps its price; a new one takes the line's";
}

// A store refused midway (the database's own rule here) writes nothing of the
// run and stamps no line; the message says why.
TEST_F(LinesToArticlesTest, AStoreFailingMidwayLeavesTheDatabaseAndTheLinesAsTheyWere)
{
    // This article shares no key with the lines, so nothing should touch it; finding it alone
    // afterwards shows that the Plaque was not kept.
    const QString path = database(QStringLiteral("Prive.kzb"), {{"Vis TTPC", "VIS", "VIS", "", "MARTIN", 5}});
    {
        db::Workspace workspace;
        db::Database target = workspace.openDatabase(path);
        // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction
        // open. A Plaque already inserted would therefore stay unless the run rolls back the whole
        // transaction.
        target.execute(QStringLiteral("CREATE TRIGGER NoRails BEFORE INSERT ON Articles WHEN NEW.Reference = 'R48' "
                                      "BEGIN SELECT RAISE(ABORT, 'no rails'); END"));
    }
    LinesToArticlesRun run = runInto(path);
    EXPECT_EQ(RecordLinesAsArticles(estimate(), run), LinesToArticlesOutcome::Failed);
    EXPECT_FALSE(run.Message.isEmpty());
    EXPECT_EQ(run.Recorded, 0);
    EXPECT_EQ(rows(path, QStringLiteral("SELECT Description FROM Articles")), QStringList{"Vis TTPC"});
    EXPECT_EQ(sources(), (QStringList{QString(), QString(), QString()}));
}

// A received estimate's lines may name any folder and file: only folders 1
// to 10 and a plain price-database name are opened.
TEST_F(LinesToArticlesTest, TheWriteBackOpensNothingOutsideTheDatabaseFolders)
{
    const QString folder = m_databases.path() + QLatin1Char('/');
    database(QStringLiteral("Prive.kzb"), {{"Plaque BA13", "BA13", "PLAQUES", "", "DUPONT", 1},
                                           {"Rail 48", "R48", "RAILS", "", "DUPONT", 1}});
    QDir().mkpath(folder + QStringLiteral("sub"));
    const struct
    {
        // The refused sources fail in different ways: a name that climbs out of its folder, folder
        // numbers 11 and 0 on either side of the range 1 to 10, and an absolute path behind a
        // valid number.
        const char *source;
        bool opened;
    } cases[] = {
        {"01 - Prive.kzb", true},
        {"03 - ../x.KZB", false},
        {"11 - A.KZB", false},
        {"00 - Prive.kzb", false},
        {"01 - /etc/passwd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        estimate().WPRObject().execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ? WHERE LineNumber = 1"),
                                       {QString::fromLatin1(c.source)});
        SourceUpdateRun run;
        run.TaskCode = kFondations;
        run.FirstLine = run.LastLine = 1;
        QStringList opened;
        // Records each request for a folder. The list must stay empty for a refused source, which
        // shows the refusal comes before any folder is looked up.
        run.folderPath = [&folder, &opened](int number) {
            opened << QString::number(number);
            return folder;
        };
        int refused = 0;
        // Answering true passes the line over and lets the run go on, so a refusal shows in this
        // count and not as an ended run.
        run.sourceNotAllowed = [&refused](const QString &) {
            ++refused;
            return true;
        };
        UpdateSourceArticles(estimate(), run);
        EXPECT_EQ(run.Updated, c.opened ? 1 : 0);
        EXPECT_EQ(refused, c.opened ? 0 : 1);
        EXPECT_EQ(opened.isEmpty(), !c.opened);
    }
    EXPECT_EQ(rows(folder + QStringLiteral("Prive.kzb"), QStringLiteral("SELECT HardPrice FROM Articles ORDER BY Reference")),
              (QStringList{"12.4", "1"}));
}

class QuietDisplay : public ModificationRunDisplay
{
public:
    void showTask(const QString &) override {}
    void showExamined(int) override {}
    void showClauseCount(int, int) override {}
    // Never asks to stop, so a run ends only by finishing or by throwing.
    bool stopRequested() override { return false; }
};

// The lines meeting a selection go into a new database in one transaction
// and are linked to it after; a store failing midway writes none and links
// none.
TEST_F(LinesToArticlesTest, ASelectionIntoANewDatabaseIsWrittenWholeOrNotAtAll)
{
    // The request compiled below is written with these words, so they must be in the message table
    // before CompileRequest reads it.
    setMessageForTests(5979, QStringLiteral("SI"));
    setMessageForTests(704, QStringLiteral("Reference"));
    setMessageForTests(1746, QStringLiteral("CONTIENT"));
    setMessageForTests(5155, QStringLiteral("OU"));
    const CompileResult compiled =
        CompileRequest(QStringLiteral("SI Reference CONTIENT \"BA\" OU Reference CONTIENT \"R4\" ;"), QStringLiteral("tout"),
                       minuteRequestFields(minuteGridState(estimate())), RequestRunMode::Selection);
    // Must be a fatal check, as the request is dereferenced below.
    ASSERT_TRUE(compiled.request) << compiled.refusal.message.toStdString();
    std::array<QString, 100> codes;
    QuietDisplay display;

    const QString failing = database(QStringLiteral("Refus.kzb"));
    {
        db::Workspace workspace;
        db::Database target = workspace.openDatabase(failing);
        target.execute(QStringLiteral("CREATE TRIGGER NoRails BEFORE INSERT ON Articles WHEN NEW.Reference = 'R48' "
                                      "BEGIN SELECT RAISE(ABORT, 'no rails'); END"));
    }
    // Unlike RecordLinesAsArticles, which returns Failed with a message, this call lets the
    // database error reach its caller.
    EXPECT_THROW(RunSelectionIntoDatabase(estimate(), *compiled.request, QString(), failing,
                                          QStringLiteral("01 - Refus.kzb"), codes, display),
                 db::Error);
    EXPECT_EQ(rows(failing, QStringLiteral("SELECT count(*) FROM Articles")), QStringList{"0"});
    EXPECT_EQ(sources(), (QStringList{QString(), QString(), QString()}));

    // The same compiled request runs again on a database without the trigger. As the failed run
    // linked no line, every stamp found afterwards comes from this one.
    const QString chantier = database(QStringLiteral("Chantier.kzb"));
    const ModificationRunResult result = RunSelectionIntoDatabase(estimate(), *compiled.request, QString(), chantier,
                                                                  QStringLiteral("01 - Chantier.kzb"), codes, display);
    // The request has a single clause, so both selected lines are counted at index 0.
    EXPECT_EQ(result.changedByClause[0], 2);
    EXPECT_EQ(rows(chantier, QStringLiteral("SELECT Description FROM Articles ORDER BY Description")),
              (QStringList{"Plaque BA13", "Rail 48"}));
    EXPECT_EQ(sources(), (QStringList{QStringLiteral("01 - Chantier.kzb"), QStringLiteral("01 - Chantier.kzb"), QString()}));
}

} // namespace
} // namespace kz
