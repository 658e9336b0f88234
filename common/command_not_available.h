#pragma once
// The one message that tells the user a command belongs to a part of the
// suite this version does not hold yet, shared by the command bar of every
// program and by the price-database windows.

#include <QString>

namespace kz {

// Tells the user, in one message, that the command `caption` belongs to a
// part of the suite that this version does not hold yet.
void ShowCommandNotAvailable(const QString &caption);
// The caption as a message names it: without its "&" marks and its ending "…".
QString plainCaption(const QString &caption);

} // namespace kz
