/*
 * Runs the tender import end to end: small workbooks are built in memory, read by readTenderSheet,
 * passed to buildEstimateFromTender, and the resulting estimate is queried for its tasks and
 * detail lines. Refusals are judged by their message and by what they leave in the folder. One
 * test takes the longer path of the marking window: lay out, mark a block, write the working copy,
 * read it back and import that. The fixture gives each test its own temporary folder, and several
 * builds within one test share the same target path.
 */
#include "tender_import.h"
#include "tender_marking.h"

#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kz {
namespace {

// One tender row in column order. The texts are plain pointers, so whatever they point to must
// live until tender() has copied it into the workbook.
struct Line
{
    const char *marker, *number, *text, *unit;
    double quantity;
};

// Writes the lines from row 1 on with no header row, the form readTenderSheet expects when
// workingCopy is false. The workbook is returned through a pointer so that a test can go on
// changing it.
std::unique_ptr<sheet::Workbook> tender(const std::vector<Line> &lines)
{
    auto made = std::make_unique<sheet::Workbook>();
    sheet::Workbook &book = *made;
    int row = 1;
    for (const Line &line : lines) {
        book.setText(1, row, 1, QString::fromUtf8(line.marker));
        book.setText(1, row, 2, QString::fromUtf8(line.number));
        book.setText(1, row, 3, QString::fromUtf8(line.text));
        book.setText(1, row, 4, QString::fromUtf8(line.unit));
        // A quantity of 0 leaves the cell empty, so the cases with 0 exercise a missing quantity
        // rather than a written zero.
        if (line.quantity)
            book.setNumber(1, row, 5, line.quantity);
        ++row;
    }
    return made;
}

// Reads the built estimate back as one text per task, such as "0101000000000000 1.1 2 0". The
// codes have a fixed width, so ordering by WPRIndex puts a parent just before its descendants.
QStringList tasks(const QString &path)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    QStringList rows;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRLabel, WPRQuantity, WPRIsAnOption FROM WordProc ORDER BY WPRIndex"),
                      {}, [&rows](const db::RowValues &row) {
                          // Quantity and option go through numeric conversions, so the expected
                          // texts can say "2" however the database returns the value.
                          rows << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString() + QLatin1Char(' ') +
                                      QString::number(row.value(2).toDouble()) + QLatin1Char(' ') +
                                      QString::number(row.value(3).toInt());
                      });
    return rows;
}

// Only the paths are fixed here. No test writes a file at tenderPath(): the import takes its rows
// from the sheet and is merely told the path.
class TenderImportTest : public ::testing::Test
{
protected:
    QString target() const { return m_dir.filePath(QStringLiteral("Lycee.DEV")); }
    QString tenderPath() const { return m_dir.filePath(QStringLiteral("Lycee.KZS")); }
    QTemporaryDir m_dir;
};

// Drives one build of the table test. The task list is compared only when the outcome is Built,
// and the message only when its number is not 0.
struct ImportCase
{
    const char *name;
    std::vector<Line> lines;
    TenderImportResult::Outcome outcome;
    int message;             // the refusal's message, 0 for none
    QStringList tasks;       // code, label, quantity, option of each task when built
};

