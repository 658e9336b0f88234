// A contractor's priced estimate of three tasks: he switches to the
// nomenclature and finds every line listed by supplier, a sub-total per
// supplier and a grand total equal to the estimate's cost. He orders it by
// family, merges identical articles, goes back to suppliers, pastes a
// supplier down lines of the Supplier column and types a new unit price into
// the nomenclature: the minute and the estimate's totals follow. Saved,
// closed and opened again, the nomenclature shows the same groups.

#include "story.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/workbook_files.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/orientation_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/nomenclature/nomenclature_refresh.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "estimating/startup/main_command_bar.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kz;

namespace {

constexpr const char *kFondations = "0101010000000000";
constexpr const char *kMurs = "0101020000000000";
constexpr const char *kToiture = "0102000000000000";

class NomenclatureStory : public Story
{
protected:
    // Three tasks, eight lines from four suppliers; "Brique" of the same
    // supplier and price in two tasks.
    QString contractorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Chantier.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {kFondations, 2, "Fondations"},
                                           {kMurs, 3, "Murs"},
                                           {kToiture, 4, "Toiture"}});
        addMinuteLines(path, {{kFondations, 0, "", "", 0, 0},
                              {kFondations, 1, "Béton C25", "BET25", 10, 90},
                              {kFondations, 2, "Acier HA", "HA10", 100, 1.2},
                              {kFondations, 3, "Brique", "BR20", 50, 2},
                              {kMurs, 0, "", "", 0, 0},
                              {kMurs, 1, "Brique", "BR20", 200, 2},
                              {kMurs, 2, "Mortier", "MOR", 20, 6},
                              {kToiture, 0, "", "", 0, 0},
                              {kToiture, 1, "Tuile", "TU", 300, 1.5},
                              {kToiture, 2, "Liteau", "LI", 80, 0.5},
                              {kToiture, 3, "Fixations", "FX", 4, 12}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const struct { const char *description, *supplier, *family; } articles[] = {
            {"Béton C25", "Béton Est", "Béton"}, {"Acier HA", "Aciers Martin", "Acier"},
            {"Brique", "Terres cuites", "Maçonnerie"}, {"Mortier", "Béton Est", "Maçonnerie"},
            {"Tuile", "Terres cuites", "Couverture"}, {"Liteau", "Bois du Nord", "Couverture"},
            {"Fixations", "Aciers Martin", "Couverture"},
        };
        for (const auto &a : articles)
            database.execute(QStringLiteral("UPDATE Minute SET Supplier = ?, Familly = ? WHERE Description = ?"),
                             {QString::fromUtf8(a.supplier), QString::fromUtf8(a.family),
                              QString::fromUtf8(a.description)});
        database.close();
        return path;
    }

    const sheet::Workbook &book() { return *grid().workbook(); }
    int column(int message) { return columnHeaded(msg(message)); }
    double amount(int row, int message) { return book().number(kMinuteSheet, row, column(message)); }

    // The rows the user sees whose description starts with `text`.
    std::vector<int> rowsShowing(const QString &text, bool startsWith = false)
    {
        std::vector<int> rows;
        const int description = column(4441);
        for (int row = 1; row <= book().maxRow(kMinuteSheet); ++row) {
            if (book().isRowHidden(kMinuteSheet, row))
                continue;
            const QString shownText = book().text(kMinuteSheet, row, description);
            if (startsWith ? shownText.startsWith(text) : shownText == text)
                rows.push_back(row);
        }
        return rows;
    }
    // The groups' sub-totals ("Total Fournisseur ..."), not the runs' nor the grand total.
    std::vector<int> subTotalRows()
    {
        std::vector<int> rows;
        for (int row : rowsShowing(msg(6316) + QLatin1Char(' '), true)) {
            const QString text = book().text(kMinuteSheet, row, column(4441));
            if (text != msg(6124) && text != msg(6327))
                rows.push_back(row);
        }
        return rows;
    }
    int grandTotalRow()
    {
        const std::vector<int> rows = rowsShowing(msg(6327));
        return rows.size() == 1 ? rows.front() : 0;
    }
    QStringList subTotalTexts()
    {
        QStringList texts;
        for (int row : subTotalRows())
            texts << book().text(kMinuteSheet, row, column(4441));
        return texts;
    }
    // The estimate's cost as the task manager shows it.
    double estimateCost()
    {
        const View was = window().TheWhereAmI();
        click("ID_Gestionnairedeposte");
        const double cost = pricesShown(QString()).value(0).toDouble();
        if (was == View::N)
            click("ID_Nomenclatures");
        return cost;
    }
    // Opens the list of the branch tool and picks the task `label` in the tree's chooser.
    void pickBranch(const QString &label)
    {
        inNextModalWindow([label](QWidget &dialog) {
            // A task's node reads its label, then its description in brackets;
            // the whole estimate is the root, the first node.
            auto *tree = dialog.findChild<QTreeWidget *>();
            const QList<QTreeWidgetItem *> found =
                !tree                 ? QList<QTreeWidgetItem *>()
                : label == msg(6363) ? QList<QTreeWidgetItem *>{tree->topLevelItem(0)}
                                     : tree->findItems(label + QStringLiteral(" ["), Qt::MatchStartsWith | Qt::MatchRecursive);
            if (!found.isEmpty())
                tree->setCurrentItem(found.front());
            static_cast<QDialog &>(dialog).accept();
        });
        program().commandBar().bar().notifyComboDropDown(QStringLiteral("ID_SelectTheTree"));
        QCoreApplication::processEvents();
    }
    // What the deferred rebuild does once the bar's tool was used.
    void rebuilt() { ASSERT_TRUE(waitForWindow()); }
};

} // namespace

