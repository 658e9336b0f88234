/*
 * Runs the file commands of an estimate window against real files and checks the flags, files,
 * locks and messages they leave behind. Each test opens an estimate with openEstimateFile, takes
 * the slot it returns, puts the window's state where the case needs it and then calls
 * estimateFileCommand, which acts on the active window. Answers to questions and dialogs are
 * queued beforehand, so a command that asks something must find its answer waiting. Flags follow
 * the -1 for true, 0 for false convention.
 */
#include "estimate_file_commands.h"

#include "documents_test_support.h"
#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_lock.h"
#include "estimate_opening.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimate_saving.h"
#include "window_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>
#include <gtest/gtest.h>

namespace kz {
namespace {

class EstimateFileCommandsTest : public ::testing::Test
{
protected:
    // The name is appended as it is, so a subfolder has to bring its own trailing slash, as "CD/"
    // does.
    QString user(const QString &name) const { return m_bed.user() + name; }

    int openArchive(const QString &name) { return open(m_bed.makeArchive(name)); }

    // A failed opening is reported with the messages shown, but EXPECT_GE does not stop the test:
    // -1 still comes back, and callers check the slot before using it as an index.
    int open(const QString &path)
    {
        OpeningRequest request;
        request.path = path;
        const int slot = openEstimateFile(request);
        EXPECT_GE(slot, 0) << m_bed.prompts().messageTexts().join('|').toStdString();
        return slot;
    }

    // The window is dereferenced unchecked, so the slot must hold an open one.
    EstimateDocumentState &state(int slot) { return m_bed.window(slot)->documentState(); }
    // The filter ignores case because the opening names its working copies ".dev".
    QStringList cacheDatabases() const
    {
        return DocumentsTestBed::filesIn(cacheFolder()).filter(QStringLiteral(".DEV"), Qt::CaseInsensitive);
    }

