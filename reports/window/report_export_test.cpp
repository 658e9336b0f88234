// The export of the report: the choices remembered between runs and the
// rules that tie them, and the copy the workbook is written from (what is
// stripped, where the pages start, what prints), read back from the file.

#include "reports/window/report_export.h"
#include "reports/window/word_export.h"

#include "common/message_table.h"
#include "platform/office/word_document.h"
#include "platform/office/word_package.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/picture_objects.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Each test gets its own temporary folder, and the choices file does not exist there until write()
// or an accepted dialog creates it. Tests that need the missing-file case must therefore check it
// first.
class ExportChoicesTest : public ::testing::Test
{
protected:
    // The dialogs take their title and box captions by message number, so the messages must be
    // loaded before one is built.
    void SetUp() override { loadLanguageFileForTests(); }
    // Replaces the whole file, since WriteOnly truncates, and returns its path so the call can
    // stand inside another. The local QFile closes on return, which flushes the bytes before the
    // caller reads them. The open is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString write(const QByteArray &bytes)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Finds a box by object name. An unknown name gives null, which the callers dereference at
    // once, so the names here must match those the dialog sets.
    static QCheckBox *box(ExportWhat &dialog, const char *name)
    {
        return dialog.findChild<QCheckBox *>(QString::fromLatin1(name));
    }

    // Must stay declared before `path`, whose initialiser calls folders.data(); members are built
    // in declaration order.
    TestFolders folders;
    QString path = folders.data() + QStringLiteral("KZXPRTWH.INI");
};

TEST_F(ExportChoicesTest, TheFileIsReadLineByLineWithItsDefaults)
{
    struct Case
    {
        const char *bytes;
        ExportChoices expected;
    };
    // The expected values follow the file's lines: hidden columns, title block, page set-up, open.
    // In the third case "x" is off, 2 is on because it is not zero, the empty line is off, and
    // "abc" is on because it stands last. The second case shows that leading spaces and CR LF
    // endings do not disturb the numbers.
    const Case cases[] = {
        {"1\n0\n1\n0\n", {true, false, true, false}},
        {" 0\r\n 1\r\n 0\r\n 1\r\n", {false, true, false, true}},
        // A line that is no number is off, the last one on.
        {"x\n2\n\nabc\n", {false, true, false, true}},
        // A file that ends early repeats its last line.
        {"1\n", {true, true, true, true}},
        {"0\n", {false, false, false, false}},
    };
    // Has to come before the first write(), while the file is still missing.
    EXPECT_EQ(readExportChoices(path), (ExportChoices{false, false, false, true}));
    for (const Case &c : cases)
        EXPECT_EQ(readExportChoices(write(c.bytes)), c.expected) << c.bytes;
    ASSERT_TRUE(writeExportChoices(path, {true, false, true, false}));
    EXPECT_EQ(readExportChoices(path), (ExportChoices{true, false, true, false}));
}

