// The values of a workbook's first sheet. An .xlsx is read here in one pass
// over each part it needs (the workbook, its relations, the shared strings
// and the sheet), each checked as it is read; its other XML parts are only
// checked, as every reading of a package checks them. The other formats go
// through the whole reader.

#include "orcus_import.h"
#include "xml_scan.h"
#include "zip_package.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kz::office {
namespace {

// Whether the name is the literal's (its length compared first).
template <qsizetype N>
bool named(QByteArrayView name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Walks the part to its end, handing each token to `token`; a part that is not
// well-formed is refused as damaged, as is what `token` refuses.
template <typename TokenHandler>
FileResult scanPart(const QByteArray &part, const QByteArray &bytes, TokenHandler &&token)
{
    XmlScan xml(bytes);
    for (;;) {
        const XmlScan::Token kind = xml.next();
        if (kind == XmlScan::Token::EndDocument)
            return {};
        if (kind == XmlScan::Token::Invalid)
            return refusedPart(part, xml);
        if (FileResult refused = token(kind, xml); !refused.ok())
            return refused;
    }
}

// The part a relation's target names, from the workbook's folder.
QByteArray partOfTarget(const QByteArray &target)
{
    return target.startsWith('/') ? target.mid(1) : QByteArray("xl/") + target;
}

// "B12" as row 12, column 2; false when it is no cell reference.
bool parseReference(QByteArrayView reference, int *row, int *column)
{
    qsizetype at = 0;
    qint64 c = 0, r = 0;
    while (at < reference.size() && at < 4 && reference[at] >= 'A' && reference[at] <= 'Z')
        c = c * 26 + (reference[at++] - 'A' + 1);
    if (at == 0 || at == reference.size())
        return false;
    for (qsizetype digits = 0; at < reference.size(); ++at, ++digits) {
        if (reference[at] < '0' || reference[at] > '9' || digits >= 8)
            return false;
        r = r * 10 + (reference[at] - '0');
    }
    *row = int(r);
    *column = int(c);
    return true;
}

// A text of the package, its Excel escapes ("_x000B_") read back; the bytes
// are searched for one before any text is made of them.
QString excelText(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    const char *data = utf8.constData();
    const size_t size = size_t(utf8.size());
    for (const void *found = std::memchr(data, '_', size); found;) {
        const size_t at = size_t(static_cast<const char *>(found) - data) + 1;
        if (at < size && data[at] == 'x')
            return withoutExcelEscapes(text);
        found = at < size ? std::memchr(data + at, '_', size - at) : nullptr;
    }
    return text;
}

// A shared string's index, blanks around it allowed.
bool parseIndex(QByteArrayView text, qint64 *index)
{
    qsizetype at = 0, end = text.size();
    while (at < end && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    if (at == end || end - at > 12)
        return false;
    qint64 value = 0;
    for (; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + (text[at] - '0');
    }
    *index = value;
    return true;
}

bool parseNumber(const QByteArray &text, double *number)
{
    const char *end = text.constData() + text.size();
    const auto [stop, error] = std::from_chars(text.constData(), end, *number);
    if (error == std::errc() && stop == end)
        return true;
    bool ok = false;
    *number = text.trimmed().toDouble(&ok);
    return ok;
}

// An Excel error as a formula's last result shows it ("#DIV/0!", "#N/A").
bool looksLikeError(const QString &text)
{
    return text.startsWith(QLatin1Char('#')) && text.size() <= 7
        && (text.endsWith(QLatin1Char('!')) || text.endsWith(QLatin1Char('?')) || text == QLatin1String("#N/A"));
}

// The texts of "sharedStrings.xml": each item's runs joined, without the
// phonetic readings that may follow them.
FileResult readSharedStrings(const QByteArray &part, const QByteArray &bytes, std::vector<QString> *strings)
{
    QByteArray current;
    bool inItem = false, inText = false;
    int phonetic = 0;
    return scanPart(part, bytes, [&](XmlScan::Token kind, const XmlScan &xml) -> FileResult {
        if (kind == XmlScan::Token::Characters) {
            if (inText)
                xml.appendText(current);
            return {};
        }
        const QByteArrayView name = xml.localName();
        if (kind == XmlScan::Token::StartElement) {
            if (named(name, "si")) {
                inItem = true;
                current.resize(0);
            } else if (named(name, "rPh")) {
                ++phonetic;
            } else if (named(name, "t")) {
                inText = inItem && phonetic == 0;
            }
        } else if (named(name, "t")) {
            inText = false;
        } else if (named(name, "rPh")) {
            --phonetic;
        } else if (named(name, "si") && inItem) {
            inItem = false;
            strings->push_back(excelText(current));
        }
        return {};
    });
}

// What one cell element of a sheet holds, read up to its end.
struct CellBeingRead
{
    int row = 0, column = 0;
    enum class Type { Number, Shared, Inline, String, Error, Boolean, Date } type = Type::Number;
    QByteArray value, inlineText;
};

class SheetValues
{
public:
    SheetValues(const std::vector<QString> &strings, Sheet &sheet) : m_strings(strings), m_sheet(sheet) {}

    FileResult token(XmlScan::Token kind, const XmlScan &xml)
    {
        if (kind == XmlScan::Token::Characters) {
            if (m_in == In::Value)
                xml.appendText(m_cell.value);
            else if (m_in == In::InlineText)
                xml.appendText(m_cell.inlineText);
            return {};
        }
        const QByteArrayView name = xml.localName();
        if (kind == XmlScan::Token::StartElement) {
            if (named(name, "row"))
                return startRow(xml);
            if (named(name, "c"))
                return startCell(xml);
            if (!m_inCell)
                return {};
            if (named(name, "v"))
                m_in = In::Value;
            else if (named(name, "rPh"))
                ++m_phonetic;
            else if (named(name, "t") && m_phonetic == 0)
                m_in = In::InlineText;
            return {};
        }
        if (named(name, "v") || named(name, "t"))
            m_in = In::Nothing;
        else if (named(name, "rPh"))
            --m_phonetic;
        else if (named(name, "c") && m_inCell)
            return endCell();
        return {};
    }

    // The cells in the order of their positions, the last of two at one place kept.
    void finish()
    {
        if (m_inOrder)
            return;
        std::vector<Cell> &cells = m_sheet.cells;
        std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::vector<Cell> kept;
        for (Cell &cell : cells) {
            if (!kept.empty() && kept.back().row == cell.row && kept.back().column == cell.column)
                kept.back() = std::move(cell);
            else
                kept.push_back(std::move(cell));
        }
        cells = std::move(kept);
    }

private:
    enum class In { Nothing, Value, InlineText };

    FileResult startRow(const XmlScan &xml)
    {
        bool present = false;
        const QByteArrayView r = xml.attributeView("r", m_storage, &present);
        qint64 row = m_row + 1;
        if (present && !parseIndex(r, &row))
            return {FileError::Damaged, QStringLiteral("a row numbered \"%1\"").arg(QString::fromUtf8(r.toByteArray()))};
        m_row = int(std::min<qint64>(row, kMaxRows + 1)); // a cell past the last row is refused
        m_column = 0;
        return {};
    }

    FileResult startCell(const XmlScan &xml)
    {
        m_inCell = true;
        m_in = In::Nothing;
        m_phonetic = 0;
        m_cell.value.resize(0);
        m_cell.inlineText.resize(0);
        const QByteArrayView type = xml.attributeView("t", m_storage);
        using Type = CellBeingRead::Type;
        m_cell.type = named(type, "s") ? Type::Shared : named(type, "inlineStr") ? Type::Inline : named(type, "str") ? Type::String
            : named(type, "e") ? Type::Error : named(type, "b") ? Type::Boolean : named(type, "d") ? Type::Date : Type::Number;
        bool present = false;
        const QByteArrayView reference = xml.attributeView("r", m_storage, &present);
        if (!present) {
            m_cell.row = std::max(m_row, 1);
            m_cell.column = m_column + 1;
        } else if (!parseReference(reference, &m_cell.row, &m_cell.column)) {
            return {FileError::Damaged, QStringLiteral("a cell at \"%1\"").arg(QString::fromUtf8(reference.toByteArray()))};
        }
        if (m_cell.row < 1 || m_cell.column < 1 || m_cell.row > kMaxRows || m_cell.column > kMaxColumns)
            return {FileError::TooLarge, QStringLiteral("a cell at row %1, column %2").arg(m_cell.row).arg(m_cell.column)};
        m_row = m_cell.row;
        m_column = m_cell.column;
        return {};
    }

    FileResult endCell()
    {
        m_inCell = false;
        m_in = In::Nothing;
        Cell cell;
        cell.row = m_cell.row;
        cell.column = m_cell.column;
        using Type = CellBeingRead::Type;
        const Type type = m_cell.type;
        if (type == Type::Inline) {
            cell.kind = CellKind::Text;
            cell.text = excelText(m_cell.inlineText);
        } else if (m_cell.value.isEmpty()) {
            return {}; // a cell of a format only
        } else if (type == Type::Error) {
            cell.kind = CellKind::Error;
            cell.text = QString::fromUtf8(m_cell.value.trimmed());
        } else if (type == Type::Shared) {
            qint64 index = -1;
            if (!parseIndex(m_cell.value, &index) || index >= qint64(m_strings.size()))
                return {FileError::Damaged, QStringLiteral("a shared string out of the table")};
            cell.kind = CellKind::Text;
            cell.text = m_strings[size_t(index)];
        } else if (type == Type::String) {
            cell.text = excelText(m_cell.value);
            cell.kind = looksLikeError(cell.text) ? CellKind::Error : CellKind::Text;
        } else if (type == Type::Boolean) {
            cell.kind = CellKind::Boolean;
            cell.number = m_cell.value.trimmed() == "1" || m_cell.value.trimmed() == "true" ? 1 : 0;
        } else if (type == Type::Date) {
            const QDateTime when = QDateTime::fromString(QString::fromUtf8(m_cell.value.trimmed()), Qt::ISODateWithMs);
            cell.kind = CellKind::Number;
            if (when.isValid())
                cell.number = double(QDate(1899, 12, 30).daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
        } else if (parseNumber(m_cell.value, &cell.number)) {
            cell.kind = CellKind::Number;
        } else {
            cell.kind = CellKind::Text;
            cell.text = QString::fromUtf8(m_cell.value);
        }
        std::vector<Cell> &cells = m_sheet.cells;
        if (!cells.empty() && (cells.back().row > cell.row || (cells.back().row == cell.row && cells.back().column >= cell.column)))
            m_inOrder = false;
        cells.push_back(std::move(cell));
        return {};
    }

    const std::vector<QString> &m_strings;
    Sheet &m_sheet;
    CellBeingRead m_cell;
    QByteArray m_storage;
    int m_row = 0, m_column = 0;
    int m_phonetic = 0;
    bool m_inCell = false, m_inOrder = true;
    In m_in = In::Nothing;
};

struct XlsxParts
{
    QByteArray workbook, relations, sharedStrings, sheet;
};

// The first sheet of an .xlsx package; `readWhole` when a part is left to the
// whole reader (one that declares another encoding than UTF-8).
FileResult readXlsxValues(const ZipPackage &zip, Sheet *sheet, bool *readWhole)
{
    static const QByteArray kWorkbook("xl/workbook.xml"), kRelations("xl/_rels/workbook.xml.rels");
    XlsxParts bytes;
    if (FileResult read = zip.read(kWorkbook.constData(), &bytes.workbook); !read.ok())
        return read;
    if (FileResult read = zip.read(kRelations.constData(), &bytes.relations); !read.ok())
        return read;
    if (XmlScan::declaresOtherEncoding(bytes.workbook) || XmlScan::declaresOtherEncoding(bytes.relations)) {
        *readWhole = true;
        return {};
    }
    QByteArray firstSheetName, firstSheetRelation;
    bool sheetFound = false;
    FileResult result = scanPart(kWorkbook, bytes.workbook, [&](XmlScan::Token kind, const XmlScan &xml) -> FileResult {
        if (kind == XmlScan::Token::StartElement && !sheetFound && named(xml.localName(), "sheet")) {
            sheetFound = true;
            firstSheetName = xml.attribute("name");
            firstSheetRelation = xml.attribute("id");
        }
        return {};
    });
    if (!result.ok())
        return result;
    QHash<QByteArray, QByteArray> targets;
    QByteArray sharedStringsPart;
    result = scanPart(kRelations, bytes.relations, [&](XmlScan::Token kind, const XmlScan &xml) -> FileResult {
        if (kind == XmlScan::Token::StartElement && named(xml.localName(), "Relationship")) {
            const QByteArray target = xml.attribute("Target");
            targets.insert(xml.attribute("Id"), target);
            if (xml.attribute("Type").endsWith("/sharedStrings"))
                sharedStringsPart = partOfTarget(target);
        }
        return {};
    });
    if (!result.ok())
        return result;
    if (!sheetFound || !targets.contains(firstSheetRelation))
        return {FileError::Damaged, QStringLiteral("no sheet")};
    const QByteArray sheetPart = partOfTarget(targets.value(firstSheetRelation));
    if (!zip.contains(sheetPart.constData()))
        return {FileError::Damaged, QStringLiteral("no sheet part %1").arg(QString::fromUtf8(sheetPart))};
    if (FileResult read = zip.read(sheetPart.constData(), &bytes.sheet); !read.ok())
        return read;
    if (!sharedStringsPart.isEmpty() && zip.contains(sharedStringsPart.constData())) {
        if (FileResult read = zip.read(sharedStringsPart.constData(), &bytes.sharedStrings); !read.ok())
            return read;
    } else {
        sharedStringsPart.clear();
    }
    if (XmlScan::declaresOtherEncoding(bytes.sheet) || XmlScan::declaresOtherEncoding(bytes.sharedStrings)) {
        *readWhole = true;
        return {};
    }
    // Every other XML part is checked as the whole reader checks it.
    if (FileResult checked = checkXmlParts(zip, {kWorkbook, kRelations, sheetPart, sharedStringsPart}); !checked.ok())
        return checked;
    std::vector<QString> strings;
    if (!sharedStringsPart.isEmpty())
        if (result = readSharedStrings(sharedStringsPart, bytes.sharedStrings, &strings); !result.ok())
            return result;
    sheet->name = QString::fromUtf8(firstSheetName);
    return readXlsxSheetValues(sheetPart, bytes.sheet, strings, sheet);
}

} // namespace

FileResult readXlsxSharedStrings(const QByteArray &part, const QByteArray &bytes, std::vector<QString> *strings)
{
    return readSharedStrings(part, bytes, strings);
}

FileResult readXlsxSheetValues(const QByteArray &part, const QByteArray &bytes, const std::vector<QString> &strings,
                               Sheet *sheet)
{
    SheetValues values(strings, *sheet);
    const FileResult result = scanPart(part, bytes, [&values](XmlScan::Token kind, const XmlScan &xml) {
        return values.token(kind, xml);
    });
    if (result.ok())
        values.finish();
    return result;
}

FileResult readFirstSheetValues(const QString &path, Sheet *sheet)
{
    *sheet = Sheet();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileError::CannotOpen, file.errorString()};
    const bool zipPackage = file.read(4) == "PK\x03\x04";
    file.close();
    if (zipPackage) {
        ZipPackage zip;
        if (FileResult opened = zip.open(path); !opened.ok())
            return opened;
        if (zip.contains("xl/workbook.xml")) {
            bool readWhole = false;
            Sheet read;
            const FileResult result = readXlsxValues(zip, &read, &readWhole);
            if (!readWhole) {
                if (result.ok())
                    *sheet = std::move(read);
                return result;
            }
        }
    }
    SpreadsheetDocument document;
    if (FileResult read = readSpreadsheet(path, &document); !read.ok())
        return read;
    if (document.sheets.empty())
        return {FileError::Damaged, QStringLiteral("no sheet")};
    *sheet = std::move(document.sheets.front());
    return {};
}

} // namespace kz::office
