// The selling-price modes of the environment with prices worked by hand, the
// calculation of the current view, the hours of a rate whose record never
// had its hours per unit, and the bill coefficients of a task.

#include "environment_mode_change.h"
#include "environment_rate_sheets.h"
#include "environment_tabs.h"
#include "environment_translation.h"
#include "environment_variables.h"

#include "common/message_table.h"
#include "common/separators.h"

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/quotation/bill_coefficients.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kz {
namespace {

// Runs the environment's pricing, calculation, bill-coefficient and variable functions against a
// small estimate opened in a real estimate window, and compares the resulting cells, flags and
// prompts with figures worked by hand. The tests share a fixture: the bed makes the estimate file,
// open() loads it into the window, and the other helpers reach the workbook through that window,
// so open() has to come first. Values are then typed into workbook 1, the function under test is
// called, and the cells are read back. Where the file or the message table must differ from the
// default, the test changes it before open(), because loading may already depend on it.
constexpr int kTotals = 2, kHours = 3, kSupplies = 4;

// The window pointer stays null until open() has run, and estimate(), book() and at() dereference
// it without a check.
class EnvironmentCalculationTest : public ::testing::Test
{
protected:
    // A fatal assertion needs a function that returns void, and it leaves this helper rather than
    // the test that called it.
    void open(const QString &path)
    {
        m_window = m_bed.openWindow(path);
        ASSERT_FALSE(m_window->loadingFailed());
    }
    // Runs after a failed assertion too. The window is deleted here, before the fixture's members
    // are destroyed, so it does not outlive the test bed that made it.
    void TearDown() override
    {
        // The slot is given up while the window still exists; the deletion comes second.
        FreeEstimateWindowSlot(0);
        delete m_window;
    }
    EstimateContext &estimate() { return m_window->estimate(); }
    sheet::Workbook &book() { return estimate().workbook(1); }
    // Rows and columns count from 1, so at(kTotals, 7, 3) reads cell C7.
    double at(int sheet, int row, int column) { return book().number(sheet, row, column); }

    // Costs as the feed writes them: 1 000 of labour of kind 1, 500 of supplies of kind 1.
    void feedCosts()
    {
        // Each amount is written twice in column 3: in row 5, the row of kind 1, and in a cell
        // further down the same sheet, row 108 for the hours and 106 for the supplies. The single
        // recalculation comes after the four writes, so the formulas see a complete feed.
        book().setNumber(kHours, 5, 3, 1000);
        book().setNumber(kHours, 108, 3, 1000);
        book().setNumber(kSupplies, 5, 3, 500);
        book().setNumber(kSupplies, 106, 3, 500);
        book().recalc();
    }

    EstimateWindowTestBed m_bed;
    Poste *m_window = nullptr;
};

// One estimate goes through the modes 0, 2, 0, 2, 1 and 0 with the same costs of 1 000 and 500.
// The steps build on each other: the coefficients and shares typed in one mode are what a later
// one is checked against, so they cannot be reordered.
TEST_F(EnvironmentCalculationTest, EachModeSellsAsWorkedByHand)
{
    open(m_bed.makeEstimate(QStringLiteral("Modes.DEV"), kSmallTree));
    ShowEnvironmentRateSheets(estimate());
    feedCosts();
    // Mode 0: every row at the global coefficient.
    book().setNumber(kTotals, 10, 3, 1.2);
    book().recalc();
    // Labour sells at 1 000 × 1.2 = 1 200, shown both in its row and in the cell lower down;
    // supplies sell at 500 × 1.2 = 600; C7 adds them to 1 800.
    EXPECT_DOUBLE_EQ(at(kHours, 5, 11), 1200);
    EXPECT_DOUBLE_EQ(at(kHours, 110, 3), 1200);
    EXPECT_DOUBLE_EQ(at(kSupplies, 5, 9), 600);
    EXPECT_DOUBLE_EQ(at(kTotals, 7, 3), 1800);

    // Mode 2: a coefficient typed per row.
    ASSERT_TRUE(ECboModeCheck(estimate(), 2));
    // The mode is held in two places, the window's state and the document's option, and a change
    // has to update both.
    EXPECT_EQ(estimate().window().PVMode, 2);
    EXPECT_EQ(estimate().document().options.number(QStringLiteral("Envir_Mode")), 2);
    book().setNumber(kHours, 5, 9, 1.5);
    book().setNumber(kSupplies, 5, 7, 1.1);
    book().recalc();
    // The row's own coefficient now counts instead of the global 1.2: 1 000 × 1.5 = 1 500 and 500
    // × 1.1 = 550.
    EXPECT_DOUBLE_EQ(at(kHours, 5, 11), 1500);
    EXPECT_DOUBLE_EQ(at(kHours, 110, 3), 1500);
    EXPECT_DOUBLE_EQ(at(kSupplies, 5, 9), 550);
    EXPECT_DOUBLE_EQ(at(kSupplies, 108, 3), 550);
    EXPECT_FALSE(book().format(kHours, 5, 9).locked) << "the row's coefficient is open";

    // Back to 0 and to 2 again: the coefficients typed in mode 2 return.
    ASSERT_TRUE(ECboModeCheck(estimate(), 0));
    // C10 still holds 1.2, so labour is back at 1 200. The test asks for no recalculation of its
    // own between the mode change and this read.
    EXPECT_DOUBLE_EQ(at(kHours, 5, 11), 1200);
    ASSERT_TRUE(ECboModeCheck(estimate(), 2));
    EXPECT_DOUBLE_EQ(at(kHours, 5, 9), 1.5);
    EXPECT_DOUBLE_EQ(at(kSupplies, 5, 7), 1.1);

    // Mode 1: the amount to distribute shared by the rows' shares (the rows
    // with a share when the mode is entered).
    book().setNumber(kHours, 5, 12, 1);
    book().setNumber(kSupplies, 5, 10, 1);
    ASSERT_TRUE(ECboModeCheck(estimate(), 1));
    // In mode 1 C7 is an input, the amount to reach, whereas in mode 0 it was the computed sum.
    book().setNumber(kTotals, 7, 3, 2000);
    book().recalc();
    EXPECT_DOUBLE_EQ(at(kHours, 111, 12), 250) << "(2 000 - 1 500) over two shares";
    // Each row gets its cost plus 250 for its one share: 1 000 + 250 = 1 250, a coefficient of
    // 1.25, and 500 + 250 = 750, a coefficient of 1.5. The same addition therefore gives the two
    // rows different coefficients.
    EXPECT_DOUBLE_EQ(at(kHours, 5, 11), 1250);
    EXPECT_DOUBLE_EQ(at(kHours, 5, 10), 1.25);
    EXPECT_DOUBLE_EQ(at(kSupplies, 5, 9), 750);
    EXPECT_DOUBLE_EQ(at(kSupplies, 5, 8), 1.5);
    ASSERT_TRUE(ECboModeCheck(estimate(), 0));
    // The sum at coefficient 1.2 would be 1 800, so 2 000 tells a kept amount from a recomputed
    // one.
    EXPECT_DOUBLE_EQ(at(kTotals, 7, 3), 2000) << "C7 as left in mode 1";
}

// The same mode change is tried twice, refused and then accepted. The formula stays in the
// coefficient cell after the refusal, so the second attempt has to ask again.
TEST_F(EnvironmentCalculationTest, LeavingModeTwoWithCoefficientsReadFromAnotherSheetAsksFirst)
{
    open(m_bed.makeEstimate(QStringLiteral("Ask.DEV"), kSmallTree));
    ShowEnvironmentRateSheets(estimate());
    ASSERT_TRUE(ECboModeCheck(estimate(), 2));
    // The coefficient becomes a reference to C10 of the totals sheet, which is the condition for
    // the question. The assertion stops the test if the sheet rejects the formula, since no
    // question could then be expected.
    ASSERT_EQ(book().setFormula(kHours, 5, 9, QStringLiteral("'%1'!C10").arg(book().sheetName(kTotals))),
              sheet::SheetError::None);
    // Prices up to date: "Non" keeps the mode and leaves them so.
    SetGlobalPVIsWrong(estimate(), false);
    // The answer is queued before the call because the prompt takes it while the mode change is
    // running.
    m_bed.prompts().queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(ECboModeCheck(estimate(), 0));
    EXPECT_EQ(estimate().window().PVMode, 2);
    EXPECT_EQ(m_bed.prompts().messageTexts().size(), 1);
    // The stale state is kept in the window and in a flag cell of the tree sheet; a refused change
    // must leave both at 0.
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, 0);
    EXPECT_EQ(estimate().quotation().number(kTreeSheet, 1, kTreeStaleFlagCell), 0);
    m_bed.prompts().queueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(ECboModeCheck(estimate(), 0));
    EXPECT_EQ(estimate().window().PVMode, 0);
    // These flags use -1 for true, so a test against 1 would fail.
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1) << "the prices of the new mode are still to compute";
}

