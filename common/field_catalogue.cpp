#include "field_catalogue.h"

#include "message_table.h"

#include "platform/sys/system_colours.h"

#include <algorithm>

namespace kz {

std::array<MinuteFieldEntry, kMinuteFieldCount> MinuteFieldCatalogue;

namespace {

struct FieldDefinition
{
    const char *name;
    int captionMessage;
    qint16 position;
    qint16 align;
    const char *numberFormat;
    qint16 width;
    bool editable;
    bool takesNumberFormat;
    qint16 allowEntry;
};

constexpr const char *kGeneral = "General";
constexpr const char *kAmount = "#,##0.00";
constexpr const char *kCoefficient = "0.0000";
constexpr const char *kDateTime = "dd/mm/yy hh:mm:ss";

// Fields 0 to 35, in the order of the `Minute` table. The default layout shows
// fields 1 to 21 in columns 1 to 21 and "DatabaseSource" in column 22.
constexpr FieldDefinition kNamedFields[] = {
    {"TaskIndex", 3556, 0, kAlignCentre, kGeneral, 3000, false, false, 0},
    {"LineNumber", 4888, 1, kAlignCentre, "0000", 2000, false, false, 0},
    {"Description", 4441, 2, kAlignLeft, kGeneral, 10000, true, false, 1},
    {"Unit", 6605, 3, kAlignCentre, kGeneral, 2000, true, false, 1},
    {"Quantity", 5546, 4, kAlignCentre, kGeneral, 2000, true, true, 1},
    {"PricePerUnit", 5487, 5, kAlignRight, kAmount, 3500, true, true, 1},
    {"LocalDouble", 4760, 6, kAlignLeft, kGeneral, 2000, true, false, 1},
    {"SupplyKind", 6448, 7, kAlignLeft, kGeneral, 3000, true, false, 1},
    {"PriceOff", 5758, 8, kAlignRight, "0.00", 2500, true, true, 1},
    {"CoeffOnPrice", 1597, 9, kAlignRight, kCoefficient, 2000, true, true, 1},
    {"TotalSupply", 6326, 10, kAlignRight, kAmount, 3500, false, true, 0},
    {"TimePerUnit", 6277, 11, kAlignRight, "#,##0.0000", 3000, true, true, 1},
    {"TimeUnit", 6609, 12, kAlignCentre, kGeneral, 3000, false, false, 0},
    {"TimeKind", 6458, 13, kAlignLeft, kGeneral, 4000, true, false, 1},
    {"CoeffOnTime", 1599, 14, kAlignRight, kCoefficient, 2000, true, true, 1},
    {"TotalTime", 6276, 15, kAlignRight, kAmount, 3000, false, true, 0},
    {"TotalAmountForTime", 4803, 16, kAlignRight, kAmount, 3500, false, true, 0},
    {"TotalCost", 1846, 17, kAlignRight, kAmount, 3500, false, true, 0},
    {"Supplier", 2756, 18, kAlignLeft, kGeneral, 4000, true, false, 1},
    {"Reference", 5720, 19, kAlignLeft, kGeneral, 4000, true, false, 1},
    {"Familly", 2768, 20, kAlignLeft, kGeneral, 4000, true, false, 1},
    {"UserDefinedField", 1456, 21, kAlignLeft, kGeneral, 4000, true, false, 1},
    {"ArticleDate", 1929, 0, kAlignCentre, kDateTime, 4000, false, false, 0},
    {"AlterDate", 1930, 0, kAlignCentre, kDateTime, 4000, false, true, 0},
    {"DatabaseSource", 1230, 22, kAlignLeft, kGeneral, 5000, true, true, 1},
    {"FreeField", 1135, 0, kAlignCentre, kGeneral, 3000, false, false, 0},
    {"KSPForSupply", 1600, 0, kAlignRight, kCoefficient, 2000, false, true, 0},
    {"KSPForTime", 1601, 0, kAlignRight, kCoefficient, 2000, false, true, 0},
    {"LineSellingPrice", 5464, 0, kAlignRight, kAmount, 3500, false, true, 0},
    {"IndexForWholeMinute", 3557, 0, kAlignCentre, kGeneral, 3000, false, false, 0},
    {"FreeDouble1", 5467, 0, kAlignRight, kAmount, 3500, false, true, 0},
    {"FreeDouble2", 5468, 0, kAlignRight, kAmount, 3500, true, true, 1},
    {"EncodingFreeTextField", 1593, 0, kAlignCentre, kGeneral, 3000, false, false, 0},
    {"EncodingFreeNumField", 1588, 0, kAlignCentre, kGeneral, 3000, false, false, 0},
    {"FreeUSERTextField", 1656, 0, kAlignLeft, kGeneral, 10000, true, false, 1},
    {"DataTextString", 1657, 0, kAlignCentre, kGeneral, 750, true, false, 0},
};
constexpr int kNamedFieldCount = int(std::size(kNamedFields));

// Fields 36 to 95, the free numeric fields: name and caption message are
// followed by the field's number 01 to 60.
constexpr FieldDefinition kFreeNumericField = {"FreeUSERNumField", 1452, 0, kAlignRight, kAmount, 3500, true, true, 1};

static_assert(kNamedFieldCount + 60 == kMinuteFieldCount);

MinuteFieldEntry entryOf(const FieldDefinition &definition, const QString &suffix)
{
    MinuteFieldEntry entry;
    entry.FieldName = QLatin1String(definition.name) + suffix;
    entry.Caption = msg(definition.captionMessage) + suffix;
    entry.AllowEntry = definition.allowEntry;
    entry.DefaultPosition = definition.position;
    entry.Width = definition.width;
    entry.NumberFormat = QLatin1String(definition.numberFormat);
    entry.HAlign = definition.align;
    entry.Editable = definition.editable;
    entry.TakesNumberFormat = definition.takesNumberFormat;
    return entry;
}

} // namespace

void BuildFieldCatalogue()
{
    for (int index = 0; index < kNamedFieldCount; ++index)
        MinuteFieldCatalogue[index] = entryOf(kNamedFields[index], QString());
    for (int number = 1; number <= kMinuteFieldCount - kNamedFieldCount; ++number)
        MinuteFieldCatalogue[kNamedFieldCount - 1 + number] =
            entryOf(kFreeNumericField, QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
}

const QStringList &minuteNumberFormats()
{
    static const QStringList formats{
        QStringLiteral("General"), QStringLiteral("#,##0"), QStringLiteral("#,##0.0"), QStringLiteral("#,##0.00"),
        QStringLiteral("#,##0.000"), QStringLiteral("#,##0.0000"), QStringLiteral("0"), QStringLiteral("0.0"),
        QStringLiteral("0.00"), QStringLiteral("0.000"), QStringLiteral("0.0000"),
        QStringLiteral("dd/mm/yy hh:mm:ss"), QStringLiteral("mm/dd/yy hh:mm:ss"), QStringLiteral("dd/mm/yyyy"),
        QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mmmm/yy"), QStringLiteral("mmmm/dd/yy"),
        QStringLiteral("dd/mmmm/yyyy"), QStringLiteral("mmmm/dd/yyyy")};
    return formats;
}

qint32 defaultMinuteColumnColour(int field)
{
    return MinuteFieldCatalogue[size_t(field)].Editable
               ? 0xFFFFFF
               : qint32(std::min<quint32>(sys::systemColour(15) + 0x060606, 0xFEFEFE));
}

} // namespace kz
