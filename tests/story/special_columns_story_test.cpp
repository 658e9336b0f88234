// A mason wants, on his bill, the cost of bricks and cement per task and the
// mason's hours. In view B he gives column AA the header "supply costs" of
// kinds 01 and 03 and column AB the hours of rate 02, then runs "Calcul
// global": each task's row shows its sums; "Dalle", priced by its total for
// 4 units, shows a quarter of them, and "Dalle bis", linked to "Murs", shows
// the values of "Murs" (a task priced by its total joins no link group). From
// the sums tool on each column, the bill's total row shows the sum over the
// three tasks. Saved, closed and reopened, the columns and the sums are there.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/special_column_header_dialog.h"
#include "common/ui/script_in_header.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

using namespace kz;

namespace {

const char *const kMurs = "0101000000000000";
const char *const kDalle = "0102000000000000";
const char *const kDalleBis = "0103000000000000";
constexpr int kSupplies = BillColumn::FirstSpecialColumn, kHours = kSupplies + 1;

class SpecialColumnsStory : public Story
{
protected:
    QString masonsEstimate()
    {
        const QString path =
            estimateFile(QStringLiteral("Chantier.DEV"), {{"0100000000000000", 0, ""},
                                                          {kMurs, 1, "Murs"},
                                                          {kDalle, 2, "Dalle"},
                                                          {kDalleBis, 3, "Dalle bis"}},
                         "u", true);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit, LocalDouble, "
            "SupplyKind, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime) "
            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, ?, ?, 1, ?, 1, ?, ?, 1)");
        const struct { const char *task; int line; const char *text; double quantity, price; int kind; double time; } rows[] = {
            {kMurs, 0, "", 0, 0, 0, 0},           {kMurs, 1, "Parpaing", 10, 2, 1, 0.5},
            {kMurs, 2, "Ciment", 5, 8, 3, 0},     {kMurs, 3, "Sable", 2, 5, 2, 0},
            {kDalle, 0, "", 0, 0, 0, 0},          {kDalle, 1, "Béton", 2, 90, 3, 0},
            {kDalle, 2, "Treillis", 4, 5, 1, 1},  {kDalleBis, 0, "", 0, 0, 0, 0},
            {kDalleBis, 1, "Béton", 1, 1000, 1, 0}};
        for (const auto &r : rows)
            database.execute(insert, {QString::fromLatin1(r.task), r.line, QString::fromUtf8(r.text), r.line,
                                      r.quantity, r.price, r.kind, r.time, r.time > 0 ? 2 : 0});
        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = ?, HoursRatesValue = 30, "
                                        "HoursRatesUnit = ?, HoursRatesMoney = 1, UnitPerHour = 1, "
                                        "HoursRatesInBasisDouble = 30 WHERE LineNumberHoursRates = 2"),
                         {QString::fromUtf8("Maçon"), msg(3079)});
        const char *kinds[] = {nullptr, "Maçonnerie", "Granulats", "Liants"};
        for (int kind = 1; kind <= 3; ++kind)
            database.execute(
                QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = ?"),
                {QString::fromUtf8(kinds[kind]), kind});
        // "Dalle" is priced by its total for 4 units; "Dalle bis" is linked to
        // "Murs", its master (the first of the group in the tree).
        database.execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = -1, WPRQuantity = 4 WHERE WPRIndex = ?"),
                         {QString::fromLatin1(kDalle)});
        database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ?, WPRBordText02 = 'LINKED', "
                                        "WPRBordValue01 = 1 WHERE WPRIndex IN (?, ?)"),
                         {QString::fromLatin1(kMurs), QString::fromLatin1(kMurs), QString::fromLatin1(kDalleBis)});
        database.close();
        return path;
    }

    // In view B, on a cell of `column`: the header dialog, the kind of sum
    // `caption` and the entries whose number is in `entries`.
    void giveHeader(int column, const QString &caption, const QStringList &entries)
    {
        clickCell(kFirstTaskRow + 1, column);
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                // The kind whose code is the caption, among the twelve.
                constexpr int kCodes[12] = {2915, 2916, 4722, 4723, 4711, 4712, 4720, 2913, 2917, 4724, 4721, 2914};
                int kind = -1;
                for (int k = 0; k < 12; ++k)
                    if (msg(kCodes[k]) == caption)
                        kind = k;
                ASSERT_GE(kind, 0) << caption.toStdString();
                auto *option = dialog.findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(kind));
                ASSERT_TRUE(option);
                option->click();
                auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
                ASSERT_TRUE(list);
                for (int row = 0; row < list->count(); ++row)
                    if (entries.contains(QStringLiteral("%1").arg(list->item(row)->data(Qt::UserRole).toInt(), 2, 10,
                                                                  QLatin1Char('0'))))
                        list->item(row)->setSelected(true);
                clickButton(dialog, "Command5");
                snapshotOf(dialog, "special-1-header");
                clickButton(dialog, "Command1");
            },
            "kz::ScriptInHeader");
        click("ID_Colonnesàdonnéesspécifiques");
        EXPECT_TRUE(shown);
    }

    int billRowOf(int position)
    {
        return int(estimate().quotation().number(kTreeSheet, position + kFirstTaskRow, TreeColumn::PriceBillRow));
    }
    double billValue(int position, int column)
    {
        return estimate().quotation().number(kBillSheet, billRowOf(position), column);
    }
};

} // namespace

