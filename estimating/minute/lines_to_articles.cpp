/*
 * Copies estimate lines into price databases as articles, or refreshes the articles that lines
 * came from. Both entry points read the lines, classify each target by its table layout and file
 * name, and look up matching articles through one shared match rule. The user's answers are turned
 * into decisions first; writing comes afterwards, in one transaction per database. The estimate's
 * own lines are stamped only after that commit, so the same keys must find the same article both
 * when deciding and when writing.
 */
#include "lines_to_articles.h"

#include "common/message_table.h"
#include "common/system_services.h"
#include "common/text_helpers.h"
#include "common/pricedb/article_attachments.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

#include <QDate>
#include <array>

namespace kz {

namespace {

using db::Value;

// The kind steers the match rule, the extra fields written and whether attachments are carried.
// Virtual is told by the file extension, the others by the number of fields in the Articles table.
enum class TargetKind { Plain, ForcedPrice, Batiprix, Extended, Virtual };

// What examineTarget learns about one database. It is filled once after opening and only read from
// then on, by the lookup, the attachment step and fillRecord.
struct Target
{
    TargetKind kind = TargetKind::Plain;
    bool dated = false;
    // Set only for a dated database, other than Batiprix, whose Header table has a row. It reduces
    // the article match to the reference alone, so a line without a reference cannot be matched
    // there.
    bool datedWithHeader = false;
    // Makes fillRecord write PriceOff as zero instead of taking the line's own value.
    bool discountCode = false;
    bool referenceTooShortChecked = false;
    // Both sizes are replaced by the real field sizes, and fillRecord cuts the line's texts to
    // them.
    int referenceSize = 50;
    int descriptionSize = 255;
    // Tells whether Currencies takes a code as text or the currency's number.
    bool textCurrencies = true;
    // Extended databases: the label of positions 28 to 87, and the switches
    // that copy the coefficients.
    std::array<QString, 100> labels;
    // Both stay off unless the first XtendedFields row switches them on.
    bool copyCoeffMT = false, copyCoeffWF = false;
};

// These are column positions in the Articles table, used directly as indexes into both the labels
// and the record. The labels array must therefore hold more than 87 entries.
constexpr int kFirstExtended = 28, kLastExtended = 87;

// One row of Minute, copied out so that the decisions no longer depend on the open query. Values
// that may be Null stay as Value, so a Null reaches the article as Null and not as zero.
struct Line
{
    int number = 0;
    ArticleKeys keys;
    QString unit, freeField, source;
    Value price, priceOff, coeffOnPrice, time, coeffOnTime, freeDouble2, alterDate, comment, attachment;
    int currency = 0, supplyKind = 0, timeKind = 0;
    std::array<Value, 60> userNumbers;
    // A virtual target: the database the line came from.
    int sourceFolder = 1;
    // Part of the match in a virtual target, where articles of several source databases share one
    // table.
    QString sourceName;
    bool sourceDated = false;
};

// One line that will be written, together with what must survive from the article it replaces. It
// is built while the user is being asked and is not changed during writing.
struct Decision
{
    Line line;
    // Means found at decision time only. writeDecisions looks again, because the article may have
    // gone in between.
    bool found = false;
    // Carried over from the article found, so that replacing it keeps its original date. Zero
    // means there is none, and fillRecord then writes today's date.
    double baseDate = 0;
    double batiPrixPrice = 0, batiPrixTime = 0;
    // Empty means nothing to transfer: fillRecord then leaves the field alone, so an article
    // edited in place keeps the document or sheet it already has.
    QByteArray document, sheet;
    int sheetHeight = -1;
};

QString textOf(const Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A line with all five keys empty would match any article whose key fields are all blank, so
// callers pass over such lines unless a dated source is matched by reference.
bool hasKey(const ArticleKeys &keys)
{
    return !keys.description.isEmpty() || !keys.reference.isEmpty() || !keys.family.isEmpty()
           || !keys.supplier.isEmpty() || !keys.userField.isEmpty();
}

// Looks for a bracketed group of four characters followed by a four-character extension. In "02 -
// Prices[2024].kzb" the last ten characters are "[2024].kzb", with the brackets at 0 and 5. The
// four characters between them are not checked to be digits.
bool isDatedDesignation(const QString &name)
{
    const QString tail = name.right(10);
    return tail.size() == 10 && tail.at(0) == QLatin1Char('[') && tail.at(5) == QLatin1Char(']');
}

// The WHERE clause that finds a line's article, and its values, by the
// match rule of the target.
QString matchCondition(const Target &target, const Line &line, bool kindsAsColumns, db::Params &params)
{
    // Each term with a placeholder adds its parameter in the same step, so the order of both lists
    // agrees. An empty key adds a term but no parameter.
    QStringList terms;
    // Plain comparisons of the columns, so that the article indexes serve
    // (texts compare without regard to case, as the layer orders them); an
    // empty key finds an empty or Null field.
    auto equal = [&terms, &params](const char *field, const QString &value) {
        const QString key = value.trimmed();
        if (key.isEmpty()) {
            terms << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(QLatin1String(field));
        } else {
            terms << QStringLiteral("%1 = ?").arg(QLatin1String(field));
            params << key;
        }
    };
    // The source name always takes part here, since equal keys may come from different databases.
    // For a dated source the name and the reference are enough, and the other keys are not
    // compared.
    if (target.kind == TargetKind::Virtual) {
        equal("DatabaseSourceName", line.sourceName);
        if (line.sourceDated) {
            equal("Reference", line.keys.reference);
            return terms.join(QStringLiteral(" AND "));
        }
    } else if (target.datedWithHeader) {
        equal("Reference", line.keys.reference);
        return terms.join(QStringLiteral(" AND "));
    }
    equal("Description", line.keys.description);
    equal("Reference", line.keys.reference);
    equal("Familly", line.keys.family);
    equal("Supplier", line.keys.supplier);
    // With kindsAsColumns the user field is left out of the match, so two lines that differ only
    // in that field find the same article.
    if (!kindsAsColumns)
        equal("UserDefinedField", line.keys.userField);
    return terms.join(QStringLiteral(" AND "));
}

// Sorts the database error numbers into three messages. RecordLinesAsArticles uses it both for a
// failed opening and for an error while the articles are being looked up.
QString openingMessage(int error)
{
    if (error == 3051)
        return msg(6913) + QLatin1Char('\r') + msg(3905);
    if (error == 3356 || error == 3049 || error == 3045)
        return msg(3790) + QLatin1Char('\r') + msg(3905);
    return msg(4182);
}

// Opens the target and tells its kind; a message when it cannot serve.
bool examineTarget(db::Database &database, int folder, const QString &fileName, Target &target, QString &message)
{
    db::Recordset articles = database.openTable(QStringLiteral("Articles"));
    const int fields = articles.fieldCount();
    // The two index tests must come first: they keep field() from being called with a negative
    // index. The minimum sizes are 250 for the description and 50 for the reference; anything
    // shorter is refused with a message.
    if (articles.fieldIndex(u"Description") < 0 || articles.fieldIndex(u"Reference") < 0
        || articles.field(articles.fieldIndex(u"Description")).size < 250
        || articles.field(articles.fieldIndex(u"Reference")).size < 50) {
        message = msg(3793) + QStringLiteral("\r\r") + msg(1795);
        return false;
    }
    target.descriptionSize = articles.field(articles.fieldIndex(u"Description")).size;
    target.referenceSize = articles.field(articles.fieldIndex(u"Reference")).size;
    const int currencies = articles.fieldIndex(u"Currencies");
    // A missing Currencies field counts as text, which does no harm because fillRecord passes over
    // fields the table lacks.
    target.textCurrencies = currencies < 0 || articles.field(currencies).type == db::FieldType::Text
                            || articles.field(currencies).type == db::FieldType::Memo;
    articles.close();
    // The extension decides before the field count does. Returning here leaves the dated flags and
    // the labels at their defaults, so a virtual target is never treated as dated.
    if (fileName.trimmed().toUpper().endsWith(QLatin1String(".VDB"))) {
        target.kind = TargetKind::Virtual;
        return true;
    }
    // The test for exactly 100 fields has to precede the one for 26 or more, which would also
    // accept it. So 100 fields give Extended, 30 give Batiprix, 25 give ForcedPrice and 24 give
    // Plain.
    target.kind = fields == 100 ? TargetKind::Extended
                  : fields >= 26 ? TargetKind::Batiprix
                  : fields == 25 ? TargetKind::ForcedPrice
                                 : TargetKind::Plain;
    target.dated = isDatedDesignation(articleDatabaseDesignation(folder, fileName));
    // The name alone does not switch to matching by reference: a dated database without a Header
    // row is still matched on the full keys.
    if (target.dated && target.kind != TargetKind::Batiprix && database.hasTable(QStringLiteral("Header"))) {
        db::Recordset header = database.openTable(QStringLiteral("Header"));
        if (!header.eof()) {
            target.datedWithHeader = true;
            const QString type = textOf(header.value(u"DatabaseType")).toUpper();
            target.discountCode = type.contains(QLatin1String("CODE REMISE")) || type.contains(QLatin1String("DISCOUNT CODE"));
        }
    }
    if (target.kind == TargetKind::Extended && database.hasTable(QStringLiteral("XtendedFields"))) {
        // The switches come from the row with the lowest FieldPosition, even when that position
        // lies below the label range. The sort order in the query is what makes this row come
        // first.
        bool first = true;
        database.readRows(QStringLiteral("SELECT FieldPosition, FieldName, FutureUse FROM XtendedFields ORDER BY FieldPosition"),
                          {}, [&target, &first](const db::RowValues &row) {
                              if (first) {
                                  // Padding to 100 characters makes positions 1 and 2 readable
                                  // even when FutureUse is Null or short. The switches are thus
                                  // the second and third characters, and only a capital X turns
                                  // them on.
                                  const QString future = textOf(row.value(2)).leftJustified(100);
                                  target.copyCoeffMT = future.at(1) == QLatin1Char('X');
                                  target.copyCoeffWF = future.at(2) == QLatin1Char('X');
                                  first = false;
                              }
                              // Positions outside 28 to 87 are dropped, which also keeps the index
                              // inside the array. Labels are trimmed and put in capitals because
                              // fillRecord compares them with captions treated the same way.
                              const int position = int(row.value(0).toDouble());
                              if (position >= kFirstExtended && position <= kLastExtended)
                                  target.labels[size_t(position)] = textOf(row.value(1)).trimmed().toUpper();
                          });
    }
    return true;
}

// The lines of the range; their 60 user numbers only `withUserNumbers` (an
// extended database takes them, no other).
QList<Line> readLines(EstimateContext &estimate, const QString &task, int firstLine, int lastLine, bool withUserNumbers)
{
    // The row handler below reads these columns by position, so a column added or moved here must
    // be followed there. The fixed list fills positions 0 to 20, and the user numbers start at 21.
    QString sql = QStringLiteral("SELECT LineNumber, Description, Reference, Familly, Supplier, UserDefinedField, Unit, "
                                 "FreeField, DatabaseSource, PricePerUnit, PriceOff, CoeffOnPrice, TimePerUnit, "
                                 "CoeffOnTime, FreeDouble2, AlterDate, FreeUSERTextField, DataTextString, LocalDouble, "
                                 "SupplyKind, TimeKind");
    // The number is padded to two digits, so 7 asks for FreeUSERNumField07.
    for (int n = 1; withUserNumbers && n <= 60; ++n)
        sql += QStringLiteral(", FreeUSERNumField%1").arg(n, 2, 10, QLatin1Char('0'));
    sql += QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? ORDER BY LineNumber");
    QList<Line> lines;
    estimate.WPRObject().readRows(
        sql, {task, std::min(firstLine, lastLine), std::max(firstLine, lastLine)},
        [&lines](const db::RowValues &row) {
            Line line;
            line.number = int(row.value(0).toDouble());
            // The keys are filled by position: description, reference, family, supplier, user
            // field. They are trimmed here so that hasKey sees a key of blanks as empty.
            line.keys = {textOf(row.value(1)).trimmed(), textOf(row.value(2)).trimmed(), textOf(row.value(3)).trimmed(),
                         textOf(row.value(4)).trimmed(), textOf(row.value(5)).trimmed()};
            line.unit = textOf(row.value(6));
            line.freeField = textOf(row.value(7));
            line.source = textOf(row.value(8)).trimmed();
            line.price = row.value(9);
            line.priceOff = row.value(10);
            line.coeffOnPrice = row.value(11);
            line.time = row.value(12);
            line.coeffOnTime = row.value(13);
            line.freeDouble2 = row.value(14);
            line.alterDate = row.value(15);
            line.comment = row.value(16);
            line.attachment = row.value(17);
            line.currency = int(row.value(18).toDouble());
            line.supplyKind = int(row.value(19).toDouble());
            line.timeKind = int(row.value(20).toDouble());
            // The row count ends the loop at once when the user numbers were not selected; the
            // array then keeps its Null values, which fillRecord skips.
            for (int n = 0; n < 60 && 21 + n < row.count(); ++n)
                line.userNumbers[size_t(n)] = row.value(21 + n);
            if (!line.source.isEmpty()) {
                bool ok = false;
                // Takes apart what articleDatabaseDesignation puts together. "03 -
                // Prices[2024].kzb" gives folder 3 and the name after the dash; the bracket opens
                // at 6 in that name and closes at 11, five further on, so the source is dated. A
                // folder that is no number falls back to 1.
                const int folder = line.source.left(2).toInt(&ok);
                line.sourceFolder = ok ? folder : 1;
                line.sourceName = ProperCase(line.source.mid(4).trimmed());
                const qsizetype open = line.sourceName.indexOf(QLatin1Char('['));
                line.sourceDated = open >= 0 && line.sourceName.indexOf(QLatin1Char(']')) == open + 5;
            }
            lines << line;
        });
    return lines;
}

// The record's fields from the line, in the order they are written.
void fillRecord(db::Recordset &record, const Target &target, const Decision &decision, const LineUpdateEstimate &context,
                bool keepPrices)
{
    // Texts are cut to the field lengths before they are stored. When an article is edited in
    // place, keepPrices leaves its currency, discount and price untouched, while its times, unit
    // and attachments are still updated.
    const Line &line = decision.line;
    auto set = [&record](QStringView field, const Value &value) {
        // A field the table lacks is silently skipped, which lets one routine serve every kind of
        // target.
        if (const int index = record.fieldIndex(field); index >= 0)
            record.setValue(index, value);
    };
    set(u"Reference", line.keys.reference.left(target.referenceSize));
    set(u"Familly", line.keys.family.left(20));
    set(u"UserDefinedField", line.keys.userField.left(20));
    set(u"Supplier", line.keys.supplier.left(20));
    set(u"Description", line.keys.description.left(target.descriptionSize));
    set(u"Unit", line.unit.left(10));
    if (!keepPrices) {
        // A code is looked up only for currencies 1 to 99, cut to three letters and put in
        // capitals. Any other number, such as 0, gives an empty text. Numeric fields receive the
        // currency number itself.
        if (target.textCurrencies) {
            const QString code = line.currency >= 1 && line.currency <= 99
                                     ? context.CurrencyCode[size_t(line.currency)].left(3).trimmed().toUpper()
                                     : QString();
            set(u"Currencies", code);
        } else {
            set(u"Currencies", double(line.currency));
        }
    }
    set(u"SupplyKind", line.supplyKind);
    set(u"KindOfWork", line.timeKind);
    set(u"WorkTime", line.time);
    if (!keepPrices) {
        set(u"PriceOff", target.discountCode ? Value(0.0) : line.priceOff);
        set(u"HardPrice", line.price);
    }
    // The lines hold no such values, so the ones read from the found article are written back.
    // Without this a replaced article would lose them; a new article gets zeros.
    if (target.kind == TargetKind::Batiprix) {
        set(u"BatiPrixPrice", decision.batiPrixPrice);
        set(u"BatiPrixTime", decision.batiPrixTime);
    }
    if (target.kind == TargetKind::Extended) {
        if (!line.comment.isNull())
            set(u"Comment", line.comment);
        // A user column that still bears the default caption has not been given a name of its own,
        // so it must not be paired with a label.
        const QString defaultCaption = msg(1452).toUpper();
        // Pairs a number with an article column by name, not by rank. If the seventh user column
        // is captioned "Weight" and position 30 is labelled "WEIGHT", its number goes to column
        // 30. The inner loop does not stop at the first match, so each position with that label
        // receives the number.
        for (int n = 0; n < 60; ++n) {
            if (line.userNumbers[size_t(n)].isNull())
                continue;
            const QString caption = context.UserColumnNames[size_t(n)].trimmed().toUpper();
            if (caption.isEmpty() || (!defaultCaption.isEmpty() && caption.startsWith(defaultCaption)))
                continue;
            for (int position = kFirstExtended; position <= kLastExtended; ++position)
                if (target.labels[size_t(position)] == caption)
                    record.setValue(position, line.userNumbers[size_t(n)]);
        }
        if (target.copyCoeffMT)
            set(u"CoeffMT", line.coeffOnPrice);
        if (target.copyCoeffWF)
            set(u"CoeffWF", line.coeffOnTime);
    }
    if (!decision.document.isEmpty())
        set(u"DataTextString", decision.document);
    if (!decision.sheet.isEmpty()) {
        set(u"SpreadSheet", decision.sheet);
        set(u"RealDotHeight", decision.sheetHeight);
    }
    set(u"BaseDate", decision.baseDate != 0 ? decision.baseDate : db::dateSerial(QDate::currentDate()));
    // Only these kinds take the line's FreeDouble2 as the forced selling price; for the others the
    // field is left as it is.
    if (target.kind == TargetKind::Extended || target.kind == TargetKind::ForcedPrice || target.kind == TargetKind::Virtual)
        set(u"SellingPriceForced", line.freeDouble2);
    set(u"AlterDate", line.alterDate);
    if (target.kind == TargetKind::Virtual) {
        set(u"DatabaseSourcePath", line.sourceFolder);
        set(u"DatabaseSourceName", line.sourceName);
    }
    set(u"LastUserInformation", GetCurrentUserName().left(25).trimmed().toUpper());
}

// The user's answers, shared by all lines of one run. A yes holds for the rest of the run, while
// after a no the question comes back at the next line that has such an attachment.
struct AttachmentConsent
{
    bool documents = false, sheets = false;
};

// The line's text and sheet, zipped for the article, when the user agrees.
void decideAttachments(const Target &target, Decision &decision, AttachmentConsent &consent,
                       const std::function<bool()> &askDocument, const std::function<bool()> &askSheet)
{
    const Line &line = decision.line;
    // Virtual and Batiprix targets take no attachments, and contents under 11 bytes are treated as
    // none, so the user is not asked about them.
    if (target.kind == TargetKind::Virtual || target.kind == TargetKind::Batiprix
        || line.attachment.toByteArray().size() < 11)
        return;
    // A blank at the mark also counts as a document. The padding lets a short or empty field be
    // read there as a blank.
    if (markHoldsDocument(line.freeField) || line.freeField.leftJustified(10).at(kAttachmentMark) == QLatin1Char(' ')) {
        if (!consent.documents && askDocument)
            consent.documents = askDocument();
        if (consent.documents) {
            // If the extraction or the zipping yields nothing, the document stays empty and the
            // article is written without it; the line itself is not given up.
            if (const auto bytes = ExtractLineAttachment(line.attachment, line.freeField, AttachmentKind::Document))
                decision.document = zippedArticleAttachment(QStringLiteral("DumpMemo.doc"), *bytes).value_or(QByteArray());
        }
    }
    if (markHoldsSheet(line.freeField)) {
        if (!consent.sheets && askSheet)
            consent.sheets = askSheet();
        if (consent.sheets) {
            if (const auto bytes = ExtractLineAttachment(line.attachment, line.freeField, AttachmentKind::Sheet)) {
                decision.sheet = zippedArticleAttachment(QStringLiteral("DumpMemo.vts"), *bytes).value_or(QByteArray());
                // The height goes to RealDotHeight together with the sheet: 0 when the mark says
                // the sheet feeds the line, otherwise -1.
                decision.sheetHeight = markSheetFeeds(line.freeField) ? 0 : -1;
            }
        }
    }
}

// The article a line finds: its base date, Batiprix values and whether it
// holds a sheet; nothing when there is none.
struct FoundArticle
{
    double baseDate = 0, batiPrixPrice = 0, batiPrixTime = 0;
    bool withSheet = false;
};
std::optional<FoundArticle> findArticle(db::Database &database, const Target &target, const Line &line, bool kindsAsColumns)
{
    db::Params params;
    const QString condition = matchCondition(target, line, kindsAsColumns, params);
    // Only the length of the sheet is fetched: it is enough to know whether one exists, and a Null
    // length reads as zero.
    QString columns = QStringLiteral("BaseDate, length(SpreadSheet)");
    if (target.kind == TargetKind::Batiprix)
        columns += QStringLiteral(", BatiPrixPrice, BatiPrixTime");
    std::optional<FoundArticle> found;
    database.readRows(QStringLiteral("SELECT %1 FROM Articles WHERE %2").arg(columns, condition), params,
                      [&](const db::RowValues &row) {
                          // Several articles may match; the first row returned is kept and the
                          // others are ignored.
                          if (found)
                              return;
                          FoundArticle article;
                          article.baseDate = row.value(0).toDouble();
                          article.withSheet = row.value(1).toDouble() > 0;
                          if (target.kind == TargetKind::Batiprix) {
                              article.batiPrixPrice = row.value(2).toDouble();
                              article.batiPrixTime = row.value(3).toDouble();
                          }
                          found = article;
                      });
    return found;
}

// Writes the decided lines in one transaction: each found article is found
// again by its keys and edited in place or replaced; the others are added
// (when `adding`). The number of articles written.
int writeDecisions(db::Workspace &workspace, db::Database &database, const Target &target,
                   const QList<Decision> &decisions, bool editInPlace, bool kindsAsColumns,
                   const LineUpdateEstimate &context, bool adding)
{
    int written = 0;
    // Opened before the first change, and committed only once all decisions are through. An
    // exception on the way leaves the function without reaching the commit.
    db::TransactionGuard transaction(workspace);
    db::Recordset table = database.openTable(QStringLiteral("Articles"));
    for (const Decision &decision : decisions) {
        bool done = false;
        if (decision.found) {
            db::Params params;
            // Built from the same line and the same rule as in findArticle. If the two differed,
            // another article than the one the user agreed to could be overwritten.
            const QString condition = matchCondition(target, decision.line, kindsAsColumns, params);
            db::Recordset found = database.openRecordset(QStringLiteral("SELECT * FROM Articles WHERE ") + condition, params,
                                                         db::RecordsetType::Dynaset);
            if (!found.eof()) {
                // Editing in place keeps the record and its prices, along with fields that
                // fillRecord does not touch. A virtual target never takes this path, even when it
                // is asked for.
                if (editInPlace && target.kind != TargetKind::Virtual) {
                    found.edit();
                    fillRecord(found, target, decision, context, true);
                    found.update();
                    ++written;
                    done = true;
                } else {
                    // The flag stays false on purpose, so the block below adds the replacement.
                    // What the new record does not receive from the decision is lost with the old
                    // one, which is why the user is asked first about articles holding a sheet.
                    found.deleteRecord();
                }
            } else if (!adding) {
                done = true; // gone meanwhile: nothing to update
            }
        }
        // Reached by new lines, by replaced articles and, when adding, by articles that have
        // vanished since the decision.
        if (!done && (adding || decision.found)) {
            table.addNew();
            fillRecord(table, target, decision, context, false);
            table.update();
            ++written;
        }
    }
    table.close();
    transaction.commit();
    return written;
}

} // namespace

// Folder 3 and "Prices.kzb" give "03 - Prices.kzb". This text is stored in DatabaseSource and
// later cut at fixed places, two characters for the folder and the name from position 5, so its
// layout must not change.
QString articleDatabaseDesignation(int folder, const QString &fileName)
{
    return QStringLiteral("%1 - %2").arg(folder, 2, 10, QLatin1Char('0')).arg(fileName.trimmed());
}

LinesToArticlesOutcome RecordLinesAsArticles(EstimateContext &estimate, LinesToArticlesRun &run)
{
    run.Recorded = 0;
    run.Message.clear();
    db::Workspace workspace;
    db::Database database;
    Target target;
    try {
        // The opening and the examination share one handler, so an error while reading the table
        // layout is reported in the same way as a database that will not open.
        database = workspace.openDatabase(run.path);
        if (!examineTarget(database, run.folder, run.fileName, target, run.Message)) {
            database.close();
            return LinesToArticlesOutcome::Failed;
        }
    } catch (const db::Error &error) {
        run.Message = openingMessage(error.number());
        run.Warning = true;
        return LinesToArticlesOutcome::Failed;
    }
    // Asked before any line is read. Without a callback the run goes on.
    if (target.dated && run.confirmDatedTarget && !run.confirmDatedTarget())
        return LinesToArticlesOutcome::Cancelled;

    // The target has to be examined first, because its kind decides whether the user numbers are
    // read.
    QList<Line> lines = readLines(estimate, run.TaskCode, run.FirstLine, run.LastLine, target.kind == TargetKind::Extended);
    if (target.kind == TargetKind::Virtual) {
        // Only lines that came from a database have an article to point to.
        bool asked = false;
        int withKey = 0;
        for (const Line &line : lines) {
            if ((!hasKey(line.keys) || line.source.isEmpty()) && !asked) {
                asked = true;
                if (run.recordLinesWithoutSource && !run.recordLinesWithoutSource())
                    return LinesToArticlesOutcome::Cancelled;
            }
            withKey += hasKey(line.keys) ? 1 : 0;
        }
        if (withKey == 0) {
            run.Message = msg(3954) + QLatin1Char('\r') + msg(3718);
            run.Warning = true;
            return LinesToArticlesOutcome::NothingToDo;
        }
    }

    // Decide every line first.
    QList<Decision> decisions;
    // These answers hold for the whole run. They start afresh with each call, so nothing agreed to
    // for one target carries over to the next.
    bool overwriteAll = false, skipAll = false, editInPlaceAsked = false;
    AttachmentConsent attachments;
    // Counts the lines read, including those passed over later for want of keys. It chooses
    // between the single question, where a no cancels the run, and the one that offers an answer
    // for all.
    const bool severalLines = lines.size() > 1;
    bool stopped = false;
    try {
        for (const Line &line : lines) {
            if (target.kind == TargetKind::Virtual && line.source.isEmpty())
                continue;
            if (target.datedWithHeader && line.keys.reference.isEmpty()) {
                run.Message = msg(3308);
                run.Warning = true;
                stopped = true;
                break;
            }
            if (!hasKey(line.keys))
                continue;
            if (run.showing)
                run.showing(line.number, line.keys);
            Decision decision;
            decision.line = line;
            // Looked up before anything is written, so lines of the same run do not find each
            // other's new articles here.
            const std::optional<FoundArticle> article = findArticle(database, target, line, run.kindsAsColumns);
            const bool found = article.has_value();
            const bool foundWithSheet = found && article->withSheet;
            decision.found = found;
            if (found) {
                decision.baseDate = article->baseDate;
                decision.batiPrixPrice = article->batiPrixPrice;
                decision.batiPrixTime = article->batiPrixTime;
            }
            if (found) {
                bool write = true;
                bool consent = false;
                if (target.kind != TargetKind::Virtual && foundWithSheet) {
                    // Asked for each article that holds a sheet, even after a replace-all answer.
                    // A yes also stands for the ordinary overwrite question, which is then not
                    // put; without a callback the article is left alone.
                    consent = run.replaceArticleWithSheet && run.replaceArticleWithSheet();
                    if (!consent)
                        write = false;
                }
                if (write && !severalLines) {
                    // With a single line there is nothing left to do after a no, so the run ends
                    // as cancelled. A missing callback counts as a no.
                    if (!consent && !(run.replaceSingleArticle && run.replaceSingleArticle()))
                        return LinesToArticlesOutcome::Cancelled;
                } else if (write && !consent) {
                    if (overwriteAll) {
                    } else if (skipAll) {
                        write = false;
                    } else {
                        // Without a callback existing articles are left as they are, and only new
                        // ones are added.
                        const OverwriteAnswer answer = run.overwrite ? run.overwrite(line.keys) : OverwriteAnswer::LeaveAll;
                        if (answer == OverwriteAnswer::Leave)
                            write = false;
                        else if (answer == OverwriteAnswer::ReplaceAll)
                            overwriteAll = true;
                        else if (answer == OverwriteAnswer::LeaveAll) {
                            write = false;
                            skipAll = true;
                        }
                    }
                }
                if (!write)
                    continue;
                // Asked once, at the first existing article that is to be written. New articles do
                // not raise the question.
                if (run.editInPlace && target.kind != TargetKind::Virtual && !editInPlaceAsked) {
                    if (run.confirmEditInPlace && !run.confirmEditInPlace()) {
                        stopped = true;
                        break;
                    }
                    editInPlaceAsked = true;
                }
            }
            // Comes after the overwrite questions, so the user is not asked about attachments of a
            // line that will not be written.
            decideAttachments(target, decision, attachments, run.transferDocument, run.transferSheet);
            decisions << std::move(decision);
        }
    } catch (const db::Error &error) {
        run.Message = openingMessage(error.number());
        run.Warning = true;
        return LinesToArticlesOutcome::Failed;
    }

    // Then write them all, or nothing.
    try {
        run.Recorded = writeDecisions(workspace, database, target, decisions, run.editInPlace, run.kindsAsColumns,
                                      run.estimate, true);
    } catch (const db::Error &error) {
        run.Recorded = 0;
        run.Message = msg(3704) + QLatin1Char('\r') + msg(1327) + QLatin1Char('\r') + msg(858) + QStringLiteral("\r\r")
                      + error.description();
        run.Warning = true;
        return LinesToArticlesOutcome::Failed;
    }
    database.close();

    // The lines now belong to the database: one statement per run of
    // consecutive lines written.
    if (target.kind != TargetKind::Virtual) {
        // A virtual target is excluded because its articles point back to the source named in the
        // line; overwriting that name would cut the link.
        const QString designation = articleDatabaseDesignation(run.folder, run.fileName);
        const double today = db::dateSerial(QDate::currentDate());
        for (qsizetype first = 0; first < decisions.size();) {
            qsizetype last = first;
            while (last + 1 < decisions.size() && decisions[last + 1].line.number == decisions[last].line.number + 1)
                ++last;
            estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET ArticleDate = ?, DatabaseSource = ? "
                                                        "WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ?"),
                                         {today, designation, run.TaskCode, decisions[first].line.number,
                                          decisions[last].line.number});
            first = last + 1;
        }
    }
    if (stopped && run.Message.isEmpty())
        return LinesToArticlesOutcome::Cancelled;
    return LinesToArticlesOutcome::Written;
}

