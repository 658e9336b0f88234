#pragma once
// The panel of the environment feed (`RefreshEnv`): the task whose lines
// the feed is reading, above the windows, without blocking them. The feed
// starts at once; the panel shows only when the feed lasts
// (kRefreshEnvDelay), and from then on its text follows the feed and the
// program's events are handled every kRefreshEnvPoll at most, so that a
// large estimate is not slowed by its own progress.

#include <QDialog>
#include <QElapsedTimer>

class QLabel;

namespace kz {

class EstimateContext;

inline constexpr int kRefreshEnvDelay = 300; // ms before the panel shows
inline constexpr int kRefreshEnvPoll = 40;   // ms between two event passes

class RefreshEnv : public QDialog
{
public:
    explicit RefreshEnv(EstimateContext &estimate, QWidget *parent = nullptr);

    // True when the next task is to be shown (the first one at once).
    bool due() const;
    // The task at tree position `position` into Label2, then the program's events.
    void showTask(int position);

    QLabel *Label2() const { return m_label2; }

    // A task's path as the panel shows it: trimmed and, past 80 characters,
    // its first 5, "..." and its last 72.
    static QString shortenedPath(const QString &path);

private:
    EstimateContext &m_estimate;
    QLabel *m_label2;
    QElapsedTimer m_started, m_lastPass;
    bool m_firstPassDone = false;
};

} // namespace kz
