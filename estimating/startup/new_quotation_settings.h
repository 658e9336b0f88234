#pragma once
// "Paramètres des nouveaux devis": the list of template estimates a new
// estimate starts from ("DefaultEstimates.ini" of the data folder), and the
// settings that decide how estimates meet the firm's register (which
// register, the simple register, automatic recording and when, the record
// opened on a new estimate, the file name asked first). From it the user
// also sets the numbering of the register's quotations, shared beside the
// register or for himself in the data folder.

#include <QDialog>
#include <QList>
#include <QString>

#include "template_chooser.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace kz {

class ROREV;

// The numbering file of a register: shared (beside the register, also on a
// server) and personal (the same name in the data folder).
QString sharedNumberingLocation(const QString &registerPath);
QString personalNumberingLocation(const QString &registerPath);

class NumberingDialog : public QDialog
{
    Q_OBJECT
public:
    NumberingDialog(const QString &registerPath, QWidget *parent = nullptr);

    QLineEdit &pattern() { return *m_pattern; }
    QComboBox &digits() { return *m_digits; }
    QLineEdit &firstNumber() { return *m_first; }
    QComboBox &editable() { return *m_editable; }
    QComboBox &proposal() { return *m_proposal; }
    QComboBox &scope() { return *m_scope; }
    QPushButton &okButton() { return *m_ok; }
    // Writes the file the scope names and closes; stays open when the user
    // answers no or the file could not be written.
    void confirm();

private:
    void load(const QByteArray &bytes);
    QByteArray bytes() const;
    void setEditing(bool enabled);

    QString m_shared, m_personal;
    bool m_sharedReadOnly = false;
    QString m_flag = QStringLiteral("0");
    QLineEdit *m_pattern = nullptr, *m_first = nullptr;
    QComboBox *m_digits = nullptr, *m_editable = nullptr, *m_proposal = nullptr, *m_scope = nullptr;
    QLabel *m_readOnlyNotice = nullptr;
    QPushButton *m_ok = nullptr;
};

class NewQuotationSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewQuotationSettingsDialog(QWidget *parent = nullptr);

    QTreeWidget &list() { return *m_list; }
    QPushButton &addButton() { return *m_add; }
    QPushButton &removeButton() { return *m_remove; }
    QPushButton &numberingButton() { return *m_numbering; }
    QComboBox &registerBox() { return *m_register; }
    QCheckBox &recordAutomatically() { return *m_auto; }
    QRadioButton &moment(int index) { return *m_moments[index]; }

    void addTemplate();
    void removeTemplate();
    void chooseRegister();
    void showNumbering();
    // Sets the settings, rewrites the settings file and, when it changed, the
    // template list; stays open when the list could not be written.
    void confirm();
    void reject() override;

private:
    void applyEnabling();
    void showRegister(const QString &path);

    QList<TemplateEntry> m_entries;
    bool m_listChanged = false;
    QString m_savedRegister;
    bool m_savedOpenRecord = false;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_add = nullptr, *m_remove = nullptr, *m_numbering = nullptr, *m_ok = nullptr;
    QComboBox *m_register = nullptr;
    QCheckBox *m_askName = nullptr, *m_openRecord = nullptr, *m_simple = nullptr, *m_auto = nullptr;
    QRadioButton *m_moments[3] = {};
};

// The tool "ID_NewQuotationParms": the dialog, then the view's tool set again.
void registerNewQuotationSettingsCommand(ROREV &main);

} // namespace kz
