// A contractor sets, once for his whole firm, how new estimates begin: the
// quotations of his register are numbered "26-0001" onward for every user,
// his two template estimates "Maison" and "Toiture" are offered to each new
// estimate, and estimates are recorded into his register at each save. A new
// estimate offers both templates; he starts one from the roof. Closed and
// started again, the program shows everything as he left it.

#include "story.h"

#include "common/databases/price_databases.h"
#include "common/settings_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kz;

namespace {

// Plays a user's session through the program's own commands and dialogs, then checks the in-memory
// settings, the files on disk and the windows shown. Modal windows are answered by callbacks that
// must be registered with inNextModalWindow before the click that opens them, and file choices and
// message answers are queued in m_prompts beforehand. The callbacks hand their findings back
// through captured locals, which are checked once the command has returned. Both tests quit and
// start the program again within one process, so they overwrite values in the global Settings
// first, to show that these are read back from disk.
class NewQuotationSettingsStory : public Story
{
protected:
    // The user makes each template as an estimate of his own, saved as an archive.
    QString model(const QString &name, const char *task)
    {
        // Open takes its file from the queue, so the path has to be there before the click. For
        // "Maison" this opens Maison.DEV.
        m_prompts->queueFile(estimateFile(name + QStringLiteral(".DEV"), {{"0100000000000000", 0, ""},
                                                                         {"0101000000000000", 1, task}}));
        click("ID_Open...");
        click("ID_Save");
        click("ID_Fermerdevis");
        // Saving leaves a .DVZ archive next to the .DEV file. Only its expected path is returned
        // here; the caller checks that it exists.
        return dataFile(name + QStringLiteral(".DVZ"));
    }

    // Gives each top-level row as "name|path", in display order. A window without a tree gives an
    // empty list, so a comparison fails instead of crashing on a null pointer.
    static QStringList listed(QWidget &window)
    {
        QStringList rows;
        auto *list = window.findChild<QTreeWidget *>();
        for (int k = 0; list && k < list->topLevelItemCount(); ++k)
            rows << list->topLevelItem(k)->text(0) + QLatin1Char('|') + list->topLevelItem(k)->text(1);
        return rows;
    }

    // Steps a combo box with the arrow keys, one entry per press, so the result depends on the
    // entry it starts from: three times Up from 7 digits ends on 4.
    static void pressKeys(QWidget *widget, Qt::Key key, int times)
    {
        widget->setFocus();
        for (int k = 0; k < times; ++k)
            QTest::keyClick(widget, key);
    }

