/*
 * Drives the saving of estimates through files on disk: each test makes an estimate in the test
 * bed's user folder, opens it into a window slot, saves it by SaveEstimate or a numbered command,
 * then checks the files as well as the window's state. An estimate opened from an archive is
 * edited through a working copy in the cache folder, so the checks look at the archive, the
 * working copy and the last-save folder. Flags hold -1 for true and 0 for false. Saves that fail
 * midway are checked to leave the old archive byte for byte as it was.
 */
#include "estimate_saving.h"

#include "documents_test_support.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_file_commands.h"
#include "common/estimatefile/estimate_lock.h"
#include "estimate_opening.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"

#include "platform/zip/archive.h"
#include "window_file_names.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Reads one numeric option straight from a database file, past any window. A missing option gives
// -99, so it cannot pass for the 0 or -1 that the checks expect.
double optionOf(const QString &path, const char *label)
{
    db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
    const double value = readNumberOption(database, QString::fromLatin1(label)).value_or(-99);
    database.close();
    return value;
}

class EstimateSavingTest : public ::testing::Test
{
protected:
    QString user(const QString &name) const { return m_bed.user() + name; }

    QString makeArchive(const QString &name) { return m_bed.makeArchive(name); }

    // A negative slot is recorded as a failure together with the prompts that were shown. EXPECT
    // does not stop the test, so callers assert the slot again before they index EstimateWindows
    // with it.
    int open(const QString &path)
    {
        OpeningRequest request;
        request.path = path;
        const int slot = openEstimateFile(request);
        EXPECT_GE(slot, 0) << m_bed.prompts().messageTexts().join('|').toStdString();
        return slot;
    }

    EstimateDocumentState &state(int slot) { return m_bed.window(slot)->documentState(); }

    // The database held in an archive, extracted beside the test's files.
    QString databaseOf(const QString &archive)
    {
        // The counter gives each extraction its own name, extracted1.dev and then extracted2.dev,
        // so a second call in one test does not meet the file of the first. Entry 0 is enough
        // because a saved archive holds a single entry.
        const QString target = user(QStringLiteral("extracted%1.dev").arg(++m_extracted));
        EXPECT_EQ(zip::extractEntry(archive, 0, target), zip::ReadResult::Ok);
        return target;
    }

    DocumentsTestBed m_bed;
    int m_extracted = 0;
};

// Follows one estimate through save, close and reopen. An open estimate leaves three marks, which
// the test checks on the way: the lock on the archive, the archive's comment and Error_In_File in
// the working copy.
TEST_F(EstimateSavingTest, CreateSaveCloseAndReopenFindsEverythingAsItWas)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    // Read before the close, since the slot is free afterwards while the path is still needed to
    // check that the file is gone.
    const QString working = EstimateWindows[slot].WindowFilePath;
    state(slot).options.numbers.insert(QStringLiteral("Envir_Mode"), 5);
    state(slot).options.texts.insert(QStringLiteral("Name_One_Database"), QStringLiteral("Série 2024"));
    SetNeedToSave(*m_bed.window(slot));

    estimateFileCommand(4);
    EXPECT_TRUE(m_bed.prompts().calls().isEmpty()) << m_bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_EQ(state(slot).NeedToSave, 0);
    EXPECT_EQ(SaveCompleted, -1);
    QList<zip::Entry> entries;
    ASSERT_EQ(zip::listEntries(archive, &entries), zip::ReadResult::Ok);
    EXPECT_EQ(entries.size(), 1);
    // The comment names the working copy as long as the window is open; the close below empties it
    // again.
    EXPECT_EQ(GetCommentInZip(archive), working);
    // The two copies must differ here: the archived database reads 0, while the working copy of
    // the open estimate reads -1 further down.
    EXPECT_EQ(optionOf(databaseOf(archive), "Error_In_File"), 0);
    EXPECT_EQ(DocumentsTestBed::filesIn(lastSaveFolder()).size(), 1);
    EXPECT_TRUE(estimateFileIsLocked(archive));
    // The window lets go of its database while optionOf opens the same file, and takes it back
    // before the close command, which needs a working window.
    m_bed.window(slot)->closeDatabase();
    EXPECT_EQ(optionOf(working, "Error_In_File"), -1);
    m_bed.window(slot)->reopenDatabase();

    // Command 3 closes the estimate. The save has reset NeedToSave, so no question may appear.
    estimateFileCommand(3);
    EXPECT_TRUE(m_bed.prompts().calls().isEmpty());
    EXPECT_TRUE(EstimateWindows.slotsInUse().empty());
    EXPECT_FALSE(estimateFileIsLocked(archive));
    EXPECT_EQ(GetCommentInZip(archive), QString());
    EXPECT_FALSE(QFileInfo::exists(working));
    // The working path itself is gone, but one file with message 486 in its name stays in the
    // cache. The test bed renders message n as "<n>", which is what the filter looks for.
    EXPECT_EQ(DocumentsTestBed::filesIn(cacheFolder()).filter(QStringLiteral("<486>")).size(), 1);

    const int again = open(archive);
    ASSERT_GE(again, 0);
    EXPECT_EQ(state(again).options.number(QStringLiteral("Envir_Mode")), 5);
    EXPECT_EQ(state(again).options.text(QStringLiteral("Name_One_Database")), QStringLiteral("Série 2024"));
    EXPECT_TRUE(DocumentsTestBed::filesIn(recoveryFolder()).isEmpty());
}

