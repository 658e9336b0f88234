/*
 * Checks the row memo's text form and its storage in pieces of 128 characters. Most tests send a
 * memo through `formatRowMemo` and `parseRowMemo` and compare the result, or compare with texts
 * written out in full, so that a change applied to writer and reader alike still shows. Others
 * feed hand-made texts to the parser, or compare the two ways of building the stored field. Stored
 * estimates hold this form, so an expected text changed here means that older memos read
 * differently.
 */
#include "row_memo.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kz;

TEST(RowMemo, TheDefaultMemoIsOneLeftAlignedArialRow)
{
    // An empty text is replaced by the default memo text before parsing, so this also checks that
    // text against the defaults of `BillRowLook`.
    const RowMemo memo = parseRowMemo(QString());
    ASSERT_EQ(memo.rows.size(), 1u);
    EXPECT_EQ(memo.rows[0], BillRowLook());
    EXPECT_TRUE(memo.firstColumnTexts.isEmpty());
    EXPECT_EQ(parseRowMemo(formatRowMemo(memo)), memo);
}

TEST(RowMemo, EveryAttributeReadsBackAndSeparatorsInTextsDoNotShiftFields)
{
    RowMemo memo;
    BillRowLook first;
    // Holds a whole separator and a lone "~": written as "|~~|" and "~~", neither can be taken for
    // the end of the field.
    first.text = QStringLiteral("Maçonnerie |~| gros œuvre ~ niveau 1");
    first.horizontalAlignment = 3;
    first.wordWrap = 0;
    first.verticalAlignment = 2;
    first.orientation = 90;
    first.fontName = QStringLiteral("Times New Roman");
    first.fontSize = 240;
    first.bold = first.italic = first.underline = first.strikeOut = first.outline = first.shadow = -1;
    first.colour = 255;
    BillRowLook second;
    second.text = QStringLiteral("|~|");
    memo.rows = {first, second, BillRowLook()};
    // Three rows need exactly two texts here: the parser gives back one fewer than the rows, and
    // the comparison would fail with another count.
    memo.firstColumnTexts = {QStringLiteral("a|~|b"), QStringLiteral("~")};

    const QString text = formatRowMemo(memo);
    EXPECT_TRUE(text.startsWith(QStringLiteral(" 3|~|")));
    EXPECT_EQ(parseRowMemo(text), memo);
}

TEST(RowMemo, UnreadableFieldsKeepTheirDefaults)
{
    // One row that breaks off after the font size. "abc" stands in the alignment's place, and the
    // fields from bold onwards are missing; both cases leave the default as it was.
    const RowMemo memo = parseRowMemo(QStringLiteral("1|~|x|~|abc|~|-1|~| 3|~| 0|~|Arial|~| 200|~|"));
    EXPECT_EQ(memo.rows[0].text, QStringLiteral("x"));
    EXPECT_EQ(memo.rows[0].horizontalAlignment, 2) << "not a number";
    EXPECT_EQ(memo.rows[0].shadow, 0) << "missing fields";
}

