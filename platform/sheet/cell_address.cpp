#include "cell_address.h"

namespace kz::sheet {

QString columnName(int column)
{
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

std::optional<int> columnFromName(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return std::nullopt;
    int column = 0;
    for (QChar ch : letters) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return std::nullopt;
        column = column * 26 + (c - u'A' + 1);
    }
    if (column > kMaxColumns)
        return std::nullopt;
    return column;
}

std::optional<CellAddress> parseCellAddress(QStringView text)
{
    CellAddress address;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'$') {
        address.columnAbsolute = true;
        ++i;
    }
    const qsizetype lettersStart = i;
    while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    const auto column = columnFromName(text.mid(lettersStart, i - lettersStart));
    if (!column)
        return std::nullopt;
    address.column = *column;
    if (i < text.size() && text[i] == u'$') {
        address.rowAbsolute = true;
        ++i;
    }
    const QStringView digits = text.mid(i);
    if (digits.isEmpty() || digits.size() > 5 || digits[0] == u'0')
        return std::nullopt;
    int row = 0;
    for (QChar ch : digits) {
        if (!ch.isDigit() || ch.unicode() > u'9')
            return std::nullopt;
        row = row * 10 + (ch.unicode() - u'0');
    }
    if (row > kMaxRows)
        return std::nullopt;
    address.row = row;
    return address;
}

QString cellAddressText(const CellAddress &address)
{
    QString text;
    if (address.columnAbsolute)
        text += u'$';
    text += columnName(address.column);
    if (address.rowAbsolute)
        text += u'$';
    text += QString::number(address.row);
    return text;
}

QString cellAddressText(int row, int column)
{
    return columnName(column) + QString::number(row);
}

} // namespace kz::sheet