TEST_F(EstimateSavingTest, ASaveThatFailsMidwayLeavesTheOldArchiveIntact)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    // The whole content is compared at the end, because a partly rewritten archive would differ
    // even if it could still be opened.
    const QByteArray before = DocumentsTestBed::contentOf(archive);
    // The new archive cannot be written beside the old one.
    QDir().mkpath(archive + QStringLiteral(".kzw/blocked"));
    // The folder just made occupies the name the new archive needs, and as it is not empty a file
    // cannot simply take its place.
    SetNeedToSave(*m_bed.window(slot));
    estimateFileCommand(4);
    EXPECT_TRUE(m_bed.shown(6581));
    EXPECT_TRUE(m_bed.shown(4092));
    // The failed save must leave the change pending, otherwise a later close would see nothing to
    // save.
    EXPECT_EQ(state(slot).NeedToSave, -1);
    EXPECT_EQ(DocumentsTestBed::contentOf(archive), before);
    EXPECT_TRUE(estimateFileIsLocked(archive));
    EXPECT_EQ(EstimateWindows[slot].WindowArchivePath, archive);
}

// Setting storeError makes the window's workbook refuse to be stored. The save must then stop
// before it touches the archive and leave the window open.
TEST_F(EstimateSavingTest, AWorkbookThatCannotBeStoredFailsTheSaveOnly)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    const QByteArray before = DocumentsTestBed::contentOf(archive);
    m_bed.window(slot)->storeError = QStringLiteral("disk full");
    SetNeedToSave(*m_bed.window(slot));
    EXPECT_EQ(SaveEstimate(), SaveResult::Failed);
    EXPECT_TRUE(m_bed.shown(2531));
    EXPECT_EQ(DocumentsTestBed::contentOf(archive), before);
    EXPECT_EQ(EstimateWindows.slotsInUse().size(), 1u);
}

// SetNeedToSave is left out here. The result is still Saved, but SaveCompleted stays 0, where a
// save into the archive sets it to -1, and nothing reaches the last-save folder.
TEST_F(EstimateSavingTest, AnUnchangedEstimateIsWrittenIntoItsWorkingCopyOnly)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    const QByteArray before = DocumentsTestBed::contentOf(archive);
    EXPECT_EQ(SaveEstimate(), SaveResult::Saved);
    EXPECT_EQ(SaveCompleted, 0);
    EXPECT_EQ(DocumentsTestBed::contentOf(archive), before);
    EXPECT_TRUE(DocumentsTestBed::filesIn(lastSaveFolder()).isEmpty());
    EXPECT_EQ(m_bed.window(slot)->preparedForSave, 0);
}

// A plain .DEV is replaced by its archive at the first save: Plain.DEV disappears, Plain.DVZ takes
// over the lock, and the window's archive path and zipped flag follow.
TEST_F(EstimateSavingTest, SavingAPlainDatabaseTurnsItIntoAnArchive)
{
    const QString dev = user(QStringLiteral("Plain.DEV"));
    DocumentsTestBed::makeEstimate(dev);
    const int slot = open(dev);
    ASSERT_GE(slot, 0);
    SetNeedToSave(*m_bed.window(slot));
    EXPECT_EQ(SaveEstimate(), SaveResult::Saved) << m_bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dev));
    EXPECT_EQ(EstimateWindows[slot].WindowArchivePath, user(QStringLiteral("Plain.DVZ")));
    EXPECT_EQ(EstimateWindows[slot].WindowIsZipped, -1);
    EXPECT_EQ(GetCommentInZip(user(QStringLiteral("Plain.DVZ"))), EstimateWindows[slot].WindowFilePath);
    EXPECT_TRUE(estimateFileIsLocked(user(QStringLiteral("Plain.DVZ"))));
}

