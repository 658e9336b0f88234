#pragma once
// The small dialogs of report profiles: the list of recent profiles that
// opens under the bar, and the lock of the layout with its password.

#include <QDialog>
#include <QString>

class QListWidget;
class QLineEdit;
class QPushButton;

namespace kz::report {

// The recent profiles, or those of the program folder. `answer()` is a
// profile's path, ":LOADPROFIL" (the file dialog), ":CLEARPROFIL" or empty.
class EmulateListBox : public QDialog
{
    Q_OBJECT
public:
    explicit EmulateListBox(QWidget *parent = nullptr);
    QString answer() const { return m_answer; }
    QListWidget *list() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill(bool recent);
    void closeWith(const QString &answer);

    QListWidget *m_list = nullptr;
    QPushButton *m_mode = nullptr, *m_browse = nullptr, *m_clear = nullptr;
    QStringList m_paths;
    bool m_recent = true;
    QString m_answer;
};

// Locks or unlocks the layout after checking the password. `stored` is the
// password as the profile keeps it (a salted hash, or the clear text of an
// older profile); a new password comes back hashed.
class LockForm : public QDialog
{
    Q_OBJECT
public:
    LockForm(bool locked, const QString &stored, QWidget *parent = nullptr);
    bool locked() const { return m_locked; }
    QString storedPassword() const { return m_stored; }
    void accept() override;

private:
    void changePassword();

    bool m_locked;
    QString m_stored;
    QLineEdit *m_password = nullptr;
};

class ChangePassword : public QDialog
{
    Q_OBJECT
public:
    ChangePassword(const QString &stored, QWidget *parent = nullptr);
    QString storedPassword() const { return m_stored; }
    void accept() override;

private:
    QString m_stored;
    QLineEdit *m_current = nullptr, *m_new = nullptr, *m_again = nullptr;
};

} // namespace kz::report
