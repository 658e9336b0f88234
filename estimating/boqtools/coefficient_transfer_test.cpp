/*
 * Runs the transfer on a real estimate file holding two small branches and an "FF" line, then
 * reads the table back to see which tasks changed. The tasks start with a first value of 1 and the
 * transfer writes 1.1, so that value tells a written task from an untouched one.
 */
#include "coefficient_transfer.h"

#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

class CoefficientTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("transfer.dev"));
        CreateEstimateDatabase(path, true, false, false);
        m_database = db::Workspace::defaultWorkspace().openDatabase(path);
        // The table is emptied so that the codes below are the whole tree and the expected lists
        // can be exact.
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        int position = 0;
        // The codes are inserted in code order, so their screen positions 0 to 6 follow the same
        // order.
        for (const char *code : {"0100000000000000", "0101000000000000", "0101010000000000", "0101020000000000",
                                 "0102000000000000", "0102010000000000", "FF00000000000000"})
            m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRQuantity, "
                                              "WPRBordValue01) VALUES (?, ?, 'T', 1, 1)"),
                               {QString::fromLatin1(code), position++});
        // The fifth label has 50 characters, ten more than the transfer keeps; two others are null
        // strings.
        m_coefficients.labels = {QStringLiteral("Frais"), QStringLiteral("Aléas"), QString(), QString(),
                                 QString(50, QLatin1Char('x'))};
        m_coefficients.values = {1.1, 1.05, 1, 1, 1};
    }

    // The codes whose first coefficient is 1.1, and the fifth label's length there.
    QStringList given(int *fifthLength = nullptr)
    {
        QStringList codes;
        // The threshold lies between the starting value 1 and the transferred 1.1, so untouched
        // tasks are left out.
        db::Recordset rows = m_database.openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRBordText05 FROM WordProc WHERE WPRBordValue01 > 1.05 ORDER BY WPRIndex"), {},
            db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext()) {
            codes << rows.value(0).toString();
            if (fifthLength)
                *fifthLength = int(rows.value(1).toString().size());
        }
        return codes;
    }

    QTemporaryDir m_dir;
    db::Database m_database;
    BillCoefficients m_coefficients;
};

// The fourth case has a pair "03" after a "00": the count stops at the zero and gives 2, whatever
// follows it.
TEST(TaskCodeLevel, PairsUpToTheFirstZero)
{
    const struct
    {
        const char *code;
        int level;
    } cases[] = {
        {"0100000000000000", 1}, {"0102000000000000", 2}, {"01020A0000000000", 3},
        {"0102000300000000", 2}, {"FF00000000000000", 1}, {"0000000000000000", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(taskCodeLevel(QString::fromLatin1(c.code)), c.level) << c.code;
}

TEST_F(CoefficientTransferTest, TheChosenTaskAndItsBranchReceiveTheCoefficients)
{
    const struct
    {
        const char *chosen;
        QStringList written;
    } cases[] = {
        {"0101010000000000", {"0101010000000000"}},
        {"0101000000000000", {"0101000000000000", "0101010000000000", "0101020000000000"}},
        {"0102000000000000", {"0102000000000000", "0102010000000000"}},
        {"0100000000000000",
         {"0100000000000000", "0101000000000000", "0101010000000000", "0101020000000000", "0102000000000000",
          "0102010000000000"}},
    };
    for (const auto &c : cases) {
        // The cases share one table, so the first value goes back to 1; otherwise tasks written by
        // an earlier case would be found again.
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue01 = 1"));
        const std::vector<BranchTask> written = TransferCoeffsToBranch(
            db::Workspace::defaultWorkspace(), m_database, QString::fromLatin1(c.chosen), m_coefficients);
        int fifthLength = 0;
        EXPECT_EQ(given(&fifthLength), c.written) << c.chosen;
        EXPECT_EQ(fifthLength, 40) << "labels are cut to 40 characters";
        ASSERT_EQ(written.size(), size_t(c.written.size())) << c.chosen;
        // The chosen task itself comes first, as its code is the lowest of its branch.
        EXPECT_EQ(written.front().code, QString::fromLatin1(c.chosen));
    }
}

TEST_F(CoefficientTransferTest, AFailureMidBranchLeavesEveryTaskAsItWas)
{
    int seen = 0;
    EXPECT_THROW(TransferCoeffsToBranch(db::Workspace::defaultWorkspace(), m_database,
                                        QStringLiteral("0101000000000000"), m_coefficients,
                                        [&seen](const BranchTask &) {
                                            // The callback runs before a task's update, so at the
                                            // third call two tasks have already been written and
                                            // the third has not. The error must take those two
                                            // back.
                                            if (++seen == 3)
                                                throw db::Error(3022, QStringLiteral("refused"));
                                        }),
                 db::Error);
    EXPECT_EQ(seen, 3);
    // An empty list shows that the two writes made before the error did not survive it.
    EXPECT_TRUE(given().isEmpty()) << given().join(' ').toStdString();
}

} // namespace
