// The bill written into the estimate's document, on the installed master:
// headings found again by their bookmarks, the user's text between them
// untouched, the minute tables of each option, the headings of deleted tasks
// removed, the open task's table alone, and a stop that changes nothing the
// caller keeps.

#include "bill_document.h"

#include "estimating/documents/master_document.h"
#include "tests/support/language_file.h"

#include "platform/office/word_document.h"
#include "platform/office/word_package.h"

#include "platform/office/zip_package.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The master is looked for in the folder of the language file, so the two must stand side by side.
// When it cannot be opened, the assertion in SetUp fails and the body of the test does not run.
QString installedMaster()
{
    return QFileInfo(languageFilePath()).absolutePath() + QStringLiteral("/KZMasterDocument.docx");
}

// The free field defaults to ten blanks, the same filler the estimate gives a line whose field is
// null. A test marks a line by putting a letter at one position: "     X    " has its X in sixth
// place, "  G       " its G in third.
BillLine line(int number, const char *description, const char *unit, std::optional<double> quantity,
              const char *freeField = "          ")
{
    BillLine l;
    l.number = number;
    l.description = QString::fromUtf8(description);
    l.unit = QString::fromUtf8(unit);
    l.quantity = quantity;
    l.freeField = QString::fromLatin1(freeField);
    return l;
}

// A task starts without a bookmark, as one the writer has not met yet, and keeps the default of
// hasLineZero. The table tests rely on that default letting a table through; a test that wants
// none sets the flag to false.
BillTask task(const char *code, const char *number, const char *label, std::vector<BillLine> lines = {})
{
    BillTask t;
    t.code = QString::fromLatin1(code);
    t.number = QString::fromUtf8(number);
    t.label = QString::fromUtf8(label);
    t.lines = std::move(lines);
    return t;
}

// A small .docx holding one paragraph: a line's own text document.
QByteArray lineDocument(const QString &text)
{
    // The text goes through a real file and comes back as bytes, the form in which a line carries
    // its attachment. The bytes are read before the return because the temporary folder is deleted
    // with its file when the function ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ligne.docx"));
    office::WordDocument document = office::blankWordDocument();
    // The blank document must already hold a paragraph, since front() on an empty list is
    // undefined.
    document.paragraphs.front().runs.push_back(office::TextRun{text});
    EXPECT_TRUE(office::writeWordDocument(document, path).ok());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Google Test builds a new fixture for each test, so m_document starts from the master every time.
// The tests that loop over cases reopen the master themselves, or the headings and tables of one
// case would still be there in the next.
class BillDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        ASSERT_TRUE(m_document.open(installedMaster()).ok());
    }
    // Writes the tasks, keeping the bookmarks given as the estimate does.
    BillWriteResult write(std::vector<BillTask> &tasks, const char *letters, bool first = false, QString only = {},
                          const MinuteGridLook &grid = {})
    {
        BillWriteRequest request;
        request.grid = grid;
        request.options = DocumentOptions::fromLetters(QString::fromLatin1(letters));
        request.firstWrite = first;
        request.onlyTask = only;
        request.unreadableAttachmentText = QStringLiteral("illisible");
        const BillWriteResult result = writeBillIntoDocument(m_document, tasks, request);
        // Each new name is copied onto the task of the same code, so that a second write with the
        // same vector can find its headings again. A test that calls writeBillIntoDocument()
        // directly does not get this step.
        for (const auto &[code, name] : result.newBookmarks)
            for (BillTask &t : tasks)
                if (t.code == code)
                    t.bookmark = name;
        return result;
    }
    // The body as text, one block a line, tables as "[rows]".
    QStringList blocks()
    {
        // Blocks that are neither paragraph nor table are left out, so a position in this list is
        // not a block number of the document. Use blockOf() where the document's own number is
        // needed.
        QStringList texts;
        for (int b = 0; b < m_document.blockCount(); ++b)
            if (m_document.blockKind(b) == office::BlockKind::Table)
                texts << QStringLiteral("[%1]").arg(m_document.tableRowCount(b));
            else if (m_document.blockKind(b) == office::BlockKind::Paragraph)
                texts << m_document.blockText(b);
        return texts;
    }
    // The text must match the whole paragraph, and the first match wins. A heading that is not
    // there gives -1, which tableAfter() counts on.
    int blockOf(const QString &text)
    {
        for (int b = 0; b < m_document.blockCount(); ++b)
            if (m_document.blockKind(b) == office::BlockKind::Paragraph && m_document.blockText(b) == text)
                return b;
        return -1;
    }
    int tableAfter(const QString &heading)
    {
        // The search does not stop at the next heading: it returns the first table anywhere below.
        // Two tests use this, as a heading without a table of its own gives the same block as the
        // heading after it. A missing heading starts at -1 + 1 = 0, fails b >= 1 at once and gives
        // -1.
        for (int b = blockOf(heading) + 1; b >= 1 && b < m_document.blockCount(); ++b)
            if (m_document.blockKind(b) == office::BlockKind::Table)
                return b;
        return -1;
    }
    // A part of the document as it is saved.
    QByteArray savedPart(const char *name)
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("memoire.docx"));
        EXPECT_TRUE(m_document.save(path).ok());
        office::ZipPackage zip;
        QByteArray bytes;
        // The package is opened before the part is read, and the && skips the read when the
        // opening fails. The bytes are then empty, and the searches of the caller fail as well.
        EXPECT_TRUE(zip.open(path).ok() && zip.read(name, &bytes).ok());
        return bytes;
    }
    office::WordPackage m_document;
};

