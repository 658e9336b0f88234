#pragma once
// What the office layer's reader programs (kz-xls-reader, kz-table-reader)
// and the program that starts them share: where a reader is installed, how
// it is run and waited for, and the limits a reader puts on itself before
// it touches a file.

#include "spreadsheet_files.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kz::office {

// The reader `name`, beside the running program or in the "bin" folder
// beside its folder; empty when it is not installed.
QString readerProgram(const QString &name);

struct ReaderRun
{
    FileResult result;      // Damaged when the reader crashed or failed
    bool cancelled = false; // `cancelled` answered true: the reader was killed
};

// Runs `program` with `arguments` (an argument vector: no shell), its
// standard streams closed, for at most `wallMilliseconds`; `cancelled`, when
// given, is asked about twenty times a second. `what` names the reader in
// the details ("the .xls reader").
ReaderRun runReaderProgram(const QString &what, const QString &program, const QStringList &arguments,
                           int wallMilliseconds, const std::function<bool()> &cancelled = {});

// In the reader: it ends with the program that started it, has two minutes
// of processor time, no core file and (but under the address sanitizer) 2 GB
// of memory.
void limitReaderProcess();

} // namespace kz::office