namespace {

// The lines of one source database, decided and waiting to be written.
struct SourceBatch
{
    int folder = 1;
    // The path identifies the batch; the file name and folder are kept to report which databases
    // were refreshed.
    QString fileName, path;
    bool editInPlace = false;
    // Examined once at opening, so each later line from the same database is matched by the same
    // rule.
    Target target;
    QList<Decision> decisions;
    db::Database database; // open from its first line to its writing
};

// Uses the same error groups as openingMessage but names the database and closes with a question,
// since a run over several sources can go on without this one.
QString sourceOpeningQuestion(int error, const QString &path)
{
    if (error == 3051)
        return msg(6914) + QLatin1Char(' ') + path + QLatin1Char('\r') + msg(3905) + QLatin1Char('\r') + msg(6060);
    if (error == 3356 || error == 3049 || error == 3045)
        return msg(3749) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2584) + QLatin1Char('\r') + msg(6060);
    return msg(4179) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(4863) + QStringLiteral("\r\r") + msg(6060);
}

// A plain price-database file name: no folder in it, an article database's extension.
bool plainDatabaseName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return false;
    // The extension is compared in capitals, so "prices.kzb" passes. A .VDB file does not, and
    // thus no batch ever has a virtual target.
    const QString upper = name.toUpper();
    return upper.endsWith(QLatin1String(".KZB")) || upper.endsWith(QLatin1String(".MDB"));
}

} // namespace

