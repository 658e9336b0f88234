#pragma once
// The dialogs of the main program over the copies of estimates kept under the
// estimates root: CacheContents (the cache, recovery and last-save folders on
// three tabs: delete a copy, empty a folder, save a copy as an estimate),
// AdvancedCache (where estimates live, how many dated copies are kept, when
// the database browsers disconnect) and the recovery notice shown while an
// estimate left open by an interrupted run is taken up.

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kz {

class CacheContents : public QDialog
{
    Q_OBJECT
public:
    explicit CacheContents(QWidget *owner);

    enum Tab { CacheTab = 0, RecoveryTab = 1, LastSaveTab = 2 };

    // Fills the three lists (the timer does it 250 ms after the loading, and
    // every command again); closes the dialog when a folder is missing or
    // when all three are empty.
    void Timer1_Timer();
    // The buttons, on the tab shown.
    void deleteSelected();
    void emptyFolder();
    void saveACopy();

    QTabWidget *tabs() const { return m_tabs; }
    QListWidget *list(Tab tab) const;
    QStringList entries(Tab tab) const;
    // Shows `tab` and selects its entry `row`.
    void select(Tab tab, int row);

private:
    QString folderOf(int tab) const;
    QString selectedEntry() const;
    QString fileOfEntry(int tab, const QString &entry) const;
    void enableControls(bool enabled);

    QTabWidget *m_tabs = nullptr;
    QListWidget *m_lists[3] = {};
    QLabel *m_labels[3] = {};
    QPushButton *m_delete = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_empty = nullptr;
    QPushButton *m_close = nullptr;
    QTimer m_timer1;
    int m_deletedPosition = -1;
};

class AdvancedCache : public QDialog
{
    Q_OBJECT
public:
    explicit AdvancedCache(QWidget *owner);

    // Fills the places for the estimates root: each fixed drive's root and
    // per-user root, then the data folder.
    void sListAllDrives();
    // The buttons: write and close, default values.
    void writeAndClose();
    void defaults();

    QComboBox *places() const { return m_places; }
    QComboBox *delays() const { return m_delays; }
    QLineEdit *copiesKept() const { return m_copies; }

private:
    QComboBox *m_places = nullptr;
    QComboBox *m_delays = nullptr;
    QLineEdit *m_copies = nullptr;
};

// The three options of the repair of an estimate.
class RepairMe : public QDialog
{
    Q_OBJECT
public:
    explicit RepairMe(QWidget *owner);

    QCheckBox *option(int number) const; // 1 to 3
    bool dropQuotationSheet() const;
    bool dropEnvironment() const;
    bool exportEnvironment() const;

private:
    QCheckBox *m_options[3] = {};
};

// The seconds of each entry of the browsers' inactivity delay, and the entry
// a stored delay shows.
int browserDelaySeconds(int index);
int browserDelayIndex(int seconds);

// The panel of the conversion of the task texts of an older estimate: shows
// `progress` on its second line; an empty text closes it.
void showTextConversionProgress(QWidget *owner, const QString &progress);

// The notice shown while a working copy left by an interrupted run is taken
// up; it goes away by itself.
void showRecoveryNotice(QWidget *owner);

} // namespace kz
