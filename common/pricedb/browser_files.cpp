/*
 * Keeps a browser's window state and its recent filter patterns in small text files under
 * DataPath, named after the database and the folder number. Both kinds go through the same line
 * reader and writer, and a value's meaning depends on its line position alone. Reading never
 * fails: a missing file gives no lines, and missing or unusable lines fall back to defaults.
 */
#include "browser_files.h"

#include "common/folders.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>

namespace kz {

namespace {

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QStringList readTextLines(const QString &fileName, int maxLines)
{
    QFile file(fileName);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd() && lines.size() < maxLines) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
    }
    return lines;
}

// The bytes go to QSaveFile's temporary file, so a short write is never committed and the previous
// file stays as it was.
void writeTextLines(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // A state that cannot be kept is simply not kept.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        sys::commitDurably(file);
}

// A whole line as a 32-bit integer; 0 when it does not convert.
int lineNumber(const QStringList &lines, int index, bool *present = nullptr)
{
    bool ok = false;
    const double value = lines.value(index).trimmed().toDouble(&ok);
    // "nan" reads as a number but converts to none: no number, like text.
    ok = ok && !std::isnan(value);
    if (present)
        *present = ok && index < lines.size();
    if (!ok)
        return 0;
    // Clamped before the cast because converting an out-of-range double to int is undefined; a
    // fraction is cut, so 12.7 gives 12.
    return int(std::clamp(value, -2147483648.0, 2147483647.0));
}

QString printedNumber(double value)
{
    // A number as a printed statement writes it: a leading blank unless negative.
    const QString digits = QString::number(value, 'g', 15);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

} // namespace

// The last four characters go whatever they are, as the extension: "Prive.kzb" in folder 3 gives
// "Prive - 03.STS" before ProperCase.
QString browserStateFileName(const QString &databasePath, int folderNumber)
{
    QString base = FileNameOfPath(databasePath.trimmed()).trimmed();
    base.chop(std::min<qsizetype>(4, base.size()));
    return DataPath + ProperCase(base + QStringLiteral(" - ") + twoDigits(folderNumber) + QStringLiteral(".STS"));
}

BrowserState readBrowserState(const QString &fileName, double screenWidth, double screenHeight)
{
    BrowserState state;
    const QStringList lines = readTextLines(fileName, 8);
    const int index = lineNumber(lines, 0);
    state.activeIndex = index >= 0 && index <= 4 ? index : 0;
    // The window keeps at least 1000 units on the screen: with a height of 15000, a stored 20000
    // becomes 14000. The inner max keeps the upper bound from falling below 0, which std::clamp
    // requires.
    state.top = std::clamp(double(lineNumber(lines, 1)), 0.0, std::max(0.0, screenHeight - 1000));
    state.left = std::clamp(double(lineNumber(lines, 2)), 0.0, std::max(0.0, screenWidth - 1000));
    const int mode = lineNumber(lines, 3);
    state.displayMode = mode == 2 ? 2 : 0;
    state.treeShown = lineNumber(lines, 4) == 1;
    bool present = false;
    const int choice = lineNumber(lines, 5, &present);
    state.virtualChoice = present && choice >= 0 && choice <= 7 ? choice : -2;
    state.option3 = lineNumber(lines, 6) != 0;
    state.option1 = lineNumber(lines, 7) != 0;
    return state;
}

void writeBrowserState(const QString &fileName, const BrowserState &state)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("-1 ") : QStringLiteral(" 0 "); };
    // The order must match the line indexes in readBrowserState. Any negative choice is written as
    // -1, which reads back as -2.
    writeTextLines(fileName, {printedNumber(state.activeIndex), printedNumber(state.top), printedNumber(state.left),
                              printedNumber(state.displayMode), state.treeShown ? QStringLiteral("1") : QStringLiteral("0"),
                              QString::number(state.virtualChoice < 0 ? -1 : state.virtualChoice), flag(state.option3),
                              flag(state.option1)});
}

QString filterFileName(const QString &databasePath, int folderNumber)
{
    QString base = FileNameOfPath(databasePath.trimmed());
    const qsizetype bracket = base.indexOf(QLatin1Char('['));
    // A name with a bracket after its first character is cut there, so "Prive[2].kzb" gives
    // "Prive"; otherwise four characters go, unless the name has no more than four.
    if (bracket > 0)
        base = base.left(bracket);
    else if (base.size() > 4)
        base.chop(4);
    return DataPath + base.trimmed() + QStringLiteral(" - ") + twoDigits(folderNumber) + QStringLiteral(".FLT");
}

QStringList readSavedFilters(const QString &fileName, const QString &noFilterText)
{
    QStringList patterns;
    // Blank lines and the no-filter text are skipped without counting towards kSavedFilterCount.
    for (const QString &line : readTextLines(fileName, 1000)) {
        if (patterns.size() >= kSavedFilterCount)
            break;
        if (!line.trimmed().isEmpty() && line.trimmed() != noFilterText.trimmed())
            patterns << line;
    }
    return patterns;
}

void saveFilterPattern(const QString &fileName, const QString &pattern, const QString &noFilterText)
{
    const QString kept = pattern.trimmed();
    if (kept.isEmpty() || kept == noFilterText.trimmed())
        return;
    // The new pattern goes first and replaces an older one differing only in case: saving "rail"
    // over "bois", "RAIL" leaves "rail", "bois". When the list is full, the oldest drops off the
    // end.
    QStringList patterns{kept};
    for (const QString &older : readSavedFilters(fileName, noFilterText))
        if (older.trimmed().compare(kept, Qt::CaseInsensitive) != 0 && patterns.size() < kSavedFilterCount)
            patterns << older;
    writeTextLines(fileName, patterns);
}

} // namespace kz
