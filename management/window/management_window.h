#pragma once
// The main window of the management program: one register at a time, shown
// in five tabs (quotations, clients and the three lookup lists), the filter
// panel with its saved filters, the sort choosers and the statistics frame
// under the quotation grid, and the command bar that runs every command.

#include "estimate_launcher.h"

#include "management/core/column_set.h"
#include "management/core/fill_plan.h"
#include "management/core/quotation_query.h"
#include "management/core/register_settings.h"
#include "management/core/statistics.h"

#include "common/register/management_register.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace kz::bar {
class CommandBarView;
}
namespace kz::sheet {
class SheetView;
}

namespace kz::mgt {

class ManagementWindow : public QMainWindow, private sheet::SheetViewListener
{
    Q_OBJECT
public:
    // `launcher` starts the main program on an estimate (not owned).
    explicit ManagementWindow(EstimateLauncher &launcher, QWidget *parent = nullptr);
    ~ManagementWindow() override;

    bar::CommandBar &commandBar() { return m_bar; }
    // The dispatcher of the bar (what a click on a tool runs).
    void ToolClick(const QString &id);
    // The one-shot timer that reopens the last register after the load.
    void Timer1_Timer();
    QTimer &timer1() { return m_timer1; }

    // What the window shows, as the user reads it.
    const QString &currentPath() const { return m_currentPath; }
    bool registerOpen() const { return m_register != nullptr; }
    sheet::SheetView &grid(int tab) const { return *m_grids[size_t(tab)]; }
    sheet::Workbook &book(int tab) { return *m_books[size_t(tab)]; }
    QTabWidget &tabs() const { return *m_tabs; }
    int viewScale() const;
    // The statistics frame's value labels, row by row: won, its share, lost,
    // its share, waiting, its share, total; counts then amounts.
    QStringList statisticsTexts() const;
    // The register's row shown at a grid row (-1 for subtotal and total rows).
    int recordAtRow(int row) const;
    const ColumnSet &columns() const { return m_columns; }
    // The edit commands on the tab in front: 1 deletes the selected row, 2
    // edits it (the record dialog of a quotation), 3 adds a row.
    void MnueditItem(int command);
    // --- Spreadsheet macros (macro_commands.cpp) ---------------------------------------
    static QString macroListPath();
    static QString macroBarPath();
    // Runs macro `k` (0 to 9): the grid sorted as the macro says is written
    // to its data workbook, its macro workbook copied to its working copy,
    // which opens in the spreadsheet program. The working copy's path, empty
    // when the run stopped (told to the user).
    QString LaunchAMacro(int k);
    // The macro tools as the bar's list says (captions the macros' titles;
    // with `toolTips`, their tips too).
    void showMacroTools(bool toolTips);
    // The grid's sort as the sort choosers show it.
    void currentSort(QString &firstKey, QString &secondKey, QString &direction) const;
    void macroListNotWritten();

    // The virtual number of the quotation at a grid row (0 for none).
    double virtualNumberAtRow(int row) const;
    // Rewrites the grid row of one quotation from the register (after an
    // edit), leaving the other rows, subtotals and total; false when the
    // grid does not show it or the register no longer holds it.
    bool rewriteQuotationRow(double virtualNumber);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // --- Building -------------------------------------------------------------------
    void buildCommandBar();
    void localizeCommandBar();
    QWidget *buildFilterPanel();
    void applyBaseToolState(bool open);
    void resetToolsNoBase();
    void tabChanged(int tab);

    // --- Registers ------------------------------------------------------------------
    void newRegister();
    void openRegisterFromDialog();
    // Opens `path`; `askPassword` false for a register just made.
    bool openRegister(const QString &path, bool askPassword);
    void closeRegister();
    void changePassword();
    void configureColumns();
    void renameLists();

    // --- Upkeep (upkeep_commands.cpp) --------------------------------------------------
    // Backs the closed register up; `interactive` says so when done. False when no copy was made.
    bool backUp(const QString &location, bool interactive);
    void backUpIfDue(const QString &location);
    void backupNow();
    void backupSettings();
    void flush();
    void optimise();
    // Writes the grid of the tab in front with its print layout and opens it
    // in the spreadsheet program; its path, empty when nothing was written.
    QString exportGrid();
    void refuse(const QString &path, const QString &detail);

    // --- Grids ----------------------------------------------------------------------
    void layoutGrids();
    void rebuildSortChoosers();
    void trimSecondSortKeyMarker();
    void fillQuotationGrid();
    void fillListGrids();
    void showResultStatistics();
    void sortFromHeading(int column);
    // Sorts by the first chooser's column; false when it names none.
    bool sortChooserClicked(bool first);
    void runQuery();
    // The quotations' texts come from the clients too: a change made on the
    // clients' page marks them, and they are read again once they are shown
    // or a command may use them, not while the clients are being worked on.
    void quotationsChangedFromClients();
    void refreshStaleQuotations();
    void zoom(bool in);
    void takeColumnWidths();
    void refitRows();
    void applyColumnWidths();
    void openEstimate();

