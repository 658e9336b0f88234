// An IntelliGroup's sheet read for an insertion: the header values, the
// lines that have a quantity (computed with the estimate's variables), the
// rows marked "-" or "I", all rows when asked, and a quantity that is no
// number refusing the group.

#include "intelligroup.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "platform/sheet/workbook.h"
#include "platform/zip/memory_archive.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

class IntelliGroupTest : public ::testing::Test
{
protected:
    void SetUp() override { loadLanguageFileForTests(); }
    // Sheet 1: the header; sheet 2: the lines from row 3.
    static QByteArray sheetOf(const QList<QStringList> &lines, const QString &designation = QStringLiteral("Cloison sur mesure"))
    {
        sheet::Workbook book;
        while (book.sheetCount() < 2)
            book.insertSheets(book.sheetCount() + 1, 1);
        book.defineName(QStringLiteral("Hauteur"), QStringLiteral("1"));
        book.setText(1, 1, 26, msg(6608));
        book.setText(1, 1, 27, QStringLiteral("ml"));
        book.setText(1, 2, 26, msg(5561));
        book.setFormula(1, 2, 27, QStringLiteral("=Hauteur*10"));
        book.setText(1, 3, 26, msg(4446));
        book.setText(1, 3, 27, designation);
        int row = 3;
        for (const QStringList &line : lines) {
            for (int column = 1; column <= line.size(); ++column)
                book.setEntry(2, row, column, line.at(column - 1));
            ++row;
        }
        return book.toBytes();
    }
    static QStringList described(const IntelliGroupSheet &sheet)
    {
        QStringList out;
        for (const GroupLine &line : sheet.lines)
            out << line.description + QLatin1Char('=') + QString::number(line.quantity) + QLatin1Char(':') + line.futureUse;
        return out;
    }
};

TEST_F(IntelliGroupTest, TheHeaderAndTheLinesWithAQuantityComputedWithTheVariables)
{
    const QByteArray stored = sheetOf({{"=Hauteur*2", "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", "Oui"},
                                       {"0", "Montant 48", "M48", "", "", "", "1", "Tarif.KZB", "Oui"},
                                       {"-", "Titre", "", "", "", "", "1", "Tarif.KZB", "Non"},
                                       {"3", "Plaque BA13", "BA13", "", "", "", "1", "Tarif.KZB", "N"}});
    const EstimateVariablePairs variables = {{QStringLiteral("Hauteur"), QStringLiteral("2,5")}};
    for (const QByteArray &bytes : {stored, *zip::zipInMemory({zip::MemoryEntry{QStringLiteral("XL.VTS"), stored}})}) {
        const std::optional<IntelliGroupSheet> sheet = readIntelliGroup(bytes, variables, false);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->unit, "ml");
        ASSERT_TRUE(sheet->quantity);
        EXPECT_EQ(*sheet->quantity, 25);
        EXPECT_EQ(sheet->designation, "Cloison sur mesure");
        EXPECT_EQ(described(*sheet), QStringList({"Rail 48=5:O", "Titre=0:N", "Plaque BA13=3:N"}));
    }
    // Every row when asked.
    EXPECT_EQ(readIntelliGroup(stored, variables, true)->lines.size(), 4);
}

TEST_F(IntelliGroupTest, ALongDesignationIsCutAndItsQuotesBecomeBlanks)
{
    const QString designation = QStringLiteral("\"Cloison\" ") + QString(290, QLatin1Char('x'));
    const std::optional<IntelliGroupSheet> sheet = readIntelliGroup(sheetOf({}, designation), {}, false);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->designation.size(), 250);
    EXPECT_TRUE(sheet->designation.startsWith(QStringLiteral(" Cloison  x")));
    EXPECT_TRUE(sheet->lines.isEmpty());
}

