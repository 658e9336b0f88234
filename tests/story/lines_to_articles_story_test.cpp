// A contractor keeps the prices he works out in his own price list: in the
// minute of "Cloisons" he selects three lines (two priced, one empty) and
// records them into "01 - PRIVE.KZB"; the list then holds two articles and
// the lines know where they belong. A new price of the plaque, recorded
// again, replaces its article once he agrees; recording both lines again,
// he keeps everything as it is. Saved, closed and reopened, the lines still
// name their database. A colleague who may only read the list is refused.

#include "story.h"

#include "common/folders.h"
#include "common/separators.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/db/value.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"
#include "estimating/estimatewindow/lines_to_group_command.h"
#include "estimating/estimatewindow/modification_dialog.h"
#include "common/pricedb/windows/new_database_dialog.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace kz {
namespace {

// Index of the task that receives the minute lines, for "Cloisons" and later for "Charpente". The
// archive queries spell the same digits out inside their SQL, so a change here must be repeated
// there.
constexpr const char *kCloisons = "0101000000000000";

// Fixture shared by the tests below: it builds the files they start from and drives the selection
// and recording steps. The tests call startProgram() first, then prepare the databases and the
// estimate, then open the minute.
class LinesToArticlesStory : public Story
{
protected:
    // Returns the path of a price list without articles, so the counts in the tests start from 0.
    // It also sets PathTable[1], which other steps read later, so it has to run before a test
    // builds a path from that entry.
    QString priceList()
    {
        // The trailing slash matters: file names such as "KZRIGHTS.RGT" and "CHANTIER.KZB" are
        // appended directly to this entry. Index 1 is also what the choosers are given, and the
        // recorded source then reads "01 - PRIVE.KZB".
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable[1]);
        return makeArticleDatabase(PathTable[1], QStringLiteral("PRIVE.KZB"), {});
    }
    QString cloisons()
    {
        const QString path = estimateFile(QStringLiteral("Cloisons.DEV"),
                                          {{"0100000000000000", 0, ""}, {kCloisons, 1, "Cloisons"}}, "u", true);
        // The last two numbers are quantity and price: the plaque has 10 at 12.4, the rail 4 at
        // 3.1. Later checks repeat these values, 12.4 and 3.1 as HardPrice, 10 and 4 as
        // ArticleQuantity.
        addMinuteLines(path, {{kCloisons, 0, "", "", 0, 0},
                              {kCloisons, 1, "Plaque BA13", "BA13", 10, 12.4},
                              {kCloisons, 2, "Rail 48", "R48", 4, 3.1},
                              {kCloisons, 3, "", "", 1, 0}});
        return path;
    }
    static QList<QStringList> rows(const QString &path, const QString &sql) { return databaseRows(path, sql); }
    // Chooses the price list in the chooser the tool opens, then clicks the tool.
    void recordInto(const QString &fileName)
    {
        // The handler is queued before the click, because a modal window holds up the code that
        // opened it until it is closed. Queued afterwards, it would come too late to answer the
        // chooser.
        inNextModalWindow(
            [fileName](QWidget &window) {
                // A cast to a reference throws std::bad_cast when the window is of another type,
                // so a wrong window stops the test instead of being driven blindly.
                auto &chooser = dynamic_cast<GetDataF &>(window);
                chooser.choose(1, fileName);
                chooser.accept();
            },
            "kz::GetDataF");
        click("ID_Enregistrerarticle(s)senbase");
        settle();
    }
    // Selects a block of neighbouring rows by clicking the first heading and then extending to the
    // last. With the plaque in row r and a count of 3, the headings clicked are r and r + 2, which
    // takes in plaque, rail and empty line.
    void selectLines(const QString &from, int count)
    {
        const int first = minuteRowShowing(from);
        ASSERT_GT(first, 0);
        clickRowHeading(first);
        clickRowHeading(first + count - 1, true);
    }
};