    // --- Edit commands (edit_commands.cpp) ---------------------------------------------
    void deleteQuotation();
    void editQuotation();
    void newQuotation();
    void selectQuotation(double virtualNumber);
    void deleteClientRow();
    void editClientRow();
    void newClientRow();
    void selectClientRow(const QString &number);
    QString clientNumberAtActiveRow() const;
    void importClients();
    void deleteListRow(int tab);
    void renameListRow(int tab);
    void newListRow(int tab);
    void selectListRow(int tab, double number);
    void reportFailure(int message, const QString &description);

    // --- Statements (statement_commands.cpp) ----------------------------------------------
    void recordStatementsOfSelection();

    // --- Filter panel ---------------------------------------------------------------
    Filter panelFilter() const;
    void setPanelFilter(const Filter &filter);
    void fillFilterLists();
    void fillSavedFilterList();
    void resetFilter(bool apply);
    void applyFilter();
    void saveFilter();
    void loadFilter(const QString &name);
    void deleteFilter();

    // sheet view events of the quotation grid
    void click(int row, int column) override;
    void doubleClick(int row, int column, bool &edit) override;
    void keyDown(int &keyCode, int shift) override;
    void mouseDown(int button, int shift, int x, int y) override;
    void mouseUp(int button, int shift, int x, int y) override;

    // Double clicks on the client and list grids are the edit command.
    class ListGridListener;
    std::unique_ptr<ListGridListener> m_listListener;

    EstimateLauncher &m_launcher;
    bar::CommandBar m_bar;
    bar::CommandBarView *m_barView = nullptr;
    QTabWidget *m_tabs = nullptr;
    std::array<std::unique_ptr<sheet::Workbook>, 5> m_books;
    std::array<sheet::SheetView *, 5> m_grids{};
    QWidget *m_panel = nullptr;
    QTimer m_timer1, m_timer2;
    QTimer m_resize; // one-shot refit of the quotation rows after a heading drag

    // filter panel
    QLineEdit *m_text1 = nullptr, *m_text2 = nullptr, *m_text3 = nullptr;
    QComboBox *m_combo2 = nullptr, *m_combo3 = nullptr, *m_combo4 = nullptr, *m_combo5 = nullptr;
    QComboBox *m_combo1 = nullptr, *m_combo6 = nullptr;
    std::array<QRadioButton *, 4> m_options{};
    std::array<QDateEdit *, 4> m_pickers{};
    std::array<QLabel *, 8> m_filterLabels{};
    QListWidget *m_list1 = nullptr;
    std::array<QLabel *, 14> m_statistics{};
    QLabel *m_sortLabel = nullptr;
    bool m_choosersGuard = false;
    bool m_listGuard = false;

    // register
    std::unique_ptr<reg::ManagementRegister> m_register;
    QString m_currentPath;
    QString m_lastPath;
    ColumnSet m_columns;
    RegisterNames m_names;
    RegisterSettings m_settings;
    bool m_columnWidthsChanged = false;
    std::vector<double> m_pressWidths;
    int m_headerPressY = 0;

    // result set of the quotation grid
    struct Record
    {
        std::vector<db::Value> values; // the shown entries' query columns, by slot
        ResultRow result;
        double virtualNumber = 0;
    };
    std::vector<Record> m_records;
    bool m_quotationsStale = false; // m_records predate a change of the clients
    std::array<int, 110> m_slotOfColumn{}; // query column -> slot of Record::values, -1 none
    const db::Value &valueOf(const Record &record, int queryColumn) const;
    Record recordOf(const db::RowValues &row) const;
    std::vector<int> m_queryColumns; // the query columns a Record keeps, by slot
    // The latest statement of each quotation (its fields 0 to 107), when time tracking is on.
    using Statements = std::unordered_map<double, std::vector<db::Value>>;
    Statements latestStatements(std::optional<double> only = std::nullopt) const;
    // Writes grid row `r` of a quotation; formula columns copy row `formulaRow`'s (0: none written yet).
    void writeQuotationRow(int r, const Record &record, int formulaRow, const Statements &statements);
    std::vector<int> m_rowRecords; // grid row -> record (-1: none), from row 0
    // The client each row of the client grid was last filled with, from row 2
    // (none: a row not filled since the grid was laid out).
    std::vector<std::optional<reg::ClientRow>> m_clientRowsShown;
    SortOrder m_order;
    bool m_groupBySortKey = false;
    int m_sortColumn = 0;
    int m_lastSheetRow = 1;
};

// The client and list grids: a double click on a data row edits it; the
// Delete key clears nothing.
class ManagementWindow::ListGridListener : public sheet::SheetViewListener
{
public:
    explicit ListGridListener(ManagementWindow &window) : m_window(window) {}
    void doubleClick(int row, int, bool &edit) override
    {
        edit = false;
        if (row > 1)
            m_window.MnueditItem(2);
    }
    void keyDown(int &keyCode, int) override
    {
        if (keyCode == 46)
            keyCode = 0;
    }
    // Cells cut or pasted by hand: the client grid's next refill compares
    // every cell again, and so puts them back as the register holds them.
    void modified() override { m_window.m_clientRowsShown.clear(); }

private:
    ManagementWindow &m_window;
};

} // namespace kz::mgt
