#pragma once
// The suite's passwords: the estimate, environment and group passwords of an
// estimate and the general password of the settings file. A password is a
// text the user types; it counts trimmed and in upper case, and an empty one
// means none.
//
// A password is kept as a salted hash marked as such ("$kzs1$salt$digest"),
// never as the typed text. Files of older releases hold the plain text: it is
// still accepted when typed and is replaced by its hash at the next save.
// Every comparison goes through secretMatches, which takes the same time
// wherever two texts differ, and every refused answer through secretRefused,
// which waits a little longer after each wrong answer in a row.

#include <QString>
#include <functional>

namespace kz {

// The form in which a typed password counts: trimmed, upper case.
QString normalisedSecret(const QString &typed);

// The stored form of what the user typed (normalised first): a fresh salted
// hash, or "" for an empty password. Whatever was typed is hashed, even a
// text that looks like a hash.
QString hashSecret(const QString &typed);

// The form in which a password held from a file is written back: a hash made
// by hashSecret stays as it is, the plain text of an older file is hashed.
QString storedSecret(const QString &held);

// The settings file's form of a typed password ("sha256:" and the digest of
// the normalised text, "" for none), kept for its line 91; secretMatches
// reads it. Whatever was typed is hashed.
QString hashedSecret(const QString &secret);
// True when `stored` has the settings file's hashed form.
bool isSettingsHashedSecret(const QString &stored);
// storedSecret for the settings file's line 91: its hash stays, a plain text
// left by an older version is hashed.
QString storedSettingsSecret(const QString &held);

// True when `stored` is a hash made by hashSecret (not an older plain text).
bool isHashedSecret(const QString &stored);

// True when `typed` is the password kept as `stored`, a hash or a plain text
// of an older file. An empty stored password matches only an empty answer.
bool secretMatches(const QString &stored, const QString &typed);

// Compares two texts in a time that does not depend on where they differ.
bool sameSecret(const QString &a, const QString &b);

// A refused answer: waits before the user may try again, a little longer after
// each refusal in a row (from 250 ms, doubling, up to 4 s); an accepted
// answer starts the count again.
void secretRefused();
void secretAccepted();
// The wait in milliseconds the next refusal will cause.
int nextSecretDelay();
// How the program waits (tests count the waits instead). Returns the former.
using SecretWait = std::function<void(int milliseconds)>;
SecretWait setSecretWait(SecretWait wait);

} // namespace kz
