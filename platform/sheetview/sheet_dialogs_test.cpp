// The dialogs' work, driven without a screen through their public functions
// and, where a page's widgets decide, through the widgets themselves.
#include "area_text.h"
#include "platform/sheet/cell_address.h"
#include "font_families.h"
#include "format_cells_dialog.h"
#include "goto_target.h"
#include "page_setup_dialog.h"
#include "sheet_clipboard.h"
#include "sheet_dialogs.h"
#include "sheet_view.h"
#include "test_printers.h"
#include "workbook_designer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

TEST(FormatEditTest, OnlyTheChosenPagesChangeTheCells)
{
    Workbook workbook;
    workbook.changeFormat(1, {1, 1, 2, 2}, [](CellFormat &f) {
        f.numberFormat = QStringLiteral("0.00");
        f.pattern = 1;
        f.italic = true;
    });
    CellFormat chosen;
    chosen.bold = true;
    chosen.locked = false;
    ASSERT_EQ(applyFormatPages(workbook, 1, {{1, 1, 2, 2}}, chosen, {FormatPage::Font}), SheetError::None);
    const CellFormat result = workbook.format(1, 2, 2);
    EXPECT_TRUE(result.bold);
    EXPECT_FALSE(result.italic);                       // the font page is applied whole
    EXPECT_EQ(result.numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(result.pattern, 1);
    EXPECT_TRUE(result.locked);
}

TEST(FormatEditTest, RangeBordersGoOnTheEdgesAndBetweenTheCells)
{
    Workbook workbook;
    RangeBorders borders;
    borders.top = Border{5, 0xff0000ff};
    borders.vertical = Border{1, 0xff000000};
    ASSERT_EQ(applyRangeBorders(workbook, 1, {2, 2, 3, 4}, borders), SheetError::None);
    const struct
    {
        int row, column;
        quint8 top, left, right;
    } cases[] = {
        {2, 2, 5, 0, 1}, {2, 3, 5, 1, 1}, {2, 4, 5, 1, 0}, {3, 2, 0, 0, 1}, {3, 4, 0, 1, 0}, {4, 3, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
        const CellFormat f = workbook.format(1, c.row, c.column);
        EXPECT_EQ(f.top.style, c.top);
        EXPECT_EQ(f.left.style, c.left);
        EXPECT_EQ(f.right.style, c.right);
    }
}

TEST(FormatCellsDialogTest, TickingBoldChangesTheFontPageOnly)
{
    Workbook workbook;
    workbook.changeFormat(1, {2, 2, 3, 3}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0%"); });
    workbook.changeFormat(1, {3, 3, 3, 3}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0.0"); });
    FormatCellsDialog dialog(workbook, 1, {{2, 2, 3, 3}}, 2, 2);
    EXPECT_TRUE(dialog.changedPages().empty());
    dialog.findChild<QCheckBox *>(QStringLiteral("bold"))->setChecked(true);
    ASSERT_EQ(dialog.changedPages(), std::vector<FormatPage>{FormatPage::Font});
    dialog.accept();
    EXPECT_TRUE(workbook.format(1, 3, 3).bold);
    EXPECT_EQ(workbook.format(1, 3, 3).numberFormat, QStringLiteral("0.0"));
    EXPECT_TRUE(workbook.format(1, 3, 3).fontName.isEmpty());
    EXPECT_EQ(workbook.format(1, 3, 3).fontSize, 0);
    EXPECT_FALSE(workbook.format(1, 4, 4).bold);
}

TEST(FormatCellsDialogTest, TheNumberPageWritesTheCodeTyped)
{
    Workbook workbook;
    FormatCellsDialog dialog(workbook, 1, {{1, 1, 1, 1}}, 1, 1);
    dialog.findChild<QLineEdit *>(QStringLiteral("numberFormat"))->setText(QStringLiteral("#,##0.00"));
    ASSERT_EQ(dialog.apply(), SheetError::None);
    EXPECT_EQ(workbook.format(1, 1, 1).numberFormat, QStringLiteral("#,##0.00"));
}

TEST(RowColumnSizeDialogTest, SizesApplyToTheSelectionAndZeroHides)
{
    Workbook workbook;
    RowColumnSizeDialog rows(RowColumnSizeDialog::Kind::RowHeight, workbook, 1, {2, 1, 4, 1});
    EXPECT_DOUBLE_EQ(rows.size(), 12.75);
    rows.setSize(30);
    rows.apply();
    EXPECT_EQ(workbook.rowHeight(1, 3), 600);
    EXPECT_FALSE(workbook.isRowHidden(1, 3));
    RowColumnSizeDialog columns(RowColumnSizeDialog::Kind::ColumnWidth, workbook, 1, {1, 2, 1, 2});
    columns.setSize(0);
    columns.apply();
    EXPECT_TRUE(workbook.isColumnHidden(1, 2));
}

TEST(DefineNameDialogTest, NamesAreAddedAndRemoved)
{
    Workbook workbook;
    DefineNameDialog dialog(workbook, QStringLiteral("=Sheet1!$A$1"));
    EXPECT_EQ(dialog.addName(QStringLiteral("Total"), QStringLiteral("=$C$7")), SheetError::None);
    EXPECT_NE(dialog.addName(QStringLiteral("bad name"), QStringLiteral("1")), SheetError::None);
    EXPECT_EQ(dialog.names(), QStringList{QStringLiteral("Total")});
    EXPECT_EQ(dialog.deleteName(QStringLiteral("Total")), SheetError::None);
    EXPECT_TRUE(dialog.names().isEmpty());
}

class ViewDialogTest : public ::testing::Test
{
protected:
    Workbook workbook;
    SheetView view;

    void SetUp() override
    {
        view.resize(600, 400);
        view.setWorkbook(&workbook);
        workbook.setText(1, 2, 2, QStringLiteral("apple pie"));
        workbook.setText(1, 5, 1, QStringLiteral("Apple"));
        workbook.setText(1, 7, 3, QStringLiteral("pear"));
    }
};

TEST_F(ViewDialogTest, FindNextWalksTheMatchesAndWrapsRound)
{
    FindReplaceDialog dialog(view);
    dialog.setTexts(QStringLiteral("apple"), QString());
    const CellPosition expected[] = {{2, 2}, {5, 1}, {2, 2}};
    for (const CellPosition &cell : expected) {
        ASSERT_TRUE(dialog.findNext());
        EXPECT_EQ((CellPosition{view.activeRow(), view.activeColumn()}), cell);
    }
    dialog.setTexts(QStringLiteral("apple"), QString(), true);
    ASSERT_TRUE(dialog.findNext());
    EXPECT_EQ((CellPosition{view.activeRow(), view.activeColumn()}), (CellPosition{2, 2}));
    dialog.setTexts(QStringLiteral("plum"), QString());
    EXPECT_FALSE(dialog.findNext());
}

TEST_F(ViewDialogTest, ReplaceAllCountsTheCellsChanged)
{
    FindReplaceDialog dialog(view);
    dialog.setTexts(QStringLiteral("apple"), QStringLiteral("plum"));
    EXPECT_EQ(dialog.replaceAll(), 2);
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("plum pie"));
    EXPECT_EQ(workbook.text(1, 7, 3), QStringLiteral("pear"));
}

TEST_F(ViewDialogTest, GoToSelectsAReferenceOrAName)
{
    workbook.insertSheets(2, 1);
    workbook.setSheetName(2, QStringLiteral("Bill"));
    workbook.defineName(QStringLiteral("Total"), QStringLiteral("'Bill'!$C$7"));
    const struct
    {
        const char *text;
        std::optional<GoToTarget> target;
    } cases[] = {
        {"B7", GoToTarget{1, {7, 2, 7, 2}}},
        {"a1:c3", GoToTarget{1, {1, 1, 3, 3}}},
        {"'Bill'!D4:E9", GoToTarget{2, {4, 4, 9, 5}}},
        {"Bill!$D$4", GoToTarget{2, {4, 4, 4, 4}}},
        {"total", GoToTarget{2, {7, 3, 7, 3}}},
        {"Nowhere!A1", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(goToTarget(workbook, 1, QString::fromUtf8(c.text)), c.target);
    }
    GoToDialog dialog(view);
    dialog.setReference(QStringLiteral("Total"));
    ASSERT_TRUE(dialog.go());
    EXPECT_EQ(view.sheet(), 2);
    EXPECT_EQ(view.selection(), (Area{7, 3, 7, 3}));
}

TEST_F(ViewDialogTest, CopyPutsTabbedTextOnTheDesktopAndPasteTakesIt)
{
    workbook.setNumber(1, 2, 3, 45);
    view.setSelection({2, 2, 3, 3});
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("apple pie\t45\n\t\n"));
    QGuiApplication::clipboard()->setText(QStringLiteral("10\t=A9*2\r\nword\t\r\n"));
    workbook.setNumber(1, 9, 1, 3);
    view.setActiveCell(9, 2);
    view.paste();
    EXPECT_EQ(workbook.number(1, 9, 2), 10);
    EXPECT_EQ(workbook.number(1, 9, 3), 6);
    EXPECT_EQ(workbook.text(1, 10, 2), QStringLiteral("word"));
}

TEST(PageSetupDialogTest, EveryFieldComesBackAsItWent)
{
    PageSetup setup;
    setup.header = QStringLiteral("&LLeft&RPage &P");
    setup.footer = QStringLiteral("&C&F");
    setup.leftMargin = 0.5;
    setup.rightMargin = 0.6;
    setup.topMargin = 0.7;
    setup.bottomMargin = 0.8;
    setup.headerMargin = 0.3;
    setup.footerMargin = 0.2;
    setup.printAreas = {Area{1, 1, 20, 5}, Area{30, 2, 40, 3}};
    setup.titleFirstRow = 1;
    setup.titleLastRow = 2;
    setup.titleFirstColumn = 1;
    setup.titleLastColumn = 1;
    setup.scale = 85;
    setup.fitToPages = true;
    setup.fitWidth = 2;
    setup.fitHeight = 0;
    setup.landscape = true;
    setup.paper = 8;
    setup.centerHorizontally = true;
    setup.gridLines = true;
    setup.headings = true;
    setup.rowBreaks = {12};
    setup.firstPageNumber = 7;
    setup.blackAndWhite = true;
    const PageSetupDialog dialog(setup);
    EXPECT_TRUE(dialog.isValid());
    EXPECT_EQ(dialog.pageSetup(), setup);
}

TEST(ObjectFormatDialogTest, TheObjectKeepsItsIdAndPlace)
{
    Workbook workbook;
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(workbook.addObject(1, DrawnObject{}));
    ObjectFormatDialog dialog(workbook, 1, ids[0]);
    dialog.setColour(0xff00ff00);
    dialog.setLineStyle(2);
    dialog.setText(QStringLiteral("Trait"));
    EXPECT_EQ(dialog.apply(), ids[0]);
    dialog.setLineStyle(1);
    EXPECT_EQ(dialog.apply(), ids[0]);   // applied twice, still the same object
    const std::vector<DrawnObject> objects = workbook.objects(1);
    ASSERT_EQ(objects.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(objects[i].id, ids[i]);
    EXPECT_EQ(objects[0].color, 0xff00ff00u);
    EXPECT_EQ(objects[0].lineStyle, 1);
    EXPECT_EQ(objects[0].text, QStringLiteral("Trait"));
    ASSERT_EQ(workbook.deleteObject(1, ids[0]), SheetError::None);
    EXPECT_EQ(dialog.apply(), 0);
}

TEST(WorkbookDesignerTest, SheetsChangeAtOnceAndSettingsOnAccept)
{
    Workbook workbook;
    WorkbookDesigner designer(workbook);
    EXPECT_FALSE(designer.deleteSheet(1));
    ASSERT_TRUE(designer.insertSheetAfter(1));
    EXPECT_EQ(workbook.sheetCount(), 2);
    ASSERT_TRUE(designer.renameSheet(2, QStringLiteral("Totaux")));
    EXPECT_EQ(workbook.sheetName(2), QStringLiteral("Totaux"));
    EXPECT_TRUE(designer.deleteSheet(1));
    EXPECT_EQ(workbook.sheetName(1), QStringLiteral("Totaux"));
    WorkbookSettings settings = designer.settings();
    EXPECT_EQ(settings, readWorkbookSettings(workbook));
    settings.autoRecalc = false;
    settings.iteration = true;
    settings.maxIterations = 50;
    settings.defaultFont = FontSpec{QStringLiteral("Verdana"), 180};
    designer.setSettings(settings);
    designer.accept();
    EXPECT_EQ(readWorkbookSettings(workbook), settings);
}

TEST(AreaTextTest, RangesReadAndWriteBack)
{
    const struct
    {
        const char *text;
        std::optional<Area> area;
    } cases[] = {
        {"B7", Area{7, 2, 7, 2}}, {"C5:B2", Area{2, 2, 5, 3}}, {"C:D", Area{1, 3, kMaxRows, 4}},
        {"3:5", Area{3, 1, 5, kMaxColumns}}, {"IW1", std::nullopt}, {"A0", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseAreaText(QString::fromUtf8(c.text)), c.area);
        if (c.area) {
            EXPECT_EQ(parseAreaText(areaText(*c.area)), c.area);
        }
    }
}

// Fonts are offered by their family names alone, each once.
TEST(FontFamiliesTest, FamiliesAreListedOnceWithoutTheirFoundry)
{
    const struct
    {
        const char *given, *shown;
    } cases[] = {
        {"C059 [UKWN]", "C059"}, {"DejaVu Sans", "DejaVu Sans"}, {"Nimbus Sans [URW]", "Nimbus Sans"},
        {"[Odd]", "[Odd]"},      {"Name]", "Name]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(familyWithoutFoundry(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown)) << c.given;
    const QStringList families = fontFamilies();
    EXPECT_FALSE(families.isEmpty());
    EXPECT_EQ(QSet<QString>(families.begin(), families.end()).size(), families.size());
    for (const QString &family : families)
        EXPECT_FALSE(family.endsWith(u']')) << family.toStdString();
}

} // namespace
} // namespace kz::sheet
