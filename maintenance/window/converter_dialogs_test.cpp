// The converter's dialogs and grids driven by keys and clicks, as tables of
// cases: the source format dialog, the merge options, the code tables and
// the zone cells of the converter.

#include "maintenance/window/code_table_dialog.h"
#include "maintenance/window/converter_window.h"
#include "maintenance/window/merge_options_dialog.h"
#include "maintenance/window/purge_window.h"
#include "maintenance/window/source_format_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include "platform/db/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kz::maint {
namespace {

// Sends key and mouse events straight to the widgets of the converter's dialogs and compares what
// comes out: values returned, cell texts, messages asked, files written. The fixture sets the
// global folders, a comma as decimal separator and scripted prompts before a window is built.
// Replies to prompts are queued before the click that needs them, and the recorded messages are
// cleared between steps so that each check sees its own. Most tests work on the dialog without
// running it modally; the purge window is the one run with exec().
class ConverterDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        // Expected texts such as "0,5" and "1234567,89" depend on this, so the machine's own
        // locale must not decide it.
        DecimalSeparator = QStringLiteral(",");
        // What was set before is kept for TearDown, because m_prompts does not outlive the
        // fixture.
        m_previous = setPrompts(&m_prompts);
    }
    void TearDown() override { setPrompts(m_previous); }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
    UserPrompts *m_previous = nullptr;
};

TEST_F(ConverterDialogs, TheSourceFormatDialogGivesTheValuesItsBoxesSay)
{
    // A case starts the dialog from a given format, performs one action and lists the format and
    // number of messages expected afterwards. The numbers passed to kindBox are box positions, not
    // kinds: box 9 ends in kind 1 and box 8 in kind 0.
    struct Case
    {
        const char *name;
        SourceFormat start;
        std::function<void(SourceFormatDialog &)> act;
        // The separator is a character code: 9 is tab, 44 a comma and 59 a semicolon. A start
        // value of 0 matches no box and comes back as 9.
        int kind, separator;
        bool dos;
        // In the refusal cases the kind does change, from 0 to 1 or from 1 to 0; the refusal shows
        // as one message and a DOS flag that stays false.
        int messages;
    } cases[] = {
        {"excel switches to Windows text", {4, 0, 0, true, 0, 0},
         [](SourceFormatDialog &d) { d.kindBox(4).click(); }, 4, 9, false, 0},
        {"the DOS version is refused for separated text", {0, 0, 0, false, 0, 0},
         [](SourceFormatDialog &d) { d.kindBox(9).click(); }, 1, 9, false, 1},
        {"old databases are refused for fixed columns", {1, 0, 0, false, 0, 0},
         [](SourceFormatDialog &d) { d.kindBox(8).click(); }, 0, 9, false, 1},
        {"another separator typed clears the boxes", {1, 44, 0, false, 0, 0},
         [](SourceFormatDialog &d) { QTest::keyClicks(&d.otherSeparator(), QStringLiteral(";")); }, 1, 59, false, 0},
        {"a key released on the old databases' box warns", {1, 0, 0, false, 0, 0},
         [](SourceFormatDialog &d) { QTest::keyRelease(&d.kindBox(8), Qt::Key_Tab); }, 0, 9, false, 1},
        {"no box ticked gives tab", {1, 0, 0, true, 0, 0}, [](SourceFormatDialog &) {}, 1, 9, true, 0},
    };
    for (const Case &c : cases) {
        // Without this, the messages of earlier cases would be added to the count of this one.
        m_prompts.clear();
        SourceFormatDialog dialog(c.start);
        c.act(dialog);
        const SourceFormat chosen = dialog.format();
        EXPECT_EQ(chosen.kind, c.kind) << c.name;
        EXPECT_EQ(chosen.separatorCode, c.separator) << c.name;
        EXPECT_EQ(chosen.dosCharacters, c.dos) << c.name;
        EXPECT_EQ(int(m_prompts.messageTexts().size()), c.messages) << c.name;
    }
    SourceFormatDialog lengths({2, 0, 0, false, 0, 0});
    QTest::keyClicks(&lengths.recordLength(), QStringLiteral("1234"));
    // The box takes three digits, so the 4 of 1234 is lost.
    EXPECT_EQ(lengths.format().recordLength, 123);
}

