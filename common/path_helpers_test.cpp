#include "path_helpers.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(PathHelpers, SplitAPathIntoFolderAndFileName)
{
    const QString longName(200, QLatin1Char('n'));
    const struct
    {
        QString path;
        QString folder;
        QString fileName;
    } cases[] = {
        {QStringLiteral("/a/b.txt"), QStringLiteral("/a/"), QStringLiteral("b.txt")},
        {QStringLiteral("/"), QStringLiteral("/"), QString()},
        {QStringLiteral("/a/"), QStringLiteral("/a/"), QString()},
        {QStringLiteral("b.txt"), QString(), QString()},
        {QStringLiteral("   "), QString(), QString()},
        {QString(), QString(), QString()},
        {QStringLiteral("  /x/y z.dev  "), QStringLiteral("  /x/"), QStringLiteral("y z.dev")},
        {QStringLiteral("/d/") + longName, QStringLiteral("/d/"), longName.left(128)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(FolderOfPath(c.path), c.folder);
        EXPECT_EQ(FileNameOfPath(c.path), c.fileName);
    }
}

} // namespace
} // namespace kz
