#include "archive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include <sys/stat.h>
#include <zip.h>

using namespace kz::zip;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

// Every byte value, then noise that does not compress: both must come back intact.
QByteArray binaryContent(int size, quint32 seed)
{
    QByteArray data;
    for (int byte = 0; byte < 256; ++byte)
        data.append(char(byte));
    QRandomGenerator random(seed);
    while (data.size() < size)
        data.append(char(random.generate() & 0xff));
    return data;
}

// Writes an archive straight through libzip, for entries this layer would
// never write itself (hostile names, links).
struct RawEntry
{
    const char *name;
    QByteArray data;
    bool symbolicLink = false;
};

void writeRawArchive(const QString &path, const QList<RawEntry> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const RawEntry &entry : entries) {
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name, source, 0);
        ASSERT_GE(index, 0);
        if (entry.symbolicLink)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

QStringList filesUnder(const QString &folder)
{
    QStringList names;
    const auto entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &info : entries)
        names.append(info.fileName());
    return names;
}

class ArchiveTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A file of that name and content in the test folder, added to `archive`.
    void addContent(const QString &archive, const QString &name, const QByteArray &data)
    {
        writeAll(path(name), data);
        ASSERT_EQ(addFile(archive, path(name)), WriteResult::Ok);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ArchiveTest, FilesAndCommentComeBackAsTheyWereWritten)
{
    const QString archive = path("Devis.DVZ");
    const QByteArray database = binaryContent(3 * 1024 * 1024 + 17, 1);
    const QByteArray safetyCopy = binaryContent(4096, 2);
    const QString comment = QStringLiteral("/home/énergie/Vazuziv/DuzovURU/Maison été ✓~1765.dev");
    addContent(archive, "Devis.DEV", database);
    addContent(archive, "Devis.BAK", safetyCopy);
    ASSERT_EQ(setComment(archive, comment), WriteResult::Ok);

    QString readBack;
    EXPECT_EQ(readComment(archive, &readBack), ReadResult::Ok);
    EXPECT_EQ(readBack, comment);
    QList<Entry> entries;
    ASSERT_EQ(listEntries(archive, &entries), ReadResult::Ok);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, "Devis.DEV");
    EXPECT_EQ(entries[0].size, database.size());
    EXPECT_EQ(entries[1].name, "Devis.BAK");
    EXPECT_EQ(testArchive(archive), ReadResult::Ok);

    ASSERT_EQ(extractEntry(archive, 0, path("out.dev")), ReadResult::Ok);
    EXPECT_TRUE(readAll(path("out.dev")) == database);
    ASSERT_EQ(extractEntry(archive, 1, path("out.bak")), ReadResult::Ok);
    EXPECT_TRUE(readAll(path("out.bak")) == safetyCopy);
}

TEST_F(ArchiveTest, EntriesAreDeflatedAtLevelSixUnlessTheCallerAsksForAnother)
{
    // Text that deflates differently at every level: numbered rows of figures.
    QByteArray data;
    for (int row = 0; row < 60000; ++row)
        data += QByteArray::number(row) + ';' + QByteArray::number((row * 7919) % 100003) + ";O"
                + QByteArray::number(row % 977) + '\n';
    writeAll(path("rows.dev"), data);
    auto packedAt = [&](const char *archive, std::optional<int> level) {
        const WriteResult written = level ? addFile(path(archive), path("rows.dev"), {}, *level)
                                          : addFile(path(archive), path("rows.dev"));
        EXPECT_EQ(written, WriteResult::Ok);
        QList<Entry> entries;
        EXPECT_EQ(listEntries(path(archive), &entries), ReadResult::Ok);
        EXPECT_EQ(testArchive(path(archive)), ReadResult::Ok);
        return entries.value(0).packedSize;
    };
    const qint64 byDefault = packedAt("default.dvz", std::nullopt);
    EXPECT_EQ(byDefault, packedAt("six.dvz", 6));
    EXPECT_GT(packedAt("one.dvz", 1), byDefault);
    EXPECT_LT(packedAt("nine.dvz", 9), byDefault);
    EXPECT_LT(byDefault, data.size() / 2);
}

TEST_F(ArchiveTest, CommentCanBeEmptiedAndAnArchiveWithoutOneReadsEmpty)
{
    const QString archive = path("a.dvz");
    addContent(archive, "a.dev", "data");
    QString comment = "stale";
    EXPECT_EQ(readComment(archive, &comment), ReadResult::Ok);
    EXPECT_TRUE(comment.isEmpty());
    ASSERT_EQ(setComment(archive, "/cache/a~1.dev"), WriteResult::Ok);
    ASSERT_EQ(setComment(archive, QString()), WriteResult::Ok);
    EXPECT_EQ(readComment(archive, &comment), ReadResult::Ok);
    EXPECT_TRUE(comment.isEmpty());
    EXPECT_EQ(setComment(archive, QString(65536, QLatin1Char('x'))), WriteResult::CommentTooLong);
}