// Follows one price list through four recordings: new articles, a replacement he agrees to, an
// update without a question, and a repeat he declines. Each stage relies on the articles and line
// sources left by the one before, so the stages cannot be reordered.
TEST_F(LinesToArticlesStory, SelectedLinesBecomeArticlesAndAReplacementNeedsConsent)
{
    startProgram();
    const QString list = priceList();
    const QString estimatePath = cloisons();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(estimatePath, QStringLiteral("Cloisons")));

    // The empty line is selected on purpose. Beside priced lines it is passed over without a
    // message, while the empty line alone, in a later test, does bring one.
    selectLines(QStringLiteral("Plaque BA13"), 3);
    // Messages pile up in m_prompts, so it is emptied before each step whose messages are
    // compared. Otherwise earlier ones would be counted again.
    m_prompts->clear();
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, Reference, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "BA13", "12.4"}, {"Rail 48", "R48", "3.1"}}));
    // The day as a serial number in text form, to be compared with the ArticleDate of both lines
    // in the saved archive at the end.
    const QString today = QString::number(db::dateSerial(QDate::currentDate()));

    // A new price of the plaque replaces its article once he agrees.
    const int plaque = minuteRowShowing(QStringLiteral("Plaque BA13"));
    typeInto(plaque, columnHeaded(msg(5487)), QStringLiteral("13"));
    // A click on a cell is enough for the recording tool: it takes the line of that cell. Here the
    // plaque goes from 12.4 to 13 and the rail, not selected, keeps 3.1.
    clickCell(plaque, 2);
    m_prompts->clear();
    // The answer has to wait in the queue before the tool runs, since the question comes up while
    // recordInto is still at work.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(3711)}));
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "13"}, {"Rail 48", "3.1"}}));

    // A later price goes back into the article the line came from, without a question.
    typeInto(plaque, columnHeaded(msg(5487)), QStringLiteral("14"));
    clickCell(plaque, 2);
    m_prompts->clear();
    // No chooser handler and no answer are queued here, unlike in recordInto: this tool finds the
    // database through the source the line kept when it was recorded.
    click("ID_Actualiserarticle(s)enbase");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Plaque BA13", "14"}, {"Rail 48", "3.1"}}));

    // Both again: he keeps every article as it is.
    selectLines(QStringLiteral("Plaque BA13"), 2);
    m_prompts->clear();
    int asked = 0;
    // With two articles already present the question comes in a window of its own. Handlers are
    // matched by class name, so this one can be queued ahead of the chooser's, which recordInto
    // adds. The counter lives in the test and outlasts the window.
    inNextModalWindow(
        [&asked](QWidget &window) {
            ++asked;
            window.findChild<QPushButton *>(QStringLiteral("Answer3"))->click();
        },
        "kz::OverWriteArticles");
    recordInto(QStringLiteral("PRIVE.KZB"));
    // One window for two lines: the choice covers both at once. The count of 2 that follows shows
    // that keeping the articles adds no duplicates either.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows(list, QStringLiteral("SELECT count(*) FROM Articles")), (QList<QStringList>{{"2"}}));

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The estimate was opened as Cloisons.DEV, but what was saved is read from Cloisons.DVZ, once
    // its window is closed. Both lines must carry source and date, including the rail, whose
    // article was recorded once and then kept.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Cloisons.DVZ")), QStringLiteral("SELECT LineNumber, DatabaseSource, ArticleDate FROM Minute "
                                                       "WHERE TaskIndex = '0101000000000000' AND LineNumber IN (1, 2) "
                                                       "ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "01 - PRIVE.KZB", today}, {"2", "01 - PRIVE.KZB", today}}));
}