// The name given ends in .DEV, yet the result is an archive: Copie.DEV becomes Copie.dvz.
TEST_F(EstimateSavingTest, SaveAsMovesTheWindowOntoTheNewArchive)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    const QString oldWorking = EstimateWindows[slot].WindowFilePath;
    const QString target = user(QStringLiteral("Copie.DEV"));
    EXPECT_EQ(SaveEstimate(target), SaveResult::Saved) << m_bed.prompts().messageTexts().join('|').toStdString();
    const QString newArchive = user(QStringLiteral("Copie.dvz"));
    EXPECT_EQ(EstimateWindows[slot].WindowArchivePath, newArchive);
    EXPECT_TRUE(QFileInfo::exists(newArchive));
    EXPECT_FALSE(QFileInfo::exists(oldWorking));
    EXPECT_TRUE(isInsideCacheFolder(EstimateWindows[slot].WindowFilePath));
    EXPECT_EQ(GetCommentInZip(newArchive), EstimateWindows[slot].WindowFilePath);
    // The old archive has to be released completely. A comment or a lock left on it would still
    // mark it as open, although the window now belongs to the new one.
    EXPECT_EQ(GetCommentInZip(archive), QString());
    EXPECT_TRUE(estimateFileIsLocked(newArchive));
    EXPECT_FALSE(estimateFileIsLocked(archive));
    EXPECT_EQ(m_bed.window(slot)->caption, newArchive);
}

// A .DEV and a .DVZ of one base name count as the same estimate, so Taken.DEV is refused because
// of Taken.DVZ. Nothing may be written, and the window keeps its old name.
TEST_F(EstimateSavingTest, SaveAsRefusesANameWhoseOtherFormExists)
{
    const QString dev = user(QStringLiteral("Plain.DEV"));
    DocumentsTestBed::makeEstimate(dev);
    const int slot = open(dev);
    ASSERT_GE(slot, 0);
    DocumentsTestBed::writeContent(user(QStringLiteral("Taken.DVZ")), "someone's archive");
    EXPECT_EQ(SaveEstimate(user(QStringLiteral("Taken.DEV"))), SaveResult::Failed);
    EXPECT_TRUE(m_bed.shown(6510));
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("Taken.DEV"))));
    EXPECT_EQ(DocumentsTestBed::contentOf(user(QStringLiteral("Taken.DVZ"))), "someone's archive");
    EXPECT_EQ(GetWindowFileName(slot), dev);
}

TEST_F(EstimateSavingTest, AReadOnlyEstimateIsNeverSavedInPlace)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    // The flag is set by hand after a normal opening, and no change is pending, so the refusal
    // cannot depend on NeedToSave.
    state(slot).MyFileIsReadOnly = -1;
    const QByteArray before = DocumentsTestBed::contentOf(archive);
    EXPECT_EQ(SaveEstimate(), SaveResult::Failed);
    EXPECT_TRUE(m_bed.shown(4127));
    EXPECT_EQ(DocumentsTestBed::contentOf(archive), before);
}

// The option is changed without SetNeedToSave, and still the archive ends up with 7: a save that
// compacts writes the archive even when no change was announced.
TEST_F(EstimateSavingTest, CompactingKeepsTheOldWorkingCopyUnderADatedName)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    const QString working = EstimateWindows[slot].WindowFilePath;
    state(slot).options.numbers.insert(QStringLiteral("Envir_Mode"), 7);
    CompactOnSave = -1;
    const SaveResult result = SaveEstimate();
    // CompactOnSave is global, so it is reset before the first check; a failed ASSERT would leave
    // the test early and let later tests compact as well.
    CompactOnSave = 0;
    EXPECT_EQ(result, SaveResult::Saved) << m_bed.prompts().messageTexts().join('|').toStdString();
    // The compacted database takes over the old working path, while the previous working copy
    // moves to a name with message 1197 in it.
    EXPECT_EQ(EstimateWindows[slot].WindowFilePath, working);
    const QStringList dated = DocumentsTestBed::filesIn(cacheFolder()).filter(QStringLiteral("<1197>"));
    ASSERT_EQ(dated.size(), 1);
    EXPECT_TRUE(dated.at(0).endsWith(QStringLiteral(".dev")));
    EXPECT_EQ(optionOf(databaseOf(archive), "Envir_Mode"), 7);
    EXPECT_FALSE(QFileInfo::exists(cacheFolder() + QStringLiteral("Last compacted.dev")));
}

// Devis.DEV names the very estimate that is open from its archive. The save does take place, as
// the cleared NeedToSave and the last-save copy show, but the caller gets Failed because no new
// file came of it.
TEST_F(EstimateSavingTest, SaveAsOntoItsOwnFileSavesButDoesNotCountAsDone)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    SetNeedToSave(*m_bed.window(slot));
    EXPECT_EQ(SaveEstimate(user(QStringLiteral("Devis.DEV"))), SaveResult::Failed);
    EXPECT_EQ(state(slot).NeedToSave, 0);
    EXPECT_EQ(DocumentsTestBed::filesIn(lastSaveFolder()).size(), 1);
}

} // namespace
} // namespace kz
