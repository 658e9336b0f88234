// The print of a management record to PDF: the record page, 20 versions with
// their variants and comments, and the result page, in one job, offscreen.
//   RecordPrintToPdf   22 pages drawn and the PDF file written       <= 300 ms
#include "common/message_table.h"
#include "common/register/windows/record_print.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kz;

namespace {

// Sets both the number of versions built and, one higher, the state of the record: 20 versions go
// with state 21.
constexpr int kVersions = 20;

// Builds the record in memory, without any register. Its long texts are there to give the printing
// real work: 12 lines of remarks on the record and 20 lines of comment in each version.
PrintedRecord twentyVersions()
{
    PrintedRecord r;
    r.quotationNumber = QStringLiteral("26-0001");
    r.title = QStringLiteral("Réfection de la toiture et de la zinguerie du groupe scolaire Jean Moulin, bâtiments A et B");
    r.estimatedPrice = QStringLiteral("148 000,00");
    r.currency = QStringLiteral("EUR");
    r.projectKind = QStringLiteral("Toiture");
    r.projectKindName = QStringLiteral("Type de chantier");
    r.whoQuoteName = QStringLiteral("Chiffré par");
    r.whoManageName = QStringLiteral("Suivi par");
    r.boundDate = QStringLiteral("15.03.2026");
    r.boundTime = QStringLiteral("10:30");
    r.delayedDate = QStringLiteral("22.03.2026");
    r.delayedTime = QStringLiteral("10:30");
    for (int line = 1; line <= 12; ++line)
        r.comments += QStringLiteral("Remarque %1 : accès par la cour, échafaudage fourni par l'entreprise générale.\r\n").arg(line);
    r.clientNumber = QStringLiteral("C0012");
    r.company = QStringLiteral("Dupont SA");
    r.civility = QStringLiteral("Madame");
    r.contactName = QStringLiteral("Dupont");
    r.street = QStringLiteral("3 rue Haute");
    r.postCode = QStringLiteral("69003");
    r.town = QStringLiteral("Lyon");
    r.state = kVersions + 1;
    r.virtualNumber = 46000.5;
    for (int n = 0; n < kVersions; ++n) {
        PrintedVersion v;
        // The letters run from A for n = 0 to T for n = 19, so kVersions must stay at 26 or below
        // to remain within the alphabet.
        v.letter = QString(QChar(u'A' + n));
        v.price = QStringLiteral("%1 250,00").arg(140 + n);
        v.currency = QStringLiteral("EUR");
        for (int i = 0; i < 4; ++i) {
            v.variantTexts[i] = QStringLiteral("Variante %1 de la version %2").arg(i + 1).arg(n + 1);
            v.variantPrices[i] = QStringLiteral("%1 000,00").arg(150 + i);
        }
        v.whoQuote = QStringLiteral("Paul");
        v.date = QStringLiteral("16.03.2026");
        v.time = QStringLiteral("09:00");
        v.qualityNumber = QString::number(n + 1);
        for (int line = 1; line <= 20; ++line)
            v.comments += QStringLiteral("Ligne %1 du commentaire de cette version, assez longue pour être coupée en deux lignes à l'impression du formulaire.\n").arg(line);
        r.versions.push_back(v);
    }
    r.result = 1;
    r.winPrice = QStringLiteral("147 900,00");
    r.winCurrency = QStringLiteral("EUR");
    r.awardDate = QStringLiteral("01.04.2026");
    r.resultComments = QStringLiteral("Gagné face à deux concurrents.");
    r.filePath = QStringLiteral("/chantiers/2026/Groupe scolaire Jean Moulin/Toiture.DVZ");
    return r;
}

// The record and the list of pages are prepared once, outside the loop; the timing covers
// printRecordToPdf alone. Each iteration writes to the same path in a temporary folder, which is
// deleted at the end.
void BM_RecordPrintToPdf(benchmark::State &state)
{
    const PrintedRecord record = twentyVersions();
    const auto pages = recordPrintPages(RecordPrintChoice::Everything, record.state, {0, 1, kVersions});
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("fiche.pdf"));
    for (auto _ : state) {
        if (!printRecordToPdf(record, *pages, pdf))
            state.SkipWithError("the PDF could not be written");
    }
    // Reported beside the time, so that a change in the number of pages is not mistaken for a
    // change in speed.
    state.counters["pages"] = double(pages->size());
}

} // namespace

BENCHMARK(BM_RecordPrintToPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is constructed, because Qt chooses its platform plugin
    // there. With "offscreen" the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The labels as the user reads them, from the source tree's language file.
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources"), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
