#pragma once
// The server's catalogue of price databases and the local bases beside it.
//
// The catalogue is a text of one line per base, fields separated by ";" and
// trimmed, a field counting only when a ";" follows it (21 at most): 0 the
// server's file name "Name [MMYY].KZB" (or ".GRP"), 1 the archive's file
// name, 2 its folder on the server (from "/", under the remote folder),
// 3 the category. Names and paths come from outside: a line whose file
// names are not plain names, or whose folder climbs with "..", is skipped
// and reported.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kz::download {

inline constexpr int kMaxCategories = 25;
inline constexpr int kMaxLocalBases = 250;

// Field `number` (0 the first) of a catalogue line, trimmed; empty when the
// line has fewer fields.
QString catalogueField(const QString &line, int number);

// "Tarif plomberie" gives "Tarif Plomberie": the first letter of each
// blank-separated word upper case, the rest lower case.
QString properCase(const QString &text);

// What a dated file name "Name [MMYY].KZB" gives.
struct DatedBase
{
    QString baseName;   // "Name.kzb" or "Name.grp"
    QString shownDate;  // the month's name and the year
    int numericDate = 0; // year x 10000 + month
};
// Nothing when the name has no date code, a code that is not a month and
// two digits, or an extension other than ".KZB" and ".GRP".
std::optional<DatedBase> datedBaseOf(const QString &fileName);

// A row of the catalogue list, of the local list or a chosen one.
struct BaseRow
{
    QString text;       // the base name (proper case in the catalogue)
    QString shownDate;
    QString path;       // catalogue: folder "/" archive, lower case; local: empty
    QString localFile;  // catalogue: the server's file name; local: the file on disk
    int numericDate = 0;
    enum Icon { Local = 1, Offered = 2, Outdated = 3, NotLocal = 4 };
    int icon = Offered;
    int smallIcon = Offered;
};

struct Catalogue
{
    QStringList lines;          // the safe lines, in order
    QStringList categories;     // in order of first appearance, compared exactly
    QStringList skipped;        // the lines refused for their names or paths
    bool tooManyCategories = false; // a 26th category came up
};
Catalogue readCatalogue(const QByteArray &bytes);

// The catalogue rows of `category`; `localExists` tells whether a local
// article database of a base name exists.
QList<BaseRow> catalogueRows(const Catalogue &catalogue, const QString &category,
                             const std::function<bool(const QString &baseName)> &localExists);

// Whether a local version of `baseName` exists in `folder`: a file
// "<baseName without its extension> [*.kzb"; a name shorter than 5
// characters counts as existing.
bool localBaseExists(const QString &folder, const QString &baseName);

// The newest local version of each base of `folder` (".KZB" then ".GRP",
// dated names only, 250 bases at most), as local rows.
QList<BaseRow> localBases(const QString &folder);

// Gives the local rows that have a newer catalogue row of the same name
// (compared in upper case) the outdated icon.
void markOutdatedLocalBases(QList<BaseRow> &local, const QList<BaseRow> &catalogue);

// Whether a remote path keeps inside the remote folder: no ".." segment, no
// backslash and no control character.
bool isSafeRemotePath(const QString &path);

} // namespace kz::download
