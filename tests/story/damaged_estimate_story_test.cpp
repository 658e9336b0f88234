// A colleague sends damaged estimates: one lacks a table of the estimate.
// The user opens each from the File menu while his own estimate is open: a
// damaged one is refused with a French message that says so (and the
// engine's number), his window stays, and the file he tried is left byte for
// byte as it was. A table that the loading adds to an estimate of an older
// release may be missing: that estimate opens.

#include "story.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kz;

namespace {

class DamagedEstimateStory : public Story
{
protected:
    QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Whether the program still holds `path` open (where the system lists a
    // process's open files), or left the engine's side files beside it.
    bool heldOrLittered(const QString &path)
    {
        for (const char *side : {"-wal", "-shm", "-journal"})
            if (QFile::exists(path + QLatin1String(side)))
                return true;
        const QDir open(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo &descriptor : open.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (descriptor.symLinkTarget() == QFileInfo(path).absoluteFilePath())
                return true;
        return false;
    }

    // The messages shown since the last clear, text and title.
    QStringList messagesShown()
    {
        QStringList shown;
        for (const ScriptedPrompts::Call &call : m_prompts->calls())
            if (call.kind == ScriptedPrompts::Call::Message)
                shown << call.message.title + QStringLiteral(": ") + call.message.text;
        return shown;
    }
};

} // namespace

TEST_F(DamagedEstimateStory, AnEstimateMissingATableIsRefusedAndLeftAsItWas)
{
    startProgram();
    const QString own = estimateFile(QStringLiteral("Atelier.DEV"), {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Gros oeuvre"}});
    m_prompts->queueFile(own);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << messagesShown().join(QLatin1Char('\n')).toStdString();
    const QStringList ownTree = treeOutline();

    const QStringList addedByLoading = {QStringLiteral("ManagementQuotationTable"),
                                        QStringLiteral("ManagementVersionTable")};
    for (const db::TableDef &table : estimateTables(false)) {
        SCOPED_TRACE(table.name.toStdString());
        const QString path = estimateFile(QStringLiteral("Sans%1.DEV").arg(table.name),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Charpente"}});
        {
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path);
            database.execute(QStringLiteral("DROP TABLE %1").arg(table.name));
        }
        const QByteArray before = bytesOf(path);
        m_prompts->clear();
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_TRUE(waitForWindow());
        const QString shown = messagesShown().join(QLatin1Char('\n'));
        if (addedByLoading.contains(table.name)) {
            // An older release's estimate: the loading adds the table.
            EXPECT_EQ(openWindows(), 2) << shown.toStdString();
            click("ID_Fermerdevis");
            EXPECT_EQ(openWindows(), 1) << messagesShown().join(QLatin1Char('\n')).toStdString();
            continue;
        }
        EXPECT_EQ(openWindows(), 1) << shown.toStdString();
        EXPECT_EQ(treeOutline(), ownTree) << "the user's own window stays as it was";
        ASSERT_EQ(messagesShown().size(), 1) << shown.toStdString();
        EXPECT_EQ(shown, msg(4318) + QStringLiteral(": ") + msg(4077) + QLatin1Char(' ') + path + QLatin1Char(' ')
                             + msg(4857) + QStringLiteral("\r\r") + msg(2536) + QStringLiteral(" 3011"));
        EXPECT_TRUE(bytesOf(path) == before) << "the refused file is byte for byte as it was";
        EXPECT_FALSE(heldOrLittered(path)) << "the refused file is let go, with nothing left beside it";
        if (table.name == QStringLiteral("Minute")) {
            snapshot("damaged-estimate-refused");
            // The file, for a person to open in the program on a screen.
            const QString shots = qEnvironmentVariable("KZ_STORY_SHOTS");
            if (!shots.isEmpty())
                QFile::copy(path, shots + QStringLiteral("/SansMinute.DEV"));
        }
    }
    // The user's own estimate still works and saves.
    click("ID_Save");
    EXPECT_EQ(openWindows(), 1);
}
