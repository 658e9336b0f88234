// The report printed as its pages show: the preview page after page, and
// printing all pages, the page shown or a range, to a printer or a PDF file
// chosen in the print dialog. Paper and orientation are set on the print
// job alone; the system's printer is left as it is.
#include "report_gen.h"

#include "print_panel.h"
#include "report_export.h"
#include "report_page_setup.h"
#include "spreadsheet_job.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/spreadsheet_program.h"
#include "common/sheettools/sheet_printing.h"
#include "common/user_prompts.h"
#include "platform/sheetview/print_preview.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>

#include <cmath>

namespace kz::report {

namespace {

constexpr int kReport = 1;
constexpr int kHeaderCodeRow = 7, kFooterCodeRow = 8;
constexpr int kPageSetup = 320;
constexpr int kPreviewTitle = 999, kGoToPage = 116, kGoToPageTitle = 1089, kPageNumber = 1090;
constexpr int kPrintThroughSpreadsheet = 3096, kCannotReplace = 3423, kCannotWriteForPrint = 2521,
              kSpreadsheetDidNotStart = 2470, kCannotWriteWorkbook = 3307, kNotExported = 6683;
// Each row of the copy printed through the spreadsheet program a little
// taller: its fonts take more room there than on the report's page.
constexpr double kSpreadsheetRowStretch = 1.08;

} // namespace

bool ReportGen::paginateToTheEnd()
{
    if (!FirstBuildDone || m_type.ShowOnlyTheMinutes || m_type.spreadsheetType())
        return true;
    PositionPageBreaks(false, 65535, true, false);
    if (!m_pages.complete()) {
        // A failed pagination: nothing prints until the report is built again.
        showMessage(msg(6634), MessageIcon::Exclamation, msg(3986));
        return false;
    }
    return true;
}

sheet::PageSetup ReportGen::reportPrintSetup() const
{
    sheet::PageSetup setup = pagesPrintSetup(*m_books[kReport], m_books[kReport]->pageSetup(kReport), LastColumn);
    const sheet::Workbook &profile = *m_books[2];
    if (profile.sheetCount() >= kSettingsSheet) {
        setup.header = profile.text(kSettingsSheet, kHeaderCodeRow, 1).trimmed();
        setup.footer = profile.text(kSettingsSheet, kFooterCodeRow, 1).trimmed();
    }
    setup.gridLines = ShowTheGridOnReport && !m_type.ShowOnlyTheMinutes;
    return setup;
}

sheet::PrintOptions ReportGen::reportPrintOptions() const
{
    sheet::PrintOptions options = sheetPrintOptions(m_handOff.DisplayFileName, msg(3986), QString());
    // The report numbers its pages by its own header and footer.
    options.pageNumbers = false;
    options.printerPaper = false;
    options.minimumScale = sheet::kSmallestPrintScale;
    options.printerName = m_printerName;
    return options;
}

bool ReportGen::configPrinter()
{
    ConfigPrinter dialog(Book(2), m_printerName, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_printerName = dialog.printerName();
    if (m_type.ShowOnlyTheMinutes) {
        TheReportGenIsLoaded = false;
        Timer5.stop();
    }
    // The build lays the report out on the new page.
    RemoveAllPageBreaks();
    return true;
}

void ReportGen::printReport(bool withPreview)
{
    if (!paginateToTheEnd())
        return;
    sheet::Workbook &report = Book(1);
    sheet::PageSetup kept = report.pageSetup(kReport);
    report.setPageSetup(kReport, reportPrintSetup());
    if (withPreview) {
        const sheet::PrintOptions options = reportPrintOptions();
        sheet::PrintPreview preview(report, kReport, options, this);
        preview.setObjectName(QStringLiteral("ReportPreview"));
        preview.setWindowTitle(msg(kPreviewTitle));
        auto *goTo = new QPushButton(msg(kGoToPage));
        goTo->setObjectName(QStringLiteral("GoToPage"));
        connect(goTo, &QPushButton::clicked, &preview, [&preview] {
            bool ok = false;
            const int page = QInputDialog::getInt(&preview, msg(kGoToPageTitle), msg(kPageNumber),
                                                  preview.currentPage() + 1, 1, 999, 1, &ok);
            if (ok)
                preview.showPage(page - 1);
        });
        preview.addButton(goTo);
        auto *pageSetup = new QPushButton(msg(kPageSetup));
        pageSetup->setObjectName(QStringLiteral("PageSetup"));
        connect(pageSetup, &QPushButton::clicked, &preview, [this, &preview, &report, &kept] {
            if (!configPrinter() || !paginateToTheEnd())
                return;
            // The report built again on its new page: that page is what
            // comes back after the preview.
            kept = report.pageSetup(kReport);
            report.setPageSetup(kReport, reportPrintSetup());
            preview.reload();
        });
        preview.addButton(pageSetup);
        // The print panel: the pages to print, on the printer or through
        // the spreadsheet program; the preview closes after a print.
        auto *panel = new QPushButton(msg(kPrintThroughSpreadsheet));
        panel->setObjectName(QStringLiteral("Command7"));
        connect(panel, &QPushButton::clicked, &preview, [this, &preview] {
            if (printChosenPages(false, preview.currentPage() + 1))
                preview.accept();
        });
        preview.addButton(panel);
        preview.exec();
    } else {
        printChosenPages(true, 0);
    }
    report.setPageSetup(kReport, kept);
    m_view->setEnabled(true);
    m_view->setFocus();
}

bool ReportGen::printChosenPages(bool printOnly, int shownPage)
{
    PrintPanel panel(printOnly, this);
    if (panel.exec() != QDialog::Accepted)
        return false;
    const PageChoice choice = panel.choice();
    const std::optional<std::pair<int, int>> pages =
        chosenPages(choice, int(pageRowRanges(Book(1)).size()), shownPage);
    // A range without its bounds prints nothing.
    if (!pages)
        return true;
    if (panel.throughSpreadsheet()) {
        printThroughSpreadsheet(pages->first, pages->second);
        return true;
    }
    sheet::PrintOptions options = reportPrintOptions();
    if (choice.kind != PageChoice::Kind::All) {
        options.fromPage = pages->first;
        options.toPage = pages->second;
    }
    sheet::printSheet(Book(1), kReport, true, this, options);
    return true;
}

void ReportGen::printThroughSpreadsheet(int first, int last)
{
    const QString path = TempPath + QStringLiteral("XLPtProc.XLS");
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        showMessage(msg(kCannotReplace) + QLatin1Char(' ') + TempPath + QStringLiteral("XLPtProc.XLS !"),
                    MessageIcon::Critical, QString());
        return;
    }
    const auto [firstRow, lastRow] = rowsOfPages(pageRowRanges(Book(1)), {first, last});
    int columns = 1;
    std::vector<std::function<bool()>> steps;
    steps.push_back([&] {
        // The report's copy without its hidden columns, its pages as they print.
        CopyRequest request;
        request.removeHiddenColumns = true;
        columns = copyForExport(Book(1), Book(0), request, exportShape(), reportPrintSetup());
        return true;
    });
    steps.push_back([&] {
        sheet::Workbook &copy = Book(0);
        for (int row = 1; row <= copy.lastRow(kReport); ++row)
            if (!copy.isRowHidden(kReport, row))
                copy.setRowHeight(kReport, row, row,
                                  std::lround(copy.rowHeight(kReport, row) * kSpreadsheetRowStretch));
        return true;
    });
    steps.push_back([&, firstRow = firstRow, lastRow = lastRow] {
        return setUpAndWriteForSpreadsheet(true, firstRow, lastRow, columns, path);
    });
    steps.push_back([&] { return openFileInSpreadsheetProgram(path, true, kSpreadsheetDidNotStart); });
    runSpreadsheetJob(true, std::move(steps));
    Book(0).clear();
}

bool ReportGen::runSpreadsheetJob(bool forPrint, std::vector<std::function<bool()>> steps)
{
    ShowViaExcel job(forPrint ? ShowViaExcel::Mode::Print : ShowViaExcel::Mode::Export, std::move(steps), this);
    job.exec();
    return job.completed();
}

bool ReportGen::setUpAndWriteForSpreadsheet(bool forPrint, int firstRow, int lastRow, int areaColumns,
                                            const QString &path)
{
    sheet::Workbook &copy = Book(0);
    SpreadsheetPrint print;
    print.report = Book(1).pageSetup(kReport);
    print.printArea = {std::max(1, firstRow), 1, std::max(firstRow, lastRow), std::max(1, areaColumns)};
    print.areaColumns = areaColumns;
    print.gridOnScreen = ShowTheGridOnReport;
    print.plainSheet = m_type.ShowOnlyTheMinutes || m_type.spreadsheetType();
    copy.setPageSetup(kReport, spreadsheetPageSetup(copy, Book(1), print, copy.pageSetup(kReport)));
    if (const sheet::SheetError error = copy.write(path, sheet::FileType::ExcelWorkbook);
        error != sheet::SheetError::None) {
        showMessage(forPrint ? msg(kCannotWriteForPrint) + QLatin1Char(' ') + path
                             : msg(kCannotWriteWorkbook) + QLatin1Char(' ') + path + QStringLiteral("\r\r")
                                   + msg(kNotExported),
                    MessageIcon::Critical);
        return false;
    }
    return true;
}

} // namespace kz::report
