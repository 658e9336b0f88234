/*
 * Sums an estimate's task, or a range of its minute lines, into a read-only workbook shown in a
 * modal dialog that can print it or export it. The constructor lays out captions only and starts a
 * timer; the sums run afterwards, reporting progress in a panel. Each recap block is made in two
 * passes, layOut for captions and formats, then buildBlock for figures and hidden rows, and
 * finishBuild recalculates and gives the window back to the user. Summing processes events while
 * it runs, so m_building marks the time when closing and scrolling must be ignored. The free
 * functions at the end open the window from the minute, or from the task at the cursor.
 */
#include "recaps_window.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/minute/minute_statistics.h"
#include "estimating/quotation/special_columns.h"
#include "estimating/recalc/column_formulas_run.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/task_path_text.h"
#include "platform/db/error.h"
#include "platform/sheetview/fitted_sizes.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

namespace kz {

namespace {

// Row numbers within one block, to which callers add the block's offset. Each of the three lists
// reserves 100 rows, one per kind or added column: supplies 5 to 104, labour 109 to 208, added
// columns 215 to 314, each directly followed by its total row. Moving a first row means moving its
// total too, since the sums run from the first row to the row before the total.
constexpr int kColumns = 5;
constexpr int kSupplyFirst = 5, kSupplyTotal = 105;
constexpr int kLabourHeading = 108, kLabourFirst = 109, kLabourTotal = 209, kGrandTotal = 211;
constexpr int kAddedHeading = 214, kAddedFirst = 215, kAddedTotal = 315;
constexpr int kSellingRow = 317, kNotesHeading = 319, kNotes = 320;
// Stacked blocks of a per-sub-task sheet start this many rows apart; the
// row before each stays visible between them.
constexpr int kBlockStep = 317;
// Larger than kBlockStep because it is the count of rows shown again for a stacked block, not the
// distance between blocks.
constexpr int kBlockRows = 319;
constexpr int kSheet = 1;

QString withCurrency(int message, const QString &currency)
{
    return msg(message) + QLatin1Char(' ') + currency;
}

// Pads the kind to two digits, so kind 7 gives "07 - " followed by the name. The name is appended
// after arg() has run, so a percent sign in it is never taken for a placeholder.
QString kindLabel(int kind, const QString &name)
{
    return QStringLiteral("%1 - ").arg(kind, 2, 10, QLatin1Char('0')) + ProperCase(name);
}

void setBorder(sheet::Workbook &book, int s, int row, bool top)
{
    book.changeFormat(s, sheet::Area{row, 1, row, kColumns}, [top](sheet::CellFormat &format) {
        (top ? format.top : format.bottom).style = 1;
    });
}

void setBold(sheet::Workbook &book, int s, int row)
{
    book.changeFormat(s, sheet::Area{row, 1, row, kColumns}, [](sheet::CellFormat &format) { format.bold = true; });
}

// Rows are absolute and inclusive: column B with 5 and 104 gives "SUM(B5:B104)".
QString sumFormula(QChar column, int first, int last)
{
    return QStringLiteral("SUM(%1%2:%1%3)").arg(column).arg(first).arg(last);
}

} // namespace

// The range is copied into const members, so the recap keeps describing the same lines however
// often it is rebuilt. The estimate is held by reference and has to outlive the dialog.
Recaps::Recaps(EstimateContext &estimate, const RecapRange &range, bool lineRange, QWidget *parent)
    : QDialog(parent), m_estimate(estimate), m_task(range.task), m_firstLine(range.RecapFirstLine),
      m_lastLine(range.RecapLastLine), m_sellingTotal(range.RecapSellingTotal), m_lineRange(lineRange)
{
    setWindowTitle(msg(5671));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QGridLayout(this);
    m_view = new sheet::SheetView;
    m_view->setWorkbook(&m_book);
    sheet::SheetDisplay display = m_view->display();
    display.gridLines = false;
    display.rowHeadings = false;
    display.columnHeadings = false;
    display.zeroValues = false;
    m_view->setDisplay(display);
    sheet::SheetInteraction interaction = m_view->interaction();
    interaction.inCellEditing = false;
    interaction.deleting = false;
    m_view->setInteraction(interaction);
    layout->addWidget(m_view, 0, 0, 1, 5);
    m_panel = new QLabel(msg(6525));
    m_panel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_panel, 1, 0, 1, 5);
    m_perSubTask = new QPushButton(msg(7403));
    m_export = new QPushButton(msg(241));
    m_print = new QPushButton(msg(285));
    m_close = new QPushButton(msg(244));
    layout->addWidget(m_perSubTask, 2, 0, Qt::AlignLeft);
    layout->addWidget(m_export, 2, 2);
    layout->addWidget(m_print, 2, 3);
    layout->addWidget(m_close, 2, 4);
    layout->setColumnStretch(1, 1);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_print, &QPushButton::clicked, this, &Recaps::print);
    connect(m_export, &QPushButton::clicked, this, &Recaps::exportToSpreadsheet);
    connect(m_perSubTask, &QPushButton::clicked, this, &Recaps::switchPerSubTask);
    m_view->setEnabled(false);
    // The filter sits on the viewport, which is where wheel events arrive, so that eventFilter can
    // replace the view's own scrolling.
    m_view->viewport()->installEventFilter(this);
    setButtonsEnabled(false);
    layOut(kSheet, 0);
    resize(840, 560);
    // The delay lets exec() show the window with its panel text before the long sum begins. The
    // timer is tied to the dialog, so destroying the dialog cancels it.
    QTimer::singleShot(100, this, &Recaps::build);
}