TEST_F(NomenclatureStory, TheNomenclatureGroupsEveryLineAndFollowsWhatTheUserChangesInIt)
{
    startProgram();
    const QString path = contractorsEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePR");
    const double cost = pricesShown(QString()).value(0).toDouble();
    // 900 + 120 + 100 + 400 + 120 + 450 + 40 + 48
    ASSERT_DOUBLE_EQ(cost, 2178);

    // By supplier, a sub-total for each and the estimate's cost at the bottom.
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    EXPECT_EQ(WindowsDisabled, 0) << "the rebuild gives the windows back";
    snapshot("1-nomenclature-by-supplier");
    ASSERT_GT(column(4441), 0);
    ASSERT_GT(column(1846), 0) << "the cost column is shown";
    EXPECT_EQ(subTotalTexts(),
              QStringList({QStringLiteral("Total Fournisseur Aciers Martin"), QStringLiteral("Total Fournisseur Béton Est"),
                           QStringLiteral("Total Fournisseur Bois du Nord"), QStringLiteral("Total Fournisseur Terres cuites")}))
        << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_GT(grandTotalRow(), 0);
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost);
    double groups = 0;
    for (int row : subTotalRows())
        groups += amount(row, 1846);
    EXPECT_DOUBLE_EQ(groups, cost);
    EXPECT_EQ(rowsShowing(QStringLiteral("Brique")).size(), 2u) << "every line is listed";

    // By family, then identical articles merged on one row.
    choose("ID_KeyOne", 1);
    rebuilt();
    EXPECT_EQ(subTotalTexts().size(), 4) << subTotalTexts().join('|').toStdString();
    EXPECT_TRUE(subTotalTexts().value(0).endsWith(QStringLiteral("Acier"))) << subTotalTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost);
    choose("ID_GroupedStatus", 1);
    rebuilt();
    snapshot("2-nomenclature-by-family-merged");
    const std::vector<int> bricks = rowsShowing(QStringLiteral("Brique"));
    ASSERT_EQ(bricks.size(), 1u) << "identical articles on one row";
    EXPECT_DOUBLE_EQ(amount(bricks.front(), 5546), 250);
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost);

    // One branch of the tree only, then the whole estimate again.
    pickBranch(QStringLiteral("Gros oeuvre"));
    rebuilt();
    EXPECT_TRUE(rowsShowing(QStringLiteral("Tuile")).empty()) << "the roof is outside the branch";
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost - 538);
    EXPECT_TRUE(toolText("ID_SelectTheTree").startsWith(msg(5353) + QStringLiteral(" Gros oeuvre [")))
        << toolText("ID_SelectTheTree").toStdString();
    pickBranch(msg(6363));
    rebuilt();
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost);
    EXPECT_EQ(toolText("ID_SelectTheTree"), msg(2177)) << "the root is the whole estimate";

    // Back to every line by supplier.
    choose("ID_GroupedStatus", 0);
    choose("ID_KeyOne", 0);
    rebuilt();
    ASSERT_EQ(rowsShowing(QStringLiteral("Brique")).size(), 2u);

    // A supplier copied from one cell and pasted down the lines of "Aciers Martin".
    const int supplier = column(2756);
    ASSERT_GT(supplier, 0);
    const int tuile = rowsShowing(QStringLiteral("Tuile")).at(0);
    clickCell(tuile, supplier);
    click("ID_Copy");
    const int steel = rowsShowing(QStringLiteral("Acier HA")).at(0);
    const int fixings = rowsShowing(QStringLiteral("Fixations")).at(0);
    clickCell(steel, supplier);
    clickCell(fixings, supplier, true);
    click("ID_Paste");
    rebuilt();
    EXPECT_EQ(subTotalTexts().size(), 3) << subTotalTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost) << "a supplier changes no amount";

    // A new unit price typed into the nomenclature goes through the minute.
    const int price = column(5487);
    clickCell(rowsShowing(QStringLiteral("Tuile")).at(0), price);
    type(QStringLiteral("2"));
    rebuilt();
    snapshot("3-nomenclature-after-paste-and-price");
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost + 150);
    EXPECT_DOUBLE_EQ(estimateCost(), cost + 150) << "the quotation follows";

    // The minute shows the pasted supplier and the new price.
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int steelLine = minuteRowShowing(QStringLiteral("Acier HA"));
    ASSERT_GT(steelLine, 0);
    EXPECT_EQ(shown(steelLine, columnHeaded(msg(2756))), QStringLiteral("Terres cuites"));
    clickTask(QStringLiteral("Toiture"));
    const int tuileLine = minuteRowShowing(QStringLiteral("Tuile"));
    ASSERT_GT(tuileLine, 0);
    EXPECT_EQ(shown(tuileLine, columnHeaded(msg(5487))), QStringLiteral("2,00"));

    // Saved, closed, opened again: the same groups.
    click("ID_Nomenclatures");
    const QStringList groupsBefore = subTotalTexts();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    // The estimate is saved as the suite's archive beside the file it came from.
    m_prompts->queueFile(dataFile(QStringLiteral("Chantier.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    EXPECT_EQ(subTotalTexts(), groupsBefore);
    EXPECT_DOUBLE_EQ(amount(grandTotalRow(), 1846), cost + 150);
    snapshot("4-nomenclature-reopened");

    // Back and forth without a change: the kept grid shows as it was, with one heading.
    click("ID_Gestionnairedeposte");
    click("ID_Nomenclatures");
    EXPECT_EQ(subTotalTexts(), groupsBefore);
    EXPECT_EQ(rowsShowing(QStringLiteral("Aciers Martin")).size(), 0u);
}

TEST_F(NomenclatureStory, ARebuildStoppedByANewerRequestLeavesAWholeViewAndTheWindowsEnabled)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    click("ID_SommePR");
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    // A newer request arrives while the rebuild runs: it stops, the newer one follows.
    EstimateContext &e = estimate();
    QTimer::singleShot(0, &window(), [&e] { RequestNomenclatureRebuild(e); });
    e.document().NeedANomRefresh = -1;
    RefreshNomenclature(e, false, false);
    EXPECT_EQ(WindowsDisabled, 0);
    EXPECT_TRUE(toolEnabled("ID_KeyOne"));
    rebuilt();
    EXPECT_EQ(WindowsDisabled, 0);
    EXPECT_GT(grandTotalRow(), 0) << "the deferred rebuild ran to its end";
    EXPECT_EQ(subTotalTexts().size(), 4);
    EXPECT_TRUE(toolEnabled("ID_RefreshNOM"));
}

TEST_F(NomenclatureStory, APasteAcrossColumnsOrDownAColumnOfAmountsIsRefused)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    click("ID_Nomenclatures");
    const int description = column(4441);
    const int first = rowsShowing(QStringLiteral("Béton C25")).at(0);
    clickCell(first, description);
    click("ID_Copy");
    m_prompts->clear();
    clickCell(first, description);
    clickCell(first + 1, description + 1, true);
    click("ID_Paste");
    // Down to the next line shown ("Mortier"; the run total between them is hidden).
    const int next = rowsShowing(QStringLiteral("Mortier")).at(0);
    clickCell(first, column(5546));
    clickCell(next, column(5546), true);
    click("ID_Paste");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(7651), msg(7652)}));
}

