/*
 * Round-trips the two column layouts and the summary slots through an estimate file made for the
 * test. The tests load a file with no stored layouts to get the defaults, change the slot and save
 * it, then load again and compare. The slot carries the state between these steps, and each load
 * starts from a new one.
 */
#include "column_layouts.h"

#include "documents_test_support.h"
#include "estimate_options.h"

#include "common/field_catalogue.h"
#include "estimating/estimate/window_registry.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

class ColumnLayoutsTest : public ::testing::Test
{
protected:
    ColumnLayoutsTest() : m_path(m_bed.user() + QStringLiteral("Layouts.DEV"))
    {
        // The catalogue comes before the estimate because default layouts are built from it and
        // the tests compare against its entries.
        BuildFieldCatalogue();
        DocumentsTestBed::makeEstimate(m_path);
    }

    db::Database open() { return db::Workspace::defaultWorkspace().openDatabase(m_path); }

    HeldOptions load()
    {
        EstimateOptions options;
        HeldOptions slot;
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(LoadEstimateOptions(m_path, options, slot.targets()));
        return slot;
    }

    void save(HeldOptions &slot)
    {
        // Default options are enough here: what the tests check travels through the slot's
        // targets.
        EstimateOptions options;
        db::Database database = open();
        writeEstimateOptions(database, options, slot.targets());
    }

    // Must stay declared before `m_path`, whose initialiser calls `m_bed.user()`.
    DocumentsTestBed m_bed;
    QString m_path;
};

TEST_F(ColumnLayoutsTest, AnEstimateWithoutStoredLayoutsGetsTheDefaults)
{
    const HeldOptions slot = load();
    // Both ends of the range, a catalogue field (2), the user-defined field (21) and the first
    // free field (36); adding 100 gives the nomenclature twin.
    for (int n : {0, 2, 21, 36, 95}) {
        SCOPED_TRACE(n);
        const MinuteColumnDescriptor &minute = slot.layouts.StoredMinuteColumns[size_t(n)];
        EXPECT_EQ(minute.PositionOfField, MinuteFieldCatalogue[size_t(n)].DefaultPosition);
        EXPECT_EQ(minute.Width, MinuteFieldCatalogue[size_t(n)].Width);
        EXPECT_EQ(slot.layouts.StoredMinuteColumns[size_t(100 + n)].PositionOfField, minute.PositionOfField);
        EXPECT_EQ(slot.layouts.MinuteColumns[size_t(n)].Width, minute.Width);
    }
    EXPECT_EQ(slot.layouts.StoredMinuteColumns[36].ShownFieldName, QStringLiteral("X01"));
    // Free fields count from 36, so 36 is X01 and 195, the twin of 95, is X60.
    EXPECT_EQ(slot.layouts.StoredMinuteColumns[195].ShownFieldName, QStringLiteral("X60"));
    EXPECT_EQ(slot.layouts.StoredMinuteColumns[2].ShownFieldName, MinuteFieldCatalogue[2].Caption);
    EXPECT_EQ(slot.layouts.StoredMinuteColumns[2].BackColor, 0xFFFFFF);
}

TEST_F(ColumnLayoutsTest, StoredLayoutsReadBackAndLongTextsAreCut)
{
    HeldOptions slot = load();
    slot.layouts.StoredMinuteColumns[40].ShownFieldName = QString(100, QLatin1Char('N'));
    slot.layouts.StoredMinuteColumns[40].Width = 1234;
    slot.layouts.StoredMinuteColumns[3].ShownFieldName = QStringLiteral("my own caption");
    slot.layouts.StoredMinuteColumns[3].ListBox = -1;
    slot.layouts.StoredMinuteColumns[3].ColumnFormula = QStringLiteral("=A1");
    slot.layouts.StoredMinuteColumns[121].ShownFieldName = QStringLiteral("Chantier");
    slot.layouts.SummarySlots[4].kind = 3;
    slot.layouts.SummarySlots[4].subColumns[2].numberFormat = QString(40, QLatin1Char('0'));
    slot.layouts.SummarySlots[4].subColumns[2].width = 900;
    slot.layouts.GridFontName[1] = QStringLiteral("Arial");
    save(slot);
    // Saving cuts the texts in the slot itself, 100 characters to 80 and 40 to 30, so this holds
    // before any reload.
    EXPECT_EQ(slot.layouts.StoredMinuteColumns[40].ShownFieldName.size(), 80);
    EXPECT_EQ(slot.layouts.SummarySlots[4].subColumns[2].numberFormat.size(), 30);

    const HeldOptions loaded = load();
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[40].ShownFieldName, QString(80, QLatin1Char('N')));
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[40].Width, 1234);
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[3].ShownFieldName, MinuteFieldCatalogue[3].Caption);
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[3].ListBox, -1);
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[3].ColumnFormula, QString());
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[103].ListBox, -1);
    // 121 is the nomenclature twin of field 21, so its own name survives while column 3 returns to
    // the catalogue caption.
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[121].ShownFieldName, QStringLiteral("Chantier"));
    EXPECT_EQ(loaded.layouts.SummarySlots[4].kind, 3);
    EXPECT_EQ(loaded.layouts.SummarySlots[4].subColumns[2].width, 900);
    EXPECT_EQ(loaded.layouts.MinuteColumns[40].Width, 1234);
}

TEST_F(ColumnLayoutsTest, AMissingMinuteRowGivesTheDefaultMinuteLayoutOnly)
{
    HeldOptions slot = load();
    slot.layouts.StoredMinuteColumns[60].Width = 777;
    slot.layouts.StoredMinuteColumns[160].Width = 555;
    save(slot);
    {
        db::Database database = open();
        // Column 60 keeps its row with width 777, yet losing row 50 alone resets the whole minute
        // layout; column 160 keeps 555.
        database.execute(QStringLiteral("DELETE FROM MinColsDefinition WHERE HardColumn = ?"), {50});
    }
    const HeldOptions loaded = load();
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[60].Width, MinuteFieldCatalogue[60].Width);
    EXPECT_EQ(loaded.layouts.StoredMinuteColumns[160].Width, 555);
}

} // namespace
} // namespace kz
