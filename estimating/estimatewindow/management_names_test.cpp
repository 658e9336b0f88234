#include "management_names.h"

#include "estimating/estimate/estimate_context.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "common/settings_file.h"

#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

TEST(ManagementNames, StoredStatesBecomeLetters)
{
    setMessageForTests(1565, QStringLiteral("Hors limite"));
    const struct {
        double state;
        const char *letters;
    } cases[] = {{-3, "A"}, {0, "A"}, {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {650, "XZ"}, {651, "Hors limite"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(storedStateLetters(c.state), QString::fromUtf8(c.letters));
    }
    setMessageForTests(1565, QString());
}

TEST(ManagementNames, TheRecordIsPublishedInTheEnvironmentWorkbook)
{
    const struct {
        int message;
        const char *text;
    } names[] = {{7085, "GES_"}, {5084, "Num Client"}, {871, "Adresse 1"}, {6991, "Adresse 2"}, {6715, "Adresse 3"},
                 {5879, "Etat"}, {5086, "Version"},    {4761, "Devise"},   {1931, "Limite"}};
    for (const auto &n : names)
        setMessageForTests(n.message, QString::fromUtf8(n.text));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devis.dev"));
    CreateEstimateDatabase(path, true, false, false);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
        database.execute(QStringLiteral("DELETE FROM ManagementVersionTable"));
        database.execute(QStringLiteral("INSERT INTO ManagementQuotationTable ([QUO-ClientNumber], [QUO-Address], "
                                        "[QUO-StoredState], [QUO-BoundDate], [QUO-BoundTime]) VALUES (?, ?, ?, ?, ?)"),
                         {db::Value(QStringLiteral(" C042 ")), db::Value(QStringLiteral("12 rue \"Haute\"| Bât. B |75001 Paris")),
                          db::Value(27), db::Value(QStringLiteral("31/12/2026")), db::Value(QStringLiteral("17:00"))});
        database.execute(QStringLiteral("INSERT INTO ManagementVersionTable ([VS-VersionNumber], [VS-Currency]) VALUES (?, ?)"),
                         {db::Value(3), db::Value(QStringLiteral("EUR"))});
    }
    EstimateContext estimate(0);
    estimate.openDatabase(path);
    Settings.SimpleManagementMode = false;
    DefineManagementNames(estimate);

    const sheet::Workbook &environment = estimate.workbook(1);
    const struct {
        const char *name;
        const char *definition;
    } expected[] = {
        {"GES_Num_Client", "\"C042\""},       {"GES_Adresse_1", "\"12 rue \"\"Haute\"\"\""},
        {"GES_Adresse_2", "\"Bât. B\""},      {"GES_Adresse_3", "\"75001 Paris\""},
        {"GES_Etat", "\"AA\""},               {"GES_Version", "\"0003\""},
        {"GES_Devise", "\"EUR\""},            {"GES_Limite", "\"31/12/2026 17:00\""},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(environment.nameDefinition(QString::fromUtf8(e.name)), QString::fromUtf8(e.definition));
    }
    estimate.closeDatabase();
    clearMessageTableForTests();
}
