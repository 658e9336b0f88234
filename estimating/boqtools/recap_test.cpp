/*
 * Checks buildRecap and directSubTasks against a small estimate whose totals can be worked out by
 * hand. The fixture creates a fresh database for each test, empties its two tables, then adds six
 * tasks, four minute lines and simple rates. The tests run the real queries on it, and some first
 * change rows to reach cases such as a null quantity, a marked column or a dropped table.
 */
#include "recap.h"

#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// Each pair of digits is one level: 01 is the root, 0101 a chapter, 010101 a leaf, filled up with
// "00" to 16 characters. The chapters and leaves below depend on these prefixes.
constexpr const char *kRoot = "0100000000000000";
constexpr const char *kStructure = "0101000000000000"; // "Gros œuvre", quantity 1
constexpr const char *kConcrete = "0101010000000000";  // quantity 2: 3 m3 at 120
constexpr const char *kMasonry = "0101020000000000";   // quantity 1: 10 h of mason, supplies 100
constexpr const char *kFinishes = "0102000000000000";  // quantity 3
constexpr const char *kPartition = "0102010000000000"; // quantity 6, follows the concrete's lines
// Index into the hours and labour arrays and into the rates set in SetUp.
constexpr int kMason = 2;

// An estimate worked by hand: supplies, labour and forced amounts of each
// task per unit, the chapters weighting their leaves by quantity.
class RecapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("recap.dev"));
        CreateEstimateDatabase(path, true, false, false);
        m_database = db::Workspace::defaultWorkspace().openDatabase(path);
        // The new database is emptied so that the fixture's own rows are the only ones summed.
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        m_database.execute(QStringLiteral("DELETE * FROM Minute"));
        addTask(kRoot, 0, "", 1);
        addTask(kStructure, 1, "Gros œuvre", 1);
        addTask(kConcrete, 2, "Béton", 2);
        addTask(kMasonry, 3, "Maçonnerie", 1);
        addTask(kFinishes, 4, "Second œuvre", 3);
        addTask(kPartition, 5, "Cloison", 6);
        const QString link = QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordText02 = 'LINKED', "
                                            "WPRBordValue01 = 1 WHERE WPRIndex = ?");
        // The concrete is the leader and names itself, so it goes on reading its own lines. The
        // partition names the concrete and has no lines of its own.
        m_database.execute(link, {QString::fromLatin1(kConcrete), QString::fromLatin1(kConcrete)});
        m_database.execute(link, {QString::fromLatin1(kConcrete), QString::fromLatin1(kPartition)});
        //        task       line qty price kind off forced time tkind
        addLine(kConcrete, 1, 3, 120, 1, 0, {}, 0, 0);
        // Ten units at one hour each, without a price: 10 hours, and 450 of labour at the rate of
        // 45.
        addLine(kMasonry, 1, 10, 0, 0, 0, {}, 1, kMason);
        // 2 at 50 less 10 percent is 90; with the 10 of the next line the supplies make 100. The
        // next line also carries the forced price of 15.
        addLine(kMasonry, 2, 2, 50, 2, 10, {}, 0, 0);
        addLine(kMasonry, 3, 1, 10, 2, 0, 15.0, 0, 0);
        // addLine stores currency 1 on its lines, so this rate of 1 keeps the prices as written.
        m_rates.CurrencyRate[1] = 1;
        m_rates.HoursRateUnitPerHour[kMason] = 1;
        m_rates.HoursRateInBasis[kMason] = 45;
    }

    // The quantity is per unit of the parent chapter, which is why a leaf's weight at the root is
    // a product of quantities.
    void addTask(const char *code, int position, const char *label, double quantity)
    {
        m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                          "WPRQuantity, WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, "
                                          "WPRForcedMode, WPRCoeff, WPRDataIsWrong) VALUES (?, ?, ?, 'u', ?, 0, 0, "
                                          "0, 0, 0, 0)"),
                           {QString::fromLatin1(code), position, QString::fromUtf8(label), quantity});
    }

    void addLine(const char *task, int line, double quantity, double price, int kind, double off,
                 std::optional<double> forced, double time, int timeKind)
    {
        // The line number is bound twice, for LineNumber and IndexForWholeMinute. Both
        // coefficients are stored as 0, which the recap counts as 1, and an absent forced price is
        // stored as null.
        m_database.execute(
            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                           "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, "
                           "Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, FreeDouble2, CoeffOnPrice, "
                           "TimePerUnit, TimeKind, CoeffOnTime) VALUES (?, ?, '', 'u', '', '', '', '', '', '', '', "
                           "?, ?, ?, 1, ?, ?, ?, 0, ?, ?, 0)"),
            {QString::fromLatin1(task), line, line, quantity, price, kind, off,
             forced ? db::Value(*forced) : db::Value(), time, timeKind});
    }

    QTemporaryDir m_dir;
    db::Database m_database;
    EstimateRates m_rates;
};