// A rate whose record never had its hours per unit counts in hours: the
// minute and the calculations give the same hours and labour.
TEST_F(EnvironmentCalculationTest, ARateWithoutHoursPerUnitCountsInHours)
{
    // The path is kept because the records are edited in the file before the window loads it.
    const QString path = m_bed.makeEstimate(QStringLiteral("Hours.DEV"), kSmallTree);
    {
        // The inner scope destroys the database and the workspace before open() reads the same
        // file.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // A UnitPerHour of 0 stands for the value that was never recorded; the rate itself is 40.
        database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Plâtrier', HoursRatesValue = 40, "
                                        "HoursRatesInBasisDouble = 40, UnitPerHour = 0 WHERE LineNumberHoursRates = 1"));
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES ('0102000000000000', 0, '')"));
        // Quantity and both coefficients are 1, so the expected results depend on the time of 0.45
        // and the rate of 40 alone.
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, TimePerUnit, "
                                        "TimeKind, CoeffOnTime, CoeffOnPrice, FreeField) "
                                        "VALUES ('0102000000000000', 1, 1, 8, 0.45, 1, 1, 1, '')"));
    }
    open(path);
    CalculPr(estimate());
    // The snapshot is opened after CalculPr so that it holds the totals the calculation wrote to
    // the file.
    db::Recordset line = estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT TotalTime, TotalAmountForTime FROM Minute WHERE LineNumber = 1"), {},
        db::RecordsetType::Snapshot);
    ASSERT_FALSE(line.eof());
    EXPECT_NEAR(line.value(0).toDouble(), 0.45, 1e-9);
    // 0.45 hours × 40 = 18; the zero hours per unit neither cancels the labour nor divides it.
    EXPECT_NEAR(line.value(1).toDouble(), 18, 1e-9);
}

