// The .docx edited in place: the parts the suite does not touch come back
// byte for byte, the body keeps what it does not understand (other
// vocabularies, white space), and bookmarks, styled paragraphs, tables, the
// table of contents and merge fields are edited as a word processor would,
// on the suite's own files and on one saved by LibreOffice.

#include "word_package.h"
#include "zip_package.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::office;

namespace {

// Word's settings part is not declared here, nor linked in kDocumentRels, so the table of contents
// test can tell that the package itself added it. The png default covers the logo without an
// override of its own.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";
const QByteArray kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
// rId1 and rId2 are taken, so a relationship added to this part needs another id. The picture is
// linked only from here and the body does not mention it, which makes it a part the editing code
// has no reason to look at.
const QByteArray kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/logo.png\"/></Relationships>";
// The ids differ from the display names on purpose of the lookups: "Titre2" can match only as an
// id and "heading 2" only as a name. Neither style has run properties, so the look tests see w:rPr
// being created as well as changed.
const QByteArray kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:styleId=\"Titre1\"><w:name w:val=\"heading 1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Titre2\"><w:name w:val=\"heading 2\"/></w:style>"
    "</w:styles>";
// A body as a word processor leaves it: another vocabulary's attributes, a
// run of only a space, a simple and a complex merge field, a bookmark, the
// final section properties.
const QByteArray kBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\"><w:body>"
    "<w:p w14:paraId=\"1A2B3C4D\"><w:pPr><w:pStyle w:val=\"Titre1\"/></w:pPr><w:r><w:t>Mémoire</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>Client :</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
    "<w:fldSimple w:instr=\" MERGEFIELD Client \\* MERGEFORMAT \"><w:r><w:rPr><w:b/></w:rPr><w:t>«Client»</w:t></w:r></w:fldSimple></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Montant : </w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> MERGEFIELD \"Total TTC\" </w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>«Total TTC»</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
    "<w:p><w:r><w:t>Texte de l'entreprise</w:t></w:r></w:p>"
    "<w:p><w:bookmarkStart w:id=\"5\" w:name=\"summary\"/><w:r><w:t>Récapitulatif</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p>"
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"
    "</w:body></w:document>";
// The length is given because the data holds zero bytes: built from the bare literal, the array
// would stop at the first one, after 8 bytes, and the comparison would no longer cover binary
// content.
const QByteArray kLogo("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR fake picture bytes", 32);

// Reads one part straight from the zip on disk, past WordPackage, so that the checks see the bytes
// really saved. A failed read gives a marker text instead of an empty array, which shows up
// plainly in a failed comparison. Two missing parts would compare equal, so at least one side
// should be known to exist.
QByteArray entry(const QString &path, const char *name)
{
    ZipPackage zip;
    QByteArray bytes;
    if (!zip.open(path).ok() || !zip.read(name, &bytes).ok())
        return "<missing>";
    return bytes;
}

// Gives each test a document of its own, written in a temporary folder and already open. The tests
// count on its block indexes: 0 the heading, 1 the Client line, 2 the Montant line, 3 the user's
// text, 4 the paragraph bookmarked "summary", 5 the section properties. A block added to kBody
// before the bookmark shifts the literal indexes used below.
class WordPackageTest : public ::testing::Test
{
protected:
    // A fatal failure in here keeps googletest from running the test's body, so the tests need not
    // check that the package is open.
    void SetUp() override
    {
        path = folder.filePath(QStringLiteral("Memoire.docx"));
        ASSERT_TRUE(writeZipPackage(path, {{QStringLiteral("[Content_Types].xml"), kContentTypes},
                                           {QStringLiteral("_rels/.rels"), kRels},
                                           {QStringLiteral("word/_rels/document.xml.rels"), kDocumentRels},
                                           {QStringLiteral("word/document.xml"), kBody},
                                           {QStringLiteral("word/styles.xml"), kStyles},
                                           {QStringLiteral("word/media/logo.png"), kLogo}})
                        .ok());
        ASSERT_TRUE(package.open(path).ok());
    }
    // Saves and reads the file back into `package`.
    void reopen()
    {
        // Saving over the file just read also exercises the replacement of an existing document.
        // Checks made after this call see what was serialised, not the trees still in memory.
        ASSERT_TRUE(package.save(path).ok());
        // A separate object is read and moved in only after it opened, so nothing of the edited
        // package can leak into what the test then checks.
        WordPackage again;
        ASSERT_TRUE(again.open(path).ok());
        package = std::move(again);
    }
    // The section properties are left out, so the expected lists hold only paragraphs and tables
    // and need no empty text at the end.
    QStringList texts() const
    {
        QStringList all;
        for (int b = 0; b < package.blockCount(); ++b)
            if (package.blockKind(b) != BlockKind::Other)
                all << package.blockText(b);
        return all;
    }

