#pragma once
// The order form of the tender service, made by the program itself and
// written by the build into the program folder as "SCRIBEOr.xls" (.xlsx
// content, whatever its extension says); the start-up copies it into the data
// folder, where the user fills it in and keeps it. One sheet, protected, shown
// over rows 1 to 55 and columns 1 to 4: the captions locked in column A, the
// cells to fill in unlocked in columns B to D, the first of them B15.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

inline const QString kServiceOrderFormName = QStringLiteral("SCRIBEOr.xls");

void makeServiceOrderForm(sheet::Workbook &book);
// Writes the form into `folder` (ending with "/"); false when it could not.
bool writeServiceOrderForm(const QString &folder);

} // namespace kz