    DocumentsTestBed m_bed;
};

TEST_F(EstimateFileCommandsTest, ChangesInTheEnvironmentViewAlsoMarkItsWorkbook)
{
    const int slot = openArchive(QStringLiteral("Devis"));
    ASSERT_GE(slot, 0);
    const struct { const char *view; qint16 recordEnviron; qint16 unloadIsOver; } cases[] = {
        {"A", 0, -1}, {"M", 0, -1}, {"E", -1, 0}, {"e", -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        // Both flags start at the opposite of what the environment view should give, so "E" has to
        // turn 0/-1 into -1/0 while "A" and "M" must leave them alone.
        state(slot).RecordEnvironSheet = 0;
        state(slot).UnloadIsOver = -1;
        m_bed.window(slot)->m_view = QString::fromLatin1(c.view);
        SetNeedToSave(*m_bed.window(slot));
        EXPECT_EQ(state(slot).NeedToSave, -1);
        EXPECT_EQ(state(slot).NeedANomRefresh, -1);
        EXPECT_EQ(state(slot).RecordEnvironSheet, c.recordEnviron);
        EXPECT_EQ(state(slot).UnloadIsOver, c.unloadIsOver);
    }
}

TEST_F(EstimateFileCommandsTest, TheCloseQuestionDecidesWhatHappensToTheWorkingCopy)
{
    // An unchanged estimate closes unasked and ends as "<486>", like a saved one; answering No
    // gives "<487>". Cancel has no closed name, and its null pointer is read only in the closed
    // branch.
    const struct { bool changed; MessageAnswer answer; bool asked; bool closed; const char *closedName; } cases[] = {
        {false, MessageAnswer::Yes, false, true, "<486>"},
        {true, MessageAnswer::No, true, true, "<487>"},
        {true, MessageAnswer::Yes, true, true, "<486>"},
        {true, MessageAnswer::Cancel, true, false, nullptr},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(round);
        m_bed.prompts().clear();
        // The trace above took the number before this increment, so trace 1 belongs to "Devis2". A
        // new name each round keeps the copies of earlier rounds out of the count below.
        const QString name = QStringLiteral("Devis%1").arg(++round);
        const int slot = openArchive(name);
        ASSERT_GE(slot, 0);
        // Both paths are copied now because a successful close gives the slot up.
        const QString archive = EstimateWindows[slot].WindowArchivePath;
        const QString working = EstimateWindows[slot].WindowFilePath;
        if (c.changed)
            SetNeedToSave(*m_bed.window(slot));
        m_bed.prompts().queueAnswer(c.answer);
        estimateFileCommand(3);
        EXPECT_EQ(m_bed.shown(6789), c.asked);
        EXPECT_EQ(EstimateWindows.slotsInUse().empty(), c.closed);
        EXPECT_EQ(estimateFileIsLocked(archive), !c.closed);
        if (c.closed) {
            EXPECT_FALSE(QFileInfo::exists(working));
            EXPECT_EQ(cacheDatabases().filter(name + QStringLiteral(".DVZ ") + QString::fromLatin1(c.closedName)).size(), 1)
                << cacheDatabases().join('|').toStdString();
            // The archive's comment records its working copy; left filled, the next opening would
            // take that copy up as unsaved work.
            EXPECT_EQ(GetCommentInZip(archive), QString());
        } else {
            EXPECT_EQ(state(slot).NeedToSave, -1);
            EXPECT_EQ(GetCommentInZip(archive), working);
            // A refused close leaves the window open, so it is unloaded and the slots are reset by
            // hand.
            m_bed.window(slot)->unloadWindow();
            EstimateWindows.reset();
        }
    }
}

TEST_F(EstimateFileCommandsTest, AReadOnlyEstimateClosesWithoutQuestionAndKeepsItsWorkingCopy)
{
    const int slot = openArchive(QStringLiteral("Devis"));
    ASSERT_GE(slot, 0);
    const QString working = EstimateWindows[slot].WindowFilePath;
    // Set after a normal opening, so the close has only this flag to go by: the opening puts
    // ReadOnlyModeActive back to 0 when it ends.
    state(slot).MyFileIsReadOnly = -1;
    // With a change pending, a writable estimate would bring up the close question.
    SetNeedToSave(*m_bed.window(slot));
    estimateFileCommand(3);
    EXPECT_TRUE(m_bed.prompts().calls().isEmpty());
    EXPECT_TRUE(EstimateWindows.slotsInUse().empty());
    EXPECT_TRUE(QFileInfo::exists(working));
}

// An estimate on a medium the user may not write (a CD, a shared folder
// without rights): it opens read-only after its question and closes without
// a word, its file left as it was, archive or plain database.
TEST_F(EstimateFileCommandsTest, AnEstimateOnAReadOnlyMediumOpensAndClosesWithoutAnError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    const QString folder = user(QStringLiteral("CD/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString archive = m_bed.makeArchive(QStringLiteral("Devis"));
    ASSERT_TRUE(QFile::rename(archive, folder + QStringLiteral("Devis.DVZ")));
    DocumentsTestBed::makeEstimate(folder + QStringLiteral("Plain.DEV"));
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    for (const char *name : {"Devis.DVZ", "Plain.DEV"})
        ASSERT_TRUE(QFile::setPermissions(folder + QString::fromLatin1(name), QFile::ReadOwner | QFile::ReadGroup));
    // The folder comes last, since moving or creating files in it needs its write permission. The
    // execute bits stay so that its files can still be reached.
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
    for (const char *name : {"Devis.DVZ", "Plain.DEV"}) {
        SCOPED_TRACE(name);
        const QString path = folder + QString::fromLatin1(name);
        const QByteArray before = DocumentsTestBed::contentOf(path);
        m_bed.prompts().clear();
        m_bed.prompts().queueAnswer(MessageAnswer::Yes); // open it read-only
        const int slot = open(path);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(state(slot).MyFileIsReadOnly, -1);
        estimateFileCommand(3);
        EXPECT_TRUE(EstimateWindows.slotsInUse().empty());
        // The count covers opening and closing together, so a message from the close would make it
        // two.
        EXPECT_EQ(m_bed.prompts().messageTexts().size(), 1) << m_bed.prompts().messageTexts().join('|').toStdString();
        EXPECT_TRUE(m_bed.shown(2586)) << "only the read-only question";
        EXPECT_EQ(DocumentsTestBed::contentOf(path), before);
    }
    // Files can be deleted from the folder only once it is writable again.
    QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
}

TEST_F(EstimateFileCommandsTest, SavingAnUnnamedEstimateAsksForANameAndLeavesTheTemporaryFile)
{
    // Lying in the TEMP folder is what makes the estimate unnamed, so that plain save asks for a
    // name.
    const QString unnamed = TempPath + QStringLiteral("VazuzivTempFile~000001~.DEV");
    DocumentsTestBed::makeEstimate(unnamed);
    const int slot = open(unnamed);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(IsEstimateInTempFolder());
    m_bed.prompts().queueFile(user(QStringLiteral("Chantier.DEV")));
    SetNeedToSave(*m_bed.window(slot));
    estimateFileCommand(4);
    EXPECT_FALSE(m_bed.shown(4091)) << m_bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(unnamed));
    EXPECT_FALSE(IsEstimateInTempFolder());
    // The dialog returned "Chantier.DEV", yet the estimate is kept as the archive "Chantier.DVZ",
    // which also carries the lock.
    EXPECT_EQ(GetWindowFileName(slot), user(QStringLiteral("Chantier.DVZ")));
    EXPECT_TRUE(estimateFileIsLocked(user(QStringLiteral("Chantier.DVZ"))));
    EXPECT_EQ(state(slot).NeedToSave, 0);
}

TEST_F(EstimateFileCommandsTest, CancellingTheSaveDialogKeepsTheEstimateModified)
{
    const QString unnamed = TempPath + QStringLiteral("VazuzivTempFile~000002~.DEV");
    DocumentsTestBed::makeEstimate(unnamed);
    const int slot = open(unnamed);
    ASSERT_GE(slot, 0);
    SetNeedToSave(*m_bed.window(slot));
    // An empty optional stands for a cancelled dialog; the change must stay pending and the only
    // file of the unnamed estimate must survive.
    m_bed.prompts().queueFile(std::nullopt);
    estimateFileCommand(5);
    EXPECT_EQ(state(slot).NeedToSave, -1);
    EXPECT_TRUE(QFileInfo::exists(unnamed));
}

} // namespace
} // namespace kz
