#pragma once
// Two small texts that name a task to the user: its path in the task tree for
// progress panels, messages and logs, and a one-line label of limited width
// cut out of a free text (a task's third lines).

#include <QString>

namespace kz {

class EstimateContext;

// The path of the task at row position `Position` in the estimate's tree:
// the texts of its node and its ancestors joined by "\", every bracketed
// remark "[...]" removed. Positions of 20000 and more (shifted while the tree
// is reorganised) give "".
QString GetTaskPathText(EstimateContext &estimate, int Position);
// The bracket removal alone: from the first "[" on, each "[" with its next
// "]" removed and the text right-trimmed, until no "[" is left or the first
// one has no "]" after it.
QString withoutBracketedRemarks(QString text);

// A one-line label of at most `Width` characters out of `Text`. `Text` itself
// is trimmed, and gets one blank appended when then shorter than `Width`.
// Printable characters are copied; a tab or line end ends the copy once two
// characters are copied (other control characters are skipped); the copy is
// cut back at its last blank unless that blank is its first character.
QString CutTextToWidth(QString &Text, int Width);

} // namespace kz
