// dBase and FoxPro tables written byte by byte as their header describes
// them, and read back.

#include "dbf_table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz::office {
namespace {

// Builds small tables in memory from a list of field layouts and rows, writes them to a temporary
// folder and reads them back through DbfTable. dbfBytes() derives the header lengths from the
// layouts, so a row must match them byte for byte. One test reads the same rows under several
// version bytes. The other damages a good table, or supplies something else, and checks which
// error comes back.
struct FieldLayout
{
    const char *name;
    char type;
    int length, decimals;
};

// A table file: version byte, date, row count, header and record lengths,
// one 32-byte descriptor a field, 0x0D, then the rows (deletion flag and
// the fields' bytes), then 0x1A.
QByteArray dbfBytes(uchar version, const std::vector<FieldLayout> &fields, const std::vector<QByteArray> &rows,
                    int announcedRows = -1)
{
    // Starts at 1 for the deletion flag. The six fields of kFields add 43 bytes, which makes
    // records of 44.
    int recordLength = 1;
    for (const FieldLayout &f : fields)
        recordLength += f.length;
    // For the six fields of kFields this is 32 + 192 + 1 = 225.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray bytes(32, '\0');
    bytes[0] = char(version);
    bytes[1] = 126;
    bytes[2] = 3;
    bytes[3] = 26;
    // A count of 0 or more replaces the true one, so a header can promise rows that the file does
    // not hold.
    const quint32 count = announcedRows < 0 ? quint32(rows.size()) : quint32(announcedRows);
    // Lowest byte first, as le32() reads it: 1000 is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char(count >> (8 * i));
    bytes[8] = char(headerLength);
    bytes[9] = char(headerLength >> 8);
    bytes[10] = char(recordLength);
    bytes[11] = char(recordLength >> 8);
    for (const FieldLayout &f : fields) {
        QByteArray d(32, '\0');
        // Replaces as many bytes as the name has, so the descriptor stays 32 bytes long and the
        // zeros behind the name end it. A name must fit in 11 bytes.
        d.replace(0, qsizetype(strlen(f.name)), f.name);
        d[11] = f.type;
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        bytes += d;
    }
    bytes += '\x0D';
    for (const QByteArray &row : rows)
        bytes += row;
    bytes += '\x1A';
    return bytes;
}

const std::vector<FieldLayout> kFields = {
    {"REF", 'C', 8, 0}, {"PRIX", 'N', 10, 2}, {"TAUX", 'F', 6, 3}, {"DATE", 'D', 8, 0}, {"ACTIF", 'L', 1, 0},
    {"NOTE", 'M', 10, 0}};

// Each row is 44 bytes: the flag, then the columns padded to their widths. A blank flag is a live
// row and '*' a deleted one. The deleted row stands between the two others, so that skipping it
// has to lead on to a further row. The last row leaves its columns after REF without a value.
std::vector<QByteArray> kRows = {
    QByteArray(" V\xE9rin   ") + "     12.50" + " 0.125" + "20250131" + "T" + "         1",
    QByteArray("*EFFACE  ") + "      1.00" + " 1.000" + "20250101" + "F" + "          ",
    QByteArray(" B2      ") + "          " + "      " + "        " + "?" + "          ",
};

class DbfFiles : public ::testing::Test
{
protected:
    // Each call overwrites the same file. The local QFile closes on return, so the bytes are on
    // disk before the table is opened.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("table.dbf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(DbfFiles, EveryVersionReadsItsFieldsAndSkipsDeletedRows)
{
    // The first three share the low bits that readHeader() takes as version 3, 0xF5 gives 5, and
    // 0x30 is accepted by its full value.
    for (uchar version : {uchar(0x03), uchar(0x83), uchar(0x8B), uchar(0xF5), uchar(0x30)}) {
        DbfTable table;
        ASSERT_TRUE(table.open(write(dbfBytes(version, kFields, kRows))).ok()) << int(version);
        ASSERT_EQ(table.fields().size(), kFields.size());
        EXPECT_EQ(table.fields()[1].name, QStringLiteral("PRIX"));
        EXPECT_EQ(table.fields()[1].decimals, 2);
        std::vector<DbfValue> values;
        FileResult error;
        ASSERT_TRUE(table.next(values, &error));
        EXPECT_EQ(values[0].text, QStringLiteral("Vérin"));
        EXPECT_EQ(values[0].kind, DbfValue::Kind::Text);
        EXPECT_EQ(values[1].kind, DbfValue::Kind::Number);
        EXPECT_DOUBLE_EQ(values[1].number, 12.5);
        EXPECT_DOUBLE_EQ(values[2].number, 0.125);
        EXPECT_EQ(values[3].date, QDate(2025, 1, 31));
        EXPECT_EQ(values[4].kind, DbfValue::Kind::Boolean);
        EXPECT_TRUE(values[4].boolean);
        EXPECT_EQ(values[5].kind, DbfValue::Kind::Null); // memo: not read
        ASSERT_TRUE(table.next(values, &error));         // the deleted row is skipped
        EXPECT_EQ(values[0].text, QStringLiteral("B2"));
        // Blank numbers and dates, the '?' and the memo all have to be Null, not 0 or false.
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(values[i].kind, DbfValue::Kind::Null) << i;
        EXPECT_FALSE(table.next(values, &error));
        // false with no error is the normal end; damage would return false as well, but with an
        // error set.
        EXPECT_TRUE(error.ok());
    }
}

TEST_F(DbfFiles, DamagedAndForeignFilesAreRefused)
{
    const QByteArray good = dbfBytes(0x03, kFields, kRows);
    struct Case { const char *what; QByteArray bytes; FileError expected; };
    QByteArray wideField = good;
    // Byte 16 of the first descriptor, which follows the 32-byte header, holds that field's
    // length. 1 + 200 exceeds the record's 44 bytes.
    wideField[32 + 16] = char(200); // the first field passes the record
    // The first two are shorter than the 32-byte header and so count as a wrong format. The cut
    // file announces a header of 225 bytes but has 50. With 1000 rows the header calls for 225 +
    // 44000 bytes, while the file has 358.
    const Case cases[] = {
        {"empty", "", FileError::WrongFormat},
        {"text", "REF;PRIX\r\nA;1\r\n", FileError::WrongFormat},
        {"cut in its header", good.left(50), FileError::Damaged},
        {"rows announced that the file lacks", dbfBytes(0x03, kFields, kRows, 1000), FileError::Damaged},
        {"a field passing the record", wideField, FileError::Damaged},
    };
    for (const Case &c : cases) {
        DbfTable table;
        EXPECT_EQ(table.open(write(c.bytes)).error, c.expected) << c.what;
    }
    DbfTable table;
    EXPECT_EQ(table.open(m_dir.filePath(QStringLiteral("absent.dbf"))).error, FileError::CannotOpen);
}

} // namespace
} // namespace kz::office
