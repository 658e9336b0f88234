// The hand-off, the article sheet and the group sheet transfers of the
// maintenance program, over real workbooks and databases.

#include "maintenance/core/article_sheet_transfer.h"
#include "maintenance/core/group_sheet_transfer.h"
#include "maintenance/core/maintenance_start.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/article_browser_core.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/pricedb/exchange_templates.h"
#include "common/pricedb/windows/article_sheet_export.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <gtest/gtest.h>

// Texts shown as texts in the failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kz::maint {
namespace {

namespace acol = exchange::article;
namespace gcol = exchange::group;

// A stop asked once `row` was reached.
class StopAt : public TransferObserver
{
public:
    explicit StopAt(int row = 0) : m_row(row) {}
    void rowReached(int row, int) override { m_reached = row; }
    // Row 0, the default, means no stop at all. The >= keeps the request standing on later rows,
    // even if the exact row was not reported.
    bool stopRequested() override { return m_row != 0 && m_reached >= m_row; }

private:
    int m_row;
    int m_reached = 0;
};

// Reads the result through a workspace of its own, apart from the transfer that wrote it, and as
// text, so that whole rows compare with string lists. A null becomes "<null>" to keep it apart
// from an empty text.
QList<QStringList> selectRows(const QString &path, const QString &sql)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    QList<QStringList> rows;
    database.readRows(sql, {}, [&rows](const db::RowValues &row) {
        QStringList values;
        for (int i = 0; i < row.count(); ++i)
            values << (row.value(i).isNull() ? QStringLiteral("<null>") : row.value(i).toString());
        rows << values;
    });
    return rows;
}

// Writes a hand-off, checks its line count, then feeds the reader a full file, a short one, one
// with overlong codes and none at all. The splash must show just when the program was started
// alone and without arguments.
TEST(MaintenanceHandOff, TheFileIsReadAsTheMainProgramWritesIt)
{
    TestFolders folders;
    MaintenanceHandOff written;
    written.folderIndex = 4;
    // Scattered indexes (1, 3 and 99) are filled and the rest left at their defaults, so a list
    // shifted by a line would show up.
    written.currencyCodes[1] = QStringLiteral("EUR");
    written.masterMoney = QStringLiteral("Euro");
    written.supplyKindNames[3] = QStringLiteral("Matériaux");
    written.labourKindNames[99] = QStringLiteral("Peintre");
    const QString path = folders.temp() + "BaseTemp.Tmp";
    ASSERT_TRUE(writeMaintenanceHandOff(path, written));
    EXPECT_EQ(TestFolders::readLines(path).size(), kMaintenanceHandOffLines);

    // The codes follow the folder line, so currencyCodes[1] comes from the third line: "CH" is
    // padded to "CH " and "GBPS" cut to "GBP". The four-line file counts as started alone although
    // its folder index 2 is read, and the fields checked past its end take "Franc".
    const struct
    {
        const char *what;
        QStringList lines; // empty with `missing`: no file
        bool missing;
        int folder;
        QString currency1, money, supply3, labour99;
        bool alone;
    } cases[] = {
        {"302 lines", maintenanceHandOffLines(written), false, 4, "EUR", "Euro", "Matériaux", "Peintre", false},
        {"short file repeats its last line", {" 2", "EURO", "CH", "Franc"}, false, 2, "CH ", "Franc", "Franc", "Franc",
         true},
        {"four-letter currency cut", QStringList{" 1", "USDX", "GBPS"} << QStringList(299, "x"), false, 1, "GBP", "x",
         "x", "x", false},
        {"started alone", {}, true, 0, "   ", "", "", "", true},
    };
    for (const auto &c : cases) {
        // Each case starts without the file of the case before, so the `missing` one really finds
        // none.
        QFile::remove(path);
        if (!c.missing)
            TestFolders::writeLines(path, c.lines);
        const MaintenanceHandOff read = readMaintenanceHandOff(path);
        EXPECT_EQ(read.folderIndex, c.folder) << c.what;
        EXPECT_EQ(read.currencyCodes[1], c.currency1) << c.what;
        EXPECT_EQ(read.masterMoney, c.money) << c.what;
        EXPECT_EQ(read.supplyKindNames[3], c.supply3) << c.what;
        EXPECT_EQ(read.labourKindNames[99], c.labour99) << c.what;
        EXPECT_EQ(read.startedAlone, c.alone) << c.what;
        EXPECT_EQ(showsSplash(read, {}), c.alone) << c.what;
        EXPECT_FALSE(showsSplash(read, {QStringLiteral("x")})) << c.what;
    }
}

class SheetTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        for (int i = 1; i <= 10; ++i) {
            m_paths << m_folders.data() + QStringLiteral("base%1/").arg(i);
            QDir().mkpath(m_paths.constLast());
        }
        // An empty entry in front makes the list index equal to the folder number written in the
        // sheets: m_paths[3] is base3/, and 10 is the last valid number.
        m_paths.prepend(QString());
    }

    QString newArticleDatabase(const QString &name, bool extended)
    {
        bool failed = false;
        ArticleDatabaseKind kind;
        kind.forcedSellingPrice = true;
        kind.extended = extended;
        CreateArticleDatabase(m_paths[1], name, failed, true, kind, true);
        EXPECT_FALSE(failed);
        return m_paths[1] + name;
    }

    // An article row: description, reference, unit, cost, discount,
    // currency, supply kind, time, labour kind, forced price.
    void articleRow(sheet::Workbook &book, int row, const QString &description, const QString &reference,
                    double discount = 10, const QString &currency = QStringLiteral("eur"), double supply = 1,
                    double forced = 0)
    {
        // The default arguments make a row that passes, so a test changes just the value it wants
        // refused or altered. The status column is left alone: a status found there later was not
        // put there by this helper.
        book.setText(1, row, acol::kDescription, description);
        book.setText(1, row, acol::kReference, reference);
        book.setText(1, row, acol::kUnit, QStringLiteral("m2"));
        book.setNumber(1, row, acol::kCostPrice, 12.5);
        book.setNumber(1, row, acol::kDiscount, discount);
        book.setText(1, row, acol::kCurrency, currency);
        book.setNumber(1, row, acol::kSupplyKind, supply);
        book.setNumber(1, row, acol::kLabourTime, 0.5);
        book.setNumber(1, row, acol::kLabourKind, 2);
        book.setNumber(1, row, acol::kForcedPrice, forced);
    }

    QString status(const sheet::Workbook &book, int row, int column = acol::kStatus) const
    {
        return book.text(1, row, column);
    }

    TestFolders m_folders;
    QStringList m_paths;
    ScopedScriptedPrompts m_prompts;
};

