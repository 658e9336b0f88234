// The contractor's stories of the conversion program KZ6Conv, through its
// real windows: the frame and its command bar, the sheet windows and their
// grids, the dialogs they open. He acts only as a user does (the bar's tools,
// clicks and keys on the grid, answers to the questions) and reads back what
// the grid shows and what the files hold.

#include "conversion/window/conversion_dialogs.h"
#include "conversion/window/main_frame.h"
#include "conversion/window/sheet_window.h"

#include "conversion/core/conversion_sheet.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/ui/bar_customize_logic.h"
#include "common/ui/presentation.h"
#include "platform/bar/bar_layout.h"
#include "platform/bar/command_bar_view.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QTreeWidget>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace kz::conversion {
namespace {

// The prompts of the stories, which also keep what the save dialogs proposed.
class StoryPrompts : public ScriptedPrompts
{
public:
    QList<FileRequest> saveRequests;
    std::optional<QString> saveFileName(const FileRequest &request) override
    {
        saveRequests << request;
        return ScriptedPrompts::saveFileName(request);
    }
};

class ConversionStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        m_previous = setPrompts(&m_prompts);
        m_shots = qEnvironmentVariable("KZ_STORY_SHOTS");
    }

    void TearDown() override
    {
        if (m_frame) {
            for (int i = 0; i < 10; ++i)
                m_prompts.queueAnswer(MessageAnswer::No);
            m_frame->CloseAllAndQuit();
            delete m_frame.data();
        }
        QCoreApplication::processEvents();
        setPrompts(m_previous);
    }

    // "Bordereau.xlsx": a client's bill in columns A to F, a heading row
    // and `rows` priced lines.
    QString clientBill(int rows = 10, const QString &farNote = {})
    {
        sheet::Workbook bill;
        const char *headings[] = {"Réf.", "Désignation", "U", "Qté", "P.U.", "Total"};
        for (int column = 1; column <= 6; ++column)
            bill.setText(1, 1, column, QString::fromUtf8(headings[column - 1]));
        for (int row = 2; row <= rows + 1; ++row) {
            bill.setText(1, row, 1, QStringLiteral("%1.%2").arg(row / 5 + 1).arg(row));
            bill.setText(1, row, 2, QStringLiteral("Ouvrage %1").arg(row));
            bill.setText(1, row, 3, QStringLiteral("m2"));
            bill.setNumber(1, row, 4, row * 2);
            bill.setNumber(1, row, 5, 10.5);
            bill.setFormula(1, row, 6, QStringLiteral("D%1*E%1").arg(row));
        }
        // A note far right, in the client's column 247 (IM).
        if (!farNote.isEmpty())
            bill.setText(1, rows + 1, 247, farNote);
        const QString path = m_folders.data() + QStringLiteral("Bordereau.xlsx");
        EXPECT_EQ(bill.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
        return path;
    }

    MainFrame &start()
    {
        m_frame = new MainFrame;
        m_frame->resize(1200, 800);
        m_frame->show();
        QCoreApplication::processEvents();
        return *m_frame;
    }

    // Whether the user can reach the tool: shown and enabled, in a band or a
    // menu he sees, no modal window in front.
    std::string whyNotClickable(const char *id)
    {
        bar::CommandBar &commands = m_frame->commandBar();
        const bar::Tool *tool = commands.tool(QString::fromUtf8(id));
        if (!tool)
            return std::string("there is no tool ") + id;
        if (!tool->isVisible() || !tool->isEnabled())
            return std::string("the tool ") + id + " is hidden or disabled";
        bool placed = false;
        for (int b = 0; b < commands.bandCount(); ++b) {
            const bar::Band *band = commands.bandAt(b);
            if (!band->isVisible())
                continue;
            for (const QString &entry : band->entries()) {
                const bar::Tool *item = commands.tool(entry);
                if (!item || !item->isVisible())
                    continue;
                if (entry.compare(tool->id(), Qt::CaseInsensitive) == 0
                    || (item->kind() == bar::ToolKind::Menu && item->isEnabled()
                        && item->menuEntries().contains(tool->id())))
                    placed = true;
            }
        }
        if (!placed)
            return std::string("the tool ") + id + " is in no band or menu the user sees";
        if (QApplication::activeModalWidget())
            return std::string("a modal window is in front of the tool ") + id;
        return {};
    }

    void click(const char *id)
    {
        const std::string why = whyNotClickable(id);
        ASSERT_TRUE(why.empty()) << why;
        m_frame->commandBar().notifyToolClick(QString::fromUtf8(id));
        QCoreApplication::processEvents();
    }

    bool reachable(const char *id) { return whyNotClickable(id).empty(); }

    SheetWindow &sheetWindow()
    {
        SheetWindow *window = m_frame->activeSheetWindow();
        if (!window)
            throw std::runtime_error("no sheet window is active");
        return *window;
    }

    sheet::SheetView &grid() { return sheetWindow().SS(); }
    QString shown(int row, int column) { return grid().workbook()->text(grid().sheet(), row, column); }

    QPoint centreOf(int row, int column)
    {
        sheet::SheetView &view = grid();
        if (!view.rangeToTwips({row, column, row, column}).shown) {
            view.setTopLeft(std::max(1, row - 2), std::max(1, column - 1));
            QCoreApplication::processEvents();
        }
        const sheet::RangeRect rect = view.rangeToTwips({row, column, row, column});
        return {(rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15};
    }

    void clickCell(int row, int column, bool shift = false)
    {
        grid().setFocus();
        const QPoint at = centreOf(row, column);
        QTest::mouseMove(grid().viewport(), at);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }

    void doubleClickCell(int row, int column)
    {
        clickCell(row, column);
        QTest::mouseDClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row, column));
        QCoreApplication::processEvents();
    }

    void clickRowHeading(int row, bool shift = false)
    {
        grid().setFocus();
        if (!grid().rangeToTwips({row, 1, row, 1}).shown) {
            grid().setTopLeft(std::max(1, row - 2), grid().leftColumn());
            QCoreApplication::processEvents();
        }
        const sheet::RangeRect rect = grid().rangeToTwips({row, grid().leftColumn(), row, grid().leftColumn()});
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          QPoint(2, (rect.top + rect.height / 2) / 15));
        QCoreApplication::processEvents();
    }

    void clickColumnHeading(int column, bool shift = false)
    {
        grid().setFocus();
        if (!grid().rangeToTwips({grid().topRow(), column, grid().topRow(), column}).shown) {
            grid().setTopLeft(grid().topRow(), std::max(1, column - 1));
            QCoreApplication::processEvents();
        }
        const sheet::RangeRect rect = grid().rangeToTwips({grid().topRow(), column, grid().topRow(), column});
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          QPoint((rect.left + rect.width / 2) / 15, 2));
        QCoreApplication::processEvents();
    }

    void rightClickCell(int row, int column)
    {
        const QPoint at = centreOf(row, column);
        QTest::mouseClick(grid().viewport(), Qt::RightButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }

    void typeInto(int row, int column, const QString &text, bool enter = false)
    {
        clickCell(row, column);
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(&grid(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, &grid(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        if (enter)
            QTest::keyClick(&grid(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // What the user does in the next modal window.
    void inNextModalWindow(std::function<void(QWidget &)> act)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, poll] {
            if (QWidget *window = QApplication::activeModalWidget()) {
                *poll = {};
                act(*window);
            } else {
                QTimer::singleShot(10, *poll);
            }
        };
        QTimer::singleShot(0, *poll);
    }

    // The answer to the next paste-special question: the option `option`
    // ("Option1_2" the formulas, "Option1_3" the values), then OK.
    void pasteSpecialWillBe(const char *option)
    {
        const QString name = QString::fromLatin1(option);
        inNextModalWindow([name](QWidget &dialog) {
            dialog.findChild<QRadioButton *>(name)->setChecked(true);
            dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        });
    }

    void chooseInList(const QString &text)
    {
        inNextModalWindow([text](QWidget &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
            const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
            if (!items.isEmpty())
                list->setCurrentItem(items.first());
            dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        });
    }

    void snapshot(const char *name)
    {
        if (m_shots.isEmpty() || !m_frame)
            return;
        QDir().mkpath(m_shots);
        m_frame->grab().save(m_shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    int openWindows() { return int(m_frame->sheetWindows().size()); }

    TestFolders m_folders;
    StoryPrompts m_prompts;
    UserPrompts *m_previous = nullptr;
    QPointer<MainFrame> m_frame;
    QString m_shots;
};

TEST_F(ConversionStory, AClientsBillIsPreparedMarkedHeadedPastedSavedAndReopenedAsLeft)
{
    const QString bill = clientBill();
    start();
    // Without a sheet: only the file and help menus.
    EXPECT_FALSE(reachable("ID_Edition"));
    EXPECT_FALSE(reachable("ID_Save"));
    EXPECT_FALSE(reachable("ID_Bold"));

    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1) << m_prompts.messageTexts().join('|').toStdString();
    snapshot("conversion-prepared");
    // Prepared: the data from I3, the headings in I2 to N2, the fixed area labelled.
    EXPECT_EQ(shown(3, 9), QString::fromUtf8("Réf."));
    EXPECT_EQ(shown(4, 10), QStringLiteral("Ouvrage 2"));
    EXPECT_EQ(shown(13, 12), QStringLiteral("22"));
    EXPECT_EQ(shown(1, 1), msg(4955));
    EXPECT_EQ(shown(2, 8), msg(3559));
    const QStringList headings{msg(5801), msg(4442), msg(6605), msg(5558), msg(5469), msg(5465), msg(751)};
    for (int n = 0; n < headings.size(); ++n)
        EXPECT_EQ(shown(2, 9 + n), headings[n]) << "column " << 9 + n;
    // Dressed: the key column yellow, the fixed area locked, the bar for a sheet.
    EXPECT_EQ(grid().workbook()->format(1, 5, 8).patternForeground, kRowKeyYellow);
    EXPECT_TRUE(grid().workbook()->isSheetProtected(1));
    EXPECT_TRUE(reachable("ID_Edition"));
    EXPECT_TRUE(reachable("ID_Bold"));
    EXPECT_TRUE(reachable("ID_MettreàjourfichierVazuziv"));

    // Markers: "x" in B5, "t" in C7; a second "x" on row 5 moves its marker.
    typeInto(5, 2, QStringLiteral("x"));
    EXPECT_EQ(shown(5, 2), QStringLiteral("X"));
    EXPECT_FALSE(grid().isEditing());
    typeInto(7, 3, QStringLiteral("t"));
    EXPECT_EQ(shown(7, 3), QStringLiteral("T"));
    typeInto(6, 4, QStringLiteral("x"));
    typeInto(6, 2, QStringLiteral("x"));
    EXPECT_EQ(shown(6, 4), QString());
    EXPECT_EQ(shown(6, 2), QStringLiteral("X"));
    // A key that is no marker starts no edit in the fixed area.
    typeInto(8, 8, QStringLiteral("-"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(shown(8, 8), QString());

    // "Quantité" for K2 from the list: it leaves L2.
    chooseInList(msg(5558));
    typeInto(2, 11, QStringLiteral("q"));
    EXPECT_EQ(shown(2, 11), msg(5558));
    EXPECT_EQ(shown(2, 12), QString());

    // A double click on H2 asks whether the sheet becomes a minute sheet: No.
    m_prompts.queueAnswer(MessageAnswer::No);
    doubleClickCell(2, 8);
    ASSERT_FALSE(m_prompts.messageTexts().isEmpty());
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(4109) + QStringLiteral("\r\r") + msg(2666));
    EXPECT_EQ(shown(2, 8), msg(3559));
    EXPECT_TRUE(reachable("ID_RenseigneràpartirdeVazuziv"));

    // Values of a copied block pasted further down (always a paste special).
    clickCell(3, 12);
    clickCell(4, 13, true);
    click("ID_Copy");
    clickCell(11, 12);
    pasteSpecialWillBe("Option1_3");
    click("ID_Paste");
    EXPECT_EQ(shown(11, 12), shown(3, 12));
    EXPECT_EQ(grid().workbook()->number(1, 12, 13), 10.5);
    EXPECT_TRUE(grid().workbook()->hasFormula(1, 12, 14)) << "the formulas outside the block stay";

    // A formula pasted as a formula follows its new row.
    clickCell(5, 14);
    click("ID_Copy");
    clickCell(11, 14);
    pasteSpecialWillBe("Option1_2");
    click("ID_Paste");
    EXPECT_EQ(grid().workbook()->formula(1, 11, 14), QStringLiteral("L11*M11"));
    // Locked cells take no paste: the key column.
    clickCell(5, 14);
    click("ID_Copy");
    clickCell(9, 8);
    pasteSpecialWillBe("Option1_3");
    click("ID_Paste");
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(3376));
    EXPECT_EQ(shown(9, 8), QString());

    // Whole rows 2 to 4 may not go: the heading rows.
    clickRowHeading(2);
    clickRowHeading(4, true);
    const qsizetype before = m_prompts.messageTexts().size();
    click("ID_Détruire");
    ASSERT_EQ(m_prompts.messageTexts().size(), before + 1);
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(5119));
    EXPECT_EQ(shown(3, 9), QString::fromUtf8("Réf."));
    snapshot("conversion-marked");

    // Saved as "Bordereau conv.xlsx" and closed: no question.
    const QString converted = m_folders.data() + QStringLiteral("Bordereau conv.xlsx");
    m_prompts.queueFile(converted);
    click("ID_SAVE_AS");
    ASSERT_TRUE(QFile::exists(converted));
    EXPECT_EQ(sheetWindow().windowTitle(), converted);
    const qsizetype asked = m_prompts.messageTexts().size();
    click("ID_Fermer");
    QCoreApplication::processEvents();
    EXPECT_EQ(openWindows(), 0);
    EXPECT_EQ(m_prompts.messageTexts().size(), asked) << m_prompts.messageTexts().join('|').toStdString();
    EXPECT_FALSE(reachable("ID_Edition")) << "the bar is back to no sheet";

    // Reopened: as left, and not prepared a second time.
    m_prompts.queueFile(converted);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(shown(5, 2), QStringLiteral("X"));
    EXPECT_EQ(shown(7, 3), QStringLiteral("T"));
    EXPECT_EQ(shown(6, 2), QStringLiteral("X"));
    EXPECT_EQ(shown(2, 11), msg(5558));
    EXPECT_EQ(shown(2, 12), QString());
    EXPECT_EQ(shown(2, 9), msg(5801));
    EXPECT_EQ(shown(11, 12), QString::fromUtf8("Qté"));
    EXPECT_EQ(shown(3, 9), QString::fromUtf8("Réf.")) << "not moved again";
    EXPECT_EQ(shown(1, 1), msg(4955));
    EXPECT_EQ(shown(3, 17), QString());

    // Two windows side by side: the client's bill beside the converted one.
    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 2);
    click("ID_Vertical");
    const QList<QMdiSubWindow *> windows = m_frame->area().subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->isVisible() && windows[1]->isVisible());
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
    EXPECT_EQ(windows[0]->geometry().top(), windows[1]->geometry().top());
    snapshot("conversion-side-by-side");
}

TEST_F(ConversionStory, TheCloseQuestionKeepsTheWorkUnlessTheUserLetsItGo)
{
    const QString bill = clientBill();
    start();
    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    typeInto(5, 2, QStringLiteral("x"));

    // Cancel: the window stays.
    m_prompts.queueAnswer(MessageAnswer::Cancel);
    click("ID_Fermer");
    EXPECT_EQ(openWindows(), 1);
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(6805) + QLatin1Char(' ') + bill + QStringLiteral(" ?"));

    // Yes, but the file cannot be written (a folder took its name): the
    // window stays with its work and the old file is not lost.
    QFile::rename(bill, bill + QStringLiteral(".kept"));
    QDir().mkpath(bill);
    m_prompts.queueAnswer(MessageAnswer::Yes);
    click("ID_Fermer");
    EXPECT_EQ(openWindows(), 1);
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(9666).arg(bill));
    EXPECT_EQ(sheetWindow().windowTitle(), bill) << "the window keeps its name";
    QDir(bill).removeRecursively();
    QFile::rename(bill + QStringLiteral(".kept"), bill);

    // Yes: saved, closed.
    m_prompts.queueAnswer(MessageAnswer::Yes);
    click("ID_Fermer");
    EXPECT_EQ(openWindows(), 0);
    sheet::Workbook saved;
    ASSERT_EQ(saved.read(bill), sheet::SheetError::None);
    EXPECT_EQ(saved.text(1, 5, 2), QStringLiteral("X"));

    // No: closed, nothing written.
    m_prompts.queueFile(bill);
    click("ID_Open");
    typeInto(6, 3, QStringLiteral("x"));
    m_prompts.queueAnswer(MessageAnswer::No);
    click("ID_Fermer");
    EXPECT_EQ(openWindows(), 0);
    ASSERT_EQ(saved.read(bill), sheet::SheetError::None);
    EXPECT_EQ(saved.text(1, 6, 3), QString());

    // Quitting with a cancelled question keeps the program and its windows.
    m_prompts.queueFile(bill);
    click("ID_Open");
    typeInto(6, 3, QStringLiteral("x"));
    m_prompts.queueAnswer(MessageAnswer::Cancel);
    click("ID_Exit");
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(openWindows(), 1);
}

