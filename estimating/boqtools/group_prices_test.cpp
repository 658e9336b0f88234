/*
 * Tests the reading of coefficients and designations, the pricing run and the opening of group
 * files. The run works on a real estimate file but takes its prices from a map, and its questions
 * are answered from a prepared list while being recorded. Forced prices are read back from the
 * table afterwards; lines that must stay untouched start with values of their own, such as 3, 7
 * and 9, so that a stray write shows.
 */
#include "group_prices.h"

#include "common/databases/price_databases.h"
#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace kz;

namespace {

constexpr const char *kChapter = "0101000000000000";
constexpr const char *kWalls = "0101010000000000";
constexpr const char *kFloors = "0101020000000000";
constexpr const char *kTotal = "FF00000000000000";
const QString kBase = QStringLiteral("01 - Groupes.GRP");

// Stands in for a group file: a reference missing from the map gives nothing, whereas one held
// with price 0 gives 0, and the run treats these two cases with different questions.
class FakePrices : public GroupPriceSource
{
public:
    std::map<QString, double> prices;
    std::optional<double> priceOf(const QString &reference) override
    {
        const auto found = prices.find(reference);
        return found == prices.end() ? std::nullopt : std::optional<double>(found->second);
    }
};

struct Asked
{
    GroupPriceQuestion question;
    int line;
};

// An estimate with a chapter of two tasks and the total line; the walls
// hold a group of the chosen database, a line of another one and a second
// group whose price is 0.
class GroupPricesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("prices.dev"));
        CreateEstimateDatabase(path, true, false, false);
        m_database = db::Workspace::defaultWorkspace().openDatabase(path);
        // The new file's own tasks and lines are removed, so that the ones added below are all the
        // run can meet.
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        addTask("0100000000000000", 0);
        addTask(kChapter, 1);
        addTask(kWalls, 2);
        addTask(kFloors, 3);
        addTask(kTotal, 4);
        //       task    line source                 ref   mark qty forced
        addLine(kChapter, 1, "01 - Groupes.GRP", "G1", "  F", 1, 3);
        // The source differs from the designation in case and by a trailing blank, and must still
        // be taken as the same database.
        addLine(kWalls, 1, "01 - groupes.grp ", "G1", "  F", 1, 0);
        // The group lines have an empty source, so nothing but their mark and their place after
        // the head ties them to the group.
        addLine(kWalls, 2, "", "", "  G", 2, 0);
        // With quantity 0 and a forced price of 5, this line tells the two modes apart: applying
        // leaves the 5, removing makes it 0.
        addLine(kWalls, 3, "", "", "  G", 0, 5);
        addLine(kWalls, 4, "02 - Tarif.KZB", "T1", "", 1, 7);
        addLine(kWalls, 5, "01 - Groupes.GRP", "G0", "  F", 1, 0);
        addLine(kWalls, 6, "", "", "  G", 4, 0);
        addLine(kFloors, 1, "01 - Groupes.GRP", "G2", "  F", 2, 0);
        addLine(kTotal, 1, "01 - Groupes.GRP", "G1", "  F", 1, 9);
        m_prices.prices = {{QStringLiteral("G1"), 100}, {QStringLiteral("G2"), 12.345}, {QStringLiteral("G0"), 0}};
    }

    void addTask(const char *code, int position)
    {
        m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                          "WPRQuantity, WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, "
                                          "WPRForcedMode, WPRCoeff, WPRDataIsWrong) VALUES (?, ?, 'T', 'u', 1, 0, 0, "
                                          "0, 0, 0, 0)"),
                           {QString::fromLatin1(code), position});
    }

    // The parameters follow the columns of the table in SetUp; the mark is the whole FreeField, so
    // "  F" puts its letter at the third character.
    void addLine(const char *task, int line, const char *source, const char *reference, const char *mark,
                 double quantity, double forced)
    {
        m_database.execute(
            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                           "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, "
                           "Quantity, PricePerUnit, FreeDouble2) VALUES (?, ?, '', 'u', '', '', ?, '', '', ?, ?, ?, "
                           "?, 0, ?)"),
            {QString::fromLatin1(task), line, QString::fromLatin1(reference), QString::fromLatin1(source),
             QString::fromLatin1(mark), line, quantity, forced});
    }

    double forced(const char *task, int line)
    {
        db::Recordset r = m_database.openRecordset(
            QStringLiteral("SELECT FreeDouble2 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {QString::fromLatin1(task), line}, db::RecordsetType::Snapshot);
        // A line that does not exist gives -999, which no test expects, so it cannot pass for a
        // price of 0.
        return r.eof() ? -999 : r.value(0).toDouble();
    }

    GroupPriceRunResult run(bool applying, double coefficient, std::vector<bool> answers = {})
    {
        GroupPriceRunHost host;
        host.ask = [this, answers](GroupPriceQuestion question, int line, const QString &, const QString &) {
            // The number of questions already recorded picks the answer, and once the list is used
            // up the answer is No. A test that runs more than once must therefore clear the record
            // in between.
            const size_t k = m_asked.size();
            m_asked.push_back({question, line});
            return k < answers.size() && answers[k];
        };
        host.pathOf = [](int position) { return QStringLiteral("\\T%1").arg(position); };
        int line = 0;
        // A null source is what turns the run into a removal. The line number it reports is local
        // here and not checked.
        return runGroupPrices(m_database, kBase, applying ? &m_prices : nullptr, coefficient, host, line);
    }

    QTemporaryDir m_dir;
    db::Database m_database;
    FakePrices m_prices;
    std::vector<Asked> m_asked;
};

TEST(GroupPriceCoefficient, AcceptsFromFiveHundredthsToFiveAndZeroAsOne)
{
    // The values lie on and just past both ends: 0.05 and 5 are taken, 0.0499 and 5.0001 are not.
    // Zero in either spelling gives 1.
    const struct
    {
        const char *typed;
        std::optional<double> value;
    } cases[] = {
        {"0", 1},        {"0,0000", 1},   {"5", 5},          {"5.0001", std::nullopt}, {"0.05", 0.05},
        {"0,0499", std::nullopt},         {"1,1", 1.1},      {"", std::nullopt},       {"abc", std::nullopt},
        {"-1", std::nullopt},             {" 2.5 ", 2.5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupPriceCoefficient(QString::fromLatin1(c.typed)), c.value) << c.typed;
}

TEST(GroupDatabasePath, APlainFileOfTheNumberedFolderOnly)
{
    // The folder table is shared by the whole program, so it is kept here and put back at the end.
    const QStringList saved = PathTable;
    // Folder 3 alone is filled in: "04" is a valid number with an empty folder, while "xx" is no
    // number, and both must be refused with a reason.
    PathTable = QStringList(11);
    PathTable[3] = QStringLiteral("/bases/groupes/");
    const struct
    {
        const char *designation;
        const char *path; // "" when refused
        bool refusalSaid;
    } cases[] = {
        {"03 - Maçonnerie.GRP", "/bases/groupes/Maçonnerie.GRP", false},
        {"03 -  Espacé.grp  ", "/bases/groupes/Espacé.grp", false},
        {"03 - ../secret.grp", "", true},
        {"03 - sous/dossier.grp", "", true},
        {"03 - ..", "", true},
        {"04 - Vide.grp", "", true},
        {"xx - Vide.grp", "", true},
        {"   ", "", false},
    };
    for (const auto &c : cases) {
        QString refusal;
        const std::optional<QString> path = groupDatabasePath(QString::fromUtf8(c.designation), refusal);
        EXPECT_EQ(path.value_or(QString()), QString::fromUtf8(c.path)) << c.designation;
        // A blank designation is the one case that gives neither a path nor a reason.
        EXPECT_EQ(!refusal.isEmpty(), c.refusalSaid) << c.designation;
    }
    PathTable = saved;
}

TEST_F(GroupPricesTest, HeadsGetThePriceTimesTheCoefficientAndTheirLinesAreCarried)
{
    const GroupPriceRunResult result = run(true, 1.1, {true});
    EXPECT_FALSE(result.stopped);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].question, GroupPriceQuestion::ZeroPrice);
    EXPECT_EQ(m_asked[0].line, 5);
    const struct
    {
        const char *task;
        int line;
        double value;
    } expected[] = {
        {kWalls, 1, 110},   // 100 x 1,1
        {kWalls, 2, -1},    // a line of the group with a quantity
        {kWalls, 3, 5},     // a line of the group without quantity keeps its value
        {kWalls, 4, 7},     // another database
        {kWalls, 5, 0},     // price 0: passed over on Yes
        {kWalls, 6, 0},     // the line of a group not written
        {kFloors, 1, 13.58}, // 12,345 x 1,1 rounded to 2 decimals
        {kChapter, 1, 3},   // a task with sub-tasks is never visited
        {kTotal, 1, 9},     // nor the total line
    };
    // Reading back the untouched lines as well shows that the run wrote nowhere else.
    for (const auto &e : expected)
        EXPECT_DOUBLE_EQ(forced(e.task, e.line), e.value) << e.task << " line " << e.line;
    EXPECT_EQ(result.written, 2);
}

