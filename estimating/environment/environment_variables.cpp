/*
 * Moves the estimate's 100 variables between their store, environmentVariables(estimate), and the
 * defined names of its workbooks. LoadENVVar goes from store to names: it deletes the prefixed
 * names of the environment workbook and defines them again. readBack goes the other way, following
 * each "WRITE_" name to its cell and putting the cell's value in the variable; its two callers
 * compare the store with a copy taken beforehand to learn whether something changed.
 * StoreTypedVariables fills the same store from the dialog's rows, then calls LoadENVVar. Values
 * reach the workbooks with "." as decimal mark, whatever the local separator is.
 */
#include "environment_variables.h"

#include "environment_tabs.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "common/sheettools/sheet_naming.h"
#include "common/text_helpers.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/quotation/task_prices_markers.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
const QString kWritePrefix = QStringLiteral("WRITE_");

QString dotted(QString value)
{
    if (DecimalSeparator != QLatin1String("."))
        value.replace(DecimalSeparator, QStringLiteral("."));
    return value;
}

// Fifteen significant digits drop the noise of binary fractions, so 0.1 + 0.2 gives "0.3" and an
// unchanged cell does not look changed when readBack compares texts.
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// The cell a write name points at: an absolute single-cell reference with a
// sheet name ('Totals'!$C$7 or Totals!$C$7); false for anything else.
bool boundCell(const sheet::Workbook &book, const QString &definition, int &sheetNumber, int &row, int &column)
{
    // In 'Totals'!$C$7 the first "$" is at 9 and the second at 11: the column is the "C" between
    // them, the row the "7" after them.
    const int p1 = int(definition.indexOf(QLatin1Char('$')));
    if (p1 < 3)
        return false;
    const int p2 = int(definition.indexOf(QLatin1Char('$'), p1 + 1));
    if (p2 <= p1 + 1)
        return false;
    column = ColumnNumber(definition.mid(p1 + 1, p2 - p1 - 1));
    bool whole = false;
    // toInt refuses anything but a whole number, so a range such as $C$7:$D$9 leaves "7:$D$9"
    // here, gets row 0 and is not taken as a single cell.
    row = definition.mid(p2 + 1, 20).toInt(&whole);
    if (!whole)
        row = 0;
    // The sheet name ends before "!", and before the closing quote when quoted: with "$" at 9,
    // mid(1, 6) gives Totals; unquoted, "$" is at 7 and left(6) gives the same.
    QString sheetName = definition.startsWith(QLatin1Char('\''))
                            ? definition.mid(1, p1 - 3)
                            : definition.left(p1 - 1);
    sheetName = sheetName.trimmed();
    sheetNumber = 0;
    if (!sheetName.isEmpty())
        for (int s = 1; s <= std::min(37, book.sheetCount()); ++s)
            if (book.sheetName(s).trimmed().compare(sheetName, Qt::CaseInsensitive) == 0) {
                sheetNumber = s;
                break;
            }
    return column >= 1 && row >= 1 && sheetNumber >= 1;
}

// Index of the first variable with this name, blanks around it and case ignored, or -1. Empty
// slots are passed over, so a bare "WRITE_" with no name after it matches nothing.
int variableNamed(const EnvironmentVariables &variables, const QString &name)
{
    for (int j = 0; j < 100; ++j)
        if (!variables.EnvVarNames[size_t(j)].trimmed().isEmpty()
            && variables.EnvVarNames[size_t(j)].trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return j;
    return -1;
}

// Changes values only, not variable names, and defines a changed variable again only in the
// workbook it scans. Carrying the value to another workbook is left to the caller.
void readBack(sheet::Workbook &book, EnvironmentVariables &variables, int fallbackSheet = 0)
{
    for (int n = 1; n <= book.nameCount(); ++n) {
        const QString name = book.nameAt(n).trimmed();
        if (!name.startsWith(kWritePrefix, Qt::CaseInsensitive))
            continue;
        int s = 0, row = 0, column = 0;
        if (!boundCell(book, book.nameDefinition(name), s, row, column)) {
            // A sheet of its own (an IntelliGroup's) reads its first sheet.
            if (!fallbackSheet || column < 1 || row < 1)
                continue;
            s = fallbackSheet;
        }
        // The rest of the name after "WRITE_" is the variable's full name, prefix included, as the
        // store holds it.
        const int j = variableNamed(variables, name.mid(kWritePrefix.size(), 255));
        if (j < 0)
            continue;
        QString &value = variables.EnvVarValues[size_t(j)];
        QString fresh;
        double number = book.number(s, row, column);
        // A zero may be a real 0 or a cell holding text, so the text decides: one that reads as a
        // number gives that number, another is stored between quotes.
        if (number == 0) {
            QString text = book.text(s, row, column);
            text.replace(QLatin1Char('.'), DecimalSeparator).replace(QLatin1Char(','), DecimalSeparator);
            bool isNumber = false;
            const double read = dotted(text).toDouble(&isNumber);
            if (isNumber)
                number = read;
            else
                fresh = QLatin1Char('"') + text + QLatin1Char('"');
        }
        if (fresh.isEmpty())
            fresh = numberText(number);
        // The stored value may carry the local separator: "12,5" in the store and 12.5 in the cell
        // are the same number, and the variable is left as it is.
        const bool sameNumber = fresh.compare(dotted(value), Qt::CaseInsensitive) == 0;
        if (sameNumber)
            continue;
        value = fresh;
        // The quotes belong to the stored form only; they are taken off here because textConstant
        // receives the bare text.
        book.defineName(variables.EnvVarNames[size_t(j)].trimmed(),
                        fresh.startsWith(QLatin1Char('"')) ? sheet::textConstant(fresh.mid(1, fresh.size() - 2)) : fresh);
    }
}

} // namespace

