// The management record of an estimate: a contractor registers the school
// roofing quotation in the firm's register, records two versions and the won
// result, and finds everything again after reopening; another estimate cannot
// take the same quotation number.
#include "story.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/register/management_register.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/management/record_dialog.h"
#include "common/register/record_grid_test_support.h"
#include "common/register/windows/register_dialogs.h"
#include "management/window/lock_dialog.h"
#include "common/settings_file.h"

#include "platform/db/database.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

// Fixture for tests that drive the record dialog as a user would, through key and mouse events. A
// test first builds a register with firmRegister(), queues the answers to the coming prompts in
// m_prompts, then enters the dialog with inRecord(). The queueing has to come first, because the
// dialogs are modal and their questions come up while the triggering click is still running.
class ManagementRecordStory : public Story
{
protected:
    // The firm's register "Entreprise.kzc" with this year's quotations 1 to
    // 3 and its numbering: the year, a dash and four digits.
    QString firmRegister()
    {
        // The database file has to exist before a ManagementRegister can be opened on it, and the
        // numbering goes into a companion file with the ending kz2 beside it. A test may call this
        // again after deleting the file, and gets the same path with the same three quotations.
        const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
        CreateManagementDatabase(path);
        reg::NumberingSettings numbering;
        // Once the C++ escapes are resolved the pattern reads \YY\-. With four digits, the fourth
        // quotation of 2026 is 26-0004. number() builds the same form by hand, so a change here
        // has to be made there too.
        numbering.pattern = QStringLiteral("\\YY\\-");
        numbering.digits = 4;
        db::writeBesideFile(db::besideFileLocation(path, QStringLiteral("kz2")), reg::numberingBytes(numbering));
        reg::ManagementRegister firm(path);
        for (int n = 1; n <= 3; ++n) {
            reg::QuotationInput input;
            input.quotationNumber = number(n);
            input.clientNumber = QStringLiteral("C0001");
            input.title = QStringLiteral("Devis %1").arg(n);
            input.boundDate = QStringLiteral("05.01.2026");
            // The first quotation creates client C0001 and the other two refer to it, so a new
            // register holds three quotations and one client. The counts expected further down
            // rest on this: four quotations after one more is recorded, two clients after C0012 is
            // saved.
            firm.recordQuotation(input, {QStringLiteral("C0001"), QStringLiteral("Martin"), {}, {}, {}, {}, {}},
                                 n == 1 ? reg::ClientWrite::Create : reg::ClientWrite::Keep);
        }
        return path;
    }
    // Expected quotation number, built from the current year: in 2026, number(4) takes 2026 % 100
    // = 26 and pads 4 to 0004, giving 26-0004. It does not ask the program's own numbering, so it
    // can serve as a check on it.
    static QString number(int n)
    {
        return QStringLiteral("%1-%2").arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0'));
    }
    static QLineEdit &box(QWidget &form, const char *name)
    {
        auto *edit = form.findChild<QLineEdit *>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return *edit;
    }
    // Types character by character instead of calling setText, so that input masks and the
    // reactions to edited text run as they do for a user. Selecting the whole text first lets the
    // first key replace what the box held. An empty text sends no key and leaves the old content
    // in place.
    static void type(QWidget &form, const char *name, const QString &text)
    {
        QLineEdit &edit = box(form, name);
        edit.setFocus();
        edit.selectAll();
        for (const QChar c : text) {
            // QTest::keyClick takes a plain char, which covers ASCII. A letter such as é (U+00E9,
            // 233) goes out as a key event without a known key code that carries the character as
            // its text.
            if (c.unicode() < 128)
                QTest::keyClick(&edit, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Clicks the tab itself rather than setting the index, after checking that the page is
    // enabled, since a disabled tab would ignore the click. A failed ASSERT leaves this helper but
    // not the calling test, which goes on with the next step.
    static void showTab(QWidget &form, int tab)
    {
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        ASSERT_TRUE(tabs->isTabEnabled(tab)) << tab;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        ASSERT_EQ(tabs->currentIndex(), tab);
    }
    static void press(QWidget &form, const char *name)
    {
        auto *button = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // Qt ignores a click on a disabled button, so without this check the test would carry on
        // as if the button had worked and fail later at an unrelated place.
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name << " cannot be clicked";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void clickOnHeading(QWidget &list, int column)
    {
        auto *grid = list.findChild<QTableWidget *>(QStringLiteral("TDBGrid1"));
        QHeaderView *header = grid->horizontalHeader();
        // Aims at the middle of the heading in viewport coordinates, which take horizontal
        // scrolling into account: a column that starts at 100 and is 80 wide is clicked at x =
        // 140.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }
    // Label5 shows the letter of the version on display, A for the first and B for the second. The
    // tests use it to tell which version the price boxes belong to.
    static QString letter(QWidget &form)
    {
        return form.findChild<QLabel *>(QStringLiteral("Label5"))->text();
    }
    // Opens the record of the active estimate and does `act` in it.
    void inRecord(const std::function<void(GestionForm &)> &act)
    {
        bool shown = false;
        // The handler is armed before the menu click, because the click opens a modal dialog and
        // returns after it is closed. That is also why `shown` and `act` can be captured by
        // reference. The reference dynamic_cast throws if the window has another type.
        inNextModalWindow(
            [&](QWidget &window) {
                shown = true;
                auto &form = dynamic_cast<GestionForm &>(window);
                act(form);
                // Ends the modal dialog when `act` left it open, either on purpose or because an
                // ASSERT inside it returned early. Tests that press Close themselves arrive here
                // with the form already hidden.
                if (form.isVisible())
                    form.close();
            },
            "kz::GestionForm");
        click("ID_Gestiondesdevis...");
        EXPECT_TRUE(shown) << m_prompts->messageTexts().join('|').toStdString();
    }
};

// The expected state() follows the progress of the record: 0 before registration, 1 once the
// identification is recorded, one more for each recorded version (2 after A, 3 after B), and 9999
// once the result is recorded.
TEST_F(ManagementRecordStory, TheSchoolQuotationIsRegisteredVersionedWonAndKeptAfterReopening)
{
    startProgram();
    const QString firm = firmRegister();
    const QString school = newEstimate(QStringLiteral("Ecole.DVZ"));
    ASSERT_EQ(openWindows(), 1);

    // A new record: the user picks the register and confirms it.
    m_prompts->queueFile(firm);
    // The file and this confirmation are queued before the dialog opens, since the register is
    // already chosen when the first check inside it runs.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    // Kept outside the dialog's handler because the same three texts are typed now and compared
    // again after reopening and in the register itself.
    const QStringList versionA = {QStringLiteral("48 250,00"), QStringLiteral("51 000,00"), QStringLiteral("Option zinc")};
    inRecord([&](GestionForm &form) {
        EXPECT_EQ(form.registerPath(), firm);
        // The register already holds numbers 1 to 3, so 4 is the first one free.
        EXPECT_EQ(box(form, "Devis2").text(), number(4)) << "the first free number is proposed";
        type(form, "Client6", QStringLiteral("C0012"));
        type(form, "Client0", QStringLiteral("Dupont SA"));
        type(form, "Client1", QStringLiteral("3 rue Haute"));
        type(form, "Client7", QStringLiteral("69003"));
        type(form, "Client8", QStringLiteral("Lyon"));
        type(form, "Client2", QStringLiteral("Dupont"));
        type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        // The masked date box takes the digits alone, day, month and year in that order. 15032026
        // stands for 15.03.2026, the form that the printing test looks for on paper.
        type(form, "MaskEdBox1", QStringLiteral("15032026"));
        type(form, "MaskEdBox3", QStringLiteral("1030"));
        press(form, "Record");
        // Registering the identification asks no question here, so no answer is queued. It moves
        // the dialog to page 1, where the boxes of version A can be typed into without a call to
        // showTab().
        ASSERT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_EQ(form.findChild<QTabWidget *>(QStringLiteral("SSTab1"))->currentIndex(), 1);
        EXPECT_EQ(letter(form), QStringLiteral("A"));
        EXPECT_FALSE(box(form, "Devis2").isEnabled()) << "a registered quotation keeps its number";

        // Version A with its zinc variant, then version B.
        type(form, "PrixVente", versionA[0]);
        type(form, "Variante1", versionA[1]);
        type(form, "VarText1", versionA[2]);
        // Recording a version asks for confirmation, unlike the first registration. The answer has
        // to be waiting before the button is pressed.
        m_prompts->queueAnswer(MessageAnswer::Yes);
        press(form, "Record");
        EXPECT_EQ(form.state(), 2) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_EQ(letter(form), QStringLiteral("A")) << "the version just recorded is shown again";
        // Command8 goes forward from the recorded version A to the new version B, whose price
        // starts empty. Command7, used after reopening, goes back.
        press(form, "Command8");
        EXPECT_EQ(letter(form), QStringLiteral("B"));
        EXPECT_TRUE(box(form, "PrixVente").text().isEmpty());
        type(form, "PrixVente", QStringLiteral("47 900,00"));
        m_prompts->queueAnswer(MessageAnswer::Yes);
        press(form, "Record");
        EXPECT_EQ(form.state(), 3) << m_prompts->messageTexts().join('|').toStdString();

        // The tender is won at 47 900,00.
        showTab(form, 2);
        auto *won = form.findChild<QRadioButton *>(QStringLiteral("Option1_1"));
        ASSERT_TRUE(won->isEnabled());
        // Clicks four pixels from the left edge, on the round indicator. A radio button reacts on
        // its indicator and label, so the default click in the middle of a wide widget could land
        // beside a short label and select nothing.
        QTest::mouseClick(won, Qt::LeftButton, {}, QPoint(4, won->height() / 2));
        ASSERT_TRUE(won->isChecked());
        type(form, "WinPrice", QStringLiteral("47 900,00"));
        m_prompts->queueAnswer(MessageAnswer::Yes);
        press(form, "Record");
        EXPECT_EQ(form.state(), 9999) << m_prompts->messageTexts().join('|').toStdString();
        press(form, "Close");
    });
    // Number of messages so far. The comparison after the second visit proves that a closed record
    // reopens without asking or reporting anything, and the slice taken from this position shows
    // just the unexpected messages if it does.
    const int shownBeforeReopening = int(m_prompts->messageTexts().size());

    saveCloseAndReopen(school);
    inRecord([&](GestionForm &form) {
        EXPECT_EQ(form.state(), 9999);
        EXPECT_EQ(form.findChild<QTabWidget *>(QStringLiteral("SSTab1"))->currentIndex(), 2) << "a closed record shows its result";
        EXPECT_TRUE(form.findChild<QRadioButton *>(QStringLiteral("Option1_1"))->isChecked());
        // The text is parsed back to a number, so the check does not depend on how the box groups
        // thousands after loading.
        EXPECT_EQ(reg::readPrice(box(form, "WinPrice").text()), 47900.0) << box(form, "WinPrice").text().toStdString();
        EXPECT_FALSE(form.findChild<QAbstractButton *>(QStringLiteral("Record"))->isEnabled());
        EXPECT_EQ(box(form, "Client0").text(), QStringLiteral("Dupont SA"));
        EXPECT_EQ(box(form, "Devis2").text(), number(4));
        showTab(form, 1);
        EXPECT_EQ(letter(form), QStringLiteral("B")) << "the last version of a closed record";
        EXPECT_EQ(reg::readPrice(box(form, "PrixVente").text()), 47900.0);
        press(form, "Command7");
        EXPECT_EQ(letter(form), QStringLiteral("A"));
        EXPECT_EQ(reg::readPrice(box(form, "PrixVente").text()), 48250.0);
        EXPECT_EQ(reg::readPrice(box(form, "Variante1").text()), 51000.0);
        EXPECT_EQ(box(form, "VarText1").text(), versionA[2]);
        EXPECT_FALSE(box(form, "PrixVente").isEnabled()) << "a recorded version is read only";
        press(form, "Close");
    });
    EXPECT_EQ(int(m_prompts->messageTexts().size()), shownBeforeReopening)
        << m_prompts->messageTexts().mid(shownBeforeReopening).join('|').toStdString();

    // The register holds the quotation, its two versions, the result and the client.
    {
        // The block ends this test's own access to the register before the second estimate works
        // with the same file.
        reg::ManagementRegister check(firm);
        // The search by printed number yields the register's internal key, a double, and that key
        // is what quotation() and versions() take.
        const std::optional<double> quotation = check.findQuotationNumber(number(4));
        ASSERT_TRUE(quotation.has_value());
        const std::optional<reg::QuotationRow> row = check.quotation(*quotation);
        EXPECT_EQ(row->title, QStringLiteral("Réfection toiture école"));
        EXPECT_EQ(row->clientNumber, QStringLiteral("C0012"));
        EXPECT_EQ(row->storedState, 9999);
        const QList<reg::VersionRow> versions = check.versions(*quotation);
        // Two versions give three rows, because the result is stored as a version row too. That
        // row bears the number 9999 instead of a running one, its result 1 corresponds to
        // Option1_1, and its price is the one typed into WinPrice.
        ASSERT_EQ(versions.size(), 3);
        EXPECT_EQ(versions[0].price, 48250);
        EXPECT_EQ(versions[0].variantPrices[0], 51000);
        EXPECT_EQ(versions[0].variantTexts[0], versionA[2]);
        EXPECT_EQ(versions[1].price, 47900);
        EXPECT_EQ(versions[2].versionNumber, 9999);
        EXPECT_EQ(versions[2].result, 1);
        EXPECT_EQ(versions[2].price, 47900);
        const std::optional<reg::ClientRow> client = check.client(QStringLiteral("C0012"));
        ASSERT_TRUE(client.has_value());
        EXPECT_EQ(client->company, QStringLiteral("Dupont SA"));
        // Street, postcode and town are typed into three boxes but stored as one text joined by "
        // | ". Loading the client splits it again, which is how Client8 shows Lyon in the test
        // with the client list.
        EXPECT_EQ(client->address, QStringLiteral("3 rue Haute | 69003 | Lyon"));
    }

    // Another estimate cannot record the same number.
    newEstimate(QStringLiteral("Gymnase.DVZ"));
    ASSERT_EQ(openWindows(), 2);
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecord([&](GestionForm &form) {
        EXPECT_EQ(box(form, "Devis2").text(), number(5));
        type(form, "Client6", QStringLiteral("C0012"));
        // The frame is filled as soon as the last character of the number is typed; the test does
        // not leave the box first.
        EXPECT_EQ(box(form, "Client0").text(), QStringLiteral("Dupont SA")) << "the known client fills the frame";
        // Overwrites the proposed number 5 with the one that the school's quotation holds, to
        // provoke the refusal.
        type(form, "Devis2", number(4));
        type(form, "Devis0", QStringLiteral("Réfection du gymnase"));
        type(form, "MaskEdBox1", QStringLiteral("20032026"));
        press(form, "Record");
        EXPECT_EQ(form.state(), 0);
        // value() yields an empty string for an index outside the list, so if no message came up
        // the comparison fails instead of the program stopping. The refusal names the register in
        // which the number is taken.
        EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1),
                  msg(4232) + QLatin1Char(' ') + firm + QLatin1Char('.'));
        press(form, "Close");
    });
    reg::ManagementRegister check(firm);
    // Three quotations from firmRegister() plus the school's make four: the refused attempt left
    // no row behind.
    EXPECT_EQ(check.quotations().size(), 4);
}

TEST_F(ManagementRecordStory, AMovedRegisterIsFoundAgainAndTheEstimateCanBeDetachedFromItsRecord)
{
    startProgram();
    const QString firm = firmRegister();
    const QString school = newEstimate(QStringLiteral("Ecole.DVZ"));
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecord([&](GestionForm &form) {
        type(form, "Client6", QStringLiteral("C0012"));
        type(form, "Client0", QStringLiteral("Dupont SA"));
        type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        type(form, "MaskEdBox1", QStringLiteral("15032026"));
        press(form, "Record");
        EXPECT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
    });

    // The firm moves its register to an archive folder.
    ASSERT_TRUE(QDir().mkpath(dataFile(QStringLiteral("Archives"))));
    const QString moved = dataFile(QStringLiteral("Archives/Entreprise.kzc"));
    // The estimate stays open across the move and still refers to the old path, which is what
    // brings up the question on the next visit to the record.
    ASSERT_TRUE(QFile::rename(firm, moved));
    bool asked = false;
    // Two handlers are waiting at the same time: this one for NoBaseFound, and the one inRecord()
    // arms for GestionForm. The class name tells them apart. The question comes first, and the
    // record opens once the moved file has been chosen.
    inNextModalWindow(
        [&](QWidget &window) {
            asked = true;
            EXPECT_EQ(dynamic_cast<NoBaseFound &>(window).path(), firm) << "the missing register is named";
            // The button on the next line asks for a file, so the new place has to be queued
            // before it is clicked.
            m_prompts->queueFile(moved);
            clickButton(window, "AnswerLOOKAHEAD");
        },
        "kz::NoBaseFound");
    inRecord([&](GestionForm &form) {
        EXPECT_EQ(form.registerPath(), moved);
        // State 1 and number 4 show that the estimate is tied to the same quotation in the moved
        // file, and has not started a new record there.
        EXPECT_EQ(form.state(), 1);
        EXPECT_EQ(box(form, "Devis2").text(), number(4));
    });
    EXPECT_TRUE(asked);

    // Detaching: two confirmations, then the estimate forgets its record;
    // the register keeps the quotation.
    const int before = int(m_prompts->messageTexts().size());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Réinitialiserlagestion");
    // An ASSERT, because the two checks below index the messages from `before`: 1109 has to come
    // first and 1703 second, each answered by one of the queued confirmations.
    ASSERT_EQ(int(m_prompts->messageTexts().size()), before + 2);
    EXPECT_TRUE(m_prompts->messageTexts().value(before).startsWith(msg(1109)));
    EXPECT_TRUE(m_prompts->messageTexts().value(before + 1).startsWith(msg(1703)));
    saveCloseAndReopen(school);
    // The same command after saving and reopening shows that the detachment was saved with the
    // estimate. This time it ends in a message, so no answer is queued.
    click("ID_Réinitialiserlagestion");
    EXPECT_EQ(m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1), msg(4085))
        << "a detached estimate has nothing to detach";
    reg::ManagementRegister check(moved);
    EXPECT_TRUE(check.findQuotationNumber(number(4)).has_value());
}

TEST_F(ManagementRecordStory, ANewEstimateOpensItsRecordWhereTheClientIsChosenFromTheList)
{
    startProgram();
    const QString firm = firmRegister();
    {
        // Within this block the variable hides the fixture's method of the same name. Saving C0012
        // beside C0001 gives the two rows that the client list is expected to show.
        reg::ManagementRegister firmRegister(firm);
        firmRegister.saveClient({QStringLiteral("C0012"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute | 69003 | Lyon"),
                                 QStringLiteral("Madame Dupont"), QStringLiteral("04 78 00 00 00"), {}, {}});
    }
    // The settings name the register and open the record of every new estimate.
    Settings.ManagementDatabasePath = firm;
    // Settings is shared by the whole program, so both values are put back at the end of the test.
    // Otherwise later tests would open a record with every new estimate.
    Settings.defaultUsesManagementDatabase = true;
    bool chosen = false, shown = false;
    // Armed directly instead of through inRecord(), because no menu command is involved: the
    // record opens from within newEstimate() at the end of the test, and the whole handler runs
    // inside that call.
    inNextModalWindow([&](QWidget &window) {
        shown = true;
        auto &form = dynamic_cast<GestionForm &>(window);
        EXPECT_EQ(form.registerPath(), firm) << "the register of the settings, without a question";
        // The list is modal on top of the record, so its handler has to be armed inside the
        // record's handler and before Command2 is pressed.
        inNextModalWindow(
            [&](QWidget &window) {
                auto &list = dynamic_cast<ClientList &>(window);
                EXPECT_EQ(list.rowCount(), 2);
                // Column 1 holds the company names. With that heading clicked, typing "dup" brings
                // the current row to Dupont SA, so the search follows the clicked column and
                // ignores case.
                clickOnHeading(list, 1);
                auto *search = list.findChild<QLineEdit *>(QStringLiteral("Text1"));
                search->clear();
                search->setFocus();
                QTest::keyClicks(search, QStringLiteral("dup"));
                auto *grid = list.findChild<QTableWidget *>(QStringLiteral("TDBGrid1"));
                EXPECT_EQ(grid->item(grid->currentRow(), 1)->text(), QStringLiteral("Dupont SA"));
                chosen = true;
                press(list, "Choose");
            },
            "kz::ClientList");
        press(form, "Command2");
        EXPECT_TRUE(chosen);
        EXPECT_EQ(box(form, "Client6").text(), QStringLiteral("C0012"));
        EXPECT_EQ(box(form, "Client8").text(), QStringLiteral("Lyon"));
        EXPECT_EQ(box(form, "Client2").text(), QStringLiteral("Dupont"));
        // The register keeps the contact as one text, "Madame Dupont". Choosing the client splits
        // it: the form of address selects the entry in Sex, and the name Dupont goes to Client2.
        EXPECT_EQ(form.findChild<QComboBox *>(QStringLiteral("Sex"))->currentText(), msg(4549));

        // A project kind added to the register's list, once whatever its case.
        m_prompts->queueInput(QStringLiteral(" Toiture "));
        // The blanks around " Toiture " are dropped before the kind is added and selected. The
        // second attempt with "TOITURE" counts as the same kind and gets message 2714 instead of a
        // second entry.
        press(form, "Command4");
        EXPECT_EQ(form.findChild<QComboBox *>(QStringLiteral("ProjectKind"))->currentText(), QStringLiteral("Toiture"));
        m_prompts->queueInput(QStringLiteral("TOITURE"));
        press(form, "Command4");
        EXPECT_TRUE(m_prompts->messageTexts().last().contains(msg(2714))) << m_prompts->messageTexts().last().toStdString();

        // The fields of another quotation of the register, and its client on request.
        bool listed = false;
        inNextModalWindow(
            [&](QWidget &list) {
                auto *grid = list.findChild<QTableWidget *>(QStringLiteral("TDBGrid1"));
                // Looks for the row by its number, so the test does not depend on how the list is
                // sorted.
                for (int row = 0; row < grid->rowCount(); ++row)
                    if (grid->item(row, 0)->text() == number(1))
                        grid->setCurrentCell(row, 0);
                listed = true;
                // This answers the question whether the client is to be taken over too. With Yes,
                // Martin (C0001) replaces the Dupont SA chosen before, as the checks below show.
                m_prompts->queueAnswer(MessageAnswer::Yes);
                press(list, "Choose");
            },
            "kz::QuotationsList");
        press(form, "Command3");
        EXPECT_TRUE(listed);
        EXPECT_EQ(box(form, "Devis0").text(), QStringLiteral("Devis 1"));
        EXPECT_EQ(box(form, "Client6").text(), QStringLiteral("C0001"));
        EXPECT_EQ(box(form, "Client0").text(), QStringLiteral("Martin"));
        press(form, "Close");
    }, "kz::GestionForm");
    newEstimate(QStringLiteral("Ecole.DVZ"));
    EXPECT_TRUE(shown) << "the new estimate opened its record";
    Settings.defaultUsesManagementDatabase = false;
    Settings.ManagementDatabasePath.clear();
}

TEST_F(ManagementRecordStory, AClientWithOtherDetailsIsUpdatedAndALostRecordReplacesARegisteredQuotation)
{
    startProgram();
    const QString firm = firmRegister();
    {
        reg::ManagementRegister firmRegister(firm);
        firmRegister.saveClient({QStringLiteral("C0012"), QStringLiteral("Dupont SA"), QStringLiteral("3 rue Haute | 69003 | Lyon"),
                                 QStringLiteral("Monsieur Dupont"), QStringLiteral("04 78 00 00 00"), {}, {}});
    }
    newEstimate(QStringLiteral("Ecole.DVZ"));
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecord([&](GestionForm &form) {
        type(form, "Client6", QStringLiteral("C0012"));
        // Typing C0012 has already filled the frame from the register, so replacing the telephone
        // makes it differ from the stored client while the company name and address still agree.
        type(form, "Client3", QStringLiteral("04 72 11 22 33"));
        type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        type(form, "MaskEdBox1", QStringLiteral("15032026"));
        // The register knows C0012 with another telephone: the user updates it.
        bool asked = false;
        // The question comes up while Record is being pressed, so it is armed first. The second
        // press needs no handler: the register's client has been updated by then and matches the
        // frame.
        inNextModalWindow(
            [&](QWidget &question) {
                asked = true;
                press(question, "UpdateDatabase");
            },
            "kz::ExistingCustomer");
        press(form, "Record");
        EXPECT_TRUE(asked);
        EXPECT_EQ(form.state(), 0) << "the user sees the register's client before recording";
        press(form, "Record");
        EXPECT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
    });
    {
        reg::ManagementRegister check(firm);
        EXPECT_EQ(check.client(QStringLiteral("C0012"))->telephone, QStringLiteral("04 72 11 22 33"));
    }

    // The firm starts its register again: the school's record is not in it.
    ASSERT_TRUE(QFile::remove(firm));
    firmRegister();
    bool replaced = false;
    // Three windows follow one another: NoEstimate, then QuotationsList opened from it, then the
    // record. Each handler is armed before the click that opens its window.
    inNextModalWindow(
        [&](QWidget &missing) {
            inNextModalWindow(
                [&](QWidget &list) {
                    auto *grid = list.findChild<QTableWidget *>(QStringLiteral("TDBGrid1"));
                    for (int row = 0; row < grid->rowCount(); ++row)
                        if (grid->item(row, 0)->text() == number(2))
                            grid->setCurrentCell(row, 0);
                    m_prompts->queueAnswer(MessageAnswer::Yes); // replace it
                    m_prompts->queueAnswer(MessageAnswer::Yes); // and take its number
                    replaced = true;
                    press(list, "Choose");
                },
                "kz::QuotationsList");
            press(missing, "ReplaceQuote");
        },
        "kz::NoEstimate");
    inRecord([&](GestionForm &form) {
        EXPECT_TRUE(replaced);
        // Choosing a quotation to replace does not write the estimate's data yet. The record is
        // back in state 0 with the number taken over, and the Record press below puts it into the
        // register.
        EXPECT_EQ(form.state(), 0);
        EXPECT_EQ(box(form, "Devis2").text(), number(2)) << "the replaced quotation's number";
        press(form, "Record");
        EXPECT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
    });
    reg::ManagementRegister check(firm);
    // Still three quotations: the school's data took over the row of number 2 instead of adding a
    // fourth.
    EXPECT_EQ(check.quotations().size(), 3);
    const std::optional<double> school = check.findQuotationNumber(number(2));
    ASSERT_TRUE(school.has_value());
    EXPECT_EQ(check.quotation(*school)->title, QStringLiteral("Réfection toiture école"));
}

TEST_F(ManagementRecordStory, ARegisterLaidOutByTheManagementProgramTakesTheTypedVariables)
{
    startProgram();
    const QString firm = firmRegister();
    {
        // The variables are laid out in the register before the estimate connects to it, and the
        // block closes the database objects again before the program opens the file.
        db::Workspace workspace;
        db::Database laidOut = workspace.openDatabase(firm);
        layOutRegister(laidOut, sampleDefinitions());
    }
    const QString school = newEstimate(QStringLiteral("Ecole.DVZ"));
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecord([&](GestionForm &form) {
        type(form, "Client6", QStringLiteral("C0012"));
        type(form, "Client0", QStringLiteral("Dupont SA"));
        type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        type(form, "MaskEdBox1", QStringLiteral("15032026"));
        showTab(form, 3);
        auto *grid = form.findChild<QTableWidget *>(QStringLiteral("F1Book1"));
        ASSERT_EQ(grid->item(0, 0)->text(), QStringLiteral("Surface"));
        // The user types the surface into its cell, as in a sheet.
        form.activateWindow();
        grid->setFocus();
        // Column 2 takes the values. The grid must have the focus and this cell must be current
        // before the keys are sent, since they go to whatever has the focus.
        grid->setCurrentCell(0, 2);
        typeOnKeyboard(QStringLiteral("180"), Qt::Key_Return);
        // Row 1 holds a formula that depends on the surface: 180 gives 360. The test waits for the
        // result because the recalculation need not be finished when the key press returns.
        ASSERT_TRUE(waitUntil([grid] { return grid->item(1, 2)->text() == QStringLiteral("360"); }))
            << grid->item(1, 2)->text().toStdString();
        EXPECT_EQ(grid->item(3, 2)->text(), QStringLiteral("Réfection toiture école")) << "the title reaches its formula";
        // Back on the identification page, Record registers the quotation, and the variable typed
        // on page 3 is stored with it.
        showTab(form, 0);
        press(form, "Record");
        EXPECT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
    });
    saveCloseAndReopen(school);
    inRecord([&](GestionForm &form) {
        showTab(form, 3);
        auto *grid = form.findChild<QTableWidget *>(QStringLiteral("F1Book1"));
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("180"));
    });
    reg::ManagementRegister check(firm);
    // Reads the column directly to show that the surface arrived as the number 180 in the
    // quotation's own row, found by its printed number.
    check.database().readRows(QStringLiteral("SELECT FN01 FROM Quotation WHERE [QUO-QuotationNumber] = ?"), {number(4)},
                              [](const db::RowValues &row) { EXPECT_EQ(row.number(0), 180); });
}

// The record printed: the contractor prints the school's record, its two
// versions and its result to a PDF file from the record dialog's print button,
// after reopening the estimate; the pages hold what he typed.
TEST_F(ManagementRecordStory, TheRecordItsVersionsAndItsResultArePrintedToAPdfFile)
{
    startProgram();
    const QString firm = firmRegister();
    const QString school = newEstimate(QStringLiteral("Ecole.DVZ"));
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecord([&](GestionForm &form) {
        type(form, "Client6", QStringLiteral("C0012"));
        type(form, "Client0", QStringLiteral("Dupont SA"));
        type(form, "Client8", QStringLiteral("Lyon"));
        type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        type(form, "MaskEdBox1", QStringLiteral("15032026"));
        press(form, "Record");
        ASSERT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
        type(form, "PrixVente", QStringLiteral("48 250,00"));
        type(form, "VarText1", QStringLiteral("Option zinc"));
        m_prompts->queueAnswer(MessageAnswer::Yes);
        press(form, "Record");
        ASSERT_EQ(form.state(), 2);
        press(form, "Command8");
        // This price is typed but not recorded, so after reopening the register holds version A
        // alone and B is the version being worked on.
        type(form, "PrixVente", QStringLiteral("47 900,00"));
        press(form, "Close");
    });
    saveCloseAndReopen(school);

    const QString pdf = dataFile(QStringLiteral("Fiche école.pdf"));
    bool printDialogShown = false, printerAsked = false;
    inRecord([&](GestionForm &form) {
        EXPECT_EQ(letter(form), QStringLiteral("B"));
        // The current version offers the estimate's total, none yet: he types the price again.
        type(form, "PrixVente", QStringLiteral("47 900,00"));
        // Three modal windows are stacked here: the record, PrintGestion, and Qt's own
        // QPrintDialog. Each handler is armed inside the one before it, ahead of the button that
        // opens the next window.
        inNextModalWindow(
            [&](QWidget &dialog) {
                printDialogShown = true;
                EXPECT_EQ(dialog.windowTitle(), msg(3549));
                auto *everything = dialog.findChild<QRadioButton *>(QStringLiteral("Options3"));
                ASSERT_NE(everything, nullptr);
                EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("Options0"))->isChecked());
                QTest::mouseClick(everything, Qt::LeftButton, {}, QPoint(4, everything->height() / 2));
                ASSERT_TRUE(everything->isChecked());
                snapshotOf(dialog, "record-print-dialog");
                inNextModalWindow(
                    [&](QWidget &printer) {
                        printerAsked = true;
                        auto *printers = printer.findChild<QComboBox *>(QStringLiteral("printers"));
                        ASSERT_NE(printers, nullptr);
                        // Where Qt supplies its own print dialog, the last entry of the printer
                        // list is printing to a PDF file. Selecting it makes the file name count,
                        // and Return then accepts the dialog.
                        printers->setCurrentIndex(printers->count() - 1);
                        printer.findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
                        QTest::keyClick(&printer, Qt::Key_Return);
                    },
                    "QPrintDialog");
                press(dialog, "Command1");
            },
            "kz::PrintGestion");
        press(form, "Print");
        EXPECT_TRUE(printDialogShown);
        EXPECT_EQ(letter(form), QStringLiteral("B")) << "the record dialog stays where it was";
        press(form, "Close");
    });
    ASSERT_TRUE(printerAsked);
    ASSERT_TRUE(waitUntil([&pdf] { return QFileInfo(pdf).size() > 0; })) << m_prompts->messageTexts().join('|').toStdString();

