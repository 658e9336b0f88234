// The management program KZ6Gest on a fresh data folder: the contractor makes
// his register, protects it with a password, finds it again at the next
// start; on a register of forty quotations he filters, sorts grouped by who
// quotes, reads the subtotals and the statistics, saves a filter and loads it
// back, and hands a quotation's estimate to KZ6.

#include "story.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/register/management_register.h"
#include "common/start_up_folders.h"
#include "common/ui/presentation.h"
#include "estimating/startup/rorev.h"
#include "management/window/estimate_launcher.h"
#include "management/window/management_window.h"
#include "management/core/statements.h"
#include "management/core/register_settings.h"
#include "management/core/column_set.h"
#include "platform/bar/command_bar.h"
#include "platform/db/location.h"
#include "platform/db/value.h"
#include "platform/office/spreadsheet_files.h"
#include "platform/office/zip_package.h"
#include "platform/sheet/libreoffice_test_support.h"
#include "platform/sheet/number_format.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <csignal>
#include <map>
#include <signal.h>

namespace kz {
namespace {

constexpr int kSheet = 1;

// A dialog's widgets as the user reaches them (below).
template <class T> T &in(QWidget &dialog, const char *name);
void typeInBox(QWidget &dialog, const char *name, const QString &text);
void pressIn(QWidget &dialog, const char *name);

class ManagementProgramStory : public Story
{
protected:
    void TearDown() override
    {
        if (m_window) {
            m_window->close();
            m_window.reset();
        }
        Story::TearDown();
    }

    // Starts KZ6Gest as from its desktop icon (the start-up of its main):
    // the register of the last session reopens 1.5 s after the window shows.
    mgt::ManagementWindow &startManagement(mgt::EstimateLauncher *launcher = nullptr)
    {
        LoadMessageTable();
        InstallMissingSettingsFiles();
        StartUpPrologue();
        m_window = std::make_unique<mgt::ManagementWindow>(launcher ? *launcher : m_launcher);
        m_window->resize(1400, 900);
        m_window->show();
        QCoreApplication::processEvents();
        return *m_window;
    }

    void quitManagement()
    {
        clickManagement("ID_Exit");
        m_window.reset();
    }

    void clickManagement(const char *id, std::source_location where = std::source_location::current())
    {
        // As a user would, wait for the tool to become clickable (the window may still be
        // finishing what the last click started) before saying it cannot be clicked.
        const auto clickable = [this, id] {
            bar::Tool *tool = m_window->commandBar().tool(QString::fromUtf8(id));
            return tool && tool->isVisible() && tool->isEnabled() && !QApplication::activeModalWidget();
        };
        if (!waitUntil(clickable)) {
            ADD_FAILURE_AT(where.file_name(), int(where.line())) << "the user cannot click " << id;
            return;
        }
        m_window->commandBar().notifyToolClick(QString::fromUtf8(id));
        QCoreApplication::processEvents();
    }

    template <class T> T &widget(const char *name)
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }

    void typeIn(const char *name, const QString &text)
    {
        auto &box = widget<QLineEdit>(name);
        box.clear();
        QTest::keyClicks(&box, text);
    }

    void press(const char *name) { QTest::mouseClick(&widget<QPushButton>(name), Qt::LeftButton); }

    // Chooses an entry of a drop-down list of the panel as the user picks it.
    void chooseIn(const char *name, const QString &text, std::source_location where = std::source_location::current())
    {
        auto &combo = widget<QComboBox>(name);
        const int index = combo.findText(text);
        if (index < 0) {
            ADD_FAILURE_AT(where.file_name(), int(where.line())) << name << " does not list " << text.toStdString();
            return;
        }
        combo.setCurrentIndex(index);
        emit combo.activated(index);
        QCoreApplication::processEvents();
    }

    // The quotation grid as the user reads it: the texts of a column's cells
    // from row 2 down.
    QStringList gridColumn(int column)
    {
        sheet::Workbook &book = m_window->book(0);
        QStringList texts;
        for (int row = 2; row <= book.maxRow(kSheet); ++row)
            texts << book.text(kSheet, row, column).trimmed();
        return texts;
    }
    int columnOf(int entry) { return m_window->columns()[size_t(entry)].position; }
    // A click on the heading above a column of the quotation grid.
    void clickGridHeading(int column)
    {
        sheet::SheetView &grid = m_window->grid(0);
        grid.setTopLeft(1, 1);
        const sheet::RangeRect rect = grid.rangeToTwips({1, column, 1, column});
        clickOnScreen(grid, QPoint((rect.left + rect.width / 2) / 15, (rect.top - 120) / 15));
    }
    // Drags the right border of a column's heading `pixels` to the right.
    void dragColumnBorder(int column, int pixels)
    {
        sheet::SheetView &grid = m_window->grid(0);
        grid.setTopLeft(1, 1);
        const sheet::RangeRect rect = grid.rangeToTwips({1, column, 1, column});
        QWindow *handle = grid.window()->windowHandle();
        const QPoint from = grid.mapTo(grid.window(), QPoint((rect.left + rect.width) / 15, (rect.top - 120) / 15));
        QTest::mouseMove(handle, from);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(handle, from + QPoint(pixels / 2, 0));
        QTest::mouseMove(handle, from + QPoint(pixels, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(pixels, 0));
        QCoreApplication::processEvents();
    }
    // A click on a cell of the quotation grid.
    void clickGridCell(int row, int column)
    {
        sheet::SheetView &grid = m_window->grid(0);
        grid.setTopLeft(std::max(2, row - 3), 1);
        const sheet::RangeRect rect = grid.rangeToTwips({row, column, row, column});
        clickOnScreen(grid, QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
    }

    // Macro 1 recorded as the contractor does it: "ID_Macro" shows the list,
    // the first row's parameters button the parameters, where he types the
    // title "Analyse", picks the data workbook, the macro workbook and the
    // working copy and confirms; back in the list he puts it on the bar.
    void recordFirstMacro(const QString &data, const QString &macroBook, const QString &copy)
    {
        bool listSeen = false, parametersSeen = false;
        inNextModalWindow(
            [&](QWidget &list) {
                listSeen = true;
                inNextModalWindow(
                    [&](QWidget &parameters) {
                        parametersSeen = true;
                        typeInBox(parameters, "Text1", QStringLiteral("Analyse"));
                        m_prompts->queueFile(data);
                        pressIn(parameters, "Command1");
                        m_prompts->queueFile(macroBook);
                        pressIn(parameters, "Command2");
                        m_prompts->queueFile(copy);
                        pressIn(parameters, "Command3");
                        snapshotOf(parameters, "management_macro_parameters");
                        m_prompts->queueAnswer(MessageAnswer::Yes);
                        pressIn(parameters, "Command4");
                    },
                    "kz::MacroParms");
                pressIn(list, "Command2_0");
                EXPECT_EQ(in<QLabel>(list, "Label1_0").text(), QStringLiteral("Analyse"));
                QTest::mouseClick(&in<QCheckBox>(list, "Check1_0"), Qt::LeftButton, {}, QPoint(6, 6));
                snapshotOf(list, "management_macros");
                pressIn(list, "Command3");
            },
            "kz::MacroDialog");
        clickManagement("ID_Macro");
        ASSERT_TRUE(listSeen);
        ASSERT_TRUE(parametersSeen);
    }

    // The forty quotations of the fixture register: two clients, two
    // estimators, made in 2025 and 2026, some won or lost.
    QString fixtureRegister()
    {
        const QString location = dataFile(QStringLiteral("Registre.kzc"));
        QDir().mkpath(QFileInfo(location).absolutePath());
        CreateManagementDatabase(location);
        reg::ManagementRegister r(location);
        r.addListEntry(reg::LookupList::WhoQuote, QStringLiteral("Alice"));
        r.addListEntry(reg::LookupList::WhoQuote, QStringLiteral("Bruno"));
        const reg::ClientRow dupont{QStringLiteral("DUPONT"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute|69003|Lyon"),
                                    QStringLiteral("M. Dupont"), QString(), QString(), QString()};
        const reg::ClientRow martin{QStringLiteral("MARTIN"), QStringLiteral("Martin SARL"), QString(), QString(),
                                    QString(), QString(), QString()};
        r.saveClient(dupont);
        r.saveClient(martin);
        for (int n = 1; n <= 40; ++n) {
            const bool isDupont = n % 2 == 1;
            reg::QuotationInput input;
            input.clientNumber = isDupont ? dupont.number : martin.number;
            input.quotationNumber = QStringLiteral("Q-%1").arg(n, 3, 10, QLatin1Char('0'));
            input.title = QStringLiteral("Chantier %1").arg(n);
            input.boundDate = QStringLiteral("01.03.2026");
            input.boundTime = QStringLiteral("10:00");
            input.delayedDate = QStringLiteral("15.03.2026");
            input.delayedTime = QStringLiteral("10:00");
            input.currency = QStringLiteral("EUR");
            const double number = r.recordQuotation(input, isDupont ? dupont : martin, reg::ClientWrite::Keep);
            reg::VersionInput version;
            version.virtualNumber = number;
            version.price = QString::number(1000 * n);
            version.whoQuote = n % 4 < 2 ? QStringLiteral("Alice") : QStringLiteral("Bruno");
            version.date = QStringLiteral("02.03.2026");
            version.time = QStringLiteral("10:00");
            version.currency = QStringLiteral("EUR");
            version.qualityNumber = QStringLiteral("0");
            r.recordVersion(version);
            if (n % 5 == 0 || n % 5 == 1) {
                reg::ResultInput result;
                result.virtualNumber = number;
                result.result = n % 5 == 0 ? 1 : 2;
                result.winPrice = QString::number(1000 * n);
                result.awardDate = QStringLiteral("20.03.2026");
                result.currency = QStringLiteral("EUR");
                r.recordResult(result);
            }
            // The first ten were made the year before.
            if (n <= 10) {
                const double lastYear = db::dateSerial(QDateTime(QDate(2025, 6, n), QTime(9, 0)));
                r.database().execute(QStringLiteral("UPDATE Quotation SET [QUO-VirtualNumber] = ? WHERE [QUO-VirtualNumber] = ?"),
                                     {lastYear, number});
                r.database().execute(QStringLiteral("UPDATE VersionTable SET [VS-VirtualNumber] = ? WHERE [VS-VirtualNumber] = ?"),
                                     {lastYear, number});
            }
            m_numbers << QStringLiteral("Q-%1").arg(n, 3, 10, QLatin1Char('0'));
        }
        return location;
    }

    // The fixture register open in KZ6Gest, Q-039 holding the path of the
    // estimate "Villa Dupont" (as the main program records it); its path.
    QString openFixtureWithEstimate()
    {
        const QString registerPath = fixtureRegister();
        const QString estimate = estimateFile(QStringLiteral("Villa Dupont.DEV"), {{"0100000000000000", 0, "Villa"}});
        startManagement();
        m_prompts->queueFile(registerPath);
        clickManagement("ID_Ouvrirbasedegestion");
        if (!m_window->registerOpen())
            return {};
        reg::ManagementRegister r(registerPath);
        const std::optional<double> q39 = r.findQuotationNumber(QStringLiteral("Q-039"));
        reg::EstimateState state;
        state.amount = 39000;
        state.currency = QStringLiteral("EUR");
        state.filePath = QStringLiteral("  ") + estimate + QStringLiteral(" ");
        if (!q39 || !r.recordEstimateState(*q39, state).written)
            return {};
        return estimate;
    }
    void chooseQuotation(const QString &number)
    {
        const int row = int(gridColumn(columnOf(4)).indexOf(number)) + 2;
        clickGridCell(row, columnOf(4));
    }
    // A double click on a cell of a grid of the window.
    void doubleClickCell(int tab, int row, int column)
    {
        sheet::SheetView &grid = m_window->grid(tab);
        grid.setTopLeft(std::max(2, row - 3), 1);
        const sheet::RangeRect rect = grid.rangeToTwips({row, column, row, column});
        QWindow *handle = grid.window()->windowHandle();
        const QPoint at = grid.mapTo(grid.window(), QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
        QTest::mouseMove(handle, at);
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    // A click on a cell of a grid of the window.
    void clickGridCellOf(int tab, int row, int column)
    {
        sheet::SheetView &grid = m_window->grid(tab);
        grid.setTopLeft(std::max(2, row - 3), 1);
        const sheet::RangeRect rect = grid.rangeToTwips({row, column, row, column});
        clickOnScreen(grid, QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
    }
    // The texts of a grid row, cell by cell.
    QString rowText(int tab, int row)
    {
        sheet::Workbook &book = m_window->book(tab);
        QStringList cells;
        for (int column = 1; column <= book.maxColumn(kSheet); ++column)
            cells << book.text(kSheet, row, column).trimmed();
        return cells.join(QLatin1Char('|'));
    }
    // The first grid row of a tab whose texts hold `text`; 0 when none.
    int rowHolding(int tab, const QString &text)
    {
        sheet::Workbook &book = m_window->book(tab);
        for (int row = 2; row <= book.maxRow(kSheet); ++row)
            if (rowText(tab, row).contains(text))
                return row;
        return 0;
    }

    mgt::MainProgramLauncher m_launcher{QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZ6")};
    std::unique_ptr<mgt::ManagementWindow> m_window;
    QStringList m_numbers;
};

TEST_F(ManagementProgramStory, AContractorMakesHisRegisterProtectsItAndFindsItAgain)
{
    startManagement();
    // Nothing to reopen on a fresh data folder: the new and open tools wait.
    ASSERT_TRUE(waitUntil([this] { return m_window->commandBar().tool(QStringLiteral("ID_Nouvellebasedegestion"))->isEnabled(); }));
    EXPECT_FALSE(m_window->registerOpen());
    snapshotOf(*m_window, "management_no_register");

    const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
    m_prompts->queueFile(path);
    clickManagement("ID_Nouvellebasedegestion");
    ASSERT_TRUE(m_window->registerOpen()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_window->windowTitle().endsWith(path));
    EXPECT_EQ(m_window->tabs().count(), 5);
    EXPECT_EQ(m_window->tabs().tabText(2), msg(9643));
    // The grid shows its header row and an empty total.
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, columnOf(4)), msg(5090));

    // The title column made wider by its heading's border: the register keeps it.
    const int titleWidth = m_window->columns()[5].width;
    dragColumnBorder(columnOf(5), 80);
    EXPECT_TRUE(waitUntil([this, titleWidth] { return m_window->columns()[5].width > titleWidth; }));
    const int widened = m_window->columns()[5].width;
    clickManagement("ID_Fermerbase");
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    EXPECT_EQ(m_window->columns()[5].width, widened);
    EXPECT_GT(widened, titleWidth);

    // The password: none yet, a new one typed and typed again.
    m_prompts->queueInput(QStringLiteral("secret"));
    inNextModalWindow(
        [](QWidget &dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("Text2")), QStringLiteral("Secret"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        },
        "kz::mgt::GetPassword");
    clickManagement("ID_Changerlemotdepasse");
    // Two steps of zoom, which the register keeps.
    clickManagement("ID_ZoomIn");
    clickManagement("ID_ZoomIn");
    EXPECT_EQ(m_window->viewScale(), 121);
    quitManagement();
    {
        reg::ManagementRegister kept(path);
        QString stored;
        kept.database().readRows(QStringLiteral("SELECT [EXT-Password] FROM ExtendedDataTable"), {},
                                 [&stored](const db::RowValues &row) { stored = row.value(0).toString(); });
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains(QStringLiteral("SECRET"), Qt::CaseInsensitive)) << "the password is kept hashed";
    }

    // Next start: the register comes back and asks its password; a wrong one is refused.
    m_prompts->clear();
    bool asked = false;
    inNextModalWindow(
        [&asked](QWidget &dialog) {
            asked = true;
            QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("Text3")), QStringLiteral("faux"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        },
        "kz::mgt::GetPassword");
    startManagement();
    ASSERT_TRUE(waitUntil([&asked] { return asked; }));
    settle();
    EXPECT_FALSE(m_window->registerOpen());
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(4821)));

    // The right one, typed in another case, opens it.
    m_prompts->queueFile(path);
    inNextModalWindow(
        [](QWidget &dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("Text3")), QStringLiteral("SECRET"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        },
        "kz::mgt::GetPassword");
    clickManagement("ID_Ouvrirbasedegestion");
    EXPECT_TRUE(m_window->registerOpen());
    EXPECT_EQ(m_window->viewScale(), 121);
    snapshotOf(*m_window, "management_register_open");

    // A damaged file is refused with one message naming it.
    clickManagement("ID_Fermerbase");
    EXPECT_FALSE(m_window->registerOpen());
    const QString damaged = dataFile(QStringLiteral("Abîmé.kzc"));
    {
        QFile junk(damaged);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("ceci n'est pas un registre");
    }
    m_prompts->clear();
    m_prompts->queueFile(damaged);
    clickManagement("ID_Ouvrirbasedegestion");
    EXPECT_FALSE(m_window->registerOpen());
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(9647) + QLatin1Char(' ') + damaged));

