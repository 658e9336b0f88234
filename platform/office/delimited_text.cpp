// Delimited text both ways. Writing quotes only the fields that need it: a
// field holding the separator, the quote or a line break, a blank at either
// end, and a text that would read back as something else (a number, TRUE,
// FALSE or an error text). Reading therefore takes a quoted field as a text,
// always, and an unquoted one as a number, boolean or error where it reads so.

#include "spreadsheet_files.h"
#include "platform/sys/durable_files.h"
#include "platform/text/windows_1252.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace kz::office {
namespace {

// A text file larger than this is no spreadsheet the suite can hold.
constexpr qint64 kMaxTextFileBytes = 256 * 1024 * 1024;

constexpr const char *kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

bool isErrorText(const QString &field)
{
    return std::any_of(std::begin(kErrorTexts), std::end(kErrorTexts),
                       [&](const char *text) { return field == QLatin1String(text); });
}

std::optional<double> numberWithMark(const QString &field, QChar decimalMark)
{
    if (field.isEmpty() || field.trimmed() != field)
        return std::nullopt;
    QString plain = field;
    if (decimalMark != QLatin1Char('.')) {
        if (plain.contains(QLatin1Char('.')))
            return std::nullopt;
        plain.replace(decimalMark, QLatin1Char('.'));
    }
    // Only digits, one mark, a sign and an exponent: no "inf", "nan" or hexadecimal.
    for (QChar c : plain)
        if (!c.isDigit() && !QStringView(u"+-.eE").contains(c))
            return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString numberText(double value, QChar decimalMark)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), decimalMark);
    return text;
}

bool readsAsSomethingElse(const QString &text, QChar decimalMark)
{
    return numberWithMark(text, decimalMark) || text == QLatin1String("TRUE") || text == QLatin1String("FALSE")
        || isErrorText(text);
}

QString fieldText(const Cell &cell, const DelimitedTextOptions &options)
{
    switch (cell.kind) {
    case CellKind::Number: return numberText(cell.number, options.decimalMark);
    case CellKind::Boolean: return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::Error: return cell.text;
    case CellKind::Text: {
        const QString &t = cell.text;
        const bool quoted = t.contains(options.separator) || t.contains(options.quote)
            || t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')) || t.trimmed() != t
            || readsAsSomethingElse(t, options.decimalMark);
        if (!quoted)
            return t;
        QString doubled = t;
        doubled.replace(options.quote, QString(2, options.quote));
        return options.quote + doubled + options.quote;
    }
    case CellKind::Empty: break;
    }
    return QString();
}

QString decodeText(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    // A file that is no UTF-8 comes from an older program or a French
    // spreadsheet: read it in Windows-1252 ("main d'œuvre", "12 €").
    if (utf8.hasError())
        text = text::fromWindows1252(body);
    return text;
}

// One field as read, with whether it was quoted.
struct Field
{
    QString text;
    bool quoted = false;
};

Cell cellOfField(const Field &field, int row, int column, QChar decimalMark)
{
    Cell cell;
    cell.row = row;
    cell.column = column;
    if (field.quoted) {
        cell.kind = CellKind::Text;
        cell.text = field.text;
    } else if (const auto number = numberWithMark(field.text, decimalMark)) {
        cell.kind = CellKind::Number;
        cell.number = *number;
    } else if (field.text == QLatin1String("TRUE") || field.text == QLatin1String("FALSE")) {
        cell.kind = CellKind::Boolean;
        cell.number = field.text == QLatin1String("TRUE") ? 1 : 0;
    } else if (isErrorText(field.text)) {
        cell.kind = CellKind::Error;
        cell.text = field.text;
    } else {
        cell.kind = CellKind::Text;
        cell.text = field.text;
    }
    return cell;
}

// Splits the text into fields row by row; a quoted field may hold separators,
// doubled quotes and line breaks. Calls `take` for each non-empty field and
// stops with false when it refuses one.
template <typename Take>
bool splitFields(const QString &text, const DelimitedTextOptions &options, Take take)
{
    int row = 1, column = 1;
    Field field;
    bool inQuotes = false;
    const auto flush = [&] {
        const bool keep = field.quoted || !field.text.isEmpty();
        const bool ok = !keep || take(field, row, column);
        field = Field();
        return ok;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != options.quote)
                field.text += c;
            else if (i + 1 < text.size() && text[i + 1] == options.quote)
                field.text += text[++i];
            else
                inQuotes = false;
        } else if (c == options.quote && field.text.isEmpty() && !field.quoted) {
            inQuotes = true;
            field.quoted = true;
        } else if (c == options.separator) {
            if (!flush())
                return false;
            ++column;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (!flush())
                return false;
            ++row;
            column = 1;
        } else {
            field.text += c;
        }
    }
    return flush();
}

} // namespace

DelimitedTextOptions delimitedTextOptionsFor(QChar decimalMark)
{
    DelimitedTextOptions options;
    options.decimalMark = decimalMark;
    options.separator = decimalMark == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return options;
}

FileResult writeDelimitedText(const Sheet &sheet, const QString &path, const DelimitedTextOptions &options)
{
    std::map<int, std::map<int, const Cell *>> rows;
    for (const Cell &cell : sheet.cells)
        if (cell.kind != CellKind::Empty)
            rows[cell.row][cell.column] = &cell;
    QString text;
    int nextRow = 1;
    for (const auto &[row, cells] : rows) {
        text += QString(row - nextRow, QLatin1Char('\n'));
        int nextColumn = 1;
        for (const auto &[column, cell] : cells) {
            text += QString(column - nextColumn, options.separator);
            text += fieldText(*cell, options);
            nextColumn = column;
        }
        text += QLatin1Char('\n');
        nextRow = row + 1;
    }
    QString reason;
    if (!sys::writeFileWhole(path, text.toUtf8(), sys::FolderFlush::Yes, &reason))
        return {FileError::WriteFailed, reason};
    return {};
}

FileResult readDelimitedText(const QString &path, const DelimitedTextOptions &options, const QString &sheetName,
                             Sheet *sheet)
{
    *sheet = Sheet();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileError::CannotOpen, file.errorString()};
    if (file.size() > kMaxTextFileBytes)
        return {FileError::TooLarge, QStringLiteral("text file of %1 bytes").arg(file.size())};
    const QString text = decodeText(file.readAll());
    if (text.contains(QChar(0)))
        return {FileError::WrongFormat, QStringLiteral("binary content")};
    Sheet read;
    read.name = sheetName;
    FileResult result;
    const bool ok = splitFields(text, options, [&](const Field &field, int row, int column) {
        if (row > kMaxRows || column > kMaxColumns) {
            result = {FileError::TooLarge, QStringLiteral("a field at row %1, column %2").arg(row).arg(column)};
            return false;
        }
        read.cells.push_back(cellOfField(field, row, column, options.decimalMark));
        return true;
    });
    if (!ok)
        return result;
    *sheet = std::move(read);
    return {};
}

} // namespace kz::office
