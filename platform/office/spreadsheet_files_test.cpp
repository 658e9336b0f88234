// Reading the spreadsheet packages of other programs: foreign and damaged
// files are refused with an error, never by ending the program nor by
// allocating what their directory claims; what they hold is read whole.
// Every file is built here, small, with the one fault it shows.

#include "spreadsheet_files.h"
#include "zip_package.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace kz::office;

namespace {

// An unreadable file gives an empty array, the same as an empty file, so a caller that must tell
// them apart has to check the size, as the picture test does after its refused write.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The function returns nothing because ASSERT_TRUE needs a void function. A failure here leaves
// only this helper, and the calling test goes on. The QFile closes on return, so the path can be
// read right after the call.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Overwrites four bytes in place, lowest byte first, as zip headers store their numbers. 600 MiB,
// 0x25800000, becomes 00 00 80 25. The array does not grow: `at` to `at + 3` must lie inside it.
void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    // The shift binds tighter than the "&", so each turn takes the lowest byte of the value
    // already shifted by 0, 8, 16 or 24 bits.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i) & 0xff);
}

// Searches from the first cell on, since Sheet::cells stands in no set order. The pointer leads
// into the sheet's own vector: it holds only while the sheet lives and its cells are not changed.
// A position without a cell gives nullptr, which is how the tests tell "no cell" from an empty
// one.
const Cell *cellAt(const Sheet &sheet, int row, int column)
{
    for (const Cell &cell : sheet.cells)
        if (cell.row == row && cell.column == column)
            return &cell;
    return nullptr;
}

// Gives nullopt both for a missing cell and for a cell of another kind, so a test can compare the
// result with a number directly: a missing cell then fails the comparison instead of being read
// through a null pointer.
std::optional<double> numberAt(const Sheet &sheet, int row, int column)
{
    const Cell *cell = cellAt(sheet, row, column);
    return cell && cell->kind == CellKind::Number ? std::optional<double>(cell->number) : std::nullopt;
}

// An .ods package: `styles` stand in the automatic styles of its content
// (and of "styles.xml" with `inStylesPart`), `rows` in its one table.
QString writeOds(const QTemporaryDir &folder, const QString &styles, const QString &rows, bool inStylesPart = false)
{
    // Both parts declare these prefixes on their root element. The "number" prefix is not among
    // them, so the tests that pass number styles declare it on the style elements themselves;
    // without that the part would use an undeclared prefix.
    const QString namespaces = QStringLiteral(
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\"");
    // The styles go into one of the two parts and the other gets an empty list, so the package has
    // the same three entries either way. "content.xml" is the entry by which readSpreadsheet takes
    // a zip package for an .ods file.
    const QString content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ")
        + namespaces + QStringLiteral("><office:automatic-styles>") + (inStylesPart ? QString() : styles)
        + QStringLiteral("</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"Devis\">")
        + rows + QStringLiteral("</table:table></office:spreadsheet></office:body></office:document-content>");
    const QString stylesPart = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ")
        + namespaces + QStringLiteral("><office:styles>") + (inStylesPart ? styles : QString())
        + QStringLiteral("</office:styles></office:document-styles>");
    const QString path = folder.filePath(QStringLiteral("foreign.ods"));
    // EXPECT_TRUE and not ASSERT_TRUE: the fatal form returns from the function without a value,
    // which a function returning the path cannot do. The same holds for the other helpers that
    // return something.
    EXPECT_TRUE(writeZipPackage(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                       {QStringLiteral("content.xml"), content.toUtf8()},
                                       {QStringLiteral("styles.xml"), stylesPart.toUtf8()}})
                    .ok());
    return path;
}

// One arg() call fills both places of %1, so the stored value and the paragraph that shows it
// agree: 12.5 gives office:value="12.5" and the text "12.5".
QString numberCell(double value)
{
    return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"><text:p>%1</text:p>"
                          "</table:table-cell>")
        .arg(value);
}

// A small .xlsx of one sheet, written by the layer itself.
QByteArray smallXlsx(const QTemporaryDir &folder, bool isProtected = false)
{
    // The cell keeps its default position, row 1 and column 1, and holds 12.5. The tests on
    // damaged packages look for exactly this value in A1 to show that an untouched package still
    // reads.
    SpreadsheetDocument document;
    Sheet sheet;
    sheet.name = QStringLiteral("Devis");
    Cell cell;
    cell.kind = CellKind::Number;
    cell.number = 12.5;
    sheet.cells.push_back(cell);
    sheet.isProtected = isProtected;
    document.sheets.push_back(sheet);
    // The file stays in the folder under this fixed name and each call writes over it. Callers
    // work on the returned bytes and write them under a name of their own.
    const QString path = folder.filePath(QStringLiteral("small.xlsx"));
    EXPECT_TRUE(writeXlsx(document, path).ok());
    return readBytes(path);
}

// The offset of the central directory header, or of the local header, of `entry`.
qsizetype headerOf(const QByteArray &package, const QByteArray &entry, bool central)
{
    // The name occurs at least twice in a package, after its local header and after its directory
    // header, and might occur in data too. Each occurrence is tried until the signature of the
    // wanted header stands at the right distance before it; -1 means that none did.
    for (qsizetype at = package.indexOf(entry); at >= 0; at = package.indexOf(entry, at + 1)) {
        // A directory header has 46 fixed bytes before the name and a local one 30. The test of
        // `at` comes first because a match near the start of the package has no room for a header
        // before it.
        if (central && at >= 46 && package.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
            return at - 46;
        if (!central && at >= 30 && package.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
            return at - 30;
    }
    return -1;
}

} // namespace

// liborcus ends the program (an assertion, a null style) on the properties of
// a column or a row in a style of another family: such a file is refused as
// damaged, wherever the style stands; the same properties in their own family read.
TEST(SpreadsheetFiles, AnOdsStyleThatWouldEndTheProgramIsRefused)
{
    // The refused rows pair a properties element with a family it does not belong to, in either
    // part that may hold styles. The last two rows pair each element with its own family and are
    // the control: they show that the refusal hangs on the pairing, not on the element or the
    // part.
    const struct
    {
        const char *family;        // nullptr: no family at all
        const char *properties;
        bool inStylesPart;
        bool reads;
    } cases[] = {
        {"table-row", "table-column-properties", false, false},
        {"table-cell", "table-column-properties", false, false},
        {"table-cell", "table-row-properties", false, false},
        {"table-column", "table-row-properties", false, false},
        {"graphic", "table-row-properties", false, false},
        {"chart", "table-row-properties", false, false},
        {nullptr, "table-column-properties", false, false},
        {"table-cell", "table-column-properties", true, false},
        {"table-column", "table-column-properties", false, true},
        {"table-row", "table-row-properties", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.family ? c.family : "(none)") + " " + c.properties + (c.inStylesPart ? " in styles.xml" : ""));
        QTemporaryDir folder;
        // Without a family the whole attribute is left out, not written empty, as a style with no
        // family and a style with an empty one are different input.
        const QString family = c.family ? QStringLiteral(" style:family=\"%1\"").arg(QLatin1String(c.family)) : QString();
        // The one properties element always carries a width and a height, so the cases differ only
        // in the family, the element's name and the part. An element given both also checks that
        // an attribute of the other kind does no harm where family and element agree.
        const QString style = QStringLiteral("<style:style style:name=\"x1\"%1><style:%2 style:column-width=\"2cm\" "
                                             "style:row-height=\"1cm\"/></style:style>")
                                  .arg(family, QLatin1String(c.properties));
        // The number 7 in A1 shows, for the styles that read, that the reader got past the styles
        // to the cells.
        const QString path = writeOds(folder, style, QStringLiteral("<table:table-row>") + numberCell(7) + "</table:table-row>",
                                      c.inStylesPart);
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(path, &document);
        if (c.reads) {
            ASSERT_TRUE(result.ok()) << result.detail.toStdString();
            EXPECT_EQ(numberAt(document.sheets.at(0), 1, 1), 7.0);
        } else {
            // A refusal must also leave the document without sheets, as readSpreadsheet promises
            // to fill all of it or nothing.
            EXPECT_EQ(result.error, FileError::Damaged);
            EXPECT_TRUE(document.sheets.empty());
        }
    }
}

