/*
 * Runs LoadDataEffective, refusalOfSource and SourceCopy against real estimate files and a real
 * window. The fixture makes two estimates from the same tree and seeds the source with values that
 * the load must take, convert or reject. A load test opens the target in a window, runs the load
 * with chosen boxes, and then checks the window's options, rates, layouts and workbooks. Extra
 * rows go into the source inside a scope of their own, so that its database is closed before the
 * load copies the file. Several tests also compare the source's bytes with a snapshot, to prove
 * that it was only read.
 */
#include "parameter_load.h"

#include "common/folders.h"
#include "common/field_catalogue.h"
#include "estimating/documents/column_layouts.h"
#include "estimating/documents/estimate_options.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/estimatefile/option_rows.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"

#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/source_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Holds the two estimates and the one window a test may open. SetUp only prepares files. A test
// calls openTarget before load, option or text, since all three go through m_window.
class ParameterLoadTest : public ::testing::Test
{
protected:
    // The seeded values are picked so that a plain copy can be told from a converted one: 150 is
    // no acceptable rate, "€" and "ffr" are not the codes expected afterwards, and the supply kind
    // has blanks around it. A test that needs more changes the source itself before its load.
    void SetUp() override
    {
        // The load's private copy of the source is written in this folder, so it must exist before
        // any test runs.
        QDir().mkpath(cacheFolder());
        m_target = m_bed.makeEstimate(QStringLiteral("Cible.DEV"), kSmallTree);
        m_source = m_bed.makeEstimate(QStringLiteral("Source.DEV"), kSmallTree);
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        writeNumberOption(source, QStringLiteral("Arrondi_Word"), 5);
        writeNumberOption(source, QStringLiteral("Shared_NbDecQty"), 6);
        writeNumberOption(source, QStringLiteral("Shared_RQtyInBord"), 1);
        writeNumberOption(source, QStringLiteral("TVA_Double"), 150);
        writeNumberOption(source, QStringLiteral("Write_The_PVs"), 5);
        writeNumberOption(source, QStringLiteral("Envir_Mode"), 2);
        writeTextOption(source, QStringLiteral("MasterMoneyIn"), QStringLiteral("€"));
        writeTextOption(source, QStringLiteral("Double_Cur"), QStringLiteral("écu"));
        writeTextOption(source, QStringLiteral("LockEnvironString"), QStringLiteral("X"));
        // Eight units an hour is what decides the unit name after the load: the rates test expects
        // message 3654 there and not the 'Heure' stored here.
        source.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = 'Chef', HoursRatesValue = 45, "
                                      "HoursRatesUnit = 'Heure', UnitPerHour = 8 WHERE LineNumberHoursRates = 2"));
        source.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = 3"),
                       {QStringLiteral("  Béton armé  ")});
        source.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = 'ffr' WHERE LineNumberDouble = 1"));
        // The stored environment workbook: three sheets, the third named.
        sheet::Workbook environment;
        // The third sheet's name is the mark by which a test recognises this workbook once it has
        // reached the window.
        environment.insertSheets(1, 3);
        environment.setSheetName(3, QStringLiteral("Heures du collègue"));
        source.execute(QStringLiteral("UPDATE EnvironTable SET DataString = ?, CurrentSheet = 3"), {bytesOf(environment)});
        // The database is closed before the snapshot, so that the bytes kept are those of the
        // finished file and later comparisons do not see a pending write.
        source.close();
        m_sourceBytes = contentOf(m_source);
    }

    // The workbook is written to a file, so its bytes take a detour through a temporary one. The
    // name is fixed: each call reads and removes the file before the next can write it.
    static QByteArray bytesOf(const sheet::Workbook &book)
    {
        const QString file = TempPath + QStringLiteral("book.tmp");
        book.write(file);
        const QByteArray bytes = contentOf(file);
        QFile::remove(file);
        return bytes;
    }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Registers the target in a slot, ties a new window to that slot, and loads the options and
    // then the estimate before making the window current. The window is kept in m_window, which
    // TearDown uses to release it, so a test calls this once.
    Poste *openTarget()
    {
        const int slot = m_bed.registerEstimate(m_target);
        auto *window = new Poste(slot);
        EstimateWindows[slot].SlotWindow = window;
        LoadEstimateOptions(m_target, window->documentState().options, window->optionTargets());
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        m_window = window;
        return window;
    }

    // A test that fails before openTarget leaves m_window null and has nothing to release.
    // Otherwise the slot number is read while the window still exists, the database is closed, the
    // slot is freed and the window is deleted last.
    void TearDown() override
    {
        if (m_window) {
            const int slot = m_window->QuotationID();
            m_window->estimate().closeDatabase();
            FreeEstimateWindowSlot(slot);
            delete m_window;
        }
    }

    // Makes a fresh copy of the source at each call, so a test can alter the source between two
    // loads and the second load sees the change. The groups not listed stay off.
    LoadOutcome load(std::initializer_list<int> boxes)
    {
        // The empty braces set every box to false; without them the array would start with
        // undefined values.
        LoadGroups groups{};
        for (int box : boxes)
            groups[size_t(box)] = true;
        // The copy is a named local because its file lasts only as long as the object, and the
        // load reads that file until it returns.
        const SourceCopy copy(m_source);
        EXPECT_FALSE(copy.path().isEmpty());
        return LoadDataEffective(m_window->estimate(), copy, groups);
    }

    // Reads the options held by the open window, not the file, so a check shows what the window
    // works with after the load.
    double option(const char *label) { return m_window->documentState().options.number(QString::fromLatin1(label)); }
    QString text(const char *label) { return m_window->documentState().options.text(QString::fromLatin1(label)); }

    EstimateWindowTestBed m_bed;
    QString m_target, m_source;
    // The source's bytes as SetUp left them. A test that changes the source and still wants to
    // compare must take this snapshot again before its load.
    QByteArray m_sourceBytes;
    Poste *m_window = nullptr;
};

