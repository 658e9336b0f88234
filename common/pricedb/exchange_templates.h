#pragma once
// The two exchange workbook templates of the price databases, made by the
// program itself and written by the build into the program folder:
// "KZArticles Form.XLS" (one article a row from row 5, the headings in rows 3
// and 4, the family tree on sheet 2 from row 6 with the tree mode in E6 to E9)
// and "KZGroups Form.XLS" (one group and its articles from row 5, the group
// tree on sheet 2 from row 6). Cell A2 of the first sheet holds the kind word
// the database maintenance program reads back ("ARTICLES", "GROUPES"). Both
// are Excel workbooks (.xlsx content), whatever their extension says.

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

inline const QString kArticleSheetTemplateName = QStringLiteral("KZArticles Form.XLS");
inline const QString kGroupSheetTemplateName = QStringLiteral("KZGroups Form.XLS");

void makeArticleSheetTemplate(sheet::Workbook &book);
void makeGroupSheetTemplate(sheet::Workbook &book);
// Writes both templates into `folder` (ending with "/"); false when a file
// could not be written.
bool writeExchangeTemplates(const QString &folder);

} // namespace kz
