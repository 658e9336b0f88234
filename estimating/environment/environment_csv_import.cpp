#include "environment_csv_import.h"

#include "common/text_helpers.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kz {

namespace {

constexpr int kMessageSheetRefused = 7523;
constexpr int kMessageSingleCell = 7524;
constexpr int kMessageLockedCell = 7525;
// What a field's rest keeps of the line, as the import always did.
constexpr int kLongestLineRest = 1000;
// The range is sampled on a grid of about eleven by eleven cells.
constexpr double kSampleSteps = 10.0;

bool takesImport(int sheetNumber)
{
    return sheetNumber == 1 || sheetNumber == 2 || (sheetNumber >= 20 && sheetNumber <= 37);
}

sheet::Area ordered(const sheet::Area &area)
{
    return {std::min(area.firstRow, area.lastRow), std::min(area.firstColumn, area.lastColumn),
            std::max(area.firstRow, area.lastRow), std::max(area.firstColumn, area.lastColumn)};
}

bool isLocked(const sheet::Workbook &book, int sheetNumber, int row, int column)
{
    return book.isSheetProtected(sheetNumber) && book.format(sheetNumber, row, column).locked;
}

// A half goes to the even neighbour; at least one.
int sampleStep(int span)
{
    return std::max(1, int(std::nearbyint(span / kSampleSteps)));
}

bool holdsLockedCell(const sheet::Workbook &book, int sheetNumber, const sheet::Area &range, bool sampled)
{
    const int rowStep = sampled ? sampleStep(range.lastRow - range.firstRow) : 1;
    const int columnStep = sampled ? sampleStep(range.lastColumn - range.firstColumn) : 1;
    for (int row = range.firstRow; row <= range.lastRow; row += rowStep) {
        for (int column = range.firstColumn; column <= range.lastColumn; column += columnStep) {
            if (isLocked(book, sheetNumber, row, column))
                return true;
        }
    }
    return false;
}

// One line into the row from `firstColumn`: a separator is appended, then
// each field before a separator goes into the next column.
void fillRow(sheet::Workbook &book, int sheetNumber, int row, const sheet::Area &range, QString line, QChar separator)
{
    line += separator;
    int column = range.firstColumn;
    for (qsizetype at = line.indexOf(separator); at >= 0; at = line.indexOf(separator)) {
        const QString field = line.left(at);
        line = line.mid(at + 1, kLongestLineRest);
        if (column > range.lastColumn)
            return;
        // A field is read as a typed entry ("1 234,5" a number, "15/01/2024"
        // a date), but an apostrophe in the file is the field's own, and a
        // field the sheet cannot read as a formula ("=== Lot 1 ===") is kept
        // as the file's text, as a paste keeps it.
        if (field.startsWith(QLatin1Char('\''))
            || book.setEntry(sheetNumber, row, column, field) == sheet::SheetError::BadFormula)
            book.setText(sheetNumber, row, column, field);
        ++column;
    }
}

// A line of a file without a byte-order mark: UTF-8 where its bytes are
// UTF-8, else Windows-1252, in which the French spreadsheets write their
// delimited files ("main d'œuvre", "12 €").
QString lineText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? AnsiText(bytes) : text;
}

} // namespace

QChar csvSeparatorOf(int choice)
{
    switch (choice) {
    case 1: return QLatin1Char(',');
    case 2: return QLatin1Char(';');
    default: return QLatin1Char('\t');
    }
}

int csvImportRefusal(const sheet::Workbook &book, int sheetNumber, const sheet::Area &selection)
{
    if (!takesImport(sheetNumber))
        return kMessageSheetRefused;
    if (selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn)
        return kMessageSingleCell;
    if (holdsLockedCell(book, sheetNumber, ordered(selection), true))
        return kMessageLockedCell;
    return 0;
}

bool importCsvIntoRange(sheet::Workbook &book, int sheetNumber, const sheet::Area &selection, const QString &path,
                        QChar separator, int &refusal, QString &error)
{
    refusal = 0;
    const sheet::Area range = ordered(selection);
    if (holdsLockedCell(book, sheetNumber, range, false)) {
        refusal = kMessageLockedCell;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    book.clearRange(sheetNumber, range, sheet::ClearKind::Contents);
    // A file marked as UTF-16 or UTF-32 is read in its encoding; any other
    // line by line, as lineText reads it.
    std::unique_ptr<QTextStream> marked;
    if (const auto encoding = QStringConverter::encodingForData(file.peek(4));
        encoding && *encoding != QStringConverter::Utf8) {
        marked = std::make_unique<QTextStream>(&file);
        marked->setEncoding(*encoding);
    }
    const auto atEnd = [&] { return marked ? marked->atEnd() : file.atEnd(); };
    const auto readLine = [&](bool first) {
        if (marked)
            return marked->readLine();
        QByteArray bytes = file.readLine();
        if (first && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        return lineText(bytes);
    };
    for (int row = range.firstRow; row <= range.lastRow && !atEnd(); ++row) {
        QString line = readLine(row == range.firstRow);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        fillRow(book, sheetNumber, row, range, line, separator);
    }
    if ((marked && marked->status() != QTextStream::Ok) || file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kz
