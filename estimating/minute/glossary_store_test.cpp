// The glossary in use and its files: entry keys, free numbers, clearing an
// entry (with its older key), loading and saving glossary files of the data
// folder with the buffer let go and taken up again around each copy.

#include "glossary_store.h"

#include "line_clipboard.h"

#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "platform/db/database.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The main window's part: counts the times the buffer was let go.
class CountingHold : public GlossaryBufferHold
{
public:
    void closeBuffer() override { ++closed; }
    // The comma operator counts the call and then reports success, so every reopening in these
    // tests succeeds.
    bool reopenBuffer() override { return ++reopened, true; }
    int closed = 0, reopened = 0;
};

class GlossaryStoreTest : public ::testing::Test
{
protected:
    TestFolders folders;
    ScopedScriptedPrompts prompts;
    CountingHold hold;

    // The installed hold, the settings and GlossaryModified are globals shared by the whole test
    // program. They are set here so that each test starts with a new buffer, no glossary name and
    // nothing unsaved, whatever the test before it left.
    GlossaryStoreTest()
    {
        DataPath = folders.data();
        CreateBufferDatabase(bufferDatabasePath());
        installGlossaryBufferHold(&hold);
        Settings.currentGlossary.clear();
        GlossaryModified = false;
    }
    ~GlossaryStoreTest() override
    {
        // The hold is a member of this fixture and goes with it, so the global pointer must be
        // cleared first or it would dangle until the next test installs its own.
        installGlossaryBufferHold(nullptr);
        DataPath.clear();
    }

    // The workspace lives for this one statement only, so the tests keep no connection of their
    // own open when they copy the buffer file with QFile::copy.
    void execute(const QString &sql, const db::Params &params = {})
    {
        db::Workspace workspace;
        workspace.openDatabase(bufferDatabasePath()).execute(sql, params);
    }
    void storeEntry(const QString &key, int number, const QString &description)
    {
        execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, 1, ?)"),
                {key, description});
        writeGlossaryImage(number);
    }
    int rows(const QString &key)
    {
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        return buffer.openRecordset(QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), {key},
                                    db::RecordsetType::Snapshot)
            .value(0)
            .toInt();
    }
    QString description(int number)
    {
        for (const GlossaryImage &image : glossaryImages()) {
            if (image.number == number)
                return image.description;
        }
        return QStringLiteral("<none>");
    }
};

TEST_F(GlossaryStoreTest, EntryKeysHaveSixteenCharacters)
{
    // Both forms fill 16 characters: 8 letters, 5 dashes and 3 digits, or 8 letters, 6 dashes and
    // 2 digits. From 100 on the number no longer fits two digits, so the older key must be empty.
    const struct { int number; const char *key, *older; } cases[] = {
        {1, "GLOSSARY-----001", "GLOSSARY------01"},
        {42, "GLOSSARY-----042", "GLOSSARY------42"},
        {142, "GLOSSARY-----142", ""},
        {999, "GLOSSARY-----999", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GlossaryEntryKey(c.number), QLatin1String(c.key));
        EXPECT_EQ(olderGlossaryEntryKey(c.number), QLatin1String(c.older));
    }
}

TEST_F(GlossaryStoreTest, TheLowestFreeNumberIsPastTheImageRowsInUse)
{
    EXPECT_EQ(FindFreeGlossaryNumber(), 1);
    storeEntry(GlossaryEntryKey(1), 1, QStringLiteral("Béton"));
    EXPECT_EQ(FindFreeGlossaryNumber(), 2);
    // Image rows 1 to 100 all in use: the first number without a row.
    execute(QStringLiteral("UPDATE Minute SET Reference = 'R' WHERE TaskIndex = ?"), {kGlossaryImageKey});
    // The UPDATE has no line number, so it marks every image row as used, by the reference alone.
    // It cannot create rows: the answer 101 shows that a new buffer already has image rows 1 to
    // 100.
    EXPECT_EQ(FindFreeGlossaryNumber(), 101);
}

TEST_F(GlossaryStoreTest, AnImageCopiesTheFirstLineAndAppearsAboveAHundred)
{
    storeEntry(GlossaryEntryKey(7), 7, QStringLiteral("Béton"));
    storeEntry(GlossaryEntryKey(142), 142, QStringLiteral("Enduit"));
    EXPECT_EQ(description(7), QStringLiteral("Béton"));
    EXPECT_EQ(description(142), QStringLiteral("Enduit"));
    EXPECT_EQ(description(8), QString());
}

