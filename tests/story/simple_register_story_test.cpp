// A small contractor keeps no full register of quotations: in "Paramètres des
// nouveaux devis" he ticks the simple register. The record tool of his garage
// estimate then shows the simple register, where he creates his firm's base
// and answers that he will use it, types the quotation's number and title and
// his client, and confirms. The client is in the base; closed and reopened,
// the estimate shows what he typed, and the program started again still uses
// the base. A number that belongs to another client is not taken over without
// asking; without a base the client stays in the estimate, and he is told so.

#include "story.h"

#include "common/message_table.h"
#include "common/register/management_register.h"
#include "common/settings_file.h"
#include "common/register/windows/register_dialogs.h"

#include "platform/db/location.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

namespace kz {
namespace {

// Fixture whose helpers drive the program through its own windows. A helper that opens a modal
// window must first hand over what is to be done in it, because the click that opens it returns
// only once the window is closed. The field helpers work on a dialog already open, so the tests
// call them from inside the function given to inSimpleRegister.
class SimpleRegisterStory : public Story
{
protected:
    void chooseSimpleRegister()
    {
        // Set only from inside the dialog. If the window never opened, the steps in the callback
        // would be skipped without a failure; this flag turns that into one.
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                auto *simple = dialog.findChild<QCheckBox *>(QStringLiteral("simpleRegister"));
                // A click toggles the box, so it is made only when the box is clear; clicking a
                // ticked box would switch the simple register off again.
                if (!simple->isChecked())
                    clickButton(dialog, "simpleRegister");
                clickButton(dialog, "ok");
            },
            "kz::NewQuotationSettingsDialog");
        click("ID_NewQuotationParms");
        ASSERT_TRUE(shown);
        // Read after the dialog has closed: the tick must have reached the settings through OK,
        // not only the check box.
        ASSERT_TRUE(Settings.SimpleManagementMode);
    }

