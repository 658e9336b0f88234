// Column layout files (".PFM"), which users keep and pass on, as the layout
// window opens them for the minute and for the nomenclature: any file is
// either refused (the window says at which line) or read into a layout that
// the grid lays out, never a crash; a layout read writes out and reads back
// the same.
#include "common/estimatefile/column_layout_file.h"
#include "estimating/minutecolumns/column_plan.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

namespace {

// A text as a file can hold it again: a carriage return inside is dropped.
QString plain(QString text)
{
    return text.remove(QLatin1Char('\r'));
}

bool sameLayout(const ColumnLayoutFile &a, const ColumnLayoutFile &b)
{
    if (a.extensionColour != b.extensionColour || plain(a.fontName) != plain(b.fontName) || a.fontSize != b.fontSize)
        return false;
    for (size_t slot = 0; slot < a.kindSlots.size(); ++slot) {
        const SummarySlot &x = a.kindSlots[slot], &y = b.kindSlots[slot];
        if (x.kind != y.kind || x.location != y.location || x.carried != y.carried)
            return false;
        for (size_t sub = 0; sub < x.subColumns.size(); ++sub)
            if (x.subColumns[sub].colour != y.subColumns[sub].colour || x.subColumns[sub].width != y.subColumns[sub].width
                || plain(x.subColumns[sub].numberFormat) != plain(y.subColumns[sub].numberFormat))
                return false;
    }
    for (size_t field = 0; field < a.columns.size(); ++field) {
        const MinuteColumnDescriptor &x = a.columns[field], &y = b.columns[field];
        if (plain(x.ShownFieldName) != plain(y.ShownFieldName) || x.PositionOfField != y.PositionOfField || x.HAlign != y.HAlign
            || plain(x.NumberFormat) != plain(y.NumberFormat) || x.Width != y.Width || x.BackColor != y.BackColor
            || plain(x.ColumnFormula) != plain(y.ColumnFormula) || x.ListBox != y.ListBox || x.AllowEntry != y.AllowEntry
            || (field >= 36 && (x.SummarySheet != y.SummarySheet || x.SummaryDataOne != y.SummaryDataOne
                                || x.SummaryDataTwo != y.SummaryDataTwo)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("layout.pfm");
    writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const bool nomenclature : {false, true}) {
        ColumnLayoutFile layout;
        bool hadKinds = false;
        QString error;
        if (!ReadColumnLayoutFile(path, layout, nomenclature, &hadKinds, &error)) {
            KZ_FUZZ_CHECK(!error.isEmpty());
            continue;
        }
        // The grid lays the layout out.
        ColumnLayouts layouts;
        layouts.MinuteColumns = layout.columns;
        layouts.SummarySlots = layout.kindSlots;
        const ColumnPlan plan = PlanMinuteColumns(layouts);
        KZ_FUZZ_CHECK(plan.lastColumn >= 3 && plan.lastColumn <= kLastPlannedColumn + 1);
        NormaliseLayoutForGrid(layouts.MinuteColumns);
        for (const PlacedElement &element : PlaceLayoutElements(layouts))
            KZ_FUZZ_CHECK((element.field >= 0 && element.field < kMinuteColumnCount) || (element.slot >= 0 && element.slot < 10));

        // Saved again, it reads back the same.
        const QString again = scratchFolder() + QStringLiteral("again.pfm");
        KZ_FUZZ_CHECK(WriteColumnLayoutFile(again, layout, &error));
        ColumnLayoutFile reread;
        KZ_FUZZ_CHECK(ReadColumnLayoutFile(again, reread, nomenclature));
        KZ_FUZZ_CHECK(sameLayout(reread, layout));
    }
    return 0;
}