TEST(RowMemo, PiecesOf128Characters)
{
    const struct {
        int length;
        // The length divided by 128, rounded up: 300 takes two full pieces and a third with 44
        // characters and 84 blanks.
        int pieces;
    } cases[] = {{128, 1}, {129, 2}, {256, 2}, {300, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const QString text(c.length, QLatin1Char('x'));
        const QStringList pieces = rowMemoPieces(text);
        ASSERT_EQ(pieces.size(), c.pieces);
        for (const QString &piece : pieces)
            EXPECT_EQ(piece.size(), kRowMemoPieceLength);
        // The join keeps the padding of the last piece, hence the trim.
        EXPECT_EQ(joinRowMemoPieces(pieces.join(QString())).trimmed(), text);
    }
    bool stopped = false;
    // The third piece has text but lies behind a blank one, so it must not come back.
    const QString field = QString(128, QLatin1Char('a')) + QString(128, QLatin1Char(' ')) + QString(128, QLatin1Char('b'));
    EXPECT_EQ(joinRowMemoPieces(field, &stopped), QString(128, QLatin1Char('a')));
    EXPECT_TRUE(stopped);
    // Trimmed on both sides because the default text ends in a blank and the last piece is padded.
    EXPECT_EQ(rowMemoPieces(QStringLiteral("  ")).join(QString()).trimmed(), defaultRowMemoText().trimmed());
}

// The stored field is read up to its first blank piece (blanks, tabs or line
// ends only), a short last piece included; without one, whole.
TEST(RowMemo, AStoredFieldIsReadUpToItsFirstBlankPiece)
{
    const QString a(128, QLatin1Char('a')), b(128, QLatin1Char('b'));
    const struct {
        const char *name;
        QString field;
        QString text;
        bool stopped;
    } cases[] = {
        {"empty", QString(), QString(), false},
        {"one piece", a, a, false},
        {"short last piece", a + QStringLiteral("bc"), a + QStringLiteral("bc"), false},
        {"blank first piece", QString(128, QLatin1Char(' ')) + b, QString(), true},
        {"blank short last piece", a + QStringLiteral("   "), a, true},
        {"tabs and line ends", a + QString(64, QLatin1Char('\t')) + QString(64, QLatin1Char('\n')) + b, a, true},
        {"blank inside a piece", a + QStringLiteral("  x") + QString(125, QLatin1Char(' ')), a + QStringLiteral("  x") + QString(125, QLatin1Char(' ')), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the test fails if the function leaves
        // it unset.
        bool stopped = !c.stopped;
        EXPECT_EQ(joinRowMemoPieces(c.field, &stopped), c.text);
        EXPECT_EQ(stopped, c.stopped);
    }
}

// The stored text, field by field: a number after a blank unless negative, a
// text with its "~" doubled, each field closed by the separator.
TEST(RowMemo, TheStoredTextIsWrittenFieldByField)
{
    RowMemo memo;
    BillRowLook row;
    row.text = QStringLiteral("a~b");
    row.horizontalAlignment = 3;
    row.verticalAlignment = 2;
    row.bold = -1;
    row.colour = 255;
    memo.rows = {row, BillRowLook()};
    memo.firstColumnTexts = {QStringLiteral("x~")};
    // The 14 fields of an untouched row, starting with its text of one blank. They follow the
    // first row's block directly, and the first-column text comes after both.
    const QString second = QStringLiteral(" |~| 2|~|-1|~| 3|~| 0|~|Arial|~| 200|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~|");
    EXPECT_EQ(formatRowMemo(memo),
              QStringLiteral(" 2|~|a~~b|~| 3|~|-1|~| 2|~| 0|~|Arial|~| 200|~|-1|~| 0|~| 0|~| 0|~| 255|~| 0|~| 0|~|")
                  + second + QStringLiteral("x~~|~|"));
    // The quick path for whole numbers stops at the point, so the general reader gives 3.7 and the
    // conversion to int drops the fraction.
    EXPECT_EQ(parseRowMemo(QStringLiteral(" 1|~|t|~| 3.7|~|")).rows[0].horizontalAlignment, 3) << "read as a number, cut";
}

// Stored texts cut at each separator from the left, empty fields kept: a
// separator's characters next to another's, a field left open at the end.
TEST(RowMemo, FieldsAreCutAtEachSeparatorFromTheLeft)
{
    const BillRowLook defaults;
    // In the first case the text after "1" is cut into an empty field, "~" and " 3": the text is
    // empty, "~" is no number and keeps the default alignment, and the wrap is 3. In the fourth,
    // the cut from the left leaves "~" as the text and "| 1" as the alignment, which is no number
    // either.
    const struct {
        const char *stored;
        const char *text;
        int horizontalAlignment, wordWrap;
    } cases[] = {
        {"1|~||~|~|~| 3", "", defaults.horizontalAlignment, 3},
        {"1|~|a~~b|~| 3|~|", "a~b", 3, defaults.wordWrap},
        {"1|~|x|~", "x|~", defaults.horizontalAlignment, defaults.wordWrap},
        {"1|~|~|~|| 1|~| 0", "~", defaults.horizontalAlignment, 0},
        {"1|~||~|||~| 1", "", defaults.horizontalAlignment, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const RowMemo memo = parseRowMemo(QString::fromUtf8(c.stored));
        ASSERT_EQ(memo.rows.size(), 1u);
        EXPECT_EQ(memo.rows[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(memo.rows[0].horizontalAlignment, c.horizontalAlignment);
        EXPECT_EQ(memo.rows[0].wordWrap, c.wordWrap);
    }
}

// The field as stored is the memo's pieces joined: padded with blanks to a
// whole number of pieces, the default memo for a blank text.
TEST(RowMemo, TheStoredFieldIsThePiecesJoined)
{
    // Lengths 127, 128 and 129 need 1, 0 and 127 blanks of padding. The character after the 127
    // "d" takes two UTF-16 units, so the piece boundary falls inside it and the join must bring
    // the halves together. The 300 blanks before "z" fill two whole pieces, which writing must
    // keep although reading would stop there.
    const QString cases[] = {
        QString(),
        QStringLiteral(" \t "),
        QStringLiteral("x"),
        QString(127, QLatin1Char('a')),
        QString(128, QLatin1Char('b')),
        QString(129, QLatin1Char('c')),
        QString(127, QLatin1Char('d')) + QString::fromUtf8("\xF0\x9F\x8F\xA0") + QStringLiteral(" fin "),
        QString(300, QLatin1Char(' ')) + QStringLiteral("z"),
        formatRowMemo(RowMemo()),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString field = rowMemoField(text);
        EXPECT_EQ(field, rowMemoPieces(text).join(QString()));
        EXPECT_EQ(field.size() % kRowMemoPieceLength, 0);
    }
}

// Numbers at the ends of their range and texts of "~" only are written as
// the memo's form asks.
TEST(RowMemo, ExtremeNumbersAndTildesAreWrittenFieldByField)
{
    RowMemo memo;
    BillRowLook row;
    row.text = QStringLiteral("~~");
    row.fontName = QString();
    // Both limits have ten digits, one more than the quick path of the number reader takes, so
    // they come back through `double`, which holds each 32-bit integer exactly.
    row.horizontalAlignment = std::numeric_limits<int>::min();
    row.colour = std::numeric_limits<int>::max();
    row.fontSize = 0;
    memo.rows = {row};
    EXPECT_EQ(formatRowMemo(memo), QStringLiteral(" 1|~|~~~~|~|-2147483648|~|-1|~| 3|~| 0|~||~| 0|~| 0|~| 0|~| 0|~| 0|~|"
                                                  " 2147483647|~| 0|~| 0|~|"));
    // The empty font name and the size 0 must return as they are: a field that is present but
    // empty replaces the default "Arial", unlike a missing one.
    EXPECT_EQ(parseRowMemo(formatRowMemo(memo)), memo);
}
