// A contractor's mason now costs 45 an hour instead of 30. He opens the
// estimate, looks at the foundations' minute, changes the rate on the hours
// sheet of the environment and renames a supply kind on the supply-kind
// sheet, recalculates the prices, finds the minute and the tree following,
// saves, closes and reopens: the rate, the kind and the totals are there.

#include "story.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace kz;

namespace {

constexpr int kHoursSheet = 3, kSupplyKindSheet = 4;
constexpr int kRateTwoRow = 6, kKindThreeRow = 7;
constexpr int kNameColumn = 2, kRateColumn = 20, kRateInBasisColumn = 23;
constexpr int kTotalColumn = 6;
class EnvironmentStory : public Story
{
protected:
    // "Fondations" (quantity 1): one line of 3 units, each of 2 hours at
    // rate 2 ("Maçon", 30 an hour) and 10 of supply kind 3 ("Béton").
    // The program started, the mason's estimate opened and its cost prices
    // calculated, as every story here begins.
    void openCalculatedMasonsEstimate(QString &path)
    {
        startProgram();
        path = masonsEstimate();
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        click("ID_SommePR");
        EXPECT_DOUBLE_EQ(treeTotal(QStringLiteral("Fondations")), 210);
    }

    QString masonsEstimate()
    {
        const QString path = Story::masonsEstimate(QStringLiteral("Macon.DEV"), 30);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 3"),
                         {QString::fromUtf8("Béton")});
        database.close();
        return path;
    }

    QString minuteTotal(int index)
    {
        auto *label = window().minuteView().findChild<QLabel *>(QStringLiteral("ShowTotal%1").arg(index));
        return label ? label->text() : QString();
    }

    double treeTotal(const QString &label)
    {
        return estimate().quotation().number(1, rowOfTask(label), kTotalColumn);
    }

    // The texts of the minute grid's row showing line 1 of the foundations.
    QStringList lineOneTexts()
    {
        const sheet::Workbook &book = *grid().workbook();
        for (int row = 1; row <= book.lastRow(1); ++row) {
            if (book.text(1, row, 2) == QLatin1String(kMasonsFondations) && book.number(1, row, 3) == 1) {
                QStringList texts;
                for (int column = 4; column <= book.lastColumn(1); ++column)
                    texts << book.text(1, row, column);
                return texts;
            }
        }
        return {};
    }

    int lineOneRow()
    {
        const sheet::Workbook &book = *grid().workbook();
        for (int row = 1; row <= book.lastRow(1); ++row)
            if (book.text(1, row, 2) == QLatin1String(kMasonsFondations) && book.number(1, row, 3) == 1)
                return row;
        return 0;
    }

    void toEnvironmentSheet(int message)
    {
        showView("ID_Feuilled'environnement");
        ASSERT_EQ(window().TheWhereAmI(), View::E);
        clickSheetTab(msg(message));
    }
};

} // namespace

