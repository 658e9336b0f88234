// Articles dropped on a task row of the quotation sheet go to the end of that
// task's minute, which stays closed: after a filled last line a blank line
// takes them and stays after them; the task is recalculated.

#include "poste.h"

#include "estimate_window_test_support.h"
#include "grid_drops.h"
#include "window_hooks.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "common/pricedb/transfer_buffer.h"
#include "platform/db/database.h"
#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace kz {
namespace {

constexpr int kPaintingRow = 7;
const QString kPainting = QStringLiteral("0102000000000000");

TransferRecord article(const char *description, const char *unit, double price, double quantity)
{
    TransferRecord r = emptyTransferRecord();
    r[kTransferDescription] = QString::fromUtf8(description);
    r[kTransferUnit] = QString::fromUtf8(unit);
    r[kTransferPrice] = transferNumber(price);
    r[kTransferDiscount] = transferNumber(0);
    r[kTransferQuantity] = transferNumber(quantity);
    return r;
}

// The browser's article grid as the window sees it while it is dragged: the
// drop asks it to transfer its selection, which it does through the window's
// transfer hook, as the article browser does.
struct DraggedArticles : BrowserDragSource
{
    QWidget dragged;
    QList<TransferRecord> picked;
    bool answer = false;
    Control control() const override { return Control::ArticleGrid; }
    int slot() const override { return 1; }
    void reinitTimer() override {}
    void showDropAllowed(bool) override {}
    void insertFromMinute() override
    {
        QString error;
        ASSERT_TRUE(writeTransferBuffer(transferBufferPath(), picked, &error)) << error.toStdString();
        answer = transferIntoMinute({QStringLiteral("01 - Tarif Peinture.kzb"), false, 0});
    }
    void replaceArticleInNoms() override {}
};

// The articles dragged from the browser and dropped on the painting task's
// row of the quotation sheet.
void dropOnPaintingRow(Poste &window, DraggedArticles &articles)
{
    installBrowserSourceFinder([&articles](QWidget *dragged) -> BrowserDragSource * {
        return dragged == &articles.dragged ? &articles : nullptr;
    });
    sheet::SheetView &grid = window.quotationView();
    const sheet::RangeRect cell = grid.rangeToTwips({kPaintingRow, 2, kPaintingRow, 2});
    const QPoint at(cell.left + cell.width / 2, cell.top + cell.height / 2);
    window.F1Book1_DragOver(0, &articles.dragged, at.x(), at.y(), 2);
    window.F1Book1_DragDrop(0, &articles.dragged, at.x(), at.y());
}

void closeWindow(Poste &window)
{
    installBrowserSourceFinder({});
    window.unloadWindow();
    EstimateWindows[window.QuotationID()].SlotWindow = nullptr;
}

QStringList linesOf(EstimateContext &estimate, const QString &code)
{
    QStringList found;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT LineNumber, Description, Quantity, PricePerUnit, DatabaseSource FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
        {code}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        QStringList fields;
        for (int f = 0; f < 5; ++f)
            fields << rows.value(f).toString();
        found << fields.join(QLatin1Char('/'));
    }
    return found;
}

TEST(ArticleDrop, ArticlesDroppedOnATaskRowGoAtTheEndOfItsMinute)
{
    installWindowHooks();
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window(bed.openWindow(bed.makePricedEstimate(QStringLiteral("Drop.DEV"), kSmallTree)));
    EstimateWindowTestBed::calculate(window->estimate());
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    DraggedArticles articles;
    articles.picked = {article("Peinture acrylique", "l", 12.5, 4), article("Rouleau", "u", 7, 2)};
    dropOnPaintingRow(*window, articles);
    EXPECT_TRUE(articles.answer) << bed.prompts().messageTexts().join('|').toStdString();

    // The filled line 1 stays first; a blank line follows the articles.
    EXPECT_EQ(linesOf(window->estimate(), kPainting),
              (QStringList{QStringLiteral("1//1/10/"), QStringLiteral("2/Peinture acrylique/4/12.5/01 - Tarif Peinture.kzb"),
                           QStringLiteral("3/Rouleau/2/7/01 - Tarif Peinture.kzb"), QStringLiteral("4//0/0/")}));
    EXPECT_EQ(window->TheWhereAmI(), View::A) << "the minute stays closed";
    // The task's cost follows its new lines: 1 x 10 + 4 x 12.50 + 2 x 7.
    db::Recordset task = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT TotalSupply FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {kPainting},
        db::RecordsetType::Snapshot);
    ASSERT_FALSE(task.eof());
    EXPECT_NEAR(task.value(0).toDouble(), 74, 1e-9);

    closeWindow(*window);
}