// The boxes map to the choices as Check2 hidden columns, Check4 title block, Check6 page set-up
// and Check1 open. The first block follows the rules as the user clicks, the second as they apply
// to choices loaded from a file.
TEST_F(ExportChoicesTest, TheDialogTiesThePageSetUpToTheHiddenColumnsAndTheTitleBlockToThePageSetUp)
{
    {
        // No file: the page set-up taken, which takes the hidden columns out.
        ExportWhat dialog(path, nullptr);
        // Without a file the dialog starts with the page set-up ticked, although readExportChoices
        // gives it as off for the same missing file. The two starting points differ and both are
        // held by tests.
        EXPECT_TRUE(box(dialog, "Check6")->isChecked());
        EXPECT_TRUE(box(dialog, "Check2")->isChecked());
        EXPECT_FALSE(box(dialog, "Check2")->isEnabled());
        EXPECT_FALSE(box(dialog, "Check4")->isChecked());
        EXPECT_TRUE(box(dialog, "Check1")->isChecked());
        // Leaving the title block out leaves the page set-up behind.
        box(dialog, "Check4")->click();
        EXPECT_FALSE(box(dialog, "Check6")->isChecked());
        EXPECT_FALSE(box(dialog, "Check6")->isEnabled());
        // With the page set-up no longer taken, nothing forces the hidden columns out, so the user
        // may choose again.
        EXPECT_TRUE(box(dialog, "Check2")->isEnabled());
        box(dialog, "Check4")->click();
        EXPECT_TRUE(box(dialog, "Check6")->isEnabled());
        // Unticking the title block unlocks the page set-up but does not bring its earlier tick
        // back.
        EXPECT_FALSE(box(dialog, "Check6")->isChecked());
        // Cancelled: nothing remembered.
        dialog.reject();
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        // Lines 2 and 3 on: the rules applied once, in order.
        ExportWhat dialog(write("0\n1\n1\n1\n"), nullptr);
        // The file says hidden columns off, title block and page set-up on. The set-up first ticks
        // and locks the hidden columns, then the title block clears and locks the set-up. The
        // first rule is not run again, so Check2 stays ticked and locked even though Check6 ends
        // up off; after clicks, as above, it would be free.
        EXPECT_TRUE(box(dialog, "Check4")->isChecked());
        EXPECT_FALSE(box(dialog, "Check6")->isChecked());
        EXPECT_FALSE(box(dialog, "Check6")->isEnabled());
        EXPECT_TRUE(box(dialog, "Check2")->isChecked());
        EXPECT_FALSE(box(dialog, "Check2")->isEnabled());
        box(dialog, "Check1")->click();
        dialog.accept();
        // What is saved is the state the rules left, locked boxes included: hidden columns go from
        // 0 to on and the page set-up from 1 to off.
        EXPECT_EQ(readExportChoices(path), (ExportChoices{true, true, false, false}));
    }
}

// A report of two pages: two title rows, a task, a separator with its two
// page-title rows, a task, the totals; column 3 hidden.
class ExportCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rows 1 and 2 are the title block, row 4 the separator with two spaces in its first cell,
        // rows 5 and 6 the page titles, and rows 8 to 10 the totals. The third column holds text
        // wherever it can, so a hidden column that slipped into a result would show.
        const char *rows[][4] = {
            {"DEVIS", "", "x", ""},          {"Dupont", "", "x", ""},
            {"1", "Terrassement", "x", "4160"},
            {"  ", "", "", ""},              {"N°", "Désignation", "x", "Montant"},
            {"", "", "", ""},                {"2", "Maçonnerie", "x", "4160"},
            {"", "SOUS-TOTAL lot 1", "x", "8320"}, {"", "", "", ""},
            {"", "MONTANT TOTAL H.T.", "x", "8320"},
        };
        // The amounts go in through setEntry so that they can be read back as numbers; the other
        // columns are stored as text, and their empty strings are skipped.
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 4; ++column)
                if (column == 3)
                    report.setEntry(1, row + 1, column + 1, QString::fromUtf8(rows[row][column]));
                else if (*rows[row][column])
                    report.setText(1, row + 1, column + 1, QString::fromUtf8(rows[row][column]));
        report.setColumnsHidden(1, 3, 3, true);
        report.setRowHeight(1, 1, 10, 300);
        shape.blocks.titleRows = 2;
        shape.pages.PaginatedTitleRows = 2;
        shape.lastColumn = 4;
        // A row is matched by the start of its text. "SOUS-TOTAL lot 1" takes row 8 and the empty
        // row 9 with it, "MONTANT TOTAL H.T." takes row 10 alone.
        shape.totalsWithNextRow = {QStringLiteral("SOUS-TOTAL")};
        shape.totalsRow = {QStringLiteral("MONTANT TOTAL ")};
    }
    // The second column of the copy, one entry per row with empty ones kept, so an entry's index
    // plus one is its row in the copy.
    QStringList labels() const
    {
        QStringList texts;
        for (int row = 1; row <= copy.lastRow(1); ++row)
            texts << copy.text(1, row, 2);
        return texts;
    }

    // One `copy` serves several exports within a test, which relies on copyForExport emptying it
    // first.
    sheet::Workbook report, copy;
    ReportShape shape;
};

