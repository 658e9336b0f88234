// The extension in LibreOffice Calc, headless: the worksheet function against
// the suite's converter, the entries of its menu and toolbar, and the Calc
// side of the toolbox story (an amount in words, picked articles put into the
// sheet, the main program started), saved and opened again.

#include "toolbox/extension/calc_session.h"
#include "toolbox/helper/subcommands.h"

#include "common/amount_in_words.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kz::toolbox {
namespace {

using testing::calcUnavailableReason;
using testing::extensionFile;
using testing::runCalc;

QJsonObject action(const char *name, const QJsonValue &argument)
{
    return QJsonObject{{QLatin1String(name), argument}};
}

QJsonValue answerOf(const QJsonArray &answers, int index)
{
    const QJsonObject object = answers.at(index).toObject();
    return object.begin().value();
}

// The folders of the suite for the helper that Calc starts (a fresh machine
// through the KZ_*_DIR variables): its program folder holds the programs
// built, with recording stand-ins for those a test replaces.
class CalcFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = calcUnavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(QFile::exists(extensionFile())) << "the extension was not packed";
        m_folders.emplace();
        ASSERT_TRUE(m_folders->failure().isEmpty()) << m_folders->failure().toStdString();
    }

    QString programs() const { return m_folders->programs(); }

    void writeProgram(const QString &name, const QByteArray &script)
    {
        ASSERT_TRUE(m_folders->writeProgram(name, script)) << name.toStdString();
    }

    testing::CalcRun run(const QJsonArray &actions)
    {
        return runCalc(m_folders->calc(), actions, m_folders->environment());
    }

    std::optional<testing::CalcSuiteFolders> m_folders;
};

using CalcExtension = CalcFixture;

// Every language of the formula builder's list, under the name the converter
// knows, with every pair of genders; amounts where the French variants and
// the feminine words differ.
TEST_F(CalcExtension, EveryListedLanguageAndGenderPairWritesTheConvertersWords)
{
    const struct
    {
        const char *listed;
        const char *converter;
    } languages[] = {
        {"Allemand", "Deutsch"},
        {"Anglais", "English"},
        {"Français (Belge)", "Français (Belgique)"},
        {"Français (Standard)", "Français (Standard)"},
        {"Français (Suisse)", "Français (Suisse)"},
    };
    const struct
    {
        const char *currency;
        const char *cent;
        int code;
    } genders[] = {{"M", "M", 0}, {"F", "M", 1}, {"M", "F", 2}, {"F", "F", 3}};
    const struct
    {
        const char *typed; // as a French user types it
        double value;
    } amounts[] = {{"1234,5", 1234.5}, {"91,71", 91.71}, {"1", 1.0}};

    QJsonArray actions{action("install", extensionFile()), action("new", true)};
    QStringList expected;
    QStringList cases;
    int row = 1;
    for (const auto &language : languages) {
        for (const auto &gender : genders) {
            for (const auto &amount : amounts) {
                const QString formula =
                    QStringLiteral("=KZ4XL_LETTERS(%1;\"%2\";\"euro\";\"euros\";\"%3\";\"centime\";\"centimes\";\"%4\")")
                        .arg(QLatin1String(amount.typed), QString::fromUtf8(language.listed),
                             QLatin1String(gender.currency), QLatin1String(gender.cent));
                actions.append(action("type", QJsonArray{QStringLiteral("B%1").arg(row++), formula}));
                expected << AmountInWords(amount.value, QString::fromUtf8(language.converter),
                                          QStringLiteral("euros"), gender.code, QStringLiteral("euro"),
                                          QStringLiteral("centime"), QStringLiteral("centimes"));
                cases << formula;
            }
        }
    }
    // An empty language is standard French; an unknown gender an empty text;
    // an amount too large the converter's own words.
    const struct
    {
        const char *formula;
        const char *written;
    } edges[] = {
        {"=KZ4XL_LETTERS(2;\"\";\"euro\";\"euros\";\"M\";\"cent\";\"cents\";\"M\")", "Deux euros."},
        {"=KZ4XL_LETTERS(2;\"Anglais\";\"euro\";\"euros\";\"X\";\"cent\";\"cents\";\"M\")", ""},
        {"=KZ4XL_LETTERS(2;\"Anglais\";\"euro\";\"euros\";\"F\";\"cent\";\"cents\";\"m\")", ""},
        {"=KZ4XL_LETTERS(1E+16;\"Anglais\";\"euro\";\"euros\";\"M\";\"cent\";\"cents\";\"M\")", "Number to long."},
    };
    for (const auto &edge : edges) {
        actions.append(action("type", QJsonArray{QStringLiteral("B%1").arg(row++), QString::fromUtf8(edge.formula)}));
        expected << QString::fromUtf8(edge.written);
        cases << QString::fromUtf8(edge.formula);
    }
    actions.append(action("read", QStringLiteral("B1:B%1").arg(row - 1)));

    const testing::CalcRun calc = run(actions);
    ASSERT_TRUE(calc.failure.isEmpty()) << calc.failure.toStdString();
    EXPECT_EQ(answerOf(calc.answers, 0).toString(), QStringLiteral("org.vazuziv.toolbox"));
    const QJsonArray cells = answerOf(calc.answers, calc.answers.size() - 1).toArray();
    ASSERT_EQ(cells.size(), expected.size());
    for (int i = 0; i < cells.size(); ++i) {
        const QJsonObject cell = cells.at(i).toArray().at(0).toObject();
        EXPECT_EQ(cell.value(QStringLiteral("text")).toString().toStdString(), expected.at(i).toStdString())
            << cases.at(i).toStdString();
        EXPECT_EQ(cell.value(QStringLiteral("kind")).toString(), QStringLiteral("FORMULA")) << cases.at(i).toStdString();
    }
    // The two names the converter did not know no longer give English words.
    EXPECT_TRUE(expected.at(0).startsWith(QStringLiteral("Ein"))) << expected.at(0).toStdString();
}