TEST_F(LinesToArticlesStory, TwoLinesWrittenIntoAnOpenPriceListShowInItsBrowserAtOnce)
{
    startProgram();
    // The folder is set up here instead of through priceList(), because this list must already
    // hold an article: "Enduit" shows that the browser has loaded and that recording leaves older
    // articles alone.
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable[1]);
    const QString list = makeArticleDatabase(PathTable[1], QStringLiteral("PRIVE.KZB"),
                                             {{.description = QStringLiteral("Enduit"), .reference = QStringLiteral("E25"),
                                               .price = 9.5}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(cloisons(), QStringLiteral("Cloisons")));

    // The price list stays open beside the minute while he records two lines into it.
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("PRIVE.KZB"));
    ASSERT_GT(browserRowShowing(browser, QStringLiteral("Enduit")), 0);
    // Row 0 means the text is not shown. Checking this beforehand proves that the plaque seen
    // later came from the recording and was not there from the start.
    ASSERT_EQ(browserRowShowing(browser, QStringLiteral("Plaque BA13")), 0);
    // The browser was opened last, so the main window is made active again before its row headings
    // are clicked.
    window().activateWindow();
    selectLines(QStringLiteral("Plaque BA13"), 2);
    m_prompts->clear();
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());

    // Without closing or touching the browser, its grid already shows them.
    EXPECT_TRUE(waitUntil([&browser] {
        return browserRowShowing(browser, QStringLiteral("Plaque BA13")) > 0
               && browserRowShowing(browser, QStringLiteral("Rail 48")) > 0;
    })) << "the browser still shows only what it read when it opened";
    snapshotOf(browser, "price_list_browser_after_recording");
    EXPECT_GT(browserRowShowing(browser, QStringLiteral("Enduit")), 0);
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, HardPrice FROM Articles ORDER BY Description")),
              (QList<QStringList>{{"Enduit", "9.5"}, {"Plaque BA13", "12.4"}, {"Rail 48", "3.1"}}));

    // Closed and opened again, the list holds the same three articles.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    browser.close();
    // Waits until the first browser is really gone, so that the next call opens a new one that
    // reads the file afresh. The old reference is not used after this point.
    ASSERT_TRUE(waitUntil([] { return articleBrowserOn(QStringLiteral("PRIVE.KZB")) == nullptr; }));
    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("PRIVE.KZB"));
    for (const char *description : {"Enduit", "Plaque BA13", "Rail 48"})
        EXPECT_GT(browserRowShowing(again, QString::fromUtf8(description)), 0) << description;
    quitProgram();
}

// Two refusals in one test: first there is nothing to record, then the user lacks the right to
// write. The final count of 0 articles covers both attempts.
TEST_F(LinesToArticlesStory, AReadOnlyColleagueIsRefusedAndEmptyLinesAreSaidSo)
{
    startProgram();
    const QString list = priceList();
    const QString estimatePath = cloisons();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(estimatePath, QStringLiteral("Cloisons")));

    // The empty line alone has nothing to record: no chooser opens.
    clickCell(minuteRowShowing(QStringLiteral("Rail 48")) + 1, 2);
    m_prompts->clear();
    // The tool is clicked directly rather than through recordInto, which would leave a handler
    // waiting for a chooser that does not open.
    click("ID_Enregistrerarticle(s)senbase");
    settle();
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    // Only the beginning is compared, since the message may go on after the text of msg(3900).
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(3900)));

    QFile rights(PathTable[1] + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    // The record starts with the user name padded to 50 characters, so "PAUL" is followed by 46
    // blanks, and Latin-1 keeps each character to one byte. Five entries follow, each two letters
    // and three blanks; moving any of them shifts the columns.
    rights.write(QStringLiteral("PAUL").leftJustified(50).toLatin1() + "RW   RO   RW   RW   RO   ");
    rights.close();
    // Must match the name in the record just written. It is set after the file is closed, so the
    // rights are complete on disk before the tool runs for this user.
    CurrentUser = QStringLiteral("PAUL");
    clickCell(minuteRowShowing(QStringLiteral("Rail 48")), 2);
    m_prompts->clear();
    recordInto(QStringLiteral("PRIVE.KZB"));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(6891)}));
    EXPECT_EQ(rows(list, QStringLiteral("SELECT count(*) FROM Articles")), (QList<QStringList>{{"0"}}));
    // CurrentUser is a global that would carry over into the next test. A failed EXPECT does not
    // leave the test, so this line is still reached after one.
    CurrentUser.clear();
}

