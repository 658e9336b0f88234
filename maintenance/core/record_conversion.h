#pragma once
// One record of the ASCII stage turned into an article: the texts cut from
// their character zones (two zones joined), the unit and the discount looked
// up in the code tables when no zone gives them, prices and work time read
// with the local decimal mark and multiplied by their factor (in double
// precision, rounded to 4 decimals, so a price of eight digits and two
// decimals stays exact), the date cut by the definition's pattern, and the
// letters, quotes and case of the texts as the definition asks.

#include "maintenance/core/conversion_definition.h"
#include "maintenance/core/price_list_article.h"

#include <QDateTime>

namespace kz::maint {

// Bits of ConvertedRecord::errors: a value that could not be read.
enum ConversionError : int { PriceError = 1, DiscountError = 2, WorkTimeError = 4, DateError = 8 };

// The values of a definition that every record uses, worked out once.
struct RecordRules
{
    ConversionDefinition definition;
    QString decimalSeparator; // "," or "."
    double priceFactor = 0, discountFactor = 0, timeFactor = 0;
    bool priceFactorRead = false, discountFactorRead = false, timeFactorRead = false;
    int dateFrom = 0, dateTo = 0;
    int dayAt = 0, monthAt = 0, yearAt = 0; // 0: a pattern the runner does not know
    QString currency;
    int kindOfWork = 0, supplyKind = 0;
    QString kindOfWorkName, supplyKindName;
    double baseDate = 0;
    QString baseDateText; // "dd/mm/yyyy - hh:mm:ss"
    // The moment of the run and its text, shown by most records.
    QDateTime now;
    QString nowShown;
};

RecordRules recordRules(const ConversionDefinition &definition, const QString &decimalSeparator,
                        const QDateTime &now);

struct ConvertedRecord
{
    // The six texts as cut (description, reference, family, user field,
    // supplier, unit), before their letters and case are changed.
    std::array<QString, kTextFields> cutTexts;
    PriceListArticle article;
    int errors = 0;
    // What the import window shows of the record: the source side and the
    // article side (price, discount, work time, date).
    QString unitCodeText;
    QString priceText, discountText, timeText, dateText;
    QString priceShown, discountShown, timeShown, dateShown;

    // The five key texts are all empty.
    bool isEmpty() const;
};

ConvertedRecord convertRecord(const QString &record, const RecordRules &rules, const QDateTime &now);

// Characters `from` to `to` (1-based) of `record`, trimmed; empty when either
// is 0 or `to` lies before `from`.
QString cutZone(const QString &record, int from, int to);
// The first entry of `table` whose trimmed code occurs in `codeText`; blank
// codes are skipped (they would match every code) and an empty code text
// matches nothing. -1 when none.
int firstMatchingCode(const CodeTable &table, const QString &codeText);
// The number a text of the source gives with the local decimal mark (its
// first "." or "," made the local one), or nothing when it is no number.
std::optional<double> sourceNumber(const QString &text, const QString &decimalSeparator);
// Letters, quotes and case as the definition asks.
QString transformedText(QString text, bool dosCharacters, int textCaseMode);

} // namespace kz::maint
