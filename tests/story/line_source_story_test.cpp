// An estimate from a colleague holds a minute line whose source reaches out
// of the price database folder ("01 - ../Outside.kzb"). In the minute, the
// user asks for the line's database: the program refuses with the message
// that a source names a file, opens no browser on that file and leaves it as
// it was; a line whose source is a plain file of the folder still goes on to
// its database.

#include "story.h"

#include "common/databases/database_names.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"

#include <QDialog>

namespace kz {
namespace {

class LineSourceStory : public Story
{
};

TEST_F(LineSourceStory, ALineSourceOutsideThePriceDatabaseFolderIsRefused)
{
    startProgram();
    plumbingPriceList();
    // Beside the folder of the price databases ("Bases/"), not in it.
    const QString outside = makeArticleDatabase(dataFile(QString()), QStringLiteral("Outside.kzb"),
                                                {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 1, "pce"}});
    const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                      {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Salle de bains"}}, "u", true);
    addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                          {"0101000000000000", 1, "Robinet mitigeur", "RM-200", 1, 79.9},
                          {"0101000000000000", 2, "Lavabo 60 cm", "LV-060", 1, 145}});
    {
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        file.execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ? WHERE LineNumber = ?"),
                     {QStringLiteral("01 - ../Outside.kzb"), 1});
        file.execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ? WHERE LineNumber = ?"),
                     {QStringLiteral("01 - Tarif Plomberie.kzb"), 2});
        file.close();
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Salle de bains")));

    const int mixer = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);
    clickCell(mixer, columnHeaded(msg(4441)));
    m_prompts->clear();
    click("ID_AccessData");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{notAPlainFileNameMessage(QStringLiteral("../Outside.kzb"))});
    EXPECT_EQ(articleBrowserOn(QStringLiteral("Outside.kzb")), nullptr);
    EXPECT_EQ(databaseRows(outside, QStringLiteral("SELECT Description, Reference FROM Articles")),
              (QList<QStringList>{{"Robinet mitigeur", "RM-200"}}));

    // The line whose source is a file of the folder goes on to its database
    // (offered in the chooser, as from the minute).
    const int basin = minuteRowShowing(QStringLiteral("Lavabo 60 cm"));
    ASSERT_GT(basin, 0);
    clickCell(basin, columnHeaded(msg(4441)));
    m_prompts->clear();
    bool chooserShown = false;
    inNextModalWindow(
        [&chooserShown](QWidget &window) {
            chooserShown = true;
            static_cast<QDialog &>(window).reject();
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    EXPECT_TRUE(chooserShown);
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    quitProgram();
}

} // namespace
} // namespace kz