TEST_F(GroupPricesTest, RemovingClearsTheHeadsOfThatDatabaseAndTheirLines)
{
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 8 WHERE TaskIndex = ? AND LineNumber = 2"),
                       {QString::fromLatin1(kWalls)});
    const GroupPriceRunResult result = run(false, 0);
    // The removal looks up no price and checks no mark, so it has nothing to ask.
    EXPECT_TRUE(m_asked.empty());
    for (int line : {1, 2, 3, 5, 6})
        EXPECT_DOUBLE_EQ(forced(kWalls, line), 0) << line;
    EXPECT_DOUBLE_EQ(forced(kWalls, 4), 7);
    EXPECT_DOUBLE_EQ(forced(kChapter, 1), 3);
    EXPECT_DOUBLE_EQ(forced(kTotal, 1), 9);
    EXPECT_EQ(result.written, 3);
}

TEST_F(GroupPricesTest, QuestionsAnsweredNoStopTheRunAndKeepWhatWasWritten)
{
    // A blank reference asks, then is not found and asks again.
    m_database.execute(QStringLiteral("UPDATE Minute SET Reference = '' WHERE TaskIndex = ? AND LineNumber = 5"),
                       {QString::fromLatin1(kWalls)});
    // A line of the database that is no group head.
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeField = '' WHERE TaskIndex = ? AND LineNumber = 1"),
                       {QString::fromLatin1(kFloors)});
    const struct
    {
        std::vector<bool> answers;
        std::vector<GroupPriceQuestion> asked;
        bool stopped;
        double floors;
    } cases[] = {
        {{false}, {GroupPriceQuestion::BlankReference}, true, 0},
        {{true, false}, {GroupPriceQuestion::BlankReference, GroupPriceQuestion::UnknownReference}, true, 0},
        {{true, true, false},
         {GroupPriceQuestion::BlankReference, GroupPriceQuestion::UnknownReference, GroupPriceQuestion::NotAGroupHead},
         true, 0},
        {{true, true, true},
         {GroupPriceQuestion::BlankReference, GroupPriceQuestion::UnknownReference, GroupPriceQuestion::NotAGroupHead},
         false, 0},
    };
    for (const auto &c : cases) {
        // The walls go back to 0, so the 100 found after a run was written by that run and not by
        // the one before.
        m_database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE TaskIndex = ?"),
                           {QString::fromLatin1(kWalls)});
        // Without this the answers would be picked from where the previous case ended.
        m_asked.clear();
        const GroupPriceRunResult result = run(true, 0 + 1, c.answers);
        // A wrong number of questions ends the test here, before the loop reads past the end of
        // the shorter list.
        ASSERT_EQ(m_asked.size(), c.asked.size()) << c.answers.size();
        for (size_t k = 0; k < c.asked.size(); ++k)
            EXPECT_EQ(m_asked[k].question, c.asked[k]) << k;
        EXPECT_EQ(result.stopped, c.stopped);
        // The group written before the question keeps its price.
        EXPECT_DOUBLE_EQ(forced(kWalls, 1), 100);
        // The floors' line has lost its mark, so it stays at 0 whether its question is answered
        // Yes or No.
        EXPECT_DOUBLE_EQ(forced(kFloors, 1), c.floors);
    }
}