TEST_F(CalcExtension, WithoutTheHelperTheCellSaysSoInFrench)
{
    ASSERT_TRUE(QFile::remove(programs() + QStringLiteral("KZTlbx48")));
    const testing::CalcRun calc = run(
        {action("install", extensionFile()), action("new", true),
         action("type", QJsonArray{QStringLiteral("B2"),
                                   QStringLiteral("=KZ4XL_LETTERS(3;\"Anglais\";\"euro\";\"euros\";\"M\";\"cent\";\"cents\";\"M\")")}),
         action("read", QStringLiteral("B2"))});
    ASSERT_TRUE(calc.failure.isEmpty()) << calc.failure.toStdString();
    const QString text =
        answerOf(calc.answers, 3).toArray().at(0).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("KZTlbx48 est introuvable"))) << text.toStdString();
}

TEST_F(CalcExtension, TheMenuAndTheToolbarRunTheHelpersSubcommands)
{
    const testing::CalcRun calc = run({action("install", extensionFile()), action("new", true),
                                       action("entries", true)});
    ASSERT_TRUE(calc.failure.isEmpty()) << calc.failure.toStdString();
    const QJsonObject entries = answerOf(calc.answers, 2).toObject();
    const QStringList wanted = {QStringLiteral("getart"),    QStringLiteral("setfields"), QStringLiteral("lettersshow"),
                                QStringLiteral("discount"),  QStringLiteral("setaddress"), QStringLiteral("webupdate"),
                                QStringLiteral("runkz"),     QStringLiteral("runcvbs"),   QStringLiteral("about")};
    for (const char *kind : {"menu", "toolbar"}) {
        QStringList ran;
        for (const QJsonValue &entry : entries.value(QLatin1String(kind)).toArray()) {
            const QString url = entry.toObject().value(QStringLiteral("url")).toString();
            ASSERT_TRUE(url.startsWith(QStringLiteral("vnd.vazuziv.toolbox:"))) << url.toStdString();
            const QString subcommand = url.section(QLatin1Char(':'), 1);
            EXPECT_NE(findSubcommand(subcommand), nullptr) << subcommand.toStdString();
            EXPECT_FALSE(entry.toObject().value(QStringLiteral("title")).toString().isEmpty());
            if (QLatin1String(kind) == QLatin1String("menu")) {
                EXPECT_EQ(entry.toObject().value(QStringLiteral("menu")).toString(), QStringLiteral("Vazuziv"));
            }
            ran << subcommand;
        }
        EXPECT_EQ(ran, wanted) << kind;
    }
}