    // Opened without text mode so that "\r\n" comes back byte for byte. A file that is missing or
    // can't be read gives an empty array, which differs from each content expected here.
    static QByteArray contentOf(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(NewQuotationSettingsStory, NumberingTemplatesAndRecordingAreSetOnceAndKept)
{
    startProgram();
    const QString house = model(QStringLiteral("Maison"), "Fondations");
    const QString roof = model(QStringLiteral("Toiture"), "Charpente");
    ASSERT_TRUE(QFile::exists(house) && QFile::exists(roof)) << m_prompts->messageTexts().join('|').toStdString();
    // The register gets a folder of its own, so that a file written beside it can be told from one
    // written straight into the data folder.
    ASSERT_TRUE(QDir().mkpath(dataFile(QStringLiteral("Gestion"))));
    const QString firm = dataFile(QStringLiteral("Gestion/Entreprise.KZC"));
    CreateManagementDatabase(firm);

    bool settingsShown = false, numberingShown = false;
    // Registered now, run when the click on ID_NewQuotationParms below brings the dialog up.
    inNextModalWindow(
        [&](QWidget &dialog) {
            settingsShown = true;
            EXPECT_FALSE(dialog.findChild<QAbstractButton *>(QStringLiteral("numbering"))->isEnabled())
                << "no numbering without a register";
            m_prompts->queueFile(house);
            clickButton(dialog, "addTemplate");
            m_prompts->queueFile(roof);
            clickButton(dialog, "addTemplate");
            // A click on the register box asks for a file, so the register's path must be next in
            // the queue, after the two templates have used theirs.
            m_prompts->queueFile(firm);
            QTest::mouseClick(dialog.findChild<QComboBox *>(QStringLiteral("register")), Qt::LeftButton);
            // Nested, because the numbering dialog opens while the settings dialog is still up;
            // the class name tells which window the callback is meant for.
            inNextModalWindow(
                [&](QWidget &numbering) {
                    numberingShown = true;
                    auto *pattern = numbering.findChild<QLineEdit *>(QStringLiteral("pattern"));
                    // Without the selection the typed characters would be added to the pattern
                    // already there.
                    pattern->selectAll();
                    // The keys typed are \yy\- and the field turns the letters into capitals,
                    // which the next check confirms.
                    QTest::keyClicks(pattern, QStringLiteral("\\yy\\-"));
                    EXPECT_EQ(pattern->text(), QStringLiteral("\\YY\\-"));
                    // From 7 digits up to 4: the first number follows.
                    pressKeys(numbering.findChild<QComboBox *>(QStringLiteral("digits")), Qt::Key_Up, 3);
                    EXPECT_EQ(numbering.findChild<QLineEdit *>(QStringLiteral("firstNumber"))->text(),
                              QStringLiteral("0001"));
                    // One step down selects entry 1, the index looked for again after the restart.
                    pressKeys(numbering.findChild<QComboBox *>(QStringLiteral("scope")), Qt::Key_Down, 1);
                    m_prompts->queueAnswer(MessageAnswer::Yes);
                    snapshotOf(numbering, "numbering-for-all-users");
                    clickButton(numbering, "ok");
                },
                "kz::NumberingDialog");
            clickButton(dialog, "numbering");
            clickButton(dialog, "recordAutomatically");
            clickButton(dialog, "moment1");
            snapshotOf(dialog, "new-quotation-settings");
            clickButton(dialog, "ok");
        },
        "kz::NewQuotationSettingsDialog");
    click("ID_NewQuotationParms");
    // A callback that never ran would take its checks with it unnoticed, so the flags prove that
    // both dialogs really came up.
    ASSERT_TRUE(settingsShown && numberingShown) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(QApplication::activeModalWidget()) << "both dialogs closed";
    EXPECT_TRUE(Settings.AutoRecordInManagement);
    EXPECT_EQ(Settings.AutoRecordMoment, 1);

    // What the files hold: the numbering beside the register, for everyone.
    EXPECT_EQ(contentOf(dataFile(QStringLiteral("Gestion/Entreprise.kz2"))),
              QByteArray("0\r\n\\YY\\-\r\n4\r\n0001\r\n1\r\n0\r\n"));
    // The numbering belongs to the register's folder alone; a copy in the data folder would mean
    // that it was saved for the wrong place.
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("Entreprise.kz2"))));
    // One line per template in the order they were added: full path, the separator "/;/", then the
    // name shown, which is the file name with its extension.
    EXPECT_EQ(contentOf(dataFile(QStringLiteral("DefaultEstimates.ini"))),
              (house + QStringLiteral("/;/Maison.DVZ\r\n") + roof + QStringLiteral("/;/Toiture.DVZ\r\n")).toUtf8());
    EXPECT_TRUE(QDir(dataFile(QStringLiteral("Gestion"))).entryList({QStringLiteral("*.tmp")}).isEmpty())
        << "no probe left beside the register";

