// The strict reader of the packages' XML parts: any bytes are either read to
// their end or refused, never read past; what it reads is balanced (each end
// names the element its start opened), and checking the part gives the same
// verdict as reading it.
#include "fuzz/fuzz_support.h"
#include "platform/office/xml_scan.h"

#include <vector>

using namespace kz::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    XmlScan xml(bytes);
    std::vector<QByteArray> open;
    XmlScan::Token token;
    QByteArray text;
    while ((token = xml.next()) != XmlScan::Token::EndDocument && token != XmlScan::Token::Invalid) {
        if (token == XmlScan::Token::StartElement) {
            KZ_FUZZ_CHECK(!xml.qualifiedName().isEmpty() && xml.qualifiedName().endsWith(xml.localName()));
            open.push_back(xml.qualifiedName().toByteArray());
            xml.attribute("r");
            QByteArray storage;
            xml.attributeView("t", storage);
        } else if (token == XmlScan::Token::EndElement) {
            KZ_FUZZ_CHECK(!open.empty() && open.back() == xml.qualifiedName());
            open.pop_back();
        } else {
            KZ_FUZZ_CHECK(!open.empty());
            xml.appendText(text);
        }
    }
    KZ_FUZZ_CHECK(token == XmlScan::Token::Invalid || open.empty());
    KZ_FUZZ_CHECK(xml.next() == token);
    if (!XmlScan::declaresOtherEncoding(bytes))
        KZ_FUZZ_CHECK(checkXmlPart("part.xml", bytes).ok() == (token == XmlScan::Token::EndDocument));
    return 0;
}