    // A register someone has open is never replaced by a new one.
    {
        reg::ManagementRegister inUse(path);
        m_prompts->clear();
        m_prompts->queueFile(path);
        clickManagement("ID_Nouvellebasedegestion");
        EXPECT_FALSE(m_window->registerOpen());
        EXPECT_EQ(m_prompts->messageTexts(),
                  QStringList{msg(3428) + QStringLiteral(" Entreprise.kzc ") + msg(9646)});
    }
    reg::ManagementRegister kept(path);
    EXPECT_TRUE(kept.database().hasTable(QStringLiteral("ColNames")));
}

TEST_F(ManagementProgramStory, QuotationsAreFilteredSortedGroupedSummedAndHandedToTheMainProgram)
{
    const QString registerPath = fixtureRegister();
    // The estimate of the last Dupont quotation of 2026, and its path in the register.
    const QString estimate = estimateFile(QStringLiteral("Villa Dupont.DEV"), {{"0100000000000000", 0, "Villa"}});

    startManagement();
    // The contractor does not wait for the reopening: his register stays.
    m_prompts->queueFile(registerPath);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen()) << m_prompts->messageTexts().join('|').toStdString();
    {
        // The main program records the estimate's path when it saves it.
        reg::ManagementRegister r(registerPath);
        std::optional<double> q39 = r.findQuotationNumber(QStringLiteral("Q-039"));
        ASSERT_TRUE(q39.has_value());
        reg::EstimateState state;
        state.amount = 39000;
        state.currency = QStringLiteral("EUR");
        state.filePath = QStringLiteral("  ") + estimate + QStringLiteral(" ");
        EXPECT_TRUE(r.recordEstimateState(*q39, state).written);
    }
    // Every quotation shows, with a total row; 40 quotations worth 820 000.
    EXPECT_EQ(gridColumn(columnOf(4)).mid(0, 40).size(), 40);
    EXPECT_EQ(m_window->statisticsTexts()[6], QString::number(40));

    // Dupont in 2026.
    typeIn("Text2", QStringLiteral("DUPONT"));
    widget<QDateEdit>("DTPicker1").setDate(QDate(2026, 1, 1));
    widget<QDateEdit>("DTPicker3").setDate(QDate(2026, 12, 31));
    press("Command3");
    const QStringList numbers = gridColumn(columnOf(4));
    QStringList expected;
    for (int n = 11; n <= 40; n += 2)
        expected << QStringLiteral("Q-%1").arg(n, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(numbers.mid(0, 15), expected);
    EXPECT_EQ(m_window->book(0).text(kSheet, 17, columnOf(5)), msg(6327)); // the total row
    // Won: 15, 25, 35; lost: 11, 21, 31; waiting the 9 others.
    const QStringList stats = m_window->statisticsTexts();
    EXPECT_EQ(stats[0], QString::number(3));
    EXPECT_EQ(stats[2], QString::number(3));
    EXPECT_EQ(stats[4], QString::number(9));
    EXPECT_EQ(stats[6], QString::number(15));
    EXPECT_EQ(stats[7], sheet::formatValue(75000.0, QStringLiteral("#,##0.00"), sheet::localSeparators()));

    // A click on the title's heading sorts by title, a second click the other way.
    clickGridHeading(columnOf(5));
    EXPECT_EQ(m_window->grid(0).columnHeadingText(columnOf(5)), QStringLiteral(">>"));
    EXPECT_EQ(gridColumn(columnOf(5)).mid(0, 3),
              (QStringList{QStringLiteral("Chantier 11"), QStringLiteral("Chantier 13"), QStringLiteral("Chantier 15")}));
    clickGridHeading(columnOf(5));
    EXPECT_EQ(m_window->grid(0).columnHeadingText(columnOf(5)), QStringLiteral("<<"));
    EXPECT_EQ(gridColumn(columnOf(5)).first(), QStringLiteral("Chantier 39"));
    // The company's column sorts nothing.
    clickGridHeading(columnOf(3));
    EXPECT_EQ(gridColumn(columnOf(5)).first(), QStringLiteral("Chantier 39"));
    // The choosers sort the way the headings last did: ascending again.
    clickGridHeading(columnOf(5));
    EXPECT_EQ(m_window->grid(0).columnHeadingText(columnOf(5)), QStringLiteral(">>"));

    // Sorted by who quotes, grouped: Alice's then Bruno's, each with its subtotal.
    chooseIn("Combo1", msg(9640) + QLatin1Char(' ') + msg(7732));
    const QStringList titles = gridColumn(columnOf(5));
    const int aliceSubtotal = int(titles.indexOf(msg(9655) + QStringLiteral(" Alice")));
    const int brunoSubtotal = int(titles.indexOf(msg(9655) + QStringLiteral(" Bruno")));
    ASSERT_GE(aliceSubtotal, 0) << titles.join('|').toStdString();
    ASSERT_GT(brunoSubtotal, aliceSubtotal);
    EXPECT_EQ(titles[brunoSubtotal + 1], msg(6327));
    // Alice quotes 13, 17, 21, 25, 29, 33, 37 (n % 4 < 2), Bruno the 8 others.
    EXPECT_EQ(aliceSubtotal, 7);
    const int amountColumn = columnOf(7);
    // A lost quotation keeps no amount: Alice's 175 000 less Q-021's 21 000.
    EXPECT_EQ(m_window->book(0).number(kSheet, 2 + aliceSubtotal, amountColumn), 154000);
    EXPECT_EQ(m_window->book(0).number(kSheet, 2 + brunoSubtotal + 1, amountColumn), 312000);
    EXPECT_TRUE(m_window->book(0).formula(kSheet, 2 + brunoSubtotal + 1, amountColumn).endsWith(QStringLiteral("/2")));
    snapshotOf(*m_window, "management_grouped");

    // The filter kept under a name, the panel reset, the filter loaded back.
    typeIn("Text3", QStringLiteral("Dupont 2026"));
    press("Command2");
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Dupont 2026.kzf"))));
    press("Command1");
    EXPECT_EQ(widget<QLineEdit>("Text2").text(), QString());
    EXPECT_EQ(m_window->statisticsTexts()[6], QString::number(40));
    auto &saved = widget<QListWidget>("List1");
    const QList<QListWidgetItem *> items = saved.findItems(QStringLiteral("Dupont 2026"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QTest::mouseClick(saved.viewport(), Qt::LeftButton, Qt::NoModifier, saved.visualItemRect(items.first()).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(widget<QLineEdit>("Text2").text(), QStringLiteral("DUPONT"));
    EXPECT_EQ(m_window->statisticsTexts()[6], QString::number(15));
    EXPECT_EQ(gridColumn(columnOf(5)).indexOf(msg(9655) + QStringLiteral(" Alice")), aliceSubtotal);

    // The estimate of Q-039 opened in KZ6, which is running: the second start
    // hands it over and the running program opens it.
    startProgram();
    const QStringList shown = gridColumn(columnOf(4));
    const int row = int(shown.indexOf(QStringLiteral("Q-039"))) + 2;
    ASSERT_GE(row, 2);
    clickGridCell(row, columnOf(4));
    EXPECT_EQ(m_window->grid(0).activeRow(), row);
    clickManagement("ID_OpenEstimate");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(waitUntil([this] { return openWindows() == 1; }, 60000));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    snapshotOf(program(), "management_estimate_in_kz6");

    // A subtotal row holds no estimate: only a beep.
    m_prompts->clear();
    clickGridCell(2 + aliceSubtotal, columnOf(4));
    EXPECT_EQ(m_window->grid(0).activeRow(), 2 + aliceSubtotal);
    EXPECT_EQ(m_window->recordAtRow(2 + aliceSubtotal), -1);
    clickManagement("ID_OpenEstimate");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
}

TEST_F(ManagementProgramStory, WithoutKZ6RunningTheEstimateStartsItAndAFailedStartIsTold)
{
    const QString estimate = openFixtureWithEstimate();
    ASSERT_FALSE(estimate.isEmpty());
    chooseQuotation(QStringLiteral("Q-039"));
    clickManagement("ID_OpenEstimate");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    const qint64 started = m_launcher.lastProcess();
    ASSERT_GT(started, 0);
    // KZ6 was started with the estimate's path, trimmed, as its one argument.
    // Until the started process has replaced itself with KZ6 it still shows
    // this program's command line: wait for the exec.
    QList<QByteArray> arguments;
    EXPECT_TRUE(waitUntil([&] {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(started));
        if (!commandLine.open(QIODevice::ReadOnly))
            return false;
        arguments = commandLine.readAll().split('\0');
        return !arguments.isEmpty() && arguments[0].endsWith("/KZ6");
    }));
    ASSERT_GE(arguments.size(), 2);
    EXPECT_TRUE(arguments[0].endsWith("/KZ6"));
    EXPECT_EQ(QString::fromUtf8(arguments[1]), estimate);
    ::kill(pid_t(started), SIGTERM);

    // A quotation without an estimate says so.
    chooseQuotation(QStringLiteral("Q-037"));
    clickManagement("ID_OpenEstimate");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(7639)});

    // KZ6 missing from the installation: one message naming the estimate.
    quitManagement();
    m_prompts->clear();
    mgt::MainProgramLauncher missing(dataFile(QStringLiteral("KZ6")));
    startManagement(&missing);
    ASSERT_TRUE(waitUntil([this] { return m_window->registerOpen(); })); // the last session's register
    chooseQuotation(QStringLiteral("Q-039"));
    clickManagement("ID_OpenEstimate");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(9653) + QLatin1Char(' ') + estimate});
}

} // namespace
} // namespace kz

