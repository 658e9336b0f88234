/*
 * Turns three text files of the price library into a database of articles and a family tree. The
 * materials are read first, then the families, then the trades, whose hourly rates become two
 * articles each and also go to a separate text file. A last pass numbers the articles by top
 * family, so it must follow both the articles and the families. Reading failures and a stop by the
 * user are thrown as Refusal, database failures as db::Error, and convertMaterials turns both into
 * the error text of its result. The database work is committed once, at the end.
 */
#include "materials.h"

#include "pricelibrary/core/seq_file.h"

#include "common/databases/family_tree.h"
#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/sys/durable_files.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSet>

namespace kz::pricelib {

namespace {

constexpr int kCannotCreate = 9160;    // "Impossible de créer le fichier : "
constexpr int kArticlesWritten = 9161; // "%1 articles ont été inscrits dans la base : %2"
constexpr int kFamiliesWritten = 9162; // "%1 familles ont été inscrites dans la base : %2"
constexpr int kTooLong = 9163;         // "Ligne %1 du fichier « %2 » : « %3 » dépasse %4 caractères."
constexpr int kBadNumber = 9164;       // "Ligne %1 du fichier « %2 » : « %3 » n'est pas un nombre."
constexpr int kBadDate = 9165;         // "Ligne %1 du fichier « %2 » : « %3 » n'est pas une date."
constexpr int kTradeTooLong = 9166;    // "Le code du corps d'état « %1 » est trop long ..."
constexpr int kRepeatedFamily = 9167;  // "Ligne %1 du fichier « %2 » : la famille « %3 » est déjà inscrite."
constexpr int kDatabaseError = 9168;   // "La base %1 n'a pas pu être écrite : %2"
constexpr int kMaterialStep = 9169;    // "Conversion de l'article N°"
constexpr int kFamilyStep = 9170;      // "Implantation de la famille d'article N°"
constexpr int kRateStep = 9171;        // "Création des lignes de taux horaires pour le corps d'état : "
constexpr int kRatesFile = 9172;       // "Le fichier %1 n'a pas pu être écrit : %2"
constexpr int kMaterialsDone = 9173;   // "Traitement de la base : %1 terminé."
constexpr int kKindsAssigned = 9174;   // "Les types de fournitures ont été affectés à la base '%1'"
constexpr int kCreating = 9175;        // "Création de la base matériaux : "
constexpr int kStopped = 9155;        // the conversion stopped by the user: its databases removed, the old ones kept

// A failure of the reading, told in one message.
struct Refusal
{
    QString message;
};

// Returns the text unchanged so that the check can wrap a value on its way into a field. A text of
// exactly `width` characters passes; a longer one is refused, never cut.
QString checked(const SeqFile &file, const SeqRecord &record, const QString &text, int width)
{
    if (text.size() > width)
        throw Refusal{msg(kTooLong).arg(record.lineNumber).arg(file.fileName(), text).arg(width)};
    return text;
}

// The message shows the field as the file has it, with its line number, so that the user can find
// it.
double number(const SeqFile &file, const SeqRecord &record, int field)
{
    const std::optional<double> value = libraryNumber(record.field(field));
    if (!value)
        throw Refusal{msg(kBadNumber).arg(record.lineNumber).arg(file.fileName(), record.field(field).trimmed())};
    return *value;
}

// An empty field gives an empty value and is no error. Otherwise the first format that yields a
// real day wins: "15/03/2026" fits the first, "2026-03-15" the second, "5/3/2026" the third, while
// "31/02/2026" fits none and is refused.
db::Value date(const SeqFile &file, const SeqRecord &record, int field)
{
    const QString text = record.field(field).trimmed();
    if (text.isEmpty())
        return {};
    for (const QString &format : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy")}) {
        const QDate day = QDate::fromString(text, format);
        if (day.isValid())
            return db::dateSerial(day);
    }
    throw Refusal{msg(kBadDate).arg(record.lineNumber).arg(file.fileName(), text)};
}

void openSeq(SeqFile &file, const QString &path)
{
    if (!file.open(path))
        throw Refusal{file.error()};
}

// SeqFile::next returns false both at the end and on a failure; only the error text tells them
// apart. Without this test a file that breaks off would pass for a complete one.
bool nextRecord(SeqFile &file, SeqRecord &record)
{
    if (file.next(record))
        return true;
    if (!file.error().isEmpty())
        throw Refusal{file.error()};
    return false;
}

// Shared by the material and the labour-rate articles, so that both fill the same layout fields.
void setLayoutFieldsToZero(db::Recordset &articles)
{
    for (const char16_t *name : {u"NbCol", u"NbRow", u"RealDotWidth", u"RealDotHeight", u"PrintedWidth", u"GraphicFormat"})
        articles.setValue(QStringView(name), 0);
}

} // namespace

// The stops below throw this same text, so a stop reaches the caller in the result's error, like a
// refusal.
QString conversionStoppedMessage()
{
    return msg(kStopped);
}

// Both folders must end with a separator, since names are appended directly. On a failure the
// result may hold the counts and entries gathered so far; `ok` is set only after the commit.
MaterialsResult convertMaterials(const QString &workFolder, const QString &folder, const QString &fileName,
                                 const ConversionReport &report)
{
    MaterialsResult result;
    // Messages use this name and the database is opened as `fileName`, so the two may differ.
    const QString shownName = kMaterialsDatabaseName;
    report.step(msg(kCreating) + folder + shownName);
    bool failed = false;
    ArticleDatabaseKind kind;
    kind.batiprix = true;
    // The outcome comes back through `failed`, and nothing is opened unless the creation
    // succeeded.
    CreateArticleDatabase(folder, fileName, failed, true, kind, true);
    if (failed) {
        result.error = msg(kCannotCreate) + folder + shownName;
        return result;
    }
    try {
        // The order of these declarations matters: when an exception leaves the block, the
        // recordsets are destroyed first, then the transaction, the database and last the
        // workspace.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(db::databaseLocation(folder, fileName));
        db::TransactionGuard transaction(workspace);
        db::Recordset articles = database.openTable(QStringLiteral("Articles"));

        // The materials.
        SeqFile materials;
        openSeq(materials, workFolder + QStringLiteral("Mate.Seq"));
        SeqRecord record;
        while (nextRecord(materials, record)) {
            // Counted before the step is shown, so the first material is number 1 and a stopped or
            // refused record is included in the count.
            ++result.articles;
            if (report.showStep(msg(kMaterialStep) + QString::number(result.articles)))
                throw Refusal{conversionStoppedMessage()};
            const QString identifier = checked(materials, record, libraryCode(record.field(1)), 20);
            // The kind must be a whole number, so it does not go through number(), but it is
            // refused with the same message.
            const std::optional<int> kindNumber = libraryWholeNumber(record.field(6));
            if (!kindNumber)
                throw Refusal{msg(kBadNumber).arg(record.lineNumber).arg(materials.fileName(), record.field(6).trimmed())};
            const double price = number(materials, record, 7);
            // A repeated identifier keeps its first entry here, while a row is still added to the
            // table for each record.
            if (!result.articlesById.contains(identifier))
                result.articlesById.insert(identifier, {properCase(record.field(5)), libraryCode(record.field(3)),
                                                        libraryCode(record.field(2))});
            articles.addNew();
            articles.setValue(u"Familly", checked(materials, record, libraryCode(record.field(2)), 20));
            articles.setValue(u"Reference", checked(materials, record, libraryCode(record.field(3)), 50));
            articles.setValue(u"Unit", checked(materials, record, properCase(record.field(4)), 10));
            articles.setValue(u"Description", checked(materials, record, properCase(record.field(5)), 255));
            // The identifier lives in articlesById: the fields that held it stay empty.
            articles.setValue(u"UserDefinedField", QString());
            articles.setValue(u"Supplier", QString());
            articles.setValue(u"Currencies", QStringLiteral("EUR"));
            // Kind 1 is stored as 80. The last pass replaces this value wherever the article's
            // family belongs to a kept top family, so it remains only for the others.
            articles.setValue(u"SupplyKind", *kindNumber + 79);
            articles.setValue(u"WorkTime", 0.0);
            articles.setValue(u"KindOfWork", 0);
            articles.setValue(u"PriceOff", 0.0);
            articles.setValue(u"HardPrice", price);
            articles.setValue(u"BatiPrixPrice", price);
            articles.setValue(u"BatiPrixTime", 0.0);
            // One reading serves both dates; an empty field leaves both with the empty value.
            const db::Value day = date(materials, record, 8);
            articles.setValue(u"BaseDate", day);
            articles.setValue(u"AlterDate", day);
            setLayoutFieldsToZero(articles);
            articles.setValue(u"LastUserInformation", QString());
            articles.update();
        }
        report.log(msg(kArticlesWritten).arg(result.articles).arg(shownName));

        // The family tree: the marker row classes the articles by family.
        createTreeTable(database);
        db::Recordset tree = database.openTable(QStringLiteral("TreeTable"));
        const auto addFamily = [&tree](const QString &code, const QString &text, int marker) {
            tree.addNew();
            tree.setValue(u"FamilyValue", code);
            tree.setValue(u"FamilyText", text);
            tree.setValue(u"MarkerField", marker);
            tree.update();
        };
        // The only row written with marker 1; the families and rate families below get 0.
        addFamily(kTreeFieldMarker, QString(), 1);
        SeqFile families;
        openSeq(families, workFolder + QStringLiteral("Mate_Fami.Seq"));
        QSet<QString> seen;
        while (nextRecord(families, record)) {
            ++result.families;
            if (report.showStep(msg(kFamilyStep) + QString::number(result.families)))
                throw Refusal{conversionStoppedMessage()};
            const QString code = checked(families, record, libraryCode(record.field(1)), 20);
            const QString name = checked(families, record, properCase(record.field(3)), 250);
            // A code may appear once. The marker's code is already taken by the row above, and any
            // code beginning with "TAUX" is kept for the rate families added after the loop, so
            // "TAUX1" is refused too.
            if (seen.contains(code) || code == kTreeFieldMarker || code.startsWith(QLatin1String("TAUX")))
                throw Refusal{msg(kRepeatedFamily).arg(record.lineNumber).arg(families.fileName(), code)};
            seen.insert(code);
            addFamily(code, name, 0);
            // Only two-character codes count as top families, and those beyond kMostTopFamilies
            // are left out of the lists but stay in the tree. Both lists grow together, and a
            // code's position decides the SupplyKind given in the last pass, so the order of the
            // file matters.
            if (code.size() == 2 && result.topFamilyCodes.size() < kMostTopFamilies) {
                result.topFamilyCodes << code;
                result.topFamilyNames << name.left(50).trimmed();
            }
        }
        addFamily(QStringLiteral("TAUX"), QStringLiteral("Taux horaires"), 0);
        addFamily(QStringLiteral("TAUX-CHANTIER"), QStringLiteral("Taux horaires de chantier"), 0);
        addFamily(QStringLiteral("TAUX-ATELIER"), QStringLiteral("Taux horaires d'atelier"), 0);
        report.log(msg(kFamiliesWritten).arg(result.families).arg(shownName));

        // Two labour-rate articles per trade, their rates kept for the model estimate.
        SeqFile trades;
        openSeq(trades, workFolder + QStringLiteral("ce.Seq"));
        // QSaveFile puts the file under its name only at the commit, so a stop or refusal among
        // the trades leaves no half-written rates.
        QSaveFile rates(workFolder + QStringLiteral("tauxhoraires.Seq"));
        if (!rates.open(QIODevice::WriteOnly))
            throw Refusal{msg(kRatesFile).arg(rates.fileName(), rates.errorString())};
        // Taken once, so that all the rate articles carry the same date.
        const db::Value now(db::dateSerial(QDateTime::currentDateTime()));
        // Each trade uses two consecutive numbers: the first gets kFirstHoursKind for the site and
        // the next number for the workshop, the second trade starts two higher.
        int hours = kFirstHoursKind;
        while (nextRecord(trades, record)) {
            const QString code = libraryCode(record.field(1));
            const QString name = properCase(record.field(2));
            if (report.showStep(msg(kRateStep) + code))
                throw Refusal{conversionStoppedMessage()};
            // "CHANTIER-" has 9 characters, which leaves 11 for the code; the shorter "ATELIER-"
            // then fits as well.
            if (QStringLiteral("CHANTIER-").size() + code.size() > 20)
                throw Refusal{msg(kTradeTooLong).arg(code)};
            // Site then workshop: rate fields 4 and 3 of the trade.
            const struct
            {
                const char *family;
                const char *prefix;
                int nameId;
                int rateField;
            } sides[] = {{"TAUX-CHANTIER", "CHANTIER-", 9176, 4}, {"TAUX-ATELIER", "ATELIER-", 9177, 3}};
            for (int side = 0; side < 2; ++side) {
                const QString reference = QLatin1String(sides[side].prefix) + code;
                const QString description = (msg(sides[side].nameId) + QLatin1Char(' ') + name).left(50).trimmed();
                // Called only for its refusal: the value is dropped, the article's prices stay 0
                // and the rate goes to the text file as it was read.
                number(trades, record, sides[side].rateField); // a rate must be a number
                if (!result.articlesById.contains(reference))
                    result.articlesById.insert(reference, {description, reference, QString::fromLatin1(sides[side].family)});
                articles.addNew();
                articles.setValue(u"Familly", QString::fromLatin1(sides[side].family));
                articles.setValue(u"Reference", reference);
                articles.setValue(u"UserDefinedField", QString());
                articles.setValue(u"Supplier", QString());
                articles.setValue(u"Unit", QStringLiteral("Heure"));
                articles.setValue(u"Description", description);
                articles.setValue(u"Currencies", QStringLiteral("EUR"));
                articles.setValue(u"SupplyKind", 0);
                articles.setValue(u"WorkTime", 1.0);
                articles.setValue(u"KindOfWork", hours + side);
                for (const char16_t *zero : {u"HardPrice", u"PriceOff", u"BatiPrixPrice", u"BatiPrixTime"})
                    articles.setValue(QStringView(zero), 0.0);
                articles.setValue(u"BaseDate", now);
                articles.setValue(u"AlterDate", now);
                setLayoutFieldsToZero(articles);
                articles.setValue(u"LastUserInformation", QString());
                articles.update();
                ++result.rateArticles;
                // A trade record ending in "31.50|41.25|" gives a site line with 41.25, then a
                // workshop line with 31.50. The trade code is written as read, not as cleaned for
                // the reference.
                const QString line = record.field(1) + QLatin1Char('|')
                                     + QStringLiteral("%1").arg(hours + side, 2, 10, QLatin1Char('0')) + QLatin1Char('|')
                                     + description + QLatin1Char('|') + record.field(sides[side].rateField) + QStringLiteral("\r\n");
                rates.write(AnsiBytes(line));
            }
            hours += 2;
        }
        // Done before the database commit, so that a rates file that cannot be written also stops
        // the database from being committed.
        if (QString reason; !sys::commitDurably(rates, &reason))
            throw Refusal{msg(kRatesFile).arg(rates.fileName(), reason)};

        // The supply kinds after the top families: only that field is
        // written again, which no index holds.
        db::Recordset all = database.openTable(QStringLiteral("Articles"));
        for (all.moveFirst(); !all.eof(); all.moveNext()) {
            // Family "0201" belongs to top family "02"; if that is the second code kept, its index
            // 1 becomes SupplyKind 2. The rate articles give "TA" and keep their 0 unless a top
            // family has that code.
            const QString top = all.value(u"Familly").toString().left(2).trimmed();
            const qsizetype found = result.topFamilyCodes.indexOf(top);
            if (found < 0)
                continue;
            all.edit();
            all.setValue(u"SupplyKind", int(found) + 1);
            all.update();
        }
        // Every write to the tables comes before this line; a refusal or database error thrown
        // earlier skips it.
        transaction.commit();
        database.close();
        report.log(msg(kMaterialsDone).arg(shownName));
        report.log(msg(kKindsAssigned).arg(shownName));
        report.step(QString());
        result.ok = true;
    } catch (const Refusal &refusal) {
        // Both handlers only fill in the error and fall through to the common return, so the
        // caller gets a result and not one of these exceptions.
        result.error = refusal.message;
    } catch (const db::Error &error) {
        result.error = msg(kDatabaseError).arg(shownName, error.description());
    }
    return result;
}

} // namespace kz::pricelib
