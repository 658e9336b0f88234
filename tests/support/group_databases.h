#pragma once
// Test support: small group databases built with the suite's own creation
// routine and the database layer, as a contractor's group library holds them.

#include <QList>
#include <QString>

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

} // namespace kz