TEST_F(RecapTest, TasksChaptersAndLineRangesAddUpAsWorkedByHand)
{
    // The structure gives 2 times 360 for the concrete plus 100 for the masonry, hence 820. The
    // finishes give 6 times 360, hence 2160. At the root the partition counts 3 times 6, so 18
    // times 360 is 6480, and with 820 that makes 7300. In the last case the link is ignored and
    // the partition has no lines, so the sums are 0.
    const struct
    {
        const char *name;
        const char *task;
        bool lineRange;
        int first, last;
        int EnvirWord;
        double supply, forced, labour, hours;
        bool hasSubTasks;
    } cases[] = {
        {"leaf", kConcrete, false, 0, 0, 0, 360, 0, 0, 0, false},
        {"leaf with discount, forced price and labour", kMasonry, false, 0, 0, 0, 100, 15, 450, 10, false},
        {"lines 2 to 3", kMasonry, true, 2, 3, 0, 100, 15, 0, 0, false},
        {"line 1 only", kMasonry, true, 1, 1, 0, 0, 0, 450, 10, false},
        {"from line 2 to the end", kMasonry, true, 2, 0, 0, 100, 15, 0, 0, false},
        {"a range that starts on no line", kMasonry, true, 5, 7, 0, 0, 0, 0, 0, false},
        {"chapter weighting its leaves", kStructure, false, 0, 0, 0, 820, 15, 450, 10, true},
        {"linked leaf summed with its leader's lines", kPartition, false, 0, 0, 0, 360, 0, 0, 0, false},
        {"chapter of a linked leaf, per unit", kFinishes, false, 0, 0, 0, 2160, 0, 0, 0, true},
        {"the root", kRoot, false, 0, 0, 0, 7300, 15, 450, 10, true},
        {"bill coefficients: no link, own lines", kFinishes, false, 0, 0, 0x800, 0, 0, 0, 0, true},
    };
    for (const auto &c : cases) {
        RecapRequest request;
        request.task = QString::fromLatin1(c.task);
        request.lineRange = c.lineRange;
        request.firstLine = c.first;
        request.lastLine = c.last;
        request.EnvirWord = c.EnvirWord;
        QStringList seen;
        // The callback gathers the labels, so the test also covers the progress reports.
        const RecapSums recap = buildRecap(m_database, request, m_rates, [&seen](const QString &label) { seen << label; });
        EXPECT_NEAR(recap.supplyTotal(), c.supply, 1e-9) << c.name;
        EXPECT_NEAR(recap.forcedTotal(), c.forced, 1e-9) << c.name;
        EXPECT_NEAR(recap.labourTotal(), c.labour, 1e-9) << c.name;
        EXPECT_NEAR(recap.hoursTotal(), c.hours, 1e-9) << c.name;
        EXPECT_NEAR(recap.grandTotal(), c.supply + c.labour, 1e-9) << c.name;
        EXPECT_EQ(recap.hasSubTasks, c.hasSubTasks) << c.name;
        // Holds for the empty range too, since a leaf is announced before its lines are read.
        EXPECT_FALSE(seen.isEmpty()) << c.name << ": the panel names the tasks summed";
    }
}

