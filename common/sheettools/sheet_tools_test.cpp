/*
 * Runs sheet tools by their id against a small workbook and checks what each leaves in the cells,
 * the undo steps and the messages. A test builds a Host, sets its public fields to play one kind
 * of window, calls runSheetTool, then reads the results back from the host's book, steps and told.
 * Questions and file choices go through the scripted prompts that the fixture installs before each
 * test and takes out afterwards. Modal dialogs are answered by timers, which must be armed before
 * the tool is run because the tool does not return while its dialog is open.
 */
#include "sheet_tools.h"

#include "paste_name_dialog.h"
#include "sheet_grid_dialog.h"
#include "sheet_naming.h"

#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/colour_palette.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/language_file.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace kz;

namespace {

// A window over one sheet: editable or not, with the cells it keeps locked.
class Host : public SheetToolHost
{
public:
    // Fills rows 1 to 6 and columns 1 to 4 of sheet 1 so that a value tells where it came from:
    // row 3, column 2 holds 32. After rows or columns are inserted or removed, the tests recognise
    // a moved cell by its number.
    Host()
    {
        m_view.setWorkbook(&book);
        for (int row = 1; row <= 6; ++row)
            for (int column = 1; column <= 4; ++column)
                book.setNumber(1, row, column, row * 10 + column);
        // An area is written first row, first column, last row, last column, so this selects rows
        // 2 to 3 of columns 2 to 3. It is the selection a test works on unless it sets another.
        m_view.setSelection({2, 2, 3, 3});
    }
    sheet::SheetView &sheetView() override { return m_view; }
    QWidget *toolParent() override { return &m_view; }
    bool sheetEditable() const override { return editable; }
    // The sheet number is ignored, so a pair put in locked keeps that cell on whichever sheet is
    // asked about.
    bool cellLocked(int, int row, int column) const override { return locked.count({row, column}) > 0; }
    // Answers the same for whatever area is asked about: areaKept stands for the window keeping
    // everything.
    bool areaLocked(int, const sheet::Area &) const override { return areaKept; }
    // A window that keeps an area gives its own text; otherwise the base class text applies, which
    // the tests expect to be message 2304.
    QString lockedText() const override { return areaKept ? QStringLiteral("Plage réservée") : SheetToolHost::lockedText(); }
    void beginStep(const QString &label) override { steps << label; }
    void tell(const QString &text, MessageIcon) override { told << text; }
    SheetPasteRules pasteRules(int) const override { return paste; }
    SheetNamingRules namingRules() const override { return naming; }
    bool keepsShownSize() const override { return keepSize; }
    bool paletteApplies() const override { return modelessPalette; }
    std::function<void()> afterColour() override
    {
        // The returned function holds this host by address, so the host must outlive a palette
        // that is still open.
        return [this] { ++coloured; };
    }

    sheet::Workbook book;
    bool editable = true;
    bool areaKept = false; // the window lays the selected area out itself
    bool modelessPalette = false;
    int coloured = 0;
    std::set<std::pair<int, int>> locked;
    SheetPasteRules paste;
    SheetNamingRules naming;
    bool keepSize = false;
    // Each call to beginStep and tell adds an entry in the order received, so a test can check
    // that something happened exactly once, or did not happen, as well as its text.
    QStringList steps, told;

private:
    // Declared after book so that it is destroyed first: the view is given the address of book in
    // the constructor and must not be left with a workbook that is already gone.
    sheet::SheetView m_view;
};

// Gives each test its own scripted prompts in place of the current ones. The language file is
// loaded first because the expected texts are looked up with msg.
class SheetTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        m_previous = setPrompts(&prompts);
    }
    // The scripted prompts are a member and disappear with the fixture, so the earlier prompts
    // must be put back before that.
    void TearDown() override { setPrompts(m_previous); }

    ScriptedPrompts prompts;

private:
    UserPrompts *m_previous = nullptr;
};

// Runs the events until `done` holds, for at most five seconds.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 20 ms, so the condition and the clock are looked at
    // again often.
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true during the last pass still
    // counts even when the time has run out.
    return done();
}

// One tool run on a fresh host: pressed and text are handed to runSheetTool as they stand, and
// done looks at the workbook afterwards.
struct ActingCase
{
    const char *id;
    bool pressed;
    const char *text;
    std::function<bool(const sheet::Workbook &)> done;
};