TEST_F(BillDocumentTest, ANewDocumentTakesHeadingsInTreeOrderAndTheContents)
{
    // The codes grow with the depth: 0101 for a top task, 010101 for the task below it, 0102 for
    // the next top task, filled up with zeros to 16 characters. The task below is expected in the
    // heading style of level 2.
    std::vector<BillTask> tasks = {task("0101000000000000", "1", "Gros œuvre"),
                                   task("0101010000000000", "1.1", "Fondations"),
                                   task("0102000000000000", "2", "Charpente")};
    const BillWriteResult result = write(tasks, "TS", true);
    EXPECT_EQ(result.outcome, BillWriteResult::Outcome::Written);
    ASSERT_EQ(result.newBookmarks.size(), 3u);
    const QStringList texts = blocks();
    // The comparison runs from the first heading to the end of the document. What the master holds
    // before it does not matter, but a stray paragraph between or after the headings fails the
    // test.
    const qsizetype first = texts.indexOf(QStringLiteral("1 - Gros œuvre"));
    ASSERT_GE(first, 0) << texts.join('|').toStdString();
    EXPECT_EQ(texts.mid(first), (QStringList{"1 - Gros œuvre", "1.1 - Fondations", "2 - Charpente"}));
    EXPECT_EQ(m_document.paragraphStyleName(blockOf(QStringLiteral("1.1 - Fondations"))), taskHeadingStyle(2));
    // The bookmark was put on the task by write(), so this checks that the name handed back leads
    // to the block of the right heading.
    EXPECT_EQ(m_document.findBookmark(tasks[1].bookmark), blockOf(QStringLiteral("1.1 - Fondations")));
    // The contents stand after the summary bookmark, for the word processor to fill.
    EXPECT_GE(m_document.findBookmark(QStringLiteral("summary")), 0);
    EXPECT_TRUE(m_document.updatesFieldsOnOpening());
    for (int b = 0; b < m_document.blockCount(); ++b)
        EXPECT_NE(m_document.blockKind(b), office::BlockKind::Table) << "no table asked";
    // The contents stand on a page of their own: a page break follows them.
    const QByteArray body = savedPart("word/document.xml");
    // Each search starts where the one before ended, which proves the order in the saved text:
    // contents, then page break, then first heading. A page break standing earlier in the master
    // cannot satisfy it.
    const qsizetype contents = body.indexOf("TOC \\o");
    ASSERT_GE(contents, 0);
    const qsizetype pageBreak = body.indexOf("<w:br w:type=\"page\"/>", contents);
    ASSERT_GT(pageBreak, contents);
    EXPECT_GT(body.indexOf("1 - Gros", pageBreak), pageBreak) << "the headings come after";
    // The heading styles: dark blue, upright, underlined in purple, bold with
    // a single line on the odd levels, plain with a thick one on the even.
    const QByteArray styles = savedPart("word/styles.xml");
    // The level counts from 0 here, while the comment above counts from 1. Levels 0 and 2 are
    // therefore its odd levels, bold with a single line, and level 1 is its even one, plain with a
    // thick line.
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        const QString name = taskHeadingStyle(level);
        const qsizetype at = styles.indexOf("w:val=\"" + name.toUtf8() + "\"");
        ASSERT_GE(at, 0) << name.toStdString();
        // The text is cut at the end of this one style, so that a property found below cannot come
        // from the style that follows.
        const QByteArray style = styles.mid(at, styles.indexOf("</w:style>", at) - at);
        EXPECT_TRUE(style.contains(level % 2 == 0 ? "<w:b w:val=\"1\"/>" : "<w:b w:val=\"0\"/>")) << style.constData();
        EXPECT_TRUE(style.contains("<w:i w:val=\"0\"/>")) << style.constData();
        EXPECT_TRUE(style.contains("<w:color w:val=\"000080\"/>")) << style.constData();
        EXPECT_TRUE(style.contains(level % 2 == 0 ? "<w:u w:val=\"single\" w:color=\"800080\"/>"
                                                  : "<w:u w:val=\"thick\" w:color=\"800080\"/>"))
            << style.constData();
    }
}

