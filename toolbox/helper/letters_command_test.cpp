/*
 * Tests the writing of amounts in words from the conversion functions up to the formula builder.
 * Converted texts are compared with a direct call of AmountInWords under the name and gender code
 * expected, so a fault in the mapping shows without spelling out each text. Argument lists and
 * session lines are then fed in, good and bad, to fix what is accepted and what is answered. The
 * builder is driven by simulated keys and clicks, its widgets found by object name, so renaming a
 * widget breaks these tests. Both builder tests use the application's one clipboard and put a
 * known text there before they act.
 */
#include "toolbox/helper/letters_command.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kz::toolbox {
namespace {

// The messages compared below, such as msg(9766), come from the language file, so it is loaded
// before each test.
class Letters : public ::testing::Test
{
protected:
    void SetUp() override { loadLanguageFileForTests(); }
};

// A request for euros and centimes; tests vary the amount, the language and the two genders, "M"
// unless given.
LettersRequest euros(double amount, const QString &language, const QString &currencyGender = QStringLiteral("M"),
                     const QString &centGender = QStringLiteral("M"))
{
    // Filled by position, so the order must stay that of LettersRequest: singular before plural,
    // each gender after its two words. All but the amount are texts, and the compiler would not
    // notice two of them swapped.
    return {amount,         language,          QStringLiteral("euro"),     QStringLiteral("euros"),
            currencyGender, QStringLiteral("centime"), QStringLiteral("centimes"), centGender};
}

// The rows cover the five listed names, one with other case and outer blanks, one the list does
// not hold and an empty one; the last two must come back unchanged.
TEST_F(Letters, EveryListedLanguageReachesTheConverterUnderItsOwnName)
{
    const struct
    {
        const char *typed;
        const char *converter;
    } cases[] = {
        {"Allemand", "Deutsch"},
        {"Anglais", "English"},
        {"Français (Belge)", "Français (Belgique)"},
        {"Français (Standard)", "Français (Standard)"},
        {"Français (Suisse)", "Français (Suisse)"},
        {"  français (belge) ", "Français (Belgique)"},
        {"Deutsch", "Deutsch"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(converterLanguage(typed), QString::fromUtf8(c.converter)) << c.typed;
        // AmountInWords takes the plural first, then the gender code and the singular, unlike
        // LettersRequest. The code is 0 because euros() leaves both genders at "M".
        EXPECT_EQ(amountInWordsFor(euros(1234.5, typed)),
                  AmountInWords(1234.5, QString::fromUtf8(c.converter), QStringLiteral("euros"), 0,
                                QStringLiteral("euro"), QStringLiteral("centime"), QStringLiteral("centimes")))
            << c.typed;
    }
    // The two names the converter did not know no longer fall back to English.
    const QString english = amountInWordsFor(euros(1234.5, QStringLiteral("Anglais")));
    EXPECT_NE(amountInWordsFor(euros(1234.5, QStringLiteral("Allemand"))), english);
    // 71 separates the two kinds of French: Belgian usage says "septante et un", standard French
    // "soixante et onze". An amount such as 12 would read the same in both.
    EXPECT_NE(amountInWordsFor(euros(71, QStringLiteral("Français (Belge)"))),
              amountInWordsFor(euros(71, QStringLiteral("Français (Standard)"))));
}

// The code adds 1 for a feminine currency and 2 for a feminine cent, so "F" with "F" gives 3.
// Lower case, a trailing blank or an empty gender gives an empty text, not a default.
TEST_F(Letters, GendersAreFOrMExactlyAndMakeTheConvertersCode)
{
    const struct
    {
        const char *currency;
        const char *cent;
        int code; // -1: empty result
    } cases[] = {
        {"M", "M", 0}, {"F", "M", 1}, {"M", "F", 2}, {"F", "F", 3},
        {"X", "M", -1}, {"F", "X", -1}, {"f", "M", -1}, {"M", "m", -1}, {"", "M", -1}, {"M ", "M", -1},
    };
    for (const auto &c : cases) {
        // 1.01 makes one euro and one centime, so both genders show in the words: "Une euro et une
        // centime." for code 3.
        const QString written = amountInWordsFor(euros(1.01, QStringLiteral("Français (Standard)"),
                                                       QString::fromLatin1(c.currency), QString::fromLatin1(c.cent)));
        if (c.code < 0) {
            EXPECT_TRUE(written.isEmpty()) << c.currency << c.cent;
            continue;
        }
        EXPECT_EQ(written, AmountInWords(1.01, QStringLiteral("Français (Standard)"), QStringLiteral("euros"), c.code,
                                         QStringLiteral("euro"), QStringLiteral("centime"),
                                         QStringLiteral("centimes")))
            << c.currency << c.cent;
    }
    EXPECT_EQ(amountInWordsFor(euros(1.01, QStringLiteral("Français (Standard)"), QStringLiteral("F"),
                                     QStringLiteral("F"))),
              QStringLiteral("Une euro et une centime."));
}

// Two different outcomes: not-a-number makes the converter fail and reads "NA()", while 1e16 is
// answered with the converter's own text, which is handed on as it is.
TEST_F(Letters, AFailureOfTheConverterReadsNaAndATooLargeAmountItsOwnText)
{
    EXPECT_EQ(amountInWordsFor(euros(std::nan(""), QStringLiteral("Anglais"))), QStringLiteral("NA()"));
    EXPECT_EQ(amountInWordsFor(euros(1e16, QStringLiteral("Anglais"))), QStringLiteral("Number to long."));
}

// A comma or a point may mark the decimals and outer blanks are dropped, but exponents, inner
// blanks and a second comma are refused. "nan" and "inf" are refused too, though Qt's own number
// reading accepts them.
TEST_F(Letters, CommandLineArgumentsAreReadStrictly)
{
    const QStringList words = {QStringLiteral("Anglais"), QStringLiteral("euro"), QStringLiteral("euros"),
                               QStringLiteral("M"),       QStringLiteral("cent"), QStringLiteral("cents"),
                               QStringLiteral("M")};
    const struct
    {
        const char *amount;
        bool accepted;
        double value;
    } cases[] = {
        {"1234,5", true, 1234.5}, {"1234.5", true, 1234.5}, {"-3", true, -3}, {" 12 ", true, 12},
        {"1e3", false, 0},        {"1 234", false, 0},      {"12,5,3", false, 0}, {"abc", false, 0},
        {"", false, 0},           {"$(rm -rf /)", false, 0}, {"nan", false, 0},  {"inf", false, 0},
    };
    for (const auto &c : cases) {
        QString error;
        // The amount goes in front of the seven words, which makes the eight arguments expected.
        const auto request = parseLettersArguments(QStringList{QString::fromLatin1(c.amount)} + words, &error);
        EXPECT_EQ(request.has_value(), c.accepted) << c.amount;
        if (request) {
            EXPECT_DOUBLE_EQ(request->amount, c.value) << c.amount;
            // The plural of the cent is the seventh argument; finding it in its field shows that
            // the words were not shifted.
            EXPECT_EQ(request->centPlural, QStringLiteral("cents"));
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.amount;
        }
    }
    QString error;
    // Dropping the language leaves seven arguments, which is refused although the amount itself is
    // good.
    EXPECT_FALSE(parseLettersArguments(QStringList{QStringLiteral("1")} + words.mid(1), &error));
    EXPECT_EQ(error, msg(9766));
    EXPECT_TRUE(error.contains(QStringLiteral("huit arguments")));
}

// Nine lines go in and eight answers come out, because the blank line gets none. That shifts the
// numbering: the unknown gender "X", on the sixth line, is answer 4. It is no error but an empty
// text, and its line may end with a carriage return.
TEST_F(Letters, ASessionAnswersEachLineAndGoesOnAfterAnUnreadableOne)
{
    QByteArray requests(
        "[1234.5,\"Français (Belge)\",\"euro\",\"euros\",\"M\",\"centime\",\"centimes\",\"M\"]\n"
        "\n"
        "not json\n"
        "[\"12\",\"Anglais\",\"euro\",\"euros\",\"M\",\"cent\",\"cents\",\"M\"]\n"
        "[1,\"Anglais\",\"euro\",\"euros\",\"M\",\"cent\",\"cents\"]\n"
        "[2,\"Anglais\",\"euro\",\"euros\",\"X\",\"cent\",\"cents\",\"M\"]\r\n"
        "[1e400,\"Anglais\",\"euro\",\"euros\",\"M\",\"cent\",\"cents\",\"M\"]\n");
    // A line of 150 KiB must cost one error answer and leave the next request readable. That last
    // request has no line feed, so the end of the input must also close a line.
    requests += QByteArray(150 * 1024, 'x') + "\n" +
        QByteArray(
        "[2,\"Anglais\",\"dollar\",\"dollars\",\"M\",\"cent\",\"cents\",\"M\"]");
    QBuffer in(&requests);
    in.open(QIODevice::ReadOnly);
    QByteArray answered;
    QBuffer out(&answered);
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(serveLetters(in, out), kDone);
    const QString belgian = amountInWordsFor(euros(1234.5, QStringLiteral("Français (Belge)")));
    const QStringList answers = QString::fromUtf8(answered).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stops the test here on a wrong count, since at() below must not go past the end of the list.
    ASSERT_EQ(answers.size(), 8);
    EXPECT_EQ(answers.at(0), QStringLiteral("{\"text\":\"%1\"}").arg(belgian));
    for (int i : {1, 2, 3, 5, 6})
        EXPECT_TRUE(answers.at(i).startsWith(QStringLiteral("{\"error\":"))) << i << answers.at(i).toStdString();
    EXPECT_EQ(answers.at(4), QStringLiteral("{\"text\":\"\"}"));
    EXPECT_EQ(answers.at(7), QStringLiteral("{\"text\":\"Two dollars.\"}"));
}

TEST_F(Letters, TheBuilderShowsTheFormulaOfWhatIsTypedAndCopiesIt)
{
    LettersFormulaDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.formula(),
              QStringLiteral("=KZ4XL_Letters(A1;\"Français (Standard)\";\"euro\";\"euros\";\"M\";\"cent\";\"cents\";\"M\")"));

    auto *cell = dialog.findChild<QLineEdit *>(QStringLiteral("Text2"));
    ASSERT_NE(cell, nullptr);
    cell->selectAll();
    // The blanks around B2 are typed on purpose: the formula expected below holds the bare
    // reference.
    QTest::keyClicks(cell, QStringLiteral(" B2 "));
    auto *language = dialog.findChild<QComboBox *>(QStringLiteral("Combo3"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->count(), 5);
    language->setCurrentText(QStringLiteral("Français (Belge)"));
    auto *centSingular = dialog.findChild<QLineEdit *>(QStringLiteral("CentSingulier"));
    centSingular->selectAll();
    QTest::keyClicks(centSingular, QStringLiteral("centime"));
    auto *centPlural = dialog.findChild<QLineEdit *>(QStringLiteral("CentPluriel"));
    centPlural->selectAll();
    QTest::keyClicks(centPlural, QStringLiteral("centimes plus longs que quinze"));
    // The field stops at 15 characters: "centimes" (8), a blank, "plus" (4), a blank and "l".
    EXPECT_EQ(centPlural->text(), QStringLiteral("centimes plus l"));
        auto *feminine = dialog.findChild<QRadioButton *>(QStringLiteral("CentOption_0"));
    // Clicks near the left edge, on the round mark. The default target is the middle of the
    // widget, which may lie beyond a short label and then select nothing.
    QTest::mouseClick(feminine, Qt::LeftButton, {}, QPoint(6, feminine->height() / 2));
    const QString expected = QStringLiteral(
        "=KZ4XL_Letters(B2;\"Français (Belge)\";\"euro\";\"euros\";\"M\";\"centime\";\"centimes plus l\";\"F\")");
    EXPECT_EQ(dialog.formula().toStdString(), expected.toStdString());
    EXPECT_EQ(dialog.findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText().toStdString(),
              expected.toStdString());

    // A known text first, so the check below cannot pass on what an earlier test left on the
    // clipboard.
    QApplication::clipboard()->setText(QStringLiteral("avant"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected.toStdString());
}

TEST_F(Letters, CancelLeavesTheClipboardAndTheNextOpeningStartsFromTheDefaults)
{
    QApplication::clipboard()->setText(QStringLiteral("avant"));
    {
        LettersFormulaDialog dialog;
        dialog.show();
        // Changes one currency word before cancelling; a builder that kept its words would show
        // the "x" at the next opening.
        QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("MonnaieSingulier")), QStringLiteral("x"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("avant"));
    LettersFormulaDialog again;
    EXPECT_TRUE(again.formula().contains(QStringLiteral("\"euro\";\"euros\"")));
}

} // namespace
} // namespace kz::toolbox
