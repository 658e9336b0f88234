#pragma once
// A group database (".GRP") as the group browser reads and edits it: the
// groups of table Groups in name or reference order, the lines of one group
// from ArticlesInGroup in their order, and the writes of edit mode (a header
// field, the lines of a group, new, copied and deleted groups), each change of
// several rows in one transaction. No widget here: the window lives in the
// program (estimating/groupbrowser).

#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
    // A sub-group line of an IntelliGroup's sheet (columns 15 and 16): the
    // column of the sheet it hands down, and the column of the sub-group's
    // own sheet that receives it (two-letter codes; empty for stored lines).
    QString handedColumn, receivingColumn;
};

// A line's database folder slot as a file holds it (a Byte field, or a
// cell of a group's sheet): 0 to 255, a fraction cut to its whole part;
// anything else is no slot (0).
int folderSlotOf(double number);

enum class GroupOrder { Name, Reference };

// The header fields a user edits in the list of edit mode.
enum class GroupField { Name, Reference, Unit, Price, Lock };

// The documents a group keeps in its row: its Word text (WinWord, the bytes
// of a ".docx") and its calculation sheet (XtendedCalc, a workbook file).
enum class GroupDocument { WordText, CalculationSheet };

class GroupDatabase
{
public:
    // Opens the database shared and read-only, or with `forWriting` for
    // writing and exclusively (nobody else, in this process or another, can
    // open it meanwhile). False with the engine's text in `error` and its
    // number in `errorNumber` (3045: others have it open; 3356: another
    // holds it exclusively) when it cannot be opened or has no table Groups.
    bool open(const QString &path, QString &error, bool forWriting = false, int *errorNumber = nullptr);
    void close();
    bool isOpen() const { return m_database.isOpen(); }
    bool isOpenForWriting() const { return m_database.isOpen() && m_forWriting; }
    bool hasBatiPrix() const { return m_hasBatiPrix; }
    bool hasLockField() const { return m_hasLock; }
    // Whether Groups lacks a field of the current layout (the lock, the Word
    // text, the two spare texts), as a library of an older release does.
    bool lacksGroupFields() const;
    // Edit mode: adds the missing fields to Groups (the Word text, the lock,
    // the two spare texts). False with the engine's text in `error` when the
    // lock or a spare text could not be added; the fields added stay.
    bool addMissingGroupFields(QString &error);
    // Whether the table Groups has the field of `document` (older layouts lack WinWord).
    bool hasDocumentField(GroupDocument document) const
    {
        return document == GroupDocument::CalculationSheet || m_hasWordText;
    }
    // Whether Groups has its reference index and at least five fields, as a
    // database that receives new groups must.
    bool hasReferenceIndex() const { return m_hasReferenceIndex; }
    // Whether the database has the folders of its tree (TreeGroupsTable).
    bool hasTree() const { return m_hasTree; }
    int groupCount() const;

    // The groups in `order`, at most `limit` of them (the list shows 10 000).
    QList<GroupRow> groups(GroupOrder order, int limit = 10000) const;
    // The group named `name` whose reference is `reference` (case aside),
    // found among all the groups of the database. A blank reference stands
    // for `noReference`, the reference a group gets when it has none, which
    // also finds a group of that name whose reference is empty.
    std::optional<GroupRow> findGroup(const QString &name, const QString &reference, const QString &noReference) const;
    // The lines of the group `index`, in ArticleOrder.
    QList<GroupLine> linesOf(qint32 index) const;
    // The names (or references) of the groups matching the LIKE pattern
    // `pattern` ("*", "?", "#", "[a-z]"), in that order; the pattern is a
    // bound value. Throws db::Error when the engine refuses it.
    QStringList matching(GroupOrder order, const QString &pattern) const;
    // The groups and the folders of the tree together, in reference order.
    QList<struct GroupTreeRow> treeRows() const;
    // The folders of the tree (TreeGroupsTable) as (reference, name), in
    // reference order; a Null field reads as an empty text.
    QList<QPair<QString, QString>> treeFolders() const;
    // Replaces every folder of the tree by `rows` (reference, name), in one
    // transaction; outside edit mode through a connection of its own. False
    // with the engine's text in `error`: the tree is then as it was.
    bool replaceTreeFolders(const QList<QPair<QString, QString>> &rows, QString &error);
    // The index of a group other than `except` whose name (or reference)
    // equals `text` as the database compares texts (case aside); 0 when none.
    qint32 otherGroupWith(GroupField field, const QString &text, qint32 except) const;

