// The layout's header rows: laid once into a new profile, the bill columns'
// captions, and a profile recorded in another language turned into this
// one's cost codes and total words.

#include "reports/engine/layout_captions.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// The fixture gives a test its own estimate database in a temporary folder, a profile with added
// sheets and an empty source workbook, so captions written by one test cannot reach another.
class LayoutCaptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language file is loaded first because the expectations below compare cells with
        // msg() texts.
        loadLanguageFileForTests();
        path = folder.filePath(QStringLiteral("Villa.DEV"));
        CreateEstimateDatabase(path, false, false, false);
        database = db::Workspace::defaultWorkspace().openDatabase(path);
        // Sheet 2 has to exist: the translation test writes the recorded language's word lists
        // there.
        profile.insertSheets(2, 3);
    }
    // The database is closed before the fixture is destroyed, because destroying `folder` removes
    // the directory that holds its file.
    void TearDown() override { database.close(); }

    CaptionTranslation translate(bool onlyTheMinutes = false)
    {
        return TranslateColumnCaptions(profile, source, onlyTheMinutes, QStringLiteral("/devis/Villa.DVZ"), database,
                                       false);
    }

    QTemporaryDir folder;
    QString path;
    db::Database database;
    sheet::Workbook profile, source;
};

TEST_F(LayoutCaptions, ANewProfileGetsItsSixHeaderRowsOnce)
{
    profile.setText(1, 1, 1, QStringLiteral("Devis de M. Dupont"));
    profile.setText(1, 2, 1, QStringLiteral("Villa"));
    const CaptionTranslation first = translate();
    EXPECT_TRUE(first.rowsInserted);
    EXPECT_FALSE(first.translated);
    // The two title rows written above are the rows that end up below the header rows.
    EXPECT_EQ(first.TitleRowCount, 2);
    // The title of row 1 moves down by the six inserted rows, 1 + 6 = 7, so the layout's former
    // content is kept.
    EXPECT_EQ(profile.text(1, 7, 1), QStringLiteral("Devis de M. Dupont"));
    EXPECT_EQ(profile.text(1, 1, 1), msg(1634));
    EXPECT_EQ(profile.text(1, 2, 5), msg(5854));
    EXPECT_EQ(profile.text(1, 3, 2), msg(4441));
    EXPECT_EQ(profile.text(1, 3, 9), msg(5465));
    EXPECT_EQ(profile.text(1, 2, 10), msg(4463));
    EXPECT_EQ(profile.text(1, 5, 50), msg(6332));
    EXPECT_EQ(profile.number(1, 4, 12), 12345.6789);
    EXPECT_EQ(profile.rowHeight(1, 3), 1500);
    EXPECT_FALSE(profile.format(1, 4, 10).locked);
    EXPECT_TRUE(profile.format(1, 2, 10).locked);
    // The second time the layout has its rows: nothing is inserted.
    const CaptionTranslation second = translate();
    EXPECT_FALSE(second.rowsInserted);
    EXPECT_EQ(profile.text(1, 7, 1), QStringLiteral("Devis de M. Dupont"));

    // The minutes-only report inserts nothing but still writes the captions.
    sheet::Workbook minutes;
    // With no rows inserted, the title in row 1 is overwritten by the caption instead of being
    // moved to row 7, which stays empty.
    minutes.setText(1, 1, 1, QStringLiteral("Titre"));
    TranslateColumnCaptions(minutes, source, true, QString(), database, false);
    EXPECT_EQ(minutes.text(1, 1, 1), msg(1634));
    EXPECT_EQ(minutes.text(1, 7, 1), QString());
}

TEST_F(LayoutCaptions, AProfileRecordedInAnotherLanguageGetsThisLanguagesCodesAndWords)
{
    // This first call lays the six rows, so the second call has nothing left to insert and its
    // result shows the translation alone.
    translate();
    // Rows 110 to 112 of the settings sheet hold the recorded language's total words, cost codes
    // and header names, parted by slashes.
    profile.setText(2, 110, 1, QStringLiteral("/Spalte/Summen JA/Summen NEIN/siehe SP. H/"));
    profile.setText(2, 111, 1,
                    QStringLiteral("/LI-EK/LI-VK/LI-FP/LI-PM/LO-FP/LI-MG/LO-MG/LO-EK/LO-VK/WA-EK/WA-VK/LO-ST/"));
    profile.setText(2, 112, 1, QStringLiteral("/GES_KundenNr/GES_AngebotNr/GES_Titel/GES_Firma/GES_Kontakt/GES_Tel/"
                                              "GES_Fax/GES_Email/GES_Ort/GES_PLZ/GES_Adresse/GES_Revision/"));
    profile.setText(1, 1, 1, QStringLiteral("Spalte"));
    profile.setText(1, 2, 10, QStringLiteral("LI-VK"));
    profile.setText(1, 3, 10, QStringLiteral("ID:0104"));
    profile.setText(1, 5, 10, QStringLiteral("Summen JA"));
    profile.setText(1, 2, 11, QStringLiteral("Marge"));
    // Column 11 has a formula in row 3, and its caption is expected to become msg(2944) although
    // "Marge" is in none of the lists.
    profile.setText(1, 3, 11, QStringLiteral(" =I4*2"));
    profile.setText(1, 5, 11, QStringLiteral("Summen NEIN"));
    // "Eigene" is in none of the recorded lists, so it must come through unchanged.
    profile.setText(1, 2, 12, QStringLiteral("Eigene"));
    // An emptied code is expected to get msg(4463), the text that column 10 has in a new layout.
    profile.setText(1, 2, 13, QString());
    profile.setText(1, 2, 14, QStringLiteral("LO-ST"));

    const CaptionTranslation done = translate();
    EXPECT_TRUE(done.translated);
    EXPECT_FALSE(done.rowsInserted);
    EXPECT_EQ(profile.text(1, 1, 1), msg(1634));
    EXPECT_EQ(profile.text(1, 2, 10), msg(2916));
    EXPECT_EQ(profile.text(1, 3, 10), QStringLiteral("ID:0104"));
    EXPECT_EQ(profile.text(1, 5, 10), msg(6333));
    EXPECT_EQ(profile.text(1, 2, 11), msg(2944));
    EXPECT_EQ(profile.text(1, 5, 11), msg(6332));
    EXPECT_EQ(profile.text(1, 2, 12), QStringLiteral("Eigene"));
    EXPECT_EQ(profile.text(1, 2, 13), msg(4463));
    EXPECT_EQ(profile.text(1, 2, 14), msg(4720));
    EXPECT_EQ(profile.number(1, 4, 10), 12345.6789);
    // The header names were defined in this language.
    EXPECT_EQ(source.nameDefinition(msg(2427)), QStringLiteral("\"Villa.DVZ\""));
}

} // namespace
} // namespace kz::report
