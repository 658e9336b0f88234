// A contractor orders the materials of several jobs at once: he lists the
// estimates of the villa and of the garage (the school, open on his screen,
// is refused by name), builds one bill of all their lines, sorts it by
// supplier and groups it, and finds the concrete of both jobs under
// LAFARGE, counted as often as each task is built; the list goes to his
// spreadsheet program. He also fills in the order form of the tender
// service, prints it, and finds it filled in the next time.

#include "story.h"

#include "common/estimatefile/estimate_archive.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace kz {
namespace {

class BillOfMaterialsStory : public Story
{
protected:
    // An estimate archive of one task built `times` times, whose minute holds
    // `lines` (description, unit, quantity, supplier).
    struct Line
    {
        const char *description;
        const char *unit;
        double quantity;
        const char *supplier;
    };
    QString estimateArchive(const QString &name, const char *task, double times, std::initializer_list<Line> lines)
    {
        const QString path = estimateFile(name + QStringLiteral(".DEV"),
                                          {{"0100000000000000", 0, "Chantier"}, {"0101000000000000", 1, task}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = ?, WPRInternalQuantity = ? "
                                        "WHERE WPRIndex = '0101000000000000'"),
                         {true, times});
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) "
                                        "VALUES ('0101000000000000', 0, '')"));
        int number = 0;
        for (const Line &line : lines)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, "
                                            "Supplier, Reference, Familly, FreeField) "
                                            "VALUES ('0101000000000000', ?, ?, ?, ?, ?, '', '', '')"),
                             {++number, QString::fromUtf8(line.description), QString::fromUtf8(line.unit),
                              line.quantity, QString::fromUtf8(line.supplier)});
        database.close();
        EXPECT_TRUE(ZipOrUnzipEstimate(path, QString(), ArchiveMode::Beside));
        return dataFile(name + QStringLiteral(".DVZ"));
    }

    static QByteArray digest(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // The texts of the grid's shown columns, row by row, as the user reads them.
    static QList<QStringList> shownRows(QTableView &grid)
    {
        QList<QStringList> rows;
        QAbstractItemModel &model = *grid.model();
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < model.columnCount(); ++column)
                if (!grid.isColumnHidden(column))
                    texts << model.data(model.index(row, column)).toString();
            rows << texts;
        }
        return rows;
    }
    static QStringList shownCaptions(QTableView &grid)
    {
        QStringList captions;
        QAbstractItemModel &model = *grid.model();
        for (int column = 0; column < model.columnCount(); ++column)
            if (!grid.isColumnHidden(column))
                captions << model.headerData(column, Qt::Horizontal).toString();
        return captions;
    }

    static void printToFile(QWidget &dialog, const QString &pdf)
    {
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
        ASSERT_NE(file, nullptr);
        file->setText(pdf);
        QTest::keyClick(&dialog, Qt::Key_Return);
    }
};