TEST_F(LinesToArticlesStory, LinesFromTheListBecomeAGroupThatReplacesTheOneOfTheSameName)
{
    startProgram();
    const QString list = priceList();
    // Has to follow priceList(), which sets the folder. The group to be replaced starts with
    // reference C72, price 40 and one old article, so each of these can be seen to change;
    // "Doublage" must stay as it is.
    const QString groups = makeGroupDatabase(PathTable[1], QStringLiteral("Groupes.GRP"),
                                             {{QStringLiteral("Cloison 72/48"), QStringLiteral("C72"), QStringLiteral("m²"), 40,
                                               {{QStringLiteral("Ancienne plaque")}}},
                                              {QStringLiteral("Doublage"), QStringLiteral("D10")}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(cloisons(), QStringLiteral("Cloisons")));

    // The two priced lines go into the list first: they then name it.
    selectLines(QStringLiteral("Plaque BA13"), 2);
    // Recording first gives the lines their source, which the group's articles repeat further down
    // as path 1 and database "PRIVE.KZB".
    recordInto(QStringLiteral("PRIVE.KZB"));
    ASSERT_EQ(rows(list, QStringLiteral("SELECT count(*) FROM Articles")), (QList<QStringList>{{"2"}}));

    // A cell alone is not a selection of lines.
    clickCell(minuteRowShowing(QStringLiteral("Plaque BA13")), 2);
    m_prompts->clear();
    click("ID_Enregistrerungroupe");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(5407)}));

    selectLines(QStringLiteral("Plaque BA13"), 3);
    m_prompts->clear();
    // Answers are handed out in the order they are queued, so these two must stay in the order in
    // which the questions come.
    m_prompts->queueAnswer(MessageAnswer::Yes); // the empty line is left out
    m_prompts->queueAnswer(MessageAnswer::Yes); // the group of that name is replaced
    inNextModalWindow(
        [](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            chooser.choose(1, QStringLiteral("Groupes.GRP"));
            chooser.accept();
        },
        "kz::GetDataF");
    QStringList listed;
    // The names are collected while the dialog exists and compared after it has closed. The list
    // must be read before OK is pressed, so that it shows the groups as they stood before the
    // replacement.
    inNextModalWindow(
        [&listed](QWidget &window) {
            auto &dialog = dynamic_cast<NewGroup &>(window);
            for (int r = 0; r < dialog.groupList().rowCount(); ++r)
                listed << dialog.groupList().item(r, 0)->text();
            EXPECT_EQ(dialog.nameBox().text(), QStringLiteral("Plaque BA13")) << "proposed from the first line";
            // Typed keys are added to the text already in the box, so the proposed name is cleared
            // first. The price box needs no clearing, as the exact comparison below shows that it
            // started empty.
            dialog.nameBox().clear();
            QTest::keyClicks(&dialog.nameBox(), QStringLiteral("Cloison 72/48"));
            dialog.referenceBox().clear();
            QTest::keyClicks(&dialog.referenceBox(), QStringLiteral("C72B"));
            // Real key strokes let the box filter its input: from "45,5x" the comma becomes the
            // program's decimal separator and the x is dropped. The database then holds 45.5.
            QTest::keyClicks(&dialog.priceBox(), QStringLiteral("45,5x"));
            EXPECT_EQ(dialog.priceBox().text(), QStringLiteral("45") + DecimalSeparator + QStringLiteral("5"));
            pressOk(dialog);
        },
        "kz::NewGroup");
    click("ID_Enregistrerungroupe");
    settle();
    EXPECT_EQ(listed, QStringList({QStringLiteral("Cloison 72/48"), QStringLiteral("Doublage")}))
        << m_prompts->messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().value(1).startsWith(msg(6518) + QStringLiteral(" Cloison 72/48")));
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT GroupName, GroupReference, GroupSellingPrice FROM Groups ORDER BY GroupName")),
              (QList<QStringList>{{"Cloison 72/48", "C72B", "45.5"}, {"Doublage", "D10", "0"}}));
    // The join follows the group's index to its articles. Order starts at 1, the quantities 10 and
    // 4 come from the minute, and the empty line is absent.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT a.ArticleOrder, a.ArticleDescription, a.ArticleQuantity, a.ArticlePath, "
                                          "a.ArticleDatabase FROM ArticlesInGroup a JOIN Groups g "
                                          "ON a.AuxGroupIndex = g.MasterGroupIndex WHERE g.GroupName = 'Cloison 72/48' "
                                          "ORDER BY a.ArticleOrder")),
              (QList<QStringList>{{"1", "Plaque BA13", "10", "1", "PRIVE.KZB"}, {"2", "Rail 48", "4", "1", "PRIVE.KZB"}}));
    // This counts over the whole table without the join, so it would also find rows of the
    // replaced group that were left behind with no group to belong to.
    EXPECT_EQ(rows(groups, QStringLiteral("SELECT count(*) FROM ArticlesInGroup WHERE ArticleDescription = 'Ancienne plaque'")),
              (QList<QStringList>{{"0"}}));
}

