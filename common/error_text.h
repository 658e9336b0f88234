#pragma once
// The tail that many failure messages of the suite end with: message 2536, the
// error number written with six digits ("000053"), a line break and the
// system's error text.

#include <QString>

namespace kz {

// Error numbers of file operations, as the messages of the suite show them.
enum FileErrorNumber {
    kErrorFileNotFound = 53,
    kErrorInputPastEnd = 62,
    kErrorTypeMismatch = 13,
    kErrorPathAccess = 75,
    kErrorPermissionDenied = 70,
};

QString errorNumberText(int number);                       // "000053"
QString errorDetails(int number, const QString &systemText); // msg 2536 + number + "\n" + text
// A failed file operation told by the system's error code (errno): the
// suite's number for it (53 a missing file, 70 a refused access, 75 any
// other failure of a path) and the system's own text, as errorDetails
// writes them.
int fileErrorNumber(int systemError);
QString fileErrorDetails(int systemError);
// A database engine's failure as the user reads it: message 2536 and the
// engine's number ("Erreur n° 3011"). The engine's own text is English, for
// developers: it never reaches a message box.
QString engineErrorText(int number);

} // namespace kz
