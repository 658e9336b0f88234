#pragma once
// The album of report snapshots kept in the estimate: in taking mode it
// names and stores the report as shown; in album mode it picks a snapshot
// to show again. Either mode deletes one.

#include "reports/engine/snapshots.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kz::db {
class Database;
}

namespace kz::report {

class Photo : public QDialog
{
    Q_OBJECT
public:
    // `take` stores a snapshot under a name and a comment (false when it
    // could not, having said why); `load` shows the snapshot taken at a date.
    struct Actions
    {
        std::function<bool(const QString &name, const QString &comment)> take;
        std::function<void(const Snapshot &snapshot)> load;
        std::function<void(const QDateTime &date)> remove;
        std::function<std::vector<Snapshot>()> list;
    };
    Photo(bool album, Actions actions, QWidget *parent = nullptr);
    // False in album mode when the estimate holds no snapshot (said to the user).
    bool hasSnapshots() const { return !m_snapshots.empty(); }

private:
    void fill();
    void select(int row);
    void takeOrLoad();
    void removeSelected();

    bool m_album;
    Actions m_actions;
    std::vector<Snapshot> m_snapshots;
    bool m_filled = false;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QPushButton *m_delete = nullptr, *m_main = nullptr;
};

} // namespace kz::report
