#pragma once
// Ranges written as text, as the grid's selection is read and set: "B2",
// "B2:C5", several ranges separated by "," ("A1:B2,D4"), whole columns "C:D"
// and whole rows "3:5".

#include "platform/sheet/page_setup.h"

#include <QString>
#include <optional>
#include <vector>

namespace kz::sheet {

QString areaText(const Area &area);
QString areasText(const std::vector<Area> &areas);
std::optional<Area> parseAreaText(QStringView text);
std::optional<std::vector<Area>> parseAreasText(const QString &text);

} // namespace kz::sheet
