// The column set-up of the report's detail lines: the kinds shown as
// columns marked in their lists, the list sheets that exist, the list box of
// a free numeric column, the carried value of a kind slot, and nothing
// written back unless confirmed.

#include "reports/window/column_attributes_dialog.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Drives the column set-up dialog through widgets found by object name, and checks both what they
// show and what ends up in the column definitions. Each test gets a fresh fixture, with free
// numeric column 40 filled in and one kind slot in use, and builds its dialogs on that.
// Unconfirmed edits are read from the dialog's own copy through layout(), and confirmed ones from
// the fixture's definitions after OK.
class ColumnAttributes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        BuildFieldCatalogue();
        for (int f = 0; f < 96; ++f) {
            const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(f)];
            HandOffColumn &c = work.columns[size_t(f)];
            c.ShownFieldName = entry.Caption;
            c.PositionOfField = entry.DefaultPosition;
            c.Width = entry.Width;
            c.NumberFormat = entry.NumberFormat;
        }
        // Set after the loop, which would otherwise put the catalogue's caption, position, width
        // and number format over these values. Field 40 lies in the free numeric range 36 to 95.
        work.columns[40] = {QStringLiteral("Poids"), 30, 4, QStringLiteral("0.00"), 1500, 0xFFFFFF,
                            QStringLiteral("@G2*3"), false, 0, 0, 0, 1};
        for (int n = 1; n <= 99; ++n) {
            handOff.SupplyKindName[size_t(n)] = QStringLiteral("Fourniture %1").arg(n);
            handOff.HoursRateName[size_t(n)] = QStringLiteral("Main-d'œuvre %1").arg(n);
        }
        // The first value names the slot's kind, labour kinds being counted from 100: 105 is
        // labour kind 5, while supply kind 5 stays unmarked. The third value, 77, must survive
        // when the group is removed.
        work.summarySlots[3].values = {105, 250, 77};
        environment.insertSheets(1, 25);
        for (int sheet = 20; sheet <= 25; ++sheet)
            environment.setSheetName(sheet, QStringLiteral("Liste %1").arg(sheet));
    }

    // Finds a row by the field number kept under Qt::UserRole, since its place depends on the
    // column order. A row without that number reads as 0 and would match field 0.
    static QListWidgetItem *itemOf(QListWidget &list, int field)
    {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->data(Qt::UserRole).toInt() == field)
                return list.item(row);
        return nullptr;
    }

    ColumnDefinitions work;
    ReportHandOff handOff;
    sheet::Workbook environment;
};

TEST_F(ColumnAttributes, AKindShownAsColumnsIsMarkedInItsOwnListOnly)
{
    // An empty formula callback will do as long as no test presses the formula button; calling an
    // empty std::function throws std::bad_function_call.
    ColumnAttributesDialog dialog(work, handOff, environment, {});
    auto *supplies = dialog.findChild<QTreeWidget *>(QStringLiteral("ListView3"));
    auto *labour = dialog.findChild<QTreeWidget *>(QStringLiteral("ListView4"));
    ASSERT_EQ(supplies->topLevelItemCount(), 99);
    ASSERT_EQ(labour->topLevelItemCount(), 99);
    for (int n = 1; n <= 99; ++n) {
        EXPECT_EQ(supplies->topLevelItem(n - 1)->text(1), msg(4482)) << n;
        EXPECT_EQ(labour->topLevelItem(n - 1)->text(1), msg(n == 5 ? 1634 : 4482)) << n;
    }
    EXPECT_EQ(labour->topLevelItem(4)->text(0), QStringLiteral("05 - Main-d'œuvre 5"));
}

