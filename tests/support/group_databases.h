#pragma once
// Test support: small group databases built with the suite's own creation
// routine and the database layer, as a contractor's group library holds them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kz {

struct GroupLineFixture
{
    QString description;
    QString reference = {};
    double quantity = 1;
    QString database = QStringLiteral("Tarif.KZB");
    int path = 1;
    QString flag = QStringLiteral("O");
};

struct GroupFixture
{
    QString name;
    QString reference = {};
    QString unit = QStringLiteral("m²");
    double price = 0;
    QList<GroupLineFixture> lines = {};
    bool locked = false;
};

// Creates the group database folder + fileName holding `groups` (numbered
// 1, 2, ... in the order given; lines numbered in their order) and returns
// its path.
QString makeGroupDatabase(const QString &folder, const QString &fileName, const QList<GroupFixture> &groups,
                          bool batiprix = false);

// Adds `folders` (each a reference and a name, in that order) at the top of
// the tree of the group database `path`.
void addTreeFolders(const QString &path, const QList<std::pair<QString, QString>> &folders);

// A group's calculation sheet as the library stores it: sheet 1 holds
// `cells` (column, entry) on its first row, sheet 2 the `lines` from row 3
// (columns 1 to 9, and 15, 16 for a sub-group line), "S1!" in an entry
// standing for sheet 1's name.
QByteArray groupSheetBytes(const QList<std::pair<int, QString>> &cells, const QList<QStringList> &lines);

// The door group's calculation sheet as the group browser lays it out: the
// rail's quantity per unit `railFormula` over the estimate's height
// ("Hauteur"), one plate; both lines from "Tarif.KZB".
QByteArray doorGroupSheet(const QString &railFormula);

} // namespace kz