TEST_F(EnvironmentCalculationTest, TheCalculationOfTheViewFeedsTheEnvironmentInViewE)
{
    open(m_bed.makePricedEstimate(QStringLiteral("View.DEV"), kSmallTree));
    estimate().window().TheWhereAmI = View::E;
    CalculPartiel(estimate());
    // Fondations 2 × 100, Murs 50, Peinture 3 × 10: the supplies of kind 0.
    EXPECT_DOUBLE_EQ(at(kSupplies, 106, 3), 280);
    estimate().window().TheWhereAmI = View::T;
    // The second run must leave the amount fed before as it was, neither cleared nor added a
    // second time to 560.
    CalculPartiel(estimate());
    EXPECT_DOUBLE_EQ(at(kSupplies, 106, 3), 280) << "the tree view shows no price";
}

// In view E the workbook is out of sight while it is fed: the feed of the
// view's calculation shows it again at its end, the global calculation's
// main pass leaves it hidden under its caption until the calculation ends.
TEST_F(EnvironmentCalculationTest, TheWorkbookIsOutOfSightWhileTheEnvironmentIsFed)
{
    open(m_bed.makePricedEstimate(QStringLiteral("Voile.DEV"), kSmallTree));
    // Each case pairs a view and a calculation with the exact sequence of hook calls expected from
    // it.
    const struct
    {
        const char *name;
        View view;
        void (*calculation)(EstimateContext &);
        QStringList seen;
    } cases[] = {
        {"the view's calculation", View::E, &CalculPartiel, {"hidden: " + msg(6525), "shown"}},
        {"the global calculation", View::E, &CalculGlobal,
         {"hidden: " + msg(5636), "hidden: " + msg(7179), "shown", "shown"}},
        {"the global calculation outside view E", View::A, &CalculGlobal, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        // The hooks write to the list local to this pass, so they are set again for every case.
        estimate().hooks().veilEnvironment = [&seen](const QString &caption) { seen << "hidden: " + caption; };
        estimate().hooks().unveilEnvironment = [&seen] { seen << QStringLiteral("shown"); };
        estimate().window().TheWhereAmI = c.view;
        c.calculation(estimate());
        // The whole list is compared, order included; outside view E it must be empty, so neither
        // hook may run.
        EXPECT_EQ(seen, c.seen);
    }
}

// Writes coefficients first for one task, then for the whole estimate, and checks what is stored,
// what the tree's rows show and what the shared setting becomes.
TEST_F(EnvironmentCalculationTest, BillCoefficientsOfOneTaskOrOfTheWholeEstimate)
{
    open(m_bed.makeEstimate(QStringLiteral("Bill.DEV"), kSmallTree));
    const QString murs = QStringLiteral("0101020000000000");
    const BillCoefficients never = GetCoeffForBordereau(estimate(), murs);
    EXPECT_TRUE(never.labels[0].isEmpty());
    // Read before anything is written, to compare later and show that a write to Murs leaves this
    // task alone.
    const BillCoefficients peinture = GetCoeffForBordereau(estimate(), QStringLiteral("0102000000000000"));

    BillCoefficients typed;
    // Three blanks and 45 letters come back as 40 letters, so the blanks are trimmed before the
    // cut; cutting first would leave 37.
    typed.labels[0] = QStringLiteral("   ") + QString(45, QLatin1Char('a'));
    typed.values = {1.1, 1, 2, 1, 1};
    WriteBordereauResult(estimate(), murs, typed);
    const BillCoefficients stored = GetCoeffForBordereau(estimate(), murs);
    EXPECT_EQ(stored.labels[0], QString(40, QLatin1Char('a')));
    EXPECT_DOUBLE_EQ(stored.values[2], 2);
    // A task's row is its place in the tree plus 3, Murs being third. The cell shows 1.1 × 1 × 2 ×
    // 1 × 1 = 2.2.
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, 3 + 3, 7), 2.2) << "Murs's row shows the product";
    EXPECT_EQ(GetCoeffForBordereau(estimate(), QStringLiteral("0102000000000000")).values, peinture.values)
        << "only Murs";
    // Coefficients given to a single task are not shared, so the setting stays 0.
    EXPECT_EQ(quotationSettings(estimate()).SharedBordereauCoeff, 0);
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1);

    // With this bit set, a write addressed to one code reaches the tasks checked below, even
    // 0102000000000000, which does not lie under the code passed. The bit is or-ed in so that the
    // word's other bits survive.
    estimate().window().EnvirWord |= 0x4000;
    typed.values = {1.5, 1, 1, 1, 1};
    WriteBordereauResult(estimate(), QStringLiteral("0100000000000000"), typed);
    for (const char *code : {"0101010000000000", "0101020000000000", "0102000000000000"})
        EXPECT_DOUBLE_EQ(GetCoeffForBordereau(estimate(), QString::fromLatin1(code)).values[0], 1.5) << code;
    // A task with sub-tasks shows 0 in its own row, while Peinture, which has none, shows the
    // product 1.5.
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, 1 + 3, 7), 0) << "Gros oeuvre has sub-tasks";
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, 4 + 3, 7), 1.5);
    EXPECT_DOUBLE_EQ(quotationSettings(estimate()).SharedBordereauCoeff, 1.5);
}

