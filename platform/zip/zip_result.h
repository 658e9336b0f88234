#pragma once
// Result codes of the zip layer. Operations that write an archive answer a
// WriteResult, operations that only read one answer a ReadResult. Each code
// carries the number that the suite's callers have always used for that kind
// of failure, and the texts below turn a code into the numbered messages the
// callers show (the layer itself never shows anything).

#include <QString>

namespace kz::zip {

// Outcome of adding a file to an archive or writing its comment.
enum class WriteResult : int {
    Ok = 0,
    ArchiveInvalid = 3,     // the existing archive is not a zip archive or is damaged
    OutOfMemory = 4,
    FileMissing = 5,        // the file to add does not exist
    FileUnreadable = 6,     // the file to add cannot be read
    ArchiveUnwritable = 7,  // the new archive cannot be written beside the old one
    Cancelled = 8,          // the progress callback asked to stop; the old archive is intact
    CommentTooLong = 9,     // more than 65,535 bytes once written as UTF-8
    ArchiveMissing = 10,    // the comment of an archive that does not exist
    ArchiveUnreadable = 11, // the existing archive cannot be read
    Other = 21,
};

// Outcome of reading, testing or extracting an archive.
enum class ReadResult : int {
    Ok = 0,
    ArchiveMissing = 2,
    ArchiveInvalid = 3,     // not a zip archive, truncated or damaged
    OutOfMemory = 4,
    EntryDamaged = 9,       // an entry's data do not decompress or fail their check sum
    NoSuchEntry = 11,       // no entry of that index, or none matching the pattern
    TargetUnwritable = 25,  // the extracted file or its folder cannot be written
    UnsafeEntryName = 29,   // an entry would land outside the target folder: nothing written
    Cancelled = 39,         // the progress callback asked to stop; the file being written is dropped
    ArchiveUnreadable = 40, // the archive exists but cannot be read
    EntryUnsupported = 41,  // encrypted, or compressed by a method we cannot read
    Other = 50,
};

// Looks up a numbered message (kz::msg in the programs).
using MessageLookup = QString (*)(int number);

// The text of a code, empty for Ok. A code outside the tables reads as
// message 2536, the number, a blank and message 5032.
QString writeResultText(WriteResult result, MessageLookup message);
QString readResultText(ReadResult result, MessageLookup message);

} // namespace kz::zip