// One transfer covers rows 5 to 17, each with a case of its own. Rows 6, 8, 10, 12 and 17 are
// refused, 14 is skipped and 15 updates the article of row 5, so six articles remain. The
// statuses, the stored rows and the values written back into the sheet are checked in turn.
TEST_F(SheetTransfer, ArticleRowsAreCheckedWrittenAndMarked)
{
    sheet::Workbook book;
    makeArticleSheetTemplate(book);
    book.clearRange(1, sheet::Area{7, 1, 7, 1}, sheet::ClearKind::All);
    const QString longText(300, QLatin1Char('d'));
    articleRow(book, 5, "Brique", "B1");                             // passes, currency in upper case
    articleRow(book, 6, "Tuile", "T1", 100);                          // discount 100
    // With row 6 this brackets the limit on the discount: 99.99 passes, 100 is refused.
    articleRow(book, 7, "Sable", "S1", 99.99);                        // passes
    articleRow(book, 8, "Ciment", "C1", 10, "EURO");                  // four letters
    articleRow(book, 9, "Chaux", "CH1", 10, "eur", 1, -1);            // forced -1 passes
    articleRow(book, 10, "Plâtre", "P1", 10, "eur", 1, -2);           // forced -2
    articleRow(book, 11, longText, "L1");                             // cut to 254
    articleRow(book, 12, "Bois", "W1", 10, "eur", 100);               // supply kind 100
    articleRow(book, 13, "Vis", "V1", 10, "eur", 2.5);                // halves to the even neighbour
    book.setNumber(1, 14, acol::kCostPrice, 3);                       // numbers only: skipped
    // The discount differs from row 5, 20 against 10, to show which row the article ends with. The
    // row gets a status, 3707, although it is written.
    articleRow(book, 15, "Brique", "B1", 20);                          // same keys as row 5: updates it
    // Above what is kept: the article ends with 5. articleRow does not touch this column, so the
    // value survives the next call.
    book.setNumber(1, 16, acol::kCoeffMT, 7);
    articleRow(book, 16, "Isolant", "I1");
    book.setText(1, 16, acol::kComment, QString(260, QLatin1Char('c')));
    book.setText(1, 17, acol::kDescription, QStringLiteral("Enduit"));
    book.setText(1, 17, acol::kCurrency, QStringLiteral("EUR"));
    book.setText(1, 17, acol::kCostPrice, QStringLiteral("abc"));     // unreadable cost
    // Row 4 holds the headings. That of the first extended column becomes the field's name, with
    // double quotes turned into single ones and the line break into "-".
    book.setText(1, 4, acol::kFirstExtended, QStringLiteral("Poids \"net\"\nkg"));
    book.setText(2, 6, acol::kFamilyText, QStringLiteral("Maçonnerie"));
    book.setText(2, 6, acol::kFamilyCode, QStringLiteral("MA"));
    // The code MA again, with another text and a mark: the first row wins, so the stored family
    // keeps "Maçonnerie" and MarkerField 0.
    book.setText(2, 7, acol::kFamilyText, QStringLiteral("Encore"));
    book.setText(2, 7, acol::kFamilyCode, QStringLiteral("MA"));
    book.setText(2, 7, acol::kTreeMarkColumn, QStringLiteral("X"));

    ArticleTransfer transfer;
    transfer.targetPath = newArticleDatabase("Tarif.KZB", true);
    transfer.createdExtended = true;
    transfer.buildFamilyTable = true;
    StopAt none;
    const TransferOutcome outcome = transferArticleSheet(book, transfer, none);
    ASSERT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.refusedRows);

    const struct
    {
        int row;
        int message; // 0: no status
    } statuses[] = {{5, 0}, {6, 5760}, {7, 0}, {8, 4765}, {9, 0}, {10, 5526}, {11, 0}, {12, 6449},
                    {13, 0}, {14, 0}, {15, 3707}, {16, 0}, {17, 5484}};
    for (const auto &s : statuses)
        EXPECT_EQ(status(book, s.row), s.message ? msg(s.message) : QString()) << "row " << s.row;

    const QList<QStringList> rows = selectRows(
        transfer.targetPath, "SELECT Description, Currencies, PriceOff, SupplyKind, SellingPriceForced, CoeffMT, "
                             "length(Comment) FROM Articles ORDER BY Reference");
    // In order of reference: B1, CH1, I1, L1, S1, V1, which fixes the indexes used below.
    ASSERT_EQ(rows.size(), 6);
    // 20 is the discount of row 15; row 5 had 10. The empty comment cell is stored as null, not as
    // an empty text.
    EXPECT_EQ(rows[0], (QStringList{"Brique", "EUR", "20", "1", "0", "0", "<null>"}));
    EXPECT_EQ(rows[1][4], "-1");                     // Chaux
    EXPECT_EQ(rows[2], (QStringList{"Isolant", "EUR", "10", "1", "0", "5", "250"}));
    EXPECT_EQ(rows[3][0].size(), 254);               // the long description
    EXPECT_EQ(rows[4][0], "Sable");
    EXPECT_EQ(rows[5][3], "2");                      // Vis: 2.5 gives 2
    // Corrected values go back into the sheet as well, so that it agrees with the database: 7
    // became 5, and the 260 characters became 250.
    EXPECT_EQ(book.number(1, 16, acol::kCoeffMT), 5);
    EXPECT_EQ(book.text(1, 16, acol::kComment).size(), 250);
    EXPECT_EQ(selectRows(transfer.targetPath, "SELECT FieldName FROM XtendedFields WHERE FieldPosition = 28"),
              (QList<QStringList>{{"Poids 'net'-kg"}}));
    // ADDEDFORHANDLING stands in the table without having come from the sheet, with an empty text
    // and marker 1.
    EXPECT_EQ(selectRows(transfer.targetPath, "SELECT FamilyValue, FamilyText, MarkerField FROM TreeTable ORDER BY 1"),
              (QList<QStringList>{{"ADDEDFORHANDLING", "", "1"}, {"MA", "Maçonnerie", "0"}}));
}

