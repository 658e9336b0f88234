#pragma once
// The price decomposition of a task: its selling price per unit broken down,
// row by row of its minute, into four cost groups of kinds and three shares
// (two add-ons and the markup), as the framed print lays it out; and its
// settings, kept in "Decomp.TMP" in the TEMP folder (what the framed print
// reads) or in a ".DCP" file the user names.
//
// The settings file is text, CR LF lines: one line per kind, "<group>#" and
// the kind's five-character code (two code letters, a blank, the kind number
// in two digits); then four number lines ("#", a blank or "-", the number
// with "." as decimal point) and two switch lines ("#1" or "#0").

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace kz {

class EstimateContext;

struct DecompositionSettings
{
    // The kind group (0 to 3) of each supply kind and labour kind; a kind
    // the file does not list is in group 0.
    std::array<int, 100> SupplyKindGroup{};
    std::array<int, 100> LabourKindGroup{};
    double LabourSplitPercent = 45, AddOnPercent1 = 10, AddOnPercent2 = 5, MarkupPercent = 7;
    bool UseLineSellingPrices = false, AdjustToForcedPrice = false;
};

// The settings the dialog offers before any is saved: every labour kind in
// group 0, every supply kind in group 3, 45, 10, 5 and 7, both switches off.
DecompositionSettings defaultDecompositionSettings();

// What a settings file holds as the dialog shows it: the kinds of each of
// the four lists (their five-character codes, in the file's order), the
// four numbers as texts (with the local decimal separator) and the switches.
struct DecompositionFile
{
    std::array<QStringList, 4> lists;
    std::array<QString, 4> numbers;
    std::array<bool, 2> switches{}; // UseLineSellingPrices, AdjustToForcedPrice
};

// The code letters of labour kinds ("MO") and of supply kinds ("FO").
QString labourKindLetters();
QString supplyKindLetters();
// The five-character code of a kind: letters, a blank, the number in two digits.
QString kindCode(bool labour, int kind);

// The text of a settings file; nullopt when it ends before its four numbers
// and two switches.
std::optional<DecompositionFile> readDecompositionText(const QByteArray &bytes);
// The file's text: entries are the lists' entries (their first five
// characters are written), numbers are read as the user typed them (local
// decimal separator; empty as 0).
QByteArray decompositionText(const DecompositionFile &file);
// The settings a file gives the print.
DecompositionSettings decompositionSettings(const DecompositionFile &file);

// "Decomp.TMP" in the TEMP folder.
QString decompositionWorkFile();
// Reads a settings file; nullopt when it cannot be read or is incomplete.
std::optional<DecompositionFile> readDecompositionFile(const QString &path);
// Writes beside the file and renames; false (and `error` the system's text)
// when nothing was written.
bool writeDecompositionFile(const QString &path, const DecompositionFile &file, QString &error);

/* The decomposition of one task */

// One task as the print reads it.
struct DecomposedTaskInput
{
    QString code, label, thirdLines, unit;
    double position = 0; // on screen
    double internalQuantity = 0, quantity = 0, forcedSellingPricePerUnit = 0;
    bool byTotal = false;
    int forcedMode = 0;
};

// One minute line as the print reads it.
struct DecomposedLineInput
{
    int lineNumber = 0;
    QString description, unit, freeField;
    double quantity = 0, totalCost = 0, totalSupply = 0, totalAmountForTime = 0, lineSellingPrice = 0, freeDouble2 = 0;
    int supplyKind = 0, timeKind = 0;
};

// The nine value columns of a printed row, left to right: group 0 (first
// and second part), groups 1, 2 and 3, add-on 1, add-on 2, markup, price.
using DecompositionValues = std::array<double, 9>;
inline constexpr int kDecompositionPrice = 8;

struct DecomposedRow
{
    QString description, unit, quantity; // as printed
    bool italic = false, bold = false, underline = false;
    DecompositionValues values{};
};

struct DecomposedTask
{
    std::vector<DecomposedRow> rows;
    double computedPricePerUnit = 0; // the sum of the rows' prices, per unit
    double adjustment = 1;
    // A row's first line with FreeDouble2 not 0: the print stops (its line number).
    int refusedLine = 0;
};

// The rows printed: the lines up to the last one that is not empty, a group
// ("F" then "G" at character 3 of FreeField) as one row of its sums.
DecomposedTask decomposeTask(const DecomposedTaskInput &task, const std::vector<DecomposedLineInput> &lines,
                             const DecompositionSettings &settings, const std::array<double, 100> &supplyKindCoeff,
                             const std::array<double, 100> &timeKindCoeff);

// The tasks and lines of the open estimate as the print reads them: every
// task in screen order (the totals line first), and one task's lines.
std::vector<DecomposedTaskInput> decompositionTasks(EstimateContext &estimate);
std::vector<DecomposedLineInput> decompositionLines(EstimateContext &estimate, const QString &taskCode);

} // namespace kz
