// Calculations of a large estimate.
// - The cost and selling prices of an estimate of a few hundred tasks
//   (options, prices by total, hours) show on the tree sheet and the bill
//   exactly as the window's whole row writer draws them from the records.
// - A calculation cancelled midway from its progress panel leaves the
//   selling prices out of date and the windows enabled.
// - The prices of a cost or selling-price calculation, whose records are
//   written after the click, are what the file holds once saved, closed and
//   reopened, and what the window shows again; the quotation workbook
//   written for the report generator right after the click holds them too.
// - An estimate built from its tasks as it opens has what its sheets'
//   formulas feed computed when the window is first idle.
// - A line typed after the opening, once the window has read the lines
//   ahead of the next calculation, is priced by that calculation.

#include "story.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "common/report_hand_off_format.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/recalcul_panel.h"
#include "estimating/startup/rorev.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <map>

using namespace kz;

namespace {

// Counts the paintings of a window and its children.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget &window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int paints = 0;
    int paintsWhileDisabled = 0; // while an operation keeps the windows disabled

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->window() == &m_window) {
                ++paints;
                if (WindowsDisabled == -1)
                    ++paintsWhileDisabled;
            }
        return false;
    }

private:
    QWidget &m_window;
};

class CalculationStory : public Story
{
protected:

    // The circle of the environment: cells GR1 to GR2000.
    static constexpr int kCircleCells = 2000, kCircleColumn = 200;

    struct Seen
    {
        bool panel = false;
        bool windowsDisabled = false;
        std::function<void()> look; // what else the user sees when the panel comes
    };

    // An estimate whose environment holds the circle, opened in view E.
    void openCircleInViewE(const QString &fileName)
    {
        const QString path = masonsEstimate(fileName, 30);
        {
            // Each cell of column GR of the first sheet adds a thousandth of the
            // cost total to itself: a circle that never settles, computed again
            // whenever the total is written.
            sheet::Workbook environment;
            LoadEnvironmentTemplate(environment);
            const QString total = QStringLiteral("'%1'!$H$7").arg(environment.sheetName(2));
            environment.setIteration(true, 1, 0.001);
            for (int row = 1; row <= kCircleCells; ++row)
                environment.setFormula(1, row, kCircleColumn, QStringLiteral("GR%1+%2/1000").arg(row).arg(total));
            environment.recalc();
            environment.setIteration(true, 83886080, 1e-312);
            db::Workspace workspace;
            workspace.openDatabase(path).execute(
                QStringLiteral("UPDATE EnvironTable SET DataString = ?, CurrentSheet = 1"), {workbookBytes(environment)});
        }
        m_prompts->queueFile(path);
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        click("ID_Feuilled'environnement");
        ASSERT_EQ(window().TheWhereAmI(), View::E);
    }