TEST_F(SpecialColumnsStory, SupplyCostsAndHoursPerTaskAreSummedByTheGlobalCalculationAndKept)
{
    startProgram();
    const QString path = masonsEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);

    giveHeader(kSupplies, msg(2915), {QStringLiteral("01"), QStringLiteral("03")});
    giveHeader(kHours, msg(4720), {QStringLiteral("02")});
    const sheet::Workbook &book = estimate().quotation();
    EXPECT_EQ(book.text(kBillSheet, 1, kSupplies), msg(2915));
    EXPECT_EQ(book.text(kBillSheet, 2, kSupplies), QStringLiteral("ID:0103"));
    EXPECT_EQ(book.text(kBillSheet, 2, kHours), QStringLiteral("ID:02"));

    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    // Murs: 10 × 2 of kind 1 and 5 × 8 of kind 3 (the sand is of kind 2); 10 × 0.5 hours.
    EXPECT_DOUBLE_EQ(billValue(1, kSupplies), 60);
    EXPECT_DOUBLE_EQ(billValue(1, kHours), 5);
    // Dalle, priced by its total for 4 units: (2 × 90 + 4 × 5) / 4 and 4 × 1 / 4.
    EXPECT_DOUBLE_EQ(billValue(2, kSupplies), 50);
    EXPECT_DOUBLE_EQ(billValue(2, kHours), 1);
    // Dalle bis follows Murs: it shows the values of Murs, not its own 1000.
    EXPECT_EQ(book.formula(kBillSheet, billRowOf(3), kSupplies),
              QStringLiteral("AA") + QString::number(billRowOf(1)));
    EXPECT_DOUBLE_EQ(billValue(3, kSupplies), 60);
    EXPECT_DOUBLE_EQ(billValue(3, kHours), 5);
    EXPECT_TRUE(shown(billRowOf(1), kSupplies).startsWith(QStringLiteral("60"))) << shown(billRowOf(1), kSupplies).toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    // Calculated again, nothing moves: the environment counted what the
    // roll-up priced.
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(billValue(2, kSupplies), 50);
    EXPECT_DOUBLE_EQ(billValue(3, kSupplies), 60);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    // The sums of each column on the bill's total row, from the tool on a
    // cell of the column (answering No: not multiplied by the quantities).
    for (const int column : {kSupplies, kHours}) {
        clickCell(kFirstTaskRow + 1, column);
        m_prompts->queueAnswer(MessageAnswer::No);
        click("ID_FormulesSpécifiques");
    }
    const int totalRow = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    ASSERT_GT(totalRow, billRowOf(3));
    // The three tasks: 60 + 50 + 60 of supplies, 5 + 1 + 5 hours.
    EXPECT_TRUE(shown(totalRow, kSupplies).startsWith(QStringLiteral("170"))) << shown(totalRow, kSupplies).toStdString();
    EXPECT_TRUE(shown(totalRow, kHours).startsWith(QStringLiteral("11"))) << shown(totalRow, kHours).toStdString();
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, totalRow, kSupplies), 170);
    EXPECT_DOUBLE_EQ(book.number(kBillSheet, totalRow, kHours), 11);
    // Three tasks: the sum names each one's row.
    EXPECT_EQ(book.formula(kBillSheet, totalRow, kHours),
              QStringLiteral("AB%1+AB%2+AB%3").arg(billRowOf(3)).arg(billRowOf(2)).arg(billRowOf(1)));
    snapshot("special-2-bill");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString savedFile = QFileInfo(path).path() + QStringLiteral("/Chantier.DVZ");
    m_prompts->queueFile(QFile::exists(savedFile) ? savedFile : path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    EXPECT_EQ(estimate().quotation().text(kBillSheet, 1, kHours), msg(4720));
    EXPECT_DOUBLE_EQ(billValue(1, kSupplies), 60);
    EXPECT_DOUBLE_EQ(billValue(2, kHours), 1);
    const int reopenedTotalRow = int(estimate().quotation().number(kBillSheet, 1, kBillTotalRowCell));
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kBillSheet, reopenedTotalRow, kSupplies), 170);
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kBillSheet, reopenedTotalRow, kHours), 11);
}
