#pragma once
// The small word-processing documents attached to minute lines: paragraphs of
// runs of text, each run with its font, size, bold, italic, underline and
// strike-out, each paragraph with its alignment. They are written and read as
// ".docx" (Office Open XML); what else a .docx holds (tables, pictures, styles
// beyond the default font) is not read.

#include "spreadsheet_files.h"

#include <QString>
#include <vector>

namespace kz::office {

struct TextRun
{
    QString text;                    // "\n" a line break, "\t" a tab
    QString fontName;                // empty: the document's default font
    double fontSize = 0;             // points; 0: the default size
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const TextRun &) const = default;
};

enum class ParagraphAlign : quint8 { Left, Center, Right, Justify };

struct Paragraph
{
    std::vector<TextRun> runs;
    ParagraphAlign alignment = ParagraphAlign::Left;
    bool operator==(const Paragraph &) const = default;
};

struct WordDocument
{
    std::vector<Paragraph> paragraphs;
    QString defaultFontName = QStringLiteral("Arial");
    double defaultFontSize = 10;
    bool operator==(const WordDocument &) const = default;

    // The document's text, paragraphs ending with "\n".
    QString plainText() const;
};

// A new line's document: one empty paragraph in the default font.
WordDocument blankWordDocument();

FileResult writeWordDocument(const WordDocument &document, const QString &path);
// Leaves `document` blank on any error.
FileResult readWordDocument(const QString &path, WordDocument *document);

} // namespace kz::office
