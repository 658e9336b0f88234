// The strict reader of the packages' XML parts. The whole part is checked for
// UTF-8 and for the control characters XML forbids before the first token;
// the markup is then read once, every name, quote, reference and end tag
// checked as it comes, so that a part cut anywhere or written wrongly ends in
// Invalid, never in a token read past the part's end.

#include "xml_scan.h"

#include "zip_package.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace kz::office {
namespace {

// The four blanks XML knows. Testing single bytes is enough, since in UTF-8 the bytes of a longer
// character are all 0x80 or above.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Of each byte: 1 when it may start a name, 2 when it may go on one.
struct NameBytes
{
    // The two bits are read apart: readName tests bit 1 for the first byte and takes any non-zero
    // kind for the following ones, which is why a start byte holds 3 and not 1.
    unsigned char kind[256] = {};
    constexpr NameBytes()
    {
        for (int c = 0; c < 256; ++c) {
            // Bytes from 0x80 up count as name bytes, so a name in another script is taken whole
            // without being decoded; the constructor has already checked that they form UTF-8.
            const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
            kind[c] = start ? 3 : (c >= '0' && c <= '9') || c == '-' || c == '.' ? 2 : 0;
        }
    }
};
constexpr NameBytes kNameBytes;

// The ranges leave out 0, the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF. As 0 is no XML
// character, referencedCharacter can use it to say "none".
bool isXmlChar(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The character a reference ("amp", "#10", "#x1F600") stands for; 0 when none.
uint referencedCharacter(QByteArrayView name)
{
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "apos")
        return '\'';
    if (name == "quot")
        return '"';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    // Only a small "x" marks hexadecimal. "#X41" is read as decimal and refused at its "X".
    const bool hex = name[1] == 'x';
    const QByteArrayView digits = name.sliced(hex ? 2 : 1);
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    uint code = 0;
    for (const char c : digits) {
        uint digit;
        if (c >= '0' && c <= '9')
            digit = uint(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = uint(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = uint(c - 'A' + 10);
        else
            return 0;
        code = code * (hex ? 16 : 10) + digit;
        // Tested after each digit, so the value before the test is at most 0x10FFFF * 16 + 15,
        // which a uint holds; a long number is refused before it could wrap round to a valid
        // character.
        if (code > 0x10FFFF)
            return 0;
    }
    // A well-written number may still name no character: "#0" and "#xD800" come out as 0, just as
    // an unknown name does.
    return isXmlChar(code) ? code : 0;
}

// Writes one to four bytes by the size of the code: 0x20AC takes the third branch and gives E2 82
// AC. The code must have passed isXmlChar, as there is no check here for surrogates or for values
// above 0x10FFFF.
void appendUtf8(QByteArray &out, uint code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// `text` with its references replaced (they were checked when read); in an
// attribute value each blank reads as a space, in content CR LF reads as LF.
void appendDecoded(QByteArray &out, QByteArrayView text, bool attribute)
{
    // Copies whole runs up to the next byte that needs replacing, then handles that byte and moves
    // `at` behind it. A plain space in an attribute value also ends a run, and is written back as
    // a space.
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype stop = at;
        while (stop < text.size() && text[stop] != '&' && text[stop] != '\r' && !(attribute && isBlank(text[stop])))
            ++stop;
        out.append(text.sliced(at, stop - at));
        if (stop == text.size())
            break;
        const char c = text[stop];
        if (c == '&') {
            // Relies on checkReferences having accepted this text: without it the semicolon could
            // be missing, and the slice below would get a negative length.
            const qsizetype semicolon = text.indexOf(';', stop);
            // The replaced character goes straight to `out` and is not looked at again. So "&#9;"
            // stays a tab in an attribute value, "&#13;" stays a CR in content, and "&amp;lt;"
            // gives the text "&lt;" rather than "<".
            appendUtf8(out, referencedCharacter(text.sliced(stop + 1, semicolon - stop - 1)));
            at = semicolon + 1;
        } else if (attribute) {
            out += ' ';
            // CR LF counts as one line end and gives one space, not two: "a\r\nb" reads as "a b".
            at = stop + (c == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
        } else {
            out += '\n';
            // A CR alone also reads as LF; when an LF follows, both bytes are passed over for the
            // one written.
            at = stop + (stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
        }
    }
}

} // namespace

// Only a view is kept, so the part's bytes must outlive the scan and every name or value taken
// from it. A refusal found here is not reported at once: it is stored by fail(), and the first
// next() returns Invalid.
XmlScan::XmlScan(QByteArrayView bytes) : m_bytes(bytes)
{
    // The byte order mark is stepped over, not cut off, so positions still count from the part's
    // real start; the check for a misplaced XML declaration in next() depends on that.
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        m_at = 3;
    if (!m_bytes.isValidUtf8()) {
        fail(QStringLiteral("not UTF-8"));
        return;
    }
    // Block by block, without a branch per byte, then the byte in the block.
    const unsigned char *data = reinterpret_cast<const unsigned char *>(m_bytes.data());
    for (qsizetype block = 0; block < m_bytes.size(); block += 4096) {
        const qsizetype end = std::min(m_bytes.size(), block + 4096);
        unsigned char control = 0;
        // The single "&" evaluates every comparison instead of jumping, and "|=" gathers the
        // results, so `control` ends as 1 when at least one byte of the block is forbidden.
        for (qsizetype i = block; i < end; ++i)
            control |= (data[i] < 0x20) & (data[i] != '\t') & (data[i] != '\n') & (data[i] != '\r');
        if (!control)
            continue;
        for (qsizetype i = block; i < end; ++i)
            if (data[i] < 0x20 && data[i] != '\t' && data[i] != '\n' && data[i] != '\r') {
                // Set before fail(), which would otherwise record m_at, still at the start of the
                // part. For "<a>", a line feed and a 0x01 byte this is 4, and lineNumber() gives
                // 2.
                m_failedAt = i;
                fail(QStringLiteral("a control character (%1)").arg(int(data[i])));
                return;
            }
    }
}

// Keeps the first reason and position only; a later call changes neither. It returns Invalid so
// that next() can refuse and return in one statement. Once m_failed is set there is no way back:
// next() gives Invalid from then on.
XmlScan::Token XmlScan::fail(const QString &why)
{
    if (!m_failed) {
        m_failed = true;
        m_error = why;
        if (m_failedAt < 0)
            m_failedAt = m_at;
    }
    return Token::Invalid;
}

// Counts the line feeds from the start of the part at each call, so it suits an error message
// rather than a call for each token. Before a failure it gives the line the reading has reached,
// which is behind the last token.
int XmlScan::lineNumber() const
{
    const qsizetype end = std::min(m_failed ? m_failedAt : m_at, m_bytes.size());
    return int(std::count(m_bytes.begin(), m_bytes.begin() + end, '\n')) + 1;
}

QByteArray XmlScan::attribute(QByteArrayView local, bool *present) const
{
    QByteArray storage;
    const QByteArrayView value = attributeView(local, storage, present);
    // The same data pointer means attributeView decoded into `storage`, which can then be returned
    // as it is. Otherwise the value points into the part, or is absent, and is copied out.
    return value.data() == storage.constData() ? storage : value.toByteArray();
}

// The first attribute in written order with that local name wins, so "x:v" and "v" both answer to
// "v". The view returned points into the part or into `storage`; in the second case it holds only
// until `storage` is next changed.
QByteArrayView XmlScan::attributeView(QByteArrayView local, QByteArray &storage, bool *present) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.local.size() == local.size()
            && std::memcmp(attribute.local.data(), local.data(), size_t(local.size())) == 0) {
            if (present)
                *present = true;
            // A plain space needs no replacing; a reference, tab, LF or CR does, and one of them
            // is enough to decode the whole value.
            for (const char c : attribute.rawValue)
                if (c == '&' || (c != ' ' && isBlank(c))) {
                    // Emptied by resize rather than clear so that its memory can be used again
                    // when the caller passes the same `storage` for many attributes.
                    storage.resize(0);
                    appendDecoded(storage, attribute.rawValue, true);
                    return storage;
                }
            return attribute.rawValue;
        }
    }
    if (present)
        *present = false;
    // An absent attribute and one written as x='' both come back empty; only `present` tells them
    // apart.
    return {};
}

// Meant to be called after a Characters token and before the next call of next(), which resets
// m_cdata. Nothing is cleared here, so texts split by a comment or a CDATA section can be gathered
// in one `out`.
void XmlScan::appendText(QByteArray &out) const
{
    // m_cdata is tested because references mean nothing in a CDATA section: "&lt;" there stays
    // four characters. m_textAsWritten still describes the last ordinary text at that moment, so
    // it cannot answer for a CDATA section.
    if (m_cdata || m_textAsWritten)
        out.append(m_text);
    else
        appendDecoded(out, m_text, false);
}

inline void XmlScan::skipBlanks()
{
    while (m_at < m_bytes.size() && isBlank(m_bytes[m_at]))
        ++m_at;
}

// On failure neither m_at nor the outputs are touched, so the error is reported where the name
// should have begun.
inline bool XmlScan::readName(QByteArrayView *name, QByteArrayView *local)
{
    const char *data = m_bytes.data();
    const qsizetype size = m_bytes.size();
    qsizetype at = m_at;
    if (at >= size || !(kNameBytes.kind[uchar(data[at])] & 1))
        return false;
    // Start of the local part, moved behind each colon met: "x:b" gives "b", "a:b:c" gives "c",
    // and a name without a colon is its own local name.
    qsizetype afterColon = at;
    if (data[at] == ':')
        afterColon = at + 1;
    ++at;
    while (at < size && kNameBytes.kind[uchar(data[at])]) {
        if (data[at] == ':')
            afterColon = at + 1;
        ++at;
    }
    *name = QByteArrayView(data + m_at, at - m_at);
    if (local)
        *local = QByteArrayView(data + afterColon, at - afterColon);
    m_at = at;
    return true;
}

// Whether every "&" of the text starts a reference to a character.
bool XmlScan::checkReferences(QByteArrayView text)
{
    if (!std::memchr(text.data(), '&', size_t(text.size())))
        return true;
    for (qsizetype at = text.indexOf('&'); at >= 0; at = text.indexOf('&', at + 1)) {
        const qsizetype semicolon = text.indexOf(';', at);
        // The longest reference accepted, such as "&#x0010FFFF;", has its semicolon 11 bytes after
        // the "&", so the limit of 12 refuses no good one.
        if (semicolon < 0 || semicolon - at > 12 || referencedCharacter(text.sliced(at + 1, semicolon - at - 1)) == 0) {
            // m_at still stands at the start of the text or value, so the line reported is the one
            // where that begins.
            fail(QStringLiteral("an undefined entity or a bad reference"));
            return false;
        }
    }
    return true;
}

// Reads on from m_at until one token is complete. Comments, processing instructions and blanks
// outside the document's element give no token and only continue the loop. m_open holds the names
// of the elements not yet ended, as views into the part.
XmlScan::Token XmlScan::next()
{
    if (m_failed)
        return Token::Invalid;
    if (m_ended)
        return Token::EndDocument;
    // Without this reset, an ordinary text after a CDATA section would be appended with its
    // references unreplaced.
    m_cdata = false;
    // The second half of "<b/>": no byte is read. m_name and m_local still hold the names from the
    // start, and the entry pushed for the element is taken off here.
    if (m_closeNext) {
        m_closeNext = false;
        m_attributes.clear();
        m_open.pop_back();
        return Token::EndElement;
    }
    const char *data = m_bytes.data();
    const qsizetype size = m_bytes.size();
    for (;;) {
        if (m_at >= size) {
            // The end is good only after a document element whose every tag was closed. An empty
            // part, or one of blanks alone, fails on m_rootSeen; a cut one fails on m_open.
            if (!m_open.empty() || !m_rootSeen)
                return fail(QStringLiteral("premature end of document"));
            m_ended = true;
            return Token::EndDocument;
        }
        if (data[m_at] != '<') {
            // The text up to the next tag, in one pass (most are a few bytes),
            // noting the references and ">" it holds.
            qsizetype end = m_at;
            bool reference = false, greater = false, carriageReturn = false;
            for (; end < size && data[end] != '<'; ++end) {
                reference |= data[end] == '&';
                greater |= data[end] == '>';
                carriageReturn |= data[end] == '\r';
            }
            const QByteArrayView text = m_bytes.sliced(m_at, end - m_at);
            if (m_open.empty()) {
                for (const char c : text)
                    if (!isBlank(c))
                        return fail(QStringLiteral("text outside the document's element"));
                m_at = end;
                continue;
            }
            if (reference && !checkReferences(text))
                return Token::Invalid;
            if (greater && text.indexOf("]]>") >= 0)
                return fail(QStringLiteral("\"]]>\" in a text"));
            m_text = text;
            // Lets appendText copy the text in one piece instead of searching it again for
            // something to replace.
            m_textAsWritten = !reference && !carriageReturn;
            m_at = end;
            return Token::Characters;
        }
        const QByteArrayView rest = m_bytes.sliced(m_at);
        // Zero stands for "no byte follows"; it cannot come from the part, since the constructor
        // refused control characters. A lone "<" at the end thus falls through to the start tag,
        // where readName finds nothing.
        const char second = rest.size() > 1 ? rest[1] : '\0';
        if (second == '/') {
            m_at += 2;
            QByteArrayView name, local;
            if (!readName(&name, &local))
                return fail(QStringLiteral("an end tag without a name"));
            skipBlanks();
            if (m_at >= size || data[m_at] != '>')
                return fail(QStringLiteral("an end tag not closed"));
            ++m_at;
            // Compared as written, prefix included, so "</y:a>" does not end "<x:a>".
            if (m_open.empty() || m_open.back().size() != name.size()
                || std::memcmp(m_open.back().data(), name.data(), size_t(name.size())) != 0)
                return fail(QStringLiteral("an end tag that matches no start tag"));
            m_open.pop_back();
            m_name = name;
            m_local = local;
            // After an end tag attribute() finds nothing, rather than the values of an earlier
            // element.
            m_attributes.clear();
            return Token::EndElement;
        }
        if (second == '?') {
            const qsizetype end = rest.indexOf("?>");
            if (end < 0)
                return fail(QStringLiteral("a processing instruction not closed"));
            m_at += 2;
            QByteArrayView target;
            if (!readName(&target, nullptr))
                return fail(QStringLiteral("a processing instruction without a target"));
            const bool declaration = target.compare("xml", Qt::CaseInsensitive) == 0;
            // m_at is now behind "<?xml", so m_at - 5 is where its "<" stood: 0, or 3 after a byte
            // order mark. One blank before the declaration makes it 1 and refuses the part, as
            // does another casing such as "<?XML".
            if (declaration && (m_at - 5 != (m_bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0) || target != "xml"))
                return fail(QStringLiteral("an XML declaration out of place"));
            // Goes back to the "<" and then past the "?>" found from there. For "<?pi data?>" at
            // 0, m_at is 4, the target 2 long and `end` 9, which gives 11, the length of the
            // instruction.
            m_at = m_at - 2 - target.size() + end + 2;
            continue;
        }
        if (second == '!' && rest.startsWith("<!--")) {
            // Searched from 4 so that the opening dashes cannot serve as closing ones. XML allows
            // no "--" inside a comment, so the first one found must be followed by ">".
            const qsizetype end = rest.indexOf("--", 4);
            if (end < 0 || rest.size() < end + 3 || rest[end + 2] != '>')
                return fail(QStringLiteral("a comment not closed"));
            m_at += end + 3;
            continue;
        }
        if (second == '!' && rest.startsWith("<![CDATA[")) {
            if (m_open.empty())
                return fail(QStringLiteral("a CDATA section outside the document's element"));
            // 9 is the length of "<![CDATA[". The text handed out lies between that and the first
            // "]]>".
            const qsizetype end = rest.indexOf("]]>", 9);
            if (end < 0)
                return fail(QStringLiteral("a CDATA section not closed"));
            m_text = rest.sliced(9, end - 9);
            m_cdata = true;
            m_at += end + 3;
            return Token::Characters;
        }
        // Comments and CDATA sections were handled above, so whatever else starts with "<!" is
        // refused. With no declaration ever read, the five names in referencedCharacter are the
        // only entities there can be.
        if (second == '!')
            return fail(rest.startsWith("<!DOCTYPE") ? QStringLiteral("a document type declaration")
                                                     : QStringLiteral("a declaration out of place"));
        // A start tag.
        ++m_at;
        QByteArrayView name, local;
        if (!readName(&name, &local))
            return fail(QStringLiteral("a tag without a name"));
        if (m_open.empty() && m_rootSeen)
            return fail(QStringLiteral("a second document element"));
        m_attributes.clear();
        for (;;) {
            const qsizetype before = m_at;
            skipBlanks();
            if (m_at >= size)
                return fail(QStringLiteral("a start tag not closed"));
            if (data[m_at] == '>') {
                ++m_at;
                break;
            }
            if (data[m_at] == '/') {
                if (m_at + 1 >= size || data[m_at + 1] != '>')
                    return fail(QStringLiteral("a start tag not closed"));
                m_at += 2;
                m_closeNext = true;
                break;
            }
            // Nothing was skipped since the name or the last value, and the tag does not end here:
            // in "<a x='1'y='2'/>" this stops at the "y".
            if (m_at == before)
                return fail(QStringLiteral("attributes not separated"));
            Attribute attribute;
            if (!readName(&attribute.name, &attribute.local))
                return fail(QStringLiteral("an attribute without a name"));
            skipBlanks();
            if (m_at >= size || data[m_at] != '=')
                return fail(QStringLiteral("an attribute without a value"));
            ++m_at;
            skipBlanks();
            if (m_at >= size || (data[m_at] != '"' && data[m_at] != '\''))
                return fail(QStringLiteral("an attribute value not quoted"));
            // The value up to its closing quote, in one pass: most are a few
            // bytes, without a reference.
            const char quote = data[m_at++];
            qsizetype end = m_at;
            bool reference = false;
            for (; end < size && data[end] != quote; ++end) {
                // XML wants "&lt;" here. This also stops a value with a forgotten closing quote at
                // the next tag.
                if (data[end] == '<')
                    return fail(QStringLiteral("\"<\" in an attribute value"));
                reference |= data[end] == '&';
            }
            if (end >= size)
                return fail(QStringLiteral("an attribute value not closed"));
            attribute.rawValue = m_bytes.sliced(m_at, end - m_at);
            if (reference && !checkReferences(attribute.rawValue))
                return Token::Invalid;
            for (const Attribute &other : m_attributes)
                if (other.name.size() == attribute.name.size()
                    && std::memcmp(other.name.data(), attribute.name.data(), size_t(other.name.size())) == 0)
                    return fail(QStringLiteral("an attribute given twice"));
            m_attributes.push_back(attribute);
            m_at = end + 1;
        }
        // Counted before the push: with 4096 elements open, the next one is refused, even when it
        // is empty.
        if (m_open.size() >= size_t(kMaxXmlDepth))
            return fail(QStringLiteral("elements nested too deep"));
        // An empty element is pushed as well; the next call takes it off again through
        // m_closeNext.
        m_open.push_back(name);
        m_rootSeen = true;
        m_name = name;
        m_local = local;
        return Token::StartElement;
    }
}

bool XmlScan::declaresOtherEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (!bytes.startsWith("<?xml"))
        return false;
    const qsizetype end = bytes.indexOf("?>");
    // Only the declaration is searched, so the word "encoding" further down the part is not taken
    // for one.
    const QByteArrayView declaration = bytes.first(end < 0 ? bytes.size() : end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return false;
    // 8 is the length of "encoding"; whatever stands between it and the opening quote is passed
    // over. A declaration without a complete quoted value answers false, which leaves the part to
    // XmlScan.
    qsizetype quote = at + 8;
    while (quote < declaration.size() && declaration[quote] != '"' && declaration[quote] != '\'')
        ++quote;
    if (quote >= declaration.size())
        return false;
    const qsizetype close = declaration.indexOf(declaration[quote], quote + 1);
    if (close < 0)
        return false;
    const QByteArrayView encoding = declaration.sliced(quote + 1, close - quote - 1);
    return encoding.compare("UTF-8", Qt::CaseInsensitive) != 0 && encoding.compare("UTF8", Qt::CaseInsensitive) != 0;
}

FileResult checkXmlPart(const QByteArray &name, const QByteArray &bytes)
{
    if (XmlScan::declaresOtherEncoding(bytes)) {
        QXmlStreamReader xml(bytes);
        // QXmlStreamReader also reports atEnd() after an error, so the loop ends for a malformed
        // part too; hasError() then tells the two ends apart.
        while (!xml.atEnd())
            xml.readNext();
        if (!xml.hasError())
            return {};
        return {FileError::Damaged, QStringLiteral("part %1 is no well-formed XML: %2 (line %3)")
                                        .arg(QString::fromUtf8(name), xml.errorString())
                                        .arg(xml.lineNumber())};
    }
    XmlScan xml(bytes);
    XmlScan::Token token;
    // Both final tokens repeat for ever, so the loop has to stop at either of them.
    do
        token = xml.next();
    while (token != XmlScan::Token::EndDocument && token != XmlScan::Token::Invalid);
    return token == XmlScan::Token::EndDocument ? FileResult() : refusedPart(name, xml);
}

// Expects an `xml` that has returned Invalid; before that there is no reason to quote, and the
// line is merely the one reached.
FileResult refusedPart(const QByteArray &name, const XmlScan &xml)
{
    return {FileError::Damaged, QStringLiteral("part %1 is no well-formed XML: %2 (line %3)")
                                    .arg(QString::fromUtf8(name), xml.errorString())
                                    .arg(xml.lineNumber())};
}

FileResult checkXmlParts(const ZipPackage &zip, const std::vector<QByteArray> &readElsewhere)
{
    for (const QByteArray &name : zip.entryNames()) {
        const QByteArray lower = name.toLower();
        // The ending is compared without regard to case, but `readElsewhere` must hold the name
        // exactly as the package spells it.
        if ((!lower.endsWith(".xml") && !lower.endsWith(".rels"))
            || std::find(readElsewhere.begin(), readElsewhere.end(), name) != readElsewhere.end())
            continue;
        // One part is held at a time and released before the next is read. The first part that
        // cannot be read or is refused ends the check with its own result.
        QByteArray bytes;
        if (const FileResult read = zip.read(name.constData(), &bytes); !read.ok())
            return read;
        if (const FileResult checked = checkXmlPart(name, bytes); !checked.ok())
            return checked;
    }
    return {};
}

} // namespace kz::office
