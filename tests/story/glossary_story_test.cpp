// A contractor keeps two lines he writes again and again in his glossary: he
// types them into a task's minute, selects them by their row headings and
// stores them as entry 7 with the bar's glossary tool, saves his glossary as
// a file of its own, then inserts entry 7 further down the same minute, saves
// the estimate and finds the four lines in the file.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "estimating/estimatewindow/glossary_window.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kz;

namespace {

class GlossaryStory : public Story
{
protected:
    int descriptionColumn() { return columnHeaded(msg(4441)); }
    QStringList shownLines(int firstRow)
    {
        QStringList texts;
        const sheet::Workbook &book = *grid().workbook();
        for (int row = firstRow; book.text(book.currentSheet(), row, 2).size() == 16; ++row)
            texts << book.text(book.currentSheet(), row, descriptionColumn());
        return texts;
    }
    // Clicks entry `number` of the glossary list.
    static void clickEntry(GlossaryWindow &window, int number)
    {
        QTableWidget &list = window.list();
        list.scrollToItem(list.item(number - 1, 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(number - 1, 1)).center());
    }
};

} // namespace

TEST_F(GlossaryStory, TwoLinesStoredAsAnEntryAreInsertedAgainAndSaved)
{
    startProgram();
    const QString own = newEstimate(QStringLiteral("Maison.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString task = treeOutline().value(1).trimmed();
    clickTask(task);
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int first = grid().activeRow();
    typeInto(first, descriptionColumn(), QStringLiteral("Dallage"));
    clickCell(first, descriptionColumn());
    click("ID_Insérer_minutes_Button");
    typeInto(first + 1, descriptionColumn(), QStringLiteral("Semelles filantes"));
    ASSERT_EQ(shownLines(first), QStringList({"Dallage", "Semelles filantes"}));

    // The two lines stored as entry 7.
    clickRowHeading(first);
    clickRowHeading(first + 1, true);
    QString title;
    inNextModalWindow([&title](QWidget &shown) {
        auto &glossary = dynamic_cast<GlossaryWindow &>(shown);
        title = glossary.windowTitle();
        clickEntry(glossary, 7);
        QTest::mouseClick(&glossary.chooseButton(), Qt::LeftButton);
    });
    click("ID_Glossaire");
    EXPECT_EQ(title, msg(2392));
    EXPECT_EQ(shownLines(first), QStringList({"Dallage", "Semelles filantes"}));
    snapshot("1-lines-stored");

    // Entry 7 inserted before the second line; the glossary saved as a file first.
    clickCell(first + 1, descriptionColumn());
    QString listed;
    m_prompts->queueFile(dataFile(QStringLiteral("chantier.glo")));
    inNextModalWindow([&listed](QWidget &shown) {
        auto &glossary = dynamic_cast<GlossaryWindow &>(shown);
        QTest::mouseClick(&glossary.saveAsButton(), Qt::LeftButton);
        listed = glossary.list().item(6, 1)->text();
        clickEntry(glossary, 7);
        QTest::keyClick(&glossary.list(), Qt::Key_Return);
    });
    click("ID_Glossaire");
    EXPECT_EQ(listed, QStringLiteral("Dallage"));
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("chantier.GLO"))));
    EXPECT_EQ(Settings.currentGlossary, QStringLiteral("CHANTIER"));
    EXPECT_EQ(shownLines(first),
              QStringList({"Dallage", "Dallage", "Semelles filantes", "Semelles filantes"}));
    snapshot("2-entry-inserted");

    // An entry with no lines inserts nothing and says so.
    clickCell(first, descriptionColumn());
    inNextModalWindow([](QWidget &shown) {
        auto &glossary = dynamic_cast<GlossaryWindow &>(shown);
        clickEntry(glossary, 8);
        QTest::mouseClick(&glossary.chooseButton(), Qt::LeftButton);
    });
    click("ID_Glossaire");
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(3903))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_EQ(shownLines(first).size(), 4);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(own, QStringLiteral("SELECT LineNumber, Description FROM Minute WHERE LineNumber > 0 "
                                              "ORDER BY TaskIndex, LineNumber")),
              (QList<QStringList>{{"1", "Dallage"},
                                  {"2", "Dallage"},
                                  {"3", "Semelles filantes"},
                                  {"4", "Semelles filantes"}}));
}