TEST_F(EnvironmentStory, ARateAndAKindChangedInTheEnvironmentReachTheMinuteTheTreeAndTheFile)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(openCalculatedMasonsEstimate(path));

    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_TRUE(minuteTotal(2).startsWith(QStringLiteral("180,00"))) << minuteTotal(2).toStdString();
    EXPECT_TRUE(lineOneTexts().contains(QString::fromUtf8("02 - Maçon"))) << lineOneTexts().join(QLatin1Char('|')).toStdString();
    snapshot("env-1-minute-at-30");

    // The hours sheet: rate 2 on its row; a description too long or typed
    // as a formula is refused and the cell keeps its text.
    toEnvironmentSheet(6483);
    EXPECT_EQ(shown(kRateTwoRow, kNameColumn), QString::fromUtf8("Maçon"));
    typeInto(kRateTwoRow, kNameColumn, QString(41, QLatin1Char('x')));
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
    window().environmentView().cancelEdit();
    typeInto(kRateTwoRow, kNameColumn, QStringLiteral("=1+1"));
    EXPECT_EQ(m_prompts->messageTexts().size(), 2);
    window().environmentView().cancelEdit();
    EXPECT_EQ(shown(kRateTwoRow, kNameColumn), QString::fromUtf8("Maçon"));
    typeInto(kRateTwoRow, kRateColumn, QStringLiteral("45"));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 45);
    snapshot("env-2-hours-sheet");

    toEnvironmentSheet(6474);
    typeInto(kKindThreeRow, kNameColumn, QStringLiteral("Beton arme"));
    EXPECT_EQ(shown(kKindThreeRow, kNameColumn), QStringLiteral("Beton arme"));
    EXPECT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();

    // Back in the minute: its totals wait for the calculation, the kind
    // shows its new name in the cells and in the in-cell list.
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_EQ(minuteTotal(2), msg(5658));
    EXPECT_TRUE(lineOneTexts().contains(QStringLiteral("03 - Beton arme"))) << lineOneTexts().join(QLatin1Char('|')).toStdString();
    const int row = lineOneRow();
    int kindColumn = 0;
    for (int column = 4; column <= grid().workbook()->lastColumn(1) && !kindColumn; ++column)
        if (grid().workbook()->text(1, row, column) == QStringLiteral("03 - Beton arme"))
            kindColumn = column;
    ASSERT_GT(kindColumn, 0);
    clickCell(row, kindColumn);
    type(QStringLiteral("b"), 0);
    QListWidget &list = window().minuteView().list();
    ASSERT_FALSE(list.isHidden());
    EXPECT_FALSE(list.findItems(QStringLiteral("03 - Beton arme"), Qt::MatchExactly).isEmpty());
    QTest::keyClick(&list, Qt::Key_Escape);

    // The prices are calculated again: the tree and the minute follow.
    click("ID_Gestionnairedeposte");
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(treeTotal(QStringLiteral("Fondations")), 300);
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    EXPECT_TRUE(minuteTotal(2).startsWith(QStringLiteral("270,00"))) << minuteTotal(2).toStdString();
    EXPECT_TRUE(minuteTotal(3).startsWith(QStringLiteral("300,00"))) << minuteTotal(3).toStdString();
    EXPECT_TRUE(lineOneTexts().contains(QStringLiteral("270,00"))) << lineOneTexts().join(QLatin1Char('|')).toStdString();
    snapshot("env-3-minute-at-45");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    // The estimate is kept as an archive from its first save on.
    const QString saved = dataFile(QStringLiteral("Macon.DVZ"));
    ASSERT_TRUE(QFile::exists(saved));
    const QList<QStringList> stored = archiveRows(
        saved, QStringLiteral("SELECT HoursRatesValue, HoursRatesInBasisDouble FROM HoursRates "
                             "WHERE LineNumberHoursRates = 2"));
    EXPECT_EQ(stored, (QList<QStringList>{{QStringLiteral("45"), QStringLiteral("45")}}));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT SupplyKindDescription FROM SupplyKind "
                                               "WHERE LineNumberSupplyKind = 3")),
              (QList<QStringList>{{QStringLiteral("Beton arme")}}));

    m_prompts->queueFile(saved);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_DOUBLE_EQ(treeTotal(QStringLiteral("Fondations")), 300);
    toEnvironmentSheet(6483);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateColumn), 45);
    EXPECT_EQ(estimate().workbook(1).text(kSupplyKindSheet, kKindThreeRow, kNameColumn), QStringLiteral("Beton arme"));
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    EXPECT_TRUE(minuteTotal(2).startsWith(QStringLiteral("270,00"))) << minuteTotal(2).toStdString();
}

