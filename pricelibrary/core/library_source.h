#pragma once
// Where the price library's elements come from. The publisher's own data
// client places orders and installs the master; here the elements are a
// folder of ".Seq" text files that the client (or the publisher's delivery)
// left on the computer, copied into a private working folder before the
// conversion reads them.

#include <QString>
#include <QStringList>

#include <memory>

namespace kz::pricelib {

// The outcome of an expansion: code 0 is success, 6 a cancellation by the
// user, anything else a failure told by `message`.
struct ExpandResult
{
    int code = 0;
    QString message;
};

constexpr int kExpandDone = 0;
constexpr int kExpandCancelled = 6;
constexpr int kExpandMissingFile = 53;
constexpr int kExpandTooLarge = 7;
constexpr int kExpandCopyFailed = 75;

class PriceLibrarySource
{
public:
    virtual ~PriceLibrarySource() = default;
    // Puts the library's text files from `source` into `workFolder` (which
    // exists, is empty and ends with "/").
    virtual ExpandResult ExpandElements(const QString &source, const QString &workFolder) = 0;
};

// The library's files, under the names the conversion opens. The last one may
// be missing from a delivery.
const QStringList &libraryFileNames();
bool isOptionalLibraryFile(const QString &name);
// The largest library file accepted, in bytes.
constexpr qint64 kLargestLibraryFile = qint64(512) * 1024 * 1024;

// The elements read from a folder: every library file found there, its name
// matched without case, is copied under the conversion's name; a missing
// required file or one over the size limit copies nothing.
class FolderLibrarySource : public PriceLibrarySource
{
public:
    explicit FolderLibrarySource(qint64 largestFile = kLargestLibraryFile) : m_largestFile(largestFile) {}
    ExpandResult ExpandElements(const QString &source, const QString &workFolder) override;

private:
    qint64 m_largestFile;
};

// The working folder of the conversion: "Batiprix" in the TEMP folder.
QString libraryWorkFolder();
// Creates the working folder and empties it; false when it cannot be made.
bool prepareLibraryWorkFolder();
// Deletes every file of the working folder, then the folder (errors ignored).
void RemoveLibraryWorkFolder();

} // namespace kz::pricelib