TEST_F(TenderImportTest, LevelsOptionsAndRefusals)
{
    using O = TenderImportResult::Outcome;
    // The first level 1 row gets code 01 and the later ones become its children, 0101 then 0102;
    // the "0" row yields no task. An empty quantity becomes 1 on an ordinary task but stays 0 on
    // an option head. The last figure is 1 for the option head and 3 for the option task below it.
    const std::vector<ImportCase> cases = {
        {"levels",
         {{"0", "", "Lycée", "", 0}, {"1", "1", "Bâtiment", "", 0}, {"1", "1.1", "Gros œuvre", "ens", 2},
          {"1", "1.2", "Menuiseries", "ens", 0}, {"2", "1.2.1", "Fenêtres", "u", 12}},
         O::Built, 0,
         {"0100000000000000 1 1 0", "0101000000000000 1.1 2 0", "0102000000000000 1.2 1 0",
          "0102010000000000 1.2.1 12 0"}},
        {"option head and its continuation",
         {{"1", "1", "Bâtiment", "", 0}, {"1", "1.1", "Base", "u", 1}, {"O1", "V1", "Variante", "", 0},
          {"O2", "V1.1", "Détail variante", "u", 3}, {"1", "1.3", "Suite", "u", 1}},
         O::Built, 0,
         {"0100000000000000 1 1 0", "0101000000000000 1.1 1 0", "0102000000000000 V1 0 1",
          "0102010000000000 V1.1 3 3", "0103000000000000 1.3 1 0"}},
        {"no level 1", {{"2", "1", "Rien", "", 0}}, O::Refused, 6506, {}},
        {"two levels down", {{"1", "1", "A", "", 0}, {"3", "1.1", "B", "", 0}}, O::Refused, 6558, {}},
        {"a second root", {{"0", "", "A", "", 0}, {"0", "", "B", "", 0}, {"1", "1", "C", "", 0}}, O::Refused, 2168, {}},
        {"O0", {{"1", "1", "A", "", 0}, {"O0", "", "B", "", 0}}, O::Refused, 6505, {}},
        {"unknown marker", {{"1", "1", "A", "", 0}, {"Z9", "", "B", "", 0}}, O::Refused, 4050, {}},
        {"option head with a quantity", {{"1", "1", "A", "", 0}, {"1", "1.1", "B", "", 0}, {"O1", "", "C", "u", 4}},
         O::Refused, 6539, {}},
        {"deeper than the option head after it",
         {{"1", "1", "A", "", 0}, {"1", "1.1", "B", "", 0}, {"O1", "", "C", "", 0}, {"O2", "", "D", "", 0},
          {"3", "", "E", "", 0}},
         O::Refused, 6538, {}},
    };
    for (const ImportCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the estimate of an earlier case would still be there and the check that a
        // refusal leaves no file would fail.
        QFile::remove(target());
        const auto book = tender(c.lines);
        const TenderImportResult result = buildEstimateFromTender(readTenderSheet(*book, false), tenderPath(), target());
        EXPECT_EQ(result.outcome, c.outcome) << result.message.toStdString();
        if (c.message) {
            // Only the start is compared, which leaves room for details of the row after the
            // message text.
            EXPECT_TRUE(result.message.startsWith(msg(c.message))) << result.message.toStdString();
        }
        if (c.outcome == O::Built) {
            EXPECT_EQ(tasks(target()), c.tasks);
        } else {
            EXPECT_FALSE(QFile::exists(target())) << "a refused tender leaves no estimate";
        }
        // Checked for built and refused cases alike: the temporary file must be renamed away or
        // removed.
        EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.import")}, QDir::Files).isEmpty());
    }
}

// Each level of a code is one pair of hexadecimal digits, and the children of a task may use 01 to
// FE.
TEST_F(TenderImportTest, ThePairAfterFeIsRefusedAndTheFormerFileKept)
{
    std::vector<Line> lines = {{"1", "1", "Racine", "", 0}, {"1", "1.1", "Premier", "", 0}};
    // "Premier" is child 1 and this loop adds 254 more, 255 in all, so the last would need the
    // pair FF.
    for (int n = 2; n <= 255; ++n)
        lines.push_back({"1", "n", "Ouvrage", "u", 1});
    QFile former(target());
    ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    // Recognisable content, so that a file replaced by the import can be told from one left alone.
    former.write("former");
    former.close();
    const auto book = tender(lines);
    const TenderImportResult result = buildEstimateFromTender(readTenderSheet(*book, false), tenderPath(), target());
    EXPECT_EQ(result.outcome, TenderImportResult::Outcome::Refused);
    EXPECT_TRUE(result.message.startsWith(msg(6563)));
    ASSERT_TRUE(former.open(QIODevice::ReadOnly));
    EXPECT_EQ(former.readAll(), QByteArray("former")) << "the refused import did not touch the existing file";

    lines.pop_back();   // 254 children: the last one takes FE
    const auto fits = tender(lines);
    ASSERT_EQ(buildEstimateFromTender(readTenderSheet(*fits, false), tenderPath(), target()).outcome,
              TenderImportResult::Outcome::Built);
    EXPECT_EQ(tasks(target()).last().left(16), QStringLiteral("01FE000000000000"));
}

