#include "field_catalogue.h"

#include "tests/support/language_file.h"

#include "message_table.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// The fields of the `Minute` table in their order in the estimate database;
// positions 36 to 95 are "FreeUSERNumField01" to "FreeUSERNumField60".
const char *const kMinuteSchemaFields[] = {
    "TaskIndex", "LineNumber", "Description", "Unit", "Quantity", "PricePerUnit",
    "LocalDouble", "SupplyKind", "PriceOff", "CoeffOnPrice", "TotalSupply", "TimePerUnit",
    "TimeUnit", "TimeKind", "CoeffOnTime", "TotalTime", "TotalAmountForTime", "TotalCost",
    "Supplier", "Reference", "Familly", "UserDefinedField", "ArticleDate", "AlterDate",
    "DatabaseSource", "FreeField", "KSPForSupply", "KSPForTime", "LineSellingPrice",
    "IndexForWholeMinute", "FreeDouble1", "FreeDouble2", "EncodingFreeTextField",
    "EncodingFreeNumField", "FreeUSERTextField", "DataTextString",
};

class FieldCatalogueTest : public ::testing::Test
{
protected:
    static constexpr int kCaptionMessages[] = {1452, 1657, 3556, 1230, 1929};

    FieldCatalogueTest()
    {
        for (int number : kCaptionMessages)
            setMessageForTests(number, QStringLiteral("m%1 ").arg(number));
        BuildFieldCatalogue();
    }
    ~FieldCatalogueTest() override
    {
        for (int number : kCaptionMessages)
            setMessageForTests(number, QString());
    }
};

} // namespace

TEST_F(FieldCatalogueTest, NamesFollowTheMinuteTableOrder)
{
    QStringList expected;
    for (const char *name : kMinuteSchemaFields)
        expected << QLatin1String(name);
    for (int n = 1; n <= 60; ++n)
        expected << QStringLiteral("FreeUSERNumField%1").arg(n, 2, 10, QLatin1Char('0'));
    ASSERT_EQ(expected.size(), kMinuteFieldCount);
    for (int index = 0; index < kMinuteFieldCount; ++index)
        EXPECT_EQ(MinuteFieldCatalogue[index].FieldName, expected[index]) << "entry " << index;
}

TEST_F(FieldCatalogueTest, CaptionsComeFromTheMessageTable)
{
    const struct
    {
        int index;
        const char *caption;
        qint16 allowEntry;
    } cases[] = {
        {0, "m3556 ", 0},
        {22, "m1929 ", 0},
        {24, "m1230 ", 1},
        {35, "m1657 ", 0},
        {36, "m1452 01", 1},
        {80, "m1452 45", 1},
        {95, "m1452 60", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MinuteFieldCatalogue[c.index].Caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(MinuteFieldCatalogue[c.index].AllowEntry, c.allowEntry);
    }
}

TEST_F(FieldCatalogueTest, TheDefaultLayoutShowsFields1To21AndTheDatabaseSource)
{
    QList<int> shown;
    for (int index = 0; index < kMinuteFieldCount; ++index)
        if (MinuteFieldCatalogue[index].DefaultPosition != 0)
            shown << index;
    QList<int> expected;
    for (int index = 1; index <= 21; ++index)
        expected << index;
    expected << 24;
    EXPECT_EQ(shown, expected);
    for (int index : shown)
        EXPECT_EQ(MinuteFieldCatalogue[index].DefaultPosition, index == 24 ? 22 : index);
}

TEST_F(FieldCatalogueTest, EntriesCarryTheirColumnDefaults)
{
    const struct
    {
        int index;
        qint16 align;
        const char *format;
        qint16 width;
        bool editable;
        bool takesFormat;
    } cases[] = {
        {1, kAlignCentre, "0000", 2000, false, false},
        {2, kAlignLeft, "General", 10000, true, false},
        {5, kAlignRight, "#,##0.00", 3500, true, true},
        {11, kAlignRight, "#,##0.0000", 3000, true, true},
        {22, kAlignCentre, "dd/mm/yy hh:mm:ss", 4000, false, false}, // ArticleDate
        {23, kAlignCentre, "dd/mm/yy hh:mm:ss", 4000, false, true},  // AlterDate takes a format
        {35, kAlignCentre, "General", 750, true, false},
        {95, kAlignRight, "#,##0.00", 3500, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const MinuteFieldEntry &entry = MinuteFieldCatalogue[c.index];
        EXPECT_EQ(entry.HAlign, c.align);
        EXPECT_EQ(entry.NumberFormat, QString::fromLatin1(c.format));
        EXPECT_EQ(entry.Width, c.width);
        EXPECT_EQ(entry.Editable, c.editable);
        EXPECT_EQ(entry.TakesNumberFormat, c.takesFormat);
        EXPECT_EQ(entry.ListBox + entry.SummarySheet + entry.SummaryDataOne + entry.SummaryDataTwo, 0);
    }
}

TEST(FieldCatalogueMessages, EveryCaptionHasADistinctFrenchText)
{
    // Captions are looked up by their trimmed, upper-cased text, so two fields
    // must never share one. The texts are those this module adds to the
    // language file.
    const QMap<int, QString> messages = languageFileMessages();
    QList<int> loaded;
    for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
        setMessageForTests(it.key(), it.value());
        loaded << it.key();
    }
    BuildFieldCatalogue();
    QSet<QString> captions;
    for (const MinuteFieldEntry &entry : MinuteFieldCatalogue) {
        SCOPED_TRACE(entry.FieldName.toStdString());
        EXPECT_FALSE(entry.Caption.trimmed().isEmpty());
        captions.insert(entry.Caption.trimmed().toUpper());
    }
    EXPECT_EQ(captions.size(), kMinuteFieldCount);
    for (int number : loaded)
        setMessageForTests(number, QString());
}