// The next name dialog answered: `name` chosen and confirmed; what it
// offered goes into `offered`. Without a dialog nothing is answered.
void answerNameDialog(const QString &name, QStringList *offered)
{
    // A zero timer fires at the next event processing, which is the dialog's own loop when the
    // tool opens one. When none opens, the timer stays pending with its pointer to offered, so the
    // caller must process events before that list goes out of scope.
    QTimer::singleShot(0, [name, offered] {
        auto *dialog = qobject_cast<PasteNameDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The list is read before the dialog is accepted, while it still shows what the user would
        // have seen.
        for (int row = 0; row < dialog->list().count(); ++row)
            *offered << dialog->list().item(row)->text();
        dialog->choose(name);
        dialog->accept();
    });
}

} // namespace

TEST_F(SheetTools, EveryToolOfEveryWindowIsOneTheLibraryRunsOrOneTheWindowAnswers)
{
    // The tools a window answers itself (return, edit, undo, its own dialogs).
    const QStringList own = {"ID_Save",     "ID_New",          "ID_Edit",       "ID_ReturnCells", "ID_ReturnQty",
                             "ID_CalcEditor", "ID_KillGroup",  "ID_Cancel",     "ID_UnitQtyShown"};
    for (const auto &table : {calculationSheetOnlyOneTools(), calculationSheetEditingTools(), groupSheetTools()})
        for (const SheetToolSpec &spec : table) {
            // Tables may hold entries with a null id; these name no tool and are passed over.
            if (!spec.id)
                continue;
            const QString id = QString::fromLatin1(spec.id);
            // Comparing the two answers with != demands exactly one of them. ID_Bold must be known
            // to the library and absent from own, ID_Save the reverse; a tool claimed by both
            // sides fails just as one claimed by neither.
            EXPECT_TRUE(isSheetTool(id) != own.contains(id)) << spec.id;
        }
}

TEST_F(SheetTools, EachFormatAndStructureToolActsOnTheSelection)
{
    using sheet::HorizontalAlignment;
    // The expected numbers follow from row * 10 + column with rows and columns 2 to 3 selected.
    // Inserting two rows moves 21 from row 2 to row 4, and removing them brings 41 up to row 2;
    // inserting two columns moves 12 to column 4, and removing them brings 14 to column 2. Size 12
    // is read back as 240, since the format counts twentieths of a point.
    const ActingCase cases[] = {
        {"ID_Bold", true, "", [](const sheet::Workbook &b) { return b.format(1, 2, 2).bold && b.format(1, 3, 3).bold; }},
        {"ID_Italic", true, "", [](const sheet::Workbook &b) { return b.format(1, 3, 2).italic; }},
        {"ID_Underline", true, "", [](const sheet::Workbook &b) { return b.format(1, 2, 3).underline; }},
        {"ID_AlignLeft", false, "",
         [](const sheet::Workbook &b) { return b.format(1, 2, 2).horizontal == HorizontalAlignment::Left; }},
        {"ID_Center", false, "",
         [](const sheet::Workbook &b) { return b.format(1, 2, 2).horizontal == HorizontalAlignment::Center; }},
        {"ID_AlignRight", false, "",
         [](const sheet::Workbook &b) { return b.format(1, 3, 3).horizontal == HorizontalAlignment::Right; }},
        {"ID_Fusionneretcentrer", false, "",
         [](const sheet::Workbook &b) {
             // The tool is expected to centre the text across the selection as an alignment; the
             // check does not look for merged cells.
             return b.format(1, 2, 2).horizontal == HorizontalAlignment::CenterAcrossSelection;
         }},
        {"ID_Font", false, "Courier New", [](const sheet::Workbook &b) { return b.format(1, 3, 3).fontName == "Courier New"; }},
        {"ID_Size", false, "12", [](const sheet::Workbook &b) { return b.format(1, 2, 2).fontSize == 240; }},
        {"ID_InsertRows", false, "",
         [](const sheet::Workbook &b) { return b.number(1, 4, 1) == 21 && b.cellType(1, 2, 1) == sheet::CellType::Empty; }},
        {"ID_RemoveRows", false, "", [](const sheet::Workbook &b) { return b.number(1, 2, 1) == 41; }},
        {"ID_InsertCols", false, "", [](const sheet::Workbook &b) { return b.number(1, 1, 4) == 12; }},
        {"ID_RemoveCols", false, "", [](const sheet::Workbook &b) { return b.number(1, 1, 2) == 14; }},
        {"ID_Erase", false, "", [](const sheet::Workbook &b) { return b.cellType(1, 3, 3) == sheet::CellType::Empty && b.number(1, 4, 4) == 44; }},
        {"ID_PrintArea", false, "",
         [](const sheet::Workbook &b) {
             const auto areas = b.pageSetup(1).printAreas;
             return areas.size() == 1 && areas[0].firstRow == 2 && areas[0].lastColumn == 3;
         }},
        {"ID_InsertSheet", false, "", [](const sheet::Workbook &b) { return b.sheetCount() == 2; }},
    };
    for (const ActingCase &c : cases) {
        // A new host for each case, because a tool that shifts rows or columns would move the
        // numbers the next case relies on.
        Host host;
        ASSERT_TRUE(runSheetTool(host, QString::fromLatin1(c.id), c.pressed, QString::fromUtf8(c.text))) << c.id;
        EXPECT_TRUE(c.done(host.book)) << c.id;
        EXPECT_TRUE(host.told.isEmpty()) << c.id << ": " << host.told.join('|').toStdString();
        // The count catches both a tool that records no step and one that records two, which would
        // make the user undo twice.
        EXPECT_EQ(host.steps.size(), 1) << c.id << ": one undo step before the change";
    }
}