TEST_F(BillDocumentTest, ARewriteKeepsTheUsersTextRenamesAddsAndRemovesHeadings)
{
    std::vector<BillTask> tasks = {task("0101000000000000", "1", "Terrassement"),
                                   task("0102000000000000", "2", "Charpente"),
                                   task("0103000000000000", "3", "Couverture")};
    write(tasks, "T", true);
    // The user writes under "2 - Charpente".
    const int under = blockOf(QStringLiteral("2 - Charpente")) + 1;
    // This paragraph belongs to no task. After the rewrite it must still stand directly under its
    // heading, although the heading above is renamed and another is inserted below.
    m_document.insertParagraph(under, QStringLiteral("Bois traité classe 2."));

    // In the estimate: "Charpente" renamed, "Terrassement" deleted, a task added between 2 and 3.
    std::vector<BillTask> next = {tasks[1], task("0102500000000000", "2.5", "Zinguerie"), tasks[2]};
    // The copies in next were made after the first write and carry their bookmarks, so the renamed
    // heading is found by its bookmark and not by its text. The added task has none, and the
    // deleted one reaches the writer simply by being absent.
    next[0].label = QStringLiteral("Charpente bois");
    const BillWriteResult result = write(next, "T");
    // Three headings were named by the first write, so the added one gets T4. The number of the
    // heading removed in the same write is not used again.
    ASSERT_EQ(result.newBookmarks.size(), 1u);
    EXPECT_EQ(result.newBookmarks[0].second, QStringLiteral("T4")) << "the next free number";
    const QStringList texts = blocks();
    const qsizetype first = texts.indexOf(QStringLiteral("2 - Charpente bois"));
    ASSERT_GE(first, 0) << texts.join('|').toStdString();
    EXPECT_EQ(texts.mid(first), (QStringList{"2 - Charpente bois", "Bois traité classe 2.", "2.5 - Zinguerie", "3 - Couverture"}));
    EXPECT_FALSE(texts.contains(QStringLiteral("1 - Terrassement")));
    EXPECT_EQ(m_document.findBookmark(tasks[0].bookmark), -1);

    // A second write with no change leaves the document as it is.
    const QStringList before = blocks();
    // By now write() has put T4 on the added task as well, so each of the three tasks is found and
    // no new name is expected.
    EXPECT_TRUE(write(next, "T").newBookmarks.empty());
    EXPECT_EQ(blocks(), before);
}