TEST_F(ConverterDialogs, TheLastMustMatchBoxStaysAndKeepBoxesOfMatchedFieldsAreGreyed)
{
    // The braces set all flags to false, so the two set below are the whole starting state.
    MergeFlags flags{};
    flags[ReferencesMustMatch] = true;
    flags[KeepDescriptions] = true;
    MergeOptionsDialog dialog(flags);
    dialog.show();
    EXPECT_EQ(dialog.keepBox(5).checkState(), Qt::Unchecked) << "stored keep slots are not shown";
    // References must match, so the box for keeping them is greyed, which shows as partially
    // checked.
    EXPECT_EQ(dialog.keepBox(6).checkState(), Qt::PartiallyChecked);
    // This is the one ticked must-match box; clicking it leaves it ticked and brings a message
    // instead.
    dialog.mustMatchBox(1).click();
    EXPECT_TRUE(dialog.mustMatchBox(1).isChecked());
    EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(6858)});
    dialog.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    EXPECT_FALSE(dialog.canceled());
    EXPECT_TRUE(dialog.flags()[KeepReferences]) << "a greyed box reads as set";
    // Went in as true and comes out false: the result is read from the boxes, and this one was not
    // ticked.
    EXPECT_FALSE(dialog.flags()[KeepDescriptions]);
    MergeOptionsDialog closed(flags);
    closed.show();
    // Closing the window without the confirming button counts as cancelling.
    closed.close();
    EXPECT_TRUE(closed.canceled());
}

TEST_F(ConverterDialogs, TheCodeTablesTakeTypedKeysAndConfirmIntoTheHandOff)
{
    const QString path = TempPath + QStringLiteral("KZ0ASCII.TMP");
    CodeTable start;
    // Padded to the full stored widths, the form in which the dialog writes its fields, so that
    // the whole-table comparison at the end can be exact.
    start.entries[0] = {QStringLiteral("M2").leftJustified(kCodeLength), QStringLiteral("m2").leftJustified(kCodeValueLength)};
    ASSERT_TRUE(writeCodeTableHandOff(path, start));
    {
        CodeTableDialog discounts(CodeTableKind::Discounts, path);
        QTableWidget &grid = discounts.grid();
        grid.setCurrentCell(1, 2);
        // The point becomes the local comma and gets a leading 0, giving "0,"; the 5 then makes
        // "0,5".
        QTest::keyClicks(&grid, QStringLiteral(".5"));
        EXPECT_EQ(grid.item(1, 2)->text(), QStringLiteral("0,5"));
        grid.setCurrentCell(2, 2);
        // The second comma is removed as soon as it is typed, so the 3 follows the 2 directly.
        QTest::keyClicks(&grid, QStringLiteral("1,2,3"));
        EXPECT_EQ(grid.item(2, 2)->text(), QStringLiteral("1,23"));
        grid.setCurrentCell(2, 1);
        // Column 1 takes free text even in the discount table, but 91 lies in the gap between the
        // accepted ranges 32 to 90 and 97 to 254.
        QTest::keyClick(&grid, '[');
        EXPECT_EQ(grid.item(2, 1)->text(), QString()) << "code 91 is ignored";
        // Entered the wrong way round on purpose: confirming swaps the bounds, and the file holds
        // 20 and 30.
        QTest::keyClicks(&discounts.zoneStart(), QStringLiteral("30"));
        QTest::keyClicks(&discounts.zoneEnd(), QStringLiteral("20"));
        discounts.findChild<QPushButton *>(QStringLiteral("Command_0"))->click();
    }
    CodeTable read;
    readCodeTableHandOff(path, read);
    // Entries count from 0 like the grid rows, so entry 1 is the row numbered 02. The value comes
    // back padded and is trimmed for the comparison.
    EXPECT_EQ(read.entries[1].value.trimmed(), QStringLiteral("0,5"));
    EXPECT_EQ(read.entries[2].value.trimmed(), QStringLiteral("1,23"));
    EXPECT_EQ(read.from, 20);
    EXPECT_EQ(read.to, 30);
    // A cancel leaves the file as the converter wrote it.
    ASSERT_TRUE(writeCodeTableHandOff(path, start));
    {
        CodeTableDialog units(CodeTableKind::Units, path);
        // Shown because the layout gives the boxes their sizes then; the widths compared below
        // would mean little before.
        units.show();
        QTest::keyClicks(&units.zoneStart(), QStringLiteral("150"));
        EXPECT_EQ(units.zoneStart().width(), units.zoneEnd().width()) << "the two zone boxes alike";
        EXPECT_GE(units.zoneStart().width(), units.zoneStart().fontMetrics().horizontalAdvance(QStringLiteral("150")) + 6)
            << "three digits shown whole";
        units.grid().setCurrentCell(0, 2);
        // Clears the "m2" of the first row. Together with the zone typed above, this makes two
        // edits that the cancel has to drop.
        QTest::keyClick(&units.grid(), Qt::Key_Delete);
        units.findChild<QPushButton *>(QStringLiteral("Command_1"))->click();
    }
    CodeTable kept;
    readCodeTableHandOff(path, kept);
    // Compares the whole table, so a changed zone would be noticed as well as the deleted value.
    EXPECT_EQ(kept, start);
}

