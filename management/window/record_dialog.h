#pragma once
// The record dialog of the management program: one quotation of the open
// register, its identification (client, number, title, dates, kind,
// manager), its versions A, B, C... with their prices and variants, and its
// result. Each store is one recording of the register library; a refusal
// names the box at fault and leaves both register and dialog as they were.

#include "common/register/management_register.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kz::mgt {

class RecordDialog : public QDialog
{
    Q_OBJECT
public:
    // `labels`: the singular names of the three lists (who quotes, who
    // manages, project kinds) as the register names them.
    RecordDialog(reg::ManagementRegister &reg, double virtualNumber, const QStringList &labels, QWidget *parent = nullptr);

    // The store button: the page in front is recorded.
    void store();
    void previousVersion();
    void nextVersion();

    int state() const { return m_state; }
    double virtualNumber() const { return m_virtualNumber; }

private:
    QWidget *buildIdentification(const QStringList &labels);
    QWidget *buildVersions(const QStringList &labels);
    QWidget *buildResult();
    void load();
    void showVersion(int index);
    void enablePages();
    bool storeIdentification();
    bool storeVersion();
    bool storeResult();
    void refused(const reg::Refusal &refusal);
    void failed(const QString &engineText);

    reg::ManagementRegister &m_register;
    double m_virtualNumber;
    int m_state = 0;
    int m_shown = 0; // the version shown, from 0
    QList<reg::VersionRow> m_versions;
    QString m_currency;

    QTabWidget *m_tabs = nullptr;
    QComboBox *m_client = nullptr;
    QLabel *m_company = nullptr;
    QLineEdit *m_number = nullptr, *m_title = nullptr, *m_estimatedPrice = nullptr;
    QLineEdit *m_boundDate = nullptr, *m_boundTime = nullptr, *m_delayedDate = nullptr, *m_delayedTime = nullptr;
    QComboBox *m_projectKind = nullptr, *m_whoManage = nullptr, *m_whoQuote = nullptr;
    QPlainTextEdit *m_comments = nullptr;
    QLabel *m_letter = nullptr;
    QLineEdit *m_price = nullptr, *m_variantPrice[4] = {}, *m_variantText[4] = {};
    QLineEdit *m_versionDate = nullptr, *m_versionTime = nullptr, *m_chrono = nullptr;
    QPlainTextEdit *m_versionComments = nullptr, *m_resultComments = nullptr;
    QRadioButton *m_result[3] = {};
    QLineEdit *m_winPrice = nullptr, *m_awardDate = nullptr;
    QPushButton *m_previous = nullptr, *m_next = nullptr, *m_store = nullptr, *m_close = nullptr;
};

} // namespace kz::mgt
