#include "document_host.h"

namespace kz {

DocumentHost &documentHost()
{
    static DocumentHost host;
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
