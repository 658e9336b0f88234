// The .docx package edited in place. The XML parts that are edited are read
// into a small element tree that keeps everything the file holds: qualified
// names and attributes as written (namespace declarations included, so the
// prefixes of other vocabularies survive), text with its white space,
// comments and processing instructions. Parts never edited are not parsed.

#include "word_package.h"

#include "rich_text.h"
#include "zip_package.h"

#include <QFile>
#include <QSet>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <unordered_map>

namespace kz::office {
namespace {

// Opens a .docx package, lets its blocks, tables, bookmarks, fields and styles be changed in
// memory, and writes it back. Opening loads the entries as raw bytes and parses the body into a
// tree; styles and settings are parsed on first need. Public methods address blocks by index,
// counting the body's element children from 0 through a cached list, so code that changes the
// body's own children must call bodyChanged. Saving serialises the body, plus styles or settings
// when their changed flag is set, and copies the other parts as read.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

// One node of the tree, owning its children by value. A pointer to a child therefore holds until
// its parent's vector grows, shrinks or is replaced. The root of a parsed part is an unnamed
// holder whose children are the top-level nodes, so the part's real root element is one level
// down.
struct XmlNode
{
    enum class Kind : quint8 { Element, Text, Comment, Instruction };
    Kind kind = Kind::Element;
    QString name;                                    // qualified; the target of an instruction
    std::vector<std::pair<QString, QString>> attributes;
    QString text;                                    // text, comment, instruction data
    std::vector<XmlNode> children;

    static XmlNode element(const QString &name, std::vector<std::pair<QString, QString>> attributes = {},
                           std::vector<XmlNode> children = {})
    {
        XmlNode node;
        node.name = name;
        node.attributes = std::move(attributes);
        node.children = std::move(children);
        return node;
    }
    static XmlNode textNode(const QString &text)
    {
        XmlNode node;
        node.kind = Kind::Text;
        node.text = text;
        return node;
    }
    bool is(QStringView qualified) const { return kind == Kind::Element && name == qualified; }
    // Gives an empty string both for a missing attribute and for one with an empty value; callers
    // treat the two alike.
    QString attribute(QStringView qualified) const
    {
        for (const auto &[key, value] : attributes)
            if (key == qualified)
                return value;
        return {};
    }
    // Replaces the value in place, so the attribute keeps its position, or appends it. A name thus
    // stays single, which well-formed XML requires.
    void setAttribute(const QString &qualified, const QString &value)
    {
        for (auto &[key, old] : attributes)
            if (key == qualified) {
                old = value;
                return;
            }
        attributes.emplace_back(qualified, value);
    }
    // Looks at direct children and gives the first match. The pointer must be taken again after an
    // insertion into this node's children.
    XmlNode *child(QStringView qualified)
    {
        for (XmlNode &c : children)
            if (c.is(qualified))
                return &c;
        return nullptr;
    }
    // The search changes nothing, so the const form can share the code of the other one.
    const XmlNode *child(QStringView qualified) const { return const_cast<XmlNode *>(this)->child(qualified); }
};

// The names and attribute values of a part, each text kept once: a long
// document repeats a few dozen of them hundreds of thousands of times, and
// shared texts cost no allocation to make or to free.
class TextPool
{
public:
    // Gives the stored copy of a text, adding it on first sight. The reference is meant to be
    // copied at once; QString copies share their characters, so a name seen a thousand times takes
    // its storage once.
    const QString &operator()(QStringView text)
    {
        const auto found = m_texts.find(text);
        if (found != m_texts.end())
            return found->second;
        QString kept = text.toString();
        // The key views the characters and does not own them. Moving the QString into the map
        // hands over the same buffer, so the view stays good as long as the entry lives, and
        // entries are not removed or changed.
        const QStringView key(kept); // the kept text's own characters, shared by the value
        return m_texts.emplace(key, std::move(kept)).first->second;
    }

private:
    struct Hash
    {
        size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    std::unordered_map<QStringView, QString, Hash> m_texts;
};

// Fills `root` with the top-level nodes and tells whether the bytes were well-formed. On an error
// `root` holds what was read up to there, so callers must not use it after false. The XML
// declaration and a document type are not kept; serialise writes its own declaration.
bool parseXml(const QByteArray &bytes, XmlNode &root)
{
    QXmlStreamReader xml(bytes);
    // Prefixes are then left unresolved, and names such as w:p can be compared and written back as
    // they stand.
    xml.setNamespaceProcessing(false);
    // The path of open elements, the holder at the bottom. Each start tag pushes a node and each
    // end tag pops it, so the back is where the next content belongs.
    std::vector<XmlNode *> open{&root};
    root = XmlNode();
    TextPool pool;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlNode node = XmlNode::element(pool(xml.qualifiedName()));
            // Declarations the reader reports apart from the attributes become plain xmlns
            // attributes again, since the tree has no other place for them and the prefixes would
            // be undeclared on writing. An empty prefix stands for the default namespace.
            for (const QXmlStreamNamespaceDeclaration &ns : xml.namespaceDeclarations())
                node.attributes.emplace_back(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                                   : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                             ns.namespaceUri().toString());
            const QXmlStreamAttributes attributes = xml.attributes();
            node.attributes.reserve(node.attributes.size() + size_t(attributes.size()));
            for (const QXmlStreamAttribute &a : attributes)
                node.attributes.emplace_back(pool(a.qualifiedName()), pool(a.value()));
            open.back()->children.push_back(std::move(node));
            // The pointer goes into the parent's vector. It holds while this element is open,
            // because new content goes to the innermost element and the parent gets no further
            // child until this one is popped.
            open.push_back(&open.back()->children.back());
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text directly in the holder is the white space around the root element; it is
            // dropped, as text has no place there. Inside elements even pure white space is kept.
            if (open.size() > 1)
                open.back()->children.push_back(XmlNode::textNode(xml.text().toString()));
            break;
        case QXmlStreamReader::Comment: {
            XmlNode node;
            node.kind = XmlNode::Kind::Comment;
            node.text = xml.text().toString();
            open.back()->children.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            XmlNode node;
            node.kind = XmlNode::Kind::Instruction;
            node.name = xml.processingInstructionTarget().toString();
            node.text = xml.processingInstructionData().toString();
            open.back()->children.push_back(std::move(node));
            break;
        }
        default:
            break;
        }
    }
    // An input that gave no top-level node counts as a failure, so callers can rely on at least
    // one child under the holder.
    return !xml.hasError() && root.children.size() >= 1;
}

// Writes a node and what is under it, in tree order. The recursion goes as deep as the elements
// are nested.
void writeNode(QXmlStreamWriter &xml, const XmlNode &node)
{
    switch (node.kind) {
    case XmlNode::Kind::Text:
        xml.writeCharacters(node.text);
        return;
    case XmlNode::Kind::Comment:
        xml.writeComment(node.text);
        return;
    case XmlNode::Kind::Instruction:
        xml.writeProcessingInstruction(node.name, node.text);
        return;
    case XmlNode::Kind::Element:
        break;
    }
    // An element without children is written as an empty tag and must get no end tag, which is why
    // the end of the function is left early for it. Attributes have to follow the opening call
    // directly, before any content.
    if (node.children.empty())
        xml.writeEmptyElement(node.name);
    else
        xml.writeStartElement(node.name);
    for (const auto &[key, value] : node.attributes)
        xml.writeAttribute(key, value);
    if (node.children.empty())
        return;
    for (const XmlNode &child : node.children)
        writeNode(xml, child);
    xml.writeEndElement();
}

// Writes the holder's children, not the holder itself. The declaration is put in by hand so that
// it carries standalone="yes", and parseXml drops the one it reads, so a round trip does not give
// two.
QByteArray serialise(const XmlNode &root)
{
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    QXmlStreamWriter xml(&bytes);
    for (const XmlNode &child : root.children)
        writeNode(xml, child);
    return bytes;
}

// Runs of text: "\n" and "\t" become breaks and tabs.
std::vector<XmlNode> textContent(const QString &text)
{
    // For "a\tb\nc" the result is w:t, w:tab, w:t, w:br, w:t. Text gathers in `pending` until a
    // tab, a break or the end, so a stretch without either stays in one w:t.
    std::vector<XmlNode> content;
    QString pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        // Without xml:space="preserve" a reader may trim spaces at the ends of the text, and words
        // in neighbouring runs would join.
        content.push_back(XmlNode::element(QStringLiteral("w:t"), {{QStringLiteral("xml:space"), QStringLiteral("preserve")}},
                                           {XmlNode::textNode(pending)}));
        pending.clear();
    };
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            flush();
            content.push_back(XmlNode::element(c == QLatin1Char('\n') ? QStringLiteral("w:br") : QStringLiteral("w:tab")));
        } else if (c.unicode() >= 0x20) {
            // Other control characters are dropped, since XML 1.0 does not allow them and one
            // would make the whole part unreadable. A carriage return becomes a space, so "\r\n"
            // gives a space followed by a break.
            pending += c;
        } else if (c == QLatin1Char('\r')) {
            pending += QLatin1Char(' ');
        }
    }
    flush();
    return content;
}