TEST_F(RecapTest, KindsStaySeparate)
{
    RecapRequest request;
    request.task = QString::fromLatin1(kStructure);
    const RecapSums recap = buildRecap(m_database, request, m_rates);
    // Kind 1 holds the concrete alone, 360 counted twice; kind 2 holds the masonry supplies.
    EXPECT_DOUBLE_EQ(recap.supply[1], 720);
    EXPECT_DOUBLE_EQ(recap.supply[2], 100);
    EXPECT_DOUBLE_EQ(recap.forced[2], 15);
    EXPECT_DOUBLE_EQ(recap.labour[kMason], 450);
    EXPECT_DOUBLE_EQ(recap.hours[kMason], 10);
}

TEST_F(RecapTest, AChapterOfNoQuantityCountsOneAndALeafOfNoneAddsNothing)
{
    // With a null quantity the concrete weighs 0 and is left out, so the masonry's 100 remains.
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = NULL WHERE WPRIndex = ?"),
                       {QString::fromLatin1(kConcrete)});
    RecapRequest request;
    request.task = QString::fromLatin1(kStructure);
    EXPECT_DOUBLE_EQ(buildRecap(m_database, request, m_rates).supplyTotal(), 100);
    // The change above still holds here. The chapter's divisor becomes 1 instead of 0, which
    // avoids a division by zero.
    m_database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 0 WHERE WPRIndex = ?"),
                       {QString::fromLatin1(kStructure)});
    // Every leaf under a chapter of quantity 0 weighs 0 as well.
    EXPECT_DOUBLE_EQ(buildRecap(m_database, request, m_rates).supplyTotal(), 0);
}

TEST_F(RecapTest, UserColumnsAddUpAndAMarkedValueIsShownAsUnusable)
{
    // The masonry has three lines, so the first column sums to 3 times 2. The second holds the
    // marker on each line, the last one included, and that sets the mark.
    m_database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = 2, FreeUSERNumField02 = ? "
                                      "WHERE TaskIndex = ?"),
                       {kNoAddedValue, QString::fromLatin1(kMasonry)});
    RecapRequest request;
    request.task = QString::fromLatin1(kMasonry);
    // Ordinals 36 and 37 land in slots 0 and 1 of the added arrays.
    request.addedFields = {36, 37};
    const RecapSums recap = buildRecap(m_database, request, m_rates);
    EXPECT_DOUBLE_EQ(recap.added[0], 6);
    EXPECT_FALSE(recap.addedMarked[0]);
    EXPECT_TRUE(recap.addedMarked[1]);
}

TEST_F(RecapTest, AMissingTableReachesTheCaller)
{
    // The task table is still there, so the error comes from reading the lines and must pass
    // through buildRecap uncaught.
    m_database.execute(QStringLiteral("DROP TABLE Minute"));
    RecapRequest request;
    request.task = QString::fromLatin1(kMasonry);
    EXPECT_THROW(buildRecap(m_database, request, m_rates), db::Error);
}

} // namespace

namespace {

TEST_F(RecapTest, DirectSubTasksAreOnePairDeeper)
{
    // Adds a fourth level under the concrete. It must be listed for the concrete but not for the
    // structure or the root, where it is more than one pair deeper.
    m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRQuantity) "
                                      "VALUES ('0101010100000000', 6, 'Armatures', 1)"));
    const struct
    {
        const char *task;
        QStringList labels;
    } cases[] = {
        {kRoot, {"Gros œuvre", "Second œuvre"}},
        {kStructure, {"Béton", "Maçonnerie"}},
        {kConcrete, {"Armatures"}},
        {kMasonry, {}},
        {kFinishes, {"Cloison"}},
    };
    for (const auto &c : cases) {
        QStringList labels;
        // The labels are compared as an ordered list, so the code order of the result is tested as
        // well.
        for (const RecapTask &task : directSubTasks(m_database, QString::fromLatin1(c.task)))
            labels << task.label;
        EXPECT_EQ(labels, c.labels) << c.task;
    }
}

} // namespace
