#pragma once
// The window of the ASCII stage, ASCIIEvolution: a small topmost dialog
// that builds the stage of the converter's source half a second after it
// shows, counts the records as they are written and lets the user cancel;
// and the chooser ListTables through which the build asks which sheet,
// table or data source to read.

#include "maintenance/core/ascii_stage.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace kz::maint {

class AsciiStageWindow : public QDialog, private StageObserver
{
    Q_OBJECT
public:
    AsciiStageWindow(const StageRequest &request, int previousRecordLength, QWidget *parent = nullptr);

    const StageOutcome &outcome() const { return m_outcome; }
    bool running() const { return m_running; }
    QPushButton &cancelButton() { return *m_cancel; }
    QLabel &counter() { return *m_counter; }

protected:
    void reject() override;

private:
    void run();
    bool progress(int records) override;
    int choose(Choice what, const QStringList &entries) override;
    void warn(const QString &text) override;
    void inform(const QString &text) override;

    StageRequest m_request;
    int m_previousRecordLength;
    StageOutcome m_outcome;
    QLabel *m_counter = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_started = false;
    bool m_running = false;
    bool m_cancelRequested = false;
    qint64 m_lastEvents = 0;
};

// Shows the stage window modally over `parent` and returns what the build
// gave (failed when the window was closed before it ran).
StageOutcome runAsciiStageWindow(const StageRequest &request, int previousRecordLength, QWidget *parent);

// ListTables: the entries in a list, confirmed or cancelled. itemSelected()
// is the chosen position as two digits ("00", "01"...), "-01" when confirmed
// without a choice, empty when cancelled.
class TableChooser : public QDialog
{
    Q_OBJECT
public:
    TableChooser(const QString &caption, const QStringList &entries, QWidget *parent = nullptr);
    const QString &itemSelected() const { return m_itemSelected; }
    QListWidget &list() { return *m_list; }
    QPushButton &okButton() { return *m_ok; }

private:
    QListWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QString m_itemSelected;
};

} // namespace kz::maint