TEST_F(IntelliGroupTest, AQuantityThatIsNoNumberRefusesTheGroup)
{
    int badRow = 0;
    EXPECT_FALSE(readIntelliGroup(sheetOf({{"2", "Rail 48", "R48"}, {"deux", "Montant 48", "M48"}}), {}, false, &badRow));
    EXPECT_EQ(badRow, 4);
    EXPECT_FALSE(readIntelliGroup(QByteArray(200, 'x'), {}, false, &badRow));
    EXPECT_EQ(badRow, 0);
}

// The folder slot of a line (column 7) is what a slot can be: a number no
// slot can be, however large, is no slot.
TEST_F(IntelliGroupTest, AFolderSlotNoSlotCanBeIsNoSlot)
{
    const std::optional<IntelliGroupSheet> sheet = readIntelliGroup(
        sheetOf({{"1", "Rail", "R", "", "", "", "3", "Tarif.KZB"}, {"1", "Vis", "V", "", "", "", "1E+300", "Tarif.KZB"},
                 {"1", "Cheville", "C", "", "", "", "-2", "Tarif.KZB"}, {"1", "Colle", "K", "", "", "", "256", "Tarif.KZB"}}),
        {}, true);
    ASSERT_TRUE(sheet);
    QList<int> paths;
    for (const GroupLine &line : sheet->lines)
        paths << line.path;
    EXPECT_EQ(paths, QList<int>({3, 0, 0, 0}));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A workbook kept on a group line is taken for a group's workbook by its two
// sheets' names: the calculation sheet as the group browser names it (or by
// the other name such workbooks carry), then the lines.
TEST_F(IntelliGroupTest, TheEstimatesVariablesBecomeNamesAndStaleEnvironmentNamesGo)
{
    sheet::Workbook book;
    book.defineName(QStringLiteral("Hauteur"), QStringLiteral("1"));
    book.defineName(msg(2425) + QStringLiteral("Ancien"), QStringLiteral("7"));
    book.setFormula(1, 1, 1, QStringLiteral("=Hauteur*2"));
    const QString comma = QStringLiteral("1") + DecimalSeparator + QStringLiteral("5");
    struct Case
    {
        EstimateVariablePairs variables;
        double a1;
        bool staleKept;
    } cases[] = {
        {{}, 2, true}, // no estimate: the sheet as it was stored
        {{{QStringLiteral("Hauteur"), comma}, {QStringLiteral(" "), QStringLiteral("9")}}, 3, false},
    };
    for (const Case &c : cases) {
        copyEnvironmentNames(book, c.variables);
        book.recalcAll();
        EXPECT_DOUBLE_EQ(book.number(1, 1, 1), c.a1);
        EXPECT_EQ(!book.nameDefinition(msg(2425) + QStringLiteral("Ancien")).isEmpty(), c.staleKept);
    }
}

TEST(GroupSheetLayout, TwoSheetsNamedAsAGroupsWorkbook)
{
    loadLanguageFileForTests();
    const struct
    {
        QStringList names;
        bool group;
    } cases[] = {
        {{msg(2805), msg(1054)}, true},
        {{msg(5574), msg(1054)}, true},
        {{msg(2805).toUpper(), QLatin1Char(' ') + msg(1054)}, true},
        {{msg(1054), msg(2805)}, false},
        {{msg(2805)}, false},
        {{msg(2805), msg(1054), QStringLiteral("Notes")}, false},
        {{QStringLiteral("Feuil1"), QStringLiteral("Feuil2")}, false},
    };
    for (const auto &c : cases) {
        sheet::Workbook book;
        while (book.sheetCount() < c.names.size())
            book.insertSheets(book.sheetCount() + 1, 1);
        while (book.sheetCount() > c.names.size())
            book.deleteSheets(book.sheetCount(), 1);
        for (int sheet = 1; sheet <= c.names.size(); ++sheet)
            book.setSheetName(sheet, c.names.at(sheet - 1));
        EXPECT_EQ(hasGroupSheetLayout(book), c.group) << c.names.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
} // namespace kz