    QProcess text;
    // The external program pdftotext has to be installed. -layout keeps the arrangement of the
    // page, and the final "-" sends the text to standard output instead of a file.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    // pdftotext ends each page with a form feed, so four pages split into five pieces with an
    // empty one at the end. That piece is removed before the pages are counted.
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // The record page, versions A and B, the result page.
    ASSERT_EQ(pages.size(), 4) << pages.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(pages[0].contains(number(4)) && pages[0].contains(QStringLiteral("Réfection toiture école")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Dupont SA")) && pages[0].contains(QStringLiteral("Lyon")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("15.03.2026"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(msg(3577) + QStringLiteral(" A"))
                && pages[1].contains(QRegularExpression(QStringLiteral("48\\s?250,00 EUR"))))
        << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Option zinc")));
    // Version B was not recorded, yet its page shows 47 900,00, so the printout takes the current
    // version from the dialog's boxes. The optional blank in the pattern accepts both 47 900,00
    // and 47900,00.
    EXPECT_TRUE(pages[2].contains(msg(3577) + QStringLiteral(" B"))
                && pages[2].contains(QRegularExpression(QStringLiteral("47\\s?900,00 EUR"))))
        << pages[2].toStdString();
    EXPECT_TRUE(pages[3].contains(msg(5864)) && pages[3].contains(msg(2348))) << pages[3].toStdString();
    // The printed page numbers start at 1, so pages[0] has to bear 1 and pages[3] has to bear 4.
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].contains(msg(5200) + QLatin1Char(' ') + QString::number(i + 1))) << i;
}

