// sheetcalc FILE [--decimal MARK]
//
// Loads FILE (".VTS", ".xlsx", ".ods", ".xls" or delimited text, told apart by
// content), recalculates every formula and prints each non-empty cell as one
// tab-separated line: sheet name, address, computed value, and the formula
// ("=..." in the engine's own syntax) when the cell has one. Numbers are
// written with "." and as many digits as they need to read back exactly;
// booleans as TRUE and FALSE, errors as their text. --decimal gives the
// decimal mark of a delimited-text file ("," by default: ";"-separated).
//
// Exit status: 0 printed, 1 the file could not be read, 2 bad arguments.

#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

using namespace kz::sheet;

namespace {

QString valueText(const Value &value)
{
    if (value.isNumber())
        return QString::number(value.number(), 'g', QLocale::FloatingPointShortest);
    if (value.isText())
        return value.text();
    if (value.isBoolean())
        return value.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (value.isError())
        return errorText(value.error());
    return QString();
}

// Tabs and line breaks inside a text would break the line format.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QTextStream err(stderr);
    QChar decimal = QLatin1Char(',');
    const qsizetype option = arguments.indexOf(QStringLiteral("--decimal"));
    if (option >= 0) {
        if (option + 1 >= arguments.size() || arguments[option + 1].size() != 1) {
            err << "sheetcalc: --decimal takes one character\n";
            return 2;
        }
        decimal = arguments[option + 1][0];
        arguments.remove(option, 2);
    }
    if (arguments.size() != 1) {
        err << "usage: sheetcalc FILE [--decimal MARK]\n";
        return 2;
    }
    Workbook book;
    NumberSeparators separators = book.separators();
    separators.decimal = decimal;
    book.setSeparators(separators);
    const SheetError error = book.read(arguments[0]);
    if (error != SheetError::None) {
        err << "sheetcalc: cannot read " << arguments[0] << " (error " << int(error) << ")\n";
        return 1;
    }
    book.recalcAll();
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    for (int s = 1; s <= book.sheetCount(); ++s)
        for (int r = 1; r <= book.lastRow(s); ++r)
            for (int c = 1; c <= book.lastColumn(s); ++c) {
                const Value value = book.value(s, r, c);
                const bool formula = book.hasFormula(s, r, c);
                if (value.isEmpty() && !formula)
                    continue;
                out << oneLine(book.sheetName(s)) << '\t' << cellAddressText(r, c) << '\t' << oneLine(valueText(value));
                if (formula)
                    out << "\t=" << oneLine(book.formula(s, r, c));
                out << '\n';
            }
    return 0;
}