    // At the `pass`-th event pass that finds the panel named `panelName`
    // (shown or, when `hidden`, not yet shown), its button named
    // `buttonName` is clicked, or Escape typed into it: only events reach the
    // program while it calculates, so the user's hand is a posted call.
    // With `taskCaption`, only the passes showing a task under that caption
    // count, each showing a task other than the last one counted.
    void cancelAtPass(const QString &panelName, const QString &buttonName, bool escape, Seen &seen, int pass,
                      bool hidden, const QString &taskCaption = {})
    {
        auto lastTask = std::make_shared<QString>();
        auto deadline = std::make_shared<QElapsedTimer>();
        deadline->start();
        auto passes = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [=, &seen] {
            QWidget *panel = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == panelName && (hidden || widget->isVisible()))
                    panel = widget;
            bool counted = panel != nullptr;
            if (panel && !taskCaption.isEmpty()) {
                QString task;
                for (QLabel *label : panel->findChildren<QLabel *>())
                    if (label->text().startsWith(taskCaption))
                        task = label->text();
                counted = !task.isEmpty() && task != *lastTask;
                if (counted)
                    *lastTask = task;
            }
            if (!counted || ++*passes < pass) {
                if (deadline->elapsed() < 60000)
                    QMetaObject::invokeMethod(qApp, *poll, Qt::QueuedConnection);
                else
                    *poll = {};
                return;
            }
            *poll = {};
            seen.panel = true;
            seen.windowsDisabled = WindowsDisabled == -1;
            if (seen.look)
                seen.look();
            if (escape)
                QTest::keyClick(panel, Qt::Key_Escape);
            else if (auto *button = panel->findChild<QPushButton *>(buttonName))
                button->click();
        };
        QMetaObject::invokeMethod(qApp, *poll, Qt::QueuedConnection);
    }

    // An estimate of a root, `parents` tasks under it and `leaves` leaves
    // under each, every leaf priced by its minute: one line of supplies, and
    // on every third leaf a second line of hours; every seventh leaf an
    // option, every eleventh priced by its total.
    QString largeEstimate(const QString &fileName, int parents, int leaves)
    {
        const QString path = dataFile(fileName);
        CreateEstimateDatabase(path, true, false, false);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::TransactionGuard guard(workspace);
        database.execute(QStringLiteral("DELETE * FROM WordProc"));
        database.execute(QStringLiteral("DELETE * FROM Minute"));
        int position = 0;
        const auto task = [&](const QString &code, const QString &label, double quantity, int leaf) {
            database.execute(
                QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                               "WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, WPRForcedMode, WPRCoeff, "
                               "WPRDataIsWrong) VALUES (?, ?, ?, 'u', ?, 0, ?, ?, 0, 0, 0)"),
                {code, position++, label, quantity, leaf > 0 && leaf % 7 == 0 ? -1 : 0,
                 leaf > 0 && leaf % 11 == 0 ? -1 : 0});
        };
        task(kRootTaskCode, QStringLiteral("Devis"), 1, 0);
        int leafCount = 0;
        for (int p = 1; p <= parents; ++p) {
            const QString parent = childTaskCode(kRootTaskCode, p);
            task(parent, QStringLiteral("Lot %1").arg(p), 1, 0);
            for (int l = 1; l <= leaves; ++l) {
                const QString code = childTaskCode(parent, l);
                ++leafCount;
                task(code, QStringLiteral("O%1").arg(leafCount, 5, 10, QLatin1Char('0')), 1 + (leafCount % 13) * 0.25,
                     leafCount);
                database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"),
                                 {code});
                database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, "
                                                "FreeField) VALUES (?, 1, ?, ?, '')"),
                                 {code, 1 + leafCount % 3, 10.5 + (leafCount * 37) % 500});
                if (leafCount % 3 == 0)
                    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, TimePerUnit, "
                                                    "TimeKind, FreeField) VALUES (?, 2, 2, 1.5, 2, '')"),
                                     {code});
            }
        }
        guard.commit();
        database.close();
        return path;
    }

    // The program started, a large estimate `fileName` (built as it opens:
    // its file holds no quotation workbook) opened from the bar, and the
    // window's first idle moment over: the built sheets computed, the lines
    // read ahead for the next calculation.
    void openLargeEstimateUntilIdle(const QString &fileName)
    {
        startProgram();
        m_prompts->queueFile(largeEstimate(fileName, 12, 16));
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        const sheet::Workbook &book = estimate().quotation();
        ASSERT_TRUE(waitForWindow());
        ASSERT_TRUE(waitUntil([&] { return !book.recalcLeftForLater(); })) << "the built sheets are never computed";
    }

    // Every value the tree sheet and the bill show, cell by cell, with the
    // colours and number format it is shown in.
    QStringList sheetsShown() { return sheetsShown(estimate().quotation()); }
    static QStringList sheetsShown(const sheet::Workbook &book)
    {
        QStringList cells;
        for (const auto &[sheetNumber, lastColumn] : {std::pair{kTreeSheet, int(TreeColumn::LinkGroup)},
                                                       std::pair{kBillSheet, int(BillColumn::LastHiddenColumn)}})
            for (int row = 1; row <= book.lastRow(sheetNumber); ++row)
                for (int column = 1; column <= lastColumn; ++column) {
                    const sheet::CellFormat look = book.format(sheetNumber, row, column);
                    cells << QStringLiteral("%1!R%2C%3=%4 [%5 %6 %7 %8]").arg(sheetNumber).arg(row).arg(column)
                                 .arg(book.text(sheetNumber, row, column))
                                 .arg(look.fontColor, 0, 16).arg(look.patternForeground, 0, 16)
                                 .arg(look.bold).arg(look.numberFormat);
                }
        return cells;
    }

    // The tasks of the open estimate whose totals are stale, and the others.
    // The cells `seen` as `expected` shows them (the first ten differences told).
    static void expectSameCells(const QStringList &expected, const QStringList &seen, const char *as)
    {
        ASSERT_EQ(expected.size(), seen.size());
        int differences = 0;
        for (qsizetype i = 0; i < expected.size() && differences < 10; ++i)
            if (expected[i] != seen[i]) {
                ++differences;
                ADD_FAILURE() << expected[i].toStdString() << ' ' << as << " as " << seen[i].toStdString();
            }
    }

    // Every task record's prices as the file holds them, in code order.
    QStringList taskRecords()
    {
        QStringList records;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRInternalQuantity, WPRPRDataFromMinute, WPRPricePerUnit, "
                           "WPRtotalPrice, WPRCoeff, WPRPVFromMinute, WPRSellingPricePerUnit, WPRSellingTotalPrice, "
                           "WPRForcedSellingPricePerUnit, WPRForcedSellingTotalPrice, WPRPVAfterCoeffs, "
                           "WPRDataIsWrong, WPRHoursK00, WPRSupplyK00 FROM WordProc ORDER BY WPRIndex"),
            {}, [&records](const db::RowValues &row) {
                QStringList fields;
                for (int k = 0; k < 16; ++k)
                    fields << row.value(k).toString();
                records << fields.join(QLatin1Char('|'));
            });
        return records;
    }

    // Every minute line's totals as the file holds them, in code and line order.
    QStringList minuteLines()
    {
        QStringList lines;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT TaskIndex, LineNumber, Quantity, PricePerUnit, TotalSupply, TotalTime, "
                           "TotalAmountForTime, TotalCost, LineSellingPrice, SupplyKind, TimeKind, FreeField "
                           "FROM Minute ORDER BY TaskIndex, LineNumber"),
            {}, [&lines](const db::RowValues &row) {
                QStringList fields;
                for (int k = 0; k < row.count(); ++k)
                    fields << (row.value(k).isNull() ? QStringLiteral("<null>") : row.value(k).toString());
                lines << fields.join(QLatin1Char('|'));
            });
        return lines;
    }

    std::pair<int, int> staleAndFresh()
    {
        std::pair<int, int> counts;
        estimate().WPRObject().readRows(QStringLiteral("SELECT WPRDataIsWrong FROM WordProc"), {},
                                        [&counts](const db::RowValues &row) {
                                            (row.value(0).toBool() ? counts.first : counts.second) += 1;
                                        });
        return counts;
    }
};

} // namespace

