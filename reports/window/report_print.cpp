// The report printed as its pages show: the preview page after page, and
// printing all pages, the page shown or a range, to a printer or a PDF file
// chosen in the print dialog. Paper and orientation are set on the print
// job alone; the system's printer is left as it is.
#include "report_gen.h"

#include "report_page_setup.h"

#include "common/message_table.h"
#include "common/sheettools/sheet_printing.h"
#include "common/user_prompts.h"
#include "platform/sheetview/print_preview.h"
#include "platform/sheetview/sheet_printer.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QInputDialog>
#include <QPushButton>

namespace kz::report {

namespace {

constexpr int kReport = 1;
constexpr int kHeaderCodeRow = 7, kFooterCodeRow = 8;
constexpr int kPageSetup = 320;
constexpr int kPreviewTitle = 999, kGoToPage = 116, kGoToPageTitle = 1089, kPageNumber = 1090;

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
    const sheet::PrintOptions options = reportPrintOptions();
    if (withPreview) {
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
        preview.exec();
    } else {
        sheet::printSheet(report, kReport, true, this, options);
    }
    report.setPageSetup(kReport, kept);
    m_view->setEnabled(true);
    m_view->setFocus();
}

} // namespace kz::report
