// The fields of a group's text filled at insertion: quantities and cells, in
// figures or in words, the invalid ones shown as such, every field of the
// text (not only the first four), and a ".docx" filled in place.

#include "group_text_fields.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "platform/office/word_document.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

class GroupTextFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override { loadLanguageFileForTests(); }
    // Rows 1 to 12: column 1 the quantity "n,5", column 2 "Ligne n"; B12 a text.
    static std::optional<QString> cell(int row, int column, bool)
    {
        if (row < 1 || row > 12)
            return std::nullopt;
        if (column == 1)
            return QStringLiteral("%1,5").arg(row);
        if (column == 2)
            return row == 12 ? QStringLiteral("abc") : QStringLiteral("Ligne %1").arg(row);
        return QString();
    }
    TestFolders folders;
};

TEST_F(GroupTextFieldsTest, EachCodeGivesItsValue)
{
    const QString invalid = msg(605) + QLatin1Char(' ');
    const struct
    {
        const char *text;
        int firstRow;
        QString expected;
    } cases[] = {
        {"{RQV-2}", 1, QStringLiteral("2,5")},
        {"{rqv-2}", 1, QStringLiteral("2,5")},
        {"{RQV-2}", 3, invalid + QStringLiteral("RQV-2>")}, // a computed group's lines start at row 3
        {"{RQW-3EN}", 1, AmountInWords(3.5, QStringLiteral("ENGLISH"), {}, 0, {}, {}, {})},
        {"{RQW-3de}", 1, AmountInWords(3.5, QStringLiteral("DEUTSCH"), {}, 0, {}, {}, {})},
        {"{RQW-3}", 1, AmountInWords(3.5, QStringLiteral("FRANÇAIS (STANDARD)"), {}, 0, {}, {}, {})},
        {"{CET-B4}", 1, QStringLiteral("Ligne 4")},
        {"{CEW-A11FB}", 1, AmountInWords(11.5, QStringLiteral("FRANÇAIS (BELGIQUE)"), {}, 0, {}, {}, {})},
        {"{CEW-B12}", 1, msg(604) + QStringLiteral(" abc>")},
        {"{CET-B99}", 1, invalid + QStringLiteral("CET-B99>")},
        {"{CET-12}", 1, invalid + QStringLiteral("CET-12>")},
        {"{RQV-}", 1, QStringLiteral("{RQV-}")}, // too short: left as written
        {"{X}", 1, QStringLiteral("{X}")},
        {"{ABCD-12}", 1, QStringLiteral("{ABCD-12}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fillGroupTextFields(QString::fromUtf8(c.text), cell, c.firstRow), c.expected);
    }
    EXPECT_NE(AmountInWords(3.5, QStringLiteral("ENGLISH"), {}, 0, {}, {}, {}),
              AmountInWords(3.5, QStringLiteral("DEUTSCH"), {}, 0, {}, {}, {}));
}

TEST_F(GroupTextFieldsTest, EveryFieldOfTheTextIsFilled)
{
    const QString text = QStringLiteral("{RQV-1} {RQV-2} {RQV-3} {RQV-4} {RQV-5} {RQV-6} fin {");
    EXPECT_EQ(fillGroupTextFields(text, cell, 1), "1,5 2,5 3,5 4,5 5,5 6,5 fin {");
}

TEST_F(GroupTextFieldsTest, ADocumentIsFilledInPlaceEvenWhenAFieldSpansRuns)
{
    office::WordDocument document = office::blankWordDocument();
    document.paragraphs.front().runs = {{QStringLiteral("Quantité : {RQ")}, {QStringLiteral("V-1} m²")}};
    office::Paragraph second;
    second.runs = {{QStringLiteral("Soit {RQV-2}"), {}, 0, true}};
    document.paragraphs.push_back(second);
    const QString path = folders.temp() + QStringLiteral("KZMsWord000001.dot");
    ASSERT_TRUE(office::writeWordDocument(document, path).ok());
    ASSERT_TRUE(fillGroupDocumentFields(path, cell, 1));
    office::WordDocument filled;
    ASSERT_TRUE(office::readWordDocument(path, &filled).ok());
    EXPECT_EQ(filled.plainText(), "Quantité : 1,5 m²\nSoit 2,5\n");
    EXPECT_TRUE(filled.paragraphs.at(1).runs.front().bold); // a field inside one run keeps its run
}

} // namespace
} // namespace kz
