/*
 * Builds small estimate databases on disk, runs the real bill build over them and reads the
 * resulting tables and sheets back to compare them with figures worked out by hand. The fixture
 * ties the steps together: estimate() writes an input file and returns its path, build() turns a
 * list of such paths into the bill at m_database, and lines() reads that bill back. The group
 * table and sheet tests open the same bill themselves, so they depend on a build having succeeded
 * first. Messages to the user go through scripted prompts, which lets a test queue answers and
 * count the questions asked. The refusal test stops short of building and checks the texts alone.
 */
#include "bill_of_materials.h"

#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/estimate_lock.h"
#include "common/estimatefile/option_rows.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "platform/db/database.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// These codes are written both as WPRIndex of the task and as TaskIndex of its lines; that shared
// value is what ties a line to its task and so to its internal quantity.
constexpr const char *kWalls = "0101000000000000";
constexpr const char *kSlab = "0102000000000000";

// One row of the Minute table as a test states it. The tests fill it by position and stop at the
// last value they need, so a new member belongs at the end, with a default. The texts are bare
// UTF-8 pointers: a QByteArray behind one must outlive the call to estimate().
struct Line
{
    const char *task;
    int number;
    const char *description;
    double quantity;
    const char *supplier = "";
    const char *family = "";
    // Goes into FreeDouble2. Zero leaves the price unforced: the filter tests expect such a line
    // to drop out of both forced filters.
    double forced = 0;
    // The other totals are derived from this one so that a mixed-up column shows: 10 gives a
    // TotalCost of 20 and a TotalAmountForTime of 30, while TotalTime takes the line's quantity.
    double totalSupply = 0;
};

class BillOfMaterialsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // The folder globals must point into the test folders before the bill's path is asked for
        // below, since that path is built from TempPath.
        TempPath = m_folders.temp();
        DataPath = m_folders.data();
        ProgramPath = m_folders.program();
        SetEstimatesRoot();
        QDir().mkpath(TempPath);
        // No cache folder yet: the build makes it when it needs it.
        m_database = billOfMaterialsDatabasePath();
    }
    // The message table loaded in SetUp is shared by the whole program, so it is emptied again
    // rather than left to whatever test runs next.
    void TearDown() override { clearMessageTableForTests(); }

    // An estimate of two tasks with minutes ("Murs" internal quantity
    // `wallsFactor`, "Dalle" 1) and the total line, then a task after it.
    QString estimate(const QString &name, std::initializer_list<Line> lines, double wallsFactor = 1)
    {
        const QString path = m_folders.data() + name;
        CreateEstimateDatabase(path, true, false, false);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Both tables are emptied so that the tasks, their positions and the line numbers are
        // exactly those inserted below, whatever a new estimate starts with.
        database.execute(QStringLiteral("DELETE * FROM WordProc"));
        database.execute(QStringLiteral("DELETE * FROM Minute"));
        const QString task = QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRIsAMinute, "
                                            "WPRInternalQuantity) VALUES (?, ?, ?, ?, ?)");
        database.execute(task, {QStringLiteral("0100000000000000"), 0, QStringLiteral("Villa"), false, 1.0});
        database.execute(task, {QString::fromLatin1(kWalls), 1, QStringLiteral("Murs"), true, wallsFactor});
        database.execute(task, {QString::fromLatin1(kSlab), 2, QStringLiteral("Dalle"), true, 1.0});
        // The total line stands at position 3 and "Après" at position 4, although the code of
        // "Après" sorts before FF. A build that walked the tasks by code instead of by screen
        // position would wrongly take that task in.
        database.execute(task, {QStringLiteral("FF00000000000000"), 3, QStringLiteral("Total"), false, 1.0});
        database.execute(task, {QStringLiteral("0103000000000000"), 4, QStringLiteral("Après"), true, 1.0});
        for (const char *code : {kWalls, kSlab, "0103000000000000"})
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, 0)"),
                             {QString::fromLatin1(code)});
        // The values follow the column list by position. Reference and SupplyKind are constants;
        // kind 1 is the one that build() gives a name.
        for (const Line &line : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, Supplier, "
                                            "Familly, FreeDouble2, TotalSupply, TotalCost, TotalTime, "
                                            "TotalAmountForTime, Reference, SupplyKind) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                            "?, ?, ?, ?, 'R1', 1)"),
                             {QString::fromLatin1(line.task), line.number, QString::fromUtf8(line.description),
                              line.quantity, QString::fromUtf8(line.supplier), QString::fromUtf8(line.family),
                              line.forced, line.totalSupply, line.totalSupply * 2, line.quantity, line.totalSupply * 3});
        // Closed before the path is handed out, because the tests go on to build from, archive,
        // lock or delete this file.
        database.close();
        return path;
    }

    BillBuildResult build(const QStringList &files, BillLineFilter filter = BillLineFilter::All)
    {
        BillKindNames names;
        // Matches the SupplyKind 1 of the inserted lines. The bill keeps what starts two
        // characters after the first "]": here the bracket is at index 3, so the text from index
        // 5, "Matériaux".
        names.supplyKinds[1] = QStringLiteral("[01] Matériaux");
        return buildBillOfMaterials(files, filter, names, m_database);
    }

    // The lines of the bill in description order: description, quantity,
    // total supply, total cost.
    QList<QStringList> lines(const QString &order = QStringLiteral("Description, Reference"))
    {
        // The text of `order` is appended to the SQL as it is, so it must be a valid ORDER BY
        // list. Two more columns follow the figures: index 4 is the supply kind's text and index 5
        // the estimate's path. The database is local and goes out of scope on return, which
        // matters because a later build replaces the same file.
        QList<QStringList> rows;
        db::Workspace workspace;
        db::Database bill = workspace.openDatabase(m_database);
        bill.readRows(QStringLiteral("SELECT Description, Quantity, TotalSupply, TotalCost, SupplyKindTexts, "
                                     "TextLibelle FROM ReindexTable ORDER BY ") +
                          order,
                      {}, [&rows](const db::RowValues &row) {
                          QStringList values;
                          for (int column = 0; column < 6; ++column)
                              values << row.value(column).toString();
                          rows << values;
                      });
        return rows;
    }

    TestFolders m_folders;
    // Records the messages the build shows and answers them from a queue. A test that builds twice
    // calls clear() in between when it counts the messages of the second build.
    ScopedScriptedPrompts m_prompts;
    QString m_database;
};

