#pragma once
// The two passes that read the text files of a configuration tool's price
// list into its article database during an upgrade: the references file
// builds every article of a new database, the prices file refreshes the
// price, currency and dates of the articles a database already holds. The
// tool's description file "KZV-*.INI" says which column holds which field,
// the separators, the header line, the value tables and prefixes; the list's
// date, and for the prices file its currency and divisor, travel in the file
// names ("PRICES(EUR0100)[MMDDYYYY].TXT").

#include "common/ini_file.h"
#include "platform/db/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kz {

// Why a pass stopped: a line with too few fields (`tooFewFields`, its message
// already built) or any other error of the run (a value that does not
// convert or is too long, a 21st field, no divisor, the database).
class PriceListStop : public std::runtime_error
{
public:
    PriceListStop(bool tooFewFields, const QString &text)
        : std::runtime_error(text.toStdString()), m_tooFewFields(tooFewFields), m_text(text)
    {
    }
    bool tooFewFields() const { return m_tooFewFields; }
    const QString &text() const { return m_text; }

private:
    bool m_tooFewFields;
    QString m_text;
};

// What a pass reports while it reads: `percent` of the file read (0 to 100),
// `step` the step of the whole run (13 to 19); at the end of a file the full
// bar stays `endPause` milliseconds before the pass goes on.
struct PriceListProgress
{
    std::function<void(int percent)> percent;
    std::function<void(int step)> step;
    int endPause = 200;
};

// The fields of a line: each is ended by `separator` (one character; any
// other setting gives no field); the text after the last separator is no
// field. More than 20 fields stop the run.
QStringList priceListFields(const QString &line, const QString &separator);
// The date of a list from its file name: the eight digits MMDDYYYY between
// the first "[" and the first "]" when they stand exactly nine characters
// apart; 1 January 2000 otherwise (also for digits that make no date).
QDate priceListDate(const QString &fileName);
// The currency and divisor of a prices file's name: "(EUR0100)" gives EUR
// and 100. False when the name has no such group.
bool priceListCurrency(const QString &fileName, QString &currency, int &divisor);

// Completes an article being added, of reference `reference`, before it is
// recorded.
using ArticleCompletion = std::function<void(db::Recordset &articles, const QString &reference)>;

// Adds one article per line of `path` to `articles` (table Articles of a new
// database, index IndexOnReference), as [FIELDSREFERENCES] and the tables
// [MANUFACTURER], [FAMILY] and [USERFIELD] of `config` say; `listDate` dates
// them (1 January 2000 when not valid); `complete`, when given, completes each
// one before it is recorded. Throws PriceListStop.
void importPriceListReferences(db::Recordset &articles, const QString &path, const IniFile &config,
                               const QString &configName, const QDate &listDate, const PriceListProgress &progress,
                               const ArticleCompletion &complete = {});
// Refreshes from `path` the price, currency and dates of the first article of
// each line's reference (case aside), as [FIELDSPRICES] says; lines of an
// unknown reference are passed over. Throws PriceListStop.
void importPriceListPrices(db::Recordset &articles, const QString &path, const IniFile &config,
                           const QString &configName, const QDate &listDate, const PriceListProgress &progress);

} // namespace kz
