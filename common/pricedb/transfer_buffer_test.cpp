// The transfer buffer as its writers and readers share it: the file's
// bytes, values read back as the minute's insertion reads them, and the
// numbers under both decimal separators.

#include "transfer_buffer.h"

#include "common/number_text.h"
#include "common/separators.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace kz {
namespace {

class DecimalSeparatorFor
{
public:
    explicit DecimalSeparatorFor(const QString &separator) : m_previous(DecimalSeparator)
    {
        DecimalSeparator = separator;
    }
    ~DecimalSeparatorFor() { DecimalSeparator = m_previous; }

private:
    QString m_previous;
};

TransferRecord article(const QString &description, double quantity)
{
    TransferRecord record = emptyTransferRecord();
    record[kTransferDescription] = description;
    record[kTransferUnit] = QStringLiteral("pce");
    record[kTransferPrice] = transferNumber(79.9);
    record[kTransferQuantity] = transferNumber(quantity);
    return record;
}

// Articles sent to the minute on a full disk (no file may grow past 100
// bytes): the sending is refused with the disk's reason, and the buffer the
// minute would read is still the former one, whole.
TEST(TransferBuffer, ABufferTheDiskCutShortIsRefusedAndTheFormerStays)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZArticl.TMP"));
    ASSERT_TRUE(writeTransferBuffer(path, {article(QStringLiteral("Robinet"), 2)}, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QString error;
    bool written = true;
    {
        const FileSizeLimit full(100);
        ASSERT_TRUE(full.set());
        written = writeTransferBuffer(path, {article(QStringLiteral("Évier"), 1), article(QStringLiteral("Siphon"), 3)}, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("KZArticl.TMP")});
}

TEST(TransferBuffer, KeepsItsLayoutAndReadsBackAsTheInsertionTakesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZArticl.TMP"));
    QList<TransferRecord> written{article(QStringLiteral("Robinet \"mitigeur\"\r\nchromé €"), 2),
                                  emptyTransferRecord()};
    ASSERT_TRUE(writeTransferBuffer(path, written, nullptr));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Title, count, 21 lines a record, each ended by CR LF, in the Windows code page.
    EXPECT_TRUE(bytes.startsWith("Buffer to transfer data from articles database to minute\r\n2\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 2 + 2 * kTransferRecordLines);
    EXPECT_TRUE(bytes.contains("Robinet \"mitigeur\" chrom\xE9 \x80\r\n"));

    QList<TransferRecord> read;
    ASSERT_TRUE(readTransferBuffer(path, read));
    ASSERT_EQ(read.size(), 2);
    // Double quotes become apostrophes; the line break became a blank.
    EXPECT_EQ(read[0][kTransferDescription], QStringLiteral("Robinet 'mitigeur' chromé €"));
    EXPECT_EQ(read[0][kTransferUnit], "pce");
    EXPECT_EQ(TextToDouble(read[0][kTransferQuantity]), 2);
    // The empty record: 12 empty lines, 0 on lines 12 to 15, 5 empty lines.
    for (int line = 0; line < kTransferRecordLines; ++line)
        EXPECT_EQ(read[1][size_t(line)], line >= 12 && line <= 15 ? "0" : "") << line;
}

TEST(TransferBuffer, NumbersFollowTheLocalSeparatorWithASignBlank)
{
    struct Case
    {
        const char *separator;
        double value;
        const char *text;
    };
    for (const Case &c : {Case{".", 79.9, " 79.9 "}, Case{",", 79.9, " 79,9 "}, Case{",", -2.5, "-2,5 "},
                          Case{".", 0, " 0 "}, Case{",", 1e16, " 1e+16 "}}) {
        DecimalSeparatorFor separator(QString::fromLatin1(c.separator));
        EXPECT_EQ(transferNumber(c.value), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(TextToDouble(transferNumber(c.value)), c.value) << c.text;
    }
}

TEST(TransferBuffer, AHundredRecordsAndAFileCutInsideARecord)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZArticl.TMP"));
    QList<TransferRecord> written;
    for (int i = 0; i < kTransferBufferMaxRecords; ++i)
        written << article(QStringLiteral("Article %1").arg(i), i);
    ASSERT_TRUE(writeTransferBuffer(path, written, nullptr));
    QList<TransferRecord> read;
    ASSERT_TRUE(readTransferBuffer(path, read));
    ASSERT_EQ(read.size(), 100);
    EXPECT_EQ(read[99][kTransferDescription], "Article 99");

    // A file that ends inside its third record gives the two whole ones.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n').mid(0, 2 + 2 * kTransferRecordLines + 5);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();
    ASSERT_TRUE(readTransferBuffer(path, read));
    EXPECT_EQ(read.size(), 2);
    EXPECT_FALSE(readTransferBuffer(folder.filePath(QStringLiteral("none.TMP")), read));
}

// Other programs write the buffer: what a record names or counts is taken
// only within bounds.
TEST(TransferBuffer, ARecordsFileNamesStayInTheTempFolderAndItsWholeNumbersInRange)
{
    const struct
    {
        const char *name;
        const char *kept;
    } names[] = {{"KZDumpBlob0001.DOC", "KZDumpBlob0001.DOC"}, {"  calc.vts ", "calc.vts"}, {"../secret.txt", ""},
                 {"..", ""}, {"/etc/passwd", ""}, {"sous\\dossier.doc", ""}, {"C:fichier.doc", ""}, {"", ""}};
    for (const auto &test : names)
        EXPECT_EQ(transferAttachmentName(QString::fromLatin1(test.name)), QString::fromLatin1(test.kept)) << test.name;

    const struct
    {
        double value;
        int whole;
    } numbers[] = {{2.9, 2}, {-3.5, -3}, {2147483647.0, 2147483647}, {-2147483648.0, -2147483647 - 1},
                   {2147483648.0, 0}, {1e300, 0}, {-1e300, 0}, {std::numeric_limits<double>::infinity(), 0},
                   {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto &test : numbers)
        EXPECT_EQ(transferWholeNumber(test.value), test.whole) << test.value;
}

// The bytes the Windows code page leaves undefined come back as they were.
TEST(TransferBuffer, BytesTheCodePageLeavesUndefinedReadAndWriteBackAsThemselves)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZArticl.TMP"));
    const QByteArray odd("Tuyau \x81\x8D\x8F\x90\x9D \x80", 13);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Buffer to transfer data from articles database to minute\r\n1\r\n" + odd + "\r\n"
               + QByteArray(20, '\0').replace('\0', "\r\n"));
    file.close();
    QList<TransferRecord> read;
    ASSERT_TRUE(readTransferBuffer(path, read));
    ASSERT_EQ(read.size(), 1);
    ASSERT_TRUE(writeTransferBuffer(path, read, nullptr));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(odd + "\r\n"));
}

// A value is read as its bytes decoded, trimmed and its double quotes made
// apostrophes: the blanks trimmed are those the decoded text has at its
// ends (tabs, line controls, the no-break space), never a character of the
// code page's upper half; the fixed-width line 0 of a group keeps them.
TEST(TransferBuffer, AValueIsTrimmedOfTheBlanksItsTextHasAndTakesApostrophes)
{
    const QByteArray values[] = {
        "Plain",
        "  Tuile \"canal\"  ",
        "\t\x0b\x0c Ardoise\xa0\xa0",
        "\xa0",
        "   ",
        "",
        "\x85 Points \x85",
        "\x81\x8d Octets \x9d",
        "\"\"",
        " \xe9t\xe9 \x80 ",
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZArticl.TMP"));
    for (const bool fixedWidth : {false, true}) {
        for (const QByteArray &bytes : values) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray buffer = "Buffer to transfer data from articles database to minute\r\n1\r\n";
            for (int line = 0; line < kTransferRecordLines; ++line)
                buffer += bytes + "\r\n";
            file.write(buffer);
            file.close();
            QList<TransferRecord> read;
            ASSERT_TRUE(readTransferBuffer(path, read, fixedWidth));
            ASSERT_EQ(read.size(), 1);
            QString decoded;
            for (const char byte : bytes) {
                const auto b = uchar(byte);
                static const char16_t high[32] = {
                    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
                decoded += QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
            }
            QString trimmed = decoded.trimmed();
            EXPECT_EQ(read[0][1], trimmed.replace(u'"', u'\'')) << bytes.toHex().toStdString();
            QString kept = decoded;
            EXPECT_EQ(read[0][0], fixedWidth ? kept.replace(u'"', u'\'') : read[0][1]) << bytes.toHex().toStdString();
        }
    }
}

} // namespace
} // namespace kz
