// A contractor turns a client's bill of quantities into an estimate with the
// conversion program KZ6Conv and prices it in the main program: both
// programs' real windows, driven as he drives them.

#include "story.h"

#include "conversion/core/conversion_sheet.h"
#include "conversion/window/main_frame.h"
#include "conversion/window/sheet_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace kz {
namespace {

// Drives the conversion window and the main program in one process, so that a bill goes from
// spreadsheet to conversion sheet to estimate and back. File names and answers are queued in
// m_prompts, and handlers for dialogs are armed, before the click or key that needs them, because
// that call may not return until the dialog is closed. The helpers act on the frame held in
// m_conversion, so startConversion must run first, and a sheet must be open before its cells are
// read or marked. Files and keys made by one step of a test are the input of the next, so the
// steps cannot be reordered.
class ConversionEstimateStory : public Story
{
protected:
    void TearDown() override
    {
        // The pointer is null when a test failed before startConversion, and there is then nothing
        // to close.
        if (m_conversion) {
            // Closing may ask about sheets with changes. The answers are queued ahead, ten being
            // more than these tests should need, so that the teardown does not stop on a question.
            for (int i = 0; i < 10; ++i)
                m_prompts->queueAnswer(MessageAnswer::No);
            m_conversion->CloseAllAndQuit();
            // The QPointer is read again after the close: if the frame was destroyed by then it
            // gives null, and deleting null does nothing.
            delete m_conversion.data();
        }
        // The base teardown comes last because the close above still uses m_prompts, which the
        // base class provides.
        Story::TearDown();
    }

