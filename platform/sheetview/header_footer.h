#pragma once
// Page header and footer code strings: "&L" "&C" "&R" start the left, centre
// and right sections; "&P" the page number, "&N" the number of pages, "&D" the
// date, "&T" the time, "&F" the file name, "&A" the sheet name; "&B" "&I" "&U"
// "&S" switch bold, italic, underline and strike-out; "&\"Arial,Bold\"" the
// font; "&12" a size in points; "&&" an ampersand. Text before any section
// code belongs to the centre.

#include <QString>
#include <vector>

namespace kz::sheet {

struct HeaderContext
{
    int page = 1;
    int pages = 1;
    QString date;
    QString time;
    QString fileName;
    QString sheetName;
};

// A stretch of text in one font.
struct TextRun
{
    QString text;
    QString fontName;          // empty: the default
    int pointSize = 0;         // 0: the default
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool operator==(const TextRun &) const = default;
};

struct HeaderSections
{
    std::vector<TextRun> left, center, right;
};

HeaderSections expandHeader(const QString &code, const HeaderContext &context);

// Whether the code prints the page number ("&P", not "&&P").
bool numbersPages(const QString &code);

// The plain text of a section.
QString sectionText(const std::vector<TextRun> &runs);

} // namespace kz::sheet
