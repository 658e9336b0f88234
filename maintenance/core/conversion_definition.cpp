/*
 * Turns a conversion definition into a list of text lines and back, where only a line's position
 * says which value it holds. Writing goes from the struct through conversionDefinitionLines to
 * writeLines, which encodes the whole text before handing it on; reading goes through fileLines,
 * which bounds and decodes the lines, and a LineCursor that deals them out to the field readers.
 * Writer and reader each spell out the same order, so a field moved in one must move in the other.
 * The code-table hand-off and the currency list share the same file helpers.
 */
#include "conversion_definition.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "platform/sys/durable_files.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace kz::maint {

namespace {

// No line of these files is longer: a folder path is the longest value.
constexpr qint64 kLineCap = 4096;
// The lines a file may hold are counted: nothing past them is read.
constexpr int kHandOffCap = kDefinitionLines;

const QString kHeader = QStringLiteral("File converter for Vazuziv V3.xx databases");

// The system's text of a whole number: a blank before zero and positive
// values, the minus sign before negative ones.
QString signedText(int value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral(" 0");
}

// A whole number of a line, or `fallback` when it does not lie in
// [low, high] (or is no number at all).
int numberIn(const QString &line, int low, int high, int fallback)
{
    const double value = ValueOfLocalNumber(line);
    if (!std::isfinite(value))
        return fallback;
    const double rounded = roundHalfEven(value);
    // The range is tested while the value is still a double, since casting one that does not fit
    // an int is undefined. For a position, 99999 is above 32763 and gives the fallback 0.
    return rounded >= low && rounded <= high ? int(rounded) : fallback;
}

int position(const QString &line)
{
    return numberIn(line, 0, kLargestPosition, 0);
}

// A field's text without spaces at either end, cut to `cap` characters:
// a cut where a space stands leaves none at its end, so that the text
// written reads back the same.
QString trimmedField(const QString &text, int cap)
{
    return text.trimmed().left(cap).trimmed();
}

QString fitted(const QString &text, int length)
{
    // The `true` lets leftJustified cut as well as pad, so the result has exactly `length`
    // characters: "M2" gains 18 blanks as a code, and a code of 40 characters loses its last 20.
    return text.leftJustified(length, QLatin1Char(' '), true);
}

// The lines of a file: Windows-1252, CR LF or LF, each cut to kLineCap,
// at most `cap` lines. Empty when the file cannot be opened (`opened`).
QStringList fileLines(const QString &path, int cap, bool *opened)
{
    QStringList lines;
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    if (!*opened)
        return lines;
    while (lines.size() < cap && !file.atEnd()) {
        // Two bytes beyond the cap leave room for CR LF, so a line of exactly 4096 bytes still
        // arrives with its end and is not taken for a long one.
        QByteArray line = file.readLine(kLineCap + 2);
        if (line.endsWith('\n')) {
            line.chop(1);
        } else if (!file.atEnd()) {
            // Too long: the rest of the line is skipped.
            char c = 0;
            // Reading on to the LF keeps a long line as one entry of the list; its remainder would
            // otherwise count as further lines and shift every value after it.
            while (file.getChar(&c) && c != '\n') {
            }
        }
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(AnsiText(line.left(kLineCap)));
    }
    return lines;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += AnsiBytes(line) + "\r\n";
    return sys::writeFileWhole(path, bytes);
}

void addTable(QStringList &lines, const CodeTable &table, bool localValues)
{
    for (const CodeEntry &entry : table.entries) {
        lines.append(fitted(entry.code, kCodeLength));
        lines.append(fitted(localValues ? entry.value : DecimalSeparatorToDot(entry.value), kCodeValueLength));
    }
    lines.append(signedText(table.from));
    lines.append(signedText(table.to));
}

// Reads the lines of `lines` one after the other; past the end, nothing.
class LineCursor
{
public:
    // The list is held by reference and must outlive the cursor. `first` skips leading lines, as
    // the definition reader does with the header line.
    explicit LineCursor(const QStringList &lines, int first = 0) : m_lines(lines), m_next(first) {}
    bool next(QString &line)
    {
        if (m_next >= m_lines.size())
            return false;
        line = m_lines.at(m_next++);
        return true;
    }
    int taken() const { return std::min<int>(m_next, int(m_lines.size())); }

private:
    const QStringList &m_lines;
    int m_next;
};

// Reads a code table; false when the lines end first.
bool readTable(LineCursor &cursor, CodeTable &table)
{
    QString line;
    for (CodeEntry &entry : table.entries) {
        if (!cursor.next(line))
            return false;
        entry.code = fitted(line, kCodeLength);
        if (!cursor.next(line))
            return false;
        // The point is exchanged before the cut to 15 characters. Entries are filled in place, so
        // those read before the lines run out keep their new content.
        entry.value = fitted(DotToDecimalSeparator(line), kCodeValueLength);
    }
    if (!cursor.next(line))
        return false;
    table.from = position(line);
    if (!cursor.next(line))
        return false;
    table.to = position(line);
    return true;
}

} // namespace