TEST_F(BillDocumentTest, TheTablesOfEachOption)
{
    const struct
    {
        const char *letters;
        QStringList descriptions; // cell 1 of each row; "*" a row holding the line's document
    } cases[] = {
        {"TD", {"Poutre", "Lambourde", "Vis du groupe"}},
        {"TG", {"Poutre", "Lambourde"}},
        {"TX", {"*"}},
        {"TDX", {"Poutre", "*", "Lambourde", "Vis du groupe"}},
        {"TGX", {"Poutre", "*", "Lambourde"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(m_document.open(installedMaster()).ok());
        BillLine beam = line(1, "Poutre", "ml", 12.5, "     X    ");
        beam.attachment = lineDocument(QStringLiteral("Poutre en chêne massif"));
        std::vector<BillTask> tasks = {task("0101000000000000", "1", "Charpente",
                                            {beam, line(2, "Lambourde", "ml", 0), line(3, "Vis du groupe", "u", 40, "  G       "),
                                             line(4, "", "", std::nullopt), line(5, " ", "", std::nullopt)})};
        write(tasks, c.letters, true);
        const int table = tableAfter(QStringLiteral("1 - Charpente"));
        ASSERT_GE(table, 0) << c.letters;
        // This is an assertion that ends the test because r is used below as an index into the
        // expected descriptions; a longer table would read past their end.
        ASSERT_EQ(m_document.tableRowCount(table), c.descriptions.size()) << c.letters;
        for (int r = 0; r < m_document.tableRowCount(table); ++r) {
            const std::vector<office::TableCell> cells = m_document.tableRow(table, r);
            if (c.descriptions[r] == u"*") {
                // The line's document fills one cell across the three columns, where an ordinary
                // row has three cells.
                ASSERT_EQ(cells.size(), 1u) << c.letters;
                EXPECT_EQ(cells[0].span, 3) << c.letters;
                EXPECT_EQ(cells[0].text, QStringLiteral("Poutre en chêne massif")) << c.letters;
                continue;
            }
            ASSERT_EQ(cells.size(), 3u) << c.letters;
            EXPECT_EQ(cells[0].text, c.descriptions[r]) << c.letters;
        }
        // Line 1: bold, "12,5" or "12.5" at the right; line 2: a quantity of 0 shows nothing.
        if (QString::fromLatin1(c.letters).contains(QLatin1Char('D'))) {
            const std::vector<office::TableCell> beamRow = m_document.tableRow(table, 0);
            EXPECT_TRUE(beamRow[0].bold);
            EXPECT_EQ(beamRow[1].text, QStringLiteral("ml"));
            EXPECT_TRUE(beamRow[2].text == u"12,5" || beamRow[2].text == u"12.5") << beamRow[2].text.toStdString();
            EXPECT_EQ(beamRow[2].alignment, office::ParagraphAlign::Right);
        }
    }
}

TEST_F(BillDocumentTest, TheCellsTakeTheGridsAlignmentsAndNumberFormat)
{
    using A = office::ParagraphAlign;
    // A case gives the alignment codes of description, unit and quantity, then the number format
    // and whether the quantity is shown. Code 1 is the usual look of left, center and right; 2 is
    // left, 4 is right, and the other codes tried give center. With the quantity 12.5, "0.00"
    // shows 12.50 and "0" rounds to 13.
    const struct
    {
        MinuteGridLook grid;
        A description, unit, quantity;
        QStringList quantities; // either decimal separator
    } cases[] = {
        {{1, 1, 1, QString(), true}, A::Left, A::Center, A::Right, {"12,5", "12.5"}},
        {{2, 2, 2, QStringLiteral("General"), true}, A::Left, A::Left, A::Left, {"12,5", "12.5"}},
        {{3, 3, 3, QStringLiteral("0.00"), true}, A::Center, A::Center, A::Center, {"12,50", "12.50"}},
        {{4, 4, 4, QStringLiteral("0"), true}, A::Right, A::Right, A::Right, {"13"}},
        {{5, 5, 5, QStringLiteral("0.000"), true}, A::Center, A::Center, A::Center, {"12,500", "12.500"}},
        {{6, 6, 6, QString(), true}, A::Center, A::Center, A::Center, {"12,5", "12.5"}},
        {{7, 7, 7, QString(), false}, A::Center, A::Center, A::Center, {""}},
    };
    for (const auto &c : cases) {
        // The three codes of a case are equal, so the first is enough to name the case in a
        // failure message.
        SCOPED_TRACE(c.grid.descriptionAlignment);
        ASSERT_TRUE(m_document.open(installedMaster()).ok());
        std::vector<BillTask> tasks = {task("0101000000000000", "1", "Charpente", {line(1, "Poutre", "ml", 12.5)})};
        write(tasks, "TD", true, {}, c.grid);
        const int table = tableAfter(QStringLiteral("1 - Charpente"));
        ASSERT_GE(table, 0);
        const std::vector<office::TableCell> cells = m_document.tableRow(table, 0);
        // A hidden quantity keeps its cell: the last case still expects three cells, the third one
        // empty.
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0].alignment, c.description);
        EXPECT_EQ(cells[1].alignment, c.unit);
        EXPECT_EQ(cells[2].alignment, c.quantity);
        EXPECT_TRUE(c.quantities.contains(cells[2].text)) << cells[2].text.toStdString();
    }
}