// The estimate's file refuses the third coefficient of a task: none of the
// five is written, its row keeps its product, and the caller learns which
// coefficient failed.
TEST_F(EnvironmentCalculationTest, ACoefficientTheFileRefusesWritesNoneOfTheFive)
{
    open(m_bed.makeEstimate(QStringLiteral("Refused.DEV"), kSmallTree));
    const QString murs = QStringLiteral("0101020000000000");
    BillCoefficients typed;
    typed.labels[0] = QStringLiteral("Transport");
    typed.values = {1.1, 1, 2, 1, 1};
    WriteBordereauResult(estimate(), murs, typed);
    // Valid coefficients are stored first, so that a restored state can be told from one that was
    // never written.
    const BillCoefficients before = GetCoeffForBordereau(estimate(), murs);
    const double shown = estimate().quotation().number(1, 3 + 3, 7);

    sqlite3 *file = nullptr;
    // A second connection adds the trigger. It becomes part of the file's schema, so it also acts
    // on the writes the estimate makes through its own connection.
    ASSERT_EQ(sqlite3_open(estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    // The trigger fires on updates that name the third value's column, and ABORT turns such an
    // update into an error.
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused_third BEFORE UPDATE OF WPRBordValue03 ON WordProc "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    // Compared after the failure to show that the refused write leaves no transaction open.
    const int level = estimate().MyWorkspace().transactionLevel();
    BillCoefficients refused;
    refused.labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                      QStringLiteral("E")};
    // These values differ from the stored ones in all five places, so a partial write would show.
    refused.values = {3, 3, 3, 3, 3};
    // Starts at -1 so that the 3 found later can come only from the call.
    int handled = -1;
    EXPECT_THROW(WriteBordereauResult(estimate(), murs, refused, &handled), db::Error);
    // The failing coefficient is counted from 1 and reported although the call throws.
    EXPECT_EQ(handled, 3);
    const BillCoefficients after = GetCoeffForBordereau(estimate(), murs);
    EXPECT_EQ(after.labels, before.labels);
    EXPECT_EQ(after.values, before.values);
    // The row keeps 2.2; the refused values would have given 3 × 3 × 3 × 3 × 3 = 243.
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, 3 + 3, 7), shown);
    EXPECT_EQ(estimate().MyWorkspace().transactionLevel(), level);

    // One pair alone, as the dialog's rows name them (position 2 is the first).
    WriteCoeffForBordereau(estimate(), murs, 6, 1.25, QStringLiteral("  Remise  "));
    // Position 6 is the fifth pair, at index 4. The trigger is still in the file, so this write
    // succeeds because it does not update the third value.
    const BillCoefficients fifth = GetCoeffForBordereau(estimate(), murs);
    EXPECT_EQ(fifth.labels[4], QStringLiteral("Remise"));
    EXPECT_DOUBLE_EQ(fifth.values[4], 1.25);
    EXPECT_DOUBLE_EQ(fifth.values[0], 1.1);
}

