#include "goto_target.h"

#include "area_text.h"

namespace kz::sheet {

namespace {

std::optional<GoToTarget> referenceTarget(const Workbook &workbook, int currentSheet, QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'='))
        text.remove(0, 1);
    int sheet = currentSheet;
    if (const qsizetype bang = text.lastIndexOf(u'!'); bang >= 0) {
        QString name = text.left(bang);
        if (name.startsWith(u'\'') && name.endsWith(u'\'') && name.size() >= 2)
            name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        sheet = workbook.sheetIndex(name);
        if (sheet == 0)
            return std::nullopt;
        text = text.mid(bang + 1);
    }
    text.remove(u'$');
    const std::optional<Area> area = parseAreaText(text);
    if (!area)
        return std::nullopt;
    return GoToTarget{sheet, *area};
}

} // namespace

std::optional<GoToTarget> goToTarget(const Workbook &workbook, int currentSheet, const QString &text)
{
    if (auto target = referenceTarget(workbook, currentSheet, text))
        return target;
    for (int n = 1; n <= workbook.nameCount(); ++n)
        if (workbook.nameAt(n).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return referenceTarget(workbook, currentSheet, workbook.nameDefinition(workbook.nameAt(n)));
    return std::nullopt;
}

} // namespace kz::sheet
