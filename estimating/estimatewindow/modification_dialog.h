#pragma once
// ModifAuto: the dialog in which the user composes a modification request
// (picking words from the condition, field and verb lists and the operator
// buttons, or typing), chooses the task branch it applies to (the task
// picker Poste2), saves it to or opens it from a request file, and runs it
// over the minute lines (RunModifRequest). While a run goes the
// progress panel replaces the composing one: its button stops the run, then
// closes the panel once the counters were read; the dialog cannot be closed
// meanwhile.
//
// ModifAutomatique is the command: the dialog preset on a task, then, when a
// request ran, the window following what it changed.

#include "estimating/minute/modification_run.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace kz {

class EstimateContext;

// The task picker: the estimate's tasks as an unfolded outline; the chosen
// task's code and the text that names it as a target.
class Poste2 : public QDialog
{
    Q_OBJECT
public:
    Poste2(EstimateContext &estimate, QWidget *parent = nullptr);
    QTreeWidget &outline() { return *m_outline; }
    // Chooses the selected item.
    void choose();
    QString chosenCode() const { return m_code; }
    QString chosenText() const { return m_text; }

private:
    EstimateContext &m_estimate;
    QTreeWidget *m_outline = nullptr;
    QString m_code, m_text;
};

// The price databases of the current database folder, several chosen.
class GetMultiBases : public QDialog
{
    Q_OBJECT
public:
    explicit GetMultiBases(QWidget *parent = nullptr);
    QListWidget &databaseList() { return *m_list; }
    // The chosen file names, each followed by " ; ".
    QString answer() const;

private:
    QListWidget *m_list = nullptr;
};

class ModifAuto : public QDialog, private ModificationRunDisplay
{
    Q_OBJECT
public:
    // The preset: the request, the target task's code and the text naming it.
    ModifAuto(EstimateContext &estimate, const QString &request, const QString &targetCode,
              const QString &targetText, QWidget *parent = nullptr);
    // Over the articles of price databases: the browser's database
    // (`browserDatabase`, its full path) as the first target;
    // `priceRestricted` when the user's rights there are "RWEP" (everything
    // but prices, currencies and discounts).
    ModifAuto(const QString &browserDatabase, bool priceRestricted, QWidget *parent = nullptr);

    // A selection of lines written into a new article database: the
    // request is made of conditions only.
    void setSelectionMode();

    QPlainTextEdit &requestBox() { return *m_request; }
    QLineEdit &targetBox() { return *m_target; }
    // The buttons by their index (0 target, 1 conditions, 2 fields, 3 verbs,
    // 5 run, 6 open, 7 save, 8 close), the operator buttons, the lists.
    QPushButton &button(int index) { return *m_buttons[size_t(index)]; }
    QPushButton &operatorButton(int index) { return *m_operators[size_t(index)]; }
    QListWidget &conditionList() { return *m_lists[0]; }
    QListWidget &fieldList() { return *m_lists[1]; }
    QListWidget &verbList() { return *m_lists[2]; }
    // The progress panel: its button, the result label and a clause counter.
    QPushButton &stopButton() { return *m_stop; }
    QString resultText() const;
    QString clauseCounter(int clause) const;
    bool requestHasRun() const { return m_requestHasRun; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showList(int list);
    void hideLists();
    void pick(QListWidgetItem *item);
    void insertText(const QString &text);
    void chooseTarget();
    void saveRequest();
    void openRequest();
    void run();
    void build(const QString &request, const QString &targetText);
    void showRunPanel(bool shown);
    void startRunPanel();
    void finishRunPanel(bool stopped);

    void showTask(const QString &path) override;
    void showExamined(int lines) override;
    void showClauseCount(int clause, int count) override;
    bool stopRequested() override { return m_stopRequested; }

    void runOverDatabases(const CompiledRequest &firstCompiled);
    void updateLinesFromDatabases();
    QString &sharedRequestFile();

    EstimateContext *m_estimate = nullptr; // none over price databases
    bool m_databaseMode = false;
    bool m_selectionMode = false;
    void runSelection(const CompiledRequest &compiled);
    bool m_priceRestricted = false;
    QString m_browserDatabase;
    QString m_targetCode;
    QList<RequestField> m_fields;
    QLineEdit *m_target = nullptr;
    QPlainTextEdit *m_request = nullptr;
    QLabel *m_fileLabel = nullptr;
    std::array<QPushButton *, 9> m_buttons{};
    std::array<QPushButton *, 6> m_operators{};
    std::array<QListWidget *, 3> m_lists{};
    QWidget *m_composing = nullptr;
    QWidget *m_running = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_task = nullptr;
    QLabel *m_examined = nullptr;
    QLabel *m_state = nullptr;
    std::array<QLabel *, 21> m_counters{};
    bool m_running_ = false;     // the progress panel is shown
    bool m_stopRequested = false;
    bool m_closeRequested = false;
    bool m_requestHasRun = false;
};

// The command: the dialog preset with `request` on the task `taskCode`
// (named by the window's caption `windowCaption`), then the window's minute
// following a run. With the cursor's view outside M, the offered save comes first.
void ModifAutomatique(EstimateContext &estimate, const QString &request, const QString &taskCode,
                      const QString &windowCaption);

// "Générer une base spécifique" (views A and B): the dialog in selection
// mode; the lines meeting its conditions go into a new article database.
void ModifAutoForSelection(EstimateContext &estimate);

// The request tool of the article browser: the dialog over its database.
void ModifAutoOverDatabases(const QString &browserDatabase, bool priceRestricted, QWidget *parent);

} // namespace kz
