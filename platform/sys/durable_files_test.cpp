// Replacing a file durably: the new file is flushed while it still has its
// temporary name, the folder after the rename.
#include "durable_files.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/fsync_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kz::sys {
namespace {

TEST(DurableFiles, RenameFlushesTheNewFileThenItsFolder)
{
    QTemporaryDir folder;
    const QString temporary = folder.filePath(QStringLiteral("KZWINV6.INI.tmp"));
    const QString target = folder.filePath(QStringLiteral("KZWINV6.INI"));
    for (const auto &[path, text] : {std::pair{temporary, "new"}, std::pair{target, "old"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    clearSyncedPaths();
    ASSERT_TRUE(renameDurably(temporary, target));
    // The data was flushed under the temporary name, before the rename.
    EXPECT_TRUE(wasSynced(temporary));
    EXPECT_TRUE(wasSynced(folder.path()));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(temporary));

    EXPECT_FALSE(renameDurably(folder.filePath(QStringLiteral("missing")), target));
    EXPECT_TRUE(QFile::exists(target));
}

TEST(DurableFiles, CommittedSaveFileFlushesItsFolder)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Barre.ATB"));
    clearSyncedPaths();
    QSaveFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("layout");
    ASSERT_TRUE(commitDurably(file));
    EXPECT_TRUE(wasSynced(folder.path()));
    EXPECT_TRUE(QFile::exists(target));
}

// A new file the disk cut short (full: no file may grow past 100 bytes) is
// refused, whatever was written of it, and the former file stays whole.
TEST(DurableFiles, ASaveFileTheDiskCutShortIsRefusedAndTheFormerFileStays)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("KZXLMacrMgt.INI"));
    {
        QFile former(target);
        ASSERT_TRUE(former.open(QIODevice::WriteOnly));
        former.write("former list");
    }
    QSaveFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    bool committed = true;
    {
        const FileSizeLimit full(100);
        ASSERT_TRUE(full.set());
        // Kept in memory: the write itself looks whole.
        EXPECT_EQ(file.write(QByteArray(450, 'x')), 450);
        committed = commitDurably(file);
    }
    EXPECT_FALSE(committed);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("former list"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("KZXLMacrMgt.INI")});
}

// Every way the suite replaces a file refuses one the disk cut short, leaves
// the former file byte for byte and no temporary file; with room, each writes
// the new file whole.
TEST(DurableFiles, EveryCheckedWriteRefusesAFileTheDiskCutShort)
{
    const QByteArray bytes(450, 'x');
    const std::vector<std::pair<const char *, std::function<bool(const QString &)>>> writes = {
        {"commitChecked",
         [&](const QString &path) {
             QSaveFile file(path);
             const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitChecked(file);
             // The file keeps the disk's reason, which its callers show.
             if (!written) {
                 EXPECT_FALSE(file.errorString().contains(QStringLiteral("cancel"), Qt::CaseInsensitive));
                 EXPECT_NE(file.errorString(), QStringLiteral("Unknown error"));
             }
             return written;
         }},
        {"commitDurably",
         [&](const QString &path) {
             QSaveFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitDurably(file);
         }},
        {"writeFileWhole",
         [&](const QString &path) {
             QString reason;
             const bool written = writeFileWhole(path, bytes, FolderFlush::Yes, &reason);
             // The disk's own reason, not the refusal's.
             EXPECT_EQ(written, reason.isEmpty()) << reason.toStdString();
             if (!written) {
                 EXPECT_FALSE(reason.contains(QStringLiteral("cancel"), Qt::CaseInsensitive));
                 EXPECT_NE(reason, QStringLiteral("Unknown error"));
             }
             return written;
         }},
        {"writeFileWhole without the folder",
         [&](const QString &path) { return writeFileWhole(path, bytes, FolderFlush::No); }},
        {"writeHandOverFile",
         [&](const QString &path) {
             QString reason;
             const bool written = writeHandOverFile(path, bytes, &reason);
             EXPECT_EQ(written, reason.isEmpty()) << reason.toStdString();
             if (!written)
                 EXPECT_NE(reason, QStringLiteral("Unknown error"));
             return written;
         }},
    };
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("Réglages.INI"));
        {
            QFile former(target);
            ASSERT_TRUE(former.open(QIODevice::WriteOnly));
            former.write("former\r\nfile");
        }
        bool written = true;
        {
            const FileSizeLimit full(100);
            ASSERT_TRUE(full.set());
            written = write(target);
        }
        EXPECT_FALSE(written);
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("former\r\nfile"));
        kept.close();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Réglages.INI")});

        ASSERT_TRUE(write(target));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
    }
}

// A handed-over file takes the place of what had the name: nothing, a longer
// or a shorter file, a link (the link goes, the file it named stays), twice
// in a row; a folder of that name stays and the file is refused. No
// temporary file is left beside it.
TEST(DurableFiles, AHandedOverFileTakesThePlaceOfTheFormerFileAndLeavesNothingElse)
{
    enum class Former { Nothing, Longer, Shorter, Link, Folder };
    const QByteArray bytes("Buffer\r\n2\r\nArticle 001\r\n");
    for (const Former former : {Former::Nothing, Former::Longer, Former::Shorter, Former::Link, Former::Folder}) {
        SCOPED_TRACE(int(former));
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("KZArticl.TMP"));
        const QString linked = folder.filePath(QStringLiteral("linked.txt"));
        QStringList expected{QStringLiteral("KZArticl.TMP")};
        const auto writeFile = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        switch (former) {
        case Former::Nothing: break;
        case Former::Longer: writeFile(target, QByteArray(5000, 'o')); break;
        case Former::Shorter: writeFile(target, "old"); break;
        case Former::Link:
            writeFile(linked, "linked");
            ASSERT_TRUE(QFile::link(linked, target));
            expected.append(QStringLiteral("linked.txt"));
            break;
        case Former::Folder:
            ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("KZArticl.TMP")));
            writeFile(target + QStringLiteral("/inside.txt"), "inside");
            break;
        }
        for (int round = 0; round < 2; ++round) {
            QString reason;
            const bool written = writeHandOverFile(target, bytes, &reason);
            EXPECT_EQ(written, former != Former::Folder) << round;
            EXPECT_EQ(written, reason.isEmpty()) << reason.toStdString();
            QDir::Filters entries = QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
            QStringList names = QDir(folder.path()).entryList(entries, QDir::Name);
            expected.sort();
            EXPECT_EQ(names, expected) << round;
            if (former == Former::Folder) {
                EXPECT_TRUE(QFileInfo(target).isDir());
                QFile inside(target + QStringLiteral("/inside.txt"));
                ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
                EXPECT_EQ(inside.readAll(), QByteArray("inside"));
                continue;
            }
            EXPECT_FALSE(QFileInfo(target).isSymLink());
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes) << round;
            if (former == Former::Link) {
                QFile kept(linked);
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), QByteArray("linked"));
            }
        }
    }
}

} // namespace
} // namespace kz::sys
