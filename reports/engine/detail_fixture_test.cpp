/*
 * Prepares one estimate in two matching forms: a temporary database holding task records and
 * minute lines, and a workbook in books[3] holding the tree and the bill. The constructor fills
 * both from the same task list, so a task's code links its bill row to its database lines.
 * buildBill() then produces the report in books[1] and loads the lines, and it has to run before
 * rowOf() or rowText() can find anything the report builder wrote.
 */
#include "detail_fixture_test.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "tests/support/language_file.h"

namespace kz::report::testing {

namespace {

constexpr int kTree = 1, kBill = 2;

} // namespace

DetailFixture::DetailFixture(const std::vector<Task> &tasks)
{
    loadLanguageFileForTests();
    m_path = m_dir.filePath(QStringLiteral("Villa.mdb"));
    CreateEstimateDatabase(m_path, false, true, false);
    {
        // The inner scope ends the writing connection before the constructor goes on; buildBill()
        // later opens the same path read-only through a workspace of its own.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_path);
        database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRQuantity, "
                                        "WPRIsAMinute, WPRInternalQuantity) VALUES ('0100000000000000', 0, 'Gros œuvre', 1, 0, 1)"));
        int position = 1;
        for (const Task &task : tasks) {
            // The label is cut to 15 characters here while the workbook gets the full text, so a
            // longer text differs between the two.
            database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                            "WPRQuantity, WPRByTotal, WPRIsAMinute, WPRInternalQuantity) "
                                            "VALUES (?, ?, ?, 'u', ?, ?, ?, 1)"),
                             {task.code, position++, task.text.left(15), task.quantity, task.byTotal, !task.branch});
            if (task.branch)
                continue;
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit) VALUES (?, 0, '', ?)"),
                             {task.code, task.recalculationPending ? QStringLiteral("RECALC!") : QString()});
            // Totals are derived from unit figures: quantity 2 at unit cost 5 stores TotalCost 10,
            // while FreeDouble1 keeps the unit selling price. Both coefficients are 1, so they
            // change nothing.
            for (const Line &l : task.lines)
                database.execute(
                    QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, TotalCost, "
                                   "FreeDouble1, LineSellingPrice, FreeField, Reference, Familly, DatabaseSource, "
                                   "FreeDouble2, CoeffOnPrice, CoeffOnTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)"),
                    {task.code, l.number, l.description, l.unit, l.quantity, l.quantity * l.unitCost, l.unitSelling,
                     l.quantity * l.unitSelling, l.freeField, l.reference, l.family, l.source, l.forced});
        }
    }

    sheet::Workbook &q = books[3];
    q.insertSheets(2, 1);
    q.setText(kBill, 3, 1, QStringLiteral("1"));
    q.setText(kBill, 3, 2, QStringLiteral("Gros œuvre"));
    q.setText(kBill, 3, 10, QStringLiteral("NODE"));
    q.setText(kTree, 3, 10, QStringLiteral("0100000000000000"));
    q.setText(kTree, 3, 1, QStringLiteral("Gros œuvre"));
    q.setNumber(kTree, 3, 4, 1);
    q.setNumber(kTree, 3, 12, 3);
    int row = 4;
    for (const Task &task : tasks) {
        q.setText(kBill, row, 1, task.number);
        q.setText(kBill, row, 2, task.text);
        q.setText(kBill, row, 3, QStringLiteral("u"));
        q.setNumber(kBill, row, 4, task.quantity);
        q.setNumber(kBill, row, 8, task.price);
        q.setFormula(kBill, row, 9, QStringLiteral("D%1*H%1").arg(row));
        q.setText(kBill, row, 10, task.branch ? QStringLiteral("NODE") : task.code);
        q.setNumber(kBill, row, 12, row);
        q.setText(kTree, row, 10, task.code);
        q.setText(kTree, row, 1, task.text);
        q.setText(kTree, row, 3, QStringLiteral("u"));
        q.setNumber(kTree, row, 4, task.quantity);
        q.setNumber(kTree, row, 12, row);
        q.setNumber(kTree, row, 14, task.byTotal ? -1 : 0);
        ++row;
    }
    // The branch code again, on the row after the last task, closes the branch. With two tasks
    // they fill rows 4 and 5, this is row 6, the total is row 7 and its formula is SUM(I4:I5).
    q.setText(kBill, row, 10, QStringLiteral("0100000000000000"));
    const int total = row + 1;
    q.setText(kBill, total, 2, QStringLiteral("MONTANT TOTAL H.T."));
    q.setFormula(kBill, total, 9, QStringLiteral("SUM(I4:I%1)").arg(row - 1));
    q.setNumber(kBill, 1, 13, total);
    handOff.MaxiTotalLine = 0;
    handOff.FreeBottomLines = 0;
    handOff.EstimateDatabasePath = m_path;
    handOff.SharedRoundedMinute = 0;
    handOff.NbDecRoundedQtyInMinutes = 3;
    // With a rate of 1 in all slots, currency conversion leaves test prices unchanged.
    handOff.CurrencyRate.fill(1);
}

void DetailFixture::buildBill()
{
    // The bill sheet comes first, since it fills the report book and state; the lines are then
    // read from the database the constructor wrote.
    BuildBillSheet({books[0], books[1], books[2], books[3]}, handOff, settings, msg(5139), state);
    db::OpenOptions options;
    options.readOnly = true;
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(m_path, options);
    lines.read(database);
}

int DetailFixture::rowOf(const QString &text)
{
    // The match is exact and the topmost row wins when a text occurs twice. Rows count from 1,
    // which leaves 0 free to mean not found.
    for (int row = 1; row <= books[1].lastRow(1); ++row)
        if (books[1].text(1, row, 2) == text)
            return row;
    return 0;
}

QString DetailFixture::rowText(int row)
{
    QStringList cells;
    for (int column = 1; column <= 9; ++column)
        cells << books[1].text(1, row, column);
    // Empty cells keep their place, so the result has eight bars whatever the row holds.
    return cells.join(QLatin1Char('|'));
}

} // namespace kz::report::testing
