#pragma once
// The list of the database chooser, without its window: which files of a
// database folder a kind lists, how each row is named, dated and pictured,
// the preselection, the order by name or by last use, and the small files
// the chooser keeps in the data folder (last-use files, date-sort markers).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kz {

// One external configuration tool, from its description file "KZV-*.INI".
struct ConfigTool
{
    QString caption;         // [MENUS] menushortcut
    QString descriptionFile; // the path of the "KZV-*.INI" file, upper case
    QString shortName;       // [EXCHANGE] shortname, upper case
    QString databaseName;    // [UPGRADE] databasename, upper case
};
inline constexpr int kConfigToolRows = 20;
// The twenty rows (empty rows: no tool), read at start-up.
extern QList<ConfigTool> ConfigToolTable;
// Reads the description files "KZV-*.INI" of the Windows folder, at most twenty.
void BuildConfigToolTable();

// The kinds a caller may ask for; any other text asks for "ANY".
QString normalisedChooserKind(const QString &kind);

// Row pictures.
enum ChooserPicture {
    kPictureArticle = 1,
    kPictureDatedInternet = 2,
    kPictureDatedIntranet = 3,
    kPictureVirtual = 4,
    kPictureGroup = 5,
    kPictureTool = 6,
    kPictureToolDatabase = 7,
};

struct ChooserRow
{
    QString shown; // proper case, without extension or date tag
    QString date;  // "Mars 2026" for a dated database, else empty
    QString file;  // the file name as listed; a tool's description file
    int picture = kPictureArticle;
    std::optional<QDateTime> lastUse;
};

struct ChooserListRequest
{
    QString folder;       // the database folder (a directory or a server location)
    int folderNumber = 1; // 1 to 10
    QString kind = QStringLiteral("ANY");
    bool byLastUse = false;
    QString preselected; // a file name, or a tool's short name + ".CFG"
};

struct ChooserList
{
    QList<ChooserRow> rows; // in the order shown
    int selected = -1;      // -1 only for an empty list
    bool anyDated = false;
    bool folderUnreadable = false;
};

ChooserList buildChooserList(const ChooserListRequest &request);

// The month and year of a dated database as the date column shows them.
QString chooserDateText(int month, int year);

// Last use: "NN - <name without extension>.tim" in the data folder; its
// modification time is the time the database was last chosen.
QString lastUseFilePath(int folderNumber, const QString &fileName);
void writeLastUse(int folderNumber, const QString &fileName);
// The date-sort marker of a folder: kind "ANY" lists it by last use.
QString dateSortMarkerPath(int folderNumber);
bool dateSortMarked(int folderNumber);
void setDateSortMarker(int folderNumber, bool byLastUse);
// The download marker "KZCLNET.TMP" of the temporary folder, deleted at
// every step of the chooser.
void deleteDownloadMarker();

} // namespace kz

namespace kz {

// The clean-up of older dated releases: the rows (indexes) to select, each
// family (its shown name) keeping its newest month; among equal months the
// row listed later stays. Rows named as disposable are selected too.
QList<int> cleanUpRows(const QList<ChooserRow> &rows);

} // namespace kz