// The internal quantity multiplies the quantity and the totals alike. With a factor of 3,
// "Parpaing" goes from 2 to 6, its supply from 10 to 30 and its cost from 20 to 60.
TEST_F(BillOfMaterialsTest, EachLineCountsAsOftenAsItsTaskIsBuilt)
{
    const QString villa = estimate(QStringLiteral("Villa.DEV"), {{kWalls, 1, "Parpaing", 2, "", "", 0, 10},
                                                                {kWalls, 2, "Mortier", 1, "", "", 0, 4},
                                                                {kSlab, 1, "Béton", 3, "", "", 0, 100},
                                                                {"0103000000000000", 1, "Après le total", 1}},
                                   3);
    const BillBuildResult result = build({villa});
    ASSERT_TRUE(result.built) << m_prompts->messageTexts().join('|').toStdString();
    // Four lines go in and three are counted: the one of the task after the total is left out.
    EXPECT_EQ(result.lines, 3);
    const QList<QStringList> rows = lines();
    ASSERT_EQ(rows.size(), 3);
    // Description, quantity, supply, cost: the walls' lines tripled, the
    // slab's as it is, nothing after the total line.
    EXPECT_EQ(rows[0].mid(0, 4), (QStringList{QStringLiteral("Béton"), "3", "100", "200"}));
    EXPECT_EQ(rows[1].mid(0, 4), (QStringList{QStringLiteral("Mortier"), "3", "12", "24"}));
    EXPECT_EQ(rows[2].mid(0, 4), (QStringList{QStringLiteral("Parpaing"), "6", "30", "60"}));
    EXPECT_EQ(rows[2][4], QStringLiteral("Matériaux"));
    // The row names the file the user chose, not the private copy it was read from.
    EXPECT_EQ(rows[2][5], villa);
}

