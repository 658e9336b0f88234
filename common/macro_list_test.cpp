/*
 * Checks that macro lists survive a write and a read in each of the three layouts. Each test fills
 * one entry, writes the list, looks at the raw bytes, then compares what is read back with the
 * original through the defaulted operator==, which covers every field. The first test also goes
 * through a failed rewrite, a damaged file and the bar's list; its steps share one path, so their
 * order matters.
 */
#include "common/macro_list.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Gives empty bytes when the file cannot be opened.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MacroList, EntriesComeBackAndARewriteThatFailsLeavesTheFormerList)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KZXLMacrMgt.INI"));
    // Nothing has been written yet, so this is the missing-file case.
    EXPECT_EQ(readMacroList(path), defaultMacroList());
    MacroList list = defaultMacroList();
    // Using entry 3 rather than 0 also exercises the offset into the file; the accented sort key
    // exercises the UTF-8 encoding.
    list[3].title = QStringLiteral("Analyse");
    list[3].dataWorkbook = QStringLiteral("/data/Devis.xlsx");
    list[3].macroWorkbook = QStringLiteral("/data/Analyse.ods");
    list[3].workingCopy = QStringLiteral("/tmp/Analyse copie.ods");
    list[3].openInProgram = false;
    list[3].firstKey = QStringLiteral("Titre (groupé)");
    list[3].secondKey = QStringLiteral("(aucun)");
    list[3].direction = QStringLiteral("desc");
    ASSERT_TRUE(writeMacroList(path, list));
    const QByteArray written = bytesOf(path);
    // Ten entries of 15 lines, each ended by CRLF, the last included.
    EXPECT_EQ(written.count("\r\n"), 150);
    EXPECT_TRUE(written.contains("3\r\nAnalyse\r\n/data/Devis.xlsx\r\n"));
    EXPECT_EQ(readMacroList(path), list);

    // A rewrite cut short (the disk full: the process may not write past
    // 200 bytes) is told and leaves the former list whole, with no stray file.
    {
        MacroList other = list;
        other[3].title = QStringLiteral("Autre analyse");
        // Starts as true so that the later EXPECT_FALSE can pass only if writeMacroList really
        // returned false.
        bool rewritten = true;
        {
            // The 150 line ends alone take 300 bytes, so no list can fit in 200. The inner block
            // ends the limit's lifetime before the checks and the writes that follow.
            const FileSizeLimit full(200);
            ASSERT_TRUE(full.set());
            rewritten = writeMacroList(path, other);
        }
        EXPECT_FALSE(rewritten);
        EXPECT_EQ(bytesOf(path), written);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("KZXLMacrMgt.INI")});
    }

    // A list that cannot be written is told; nothing is left half-written.
    EXPECT_FALSE(writeMacroList(dir.filePath(QStringLiteral("no/such/folder/KZXLMacrMgt.INI")), list));

    // Entries found by their number; a damaged file gives what it can, and nothing beyond its caps.
    QFile damaged(path);
    // Opening with WriteOnly empties the file, so nothing of the former list remains behind the
    // damaged text.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The first block carries number 7 and its third line is 5000 bytes long: the title must land
    // in entry 7 and the data workbook be cut to 1024. The lines after it are missing and read as
    // empty.
    damaged.write("7\nVentes\n" + QByteArray(5000, 'x') + "\n");
    damaged.close();
    const MacroList read = readMacroList(path);
    EXPECT_EQ(read[7].title, QStringLiteral("Ventes"));
    EXPECT_EQ(read[7].dataWorkbook.size(), 1024);
    // No block is numbered 0, so entry 0 keeps its defaults although the first block in the file
    // was used.
    EXPECT_EQ(read[0], defaultMacroList()[0]);

    const QString bar = dir.filePath(QStringLiteral("KZXLMacMgt2.INI"));
    EXPECT_EQ(readMacroBar(bar), (std::array<bool, kMacroCount>{}));
    std::array<bool, kMacroCount> shown{};
    shown[2] = true;
    ASSERT_TRUE(writeMacroBar(bar, shown));
    EXPECT_EQ(readMacroBar(bar), shown);
}

TEST(MacroList, TheReportProgramsEntriesKeepTheirExportChoicesAndProfile)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KZXLMacr.INI"));
    MacroList list = defaultMacroList();
    list[1].title = QStringLiteral("Totaux par lot");
    list[1].dataWorkbook = QStringLiteral("/data/Dupont export.xlsx");
    list[1].macroWorkbook = QStringLiteral("/data/Totaux.xlsm");
    list[1].workingCopy = QStringLiteral("/tmp/Totaux copie.xlsm");
    list[1].removeHiddenColumns = false;
    list[1].removeOptionHeader = false;
    list[1].profile = QStringLiteral("/data/Dupont.PFL");
    ASSERT_TRUE(writeMacroList(path, list, MacroListLayout::Report));
    const QByteArray written = bytesOf(path);
    EXPECT_EQ(written.count("\r\n"), 150);
    // The "2" after the hyphens is the number of the next entry, which shows that this one takes
    // exactly 15 lines.
    EXPECT_TRUE(written.contains("1\r\nTotaux par lot\r\n/data/Dupont export.xlsx\r\n/data/Totaux.xlsm\r\n"
                                 "/tmp/Totaux copie.xlsm\r\n0\r\n1\r\n1\r\n1\r\n/data/Dupont.PFL\r\n0\r\n0\r\n0\r\n0\r\n"
                                 "------------------\r\n2\r\n"));
    EXPECT_EQ(readMacroList(path, MacroListLayout::Report), list);
    // Numeric lines written with blanks around them read the same.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(written).replace("\r\n0\r\n1\r\n1\r\n1\r\n/data", "\r\n 0 \r\n 1 \r\n 1 \r\n 1 \r\n/data"));
    file.close();
    EXPECT_EQ(readMacroList(path, MacroListLayout::Report), list);
}

TEST(MacroList, TheFollowUpProgramsEntriesKeepTheViewTheyReplay)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KZXLMacrTrack.INI"));
    MacroList list = defaultMacroList();
    list[2].title = QStringLiteral("Suivi mensuel");
    list[2].dataWorkbook = QStringLiteral("/data/Suivi.xlsx");
    list[2].macroWorkbook = QStringLiteral("/data/Analyse.ods");
    list[2].workingCopy = QStringLiteral("/tmp/Analyse copie.ods");
    list[2].minutesView = true;
    list[2].followUpView = true;
    list[2].periodWord = QStringLiteral("Mois");
    // The three numbers differ from one another, so two lines swapped between writer and reader
    // would fail the test.
    list[2].periods = 12;
    list[2].entryMode = 2;
    list[2].baseColumn = 5;
    ASSERT_TRUE(writeMacroList(path, list, MacroListLayout::FollowUp));
    EXPECT_TRUE(bytesOf(path).contains("/tmp/Analyse copie.ods\r\n-1\r\n-1\r\n0\r\n1\r\nMois\r\n12\r\n2\r\n5\r\n0\r\n"
                                       "------------------\r\n3\r\n"));
    EXPECT_EQ(readMacroList(path, MacroListLayout::FollowUp), list);
    // A hand-edited number out of range is brought back within it.
    MacroList edited = list;
    // The writer puts down 9999 as it stands; the range is applied on reading, which brings it to
    // 250.
    edited[2].periods = 9999;
    ASSERT_TRUE(writeMacroList(path, edited, MacroListLayout::FollowUp));
    EXPECT_EQ(readMacroList(path, MacroListLayout::FollowUp)[2].periods, 250);
}

} // namespace
} // namespace kz
