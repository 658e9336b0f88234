/*
 * Replaces the brace fields of a text with values that a callback supplies. The scan in
 * fillGroupTextFields finds each pair of braces and asks groupTextFieldValue about the code
 * between them, which answers with a value, an error text, or nothing when the code is no field.
 * The document function applies that same scan to each paragraph, first to its joined text and
 * then run by run, and writes the file back only after a change. No state is kept between calls.
 */
#include "group_text_fields.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "platform/office/word_document.h"

#include <cmath>

namespace kz {

namespace {

// The language of a field's code, or of the message table.
QString languageOf(const QString &code)
{
    static const struct
    {
        const char *code, *language;
    } kLanguages[] = {{"FF", "FRANÇAIS (STANDARD)"}, {"FB", "FRANÇAIS (BELGIQUE)"}, {"FS", "FRANÇAIS (SUISSE)"},
                      {"EN", "ENGLISH"}, {"DE", "DEUTSCH"}, {"IT", "ITALIANO"}};
    if (!code.isEmpty()) {
        for (const auto &entry : kLanguages)
            if (code.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(entry.language);
        return QStringLiteral("ENGLISH");
    }
    // Without a code the language follows message 7002: a blank one counts as French, an
    // unrecognised one as English.
    const QString table = msg(7002).trimmed();
    if (table.isEmpty() || table.compare(QLatin1String("French"), Qt::CaseInsensitive) == 0
        || table.compare(QStringLiteral("Français"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FRANÇAIS (STANDARD)");
    if (table.compare(QLatin1String("German"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DEUTSCH");
    if (table.compare(QLatin1String("Italian"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ITALIANO");
    return QStringLiteral("ENGLISH");
}

// Reads a number as a sheet shows it: "1 234,50" becomes "1234.50". With both separators,
// "1.234,50" turns into "1.234.50", which is no number.
std::optional<double> numberIn(const QString &text)
{
    QString local = text.trimmed();
    local.remove(QLatin1Char(' '));
    local.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = local.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> groupTextFieldValue(const QString &code, const GroupCellText &cells, int firstRow)
{
    const QString prefix = code.left(4).toUpper();
    const bool quantity = prefix == QLatin1String("RQV-") || prefix == QLatin1String("RQW-");
    const bool cell = prefix == QLatin1String("CET-") || prefix == QLatin1String("CEW-");
    if (!quantity && !cell)
        return std::nullopt;
    const bool inWords = prefix.at(2) == QLatin1Char('W');
    const QString invalid = msg(605) + QLatin1Char(' ') + code + QLatin1Char('>');
    QString rest = code.mid(4).trimmed();
    int column = 1;
    if (cell) {
        // The search starts at the second character because the first must belong to the column:
        // "B12" splits into "B" and "12".
        int digit = -1;
        for (int i = 1; i < rest.size(); ++i)
            if (rest.at(i).isDigit()) {
                digit = i;
                break;
            }
        if (digit < 0)
            return invalid;
        column = ColumnNumber(rest.left(digit));
        rest = rest.mid(digit);
        if (column < 1)
            return invalid;
    }
    // A language code: two letters at the end of what follows the prefix.
    QString language;
    // The size test leaves at least one character for the row: "2EN" gives row text "2" and
    // language "EN". Figure fields skip this step, so letters after their row make them invalid.
    if (inWords && rest.size() > 2 && rest.right(2).at(0).isLetter() && rest.right(2).at(1).isLetter()) {
        language = rest.right(2);
        rest.chop(2);
    }
    bool ok = false;
    const double read = rest.trimmed().toDouble(&ok);
    const int row = ok ? int(std::lround(read)) : 0;
    // The row was read as a decimal and rounded, so "2.6" asks for row 3; the limits apply to the
    // rounded row.
    if (!ok || row < firstRow || row > 65536)
        return invalid;
    const std::optional<QString> text = cells(row, column, quantity);
    if (!text)
        return invalid;
    if (!inWords)
        return *text;
    const std::optional<double> number = numberIn(*text);
    if (!number)
        return msg(604) + QLatin1Char(' ') + *text + QLatin1Char('>');
    // Rounded to two decimals first, so the words match an amount with cents.
    return AmountInWords(RoundValue(*number, 2), languageOf(language), {}, 0, {}, {}, {});
}

QString fillGroupTextFields(const QString &text, const GroupCellText &cells, int firstRow)
{
    QString out;
    int at = 0;
    while (at < text.size()) {
        const int open = int(text.indexOf(QLatin1Char('{'), at));
        if (open < 0)
            break;
        // At least five characters between the braces, at most nineteen after "{".
        const QString window = text.mid(open + 1, 19);
        const int close = int(window.indexOf(QLatin1Char('}')));
        std::optional<QString> value;
        // "RQV-2" is the shortest code that passes, its closing brace being at index 5 of the
        // window.
        if (close >= 5)
            value = groupTextFieldValue(window.left(close), cells, firstRow);
        // Only the text up to and including this brace is copied, so a real field shortly after a
        // stray "{" is still found.
        if (!value) {
            out += text.mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out += text.mid(at, open - at) + *value;
        // `close` counts from the character after "{", hence the 2: for "{RQV-2}" at 0, close is 5
        // and the scan resumes at 7. Inserted values are not scanned again.
        at = open + close + 2;
    }
    return out + text.mid(at);
}

bool fillGroupDocumentFields(const QString &path, const GroupCellText &cells, int firstRow)
{
    office::WordDocument document;
    if (!office::readWordDocument(path, &document).ok())
        return false;
    bool changed = false;
    for (office::Paragraph &paragraph : document.paragraphs) {
        // A field may be split over runs: the runs of a paragraph holding one
        // are joined into its first run before the replacement.
        QString whole;
        for (const office::TextRun &run : paragraph.runs)
            whole += run.text;
        const QString filled = fillGroupTextFields(whole, cells, firstRow);
        if (filled == whole)
            continue;
        changed = true;
        // Each run is filled alone first, which keeps the formatting of fields lying inside one
        // run.
        for (office::TextRun &run : paragraph.runs) {
            const QString own = fillGroupTextFields(run.text, cells, firstRow);
            run.text = own;
        }
        QString rejoined;
        for (const office::TextRun &run : paragraph.runs)
            rejoined += run.text;
        // A difference means some field spans runs; the filled text then goes into the first run
        // and the other runs are dropped with their formatting.
        if (rejoined != filled) {
            paragraph.runs.resize(1);
            paragraph.runs.front().text = filled;
        }
    }
    // Without a change the file is not rewritten, and that counts as success.
    if (!changed)
        return true;
    return office::writeWordDocument(document, path).ok();
}

} // namespace kz
