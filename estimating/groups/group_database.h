#pragma once
// A group database (".GRP") as the group browser reads it: the groups of
// table Groups in name or reference order, and the lines of one group from
// ArticlesInGroup in their order. No widget here: the window lives in the
// program (estimating/groupbrowser).

#include "platform/db/database.h"

#include <QList>
#include <QString>

namespace kz {

struct GroupRow
{
    QString name;       // GroupName
    qint32 index = 0;   // MasterGroupIndex, the group's key
    QString reference;  // GroupReference
    QString unit;       // GroupUnit
    double price = 0;   // GroupSellingPrice
    bool locked = false; // LockTheGroup (missing in older databases: not locked)
};

struct GroupLine
{
    double quantity = 0;
    QString description, reference, family, supplier, userField;
    int path = 0;         // database folder slot 1..10
    QString database;     // database file name
    QString futureUse;    // line flag "O"/"N", optionally "|XX|YY"
    double batiPrixQuantity = 0;
};

enum class GroupOrder { Name, Reference };

class GroupDatabase
{
public:
    // Opens the database shared and read-only. False with the engine's text
    // in `error` when it cannot be opened or has no table Groups.
    bool open(const QString &path, QString &error);
    void close();
    bool isOpen() const { return m_database.isOpen(); }
    bool hasBatiPrix() const { return m_hasBatiPrix; }

    // The groups in `order`, at most `limit` of them (the list shows 10 000).
    QList<GroupRow> groups(GroupOrder order, int limit = 10000) const;
    // The lines of the group `index`, in ArticleOrder.
    QList<GroupLine> linesOf(qint32 index) const;

    // The most groups a list shows.
    static constexpr int kMaxListed = 10000;

private:
    db::Workspace m_workspace;
    db::Database m_database;
    bool m_hasBatiPrix = false;
    bool m_hasLock = false;
};

// --- The state file of a group browser -----------------------------------------------------
// One per database and folder number in the data folder: "<name> - NN.STG",
// twelve lines of one integer each. Missing lines count as 0.
struct GroupBrowserState
{
    int searchMode = 0;   // 0 by name, 1 by reference, 2 tree
    int top = 0, left = 0; // twips; 0 lets the window be centred
    int displayMode = 0;  // 0 large, 2 reduced (edit mode is never restored)
    bool linesOnly = false; // first entry of the view combo
    bool option2 = false, option3 = false, option4 = false, option5 = false;
    int width = 12990, height = 7365; // twips, large mode
    int splitter = 5800;
};

QString groupStateFileName(const QString &databasePath, int pathNum);
// Reads the file, applying the limits of each line against a screen of
// `screenWidth` x `screenHeight` twips. A missing file gives the defaults.
GroupBrowserState readGroupBrowserState(const QString &fileName, int screenWidth, int screenHeight);
// Writes the twelve lines; failures are ignored.
void writeGroupBrowserState(const QString &fileName, const GroupBrowserState &state);

} // namespace kz