TEST_F(ConversionStory, TheKindSwitchMakesAMinuteSheetAndTheCommandBarKeepsItsLayout)
{
    const QString bill = clientBill();
    start();
    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    typeInto(5, 2, QStringLiteral("x"));
    m_prompts.queueAnswer(MessageAnswer::Yes);
    typeInto(2, 8, QStringLiteral("m"));
    EXPECT_EQ(shown(2, 8), msg(2123));
    EXPECT_EQ(shown(2, 13), QString()) << "selling prices are no minute heading";
    EXPECT_FALSE(reachable("ID_MettreàjourfichierVazuziv"));
    // Column H takes the detail marks now.
    typeInto(6, 8, QStringLiteral("x"));
    EXPECT_EQ(shown(6, 8), QStringLiteral("X"));

    // The formatting band moved to the left: the next start shows it there.
    QToolBar *band = m_frame->commandBarView().toolBar(QStringLiteral("Conversion"));
    ASSERT_NE(band, nullptr);
    m_frame->addToolBar(Qt::LeftToolBarArea, band);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(commandBarLayoutPath()));
    EXPECT_EQ(m_frame->commandBar().band(QStringLiteral("Conversion"))->dockArea(), bar::DockArea::Left);
    m_prompts.queueAnswer(MessageAnswer::No);
    click("ID_Exit");
    QCoreApplication::processEvents();
    delete m_frame.data();

    start();
    EXPECT_EQ(m_frame->commandBar().band(QStringLiteral("Conversion"))->dockArea(), bar::DockArea::Left);
}

