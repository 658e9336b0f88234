#pragma once
// The conversion definition of the file converter: what the user set up to
// turn a supplier's price list into an article database (source, target,
// the character zones of each field, constants, two code tables, merge
// options). It is saved as a ".CNV" file of the user's choice and handed to
// the import runner as "KZ0ASCII.TMP" of the TEMP folder: 473 lines of
// Windows-1252 text, one value a line, CR LF, whose meaning is their
// position alone. The same module reads and writes the code-table hand-off
// (the short "KZ0ASCII.TMP" of one code table) and the user's currency list
// "KZCurren.tmp".
//
// Every file read here is outside input: lines are read one at a time and
// cut, numbers are checked against their range (a number out of range keeps
// the default), codes are cut to 20 characters and code values to 15.
// Files are written whole beside and renamed into place.
//
// Decimal numbers (the factors, the code values) are held in the struct in
// the local notation, as the user types them; the files hold them with "."
// as decimal point, and the reader turns the first "." back into the local
// separator.

#include <QString>
#include <QStringList>

#include <array>

namespace kz::maint {

inline constexpr int kDefinitionLines = 473;
inline constexpr int kCodeTableEntries = 99;
inline constexpr int kCodeTableHandOffLines = 2 * kCodeTableEntries + 2;
inline constexpr int kCodeLength = 20;      // a code of a code table
inline constexpr int kCodeValueLength = 15; // the discount or unit it gives
inline constexpr int kTargetNameLength = 100;
inline constexpr int kSupplierLength = 20;
// The widest character position a zone may name: a stage record holds at
// most 32763 characters.
inline constexpr int kLargestPosition = 32763;

// The kinds of source (line 452); the names written on line 4 follow them.
enum SourceKind : int {
    FixedColumnLines = 0, SeparatedLines = 1, FixedLengthRecords = 2, DBase = 3, Spreadsheet = 4,
    FoxPro = 5, Btrieve = 6, Paradox = 7, OwnDatabase = 8, OldDosDatabase = 9, Odbc = 10, Access = 11,
};
inline constexpr int kLastSourceKind = Access;
// The name of a source kind as written on line 4 (empty for an unknown kind).
QString sourceKindName(int kind);

// The text fields of an article that zones fill, in file order.
enum TextField : int { Description, Reference, Family, UserField, Supplier, Unit };
inline constexpr int kTextFields = 6;
// The number fields, in file order.
enum NumberField : int { CostPrice, Discount, WorkTime };
inline constexpr int kNumberFields = 3;

// Two zones of character positions (1-based, 0 = not used) whose texts are
// joined into one text field.
struct TextZones
{
    int from1 = 0, to1 = 0, from2 = 0, to2 = 0;
    bool operator==(const TextZones &) const = default;
};

struct NumberZone
{
    int from = 0, to = 0;
    QString factor = QStringLiteral("1");     // local notation; may be empty
    QString separator = QStringLiteral(","); // the source's decimal separator, shown only
    bool operator==(const NumberZone &) const = default;
};

struct CodeEntry
{
    QString code;  // exactly kCodeLength characters (blank-padded)
    QString value; // exactly kCodeValueLength characters, local notation
    bool operator==(const CodeEntry &) const = default;
    // A blank code matches nothing.
    bool isBlank() const { return code.trimmed().isEmpty(); }
};

// The discount or unit code table: the code is read from the source at the
// zone from..to and looked up among the entries.
struct CodeTable
{
    std::array<CodeEntry, kCodeTableEntries> entries;
    int from = 0, to = 0;
    CodeTable();
    bool operator==(const CodeTable &) const = default;
};

// The merge of a run into an existing article database, in file order.
enum MergeOption : int {
    KeepVanishedArticles, KeepSupplyKind, KeepLabourKind, KeepWorkTime, KeepDiscounts, KeepDescriptions,
    KeepReferences, KeepFamilies, KeepSuppliers, KeepUserFields, DescriptionsMustMatch, ReferencesMustMatch,
    FamiliesMustMatch, SuppliersMustMatch, UserFieldsMustMatch,
};
inline constexpr int kMergeOptions = 15;

struct ConversionDefinition
{
    QString sourceFileName;   // line 2, without folder
    QString sourceFolder;     // line 3, ends with the folder separator
    QString sourceKindName;   // line 4
    QString targetFileName;   // line 5, at most 100 characters, ".KZB" may be missing
    QString targetFolderLine; // line 6: "NN - " then the folder
    std::array<TextZones, kTextFields> textZones{};      // lines 7-30
    std::array<NumberZone, kNumberFields> numberZones{}; // lines 31-42
    QString currency = QStringLiteral("EUR");             // line 43
    QString hiddenChoice;                                 // line 44
    QString dateFormat = QStringLiteral("jj/mm/aa");      // line 45
    QString labourKindLine;                               // line 46: "NN - name"
    QString supplyKindLine;                               // line 47: "NN - name"
    QString dateFrom, dateTo;                             // lines 48, 49 (at most 3 characters)
    QString baseDate;                                     // line 50, dd/mm/yyyy with the local separator
    CodeTable discountTable;                              // lines 51-250
    CodeTable unitTable;                                  // lines 251-450
    QString supplier;                                     // line 451, at most 20 characters
    int sourceKind = FixedColumnLines;                    // line 452, 0 to 11
    int separatorCode = 0;                                // line 453, 0 to 255
    int recordLength = 0;                                 // line 454, kind 2
    bool dosCharacters = false;                           // line 455
    int reserved = 0;                                     // line 456, kept as read
    int textCaseMode = 0;                                 // line 457, 0 to 3
    std::array<bool, kMergeOptions> merge{};              // lines 458-472
    int columnSlotChoice = 0;                             // line 473, 0 or 1