// Builds a w:r from text and an optional w:rPr, which is copied, so the caller's node may be
// changed or freed afterwards. The properties go in first because the schema wants them before the
// content. Empty text gives a run without content.
XmlNode run(const QString &text, const XmlNode *properties)
{
    XmlNode r = XmlNode::element(QStringLiteral("w:r"));
    if (properties)
        r.children.push_back(*properties);
    for (XmlNode &c : textContent(text))
        r.children.push_back(std::move(c));
    return r;
}

// The shown text under a node: w:t, tabs and breaks; field codes and deleted
// text are not shown.
void appendText(const XmlNode &node, QString &text)
{
    if (node.kind != XmlNode::Kind::Element)
        return;
    // White space between other tags is layout of the XML and not text of the document, so
    // characters count under w:t and nowhere else.
    if (node.is(u"w:t")) {
        for (const XmlNode &c : node.children)
            if (c.kind == XmlNode::Kind::Text)
                text += c.text;
        return;
    }
    if (node.is(u"w:tab"))
        text += QLatin1Char('\t');
    else if (node.is(u"w:br") || node.is(u"w:cr"))
        text += QLatin1Char('\n');
    // Paragraph properties can hold w:tab elements that define tab stops; going into them would
    // add tabs that nobody typed.
    if (node.is(u"w:instrText") || node.is(u"w:delText") || node.is(u"w:pPr") || node.is(u"w:rPr"))
        return;
    for (const XmlNode &c : node.children)
        appendText(c, text);
}

QString paragraphText(const XmlNode &paragraph)
{
    QString text;
    appendText(paragraph, text);
    return text;
}

// Visits every element under `node`, parents before children.
void forEachElement(XmlNode &node, const std::function<void(XmlNode &)> &visit)
{
    // The node itself is not visited. A visitor may change the children of the element it is
    // given, since they are walked after the visit, but must leave that element's siblings alone,
    // because this loop is running over them.
    for (XmlNode &c : node.children)
        if (c.kind == XmlNode::Kind::Element) {
            visit(c);
            forEachElement(c, visit);
        }
}

// Stops at the first match. As with forEachElement, `node` itself is not tested, so callers that
// care about it test it separately.
bool containsElement(const XmlNode &node, const std::function<bool(const XmlNode &)> &match)
{
    for (const XmlNode &c : node.children)
        if (c.kind == XmlNode::Kind::Element && (match(c) || containsElement(c, match)))
            return true;
    return false;
}

// A match goes with everything under it; other nodes are searched in turn. `node` itself is not
// removed. Pointers into a vector that lost an element are no longer good afterwards.
bool removeElements(XmlNode &node, const std::function<bool(const XmlNode &)> &match)
{
    bool removed = false;
    for (auto it = node.children.begin(); it != node.children.end();) {
        if (it->kind == XmlNode::Kind::Element && match(*it)) {
            it = node.children.erase(it);
            removed = true;
        } else {
            // The call stands on the left of the || so that it runs even when something was
            // removed already; the other way round the search would stop descending after the
            // first removal.
            removed = removeElements(*it, match) || removed;
            ++it;
        }
    }
    return removed;
}