Recaps::~Recaps() = default;

// The sub-task button also depends on m_hasSubTasks, which only build() sets. Until that first
// recap is done the button stays disabled, whatever is passed here.
void Recaps::setButtonsEnabled(bool enabled)
{
    for (QPushButton *button : {m_close, m_print, m_export})
        button->setEnabled(enabled);
    // Per-sub-task sheets only for a task with sub-tasks, never for minute lines.
    m_perSubTask->setEnabled(enabled && !m_lineRange && m_hasSubTasks);
}

// Must run before buildBlock for the same offset: it writes a provisional title into the block's
// first row, which buildBlock then replaces with the real one. Column widths belong to the whole
// sheet, so stacked blocks simply set the same widths again.
void Recaps::layOut(int s, int o)
{
    sheet::Workbook &book = m_book;
    const QString currency = m_estimate.window().MasterMoney;
    book.setColumnWidth(s, 1, 1, 44);
    book.setColumnWidth(s, 2, kColumns, 14);
    book.setText(s, o + 1, 1, msg(5670));
    book.setText(s, o + 3, 1, msg(2953));
    book.setText(s, o + 4, 1, msg(2082));
    book.setText(s, o + 4, 2, withCurrency(4786, currency));
    book.setText(s, o + kSupplyTotal, 1, msg(6331));
    book.setText(s, o + 107, 1, msg(5303));
    book.setText(s, o + kLabourHeading, 1, msg(2082));
    book.setText(s, o + kLabourHeading, 2, withCurrency(4786, currency));
    book.setText(s, o + kLabourHeading, 3, msg(6265));
    book.setText(s, o + kLabourHeading, 4, msg(6611));
    book.setText(s, o + kLabourHeading, 5, msg(6269));
    book.setText(s, o + kLabourTotal, 1, msg(6334));
    book.setText(s, o + kGrandTotal, 1, withCurrency(1963, currency));
    book.setText(s, o + 213, 1, msg(1464));
    book.setText(s, o + kAddedHeading, 1, msg(2082));
    book.setText(s, o + kAddedHeading, 2, msg(6637));
    book.setText(s, o + kAddedHeading, 3, msg(5089));
    book.setText(s, o + kAddedTotal, 1, msg(6330));
    book.setText(s, o + kSellingRow, 1, withCurrency(5463, currency));
    for (int row : {4, kLabourHeading, kAddedHeading})
        setBorder(book, s, o + row, false);
    for (int row : {kSupplyTotal, kLabourTotal, kAddedTotal})
        setBorder(book, s, o + row, true);
    for (int row : {1, 3, 107, 213, kSupplyTotal, kLabourTotal, kGrandTotal, kAddedTotal, kSellingRow, kNotesHeading})
        setBold(book, s, o + row);
    // One area covers both supplies and labour, from row 5 to the grand total, in columns 2 to 5.
    // The added columns lie below it and get no amount format from here.
    book.changeFormat(s, sheet::Area{o + kSupplyFirst, 2, o + kGrandTotal, kColumns}, [](sheet::CellFormat &format) {
        format.numberFormat = QStringLiteral("#,##0.00");
    });
    // Column 3 of this list holds the added column's rank, shown with two digits: 7 appears as 07.
    book.changeFormat(s, sheet::Area{o + kAddedFirst, 3, o + kAddedTotal, 3},
                      [](sheet::CellFormat &format) { format.numberFormat = QStringLiteral("00"); });
}

