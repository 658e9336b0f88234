// The text of a line between its stored bytes, the editor and back: a
// document read back from the editor equals the one put in, older lines'
// rich text is read with its looks, and bytes that are no text are refused.

#include "row_text_window.h"

#include "estimating/estimatewindow/estimate_window_test_support.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace kz {
namespace {

office::WordDocument sample()
{
    office::WordDocument document;
    office::Paragraph first;
    first.runs.push_back({QStringLiteral("Treillis "), {}, 0, false, false, false, false});
    first.runs.push_back({QStringLiteral("ST25"), {}, 0, true, false, true, false});
    first.runs.push_back({QStringLiteral("\nsur cales\t"), QStringLiteral("Courier New"), 12, false, true, false, false});
    office::Paragraph empty;
    office::Paragraph last;
    last.alignment = office::ParagraphAlign::Right;
    last.runs.push_back({QStringLiteral("Fin"), {}, 0, false, false, false, true});
    document.paragraphs = {first, empty, last};
    return document;
}

TEST(RowTextTest, ADocumentComesBackFromTheEditorAsItWasPutIn)
{
    const office::WordDocument cases[] = {sample(), office::blankWordDocument()};
    for (const office::WordDocument &document : cases) {
        QTextDocument text;
        fillTextDocument(text, document);
        EXPECT_EQ(wordDocumentOf(text, document), document) << document.plainText().toStdString();
    }
}

TEST(RowTextTest, StoredBytesReadAsTheirKind)
{
    EstimateWindowTestBed bed; // the temporary folder
    const std::optional<QByteArray> docx = wordDocumentBytes(sample());
    ASSERT_TRUE(docx);
    const std::optional<office::WordDocument> read = readStoredDocument(*docx);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, sample());

    const std::optional<office::WordDocument> older =
        readStoredDocument(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Dalle {\\b arm\\'e9e}\\par"
                                      "\\qc Centr\\'e9\\par}"));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->plainText(), QStringLiteral("Dalle armée\nCentré\n"));
    ASSERT_EQ(older->paragraphs.size(), 2u);
    ASSERT_EQ(older->paragraphs[0].runs.size(), 2u);
    EXPECT_TRUE(older->paragraphs[0].runs[1].bold);
    EXPECT_EQ(older->paragraphs[1].alignment, office::ParagraphAlign::Center);

    for (const QByteArray &bytes : {QByteArray("PK\x03\x04 broken"), QByteArray("\xd0\xcf\x11\xe0 binary"), QByteArray()})
        EXPECT_FALSE(readStoredDocument(bytes)) << bytes.toStdString();
}

} // namespace
} // namespace kz
