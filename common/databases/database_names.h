#pragma once
// Names of price databases: designations ("03 - Tarif.kzb") and dated names
// of downloaded databases, "NAME [MMYY].KZB". One year rule serves every
// reader: a two-digit year up to 80 is 20yy, a higher one 19yy.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kz {

// The sort key of a tag MMYY: four-digit year x 100 + month ("0305" gives
// 200503, "0199" 199901); -1 when the tag is not four digits.
int datedTagKey(const QString &tag);
// The four-digit year of a two-digit one.
int fullYearOfTag(int twoDigitYear);

struct DatedName
{
    QString base; // the name before " [", trimmed
    int month = 0; // 1 to 12
    int year = 0;  // four digits
};
// The parts of a dated article database name: longer than 10 characters,
// ending in "].KZB" with "[" tenth from the end, four digits, month 1 to 12.
// Nothing for any other name.
std::optional<DatedName> datedArticleName(const QString &fileName);
// True when `name` is a plain file name, as the file part of a designation
// must be: not empty, not "." or "..", no folder in it ("/", "\\", a drive's
// ":") and no control character. A designation names a file inside its
// folder, never anything reached from there.
bool isPlainFileName(const QString &name);
// The message refusing a database name that is not a plain file name.
QString notAPlainFileNameMessage(const QString &name);
// What every edition of a dated database's path begins with: the path up to
// and including the "[" of its tag; the whole path when it has no "[".
QString anyEditionOf(const QString &path);
// "Tarifs [0326].KZB" from the base, month and year.
QString datedFileName(const QString &base, int month, int year);
// The newest file of a dated database family: `path` names one of them
// ("...[0101].KZB", or "[~WEB].KZB"); the tags MMYY of all its editions in
// its folder are compared by datedTagKey. Its file name, empty when none exists.
QString FindLatestDatedDatabase(const QString &path);

// A dated database's file name "Base [MMYY].KZB": ".KZB" at its end and its
// first "]" five characters after its first "[".
bool isDatedDatabaseFileName(const QString &name);
// The date key of a dated file name, from the four characters of its tag; -1
// when they are not digits.
int datedFileNameKey(const QString &name);
// A dated file name without its tag and extension.
QString datedFileBaseName(const QString &name);
// The newest edition of a dated database "Base [MMYY].KZB" among `names`
// (file names of one folder): the one whose tag gives the greatest key,
// years below 26 counting as 20xx; the first of equal keys wins. Keyed by
// the base name in upper case; the value is the file name.
QList<std::pair<QString, QString>> newestDatedDatabases(const QStringList &names);

} // namespace kz
