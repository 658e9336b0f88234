#include "alternate_quantities.h"

#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

namespace {

class AlternateQuantitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("sets.dev"));
        CreateEstimateDatabase(path, true, false, false);
        m_database = db::Workspace::defaultWorkspace().openDatabase(path);
        m_database.execute(QStringLiteral("DELETE * FROM WordProc"));
        // code, position, quantity (-1: none), option mark (-1: none)
        const struct
        {
            const char *code;
            int position;
            double quantity;
            int option;
        } tasks[] = {
            {"0100000000000000", 0, 1, 0},  {"0101000000000000", 1, 2, 0}, {"0101010000000000", 2, 3, -1},
            {"0101020000000000", 3, -1, 0}, {"0102000000000000", 4, 5, 1},
        };
        for (const auto &t : tasks)
            m_database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRQuantity, "
                                              "WPRIsAnOption) VALUES (?, ?, 'T', ?, ?)"),
                               {QString::fromLatin1(t.code), t.position,
                                t.quantity < 0 ? db::Value() : db::Value(t.quantity),
                                t.option < 0 ? db::Value() : db::Value(t.option)});
    }

    // "position:quantity" of every task (quantity "-" when none), and the same of field `field`.
    QStringList column(const QString &field)
    {
        QStringList seen;
        db::Recordset rows = m_database.openRecordset(
            QStringLiteral("SELECT WPRPosOnScreen, %1 FROM WordProc ORDER BY WPRPosOnScreen").arg(field), {},
            db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext())
            seen << QStringLiteral("%1:%2").arg(rows.value(0).toInt()).arg(
                rows.value(1).isNull() ? QStringLiteral("-") : QString::number(rows.value(1).toDouble()));
        return seen;
    }

    QTemporaryDir m_dir;
    db::Database m_database;
};

TEST_F(AlternateQuantitiesTest, ASetBecomesTheQuantitiesAndTheQuantitiesBecomeASet)
{
    const QStringList before = column(QStringLiteral("WPRQuantity"));
    const struct
    {
        const char *name;
        std::function<void(db::Database &)> run;
        const char *field;
        QStringList expected;
    } cases[] = {
        {"keep: the quantities in set 3, 0 for none",
         [](db::Database &database) { keepAlternateSet(db::Workspace::defaultWorkspace(), database, 3); },
         "TheAlternateQty3", {"0:1", "1:2", "2:3", "3:0", "4:5"}},
        {"apply: the alternate of each position, 0 for an option, none left alone",
         [](db::Database &database) {
             applyAlternateSet(db::Workspace::defaultWorkspace(), database, [](int position) { return 10.0 + position; });
         },
         "WPRQuantity", {"0:10", "1:11", "2:12", "3:-", "4:0"}},
        {"apply: a missing option mark becomes 0",
         [](db::Database &database) {
             applyAlternateSet(db::Workspace::defaultWorkspace(), database, [](int) { return 1.0; });
         },
         "WPRIsAnOption", {"0:0", "1:0", "2:0", "3:0", "4:1"}},
    };
    for (const auto &c : cases) {
        c.run(m_database);
        EXPECT_EQ(column(QString::fromLatin1(c.field)), c.expected) << c.name;
    }
    EXPECT_NE(column(QStringLiteral("WPRQuantity")), before);
}

TEST_F(AlternateQuantitiesTest, AFailureMidWalkLeavesEveryTaskAsItWas)
{
    const QStringList quantities = column(QStringLiteral("WPRQuantity"));
    const QStringList kept = column(QStringLiteral("TheAlternateQty2"));
    auto failOnThird = [seen = 0](const AlternateWrite &) mutable {
        if (++seen == 3)
            throw db::Error(3260, QStringLiteral("locked"));
    };
    EXPECT_THROW(applyAlternateSet(db::Workspace::defaultWorkspace(), m_database, [](int) { return 7.0; }, failOnThird),
                 db::Error);
    EXPECT_EQ(column(QStringLiteral("WPRQuantity")), quantities);
    EXPECT_EQ(column(QStringLiteral("WPRIsAnOption")).at(2), QStringLiteral("2:-"));
    EXPECT_THROW(keepAlternateSet(db::Workspace::defaultWorkspace(), m_database, 2, failOnThird), db::Error);
    EXPECT_EQ(column(QStringLiteral("TheAlternateQty2")), kept);
}

} // namespace