void LoadENVVar(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    if (book.sheetCount() == 0)
        return;
    const QString prefix = msg(2425).toUpper();
    // Runs from the last name to the first, since deleting a name shifts those after it and a
    // forward walk would skip some.
    for (int n = book.nameCount(); n >= 1; --n) {
        const QString name = book.nameAt(n).trimmed();
        // Only the first four characters are compared, without regard to case.
        if (prefix.isEmpty() || name.left(4).toUpper() != prefix.left(4))
            continue;
        book.defineName(name, sheet::textConstant(msg(105)));
        book.deleteName(name);
    }
    const EstimateWindowSlot &slot = EstimateWindows[estimate.QuotationID()];
    // The archive path, when the window has one, goes before the window's file path. These names
    // are defined after the deletions above, which would otherwise remove one that starts with the
    // same prefix.
    const QFileInfo file(slot.WindowArchivePath.isEmpty() ? slot.WindowFilePath : slot.WindowArchivePath);
    book.defineName(msg(2427), sheet::textConstant(file.fileName()));
    book.defineName(msg(2426), sheet::textConstant(file.absolutePath() + QLatin1Char('/')));
    book.defineName(msg(7504), minuteGridState(estimate).ThisEstimateIsASituation == -1 ? QStringLiteral("1")
                                                                                       : QStringLiteral("0"));
    const EnvironmentVariables &variables = environmentVariables(estimate);
    for (int i = 0; i < 100; ++i) {
        const QString name = variables.EnvVarNames[size_t(i)].trimmed();
        if (name.isEmpty())
            continue;
        const QString value = dotted(variables.EnvVarValues[size_t(i)]);
        // A variable without a value is defined as 0, so its name still exists for the formulas
        // that use it.
        book.defineName(name, value.trimmed().isEmpty() ? QStringLiteral("0") : value);
    }
}

bool WriteBackGroupVariables(EstimateContext &estimate, sheet::Workbook &book)
{
    EnvironmentVariables &variables = environmentVariables(estimate);
    const EnvironmentVariables before = variables;
    // The last argument makes sheet 1 stand in when a reference gives a column and a row but its
    // sheet is not found in `book`.
    readBack(book, variables, 1);
    for (size_t k = 0; k < 100; ++k)
        if (before.EnvVarValues[k].trimmed().compare(variables.EnvVarValues[k].trimmed(), Qt::CaseInsensitive) != 0) {
            // readBack defined the new value in the group's own workbook only; LoadENVVar brings
            // it from the store to the environment workbook. One difference is enough, as all
            // variables are defined again together.
            LoadENVVar(estimate);
            MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
            estimate.SetNeedToSave();
            return true;
        }
    return false;
}

bool AssignGlobalVariablesFromEnvir(EstimateContext &estimate)
{
    EnvironmentVariables &variables = environmentVariables(estimate);
    const EnvironmentVariables before = variables;
    // The order decides when both workbooks bind the same variable: if the environment's cell
    // gives 5 and the quotation's gives 7, the variable ends at 7.
    readBack(estimate.workbook(kEnvironmentWorkbook), variables);
    readBack(estimate.quotation(), variables);
    for (int i = 0; i < 100; ++i) {
        const size_t k = size_t(i);
        if (before.EnvVarNames[k].trimmed().compare(variables.EnvVarNames[k].trimmed(), Qt::CaseInsensitive) != 0
            || before.EnvVarValues[k].trimmed().compare(variables.EnvVarValues[k].trimmed(), Qt::CaseInsensitive) != 0) {
            MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
            return true;
        }
    }
    return false;
}

