// A contractor answers a public tender with the Scribe program: from his
// priced estimate "Ecole" he sends the bill out as the tender's answer file
// and the Scribe program starts on the configuration he picks. The file
// holds the tasks without sub-tasks, in the order of the tree, with their
// quantities and selling prices, in the code page and line ends the outside
// program reads. The other parts-list exchange of the bar says plainly that
// it is not available.

#include "story.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kz {
namespace {

class ScribeExportStory : public Story
{
protected:
    // A stand-in for the Scribe program: it notes the arguments it was started with.
    QString scribeProgram()
    {
        const QString program = dataFile(QStringLiteral("Scribe/scribe.sh"));
        QDir().mkpath(QFileInfo(program).absolutePath());
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + dataFile(QStringLiteral("started.tmp")).toUtf8()
                     + "\"\nmv \"" + dataFile(QStringLiteral("started.tmp")).toUtf8() + "\" \""
                     + dataFile(QStringLiteral("started.txt")).toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return program;
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ScribeExportStory, TheBillGoesOutAsTheTendersAnswerAndScribeStartsOnTheChosenConfiguration)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, "Ecole"},
                                                                    {"0101000000000000", 1, "Gros œuvre"},
                                                                    {"0101010000000000", 2, "Béton"},
                                                                    {"0102000000000000", 3, "Peinture"}});
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    priceByMinute(QStringLiteral("Béton"), "Béton C25", "4", "100.125");
    priceByMinute(QStringLiteral("Peinture"), "Peinture murale", "2", "15");
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);

    // Selling prices out of date: no answer goes out before the calculation.
    const QString answer = dataFile(QStringLiteral("Ecole.TXT"));
    int shown = int(m_prompts->messageTexts().size());
    click("ID_Exporterscribe");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(5667));
    EXPECT_FALSE(QFile::exists(answer));
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(estimate().window().GlobalPVIsWrong, 0);

    // Without the settings file that names the Scribe program nothing is written, and he is told why.
    shown = int(m_prompts->messageTexts().size());
    click("ID_Exporterscribe");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(4152))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_FALSE(QFile::exists(answer));

    // An answer file of an earlier attempt is replaced whole.
    {
        QFile old(answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    QFile settings(dataFile(QStringLiteral("KZSCRIBE.INI")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(scribeProgram().toUtf8() + "\r\n");
    settings.close();
    const QString configuration = dataFile(QStringLiteral("Scribe/Appel école/Lot 1.cnf"));
    QDir().mkpath(QFileInfo(configuration).absolutePath());
    QFile(configuration).open(QIODevice::WriteOnly);
    m_prompts->queueFile(configuration);
    shown = int(m_prompts->messageTexts().size());
    click("ID_Exporterscribe");
    EXPECT_EQ(int(m_prompts->messageTexts().size()), shown) << m_prompts->messageTexts().join('|').toStdString();

    // The configuration reaches the program whole, blanks and accents included.
    const QString started = dataFile(QStringLiteral("started.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started); }));
    EXPECT_EQ(QString::fromUtf8(readAll(started)), QStringLiteral("1\n") + configuration + u'\n');

    // Beside the estimate archive, under its name: the leaf tasks in the tree's order.
    const QString separator = DecimalSeparator;
    const QByteArray expected = AnsiBytes(msg(4900) + u'\t' + msg(5546) + u'\t' + msg(5512) + QStringLiteral("\r\n")
                                          + QStringLiteral("Béton\t1.00\t400.50\r\n").replace(u'.', separator)
                                          + QStringLiteral("Peinture\t1.00\t30.00\r\n").replace(u'.', separator));
    EXPECT_EQ(readAll(answer), expected) << AnsiText(readAll(answer)).toStdString();
    EXPECT_TRUE(readAll(answer).contains("B\xE9ton\t"));
    EXPECT_EQ(QDir(dataFile(QString())).entryList({QStringLiteral("Ecole.TXT*")}, QDir::Files),
              QStringList{QStringLiteral("Ecole.TXT")});

    // The estimate itself is only read: saved, closed and reopened, its prices are as before.
    const QStringList before = pricesShown(QStringLiteral("Béton"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Ecole.DVZ"))));
    click("ID_Bordereau");
    EXPECT_EQ(pricesShown(QStringLiteral("Béton")), before);

    // The parts-list export to SeeExpert says in one message that it is not available.
    shown = int(m_prompts->messageTexts().size());
    click("ID_ExportSeeExpert");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(8677));
}

} // namespace
} // namespace kz
