/*
 * Moves an estimate's options between the label and value rows of its database and the values held
 * in memory. Two tables describe each label: how its value is converted, corrected and defaulted,
 * and where it is held. Holder does the routing, either to EstimateOptions or to the arrays of the
 * estimate's registry slot. LoadEstimateOptions() reads numbers, then texts, then upgrades the
 * database and loads the column layouts; writeEstimateOptions() walks the same tables the other
 * way, and readOptionsByLabel() refreshes chosen labels only. Table order matters, because some
 * rules run right after a label and use values read before it.
 */
#include "estimate_options.h"

#include "column_layouts.h"
#include "common/estimatefile/loading_upgrades.h"
#include "common/estimatefile/option_rows.h"

#include "common/error_text.h"
#include "common/estimatefile/estimate_file_info.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/secrets.h"
#include "common/settings_file.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/bookmark_slots.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sys/system_colours.h"

#include <QSet>
#include <cmath>
#include <limits>
#include <optional>

namespace kz {

// Held neither in EstimateOptions nor in a registry slot: Holder reads and writes this global
// directly for Print_Area_In_Bordereau.
QString BillPrintArea;

namespace {

// --- The vocabulary ------------------------------------------------------------

// How a label names its rows: alone, or as a family of numbered labels.
enum class Family { Single, TwoDigits, LevelDigit };
// How a stored number becomes the held value.
enum class Kind { Flag, Whole, Real };
// Where the value is held: by label in the options, or in the registry slot.
enum class Target {
    // Options stores under the full label in EstimateOptions::numbers. The other targets are slot
    // arrays, reached by the family index or, for the grids, by a fixed index.
    Options,
    TimeKindCoeff, SupplyKindCoeff,
    LevelFontSize, LevelFontType,
    MinuteGridColour, MinuteGridSize, NomenclatureGridColour, NomenclatureGridSize,
};
// What loading does with a value read (and, for a few, with no row).
enum class Fix {
    // The values from Range to WriteThePVs are carried out by corrected(). EnvirWord acts in
    // applyRuleAfter(), UnforcedColour in both, and the remaining ones in the loading functions
    // themselves.
    None,
    Range,          // outside lo..hi becomes replacement
    AtLeastOne,     // below 1 becomes 1 (saving does the same)
    NegativeToOne,  // negative becomes 1
    ZeroColour,     // 0 becomes the replacement colour (-1: the button face)
    WriteThePVs,    // other than 1 and 2 becomes 0
    EnvirWord,      // rule A after it
    UnforcedColour, // rule B after it
    NewDataOptions, // rule E
    ErrorInFile,    // rule F
    MinuteLayout, NomenclatureLayout, // a missing row asks for the default layout
};

// NaN serves as the mark because 0 and -1 are genuine defaults. It never compares equal, even to
// itself, so it has to be tested with std::isnan().
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();

// One row of the numeric vocabulary. A label added here is loaded, refreshed and saved with no
// further code, unless it needs a new Fix or Target.
struct NumericOption
{
    const char *label;
    Kind kind;
    double missing = kKeep; // the value for a missing row; kKeep leaves the held one
    Fix fix = Fix::None;
    // Both bounds are allowed values and only Range uses them. The replacement may lie outside
    // them: Shared_NbDecQty accepts 1 to 7 and falls back to 0. For the colour fixes a negative
    // replacement asks for a system colour.
    double lo = 0, hi = 0, replacement = 0;
    Family family = Family::Single;
    Target target = Target::Options;
};

// In the order loading reads them.
const NumericOption kNumericOptions[] = {
    {"Envir_Mode", Kind::Whole},
    {"KForTime", Kind::Real, kKeep, Fix::None, 0, 0, 0, Family::TwoDigits, Target::TimeKindCoeff},
    {"KForSupply", Kind::Real, kKeep, Fix::None, 0, 0, 0, Family::TwoDigits, Target::SupplyKindCoeff},
    {"FCATBCompensated", Kind::Flag},
    {"GPVIsWrong", Kind::Flag, 0},
    {"IWNPriceOff", Kind::Flag},
    {"Envir_Word", Kind::Whole, kKeep, Fix::EnvirWord},
    {"Arrondi_Word", Kind::Whole, kKeep, Fix::AtLeastOne},
    {"Shared_Rounded_Minute", Kind::Whole},
    {"THEArbore", Kind::Whole},
    {"TVA_Double", Kind::Real},
    {"Image_Of_Envir_Cell", Kind::Real},
    {"WPR_Zoom_Status", Kind::Whole},
    {"MainUnforcedPrice", Kind::Real},
    {"Path_One_Database", Kind::Whole},
    {"Coeffs_Are_AutoSet", Kind::Flag},
    {"Path_One_GroupBase", Kind::Whole},
    {"Image_Of_Envir_PR", Kind::Real},
    {"MainUnforcedPR", Kind::Real},
    {"Gen_Header_Color", Kind::Whole, kKeep, Fix::ZeroColour, 0, 0, -1},
    {"Forced_Cells_Color", Kind::Whole, kKeep, Fix::ZeroColour, 0, 0, 65535},
    {"UnForced_Cells_Color", Kind::Whole, kKeep, Fix::UnforcedColour, 0, 0, 12648447},
    {"Free_Bottom_Lines", Kind::Whole, kKeep, Fix::Range, 0, 110, 0},
    {"PageBreak_After_Total", Kind::Flag},
    {"PageBreak_Before_Options", Kind::Flag},
    {"Shared_Bordereau_Coeff", Kind::Real},
    {"Shared_RQtyInBord", Kind::Whole, kKeep, Fix::Range, 0, 7, 3},
    {"Shared_RQtyInMin", Kind::Whole, kKeep, Fix::Range, 0, 6, 6},
    {"Shared_NbDecQty", Kind::Whole, kKeep, Fix::Range, 1, 7, 0},
    {"Shared_NbDecPrice", Kind::Whole, kKeep, Fix::Range, 1, 3, 0},
    {"Shared_AlignTheQuantity", Kind::Whole, kKeep, Fix::Range, 1, 3, 3},
    {"Shared_AlignThePrices", Kind::Whole, kKeep, Fix::Range, 1, 3, 2},
    {"Surlined_PV_Lines", Kind::Whole, kKeep, Fix::Range, 0, 6, 0},
    {"Lock_Structure", Kind::Flag},
    {"Shared_SizeLevel_", Kind::Whole, kKeep, Fix::None, 0, 0, 0, Family::LevelDigit, Target::LevelFontSize},
    {"Shared_TypeLevel_", Kind::Whole, kKeep, Fix::None, 0, 0, 0, Family::LevelDigit, Target::LevelFontType},
    {"Shared_ForcedMinuteFlag", Kind::Flag},
    {"Shared_FontFlag", Kind::Flag},
    {"Genre_Word", Kind::Whole},
    {"Write_The_PVs", Kind::Whole, 2, Fix::WriteThePVs},
    {"NMExtendedColor", Kind::Whole, kKeep, Fix::MinuteLayout, 0, 0, 0, Family::Single, Target::MinuteGridColour},
    {"NMFontSize", Kind::Whole, kKeep, Fix::MinuteLayout, 0, 0, 0, Family::Single, Target::MinuteGridSize},
    {"NNExtendedColor", Kind::Whole, kKeep, Fix::NomenclatureLayout, 0, 0, 0, Family::Single, Target::NomenclatureGridColour},
    {"NNFontSize", Kind::Whole, kKeep, Fix::NomenclatureLayout, 0, 0, 0, Family::Single, Target::NomenclatureGridSize},
    {"SecondEnvir_Word", Kind::Whole, 0},
    {"ThirdEnvir_Word", Kind::Whole, 0},
    {"FourthEnvir_Word", Kind::Whole, 0},
    {"NOMKeyOne", Kind::Whole, kKeep, Fix::Range, 0, 66, 0},
    {"NOMKeyTwo", Kind::Whole, kKeep, Fix::Range, 0, 67, 0},
    {"NOMHideNVRows", Kind::Flag},
    {"NOMRowMode", Kind::Flag},
    {"NOMGroupTheRows", Kind::Whole, kKeep, Fix::NegativeToOne},
    {"EnvironIsLocked", Kind::Flag, 0},
    {"GroupChangeIsLocked", Kind::Flag, 0},
    {"ModeChangeIsLocked", Kind::Flag, 0},
    {"ShareColsAreShown", Kind::Flag},
    {"SimColsAreShown", Kind::Flag},
    {"Nom_Show_Grid", Kind::Flag},
    {"Min_Show_Grid", Kind::Flag},
    {"Min_EnterMovesDown", Kind::Flag},
    {"Min_DoNotCalcAuto", Kind::Flag},
    {"Tra_Gestion_MAB", Kind::Whole, kKeep, Fix::Range, 0, 2, 0},
    {"MIATBCompensated", Kind::Flag},
    {"EHPrint_Word", Kind::Whole},
    {"Date_Discount_Context", Kind::Real, 0},
    {"ShowRowsGrouped", Kind::Flag, 0},
    {"IsASituation", Kind::Flag, 0},
    {"SheetOneToFreeze", Kind::Whole, 1},
    {"SheetTwoToFreeze", Kind::Whole, 1},
    {"SheetThreeToFreeze", Kind::Whole, 1},
    {"LockAreaOne", Kind::Flag, 0},
    {"LockAreaTwo", Kind::Flag, 0},
    {"LockAreaThree", Kind::Flag, 0},
    {"Not_PrecisionDisplayed", Kind::Flag, 0},
    {"ProhibitsQtyDiffOne", Kind::Flag, 0},
    {"GlobalInterligne", Kind::Whole, 0, Fix::Range, 0, 4, 0},
    {"TheDefaultCurrency", Kind::Whole, 0, Fix::Range, 0, 99, 0},
    {"TheDefaultMaterialKind", Kind::Whole, 0, Fix::Range, 0, 99, 0},
    {"TheDefaultWorkForceKind", Kind::Whole, 0, Fix::Range, 0, 99, 0},
    {"NewData_Options", Kind::Whole, 0, Fix::NewDataOptions},
    {"Error_In_File", Kind::Flag, kKeep, Fix::ErrorInFile},
};

// Text options: how loading takes a value and how saving writes it.
enum class TextRead { Trimmed, AsStored, Currency, Upper, Bookmark };
// Most of these turn the held text into the stored one. Message ignores what is held and writes
// the current message table's text, and Secret passes the held text through storedSecret().
enum class TextWrite { Trimmed, AsHeld, Currency, Upper40, Upper20, Padded40, Message, Secret };
enum class TextTarget { Options, LevelFontName, EnvVarName, EnvVarValue, MinuteGridFont, NomenclatureGridFont, BillPrintArea };

// The text counterpart of NumericOption. The reading and writing forms are separate because a
// value may be taken loosely and stored in a fixed shape, such as a currency code padded to three
// characters.
struct TextOption
{
    const char *label;
    TextRead read = TextRead::Trimmed;
    TextWrite write = TextWrite::Trimmed;
    const char *missing = nullptr; // text for a missing row; nullptr keeps the held one
    // The write form decides which role applies: with TextWrite::Message the number is what saving
    // writes and loading sets no default from it; with any other form it is the default for a
    // missing row.
    int missingMessage = 0;        // message for a missing row, or the message saving writes
    Family family = Family::Single;
    TextTarget target = TextTarget::Options;
};

// "X" at the columns that a new estimate locks by default.
constexpr char kColumnLocks1To40[] = " XX XXXXX XXXXX  XXXX         X  X XXXXX";
constexpr char kColumnLocks41To80[] = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
constexpr char kColumnLocks81On[] = "XXXXXXXXXXXXXXX                         ";
// Used twice in loading: as the default for a missing row and again when the stored text is empty.
constexpr char kEnvironLocks[] = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

// MasterMoneyIn and the first three currency words must stay above Multiple_Cent: the euro rule
// runs straight after that label and needs the currency already read, and it would be undone by
// words read later.
const TextOption kTextOptions[] = {
    {"MasterMoneyIn", TextRead::Currency, TextWrite::Currency},
    {"Double_Cur"},
    {"Multiple_Cur"},
    {"Double_Cent"},
    {"Multiple_Cent"},
    {"Name_One_Database"},
    {"Shared_FontLevel_", TextRead::Trimmed, TextWrite::Trimmed, nullptr, 0, Family::LevelDigit, TextTarget::LevelFontName},
    {"NameENV", TextRead::Trimmed, TextWrite::Trimmed, "", 0, Family::TwoDigits, TextTarget::EnvVarName},
    {"ValueENV", TextRead::Trimmed, TextWrite::Trimmed, "", 0, Family::TwoDigits, TextTarget::EnvVarValue},
    {"Language_Of_Letters"},
    {"Print_Area_In_Bordereau", TextRead::Trimmed, TextWrite::AsHeld, nullptr, 0, Family::Single, TextTarget::BillPrintArea},
    {"TVA_Euro_String", TextRead::AsStored, TextWrite::AsHeld},
    {"QuotePassword", TextRead::Trimmed, TextWrite::Secret, ""},
    {"EnvironPassword", TextRead::Trimmed, TextWrite::Secret, ""},
    {"GroupPassword", TextRead::Trimmed, TextWrite::Secret, ""},
    {"NMFontName", TextRead::AsStored, TextWrite::AsHeld, nullptr, 0, Family::Single, TextTarget::MinuteGridFont},
    {"NNFontName", TextRead::AsStored, TextWrite::AsHeld, nullptr, 0, Family::Single, TextTarget::NomenclatureGridFont},
    {"String_Discount_Context", TextRead::Upper, TextWrite::Upper40, ""},
    {"AreaOneToFreeze", TextRead::Trimmed, TextWrite::Upper20, ""},
    {"AreaTwoToFreeze", TextRead::Trimmed, TextWrite::Upper20, ""},
    {"AreaThreeToFreeze", TextRead::Trimmed, TextWrite::Upper20, ""},
    {"ColLockOneToForty", TextRead::AsStored, TextWrite::Padded40, kColumnLocks1To40},
    {"ColLockFortyOneToEighty", TextRead::AsStored, TextWrite::Padded40, kColumnLocks41To80},
    {"ColLockEightyOneToEnd", TextRead::AsStored, TextWrite::Padded40, kColumnLocks81On},
    {"LockEnvironString", TextRead::AsStored, TextWrite::AsHeld, kEnvironLocks},
    {"Tab1Plural", TextRead::AsStored, TextWrite::Trimmed, nullptr, 7704},
    {"Tab2Plural", TextRead::AsStored, TextWrite::Trimmed, nullptr, 7705},
    {"Tab3Plural", TextRead::AsStored, TextWrite::Trimmed, nullptr, 7706},
    {"Tab1Singular", TextRead::AsStored, TextWrite::Trimmed, nullptr, 7709},
    {"Tab2Singular", TextRead::AsStored, TextWrite::Trimmed, nullptr, 7710},
    {"Tab3Singular", TextRead::AsStored, TextWrite::Trimmed, nullptr, 7711},
    {"Bookmark", TextRead::Bookmark, TextWrite::Trimmed, "", 0, Family::TwoDigits},
    {"TheString_5139", TextRead::AsStored, TextWrite::Message, nullptr, 5139},
    {"TheString_7004", TextRead::AsStored, TextWrite::Message, nullptr, 7004},
    {"TheString_7005", TextRead::AsStored, TextWrite::Message, nullptr, 7005},
    {"TheString_7006", TextRead::AsStored, TextWrite::Message, nullptr, 7006},
    {"TheString_7008", TextRead::AsStored, TextWrite::Message, nullptr, 7008},
    {"TheString_7009", TextRead::AsStored, TextWrite::Message, nullptr, 7009},
    {"Last_Language_Used", TextRead::AsStored, TextWrite::Message, nullptr, 7002},
};

// Gives the number of rows a label stands for. The index also goes straight into the slot arrays,
// so a family must not be made larger than the array its target names.
int familySize(Family family, const char *label)
{
    if (family == Family::LevelDigit)
        return 8;
    // Bookmarks are numbered 00 to 24, the other families 00 to 99.
    return family == Family::TwoDigits ? (qstrcmp(label, "Bookmark") == 0 ? 25 : 100) : 1;
}

// Builds the exact row key: index 7 gives "KForTime07" in a two-digit family and
// "Shared_SizeLevel_7" in a level family. Another padding would no longer find the rows of
// existing estimates.
QString labelOf(const char *label, Family family, int index)
{
    const QString prefix = QString::fromLatin1(label);
    switch (family) {
    case Family::Single: return prefix;
    case Family::TwoDigits: return prefix + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
    case Family::LevelDigit: return prefix + QString::number(index);
    }
    return prefix;
}

// --- Held values -----------------------------------------------------------------

struct Holder
{
    // Both members are references to the caller's objects, so a Holder must not outlive the call
    // that builds it.
    EstimateOptions &options;
    // Values are assigned through this const reference, which works because its members refer to
    // the estimate's own arrays instead of holding copies.
    const OptionTargets &slot;

