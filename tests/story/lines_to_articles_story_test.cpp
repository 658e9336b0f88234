// A contractor keeps the prices he works out in his own price list: in the
// minute of "Cloisons" he selects three lines (two priced, one empty) and
// records them into "01 - PRIVE.KZB"; the list then holds two articles and
// the lines know where they belong. A new price of the plaque, recorded
// again, replaces its article once he agrees; recording both lines again,
// he keeps everything as it is. Saved, closed and reopened, the lines still
// name their database. A colleague who may only read the list is refused.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/articlebrowser/list_art_matrix.h"
#include "estimating/dbadmin/database_chooser.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/db/value.h"
#include "tests/support/article_databases.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace kz {
namespace {

constexpr const char *kCloisons = "0101000000000000";

class LinesToArticlesStory : public Story
{
protected:
    QString priceList()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable[1]);
        return makeArticleDatabase(PathTable[1], QStringLiteral("PRIVE.KZB"), {});
    }
    QString cloisons()
    {
        const QString path = estimateFile(QStringLiteral("Cloisons.DEV"),
                                          {{"0100000000000000", 0, ""}, {kCloisons, 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{kCloisons, 0, "", "", 0, 0},
                              {kCloisons, 1, "Plaque BA13", "BA13", 10, 12.4},
                              {kCloisons, 2, "Rail 48", "R48", 4, 3.1},
                              {kCloisons, 3, "", "", 1, 0}});
        return path;
    }
    static QList<QStringList> rows(const QString &path, const QString &sql)
    {
        QList<QStringList> result;
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        file.readRows(sql, {}, [&result](const db::RowValues &row) {
            QStringList fields;
            for (int n = 0; n < row.count(); ++n)
                fields << (row.value(n).isNull() ? QStringLiteral("Null") : row.value(n).toString());
            result << fields;
        });
        file.close();
        return result;
    }
    // Chooses the price list in the chooser the tool opens, then clicks the tool.
    void recordInto(const QString &fileName)
    {
        inNextModalWindow(
            [fileName](QWidget &window) {
                auto &chooser = dynamic_cast<GetDataF &>(window);
                chooser.choose(1, fileName);
                chooser.accept();
            },
            "kz::GetDataF");
        click("ID_Enregistrerarticle(s)senbase");
        settle();
    }
    void selectLines(const QString &from, int count)
    {
        const int first = minuteRowShowing(from);
        ASSERT_GT(first, 0);
        clickRowHeading(first);
        clickRowHeading(first + count - 1, true);
    }
};

TEST_F(LinesToArticlesStory, SelectedLinesBecomeArticlesAndAReplacementNeedsConsent)
{
    startProgram();
    const QString list = priceList();
    const QString estimatePath = cloisons();
    m_prompts->queueFile(estimatePath);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);

    selectLines(QStringLiteral("Plaque BA13"), 3);
    m_prompts->clear();
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, Reference, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "BA13", "12.4"}, {"Rail 48", "R48", "3.1"}}));
    const QString today = QString::number(db::dateSerial(QDate::currentDate()));

    // A new price of the plaque replaces its article once he agrees.
    const int plaque = minuteRowShowing(QStringLiteral("Plaque BA13"));
    typeInto(plaque, columnHeaded(msg(5487)), QStringLiteral("13"));
    clickCell(plaque, 2);
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(3711)}));
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "13"}, {"Rail 48", "3.1"}}));

    // A later price goes back into the article the line came from, without a question.
    typeInto(plaque, columnHeaded(msg(5487)), QStringLiteral("14"));
    clickCell(plaque, 2);
    m_prompts->clear();
    click("ID_Actualiserarticle(s)enbase");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "14"}, {"Rail 48", "3.1"}}));

    // Both again: he keeps every article as it is.
    selectLines(QStringLiteral("Plaque BA13"), 2);
    m_prompts->clear();
    int asked = 0;
    inNextModalWindow(
        [&asked](QWidget &window) {
            ++asked;
            window.findChild<QPushButton *>(QStringLiteral("Answer3"))->click();
        },
        "kz::OverWriteArticles");
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows(list, QStringLiteral("SELECT count(*) FROM Articles")), (QList<QStringList>{{"2"}}));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Cloisons.DVZ")), QStringLiteral("SELECT LineNumber, DatabaseSource, ArticleDate FROM Minute "
                                                       "WHERE TaskIndex = '0101000000000000' AND LineNumber IN (1, 2) "
                                                       "ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "01 - PRIVE.KZB", today}, {"2", "01 - PRIVE.KZB", today}}));
}

TEST_F(LinesToArticlesStory, AReadOnlyColleagueIsRefusedAndEmptyLinesAreSaidSo)
{
    startProgram();
    const QString list = priceList();
    const QString estimatePath = cloisons();
    m_prompts->queueFile(estimatePath);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");

    // The empty line alone has nothing to record: no chooser opens.
    clickCell(minuteRowShowing(QStringLiteral("Rail 48")) + 1, 2);
    m_prompts->clear();
    click("ID_Enregistrerarticle(s)senbase");
    settle();
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(3900)));

    QFile rights(PathTable[1] + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    rights.write(QStringLiteral("PAUL").leftJustified(50).toLatin1() + "RW   RO   RW   RW   RO   ");
    rights.close();
    CurrentUser = QStringLiteral("PAUL");
    clickCell(minuteRowShowing(QStringLiteral("Rail 48")), 2);
    m_prompts->clear();
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(6891)}));
    EXPECT_EQ(rows(list, QStringLiteral("SELECT count(*) FROM Articles")), (QList<QStringList>{{"0"}}));
    CurrentUser.clear();
}

} // namespace
} // namespace kz
