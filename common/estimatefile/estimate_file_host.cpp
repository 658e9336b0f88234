/*
 * Keeps one shared set of hooks and calls each one only if it is installed, so work on estimate
 * files runs with or without a main program. A busy scope saves the status text, then holds the
 * timer; its end undoes both.
 */
#include "estimate_file_host.h"

namespace kz {

EstimateFileHost &estimateFileHost()
{
    static EstimateFileHost host;
    return host;
}

void reportEstimateFileProgress(int percent)
{
    if (estimateFileHost().progress)
        estimateFileHost().progress(percent);
}

bool isEstimateOpenInProgramWindow(const QString &path)
{
    return estimateFileHost().isOpenInWindow && estimateFileHost().isOpenInWindow(path);
}

namespace {

void showStatus(const QString &text)
{
    if (estimateFileHost().showStatus)
        estimateFileHost().showStatus(text);
}

void holdTimer(bool held)
{
    if (estimateFileHost().holdTimer)
        estimateFileHost().holdTimer(held);
}

} // namespace

EstimateFileBusy::EstimateFileBusy(const QString &status)
    : m_previous(estimateFileHost().statusText ? estimateFileHost().statusText() : QString())
{
    holdTimer(true);
    if (!status.isEmpty())
        showStatus(status);
}

EstimateFileBusy::~EstimateFileBusy()
{
    // Runs even when no status was given, so a text shown by others during the scope is replaced
    // too.
    showStatus(m_previous);
    holdTimer(false);
}

} // namespace kz
