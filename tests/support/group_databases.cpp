#include "group_databases.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

namespace kz {

QString makeGroupDatabase(const QString &folder, const QString &fileName, const QList<GroupFixture> &groups,
                          bool batiprix)
{
    bool failed = false;
    CreateGroupDatabase(folder, fileName, failed, true, batiprix);
    const QString path = folder + fileName;
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    qint64 index = 0;
    for (const GroupFixture &group : groups) {
        ++index;
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                        "GroupSellingPrice, LockTheGroup) VALUES (?, ?, ?, ?, ?, ?)"),
                         {group.name, index, group.reference, group.unit, group.price, qint64(group.locked ? -1 : 0)});
        qint64 order = 0;
        for (const GroupLineFixture &line : group.lines) {
            ++order;
            database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, "
                                            "ArticleReference, ArticleQuantity, ArticlePath, ArticleDatabase, "
                                            "ArticleFutureUse, AuxGroupIndex) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                             {order, line.description, line.reference, line.quantity, qint64(line.path), line.database,
                              line.flag, index});
        }
    }
    database.close();
    return path;
}

void addTreeFolders(const QString &path, const QList<std::pair<QString, QString>> &folders)
{
    db::Workspace workspace;
    db::Database library = workspace.openDatabase(path);
    for (const auto &[reference, name] : folders)
        library.execute(QStringLiteral("INSERT INTO TreeGroupsTable (GroupName, MasterGroupIndex, GroupReference) "
                                       "VALUES (?, -1, ?)"),
                        {name, reference});
    library.close();
}

QByteArray groupSheetBytes(const QList<std::pair<int, QString>> &cells, const QList<QStringList> &lines)
{
    sheet::Workbook book;
    while (book.sheetCount() < 2)
        book.insertSheets(book.sheetCount() + 1, 1);
    for (const auto &[column, entry] : cells)
        book.setEntry(1, 1, column, entry);
    const QString firstSheet = book.sheetName(1) + QLatin1Char('!');
    for (int row = 0; row < lines.size(); ++row)
        for (int column = 0; column < lines[row].size(); ++column)
            book.setEntry(2, row + 3, column + 1, QString(lines[row].at(column)).replace(QStringLiteral("S1!"), firstSheet));
    return book.toBytes();
}

QByteArray doorGroupSheet(const QString &railFormula)
{
    sheet::Workbook book;
    while (book.sheetCount() < 2)
        book.insertSheets(book.sheetCount() + 1, 1);
    book.setSheetName(1, msg(2805));
    book.setSheetName(2, msg(1054));
    book.defineName(QStringLiteral("Hauteur"), QStringLiteral("1"));
    // Shown outside edit mode on 20 rows and 10 columns.
    book.setNumber(1, 1, 256, 20);
    book.setNumber(1, 2, 256, 10);
    const QStringList rows[] = {{railFormula, "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", msg(5171)},
                                {"1", "Plaque BA13", "BA13", "", "", "", "1", "Tarif.KZB", msg(5171)}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            book.setEntry(2, row + 3, column + 1, rows[row].at(column));
    return book.toBytes();
}

} // namespace kz
