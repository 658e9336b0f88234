// The number formats of an .ods file's cells, which liborcus reads for few of
// its number styles (a cell of "0.00", "00", "0.0000", a percent, a date or
// the sections of "# ##0.00;# ##0.00;0" came in as General). The number
// styles of "content.xml" and "styles.xml" are turned into format codes, the
// cell styles naming them are followed, and each cell the document holds
// takes the code of its cell style (or of its column's default) where the
// style read gives it none. The same walk gives back what orcus drops: the
// values of percents, amounts of money, durations and of cells under merged
// areas, the merged areas, formatted blank cells, and the repeated blanks,
// tabs and line breaks of texts.

#include "ods_number_formats.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace kz::office {
namespace {

const QString kStyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kNumberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kFoNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
// The characters a cell holds at most, as in the spreadsheets.
constexpr qsizetype kMostCellCharacters = 32767;

// The most cells made in one document for what orcus leaves out (the
// repetitions of a formatted blank cell, percents and durations).
constexpr int kMaxMadeCells = 100000;

// One number style as read: its own section's code and the sections it maps
// values to ("value()>=0" → "N130P0").
struct NumberStyle
{
    QString code;
    std::vector<std::pair<QString, QString>> maps;   // condition, style name
};

// A literal text of a code: quoted unless it is a sign or a blank, which the
// codes show as they stand.
QString literal(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QString plain = QStringLiteral("-+ ()/:");
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return plain.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString colourName(QStringView colour)
{
    static const std::pair<const char *, const char *> kColours[] = {
        {"#ff0000", "[Red]"}, {"#000000", "[Black]"}, {"#0000ff", "[Blue]"},
        {"#00ff00", "[Green]"}, {"#ffffff", "[White]"}, {"#ffff00", "[Yellow]"},
        {"#ff00ff", "[Magenta]"}, {"#00ffff", "[Cyan]"}};
    for (const auto &[hex, name] : kColours)
        if (colour.compare(QLatin1String(hex), Qt::CaseInsensitive) == 0)
            return QLatin1String(name);
    return {};
}

// "value()>=0" as the bracket of a conditional section ("[>=0]").
QString conditionBracket(QString condition)
{
    condition.remove(QStringLiteral("value()")).remove(u' ');
    return condition.isEmpty() ? QString() : u'[' + condition + u']';
}

// An ODF duration ("PT36H00M00S", "P1DT2H", "-PT1H30M") in days.
std::optional<double> durationInDays(QStringView text)
{
    static const QRegularExpression duration(
        QStringLiteral("^(-)?P(?:(\\d+(?:\\.\\d+)?)D)?(?:T(?:(\\d+(?:\\.\\d+)?)H)?(?:(\\d+(?:\\.\\d+)?)M)?(?:(\\d+(?:[.,]\\d+)?)S)?)?$"));
    const QRegularExpressionMatch m = duration.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const double days = m.captured(2).toDouble() + m.captured(3).toDouble() / 24 + m.captured(4).toDouble() / 1440
                       + QString(m.captured(5)).replace(u',', u'.').toDouble() / 86400;
    return m.captured(1).isEmpty() ? days : -days;
}

class StyleReader
{
public:
    std::map<QString, NumberStyle> numberStyles;
    QHash<QString, QString> dataStyleOfCellStyle;   // cell style → number style
    QHash<QString, QString> parentOfCellStyle;

    void read(QXmlStreamReader &xml, bool stopAtBody)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            if (stopAtBody && xml.namespaceUri() == kOfficeNs && name == u"body")
                return;
            if (xml.namespaceUri() == kStyleNs && name == u"style") {
                const auto attributes = xml.attributes();
                if (attributes.value(kStyleNs, QStringLiteral("family")) != u"table-cell")
                    continue;
                const QString styleName = attributes.value(kStyleNs, QStringLiteral("name")).toString();
                const QString data = attributes.value(kStyleNs, QStringLiteral("data-style-name")).toString();
                const QString parent = attributes.value(kStyleNs, QStringLiteral("parent-style-name")).toString();
                if (!data.isEmpty())
                    dataStyleOfCellStyle.insert(styleName, data);
                if (!parent.isEmpty())
                    parentOfCellStyle.insert(styleName, parent);
            } else if (xml.namespaceUri() == kNumberNs && name.endsWith(u"-style")) {
                readNumberStyle(xml, name.toString());
            }
        }
    }