// An article of an extended database brings its comment, the values of the
// columns the estimate names as it does, and its coefficients, bounded.
TEST(ArticleDrop, TheCommentAndTheExtendedValuesOfAnArticleFillTheNewLine)
{
    installWindowHooks();
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window(bed.openWindow(bed.makePricedEstimate(QStringLiteral("Extended.DEV"), kSmallTree)));
    columnLayouts(window->estimate()).MinuteColumns[36].ShownFieldName = QStringLiteral("Prix2");
    columnLayouts(window->estimate()).MinuteColumns[37].ShownFieldName = QStringLiteral("Poids");
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    DraggedArticles articles;
    TransferRecord a = article("Cloison", "m2", 30, 1);
    a[kTransferComment] = QStringLiteral("Pose comprise");
    a[kTransferExtended] = QStringLiteral("[STANDARD COST]:1;PRIX2:") + DotToDecimalSeparator(QStringLiteral("12.500000"))
                           + QStringLiteral(";Poids:lourd;TheCoeffMT:7;TheCoeffWF:0");
    articles.picked = {a};
    dropOnPaintingRow(*window, articles);
    EXPECT_TRUE(articles.answer);
    db::Recordset line = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT FreeUSERTextField, FreeUSERNumField01, FreeUSERNumField02, CoeffOnPrice, CoeffOnTime "
                       "FROM Minute WHERE TaskIndex = ? AND Description = ?"),
        {kPainting, QStringLiteral("Cloison")}, db::RecordsetType::Snapshot);
    ASSERT_FALSE(line.eof());
    EXPECT_EQ(line.value(0).toString(), "Pose comprise");
    EXPECT_EQ(line.value(1).toDouble(), 12.5);
    EXPECT_EQ(line.value(2).toDouble(), 0) << "a value that is no number leaves the column";
    EXPECT_EQ(line.value(3).toDouble(), 5);
    EXPECT_EQ(line.value(4).toDouble(), 1);
    // The value that is no number is told, once.
    EXPECT_EQ(bed.prompts().messageTexts().filter(msg(7262)).size(), 1);

    closeWindow(*window);
}

// A buffer another program wrote may name any file as an article's text or
// put any number in a whole-number line: the line goes in, a file outside
// the TEMP folder is refused with its message and nothing of it is stored,
// and a number beyond a whole number's range counts as 0.
TEST(ArticleDrop, ARecordNamingAFileOutsideTheTempFolderBringsNoAttachment)
{
    installWindowHooks();
    EstimateWindowTestBed bed;
    std::unique_ptr<Poste> window(bed.openWindow(bed.makePricedEstimate(QStringLiteral("Outside.DEV"), kSmallTree)));
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    // A file beside the TEMP folder, which the record reaches with "..".
    QFile outside(TempPath + QStringLiteral("../outside.doc"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("not to be taken");
    outside.close();
    DraggedArticles articles;
    TransferRecord a = article("Enduit", "m2", 8, 3);
    a[kTransferTextFile] = QStringLiteral("../outside.doc");
    a[kTransferTimeKind] = QStringLiteral("1e300");
    a[kTransferCurrency] = QStringLiteral("-1e300");
    articles.picked = {a};
    dropOnPaintingRow(*window, articles);
    EXPECT_TRUE(articles.answer);
    db::Recordset line = window->estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT DataTextString, TimeKind, LocalDouble FROM Minute WHERE TaskIndex = ? AND Description = ?"),
        {kPainting, QStringLiteral("Enduit")}, db::RecordsetType::Snapshot);
    ASSERT_FALSE(line.eof());
    EXPECT_TRUE(line.value(0).isNull()) << "nothing of the outside file is stored";
    EXPECT_EQ(line.value(1).toDouble(), 0);
    EXPECT_EQ(line.value(2).toDouble(), 0);
    const QStringList told = bed.prompts().messageTexts().filter(msg(2524));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("n'est pas un nom de fichier du dossier temporaire")));

    closeWindow(*window);
}

} // namespace
} // namespace kz
