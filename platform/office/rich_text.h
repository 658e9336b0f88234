#pragma once
// Documents of word processors in their rich text form (RTF), as older
// estimates stored the long texts of their tasks: the plain text, and the
// looks of each character (font, size, bold, italic, underline, strikeout,
// paragraph alignment). Only what a text needs is read; pictures, tables,
// styles and fields are skipped.

#include <QList>
#include <QString>

namespace kz::office {

enum class ParagraphAlignment { Left = 0, Right = 1, Centred = 2, Justified = 3 };

// The largest font size, in points, that the text documents keep: a size
// outside (0, kLargestFontSize] in a file is not taken, the text keeps the
// size it had.
inline constexpr double kLargestFontSize = 1638;

struct CharacterLook
{
    QString fontName = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    ParagraphAlignment alignment = ParagraphAlignment::Left;

    bool operator==(const CharacterLook &) const = default;
};

struct RichText
{
    // Paragraphs end with a line feed (character 10).
    QString text;
    // One look per character of `text`.
    QList<CharacterLook> looks;
};

// Reads a rich text document; a text that is not one is taken as plain text
// in the default look.
RichText readRichText(const QByteArray &document);

} // namespace kz::office