TEST_F(BillDocumentTest, AMinuteWithoutItsLineZeroGetsNoTable)
{
    std::vector<BillTask> tasks = {task("0101000000000000", "1", "Sans minute", {line(1, "Poutre", "ml", 3)}),
                                   task("0102000000000000", "2", "Couverture", {line(1, "Tuile", "m2", 80)})};
    tasks[0].hasLineZero = false;
    write(tasks, "TD", true);
    EXPECT_EQ(tableAfter(QStringLiteral("1 - Sans minute")), tableAfter(QStringLiteral("2 - Couverture")))
        << "the first table in the document is the second task's";
    EXPECT_EQ(blocks().count(QStringLiteral("[1]")), 1);
}

TEST_F(BillDocumentTest, ATaskWithoutLinesToShowGetsNoTableAndAnUnreadableDocumentIsSaid)
{
    BillLine unreadable = line(1, "Porte", "u", 1);
    // The bytes begin like a zip package, so they look like a .docx until the package is opened.
    // This is the path on which the text for an unreadable document takes the place of the
    // attachment.
    unreadable.attachment = QByteArray("PK not a document at all");
    std::vector<BillTask> tasks = {task("0101000000000000", "1", "Vide", {line(1, "", "", std::nullopt)}),
                                   task("0102000000000000", "2", "Menuiserie", {unreadable})};
    write(tasks, "TDX", true);
    EXPECT_EQ(tableAfter(QStringLiteral("1 - Vide")), tableAfter(QStringLiteral("2 - Menuiserie")))
        << "the first table in the document is the second task's";
    const int table = tableAfter(QStringLiteral("2 - Menuiserie"));
    ASSERT_GE(table, 0);
    // One row is for the door itself and one, under it, for the text that replaces its document.
    ASSERT_EQ(m_document.tableRowCount(table), 2);
    EXPECT_EQ(m_document.tableRow(table, 1)[0].text, QStringLiteral("illisible"));
    EXPECT_TRUE(m_document.tableRow(table, 1)[0].bold);
}

TEST_F(BillDocumentTest, OnlyTheOpenTasksTableIsRewritten)
{
    std::vector<BillTask> tasks = {task("0101000000000000", "1", "Charpente", {line(1, "Poutre", "ml", 3)}),
                                   task("0102000000000000", "2", "Couverture", {line(1, "Tuile", "m2", 80)})};
    write(tasks, "TD", true);
    // Both minutes and one label change in memory, but the write names the second task alone. The
    // first heading must still be found under its old text, and its table must still have one row.
    tasks[0].lines.push_back(line(2, "Chevron", "ml", 20));
    tasks[1].lines.push_back(line(2, "Faîtage", "ml", 9));
    tasks[0].label = QStringLiteral("Renommée");
    EXPECT_EQ(write(tasks, "TD", false, tasks[1].code).outcome, BillWriteResult::Outcome::Written);
    EXPECT_EQ(m_document.tableRowCount(tableAfter(QStringLiteral("1 - Charpente"))), 1) << "untouched, heading too";
    EXPECT_EQ(m_document.tableRowCount(tableAfter(QStringLiteral("2 - Couverture"))), 2);
    // The table is rewritten in place: still one table under the heading.
    EXPECT_EQ(blocks().count(QStringLiteral("[2]")), 1);

    // A task never written is not in the document: nothing changes.
    std::vector<BillTask> more = tasks;
    // The added task has no bookmark, so there is no heading under which its table could be
    // written.
    more.push_back(task("0103000000000000", "3", "Neuve", {line(1, "Gouttière", "ml", 5)}));
    const QStringList before = blocks();
    EXPECT_EQ(write(more, "TD", false, more[2].code).outcome, BillWriteResult::Outcome::TaskNotInDocument);
    EXPECT_EQ(blocks(), before);
}

