// The macro tools of the report bar as the two macro files of the data
// folder describe them.

#include "reports/window/macro_tools.h"

#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Ten entries of fifteen lines, the title of entry n on its second line.
QByteArray entries(const QStringList &titles)
{
    QByteArray bytes;
    for (const QString &title : titles) {
        bytes += "Sub Macro\r\n" + title.toUtf8() + "\r\n";
        for (int line = 3; line <= kMacroEntryLines; ++line)
            bytes += "x\r\n";
    }
    return bytes;
}

TEST(MacroTools, OnlyEntriesWithAFlagAndATitleAreShown)
{
    const struct
    {
        const char *name;
        // nullopt means that the file is not created at all, which differs from an empty file.
        std::optional<QByteArray> macros, flags;
        // In the short flag file "oui" counts as 0, " 1 " as 1 and the missing third line as 0, so
        // only entry 2 is shown.
        QList<int> shown; // 1-based entries shown
    } cases[] = {
        {"both files", entries({"Totaux", "Marges", "", "Sans drapeau"}), QByteArray("-1\r\n1\r\n-1\r\n0\r\n"),
         {1, 2}},
        {"no flag file", entries({"Totaux"}), std::nullopt, {}},
        {"no macro file", std::nullopt, QByteArray("-1\r\n-1\r\n"), {}},
        {"flags not numbers, a short flag file", entries({"Totaux", "Marges", "Taxes"}),
         QByteArray("oui\r\n 1 \r\n"), {2}},
        {"a blank title with its flag", entries({QStringLiteral("   ")}), QByteArray("1\n"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set up anew for each case, because the cases without a file rely on its absence.
        TestFolders folders;
        const QString folder = folders.data();
        QDir().mkpath(folder);
        if (c.macros)
            writeFile(folder + QStringLiteral("KZXLMacr.INI"), *c.macros);
        if (c.flags)
            writeFile(folder + QStringLiteral("KZXLMac2.INI"), *c.flags);
        const auto tools = readMacroTools(folder);
        // All ten tools are checked, so those beyond the listed titles must be hidden.
        for (int n = 1; n <= kMacroTools; ++n)
            EXPECT_EQ(tools[size_t(n - 1)].shown, c.shown.contains(n)) << n;
    }
}

TEST(MacroTools, ATitleIsReadInEitherEncodingAndTrimmed)
{
    TestFolders folders;
    const QString folder = folders.data();
    QDir().mkpath(folder);
    QByteArray latin1 = entries({QStringLiteral("x"), QStringLiteral("  Révision  ")});
    // A lone E9 byte before "v" is not valid UTF-8, which forces the reader to fall back to
    // Latin-1.
    latin1.replace("R\xc3\xa9vision", "R\xe9vision");
    writeFile(folder + QStringLiteral("KZXLMacr.INI"), latin1);
    writeFile(folder + QStringLiteral("KZXLMac2.INI"), "0\n-1\n");
    const auto tools = readMacroTools(folder);
    // Entry 1 has a title, so its flag 0 alone hides it.
    EXPECT_FALSE(tools[0].shown);
    EXPECT_TRUE(tools[1].shown);
    EXPECT_EQ(tools[1].title, QStringLiteral("Révision"));
}

} // namespace
} // namespace kz::report