TEST_F(ExportCopyTest, WhatTheCopyKeepsFollowsTheRequest)
{
    struct Case
    {
        CopyRequest request;
        QStringList labels;
        int columns;
    };
    const QString masonry = QString::fromUtf8("Maçonnerie");
    // The request's switches are title block, hidden columns, totals. Removing the title block
    // drops rows 1, 2, 4, 5 and 6 and leaves five; removing the totals as well leaves rows 3 and
    // 7. The empty label in the second case is row 9, which belongs to the totals and not to the
    // separator.
    const Case cases[] = {
        {{false, false, false},
         {"", "", "Terrassement", "", QString::fromUtf8("Désignation"), "", masonry, "SOUS-TOTAL lot 1", "",
          "MONTANT TOTAL H.T."},
         4},
        {{true, false, false}, {"Terrassement", masonry, "SOUS-TOTAL lot 1", "", "MONTANT TOTAL H.T."}, 4},
        {{true, true, true}, {"Terrassement", masonry}, 3},
    };
    for (const Case &c : cases) {
        const int columns = copyForExport(report, copy, c.request, shape, {});
        EXPECT_EQ(labels(), c.labels);
        // The returned count is also the column of the amounts: 4 while the hidden column is kept,
        // 3 once it is gone.
        EXPECT_EQ(columns, c.columns);
        // The amounts stay in the column after the labels.
        EXPECT_EQ(copy.number(1, c.labels.indexOf(QStringLiteral("Terrassement")) + 1, c.columns), 4160);
    }
}

TEST_F(ExportCopyTest, ThePagesOfTheReportStartInTheWorkbookWhereTheyStartOnScreen)
{
    sheet::PageSetup setup;
    setup.header = QStringLiteral("&CDupont");
    setup.centerHorizontally = true;
    setup.landscape = true;
    // The title block stays, so all ten rows survive and row numbers in the copy equal those of
    // the report; only the hidden column goes.
    copyForExport(report, copy, {false, true, false}, shape, setup);
    // The separator: thin and empty, a line above it, a page below it.
    EXPECT_EQ(copy.rowHeight(1, 4), 25);
    EXPECT_TRUE(copy.text(1, 4, 1).isEmpty());
    // The line above the separator is held as the bottom border of the row before it.
    EXPECT_EQ(copy.format(1, 3, 1).bottom.style, 2);
    // The tenth added to the height turns 300 into 330. Row 3, directly above the separator, is
    // expected to keep the report's own 300.
    EXPECT_EQ(copy.rowHeight(1, 1), 330);
    EXPECT_EQ(copy.rowHeight(1, 3), 300);
    const sheet::PageSetup written = copy.pageSetup(1);
    // A break is named by the first row of the new page, here 5, the row under the separator. The
    // file names the same break by the row above it, hence the id 4 expected in the XML.
    EXPECT_EQ(written.rowBreaks, std::vector<int>{5});
    ASSERT_EQ(written.printAreas.size(), 1u);
    // First row, first column, last row, last column: ten rows by the three columns left.
    EXPECT_EQ(written.printAreas.front(), (sheet::Area{1, 1, 10, 3}));

    // Read back from the file's own text.
    TestFolders folders;
    const QString path = folders.data() + QStringLiteral("Dupont.XLS");
    ASSERT_EQ(copy.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    QProcess unzip;
    // With -p, unzip prints the one entry to standard output. The program must be installed where
    // the test runs; if it cannot start, waitForFinished returns false and the test stops there.
    // The file is a zip package despite its .XLS name.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QStringLiteral("<rowBreaks count=\"1\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<brk id=\"4\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("horizontalCentered=\"1\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("orientation=\"landscape\""))) << xml.toStdString();
    // "&C" is the sheet header code for the centred part; its ampersand has to be escaped in XML.
    EXPECT_TRUE(xml.contains(QStringLiteral("<oddHeader>&amp;CDupont</oddHeader>"))) << xml.toStdString();
}

// The picture of the first page goes into the workbook over its rows, as
// the file's own image; without the title block it goes with its rows.
TEST_F(ExportCopyTest, TheFirstPagesPictureIsWrittenWithTheWorkbookUnlessItsRowsAreLeftOut)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(200, 20, 20));
    sheet::DrawnObject picture;
    // The picture lies within the two title rows, from row 1 to 2.5, so it loses its place when
    // the title block is left out.
    picture.column1 = 2, picture.row1 = 1, picture.column2 = 3, picture.row2 = 2.5;
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && logo.save(&buffer, "PNG"));
    sheet::setPictureImage(picture, png);
    report.addObject(1, picture);

    copyForExport(report, copy, {false, false, false}, shape, {});
    ASSERT_EQ(copy.objects(1).size(), 1u);
    // Compared byte for byte: the image must be carried over as it was given, not encoded again.
    EXPECT_EQ(sheet::pictureImage(copy.objects(1).front()), png);
    TestFolders folders;
    const QString path = folders.data() + QStringLiteral("Dupont.XLS");
    ASSERT_EQ(copy.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/media/image1.png")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(QImage::fromData(unzip.readAllStandardOutput(), "PNG").size(), QSize(40, 20));

    // The same copy still holds the picture from the first export, so an empty list also shows
    // that it was cleared.
    copyForExport(report, copy, {true, false, false}, shape, {});
    EXPECT_TRUE(copy.objects(1).empty());
}