// A colleague's estimate whose environment iterates a circle of 2,000 cells
// as often as a stored file may say (the count of the file held to the
// largest a user may set): "Calcul" in view E would work for minutes. The
// user stops it from the panel, then again by Escape; the windows come back
// at once, the cells keep the values they had and stay marked for the next
// calculation. A save is stopped the same way and keeps those values. With
// fewer iterations a calculation finishes; saved, closed and reopened, the
// values and the settings are there.
TEST_F(CalculationStory, ALongCalculationOfTheEnvironmentIsStoppedByCancelOrEscapeAndCalculatedLater)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openCircleInViewE(QStringLiteral("Cercle.DEV")));
    sheet::Workbook &book = estimate().workbook(1);
    ASSERT_EQ(book.maxIterations(), 32767);
    clickSheetTab(book.sheetName(1));
    clickCell(kCircleCells, kCircleColumn);

    // The cost total the circle adds to itself: 3 × (10 + 2 × 30).
    constexpr double kCostTotal = 210;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Annuler");
        const double before = book.number(1, kCircleCells, kCircleColumn);
        Seen seen;
        cancelAtPass(QStringLiteral("CalculationPanel"), QStringLiteral("CancelCalculation"), escape, seen, 1, false);
        click("ID_Somme");
        EXPECT_TRUE(seen.panel);
        EXPECT_TRUE(seen.windowsDisabled);
        // Stopped for the whole command, far from the 32,767 iterations.
        EXPECT_TRUE(book.calculationInterrupted());
        EXPECT_TRUE(book.calculationPending());
        const double held = book.number(1, kCircleCells, kCircleColumn);
        EXPECT_LT(held, before + 32767 * kCostTotal / 1000 / 2);
        // The windows are back, the panel gone.
        EXPECT_EQ(WindowsDisabled, 0);
        EXPECT_TRUE(window().isEnabled());
        EXPECT_TRUE(toolEnabled("ID_Somme"));
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->objectName() == QLatin1String("CalculationPanel") && widget->isVisible());
        // The circle keeps the values it was stopped at: drawing and reading
        // it compute nothing until the next calculation.
        const QString shownAtStop = shown(kCircleCells, kCircleColumn);
        ASSERT_TRUE(waitForWindow());
        // The window is drawn again: a click on another cell shows.
        PaintCount paintCount(*window().window());
        clickCell(escape ? 2 : 1, kCircleColumn);
        EXPECT_TRUE(waitUntil([&] { return paintCount.paints > 0; })) << "the window is never drawn again";
        snapshot(escape ? "stopped-by-escape" : "stopped-by-cancel");
        EXPECT_EQ(shown(kCircleCells, kCircleColumn), shownAtStop);
        EXPECT_EQ(book.number(1, kCircleCells, kCircleColumn), held);
        EXPECT_EQ(book.number(1, 1, kCircleColumn), held) << "the circle's cells iterated alike";
        EXPECT_TRUE(book.calculationPending());
    }

    // A save computes what is pending, stopped the same way: the file keeps
    // the last values and the circle stays marked.
    {
        const double held = book.number(1, kCircleCells, kCircleColumn);
        Seen seen;
        cancelAtPass(QStringLiteral("CalculationPanel"), QStringLiteral("CancelCalculation"), false, seen, 1, false);
        click("ID_Save");
        EXPECT_TRUE(seen.panel);
        EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Cercle.DVZ"))));
        EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_TRUE(book.calculationPending());
        EXPECT_GE(book.number(1, kCircleCells, kCircleColumn), held);
        EXPECT_EQ(WindowsDisabled, 0);
        EXPECT_TRUE(window().isEnabled());
    }

    // Fewer iterations: the next calculation goes to its end. The dialog
    // shows the count the file held, whole.
    QString countShown;
    inNextModalWindow(
        [&countShown](QWidget &dialog) {
            countShown = dialog.findChild<QLineEdit *>(QStringLiteral("iterations"))->text();
            dialog.findChild<QLineEdit *>(QStringLiteral("iterations"))->setText(QStringLiteral("100"));
            pressOk(dialog);
        },
        "kz::IterateDialog");
    click("ID_Iteration");
    EXPECT_EQ(countShown, QStringLiteral("32767"));
    ASSERT_EQ(book.maxIterations(), 100);
    const double stale = book.number(1, kCircleCells, kCircleColumn);
    const QString staleShown = shown(kCircleCells, kCircleColumn);
    click("ID_Somme");
    EXPECT_FALSE(book.calculationInterrupted());
    EXPECT_FALSE(book.calculationPending());
    const double calculated = book.number(1, kCircleCells, kCircleColumn);
    EXPECT_GT(calculated, stale);
    EXPECT_EQ(book.number(1, 1, kCircleColumn), calculated) << "every cell of the circle iterated alike";
    waitUntil([&] { return shown(kCircleCells, kCircleColumn) != staleShown; });
    EXPECT_NE(shown(kCircleCells, kCircleColumn), staleShown) << "the grid shows the value calculated";

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Cercle.DVZ"))));
    click("ID_Feuilled'environnement");
    sheet::Workbook &reopened = estimate().workbook(1);
    EXPECT_EQ(reopened.maxIterations(), 100);
    EXPECT_EQ(reopened.number(1, kCircleCells, kCircleColumn), calculated);
    EXPECT_FALSE(reopened.calculationPending());
}

