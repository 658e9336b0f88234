/*
 * Runs openEstimateFile() on real files in a test bed and checks what each opening leaves behind:
 * the slot table, the databases in the cache and recovery folders, the comment stored in the
 * archive, the file lock and the messages shown. The fixture sends a path through open(), and
 * crash() then drops the windows but not their files, so that a second open() meets the remains of
 * an unfinished run. Expected messages are compared by number. The last test calls
 * ReadEstimateFileInfo() directly, without opening a window.
 */
#include "estimate_opening.h"

#include "documents_test_support.h"
#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_lock.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"

#include "common/ini_file.h"
#include "common/secrets.h"
#include "estimating/estimate/interface_state.h"
#include "platform/zip/archive.h"
#include "common/estimatefile/estimate_file_info.h"

#include <QRegularExpression>

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Gives -99 for a missing row, so a failed expectation tells an absent option from a stored 0 or
// -1.
double optionOf(const QString &path, const char *label)
{
    db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
    return readNumberOption(database, QString::fromLatin1(label)).value_or(-99);
}

// Each test gets its own bed, and the helpers work on that bed's user folder and on the global
// slot table.
class EstimateOpeningTest : public ::testing::Test
{
protected:
    QString user(const QString &name) const { return m_bed.user() + name; }

    QString makeArchive(const QString &name) { return m_bed.makeArchive(name); }

    // Sets only the path, so the request keeps its defaults: the source is GivenPath and the call
    // does not come from the configuration tool.
    int open(const QString &path)
    {
        OpeningRequest request;
        request.path = path;
        return openEstimateFile(request);
    }

    // A run that ends without closing its window: the lock and the connection
    // go, the working copy and the recorded path stay.
    void crash()
    {
        // The windows are unloaded while the table still lists their slots; after the reset there
        // would be nothing left to walk.
        for (int slot : EstimateWindows.slotsInUse())
            m_bed.window(slot)->unloadWindow();
        // Emptying the table makes the next open() of the same path start as a new run would,
        // instead of meeting an estimate that is already open.
        EstimateWindows.reset();
    }

    // The databases of the cache folder (without the engine's journal files).
    QStringList cacheFiles() const
    {
        // The pattern is tied to the end of the name and ignores case, so "Devis~1.DEV" counts
        // while a name with anything after ".dev" does not.
        return DocumentsTestBed::filesIn(cacheFolder()).filter(QRegularExpression(QStringLiteral("\\.dev$"),
                                                                                 QRegularExpression::CaseInsensitiveOption));
    }

    DocumentsTestBed m_bed;
};

TEST_F(EstimateOpeningTest, OpeningAnArchiveWorksOnOneRecordedWorkingCopy)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int slot = open(archive);
    ASSERT_GE(slot, 0) << m_bed.prompts().messageTexts().join('|').toStdString();
    const EstimateWindowSlot &entry = EstimateWindows[slot];
    // Asserted rather than expected, because the lines below take element 0 of this list.
    ASSERT_EQ(cacheFiles().size(), 1);
    EXPECT_TRUE(cacheFiles().at(0).startsWith(QStringLiteral("Devis~")));
    EXPECT_TRUE(cacheFiles().at(0).endsWith(QStringLiteral(".dev")));
    EXPECT_EQ(entry.WindowFilePath, cacheFolder() + cacheFiles().at(0));
    EXPECT_EQ(entry.WindowArchivePath, archive);
    EXPECT_EQ(entry.WindowIsZipped, -1);
    EXPECT_EQ(entry.WindowInUse, -1);
    // The archive's comment is where the path of the working copy is recorded; a later opening
    // finds a copy left behind through it.
    EXPECT_EQ(GetCommentInZip(archive), entry.WindowFilePath);
    // The working copy stays marked -1 for as long as its window is open, which is how an
    // unfinished run is recognised afterwards.
    EXPECT_EQ(optionOf(entry.WindowFilePath, "Error_In_File"), -1);
    EXPECT_TRUE(estimateFileIsLocked(archive));
    EXPECT_TRUE(m_bed.window(slot)->loaded);
    EXPECT_EQ(ReadIniValue(QStringLiteral("Vazuziv"), QStringLiteral("RecentFile1"), DataPath + QStringLiteral("KZV.INI")),
              archive)
        << "the archive as named on disk";
    EXPECT_TRUE(m_bed.prompts().calls().isEmpty());
}