TEST_F(ConverterDialogs, ThePurgeShowsItsCountAndAsksBeforeAnythingGoes)
{
    // Three of the four articles share reference A1. With references having to match, those three
    // are marked, the first of them included, while the single B2 is not.
    const QString path = makeArticleDatabase(m_folders.data(), QStringLiteral("Ancien.KZB"),
                                             {{"Un", "A1"}, {"Deux", "A1"}, {"Trois", "B2"}, {"Quatre", "A1"}});
    MergeFlags flags{};
    flags[ReferencesMustMatch] = true;
    flags[KeepDiscounts] = true;
    struct Case
    {
        MessageAnswer answer;
        bool cancelled;
    } cases[] = {{MessageAnswer::Yes, false}, {MessageAnswer::No, true}};
    for (const Case &c : cases) {
        m_prompts.clear();
        // The reply must be waiting before exec(), which returns only after the window has closed.
        m_prompts.queueAnswer(c.answer);
        PurgeWindow window(path, flags);
        window.exec();
        // The count is the same for Yes and No; the answer changes just purgeCancelled.
        EXPECT_EQ(window.markedCount(), 3);
        EXPECT_EQ(window.purgeCancelled(), c.cancelled);
        EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(6428).arg(3)});
    }
    // The purge writes nothing: the database still holds its four articles.
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    int count = 0;
    database.readRows(QStringLiteral("SELECT Reference FROM Articles"), {}, [&count](const db::RowValues &) { ++count; });
    EXPECT_EQ(count, 4);
}

