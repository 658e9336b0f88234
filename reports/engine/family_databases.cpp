/*
 * Turns the designation kept on a detail line into a file path and holds the family rows of one
 * price database at a time. open() copies the rows and key kind into members, so the database
 * itself is needed only during that call. Asking again for the same designation costs no file
 * access.
 */
#include "family_databases.h"

#include "common/databases/family_tree.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QDir>
#include <QFileInfo>

namespace kz::report {

int keyKindOfMarker(const QString &marker)
{
    const QString text = marker.trimmed();
    if (text == QLatin1String("1"))
        return 2;
    if (text == QLatin1String("2"))
        return 4;
    if (text == QLatin1String("3"))
        return 3;
    return 1;
}

QString FamilyDatabases::pathOf(const QString &designation) const
{
    bool isNumber = false;
    // For "03 - Prices" the first two characters give folder 3 and the text from index 4, trimmed,
    // gives "Prices". Entry 0 of the table is never accepted.
    const int folder = designation.left(2).trimmed().toInt(&isNumber);
    if (!isNumber || folder < 1 || folder >= int(m_pathTable.size()) || m_pathTable[size_t(folder)].isEmpty())
        return {};
    const QString name = designation.mid(4).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return {};
    const QString path = QDir(m_pathTable[size_t(folder)]).filePath(name);
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink())
        return {};
    return path;
}

bool FamilyDatabases::open(const QString &designation)
{
    const QString wanted = designation.trimmed().toUpper();
    // A blank designation keeps the current tree and only reports whether there is one.
    if (wanted.isEmpty())
        return isOpen();
    if (wanted == m_openDesignation)
        return true;
    // Closing first means that a designation that can't be opened leaves no tree, not the previous
    // one.
    close();
    const QString path = pathOf(designation);
    if (path.isEmpty())
        return false;
    try {
        db::OpenOptions options;
        options.readOnly = true;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, options);
        int marker = -1;
        readFamilyRows(database, m_rows, marker);
        // A marker still negative after the read gives kind 1; a marker of 2 gives kind 4.
        m_keyKind = marker < 0 ? 1 : keyKindOfMarker(QString::number(marker));
        // Set only after the rows are read, because isOpen() depends on it.
        m_openDesignation = wanted;
    } catch (const db::Error &) {
        close();
        return false;
    }
    return true;
}

void FamilyDatabases::close()
{
    m_openDesignation.clear();
    m_rows.clear();
    m_keyKind = 1;
}

} // namespace kz::report
