#pragma once
// Small zip archives held in memory: the attachments kept in a database
// field (a few named files zipped together). The bytes written are a plain
// zip any archiver reads; reading refuses what is no zip, and entries whose
// names would leave a folder.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kz::zip {

struct MemoryEntry
{
    QString name;
    QByteArray data;
};

// The entries zipped (deflated at level 6), in this order; nothing when the
// archive could not be made.
std::optional<QByteArray> zipInMemory(const QList<MemoryEntry> &entries);
// The entries of a zip held in `bytes`; nothing when it is no readable zip.
std::optional<QList<MemoryEntry>> unzipInMemory(const QByteArray &bytes);

} // namespace kz::zip
