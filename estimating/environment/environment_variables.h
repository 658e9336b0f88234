#pragma once
// The estimate's variables in its workbooks: each of the 100 variables is a
// defined name of the environment workbook holding its value (a number
// written with ".", or a quoted text), and a name "WRITE_" + the variable's
// name that points at a cell makes that cell feed the variable.

namespace kz {

class EstimateContext;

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

} // namespace kz