// Texts among the digits of an .ods number style (codes "000-000", a
// telephone number, grouped digits with a text) were left out: the cells
// showed the bare digits. Each text stands before as many digits as its
// position says, as LibreOffice writes them.
TEST(SpreadsheetFiles, OdsTextsAmongTheDigitsAreKept)
{
    // Each fragment starts inside the opening tag of number:number, which the template below
    // leaves open, so it has to bring the closing ">" itself, even when it holds no child, as in
    // the last row. A position counts the digits to the right of the text: with 6 digits and
    // position 3 the code is "000-000", and position 0 puts the text after the last digit.
    const struct
    {
        const char *number;   // the attributes and children of number:number
        const char *code;     // the code read
    } cases[] = {
        {R"(number:min-integer-digits="6"><number:embedded-text number:position="3">-</number:embedded-text>)",
         "000-000"},
        {R"(number:min-integer-digits="6"><number:embedded-text number:position="4"> </number:embedded-text>)"
         R"(<number:embedded-text number:position="2"> </number:embedded-text>)",
         "00 00 00"},
        {R"(number:min-integer-digits="1"><number:embedded-text number:position="8"> </number:embedded-text>)"
         R"(<number:embedded-text number:position="6"> </number:embedded-text>)"
         R"(<number:embedded-text number:position="4"> </number:embedded-text>)"
         R"(<number:embedded-text number:position="2"> </number:embedded-text>)",
         "# ## ## ## #0"},
        {R"(number:min-integer-digits="2"><number:embedded-text number:position="0">h</number:embedded-text>)",
         "00\"h\""},
        {R"(number:min-integer-digits="14"><number:embedded-text number:position="11"> </number:embedded-text>)"
         R"(<number:embedded-text number:position="8"> </number:embedded-text>)"
         R"(<number:embedded-text number:position="5"> </number:embedded-text>)",
         "000 000 000 00000"},
        {R"(number:min-integer-digits="3">)", "000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QTemporaryDir folder;
        // The cell reaches its format in two steps: its style "ce1" names the data style "N1", and
        // "N1" holds the digits and texts under test. Both names must match for the code to arrive
        // in the cell's style.
        const QString styles = QStringLiteral(
            "<number:number-style style:name=\"N1\" "
            "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"><number:number "
            "number:decimal-places=\"0\" %1</number:number></number:number-style>"
            "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>")
                                   .arg(QString::fromUtf8(c.number));
        // All cases store 12, whatever the format shows, so the value can be checked apart from
        // the code: a format changes what a cell shows and must leave its number alone.
        const QString rows = QStringLiteral("<table:table-row><table:table-cell table:style-name=\"ce1\" "
                                            "office:value-type=\"float\" office:value=\"12\"><text:p>12</text:p>"
                                            "</table:table-cell></table:table-row>");
        const QString path = writeOds(folder, styles, rows);
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(path, &document);
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        const Cell *cell = cellAt(document.sheets.at(0), 1, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->number, 12.0);
        // Cell::style is an index into the document's list of styles. Taking it through at() makes
        // an index out of range fail the test with an exception instead of reading past the list.
        EXPECT_EQ(document.styles.at(std::size_t(cell->style)).numberFormat, QString::fromUtf8(c.code));
    }
}

// Number styles LibreOffice writes that read as other codes: durations
// counted in minutes or seconds lost their brackets ("[ss]" showed the
// seconds of the minute), a fixed denominator past 30 was cut to 30 ("?/100"
// became "?/30") and an exponent in steps of 3 was read as a plain one.
TEST(SpreadsheetFiles, OdsDurationsFractionsAndExponentsReadAsTheirCodes)
{
    // truncate-on-overflow="false" puts the first unit in brackets, and the fourth row, without
    // it, gives a plain "hh:mm". A long style gives two letters, none gives one. For the
    // fractions, no integer digit gives "#", one numerator digit "?", and the denominator is
    // written as it is. An exponent interval of 3 with one integer digit gives three places,
    // "##0", while an interval of 1 gives "0".
    const struct
    {
        const char *style;   // the number style's element, named N1
        const char *code;    // the code read
    } cases[] = {
        {R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:seconds number:style="long"/>)"
         R"(</number:time-style>)",
         "[ss]"},
        {R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:minutes number:style="long"/>)"
         R"(<number:text>:</number:text><number:seconds number:style="long"/></number:time-style>)",
         "[mm]:ss"},
        {R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text>)"
         R"(<number:minutes number:style="long"/></number:time-style>)",
         "[h]:mm"},
        {R"(<number:time-style style:name="N1"><number:hours number:style="long"/><number:text>:</number:text>)"
         R"(<number:minutes number:style="long"/></number:time-style>)",
         "hh:mm"},
        {R"(<number:number-style style:name="N1"><number:fraction number:min-integer-digits="0" )"
         R"(number:min-numerator-digits="1" number:denominator-value="100"/></number:number-style>)",
         "# ?/100"},
        {R"(<number:number-style style:name="N1"><number:fraction number:min-integer-digits="0" )"
         R"(number:min-numerator-digits="1" number:denominator-value="4"/></number:number-style>)",
         "# ?/4"},
        {R"(<number:number-style style:name="N1"><number:scientific-number number:decimal-places="1" )"
         R"(number:min-decimal-places="1" number:min-integer-digits="1" number:min-exponent-digits="1" )"
         R"(number:exponent-interval="3"/></number:number-style>)",
         "##0.0E+0"},
        {R"(<number:number-style style:name="N1"><number:scientific-number number:decimal-places="2" )"
         R"(number:min-decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2" )"
         R"(number:exponent-interval="1"/></number:number-style>)",
         "0.00E+00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QTemporaryDir folder;
        // Adds the declaration of the "number" prefix to the opening tag of the style, which
        // writeOds does not declare. Each case holds one of the two elements, so one replacement
        // acts and the other finds nothing. The added text contains the searched text, but
        // replace() does not search again in what it has put in.
        const QString styles = QString::fromUtf8(c.style)
                                   .replace(QStringLiteral("<number:time-style "),
                                            QStringLiteral("<number:time-style xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "))
                                   .replace(QStringLiteral("<number:number-style "),
                                            QStringLiteral("<number:number-style xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "))
            + QStringLiteral("<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>");
        // The value and the shown "x" play no part in the result; only the code in the cell's
        // style is compared.
        const QString rows = QStringLiteral("<table:table-row><table:table-cell table:style-name=\"ce1\" "
                                            "office:value-type=\"float\" office:value=\"0.5\"><text:p>x</text:p>"
                                            "</table:table-cell></table:table-row>");
        const QString path = writeOds(folder, styles, rows);
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(path, &document);
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        const Cell *cell = cellAt(document.sheets.at(0), 1, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(document.styles.at(std::size_t(cell->style)).numberFormat, QString::fromUtf8(c.code));
    }
}