// While the global calculation feeds the environment of view E, the user
// sees the calculation's caption in the workbook's place, not the sheets
// half written; once the calculation is over the workbook is back.
TEST_F(CalculationStory, TheEnvironmentIsOutOfSightWhileTheGlobalCalculationFeedsIt)
{
    startProgram();
    m_prompts->queueFile(largeEstimate(QStringLiteral("Voile.DEV"), 4, 4));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    // In mode 1 the feed recalculates the tasks itself, through the panel.
    choose("ID_Mode", 1);
    ASSERT_EQ(estimate().window().PVMode, 1) << m_prompts->messageTexts().join('|').toStdString();
    auto *caption = window().findChild<QLabel *>(QStringLiteral("ELabel1"));
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->isVisible());
    EXPECT_TRUE(window().environmentView().isVisible());

    // The user looks at the window when the feed's recalculation panel comes
    // (the spreading of the prices before the feed has a panel of its own).
    Seen seen;
    QString captionSeen;
    bool workbookSeen = true;
    seen.look = [&] {
        captionSeen = caption->isVisible() ? caption->text() : QString();
        workbookSeen = window().environmentView().isVisible();
        snapshot("environment-while-fed");
    };
    cancelAtPass(QStringLiteral("Recalcul"), QStringLiteral("no button"), false, seen, 1, true, msg(5651));
    click("ID_SommePV");
    ASSERT_TRUE(seen.panel);
    EXPECT_EQ(captionSeen, msg(5636));
    EXPECT_FALSE(workbookSeen);

    // Over: the workbook is back, with the calculation's figures.
    EXPECT_FALSE(caption->isVisible());
    EXPECT_TRUE(window().environmentView().isVisible());
    EXPECT_EQ(window().TheWhereAmI(), View::E);
    EXPECT_EQ(estimate().window().GlobalPVIsWrong, 0) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("environment-after-global-calculation");
}

