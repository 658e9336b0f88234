#pragma once
// The message table: every user-visible text of the suite (captions, tooltips,
// message boxes, titles) is a numbered message, 101 to 9999, loaded once at
// start-up from the single language file "KZRes*.dll" of the running program's
// folder. The file is plain UTF-8 text despite its extension: line 2 holds the
// version text, message n stands on line n - 69 (message 101 on line 32).
//
// Code names a text only by its number: msg(3276).

#include <QString>

namespace kz {

// The running version, 6.07.0491. The language file must carry the same major
// and minor numbers.
inline constexpr int kVersionMajor = 6;
inline constexpr int kVersionMinor = 7;
inline constexpr int kVersionRevision = 491;
// The version text as it stands in the language and settings files.
QString versionText();            // "6.07"
// The running version as "VersionInstalled.ini" records it.
QString installedVersionText();   // "6.7.491"

// Message `number`; the empty text for every number that was not loaded.
QString msg(int number);

// Loads the table from the language file of the running program's folder, or
// ends the program with one of the fixed English messages. Qt's own texts
// (file dialogs, standard buttons) follow the language file's language. With anyVersion the
// version of the file is not checked (the price-library import program).
void LoadMessageTable(bool anyVersion = false);
// The same from an explicit folder (the running program's folder in production).
void loadMessageTableFrom(const QString &folder, bool anyVersion = false);

// Keeps "VersionInstalled.ini" of the data folder and deletes the saved
// command-bar layouts when the program version changed.
void CheckInstalledVersion();

// Translates the canonical name of a formula variable into the current language
// with a language list ("/Heure/Minute/.../" or the fixed-position cost codes).
QString CVMULTILANG(const QString &name, const QString &listText);

// Test support: replaces the whole table (index = message number).
void setMessageForTests(int number, const QString &text);
void clearMessageTableForTests();

} // namespace kz
