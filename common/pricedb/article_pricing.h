#pragma once
// The price a transfer writes for an article, whichever browser sends it:
// the values its price sheet computes, else, for a discount-code database,
// the discount of its supplier's family from the discount database
// "remises.rem", else its own price and discount. The article browser's
// transfer and the group transfer go through the one path here, and both
// extract the article's attached text and sheet the same way.

#include "transfer_buffer.h"

#include "common/databases/rights_and_discounts.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace kz {

// The discount of an article of a discount-code database, from the
// discount database: the rate in percent, the list price when the
// discount database gives a public price, and the message number that
// replaces the rate when there is no usable one (0 when there is one).
struct ArticleDiscount
{
    double rate = 0;
    std::optional<double> publicPrice;
    int message = 0;
    bool standardCost = false; // the dated discount ends soon: the price counts as a standard cost
};

// What a transfer asks of the article's price: its calculation sheet
// computed with the article's names (the sheet's A1:C2 block), and the
// estimate the discounts of a discount-code database are looked up for.
struct TransferPricing
{
    struct SheetValues
    {
        bool labels = false; // A1, B1 and C1 hold the three labels
        bool valid = false;  // and A2, B2, C2 numbers
        double price = 0, discount = 0, time = 0; // discount in percent
    };
    std::function<SheetValues(const QByteArray &sheet, const db::Recordset &article)> priceSheet;
    DiscountContext discountContext;
    // The article's text and calculation sheet go with it: written to the
    // TEMP folder as "KZDumpBlob0001.DOC", "KZDumpBlobSheet0002.VTS"...
    bool attachTexts = false, attachSheets = false;
    // The supplier's rate alone (the toolbox's picker): a discount-code list
    // keeps its stored price, and no line is marked as a standard cost.
    bool rateOnly = false;
};

// What an article's price sheet computes (its A2:C2 block) with the
// article's fields as its names; installed where the program is composed
// (the sheet engine lives above this folder). Without it, or for a sheet
// whose block does not compute, the line takes the article's own values.
struct ArticleSheetBlock
{
    bool labels = false; // A1, B1, C1 name the price block: a price sheet
    bool valid = false;  // and A2, B2, C2 hold numbers
    double price = 0, discount = 0, time = 0; // discount in percent
};
using ArticlePriceSheet = std::function<ArticleSheetBlock(const QByteArray &sheet, const db::Recordset &article)>;
void installArticlePriceSheet(ArticlePriceSheet evaluate);
// The evaluator installed (empty before).
const ArticlePriceSheet &installedArticlePriceSheet();

// The pricing of a transfer with the discount context `context`: the price
// sheet computed by the evaluator installed where the program is composed.
TransferPricing installedTransferPricing(const DiscountContext &context);

// The discount database "remises.rem" of folder 9 while a browser or a
// transfer uses it: its suppliers' families (`remises`, index MainIndex)
// and its contextual rebates.
class DiscountTables
{
public:
    // Opens the database (shared) and its two tables; throws db::Error.
    void open(db::Workspace &workspace, const QString &path);
    void close();
    bool isOpen() const { return m_open; }
    db::Database &database() { return m_database; }
    // The database name the discount database gives for `supplierCode`;
    // nothing when it lists no such supplier. Throws db::Error.
    std::optional<QString> supplierDatabaseName(const QString &supplierCode);
    // The discount of family `family` of supplier `supplierCode`: message
    // 5248 without a family, 1591 when the family is not listed.
    ArticleDiscount discountOf(const QString &supplierCode, const db::Value &family, const DiscountContext &estimate);

private:
    bool m_open = false;
    db::Database m_database;
    db::Recordset m_remises, m_contextual;
};

// What priceArticleRecord settled.
struct ArticlePrice
{
    bool fromSheet = false;       // the price sheet's values are in force
    bool sheetUnreadable = false; // a price sheet whose results are no numbers
    std::optional<ArticleDiscount> discount; // looked up in the discount database
};

// Lines 8 (time), 10 (price) and 11 (discount) of the record of the article
// `article` stands on, whose own values the record already holds: a price
// sheet that computes (clamped: price and time 0 to 99999999999999, the
// discount 0 to 99) wins; else, with `discounts` open, the family's discount
// for `supplierCode` and the public price when it gives one; a discount
// ending soon puts "[STANDARD COST]:1" on line 20.
ArticlePrice priceArticleRecord(TransferRecord &record, const db::Recordset &article, const TransferPricing &pricing,
                                DiscountTables *discounts, const QString &supplierCode);

// The captions an extended database (100 fields) gives its numeric fields 28
// to 99, and the options of the first record of its XtendedFields (character
// 2 "X": CoeffMT in use, character 3: CoeffWF).
struct ExtendedCaptions
{
    QStringList names = QStringList(100); // by field number
    QString options = QString(100, QLatin1Char(' '));
};
ExtendedCaptions readExtendedCaptions(db::Database &database);
// A caption still as the database made it ("Numeric Field 01"), or none.
bool isDefaultExtendedColumnName(const QString &name);

// Lines 19 and 20 of the record of an extended database's article: its
// comment (quotes as apostrophes, 250 characters), and after what line 20
// holds, "caption:value" for each named numeric field with a value, then
// "TheCoeffMT:" and "TheCoeffWF:" when the database uses them; values with
// six decimals and the local separator.
void extendedTransferLines(TransferRecord &record, const db::Recordset &article, const ExtendedCaptions &captions);

// Record line 17 or 18: the article's text (`sheet` false) or calculation
// sheet written to the TEMP folder as `stem` + the counter on four digits
// + ".DOC" / ".VTS", the counter raised first; "{NOCALC}" before a sheet
// that does not price its article. Empty when the article has none or the
// file could not be written (told with `writeFailedMessage`).
QString dumpArticleAttachment(const db::Recordset &article, bool sheet, int &counter, const QString &stem,
                              int writeFailedMessage);

} // namespace kz