TEST_F(SheetTools, AToolThatWouldChangeALockedCellIsRefusedWithItsMessageAndChangesNothing)
{
    const char *changing[] = {"ID_Bold",       "ID_Italic",     "ID_Underline",  "ID_AlignLeft", "ID_Center",
                              "ID_AlignRight", "ID_Fusionneretcentrer", "ID_Font", "ID_Size",  "ID_Filling",
                              "ID_CharColor",  "ID_Alignment",  "ID_Border",     "ID_NumberFormat", "ID_CellsProtection",
                              "ID_InsertRows", "ID_InsertCols", "ID_RemoveRows", "ID_RemoveCols", "ID_Couper",
                              "ID_Coller",     "ID_Erase"};
    enum class Kept { Cell, Sheet, Area };
    // Every tool is tried against three kinds of refusal: one locked cell, a sheet shown for
    // reading, and an area the window lays out itself. No dialog is answered in this test, so the
    // refusal has to come before a tool opens one.
    for (const char *id : changing) {
        for (const Kept kept : {Kept::Cell, Kept::Sheet, Kept::Area}) {
            Host host;
            if (kept == Kept::Cell)
                host.locked.insert({3, 3});
            else if (kept == Kept::Sheet)
                host.editable = false; // the window shows the sheet for reading
            else
                host.areaKept = true;
            // The whole workbook is compared as bytes, so a change outside the selection or in a
            // format is noticed too.
            const QByteArray before = host.book.toBytes();
            // A refused tool still returns true: the result says that the id was recognised and
            // dealt with, not that the sheet changed.
            ASSERT_TRUE(runSheetTool(host, QString::fromLatin1(id), true, QStringLiteral("Courier New"))) << id;
            const QString refusal = kept == Kept::Area ? QStringLiteral("Plage réservée") : msg(2304);
            // Comparing with a list of one entry also checks that the refusal is told once and
            // nothing else is.
            EXPECT_EQ(host.told, QStringList{refusal}) << id;
            EXPECT_TRUE(host.steps.isEmpty()) << id;
            EXPECT_EQ(host.book.toBytes(), before) << id;
        }
    }
}

TEST_F(SheetTools, GridSettingsGiveTheSheetItsSizeAndGridLinesAndAnAreaTheWindowKeepsKeepsItsSizes)
{
    Host host;
    // The dialog is answered as the user does: 40 rows, 6 columns, no grid.
    bool answered = false;
    // A repeating timer, so it does not matter how long the dialog takes to appear: a tick that
    // finds no SheetGridDialog active does nothing and the next one tries again.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answered] {
        if (auto *dialog = qobject_cast<SheetGridDialog *>(QApplication::activeModalWidget())) {
            dialog->setSize(QStringLiteral("40"), 6, false);
            dialog->accept();
            answered = true;
        }
    });
    answer.start(10);
    ASSERT_TRUE(runSheetTool(host, QStringLiteral("ID_GridSettings")));
    // Stopped once the tool has returned, so that no later tick can answer another dialog.
    answer.stop();
    // Shows that the dialog was really opened and accepted, which the sizes below depend on.
    EXPECT_TRUE(answered);
    EXPECT_EQ(host.book.maxRow(1), 40);
    EXPECT_EQ(host.book.maxColumn(1), 6);
    EXPECT_FALSE(host.sheetView().display().gridLines);
    EXPECT_TRUE(host.told.isEmpty()) << host.told.join('|').toStdString();

    // Row heights and column widths belong to the window when it keeps the area, so both tools
    // must answer with the window's own text.
    for (const char *id : {"ID_Hauteurdeligne...", "ID_Largeurdescolonnes..."}) {
        Host kept;
        kept.areaKept = true;
        runSheetTool(kept, QString::fromLatin1(id));
        EXPECT_EQ(kept.told, QStringList{QStringLiteral("Plage réservée")}) << id;
    }
}

