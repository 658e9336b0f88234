#pragma once
// The texts and tab strips of the estimate window that follow the message
// table: the captions of its labels, panels and pop-up menus and the six view
// tabs. Which sheets of the environment workbook get a tab is the
// environment's (environment/environment_tabs.h).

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

} // namespace kz
