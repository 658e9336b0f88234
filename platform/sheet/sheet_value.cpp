// The texts of the spreadsheet errors, shared by the formula parser (reading
// "#N/A" in a formula), the functions and the cells' displayed text.

#include "sheet_value.h"

#include <iterator>

namespace kz::sheet {

namespace {

// Indexed by ErrorCode - 1: the order of the ERROR.TYPE numbers.
constexpr const char *kErrorTexts[] = {
    "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A",
};

} // namespace

QString errorText(ErrorCode code)
{
    const int index = int(code) - 1;
    if (index < 0 || index >= int(std::size(kErrorTexts)))
        return QStringLiteral("#VALUE!");
    return QString::fromLatin1(kErrorTexts[index]);
}

std::optional<ErrorCode> errorFromText(const QString &text)
{
    for (int i = 0; i < int(std::size(kErrorTexts)); ++i) {
        if (text.compare(QLatin1String(kErrorTexts[i]), Qt::CaseInsensitive) == 0)
            return ErrorCode(i + 1);
    }
    return std::nullopt;
}

} // namespace kz::sheet
