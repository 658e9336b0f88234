/*
 * Runs the main window's file commands against a scripted test bed instead of real dialogs. Each
 * test queues the file names and message answers first and then calls the command, which takes
 * them as if a user had given them. The outcome is read from the shared EstimateWindows table, the
 * messages shown and the files left on disk. Estimates are told apart by extension: .DEV is the
 * database form, .DVZ its zipped archive.
 */
#include "main_file_commands.h"

#include "estimating/documents/documents_test_support.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimating/documents/estimate_opening.h"
#include "common/estimatefile/estimate_paths.h"

#include "common/settings_file.h"
#include "rorev.h"
#include "estimating/documents/window_file_names.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kz {
namespace {

class MainFileCommandsTest : public ::testing::Test
{
protected:
    QString user(const QString &name) const { return m_bed.user() + name; }
    // Serves as the failure text of the assertions, so that a command that opened no window shows
    // the messages it gave.
    QString errors() { return m_bed.prompts().messageTexts().join('|'); }

    // Members are built in the order of declaration and destroyed in reverse, so the bed is ready
    // before ROREV is constructed and outlasts it.
    DocumentsTestBed m_bed;
    ROREV m_main;
};

TEST_F(MainFileCommandsTest, AnUnnamedNewEstimateIsCreatedInTheTempFolder)
{
    Settings.defaultEstimateFirstCheckInverted = true;
    NewEstimateCommand(m_main);
    const std::vector<int> open = EstimateWindows.slotsInUse();
    ASSERT_EQ(open.size(), 1u) << errors().toStdString();
    // IsEstimateInTempFolder takes no slot, so the new window has to be made the current one
    // first.
    CurrentWindowIndex = qint16(open.front());
    EXPECT_TRUE(IsEstimateInTempFolder());
    EXPECT_TRUE(isInsideCacheFolder(EstimateWindows[open.front()].WindowFilePath));
    EXPECT_EQ(ResetLayoutOnLoad, -1);
}

TEST_F(MainFileCommandsTest, ANamedNewEstimateIsAlwaysADatabaseOfThatBase)
{
    // The archive extension typed here is not honoured: an empty new estimate keeps only the base,
    // so Neuf.dvz ends up as Neuf.DEV.
    m_bed.prompts().queueFile(user(QStringLiteral("Neuf.dvz")));
    NewEstimateCommand(m_main);
    ASSERT_EQ(EstimateWindows.slotsInUse().size(), 1u) << errors().toStdString();
    EXPECT_TRUE(QFileInfo::exists(user(QStringLiteral("Neuf.DEV"))));
    EXPECT_EQ(GetWindowFileName(EstimateWindows.slotsInUse().front()), user(QStringLiteral("Neuf.DEV")));
}

TEST_F(MainFileCommandsTest, AnExistingEstimateOfTheSameBaseIsReplacedOnlyWhenTheUserAgrees)
{
    // Only the archive exists while the dialog answers with the .dev name, so the clash must be
    // found by base name and not by exact path.
    DocumentsTestBed::writeContent(user(QStringLiteral("Neuf.DVZ")), "older archive");
    m_bed.prompts().queueFile(user(QStringLiteral("Neuf.dev")));
    m_bed.prompts().queueAnswer(MessageAnswer::No);
    NewEstimateCommand(m_main);
    EXPECT_TRUE(m_bed.shown(572));
    EXPECT_TRUE(EstimateWindows.slotsInUse().empty());
    EXPECT_EQ(DocumentsTestBed::contentOf(user(QStringLiteral("Neuf.DVZ"))), "older archive");

    // The refusal left the archive in place, so the same choice meets the same question again;
    // this time Yes removes Neuf.DVZ.
    m_bed.prompts().queueFile(user(QStringLiteral("Neuf.dev")));
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    NewEstimateCommand(m_main);
    EXPECT_EQ(EstimateWindows.slotsInUse().size(), 1u) << errors().toStdString();
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("Neuf.DVZ"))));
}