TEST_F(NomenclatureStory, ALineCopiedFromTheNomenclatureIsPastedIntoAnotherMinute)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    // The whole row of "Liteau" is copied into the line buffer.
    clickRowHeading(rowsShowing(QStringLiteral("Liteau")).at(0));
    click("ID_Copy");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    // Pasted into the minute of "Murs", after its last line.
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int mortier = minuteRowShowing(QStringLiteral("Mortier"));
    ASSERT_GT(mortier, 0);
    clickCell(mortier + 1, columnHeaded(msg(4441)));
    click("ID_Paste");
    EXPECT_GT(minuteRowShowing(QStringLiteral("Liteau")), 0) << m_prompts->messageTexts().join('|').toStdString();
}

TEST_F(NomenclatureStory, TheOrderExportAsksToGroupTheLinesFirst)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    click("ID_SommePR");
    click("ID_Nomenclatures");
    ASSERT_EQ(rowsShowing(QStringLiteral("Brique")).size(), 2u);
    // Asked to group the lines first: yes.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click("ID_Exportverssystèmedecommande");
    rebuilt();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(4388) + QStringLiteral("\n\n") + msg(6824)}));
    EXPECT_EQ(rowsShowing(QStringLiteral("Brique")).size(), 1u) << "identical articles merged";
    EXPECT_EQ(toolText("ID_GroupedStatus"), msg(3063));

    // Grouped, the order dialog: a layout of reference and quantity separated
    // by ";", the order file written only.
    const QString layout = dataFile(QStringLiteral("Commande.txt"));
    {
        QFile file(layout);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("REM reference then quantity\r\nSEPARATOR;\r\nReference;10\r\nQuantity;8\r\nUnknown;4\r\n");
    }
    const QString orderFile = dataFile(QStringLiteral("Commande BR.txt"));
    // The ordering program notes the arguments it was given, one a line.
    const QString program = dataFile(QStringLiteral("commander.sh")), received = dataFile(QStringLiteral("reçu.txt"));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + received.toUtf8() + "\"\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    bool shown = false;
    inNextModalWindow([&](QWidget &dialog) {
        const auto closeLeft = qScopeGuard([&dialog] { dialog.close(); });
        EXPECT_EQ(dialog.objectName(), QStringLiteral("Commande"));
        shown = true;
        m_prompts->queueFile(layout);
        clickButton(dialog, "Combo1");
        auto *path = dialog.findChild<QLineEdit *>(QStringLiteral("Text2"));
        ASSERT_TRUE(path);
        path->setFocus();
        QTest::keyClicks(path, orderFile);
        clickButton(dialog, "Command2");
        // Then written again and the ordering program started, its arguments
        // split as a command line is (the quoted name stays one argument).
        m_prompts->queueFile(program);
        clickButton(dialog, "Combo2");
        auto *arguments = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
        ASSERT_TRUE(arguments);
        arguments->setFocus();
        QTest::keyClicks(arguments, QStringLiteral("-q \"") + orderFile + QLatin1Char('"'));
        clickButton(dialog, "Command1");
    });
    m_prompts->clear();
    click("ID_Exportverssystèmedecommande");
    ASSERT_TRUE(shown);
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(9864).arg(orderFile)}));
    QFile written(orderFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    const QByteArray decimal = QLocale::system().decimalPoint().toUtf8();
    EXPECT_TRUE(lines.contains("BR20;250" + decimal + "000\r")) << "one line for both bricks, quantities summed: "
                                                              << written.fileName().toStdString();
    EXPECT_TRUE(lines.contains("BET25;10" + decimal + "000\r"));
    EXPECT_FALSE(QFile::exists(orderFile + QStringLiteral(".tmp")));
    EXPECT_EQ(Settings.orderFileEntries[0], layout) << "the layout file is kept for the next order";
    EXPECT_EQ(Settings.orderFileEntries[3], orderFile);
    EXPECT_EQ(Settings.orderFileEntries[1], program);
    ASSERT_TRUE(waitUntil([&] {
        QFile file(received);
        return file.open(QIODevice::ReadOnly) && file.readAll().endsWith(".txt\n");
    })) << "the ordering program was started";
    QFile receivedFile(received);
    ASSERT_TRUE(receivedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(receivedFile.readAll()), QStringLiteral("-q\n") + orderFile + QLatin1Char('\n'));
}