    // --- Writes (edit mode only: the database open for writing) -------------
    // Each answers false with the engine's text in `error`; nothing is then
    // changed.
    bool setField(qint32 index, GroupField field, const db::Value &value, QString &error);
    // The bytes of a document of group `index`; empty when it has none.
    QByteArray document(qint32 index, GroupDocument document) const;
    // Replaces that document (empty: none) in one update.
    bool setDocument(qint32 index, GroupDocument document, const QByteArray &bytes, QString &error);
    // Replaces the lines of group `index` by `lines`, numbered 1, 2, ... in
    // their order, in one transaction: a failure keeps the old lines.
    bool saveLines(qint32 index, const QList<GroupLine> &lines, QString &error);
    // The same with the group's calculation sheet replaced by `sheet`, all in
    // one transaction.
    bool saveSheetAndLines(qint32 index, const QByteArray &sheet, const QList<GroupLine> &lines, QString &error);
    // The index of the next new group: one above the highest of the table,
    // at least 1000; 1001 in an empty database.
    qint32 nextGroupIndex() const;
    // Adds the group `name` (no reference, no unit, price 0) and answers its
    // index; with `copyOf`, a copy of that group's lines and calculation
    // sheet. One transaction.
    bool createGroup(const QString &name, qint32 copyOf, qint32 &newIndex, QString &error);
    // Deletes the group `index` and its lines, in one transaction.
    bool deleteGroup(qint32 index, QString &error);
    // Adds the group `header` with `lines` (numbered 1, 2, ...) under the
    // next index, in place of the group `replacing` (0: none), all in one
    // transaction: a failure leaves the database as it was.
    bool recordGroup(const GroupRow &header, const QList<GroupLine> &lines, qint32 replacing, qint32 &newIndex,
                     QString &error);
    // A bulk load of groups: the groups recorded up to commitBulkWrites() go
    // in one transaction, so the database is written once rather than once a
    // group. A group that fails undoes the whole load, as closing first does.
    void beginBulkWrites();
    bool commitBulkWrites(QString &error);

    // The most groups a list shows.
    static constexpr int kMaxListed = 10000;

private:
    // The groups meeting `condition` (bound `values`; empty: all) in `order`, at most `limit`.
    QList<GroupRow> readGroups(const QString &condition, const QList<db::Value> &values, GroupOrder order,
                               int limit) const;
    bool insertLines(qint32 index, const QList<GroupLine> &lines);
    // The lines replaced, and with `sheet` the calculation sheet, in one transaction.
    bool replaceLines(qint32 index, const QByteArray *sheet, const QList<GroupLine> &lines, QString &error);

    db::Workspace m_workspace;
    db::Database m_database;
    bool m_hasBatiPrix = false;
    bool m_hasLock = false;
    bool m_hasWordText = false;
    bool m_forWriting = false;
    bool m_hasTree = false;
    bool m_hasReferenceIndex = false;
    bool m_bulk = false;
};

// --- The tree --------------------------------------------------------------------------------
// A row of Groups or of TreeGroupsTable: a folder unless its index is above 0.
struct GroupTreeRow
{
    QString name;
    qint32 index = 0;
    QString reference;
    bool folder() const { return index <= 0; }
};
// A node of the tree: "[reference] Name", key "A00001" ..., its parent node
// (-1 at the root).
struct GroupTreeNode
{
    QString text;
    QString key;
    int parent = -1;
    bool folder = false;
    qint32 index = 0;
    QString reference, name;
};
// The rows hung under their folders: a row goes under the deepest folder
// whose reference begins its own, the rows coming in reference order.
QList<GroupTreeNode> buildGroupTree(const QList<GroupTreeRow> &rows);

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
// `screenWidth` x `screenHeight` twips (the size too is at most the
// screen's). A missing file gives the defaults.
GroupBrowserState readGroupBrowserState(const QString &fileName, int screenWidth, int screenHeight);
// Writes the twelve lines; failures are ignored.
void writeGroupBrowserState(const QString &fileName, const GroupBrowserState &state);
// The splitter position (the list's width, twips) the display mode allows:
// 500 to 5800 browsing (mode 0), 750 to 9000 in edit mode (1); the reduced
// mode (2), which shows no splitter, leaves it as it is.
int splitterPositionForMode(int position, int displayMode);

// --- Saved filters ---------------------------------------------------------------------------
// One file per database and folder number in the TEMP folder: "<base> - NN.FLG",
// the base being the file name cut before a "[" that is not its first
// character, else without its extension, trimmed. One pattern a line, CR LF,
// at most 26.
inline constexpr int kSavedGroupFilters = 26;
QString groupFilterFileName(const QString &databasePath, int pathNum);
// The patterns of the file in its order, without the lines equal to
// `noFilterText`; at most 26. A missing file gives none.
QStringList readGroupFilters(const QString &fileName, const QString &noFilterText);
// Rewrites the file: the patterns `saved` (as read) from the last to the
// first, at most 25 of them, then `applied` when none of them equals it.
// Failures are ignored.
void writeGroupFilters(const QString &fileName, const QStringList &saved, const QString &applied);

// --- Typed cells -----------------------------------------------------------------------------
// The text a cell of the lines keeps when the user has typed `typed` in
// column `column` (1 quantity ... 9 flag, 10 BatiPrix quantity), or the
// number of the message refusing it (the cell then gets its old text back).
// `groupLine`: the line names a group database. `yes`, `no`: the flag words.
struct TypedCell
{
    QString text;
    int refusal = 0;
};
TypedCell typedLineCell(int column, const QString &typed, bool groupLine, const QString &yes, const QString &no);
// A database name as lines keep it: ".kzb" added without a known extension;
// a dated name ("Base [0105].KZB") with "~WEB" for its date. Refused (0 kept
// in `refusal`: accepted): 6003 a bracket that is no date, 3902 too long.
QString groupLineDatabaseName(const QString &typed, int &refusal);
// Whether `answer` (trimmed, any case) is the no-word `no`, its first letter
// or its first two letters.
bool isNoWord(const QString &answer, const QString &no);
// The line a row of cells (columns 1 to 10, as shown) is saved as, cleaned as
// saving cleans it; nothing for a row to leave out (columns 2 to 6 blank, or
// a dated database line without reference).
std::optional<GroupLine> savedGroupLine(const QStringList &cells, const QString &no);
// A number as the user types it (either decimal separator, blanks around).
std::optional<double> typedGroupNumber(const QString &text);

} // namespace kz