// Loads five groups at once and checks a converted or rejected value beside accepted ones: 5 and 6
// pass unchanged, a rate of 150 gives 19.6, and a Write_The_PVs of 5 gives 0.
TEST_F(ParameterLoadTest, EachGroupTakesItsOwnValuesWithTheirRangesAndTheSourceStaysAsItWas)
{
    openTarget();
    // Used only in the failure text, where it helps to tell a rate left untouched from one wrongly
    // converted.
    const double vatBefore = option("TVA_Double");
    const LoadOutcome outcome = load({LoadGroup::PriceRounding, LoadGroup::QuantityRounding, LoadGroup::VatRate,
                                      LoadGroup::EnvironmentSwitches, LoadGroup::Currencies});
    EXPECT_TRUE(outcome.loaded);
    EXPECT_EQ(option("Arrondi_Word"), 5);
    EXPECT_EQ(option("Shared_NbDecQty"), 6) << "five displayed decimals are kept";
    EXPECT_EQ(option("Shared_RQtyInBord"), 1);
    EXPECT_EQ(option("TVA_Double"), 19.6) << "a rate above 100 becomes 19.6, not " << vatBefore;
    EXPECT_EQ(option("Write_The_PVs"), 0);
    EXPECT_EQ(text("MasterMoneyIn"), QStringLiteral("EUR"));
    EXPECT_EQ(text("Double_Cur"), QStringLiteral("euro")) << "a basis in euros takes the euro's words";
    EXPECT_TRUE(outcome.rebuildNeeded);
    EXPECT_EQ(contentOf(m_source), m_sourceBytes);
}

// Checks the three tables both in the rates held for the window and in its database. The names
// follow rules of their own: "ffr" arrives as "FRF", and the blanks around "Béton armé" are gone.
TEST_F(ParameterLoadTest, RatesCurrenciesAndKindsAreWrittenInTheTargetWithTheirNamingRules)
{
    openTarget();
    load({LoadGroup::HoursRates, LoadGroup::Currencies, LoadGroup::SupplyKinds});
    const EstimateRates &rates = estimateRates(m_window->estimate());
    EXPECT_EQ(rates.HoursRateValue[2], 45);
    EXPECT_EQ(rates.HoursRateUnitName[2], msg(3654)) << "8 units an hour: a day";
    EXPECT_EQ(rates.SupplyKindName[3], QStringLiteral("Béton armé"));
    EXPECT_EQ(rates.CurrencyCode[1], QStringLiteral("FRF"));
    int stored = 0;
    // Reads the row back from the window's database, since the checks above would also pass if
    // only the values in memory had changed.
    m_window->estimate().WPRObject().readRows(
        QStringLiteral("SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = 2"), {},
        [&stored](const db::RowValues &row) { stored = row.value(0).toInt(); });
    EXPECT_EQ(stored, 45) << "written through the window's own database";
    // Level 0 means the load's transaction has ended; one left open would leave the written rows
    // uncommitted.
    EXPECT_EQ(m_window->estimate().MyWorkspace().transactionLevel(), 0);
    EXPECT_EQ(contentOf(m_source), m_sourceBytes);
}

