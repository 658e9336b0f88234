#pragma once
// An IntelliGroup: a group whose stored workbook (XtendedCalc) computes its
// lines. Sheet 1 is its calculation sheet, with the header values beside
// their labels in Z1:AA3 (unit, quantity, designation) and the "WRITE_"
// names that hand values back to the estimate's variables; sheet 2 holds the
// lines from row 3 on, columns as the lines of a group (1 the quantity per
// unit, 2 to 6 the keys, 7 the database folder, 8 the database, 9 the flag).
// At insertion only the lines with a quantity go (or marked "-" or "I").

#include "group_database.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kz {

namespace sheet {
class Workbook;
}

// The first row of the lines on sheet 2.
inline constexpr int kIntelliGroupFirstRow = 3;
// From this many bytes XtendedCalc holds a workbook.
inline constexpr int kIntelliGroupSheetBytes = 101;

struct IntelliGroupSheet
{
    QString unit, designation;       // empty: the group's own
    std::optional<double> quantity;  // the header's quantity, when not 0
    QList<GroupLine> lines;          // quantities per unit of the group
    std::shared_ptr<sheet::Workbook> book; // computed with the estimate's variables
};

// The estimate's variables (name, value with the user's decimal separator).
using EstimateVariablePairs = QList<QPair<QString, QString>>;

// Reads the workbook `stored` (as saved, or zipped as the one file of an
// archive) with the variables defined as its names and computes it. With
// `allLines` every row from 3 goes, those without a quantity too. Nothing
// when it is no workbook; `badRow` gets the row whose quantity cannot be
// read (the group is then refused), else 0.
std::optional<IntelliGroupSheet> readIntelliGroup(const QByteArray &stored, const EstimateVariablePairs &variables,
                                                  bool allLines, int *badRow = nullptr);

// The estimate's variables put into `book` as its defined names, as the
// sheet's editor shows them: the names of environment values ("ENV_...")
// left from another estimate removed first, then each variable defined as
// its value (numbers with "."). Nothing without variables (no estimate).
void copyEnvironmentNames(sheet::Workbook &book, const EstimateVariablePairs &variables);

// The workbook `stored` (as saved, or zipped as the one file of an archive)
// with the variables defined as its names, not yet computed; nothing when
// it is no workbook.
std::shared_ptr<sheet::Workbook> openGroupSheet(const QByteArray &stored, const EstimateVariablePairs &variables);

// The line of row `row` of sheet 2 of `book` (columns 2 to 9; 15 and 16 for a
// sub-group line), its quantity left to the caller.
GroupLine groupSheetLine(const sheet::Workbook &book, int row);

// The rows of sheet 2 of `book`, from row 3, that are lines of the group:
// those naming a description, a reference or a database. The browser shows
// and edits these rows; the insertion and the check read them.
QList<int> groupSheetLineRows(const sheet::Workbook &book);

// The lines of a sub-group computed by its sheet `book`: the rows from 3
// whose quantity is not 0 (a text that is no number counts, as quantity 0).
QList<GroupLine> computedSubGroupLines(const sheet::Workbook &book);

// The file of the temporary folder through which an estimate window hands
// the calculation sheet stored on a group line to the group browser, which
// reads it and deletes it.
inline const QString kRetrievedGroupSheetFile = QStringLiteral("ChkGroup.vts");

// Whether `book` is laid out as a group's workbook: exactly two sheets, the
// calculation sheet (named "Calcul" as the group browser names it, or by the
// other name such workbooks may carry) and the lines sheet ("Lignes").
bool hasGroupSheetLayout(const sheet::Workbook &book);

// What an IntelliGroup needs of the estimate it goes into, installed where
// the program is composed: the active estimate's variables, and the
// write-back of the sheet's "WRITE_" names into them (true when one changed;
// the estimate is then modified and its line sheets are to be computed again).
struct IntelliGroupServices
{
    std::function<EstimateVariablePairs()> variables;
    std::function<bool(sheet::Workbook &book)> writeBack;
};
void installIntelliGroupServices(IntelliGroupServices services);
const IntelliGroupServices &intelliGroupServices();

} // namespace kz
