#pragma once
// The registers of a folder on the firm's database server, to pick one: the
// folder's location ("postgresql://host/folder") in an editable box, the
// ".kzc" registers found there listed by name. "Fichier..." leaves for the
// file dialog instead.

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QLabel;

namespace kz::mgt {

class RegisterPicker : public QDialog
{
    Q_OBJECT
public:
    RegisterPicker(const QString &serverFolder, QWidget *parent = nullptr);

    enum class Choice { Cancelled, Register, Files };
    Choice choice() const { return m_choice; }
    // The chosen register's location.
    const QString &location() const { return m_location; }

private:
    void list();
    void accept() override;

    QLineEdit *m_folder = nullptr;
    QListWidget *m_registers = nullptr;
    QLabel *m_state = nullptr;
    Choice m_choice = Choice::Cancelled;
    QString m_location;
};

// The folder part of a server register's location (all before its last "/").
QString serverFolderOf(const QString &location);

} // namespace kz::mgt