namespace {

// The message for a row refused by its lengths or by an unquoted text. It quotes the name as
// completed with the prefix and shows the decimal separator in use.
QString wrongVariable(const TypedVariable &row)
{
    return msg(4219) + QLatin1Char(' ') + row.name.trimmed() + QLatin1Char(' ') + msg(5167) + QLatin1Char(' ')
           + row.value.trimmed() + QLatin1Char(' ') + msg(4947) + QStringLiteral("\r\r") + msg(4336)
           + QStringLiteral("\").\r") + msg(4278) + QLatin1Char(' ') + DecimalSeparator + QLatin1Char('\r')
           + msg(1146);
}

// A number typed with "." or "," as decimal mark, written with the local one.
bool localNumber(const QString &typed, QString &written)
{
    QString text = typed.trimmed();
    // Both marks become ".", so "1,5" and "1.5" are the same number, but "1,234.5" turns into
    // "1.234.5" and is refused: thousands separators are not accepted.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    written = numberText(value);
    if (DecimalSeparator != QLatin1String("."))
        written.replace(QLatin1Char('.'), DecimalSeparator);
    return true;
}

} // namespace

QStringList OfferedWriteNames(EstimateContext &estimate)
{
    return writeNamesOf(estimate.workbook(kEnvironmentWorkbook));
}

void BindWriteName(EstimateContext &estimate, const QString &writeName, const QString &reference)
{
    // The name must leave the quotation workbook too: AssignGlobalVariablesFromEnvir reads that
    // one last, so an old binding there would win over the new cell.
    estimate.quotation().deleteName(writeName);
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    book.deleteName(writeName);
    book.defineName(writeName, reference);
    estimate.SetNeedToSave();
}

// Row r of the dialog is variable r of the store, so the index returned by either loop points at
// the row to correct.
int StoreTypedVariables(EstimateContext &estimate, TypedVariables &rows, QString &message)
{
    EnvironmentVariables &variables = environmentVariables(estimate);
    const EnvironmentVariables before = variables;
    MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
    const QString prefix = msg(2425);
    for (int r = 0; r < 100; ++r) {
        TypedVariable &row = rows[size_t(r)];
        QString name = row.name.trimmed();
        if (name.isEmpty()) {
            variables.EnvVarNames[size_t(r)].clear();
            variables.EnvVarValues[size_t(r)].clear();
            row = {};
            continue;
        }
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        // A name that already starts with the prefix, in any case, has it rewritten instead of
        // added, so storing the same rows again does not double it. With a prefix "ABC_", both "my
        // rate" and "abc_my rate" become "ABC_my_rate".
        if (name.left(4).toUpper().leftJustified(4, QLatin1Char(' ')) != prefix.toUpper().leftJustified(4, QLatin1Char(' ')))
            name = prefix + name;
        else
            name = prefix + name.mid(4).trimmed();
        row.name = name;
        variables.EnvVarNames[size_t(r)] = name.trimmed();
        variables.EnvVarValues[size_t(r)] = row.value.trimmed();
        // The length counts the prefix just added. Exactly 40 and 250 characters are still
        // accepted.
        if (name.size() > 40 || row.value.trimmed().size() > 250) {
            message = wrongVariable(row);
            return r;
        }
        if (row.value.trimmed().isEmpty())
            row.value = QStringLiteral("0");
        QString written;
        if (localNumber(row.value, written)) {
            row.value = written;
        } else {
            const QString text = row.value.trimmed();
            // The size check refuses a lone quote, which would pass as both the opening and the
            // closing one.
            if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"'))) {
                message = wrongVariable(row);
                return r;
            }
        }
        variables.EnvVarValues[size_t(r)] = row.value.trimmed();
    }
    // Each variable proved as a name of a scratch workbook.
    sheet::Workbook proof;
    for (int i = 0; i < 100; ++i) {
        const QString name = variables.EnvVarNames[size_t(i)].trimmed();
        if (name.isEmpty())
            continue;
        QString value = dotted(variables.EnvVarValues[size_t(i)]);
        if (value.startsWith(QLatin1Char('"')) && value.size() >= 2 && value.endsWith(QLatin1Char('"')))
            value = sheet::textConstant(value.mid(1, value.size() - 2));
        if (proof.defineName(name, value) != sheet::SheetError::None) {
            const TypedVariable &row = rows[size_t(i)];
            message = msg(4219) + QLatin1Char(' ') + row.name.trimmed() + QLatin1Char(' ') + msg(5167)
                      + QLatin1Char(' ') + row.value.trimmed() + QLatin1Char(' ') + msg(1671);
            return i;
        }
    }
    bool changed = false;
    for (size_t k = 0; k < 100 && !changed; ++k)
        changed = before.EnvVarNames[k].trimmed().compare(variables.EnvVarNames[k].trimmed(), Qt::CaseInsensitive) != 0
                  || before.EnvVarValues[k].trimmed().compare(variables.EnvVarValues[k].trimmed(), Qt::CaseInsensitive) != 0;
    if (changed) {
        estimate.SetNeedToSave();
        // LoadENVVar reads the store, so it can run only once all the rows are in it.
        LoadENVVar(estimate);
        SetGlobalPVIsWrong(estimate, true);
        WriteRecalcInAllWPRRecords(estimate);
        MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
    }
    return -1;
}

} // namespace kz
