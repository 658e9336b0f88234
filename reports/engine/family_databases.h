#pragma once
// The family trees of the price databases detail lines came from, opened on
// demand by the designation each line keeps ("NN - name": the folder's number
// in the hand-off's table of database folders and the file name). Only a
// plain file name inside that folder is opened, read-only and shared; a
// designation that names nothing usable gives no tree (the lines are still
// grouped by their keys, captioned by them).

#include <QList>
#include <QPair>
#include <QString>

#include <array>

namespace kz::report {

class FamilyDatabases
{
public:
    explicit FamilyDatabases(const std::array<QString, 11> &pathTable) : m_pathTable(pathTable) {}

    // Opens the database `designation` names unless it is the one open (the
    // comparison is on the trimmed, upper-cased designation). False when no
    // tree is open afterwards.
    bool open(const QString &designation);
    void close();
    bool isOpen() const { return !m_openDesignation.isEmpty(); }
    // The designation open, trimmed and upper-cased; empty when none.
    const QString &openDesignation() const { return m_openDesignation; }
    // The line field the tree's codes describe: 1 Reference, 2 Familly,
    // 3 UserDefinedField, 4 Supplier.
    int keyKind() const { return m_keyKind; }
    // The tree's rows (code, text) in code order.
    const QList<QPair<QString, QString>> &rows() const { return m_rows; }
    // The file `designation` names; empty when it names no plain file inside
    // a known folder.
    QString pathOf(const QString &designation) const;

private:
    std::array<QString, 11> m_pathTable;
    QString m_openDesignation;
    int m_keyKind = 1;
    QList<QPair<QString, QString>> m_rows;
};

// The key kind of a tree's marker field or of the report's own tree setting:
// "0" Reference, "1" Familly, "2" Supplier, "3" UserDefinedField, anything
// else Reference (as 1, 2, 4, 3, 1).
int keyKindOfMarker(const QString &marker);

} // namespace kz::report
