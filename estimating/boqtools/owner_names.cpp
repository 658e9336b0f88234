/*
 * Refuses an owner's name that could leave its folder or be refused as a file name, ignoring
 * blanks around it.
 */
#include "owner_names.h"

namespace kz {

bool ownerNameFitsAFileName(const QString &owner)
{
    const QString name = owner.trimmed();
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"/\\<>:\"|?*").contains(c))
            return false;
    }
    return true;
}

} // namespace kz