TEST_F(ColumnAttributes, TheListSheetsAreThoseTheEnvironmentHas)
{
    ColumnAttributesDialog dialog(work, handOff, environment, {});
    auto *sheets = dialog.findChild<QComboBox *>(QStringLiteral("Combo5"));
    ASSERT_LT(environment.sheetCount(), 37);
    // Entries begin at sheet 20, hence the 19: a workbook of 25 sheets would offer 6 lists.
    ASSERT_EQ(sheets->count(), environment.sheetCount() - 19);
    EXPECT_EQ(sheets->itemText(0), QStringLiteral("Liste 20"));
    // The 18th list would be sheet 37 at index 17, past the end of this combo, so the first entry
    // stays chosen.
    EXPECT_EQ(sheets->currentIndex(), 0) << "the 18th list does not exist: nothing else chosen";
    for (const char *summed : {"Combo6", "Combo7"}) {
        auto *combo = dialog.findChild<QComboBox *>(QString::fromLatin1(summed));
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->itemText(0), msg(5881));
        EXPECT_EQ(combo->currentIndex(), -1);
    }
}

TEST_F(ColumnAttributes, TheListBoxOfAFreeNumericColumnTakesItsValuesFromTheLastListSheet)
{
    ColumnAttributesDialog dialog(work, handOff, environment, {});
    // isVisible() is false for a child while its window is hidden, so the dialog must be shown
    // before the visibility checks below.
    dialog.show();
    auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("shown"));
    shown->setCurrentItem(itemOf(*shown, 40));
    auto *listBox = dialog.findChild<QCheckBox *>(QStringLiteral("SSCheck2"));
    ASSERT_TRUE(listBox->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget *>(QStringLiteral("LockCol"))->isVisible());
    listBox->click();
    const HandOffColumn &d = dialog.layout().columns[40];
    EXPECT_TRUE(d.ListBox);
    EXPECT_TRUE(d.ColumnFormula.isEmpty());
    // Sheet number 37 is stored although this workbook has no such sheet; the choice in the combo
    // does not limit it.
    EXPECT_EQ(d.SummarySheet, 37);
    EXPECT_EQ(d.NumberFormat, QStringLiteral("General"));
    EXPECT_TRUE(dialog.findChild<QComboBox *>(QStringLiteral("Combo5"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QLineEdit *>(QStringLiteral("formula"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QComboBox *>(QStringLiteral("Combo6"))->isVisible());
    listBox->click();
    EXPECT_FALSE(dialog.layout().columns[40].ListBox);
    EXPECT_EQ(dialog.layout().columns[40].SummarySheet, 0);
    EXPECT_TRUE(dialog.findChild<QLineEdit *>(QStringLiteral("formula"))->isVisible());
    // A column that is no free numeric field has no list box.
    shown->setCurrentItem(itemOf(*shown, 4));
    EXPECT_FALSE(listBox->isVisible());
}

TEST_F(ColumnAttributes, OnlyOkWritesBackAndTheSlotsCarriedValueGoesThroughUntouched)
{
    const ColumnDefinitions before = work;
    {
        // The block destroys the cancelled dialog before the second one is built, which then
        // starts from definitions the cancel left unchanged.
        ColumnAttributesDialog dialog(work, handOff, environment, {});
        auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("shown"));
        shown->setCurrentItem(itemOf(*shown, 40));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("remove")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        EXPECT_TRUE(dialog.canceled());
    }
    EXPECT_EQ(work.columns[40].PositionOfField, before.columns[40].PositionOfField);
    ColumnAttributesDialog dialog(work, handOff, environment, {});
    auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("shown"));
    shown->setCurrentItem(itemOf(*shown, 40));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("remove")), Qt::LeftButton);
    // The group of kind 105 taken away and put back in another slot.
    for (int row = 0; row < shown->count(); ++row)
        if (shown->item(row)->data(Qt::UserRole + 1).isValid())
            shown->setCurrentRow(row);
    // The button acts on the current row, which the loop has left on the last row holding a slot
    // number under Qt::UserRole + 1.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("removeGroup")), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_FALSE(dialog.canceled());
    // Position 0 means the column is not shown. Its formula, checked below, is kept.
    EXPECT_EQ(work.columns[40].PositionOfField, 0);
    EXPECT_EQ(work.summarySlots[3].values[0], 0);
    EXPECT_EQ(work.summarySlots[3].values[2], 77) << "the carried value";
    EXPECT_EQ(work.columns[40].ColumnFormula, QStringLiteral("@G2*3"));
}

} // namespace
} // namespace kz::report
