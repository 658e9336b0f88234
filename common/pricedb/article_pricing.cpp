/*
 * Fills the price, discount, time, comment and extended text of a transfer record from an article
 * row, and writes the article's attachments out as temporary files. A sheet evaluator installed
 * once for the program is copied into each TransferPricing. priceArticleRecord tries that
 * evaluator first and falls back on DiscountTables, which must have been opened by then.
 * extendedTransferLines comes after pricing, because it appends to the extended text that pricing
 * may have set. Database errors on single fields become null values or message numbers, while
 * failing to open the discount database reaches the caller.
 */
#include "article_pricing.h"

#include "article_attachments.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <algorithm>

namespace kz {

using db::Error;
using db::SeekComparison;
using db::Value;

namespace {
ArticlePriceSheet &priceSheetSlot()
{
    // Being local to the function, the slot is constructed on first use, so an evaluator can be
    // installed even during static initialisation.
    static ArticlePriceSheet evaluate;
    return evaluate;
}
} // namespace

void installArticlePriceSheet(ArticlePriceSheet evaluate)
{
    priceSheetSlot() = std::move(evaluate);
}

const ArticlePriceSheet &installedArticlePriceSheet()
{
    return priceSheetSlot();
}

// The evaluator is captured by copy: installing another one later does not change a pricing
// already built. With none installed priceSheet stays empty, which priceArticleRecord reads as "no
// sheets".
TransferPricing installedTransferPricing(const DiscountContext &context)
{
    TransferPricing pricing;
    pricing.discountContext = context;
    if (const ArticlePriceSheet &evaluate = installedArticlePriceSheet())
        pricing.priceSheet = [evaluate](const QByteArray &sheet, const db::Recordset &article) {
            const ArticleSheetBlock block = evaluate(sheet, article);
            return TransferPricing::SheetValues{block.labels, block.valid, block.price, block.discount, block.time};
        };
    return pricing;
}

// --- The discount database ----------------------------------------------------------------------

void DiscountTables::open(db::Workspace &workspace, const QString &path)
{
    close();
    m_database = workspace.openDatabase(path);
    // The contextual table is optional. Without it the recordset stays empty and is handed to
    // LookUpDiscount like that.
    try {
        m_contextual = m_database.openTable(QStringLiteral("ContextualRebates"));
        m_contextual.setIndex(QStringLiteral("ContextRebateIndex"));
    } catch (const Error &) {
        m_contextual = {};
    }
    // This table is required: an error here leaves the function with m_open still false, so
    // discountOf answers 1591 instead of seeking.
    m_remises = m_database.openTable(QStringLiteral("remises"));
    m_remises.setIndex(QStringLiteral("MainIndex"));
    m_open = true;
}

// Recordsets go before the database they came from. Each close has its own try, so one failure
// does not keep the rest from being released, and open can call this on tables that were never
// opened.
void DiscountTables::close()
{
    for (db::Recordset *recordset : {&m_remises, &m_contextual}) {
        try {
            recordset->close();
        } catch (const Error &) {
        }
        *recordset = {};
    }
    try {
        m_database.close();
    } catch (const Error &) {
    }
    m_database = {};
    m_open = false;
}

// No value means the supplier is unknown; an empty string means he is listed without a database
// name. Errors are passed on to the caller.
std::optional<QString> DiscountTables::supplierDatabaseName(const QString &supplierCode)
{
    db::Recordset suppliers = m_database.openTable(QStringLiteral("Header"));
    suppliers.setIndex(QStringLiteral("FABIndex"));
    if (!suppliers.seek(SeekComparison::Equal, {supplierCode}))
        return std::nullopt;
    const Value name = suppliers.value(u"DatabaseName");
    return name.isNull() ? QString() : name.toString();
}

// Database errors never leave this function: a nonzero message says that there is no usable rate.
ArticleDiscount DiscountTables::discountOf(const QString &supplierCode, const Value &family,
                                           const DiscountContext &estimate)
{
    ArticleDiscount discount;
    if (family.isNull() || family.toString().trimmed().isEmpty()) {
        discount.message = 5248;
        return discount;
    }
    try {
        if (!m_open || !m_remises.seek(SeekComparison::Equal, {supplierCode, family.toString()})) {
            discount.message = 1591;
            return discount;
        }
        DiscountFlags flags;
        const double rate = LookUpDiscount(m_contextual, m_remises, estimate, flags);
        if (flags.DiscountMissing)
            discount.message = 5042;
        else if (flags.DiscountInvalid)
            discount.message = 2498;
        else
            discount.rate = rate;
        // Taken whatever the outcome of the rate, so an article can have a public price together
        // with a message.
        if (flags.PublicPriceGiven)
            discount.publicPrice = flags.PublicPrice;
        discount.standardCost = flags.DiscountEndsSoon;
    } catch (const Error &) {
        discount.message = 1591;
    }
    return discount;
}

// --- The price of a record ------------------------------------------------------------------------

namespace {

// An absent field and an unreadable one both come back as null, so databases lacking the column
// need no separate handling.
Value fieldOf(const db::Recordset &article, QStringView name)
{
    try {
        if (article.fieldIndex(name) >= 0)
            return article.value(name);
    } catch (const Error &) {
    }
    return {};
}

} // namespace

ArticlePrice priceArticleRecord(TransferRecord &record, const db::Recordset &article, const TransferPricing &pricing,
                                DiscountTables *discounts, const QString &supplierCode)
{
    constexpr double kLargest = 99999999999999.0;
    ArticlePrice outcome;
    // A price sheet that computes gives the time, the price and the discount.
    if (pricing.priceSheet) {
        QByteArray sheet;
        bool priced = false;
        try {
            if (article.fieldIndex(u"SpreadSheet") >= 0) {
                sheet = article.value(u"SpreadSheet").toByteArray();
                const Value kind = fieldOf(article, u"RealDotHeight");
                // The field must be longer than the bare-marker size, and a kind of -1 keeps the
                // sheet out of pricing. A null kind does not.
                priced = sheet.size() > kArticleAttachmentExtracted && (kind.isNull() || kind.toLongLong() != -1);
            }
        } catch (const Error &) {
        }
        if (priced) {
            const TransferPricing::SheetValues values = pricing.priceSheet(unzippedArticleAttachment(sheet), article);
            if (values.labels && values.valid) {
                // Sheet results are forced into range: a time of -5 becomes 0, a discount of 120
                // becomes 99.
                record[kTransferTime] = transferNumber(std::clamp(values.time, 0.0, kLargest));
                record[kTransferPrice] = transferNumber(std::clamp(values.price, 0.0, kLargest));
                record[kTransferDiscount] = transferNumber(std::clamp(values.discount, 0.0, 99.0));
                outcome.fromSheet = true;
                return outcome;
            }
            // Labels without valid values mean a pricing sheet that could not be computed. The
            // outcome reports it, and pricing still goes on to the discount database.
            outcome.sheetUnreadable = values.labels;
        }
    }
    // A discount-code database: the discount of the supplier's family, the
    // public price when the discount database gives one.
    if (!discounts || !discounts->isOpen())
        return outcome;
    ArticleDiscount discount = discounts->discountOf(supplierCode, fieldOf(article, u"Familly"),
                                                    pricing.discountContext);
    // With rateOnly the article keeps its own HardPrice and gets no standard cost mark; only the
    // rate is used.
    if (pricing.rateOnly) {
        discount.publicPrice.reset();
        discount.standardCost = false;
    }
    const Value hardPrice = fieldOf(article, u"HardPrice");
    const double price = discount.publicPrice ? *discount.publicPrice : hardPrice.isNull() ? 0.0 : hardPrice.toDouble();
    record[kTransferPrice] = transferNumber(price);
    record[kTransferDiscount] = transferNumber(discount.message ? 0.0 : discount.rate);
    if (discount.standardCost)
        record[kTransferExtended] = QStringLiteral("[STANDARD COST]:1");
    outcome.discount = discount;
    return outcome;
}

// --- Extended databases -----------------------------------------------------------------------------

bool isDefaultExtendedColumnName(const QString &name)
{
    return name.trimmed().isEmpty() || name.leftJustified(20).startsWith(QLatin1String("Numeric Field"));
}

ExtendedCaptions readExtendedCaptions(db::Database &database)
{
    ExtendedCaptions captions;
    try {
        db::Recordset table = database.openTable(QStringLiteral("XtendedFields"));
        table.setIndex(QStringLiteral("IndexOnPosition"));
        table.moveFirst();
        // The options are read from the first row in position order only. Padding or cutting to
        // 100 characters lets extendedTransferLines index them directly.
        if (!table.eof()) {
            const Value options = table.value(u"FutureUse");
            if (!options.isNull())
                captions.options = options.toString().leftJustified(100, QLatin1Char(' '), true);
        }
        for (; !table.eof(); table.moveNext()) {
            const int position = int(table.value(u"FieldPosition").toLongLong());
            // When a position occurs twice, the first nonempty name wins.
            if (position >= 28 && position <= 99 && captions.names[position].isEmpty())
                captions.names[position] = table.value(u"FieldName").toString();
        }
    } catch (const Error &) {
        // No captions: the fields have no names and the options stay off.
    }
    return captions;
}

void extendedTransferLines(TransferRecord &record, const db::Recordset &article, const ExtendedCaptions &captions)
{
    // These are column positions, not names, so the order of the article table's columns matters.
    constexpr int kCoeffMT = 25, kCoeffWF = 26, kComment = 27, kFirstNumeric = 28, kLastNumeric = 87;
    auto valueAt = [&article](int field) -> Value {
        try {
            if (field < article.fieldCount())
                return article.value(field);
        } catch (const Error &) {
        }
        return {};
    };
    const Value comment = valueAt(kComment);
    record[kTransferComment] = comment.isNull() ? QString() : QuotesToApostrophes(comment.toString()).left(250);
    // Text already present stays in front: "[STANDARD COST]:1" and a field Weight of 2.5 give
    // "[STANDARD COST]:1;Weight:2.500000", with the decimal separator in use. A second call on the
    // same record would repeat the items.
    QStringList items;
    if (!record[kTransferExtended].isEmpty())
        items << record[kTransferExtended];
    auto fixed = [](double value) { return DotToDecimalSeparator(QString::number(value, 'f', 6)); };
    for (int field = kFirstNumeric; field <= kLastNumeric; ++field) {
        const QString caption = captions.names.value(field).trimmed();
        const Value value = valueAt(field);
        if (value.isNull() || isDefaultExtendedColumnName(caption))
            continue;
        items << caption + QLatin1Char(':') + fixed(value.toDouble());
    }
    const Value coeffMT = valueAt(kCoeffMT), coeffWF = valueAt(kCoeffWF);
    if (captions.options.at(1) == QLatin1Char('X') && !coeffMT.isNull())
        items << QStringLiteral("TheCoeffMT:") + fixed(coeffMT.toDouble());
    if (captions.options.at(2) == QLatin1Char('X') && !coeffWF.isNull())
        items << QStringLiteral("TheCoeffWF:") + fixed(coeffWF.toDouble());
    record[kTransferExtended] = items.join(QLatin1Char(';'));
}

// --- Attachments ------------------------------------------------------------------------------------

QString dumpArticleAttachment(const db::Recordset &article, bool sheet, int &counter, const QString &stem,
                              int writeFailedMessage)
{
    QByteArray field;
    try {
        field = article.value(sheet ? u"SpreadSheet" : u"DataTextString").toByteArray();
    } catch (const Error &) {
        return {};
    }
    if (field.size() <= kArticleAttachmentExtracted)
        return {};
    // Counted before writing, so a failed write still uses up its number. With stem "ART" and
    // counter 6 the sheet is named ART0007.VTS.
    ++counter;
    const QString name =
        stem + QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0')) + (sheet ? QStringLiteral(".VTS") : QStringLiteral(".DOC"));
    const QString path = TempPath + name;
    if (QFile::exists(path) && !QFile::remove(path)) {
        showMessage(msg(3436) + QLatin1Char(' ') + path, MessageIcon::Critical, msg(2118));
        return {};
    }
    const QByteArray file = unzippedArticleAttachment(field);
    if (QString reason; !sys::writeFileWhole(path, file, sys::FolderFlush::Yes, &reason)) {
        showMessage(msg(writeFailedMessage) + QStringLiteral("\r\r") + reason, MessageIcon::Critical);
        return {};
    }
    if (!sheet)
        return name;
    // A sheet that does not price its article is stored without being computed.
    bool computed = true;
    // RealDotHeight serves as a selector here: null or 0 means the sheet computes. Otherwise, if
    // unzipping changed the bytes, the returned name gets the {NOCALC} prefix. The file on disk
    // does not have it, so a caller must strip it to find the file.
    const Value kind = fieldOf(article, u"RealDotHeight");
    computed = kind.isNull() || kind.toLongLong() == 0;
    const bool extracted = file != field;
    return extracted && !computed ? QStringLiteral("{NOCALC}") + name : name;
}

} // namespace kz
