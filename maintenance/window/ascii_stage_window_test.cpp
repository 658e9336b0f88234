// The stage window as the converter shows it: counting, cancelled with its
// button, asking for the sheet of a workbook in its chooser.

#include "maintenance/window/ascii_stage_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/office/spreadsheet_files.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"
#include "tests/support/window_story.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kz::maint {
namespace {

using story::snapshot;
using story::whenModal;
using story::whenTrue;

// Runs the real stage window modally and works it from callbacks. A test registers its callback
// under the window's name, then calls runAsciiStageWindow, which blocks until the window is done;
// the callback clicks or picks meanwhile, and the outcome is checked after the return. The fixture
// points the global TempPath at its own temporary folder and puts scripted prompts in place of the
// current ones, so both tests can end by checking that no message came up.
class StageWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        TempPath = m_folders.temp();
        // The former prompts are kept for TearDown: m_prompts dies with the fixture, so the global
        // setting must not go on pointing at it.
        m_previous = setPrompts(&m_prompts);
    }
    void TearDown() override { setPrompts(m_previous); }

    StageRequest request(int kind, const QString &file) const
    {
        StageRequest r;
        r.sourceFolder = m_folders.data();
        r.sourceFileName = file;
        r.sourceKind = kind;
        return r;
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
    UserPrompts *m_previous = nullptr;
};

TEST_F(StageWindow, TheCancelButtonStopsTheRunAndLeavesNoStage)
{
    QByteArray lines;
    // The file has to be long enough for the run to be caught while it counts. The ';' splits a
    // line into four fields, and the comma of 1,5 stays inside the last.
    for (int i = 0; i < 300000; ++i)
        lines += "REF" + QByteArray::number(i) + ";Article;U;1,5\r\n";
    QFile file(m_folders.data() + QStringLiteral("long.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
    file.close();

    StageRequest r = request(SeparatedLines, QStringLiteral("long.csv"));
    r.separatorCode = ';';
    bool sawCounting = false;
    whenModal(QStringLiteral("ASCIIEvolution"), [&](QWidget &window) {
        auto *stage = static_cast<AsciiStageWindow *>(&window);
        // Clicking while the counter still shows 000000 could cancel before a record is written,
        // and the check for a count above 0 would fail.
        whenTrue([stage] { return stage->running() && stage->counter().text() != QStringLiteral("000000"); },
                 [stage, &sawCounting] {
                     // Stays false when this callback never runs, so the test cannot pass without
                     // having seen the window count.
                     sawCounting = stage->windowTitle() == msg(5424);
                     snapshot(*stage, "stage_counting");
                     QTest::mouseClick(&stage->cancelButton(), Qt::LeftButton);
                 });
    });
    const StageOutcome outcome = runAsciiStageWindow(r, 41, nullptr);
    EXPECT_TRUE(sawCounting);
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.cancelled);
    // A cancelled run hands back the previous record length it was given, 41.
    EXPECT_EQ(outcome.recordLength, 41);
    EXPECT_GT(outcome.count, 0);
    EXPECT_LT(outcome.count, 300000);
    EXPECT_FALSE(QFile::exists(asciiStagePath()));
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty());
}

TEST_F(StageWindow, TheSheetIsChosenInTheChooserOrTheRunCancelled)
{
    office::SpreadsheetDocument book;
    for (const char *name : {"Notes", "Prix"}) {
        office::Sheet sheet;
        sheet.name = QString::fromLatin1(name);
        office::Cell heading;
        heading.kind = office::CellKind::Text;
        heading.text = QStringLiteral("Réf");
        // The copy keeps the heading's column and kind; just the row and text change. The sheets
        // then hold NOTES and PRIX, so the record read tells which sheet was used.
        office::Cell value = heading;
        value.row = 2;
        value.text = QString::fromLatin1(name).toUpper();
        sheet.cells = {heading, value};
        book.sheets.push_back(sheet);
    }
    ASSERT_TRUE(office::writeXlsx(book, m_folders.data() + QStringLiteral("tarif.xlsx")).ok());

    for (const bool cancel : {true, false}) {
        QStringList offered;
        whenModal(QStringLiteral("ListTables"), [&](QWidget &window) {
            auto &chooser = static_cast<TableChooser &>(window);
            for (int i = 0; i < chooser.list().count(); ++i)
                offered << chooser.list().item(i)->text();
            if (cancel) {
                QTest::keyClick(&chooser, Qt::Key_Escape);
                return;
            }
            // Row 1 is the second sheet, Prix; picking the first would not show that the choice
            // matters.
            chooser.list().setCurrentRow(1);
            snapshot(chooser, "stage_sheet_chooser");
            QTest::mouseClick(&chooser.okButton(), Qt::LeftButton);
        });
        const StageOutcome outcome = runAsciiStageWindow(request(Spreadsheet, QStringLiteral("tarif.xlsx")), 0, nullptr);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Notes"), QStringLiteral("Prix")}));
        EXPECT_EQ(outcome.failed, cancel);
        EXPECT_EQ(outcome.cancelled, cancel);
        if (!cancel) {
            AsciiStageReader reader;
            ASSERT_TRUE(reader.open());
            // The sheet's two rows give one record: the heading row is not counted.
            ASSERT_EQ(reader.count(), 1);
            EXPECT_EQ(reader.record(1).trimmed(), QStringLiteral("PRIX"));
        }
    }
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty());
}

} // namespace
} // namespace kz::maint
