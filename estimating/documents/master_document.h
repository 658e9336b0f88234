#pragma once
// The master document an estimate's written document starts from: a .docx
// of the user's (or the one installed with the program, KZMasterDocument.docx)
// with the bookmark "summary", before which the bill's headings and tables are
// written, and the styles they take: the task headings of each level ("Titre
// devis 0" ...), the paragraphs around the minute tables ("TM 0" ...) and the
// tables' own style.

#include <QString>

namespace kz {

// The master document installed with the program.
QString installedMasterDocumentPath();
// The heading style of a task of depth `level` (0: the first level).
QString taskHeadingStyle(int level);
// The paragraph style around the minute table of a task of depth `level`.
QString minuteTableParagraphStyle(int level);
// The style of the minute tables.
QString minuteTableStyle();

// What makes the file at `path` unfit to start a written document from, in
// words for the user (what it lacks, after the file's path); empty when fit.
QString masterDocumentFault(const QString &path);

} // namespace kz