// The contractor takes the environment of another estimate whose stored
// environment reads only half-way (its file was cut short): he is told it
// could not be taken, and his own environment, with the rate he has just
// typed, is there as it was, in the window and after saving and reopening.
TEST_F(EnvironmentStory, AnEnvironmentThatReadsOnlyHalfWayLeavesTheWindowsOwnWhole)
{
    QString path;
    ASSERT_NO_FATAL_FAILURE(openCalculatedMasonsEstimate(path));
    const QString other = Story::masonsEstimate(QStringLiteral("Autre.DEV"), 30);
    {
        sheet::Workbook environment;
        environment.insertSheets(2, 8);
        environment.setNumber(kHoursSheet, kRateTwoRow, kRateColumn, 99);
        const QByteArray whole = environment.toBytes();
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(other);
        database.execute(QStringLiteral("DELETE FROM EnvironTable"));
        database.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 3)"),
                         {whole.left(whole.size() / 2)});
        database.close();
    }
    toEnvironmentSheet(6483);
    typeInto(kRateTwoRow, kRateColumn, QStringLiteral("45"));
    const int sheets = estimate().workbook(1).sheetCount();
    m_prompts->clear();
    m_prompts->queueFile(other);
    click("ID_Chargerfeuillecomplète");
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(m_prompts->messageTexts().first(), msg(3879));
    EXPECT_EQ(shown(kRateTwoRow, kNameColumn), QString::fromUtf8("Maçon"));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateColumn), 45);
    EXPECT_EQ(estimate().workbook(1).sheetCount(), sheets);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->queueFile(dataFile(QStringLiteral("Macon.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    toEnvironmentSheet(6483);
    EXPECT_EQ(shown(kRateTwoRow, kNameColumn), QString::fromUtf8("Maçon"));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateColumn), 45);
    EXPECT_EQ(estimate().workbook(1).sheetCount(), sheets);
}

