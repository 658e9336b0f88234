#pragma once
// The automatic backups of a register: their folder (empty: beside the
// register) and how often a backup is made when the register closes.

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kz::mgt {

class BackupSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    BackupSettingsDialog(const QString &folder, int frequency, QWidget *parent = nullptr);

    bool validated() const { return m_validated; }
    QString folder() const;
    int frequency() const;

private:
    void browse();

    QLineEdit *m_folder = nullptr;
    QComboBox *m_frequency = nullptr;
    bool m_validated = false;
};

} // namespace kz::mgt