void Recaps::build()
{
    m_building = true;
    m_hasSubTasks = buildBlock(kSheet, 0, m_task);
    finishBuild();
}

// Common end of every build. The recalculation has to come before the sheet is shown, as the
// totals are written as formulas. The workbook is attached again because switchPerSubTask detaches
// it, and m_built stays true from here on, so later rebuilds are told apart by m_building alone.
void Recaps::finishBuild()
{
    m_book.recalc();
    m_book.setCurrentSheet(kSheet);
    m_view->setWorkbook(&m_book);
    m_view->setSheet(kSheet);
    sheet::SheetDisplay display = m_view->display();
    display.sheetTabs = m_book.sheetCount() > 1;
    m_view->setDisplay(display);
    m_panel->hide();
    m_view->setEnabled(true);
    m_view->setActiveCell(4, 1);
    m_building = false;
    m_built = true;
    setButtonsEnabled(true);
}

// Fills the block whose rows start after offset o. A database error while summing is shown to the
// user, after which the block is still completed from a default-constructed result. The return
// value matters to build() alone; switchPerSubTask ignores it, so the button's state keeps
// following the task the window was opened for.
bool Recaps::buildBlock(int s, int o, const QString &taskCode)
{
    sheet::Workbook &book = m_book;
    const EstimateWindowState &w = m_estimate.window();
    const bool sellingShown = m_lineRange && PVColsAreShown();
    int maxRow = o + kAddedTotal;
    // The selling rows use absolute positions on the first sheet. That holds because a line range
    // never offers the per-sub-task sheets, so this branch always runs with offset 0.
    if (sellingShown) {
        maxRow = kNotes;
        book.setNumber(s, kSellingRow, 2, m_sellingTotal);
        writeSellingNotes();
    } else {
        book.setRowsHidden(s, o + kAddedTotal + 1, o + kNotes, true);
    }
    // Header, footer and frozen rows belong to the sheet, so only its first block sets them. The
    // two frozen rows are the title and the task's text.
    if (o == 0) {
        sheet::PageSetup setup = book.pageSetup(s);
        setup.header = GetWindowFileName(CurrentWindowIndex);
        setup.footer = QStringLiteral("Vazuziv V6") + QString(30, QLatin1Char(' '))
                       + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm"));
        book.setPageSetup(s, setup);
        book.setFrozenPanes(s, 2, 0);
    } else {
        book.setRowsHidden(s, o, o, true);
    }

    // Formulas need sheet rows, not block rows. For a block at offset 317 the supplies total lands
    // in row 422 and sums B322:B421, and the grand total in row 528 is B422+B526. The added
    // columns have their own total and do not enter the grand total.
    book.setFormula(s, o + kSupplyTotal, 2, sumFormula(QLatin1Char('B'), o + kSupplyFirst, o + kSupplyTotal - 1));
    book.setFormula(s, o + kLabourTotal, 2, sumFormula(QLatin1Char('B'), o + kLabourFirst, o + kLabourTotal - 1));
    book.setFormula(s, o + kLabourTotal, 5, sumFormula(QLatin1Char('E'), o + kLabourFirst, o + kLabourTotal - 1));
    book.setFormula(s, o + kAddedTotal, 2, sumFormula(QLatin1Char('B'), o + kAddedFirst, o + kAddedTotal - 1));
    book.setFormula(s, o + kGrandTotal, 2, QStringLiteral("B%1+B%2").arg(o + kSupplyTotal).arg(o + kLabourTotal));

    RecapRequest request;
    request.task = taskCode;
    request.lineRange = m_lineRange;
    request.firstLine = m_firstLine;
    request.lastLine = m_lastLine;
    request.EnvirWord = w.EnvirWord;
    request.ThirdEnvirWord = w.ThirdEnvirWord;
    const MinuteGridState &grid = minuteGridState(m_estimate);
    const bool addedColumns = grid.ThereAreAddedColsInODBC != 0;
    if (addedColumns) {
        // Only added fields that have a column in the minute grid are requested.
        for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
            if (GetTheColFromField(grid, field) > 0)
                request.addedFields.push_back(field);
        }
    }
    m_panel->setText(msg(5444));
    RecapSums recap;
    try {
        try {
            kindRatesOf(m_estimate);
        } catch (const db::Error &) {
            // An estimate without its kind tables sums with the rates it has.
        }
        // The callback shows which label is being summed and processes events so that the panel
        // repaints. User input is handled then too, which is why the buttons and the view are
        // disabled and m_building is set before this call.
        recap = buildRecap(m_estimate.WPRObject(), request, estimateRates(m_estimate), [this](const QString &label) {
            m_panel->setText(msg(5353) + QLatin1Char(' ') + label);
            m_estimate.processEvents();
        });
    } catch (const db::Error &error) {
        showMessage(msg(8640) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
    }

    // Title and the task's text.
    QString title = msg(5668) + QLatin1Char(' ');
    if (recap.position > 0) {
        title += msg(recap.hasSubTasks ? 1488 : 5350) + QStringLiteral(" : ")
                 + GetTaskPathText(m_estimate, recap.position).trimmed();
        const sheet::Workbook &quotation = m_estimate.quotation();
        // The text comes from the quotation's tree sheet, three rows below the recap's position:
        // position 1 reads row 4. Merging and wrapping come before the row is fitted, since its
        // height depends on both.
        book.setText(s, o + 2, 1, quotation.text(kTreeSheet, recap.position + 3, TreeColumn::Description));
        book.mergeCells(s, sheet::Area{o + 2, 1, o + 2, kColumns});
        book.changeFormat(s, sheet::Area{o + 2, 1, o + 2, kColumns}, [](sheet::CellFormat &format) {
            format.wrapText = true;
            format.vertical = sheet::VerticalAlignment::Top;
        });
        sheet::fitRows(book, s, o + 2, o + 2);
    } else {
        title += msg(2177);
    }
    // The quantity and line suffixes are left out for a task with sub-tasks. Only the closing ")"
    // and "]" are added here, so an opening bracket can come only from the message texts.
    if (!recap.hasSubTasks) {
        title += recap.byTotal ? QLatin1Char(' ') + msg(506) + QLatin1Char(' ') + recap.quantityText.trimmed()
                                     + QLatin1Char(')')
                               : QLatin1Char(' ') + msg(505);
        if (m_lineRange && m_firstLine > 0 && m_lastLine > 0)
            title += QLatin1Char(' ') + msg(652) + QLatin1Char(' ') + QString::number(m_firstLine) + QLatin1Char(' ')
                     + msg(786) + QLatin1Char(' ') + QString::number(m_lastLine) + QLatin1Char(']');
    }
    book.setText(s, o + 1, 1, title);

    // Supplies.
    const EstimateRates &rates = estimateRates(m_estimate);
    // The heading and total of column 4 are written once, at the first non-zero forced amount, so
    // the column stays blank when there is none.
    bool forcedSeen = false;
    for (int k = 0; k < 100; ++k) {
        const int row = o + kSupplyFirst + k;
        const size_t kind = size_t(k);
        const QString label = kindLabel(k, rates.SupplyKindName[kind].trimmed());
        book.setRowsHidden(s, row, row, recap.supply[kind] == 0);
        if (recap.supply[kind] != 0) {
            book.setText(s, row, 1, label);
            book.setNumber(s, row, 2, recap.supply[kind]);
        }
        // A forced amount shows its row even when the supply sum is zero. With kind 7 at supply 0
        // and forced 120, row 12 is first hidden, then labelled, given 120 in column 4 and shown
        // again.
        if (recap.forced[kind] != 0) {
            book.setText(s, row, 1, label);
            book.setNumber(s, row, 4, recap.forced[kind]);
            book.setRowsHidden(s, row, row, false);
            if (!forcedSeen) {
                book.setText(s, o + 4, 4, withCurrency(4788, w.MasterMoney));
                book.setFormula(s, o + kSupplyTotal, 4,
                                sumFormula(QLatin1Char('D'), o + kSupplyFirst, o + kSupplyTotal - 1));
                forcedSeen = true;
            }
        }
    }
    // Labour.
    for (int k = 0; k < 100; ++k) {
        const int row = o + kLabourFirst + k;
        const size_t kind = size_t(k);
        // Hours without an amount, or an amount without hours, still keep the row; both must be
        // zero to hide it.
        const bool empty = recap.hours[kind] == 0 && recap.labour[kind] == 0;
        book.setRowsHidden(s, row, row, empty);
        if (empty)
            continue;
        book.setText(s, row, 4, ProperCase(rates.HoursRateUnitName[kind].trimmed()));
        book.setText(s, row, 1, kindLabel(k, rates.HoursRateName[kind]));
        book.setNumber(s, row, 5, recap.hours[kind]);
        // Converts hours into the kind's own unit: 16 hours at 8 per unit give 2. A kind with no
        // conversion value leaves the cell empty instead of dividing by zero.
        if (rates.HoursRateUnitPerHour[kind] != 0)
            book.setNumber(s, row, 3, recap.hours[kind] / rates.HoursRateUnitPerHour[kind]);
        book.setNumber(s, row, 2, recap.labour[kind]);
    }
    // The user-added columns.
    const MinuteColumnLayout &columns = columnLayouts(m_estimate).MinuteColumns;
    for (int i = 0; i < 100; ++i) {
        const int row = o + kAddedFirst + i;
        // The bound on i must be tested before the arrays are indexed, because the sheet reserves
        // 100 rows whatever kRecapAddedFields is. A marked column is listed even when its sum is
        // zero, with a message text in place of the figure.
        const bool shown = addedColumns && i < kRecapAddedFields
                           && (recap.added[size_t(i)] != 0 || recap.addedMarked[size_t(i)]);
        book.setRowsHidden(s, row, row, !shown);
        if (!shown)
            continue;
        book.setText(s, row, 1, columns[size_t(MinuteField::FirstAddedField + i)].ShownFieldName);
        book.setNumber(s, row, 3, i + 1);
        if (recap.addedMarked[size_t(i)])
            book.setText(s, row, 2, msg(2456));
        else
            book.setNumber(s, row, 2, recap.added[size_t(i)]);
    }
    // The last row is what print, exportToSpreadsheet and stepRows take as the end of the sheet.
    // Blocks are built from top to bottom, so the lowest block's value is the one that remains.
    book.setMaxRow(s, maxRow);
    book.setMaxColumn(s, kColumns);
    book.setSheetProtected(s, true);
    return recap.hasSubTasks;
}

