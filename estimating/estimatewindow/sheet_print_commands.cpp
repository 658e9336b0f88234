#include "sheet_print_commands.h"

#include "frame_print_dialog.h"
#include "orientation_dialog.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/page_setup_dialog.h"
#include "platform/sheetview/print_preview.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"
#include "estimating/documents/window_file_names.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace kz {

namespace {

using sheet::Area;

constexpr int kPrintedColumns = 9;
constexpr int kWholeColumnRows = 65536;
constexpr int kWholeRowColumns = 256;
constexpr int kHeadingRows = 2;
constexpr int kLastRowKeptBreak = 6;
// 2560 in 1/256 of a character.
constexpr double kTreePriceColumnWidth = 10;
constexpr double kNarrowColumnWidth = 20.0 / 256.0;
constexpr int kTreeModeHeaders[] = {0, 0, 2295, 2293, 2294};
constexpr int kLongestFooterPath = 100;
// The layouts the print commands use (PrintSpreadSheet's modes).
constexpr int kClientLayout = 4;

Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// Puts back, whatever becomes of the print, the page set-up of the sheet
// and the widths and hidden state of the columns it prints.
class PrintedSheetRestorer
{
public:
    PrintedSheetRestorer(sheet::Workbook &book, int sheetNumber)
        : m_book(book), m_sheet(sheetNumber), m_setup(book.pageSetup(sheetNumber))
    {
        for (int column = 1; column <= kPrintedColumns; ++column)
            m_columns.push_back({book.columnWidth(sheetNumber, column), book.isColumnHidden(sheetNumber, column)});
    }
    ~PrintedSheetRestorer()
    {
        for (int column = 1; column <= kPrintedColumns; ++column) {
            const Column &kept = m_columns[size_t(column - 1)];
            m_book.setColumnsHidden(m_sheet, column, column, false);
            m_book.setColumnWidth(m_sheet, column, column, kept.width);
            m_book.setColumnsHidden(m_sheet, column, column, kept.hidden);
        }
        m_book.setPageSetup(m_sheet, m_setup);
    }
    PrintedSheetRestorer(const PrintedSheetRestorer &) = delete;
    PrintedSheetRestorer &operator=(const PrintedSheetRestorer &) = delete;

private:
    struct Column
    {
        double width;
        bool hidden;
    };
    sheet::Workbook &m_book;
    int m_sheet;
    sheet::PageSetup m_setup;
    std::vector<Column> m_columns;
};

// The yellow (and the forced prices' colour) that marks on screen the cells
// the user types in is no part of a print: it is lifted from the printed
// cells for the print and put back afterwards, whatever becomes of it.
class EntryFillsLifted
{
public:
    EntryFillsLifted(EstimateContext &estimate, sheet::Workbook &book, int sheetNumber, int lastRow)
        : m_book(book), m_sheet(sheetNumber)
    {
        const QuotationSettings &settings = quotationSettings(estimate);
        const quint32 entry[] = {rgbOfStoredColour(settings.UnForcedCellsColor) & 0xffffff,
                                 rgbOfStoredColour(settings.ForcedCellsColor) & 0xffffff};
        for (int row = 1; row <= lastRow; ++row) {
            for (int column = 1; column <= kPrintedColumns; ++column) {
                const sheet::CellFormat format = book.format(sheetNumber, row, column);
                const quint32 fill = format.patternForeground & 0xffffff;
                if (format.pattern == 0 || std::find(std::begin(entry), std::end(entry), fill) == std::end(entry))
                    continue;
                m_lifted.push_back({row, column, format});
                book.changeFormat(sheetNumber, Area{row, column, row, column},
                                  [](sheet::CellFormat &f) { f.pattern = 0; });
            }
        }
    }
    ~EntryFillsLifted()
    {
        for (const Lifted &cell : m_lifted)
            m_book.changeFormat(m_sheet, Area{cell.row, cell.column, cell.row, cell.column},
                                [&cell](sheet::CellFormat &f) { f = cell.format; });
    }
    EntryFillsLifted(const EntryFillsLifted &) = delete;
    EntryFillsLifted &operator=(const EntryFillsLifted &) = delete;

private:
    struct Lifted
    {
        int row, column;
        sheet::CellFormat format;
    };
    sheet::Workbook &m_book;
    int m_sheet;
    std::vector<Lifted> m_lifted;
};

// The columns of a layout: 3 without the coefficient and unit selling
// price, 4 without the cost prices and the coefficient.
void applyLayoutColumns(sheet::Workbook &book, int sheetNumber, int layout)
{
    if (layout == 3) {
        book.setColumnsHidden(sheetNumber, 7, 7, true);
        book.setColumnWidth(sheetNumber, 8, 8, 0);
        book.setColumnWidth(sheetNumber, 9, 9, kNarrowColumnWidth);
    } else if (layout == 4) {
        book.setColumnWidth(sheetNumber, 5, 6, 0);
        book.setColumnsHidden(sheetNumber, 7, 7, true);
    }
}

// The manual page breaks of the bill below its heading rows: kept when the
// user says so, left out of this print otherwise.
void askAboutPageBreaks(sheet::PageSetup &setup)
{
    const bool any = std::any_of(setup.rowBreaks.begin(), setup.rowBreaks.end(),
                                 [](int row) { return row > kLastRowKeptBreak; });
    if (!any)
        return;
    MessageRequest request;
    request.text = msg(6819) + QLatin1Char('\r') + msg(502);
    request.title = msg(3546);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = 2;
    if (prompts().message(request) == MessageAnswer::Yes)
        return;
    std::erase_if(setup.rowBreaks, [](int row) { return row > kLastRowKeptBreak; });
}

bool output(const sheet::Workbook &book, int sheetNumber, PrintOutput where, const sheet::PrintOptions &options,
            const QString &pdf)
{
    return printSheetTo(book, sheetNumber, where, options, pdf, dialogParent());
}

QString estimatePathOf(Poste &)
{
    return GetWindowFileName(CurrentWindowIndex);
}

QString viewTitle(Poste &window, int nameMessage)
{
    return msg(nameMessage) + QStringLiteral(" - ") + window.windowTitle();
}

} // namespace

