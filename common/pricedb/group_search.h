#pragma once
// Finding a group by its name or reference for another window (the estimate
// replacing a line by a group, looking up a line's group): in the browser's
// list, read top down in the order it shows, or in its tree, whose nodes read
// "[reference] Name" in reference order. Both searches only say where to
// stop; the browser makes that row or node current.

#include <QList>
#include <QString>
#include <QStringList>

namespace kz {

// Where a search stopped: `position` the 0-based row or node; `exact` when
// it names the group sought, false when it only follows it (nearest).
// position -1: nothing found and nothing to stop on.
struct GroupSearchStop
{
    int position = -1;
    bool exact = false;
};

// One row of the list: its name and reference as shown.
struct GroupListKey
{
    QString name, reference;
};

// The list search. `name` (blank: searched by reference) and `reference`
// compare trimmed and without case. A list shown in the order of the key
// sought stops early on the first row that sorts after it (not exact); the
// other key, when given, chooses between groups of the same key.
// `orderedByName`: the list is in name order, else in reference order.
GroupSearchStop findGroupInList(const QList<GroupListKey> &rows, const QString &name, const QString &reference,
                                bool orderedByName);

// After a list search that found nothing: the last row (from the bottom up)
// whose key sorts before the one sought, skipping rows whose key is blank or
// the default text of a new group (`newGroupKey`); -1 when none.
int nearestGroupRowBefore(const QList<GroupListKey> &rows, const QString &name, const QString &reference,
                          bool orderedByName, const QString &newGroupKey);

// The tree search over the node texts in tree order. By name (when `name`
// is not blank): the first node whose text after its "]" equals the name.
// Else by reference: the node whose bracketed reference equals it, or the
// first that sorts after it (not exact). Nothing found: position -1.
GroupSearchStop findGroupInTree(const QStringList &nodeTexts, const QString &name, const QString &reference);

} // namespace kz