// A calculation over before its progress panel would show leaves the window
// as it was drawn while it runs (no greyed window flashing by), then draws
// it once with the prices.
TEST_F(CalculationStory, AShortCalculationDrawsTheWindowOnceAtItsEnd)
{
    startProgram();
    m_prompts->queueFile(largeEstimate(QStringLiteral("Court.DEV"), 2, 3));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());
    for (const char *tool : {"ID_SommePR", "ID_SommePV"}) {
        SCOPED_TRACE(tool);
        MarkAllTasksForRecalc(estimate());
        PaintCount paintCount(*window().window());
        QElapsedTimer took;
        took.start();
        click(tool);
        // (On a machine loaded enough for six tasks to last, the panel shows.)
        if (took.elapsed() < kRecalculPanelDelay)
            EXPECT_EQ(paintCount.paintsWhileDisabled, 0);
        EXPECT_EQ(staleAndFresh().first, 0);
        EXPECT_TRUE(window().isEnabled());
        EXPECT_TRUE(waitUntil([&] { return paintCount.paints > 0; })) << "the window is never drawn again";
    }
    snapshot("after-short-calculations");
}

// An estimate whose file holds no quotation workbook is built from its tasks
// as it opens. The window shows at once; what the built sheets' formulas
// feed that the opening and the first drawing did not read is computed on
// the window's first idle moment. The sheets then show, cell by cell, what
// every formula computed again from the start gives; after a calculation, a
// save and a reopening the bill shows its totals.
TEST_F(CalculationStory, AnEstimateBuiltAsItOpensIsComputedWhenTheWindowIsIdle)
{
    ASSERT_NO_FATAL_FAILURE(openLargeEstimateUntilIdle(QStringLiteral("Ouvert.DEV")));
    const sheet::Workbook &book = estimate().quotation();
    snapshot("built-as-it-opens");
    sheet::Workbook computedAgain;
    ASSERT_TRUE(readWorkbookBytes(computedAgain, workbookBytes(book)));
    computedAgain.recalcAll();
    expectSameCells(sheetsShown(computedAgain), sheetsShown(), "opened");

    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    const int billTotalRow = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    ASSERT_GT(billTotalRow, 0);
    const QString billTotal = book.text(kBillSheet, billTotalRow, 9);
    EXPECT_GT(book.number(kBillSheet, billTotalRow, 9), 0);
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Ouvert.DVZ"))));
    EXPECT_EQ(estimate().quotation().text(kBillSheet, billTotalRow, 9), billTotal);
}

