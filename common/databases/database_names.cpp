#include "database_names.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/location.h"

#include <QDir>

#include <algorithm>

namespace kz {

int fullYearOfTag(int twoDigitYear)
{
    return twoDigitYear <= 80 ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

int datedTagKey(const QString &tag)
{
    if (tag.size() != 4)
        return -1;
    for (const QChar c : tag)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int value = tag.toInt();
    return fullYearOfTag(value % 100) * 100 + value / 100;
}

std::optional<DatedName> datedArticleName(const QString &fileName)
{
    const QString name = fileName.trimmed().toUpper();
    if (name.size() <= 10 || !name.endsWith(QLatin1String("].KZB")) || name.at(name.size() - 10) != QLatin1Char('['))
        return std::nullopt;
    const int key = datedTagKey(name.mid(name.size() - 9, 4));
    if (key < 0 || key % 100 < 1 || key % 100 > 12)
        return std::nullopt;
    return DatedName{fileName.trimmed().left(name.size() - 10).trimmed(), key % 100, key / 100};
}

bool isPlainFileName(const QString &name)
{
    const QString file = name.trimmed();
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        return false;
    return std::none_of(file.begin(), file.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32;
    });
}

QString notAPlainFileNameMessage(const QString &name)
{
    // "La base ... contient un dossier : seul un nom de fichier est admis."
    return msg(3801) + QLatin1Char(' ') + name.trimmed() + QLatin1Char(' ') + msg(2590);
}

QString anyEditionOf(const QString &path)
{
    const qsizetype bracket = path.indexOf(QLatin1Char('['));
    return bracket >= 0 ? path.left(bracket + 1) : path;
}

QString datedFileName(const QString &base, int month, int year)
{
    return QStringLiteral("%1 [%2%3].KZB")
        .arg(base.trimmed())
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year % 100, 2, 10, QLatin1Char('0'));
}

QString FindLatestDatedDatabase(const QString &path)
{
    const qsizetype end = path.toUpper().indexOf(QLatin1String("].KZB"));
    if (end < 4)
        return {};
    const QString folder = FolderOfPath(path);
    // "Base [" then four characters and "].KZB", any case; the brackets are
    // compared as they stand (they are no wildcards here).
    const QString base = FileNameOfPath(path.left(end - 4)).toUpper();
    QString best;
    int bestKey = -1;
    // Every edition present counts: a year of monthly releases is twelve
    // files, or twelve databases of a server's folder.
    for (const QString &name : db::listDatabases(folder.isEmpty() ? QStringLiteral(".") : folder, {QStringLiteral("*.KZB")})) {
        const QString upper = name.toUpper();
        if (upper.size() != base.size() + 9 || !upper.startsWith(base) || !upper.endsWith(QLatin1String("].KZB")))
            continue;
        const int key = datedTagKey(name.mid(base.size(), 4));
        if (key > bestKey) {
            bestKey = key;
            best = name;
        }
    }
    return best;
}

bool isDatedDatabaseFileName(const QString &name)
{
    const qsizetype open = name.indexOf(QLatin1Char('[')), close = name.indexOf(QLatin1Char(']'));
    return name.toUpper().endsWith(QLatin1String(".KZB")) && open >= 0 && close == open + 5;
}

int datedFileNameKey(const QString &name)
{
    return name.size() < 10 ? -1 : datedTagKey(name.mid(name.size() - 9, 4));
}

QString datedFileBaseName(const QString &name)
{
    return name.left(name.size() - 10).trimmed();
}

namespace {
constexpr int kNewestDatedTableSize = 5000;
}

QList<std::pair<QString, QString>> newestDatedDatabases(const QStringList &names)
{
    QList<std::pair<QString, QString>> table;
    QList<int> keys;
    for (const QString &raw : names) {
        const QString name = ProperCase(raw.trimmed());
        if (name.size() <= 11 || !isDatedDatabaseFileName(name))
            continue;
        const int key = datedFileNameKey(name);
        if (key < 0)
            continue;
        const QString base = datedFileBaseName(name).toUpper();
        qsizetype found = -1;
        for (qsizetype k = 0; k < table.size() && found < 0; ++k)
            if (table[k].first == base)
                found = k;
        if (found >= 0) {
            if (key > keys[found]) {
                table[found].second = name;
                keys[found] = key;
            }
        } else if (table.size() < kNewestDatedTableSize) {
            table.append({base, name});
            keys.append(key);
        }
    }
    return table;
}

} // namespace kz
