#pragma once
// The window the group browser edits a group's Word text in: the text window
// of the estimate windows' lines, installed where the program is composed.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kz {

struct GroupAttachmentWindows
{
    // Shows the text window (modal) on `document`, a ".docx"; empty: a new
    // text. The new ".docx" when the user saved a changed text; nothing
    // otherwise (the user told when the document cannot be read).
    std::function<std::optional<QByteArray>(const QString &caption, const QByteArray &document, QWidget *parent)>
        editText;
};

GroupAttachmentWindows &groupAttachmentWindows();

} // namespace kz