namespace kz {
namespace {

template <class T> T &in(QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no widget ") + name);
    return *found;
}

void typeInBox(QWidget &dialog, const char *name, const QString &text)
{
    auto &box = in<QLineEdit>(dialog, name);
    box.setFocus();
    box.selectAll();
    // Key by key, accented letters included, as a French keyboard types them.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void pressIn(QWidget &dialog, const char *name)
{
    QTest::mouseClick(&in<QPushButton>(dialog, name), Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(ManagementProgramStory, AQuotationIsAddedRecordedVersionByVersionWonAndKeptInTheRegister)
{
    const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    CreateManagementDatabase(path);
    {
        reg::ManagementRegister r(path);
        r.saveClient({QStringLiteral("DUPONT"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute|69003|Lyon"),
                      QStringLiteral("M. Dupont"), QString(), QString(), QString()});
        r.saveClient({QStringLiteral("MARTIN"), QStringLiteral("Martin SARL"), QString(), QString(), QString(), QString(), QString()});
    }
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());

    // The numbering: the year, a dash, four digits.
    inNextModalWindow(
        [this](QWidget &dialog) {
            typeInBox(dialog, "numberingPattern", QStringLiteral("\\yy\\-"));
            auto &digits = in<QComboBox>(dialog, "numberingDigits");
            digits.setCurrentIndex(digits.findText(QStringLiteral("4")));
            emit digits.activated(digits.currentIndex());
            EXPECT_EQ(in<QLineEdit>(dialog, "numberingFirst").text(), QStringLiteral("0001"));
            // The users of KZ6 may not change it: the file is left read-only.
            EXPECT_EQ(in<QComboBox>(dialog, "numberingWritable").currentText(), msg(5030));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "numberingOk");
        },
        "kz::mgt::NumberingDialog");
    clickManagement("ID_Numerosdesdevis");
    const QString numberingFile = db::besideFileLocation(path, QStringLiteral("kz2"));
    {
        reg::ManagementRegister r(path);
        ASSERT_TRUE(r.numbering());
        EXPECT_EQ(r.numbering()->pattern, QStringLiteral("\\YY\\-"));
        EXPECT_EQ(r.numbering()->digits, 4);
        EXPECT_FALSE(QFileInfo(numberingFile).permissions() & QFile::WriteOwner);
    }
    // Opened again, it says so; made writable, the file follows.
    QString writableShown;
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto &writable = in<QComboBox>(dialog, "numberingWritable");
            writableShown = writable.currentText();
            writable.setCurrentIndex(writable.findText(msg(5171)));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "numberingOk");
        },
        "kz::mgt::NumberingDialog");
    clickManagement("ID_Numerosdesdevis");
    EXPECT_EQ(writableShown, msg(5030));
    EXPECT_TRUE(QFileInfo(numberingFile).permissions() & QFile::WriteOwner);

    // The project kind "Toiture": a new row on its tab, renamed.
    m_window->tabs().setCurrentIndex(4);
    clickManagement("ID_Nouveau");
    const QString newKind = QStringLiteral("New ") + m_window->book(4).text(kSheet, 1, 2);
    ASSERT_EQ(m_window->book(4).text(kSheet, m_window->grid(4).activeRow(), 2), newKind);
    clickManagement("ID_Nouveau");
    EXPECT_EQ(m_prompts->messageTexts().last(), newKind + QLatin1Char(' ') + msg(6537));
    m_prompts->queueInput(QStringLiteral("Toiture"));
    doubleClickCell(4, m_window->grid(4).activeRow(), 2);
    EXPECT_EQ(m_window->book(4).text(kSheet, m_window->grid(4).activeRow(), 2), QStringLiteral("Toiture"));

    // A new quotation, selected, then double-clicked.
    m_window->tabs().setCurrentIndex(0);
    clickManagement("ID_Nouveau");
    const int placeholderRow = m_window->grid(0).activeRow();
    ASSERT_EQ(rowHolding(0, msg(5057)), placeholderRow);
    clickManagement("ID_Nouveau");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(6535));
    EXPECT_EQ(m_window->grid(0).activeRow(), placeholderRow);

    const QString proposed = QDate::currentDate().toString(QStringLiteral("yy")) + QStringLiteral("-0001");
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QString shownNumber, refusal;
    QStringList letters;
    bool dialogSeen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            dialogSeen = true;
            shownNumber = in<QLineEdit>(dialog, "recordNumber").text();
            auto &client = in<QComboBox>(dialog, "recordClient");
            client.setCurrentIndex(client.findText(QStringLiteral("Dupont SA")));
            typeInBox(dialog, "recordTitle", QStringLiteral("Réfection toiture école"));
            auto &kind = in<QComboBox>(dialog, "recordProjectKind");
            kind.setCurrentIndex(kind.findText(QStringLiteral("Toiture")));
            // An impossible date is refused, naming it; nothing is stored.
            typeInBox(dialog, "recordBoundDate", QStringLiteral("31.04.2026"));
            pressIn(dialog, "recordStore");
            refusal = m_prompts->messageTexts().last();
            typeInBox(dialog, "recordBoundDate", QStringLiteral("30.04.2026"));
            pressIn(dialog, "recordStore");
            auto &tabs = in<QTabWidget>(dialog, "recordTabs");
            tabs.setCurrentIndex(1);
            letters << in<QLabel>(dialog, "recordLetter").text();
            typeInBox(dialog, "recordPrice", QStringLiteral("48 250,00"));
            typeInBox(dialog, "recordVariantPrice1", QStringLiteral("51 000,00"));
            typeInBox(dialog, "recordVariantText1", QStringLiteral("Option zinc"));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordStore");
            letters << in<QLabel>(dialog, "recordLetter").text();
            typeInBox(dialog, "recordPrice", QStringLiteral("47 900,00"));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordStore");
            snapshotOf(dialog, "management_record_versions");
            tabs.setCurrentIndex(2);
            auto &won = in<QRadioButton>(dialog, "recordWon");
            QTest::mouseClick(&won, Qt::LeftButton, Qt::NoModifier, QPoint(8, won.height() / 2));
            typeInBox(dialog, "recordWinPrice", QStringLiteral("47 900,00"));
            typeInBox(dialog, "recordAwardDate", today);
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordStore");
            snapshotOf(dialog, "management_record_result");
            EXPECT_TRUE(won.isChecked());
            pressIn(dialog, "recordClose");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, placeholderRow, 2);
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(shownNumber, proposed);
    EXPECT_TRUE(refusal.contains(msg(4186))) << refusal.toStdString();
    EXPECT_EQ(letters, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // The grid follows: the row shows the title, the kind and the price won.
    const int row = rowHolding(0, QStringLiteral("Réfection toiture école"));
    ASSERT_GT(row, 1);
    EXPECT_EQ(m_window->grid(0).activeRow(), row);
    EXPECT_TRUE(rowText(0, row).contains(QStringLiteral("Toiture"))) << rowText(0, row).toStdString();
    EXPECT_TRUE(rowText(0, row).contains(QStringLiteral("47")) && rowText(0, row).contains(QStringLiteral("900,00")))
        << rowText(0, row).toStdString();
    EXPECT_TRUE(rowText(0, row).contains(proposed));
    snapshotOf(*m_window, "management_record_grid");

    // A second quotation, deleted after the question, leaves the first alone.
    clickManagement("ID_Nouveau");
    const int secondRow = rowHolding(0, msg(5057));
    ASSERT_GT(secondRow, 1);
    EXPECT_EQ(m_window->grid(0).activeRow(), secondRow);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickManagement("ID_Supprimer");
    EXPECT_EQ(rowHolding(0, msg(5057)), 0);
    EXPECT_GT(rowHolding(0, QStringLiteral("Réfection toiture école")), 1);

    // Closed and reopened: all is there.
    quitManagement();
    {
        reg::ManagementRegister kept(path);
        const QList<reg::QuotationRow> rows = kept.quotations();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].quotationNumber, proposed);
        EXPECT_EQ(rows[0].clientNumber, QStringLiteral("DUPONT"));
        EXPECT_EQ(rows[0].storedState, 9999);
        EXPECT_EQ(rows[0].projectKind, QStringLiteral("Toiture"));
        EXPECT_EQ(reg::dateText(rows[0].boundDate), QStringLiteral("30.04.2026"));
        EXPECT_EQ(rows[0].title, QStringLiteral("Réfection toiture école"));
        const QList<reg::VersionRow> versions = kept.versions(rows[0].virtualNumber);
        ASSERT_EQ(versions.size(), 3);
        EXPECT_EQ(versions[0].price, 48250);
        EXPECT_EQ(versions[0].variantPrices[0], 51000);
        EXPECT_EQ(versions[0].variantTexts[0].trimmed(), QStringLiteral("Option zinc"));
        EXPECT_EQ(versions[1].price, 47900);
        EXPECT_EQ(versions[2].result, 1);
        EXPECT_EQ(versions[2].price, 47900);
    }
    m_prompts->clear();
    startManagement();
    ASSERT_TRUE(waitUntil([this] { return m_window->registerOpen(); }));
    EXPECT_GT(rowHolding(0, QStringLiteral("Réfection toiture école")), 1);
    m_window->tabs().setCurrentIndex(4);
    EXPECT_EQ(m_window->book(4).text(kSheet, 2, 2), QStringLiteral("Toiture"));
}

} // namespace kz

