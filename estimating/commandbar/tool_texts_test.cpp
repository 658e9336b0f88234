#include "tool_texts.h"

#include "tests/support/language_file.h"

#include "bar_composition.h"
#include "common/message_table.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Every message text is "m<number>", so a test reads which message a text is.
class LocalizedBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearMessageTableForTests();
        for (int n = 101; n <= 9999; ++n)
            setMessageForTests(n, QStringLiteral("m%1").arg(n));
        ComposeCommandBar(bar);
        LocalizeCommandBar(bar);
    }
    void TearDown() override { clearMessageTableForTests(); }

    QString caption(const char *id) const { return bar.tool(QString::fromUtf8(id))->caption(); }
    QString toolTip(const char *id) const { return bar.tool(QString::fromUtf8(id))->toolTip(); }

    bar::CommandBar bar;
};

TEST(ToolTexts, TableIsSortedUniqueAndNamesDesignTools)
{
    const auto rows = toolTextDefinitions();
    QSet<QString> designIds;
    for (const ToolDefinition &tool : commandBarTools())
        designIds.insert(QString::fromUtf8(tool.id));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        if (i > 0) {
            EXPECT_LT(std::strcmp(rows[i - 1].id, rows[i].id), 0);
        }
        EXPECT_TRUE(designIds.contains(QString::fromUtf8(rows[i].id)));
        EXPECT_TRUE(rows[i].captionMessage || rows[i].toolTipMessage);
    }
}

TEST_F(LocalizedBar, EveryToolButTheRecentFilesGetsACaption)
{
    for (const ToolDefinition &tool : commandBarTools()) {
        const QString id = QString::fromUtf8(tool.id);
        SCOPED_TRACE(tool.id);
        const bool keepsDesign = id.startsWith("ID_RecentFile") || id == "ID_ContextLabel"
                              || QStringList({"ID_Currency", "ID_Percent", "ID_Virgule", "ID_Date"}).contains(id);
        if (!keepsDesign) {
            EXPECT_FALSE(bar.tool(id)->caption().isEmpty());
        }
    }
}

TEST_F(LocalizedBar, CaptionsAndToolTipsFromTheirMessages)
{
    const struct { const char *id; const char *caption; const char *toolTip; } cases[] = {
        {"ID_Fichier", "m247", ""},
        {"ID_Fichierminutes", "m247", ""},
        {"ID_Fichierenvironnement", "m247", ""},
        {"ID_Format", "m2907", "m2928"},
        {"ID_Help", "&?", "&?"},
        {"ID_Bookmark", "Bookmark", "m1091"},
        {"ID_ContextLabel", "", "m7370"},
        {"ID_Currency", "", "m2940"},
        {"ID_Save", "m232", "m2395"},
        {"ID_SpreadsheetGrid", "m3051", "m1308"},
        {"ID_EnterpriseEdition", "m7140", "m7141"},
        {"ID_Transfer2Detail", "m5828", "m5821"},
        {"ID_MarquageauStabilo", "m4595", "m894"},
        {"ID_EditArrayCalc", "m5913", "m5913"},
        {"ID_SommePV", "m5662", "m1318"},
        {"ID_EffacerToutENV", "m2321", "m2320"},
        {"ID_Supprimertouslesprixforcés...", "m434", ""},
        {"ID_Presentationdesminutes", "m5448", "m5448"},
        {"ID_RecentFile1", "", ""},
        {"ID_Force", "m2925", "m5278"},
        {"ID_Total_Unite", "m4734", "m5279"},
        {"ID_Variante", "m6649", "m5137"},
        {"ID_Bold", "m266", "m5280"},
        {"ID_Nouveauposte", "m334", "m5068"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(caption(c.id), QString::fromUtf8(c.caption));
        EXPECT_EQ(toolTip(c.id), QString::fromUtf8(c.toolTip));
    }
}

TEST(ToolTextsFile, EveryMessageOfTheTablesHasAFrenchText)
{
    const QList<int> numbers = languageFileMessages().keys();
    for (const ToolTextDefinition &row : toolTextDefinitions()) {
        SCOPED_TRACE(row.id);
        if (row.captionMessage) {
            EXPECT_TRUE(numbers.contains(row.captionMessage)) << row.captionMessage;
        }
        if (row.toolTipMessage) {
            EXPECT_TRUE(numbers.contains(row.toolTipMessage)) << row.toolTipMessage;
        }
    }
}

} // namespace
} // namespace kz
