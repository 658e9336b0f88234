#pragma once
// The files through which the main program and the report generator meet in
// the data folder, and the one definition of how "ForReports.INI" is written
// and read: one value a line, every line ended by CR LF (UTF-8), 2475 lines
// whose meaning is their position alone. Both programs use these helpers, so
// the writer and the reader cannot drift apart.
//
// Running marker: "Finished.tmp" exists while the generator runs and is held
// under an advisory lock (flock) by it; on this system an open file can be
// deleted, so the main program asks reportGeneratorIsRunning(), never whether
// a delete fails.

#include <QString>
#include <QStringList>

#include <optional>

namespace kz {

inline constexpr int kReportHandOffLines = 2475;

// The data folder's names (DataPath + name).
QString reportHandOffPath();            // "ForReports.INI"
QString reportWorkbookPath();           // "SpredRep.VTS", the quotation workbook
QString reportEnvironmentWorkbookPath(); // "SpredShe.VTS", the environment workbook
QString reportRunningMarkerPath();      // "Finished.tmp"

// The request files the generator leaves when it hands back.
QString requestRecalcPath();            // "PVCalc.TMP"
QString requestOptionsPath();           // "COption.TMP"
QString requestMinuteModePath();        // "ModeChg.TMP"
QString requestNoCompensationPath();    // "NoComp.TMP"

// Whether a report generator holds its running marker now.
bool reportGeneratorIsRunning();

// --- Writing ---------------------------------------------------------------
// The text with every carriage return and every line feed replaced by one
// blank: it keeps its length and stays on one line.
QString BlankLineBreaks(const QString &text);
// A code: exactly three characters, blank-padded or cut.
QString handOffCode(const QString &text);
QString handOffFlag(bool on);           // "-1" or "0"
QString handOffWhole(qint64 value);
// A real in the decimal notation of the program (its decimal separator).
QString handOffReal(double value);
// Writes `lines` into `path`, each ended by CR LF, beside and renamed.
// Empty on success, else the reason.
QString writeHandOffLines(const QString &path, const QStringList &lines);

// --- Reading ---------------------------------------------------------------
// The lines of `path` without their ends. False with `reason` when the file
// cannot be read.
bool readHandOffLines(const QString &path, QStringList &lines, QString &reason);
// A 16-bit integer (0 when the line holds no number, cut to 16 bits).
qint16 handOffInteger(const QString &line);
qint32 handOffLong(const QString &line);
// Any number other than 0 is true.
bool handOffFlagValue(const QString &line);
// The real of a line in the program's decimal notation (either separator is
// taken); nullopt for an empty line, which the reader reports.
std::optional<double> handOffRealValue(const QString &line);

} // namespace kz
