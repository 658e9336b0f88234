#pragma once
// The private copy of another estimate that a program reads without touching
// the estimate itself: copied (or unzipped) into the cache folder under a
// private name, checked and upgraded when it comes from an older release.

#include <QString>

namespace kz {

// A private copy of the source, read-only to everybody but the load; removed
// when the object goes.
class SourceCopy
{
public:
    // Copies (or unzips) `chosen` into `folder` (empty: the cache folder) and
    // prepares the copy (an older release is upgraded, another language or a
    // newer release is refused with its message). Empty path() on failure
    // (told to the user). A caller that reads a copy while working copies
    // may be opened beside it gives a private folder of its own.
    explicit SourceCopy(const QString &chosen, const QString &folder = QString());
    ~SourceCopy();
    SourceCopy(const SourceCopy &) = delete;
    SourceCopy &operator=(const SourceCopy &) = delete;

    QString path() const { return m_path; }
    QString chosen() const { return m_chosen; }

private:
    QString m_chosen;
    QString m_path;
};

} // namespace kz