LinesToArticlesOutcome UpdateSourceArticles(EstimateContext &estimate, SourceUpdateRun &run)
{
    run.Updated = 0;
    run.Message.clear();
    run.refreshed.clear();
    // The user numbers are read in every case, because the lines may come from different databases
    // whose kinds are not known yet.
    const QList<Line> lines = readLines(estimate, run.TaskCode, run.FirstLine, run.LastLine, true);
    QList<SourceBatch> batches;
    AttachmentConsent attachments;
    db::Workspace workspace;
    bool stopped = false;
    // Stopping ends only the reading of further lines. Batches decided up to then are still
    // written below.
    for (qsizetype n = 0; n < lines.size() && !stopped; ++n) {
        const Line &line = lines[n];
        const bool lastLine = n == lines.size() - 1;
        if (line.source.isEmpty())
            continue;
        const bool dated = line.sourceDated;
        // A dated source needs only the reference, any other at least one key. Lines that cannot
        // be matched are passed over without a question.
        if (dated ? line.keys.reference.isEmpty() : !hasKey(line.keys))
            continue;
        bool ok = false;
        int folder = line.source.left(2).trimmed().toInt(&ok);
        // A blank folder part means folder 1, while text that is no number leaves ok false and is
        // refused below.
        if (line.source.left(2).trimmed().isEmpty())
            folder = 1, ok = true;
        const QString fileName = line.source.mid(5).trimmed();
        // Only folders 1 to 10 and a bare file name are accepted, so the database is looked for
        // directly in the folder that the callback names. Without a sourceNotAllowed callback the
        // line is skipped and the run continues; a no from it stops the run.
        if (!ok || folder < 1 || folder > 10 || !plainDatabaseName(fileName)) {
            if (run.sourceNotAllowed && !run.sourceNotAllowed(line.source))
                stopped = true;
            continue;
        }
        const QString folderPath = run.folderPath ? run.folderPath(folder) : QString();
        const QString path = db::databaseLocation(folderPath, fileName);
        SourceBatch *batch = nullptr;
        for (SourceBatch &known : batches)
            if (known.path == path)
                batch = &known;
        // The first line from a database opens it, and later lines with the same path join its
        // batch. A source that could not be used leaves no batch, so its next line raises the
        // question again.
        if (!batch) {
            bool exists = false;
            try {
                // An unknown folder path is not even looked up, and an error during the check
                // counts as a missing database.
                exists = !folderPath.trimmed().isEmpty() && db::databaseExists(path);
            } catch (const db::Error &) {
            }
            if (!exists) {
                if (!(run.sourceMissing && run.sourceMissing(path, dated)))
                    stopped = true;
                continue;
            }
            // Without a callback the folder counts as writable. RO refuses it, RWEP means that
            // articles are edited in place and keep their prices, and any other answer means they
            // are replaced.
            const QString right = run.rights ? run.rights(folderPath) : QStringLiteral("RW");
            if (right == QLatin1String("RO")) {
                // On the last line the run counts as stopped whatever the answer, so with nothing
                // updated the outcome is Cancelled.
                if (!(run.readOnly && run.readOnly(path, lastLine)) || lastLine)
                    stopped = true;
                continue;
            }
            SourceBatch fresh;
            fresh.folder = folder;
            fresh.fileName = fileName;
            fresh.path = path;
            fresh.editInPlace = right == QLatin1String("RWEP");
            try {
                fresh.database = workspace.openDatabase(path);
                QString message;
                if (!examineTarget(fresh.database, folder, fileName, fresh.target, message)) {
                    fresh.database.close();
                    run.Message = message;
                    stopped = true;
                    continue;
                }
            } catch (const db::Error &error) {
                if (!(run.openingFailed && run.openingFailed(sourceOpeningQuestion(error.number(), path))))
                    stopped = true;
                continue;
            }
            batches << fresh;
            // The pointer is taken after the append, as growing the list may move its elements. It
            // is used only within this pass and looked up anew for the next line.
            batch = &batches.last();
        }
        Decision decision;
        decision.line = line;
        std::optional<FoundArticle> article;
        try {
            // An error here leaves the article empty, so it is handled as not found and the user
            // decides whether to go on.
            article = findArticle(batch->database, batch->target, line, false);
        } catch (const db::Error &) {
        }
        if (!article) {
            if (!(run.articleNotFound && run.articleNotFound()))
                stopped = true;
            continue;
        }
        // A no skips this line alone; the run continues with the next one.
        if (article->withSheet && !(run.replaceArticleWithSheet && run.replaceArticleWithSheet()))
            continue;
        decision.found = true;
        decision.baseDate = article->baseDate;
        decision.batiPrixPrice = article->batiPrixPrice;
        decision.batiPrixTime = article->batiPrixTime;
        decideAttachments(batch->target, decision, attachments, run.transferDocument, run.transferSheet);
        batch->decisions << std::move(decision);
    }

    // Each database in one transaction; the lines written are dated after its commit.
    const double today = db::dateSerial(QDate::currentDate());
    // Each database is written and closed on its own, so a failure in one leaves the others to be
    // processed. Only lines of databases that were committed get a new date.
    for (SourceBatch &batch : batches) {
        if (batch.decisions.isEmpty()) {
            batch.database.close();
            continue;
        }
        try {
            // The last argument turns adding off: an article that has gone since the decision is
            // not created again.
            run.Updated += writeDecisions(workspace, batch.database, batch.target, batch.decisions, batch.editInPlace,
                                          false, run.estimate, false);
            batch.database.close();
        } catch (const db::Error &error) {
            run.Message = msg(3704) + QLatin1Char(' ') + batch.path + QLatin1Char('\r') + msg(1327) + QLatin1Char('\r')
                          + msg(858) + QStringLiteral("\r\r") + error.description();
            run.Warning = true;
            // Closing may fail as well after a write error; that second error is dropped so that
            // the first message stands and the next database gets its turn.
            try {
                batch.database.close();
            } catch (const db::Error &) {
            }
            continue;
        }
        run.refreshed << std::pair{batch.fileName, batch.folder};
        // Only the date changes, because the line already names this database as its source.
        for (const Decision &decision : batch.decisions)
            estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET ArticleDate = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                                         {today, run.TaskCode, decision.line.number});
    }
    // A message alone does not make the run fail: once one article has been updated the outcome is
    // Written, and the message remains for the caller to show. In the same way, a stop counts as
    // Cancelled only when nothing was updated.
    if (!run.Message.isEmpty() && run.Updated == 0)
        return LinesToArticlesOutcome::Failed;
    return stopped && run.Updated == 0 ? LinesToArticlesOutcome::Cancelled : LinesToArticlesOutcome::Written;
}

} // namespace kz
