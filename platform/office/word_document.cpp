// .docx writing and reading. A document is written as the four parts a word
// processor needs: the content types, the package relationship, the body
// (word/document.xml) and the styles holding the default font. Reading takes
// the body's paragraphs and runs and the default font from the styles; sizes
// are in half-points in the file.

#include "word_document.h"

#include "rich_text.h"
#include "zip_package.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kz::office {
namespace {

// Reading looks up paragraphs and attributes by this URI, so a file may bind it to a prefix other
// than the "w" used when writing.
const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// A package must give a content type for each part, by extension or by name. A part added to
// writeWordDocument needs an entry here unless one of the two extension defaults fits it.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// The way into the package: a word processor finds the body by this relationship's type. The
// target is relative to the package root.
const QByteArray kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// Belongs to the body, so its target is relative to word/ and means word/styles.xml. Without it
// the default font would not be found by a word processor.
const QByteArray kDocumentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Indexed by the number of a ParagraphAlign, both when writing and when reading, so the order here
// must follow that enum.
constexpr const char *kAlignments[] = {"left", "center", "right", "both"};

// The file holds whole half-points: 10.5 becomes "21", while 11.25 gives 22.5, is rounded to "23"
// and comes back as 11.5.
QString halfPoints(double points)
{
    return QString::number(qRound(points * 2));
}

// Writes into the run-properties element the caller has open, for a single run or for the document
// defaults. An empty name or a size out of range writes nothing, which leaves the inherited value
// in force.
void writeFont(QXmlStreamWriter &xml, const QString &name, double size)
{
    if (!name.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("w:rFonts"));
        // The attributes land in the w:rFonts tag because the writer keeps an empty element open
        // until something else is written. Each covers another range of characters; reading takes
        // the name from w:ascii alone.
        for (const char *attribute : {"w:ascii", "w:hAnsi", "w:cs"})
            xml.writeAttribute(QLatin1String(attribute), name);
    }
    if (size > 0 && size <= kLargestFontSize) {
        xml.writeEmptyElement(QStringLiteral("w:sz"));
        xml.writeAttribute(QStringLiteral("w:val"), halfPoints(size));
    }
}

void writeRun(QXmlStreamWriter &xml, const TextRun &run)
{
    xml.writeStartElement(QStringLiteral("w:r"));
    xml.writeStartElement(QStringLiteral("w:rPr"));
    writeFont(xml, run.fontName, run.fontSize);
    if (run.bold)
        xml.writeEmptyElement(QStringLiteral("w:b"));
    if (run.italic)
        xml.writeEmptyElement(QStringLiteral("w:i"));
    if (run.strikeOut)
        xml.writeEmptyElement(QStringLiteral("w:strike"));
    if (run.underline) {
        xml.writeEmptyElement(QStringLiteral("w:u"));
        xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
    }
    xml.writeEndElement();
    // Plain characters gather here until a break or tab interrupts them, as those are elements of
    // their own beside w:t. "a\tb" becomes w:t "a", w:tab, w:t "b".
    QString pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        xml.writeStartElement(QStringLiteral("w:t"));
        // Without this a word processor may drop spaces at the ends of the text, and words in
        // neighbouring runs would join.
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        xml.writeCharacters(pending);
        xml.writeEndElement();
        pending.clear();
    };
    for (QChar c : run.text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            flush();
            xml.writeEmptyElement(c == QLatin1Char('\n') ? QStringLiteral("w:br") : QStringLiteral("w:tab"));
        } else if (c.unicode() >= 0x20 || c == QLatin1Char('\r')) {
            // Other control characters below 0x20 are dropped, since XML 1.0 does not allow them.
            // A carriage return becomes a space, so "\r\n" is written as a space and a break.
            pending += c == QLatin1Char('\r') ? QChar(QLatin1Char(' ')) : c;
        }
    }
    flush();
    xml.writeEndElement();
}