// The merge field an instruction names ("MERGEFIELD Client \* MERGEFORMAT"),
// empty when it is no merge field.
QString mergeFieldName(const QString &instruction)
{
    // The first group takes a quoted name, the second an unquoted one up to the next space.
    // `MERGEFIELD "Nom client"` gives Nom client, `MERGEFIELD Client \* MERGEFORMAT` gives Client,
    // and a TOC instruction does not match.
    static const QRegularExpression pattern(QStringLiteral("^\\s*MERGEFIELD\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(instruction);
    if (!match.hasMatch())
        return {};
    return match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
}

// Gives begin, separate or end for a run that marks a part of a complex field, and an empty string
// for other runs. The first w:fldChar of the run decides.
QString fieldCharType(const XmlNode &r)
{
    if (const XmlNode *fc = r.child(u"w:fldChar"))
        return fc->attribute(u"w:fldCharType");
    return {};
}

// Collects the instruction pieces of one run. An instruction may be split over several runs, so
// complexFields joins these results.
QString instructionText(const XmlNode &r)
{
    QString text;
    for (const XmlNode &c : r.children)
        if (c.is(u"w:instrText"))
            for (const XmlNode &t : c.children)
                if (t.kind == XmlNode::Kind::Text)
                    text += t.text;
    return text;
}

// A complex field among the children of one element: the runs from its begin
// to its end, its instruction, and where its result starts (after separate).
struct ComplexField
{
    // Indices into the parent's children, pointing at the runs that hold the marks. They are good
    // until those children change; `separate` means something only when `hasSeparate` is set.
    size_t begin = 0, separate = 0, end = 0;
    bool hasSeparate = false;
    QString instruction;
};

// Finds the outermost fields in document order. For the children begin, instruction, separate,
// result, end it gives begin 0, separate 2, end 4. Fields nested in another are counted for depth
// and not reported, and a field whose end is not among these children is left out.
std::vector<ComplexField> complexFields(const XmlNode &parent)
{
    std::vector<ComplexField> fields;
    ComplexField field;
    int depth = 0;
    for (size_t i = 0; i < parent.children.size(); ++i) {
        const XmlNode &c = parent.children[i];
        if (!c.is(u"w:r"))
            continue;
        const QString type = fieldCharType(c);
        if (type == u"begin") {
            // An outer begin starts a fresh record, so nothing remains of an earlier field; an
            // inner one just raises the depth.
            if (depth++ == 0)
                field = ComplexField{i, 0, 0, false, {}};
        } else if (depth == 1 && type == u"separate") {
            // At depth 1 this mark belongs to the outer field; the mark of a nested field is
            // passed over.
            field.separate = i;
            field.hasSeparate = true;
        } else if (type == u"end" && depth > 0) {
            if (--depth == 0) {
                field.end = i;
                fields.push_back(field);
            }
        } else if (depth == 1 && !field.hasSeparate) {
            // Instruction text counts until the separate mark. Text of a nested field, at depth 2
            // or more, is not mixed in.
            field.instruction += instructionText(c);
        }
    }
    return fields;
}

const QByteArray kSettingsType = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
const QByteArray kStylesType = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Cell `column` of row `row` of a table (both from 0), or null.
XmlNode *tableCell(XmlNode &table, int row, int column)
{
    int r = 0;
    for (XmlNode &tr : table.children) {
        // The counter rises for table rows alone, as the first test skips other children before
        // reaching it. A negative or too large row ends in null.
        if (!tr.is(u"w:tr") || r++ != row)
            continue;
        int c = 0;
        // Cells are counted as they stand in the row, not by grid column: after a cell spanning
        // two columns, the next one is still column 1.
        for (XmlNode &tc : tr.children)
            if (tc.is(u"w:tc") && c++ == column)
                return &tc;
        return nullptr;
    }
    return nullptr;
}

} // namespace

// The state behind a WordPackage: the raw parts, the trees parsed from some of them, and caches.
// Once a part has a tree, edits go to the tree and its bytes in `parts` are out of date until save
// serialises a copy.
struct WordPackage::Impl
{
    std::vector<std::pair<QString, QByteArray>> parts;   // in the package's order
    QString bodyPart;                                     // usually word/document.xml
    XmlNode document;                                     // the body part's tree
    // Empty until stylesRoot or settingsRoot parses the part.
    std::optional<XmlNode> styles, settings;              // parsed when needed
    // Must be set by the code that edits the tree. Without it save writes the bytes in `parts`,
    // and the edit is lost without an error.
    bool stylesChanged = false, settingsChanged = false;

    // The pointer goes into `parts` and is good until a part is added. Names are compared exactly,
    // with case.
    QByteArray *part(const QString &name)
    {
        for (auto &[key, bytes] : parts)
            if (key == name)
                return &bytes;
        return nullptr;
    }
    // Takes the first top-level element, stepping over comments before it, and looks for w:body
    // there. Null when either is absent; open refuses such a document.
    XmlNode *body()
    {
        for (XmlNode &top : document.children)
            if (top.kind == XmlNode::Kind::Element)
                return top.child(u"w:body");
        return nullptr;
    }
    const XmlNode *body() const { return const_cast<Impl *>(this)->body(); }
    // Indices into body()->children of the element children (the blocks).
    // Kept until the body's children change (insertBlock, removeBlocks, a
    // bookmark removed from the body's level): a writer addressing thousands
    // of blocks does not walk the body for each.
    mutable std::vector<size_t> blockCache;
    mutable bool blockCacheValid = false;
    // With the children text, w:p, text, w:tbl, w:sectPr the list is 1, 3, 4: white space takes no
    // block number, while the section properties do. A body without elements gives an empty list,
    // which is cached like any other.
    const std::vector<size_t> &blockIndices() const
    {
        if (!blockCacheValid) {
            blockCache.clear();
            if (const XmlNode *b = body())
                for (size_t i = 0; i < b->children.size(); ++i)
                    if (b->children[i].kind == XmlNode::Kind::Element)
                        blockCache.push_back(i);
            blockCacheValid = true;
        }
        return blockCache;
    }
    // To be called after each change to the body's own children; changes inside a block leave the
    // indices right and need no call.
    void bodyChanged() { blockCacheValid = false; }
    // The names of the document's bookmarks, known once read and kept as
    // bookmarks are added and removed; forgotten when blocks go.
    std::optional<QSet<QString>> bookmarkNameCache;
    // Null for an index out of range. The pointer is good until the body's own children change.
    XmlNode *block(int index)
    {
        const std::vector<size_t> &indices = blockIndices();
        return index >= 0 && size_t(index) < indices.size() ? &body()->children[indices[size_t(index)]] : nullptr;
    }
    // Fills the cache if needed, which the mutable members allow.
    const XmlNode *block(int index) const { return const_cast<Impl *>(this)->block(index); }
    // Inserts before block `index`, never after the final section properties.
    int insertBlock(int index, XmlNode node)
    {
        XmlNode *b = body();
        if (!b)
            return -1;
        // With the blocks w:p, w:tbl, w:sectPr the last allowed place is 2, so an index of 9 is
        // brought down to 2 and the node lands just before the section properties. Without them it
        // could go to the very end.
        const std::vector<size_t> &indices = blockIndices();
        int last = int(indices.size());
        if (!indices.empty() && b->children[indices.back()].is(u"w:sectPr"))
            --last;
        index = std::clamp(index, 0, last);
        // Translates the block number to a position among all children. One past the last block
        // has no entry in the list and means the end of the body.
        const size_t at = size_t(index) < indices.size() ? indices[size_t(index)] : b->children.size();
        b->children.insert(b->children.begin() + qsizetype(at), std::move(node));
        bodyChanged();
        // The index after clamping, so callers learn where the node really stands; -1 means that
        // there was no body.
        return index;
    }

    // The part a relationship of the body names, by its type's last word.
    QString relatedPart(const QString &typeSuffix)
    {
        // For word/document.xml this gives word/_rels/document.xml.rels, the place where a package
        // keeps the relationships of that part.
        const QString rels = QStringLiteral("word/_rels/") + bodyPart.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
        QByteArray *bytes = part(rels);
        XmlNode tree;
        if (!bytes || !parseXml(*bytes, tree))
            return {};
        // The slash before the suffix makes it match the whole last word of the type. External
        // targets lie outside the package, so no part could be found for them.
        for (const XmlNode &top : tree.children)
            for (const XmlNode &r : top.children)
                if (r.is(u"Relationship") && r.attribute(u"Type").endsWith(QLatin1Char('/') + typeSuffix)
                    && r.attribute(u"TargetMode") != u"External") {
                    const QString target = r.attribute(u"Target");
                    // A target with a leading slash counts from the package's root, other ones
                    // from the word folder: /word/styles.xml and styles.xml both give
                    // word/styles.xml.
                    return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("word/") + target;
                }
        return {};
    }
    // Adds a part the body relates to, with its content type, when it is missing.
    QString ensureRelatedPart(const QString &typeSuffix, const QString &fileName, const QByteArray &contentType,
                              const QByteArray &initial)
    {
        // A relationship whose part is missing from the package does not count as existing, and
        // the part is then added.
        if (const QString existing = relatedPart(typeSuffix); !existing.isEmpty() && part(existing))
            return existing;
        const QString name = QStringLiteral("word/") + fileName;
        // This comes before any pointer into `parts` is taken, since adding to the vector may move
        // its elements.
        parts.emplace_back(name, initial);
        const QString rels = QStringLiteral("word/_rels/") + bodyPart.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
        XmlNode tree;
        QByteArray *bytes = part(rels);
        // Without a usable relationships part a new one is begun, holding just its root element.
        // The pointer is taken after the addition for the same reason as above.
        if (!bytes || !parseXml(*bytes, tree)) {
            parts.emplace_back(rels, QByteArray());
            bytes = &parts.back().second;
            tree = XmlNode();
            tree.children.push_back(XmlNode::element(
                QStringLiteral("Relationships"),
                {{QStringLiteral("xmlns"), QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships")}}));
        }
        XmlNode &root = tree.children.back().kind == XmlNode::Kind::Element ? tree.children.back() : tree.children.front();
        QStringList ids;
        for (const XmlNode &r : root.children)
            ids << r.attribute(u"Id");
        int n = 1;
        // Counts up to the first free id: with rIdKz1 present the new one is rIdKz2. Ids must be
        // unique within the part.
        while (ids.contains(QStringLiteral("rIdKz%1").arg(n)))
            ++n;
        root.children.push_back(XmlNode::element(
            QStringLiteral("Relationship"),
            {{QStringLiteral("Id"), QStringLiteral("rIdKz%1").arg(n)},
             {QStringLiteral("Type"), QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + typeSuffix},
             {QStringLiteral("Target"), fileName}}));
        *bytes = serialise(tree);
        // The content type is announced under the part's absolute name, hence the added slash. The
        // tree is used again here, which works because parseXml clears it first.
        if (QByteArray *types = part(QStringLiteral("[Content_Types].xml")); types && parseXml(*types, tree)) {
            for (XmlNode &top : tree.children)
                if (top.is(u"Types"))
                    top.children.push_back(XmlNode::element(
                        QStringLiteral("Override"),
                        {{QStringLiteral("PartName"), QLatin1Char('/') + name}, {QStringLiteral("ContentType"), QString::fromLatin1(contentType)}}));
            *types = serialise(tree);
        }
        return name;
    }
    // Gives the w:styles element, parsing the part on the first call and creating an empty one
    // when the package has none. Null when the part is not well-formed or has another root. Later
    // calls use the kept tree, so pointers into it must not be held across an added style.
    XmlNode *stylesRoot()
    {
        if (!styles) {
            const QString name = ensureRelatedPart(
                QStringLiteral("styles"), QStringLiteral("styles.xml"), kStylesType,
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"" + kWordNs.toUtf8() + "\"/>");
            XmlNode tree;
            if (!parseXml(*part(name), tree))
                return nullptr;
            // Stored after the parse succeeded, so a failed one leaves `styles` empty and no
            // half-read tree can be saved.
            styles = std::move(tree);
        }
        for (XmlNode &top : styles->children)
            if (top.is(u"w:styles"))
                return &top;
        return nullptr;
    }
    // Works as stylesRoot does, for w:settings. The caller that edits the result sets
    // settingsChanged.
    XmlNode *settingsRoot()
    {
        if (!settings) {
            const QString name = ensureRelatedPart(
                QStringLiteral("settings"), QStringLiteral("settings.xml"), kSettingsType,
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings xmlns:w=\"" + kWordNs.toUtf8() + "\"/>");
            XmlNode tree;
            if (!parseXml(*part(name), tree))
                return nullptr;
            settings = std::move(tree);
        }
        for (XmlNode &top : settings->children)
            if (top.is(u"w:settings"))
                return &top;
        return nullptr;
    }
    // The style id of a paragraph style named `name` (its name or its id,
    // without case), added when `create` and missing.
    QString paragraphStyleId(const QString &name, bool create)
    {
        XmlNode *root = stylesRoot();
        // An empty name means no style; this is how callers insert a paragraph or table with the
        // default look.
        if (!root || name.isEmpty())
            return {};
        for (const XmlNode &s : root->children) {
            // Character and table styles may bear the same name, so the type is tested first.
            if (!s.is(u"w:style") || s.attribute(u"w:type") != u"paragraph")
                continue;
            const XmlNode *n = s.child(u"w:name");
            // The id is returned in the file's own spelling, since w:pStyle has to repeat it
            // exactly.
            if (s.attribute(u"w:styleId").compare(name, Qt::CaseInsensitive) == 0
                || (n && n->attribute(u"w:val").compare(name, Qt::CaseInsensitive) == 0))
                return s.attribute(u"w:styleId");
        }
        if (!create)
            return {};
        // The id keeps the letters and digits of the name: "Titre 1" becomes Titre1 and keeps its
        // full name in w:name. A name with none of them, such as "--", gets the id Style.
        QString id;
        for (QChar c : name)
            if (c.isLetterOrNumber())
                id += c;
        if (id.isEmpty())
            id = QStringLiteral("Style");
        root->children.push_back(XmlNode::element(
            QStringLiteral("w:style"), {{QStringLiteral("w:type"), QStringLiteral("paragraph")}, {QStringLiteral("w:customStyle"), QStringLiteral("1")}, {QStringLiteral("w:styleId"), id}},
            {XmlNode::element(QStringLiteral("w:name"), {{QStringLiteral("w:val"), name}})}));
        stylesChanged = true;
        return id;
    }
    // Turns a w:pStyle value into the style's name. An id that no style bears, or a style without
    // a name, gives the id back, so the caller still gets something to show.
    QString styleNameOfId(const QString &id)
    {
        XmlNode *root = stylesRoot();
        if (root)
            for (const XmlNode &s : root->children)
                if (s.is(u"w:style") && s.attribute(u"w:styleId") == id)
                    if (const XmlNode *n = s.child(u"w:name"))
                        return n->attribute(u"w:val");
        return id;
    }
    // A free bookmark id: found once by a walk of the body, then counted on,
    // so that marking thousands of headings does not walk it each time.
    int nextBookmark = -1;
    int takeBookmarkId()
    {
        if (nextBookmark < 0) {
            int next = 0;
            forEachElement(document, [&](XmlNode &e) {
                // The ends are looked at too, so an end without its start cannot be paired with a
                // new bookmark by chance. The highest id 7 gives 8, then 9; with no bookmarks the
                // count starts at 0. Ids freed by a removal are not given out again.
                if (e.is(u"w:bookmarkStart") || e.is(u"w:bookmarkEnd"))
                    next = std::max(next, e.attribute(u"w:id").toInt() + 1);
            });
            nextBookmark = next;
        }
        return nextBookmark++;
    }
    // The id of the bookmark named `name`, empty when there is none.
    QString bookmarkId(const QString &name) const
    {
        QString id;
        forEachElement(const_cast<XmlNode &>(document), [&](XmlNode &e) {
            if (id.isEmpty() && e.is(u"w:bookmarkStart") && e.attribute(u"w:name") == name)
                id = e.attribute(u"w:id");
        });
        return id;
    }
    // Gives the block number of the first block that matches or contains a match, else -1. The
    // numbering is that of blockIndices: element children alone, from 0.
    int blockHolding(const std::function<bool(const XmlNode &)> &match) const
    {
        int index = 0;
        const XmlNode *b = body();
        if (!b)
            return -1;
        for (const XmlNode &c : b->children) {
            if (c.kind != XmlNode::Kind::Element)
                continue;
            // The block itself is tested as well, because a bookmark mark can stand directly in
            // the body and is then a block of its own.
            if (match(c) || containsElement(c, match))
                return index;
            ++index;
        }
        return -1;
    }
};

WordPackage::WordPackage() : d(std::make_unique<Impl>()) {}
// The destructor and the moves are defined here because unique_ptr needs the complete Impl to
// delete it. A package that was moved from has no Impl and must be opened or assigned to before
// other use.
WordPackage::~WordPackage() = default;
WordPackage::WordPackage(WordPackage &&) noexcept = default;
WordPackage &WordPackage::operator=(WordPackage &&) noexcept = default;

// Loads a package, replacing what this object held. The new state is built apart and moved in at
// the end, so after an error the object is an empty package, with neither the old document nor a
// part of the new one.
FileResult WordPackage::open(const QString &path)
{
    d = std::make_unique<Impl>();
    ZipPackage zip;
    if (const FileResult opened = openWordPackage(path, zip); !opened.ok())
        return opened;
    auto impl = std::make_unique<Impl>();
    for (const QByteArray &name : zip.entryNames()) {
        QByteArray bytes;
        if (const FileResult read = zip.read(name.constData(), &bytes); !read.ok())
            return read;
        impl->parts.emplace_back(QString::fromUtf8(name), std::move(bytes));
    }
    // The usual place, used when the package's own relationships are absent, unreadable or name no
    // document.
    impl->bodyPart = QStringLiteral("word/document.xml");
    if (QByteArray *rels = impl->part(QStringLiteral("_rels/.rels"))) {
        XmlNode tree;
        if (parseXml(*rels, tree))
            for (const XmlNode &top : tree.children)
                for (const XmlNode &r : top.children)
                    if (r.is(u"Relationship") && r.attribute(u"Type").endsWith(u"/officeDocument"))
                        impl->bodyPart = r.attribute(u"Target").startsWith(QLatin1Char('/')) ? r.attribute(u"Target").mid(1)
                                                                                            : r.attribute(u"Target");
    }
    QByteArray *body = impl->part(impl->bodyPart);
    if (!body)
        return {FileError::WrongFormat, QStringLiteral("a zip package of no word-processing document")};
    // A body part that parses but has no w:body is refused too, which is why the editing methods
    // can expect one after a successful opening.
    if (!parseXml(*body, impl->document) || !impl->body())
        return {FileError::Damaged, QStringLiteral("%1 is not well-formed").arg(impl->bodyPart)};
    d = std::move(impl);
    return {};
}

// Works on a copy of the parts and leaves the object as it is, so editing can go on and the
// package can be saved again. The copy is cheap for parts that do not change, because QByteArray
// shares its bytes.
FileResult WordPackage::save(const QString &path) const
{
    std::vector<std::pair<QString, QByteArray>> parts = d->parts;
    const QString stylesName = d->relatedPart(QStringLiteral("styles"));
    const QString settingsName = d->relatedPart(QStringLiteral("settings"));
    for (auto &[name, bytes] : parts) {
        // The body is serialised whether or not it was edited, while styles and settings keep
        // their original bytes unless changed. Order and names of the parts stay the same.
        if (name == d->bodyPart)
            bytes = serialise(d->document);
        else if (name == stylesName && d->styles && d->stylesChanged)
            bytes = serialise(*d->styles);
        else if (name == settingsName && d->settings && d->settingsChanged)
            bytes = serialise(*d->settings);
    }
    return writeZipPackage(path, parts);
}

int WordPackage::blockCount() const
{
    return int(d->blockIndices().size());
}

// An index out of range gives Other, as do section properties and marks at the body's level, so
// Other alone does not prove that the block exists.
BlockKind WordPackage::blockKind(int block) const
{
    const XmlNode *b = d->block(block);
    return !b ? BlockKind::Other : b->is(u"w:p") ? BlockKind::Paragraph : b->is(u"w:tbl") ? BlockKind::Table : BlockKind::Other;
}

QString WordPackage::blockText(int block) const
{
    const XmlNode *b = d->block(block);
    if (!b)
        return {};
    // Text of one paragraph comes without a closing line feed, unlike the rows of a table.
    if (!b->is(u"w:tbl"))
        return paragraphText(*b);
    QString text;
    for (const XmlNode &tr : b->children) {
        if (!tr.is(u"w:tr"))
            continue;
        QStringList cells;
        // A table of two rows and two columns reads as "A\tB\nC\tD\n". Several paragraphs in a
        // cell are joined by line feeds, so such a cell cannot be told from a new row in this
        // text; tableRow keeps them apart. A table nested in a cell is not read.
        for (const XmlNode &tc : tr.children)
            if (tc.is(u"w:tc")) {
                QStringList paragraphs;
                for (const XmlNode &p : tc.children)
                    if (p.is(u"w:p"))
                        paragraphs << paragraphText(p);
                cells << paragraphs.join(QLatin1Char('\n'));
            }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

// Gives the style's readable name and not its id. Empty when the block is no paragraph or names no
// style, which means that the document's default style applies.
QString WordPackage::paragraphStyleName(int block) const
{
    const XmlNode *b = d->block(block);
    const XmlNode *pPr = b && b->is(u"w:p") ? b->child(u"w:pPr") : nullptr;
    const XmlNode *style = pPr ? pPr->child(u"w:pStyle") : nullptr;
    return style ? d->styleNameOfId(style->attribute(u"w:val")) : QString();
}

int WordPackage::insertParagraph(int block, const QString &text, const QString &styleName)
{
    XmlNode p = XmlNode::element(QStringLiteral("w:p"));
    // A style that is not there yet is created, so this call can change the styles part as well.
    // With an empty name the paragraph gets no properties.
    if (const QString id = d->paragraphStyleId(styleName, true); !id.isEmpty())
        p.children.push_back(XmlNode::element(QStringLiteral("w:pPr"), {},
                                              {XmlNode::element(QStringLiteral("w:pStyle"), {{QStringLiteral("w:val"), id}})}));
    if (!text.isEmpty())
        p.children.push_back(run(text, nullptr));
    // The result may differ from the requested index, as insertBlock clamps it; blocks from there
    // on move up by one.
    return d->insertBlock(block, std::move(p));
}

bool WordPackage::setParagraphText(int block, const QString &text)
{
    XmlNode *b = d->block(block);
    if (!b || !b->is(u"w:p"))
        return false;
    std::optional<XmlNode> look;
    forEachElement(*b, [&](XmlNode &e) {
        // The look is taken from the first run that has properties, also inside a hyperlink or
        // other wrapper. It is copied, because the run it comes from is dropped below.
        if (!look && e.is(u"w:r"))
            if (const XmlNode *rPr = e.child(u"w:rPr"))
                look = *rPr;
    });
    // Keep the paragraph's properties and bookmarks; drop runs and what wraps them.
    std::vector<XmlNode> kept;
    // Direct children alone are kept, so a bookmark mark inside a wrapper goes with it. The
    // children are moved out, which leaves the old vector fit for nothing but the replacement
    // below.
    for (XmlNode &c : b->children)
        if (c.is(u"w:pPr") || c.is(u"w:bookmarkStart") || c.is(u"w:bookmarkEnd"))
            kept.push_back(std::move(c));
    // The new run goes after the properties and the bookmark starts, before the ends.
    size_t at = 0;
    // For properties, start, end the run goes to place 2, between the marks, and the bookmark
    // still encloses the text.
    while (at < kept.size() && !kept[at].is(u"w:bookmarkEnd"))
        ++at;
    kept.insert(kept.begin() + qsizetype(at), run(text, look ? &*look : nullptr));
    b->children = std::move(kept);
    return true;
}

bool WordPackage::setParagraphStyle(int block, const QString &styleName)
{
    XmlNode *b = d->block(block);
    if (!b || !b->is(u"w:p"))
        return false;
    // Creates the style when it is missing. An empty name gives an empty id, which below means
    // taking the style off.
    const QString id = d->paragraphStyleId(styleName, true);
    XmlNode *pPr = b->child(u"w:pPr");
    if (!pPr) {
        // The properties must be the first child of a paragraph. The pointer is taken after the
        // insertion, since that may move the children.
        b->children.insert(b->children.begin(), XmlNode::element(QStringLiteral("w:pPr")));
        pPr = &b->children.front();
    }
    if (XmlNode *style = pPr->child(u"w:pStyle")) {
        if (id.isEmpty())
            removeElements(*pPr, [](const XmlNode &e) { return e.is(u"w:pStyle"); });
        else
            style->setAttribute(QStringLiteral("w:val"), id);
    } else if (!id.isEmpty()) {
        // The style comes first among the paragraph's properties.
        pPr->children.insert(pPr->children.begin(),
                             XmlNode::element(QStringLiteral("w:pStyle"), {{QStringLiteral("w:val"), id}}));
    }
    return true;
}

// Blocks after the range move down by `count`, so a caller removing several ranges should begin
// with the last. Parts of the range outside the document are ignored: first -1 with count 3
// removes blocks 0 and 1.
void WordPackage::removeBlocks(int first, int count)
{
    XmlNode *b = d->body();
    if (!b || count <= 0)
        return;
    // A copy, so that the list stands still during the removals.
    const std::vector<size_t> indices = d->blockIndices();
    const int last = std::min<int>(first + count, int(indices.size()));
    // From the last to the first, so that the positions still to be used are not shifted by an
    // erasure.
    for (int i = last - 1; i >= std::max(first, 0); --i)
        b->children.erase(b->children.begin() + qsizetype(indices[size_t(i)]));
    d->bodyChanged();
    // Bookmarks may have gone with the blocks; the names are gathered anew when addBookmark next
    // needs them.
    d->bookmarkNameCache.reset();
}

// The names come in document order, from tables and cells too, and a name that occurs twice is
// listed twice.
QStringList WordPackage::bookmarkNames() const
{
    QStringList names;
    forEachElement(d->document, [&](XmlNode &e) {
        if (e.is(u"w:bookmarkStart"))
            names << e.attribute(u"w:name");
    });
    return names;
}

// One walk gives the block of each bookmark start, where calling findBookmark for each name would
// walk the body again and again. Several bookmarks in one block give several pairs with the same
// index.
std::vector<std::pair<QString, int>> WordPackage::bookmarkStartBlocks() const
{
    std::vector<std::pair<QString, int>> starts;
    const XmlNode *b = d->body();
    if (!b)
        return starts;
    int index = 0;
    for (const XmlNode &c : b->children) {
        if (c.kind != XmlNode::Kind::Element)
            continue;
        // forEachElement leaves out the node it is given, so a start that is itself a block is
        // added here.
        if (c.is(u"w:bookmarkStart"))
            starts.emplace_back(c.attribute(u"w:name"), index);
        forEachElement(const_cast<XmlNode &>(c), [&](XmlNode &e) {
            if (e.is(u"w:bookmarkStart"))
                starts.emplace_back(e.attribute(u"w:name"), index);
        });
        ++index;
    }
    return starts;
}

int WordPackage::findBookmark(const QString &name) const
{
    return d->blockHolding([&](const XmlNode &e) { return e.is(u"w:bookmarkStart") && e.attribute(u"w:name") == name; });
}

// The end mark carries no name, just the id it shares with its start, so the start is looked up
// first. -1 when either mark is missing.
int WordPackage::findBookmarkEnd(const QString &name) const
{
    const QString id = d->bookmarkId(name);
    if (id.isEmpty())
        return -1;
    return d->blockHolding([&](const XmlNode &e) { return e.is(u"w:bookmarkEnd") && e.attribute(u"w:id") == id; });
}

// Marks the blocks from `first` to `last`, both included, by putting the start into the first
// paragraph and the end into the last. A bookmark that already has the name is replaced, as names
// must be unique in a document.
bool WordPackage::addBookmark(const QString &name, int first, int last)
{
    if (name.isEmpty() || first > last || !d->block(first) || !d->block(last))
        return false;
    // The names are gathered once and then kept up to date, so adding thousands of bookmarks does
    // not search the document for each name.
    if (!d->bookmarkNameCache) {
        QSet<QString> names;
        forEachElement(d->document, [&](XmlNode &e) {
            if (e.is(u"w:bookmarkStart"))
                names.insert(e.attribute(u"w:name"));
        });
        d->bookmarkNameCache = std::move(names);
    }
    if (d->bookmarkNameCache->contains(name))
        removeBookmark(name);
    const QString id = QString::number(d->takeBookmarkId());
    // The innermost first and last paragraphs of the blocks (a table's first
    // and last cells).
    const auto edgeParagraph = [](XmlNode *node, bool front) {
        // Goes down one level per turn, taking the first or last row, cell, paragraph or nested
        // table, until it stands on a paragraph. For a block without any, such as section
        // properties, it ends with null.
        while (node && !node->is(u"w:p")) {
            XmlNode *next = nullptr;
            if (front) {
                for (XmlNode &c : node->children)
                    if (c.is(u"w:tr") || c.is(u"w:tc") || c.is(u"w:p") || c.is(u"w:tbl")) {
                        next = &c;
                        break;
                    }
            } else {
                for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                    if (it->is(u"w:tr") || it->is(u"w:tc") || it->is(u"w:p") || it->is(u"w:tbl")) {
                        next = &*it;
                        break;
                    }
            }
            node = next;
        }
        return node;
    };
    XmlNode *start = edgeParagraph(d->block(first), true);
    if (!start)
        return false;
    // The start goes after the properties, which have to stay first, and before all text.
    size_t at = start->children.empty() || !start->children.front().is(u"w:pPr") ? 0 : 1;
    start->children.insert(start->children.begin() + qsizetype(at),
                           XmlNode::element(QStringLiteral("w:bookmarkStart"),
                                            {{QStringLiteral("w:id"), id}, {QStringLiteral("w:name"), name}}));
    XmlNode *end = edgeParagraph(d->block(last), false);
    if (!end)
        return false;
    // Appended, so the whole text of the last paragraph lies inside. With first equal to last both
    // marks come into the same paragraph, the start ahead of the end.
    end->children.push_back(XmlNode::element(QStringLiteral("w:bookmarkEnd"), {{QStringLiteral("w:id"), id}}));
    if (d->bookmarkNameCache)
        d->bookmarkNameCache->insert(name);
    return true;
}

bool WordPackage::removeBookmark(const QString &name)
{
    const QString id = d->bookmarkId(name);
    if (id.isEmpty())
        return false;
    // Both marks are matched by the id, since the name stands on the start alone. Text between
    // them is not touched.
    const bool removed = removeElements(d->document, [&](const XmlNode &e) {
        return (e.is(u"w:bookmarkStart") || e.is(u"w:bookmarkEnd")) && e.attribute(u"w:id") == id;
    });
    // A mark may stand at the body's own level, as a block.
    d->bodyChanged();
    if (d->bookmarkNameCache)
        d->bookmarkNameCache->remove(name);
    return removed;
}

// Removes the marked content as whole blocks, bookmark included. False when no bookmark has the
// name.
bool WordPackage::deleteBookmarkRange(const QString &name)
{
    const int first = findBookmark(name);
    int last = findBookmarkEnd(name);
    if (first < 0)
        return false;
    // A missing end (-1) or one before the start leaves a range of one block, the one that holds
    // the start.
    if (last < first)
        last = first;
    const QString id = d->bookmarkId(name);
    // An end standing before any text of its block closes the range before it.
    if (last > first) {
        const XmlNode *b = d->block(last);
        bool textBefore = false;
        for (const XmlNode &c : b->children) {
            // Anything but properties and marks that comes before the end mark counts as content.
            // With the start in block 2 and the end at the front of paragraph 5, blocks 2 to 4 go
            // and 5 stays; if text precedes the mark, 5 goes too.
            if (c.is(u"w:bookmarkEnd") && c.attribute(u"w:id") == id)
                break;
            if (!c.is(u"w:pPr") && !c.is(u"w:bookmarkStart") && !c.is(u"w:bookmarkEnd") && c.kind == XmlNode::Kind::Element)
                textBefore = true;
        }
        if (!textBefore && b->is(u"w:p"))
            --last;
    }
    // Before the blocks, because the end may sit in a block that stays. Once the start is gone,
    // its id could no longer be found from the name and the end would be left behind.
    removeBookmark(name);
    removeBlocks(first, last - first + 1);
    return true;
}

int WordPackage::insertTable(int block, const TableSpec &table)
{
    // Whole twips, as the XML wants integers: 25.4 mm gives 1440 and 50 mm gives 2835, rounded
    // from 2834.6.
    const auto twips = [](double mm) { return QString::number(qRound(mm * kTwipsPerMm)); };
    // The style is a paragraph style for the cells' text, not a table style; it is created when
    // missing.
    const QString styleId = d->paragraphStyleId(table.styleName, true);
    XmlNode tbl = XmlNode::element(QStringLiteral("w:tbl"));
    XmlNode tblPr = XmlNode::element(QStringLiteral("w:tblPr"));
    double total = 0;
    for (double w : table.columnWidthsMm)
        total += w;
    tblPr.children.push_back(XmlNode::element(QStringLiteral("w:tblW"), {{QStringLiteral("w:w"), twips(total)}, {QStringLiteral("w:type"), QStringLiteral("dxa")}}));
    XmlNode borders = XmlNode::element(QStringLiteral("w:tblBorders"));
    // Without borders each side is written as nil rather than left out, so that no line is taken
    // over from a style.
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        borders.children.push_back(XmlNode::element(
            QLatin1String(side), table.borders ? std::vector<std::pair<QString, QString>>{{QStringLiteral("w:val"), QStringLiteral("single")}, {QStringLiteral("w:sz"), QStringLiteral("4")}, {QStringLiteral("w:space"), QStringLiteral("0")}, {QStringLiteral("w:color"), QStringLiteral("000000")}}
                                               : std::vector<std::pair<QString, QString>>{{QStringLiteral("w:val"), QStringLiteral("nil")}}));
    tblPr.children.push_back(std::move(borders));
    // With a fixed layout the given widths hold, and the columns do not adapt to their content.
    tblPr.children.push_back(XmlNode::element(QStringLiteral("w:tblLayout"), {{QStringLiteral("w:type"), QStringLiteral("fixed")}}));
    tbl.children.push_back(std::move(tblPr));
    // The grid comes after the table's properties and before the first row, as the schema orders
    // them. tableColumnWidthsMm reads the widths from here.
    XmlNode grid = XmlNode::element(QStringLiteral("w:tblGrid"));
    for (double w : table.columnWidthsMm)
        grid.children.push_back(XmlNode::element(QStringLiteral("w:gridCol"), {{QStringLiteral("w:w"), twips(w)}}));
    tbl.children.push_back(std::move(grid));
    // Indexed by ParagraphAlign, so the order must follow that enum; "both" is the word for
    // justified text.
    constexpr const char *kAlignments[] = {"left", "center", "right", "both"};
    for (const std::vector<TableCell> &row : table.rows) {
        XmlNode tr = XmlNode::element(QStringLiteral("w:tr"));
        size_t column = 0;
        for (const TableCell &cell : row) {
            const int span = std::max(cell.span, 1);
            double width = 0;
            // With columns of 30, 40 and 50 mm, a cell spanning two from the first is 70 mm wide
            // and the next cell starts at column 2. Columns beyond the given widths add nothing,
            // and a span below 1 counts as 1.
            for (int s = 0; s < span && column + size_t(s) < table.columnWidthsMm.size(); ++s)
                width += table.columnWidthsMm[column + size_t(s)];
            column += size_t(span);
            XmlNode tcPr = XmlNode::element(QStringLiteral("w:tcPr"), {},
                                            {XmlNode::element(QStringLiteral("w:tcW"), {{QStringLiteral("w:w"), twips(width)}, {QStringLiteral("w:type"), QStringLiteral("dxa")}})});
            if (span > 1)
                tcPr.children.push_back(XmlNode::element(QStringLiteral("w:gridSpan"), {{QStringLiteral("w:val"), QString::number(span)}}));
            // Lines on single sides of this cell, one bit for each; 0 writes none and leaves the
            // cell to the table's borders.
            if (cell.borders != 0) {
                XmlNode lines = XmlNode::element(QStringLiteral("w:tcBorders"));
                const std::pair<quint8, const char *> sides[] = {{TableCell::kBorderTop, "w:top"},
                                                                 {TableCell::kBorderLeft, "w:left"},
                                                                 {TableCell::kBorderBottom, "w:bottom"},
                                                                 {TableCell::kBorderRight, "w:right"}};
                for (const auto &[bit, side] : sides)
                    if (cell.borders & bit)
                        lines.children.push_back(XmlNode::element(
                            QLatin1String(side), {{QStringLiteral("w:val"), QStringLiteral("single")},
                                                  {QStringLiteral("w:sz"), QStringLiteral("4")},
                                                  {QStringLiteral("w:space"), QStringLiteral("0")},
                                                  {QStringLiteral("w:color"), QStringLiteral("000000")}}));
                tcPr.children.push_back(std::move(lines));
            }
            XmlNode pPr = XmlNode::element(QStringLiteral("w:pPr"));
            if (!styleId.isEmpty())
                pPr.children.push_back(XmlNode::element(QStringLiteral("w:pStyle"), {{QStringLiteral("w:val"), styleId}}));
            if (cell.alignment != ParagraphAlign::Left)
                pPr.children.push_back(XmlNode::element(QStringLiteral("w:jc"), {{QStringLiteral("w:val"), QLatin1String(kAlignments[int(cell.alignment)])}}));
            // Made for empty cells too, since a cell without a paragraph is not valid.
            XmlNode p = XmlNode::element(QStringLiteral("w:p"));
            if (!pPr.children.empty())
                p.children.push_back(std::move(pPr));
            if (!cell.text.isEmpty()) {
                XmlNode rPr = XmlNode::element(QStringLiteral("w:rPr"));
                if (!cell.fontName.isEmpty())
                    rPr.children.push_back(XmlNode::element(QStringLiteral("w:rFonts"),
                                                            {{QStringLiteral("w:ascii"), cell.fontName},
                                                             {QStringLiteral("w:hAnsi"), cell.fontName},
                                                             {QStringLiteral("w:cs"), cell.fontName}}));
                if (cell.bold)
                    rPr.children.push_back(XmlNode::element(QStringLiteral("w:b")));
                if (cell.italic)
                    rPr.children.push_back(XmlNode::element(QStringLiteral("w:i")));
                if (cell.underline)
                    rPr.children.push_back(XmlNode::element(QStringLiteral("w:u"), {{QStringLiteral("w:val"), QStringLiteral("single")}}));
                // The size is stored in half-points, so 12.5 becomes 25 and other values are
                // rounded to the nearest half-point. Zero or less leaves the size to the style.
                if (cell.fontSize > 0)
                    rPr.children.push_back(XmlNode::element(QStringLiteral("w:sz"),
                                                            {{QStringLiteral("w:val"), QString::number(qRound(cell.fontSize * 2))}}));
                p.children.push_back(run(cell.text, rPr.children.empty() ? nullptr : &rPr));
            }
            tr.children.push_back(XmlNode::element(QStringLiteral("w:tc"), {}, {std::move(tcPr), std::move(p)}));
        }
        tbl.children.push_back(std::move(tr));
    }
    return d->insertBlock(block, std::move(tbl));
}

// Counts the table's own rows, not those of nested tables. A block that is no table gives 0, the
// same as a table without rows.
int WordPackage::tableRowCount(int block) const
{
    const XmlNode *b = d->block(block);
    if (!b || !b->is(u"w:tbl"))
        return 0;
    return int(std::count_if(b->children.begin(), b->children.end(), [](const XmlNode &c) { return c.is(u"w:tr"); }));
}

// Reads back what insertTable writes, one entry per cell and not per grid column. Text comes from
// all of a cell's paragraphs, alignment from the first, and the look from the first run with
// properties in that paragraph. An unknown row or a block that is no table gives an empty list.
std::vector<TableCell> WordPackage::tableRow(int block, int row) const
{
    std::vector<TableCell> cells;
    const XmlNode *b = d->block(block);
    if (!b || !b->is(u"w:tbl"))
        return cells;
    int r = 0;
    for (const XmlNode &tr : b->children) {
        if (!tr.is(u"w:tr") || r++ != row)
            continue;
        for (const XmlNode &tc : tr.children) {
            if (!tc.is(u"w:tc"))
                continue;
            TableCell cell;
            if (const XmlNode *tcPr = tc.child(u"w:tcPr"))
                if (const XmlNode *span = tcPr->child(u"w:gridSpan"))
                    cell.span = std::max(span->attribute(u"w:val").toInt(), 1);
            if (const XmlNode *tcPr = tc.child(u"w:tcPr"))
                if (const XmlNode *lines = tcPr->child(u"w:tcBorders")) {
                    const std::pair<quint8, QStringView> sides[] = {{TableCell::kBorderTop, u"w:top"},
                                                                    {TableCell::kBorderLeft, u"w:left"},
                                                                    {TableCell::kBorderBottom, u"w:bottom"},
                                                                    {TableCell::kBorderRight, u"w:right"}};
                    // A side counts as drawn when it is listed with a line style other than nil or
                    // none; a side not listed leaves its bit clear.
                    for (const auto &[bit, side] : sides)
                        if (const XmlNode *line = lines->child(side);
                            line && line->attribute(u"w:val") != u"nil" && line->attribute(u"w:val") != u"none")
                            cell.borders |= bit;
                }
            QStringList paragraphs;
            bool first = true;
            for (const XmlNode &p : tc.children) {
                if (!p.is(u"w:p"))
                    continue;
                paragraphs << paragraphText(p);
                if (!first)
                    continue;
                first = false;
                if (const XmlNode *pPr = p.child(u"w:pPr"))
                    if (const XmlNode *jc = pPr->child(u"w:jc")) {
                        const QString v = jc->attribute(u"w:val");
                        // "end" is taken as right, as in text that runs from left to right; values
                        // not named here read as left.
                        cell.alignment = v == u"center" ? ParagraphAlign::Center
                                         : v == u"right" || v == u"end" ? ParagraphAlign::Right
                                         : v == u"both" ? ParagraphAlign::Justify : ParagraphAlign::Left;
                    }
                for (const XmlNode &r : p.children)
                    if (const XmlNode *rPr = r.is(u"w:r") ? r.child(u"w:rPr") : nullptr) {
                        // Such a property is on by being there: w:b without a value means bold. It
                        // is off when absent or when its value says so, and "none" covers the
                        // underline.
                        const auto on = [&](QStringView name) {
                            const XmlNode *s = rPr->child(name);
                            if (!s)
                                return false;
                            const QString v = s->attribute(u"w:val");
                            return !(v == u"0" || v == u"false" || v == u"none" || v == u"off");
                        };
                        cell.bold = on(u"w:b");
                        cell.italic = on(u"w:i");
                        cell.underline = on(u"w:u");
                        if (const XmlNode *fonts = rPr->child(u"w:rFonts"))
                            cell.fontName = fonts->attribute(u"w:ascii");
                        // Half-points again, so 25 reads as 12.5.
                        if (const XmlNode *size = rPr->child(u"w:sz"))
                            cell.fontSize = size->attribute(u"w:val").toDouble() / 2;
                        break;
                    }
            }
            cell.text = paragraphs.join(QLatin1Char('\n'));
            cells.push_back(cell);
        }
    }
    return cells;
}

std::vector<double> WordPackage::tableColumnWidthsMm(int block) const
{
    std::vector<double> widths;
    const XmlNode *b = d->block(block);
    const XmlNode *grid = b && b->is(u"w:tbl") ? b->child(u"w:tblGrid") : nullptr;
    if (grid)
        for (const XmlNode &c : grid->children)
            if (c.is(u"w:gridCol"))
                widths.push_back(c.attribute(u"w:w").toDouble() / kTwipsPerMm);
    return widths;
}

// Inserts a field that the word processor fills in; no entries are worked out here. The
// placeholder is the field's result and is shown until the fields are updated. The returned index
// is where the paragraph landed.
int WordPackage::insertTableOfContents(int block, int fromLevel, int toLevel, const QString &placeholder)
{
    const auto fieldChar = [](const QString &type, bool dirty) {
        std::vector<std::pair<QString, QString>> attributes{{QStringLiteral("w:fldCharType"), type}};
        // The mark tells the word processor that the stored result is out of date.
        if (dirty)
            attributes.emplace_back(QStringLiteral("w:dirty"), QStringLiteral("true"));
        return XmlNode::element(QStringLiteral("w:r"), {}, {XmlNode::element(QStringLiteral("w:fldChar"), std::move(attributes))});
    };
    XmlNode p = XmlNode::element(QStringLiteral("w:p"));
    p.children.push_back(fieldChar(QStringLiteral("begin"), true));
    p.children.push_back(XmlNode::element(
        QStringLiteral("w:r"), {},
        {XmlNode::element(QStringLiteral("w:instrText"), {{QStringLiteral("xml:space"), QStringLiteral("preserve")}},
                          {XmlNode::textNode(QStringLiteral(" TOC \\o \"%1-%2\" \\h \\z \\u ").arg(fromLevel).arg(toLevel))})}));
    p.children.push_back(fieldChar(QStringLiteral("separate"), false));
    p.children.push_back(run(placeholder, nullptr));
    p.children.push_back(fieldChar(QStringLiteral("end"), false));
    const int at = d->insertBlock(block, std::move(p));
    // The setting asks for an update of all fields on opening. When the settings cannot be read,
    // the table of contents is still inserted, with its dirty mark alone.
    if (XmlNode *settings = d->settingsRoot()) {
        XmlNode *update = settings->child(u"w:updateFields");
        if (!update) {
            // The schema orders the settings; updateFields stays valid near the front.
            size_t pos = 0;
            while (pos < settings->children.size()
                   && (settings->children[pos].is(u"w:writeProtection") || settings->children[pos].is(u"w:view")
                       || settings->children[pos].is(u"w:zoom") || settings->children[pos].is(u"w:removePersonalInformation")
                       || settings->children[pos].is(u"w:removeDateAndTime") || settings->children[pos].kind != XmlNode::Kind::Element))
                ++pos;
            settings->children.insert(settings->children.begin() + qsizetype(pos), XmlNode::element(QStringLiteral("w:updateFields")));
            // Taken after the insertion, which may have moved the settings' children.
            update = &settings->children[pos];
        }
        // Set also on an element that was there already, as it may say false.
        update->setAttribute(QStringLiteral("w:val"), QStringLiteral("true"));
        d->settingsChanged = true;
    }
    return at;
}

// The break stands in a paragraph of its own, which counts as a block. Since appendText does not
// look at the type of a break, blockText gives a line feed for it.
int WordPackage::insertPageBreak(int block)
{
    XmlNode p = XmlNode::element(QStringLiteral("w:p"));
    p.children.push_back(XmlNode::element(QStringLiteral("w:r"), {},
                                          {XmlNode::element(QStringLiteral("w:br"), {{QStringLiteral("w:type"), QStringLiteral("page")}})}));
    return d->insertBlock(block, std::move(p));
}

bool WordPackage::updatesFieldsOnOpening() const
{
    XmlNode *settings = d->settingsRoot();
    const XmlNode *update = settings ? settings->child(u"w:updateFields") : nullptr;
    // The element without a value means yes; false and 0 mean no. A missing element or unreadable
    // settings mean no as well.
    return update && update->attribute(u"w:val") != u"false" && update->attribute(u"w:val") != u"0";
}

// Lists the names in order of first appearance. Two that differ just in case count as one and keep
// the first spelling.
QStringList WordPackage::mergeFieldNames() const
{
    QStringList names;
    const auto add = [&](const QString &name) {
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    // Each element is asked for complex fields among its own children, so fields in cells,
    // hyperlinks and other wrappers are found without special treatment.
    forEachElement(d->document, [&](XmlNode &e) {
        if (e.is(u"w:fldSimple"))
            add(mergeFieldName(e.attribute(u"w:instr")));
        else if (e.kind == XmlNode::Kind::Element)
            for (const ComplexField &field : complexFields(e))
                add(mergeFieldName(field.instruction));
    });
    return names;
}

// Asks `value` for each merge field and puts the answer in as its result. No value leaves the
// field as it is, whereas an empty string empties it. The field stays a field, so it can be filled
// again later. The count is of fields, so a name used three times adds 3.
int WordPackage::fillMergeFields(const std::function<std::optional<QString>(const QString &)> &value)
{
    int filled = 0;
    forEachElement(d->document, [&](XmlNode &e) {
        if (e.is(u"w:fldSimple")) {
            const QString name = mergeFieldName(e.attribute(u"w:instr"));
            const std::optional<QString> text = name.isEmpty() ? std::nullopt : value(name);
            if (!text)
                return;
            // The new text takes the look of the first old run that has properties. It is copied
            // before the runs are erased.
            std::optional<XmlNode> look;
            for (const XmlNode &c : e.children)
                if (c.is(u"w:r") && c.child(u"w:rPr")) {
                    look = *c.child(u"w:rPr");
                    break;
                }
            e.children.erase(std::remove_if(e.children.begin(), e.children.end(), [](const XmlNode &c) { return c.is(u"w:r"); }),
                             e.children.end());
            e.children.push_back(run(*text, look ? &*look : nullptr));
            ++filled;
            return;
        }
        // Complex fields, last first so the earlier indices hold.
        std::vector<ComplexField> fields = complexFields(e);
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
            const QString name = mergeFieldName(it->instruction);
            const std::optional<QString> text = name.isEmpty() ? std::nullopt : value(name);
            if (!text)
                continue;
            const XmlNode *beginLook = e.children[it->begin].child(u"w:rPr");
            // The look of the begin mark serves when the old result has none. The copy matters, as
            // the pointer would not outlive the changes to the children.
            std::optional<XmlNode> look = beginLook ? std::optional<XmlNode>(*beginLook) : std::nullopt;
            size_t resultStart = it->end;
            if (it->hasSeparate) {
                // For begin 0, instruction 1, separate 2, results 3 and 4, end 5, the runs 3 and 4
                // are erased and the new one goes in at 3, ahead of the end.
                resultStart = it->separate + 1;
                for (size_t i = resultStart; i < it->end; ++i)
                    if (const XmlNode *rPr = e.children[i].is(u"w:r") ? e.children[i].child(u"w:rPr") : nullptr) {
                        look = *rPr;
                        break;
                    }
                e.children.erase(e.children.begin() + qsizetype(resultStart), e.children.begin() + qsizetype(it->end));
            } else {
                // A field without a result has no separate mark, and text put before its end would
                // count as instruction. With the end at 2, the mark goes in at 2 and the text at
                // 3.
                XmlNode separate = XmlNode::element(QStringLiteral("w:r"), {},
                                                    {XmlNode::element(QStringLiteral("w:fldChar"), {{QStringLiteral("w:fldCharType"), QStringLiteral("separate")}})});
                e.children.insert(e.children.begin() + qsizetype(resultStart), std::move(separate));
                ++resultStart;
            }
            e.children.insert(e.children.begin() + qsizetype(resultStart), run(*text, look ? &*look : nullptr));
            ++filled;
        }
    });
    return filled;
}

// Replaces the whole content of a cell by one paragraph; row and column count from 0 and a column
// is a cell of the row. The old text's font and size are not carried over, only `bold` decides the
// look of the new run.
bool WordPackage::setTableCellText(int block, int row, int column, const QString &text, bool bold)
{
    XmlNode *table = d->block(block);
    if (!table || !table->is(u"w:tbl"))
        return false;
    XmlNode *cell = tableCell(*table, row, column);
    if (!cell)
        return false;
    // The cell's first paragraph keeps its properties (style, alignment).
    std::optional<XmlNode> pPr;
    for (XmlNode &c : cell->children)
        if (c.is(u"w:p")) {
            if (const XmlNode *properties = c.child(u"w:pPr"))
                pPr = *properties;
            break;
        }
    XmlNode p = XmlNode::element(QStringLiteral("w:p"));
    if (pPr)
        p.children.push_back(std::move(*pPr));
    XmlNode rPr = XmlNode::element(QStringLiteral("w:rPr"));
    if (bold)
        rPr.children.push_back(XmlNode::element(QStringLiteral("w:b")));
    // An empty text leaves a paragraph without runs, which keeps the cell valid.
    if (!text.isEmpty())
        p.children.push_back(run(text, bold ? &rPr : nullptr));
    std::vector<XmlNode> kept;
    // The cell's own properties (width, span, borders) are kept and must come before the content.
    for (XmlNode &c : cell->children)
        if (c.is(u"w:tcPr"))
            kept.push_back(std::move(c));
    kept.push_back(std::move(p));
    cell->children = std::move(kept);
    return true;
}

// Replaces a cell's content by the paragraphs and tables of another package's body. These are
// copied, so `other` stays unchanged. Style ids come along as written and are looked up among this
// document's styles.
bool WordPackage::insertBodyIntoCell(int block, int row, int column, const WordPackage &other)
{
    XmlNode *table = d->block(block);
    const XmlNode *otherBody = other.d->body();
    if (!table || !table->is(u"w:tbl") || !otherBody)
        return false;
    XmlNode *cell = tableCell(*table, row, column);
    if (!cell)
        return false;
    std::vector<XmlNode> content;
    // The filter leaves out the section properties, which describe pages and have no place in a
    // cell, and marks at the body's level.
    for (const XmlNode &b : otherBody->children)
        if (b.is(u"w:p") || b.is(u"w:tbl"))
            content.push_back(b);
    // Bookmarks would clash with this document's; list numbering refers to
    // the other package's numbering part.
    for (XmlNode &b : content)
        removeElements(b, [](const XmlNode &e) {
            return e.is(u"w:bookmarkStart") || e.is(u"w:bookmarkEnd") || e.is(u"w:numPr");
        });
    // A cell ends with a paragraph.
    if (content.empty() || !content.back().is(u"w:p"))
        content.push_back(XmlNode::element(QStringLiteral("w:p")));
    std::vector<XmlNode> kept;
    for (XmlNode &c : cell->children)
        if (c.is(u"w:tcPr"))
            kept.push_back(std::move(c));
    for (XmlNode &c : content)
        kept.push_back(std::move(c));
    cell->children = std::move(kept);
    return true;
}

// A short form for size and colour; the other fields of the look keep their defaults.
bool WordPackage::setParagraphStyleLook(const QString &name, double sizePoints, std::optional<quint32> colour)
{
    StyleLook look;
    look.sizePoints = sizePoints;
    look.colour = colour;
    return setParagraphStyleLook(name, look);
}

// Changes the look of an existing style and so of every paragraph that uses it. Fields that are
// not given leave the style's own values alone. False when no paragraph style has the name or id;
// none is created.
bool WordPackage::setParagraphStyleLook(const QString &name, const StyleLook &look)
{
    const QString id = d->paragraphStyleId(name, false);
    XmlNode *root = id.isEmpty() ? nullptr : d->stylesRoot();
    if (!root)
        return false;
    for (XmlNode &s : root->children) {
        if (!s.is(u"w:style") || s.attribute(u"w:styleId") != id)
            continue;
        XmlNode *rPr = s.child(u"w:rPr");
        if (!rPr) {
            s.children.push_back(XmlNode::element(QStringLiteral("w:rPr")));
            rPr = &s.children.back();
        }
        // The schema orders the run properties; a new one goes after those
        // that must precede it.
        static const std::vector<QStringView> order = {
            u"w:rStyle", u"w:rFonts", u"w:b", u"w:bCs", u"w:i", u"w:iCs", u"w:caps", u"w:smallCaps", u"w:strike",
            u"w:dstrike", u"w:outline", u"w:shadow", u"w:emboss", u"w:imprint", u"w:noProof", u"w:snapToGrid",
            u"w:vanish", u"w:webHidden", u"w:color", u"w:spacing", u"w:w", u"w:kern", u"w:position", u"w:sz",
            u"w:szCs", u"w:highlight", u"w:u"};
        const auto set = [&](const QString &element, const QString &value) -> XmlNode & {
            // An element that is there keeps its place and its other attributes; just the value
            // changes.
            if (XmlNode *existing = rPr->child(element)) {
                existing->setAttribute(QStringLiteral("w:val"), value);
                return *existing;
            }
            const auto rank = std::find(order.begin(), order.end(), QStringView(element));
            size_t at = 0;
            // Finds the place after the last child that the order puts before the new element.
            // With w:rFonts, w:b and w:sz present, w:color goes to place 2, between w:b and w:sz.
            // Children that the list does not name have no influence.
            for (size_t i = 0; i < rPr->children.size(); ++i)
                for (auto a = order.begin(); a != rank; ++a)
                    if (rPr->children[i].is(*a))
                        at = i + 1;
            return *rPr->children.insert(rPr->children.begin() + qsizetype(at),
                                         XmlNode::element(element, {{QStringLiteral("w:val"), value}}));
        };
        // Six digits with leading zeros, from the low 24 bits: 0xFF3366CC gives 3366CC and 0x1F
        // gives 00001F.
        const auto hex = [](quint32 rgb) { return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); };
        // Off is written as 0 and not by removing the element, because the style may inherit bold
        // from the one it is based on.
        if (look.bold)
            set(QStringLiteral("w:b"), *look.bold ? QStringLiteral("1") : QStringLiteral("0"));
        if (look.italic)
            set(QStringLiteral("w:i"), *look.italic ? QStringLiteral("1") : QStringLiteral("0"));
        if (look.colour)
            set(QStringLiteral("w:color"), hex(*look.colour));
        // Sizes outside the range, not-a-number included, fail the comparison and leave the size
        // as it was. The value is in half-points.
        if (look.sizePoints > 0 && look.sizePoints <= kLargestFontSize)
            set(QStringLiteral("w:sz"), QString::number(qRound(look.sizePoints * 2)));
        if (!look.underline.isEmpty()) {
            // The reference points into the run properties and is good until the next insertion,
            // so the colour is set on it straight away.
            XmlNode &u = set(QStringLiteral("w:u"), look.underline);
            if (look.underlineColour)
                u.setAttribute(QStringLiteral("w:color"), hex(*look.underlineColour));
        }
        d->stylesChanged = true;
        return true;
    }
    return false;
}

// Matches name or id without regard to case and creates no style. An empty name gives false.
bool WordPackage::hasParagraphStyle(const QString &name) const
{
    return !d->paragraphStyleId(name, false).isEmpty();
}

} // namespace kz::office