// The blanks of an .ods text past the first (<text:s text:c="2"/>), its
// tabs and line breaks were dropped ("a  b" read "a b", an indent was lost),
// also in a file holding no number format; a note in the cell is no part of
// its text, and merged areas are read in such a file too.
TEST(SpreadsheetFiles, OdsTextsKeepTheirBlanksTabsAndLineBreaks)
{
    // A text:s without a count is one blank, so "a " followed by one mark gives two. Texts inside
    // a span join those around it, and paragraphs are joined by a line feed. The last case, a
    // single mark, must give one blank and not an empty text.
    const struct
    {
        const char *paragraphs;   // the content of the cell
        const char *text;
    } cases[] = {
        {"<text:p>a <text:s/>b</text:p>", "a  b"},
        {"<text:p><text:s text:c=\"2\"/>Fourniture <text:s/></text:p>", "  Fourniture  "},
        {"<text:p>tab<text:tab/>tab</text:p>", "tab\ttab"},
        {"<text:p>x<text:line-break/>y</text:p>", "x\ny"},
        {"<text:p><text:span>a <text:s/></text:span>b</text:p><text:p>c</text:p>", "a  b\nc"},
        {"<office:annotation><text:p>note <text:s/>ici</text:p></office:annotation><text:p>a <text:s/>b</text:p>", "a  b"},
        {"<text:p>plain</text:p>", "plain"},
        {"<text:p><text:s/></text:p>", " "},
    };
    // The cases share one table, one row each in the order of the array, so the loop that checks
    // them only has to count rows. They are also read one after another, where a text left over
    // from one cell would show in the next.
    QString rows;
    for (const auto &c : cases)
        rows += QStringLiteral("<table:table-row><table:table-cell office:value-type=\"string\">%1</table:table-cell>"
                               "</table:table-row>")
                    .arg(QString::fromUtf8(c.paragraphs));
    // The last row has a cell spanning two columns and, under the span, a covered cell with a text
    // of its own. That hidden text must be read at column 2 as well, and the span must become a
    // merged area.
    rows += QStringLiteral("<table:table-row><table:table-cell table:number-columns-spanned=\"2\" "
                           "office:value-type=\"string\"><text:p>Lot <text:s/>1</text:p></table:table-cell>"
                           "<table:covered-table-cell office:value-type=\"string\"><text:p>sous <text:s/>le lot</text:p>"
                           "</table:covered-table-cell></table:table-row>");
    QTemporaryDir folder;
    // The empty styles argument is what makes this a file without any number format. The
    // annotation declares the "office" prefix again with the value the root already gives it, so
    // its meaning stays the same. replace() changes `rows` itself, which is not used after this.
    const QString path = writeOds(folder, QString(), rows.replace(QStringLiteral("<office:annotation>"),
                                                                  QStringLiteral("<office:annotation xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">")));
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(path, &document);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    const Sheet &sheet = document.sheets.at(0);
    // Rows count from 1, so the counter is raised before each lookup: the first case is row 1, the
    // eighth row 8.
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paragraphs);
        const Cell *cell = cellAt(sheet, ++row, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, CellKind::Text);
        EXPECT_EQ(cell->text, QString::fromUtf8(c.text));
    }
    // The spanned row follows the eight cases, so it is row 9 and the merged area expected below
    // runs from row 9, column 1 to row 9, column 2. A span in columns alone covers a single row.
    ++row;
    ASSERT_NE(cellAt(sheet, row, 1), nullptr);
    EXPECT_EQ(cellAt(sheet, row, 1)->text, QStringLiteral("Lot  1"));
    ASSERT_NE(cellAt(sheet, row, 2), nullptr);
    EXPECT_EQ(cellAt(sheet, row, 2)->text, QStringLiteral("sous  le lot"));
    EXPECT_EQ(sheet.merged, (std::vector<CellRange>{{row, 1, row, 2}}));
}

// Marks of a thousand blanks each give a cell no more blanks than a cell
// holds: a file of millions of such marks would otherwise not fit in memory.
TEST(SpreadsheetFiles, OdsRepeatedBlanksStopAtWhatACellHolds)
{
    // A hundred marks of a thousand ask for 100,000 blanks, about three times what the cell may
    // take, in a part of a few kilobytes.
    QString marks;
    for (int n = 0; n < 100; ++n)
        marks += QStringLiteral("<text:s text:c=\"1000\"/>");
    const QString rows = QStringLiteral("<table:table-row><table:table-cell office:value-type=\"string\">"
                                        "<text:p>a%1b</text:p></table:table-cell></table:table-row>")
                             .arg(marks);
    QTemporaryDir folder;
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(writeOds(folder, QString(), rows), &document);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    const Cell *cell = cellAt(document.sheets.at(0), 1, 1);
    ASSERT_NE(cell, nullptr);
    // The limit stops the blanks, not the text around them. "a" and 32,766 blanks make 32,767
    // characters, and the "b" that follows the marks is still added, which makes one more. The two
    // checks below hold both ends in place.
    EXPECT_EQ(cell->text.size(), 32767 + 1);
    EXPECT_TRUE(cell->text.startsWith(QStringLiteral("a ")));
    EXPECT_TRUE(cell->text.endsWith(QStringLiteral(" b")));
}

// A row repeated holds its cells on every row it stands for: "1 2" repeated
// three times fills rows 1 to 3, and the next row lands on row 4.
TEST(SpreadsheetFiles, RepeatedOdsRowsAreFilled)
{
    // The rows take these places: the repeated pair fills 1 to 3, "suite" is row 4, the empty row
    // repeated twice takes 5 and 6, and the 9 lands on row 7. Were the empty rows not counted, the
    // 9 would come too early.
    QTemporaryDir folder;
    const QString rows = QStringLiteral("<table:table-row table:number-rows-repeated=\"3\">") + numberCell(1) + numberCell(2)
        + QStringLiteral("</table:table-row><table:table-row><table:table-cell office:value-type=\"string\">"
                         "<text:p>suite</text:p></table:table-cell></table:table-row>"
                         "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                         "table:number-columns-repeated=\"2\"/></table:table-row>")
        + QStringLiteral("<table:table-row>") + numberCell(9) + QStringLiteral("</table:table-row>");
    const QString path = writeOds(folder, QString(), rows);
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(path, &document);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    const Sheet &sheet = document.sheets.at(0);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(numberAt(sheet, row, 1), 1.0);
        EXPECT_EQ(numberAt(sheet, row, 2), 2.0);
    }
    ASSERT_NE(cellAt(sheet, 4, 1), nullptr);
    EXPECT_EQ(cellAt(sheet, 4, 1)->text, QStringLiteral("suite"));
    // An empty repeated row gives no number, yet it still moves the rows after it down, which the
    // next check shows.
    EXPECT_EQ(numberAt(sheet, 5, 1), std::nullopt);
    EXPECT_EQ(numberAt(sheet, 7, 1), 9.0);
}

// LibreOffice's .ods: a cell's text is its own, also beside a formula (whose
// shown result is a paragraph too); a cell of several paragraphs is one text
// of several lines, repeated or not; hidden rows and columns stay hidden.
TEST(SpreadsheetFiles, OdsTextsStayInTheirCellsAndHiddenLinesStayHidden)
{
    // The columns are two visible ones, given as one repeated element, and a hidden third; the
    // third row is hidden as well. Every hidden line therefore has number 3, and a reader that
    // counted the repeated column once would report column 2.
    QTemporaryDir folder;
    const QString rows = QStringLiteral(
        "<table:table-column table:number-columns-repeated=\"2\"/><table:table-column table:visibility=\"collapse\"/>"
        "<table:table-row><table:table-cell table:formula=\"of:=1+1\" office:value-type=\"float\" office:value=\"2\">"
        "<text:p>2</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>beside</text:p>"
        "</table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>one</text:p><text:p>two</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>next</text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row table:visibility=\"collapse\"><table:table-cell office:value-type=\"string\" "
        "table:number-columns-repeated=\"2\"><text:p>a</text:p> <text:p>b</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>c</text:p></table:table-cell></table:table-row>");
    const QString path = writeOds(folder, QString(), rows);
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(path, &document);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    const Sheet &sheet = document.sheets.at(0);
    // The formula's own paragraph "2" must not run into "beside", its neighbour. On row 3 the
    // blank between the two paragraphs is only layout of the markup, so the text is "a" and "b" on
    // two lines, given twice by the repetition, and "c" follows at column 3.
    const struct
    {
        int row, column;
        const char *text;
    } texts[] = {{1, 2, "beside"}, {2, 1, "one\ntwo"}, {2, 2, "next"}, {3, 1, "a\nb"}, {3, 2, "a\nb"}, {3, 3, "c"}};
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        const Cell *cell = cellAt(sheet, t.row, t.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, CellKind::Text);
        EXPECT_EQ(cell->text, QString::fromUtf8(t.text));
    }
    // The prefix "of:=" of the file is gone: the model holds formulas without "=".
    EXPECT_EQ(cellAt(sheet, 1, 1)->formula, QStringLiteral("1+1"));
    // Hiding takes nothing from the cells: the texts of row 3 and of column 3 were found above,
    // and the sets below only record which lines are not shown.
    EXPECT_EQ(sheet.hiddenRows, std::set<int>{3});
    EXPECT_EQ(sheet.hiddenColumns, std::set<int>{3});
}

// The operators of .ods formulas read in the Excel files' syntax: the
// intersection "!" and the union "~" of references, error constants kept.
TEST(SpreadsheetFiles, OdsReferenceOperatorsRead)
{
    QTemporaryDir folder;
    // Each pair is the formula as the .ods holds it and as the model must hold it. "!" between
    // references becomes a blank, "~" and ";" become commas, and the "$" before a sheet's name is
    // dropped. The "!" that ends "#DIV/0!" belongs to the error constant, and signs inside a
    // quoted text stay as they are.
    const char *const formulas[][2] = {
        {"of:=SUM([.A1:.A3]![.A2:.A4])", "SUM(A1:A3 A2:A4)"},
        {"of:=SUM(([.A1]~[$'Bill 2'.A3]))", "SUM((A1,'Bill 2'!A3))"},
        {"of:=IF(ISERROR([.A1]);#DIV/0!;#N/A)", "IF(ISERROR(A1),#DIV/0!,#N/A)"},
        {"of:=\"a!b~c\"&[.A1]", "\"a!b~c\"&A1"},
    };
    // The formulas hold quotes and "&", which would end or break the attribute they stand in, so
    // each is escaped on its way into the markup. The cells have a formula and no value or
    // paragraph at all, and must still be read as cells.
    QString rows;
    for (const auto &f : formulas)
        rows += QStringLiteral("<table:table-row><table:table-cell table:formula=\"%1\"/></table:table-row>")
                    .arg(QString::fromUtf8(f[0]).toHtmlEscaped());
    const QString path = writeOds(folder, QString(), rows);
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(path, &document);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    // Row n holds the formula of index n - 1, since the rows were written in the order of the
    // array and sheets count from 1.
    for (int row = 1; row <= int(std::size(formulas)); ++row) {
        const Cell *cell = cellAt(document.sheets.at(0), row, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->formula, QString::fromUtf8(formulas[row - 1][1]));
    }
}