// The site manager is now paid by the day, and in dollars: 280 a day of 7
// hours, at 1.5 to the euro. The contractor adds the dollar on the currency
// sheet, then on the hours sheet types the rate and chooses the day and the
// dollar from the lists over the unit and currency cells; he tries 8 hours in
// the day, thinks better of it and deletes them (the day's 7 hours come
// back), and deleting the euro's rate only tells him it stays 1. The prices
// follow, the file keeps the rate, reopened the sheet shows it.
TEST_F(EnvironmentStory, AUnitAndACurrencyChosenFromTheirListsPriceTheHoursOfARate)
{
    constexpr int kUnitColumn = 6, kCurrencyColumn = 21, kHoursInUnitColumn = 22;
    constexpr int kDollarRow = 6, kEuroRow = 5, kCurrencyRateColumn = 6;
    QString path;
    ASSERT_NO_FATAL_FAILURE(openCalculatedMasonsEstimate(path));

    toEnvironmentSheet(4524);
    typeInto(kDollarRow, kNameColumn, QStringLiteral("usd"));
    typeInto(kDollarRow, kCurrencyRateColumn, QStringLiteral("1,5"));
    EXPECT_EQ(shown(kDollarRow, kNameColumn), QStringLiteral("USD"));

    toEnvironmentSheet(6483);
    auto *chooser = window().environmentView().findChild<QComboBox *>(QStringLiteral("Combo1"));
    ASSERT_NE(chooser, nullptr);
    typeInto(kRateTwoRow, kRateColumn, QStringLiteral("280"));
    EXPECT_TRUE(chooser->isHidden()) << "no list over a typed cell";

    // The unit: "j" typed on the cell picks the day, Enter takes it.
    clickCell(kRateTwoRow, kUnitColumn);
    ASSERT_FALSE(chooser->isHidden());
    EXPECT_EQ(chooser->currentText(), msg(3079));
    EXPECT_EQ(chooser->count(), 6);
    type(QStringLiteral("j"), 0);
    EXPECT_EQ(chooser->currentText(), msg(3654));
    QTest::keyClick(chooser, Qt::Key_Return);
    EXPECT_EQ(shown(kRateTwoRow, kUnitColumn), msg(3654));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kHoursInUnitColumn), 7);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 40);
    snapshot("env-4-unit-chosen");

    // The currency: a space opens the list, the arrow moves through it, Enter takes it.
    clickCell(kRateTwoRow, kCurrencyColumn);
    ASSERT_FALSE(chooser->isHidden());
    EXPECT_EQ(chooser->currentText(), QStringLiteral("EUR"));
    type(QStringLiteral(" "), 0);
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 40)
        << "moving through the list chooses nothing yet";
    QTest::keyClick(chooser, Qt::Key_Return);
    EXPECT_EQ(shown(kRateTwoRow, kCurrencyColumn), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 60);

    // Escape leaves the list without choosing.
    clickCell(kRateTwoRow, kUnitColumn);
    type(QStringLiteral(" "), 0);
    QTest::keyClick(chooser, Qt::Key_Down);
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_EQ(shown(kRateTwoRow, kUnitColumn), msg(3654));

    // 8 hours in the day, then deleted: the day has its 7 hours again.
    typeInto(kRateTwoRow, kHoursInUnitColumn, QStringLiteral("8"));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 52.5);
    clickCell(kRateTwoRow, kHoursInUnitColumn);
    QTest::keyClick(&window().environmentView(), Qt::Key_Delete);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kHoursInUnitColumn), 7);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 60);
    snapshot("env-5-rate-in-dollars");

    // The euro is the basis currency: its rate stays 1, and the user is told.
    toEnvironmentSheet(4524);
    const int messages = int(m_prompts->messageTexts().size());
    clickCell(kEuroRow, kCurrencyRateColumn);
    QTest::keyClick(&window().environmentView(), Qt::Key_Delete);
    ASSERT_EQ(int(m_prompts->messageTexts().size()), messages + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(3466));
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(8, kEuroRow, kCurrencyRateColumn), 1);

    // 3 units of 2 days of 7 hours at 60 an hour, and 30 of concrete.
    click("ID_Gestionnairedeposte");
    click("ID_SommePR");
    EXPECT_DOUBLE_EQ(treeTotal(QStringLiteral("Fondations")), 2550);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString saved = dataFile(QStringLiteral("Macon.DVZ"));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT HoursRatesUnit, UnitPerHour, HoursRatesMoney, HoursRatesValue, "
                                                "HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = 2")),
              (QList<QStringList>{{msg(3654), QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("280"),
                                   QStringLiteral("60")}}));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT KMoneyVersusBasis FROM CurrencyTable WHERE LineNumberDouble = 1")),
              (QList<QStringList>{{QStringLiteral("1")}}));

    m_prompts->queueFile(saved);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_DOUBLE_EQ(treeTotal(QStringLiteral("Fondations")), 2550);
    toEnvironmentSheet(6483);
    EXPECT_EQ(estimate().workbook(1).text(kHoursSheet, kRateTwoRow, kUnitColumn), msg(3654));
    EXPECT_EQ(estimate().workbook(1).text(kHoursSheet, kRateTwoRow, kCurrencyColumn), QStringLiteral("USD"));
}

