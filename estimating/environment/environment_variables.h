#pragma once
// The estimate's variables in its workbooks: each of the 100 variables is a
// defined name of the environment workbook holding its value (a number
// written with ".", or a quoted text), and a name "WRITE_" + the variable's
// name that points at a cell makes that cell feed the variable.

#include <QString>
#include <QStringList>

#include <array>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// LoadENVVar: the environment workbook's variable names (those with the
// variables' prefix) are defined again from the estimate's variables, with
// the estimate's file name, folder and situation mark.
void LoadENVVar(EstimateContext &estimate);

// AssignGlobalVariablesFromEnvir: the cells bound by "WRITE_" names of the
// environment workbook, then of the quotation workbook, give their values to
// their variables; a changed variable is defined again in the workbook
// scanned, and the line calculation sheets are to be computed again. True
// when a variable changed.
bool AssignGlobalVariablesFromEnvir(EstimateContext &estimate);

// The "WRITE_" names of an inserted IntelliGroup's sheet `book` (a reference
// without a sheet name reads its first sheet) give their cells' values to the
// estimate's variables; a change defines them again in the environment,
// modifies the estimate and puts the line sheets out of date. True when a
// variable changed.
bool WriteBackGroupVariables(EstimateContext &estimate, sheet::Workbook &book);

// The write names the binding of a cell offers: "WRITE_" + each variable
// defined in the environment workbook (the names with the variables' prefix,
// but the file name, folder and situation names).
QStringList OfferedWriteNames(EstimateContext &estimate);
// Binds the cell `reference` ('Totals'!$C$7) to the variable of `writeName`:
// the name leaves both workbooks and is defined again in the environment;
// the estimate is modified.
void BindWriteName(EstimateContext &estimate, const QString &writeName, const QString &reference);

// The variables dialog: one row per variable, as typed.
struct TypedVariable
{
    QString name, value;
};
using TypedVariables = std::array<TypedVariable, 100>;
// The rows of the dialog made variables: a name gets the prefix and "_" for
// its blanks, an empty value is 0, a number is written with the local
// decimal separator, a text is quoted. `rows` comes back as the dialog is to
// show them. The first wrong row (a name over 40 characters, a value over
// 250, an unquoted text, a value the workbook refuses) stops the storing:
// its index, and in `message` what the user is told; -1 once all are stored.
// A change of the variables marks the estimate modified, defines them again
// in the environment and puts every price out of date.
int StoreTypedVariables(EstimateContext &estimate, TypedVariables &rows, QString &message);

} // namespace kz
