#pragma once
// The lock an open estimate holds on its user-facing file (the archive or the
// plain database) for as long as its window is open, so that no other window,
// program of the suite or user on a shared folder opens or replaces the same
// estimate meanwhile. It is an advisory lock (flock) on the file itself: every
// program of the suite asks estimateFileIsLocked before it opens an estimate
// file. The lock ends with the window, with release(), or with the process.
//
// A lock belongs to one open file: when saving puts a new file in place, the
// lock is released before and taken again on the new file afterwards.

#include <QString>

namespace kz {

class EstimateFileLock
{
public:
    EstimateFileLock() = default;
    ~EstimateFileLock() { release(); }
    EstimateFileLock(const EstimateFileLock &) = delete;
    EstimateFileLock &operator=(const EstimateFileLock &) = delete;

    // Takes the lock; false when the file cannot be opened or another holder
    // has it (nothing is held then).
    bool lock(const QString &path);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

// Whether some window or program holds the lock of the estimate file `path`.
bool estimateFileIsLocked(const QString &path);

} // namespace kz
