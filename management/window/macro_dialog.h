#pragma once
// The management program behind the shared macro dialog: its own lists, its
// macro run, its tools, and the grid's sort kept with each entry.

#include "common/ui/macro_dialog.h"

namespace kz::mgt {

class ManagementWindow;

class ManagementMacros : public MacroHost
{
public:
    explicit ManagementMacros(ManagementWindow &window) : m_window(window) {}
    QString macroListPath() const override;
    QString macroBarPath() const override;
    MacroListLayout macroListLayout() const override { return MacroListLayout::Register; }
    void runMacro(int k) override;
    void showMacroTools(bool toolTips) override;
    void completeMacroEntry(MacroEntry &entry) override;
    void macroListNotWritten() override;

private:
    ManagementWindow &m_window;
};

} // namespace kz::mgt