namespace kz {

TEST_F(ManagementProgramStory, ClientsAreImportedAddedEditedAndAUsedOneIsKept)
{
    const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    CreateManagementDatabase(path);
    {
        reg::ManagementRegister r(path);
        const reg::ClientRow dupont{QStringLiteral("DUPONT"), QStringLiteral("Dupont"), QString(), QString(), QString(), QString(), QString()};
        r.saveClient(dupont);
        reg::QuotationInput input;
        input.clientNumber = dupont.number;
        input.quotationNumber = QStringLiteral("26-0001");
        input.title = QStringLiteral("Toiture");
        input.boundDate = QStringLiteral("01.03.2026");
        input.boundTime = QStringLiteral("10:00");
        input.delayedDate = QStringLiteral("15.03.2026");
        input.delayedTime = QStringLiteral("10:00");
        r.recordQuotation(input, dupont, reg::ClientWrite::Keep);
    }
    // The workbook: three clients, Dupont already there, a row without number, a row too long to keep.
    const QString workbook = dataFile(QStringLiteral("clients.xlsx"));
    office::SpreadsheetDocument document;
    office::Sheet sheet;
    sheet.name = QStringLiteral("Clients");
    const int headings[9] = {7303, 2415, 864, 1589, 6713, 4971, 6259, 2778, 2332};
    const QStringList rows[] = {
        {QStringLiteral("dupont"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute"), QStringLiteral("69003"), QStringLiteral("Lyon")},
        {QStringLiteral("MARTIN"), QStringLiteral("Martin SARL")},
        {QStringLiteral("BERNARD"), QStringLiteral("Bernard & fils")},
        {QString(), QStringLiteral("Sans numéro")},
        {QStringLiteral("LONG"), QString(60, QLatin1Char('x'))},
    };
    for (int c = 0; c < 9; ++c)
        sheet.cells.push_back({1, c + 1, office::CellKind::Text, 0, msg(headings[c])});
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                sheet.cells.push_back({r + 2, c + 1, office::CellKind::Text, 0, rows[r][c]});
    document.sheets.push_back(sheet);
    ASSERT_TRUE(office::writeXlsx(document, workbook).ok());

    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    EXPECT_TRUE(rowText(0, rowHolding(0, QStringLiteral("26-0001"))).contains(QStringLiteral("|Dupont|")));
    m_window->tabs().setCurrentIndex(1);
    m_prompts->clear();
    m_prompts->queueFile(workbook);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickManagement("ID_ImportXL");
    const QString told = m_prompts->messageTexts().last();
    EXPECT_TRUE(told.startsWith(QStringLiteral("2 ") + msg(7599) + QStringLiteral("\n\n1 ") + msg(7598))) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("1 ") + msg(9697) + QStringLiteral(" LONG"))) << told.toStdString();
    EXPECT_EQ(rowHolding(1, QStringLiteral("Sans numéro")), 0);
    EXPECT_TRUE(rowText(1, rowHolding(1, QStringLiteral("DUPONT"))).contains(QStringLiteral("Dupont SA|3 rue Haute|69003|Lyon")));
    // A cell moved by hand in the grid (cut, pasted further on) is put back as the register
    // holds it when the data are refreshed.
    const int dupontRow = rowHolding(1, QStringLiteral("DUPONT"));
    clickGridCellOf(1, dupontRow, 2);
    QTest::keyClick(&m_window->grid(1), Qt::Key_X, Qt::ControlModifier);
    clickGridCellOf(1, dupontRow, 8);
    QTest::keyClick(&m_window->grid(1), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return m_window->book(1).text(kSheet, dupontRow, 8) == QStringLiteral("Dupont SA"); }));
    EXPECT_TRUE(m_window->book(1).text(kSheet, dupontRow, 2).isEmpty());
    clickManagement("ID_Rafraîchirlesdonnées");
    EXPECT_EQ(m_window->book(1).text(kSheet, dupontRow, 2), QStringLiteral("Dupont SA"));
    EXPECT_TRUE(m_window->book(1).text(kSheet, dupontRow, 8).isEmpty());
    // The quotation of Dupont shows the company as imported once its page is shown.
    m_window->tabs().setCurrentIndex(0);
    EXPECT_GT(rowHolding(0, QStringLiteral("Dupont SA")), 1);
    EXPECT_TRUE(rowText(0, rowHolding(0, QStringLiteral("Dupont SA"))).contains(QStringLiteral("26-0001")));
    snapshotOf(*m_window, "management_quotations_after_import");
    m_window->tabs().setCurrentIndex(1);

    // A new client, completed in its form opened by a double click.
    clickManagement("ID_Nouveau");
    const int placeholder = m_window->grid(1).activeRow();
    ASSERT_EQ(m_window->book(1).text(kSheet, placeholder, 1), msg(5055));
    clickManagement("ID_Nouveau");
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(6534));
    inNextModalWindow(
        [](QWidget &dialog) {
            typeInBox(dialog, "clientNumber", QStringLiteral("DURAND"));
            typeInBox(dialog, "clientCompany", QStringLiteral("Durand Frères"));
            typeInBox(dialog, "clientTown", QStringLiteral("Annecy"));
            snapshotOf(dialog, "management_client_form");
            pressIn(dialog, "clientOk");
        },
        "kz::mgt::ClientDialog");
    doubleClickCell(1, placeholder, 2);
    EXPECT_EQ(m_window->book(1).text(kSheet, m_window->grid(1).activeRow(), 1), QStringLiteral("DURAND"));
    EXPECT_EQ(rowHolding(1, msg(5055)), 0);

    // Dupont, named by a quotation, is kept; Martin goes.
    clickGridCellOf(1, rowHolding(1, QStringLiteral("DUPONT")), 1);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickManagement("ID_Supprimer");
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(QStringLiteral("1 "))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_GT(rowHolding(1, QStringLiteral("DUPONT")), 1);
    clickGridCellOf(1, rowHolding(1, QStringLiteral("MARTIN")), 1);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickManagement("ID_Supprimer");
    EXPECT_EQ(rowHolding(1, QStringLiteral("MARTIN")), 0);
    snapshotOf(*m_window, "management_clients");
    // Every client's row is aligned as the first one, whichever way it came.
    const sheet::Workbook &clientGrid = m_window->book(1);
    ASSERT_EQ(clientGrid.maxRow(kSheet), 4);
    EXPECT_EQ(clientGrid.format(kSheet, 2, 1).horizontal, sheet::HorizontalAlignment::Center);
    EXPECT_EQ(clientGrid.format(kSheet, 2, 3).horizontal, sheet::HorizontalAlignment::Left);
    for (int row = 3; row <= 4; ++row)
        for (int c = 1; c <= 9; ++c)
            EXPECT_EQ(clientGrid.format(kSheet, row, c).horizontal, clientGrid.format(kSheet, 2, c).horizontal)
                << "row " << row << ", column " << c;
    quitManagement();

    reg::ManagementRegister kept(path);
    QStringList numbers;
    for (const reg::ClientRow &client : kept.clients(reg::ClientOrder::Number))
        numbers << client.number;
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("BERNARD"), QStringLiteral("DUPONT"), QStringLiteral("DURAND")}));
    EXPECT_TRUE(kept.client(QStringLiteral("DURAND"))->address.endsWith(QStringLiteral("Annecy")));
}

} // namespace kz

namespace kz {

// The window as the contractor sees it day to day: its key panels, its zoom
// tools, the statement values beside the grid, one quotation's row refreshed
// after its record dialog closes, the rows refitted after a heading drag.
TEST_F(ManagementProgramStory, TheWindowFollowsTheKeysAndRefreshesOneQuotationAfterItsDialog)
{
    const QString path = fixtureRegister();
    startManagement();
    EXPECT_EQ(m_window->commandBar().tool(QStringLiteral("ID_ZoomIn"))->caption(), msg(6998));
    EXPECT_EQ(m_window->commandBar().tool(QStringLiteral("ID_ZoomOut"))->caption(), msg(6997));
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());

    // The key panels: a capital typed without shift shows the capitals locked.
    auto &caps = widget<QLabel>("StatusCaps");
    auto &insert = widget<QLabel>("StatusInsert");
    EXPECT_EQ(caps.text(), QStringLiteral("Maj"));
    EXPECT_FALSE(caps.isEnabled());
    EXPECT_TRUE(insert.isEnabled());
    auto &number = widget<QLineEdit>("Text1");
    number.setFocus();
    QTest::sendKeyEvent(QTest::KeyAction::Click, &number, Qt::Key_Q, QStringLiteral("Q"), Qt::NoModifier);
    EXPECT_TRUE(caps.isEnabled());
    QTest::keyClick(&number, Qt::Key_CapsLock);
    EXPECT_FALSE(caps.isEnabled());
    QTest::keyClick(&number, Qt::Key_Insert);
    EXPECT_FALSE(insert.isEnabled());
    number.clear();
    snapshotOf(*m_window, "management_key_panels");

    // Time tracking on, with a statement of Q-040 taken when it was titled otherwise.
    clickManagement("ID_Fermerbase");
    {
        reg::ManagementRegister r(path);
        const double q40 = *r.findQuotationNumber(QStringLiteral("Q-040"));
        r.database().execute(QStringLiteral("UPDATE SettingsTable SET Val04 = -1"), {});
        r.database().execute(QStringLiteral("INSERT INTO TrackFollowTable ([QUO-VirtualNumber], [QUO-Title], "
                                            "[QUO-LastAmount], [RecordingDate], [StatementName]) VALUES (?, ?, ?, ?, ?)"),
                             {q40, QStringLiteral("Chantier 40 (avant-projet)"), 35000.0, q40 + 1, QStringLiteral("Relevé")});
    }
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    const int row40 = int(gridColumn(columnOf(4)).indexOf(QStringLiteral("Q-040"))) + 2;
    const int row38 = int(gridColumn(columnOf(4)).indexOf(QStringLiteral("Q-038"))) + 2;
    ASSERT_GT(row40, 1);
    EXPECT_EQ(m_window->book(0).text(2, row40, columnOf(5)), QStringLiteral("Chantier 40 (avant-projet)"));
    EXPECT_EQ(m_window->book(0).number(2, row40, columnOf(7)), 35000.0);
    EXPECT_EQ(m_window->book(0).text(2, row38, columnOf(5)), QString());

    // A colleague retitles Q-040 and Q-038; the contractor opens Q-040 and
    // closes it: its row alone shows the change, the total stays in place.
    {
        reg::ManagementRegister r(path);
        for (const char *n : {"Q-040", "Q-038"})
            r.database().execute(QStringLiteral("UPDATE Quotation SET [QUO-Title] = ? WHERE [QUO-QuotationNumber] = ?"),
                                 {QStringLiteral("Nouveau titre ") + QString::fromLatin1(n), QString::fromLatin1(n)});
    }
    const int totalRow = m_window->book(0).maxRow(kSheet);
    const QString total = m_window->book(0).text(kSheet, totalRow, columnOf(5));
    bool dialogSeen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            dialogSeen = true;
            pressIn(dialog, "recordClose");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, row40, columnOf(4));
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(m_window->book(0).text(kSheet, row40, columnOf(5)), QStringLiteral("Nouveau titre Q-040"));
    EXPECT_EQ(m_window->book(0).text(kSheet, row38, columnOf(5)), QStringLiteral("Chantier 38"));
    EXPECT_EQ(m_window->book(0).text(kSheet, totalRow, columnOf(5)), total);
    EXPECT_EQ(m_window->grid(0).activeRow(), row40);

    // A row sized by hand fits its contents again after a drag in the headings.
    m_window->book(0).setRowHeight(kSheet, 3, 3, 900);
    ASSERT_FALSE(m_window->book(0).isRowAutoHeight(kSheet, 3));
    dragColumnBorder(columnOf(5), 40);
    EXPECT_TRUE(waitUntil([&] { return m_window->book(0).isRowAutoHeight(kSheet, 3); }));
    snapshotOf(*m_window, "management_row_rewritten");
    quitManagement();
}

// A firm keeping its registers on its database server: the open command
// lists the registers of the server folder; the one chosen opens and comes
// back at the next start. Needs the test server (KZ_TEST_SERVER).
TEST_F(ManagementProgramStory, ARegisterOnTheFirmsServerIsPickedFromItsFolder)
{
    const QString server = qEnvironmentVariable("KZ_TEST_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "no PostgreSQL test server (scripts/test.sh starts one and sets KZ_TEST_SERVER)";
    const QString folder = server + QStringLiteral("/kzstory%1_registers").arg(QCoreApplication::applicationPid());
    const QString agence = db::databaseLocation(folder, QStringLiteral("Agence.kzc"));
    CreateManagementDatabase(agence);
    CreateManagementDatabase(db::databaseLocation(folder, QStringLiteral("Siège.kzc")));
    struct Drop
    {
        QString folder;
        ~Drop()
        {
            try {
                for (const QString &name : db::listDatabases(folder))
                    db::removeDatabase(db::databaseLocation(folder, name));
            } catch (const db::Error &) {
            }
        }
    } drop{folder};

    startManagement();
    SecondPath = folder + QLatin1Char('/');
    QStringList listed;
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto &list = in<QListWidget>(dialog, "pickerRegisters");
            for (int i = 0; i < list.count(); ++i)
                listed << list.item(i)->text();
            list.setCurrentRow(int(listed.indexOf(QStringLiteral("Agence.kzc"))));
            snapshotOf(dialog, "management_server_registers");
            pressIn(dialog, "pickerOk");
        },
        "kz::mgt::RegisterPicker");
    clickManagement("ID_Ouvrirbasedegestion");
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Agence.kzc"), QStringLiteral("Siège.kzc")}));
    ASSERT_TRUE(m_window->registerOpen()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_window->currentPath(), agence);
    quitManagement();

    // The next start reopens it from the server.
    startManagement();
    EXPECT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));
    EXPECT_EQ(m_window->currentPath(), agence);
    // Backed up now: the copy is made beside it on the server (by the server
    // itself, the register being closed meanwhile) and the register comes back.
    m_prompts->clear();
    clickManagement("ID_BackupNow");
    ASSERT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));
    EXPECT_EQ(m_window->currentPath(), agence);
    const QStringList registers = db::listDatabases(folder);
    const auto copy = std::find_if(registers.begin(), registers.end(),
                                   [](const QString &name) { return name.startsWith(QStringLiteral("Agence ")); });
    ASSERT_NE(copy, registers.end()) << registers.join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(*copy)) << m_prompts->messageTexts().join('|').toStdString();
    {
        reg::ManagementRegister copied(db::databaseLocation(folder, *copy));
        EXPECT_TRUE(copied.database().hasTable(QStringLiteral("Quotation")));
    }
    quitManagement();
}

} // namespace kz