    // A new estimate offers both templates; he takes the roof.
    QStringList offered;
    inNextModalWindow(
        [&](QWidget &chooser) {
            offered = listed(chooser);
            auto *list = chooser.findChild<QTreeWidget *>();
            const QList<QTreeWidgetItem *> found = list->findItems(QStringLiteral("Toiture.DVZ"), Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            // visualItemRect answers in viewport coordinates, so both mouse events go to the
            // viewport and not to the tree itself.
            const QRect row = list->visualItemRect(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        },
        "kz::TemplateChooser");
    newEstimate(QStringLiteral("Chantier Durand.DEV"));
    // Compared outside the callback: had the chooser not appeared, the list would still be empty
    // and this would fail.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Maison.DVZ|") + house, QStringLiteral("Toiture.DVZ|") + roof}));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // "Charpente" is a task of the roof template only; the house has "Fondations". Finding it
    // shows which template was used.
    EXPECT_TRUE(treeOutline().join(QLatin1Char('|')).contains(QStringLiteral("Charpente")))
        << treeOutline().join(QLatin1Char('|')).toStdString();
    snapshot("new-estimate-from-the-roof-template");
    click("ID_Fermerdevis");
    quitProgram();

    // Started again: the settings come from the disk.
    Settings.ManagementDatabasePath.clear();
    // Settings outlives quitProgram, so values left in memory would make the checks after the
    // restart pass without any file being read.
    Settings.AutoRecordInManagement = false;
    startProgram();
    EXPECT_EQ(Settings.ManagementDatabasePath, firm);
    bool shownAgain = false;
    inNextModalWindow(
        [&](QWidget &dialog) {
            shownAgain = true;
            EXPECT_EQ(listed(dialog), (QStringList{QStringLiteral("Maison.DVZ|") + house,
                                                   QStringLiteral("Toiture.DVZ|") + roof}));
            EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("register"))->currentText(), firm);
            EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("recordAutomatically"))->isChecked());
            EXPECT_TRUE(dialog.findChild<QRadioButton *>(QStringLiteral("moment1"))->isChecked());
            inNextModalWindow(
                [&](QWidget &numbering) {
                    EXPECT_EQ(numbering.findChild<QLineEdit *>(QStringLiteral("pattern"))->text(),
                              QStringLiteral("\\YY\\-"));
                    EXPECT_EQ(numbering.findChild<QComboBox *>(QStringLiteral("digits"))->currentText(),
                              QStringLiteral("4"));
                    EXPECT_EQ(numbering.findChild<QComboBox *>(QStringLiteral("scope"))->currentIndex(), 1);
                    // Escape leaves the inner dialog first; the settings dialog gets its own
                    // Escape once the click on "numbering" has returned.
                    QTest::keyClick(&numbering, Qt::Key_Escape);
                },
                "kz::NumberingDialog");
            clickButton(dialog, "numbering");
            QTest::keyClick(&dialog, Qt::Key_Escape);
        },
        "kz::NewQuotationSettingsDialog");
    click("ID_NewQuotationParms");
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(Settings.ManagementDatabasePath, firm) << "Cancel leaves the register as it was";
}

