// The row-free key of a formula text (formula.h): the text with the relative
// row of every cell reference written as an offset from the owning row. It
// reads the text as the parser does: words are runs of the same characters,
// texts between double quotes and sheet names between single quotes are kept
// whole, a word before "(" is a function and before "!" a sheet. Only a word
// that is a cell address is rewritten, so a name, a function or a sheet never
// changes; a number followed or preceded by ":" may be a range of whole rows,
// whose rows are relative too: such a text has no key.

#include "formula.h"

#include "cell_address.h"

namespace kz::sheet {
namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'\\' || c == u'$';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'$';
}

// Copies the quoted run that starts at `pos` (its quote doubled inside);
// false when it is not closed.
bool copyQuoted(QStringView text, qsizetype &pos, QChar quote, QString &key)
{
    const qsizetype start = pos++;
    for (;;) {
        if (pos >= text.size())
            return false;
        if (text[pos] == quote) {
            if (pos + 1 < text.size() && text[pos + 1] == quote) {
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        ++pos;
    }
    key.append(text.mid(start, pos - start));
    return true;
}

} // namespace

QString rowFreeFormulaKey(QStringView text, FormulaSyntax syntax, int ownerRow, int ownerColumn)
{
    QString key;
    key.reserve(text.size() + 12);
    key.append(QString::number(ownerColumn));
    key.append(syntax == FormulaSyntax::Local ? u'L' : u'O');
    key.append(u'|');
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        const QChar c = text[pos];
        if (c == u'"' || c == u'\'') {
            if (!copyQuoted(text, pos, c, key))
                return {};
            continue;
        }
        if (!isWordStart(c) && !c.isDigit()) {
            key.append(c);
            ++pos;
            continue;
        }
        const qsizetype start = pos;
        while (pos < size && isWordChar(text[pos]))
            ++pos;
        const QStringView word = text.mid(start, pos - start);
        const QChar next = pos < size ? text[pos] : QChar();
        const QChar before = start > 0 ? text[start - 1] : QChar();
        const bool startsWithDigit = c.isDigit() || (c == u'$' && word.size() > 1 && word[1].isDigit());
        if (startsWithDigit) {
            if (next == u':' || before == u':')
                return {};
            key.append(word);
            continue;
        }
        if (next == u'(' || next == u'!') {
            key.append(word);
            continue;
        }
        const std::optional<CellAddress> address = parseCellAddress(word);
        if (!address || address->rowAbsolute) {
            key.append(word);
            continue;
        }
        // The letters (and their "$"), then the row as an offset.
        qsizetype digits = word.size();
        while (digits > 0 && word[digits - 1].isDigit())
            --digits;
        key.append(word.left(digits));
        key.append(u'~');
        key.append(QString::number(address->row - ownerRow));
    }
    return key;
}

} // namespace kz::sheet
