// A tender file from the tender service becomes an estimate: the contractor
// marks on its sheet the block of rows that are detail lines, saves the new
// estimate, and finds its tasks and lines there, also after reopening it.
#include "story.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace kz {
namespace {

// Builds a small tender workbook, imports it through the menu and checks the result in the tree,
// in the minute view and in the saved archive. The marking window is driven from a callback
// registered before the import starts, and the files asked for on the way are queued beforehand.
// The same tree and minute checks run before and after reopening, so what was only on screen
// cannot pass for saved.
class TenderImportStory : public Story
{
protected:
    // "Lycee.KZS": the school (1), the structural work (1.1) and the joinery
    // (1.2), whose two rows of level 2 are the windows and the entrance door.
    QString lyceeTender()
    {
        sheet::Workbook book;
        const struct { const char *marker, *number, *text, *unit; double quantity; } rows[] = {
            {"1", "1", "Lycée Jules Ferry", "", 0},
            {"1", "1.1", "Gros œuvre", "ens", 1},
            {"1", "1.2", "Menuiseries extérieures", "ens", 1},
            {"2", "1.2.1", "Fenêtre 120x100", "u", 12},
            {"2", "1.2.2", "Porte d'entrée", "u", 2},
        };
        // The tender has no header row of its own. The marking window puts one above it, so tender
        // row n is read there at row n + 1: the windows, fourth here, are at row 5.
        int row = 1;
        for (const auto &r : rows) {
            book.setText(1, row, 1, QString::fromUtf8(r.marker));
            book.setText(1, row, 2, QString::fromUtf8(r.number));
            book.setText(1, row, 3, QString::fromUtf8(r.text));
            book.setText(1, row, 4, QString::fromUtf8(r.unit));
            // The school's quantity of 0 leaves its cell empty instead of writing a zero.
            if (r.quantity)
                book.setNumber(1, row, 5, r.quantity);
            ++row;
        }
        const QString path = dataFile(QStringLiteral("Lycee.KZS"));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function returning a QString.
        EXPECT_EQ(book.write(path), sheet::SheetError::None);
        return path;
    }

    // Clicks the centre of a cell. The rectangle is in twips, and 1440 twips per inch at 96 pixels
    // per inch make 15 per pixel: a cell at 3000 with a width of 1200 is clicked at (3000 + 600) /
    // 15 = 240.
    static void clickIn(sheet::SheetView &view, int row, int column)
    {
        view.setFocus();
        const sheet::RangeRect rect = view.rangeToTwips({row, column, row, column});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
        QCoreApplication::processEvents();
    }

    // The descriptions of the minute lines of `label`, as the minute view shows them.
    void expectLinesOf(const QString &label, const QStringList &descriptions,
                       std::source_location where = std::source_location::current())
    {
        // The default argument is evaluated at the call, so a failure names the calling line and
        // tells the check before reopening from the one after.
        SCOPED_TRACE(::testing::Message() << where.file_name() << ':' << where.line());
        clickTask(label);
        showView("ID_Minutes");
        waitForLineTools();
        for (const QString &description : descriptions)
            EXPECT_TRUE(waitUntil([&] { return minuteRowShowing(description) > 0; }, 5000))
                << description.toStdString() << " is a line of " << label.toStdString();
        // Back to the task manager, where the callers go on reading the tree.
        showView("ID_Gestionnairedeposte");
    }
};

TEST_F(TenderImportStory, MarkedBlockBecomesTheLinesOfItsTask)
{
    startProgram();
    const QString tender = lyceeTender();
    const QString estimatePath = dataFile(QStringLiteral("Lycee.DEV"));

    bool marked = false;
    QStringList markableRows;
    // Registered before the import command, which opens the window. The callback writes to locals
    // by reference, so they must outlive that command.
    inNextModalWindow([&](QWidget &marking) {
        // A failed ASSERT leaves only this callback. The guard then still closes the modal window,
        // which would otherwise hold up the test.
        const auto closeLeft = qScopeGuard([&marking] { marking.close(); });
        auto *grid = marking.findChild<sheet::SheetView *>(QStringLiteral("tenderSheet"));
        ASSERT_TRUE(grid);
        const sheet::Workbook &book = *grid->workbook();
        EXPECT_EQ(book.text(1, 5, 12), QStringLiteral("Fenêtre 120x100")) << "the tender's rows under the header row";
        // Read before any marking. Rows 2 to 6 are the five tender rows, and the X is expected on
        // the last two only, those with marker 2.
        for (int row = 2; row <= 6; ++row)
            markableRows << book.text(1, row, 21);
        // The window's row: the block under "1.2" marked, then accepted.
        clickIn(*grid, 5, 12);
        marking.findChild<QPushButton *>(QStringLiteral("markBlock"))->click();
        EXPECT_EQ(book.text(1, 5, 20), QStringLiteral("M"));
        EXPECT_EQ(book.text(1, 6, 20), QStringLiteral("M")) << "the whole block is marked";
        EXPECT_EQ(book.text(1, 4, 20), QString()) << "the task 1.2 itself stays a task";
        snapshotOf(marking, "tender_marking");
        marked = true;
        marking.findChild<QPushButton *>(QStringLiteral("acceptMarks"))->click();
    });
    // Queued in the order they are asked for: the tender to read, then the estimate to create.
    m_prompts->queueFile(tender);
    m_prompts->queueFile(estimatePath);
    click("ID_Importerscribe");
    ASSERT_TRUE(waitUntil([&] { return openWindows() == 1; })) << m_prompts->messageTexts().join('|').toStdString();
    // Shows that the callback ran through to its marks, since an ASSERT failing inside it does not
    // stop the test here.
    ASSERT_TRUE(marked);
    EXPECT_EQ(markableRows, (QStringList{{}, {}, {}, QStringLiteral("X"), QStringLiteral("X")}));
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(1113))) << "the user was told what marking does";
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Lycee.KSB")))) << "the marked working copy stays beside the tender";
    ASSERT_TRUE(waitForWindow());

    const QStringList outline = treeOutline();
    EXPECT_EQ(outline, (QStringList{QStringLiteral("1"), QStringLiteral("  1.1"), QStringLiteral("  1.2")}))
        << "the tender's tasks; its marked rows are no tasks";
    expectLinesOf(QStringLiteral("1.2"), {QStringLiteral("Fenêtre 120x100"), QStringLiteral("Porte d'entrée")});

    // Saving a plain database keeps it as an archive beside it, as for every estimate.
    const QString archive = dataFile(QStringLiteral("Lycee.DVZ"));
    saveCloseAndReopen(archive);
    EXPECT_EQ(treeOutline(), outline) << "the same tasks after reopening";
    expectLinesOf(QStringLiteral("1.2"), {QStringLiteral("Fenêtre 120x100"), QStringLiteral("Porte d'entrée")});
    const QList<QStringList> lines = archiveRows(
        archive, QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, Reference FROM Minute "
                                     "WHERE TaskIndex = '0102000000000000' AND LineNumber > 0 ORDER BY LineNumber"));
    // Fatal, because the rows are indexed below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].mid(1, 2), (QStringList{QStringLiteral("Fenêtre 120x100"), QStringLiteral("u")}));
    // Compared as a number, so the way the database writes 12 as text does not matter.
    EXPECT_EQ(lines[0][3].toDouble(), 12);
    EXPECT_EQ(lines[0][4], QStringLiteral("1.2.1"));
    EXPECT_EQ(lines[1][1], QStringLiteral("Porte d'entrée"));
    quitProgram();
}

} // namespace
} // namespace kz