    bool operator==(const ConversionDefinition &) const = default;

    // Target file name with ".KZB" added when missing, and the folder of
    // line 6 (the trimmed text from its fifth character, at most 127).
    QString targetFileWithExtension() const;
    QString targetFolder() const;
};

// The 16 date patterns of line 45, in the order of their list.
const QStringList &dateFormatPatterns();
// The six entries of the hidden list of line 44 (message texts).
QStringList hiddenChoiceEntries();

// A new definition: message 3079 for the hidden list, today's date, and the
// first entries of the two kind lists and the target folder line given.
ConversionDefinition newConversionDefinition(const QString &labourKindLine, const QString &supplyKindLine,
                                             const QString &targetFolderLine);

// The 473 lines of `definition`, in file order.
QStringList conversionDefinitionLines(const ConversionDefinition &definition);
// Reads lines into `definition` in file order, from line 2; stops at the end
// of `lines`, leaving later values as they were. Returns the number of lines
// taken (line 1 included).
int readConversionDefinitionLines(const QStringList &lines, ConversionDefinition &definition);

// Writes the file whole beside `path` and renames it into place; false on
// any failure (the old file is then untouched).
bool writeConversionDefinition(const QString &path, const ConversionDefinition &definition);
// Reads the file at `path` into `definition` as far as it goes; returns the
// number of lines taken (0 when the file cannot be opened).
int readConversionDefinition(const QString &path, ConversionDefinition &definition);

// TempPath + "KZ0ASCII.TMP": the definition of a run, or one code table.
QString definitionHandOffPath();

// The code-table hand-off: 99 entries (code, value with "." as point) and
// the zone; `localValues` writes the values in the local notation instead
// (the table dialog's confirmation).
bool writeCodeTableHandOff(const QString &path, const CodeTable &table, bool localValues = false);
// Reads the hand-off into `table` as far as it goes; lines taken.
int readCodeTableHandOff(const QString &path, CodeTable &table);

// TempPath + "KZCurren.tmp".
QString currencyListPath();
// The nine codes every currency list holds.
const QStringList &builtInCurrencies();
// The codes the user added (built-in codes and blank lines left out, each
// code once, cut to 3 characters); empty when the file cannot be read.
QStringList readAddedCurrencies(const QString &path);
// Rewrites the file with the added codes of `codes` (built-in ones left
// out), sorted; failures are silent (false).
bool writeAddedCurrencies(const QString &path, QStringList codes);

// The entry that a definition line selects in a list (lines 43 to 47): an
// entry whose fourth character is "-" matches on its first two characters,
// another when it contains the trimmed line; the first match wins.
// Returns -1 when the trimmed line is empty or nothing matches: the caller
// selects the first entry (and the currency list shows "EUR").
int listEntryForLine(const QStringList &entries, const QString &line);

} // namespace kz::maint