// The contractor now prices in dollars: he adds the dollar at 1.5 to the
// euro, then chooses it as the basis currency from the list over B4 of the
// currency sheet and agrees to the conversion. The euro is then worth
// 0.666667 dollar, the mason 20 dollars an hour, and the foundations cost
// 140 instead of 210 once calculated again; the file keeps the new basis.
TEST_F(EnvironmentStory, AnotherBasisCurrencyChosenOnTheCurrencySheetConvertsThePrices)
{
    constexpr int kBasisRow = 4, kEuroRow = 5, kDollarRow = 6, kCurrencyRateColumn = 6, kCurrencySheet = 8;
    QString path;
    ASSERT_NO_FATAL_FAILURE(openCalculatedMasonsEstimate(path));

    toEnvironmentSheet(4524);
    typeInto(kDollarRow, kNameColumn, QStringLiteral("USD"));
    typeInto(kDollarRow, kCurrencyRateColumn, QStringLiteral("1.5"));
    auto *chooser = window().environmentView().findChild<QComboBox *>(QStringLiteral("Combo1"));
    ASSERT_NE(chooser, nullptr);
    clickCell(kBasisRow, kNameColumn);
    ASSERT_FALSE(chooser->isHidden());
    EXPECT_EQ(chooser->currentText(), QStringLiteral("EUR"));
    const int messages = int(m_prompts->messageTexts().size());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    type(QStringLiteral("u"), 0);
    QTest::keyClick(chooser, Qt::Key_Return);
    ASSERT_EQ(int(m_prompts->messageTexts().size()), messages + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(2660) + QStringLiteral(" EUR ") + msg(2347) + QStringLiteral(" USD ?"));
    EXPECT_EQ(shown(kBasisRow, kNameColumn), QStringLiteral("USD"));
    EXPECT_NEAR(estimate().workbook(1).number(kCurrencySheet, kEuroRow, kCurrencyRateColumn), 2.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(estimate().workbook(1).number(kCurrencySheet, kDollarRow, kCurrencyRateColumn), 1);
    snapshot("env-6-basis-in-dollars");
    toEnvironmentSheet(6483);
    EXPECT_NEAR(estimate().workbook(1).number(kHoursSheet, kRateTwoRow, kRateInBasisColumn), 20, 1e-9);

    click("ID_Gestionnairedeposte");
    click("ID_SommePR");
    EXPECT_NEAR(treeTotal(QStringLiteral("Fondations")), 140, 1e-9);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString saved = dataFile(QStringLiteral("Macon.DVZ"));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT OptionTextValue FROM OptionsTextTable "
                                                "WHERE OptionTextLabel = 'MasterMoneyIn'")),
              (QList<QStringList>{{QStringLiteral("USD")}}));
    EXPECT_EQ(archiveRows(saved, QStringLiteral("SELECT KMoneyVersusBasis FROM CurrencyTable WHERE LineNumberDouble = 2")),
              (QList<QStringList>{{QStringLiteral("1")}}));

    m_prompts->queueFile(saved);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    toEnvironmentSheet(4524);
    EXPECT_EQ(estimate().workbook(1).text(kCurrencySheet, kBasisRow, kNameColumn), QStringLiteral("USD"));
}

// A contractor types a line of breeze blocks into the minute of a new
// estimate; he gives it no currency: it is bought in the estimate's basis
// currency. Once the selling prices are calculated, the currency sheet shows
// its 115 on the basis row, in the currency's own column as in the converted
// one, and the rows add up to the sheet's total, as they still do reopened.
TEST_F(EnvironmentStory, ALineWithoutACurrencyCountsOnTheBasisRowOfTheCurrencySheet)
{
    constexpr int kCurrencySheet = 8, kBasisRow = 4, kTotalRow = 104, kInCurrencyColumn = 3, kInBasisColumn = 4;
    startProgram();
    const QString path = newEstimate(QStringLiteral("Parpaings.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    priceByMinute(treeOutline().value(1).trimmed(), "Parpaings", "10", "11,5");
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    auto expectRows = [this](const char *when) {
        toEnvironmentSheet(4524);
        ASSERT_TRUE(waitForWindow()) << when;
        const sheet::Workbook &book = estimate().workbook(1);
        ASSERT_EQ(book.currentSheet(), int(kCurrencySheet)) << when;
        EXPECT_DOUBLE_EQ(book.number(kCurrencySheet, kBasisRow, kInCurrencyColumn), 115) << when;
        EXPECT_DOUBLE_EQ(book.number(kCurrencySheet, kBasisRow, kInBasisColumn), 115) << when;
        EXPECT_EQ(shown(kBasisRow, kInCurrencyColumn), shown(kBasisRow, kInBasisColumn)) << when;
        double rowsInCurrency = 0;
        for (int row = kBasisRow; row < kTotalRow; ++row)
            rowsInCurrency += book.number(kCurrencySheet, row, kInCurrencyColumn);
        EXPECT_DOUBLE_EQ(rowsInCurrency, 115) << when;
        EXPECT_DOUBLE_EQ(book.number(kCurrencySheet, kTotalRow, kInBasisColumn), 115) << when;
    };
    expectRows("calculated");
    snapshot("env-7-currency-sheet");
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    expectRows("reopened");
}
