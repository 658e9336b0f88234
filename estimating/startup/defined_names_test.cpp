#include "defined_names.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "common/workbook_files.h"
#include "estimating/estimate/window_registry.h"

#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include "estimating/documents/documents_test_support.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <gtest/gtest.h>

using namespace kz;

TEST(ArticleNames, TheArticleAndTheEstimateArePublishedAsNames)
{
    const struct {
        int message;
        const char *name;
    } names[] = {{1034, "Art_Designation"}, {1039, "Art_Reference"}, {1041, "Art_Temps"},
                 {1037, "Art_Devise"},       {1044, "Art_Unite"},     {2427, "Fichier"},
                 {2426, "Dossier"},          {1032, "Art_"},          {105, "vide"}};
    for (const auto &n : names)
        setMessageForTests(n.message, QString::fromLatin1(n.name));

    QTemporaryDir dir;
    db::Workspace workspace;
    db::Database database = workspace.createDatabase(dir.filePath(QStringLiteral("a.kzb")));
    database.createTable({QStringLiteral("Articles"),
                          {db::textField(QStringLiteral("Description"), 50), db::textField(QStringLiteral("Reference"), 20),
                           db::numberField(QStringLiteral("WorkTime"), db::FieldType::Double),
                           db::numberField(QStringLiteral("Currencies"), db::FieldType::Integer),
                           db::textField(QStringLiteral("Unit"), 5)},
                          {}});
    db::Recordset article = database.openTable(QStringLiteral("Articles"));
    article.addNew();
    article.setValue(QStringLiteral("Description"), db::Value(QStringLiteral("  Parpaing \"creux\" 20  ")));
    article.setValue(QStringLiteral("WorkTime"), db::Value(1.5));
    article.setValue(QStringLiteral("Currencies"), db::Value(2));
    article.update();
    article.moveFirst();

    EstimateWindows.reset();
    EstimateWindows[0].WindowInUse = -1;
    EstimateWindows[0].WindowFilePath = QStringLiteral("/cache/x.dev");
    EstimateWindows[0].WindowArchivePath = QStringLiteral("/devis/Villa.dvz");
    EstimateContext estimate(0);
    FakeEstimateWindow window(0);
    window.context = &estimate;
    EstimateWindows[0].SlotWindow = &window;
    environmentVariables(estimate).EnvVarNames[3] = QStringLiteral("TauxTVA");
    environmentVariables(estimate).EnvVarValues[3] = QStringLiteral("5,5");
    CurrentWindowIndex = 0;
    DecimalSeparator = QStringLiteral(",");

    sheet::Workbook &buffer = bufferWorkbook(0);
    buffer.clear();
    buffer.defineName(QStringLiteral("Art_Ancien"), QStringLiteral("1"));
    DefineArticleNames(article);

    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("Art_Designation")), QStringLiteral("\"Parpaing \"\"creux\"\" 20\""));
    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("Art_Temps")).toDouble(), 1.5);
    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("Art_Devise")), QStringLiteral("2"));
    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("Art_Unite")), QString()) << "a null field defines nothing";
    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("Fichier")), QStringLiteral("\"Villa.dvz\""));
    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("TauxTVA")), QStringLiteral("5.5"));
    EXPECT_EQ(buffer.nameDefinition(QStringLiteral("Art_Ancien")), QString()) << "stale article names go";
    EstimateWindows.reset();
    clearMessageTableForTests();
}
