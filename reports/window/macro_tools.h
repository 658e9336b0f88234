#pragma once
// The macro tools of the report bar, "ID_Macro1" to "ID_Macro10", as the two
// files of the data folder describe them: "KZXLMacr.INI", ten entries of
// fifteen lines whose second line is the macro's title, and "KZXLMac2.INI",
// one line per entry whose non-zero number shows the entry on the bar.

#include <QString>

#include <array>

namespace kz::report {

struct MacroTool
{
    bool shown = false;
    QString title;
};

inline constexpr int kMacroTools = 10;
inline constexpr int kMacroEntryLines = 15;

// The ten tools as the files of `folder` set them: every tool hidden when
// either file is missing; otherwise a tool is shown, captioned with its
// title, when its flag is not 0 and its trimmed title is not empty. A line
// that the files lack counts as 0 for the flag and as an empty title.
std::array<MacroTool, kMacroTools> readMacroTools(const QString &folder);

} // namespace kz::report
