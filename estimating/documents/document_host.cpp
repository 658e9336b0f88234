/*
 * Gives the document code one shared set of callbacks to the program around it, and passes the
 * estimate files' status, timer, progress and window queries on to them. The first call of
 * `documentHost` installs that forwarding. A callback that is not set makes its call do nothing,
 * or return an empty text.
 */
#include "document_host.h"

#include "window_file_names.h"

#include "common/estimatefile/estimate_file_host.h"

namespace kz {

DocumentHost &documentHost()
{
    static DocumentHost host;
    // The estimate files report to this program's status line and progress
    // bar, hold its timer and see its windows from the first use of the
    // documents on.
    static const bool filesHooked = [] {
        estimateFileHost().showStatus = [](const QString &text) { showDocumentStatus(text); };
        estimateFileHost().statusText = [] { return documentStatusText(); };
        estimateFileHost().holdTimer = [](bool held) { holdDocumentTimer(held); };
        estimateFileHost().progress = [](int percent) {
            // Looked up at each report, so a callback set or replaced later takes effect.
            if (documentHost().progress)
                documentHost().progress(percent);
        };
        estimateFileHost().isOpenInWindow = [](const QString &path) { return isEstimateOpenInWindow(path); };
        return true;
    }();
    (void)filesHooked;
    return host;
}

void showDocumentStatus(const QString &text)
{
    if (documentHost().showStatus)
        documentHost().showStatus(text);
}

QString documentStatusText()
{
    return documentHost().statusText ? documentHost().statusText() : QString();
}

void holdDocumentTimer(bool held)
{
    if (documentHost().holdTimer)
        documentHost().holdTimer(held);
}

// The old text is read in the initialiser, before the new one replaces it, so the destructor can
// put it back.
StatusAndTimerHold::StatusAndTimerHold(const QString &status) : m_previous(documentStatusText())
{
    holdDocumentTimer(true);
    if (!status.isEmpty())
        showDocumentStatus(status);
}

StatusAndTimerHold::~StatusAndTimerHold()
{
    showDocumentStatus(m_previous);
    holdDocumentTimer(false);
}

void refreshDocumentCommandBar()
{
    if (documentHost().refreshCommandBar)
        documentHost().refreshCommandBar();
}

} // namespace kz
