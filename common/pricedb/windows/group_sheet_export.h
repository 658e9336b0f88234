#pragma once
// The export of a group browser's database to a workbook (tool
// "ID_WholeExport"): every group of the browser or the marked ones, each with
// its articles, into the template "KZGroups Form.XLS" (the group sheet the
// database maintenance program reads back, the group tree on sheet 2). The
// workbook goes to "XLHeadSh.XLS" of the TEMP folder and opens in the
// spreadsheet program. The export only reads the database.

#include "common/pricedb/windows/sheet_export_dialog.h"

#include <QList>
#include <QString>

class QWidget;

namespace kz {

// A row of the browser's list of groups.
struct GroupSheetRow
{
    bool marked = false;
    QString name, reference, unit;
    double price = 0;
    qint32 index = 0;     // MasterGroupIndex; 0 is no group
};

// Fills `book`, already holding the group template, from the group database
// `path`: the rows of `rows` that `option` takes (1 every group, 2 the marked ones).
void fillGroupSheet(sheet::Workbook &book, const QString &path, const QList<GroupSheetRow> &rows, int option,
                    SheetExportDialog *dialog);
// The detailed list in `book`, holding the article template: each group
// row followed by its articles, completed from their own article databases.
void fillDetailedGroupList(sheet::Workbook &book, const QString &path, const QList<GroupSheetRow> &rows, int option,
                           SheetExportDialog *dialog);
// The database name a group sheet shows for a line's `ArticleDatabase`.
QString groupSheetDatabaseName(const QString &database);
// Shows the dialog modally over the browser `owner`.
void ShowGroupSheetExport(const QString &path, const QList<GroupSheetRow> &rows, QWidget *owner);

} // namespace kz
