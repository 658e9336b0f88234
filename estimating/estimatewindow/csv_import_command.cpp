/*
 * Runs the import command on the environment grid: the grid supplies the workbook and the
 * selection, csvImportRefusal() judges them, and either the refusal's message or the import dialog
 * is shown. GridStateKept spans those steps; the refresh and the return of the focus come after
 * it.
 */
#include "csv_import_command.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/environment/csv_import_dialog.h"
#include "estimating/environment/environment_csv_import.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheetview/sheet_view.h"

namespace kz {

namespace {

// Gives the environment grid its selection and repaint back, whatever happened.
class GridStateKept
{
public:
    explicit GridStateKept(sheet::SheetView &grid)
        : m_grid(grid), m_selection(grid.selectionText()), m_repaint(grid.repaintEnabled())
    {
        m_grid.setRepaintEnabled(false);
    }
    ~GridStateKept()
    {
        // An empty saved text leaves the grid's present selection alone; the repaint setting goes
        // back to its earlier value, which may be off.
        if (!m_selection.isEmpty())
            m_grid.setSelectionText(m_selection);
        m_grid.setRepaintEnabled(m_repaint);
    }
    GridStateKept(const GridStateKept &) = delete;
    GridStateKept &operator=(const GridStateKept &) = delete;

private:
    sheet::SheetView &m_grid;
    QString m_selection;
    bool m_repaint;
};

} // namespace

void ImportCSVIntoEnvironment(Poste &window)
{
    sheet::SheetView &grid = window.environmentView();
    {
        // The inner block ends this guard before grid.refresh(), so the refresh runs with the
        // repaint setting already given back.
        const GridStateKept kept(grid);
        const sheet::Workbook &book = *grid.workbook();
        const sheet::Area selection = grid.selection();
        // Zero means no refusal; another value is the number of the message to show.
        if (const int refusal = csvImportRefusal(book, book.currentSheet(), selection))
            showMessage(msg(refusal), MessageIcon::Exclamation);
        else
            showCsvImportDialog(window.estimate(), selection);
    }
    grid.refresh();
    window.GiveFocusTOActiveControl();
}

void registerCsvImportCommand()
{
    commandRegistry().add(QStringLiteral("ID_ImportCSV"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (window && window->TheWhereAmI() == View::E)
            ImportCSVIntoEnvironment(*window);
    });
}

} // namespace kz