    // The client's bill "Bordereau.xlsx": a heading row and three priced works.
    QString clientBill()
    {
        // Row 1 takes the headings and rows 2 to 4 the works, so work n of the array lands in row
        // n + 2.
        sheet::Workbook bill;
        const char *headings[] = {"Réf.", "Désignation", "U", "Qté"};
        for (int column = 1; column <= 4; ++column)
            bill.setText(1, 1, column, QString::fromUtf8(headings[column - 1]));
        const char *works[][4] = {{"1.1", "Terrassement en pleine masse", "m3", "12"},
                                  {"1.2", "Semelles de fondation", "m3", "8"},
                                  {"1.3", "Maçonnerie de parpaings", "m2", "30"}};
        for (int n = 0; n < 3; ++n) {
            for (int column = 1; column <= 3; ++column)
                bill.setText(1, n + 2, column, QString::fromUtf8(works[n][column - 1]));
            // The quantity is written as a number, not as text: "12" becomes 12.0, which the later
            // comparisons of quantities rely on.
            bill.setNumber(1, n + 2, 4, QString::fromLatin1(works[n][3]).toDouble());
        }
        const QString path = dataFile(QStringLiteral("Bordereau.xlsx"));
        // EXPECT is used because the function returns a value; the ASSERT macros return without
        // one and compile only in void functions.
        EXPECT_EQ(bill.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
        return path;
    }

    conversion::MainFrame &startConversion()
    {
        // The frame has no parent, so the fixture owns it and TearDown deletes it.
        m_conversion = new conversion::MainFrame;
        m_conversion->resize(1200, 800);
        m_conversion->show();
        // Lets the pending show and layout events run, so that the first click meets a window that
        // is already laid out.
        QCoreApplication::processEvents();
        return *m_conversion;
    }

    // The default argument is evaluated at the call, so a failure is reported at the line of the
    // test that clicked and not in this helper.
    void clickConversion(const char *id, std::source_location where = std::source_location::current())
    {
        bar::Tool *tool = m_conversion->commandBar().tool(QString::fromUtf8(id));
        // A tool that is missing, hidden or disabled cannot be clicked, nor can one behind a modal
        // window. notifyToolClick is called directly, without the mouse, so these conditions have
        // to be checked here. The failure is not fatal: the test goes on without the click.
        if (!tool || !tool->isVisible() || !tool->isEnabled() || QApplication::activeModalWidget()) {
            ADD_FAILURE_AT(where.file_name(), int(where.line())) << "the user cannot click " << id;
            return;
        }
        m_conversion->commandBar().notifyToolClick(QString::fromUtf8(id));
        QCoreApplication::processEvents();
    }

    // Dereferences the active window without a check, so a test first asserts that opening the
    // bill gave one.
    conversion::SheetWindow &sheetWindow() { return *m_conversion->activeSheetWindow(); }
    QString sheetText(int row, int column)
    {
        return sheetWindow().book().text(sheetWindow().currentSheet(), row, column);
    }

    // Types a marker into the cell as the user does: a click, the key.
    void mark(int row, int column, char key)
    {
        sheet::SheetView &grid = sheetWindow().SS();
        // The range is given as top, left, bottom, right; repeating the cell selects it alone.
        grid.setSelection({row, column, row, column});
        grid.setFocus();
        QTest::keyClick(&grid, key);
        QCoreApplication::processEvents();
    }

    // Clicks the heading of a row of the sheet window, which takes the whole row.
    void clickRowHeading(int row)
    {
        sheet::SheetView &grid = sheetWindow().SS();
        grid.setFocus();
        // Only the vertical position of this rectangle is used, so the leftmost column on view
        // serves as well as another and needs no scrolling.
        const sheet::RangeRect rect = grid.rangeToTwips({row, grid.leftColumn(), row, grid.leftColumn()});
        // The rectangle is in twips and the mouse in pixels, at 15 twips to a pixel (1440 per inch
        // over 96). A row with top 600 and height 300 is clicked at (600 + 150) / 15 = 50. An x of
        // 2 falls in the strip of row headings at the left edge.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, (rect.top + rect.height / 2) / 15));
        QCoreApplication::processEvents();
    }

    // What the user does in the window named `name` once it shows (a window
    // that waits without being modal).
    void whenWindowShows(const char *name, std::function<void(QWidget &)> act)
    {
        // The function has to name itself to be scheduled again, so it lives behind a shared
        // pointer that its own closure also holds.
        auto poll = std::make_shared<std::function<void()>>();
        const QString wanted = QString::fromLatin1(name);
        *poll = [act, poll, wanted] {
            // Top-level windows are searched because a window that is not modal does not appear as
            // activeModalWidget.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->objectName() == wanted && window->isVisible()) {
                    *poll = {};
                    // The stored function was emptied just before, which breaks the cycle of the
                    // closure holding itself. The copy the timer is running keeps `act` alive
                    // meanwhile, and as nothing is scheduled again `act` cannot run twice.
                    act(*window);
                    return;
                }
            // Not there yet: looks again in 10 ms, leaving the event loop free to open the window.
            QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(0, *poll);
    }

    // Saves a picture only when KZ_STORY_SHOTS names a folder, so an ordinary run writes none.
    void conversionSnapshot(const char *name)
    {
        const QString folder = qEnvironmentVariable("KZ_STORY_SHOTS");
        if (!folder.isEmpty() && m_conversion)
            m_conversion->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    // What the user does, and sees, the moment a window named `name` shows
    // (a window that does its work as soon as it is shown).
    void onEveryShow(const char *name, std::function<void(QWidget &)> act)
    {
        m_shown.push_back(std::make_unique<ShowWatch>(QString::fromLatin1(name), std::move(act)));
        qApp->installEventFilter(m_shown.back().get());
    }

    // An event filter placed on the application, which therefore sees the events of its objects
    // before they do; `act` runs before the window handles its own show event.
    struct ShowWatch : QObject
    {
        ShowWatch(QString wanted, std::function<void(QWidget &)> act) : name(std::move(wanted)), act(std::move(act)) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Objects that are not widgets pass here too, so isWidgetType is what makes the cast
            // below valid.
            if (event->type() == QEvent::Show && watched->objectName() == name && watched->isWidgetType())
                act(*static_cast<QWidget *>(watched));
            // False lets the event go on to the window, which would otherwise not get its show
            // event.
            return false;
        }
        QString name;
        std::function<void(QWidget &)> act;
    };

    // Becomes null by itself when the frame is destroyed, which TearDown relies on.
    QPointer<conversion::MainFrame> m_conversion;
    // The application keeps the address of each watch, so they are held by pointer: the vector may
    // grow without moving them. Destroying a watch also removes its filter.
    std::vector<std::unique_ptr<ShowWatch>> m_shown;
};

// Carries one estimate through its whole life: generated from the bill, priced and saved as an
// archive, read back into the sheet, updated after rows changed, and last an update that is
// cancelled.
TEST_F(ConversionEstimateStory, ABillBecomesAnEstimateThatTheMainProgramOpensAndPrices)
{
    startProgram();
    const QString bill = clientBill();
    startConversion();

    // The bill opened and prepared as a conversion sheet, a task marked on each work.
    m_prompts->queueFile(bill);
    // The bill lands two rows lower in the conversion sheet: its heading row 1 becomes row 3 and
    // its works, rows 2 to 4, become rows 4 to 6.
    clickConversion("ID_Open");
    ASSERT_TRUE(m_conversion->activeSheetWindow()) << m_prompts->messageTexts().join('|').toStdString();
    for (int row = 4; row <= 6; ++row)
        mark(row, 1, 'x');
    // The key typed was a small x, so a capital here shows that the sheet handled the key as a
    // marker and did not just enter the letter.
    ASSERT_EQ(sheetText(5, 1), QStringLiteral("X"));
    // The price columns headed from the list a heading cell offers.
    for (const auto &[column, heading] : {std::pair{13, 5469}, std::pair{14, 5465}}) {
        const QString wanted = msg(heading);
        // Armed before the key is typed, because the key opens the list and mark does not return
        // until the list is closed.
        inNextModalWindow([wanted](QWidget &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
            const QList<QListWidgetItem *> items = list->findItems(wanted, Qt::MatchExactly);
            // If the heading is not offered nothing is chosen, the dialog still closes, and the
            // comparison after mark reports it.
            if (!items.isEmpty())
                list->setCurrentItem(items.first());
            dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        });
        mark(2, column, 'p');
        ASSERT_EQ(sheetText(2, column), wanted);
    }
    const QString converted = dataFile(QStringLiteral("Bordereau conv.xlsx"));
    m_prompts->queueFile(converted);
    clickConversion("ID_SAVE_AS");
    ASSERT_TRUE(QFile::exists(converted));

    // What the windows that work on their own show while they work.
    QStringList zipWindows, progressShown, textShown;
    // One entry per show, as caption|Label2|Label3, so the list tells both how often the window
    // came and between which files it worked.
    onEveryShow("ZipUnzip", [&zipWindows](QWidget &window) {
        zipWindows << window.findChild<QLabel *>(QStringLiteral("OldFormCaption"))->text() + QLatin1Char('|')
                          + window.findChild<QLabel *>(QStringLiteral("Label2"))->text() + QLatin1Char('|')
                          + window.findChild<QLabel *>(QStringLiteral("Label3"))->text();
    });
    onEveryShow("DisplayEvolution", [&progressShown](QWidget &window) {
        for (QLabel *label : window.findChildren<QLabel *>())
            progressShown << label->text();
    });
    onEveryShow("ConvertForm", [&textShown](QWidget &window) {
        auto *shown = window.findChild<sheet::SheetView *>(QStringLiteral("F1Book1_0"));
        for (int column = 1; column <= 4; ++column)
            textShown << shown->workbook()->text(1, 1, column);
    });

    // Generate: one row per task, saved as "Ecole.DEV", the structure left free.
    const QString estimate = dataFile(QStringLiteral("Ecole.DEV"));
    // Shows that the question really came up: without it the handler might never run and the test
    // would not notice.
    bool asked = false;
    inNextModalWindow(
        [&asked](QWidget &dialog) {
            asked = true;
            dialog.findChild<QRadioButton *>(QStringLiteral("Option1_2"))->setChecked(true);
            dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        },
        "kz::conversion::HowManyLines");
    m_prompts->queueFile(estimate);
    m_prompts->queueAnswer(MessageAnswer::No);
    clickConversion("ID_GénérerfichierVazuziv");
    // Both conditions are needed, as the file may exist while a window of the generation is still
    // open.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(estimate) && !QApplication::activeModalWidget(); }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(asked) << "the rows of a task's text were asked";
    // The comparison is with exactly four texts, so it also requires the window to have shown
    // once.
    EXPECT_EQ(textShown, (QStringList{msg(7563).trimmed(), msg(4441), msg(6605), msg(5558)}))
        << "the window shows the text of the task being written under its headings";
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4078) + QLatin1Char(' ') + estimate + QLatin1Char(' ') + msg(775)
                                                    + QStringLiteral("\r\r") + msg(6951) + QStringLiteral("\r\r")
                                                    + msg(1119));
    // The keys in column H, the estimate's path in H1.
    EXPECT_EQ(sheetText(1, conversion::kKeyColumn), estimate);
    // The numbers run on down the sheet from the root: the heading row has 00001, so the three
    // works get 00002 to 00004.
    EXPECT_EQ(sheetText(4, conversion::kKeyColumn), QStringLiteral("1x00002"));
    EXPECT_EQ(sheetText(5, conversion::kKeyColumn), QStringLiteral("1x00003"));
    EXPECT_EQ(sheetText(6, conversion::kKeyColumn), QStringLiteral("1x00004"));
    EXPECT_EQ(sheetText(3, conversion::kKeyColumn), QStringLiteral("0x00001")) << "the heading row is the root";
    // No file with the .partial suffix may remain beside the finished estimate.
    EXPECT_FALSE(QFile::exists(estimate + QStringLiteral(".partial")));
    conversionSnapshot("conversion-generated");
    clickConversion("ID_Save");

