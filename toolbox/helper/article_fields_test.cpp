// The rows "getart" answers, read from transfer buffers as their writers
// leave them, and the stored field list.

#include "toolbox/helper/article_fields.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kz::toolbox {
namespace {

// The 21 lines of an article as a buffer holds them (numbers with a blank
// before and after, as the writer prints them).
QStringList articleLines(const QString &description, const QString &reference, const QString &price,
                         const QString &quantity)
{
    // Lines not set below stay empty texts and still reach the buffer as blank lines, which keeps
    // each record at its full length.
    QStringList lines(kTransferRecordLines, QStringLiteral(""));
    lines[kTransferDescription] = description;
    lines[kTransferReference] = reference;
    lines[kTransferFamily] = QStringLiteral("PL");
    lines[kTransferUnit] = QStringLiteral("pce");
    lines[kTransferSupplyKind] = QStringLiteral(" 2 ");
    lines[kTransferTime] = QStringLiteral(" 0.25 ");
    lines[kTransferPrice] = price;
    lines[kTransferDiscount] = QStringLiteral(" 10 ");
    lines[kTransferBaseDate] = QStringLiteral(" 46000 ");
    lines[kTransferAlterDate] = QStringLiteral(" 46000 ");
    lines[kTransferQuantity] = quantity;
    lines[kTransferForcedPrice] = QStringLiteral(" 0 ");
    return lines;
}

// Points the global folders at the test's own. GoogleTest builds a new fixture object for each
// test, so m_folders is constructed anew before SetUp runs.
class ArticleRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        // RowsOfTheBuffer changes this global for each case; without the saved value the comma of
        // its last case would stay for tests that run later in the same process.
        m_savedSeparator = DecimalSeparator;
    }
    void TearDown() override { DecimalSeparator = m_savedSeparator; }

    // Writes a heading line, the count line and the lines of each article, all ended by CR LF, and
    // returns the path. Each call truncates the same file, so a buffer has to be read before the
    // next one is made.
    QString buffer(const QString &count, const QList<QStringList> &articles, bool cutLast = false)
    {
        // The count goes in as the text given and is not taken from the articles, so a case can
        // announce 3 and write 2.
        QByteArray bytes = "Buffer to transfer data from articles database to minute\r\n" + count.toUtf8() + "\r\n";
        for (int n = 0; n < articles.size(); ++n) {
            QStringList lines = articles[n];
            if (cutLast && n == articles.size() - 1)
                lines = lines.mid(0, 9); // the file ends inside it
            for (const QString &line : lines)
                bytes += line.toLatin1() + "\r\n";
        }
        const QString path = m_folders.temp() + QStringLiteral("KZArticl.TMP");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The QFile closes, and so flushes, as it leaves scope here; the caller therefore finds
        // the whole file.
        return path;
    }

    TestFolders m_folders;
    QString m_savedSeparator;
};