namespace kz {

// The person in charge shapes the quotation grid: the free field NUM01
// shown as "Surface", a column doubling it, the layout kept as the frame
// "Bureau.mpf" and applied to the register of the agency.
TEST_F(ManagementProgramStory, ColumnsAreChosenKeptAsAFrameAndAppliedToAnotherRegister)
{
    const QString path = fixtureRegister();
    const QString agence = dataFile(QStringLiteral("Agence.kzc"));
    CreateManagementDatabase(agence);
    const QString frame = dataFile(QStringLiteral("Bureau.mpf"));
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    {
        // The surfaces, as the main program records them from the estimates.
        reg::ManagementRegister r(path);
        r.database().execute(QStringLiteral("UPDATE Quotation SET FN01 = 120 WHERE [QUO-QuotationNumber] = ?"), {QStringLiteral("Q-040")});
    }
    clickManagement("ID_Rafraîchirlesdonnées");

    const mgt::ColumnSet &columns = m_window->columns();
    const QString num01 = columns[15].defaultName, num02 = columns[16].defaultName;
    bool chooserSeen = false, editorSeen = false, framesSeen = false;
    QString formulaShown;
    inNextModalWindow(
        [&](QWidget &chooser) {
            chooserSeen = true;
            auto &available = in<QTreeWidget>(chooser, "ListView1");
            auto pick = [&](const QString &caption) {
                const QList<QTreeWidgetItem *> found = available.findItems(caption, Qt::MatchExactly);
                ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
                available.setCurrentItem(found.first());
                pressIn(chooser, "AddToList");
            };
            pick(num01);
            // Its caption, typed in the box the caption's field opens.
            m_prompts->queueInput(QStringLiteral("Surface"));
            QTest::mouseClick(&in<QLineEdit>(chooser, "Text2"), Qt::LeftButton);
            pick(num02);
            m_prompts->queueInput(QStringLiteral("Double surface"));
            QTest::mouseClick(&in<QLineEdit>(chooser, "Text2"), Qt::LeftButton);
            // Its formula, typed in its red cell of the preview: twice the surface (column O).
            inNextModalWindow(
                [&](QWidget &editor) {
                    editorSeen = true;
                    auto &preview = in<sheet::SheetView>(editor, "F1Book1");
                    // (A Qt test macro would leave the story silently here if the wait failed.)
                    ASSERT_TRUE(waitUntil([&preview] { return preview.isEditing(); }));
                    preview.cancelEdit();
                    typeAt(preview, 2, 16, QStringLiteral("=O2*2"));
                    snapshotOf(editor, "management_formula_editor");
                    pressIn(editor, "Command1");
                },
                "kz::mgt::FrameEditor");
            QTest::mouseClick(&in<QLineEdit>(chooser, "Text3"), Qt::LeftButton);
            formulaShown = in<QLineEdit>(chooser, "Text3").text();
            snapshotOf(chooser, "management_column_chooser");
            // The layout kept as a frame.
            inNextModalWindow(
                [&](QWidget &editor) {
                    framesSeen = true;
                    m_prompts->queueFile(frame);
                    pressIn(editor, "Command6");
                    snapshotOf(editor, "management_frames");
                    pressIn(editor, "Command4");
                },
                "kz::mgt::FrameEditor");
            pressIn(chooser, "ShowProfiles");
            pressIn(chooser, "Valid");
        },
        "kz::mgt::ColumnChooser");
    clickManagement("ID_ConfigColumns");
    ASSERT_TRUE(chooserSeen);
    EXPECT_TRUE(editorSeen);
    EXPECT_TRUE(framesSeen);
    EXPECT_EQ(formulaShown, QStringLiteral("O2*2"));
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, 15), QStringLiteral("Surface"));
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, 16), QStringLiteral("Double surface"));
    const int row40 = int(gridColumn(columnOf(4)).indexOf(QStringLiteral("Q-040"))) + 2;
    EXPECT_EQ(m_window->book(0).number(kSheet, row40, 15), 120.0);
    EXPECT_EQ(m_window->book(0).number(kSheet, row40, 16), 240.0);
    snapshotOf(*m_window, "management_surface_columns");
    ASSERT_TRUE(QFileInfo::exists(frame));

    // The agency's register takes the frame.
    clickManagement("ID_Fermerbase");
    m_prompts->queueFile(agence);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    EXPECT_NE(m_window->book(0).text(kSheet, 1, 15), QStringLiteral("Surface"));
    // A damaged frame first: refused whole, nothing changes.
    const QString damaged = dataFile(QStringLiteral("Abîmé.mpf"));
    {
        QFile source(frame), copy(damaged);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly));
        copy.write(source.readAll().left(2000));
    }
    for (const QString &file : {damaged, frame}) {
        inNextModalWindow(
            [&](QWidget &chooser) {
                inNextModalWindow(
                    [&](QWidget &editor) {
                        m_prompts->queueFile(file);
                        pressIn(editor, "Command5");
                        if (editor.isVisible())
                            pressIn(editor, "Command3");
                    },
                    "kz::mgt::FrameEditor");
                pressIn(chooser, "ShowProfiles");
                pressIn(chooser, "Valid");
            },
            "kz::mgt::ColumnChooser");
        clickManagement("ID_ConfigColumns");
        if (file == damaged) {
            EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(3450))) << m_prompts->messageTexts().last().toStdString();
            EXPECT_NE(m_window->book(0).text(kSheet, 1, 15), QStringLiteral("Surface"));
        }
    }
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, 15), QStringLiteral("Surface"));
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, 16), QStringLiteral("Double surface"));
    quitManagement();

    // Kept in the agency's register.
    startManagement();
    EXPECT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));
    EXPECT_EQ(m_window->currentPath(), agence);
    EXPECT_EQ(m_window->columns()[16].serieOrFormula, QStringLiteral("=O2*2"));
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, 15), QStringLiteral("Surface"));
    quitManagement();
}

} // namespace kz

namespace kz {
namespace {

// The row of the free-field page whose caption is `caption`; -1 when none.
int freeFieldRow(QWidget &dialog, const QString &caption)
{
    auto &view = in<QTableWidget>(dialog, "F1Book1");
    for (int row = 0; row < view.rowCount(); ++row)
        if (view.item(row, 0) && view.item(row, 0)->text() == caption)
            return row;
    return -1;
}

QString freeFieldValue(QWidget &dialog, const QString &caption)
{
    const int row = freeFieldRow(dialog, caption);
    return row < 0 ? QStringLiteral("<none>") : in<QTableWidget>(dialog, "F1Book1").item(row, 2)->text();
}

// A double click on the value cell, the text typed, Enter.
void typeFreeField(QWidget &dialog, const QString &caption, const QString &text)
{
    auto &view = in<QTableWidget>(dialog, "F1Book1");
    const int row = freeFieldRow(dialog, caption);
    ASSERT_GE(row, 0) << caption.toStdString();
    const QPoint at = view.visualItemRect(view.item(row, 2)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    // The dialog's own focus: on a real display the window manager may not
    // have made the dialog active yet, and the application's focus is then
    // still in the window below it.
    QWidget *editor = dialog.focusWidget();
    ASSERT_TRUE(editor && editor != &view) << "no cell editor";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The right button pressed over a widget: the context-menu event the window system delivers.
void rightClick(QWidget &target)
{
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target.mapToGlobal(at));
    QCoreApplication::sendEvent(&target, &event);
    QCoreApplication::processEvents();
}

void showPage(QWidget &dialog, int page)
{
    auto &tabs = in<QTabWidget>(dialog, "recordTabs");
    ASSERT_TRUE(tabs.isTabVisible(page) && tabs.isTabEnabled(page)) << page;
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(page).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(tabs.currentIndex(), page);
}

} // namespace

// With time tracking on, the contractor records a statement of the school
// quotation from the grid, changes its free fields in the record dialog (a
// typed surface, a covering from its list, a doubled surface computed), pages
// back to the statement and forth, records and deletes another statement;
// closed and reopened, the register holds the new values and the statement
// the old ones.
TEST_F(ManagementProgramStory, StatementsFreezeAQuotationAndItsFreeFieldsAreTypedPickedAndComputed)
{
    const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    CreateManagementDatabase(path);
    double school = 0;
    {
        // A register an earlier session laid out: the surface (grid column
        // P), its double and the covering, picked in a list; time tracking on.
        reg::ManagementRegister r(path);
        reg::QuotationInput input;
        input.quotationNumber = QStringLiteral("26-0001");
        input.clientNumber = QStringLiteral("DUPONT");
        input.title = QStringLiteral("Réfection toiture école");
        input.boundDate = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        input.delayedDate = QDate::currentDate().addDays(7).toString(QStringLiteral("dd.MM.yyyy"));
        school = r.recordQuotation(input, {QStringLiteral("DUPONT"), QStringLiteral("Dupont SA"), {}, {}, {}, {}, {}},
                                   reg::ClientWrite::Create);
        const mgt::ColumnSet defaults = mgt::defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"),
                                                               QStringLiteral("Responsable")});
        mgt::layOutRegister(r.workspace(), r.database(), defaults);
        mgt::addProgramTables(r.workspace(), r.database(), 100);
        mgt::ColumnSet set = defaults;
        set[15].name = QStringLiteral("Surface");
        set[15].position = 16;
        set[16].name = QStringLiteral("Surface double");
        set[16].position = 17;
        set[16].serieOrFormula = QStringLiteral("=P2*2");
        set[65].name = QStringLiteral("Couverture");
        set[65].position = 18;
        set[65].serieOrFormula = QStringLiteral("Zinc;Ardoise;Tuile");
        // The change of surface since the latest statement, and a note the
        // register program's dialog keeps hidden.
        set[17].name = QStringLiteral("Depuis le relevé");
        set[17].position = 19;
        set[17].serieOrFormula = QStringLiteral("=P2-Previous!P2");
        set[66].name = QStringLiteral("Note interne");
        set[66].position = 20;
        set[66].visibleUnderMGT = false;
        mgt::saveColumnSet(r.workspace(), r.database(), set);
        mgt::RegisterSettings settings = mgt::readSettings(r.database());
        settings.timeTracking = true;
        mgt::saveSettings(r.workspace(), r.database(), settings);
        r.writeExtendedValues(school, {{1, 120.0}, {51, QStringLiteral("Zinc")}});
    }
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());

    // A statement "Janvier" of the quotation chosen in the grid.
    const int row = rowHolding(0, QStringLiteral("Réfection toiture école"));
    ASSERT_GT(row, 1);
    clickGridCellOf(0, row, 4);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueInput(QStringLiteral("Janvier"));
    clickManagement("ID_MoveToStatement");
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_EQ(m_prompts->messageTexts().last(), QStringLiteral("1 ") + msg(7784));

    QStringList seen;
    bool dialogSeen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            dialogSeen = true;
            showPage(dialog, 3);
            seen << freeFieldValue(dialog, QStringLiteral("Surface")) << freeFieldValue(dialog, QStringLiteral("Surface double"));
            // "Janvier" froze the surface at 120: no change yet, then 30.
            EXPECT_EQ(freeFieldValue(dialog, QStringLiteral("Depuis le relevé")), QStringLiteral("0"));
            typeFreeField(dialog, QStringLiteral("Surface"), QStringLiteral("150"));
            EXPECT_TRUE(waitUntil([&] { return freeFieldValue(dialog, QStringLiteral("Depuis le relevé")) == QLatin1String("30"); }))
                << freeFieldValue(dialog, QStringLiteral("Depuis le relevé")).toStdString();
            // The right button shows the hidden note, then hides it again.
            auto &sheet = in<QTableWidget>(dialog, "F1Book1");
            EXPECT_EQ(freeFieldValue(dialog, QStringLiteral("Note interne")), QStringLiteral("<none>"));
            rightClick(*sheet.viewport());
            EXPECT_NE(freeFieldValue(dialog, QStringLiteral("Note interne")), QStringLiteral("<none>"));
            snapshotOf(dialog, "management_hidden_rows_shown");
            rightClick(*sheet.viewport());
            EXPECT_EQ(freeFieldValue(dialog, QStringLiteral("Note interne")), QStringLiteral("<none>"));
            auto &covering = in<QComboBox>(dialog, "ExtendCombo51");
            covering.setCurrentIndex(covering.findText(QStringLiteral("Ardoise")));
            emit covering.textActivated(QStringLiteral("Ardoise"));
            QCoreApplication::processEvents();
            // Unsaved values make no statement.
            pressIn(dialog, "Command14");
            seen << m_prompts->messageTexts().last().section(QLatin1Char('\n'), 0, 0);
            // Stored with the identification page; the page shows them again.
            pressIn(dialog, "recordStore");
            showPage(dialog, 3);
            seen << freeFieldValue(dialog, QStringLiteral("Surface")) << freeFieldValue(dialog, QStringLiteral("Surface double"));
            snapshotOf(dialog, "management_free_fields");
            // Back to "Janvier": the values it froze, greyed.
            pressIn(dialog, "Command9");
            seen << in<QLabel>(dialog, "statementShown").text().section(QStringLiteral("  "), 1)
                 << freeFieldValue(dialog, QStringLiteral("Surface"));
            EXPECT_FALSE(in<QPushButton>(dialog, "recordStore").isEnabled());
            snapshotOf(dialog, "management_statement_shown");
            pressIn(dialog, "Command9");
            seen << m_prompts->messageTexts().last();
            // Forth to the record.
            pressIn(dialog, "Command11");
            seen << freeFieldValue(dialog, QStringLiteral("Surface"));
            // "Février" recorded here, then deleted.
            m_prompts->queueInput(QStringLiteral("Février"));
            pressIn(dialog, "Command14");
            seen << m_prompts->messageTexts().last();
            pressIn(dialog, "Command9");
            seen << in<QLabel>(dialog, "statementShown").text().section(QStringLiteral("  "), 1);
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "Command12");
            seen << freeFieldValue(dialog, QStringLiteral("Surface"));
            pressIn(dialog, "recordClose");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, row, 4);
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("120"), QStringLiteral("240"), msg(7766), QStringLiteral("150"),
                                 QStringLiteral("300"), QStringLiteral("Janvier"), QStringLiteral("120"), msg(7776),
                                 QStringLiteral("150"), msg(7773), QStringLiteral("Février"), QStringLiteral("150")}));

    // The grid row follows the stored values.
    const int after = rowHolding(0, QStringLiteral("Réfection toiture école"));
    EXPECT_TRUE(rowText(0, after).contains(QStringLiteral("Ardoise"))) << rowText(0, after).toStdString();
    quitManagement();
    {
        reg::ManagementRegister kept(path);
        double surface = 0;
        QString covering;
        kept.database().readRows(QStringLiteral("SELECT FN01, TX1001 FROM Quotation WHERE [QUO-VirtualNumber] = ?"), {school},
                                 [&](const db::RowValues &values) {
                                     surface = values.number(0);
                                     covering = values.value(1).toString();
                                 });
        EXPECT_EQ(surface, 150);
        EXPECT_EQ(covering, QStringLiteral("Ardoise"));
        const QList<mgt::StatementHeading> statements = mgt::statementHeadings(kept.database(), school);
        ASSERT_EQ(statements.size(), 1);
        EXPECT_EQ(statements[0].name, QStringLiteral("Janvier"));
        const std::optional<mgt::Statement> janvier = mgt::readStatement(kept.database(), school, statements[0].number);
        ASSERT_TRUE(janvier);
        EXPECT_EQ(janvier->fields[17].toDouble(), 120);
        EXPECT_EQ(janvier->fields[67].toString(), QStringLiteral("Zinc"));
    }
}

} // namespace kz