// Loads a good workbook first and a damaged one second, so the second half can show that a failed
// read leaves the result of the first load in place.
TEST_F(ParameterLoadTest, TheEnvironmentWorkbookReplacesTheWindowsOnlyWhenItReads)
{
    openTarget();
    load({LoadGroup::EnvironmentWorkbook});
    // The reference is taken once and used again after the second load, so the load must change
    // the contents of this workbook object and not put another object in its place.
    sheet::Workbook &environment = m_window->estimate().workbook(1);
    EXPECT_EQ(environment.sheetName(3), QStringLiteral("Heures du collègue"));
    EXPECT_EQ(m_window->estimate().window().PVMode, 2);
    EXPECT_EQ(m_window->documentState().RecordEnvironSheet, -1);
    EXPECT_EQ(text("LockEnvironString"), QStringLiteral("X"));

    // A damaged stored workbook: the warning, and no template in the program
    // folder: the window keeps its own.
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        source.execute(QStringLiteral("UPDATE EnvironTable SET DataString = ?"), {QByteArray("not a workbook")});
    }
    // Clears the messages of the first load, so that a <3874> found below can only come from the
    // damaged workbook.
    m_bed.prompts().clear();
    load({LoadGroup::EnvironmentWorkbook});
    EXPECT_TRUE(m_bed.prompts().messageTexts().join('|').contains(QStringLiteral("<3874>")));
    EXPECT_EQ(environment.sheetName(3), QStringLiteral("Heures du collègue"));
}

// The quotation workbook is a further row of EnvironTable after the environment one. Here that row
// exists but holds no bytes, which must give message 9947 and still let the price rounding
// through.
TEST_F(ParameterLoadTest, AnEmptyStoredQuotationWorkbookIsSkippedAndTheLoadGoesOn)
{
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        source.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 1)"), {QByteArray()});
    }
    openTarget();
    const LoadOutcome outcome = load({LoadGroup::Presentation, LoadGroup::PriceRounding});
    EXPECT_TRUE(outcome.loaded);
    EXPECT_TRUE(m_bed.prompts().messageTexts().join('|').contains(QStringLiteral("<9947>")));
    EXPECT_EQ(option("Arrondi_Word"), 5) << "the other groups are taken";
}

// Makes two loads into the same window. The first takes complete layouts with one row missing; the
// second comes from a source whose layout table was dropped, and must leave the columns of the
// first untouched.
TEST_F(ParameterLoadTest, ColumnLayoutsComeWithTheCatalogueRulesAndASourceWithoutThemKeepsTheTargets)
{
    // A computed field the source allowed typing into.
    int computed = 0;
    // Stops at the first field whose catalogue entry forbids typing. The bound of
    // kMinuteFieldCount - 1 keeps the index inside the catalogue.
    while (computed < kMinuteFieldCount - 1 && MinuteFieldCatalogue[size_t(computed)].AllowEntry != 0)
        ++computed;
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        ColumnLayouts layouts;
        ResetMinuteColumnLayout(layouts);
        ResetNomenclatureColumnLayout(layouts);
        // Columns 3 and 103 get different widths because the array holds a second range, 100
        // places further on. Equal widths would not show one range being copied over the other.
        layouts.StoredMinuteColumns[3].Width = 1234;
        layouts.StoredMinuteColumns[103].Width = 777;
        layouts.StoredMinuteColumns[size_t(computed)].AllowEntry = 1;
        layouts.StoredMinuteColumns[size_t(computed + 100)].AllowEntry = 1;
        writeColumnLayouts(source, layouts);
        // Sets the flag directly in the stored rows, so the source surely allows typing whatever
        // writeColumnLayouts wrote for these fields. The zeros expected after the load must then
        // come from the load's own rule.
        source.execute(QStringLiteral("UPDATE MinColsDefinition SET AllowEntry = 1 WHERE HardColumn = ? OR HardColumn = ?"),
                       {computed, computed + 100});
        source.execute(QStringLiteral("DELETE FROM MinColsDefinition WHERE HardColumn = 50"));
        writeNumberOption(source, QStringLiteral("Surlined_PV_Lines"), 3);
        writeNumberOption(source, QStringLiteral("Tra_Gestion_MAB"), 1);
    }
    openTarget();
    ColumnLayouts &layouts = columnLayouts(m_window->estimate());
    // A width given to the target alone. The source has no row 50, so 555 must survive; a load
    // that reset the columns first would lose it.
    layouts.StoredMinuteColumns[50].Width = 555;
    load({LoadGroup::ColumnLayouts});
    EXPECT_EQ(layouts.StoredMinuteColumns[3].Width, 1234);
    EXPECT_EQ(layouts.MinuteColumns[3].Width, 1234) << "the stored minute layout is the one shown";
    EXPECT_EQ(layouts.StoredMinuteColumns[103].Width, 777);
    EXPECT_EQ(layouts.StoredMinuteColumns[size_t(computed)].AllowEntry, 0) << "a computed field takes no typing";
    EXPECT_EQ(layouts.StoredMinuteColumns[size_t(computed + 100)].AllowEntry, 0);
    EXPECT_EQ(layouts.StoredMinuteColumns[50].Width, 555) << "a row the source lacks leaves the column";
    EXPECT_EQ(option("Surlined_PV_Lines"), 3);
    EXPECT_EQ(option("Tra_Gestion_MAB"), 1);

    // A source that never stored its layouts gives its marker colours alone.
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        source.execute(QStringLiteral("DROP TABLE MinColsAttribs"));
        writeNumberOption(source, QStringLiteral("Surlined_PV_Lines"), 4);
        writeNumberOption(source, QStringLiteral("Tra_Gestion_MAB"), 2);
    }
    load({LoadGroup::ColumnLayouts});
    EXPECT_EQ(option("Surlined_PV_Lines"), 4);
    // The source now says 2 but the target keeps the 1 of the first load, whereas
    // Surlined_PV_Lines does move from 3 to 4. Without layouts only the latter option is taken.
    EXPECT_EQ(option("Tra_Gestion_MAB"), 1);
    EXPECT_EQ(layouts.StoredMinuteColumns[3].Width, 1234);
}

