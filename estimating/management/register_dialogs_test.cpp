/*
 * Drives the client list against a register and a workbook written to disk, with file choices and
 * answers queued beforehand in the test bed. Each test seeds clients through `firm`, acts on a
 * ClientList built on that same register, then checks messages, widgets or stored rows. Message
 * texts appear as their number in angle brackets, so the headings and the expected messages are
 * written that way.
 */
#include "common/register/windows/register_dialogs.h"

#include "common/databases/price_databases.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"

#include "platform/office/spreadsheet_files.h"

#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace kz {
namespace {

class RegisterDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = DataPath + QStringLiteral("Entreprise.kzc");
        CreateManagementDatabase(path);
        firm = std::make_unique<reg::ManagementRegister>(path);
    }

    // A workbook of clients: the heading row, then `rows`.
    QString workbook(const QStringList &headings, const QList<QStringList> &rows)
    {
        office::SpreadsheetDocument document;
        office::Sheet sheet;
        sheet.name = QStringLiteral("Clients");
        auto put = [&sheet](int row, const QStringList &cells) {
            // An empty text leaves its cell out of the sheet, so the import meets gaps inside a
            // row.
            for (int c = 0; c < cells.size(); ++c)
                if (!cells[c].isEmpty()) {
                    office::Cell cell;
                    cell.row = row;
                    cell.column = c + 1;
                    cell.kind = office::CellKind::Text;
                    cell.text = cells[c];
                    sheet.cells.push_back(cell);
                }
        };
        put(1, headings);
        // Data starts on row 2 and the last row lands 40 further down: of four rows, three go to
        // 2, 3 and 4 and the fourth to 45, so an import that stopped at the first empty row would
        // miss it.
        for (int r = 0; r < rows.size(); ++r)
            put(r + 2 + (r == rows.size() - 1 ? 40 : 0), rows[r]); // the last one after empty rows
        // The sheet is copied here, so its cells must all be in place by now.
        document.sheets.push_back(sheet);
        const QString file = TempPath + QStringLiteral("clients.xlsx");
        EXPECT_TRUE(office::writeXlsx(document, file).ok());
        return file;
    }

    static QStringList headings()
    {
        QStringList list;
        for (int n : {7303, 2415, 864, 1589, 6713, 4971, 6259, 2778, 2332})
            list << QStringLiteral("<%1>").arg(n);
        return list;
    }

    EstimateWindowTestBed bed;
    QString path;
    // Declared after `bed`, so it is destroyed first, while the test bed still exists.
    std::unique_ptr<reg::ManagementRegister> firm;
};

TEST_F(RegisterDialogsTest, ClientsAreReadFromAWorkbookAddedOrUpdated)
{
    firm->saveClient({QStringLiteral("C0001"), QStringLiteral("Ancien nom"), {}, {}, {}, {}, {}});
    ClientList list(*firm, true);
    EXPECT_EQ(list.rowCount(), 1);

    // A heading that differs by one letter is refused.
    QStringList wrong = headings();
    // One digit short of the third heading, <864>; no rows are needed, as the headings alone
    // decide.
    wrong[2] = QStringLiteral("<86>");
    bed.prompts().queueFile(workbook(wrong, {}));
    list.importClients();
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<7595>"));

    bed.prompts().queueFile(workbook(headings(), {{"c0001", "Dupont SA", "3 rue Haute", "69003", "Lyon", "Monsieur Dupont"},
                                                  {"C0002", "50% Bâti", "", "", "", "", "04 00"},
                                                  {"", "sans numéro"},
                                                  {"C0003", "L'Atelier"}}));
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    list.importClients();
    // Two for the new C0002 and C0003, one for C0001, which is found although the workbook writes
    // c0001; the row without a number is in neither count.
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("2 <7599>\n\n1 <7598>"));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(firm->client(QStringLiteral("C0001"))->company, QStringLiteral("Dupont SA"));
    // Street, post code and town come from three columns but are stored as one text, joined by
    // bars.
    EXPECT_EQ(firm->client(QStringLiteral("C0001"))->address, QStringLiteral("3 rue Haute | 69003 | Lyon"));
    EXPECT_EQ(firm->client(QStringLiteral("C0003"))->company, QStringLiteral("L'Atelier"));

    // Searching by company with what the user types, wildcards and quotes as they are.
    list.sortBy(1);
    auto *grid = list.findChild<QTableWidget *>(QStringLiteral("TDBGrid1"));
    const struct
    {
        const char *typed, *company;
    } searches[] = {{"50%", "50% Bâti"}, {"l'a", "L'Atelier"}, {"dup", "Dupont SA"}};
    for (const auto &c : searches) {
        list.search(QString::fromUtf8(c.typed));
        EXPECT_EQ(grid->item(grid->currentRow(), 1)->text(), QString::fromUtf8(c.company)) << c.typed;
    }
}

TEST_F(RegisterDialogsTest, WithoutTheRightToManageClientsTheListOnlyChooses)
{
    firm->saveClient({QStringLiteral("C0001"), QStringLiteral("Dupont SA"), {}, {}, {}, {}, {}});
    ClientList list(*firm, false);
    for (const char *name : {"NewClient", "ModifyClient", "DeleteClient", "ImportClients"})
        EXPECT_FALSE(list.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(list.findChild<QWidget *>(QStringLiteral("ExportClients"))->isEnabled());
    // No row is selected beforehand: the only client is the one chosen, and its number is left in
    // the global.
    list.choose();
    EXPECT_EQ(ChosenClientNumber, QStringLiteral("C0001"));
}

} // namespace
} // namespace kz