// The rows of the nomenclature are as high as what they show: a heading in
// its larger font, a line whose long description wraps onto more lines, a
// line of one short line of text; after save, close and reopen too.
TEST_F(NomenclatureStory, EveryRowIsAsHighAsWhatItShows)
{
    startProgram();
    const QString path = contractorsEstimate();
    const QString longText = QStringLiteral(
        "Acier HA en barres de 12 m, façonné sur plans d'exécution, coupé et cintré en atelier, livré en bottes "
        "étiquetées par ouvrage, y compris ligatures, cales, distanciers et chutes, pour semelles et longrines");
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Minute SET Description = ? WHERE Description = 'Acier HA'"), {longText});
        database.close();
    }
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_SommePR");

    const auto seen = [this, &longText] {
        click("ID_Nomenclatures");
        EXPECT_EQ(window().TheWhereAmI(), View::N);
        grid().setTopLeft(1, 1);
        grid().grab(); // what the window draws
        const std::vector<int> steel = rowsShowing(longText), fixings = rowsShowing(QStringLiteral("Fixations"));
        EXPECT_FALSE(steel.empty() || fixings.empty());
        if (steel.empty() || fixings.empty())
            return std::array<double, 3>{};
        return std::array<double, 3>{book().rowHeight(kMinuteSheet, 1), book().rowHeight(kMinuteSheet, fixings[0]),
                                     book().rowHeight(kMinuteSheet, steel[0])};
    };
    const std::array<double, 3> heights = seen();
    const double heading = heights[0], line = heights[1], longLine = heights[2];
    EXPECT_GT(line, 0);
    EXPECT_GT(heading, 1.3 * line) << "the heading's font is half as large again";
    EXPECT_GE(longLine, 1.9 * line) << "the long description wraps onto two lines or more";
    snapshot("5-nomenclature-row-heights");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Chantier.DVZ"))));
    EXPECT_EQ(seen(), heights);
    // Back from view A: the kept grid is read again, its rows still fitted.
    click("ID_Gestionnairedeposte");
    EXPECT_EQ(seen(), heights);
}