CodeTable::CodeTable()
{
    // Blank entries get their full width here because the comparison of tables counts padding: an
    // untouched entry then equals the one read back from its blank lines.
    for (CodeEntry &entry : entries) {
        entry.code = QString(kCodeLength, QLatin1Char(' '));
        entry.value = QString(kCodeValueLength, QLatin1Char(' '));
    }
}

QString sourceKindName(int kind)
{
    switch (kind) {
    case FixedColumnLines: return msg(1062);
    case SeparatedLines: return msg(1063);
    case FixedLengthRecords: return msg(1061);
    case DBase: return QStringLiteral("Dbase III, IV, V");
    case Spreadsheet: return QStringLiteral("Excel 3.0, 4.0, 5.0, 7.0");
    case FoxPro: return QStringLiteral("Foxpro 2.0, 2.5, 2.6");
    case Btrieve: return QStringLiteral("Btrieve");
    case Paradox: return QStringLiteral("Paradox 3.x, 4.x, 5.x");
    case OwnDatabase: return QStringLiteral("Vazuziv 3.x, 4.x");
    case OldDosDatabase: return QStringLiteral("Vazuziv 2.x (Dos)");
    case Odbc: return QStringLiteral("Open Database Connectivity (ODBC)");
    case Access: return QStringLiteral("Ms Access V1.x, 2.x, 3.x");
    default: return QString();
    }
}

QString ConversionDefinition::targetFileWithExtension() const
{
    const QString name = targetFileName.left(kTargetNameLength);
    // The name is cut to 100 characters before the extension is added, so the result can have 104.
    // The test ignores case and keeps the typed spelling: "Tarif.kzb" stays, while "T.kz" becomes
    // "T.kz.KZB".
    return name.right(4).toUpper() == QLatin1String(".KZB") ? name : name + QStringLiteral(".KZB");
}

QString ConversionDefinition::targetFolder() const
{
    // In "03 - /srv/bases/" index 4 is the blank after the dash, which the trim removes. A line of
    // four characters or fewer gives an empty folder.
    return targetFolderLine.mid(4).trimmed().left(127);
}

const QStringList &dateFormatPatterns()
{
    // The order matters to listEntryForLine, which takes the first entry containing the line:
    // "jj/mm/aa" is also part of "jj/mm/aaaa", so each short pattern must stand before its longer
    // form.
    static const QStringList patterns = {
        QStringLiteral("jj/mm/aa"),   QStringLiteral("jj-mm-aa"),   QStringLiteral("jj.mm.aa"),
        QStringLiteral("jjmmaa"),     QStringLiteral("jj/mm/aaaa"), QStringLiteral("jj-mm-aaaa"),
        QStringLiteral("jj.mm.aaaa"), QStringLiteral("jjmmaaaa"),   QStringLiteral("mm/jj/aa"),
        QStringLiteral("mm-jj-aa"),   QStringLiteral("mm.jj.aa"),   QStringLiteral("mmjjaa"),
        QStringLiteral("mm/jj/aaaa"), QStringLiteral("mm-jj-aaaa"), QStringLiteral("mm.jj.aaaa"),
        QStringLiteral("mmjjaaaa")};
    return patterns;
}

QStringList hiddenChoiceEntries()
{
    return {msg(5918), msg(4671), msg(3079), msg(3654), msg(5947), msg(4759)};
}

