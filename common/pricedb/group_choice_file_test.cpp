// The group choice file: what each chosen cell writes, and what the reader
// takes back from the blocks.

#include "group_choice_file.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Gives each test the message texts, a temporary folder as TempPath and a decimal comma. The
// language file has to be loaded before the tests build keywords and headings, as both come from
// the message table. DecimalSeparator is global, so its former value is put back afterwards and
// the comma does not reach other tests.
class GroupChoiceFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        TempPath = m_folders.temp();
        m_separator = DecimalSeparator;
        DecimalSeparator = QStringLiteral(",");
    }
    void TearDown() override { DecimalSeparator = m_separator; }

    TestFolders m_folders;
    QString m_separator;
};

// Puts each case into cell A2 of a fresh workbook and compares the line that groupChoiceLine gives
// for its heading. The cases without a line cover a variable with no name, no number or no "=", a
// heading that is not imported and an empty heading.
TEST_F(GroupChoiceFile, EachChosenCellWritesTheLineOfItsHeading)
{
    const QString reference = groupChoiceKeyword(kGroupReferenceKeyword);
    const QString name = groupChoiceKeyword(kGroupNameKeyword);
    const QString quantity = groupChoiceKeyword(kGroupQuantityKeyword);
    const QString variable = groupChoiceKeyword(kGroupVariableKeyword);
    for (const QString &keyword : {reference, name, quantity, variable})
        EXPECT_EQ(keyword.count(QLatin1Char(']')), 1) << keyword.toStdString() << ": a keyword ends with its one ']'";
    EXPECT_TRUE(quantity.endsWith(QLatin1Char(']')));

    // Entry 3 is the first variable heading, after reference, name and quantity.
    const QString firstVariable = groupImportHeadings().value(3);
    const struct
    {
        QString heading;
        QString text; // typed as the user would
        std::optional<QString> line;
    } cases[] = {
        {msg(kGroupReferenceHeading), QStringLiteral("CL72"), reference + QStringLiteral("CL72")},
        {msg(kGroupNameHeading), QStringLiteral("Cloison 72/48"), name + QStringLiteral("Cloison 72/48")},
        {msg(kGroupQuantityHeading), QStringLiteral("12,5"), quantity + QStringLiteral("12,50")},
        {msg(kGroupQuantityHeading), QStringLiteral("beaucoup"), quantity + QStringLiteral("0,00")},
        {firstVariable, QStringLiteral("A=12,5"), variable + QStringLiteral("NUMBER:A=12,50000")},
        {firstVariable, QStringLiteral("Teinte = \"rouge\""), variable + QStringLiteral("TEXT:Teinte=rouge")},
        {firstVariable, QStringLiteral("T=\" bleu\" ciel"), variable + QStringLiteral("TEXT:T=bleu  ciel")},
        {firstVariable, QStringLiteral("=5"), std::nullopt},
        {firstVariable, QStringLiteral("A=douze"), std::nullopt},
        {firstVariable, QStringLiteral("sans égal"), std::nullopt},
        {QStringLiteral("Unité"), QStringLiteral("m²"), std::nullopt},
        {QString(), QStringLiteral("m²"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading.toStdString() + " / " + c.text.toStdString());
        sheet::Workbook book;
        // The quantity is read with number(), so this case needs a real number cell. The variable
        // "A=12,5" is a different text and stays a text cell.
        if (c.text == QLatin1String("12,5"))
            book.setNumber(1, 2, 1, 12.5);
        else
            book.setText(1, 2, 1, c.text);
        EXPECT_EQ(groupChoiceLine(c.heading, book, 1, 2, 1), c.line);
    }
}

// Writes rows 2 to 4 and row 10 of one sheet, checks the raw lines, then reads them back. Rows 5
// to 9 lie between the two areas and must leave no block.
TEST_F(GroupChoiceFile, TwoAreasOfRowsWriteOneBlockARowAndReadBack)
{
    sheet::Workbook book;
    book.setText(1, 1, 1, msg(kGroupNameHeading));
    book.setText(1, 1, 2, QStringLiteral("Remarque"));
    book.setText(1, 1, 3, msg(kGroupReferenceHeading));
    book.setText(1, 1, 4, msg(kGroupQuantityHeading));
    // Entry row - 1 belongs to a sheet row: row 2 takes "Mur parpaing 20" and row 10 takes
    // "Chape", the tenth entry.
    const char *names[] = {"", "Mur parpaing 20", "Cloison 72/48", "Bandes [joint]", "", "", "", "", "", "Chape"};
    for (int row = 2; row <= 10; ++row) {
        book.setText(1, row, 1, QString::fromUtf8(names[row - 1]));
        book.setText(1, row, 2, QStringLiteral("rien"));
        book.setText(1, row, 3, QStringLiteral("R%1").arg(row));
        // The quantity follows from the row, so a block shows which row it came from: row 2 gives
        // 3,00, row 3 gives 4,50 and row 10 gives 15,00.
        book.setNumber(1, row, 4, row * 1.5);
    }
    const QString path = groupChoiceFileName();
    QString error;
    ASSERT_TRUE(writeGroupChoiceFile(path, book, 1, {{2, 4}, {10, 10}}, error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three rows of the first area and one of the second make four end lines.
    EXPECT_EQ(lines.count(QStringLiteral("---END GROUP---")), 4);
    // The lines follow the order of the columns: name in column 1, reference in column 3, quantity
    // in column 4. Column 2, headed "Remarque", gives nothing, so the reference comes straight
    // after the name.
    EXPECT_EQ(lines.value(0), groupChoiceKeyword(kGroupNameKeyword) + QStringLiteral("Mur parpaing 20"));
    EXPECT_EQ(lines.value(1), groupChoiceKeyword(kGroupReferenceKeyword) + QStringLiteral("R2"));
    EXPECT_EQ(lines.value(2), groupChoiceKeyword(kGroupQuantityKeyword) + QStringLiteral("3,00"));

    const std::optional<QList<GroupChoice>> read = readGroupChoiceFile(path);
    ASSERT_TRUE(read);
    const QList<GroupChoice> expected = {
        {QStringLiteral("R2"), QStringLiteral("Mur parpaing 20"), QStringLiteral("3,00")},
        {QStringLiteral("R3"), QStringLiteral("Cloison 72/48"), QStringLiteral("4,50")},
        {QStringLiteral("R4"), QStringLiteral("Bandes [joint]"), QStringLiteral("6,00")},
        {QStringLiteral("R10"), QStringLiteral("Chape"), QStringLiteral("15,00")},
    };
    EXPECT_EQ(*read, expected);
}

// The first block has its name keyword in lower case, blanks around the value, a line without
// keyword and a variable line; having no quantity line, it keeps "0". The second block has two
// name lines, of which the last counts.
TEST_F(GroupChoiceFile, TheReaderTakesTheTextAfterTheFirstBracketAndTheLastLineOfEachKind)
{
    const QString path = groupChoiceFileName();
    TestFolders::writeLines(path, {groupChoiceKeyword(kGroupNameKeyword).toLower() + QStringLiteral("  Chape  "),
                                   QStringLiteral("une ligne sans clé"),
                                   groupChoiceKeyword(kGroupVariableKeyword) + QStringLiteral("NUMBER:A=1,00000"),
                                   QStringLiteral("---END GROUP---"),
                                   groupChoiceKeyword(kGroupNameKeyword) + QStringLiteral("Enduit"),
                                   groupChoiceKeyword(kGroupNameKeyword) + QStringLiteral("Enduit gratté"),
                                   groupChoiceKeyword(kGroupQuantityKeyword) + QStringLiteral("2,00"),
                                   QStringLiteral("---END GROUP---")});
    const std::optional<QList<GroupChoice>> read = readGroupChoiceFile(path);
    ASSERT_TRUE(read);
    const QList<GroupChoice> expected = {{QString(), QStringLiteral("Chape"), QStringLiteral("0")},
                                         {QString(), QStringLiteral("Enduit gratté"), QStringLiteral("2,00")}};
    EXPECT_EQ(*read, expected);
    // A file that cannot be opened gives no list at all, which differs from the empty list of an
    // empty file.
    EXPECT_FALSE(readGroupChoiceFile(path + QStringLiteral(".absent")));
}

} // namespace
} // namespace kz
