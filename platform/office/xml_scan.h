#pragma once
// Private to the office layer: a strict, fast reader of the XML parts of the
// .xlsx and .ods packages, over the bytes of one part held whole. It refuses
// what is not one well-formed UTF-8 document as it reads it, and more than
// the parts of a spreadsheet ever hold: a document type declaration (and so
// any entity of its own), elements nested deeper than kMaxXmlDepth. The
// names and values it hands out point into the part's bytes; texts and
// attribute values are given with their references replaced.

#include "spreadsheet_files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace kz::office {

inline constexpr int kMaxXmlDepth = 4096;

class XmlScan
{
public:
    enum class Token { StartElement, EndElement, Characters, EndDocument, Invalid };

    explicit XmlScan(QByteArrayView bytes);

    // The next token; after EndDocument or Invalid, the same again.
    Token next();

    // Of the element started or ended: its name as written, and without its prefix.
    QByteArrayView qualifiedName() const { return m_name; }
    QByteArrayView localName() const { return m_local; }
    // Of the element started: the attribute of that local name (whatever its
    // prefix), its value with references replaced; empty when absent.
    QByteArray attribute(QByteArrayView local, bool *present = nullptr) const;
    // The same as it is written, when it holds no reference nor blank to
    // replace (the common case, without a copy); else replaced into `storage`.
    QByteArrayView attributeView(QByteArrayView local, QByteArray &storage, bool *present = nullptr) const;
    // Of the characters read: their text with references replaced (and CR LF
    // read as LF), appended to `out`.
    void appendText(QByteArray &out) const;

    // Why the part was refused, and at which line.
    QString errorString() const { return m_error; }
    int lineNumber() const;

    // Whether the bytes declare another encoding than UTF-8 (or start with a
    // UTF-16 mark): those parts are left to a decoding reader.
    static bool declaresOtherEncoding(QByteArrayView bytes);

private:
    struct Attribute
    {
        QByteArrayView name, local, rawValue;
    };

    Token fail(const QString &why);
    [[gnu::always_inline]] bool readName(QByteArrayView *name, QByteArrayView *local);
    bool checkReferences(QByteArrayView text);
    [[gnu::always_inline]] void skipBlanks();

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    qsizetype m_failedAt = -1;
    QByteArrayView m_name, m_local, m_text;
    bool m_cdata = false;
    bool m_textAsWritten = false; // the text holds no reference nor CR to replace
    bool m_closeNext = false;   // the element started was empty: it ends at once
    bool m_rootSeen = false;
    bool m_failed = false, m_ended = false;
    std::vector<QByteArrayView> m_open;
    std::vector<Attribute> m_attributes;
    QString m_error;
};

// Whether the part `name` holds one well-formed document, read as XmlScan does
// (or by a decoding reader when it declares another encoding than UTF-8).
FileResult checkXmlPart(const QByteArray &name, const QByteArray &bytes);
// The refusal of the part `name` that `xml` found no well-formed document.
FileResult refusedPart(const QByteArray &name, const XmlScan &xml);

class ZipPackage;
// Whether every XML part of the package (".xml" and ".rels" entries) but those
// `readElsewhere` names is well-formed.
FileResult checkXmlParts(const ZipPackage &zip, const std::vector<QByteArray> &readElsewhere = {});

} // namespace kz::office
