/*
 * Refreshes lines of an estimate from the article databases they name. run settles the line range
 * and any question asked up front, then updateLine takes each line along one path: read its keys
 * and source, choose the file, open it if another is open, find the article and hand over to
 * writeLine. The open database, discount tables and folder listings are members, so lines share
 * them, and a session keeps them from one run to the next. Fate::Abandon ends the loop, while
 * Fate::Next goes on whether or not the line was written. Interactive runs ask the user; the
 * others write to a log.
 */
#include "line_update.h"

#include "common/pricedb/article_attachments.h"
#include "common/pricedb/article_pricing.h"

#include "common/databases/database_names.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace kz {

namespace {

// The static is built on first use, so a store can be installed whatever the order of static
// initialisation. writeLine tests the slot and skips texts and sheets while it is empty.
LineAttachmentStore &attachmentStoreSlot()
{
    static LineAttachmentStore store;
    return store;
}

// Price written on a configuration tool's line whose article has none. On a line already marked as
// missing, writeLine treats an article that carries this price like one at 0.
constexpr double kMissingPriceMark = 999999999.99;
// Records tried on each side of the seek position. With the record at the position itself, one
// search reads at most 203.
constexpr int kNeighbours = 101;
// Counted from 1, as charAt and withChar do, so it is the character at index 3.
constexpr int kToolMark = 4; // FreeField: configuration-tool letter

// Fields of table Articles by their place (every layout shares the first 24).
enum ArticleField {
    // The places from 24 on do not mean the same in every layout, so writeLine checks the kind
    // before it reads them.
    aDescription = 0, aReference = 1, aFamilly = 2, aUserDefinedField = 3, aSupplier = 4, aUnit = 5,
    aCurrencies = 6, aSupplyKind = 7, aWorkTime = 8, aKindOfWork = 9, aHardPrice = 10, aPriceOff = 11,
    aBaseDate = 12, aAlterDate = 13, aSellingPriceForced = 24, aCoeffMT = 25, aCoeffWF = 26, aComment = 27,
    aFirstExtended = 28, aLastExtended = 87,
};

// The table layout, which openForUpdate tells from the number of fields: 100 is Extended, any
// other number above 25 is Batiprix, 25 is ForcedPrice and fewer is Plain.
enum class Kind { Plain, ForcedPrice, Batiprix, Extended };

QString lineBreak()
{
    return QStringLiteral("\r\n");
}

QString fourDigits(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Builds the form kept in DatabaseSource: folder 9 gives "09 - " and then the name. updateLine
// takes it apart by position, so the two digits and the separator must keep their widths.
QString designation(int folder, const QString &fileName)
{
    return QStringLiteral("%1 - ").arg(folder, 2, 10, QLatin1Char('0')) + ProperCase(fileName.trimmed());
}

// The file of `folder` named `name` as the file system spells it (names are
// compared without regard to case); empty when there is none.
QString fileOnDisk(const QString &folder, const QString &name)
{
    // A name that is not plain counts as not found, before it is ever joined to a folder path.
    if (!isPlainFileName(name))
        return {};
    const QDir dir(folder);
    // The folder is listed only when the exact name fails; the first entry that differs in case
    // alone then wins.
    if (dir.exists(name))
        return name;
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// Null reads as empty text, so keys, captions and header fields need no null test of their own.
QString text(const db::Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The update's own message for what the discount lookup tells (its
// messages speak of the line, the lookup's of the article): none when the
// rate was found.
int updateDiscountMessage(int lookupMessage)
{
    // Zero stays zero, which writeLine takes as nothing to tell. Any lookup message without its
    // own case still gives 3866, so a problem with the rate is reported.
    switch (lookupMessage) {
    case 0:
        return 0;
    case 5248: // no family
        return 3708;
    case 5042: // no rate in force
        return 3943;
    case 2498: // a rate out of bounds
        return 3944;
    default: // the family not listed, or the lookup failed
        return 3866;
    }
}

// Null counts as 0, so an article with a null price is handled like one without a price.
double number(const db::Value &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// Positions count from 1. Past the end the answer is a blank, so a short or empty FreeField
// carries no mark.
QChar charAt(const QString &text, int position)
{
    return position <= text.size() ? text[position - 1] : QLatin1Char(' ');
}

// Pads or cuts to exactly 10 characters before the position is set: "AB" with R at 4 becomes "AB
// R" and six blanks. The position must lie between 1 and 10.
QString withChar(QString text, int position, QChar c)
{
    text = text.leftJustified(10, QLatin1Char(' '), true);
    text[position - 1] = c;
    return text;
}

// What one run keeps from line to line.
class UpdateRun
{
public:
    // Holds references to the estimate and its context and a pointer to the run, so all of them
    // must live as long as they are used here.
    UpdateRun(EstimateContext &estimate, const LineUpdateEstimate &context, LineUpdateRun &run)
        : m_estimate(estimate), m_context(context), m_run(&run)
    {
    }
    void run();
    // Runs `run` next, the databases of the last run left open: several
    // tasks in turn over the same databases.
    void runNext(LineUpdateRun &run)
    {
        m_run = &run;
        // Stays set from here on, so the handles are released when this object goes or when
        // another file is opened.
        m_keepOpen = true;
        this->run();
    }

private:
    enum class Fate { Next, Abandon };
    Fate updateLine(int line);
    bool ask(const QString &text, const QString &title = {});
    void logEntry(int line, const QString &entry, bool touches);
    const QList<std::pair<QString, QString>> &newestOf(int folder);
    bool openForUpdate(const QString &path, bool &readOnly);
    bool findArticle(const std::array<QString, 5> &keys, const LineUpdateOptions &options, bool web);
    Fate writeLine(int line, int folder, const QString &fileName, const LineUpdateOptions &options, QString freeField,
                   bool toolMarked, bool missingPriceLine, double linePrice);
    void markMissingArticle(int line, QString freeField, bool toolMarked, bool missingPriceLine, double linePrice);

    EstimateContext &m_estimate;
    const LineUpdateEstimate &m_context;
    LineUpdateRun *m_run;
    bool m_keepOpen = false;
    // Declared ahead of the database, recordset and discount tables, because C++ destroys members
    // in reverse order and the workspace must go last.
    db::Workspace m_workspace;
    db::Database m_database;
    db::Recordset m_articles;
    // Path of the database behind m_articles, empty when none is open. updateLine compares with it
    // to decide whether to open another.
    QString m_openPath;
    Kind m_kind = Kind::Plain;
    // Indexed by the field's place in the table, so the entries below 28 stay empty.
    std::array<QString, 100> m_captions; // extended positions 28 to 99
    bool m_copyCoeffMT = false, m_copyCoeffWF = false;
    // The dated files of folders 9 and 10, each listed when first needed.
    std::optional<QList<std::pair<QString, QString>>> m_newest[2];
    bool m_currencyTold = false, m_headingWritten = false, m_attachmentTold = false;
    // The user's answer in run, used for lines whose source is blank.
    std::optional<ChosenDatabase> m_chosen;
    // The database and key of a replacement (GivenDatabase, GivenKey).
    bool m_given = false;
    int m_givenFolder = 1;
    QString m_givenFile;
    // BrowseOnMiss: the single line's article was not in this file.
    std::optional<QString> m_browsePath;
    // Discounts of a discount-code database of the Internet folder.
    bool m_discounts = false;
    // Read from the database's header; the discount lookup needs it along with each article's
    // family.
    QString m_supplierCode;
    DiscountTables m_discountTables;
    QString discountCheck(const QString &path);
};

// The checks of a dated database of the Internet folder: an empty answer
// when its discounts apply (the discount database then stays open for the
// run), else the message that says why they do not.
QString UpdateRun::discountCheck(const QString &path)
{
    QString type, origin, name;
    try {
        db::Recordset header = m_database.openRecordset(
            QStringLiteral("SELECT DatabaseType, Origin, SupplierCode, DatabaseName FROM Header"));
        // An empty Header table is made to fail like an unreadable one, so both give the message
        // with the path.
        if (header.eof())
            throw db::Error(0, QString());
        type = text(header.value(0)).toUpper();
        origin = text(header.value(1)).toUpper();
        m_supplierCode = text(header.value(2)).trimmed().toUpper();
        name = text(header.value(3));
    } catch (const db::Error &) {
        return msg(3748) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(4839);
    }
    if (!type.contains(QLatin1String("CODE REMISE")) && !type.contains(QLatin1String("DISCOUNT CODE")))
        return msg(6848);
    const bool isPrivate = origin.contains(QLatin1String("PRIVATE")) || origin.contains(QStringLiteral("PRIVÉE"));
    const QString internetFolder = withSlash(PathTable.value(9).trimmed());
    const QString discountFile = fileOnDisk(internetFolder, QStringLiteral("remises.rem"));
    if (discountFile.isEmpty())
        return msg(4159);
    try {
        // The discount database stays open for the run; each database's
        // supplier and edition are checked against it.
        if (!m_discountTables.isOpen())
            m_discountTables.open(m_workspace, internetFolder + discountFile);
        const std::optional<QString> edition = m_discountTables.supplierDatabaseName(m_supplierCode);
        if (!edition) {
            // Closed on each refusal from here on; isOpen then makes the next check open the
            // discount file again.
            m_discountTables.close();
            return msg(4055) + QLatin1Char(' ') + m_supplierCode + QLatin1Char(' ') + msg(2596);
        }
        // A private database passes once its supplier is listed. Any other must also bear the name
        // that the discount tables give for that supplier.
        if (!isPrivate && !SameDatabaseName(name.trimmed(), edition->trimmed(), 0)) {
            m_discountTables.close();
            return msg(3842);
        }
    } catch (const db::Error &) {
        m_discountTables.close();
        m_supplierCode.clear();
        // Must differ from the empty answer, which would switch the discounts on. updateLine
        // recognises it and goes on with the article's own rate.
        return QStringLiteral("\x01"); // no discounts, nothing to tell
    }
    return {};
}

bool UpdateRun::ask(const QString &text, const QString &title)
{
    return showMessage(text, MessageIcon::Question, title, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void UpdateRun::logEntry(int line, const QString &entry, bool touches)
{
    // The heading goes in ahead of the first entry only, so a run with nothing to report adds
    // nothing to the log.
    if (!m_headingWritten && !m_run->LogHeading.isEmpty())
        m_run->log << m_run->LogHeading;
    m_headingWritten = true;
    m_run->log << msg(2528) + QLatin1Char(' ') + fourDigits(line) + entry;
    // Entries about a price sheet, a discount rate or an attachment pass false and leave the flag
    // alone.
    if (touches)
        m_run->Touched = true;
}

// Lists the folder once and keeps the result, so an edition that arrives later is not seen by this
// object. Slot 0 is folder 9; updateLine asks otherwise only for folder 10.
const QList<std::pair<QString, QString>> &UpdateRun::newestOf(int folder)
{
    std::optional<QList<std::pair<QString, QString>>> &table = m_newest[folder == 9 ? 0 : 1];
    if (!table) {
        const QDir dir(withSlash(PathTable.value(folder).trimmed()));
        table = newestDatedDatabases(dir.entryList(QDir::Files, QDir::Name));
    }
    return *table;
}

// Replaces the open database: drops the old handles, opens the file, tells its layout and reads
// the captions of extended fields. On failure nothing stays open and m_openPath is empty, so the
// next line that names the file tries again.
bool UpdateRun::openForUpdate(const QString &path, bool &readOnly)
{
    // The recordset is released before the database it was opened from.
    m_articles = {};
    m_database = {};
    m_openPath.clear();
    readOnly = false;
    try {
        try {
            m_database = m_workspace.openDatabase(path, {false, false, {}});
        } catch (const db::Error &error) {
            // Error 3051 alone is worth a second try in read-only mode, which is enough because
            // the articles are only read. Any other error goes to the outer handler and fails the
            // opening.
            if (error.number() != 3051)
                throw;
            m_database = m_workspace.openDatabase(path, {false, true, {}});
            readOnly = true;
        }
        m_articles = m_database.openTable(QStringLiteral("Articles"));
        const int fields = m_articles.fieldCount();
        // The test for exactly 100 comes first, since 100 would also pass as more than 25.
        m_kind = fields == 100 ? Kind::Extended : fields > 25 ? Kind::Batiprix : fields > 24 ? Kind::ForcedPrice : Kind::Plain;
    } catch (const db::Error &) {
        m_articles = {};
        m_database = {};
        return false;
    }
    // Cleared for every layout, or the captions and coefficient flags of the last database would
    // be applied to this one.
    m_captions.fill(QString());
    m_copyCoeffMT = m_copyCoeffWF = false;
    if (m_kind == Kind::Extended) {
        // The captions are optional: if reading them fails, the database stays usable with those
        // read so far.
        try {
            db::Recordset extended = m_database.openRecordset(
                QStringLiteral("SELECT FieldPosition, FieldName, FutureUse FROM XtendedFields ORDER BY FieldPosition"));
            bool first = true;
            for (; !extended.eof(); extended.moveNext()) {
                if (first) {
                    // Padded so that indexes 1 and 2 exist even when the text is short or null.
                    // Only the first row is asked, and its flags hold for the whole table.
                    const QString future = text(extended.value(2)).leftJustified(100);
                    m_copyCoeffMT = future[1] == u'X';
                    m_copyCoeffWF = future[2] == u'X';
                    first = false;
                }
                const int position = int(number(extended.value(0)));
                // The lower bound leaves out the fields with fixed places; the upper one keeps the
                // index inside the array of 100.
                if (position >= aFirstExtended && position < 100)
                    m_captions[size_t(position)] = text(extended.value(1));
            }
        } catch (const db::Error &) {
        }
    }
    m_openPath = path;
    return true;
}

// The article whose keys match, near the seek position on the index of the
// first key that takes part: up to 101 records after it, then 101 before.
bool UpdateRun::findArticle(const std::array<QString, 5> &keys, const LineUpdateOptions &options, bool web)
{
    // keys: description, reference, family, supplier, user field
    const QString &d = keys[0], &r = keys[1], &f = keys[2], &s = keys[3], &u = keys[4];
    QString index;
    db::Params seekKey;
    // Options 1 to 5 follow the order of keys. A key that is empty but compared matches only an
    // article whose field is blank too.
    std::array<bool, 5> compared{options[1], options[2], options[3], options[4], options[5]};
    // A dated database is matched on one field alone: the reference, or the description when only
    // that is given.
    if (web) {
        if (r.isEmpty() && !d.isEmpty()) {
            index = QStringLiteral("IndexOnDescription");
            seekKey = {d, r, s, f, u};
            compared = {true, false, false, false, false};
        } else {
            index = QStringLiteral("IndexOnReference");
            seekKey = {r, QString(), QString(), QString(), QString()};
            compared = {false, true, false, false, false};
        }
    } else if (!d.isEmpty() && options[1]) {
        // The first key that is both filled and switched on picks the index, tried in the order
        // description, reference, supplier, family. It also leads the seek key, so the search
        // lands near it even when the other fields differ.
        index = QStringLiteral("IndexOnDescription");
        seekKey = {d, r, s, f, u};
    } else if (!r.isEmpty() && options[2]) {
        index = QStringLiteral("IndexOnReference");
        seekKey = {r, d, s, f, u};
    } else if (!s.isEmpty() && options[4]) {
        index = QStringLiteral("IndexOnSupplier");
        seekKey = {s, d, r, f, u};
    } else if (!f.isEmpty() && options[3]) {
        index = QStringLiteral("IndexOnFamilly");
        seekKey = {f, d, r, s, u};
    } else {
        // Also the fallback when none of the four keys above can be used.
        index = QStringLiteral("IndexOnUserDefinedKey");
        seekKey = {u, d, r, s, f};
    }
    // Runs parallel to keys, where family comes before supplier; the seek keys above put supplier
    // first.
    static constexpr int kFieldOfKey[5] = {aDescription, aReference, aFamilly, aSupplier, aUserDefinedField};
    // The seek only finds a place at or after the key, so each candidate is checked field by
    // field, without regard to case or outer blanks.
    auto matches = [&] {
        for (int k = 0; k < 5; ++k)
            if (compared[size_t(k)]
                && keys[size_t(k)].toUpper() != text(m_articles.value(kFieldOfKey[k])).trimmed().toUpper())
                return false;
        return true;
    };
    // A database error during the search counts as not found.
    try {
        m_articles.setIndex(index);
        m_articles.seek(db::SeekComparison::GreaterOrEqual, seekKey);
        if (m_articles.eof())
            return false;
        if (matches())
            return true;
        // Kept so that the backward pass starts again from the seek position and not from where
        // the forward pass ended.
        const QString here = m_articles.bookmark();
        for (int n = 0; n < kNeighbours; ++n) {
            m_articles.moveNext();
            if (m_articles.eof())
                return false;
            if (matches())
                return true;
        }
        m_articles.setBookmark(here);
        for (int n = 0; n < kNeighbours; ++n) {
            m_articles.movePrevious();
            if (m_articles.bof())
                break;
            if (matches())
                return true;
        }
        m_articles.setBookmark(here);
    } catch (const db::Error &) {
    }
    return false;
}

// Puts R in FreeField when the article of a tool's line was not found. A line already marked as
// missing is left as it is. A price of 12.5 on the line is kept beside the mark; only a price of 0
// is replaced by kMissingPriceMark.
void UpdateRun::markMissingArticle(int line, QString freeField, bool toolMarked, bool missingPriceLine, double linePrice)
{
    if (missingPriceLine || !(m_run->MarkMissingPrices || toolMarked))
        return;
    freeField = withChar(freeField, kToolMark, QLatin1Char('R'));
    m_estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET FreeField = ?, PricePerUnit = ? WHERE TaskIndex = ? AND LineNumber = ?"),
        {freeField, linePrice == 0 ? kMissingPriceMark : linePrice, m_run->TaskCode, line});
}

// Collects the fields to write according to the options, sends them in one UPDATE and stores the
// attachments afterwards. It reads the current record of m_articles, so findArticle must have
// succeeded just before. linePrice, freeField and the two flags describe the line as it was.
UpdateRun::Fate UpdateRun::writeLine(int line, int folder, const QString &fileName, const LineUpdateOptions &options,
                                     QString freeField, bool toolMarked, bool missingPriceLine, double linePrice)
{
    ++m_run->UpdatedLineCount;
    const db::Recordset &a = m_articles;
    QList<std::pair<QString, db::Value>> set;
    // A field written twice keeps the last value.
    auto put = [&set](const QString &field, const db::Value &value) {
        // One UPDATE must not set the same column twice, and the later price steps rely on
        // replacing what an earlier one put here.
        for (auto &entry : set)
            if (entry.first == field) {
                entry.second = value;
                return;
            }
        set.append({field, value});
    };
    // Names the file the article came from, which for a dated database can be a newer edition than
    // the line held before.
    put(QStringLiteral("DatabaseSource"), designation(folder, fileName));
    // Texts, the keys in the order of their options 6, 7, 8, 10, 9.
    const std::pair<const char *, std::pair<int, int>> keyFields[] = {
        {"Description", {6, aDescription}}, {"Reference", {7, aReference}}, {"Familly", {8, aFamilly}},
        {"UserDefinedField", {10, aUserDefinedField}}, {"Supplier", {9, aSupplier}}};
    // With discounts on, all five are written whatever the options say, so the line holds the
    // family its rate was looked up for.
    for (const auto &[field, which] : keyFields)
        if (options[which.first] || m_discounts)
            put(QString::fromLatin1(field), text(a.value(which.second)));
    if (options[16])
        put(QStringLiteral("Unit"), text(a.value(aUnit)));
    if (options[11]) {
        const db::Value currency = a.value(aCurrencies);
        // A text field holds a code that has to be looked up; any other type already holds the
        // number to store.
        if (a.field(aCurrencies).type == db::FieldType::Text) {
            QString code = (text(currency) + QStringLiteral("   ")).left(3).toUpper().trimmed();
            // Three null characters count as no currency, and the line then gets index 0.
            if (code == QString(3, QChar(0)))
                code.clear();
            int index = 0;
            if (!code.isEmpty()) {
                // Negative means not found yet, and the loop stops at the first of the entries 1
                // to 99 with this code. When none has it, 99 is written and the user or the log is
                // told.
                index = -99;
                for (int n = 1; n < 100 && index < 0; ++n)
                    if (m_context.CurrencyCode[size_t(n)].trimmed().toUpper() == code)
                        index = n;
                if (index < 0) {
                    index = 99;
                    if (!m_run->interactive) {
                        logEntry(line, QLatin1Char(' ') + msg(591) + QLatin1Char(' ') + code + QLatin1Char(' ') + msg(4870),
                                 true);
                    } else if (!m_currencyTold) {
                        // The user is told once per run; later unknown codes still write 99,
                        // without a message. A run that is not interactive logs each one.
                        m_currencyTold = true;
                        showMessage(msg(3915) + code + msg(527) + lineBreak() + lineBreak() + msg(948) + QLatin1Char(' ')
                                        + lineBreak() + msg(3913),
                                    MessageIcon::Critical, msg(1093));
                    }
                }
            }
            put(QStringLiteral("LocalDouble"), index);
        } else {
            put(QStringLiteral("LocalDouble"), number(currency));
        }
    }
    if (options[13])
        put(QStringLiteral("SupplyKind"), number(a.value(aSupplyKind)));
    if (options[14])
        put(QStringLiteral("TimeKind"), number(a.value(aKindOfWork)));

    // Time, price and discount.
    const bool folded = m_context.ImportWithNoPriceOff;
    // A tool's line gets the missing-price mark only when the price is among the fields to write.
    const bool marks = options[11] && (m_run->ToolMode || toolMarked);
    // Starts as the line's own price and follows what the branches below write. A 0 at the end
    // calls for the missing-price mark.
    double writtenPrice = linePrice;
    if (options[15])
        put(QStringLiteral("TimePerUnit"), number(a.value(aWorkTime)));
    const double base = number(a.value(aHardPrice)), rate = number(a.value(aPriceOff));
    bool standardCost = false;
    // The article's price sheet, when it has one that computes, gives the
    // time, the price and the discount.
    std::optional<ArticleSheetBlock> sheet;
    if (m_kind != Kind::Batiprix && installedArticlePriceSheet()) {
        QByteArray bytes;
        bool priced = false;
        try {
            bytes = a.value(QStringLiteral("SpreadSheet")).toByteArray();
            const db::Value kind = a.value(QStringLiteral("RealDotHeight"));
            // A RealDotHeight of -1 keeps the sheet out of the pricing; a null one does not. If
            // either field cannot be read, the article counts as having no sheet.
            priced = !bytes.isEmpty() && (kind.isNull() || kind.toLongLong() != -1);
        } catch (const db::Error &) {
        }
        if (priced) {
            // There are three outcomes. Without labels the article's own values are used, a valid
            // block replaces them, and an invalid one is logged or put to the user. Going on after
            // that also uses the article's own values.
            const ArticleSheetBlock block = installedArticlePriceSheet()(unzippedArticleAttachment(bytes), a);
            if (!block.labels) {
                // A sheet that is no price sheet leaves the article's own values.
            } else if (block.valid) {
                // Keeps results within what a line may hold: a discount of 120 becomes 99 and a
                // negative price becomes 0.
                constexpr double kLargest = 99999999999999.0;
                sheet = ArticleSheetBlock{true, true, std::clamp(block.price, 0.0, kLargest),
                                          std::clamp(block.discount, 0.0, 99.0), std::clamp(block.time, 0.0, kLargest)};
            } else {
                const QString article = text(a.value(aDescription)).trimmed() + QStringLiteral(" / ")
                                        + text(a.value(aReference)).trimmed();
                if (!m_run->interactive)
                    logEntry(line, QLatin1Char(' ') + msg(6565) + QLatin1Char(' ') + article, false);
                else if (!ask(msg(6565) + QStringLiteral("\r\r") + article + QStringLiteral("\r\r") + msg(6060), msg(2457)))
                    return Fate::Abandon;
            }
        }
    }
    if (sheet) {
        if (options[15])
            put(QStringLiteral("TimePerUnit"), sheet->time);
        // Folded, a price of 200 with a discount of 10 is written as 180, and PriceOff is then set
        // to 0 so that the reduction does not count twice.
        if (options[11])
            put(QStringLiteral("PricePerUnit"), folded ? sheet->price - sheet->price * sheet->discount / 100 : sheet->price);
        if (folded)
            put(QStringLiteral("PriceOff"), 0.0);
        else if (options[12])
            put(QStringLiteral("PriceOff"), sheet->discount);
        // Only compared with zero from here on. The discount is at most 99, so the price before it
        // is zero exactly when the folded one is.
        writtenPrice = sheet->price;
    } else if (m_kind == Kind::Batiprix) {
        // With folding, a base of 80 and a rate of 25 give 60. Without option 11 the line's own
        // price stands for the test further down.
        if (options[11])
            writtenPrice = folded ? base - base * rate / 100 : base;
        if (options[11])
            put(QStringLiteral("PricePerUnit"), writtenPrice);
        if (folded)
            put(QStringLiteral("PriceOff"), 0.0);
        else if (options[12])
            put(QStringLiteral("PriceOff"), rate);
    } else {
        // These hide the outer pair, so the discount lookup can replace the rate, and the public
        // price the base, without touching the values above.
        double base = number(a.value(aHardPrice)), rate = number(a.value(aPriceOff));
        if (m_discounts) {
            // The discount of the supplier's family, the public price when given.
            const ArticleDiscount found =
                m_discountTables.discountOf(m_supplierCode, a.value(aFamilly), m_context.discountContext);
            rate = found.rate;
            const int rateMessage = updateDiscountMessage(found.message);
            if (found.publicPrice)
                base = *found.publicPrice;
            standardCost = found.standardCost;
            // A message does not drop the line by itself: going on uses the rate the lookup
            // returned. A refusal ends the run and switches the discounts off.
            if (rateMessage) {
                if (!m_run->interactive) {
                    logEntry(line, QLatin1Char(' ') + msg(rateMessage) + QStringLiteral(".\n") + msg(3699), false);
                } else if (!ask(msg(rateMessage) + QLatin1Char('\r') + msg(3714) + QStringLiteral("\r\r") + msg(6060))) {
                    m_discountTables.close();
                    m_discounts = false;
                    return Fate::Abandon;
                }
            }
        }
        bool markAsMissing = false;
        // R says that the line had no price so far. An article that has one now turns the mark
        // into S and lets its price through; an article still at 0 keeps the line among the
        // missing ones.
        if (charAt(freeField, kToolMark) == u'R') {
            if (base != 0) {
                freeField = withChar(freeField, kToolMark, QLatin1Char('S'));
                put(QStringLiteral("FreeField"), freeField);
                missingPriceLine = false;
            } else {
                markAsMissing = true;
            }
        }
        const double price = markAsMissing ? kMissingPriceMark : folded ? base - base * rate / 100 : base;
        // When neither side brings a price, the line's own is kept: 50 on a line marked as missing
        // survives an article at 0.
        if (options[11] && !(missingPriceLine && (base == 0 || base == kMissingPriceMark))) {
            writtenPrice = price;
            put(QStringLiteral("PricePerUnit"), price);
        }
        if (folded)
            put(QStringLiteral("PriceOff"), 0.0);
        else if (options[12])
            put(QStringLiteral("PriceOff"), rate);
    }
    // The price marks of a configuration tool's line without a price.
    if (marks && !missingPriceLine && writtenPrice == 0 && (m_run->MarkMissingPrices || toolMarked)) {
        // Replaces the 0 already collected for PricePerUnit, so this step has to follow the price
        // branches.
        freeField = withChar(freeField, kToolMark, QLatin1Char('R'));
        put(QStringLiteral("FreeField"), freeField);
        put(QStringLiteral("PricePerUnit"), kMissingPriceMark);
    }
    if (m_kind == Kind::Extended) {
        // A null comment leaves the line's text alone, while an empty one that is not null
        // overwrites it.
        if (options[21] && !a.value(aComment).isNull())
            put(QStringLiteral("FreeUSERTextField"), text(a.value(aComment)).left(250));
        for (int n = 0; n < 60; ++n) {
            const QString caption = m_context.UserColumnNames[size_t(n)].trimmed();
            if (caption.isEmpty())
                continue;
            // The index starts at 0 and the names at 01, so index 2 is FreeUSERNumField03.
            const QString name = QStringLiteral("FreeUSERNumField%1").arg(n + 1, 2, 10, QLatin1Char('0'));
            // Written whatever option 19 says: 1 when the discount lookup reported a standard
            // cost, otherwise 0.
            if (caption.toUpper() == QLatin1String("[STANDARD COST]")) {
                put(name, standardCost ? 1.0 : 0.0);
                continue;
            }
            if (!options[19] || caption.startsWith(msg(1452)))
                continue;
            // Searched from the last place down, so the higher one wins when two extended fields
            // share a caption. A caption found nowhere leaves the column as it was.
            for (int p = aLastExtended; p >= aFirstExtended; --p) {
                if (m_captions[size_t(p)].trimmed().toUpper() == caption.toUpper()) {
                    put(name, number(a.value(p)));
                    break;
                }
            }
        }
        if (options[19]) {
            // Null or negative becomes 1 and anything above 5 becomes 5, so 7 gives 5; 0 stays 0.
            auto bounded = [](const db::Value &v) {
                const double c = number(v);
                return v.isNull() || c < 0 ? 1.0 : std::min(c, 5.0);
            };
            if (m_copyCoeffMT)
                put(QStringLiteral("CoeffOnPrice"), bounded(a.value(aCoeffMT)));
            if (m_copyCoeffWF)
                put(QStringLiteral("CoeffOnTime"), bounded(a.value(aCoeffWF)));
        }
    }
    // In the Batiprix layout place 24 is not read as a forced price.
    if (options[17] && (m_kind == Kind::ForcedPrice || m_kind == Kind::Extended))
        put(QStringLiteral("FreeDouble2"), number(a.value(aSellingPriceForced)));
    // Both dates are written whatever the options: the first is the article's own, the second the
    // time of this update.
    put(QStringLiteral("ArticleDate"), number(a.value(aAlterDate)));
    put(QStringLiteral("AlterDate"), db::dateSerial(QDateTime::currentDateTime()));

    // The column names are those put above and go into the text; the values go in as parameters in
    // the same order, with the task and line last. The list is never empty, since DatabaseSource
    // is always in it.
    QString sql = QStringLiteral("UPDATE Minute SET ");
    db::Params params;
    for (qsizetype k = 0; k < set.size(); ++k) {
        if (k > 0)
            sql += QStringLiteral(", ");
        sql += set[k].first + QStringLiteral(" = ?");
        params << set[k].second;
    }
    sql += QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?");
    params << m_run->TaskCode << line;
    m_estimate.WPRObject().execute(sql, params);
    // The article's text (option 20) and calculation sheet (option 18).
    if (m_kind != Kind::Batiprix && attachmentStoreSlot()) {
        // The text comes first, then the sheet. A failure of one neither stops the other nor
        // undoes the UPDATE already executed.
        for (const bool isSheet : {false, true}) {
            if (!options[isSheet ? 18 : 20])
                continue;
            QByteArray field;
            bool feeds = false;
            try {
                field = a.value(isSheet ? QStringLiteral("SpreadSheet") : QStringLiteral("DataTextString")).toByteArray();
                if (isSheet) {
                    const db::Value kind = a.value(QStringLiteral("RealDotHeight"));
                    // The same test that decides above whether a sheet takes part in the pricing;
                    // the store is told the answer.
                    feeds = kind.isNull() || kind.toLongLong() != -1;
                }
            } catch (const db::Error &) {
                continue;
            }
            if (field.size() <= kArticleAttachmentExtracted)
                continue;
            const QString error = attachmentStoreSlot()(m_estimate, m_run->TaskCode, line, isSheet,
                                                        unzippedArticleAttachment(field), feeds);
            if (error.isEmpty())
                continue;
            if (!m_run->interactive)
                logEntry(line, QLatin1Char(' ') + msg(isSheet ? 7267 : 7235), false);
            else if (!m_attachmentTold) {
                // Told once per run, whichever attachment fails first; a run that is not
                // interactive logs each failure.
                m_attachmentTold = true;
                showMessage(msg(isSheet ? 7267 : 7235) + QStringLiteral("\n\n") + error, MessageIcon::Exclamation);
            }
        }
    }
    return Fate::Next;
}

// Takes one line from its stored source to writeLine. The order of steps matters: the source gives
// the file name and folder, the dated and tool cases may then change the name and the options, and
// only after that are the keys settled and the file opened.
UpdateRun::Fate UpdateRun::updateLine(int line)
{
    // A copy, because the dated and tool cases below change the options for this line alone.
    LineUpdateOptions options = m_run->options;
    db::Recordset record = m_estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField, DatabaseSource, FreeField, "
                       "EncodingFreeNumField, PricePerUnit FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {m_run->TaskCode, line}, db::RecordsetType::Snapshot);
    if (record.eof())
        return Fate::Abandon; // the update stops at the first line the task lacks
    std::array<QString, 5> keys;
    int keyCount = 5;
    if (m_given) {
        // The article named by the given key alone: a description after a blank, else a reference.
        keys = {};
        keys[m_run->GivenKey.startsWith(QLatin1Char(' ')) ? 0 : 1] = m_run->GivenKey.trimmed();
        keyCount = 1;
    } else {
        for (int k = 0; k < 5; ++k) {
            keys[size_t(k)] = text(record.value(k)).trimmed();
            // A blank or switched-off key is cleared, so findArticle cannot pick its index. When
            // none is left, the line is passed over further down.
            if (keys[size_t(k)].isEmpty() || !options[k + 1]) {
                --keyCount;
                keys[size_t(k)].clear();
            }
        }
    }
    const QString source = text(record.value(5));
    const QString freeField = text(record.value(6));
    const double linePrice = number(record.value(8));
    QString name;
    // The given database outranks the line's own source, which outranks the one chosen for lines
    // without a source. In "01 - Pipes.kzb" the cut at index 4 begins with the blank after the
    // dash, which the trim removes.
    if (m_given)
        name = ProperCase(m_givenFile);
    else if (!source.trimmed().isEmpty())
        name = ProperCase(source.mid(4, 40).trimmed());
    else if (m_chosen)
        name = ProperCase(m_chosen->fileName);
    const int encoding = int(number(record.value(7)));
    // Clearing the name makes the next test skip the line.
    if (m_context.ThereAreRowInColsShown && (encoding == 1 || encoding == 2))
        name.clear();
    // One letter with the extension makes five characters, the shortest name accepted. Lines that
    // name no database are passed over without a message.
    if (name.size() < 5 || !name.toUpper().endsWith(QLatin1String(".KZB")))
        return Fate::Next;
    // A source names a file inside its folder, nothing reached from there.
    if (!isPlainFileName(name)) {
        const QString refusal = notAPlainFileNameMessage(name);
        if (!m_run->interactive) {
            logEntry(line, QLatin1Char(' ') + refusal, true);
            return Fate::Next;
        }
        // While lines remain, the user is asked whether to go on. On the last one there is nothing
        // left to go on to, so the message is only shown. The missing file and the missing article
        // below follow the same pattern.
        if (line < m_run->LastLine)
            return ask(refusal + QStringLiteral("\r\r") + msg(6060), msg(4973)) ? Fate::Next : Fate::Abandon;
        showMessage(refusal, MessageIcon::Exclamation, msg(4973));
        if (m_given)
            m_run->GivenArticleMissing = true;
        return Fate::Next;
    }
    int folder = 1;
    if (m_given) {
        // The given database's own folder, whatever folder the line came from.
        folder = m_givenFolder;
    } else if (!source.trimmed().isEmpty()) {
        bool ok = false;
        // "09 - " gives 9; a source that does not start with a number falls back to folder 1.
        folder = source.left(2).trimmed().toInt(&ok);
        if (!ok)
            folder = 1;
    } else if (m_chosen) {
        folder = m_chosen->folder;
    }
    // The number picks the entry of PathTable, so anything outside 1 to 10 becomes 1.
    if (folder < 1 || folder > 10)
        folder = 1;
    const QString folderPath = withSlash(PathTable.value(folder).trimmed());
    // Called before a dated file is swapped for its newest edition, so the name shown is the one
    // the line holds.
    if (m_run->interactive && m_run->showing)
        m_run->showing(LineShown{line, text(record.value(0)).trimmed(), text(record.value(1)).trimmed(),
                                text(record.value(2)).trimmed(), text(record.value(3)).trimmed(),
                                text(record.value(4)).trimmed(), name, folderPath, folder});

    // The newest edition of a dated database of the Internet and Intranet folders.
    bool web = false;
    if (isDatedDatabaseFileName(name) && (folder == 9 || (folder == 10 && name.size() > 11)) && datedFileNameKey(name) >= 0) {
        const QString base = datedFileBaseName(name).toUpper();
        for (const auto &[tableBase, fileName] : newestOf(folder)) {
            // Editions are compared by their base name. When none is listed, web stays false and
            // the file is treated like any other database.
            if (tableBase == base) {
                web = true;
                name = fileName;
                // Only option 2, the reference, is compared; the loop below then has all five key
                // fields written from the article.
                for (int k = 1; k <= 5; ++k)
                    options[k] = k == 2;
                for (int k = 6; k <= 10; ++k)
                    options[k] = true;
                break;
            }
        }
    }
    // A line of a configuration tool.
    bool toolMarked = false, missingPriceLine = false;
    if (!web) {
        // R, S, or U while the group change is locked, marks a tool's line. It is matched on its
        // reference alone and takes all five key fields from the article.
        const QChar letter = charAt(freeField, kToolMark);
        if (letter == u'R' || letter == u'S' || (letter == u'U' && m_context.GroupChangeIsLocked)) {
            // A given key keeps the comparison options of the run.
            for (int k = 1; k <= 5 && !m_given; ++k)
                options[k] = k == 2;
            for (int k = 6; k <= 10; ++k)
                options[k] = true;
            // In ToolMode the run's own flag does this work, so toolMarked is set only in other
            // runs; later tests accept either.
            if (!m_run->ToolMode) {
                toolMarked = true;
                missingPriceLine = letter == u'R';
            }
        }
    }
    if (m_given) {
        // The given key stays the one key.
    } else if (web) {
        // Matched on the reference alone.
        keys = {QString(), text(record.value(1)).trimmed(), QString(), QString(), QString()};
        keyCount = keys[1].isEmpty() ? 0 : 1;
    } else if (toolMarked || m_run->ToolMode) {
        const QString reference = text(record.value(1)).trimmed();
        keys = {QString(), reference, QString(), QString(), QString()};
        keyCount = reference.isEmpty() ? 0 : 1;
    }
    if (!m_run->interactive) {
        // For a dated database the list is searched for the newest edition, not for the name still
        // in the line's source.
        const QString own = web ? designation(folder, name) : source;
        bool listed = false;
        for (const QString &entry : m_run->DatabaseList)
            listed = listed || entry.trimmed().toUpper() == own.trimmed().toUpper();
        if (!listed)
            return Fate::Next;
    }
    // A dated database is matched on the reference alone, so a line without one cannot be looked
    // up. This is reported, unlike an ordinary line without keys, which the next test skips in
    // silence.
    if (web && !m_given && keys[1].isEmpty()) {
        if (!m_run->interactive) {
            logEntry(line, QLatin1Char(' ') + msg(586), true);
            return Fate::Next;
        }
        return ask(msg(3703) + lineBreak() + msg(1385) + lineBreak() + lineBreak() + msg(3896) + QStringLiteral("\r\r")
                   + msg(6060))
                   ? Fate::Next
                   : Fate::Abandon;
    }
    if (keyCount < 1)
        return Fate::Next;

    const QString shownName = web ? ProperCase(datedFileBaseName(name)) + QStringLiteral(" [DATE].KZB") : name;
    const QString onDisk = fileOnDisk(folderPath, name);
    const QString path = folderPath + (onDisk.isEmpty() ? name : onDisk);
    if (onDisk.isEmpty()) {
        if (!m_run->interactive) {
            logEntry(line,
                     QLatin1Char(' ') + msg(592) + QLatin1Char(' ') + shownName + QLatin1Char(' ') + msg(4871)
                         + QLatin1Char(' ') + folderPath + QLatin1Char('.'),
                     true);
            return Fate::Next;
        }
        const QString text = msg(4121) + QLatin1Char(' ') + shownName + QLatin1Char(' ') + msg(4871) + QLatin1Char(' ')
                             + folderPath + QLatin1Char('\r') + msg(3896);
        if (line < m_run->LastLine)
            return ask(text + QStringLiteral("\r\r") + msg(6060), msg(1224)) ? Fate::Next : Fate::Abandon;
        showMessage(text, MessageIcon::Exclamation, msg(1224));
        if (m_given)
            m_run->GivenArticleMissing = true;
        return Fate::Next;
    }
    // Lines in a row from the same database reuse it. Whether discounts apply is settled only when
    // the file changes, since it belongs to the database that is open.
    if (path.toUpper() != m_openPath.toUpper()) {
        bool readOnly = false;
        if (!openForUpdate(path, readOnly)) {
            if (!m_run->interactive) {
                logEntry(line,
                         readOnly ? QLatin1Char(' ') + msg(589) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(2625)
                                  : QLatin1Char(' ') + msg(593) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(4860),
                         true);
                return Fate::Next;
            }
            return ask(msg(4179) + QLatin1Char('\r') + path + QLatin1Char('\r') + msg(4862) + QStringLiteral("\r\r")
                       + msg(6060))
                       ? Fate::Next
                       : Fate::Abandon;
        }
        m_discounts = false;
        if (web && folder == 9) {
            const QString check = discountCheck(path);
            // An empty answer switches the discounts on and the control character leaves them off
            // in silence. Any other text is told, and an interactive run that goes on uses the
            // article's own rate.
            if (check.isEmpty()) {
                m_discounts = true;
            } else if (check != QLatin1String("\x01")) {
                if (!m_run->interactive) {
                    logEntry(line, QLatin1Char(' ') + check, true);
                    return Fate::Next;
                }
                if (!ask(check + QStringLiteral("\r\r") + msg(6060)))
                    return Fate::Abandon;
            }
        }
    }
    if (!findArticle(keys, options, web)) {
        if (!m_run->interactive) {
            logEntry(line, QLatin1Char(' ') + msg(587), true);
            return Fate::Next;
        }
        // The user is not asked about a tool's line; it can get the missing-price mark instead.
        const bool quiet = m_run->ToolMode || toolMarked;
        if (line < m_run->LastLine) {
            if (quiet) {
                markMissingArticle(line, freeField, toolMarked, missingPriceLine, linePrice);
                return Fate::Next;
            }
            return ask(msg(3700) + QLatin1Char(' ') + path + QStringLiteral(".\r\r") + msg(6062), msg(1048))
                       ? Fate::Next
                       : Fate::Abandon;
        }
        // Only for a single line with a given key. Nothing is reported here: run turns the path
        // into browseAt for its caller.
        if (m_given && m_run->BrowseOnMiss && m_run->FirstLine == m_run->LastLine) {
            // The browser shows the database at the key instead, after the run.
            m_browsePath = path;
            return Fate::Next;
        }
        if (quiet)
            markMissingArticle(line, freeField, toolMarked, missingPriceLine, linePrice);
        else
            showMessage(msg(3700) + QLatin1Char(' ') + path + QLatin1Char('.'), MessageIcon::Exclamation, msg(1048));
        if (m_given)
            m_run->GivenArticleMissing = true;
        return Fate::Next;
    }
    // In a run that is not interactive, only log entries set this flag.
    if (m_run->interactive)
        m_run->Touched = true;
    return writeLine(line, folder, name, options, freeField, toolMarked, missingPriceLine, linePrice);
}

// Clears the results and the state of the last run, settles the range and the given or chosen
// database, then walks the lines in order. The open database and the folder listings are not
// reset, which lets a session reuse them.
void UpdateRun::run()
{
    m_headingWritten = m_currencyTold = m_attachmentTold = false;
    m_chosen.reset();
    m_browsePath.reset();
    m_run->Touched = false;
    m_run->GivenArticleMissing = false;
    m_run->browseAt.reset();
    // A replacement needs both the database and the key and applies to interactive runs only.
    // Otherwise the lines keep their own.
    m_given = m_run->interactive && !m_run->GivenDatabase.trimmed().isEmpty() && !m_run->GivenKey.trimmed().isEmpty();
    if (m_given) {
        bool ok = false;
        // Laid out like DatabaseSource, with the folder in the first two places and the name after
        // the dash.
        m_givenFolder = m_run->GivenDatabase.left(2).trimmed().toInt(&ok);
        if (!ok || m_givenFolder < 1 || m_givenFolder > 10)
            m_givenFolder = 1;
        m_givenFile = m_run->GivenDatabase.mid(4, 255).trimmed();
    }
    // Left before the cursor changes and before any database is read, with the result flags
    // already cleared.
    if (m_run->FirstLine == 0 || m_run->LastLine == 0) {
        showMessage(msg(5940), MessageIcon::Exclamation);
        return;
    }
    // A range given as 8 to 3 is updated as 3 to 8.
    if (m_run->LastLine < m_run->FirstLine)
        std::swap(m_run->FirstLine, m_run->LastLine);
    db::Database &estimate = m_estimate.WPRObject();
    if (!m_run->interactive) {
        db::Recordset last = estimate.openRecordset(
            QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ? AND LineNumber < 10000"),
            {m_run->TaskCode}, db::RecordsetType::Snapshot);
        // Replaces the caller's LastLine by the task's last line below 10000. A task without lines
        // gives null, hence 0, and the loop has nothing to do.
        m_run->LastLine = last.eof() || last.value(0).isNull() ? 0 : last.value(0).toInt();
        if (m_run->progress)
            m_run->progress(0, m_run->LastLine);
    } else if (!m_given) {
        // A line of the range that names no database: the user may choose one for such lines.
        db::Recordset lines = estimate.openRecordset(
            QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField, DatabaseSource "
                           "FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? ORDER BY LineNumber"),
            {m_run->TaskCode, m_run->FirstLine, m_run->LastLine}, db::RecordsetType::Snapshot);
        // Stops at the first line that calls for the question, so it is asked at most once. The
        // choice then serves only the lines whose source is blank.
        for (; !lines.eof(); lines.moveNext()) {
            bool keyed = false;
            for (int k = 0; k < 5; ++k)
                keyed = keyed || !text(lines.value(k)).trimmed().isEmpty();
            const QString source = text(lines.value(5));
            if (!keyed || source.mid(4, 40).trimmed().isEmpty() || source.left(2).trimmed().isEmpty()) {
                if (showMessage(msg(5228) + QLatin1Char(' ') + m_context.UserFieldCaption + msg(543) + lineBreak()
                                    + lineBreak() + msg(6811),
                                MessageIcon::Question, msg(6288), MessageButtons::YesNo, 2)
                        == MessageAnswer::Yes
                    && m_run->chooseDatabase)
                    m_chosen = m_run->chooseDatabase();
                break;
            }
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int line = m_run->FirstLine; line <= m_run->LastLine; ++line) {
        // Asked before each line, so the lines already written stay written.
        if (m_run->cancelled && m_run->cancelled())
            break;
        if (!m_run->interactive && line % 6 == 0 && m_run->progress)
            m_run->progress(line, m_run->LastLine);
        if (updateLine(line) == Fate::Abandon)
            break;
    }
    // A session skips this to reuse the open database in its next run. The path is cleared
    // together with the handles, or a later line would take the closed database for an open one.
    if (!m_keepOpen) {
        m_articles = {};
        m_database = {};
        m_openPath.clear();
        m_discountTables.close();
    }
    // The last value is true when the key is a reference; a leading blank marks a description, as
    // in updateLine.
    if (m_browsePath)
        m_run->browseAt = LineUpdateRun::BrowseRequest{m_givenFolder, *m_browsePath, m_run->GivenKey,
                                                      !m_run->GivenKey.startsWith(QLatin1Char(' '))};
    QApplication::restoreOverrideCursor();
}

} // namespace

// One store serves the whole program, and a later call replaces the earlier one.
void installLineAttachmentStore(LineAttachmentStore store)
{
    attachmentStoreSlot() = std::move(store);
}

// Without an estimate the context keeps its default values. With one, the text and date that steer
// the discounts come from the document's options.
DiscountContext discountContextOf(const EstimateContext *estimate)
{
    DiscountContext context;
    if (!estimate)
        return context;
    context.estimateWindowOpen = true;
    context.StringDiscountContext = estimate->document().options.text(QStringLiteral("String_Discount_Context"));
    context.ContextDate = estimate->document().options.number(QStringLiteral("Date_Discount_Context"));
    return context;
}

// Works without an estimate too, through the default context.
TransferPricing transferPricingFor(const EstimateContext *estimate)
{
    return installedTransferPricing(discountContextOf(estimate));
}

// Options 1 to 5 are on unless their text is N; the others are off unless it is Y. A short list is
// allowed, since value gives an empty text past its end: an empty list compares all five keys and
// switches on nothing else.
LineUpdateOptions LineUpdateOptions::fromTexts(const QStringList &texts)
{
    LineUpdateOptions options;
    for (int k = 1; k <= 21; ++k) {
        const QString t = texts.value(k - 1).trimmed().toUpper();
        options[k] = k <= 5 ? t != QLatin1String("N") : t == QLatin1String("Y");
    }
    return options;
}

// Writes a plain Y or N, so fromTexts does not have to fall back on a default when it reads them.
QStringList LineUpdateOptions::texts() const
{
    QStringList texts;
    for (bool option : on)
        texts << (option ? QStringLiteral("Y") : QStringLiteral("N"));
    return texts;
}

// A single run on a temporary object, which closes its databases at the end. The results come back
// in `run`, whose line range may be changed as well.
void UpdateLinesFromDatabases(EstimateContext &estimate, const LineUpdateEstimate &context, LineUpdateRun &run)
{
    UpdateRun(estimate, context, run).run();
}

// `first` only serves to construct the UpdateRun; runNext sets the caller's run before any line is
// handled. Members are initialised in the order declared, so `run` has to come after the ones it
// is built from.
struct LineUpdateSession::Impl
{
    EstimateContext &estimate;
    const LineUpdateEstimate &context;
    LineUpdateRun first;
    UpdateRun run{estimate, context, first};
};

// The estimate and its context are held by reference and must outlive the session.
LineUpdateSession::LineUpdateSession(EstimateContext &estimate, const LineUpdateEstimate &context)
    : m_impl(new Impl{estimate, context, {}})
{
}

// Defined here, where Impl is a complete type.
LineUpdateSession::~LineUpdateSession() = default;

// Reuses the database left open by the previous call when the first line handled needs the same
// path. Call it for one task after another; the handles go with the session.
void LineUpdateSession::update(LineUpdateRun &run)
{
    m_impl->run.runNext(run);
}

} // namespace kz