TEST_F(ExportChoicesTest, TheDocumentChoicesAreOnUnlessTheFileSaysOtherwise)
{
    const QString wordPath = folders.data() + QStringLiteral("KZXPWORD.INI");
    // The three values follow Check1, Check2 and Check3. A missing file reads as all on, yet the
    // dialog below starts with Check1 off, so the reader's defaults and the dialog's are separate.
    EXPECT_EQ(readWordChoices(wordPath), (WordChoices{true, true, true}));
    {
        // First shown: the table kept, the totals out, the document opened.
        ExportWord dialog(wordPath, nullptr);
        EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("Check1"))->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("Check2"))->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("Check3"))->isChecked());
        dialog.findChild<QCheckBox *>(QStringLiteral("Check3"))->click();
        dialog.accept();
    }
    EXPECT_EQ(readWordChoices(wordPath), (WordChoices{false, true, false}));
    {
        // Cancelled: the file stays as it was.
        ExportWord dialog(wordPath, nullptr);
        EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("Check3"))->isChecked());
        // Changes a box before cancelling, so that a dialog which saved on reject would be caught.
        dialog.findChild<QCheckBox *>(QStringLiteral("Check1"))->click();
        dialog.reject();
    }
    EXPECT_EQ(readWordChoices(wordPath), (WordChoices{false, true, false}));
    QFile file(wordPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 0 is off, "x" is on, and the missing third line repeats the second. A line that is no number
    // counts as on here, unlike in the other choices file, where that holds just for the last
    // line.
    file.write("0\nx\n");
    file.close();
    EXPECT_EQ(readWordChoices(wordPath), (WordChoices{false, true, true}));
}

