#pragma once
// The group browser: one window per open group database, owned by the main
// window beside the estimate windows. The list of groups on the left (by
// name or by reference), the lines of the current group on the right. The
// database itself is read through GroupDatabase (estimating/groups).

#include "estimating/groups/group_database.h"

#include <QMainWindow>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kz {

class ListGroupMatrix : public QMainWindow
{
    Q_OBJECT

public:
    // Opens `path` (of database folder `pathNum`) in slot `slot` of
    // GroupWindowRegistry. A database that cannot be opened is reported and
    // leaves loadFailed() set.
    ListGroupMatrix(const QString &path, int pathNum, int slot, QWidget *owner);
    ~ListGroupMatrix() override;

    int MyID = -1;
    int MyPathNum = 1;
    QString ZeFullBaseName; // proper-cased, for comparisons only
    int SearchMode = 0;     // 0 by name, 1 by reference
    bool loadFailed() const { return m_loadFailed; }

    // --- What the user sees and uses -------------------------------------------
    QTableWidget &groupList() { return *m_list; }
    QTableWidget &linesBook() { return *m_lines; }
    QPushButton &orderSwitch() { return *m_orderSwitch; }
    QLabel &linesTitle() { return *m_linesTitle; }
    // The text of a cell (1-based row and column) of the list or the lines.
    QString listText(int row, int column) const;
    QString lineText(int row, int column) const;
    // The group whose lines are shown, 0 when none.
    qint32 shownGroupIndex() const { return m_shownGroupIndex; }

    // Refills the list in the current order, keeping the current group.
    void FillInTheGroupBook();
    // Shows the lines of the group of the current list row.
    void ShowCurrentGroup();
    // Switches between the name and the reference orders.
    void SwitchSearchField();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWidgets();
    void applyOrderCaptions();
    void placeWindow();

    QString m_path;
    GroupDatabase m_database;
    GroupBrowserState m_state;
    QList<GroupRow> m_groups;
    qint32 m_shownGroupIndex = 0;
    bool m_loadFailed = false;
    bool m_closing = false;

    QTableWidget *m_list = nullptr;
    QTableWidget *m_lines = nullptr;
    QPushButton *m_orderSwitch = nullptr;
    QLabel *m_listTitle = nullptr;
    QLabel *m_linesTitle = nullptr;
};

// The numbered message `number`, or the window's own French text when the
// language file leaves it blank.
QString groupBrowserText(int number);

// The group browser of slot `slot`, else nullptr.
ListGroupMatrix *groupBrowser(int slot);

// Opens the group database `path` of folder `folderNumber` in a new browser,
// or brings to the front the browser already showing it.
ListGroupMatrix *OpenGroupDatabaseWindow(const QString &path, int folderNumber, QWidget *owner);

} // namespace kz