// The contractor prints the line whose long description wraps: the printed
// row is as high as its text in the printed columns, whatever the screen drew.
TEST_F(NomenclatureStory, APrintedLineIsAsHighAsWhatItPrints)
{
    startProgram();
    const QString path = contractorsEstimate();
    const QString longText = QStringLiteral(
        "Acier HA en barres de 12 m, façonné sur plans d'exécution, coupé et cintré en atelier, livré en bottes "
        "étiquetées par ouvrage, y compris ligatures, cales, distanciers et chutes, pour semelles et longrines");
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Minute SET Description = ? WHERE Description = 'Acier HA'"), {longText});
        database.close();
    }
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    const std::vector<int> steel = rowsShowing(longText);
    ASSERT_FALSE(steel.empty());
    clickRowHeading(steel[0]);

    double printedHeight = 0, printedLine = 0;
    bool printDialogShown = false;
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes); // the selected line only
    inNextModalWindow([&](QWidget &shown) {
        auto &orientation = dynamic_cast<PortraitLanscape &>(shown);
        inNextModalWindow(
            [&](QWidget &dialog) {
                printDialogShown = true;
                const sheet::Workbook &printed = bufferWorkbook(1);
                for (int row = 1; row <= printed.lastRow(1); ++row) {
                    for (int column = 1; column <= printed.lastColumn(1); ++column) {
                        if (printed.text(1, row, column) == longText)
                            printedHeight = printed.rowHeight(1, row);
                    }
                }
                printedLine = printed.rowHeight(1, printed.lastRow(1) + 5); // a row of one line
                QTest::keyClick(&dialog, Qt::Key_Escape);
            },
            "QPrintDialog");
        for (QPushButton *button : orientation.findChildren<QPushButton *>()) {
            if (button->isDefault())
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }, "kz::PortraitLanscape");
    click("ID_Imprimer");
    ASSERT_TRUE(printDialogShown) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(6081)));
    ASSERT_GT(printedLine, 0);
    EXPECT_GE(printedHeight, 1.9 * printedLine) << "the long description prints on two lines or more";
    // The view still shows the nomenclature, the printed line selected.
    EXPECT_EQ(window().TheWhereAmI(), View::N);
    EXPECT_EQ(rowsShowing(longText), steel);
    EXPECT_EQ(grid().activeRow(), steel[0]);
    EXPECT_TRUE(toolEnabled("ID_Imprimer")) << "the windows are enabled again";
}