TEST_F(GlossaryStoreTest, ClearingAnEntryBelowAHundredAlsoDeletesItsOlderKey)
{
    // For 142 the key built below is "GLOSSARY------42", which belongs to entry 42. Clearing 142
    // must leave it alone, while clearing 42 must delete it.
    const struct { int number; int olderLeft; } cases[] = {{42, 0}, {142, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        storeEntry(GlossaryEntryKey(c.number), c.number, QStringLiteral("Béton"));
        // Lines of an earlier version under the two-digit key (or a key that
        // only looks like it for numbers past 99).
        const QString older = QStringLiteral("GLOSSARY------%1").arg(c.number % 100, 2, 10, QLatin1Char('0'));
        // Starts from exactly one row under the older key, so that the counts below can only be 0
        // or 1.
        execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {older});
        execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, 1, 'x')"),
                {older});
        // Lowered just before the call, so that the check after it proves that the clearing itself
        // raises the flag.
        GlossaryModified = false;
        ClearGlossaryEntry(c.number);
        EXPECT_TRUE(GlossaryModified);
        EXPECT_EQ(rows(GlossaryEntryKey(c.number)), 0);
        EXPECT_EQ(rows(older), c.number < 100 ? 0 : 1);
        // The image row stays and only its fields are blanked, which is what makes the number free
        // again.
        EXPECT_EQ(description(c.number), QString());
    }
}

TEST_F(GlossaryStoreTest, SavingAsMakesTheFileTheGlossaryInUseAndLoadingTakesItBack)
{
    storeEntry(GlossaryEntryKey(3), 3, QStringLiteral("Béton"));
    GlossaryModified = true;
    // One typed name appears in three forms below: the file gets the extension in capitals, the
    // settings hold "MINE" and the list shows "Mine".
    prompts->queueFile(folders.data() + QStringLiteral("mine.Glo"));
    ASSERT_TRUE(SaveGlossary(GlossarySave::SaveAs));
    EXPECT_TRUE(QFile::exists(folders.data() + QStringLiteral("mine.GLO")));
    EXPECT_EQ(Settings.currentGlossary, QStringLiteral("MINE"));
    EXPECT_FALSE(GlossaryModified);
    EXPECT_EQ(ListGlossaryFiles(), QStringList{QStringLiteral("Mine")});

    // The buffer changes, then the file is loaded back over it.
    ClearGlossaryEntry(3);
    Settings.currentGlossary.clear(); // no file to save the change to
    // The clearing left an unsaved change and there is no glossary name to save it under, so the
    // load asks first. Yes lets it go on and drop the change.
    prompts->queueAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(LoadGlossaryFile(QStringLiteral("Mine")));
    EXPECT_EQ(description(3), QStringLiteral("Béton"));
    EXPECT_EQ(Settings.currentGlossary, QStringLiteral("MINE"));
    EXPECT_EQ(hold.closed, 1) << "only the save lets the buffer go";
    // Each closing needs its reopening, or the main window would be left without its buffer.
    EXPECT_EQ(hold.reopened, 1);
}

// A load replaces the glossary's rows only: the lines the user copied, the
// whole-minute buffer and the copied tasks are still there to paste.
TEST_F(GlossaryStoreTest, LoadingAGlossaryKeepsTheCopiedLinesAndTasks)
{
    storeEntry(GlossaryEntryKey(7), 7, QStringLiteral("Enduit"));
    // A byte copy of the buffer is a valid glossary file. Taken at this point it holds entry 7,
    // but neither entry 9 nor the copied lines added below.
    QFile::copy(bufferDatabasePath(), folders.data() + QStringLiteral("Murs.glo"));
    ClearGlossaryEntry(7);
    storeEntry(GlossaryEntryKey(9), 9, QStringLiteral("Ancienne entrée"));
    // With nothing unsaved the load asks no question, and this test queues no answer.
    GlossaryModified = false;
    execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, 1, 'Dalle béton')"),
            {kCopyBufferKey});
    execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, 2, 'Treillis')"),
            {kCopyBufferKey});
    // A task key outside the "GLOSSARY-" range, with its WordProc row below: the load must touch
    // neither.
    execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES ('FF01000000000000', 1, 'Coffrage')"));
    execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen) VALUES ('FF01000000000000', 20001)"));

    ASSERT_TRUE(LoadGlossaryFile(QStringLiteral("Murs")));
    EXPECT_EQ(description(7), QStringLiteral("Enduit"));
    EXPECT_EQ(rows(GlossaryEntryKey(9)), 0) << "the former glossary's entries go";
    EXPECT_EQ(description(9), QString()) << "entry 9 is free again";
    EXPECT_EQ(rows(kCopyBufferKey), 2);
    EXPECT_EQ(BufferLineCount(kCopyBufferKey), 2);
    EXPECT_EQ(rows(QStringLiteral("FF01000000000000")), 1);
    db::Workspace workspace;
    EXPECT_EQ(workspace.openDatabase(bufferDatabasePath())
                  .openRecordset(QStringLiteral("SELECT COUNT(*) FROM WordProc"), {}, db::RecordsetType::Snapshot)
                  .value(0)
                  .toInt(),
              1);
    EXPECT_EQ(hold.closed, 0);
}