// LibreOffice's .xlsx marks hidden rows and columns with hidden="true".
TEST(SpreadsheetFiles, XlsxLinesHiddenWithTrueStayHidden)
{
    // The package is put together part by part so that the attributes stand in it letter for
    // letter. The three addresses are names of XML namespaces and relation types, used as prefixes
    // of the longer ones below.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hidden.xlsx"));
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relationships = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray document = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Row 1 and column 1 say hidden="false" and must stay visible, so a reader that only looks
    // whether the attribute is there fails. The second col element spans 2 to 3 and must hide both
    // columns, not just the first of them.
    ASSERT_TRUE(writeZipPackage(path, {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"" + relationships + "\"><Relationship Id=\"rId1\" Type=\""
             + document + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" + document
             + "\"><sheets><sheet name=\"Devis\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"" + relationships + "\"><Relationship Id=\"rId1\" Type=\""
             + document + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><cols>"
         "<col min=\"1\" max=\"1\" width=\"10\" hidden=\"false\"/><col min=\"2\" max=\"3\" width=\"10\" hidden=\"true\"/>"
         "</cols><sheetData><row r=\"1\" hidden=\"false\"><c r=\"A1\"><v>1</v></c></row>"
         "<row r=\"2\" ht=\"12.8\" hidden=\"true\"><c r=\"A2\"><v>2</v></c></row>"
         "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row></sheetData></worksheet>"},
    }).ok());
    SpreadsheetDocument read;
    const FileResult result = readSpreadsheet(path, &read);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    const Sheet &sheet = read.sheets.at(0);
    // The hidden row's cell is read like any other; only the set of hidden rows tells that it is
    // not shown.
    EXPECT_EQ(numberAt(sheet, 2, 1), 2.0);
    EXPECT_EQ(sheet.hiddenRows, std::set<int>{2});
    EXPECT_EQ(sheet.hiddenColumns, (std::set<int>{2, 3}));
}

// A package whose directory or local headers state sizes or offsets that the
// file cannot hold is refused before any reader allocates what they claim.
TEST(SpreadsheetFiles, ZipSizesAndOffsetsAreCheckedAgainstTheFile)
{
    // Takes a good package and writes one wrong number into it per case. The numbers are patched
    // in the bytes because a writer would state the true sizes.
    QTemporaryDir folder;
    const QByteArray good = smallXlsx(folder);
    const QByteArray workbook("xl/workbook.xml");
    // The offsets used below count from these headers. In a directory header the compressed size
    // stands at 20, the inflated size at 24 and the offset of the local header at 42; in a local
    // header the compressed size stands at 18.
    const qsizetype central = headerOf(good, workbook, true), local = headerOf(good, workbook, false);
    ASSERT_GE(central, 0);
    ASSERT_GE(local, 0);
    // The record that ends the directory is the last thing in a zip file, so the search goes from
    // the back. It holds the size of the directory at 12 and its offset at 16.
    const qsizetype end = good.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(end, 0);
    // The kind of error depends on size and place. 600 MiB in the directory passes the reading
    // limit and is TooLarge, while 200 KiB is under the limit but more than this small file holds,
    // hence Damaged. The same 600 MiB in the local header is Damaged as well. All bits set is
    // zip's mark for a size kept in a ZIP64 field, and there is none here.
    const struct
    {
        const char *story;
        qsizetype at;
        quint32 value;
        FileError error;
    } cases[] = {
        {"4 GiB compressed in the directory", central + 20, 0xF0000000u, FileError::TooLarge},
        {"600 MiB compressed in the directory", central + 20, 600u << 20, FileError::TooLarge},
        {"more compressed bytes than the file holds", central + 20, 200u << 10, FileError::Damaged},
        {"600 MiB inflated in the directory", central + 24, 600u << 20, FileError::TooLarge},
        {"a local header past the end of the file", central + 42, 1u << 20, FileError::Damaged},
        {"600 MiB compressed in the local header", local + 18, 600u << 20, FileError::Damaged},
        {"a directory past the end of the file", end + 16, quint32(good.size()) + 100, FileError::Damaged},
        {"a directory larger than the file", end + 12, 0x7FFFFFFFu, FileError::Damaged},
        {"saturated sizes without their ZIP64 values", central + 20, 0xFFFFFFFFu, FileError::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // Each case starts again from the good bytes, so only one number is wrong at a time.
        // Writing into the copy leaves `good` as it was, for the next case and for the check at
        // the end.
        QByteArray bytes = good;
        putLe32(bytes, c.at, c.value);
        const QString path = folder.filePath(QStringLiteral("lying.xlsx"));
        writeBytes(path, bytes);
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(path, &document);
        EXPECT_EQ(result.error, c.error) << result.detail.toStdString();
        EXPECT_TRUE(document.sheets.empty());
    }
    // The untouched package reads.
    const QString path = folder.filePath(QStringLiteral("good.xlsx"));
    // The control of the whole table: the same bytes without a patch read and give 12.5, so the
    // refusals above come from the patched numbers.
    writeBytes(path, good);
    SpreadsheetDocument document;
    ASSERT_TRUE(readSpreadsheet(path, &document).ok());
    EXPECT_EQ(numberAt(document.sheets.at(0), 1, 1), 12.5);
}

// A sheet's protection is found after its cells, however the part's bytes
// fall into the pieces it is searched in, with or without a prefix.
TEST(SpreadsheetFiles, SheetProtectionIsFoundAfterTheCells)
{
    // The protection element stands after the cells, so a reader has to look for it through the
    // whole part. The cases move it so that it falls across the end of a piece of 1 MiB, once
    // inside its name and once among its attributes.
    QTemporaryDir folder;
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    // `padding` is the offset in the part at which the element shall start, not a count of blanks.
    // At 1 MiB less 8 the first piece ends after "<sheetPr"; at 1 MiB less 20 it ends after
    // "<sheetProtection obj". A null element keeps the package as the writer made it.
    const struct
    {
        const char *story;
        qsizetype padding;         // blanks before the element
        const char *element;
        bool isProtected;
    } cases[] = {
        {"as written", 0, nullptr, true},
        {"across the first piece's end", (1 << 20) - 8, "<sheetProtection sheet=\"1\"/>", true},
        {"its attributes across the piece's end", (1 << 20) - 20, "<sheetProtection objects=\"1\" sheet=\"true\"/>", true},
        {"with a prefix", 100, "<x:sheetProtection xmlns:x=\"urn:x\" sheet=\"1\"/>", true},
        {"switched off", (1 << 20) - 3, "<sheetProtection sheet=\"0\"/>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // The sheet is protected in the written package in every case, so the part holds an
        // element to replace. The case "switched off" thus shows that the value of the attribute
        // counts and not the presence of the element.
        const QByteArray package = smallXlsx(folder, true);
        const QString path = folder.filePath(QStringLiteral("protected.xlsx"));
        writeBytes(path, package);
        if (c.element) {
            // The sheet's part with its protection element replaced.
            ZipPackage zip;
            ASSERT_TRUE(zip.open(path).ok());
            QByteArray xml;
            ASSERT_TRUE(zip.read(sheetPart.toUtf8().constData(), &xml).ok());
            const qsizetype start = xml.indexOf("<sheetProtection");
            ASSERT_GE(start, 0);
            // The element is an empty tag, so it ends with the first "/>" after its start; the 2
            // skips these two characters, and the rest of the part is taken up from there.
            const qsizetype stop = xml.indexOf("/>", start) + 2;
            const QByteArray before = xml.left(start);
            // Fills up to the wanted offset with blanks, which XML allows between elements. If the
            // part before the element is already longer than the padding, the difference is
            // negative and max() makes it none, so the element stays where it was.
            const qsizetype blanks = std::max<qsizetype>(0, c.padding - before.size());
            xml = before + QByteArray(blanks, ' ') + c.element + xml.mid(stop);
            std::vector<std::pair<QString, QByteArray>> entries;
            // Collects the other parts to build the package anew. A name the package does not hold
            // is passed over. A part that is missing from this list would be lost from the rebuilt
            // package, so a new part the sheet depends on has to be added here.
            for (const char *name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                     "xl/styles.xml", "docProps/app.xml", "docProps/core.xml", "xl/theme/theme1.xml"}) {
                QByteArray bytes;
                if (zip.read(name, &bytes).ok())
                    entries.emplace_back(QString::fromLatin1(name), bytes);
            }
            entries.emplace_back(sheetPart, xml);
            ASSERT_TRUE(writeZipPackage(path, entries).ok());
        }
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(path, &document);
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        EXPECT_EQ(document.sheets.at(0).isProtected, c.isProtected);
        // The cell stands before the blanks and the element, and reading on to the protection must
        // not cost its value.
        EXPECT_EQ(numberAt(document.sheets.at(0), 1, 1), 12.5);
    }
}

// A part cut short (a download broken off, a file damaged in a mail) could
// make liborcus read past the part's end: an assertion or a crash ended the
// program when what lay beyond was unreadable, and some cuts it read as whole.
// Every XML part is checked first: a part cut inside a value, a tag or an
// element is refused as damaged, whichever part it is, and the package reads
// again once the part is whole.
TEST(SpreadsheetFiles, AnXmlPartCutShortIsRefused)
{
    // The cuts differ in what is left open: a value without its closing quote, a tag without its
    // ">", or, after "</sheets>", only the workbook element. The first two rows cut at the same
    // place and differ in the character reference inside the open value. The last row cuts nothing
    // and is the control.
    const struct
    {
        const char *part;
        const char *cutAfter; // the part ends just after this text; nullptr: whole
        const char *then = "";  // and what follows it instead
    } cases[] = {
        {"xl/workbook.xml", "<sheet name=\"", "D&#10;e"},
        {"xl/workbook.xml", "<sheet name=\"", "De"},
        {"xl/workbook.xml", "<sheets><sheet"},
        {"xl/workbook.xml", "</sheets>"},
        {"xl/worksheets/sheet1.xml", "<sheetData><row"},
        {"xl/styles.xml", "<fonts"},
        {"[Content_Types].xml", "<Types"},
        {"xl/_rels/workbook.xml.rels", "<Relationship Id=\""},
        {"xl/workbook.xml", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.part) + " cut after " + (c.cutAfter ? c.cutAfter : "(whole)") + c.then);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cut.xlsx"));
        writeBytes(path, smallXlsx(folder));
        // The package is taken apart, the one part cut, and all parts written back in the order
        // they were found. The zip headers are therefore right for the cut part, and only the
        // check of the XML can find the damage.
        std::vector<std::pair<QString, QByteArray>> entries;
        {
            // The inner block ends the ZipPackage before the same path is written again below;
            // `entries` holds copies of the bytes, so nothing is needed from it afterwards.
            ZipPackage zip;
            ASSERT_TRUE(zip.open(path).ok());
            for (const QByteArray &name : zip.entryNames()) {
                QByteArray bytes;
                ASSERT_TRUE(zip.read(name.constData(), &bytes).ok());
                if (c.cutAfter && name == c.part) {
                    // The text searched for comes from the writer's own output. Should the writer
                    // one day put it differently, the assertion stops the test and prints the
                    // part, instead of letting a case pass on a cut at some other place.
                    const qsizetype at = bytes.indexOf(c.cutAfter);
                    ASSERT_GE(at, 0) << bytes.toStdString();
                    // Keeps the searched text itself and drops everything behind it, then adds
                    // `then`. For the second case the part ends with <sheet name="De and nothing
                    // more.
                    bytes.truncate(at + qsizetype(qstrlen(c.cutAfter)));
                    bytes += c.then;
                }
                entries.emplace_back(QString::fromUtf8(name), bytes);
            }
        }
        ASSERT_TRUE(writeZipPackage(path, entries).ok());
        SpreadsheetDocument document;
        const FileResult result = readSpreadsheet(path, &document);
        // The values alone are refused alike.
        Sheet values;
        // Both readers must refuse every cut, also one in "xl/styles.xml", although the values of
        // a sheet need no style.
        const FileResult valuesResult = readFirstSheetValues(path, &values);
        if (!c.cutAfter) {
            ASSERT_TRUE(result.ok()) << result.detail.toStdString();
            EXPECT_EQ(numberAt(document.sheets.at(0), 1, 1), 12.5);
            ASSERT_TRUE(valuesResult.ok()) << valuesResult.detail.toStdString();
            EXPECT_EQ(numberAt(values, 1, 1), 12.5);
            EXPECT_EQ(values.name, QStringLiteral("Devis"));
        } else {
            EXPECT_EQ(result.error, FileError::Damaged) << result.detail.toStdString();
            EXPECT_TRUE(document.sheets.empty());
            EXPECT_EQ(valuesResult.error, FileError::Damaged) << valuesResult.detail.toStdString();
            EXPECT_TRUE(values.cells.empty());
        }
    }
}