TEST_F(ConversionStory, TheSplashGoesAtTheFirstCommandAndTheSumsToolSaysWhereTheSumsAre)
{
    // Started with a file name on the command line: no splash.
    EXPECT_FALSE(showStartSplash({QStringLiteral("Bordereau.xlsx")}));
    // Started without: the splash shows the program's name until the first command.
    const QPointer<Presentation> splash = showStartSplash({});
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->programName(), QStringLiteral("Conversion de feuilles de calcul"));
    start();
    snapshot("splash-at-start");
    click("ID_SommePRPV");
    QTRY_VERIFY(!splash);
    ASSERT_EQ(m_prompts.messageTexts().size(), 1);
    EXPECT_EQ(m_prompts.messageTexts().constLast(), msg(9720));

    // A splash left alone goes by its own timer.
    const QPointer<Presentation> again = showStartSplash({QStringLiteral("  ")});
    ASSERT_TRUE(again);
    QTRY_VERIFY_WITH_TIMEOUT(!again, 5000);
}

TEST_F(ConversionStory, TheBarIsCustomisedFromItsContextMenuAndStaysSoAtTheNextStart)
{
    const QString bill = clientBill();
    start();
    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    const QString cut = listedCaption(m_frame->commandBar().tool(QStringLiteral("ID_Cut"))->caption());

    // Large icons chosen, then "Couper" hidden in the list of visible tools.
    bool customised = false, listed = false;
    inNextModalWindow([&](QWidget &customize) {
        customised = true;
        for (QCheckBox *box : customize.findChildren<QCheckBox *>())
            if (box->text() == msg(265))
                box->click();
        inNextModalWindow([&](QWidget &perso) {
            listed = true;
            QTreeWidget *shown = perso.findChildren<QTreeWidget *>().value(0);
            const QList<QTreeWidgetItem *> items = shown->findItems(cut, Qt::MatchExactly);
            if (items.isEmpty())
                return;
            shown->clearSelection();
            items.first()->setSelected(true);
            QFocusEvent focus(QEvent::FocusIn);
            QApplication::sendEvent(shown, &focus);
            for (QPushButton *button : perso.findChildren<QPushButton *>())
                if (button->text() == msg(598))
                    button->click();
            m_prompts.queueAnswer(MessageAnswer::Yes);
            for (QPushButton *button : perso.findChildren<QPushButton *>())
                if (button->text() == msg(244))
                    button->click();
        });
        for (QPushButton *button : customize.findChildren<QPushButton *>())
            if (button->text() == msg(355))
                button->click();
    });
    // The bars' context menu, as a right click on them opens it.
    const QPointer<QMenu> menu = m_frame->createPopupMenu();
    ASSERT_TRUE(menu);
    QAction *customize = menu->findChild<QAction *>(QStringLiteral("ID_Personnaliser"));
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->text(), QStringLiteral("Personnaliser..."));
    customize->trigger();
    QTRY_VERIFY(customised && listed && !QApplication::activeModalWidget());
    delete menu.data();
    EXPECT_FALSE(reachable("ID_Cut")) << "hidden by the user";
    EXPECT_TRUE(reachable("ID_Copy"));
    EXPECT_TRUE(m_frame->commandBar().settings().largeIcons);
    snapshot("bar-customised");

    // The next start: the same bar, even once a sheet is open.
    m_prompts.queueAnswer(MessageAnswer::No);
    click("ID_Exit");
    delete m_frame.data();
    start();
    EXPECT_TRUE(m_frame->commandBar().settings().largeIcons);
    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_FALSE(reachable("ID_Cut"));
    EXPECT_TRUE(reachable("ID_Paste"));
}

