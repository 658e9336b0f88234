// A contractor keeps two model estimates, one for masonry and one for
// carpentry, in his list of default estimates. Each new estimate starts by
// letting him choose one in a list; he picks the carpentry model and finds
// its tasks in the new estimate. The next time he cancels the list and no
// estimate is made.

#include "story.h"

#include "estimating/estimatewindow/poste.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kz;

namespace {

class TemplateChoiceStory : public Story
{
protected:
    // The user makes each model as an estimate of his own, saved as an archive.
    QString model(const QString &name, const char *task)
    {
        m_prompts->queueFile(estimateFile(name + QStringLiteral(".DEV"), {{"0100000000000000", 0, ""},
                                                                         {"0101000000000000", 1, task}}));
        click("ID_Open...");
        click("ID_Save");
        click("ID_Fermerdevis");
        return dataFile(name + QStringLiteral(".DVZ"));
    }

    void twoModels()
    {
        const QString masonry = model(QStringLiteral("Maconnerie"), "Murs");
        const QString carpentry = model(QStringLiteral("Charpente"), "Fermes");
        ASSERT_TRUE(QFile::exists(masonry) && QFile::exists(carpentry)) << m_prompts->messageTexts().join('|').toStdString();
        QFile list(dataFile(QStringLiteral("DefaultEstimates.ini")));
        list.open(QIODevice::WriteOnly);
        list.write((masonry + QStringLiteral("/;/Modèle maçonnerie\n") + carpentry + QStringLiteral("/;/Modèle charpente\n"))
                       .toUtf8());
    }

    // What the user does in the list once it shows: a double click on the
    // model labelled `label`, or Escape when `label` is empty.
    void answerChooser(const QString &label)
    {
        QTimer::singleShot(0, [this, label] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *list = dialog->findChild<QTreeWidget *>();
            for (int k = 0; list && k < list->topLevelItemCount(); ++k)
                m_offered << list->topLevelItem(k)->text(0);
            if (label.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            const QList<QTreeWidgetItem *> found = list->findItems(label, Qt::MatchExactly);
            if (found.isEmpty())
                return;
            const QRect row = list->visualItemRect(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        });
    }

    QStringList m_offered;
};

} // namespace

TEST_F(TemplateChoiceStory, TheNewEstimateStartsFromTheModelChosenInTheList)
{
    startProgram();
    twoModels();
    answerChooser(QString::fromUtf8("Modèle charpente"));
    newEstimate(QStringLiteral("Hangar.DEV"));
    EXPECT_EQ(m_offered, (QStringList{QString::fromUtf8("Modèle maçonnerie"), QString::fromUtf8("Modèle charpente")}));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(treeOutline().join(QLatin1Char('|')).contains(QStringLiteral("Fermes")))
        << treeOutline().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(treeOutline().join(QLatin1Char('|')).contains(QStringLiteral("Murs")));
    snapshot("new-estimate-from-the-carpentry-model");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();

    m_offered.clear();
    answerChooser(QString());
    const int asked = int(m_prompts->calls().size());
    newEstimate(QStringLiteral("Garage.DEV"));
    EXPECT_EQ(m_offered.size(), 2);
    EXPECT_EQ(openWindows(), 0);
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("Garage.DEV"))));
    EXPECT_EQ(int(m_prompts->calls().size()), asked) << "no file dialog after a cancelled list";
}