TEST_F(ArticleRows, RowsOfTheBuffer)
{
    const QString reference = msg(5720), price = msg(5483), quantity = msg(5558), description = msg(2077);
    const QStringList lavabo = articleLines(QStringLiteral("Lavabo 60 cm"), QStringLiteral("LV-060"),
                                            QStringLiteral(" 12.5 "), QStringLiteral(" 2 "));
    const QStringList robinet = articleLines(QStringLiteral("Robinet"), QStringLiteral("RB-100"),
                                             QStringLiteral(" 64.9 "), QStringLiteral(" 1.5 "));
    // The quote becomes an apostrophe and the tab a blank; with the blank already in front of the
    // tab, the expected text has two blanks before "cuivre".
    QStringList awkward = articleLines(QStringLiteral("Tube 3/4\" \tcuivre"), QStringLiteral("CU\t34"),
                                       QStringLiteral(" 8.75 "), QStringLiteral(" 1 "));
    // Even positions hold the reference and odd ones the price: 0 to 20 gives 11 references and 10
    // prices, hence ten pairs and a closing reference in the expected row.
    QStringList all21;
    for (int n = 0; n < 21; ++n)
        all21 << (n % 2 ? price : reference);
    struct Case
    {
        const char *name;
        QString separator;
        QString count;
        QList<QStringList> articles;
        bool cutLast;
        QStringList fields;
        QString rows;
    };
    // The buffer's numbers keep their point in both separator cases and only the row changes: 12.5
    // gives "12.50" or "12,50", and the quantity 2 gives "2.0000" or "2,0000".
    const Case cases[] = {
        {"two articles, point", QStringLiteral("."), QStringLiteral("2"), {lavabo, robinet}, false,
         {reference, price, quantity},
         QStringLiteral("LV-060\t12.50\t2.0000\t\r\nRB-100\t64.90\t1.5000\t\r\n")},
        {"two articles, comma", QStringLiteral(","), QStringLiteral("2"), {lavabo, robinet}, false,
         {reference, price, quantity},
         QStringLiteral("LV-060\t12,50\t2,0000\t\r\nRB-100\t64,90\t1,5000\t\r\n")},
        {"tabs and quotes keep the columns", QStringLiteral("."), QStringLiteral("1"), {awkward}, false,
         {description, reference}, QStringLiteral("Tube 3/4'  cuivre\tCU 34\t\r\n")},
        {"an unknown field name is skipped", QStringLiteral("."), QStringLiteral("1"), {lavabo}, false,
         {QStringLiteral("Price"), reference, QStringLiteral("référence")}, QStringLiteral("LV-060\t\r\n")},
        {"no valid field: an empty row each", QStringLiteral("."), QStringLiteral("2"), {lavabo, robinet}, false,
         {QStringLiteral("Unit price")}, QStringLiteral("\r\n\r\n")},
        {"an empty list: an empty row each", QStringLiteral("."), QStringLiteral("1"), {lavabo}, false, {},
         QStringLiteral("\r\n")},
        {"a field twice: two equal columns", QStringLiteral("."), QStringLiteral("1"), {lavabo}, false,
         {price, price}, QStringLiteral("12.50\t12.50\t\r\n")},
        {"a count larger than the articles", QStringLiteral("."), QStringLiteral("3"), {lavabo, robinet}, false,
         {reference}, QStringLiteral("LV-060\t\r\nRB-100\t\r\n")},
        {"a file that ends inside an article", QStringLiteral("."), QStringLiteral("2"), {lavabo, robinet}, true,
         {reference}, QStringLiteral("LV-060\t\r\n")},
        {"no article", QStringLiteral("."), QStringLiteral("0"), {}, false, {reference}, QString()},
        {"21 fields", QStringLiteral("."), QStringLiteral("1"), {lavabo}, false, all21,
         QStringLiteral("LV-060\t12.50\t").repeated(10) + QStringLiteral("LV-060\t\r\n")},
        {"every kind of field", QStringLiteral(","), QStringLiteral("1"), {lavabo}, false,
         {msg(6452), msg(6268), msg(5756), msg(5473), msg(6605), msg(2768)},
         QStringLiteral("2\t0,2500\t10,00\t0,00\tpce\tPL\t\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecimalSeparator = c.separator;
        const std::optional<QString> rows = articleRowsOfBuffer(buffer(c.count, c.articles, c.cutLast), c.fields);
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(*rows, c.rows);
    }
    // A missing buffer gives no value at all, unlike a buffer with no article, which gives an
    // empty text; runGetArt turns that difference into its exit status.
    EXPECT_FALSE(articleRowsOfBuffer(m_folders.temp() + QStringLiteral("none.TMP"), {reference}).has_value());
}

// The kinds line names each column a row has: a price or a quantity is a
// number, a reference a text, however its value looks; unknown names make no
// column.
TEST_F(ArticleRows, TheKindsOfTheColumns)
{
    // Five names give four kinds: "inconnu" leaves no gap, so the kinds stay aligned with the
    // values of a row.
    EXPECT_EQ(articleKindsLine({msg(5720), msg(5483), QStringLiteral("inconnu"), msg(5558), msg(2077)}),
              QStringLiteral("T\tN\tN\tT\t\r\n"));
    EXPECT_EQ(articleKindsLine({}), QStringLiteral("\r\n"));
}

// The steps share one file and build on each other, so their order matters: each read sees what
// the step before it left.
TEST_F(ArticleRows, TheStoredFieldList)
{
    const QStringList defaults{msg(2077), msg(5483), msg(5756), msg(5558)};
    EXPECT_EQ(readFieldList(), defaults) << "no file";
    TestFolders::writeLines(fieldListPath(), {});
    // Cuts the file to zero bytes whatever writeLines puts for an empty list, so that this read
    // meets a file that exists but holds nothing.
    QFile(fieldListPath()).resize(0);
    EXPECT_EQ(readFieldList(), defaults) << "an empty file";
    // Invented names come back all the same, because the list is stored and read unchecked;
    // unknown names drop out only when rows are made.
    QStringList thirty;
    for (int n = 1; n <= 30; ++n)
        thirty << QStringLiteral("Champ %1").arg(n);
    // Written without writeFieldList, which would itself cut the list to 21 and hide the limit of
    // the read.
    TestFolders::writeLines(fieldListPath(), thirty);
    EXPECT_EQ(readFieldList(), thirty.mid(0, 21)) << "its first 21 lines";
    QString error;
    ASSERT_TRUE(writeFieldList(thirty.mid(0, 22), &error)) << error.toStdString();
    EXPECT_EQ(TestFolders::readLines(fieldListPath()), thirty.mid(0, 21)) << "the first 21 of 22 are written";
    ASSERT_TRUE(writeFieldList({}, &error));
    EXPECT_TRUE(QFile::exists(fieldListPath()));
    EXPECT_EQ(readFieldList(), defaults) << "an empty list written: the next load takes the defaults";
    ASSERT_TRUE(writeFieldList({msg(5720)}, &error));
    EXPECT_EQ(readFieldList(), QStringList{msg(5720)});
}

} // namespace
} // namespace kz::toolbox
