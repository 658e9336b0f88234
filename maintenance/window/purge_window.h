#pragma once
// The duplicate purge window KillBase: each pass of the purge over the
// previous database (one per must-match field), its progress and the number
// of articles found, then the question whether they go. Nothing is written
// here: the run leaves the marked articles out of its merge, so that a
// cancelled run finds the previous database whole.

#include "maintenance/core/article_merge.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kz::maint {

class PurgeWindow : public QDialog
{
    Q_OBJECT
public:
    PurgeWindow(const QString &databasePath, const MergeFlags &flags, QWidget *parent = nullptr);

    // True when the purge was cancelled (by the user, by the answer to the
    // question, or because the database could not be read).
    bool purgeCancelled() const { return m_cancelled; }
    int markedCount() const { return m_marked; }
    QPushButton &cancelButton() { return *m_cancel; }

protected:
    void reject() override;

private:
    void run();

    QString m_path;
    MergeFlags m_flags;
    bool m_cancelRequested = false;
    bool m_cancelled = true;
    bool m_running = false;
    int m_marked = 0;
    QLabel *m_pass = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kz::maint