TEST_F(ExportCopyTest, TheSelectedCellsFollowTheirRowsAndColumnsIntoTheDocument)
{
    struct Case
    {
        CopyRequest request;
        sheet::Area selection;
        QStringList rows;   // the selected cells' texts, tab between cells
    };
    const QString masonry = QString::fromUtf8("Maçonnerie");
    // Selections are given in the report's rows and columns. In the first case rows 3 to 8 shrink
    // to 3 and 7, as 4 to 6 go with the separator and 8 with the totals. In the last, column 4 of
    // the report is column 3 of the copy.
    const Case cases[] = {
        // The title block, the page titles and the totals out; hidden column 3 too.
        {{true, true, true}, {3, 2, 8, 4}, {"Terrassement\t4160", masonry + "\t4160"}},
        // Whole columns reach the last row; the totals kept.
        {{true, true, false},
         {1, 2, 65536, 2},
         {"Terrassement", masonry, "SOUS-TOTAL lot 1", "", "MONTANT TOTAL H.T."}},
        // A selection right of a hidden column moves one column left.
        {{true, true, false}, {7, 4, 8, 4}, {"4160", "8320"}},
    };
    TestFolders folders;
    for (const Case &c : cases) {
        std::vector<int> reportRows;
        copyForExport(report, copy, c.request, shape, {}, &reportRows);
        // The selection is mapped through this list, so it needs exactly one entry for each row of
        // the copy before it is used.
        ASSERT_EQ(int(reportRows.size()), copy.lastRow(1));
        const CopyCells cells = selectionInCopy(report, copy, c.selection, reportRows, shape.lastColumn);
        const office::TableSpec table = documentTable(copy, cells);
        const QString path = folders.data() + QStringLiteral("Dupont.docx");
        // An empty result means success; otherwise the text is the reason. The empty first
        // argument stands for no master document, and the last one chooses between a table and
        // plain text.
        ASSERT_EQ(writeExportDocument({}, path, table, false), QString());
        office::WordPackage written;
        ASSERT_TRUE(written.open(path).ok());
        int at = -1;
        for (int block = 0; block < written.blockCount(); ++block)
            if (written.blockKind(block) == office::BlockKind::Table)
                at = block;
        // Stops the test when no table was found, before -1 could be used as a block index.
        ASSERT_GE(at, 0);
        QStringList texts;
        for (int row = 0; row < written.tableRowCount(at); ++row) {
            QStringList cellsText;
            for (const office::TableCell &cell : written.tableRow(at, row))
                cellsText << cell.text;
            texts << cellsText.join(QLatin1Char('\t'));
        }
        EXPECT_EQ(texts, c.rows);
        // As text: one line a row, tab between cells.
        ASSERT_EQ(writeExportDocument({}, path, table, true), QString());
        ASSERT_TRUE(written.open(path).ok());
        // The blank document's own paragraph first.
        QStringList lines;
        // Starts at 1 to pass over that paragraph; the document is the same path written again,
        // now as text.
        for (int block = 1; block < written.blockCount(); ++block)
            if (written.blockKind(block) == office::BlockKind::Paragraph)
                lines << written.blockText(block);
        EXPECT_EQ(lines, c.rows);
    }
}

// Runs the export twice with the same table and output path, first with a readable master and then
// with a damaged one. The messages are loaded because the refusal is compared with a message text.
TEST(ExportDocumentTest, TheMasterDocumentComesFirstAndOneThatIsNoDocumentStopsTheExport)
{
    loadLanguageFileForTests();
    TestFolders folders;
    const QString master = folders.data() + QStringLiteral("KZMASTERDOC.DOC");
    office::WordDocument heading = office::blankWordDocument();
    office::TextRun run;
    run.text = QStringLiteral("Entreprise Dupont");
    heading.paragraphs.front().runs = {run};
    ASSERT_TRUE(office::writeWordDocument(heading, master).ok());
    office::TableSpec table;
    table.columnWidthsMm = {40, 30};
    office::TableCell label, amount;
    label.text = QStringLiteral("Terrassement");
    amount.text = QStringLiteral("4 160,00");
    table.rows = {{label, amount}};
    const QString path = folders.data() + QStringLiteral("KZWDTEMP.DOC");
    ASSERT_EQ(writeExportDocument(master, path, table, false), QString());
    office::WordPackage written;
    ASSERT_TRUE(written.open(path).ok());
    // Both blocks must exist before they are read by index: the master's paragraph, then the
    // table.
    ASSERT_GE(written.blockCount(), 2);
    EXPECT_EQ(written.blockText(0), QStringLiteral("Entreprise Dupont"));
    EXPECT_EQ(written.blockKind(1), office::BlockKind::Table);
    EXPECT_EQ(written.tableRow(1, 0).front().text, QStringLiteral("Terrassement"));
    // A master that is no document: nothing written, the reason given.
    QFile damaged(master);
    // Opening with WriteOnly empties the good master first, so nothing of the real document
    // remains.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a document");
    damaged.close();
    // The successful export above left its file here; without removing it the last check could not
    // tell whether the refused export wrote anything.
    QFile::remove(path);
    // Only the beginning is compared, which leaves room for details after the message.
    EXPECT_TRUE(writeExportDocument(master, path, table, false).startsWith(msg(6019)));
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
} // namespace kz::report
