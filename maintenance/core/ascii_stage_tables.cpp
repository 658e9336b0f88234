/*
 * Opens the table sources of the converter and hands out their rows as lists of text, one entry
 * per field. openStageTable picks an opener by source kind; the opening it returns carries a table
 * ready for next(), a message for the user, or the cancelled flag. The caller then pulls rows
 * until next() answers false and asks error() whether that was the end. The spreadsheet, Access
 * and ODBC openers also go through the observer to let the user choose. Numbers, dates and truth
 * values pass through the same few helpers, so they look alike whatever the source.
 */
#include "ascii_stage_tables.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/office/dbf_table.h"
#include "platform/office/spreadsheet_files.h"
#include "platform/office/table_child.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <optional>

namespace kz::maint {

namespace {

// A number as the system writes it: up to 15 significant digits, the local
// decimal separator.
QString numberText(double value)
{
    // QString::number writes a point whatever the locale, and the replace puts the local separator
    // in its place, a comma when none is set. Fifteen digits hide binary rounding: 0.1 + 0.2 gives
    // "0,3". From 1e15 upwards, and below 0.0001, the 'g' format turns to an exponent, as in
    // "1e+15".
    QString text = QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator);
}

// Day and month have two digits and the year four: 5 March 2024 becomes "05/03/2024" with the
// fallback separator. An invalid date gives an empty text.
QString dateText(const QDate &date)
{
    const QString separator = DateSeparator.isEmpty() ? QStringLiteral("/") : DateSeparator;
    return date.toString(QStringLiteral("dd") + separator + QStringLiteral("MM") + separator + QStringLiteral("yyyy"));
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("Vrai") : QStringLiteral("Faux");
}

// Day 0 is 30 December 1899, which agrees with spreadsheet serials from 1 March 1900, number 61.
// The floor drops the time of day: 45000.75 and 45000 are both 15 March 2023.
QDate dateOfSerial(double serial)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
}

// A file source's path: the file chosen, or the same name with `extension`
// when it was given without.
QString sourcePath(const StageRequest &request, const char *extension)
{
    // "PRIX" is tried as it stands, then as "PRIX.dbf" and "PRIX.DBF", which matters where file
    // names are case-sensitive. A name that already has a suffix is not extended. When nothing is
    // found the name comes back unchanged, so that the reader's error concerns the file the user
    // gave.
    const QString path = request.sourceFolder + request.sourceFileName;
    if (QFileInfo::exists(path) || !QFileInfo(path).suffix().isEmpty())
        return path;
    for (const QString &added : {QString::fromLatin1(extension), QString::fromLatin1(extension).toUpper()})
        if (QFileInfo::exists(path + added))
            return path + added;
    return path;
}

// --- dBase and FoxPro --------------------------------------------------------

class DbfStageTable : public StageTable
{
public:
    office::FileResult open(const QString &path) { return m_table.open(path); }
    bool next(QStringList &values) override
    {
        // False can mean the end or a failure; the result kept in m_error tells the two apart for
        // error() and errorNumber().
        if (!m_table.next(m_values, &m_error))
            return false;
        values.clear();
        for (const office::DbfValue &value : m_values) {
            switch (value.kind) {
            // A null still adds an empty text, since leaving it out would move the later fields
            // into the wrong slots.
            case office::DbfValue::Kind::Null: values.append(QString()); break;
            case office::DbfValue::Kind::Text: values.append(value.text); break;
            case office::DbfValue::Kind::Number: values.append(numberText(value.number)); break;
            case office::DbfValue::Kind::Date: values.append(dateText(value.date)); break;
            case office::DbfValue::Kind::Boolean: values.append(booleanText(value.boolean)); break;
            }
        }
        return true;
    }
    QString error() const override { return m_error.ok() ? QString() : m_error.detail; }
    int errorNumber() const override { return m_error.ok() ? 0 : 3000 + int(m_error.error); }

private:
    office::DbfTable m_table;
    std::vector<office::DbfValue> m_values;
    office::FileResult m_error;
};

// Only a table that opened is handed over; otherwise the reader's error becomes the message, its
// code raised by 3000.
StageTableOpening openDbf(const StageRequest &request)
{
    StageTableOpening opening;
    auto table = std::make_unique<DbfStageTable>();
    const office::FileResult opened = table->open(sourcePath(request, ".dbf"));
    if (!opened.ok())
        opening.message = stageErrorMessage(3000 + int(opened.error), opened.detail);
    else
        opening.table = std::move(table);
    return opening;
}