    // The main program opens it: three tasks with their texts and quantities.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(estimate, QStringLiteral("1.2")));
    click("ID_Gestionnairedeposte");
    const QStringList outline = treeOutline();
    EXPECT_TRUE(outline.join('|').contains(QStringLiteral("1.1"))) << outline.join('|').toStdString();
    EXPECT_EQ(rowOfTask(QStringLiteral("1.2")), rowOfTask(QStringLiteral("1.1")) + 1);
    EXPECT_EQ(rowOfTask(QStringLiteral("1.3")), rowOfTask(QStringLiteral("1.1")) + 2);
    snapshot("conversion-estimate-opened");

    // A price typed in a minute, saved, closed, reopened: it stayed.
    ASSERT_NO_FATAL_FAILURE(priceByMinute(QStringLiteral("1.2"), "Béton de propreté", "8", "95"));
    const QString archive = dataFile(QStringLiteral("Ecole.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    // Rows without a label are left out and the rest sorted by index, so tasks[1] is work 1.2 and
    // tasks[2] is work 1.3.
    const QList<QStringList> tasks = archiveRows(
        archive, QStringLiteral("SELECT WPRLabel, WPRQuantity, WPRThirdLines, WPRLineInExcel FROM WordProc "
                                "WHERE WPRLabel <> '' ORDER BY WPRIndex"));
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[1].value(0), QStringLiteral("1.2"));
    EXPECT_DOUBLE_EQ(tasks[1].value(1).toDouble(), 8);
    EXPECT_TRUE(tasks[1].value(2).startsWith(QStringLiteral("Semelles de fondation")));
    EXPECT_EQ(tasks[2].value(3).toInt(), 100004);
    const QList<QStringList> lines = archiveRows(
        archive, QStringLiteral("SELECT PricePerUnit FROM Minute WHERE Description = 'Béton de propreté'"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines.first().value(0).toDouble(), 95);
    // The selling prices calculated, the estimate saved.
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    click("ID_Save");
    snapshot("conversion-estimate-priced");
    // Read while the main program still shows the estimate: entries 1 and 2 are the unit and total
    // prices that the sheet must receive below.
    const QStringList prices = pricesShown(QStringLiteral("1.2"));
    ASSERT_EQ(prices.size(), 3);

    // Back in KZ6Conv: the sheet filled from the archive with everything offered.
    bool chose = false;
    inNextModalWindow(
        [&chose](QWidget &dialog) {
            chose = true;
            dialog.findChild<QPushButton *>(QStringLiteral("Command1_0"))->click();
        },
        "kz::conversion::RefreshWhat");
    m_prompts->queueFile(archive);
    // The count of messages before the click; an unchanged count afterwards means that the fill
    // reported nothing.
    const qsizetype told = m_prompts->messageTexts().size();
    clickConversion("ID_RenseigneràpartirdeVazuziv");
    ASSERT_TRUE(waitUntil([&] { return chose && !QApplication::activeModalWidget(); }))
        << m_prompts->messageTexts().mid(told).join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().size(), told) << m_prompts->messageTexts().join('|').toStdString();
    const sheet::Workbook &book = sheetWindow().book();
    // Columns 13 and 14 are the ones headed from the list earlier. Row 5 is work 1.2, the only one
    // given a price.
    const int unitPriceColumn = 13, totalPriceColumn = 14, quantityColumn = 12, unitColumn = 11;
    EXPECT_DOUBLE_EQ(book.number(1, 5, unitPriceColumn), prices[1].toDouble());
    EXPECT_DOUBLE_EQ(book.number(1, 5, totalPriceColumn), prices[2].toDouble());
    EXPECT_GT(book.number(1, 5, totalPriceColumn), 0);
    EXPECT_DOUBLE_EQ(book.number(1, 5, quantityColumn), 8);
    EXPECT_EQ(sheetText(5, unitColumn), QStringLiteral("m3"));
    EXPECT_EQ(sheetText(4, 9), QStringLiteral("1.1"));
    EXPECT_DOUBLE_EQ(book.number(1, 4, totalPriceColumn), 0) << "a task without price";
    EXPECT_TRUE(QFile::exists(archive)) << "the archive is only read";
    // One entry exactly: the archive was unpacked once, and no other zip window has shown since
    // the watch was set.
    EXPECT_EQ(zipWindows, QStringList{msg(1983) + QStringLiteral("|Ecole.DVZ|Ecole.DEV")})
        << "the archive unpacked in the zip window";
    conversionSnapshot("conversion-filled");

    // A fill whose unpacking the user gives up at once changes nothing.
    {
        // Shared and not a local reference, because the watch outlives this block and still reads
        // the flag when the later updates show a zip window.
        auto gaveUp = std::make_shared<bool>(false);
        onEveryShow("ZipUnzip", [gaveUp](QWidget &window) {
            // Only the first show is given up; the updates further down need their zip windows to
            // run to the end.
            if (!*gaveUp) {
                *gaveUp = true;
                window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            }
        });
        // A value that differs from the real price, so that a fill would be seen to overwrite it.
        // The price is put back at the end of the block.
        sheetWindow().book().setNumber(1, 5, unitPriceColumn, 1);
        m_prompts->queueFile(archive);
        const qsizetype toldBefore = m_prompts->messageTexts().size();
        clickConversion("ID_RenseigneràpartirdeVazuziv");
        ASSERT_TRUE(waitUntil([&] { return *gaveUp && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(m_prompts->messageTexts().size(), toldBefore) << "given up, not failed";
        EXPECT_DOUBLE_EQ(sheetWindow().book().number(1, 5, unitPriceColumn), 1) << "nothing filled";
        // The work folder of the abandoned fill must be gone from the temporary folder.
        EXPECT_EQ(QDir(TempPath).entryList({QStringLiteral("fill-*")}, QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        sheetWindow().book().setNumber(1, 5, unitPriceColumn, prices[1].toDouble());
    }

    // An update while the main program holds the estimate open is refused.
    const auto oneRowPerTask = [this] {
        inNextModalWindow(
            [](QWidget &dialog) {
                dialog.findChild<QRadioButton *>(QStringLiteral("Option1_2"))->setChecked(true);
                dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            },
            "kz::conversion::HowManyLines");
    };
    oneRowPerTask();
    m_prompts->queueFile(archive);
    clickConversion("ID_MettreàjourfichierVazuziv");
    ASSERT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9852).arg(archive));
    // The refusal came from the estimate being open in the main program, so it is closed before
    // the next update.
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);

    // The masonry's row deleted, a new task inserted above the footings.
    clickRowHeading(6);
    clickConversion("ID_Détruire");
    clickRowHeading(5);
    clickConversion("ID_Insérer");
    ASSERT_EQ(sheetText(6, 9), QStringLiteral("1.2"));
    mark(5, 1, 'x');
    typeAt(sheetWindow().SS(), 5, 9, QStringLiteral("1.1 bis"));
    typeAt(sheetWindow().SS(), 5, 10, QStringLiteral("Hérisson"));
    ASSERT_EQ(sheetText(5, 10), QStringLiteral("Hérisson"));

    // The update: the lost task listed, the new row red, then on.
    QStringList listed;
    bool red = false;
    whenWindowShows("ColorSelected", [&](QWidget &confirm) {
        // Read while the window waits, because the colour is gone once the update has finished, as
        // checked further down. The value is opaque red as ARGB.
        red = sheetWindow().book().format(1, 5, 1).patternForeground == 0xffff0000;
        conversionSnapshot("conversion-update-new-row");
        // Armed before the two clicks that follow, since the list of lost tasks is modal and holds
        // up the click that opens it.
        inNextModalWindow(
            [&listed](QWidget &killed) {
                auto *list = killed.findChild<QListWidget *>(QStringLiteral("List1"));
                for (int n = 0; n < list->count(); ++n)
                    listed << list->item(n)->text();
                killed.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            },
            "kz::conversion::KilledTasks");
        confirm.findChild<QPushButton *>(QStringLiteral("SSCommand1"))->click();
        confirm.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    oneRowPerTask();
    m_prompts->queueFile(archive);
    m_prompts->queueAnswer(MessageAnswer::No);
    const qsizetype before = m_prompts->messageTexts().size();
    clickConversion("ID_MettreàjourfichierVazuziv");
    // Waits for two messages more than before, so a single one, such as a refusal, does not count
    // as the end of the update.
    ASSERT_TRUE(waitUntil([&] { return m_prompts->messageTexts().size() >= before + 2; }))
        << m_prompts->messageTexts().mid(before).join('|').toStdString();
    EXPECT_TRUE(red) << "the new row shows red while the user decides";
    EXPECT_TRUE(progressShown.contains(msg(1801))) << "the copy of the estimate shown";
    EXPECT_TRUE(progressShown.contains(msg(2181))) << "then the task being looked for";
    // The files stand the other way round from the fill: here the database comes first and the
    // archive second.
    EXPECT_TRUE(zipWindows.contains(msg(1679) + QStringLiteral("|KZMIXED.DEV|Ecole.DVZ")))
        << "packed back into its archive in the zip window: " << zipWindows.join(',').toStdString();
    ASSERT_EQ(listed.size(), 1) << listed.join('|').toStdString();
    EXPECT_TRUE(listed.first().startsWith(QStringLiteral("[            1.3] - [Maçonnerie de parpaings")))
        << listed.first().toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(4078) + QLatin1Char(' ') + archive + QLatin1Char(' ')
                                                            + msg(779)))
        << m_prompts->messageTexts().last().toStdString();
    EXPECT_EQ(sheetText(5, 8), QStringLiteral("1x00007")) << "numbered after the largest key";
    // Work 1.2 moved from row 5 to row 6 and kept the key it got at generation; the key follows
    // the task, not the row.
    EXPECT_EQ(sheetText(6, 8), QStringLiteral("1x00003"));
    EXPECT_NE(sheetWindow().book().format(1, 5, 1).patternForeground, 0xffff0000u) << "the light colour again";
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("Ecole.DEV")))) << "no loose database beside the archive";
    // The space in the pattern leaves out Ecole.DVZ itself and matches only copies with something
    // added to the name.
    const QStringList safety = QDir(m_folders.data()).entryList({QStringLiteral("Ecole *.DVZ")});
    EXPECT_EQ(safety.size(), 1) << "the dated safety copy";
    conversionSnapshot("conversion-updated");

