// The .docx documents: every attribute of runs and paragraphs reads back, the
// blank document is one empty paragraph, and a bad file is refused.

#include "word_document.h"
#include "zip_package.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::office;

// Writes documents with writeWordDocument, reads them back with readWordDocument and compares the
// whole values through their defaulted equality, so a lost attribute fails the test. Damaged or
// foreign bytes must give the right error and an emptied document. The last test builds its
// package by hand with writeZipPackage, because the sizes it needs have to reach the reader as raw
// XML. Each test works in its own temporary folder.
TEST(WordDocument, EveryAttributeReadsBack)
{
    WordDocument document;
    document.defaultFontName = QStringLiteral("Times New Roman");
    document.defaultFontSize = 11;
    Paragraph first;
    first.alignment = ParagraphAlign::Justify;
    first.runs.push_back({QStringLiteral("Fourniture et pose "), {}, 0, false, false, false, false});
    // Quotes, angle brackets and an ampersand must be escaped in XML, and 12.5 points is stored as
    // 25 half-points, so this run covers both conversions along with all four switches.
    first.runs.push_back({QStringLiteral("d'un \"bloc-porte\" <isolant> & coupe-feu"), QStringLiteral("Arial"), 12.5,
                          true, true, true, true});
    Paragraph second;
    second.alignment = ParagraphAlign::Center;
    second.runs.push_back({QStringLiteral("Ligne 1\nLigne 2\tcolonne"), {}, 9, false, true, false, false});
    // The empty paragraph in the middle must survive as a paragraph of its own and not be merged
    // with its neighbours.
    document.paragraphs = {first, Paragraph(), second};
    for (const ParagraphAlign align : {ParagraphAlign::Left, ParagraphAlign::Right}) {
        Paragraph p;
        p.alignment = align;
        p.runs.push_back({QStringLiteral("Été"), {}, 0, false, false, true, false});
        document.paragraphs.push_back(p);
    }
    QTemporaryDir folder;
    // The extension is not .docx on purpose of the check: reading goes by the content of the file.
    const QString path = folder.filePath(QStringLiteral("WDMINFILE.DOC"));
    ASSERT_TRUE(writeWordDocument(document, path).ok());
    WordDocument read;
    ASSERT_TRUE(readWordDocument(path, &read).ok());
    EXPECT_EQ(read, document);
    // Every paragraph ends with a line feed, so the empty second paragraph shows as two line feeds
    // in a row after the first text.
    EXPECT_EQ(read.plainText(), QStringLiteral("Fourniture et pose d'un \"bloc-porte\" <isolant> & coupe-feu\n\n"
                                               "Ligne 1\nLigne 2\tcolonne\nÉté\nÉté\n"));
}

TEST(WordDocument, BlankDocumentIsOneEmptyParagraph)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZArtDocument.DOT"));
    ASSERT_TRUE(writeWordDocument(blankWordDocument(), path).ok());
    WordDocument read;
    ASSERT_TRUE(readWordDocument(path, &read).ok());
    EXPECT_EQ(read, blankWordDocument());
    EXPECT_EQ(read.plainText(), QStringLiteral("\n"));
}

TEST(WordDocument, BadFilesLeaveNoDocument)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.docx"));
    ASSERT_TRUE(writeWordDocument(blankWordDocument(), good).ok());
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const struct
    {
        const char *story;
        QByteArray bytes;
        // Half a zip file has lost the directory that stands at its end, so it counts as damaged;
        // the other two do not start as a zip file and are of the wrong format.
        FileError error;
    } cases[] = {
        {"truncated", bytes.left(bytes.size() / 2), FileError::Damaged},
        {"an old binary document", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), FileError::WrongFormat},
        {"plain text", QByteArray("Bonjour"), FileError::WrongFormat},
    };
    const QString path = folder.filePath(QStringLiteral("bad.docx"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.bytes);
        bad.close();
        WordDocument read = blankWordDocument();
        // A value that differs from the default shows that a failed read resets the document and
        // does not just leave it alone.
        read.defaultFontName = QStringLiteral("kept?");
        EXPECT_EQ(readWordDocument(path, &read).error, c.error);
        // The expected value has no paragraphs at all, unlike blankWordDocument, which has one
        // empty paragraph.
        EXPECT_EQ(read, WordDocument());
    }
}

// Sizes no font can have, in a run or as the default (huge, infinite, not a
// number, negative): the run takes the default size, the default stays as it
// was; the document reads and saves as any other.
TEST(WordDocument, ASizeNoFontCanHaveIsTheDefaultSize)
{
    // SIZE is replaced by the case's text in both parts, so one value is tried as a run size and
    // as the default size.
    const QByteArray body =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>"
        "<w:r><w:rPr><w:sz w:val=\"SIZE\"/></w:rPr><w:t>Cloison</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray styles =
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
        "<w:rPrDefault><w:rPr><w:sz w:val=\"SIZE\"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>";
    const struct
    {
        const char *size;
        // The XML counts half-points: 25 gives 12.5 and 3276 gives 1638, the largest accepted
        // here, while 3277 would be 1638.5 and is refused. A refused run size reads as 0, a
        // refused default stays at 10.
        double runSize, defaultSize;
    } cases[] = {{"25", 12.5, 12.5},   {"3276", 1638, 1638}, {"3277", 0, 10}, {"1e300", 0, 10},
                 {"inf", 0, 10},       {"nan", 0, 10},       {"-24", 0, 10},  {"99999999999", 0, 10}};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Texte.docx"));
    const QString saved = folder.filePath(QStringLiteral("Enregistre.docx"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(writeZipPackage(path, {{QStringLiteral("word/document.xml"), QByteArray(body).replace("SIZE", c.size)},
                                           {QStringLiteral("word/styles.xml"), QByteArray(styles).replace("SIZE", c.size)}})
                        .ok());
        WordDocument read;
        ASSERT_TRUE(readWordDocument(path, &read).ok());
        ASSERT_EQ(read.paragraphs.size(), 1u);
        ASSERT_EQ(read.paragraphs[0].runs.size(), 1u);
        EXPECT_EQ(read.paragraphs[0].runs[0].fontSize, c.runSize);
        EXPECT_EQ(read.defaultFontSize, c.defaultSize);
        // A second round trip shows that the sizes kept after reading can be written and read
        // again unchanged.
        WordDocument again;
        ASSERT_TRUE(writeWordDocument(read, saved).ok());
        ASSERT_TRUE(readWordDocument(saved, &again).ok());
        EXPECT_EQ(again, read);
    }
}