// The estimate's variables in the environment: published as names, and the
// cells bound to them by "WRITE_" names give them their values back.
TEST_F(EnvironmentCalculationTest, VariablesArePublishedAndReadBackFromTheirCells)
{
    // Message 2425 supplies the prefix by which the environment's variables are recognised, so it
    // is set before the estimate opens.
    setMessageForTests(2425, QStringLiteral("ENV_"));
    open(m_bed.makeEstimate(QStringLiteral("Variables.DEV"), kSmallTree));
    // A reference to the live variables: the values read back from the cells appear through it
    // without a second lookup.
    EnvironmentVariables &variables = environmentVariables(estimate());
    variables.EnvVarNames[0] = QStringLiteral("ENV_TAUX");
    variables.EnvVarValues[0] = QStringLiteral("1.5");
    variables.EnvVarNames[1] = QStringLiteral("ENV_NOM");
    // Values are kept in the form of a name's definition, numbers bare and texts inside double
    // quotes.
    variables.EnvVarValues[1] = QStringLiteral("\"Dupont\"");
    // This name carries the prefix but is not among the variables, which is what makes loading
    // remove it.
    book().defineName(QStringLiteral("ENV_OLD"), QStringLiteral("3"));
    LoadENVVar(estimate());
    EXPECT_EQ(book().nameDefinition(QStringLiteral("ENV_TAUX")), QStringLiteral("1.5"));
    EXPECT_TRUE(book().nameDefinition(QStringLiteral("ENV_OLD")).isEmpty()) << "an old variable's name is gone";

    const QString totals = book().sheetName(kTotals);
    // The binding name is the variable's name after "WRITE_"; the lower case here shows that
    // letter case does not matter.
    book().defineName(QStringLiteral("write_env_taux"), QStringLiteral("'%1'!$C$10").arg(totals));
    book().defineName(QStringLiteral("WRITE_ENV_NOM"), QStringLiteral("'%1'!$A$1").arg(totals));
    book().setNumber(kTotals, 10, 3, 1.25);
    book().setText(kTotals, 1, 1, QStringLiteral("Villa"));
    EXPECT_TRUE(AssignGlobalVariablesFromEnvir(estimate()));
    EXPECT_EQ(variables.EnvVarValues[0], QStringLiteral("1.25"));
    // The cell holds Villa without quotes; they are added on the way back.
    EXPECT_EQ(variables.EnvVarValues[1], QStringLiteral("\"Villa\""));
    EXPECT_EQ(book().nameDefinition(QStringLiteral("ENV_TAUX")), QStringLiteral("1.25"));
    // The result reports whether a value changed, not whether bound cells exist.
    EXPECT_FALSE(AssignGlobalVariablesFromEnvir(estimate())) << "nothing changed the second time";
}