TEST_F(BillOfMaterialsStory, TheConcreteOfTwoJobsIsOrderedFromItsSupplierInOneList)
{
    startProgram();
    const QString villa = estimateArchive(QStringLiteral("Villa"), "Fondations", 2,
                                          {{"Béton C25", "m3", 6, "LAFARGE"}, {"Parpaing 20", "u", 100, "Weber"}});
    const QString garage = estimateArchive(QStringLiteral("Garage"), "Dalle", 1, {{"Béton C25", "m3", 6, "LAFARGE"}});
    const QString ecole = estimateArchive(QStringLiteral("Ecole"), "Préau", 1, {{"Béton C30", "m3", 4, "LAFARGE"}});
    const QString garageDatabase = dataFile(QStringLiteral("Garage.DEV"));
    ASSERT_TRUE(ZipOrUnzipEstimate(QString(), garage, ArchiveMode::Beside)) << "the garage kept as a plain database";
    QFile::remove(garage);
    const QByteArray villaBefore = digest(villa), garageBefore = digest(garageDatabase);
    m_prompts->queueFile(ecole);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());
    m_prompts->clear();
    noSpreadsheetProgram();
    OpenedFiles desktop;

    bool listed = false, built = false;
    QList<QStringList> detail, grouped;
    QStringList groupCaptions;
    inNextModalWindow([&](QWidget &choice) {
        ASSERT_EQ(choice.objectName(), QStringLiteral("MultiNomenclatures"));
        auto *list = choice.findChild<QListWidget *>(QStringLiteral("estimates"));
        ASSERT_TRUE(list);
        // The three estimates chosen in the file dialog; the school is open.
        m_prompts->queueFiles(QStringList{villa, garageDatabase, ecole});
        clickButton(choice, "add");
        ASSERT_EQ(list->count(), 3);
        m_prompts->queueFiles(QStringList{villa});
        clickButton(choice, "add");
        EXPECT_EQ(list->count(), 3) << "a file already listed is listed once";
        clickButton(choice, "build");
        const QString refusal = m_prompts->messageTexts().value(0);
        EXPECT_TRUE(refusal.contains(ecole) && refusal.contains(msg(2579))) << refusal.toStdString();
        EXPECT_EQ(list->count(), 3) << "the list stays as it was";
        // The school taken off the list.
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSelected(list->item(row)->text() == ecole);
        clickButton(choice, "remove");
        ASSERT_EQ(list->count(), 2);
        listed = true;
        choice.findChild<QRadioButton *>(QStringLiteral("allLines"))->click();

        inNextModalWindow([&](QWidget &bill) {
            ASSERT_EQ(bill.objectName(), QStringLiteral("OrderData"));
            auto *grid = bill.findChild<QTableView *>(QStringLiteral("grid"));
            ASSERT_TRUE(grid);
            const bool ready = waitUntil([grid] { return grid->isVisible(); });
            EXPECT_TRUE(ready) << m_prompts->messageTexts().join('|').toStdString();
            if (!ready) {
                bill.close();
                return;
            }
            snapshotOf(bill, "bill_detail");
            detail = shownRows(*grid);
            // By supplier, then grouped.
            auto *orders = bill.findChild<QComboBox *>(QStringLiteral("sortOrder"));
            orders->setFocus();
            QTest::keyClick(orders, Qt::Key_Down);
            EXPECT_EQ(orders->currentText(), msg(2220));
            clickButton(bill, "group");
            grouped = shownRows(*grid);
            groupCaptions = shownCaptions(*grid);
            snapshotOf(bill, "bill_grouped");
            built = true;
            clickButton(bill, "export");
            waitUntil([&desktop] { return !desktop.opened.isEmpty(); });
            clickButton(bill, "detail");
            EXPECT_EQ(shownRows(*grid).size(), 3) << "back to the lines";
            clickButton(bill, "close");
        });
        clickButton(choice, "build");
        clickButton(choice, "close");
    });
    click("ID_Trismultiples");
    ASSERT_TRUE(listed);
    ASSERT_TRUE(built) << m_prompts->messageTexts().join('|').toStdString();

    // Three lines: the villa's counted twice.
    ASSERT_EQ(detail.size(), 3);
    QStringList quantities;
    for (const QStringList &row : detail)
        quantities << row.join(QLatin1Char('|'));
    EXPECT_TRUE(quantities.join(QLatin1Char('\n')).contains(QStringLiteral("200"))) << quantities.join('\n').toStdString();
    // One row per supplier: LAFARGE with 12 + 6 m3 of concrete.
    ASSERT_EQ(grouped.size(), 2) << grouped.size();
    const int quantityColumn = int(groupCaptions.indexOf(msg(4901)));
    ASSERT_GE(quantityColumn, 0) << groupCaptions.join('|').toStdString();
    EXPECT_EQ(grouped[0][0], QStringLiteral("LAFARGE"));
    EXPECT_EQ(grouped[0][quantityColumn], QStringLiteral("18"));
    EXPECT_EQ(grouped[1][0], QStringLiteral("Weber"));
    EXPECT_EQ(grouped[1][quantityColumn], QStringLiteral("200"));

    // The workbook opened, read back from the disk: one row per supplier
    // with its sums, and the grand total.
    ASSERT_EQ(desktop.opened.size(), 1);
    const QString workbook = TempPath + QStringLiteral("KZNomenclature.xlsx");
    EXPECT_EQ(desktop.opened.last(), workbook);
    sheet::Workbook book;
    ASSERT_EQ(book.read(workbook), sheet::SheetError::None);
    QStringList firstColumn;
    for (int row = 1; row <= book.lastRow(1); ++row)
        firstColumn << book.text(1, row, 1);
    const int lafarge = int(firstColumn.indexOf(QStringLiteral("LAFARGE"))) + 1;
    ASSERT_GT(lafarge, 0) << firstColumn.join('|').toStdString();
    int quantityAt = 0;
    for (int column = 1; column <= book.lastColumn(1); ++column)
        if (book.text(1, 2, column) == msg(4901))
            quantityAt = column;
    ASSERT_GT(quantityAt, 0);
    EXPECT_EQ(book.number(1, lafarge, quantityAt), 18);
    const int total = int(firstColumn.indexOf(msg(6327))) + 1;
    ASSERT_GT(total, 0);
    EXPECT_EQ(book.number(1, total, quantityAt), 218);

    // Nothing of the estimates changed; the school is still open.
    EXPECT_EQ(digest(villa), villaBefore);
    EXPECT_EQ(digest(garageDatabase), garageBefore);
    EXPECT_EQ(openWindows(), 1);
    quitProgram();
}

