#pragma once
// The parameters of one macro of a program's macro list: its title, its data
// workbook, the user's macro workbook, the working copy the macro workbook
// is copied to, and whether the copy opens in the spreadsheet program. The
// paths are chosen in file dialogs. OK asks before the entry is kept; the
// caller writes the list.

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
    MacroParms(const MacroEntry &entry, QWidget *parent = nullptr);

    // True once the user confirmed: `entry()` holds what he set (the title
    // empty when it is the default one).
    bool confirmed() const { return m_confirmed; }
    const MacroEntry &entry() const { return m_entry; }

private:
    void choose(int which);
    void confirm();

    MacroEntry m_entry;
    bool m_confirmed = false;
    QLineEdit *m_title = nullptr;
    QLabel *m_paths[3] = {};
    QCheckBox *m_open = nullptr;
};

} // namespace kz
