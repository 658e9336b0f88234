/*
 * Builds the chooser's rows from two sources, the configuration tools read earlier into
 * ConfigToolTable and the files listed from the database folder, then sorts them and finds the
 * preselected one. BuildConfigToolTable has to run first, or no tool row appears and no database
 * gets the tool picture. Last-use times travel through small files: writeLastUse touches one, and
 * a later build reads its modification time. cleanUpRows works afterwards on finished rows,
 * reading back the date text that chooserDateText wrote.
 */
#include "chooser_list.h"

#include "common/databases/database_names.h"
#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace kz {

QList<ConfigTool> ConfigToolTable = QList<ConfigTool>(kConfigToolRows);

// The table is first reset to empty rows, so a repeated call leaves nothing from an earlier read.
// Rows without a file stay empty, and buildChooserList skips them by their blank caption.
void BuildConfigToolTable()
{
    ConfigToolTable = QList<ConfigTool>(kConfigToolRows);
    const QDir windows(WindowsPath);
    const QFileInfoList files = windows.entryInfoList({QStringLiteral("KZV-*.INI")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    int row = 0;
    for (const QFileInfo &file : files) {
        // Files come in name order, so beyond twenty it is the last names that are left out.
        if (row >= kConfigToolRows)
            break;
        const IniFile ini(file.absoluteFilePath());
        ConfigTool &tool = ConfigToolTable[row++];
        tool.caption = ini.value(QStringLiteral("MENUS"), QStringLiteral("menushortcut"));
        tool.descriptionFile = file.absoluteFilePath().trimmed().toUpper();
        tool.shortName = ini.value(QStringLiteral("EXCHANGE"), QStringLiteral("shortname")).trimmed().toUpper();
        tool.databaseName = ini.value(QStringLiteral("UPGRADE"), QStringLiteral("databasename")).trimmed().toUpper();
    }
}

QString normalisedChooserKind(const QString &kind)
{
    const QString upper = kind.trimmed().toUpper();
    for (const char *known : {"XDB", "KZB", "VDB", "GRP", "CNF"})
        if (upper == QLatin1String(known))
            return upper;
    return QStringLiteral("ANY");
}

QString chooserDateText(int month, int year)
{
    return MonthNameOfTag(month) + QLatin1Char(' ') + QString::number(year);
}

// The last four characters are cut as the extension: folder 3 and "Prive.kzb" give "03 -
// Prive.tim". lastUseTimes looks for the same two-digit prefix, so both must change together.
QString lastUseFilePath(int folderNumber, const QString &fileName)
{
    const QString name = fileName.trimmed();
    return DataPath + QStringLiteral("%1 - %2.tim").arg(folderNumber, 2, 10, QLatin1Char('0')).arg(name.left(name.size() - 4));
}

// Sorting uses the file's modification time and never reads this text. If the file can't be
// opened, the previous time simply stays.
void writeLastUse(int folderNumber, const QString &fileName)
{
    QFile file(lastUseFilePath(folderNumber, fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("Last open date/time "
                   + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toLatin1() + "\r\n");
}

QString dateSortMarkerPath(int folderNumber)
{
    return DataPath + QStringLiteral("%1 - datetimesorting.tmp").arg(folderNumber, 2, 10, QLatin1Char('0'));
}

bool dateSortMarked(int folderNumber)
{
    return QFileInfo::exists(dateSortMarkerPath(folderNumber));
}

// Only the file's existence counts for dateSortMarked, so switching back to name order means
// removing it.
void setDateSortMarker(int folderNumber, bool byLastUse)
{
    const QString path = dateSortMarkerPath(folderNumber);
    if (!byLastUse) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("sortbydatetime\r\n");
}

void deleteDownloadMarker()
{
    QFile::remove(TempPath + QStringLiteral("KZCLNET.TMP"));
}

namespace {

enum class FileKind { Article, Virtual, Group, Skipped };

// Makes the final choice after the broader patterns of patternsOfKind. The kind must already be
// trimmed and in capitals; one that no branch knows skips every file.
FileKind kindOfFile(const QString &kind, const QString &name)
{
    const QString extension = name.right(4).toUpper();
    const bool article = extension == QLatin1String(".KZB");
    const bool isVirtual = extension == QLatin1String(".VDB");
    const bool group = extension == QLatin1String(".GRP");
    if (kind == QLatin1String("ANY"))
        return article ? FileKind::Article : isVirtual ? FileKind::Virtual : group ? FileKind::Group : FileKind::Skipped;
    if (kind == QLatin1String("XDB"))
        return article ? FileKind::Article : isVirtual ? FileKind::Virtual : FileKind::Skipped;
    if (kind == QLatin1String("KZB"))
        return article ? FileKind::Article : FileKind::Skipped;
    if (kind == QLatin1String("VDB"))
        return isVirtual ? FileKind::Virtual : FileKind::Skipped;
    if (kind == QLatin1String("GRP"))
        return group ? FileKind::Group : FileKind::Skipped;
    if (kind == QLatin1String("IDB") || kind == QLatin1String("HDB")) {
        // IDB takes the names with a four-character tag and HDB the other ".KZB" names.
        // "[0326].KZB" is ten characters long, so in "TARIF [0326].KZB", of 16, the bracket is
        // looked for at index 6. The size test keeps that index from going negative.
        const QString upper = name.trimmed().toUpper();
        const bool tagged = upper.endsWith(QLatin1String("].KZB")) && upper.size() >= 10
                            && upper.at(upper.size() - 10) == QLatin1Char('[');
        if (!article || tagged != (kind == QLatin1String("IDB")))
            return FileKind::Skipped;
        return FileKind::Article;
    }
    return FileKind::Skipped;
}

// These patterns only narrow the listing. IDB and HDB share "*.KZB" because the tag that separates
// them is tested in kindOfFile.
QStringList patternsOfKind(const QString &kind)
{
    if (kind == QLatin1String("GRP"))
        return {QStringLiteral("*.GRP")};
    if (kind == QLatin1String("VDB"))
        return {QStringLiteral("*.VDB")};
    if (kind == QLatin1String("KZB") || kind == QLatin1String("IDB") || kind == QLatin1String("HDB"))
        return {QStringLiteral("*.KZB")};
    if (kind == QLatin1String("XDB"))
        return {QStringLiteral("*.KZB"), QStringLiteral("*.VDB")};
    return {QStringLiteral("*.KZB"), QStringLiteral("*.VDB"), QStringLiteral("*.GRP")};
}

// The last-use times of one folder's databases, from one listing of the data folder.
QHash<QString, QDateTime> lastUseTimes(int folderNumber)
{
    QHash<QString, QDateTime> times;
    const QString prefix = QStringLiteral("%1 - ").arg(folderNumber, 2, 10, QLatin1Char('0'));
    const QDir data(DataPath);
    // Keys are in capitals because the database name and its last-use file may differ in case; the
    // lookup in buildChooserList uppercases its side too.
    for (const QFileInfo &file : data.entryInfoList({prefix + QStringLiteral("*.tim")}, QDir::Files))
        times.insert(file.fileName().toUpper(), file.lastModified());
    return times;
}

} // namespace

ChooserList buildChooserList(const ChooserListRequest &request)
{
    ChooserList list;
    const QString kind = request.kind.trimmed().toUpper();
    const QString preselected = request.preselected.trimmed();
    const QString upperPreselected = preselected.toUpper();
    const bool familyMode = preselected.contains(QLatin1Char('[')) && preselected.contains(QLatin1Char(']'));
    // "Tarif [0326].KZB" gives the key "TARIF [", which any edition of the same base shares.
    const QString familyKey = familyMode ? preselected.left(preselected.indexOf(QLatin1Char('[')) + 1).trimmed().toUpper()
                                         : QString();
    // The choice is held as a file name rather than an index, since the sort below moves the rows.
    QString selectedFile;
    bool toolSelected = false;

    if (kind == QLatin1String("ANY") || kind == QLatin1String("CNF")) {
        for (const ConfigTool &tool : ConfigToolTable) {
            // A tool needs its caption, file and short name to be listed; a missing database name
            // doesn't exclude it.
            if (tool.caption.trimmed().isEmpty() || tool.descriptionFile.isEmpty() || tool.shortName.isEmpty())
                continue;
            list.rows << ChooserRow{tool.caption, QString(), tool.descriptionFile, kPictureTool, std::nullopt};
            if (upperPreselected.endsWith(QLatin1String(".CFG")) && preselected == tool.shortName + QStringLiteral(".CFG")) {
                selectedFile = tool.descriptionFile;
                toolSelected = true;
            }
        }
    }
    if (kind != QLatin1String("CNF")) {
        QStringList names;
        try {
            names = db::listDatabases(request.folder, patternsOfKind(kind));
        } catch (const db::Error &) {
            // The failure is only flagged: tool rows already added stay in the list, and the loop
            // below runs over no names.
            list.folderUnreadable = true;
        }
        QHash<QString, QDateTime> times;
        // The last-use files are looked up only when the order will depend on them, so in other
        // lists lastUse stays empty.
        const bool withTimes = kind == QLatin1String("ANY") && request.byLastUse;
        if (withTimes)
            times = lastUseTimes(request.folderNumber);
        const bool datedFolder = request.folderNumber == 9 || request.folderNumber == 10;
        for (const QString &name : names) {
            const FileKind fileKind = kindOfFile(kind, name);
            if (fileKind == FileKind::Skipped)
                continue;
            ChooserRow row;
            row.file = name;
            row.shown = ProperCase(name.left(name.size() - 4).trimmed());
            std::optional<DatedName> dated;
            if (fileKind == FileKind::Article)
                dated = datedArticleName(name);
            if (dated) {
                // Dated databases are listed only in folders 9 and 10; elsewhere the row is
                // dropped before it can be preselected.
                if (!datedFolder)
                    continue;
                row.shown = ProperCase(dated->base);
                row.date = chooserDateText(dated->month, dated->year);
                list.anyDated = true;
            }
            switch (fileKind) {
            case FileKind::Virtual: row.picture = kPictureVirtual; break;
            case FileKind::Group: row.picture = kPictureGroup; break;
            default:
                if (dated)
                    row.picture = request.folderNumber == 9 ? kPictureDatedInternet : kPictureDatedIntranet;
                else {
                    const QString upperShown = row.shown.toUpper();
                    // Compares in capitals because databaseName was stored that way. Tools without
                    // a database name are passed over.
                    const bool tool = std::any_of(ConfigToolTable.cbegin(), ConfigToolTable.cend(), [&](const ConfigTool &t) {
                        return !t.databaseName.isEmpty() && t.databaseName == upperShown;
                    });
                    row.picture = tool ? kPictureToolDatabase : kPictureArticle;
                }
            }
            if (withTimes) {
                const QString timName = QFileInfo(lastUseFilePath(request.folderNumber, name)).fileName().toUpper();
                if (const auto found = times.constFind(timName); found != times.cend())
                    row.lastUse = *found;
            }
            // A tool already matched by its ".CFG" name keeps the selection, and no database is
            // compared.
            if (!preselected.isEmpty() && !toolSelected) {
                // With a dated preselection, each edition of the family replaces the one before
                // until the exact name is found, which then stays. If "Tarif [0326].KZB" is gone,
                // the family's last listed edition is chosen instead of nothing.
                if (familyMode) {
                    const QString upperName = name.trimmed().toUpper();
                    if (upperName.contains(QLatin1Char('[')) && upperName.contains(QLatin1Char(']'))
                        && upperName.left(upperName.indexOf(QLatin1Char('[')) + 1).trimmed() == familyKey
                        && selectedFile.compare(preselected, Qt::CaseInsensitive) != 0)
                        selectedFile = name;
                } else if (name.trimmed().compare(preselected, Qt::CaseInsensitive) == 0) {
                    selectedFile = name;
                }
            }
            list.rows << row;
        }
    }

    auto byName = [](const ChooserRow &a, const ChooserRow &b) { return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0; };
    if (kind == QLatin1String("ANY") && request.byLastUse)
        std::stable_sort(list.rows.begin(), list.rows.end(), [&](const ChooserRow &a, const ChooserRow &b) {
            // Rows with a known last use come before those without, then the most recent first.
            // Equal times, and rows that both lack one, fall back to the name, which keeps the
            // comparison consistent for the sort.
            if (a.lastUse.has_value() != b.lastUse.has_value())
                return a.lastUse.has_value();
            if (a.lastUse && *a.lastUse != *b.lastUse)
                return *a.lastUse > *b.lastUse;
            return byName(a, b);
        });
    else
        std::stable_sort(list.rows.begin(), list.rows.end(), byName);
    if (!list.rows.isEmpty()) {
        // The first row is the fallback when nothing was preselected or the wanted file isn't in
        // the list.
        list.selected = 0;
        for (int i = 0; i < list.rows.size() && !selectedFile.isEmpty(); ++i)
            if (list.rows[i].file == selectedFile) {
                list.selected = i;
                break;
            }
    }
    return list;
}

} // namespace kz

namespace kz {

// Returns indexes into the rows as passed, in ascending order and without duplicates, because both
// passes only set flags that are collected at the end. The caller's row order must not change
// before the indexes are used.
QList<int> cleanUpRows(const QList<ChooserRow> &rows)
{
    QList<bool> selected(rows.size(), false);
    struct Family
    {
        int best = 0;
        int row = -1;
    };
    QHash<QString, Family> families;
    // Only the first 1000 rows take part in the comparison of dates; the test on names further
    // down covers them all.
    for (int i = 0; i < rows.size() && i < 1000; ++i) {
        const QString date = rows[i].date.trimmed();
        if (date.isEmpty())
            continue;
        const QString word = date.section(QLatin1Char(' '), 0, 0).toLower();
        // Stays 0 when the word matches no month name, which ranks the row below every named month
        // of its year.
        int month = 0;
        for (int m = 1; m <= 12 && month == 0; ++m)
            if (MonthNameOfTag(m).toLower() == word)
                month = m;
        // The year outweighs the month: "Mars 2026" gives 2026 * 1000 + 3 = 2026003, above any
        // month of 2025.
        const int rank = date.right(4).toInt() * 1000 + month;
        const QString key = rows[i].shown.trimmed().toUpper();
        auto found = families.find(key);
        if (found == families.end()) {
            families.insert(key, Family{rank, i});
        } else if (rank < found->best) {
            selected[i] = true;
        } else {
            // Reached for a newer or an equal month: the row kept so far is selected and this one
            // takes its place. With ranks 2026001, 2026003, 2026003 in rows 0, 1, 2, rows 0 and 1
            // are selected and row 2 stays.
            selected[found->row] = true;
            *found = Family{rank, i};
        }
    }
    const QString disposable = msg(985).trimmed().toUpper();
    const QString marker = msg(581).trimmed().toUpper();
    for (int i = 0; i < rows.size(); ++i) {
        const QString shown = rows[i].shown.trimmed().toUpper();
        // Names are padded or cut to 19 characters, so only that much of the disposable name has
        // to agree. The marker must follow a space. An empty text is ruled out first, since an
        // empty marker would otherwise match any name containing a space.
        if ((!disposable.isEmpty() && shown.leftJustified(19, QLatin1Char(' '), true) == disposable.leftJustified(19, QLatin1Char(' '), true))
            || (!marker.isEmpty() && shown.contains(QLatin1Char(' ') + marker)))
            selected[i] = true;
    }
    QList<int> result;
    for (int i = 0; i < selected.size(); ++i)
        if (selected[i])
            result << i;
    return result;
}

} // namespace kz