TEST(GroupDatabasePrices, ReadsAGroupDatabaseAndRefusesAnyOtherFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    bool failed = false;
    CreateGroupDatabase(dir.path() + QLatin1Char('/'), QStringLiteral("Groupes.GRP"), failed, false, false);
    ASSERT_FALSE(failed);
    const QString path = dir.filePath(QStringLiteral("Groupes.GRP"));
    {
        // The group is added through a workspace of its own, closed before the file is opened
        // again for reading.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                        "GroupSellingPrice) VALUES ('Mur', 1, 'G1', 'm2', 42.5)"));
        database.close();
    }
    GroupDatabasePrices prices;
    ASSERT_TRUE(prices.open(path));
    EXPECT_EQ(prices.priceOf(QStringLiteral("G1")), 42.5);
    // An unknown reference gives nothing rather than 0, which the run needs to choose its
    // question.
    EXPECT_EQ(prices.priceOf(QStringLiteral("G9")), std::nullopt);
    prices.close();

    const QString estimate = dir.filePath(QStringLiteral("devis.dev"));
    CreateEstimateDatabase(estimate, true, false, false);
    // The same object is used again after closing. An estimate is a database too, so this refusal
    // comes from the checks on its content.
    EXPECT_FALSE(prices.open(estimate));
    // A file that does not exist gives false as well; the engine's error does not reach the
    // caller.
    EXPECT_FALSE(prices.open(dir.filePath(QStringLiteral("absent.grp"))));
}

} // namespace