// The source's main block starts on another row than the target's, so the test can show that its
// cells are moved and its formulas rewritten to the target's rows, while the columns keep their
// places.
TEST_F(ParameterLoadTest, SpecialColumnsArriveInTheRunningLanguageAndTheMainBlockFollowsTheTargetsRows)
{
    // These texts must be set before the window opens, because the rows of its bill are recognised
    // by them below.
    setMessageForTests(4795, QStringLiteral("MONTANT TOTAL"));
    setMessageForTests(4796, QStringLiteral("MONTANT TOTAL ("));
    setMessageForTests(4804, QStringLiteral("MONTANT TOTAL T.T.C."));
    setMessageForTests(5139, QStringLiteral("OPTIONS & VARIANTES"));
    openTarget();
    sheet::Workbook &bill = m_window->estimate().quotation();
    const int total = int(bill.number(kBillSheet, 1, kBillTotalRowCell));
    // Looks for the heading that ends the main block, at most 19 rows below the total. If it is
    // not found, heading ends at total + 20 and the ASSERT_LT stops the test.
    int heading = total + 1;
    while (heading < total + 20 && !bill.text(kBillSheet, heading, 1).startsWith(msg(5139)))
        ++heading;
    ASSERT_TRUE(bill.text(kBillSheet, total, 2).startsWith(msg(4795))) << bill.text(kBillSheet, total, 2).toStdString();
    ASSERT_LT(heading, total + 20);

    // The colleague's bill: a cost column in French, a column of notes, a
    // sum on its total row, a main block of the same height.
    sheet::Workbook stored;
    stored.insertSheets(1, 2);
    // Puts the stored block on row 10 with the target's own height. If the target had its total on
    // row 40 and its heading on row 46, e would be 16, six rows below s.
    const int s = 10, e = 10 + heading - total;
    // Column 27 is AA. Its "ID:" text in row 2 marks a column with kinds, whereas column 28 has
    // plain "Notes" there, and this decides below which of them is formatted and unlocked.
    stored.setText(kBillSheet, 1, 27, QStringLiteral("FO-PR"));
    stored.setText(kBillSheet, 2, 27, QStringLiteral("ID:01"));
    stored.setNumber(kBillSheet, 3, 27, 5);
    stored.setText(kBillSheet, 1, 28, QStringLiteral("Libre"));
    stored.setText(kBillSheet, 2, 28, QStringLiteral("Notes"));
    stored.setText(kBillSheet, 1, 256, QStringLiteral("FO-PV"));
    stored.setText(kBillSheet, 2, 256, QStringLiteral("ID:02"));
    stored.setText(kBillSheet, s, 2, QStringLiteral("MONTANT TOTAL (EUR)"));
    // Sums from row 3 to the row just above the stored total on row 10. In a target whose total is
    // on row 40, the same formula must end at AA39.
    stored.setFormula(kBillSheet, s, 27, QStringLiteral("SUM(AA3:AA9)"));
    stored.setText(kBillSheet, e, 1, QStringLiteral("OPTIONS & VARIANTES"));
    // A cell well below the block, to show that the rows after it are carried too; it must end up
    // on the last row of the bill.
    stored.setText(kBillSheet, e + 30, 27, QStringLiteral("fin"));
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        source.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 2)"),
                       {bytesOf(stored)});
    }
    // The snapshot is renewed because the insert above changed the source; the one from SetUp
    // would fail the final comparison.
    m_sourceBytes = contentOf(m_source);
    // The question is asked during the load, so its answer has to be queued beforehand.
    m_bed.prompts().queueAnswer(MessageAnswer::Yes); // the cells spread down the bill
    const LoadOutcome outcome = load({LoadGroup::SpecialColumns});
    ASSERT_TRUE(outcome.loaded);
    EXPECT_TRUE(m_bed.prompts().messageTexts().join('|').contains(QStringLiteral("<915>")))
        << m_bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_EQ(bill.text(kBillSheet, 1, 27), msg(2915)) << "the code's caption in the running language";
    EXPECT_EQ(bill.text(kBillSheet, 1, 256), QStringLiteral("FO-PV")) << "the last column keeps its caption";
    EXPECT_EQ(bill.text(kBillSheet, 2, 28), QStringLiteral("Notes"));
    const sheet::CellFormat body = bill.format(kBillSheet, 3, 27);
    EXPECT_EQ(body.numberFormat, QStringLiteral("0.00"));
    EXPECT_FALSE(body.locked);
    EXPECT_TRUE(bill.format(kBillSheet, 3, 28).locked) << "a column without kinds is not formatted";
    EXPECT_TRUE(bill.formula(kBillSheet, total, 27).contains(QStringLiteral("AA3:AA%1").arg(total - 1)))
        << bill.formula(kBillSheet, total, 27).toStdString();
    EXPECT_EQ(bill.text(kBillSheet, bill.lastRow(kBillSheet), 27), QStringLiteral("fin"));
    EXPECT_EQ(contentOf(m_source), m_sourceBytes);
}

