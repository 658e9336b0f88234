// An electrician prices a switchboard and sends its parts to his electrical
// design program: from the switchboard's task he writes the parts list file
// "material" into the exchange folder his settings name, with the
// references his supplier's prefixes ask for, the quantities of the whole
// estimate in whole numbers, and the makers' names without accents.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>

namespace kz {
namespace {

class PartsListExportStory : public Story
{
};

TEST_F(PartsListExportStory, TheSwitchboardsPartsGoToTheDesignProgramsExchangeFolder)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Tableau.DEV"), {{"0100000000000000", 0, "Maison"},
                                                                      {"0101000000000000", 1, "Tableau"},
                                                                      {"0101010000000000", 2, "Rangée 1"},
                                                                      {"0101020000000000", 3, "Rangée 2"},
                                                                      {"0102000000000000", 4, "Prises"}});
    addMinuteLines(path, {{"0101010000000000", 0, "", "", 0, 0},
                          {"0101010000000000", 1, "Disjoncteur 16 A", "403", 2.5, 12},
                          {"0101010000000000", 2, "Interrupteur différentiel", "l411", 1, 60},
                          {"0101020000000000", 0, "", "", 0, 0},
                          {"0101020000000000", 1, "Bornier", "BORN12", 0.4, 3},
                          {"0101020000000000", 2, "Repérage", "", 4, 1},
                          {"0102000000000000", 0, "", "", 0, 0},
                          {"0102000000000000", 1, "Prise 2P+T", "PR16", 12, 5}});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const std::pair<const char *, const char *> makers[] = {
            {"403", "Legrand"}, {"l411", "Schneider"}, {"BORN12", "Wéidmüller"}, {"PR16", "Legrand"}};
        for (const auto &[reference, maker] : makers)
            database.execute(QStringLiteral("UPDATE Minute SET Supplier = ? WHERE Reference = ?"),
                             {QString::fromUtf8(maker), QString::fromUtf8(reference)});
        database.close();
    }
    const QString exchange = dataFile(QStringLiteral("Schemelect/"));
    QDir().mkpath(exchange);
    {
        QFile settings(WindowsPath + QStringLiteral("KZSchemelect.INI"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[TARGETDIR]\r\nTARGETDIR=" + exchange.toUtf8() + "\r\nLEGRAND;MG\r\nSCHNEIDER;-\r\n");
    }

    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // The quantities of the whole estimate come with its calculation.
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    clickTask(QStringLiteral("Tableau"));
    m_prompts->clear();
    m_prompts->queueFile(exchange + QStringLiteral("material"));
    click("ID_ExportSchemelect");

    const QString material = exchange + QStringLiteral("material");
    QFile written(material);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << m_prompts->messageTexts().join('|').toStdString();
    // Only the switchboard's rows, the line without a reference left out;
    // the prefix lengthens the reference field, "-" shortens it.
    const QByteArray bytes = written.readAll();
    const QByteArray expected = QByteArray("@QUANTITE  @EQUATION           @MATFOUR\r\n")
        + "2          MG403" + QByteArray(17, ' ') + "LEGRAND             \r\n"
        + "1          411SCHNEIDER           \r\n"
        + "1          BORN12              WEIDMULLER          \r\n";
    EXPECT_EQ(bytes, expected) << bytes.toStdString();
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(4121) + QLatin1Char(' ') + material + QLatin1Char(' ') + msg(7015)
                                                    + QStringLiteral(" 3 ") + msg(7016));
    EXPECT_EQ(QDir(exchange).entryList(QDir::Files), QStringList{QStringLiteral("material")});
}

// Back from the design program, the parts list of a switchboard comes into
// the minute of its task at the cursor's line, each part one line with its
// quantity, reference and maker; undone in one step if he changes his mind.
TEST_F(PartsListExportStory, AnImportedPartsListBecomesLinesOfTheOpenTaskAndIsUndoneAtOnce)
{
    startProgram();
    const QString path = estimateFile(QStringLiteral("Armoire.DEV"), {{"0100000000000000", 0, "Maison"},
                                                                      {"0101000000000000", 1, "Armoire"}});
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Coffret", "COF", 1, 80},
                          {"0101000000000000", 2, "Câblage", "CAB", 1, 40}});
    const QString parts = dataFile(QStringLiteral("armoire.n2"));
    {
        QFile file(parts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2.5       A9876               Merlin Gerin        \r\n"
                   "3,5       B12                 Hager               \r\n"
                   "1         C1                  HG                  \r\n");
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Armoire")));
    const int cabling = minuteRowShowing(QStringLiteral("Câblage"));
    ASSERT_GT(cabling, 0);
    clickCell(cabling, columnHeaded(msg(4441)));
    ASSERT_TRUE(waitForWindow());
    m_prompts->clear();
    m_prompts->queueFile(parts);
    click("ID_ImportSchemelect");
    ASSERT_TRUE(waitForWindow());

    EXPECT_GT(minuteRowShowing(QStringLiteral("MGEA9876")), 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_GT(minuteRowShowing(QStringLiteral("HAGB12")), 0);
    const int added = minuteRowShowing(QStringLiteral("MGEA9876"));
    EXPECT_EQ(added, cabling) << "the parts come at the cursor's line";
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Câblage")), cabling + 3);
    snapshot("parts-list-imported");

    // One undo takes the whole import back.
    click("ID_Annuler");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(minuteRowShowing(QStringLiteral("MGEA9876")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Câblage")), cabling);

    // Imported again, the replacement of the references declined at its
    // first question: kept with the estimate, quantities as in the file.
    clickCell(cabling, columnHeaded(msg(4441)));
    ASSERT_TRUE(waitForWindow());
    m_prompts->clear();
    m_prompts->queueFile(parts);
    m_prompts->queueAnswer(MessageAnswer::Cancel);
    click("ID_ImportSchemelect");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("MGE")))
        << m_prompts->messageTexts().first().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Armoire.DVZ"))));
    clickTask(QStringLiteral("Armoire"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int merlin = minuteRowShowing(QStringLiteral("MGEA9876"));
    ASSERT_GT(merlin, 0);
    EXPECT_DOUBLE_EQ(QString(shown(merlin, columnHeaded(msg(5546)))).replace(u',', u'.').toDouble(), 2.5);
    const int hager = minuteRowShowing(QStringLiteral("HAGB12"));
    ASSERT_GT(hager, 0);
    EXPECT_DOUBLE_EQ(QString(shown(hager, columnHeaded(msg(5546)))).replace(u',', u'.').toDouble(), 3.5);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Câblage")), cabling + 3);
}

} // namespace
} // namespace kz
