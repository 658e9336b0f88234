#pragma once
// The two workbook templates of the quotation sheet, made by the program
// itself: "PstSheet.VTS" (the quotation workbook every rebuild starts from:
// the sheets "Arborescence" and "Edition" with their column widths, caption
// rows and the bill's text-style samples) and "BufSheet.VTS" (the task
// clipboard's buffer workbook, the same two sheets empty). The build writes
// them into the program folder.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

inline const QString kQuotationTemplateName = QStringLiteral("PstSheet.VTS");
inline const QString kBufferTemplateName = QStringLiteral("BufSheet.VTS");

void makeQuotationTemplate(sheet::Workbook &book);
void makeBufferTemplate(sheet::Workbook &book);
// Writes both templates into `folder` (ending with "/"); false when a file
// could not be written.
bool writeQuotationTemplates(const QString &folder);

} // namespace kz
