#pragma once
// The prefixes of the price databases: every article and group database of
// the ten folders, a dated family of folders 9 and 10 once under its newest
// release, each with its three-character prefix; saved to "DatePrefix.ini"
// of the data folder, which LoadDatabasePrefixes reads.

#include <QDialog>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace kz {

struct PrefixRow
{
    QString prefix;
    QString designation;  // "01 - Materiaux.kzb"; a dated family without its tag
    QString date;         // message 4910, or the newest release's month and year
    QString fullFileName; // the designation of the file itself (the newest release)
    int sortKey = 0;      // the newest release's year x 10000 + month; 0 undated
    int kind = 1;         // 1 article, 2 dated of folder 9, 3 dated of folder 10, 5 group
};

// The rows of the ten folders, with the prefixes of "DatePrefix.ini" (or,
// without it or when `withPrefixFile` is false, of the suppliers of the
// discount database of folder 9).
QList<PrefixRow> buildPrefixRows(bool withPrefixFile = true);
// The text of "DatePrefix.ini" for the rows, in their order.
QByteArray prefixFileBytes(const QList<PrefixRow> &rows);
// Writes "DatePrefix.ini" through a temporary file; false when it could not.
bool writePrefixFile(const QList<PrefixRow> &rows);

class Prefix : public QDialog
{
    Q_OBJECT
public:
    explicit Prefix(QWidget *owner = nullptr);
    QTreeWidget &list() { return *m_list; }
    QList<PrefixRow> rows() const { return m_rows; }
    int rowOfDesignation(const QString &designation) const;
    // Gives row `row` the prefix `typed` as an edit of its label does; false when refused.
    bool setPrefix(int row, const QString &typed);
    // Save (writes the file and closes), rebuild (drops the prefixes and lists again).
    bool save();
    void rebuild();

private:
    void fill();
    void showRows();

    QTreeWidget *m_list = nullptr;
    QList<PrefixRow> m_rows;
    bool m_filling = false;
};

// Shows the prefixes, then reloads the prefix table and gives the focus back
// to the active estimate window.
void ShowPrefixes(QWidget *owner = nullptr);

} // namespace kz