// Covers two groups that depend on something besides the source: variables need a sheet in the
// environment workbook to be defined as names, and a discount context needs its project in the
// discount database.
TEST_F(ParameterLoadTest, VariablesBecomeNamesAndADiscountContextIsKeptOnlyWhenTheDiscountsKnowIt)
{
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(m_source);
        // A variable is stored as two options sharing a number, here 00 for the name and for the
        // value, and lands at index 0 of the window's variables.
        writeTextOption(source, QStringLiteral("NameENV00"), QStringLiteral("TAUX_ZONE"));
        writeTextOption(source, QStringLiteral("ValueENV00"), QStringLiteral("1.5"));
        writeTextOption(source, QStringLiteral("String_Discount_Context"), QStringLiteral("chantier nord"));
        writeNumberOption(source, QStringLiteral("Date_Discount_Context"), 46000);
    }
    openTarget();
    EstimateContext &estimate = m_window->estimate();
    load({LoadGroup::Variables});
    EXPECT_EQ(environmentVariables(estimate).EnvVarNames[0], QStringLiteral("TAUX_ZONE"));
    ASSERT_GT(estimate.workbook(1).sheetCount(), 0);
    EXPECT_EQ(estimate.workbook(1).nameDefinition(QStringLiteral("TAUX_ZONE")), QStringLiteral("1.5"))
        << "the variable is a name of the environment workbook";

    // PathTable is shared by the whole program, so it is saved here and put back at the end;
    // otherwise later tests would look for discounts in this test's folder.
    const QStringList folders = PathTable;
    // Pads the table to at least 11 entries, so that index 9 can be assigned even when the table
    // starts empty.
    while (PathTable.size() < 11)
        PathTable << QString();
    // The closing slash matters, since the file name is appended directly to this text further
    // down.
    PathTable[9] = QFileInfo(m_source).absolutePath() + QStringLiteral("/remises/");
    QDir().mkpath(PathTable[9]);
    // The order of the cases counts. The first needs a folder without a database, the second
    // creates the file, and the third reopens it with another project. Without a database the
    // context is dropped silently; with an unknown project it is dropped with message 7372.
    struct Case
    {
        const char *project; // the discounts' project; none: no discount database
        bool kept, told;
    } cases[] = {{nullptr, false, false}, {"AUTRE", false, true}, {"CHANTIER NORD", true, false}};
    for (const Case &c : cases) {
        if (c.project) {
            db::Workspace workspace;
            const QString path = PathTable[9] + QStringLiteral("remises.rem");
            db::Database discounts = QFile::exists(path) ? workspace.openDatabase(path) : workspace.createDatabase(path);
            if (!discounts.hasTable(QStringLiteral("listofprojects"))) {
                db::TableDef projects;
                projects.name = QStringLiteral("listofprojects");
                projects.fields = {db::textField(QStringLiteral("projectname"), 50)};
                projects.indexes = {{QStringLiteral("projectlistindex"), {QStringLiteral("projectname")}, true, true}};
                discounts.createTable(projects);
            }
            // Leaves the case's own project as the only one, so a name from an earlier case cannot
            // make the context known.
            discounts.execute(QStringLiteral("DELETE FROM listofprojects"));
            discounts.execute(QStringLiteral("INSERT INTO listofprojects (projectname) VALUES (?)"),
                              {QString::fromLatin1(c.project)});
        }
        m_bed.prompts().clear();
        load({LoadGroup::DiscountContext});
        // The source holds "chantier nord" in small letters, so the kept case proves both that the
        // match ignores case and that the context arrives in capitals. A dropped context leaves an
        // empty text and a date of 0.
        EXPECT_EQ(text("String_Discount_Context"), c.kept ? QStringLiteral("CHANTIER NORD") : QString()) << c.project;
        EXPECT_EQ(option("Date_Discount_Context"), c.kept ? 46000 : 0) << c.project;
        EXPECT_EQ(m_bed.prompts().messageTexts().join('|').contains(QStringLiteral("<7372>")), c.told) << c.project;
    }
    PathTable = folders;
}

