#pragma once
// The report profiles used last, "KZPFLList.INI" of the data folder: one
// line a profile, newest first, its file name, ";" and its path; at most 26
// lines and never the default profile "Generic.PFL".

#include <QString>
#include <vector>

namespace kz::report {

inline constexpr int kRememberedProfiles = 26;

QString profileListPath();

// `path` put first in the list (the default profile only drops the lines
// naming it). The list is written beside and renamed into place, so a
// failure keeps the old one. False when it could not be written.
bool RememberProfile(const QString &path);

struct ListedProfile
{
    QString name;     // the file name, each word with a capital
    QString folder;   // its folder, "..." and the last 20 characters when longer than 23
    QString path;
};
// The lines of the list that name a profile, in order; a line without ";"
// after its first character is left out.
std::vector<ListedProfile> recentProfiles();
// The profiles kept in the program folder, "Generic.PFL" left out.
std::vector<ListedProfile> folderProfiles();

} // namespace kz::report