// Toggles between the single recap and one sheet per direct sub-task, rebuilding all figures from
// the database each time. If the sub-tasks cannot be read, or there are none, the recap of the
// task itself is built instead.
void Recaps::switchPerSubTask()
{
    m_building = true;
    m_view->setEnabled(false);
    setButtonsEnabled(false);
    m_panel->show();
    m_perSubTaskShown = !m_perSubTaskShown;
    m_perSubTask->setText(msg(m_perSubTaskShown ? 7404 : 7403));
    // Every switch lays the sheets out again from a fresh workbook.
    m_view->setWorkbook(nullptr);
    // The view was detached just before, so it does not refer to sheets that are being removed.
    // The code that follows writes to sheet 1 without inserting it, so clear() is relied on to
    // leave one sheet.
    m_book.clear();
    if (!m_perSubTaskShown) {
        layOut(kSheet, 0);
        buildBlock(kSheet, 0, m_task);
        finishBuild();
        return;
    }
    std::vector<RecapTask> subTasks;
    try {
        subTasks = directSubTasks(m_estimate.WPRObject(), m_task);
    } catch (const db::Error &error) {
        showMessage(msg(8640) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
    }
    int s = 0;
    for (const RecapTask &subTask : subTasks) {
        ++s;
        if (s > 1)
            m_book.insertSheets(s, 1);
        // A name the workbook refuses leaves the sheet its default name.
        m_book.setSheetName(s, QString::number(s - 1) + QLatin1Char('-') + subTask.label);
        layOut(s, 0);
        buildBlock(s, 0, subTask.code);
        int o = 0;
        std::vector<RecapTask> inner;
        try {
            inner = directSubTasks(m_estimate.WPRObject(), subTask.code);
        } catch (const db::Error &) {
            // The sheet keeps the sub-task's own block.
        }
        for (const RecapTask &task : inner) {
            // Blocks overlap at the joint, so hidden rows must be corrected before each new one.
            // The first block hides rows 316 to 320; row 316 is shown again as the gap, 317 stays
            // hidden, and 318 to 636 are shown, because the next block, at offset 317, puts its
            // title in row 318. Its buildBlock must come after this, since it hides the unused
            // rows again.
            m_book.setRowsHidden(s, o + 316, o + 316, false);
            o += kBlockStep;
            m_book.setRowsHidden(s, o + 1, o + kBlockRows, false);
            layOut(s, o);
            buildBlock(s, o, task.code);
            m_book.setRowsHidden(s, o + 318, o + 320, true);
        }
        sheet::PageSetup setup = m_book.pageSetup(s);
        setup.printAreas = {sheet::Area{1, 1, o + kNotes, kColumns}};
        m_book.setPageSetup(s, setup);
    }
    if (s == 0) {
        layOut(kSheet, 0);
        buildBlock(kSheet, 0, m_task);
    }
    finishBuild();
}

// Protection is lifted only while the file is written, so the exported sheets can be edited while
// those in the window stay read-only. Fitting to one page wide and up to 1000 high lets the width
// set the scale. These page settings remain in the window's workbook afterwards.
void Recaps::exportToSpreadsheet()
{
    for (int s = 1; s <= m_book.sheetCount(); ++s) {
        sheet::PageSetup setup = m_book.pageSetup(s);
        setup.fitToPages = true;
        setup.fitWidth = 1;
        setup.fitHeight = 1000;
        setup.printAreas = {sheet::Area{1, 1, m_book.maxRow(s), kColumns}};
        m_book.setPageSetup(s, setup);
        m_book.setSheetProtected(s, false);
    }
    openWorkbookInSpreadsheetProgram(m_book, recapWorkbookPath(), true);
    for (int s = 1; s <= m_book.sheetCount(); ++s)
        m_book.setSheetProtected(s, true);
}

// The file name is fixed, so every export goes to the same path. It is joined without a separator,
// which TempPath therefore has to end with.
QString recapWorkbookPath()
{
    return TempPath + QStringLiteral("XLStats.xlsx");
}

// Picks one of three notes, in order of precedence: the task's own forced mode, then automatic
// coefficients or a PVMode below 2, then everything else. With PVMode 2 and no automatic
// coefficients the last one applies. A missing task record or a failed query counts as not forced.
void Recaps::writeSellingNotes()
{
    m_book.setText(kSheet, kNotesHeading, 1, msg(3564));
    const QString cr = QStringLiteral("\r");
    QString notes;
    bool forcedTask = false;
    try {
        db::Recordset task = m_estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRForcedMode FROM WordProc WHERE WPRIndex = ?"), {m_task},
            db::RecordsetType::Snapshot);
        forcedTask = !task.eof() && task.value(0).toBool();
    } catch (const db::Error &) {
        // The note then follows the selling-price mode.
    }
    if (forcedTask)
        notes = msg(6847) + cr + cr + msg(1945);
    else if (CoeffsAreAutoSet(m_estimate) || m_estimate.window().PVMode < 2)
        notes = msg(6968) + cr + msg(3203) + cr + msg(1946) + cr + cr + msg(6542);
    else
        notes = msg(6969) + cr + msg(4407);
    m_book.setText(kSheet, kNotes, 1, notes);
    m_book.mergeCells(kSheet, sheet::Area{kNotes, 1, kNotes, kColumns});
    m_book.changeFormat(kSheet, sheet::Area{kNotes, 1, kNotes, kColumns},
                        [](sheet::CellFormat &format) { format.wrapText = true; });
    sheet::fitRows(m_book, kSheet, kNotes, kNotes);
}