TEST_F(BillOfMaterialsTest, TheFiltersKeepTheLinesAsked)
{
    // A group line is recognised by its family, which holds a text of the message table. Taking it
    // from msg() keeps the test in step with the language file. The byte array is a named variable
    // because the lines keep a pointer into it.
    const QString group = msg(4780);
    const QByteArray groupFamily = group.toUtf8();
    const QString path = estimate(QStringLiteral("Filtres.DEV"),
                                  {{kWalls, 1, "Ordinaire", 1},
                                   {kWalls, 2, "Forcée", 1, "", "", 12.5},
                                   {kWalls, 3, "Marquée", 1, "", "", -98765.4321},
                                   {kWalls, 4, "Groupe forcé", 1, "", groupFamily.constData(), 30},
                                   {kWalls, 5, "Groupe", 1, "", groupFamily.constData(), 0},
                                   {kWalls, 6, "Sans quantité", 0, "", "", 8}});
    // "Sans quantité" has a forced price of 8 and still appears in no case, so the quantity counts
    // before the filter does. "Marquée" has a nonzero FreeDouble2 but is expected under All alone,
    // and "Groupe" falls out of ForcedGroups because its price is 0.
    const struct
    {
        BillLineFilter filter;
        QStringList kept;
    } cases[] = {
        {BillLineFilter::All, {"Forcée", "Groupe", "Groupe forcé", "Marquée", "Ordinaire"}},
        {BillLineFilter::ForcedPrices, {"Forcée", "Groupe forcé"}},
        {BillLineFilter::ForcedGroups, {"Groupe forcé"}},
    };
    for (const auto &c : cases) {
        // The three builds write to the same path, so a row left over from the previous filter
        // would show up here as an extra description.
        ASSERT_TRUE(build({path}, c.filter).built) << int(c.filter);
        QStringList kept;
        for (const QStringList &row : lines())
            kept << row[0];
        EXPECT_EQ(kept, c.kept) << int(c.filter);
    }
    // With every line kept, a marked price stands as the line's selling price.
    ASSERT_TRUE(build({path}).built);
    db::Workspace workspace;
    db::Database bill = workspace.openDatabase(m_database);
    // Starts at 0 so that a query finding no row fails the comparison below.
    double price = 0;
    bill.readRows(QStringLiteral("SELECT PriceSellPerUnit FROM ReindexTable WHERE Description = 'Marquée'"), {},
                  [&price](const db::RowValues &row) { price = row.number(0); });
    EXPECT_DOUBLE_EQ(price, -98765.4321);
}

TEST_F(BillOfMaterialsTest, NotesGoBeforeTheGroupLineTheyStandOver)
{
    const QByteArray note = msg(6314).toUtf8();
    const QByteArray group = msg(4780).toUtf8();
    const QString path = estimate(QStringLiteral("Notes.DEV"),
                                  {{kWalls, 1, "Note un", 0, "", note.constData()},
                                   {kWalls, 2, "Note deux", 0, "", note.constData()},
                                   {kWalls, 3, "Cloisons", 1, "", group.constData()},
                                   {kWalls, 4, "Note perdue", 0, "", note.constData()},
                                   {kWalls, 5, "Vis", 1},
                                   {kWalls, 6, "Plafonds", 1, "", group.constData()}});
    ASSERT_TRUE(build({path}).built);
    QStringList descriptions;
    // Read in the order of the estimate; sorting by description would put "Plafonds" before "Vis".
    for (const QStringList &row : lines(QStringLiteral("TaskIndex, LineNumber")))
        descriptions << row[0];
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("Note un Note deux Cloisons"), "Vis", "Plafonds"}));

    // Twelve notes: the first ten and the last.
    QFile::remove(path);
    std::vector<QByteArray> texts;
    for (int n = 1; n <= 12; ++n)
        texts.push_back("N" + QByteArray::number(n));
    // Created without lines, as the numbered notes are inserted in a loop below. The inner block
    // closes this second connection before the build reads the file.
    const QString many = estimate(QStringLiteral("Notes.DEV"), {});
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(many);
        for (int n = 1; n <= 12; ++n)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, Familly) "
                                            "VALUES (?, ?, ?, 0, ?)"),
                             {QString::fromLatin1(kWalls), n, QString::fromLatin1(texts[size_t(n - 1)]), msg(6314)});
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, Familly) "
                                        "VALUES (?, 13, 'G', 1, ?)"),
                         {QString::fromLatin1(kWalls), msg(4780)});
    }
    ASSERT_TRUE(build({many}).built);
    // N11 is the one left out. Using value() instead of an index makes an empty bill fail the
    // comparison rather than read out of range.
    EXPECT_EQ(lines().value(0).value(0), QStringLiteral("N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 N12 G"));
}

TEST_F(BillOfMaterialsTest, AMinuteWithoutItsFirstLineGivesNothing)
{
    const QString path = estimate(QStringLiteral("Trou.DEV"), {{kWalls, 2, "Sans ligne 1", 4}, {kSlab, 1, "Béton", 1}});
    ASSERT_TRUE(build({path}).built);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0][0], QStringLiteral("Béton"));
    // No line at all: said, and nothing built.
    const QString empty = estimate(QStringLiteral("Vide.DEV"), {{kWalls, 2, "Sans ligne 1", 4}});
    // Drops what the first build may have said, since the check below wants exactly one message.
    m_prompts->clear();
    EXPECT_FALSE(build({empty}).built);
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(3804)});
}