TEST_F(ConverterDialogs, ZoneAndFactorCellsFollowTheirKeys)
{
    // The current folder is the PathTable entry that PathIndex names; both are set before the
    // converter is built.
    PathTable = QStringList(11);
    PathTable[1] = m_folders.data();
    PathIndex = 1;
    MaintenanceHandOff handOff;
    ConverterWindow converter(handOff);
    // A case types keys into one cell of the text or number grid and gives the text it should then
    // show. The factor cells of column 5 begin at 1 and typing appends: "5" gives 15, and
    // "234567,8912" stops at the ten characters of 1234567,89. Cells are not reset between cases,
    // and the steps after the loop build on what is left in them.
    struct Case
    {
        const char *name;
        bool textGrid;
        int row, column;
        QString keys;
        QString shown;
    } cases[] = {
        {"zeros dropped", true, 0, 1, "007", "7"},
        {"four digits at most", true, 0, 3, "12345", "1234"},
        {"three in the number grid", false, 0, 1, "12345", "123"},
        {"the factor appends", false, 0, 5, "5", "15"},
        {"one decimal separator", false, 1, 5, ".5,", "1,5"},
        {"ten characters of factor", false, 2, 5, "234567,8912", "1234567,89"},
        {"four digits in the second zone", true, 2, 7, "9999", "9999"},
        {"letters are refused", true, 1, 1, "ab", "0"},
        {"the separator cell switches", false, 2, 7, "x", "."},
    };
    for (const Case &c : cases) {
        QTableWidget &grid = c.textGrid ? converter.textGrid() : converter.numberGrid();
        grid.setCurrentCell(c.row, c.column);
        QTest::keyClicks(&grid, c.keys);
        // The width check that follows goes through the base class, because QTableView makes its
        // own sizeHintForColumn protected.
        EXPECT_EQ(grid.item(c.row, c.column)->text(), c.shown) << c.name;
        // The cell is wide enough to show it whole, never cut to "12...".
        EXPECT_LE(static_cast<QAbstractItemView &>(grid).sizeHintForColumn(c.column), grid.columnWidth(c.column))
            << c.name;
    }
    // Backspace on one digit gives 0; Delete resets the factor.
    converter.textGrid().setCurrentCell(0, 1);
    // The cell still holds the 7 from the first case.
    QTest::keyClick(&converter.textGrid(), Qt::Key_Backspace);
    EXPECT_EQ(converter.textGrid().item(0, 1)->text(), QStringLiteral("0"));
    converter.numberGrid().setCurrentCell(0, 5);
    // The cell stood at 15 after the "factor appends" case; Delete puts back the neutral 1 rather
    // than emptying it.
    QTest::keyClick(&converter.numberGrid(), Qt::Key_Delete);
    EXPECT_EQ(converter.numberGrid().item(0, 5)->text(), QStringLiteral("1"));
    // The unit table serves only a unit without a zone.
    converter.textGrid().setCurrentCell(Unit, 1);
    // Gives the unit a zone of its own, so opening the unit table is answered with a message.
    QTest::keyClicks(&converter.textGrid(), QStringLiteral("5"));
    m_prompts.clear();
    converter.button(1).click();
    EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(6854)});
    // A definition saved under a name with two dots keeps its first part.
    m_prompts.queueFile(DataPath + QStringLiteral("Mon.tarif.txt"));
    // The name is cut at its first dot, so Mon.tarif.txt is saved as Mon.CNV.
    converter.button(4).click();
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("Mon.CNV")));
    // A name typed without extension is looked for with ".CNV".
    m_prompts.clear();
    m_prompts.queueFile(DataPath + QStringLiteral("Mon"));
    m_prompts.queueAnswer(MessageAnswer::No);
    converter.button(3).click();
    EXPECT_EQ(converter.textGrid().item(Unit, 1)->text(), QStringLiteral("5")) << "the saved zone is back";
    // Currencies: a code already listed is refused; a new one is kept in the
    // user's list.
    m_prompts.clear();
    m_prompts.queueInput(QStringLiteral("usd"));
    converter.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    // The code typed as "usd" is put in capitals before it is looked up and quoted.
    EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(4059) + " USD " + msg(2715)});
    // Two inputs are queued for a single click. The four-letter XAFR leaves no trace; "xaf" is put
    // in capitals, selected in the box and stored.
    m_prompts.queueInput(QStringLiteral("XAFR"));
    m_prompts.queueInput(QStringLiteral("xaf"));
    converter.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(converter.combo(0).currentText(), QStringLiteral("XAF"));
    // The stored list holds just the added code; USD, already known, is not written to it.
    EXPECT_EQ(readAddedCurrencies(currencyListPath()), QStringList{"XAF"});
    // A run with an empty target name stops at that check.
    m_prompts.clear();
    converter.button(2).click();
    // Exactly one message is expected: the run stops at the first check that fails instead of
    // reporting several.
    EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(4224)}) << "no source yet";
}

} // namespace
} // namespace kz::maint
