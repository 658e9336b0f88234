// The strict reader of the packages' XML parts: what it refuses, what it
// lets through, and the names, values and texts it hands out.

#include "xml_scan.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kz::office;

namespace {

// Whether Qt's own reader finds the document well-formed.
bool wellFormedForQt(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

} // namespace

// Every document the parts are refused for, and those they read. Each one
// refused that Qt's reader refuses too is refused here; a document type
// declaration (and the entities it could declare) and a nesting no
// spreadsheet has are refused beyond it.
TEST(XmlScan, WhatIsRefusedAndWhatReads)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool reads;
        bool beyondQt = false;   // refused here, read by Qt's reader
    } cases[] = {
        {"an empty element", "<a/>", true},
        {"mark, declaration, comment, instruction, CDATA and references",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note --><a x='1' y=\"&lt;&#65;\"><?pi data?>"
         "<![CDATA[<raw>&]]>t&amp;&#x20AC;</a>\n<!-- after -->",
         true},
        {"prefixed names", "<x:a xmlns:x='u'><x:b x:c='1'/></x:a>", true},
        {"another encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9t\xE9</a>", true},
        {"nested as deep as allowed", nested(kMaxXmlDepth), true},
        {"nothing", "", false},
        {"only blanks", "  \n", false},
        {"cut in an element", "<a><b/>", false},
        {"cut in a tag", "<a><b x='1'", false},
        {"cut in a value", "<a><b x='1", false},
        {"cut in a comment", "<a><!-- x", false},
        {"cut in a CDATA section", "<a><![CDATA[x", false},
        {"an end tag of another element", "<a><b></a></b>", false},
        {"an end tag too many", "<a></a></a>", false},
        {"a value not quoted", "<a x=1/>", false},
        {"an attribute without value", "<a x/>", false},
        {"an attribute given twice", "<a x='1' x='2'/>", false},
        {"attributes not separated", "<a x='1'y='2'/>", false},
        {"\"<\" in a value", "<a x='<'/>", false},
        {"an undefined entity", "<a>&nbsp;</a>", false},
        {"a bare ampersand", "<a>fish & chips</a>", false},
        {"a reference to no character", "<a>&#0;</a>", false},
        {"a reference to a surrogate", "<a>&#xD800;</a>", false},
        {"a control character", "<a>\x01</a>", false},
        {"bytes that are no UTF-8", "<a>\xC3</a>", false},
        {"two document elements", "<a/><b/>", false},
        {"text before the document element", "t<a/>", false},
        {"a name starting with a digit", "<1a/>", false},
        {"\"--\" in a comment", "<a><!-- x -- y --></a>", false},
        {"CDATA outside the document element", "<![CDATA[x]]><a/>", false},
        {"a declaration after a blank", " <?xml version='1.0'?><a/>", false},
        {"\"]]>\" in a text", "<a>]]></a>", false},
        {"a document type declaration", "<!DOCTYPE a><a/>", false, true},
        {"an entity declared", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", false, true},
        {"entities declared over and over",
         "<!DOCTYPE a [<!ENTITY a 'aaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]><a>&b;&b;&b;</a>", false, true},
        {"nested deeper than allowed", nested(kMaxXmlDepth + 1), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FileResult result = checkXmlPart("part.xml", c.bytes);
        EXPECT_EQ(result.ok(), c.reads) << result.detail.toStdString();
        if (!c.reads) {
            EXPECT_EQ(result.error, FileError::Damaged);
            EXPECT_TRUE(result.detail.contains(QStringLiteral("part.xml"))) << result.detail.toStdString();
        }
        if (c.reads || !c.beyondQt) {
            EXPECT_EQ(wellFormedForQt(c.bytes), c.reads);
        }
    }
}

// Names with and without their prefix, attribute values and texts with their
// references replaced (blanks written in a value read as spaces, CR LF of a
// text as LF), an empty element as a start and an end.
TEST(XmlScan, TokensGiveNamesValuesAndTexts)
{
    XmlScan xml("<?xml version=\"1.0\"?><x:a xmlns:x='u' x:v=\"1&amp;2&#9;3\t4\" w='plain'>l1\r\nl2&#13;<b/><![CDATA[&lt;]]></x:a>");
    ASSERT_EQ(xml.next(), XmlScan::Token::StartElement);
    EXPECT_EQ(xml.qualifiedName(), "x:a");
    EXPECT_EQ(xml.localName(), "a");
    EXPECT_EQ(xml.attribute("v"), "1&2\t3 4");
    EXPECT_EQ(xml.attribute("w"), "plain");
    bool present = true;
    EXPECT_EQ(xml.attribute("missing", &present), QByteArray());
    EXPECT_FALSE(present);
    ASSERT_EQ(xml.next(), XmlScan::Token::Characters);
    QByteArray text;
    xml.appendText(text);
    EXPECT_EQ(text, "l1\nl2\r");
    ASSERT_EQ(xml.next(), XmlScan::Token::StartElement);
    EXPECT_EQ(xml.localName(), "b");
    ASSERT_EQ(xml.next(), XmlScan::Token::EndElement);
    EXPECT_EQ(xml.localName(), "b");
    ASSERT_EQ(xml.next(), XmlScan::Token::Characters);
    text.clear();
    xml.appendText(text);
    EXPECT_EQ(text, "&lt;");
    ASSERT_EQ(xml.next(), XmlScan::Token::EndElement);
    EXPECT_EQ(xml.qualifiedName(), "x:a");
    EXPECT_EQ(xml.next(), XmlScan::Token::EndDocument);
    EXPECT_EQ(xml.next(), XmlScan::Token::EndDocument);
}