namespace kz {

// The person in charge names the register's lists, switches the statements
// on, and locks the identification of recorded quotations and the clients
// for the users of KZ6.
TEST_F(ManagementProgramStory, ListsAreRenamedAndTheRegisterIsLockedForTheMainProgram)
{
    const QString path = fixtureRegister();
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    const QString whoManage = m_window->tabs().tabText(3);

    bool namingSeen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            namingSeen = true;
            typeInBox(dialog, "Text1", QStringLiteral("Chargés d'affaires"));
            typeInBox(dialog, "Text6", QStringLiteral("Chargé d'affaires"));
            // An emptied box keeps its name.
            in<QLineEdit>(dialog, "Text2").clear();
            QTest::mouseClick(&in<QCheckBox>(dialog, "Check1"), Qt::LeftButton);
            m_prompts->queueColour(0x808080);
            pressIn(dialog, "Frame3");
            snapshotOf(dialog, "management_naming");
            pressIn(dialog, "Command1");
        },
        "kz::mgt::NamingDialog");
    clickManagement("ID_Rename");
    ASSERT_TRUE(namingSeen);
    EXPECT_EQ(m_window->tabs().tabText(2), QStringLiteral("Chargés d'affaires"));
    EXPECT_EQ(m_window->tabs().tabText(3), whoManage);
    EXPECT_EQ(widget<QLabel>("Label1_6").text(), QStringLiteral("Chargés d'affaires"));
    EXPECT_EQ(m_window->book(0).text(kSheet, 1, columnOf(12)), QStringLiteral("Chargé d'affaires"));
    EXPECT_TRUE(m_window->commandBar().tool(QStringLiteral("ID_MoveToStatement"))->isEnabled());
    EXPECT_EQ(m_window->book(0).format(kSheet, 1, 1).patternForeground, qRgb(128, 128, 128));
    EXPECT_EQ(m_window->book(0).format(kSheet, 1, 1).fontColor, qRgb(0, 0, 0));

    // Locks for KZ6: identification of recorded quotations, no client management.
    const QString identification = dataFile(QStringLiteral("Registre.kz3")), clients = dataFile(QStringLiteral("Registre.kz4"));
    inNextModalWindow(
        [&](QWidget &dialog) {
            EXPECT_TRUE(in<QRadioButton>(dialog, "Option1_0").isChecked());
            EXPECT_TRUE(in<QRadioButton>(dialog, "Option1_3").isChecked());
            QTest::mouseClick(&in<QRadioButton>(dialog, "Option1_1"), Qt::LeftButton, {}, QPoint(8, 8));
            QTest::mouseClick(&in<QRadioButton>(dialog, "Option1_2"), Qt::LeftButton, {}, QPoint(8, 8));
            snapshotOf(dialog, "management_locks");
            pressIn(dialog, "Command1");
        },
        "kz::mgt::LockDialog");
    clickManagement("ID_Authorize");
    for (const QString &marker : {identification, clients}) {
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << marker.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("Locker\r\n"));
    }
    EXPECT_TRUE(reg::ManagementRegister(path).baseLocked());
    quitManagement();

    // Kept: the next start shows both; the clients are given back.
    startManagement();
    ASSERT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));
    EXPECT_EQ(m_window->tabs().tabText(2), QStringLiteral("Chargés d'affaires"));
    inNextModalWindow(
        [&](QWidget &dialog) {
            EXPECT_TRUE(in<QRadioButton>(dialog, "Option1_1").isChecked());
            EXPECT_TRUE(in<QRadioButton>(dialog, "Option1_2").isChecked());
            QTest::mouseClick(&in<QRadioButton>(dialog, "Option1_3"), Qt::LeftButton, {}, QPoint(8, 8));
            pressIn(dialog, "Command1");
        },
        "kz::mgt::LockDialog");
    clickManagement("ID_Authorize");
    EXPECT_TRUE(QFileInfo::exists(identification));
    EXPECT_FALSE(QFileInfo::exists(clients));
    quitManagement();
}

} // namespace kz

namespace kz {

// The person in charge looks after the register: daily backups into
// "Sauvegardes" and one at once, the quotations before 2026 flushed with
// their versions (refused while a colleague works in it), the register
// optimised with its former state kept beside it.
TEST_F(ManagementProgramStory, TheRegisterIsBackedUpFlushedAndOptimised)
{
    const QString path = fixtureRegister();
    const QString backups = dataFile(QStringLiteral("Sauvegardes"));
    ASSERT_TRUE(QDir().mkpath(backups));
    std::vector<double> before2026;
    {
        reg::ManagementRegister r(path);
        for (int n = 1; n <= 10; ++n)
            before2026.push_back(*r.findQuotationNumber(QStringLiteral("Q-%1").arg(n, 3, 10, QLatin1Char('0'))));
    }
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());

    inNextModalWindow(
        [&](QWidget &dialog) {
            m_prompts->queueFile(backups + QStringLiteral("/") + msg(5809));
            pressIn(dialog, "Command5");
            auto &frequency = in<QComboBox>(dialog, "Combo1");
            frequency.setCurrentIndex(frequency.findText(msg(7740)));
            snapshotOf(dialog, "management_backup_settings");
            pressIn(dialog, "Command1");
        },
        "kz::mgt::BackupSettingsDialog");
    clickManagement("ID_BackupSettings");
    m_prompts->clear();
    clickManagement("ID_BackupNow");
    ASSERT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));
    const QStringList copies = QDir(backups).entryList({QStringLiteral("*.kzc")}, QDir::Files);
    // Daily backups and none made yet: one as the register closed, then the one asked for.
    ASSERT_EQ(copies.size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(copies.first().startsWith(QStringLiteral("Sauvegarde Registre Du ") + QDate::currentDate().toString(QStringLiteral("dd-MM-yy"))))
        << copies.first().toStdString();
    // The message names the copy just made: the later one, or the one of the
    // same second with its counter (which sorts first).
    const QString backupTold = m_prompts->messageTexts().last();
    const auto named = std::find_if(copies.begin(), copies.end(),
                                    [&backupTold](const QString &copy) { return backupTold.endsWith(QStringLiteral("/Sauvegardes/") + copy); });
    ASSERT_NE(named, copies.end()) << backupTold.toStdString();
    EXPECT_EQ(reg::ManagementRegister(QDir(backups).filePath(*named)).quotations().size(), 40);

    // 2026 only: the ten of 2025 are to go.
    widget<QDateEdit>("DTPicker1").setDate(QDate(2026, 1, 1));
    press("Command3");
    ASSERT_EQ(m_window->statisticsTexts()[6], QString::number(30));
    {
        // A colleague has the register open: refused, nothing goes.
        reg::ManagementRegister colleague(path);
        m_prompts->queueAnswer(MessageAnswer::Yes);
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickManagement("ID_Flush");
        EXPECT_EQ(m_prompts->messageTexts().last(), msg(9921));
        EXPECT_EQ(colleague.quotations().size(), 40);
    }
    ASSERT_TRUE(m_window->registerOpen());
    widget<QDateEdit>("DTPicker1").setDate(QDate(2026, 1, 1));
    press("Command3");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickManagement("ID_Flush");
    const QStringList told = m_prompts->messageTexts();
    ASSERT_GE(told.size(), 3);
    EXPECT_TRUE(told[told.size() - 3].startsWith(msg(7748) + QStringLiteral(" 10"))) << told[told.size() - 3].toStdString();
    EXPECT_EQ(told.last(), msg(7749) + QStringLiteral(" 10"));
    ASSERT_TRUE(m_window->registerOpen());
    EXPECT_EQ(m_window->statisticsTexts()[6], QString::number(30));
    EXPECT_EQ(QDir(backups).entryList({QStringLiteral("*.kzc")}, QDir::Files).size(), 3) << "a copy before the flush";
    {
        reg::ManagementRegister r(path);
        EXPECT_EQ(r.quotations().size(), 30);
        for (double key : before2026)
            EXPECT_TRUE(r.versions(key).isEmpty());
    }
    snapshotOf(*m_window, "management_flushed");

    clickManagement("ID_Optimize");
    ASSERT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(3740))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("Registre.kzc ") + msg(1197) + QStringLiteral("*")}).size(), 1);
    EXPECT_EQ(m_window->statisticsTexts()[6], QString::number(30));
    quitManagement();
    // Backed up today: no copy more at closing.
    EXPECT_EQ(QDir(backups).entryList({QStringLiteral("*.kzc")}, QDir::Files).size(), 3);
}

} // namespace kz

namespace kz {

// The grid exported for printing: a workbook of the spreadsheet program with
// its print area, its title row repeated, landscape and fit to one page wide,
// as LibreOffice reads it.
TEST_F(ManagementProgramStory, TheGridIsExportedReadyToPrint)
{
    const QString path = fixtureRegister();
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    // No spreadsheet program known: the contractor gives up locating it; the workbook is written.
    noSpreadsheetProgram();
    m_prompts->queueFile(std::nullopt);
    clickManagement("ID_ExportXL");
    const QString exported = TempPath + QStringLiteral("KZTempManage.XLS");
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(file.read(2) == "PK") << "an .xlsx workbook whatever its name";
    file.close();
    {
        // Zero values are not shown.
        office::ZipPackage xlsx;
        ASSERT_TRUE(xlsx.open(exported).ok());
        QByteArray worksheet;
        ASSERT_TRUE(xlsx.read("xl/worksheets/sheet1.xml", &worksheet).ok());
        EXPECT_TRUE(worksheet.contains("showZeros=\"0\""));
    }
    const int lastRow = m_window->book(0).maxRow(kSheet);
    EXPECT_EQ(lastRow, 42);
    EXPECT_EQ(m_window->book(0).pageSetup(kSheet).printAreas.front().lastColumn, 14);

    if (sheet::testing::libreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    const QString folder = dataFile(QStringLiteral("lo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/Export.xlsx");
    ASSERT_TRUE(QFile::copy(exported, copy));
    ASSERT_EQ(sheet::testing::convertWithLibreOffice(folder, copy, QStringLiteral("ods"), QStringLiteral("fr-FR")), "");
    office::ZipPackage ods;
    ASSERT_TRUE(ods.open(folder + QStringLiteral("/out/Export.ods")).ok());
    QByteArray content, styles, settings;
    ASSERT_TRUE(ods.read("content.xml", &content).ok());
    ASSERT_TRUE(ods.read("styles.xml", &styles).ok());
    ASSERT_TRUE(ods.read("settings.xml", &settings).ok());
    EXPECT_TRUE(settings.contains("config:name=\"ShowZeroValues\" config:type=\"boolean\">false<"));
    const qsizetype at = content.indexOf("table:print-ranges=\"");
    ASSERT_GE(at, 0);
    const QByteArray ranges = content.mid(at + 20, content.indexOf('"', at + 20) - at - 20);
    EXPECT_TRUE(ranges.endsWith(".A1:Sheet1.N42") || ranges.endsWith(".$A$1:.$N$42")) << ranges.constData();
    EXPECT_TRUE(styles.contains("style:print-orientation=\"landscape\""));
    EXPECT_TRUE(styles.contains("style:scale-to-X=\"1\""));
    quitManagement();
}

} // namespace kz

namespace kz {

// Macro 1 "Analyse": the contractor sets its workbooks with the grid sorted
// by title, downwards, and puts it on the bar; its tool writes the grid in
// that sort as the data workbook, copies "Analyse.ods" to its working copy
// and starts the spreadsheet program on the copy.
TEST_F(ManagementProgramStory, AMacroWritesTheGridAndOpensItsWorkbookInTheSpreadsheetProgram)
{
    const QString path = fixtureRegister();
    // The spreadsheet program of this machine: it notes what it is started on.
    const QString program = dataFile(QStringLiteral("tableur.sh")), started = dataFile(QStringLiteral("started.txt"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + started.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString macroBook = dataFile(QStringLiteral("Macros/Analyse.ods")), data = dataFile(QStringLiteral("Macros/Devis.xlsx")),
                  copy = dataFile(QStringLiteral("Macros/Analyse en cours.ods"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(macroBook).absolutePath()));
    {
        QFile book(macroBook);
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
        book.write("the user's macro workbook");
    }
    startManagement();
    {
        QFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
        ASSERT_TRUE(paths.open(QIODevice::WriteOnly));
        paths.write("MS EXCEL\n" + program.toUtf8() + "\n");
    }
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    EXPECT_FALSE(m_window->commandBar().tool(QStringLiteral("ID_Macro1"))->isVisible());
    // Sorted by title, downwards.
    clickGridHeading(columnOf(5));
    clickGridHeading(columnOf(5));
    ASSERT_EQ(gridColumn(columnOf(5)).first(), QStringLiteral("Chantier 9"));

    recordFirstMacro(data, macroBook, copy);
    ASSERT_FALSE(HasFatalFailure());
    bar::Tool *tool = m_window->commandBar().tool(QStringLiteral("ID_Macro1"));
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(tool->caption(), QStringLiteral("Analyse"));

    // Sorted otherwise meanwhile; the macro brings its sort back.
    clickGridHeading(columnOf(4));
    ASSERT_EQ(gridColumn(columnOf(4)).first(), QStringLiteral("Q-001"));
    clickManagement("ID_Macro1");
    EXPECT_EQ(gridColumn(columnOf(5)).first(), QStringLiteral("Chantier 9"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(started).size() > 0; })) << m_prompts->messageTexts().join('|').toStdString();
    QFile arguments(started);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()).trimmed(), copy);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("the user's macro workbook"));
    office::SpreadsheetDocument written;
    ASSERT_TRUE(office::readSpreadsheet(data, &written).ok());
    quitManagement();

    // The next start shows the macro's tool again.
    startManagement();
    EXPECT_TRUE(m_window->commandBar().tool(QStringLiteral("ID_Macro1"))->isVisible());
    EXPECT_EQ(m_window->commandBar().tool(QStringLiteral("ID_Macro1"))->toolTip(), QStringLiteral("Analyse"));
    ASSERT_TRUE(waitUntil([&] { return m_window->registerOpen(); }));

    // He keeps the copy from opening (a click on the macro's title shows its
    // parameters); a first "Non" to the question keeps the parameters open
    // and the list as it was. Run from the list, the macro makes the copy
    // and tells him where it is.
    const auto listBytes = [] {
        QFile file(DataPath + QStringLiteral("KZXLMacrMgt.INI"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray listBefore = listBytes();
    ASSERT_FALSE(listBefore.isEmpty());
    ASSERT_TRUE(QFile::remove(started));
    ASSERT_TRUE(QFile::remove(copy));
    bool parametersShown = false;
    inNextModalWindow(
        [&](QWidget &list) {
            inNextModalWindow(
                [&](QWidget &parameters) {
                    parametersShown = true;
                    QTest::mouseClick(&in<QCheckBox>(parameters, "Check1"), Qt::LeftButton, {}, QPoint(6, 6));
                    m_prompts->queueAnswer(MessageAnswer::No);
                    pressIn(parameters, "Command4");
                    EXPECT_TRUE(parameters.isVisible());
                    EXPECT_EQ(listBytes(), listBefore);
                    m_prompts->queueAnswer(MessageAnswer::Yes);
                    pressIn(parameters, "Command4");
                },
                "kz::MacroParms");
            QTest::mouseClick(&in<QLabel>(list, "Label1_0"), Qt::LeftButton);
            pressIn(list, "Command1_0");
            pressIn(list, "Command3");
        },
        "kz::MacroDialog");
    clickManagement("ID_Macro");
    ASSERT_TRUE(parametersShown);
    EXPECT_NE(listBytes(), listBefore);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4121) + QLatin1Char(' ') + copy + QLatin1Char(' ') + msg(2603));
    EXPECT_TRUE(m_prompts->messageTexts().last().endsWith(QStringLiteral(" est prêt : ouvrez-le dans le tableur pour lancer la macro.")));
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo::exists(started));
}

} // namespace kz