TEST_F(EstimateOpeningTest, AWorkingCopyLeftBehindIsTakenUpWithARecoveryCopy)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const int first = open(archive);
    ASSERT_GE(first, 0);
    // Kept by value before crash(), since the slot it comes from is emptied there.
    const QString workingCopy = EstimateWindows[first].WindowFilePath;
    crash();

    const int slot = open(archive);
    ASSERT_GE(slot, 0) << m_bed.prompts().messageTexts().join('|').toStdString();
    // The same path as before the crash shows that the old copy was taken up; one database in the
    // cache shows that no second copy was made beside it.
    EXPECT_EQ(EstimateWindows[slot].WindowFilePath, workingCopy);
    EXPECT_EQ(EstimateWindows[slot].WindowArchivePath, archive);
    EXPECT_EQ(cacheFiles().size(), 1);
    // The copy left behind was still marked open: the window knows it loaded a damaged estimate.
    EXPECT_EQ(m_bed.window(slot)->documentState().ErrorWhileLoadingIt, -1);
    const QStringList recovered = DocumentsTestBed::filesIn(recoveryFolder());
    ASSERT_EQ(recovered.size(), 1);
    // The name is the estimate's base name, the number 2519 in angle brackets, then digit groups
    // of 2-2-4, a comma and 2-2-2.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Devis <2519> \\d\\d-\\d\\d-\\d{4},\\d\\d-\\d\\d-\\d\\d\\.DVZ$"))
                    .match(recovered.at(0)).hasMatch())
        << recovered.at(0).toStdString();
    // Equal bytes show that the recovery copy is the archive as it stands, not a repacked working
    // copy.
    EXPECT_EQ(DocumentsTestBed::contentOf(recoveryFolder() + recovered.at(0)), DocumentsTestBed::contentOf(archive));
}

TEST_F(EstimateOpeningTest, APlainDatabaseLeftOpenIsTakenUpToo)
{
    const QString dev = user(QStringLiteral("Plain.DEV"));
    DocumentsTestBed::makeEstimate(dev);
    const int first = open(dev);
    ASSERT_GE(first, 0) << m_bed.prompts().messageTexts().join('|').toStdString();
    const QString workingCopy = EstimateWindows[first].WindowFilePath;
    // A plain database is worked on through a copy too, and WindowArchivePath then holds the .DEV
    // path itself.
    EXPECT_TRUE(isInsideCacheFolder(workingCopy));
    EXPECT_EQ(EstimateWindows[first].WindowArchivePath, dev);
    crash();

    const int slot = open(dev);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(EstimateWindows[slot].WindowFilePath, workingCopy);
    EXPECT_EQ(DocumentsTestBed::filesIn(recoveryFolder()).size(), 1);
}

