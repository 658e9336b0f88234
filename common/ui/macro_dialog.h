#pragma once
// The ten spreadsheet macros of a program: each row runs its macro, opens its
// parameters, and says whether its tool is on the bar. The program behind it
// says where its lists are, runs a macro and shows its tools.

#include "common/macro_list.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kz {

class MacroHost
{
public:
    virtual ~MacroHost() = default;
    virtual QString macroListPath() const = 0;
    virtual QString macroBarPath() const = 0;
    virtual MacroListLayout macroListLayout() const = 0;
    virtual void runMacro(int k) = 0;
    // The macro tools as the lists say, their tips too when `toolTips`.
    virtual void showMacroTools(bool toolTips) = 0;
    // The entry about to be written, for what the program adds to it.
    virtual void completeMacroEntry(MacroEntry &) {}
    // The list could not be written: said to the user.
    virtual void macroListNotWritten() = 0;
};

class MacroDialog : public QDialog
{
    Q_OBJECT
public:
    MacroDialog(MacroHost &host, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void parameters(int k);
    void run(int k);
    void barChanged();
    void closeList();

    MacroHost &m_host;
    std::array<QLabel *, kMacroCount> m_titles{};
    std::array<QPushButton *, kMacroCount> m_run{}, m_parameters{};
    std::array<QCheckBox *, kMacroCount> m_onBar{};
    QPushButton *m_close = nullptr;
    bool m_loading = true;
};

} // namespace kz
