#pragma once
// The estimate archive and its working copy. An estimate is kept on disk as a
// zip archive (".DVZ") whose entry 0 is its database (".DEV") and whose
// optional entry 1 is the ".BAK" safety copy of that database; the archive's
// comment holds the path of the working copy in the cache folder while the
// estimate is open. Nobody works on the archive itself: opening unzips the
// database into the cache folder, the estimate window works on that copy, and
// saving zips it back.
//
// Guarantees:
// - A new archive is written beside the old one, tested, and only then renamed
//   over it: a failed or unverified zip leaves the old archive (or none) as it
//   was, and the source database is deleted only after a passed test.
// - A failed unzip removes the file it extracted and never touches the archive.
// - A recorded working-copy path is returned only when it names an existing
//   file directly inside the cache folder; anything else reads as empty.
// - Every failure of ZipOrUnzipEstimate has been shown to the user when it
//   returns false; the readers and writers of the recorded path show nothing.

#include <QString>

namespace kz {

enum class ArchiveMode {
    Beside,         // unzip: entry 0 beside the archive, plus a ".BAK"; zip: the ".DEV" (and ".BAK") into base + ".DVZ", then both deleted
    DezipInCache,   // unzip: entry 0 into the cache folder as B + ".DEV"
    KillArchive,    // unzip: entry 0 beside the archive, entry 1 over an existing ".BAK", then the archive deleted
    ZipCurrentFile, // zip: the working copy into the given archive, tested; nothing deleted
};

// Zips when `devPath` ends with ".DEV", else unzips `dvzPath`. True on
// success (an unzip of a path that is not a ".DVZ" does nothing and succeeds).
bool ZipOrUnzipEstimate(const QString &devPath, const QString &dvzPath, ArchiveMode mode);

// The comment of an archive: empty on success, else message 2536 followed by
// the zip layer's code.
QString AddCommentToZip(const QString &archivePath, const QString &comment);
// The comment, or the error text as above; `failed` (when given) tells which.
QString GetCommentInZip(const QString &archivePath, bool *failed = nullptr);

// The working-copy path recorded in an estimate file: the comment of base +
// ".dvz" when `zipped`, else the option "Full_Name_In_Cache" of the ".DEV".
// Empty when there is none, when it does not exist, when it lies outside the
// cache folder, and on any error.
QString ReadFullNameInCache(const QString &estimatePath, bool zipped);
// Records `workingCopy` (empty to forget it) in the estimate file. `zipped`
// becomes true when the path ends with ".DVZ". False on failure.
bool WriteFullNameInCache(const QString &estimatePath, const QString &workingCopy, bool &zipped);

// Deletes the files of `folder` (ending with "/") in listing order, at most
// 1001, stopping at the file named `keepName`, which stays with those listed
// after it. Files that cannot be deleted are skipped.
void EmptyFolder(const QString &folder, const QString &keepName);

// Temporaries of the suite's own naming that an interrupted save or comment
// change left: a replacement "<file>.kzw" and the zip library's
// "<file>.XXXXXX" and "<file>.kzw.XXXXXX" (six letters or digits). Removes
// those of the estimate file `estimatePath` (beside it), or those of every
// estimate file of `folder`; errors are ignored.
void removeLeftoverTemporaries(const QString &estimatePath);
void removeLeftoverTemporariesIn(const QString &folder);

} // namespace kz
