#include "key_combos.h"

#include "common/message_table.h"

namespace kz {

namespace {

constexpr int kKeyNameCount = 68;
// The keys of a minute line every nomenclature offers: supplier, family,
// reference, description, user field, supply kind, hours kind. The second
// combo offers "none" first.
constexpr int kFixedKeyMessages[] = {2756, 2768, 5720, 4441, 1456, 6452, 6460};
constexpr int kNoSecondKeyMessage = 1162;

struct KeyNames
{
    QStringList one = QStringList(kKeyNameCount, QString());
    QStringList two = QStringList(kKeyNameCount, QString());
};

KeyNames &keyNames()
{
    static KeyNames names;
    return names;
}

// Fills one combo and its list from the first `fixed` messages, the columns
// following at `firstColumnEntry`; selects the entry of `key` (0 when none).
void fillCombo(bar::CommandBar &bar, const char *toolId, QStringList &names, const QList<int> &fixed,
               std::span<const KeyColumn> columns, int &key)
{
    names = QStringList(kKeyNameCount, QString());
    bar::Tool *combo = bar.tool(QString::fromLatin1(toolId));
    if (combo)
        combo->clearList();
    int entry = 0;
    for (int message : fixed) {
        names[entry++] = msg(message);
        if (combo)
            combo->addListEntry(names[entry - 1]);
    }
    for (const KeyColumn &column : columns) {
        if (entry >= kKeyNameCount)
            break;
        names[entry++] = column.name;
        if (combo && column.shown)
            combo->addListEntry(column.name);
    }
    if (!combo)
        return;
    combo->setListIndex(0);
    const QString wanted = key >= 0 && key < kKeyNameCount ? names[key] : QString();
    if (columns.empty())
        return;
    const int found = int(combo->listEntries().indexOf(wanted));
    if (found >= 0)
        combo->setListIndex(found);
    else
        key = 0;
}

} // namespace

void FillKeyComboTools(bar::CommandBar &bar, std::span<const KeyColumn> columns, int &TheKeyOne, int &TheKeyTwo)
{
    KeyNames &names = keyNames();
    const QList<int> one(std::begin(kFixedKeyMessages), std::end(kFixedKeyMessages));
    QList<int> two = one;
    two.prepend(kNoSecondKeyMessage);
    fillCombo(bar, "ID_KeyOne", names.one, one, columns, TheKeyOne);
    fillCombo(bar, "ID_KeyTwo", names.two, two, columns, TheKeyTwo);
}

const QStringList &KeyOneNames()
{
    return keyNames().one;
}

const QStringList &KeyTwoNames()
{
    return keyNames().two;
}

} // namespace kz
