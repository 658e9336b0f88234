#pragma once
// An owner's name becomes part of the file name of his copy of the estimate:
// it must stay a plain part of one file name in the estimate's folder.

#include <QString>

namespace kz {

// False for an empty name, a name with a path separator, "..", a control
// character or a character file systems refuse (< > : " | ? *).
bool ownerNameFitsAFileName(const QString &owner);

} // namespace kz