namespace kz {
namespace {

// LibreOffice Calc as the spreadsheet program of this machine: headless, in
// a profile of the story's own (fresh, its HOME too) whose trusted folders
// are those given, started on a file by tests/story/libreoffice_opener.py.
// Ended with its process group when the story ends.
class HeadlessLibreOffice
{
public:
    explicit HeadlessLibreOffice(const QString &folder) : m_folder(folder) {}
    ~HeadlessLibreOffice() { end(); }

    // Whether LibreOffice Calc and its Python bridge are on this machine.
    static bool installed()
    {
        if (sheet::testing::libreOfficeProgram().isEmpty())
            return false;
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import uno")});
        return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    }

    // The profile's settings, with `trusted` among LibreOffice's trusted
    // locations (none when empty), and this LibreOffice named in
    // "KZAPPPaths.INI" of the data folder.
    void install(const QString &trusted)
    {
        ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/profile/user")));
        QFile settings(m_folder + QStringLiteral("/profile/user/registrymodifications.xcu"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray items;
        if (!trusted.isEmpty())
            items = "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"SecureURL\" "
                    "oor:op=\"fuse\"><value><it>"
                    + QUrl::fromLocalFile(trusted).toString(QUrl::FullyEncoded).toHtmlEscaped().toUtf8()
                    + "</it></value></prop></item>\n";
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                       "xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                       + items + "</oor:items>\n");
        settings.close();
        const QString program = m_folder + QStringLiteral("/calc.sh");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/python3 '%1' '%2' \"$@\"\n")
                         .arg(QStringLiteral(QT_TESTCASE_SOURCEDIR "/libreoffice_opener.py"), m_folder)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
        ASSERT_TRUE(paths.open(QIODevice::WriteOnly));
        paths.write("MS EXCEL\n" + program.toUtf8() + "\n");
    }

    // What the opener wrote of its run.
    QString log() const
    {
        QFile file(m_folder + QStringLiteral("/opener.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Whether the run that was started has ended LibreOffice.
    int runsEnded() const { return int(log().count(QStringLiteral("LibreOffice ended"))); }

    // LibreOffice and what it started, ended at once.
    void end()
    {
        QFile pid(m_folder + QStringLiteral("/office.pid"));
        if (!pid.open(QIODevice::ReadOnly))
            return;
        const long group = pid.readAll().trimmed().toLong();
        if (group > 1)
            ::kill(pid_t(-group), SIGKILL);
    }

private:
    QString m_folder;
};

// The user's macro workbook: a spreadsheet whose open event runs `basic`,
// the sub Main of its module.
void writeMacroWorkbook(const QString &path, const QString &basic)
{
    const QByteArray content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dom="http://www.w3.org/2001/xml-events" xmlns:ooo="http://openoffice.org/2004/office" office:version="1.3">
<office:scripts><office:event-listeners><script:event-listener script:language="ooo:script" script:event-name="dom:load" xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" xlink:type="simple"/></office:event-listeners></office:scripts>
<office:body><office:spreadsheet><table:table table:name="Analyse"><table:table-row><table:table-cell office:value-type="string"><text:p>Analyse des devis</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>
</office:document-content>
)";
    const QByteArray manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Basic/script-lc.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Basic/Standard/script-lb.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Basic/Standard/Module1.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
)";
    const QByteArray libraries = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:libraries PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "libraries.dtd">
<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">
 <library:library library:name="Standard" library:link="false"/>
</library:libraries>
)";
    const QByteArray library = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
 <library:element library:name="Module1"/>
</library:library>
)";
    const QByteArray module = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">)"
                              + basic.toHtmlEscaped().toUtf8() + "</script:module>\n";
    ASSERT_TRUE(office::writeZipPackage(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                               {QStringLiteral("META-INF/manifest.xml"), manifest},
                                               {QStringLiteral("content.xml"), content},
                                               {QStringLiteral("Basic/script-lc.xml"), libraries},
                                               {QStringLiteral("Basic/Standard/script-lb.xml"), library},
                                               {QStringLiteral("Basic/Standard/Module1.xml"), module}})
                    .ok());
}

// The texts of a workbook's first sheet, row by row, a tab between cells.
QStringList sheetLines(const office::SpreadsheetDocument &book)
{
    std::map<int, std::map<int, QString>> rows;
    int lastColumn = 0;
    for (const office::Cell &cell : book.sheets.front().cells) {
        if (cell.kind == office::CellKind::Empty)
            continue;
        rows[cell.row][cell.column] = cell.kind == office::CellKind::Text ? cell.text : QString::number(cell.number);
        lastColumn = std::max(lastColumn, cell.column);
    }
    QStringList lines;
    for (const auto &[row, cells] : rows) {
        QStringList texts;
        for (int column = 1; column <= lastColumn; ++column)
            texts << (cells.count(column) ? cells.at(column) : QString());
        lines << texts.join(QLatin1Char('\t'));
    }
    return lines;
}

} // namespace

