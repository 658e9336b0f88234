/*
 * Turns the results of the materials conversion into an estimate database ready for use. The
 * hourly rates are read and checked from the rates file first, then the database is copied from
 * the template or created, and last its supply-kind and hourly-rate rows are filled by position in
 * one transaction. The conversion must have run before, since it writes the rates file and yields
 * the family names. Failures come back as a message in the result, database errors included.
 */
#include "model_estimate.h"

#include "pricelibrary/core/seq_file.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/location.h"

#include <QFileInfo>

namespace kz::pricelib {

namespace {

constexpr int kBadNumber = 9164;    // "Ligne %1 du fichier « %2 » : « %3 » n'est pas un nombre."
constexpr int kModelFailed = 9188;  // "Le devis modèle %1 n'a pas pu être écrit : %2"
constexpr int kTooFewLines = 9189;  // "Le modèle %1 a moins de dix lignes de types de fournitures ou de taux horaires."

// The line numbers of a numbered table in their order.
QList<qint64> lineNumbers(db::Database &database, const QString &table, const QString &field)
{
    // The list gives the row keys by rank: index 9 is the tenth row, whatever number it bears.
    // Table and field names cannot be bound as parameters, so they go into the text of the query.
    QList<qint64> numbers;
    database.readRows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(field, table), {},
                      [&numbers](const db::RowValues &row) { numbers << qint64(row.number(0)); });
    return numbers;
}

} // namespace

QString modelEstimateName(const QDateTime &at)
{
    // The fixed words stay outside the format strings, where a letter such as the "d" of "du"
    // would be read as a date part. Points part the time because Windows file names cannot hold a
    // colon.
    return QStringLiteral("Modèle Batiprix suite conversion du ") + at.toString(QStringLiteral("dd-MM-yyyy"))
           + QStringLiteral(" à ") + at.toString(QStringLiteral("HH.mm.ss")) + QStringLiteral(".dev");
}

ModelResult makeModelEstimate(const QString &workFolder, const QString &templatePath, const QString &location,
                              const QStringList &topFamilyNames, const ConversionReport &report)
{
    ModelResult result;
    const QString shown = QFileInfo(location).fileName();
    try {
        // The rates first: an unreadable one writes nothing.
        QList<QPair<QString, double>> rates;
        SeqFile file;
        if (!file.open(workFolder + QStringLiteral("tauxhoraires.Seq"))) {
            result.error = file.error();
            return result;
        }
        SeqRecord record;
        while (file.next(record)) {
            const std::optional<double> value = libraryNumber(record.field(4));
            if (!value) {
                // The file name and the field's text are filled in together, so a "%" sequence
                // inside the field is not taken for a place marker.
                result.error = msg(kBadNumber).arg(record.lineNumber).arg(file.fileName(), record.field(4).trimmed());
                return result;
            }
            // Trimmed again after the cut, which can fall just behind a space.
            rates.append({properCase(record.field(3)).left(50).trimmed(), *value});
        }
        // `next` returns false at the end and on an error alike; without this test a bad line
        // would pass for the end and the rates after it would be lost silently.
        if (!file.error().isEmpty()) {
            result.error = file.error();
            return result;
        }
        if (!templatePath.isEmpty() && db::databaseExists(templatePath))
            db::copyDatabase(templatePath, location);
        else
            CreateEstimateDatabase(location, true, false, false);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(location);
        const QList<qint64> kinds = lineNumbers(database, QStringLiteral("SupplyKind"), QStringLiteral("LineNumberSupplyKind"));
        const QList<qint64> hours = lineNumbers(database, QStringLiteral("HoursRates"), QStringLiteral("LineNumberHoursRates"));
        // The first row to fill is index 9, so each table needs at least ten rows. The database at
        // `location` already exists on this return.
        if (kinds.size() < kFirstLibraryLine || hours.size() < kFirstLibraryLine) {
            database.close();
            result.error = msg(kTooFewLines).arg(kModelTemplateName);
            return result;
        }
        // One transaction for both tables, so an error halfway commits neither names nor rates.
        db::TransactionGuard transaction(workspace);
        // Family i goes to row index 9 + i: the first to the tenth row, the second to the
        // eleventh. Names beyond the last row are left out.
        for (qsizetype i = 0; i < topFamilyNames.size() && kFirstLibraryLine - 1 + i < kinds.size(); ++i)
            database.execute(QStringLiteral("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = ?"),
                             {topFamilyNames[i], kinds[kFirstLibraryLine - 1 + i]});
        // Rates are placed by their order in the file; the hours kind in field 2 is not read. The
        // file must therefore keep site then workshop, trade by trade: four trades fill the tenth
        // to the seventeenth row.
        for (qsizetype i = 0; i < rates.size() && kFirstLibraryLine - 1 + i < hours.size(); ++i)
            database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = ?, HoursRatesValue = ?,"
                                            " HoursRatesUnit = ?, HoursRatesMoney = 1, UnitPerHour = 1,"
                                            " HoursRatesInBasisDouble = 1 WHERE LineNumberHoursRates = ?"),
                             {rates[i].first, rates[i].second, QStringLiteral("Heure"), hours[kFirstLibraryLine - 1 + i]});
        transaction.commit();
        database.close();
        result.ok = true;
    } catch (const db::Error &error) {
        result.error = msg(kModelFailed).arg(shown, error.description());
    }
    report.step(QString());
    return result;
}

} // namespace kz::pricelib