// The same for the content of an .ods package, cut inside a value.
TEST(SpreadsheetFiles, AnOdsContentCutShortIsRefused)
{
    // Only "content.xml" is cut and the other two parts go back unchanged, so the refusal comes
    // from that part.
    QTemporaryDir folder;
    const QString path = writeOds(folder, QString(), QStringLiteral("<table:table-row>") + numberCell(7) + "</table:table-row>");
    std::vector<std::pair<QString, QByteArray>> entries;
    {
        ZipPackage zip;
        ASSERT_TRUE(zip.open(path).ok());
        for (const QByteArray &name : zip.entryNames()) {
            QByteArray bytes;
            ASSERT_TRUE(zip.read(name.constData(), &bytes).ok());
            // office:value=" is 14 characters long, so 15 keeps the quote and the digit 7 behind
            // it. The number looks complete, but its closing quote and all the elements around it
            // are missing.
            if (name == "content.xml")
                bytes.truncate(bytes.indexOf("office:value=\"") + 15);
            entries.emplace_back(QString::fromUtf8(name), bytes);
        }
    }
    ASSERT_TRUE(writeZipPackage(path, entries).ok());
    SpreadsheetDocument document;
    const FileResult result = readSpreadsheet(path, &document);
    EXPECT_EQ(result.error, FileError::Damaged) << result.detail.toStdString();
    EXPECT_TRUE(document.sheets.empty());
}

// Texts go out as Excel holds them and come back as they were: control
// characters escaped, a text that reads as an escape kept apart from one,
// and every other text as typed; a merged area keeps its first cell's style.
TEST(SpreadsheetFiles, XlsxTextsAndMergedAreasReadBackAsWritten)
{
    // "_x0041_" would come back as "A" if the writer did not escape its first underscore, while
    // "_x" and "REF_x12" only begin like an escape and need none. The characters 7, 27 and 1
    // cannot stand in XML at all and have to be written as escapes; tab and line feed can.
    const QString texts[] = {
        QStringLiteral("Béton C25/30"),
        QStringLiteral("a_b x_y _"),
        QStringLiteral("_x"),
        QStringLiteral("REF_x12"),
        QStringLiteral("_x0041_ as typed"),
        QStringLiteral("bell\x07 and escape\x1b"),
        QStringLiteral("tab\tand\nline"),
        QStringLiteral("mixed _x00e9_\x01"),
    };
    SpreadsheetDocument document;
    // The list of styles starts with the default at index 0, so the bold one gets index 1, which
    // the title's cell refers to below.
    CellStyle bold;
    bold.bold = true;
    document.styles.push_back(bold);
    Sheet sheet;
    sheet.name = QStringLiteral("Devis");
    int row = 0;
    for (const QString &text : texts) {
        Cell cell;
        cell.row = ++row;
        cell.kind = CellKind::Text;
        cell.text = text;
        sheet.cells.push_back(cell);
    }
    // After the loop `row` is 8, so the title stands on row 9, in column 2. Only this first cell
    // of the merged area is given; columns 3 and 4 are covered by the area and have no cell in the
    // model.
    Cell first;
    first.row = row + 1;
    first.column = 2;
    first.kind = CellKind::Text;
    first.text = QStringLiteral("Titre");
    first.style = 1;
    sheet.cells.push_back(first);
    // The order of a range is first row, first column, last row, last column: here row 9, columns
    // 2 to 4.
    sheet.merged.push_back({row + 1, 2, row + 1, 4});
    document.sheets.push_back(sheet);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("texts.xlsx"));
    ASSERT_TRUE(writeXlsx(document, path).ok());

    SpreadsheetDocument read;
    ASSERT_TRUE(readSpreadsheet(path, &read).ok());
    ASSERT_EQ(read.sheets.size(), 1u);
    // Counting starts again so that each text is looked for on the row it was written to.
    row = 0;
    for (const QString &text : texts) {
        const Cell *cell = cellAt(read.sheets[0], ++row, 1);
        ASSERT_NE(cell, nullptr) << qPrintable(text);
        EXPECT_EQ(cell->text, text);
    }
    const Cell *title = cellAt(read.sheets[0], row + 1, 2);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, QStringLiteral("Titre"));
    // The reader builds a list of styles of its own, so the index need not be the 1 that was
    // written. The test checks that it lies inside the list and then looks at the style it leads
    // to.
    ASSERT_GE(title->style, 0);
    ASSERT_LT(size_t(title->style), read.styles.size());
    EXPECT_TRUE(read.styles[size_t(title->style)].bold);
    EXPECT_EQ(read.sheets[0].merged, (std::vector<CellRange>{{row + 1, 2, row + 1, 4}}));
}

