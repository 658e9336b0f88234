#pragma once
// The texts of the branch chooser: a task's node in the tree, and the text
// that names the chosen branch on the nomenclature's bar tool or in the
// automatic-links dialog.

#include <QString>

namespace kz {

// The most tasks the chooser lists.
inline constexpr int kMostBranchChoices = 20000;

// The node of a task: its label, " [", its third-lines text on one line
// (line breaks as blanks, trimmed) and "]".
QString branchNodeText(const QString &label, const QString &thirdLines);

// The task's description as the choice shows it: for the automatic links
// at most 35 characters (a longer one is cut to 32 and "..."), for the bar
// tool at most 15 (cut to 12 and "...").
QString shortenedBranchDescription(const QString &description, bool forLinks);

// The chosen branch: "Poste :", the label, " [", the shortened description and "]".
QString branchChoiceText(const QString &label, const QString &description, bool forLinks);

} // namespace kz