TEST_F(BillOfMaterialsStory, TheServiceOrderFormKeepsWhatWasTypedOnceItIsPrinted)
{
    startProgram();
    const QString pdf = m_folders.temp() + QStringLiteral("bon.pdf");
    bool printed = false;
    inNextModalWindow([&](QWidget &form) {
        ASSERT_EQ(form.objectName(), QStringLiteral("ScribeOrder"));
        auto *grid = form.findChild<sheet::SheetView *>(QStringLiteral("form"));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(waitUntil([grid] { return grid->isVisible(); }));
        typeAt(*grid, 15, 2, QStringLiteral("AO-2026-17"));
        typeAt(*grid, 16, 2, QStringLiteral("Mairie de Lyon"));
        EXPECT_EQ(grid->workbook()->text(1, 15, 2), QStringLiteral("AO-2026-17"));
        snapshotOf(form, "service_order_form");
        inNextModalWindow([pdf](QWidget &dialog) { printToFile(dialog, pdf); }, "QPrintDialog");
        clickButton(form, "print");
        printed = true;
        clickButton(form, "close");
    });
    click("ID_Commanderuneprestation");
    ASSERT_TRUE(printed);
    EXPECT_TRUE(QFile::exists(pdf));

    // Opened again: the form is filled in. Typing without printing keeps nothing.
    QString reference;
    inNextModalWindow([&](QWidget &form) {
        auto *grid = form.findChild<sheet::SheetView *>(QStringLiteral("form"));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(waitUntil([grid] { return grid->isVisible(); }));
        reference = grid->workbook()->text(1, 15, 2);
        typeAt(*grid, 15, 2, QStringLiteral("brouillon"));
        clickButton(form, "close");
    });
    click("ID_Commanderuneprestation");
    EXPECT_EQ(reference, QStringLiteral("AO-2026-17"));
    sheet::Workbook kept;
    ASSERT_EQ(kept.read(dataFile(QStringLiteral("SCRIBEOr.xls"))), sheet::SheetError::None);
    EXPECT_EQ(kept.text(1, 15, 2), QStringLiteral("AO-2026-17"));
    EXPECT_EQ(kept.text(1, 16, 2), QStringLiteral("Mairie de Lyon"));

    // Without the form in the data folder, one message and no window.
    QFile::remove(dataFile(QStringLiteral("SCRIBEOr.xls")));
    m_prompts->clear();
    click("ID_Commanderuneprestation");
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().value(0).contains(msg(2592)));

    // The tender service says in one message that it cannot be reached.
    m_prompts->clear();
    click("ID_Spigao");
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(9955)});
    quitProgram();
}

} // namespace
} // namespace kz