TEST_F(ConversionStory, WholeRowsAndColumnsGoInAndOutButNothingIsPushedOffTheSheet)
{
    // The client's note ends up in column IU (255) once the sheet is prepared.
    const QString bill = clientBill(10, QStringLiteral("voir annexe"));
    start();
    m_prompts.queueFile(bill);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    ASSERT_EQ(shown(13, 255), QStringLiteral("voir annexe"));

    // Three whole columns before L: they would push the note off the sheet.
    clickColumnHeading(12);
    clickColumnHeading(14, true);
    ASSERT_EQ(grid().selection(), (sheet::Area{1, 12, 65536, 14}));
    click("ID_Insérer");
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(9660));
    EXPECT_EQ(shown(13, 255), QStringLiteral("voir annexe"));
    EXPECT_EQ(shown(3, 12), QString::fromUtf8("Qté")) << "nothing moved";

    // Column L deleted: the note moves to IT, the quantities go.
    clickColumnHeading(12);
    click("ID_Détruire");
    EXPECT_EQ(shown(13, 254), QStringLiteral("voir annexe"));
    EXPECT_EQ(shown(3, 12), QStringLiteral("P.U."));
    // One column inserted at L: IV was empty, the note goes back to IU.
    clickColumnHeading(12);
    click("ID_Insérer");
    EXPECT_EQ(shown(13, 255), QStringLiteral("voir annexe"));
    EXPECT_EQ(shown(3, 12), QString());
    EXPECT_EQ(shown(2, 12), QString());

    // Two whole rows before row 5: empty, and the user types into them.
    clickRowHeading(5);
    clickRowHeading(6, true);
    click("ID_Insérer");
    EXPECT_EQ(shown(7, 10), QStringLiteral("Ouvrage 3"));
    typeInto(5, 10, QStringLiteral("Nouvel ouvrage"), true);
    EXPECT_EQ(shown(5, 10), QStringLiteral("Nouvel ouvrage"));
    // A few cells are no whole rows or columns.
    clickCell(8, 9);
    clickCell(9, 10, true);
    click("ID_Détruire");
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(1436));

    // The protection of cells spanning the key column is not the user's to change.
    clickColumnHeading(7);
    clickColumnHeading(9, true);
    click("ID_Protectiondescellules");
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(3192));

    // A right click tells about the cell under the pointer.
    rightClickCell(9, 13);
    EXPECT_EQ(m_prompts.messageTexts().last(),
              msg(9670) + QStringLiteral("M9\n") + msg(9671) + QStringLiteral(" 10.5\n") + msg(9672)
                  + QStringLiteral("General\n") + msg(9673) + QStringLiteral("\n") + msg(9674) + QStringLiteral("\n")
                  + msg(9675) + QStringLiteral("\n") + msg(9676) + msg(9678) + QStringLiteral("\n"));

    // Delete clears the values and leaves the formats.
    clickCell(9, 13);
    click("ID_Currency");
    QTest::keyClick(&grid(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(9, 13), QString());
    EXPECT_EQ(grid().workbook()->format(1, 9, 13).numberFormat, QString::fromUtf8("#,##0.00 \"€\""));

    // The zoom combo: its last entry.
    bar::Tool *zoom = m_frame->commandBar().tool(QStringLiteral("ID_Zoom..."));
    ASSERT_EQ(zoom->listCount(), 21);
    EXPECT_EQ(zoom->listEntry(0), QStringLiteral(" 50 %"));
    m_frame->commandBar().notifyComboChange(QStringLiteral("ID_Zoom..."), 20);
    EXPECT_EQ(grid().viewScale(), 150);
    snapshot("conversion-rows-columns");
}

