// A contractor links the like tasks of one branch of his estimate: in the
// automatic links he chooses the branch in the tree of the tasks. A task
// without sub-tasks is refused there (one minute is no branch) and the tree
// stays open; "Gros œuvre" is taken and named with its number; the root
// stands for the whole estimate.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/auto_links_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace kz;

namespace {

class BranchChoiceStory : public Story
{
protected:
    // Picks the node of `label` (the root for an empty label) and clicks OK.
    static void pickAndConfirm(SelectTree &chooser, const QString &label)
    {
        QTreeWidget &tree = chooser.tree();
        QTreeWidgetItem *item = tree.topLevelItem(0);
        if (!label.isEmpty()) {
            const QList<QTreeWidgetItem *> found =
                tree.findItems(label + QStringLiteral(" ["), Qt::MatchStartsWith | Qt::MatchRecursive);
            item = found.isEmpty() ? nullptr : found.front();
        }
        ASSERT_NE(item, nullptr) << label.toStdString();
        tree.setCurrentItem(item);
        clickButton(chooser, "Command1");
    }
};

} // namespace

TEST_F(BranchChoiceStory, TheLinksAreMadeOverABranchNeverOverOneMinute)
{
    startProgram();
    m_prompts->queueFile(estimateFile(QStringLiteral("Maison.DEV"), {{"0100000000000000", 0, ""},
                                                                     {"0101000000000000", 1, "Gros œuvre"},
                                                                     {"0101010000000000", 2, "Béton"},
                                                                     {"0101020000000000", 3, "Maçonnerie"},
                                                                     {"0102000000000000", 4, "Toiture"}}));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->clear();

    bool stayedOpen = false;
    QStringList nodes;
    QString branchText, wholeText;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &links = static_cast<AutoLinks &>(window);
            auto *shown = links.findChild<QLineEdit *>();
            inNextModalWindow(
                [&](QWidget &dialog) {
                    auto &chooser = static_cast<SelectTree &>(dialog);
                    for (QTreeWidgetItemIterator it(&chooser.tree()); *it; ++it)
                        nodes << (*it)->text(0);
                    pickAndConfirm(chooser, QStringLiteral("Béton"));
                    stayedOpen = chooser.isVisible();
                    pickAndConfirm(chooser, QStringLiteral("Gros œuvre"));
                },
                "kz::SelectTree");
            links.branchButton().click();
            branchText = shown ? shown->text() : QString();
            inNextModalWindow([](QWidget &dialog) { pickAndConfirm(static_cast<SelectTree &>(dialog), QString()); },
                              "kz::SelectTree");
            links.branchButton().click();
            wholeText = shown ? shown->text() : QString();
            for (QPushButton *button : links.findChildren<QPushButton *>())
                if (button->text() == msg(143)) {
                    button->click();
                    break;
                }
        },
        "kz::AutoLinks");
    click("ID_CreateAutoLinks");

    EXPECT_EQ(nodes.size(), 5) << nodes.join('|').toStdString();
    EXPECT_TRUE(nodes.value(2).startsWith(QStringLiteral("Béton ["))) << nodes.join('|').toStdString();
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().first(),
              QStringLiteral("Impossible de lier une minute. Vous devez sélectionner une branche !"));
    EXPECT_TRUE(stayedOpen) << "the tree stays open after the refusal";
    EXPECT_TRUE(branchText.startsWith(msg(5353) + QStringLiteral(" Gros œuvre ["))) << branchText.toStdString();
    EXPECT_EQ(wholeText, msg(6363));
}
