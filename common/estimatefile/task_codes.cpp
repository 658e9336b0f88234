/*
 * Works out levels, parents, children and subtree bounds from the text of a task code alone, and
 * turns positions into node keys and back. ReturnIndent is the base of the code relations: it
 * counts pairs until one is unused, and the callers then cut, replace or extend the code at 2 *
 * level characters. Keys are written by PositionKey and parsed back here.
 */
#include "task_codes.h"
#include "position_key.h"

#include <algorithm>

namespace kz {

namespace {

int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return 0;
}

int pairValue(QStringView pair)
{
    if (pair.size() < 2)
        return pair.isEmpty() ? 0 : hexDigit(pair[0]);
    return hexDigit(pair[0]) * 16 + hexDigit(pair[1]);
}

// Read in place: the roll-up asks the level of every task on each run.
bool isUsedPair(QStringView pair)
{
    if (pairValue(pair) > 0)
        return true;
    // "ff" written in lower case: the buffer's mark too.
    const auto isF = [](QChar c) { return c == QLatin1Char('f') || c == QLatin1Char('F'); };
    return pair.size() == 2 && isF(pair[0]) && isF(pair[1]);
}

// The k-th pair of `code` (from 1), shorter or empty past its end.
QStringView pairOf(QStringView code, int k)
{
    // Pair 3 starts at offset 4. The test against the size is needed because sliced() must not be
    // asked for characters past the end.
    const qsizetype at = 2 * (k - 1);
    return at < code.size() ? code.sliced(at, std::min<qsizetype>(2, code.size() - at)) : QStringView();
}

QString pairText(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

int HexPairValue(const QString &pair)
{
    return pairValue(pair);
}

QString taskCodePair(const QString &code, int k)
{
    return code.mid(2 * (k - 1), 2);
}

int ReturnIndent(const QString &VariableIndex)
{
    int level = 0;
    // Stops at the first unused pair: "0100050000000000" is level 1, whatever follows the gap.
    while (level < kMaxTaskLevel && isUsedPair(pairOf(VariableIndex, level + 1)))
        ++level;
    return level;
}

QString parentTaskCode(const QString &code)
{
    const int level = ReturnIndent(code);
    if (level <= 1)
        return {};
    QString parent = code.left(kTaskCodeLength);
    // At level 3, "0102030000000000" loses the pair at offset 4 and gives "0102000000000000".
    parent.replace(2 * (level - 1), 2, QStringLiteral("00"));
    return parent;
}

QString descendantsUpperBound(const QString &code)
{
    const int level = ReturnIndent(code);
    // For a full level 8 code the added "FF" is cut off again, so the bound is the code itself.
    return (code.left(2 * level) + QStringLiteral("FF")).leftJustified(kTaskCodeLength, QLatin1Char('0'), true);
}

bool isDescendantCode(const QString &candidate, const QString &code)
{
    const int level = ReturnIndent(code);
    // Requiring a used pair one level down is what excludes `code` itself.
    return level < kMaxTaskLevel && candidate.startsWith(code.left(2 * level))
        && isUsedPair(taskCodePair(candidate, level + 1));
}

QString childTaskCode(const QString &parentCode, int ordinal)
{
    const int level = ReturnIndent(parentCode);
    // 255 would give "FF", the pair that descendantsUpperBound() keeps as its limit.
    if (level >= kMaxTaskLevel || ordinal < 1 || ordinal > 254)
        return {};
    return (parentCode.left(2 * level) + pairText(ordinal)).leftJustified(kTaskCodeLength, QLatin1Char('0'), true);
}

bool isTreeTaskCode(const QString &code)
{
    // Only an F or a Z (of either case) can start the codes past the tree.
    if (code.isEmpty())
        return true;
    const char16_t first = code.front().unicode();
    if (first != u'F' && first != u'f' && first != u'Z' && first != u'z')
        return true;
    return !code.startsWith(QLatin1String("FF"), Qt::CaseInsensitive)
        && !code.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive);
}

QString nodeKeyOfPosition(int position)
{
    return PositionKey(position).toString();
}

int positionOfNodeKey(const QString &key)
{
    bool ok = false;
    // "120A" gives 120; "A" leaves an empty text, which fails to convert and gives -1.
    const int position = key.left(key.size() - 1).toInt(&ok);
    return ok ? position : -1;
}

} // namespace kz