TEST_F(ConversionStory, AWorkbookOfSeveralSheetsAsksForOneAndAnUnreadableFileForWhatToKeep)
{
    // The client's workbook: a cover sheet and two lots.
    sheet::Workbook lots;
    lots.insertSheets(2, 2);
    lots.setSheetName(1, QStringLiteral("Garde"));
    lots.setSheetName(2, QStringLiteral("Lot 1"));
    lots.setSheetName(3, QStringLiteral("Lot 2"));
    lots.setText(1, 1, 1, QStringLiteral("Résidence Les Tilleuls"));
    lots.setText(3, 1, 1, QStringLiteral("2.1"));
    lots.setText(3, 1, 2, QStringLiteral("Carrelage"));
    const QString path = m_folders.data() + QStringLiteral("Lots.vts");
    ASSERT_EQ(lots.write(path), sheet::SheetError::None);
    start();

    // The choice left: no window, no question.
    m_prompts.queueFile(path);
    inNextModalWindow([](QWidget &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("Command2"))->click(); });
    click("ID_Open");
    EXPECT_EQ(openWindows(), 0);
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty());

    // "Lot 2" chosen: that sheet is the one prepared and shown.
    m_prompts.queueFile(path);
    QStringList offered;
    inNextModalWindow([&offered](QWidget &dialog) {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        for (int n = 0; n < list->count(); ++n)
            offered << list->item(n)->text();
        list->setCurrentRow(2);
        dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(offered, (QStringList{"Garde", "Lot 1", "Lot 2"}));
    EXPECT_EQ(grid().sheet(), 3);
    EXPECT_EQ(shown(3, 10), QStringLiteral("Carrelage"));
    EXPECT_EQ(shown(2, 8), msg(3559));
    EXPECT_EQ(grid().workbook()->text(1, 1, 1), QStringLiteral("Résidence Les Tilleuls")) << "the cover stays";

    // The printer set-up comes and goes without changing anything.
    QString setUpTitle;
    inNextModalWindow([&setUpTitle](QWidget &dialog) {
        setUpTitle = dialog.windowTitle();
        if (auto *asked = qobject_cast<QDialog *>(&dialog))
            asked->reject();
    });
    click("ID_Configurerl'imprimante");
    EXPECT_EQ(setUpTitle, QStringLiteral("Configurer l'imprimante"));
    EXPECT_EQ(m_frame->printerName(), QString());

    // With formulas allowed, the fixed area takes an edit.
    typeInto(3, 2, QStringLiteral("-"));
    EXPECT_FALSE(grid().isEditing());
    click("ID_AllowFormulas");
    typeInto(3, 2, QStringLiteral("-"));
    EXPECT_TRUE(grid().isEditing());
    QTest::keyClick(&grid(), Qt::Key_Escape);
    click("ID_AllowFormulas");

    // A minute sheet saved and opened again is not prepared again, and the
    // estimate tools stay off for it.
    m_prompts.queueAnswer(MessageAnswer::Yes);
    typeInto(2, 8, QStringLiteral("m"));
    click("ID_Save");
    m_prompts.queueAnswer(MessageAnswer::No);
    click("ID_Fermer");
    ASSERT_EQ(openWindows(), 0);
    m_prompts.queueFile(path);
    chooseInList(QStringLiteral("Lot 2"));
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(shown(2, 8), msg(2123));
    EXPECT_EQ(shown(3, 10), QStringLiteral("Carrelage"));
    EXPECT_FALSE(reachable("ID_MettreàjourfichierVazuziv"));
    EXPECT_FALSE(reachable("ID_RenseigneràpartirdeVazuziv"));
    EXPECT_EQ(grid().workbook()->format(3, 3, 8).patternForeground, kMinuteYellow);

    // A damaged file: the user is asked whether to keep what could be read; No.
    const QString damaged = m_folders.data() + QStringLiteral("Abimé.xlsx");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 not a workbook");
    file.close();
    m_prompts.queueFile(damaged);
    m_prompts.queueAnswer(MessageAnswer::No);
    click("ID_Open");
    EXPECT_EQ(openWindows(), 1);
    EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(3726))) << m_prompts.messageTexts().last().toStdString();
    EXPECT_TRUE(m_prompts.messageTexts().last().endsWith(damaged + QStringLiteral(" ?")));
}

