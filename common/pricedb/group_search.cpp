#include "group_search.h"

#include "platform/db/text_compare.h"

namespace kz {

namespace {

QString key(const QString &text)
{
    return text.trimmed().toUpper();
}

// A node's reference: the text between its leading "[" and its first "]";
// the whole text when it has no such part.
QString nodeReference(const QString &text)
{
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (text.startsWith(QLatin1Char('[')) && close > 1)
        return key(text.mid(1, close - 1));
    return key(text);
}

// A node's name: the text after its first "]" when it begins with "[...]";
// the whole text otherwise.
QString nodeName(const QString &text)
{
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (text.startsWith(QLatin1Char('[')) && close > 1)
        return key(text.mid(close + 1));
    return key(text);
}

} // namespace

GroupSearchStop findGroupInList(const QList<GroupListKey> &rows, const QString &name, const QString &reference,
                                bool orderedByName)
{
    const QString soughtName = key(name), soughtReference = key(reference);
    const bool byName = !soughtName.isEmpty();
    if (!byName && soughtReference.isEmpty())
        return {};
    // The key searched, the other one deciding between equal keys.
    const QString &sought = byName ? soughtName : soughtReference;
    const QString &other = byName ? soughtReference : soughtName;
    const bool inThatOrder = byName == orderedByName;
    for (int row = 0; row < rows.size(); ++row) {
        const QString rowKey = key(byName ? rows[row].name : rows[row].reference);
        if (rowKey != sought) {
            if (inThatOrder && db::compareText(rowKey, sought) > 0)
                return {row, false};
            continue;
        }
        if (other.isEmpty() || key(byName ? rows[row].reference : rows[row].name) == other)
            return {row, true};
    }
    return {};
}

int nearestGroupRowBefore(const QList<GroupListKey> &rows, const QString &name, const QString &reference,
                          bool orderedByName, const QString &newGroupKey)
{
    const QString sought = key(orderedByName ? name : reference);
    const QString blank = key(newGroupKey);
    for (int row = int(rows.size()) - 1; row >= 0; --row) {
        const QString rowKey = key(orderedByName ? rows[row].name : rows[row].reference);
        if (rowKey.isEmpty() || rowKey == blank)
            continue;
        if (db::compareText(rowKey, sought) < 0)
            return row;
    }
    return -1;
}

GroupSearchStop findGroupInTree(const QStringList &nodeTexts, const QString &name, const QString &reference)
{
    if (nodeTexts.isEmpty())
        return {};
    const QString first = key(nodeTexts.first());
    const QString soughtName = key(name);
    if (!soughtName.isEmpty()) {
        // The first node's name part, its leading blank kept: a name before
        // it cannot be in the tree.
        const qsizetype close = first.indexOf(QLatin1Char(']'));
        if (db::compareText(soughtName, close >= 0 ? first.mid(close + 1) : first) < 0)
            return {};
        for (int node = 0; node < nodeTexts.size(); ++node)
            if (nodeName(nodeTexts[node]) == soughtName)
                return {node, true};
        return {};
    }
    const QString soughtReference = key(reference);
    if (db::compareText(soughtReference, nodeReference(first)) < 0)
        return {};
    for (int node = 0; node < nodeTexts.size(); ++node) {
        const QString nodeKey = nodeReference(nodeTexts[node]);
        if (nodeKey == soughtReference)
            return {node, true};
        if (db::compareText(nodeKey, soughtReference) > 0)
            return {node, false};
    }
    return {};
}

} // namespace kz