    // The code of a number style with its mapped sections, in the order the
    // spreadsheets write them: the sections for values above (or from) zero,
    // below zero, then the style's own.
    QString code(const QString &styleName, int depth = 0) const
    {
        const auto found = numberStyles.find(styleName);
        if (found == numberStyles.end() || depth > 4)
            return {};
        const NumberStyle &style = found->second;
        if (style.maps.empty())
            return style.code;
        QStringList sections;
        bool signs = true;
        for (const auto &[condition, mapped] : style.maps) {
            QString c = condition;
            c.remove(u' ');
            signs = signs && (c == u"value()>0" || c == u"value()>=0" || c == u"value()<0" || c == u"value()=0");
        }
        for (const auto &[condition, mapped] : style.maps) {
            const QString section = code(mapped, depth + 1);
            sections << (signs ? section : conditionBracket(condition) + section);
        }
        sections << style.code;
        return sections.join(u';');
    }

private:
    void readNumberStyle(QXmlStreamReader &xml, const QString &kind)
    {
        const QString styleName = xml.attributes().value(kStyleNs, QStringLiteral("name")).toString();
        NumberStyle style;
        QString code, colour;
        const bool timeStyle = kind == u"time-style";
        // A date of the language's own format: the French short date, as
        // LibreOffice shows it for the users' locale.
        const bool languageDate = kind == u"date-style"
                                  && xml.attributes().value(kNumberNs, QStringLiteral("format-source")) == u"language";
        const bool truncates = xml.attributes().value(kNumberNs, QStringLiteral("truncate-on-overflow")) == u"false";
        bool timeUnitSeen = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.namespaceUri() == kNumberNs && xml.name() == kind)
                break;
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            const QStringView name = xml.name();
            const bool isLong = a.value(kNumberNs, QStringLiteral("style")) == u"long";
            if (xml.namespaceUri() == kStyleNs && name == u"map") {
                style.maps.emplace_back(a.value(kStyleNs, QStringLiteral("condition")).toString(),
                                        a.value(kStyleNs, QStringLiteral("apply-style-name")).toString());
            } else if (xml.namespaceUri() == kStyleNs && name == u"text-properties") {
                colour = colourName(a.value(kFoNs, QStringLiteral("color")));
            } else if (xml.namespaceUri() != kNumberNs) {
            } else if (name == u"number" || name == u"scientific-number" || name == u"fraction") {
                code += numberPart(xml, name);
            } else if (name == u"text") {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                code += kind == u"percentage-style" && text.trimmed() == u"%" ? text : literal(text);
            } else if (name == u"currency-symbol") {
                code += literal(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (name == u"text-content") {
                code += u'@';
            } else if (name == u"day") {
                code += isLong || languageDate ? QStringLiteral("dd") : QStringLiteral("d");
            } else if (name == u"day-of-week") {
                code += isLong ? QStringLiteral("dddd") : QStringLiteral("ddd");
            } else if (name == u"month") {
                const bool textual = a.value(kNumberNs, QStringLiteral("textual")) == u"true";
                code += textual ? (isLong ? QStringLiteral("mmmm") : QStringLiteral("mmm"))
                                : (isLong || languageDate ? QStringLiteral("mm") : QStringLiteral("m"));
            } else if (name == u"year") {
                code += isLong || languageDate ? QStringLiteral("yyyy") : QStringLiteral("yy");
            } else if (name == u"hours" || name == u"minutes" || name == u"seconds") {
                // The first unit of a duration counts past its clock ("[h]:mm", "[mm]:ss", "[ss]").
                const QString unit = QString(isLong ? 2 : 1, name == u"hours" ? u'h' : name == u"minutes" ? u'm' : u's');
                code += timeStyle && truncates && !timeUnitSeen ? u'[' + unit + u']' : unit;
                timeUnitSeen = true;
                const int places = name == u"seconds" ? a.value(kNumberNs, QStringLiteral("decimal-places")).toInt() : 0;
                if (places > 0)
                    code += u'.' + QString(std::min(places, 9), u'0');
            } else if (name == u"am-pm") {
                code += QStringLiteral("AM/PM");
            } else if (name == u"boolean") {
                code += QStringLiteral("General");
            }
        }
        if (!styleName.isEmpty()) {
            style.code = colour + code;
            numberStyles[styleName] = style;
        }
    }

