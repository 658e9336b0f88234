// The attachments kept in a minute line's field (its text document and its
// calculation sheet zipped together), as the estimate windows read them: the
// field unzipped, each attachment extracted, the sheet read as a workbook,
// an attachment replaced and removed. Any field is either refused (message
// 3310) or read, never a crash; what is stored reads back the same.
//
// An input may spell the zip out: entries introduced by a line
// "@@@ <entry name>", each entry's bytes up to the next such line; the target
// zips them afresh, checksums right. Any other input is the field itself.
#include "estimating/minutecolumns/line_attachments.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/messages.h"
#include "fuzz/spelled_package.h"
#include "platform/sheet/workbook.h"

using namespace kz;
using namespace kz::fuzz;

namespace {

QByteArray fieldOf(const QByteArray &input)
{
    if (!input.startsWith(kPartMark))
        return input;
    return zip::zipInMemory(spelledParts(input, 16)).value_or(QByteArray());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    loadMessages();
    const db::Value field(fieldOf(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    // The field as a line holding both attachments, the sheet feeding it.
    const QString freeField = QStringLiteral("        Y ");
    QString error;
    const std::optional<QByteArray> sheet = ExtractLineAttachment(field, freeField, AttachmentKind::Sheet, &error);
    KZ_FUZZ_CHECK(sheet || !error.isEmpty());
    const std::optional<QByteArray> document = ExtractLineAttachment(field, freeField, AttachmentKind::Document, &error);
    if (sheet) {
        // The calculation sheet window opens the sheet from a file.
        const QString path = scratchFolder() + QStringLiteral("XLMINFILE.VTS");
        writeFile(path, *sheet);
        sheet::Workbook book;
        if (book.read(path) == sheet::SheetError::None)
            book.recalcAll();
    }

    // A new document stored beside what the field holds, then taken away again.
    const QByteArray text = QByteArrayLiteral("{\\rtf1 Pose en goulotte}");
    const std::optional<StoredAttachments> stored =
        StoreLineAttachment(field, freeField, AttachmentKind::Document, text, true, &error);
    KZ_FUZZ_CHECK(stored.has_value());
    KZ_FUZZ_CHECK(ExtractLineAttachment(stored->field, stored->freeField, AttachmentKind::Document) == text);
    if (sheet)
        KZ_FUZZ_CHECK(ExtractLineAttachment(stored->field, stored->freeField, AttachmentKind::Sheet) == sheet);
    const std::optional<StoredAttachments> removed =
        RemoveLineAttachment(stored->field, stored->freeField, AttachmentKind::Document, &error);
    KZ_FUZZ_CHECK(removed.has_value());
    KZ_FUZZ_CHECK(!ExtractLineAttachment(removed->field, removed->freeField, AttachmentKind::Document));
    (void)document;
    return 0;
}
