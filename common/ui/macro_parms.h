#pragma once
// The parameters of one macro of a program's macro list: its title, its data
// workbook, the user's macro workbook, the working copy the macro workbook
// is copied to, and whether the copy opens in the spreadsheet program. The
// paths are chosen in file dialogs. The register program asks before the
// entry is kept; the report program's entry also names the report profile
// loaded before the export and the export's options. The caller writes the
// list.

#include "common/macro_list.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kz {

class MacroParms : public QDialog
{
    Q_OBJECT
public:
    MacroParms(const MacroEntry &entry, QWidget *parent = nullptr,
               MacroListLayout layout = MacroListLayout::Register);

    // True once the user confirmed: `entry()` holds what he set (the title
    // empty when it is the default one).
    bool confirmed() const { return m_confirmed; }
    const MacroEntry &entry() const { return m_entry; }

private:
    void choose(int which);
    void confirm();
    void hintOnOptions();

    MacroEntry m_entry;
    MacroListLayout m_layout;
    bool m_confirmed = false;
    bool m_loaded = false;
    QLineEdit *m_title = nullptr;
    QLabel *m_paths[4] = {};
    QCheckBox *m_open = nullptr;
    QCheckBox *m_hidden = nullptr, *m_titleBlock = nullptr, *m_setup = nullptr, *m_optionHeader = nullptr;
};

} // namespace kz