    // The index counts only for families held in arrays. Single labels pass 0, and the grid
    // targets use fixed places: 1 for the minute and 2 for the nomenclature.
    double get(const NumericOption &def, const QString &label, int index) const
    {
        switch (def.target) {
        case Target::Options: return options.number(label);
        case Target::TimeKindCoeff: return slot.rates.TimeKindCoeff[size_t(index)];
        case Target::SupplyKindCoeff: return slot.rates.SupplyKindCoeff[size_t(index)];
        case Target::LevelFontSize: return slot.levelFonts.LevelFontSize[size_t(index)];
        case Target::LevelFontType: return slot.levelFonts.LevelFontType[size_t(index)];
        case Target::MinuteGridColour: return slot.layouts.GridFontColour[1];
        case Target::MinuteGridSize: return slot.layouts.GridFontSize[1];
        case Target::NomenclatureGridColour: return slot.layouts.GridFontColour[2];
        case Target::NomenclatureGridSize: return slot.layouts.GridFontSize[2];
        }
        return 0;
    }

    // Mirrors get() target by target; a new Target needs a case in both. Sizes and types are
    // narrowed to 16 bits and grid colours to 32, so the value should have been converted and
    // corrected before it comes here.
    void set(const NumericOption &def, const QString &label, int index, double value)
    {
        switch (def.target) {
        case Target::Options: options.numbers.insert(label, value); break;
        case Target::TimeKindCoeff: slot.rates.TimeKindCoeff[size_t(index)] = value; break;
        case Target::SupplyKindCoeff: slot.rates.SupplyKindCoeff[size_t(index)] = value; break;
        case Target::LevelFontSize: slot.levelFonts.LevelFontSize[size_t(index)] = qint16(value); break;
        case Target::LevelFontType: slot.levelFonts.LevelFontType[size_t(index)] = qint16(value); break;
        case Target::MinuteGridColour: slot.layouts.GridFontColour[1] = qint32(value); break;
        case Target::MinuteGridSize: slot.layouts.GridFontSize[1] = qint16(value); break;
        case Target::NomenclatureGridColour: slot.layouts.GridFontColour[2] = qint32(value); break;
        case Target::NomenclatureGridSize: slot.layouts.GridFontSize[2] = qint16(value); break;
        }
    }

