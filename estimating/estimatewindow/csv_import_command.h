#pragma once
// "ID_ImportCSV" in view E: a delimited text file into the range selected on
// the environment sheet shown, after the checks of the sheet and the range.

namespace kz {

class Poste;

// Refuses with its message a sheet that takes no import, a single cell or a
// locked cell among the cells sampled over the range; otherwise shows the
// import dialog. The selection and the grid's repaint are given back in
// every case, and the focus returns to the grid.
void ImportCSVIntoEnvironment(Poste &window);

void registerCsvImportCommand();

} // namespace kz
