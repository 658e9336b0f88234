// The group's Word text: a document kept in the group's row, written in the
// text window of the estimate windows; it follows the group into the lines
// of an estimate.

#include "group_attachment_windows.h"
#include "list_group_matrix.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QTableWidget>

namespace kz {

namespace {

// A stored text this short is no document: a new text is started.
constexpr int kSmallestWordText = 100;

} // namespace

GroupAttachmentWindows &groupAttachmentWindows()
{
    static GroupAttachmentWindows windows;
    return windows;
}

void ListGroupMatrix::OpenGroupWordText()
{
    const int row = m_list->currentRow();
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0 || row < 0 || row >= m_groups.size()) {
        QApplication::beep();
        return;
    }
    // An older library has no field for the text: the user may have it added.
    if (!m_database.hasDocumentField(GroupDocument::WordText) && !AddMissingGroupFields())
        return;
    if (!m_database.hasDocumentField(GroupDocument::WordText)) {
        showMessage(msg(2523) + QStringLiteral(" WinWord"), MessageIcon::Critical, msg(2506));
        return;
    }
    const GroupAttachmentWindows &windows = groupAttachmentWindows();
    Q_ASSERT_X(windows.editText, "group browser", "the text window is not installed");
    if (!windows.editText)
        return;
    if (RecordTheCurrentGroupShown())
        return;
    const qint32 index = m_shownGroupIndex;
    QByteArray stored = m_database.document(index, GroupDocument::WordText);
    if (stored.size() < kSmallestWordText)
        stored.clear();
    const QString caption = QStringLiteral("VAZUZIV V6 ") + msg(550) + QLatin1Char(' ') + m_groups[row].name;
    const std::optional<QByteArray> saved = windows.editText(caption, stored, this);
    if (!saved || *saved == stored)
        return;
    QString error;
    if (!m_database.setDocument(index, GroupDocument::WordText, *saved, error))
        showMessage(msg(2523) + QStringLiteral("\r\r") + error, MessageIcon::Critical, msg(2506));
    SetToolStates();
}

void ListGroupMatrix::KillGroupWordText()
{
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0) {
        QApplication::beep();
        return;
    }
    if (showMessage(msg(2130), MessageIcon::Question, msg(2132), MessageButtons::YesNo, 1) != MessageAnswer::Yes)
        return;
    QString error;
    if (!m_database.setDocument(m_shownGroupIndex, GroupDocument::WordText, {}, error) && !error.isEmpty())
        showMessage(msg(2523) + QStringLiteral("\r\r") + error, MessageIcon::Critical, msg(2506));
    SetToolStates();
}

bool ListGroupMatrix::hasWordText() const
{
    return m_shownGroupIndex > 0
           && m_database.document(m_shownGroupIndex, GroupDocument::WordText).size() >= kSmallestWordText;
}

} // namespace kz
