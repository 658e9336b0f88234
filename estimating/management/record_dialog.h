#pragma once
// The record dialog of an estimate (GestionForm): the client and the
// quotation (tab 0), its versions (tab 1) and its result (tab 2), kept in the
// estimate's own copy at every step and recorded into the firm's register
// (common/register) by the record and update buttons.
//
// Opening it (load()) reads the estimate's copy, finds the register the
// record names, the one of the settings, or lets the user pick one, and fills
// the dialog from the register's row. It is shown only when load() succeeds.

#include "estimate_record.h"
#include "common/register/windows/record_print.h"
#include "common/register/record_grid.h"

#include "common/register/management_register.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace kz {

class EstimateContext;

class GestionForm : public QDialog
{
    Q_OBJECT
public:
    GestionForm(EstimateContext &estimate, QWidget *owner = nullptr);
    ~GestionForm() override;

    // Reads the record and opens its register; false when the dialog must
    // not be shown (the user gave up, the register could not be opened).
    bool load();

    // The buttons.
    void record(bool update);         // Command1(0) and Command1(1)
    void previousVersion();           // "<<"
    void nextVersion();               // ">>"
    void chooseClient();              // the client list
    void copyQuotation();             // the quotations list
    void addListEntry(reg::LookupList list);
    void tabChosen(int tab);
    // The print button: the record, its versions and its result on paper or PDF.
    void printRecord();

    // Gives up before the dialog was shown: what it holds is stored into the
    // estimate and the register released, as a close does.
    void abandon() { done(QDialog::Rejected); }

    // What other windows and the tests read.
    int state() const { return m_state; }
    double virtualNumber() const { return m_virtualNumber; }
    const QString &registerPath() const { return m_path; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void build();
    bool chooseRegister(bool fromStart);
    bool openRegister();
    void proposeNumber();
    void loadFromEstimate();
    void loadFromRegister(const reg::QuotationRow &row);
    void showEstimateCopyOnly();
    void chooseTabByState();
    void enableTabs();
    void lockPageZero();
    void enableVersionFields(bool enabled);
    void showRevisionLetter();
    void showRevision(int version);
    void showVersionRecord(int version);
    void showClient(const reg::ClientRow &row, bool withNumber);
    void clientNumberTyped();
    void resultChosen();
    bool confirmRecordChange();
    void storeRecordInEstimate();
    PrintedRecord printedRecord();
    void closeRecordDialog();
    void fillLists();
    void recordQuotation(bool update);
    void recordVersion();
    void recordResult();
    void refused(const reg::Refusal &refusal);
    QWidget *boxOf(reg::Field field);
    reg::ClientRow frameClient() const;
    void setCurrency(QLabel *label, const QString &text);
    void buildGrid(const VariableValues &values);
    void showGrid();
    void gridEdited(int row, int column);
    StandardValues standardValues() const;
    QList<reg::ExtendedValue> extendedValues() const;
    double forcedSellingTotal();

    EstimateContext &m_estimate;
    EstimateRecord m_record;
    std::unique_ptr<reg::ManagementRegister> m_register;
    QString m_path;
    int m_state = 0;
    double m_virtualNumber = 0;
    int m_lastRevision = 0;
    int m_revisionShown = 0;
    bool m_baseLocked = false;
    bool m_withoutBase = false;
    bool m_canManageCustomers = true;
    bool m_closed = false;
    bool m_filling = false;
    bool m_offerForcedTotal = false;
    bool m_delayChanged = false; // the delayed date was edited: every store writes it into the register

    QTabWidget *m_tabs = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLineEdit *m_client[9] = {};
    QComboBox *m_sex = nullptr;
    QLineEdit *m_number = nullptr, *m_title = nullptr, *m_estimatedPrice = nullptr;
    QLineEdit *m_boundDate = nullptr, *m_boundTime = nullptr, *m_delayedDate = nullptr, *m_delayedTime = nullptr;
    QPlainTextEdit *m_comments = nullptr;
    QComboBox *m_projectKind = nullptr, *m_whoManage = nullptr, *m_whoQuote = nullptr;
    QLabel *m_currency[3] = {};
    QPushButton *m_chooseClient = nullptr, *m_copyQuotation = nullptr;
    QPushButton *m_addProjectKind = nullptr, *m_addWhoManage = nullptr, *m_addWhoQuote = nullptr;
    QLabel *m_letter = nullptr;
    QLabel *m_listLabels[3] = {}; // project kind, manager, quoter: named by the register
    QLineEdit *m_price = nullptr, *m_variantPrice[4] = {}, *m_variantText[4] = {};
    QLineEdit *m_emissionDate = nullptr, *m_emissionTime = nullptr, *m_chrono = nullptr;
    QPlainTextEdit *m_versionComments = nullptr, *m_lastComments = nullptr;
    QRadioButton *m_result[3] = {};
    QLineEdit *m_winPrice = nullptr, *m_awardDate = nullptr;
    QTableWidget *m_gridView = nullptr;
    std::unique_ptr<RecordGrid> m_grid;
    std::optional<ColumnDefinitions> m_definitions;
    bool m_hiddenRowsShown = false;
    QPushButton *m_print = nullptr, *m_previous = nullptr, *m_recordButton = nullptr, *m_update = nullptr, *m_next = nullptr,
                *m_close = nullptr;
};

} // namespace kz
