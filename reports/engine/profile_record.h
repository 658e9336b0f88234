#pragma once
// The report profile recorded without asking: "Generic.PFL" in the data
// folder, the profile workbook with the lists of the recording language in
// its settings sheet, so that a user of another language who loads it gets
// it translated.

#include <QString>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

// The data folder's "Generic.PFL".
QString genericProfilePath();

// Writes the language lists into the settings sheet of `profile` (made when
// missing) and records it at `path`, beside and renamed. Empty on success,
// else the reason.
QString RecordProfile(sheet::Workbook &profile, const QString &path);

// The second workbook of a profile: the report workbook itself, kept beside
// the profile as "<profile>2" when the report is a workbook (the spreadsheet
// edition, whose own sheets the user adds, or the expenses).
QString secondWorkbookPath(const QString &profilePath);
// Records `report` there, beside and renamed. Empty on success, else the reason.
QString RecordSecondWorkbook(const sheet::Workbook &report, const QString &profilePath);

} // namespace kz::report