// Lines are picked here by a condition instead of a selection, and the database is created along
// the way. The handlers are nested: the outer window queues one for each window it opens itself.
TEST_F(LinesToArticlesStory, TheLinesMeetingConditionsGoIntoANewDatabaseAndNameIt)
{
    startProgram();
    priceList();
    // The new database is expected in the folder of PathTable[1] further down, so this index and
    // the one in that path belong together.
    PathIndex = 1;
    m_prompts->queueFile(cloisons());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    clickTask(QStringLiteral("Cloisons"));

    QString result;
    inNextModalWindow(
        [this, &result](QWidget &window) {
            auto &dialog = dynamic_cast<ModifAuto &>(window);
            // The whole estimate as the target.
            inNextModalWindow([](QWidget &picker) { dynamic_cast<Poste2 &>(picker).choose(); }, "kz::Poste2");
            dialog.button(0).click();
            EXPECT_EQ(dialog.targetBox().text().isEmpty(), false);
            dialog.requestBox().clear();
            // The plaque alone passes: the prices are 12.4, 3.1 and 0, and only 12.4 is above 10.
            // The plaque's quantity of exactly 10 would not meet "> 10", so the result also shows
            // that the price is what gets tested.
            QTest::keyClicks(&dialog.requestBox(), QStringLiteral(" %1 %2 > 10 ;").arg(msg(5979), msg(695)));
            inNextModalWindow(
                [](QWidget &creator) {
                    auto &dialog = dynamic_cast<CreateDataFile &>(creator);
                    // The name is given without an extension; the file is then looked for as
                    // CHANTIER.KZB.
                    dialog.name().setText(QStringLiteral("CHANTIER"));
                    dialog.accept();
                },
                "kz::CreateDataFile");
            // Checks every 20 ms whether the stop button has changed to the text of msg(415), then
            // copies the result before pressing it. It is started ahead of the clicks so that it
            // ticks during the run, and as a child of the dialog it is destroyed with it.
            auto *closer = new QTimer(&dialog);
            QObject::connect(closer, &QTimer::timeout, &dialog, [&result, &dialog] {
                if (dialog.stopButton().isVisible() && dialog.stopButton().text() == msg(415)) {
                    result = dialog.resultText();
                    dialog.stopButton().click();
                }
            });
            closer->start(20);
            dialog.button(5).click();
            dialog.button(8).click();
        },
        "kz::ModifAuto");
    click("ID_Générerbasespécifique");
    settle();
    // An empty result means the timer never saw the run reach its end, so the messages shown so
    // far are printed to explain why.
    EXPECT_FALSE(result.isEmpty()) << m_prompts->messageTexts().join(QLatin1Char('|')).toStdString();
    const QString created = PathTable[1] + QStringLiteral("CHANTIER.KZB");
    ASSERT_TRUE(QFile::exists(created));
    EXPECT_EQ(rows(created, QStringLiteral("SELECT Description, HardPrice FROM Articles")),
              (QList<QStringList>{{"Plaque BA13", "12.4"}}));
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Cloisons.DVZ")),
                          QStringLiteral("SELECT LineNumber, coalesce(DatabaseSource, '') FROM Minute "
                                         "WHERE TaskIndex = '0101000000000000' AND LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "01 - CHANTIER.KZB"}, {"2", ""}, {"3", ""}}));
}


// A carpenter prices his beam in two supply kinds, wood and fittings, and
// shows those kinds as groups of columns: the beam is one row, its fittings
// folded under it. Recorded from that row, the beam's two lines become two
// articles, told apart by "RECORD 001" and "RECORD 002" in the user field,
// which the lines keep; the rafter, not selected, is left alone.
TEST_F(LinesToArticlesStory, TheLinesOfAKindGroupBecomeArticlesOfTheirOwn)
{
    startProgram();
    const QString list = priceList();
    const QString path = estimateFile(QStringLiteral("Charpente.DEV"),
                                      {{"0100000000000000", 0, ""}, {kCloisons, 1, "Charpente"}}, "u", true);
    addMinuteLines(path, {{kCloisons, 0, "", "", 0, 0},
                          {kCloisons, 1, "Poutre 8x20", "P820", 2, 10},
                          {kCloisons, 2, "Poutre 8x20", "P820", 2, 7},
                          {kCloisons, 3, "Chevron", "C63", 4, 3}});
    {
        // The block closes the database before the program opens the same file. Inside it the
        // variable estimateFile hides the helper of that name, so the helper has to be called
        // before.
        db::Workspace workspace;
        db::Database estimateFile = workspace.openDatabase(path);
        for (const auto &[line, kind] : {std::pair{1, 3}, {2, 5}, {3, 3}})
            estimateFile.execute(QStringLiteral("UPDATE Minute SET SupplyKind = ? WHERE LineNumber = ?"), {kind, line});
        estimateFile.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = 'Bois' WHERE LineNumberSupplyKind = 3"));
        estimateFile.execute(
            QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = 'Quincaillerie' WHERE LineNumberSupplyKind = 5"));
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Charpente")));

    // Wood and fittings shown as groups of columns.
    inNextModalWindow([](QWidget &dialog) {
        auto *kinds = dialog.findChild<QListWidget *>(QStringLiteral("supplyKinds"));
        ASSERT_NE(kinds, nullptr);
        for (const QString &kind : {QStringLiteral("03 - Bois"), QStringLiteral("05 - Quincaillerie")}) {
            // The entry is matched by its beginning, and exactly one match is required, so the
            // click on the add button cannot act on the wrong kind.
            const QList<QListWidgetItem *> found = kinds->findItems(kind, Qt::MatchStartsWith);
            ASSERT_EQ(found.size(), 1) << kind.toStdString();
            kinds->setCurrentItem(found.first());
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("addSupplyGroup")), Qt::LeftButton);
        }
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    });
    click("ID_PresMinutes");
    // The minute calculated, the beam's lines fold into one row.
    click("ID_Somme");
    // Both beam lines show the same text, so the search gives the upper one. The next row being
    // hidden proves the fold, without which one click would not stand for two lines.
    const int beam = minuteRowShowing(QStringLiteral("Poutre 8x20"));
    ASSERT_GT(beam, 0);
    ASSERT_TRUE(grid().workbook()->isRowHidden(1, beam + 1)) << "the fittings fold under the beam";
    // The heading is taken from the estimate's own column layout, so the column is found under
    // whatever name it is shown with.
    const int userField = columnHeaded(columnLayouts(estimate()).MinuteColumns[21].ShownFieldName);
    ASSERT_GT(userField, 0);

    clickCell(beam, 2);
    m_prompts->clear();
    recordInto(QStringLiteral("PRIVE.KZB"));
    // The two lines share description and reference, yet no replacement question comes up: the
    // record number in the user field keeps them apart. For the same reason the query sorts by
    // that field.
    EXPECT_EQ(m_prompts->messageTexts(), QStringList());
    EXPECT_EQ(rows(list, QStringLiteral("SELECT Description, UserDefinedField, HardPrice FROM Articles "
                                        "ORDER BY UserDefinedField")),
              (QList<QStringList>{{"Poutre 8x20", "RECORD 001", "10"}, {"Poutre 8x20", "RECORD 002", "7"}}));
    // The rows are looked up again by their text instead of reusing the earlier number, so the
    // check does not depend on rows staying in place during the recording.
    EXPECT_EQ(shown(minuteRowShowing(QStringLiteral("Poutre 8x20")), userField), QStringLiteral("RECORD 001"));
    EXPECT_EQ(shown(minuteRowShowing(QStringLiteral("Chevron")), userField), QString());
    snapshot("kind-groups-recorded");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Charpente.DVZ")),
                          QStringLiteral("SELECT LineNumber, UserDefinedField, DatabaseSource FROM Minute "
                                         "WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "RECORD 001", "01 - PRIVE.KZB"},
                                  {"2", "RECORD 002", "01 - PRIVE.KZB"},
                                  {"3", "", ""}}));
}

} // namespace
} // namespace kz