TEST_F(MainFileCommandsTest, ADefaultEstimateMustBeAnArchive)
{
    const QString model = user(QStringLiteral("Modele.DEV"));
    DocumentsTestBed::makeEstimate(model);
    DocumentsTestBed::writeContent(DataPath + QStringLiteral("DefaultEstimates.ini"), (model + QStringLiteral("/;/Modèle\n")).toUtf8());
    NewEstimateCommand(m_main);
    EXPECT_TRUE(m_bed.shown(6147));
    EXPECT_TRUE(EstimateWindows.slotsInUse().empty());

    ASSERT_TRUE(ZipOrUnzipEstimate(model, {}, ArchiveMode::Beside));
    // The list is rewritten between two runs of the command, which must therefore read it afresh
    // each time.
    DocumentsTestBed::writeContent(DataPath + QStringLiteral("DefaultEstimates.ini"),
                                   (user(QStringLiteral("Modele.DVZ")) + QStringLiteral("/;/Modèle\n")).toUtf8());
    m_bed.prompts().queueFile(user(QStringLiteral("Chantier.dev")));
    NewEstimateCommand(m_main);
    ASSERT_EQ(EstimateWindows.slotsInUse().size(), 1u) << errors().toStdString();
    // A copied estimate keeps the archive form of its model, so Chantier.dev becomes Chantier.DVZ,
    // the reverse of the empty estimate's case.
    EXPECT_EQ(GetWindowFileName(EstimateWindows.slotsInUse().front()), user(QStringLiteral("Chantier.DVZ")));
    EXPECT_TRUE(QFileInfo::exists(user(QStringLiteral("Modele.DVZ"))));
}

TEST_F(MainFileCommandsTest, TheInstalledOpenCommandOpensTheHandedOverPath)
{
    const QString dev = user(QStringLiteral("Remis.DEV"));
    DocumentsTestBed::makeEstimate(dev);
    ASSERT_TRUE(ZipOrUnzipEstimate(dev, {}, ArchiveMode::Beside));
    installMainWindowFileCommands(m_main);
    m_main.fileCommands().openEstimate(user(QStringLiteral("Remis.DVZ")));
    ASSERT_EQ(EstimateWindows.slotsInUse().size(), 1u) << errors().toStdString();
    EXPECT_EQ(m_main.PathToOpen, user(QStringLiteral("Remis.DVZ")));
    // The document host is shared by the whole process; emptying it keeps callbacks tied to this
    // test's window from reaching later tests.
    documentHost() = DocumentHost();
}

TEST_F(MainFileCommandsTest, UnzippingByDialogPutsEachDatabaseBesideAndRemovesItsArchive)
{
    QStringList archives;
    for (const char *name : {"Archive", "Second"}) {
        const QString dev = user(QString::fromLatin1(name) + QStringLiteral(".DEV"));
        DocumentsTestBed::makeEstimate(dev);
        ASSERT_TRUE(ZipOrUnzipEstimate(dev, {}, ArchiveMode::Beside));
        // With the database gone after zipping, a .DEV found later can only come from the unzip
        // command.
        ASSERT_FALSE(QFileInfo::exists(dev));
        archives << user(QString::fromLatin1(name) + QStringLiteral(".DVZ"));
    }
    m_bed.prompts().queueFiles(archives);
    UnzipEstimateByDialog();
    for (const char *name : {"Archive", "Second"}) {
        EXPECT_TRUE(QFileInfo::exists(user(QString::fromLatin1(name) + QStringLiteral(".DEV")))) << errors().toStdString();
        EXPECT_FALSE(QFileInfo::exists(user(QString::fromLatin1(name) + QStringLiteral(".DVZ"))));
    }
    EXPECT_EQ(LastArchiveToolFile, archives.last());
}

} // namespace
} // namespace kz