// In the grouped nomenclature the contractor tries to change the tiles'
// quantity: he is told that quantities change line by line, and nothing
// changes. A key on the grand total says the cell is protected. He shows the
// nomenclature line by line and types the quantity: the minute takes it.
// Saved, closed and reopened, the tiles' quantity is the one he typed.
TEST_F(NomenclatureStory, QuantitiesAreTypedLineByLineTotalsAreProtected)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    const auto tilesQuantity = [this] {
        db::Recordset line = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT Quantity FROM Minute WHERE Description = ?"), {QStringLiteral("Tuile")},
            db::RecordsetType::Snapshot);
        return line.eof() ? -1.0 : line.value(0).toDouble();
    };
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    ASSERT_FALSE(readNomenclatureSettings(estimate()).NomRowMode);
    const int quantity = column(5546);
    ASSERT_GT(quantity, 0);

    m_prompts->clear();
    clickCell(rowsShowing(QStringLiteral("Tuile")).at(0), quantity);
    type(QStringLiteral("5"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(m_prompts->messageTexts().join('|'), msg(3933) + QStringLiteral("\n\n") + msg(2368));
    snapshot("grouped-nomenclature-quantity-refused");
    EXPECT_DOUBLE_EQ(tilesQuantity(), 300);

    m_prompts->clear();
    ASSERT_GT(grandTotalRow(), 0);
    clickCell(grandTotalRow(), column(1846));
    type(QStringLiteral("1"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(m_prompts->messageTexts().join('|'), msg(2304));

    click("ID_Modeligne");
    rebuilt();
    ASSERT_TRUE(readNomenclatureSettings(estimate()).NomRowMode);
    m_prompts->clear();
    clickCell(rowsShowing(QStringLiteral("Tuile")).at(0), column(5546));
    type(QStringLiteral("5"));
    rebuilt();
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(tilesQuantity(), 5);

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Chantier.DVZ"))));
    EXPECT_DOUBLE_EQ(tilesQuantity(), 5);
    click("ID_Nomenclatures");
    EXPECT_TRUE(readNomenclatureSettings(estimate()).NomRowMode);
    EXPECT_DOUBLE_EQ(book().number(kMinuteSheet, rowsShowing(QStringLiteral("Tuile")).at(0), column(5546)), 5);
}

// Delete on a block of cells of the nomenclature empties nothing: the block
// goes back to the cursor's cell alone (with a beep), every quantity stays
// on screen and in the lines.
TEST_F(NomenclatureStory, DeleteOnABlockOfCellsOnlyReducesTheSelection)
{
    startProgram();
    m_prompts->queueFile(contractorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    const auto quantityOf = [this](const char *description) {
        db::Recordset line = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT Quantity FROM Minute WHERE Description = ?"), {QString::fromUtf8(description)},
            db::RecordsetType::Snapshot);
        return line.eof() ? -1.0 : line.value(0).toDouble();
    };
    click("ID_Nomenclatures");
    ASSERT_EQ(window().TheWhereAmI(), View::N);
    click("ID_Modeligne");
    rebuilt();
    ASSERT_TRUE(readNomenclatureSettings(estimate()).NomRowMode);
    const int quantity = column(5546);
    const int tiles = rowsShowing(QStringLiteral("Tuile")).at(0);
    const int battens = rowsShowing(QStringLiteral("Liteau")).at(0);
    const int description = column(4441);
    clickCell(tiles, description);
    clickCell(battens, quantity, true);
    ASSERT_NE(grid().selection().firstRow, grid().selection().lastRow);
    pressKey(Qt::Key_Delete);
    ASSERT_TRUE(waitForWindow());
    const sheet::Area area = grid().selection();
    EXPECT_EQ(area.firstRow, area.lastRow) << "the cursor's cell alone";
    EXPECT_EQ(area.firstColumn, area.lastColumn);
    EXPECT_EQ(book().text(kMinuteSheet, tiles, description), QStringLiteral("Tuile"));
    EXPECT_DOUBLE_EQ(book().number(kMinuteSheet, tiles, quantity), 300);
    EXPECT_DOUBLE_EQ(book().number(kMinuteSheet, battens, quantity), 80);
    EXPECT_DOUBLE_EQ(quantityOf("Tuile"), 300);
    EXPECT_DOUBLE_EQ(quantityOf("Liteau"), 80);
}