// The window reads a large estimate's minute lines ahead of its next
// calculation when it is first idle after the opening. A line the user types
// into a minute since is priced by that calculation all the same: the task's
// record and its row show it, the root's total moves, and saved, closed and
// reopened, the file and the sheet still hold them.
TEST_F(CalculationStory, ALineTypedAfterTheOpeningIsPricedByTheNextCalculation)
{
    ASSERT_NO_FATAL_FAILURE(openLargeEstimateUntilIdle(QStringLiteral("Relu.DEV")));
    // The fifth leaf of the first lot: quantity 2,25, its line of 3 at 195,50,
    // 2 at 100 typed over it (the minute opens on that line).
    const QString leaf = QStringLiteral("O00005");
    const QString code = childTaskCode(childTaskCode(kRootTaskCode, 1), 5);
    ASSERT_NO_FATAL_FAILURE(priceByMinute(leaf, "Ajout", "2", "100"));
    const auto recordedCost = [&] {
        double cost = 0;
        estimate().WPRObject().readRows(QStringLiteral("SELECT WPRPRDataFromMinute FROM WordProc WHERE WPRIndex = ?"),
                                        {code}, [&cost](const db::RowValues &task) { cost = task.number(0); });
        return cost;
    };
    click("ID_SommePR");
    ASSERT_TRUE(waitForWindow());
    EXPECT_DOUBLE_EQ(recordedCost(), 200);
    // The leaf before it keeps its line of 2 at 158,50 (quantity 2).
    EXPECT_EQ(pricesShown(QStringLiteral("O00004")).value(0), QStringLiteral("634"));
    const QStringList leafPrices = pricesShown(leaf), rootPrices = pricesShown(QString());
    EXPECT_EQ(leafPrices.value(0), QStringLiteral("450"));

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Relu.DVZ"))));
    EXPECT_DOUBLE_EQ(recordedCost(), 200);
    EXPECT_EQ(pricesShown(leaf), leafPrices);
    EXPECT_EQ(pricesShown(QString()), rootPrices);
    snapshot("line-typed-after-the-opening-priced");
}

TEST_F(CalculationStory, CostAndSellingPricesShowAsTheWholeRowWriterDrawsThem)
{
    startProgram();
    m_prompts->queueFile(largeEstimate(QStringLiteral("Grand.DEV"), 12, 16));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    for (const char *tool : {"ID_SommePR", "ID_SommePV"}) {
        SCOPED_TRACE(tool);
        click(tool);
        if (std::string(tool) == "ID_SommePV") {
            EXPECT_EQ(estimate().window().GlobalPVIsWrong, 0);
        }
        EXPECT_GT(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), 0);
        const QStringList calculated = sheetsShown();
        // Every row drawn again from its task record, by the window's whole row writer.
        {
            const FlagGuard recall(estimate().window().RunningRecall);
            for (int position = 0; position < estimate().Catalog().count(); ++position) {
                int billRow = 0;
                X_PullBasicDataInSheet1(estimate(), treeSheetRowOfPosition(position), false, billRow, true);
            }
        }
        estimate().quotation().recalc();
        expectSameCells(calculated, sheetsShown(), "rebuilt");
    }
    EXPECT_EQ(staleAndFresh().first, 0);
}

// The records a calculation's roll-up writes after the click are the ones
// the window showed: saved, closed and reopened, the file holds them and the
// window shows the same prices again.
TEST_F(CalculationStory, CalculatedPricesAreTheOnesSavedAndReopened)
{
    startProgram();
    // Opened, the estimate is saved as an archive beside it.
    m_prompts->queueFile(largeEstimate(QStringLiteral("Grand.DEV"), 12, 16));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QStringList before = taskRecords();
    for (const char *tool : {"ID_SommePR", "ID_SommePV"}) {
        SCOPED_TRACE(tool);
        click(tool);
        EXPECT_GT(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), 0);
        const QStringList shown = sheetsShown();
        const QStringList calculated = taskRecords();
        EXPECT_NE(calculated, before);
        ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Grand.DVZ"))));
        EXPECT_EQ(taskRecords(), calculated);
        expectSameCells(shown, sheetsShown(), "reopened");
    }
    snapshot("prices-after-reopening");
}