    // Declared first and therefore destroyed last: the folder and the files in it are removed only
    // once the package is gone.
    QTemporaryDir folder;
    QString path;
    WordPackage package;
};

} // namespace

TEST_F(WordPackageTest, UntouchedPartsAndUnknownMarkupSurvive)
{
    package.insertParagraph(package.findBookmark(QStringLiteral("summary")), QStringLiteral("1 - Gros œuvre"),
                            QStringLiteral("heading 1"));
    reopen();
    EXPECT_EQ(entry(path, "word/media/logo.png"), kLogo);
    // This holds because "heading 1" already exists: a style the document lacked would be added to
    // this part, and the bytes would differ.
    EXPECT_EQ(entry(path, "word/styles.xml"), kStyles);
    EXPECT_EQ(entry(path, "word/_rels/document.xml.rels"), kDocumentRels);
    const QByteArray body = entry(path, "word/document.xml");
    // The three checks belong together: the prefix w14 is used by the paragraph's attribute and
    // named by mc:Ignorable, so losing its declaration would leave both pointing at an unbound
    // prefix.
    EXPECT_TRUE(body.contains("xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""));
    EXPECT_TRUE(body.contains("mc:Ignorable=\"w14\""));
    EXPECT_TRUE(body.contains("w14:paraId=\"1A2B3C4D\""));
    // The space after "Client :" sits in a run of its own. A reader that dropped white-space-only
    // text would give "Client :«Client»". The field instructions must not show up in the text
    // either, only their results.
    EXPECT_EQ(texts(), QStringList({QStringLiteral("Mémoire"), QStringLiteral("Client : «Client»"),
                                    QStringLiteral("Montant : «Total TTC»"), QStringLiteral("Texte de l'entreprise"),
                                    QStringLiteral("1 - Gros œuvre"), QStringLiteral("Récapitulatif")}));
    EXPECT_EQ(package.blockKind(package.blockCount() - 1), BlockKind::Other); // section properties stay last
}

TEST_F(WordPackageTest, ParagraphsTakeNamedStyles)
{
    // The rows cover a display name, a style id, a name in another case, a style the document
    // lacks, and no style.
    const struct
    {
        const char *style;
        // What comes back is the display name, even where the style was asked for by id: "Titre2"
        // reads as "heading 2".
        const char *readBack;
    } cases[] = {{"heading 1", "heading 1"}, {"Titre2", "heading 2"}, {"HEADING 2", "heading 2"}, {"TM 1", "TM 1"}, {"", ""}};
    // The cases share one package, so each adds its paragraph to the document the previous one
    // saved.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        // The returned index has to be used, not the one passed in. In the first case blockCount()
        // is 6, but the paragraph goes before the section properties and lands at 5.
        const int at = package.insertParagraph(package.blockCount(), QStringLiteral("Lot"), QString::fromUtf8(c.style));
        reopen();
        EXPECT_EQ(package.paragraphStyleName(at), QString::fromUtf8(c.readBack));
        EXPECT_EQ(package.blockText(at), QStringLiteral("Lot"));
    }
    // "TM 1" was added by the fourth case and has been through a save and a read since. "TM 2" was
    // not asked for, so a lookup that matched loosely would be caught here.
    EXPECT_TRUE(package.hasParagraphStyle(QStringLiteral("TM 1")));
    EXPECT_FALSE(package.hasParagraphStyle(QStringLiteral("TM 2")));
}

TEST_F(WordPackageTest, BookmarksFoundAddedAndDeleted)
{
    EXPECT_EQ(package.bookmarkNames(), QStringList{QStringLiteral("summary")});
    EXPECT_EQ(package.findBookmark(QStringLiteral("summary")), 4);
    EXPECT_EQ(package.findBookmark(QStringLiteral("absent")), -1);
    // A heading and the user's text under it, marked as one range.
    const int heading = package.insertParagraph(4, QStringLiteral("2.1 - Charpente"), QStringLiteral("heading 2"));
    package.insertParagraph(5, QStringLiteral("Paragraphe de l'entreprise"));
    // The two ranges start in the same paragraph: T12 covers blocks 4 and 5, T13 only block 4.
    // Marks of several bookmarks in one block must stay apart.
    ASSERT_TRUE(package.addBookmark(QStringLiteral("T12"), heading, heading + 1));
    ASSERT_TRUE(package.addBookmark(QStringLiteral("T13"), heading, heading));
    reopen();
    EXPECT_EQ(package.findBookmark(QStringLiteral("T12")), 4);
    EXPECT_EQ(package.findBookmarkEnd(QStringLiteral("T12")), 5);
    // Two blocks were inserted before it, so the bookmark moved from 4 to 6. Indexes held across
    // an insertion go stale, while a bookmark follows its paragraph.
    EXPECT_EQ(package.findBookmark(QStringLiteral("summary")), 6);
    // Re-adding a name moves the bookmark.
    ASSERT_TRUE(package.addBookmark(QStringLiteral("T13"), 3, 3));
    // Counting the name shows that the old marks went away; finding it at block 3 alone would not
    // prove that.
    EXPECT_EQ(package.bookmarkNames().count(QStringLiteral("T13")), 1);
    EXPECT_EQ(package.findBookmark(QStringLiteral("T13")), 3);
    // Removing the marks keeps the text; deleting the range takes it.
    ASSERT_TRUE(package.removeBookmark(QStringLiteral("T13")));
    EXPECT_EQ(package.blockText(3), QStringLiteral("Texte de l'entreprise"));
    // Takes out blocks 4 and 5, the heading and the paragraph under it. The marks go with them,
    // which is why the second call finds nothing and returns false.
    ASSERT_TRUE(package.deleteBookmarkRange(QStringLiteral("T12")));
    EXPECT_FALSE(package.deleteBookmarkRange(QStringLiteral("T12")));
    reopen();
    EXPECT_EQ(texts(), QStringList({QStringLiteral("Mémoire"), QStringLiteral("Client : «Client»"),
                                    QStringLiteral("Montant : «Total TTC»"), QStringLiteral("Texte de l'entreprise"),
                                    QStringLiteral("Récapitulatif")}));
    // T13 was removed by its marks and T12 with its blocks; the document's own bookmark, which
    // stood just after the deleted range, must come through both.
    EXPECT_EQ(package.bookmarkNames(), QStringList{QStringLiteral("summary")});
}

TEST_F(WordPackageTest, ARangeEndingAtTheStartOfABlockLeavesIt)
{
    // Word puts the end of a range of whole paragraphs at the start of the next.
    const int first = package.insertParagraph(4, QStringLiteral("Titre"));
    ASSERT_TRUE(package.addBookmark(QStringLiteral("T1"), first, first));
    // The text of the block after the range, "Récapitulatif" here, is kept to recognise that block
    // once it has moved up.
    const QString replaced = package.blockText(first + 1);
    // Removing and adding the same name again must leave the paragraph as it was, with one pair of
    // marks that the deletion below can rely on.
    ASSERT_TRUE(package.removeBookmark(QStringLiteral("T1")));
    ASSERT_TRUE(package.addBookmark(QStringLiteral("T1"), first, first));
    ASSERT_TRUE(package.setParagraphText(first, QStringLiteral("Titre renommé")));
    EXPECT_EQ(package.blockText(first), QStringLiteral("Titre renommé"));
    EXPECT_EQ(package.findBookmark(QStringLiteral("T1")), first); // the marks stay round the new text
    // Works only if the marks survived the change of text: they are what tells which block to
    // remove.
    ASSERT_TRUE(package.deleteBookmarkRange(QStringLiteral("T1")));
    // With one block gone the next one takes its index, so finding its text at `first` shows that
    // the deletion stopped at the range's end.
    EXPECT_EQ(package.blockText(first), replaced);
}

TEST_F(WordPackageTest, TablesWithWidthsAlignmentsAndLooks)
{
    TableSpec table;
    table.columnWidthsMm = {20, 110, 40};
    table.borders = false;
    // Each cell gives text, alignment, bold, italic, underline and span; font, size and borders
    // keep their defaults. The last row has two cells for three grid columns, 2 + 1. The text with
    // <, > and & needs escaping in the XML, and its "\n" must come back as a line break.
    table.rows = {
        {{QStringLiteral("N°"), ParagraphAlign::Center, true, false, false, 1},
         {QStringLiteral("Désignation"), ParagraphAlign::Left, true, false, true, 1},
         {QStringLiteral("Prix"), ParagraphAlign::Right, true, false, false, 1}},
        {{QStringLiteral("1"), ParagraphAlign::Center, false, false, false, 1},
         {QStringLiteral("Béton <C25/30> & armatures\nen fondation"), ParagraphAlign::Justify, false, true, false, 1},
         {QStringLiteral("1 250,00"), ParagraphAlign::Right, false, false, false, 1}},
        {{QStringLiteral("Total du lot"), ParagraphAlign::Right, true, true, true, 2},
         {QStringLiteral("1 250,00"), ParagraphAlign::Right, true, false, false, 1}},
    };
    const int at = package.insertTable(package.findBookmark(QStringLiteral("summary")), table);
    reopen();
    ASSERT_EQ(package.blockKind(at), BlockKind::Table);
    // Fatal, because the loop below reads rows by index and would have nothing valid to compare if
    // the count were wrong.
    ASSERT_EQ(package.tableRowCount(at), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The defaulted comparison covers the whole cell, so the fields left unset must also come
        // back as empty or 0, not as the look found in some style.
        EXPECT_EQ(package.tableRow(at, r), table.rows[size_t(r)]);
    }
    const std::vector<double> widths = package.tableColumnWidthsMm(at);
    ASSERT_EQ(widths.size(), 3u);
    // The file stores widths in twentieths of a point, about 0.018 mm each, so they do not come
    // back exact: 20 mm is 1133.86 units, and 1134 reads as 20.002 mm. The tolerance leaves room
    // for that rounding.
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(widths[c], table.columnWidthsMm[c], 0.05);
    // A table without borders says so explicitly instead of leaving the lines out.
    EXPECT_TRUE(entry(path, "word/document.xml").contains("<w:top w:val=\"nil\"/>"));
    package.removeBlocks(at, 1);
    EXPECT_EQ(package.blockText(at), QStringLiteral("Récapitulatif"));
}

TEST_F(WordPackageTest, TableCellsKeepTheirFontsAndTheirOwnLines)
{
    TableSpec table;
    table.columnWidthsMm = {30, 60};
    // With the table's own lines off, the lines read back can come only from the cells.
    table.borders = false;
    TableCell label;
    label.text = QStringLiteral("Terrassement");
    label.fontName = QStringLiteral("Times New Roman");
    // A half point on purpose: the file counts sizes in half points, so 11.5 is stored as 23 and
    // must not be rounded to a whole point.
    label.fontSize = 11.5;
    label.borders = TableCell::kBorderTop | TableCell::kBorderBottom;
    TableCell amount;
    amount.text = QStringLiteral("4 160,00");
    amount.alignment = ParagraphAlign::Right;
    amount.bold = true;
    amount.fontSize = 8;
    // The two masks, 1 | 4 = 5 and 2 | 8 | 4 = 14, use the four sides between them and share only
    // the bottom one, so a mix-up of sides would show.
    amount.borders = TableCell::kBorderLeft | TableCell::kBorderRight | TableCell::kBorderBottom;
    table.rows = {{label, amount}};
    const int at = package.insertTable(package.blockCount(), table);
    reopen();
    ASSERT_EQ(package.tableRowCount(at), 1);
    EXPECT_EQ(package.tableRow(at, 0), table.rows[0]);
}

TEST_F(WordPackageTest, TableOfContentsIsMarkedForUpdate)
{
    // The starting document has no settings part at all, which must read as "no" and not as a
    // failure.
    EXPECT_FALSE(package.updatesFieldsOnOpening());
    const int at = package.insertTableOfContents(1, 1, 3, QStringLiteral("Sommaire"));
    reopen();
    EXPECT_TRUE(package.updatesFieldsOnOpening());
    EXPECT_EQ(package.blockText(at), QStringLiteral("Sommaire"));
    const QByteArray body = entry(path, "word/document.xml");
    // The levels 1 and 3 passed above become the range of the field's \o switch. The quotes are
    // looked for in escaped form because the raw XML is searched.
    EXPECT_TRUE(body.contains("TOC \\o &quot;1-3&quot;"));
    EXPECT_TRUE(body.contains("w:dirty=\"true\""));
    // The settings part was added with its relationship and content type.
    EXPECT_TRUE(entry(path, "word/settings.xml").contains("<w:updateFields w:val=\"true\"/>"));
    // A part in the package is found through its relationship and understood through its content
    // type, so writing settings.xml alone would not be enough.
    EXPECT_TRUE(entry(path, "word/_rels/document.xml.rels").contains("Target=\"settings.xml\""));
    EXPECT_TRUE(entry(path, "[Content_Types].xml").contains("/word/settings.xml"));
    EXPECT_EQ(entry(path, "word/media/logo.png"), kLogo);
}

TEST_F(WordPackageTest, MergeFieldsKeepTheFieldAndTakeTheValue)
{
    // One field is the simple form, the other is spread over several runs between begin and end
    // marks. The names come without the quotes of "Total TTC" and without the MERGEFORMAT switch.
    EXPECT_EQ(package.mergeFieldNames(), QStringList({QStringLiteral("Client"), QStringLiteral("Total TTC")}));
    const struct
    {
        const char *story;
        // Returning nullopt means the name is unknown, which differs from an empty text: the field
        // then keeps its shown result and is not counted.
        std::function<std::optional<QString>(const QString &)> value;
        int filled;
        QStringList lines;
    } cases[] = {
        {"both known, names without case",
         [](const QString &name) -> std::optional<QString> {
             // The value's "\n" checks that a result of two lines is shown as a line break and
             // read back as one.
             if (name.compare(QStringLiteral("client"), Qt::CaseInsensitive) == 0)
                 return QStringLiteral("Dupont SA\n12 rue des Lilas");
             return QStringLiteral("1 500,00 €");
         },
         2,
         {QStringLiteral("Client : Dupont SA\n12 rue des Lilas"), QStringLiteral("Montant : 1 500,00 €")}},
        {"an unknown field keeps its result",
         [](const QString &name) -> std::optional<QString> {
             if (name == QStringLiteral("Client"))
                 return QStringLiteral("Martin");
             return std::nullopt;
         },
         1,
         {QStringLiteral("Client : Martin"), QStringLiteral("Montant : «Total TTC»")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // Each case starts again from the template, since the previous one filled the fields of
        // the package in memory.
        ASSERT_TRUE(package.open(path).ok());
        EXPECT_EQ(package.fillMergeFields(c.value), c.filled);
        // The result goes to another file, so `path` stays the template for the next case and for
        // the comparison at the end of the loop.
        const QString filled = folder.filePath(QStringLiteral("Memoire-fusion.docx"));
        ASSERT_TRUE(package.save(filled).ok());
        WordPackage merged;
        ASSERT_TRUE(merged.open(filled).ok());
        EXPECT_EQ(QStringList({merged.blockText(1), merged.blockText(2)}), c.lines);
        // The fields are still there for the next merge, with the run's look.
        EXPECT_EQ(merged.mergeFieldNames(), QStringList({QStringLiteral("Client"), QStringLiteral("Total TTC")}));
        const QByteArray body = entry(filled, "word/document.xml");
        // The bold belongs to the run that showed «Client». Finding it directly before the text
        // shows that the value took over that run's properties.
        EXPECT_TRUE(body.contains("<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"));
        EXPECT_EQ(entry(path, "word/document.xml"), kBody); // the template itself is untouched
    }
}

TEST_F(WordPackageTest, ALineDocumentGoesIntoACell)
{
    TableSpec table;
    table.columnWidthsMm = {20, 120};
    table.rows = {{{QStringLiteral("3"), ParagraphAlign::Left, false, false, false, 1},
                   {QStringLiteral("remplacé"), ParagraphAlign::Left, false, false, false, 1}}};
    const int at = package.insertTable(4, table);
    // The line's own text, as the minute keeps it, with a bookmark of its own.
    WordDocument text;
    Paragraph first, second;
    first.runs.push_back({QStringLiteral("Fermettes industrielles"), {}, 0, true, false, false, false});
    second.runs.push_back({QStringLiteral("pente 35°"), {}, 0, false, true, false, false});
    text.paragraphs = {first, second};
    // The name ends in .DOC though the content is a .docx package: open() has to go by what the
    // file holds, not by its extension.
    const QString linePath = folder.filePath(QStringLiteral("WDMINFILE.DOC"));
    ASSERT_TRUE(writeWordDocument(text, linePath).ok());
    WordPackage line;
    ASSERT_TRUE(line.open(linePath).ok());
    // The name is the same as the bookmark in the receiving document. If it were carried over, two
    // ranges would share one name and findBookmark could no longer tell them apart.
    line.addBookmark(QStringLiteral("summary"), 0, 0);
    ASSERT_TRUE(package.insertBodyIntoCell(at, 0, 1, line));
    // The row has two cells, indexes 0 and 1, so column 2 is refused and the call returns false.
    EXPECT_FALSE(package.insertBodyIntoCell(at, 0, 2, line));
    EXPECT_FALSE(package.insertBodyIntoCell(0, 0, 0, line)); // no table
    reopen();
    const std::vector<TableCell> row = package.tableRow(at, 0);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].text, QStringLiteral("3"));
    // The two paragraphs of the line's document come back joined by "\n", and "remplacé" is gone:
    // the cell's content is replaced, not added to.
    EXPECT_EQ(row[1].text, QStringLiteral("Fermettes industrielles\npente 35°"));
    EXPECT_TRUE(row[1].bold);
    EXPECT_EQ(package.bookmarkNames(), QStringList{QStringLiteral("summary")}); // the line's own bookmark is not carried
    // The table stands at 4 and the bookmarked paragraph right after it, at 5, so this is the
    // document's own bookmark and not one inside the cell.
    EXPECT_EQ(package.findBookmark(QStringLiteral("summary")), at + 1);
}

TEST_F(WordPackageTest, StyleSizesAndColours)
{
    // The cases build on one another. The second passes size 0 and expects the 28 set by the
    // first, 14 points in half points. The third gives no colour and must not write a w:color
    // element. The last names a style the document lacks, which is reported and not added.
    const struct
    {
        const char *style;
        double size;
        std::optional<quint32> colour;
        bool found;
        const char *expected;
    } cases[] = {
        {"heading 1", 14, 0x1F3864u, true, "<w:color w:val=\"1F3864\"/><w:sz w:val=\"28\"/>"},
        {"heading 1", 0, 0xC00000u, true, "<w:color w:val=\"C00000\"/><w:sz w:val=\"28\"/>"},
        {"Titre2", 11.5, std::nullopt, true, "<w:name w:val=\"heading 2\"/><w:rPr><w:sz w:val=\"23\"/></w:rPr>"},
        {"heading 9", 12, std::nullopt, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(package.setParagraphStyleLook(QString::fromUtf8(c.style), c.size, c.colour), c.found);
        reopen();
        // The expected text is one unbroken piece, so it also fixes the order, colour before size,
        // that the WordprocessingML schema asks for.
        EXPECT_TRUE(entry(path, "word/styles.xml").contains(c.expected)) << entry(path, "word/styles.xml").constData();
    }
}

TEST_F(WordPackageTest, StyleLooksOfHeadings)
{
    // The expected strings show that false is written out as w:val="0", which turns the look off,
    // whereas an unset optional would leave the style alone. 16 points become 32 half points, and
    // the colour 0x80 is padded to six digits, 000080.
    const struct
    {
        const char *style;
        bool bold;
        const char *underline;
        const char *expected;
    } cases[] = {
        {"heading 1", true, "single",
         "<w:b w:val=\"1\"/><w:i w:val=\"0\"/><w:color w:val=\"000080\"/><w:sz w:val=\"32\"/><w:u w:val=\"single\" w:color=\"800080\"/>"},
        {"heading 2", false, "thick",
         "<w:b w:val=\"0\"/><w:i w:val=\"0\"/><w:color w:val=\"000080\"/><w:sz w:val=\"32\"/><w:u w:val=\"thick\" w:color=\"800080\"/>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        WordPackage::StyleLook look;
        look.sizePoints = 16;
        look.colour = 0x000080;
        look.bold = c.bold;
        look.italic = false;
        look.underline = QString::fromLatin1(c.underline);
        look.underlineColour = 0x800080;
        EXPECT_TRUE(package.setParagraphStyleLook(QString::fromUtf8(c.style), look));
        // Set twice: the properties are changed, never doubled.
        EXPECT_TRUE(package.setParagraphStyleLook(QString::fromUtf8(c.style), look));
        reopen();
        EXPECT_TRUE(entry(path, "word/styles.xml").contains(c.expected)) << entry(path, "word/styles.xml").constData();
    }
}

TEST_F(WordPackageTest, APageBreakIsAParagraphOfItsOwn)
{
    const int blocks = package.blockCount();
    // The break goes before block 1, so the new paragraph takes index 1 and the blocks from there
    // on move down by one.
    const int at = package.insertPageBreak(1);
    reopen();
    EXPECT_EQ(at, 1);
    EXPECT_EQ(package.blockCount(), blocks + 1);
    EXPECT_EQ(package.blockKind(at), BlockKind::Paragraph);
    // Compared as a whole paragraph, so the break can be neither added to a neighbour's runs nor
    // accompanied by text.
    EXPECT_TRUE(entry(path, "word/document.xml").contains("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"));
}

// A file LibreOffice wrote: its heading styles are found by name, its merge
// field fills, the table and the user's paragraph stay, and every part but
// the body comes back byte for byte.
TEST(WordPackageLibreOffice, EditedInPlace)
{
    const QString fixture = QStringLiteral(KZ_OFFICE_TESTDATA "/memoire-libreoffice.docx");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("memoire.docx"));
    // Work is done on a copy, because the fixture is needed unchanged for the comparison of parts
    // at the end.
    ASSERT_TRUE(QFile::copy(fixture, path));
    WordPackage package;
    ASSERT_TRUE(package.open(path).ok());
    // LibreOffice writes the name with a capital. Further down "heading 2" is asked for in small
    // letters and must find the existing "Heading 2", or a style would be added and styles.xml
    // would change.
    EXPECT_EQ(package.paragraphStyleName(0), QStringLiteral("Heading 1"));
    EXPECT_EQ(package.mergeFieldNames(), QStringList{QStringLiteral("Client")});
    EXPECT_EQ(package.fillMergeFields([](const QString &) { return std::optional<QString>(QStringLiteral("Dupont SA")); }), 1);
    const int summary = package.findBookmark(QStringLiteral("summary"));
    // Fatal, since the insertions and the expected list below are counted from this index.
    ASSERT_EQ(summary, 4);
    package.insertParagraph(summary, QStringLiteral("2.1 - Charpente"), QStringLiteral("heading 2"));
    TableSpec table;
    table.columnWidthsMm = {30, 100};
    table.rows = {{{QStringLiteral("1"), ParagraphAlign::Left, false, false, false, 1},
                   {QStringLiteral("Fermettes"), ParagraphAlign::Left, false, false, false, 1}}};
    package.insertTable(summary + 1, table);
    ASSERT_TRUE(package.save(path).ok());

    WordPackage read;
    ASSERT_TRUE(read.open(path).ok());
    QStringList texts;
    // Unlike texts() this walks the section properties too, which is why the expected list ends
    // with an empty string.
    for (int b = 0; b < read.blockCount(); ++b)
        texts << read.blockText(b);
    // The two inserted blocks are at 4 and 5, and the bookmarked "Fin du mémoire" moved from 4 to
    // 6. A table reads as its cells separated by tabs with "\n" after the row.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Mémoire technique"), QStringLiteral("Client : Dupont SA"),
                                  QStringLiteral("Texte de l’entreprise à garder."), QStringLiteral("Désignation\tPrix\n"),
                                  QStringLiteral("2.1 - Charpente"), QStringLiteral("1\tFermettes\n"),
                                  QStringLiteral("Fin du mémoire"), QString()}));
    EXPECT_EQ(read.paragraphStyleName(4), QStringLiteral("Heading 2"));
    ZipPackage original;
    ASSERT_TRUE(original.open(fixture).ok());
    // The names come from the untouched fixture, so a part lost in saving shows up as a
    // difference. The body is passed over because the edits rewrote it.
    for (const QByteArray &name : original.entryNames()) {
        if (name == "word/document.xml")
            continue;
        SCOPED_TRACE(name.constData());
        EXPECT_EQ(entry(path, name.constData()), entry(fixture, name.constData()));
    }
}
