#pragma once
// The attachments of a minute line: its text document ("WDMINFILE.DOC") and
// its calculation sheet ("XLMINFILE.VTS"), zipped together, byte for byte,
// into its attachment field DataTextString. Character 9 of the line's
// FreeField tells what the field holds:
//   " " nothing, "W" a document, "X" a sheet, "V" a sheet whose values feed
//   the line, "Z" a document and a sheet, "Y" a document and a feeding sheet.
// Everything here works on the field's value in memory; the file forms are
// for the windows that edit an attachment through a file.

#include "platform/db/value.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kz {

inline const QString kLineSheetEntry = QStringLiteral("XLMINFILE.VTS");
inline const QString kLineDocumentEntry = QStringLiteral("WDMINFILE.DOC");
constexpr int kAttachmentMark = 8;   // FreeField character 9
constexpr int kSheetReturnMark = 9;  // FreeField character 10

enum class AttachmentKind { Sheet, Document };

struct LineAttachments
{
    QByteArray sheet;     // empty: none
    QByteArray document;  // empty: none
};

// What the marker of `freeField` says the field holds.
bool markHoldsSheet(const QString &freeField);
bool markHoldsDocument(const QString &freeField);
// Whether the line's sheet feeds its values (marker "V" or "Y").
bool markSheetFeeds(const QString &freeField);

// The attachments of a field; nothing when the field holds no readable zip
// (an empty field holds no attachment: both empty).
std::optional<LineAttachments> readLineAttachments(const db::Value &field);

// A field and its FreeField after a change.
struct StoredAttachments
{
    db::Value field;
    QString freeField;
};

// The field holding `attachments` (Null when both are empty) and `freeField`
// with its marker set; `sheetFeeds`: the sheet's values feed the line.
// Nothing when the zip could not be made.
std::optional<StoredAttachments> storeLineAttachments(const LineAttachments &attachments, QString freeField,
                                                      bool sheetFeeds);

// StoreLineAttachment: the field with `bytes` as its sheet or document, the
// other attachment kept. `error` receives the text of a failure.
std::optional<StoredAttachments> StoreLineAttachment(const db::Value &field, const QString &freeField,
                                                     AttachmentKind kind, const QByteArray &bytes, bool sheetFeeds,
                                                     QString *error = nullptr);
// RemoveLineAttachment: the field without its sheet or document; nothing
// when it held none of that kind (`error` empty) or could not be rewritten.
std::optional<StoredAttachments> RemoveLineAttachment(const db::Value &field, const QString &freeField,
                                                      AttachmentKind kind, QString *error = nullptr);
// ExtractLineAttachment: the sheet or document of the field; nothing when
// it holds none (`error` empty) or cannot be read (`error` says why). A line
// whose FreeField character 4 is "T" (a line of a composed article) is refused.
std::optional<QByteArray> ExtractLineAttachment(const db::Value &field, const QString &freeField,
                                                AttachmentKind kind, QString *error = nullptr);

} // namespace kz
