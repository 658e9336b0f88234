// Writing archives. libzip gathers the changes of an open archive and applies
// them all in zip_close(), which writes the new archive into a temporary file
// of the archive's folder and renames it over the old one; a failed or
// cancelled close removes the temporary file. The added file is read only
// then, through a file source, so its data stream and are never loaded whole.

#include "archive.h"
#include "archive_p.h"
#include "threaded_deflate.h"
#include "platform/sys/durable_files.h"

#include <QFileInfo>
#include <algorithm>

namespace kz::zip {

using detail::ArchiveHandle;

namespace {

constexpr int kLargestComment = 65535; // the comment length field has 16 bits

struct LibzipWriteError
{
    int libzipCode;
    WriteResult result;
};

constexpr LibzipWriteError kWriteErrors[] = {
    {ZIP_ER_NOENT, WriteResult::ArchiveMissing},
    {ZIP_ER_NOZIP, WriteResult::ArchiveInvalid},
    {ZIP_ER_INCONS, WriteResult::ArchiveInvalid},
    {ZIP_ER_EOF, WriteResult::ArchiveInvalid},
    {ZIP_ER_MULTIDISK, WriteResult::ArchiveInvalid},
    {ZIP_ER_MEMORY, WriteResult::OutOfMemory},
    {ZIP_ER_OPEN, WriteResult::ArchiveUnreadable},
    {ZIP_ER_READ, WriteResult::ArchiveUnreadable},
    {ZIP_ER_SEEK, WriteResult::ArchiveUnreadable},
    {ZIP_ER_TMPOPEN, WriteResult::ArchiveUnwritable},
    {ZIP_ER_WRITE, WriteResult::ArchiveUnwritable},
    {ZIP_ER_RENAME, WriteResult::ArchiveUnwritable},
    {ZIP_ER_CLOSE, WriteResult::ArchiveUnwritable},
    {ZIP_ER_RDONLY, WriteResult::ArchiveUnwritable},
    {ZIP_ER_CANCELLED, WriteResult::Cancelled},
};

WriteResult writeResultOf(int libzipCode)
{
    for (const LibzipWriteError &error : kWriteErrors) {
        if (error.libzipCode == libzipCode)
            return error.result;
    }
    return WriteResult::Other;
}

struct OpenedForWriting
{
    ArchiveHandle archive;
    WriteResult result = WriteResult::Ok;
};

OpenedForWriting openForWriting(const QString &archivePath, int flags)
{
    int error = 0;
    zip_t *archive = zip_open(detail::nativePath(archivePath).constData(), flags, &error);
    if (!archive)
        return {nullptr, writeResultOf(error)};
    return {ArchiveHandle(archive), WriteResult::Ok};
}

// The progress of zip_close() goes to the caller's callback; its answer is
// kept for libzip's cancel callback, which asks between blocks of data.
struct CloseProgress
{
    const Progress *progress = nullptr;
    bool cancelled = false;
};

void onCloseProgress(zip_t *, double fraction, void *state)
{
    auto *closeProgress = static_cast<CloseProgress *>(state);
    if (!(*closeProgress->progress)(qRound(fraction * 100)))
        closeProgress->cancelled = true;
}

int onCloseCancel(zip_t *, void *state)
{
    return static_cast<CloseProgress *>(state)->cancelled ? 1 : 0;
}

// libzip renames its temporary file over the archive without flushing it:
// the new archive and its folder are flushed as soon as it returns, and the
// suite writes the archives it replaces beside them, renamed into place by
// sys::renameDurably() once tested.
WriteResult closeArchive(const QString &archivePath, ArchiveHandle archive, const Progress &progress)
{
    CloseProgress state{&progress, false};
    if (progress) {
        zip_register_progress_callback_with_state(archive.get(), 0.01, onCloseProgress, nullptr, &state);
        zip_register_cancel_callback_with_state(archive.get(), onCloseCancel, nullptr, &state);
    }
    if (zip_close(archive.get()) == 0) {
        archive.release(); // zip_close() has freed it
        sys::syncFile(archivePath);
        sys::syncFolderOf(archivePath);
        return WriteResult::Ok;
    }
    if (state.cancelled)
        return WriteResult::Cancelled;
    return writeResultOf(detail::lastError(archive.get()));
}

// The file is read only when the archive is closed: check it first, so that
// its own faults are not taken for the archive's.
WriteResult checkFileToAdd(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists())
        return WriteResult::FileMissing;
    QFile file(filePath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return WriteResult::FileUnreadable;
    return WriteResult::Ok;
}

} // namespace

WriteResult addFile(const QString &archivePath, const QString &filePath, const Progress &progress, int level)
{
    if (const WriteResult checked = checkFileToAdd(filePath); checked != WriteResult::Ok)
        return checked;
    const QByteArray entryName = QFileInfo(filePath).fileName().toUtf8();
    // A new archive of one file is deflated on several threads.
    if (!QFileInfo::exists(archivePath)) {
        if (const std::optional<WriteResult> written = detail::writeNewArchiveThreaded(
                archivePath, filePath, entryName, std::clamp(level, 1, 9), progress)) {
            if (*written == WriteResult::Ok) {
                sys::syncFile(archivePath);
                sys::syncFolderOf(archivePath);
            }
            return *written;
        }
    }
    OpenedForWriting opened = openForWriting(archivePath, ZIP_CREATE);
    if (!opened.archive)
        return opened.result;
    zip_t *archive = opened.archive.get();
    zip_source_t *source = zip_source_file(archive, detail::nativePath(filePath).constData(), 0, 0);
    if (!source)
        return writeResultOf(detail::lastError(archive));
    const zip_int64_t index = zip_file_add(archive, entryName.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return writeResultOf(detail::lastError(archive));
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(std::clamp(level, 1, 9))) != 0)
        return writeResultOf(detail::lastError(archive));
    return closeArchive(archivePath, std::move(opened.archive), progress);
}

WriteResult setComment(const QString &archivePath, const QString &comment)
{
    if (!QFileInfo::exists(archivePath))
        return WriteResult::ArchiveMissing;
    const QByteArray bytes = comment.toUtf8();
    if (bytes.size() > kLargestComment)
        return WriteResult::CommentTooLong;
    OpenedForWriting opened = openForWriting(archivePath, 0);
    if (!opened.archive)
        return opened.result;
    // libzip deletes an archive that is closed without entries: never lose
    // the file for the sake of its comment.
    if (zip_get_num_entries(opened.archive.get(), 0) == 0)
        return WriteResult::ArchiveInvalid;
    if (zip_set_archive_comment(opened.archive.get(), bytes.isEmpty() ? nullptr : bytes.constData(),
                                zip_uint16_t(bytes.size()))
        != 0)
        return writeResultOf(detail::lastError(opened.archive.get()));
    return closeArchive(archivePath, std::move(opened.archive), {});
}

} // namespace kz::zip
