#pragma once
// The views of an estimate window. A window shows one view at a time: the
// quotation with its tree (A), the bill (B), the tree alone (T), a task's
// minute (M), the nomenclature (N) or the environment (E). The program asks
// which view the active window shows before nearly every command (WhereAmI).
//
// The letters are what stored files and tables keep (tool-bar layouts, the
// views a command is offered in); code compares View values.

#include <QString>
#include <initializer_list>

namespace kz {

enum class View : char {
    None = 'X',    // no estimate window is open
    Opening = ' ', // a window still opening, whose view is not set yet
    A = 'A',
    B = 'B',
    T = 'T',
    M = 'M',
    N = 'N',
    E = 'E',
};

// The view's letter as files and tables keep it ("" for a window still opening).
inline QString viewLetter(View view)
{
    return view == View::Opening ? QString() : QString(QLatin1Char(char(view)));
}

// The view of a stored letter (case-blind); View::Opening for anything else.
inline View viewOfLetter(const QString &letter)
{
    if (letter.size() != 1)
        return View::Opening;
    switch (letter.at(0).toUpper().toLatin1()) {
    case 'X': return View::None;
    case 'A': return View::A;
    case 'B': return View::B;
    case 'T': return View::T;
    case 'M': return View::M;
    case 'N': return View::N;
    case 'E': return View::E;
    default: return View::Opening;
    }
}

inline bool viewIsOneOf(View view, std::initializer_list<View> views)
{
    for (View candidate : views) {
        if (candidate == view)
            return true;
    }
    return false;
}

// The minute views (the minute and the nomenclature), whose pending lines are
// committed before most commands.
inline bool isMinuteView(View view)
{
    return view == View::M || view == View::N;
}

} // namespace kz
