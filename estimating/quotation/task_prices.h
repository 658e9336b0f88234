#pragma once
// The prices of one task in memory: the fields of a task record (WordProc)
// that the price roll-up reads and writes, so that the roll-up runs over plain
// values without a database cursor or a workbook. task_prices_table.h reads
// them from the estimate database and writes the changed ones back.
//
// Fields that the database may hold as Null and whose Null means something
// (a quantity to be set, a price or coefficient not forced, a selling price
// "none", an empty bill coefficient) are optionals; a Null in any other price
// field reads as 0. A Null text is a null QString, distinct from "".

#include <QString>
#include <array>
#include <optional>

namespace kz {

// The text that marks a linked task in WPRBordText02.
inline const QString kLinkedMark = QStringLiteral("LINKED");
// A selling price from the minute that stands for "selling price 0".
inline constexpr double kNoSellingPrice = -98765.4321;
// Bits of the estimate's EnvirWord that the roll-up reads.
inline constexpr int kBillCoefficientModeBit = 0x800;
inline constexpr int kRootCoefficientsForTotalBit = 0x4000;
inline constexpr int kCostKindCount = 100;

// The task's cost per labour kind (WPRHoursK00..99) and per supply kind
// (WPRSupplyK00..99), per unit or in total like WPRPRDataFromMinute. Kept apart
// from TaskPrices because only selling-price modes 1 and 2 and link followers
// read them.
struct TaskKindCosts
{
    std::array<float, kCostKindCount> hours{};
    std::array<float, kCostKindCount> supplies{};

    bool operator==(const TaskKindCosts &) const = default;
};

struct TaskPrices
{
    // Identity
    QString code;                    // WPRIndex
    int position = 0;                // WPRPosOnScreen
    QString label;                   // WPRLabel
    QString thirdLines;              // WPRThirdLines

    // Quantities
    std::optional<double> quantity;  // WPRQuantity, per one unit of the parent
    double internalQuantity = 0;     // WPRInternalQuantity, in the whole estimate
    int optionMode = 0;              // WPRIsAnOption: 0 ordinary, 1 option, 2, 3 inside an option

    // How the task is priced
    bool byTotal = false;            // WPRByTotal
    bool isAMinute = true;           // WPRIsAMinute: a leaf
    bool forcedMode = false;         // WPRForcedMode
    bool dataIsWrong = false;        // WPRDataIsWrong: totals stale

    // Cost
    double prDataFromMinute = 0;     // WPRPRDataFromMinute
    double pricePerUnit = 0;         // WPRPricePerUnit
    double totalPrice = 0;           // WPRtotalPrice
    std::optional<double> forcedPricePerUnit; // WPRForcedPricePerUnit
    std::optional<double> forcedTotalPrice;   // WPRForcedTotalPrice

    // Margin rates in percent of the selling price, single precision
    float coeff = 0;                 // WPRCoeff
    std::optional<float> forcedCoeff; // WPRForcedCoeff

    // Selling
    std::optional<double> pvFromMinute = 0.0; // WPRPVFromMinute: 0 none, Null or kNoSellingPrice selling price 0
    double sellingPricePerUnit = 0;     // WPRSellingPricePerUnit
    double sellingTotalPrice = 0;       // WPRSellingTotalPrice
    double forcedSellingPricePerUnit = 0; // WPRForcedSellingPricePerUnit
    double forcedSellingTotalPrice = 0;   // WPRForcedSellingTotalPrice
    double pvAfterCoeffs = 0;           // WPRPVAfterCoeffs
    bool totalPVFromMinute = false;     // WPRTotalPVFromMinute (read by the tree sheet only)

    // Link record, or the five bill coefficients in bill-coefficient mode
    QString bordText01;              // WPRBordText01: code of the link master
    QString bordText02;              // WPRBordText02: kLinkedMark
    std::array<std::optional<double>, 5> bordValues; // WPRBordValue01..05

