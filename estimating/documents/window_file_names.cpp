/*
 * Derives from the window registry the path under which each slot's estimate is known, and
 * compares that path with others or with the TEMP folder.
 */
#include "window_file_names.h"

#include "estimate_document.h"

#include "common/estimatefile/estimate_paths.h"
#include "estimating/estimate/window_registry.h"

namespace kz {

namespace {

// The user named between the first "{" and the following "}" of a file name.
QString sharingUser(const QString &name)
{
    // "Lycee{ martin }.DEV" gives "MARTIN"; a brace that is never closed gives an empty user.
    const qsizetype open = name.indexOf(QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : name.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        return {};
    return name.mid(open + 1, close - open - 1).trimmed().toUpper();
}

} // namespace

QString GetWindowFileName(int slot)
{
    if (slot < 0 || slot > EstimateWindows.upperBound())
        return {};
    const EstimateWindowSlot &entry = EstimateWindows[slot];
    const QString name = !entry.WindowArchivePath.isEmpty() && !entry.WindowFilePath.isEmpty()
                             ? entry.WindowArchivePath
                             : entry.WindowFilePath;
    // Asking for the active window's name also rewrites its sharing user, and empties it when the
    // name has no braces. The search below does this too as it passes that slot.
    if (slot == CurrentWindowIndex) {
        if (EstimateDocument *document = estimateDocument(slot))
            document->documentState().TheGlobalSharingUSER = sharingUser(name);
    }
    return name;
}

bool isEstimateOpenInWindow(const QString &path, int exceptSlot)
{
    for (int slot = 0; slot <= EstimateWindows.upperBound(); ++slot) {
        if (slot != exceptSlot && !GetWindowFileName(slot).isEmpty() && samePathText(GetWindowFileName(slot), path))
            return true;
    }
    return false;
}

bool IsEstimateInTempFolder()
{
    return isInTempFolder(GetWindowFileName(CurrentWindowIndex));
}

} // namespace kz
