// A contractor receives an estimate as a plain database (".DEV"), looks at
// it and closes it without saving: the file stays what it was, a ".DEV" of
// the same content, and no archive appears beside it. Only a save makes it
// an archive.

#include "story.h"

#include "common/folders.h"
#include "platform/zip/archive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kz;

namespace {

class EstimateDatabaseFileStory : public Story
{
protected:
    QString messagesSeen() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    void openEstimate(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
    }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(16);
    }

    // The estimate "Atelier" as a colleague sends it: a ".DEV" of its own
    // with one task named "Murs", no archive beside it.
    QString receivedDatabase()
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

TEST_F(EstimateDatabaseFileStory, ADatabaseOpenedAndClosedWithoutSavingStaysAsItWas)
{
    startProgram();
    const QString database = receivedDatabase();
    const QString archive = dataFile(QStringLiteral("Atelier.DVZ"));
    const QByteArray received = contentOf(database);
    const QDateTime receivedDate = QFileInfo(database).lastModified();

    // Opened and closed at once.
    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_FALSE(QFile::exists(archive)) << messagesSeen().toStdString();
    EXPECT_EQ(contentOf(database), received) << "the file was rewritten: " << messagesSeen().toStdString();
    EXPECT_EQ(QFileInfo(database).lastModified(), receivedDate);

    // A change closed with "Non": the change is gone, the file the same.
    m_prompts->clear();
    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    typeInto(rowOfTask(QStringLiteral("Murs")), 1, QStringLiteral("Cloisons"));
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << "only the question to save: " << messagesSeen().toStdString();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(contentOf(database), received);
    EXPECT_EQ(QFileInfo(database).lastModified(), receivedDate);
    EXPECT_TRUE(QDir(cacheFolder()).entryList({QStringLiteral("Atelier*untouched*")}, QDir::Files).isEmpty())
        << "nothing of the closed estimate's copy stays in the cache";

    // A change, then the program quit with "Non": the same.
    m_prompts->clear();
    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();
    EXPECT_GT(rowOfTask(QStringLiteral("Murs")), 0) << treeOutline().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());
    typeInto(rowOfTask(QStringLiteral("Murs")), 1, QStringLiteral("Cloisons"));
    quitProgram();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(contentOf(database), received);

    // Saved under another name: the new file holds the change, the one he
    // received stays as it was.
    startProgram();
    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    typeInto(rowOfTask(QStringLiteral("Murs")), 1, QStringLiteral("Cloisons"));
    const QString copy = dataFile(QStringLiteral("Atelier bis.DEV"));
    m_prompts->queueFile(copy);
    click("ID_SAVE_AS");
    ASSERT_TRUE(QFile::exists(copy)) << messagesSeen().toStdString();
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_EQ(contentOf(database), received);
    EXPECT_EQ(QFileInfo(database).lastModified(), receivedDate);
    const QList<QStringList> saved = databaseRows(copy, QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRLabel LIKE 'Cloisons%'"));
    EXPECT_EQ(saved.size(), 1);

    // Saved, it becomes an archive, as every estimate saved.
    m_prompts->clear();
    openEstimate(database);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    typeInto(rowOfTask(QStringLiteral("Murs")), 1, QStringLiteral("Cloisons"));
    click("ID_Save");
    click("ID_Fermerdevis");
    EXPECT_TRUE(QFile::exists(archive)) << messagesSeen().toStdString();
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_TRUE(QDir(cacheFolder()).entryList({QStringLiteral("Atelier*untouched*")}, QDir::Files).isEmpty());
}