bool PrintSpreadSheet(EstimateContext &estimate, int sheetNumber, int mode, PrintOutput where,
                      const QString &estimatePath, const QString &pdf)
{
    sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    const PrintedSheetRestorer restorer(book, sheetNumber);
    const int layout = mode > 10 ? mode - 10 : mode;
    const QString fileName = QFileInfo(estimatePath).fileName();
    const bool bill = sheetNumber == kBillSheet;
    sheet::PageSetup setup = book.pageSetup(sheetNumber);
    sheet::PrintOptions options =
        sheetPrintOptions(estimatePath, msg(bill ? 1274 : 3033),
                          msg(bill ? 1274 : 3033) + QStringLiteral(" - ") + QFileInfo(estimatePath).completeBaseName());
    // The label and the description print on every page across.
    options.repeatedFirstColumn = 1;
    options.repeatedLastColumn = 2;
    book.setColumnsHidden(sheetNumber, 1, kPrintedColumns, false);
    const EntryFillsLifted plain(estimate, book, sheetNumber, std::max(book.lastRow(sheetNumber), kHeadingRows));
    if (bill) {
        if (layout <= 1)
            return output(book, sheetNumber, where, options, pdf);
        applyLayoutColumns(book, sheetNumber, layout);
        const QuotationSettings &settings = quotationSettings(estimate);
        const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
        const int last = int(book.number(kBillSheet, 1, kBillLastRowCell));
        const int lastPrinted = settings.FreeBottomLines + 5 >= last - total ? total + settings.FreeBottomLines : last;
        setup.printAreas = {Area{1, 1, std::max(lastPrinted, kHeadingRows), kPrintedColumns}};
        setup.header = QStringLiteral("&\"Arial\"&8") + fileName;
        askAboutPageBreaks(setup);
    } else {
        book.setColumnWidth(sheetNumber, 5, 6, kTreePriceColumnWidth);
        book.setColumnWidth(sheetNumber, 8, 9, kTreePriceColumnWidth);
        applyLayoutColumns(book, sheetNumber, layout);
        if (layout >= 2 && layout <= 4)
            setup.header = QStringLiteral("&\"Arial\"&8") + msg(kTreeModeHeaders[layout]) + QLatin1Char(' ') + fileName;
        setup.printAreas = {Area{1, 1, std::max(book.lastRow(sheetNumber), kHeadingRows), kPrintedColumns}};
    }
    setup.titleFirstRow = 1;
    setup.titleLastRow = kHeadingRows;
    setup.titleFirstColumn = setup.titleLastColumn = 0;
    setup.gridLines = false;
    setup.headings = false;
    setup.landscape = false;
    setup.centerHorizontally = true;
    setup.centerVertically = false;
    setup.scale = 100;
    setup.fitToPages = true;
    setup.fitWidth = 1;
    setup.fitHeight = 1000;
    setup.topMargin = setup.bottomMargin = 1.1;
    setup.headerMargin = setup.footerMargin = 0.85;
    setup.footer = QStringLiteral("&B&\"Arial\"&8 ") + msg(5612);
    book.setPageSetup(sheetNumber, setup);
    return output(book, sheetNumber, where, options, pdf);
}

