/*
 * Checks groupBrowserCaption() with a table of paths and modes: file name first, then the folder
 * and a mode text, with the folder shortened once path and name pass fifty characters.
 */
#include "list_group_matrix.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(GroupBrowserCaption, TheFileNameWholeTheFolderShortenedInTheMiddleAndTheMode)
{
    // The table below calls msg() while it is being built, so the language file has to be loaded
    // first.
    loadLanguageFileForTests();
    // Forty-seven characters; with the eight of Murs.GRP the path has 55, which is past the limit.
    const QString longFolder = QStringLiteral("/home/paul/Bases de prix/Groupes de maçonnerie/");
    const struct
    {
        QString path;
        int mode;
        QString caption;
    } cases[] = {
        {QStringLiteral("/b/Murs.GRP"), 0, QStringLiteral("Murs.GRP - /b/ ") + msg(498)},
        {QStringLiteral("/b/Murs.GRP"), 1, QStringLiteral("Murs.GRP - /b/ ") + msg(885)},
        {QStringLiteral("/b/Murs.GRP"), 2, QStringLiteral("Murs.GRP")},
        {longFolder + QStringLiteral("Murs.GRP"), 0,
         QStringLiteral("Murs.GRP - /ho...") + longFolder.right(39) + QLatin1Char(' ') + msg(498)},
        {longFolder + QStringLiteral("Murs.GRP"), 2, QStringLiteral("Murs.GRP")},
        // Fifty characters in all: kept whole.
        {QStringLiteral("/").repeated(42) + QStringLiteral("Murs.GRP"), 1,
         QStringLiteral("Murs.GRP - ") + QStringLiteral("/").repeated(42) + QLatin1Char(' ') + msg(885)},
        // Fifty-one: shortened.
        {QStringLiteral("/").repeated(43) + QStringLiteral("Murs.GRP"), 1,
         QStringLiteral("Murs.GRP - ///...") + QStringLiteral("/").repeated(39) + QLatin1Char(' ') + msg(885)},
    };
    // The path and mode are printed with a failure, since the cases share one expectation.
    for (const auto &c : cases)
        EXPECT_EQ(groupBrowserCaption(c.path, c.mode), c.caption) << c.path.toStdString() << " " << c.mode;
}

} // namespace
} // namespace kz
