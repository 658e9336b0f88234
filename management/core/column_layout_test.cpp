/*
 * Checks the column editing and the frame round trip on a default column set. The first test takes
 * one set through moves, additions and removals, so its steps depend on the ones before. The
 * second writes a set with unusual values to a temporary file and reads it back over an untouched
 * base. It then reuses the written text to make damaged frames and to check that failed writes
 * leave the file as it was.
 */
#include "management/core/column_layout.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/language_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz::mgt {
namespace {

ColumnSet defaults()
{
    loadLanguageFileForTests();
    return defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")});
}

// Gives entry numbers, not captions, as a QList so that the expectations can be written as brace
// lists.
QList<int> captionsOrder(const ColumnSet &set)
{
    QList<int> order;
    for (int e : shownColumnEntries(set))
        order << e;
    return order;
}

TEST(ColumnChooser, AddingRemovingAndMovingColumns)
{
    ColumnSet set = defaults();
    // Six columns shown: 1, 2, 3, 4, 5, 6.
    for (int e = 7; e < kColumnEntries; ++e)
        set[size_t(e)].position = 0;
    ASSERT_EQ(captionsOrder(set), (QList<int>{1, 2, 3, 4, 5, 6}));
    moveColumn(set, 2, 5);
    EXPECT_EQ(captionsOrder(set), (QList<int>{1, 3, 4, 5, 2, 6}));

    // A free field configured, removed, added again: last, with its defaults.
    set[15].name = QStringLiteral("Surface");
    set[15].serieOrFormula = QStringLiteral("=A2");
    set[15].color = 255;
    addColumn(set, 15);
    // Changed again so that the next addition has a setting to undo; the place is 7 both times,
    // after the six shown.
    set[15].name = QStringLiteral("Surface");
    EXPECT_TRUE(removeColumn(set, 15));
    addColumn(set, 15);
    EXPECT_EQ(set[15].position, 7);
    EXPECT_EQ(set[15].name, set[15].defaultName);
    EXPECT_TRUE(set[15].serieOrFormula.isEmpty());
    EXPECT_EQ(set[15].color, kWhite);

    // Every column but the internal number can go; it stays, as "A".
    for (int e : shownColumnEntries(set))
        removeColumn(set, e);
    // The loop walks a list taken beforehand while removeColumn() renumbers; entry 1 is refused,
    // and the renumbering leaves it at 1.
    EXPECT_EQ(captionsOrder(set), (QList<int>{1}));
    EXPECT_EQ(set[1].position, 1);
    EXPECT_FALSE(removeColumn(set, 1));

    resetColumns(set);
    EXPECT_EQ(captionsOrder(set), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    set[20].width = -1;
    set[20].wordWrap = true;
    acceptColumns(set);
    EXPECT_FALSE(set[20].wordWrap);
}

TEST(ManagementFrame, EveryPropertyComesBackAndBadFilesAreRefusedWhole)
{
    const ColumnSet base = defaults();
    ColumnSet set = base;
    // Entries 96 to 105 shown, the estimate's path among them.
    for (int e = 96; e <= 105; ++e)
        set[size_t(e)].position = 15 + e - 96;
    set[15].position = 25;
    // The outer blanks do not survive the trimming in readFrameText(), hence the trimmed
    // comparison of names below.
    set[15].name = QStringLiteral("  Surface ");
    set[15].format = QStringLiteral("0.00 \"m²\"");
    set[15].variableName = QStringLiteral("SURF");
    set[16].position = 26;
    set[16].serieOrFormula = QStringLiteral("=Y2*2");
    set[16].total = 2;
    set[17].serieOrFormula = QStringLiteral("oui;non;peut-être");
    set[17].wordWrap = true;
    // Hidden and wrapping at once: the frame keeps the pair as it is, since acceptColumns() is no
    // part of writing or reading.
    set[17].width = -1;
    set[18].visibleUnderKZ = false;
    set[18].color = 12632256;
    set[18].alignment = 4;

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bureau.mpf"));
    ASSERT_TRUE(writeFrameFile(path, set));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_TRUE(text.startsWith("VAZUZIV MANAGEMENT FRAME\r\n 0 \r\n"));
    // One header line and 106 records of 13 lines: 1 + 1378.
    EXPECT_EQ(text.count("\r\n"), 1379);

    const std::optional<ColumnSet> read = readFrameFile(path, base);
    ASSERT_TRUE(read.has_value());
    for (int e = 0; e < kColumnEntries; ++e) {
        const ColumnDescriptor &a = set[size_t(e)], &b = (*read)[size_t(e)];
        EXPECT_EQ(b.name, a.name.trimmed()) << e;
        EXPECT_EQ(b.format, a.format) << e;
        EXPECT_EQ(b.position, a.position) << e;
        EXPECT_EQ(b.serieOrFormula, a.serieOrFormula) << e;
        EXPECT_EQ(b.total, a.total) << e;
        EXPECT_EQ(b.wordWrap, a.wordWrap) << e;
        EXPECT_EQ(b.variableName, a.variableName) << e;
        EXPECT_EQ(b.width, a.width) << e;
        EXPECT_EQ(b.visibleUnderKZ, a.visibleUnderKZ) << e;
        EXPECT_EQ(b.visibleUnderMGT, a.visibleUnderMGT) << e;
        EXPECT_EQ(b.color, a.color) << e;
        EXPECT_EQ(b.alignment, a.alignment) << e;
        // Not stored in a frame, so it has to come from the base set.
        EXPECT_EQ(b.fieldName, base[size_t(e)].fieldName) << e;
    }
    EXPECT_EQ((*read)[105].position, 24);

    // Any first line is read all the same; anything short, too long or out of range is refused whole.
    QByteArray otherHeader = text;
    otherHeader.replace(0, 24, "SOMETHING ELSE");
    EXPECT_TRUE(readFrameText(otherHeader, base).has_value());
    struct Bad
    {
        const char *name;
        QByteArray text;
    };
    QList<QByteArray> lines = text.split('\n');
    // Swaps a single line of a good frame, so a refusal can be put down to that line. Splitting at
    // LF leaves the CR on the lines, so the new value needs its own.
    auto withLine = [&lines](int index, const QByteArray &value) {
        QList<QByteArray> changed = lines;
        changed[index] = value + "\r";
        return changed.join('\n');
    };
    // Index 1 + 15 * 13 + 3 = 199 is the position of entry 15: past the header and the records of
    // entries 0 to 14, then the fourth line of its own. The same sum with 11 gives its colour and
    // with 2 its caption.
    const Bad bad[] = {
        {"truncated", text.left(text.size() / 2)},
        {"empty", QByteArray()},
        {"a position that is no number", withLine(1 + 15 * 13 + 3, "vingt")},
        {"a position beyond the sheet", withLine(1 + 15 * 13 + 3, " 300 ")},
        {"a negative colour", withLine(1 + 15 * 13 + 11, "-5 ")},
        {"an alignment of 9", withLine(1 + 2 * 13, " 9 ")},
        {"a caption line of 5000 characters", withLine(1 + 15 * 13 + 2, QByteArray(5000, 'x'))},
    };
    for (const Bad &b : bad)
        EXPECT_FALSE(readFrameText(b.text, base).has_value()) << b.name;
    EXPECT_FALSE(readFrameFile(dir.filePath(QStringLiteral("missing.mpf")), base).has_value());

    // A frame that cannot be written keeps the former file: no folder, or a
    // full disk (no file may grow past 300 bytes) that took part of it.
    EXPECT_FALSE(writeFrameFile(dir.filePath(QStringLiteral("no/such/folder/Bureau.mpf")), set));
    ColumnSet other = set;
    other[18].name = QStringLiteral("Autre");
    // Declared outside the block so that the result is checked after the limit object is gone.
    bool rewritten = true;
    {
        // The line ends alone take 1379 * 2 = 2758 bytes, so no whole frame fits into 300.
        const FileSizeLimit full(300);
        ASSERT_TRUE(full.set());
        rewritten = writeFrameFile(path, other);
    }
    EXPECT_FALSE(rewritten);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), text);
}

} // namespace
} // namespace kz::mgt
