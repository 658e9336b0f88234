// The transport text of the upgrade pages' files.

#include "page_text.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/page_text_writer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(PageText, PairsGiveTheirBytesAndEverythingElseIsSkipped)
{
    const struct
    {
        QByteArray text, bytes;
    } cases[] = {
        {"a!aA", "!A"},
        {"b!", QByteArray(1, '\0')},             // 0x21 + 0xdf
        {"e`", QByteArray(1, char(0xff))},       // 0x60 + 0x9f
        {"c!\r\n d!", QByteArray("\x40\x80", 2)}, // line breaks and blanks between pairs
        {"NO CODE LETTER: XYZ 123 mnopqrstuvwxyz", ""},
        {"aab", "ab"}, // the character after a code letter is a code letter in its turn
        {"a", ""},    // a code letter at the very end
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodePageText(c.text), c.bytes) << c.text.toStdString();
}

TEST(PageText, EveryByteGoesThroughTheMakersTextAndAFileIsDecodedWithItsProgress)
{
    QByteArray bytes;
    for (int n = 0; n < 256; ++n)
        bytes.append(char(n));
    for (int n = 0; n < 200000; ++n)
        bytes.append(char(QRandomGenerator::global()->generate() & 0xff));
    const QByteArray text = writePageText(bytes);
    EXPECT_TRUE(text.contains("\r\n"));
    EXPECT_EQ(decodePageText(text), bytes);

    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("piece.txt"));
    const QString target = folder.filePath(QStringLiteral("kzdata01.bin"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(900000, 'x')); // a longer file of that name is replaced
    old.close();
    int advances = 0;
    ASSERT_TRUE(decodePageTextFile(source, target, [&advances] { ++advances; }));
    QFile decoded(target);
    ASSERT_TRUE(decoded.open(QIODevice::ReadOnly));
    EXPECT_EQ(decoded.readAll(), bytes);
    EXPECT_GE(advances, 51);
    EXPECT_LE(advances, 52);
    EXPECT_FALSE(decodePageTextFile(folder.filePath(QStringLiteral("missing.txt")), target));
}

// A decoded file the disk cannot hold (no file may grow past 100 bytes) is
// refused, even when all of it still waited in memory for the disk.
TEST(PageText, AFileTheDiskCutShortIsRefused)
{
    const QByteArray bytes(1000, 'a');
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("piece.txt"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writePageText(bytes));
    file.close();
    bool decoded = true;
    {
        const FileSizeLimit full(100);
        ASSERT_TRUE(full.set());
        decoded = decodePageTextFile(source, folder.filePath(QStringLiteral("kzdata01.bin")));
    }
    EXPECT_FALSE(decoded);
}

} // namespace
} // namespace kz