// --- Spreadsheets -----------------------------------------------------------

// A block of cells of one sheet: its first row names the fields, the rows
// below it are the table's rows.
struct CellBlock
{
    int sheet = 0;
    // The last row of 0 stands for an empty block: it lies before any row that could be read.
    int firstRow = 1, firstColumn = 1, lastRow = 0, lastColumn = 0;
};

// Quoted text and bracketed parts go first, because their letters are no date codes: [Red]0.00 and
// 0 "days" both contain a d. After that "dd/mm/yyyy" counts as a date, while "hh:mm" does not and
// its value stays a number.
bool isDateFormat(const QString &format)
{
    QString bare = format;
    bare.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
    return bare.contains(QLatin1Char('y'), Qt::CaseInsensitive) || bare.contains(QLatin1Char('d'), Qt::CaseInsensitive);
}

class SheetStageTable : public StageTable
{
public:
    // Indexes the cells below the heading row by row number. The index holds pointers into
    // m_document, so it is built after the document has been moved into the member, and the cells
    // must not change or move afterwards.
    SheetStageTable(office::SpreadsheetDocument document, const CellBlock &block)
        : m_document(std::move(document)), m_block(block), m_row(block.firstRow + 1)
    {
        for (const office::Cell &cell : m_document.sheets[size_t(block.sheet)].cells)
            if (cell.row > m_block.firstRow && cell.row <= m_block.lastRow && cell.column >= m_block.firstColumn
                && cell.column <= m_block.lastColumn)
                m_rows[cell.row].push_back(&cell);
    }
    bool next(QStringList &values) override
    {
        if (m_row > m_block.lastRow)
            return false;
        // Starts with one empty text per column and fills in the cells that exist. In a block
        // B2:D5 the rows are 3 to 5 with three values each, and cell C4 lands at position 1. A row
        // without cells inside the block is returned blank and does not end the table.
        values = QStringList(m_block.lastColumn - m_block.firstColumn + 1);
        if (const auto found = m_rows.find(m_row); found != m_rows.end())
            for (const office::Cell *cell : found->second)
                values[cell->column - m_block.firstColumn] = cellText(*cell);
        ++m_row;
        return true;
    }

private:
    QString cellText(const office::Cell &cell) const
    {
        switch (cell.kind) {
        case office::CellKind::Empty: return QString();
        case office::CellKind::Text:
        case office::CellKind::Error: return cell.text;
        case office::CellKind::Boolean: return booleanText(cell.number != 0);
        case office::CellKind::Number: {
            const size_t style = size_t(cell.style);
            // A date is stored as a plain number and only the cell's style shows it. A style index
            // beyond the list leaves the value a number.
            if (style < m_document.styles.size() && isDateFormat(m_document.styles[style].numberFormat))
                return dateText(dateOfSerial(cell.number));
            return numberText(cell.number);
        }
        }
        return QString();
    }

    office::SpreadsheetDocument m_document;
    CellBlock m_block;
    std::map<int, std::vector<const office::Cell *>> m_rows;
    int m_row;
};

// The cells of a sheet that hold something.
CellBlock usedBlock(const office::Sheet &sheet, int index)
{
    // The block starts inside out, its first row and column beyond the sheet and its last ones 0,
    // so the first filled cell sets all four bounds. Cells in B3 and D7 give rows 3 to 7 and
    // columns 2 to 4. Cells that are empty or hold an empty text do not widen it.
    CellBlock block{index, office::kMaxRows + 1, office::kMaxColumns + 1, 0, 0};
    for (const office::Cell &cell : sheet.cells) {
        if (cell.kind == office::CellKind::Empty || (cell.kind == office::CellKind::Text && cell.text.isEmpty()))
            continue;
        block.firstRow = std::min(block.firstRow, cell.row);
        block.firstColumn = std::min(block.firstColumn, cell.column);
        block.lastRow = std::max(block.lastRow, cell.row);
        block.lastColumn = std::max(block.lastColumn, cell.column);
    }
    // No cell held anything: the bounds go back to a normal start with a last row of 0, and next()
    // finds no row.
    if (block.lastRow == 0)
        block = {index, 1, 1, 0, 0};
    return block;
}

// Counts in base 26 with A as 1, not 0: "Z" is 26 and "AB" is 1 x 26 + 2 = 28. The letters must be
// capitals A to Z, which the pattern in nameBlock ensures.
int columnOfLetters(const QString &letters)
{
    int column = 0;
    for (QChar c : letters)
        column = column * 26 + (c.unicode() - 'A' + 1);
    return column;
}

