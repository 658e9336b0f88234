#include "task_labels.h"

#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(TaskLabels, NextLabelOfANewTask)
{
    const struct { const char *label; const char *next; } cases[] = {
        {"A", "B"},          {"Y", "Z"},          {"Z", "AA"},          {"AZ", "BA"},
        {"Az", "Ba"},        {"z", "aa"},         {"B-Z", "B-AA"},      {"A)", "B)"},
        {"x)", "y)"},        {"1.9", "1.10"},     {"A9", "A10"},        {"99", "100"},
        {"Item 19", "Item 20"}, {"Item 99", "Item 100"}, {"1z", "1aa"}, {"---", "---"},
        {"ABCDEFGHIJKLMNZ", "ABCDEFGHIJKLMOA"}, {"ZZZZZZZZZZZZZZZ", "AAAAAAAAAAAAAAA"},
        {"", " "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QString label = QString::fromUtf8(c.label);
        EXPECT_EQ(Intelligence_key(label, false, kDefaultSubTaskSuffix), QString::fromUtf8(c.next));
    }
}

TEST(TaskLabels, ASubTaskTakesItsParentsLabelAndTheSuffix)
{
    QString label = QStringLiteral("A.1");
    EXPECT_EQ(Intelligence_key(label, true, kDefaultSubTaskSuffix), QStringLiteral("A.1.1"));
    QString empty;
    EXPECT_EQ(Intelligence_key(empty, true, QStringLiteral("-a")), QStringLiteral(" -a"));
    EXPECT_EQ(empty, QStringLiteral(" "));
    QString longLabel = QStringLiteral("ABCDEFGHIJKLMNO");
    EXPECT_EQ(Intelligence_key(longLabel, true, kDefaultSubTaskSuffix), QStringLiteral("ABCDEFGHIJKLMNO"));
}

TEST(TaskLabels, ATaskMadeUnderTheRootTakesTheFirstTaskText)
{
    const QString saved = NewTaskText;
    const struct { const char *settings; const char *label; } cases[] = {
        {"A", "A"}, {" 1 ", "1"}, {"", "A"}, {"   ", "A"}, {"Lot 1 abcdefghijkl", "Lot 1 abcdefghi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        NewTaskText = QString::fromUtf8(c.settings);
        EXPECT_EQ(firstTaskLabel(), QString::fromUtf8(c.label));
    }
    NewTaskText = saved;
}

TEST(TaskLabels, ANodeOfTheReorganisationViewTakesTheNextFreeNumber)
{
    tree::TreeModel catalog;
    EXPECT_EQ(NextFreeNodeKey(catalog), QStringLiteral("1_"));
    const tree::Node root = catalog.add({}, tree::Relation::First, QStringLiteral("0A"), QString());
    catalog.add(root, tree::Relation::Child, QStringLiteral("31A"), QString());
    catalog.add(root, tree::Relation::Child, QStringLiteral("7_"), QString());
    EXPECT_EQ(NextFreeNodeKey(catalog), QStringLiteral("32_"));
    catalog.add(root, tree::Relation::Child, QStringLiteral("40000A"), QString());
    EXPECT_EQ(NextFreeNodeKey(catalog), QStringLiteral("1_"));
}

} // namespace
} // namespace kz
