#include "font_families.h"

#include <QFontDatabase>
#include <QSet>

namespace kz::sheet {

QString familyWithoutFoundry(const QString &family)
{
    if (!family.endsWith(u']'))
        return family;
    const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
    return open > 0 ? family.left(open) : family;
}

QStringList fontFamilies()
{
    QStringList families;
    QSet<QString> seen;
    for (const QString &family : QFontDatabase::families()) {
        const QString name = familyWithoutFoundry(family);
        if (!seen.contains(name)) {
            seen.insert(name);
            families << name;
        }
    }
    return families;
}

} // namespace kz::sheet