// What a calculation's roll-up feeds on the quotation workbook (the parents'
// sums, the bill's references) is computed when the window is next idle, or
// as soon as it is read or written to a file: the workbook the report
// generator is handed right after the click, saved to disk, holds the values
// the window shows; saved, closed and reopened, the bill shows the same
// totals.
TEST_F(CalculationStory, TheWorkbookWrittenRightAfterACalculationHoldsItsTotals)
{
    startProgram();
    m_prompts->queueFile(largeEstimate(QStringLiteral("Remise.DEV"), 12, 16));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    for (const char *tool : {"ID_SommePR", "ID_SommePV"}) {
        SCOPED_TRACE(tool);
        click(tool);
        // Nothing of the quotation read since the click: the hand-off writes
        // it (the margin being nil, the user is asked whether to go on).
        QFile::remove(reportWorkbookPath());
        m_prompts->queueAnswer(MessageAnswer::Yes);
        click("ID_Generateuretats");
        m_prompts->clear();
        sheet::Workbook handedOff;
        ASSERT_EQ(handedOff.read(reportWorkbookPath()), sheet::SheetError::None)
            << m_prompts->messageTexts().join('|').toStdString();
        handedOff.setAutoRecalc(false); // the values as the file holds them
        const sheet::Workbook &shown = estimate().quotation();
        const int billTotalRow = int(shown.number(kBillSheet, 1, kBillTotalRowCell));
        ASSERT_GT(billTotalRow, 0);
        const double billTotal = shown.number(kBillSheet, billTotalRow, 9);
        EXPECT_GT(billTotal, 0);
        EXPECT_EQ(handedOff.number(kBillSheet, billTotalRow, 9), billTotal);
        QStringList bill;
        for (const auto &[sheetNumber, lastColumn] : {std::pair{kTreeSheet, int(TreeColumn::LinkGroup)},
                                                       std::pair{kBillSheet, int(BillColumn::LastHiddenColumn)}})
            for (int row = 1; row <= shown.lastRow(sheetNumber); ++row)
                for (int column = 1; column <= lastColumn; ++column) {
                    SCOPED_TRACE(testing::Message() << sheetNumber << '!' << row << ',' << column);
                    ASSERT_EQ(handedOff.text(sheetNumber, row, column), shown.text(sheetNumber, row, column));
                    if (sheetNumber == kBillSheet)
                        bill << shown.text(sheetNumber, row, column);
                }
        ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Remise.DVZ"))));
        const sheet::Workbook &reopened = estimate().quotation();
        EXPECT_EQ(reopened.number(kBillSheet, billTotalRow, 9), billTotal);
        QStringList billReopened;
        for (int row = 1; row <= reopened.lastRow(kBillSheet); ++row)
            for (int column = 1; column <= int(BillColumn::LastHiddenColumn); ++column)
                billReopened << reopened.text(kBillSheet, row, column);
        EXPECT_EQ(billReopened, bill);
    }
    snapshot("prices-after-hand-off-and-reopening");
}

// The minute lines a calculation computes reach the file, however soon the
// estimate is saved and closed after the click: reopened, each leaf's lines
// hold their totals and its line 0 their sum, the cost its record shows.
TEST_F(CalculationStory, CalculatedMinuteLinesAreTheOnesSavedAndReopened)
{
    startProgram();
    m_prompts->queueFile(largeEstimate(QStringLiteral("Lignes.DEV"), 6, 8));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QStringList before = minuteLines();
    for (const char *tool : {"ID_SommePR", "ID_SommePV"}) {
        SCOPED_TRACE(tool);
        click(tool);
        ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Lignes.DVZ"))));
        const QStringList reopened = minuteLines();
        EXPECT_NE(reopened, before);
        // Per leaf: its lines' cost, and line 0's.
        std::map<QString, std::pair<double, double>> costs;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT TaskIndex, LineNumber, Quantity, PricePerUnit, TotalSupply, TotalAmountForTime, "
                           "TotalCost FROM Minute"),
            {}, [&costs](const db::RowValues &line) {
                auto &[lines, lineZero] = costs[line.value(0).toString()];
                if (line.number(1) == 0) {
                    lineZero = line.number(6);
                    return;
                }
                EXPECT_FALSE(line.value(4).isNull());
                EXPECT_DOUBLE_EQ(line.number(4), line.number(2) * line.number(3));
                lines += line.number(4) + line.number(5);
            });
        ASSERT_EQ(costs.size(), 48u);
        std::map<QString, double> recorded;
        estimate().WPRObject().readRows(QStringLiteral("SELECT WPRIndex, WPRPRDataFromMinute FROM WordProc"), {},
                                        [&recorded](const db::RowValues &task) {
                                            recorded[task.value(0).toString()] = task.number(1);
                                        });
        for (const auto &[code, cost] : costs) {
            SCOPED_TRACE(code.toStdString());
            EXPECT_GT(cost.second, 0);
            EXPECT_NEAR(cost.second, cost.first, 1e-6);
            EXPECT_NEAR(recorded[code], cost.second, 1e-6);
        }
    }
    snapshot("lines-after-reopening");
}