TEST_F(EstimateOpeningTest, RefusalsShowTheirMessageAndLoseNothing)
{
    const QString archive = makeArchive(QStringLiteral("Good"));
    const QString corrupt = user(QStringLiteral("Corrupt.dvz"));
    DocumentsTestBed::writeContent(corrupt, "this is not a zip archive");
    const QString text = user(QStringLiteral("Faux.DEV"));
    DocumentsTestBed::writeContent(text, "Devis de la maison\nMaçonnerie 1200\n");
    const struct { QString path; int message; } cases[] = {
        {corrupt, 2491},
        {text, 4857},
        {user(QStringLiteral("Missing.dvz")), 2592},
        {user(QStringLiteral("Missing.DEV")), 4164},
        {cacheFolder() + QStringLiteral("Inside.DEV"), 3143},
    };
    // This is a proper estimate, so its refusal with 3143 can come only from where it lies. It
    // must exist before the loop, which reads its content first.
    DocumentsTestBed::makeEstimate(cacheFolder() + QStringLiteral("Inside.DEV"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        m_bed.prompts().clear();
        const QByteArray before = DocumentsTestBed::contentOf(c.path);
        EXPECT_EQ(open(c.path), -1);
        EXPECT_TRUE(m_bed.shown(c.message)) << m_bed.prompts().messageTexts().join('|').toStdString();
        EXPECT_EQ(DocumentsTestBed::contentOf(c.path), before);
        EXPECT_TRUE(EstimateWindows.slotsInUse().empty());
        EXPECT_EQ(OperationInProgress, 0);
        // Filtered by name because Inside.DEV lies in the cache folder on purpose, so the list as
        // a whole is not empty here.
        EXPECT_TRUE(cacheFiles().filter(QStringLiteral("Faux")).isEmpty()) << "no working copy is left";
    }
    EXPECT_EQ(DocumentsTestBed::contentOf(archive).isEmpty(), false);
}

TEST_F(EstimateOpeningTest, ACommentPointingOutsideTheCacheGetsAFreshWorkingCopy)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const QString outside = user(QStringLiteral("Precious.dev"));
    DocumentsTestBed::writeContent(outside, "the user's own file");
    // Stands for a recorded path that leads to a file of the user. AddCommentToZip() returns an
    // error text, so empty means that the comment was written.
    ASSERT_TRUE(AddCommentToZip(archive, outside).isEmpty());

    const int slot = open(archive);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(isInsideCacheFolder(EstimateWindows[slot].WindowFilePath));
    // The opening replaced the outside path with that of its own copy, and the file outside keeps
    // its content. With no copy taken up, nothing goes to the recovery folder.
    EXPECT_EQ(GetCommentInZip(archive), EstimateWindows[slot].WindowFilePath);
    EXPECT_EQ(DocumentsTestBed::contentOf(outside), "the user's own file");
    EXPECT_TRUE(DocumentsTestBed::filesIn(recoveryFolder()).isEmpty());
}

TEST_F(EstimateOpeningTest, AnEstimateIsOpenedOnceWhateverItsForm)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    ASSERT_GE(open(archive), 0);
    // A plain database with the archive's base name in the same folder: the same archive again
    // gives 5166, its other form 5165.
    DocumentsTestBed::makeEstimate(user(QStringLiteral("Devis.DEV")));
    const struct { QString path; int message; } cases[] = {
        {archive, 5166},
        {user(QStringLiteral("Devis.DEV")), 5165},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        m_bed.prompts().clear();
        EXPECT_EQ(open(c.path), -1);
        EXPECT_TRUE(m_bed.shown(c.message));
    }
    EXPECT_EQ(EstimateWindows.slotsInUse().size(), 1u);
}

