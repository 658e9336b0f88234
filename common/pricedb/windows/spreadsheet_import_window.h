#pragma once
// The import window of a workbook the user chose: his workbook under a
// heading row (row 1) in which he names, column by column through a pick
// list, what the column holds; the whole rows he then selects below are
// handed on. Two windows are made from it: the list of groups of a group
// browser ("GetXLGroups", which writes the group choice file) and the lines
// of the open task of an estimate window ("GetXLArticles"). The headings of
// row 1 are remembered for the next import.

#include "common/whole_row_selection.h"

#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace kz {

namespace sheet {
class Workbook;
}

struct SpreadsheetImportDesign
{
    QString objectName;           // "GetXLGroups" or "GetXLArticles"
    int caption = 0;              // window caption message
    int importCaption = 0;        // caption message of the import button
    QString headingsFile;         // remembered headings, in the data folder
    QStringList defaultHeadings;  // of a sheet without remembered headings, from column 1
    QStringList pickList;         // the headings offered
    QString pickListName;         // "GroupsList" or "FieldsList"
    int unreadableMessage = 0;    // said after message 3458 and the path
    bool thickOutline = false;    // the heading row's outline
    // Left, top and the margins taken from the screen's width and height, in twips.
    int left = 200, top = 500, widthMargin = 400, heightMargin = 1000;
    // At most this many rows in all (0: the import checks itself).
    int maxRows = 0;
    // The import of the chosen rows of `sheet`: true when the window is done
    // and closes, false to let the user choose again.
    std::function<bool(const sheet::Workbook &book, int sheet, const std::vector<WholeRowArea> &areas)> import;
};

// Shows the window modally on the workbook `path`. False, after the message,
// when the workbook cannot be read; otherwise whether rows were imported.
bool ShowSpreadsheetImport(const SpreadsheetImportDesign &design, const QString &path, QWidget *owner);

// The group import's window ("GetXLGroups"): the rows chosen in the workbook
// `path` written as the group choice file "XLGrp.TMP" of the TEMP folder.
// True when the file was written.
bool ShowGroupListImport(const QString &path, QWidget *owner);

} // namespace kz