ConversionDefinition newConversionDefinition(const QString &labourKindLine, const QString &supplyKindLine,
                                             const QString &targetFolderLine)
{
    ConversionDefinition definition;
    definition.hiddenChoice = msg(3079);
    definition.labourKindLine = labourKindLine;
    definition.supplyKindLine = supplyKindLine;
    definition.targetFolderLine = targetFolderLine;
    definition.baseDate = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
                              .replace(QLatin1Char('/'), DateSeparator.isEmpty() ? QStringLiteral("/") : DateSeparator);
    return definition;
}

QStringList conversionDefinitionLines(const ConversionDefinition &d)
{
    QStringList lines;
    lines.reserve(kDefinitionLines);
    // The counts add up to the fixed total: 6 lines here, 24 for text zones, 12 for number zones,
    // 8 constants, 400 for two tables, 7 single values, 15 merge options and the slot choice make
    // 473.
    lines << kHeader << d.sourceFileName << d.sourceFolder << d.sourceKindName
          << d.targetFileName.left(kTargetNameLength) << d.targetFolderLine;
    for (const TextZones &zones : d.textZones)
        lines << QString::number(zones.from1) << QString::number(zones.to1) << QString::number(zones.from2)
              << QString::number(zones.to2);
    for (const NumberZone &zone : d.numberZones)
        lines << QString::number(zone.from) << QString::number(zone.to) << DecimalSeparatorToDot(zone.factor)
              << zone.separator.trimmed();
    lines << d.currency << d.hiddenChoice << d.dateFormat << d.labourKindLine << d.supplyKindLine << d.dateFrom
          << d.dateTo << d.baseDate;
    addTable(lines, d.discountTable, false);
    addTable(lines, d.unitTable, false);
    lines << trimmedField(d.supplier, kSupplierLength) << signedText(d.sourceKind) << signedText(d.separatorCode)
          << signedText(d.recordLength) << signedText(d.dosCharacters ? 1 : 0) << signedText(d.reserved)
          << signedText(d.textCaseMode);
    for (bool option : d.merge)
        lines << boolText(option);
    lines << signedText(d.columnSlotChoice);
    return lines;
}

int readConversionDefinitionLines(const QStringList &lines, ConversionDefinition &d)
{
    // Starting at index 1 passes over the header line, which is counted as taken but not compared
    // with kHeader.
    LineCursor cursor(lines, 1);
    QString line;
    auto text = [&](QString &into, int cap) {
        if (!cursor.next(line))
            return false;
        into = line.left(cap);
        return true;
    };
    // A line that is present but unusable sets the value to 0, whereas a missing line leaves the
    // caller's value alone. The `||` chains below rely on the false result to stop at the first
    // missing line.
    auto integer = [&](int &into, int low, int high) {
        if (!cursor.next(line))
            return false;
        into = numberIn(line, low, high, 0);
        return true;
    };
    auto zone = [&](int &into) { return integer(into, 0, kLargestPosition); };
    auto done = [&] { return cursor.taken(); };

    if (lines.isEmpty())
        return 0;
    if (!text(d.sourceFileName, kLineCap) || !text(d.sourceFolder, kLineCap) || !text(d.sourceKindName, 200)
        || !text(d.targetFileName, kTargetNameLength) || !text(d.targetFolderLine, kLineCap))
        return done();
    for (TextZones &zones : d.textZones)
        if (!zone(zones.from1) || !zone(zones.to1) || !zone(zones.from2) || !zone(zones.to2))
            return done();
    for (NumberZone &z : d.numberZones) {
        if (!zone(z.from) || !zone(z.to) || !cursor.next(line))
            return done();
        z.factor = DotToDecimalSeparator(trimmedField(line, 30));
        if (!cursor.next(line))
            return done();
        z.separator = line.trimmed().left(1);
    }
    if (!text(d.currency, 10) || !text(d.hiddenChoice, 100) || !text(d.dateFormat, 20)
        || !text(d.labourKindLine, 200) || !text(d.supplyKindLine, 200) || !text(d.dateFrom, 3)
        || !text(d.dateTo, 3) || !text(d.baseDate, 10))
        return done();
    // Only a base date line that is present and blank is replaced by today; when the lines end
    // earlier, the function has already returned and the caller's date stays.
    if (d.baseDate.trimmed().isEmpty())
        d.baseDate = newConversionDefinition({}, {}, {}).baseDate;
    if (!readTable(cursor, d.discountTable) || !readTable(cursor, d.unitTable))
        return done();
    if (!cursor.next(line))
        return done();
    d.supplier = trimmedField(line, kSupplierLength);
    if (!integer(d.sourceKind, 0, kLastSourceKind) || !integer(d.separatorCode, 0, 255)
        || !integer(d.recordLength, 0, kLargestPosition))
        return done();
    int number = 0;
    if (!cursor.next(line))
        return done();
    // Any number in range other than 0 counts as true, so the 1 written for this flag and the -1
    // written for a merge option read alike.
    d.dosCharacters = numberIn(line, -1000000, 1000000, 0) != 0;
    if (!integer(d.reserved, -1000000, 1000000) || !integer(d.textCaseMode, 0, 3))
        return done();
    for (bool &option : d.merge) {
        if (!integer(number, -1000000, 1000000))
            return done();
        option = number != 0;
    }
    if (!integer(d.columnSlotChoice, 0, 1))
        return done();
    return done();
}