// The person in charge locks the identification of recorded quotations in
// KZ6Gest's authorisations: KZ6's record of a registered estimate then shows
// its identification page disabled, until he unlocks it.
TEST_F(ManagementRecordStory, TheIdentificationLockedInTheManagementProgramIsDisabledInTheRecord)
{
    startProgram();
    const QString firm = firmRegister();
    const QString school = newEstimate(QStringLiteral("Ecole.DVZ"));
    m_prompts->queueFile(firm);
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inRecord([&](GestionForm &form) {
        type(form, "Client6", QStringLiteral("C0012"));
        type(form, "Client0", QStringLiteral("Dupont SA"));
        type(form, "Devis0", QStringLiteral("Réfection toiture école"));
        type(form, "MaskEdBox1", QStringLiteral("15032026"));
        press(form, "Record");
        EXPECT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
    });
    // Opens the lock dialog on the register, selects the given option and confirms with Command1.
    // It is shown with show() and not run modally, so the clicks can follow directly without a
    // handler.
    auto authorise = [&](const char *identification) {
        mgt::LockDialog dialog(firm);
        dialog.show();
        auto *option = dialog.findChild<QRadioButton *>(QString::fromLatin1(identification));
        ASSERT_NE(option, nullptr);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, 8));
        press(dialog, "Command1");
    };
    authorise("Option1_1");
    // The estimate has been neither changed nor reopened since it was registered. The lock is
    // picked up from the register when the record opens, and lifting it below takes effect in the
    // same way.
    inRecord([&](GestionForm &form) {
        EXPECT_FALSE(box(form, "Devis0").isEnabled());
        EXPECT_FALSE(box(form, "Client0").isEnabled());
        snapshotOf(form, "record_identification_locked");
    });
    authorise("Option1_0");
    inRecord([&](GestionForm &form) { EXPECT_TRUE(box(form, "Devis0").isEnabled()); });
}

} // namespace
} // namespace kz