TEST_F(TenderImportTest, MarkedRowsBecomeLinesAndLongTextsAreSplit)
{
    // 200 + 1 + 99 = 300 characters, over the 250 of a detail line. The space is the only place to
    // cut between words, which gives pieces of 200 and 99.
    const QString longText = QString(200, QLatin1Char('a')) + QLatin1Char(' ') + QString(99, QLatin1Char('b'));
    // Named so that the pointer taken by c_str() below stays valid while tender() reads it.
    const std::string longUtf8 = longText.toStdString();
    const auto made = tender({{"1", "1", "Lycée", "", 0},
                                   {"1", "1.1", "Gros œuvre", "ens", 1},
                                   {"1", "1.2", "Menuiseries", "ens", 1},
                                   {"2", "1.2.1", longUtf8.c_str(), "u", 12},
                                   {"2", "1.2.2", "Porte", "u", 2}});
    sheet::Workbook &book = *made;
    layOutTenderSheet(book, QStringLiteral("Niveaux"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                        QStringLiteral("d"), QStringLiteral("e")});
    // The layout inserts a header row, so tender row n is now sheet row n + 1: row 3 is 1.1 and
    // row 5 is 1.2.1.
    EXPECT_FALSE(markTenderBlockAt(book, 3, true)) << "1.1 lies in no block that may be marked";
    // Marks the whole block, rows 5 and 6, which is why 1.2.2 becomes a line as well.
    ASSERT_TRUE(markTenderBlockAt(book, 5, true));
    const QString copy = tenderWorkingCopyPath(tenderPath());
    EXPECT_TRUE(copy.endsWith(QLatin1String("Lycee.KSB")));
    ASSERT_EQ(book.write(copy), sheet::SheetError::None);
    sheet::Workbook read;
    ASSERT_EQ(read.read(copy), sheet::SheetError::None);
    // Reading the saved copy instead of the workbook in memory proves that the marks survive the
    // file.
    const TenderImportResult result = buildEstimateFromTender(readTenderSheet(read, true), tenderPath(), target());
    ASSERT_EQ(result.outcome, TenderImportResult::Outcome::Built) << result.message.toStdString();
    // 1, 1.1 and 1.2 remain tasks; the two marked rows must not appear among them.
    EXPECT_EQ(tasks(target()).size(), 3);

    db::Workspace workspace;
    db::Database database = workspace.openDatabase(target());
    QList<QStringList> lines;
    database.readRows(QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, Reference FROM Minute WHERE "
                                     "TaskIndex = '0102000000000000' ORDER BY LineNumber"),
                      {}, [&lines](const db::RowValues &row) {
                          QStringList fields;
                          for (int f = 0; f < 5; ++f)
                              fields << row.value(f).toString();
                          lines << fields;
                      });
    ASSERT_EQ(lines.size(), 4) << "header, two pieces of the long text, the door";
    EXPECT_TRUE(lines[0][1].startsWith(QLatin1String("1.2 - Menuiseries")));
    EXPECT_EQ(lines[1][1], QString(200, QLatin1Char('a')));
    EXPECT_EQ(lines[1][2], QStringLiteral("u"));
    EXPECT_EQ(lines[1][4], QStringLiteral("1.2.1"));
    EXPECT_EQ(lines[2][1], QString(99, QLatin1Char('b')));
    EXPECT_EQ(lines[2][2], QString()) << "a later piece has no unit";
    EXPECT_EQ(lines[3][1], QStringLiteral("Porte"));
}

// Rows with an empty marker belong to the task row above them and are not announced themselves;
// neither is the "0" row.
TEST_F(TenderImportTest, ThePreviewFollowsEachTaskRowWithItsBlock)
{
    std::vector<Line> lines = {{"0", "", "Lycée", "", 0}, {"1", "1", "Gros œuvre", "ens", 1}, {"", "", "note", "", 0},
                               {"", "", "suite", "", 0},  {"1", "2", "Menuiseries", "ens", 1}};
    // Menuiseries with these nine rows makes ten, so its block has to stop at the limit of eight.
    for (int n = 0; n < 9; ++n)
        lines.push_back({"", "", "ligne", "", 0});
    const auto made = tender(lines);
    const TenderSheet sheet = readTenderSheet(*made, false);
    TenderProgress progress;
    std::vector<std::pair<QString, size_t>> previewed; // task row, rows in its block
    // The index refers to the rows of the very sheet given to the build, hence the capture by
    // reference.
    progress.preview = [&](size_t index) {
        previewed.emplace_back(sheet.rows[index].text, tenderPreviewBlock(sheet, index).size());
    };
    ASSERT_EQ(buildEstimateFromTender(sheet, tenderPath(), target(), progress).outcome,
              TenderImportResult::Outcome::Built);
    // The task rows in order, each with the rows up to the next marker, eight at most.
    const std::vector<std::pair<QString, size_t>> expected = {{QStringLiteral("Gros œuvre"), 3},
                                                              {QStringLiteral("Menuiseries"), 8}};
    EXPECT_EQ(previewed, expected);
}

TEST_F(TenderImportTest, OutsizedInputIsCutOrRefused)
{
    const auto made = tender({{"1", "1", "A", "", 0}});
    sheet::Workbook &book = *made;
    // 50 characters over the limit: the text is cut to 4000 and reported in one notice, but the
    // sheet is still accepted.
    book.setText(1, 1, 3, QString(kTenderMaxTextLength + 50, QLatin1Char('x')));
    const TenderSheet cut = readTenderSheet(book, false);
    ASSERT_EQ(cut.rows.size(), 1u);
    EXPECT_EQ(cut.rows[0].text.size(), kTenderMaxTextLength);
    EXPECT_EQ(cut.notices.size(), 1);

    // Finite but far above kTenderMaxQuantity. Unlike a long text, such a number refuses the whole
    // sheet.
    book.setNumber(1, 1, 5, 1e300);
    const TenderSheet refused = readTenderSheet(book, false);
    EXPECT_TRUE(refused.refused);
    // A refused sheet can be handed on without a check by the caller: the build reports the
    // refusal and creates no file.
    EXPECT_EQ(buildEstimateFromTender(refused, tenderPath(), target()).outcome, TenderImportResult::Outcome::Refused);
    EXPECT_FALSE(QFile::exists(target()));
}

} // namespace
} // namespace kz
