#pragma once
// The attachments an article keeps in its record: a text (DataTextString)
// and a calculation sheet (SpreadSheet), each zipped as the one file of a
// small archive. Records written by older versions may hold the file itself.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kz {

// From this many bytes a field holds an attachment worth opening; below,
// the article starts a new text or an empty sheet.
inline constexpr int kArticleAttachmentExtracted = 10;

// The file an attachment field holds: the archive's one file, or the field
// itself when it is no archive. Empty below the threshold.
QByteArray unzippedArticleAttachment(const QByteArray &field);
// The field's bytes for `file`, zipped under `name`; nothing when the archive
// could not be made.
std::optional<QByteArray> zippedArticleAttachment(const QString &name, const QByteArray &file);

} // namespace kz