// Rows 5 to 24 are offered and the stop comes at row 10. That row is already written when the stop
// is tested, so rows 5 to 10 make six articles. The family table is still built: its two rows are
// F and the ADDEDFORHANDLING seen in the test before.
TEST_F(SheetTransfer, AStopAfterRowTenKeepsTheRowsWrittenAndStillBuildsTheFamilies)
{
    sheet::Workbook book;
    makeArticleSheetTemplate(book);
    for (int row = 5; row < 25; ++row)
        articleRow(book, row, QStringLiteral("Article %1").arg(row), QStringLiteral("R%1").arg(row));
    book.setText(2, 6, acol::kFamilyText, QStringLiteral("Famille"));
    book.setText(2, 6, acol::kFamilyCode, QStringLiteral("F"));
    ArticleTransfer transfer;
    transfer.targetPath = newArticleDatabase("Stop.KZB", false);
    transfer.buildFamilyTable = true;
    StopAt stop(10);
    const TransferOutcome outcome = transferArticleSheet(book, transfer, stop);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.rowsWritten, 6);
    EXPECT_EQ(selectRows(transfer.targetPath, "SELECT count(*) FROM Articles"), (QList<QStringList>{{"6"}}));
    EXPECT_EQ(selectRows(transfer.targetPath, "SELECT count(*) FROM TreeTable"), (QList<QStringList>{{"2"}}));
}

TEST_F(SheetTransfer, AGroupDatabaseAsArticleTargetIsRefusedWithoutWriting)
{
    sheet::Workbook book;
    makeArticleSheetTemplate(book);
    articleRow(book, 5, "Brique", "B1");
    bool failed = false;
    CreateGroupDatabase(m_paths[1], "Groupes.GRP", failed, true, false);
    ArticleTransfer transfer;
    transfer.targetPath = m_paths[1] + "Groupes.GRP";
    StopAt none;
    EXPECT_FALSE(transferArticleSheet(book, transfer, none).opened);
    EXPECT_EQ(status(book, 5), QString());
}

// A round trip: three articles are exported to a sheet, transferred into a new database, and both
// databases answer the same query. A queried column lost, rounded or shifted on the way out or
// back shows as a difference.
TEST_F(SheetTransfer, AnArticleDatabaseExportedByTheMainProgramTransfersBackEqual)
{
    ArticleDatabaseKind kind;
    kind.forcedSellingPrice = true;
    kind.extended = true;
    const QString source = makeArticleDatabase(m_paths[1], "Source.KZB",
                                               {{"Brique rouge", "B1", "MA", "U1", "Fourn", 12.5, "m2"},
                                                {"Tuile", "T1", "CO", "", "Fourn", 3, "u"},
                                                {"Sable fin", "S1", "", "", "", 40, "t"}},
                                               kind);
    // These values are spread over the three articles, so that a mix-up between rows would show as
    // well as a lost field.
    setArticleField(source, "Tuile", "PriceOff", 15.5);
    setArticleField(source, "Tuile", "SellingPriceForced", 9.75);
    setArticleField(source, "Sable fin", "Extended03", 2.25);
    setArticleField(source, "Sable fin", "Comment", "Livré en big bag");
    setArticleField(source, "Brique rouge", "CoeffMT", 1.5);
    ArticleBrowserCore core;
    ASSERT_TRUE(core.open(source, 1));
    sheet::Workbook book;
    makeArticleSheetTemplate(book);
    fillArticleSheet(book, core, 0, nullptr);
    core.close();

    ArticleTransfer transfer;
    transfer.targetPath = newArticleDatabase("Retour.KZB", true);
    transfer.createdExtended = true;
    StopAt none;
    const TransferOutcome outcome = transferArticleSheet(book, transfer, none);
    EXPECT_FALSE(outcome.refusedRows);
    const char *sql = "SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
                      "SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, SellingPriceForced, CoeffMT, CoeffWF, "
                      "Comment, Extended03 FROM Articles ORDER BY Description";
    const QList<QStringList> before = selectRows(source, sql);
    // Without this check, two empty results would compare equal.
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(selectRows(transfer.targetPath, sql), before);
}

