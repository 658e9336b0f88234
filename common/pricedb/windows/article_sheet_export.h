#pragma once
// The export of an article browser's database to a workbook (tool
// "ID_Excel"): the whole database, the articles of the current filter or the
// selected ones, one row each from row 5 of the template "KZArticles
// Form.XLS"; a whole export also names the extended columns in row 4 and
// writes the family tree on sheet 2. The workbook goes to "XLHeadSh.XLS" of
// the TEMP folder and opens in the spreadsheet program. The export only
// reads the database.

#include "common/pricedb/windows/sheet_export_dialog.h"

class QWidget;

namespace kz {

class ArticleBrowserCore;

inline constexpr int kMaxExportedArticles = 50000;

// Fills `book`, already holding the template, as the dialog's option asks.
// KeptOpen when the user refused a question (nothing written).
SheetExportDialog::Outcome fillArticleSheet(sheet::Workbook &book, ArticleBrowserCore &core, int option,
                                            SheetExportDialog *dialog);
// The export the dialog runs: template, rows, then OpenHeaderSheetInExcel.
SheetExportDialog::Outcome ExportArticles(SheetExportDialog &dialog, ArticleBrowserCore &core);
// Shows the dialog modally over the browser `owner`.
void ShowArticleSheetExport(ArticleBrowserCore &core, QWidget *owner);

} // namespace kz
