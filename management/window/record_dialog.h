#pragma once
// The record dialog of the management program: one quotation of the open
// register, its identification (client, number, title, dates, kind,
// manager), its versions A, B, C... with their prices and variants, and its
// result, and the page of its free fields (the register's column set made a
// small workbook: typed values, value lists, formulas over the grid's row)
// with, when time tracking is on, the quotation's statements to record,
// page through and delete. Each store is one recording of the register
// library; a refusal names the box at fault and leaves both register and
// dialog as they were.

#include "management/core/statements.h"

#include "common/register/management_register.h"
#include "common/register/record_grid.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace kz::mgt {

class RecordDialog : public QDialog
{
    Q_OBJECT
public:
    // `labels`: the singular names of the three lists (who quotes, who
    // manages, project kinds) as the register names them.
    RecordDialog(reg::ManagementRegister &reg, double virtualNumber, const QStringList &labels, bool timeTracking,
                 QWidget *parent = nullptr);

    // The store button: the page in front is recorded.
    void store();
    void previousVersion();
    void nextVersion();
    // Removes the last stored version, or reopens a closed record.
    void removeVersion();
    // Picks the client in the register's client list.
    void chooseClient();
    // Takes the identification of another quotation, chosen in the quotations list.
    void copyQuotation();
    void print();

    // The statement buttons of the free-field page.
    void previousStatement();
    void nextStatement();
    void deleteShownStatement();
    void recordStatement();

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
    // --- The free-field page (record_free_fields.cpp) --------------------------------
    QWidget *buildFreeFields();
    void loadFreeFields();
    // Back to the record's own values (time tracking: what was loaded), the
    // statement buttons as for the record.
    void reloadFreeFields();
    void showFreeFields();
    // Row 2 of the sheet Previous: the quotation's latest statement (time tracking).
    void loadPreviousStatement();
    void freeFieldEdited(int row, int column);
    void showStatement(const mgt::Statement &statement);
    StandardValues standardValues() const;
    void failed(const QString &engineText);

    reg::ManagementRegister &m_register;
    double m_virtualNumber;
    QStringList m_labels;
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
    QPushButton *m_remove = nullptr, *m_print = nullptr;

    bool m_timeTracking = false;
    std::optional<ColumnDefinitions> m_definitions;
    std::unique_ptr<RecordGrid> m_grid;
    QTableWidget *m_gridView = nullptr;
    QLabel *m_statementLabel = nullptr;
    // Previous, next, delete, record.
    QPushButton *m_statementButtons[4] = {};
    std::optional<mgt::Statement> m_statement; // the statement on show
    bool m_variablesModified = false;
    bool m_filling = false;
    bool m_showHiddenRows = false; // switched by the right button on the page
};

} // namespace kz::mgt
