#pragma once
// The named values the report's headers and free texts refer to: the
// estimate's file name and folder, and the fields of the estimate's own
// management record (client, quotation number, address, revision...), each a
// defined name whose definition is the quoted text, in the source and the
// profile workbooks, so that a header formula naming one shows this
// estimate's data.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kz::db {
class Database;
}
namespace kz::sheet {
class Workbook;
}

namespace kz::report {

// The revision letters of a stored state: 1 "A", 26 "Z", 27 "AA" ... 650
// "XZ"; 0 and below "A"; from 651 on the text of message 1565.
QString RevisionLetters(int storedState);

// The three lines of an address kept with "|" between its lines.
QStringList AddressLines(const QString &address);

// The names of the 21 management values and the values read from the
// estimate (empty when the record or a table is missing). With the simple
// register the version table stays unread.
struct ManagementValues
{
    QStringList names;
    QStringList values;
};
ManagementValues readManagementValues(db::Database &estimate, bool simpleRegisterMode);

// Defines the management values in `source` and then in `profile`; a name
// the workbook refuses is left out.
void FillManagementSheet(db::Database &estimate, bool simpleRegisterMode, sheet::Workbook &source,
                         sheet::Workbook &profile);

// The estimate's file name and folder (of `displayFileName`) under the names
// of messages 2427 and 2426, in both workbooks.
void DefineFileNames(const QString &displayFileName, sheet::Workbook &source, sheet::Workbook &profile);

// The header names of a profile recorded in another language, each with its
// name in this one: from the profile's lists of management names and of file
// names (the canonical lists when it keeps none). Empty when the profile was
// recorded in this language.
QList<QPair<QString, QString>> HeaderNamesToRename(const QString &managementList, const QString &fileNameList);

// Keeps a profile's header names working in this language: the names of
// the profile's language are renamed (the formulas naming them follow), the
// profile's other names go, and when the profile was recorded in another
// language the file names and management values are defined again in both
// workbooks. True when the profile was renamed.
bool TranslateHeaderNames(const QString &displayFileName, db::Database &estimate, bool simpleRegisterMode,
                          sheet::Workbook &source, sheet::Workbook &profile);

} // namespace kz::report