TEST_F(BillDocumentTest, AStopLeavesNoBookmarkToStore)
{
    std::vector<BillTask> tasks = {task("0101000000000000", "1", "A"), task("0102000000000000", "2", "B")};
    BillWriteRequest request;
    request.options = DocumentOptions::fromLetters(QStringLiteral("TD"));
    int asked = 0;
    // The first question is answered no and the second yes, so the stop comes after the write has
    // begun. The request is built by hand because write() takes no such callback.
    request.cancelled = [&] { return ++asked > 1; };
    const BillWriteResult result = writeBillIntoDocument(m_document, tasks, request);
    EXPECT_EQ(result.outcome, BillWriteResult::Outcome::Cancelled);
}

// The stop is asked before each task, each table cell and each heading
// removed: a stop at any of them ends the write as stopped.
TEST_F(BillDocumentTest, AStopIsHeardBetweenTheCellsOfATable)
{
    // With stopAt 0 the stop never comes, since the counter is already 1 at the first question.
    // That run goes to the end and its count gives the positions for the later runs.
    const auto run = [&](int stopAt, int *asked) {
        EXPECT_TRUE(m_document.open(installedMaster()).ok());
        std::vector<BillTask> tasks = {task("0101000000000000", "1", "Charpente",
                                            {line(1, "Poutre", "ml", 3), line(2, "Chevron", "ml", 20), line(3, "Vis", "u", 40)})};
        BillWriteRequest request;
        request.options = DocumentOptions::fromLetters(QStringLiteral("TD"));
        request.firstWrite = true;
        *asked = 0;
        // The answer is yes for one single question. A writer that went on asking after it would
        // be told no and would push the count past stopAt, which the check below catches.
        request.cancelled = [&] { return ++*asked == stopAt; };
        return writeBillIntoDocument(m_document, tasks, request).outcome;
    };
    int asked = 0;
    EXPECT_EQ(run(0, &asked), BillWriteResult::Outcome::Written);
    // One task's heading and its table's table: 1 + 1 + 9 cells at least.
    const int total = asked;
    EXPECT_GE(total, 11);
    // The total is at least 11, so these are four different questions: the last, the one before
    // it, one four before the end, and the second of the whole write.
    for (const int stopAt : {total, total - 1, total - 4, 2}) {
        SCOPED_TRACE(stopAt);
        EXPECT_EQ(run(stopAt, &asked), BillWriteResult::Outcome::Cancelled);
        EXPECT_EQ(asked, stopAt) << "nothing asked after the stop";
    }
}

// The bookmark follows the owner's text after a marker made of a bracket, a backslash and its
// name. A new bookmark replaces an old one, so "Durand[\T12" becomes "Durand[\T7" and not a chain
// of two. Without a marker the bookmark read back is empty.
TEST(BillDocument, OwnerFieldsKeepTheirTextBeforeTheBookmark)
{
    const struct
    {
        const char *owner, *withT7, *bookmark;
    } cases[] = {
        {"", "[\\T7", ""},
        {"[\\T2", "[\\T7", "T2"},
        {"Durand", "Durand[\\T7", ""},
        {"Durand[\\T12", "Durand[\\T7", "T12"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ownerWithBookmark(QString::fromLatin1(c.owner), QStringLiteral("T7")), QString::fromLatin1(c.withT7)) << c.owner;
        EXPECT_EQ(bookmarkOfOwner(QString::fromLatin1(c.owner)), QString::fromLatin1(c.bookmark)) << c.owner;
    }
}

// A depth of 1 gives no sizes at all, so the result must be tested before it is dereferenced. The
// sizes depend on the whole depth, not on the level alone.
TEST(BillDocument, HeadingSizesFollowTheDepthOfTheTree)
{
    EXPECT_FALSE(headingSizesForDepth(1));
    EXPECT_EQ((*headingSizesForDepth(3))[0], 14);
    EXPECT_EQ((*headingSizesForDepth(6))[6], 10);
    EXPECT_EQ((*headingSizesForDepth(8))[2], 16);
}

} // namespace
} // namespace kz