// A picker closed without a transfer answers nothing; a failed pick answers
// its reason: neither touches the sheet or the clipboard, and the reason is
// told (in a box, which a headless office answers at once).
TEST_F(CalcExtension, APickWithoutRowsLeavesTheSheetAndTheClipboardAlone)
{
    writeProgram(QStringLiteral("KZTlbx48"), QByteArrayLiteral(R"(#!/bin/sh
folder=$(dirname "$0")
if [ "$1" = getart ] && [ -e "$folder/failed-once" ]; then
    echo "La base choisie ne contient aucun article." >&2
    exit 1
fi
: > "$folder/failed-once"
)"));
    const testing::CalcRun calc = run({
        action("install", extensionFile()), action("new", true), action("copy", QStringLiteral("avant")),
        action("select", QStringLiteral("C5")),
        action("menu", QStringLiteral("getart")), // cancelled
        action("menu", QStringLiteral("getart")), // failed
        action("read", QStringLiteral("C5:E6")), action("clipboard", true),
    });
    ASSERT_TRUE(calc.failure.isEmpty()) << calc.failure.toStdString();
    for (const QJsonValue &row : answerOf(calc.answers, 6).toArray())
        for (const QJsonValue &cell : row.toArray())
            EXPECT_EQ(cell.toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("EMPTY"));
    EXPECT_EQ(answerOf(calc.answers, 7).toString(), QStringLiteral("avant"));
    EXPECT_TRUE(QFile::exists(programs() + QStringLiteral("failed-once")));
}

// The story, Calc's side: the user types the amount-in-words formula, picks
// articles from the suite's menu (the helper's windows stand aside: a
// stand-in answers what the picker and the formula builder give), drops a
// field and picks again, builds a formula, opens the discount manager, starts
// the main program, saves, and finds it all again in the saved file.
using ToolboxCalcStory = CalcFixture;

TEST_F(ToolboxCalcStory, AnAmountInWordsPickedArticlesAndTheMainProgramFromTheSuitesMenu)
{
    writeProgram(QStringLiteral("KZTlbx48"), QByteArray(R"(#!/bin/sh
# Stands in for the helper's chooser and picker: the rows of two picked
# articles, reference, price and quantity, or two fields once the field list
# lost the quantity. Every other subcommand is the helper's own.
folder=$(dirname "$0")
case "$1" in
getart)
    [ "$2" = --kinds ] || exit 2
    if [ -e "$folder/two-fields" ]; then
        printf 'T\tN\t\r\nREF-1\t12,50\t\r\n14,00\t7,25\t\r\n'
    else
        printf 'T\tN\tN\t\r\nREF-1\t12,50\t2,0000\t\r\n14,00\t7,25\t1,5000\t\r\n'
    fi ;;
setfields)
    : > "$folder/two-fields" ;;
lettersshow)
    printf '%s\n' '=KZ4XL_Letters(B2;"Anglais";"pound";"pounds";"F";"penny";"pence";"M")' ;;
discount)
    echo "$@" >> "$folder/discount.ran" ;;
*)
    exec "%1KZTlbx48" "$@" ;;