// The variables as typed in their dialog: names take the prefix and "_" for
// their blanks, numbers "." or "," as decimal mark, texts their quotes; the
// first wrong row stops the storing.
TEST_F(EnvironmentCalculationTest, TypedVariablesAreShapedOrRefused)
{
    setMessageForTests(2425, QStringLiteral("ENV_"));
    open(m_bed.makeEstimate(QStringLiteral("Typed.DEV"), kSmallTree));
    const QString separator = DecimalSeparator;
    struct Case
    {
        const char *name, *value;
        int wrong;                     // -1: stored
        const char *storedName, *storedValue;
    } cases[] = {
        {"taux horaire", "12.5", -1, "ENV_taux_horaire", "12.5"},
        {"env_marge", "1,25", -1, "ENV_marge", "1.25"},
        {"ENV_NOM", "\"Villa\"", -1, "ENV_NOM", "\"Villa\""},
        {"ENV_VIDE", "", -1, "ENV_VIDE", "0"},
        {"ENV_TEXTE", "abc", 0, "", ""},
        {"ENV_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789A", "1", 0, "", ""},
    };
    // The cases reuse one estimate, each typing into the first row. They show a missing prefix
    // added, a lower-case one rewritten rather than doubled, an empty value stored as 0, and
    // refusals of an unquoted text and of a name of 41 characters.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TypedVariables rows;
        rows[0] = {QString::fromUtf8(c.name), QString::fromUtf8(c.value)};
        QString message;
        // The result is the index of the wrong row, here 0, or -1 when the rows were stored.
        EXPECT_EQ(StoreTypedVariables(estimate(), rows, message), c.wrong);
        if (c.wrong >= 0) {
            EXPECT_FALSE(message.isEmpty());
            continue;
        }
        const EnvironmentVariables &variables = environmentVariables(estimate());
        EXPECT_EQ(variables.EnvVarNames[0], QString::fromUtf8(c.storedName));
        QString value = variables.EnvVarValues[0];
        // The stored text uses the program's decimal mark, so it is brought back to a point before
        // comparing.
        value.replace(separator, QStringLiteral("."));
        EXPECT_EQ(value, QString::fromUtf8(c.storedValue));
        EXPECT_FALSE(book().nameDefinition(QString::fromUtf8(c.storedName)).isEmpty()) << "defined in the environment";
    }
    // An emptied name empties its row.
    TypedVariables rows;
    QString message;
    // An empty name counts as a valid row, hence -1 and not the row's index.
    EXPECT_EQ(StoreTypedVariables(estimate(), rows, message), -1);
    EXPECT_TRUE(environmentVariables(estimate()).EnvVarNames[0].isEmpty());
}

