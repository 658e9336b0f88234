#include "article_attachments.h"

#include "platform/zip/memory_archive.h"

namespace kz {

QByteArray unzippedArticleAttachment(const QByteArray &field)
{
    if (field.size() < kArticleAttachmentExtracted)
        return {};
    const std::optional<QList<zip::MemoryEntry>> entries = zip::unzipInMemory(field);
    if (!entries || entries->isEmpty())
        return field; // kept unzipped by an older version
    return entries->front().data;
}

std::optional<QByteArray> zippedArticleAttachment(const QString &name, const QByteArray &file)
{
    return zip::zipInMemory({zip::MemoryEntry{name, file}});
}

} // namespace kz