    // Opens the simple register of the active estimate and does `act` in it.
    void inSimpleRegister(const std::function<void(QWidget &)> &act)
    {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                act(dialog);
                // `act` may already have closed the dialog, for example with Command1. If it is
                // still open, it has to be closed here, or the click below would never return.
                if (dialog.isVisible())
                    clickButton(dialog, "Command3");
            },
            "kz::SimpleManage");
        click("ID_Gestiondesdevis...");
        EXPECT_TRUE(shown) << m_prompts->messageTexts().join('|').toStdString();
    }

    // Keys as the keyboard sends them, accented letters included.
    static void typeKeys(QWidget *widget, const QString &text)
    {
        // Characters below 128 go through keyClick, whose char form is meant for ASCII. Others are
        // sent as a key event carrying the text itself: in "Frères" the è is U+00E8, or 232, and
        // takes the second way while the other five letters take the first.
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(widget, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static QLineEdit &box(QWidget &dialog, const char *name)
    {
        auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return *edit;
    }
    static void type(QWidget &dialog, const char *name, const QString &text)
    {
        QLineEdit &edit = box(dialog, name);
        edit.setFocus();
        edit.selectAll();
        // With everything selected, the first key typed replaces the old text. An empty text has
        // no key to do that, so Delete clears the box and typeKeys then sends nothing.
        if (text.isEmpty())
            QTest::keyClick(&edit, Qt::Key_Delete);
        typeKeys(&edit, text);
    }
    static void typeTitle(QWidget &dialog, const QString &text)
    {
        // The title is a QPlainTextEdit, which `box` and `type` cannot find since they look for a
        // QLineEdit; hence this pair of helpers for it.
        auto *title = dialog.findChild<QPlainTextEdit *>(QStringLiteral("Devis0"));
        title->setFocus();
        title->selectAll();
        typeKeys(title, text);
    }
    static QString title(QWidget &dialog)
    {
        return dialog.findChild<QPlainTextEdit *>(QStringLiteral("Devis0"))->toPlainText();
    }
};

TEST_F(SimpleRegisterStory, TheFirmsBaseIsCreatedAndTheEstimatesClientRecordedAndKept)
{
    startProgram();
    chooseSimpleRegister();
    const QString garage = newEstimate(QStringLiteral("Garage.DVZ"));
    const QString base = dataFile(QStringLiteral("Gestion/Artisan.kzc"));
    // The folder has to exist before the dialog is asked to create the base in it.
    ASSERT_TRUE(QDir().mkpath(dataFile(QStringLiteral("Gestion"))));

    inSimpleRegister([&](QWidget &dialog) {
        EXPECT_EQ(dialog.windowTitle(), msg(1974));
        // Created, then chosen as the firm's base.
        m_prompts->queueFile(base);
        // The file and this answer are queued before the click, as Command5 asks for both while it
        // runs. Yes is what makes the new base the one in the settings, checked below.
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(dialog, "Command5");
        EXPECT_TRUE(db::databaseExists(base));
        EXPECT_EQ(Settings.ManagementDatabasePath, base);

        type(dialog, "Devis2", QStringLiteral("G-2026-01"));
        // The double quotes are typed on purpose: after saving and reopening, the title reads
        // 'Martin' in single quotes.
        typeTitle(dialog, QStringLiteral("Garage double \"Martin\""));
        // Typed in lower case to show that the box itself turns c0042 into C0042, before anything
        // is confirmed.
        type(dialog, "Client6", QStringLiteral("c0042"));
        EXPECT_EQ(box(dialog, "Client6").text(), QStringLiteral("C0042")) << "client numbers are in capitals";
        type(dialog, "Client0", QStringLiteral("Martin Frères"));
        dialog.findChild<QComboBox *>(QStringLiteral("Sex"))->setCurrentText(msg(4643));
        type(dialog, "Client2", QStringLiteral("Martin"));
        type(dialog, "Client1", QStringLiteral("12 chemin des Vignes"));
        type(dialog, "Client7", QStringLiteral("21000"));
        type(dialog, "Client8", QStringLiteral("Dijon"));
        type(dialog, "Client3", QStringLiteral("03 80 11 22 33"));
        snapshotOf(dialog, "simple-register");
        clickButton(dialog, "Command1");
        EXPECT_FALSE(dialog.isVisible()) << m_prompts->messageTexts().join('|').toStdString();
    });
    {
        // The base is read directly, not through the dialog, and the block ends this object before
        // the estimate is closed and reopened.
        reg::ManagementRegister firm(base);
        const std::optional<reg::ClientRow> client = firm.client(QStringLiteral("C0042"));
        ASSERT_TRUE(client.has_value());
        EXPECT_EQ(client->company, QStringLiteral("Martin Frères"));
        // One field in the base, two in the dialog: the choice in "Sex" and the name in Client2,
        // joined by a space.
        EXPECT_EQ(client->contactName, msg(4643) + QStringLiteral(" Martin"));
        // Street, postcode and town come from Client1, Client7 and Client8, joined by " | " in
        // that order.
        EXPECT_EQ(client->address, QStringLiteral("12 chemin des Vignes | 21000 | Dijon"));
        EXPECT_EQ(client->telephone, QStringLiteral("03 80 11 22 33"));
        EXPECT_TRUE(firm.quotations().isEmpty()) << "the simple register writes no quotation";
    }

    saveCloseAndReopen(garage);
    inSimpleRegister([&](QWidget &dialog) {
        EXPECT_EQ(box(dialog, "Devis2").text(), QStringLiteral("G-2026-01"));
        EXPECT_EQ(title(dialog), QStringLiteral("Garage double 'Martin'"));
        EXPECT_EQ(box(dialog, "Client6").text(), QStringLiteral("C0042"));
        EXPECT_EQ(box(dialog, "Client8").text(), QStringLiteral("Dijon"));
        EXPECT_EQ(box(dialog, "Client2").text(), QStringLiteral("Martin"));
        EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("Sex"))->currentText(), msg(4643));
        // Nothing changed: OK only closes.
        const int shown = int(m_prompts->messageTexts().size());
        clickButton(dialog, "Command1");
        EXPECT_FALSE(dialog.isVisible());
        // Messages add up over the whole test, so the count is compared with the one taken just
        // before OK, not with zero.
        EXPECT_EQ(int(m_prompts->messageTexts().size()), shown);
    });
    click("ID_Fermerdevis");
    quitProgram();

    // Settings is a global that outlives the program's stop within the test. Emptying it first
    // means that the values found after the restart were read back from what was stored.
    Settings.ManagementDatabasePath.clear();
    Settings.SimpleManagementMode = false;
    startProgram();
    EXPECT_EQ(Settings.ManagementDatabasePath, base) << "the base chosen is kept in the settings";
    EXPECT_TRUE(Settings.SimpleManagementMode);
}

