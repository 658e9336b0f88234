// A contractor optimises and repairs the estimate he is working on ("Outils >
// Optimiser le devis courant", "Réparer le devis courant"). Both work on the
// saved estimate: an edit not saved yet is saved only when he says so, a
// close answered "Non" still throws it away, the prices stay what they were,
// and each tool says what it did.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/quotation_layout.h"

#include <QFile>
#include <QFileInfo>

using namespace kz;

namespace {

constexpr int kLabel = TreeColumn::Label, kCoefficient = TreeColumn::Coefficient;

class EstimateOptimisationStory : public Story
{
protected:
    QString messagesSeen() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    // "Ouvrir", the file chosen in the file dialog.
    void openEstimate(const QString &path)
    {
        m_prompts->queueFile(path);
        click("ID_Open...");
    }

    // A saved estimate with a wall priced by its minute and sold at a
    // coefficient of 1,2, its selling prices computed; closed.
    QString pricedEstimate(const QString &fileName)
    {
        const QString path = newEstimate(fileName);
        EXPECT_EQ(openWindows(), 1) << messagesSeen().toStdString();
        typeInto(rowOfTask(treeOutline().value(1).trimmed()), kLabel, QStringLiteral("Murs"));
        priceByMinute(QStringLiteral("Murs"), "Parpaings", "10", "11,5");
        typeInto(rowOfTask(QStringLiteral("Murs")), kCoefficient, QStringLiteral("1,2"));
        EXPECT_TRUE(waitForWindow());
        click("ID_Save");
        click("ID_Fermerdevis");
        EXPECT_EQ(openWindows(), 0) << messagesSeen().toStdString();
        m_prompts->clear();
        return path;
    }

    // The labels of the tasks the archive holds.
    QStringList labelsInArchive(const QString &archive)
    {
        QStringList labels;
        for (const QStringList &row : archiveRows(archive, QStringLiteral("SELECT WPRLabel FROM WordProc ORDER BY WPRPosOnScreen")))
            labels << row.value(0).trimmed();
        return labels;
    }
};

} // namespace

TEST_F(EstimateOptimisationStory, OptimisingLeavesAnUnsavedEditToTheUserAndThePricesAsTheyWere)
{
    startProgram();
    const QString path = pricedEstimate(QStringLiteral("Optimisation.DVZ"));
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    const QStringList prices = pricesShown(QStringLiteral("Murs"));
    const QStringList totals = pricesShown({});
    ASSERT_EQ(prices, (QStringList{"115", "138", "138"}));

    // He retypes the designation, then optimises: the edit is not saved
    // behind his back; he is asked, says "Non", and is told the estimate
    // was left as it was.
    typeInto(rowOfTask(QStringLiteral("Murs")), kLabel, QStringLiteral("Cloisons"));
    ASSERT_TRUE(waitForWindow());
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Optimiserledeviscourant");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts().size(), 2) << messagesSeen().toStdString();
    EXPECT_EQ(labelsInArchive(path).value(1), QStringLiteral("Murs")) << "the file keeps the saved designation";
    EXPECT_EQ(pricesShown(QStringLiteral("Cloisons")), prices);

    // Closing with "Non" throws the edit away.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << messagesSeen().toStdString();
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    EXPECT_GT(rowOfTask(QStringLiteral("Murs")), 0) << treeOutline().join('|').toStdString();
    EXPECT_EQ(rowOfTask(QStringLiteral("Cloisons")), 0);
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")), prices);
    EXPECT_EQ(pricesShown({}), totals);

    // On the saved estimate the optimisation runs and says so; the prices
    // stay, on screen and in the file.
    m_prompts->clear();
    click("ID_Optimiserledeviscourant");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << messagesSeen().toStdString();
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")), prices);
    EXPECT_EQ(pricesShown({}), totals);
    m_prompts->clear();
    click("ID_Fermerdevis");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << "nothing left to save: " << messagesSeen().toStdString();
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")), prices);
    EXPECT_EQ(pricesShown({}), totals);
}


TEST_F(EstimateOptimisationStory, RepairingSaysWhatItDidAndKeepsThePrices)
{
    startProgram();
    const QString path = pricedEstimate(QStringLiteral("Reparation.DVZ"));
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    // A second wall with a sub-task, priced and computed: the estimate he repairs.
    clickTask(QStringLiteral("Murs"));
    click("ID_Nouveausous-poste");
    typeInto(rowOfTask(selectedTask()), kLabel, QStringLiteral("Refends"));
    priceByMinute(QStringLiteral("Refends"), "Briques", "3", "7");
    click("ID_SommePR");
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    const QStringList wall = pricesShown(QStringLiteral("Murs"));
    const QStringList inner = pricesShown(QStringLiteral("Refends"));
    const QStringList totals = pricesShown({});
    ASSERT_FALSE(totals.join(' ').contains(QStringLiteral("#N/A"))) << totals.join(' ').toStdString();

    // Changes not saved yet: he agrees to save them first.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_RepairCurrentEstimate");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << messagesSeen().toStdString();
    const QString report = m_prompts->messageTexts().at(1);
    EXPECT_TRUE(report.contains(QStringLiteral("réparé"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Ko"))) << "the compaction's result: " << report.toStdString();
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")), wall);
    EXPECT_EQ(pricesShown(QStringLiteral("Refends")), inner);
    EXPECT_EQ(pricesShown({}), totals);

    // The repaired estimate is saved: closing asks nothing, and it opens
    // again with the same prices.
    m_prompts->clear();
    click("ID_Fermerdevis");
    EXPECT_EQ(openWindows(), 0);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messagesSeen().toStdString();
    openEstimate(path);
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")), wall);
    EXPECT_EQ(pricesShown(QStringLiteral("Refends")), inner);
    EXPECT_EQ(pricesShown({}), totals);
}
