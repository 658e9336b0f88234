// A contractor has chosen how many dated copies of his estimates are kept
// ("Nombre de copies datées conservées" under "Performances"): the
// last-save and recovery folders keep exactly that many, and what a run
// that ended without closing its estimates left in the cache is cleared at
// the next start, except the working copy its estimate will take up.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kz;

namespace {

class DatedCopiesStory : public Story
{
protected:
    QString messagesSeen() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    // "Performances": the number of dated copies typed and written.
    void keepCopies(int count)
    {
        inNextModalWindow(
            [&](QWidget &dialog) {
                auto *copies = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
                copies->selectAll();
                QTest::keyClicks(copies, QString::number(count));
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
            },
            "kz::AdvancedCache");
        click("ID_Performances");
    }

    // `count` copies of the estimate "Chantier" an earlier week left in
    // `folder`, named with the word of that folder, an hour apart.
    static void olderCopies(const QString &folder, int word, int count)
    {
        const QDateTime start = QDateTime::currentDateTime().addDays(-7);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            const QDateTime when = start.addSecs(3600 * i);
            const QString path = folder + QStringLiteral("Chantier ") + msg(word) + QLatin1Char(' ') +
                                 when.toString(QStringLiteral("dd-MM-yyyy hh.mm.ss")) + QStringLiteral(".dvz");
            writeFile(path, when);
        }
    }

    static void writeFile(const QString &path, const QDateTime &when)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("copie");
        file.flush();
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    static QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(DatedCopiesStory, TheFoldersOfDatedCopiesKeepTheNumberTheUserChose)
{
    startProgram();
    keepCopies(20);
    const QString path = newEstimate(QStringLiteral("Chantier.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    typeInto(rowOfTask(treeOutline().value(1).trimmed()), 1, QStringLiteral("Murs"));
    click("ID_Save");
    olderCopies(lastSaveFolder(), 5904, 25);
    olderCopies(recoveryFolder(), 2519, 25);

    // One more save: the newest copies stay, as many as chosen.
    typeInto(rowOfTask(QStringLiteral("Murs")), 1, QStringLiteral("Cloisons"));
    click("ID_Save");
    const QStringList lastSaves = filesIn(lastSaveFolder());
    EXPECT_EQ(lastSaves.size(), 20) << lastSaves.join(" | ").toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    EXPECT_FALSE(lastSaves.filter(today).isEmpty()) << "today's save stays: " << lastSaves.join(" | ").toStdString();
    const QString oldest = QDateTime::currentDateTime().addDays(-7).toString(QStringLiteral("dd-MM-yyyy hh"));
    EXPECT_TRUE(lastSaves.filter(oldest).isEmpty()) << "the oldest go: " << lastSaves.join(" | ").toStdString();
    EXPECT_EQ(filesIn(recoveryFolder()).size(), 20);
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(DatedCopiesStory, WhatAnEndedRunLeftInTheCacheIsClearedAtTheNextStart)
{
    startProgram();
    keepCopies(20);
    quitProgram();

    // What a run that was stopped with two plain estimates open left: the
    // working copy of one, still recorded by its file, with the copy of that
    // file as it was; of the other only that copy and the log, its working
    // copy gone since.
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
    QDir().mkpath(cacheFolder());
    const QString kept = cacheFolder() + QStringLiteral("Garage~3600.dev");
    const QString keptCopy = cacheFolder() + QStringLiteral("Garage~3600 untouched.dev");
    const QString orphanCopy = cacheFolder() + QStringLiteral("Hangar~3700 untouched.dev");
    const QString orphanLog = cacheFolder() + QStringLiteral("Hangar~3700.dev-wal");
    for (const QString &file : {kept, keptCopy, orphanCopy, orphanLog})
        writeFile(file, earlier);
    olderCopies(lastSaveFolder(), 5904, 25);

    startProgram();
    EXPECT_TRUE(QFile::exists(kept)) << "the next opening of its estimate takes it up";
    EXPECT_TRUE(QFile::exists(keptCopy));
    EXPECT_FALSE(QFile::exists(orphanCopy));
    EXPECT_FALSE(QFile::exists(orphanLog));
    EXPECT_EQ(filesIn(lastSaveFolder()).size(), 20);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();
}