namespace {

// EmPrintEnviron: the environment sheet shown, printed or previewed.
void EmPrintEnviron(Poste &window, bool preview)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.environmentView();
    sheet::Workbook &book = *grid.workbook();
    const int sheetNumber = grid.sheet();
    sheet::PageSetup setup = book.pageSetup(sheetNumber);
    static const QRegularExpression older(QStringLiteral("V3, V4|V5"), QRegularExpression::CaseInsensitiveOption);
    if (setup.header.contains(older))
        setup.header = QStringLiteral("Vazuziv V6");
    const QString estimatePath = estimatePathOf(window);
    QString path = estimatePath;
    if (path.size() > kLongestFooterPath)
        path = path.left(30) + QStringLiteral(".......") + path.right(50);
    setup.footer = QStringLiteral("&08 &B &C ") + path + QString(20, QLatin1Char(' '))
                   + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss"));
    if (sheetNumber >= 3 && sheetNumber <= 19) {
        setup.header = QStringLiteral("Vazuziv V6");
        setup.bottomMargin = 1;
        setup.footerMargin = 0.7;
        const QString answer = askOrientation(QStringLiteral("P")).toUpper();
        if (answer != QLatin1String("P") && answer != QLatin1String("L")) {
            window.GiveFocusTOActiveControl();
            return;
        }
        setup.gridLines = setup.headings = false;
        setup.centerHorizontally = true;
        setup.centerVertically = false;
        setup.landscape = answer == QLatin1String("L");
        setup.titleFirstRow = 1;
        setup.titleLastRow = kHeadingRows;
        setup.printAreas = {Area{1, 1, std::max(1, book.lastRow(sheetNumber)), std::max(1, book.lastColumn(sheetNumber))}};
        setup.scale = 100;
        setup.fitToPages = true;
        setup.fitWidth = 1;
        setup.fitHeight = 100;
    }
    book.setPageSetup(sheetNumber, setup);
    const QString sheetName = book.sheetName(sheetNumber);
    sheet::PrintOptions options =
        sheetPrintOptions(estimatePath, msg(2428) + QLatin1Char(' ') + sheetName, viewTitle(window, 2428));
    options.repeatedFirstColumn = 1;
    options.repeatedLastColumn = 2;
    if (preview) {
        output(book, sheetNumber, PrintOutput::Preview, options, {});
    } else {
        estimate.SetNeedToSave();
        output(book, sheetNumber, PrintOutput::Dialog, options, {});
    }
    window.GiveFocusTOActiveControl();
}

void environmentChanged(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    estimate.document().UnloadIsOver = 0;
    estimate.document().RecordEnvironSheet = -1;
}

void editPageSetup(Poste &window, View view)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = view == View::E ? window.environmentView() : window.quotationView();
    sheet::Workbook &book = *grid.workbook();
    sheet::PageSetup setup = book.pageSetup(grid.sheet());
    if (view == View::E) {
        environmentChanged(estimate);
        setup.footer = msg(4923);
        book.setPageSetup(grid.sheet(), setup);
    }
    const FlagGuard recall(estimate.window().RunningRecall);
    sheet::PageSetupDialog dialog(setup, dialogParent());
    if (dialog.exec() == QDialog::Accepted) {
        book.setPageSetup(grid.sheet(), dialog.pageSetup());
        estimate.SetNeedToSave();
    }
}