    // The main program: the new task, the kept task's typed line, the lost one gone.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(archive, QStringLiteral("1.2")));
    // The line was typed in the main program and is not in the sheet, so finding it shows that the
    // update kept the minute of an existing task.
    EXPECT_GT(minuteRowShowing(QStringLiteral("Béton de propreté")), 0);
    click("ID_Gestionnairedeposte");
    EXPECT_GT(rowOfTask(QStringLiteral("1.1 bis")), 0);
    // Zero is the answer for a task that is not in the outline.
    EXPECT_EQ(rowOfTask(QStringLiteral("1.3")), 0);
    snapshot("conversion-estimate-updated");

    // An update the user cancels while looking at the sheet leaves the archive as it was.
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    QFile archiveBefore(archive);
    ASSERT_TRUE(archiveBefore.open(QIODevice::ReadOnly));
    // Read after the estimate is closed, so the bytes compared at the end can differ only through
    // the cancelled update.
    const QByteArray bytes = archiveBefore.readAll();
    archiveBefore.close();
    bool cancelled = false;
    whenWindowShows("ColorSelected", [&](QWidget &confirm) {
        cancelled = true;
        confirm.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    });
    oneRowPerTask();
    m_prompts->queueFile(archive);
    clickConversion("ID_MettreàjourfichierVazuziv");
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    QFile after(archive);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // Still the one copy made by the successful update.
    EXPECT_EQ(QDir(m_folders.data()).entryList({QStringLiteral("Ecole *.DVZ")}).size(), 1) << "no new safety copy";
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("Ecole.DEV"))));
}

