#pragma once
// Sharing an estimate out among the owners of its tasks. Every task may name
// an owner (column 41 of the tree sheet). The dialog shows or hides that
// column, sends an owner a copy of the estimate file named after him
// ("Villa {Paul}.dvz" beside "Villa.dvz") and takes back from such a copy
// the minutes of the owner's tasks. Once a copy is out, the estimate's
// structure is locked, so master and copies keep the same tasks in the same
// order; taking back checks that order and stops at the first difference.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace kz {

class EstimateContext;

namespace sheet {
class Workbook;
}

// The owner a task's stored owner text names: the text before a share mark
// "[\", trimmed and in upper case.
QString ownerOfTask(const QString &storedOwner);

// The owners found in column 41 of the tree sheet (rows 3 to the last used),
// trimmed, upper case, each once, at most 101, sorted.
QStringList ShareOwners(const sheet::Workbook &book);

// The name of an owner's copy of the estimate file `estimateFile`: its name
// without extension, a blank, the owner in upper case between braces and
// ".dvz", in the estimate's folder.
QString OwnerCopyPath(const QString &estimateFile, const QString &owner);
// The same name as the dialog gives a copy it writes: the file name in proper case.
QString NewOwnerCopyPath(const QString &estimateFile, const QString &owner);

// Taking back the minutes of `owner`'s leaf tasks from the estimate file
// `source` (an archive or a database). `progress` is told each task taken.
// The task lists are compared whole first, then every minute is taken in
// one transaction. Returns the number of tasks taken back, or -1 when
// nothing could be read, the tasks of the copy are not the estimate's or a
// write failed (told to the user): then the estimate is left as it was.
int TakeBackOwnerMinutes(EstimateContext &estimate, const QString &owner, const QString &source,
                         const std::function<void(const QString &label)> &progress = {});

class Sharing : public QDialog
{
    Q_OBJECT
public:
    explicit Sharing(EstimateContext &estimate, QWidget *parent = nullptr);
    ~Sharing() override;

    QCheckBox *showColumns() const { return m_show; }
    QListWidget *owners() const { return m_owners; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *takeBackButton() const { return m_takeBack; }
    QPushButton *closeButton() const { return m_close; }
    // Whether the list has been filled and the controls enabled.
    bool isReady() const { return m_ready; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void fill();
    void ownerSelected();
    void showColumnsClicked(bool shown);
    void sendCopy();
    void takeBack();
    void setWorking(bool working, const QString &text = {});
    QString selectedOwner() const;
    bool saveFirst(int question, bool withCancel);

    EstimateContext &m_estimate;
    QGroupBox *m_showFrame = nullptr, *m_commandsFrame = nullptr, *m_ownersFrame = nullptr, *m_progress = nullptr;
    QCheckBox *m_show = nullptr;
    QPushButton *m_send = nullptr, *m_takeBack = nullptr, *m_close = nullptr;
    QListWidget *m_owners = nullptr;
    QLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
    bool m_loading = true;
    bool m_ready = false;
    bool m_savedByDialog = false;
    bool m_cursorOverridden = false;
};

// The tool ID_Partage, in view A.
void registerSharingCommands();

} // namespace kz
