#pragma once
// The merge of a downloaded article database into a local one.
//
// Update mode (the target is a copy of the newest local version): every
// downloaded article with a reference updates the local article of the same
// reference (trimmed, any case) or is added; local articles the download
// did not match are deleted; supply kind, work time and kind of work of the
// matched ones are kept. Fresh mode (the target was just created): every
// downloaded article is added. The header's first 16 fields come from the
// download. All of it is one transaction; the target is compacted after.
//
// The target is a working copy that the caller renames into place: a
// failure leaves it half done, never the local bases.

#include <QString>

#include <functional>

namespace kz::download {

struct MergeHooks
{
    std::function<void(const QString &line)> log;  // one line, without its line break
    std::function<void(int percent)> progress;
    void logLine(const QString &line) const
    {
        if (log)
            log(line);
    }
};

struct MergeResult
{
    bool failed = false;
    QString error;        // empty on success
    int added = 0;
    int updated = 0;
    int deleted = 0;
};

MergeResult mergeDownloadedBase(const QString &sourcePath, const QString &targetPath, bool updateMode,
                                const MergeHooks &hooks = {});

} // namespace kz::download