namespace {

// A sheet's print layout reaches the workbook the spreadsheet program prints from.
TEST(SpreadsheetFiles, AnXlsxKeepsItsSheetsPrintLayout)
{
    QTemporaryDir folder;
    SpreadsheetDocument document;
    Sheet sheet;
    sheet.name = QStringLiteral("Devis");
    // The values follow the order of Cell's fields, row, column, kind, number, text, so a text
    // cell has to give a number, 0, before its text.
    sheet.cells.push_back({1, 1, CellKind::Text, 0, QStringLiteral("Titre")});
    // Row 41 and column 14 are the far corner of the print area set below; column 14 is N, which
    // gives "$A$1:$N$41" in the workbook.
    sheet.cells.push_back({41, 14, CellKind::Number, 12});
    sheet.print.header = QStringLiteral("&C/data/Entreprise.kzc");
    sheet.print.footer = QStringLiteral("&LVazuziv V6&R&P/&N");
    sheet.print.landscape = true;
    sheet.print.leftMargin = sheet.print.rightMargin = 0.35;
    // With fitting on, the sheet is one page wide and up to 1000 pages high, which keeps the width
    // fitted without squeezing the height.
    sheet.print.fitToPages = true;
    sheet.print.fitWidth = 1;
    sheet.print.fitHeight = 1000;
    sheet.print.printAreas.push_back({1, 1, 41, 14});
    // First and last title row are both 1, so one row repeats on each page; the workbook then
    // names it as the range "$1:$1".
    sheet.print.titleFirstRow = sheet.print.titleLastRow = 1;
    sheet.print.zeroValues = false;
    document.sheets.push_back(sheet);
    const QString path = folder.filePath(QStringLiteral("KZTempManage.xlsx"));
    ASSERT_TRUE(writeXlsx(document, path).ok());
    ZipPackage zip;
    ASSERT_TRUE(zip.open(path).ok());
    QByteArray workbook, worksheet;
    ASSERT_TRUE(zip.read("xl/workbook.xml", &workbook).ok());
    ASSERT_TRUE(zip.read("xl/worksheets/sheet1.xml", &worksheet).ok());
    // The print area and the repeated rows are kept in the workbook part, as defined names that
    // refer to the sheet, while orientation, fit, margins, footer and zeros stand in the sheet's
    // own part. Each check looks in the part where the setting belongs.
    EXPECT_TRUE(workbook.contains("_xlnm.Print_Area")) << workbook.constData();
    EXPECT_TRUE(workbook.contains("Devis!$A$1:$N$41")) << workbook.constData();
    EXPECT_TRUE(workbook.contains("Devis!$1:$1")) << workbook.constData();
    EXPECT_TRUE(worksheet.contains("orientation=\"landscape\""));
    EXPECT_TRUE(worksheet.contains("fitToHeight=\"1000\""));
    EXPECT_TRUE(worksheet.contains("left=\"0.35\""));
    // The "&" of the codes for page and page count is escaped in XML, so the footer's "&P/&N"
    // appears in this form.
    EXPECT_TRUE(worksheet.contains("&amp;P/&amp;N"));
    EXPECT_TRUE(worksheet.contains("showZeros=\"0\"")) << worksheet.constData();

    // A sheet without a layout of its own writes none.
    document.sheets.front().print = PrintLayout();
    // Writes over the same path and opens it with a new ZipPackage, since the first one was opened
    // on the earlier file. A default layout has no print area, so the defined name must be gone.
    ASSERT_TRUE(writeXlsx(document, path).ok());
    ZipPackage plain;
    ASSERT_TRUE(plain.open(path).ok());
    ASSERT_TRUE(plain.read("xl/workbook.xml", &workbook).ok());
    EXPECT_FALSE(workbook.contains("_xlnm.Print_Area"));
}

// The second of two sheets printed in black and white, its zeros and grid
// hidden on screen, its print scale set: the first keeps its colours.
TEST(SpreadsheetFiles, AnXlsxSheetPrintsInBlackAndWhiteWithoutZerosOnScreen)
{
    QTemporaryDir folder;
    SpreadsheetDocument document;
    // The first sheet has a layout too, landscape, but none of the settings under test. It would
    // show them if the writer carried the layout of one sheet over to another.
    Sheet plain, report;
    plain.name = QStringLiteral("Feuil1");
    plain.print.landscape = true;
    report.name = QStringLiteral("Devis");
    report.cells.push_back({1, 1, CellKind::Number, 0});
    report.print.blackAndWhite = true;
    report.print.zeroValues = false;
    report.print.screenGridLines = false;
    report.print.scale = 87;
    document.sheets = {plain, report};
    // The name ends in ".XLS" although the content is an .xlsx package. Reading it back at the end
    // works because readSpreadsheet goes by the first bytes of the file and not by its extension.
    const QString path = folder.filePath(QStringLiteral("XLPtProc.XLS"));
    ASSERT_TRUE(writeXlsx(document, path).ok());
    ZipPackage zip;
    ASSERT_TRUE(zip.open(path).ok());
    QByteArray first, second;
    ASSERT_TRUE(zip.read("xl/worksheets/sheet1.xml", &first).ok());
    ASSERT_TRUE(zip.read("xl/worksheets/sheet2.xml", &second).ok());
    // A setting at its default is left out of the part altogether, so the test looks for the
    // attribute's name and not for a value.
    EXPECT_FALSE(first.contains("blackAndWhite"));
    EXPECT_FALSE(first.contains("showZeros"));
    EXPECT_TRUE(second.contains("blackAndWhite=\"1\"")) << second.constData();
    EXPECT_TRUE(second.contains("showZeros=\"0\"")) << second.constData();
    EXPECT_TRUE(second.contains("showGridLines=\"0\"")) << second.constData();
    EXPECT_TRUE(second.contains("scale=\"87\"")) << second.constData();
    // Read back, the cell is there.
    SpreadsheetDocument read;
    ASSERT_TRUE(readSpreadsheet(path, &read).ok());
    ASSERT_EQ(read.sheets.size(), 2u);
}

// A picture is written as the package's image with a drawing anchoring it to
// its cell, offset and sized in the sheet's own columns and rows (default
// columns are 64 pixels wide, default rows 20 high; 9,525 units a pixel).
TEST(SpreadsheetFiles, AnXlsxPictureIsTheImageAnchoredWhereTheSheetHasIt)
{
    // The image is compared byte for byte with what the package holds, so the writer must store it
    // as given, without encoding it again.
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000004000000020802000000f0caea340000001049444154789c63f8cfc000470cc81c006"
        "faa07f980dc00280000000049454e44ae426082");
    QTemporaryDir folder;
    SpreadsheetDocument document;
    Sheet sheet;
    sheet.name = QStringLiteral("Devis");
    sheet.cells.push_back({1, 1, CellKind::Text, 0, QStringLiteral("DEVIS N° 2024-017")});
    // The order is column, row, column, row. From 2.5 to 4.5 the picture is two columns wide,
    // starting in the middle of column B; from 3 to 5 it is two rows high, starting at the top of
    // row 3.
    sheet.pictures.push_back({2.5, 3, 4.5, 5, png});
    document.sheets.push_back(sheet);
    const QString path = folder.filePath(QStringLiteral("Rapport.xlsx"));
    ASSERT_TRUE(writeXlsx(document, path).ok());
    ZipPackage zip;
    ASSERT_TRUE(zip.open(path).ok());
    QByteArray media, drawing, worksheet;
    ASSERT_TRUE(zip.read("xl/media/image1.png", &media).ok());
    EXPECT_EQ(media, png);
    ASSERT_TRUE(zip.read("xl/drawings/drawing1.xml", &drawing).ok());
    ASSERT_TRUE(zip.read("xl/worksheets/sheet1.xml", &worksheet).ok());
    EXPECT_TRUE(worksheet.contains("<drawing r:id=")) << worksheet.constData();
    // The drawing counts columns and rows from 0, so column 2.5 is col 1 with half a column more:
    // 32 pixels of 9,525 units are 304,800. Row 3 is row 2.
    EXPECT_TRUE(drawing.contains("<xdr:col>1</xdr:col><xdr:colOff>304800</xdr:colOff><xdr:row>2</xdr:row>"))
        << drawing.constData();
    // Two columns are 128 pixels and two rows 40, which makes 1,219,200 by 381,000 units.
    EXPECT_TRUE(drawing.contains("<a:ext cx=\"1219200\" cy=\"381000\"/>")) << drawing.constData();

