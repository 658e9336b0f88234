// The field list of the layout's report columns: which fields it offers,
// which one it shows chosen for the token a column holds, and what it hands
// back.

#include "reports/window/insert_field_dialog.h"

#include "reports/engine/column_definitions.h"
#include "common/field_catalogue.h"
#include "tests/support/language_file.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Titles all 96 columns by their own index, so a wrong row shows up in the expected text. Index 0
// is titled too, though the list starts at 1.
ColumnDefinitions named()
{
    ColumnDefinitions definitions;
    for (int entry = 0; entry < 96; ++entry)
        definitions.columns[size_t(entry)].ShownFieldName = QStringLiteral("Champ %1").arg(entry);
    return definitions;
}

TEST(InsertFieldDialog, TheColumnsFieldIsChosenWhenTheListOffersItElseTheFirst)
{
    loadLanguageFileForTests();
    const ColumnDefinitions definitions = named();
    struct Case
    {
        const char *token;
        QString chosen;
    };
    // The first two are offered fields, 95 being the upper end. 03, 30 and 35 each fall in a
    // different gap. "Colonne libre" is long enough to be cut like a token and yields "e", which
    // matches no row; the last two are too short to hold a number.
    const Case cases[] = {
        {"FIELD:12", QStringLiteral("[12] - Champ 12")},
        {"FIELD:95", QStringLiteral("[95] - Champ 95")},
        {"FIELD:03", QStringLiteral("[01] - Champ 1")},   // never offered
        {"FIELD:30", QStringLiteral("[01] - Champ 1")},   // never offered
        {"FIELD:35", QStringLiteral("[01] - Champ 1")},   // never offered
        {"Colonne libre", QStringLiteral("[01] - Champ 1")},
        {"FIELD:", QStringLiteral("[01] - Champ 1")},
        {"", QStringLiteral("[01] - Champ 1")},
    };
    for (const Case &c : cases) {
        InsertFieldDialog dialog(definitions, QString::fromUtf8(c.token));
        dialog.show();
        // The list is empty until the dialog's 100 ms timer fires, so each test waits for rows
        // before it looks at them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.list().count() > 0; })) << c.token;
        // 95 entries less 2 to 4, 25 to 33 and 35: 95 - 3 - 9 - 1 = 82.
        EXPECT_EQ(dialog.list().count(), 82);
        ASSERT_NE(dialog.list().currentItem(), nullptr);
        EXPECT_EQ(dialog.list().currentItem()->text(), c.chosen) << c.token;
    }
}

TEST(InsertFieldDialog, OkHandsBackTheTokenAndTheNameOfTheMomentCancelNothing)
{
    loadLanguageFileForTests();
    ColumnDefinitions definitions = named();
    // A title unlike the others shows that the name handed back comes from the definitions and not
    // from the number.
    definitions.columns[17].ShownFieldName = QStringLiteral("Déboursé total");
    {
        InsertFieldDialog dialog(definitions, QStringLiteral("FIELD:17"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.list().count() > 0; }));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.token(), QStringLiteral("FIELD:17"));
        EXPECT_EQ(dialog.fieldName(), QStringLiteral("Déboursé total"));
    }
    InsertFieldDialog dialog(definitions, QStringLiteral("FIELD:17"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.list().count() > 0; }));
    // The same token is given again, this time to leave by Cancel: the token comes back as it went
    // in, and the name was not set.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.token(), QStringLiteral("FIELD:17")) << "the token it was given";
    EXPECT_TRUE(dialog.fieldName().isEmpty());
}

TEST(InsertFieldDialog, AFieldHandedOverWithoutATitleIsListedByItsCatalogueName)
{
    loadLanguageFileForTests();
    // The blank definitions leave the catalogue as the source of the names, so it has to be built
    // before the list is filled.
    BuildFieldCatalogue();
    ColumnDefinitions definitions;
    InsertFieldDialog dialog(definitions, QStringLiteral("FIELD:17"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.list().count() > 0; }));
    // An empty caption would make the comparison below pass with no name at all.
    ASSERT_FALSE(MinuteFieldCatalogue[17].Caption.isEmpty());
    EXPECT_EQ(dialog.list().currentItem()->text(), QStringLiteral("[17] - ") + MinuteFieldCatalogue[17].Caption);
}

} // namespace
} // namespace kz::report