TEST_F(EstimateOpeningTest, AWrongPasswordOpensNothingAndRemovesTheWorkingCopy)
{
    int waits = 0;
    // The wait is replaced by a counter, so the test does not really pause. The counter is a local
    // captured by reference, hence the former wait must be back before the test returns.
    const SecretWait former = setSecretWait([&waits](int) { ++waits; });
    // A file of an older release keeps the plain text, a newer one its hash.
    const struct { std::optional<QString> typed; bool told; bool opens; bool hashed; } cases[] = {
        {QStringLiteral("wrong"), true, false, false},
        {std::nullopt, false, false, false},
        {QStringLiteral(" sesame "), false, true, false},
        {QStringLiteral("sesam"), true, false, true},
        {QStringLiteral("Sesame "), false, true, true},
    };
    int opened = 0;
    int refused = 0;
    for (const auto &c : cases) {
        // The address difference is the row's index, giving Secret0.DEV to Secret4.DEV; no case
        // meets files of another.
        const QString dev = user(QStringLiteral("Secret%1.DEV").arg(&c - cases));
        DocumentsTestBed::makeEstimate(dev);
        {
            // The inner block ends this connection before open() works on the same file.
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(dev);
            writeTextOption(database, QStringLiteral("QuotePassword"),
                            c.hashed ? hashSecret(QStringLiteral("Sesame")) : QStringLiteral("Sesame"));
        }
        m_bed.prompts().clear();
        m_bed.prompts().queueInput(c.typed);
        // Read after the password was written, so the comparison covers the opening alone.
        const QByteArray before = DocumentsTestBed::contentOf(dev);
        const int slot = open(dev);
        EXPECT_EQ(slot >= 0, c.opens);
        if (!c.opens) {
            EXPECT_EQ(DocumentsTestBed::contentOf(dev), before) << "a refused opening leaves the file as it was";
        }
        EXPECT_EQ(m_bed.shown(4819), c.told);
        opened += c.opens ? 1 : 0;
        // Counts the answers that were told wrong, not the cancelled prompt. The five rows end
        // with two opened and two refused, so four files in the cache and two waits.
        refused += c.told ? 1 : 0;
        // Each plain file opened keeps its working copy and the copy of the
        // file as it was; a refused one leaves neither.
        EXPECT_EQ(cacheFiles().size(), 2 * opened);
        EXPECT_EQ(cacheFiles().filter(QStringLiteral(" untouched.")).size(), opened);
    }
    EXPECT_EQ(waits, refused) << "each wrong answer makes the user wait";
    setSecretWait(former);
}

TEST_F(EstimateOpeningTest, AnOpeningThatFailsLateForgetsTheWorkingCopyItMade)
{
    const QString archive = makeArchive(QStringLiteral("Devis"));
    const QByteArray before = DocumentsTestBed::contentOf(archive);
    // The factory yields no window, so the opening fails after the working copy was made and
    // recorded. Both must then be undone and the file must be left unlocked.
    documentHost().createEstimateWindow = [](int) -> RegisteredEstimateWindow * { return nullptr; };
    EXPECT_EQ(open(archive), -1);
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_EQ(GetCommentInZip(archive), QString());
    EXPECT_TRUE(EstimateWindows.slotsInUse().empty());
    EXPECT_FALSE(estimateFileIsLocked(archive));
}

TEST_F(EstimateOpeningTest, TheSafetyCopyOfAFileLeftOpenIsPutAsideUnderADatedName)
{
    const QString dev = user(QStringLiteral("Work~1.dev"));
    DocumentsTestBed::makeEstimate(dev);
    setNumberOptionsOfFile(dev, {{QStringLiteral("Error_In_File"), -1}});
    const QString bak = user(QStringLiteral("Work~1.BAK"));
    // With the flag set the .BAK stays where it is; without it the file is moved and errorCopy
    // holds its new path. The content is written anew for each row.
    const struct { bool anotherEstimate; bool moved; } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.anotherEstimate);
        DocumentsTestBed::writeContent(bak, "safety copy");
        const EstimateFileInfo info = ReadEstimateFileInfo(dev, c.anotherEstimate);
        EXPECT_TRUE(info.fileErrorFlag);
        EXPECT_EQ(info.version, 603);
        EXPECT_EQ(QFileInfo::exists(bak), !c.moved);
        EXPECT_EQ(!info.errorCopy.isEmpty(), c.moved);
        if (c.moved) {
            EXPECT_TRUE(info.errorCopy.contains(QStringLiteral("<2253>")));
            EXPECT_EQ(DocumentsTestBed::contentOf(info.errorCopy), "safety copy");
        }
    }
}

} // namespace
} // namespace kz