TEST_F(SheetTools, APaletteThatStaysOpenColoursTheSelectionItselfWhenTheUserPicks)
{
    Host host;
    host.modelessPalette = true;
    // The call returns while the palette is still open, so the colouring happens later, in answer
    // to the pick, and not inside this call.
    ASSERT_TRUE(runSheetTool(host, QStringLiteral("ID_CharColor")));
    // Nothing is coloured, nor blocked, until the user picks.
    auto *palette = qobject_cast<sheet::ColourPalette *>(QApplication::activePopupWidget());
    ASSERT_NE(palette, nullptr) << "the palette is open beside the sheet";
    EXPECT_EQ(host.coloured, 0);
    const QRgb before = host.book.format(1, 2, 2).fontColor;
    // Protected only after the palette has opened, so the state met at the moment of the pick
    // differs from the one at opening. The colour must still reach the cells, and the sheet must
    // end up protected again.
    host.book.setSheetProtected(1, true);
    palette->choose(12);
    // Events are run until the last selected cell changes, so the test does not depend on the
    // colour being applied inside choose.
    EXPECT_TRUE(waitFor([&host, before] { return host.book.format(1, 3, 3).fontColor != before; }));
    EXPECT_EQ(host.book.format(1, 2, 2).fontColor, host.book.format(1, 3, 3).fontColor);
    EXPECT_EQ(host.book.format(1, 4, 4).fontColor, before) << "outside the selection";
    // The window's afterColour function must run once for one pick; it was still at zero while the
    // palette was merely open.
    EXPECT_EQ(host.coloured, 1);
    EXPECT_TRUE(host.book.isSheetProtected(1)) << "the protection is put back";
}

TEST_F(SheetTools, SizesOfWholeRowsOrColumnsAndTheLastSheetAreRefusedWithTheirMessages)
{
    Host wholeColumn;
    // All 65536 rows of column 2. A row height set here would apply to every row of the sheet,
    // which the tool refuses with message 881.
    wholeColumn.sheetView().setSelection({1, 2, 65536, 2});
    runSheetTool(wholeColumn, QStringLiteral("ID_Hauteurdeligne..."));
    EXPECT_EQ(wholeColumn.told, QStringList{msg(881)});

    Host wholeRow;
    // The same rule the other way round: row 3 over all 256 columns is refused for a column width.
    wholeRow.sheetView().setSelection({3, 1, 3, 256});
    runSheetTool(wholeRow, QStringLiteral("ID_Largeurdescolonnes..."));
    EXPECT_EQ(wholeRow.told, QStringList{msg(881)});

    Host single;
    // The user's agreement is queued in advance, so the sheet survives because it is the last one
    // and not because the question went unanswered. This refusal arrives through the prompts,
    // which is why it is looked for there and not in told.
    prompts.queueAnswer(MessageAnswer::Yes);
    runSheetTool(single, QStringLiteral("ID_KillSheet"));
    EXPECT_EQ(single.book.sheetCount(), 1);
    EXPECT_TRUE(prompts.messageTexts().contains(msg(7216))) << prompts.messageTexts().join('|').toStdString();
}

