/*
 * Checks the text that answers a tender from a flat list of tasks, and the path it is written to.
 * The tasks carry no depth: their place in the tree follows from codes such as 0101 under 0100,
 * and the expected bytes show which tasks become lines. The path cases try a recorded name with
 * and without a usable folder.
 */
#include "scribe_export_command.h"

#include "common/message_table.h"
#include "common/text_helpers.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kz {
namespace {

QByteArray heading()
{
    return AnsiBytes(msg(4900) + u'\t' + msg(5546) + u'\t' + msg(5512)) + "\r\n";
}

TEST(ScribeAnswerFile, OnlyLeafTasksInTreeOrderUntilTheTotalLine)
{
    // 010101 and 010102 lie under 0101, which itself lies under 0100, so neither 0100 nor 0101
    // gives a line. The FF code stops the walk, so 0103 after it is left out although it is a
    // leaf.
    const QList<ScribeTask> tasks = {
        {QStringLiteral("0100000000000000"), QStringLiteral("Ecole"), 1.0, 99.0},
        {QStringLiteral("0101000000000000"), QStringLiteral("  Gros œuvre "), 1.0, std::nullopt},
        {QStringLiteral("0101010000000000"), QStringLiteral("Béton"), 12.345, 80.125},
        {QStringLiteral("0101020000000000"), QStringLiteral("Coffrage"), std::nullopt, std::nullopt},
        {QStringLiteral("0102000000000000"), QStringLiteral("Peinture"), 2.5, -0.001},
        {QStringLiteral("FF00000000000000"), QStringLiteral("Total"), 1.0, 1.0},
        {QStringLiteral("0103000000000000"), QStringLiteral("Après le total"), 1.0, 1.0},
    };
    // 80.125 gives 80,13, a half rounded away from zero, and -0.001 gives 0,00 without a minus
    // sign. Missing numbers leave their columns empty but keep both tabs, and the é is the single
    // byte E9.
    const QByteArray expected = heading()
        + QByteArray("B\xE9ton\t12,35\t80,13\r\n"
                     "Coffrage\t\t\r\n"
                     "Peinture\t2,50\t0,00\r\n");
    EXPECT_EQ(scribeAnswerFile(tasks, QStringLiteral(",")), expected);
}

TEST(ScribeAnswerFile, AZzRecordEndsTheWalkAndTheSeparatorIsTheLocalOne)
{
    const QList<ScribeTask> tasks = {
        {QStringLiteral("0100000000000000"), QStringLiteral("Devis"), 1.0, 0.0},
        {QStringLiteral("0101000000000000"), QStringLiteral("Seul poste"), 3.0, 1234.5},
        {QStringLiteral("zz00000000000000"), QStringLiteral("Fin"), 1.0, 1.0},
    };
    EXPECT_EQ(scribeAnswerFile(tasks, QStringLiteral(".")), heading() + "Seul poste\t3.00\t1234.50\r\n");
    // The root without sub-tasks is itself the bill's only line.
    EXPECT_EQ(scribeAnswerFile({tasks.front()}, QStringLiteral(".")), heading() + "Devis\t1.00\t0.00\r\n");
}

TEST(ScribeAnswerPath, RecordedNamesAndTheEstimatesOwn)
{
    struct Case
    {
        const char *estimate;
        std::optional<QString> name, folder;
        const char *expected;
    };
    const QString tmp = QDir::tempPath();
    // A null expected path stands for the one built from the temporary folder at run time, as that
    // folder differs between machines.
    const Case cases[] = {
        {"/devis/Ecole.DVZ", std::nullopt, std::nullopt, "/devis/Ecole.TXT"},
        {"/devis/Ecole.DVZ", QString(), QStringLiteral("/ailleurs"), "/devis/Ecole.TXT"},
        {"/devis/Ecole.DVZ", QStringLiteral("/appel/AO12DET.TXT"), std::nullopt, "/appel/AO12DET.TXT"},
        // A bare name lands in the tender's folder when it exists, else beside the estimate.
        {"/devis/Ecole.DVZ", QStringLiteral("AO12DET.TXT"), tmp, nullptr},
        {"/devis/Ecole.DVZ", QStringLiteral("AO12DET.TXT"), QStringLiteral("/pas/de/dossier"), "/devis/AO12DET.TXT"},
        {"/devis/Ecole.DVZ", QStringLiteral("AO12DET.TXT"), std::nullopt, "/devis/AO12DET.TXT"},
    };
    for (const Case &c : cases) {
        const QString expected = c.expected ? QString::fromUtf8(c.expected) : QDir(tmp).filePath(QStringLiteral("AO12DET.TXT"));
        EXPECT_EQ(scribeAnswerPath(QString::fromUtf8(c.estimate), c.name, c.folder), expected) << c.estimate;
    }
}

} // namespace
} // namespace kz