TEST_F(BillOfMaterialsTest, ArchivesAreReadFromPrivateCopiesThatGoAway)
{
    const QString plain = estimate(QStringLiteral("Garage.DEV"), {{kSlab, 1, "Béton", 2}});
    ASSERT_TRUE(ZipOrUnzipEstimate(plain, QString(), ArchiveMode::Beside));
    const QString archive = m_folders.data() + QStringLiteral("Garage.DVZ");
    ASSERT_TRUE(QFile::exists(archive));
    // An open estimate of the same name has its working copy in the cache folder.
    QDir().mkpath(cacheFolder());
    // Has the very name the archive's estimate would unpack to, so a build that extracted into the
    // cache folder under that name would overwrite it. Its content is plain text, not a database,
    // which makes a changed byte easy to detect.
    const QString workingCopy = cacheFolder() + QStringLiteral("Garage.DEV");
    {
        QFile file(workingCopy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's unsaved work");
    }
    // Listed after the working copy is written and before the build, so that a private copy left
    // behind would make the two lists differ.
    const QStringList before = QDir(cacheFolder()).entryList(QDir::Files);
    ASSERT_TRUE(build({archive}).built) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(lines().value(0).value(0), QStringLiteral("Béton"));
    QFile file(workingCopy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's unsaved work"));
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files), before);
}

TEST_F(BillOfMaterialsTest, StaleSellingPricesAreAskedAboutOnce)
{
    const QString first = estimate(QStringLiteral("A.DEV"), {{kSlab, 1, "Béton", 1}});
    const QString second = estimate(QStringLiteral("B.DEV"), {{kSlab, 1, "Sable", 1}});
    const QString third = estimate(QStringLiteral("C.DEV"), {{kSlab, 1, "Gravier", 1}});
    // Two of the three estimates are flagged, so a build asking per file would show two messages
    // instead of one.
    for (const QString &path : {second, third})
        setNumberOptionsOfFile(path, {{QStringLiteral("GPVIsWrong"), -1}});
    // The answer has to be queued before the build, which asks in the middle of its run. One Yes
    // covers both flagged files, and the question names the first of them, B.DEV.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    ASSERT_TRUE(build({first, second, third}).built);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().value(0).contains(second));
    EXPECT_EQ(lines().size(), 3);

    m_prompts->clear();
    // A No stops the build as a whole, including A.DEV, which has nothing stale in it.
    m_prompts->queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(build({first, second}).built);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
}

TEST_F(BillOfMaterialsTest, AnEstimateInUseIsRefusedByName)
{
    const QString open = estimate(QStringLiteral("Ecole.DEV"), {{kSlab, 1, "Béton", 1}});
    const QString locked = estimate(QStringLiteral("Lycee.DEV"), {{kSlab, 1, "Béton", 1}});
    const QString free = estimate(QStringLiteral("Garage.DEV"), {{kSlab, 1, "Béton", 1}});
    // Holds the lock until the end of the test, so the refusals below see the file as in use.
    EstimateFileLock lock;
    ASSERT_TRUE(lock.lock(locked));
    EXPECT_EQ(billListRefusal({}, {}), msg(947));
    // The open file is given in lower case to check the case-blind comparison. The free file comes
    // first in the list, so the refusal has to look past it and name the right one.
    const QString openRefusal = billListRefusal({free, open}, {open.toLower()});
    EXPECT_TRUE(openRefusal.contains(open) && openRefusal.contains(msg(2579))) << openRefusal.toStdString();
    const QString lockRefusal = billListRefusal({free, locked}, {});
    EXPECT_TRUE(lockRefusal.contains(locked) && lockRefusal.contains(msg(9951))) << lockRefusal.toStdString();
    // An open estimate that is not in the list is no reason to refuse.
    EXPECT_EQ(billListRefusal({free}, {open}), QString());
}