TEST_F(SheetTools, ASheetExportedAndImportedComesBackAndAnUnreadableFileLeavesItAsItWas)
{
    // The folder and the files written in it are deleted when this object goes out of scope.
    QTemporaryDir folder;
    Host host;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("feuille.xlsx"));
    prompts.queueFile(path);
    runSheetTool(host, QStringLiteral("ID_ExportExcel"));
    // Stops the test here if the export failed, since the import below needs the file.
    ASSERT_TRUE(QFile::exists(path)) << host.told.join('|').toStdString();

    Host other;
    other.book.setNumber(1, 1, 1, 999);
    prompts.queueFile(path);
    runSheetTool(other, QStringLiteral("ID_ImportExcel"));
    EXPECT_EQ(other.book.number(1, 5, 4), 54);

    const QString broken = QDir(folder.path()).filePath(QStringLiteral("abime.xlsx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pas un classeur");
    // Closed before the import so that the text has left the buffer and is in the file the tool
    // opens.
    file.close();
    Host kept;
    // The host is built with 11 in this cell, so finding 999 afterwards shows that the failed
    // import neither replaced nor reset the sheet.
    kept.book.setNumber(1, 1, 1, 999);
    prompts.queueFile(broken);
    runSheetTool(kept, QStringLiteral("ID_ImportExcel"));
    EXPECT_EQ(kept.book.number(1, 1, 1), 999);
    ASSERT_EQ(kept.told.size(), 1);
    // Only the beginning is compared, which leaves room for details after the message.
    EXPECT_TRUE(kept.told.first().startsWith(msg(3458)));
}

TEST_F(SheetTools, EachWindowOffersItsToolsAndTheEditingOnesWaitForAnEditableSheet)
{
    // Joins the ids of several tables in table order, leaving out entries with a null id. The
    // order is kept because the group window is compared with its list position by position.
    const auto idsOf = [](std::initializer_list<std::span<const SheetToolSpec>> tables) {
        QStringList ids;
        for (const auto &table : tables)
            for (const SheetToolSpec &spec : table)
                if (spec.id)
                    ids << QString::fromLatin1(spec.id);
        return ids;
    };
    struct WindowCase
    {
        const char *window;
        QStringList offered;
        QStringList expected;
    };
    const WindowCase windows[] = {
        {"line calculation sheet",
         idsOf({calculationSheetOnlyOneTools(), calculationSheetEditingTools()}),
         {"ID_Save", "ID_New", "ID_PrintArea", "ID_RemPrintArea", "ID_PrintPreview", "ID_Print", "ID_PageSetup",
          "ID_Edit", "ID_ReturnCells", "ID_ReturnQty", "ID_CalcEditor", "ID_ExportExcel", "ID_ImportExcel",
          "ID_KillGroup", "ID_Zoom", "ID_FindReplace", "ID_Cancel", "ID_Couper", "ID_Copier", "ID_Coller", "ID_Erase",
          "ID_Font", "ID_Size", "ID_Bold", "ID_Italic", "ID_Underline", "ID_Filling", "ID_CharColor", "ID_AlignLeft",
          "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer", "ID_Alignment", "ID_Border", "ID_NumberFormat",
          "ID_InsertRows", "ID_InsertCols", "ID_RemoveRows", "ID_RemoveCols", "ID_InsertSheet", "ID_KillSheet",
          "ID_Hauteurdeligne...", "ID_Largeurdescolonnes...", "ID_CellsProtection", "ID_GridSettings",
          "ID_PasteName", "ID_InsertCheckBox", "ID_InsertListBox"}},
        {"group sheet",
         idsOf({groupSheetTools()}),
         {"ID_PrintArea", "ID_PrintPreview", "ID_Print", "ID_PageSetup", "ID_Cancel", "ID_Couper", "ID_Copier",
          "ID_Coller", "ID_Erase", "ID_Font", "ID_Size", "ID_Bold", "ID_Italic", "ID_Underline", "ID_Filling",
          "ID_CharColor", "ID_AlignLeft", "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer", "ID_Alignment",
          "ID_Border", "ID_NumberFormat", "ID_InsertRows", "ID_InsertCols", "ID_RemoveRows", "ID_RemoveCols",
          "ID_Hauteurdeligne...", "ID_Largeurdescolonnes...", "ID_CellsProtection", "ID_GridSettings",
          "ID_FindReplace", "ID_PasteName", "ID_WriteVar", "ID_UnitQtyShown", "ID_InsertCheckBox",
          "ID_InsertListBox", "ID_Zoom"}},
    };
    // For both windows the expected tools must be present and no id may appear twice. An
    // additional tool passes here; only the exact comparison after the loop, made for the group
    // window, would reject it.
    for (const WindowCase &w : windows) {
        for (const QString &id : w.expected)
            EXPECT_TRUE(w.offered.contains(id)) << w.window << ": " << id.toStdString();
        // Works on a copy because removeDuplicates changes the list; it returns how many entries
        // it removed, so zero means each id was there once.
        QStringList once = w.offered;
        EXPECT_EQ(once.removeDuplicates(), 0) << w.window;
    }
    EXPECT_EQ(windows[1].offered, windows[1].expected) << "the group band in its order, 38 tools";

    // The tools that change the sheet are enabled only while it may change;
    // printing, copying and the zoom work on a sheet shown for reading.
    for (const SheetToolSpec &spec : groupSheetTools()) {
        if (!spec.id)
            continue;
        const QString id = QString::fromLatin1(spec.id);
        // These six ids must have editing unset. Every other group tool must have it set,
        // ID_Copier and ID_FindReplace included.
        const bool reading = QStringList{"ID_PrintArea", "ID_PrintPreview", "ID_Print", "ID_PageSetup", "ID_Cancel",
                                         "ID_Zoom"}
                                 .contains(id);
        EXPECT_EQ(spec.editing, !reading) << spec.id;
    }
}

