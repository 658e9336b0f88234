#include "later_parts.h"

#include "common/message_table.h"

#include <algorithm>
#include <cstring>

namespace kz {

namespace {

// "« %1 » arrive avec %2 : cette partie de la suite n'est pas encore dans cette version."
constexpr int kLaterPartMessage = 8610;
constexpr int kFirstPartName = 8611; // one name per LaterPart, in its order

constexpr LaterTool kLaterTools[] = {
    {"ID_BuildConversion", LaterPart::Conversions},
    {"ID_ConvertFrame", LaterPart::Conversions},
    {"ID_InsertXLArticles", LaterPart::Exchanges},
    {"ID_MiseAjourWEB...", LaterPart::InternetDownloads},
    {"ID_SpecMsWord", LaterPart::WordDocuments},
    {"ID_TextSpreadFunctions", LaterPart::WordDocuments},
};

} // namespace

std::span<const LaterTool> laterTools()
{
    return kLaterTools;
}

std::optional<LaterPart> laterPartOf(const QString &toolId)
{
    const QByteArray id = toolId.toUtf8();
    const auto *end = std::end(kLaterTools);
    const auto *found = std::lower_bound(std::begin(kLaterTools), end, id, [](const LaterTool &row, const QByteArray &key) {
        return std::strcmp(row.tool, key.constData()) < 0;
    });
    if (found != end && id == found->tool)
        return found->part;
    const QString upper = toolId.toUpper();
    if (upper.contains(QLatin1String("CONFIGMENU")) || upper.contains(QLatin1String("CONFIGUPGRADE")))
        return LaterPart::ConfigurationTools;
    return std::nullopt;
}

QString laterPartName(LaterPart part)
{
    return msg(kFirstPartName + int(part));
}

QString laterPartMessage(const QString &caption, LaterPart part)
{
    return msg(kLaterPartMessage).arg(caption, laterPartName(part));
}

} // namespace kz
