#include "common/estimatefile/task_table_checks.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(TaskTableChecks, CodesLoseThePairsAfterTheirFirstEmptyOne)
{
    const struct { const char *code; const char *repaired; } cases[] = {
        {"0101000000000000", "0101000000000000"},
        {"0100050000000000", "0100000000000000"},
        {"0101010001FE0203", "0101010000000000"},
        {"0102", "0102000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeWithoutTrailingPairs(QString::fromLatin1(c.code)), QString::fromLatin1(c.repaired)) << c.code;
}

TEST(TaskTableChecks, AFileFarLargerThanItsTasksIsNoticed)
{
    const struct { qint64 kilobytes; int tasks; bool tooLarge; } cases[] = {
        {31000, 4, true}, {31000, 6, false}, {31200, 6, false}, {31201, 6, true}, {100, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileTooLargeForTasks(c.kilobytes, c.tasks), c.tooLarge) << c.kilobytes << " " << c.tasks;
}

} // namespace
} // namespace kz