    QString getText(const TextOption &def, const QString &label, int index) const
    {
        switch (def.target) {
        case TextTarget::Options: return options.text(label);
        case TextTarget::LevelFontName: return slot.levelFonts.LevelFontName[size_t(index)];
        case TextTarget::EnvVarName: return slot.variables.EnvVarNames[size_t(index)];
        case TextTarget::EnvVarValue: return slot.variables.EnvVarValues[size_t(index)];
        case TextTarget::MinuteGridFont: return slot.layouts.GridFontName[1];
        case TextTarget::NomenclatureGridFont: return slot.layouts.GridFontName[2];
        case TextTarget::BillPrintArea: return BillPrintArea;
        }
        return {};
    }

    // Mirrors getText(). The value is stored as given, so trimming and changes of case belong in
    // asRead() or asWritten().
    void setText(const TextOption &def, const QString &label, int index, const QString &value)
    {
        switch (def.target) {
        case TextTarget::Options: options.texts.insert(label, value); break;
        case TextTarget::LevelFontName: slot.levelFonts.LevelFontName[size_t(index)] = value; break;
        case TextTarget::EnvVarName: slot.variables.EnvVarNames[size_t(index)] = value; break;
        case TextTarget::EnvVarValue: slot.variables.EnvVarValues[size_t(index)] = value; break;
        case TextTarget::MinuteGridFont: slot.layouts.GridFontName[1] = value; break;
        case TextTarget::NomenclatureGridFont: slot.layouts.GridFontName[2] = value; break;
        case TextTarget::BillPrintArea: BillPrintArea = value; break;
        }
    }
};

// Any stored number other than 0 becomes the flag value -1, so 1 and -1 read alike. Whole values
// round halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double asHeld(Kind kind, double stored)
{
    switch (kind) {
    case Kind::Flag: return stored != 0 ? -1 : 0;
    case Kind::Whole: return roundHalfEven(stored);
    case Kind::Real: return stored;
    }
    return stored;
}

// Tested in Envir_Word: when this bit is clear, Shared_Rounded_Minute is forced to 0 and
// Shared_RQtyInMin to 6 at the end of loading.
constexpr qint64 kRoundedMinuteBit = 0x2000;
// The same step of 0x44 in each of the three colour bytes, so subtracting it darkens a light
// colour evenly.
constexpr double kColourStep = 4473924; // 0x444444

// --- Loading -----------------------------------------------------------------------

double corrected(const NumericOption &def, double value)
{
    // Works on a value already converted by asHeld(). For example, a stored 9 for
    // Shared_RQtyInBord lies outside 0 to 7 and gives 3.
    switch (def.fix) {
    case Fix::Range: return value < def.lo || value > def.hi ? def.replacement : value;
    case Fix::AtLeastOne: return value < 1 ? 1 : value;
    case Fix::NegativeToOne: return value < 0 ? 1 : value;
    case Fix::ZeroColour:
    case Fix::UnforcedColour:
        if (value != 0)
            return value;
        // Gen_Header_Color is the row with a negative replacement. Its colour is asked from the
        // system at loading time, so the value depends on the machine.
        return def.replacement < 0 ? double(sys::systemColour(15)) : def.replacement;
    // A stored 5 gives 0, whereas a missing row gives 2 through the default in the table; the two
    // cases are not the same.
    case Fix::WriteThePVs: return value == 1 || value == 2 ? value : 0;
    default: return value;
    }
}

// The rules that follow a label whatever its row held.
void applyRuleAfter(const NumericOption &def, EstimateOptions &options)
{
    auto &numbers = options.numbers;
    if (def.fix == Fix::EnvirWord) {
        // Arrondi_Word and Shared_Rounded_Minute come after Envir_Word in the table. In a full
        // load the values set here are therefore only defaults, which a stored row of either label
        // replaces.
        if ((qint64(options.number(QStringLiteral("Envir_Word"))) & kRoundedMinuteBit) == 0)
            numbers.insert(QStringLiteral("Shared_Rounded_Minute"), 0);
        else
            numbers.insert(QStringLiteral("Arrondi_Word"), 1);
    } else if (def.fix == Fix::UnforcedColour) {
        const double forced = options.number(QStringLiteral("Forced_Cells_Color"));
        // Forced cells must stand out from unforced ones, so equal colours are not kept.
        // Forced_Cells_Color is the row just before this one and has been read by now.
        if (forced == options.number(QStringLiteral("UnForced_Cells_Color"))) {
            // With both at 12648447 the forced colour becomes 8174523. With both at 65535 the
            // result would be negative, so the step itself, 4473924, is taken.
            const double lowered = forced - kColourStep;
            numbers.insert(QStringLiteral("Forced_Cells_Color"), lowered > 0 ? lowered : kColourStep);
        }
    }
}

// For each label: put in the default if there is one, replace it by the corrected row if that
// exists, then apply the rule tied to the label. The checks after the loop need all the rows read.
void loadNumericOptions(db::Database &database, OptionRowReader &reader, Holder &holder)
{
    EstimateOptions &options = holder.options;
    for (const NumericOption &def : kNumericOptions) {
        for (int index = 0; index < familySize(def.family, def.label); ++index) {
            const QString label = labelOf(def.label, def.family, index);
            // Set before the row is looked up, so a value held from before cannot survive for a
            // label that has a default.
            if (!std::isnan(def.missing))
                holder.set(def, label, index, def.missing);
            const std::optional<double> stored = reader.number(label);
            if (!stored) {
                if (def.fix == Fix::MinuteLayout)
                    options.minuteLayoutMissing = true;
                if (def.fix == Fix::NomenclatureLayout)
                    options.nomenclatureLayoutMissing = true;
                // An estimate that never stored its colours (a new one) takes
                // the default colours, as a stored 0 would: left at 0, the
                // forced and unforced colours would be equal and the forced
                // one lowered to a dark grey.
                if ((def.fix == Fix::ZeroColour || def.fix == Fix::UnforcedColour)
                    && options.number(label) == 0)
                    holder.set(def, label, index, corrected(def, 0));
                // Likewise a ranged value still at 0 takes the value a stored
                // 0 is read as: a new estimate's bill shows its quantities
                // where it will show them once saved and reopened.
                if (def.fix == Fix::Range && options.number(label) == 0)
                    holder.set(def, label, index, corrected(def, 0));
                // Leaves only this index: the rule after the family still runs. An estimate
                // without an Error_In_File row also stops here, so no such row is written for it.
                continue;
            }
            // Conversion comes before correction. A stored 0.4 for Arrondi_Word first rounds to 0
            // and is then raised to 1.
            holder.set(def, label, index, corrected(def, asHeld(def.kind, *stored)));
            if (def.fix == Fix::ErrorInFile) {
                // The working copy of an open window carries -1 until saving
                // or closing leaves a copy behind with 0.
                holder.set(def, label, index, -1);
                // A failed write is passed over, so loading goes on with the held value at -1 even
                // when the row could not be changed.
                try {
                    writeNumberOption(database, label, -1);
                } catch (const db::Error &) {
                }
            }
        }
        applyRuleAfter(def, options);
    }
    // Without the rounded minute the minute's quantities keep six decimals.
    if ((qint64(options.number(QStringLiteral("Envir_Word"))) & kRoundedMinuteBit) == 0) {
        // Done after the loop because both labels are read after Envir_Word and a stored row may
        // have set them otherwise.
        options.numbers.insert(QStringLiteral("Shared_RQtyInMin"), 6);
        options.numbers.insert(QStringLiteral("Shared_Rounded_Minute"), 0);
    }
    // Sizes from 4 to 24 are kept. Anything else becomes 8, including a 0 held because the row was
    // missing.
    for (qint16 &size : holder.slot.levelFonts.LevelFontSize) {
        if (size > 24 || size < 4)
            size = 8;
    }
    const qint64 newData = qint64(options.number(QStringLiteral("NewData_Options")));
    // An even value counts as not set and is dropped whole: a stored 6 becomes the default of the
    // settings plus 1, not 7.
    if ((newData & 1) == 0)
        options.numbers.insert(QStringLiteral("NewData_Options"), Settings.NewDataOptionsDefault + 1);
}

// Reduces the spellings found in estimates to one code: "euro" is cut to EUR, "€" and an empty
// text give EUR, and "FF" or "ffr" gives FRF. Any other code is returned in capitals without
// blanks at the ends.
QString readCurrencyCode(const QString &stored)
{
    const QString code = stored.left(3).toUpper().trimmed();
    if (code.isEmpty() || code == QStringLiteral("€"))
        return QStringLiteral("EUR");
    if (code == QStringLiteral("FF") || code == QStringLiteral("FFR"))
        return QStringLiteral("FRF");
    return code;
}

QString asRead(TextRead read, const QString &stored)
{
    switch (read) {
    case TextRead::Trimmed: return stored.trimmed();
    // Blanks are kept because in the column lock texts the position of a character names the
    // column. The default for columns 1 to 40 starts with a blank, and trimming it would shift the
    // locks by one column.
    case TextRead::AsStored: return stored;
    case TextRead::Currency: return readCurrencyCode(stored);
    case TextRead::Upper: return stored.trimmed().toUpper();
    case TextRead::Bookmark: return bookmarkSlotAsRead(stored);
    }
    return stored;
}

const QString kEuroWords[] = {QStringLiteral("euro"), QStringLiteral("euros"), QStringLiteral("cent"),
                              QStringLiteral("cents")};
// Parallel to kEuroWords and to the blanks in fillBlankCurrencyWords(): singular, plural, then the
// same for the cents. The order of all three must be changed together.
const QString kCurrencyWordLabels[] = {QStringLiteral("Double_Cur"), QStringLiteral("Multiple_Cur"),
                                       QStringLiteral("Double_Cent"), QStringLiteral("Multiple_Cent")};

void applyEuroWords(EstimateOptions &options)
{
    // For an estimate in euros the four words are set whatever the rows held, so stored words
    // count only for other currencies.
    const QString money = options.text(QStringLiteral("MasterMoneyIn")).toUpper();
    if (money != QStringLiteral("EUR") && money != QStringLiteral("EURO") && money != QStringLiteral("€"))
        return;
    for (int i = 0; i < 4; ++i)
        options.texts.insert(kCurrencyWordLabels[i], kEuroWords[i]);
}

void fillBlankCurrencyWords(EstimateOptions &options)
{
    const QString money = options.text(QStringLiteral("MasterMoneyIn")).trimmed();
    // The currency code serves as both singular and plural. With CHF and four blank words the
    // result is CHF, CHF, centime and centimes; words already filled in are kept.
    const QString blanks[] = {money, money, QStringLiteral("centime"), QStringLiteral("centimes")};
    for (int i = 0; i < 4; ++i) {
        if (options.text(kCurrencyWordLabels[i]).trimmed().isEmpty())
            options.texts.insert(kCurrencyWordLabels[i], blanks[i]);
    }
}

// The language the estimate was last saved under, against the message table's.
void applyLanguageRule(const std::optional<QString> &saved, const std::optional<QString> &storedTitle,
                       EstimateOptions &options)
{
    const QString language = msg(7002);
    const QString fallback = QStringLiteral("OPTIONS & VARIANTES");
    // No row is not the same as an empty one. Under a French message table a missing row is
    // accepted silently; under another language it is reported like a change of language.
    if (!saved) {
        if (language == QStringLiteral("French"))
            return;
        options.TheTempOptAndVarForReindex = fallback;
    } else if (*saved == language || (*saved == QStringLiteral("Français") && language == QStringLiteral("French"))) {
        // "Français" and "French" count as the same language, so such an estimate is not reported
        // and takes its title from the current table.
        options.TheTempOptAndVarForReindex = msg(5139);
        return;
    } else {
        // The title the estimate was saved with, in its former language, is kept here; the French
        // text stands in when the row is missing.
        options.TheTempOptAndVarForReindex = storedTitle.value_or(fallback);
    }
    showMessage(msg(1339) + saved.value_or(QString()) + QStringLiteral(")\n\n") + msg(3210),
                MessageIcon::Information, msg(4001));
    // Reached only when the languages differ, after the user has been told; the early returns
    // above leave this flag as it was.
    options.MustChangeTheLang = -1;
}

// Texts follow the same scheme as numbers: default first, then the stored row. The fallbacks after
// the loop also catch rows that exist but are blank, which the defaults cannot do.
void loadTextOptions(OptionRowReader &reader, Holder &holder)
{
    EstimateOptions &options = holder.options;
    for (const TextOption &def : kTextOptions) {
        for (int index = 0; index < familySize(def.family, def.label); ++index) {
            const QString label = labelOf(def.label, def.family, index);
            // An empty default is still a default: "" is not nullptr, so a missing NameENV or
            // password row clears the held text instead of keeping it.
            if (def.missing)
                holder.setText(def, label, index, QString::fromUtf8(def.missing));
            else if (def.missingMessage && def.write != TextWrite::Message)
                holder.setText(def, label, index, msg(def.missingMessage));
            if (const std::optional<QString> stored = reader.text(label))
                holder.setText(def, label, index, asRead(def.read, *stored));
        }
        // The last of the four currency words has just been read, so the euro words can replace
        // them all.
        if (qstrcmp(def.label, "Multiple_Cent") == 0)
            applyEuroWords(options);
    }
    if (options.text(QStringLiteral("LockEnvironString")).isEmpty())
        options.texts.insert(QStringLiteral("LockEnvironString"), QString::fromLatin1(kEnvironLocks));
    if (options.text(QStringLiteral("Language_Of_Letters")).trimmed().isEmpty())
        options.texts.insert(QStringLiteral("Language_Of_Letters"), QStringLiteral("Français (standard)"));
    for (QString &name : holder.slot.levelFonts.LevelFontName) {
        if (name.trimmed().isEmpty())
            name = QStringLiteral("Arial");
    }
    // Comes after the euro rule, so it only finds blanks in estimates kept in another currency.
    fillBlankCurrencyWords(options);
    // The rows are read again from the reader because the rule has to tell a missing row from an
    // empty one, which the held texts no longer show.
    applyLanguageRule(reader.text(QStringLiteral("Last_Language_Used")), reader.text(QStringLiteral("TheString_5139")),
                      options);
}

// --- Writing -------------------------------------------------------------------------

double asStored(const NumericOption &def, const QString &label, double held, EstimateOptions &options)
{
    // Saving writes -1 whatever is held, since the database being written is still in use by its
    // window.
    if (def.fix == Fix::ErrorInFile)
        return -1;
    // Here and in the next case the held value is changed as well, so memory and file agree after
    // saving.
    if (def.fix == Fix::AtLeastOne && held < 1) {
        options.numbers.insert(label, 1);
        return 1;
    }
    // Only the lowest bit is added, so a held 6 is saved as 7. Loading treats an even value
    // otherwise and replaces it.
    if (def.fix == Fix::NewDataOptions && (qint64(held) & 1) == 0) {
        options.numbers.insert(label, held + 1);
        return held + 1;
    }
    return def.kind == Kind::Flag ? (held != 0 ? -1 : 0) : held;
}

QString padded(const QString &text, int width)
{
    // Always gives exactly the asked width: longer text is cut and shorter text is filled with
    // blanks, so "EU" at width 3 becomes "EU ".
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString asWritten(const TextOption &def, const QString &held)
{
    switch (def.write) {
    case TextWrite::Trimmed: return held.trimmed();
    case TextWrite::AsHeld: return held;
    case TextWrite::Currency: return padded(held.trimmed().left(3).toUpper(), 3);
    // Cut before trimming, so leading blanks use up part of the 40 characters and the result may
    // be shorter.
    case TextWrite::Upper40: return held.left(40).toUpper().trimmed();
    case TextWrite::Upper20: return held.left(20).toUpper().trimmed();
    case TextWrite::Padded40: return padded(held, 40);
    // This is how Last_Language_Used receives the language of the current message table, which
    // applyLanguageRule() compares at the next loading.
    case TextWrite::Message: return msg(def.missingMessage);
    case TextWrite::Secret: return storedSecret(held);
    }
    return held;
}

} // namespace

// Refreshes the named labels in options that are already loaded, and writes nothing to the
// database. A missing row with no default keeps the held value; the extra defaults for colours and
// ranges in a full load are not applied here.
void readOptionsByLabel(db::Database &database, const QStringList &labels, EstimateOptions &options,
                        const OptionTargets &slot)
{
    // Members of a family must be asked for one by one under their full label, such as
    // "KForTime07"; the bare family name matches nothing.
    const QSet<QString> wanted(labels.begin(), labels.end());
    Holder holder{options, slot};
    OptionRowReader reader(database);
    for (const NumericOption &def : kNumericOptions) {
        bool touched = false;
        for (int index = 0; index < familySize(def.family, def.label); ++index) {
            const QString label = labelOf(def.label, def.family, index);
            // The error mark belongs to the open working copy and must stay as held, so asking for
            // it has no effect.
            if (!wanted.contains(label) || def.fix == Fix::ErrorInFile)
                continue;
            touched = true;
            if (!std::isnan(def.missing))
                holder.set(def, label, index, def.missing);
            if (const std::optional<double> stored = reader.number(label))
                holder.set(def, label, index, corrected(def, asHeld(def.kind, *stored)));
        }
        // The rule may change labels that were not asked for: refreshing Envir_Word also sets
        // Shared_Rounded_Minute or Arrondi_Word.
        if (touched)
            applyRuleAfter(def, options);
    }
    // Runs whether or not a size was asked for; sizes already within 4 to 24 are unchanged.
    for (qint16 &size : slot.levelFonts.LevelFontSize) {
        if (size > 24 || size < 4)
            size = 8;
    }
    if (wanted.contains(QStringLiteral("NewData_Options"))
        && (qint64(options.number(QStringLiteral("NewData_Options"))) & 1) == 0)
        options.numbers.insert(QStringLiteral("NewData_Options"), Settings.NewDataOptionsDefault + 1);
    for (const TextOption &def : kTextOptions) {
        bool touched = false;
        for (int index = 0; index < familySize(def.family, def.label); ++index) {
            const QString label = labelOf(def.label, def.family, index);
            // Texts copied from the message table are skipped: only the full load needs them, to
            // compare languages.
            if (!wanted.contains(label) || def.write == TextWrite::Message)
                continue;
            touched = true;
            if (def.missing)
                holder.setText(def, label, index, QString::fromUtf8(def.missing));
            if (const std::optional<QString> stored = reader.text(label))
                holder.setText(def, label, index, asRead(def.read, *stored));
        }
        if (touched && qstrcmp(def.label, "MasterMoneyIn") == 0) {
            // A stored blank already reads as EUR, so this serves the case where the row is
            // missing and the held currency is blank.
            if (options.text(QStringLiteral("MasterMoneyIn")).trimmed().isEmpty())
                options.texts.insert(QStringLiteral("MasterMoneyIn"), QStringLiteral("EUR"));
        }
        if (touched && qstrcmp(def.label, "Multiple_Cent") == 0)
            applyEuroWords(options);
    }
    if (wanted.contains(QStringLiteral("Language_Of_Letters"))
        && options.text(QStringLiteral("Language_Of_Letters")).trimmed().isEmpty())
        options.texts.insert(QStringLiteral("Language_Of_Letters"), QStringLiteral("Français (standard)"));
    for (QString &name : slot.levelFonts.LevelFontName) {
        if (name.trimmed().isEmpty())
            name = QStringLiteral("Arial");
    }
}

// Returns false when the database cannot be opened, which is reported here, or when the upgrade
// fails. In the second case the options have already been filled, so a caller must go by the
// result and not by the contents.
bool LoadEstimateOptions(const QString &path, EstimateOptions &options, const OptionTargets &slot)
{
    // Set before the rows are read, because the grid options have no default of their own and keep
    // what is held when a row is missing. The tables touch sets 1 and 2 only.
    for (int set = 0; set < 3; ++set) {
        slot.layouts.GridFontColour[size_t(set)] = 12640511;
        slot.layouts.GridFontName[size_t(set)] = QStringLiteral("Arial");
        slot.layouts.GridFontSize[size_t(set)] = 8;
    }
    db::Database database;
    try {
        database = db::Workspace::defaultWorkspace().openDatabase(path);
    } catch (const db::Error &error) {
        ReportEstimateOpenError(path, error);
        return false;
    }
    // A database version starting with 2 marks an estimate from the 16-bit program; the flag
    // follows the usual -1 and 0.
    options.LoadedDevisIsFrom16Bits = database.version().startsWith(QLatin1Char('2')) ? -1 : 0;
    Holder holder{options, slot};
    {
        // The inner block ends the reader before the upgrade starts changing the same database.
        OptionRowReader reader(database);
        loadNumericOptions(database, reader, holder);
        loadTextOptions(reader, holder);
        // A missing grid font or language row means the layouts were never stored.
        if (!reader.text(QStringLiteral("NMFontName")) || !reader.text(QStringLiteral("Last_Language_Used")))
            options.minuteLayoutMissing = true;
        if (!reader.text(QStringLiteral("NNFontName")))
            options.nomenclatureLayoutMissing = true;
    }
    // Comes after the options, which are thus the values stored before the upgrade, and before the
    // column layouts, which are read from the upgraded database.
    const UpgradeOutcome upgrade = upgradeEstimateWhileLoading(database);
    if (upgrade.failed)
        return false;
    options.upgradedWhileLoading = upgrade.changed;
    // Receives the options with both missing-layout flags already settled by the reading above, so
    // it cannot be moved before that block.
    loadColumnLayouts(database, options, slot.layouts);
    database.close();
    return true;
}

// Takes the options as changeable because saving also corrects them: asStored() raises values
// below their minimum, and passwords are replaced by their stored form.
void writeEstimateOptions(db::Database &database, EstimateOptions &options, const OptionTargets &slot)
{
    Holder holder{options, slot};
    OptionRowWriter writer(database);
    for (const NumericOption &def : kNumericOptions) {
        for (int index = 0; index < familySize(def.family, def.label); ++index) {
            const QString label = labelOf(def.label, def.family, index);
            // Each row has its own guard, so one that cannot be written does not keep the
            // following ones from being saved.
            try {
                writer.writeNumber(label, asStored(def, label, holder.get(def, label, index), options));
            } catch (const db::Error &) {
            }
        }
    }
    writeColumnLayouts(database, slot.layouts);
    for (const TextOption &def : kTextOptions) {
        for (int index = 0; index < familySize(def.family, def.label); ++index) {
            const QString label = labelOf(def.label, def.family, index);
            const QString written = asWritten(def, holder.getText(def, label, index));
            // A plain password of an older file is kept as its hash from now on.
            if (def.write == TextWrite::Secret)
                holder.setText(def, label, index, written);
            try {
                writer.writeText(label, written);
            } catch (const db::Error &) {
            }
        }
    }
}

double ReadOptionValue(db::Database &database, const QString &label)
{
    // A missing row and a stored 0 both give 0; use readNumberOption() where the difference
    // matters.
    return readNumberOption(database, label).value_or(0);
}

void WriteOptionValue(db::Database &database, const QString &label, double value)
{
    // A database error ends here and the caller is not told, so this suits only values whose loss
    // can be borne.
    try {
        writeNumberOption(database, label, value);
    } catch (const db::Error &) {
    }
}

// Gathers references into the estimate's own data. The result is valid only while that estimate
// exists, and writing through it changes the estimate at once.
OptionTargets optionTargets(EstimateContext &estimate)
{
    return {estimateRates(estimate), treeLevelFonts(estimate), environmentVariables(estimate), columnLayouts(estimate)};
}

} // namespace kz