// The firm's administrator allows blank estimates and locks the settings of
// new estimates in the options: a new estimate may then start blank instead of
// from a template, and "Paramètres des nouveaux devis" only shows the settings.
// Started again, both hold; allowed no more, the choice has no blank estimate.
TEST_F(NewQuotationSettingsStory, BlankEstimatesAllowedAndSettingsLockedFromTheOptions)
{
    startProgram();
    const QString house = model(QStringLiteral("Maison"), "Fondations");
    const QString roof = model(QStringLiteral("Toiture"), "Charpente");
    {
        // The list is written directly instead of through the dialog, in the same "path/;/name"
        // form but with names that lack the extension. The inner block closes the file, and so
        // flushes it, before the program needs it.
        QFile list(dataFile(QStringLiteral("DefaultEstimates.ini")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write((house + QStringLiteral("/;/Maison\r\n") + roof + QStringLiteral("/;/Toiture\r\n")).toUtf8());
    }
    // Brings both boxes to the wanted state and confirms. A click toggles, so a box is clicked
    // only when it differs from what is asked, and the helper works from any starting state.
    const auto options = [this](bool allowBlank, bool settingsOpen) {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                auto *blank = dialog.findChild<QCheckBox *>(QStringLiteral("Check1"));
                auto *open = dialog.findChild<QCheckBox *>(QStringLiteral("Check2"));
                ASSERT_TRUE(blank && open);
                // A check box reacts on its indicator and text only, not over its whole width.
                // Four pixels from the left at half height hits the indicator: for a box 20 high,
                // the point (4, 10).
                if (blank->isChecked() != allowBlank)
                    QTest::mouseClick(blank, Qt::LeftButton, {}, QPoint(4, blank->height() / 2));
                if (open->isChecked() != settingsOpen)
                    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(4, open->height() / 2));
                clickButton(dialog, "Command1");
            },
            "kz::OptionForm");
        click("ID_OPTDirectory");
        ASSERT_TRUE(shown);
    };
    // The second argument is the reverse of the setting it drives: false unticks Check2, which
    // makes DefaultsLocked true.
    options(true, false);
    EXPECT_TRUE(Settings.AllowBlankEstimate);
    EXPECT_TRUE(Settings.DefaultsLocked);

    // A blank estimate instead of a template.
    bool offeredBlank = false;
    inNextModalWindow(
        [&](QWidget &chooser) {
            auto *blank = chooser.findChild<QAbstractButton *>(QStringLiteral("blankEstimate"));
            // A missing button counts as not offered, so the test fails on the flag below and no
            // null pointer is used.
            offeredBlank = blank && blank->isEnabled();
            if (offeredBlank)
                clickButton(chooser, "blankEstimate");
        },
        "kz::TemplateChooser");
    newEstimate(QStringLiteral("Atelier.DEV"));
    EXPECT_TRUE(offeredBlank);
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // Each template brings one of these two task names, so the absence of both shows that neither
    // was used.
    EXPECT_FALSE(treeOutline().join(QLatin1Char('|')).contains(QStringLiteral("Charpente")));
    EXPECT_FALSE(treeOutline().join(QLatin1Char('|')).contains(QStringLiteral("Fondations")));
    click("ID_Fermerdevis");

    // The settings are shown, locked: only Cancel is left.
    const auto lockedSettings = [this](bool expectLocked) {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                // The same loop serves both states: each of these controls must be disabled when
                // locked and enabled when not.
                for (const char *name : {"ok", "addTemplate", "removeTemplate", "simpleRegister", "openRecord", "askName"})
                    EXPECT_EQ(dialog.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled(), !expectLocked) << name;
                EXPECT_EQ(dialog.findChild<QWidget *>(QStringLiteral("register"))->isEnabled(), !expectLocked);
                // Checked in the locked state only; for the open state this helper makes no claim
                // about the box.
                if (expectLocked) {
                    EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("recordAutomatically"))->isEnabled());
                }
                // Locking must not hide anything: the two templates stay listed either way.
                EXPECT_EQ(listed(dialog).size(), 2);
                QTest::keyClick(&dialog, Qt::Key_Escape);
            },
            "kz::NewQuotationSettingsDialog");
        click("ID_NewQuotationParms");
        ASSERT_TRUE(shown);
    };
    lockedSettings(true);
    quitProgram();

    // Set to the opposite of what was saved, so that true can only come from the settings file.
    Settings.AllowBlankEstimate = false;
    Settings.DefaultsLocked = false;
    startProgram();
    EXPECT_TRUE(Settings.AllowBlankEstimate) << "read back from the settings file";
    EXPECT_TRUE(Settings.DefaultsLocked);
    lockedSettings(true);
    // Both options are reversed at once: the next check finds the dialog's controls enabled again,
    // and the chooser after it has its blank button disabled.
    options(false, true);
    lockedSettings(false);
    bool cancelled = false;
    inNextModalWindow(
        [&](QWidget &chooser) {
            // The button remains in the window and is only disabled, so it can be looked up
            // without a null check.
            EXPECT_FALSE(chooser.findChild<QAbstractButton *>(QStringLiteral("blankEstimate"))->isEnabled());
            cancelled = true;
            clickButton(chooser, "cancel");
        },
        "kz::TemplateChooser");
    click("ID_NouveauDevis");
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(openWindows(), 0) << "cancelling the choice makes no estimate";
}