// One sheet holds two good groups, a repeated one and lines that fail in different ways. A line of
// an accepted group that cannot be resolved is not dropped: it is stored as an error line in its
// place, and the reason goes to the sheet's status.
TEST_F(SheetTransfer, GroupRowsAreResolvedAndRefusedLinesKeptAsErrorLines)
{
    makeArticleDatabase(m_paths[1], "Tarifs maison.KZB",
                        {{"Brique", "B1", "MA", "", "Fourn", 1}, {"Tuile", "t1", "CO", "", "Fourn", 2}});
    // Both copies hold W1, so the description tells which one was used. The marks read as month
    // and year: 03/01 is later than 12/99 although it is the smaller number, so "Récent" must win.
    makeArticleDatabase(m_paths[2], "Web [1299].KZB", {{"Ancien", "W1", "", "", "", 1}});
    makeArticleDatabase(m_paths[2], "Web [0301].KZB", {{"Récent", "W1", "", "", "", 1}});
    bool failed = false;
    CreateGroupDatabase(m_paths[3], "Ouvrages.GRP", failed, true, false);
    const QString target = m_paths[3] + "Ouvrages.GRP";

    sheet::Workbook book;
    makeGroupSheetTemplate(book);
    book.clearRange(1, sheet::Area{7, 1, 7, 1}, sheet::ClearKind::All);
    // The quantity is simply the row number. With the flag "X" a line is stored with an empty
    // ArticleFutureUse; row 9, with an empty flag, gets "N".
    auto line = [&book](int row, const QString &reference, const QString &database, const QString &folder,
                        const QString &flag = QStringLiteral("X")) {
        book.setText(1, row, gcol::kLineReference, reference);
        book.setNumber(1, row, gcol::kQuantity, row);
        book.setText(1, row, gcol::kDatabase, database);
        book.setText(1, row, gcol::kFolder, folder);
        book.setText(1, row, gcol::kNormalLine, flag);
    };
    line(5, "B1", "Tarifs maison", "1");                   // above every group: skipped
    // A name opens a group, and the same row may carry the group's first line. Double quotes
    // become single ones in the sheet and in the database alike.
    book.setText(1, 6, gcol::kName, QStringLiteral("Mur \"plein\""));
    book.setText(1, 6, gcol::kReference, QStringLiteral("G1"));
    book.setNumber(1, 6, gcol::kPrice, 99);
    line(6, "T1", "Tarifs maison", "1");                   // found whatever the case
    line(7, "Absent", "Tarifs maison", "1");               // 5729
    line(8, "", "", "0");                                  // two error lines, 1227
    line(9, "W1", "Web [~WEB]", "2", "");                  // newest dated copy, line "N"
    // Points to the target itself, in folder 3, and to the group that row 15 opens. The reference
    // must therefore be resolved against the whole sheet, not just the rows above.
    line(10, "G2", "Ouvrages.GRP", "3");                   // sub-group defined below
    line(11, "X", "../Tarifs maison", "1");                // a path in a name
    line(12, "B1", "Manquante", "1");                      // 1225
    // Equal to the first group once trimmed, with its quotes replaced and case ignored, hence the
    // refusal. The lines of rows 13 and 14 go with it, until row 15 opens a new group.
    book.setText(1, 13, gcol::kName, QStringLiteral(" mur 'PLEIN' "));
    line(13, "B1", "Tarifs maison", "1");                  // 6519, its line and the next skipped
    line(14, "B1", "Tarifs maison", "1");
    book.setText(1, 15, gcol::kName, QStringLiteral("Cloison"));
    book.setText(1, 15, gcol::kReference, QStringLiteral("G2"));
    // The folder numbers end at 10, so 11 is refused and the error line is stored with folder 0.
    line(15, "B1", "Tarifs maison", "11");                 // folder out of range
    book.setText(2, 6, gcol::kTreeName, QStringLiteral("Murs"));
    book.setText(2, 6, gcol::kTreeReference, QStringLiteral("M"));
    book.setText(2, 7, gcol::kTreeName, QStringLiteral("Sans référence"));

    GroupTransfer transfer;
    transfer.targetPath = target;
    transfer.folders = m_paths;
    StopAt none;
    const TransferOutcome outcome = transferGroupSheet(book, transfer, none);
    ASSERT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.refusedRows);
    const struct
    {
        int row;
        QString status;
    } statuses[] = {{5, ""}, {6, "Ok"}, {7, msg(5729)}, {8, msg(1227)}, {9, "Ok"}, {10, "Ok"},
                    {12, msg(1225)}, {13, msg(6519)}, {14, ""}, {15, msg(4617)}};
    for (const auto &s : statuses)
        EXPECT_EQ(status(book, s.row, gcol::kStatus), s.status) << "row " << s.row;
    EXPECT_TRUE(status(book, 11, gcol::kStatus).contains("../Tarifs maison"));
    EXPECT_EQ(book.text(2, 6, gcol::kTreeStatus), "Ok");
    EXPECT_EQ(book.text(2, 7, gcol::kTreeStatus), msg(6583));
    EXPECT_EQ(book.text(1, 6, gcol::kName), "Mur 'plein'");

    // Numbers start at 1001 in an empty database. The refused group uses none up, so "Cloison"
    // gets 1002; without a price in the sheet it is stored with 0.
    EXPECT_EQ(selectRows(target, "SELECT GroupName, GroupReference, MasterGroupIndex, GroupSellingPrice FROM Groups "
                                 "ORDER BY MasterGroupIndex"),
              (QList<QStringList>{{"Mur 'plein'", "G1", "1001", "99"}, {"Cloison", "G2", "1002", "0"}}));
    const QList<QStringList> lines = selectRows(
        target, "SELECT AuxGroupIndex, ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, "
                "ArticlePath, ArticleDatabase, ArticleFutureUse FROM ArticlesInGroup ORDER BY AuxGroupIndex, ArticleOrder");
    // Rows 6 and 7 give one line each, row 8 two, rows 9 to 12 one each: eight lines, numbered 1
    // to 8 in group 1001, error lines included. Row 15 adds the ninth, numbered from 1 again.
    ASSERT_EQ(lines.size(), 9);
    // The article found supplies the description, reference and family, thus "t1" and not the
    // sheet's "T1"; the database name gains its extension.
    EXPECT_EQ(lines[0], (QStringList{"1001", "1", "Tuile", "t1", "CO", "1", "Tarifs maison.KZB", ""}));
    EXPECT_EQ(lines[1], (QStringList{"1001", "2", msg(5729), "Absent", "ERROR!", "1", "Tarifs maison.KZB", ""}));
    EXPECT_EQ(lines[2][4], "ERROR!");
    EXPECT_EQ(lines[2][5], "0");
    EXPECT_EQ(lines[3][4], "ERROR!");
    EXPECT_EQ(lines[3][2], msg(1227));
    EXPECT_EQ(lines[4], (QStringList{"1001", "5", "Récent", "W1", "", "2", "Web [0301].KZB", "N"}));
    EXPECT_EQ(lines[5], (QStringList{"1001", "6", "Cloison", "G2", msg(3054), "3", "Ouvrages.GRP", ""}));
    EXPECT_EQ(lines[6][4], "ERROR!");
    EXPECT_EQ(lines[7][2], msg(1225));
    EXPECT_EQ(lines[8][0], "1002");
    EXPECT_EQ(lines[8][1], "1");
    EXPECT_EQ(lines[8][5], "0");
}

// Both passes share one database and their order matters: the first puts group 1001 into it, and
// the second, which appends, must find it there and number its own group 1004, three above the
// highest.
TEST_F(SheetTransfer, GroupsAddedToAnExistingDatabaseFollowItsHighestNumber)
{
    bool failed = false;
    CreateGroupDatabase(m_paths[1], "Base.GRP", failed, true, false);
    const QString target = m_paths[1] + "Base.GRP";
    for (const auto &[append, first] : {std::pair{false, 1001}, std::pair{true, 1004}}) {
        sheet::Workbook book;
        makeGroupSheetTemplate(book);
        book.setText(1, 5, gcol::kName, QStringLiteral("Groupe %1").arg(first));
        GroupTransfer transfer;
        transfer.targetPath = target;
        transfer.appendToExisting = append;
        transfer.folders = m_paths;
        StopAt none;
        transferGroupSheet(book, transfer, none);
        EXPECT_EQ(selectRows(target, "SELECT max(MasterGroupIndex) FROM Groups"),
                  (QList<QStringList>{{QString::number(first)}}));
    }
}

} // namespace
} // namespace kz::maint