TEST_F(SimpleRegisterStory, AnotherClientsNumberIsAskedForAndAClientIsPickedExactlyFromTheList)
{
    startProgram();
    chooseSimpleRegister();
    const QString base = dataFile(QStringLiteral("Artisan.kzc"));
    newEstimate(QStringLiteral("Cuisine.DVZ"));
    inSimpleRegister([&](QWidget &dialog) {
        m_prompts->queueFile(base);
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(dialog, "Command5");
    });
    {
        reg::ManagementRegister firm(base);
        // The empty middle part of the address stands for a missing postcode; it keeps Dole in
        // third place, where the town belongs.
        firm.saveClient({QStringLiteral("C0001"), QStringLiteral("Durand SARL"), QStringLiteral("1 rue Neuve |  | Dole"),
                         QStringLiteral("Monsieur Durand"), {}, {}, {}});
        firm.saveClient({QStringLiteral("C0009"), QStringLiteral("Petit SA"), {}, {}, {}, {}, {}});
    }

    // C0001 belongs to Durand: the user is asked, says no, and Durand stays.
    inSimpleRegister([&](QWidget &dialog) {
        type(dialog, "Devis2", QStringLiteral("K-7"));
        type(dialog, "Client6", QStringLiteral("C0001"));
        // The same number with another company name is what makes the conflict: Bernard here,
        // Durand SARL in the base.
        type(dialog, "Client0", QStringLiteral("Bernard"));
        m_prompts->queueAnswer(MessageAnswer::No);
        clickButton(dialog, "Command1");
        EXPECT_FALSE(dialog.isVisible());
    });
    const QString asked = msg(9285).arg(QStringLiteral("C0001"), QStringLiteral("Durand SARL"), base);
    // Searched for in all the messages joined together, so the question is found even if another
    // message came after it.
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(asked)) << m_prompts->messageTexts().join('|').toStdString();
    {
        reg::ManagementRegister firm(base);
        EXPECT_EQ(firm.client(QStringLiteral("C0001"))->company, QStringLiteral("Durand SARL"));
    }

    // The list closed without a choice fills nothing; choosing Petit fills its client.
    inSimpleRegister([&](QWidget &dialog) {
        // Each call prepares one window only, so the second opening of the list below needs its
        // own.
        inNextModalWindow([](QWidget &list) { list.close(); }, "kz::ClientList");
        clickButton(dialog, "Command2");
        // Bernard is still there although the base was left alone: answering No kept him in the
        // estimate's record.
        EXPECT_EQ(box(dialog, "Client0").text(), QStringLiteral("Bernard"));
        inNextModalWindow(
            [](QWidget &list) {
                auto *grid = list.findChild<QTableWidget *>(QStringLiteral("TDBGrid1"));
                // The row is found by the client number in the first column, so the test does not
                // depend on how the list is sorted.
                for (int row = 0; row < grid->rowCount(); ++row)
                    if (grid->item(row, 0)->text() == QStringLiteral("C0009"))
                        grid->setCurrentCell(row, 0);
                clickButton(list, "Choose");
            },
            "kz::ClientList");
        clickButton(dialog, "Command2");
        EXPECT_EQ(box(dialog, "Client6").text(), QStringLiteral("C0009"));
        EXPECT_EQ(box(dialog, "Client0").text(), QStringLiteral("Petit SA"));
        clickButton(dialog, "Command1");
    });

    // Without a base the record stays in the estimate, and the user is told.
    Settings.ManagementDatabasePath.clear();
    inSimpleRegister([&](QWidget &dialog) {
        // Something has to change, since OK on an unchanged record only closes the dialog and
        // would give no message.
        type(dialog, "Client3", QStringLiteral("01 02 03 04 05"));
        clickButton(dialog, "Command1");
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(7080));
    inSimpleRegister([&](QWidget &dialog) {
        EXPECT_EQ(box(dialog, "Client3").text(), QStringLiteral("01 02 03 04 05"));
        // Client details without a number are refused.
        type(dialog, "Client6", QString());
        // The number is now empty but other details, such as the telephone, remain. The dialog
        // stays open after the refusal, and inSimpleRegister closes it with Command3.
        clickButton(dialog, "Command1");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_prompts->messageTexts().last(), msg(4228));
    });
}