TEST_F(ConversionStory, AnOpenDocumentBillIsSavedAsAnXlsxOfItsName)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice makes the client's .ods here; it is not installed";
    const QString bill = clientBill();
    QProcess convert;
    convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("ods"),
                           QStringLiteral("--outdir"), m_folders.data(), bill});
    ASSERT_TRUE(convert.waitForFinished(180000) && convert.exitCode() == 0);
    const QString ods = m_folders.data() + QStringLiteral("Bordereau.ods");
    QFile::remove(bill);
    QFile original(ods);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    start();
    m_prompts.queueFile(ods);
    click("ID_Open");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(shown(4, 10), QStringLiteral("Ouvrage 2"));
    typeInto(5, 2, QStringLiteral("x"));
    // "Enregistrer" asks for a name, proposing the .xlsx of the same name.
    m_prompts.queueFile(m_folders.data() + QStringLiteral("Bordereau.ods"));
    click("ID_Save");
    ASSERT_FALSE(m_prompts.saveRequests.isEmpty());
    EXPECT_EQ(m_prompts.saveRequests.last().fileName, QStringLiteral("Bordereau.xlsx"));
    EXPECT_EQ(sheetWindow().windowTitle(), bill);
    sheet::Workbook saved;
    ASSERT_EQ(saved.read(bill), sheet::SheetError::None);
    EXPECT_EQ(saved.text(1, 5, 2), QStringLiteral("X"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before) << "the client's .ods stays as it was";

    // The same bill as an old ".xls": read by the reader of its own and prepared alike.
    QProcess older;
    older.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
                         QStringLiteral("--outdir"), m_folders.temp(), ods});
    ASSERT_TRUE(older.waitForFinished(180000) && older.exitCode() == 0);
    m_prompts.queueFile(m_folders.temp() + QStringLiteral("Bordereau.xls"));
    click("ID_Open");
    ASSERT_EQ(openWindows(), 2) << m_prompts.messageTexts().join('|').toStdString();
    EXPECT_EQ(shown(4, 10), QStringLiteral("Ouvrage 2"));
    EXPECT_EQ(shown(2, 9), msg(5801));
}

} // namespace
} // namespace kz::conversion
