/*
 * Checks the hand-off lists and files against an estimate whose settings are filled with
 * recognisable values. The fixture sets the global paths, separator and window slot, then the
 * estimate's own tables, and each fixture test calls the builders or writers on that estimate.
 * Positions are verified at block edges, where a wrong stride shows up, and files are read back
 * from temporary folders. Failure cases aim the writers at places where no file can be created. A
 * last test covers the replacement of line breaks by itself.
 */
#include "report_hand_off.h"

#include "common/folders.h"
#include "common/separators.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kz {
namespace {

// A file or folder of the tests' temporary root beside the suite's folders, none of them.
inline QString outsideFolders(const TestFolders &folders, const char *child)
{
    // cleanPath resolves the ".." but also drops a trailing slash, so the slash is put back when
    // the child was given as a folder, as with "absent/".
    return QDir::cleanPath(folders.data() + QStringLiteral("../") + QLatin1String(child))
           + (QByteArray(child).endsWith('/') ? QStringLiteral("/") : QString());
}


// An estimate whose every kind of value is set to something recognisable.
class HandOffEstimate : public ::testing::Test
{
protected:
    // The globals are set afresh before each test, so one that redirects DataPath does not affect
    // the next.
    void SetUp() override
    {
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        // A comma shows whether a number went through the conversion: 0.5 must come out as "0,5".
        DecimalSeparator = QStringLiteral(",");
        PathTable = QStringList(11);
        PathTable[1] = QStringLiteral("/bases/01/");
        PathTable[9] = QStringLiteral("/bases/outils/");
        EstimateWindows.reset();
        EstimateWindows[0].WindowInUse = -1;
        EstimateWindows[0].WindowFilePath = QStringLiteral("/cache/Ecole.dev");
        EstimateWindows[0].WindowArchivePath = QStringLiteral("/devis/Ecole.dvz");
        CurrentWindowIndex = -1;
        m_estimate = std::make_unique<EstimateContext>(0);
        EstimateContext &e = *m_estimate;
        e.window().GlobalPVIsWrong = -1;
        e.window().EnvirWord = 0x2000 | 0x8000; // the high bit comes out as a negative 16-bit number
        e.window().ThirdEnvirWord = 0x4000;
        e.window().MasterMoney = QStringLiteral("EUR");
        EstimateOptions &options = e.document().options;
        options.texts.insert(QStringLiteral("Double_Cur"), QStringLiteral("euro"));
        // A two-character break inside the text: it must become two blanks and not start a new
        // line.
        options.texts.insert(QStringLiteral("Multiple_Cur"), QStringLiteral("eu\r\nros"));
        options.texts.insert(QStringLiteral("Language_Of_Letters"), QStringLiteral("Français (standard)"));
        options.numbers.insert(QStringLiteral("Shared_Rounded_Minute"), 2);
        options.numbers.insert(QStringLiteral("Genre_Word"), 1);
        options.numbers.insert(QStringLiteral("FCATBCompensated"), -1);
        options.numbers.insert(QStringLiteral("Shared_RQtyInMin"), 1);
        QuotationSettings &q = quotationSettings(e);
        q.FreeBottomLines = 4;
        q.MaxiTotalLine = 120;
        q.ST.pName = QStringLiteral("Verdana");
        q.ST.pSize = 11;
        q.ST.pBold = true;
        q.ST.pcrColor = 0x0000FF;
        q.MT.pName = QStringLiteral("Arial");
        q.NT.pItalic = true;
        ColumnLayouts &layouts = columnLayouts(e);
        layouts.GridFontName[0] = QStringLiteral("DejaVu Sans");
        layouts.GridFontSize[0] = 9;
        layouts.MinuteColumns[0].ShownFieldName = QStringLiteral("Dési\ngnation");
        // Number formats and font names go through the second text helper, so a break is planted
        // here as well.
        layouts.MinuteColumns[0].NumberFormat = QStringLiteral("0.00\n");
        layouts.MinuteColumns[95].ColumnFormula = QStringLiteral("=A1");
        layouts.MinuteColumns[36].ListBox = -1;
        layouts.MinuteColumns[36].AllowEntry = 2;
        layouts.SummarySlots[9].subColumns[3].numberFormat = QStringLiteral("# ##0");
        EstimateRates &rates = estimateRates(e);
        rates.CurrencyRate[0] = 1;
        rates.CurrencyRate[1] = 0.5;
        rates.CurrencyCode[1] = QStringLiteral("F");
        // Index 99 is the last entry of the tables of 100 and checks the far end of their blocks.
        rates.HoursRateName[99] = QStringLiteral("Nuit");
        rates.HoursRateCurrency[99] = 3;
        environmentVariables(e).EnvVarNames[0] = QStringLiteral("TauxTVA");
        environmentVariables(e).EnvVarValues[0] = QStringLiteral("5,5");
        minuteGridState(e).SurlinedPVLines = 3;
        // Three different channels, so that exchanging red and blue changes the number.
        e.quotation().setPaletteColor(1, qRgb(0x11, 0x22, 0x33));
    }