// The block a defined name covers ("'Prix 2'!$A$1:$D$20"), when it names a
// range of a sheet of the document.
std::optional<CellBlock> nameBlock(const office::SpreadsheetDocument &document, const QString &definition)
{
    // Groups 1 and 2 are the sheet name with and without quotes, 3 and 4 the first column and row,
    // 5 and 6 the last ones. The anchors refuse formulas, lists of several ranges and whole
    // columns such as A:A.
    static const QRegularExpression range(QStringLiteral(
        "^(?:'((?:[^']|'')+)'|([^!']+))!\\$?([A-Z]{1,3})\\$?(\\d{1,7})(?::\\$?([A-Z]{1,3})\\$?(\\d{1,7}))?$"));
    const QRegularExpressionMatch match = range.match(definition.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString sheetName = match.captured(1).isEmpty() ? match.captured(2)
                                                          : match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    for (size_t i = 0; i < document.sheets.size(); ++i) {
        if (document.sheets[i].name != sheetName)
            continue;
        // 'Prix 2'!$A$1:$D$20 gives rows 1 to 20 and columns 1 to 4 of the sheet "Prix 2". A
        // single cell ends where it starts, so it has a heading and no rows. A range written
        // backwards or reaching past the sheet limits is refused below.
        CellBlock block{int(i), match.captured(4).toInt(), columnOfLetters(match.captured(3)), 0, 0};
        block.lastRow = match.captured(6).isEmpty() ? block.firstRow : match.captured(6).toInt();
        block.lastColumn = match.captured(5).isEmpty() ? block.firstColumn : columnOfLetters(match.captured(5));
        if (block.firstRow < 1 || block.lastRow < block.firstRow || block.lastRow > office::kMaxRows
            || block.firstColumn < 1 || block.lastColumn < block.firstColumn || block.lastColumn > office::kMaxColumns)
            return std::nullopt;
        return block;
    }
    return std::nullopt;
}

// Print areas and print titles are names of the file, not tables.
bool isPrintName(const QString &name)
{
    static const QStringList printNames = {QStringLiteral("Print_Area"), QStringLiteral("Print_Titles"),
                                           QStringLiteral("Zone_d_impression"),
                                           QStringLiteral("Impression_des_titres")};
    // A name may carry its sheet in front, so only the part after the last '!' is compared:
    // "Feuil1!Print_Area" is caught too.
    const QString bare = name.section(QLatin1Char('!'), -1);
    return bare.startsWith(QLatin1String("_xlnm."), Qt::CaseInsensitive)
           || printNames.contains(bare, Qt::CaseInsensitive);
}

StageTableOpening openSpreadsheet(const StageRequest &request, StageObserver &observer)
{
    StageTableOpening opening;
    office::SpreadsheetDocument document;
    if (!office::readSpreadsheet(request.sourceFolder + request.sourceFileName, &document).ok()) {
        opening.message = msg(4143);
        return opening;
    }
    // The two lists run in parallel: position i of the entries shown is block i, with the sheets
    // first and the defined names after them. Whatever adds to one must add to the other, or the
    // user's choice opens the wrong cells.
    QStringList entries;
    std::vector<CellBlock> blocks;
    for (size_t i = 0; i < document.sheets.size(); ++i) {
        entries.append(document.sheets[i].name.trimmed());
        blocks.push_back(usedBlock(document.sheets[i], int(i)));
    }
    for (const office::DefinedName &name : document.names) {
        if (isPrintName(name.name))
            continue;
        if (const std::optional<CellBlock> block = nameBlock(document, name.definition)) {
            entries.append(name.name.trimmed());
            blocks.push_back(*block);
        }
    }
    const int chosen = observer.choose(StageObserver::Choice::Sheet, entries);
    if (chosen == -2) {
        opening.cancelled = true;
        return opening;
    }
    // Confirming without a choice gives -1 and ends here with a message, whereas the cancel above
    // ends silently.
    if (chosen < 0 || chosen >= int(blocks.size())) {
        opening.message = stageErrorMessage(3265, QString());
        return opening;
    }
    // The blocks hold a sheet index and bounds but no pointers, so they stay right when the
    // document is moved into the table.
    opening.table = std::make_unique<SheetStageTable>(std::move(document), blocks[size_t(chosen)]);
    return opening;
}

// --- Article databases of the suite ------------------------------------------

class DatabaseStageTable : public StageTable
{
public:
    // Lets db::Error pass to openOwnDatabase, which turns it into the message of the opening.
    void open(const QString &path)
    {
        db::OpenOptions options;
        options.readOnly = true;
        m_database = db::Workspace::defaultWorkspace().openDatabase(path, options);
        m_records = m_database.openTable(QStringLiteral("Articles"));
    }
    bool next(QStringList &values) override
    {
        try {
            // The first call reads the record on which the table was opened, and later calls move
            // on before they read. Moving every time would skip the first article.
            if (m_started)
                m_records.moveNext();
            m_started = true;
            if (m_records.eof())
                return false;
            values.clear();
            for (int i = 0; i < m_records.fieldCount(); ++i)
                values.append(valueText(m_records.field(i).type, m_records.value(i)));
            return true;
        } catch (const db::Error &error) {
            // The exception stops here, since callers of next() expect false and then ask error().
            m_error = error.description();
            m_errorNumber = error.number();
            return false;
        }
    }
    QString error() const override { return m_error; }
    int errorNumber() const override { return m_errorNumber; }

private:
    static QString valueText(db::FieldType type, const db::Value &value)
    {
        // Null is handled before the type, so the conversions below see real values only. Binary
        // fields give an empty text but keep their slot.
        if (value.isNull())
            return QString();
        switch (type) {
        case db::FieldType::Boolean: return booleanText(value.toBool());
        case db::FieldType::Date: return dateText(db::dateOfSerial(value.toDouble()));
        case db::FieldType::LongBinary: return QString();
        default: return value.isNumber() ? numberText(value.toDouble()) : value.toString();
        }
    }

    // Members are destroyed in reverse order, so the recordset goes before the database it was
    // opened from.
    db::Database m_database;
    db::Recordset m_records;
    bool m_started = false;
    QString m_error;
    int m_errorNumber = 0;
};

StageTableOpening openOwnDatabase(const StageRequest &request)
{
    StageTableOpening opening;
    auto table = std::make_unique<DatabaseStageTable>();
    try {
        table->open(request.sourceFolder + request.sourceFileName);
        opening.table = std::move(table);
    } catch (const db::Error &error) {
        opening.message = stageErrorMessage(error.number(), error.description());
    }
    return opening;
}

// --- Paradox, Access and ODBC, read by the table reader program -------------

class ForeignStageTable : public StageTable
{
public:
    office::ForeignTable &table() { return m_table; }
    bool next(QStringList &values) override
    {
        if (!m_table.next(m_values))
            return false;
        values.clear();
        for (const office::ForeignValue &value : m_values)
            values.append(valueText(value));
        return true;
    }
    QString error() const override { return m_table.error().ok() ? QString() : m_table.error().detail; }
    int errorNumber() const override { return m_table.error().ok() ? 0 : 3000 + int(m_table.error().error); }

private:
    // The values arrive as text and are brought to the form of the other sources. "12.50" is read
    // with a point and becomes "12,5" where the comma is the separator; "2024-03-05 00:00:00"
    // gives its first ten characters to the date, "05/03/2024". A number or date that cannot be
    // read so is passed on as it came.
    static QString valueText(const office::ForeignValue &value)
    {
        switch (value.kind) {
        case office::ForeignValue::Kind::Null: return QString();
        case office::ForeignValue::Kind::Text: return value.text;
        case office::ForeignValue::Kind::Number: {
            bool ok = false;
            const double number = value.text.toDouble(&ok);
            return ok && std::isfinite(number) ? numberText(number) : value.text;
        }
        case office::ForeignValue::Kind::Date: {
            const QDate date = QDate::fromString(value.text.left(10), QStringLiteral("yyyy-MM-dd"));
            return date.isValid() ? dateText(date) : value.text;
        }
        case office::ForeignValue::Kind::Boolean: {
            const QString flag = value.text.trimmed();
            // Empty, "0" and "false" in any case are false; everything else is true, "-1"
            // included.
            return booleanText(flag != QLatin1String("0") && flag.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
                               && !flag.isEmpty());
        }
        }
        return QString();
    }

    office::ForeignTable m_table;
    std::vector<office::ForeignValue> m_values;
};

StageTableOpening openForeign(const StageRequest &request, StageObserver &observer)
{
    StageTableOpening opening;
    // While the reader works, the window's events run and its cancel is seen.
    const office::CancelCheck cancelled = [&observer] { return observer.progress(0); };
    // A cancel goes before the result, so a reader stopped by the user is not reported as an
    // error. The opening is moved out here, so the caller has to return at once what it gets.
    auto failed = [&](const office::FileResult &result, bool wasCancelled) {
        if (wasCancelled)
            opening.cancelled = true;
        else
            opening.message = stageErrorMessage(3000 + int(result.error), result.detail);
        return std::move(opening);
    };
    // The user's pick among `names`; nothing when cancelled or none chosen.
    auto pick = [&](StageObserver::Choice what, const QStringList &names) -> std::optional<QString> {
        const int chosen = observer.choose(what, names);
        if (chosen == -2)
            opening.cancelled = true;
        else if (chosen < 0 || chosen >= names.size())
            opening.message = stageErrorMessage(3265, QString());
        else
            return names.at(chosen);
        return std::nullopt;
    };

    office::ForeignSource kind = office::ForeignSource::Paradox;
    QString source, table;
    if (request.sourceKind == Paradox) {
        // The table name stays empty for this kind, as the path alone names the table.
        source = sourcePath(request, ".db");
    } else if (request.sourceKind == Access) {
        kind = office::ForeignSource::Access;
        source = sourcePath(request, ".mdb");
        const office::ForeignListing tables = office::listForeignTables(kind, source, cancelled);
        if (!tables.result.ok() || tables.cancelled)
            return failed(tables.result, tables.cancelled);
        QStringList shown;
        // Names that begin with "MS", such as MSysObjects, are kept off the list. The test heeds
        // case, and the trimmed name shown is also the one read later.
        for (const QString &name : tables.names)
            if (!name.trimmed().startsWith(QLatin1String("MS")))
                shown.append(name.trimmed());
        const std::optional<QString> chosen = pick(StageObserver::Choice::Table, shown);
        if (!chosen)
            return opening;
        table = *chosen;
    } else {
        kind = office::ForeignSource::Odbc;
        const office::ForeignListing sources = office::listOdbcSources(cancelled);
        if (!sources.result.ok() || sources.cancelled)
            return failed(sources.result, sources.cancelled);
        const std::optional<QString> chosenSource = pick(StageObserver::Choice::DataSource, sources.names);
        if (!chosenSource)
            return opening;
        source = *chosenSource;
        const office::ForeignListing tables = office::listForeignTables(kind, source, cancelled);
        if (!tables.result.ok() || tables.cancelled)
            return failed(tables.result, tables.cancelled);
        // The data source is always asked for, but the table only when the request's name is not
        // among its tables, compared exactly.
        if (tables.names.contains(request.sourceFileName)) {
            table = request.sourceFileName;
        } else {
            const std::optional<QString> chosen = pick(StageObserver::Choice::Table, tables.names);
            if (!chosen)
                return opening;
            table = *chosen;
        }
    }
    auto reader = std::make_unique<ForeignStageTable>();
    const office::FileResult read = reader->table().read(kind, source, table, cancelled);
    // The reader can report a cancel apart from its result, so both are tested before the table is
    // handed over.
    if (!read.ok() || reader->table().cancelled())
        return failed(read, reader->table().cancelled());
    opening.table = std::move(reader);
    return opening;
}

} // namespace

QString stageErrorMessage(int number, const QString &systemText)
{
    // The number is filled up to six digits, so 3265 shows as "003265"; the system's text follows
    // it and may be empty.
    return msg(1786) + QLatin1Char('\n') + msg(5162) + QStringLiteral("\n\n") + msg(2536)
           + QString::number(number).rightJustified(6, QLatin1Char('0')) + QLatin1Char(' ') + systemText;
}

StageTableOpening openStageTable(const StageRequest &request, StageObserver &observer)
{
    switch (request.sourceKind) {
    case DBase:
    case FoxPro:
        return openDbf(request);
    case Spreadsheet:
        return openSpreadsheet(request, observer);
    case OwnDatabase:
        return openOwnDatabase(request);
    case Paradox:
    case Odbc:
    case Access:
        return openForeign(request, observer);
    // StageRun handles line and fixed-length sources itself and does not send them here. A kind
    // without an opener gives a message and not an empty opening, because the caller uses the
    // table when there is neither a message nor a cancel.
    default: {
        StageTableOpening opening;
        opening.message = stageErrorMessage(3000, QStringLiteral("kind %1").arg(request.sourceKind));
        return opening;
    }
    }
}

} // namespace kz::maint
