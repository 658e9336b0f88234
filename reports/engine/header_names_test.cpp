// The header names of the report: the management record's values and the
// estimate's file name defined in the report's workbooks.

#include "reports/engine/header_names.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// The states sit on the edges of the rule: zero and below, the steps from one letter to two and
// from one first letter to the next, and the last state with letters next to the first without.
TEST(HeaderNames, RevisionLettersFollowTheSpreadsheetColumns)
{
    // Needed because the case of state 651 compares with a message text.
    loadLanguageFileForTests();
    const struct
    {
        int state;
        QString letters;
    } cases[] = {{0, "A"}, {-3, "A"}, {1, "A"}, {26, "Z"}, {27, "AA"}, {53, "BA"}, {650, "XZ"}, {651, msg(1565)}};
    for (const auto &c : cases)
        EXPECT_EQ(RevisionLetters(c.state), c.letters) << c.state;
}

// Two bars, none and one: the list has three entries each time, the missing lines being empty.
TEST(HeaderNames, AnAddressGivesItsLinesBetweenItsBars)
{
    const struct
    {
        QString address;
        QStringList lines;
    } cases[] = {
        {"12 rue des Lilas|75011|Paris", {"12 rue des Lilas", "75011", "Paris"}},
        {"12 rue des Lilas", {"12 rue des Lilas", "", ""}},
        {"12 rue des Lilas|75011 Paris", {"12 rue des Lilas", "75011 Paris", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddressLines(c.address), c.lines) << c.address.toStdString();
}

// Each test gets a new estimate database in a temporary folder of its own, so the records it
// deletes or inserts stay out of the other tests.
class ManagementNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        path = folder.filePath(QStringLiteral("Villa.DEV"));
        CreateEstimateDatabase(path, false, false, false);
        database = db::Workspace::defaultWorkspace().openDatabase(path);
    }
    // Closes the file before the members are destroyed, since the temporary folder removes its
    // contents at that point and an open file may resist deletion.
    void TearDown() override { database.close(); }

    // Builds the name by the same rule as readManagementValues, prefix then caption with
    // underscores, so a change of that rule has to be made here too.
    QString named(const sheet::Workbook &book, int caption) const
    {
        return book.nameDefinition(msg(7085) + msg(caption).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    QTemporaryDir folder;
    QString path;
    db::Database database;
};

// Checks values that go through some conversion on the way: doubled quotes, the split address, the
// revision letters and the padded version number.
TEST_F(ManagementNames, TheRecordsValuesAreNamedInBothWorkbooks)
{
    // Clearing the table first makes the inserted record the only one, and therefore the first,
    // which is the one read.
    database.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
    database.execute(QStringLiteral("INSERT INTO ManagementQuotationTable ([QUO-ClientNumber], [QUO-Company], "
                                    "[QUO-Address], [QUO-StoredState]) VALUES (?, ?, ?, ?)"),
                     {db::Value(QStringLiteral("C042")), db::Value(QStringLiteral("Dupont \"et fils\"")),
                      db::Value(QStringLiteral("3 place du Marché|69002|Lyon")), db::Value(3)});
    database.execute(QStringLiteral("DELETE FROM ManagementVersionTable"));
    database.execute(QStringLiteral("INSERT INTO ManagementVersionTable ([VS-VersionNumber], [VS-Currency]) "
                                    "VALUES (?, ?)"),
                     {db::Value(3), db::Value(QStringLiteral("EUR"))});
    // New workbooks for each mode, so that a value defined by the full register cannot pass for
    // one of the simple register.
    for (const bool simple : {false, true}) {
        sheet::Workbook source, profile;
        FillManagementSheet(database, simple, source, profile);
        for (const sheet::Workbook *book : {&source, &profile}) {
            EXPECT_EQ(named(*book, 5084), QStringLiteral("\"C042\""));
            EXPECT_EQ(named(*book, 6037), QStringLiteral("\"Dupont \"\"et fils\"\"\""));
            EXPECT_EQ(named(*book, 6715), QStringLiteral("\"Lyon\""));
            // Stored state 3 gives a = 2, c = 0, b = 3, which is the single letter "C".
            EXPECT_EQ(named(*book, 5879), QStringLiteral("\"C\""));
            // The simple register leaves the versions unread.
            EXPECT_EQ(named(*book, 5086), simple ? QStringLiteral("\"\"") : QStringLiteral("\"0003\""));
            EXPECT_EQ(named(*book, 4761), simple ? QStringLiteral("\"\"") : QStringLiteral("\"EUR\""));
        }
    }
}

// An estimate without a quotation record must still define its names, or the header formulas would
// refer to names that do not exist.
TEST_F(ManagementNames, WithoutARecordEveryNameIsDefinedEmpty)
{
    database.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
    sheet::Workbook source, profile;
    FillManagementSheet(database, false, source, profile);
    // One name for each caption; the count also shows that no two captions produce the same name.
    EXPECT_EQ(source.nameCount(), 21);
    EXPECT_EQ(named(source, 5084), QStringLiteral("\"\""));

    DefineFileNames(QStringLiteral("/home/artisan/Devis/Villa.DVZ"), source, profile);
    EXPECT_EQ(profile.nameDefinition(msg(2427)), QStringLiteral("\"Villa.DVZ\""));
    // Only the beginning is compared, which leaves open whether the folder ends with a separator.
    EXPECT_TRUE(profile.nameDefinition(msg(2426)).startsWith(QStringLiteral("\"/home/artisan/Devis")));
}

// A profile recorded by a colleague working in German: its header names are
// those of his language, kept in its settings sheet.
TEST_F(ManagementNames, AProfileOfAnotherLanguageHasItsHeaderNamesRenamedAndItsFormulasFollow)
{
    database.execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
    database.execute(QStringLiteral("INSERT INTO ManagementQuotationTable ([QUO-ClientNumber]) VALUES (?)"),
                     {db::Value(QStringLiteral("C042"))});
    sheet::Workbook source, profile;
    profile.insertSheets(2, 3);
    // The German names stand in the order of the canonical list, since the place in the list is
    // what pairs GES_KundenNr with GES_Num_Client.
    profile.setText(2, 112, 1, QStringLiteral("/GES_KundenNr/GES_AngebotNr/GES_Titel/GES_Firma/GES_Kontakt/GES_Tel/"
                                              "GES_Fax/GES_Email/GES_Ort/GES_PLZ/GES_Adresse/GES_Revision/"));
    profile.setText(2, 113, 1, QStringLiteral("/ENV_DateiName/ENV_DateiPfad/"));
    profile.defineName(QStringLiteral("GES_KundenNr"), QStringLiteral("\"alt\""));
    // Begins like a listed name without being one, so it must be deleted and not renamed by a
    // partial match.
    profile.defineName(QStringLiteral("GES_KundenNr_Alt"), QStringLiteral("\"alt\""));
    profile.defineName(QStringLiteral("ENV_DateiName"), QStringLiteral("\"alt.DVZ\""));
    // One formula on the layout sheet and one on the third sheet show that the renaming reaches
    // the whole workbook.
    profile.setFormula(1, 8, 2, QStringLiteral("GES_KundenNr"));
    profile.setFormula(3, 2, 2, QStringLiteral("ENV_DateiName"));
    // A name inside a longer text is no name: the text stays.
    profile.setText(1, 9, 2, QStringLiteral("GES_KundenNr_Alt und GES_KundenNr"));

    // The old names were defined with "alt" values, so the texts checked below prove the new
    // definitions as well as the renaming.
    ASSERT_TRUE(TranslateHeaderNames(QStringLiteral("/home/artisan/Devis/Villa.DVZ"), database, false, source, profile));
    EXPECT_EQ(profile.nameDefinition(QStringLiteral("GES_KundenNr")), QString());
    EXPECT_EQ(profile.nameDefinition(QStringLiteral("GES_KundenNr_Alt")), QString());
    // The formula itself now holds the new name; its result is looked at only after recalc().
    EXPECT_EQ(profile.formula(1, 8, 2), msg(2997));
    EXPECT_EQ(profile.formula(3, 2, 2), msg(2427));
    profile.recalc();
    EXPECT_EQ(profile.text(1, 8, 2), QStringLiteral("C042"));
    EXPECT_EQ(profile.text(3, 2, 2), QStringLiteral("Villa.DVZ"));
    EXPECT_EQ(profile.text(1, 9, 2), QStringLiteral("GES_KundenNr_Alt und GES_KundenNr"));
    // The source workbook had no names at all and receives the values too.
    EXPECT_EQ(source.nameDefinition(msg(2997)), QStringLiteral("\"C042\""));

    // Recorded in this language: nothing to rename.
    sheet::Workbook french;
    french.insertSheets(2, 1);
    // The list equals the current language's own text, which is how a profile recorded in this
    // language is recognised.
    french.setText(2, 112, 1, msg(7009));
    EXPECT_TRUE(HeaderNamesToRename(msg(7009), QString()).isEmpty());
    EXPECT_FALSE(TranslateHeaderNames(QString(), database, false, source, french));
    // Without lists, a profile is taken as recorded in French.
    EXPECT_TRUE(HeaderNamesToRename(QString(), QString()).isEmpty());
}

} // namespace
} // namespace kz::report
