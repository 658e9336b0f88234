#pragma once
// The password of a register: asked when a register that has one opens
// (check mode), or changed (change mode: the present password, the new one,
// then the new one again). The password is kept as a salted hash.

#include "platform/db/database.h"

#include <QDialog>

class QLineEdit;
class QLabel;

namespace kz::mgt {

class GetPassword : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Check, Change };
    // Change mode writes the new password into `database` through `workspace`.
    GetPassword(Mode mode, QWidget *parent, db::Workspace *workspace = nullptr, db::Database *database = nullptr);

    // Check mode: the typed password (trimmed), empty when cancelled or nothing typed.
    QString reply() const { return m_reply; }

    void Command1_Click(); // OK
    void Command2_Click(); // Cancel

private:
    Mode m_mode;
    db::Workspace *m_workspace;
    db::Database *m_database;
    QLineEdit *m_text1, *m_text2, *m_text3;
    QString m_reply;
};

} // namespace kz::mgt