TEST_F(SheetTools, ACheckBoxOrAListIsDrawnOnTheSelectionsFirstCellAndSelectedForTheUserToPlace)
{
    struct ControlCase
    {
        const char *id;
        sheet::DrawnObjectKind kind;
        int rows;
        int message;
    };
    // The third value is how many rows the object reaches below its first one: starting at row 3,
    // the check box ends at row 4 and the list box at row 8. The selection ends at row 5, so
    // neither takes its height from it.
    const ControlCase cases[] = {{"ID_InsertCheckBox", sheet::DrawnObjectKind::CheckBox, 1, 1558},
                                 {"ID_InsertListBox", sheet::DrawnObjectKind::ListBox, 5, 1559}};
    for (const ControlCase &c : cases) {
        Host host;
        host.sheetView().setSelection({3, 2, 5, 4});
        ASSERT_TRUE(runSheetTool(host, QString::fromLatin1(c.id))) << c.id;
        const std::vector<sheet::DrawnObject> objects = host.book.objects(1);
        // Must stop the test on failure, because the checks below read objects[0].
        ASSERT_EQ(objects.size(), 1u) << c.id;
        EXPECT_EQ(objects[0].kind, c.kind) << c.id;
        EXPECT_EQ(objects[0].row1, 3) << c.id;
        EXPECT_EQ(objects[0].column1, 2) << c.id;
        EXPECT_EQ(objects[0].row2, 3 + c.rows) << c.id;
        EXPECT_EQ(host.sheetView().selectedObject(), objects[0].id) << c.id;
        ASSERT_EQ(host.told.size(), 1) << c.id;
        EXPECT_TRUE(host.told[0].startsWith(msg(c.message))) << c.id;

        // On a sheet shown for reading nothing is drawn, and the usual refusal takes the place of
        // the placing instructions.
        Host reading;
        reading.editable = false;
        runSheetTool(reading, QString::fromLatin1(c.id));
        EXPECT_TRUE(reading.book.objects(1).empty()) << c.id;
        EXPECT_EQ(reading.told, QStringList{msg(2304)}) << c.id;
    }
}

TEST_F(SheetTools, AFormulaPastedFromAnotherWorkbookReadsThisOnesSheetWhereTheWindowSaysSo)
{
    // The source has its formula on sheet 1 and refers to a second sheet named Calcul. The host's
    // sheet bears the same name, so the reference can be read either as the host's own sheet or as
    // the one in Devis.
    sheet::Workbook source;
    source.setName(QStringLiteral("Devis"));
    source.insertSheets(2, 1);
    source.setSheetName(2, QStringLiteral("Calcul"));
    source.setFormula(1, 1, 1, QStringLiteral("Calcul!$A$1*2"));
    for (const bool local : {true, false}) {
        Host host;
        host.book.setSheetName(1, QStringLiteral("Calcul"));
        host.paste.ask = false; // formulas
        host.paste.localReferences = local;
        // Copied again for each round, so both pastes start from the same contents.
        ASSERT_EQ(source.copy(1, {1, 1, 1, 1}), sheet::SheetError::None);
        host.sheetView().setSelection({6, 1, 6, 1});
        runSheetTool(host, QStringLiteral("ID_Coller"));
        if (local) {
            EXPECT_EQ(host.book.formula(1, 6, 1), QStringLiteral("Calcul!$A$1*2"));
            // Cell A1 of the host holds 11, so the formula gives 22. The reference is absolute and
            // therefore stays on A1 although it is pasted five rows lower.
            EXPECT_EQ(host.book.number(1, 6, 1), 22);
        } else {
            // Without local references the formula keeps pointing at the source, whose name
            // appears in brackets before the sheet.
            EXPECT_TRUE(host.book.formula(1, 6, 1).contains(QStringLiteral("[Devis]")))
                << host.book.formula(1, 6, 1).toStdString();
        }
        EXPECT_EQ(host.steps, QStringList{msg(1622)});
    }
}

