#include "environment_variables.h"

#include "environment_tabs.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

#include <QFileInfo>

#include <algorithm>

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

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// The cell a write name points at: an absolute single-cell reference with a
// sheet name ('Totals'!$C$7 or Totals!$C$7); false for anything else.
bool boundCell(const sheet::Workbook &book, const QString &definition, int &sheetNumber, int &row, int &column)
{
    const int p1 = int(definition.indexOf(QLatin1Char('$')));
    if (p1 < 3)
        return false;
    const int p2 = int(definition.indexOf(QLatin1Char('$'), p1 + 1));
    if (p2 <= p1 + 1)
        return false;
    column = ColumnNumber(definition.mid(p1 + 1, p2 - p1 - 1));
    bool whole = false;
    row = definition.mid(p2 + 1, 20).toInt(&whole);
    if (!whole)
        row = 0;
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

int variableNamed(const EnvironmentVariables &variables, const QString &name)
{
    for (int j = 0; j < 100; ++j)
        if (!variables.EnvVarNames[size_t(j)].trimmed().isEmpty()
            && variables.EnvVarNames[size_t(j)].trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return j;
    return -1;
}

void readBack(sheet::Workbook &book, EnvironmentVariables &variables)
{
    for (int n = 1; n <= book.nameCount(); ++n) {
        const QString name = book.nameAt(n).trimmed();
        if (!name.startsWith(kWritePrefix, Qt::CaseInsensitive))
            continue;
        int s = 0, row = 0, column = 0;
        if (!boundCell(book, book.nameDefinition(name), s, row, column))
            continue;
        const int j = variableNamed(variables, name.mid(kWritePrefix.size(), 255));
        if (j < 0)
            continue;
        QString &value = variables.EnvVarValues[size_t(j)];
        QString fresh;
        double number = book.number(s, row, column);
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
        const bool sameNumber = fresh.compare(dotted(value), Qt::CaseInsensitive) == 0;
        if (sameNumber)
            continue;
        value = fresh;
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
    for (int n = book.nameCount(); n >= 1; --n) {
        const QString name = book.nameAt(n).trimmed();
        if (prefix.isEmpty() || name.left(4).toUpper() != prefix.left(4))
            continue;
        book.defineName(name, sheet::textConstant(msg(105)));
        book.deleteName(name);
    }
    const EstimateWindowSlot &slot = EstimateWindows[estimate.QuotationID()];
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
        book.defineName(name, value.trimmed().isEmpty() ? QStringLiteral("0") : value);
    }
}

bool AssignGlobalVariablesFromEnvir(EstimateContext &estimate)
{
    EnvironmentVariables &variables = environmentVariables(estimate);
    const EnvironmentVariables before = variables;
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

} // namespace kz
