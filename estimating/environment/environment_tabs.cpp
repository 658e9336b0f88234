/*
 * Decides which sheets of the environment workbook get a tab. A table ties ranges of sheets to
 * bits of three display words; environmentSheetHidden looks a sheet up in it, and
 * environmentSheetTabs uses the answer both to list the tabs and to move the current sheet off a
 * hidden one.
 */
#include "environment_tabs.h"

namespace kz {

namespace {

// Which display word hides which environment sheets: sheet `first + k` follows
// bit `firstBit << k` of the word, hidden when the bit is set (or clear).
enum class Word { None, Envir, Second, Third };
struct SheetRule
{
    int first, last;
    Word word;
    qint32 firstBit;
    bool hiddenWhenSet;
};
// The ranges do not overlap, so the first match decides. Sheets 3 and 4 follow no word and are
// always shown.
constexpr SheetRule kSheetRules[] = {
    {1, 1, Word::Second, 0x1, true},   {2, 2, Word::Second, 0x2, true},   {3, 4, Word::None, 0, false},
    {5, 5, Word::Envir, 0x1, false},   {6, 6, Word::Envir, 0x2, false},   {7, 7, Word::Envir, 0x4, false},
    {8, 8, Word::Second, 0x4, true},   {9, 9, Word::Second, 0x8, true},   {20, 28, Word::Second, 0x20, false},
    {29, 37, Word::Third, 0x1, false},
};

} // namespace

bool environmentSheetHidden(int sheet, qint32 EnvirWord, qint32 SecondEnvirWord, qint32 ThirdEnvirWord)
{
    for (const SheetRule &rule : kSheetRules) {
        if (sheet < rule.first || sheet > rule.last)
            continue;
        if (rule.word == Word::None)
            return false;
        const qint32 word = rule.word == Word::Envir ? EnvirWord : rule.word == Word::Second ? SecondEnvirWord : ThirdEnvirWord;
        // Sheet 22 is two past 20, so its bit is 0x20 << 2 = 0x80 of SecondEnvirWord, and it is
        // shown when that bit is set.
        const bool set = (word & (rule.firstBit << (sheet - rule.first))) != 0;
        return set == rule.hiddenWhenSet;
    }
    return true; // 10 to 19 and anything past 37 are never shown
}

std::vector<SheetTab> environmentSheetTabs(const QStringList &sheetNames, qint32 EnvirWord, qint32 SecondEnvirWord,
                                           qint32 ThirdEnvirWord, int &currentSheet)
{
    std::vector<SheetTab> tabs;
    for (int sheet = 1; sheet <= sheetNames.size(); ++sheet) {
        if (!environmentSheetHidden(sheet, EnvirWord, SecondEnvirWord, ThirdEnvirWord))
            tabs.push_back({QStringLiteral("A%1").arg(sheet), sheetNames.at(sheet - 1)});
    }
    if (environmentSheetHidden(currentSheet, EnvirWord, SecondEnvirWord, ThirdEnvirWord)) {
        // Ends at sheet 3 at the latest, which no word can hide.
        for (int sheet = 1; sheet <= 37; ++sheet) {
            if (!environmentSheetHidden(sheet, EnvirWord, SecondEnvirWord, ThirdEnvirWord)) {
                currentSheet = sheet;
                break;
            }
        }
    }
    return tabs;
}

} // namespace kz
