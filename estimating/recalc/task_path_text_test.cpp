#include "task_path_text.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(TaskPathText, RemovesBracketedRemarks)
{
    const struct { const char *path, *expected; } cases[] = {
        {"Gros oeuvre\\Murs [voir plan]", "Gros oeuvre\\Murs"},
        {"Lot 1 [A] suite [B]", "Lot 1  suite"},
        {"Lot [sans fin", "Lot [sans fin"},
        {"Sans remarque", "Sans remarque"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(withoutBracketedRemarks(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected));
    }
}

TEST(TaskPathText, CutsATextToAOneLineLabel)
{
    const struct { const char *text; int width; const char *expected, *textAfter; } cases[] = {
        {"Pose de carrelage en gres", 12, "Pose de", "Pose de carrelage en gres"},
        {"Pose de carrelage en gres", 40, "Pose de carrelage en gres", "Pose de carrelage en gres "},
        {"Premiere ligne\nSeconde ligne", 40, "Premiere ligne", "Premiere ligne\nSeconde ligne "},
        {"\nApres un saut\nfin", 40, "Apres un saut", "Apres un saut\nfin "},
        {"Anticonstitutionnellement", 10, "Anticonsti", "Anticonstitutionnellement"},
        {"", 10, "", ""},
        {"Enduit à la chaux", 40, "Enduit à la chaux", "Enduit à la chaux "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CutTextToWidth(text, c.width), QString::fromUtf8(c.expected));
        EXPECT_EQ(text, QString::fromUtf8(c.textAfter));
    }
}

} // namespace
} // namespace kz
