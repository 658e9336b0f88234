// The old binary .xls is read by a program of its own: the fixture reads
// through it whole, and an answer that is not one it writes is refused as
// damaged, never taken for a document.

#include "spreadsheet_files.h"
#include "xls_child.h"
#include "xls_transfer.h"

#include <QDataStream>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz::office {
namespace {

QString fixture(const char *name)
{
    return QStringLiteral(KZ_OFFICE_TESTDATA "/") + QLatin1String(name);
}

SpreadsheetDocument smallDocument()
{
    SpreadsheetDocument document;
    CellStyle dated;
    dated.numberFormat = QStringLiteral("dd/mm/yyyy");
    document.styles.push_back(dated);
    Sheet sheet;
    sheet.name = QStringLiteral("Devis");
    sheet.cells.push_back({1, 1, CellKind::Text, 0, QStringLiteral("Cloison"), {}, 0, {}});
    sheet.cells.push_back({2, 3, CellKind::Number, 45123, {}, {}, 1, {}});
    document.sheets.push_back(sheet);
    return document;
}

TEST(XlsReader, TheFixtureReadsThroughTheReaderProgram)
{
    ASSERT_FALSE(xlsReaderProgram().isEmpty()) << "kz-xls-reader is built beside the programs";
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(fixture("exchange.xls"), &document);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    ASSERT_EQ(document.sheets.size(), 2u);
    EXPECT_EQ(document.sheets[1].name, QStringLiteral("Bordereau 2"));
    EXPECT_FALSE(document.sheets[0].cells.empty());
}

// A header and nothing of a workbook, and a crafted file on which FreeXL reads
// past a buffer of its stack (the reader's own fault, found by fuzzing):
// both damaged, whatever the reader does with them.
TEST(XlsReader, AFileFreeXlCannotReadIsDamagedAndTheCallerGoesOn)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("abime.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x07'));
    file.close();
    for (const QString &damaged : {path, fixture("freexl-overread.xls")}) {
        SpreadsheetDocument document;
        EXPECT_EQ(readSpreadsheet(damaged, &document).error, FileError::Damaged) << damaged.toStdString();
        EXPECT_TRUE(document.sheets.empty());
    }
}

// The reader's own test hooks: one that aborts (as on a file that crashes
// FreeXL) leaves the file damaged, one that never ends is killed at its time
// (shortened here: it never answers however long it is given) and the file
// took too long; the caller goes on either way and no reader is left.
TEST(XlsReader, AReaderThatCrashesOrHangsEndsOnlyItself)
{
    const auto hooksOff = qScopeGuard([] {
        qunsetenv("KZ_XLS_READER_TEST");
        setXlsReaderWallTime(180 * 1000);
    });
    const struct
    {
        const char *hook;
        int wallMilliseconds;
        FileError error;
        const char *detail;
    } cases[] = {{"abort", 180 * 1000, FileError::Damaged, "crash"},
                 {"hang", 1000, FileError::TookTooLong, "took too long"}};
    for (const auto &c : cases) {
        qputenv("KZ_XLS_READER_TEST", c.hook);
        setXlsReaderWallTime(c.wallMilliseconds);
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(fixture("exchange.xls"), &document);
        EXPECT_EQ(result.error, c.error) << c.hook;
        EXPECT_TRUE(result.detail.contains(QLatin1String(c.detail))) << result.detail.toStdString();
        EXPECT_TRUE(document.sheets.empty());
    }
    qunsetenv("KZ_XLS_READER_TEST");
    setXlsReaderWallTime(180 * 1000);
    SpreadsheetDocument document;
    EXPECT_TRUE(readSpreadsheet(fixture("exchange.xls"), &document).ok()) << "the next file is read as before";
}

TEST(XlsReader, AnAnswerReadsBackAndABrokenOneIsRefused)
{
    const QByteArray bytes = xlsTransferBytes({}, smallDocument());
    SpreadsheetDocument read;
    ASSERT_TRUE(xlsFromTransferBytes(bytes, &read).ok());
    ASSERT_EQ(read.sheets.size(), 1u);
    EXPECT_EQ(read.sheets[0].name, QStringLiteral("Devis"));
    ASSERT_EQ(read.sheets[0].cells.size(), 2u);
    EXPECT_EQ(read.sheets[0].cells[1].number, 45123);
    EXPECT_EQ(read.styles.at(size_t(read.sheets[0].cells[1].style)).numberFormat, QStringLiteral("dd/mm/yyyy"));

    // A refusal travels with its reason.
    const FileResult refused =
        xlsFromTransferBytes(xlsTransferBytes({FileError::Damaged, QStringLiteral("FreeXL error -20")}, {}), &read);
    EXPECT_EQ(refused.error, FileError::Damaged);
    EXPECT_EQ(refused.detail, QStringLiteral("FreeXL error -20"));

    // Cut anywhere, with a cell outside the sheet or a style it lacks, or without a sheet: refused, the document untouched.
    SpreadsheetDocument outside = smallDocument();
    outside.sheets[0].cells[0].row = kMaxRows + 1;
    SpreadsheetDocument unstyled = smallDocument();
    unstyled.sheets[0].cells[0].style = 7;
    SpreadsheetDocument sheetless = smallDocument();
    sheetless.sheets.clear();
    QList<QByteArray> broken{QByteArray(), bytes.left(bytes.size() - 1), bytes.left(20), bytes + "x",
                             xlsTransferBytes({}, outside), xlsTransferBytes({}, unstyled),
                             xlsTransferBytes({}, sheetless)};
    for (const QByteArray &answer : broken) {
        SpreadsheetDocument untouched = smallDocument();
        EXPECT_EQ(xlsFromTransferBytes(answer, &untouched).error, FileError::Damaged);
        EXPECT_EQ(untouched.sheets[0].cells.size(), 2u);
    }
}

} // namespace
} // namespace kz::office