TEST_F(BillOfMaterialsTest, GroupsSumTheirLinesUnderTheFirstKey)
{
    // The walls count twice and the slab once. LAFARGE therefore sums to 2 × 2 + 5 = 9 in quantity
    // and 200 × 2 + 400 = 800 in supply, and Weber to 20 and 30.
    const QString path = estimate(QStringLiteral("Villa.DEV"),
                                  {{kWalls, 1, "Béton C25", 2, "LAFARGE", "", 0, 200},
                                   {kWalls, 2, "Parpaing", 10, "Weber", "", 0, 15},
                                   {kSlab, 1, "Béton C30", 5, " LAFARGE ", "", 0, 400},
                                   {kSlab, 2, "Treillis", 3, "lafarge", "", 0, 30}},
                                  2);
    ASSERT_TRUE(build({path}).built);
    db::Workspace workspace;
    db::Database bill = workspace.openDatabase(m_database);
    fillBillGroupTable(bill, 4); // supplier, description
    QList<QStringList> groups;
    bill.readRows(QStringLiteral("SELECT Supplier, Description, Quantity, TotalSupply FROM FirstGroupSupplier "
                                 "ORDER BY Supplier"),
                  {}, [&groups](const db::RowValues &row) {
                      groups << QStringList{row.value(0).toString().trimmed(), row.value(1).toString(),
                                            row.value(2).toString(), row.value(3).toString()};
                  });
    // Leading and trailing blanks fall together; letter case stays apart.
    // A group carries the first line of its key in the order: " LAFARGE "
    // comes before "LAFARGE".
    ASSERT_EQ(groups.size(), 3) << groups.size();
    EXPECT_EQ(groups[0], (QStringList{"LAFARGE", QStringLiteral("Béton C30"), "9", "800"}));
    EXPECT_EQ(groups[1], (QStringList{"lafarge", "Treillis", "3", "30"}));
    EXPECT_EQ(groups[2], (QStringList{"Weber", "Parpaing", "20", "30"}));
    // Asked again under another order, the table stays as it was filled.
    fillBillGroupTable(bill, 1);
    int count = 0;
    bill.readRows(QStringLiteral("SELECT COUNT(*) FROM FirstGroupSupplier"), {},
                  [&count](const db::RowValues &row) { count = row.value(0).toInt(); });
    EXPECT_EQ(count, 3);
}

TEST_F(BillOfMaterialsTest, TheSheetHasHeadingsSubTotalsAndAGrandTotal)
{
    const QString path = estimate(QStringLiteral("Villa.DEV"), {{kWalls, 1, "Béton", 2, "", "", 0, 200},
                                                               {kWalls, 2, "Béton", 1, "", "", 0, 100},
                                                               {kSlab, 1, "Sable", 4, "", "", 0, 40}});
    ASSERT_TRUE(build({path}).built);
    db::Workspace workspace;
    db::Database bill = workspace.openDatabase(m_database);
    std::vector<BillExportColumn> columns;
    for (int n = 0; n < kBillColumns; ++n) {
        const BillGridColumn column = billColumn(n, 0, false, msg(1456), QStringLiteral("€"));
        // The format is left empty so that figures appear as stored, "2" and "200". Visibility is
        // set by hand here rather than taken from the column's own flags, and the same columns
        // serve both views.
        columns.push_back({column.field, column.caption, QString(), n == 2 || n == 5 || n == 11, column.width});
    }
    sheet::Workbook detail;
    billOfMaterialsSheet(bill, 0, false, columns, detail);
    // Kept columns: description, quantity, supply. Row 1 blank, row 2 the captions.
    auto row = [](const sheet::Workbook &book, int r) {
        // Rows and columns count from 1, and the three kept columns close up to 1, 2 and 3 because
        // hidden ones take no place in the sheet.
        return QStringList{book.text(1, r, 1), book.text(1, r, 2), book.text(1, r, 3)};
    };
    EXPECT_EQ(row(detail, 2).value(0), msg(4441));
    // Starts at sheet row 3, below the captions. The sub-totals are 2 + 1 = 3 and 200 + 100 = 300
    // for "Béton"; with the 4 and 40 of "Sable" the grand total on row 13 is 7 and 340.
    const QList<QStringList> expected = {
        {"", "", ""},                // blank
        {"Béton", "", ""},           // heading
        {"Béton", "2", "200"},       {"Béton", "1", "100"}, {msg(6122), "3", "300"},
        {"", "", ""},                // blank
        {"Sable", "", ""},           {"Sable", "4", "40"},  {msg(6122), "4", "40"},
        {"", "", ""},                {msg(6327), "7", "340"},
    };
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(row(detail, r + 3), expected[r]) << r + 3;

    sheet::Workbook grouped;
    // No group table has been filled by the test at this point, so the group view must work on a
    // bill fresh from the build.
    billOfMaterialsSheet(bill, 0, true, columns, grouped);
    // One row per group straight from row 3, without headings or sub-totals, then a blank row and
    // the same grand total as in the detail view.
    const QList<QStringList> groups = {{"Béton", "3", "300"}, {"Sable", "4", "40"}, {"", "", ""}, {msg(6327), "7", "340"}};
    for (int r = 0; r < groups.size(); ++r)
        EXPECT_EQ(row(grouped, r + 3), groups[r]) << r + 3;
}

} // namespace
} // namespace kz
