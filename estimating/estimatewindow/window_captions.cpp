#include "window_captions.h"

#include "common/message_table.h"

#include <QStringList>

namespace kz {

namespace {

std::vector<ControlCaption> makeCaptions()
{
    std::vector<ControlCaption> captions = {
        {"Label5", -1, 2305}, {"Label4", -1, 2305}, {"ELabel1", -1, 6525}, {"Text2", -1, 4794},
        {"Label6", -1, 5640}, {"SSPanel5", -1, 6153}, {"Label3", -1, 5892}, {"Label2", -1, 6529},
        {"Label1", -1, 1023}, {"EditButton", -1, 2261}, {"Label8", -1, 6616}, {"MLabel1", -1, 4729},
        {"Label7", -1, 6718}, {"PopUpEdit", -1, 225}, {"PopUpEditCatalog", -1, 225},
    };
    const int info[] = {5554, 5555, 5720, 4441, 2768, 2756, 1454, 5535, 4904, 5536, 5534, 6468, 5094};
    for (int k = 0; k < 13; ++k)
        captions.push_back({"Info", k, info[k]});
    const int commands[] = {4389, 4383, 6375, 4343, 6370, 5875};
    for (int k = 0; k < 6; ++k)
        captions.push_back({"CommandX", k, commands[k]});
    const int editItems[] = {805, 1274, 315, 240, 0, 143, 0, 198, 1303, 1566, 226, 0, 298, 208, 0, 367, 139, 305, 274, 131};
    for (int k = 0; k < 20; ++k)
        captions.push_back({"PopUpEditItem", k, editItems[k]});
    const int catalogItems[] = {805, 156, 315, 240, 0, 143, 0, 1834, 1815, 1631, 0, 334, 5050, 2153};
    for (int k = 0; k < 14; ++k)
        captions.push_back({"PopUpCatalogEditItem", k, catalogItems[k]});
    return captions;
}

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
constexpr SheetRule kSheetRules[] = {
    {1, 1, Word::Second, 0x1, true},   {2, 2, Word::Second, 0x2, true},   {3, 4, Word::None, 0, false},
    {5, 5, Word::Envir, 0x1, false},   {6, 6, Word::Envir, 0x2, false},   {7, 7, Word::Envir, 0x4, false},
    {8, 8, Word::Second, 0x4, true},   {9, 9, Word::Second, 0x8, true},   {20, 28, Word::Second, 0x20, false},
    {29, 37, Word::Third, 0x1, false},
};

} // namespace

const std::vector<ControlCaption> &windowCaptions()
{
    static const std::vector<ControlCaption> captions = makeCaptions();
    return captions;
}

QString captionText(const ControlCaption &caption)
{
    return caption.message == 0 ? QStringLiteral("-") : msg(caption.message);
}

bool environmentSheetHidden(int sheet, qint32 EnvirWord, qint32 SecondEnvirWord, qint32 ThirdEnvirWord)
{
    for (const SheetRule &rule : kSheetRules) {
        if (sheet < rule.first || sheet > rule.last)
            continue;
        if (rule.word == Word::None)
            return false;
        const qint32 word = rule.word == Word::Envir ? EnvirWord : rule.word == Word::Second ? SecondEnvirWord : ThirdEnvirWord;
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