    // The number:embedded-text children of the number element the reader
    // stands on, read up to its end: their positions (digits to the right,
    // as many as a code has placeholders at most) and texts.
    static std::vector<std::pair<int, QString>> embeddedTexts(QXmlStreamReader &xml)
    {
        std::vector<std::pair<int, QString>> texts;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.namespaceUri() == kNumberNs && xml.name() == u"number")
                break;
            if (xml.isStartElement() && xml.namespaceUri() == kNumberNs && xml.name() == u"embedded-text") {
                const int position = std::clamp(
                    xml.attributes().value(kNumberNs, QStringLiteral("position")).toInt(), 0, 30);
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!text.isEmpty() && texts.size() < 30)
                    texts.emplace_back(position, text);
            }
        }
        return texts;
    }

    static QString numberPart(QXmlStreamReader &xml, QStringView kind)
    {
        const auto a = xml.attributes();
        const auto number = [&](const char *attribute, int fallback) {
            bool ok = false;
            const int n = a.value(kNumberNs, QLatin1String(attribute)).toInt(&ok);
            return ok ? std::clamp(n, 0, 30) : fallback;
        };
        const int integers = number("min-integer-digits", 1);
        const bool grouping = a.value(kNumberNs, QStringLiteral("grouping")) == u"true";
        // Texts among the integer digits ("000-000", a telephone number "0# ## ## ## ##"),
        // each with the count of digits to its right.
        std::vector<std::pair<int, QString>> embedded;
        if (kind == u"number")
            embedded = embeddedTexts(xml);
        // No number of decimals: as many as the value needs, the General of the codes.
        if (kind == u"number" && !grouping && integers <= 1 && embedded.empty()
            && !a.hasAttribute(kNumberNs, QStringLiteral("decimal-places")))
            return QStringLiteral("General");
        QString code;
        // An exponent in steps of 3 ("##0.0E+0"): as many integer placeholders.
        const int interval = kind == u"scientific-number" ? number("exponent-interval", 1) : 1;
        if (interval > 1 && !grouping) {
            code = QString(std::max(interval - std::max(integers, 1), 0), u'#') + QString(std::max(integers, 1), u'0');
        } else if (!embedded.empty()) {
            int placeholders = std::max(integers, 1);
            for (const auto &[position, text] : embedded)
                placeholders = std::max(placeholders, position + 1);
            code = grouping ? QStringLiteral("#,") : QString();
            for (int i = 0; i < placeholders; ++i) {
                const int toTheRight = placeholders - 1 - i;
                code += toTheRight < integers ? u'0' : u'#';
                for (const auto &[position, text] : embedded)
                    if (position == toTheRight)
                        code += literal(text);
            }
        } else if (grouping) {
            code = integers >= 4 ? QString(integers - 3, u'0') + QStringLiteral(",000")
                                 : QStringLiteral("#,") + QString(3 - integers, u'#') + QString(integers, u'0');
        } else {
            code = integers == 0 ? QStringLiteral("#") : QString(integers, u'0');
        }
        if (kind == u"fraction") {
            const int numerator = std::max(1, number("min-numerator-digits", 1));
            // A fixed denominator may be large ("?/100", "?/1000").
            const int denominatorValue =
                std::clamp(a.value(kNumberNs, QStringLiteral("denominator-value")).toInt(), 0, 99999);
            const int denominator = std::max(1, number("min-denominator-digits", 1));
            // A whole part is shown when the style gives its digits, even none ("# ?/?").
            const QString whole = !a.hasAttribute(kNumberNs, QStringLiteral("min-integer-digits")) ? QString()
                                  : integers == 0 ? QStringLiteral("# ")
                                                  : code + u' ';
            return whole + QString(numerator, u'?') + u'/'
                   + (denominatorValue > 0 ? QString::number(denominatorValue) : QString(denominator, u'?'));
        }
        const int places = number("decimal-places", 0);
        const int fixed = std::min(places, number("min-decimal-places", places));
        if (places > 0)
            code += u'.' + QString(fixed, u'0') + QString(places - fixed, u'#');
        bool scaled = false;
        const double factor = a.value(kNumberNs, QStringLiteral("display-factor")).toDouble(&scaled);
        for (double f = factor; scaled && f >= 1000; f /= 1000)
            code += u',';
        if (kind == u"scientific-number")
            code += QStringLiteral("E+") + QString(std::max(1, number("min-exponent-digits", 2)), u'0');
        return code;
    }
};