bool writeConversionDefinition(const QString &path, const ConversionDefinition &definition)
{
    return writeLines(path, conversionDefinitionLines(definition));
}

int readConversionDefinition(const QString &path, ConversionDefinition &definition)
{
    bool opened = false;
    const QStringList lines = fileLines(path, kDefinitionLines, &opened);
    return opened ? readConversionDefinitionLines(lines, definition) : 0;
}

QString definitionHandOffPath()
{
    // A run's definition and a single code table use this same file, so writing one replaces the
    // other. TempPath must end with its folder separator, since the name is simply appended.
    return TempPath + QStringLiteral("KZ0ASCII.TMP");
}

bool writeCodeTableHandOff(const QString &path, const CodeTable &table, bool localValues)
{
    QStringList lines;
    addTable(lines, table, localValues);
    return writeLines(path, lines);
}

int readCodeTableHandOff(const QString &path, CodeTable &table)
{
    bool opened = false;
    const QStringList lines = fileLines(path, kHandOffCap, &opened);
    // This file has no header line, so the cursor starts at index 0. The result of readTable is
    // not needed: the count of lines taken shows whether all 200 were there.
    LineCursor cursor(lines);
    readTable(cursor, table);
    return cursor.taken();
}

QString currencyListPath()
{
    return TempPath + QStringLiteral("KZCurren.tmp");
}

const QStringList &builtInCurrencies()
{
    static const QStringList codes = {QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("GBP"),
                                      QStringLiteral("JPY"), QStringLiteral("CNY"), QStringLiteral("CAD"),
                                      QStringLiteral("CHF"), QStringLiteral("BRL"), QStringLiteral("DKK")};
    return codes;
}

namespace {

QStringList addedCodes(const QStringList &codes)
{
    QStringList added;
    for (const QString &code : codes) {
        // The cut comes before the checks, so "EURO" becomes "EUR" and drops out as built in, and
        // two codes that share their first three characters are kept once.
        const QString cut = code.trimmed().left(3);
        if (!cut.isEmpty() && !builtInCurrencies().contains(cut) && !added.contains(cut))
            added.append(cut);
    }
    std::sort(added.begin(), added.end());
    return added;
}

} // namespace

QStringList readAddedCurrencies(const QString &path)
{
    bool opened = false;
    return addedCodes(fileLines(path, 1000, &opened));
}

bool writeAddedCurrencies(const QString &path, QStringList codes)
{
    return writeLines(path, addedCodes(codes));
}

int listEntryForLine(const QStringList &entries, const QString &line)
{
    const QString wanted = line.trimmed();
    if (wanted.isEmpty())
        return -1;
    const QString firstTwo = line.left(2).leftJustified(2, QLatin1Char(' '));
    for (int i = 0; i < entries.size(); ++i) {
        const QString &entry = entries.at(i);
        // A numbered entry is compared by number alone and the text after it is ignored: "04 -
        // Plomberie" selects "04 - Électricité". When the numbers differ, the contains test is not
        // tried.
        if (entry.size() >= 4 && entry.at(3) == QLatin1Char('-')) {
            if (entry.left(2).leftJustified(2, QLatin1Char(' ')) == firstTwo)
                return i;
        } else if (entry.contains(wanted)) {
            return i;
        }
    }
    return -1;
}

} // namespace kz::maint