    // Members are destroyed in reverse order, so the estimate goes before the folders object.
    TestFolders m_folders;
    std::unique_ptr<EstimateContext> m_estimate;
};

// The expected positions are written as start + index * stride + field, which keeps the arithmetic
// of the layout visible: 111 + 95 * 7 + 6 is field 6 of column 95.
TEST_F(HandOffEstimate, TheReportLinesHoldEachValueAtItsPosition)
{
    const QStringList lines = reportHandOffLines(*m_estimate);
    // Fatal on purpose: with a shorter list, the at() calls below would run out of range.
    ASSERT_EQ(lines.size(), kReportHandOffLines);
    const struct
    {
        int line; // from 1
        const char *value;
    } cases[] = {
        {1, ""},
        {2, "/cache/Ecole.dev"},
        {3, "-1"},
        {4, ","},
        {6, "DejaVu Sans"},
        {7, "9"},
        {8, "EUR"},
        {9, "euro"},
        {10, "eu  ros"}, // each break character a blank, the length kept
        {13, "2"},
        {14, "-24576"},
        {15, "4"},
        {16, "120"},
        {17, "Arial"},
        {22, "0"},
        {23, "Français (standard)"},
        {24, "1"},
        {25, "/devis/Ecole.dvz"},
        {26, "-1"},
        {28, "-1"}, // NTpItalic
        {30, "Verdana"},
        {31, "11"},
        {32, "-1"},
        {42, "255"},
        {43, "3"},
        {44, ""},
        {45, "/bases/01/"},
        {53, "/bases/outils/"},
        {55, "3351057"}, // palette entry 1, stored as 0x00BBGGRR
        {111, "Dési gnation"},
        {114, "0.00 "}, // even a text written as it is keeps the file's positions
        {111 + 95 * 7 + 6, "=A1"},
        {783 + 9 * 15 + 3 + 3 * 3 + 2, "# ##0"},
        {933, "TauxTVA"},
        {934, "5,5"},
        {935, "1"},
        {933 + 9 + 2, "0,5"},
        {933 + 9 + 5, "F  "}, // a currency code padded to three characters
        {933 + 99 * 9 + 7, "Nuit"},
        {1833, "2"},
        {1834, "-1"},
        {1838, "2"},
        {1839, "0"},
        {1842, "0"},
        {2374, "-1"},
        {2375, "0"},
        {2475, "3"},
    };
    // Positions count from 1 as in the format, the list from 0.
    for (const auto &c : cases)
        EXPECT_EQ(lines.at(c.line - 1), QString::fromUtf8(c.value)) << "line " << c.line;
    // Every cleaned text and every number stays on its line.
    for (int line = 0; line < lines.size(); ++line)
        EXPECT_FALSE(lines.at(line).contains(u'\n') || lines.at(line).contains(u'\r')) << "line " << line + 1;
}

// The style set up is Verdana, 11, bold and colour 255. The last three lines are the compensated
// switch as -1, the 0x2000 bit of EnvirWord as 8192, and the shared rounding as 2.
TEST_F(HandOffEstimate, TheFollowUpLinesHoldTheSubTotalStyle)
{
    const QStringList lines = followUpHandOffLines(*m_estimate);
    ASSERT_EQ(lines.size(), kFollowUpHandOffLines);
    const QStringList expected = {"/cache/Ecole.dev", "2", "4", "-1", "2", "0", "Verdana", "11", "-1",
                                  "0", "0", "0", "255", "0", "0", "-1", "8192", "2"};
    EXPECT_EQ(lines, expected);
}

TEST_F(HandOffEstimate, TheThreeReportFilesAreWrittenWholeWithCrLf)
{
    ASSERT_EQ(WriteReportHandOff(*m_estimate), QString());
    QFile text(reportHandOffPath());
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray bytes = text.readAll();
    // Equal counts of LF and CR LF mean that no LF stands alone, and the total shows that the last
    // line is ended too.
    EXPECT_EQ(bytes.count("\n"), kReportHandOffLines);
    EXPECT_EQ(bytes.count("\r\n"), kReportHandOffLines);
    // C3 A7 is the UTF-8 form of ç. The literal is split because a hexadecimal escape takes as
    // many hex digits as follow, and the "a" of "ais" would be read as part of it.
    EXPECT_TRUE(bytes.contains("Fran\xC3\xA7" "ais (standard)\r\n"));
    // Reading the workbooks back shows that they are complete in their own format, not merely
    // present.
    for (const QString &path : {reportWorkbookPath(), reportEnvironmentWorkbookPath()}) {
        sheet::Workbook book;
        EXPECT_EQ(book.read(path), sheet::SheetError::None) << path.toStdString();
    }
    // Three files exactly: a temporary file left by a writer would raise the count.
    EXPECT_EQ(QDir(DataPath).entryList(QDir::Files).size(), 3) << "nothing left beside";
}

TEST_F(HandOffEstimate, AFolderThatCannotBeWrittenIsSaidAndNothingIsLeftHalfWritten)
{
    // A data folder that is a file: nothing can be written in it.
    const QString file = outsideFolders(m_folders, "pas-un-dossier");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    DataPath = file + QLatin1Char('/');
    const QString failed = WriteReportHandOff(*m_estimate);
    // The text file is written first, so its path is the one the message must name.
    EXPECT_TRUE(failed.contains(reportHandOffPath())) << failed.toStdString();
    // The plain file standing in for the folder must still be empty.
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(HandOffEstimate, TheFollowUpQuotationEndsAtTheLastUsedCellsAndTheWindowKeepsItsSheets)
{
    sheet::Workbook &quotation = m_estimate->quotation();
    // The loop adds sheets at the end until there are two, whatever number the estimate starts
    // with.
    while (quotation.sheetCount() < 2)
        quotation.insertSheets(quotation.sheetCount() + 1, 1);
    // Both sheets are made larger than their content, so that there is a margin to cut.
    quotation.setMaxRow(1, 500);
    quotation.setMaxColumn(1, 256);
    quotation.setMaxRow(2, 800);
    quotation.setMaxColumn(2, 40);
    // On sheet 1 the last column comes from this cell and the last row from the next one, so the
    // expected 40 by 253 needs both to be measured over the whole sheet.
    quotation.setText(1, 12, 253, QStringLiteral("-1"));
    quotation.setText(1, 40, 3, QStringLiteral("Total"));
    // A single cell far from the origin: sheet 2 must end at row 7 and column 13.
    quotation.setNumber(2, 7, 13, 42);
    const QString path = TempPath + QStringLiteral("KZXport2.tmp");
    ASSERT_TRUE(WriteQuotationWithoutMargins(quotation, path));
    sheet::Workbook saved;
    ASSERT_EQ(saved.read(path), sheet::SheetError::None);
    EXPECT_EQ(saved.maxRow(1), 40);
    EXPECT_EQ(saved.maxColumn(1), 253);
    EXPECT_EQ(saved.maxRow(2), 7);
    EXPECT_EQ(saved.maxColumn(2), 13);
    EXPECT_EQ(saved.text(1, 40, 3), QStringLiteral("Total"));
    EXPECT_EQ(saved.number(2, 7, 13), 42);
    // The window's own sheets keep their extent.
    EXPECT_EQ(quotation.maxRow(1), 500);
    EXPECT_EQ(quotation.maxColumn(2), 40);
    // A folder that cannot be written: false, nothing there.
    EXPECT_FALSE(WriteQuotationWithoutMargins(quotation, outsideFolders(m_folders, "absent/") + QStringLiteral("KZXport2.tmp")));
}

// CR LF counts as two characters and gives two blanks, so the eight characters of the sample stay
// eight. An empty input stays empty.
TEST(BlankLineBreaks, EachBreakCharacterBecomesOneBlank)
{
    EXPECT_EQ(BlankLineBreaks(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a  b c d"));
    EXPECT_EQ(BlankLineBreaks(QString()), QString());
}

} // namespace
} // namespace kz
