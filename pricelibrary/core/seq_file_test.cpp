// The library's text files read as tables of cases: the fields by number,
// the caps on lines and fields, Windows-1252 text, numbers with "." whatever
// the locale, codes and proper-cased names.

#include "pricelibrary/core/fixture_library_test_support.h"
#include "pricelibrary/core/seq_file.h"

#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace kz::pricelib {
namespace {

TEST(LibraryFields, EachFieldIsTheTextBetweenItsSeparators)
{
    // Eighteen fields named after their number, so an answer that is one field off shows which one
    // was taken.
    QStringList eighteen;
    for (int i = 1; i <= 18; ++i)
        eighteen << QStringLiteral("f%1").arg(i);
    const QString longLine = eighteen.join(QLatin1Char('|'));
    // An empty field and a field past the end both give an empty text. In "A||C", field 2 starts
    // at index 2, where the next bar also stands, so its length is 0. In "A|B|C", field 4 finds no
    // third bar and returns early. The blanks of " b " stay, as trimming is left to the callers.
    const struct
    {
        QString line;
        int number;
        const char *field;
    } cases[] = {
        {"A|B|C", 1, "A"},   {"A|B|C", 2, "B"},   {"A|B|C", 3, "C"}, {"A|B|C", 4, ""}, {"A|B|C", 0, ""},
        {"A|B|C", -2, ""},   {"A||C", 2, ""},     {"A||C", 3, "C"},  {"ABC", 1, "ABC"}, {"ABC", 2, ""},
        {"A|B|", 3, ""},     {" a | b ", 2, " b "}, {"", 1, ""},     {longLine, 16, "f16"},
        {longLine, 17, "f17"}, {longLine, 18, "f18"}, {longLine, 19, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetField(c.line, c.number), QString::fromUtf8(c.field))
            << c.line.toStdString() << " #" << c.number;
}

TEST(LibraryFields, NumbersUseThePointWhateverTheLocale)
{
    // Under a French default a locale reading would take "12,5" as a number and refuse "12.5", the
    // reverse of what the library needs.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {" 7 ", 7.0}, {"-3.25", -3.25}, {"0", 0.0}, {"", std::nullopt},     {"12,5", std::nullopt},
        {"1e3", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(libraryNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // The checks above are EXPECTs, which go on after a failure, so the locale is put back in any
    // case.
    QLocale::setDefault(previous);
    EXPECT_EQ(libraryWholeNumber(u" 42 "), 42);
    EXPECT_EQ(libraryWholeNumber(u""), std::nullopt);
    EXPECT_EQ(libraryWholeNumber(u"4.5"), std::nullopt);
}

TEST(LibraryFields, CodesAndNames)
{
    EXPECT_EQ(libraryCode(u"  ab01 "), QStringLiteral("AB01"));
    // An apostrophe does not begin a new word: "l'enduit" gives "L'enduit", which is also why the
    // trades read "Corps D'état". Accented capitals are lowered like the others.
    const struct
    {
        const char *text;
        const char *proper;
    } cases[] = {{"  CIMENT gris  ", "Ciment Gris"}, {"m2", "M2"}, {"béton ARMÉ", "Béton Armé"}, {"", ""},
                 {"l'enduit", "L'enduit"}};
    for (const auto &c : cases)
        EXPECT_EQ(properCase(QString::fromUtf8(c.text)), QString::fromUtf8(c.proper)) << c.text;
}

class SeqFileTest : public ::testing::Test
{
protected:
    // The error texts come from the message table, so it must be loaded before a message can be
    // checked for the file name and line.
    void SetUp() override { loadLanguageFileForTests(); }
    QString write(const QByteArray &bytes)
    {
        // The name is fixed because the test looks for it in the error messages. Opening for
        // writing empties the file, so each case replaces the one before.
        const QString path = m_folders.data() + QStringLiteral("Mate.Seq");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // `file` is closed as it goes out of scope, which puts the bytes on disk before the reader
        // opens the path.
        return path;
    }
    // The records' first fields, or "error@line" at the failure.
    QStringList read(const QByteArray &bytes)
    {
        SeqFile file;
        QStringList rows;
        if (!file.open(write(bytes)))
            return {QStringLiteral("cannot open")};
        SeqRecord record;
        while (file.next(record))
            rows << QStringLiteral("%1:%2").arg(record.lineNumber).arg(record.field(1));
        // The error comes after the records read before it, so a case also shows how far the
        // reading got.
        if (!file.error().isEmpty())
            rows << QStringLiteral("error: ") + file.error();
        return rows;
    }
    TestFolders m_folders;
};

TEST_F(SeqFileTest, RecordsAreReadLineByLineWithinTheCaps)
{
    // The cap counts the bytes without the line break. This line has 16384 + 2, two too many,
    // while the next has exactly 16384 and is accepted with its CR LF on top.
    const QByteArray tooLong = "A|" + QByteArray(kLongestLibraryLine, 'x') + "\r\n";
    const QByteArray justFits = QByteArray(kLongestLibraryLine, 'y') + "\r\n";
    // "B" and forty more fields make 41, one over the cap.
    QByteArray manyFields = "B";
    for (int i = 0; i < kMostLibraryFields; ++i)
        manyFields += "|x";
    // Skipped blank lines still count, so B is record 4 after two of them. The accented bytes are
    // Windows-1252 and would not decode as UTF-8. After the overlong line "C" is not reported,
    // because `next` gives nothing more once an error is set.
    const struct
    {
        QByteArray bytes;
        QStringList rows;
    } cases[] = {
        {"A|1|\r\nB|2|\r\n", {"1:A", "2:B"}},
        {"A|1|\nB|2|", {"1:A", "2:B"}}, // LF only, no last line break
        {"A|1|\r\n\r\n  \r\nB|2|\r\n", {"1:A", "4:B"}},
        {"\xc9l\xe9ment|\x80|\r\n", {QStringLiteral("1:Élément")}},
        {"A|1|\r\n" + tooLong + "C|3|\r\n", {"1:A", "error"}},
        {justFits, {"1:" + QString(kLongestLibraryLine, QLatin1Char('y'))}},
        {"A|1|\r\n" + manyFields + "\r\n", {"1:A", "error"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        QStringList rows = read(c.bytes);
        if (!rows.isEmpty() && rows.last().startsWith(QLatin1String("error: "))) {
            EXPECT_TRUE(rows.last().contains(QLatin1String("Mate.Seq"))) << rows.last().toStdString();
            // In both failing cases one good record precedes the bad line, so the list has two
            // entries, the error included, and its size equals the number of the bad line.
            EXPECT_TRUE(rows.last().contains(QStringLiteral("%1").arg(rows.size()))) << "the line is named";
            rows.last() = QStringLiteral("error");
        }
        EXPECT_EQ(rows, c.rows) << c.bytes.left(40).toStdString();
    }
}

TEST_F(SeqFileTest, TheGeneratedLibraryReadsBack)
{
    const QString folder = m_folders.data() + QStringLiteral("lib/");
    fixture::writeLibrary(folder);
    SeqFile trades;
    ASSERT_TRUE(trades.open(folder + QStringLiteral("ce.Seq")));
    SeqRecord record;
    QStringList names;
    while (trades.next(record)) {
        names << properCase(record.field(2));
        EXPECT_TRUE(libraryNumber(record.field(3)).has_value());
    }
    // The loop ends the same way on an error, so only this tells a complete reading from one cut
    // short.
    EXPECT_TRUE(trades.error().isEmpty());
    EXPECT_EQ(names.value(0), QStringLiteral("Corps D'état N°1"));
    EXPECT_EQ(names.size(), 4);
}

} // namespace
} // namespace kz::pricelib