TEST_F(SimpleRegisterStory, AReadOnlyRegisterIsRefusedWhenChosenOrReplaced)
{
    startProgram();
    chooseSimpleRegister();
    newEstimate(QStringLiteral("Abri.DVZ"));
    const QString kept = dataFile(QStringLiteral("Archive.kzc"));
    const QString other = dataFile(QStringLiteral("Atelier.kzc"));
    // Two registers are created in turn. The second is answered with Yes, so the settings name
    // `other` and `kept` is free to be made read-only.
    inSimpleRegister([&](QWidget &dialog) {
        m_prompts->queueFile(kept);
        m_prompts->queueAnswer(MessageAnswer::No);
        clickButton(dialog, "Command5");
        m_prompts->queueFile(other);
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(dialog, "Command5");
    });
    ASSERT_EQ(Settings.ManagementDatabasePath, other);
    QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Gives write permission back however the test ends, including when an ASSERT leaves it early.
    const auto writable = qScopeGuard([&] { QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner); });
    const QString refusal = msg(6914) + QLatin1Char(' ') + kept;

    inSimpleRegister([&](QWidget &dialog) {
        // Choosing the read-only register: refused, the choice asked again, given up.
        m_prompts->queueFile(kept);
        // The refusal leads to a second request for a file; the empty answer gives up, and the
        // base in use stays the same.
        m_prompts->queueFile(std::nullopt);
        clickButton(dialog, "Command4");
        EXPECT_EQ(m_prompts->messageTexts().last(), refusal);
        EXPECT_EQ(Settings.ManagementDatabasePath, other);

        // Creating a register over it: refused, then created under another name.
        const QString fresh = dataFile(QStringLiteral("Neuve.kzc"));
        // The count before the click is also the index of the first message after it: with 3
        // messages so far, the refusal is expected at index 3. Reading it by index allows further
        // messages to follow, and the ASSERT_GT keeps the index in range.
        const int before = int(m_prompts->messageTexts().size());
        // Answers are taken in the order queued: the read-only file is refused, the new name is
        // accepted, and Yes puts it in the settings.
        m_prompts->queueFile(kept);
        m_prompts->queueFile(fresh);
        m_prompts->queueAnswer(MessageAnswer::Yes);
        clickButton(dialog, "Command5");
        ASSERT_GT(int(m_prompts->messageTexts().size()), before);
        EXPECT_EQ(m_prompts->messageTexts().at(before), refusal);
        EXPECT_TRUE(db::databaseExists(fresh));
        EXPECT_EQ(Settings.ManagementDatabasePath, fresh);
    });
    EXPECT_TRUE(db::databaseExists(kept)) << "the read-only register is neither replaced nor removed";
    // The pattern needs a space after the extension, so it matches a name like "Archive.kzc 1" but
    // not the register itself.
    EXPECT_TRUE(QDir(QFileInfo(kept).absolutePath())
                    .entryList({QStringLiteral("Archive.kzc *")}, QDir::Files)
                    .isEmpty())
        << "no copy kept aside of a register that was not replaced";
    quitProgram();
    // Cleared so that the path found after the restart comes from the stored settings: the last
    // base accepted, not the one refused.
    Settings.ManagementDatabasePath.clear();
    startProgram();
    EXPECT_EQ(Settings.ManagementDatabasePath, dataFile(QStringLiteral("Neuve.kzc")));
}

} // namespace
} // namespace kz