// Names made under other wordings take the program's, formulas following;
// an estimate saved with the program's own wordings keeps its names.
TEST_F(EnvironmentCalculationTest, NamesOfAnotherWordingAreRenamedAndFormulasFollow)
{
    setMessageForTests(7002, QStringLiteral("French"));
    // The names stand in a list divided by slashes, and old and new wordings correspond by
    // position: the first entry FRN_ replaces the first old entry PxNetFourn._.
    setMessageForTests(7006, QStringLiteral("/FRN_/FAM_/CHU_/ENV_NomDeFichier/ENV_CheminDeFichier/"));
    setMessageForTests(7009, QStringLiteral("/GES_Num_Client/GES_Num_Devis/"));
    setMessageForTests(5539, QStringLiteral("FRN_"));
    setMessageForTests(5538, QStringLiteral("FAM_"));
    setMessageForTests(2997, QStringLiteral("GES_Num_Client"));
    setMessageForTests(2427, QStringLiteral("ENV_NomDeFichier"));
    setMessageForTests(2426, QStringLiteral("ENV_CheminDeFichier"));
    open(m_bed.makeEstimate(QStringLiteral("Wordings.DEV"), kSmallTree));
    EstimateOptions &options = estimate().document().options;
    book().defineName(QStringLiteral("PxNetFourn._DUPONT"), QStringLiteral("12"));
    // Written in another case than the old wording, to show that the prefix is matched without
    // regard to case.
    book().defineName(QStringLiteral("pxnetfamille_Bois"), QStringLiteral("3"));
    book().defineName(QStringLiteral("Client"), QStringLiteral("\"X\""));
    book().setFormula(1, 30, 2, QStringLiteral("PxNetFourn._DUPONT+pxnetfamille_Bois"));
    // A second sheet takes a formula too, so that the renaming is checked beyond the first.
    book().setFormula(20, 5, 3, QStringLiteral("PxNetFourn._DUPONT*2"));

    // Saved with the program's wordings: nothing to do.
    options.texts.insert(QStringLiteral("TheString_7006"), msg(7006));
    options.texts.insert(QStringLiteral("TheString_7009"), msg(7009));
    // The old names are already defined at this point; the answer is still false because the saved
    // marks decide, not the names present.
    EXPECT_FALSE(ShouldTranslateVariables(estimate()));
    // Without marks, in French: nothing either.
    options.texts.remove(QStringLiteral("TheString_7006"));
    options.texts.remove(QStringLiteral("TheString_7009"));
    EXPECT_FALSE(ShouldTranslateVariables(estimate()));

    // Saved with the older wordings.
    options.texts.insert(QStringLiteral("TheString_7006"),
                         QStringLiteral("/PxNetFourn._/PxNetFamille_/PxNetUtilis._/ENV_NomDeFichier/ENV_CheminDeFichier/"));
    // The call does the renaming itself besides answering. The mark for 7006 alone is enough, as
    // the one for 7009 is still absent.
    EXPECT_TRUE(ShouldTranslateVariables(estimate()));
    EXPECT_EQ(book().formula(1, 30, 2), QStringLiteral("FRN_DUPONT+FAM_Bois"));
    EXPECT_EQ(book().formula(20, 5, 3), QStringLiteral("FRN_DUPONT*2"));
    // 12 + 3 = 15: the definitions moved with their names, so the formula still computes.
    EXPECT_DOUBLE_EQ(book().number(1, 30, 2), 15);
    EXPECT_EQ(book().nameDefinition(QStringLiteral("Client")), QStringLiteral("\"X\"")) << "other names stay";
    // The test never defined this name, so its presence shows that the call publishes it.
    EXPECT_FALSE(book().nameDefinition(QStringLiteral("ENV_NomDeFichier")).isEmpty());
}

} // namespace
} // namespace kz
