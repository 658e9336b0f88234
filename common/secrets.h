#pragma once
// Passwords kept by the suite's settings: never in clear, but as "sha256:"
// and the hexadecimal SHA-256 of the trimmed, upper-cased text (the
// passwords are asked without regard to case or surrounding blanks).

#include <QString>

namespace kz {

// The kept form of `secret` ("" for none); a value already in that form is
// returned as it is.
QString hashedSecret(const QString &secret);
// Whether `answer` is the password kept as `stored` (the hashed form, or a
// clear text left by an older version), compared in a time that does not
// depend on where they differ.
bool secretMatches(const QString &answer, const QString &stored);

} // namespace kz