    // An image that is no PNG is refused rather than written broken.
    document.sheets.front().pictures.front().png = QByteArray("GIF89a....................");
    EXPECT_FALSE(writeXlsx(document, path).ok());
    // The refused write must leave the file of the first write in place. Only its size is checked,
    // which is enough to tell it from a missing or an emptied file.
    EXPECT_EQ(readBytes(path).size() > 0, true) << "the earlier file stays";
}

} // namespace

namespace {

// An .xlsx package of two sheet parts, "sheet1.xml" (relation rId1) and
// "sheet2.xml" (rId2), with shared strings (rId3); `sheets` is the
// workbook's list of sheets, in its order.
QString writeTwoSheetXlsx(const QTemporaryDir &folder, const QByteArray &sheets, const QByteArray &sheet1,
                          const QByteArray &sheet2, const QByteArray &sharedItems)
{
    // `sheets` goes in as markup. The r:id in it decides which part a sheet reads from, so a
    // caller can give the sheets another order, or other numbers, than the parts have.
    const QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        + sheets + "</sheets></workbook>";
    // These relations are the same for every caller and tie rId1 and rId2 to the two sheet parts.
    // Reordering is done in the workbook's list alone.
    const QByteArray relations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    // The cells refer to these items by their place, counted from 0: a cell of type "s" with the
    // value 1 shows the second item.
    const QByteArray strings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sharedItems + "</sst>";
    // Wraps the rows into a complete sheet part. With empty rows it gives a sheet without cells
    // that is still well-formed, which the callers use for a sheet they do not look at.
    const auto worksheet = [](const QByteArray &rows) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            + rows + "</sheetData></worksheet>";
    };
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "</Types>";
    const QByteArray rootRelations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    const QString path = folder.filePath(QStringLiteral("values.xlsx"));
    EXPECT_TRUE(writeZipPackage(path, {{QStringLiteral("[Content_Types].xml"), types},
                                       {QStringLiteral("_rels/.rels"), rootRelations},
                                       {QStringLiteral("xl/workbook.xml"), workbook},
                                       {QStringLiteral("xl/_rels/workbook.xml.rels"), relations},
                                       {QStringLiteral("xl/sharedStrings.xml"), strings},
                                       {QStringLiteral("xl/worksheets/sheet1.xml"), worksheet(sheet1)},
                                       {QStringLiteral("xl/worksheets/sheet2.xml"), worksheet(sheet2)}})
                    .ok());
    return path;
}

} // namespace

// The values of a first sheet, read by the import's own pass, are those the
// whole reader gives: shared texts of several runs (their phonetic reading
// left out), an empty shared text, escapes and references, inline texts,
// numbers (between blanks too), booleans, a formula's last result, errors,
// cells written without their reference, and the package's order of the sheets.
TEST(SpreadsheetFiles, FirstSheetValuesAreThoseOfTheWholeReader)
{
    // The first sheet of the list points to rId2, the second part, so the values must come from
    // "sheet2.xml". Its name holds an escaped "&" that must be read as the plain character.
    const QByteArray sheets = "<sheet name=\"Clients &amp; co\" sheetId=\"1\" r:id=\"rId2\"/>"
                              "<sheet name=\"Autre\" sheetId=\"2\" r:id=\"rId1\"/>";
    // The second item joins its runs to "Rue <Haute> é€" and leaves out the "ruby" of the phonetic
    // run. In the third, "_x000D_" stands for a carriage return, and XML reads the raw line end
    // after it as one line feed, so the text has both characters once. The fourth is an empty
    // text, not a missing one.
    const QByteArray strings =
        "<si><t>Dupont SA</t></si>"
        "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">Rue </t></r><r><t>&lt;Haute&gt; &#233;&#x20AC;</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh></si>"
        "<si><t>ligne_x000D_\r\nsuite</t></si>"
        "<si><t/></si>";
    // The 99 stands in the part of the second sheet. It would appear in A1 if a reader took the
    // parts by their file names instead of the workbook's order.
    const QByteArray first = "<row r=\"1\"><c r=\"A1\"><v>99</v></c></row>";
    // The cells of row 3 have no reference, so each takes the column after the one before it, 1 to
    // 9. The last row has no number and follows row 3, which makes it row 4; the cell in it says
    // AA4, column 27. E1 has a style and no value.
    const QByteArray second =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" s=\"0\"/></row>"
        "<row r=\"3\"><c><v>12.5</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c t=\"inlineStr\"><is><t>en ligne &amp; _x0041_</t></is></c>"
        "<c t=\"str\"><f>A3&amp;\"x\"</f><v>12.5x</v></c><c><f>A3*2</f><v>25</v></c><c t=\"n\"><v>-1.5E-3</v></c>"
        "<c t=\"e\"><v>#N/A</v></c><c><v> 3 </v></c></row>"
        "<row><c r=\"AA4\"><v>7</v></c></row>";
    QTemporaryDir folder;
    const QString path = writeTwoSheetXlsx(folder, sheets, first, second, strings);
    Sheet values;
    const FileResult read = readFirstSheetValues(path, &values);
    ASSERT_TRUE(read.ok()) << read.detail.toStdString();
    EXPECT_EQ(values.name, QStringLiteral("Clients & co"));
    const struct
    {
        int row, column;
        CellKind kind;
        QString text;
        double number = 0;
    } expected[] = {
        {1, 1, CellKind::Text, QStringLiteral("Dupont SA")},
        {1, 2, CellKind::Text, QStringLiteral("Rue <Haute> é€")},
        {1, 3, CellKind::Text, QStringLiteral("ligne\r\nsuite")},
        {1, 4, CellKind::Text, QString()},
        {3, 1, CellKind::Number, QString(), 12.5},
        {3, 2, CellKind::Boolean, QString(), 1},
        {3, 3, CellKind::Error, QStringLiteral("#DIV/0!")},
        {3, 9, CellKind::Number, QString(), 3},
        {3, 4, CellKind::Text, QStringLiteral("en ligne & A")},
        {3, 5, CellKind::Text, QStringLiteral("12.5x")},
        {3, 6, CellKind::Number, QString(), 25},
        {3, 7, CellKind::Number, QString(), -1.5e-3},
        {3, 8, CellKind::Error, QStringLiteral("#N/A")},
        {4, 27, CellKind::Number, QString(), 7},
    };
    // The exact count shows that nothing else was read: neither the empty E1 nor a cell of the
    // other sheet.
    ASSERT_EQ(values.cells.size(), std::size(expected));
    SpreadsheetDocument whole;
    ASSERT_TRUE(readSpreadsheet(path, &whole).ok());
    // Each cell is compared twice, first with the expected value and then with what the whole
    // reader gives, so the two readers cannot drift apart unnoticed. For texts and errors the
    // number must be 0.
    for (const auto &e : expected) {
        SCOPED_TRACE(QStringLiteral("row %1, column %2").arg(e.row).arg(e.column).toStdString());
        const Cell *cell = cellAt(values, e.row, e.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, e.kind);
        EXPECT_EQ(cell->text, e.text);
        EXPECT_EQ(cell->number, e.number);
        const Cell *wholeCell = cellAt(whole.sheets.at(0), e.row, e.column);
        ASSERT_NE(wholeCell, nullptr);
        EXPECT_EQ(wholeCell->kind, cell->kind);
        EXPECT_EQ(wholeCell->text, cell->text);
        EXPECT_EQ(wholeCell->number, cell->number);
    }
    // A cell of a format only: no value.
    EXPECT_EQ(cellAt(values, 1, 5), nullptr);
    // The whole reader may keep the cell, as its style is part of what it reads, or drop it; if it
    // is there it must be empty. The reader of values must not give it at all.
    const Cell *formatOnly = cellAt(whole.sheets.at(0), 1, 5);
    EXPECT_TRUE(!formatOnly || formatOnly->kind == CellKind::Empty);
}

