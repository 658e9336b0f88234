// The conversion program's work on a client's bill of 10,000 rows by 12
// columns (a reference, a description, a unit, a quantity, two prices and
// six more columns of text and numbers, under a heading row).
//   BM_OpenForeign             the ".xlsx" read, prepared as a conversion sheet
//                              and dressed, as the open command does (target: 2 s)
//   BM_OpenForeignByLibreOffice LibreOffice converting the same file to CSV,
//                              headless (skipped without LibreOffice)
//   BM_SaveSheet               the prepared sheet written as ".xlsx" (target: 1 s)
//   BM_SaveSheetByLibreOffice  LibreOffice converting the CSV back to ".xlsx"
//   BM_MarkerKey               one marker typed on the 10,000th row (target: 16 ms):
//                              the key rule on the sheet
//   BM_MarkerKeyTyped          the same key typed into the sheet window's grid,
//                              the grid repainted (offscreen)
// Each reports the process's peak memory beside its time ("peak_MB").

#include "conversion/core/conversion_sheet.h"
#include "conversion/core/sheet_preparation.h"
#include "conversion/window/main_frame.h"
#include "conversion/window/sheet_window.h"

#include "common/message_table.h"
#include "common/workbook_files.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace kz;

constexpr int kRows = 10000;
constexpr int kColumns = 12;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Bill
{
    QTemporaryDir folder;
    QString path;

    Bill()
    {
        loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
        sheet::Workbook book;
        const char *headings[] = {"Réf.", "Désignation", "U", "Qté", "P.U.", "Total",
                                  "Lot", "Niveau", "Pièce", "Note", "Poids", "Délai"};
        for (int column = 1; column <= kColumns; ++column)
            book.setText(1, 1, column, QString::fromUtf8(headings[column - 1]));
        for (int row = 2; row <= kRows + 1; ++row) {
            book.setText(1, row, 1, QStringLiteral("%1.%2").arg(row / 100 + 1).arg(row % 100));
            book.setText(1, row, 2, QStringLiteral("Ouvrage de maçonnerie numéro %1").arg(row));
            book.setText(1, row, 3, QStringLiteral("m2"));
            book.setNumber(1, row, 4, row * 0.5);
            book.setNumber(1, row, 5, 12.75 + row % 7);
            book.setFormula(1, row, 6, QStringLiteral("D%1*E%1").arg(row));
            book.setText(1, row, 7, QStringLiteral("Lot %1").arg(row % 12));
            book.setText(1, row, 8, QStringLiteral("R+%1").arg(row % 5));
            book.setText(1, row, 9, QStringLiteral("Pièce %1").arg(row % 40));
            book.setText(1, row, 10, row % 3 ? QString() : QStringLiteral("voir plan"));
            book.setNumber(1, row, 11, row % 90 + 0.25);
            book.setNumber(1, row, 12, row % 30);
        }
        path = folder.filePath(QStringLiteral("Bordereau.xlsx"));
        book.write(path, sheet::FileType::ExcelWorkbook);
    }
};

Bill &bill()
{
    static Bill made;
    return made;
}

bool openForeign(const QString &path, sheet::Workbook &book)
{
    sheet::FileType type = sheet::FileType::Workbook;
    if (book.read(path, &type) != sheet::SheetError::None)
        return false;
    const int sheetNumber = book.currentSheet();
    if (conversion::sheetKind(book, sheetNumber) == conversion::SheetKind::Foreign
        && !conversion::prepareForeignSheet(book, sheetNumber))
        return false;
    return conversion::dressConversionSheet(book, sheetNumber);
}

void BM_OpenForeign(benchmark::State &state)
{
    const QString &path = bill().path;
    for (auto _ : state) {
        sheet::Workbook book;
        if (!openForeign(path, book) || book.lastRow(1) != kRows + 3) {
            state.SkipWithError("the bill was not prepared");
            break;
        }
        benchmark::DoNotOptimize(book.lastColumn(1));
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_OpenForeign)->Unit(benchmark::kMillisecond);

bool libreOffice(benchmark::State &state, const QString &to, const QString &source, const QString &folder)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return false;
    }
    QProcess convert;
    convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                           QStringLiteral("--outdir"), folder, source});
    if (!convert.waitForFinished(600000) || convert.exitCode() != 0) {
        state.SkipWithError("LibreOffice did not convert the workbook");
        return false;
    }
    return true;
}

void BM_OpenForeignByLibreOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    // Its profile made before the conversion is timed.
    if (!libreOffice(state, QStringLiteral("csv"), bill().path, folder.path()))
        return;
    for (auto _ : state)
        if (!libreOffice(state, QStringLiteral("csv"), bill().path, folder.path()))
            break;
}
BENCHMARK(BM_OpenForeignByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveSheet(benchmark::State &state)
{
    sheet::Workbook book;
    if (!openForeign(bill().path, book)) {
        state.SkipWithError("the bill was not prepared");
        return;
    }
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Bordereau conv.xlsx"));
    const WorkbookControl control{book, QStringLiteral("SS"), 0};
    for (auto _ : state)
        if (SaveWorkbookFile(control, target, int(sheet::FileType::ExcelWorkbook))) {
            state.SkipWithError("the sheet was not written");
            break;
        }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_SaveSheet)->Unit(benchmark::kMillisecond);

void BM_SaveSheetByLibreOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("csv")));
    if (!libreOffice(state, QStringLiteral("csv"), bill().path, folder.filePath(QStringLiteral("csv"))))
        return;
    const QString csv = folder.filePath(QStringLiteral("csv/Bordereau.csv"));
    for (auto _ : state)
        if (!libreOffice(state, QStringLiteral("xlsx"), csv, folder.path()))
            break;
}
BENCHMARK(BM_SaveSheetByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkerKey(benchmark::State &state)
{
    sheet::Workbook book;
    if (!openForeign(bill().path, book)) {
        state.SkipWithError("the bill was not prepared");
        return;
    }
    const int row = kRows + 2; // the 10,000th row of the bill's lines
    for (auto _ : state) {
        // "x" sets the marker, the next "x" takes it away again.
        if (conversion::applyKey(book, 1, row, 2, QLatin1Char('x')) != conversion::KeyOutcome::Marked) {
            state.SkipWithError("no marker was set");
            break;
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_MarkerKey)->Unit(benchmark::kMicrosecond);

void BM_MarkerKeyTyped(benchmark::State &state)
{
    conversion::MainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    conversion::SheetWindow *window = frame.OpenSheetFile(bill().path);
    if (!window) {
        state.SkipWithError("the bill was not opened");
        return;
    }
    sheet::SheetView &grid = window->SS();
    const int row = kRows + 2;
    grid.setActiveCell(row, 2);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(&grid, 'x');
        // The grid draws what the key changed, as the event loop does.
        QCoreApplication::processEvents();
    }
    if (window->book().text(1, row, 2) != QLatin1String("X") && window->book().text(1, row, 2) != QString())
        state.SkipWithError("the key set no marker");
    window->setModified(false);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_MarkerKeyTyped)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