bool readPart(const ZipPackage &zip, const char *part, StyleReader &reader, bool stopAtBody)
{
    if (!zip.contains(part))
        return true;
    QXmlStreamReader xml;
    const FileResult read = zip.readInPieces(part, [&](const QByteArray &piece) {
        xml.addData(piece);
        return true;
    });
    if (!read.ok())
        return false;
    reader.read(xml, stopAtBody);
    return !xml.hasError();
}

} // namespace

void applyOdsNumberFormats(const ZipPackage &zip, SpreadsheetDocument *document)
{
    StyleReader styles;
    if (!readPart(zip, "styles.xml", styles, false) || !readPart(zip, "content.xml", styles, true))
        return;
    // The code of each cell style, through its parents.
    QHash<QString, QString> codeOfCellStyle;
    const auto codeOf = [&](const QString &cellStyle) -> QString {
        const auto known = codeOfCellStyle.constFind(cellStyle);
        if (known != codeOfCellStyle.constEnd())
            return *known;
        QString name = cellStyle, code;
        for (int depth = 0; depth < 8 && !name.isEmpty() && code.isEmpty(); ++depth) {
            const QString data = styles.dataStyleOfCellStyle.value(name);
            if (!data.isEmpty())
                code = styles.code(data);
            name = styles.parentOfCellStyle.value(name);
        }
        codeOfCellStyle.insert(cellStyle, code);
        return code;
    };

    // The cell styles of each table, by runs of rows and of columns as the
    // package writes them (rows and columns from 1): a style repeated over a
    // whole sheet costs one run.
    struct ColumnRun
    {
        int first, last;
        QString style;
    };
    struct ValueRun
    {
        int first, last;
        double value;
        CellKind kind = CellKind::Number;
        QString text;
        bool replacesText = false;   // a text orcus reads without its repeated blanks, tabs or line breaks
    };
    struct RowRun
    {
        int first, last;
        std::vector<ColumnRun> columns;
        std::vector<ValueRun> values;   // percents, amounts of money, durations and texts orcus leaves out
    };
    std::vector<std::vector<RowRun>> cellStyles;
    std::vector<std::vector<CellRange>> merges;   // per table: the merged areas, which orcus leaves out
    QXmlStreamReader xml;
    int tableDepth = 0, depth = 0, rowDepth = -1, row = 0, rowRepeat = 1, column = 0;
    // A cell's text being read: a covered cell's, which orcus passes over, or
    // a text cell's, which replaces orcus's when it holds what orcus drops
    // (<text:s/> repeated blanks, tabs, line breaks); a note inside is no text.
    int coveredDepth = -1, paragraphs = 0, noteDepth = -1;
    bool ownText = false, spaced = false;
    std::vector<QString> columnDefaults;
    const FileResult read = zip.readInPieces("content.xml", [&](const QByteArray &piece) {
        xml.addData(piece);
        for (;;) {
            xml.readNext();
            if (xml.hasError())
                return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            if (xml.isEndDocument())
                return false;
            if (xml.isStartElement()) {
                ++depth;
                const QStringView name = xml.name();
                const bool table = xml.namespaceUri() == kTableNs;
                const auto repeat = [&](const char *attribute, int limit) {
                    return std::clamp(xml.attributes().value(kTableNs, QLatin1String(attribute)).toInt(), 1, limit);
                };
                if (table && name == u"table") {
                    if (tableDepth++ == 0) {
                        cellStyles.emplace_back();
                        merges.emplace_back();
                        columnDefaults.clear();
                        row = 0;
                    }
                } else if (tableDepth != 1) {
                } else if (table && name == u"table-column") {
                    const QString style =
                        xml.attributes().value(kTableNs, QStringLiteral("default-cell-style-name")).toString();
                    const int count = repeat("number-columns-repeated", kMaxColumns);
                    for (int c = 0; c < count && int(columnDefaults.size()) < kMaxColumns; ++c)
                        columnDefaults.push_back(style);
                } else if (coveredDepth >= 0 && noteDepth >= 0) {
                } else if (coveredDepth >= 0 && xml.namespaceUri() == kOfficeNs && name == u"annotation") {
                    noteDepth = depth;
                } else if (coveredDepth >= 0 && name == u"p") {
                    if (paragraphs++ > 0)
                        cellStyles.back().back().values.back().text += u'\n';
                } else if (coveredDepth >= 0 && xml.namespaceUri() == kTextNs
                           && (name == u"s" || name == u"tab" || name == u"line-break")) {
                    QString &text = cellStyles.back().back().values.back().text;
                    // The blanks a mark stands for, up to what a cell holds:
                    // a thousand at each of millions of marks would not fit in memory.
                    if (name == u"s")
                        text += QString(std::min(qsizetype(std::clamp(xml.attributes().value(kTextNs, QStringLiteral("c")).toInt(), 1, 1000)),
                                                 std::max(qsizetype(0), kMostCellCharacters - text.size())),
                                        u' ');
                    else
                        text += name == u"tab" ? u'\t' : u'\n';
                    spaced = true;
                } else if (table && name == u"table-row" && rowDepth < 0) {
                    rowDepth = depth;
                    rowRepeat = repeat("number-rows-repeated", kMaxRows);
                    column = 0;
                    cellStyles.back().push_back({row + 1, std::min(row + rowRepeat, kMaxRows), {}, {}});
                } else if (table && depth == rowDepth + 1 && (name == u"table-cell" || name == u"covered-table-cell")) {
                    const int count = repeat("number-columns-repeated", kMaxColumns * 64);
                    const auto a = xml.attributes();
                    const QString style = a.value(kTableNs, QStringLiteral("style-name")).toString();
                    std::vector<ColumnRun> &runs = cellStyles.back().back().columns;
                    const int last = std::min(column + count, kMaxColumns);
                    const int across = repeat("number-columns-spanned", kMaxColumns);
                    const int down = repeat("number-rows-spanned", kMaxRows);
                    if ((across > 1 || down > 1) && column < kMaxColumns && row < kMaxRows)
                        merges.back().push_back({row + 1, column + 1, std::min(row + down, kMaxRows),
                                                 std::min(column + across, kMaxColumns)});
                    if (column < last && !a.hasAttribute(kTableNs, QStringLiteral("formula"))) {
                        const QStringView type = a.value(kOfficeNs, QStringLiteral("value-type"));
                        std::optional<double> value;
                        if (type == u"percentage" || type == u"currency") {
                            bool ok = false;
                            const double v = a.value(kOfficeNs, QStringLiteral("value")).toDouble(&ok);
                            if (ok)
                                value = v;
                        } else if (type == u"time") {
                            value = durationInDays(a.value(kOfficeNs, QStringLiteral("time-value")));
                        }
                        std::vector<ValueRun> &values = cellStyles.back().back().values;
                        if (value) {
                            values.push_back({column + 1, last, *value, CellKind::Number, {}});
                        } else if (name == u"covered-table-cell" && !type.isEmpty()) {
                            // A value under a merged area, which orcus passes over.
                            ValueRun covered{column + 1, last, 0, CellKind::Number, {}};
                            if (type == u"float") {
                                covered.value = a.value(kOfficeNs, QStringLiteral("value")).toDouble();
                            } else if (type == u"date") {
                                const QString stamp = a.value(kOfficeNs, QStringLiteral("date-value")).toString();
                                const QDateTime when = QDateTime::fromString(stamp.left(19), Qt::ISODate);
                                const QDate day = when.isValid() ? when.date() : QDate::fromString(stamp.left(10), Qt::ISODate);
                                covered.value = day.isValid() ? double(QDate(1899, 12, 30).daysTo(day))
                                                                    + (when.isValid() ? when.time().msecsSinceStartOfDay() / 86400000.0 : 0)
                                                              : 0;
                            } else if (type == u"boolean") {
                                covered.kind = CellKind::Boolean;
                                covered.value = a.value(kOfficeNs, QStringLiteral("boolean-value")) == u"true" ? 1 : 0;
                            } else {
                                covered.kind = CellKind::Text;
                                coveredDepth = depth;
                                paragraphs = 0;
                                ownText = false;
                            }
                            values.push_back(covered);
                        } else if (name == u"table-cell" && type == u"string") {
                            values.push_back({column + 1, last, 0, CellKind::Text, {}, true});
                            coveredDepth = depth;
                            paragraphs = 0;
                            ownText = true;
                            spaced = false;
                        }
                    }
                    if (!style.isEmpty()) {
                        if (column < last && !codeOf(style).isEmpty())
                            runs.push_back({column + 1, last, style});
                    } else {
                        // Unstyled cells take their columns' default styles.
                        for (int c = column; c < last && c < int(columnDefaults.size()); ++c)
                            if (!columnDefaults[c].isEmpty() && !codeOf(columnDefaults[c]).isEmpty()) {
                                if (!runs.empty() && runs.back().last == c && runs.back().style == columnDefaults[c])
                                    ++runs.back().last;
                                else
                                    runs.push_back({c + 1, c + 1, columnDefaults[c]});
                            }
                    }
                    column += count;
                }
            } else if (xml.isCharacters() && coveredDepth >= 0 && depth > coveredDepth && noteDepth < 0) {
                cellStyles.back().back().values.back().text += xml.text();
            } else if (xml.isEndElement()) {
                if (depth == noteDepth) {
                    noteDepth = -1;
                } else if (depth == coveredDepth) {
                    // A text orcus reads alike stays orcus's.
                    if (ownText && !spaced)
                        cellStyles.back().back().values.pop_back();
                    coveredDepth = -1;
                } else if (depth == rowDepth) {
                    row = std::min(row + rowRepeat, kMaxRows);
                    rowDepth = -1;
                } else if (xml.namespaceUri() == kTableNs && xml.name() == u"table") {
                    --tableDepth;
                }
                --depth;
            }
        }
    });
    if (!read.ok())
        return;

    // Each cell read as General takes its style's code, in a style of the
    // document made for it (or the same one found).
    std::map<std::pair<int, QString>, int> madeStyles;
    const auto styleAt = [&](const std::vector<RowRun> &rows, int row, int column) -> QString {
        const auto r = std::upper_bound(rows.begin(), rows.end(), row,
                                        [](int wanted, const RowRun &run) { return wanted < run.first; });
        if (r == rows.begin() || std::prev(r)->last < row)
            return {};
        const std::vector<ColumnRun> &columns = std::prev(r)->columns;
        const auto c = std::upper_bound(columns.begin(), columns.end(), column,
                                        [](int wanted, const ColumnRun &run) { return wanted < run.first; });
        if (c == columns.begin() || std::prev(c)->last < column)
            return {};
        return std::prev(c)->style;
    };
    for (size_t t = 0; t < document->sheets.size() && t < merges.size(); ++t)
        for (const CellRange &area : merges[t])
            if (std::find(document->sheets[t].merged.begin(), document->sheets[t].merged.end(), area)
                == document->sheets[t].merged.end())
                document->sheets[t].merged.push_back(area);
    // The percents, amounts, durations and covered values orcus leaves out: their cells (blank
    // in the document, when there at all) take their values, within the bound
    // of the cells made; texts orcus read without their blanks, tabs or line
    // breaks are written whole.
    int madeCells = 0;
    // Where each cell of a sheet stands, kept for the blank cells below.
    std::vector<std::map<std::pair<int, int>, std::size_t>> positions(std::min(document->sheets.size(), cellStyles.size()));
    for (size_t t = 0; t < positions.size(); ++t) {
        Sheet &sheet = document->sheets[t];
        std::map<std::pair<int, int>, std::size_t> &at = positions[t];
        for (std::size_t i = 0; i < sheet.cells.size(); ++i)
            at[{sheet.cells[i].row, sheet.cells[i].column}] = i;
        for (const RowRun &rows : cellStyles[t])
            for (const ValueRun &run : rows.values)
                for (int r = rows.first; r <= rows.last && madeCells < kMaxMadeCells; ++r)
                    for (int c = run.first; c <= run.last && madeCells < kMaxMadeCells; ++c) {
                        const auto found = at.find({r, c});
                        Cell *cell = nullptr;
                        if (run.replacesText && found != at.end())
                            ++madeCells;   // the texts replaced count in the bound too
                        if (found == at.end()) {
                            ++madeCells;
                            Cell made;
                            made.row = r;
                            made.column = c;
                            sheet.cells.push_back(made);
                            at[{r, c}] = sheet.cells.size() - 1;
                            cell = &sheet.cells.back();
                        } else {
                            cell = &sheet.cells[found->second];
                        }
                        if ((cell->kind == CellKind::Empty || (run.replacesText && cell->kind == CellKind::Text))
                            && cell->formula.isEmpty()) {
                            cell->kind = run.kind;
                            cell->number = run.value;
                            cell->text = run.text;
                        }
                    }
    }
    // Orcus leaves out blank cells whose style holds a number format, or
    // formats only the first of several repeated in a row: they are made,
    // alike with the first where there is one (its fonts and borders), within
    // a bound.
    for (size_t t = 0; t < positions.size(); ++t) {
        Sheet &sheet = document->sheets[t];
        const std::map<std::pair<int, int>, std::size_t> &at = positions[t];
        for (const RowRun &rows : cellStyles[t])
            for (const ColumnRun &run : rows.columns)
                for (int r = rows.first; r <= rows.last && madeCells < kMaxMadeCells; ++r) {
                    const auto first = at.find({r, run.first});
                    if (first != at.end() && sheet.cells[first->second].kind != CellKind::Empty)
                        continue;
                    Cell blank;
                    blank.row = r;
                    if (first != at.end())
                        blank = sheet.cells[first->second];
                    for (int c = run.first; c <= run.last && madeCells < kMaxMadeCells; ++c)
                        if (at.find({r, c}) == at.end()) {
                            Cell made = blank;
                            made.column = c;
                            sheet.cells.push_back(made);
                            ++madeCells;
                        }
                }
    }
    for (size_t t = 0; t < document->sheets.size() && t < cellStyles.size(); ++t) {
        for (Cell &cell : document->sheets[t].cells) {
            if (cell.style < 0 || cell.style >= int(document->styles.size()))
                continue;
            const CellStyle &style = document->styles[std::size_t(cell.style)];
            if (!style.numberFormat.isEmpty() && style.numberFormat != QLatin1String("General"))
                continue;
            const QString cellStyle = styleAt(cellStyles[t], cell.row, cell.column);
            if (cellStyle.isEmpty())
                continue;
            const QString code = codeOf(cellStyle);
            const auto made = madeStyles.find({cell.style, code});
            if (made != madeStyles.end()) {
                cell.style = made->second;
                continue;
            }
            CellStyle formatted = style;
            formatted.numberFormat = code;
            int index = 0;
            while (index < int(document->styles.size()) && !(document->styles[std::size_t(index)] == formatted))
                ++index;
            if (index == int(document->styles.size()))
                document->styles.push_back(formatted);
            madeStyles[{cell.style, code}] = index;
            cell.style = index;
        }
    }
}

} // namespace kz::office