TEST_F(SheetTools, ANameIsPastedIntoTheActiveCellWhereTheWindowGivesNames)
{
    struct NameCase
    {
        const char *what;
        int shownSheet;
        bool lockedCell;
        bool names;
        bool pasted;
        QString told;
    };
    const NameCase cases[] = {
        {"pasted", 1, false, true, true, {}},
        {"on another sheet than the window's", 2, false, true, false, {}},
        {"on a cell the window keeps", 1, true, true, false, msg(2304)},
        {"without a name to paste", 1, false, false, false, msg(1158)},
    };
    for (const NameCase &c : cases) {
        Host host;
        // Adds a second sheet so that a case can show one the window gives no names for.
        host.book.insertSheets(2, 1);
        if (c.names)
            host.book.defineName(QStringLiteral("Hauteur"), QStringLiteral("2.5"));
        host.naming.sheet = 1;
        host.naming.noNamesMessage = 1158;
        host.sheetView().setSheet(c.shownSheet);
        host.sheetView().setSelection({4, 3, 4, 3});
        if (c.lockedCell)
            host.locked.insert({4, 3});
        QStringList offered;
        answerNameDialog(QStringLiteral("Hauteur"), &offered);
        // True in all four cases, even where nothing is pasted: the id is dealt with either way.
        ASSERT_TRUE(runSheetTool(host, QStringLiteral("ID_PasteName"))) << c.what;
        // Lets a still pending answer run now, while offered exists; in the cases where no dialog
        // opened it finds none and leaves the list empty.
        QApplication::processEvents();
        EXPECT_EQ(host.book.formula(c.shownSheet, 4, 3), c.pasted ? QStringLiteral("Hauteur") : QString()) << c.what;
        if (c.pasted) {
            EXPECT_EQ(host.book.number(1, 4, 3), 2.5) << c.what;
            EXPECT_EQ(offered, QStringList{"Hauteur"}) << c.what;
            EXPECT_EQ(host.steps.size(), 1) << c.what;
        }
        // On another sheet than the window's, the tool does nothing and says nothing; the locked
        // cell and the missing names each have their message.
        EXPECT_EQ(host.told, c.told.isEmpty() ? QStringList() : QStringList{c.told}) << c.what;
    }
}

TEST_F(SheetTools, ACellIsBoundToAnEstimateVariableByItsWriteName)
{
    struct BindCase
    {
        const char *what;
        sheet::Area selection;
        bool variables;
        QString told;
    };
    const BindCase cases[] = {
        {"bound", {4, 3, 4, 3}, true, {}},
        {"more than one cell", {4, 3, 5, 3}, true, msg(1415)},
        {"no variable in the sheet", {4, 3, 4, 3}, false, msg(1179)},
    };
    for (const BindCase &c : cases) {
        Host host;
        host.book.setSheetName(1, QStringLiteral("Calcul"));
        // Three kinds of name are defined: an ENV_ variable, the name given by message 2427, and
        // an ordinary one. Only the first may be offered with the WRITE_ prefix, and without it
        // the tool has nothing to bind.
        if (c.variables) {
            host.book.defineName(QStringLiteral("ENV_Epaisseur"), QStringLiteral("0.072"));
            host.book.defineName(msg(2427), QStringLiteral("\"Dupont.DEV\""));
        }
        host.book.defineName(QStringLiteral("Hauteur"), QStringLiteral("2.5"));
        host.sheetView().setSelection(c.selection);
        QStringList offered;
        answerNameDialog(QStringLiteral("WRITE_ENV_Epaisseur"), &offered);
        runSheetTool(host, QStringLiteral("ID_WriteVar"));
        QApplication::processEvents();
        EXPECT_EQ(host.told, c.told.isEmpty() ? QStringList() : QStringList{c.told}) << c.what;
        if (c.told.isEmpty()) {
            EXPECT_EQ(offered, QStringList{"WRITE_ENV_Epaisseur"}) << "the estimate's own names are not written";
            // Row 4, column 3 is written $C$4, absolute and with its sheet, so the name means the
            // same cell wherever a formula uses it.
            EXPECT_EQ(host.book.nameDefinition(QStringLiteral("WRITE_ENV_Epaisseur")), QStringLiteral("Calcul!$C$4"));
            // A formula reads the cell through its name.
            host.book.setFormula(1, 6, 1, QStringLiteral("WRITE_ENV_Epaisseur*10"));
            // The bound cell holds 43, so the result is 430. The name thus stands for the cell's
            // value and not for the 0.072 of the variable.
            EXPECT_EQ(host.book.number(1, 6, 1), 430);
        } else {
            EXPECT_TRUE(host.book.nameDefinition(QStringLiteral("WRITE_ENV_Epaisseur")).isEmpty()) << c.what;
        }
    }
}