esac
)").replace("%1", testing::builtPrograms().toUtf8()));
    writeProgram(QStringLiteral("KZ6"), QByteArrayLiteral("#!/bin/sh\necho \"$#\" >> \"$(dirname \"$0\")/KZ6.started\"\n"));
    const QString saved = m_folders->temp() + QStringLiteral("story.ods");
    const QString formula = QStringLiteral(
        "=KZ4XL_LETTERS(1234,5;\"Français (Belge)\";\"euro\";\"euros\";\"M\";\"centime\";\"centimes\";\"M\")");
    const testing::CalcRun calc = run({
        action("install", extensionFile()),             // 0
        action("new", true),                            // 1
        action("type", QJsonArray{QStringLiteral("B2"), formula}),
        action("select", QStringLiteral("C5")),
        action("menu", QStringLiteral("getart")),       // 4
        action("read", QStringLiteral("B2")),           // 5
        action("read", QStringLiteral("C5:E6")),        // 6
        action("clipboard", true),                      // 7
        action("menu", QStringLiteral("setfields")),
        action("select", QStringLiteral("C8")),
        action("menu", QStringLiteral("getart")),
        action("read", QStringLiteral("C8:E9")),        // 11
        action("menu", QStringLiteral("lettersshow")),
        action("clipboard", true),                      // 13
        action("menu", QStringLiteral("discount")),
        action("menu", QStringLiteral("runkz")),
        action("save", saved),
        action("close", true),
        action("open", saved),
        action("read", QStringLiteral("B2:E6")),        // 19
    });
    ASSERT_TRUE(calc.failure.isEmpty()) << calc.failure.toStdString();

    const QString belgian = AmountInWords(1234.5, QStringLiteral("Français (Belgique)"), QStringLiteral("euros"), 0,
                                          QStringLiteral("euro"), QStringLiteral("centime"), QStringLiteral("centimes"));
    auto cell = [&](int answer, int row, int column) {
        return answerOf(calc.answers, answer).toArray().at(row).toArray().at(column).toObject();
    };
    EXPECT_EQ(cell(5, 0, 0).value(QStringLiteral("text")).toString().toStdString(), belgian.toStdString());
    EXPECT_EQ(answerOf(calc.answers, 4).toString(), QStringLiteral("Choisir des articles…"));
    // The rows are on the clipboard too, as the helper wrote them.
    EXPECT_EQ(answerOf(calc.answers, 7).toString(), QStringLiteral("REF-1\t12,50\t2,0000\t\r\n14,00\t7,25\t1,5000\t\r\n"));
    // The formula builder's formula is on the clipboard alone.
    EXPECT_EQ(answerOf(calc.answers, 13).toString().toStdString(),
              "=KZ4XL_Letters(B2;\"Anglais\";\"pound\";\"pounds\";\"F\";\"penny\";\"pence\";\"M\")");

    const struct
    {
        int row;
        const char *reference;
        double price;
        double quantity;
    } picked[] = {{0, "REF-1", 12.5, 2.0}, {1, "14,00", 7.25, 1.5}}; // a reference that looks like a number stays a text
    for (const auto &article : picked) {
        EXPECT_EQ(cell(6, article.row, 0).value(QStringLiteral("text")).toString(), QLatin1String(article.reference));
        EXPECT_EQ(cell(6, article.row, 0).value(QStringLiteral("kind")).toString(), QStringLiteral("TEXT"));
        EXPECT_EQ(cell(6, article.row, 1).value(QStringLiteral("kind")).toString(), QStringLiteral("VALUE"));
        EXPECT_DOUBLE_EQ(cell(6, article.row, 1).value(QStringLiteral("value")).toDouble(), article.price);
        EXPECT_DOUBLE_EQ(cell(6, article.row, 2).value(QStringLiteral("value")).toDouble(), article.quantity);
        // The second pick, after the quantity left the field list: two columns.
        EXPECT_EQ(cell(11, article.row, 0).value(QStringLiteral("text")).toString(), QLatin1String(article.reference));
        EXPECT_DOUBLE_EQ(cell(11, article.row, 1).value(QStringLiteral("value")).toDouble(), article.price);
        EXPECT_EQ(cell(11, article.row, 2).value(QStringLiteral("kind")).toString(), QStringLiteral("EMPTY"));
        // Saved and opened again: the rows, and the formula computed anew.
        EXPECT_EQ(cell(19, 3 + article.row, 1).value(QStringLiteral("text")).toString(), QLatin1String(article.reference));
        EXPECT_DOUBLE_EQ(cell(19, 3 + article.row, 2).value(QStringLiteral("value")).toDouble(), article.price);
        EXPECT_DOUBLE_EQ(cell(19, 3 + article.row, 3).value(QStringLiteral("value")).toDouble(), article.quantity);
    }
    EXPECT_EQ(cell(19, 0, 0).value(QStringLiteral("text")).toString().toStdString(), belgian.toStdString());
    EXPECT_TRUE(cell(19, 0, 0).value(QStringLiteral("formula")).toString().contains(QStringLiteral("Français (Belge)")));

    // The discount entry ran the helper's discount manager, with no argument.
    QFile discount(programs() + QStringLiteral("discount.ran"));
    ASSERT_TRUE(discount.open(QIODevice::ReadOnly));
    EXPECT_EQ(discount.readAll(), QByteArrayLiteral("discount\n"));

    // The start entry started the main program of the program folder, once,
    // without arguments.
    QFile started(programs() + QStringLiteral("KZ6.started"));
    QTRY_VERIFY_WITH_TIMEOUT(started.exists() && started.size() > 0, 10000);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), QByteArrayLiteral("0\n"));
}

} // namespace
} // namespace kz::toolbox