// Covers the other kind of sheet, where rows marked in column H become lines of the minute of the
// task above them, and where a marked row with no task above it is reported and left out.
TEST_F(ConversionEstimateStory, AMinuteSheetGivesItsTasksTheDetailLinesMarkedUnderThem)
{
    startProgram();
    // The client's bill: a note, a work and the two supplies it takes.
    sheet::Workbook bill;
    const char *headings[] = {"Réf.", "Désignation", "U", "Qté"};
    for (int column = 1; column <= 4; ++column)
        bill.setText(1, 1, column, QString::fromUtf8(headings[column - 1]));
    const char *rows[][4] = {{"", "Voir le plan de masse", "", ""},
                             {"2.1", "Dallage sur terre-plein", "m2", "40"},
                             {"", "Béton C25/30", "m3", "5"},
                             {"", "Treillis soudé", "m2", "44"}};
    for (int n = 0; n < 4; ++n) {
        for (int column = 1; column <= 3; ++column)
            bill.setText(1, n + 2, column, QString::fromUtf8(rows[n][column - 1]));
        // An empty quantity leaves the cell empty and does not write 0, as for the note, which has
        // neither unit nor quantity.
        if (*rows[n][3])
            bill.setNumber(1, n + 2, 4, QString::fromLatin1(rows[n][3]).toDouble());
    }
    const QString path = dataFile(QStringLiteral("Dallage.xlsx"));
    ASSERT_EQ(bill.write(path, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    startConversion();
    m_prompts->queueFile(path);
    clickConversion("ID_Open");
    ASSERT_TRUE(m_conversion->activeSheetWindow()) << m_prompts->messageTexts().join('|').toStdString();

    // A minute sheet: the work is a task, its supplies detail lines ("X" in
    // column H); the note above the first task is marked too.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    // The Yes is queued first because typing this marker asks a question before the sheet changes
    // kind.
    mark(2, conversion::kKeyColumn, 'm');
    ASSERT_EQ(sheetText(2, conversion::kKeyColumn), msg(2123));
    mark(5, 1, 'x');
    // Bill rows 2 to 5 are sheet rows 4 to 7: the note is 4, the work 5 and the supplies 6 and 7.
    // The work is marked in column 1, the others in column H.
    for (int row : {4, 6, 7})
        mark(row, conversion::kKeyColumn, 'x');
    ASSERT_EQ(sheetText(6, conversion::kKeyColumn), QStringLiteral("X"));

    // Generated without the question of the rows of a text.
    const QString estimate = dataFile(QStringLiteral("Dallage.DEV"));
    m_prompts->queueFile(estimate);
    m_prompts->queueAnswer(MessageAnswer::No);
    const qsizetype told = m_prompts->messageTexts().size();
    clickConversion("ID_GénérerfichierVazuziv");
    // No handler is armed for the question of the rows. If it were asked, its modal window would
    // stay open and this wait would fail.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(estimate) && !QApplication::activeModalWidget(); }))
        << m_prompts->messageTexts().mid(told).join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(1381)) << "the note was taken by no task";
    EXPECT_EQ(sheetText(1, conversion::kKeyColumn), QString()) << "a minute sheet keeps no path";
    const sheet::Workbook &book = sheetWindow().book();
    EXPECT_EQ(book.format(1, 4, conversion::kKeyColumn).patternForeground, 0xffff0000u) << "the note stays red";
    // A supply that was taken by its task does not stay red, so the colour picks out the line left
    // over.
    EXPECT_NE(book.format(1, 6, conversion::kKeyColumn).patternForeground, 0xffff0000u);
    conversionSnapshot("conversion-minute-generated");

    // The main program shows the task's minute with the two supplies.
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(estimate, QStringLiteral("2.1")));
    EXPECT_GT(minuteRowShowing(QStringLiteral("Béton C25/30")), 0);
    // A greater row number means that the supplies keep the order they had in the bill.
    EXPECT_GT(minuteRowShowing(QStringLiteral("Treillis soudé")), minuteRowShowing(QStringLiteral("Béton C25/30")));
    // The note is in the generated estimate nowhere under this task: zero means that no row shows
    // it.
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Voir le plan de masse")), 0);
    snapshot("conversion-minute-estimate");
}

} // namespace
} // namespace kz
