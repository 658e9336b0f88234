#include "column_layout_file.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace kz {
namespace {

ColumnLayoutFile sampleLayout()
{
    ColumnLayoutFile layout;
    for (int i = 0; i < kMinuteColumnCount; ++i) {
        MinuteColumnDescriptor &d = layout.columns[size_t(i)];
        d.ShownFieldName = QStringLiteral("Colonne %1").arg(i);
        d.PositionOfField = qint16(i % 7);
        d.HAlign = 4;
        d.NumberFormat = QStringLiteral("#,##0.00");
        d.Width = qint16(100 + i);
        d.BackColor = 0xFFFFFF;
        d.AllowEntry = 1;
    }
    layout.columns[36].ShownFieldName = QStringLiteral("Poids");
    layout.columns[37].ShownFieldName = QStringLiteral("Poids total");
    layout.columns[37].ColumnFormula = QStringLiteral("@E2*G2");
    layout.columns[40].ListBox = -1;
    layout.columns[40].SummarySheet = 25;
    layout.columns[40].SummaryDataOne = 3;
    layout.kindSlots[0].kind = 3;
    layout.kindSlots[0].location = 4;
    layout.kindSlots[0].carried = 0;
    layout.kindSlots[0].subColumns[0] = {0xFFFFFF, 1134, QStringLiteral("#,##0.00")};
    layout.kindSlots[1].kind = 105;
    layout.kindSlots[1].location = 101;
    layout.extensionColour = 0xC0C0C0;
    layout.fontName = QStringLiteral("Arial");
    layout.fontSize = 8;
    return layout;
}

void expectSame(const ColumnLayoutFile &a, const ColumnLayoutFile &b)
{
    for (int i = 0; i < kMinuteColumnCount; ++i) {
        SCOPED_TRACE(i);
        const MinuteColumnDescriptor &x = a.columns[size_t(i)], &y = b.columns[size_t(i)];
        EXPECT_EQ(x.ShownFieldName, y.ShownFieldName);
        EXPECT_EQ(x.PositionOfField, y.PositionOfField);
        EXPECT_EQ(x.Width, y.Width);
        EXPECT_EQ(x.ColumnFormula, y.ColumnFormula);
        EXPECT_EQ(x.ListBox, y.ListBox);
        EXPECT_EQ(x.SummarySheet, y.SummarySheet);
        if (i > 0) { // the file keeps no entry flag for the task key
            EXPECT_EQ(x.AllowEntry, y.AllowEntry);
        }
    }
    for (int s = 0; s < 10; ++s) {
        EXPECT_EQ(a.kindSlots[size_t(s)].kind, b.kindSlots[size_t(s)].kind);
        EXPECT_EQ(a.kindSlots[size_t(s)].location, b.kindSlots[size_t(s)].location);
        EXPECT_EQ(a.kindSlots[size_t(s)].subColumns[0].width, b.kindSlots[size_t(s)].subColumns[0].width);
    }
    EXPECT_EQ(a.extensionColour, b.extensionColour);
    EXPECT_EQ(a.fontName, b.fontName);
    EXPECT_EQ(a.fontSize, b.fontSize);
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(ColumnLayoutFile, ASavedLayoutReadsBackWholeIn1400Lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Maçonnerie.PFM"));
    ASSERT_TRUE(WriteColumnLayoutFile(path, sampleLayout()));
    EXPECT_EQ(linesOf(path).size(), 1400);
    ColumnLayoutFile read;
    ASSERT_TRUE(ReadColumnLayoutFile(path, read));
    expectSame(read, sampleLayout());
}

// A layout rewritten on a full disk (no file may grow past 2000 bytes): the
// save says why it failed, the former layout keeps its bytes and no temporary
// file is left beside it.
TEST(ColumnLayoutFile, ARewriteTheDiskCutShortLeavesTheFormerLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Maçonnerie.PFM"));
    ASSERT_TRUE(WriteColumnLayoutFile(path, sampleLayout()));
    QFile former(path);
    ASSERT_TRUE(former.open(QIODevice::ReadOnly));
    const QByteArray before = former.readAll();
    former.close();
    ASSERT_GT(before.size(), 2000);

    ColumnLayoutFile changed = sampleLayout();
    changed.columns[36].ShownFieldName = QStringLiteral("Masse");
    QString error;
    bool written = true;
    {
        const FileSizeLimit full(2000);
        ASSERT_TRUE(full.set());
        written = WriteColumnLayoutFile(path, changed, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(former.open(QIODevice::ReadOnly));
    EXPECT_EQ(former.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Maçonnerie.PFM")});
}

TEST(ColumnLayoutFile, AFileOfItsFirst815LinesReadsTheRestAsZero)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Court.PFM"));
    ASSERT_TRUE(WriteColumnLayoutFile(path, sampleLayout()));
    const QStringList lines = linesOf(path).mid(0, 815);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    file.close();
    ColumnLayoutFile read = sampleLayout();
    read.columns[40].SummarySheet = 30;
    ASSERT_TRUE(ReadColumnLayoutFile(path, read));
    EXPECT_EQ(read.columns[40].SummarySheet, 0);
    EXPECT_EQ(read.columns[40].ListBox, 0);
    EXPECT_EQ(read.columns[5].AllowEntry, 0);
    EXPECT_EQ(read.columns[37].ColumnFormula, QStringLiteral("@E2*G2"));
}

TEST(ColumnLayoutFile, APickListFlagRepeatingANumberIsAFlag)
{
    // The file ends after field 36's summary values: the flags that follow
    // repeat the last value read (25), and a flag is -1 or 0 all the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Coupe.PFM"));
    ColumnLayoutFile layout = sampleLayout();
    layout.columns[36].SummarySheet = 25;
    ASSERT_TRUE(WriteColumnLayoutFile(path, layout));
    const QStringList lines = linesOf(path).mid(0, 815 + 10 + 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    file.close();
    ColumnLayoutFile read;
    ASSERT_TRUE(ReadColumnLayoutFile(path, read));
    EXPECT_EQ(read.columns[36].SummarySheet, 25);
    EXPECT_EQ(read.columns[37].ListBox, -1);
    EXPECT_TRUE(read.columns[37].ColumnFormula.isEmpty()) << "a pick list column carries no formula";
    // Saved again, it reads back the same.
    ASSERT_TRUE(WriteColumnLayoutFile(path, read));
    ColumnLayoutFile again;
    ASSERT_TRUE(ReadColumnLayoutFile(path, again));
    expectSame(again, read);
}

TEST(ColumnLayoutFile, AFileCutShortInItsDescriptorsIsRefusedAndChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Abime.PFM"));
    ASSERT_TRUE(WriteColumnLayoutFile(path, sampleLayout()));
    const QStringList lines = linesOf(path).mid(0, 500);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    file.close();
    ColumnLayoutFile read;
    read.fontName = QStringLiteral("Tahoma");
    EXPECT_FALSE(ReadColumnLayoutFile(path, read));
    EXPECT_EQ(read.fontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(read.kindSlots[0].kind, 0);
}

TEST(ColumnLayoutFile, TheNomenclatureReadsNoKindGroupsAndSaysTheFileHadSome)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kinds.PFM"));
    ASSERT_TRUE(WriteColumnLayoutFile(path, sampleLayout()));
    ColumnLayoutFile read;
    bool hadKinds = false;
    ASSERT_TRUE(ReadColumnLayoutFile(path, read, true, &hadKinds));
    EXPECT_TRUE(hadKinds);
    EXPECT_EQ(read.kindSlots[0].kind, 0);
    EXPECT_EQ(read.columns[36].ShownFieldName, QStringLiteral("Poids"));
}

TEST(ColumnLayoutFile, AFailedSaveLeavesTheFormerFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop the superuser";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Lecture seule"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Maçonnerie.PFM");
    ASSERT_TRUE(WriteColumnLayoutFile(path, sampleLayout()));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ColumnLayoutFile other = sampleLayout();
    other.fontName = QStringLiteral("Tahoma");
    QString error;
    EXPECT_FALSE(WriteColumnLayoutFile(path, other, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ColumnLayoutFile read;
    ASSERT_TRUE(ReadColumnLayoutFile(path, read));
    EXPECT_EQ(read.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

} // namespace
} // namespace kz
