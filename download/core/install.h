#pragma once
// The installation of one downloaded archive as a local article database.
//
// The archive must hold exactly one member; it is unpacked under a name of
// our own beside the archive and checked as an article database. The newest
// local version of the same base (same name before "[") is copied under a
// working name in the target folder, or an empty database is created there;
// the download is merged into it and the working copy is renamed into place
// under the server's dated name. Any failure deletes the working copy: the
// local bases stay as they were. The older versions are kept.

#include "merge.h"

#include <QList>
#include <QString>

namespace kz::download {

struct LocalVersion
{
    QString fileName;      // as found in the target folder
    int numericDate = 0;
};

struct InstallRequest
{
    QString archivePath;           // the downloaded archive (private TEMP)
    QString targetFolder;          // with a trailing "/"
    QString localFileName;         // the server's dated name, in proper case
    QList<LocalVersion> localVersions;
};

struct InstallResult
{
    bool ok = false;
    QString error;    // the question's text when not ok, in paragraphs
};

// The newest of `versions` whose name begins, in upper case, with the name
// of `localFileName` up to and including its " [" ; the later of equal dates.
// Empty when there is none.
QString newestLocalVersion(const QList<LocalVersion> &versions, const QString &localFileName);

InstallResult installDownloadedBase(const InstallRequest &request, const MergeHooks &hooks = {});

// Where an archive is unpacked: "Temporary.tmp" beside it.
QString extractionPath(const QString &archivePath);

// Unpacks the one member of the archive at `archivePath` to `destination`
// (a name of our own, whatever the member is called): the error text, empty
// when done. An archive of another number of members is refused.
QString unpackSingleMember(const QString &archivePath, const QString &destination);

// A text of several paragraphs (a message box's) as one line of the log:
// a paragraph without its own closing punctuation is followed by " : ".
QString logLineOf(const QString &text);

// The name an installation works under before the rename into place.
QString workingName(const QString &localFileName);

// Whether downloads are refused into `folder`: its path, as shown, holds the
// text of message 1528 in any case. An empty text refuses nothing.
bool downloadsRefusedIn(const QString &folder);

} // namespace kz::download
