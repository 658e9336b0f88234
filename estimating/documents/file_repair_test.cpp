/*
 * Runs the file tools over estimates in the test bed's user folder, with the file choice and the
 * answers queued before each run because no one is there to click. The checks then look at the
 * messages shown and at which files lie in the folder. One test damages a large database on
 * purpose, another makes the second rename fail. The test bed renders message n as "<n>", so
 * safety copies are found by "<2253>" in their names.
 */
#include "file_repair.h"

#include "documents_test_support.h"
#include "common/estimatefile/estimate_paths.h"

#include "platform/db/database_files.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kz {
namespace {

class FileRepairTest : public ::testing::Test
{
protected:
    // The replaced rename is a process-wide setting, so it is taken back after each test, even one
    // that failed.
    ~FileRepairTest() override { setDatabaseRenameForTests({}); }

    // An estimate whose minute spans many pages of its file.
    QString bigEstimate(const QString &name, int lines)
    {
        // Each added line has a 200-character description, so 3000 lines come to 600,000
        // characters, about 146 pages of 4096 bytes and well over the 20 that damage() asks for.
        const QString path = m_bed.user() + name;
        DocumentsTestBed::makeEstimate(path);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        workspace.beginTrans();
        // Numbering starts at 2, so 10 lines take the numbers 2 to 11. With the two rows
        // makeEstimate has already put in, the table then holds 12.
        for (int line = 2; line < lines + 2; ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                                            "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
                                            "VALUES ('0101000000000000', ?, ?, '', '', '', '', '', '', '', '', 0)"),
                             {line, QStringLiteral("Ligne %1 ").arg(line).leftJustified(200, QLatin1Char('x'))});
        workspace.commitTrans();
        return path;
    }

    // Writes garbage over a page three quarters into the file.
    static void damage(const QString &path)
    {
        db::completeDatabaseFile(path);
        QFile file(path);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        ASSERT_GT(pages, 20);
        // The division by 4 comes last and rounds down to a whole page: with 160 pages it picks
        // page 120, at offset 491,520, so exactly one page is overwritten.
        file.seek((pages * 3 / 4) * 4096);
        file.write(QByteArray(4096, '\xff'));
    }

    QStringList filesBeside() const { return DocumentsTestBed::filesIn(m_bed.user()); }

    // The table name goes into the SQL without quotes, so it must be a plain identifier.
    int count(const QString &path, const char *table)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        db::Recordset rows = database.openRecordset(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return rows.value(0).toInt();
    }

    // Stands for a user who confirms the dialog with nothing ticked. An empty result would mean
    // cancelled and end the repair.
    RepairOptionsChooser noOption = [] { return std::optional<RepairOptions>(RepairOptions()); };
    DocumentsTestBed m_bed;
};

TEST_F(FileRepairTest, ADamagedEstimateIsRepairedWithItsReadableRowsAndItsSafetyCopyKept)
{
    const QString path = bigEstimate(QStringLiteral("Abime.DEV"), 3000);
    damage(path);
    m_bed.prompts().queueFile(path);
    m_bed.prompts().queueAnswer(MessageAnswer::Yes); // keep the safety copy
    RepairCompactOrConvertFile(FileTool::Repair, noOption);
    EXPECT_TRUE(m_bed.shown(4259)) << m_bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_bed.shown(9944));
    EXPECT_EQ(count(path, "WordProc"), 2) << "the tasks, ahead of the damage, are all kept";
    const int lines = count(path, "Minute");
    // The table held 3002 rows. Fewer than that shows the damage was really hit, and more than 100
    // shows the rows read ahead of it were kept.
    EXPECT_GT(lines, 100);
    EXPECT_LT(lines, 3002);
    const QStringList safety = filesBeside().filter(QStringLiteral("<2253>"));
    ASSERT_EQ(safety.size(), 1) << filesBeside().join('|').toStdString();
    EXPECT_TRUE(safety.at(0).startsWith(QStringLiteral("Abime.DEV <2253> ")));
    EXPECT_TRUE(safety.at(0).endsWith(QStringLiteral(".DEV")));
    EXPECT_FALSE(QFileInfo::exists(m_bed.user() + QStringLiteral("KZREPAIR.TMP")));
}