// The same open file gives two answers depending on the slot that asks: 2571 from its own window
// and 2580 from another. The source is open in no window, so it gives 0.
TEST_F(ParameterLoadTest, TheActiveEstimateAndOneOpenElsewhereAreRefused)
{
    openTarget();
    EXPECT_EQ(refusalOfSource(m_target, m_window->QuotationID()), 2571);
    EXPECT_EQ(refusalOfSource(m_target, m_window->QuotationID() + 1), 2580);
    EXPECT_EQ(refusalOfSource(m_source, m_window->QuotationID()), 0);
    // The same file named another way is still the same file.
    EXPECT_EQ(refusalOfSource(QFileInfo(m_target).absolutePath() + QStringLiteral("/./Cible.DEV"),
                              m_window->QuotationID()),
              2571);
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A reader that must not meet the working copies of open estimates (the
// take-back of an owner's copy) reads its private copy in a folder of its
// own: nothing lands in the cache folder, and nothing stays behind.
TEST_F(ParameterLoadTest, ACopyInAFolderOfItsOwnLeavesTheCacheFolderAlone)
{
    const QString archive = QFileInfo(m_source).absolutePath() + QStringLiteral("/Partage.DVZ");
    ASSERT_TRUE(ZipOrUnzipEstimate(m_source, archive, ArchiveMode::ZipCurrentFile));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Listed before any copy is made, so that files already in the cache folder do not count
    // against the copy.
    const QStringList cacheBefore = QDir(cacheFolder()).entryList(QDir::Files);
    // Goes through both ways of making the copy, since the plain file is copied while the archive
    // is unzipped, and either could leave files of its own behind.
    for (const QString &chosen : {m_source, archive}) {
        SCOPED_TRACE(chosen.toStdString());
        // Declared outside the inner scope, so the path is still known once the copy is destroyed
        // and its file can be checked as gone.
        QString path;
        {
            const SourceCopy copy(chosen, folder.path());
            path = copy.path();
            ASSERT_FALSE(path.isEmpty());
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath());
            EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files), cacheBefore);
            // Declared after the copy, so the workspace and database are destroyed before it and
            // no longer hold the file when the copy removes it.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(path, {true, true, {}});
            EXPECT_TRUE(database.hasTable(QStringLiteral("WordProc")));
            database.close();
        }
        EXPECT_FALSE(QFile::exists(path));
        // An empty folder also rules out any side file left by the unzipping or by opening the
        // database, not just the copy itself.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }
    EXPECT_TRUE(QFile::exists(archive)) << "the chosen file stays";
}

} // namespace
} // namespace kz