TEST_F(ArchiveTest, AddingAFileOfTheSameNameReplacesItsEntryInPlace)
{
    const QString archive = path("a.dvz");
    addContent(archive, "a.dev", "first version");
    addContent(archive, "a.bak", "safety copy");
    ASSERT_EQ(setComment(archive, "kept"), WriteResult::Ok);
    addContent(archive, "a.dev", "second, longer version");

    QList<Entry> entries;
    ASSERT_EQ(listEntries(archive, &entries), ReadResult::Ok);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, "a.dev");
    ASSERT_EQ(extractEntry(archive, 0, path("out")), ReadResult::Ok);
    EXPECT_EQ(readAll(path("out")), "second, longer version");
    ASSERT_EQ(extractEntry(archive, 1, path("out")), ReadResult::Ok);
    EXPECT_EQ(readAll(path("out")), "safety copy");
    QString comment;
    readComment(archive, &comment);
    EXPECT_EQ(comment, "kept");
}

TEST_F(ArchiveTest, ExtractionByPatternTakesTheFirstMatchingEntry)
{
    const QString archive = path("a.dvz");
    writeRawArchive(archive, {{"Devis.DEV", "database"}, {"Devis.BAK", "safety"}, {"notes.txt", "notes"}});
    const struct
    {
        const char *pattern;
        ReadResult result;
        const char *content;
    } cases[] = {
        {"*.*", ReadResult::Ok, "database"},
        {"*.dev", ReadResult::Ok, "database"},
        {"devis.b?k", ReadResult::Ok, "safety"},
        {"?????.TXT", ReadResult::Ok, "notes"},
        {"*.bak*", ReadResult::Ok, "safety"},
        {"devis", ReadResult::NoSuchEntry, nullptr},
        {"?.dev", ReadResult::NoSuchEntry, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        QFile::remove(path("out"));
        EXPECT_EQ(extractMatching(archive, c.pattern, path("out")), c.result);
        if (c.content) {
            EXPECT_EQ(readAll(path("out")), c.content);
        } else {
            EXPECT_FALSE(QFile::exists(path("out")));
        }
    }
}

TEST_F(ArchiveTest, ExtractionByIndexOutsideTheArchiveFindsNothing)
{
    const QString archive = path("a.dvz");
    addContent(archive, "a.dev", "only entry");
    for (int index : {1, 2, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(extractEntry(archive, index, path("out")), ReadResult::NoSuchEntry);
        EXPECT_FALSE(QFile::exists(path("out")));
    }
    EXPECT_EQ(testArchive(archive, 1), ReadResult::NoSuchEntry);
}

TEST_F(ArchiveTest, EveryEntryLandsUnderItsNameInTheFolder)
{
    const QString archive = path("a.zip");
    writeRawArchive(archive, {{"one.dev", "1"}, {"sub/", ""}, {"sub/two.txt", "2"}, {"deep/er/three", "3"}});
    ASSERT_EQ(extractAll(archive, path("target")), ReadResult::Ok);
    EXPECT_EQ(readAll(path("target/one.dev")), "1");
    EXPECT_EQ(readAll(path("target/sub/two.txt")), "2");
    EXPECT_EQ(readAll(path("target/deep/er/three")), "3");
}

TEST_F(ArchiveTest, NamesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten)
{
    const struct
    {
        const char *label;
        RawEntry hostile;
    } cases[] = {
        {"parent", {"../escaped.txt", "x"}},
        {"parent inside", {"sub/../../escaped.txt", "x"}},
        {"absolute", {"/tmp/escaped.txt", "x"}},
        {"backslashes", {"..\\escaped.txt", "x"}},
        {"drive", {"C:\\escaped.txt", "x"}},
        {"link", {"link", "/etc/passwd", true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString archive = path("hostile.zip");
        writeRawArchive(archive, {{"harmless.txt", "h"}, c.hostile});
        const QString target = path("target");
        QDir(target).removeRecursively();
        EXPECT_EQ(extractAll(archive, target), ReadResult::UnsafeEntryName);
        EXPECT_TRUE(filesUnder(target).isEmpty());
        EXPECT_FALSE(QFile::exists(path("escaped.txt")));
    }
}

TEST_F(ArchiveTest, ALinkAlreadyInTheFolderDoesNotLeadTheExtractionOut)
{
    const QString archive = path("a.zip");
    writeRawArchive(archive, {{"out/file.txt", "x"}});
    QDir().mkpath(path("target"));
    QDir().mkpath(path("elsewhere"));
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("target/out")));
    EXPECT_EQ(extractAll(archive, path("target")), ReadResult::UnsafeEntryName);
    EXPECT_TRUE(filesUnder(path("elsewhere")).isEmpty());
}

TEST(EntryNames, SafeNamesStayInsideTheFolder)
{
    const struct
    {
        const char *name;
        bool safe;
    } cases[] = {
        {"Devis.DEV", true},
        {"sub/folder/file", true},
        {"dots..in..name", true},
        {"./here", true},
        {"", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"/etc/passwd", false},
        {"\\server\\x", false},
        {"a\\..\\..\\x", false},
        {"c:x", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSafeEntryName(QString::fromUtf8(c.name)), c.safe);
    }
}

TEST(EntryNames, PatternsUseStarAndQuestionMarkWithoutRegardToCase)
{
    const struct
    {
        const char *name;
        const char *pattern;
        bool matches;
    } cases[] = {
        {"Devis.DEV", "*.*", true},
        {"Devis.DEV", "*.dev", true},
        {"Devis.DEV", "DEVIS.DE?", true},
        {"Devis.DEV", "*", true},
        {"", "*", true},
        {"Devis.DEV", "*.dv?", false},
        {"Devis.DEV", "Devis", false},
        {"Devis", "Devis?", false},
        {"aXbXc", "a*b*c", true},
        {"abcbd", "a*b?", true},
        {"abcbdx", "a*b?", false},
        {"Été.dev", "été.*", true},
        {"sub/Devis.dev", "*.dev", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(matchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches);
    }
}

TEST_F(ArchiveTest, MissingAndDamagedArchivesGiveTheirCodes)
{
    const QByteArray good = [&] {
        const QString archive = path("good.zip");
        writeAll(path("a.dev"), binaryContent(200000, 3));
        EXPECT_EQ(addFile(archive, path("a.dev")), WriteResult::Ok);
        return readAll(archive);
    }();
    const struct
    {
        const char *label;
        QByteArray content; // empty: no file at all
        bool exists;
        ReadResult read;
        WriteResult write;
    } cases[] = {
        {"missing", {}, false, ReadResult::ArchiveMissing, WriteResult::ArchiveMissing},
        {"empty file", {}, true, ReadResult::ArchiveInvalid, WriteResult::ArchiveInvalid},
        {"not a zip", binaryContent(5000, 4), true, ReadResult::ArchiveInvalid, WriteResult::ArchiveInvalid},
        {"cut in half", good.left(good.size() / 2), true, ReadResult::ArchiveInvalid,
         WriteResult::ArchiveInvalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString archive = path("case.dvz");
        QFile::remove(archive);
        if (c.exists)
            writeAll(archive, c.content);
        QString comment;
        QList<Entry> entries;
        EXPECT_EQ(readComment(archive, &comment), c.read);
        EXPECT_EQ(listEntries(archive, &entries), c.read);
        EXPECT_EQ(testArchive(archive), c.read);
        EXPECT_EQ(extractEntry(archive, 0, path("out")), c.read);
        EXPECT_EQ(extractAll(archive, path("folder")), c.read);
        EXPECT_FALSE(QFile::exists(path("out")));
        EXPECT_EQ(setComment(archive, "x"), c.write);
        EXPECT_EQ(QFile::exists(archive), c.exists);
        if (c.exists) {
            EXPECT_TRUE(readAll(archive) == c.content);
        }
    }
}

TEST_F(ArchiveTest, AnArchiveThatCannotBeReadKeepsItsContent)
{
    const QString archive = path("corrupt.dvz");
    const QByteArray garbage = binaryContent(3000, 5);
    writeAll(archive, garbage);
    writeAll(path("a.dev"), "data");
    EXPECT_EQ(addFile(archive, path("a.dev")), WriteResult::ArchiveInvalid);
    EXPECT_TRUE(readAll(archive) == garbage);
    EXPECT_EQ(addFile(path("new.dvz"), path("missing.dev")), WriteResult::FileMissing);
    EXPECT_FALSE(QFile::exists(path("new.dvz")));
}

TEST_F(ArchiveTest, DamagedEntryDataFailTheTestAndLeaveNoExtractedFile)
{
    const QString archive = path("a.dvz");
    const QByteArray content = binaryContent(300000, 6);
    addContent(archive, "a.dev", content);
    QByteArray bytes = readAll(archive);
    for (int offset = 1000; offset < 1100; ++offset)
        bytes[offset] = char(bytes[offset] ^ 0x5a);
    writeAll(archive, bytes);
    EXPECT_EQ(testArchive(archive), ReadResult::EntryDamaged);
    EXPECT_EQ(extractEntry(archive, 0, path("out")), ReadResult::EntryDamaged);
    EXPECT_FALSE(QFile::exists(path("out")));
    EXPECT_EQ(filesUnder(m_dir.path()).size(), 2); // the archive and a.dev only
}

TEST_F(ArchiveTest, CancellingAWriteLeavesTheOldArchiveIntact)
{
    const QString archive = path("a.dvz");
    addContent(archive, "a.dev", "the good old copy");
    ASSERT_EQ(setComment(archive, "/cache/a~1.dev"), WriteResult::Ok);
    const QByteArray before = readAll(archive);
    writeAll(path("a.dev"), binaryContent(4 * 1024 * 1024, 7));

    int calls = 0;
    const Progress cancelAtOnce = [&](int) {
        ++calls;
        return false;
    };
    EXPECT_EQ(addFile(archive, path("a.dev"), cancelAtOnce), WriteResult::Cancelled);
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(readAll(archive) == before);
    EXPECT_EQ(filesUnder(m_dir.path()).size(), 2); // no temporary file left behind
}

TEST_F(ArchiveTest, ProgressRisesToAHundredAndCancellingAnExtractionWritesNothing)
{
    const QString archive = path("a.dvz");
    QList<int> written;
    writeAll(path("a.dev"), binaryContent(2 * 1024 * 1024, 8));
    ASSERT_EQ(addFile(archive, path("a.dev"), [&](int percent) {
                  written.append(percent);
                  return true;
              }),
              WriteResult::Ok);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.last(), 100);
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));

    QList<int> read;
    EXPECT_EQ(testArchive(archive, 0, [&](int percent) {
                  read.append(percent);
                  return true;
              }),
              ReadResult::Ok);
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.last(), 100);

    const Progress stopHalfWay = [](int percent) { return percent < 50; };
    EXPECT_EQ(extractEntry(archive, 0, path("out"), stopHalfWay), ReadResult::Cancelled);
    EXPECT_FALSE(QFile::exists(path("out")));
}

