// The archive reader and extractor: any bytes as an archive are listed, tested
// and extracted; nothing is ever written outside the extraction folder,
// whatever the entries' names.
#include "fuzz/fuzz_support.h"
#include "platform/zip/archive.h"

#include <QDirIterator>

using namespace kz::fuzz;

namespace {

// Every file and folder under `folder`, recursively.
QStringList everythingUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = scratchFolder() + QStringLiteral("archive/");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("out/inner"));
    const QString archive = root + QStringLiteral("input.zip");
    writeFile(archive, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList before = everythingUnder(root);

    QList<kz::zip::Entry> entries;
    kz::zip::listEntries(archive, &entries);
    QString comment;
    kz::zip::readComment(archive, &comment);
    kz::zip::testArchive(archive);
    qint64 total = 0;
    for (const kz::zip::Entry &entry : entries)
        total += std::max<qint64>(entry.size, 0);
    if (total > 8 * 1024 * 1024) // extraction of a bomb measures the disk, not the code
        return 0;
    const QString target = root + QStringLiteral("out/inner/");
    kz::zip::extractAll(archive, target);
    for (int index = 0; index < std::min<int>(int(entries.size()), 8); ++index)
        kz::zip::extractEntry(archive, index, target + QStringLiteral("one"));
    kz::zip::extractMatching(archive, QStringLiteral("*.*"), target + QStringLiteral("matched"));

    // Only the extraction folder may have gained files.
    for (const QString &path : everythingUnder(root))
        KZ_FUZZ_CHECK(before.contains(path) || path.startsWith(target));
    return 0;
}
