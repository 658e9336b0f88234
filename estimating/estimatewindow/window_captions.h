#pragma once
// The texts and tab strips of the estimate window that follow the message
// table and the estimate's display words: the captions of its labels, panels
// and pop-up menus, the six view tabs, and which sheets of the environment
// workbook get a tab.

#include <QString>
#include <vector>

namespace kz {

// A control of the window and the message that captions it; message 0 is a
// separator of a pop-up menu ("-").
struct ControlCaption
{
    const char *control;
    int index;      // -1 for a single control
    int message;
};

// Every caption AssignWindowCaptions sets, in its order.
const std::vector<ControlCaption> &windowCaptions();
QString captionText(const ControlCaption &caption);

// The view tabs of TabStrip1(1): view letter and caption message.
struct ViewTab
{
    char view;
    int message;
};
inline constexpr ViewTab kViewTabs[] = {{'A', 3033}, {'T', 5791}, {'B', 1274}, {'M', 4673}, {'N', 5024}, {'E', 2428}};

// Whether environment sheet `sheet` (1 to 37) is hidden under the display words.
bool environmentSheetHidden(int sheet, qint32 EnvirWord, qint32 SecondEnvirWord, qint32 ThirdEnvirWord);

struct SheetTab
{
    QString key;     // "A" and the sheet number
    QString caption; // the sheet's name
};
// The tabs of TabStrip1(0) for sheets named `sheetNames` (sheet 1 first), and
// the sheet to show: `currentSheet`, or the first shown sheet when it is hidden.
std::vector<SheetTab> environmentSheetTabs(const QStringList &sheetNames, qint32 EnvirWord, qint32 SecondEnvirWord,
                                           qint32 ThirdEnvirWord, int &currentSheet);

} // namespace kz
