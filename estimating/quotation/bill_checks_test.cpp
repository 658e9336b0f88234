/*
 * Checks failedTaskCheck alone, with no estimate: each case alters a task that passes everything
 * and names the mask and the message expected, 0 meaning that it passes.
 */
#include "bill_checks.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(BillChecks, TheFirstFailingCheckOfTheTasksKindDecides)
{
    CheckedTask good;
    // Exactly 1, the only quantity that passes both quantity checks.
    good.quantity = 1;
    good.unit = QStringLiteral("m2");
    good.thirdLines = QStringLiteral("Enduit");
    // Works on a copy, so one case's change never reaches the next.
    const auto with = [&good](auto change) {
        CheckedTask task = good;
        change(task);
        return task;
    };
    // Masks add up the bits of the check table: 5 is 1 + 4, both quantity checks of a task without
    // sub-tasks, and 255 is all eight bits. Quantity 0 fails both checks of mask 5, so that case
    // proves which message wins.
    const struct
    {
        const char *story;
        CheckedTask task;
        int mask, message;
    } cases[] = {
        {"passes every check", good, 255, 0},
        {"no quantity", with([](CheckedTask &t) { t.quantity = 0; }), 1, 7395},
        {"a Null quantity", with([](CheckedTask &t) { t.quantityNull = true; }), 1, 7395},
        {"an option never fails the quantity checks", with([](CheckedTask &t) { t.quantity = 0; t.option = 1; }), 5, 0},
        {"inside an option it does", with([](CheckedTask &t) { t.quantity = 0; t.option = 3; }), 1, 7395},
        {"quantity zero comes before quantity other than 1", with([](CheckedTask &t) { t.quantity = 0; }), 5, 7395},
        {"quantity 2", with([](CheckedTask &t) { t.quantity = 2; }), 4, 7394},
        {"blank unit", with([](CheckedTask &t) { t.unit = QStringLiteral("  "); }), 16, 7393},
        {"two characters of text fail", with([](CheckedTask &t) { t.thirdLines = QStringLiteral(" ab "); }), 64, 7392},
        {"three pass", with([](CheckedTask &t) { t.thirdLines = QStringLiteral("abc"); }), 64, 0},
        {"a leaf's bit does not try a parent", with([](CheckedTask &t) { t.hasSubTasks = true; t.unit.clear(); }), 16, 0},
        {"a parent's bit", with([](CheckedTask &t) { t.hasSubTasks = true; t.unit.clear(); }), 32, 7393},
        {"no check chosen", with([](CheckedTask &t) { t.quantity = 0; t.unit.clear(); }), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(failedTaskCheck(c.task, c.mask), c.message);
    }
}

} // namespace
} // namespace kz
