// A mason wants to see, in view E, what he sells of each supplier, each
// family and each lot. In the options he shows the supplier, family and
// user-field sheets with their selling prices ("prix de vente"), sets a
// coefficient of 1,25 and calculates the selling prices. Sheets 5 to 7 then
// show each row's selling supplies and selling labour, and each sheet's rows
// add up to the quotation's selling total to the cent. The estimate saved and
// reopened shows the same figures.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QTest>

#include <cmath>

using namespace kz;

namespace {

constexpr int kTotalsSheetName = 1316;
constexpr int kCoefficientRow = 10, kAmountColumn = 3;
constexpr int kSupplierSheet = 5, kFamilySheet = 6, kUserFieldSheet = 7;
constexpr int kFirstRow = 4, kEmptyValueRow = 254;
// The selling supply column of each table (the selling labour one follows).
constexpr int kSupplierSelling = 8, kOtherSelling = 104;

class EnvironmentSellingStory : public Story
{
protected:
    // "Fondations": 3 footings of 10 (supply kind 3) and 2 hours of mason
    // at 45 each, from Dupont, family "Béton", lot 1; 2 bars of 8 from
    // "Acier Sud", family "Armatures", lot 1. "Murs": 5 blocks of 12 and a
    // fifth of an hour each, from Dupont, family "Maçonnerie", lot 2.
    QString masonsSuppliers()
    {
        const QString path = estimateFile(QStringLiteral("Fournisseurs.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {"0101010000000000", 2, "Fondations"},
                                           {"0101020000000000", 3, "Murs"}},
                                          "u", true);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, LocalDouble, "
            "SupplyKind, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime) "
            "VALUES (?, ?, ?, 'u', '', ?, '', ?, ?, '', '', ?, ?, ?, 1, 3, 1, ?, ?, 1)");
        const struct
        {
            const char *task;
            int line;
            const char *description, *supplier, *family, *lot;
            double quantity, price, hours;
        } lines[] = {
            {"0101010000000000", 0, "", "", "", "", 0, 0, 0},
            {"0101010000000000", 1, "Semelle", "Dupont", "Béton", "Lot 1", 3, 10, 2},
            {"0101010000000000", 2, "Fers", "Acier Sud", "Armatures", "Lot 1", 2, 8, 0},
            {"0101020000000000", 0, "", "", "", "", 0, 0, 0},
            {"0101020000000000", 1, "Parpaings", "Dupont", "Maçonnerie", "Lot 2", 5, 12, 0.2},
        };
        int index = 1;
        for (const auto &l : lines)
            database.execute(insert, {QString::fromLatin1(l.task), l.line, QString::fromUtf8(l.description),
                                      QString::fromUtf8(l.supplier), QString::fromUtf8(l.family),
                                      QString::fromUtf8(l.lot), index++, l.quantity, l.price, l.hours,
                                      l.hours != 0 ? 2 : 0});
        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = ?, HoursRatesValue = 45, "
                                        "HoursRatesUnit = ?, HoursRatesMoney = 1, UnitPerHour = 1, "
                                        "HoursRatesInBasisDouble = 45 WHERE LineNumberHoursRates = 2"),
                         {QString::fromUtf8("Maçon"), msg(3079)});
        database.close();
        return path;
    }

    void showSheet(int sheetNumber)
    {
        showView("ID_Feuilled'environnement");
        ASSERT_EQ(window().TheWhereAmI(), View::E);
        clickSheetTab(estimate().workbook(1).sheetName(sheetNumber));
    }
    void backToTheTree()
    {
        click("ID_Gestionnairedeposte");
        ASSERT_EQ(window().TheWhereAmI(), View::A);
        ASSERT_TRUE(waitForWindow());
    }
    static double amountOf(QString text)
    {
        return text.remove(QChar(0x202F)).remove(QChar(0xA0)).remove(QLatin1Char(' '))
            .replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }
    // What the table sheet shown lists: each shown row's value (column A,
    // "" for the lines without one) with its selling supplies and labour as
    // the grid shows them.
    QStringList tableShown(int sellingColumn)
    {
        const sheet::Workbook &book = *grid().workbook();
        const int s = book.currentSheet();
        QStringList rows;
        for (int row = kFirstRow; row <= kEmptyValueRow; ++row) {
            if (book.isRowHidden(s, row))
                continue;
            const QString supply = shown(row, sellingColumn), labour = shown(row, sellingColumn + 1);
            if (row == kEmptyValueRow && amountOf(supply) == 0 && amountOf(labour) == 0)
                continue;
            rows << shown(row, 1) + QLatin1Char('|') + supply + QLatin1Char('|') + labour;
        }
        return rows;
    }
    // The sum of the selling supplies and labour of the rows shown, to the cent.
    QString tableSum(int sellingColumn)
    {
        double sum = 0;
        for (const QString &row : tableShown(sellingColumn)) {
            const QStringList cells = row.split(QLatin1Char('|'));
            sum += amountOf(cells.value(1)) + amountOf(cells.value(2));
        }
        return QString::number(std::round(sum * 100) / 100, 'f', 2);
    }
    // Sheets 5 to 7 as view E shows them, each with the sum of its rows.
    QList<QStringList> tablesShown()
    {
        QList<QStringList> tables;
        for (const auto &[sheetNumber, column] : {std::pair{kSupplierSheet, kSupplierSelling},
                                                  std::pair{kFamilySheet, kOtherSelling},
                                                  std::pair{kUserFieldSheet, kOtherSelling}}) {
            showSheet(sheetNumber);
            QStringList table = tableShown(column);
            table << tableSum(column);
            tables << table;
        }
        return tables;
    }
};

} // namespace