    // How the record stores the fields a calculation's walk over the tasks
    // compares with what it would write, where the members above keep less
    // (a state as a flag, a missing cost as 0): Null or the number stored.
    // A field stored otherwise (a text in a number's column, which a table
    // without column types may hold) is marked in `odd`; the link texts are
    // marked there when they hold no text. Not part of the comparison.
    struct Stored
    {
        std::optional<double> dataIsWrong, prDataFromMinute, pvFromMinute, totalPVFromMinute;
        bool unitIsNull = true; // WPRUnit, which nothing else here reads
        quint8 odd = 0;          // one bit per field (task_prices_table.cpp's StoredBit)
    } stored;

    // Field by field, as a defaulted comparison would; texts sharing their
    // characters are equal without reading them (a task and its copy).
    bool operator==(const TaskPrices &other) const;
};

// What makes a task's row drawn differently by the whole writer: kept of
// the tasks a roll-up changed, as it found them, to be compared with what
// they became.
// Whether a task is a leaf comes from the tree, not from its record's flag,
// which the roll-up sets right and neither writer reads: the in-memory
// writer finds a row drawn as the other kind by the row itself.
struct TaskRowShape
{
    QString code, bordText01, bordText02;
    std::optional<double> bordValue01;
    int optionMode = 0;
    bool byTotal = false;
    bool operator==(const TaskRowShape &) const = default;
};
TaskRowShape rowShapeOf(const TaskPrices &task);
// rowShapeOf(task) == shape, without a copy of the task's texts.
bool sameRowShape(const TaskRowShape &shape, const TaskPrices &task);

// Link record (outside bill-coefficient mode): "LINKED", a master code and a
// group number.
bool isLinkedTask(const TaskPrices &task);
// The group number: WPRBordValue01 rounded to a whole number (halves to even).
int linkGroupOf(const TaskPrices &task);
bool isLinkMaster(const TaskPrices &task);

// A task in forced mode counts as forced unless neither its coefficient nor the
// forced cost of its pricing kind (unit price by unit, total by total) is set.
bool countsAsForced(const TaskPrices &task);

// The correction the tree-sheet row writer makes on a leaf before writing it:
// an unforced task drops its forced cost and coefficient, and a forced task
// with nothing forced leaves forced mode. True when the task changed
// (compares otherwise than equal to what it was).
bool settleForcedState(TaskPrices &task);
// The same correction, for a caller that does not ask whether it changed
// the task: the task is neither copied nor compared.
void settleForced(TaskPrices &task);
// Whether the correction would change the task's forced state.
bool forcedStateUnsettled(const TaskPrices &task);

// The coefficient of a task as the Coef. columns show it and the user types
// it: the factor from its cost to its selling price (cost x coefficient),
// where the task records keep the margin rate m in percent of the selling
// price (selling = cost / (1 - m / 100)). No margin is the neutral
// coefficient 1. Rates are held to -95 .. 95, coefficients to about
// 0.513 .. 20 accordingly.
double coefficientOfMargin(double margin);
double marginOfCoefficient(double coefficient);
// The coefficients a user may type: those the margin bounds can honour.
constexpr double kLowestTypedCoefficient = 0.52, kHighestTypedCoefficient = 20;

// The values of a task's price columns of the tree sheet ("Arborescence"), for
// the row writer. Optionals without a value stand for the formula NA() (stale
// prices), except the selling prices, where no value leaves the cell as it is.
struct TreeSheetPriceSettings
{
    int envirWord = 0;
    int ehPrintWord = 0;
    double sharedBordereauCoeff = 1; // the estimate's coefficient with bit 0x4000
};

struct TreeSheetPrices
{
    int typedPriceColumn = 0;          // 5 by unit, 6 by total; 0 on a parent row
    std::optional<double> typedPrice;  // the value of that column
    double coefficient = 1;            // column 7, as shown (coefficientOfMargin)
    int level = 1;                     // the level total stands in column 18 + level
    std::optional<double> levelTotal;
    int byTotalFlag = 0, forcedFlag = 0, optionFlag = 0, pvFromMinuteFlag = 0; // columns 14 to 17
    std::array<std::optional<double>, 4> sellingPrices; // columns 37 to 40
    int linkGroup = 0;                 // column 47
};

// `level`, when the caller knows it (from 1), is the task's level: its code
// is then not read again (a long estimate's codes lie all over the memory).
TreeSheetPrices treeSheetPrices(const TaskPrices &task, bool hasChildren, const TreeSheetPriceSettings &settings,
                                int level = 0);

} // namespace kz