TEST_F(CalculationStory, ACalculationCancelledMidwayLeavesThePricesOutOfDateAndTheWindowsEnabled)
{
    startProgram();
    // The panel's passes at every task it names, however fast the machine:
    // the cancel comes at the second one whatever the load.
    setRecalculPanelPoll(0);
    const auto pollBack = qScopeGuard([] { setRecalculPanelPoll(kRecalculPanelPoll); });
    m_prompts->queueFile(largeEstimate(QStringLiteral("Grand.DEV"), 20, 20));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    for (const char *tool : {"ID_SommePR", "ID_SommePV"}) {
        SCOPED_TRACE(tool);
        // Every task to recalculate, as after opening an estimate from another version.
        click("ID_SommePR");
        MarkAllTasksForRecalc(estimate());
        // Cancelled at the panel's pass showing the second task it names:
        // the first one is calculated by then.
        Seen seen;
        cancelAtPass(QStringLiteral("Recalcul"), QStringLiteral("CommandCalc1"), std::string(tool) == "ID_SommePV",
                     seen, 2, true, QStringLiteral("Calcul du poste :"));
        click(tool);
        EXPECT_TRUE(seen.panel);
        EXPECT_TRUE(seen.windowsDisabled);
        const auto [stale, fresh] = staleAndFresh();
        EXPECT_GT(stale, 0);
        EXPECT_GT(fresh, 0);
        EXPECT_EQ(estimate().window().GlobalPVIsWrong, -1);
        EXPECT_EQ(estimate().quotation().number(kTreeSheet, 1, kTreeStaleFlagCell), -1);
        EXPECT_EQ(WindowsDisabled, 0);
        EXPECT_TRUE(window().isEnabled());
        EXPECT_TRUE(toolEnabled(tool));
    }
}

// The user asks for the sum before ever clicking into the environment's
// grid, and stops it. Clicking into the grid then (its first focus, which
// copies the rate columns of the price mode) must not start the stopped
// calculation again: it waits for the user's next calculation.
TEST_F(CalculationStory, AStoppedCalculationStaysStoppedWhenTheUserThenClicksIntoTheEnvironmentForTheFirstTime)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openCircleInViewE(QStringLiteral("Cercle.DEV")));
    sheet::Workbook &book = estimate().workbook(1);
    ASSERT_FALSE(window().environmentView().hasFocus());
    Seen seen;
    cancelAtPass(QStringLiteral("CalculationPanel"), QStringLiteral("CancelCalculation"), false, seen, 1, false);
    click("ID_Somme");
    ASSERT_TRUE(seen.panel);
    ASSERT_TRUE(book.calculationInterrupted());
    const double held = book.number(1, kCircleCells, kCircleColumn);

    // The program's window is the active one again, as the window manager
    // makes it once the panel is gone, and the user clicks into the grid.
    program().activateWindow();
    QApplication::setActiveWindow(&program());
    clickCell(kCircleCells, kCircleColumn);
    ASSERT_TRUE(waitUntil([&] { return window().environmentView().hasFocus(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(book.calculationInterrupted());
    EXPECT_TRUE(book.calculationPending());
    EXPECT_EQ(book.number(1, kCircleCells, kCircleColumn), held);
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->objectName() == QLatin1String("CalculationPanel") && widget->isVisible())
            << "the calculation started again";

    // The user's next sum (fewer iterations) goes on from there to its end.
    inNextModalWindow(
        [](QWidget &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("iterations"))->setText(QStringLiteral("100"));
            pressOk(dialog);
        },
        "kz::IterateDialog");
    click("ID_Iteration");
    click("ID_Somme");
    EXPECT_FALSE(book.calculationInterrupted());
    EXPECT_FALSE(book.calculationPending());
    EXPECT_GT(book.number(1, kCircleCells, kCircleColumn), held);
}
