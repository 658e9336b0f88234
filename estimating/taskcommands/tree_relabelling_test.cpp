/*
 * Checks the label function on plain lists of levels, which needs neither an estimate nor a
 * database.
 */
#include "tree_relabelling.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

std::vector<QString> labels(std::initializer_list<const char *> texts)
{
    std::vector<QString> out;
    for (const char *text : texts)
        out.push_back(QString::fromUtf8(text));
    return out;
}

TEST(Relabelling, LabelsFollowTheTreeLevelByLevel)
{
    // In the jump case, 2, 4, 4, the first level 4 takes A.1 from the A of level 2 and the next
    // one counts on from it to A.2. In the cut case fourteen characters and ".1" make sixteen, so
    // the final 1 is lost.
    const struct
    {
        const char *story;
        std::vector<int> levels;
        const char *taskText, *suffix;
        std::vector<QString> expected;
    } cases[] = {
        {"two branches", {2, 3, 3, 4, 2, 3}, "A", ".1", labels({"A", "A.1", "A.2", "A.2.1", "B", "B.1"})},
        {"back up two levels", {2, 3, 4, 4, 2}, "A", ".1", labels({"A", "A.1", "A.1.1", "A.1.2", "B"})},
        {"a jump of two levels counts as one", {2, 4, 4}, "A", ".1", labels({"A", "A.1", "A.2"})},
        {"numbers as labels", {2, 2, 3}, "1", ".1", labels({"1", "2", "2.1"})},
        {"letters carry", {2, 2, 2}, "Y", "-a", labels({"Y", "Z", "AA"})},
        {"cut to fifteen characters", {2, 3}, "ABCDEFGHIJKLMN", ".1", labels({"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN."})},
        {"no task", {}, "A", ".1", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(relabelledLabels(c.levels, QString::fromUtf8(c.taskText), QString::fromUtf8(c.suffix)), c.expected);
    }
}

// Sixteen characters are one too many for the first label, which is refused where a derived label
// would be cut.
TEST(Relabelling, AFirstLabelTooLongForItsFieldIsRefused)
{
    EXPECT_TRUE(relabelledLabels({2, 3}, QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral(".1")).empty());
}

} // namespace
} // namespace kz
