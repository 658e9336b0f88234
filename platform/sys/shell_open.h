#pragma once
// Opening a document or a web address with the program the desktop associates
// with it (the default browser, the default viewer of the file's type...).

#include <QString>

namespace kz::sys {

// Opens `target`: a web or mail address ("https://...", "mailto:...") or the
// path of a file, possibly between double quotes. Returns whether the desktop
// accepted the request; it does not wait for the program.
bool openWithDesktop(const QString &target);

} // namespace kz::sys
