// A contractor saves an estimate on a disk that has no room left: the program
// says the estimate was not saved, and the file he had keeps what it held, so
// that it opens as it was. The full disk is the limit on the size of the files
// the program may write, set around the save only.

#include "story.h"

#include "tests/support/file_size_limit.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "platform/zip/archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kz;

namespace {

class FullDiskSaveStory : public Story
{
protected:
    QString messagesSeen() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    void openEstimate(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The estimate "Atelier" as a plain ".DEV" with one task named "Murs".
    QString savedDatabase()
    {
        const QString archive = newEstimate(QStringLiteral("Atelier.DVZ"));
        EXPECT_EQ(openWindows(), 1) << messagesSeen().toStdString();
        typeInto(rowOfTask(treeOutline().value(1).trimmed()), 1, QStringLiteral("Murs"));
        click("ID_Save");
        click("ID_Fermerdevis");
        EXPECT_EQ(openWindows(), 0) << messagesSeen().toStdString();
        const QString database = dataFile(QStringLiteral("Atelier.DEV"));
        EXPECT_EQ(zip::extractEntry(archive, 0, database), zip::ReadResult::Ok);
        EXPECT_TRUE(QFile::remove(archive));
        m_prompts->clear();
        return database;
    }
};

} // namespace

TEST_F(FullDiskSaveStory, AnEstimateSavedOnAFullDiskIsToldAndTheFormerFileOpensAsItWas)
{
    startProgram();
    const QString database = savedDatabase();
    const QByteArray before = bytesOf(database);
    ASSERT_GT(before.size(), 4096);
    const QStringList filesBefore = QDir(m_folders.data()).entryList(QDir::Files);

    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    typeInto(rowOfTask(QStringLiteral("Murs")), 1, QStringLiteral("Cloisons"));
    ASSERT_TRUE(waitForWindow());
    m_prompts->clear();
    {
        // The disk fills up: no file may grow past a few pages.
        const FileSizeLimit full(4096);
        ASSERT_TRUE(full.set());
        pressKey(Qt::Key_S, Qt::ControlModifier);
        waitForWindow();
    }
    snapshot("full_disk_save");
    const QStringList seen = m_prompts->messageTexts();
    ASSERT_FALSE(seen.isEmpty()) << "the save on a full disk said nothing";
    // Told the estimate was not saved; the changes are still on the screen.
    EXPECT_TRUE(seen.constLast().contains(msg(4092))) << messagesSeen().toStdString();
    // The reason is the workbook that could not be written, not a stored bill said unreadable.
    EXPECT_TRUE(seen.join(u'\n').contains(msg(3307))) << messagesSeen().toStdString();
    EXPECT_FALSE(seen.join(u'\n').contains(msg(3877))) << messagesSeen().toStdString();

    // Closed without saving, the former file opens as it was.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_EQ(bytesOf(database), before) << messagesSeen().toStdString();
    EXPECT_EQ(QDir(m_folders.data()).entryList(QDir::Files), filesBefore) << "a temporary file stayed beside the estimate";
    m_prompts->clear();
    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    EXPECT_GT(rowOfTask(QStringLiteral("Murs")), 0) << treeOutline().join('|').toStdString();
    EXPECT_EQ(rowOfTask(QStringLiteral("Cloisons")), 0) << treeOutline().join('|').toStdString();
}