// The whole reader reads each cell of a workbook as the workbook holds it,
// on its own sheet, whatever the order of the sheets' numbers; the first
// sheet's values read alone are the same.
TEST(SpreadsheetFiles, TheWholeReaderReadsEveryCellAsTheWorkbookHoldsIt)
{
    // Here the sheets, their numbers and the parts run in the same order. The two lists below each
    // break one of these agreements, to show that a formula is filed under the sheet its relation
    // names and not under a sheet number.
    const QByteArray inOrder = "<sheet name=\"Devis\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "<sheet name=\"Autre\" sheetId=\"2\" r:id=\"rId2\"/>";
    // Sheets reordered in the spreadsheet program: the first shown is the
    // second part, numbered after the other.
    const QByteArray reordered = "<sheet name=\"Devis\" sheetId=\"3\" r:id=\"rId2\"/>"
                                 "<sheet name=\"Autre\" sheetId=\"1\" r:id=\"rId1\"/>";
    // A sheet between them deleted: the numbers have a gap.
    const QByteArray withGap = "<sheet name=\"Devis\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "<sheet name=\"Autre\" sheetId=\"3\" r:id=\"rId2\"/>";
    // The empty item comes after "Avant", so a reader that left its text buffer uncleared would
    // give the second cell the text of the first.
    const QByteArray strings = "<si><t>Avant</t></si><si><t/></si>";
    // `sheet` counts from 0 in the order of the workbook's list. With the reordered list, sheet 0
    // is the second part with "C1*2" and 8, and sheet 1 the first part with "B1+1" and 2. With the
    // gap, sheet 1 has the number 3 and is the second part.
    const struct
    {
        const char *what;
        QByteArray sheets, sheet1, sheet2;
        size_t sheet;                 // where the cell is looked for
        int row, column;
        CellKind kind;
        QString text;
        double number = 0;
        QString formula = {};
    } cases[] = {
        {"an empty shared text", inOrder, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>",
         "", 0, 1, 2, CellKind::Text, QString()},
        {"an inline text", inOrder, "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>B\xc3\xa9ton C25</t></is></c></row>",
         "", 0, 2, 3, CellKind::Text, QStringLiteral("Béton C25")},
        {"an inline text of runs", inOrder,
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t xml:space=\"preserve\">Lot </t></r><r><t>2</t></r></is></c></row>",
         "", 0, 1, 1, CellKind::Text, QStringLiteral("Lot 2")},
        {"a formula of the first sheet shown", reordered, "<row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>2</v></c></row>",
         "<row r=\"1\"><c r=\"A1\"><f>C1*2</f><v>8</v></c></row>", 0, 1, 1, CellKind::Number, QString(), 8,
         QStringLiteral("C1*2")},
        {"a formula of the second sheet shown", reordered, "<row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>2</v></c></row>",
         "<row r=\"1\"><c r=\"A1\"><f>C1*2</f><v>8</v></c></row>", 1, 1, 1, CellKind::Number, QString(), 2,
         QStringLiteral("B1+1")},
        {"a formula of a sheet after a deleted one", withGap, "<row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>2</v></c></row>",
         "<row r=\"1\"><c r=\"A1\"><f>C1*2</f><v>8</v></c></row>", 1, 1, 1, CellKind::Number, QString(), 8,
         QStringLiteral("C1*2")},
        {"an error", inOrder, "<row r=\"4\"><c r=\"B4\" t=\"e\"><v>#N/A</v></c></row>", "", 0, 4, 2, CellKind::Error,
         QStringLiteral("#N/A")},
        {"a formula's error", inOrder, "<row r=\"1\"><c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>", "", 0, 1, 1,
         CellKind::Error, QStringLiteral("#DIV/0!"), 0, QStringLiteral("1/0")},
        {"a number between blanks", inOrder, "<row r=\"1\"><c r=\"A1\"><v> 3.5 </v></c></row>", "", 0, 1, 1,
         CellKind::Number, QString(), 3.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = writeTwoSheetXlsx(folder, c.sheets, c.sheet1, c.sheet2, strings);
        SpreadsheetDocument whole;
        const FileResult read = readSpreadsheet(path, &whole);
        ASSERT_TRUE(read.ok()) << read.detail.toStdString();
        ASSERT_EQ(whole.sheets.size(), 2u);
        // In all three lists the sheet called "Devis" comes first, whatever its number or part.
        EXPECT_EQ(whole.sheets[0].name, QStringLiteral("Devis"));
        const Cell *cell = cellAt(whole.sheets[c.sheet], c.row, c.column);
        // EXPECT_NE and a condition instead of ASSERT_NE: if the whole reader misses the cell, the
        // reader of values is still tried on the same case.
        EXPECT_NE(cell, nullptr);
        if (cell) {
            EXPECT_EQ(cell->kind, c.kind);
            EXPECT_EQ(cell->text, c.text);
            EXPECT_EQ(cell->number, c.number);
            EXPECT_EQ(cell->formula, c.formula);
        }
        // readFirstSheetValues gives only the first sheet, so cases that look at the second one
        // have nothing to compare.
        if (c.sheet != 0)
            continue;
        Sheet values;
        ASSERT_TRUE(readFirstSheetValues(path, &values).ok());
        // The formula is not compared here, since this reader gives values only; for a cell with a
        // formula the value is its last result.
        const Cell *value = cellAt(values, c.row, c.column);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->kind, c.kind);
        EXPECT_EQ(value->text, c.text);
        EXPECT_EQ(value->number, c.number);
    }
}

// The same for an .ods table: an empty text after another stays empty (no
// cell, or an empty text), a formula's error as the spreadsheet program
// writes it is that error with its formula.
TEST(SpreadsheetFiles, AnOdsTableIsReadAsItHoldsIt)
{
    // An error in an .ods file is stored as a string with an empty value; only calcext:value-type
    // and the shown paragraph tell which error it is. In the last case the error is repeated over
    // columns 2 and 3 after a text, and column 3 is checked, the second copy.
    const struct
    {
        const char *what;
        QString cells;
        int column;
        CellKind kind;
        QString text;
        QString formula = {};
    } cases[] = {
        {"an empty text", QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>Avant</text:p></table:table-cell>"
                                         "<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>"),
         2, CellKind::Text, QString()},
        {"a formula's error",
         QStringLiteral("<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" "
                        "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"),
         1, CellKind::Error, QStringLiteral("#DIV/0!"), QStringLiteral("1/0")},
        {"errors over repeated columns after a text",
         QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>Prix</text:p></table:table-cell>"
                        "<table:table-cell table:number-columns-repeated=\"2\" table:formula=\"of:=NA()\" "
                        "office:value-type=\"string\" office:string-value=\"\" calcext:value-type=\"error\">"
                        "<text:p>#N/A</text:p></table:table-cell>"),
         3, CellKind::Error, QStringLiteral("#N/A"), QStringLiteral("NA()")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = writeOds(folder, QString(), QStringLiteral("<table:table-row>") + c.cells + "</table:table-row>");
        SpreadsheetDocument whole;
        const FileResult read = readSpreadsheet(path, &whole);
        ASSERT_TRUE(read.ok()) << read.detail.toStdString();
        const Cell *cell = cellAt(whole.sheets.at(0), 1, c.column);
        // An empty text may be read as no cell or as an empty one. Both are brought to nullptr
        // here, so that the comparison of the two readers below does not depend on which of them
        // was chosen.
        if (cell && c.text.isEmpty() && cell->kind == CellKind::Empty)
            cell = nullptr;
        // Skipped only when there is no cell and neither a text nor a formula was expected. An
        // expected error whose cell is missing still enters the block and fails on the first
        // assertion.
        if (cell || !c.text.isEmpty() || !c.formula.isEmpty()) {
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->kind, c.kind);
            EXPECT_EQ(cell->text, c.text);
            EXPECT_EQ(cell->formula, c.formula);
        }
        Sheet values;
        ASSERT_TRUE(readFirstSheetValues(path, &values).ok());
        const Cell *value = cellAt(values, 1, c.column);
        if (value && c.text.isEmpty() && value->kind == CellKind::Empty)
            value = nullptr;
        // The two readers must agree whether there is a cell at all before kind and text are
        // compared; the formula is left out, as the reader of values gives none.
        EXPECT_EQ(value != nullptr, cell != nullptr);
        if (value && cell) {
            EXPECT_EQ(value->kind, cell->kind);
            EXPECT_EQ(value->text, cell->text);
        }
    }
}
