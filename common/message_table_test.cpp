#include "message_table.h"

#include "folders.h"
#include "program_end.h"
#include "scripted_prompts.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// Loads the table from the test's program folder; returns the title of the
// message that ended the program, or "" when the table loaded.
QString loadAndReportTitle(const TestFolders &folders)
{
    ScopedScriptedPrompts prompts;
    try {
        loadMessageTableFrom(folders.program());
    } catch (const ProgramEnd &) {
        EXPECT_EQ(prompts->calls().size(), 1);
        EXPECT_EQ(prompts->calls().first().message.icon, MessageIcon::Critical);
        return prompts->calls().first().message.title;
    }
    EXPECT_TRUE(prompts->calls().isEmpty());
    return {};
}

} // namespace

TEST(MessageTable, FailuresEndTheProgramWithTheirFixedTexts)
{
    const struct {
        const char *name;
        QStringList files;   // "name:version"
        int messageCount;    // lines after line 31
        const char *title;   // "" = loads
    } cases[] = {
        {"no language file", {}, 0, "NO RESSOURCE FILE"},
        {"two language files", {"KZResFR.dll:6.07", "KZResEN.dll:6.07"}, 0, "TOO MANY RESSOURCE FILES"},
        {"newer minor version", {"KZResFR.dll:6.08"}, 0, "VERSION MISMATCH"},
        {"older major version", {"KZResFR.dll:5.07"}, 0, "VERSION MISMATCH"},
        {"version beginning with a letter", {"KZResFR.dll:V6.07"}, 0, "CANNOT LOAD RESSOURCE"},
        {"only the 31 header lines", {"KZResFR.dll:6.07"}, 0, ""},
        {"last message is 9999", {"KZResFR.dll:6.07"}, 9899, ""},
        {"one line too many", {"KZResFR.dll:6.07"}, 9900, "TOO MANY ROWS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestFolders folders;
        QStringList messages;
        for (int i = 0; i < c.messageCount; ++i)
            messages << QStringLiteral("message %1").arg(101 + i);
        for (const QString &file : c.files)
            folders.writeLanguageFile(file.section(':', 0, 0), file.section(':', 1), messages);
        EXPECT_EQ(loadAndReportTitle(folders), QString::fromLatin1(c.title));
    }
}

TEST(MessageTable, MessageNumbersFollowTheLines)
{
    TestFolders folders;
    folders.writeLanguageFile(QStringLiteral("KZResFR.dll"), QStringLiteral("6.07"),
                              {QStringLiteral("Premier"), QString(), QStringLiteral("Troisième « é »")});
    ASSERT_EQ(loadAndReportTitle(folders), QString());
    EXPECT_EQ(msg(101), QStringLiteral("Premier"));
    EXPECT_EQ(msg(102), QString());
    EXPECT_EQ(msg(103), QStringLiteral("Troisième « é »"));
    EXPECT_EQ(msg(104), QString());
    EXPECT_EQ(msg(100), QString());
    EXPECT_EQ(msg(10000), QString());
}

TEST(MessageTable, QtsOwnTextsFollowTheLanguageFile)
{
    TestFolders folders;
    folders.writeLanguageFile(QStringLiteral("KZResFR.dll"), QStringLiteral("6.07"));
    ASSERT_EQ(loadAndReportTitle(folders), QString());
    // The texts of the standard buttons and of the file dialog.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Ouvrir"));
}

TEST(MessageTable, ANewLanguageFileDeletesTheSavedLayoutsOnce)
{
    TestFolders folders;
    folders.writeLanguageFile(QStringLiteral("KZResFR.dll"), QStringLiteral("6.07"));
    const QString layout = folders.data() + QStringLiteral("ATBSaveMDI.atb");

    TestFolders::writeLines(layout, {QStringLiteral("layout")});
    loadAndReportTitle(folders);
    EXPECT_FALSE(QFile::exists(layout)) << "first start with this file";
    EXPECT_EQ(TestFolders::readLines(folders.data() + QStringLiteral("LastRes.inf")),
              QStringList({QStringLiteral("KZRESFR.DLL"), QStringLiteral("6.07")}));

    TestFolders::writeLines(layout, {QStringLiteral("layout")});
    loadAndReportTitle(folders);
    EXPECT_TRUE(QFile::exists(layout)) << "same file and version again";

    QFile::rename(folders.program() + QStringLiteral("KZResFR.dll"), folders.program() + QStringLiteral("KZResEN.dll"));
    loadAndReportTitle(folders);
    EXPECT_FALSE(QFile::exists(layout)) << "another name, same version";
}

TEST(MessageTable, ChangedProgramVersionDeletesTheLayouts)
{
    TestFolders folders;
    DataPath = folders.data();
    const QString marker = folders.data() + QStringLiteral("VersionInstalled.ini");
    const QString layout = folders.data() + QStringLiteral("ATBSaveARB.ATB");

    TestFolders::writeLines(marker, {QStringLiteral("6.7.400")});
    TestFolders::writeLines(layout, {QStringLiteral("layout")});
    CheckInstalledVersion();
    EXPECT_FALSE(QFile::exists(layout));
    EXPECT_EQ(TestFolders::readLines(marker), QStringList{installedVersionText()});

    TestFolders::writeLines(layout, {QStringLiteral("layout")});
    CheckInstalledVersion();
    EXPECT_TRUE(QFile::exists(layout));
}

TEST(MessageTable, CvMultilangTranslatesByPositionAndRank)
{
    ScopedScriptedPrompts prompts;
    const QString codes = QStringLiteral("/FO-PR/FO-PV/FO-PF/FO-PP/MO-PF/FO-QT/MO-QT/MO-PR/MO-PV/MN-PR/MN-PV/MO-HR/");
    const QString translatedCodes = QStringLiteral("/SU-CP/SU-SP/SU-FP/SU-PQ/LA-FP/SU-QT/LA-QT/LA-CP/LA-SP/CU-CP/CU-SP/LA-HR/");
    const QString units = QStringLiteral("/Hour/Minute/Second/Day/Week/Month/Year/");
    const struct {
        QString name, list, expected;
    } cases[] = {
        {QStringLiteral("FO-PR"), translatedCodes, QStringLiteral("SU-CP")},
        {QStringLiteral("MO-HR"), translatedCodes, QStringLiteral("LA-HR")},
        {QStringLiteral("MO+HR"), translatedCodes, QStringLiteral("LA+HR")},
        {QStringLiteral("FO-PR"), codes, QStringLiteral("FO-PR")},
        {QStringLiteral("Mois"), units, QStringLiteral("Month")},
        {QStringLiteral("Heure"), units, QStringLiteral("Hour")},
        {QStringLiteral("An"), QStringLiteral("/h/m/s/"), QString()},
        {QStringLiteral("GES_Revision_Devis"), QStringLiteral("/1/2/3/4/5/6/7/8/9/10/11/Rev/"), QStringLiteral("Rev")},
        {QStringLiteral("Mois"), QString(), QStringLiteral("Mois")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CVMULTILANG(c.name, c.list), c.expected);
    }
    EXPECT_TRUE(prompts->calls().isEmpty());

    EXPECT_EQ(CVMULTILANG(QStringLiteral("Inconnu"), units), QStringLiteral("Inconnu"));
    ASSERT_EQ(prompts->calls().size(), 1);
    EXPECT_TRUE(prompts->calls().first().message.text.startsWith(QStringLiteral("Bad parameter passed in CVMULTILANG !")));
}

// Messages are found by their line: a text added by inserting a line instead
// of filling an empty one moves every message below it. A few texts spread
// over the file stay at their numbers.
TEST(MessageTable, TheLanguageFileKeepsItsTextsAtTheirNumbers)
{
    const QMap<int, QString> messages = languageFileMessages();
    const struct
    {
        int number;
        const char *text;
    } anchors[] = {
        {2423, "Enregistrement impossible :"},
        {4191, "Le générateur d'états est encore ouvert"},
        {4596, "Marquage au stabilo"},
        {7577, "Les coefficients de vente calculés par des formules"},
        {8617, "les nomenclatures de plusieurs devis et les appels d'offres"},
        {8623, "le report des valeurs d'une ligne de la nomenclature"},
        {9200, "%1 : « %2 » n'est pas un nombre."},
        {9212, "Numéro de client"},
        {9240, "Gestion du devis"},
        {9245, "Devis"},
        {9261, "Perdu"},
        {9273, "Type"},
        {9431, "Afficher &qu'une minute"},
        {9436, "Le classeur « %1 »"},
        {9476, "Les lignes de ce groupe n'ont pas pu être enregistrées."},
        {9562, "Le générateur d'états n'est pas installé sur ce poste"},
        {9568, "Ce fichier ne peut pas être supprimé"},
        {9750, "Ce devis n'est enregistré dans aucun registre"},
        {9864, "Le fichier de commande %1 est écrit."},
    };
    for (const auto &anchor : anchors)
        EXPECT_TRUE(messages.value(anchor.number).startsWith(QString::fromUtf8(anchor.text)))
            << anchor.number << ": " << messages.value(anchor.number).toStdString();
}