// Prints only the sheet on display, down to its last used row, and fits it to one page in width.
void Recaps::print()
{
    const int s = m_view->sheet();
    sheet::PageSetup setup = m_book.pageSetup(s);
    setup.fitToPages = true;
    setup.fitWidth = 1;
    setup.fitHeight = 1000;
    setup.printAreas = {sheet::Area{1, 1, m_book.maxRow(s), kColumns}};
    m_book.setPageSetup(s, setup);
    sheet::PrintOptions options;
    options.fileName = GetWindowFileName(CurrentWindowIndex);
    sheet::printSheet(m_book, s, true, this, options);
    m_view->setFocus();
}

QString Recaps::titleText() const
{
    return m_book.text(kSheet, 1, 1);
}

// Both tests are needed: buildBlock hides the row when no selling total applies, but before the
// first build the row is visible and its amount still empty. A total of 1234.5 is formatted as
// 1234.50 before the decimal separator is adapted.
QString Recaps::sellingTotalText() const
{
    if (m_book.isRowHidden(kSheet, kSellingRow) || m_book.text(kSheet, kSellingRow, 2).isEmpty())
        return {};
    return DotToDecimalSeparator(QString::number(m_book.number(kSheet, kSellingRow, 2), 'f', 2));
}

bool Recaps::eventFilter(QObject *watched, QEvent *event)
{
    // The event is consumed even during a build or for a purely horizontal turn, so the view never
    // scrolls by itself. A negative vertical delta means the wheel turned towards the user, which
    // moves down.
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0 && m_built && !m_building)
            stepRows(delta < 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Each of the three steps passes over hidden rows. If kind 7 is the only supply, going down from
// row 4 reaches 12, then 105, then 106. A step that would leave the range is dropped, and the row
// reached so far is kept.
void Recaps::stepRows(bool down)
{
    const int s = m_view->sheet();
    const int last = m_book.maxRow(s);
    const int first = std::max(1, m_book.frozenRows(s) + 1);
    int row = m_view->activeRow();
    if (down ? row >= last : row < 2)
        return;
    for (int step = 0; step < 3; ++step) {
        int next = row;
        do
            next += down ? 1 : -1;
        while (next >= first && next <= last && m_book.isRowHidden(s, next));
        if (next < first || next > last)
            break;
        row = next;
    }
    m_view->setActiveCell(row, m_view->activeColumn());
    m_view->showActiveCell();
}

// The title bar's close request arrives here, whereas Escape calls reject() directly, so both have
// to check m_building.
void Recaps::closeEvent(QCloseEvent *event)
{
    if (m_building)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Recaps::reject()
{
    if (!m_building)
        QDialog::reject();
}

// The guard comes first, so windows stay disabled during the formulas as well as the dialog. The
// refresh flag is cleared only when applying the formulas succeeds; otherwise it stays at -1 and
// the next opening tries again.
void StatMeUp(EstimateContext &estimate, const RecapRange &range)
{
    const WindowsDisabledGuard disabled;
    // Lines changed since the statistics were last shown take their user
    // columns' formulas first.
    if (estimate.document().NeedAStatisticRefresh == -1 && ApplyColumnFormulasToLines(estimate))
        estimate.document().NeedAStatisticRefresh = 0;
    Recaps window(estimate, range, true, QApplication::activeWindow());
    window.exec();
    estimate.processEvents();
}

void StatMeUpForTask(EstimateContext &estimate, const QString &task)
{
    const WindowsDisabledGuard disabled;
    if (estimate.document().NeedAStatisticRefresh == -1 && ApplyColumnFormulasToLines(estimate))
        estimate.document().NeedAStatisticRefresh = 0;
    // Only the task is filled in. With lineRange false, neither the selling rows nor the line
    // numbers in the title are used.
    RecapRange range;
    range.task = task;
    Recaps window(estimate, range, false, QApplication::activeWindow());
    window.exec();
    estimate.processEvents();
}

// The task at the cursor of the task manager or the bill: in the bill the
// nearest task row at or above the active row names its tree row; no task
// found is the estimate's root.
static QString taskAtCursor(Poste &window)
{
    const sheet::Workbook &book = window.estimate().quotation();
    const int active = window.quotationView().activeRow();
    int treeRow = kFirstTaskRow;
    // In view A the active row is itself a tree row; it is only raised to the first task row when
    // the cursor is above it.
    if (window.TheWhereAmI() == View::A) {
        treeRow = std::max(active, kFirstTaskRow);
    } else {
        // Searches upwards from the cursor: with codes missing in rows 20 and 19 and present in
        // row 18, row 18 supplies the tree row. If the search finds nothing, treeRow keeps the
        // first task row.
        for (int row = active; row >= kFirstTaskRow; --row) {
            if (!book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty()) {
                treeRow = std::max(int(book.number(kBillSheet, row, BillColumn::TreeRow)), kFirstTaskRow);
                break;
            }
        }
    }
    QString code = book.text(kTreeSheet, treeRow, TreeColumn::Code).trimmed();
    // A task code has exactly 16 characters; any other length means the row holds no task, and the
    // first task row is used.
    if (code.size() != 16)
        code = book.text(kTreeSheet, kFirstTaskRow, TreeColumn::Code).trimmed();
    return code;
}

void registerRecapCommands()
{
    // The handler checks the window and its view again before using them, and gives the focus back
    // once the modal recap has closed.
    commandRegistry().add(QStringLiteral("ID_Statistiques"), "AB", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || (window->TheWhereAmI() != View::A && window->TheWhereAmI() != View::B))
            return;
        StatMeUpForTask(window->estimate(), taskAtCursor(*window));
        window->estimate().GiveFocusTOActiveControl();
    });
}

} // namespace kz