QByteArray bodyXml(const WordDocument &document)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("w:document"));
    xml.writeNamespace(kWordNamespace, QStringLiteral("w"));
    xml.writeStartElement(QStringLiteral("w:body"));
    for (const Paragraph &paragraph : document.paragraphs) {
        xml.writeStartElement(QStringLiteral("w:p"));
        // Left is what a word processor assumes without w:jc, so the paragraph properties are
        // written only for the other alignments. They have to stand before the runs.
        if (paragraph.alignment != ParagraphAlign::Left) {
            xml.writeStartElement(QStringLiteral("w:pPr"));
            xml.writeEmptyElement(QStringLiteral("w:jc"));
            xml.writeAttribute(QStringLiteral("w:val"), QLatin1String(kAlignments[int(paragraph.alignment)]));
            xml.writeEndElement();
        }
        for (const TextRun &run : paragraph.runs)
            writeRun(xml, run);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Nests the font as docDefaults, rPrDefault, rPr, the place where readDefaultFont looks for it.
QByteArray stylesXml(const WordDocument &document)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("w:styles"));
    xml.writeNamespace(kWordNamespace, QStringLiteral("w"));
    xml.writeStartElement(QStringLiteral("w:docDefaults"));
    xml.writeStartElement(QStringLiteral("w:rPrDefault"));
    xml.writeStartElement(QStringLiteral("w:rPr"));
    writeFont(xml, document.defaultFontName, document.defaultFontSize);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// A switch of the run properties: present means on, unless its value says off.
bool switchValue(const QXmlStreamReader &xml)
{
    const QStringView value = xml.attributes().value(kWordNamespace, QStringLiteral("val"));
    // A bare element such as w:b has no value and so means on. "none" is there for w:u, whose
    // value names a line style instead of true or false.
    return value.isEmpty() || !(value == u"0" || value == u"false" || value == u"off" || value == u"none");
}

// A size in half points as the file gives it, in points; 0 (the default size)
// for one no font can have: negative, not a number, past the largest.
double fontSizeOfHalfPoints(QStringView value)
{
    // Text that is no number converts to 0 and ends as the default size; "21" gives 10.5.
    const double points = value.toDouble() / 2;
    return points > 0 && points <= kLargestFontSize ? points : 0;
}

// Reads a run-properties element into `run` (fonts and switches).
void readRunProperties(QXmlStreamReader &xml, TextRun &run)
{
    // Goes through the direct children only and returns with the reader at the end of the
    // properties element. Each child must be consumed to its own end, or the loop would descend
    // into it.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"rFonts")
            run.fontName = xml.attributes().value(kWordNamespace, QStringLiteral("ascii")).toString();
        else if (name == u"sz")
            run.fontSize = fontSizeOfHalfPoints(xml.attributes().value(kWordNamespace, QStringLiteral("val")));
        else if (name == u"b")
            run.bold = switchValue(xml);
        else if (name == u"i")
            run.italic = switchValue(xml);
        else if (name == u"u")
            run.underline = switchValue(xml);
        else if (name == u"strike")
            run.strikeOut = switchValue(xml);
        xml.skipCurrentElement();
    }
}

TextRun readRun(QXmlStreamReader &xml)
{
    TextRun run;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"rPr") {
            readRunProperties(xml, run);
            // The properties are already read to their end. Skipping here as well would run on to
            // the end of the whole run and lose its text.
            continue;
        }
        // readElementText consumes the closing tag itself, so no skip follows. A child element
        // inside w:t raises a reader error, which makes readBody fail.
        if (name == u"t")
            run.text += xml.readElementText();
        else {
            // Turns back the elements writeRun makes. Any w:br counts as a line break, a page
            // break too.
            if (name == u"tab")
                run.text += QLatin1Char('\t');
            else if (name == u"br" || name == u"cr")
                run.text += QLatin1Char('\n');
            xml.skipCurrentElement();
        }
    }
    return run;
}

Paragraph readParagraph(QXmlStreamReader &xml)
{
    Paragraph paragraph;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"pPr") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"jc") {
                    const QStringView value = xml.attributes().value(kWordNamespace, QStringLiteral("val"));
                    // The position of the match is the alignment: "center" is found at 1 and
                    // becomes ParagraphAlign(1). An unknown value leaves the alignment as it was.
                    for (int a = 0; a < int(std::size(kAlignments)); ++a)
                        if (value == QLatin1String(kAlignments[a]))
                            paragraph.alignment = ParagraphAlign(a);
                    if (value == u"end")
                        paragraph.alignment = ParagraphAlign::Right;
                }
                xml.skipCurrentElement();
            }
        } else if (name == u"r") {
            paragraph.runs.push_back(readRun(xml));
        } else if (name == u"hyperlink" || name == u"ins" || name == u"smartTag") {
            // Runs inside these wrappers are part of the paragraph's text.
            while (xml.readNextStartElement()) {
                // Only runs directly inside the wrapper are taken; a wrapper within a wrapper is
                // skipped with its text.
                if (xml.name() == u"r")
                    paragraph.runs.push_back(readRun(xml));
                else
                    xml.skipCurrentElement();
            }
        } else {
            // Among what is passed over here is w:del, so text deleted under change tracking does
            // not come back.
            xml.skipCurrentElement();
        }
    }
    return paragraph;
}