TEST_F(GlossaryStoreTest, ChoosingAnotherGlossaryFirstSavesTheOneInUse)
{
    storeEntry(GlossaryEntryKey(1), 1, QStringLiteral("Tarif"));
    QFile::copy(bufferDatabasePath(), folders.data() + QStringLiteral("Travaux.glo"));
    // Only the name is set; no TARIF.GLO exists yet, so finding one later proves that the load
    // saved first.
    Settings.currentGlossary = QStringLiteral("TARIF");
    ClearGlossaryEntry(1); // an unsaved change of TARIF
    ASSERT_TRUE(LoadGlossaryFile(QStringLiteral("Travaux")));
    EXPECT_TRUE(QFile::exists(folders.data() + QStringLiteral("TARIF.GLO")));
    EXPECT_EQ(Settings.currentGlossary, QStringLiteral("TRAVAUX"));
    // The entry was cleared in the buffer before the load, so this text can only come from the
    // Travaux file.
    EXPECT_EQ(description(1), QStringLiteral("Tarif"));
    // A glossary with a name is saved without a question, unlike unsaved entries that have no
    // file.
    EXPECT_TRUE(prompts->messageTexts().isEmpty());
}

TEST_F(GlossaryStoreTest, RefusalsLeaveTheGlossaryInUse)
{
    storeEntry(GlossaryEntryKey(1), 1, QStringLiteral("Béton"));
    GlossaryModified = true;
    // Unsaved changes without a file: No keeps the buffer.
    QFile::copy(bufferDatabasePath(), folders.data() + QStringLiteral("Autre.glo"));
    prompts->queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(LoadGlossaryFile(QStringLiteral("Autre")));
    // A file that is no database.
    GlossaryModified = false;
    // The flag was lowered first, so the refusal comes from the file's content and not from the
    // question about unsaved entries.
    TestFolders::writeLines(folders.data() + QStringLiteral("Texte.glo"), {QStringLiteral("pas un glossaire")});
    EXPECT_FALSE(LoadGlossaryFile(QStringLiteral("Texte")));
    // A save outside the data folder.
    prompts->queueFile(folders.temp() + QStringLiteral("ailleurs.glo"));
    EXPECT_FALSE(SaveGlossary(GlossarySave::SaveAs));
    EXPECT_FALSE(QFile::exists(folders.temp() + QStringLiteral("ailleurs.GLO")));
    EXPECT_EQ(description(1), QStringLiteral("Béton"));
    EXPECT_TRUE(Settings.currentGlossary.isEmpty());
    // One message for each refusal: the question answered No, the file that is no database, and
    // the save outside the data folder.
    EXPECT_EQ(prompts->messageTexts().size(), 3);
}

TEST_F(GlossaryStoreTest, DeletingTheFileInUseKeepsItsEntries)
{
    storeEntry(GlossaryEntryKey(1), 1, QStringLiteral("Béton"));
    QFile::copy(bufferDatabasePath(), folders.data() + QStringLiteral("TARIF.GLO"));
    Settings.currentGlossary = QStringLiteral("TARIF");
    prompts->queueFile(folders.data() + QStringLiteral("TARIF.GLO"));
    prompts->queueAnswer(MessageAnswer::Yes);
    DeleteGlossaryFile();
    EXPECT_FALSE(QFile::exists(folders.data() + QStringLiteral("TARIF.GLO")));
    EXPECT_TRUE(Settings.currentGlossary.isEmpty());
    // The entries are rows of the buffer, not of the deleted file, so only the name goes.
    EXPECT_EQ(description(1), QStringLiteral("Béton"));
}

} // namespace
} // namespace kz
