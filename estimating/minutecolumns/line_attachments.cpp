/*
 * Packs a line's document and sheet into one zip and keeps the one-character marker in FreeField
 * in step with it. Storing and removing both unpack the old field, change one of the two byte
 * arrays and pack again, so the other attachment survives. Field and marker come back together and
 * must be saved together, because removing and extracting look at the marker before they open the
 * zip.
 */
#include "line_attachments.h"

#include "common/message_table.h"
#include "platform/zip/memory_archive.h"

namespace kz {

namespace {

// A FreeField shorter than nine characters reads as a blank marker, so the line counts as having
// no attachment.
QChar markOf(const QString &freeField)
{
    return freeField.size() > kAttachmentMark ? freeField.at(kAttachmentMark) : QLatin1Char(' ');
}

// feeds counts only with a sheet: a document alone gives "W" whatever its value.
QChar markFor(bool sheet, bool document, bool feeds)
{
    if (sheet && document)
        return QLatin1Char(feeds ? 'Y' : 'Z');
    if (sheet)
        return QLatin1Char(feeds ? 'V' : 'X');
    return QLatin1Char(document ? 'W' : ' ');
}

// Padding to ten characters makes index 8 exist in a short FreeField; a longer one is not cut, and
// the other characters stay as they were.
QString withMark(QString freeField, QChar mark)
{
    freeField = freeField.leftJustified(10, QLatin1Char(' '));
    freeField[kAttachmentMark] = mark;
    return freeField;
}

bool refused(const QString &freeField)
{
    return freeField.size() > 3 && freeField.at(3) == QLatin1Char('T');
}

} // namespace

bool markHoldsSheet(const QString &freeField)
{
    const QChar mark = markOf(freeField);
    return mark == QLatin1Char('X') || mark == QLatin1Char('V') || mark == QLatin1Char('Y') || mark == QLatin1Char('Z');
}

bool markHoldsDocument(const QString &freeField)
{
    const QChar mark = markOf(freeField);
    return mark == QLatin1Char('W') || mark == QLatin1Char('Y') || mark == QLatin1Char('Z');
}

bool markSheetFeeds(const QString &freeField)
{
    const QChar mark = markOf(freeField);
    return mark == QLatin1Char('V') || mark == QLatin1Char('Y');
}

// Keeps two cases apart: an empty field gives two empty arrays, a field that does not unzip gives
// nullopt. Entry names match without regard to case, and entries with other names are ignored.
std::optional<LineAttachments> readLineAttachments(const db::Value &field)
{
    const QByteArray bytes = field.toByteArray();
    if (bytes.isEmpty())
        return LineAttachments{};
    const std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(bytes);
    if (!entries)
        return std::nullopt;
    LineAttachments attachments;
    for (const zip::MemoryEntry &entry : *entries) {
        if (entry.name.compare(kLineSheetEntry, Qt::CaseInsensitive) == 0)
            attachments.sheet = entry.data;
        else if (entry.name.compare(kLineDocumentEntry, Qt::CaseInsensitive) == 0)
            attachments.document = entry.data;
    }
    return attachments;
}

std::optional<StoredAttachments> storeLineAttachments(const LineAttachments &attachments, QString freeField,
                                                      bool sheetFeeds)
{
    const bool sheet = !attachments.sheet.isEmpty(), document = !attachments.document.isEmpty();
    StoredAttachments stored;
    // The marker follows the bytes: sheetFeeds is dropped when there is no sheet, so no feeding
    // marker outlives its sheet.
    stored.freeField = withMark(std::move(freeField), markFor(sheet, document, sheet && sheetFeeds));
    if (!sheet && !document)
        return stored; // Null field
    QList<zip::MemoryEntry> entries;
    if (document)
        entries.push_back({kLineDocumentEntry, attachments.document});
    if (sheet)
        entries.push_back({kLineSheetEntry, attachments.sheet});
    const std::optional<QByteArray> zipped = zip::zipInMemory(entries);
    if (!zipped)
        return std::nullopt;
    stored.field = *zipped;
    return stored;
}

// Empty bytes act as a removal of that kind. error is written only on failure, so the caller
// starts it empty.
std::optional<StoredAttachments> StoreLineAttachment(const db::Value &field, const QString &freeField,
                                                     AttachmentKind kind, const QByteArray &bytes, bool sheetFeeds,
                                                     QString *error)
{
    std::optional<LineAttachments> attachments = readLineAttachments(field);
    // An unreadable field loses nothing it could still give: only what is stored now is kept.
    if (!attachments)
        attachments = LineAttachments{};
    (kind == AttachmentKind::Sheet ? attachments->sheet : attachments->document) = bytes;
    // A new sheet brings its own feeding flag; storing a document ignores sheetFeeds and takes the
    // flag from the old marker, so "V" becomes "Y" and "X" becomes "Z".
    const bool feeds = kind == AttachmentKind::Sheet ? sheetFeeds : markSheetFeeds(freeField);
    std::optional<StoredAttachments> stored = storeLineAttachments(*attachments, freeField, feeds);
    if (!stored && error)
        *error = QStringLiteral("zip error");
    return stored;
}

std::optional<StoredAttachments> RemoveLineAttachment(const db::Value &field, const QString &freeField,
                                                      AttachmentKind kind, QString *error)
{
    if (error)
        error->clear();
    // The marker decides, not the zip: with a blank marker the field is not even opened.
    const bool holds = kind == AttachmentKind::Sheet ? markHoldsSheet(freeField) : markHoldsDocument(freeField);
    if (!holds)
        return std::nullopt;
    std::optional<LineAttachments> attachments = readLineAttachments(field);
    if (!attachments) {
        // Nothing of the other kind can be kept from an unreadable field.
        attachments = LineAttachments{};
    }
    (kind == AttachmentKind::Sheet ? attachments->sheet : attachments->document).clear();
    std::optional<StoredAttachments> stored = storeLineAttachments(*attachments, freeField, markSheetFeeds(freeField));
    if (!stored && error)
        *error = QStringLiteral("zip error");
    return stored;
}

std::optional<QByteArray> ExtractLineAttachment(const db::Value &field, const QString &freeField,
                                                AttachmentKind kind, QString *error)
{
    if (error)
        error->clear();
    // Comes before the marker test, so a refused line reports message 3310 even when its marker is
    // blank.
    if (refused(freeField)) {
        if (error)
            *error = msg(3310);
        return std::nullopt;
    }
    const bool holds = kind == AttachmentKind::Sheet ? markHoldsSheet(freeField) : markHoldsDocument(freeField);
    if (!holds)
        return std::nullopt;
    const std::optional<LineAttachments> attachments = readLineAttachments(field);
    if (!attachments) {
        if (error)
            *error = msg(3310);
        return std::nullopt;
    }
    const QByteArray &bytes = kind == AttachmentKind::Sheet ? attachments->sheet : attachments->document;
    // The marker promised this kind but the zip has no such entry, or an empty one; unlike a blank
    // marker, that is an error.
    if (bytes.isEmpty()) {
        if (error)
            *error = msg(3310);
        return std::nullopt;
    }
    return bytes;
}

} // namespace kz