// The paragraphs of the body, in order; paragraphs inside tables are read too.
bool readBody(const QByteArray &bytes, WordDocument &document)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // Looks at every token instead of walking the children, which is how paragraphs in table
        // cells are found. readParagraph consumes its element to the end, so the scan resumes
        // after it.
        if (xml.isStartElement() && xml.name() == u"p" && xml.namespaceUri() == kWordNamespace)
            document.paragraphs.push_back(readParagraph(xml));
    }
    // Paragraphs read before an error stay in the document, so a caller must discard it when this
    // returns false.
    return !xml.hasError();
}

// Overwrites only what the styles really give; a missing or unusable name or size leaves the
// document's own default standing.
void readDefaultFont(const QByteArray &bytes, WordDocument &document)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"rPrDefault") {
            // For an empty rPrDefault this stops at its end tag, so the name checked next is not
            // rPr and nothing changes.
            xml.readNextStartElement();
            if (xml.name() != u"rPr")
                return;
            TextRun defaults;
            readRunProperties(xml, defaults);
            if (!defaults.fontName.isEmpty())
                document.defaultFontName = defaults.fontName;
            if (defaults.fontSize > 0)
                document.defaultFontSize = defaults.fontSize;
            return;
        }
    }
}

} // namespace

// Each paragraph ends with a newline, the last one too: "ab" and "c" give "ab\nc\n". A break
// inside a run looks the same as a paragraph's end.
QString WordDocument::plainText() const
{
    QString text;
    for (const Paragraph &paragraph : paragraphs) {
        for (const TextRun &run : paragraph.runs)
            text += run.text;
        text += QLatin1Char('\n');
    }
    return text;
}

// Holds one paragraph without runs, so the body gets an empty w:p and plainText gives a single
// newline.
WordDocument blankWordDocument()
{
    WordDocument document;
    document.paragraphs.push_back(Paragraph());
    return document;
}

FileResult writeWordDocument(const WordDocument &document, const QString &path)
{
    // The part names must agree with the content types and relationship targets above, so renaming
    // one means changing those too.
    return writeZipPackage(path, {{QStringLiteral("[Content_Types].xml"), kContentTypes},
                                  {QStringLiteral("_rels/.rels"), kPackageRelationships},
                                  {QStringLiteral("word/_rels/document.xml.rels"), kDocumentRelationships},
                                  {QStringLiteral("word/document.xml"), bodyXml(document)},
                                  {QStringLiteral("word/styles.xml"), stylesXml(document)}});
}

FileResult readWordDocument(const QString &path, WordDocument *document)
{
    *document = WordDocument();
    ZipPackage zip;
    if (const FileResult opened = openWordPackage(path, zip); !opened.ok())
        return opened;
    // Asked first so that a zip of another kind is reported as the wrong format and not as a
    // failed read.
    if (!zip.contains("word/document.xml"))
        return {FileError::WrongFormat, QStringLiteral("a zip package of no word-processing document")};
    QByteArray body;
    if (const FileResult read = zip.read("word/document.xml", &body); !read.ok())
        return read;
    // Parsed into a local document and moved out at the end, so after any failure the caller holds
    // an empty document, never half of one.
    WordDocument read;
    if (!readBody(body, read))
        return {FileError::Damaged, QStringLiteral("word/document.xml is not well-formed")};
    QByteArray styles;
    // Styles are optional: if they are missing or cannot be read, the text still opens with the
    // default font.
    if (zip.contains("word/styles.xml") && zip.read("word/styles.xml", &styles).ok())
        readDefaultFont(styles, read);
    *document = std::move(read);
    return {};
}

} // namespace kz::office