TEST_F(FileRepairTest, ACompactedArchiveIsZippedBackBesideItsSafetyArchive)
{
    const QString archive = m_bed.makeArchive(QStringLiteral("Chantier"));
    m_bed.prompts().queueFile(archive);
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    // A compaction asks for no options, so an empty chooser will do.
    RepairCompactOrConvertFile(FileTool::Compact, {});
    const QStringList files = filesBeside();
    EXPECT_TRUE(files.contains(QStringLiteral("Chantier.DVZ")));
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^Chantier <2253> .*\\.DVZ$"))).size(), 1) << files.join('|').toStdString();
    // Neither the unzipped estimate nor the database of the safety copy may stay behind once both
    // are zipped.
    EXPECT_EQ(files.filter(QStringLiteral(".DEV"), Qt::CaseInsensitive).size(), 0) << files.join('|').toStdString();
    // Answered No, the safety archive goes.
    m_bed.prompts().queueFile(archive);
    m_bed.prompts().queueAnswer(MessageAnswer::No);
    // The first run's safety archive is cleared away, so that the exact list at the end can fail
    // only because of the second run.
    for (const QString &kept : files.filter(QStringLiteral("<2253>")))
        QFile::remove(m_bed.user() + kept);
    RepairCompactOrConvertFile(FileTool::Compact, {});
    EXPECT_EQ(filesBeside(), QStringList{QStringLiteral("Chantier.DVZ")});
}

TEST_F(FileRepairTest, AFailedRenameAfterTheRepairKeepsBothFiles)
{
    const QString path = bigEstimate(QStringLiteral("Devis.DEV"), 10);
    // Only the move of the work file fails. The first rename, to the safety name, is carried out
    // for real, which brings the tool to the point between the two.
    setDatabaseRenameForTests([](const QString &source, const QString &target) {
        return source.endsWith(QLatin1String("KZREPAIR.TMP")) ? false : renameEstimateDatabase(source, target);
    });
    m_bed.prompts().queueFile(path);
    // No answer is queued, as the run ends before the closing question.
    RepairCompactOrConvertFile(FileTool::Repair, noOption);
    EXPECT_TRUE(m_bed.shown(3480));
    EXPECT_TRUE(QFileInfo::exists(m_bed.user() + QStringLiteral("KZREPAIR.TMP")));
    const QStringList safety = filesBeside().filter(QStringLiteral("<2253>"));
    ASSERT_EQ(safety.size(), 1);
    EXPECT_EQ(count(m_bed.user() + safety.at(0), "Minute"), 12);
    EXPECT_EQ(count(m_bed.user() + QStringLiteral("KZREPAIR.TMP"), "Minute"), 12);
}

TEST_F(FileRepairTest, AFileAnEstimateHoldsOrACancelledChoiceIsLeftAlone)
{
    const QString archive = m_bed.makeArchive(QStringLiteral("Ouvert"));
    // The slot is filled by hand instead of opening the estimate: the check for open files needs
    // just the slot's flag and paths.
    EstimateWindows[0].WindowInUse = -1;
    EstimateWindows[0].WindowFilePath = cacheFolder() + QStringLiteral("Ouvert~1.dev");
    EstimateWindows[0].WindowArchivePath = archive;
    const QByteArray before = DocumentsTestBed::contentOf(archive);
    // The .DEV is chosen although the window holds the .DVZ, so the match has to ignore the
    // extension.
    m_bed.prompts().queueFile(m_bed.user() + QStringLiteral("Ouvert.DEV"));
    RepairCompactOrConvertFile(FileTool::Compact, {});
    EXPECT_TRUE(m_bed.shown(2579));
    EXPECT_EQ(DocumentsTestBed::contentOf(archive), before);

    const QString path = bigEstimate(QStringLiteral("Autre.DEV"), 10);
    const QByteArray other = DocumentsTestBed::contentOf(path);
    m_bed.prompts().queueFile(path);
    // An empty result is the cancelled dialog. The repair must end before it drops a workbook or
    // makes a safety copy, hence the comparison of the whole content.
    RepairCompactOrConvertFile(FileTool::Repair, [] { return std::optional<RepairOptions>(); });
    EXPECT_EQ(DocumentsTestBed::contentOf(path), other);
    EXPECT_TRUE(filesBeside().filter(QStringLiteral("<2253>")).isEmpty());
}

} // namespace
} // namespace kz