// A new archive of one file is deflated in blocks on several threads: every
// size around the blocks comes back whole, the entry no larger than libzip
// makes it (adding to an archive that exists) by more than a thousandth.
TEST_F(ArchiveTest, ANewArchiveDeflatedInBlocksReadsBackAsTheFileAtEverySize)
{
    QByteArray rows;
    for (int row = 0; rows.size() < 5 * 1024 * 1024 + 123; ++row)
        rows += QByteArray::number(row) + ';' + QByteArray::number((row * 7919) % 100003) + ";O"
                + QByteArray::number(row % 977) + '\n';
    const int block = 1024 * 1024;
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"one byte", "x"},
        {"one block", rows.left(block)},
        {"one block and a byte", rows.left(block + 1)},
        {"rows over six blocks", rows},
        {"noise over four blocks", binaryContent(4 * block + 5, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        writeAll(path("Devis.DEV"), c.data);
        ASSERT_EQ(addFile(path("new.dvz"), path("Devis.DEV")), WriteResult::Ok);
        EXPECT_EQ(testArchive(path("new.dvz")), ReadResult::Ok);
        QList<Entry> entries;
        ASSERT_EQ(listEntries(path("new.dvz"), &entries), ReadResult::Ok);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].name, "Devis.DEV");
        EXPECT_EQ(entries[0].size, c.data.size());
        ASSERT_EQ(extractEntry(path("new.dvz"), 0, path("out.dev")), ReadResult::Ok);
        EXPECT_TRUE(readAll(path("out.dev")) == c.data);

        // The same file added by libzip to an archive that already exists.
        addContent(path("old.dvz"), "first", "x");
        ASSERT_EQ(addFile(path("old.dvz"), path("Devis.DEV")), WriteResult::Ok);
        ASSERT_EQ(listEntries(path("old.dvz"), &entries), ReadResult::Ok);
        ASSERT_EQ(entries.size(), 2);
        QList<Entry> threaded;
        ASSERT_EQ(listEntries(path("new.dvz"), &threaded), ReadResult::Ok);
        EXPECT_LE(threaded[0].packedSize, entries[1].packedSize + entries[1].packedSize / 1000 + 64)
            << entries[1].packedSize;
        EXPECT_EQ(filesUnder(m_dir.path()).size(), 5); // no temporary file left behind
    }
}

TEST_F(ArchiveTest, CancellingANewArchiveLeavesNoFile)
{
    writeAll(path("a.dev"), binaryContent(6 * 1024 * 1024, 10));
    const Progress stopHalfWay = [](int percent) { return percent < 50; };
    EXPECT_EQ(addFile(path("a.dvz"), path("a.dev"), stopHalfWay), WriteResult::Cancelled);
    EXPECT_EQ(filesUnder(m_dir.path()), QStringList{"a.dev"});
}