// Macro 1 "Analyse" run by LibreOffice: the contractor keeps his macro
// workbook "Analyse.ods" in a folder of LibreOffice's trusted locations (as
// the README tells him). Macro 1 writes the grid as "Devis.xlsx" and opens
// the working copy in LibreOffice, whose open event runs the workbook's
// macro: it reads the grid's rows from the data workbook, writes them into
// "Analyse.txt" and closes LibreOffice. Before the folder is trusted,
// LibreOffice refuses the macro: the program never lowers its security.
TEST_F(ManagementProgramStory, AMacroRecordedWithItsWorkbookRunsInLibreOfficeOnTheWrittenGrid)
{
    if (!HeadlessLibreOffice::installed())
        GTEST_SKIP() << "LibreOffice Calc with its Python bridge is not installed";
    const QString path = fixtureRegister();
    const QString folder = dataFile(QStringLiteral("Macros"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString data = folder + QStringLiteral("/Devis.xlsx"), macroBook = folder + QStringLiteral("/Analyse.ods"),
                  copy = folder + QStringLiteral("/Analyse en cours.ods"), output = folder + QStringLiteral("/Analyse.txt");
    // The macro: the data workbook's rows, a tab between cells, into
    // "Analyse.txt" (written beside and renamed), then LibreOffice closed.
    writeMacroWorkbook(macroBook, QStringLiteral(R"(Sub Main
  Dim hidden(0) As New com.sun.star.beans.PropertyValue
  hidden(0).Name = "Hidden"
  hidden(0).Value = True
  Dim book As Object, sheet As Object, used As Object, n As Integer, r As Long, c As Long, text As String
  book = StarDesktop.loadComponentFromURL(ConvertToURL("%1"), "_blank", 0, hidden())
  sheet = book.Sheets.getByIndex(0)
  used = sheet.createCursor()
  used.gotoEndOfUsedArea(False)
  n = FreeFile
  Open "%2.part" For Output As #n
  For r = 0 To used.RangeAddress.EndRow
    text = ""
    For c = 0 To used.RangeAddress.EndColumn
      If c > 0 Then text = text & Chr(9)
      text = text & sheet.getCellByPosition(c, r).getString()
    Next c
    Print #n, text
  Next r
  Close #n
  Name "%2.part" As "%2"
  book.close(True)
  ThisComponent.close(True)
  StarDesktop.terminate()
End Sub
)").arg(data, output));
    ASSERT_FALSE(HasFatalFailure());
    HeadlessLibreOffice office(dataFile(QStringLiteral("libreoffice")));
    startManagement();
    office.install(QString());
    ASSERT_FALSE(HasFatalFailure());
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    // Sorted by title, downwards, when the macro is recorded.
    clickGridHeading(columnOf(5));
    clickGridHeading(columnOf(5));
    ASSERT_EQ(gridColumn(columnOf(5)).first(), QStringLiteral("Chantier 9"));
    recordFirstMacro(data, macroBook, copy);
    ASSERT_FALSE(HasFatalFailure());
    clickGridHeading(columnOf(4));

    // The folder is not trusted yet: LibreOffice opens the copy and refuses its macro.
    clickManagement("ID_Macro1");
    ASSERT_TRUE(waitUntil([&] { return office.runsEnded() == 1; }, 120000)) << office.log().toStdString();
    EXPECT_TRUE(office.log().contains(QStringLiteral("opened ") + copy)) << office.log().toStdString();
    EXPECT_TRUE(office.log().contains(QStringLiteral("macros refused"))) << office.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(QFileInfo::exists(data));

    // The contractor puts the folder among LibreOffice's trusted locations and runs the macro again.
    office.end();
    office.install(folder);
    ASSERT_FALSE(HasFatalFailure());
    clickGridHeading(columnOf(4));
    ASSERT_EQ(gridColumn(columnOf(4)).first(), QStringLiteral("Q-001"));
    clickManagement("ID_Macro1");
    EXPECT_EQ(gridColumn(columnOf(5)).first(), QStringLiteral("Chantier 9"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(output); }, 120000))
        << office.log().toStdString() << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(office.log().contains(QStringLiteral("macros allowed"))) << office.log().toStdString();
    snapshotOf(*m_window, "management_macro_run_in_libreoffice");
    // What the macro read is the grid the program wrote, in the macro's sort.
    office::SpreadsheetDocument written;
    ASSERT_TRUE(office::readSpreadsheet(data, &written).ok());
    QFile read(output);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(read.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    const QStringList expected = sheetLines(written);
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    EXPECT_GE(lines.size(), 41) << "the heading and the forty quotations";
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const QStringList got = lines[row].split(QLatin1Char('\t')), want = expected[row].split(QLatin1Char('\t'));
        // Number and title, as the user reads them in the grid.
        for (const int column : {columnOf(4), columnOf(5)})
            EXPECT_EQ(got.value(column - 1), want.value(column - 1)) << "row " << row + 1;
    }
    EXPECT_TRUE(lines.value(1).contains(QStringLiteral("Chantier 9"))) << lines.value(1).toStdString();
    // The macro closed LibreOffice.
    EXPECT_TRUE(waitUntil([&] { return office.runsEnded() == 2; }, 120000)) << office.log().toStdString();
    EXPECT_FALSE(office.log().contains(QStringLiteral("still running"))) << office.log().toStdString();
    quitManagement();
}

} // namespace kz

namespace kz {

// The contractor reopens the won school quotation, removes its version B,
// prints the record to a PDF file; then he fills a new quotation by copying
// the covered-yard quotation (taking its client) and picks another client in
// the client list; closed and reopened, the register holds it all.
TEST_F(ManagementProgramStory, AClosedQuotationIsReopenedAVersionRemovedPrintedAndAnotherCopied)
{
    const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    CreateManagementDatabase(path);
    double school = 0;
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString nextWeek = QDate::currentDate().addDays(7).toString(QStringLiteral("dd.MM.yyyy"));
    {
        reg::ManagementRegister r(path);
        r.saveClient({QStringLiteral("DUPONT"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute|69003|Lyon"),
                      QStringLiteral("M. Dupont"), QString(), QString(), QString()});
        r.saveClient({QStringLiteral("MARTIN"), QStringLiteral("Martin SARL"), QString(), QString(), QString(), QString(), QString()});
        r.addListEntry(reg::LookupList::ProjectKinds, QStringLiteral("Toiture"));
        reg::QuotationInput input;
        input.quotationNumber = QStringLiteral("26-0001");
        input.clientNumber = QStringLiteral("DUPONT");
        input.title = QStringLiteral("Réfection toiture école");
        input.boundDate = today;
        input.delayedDate = nextWeek;
        school = r.recordQuotation(input, {}, reg::ClientWrite::Keep);
        for (const auto &[number, price] : {std::pair{1, "48 250,00"}, std::pair{2, "47 900,00"}}) {
            reg::VersionInput version;
            version.virtualNumber = school;
            version.versionNumber = number;
            version.price = QString::fromLatin1(price);
            version.date = today;
            r.recordVersion(version);
        }
        r.recordResult({school, 1, QStringLiteral("47 900,00"), today, {}, QStringLiteral("EUR")});
        input.quotationNumber = QStringLiteral("26-0002");
        input.clientNumber = QStringLiteral("MARTIN");
        input.title = QStringLiteral("Préau couvert");
        input.projectKind = QStringLiteral("Toiture");
        input.comments = QStringLiteral("Charpente bois");
        r.recordQuotation(input, {}, reg::ClientWrite::Keep);
    }
    startManagement();
    m_prompts->queueFile(path);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());

    // Reopened from its result page: the dialog closes, the result is gone.
    bool seen = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            seen = true;
            showPage(dialog, 2);
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordRemoveVersion");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, rowHolding(0, QStringLiteral("Réfection toiture école")), 4);
    ASSERT_TRUE(seen);
    {
        reg::ManagementRegister r(path);
        EXPECT_EQ(r.quotation(school)->storedState, 3);
        EXPECT_EQ(r.versions(school).size(), 2);
    }

    // Version C is only prepared; B, the last stored, is removed; A is left.
    const QString pdf = dataFile(QStringLiteral("Fiche école.pdf"));
    QStringList letters;
    bool printerAsked = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            EXPECT_EQ(in<QTabWidget>(dialog, "recordTabs").currentIndex(), 1);
            letters << in<QLabel>(dialog, "recordLetter").text();
            pressIn(dialog, "recordRemoveVersion");
            letters << m_prompts->messageTexts().last();
            pressIn(dialog, "recordPrevious");
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordRemoveVersion");
            letters << in<QLabel>(dialog, "recordLetter").text();
            inNextModalWindow(
                [&](QWidget &print) {
                    auto *everything = print.findChild<QRadioButton *>(QStringLiteral("Options3"));
                    ASSERT_NE(everything, nullptr);
                    QTest::mouseClick(everything, Qt::LeftButton, {}, QPoint(4, everything->height() / 2));
                    inNextModalWindow(
                        [&](QWidget &printer) {
                            printerAsked = true;
                            auto *printers = printer.findChild<QComboBox *>(QStringLiteral("printers"));
                            ASSERT_NE(printers, nullptr);
                            printers->setCurrentIndex(printers->count() - 1);
                            printer.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
                            QTest::keyClick(&printer, Qt::Key_Return);
                        },
                        "QPrintDialog");
                    QTest::mouseClick(print.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
                },
                "kz::PrintGestion");
            pressIn(dialog, "recordPrint");
            snapshotOf(dialog, "management_version_removed");
            pressIn(dialog, "recordClose");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, rowHolding(0, QStringLiteral("Réfection toiture école")), 4);
    EXPECT_EQ(letters, (QStringList{QStringLiteral("C"), msg(3947) + QStringLiteral(" C ") + msg(4834), QStringLiteral("A")}));
    ASSERT_TRUE(printerAsked);
    ASSERT_TRUE(waitUntil([&pdf] { return QFileInfo(pdf).size() > 0; }));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Réfection toiture école")) && printed.contains(QStringLiteral("Dupont SA")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("48\\s?250,00")))) << printed.toStdString();

    // A new quotation takes the covered yard's identification and client,
    // then the client is picked again in the client list.
    clickManagement("ID_Nouveau");
    const int placeholder = rowHolding(0, msg(5057));
    ASSERT_GT(placeholder, 1);
    QStringList copied;
    inNextModalWindow(
        [&](QWidget &dialog) {
            inNextModalWindow(
                [&](QWidget &list) {
                    auto &grid = in<QTableWidget>(list, "TDBGrid1");
                    // The new quotation has no number yet: it is not listed. A
                    // click on the title's heading lists them by title.
                    const auto column = [&grid](int c) {
                        QStringList texts;
                        for (int r = 0; r < grid.rowCount(); ++r)
                            texts << grid.item(r, c)->text();
                        return texts;
                    };
                    EXPECT_FALSE(column(0).contains(QString())) << column(0).join(u'|').toStdString();
                    QHeaderView &heading = *grid.horizontalHeader();
                    QTest::mouseClick(heading.viewport(), Qt::LeftButton, {},
                                      QPoint(heading.sectionViewportPosition(1) + 5, heading.height() / 2));
                    QStringList byTitle = column(1);
                    EXPECT_GE(byTitle.size(), 2);
                    std::sort(byTitle.begin(), byTitle.end(),
                              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
                    EXPECT_EQ(column(1), byTitle);
                    const QList<QTableWidgetItem *> found = grid.findItems(QStringLiteral("Préau couvert"), Qt::MatchExactly);
                    ASSERT_FALSE(found.isEmpty());
                    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(found[0]).center());
                    QTest::mouseClick(&in<QPushButton>(list, "Choose"), Qt::LeftButton);
                },
                "kz::QuotationsList");
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordCopy");
            copied << in<QLineEdit>(dialog, "recordTitle").text() << in<QComboBox>(dialog, "recordClient").currentText()
                   << in<QComboBox>(dialog, "recordProjectKind").currentText()
                   << in<QPlainTextEdit>(dialog, "recordComments").toPlainText();
            inNextModalWindow(
                [&](QWidget &list) {
                    auto &grid = in<QTableWidget>(list, "TDBGrid1");
                    const QList<QTableWidgetItem *> found = grid.findItems(QStringLiteral("Dupont SA"), Qt::MatchExactly);
                    ASSERT_FALSE(found.isEmpty());
                    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(found[0]).center());
                    QTest::mouseClick(&in<QPushButton>(list, "Choose"), Qt::LeftButton);
                },
                "kz::ClientList");
            pressIn(dialog, "recordChooseClient");
            copied << in<QComboBox>(dialog, "recordClient").currentText();
            typeInBox(dialog, "recordNumber", QStringLiteral("26-0003"));
            typeInBox(dialog, "recordTitle", QStringLiteral("Préau couvert école"));
            typeInBox(dialog, "recordBoundDate", today);
            pressIn(dialog, "recordStore");
            pressIn(dialog, "recordClose");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, placeholder, 4);
    EXPECT_EQ(copied, (QStringList{QStringLiteral("Préau couvert"), QStringLiteral("Martin SARL"), QStringLiteral("Toiture"),
                                   QStringLiteral("Charpente bois"), QStringLiteral("Dupont SA")}));

    quitManagement();
    reg::ManagementRegister kept(path);
    EXPECT_EQ(kept.quotation(school)->storedState, 2);
    ASSERT_EQ(kept.versions(school).size(), 1);
    const std::optional<double> copy = kept.findQuotationNumber(QStringLiteral("26-0003"));
    ASSERT_TRUE(copy);
    const std::optional<reg::QuotationRow> row = kept.quotation(*copy);
    EXPECT_EQ(row->title, QStringLiteral("Préau couvert école"));
    EXPECT_EQ(row->clientNumber, QStringLiteral("DUPONT"));
    EXPECT_EQ(row->projectKind, QStringLiteral("Toiture"));
    EXPECT_EQ(row->comments, QStringLiteral("Charpente bois"));
}

} // namespace kz

namespace kz {
namespace {

QLineEdit &kz6Box(QWidget &form, const char *name)
{
    auto *edit = form.findChild<QLineEdit *>(QString::fromLatin1(name));
    if (!edit)
        throw std::runtime_error(std::string("no box ") + name);
    return *edit;
}

QString priceShown(const QString &text)
{
    const std::optional<double> price = reg::readPrice(text);
    return price ? QString::number(*price, 'f', 0) : QStringLiteral("<") + text + QLatin1Char('>');
}

void kz6Type(QWidget &form, const char *name, const QString &text)
{
    QLineEdit &edit = kz6Box(form, name);
    edit.setFocus();
    edit.selectAll();
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(&edit, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The school estimate is registered from KZ6; in KZ6Gest the contractor
// stores its versions A and B; KZ6's record of the estimate then shows them.
TEST_F(ManagementProgramStory, VersionsStoredInTheManagementProgramAreShownInTheMainProgramsRecord)
{
    startProgram();
    const QString firm = dataFile(QStringLiteral("Entreprise.kzc"));
    CreateManagementDatabase(firm);
    const QString school = newEstimate(QStringLiteral("Ecole.DVZ"));
    const auto inKz6Record = [&](const std::function<void(QWidget &)> &act) {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &form) {
                shown = true;
                act(form);
                if (form.isVisible())
                    form.close();
            },
            "kz::GestionForm");
        click("ID_Gestiondesdevis...");
        EXPECT_TRUE(shown) << m_prompts->messageTexts().join('|').toStdString();
    };
    const auto letterOf = [](QWidget &form) { return form.findChild<QLabel *>(QStringLiteral("Label5"))->text(); };
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inKz6Record([&](QWidget &form) {
        kz6Type(form, "Client6", QStringLiteral("C0012"));
        kz6Type(form, "Client0", QStringLiteral("Dupont SA"));
        kz6Type(form, "Devis2", QStringLiteral("26-0001"));
        kz6Type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        kz6Type(form, "MaskEdBox1", QStringLiteral("15032026"));
        QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("Record")), Qt::LeftButton);
    });

    // KZ6Gest: the quotation's versions, from its record dialog.
    startManagement();
    m_prompts->queueFile(firm);
    clickManagement("ID_Ouvrirbasedegestion");
    ASSERT_TRUE(m_window->registerOpen());
    const int row = rowHolding(0, QStringLiteral("Réfection toiture école"));
    ASSERT_GT(row, 1);
    QStringList letters;
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto &tabs = in<QTabWidget>(dialog, "recordTabs");
            tabs.setCurrentIndex(1);
            letters << in<QLabel>(dialog, "recordLetter").text();
            typeInBox(dialog, "recordPrice", QStringLiteral("48 250,00"));
            typeInBox(dialog, "recordVariantPrice1", QStringLiteral("51 000,00"));
            typeInBox(dialog, "recordVariantText1", QStringLiteral("Option zinc"));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordStore");
            letters << in<QLabel>(dialog, "recordLetter").text();
            typeInBox(dialog, "recordPrice", QStringLiteral("47 900,00"));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            pressIn(dialog, "recordStore");
            pressIn(dialog, "recordClose");
        },
        "kz::mgt::RecordDialog");
    doubleClickCell(0, row, 4);
    EXPECT_EQ(letters, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    quitManagement();

    // KZ6, after the estimate is closed and reopened: B, then A with its variant.
    saveCloseAndReopen(school);
    QStringList seen;
    inKz6Record([&](QWidget &form) {
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        seen << letterOf(form);
        QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("Command7")), Qt::LeftButton);
        seen << letterOf(form) << priceShown(kz6Box(form, "PrixVente").text());
        QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("Command7")), Qt::LeftButton);
        seen << letterOf(form) << priceShown(kz6Box(form, "PrixVente").text()) << priceShown(kz6Box(form, "Variante1").text())
             << kz6Box(form, "VarText1").text();
        snapshotOf(form, "kz6_record_versions_from_management");
    });
    // C is the next version, prepared; B and A are those stored in KZ6Gest.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("47900"), QStringLiteral("A"),
                                 QStringLiteral("48250"), QStringLiteral("51000"), QStringLiteral("Option zinc")}))
        << m_prompts->messageTexts().join('|').toStdString();
}

} // namespace kz