TEST_F(SheetTools, TheShownSizeKeptInIV1AndIV2IsANumberOfRowsOrColumnsTheSheetCanShow)
{
    struct SizeCase
    {
        const char *what;
        // Kept as QVariant so that a case can put either a number or a text in the cell.
        QVariant rows, columns;
        KeptShownSize kept;
    };
    // Rows are accepted up to 65535 and columns up to 255. A larger number, zero or a text gives
    // 0, which means that no size is kept.
    const SizeCase cases[] = {
        {"both kept", 40, 12, {40, 12}},
        {"too many", 70000, 300, {0, 0}},
        {"none", 0, 0, {0, 0}},
        {"texts", QStringLiteral("quarante"), QStringLiteral("douze"), {0, 0}},
        {"the largest", 65535, 255, {65535, 255}},
    };
    for (const SizeCase &c : cases) {
        sheet::Workbook book;
        book.insertSheets(2, 1);
        const auto put = [&book](int row, const QVariant &value) {
            // Texts are stored as text cells, so the reader meets a cell of the wrong type and not
            // a converted number. Column 256 is IV, and rows 1 and 2 hold the row and column
            // counts.
            if (value.typeId() == QMetaType::QString)
                book.setText(1, row, 256, value.toString());
            else
                book.setNumber(1, row, 256, value.toDouble());
        };
        put(1, c.rows);
        put(2, c.columns);
        const KeptShownSize kept = keptShownSize(book);
        EXPECT_EQ(kept.rows, c.kept.rows) << c.what;
        EXPECT_EQ(kept.columns, c.kept.columns) << c.what;
        // Read after the cells are filled and just before applying, because a kept size of 0 must
        // leave the sheet's own limit as it is: 40 makes maxRow 40, while 0 keeps rowsBefore.
        const int rowsBefore = book.maxRow(1), columnsBefore = book.maxColumn(1);
        applyKeptShownSize(book);
        EXPECT_EQ(book.maxRow(1), c.kept.rows ? c.kept.rows : rowsBefore) << c.what;
        EXPECT_EQ(book.maxColumn(1), c.kept.columns ? c.kept.columns : columnsBefore) << c.what;
    }
}

TEST_F(SheetTools, AWindowThatKeepsItsShownSizeSetsItWithTheGridSettingsLeavingTheSheetWhole)
{
    for (const bool keep : {true, false}) {
        Host host;
        host.keepSize = keep;
        const int rowsBefore = host.book.maxRow(1);
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<SheetGridDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *rows = dialog->findChild<QLineEdit *>(QStringLiteral("rows"));
            rows->setText(QStringLiteral("30"));
            // The list counts from zero, so index 9 is the tenth entry and stands for 10 columns.
            dialog->findChild<QComboBox *>(QStringLiteral("columns"))->setCurrentIndex(9);
            dialog->accept();
        });
        runSheetTool(host, QStringLiteral("ID_GridSettings"));
        // The same answer ends up in two different places. A window that keeps its shown size has
        // 30 and 10 written in IV1 and IV2 and its row limit untouched; otherwise the sheet itself
        // is cut to 30 by 10 and IV1 stays empty.
        if (keep) {
            EXPECT_EQ(host.book.number(1, 1, 256), 30);
            EXPECT_EQ(host.book.number(1, 2, 256), 10);
            EXPECT_EQ(host.book.maxRow(1), rowsBefore) << "the sheet is edited whole";
        } else {
            EXPECT_EQ(host.book.maxRow(1), 30);
            EXPECT_EQ(host.book.maxColumn(1), 10);
            EXPECT_EQ(host.book.cellType(1, 1, 256), sheet::CellType::Empty);
        }
    }
}