TEST_F(EnvironmentSellingStory, TheTablesShowTheSellingPricesOfEachSupplierFamilyAndLot)
{
    startProgram();
    const QString path = masonsSuppliers();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();

    // The options: the three table sheets, with their selling prices.
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTEnv", [](QWidget &dialog) {
        for (const char *name : {"Envir_4", "Envir_5", "Envir_6", "Disp"}) {
            auto *box = dialog.findChild<QCheckBox *>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr) << name;
            ASSERT_TRUE(box->isEnabled()) << name;
            if (!box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            ASSERT_TRUE(box->isChecked()) << name;
        }
    }));
    ASSERT_EQ(estimate().window().ThirdEnvirWord & 0x200, 0x200);

    // A coefficient of 1,25, then the selling prices.
    showView("ID_Feuilled'environnement");
    clickSheetTab(msg(kTotalsSheetName));
    typeInto(kCoefficientRow, kAmountColumn, QStringLiteral("1,25"));
    backToTheTree();
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    // Footings 3 x (10 + 90) + bars 16 = 316, walls 5 x (12 + 9) = 105.
    EXPECT_EQ(pricesShown(QStringLiteral("Fondations")), (QStringList{"316", "395", "395"}));
    EXPECT_EQ(pricesShown(QStringLiteral("Murs")), (QStringList{"105", "131.25", "131.25"}));
    const QStringList total = pricesShown({});
    ASSERT_EQ(total.value(2), QStringLiteral("526.25"));

    // The rows in the order the values are first met ("Nommer les lignes"
    // left unticked), each sheet summing to the quotation's total.
    const QList<QStringList> expected{
        {"DUPONT|112,50|393,75", "ACIER SUD|20,00|0,00", "526.25"},
        {QString::fromUtf8("Béton|37,50|337,50"), QString::fromUtf8("Armatures|20,00|0,00"),
         QString::fromUtf8("Maçonnerie|75,00|56,25"), "526.25"},
        {"Lot 1|57,50|337,50", "Lot 2|75,00|56,25", "526.25"},
    };
    const QList<QStringList> afterCalculation = tablesShown();
    EXPECT_EQ(afterCalculation, expected);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    showSheet(kSupplierSheet);
    clickCell(kFirstRow, kSupplierSelling + 1);
    snapshot("selling-1-suppliers");
    // The total row sums the selling columns too.
    EXPECT_EQ(amountOf(shown(255, kSupplierSelling)) + amountOf(shown(255, kSupplierSelling + 1)), 526.25);
    backToTheTree();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Fournisseurs.DVZ"))));
    EXPECT_EQ(pricesShown({}).value(2), QStringLiteral("526.25"));
    EXPECT_EQ(tablesShown(), expected);
}