void SetPrintArea(Poste &window, View view)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = view == View::E ? window.environmentView() : window.quotationView();
    sheet::Workbook &book = *grid.workbook();
    const FlagGuard recall(estimate.window().RunningRecall);
    Area area = grid.selection();
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    sheet::PageSetup setup = book.pageSetup(grid.sheet());
    if (view == View::E) {
        environmentChanged(estimate);
    } else {
        area.lastRow = std::min(area.lastRow, book.maxRow(grid.sheet()));
        if (grid.display().frozenRows > 0) {
            setup.titleFirstRow = 1;
            setup.titleLastRow = kHeadingRows;
        }
        estimate.SetNeedToSave();
    }
    setup.printAreas = {area};
    book.setPageSetup(grid.sheet(), setup);
}

void SetPrintTitles(Poste &window)
{
    sheet::SheetView &grid = window.quotationView();
    Area area = grid.selection();
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    const bool wholeColumns = area.firstRow == 1 && area.lastRow >= kWholeColumnRows;
    const bool wholeRows = area.firstColumn == 1 && area.lastColumn >= kWholeRowColumns;
    if (!wholeColumns && !wholeRows) {
        showMessage(msg(6866), MessageIcon::Critical);
        return;
    }
    const FlagGuard recall(window.estimate().window().RunningRecall);
    if (grid.display().frozenRows > 0) {
        showMessage(msg(4462), MessageIcon::Exclamation);
        return;
    }
    sheet::Workbook &book = *grid.workbook();
    sheet::PageSetup setup = book.pageSetup(grid.sheet());
    if (wholeRows) {
        setup.titleFirstRow = area.firstRow;
        setup.titleLastRow = area.lastRow;
    } else {
        setup.titleFirstColumn = area.firstColumn;
        setup.titleLastColumn = area.lastColumn;
    }
    book.setPageSetup(grid.sheet(), setup);
    window.estimate().SetNeedToSave();
}

void configurePrinter(Poste &window, View view)
{
    if (view == View::E)
        environmentChanged(window.estimate());
    const FlagGuard recall(window.estimate().window().RunningRecall);
    QPrinter printer;
    QPageSetupDialog dialog(&printer, dialogParent());
    dialog.exec();
}

void onWindow(const std::function<void(Poste &, View)> &command)
{
    if (Poste *window = activePoste())
        command(*window, window->TheWhereAmI());
}

} // namespace

void registerSheetPrintCommands()
{
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Imprimer"), "ABE", [] {
        onWindow([](Poste &window, View view) {
            if (view == View::E) {
                EmPrintEnviron(window, false);
                return;
            }
            // The task manager and the bill: the print dialog offers their
            // layouts and the framed print of the price decomposition.
            ShowFramePrint(window);
        });
    });
    registry.add(QStringLiteral("ID_Aperçuavantimpression"), "BE", [] {
        onWindow([](Poste &window, View view) {
            if (view == View::E)
                EmPrintEnviron(window, true);
            else
                PrintSpreadSheet(window.estimate(), kBillSheet, kClientLayout, PrintOutput::Preview,
                                 estimatePathOf(window));
        });
    });
    registry.add(QStringLiteral("ID_Miseenpage"), "BE",
                 [] { onWindow([](Poste &window, View view) { editPageSetup(window, view); }); });
    registry.add(QStringLiteral("ID_Zoned'impression"), "BE",
                 [] { onWindow([](Poste &window, View view) { SetPrintArea(window, view); }); });
    registry.add(QStringLiteral("ID_Impressiondestitres"), "B", [] {
        onWindow([](Poste &window, View view) {
            if (view == View::B)
                SetPrintTitles(window);
        });
    });
    registry.add(QStringLiteral("ID_Configurerl'imprimante"), "BMNE",
                 [] { onWindow([](Poste &window, View view) { configurePrinter(window, view); }); });
}

} // namespace kz
