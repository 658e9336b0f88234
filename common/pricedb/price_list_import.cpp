/*
 * Reads a supplier's delimited text list into an article recordset, in two separate passes driven
 * by an INI configuration. One pass adds an article for each line; the other looks articles up by
 * reference and rewrites their price, dates and, when one is known, currency. Both load the whole
 * file, split each line at the separator, refuse a line shorter than the highest column they need,
 * and convert the values before the record is updated. An error leaves a pass as a PriceListStop
 * or as the exception the database raised, after the record being edited is cancelled; records
 * already updated are not undone here. Progress goes out through optional callbacks.
 */
#include "price_list_import.h"

#include "common/message_table.h"
#include "common/separators.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/text/windows_1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QThread>

#include <cmath>
#include <optional>

namespace kz {

namespace {

// The limit counts ended fields: a line with 20 separators passes, the 21st separator stops the
// run.
constexpr int kMaxFields = 20;
constexpr int kMaxTableEntries = 999;

const QDate kDefaultListDate(2000, 1, 1);

// Stops the pass with the too-few-fields flag false, so that a caller can tell this stop from the
// one tooFewFields() raises. It never returns, so the conversions below need no value for their
// failed branch.
[[noreturn]] void stopRun(const QString &text)
{
    throw PriceListStop(false, text);
}

bool isYes(const QString &text)
{
    return text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// The lines of a list file, read whole; UTF-8 when it reads as such, else
// the Windows code page the tools' makers write.
class ListFile
{
public:
    explicit ListFile(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            stopRun(QStringLiteral("%1 : %2").arg(path, file.errorString()));
        const QByteArray bytes = file.readAll();
        m_size = bytes.size();
        // The decoder is asked for errors only after the whole text went through it: a single
        // invalid sequence anywhere sends all the bytes to the Windows code page, so one file is
        // never read in two encodings.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        if (utf8.hasError())
            text = text::fromWindows1252(bytes); // whether or not Qt has the code page's converter
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // CR LF must be reduced first. If lone CRs were replaced before, each CR LF would become
        // two line breaks and put an empty line after every real one, which would also shift the
        // line numbers in the messages.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_lines = text.split(QLatin1Char('\n'));
        // One empty entry at most is dropped, so an empty file gives no line at all. An empty line
        // elsewhere stays, and stops the pass for too few fields as soon as one column is
        // required.
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast(); // the end of the last line
    }
    // Returns a reference into this object: the ListFile must outlive the loop that walks the
    // lines.
    const QStringList &lines() const { return m_lines; }
    qint64 size() const { return m_size; }

private:
    QStringList m_lines;
    qint64 m_size = 0;
};

// The progress within a file: one percent each time the lengths of the lines
// read add up to a hundredth of the file.
class FileProgress
{
public:
    // The progress object is kept by reference and must outlive this one.
    FileProgress(qint64 size, const PriceListProgress &progress) : m_progress(progress)
    {
        // A file of 20000 bytes gives a step of 199: with lines of 50 characters, every fourth
        // line (200) adds one percent. The floor of 1 keeps very small files from a zero or
        // negative step.
        m_step = std::max<qint64>(1, std::llround(double(size) / 100.0 - 1.0));
        if (m_progress.percent)
            m_progress.percent(0);
    }
    void read(qsizetype length)
    {
        m_sum += length;
        if (m_sum >= m_step) {
            // What exceeds the step is dropped, not carried over, so a line many steps long still
            // adds a single percent.
            m_sum = 0;
            if (m_percent < 100) {
                ++m_percent;
                if (m_progress.percent)
                    m_progress.percent(m_percent);
            }
        }
    }
    // Line ends and a skipped header are not counted by read(), so the count may stop short of
    // 100; the full bar is sent here whatever was reached. The pause blocks the calling thread.
    void end()
    {
        if (m_progress.percent)
            m_progress.percent(100);
        if (m_progress.endPause > 0)
            QThread::msleep(ulong(m_progress.endPause));
    }

private:
    const PriceListProgress &m_progress;
    qint64 m_step = 1;
    qint64 m_sum = 0;
    int m_percent = 0;
};

void reportStep(const PriceListProgress &progress, int step)
{
    if (progress.step)
        progress.step(step);
}

// A field of the article: a column of the line or a constant.
struct FieldSource
{
    int column = 0;     // 1.. a column; 0 a constant
    QString constant;
};

// Decides by the value itself: "3" is column 3, while "EUR", "0" or an empty value is a constant,
// kept with its blanks. A positive whole number is thus read as a column and cannot be given as a
// constant.
FieldSource fieldSource(const IniFile &config, const QString &section, const QString &key)
{
    const QString value = config.value(section, key);
    bool ok = false;
    const int column = value.trimmed().toInt(&ok);
    if (ok && column >= 1)
        return {column, {}};
    return {0, value};
}

// A value table of [MANUFACTURER], [FAMILY] or [USERFIELD].
struct ValueTable
{
    bool used = false;
    QString prefix;
    QList<QPair<QString, QString>> entries;
};

// Reads value001, value002 and so on up to value999, each as "from:to". The prefix is read before
// the early return because it applies even when the values are not used.
ValueTable valueTable(const IniFile &config, const QString &section)
{
    ValueTable table;
    table.prefix = config.value(section, QStringLiteral("prefix")).trimmed();
    table.used = isYes(config.value(section, QStringLiteral("usevalues")));
    if (!table.used)
        return table;
    for (int n = 1; n <= kMaxTableEntries; ++n) {
        const QString entry = config.value(section, QStringLiteral("value%1").arg(n, 3, 10, QLatin1Char('0')));
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // The first entry without a colon ends the table, so the numbering must have no gap: with
        // value001 and value003 only, the third is not reached.
        if (colon < 0)
            break;
        // The part before the colon is kept as written, blanks included, and must match the field
        // exactly; only the replacement is trimmed.
        table.entries.append({entry.left(colon), entry.mid(colon + 1).left(255).trimmed()});
    }
    return table;
}

// Replaces first, then prefixes, so the table is searched with the value as the file gives it. The
// first equal entry wins, case included, and a value without entry passes unchanged. With the
// prefix "AB", "X" becomes "AB X". Both steps cut to 20 characters, the width the callers check
// beforehand, so a longer result is shortened here rather than refused.
QString applied(const ValueTable &table, QString value)
{
    if (table.used) {
        for (const auto &[from, to] : table.entries)
            if (from == value) {
                value = to.left(20).trimmed();
                break;
            }
    }
    if (!table.prefix.isEmpty())
        value = (table.prefix + QLatin1Char(' ') + value).left(20).trimmed();
    return value;
}

QString lineText(int line)
{
    return QStringLiteral("ligne %1").arg(line);
}

// A number of the file: the configured decimal separator becomes the
// system's, then the system's conversion reads it.
double numberOf(const QString &text, const QString &decimalSeparator, int line)
{
    QString value = text.trimmed();
    if (!decimalSeparator.isEmpty()) {
        const qsizetype at = value.indexOf(decimalSeparator);
        // Only the first separator is replaced. With "," configured, "12,5" is read as 12.5, but
        // "1.234,5" ends up as "1.234.5" and stops the run: grouped thousands are not accepted.
        if (at >= 0)
            value.replace(at, decimalSeparator.size(), DecimalSeparator);
    }
    value.replace(DecimalSeparator, QStringLiteral("."));
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        stopRun(QStringLiteral("%1 : « %2 » n'est pas un nombre").arg(lineText(line), text));
    return number;
}

qint64 wholeNumberOf(const QString &text, int line)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok)
        stopRun(QStringLiteral("%1 : « %2 » n'est pas un nombre entier").arg(lineText(line), text));
    return number;
}

// The one stop raised with the too-few-fields flag true; its message names both the list and the
// configuration, as either may be the wrong one for the other.
void tooFewFields(const QString &path, const QString &configName)
{
    throw PriceListStop(true, msg(3749) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(7678) + QLatin1Char(' ')
                                  + configName);
}

// A value that is too long stops the pass instead of being cut. Length is counted in UTF-16 units,
// before any table or prefix is applied.
void checkWidth(const QString &value, int width, const QString &field, int line)
{
    if (value.size() > width)
        stopRun(QStringLiteral("%1 : « %2 » dépasse les %3 caractères du champ %4")
                    .arg(lineText(line), value)
                    .arg(width)
                    .arg(field));
}

} // namespace

// With ";" the line "A;B;C" gives "A" and "B", because the loop records a field only on meeting
// its separator. Two separators in a row give an empty field, so column numbers hold. The list
// left empty by a separator that is not one character makes the callers stop for too few fields.
QStringList priceListFields(const QString &line, const QString &separator)
{
    QStringList fields;
    if (separator.size() != 1)
        return fields;
    const QChar mark = separator.at(0);
    qsizetype start = 0;
    for (qsizetype at = line.indexOf(mark); at >= 0; at = line.indexOf(mark, start)) {
        if (fields.size() == kMaxFields)
            stopRun(QStringLiteral("plus de %1 champs").arg(kMaxFields));
        fields << line.mid(start, at - start);
        start = at + 1;
    }
    return fields;
}

QDate priceListDate(const QString &fileName)
{
    const qsizetype open = fileName.indexOf(QLatin1Char('['));
    const qsizetype close = fileName.indexOf(QLatin1Char(']'));
    // This also covers a missing "]" (-1) and one standing before the "[".
    if (open < 0 || close != open + 9)
        return kDefaultListDate;
    const QString digits = fileName.mid(open + 1, 8);
    bool okMonth = false, okDay = false, okYear = false;
    // Digits 1-2 are the month, 3-4 the day, 5-8 the year. The three flags matter beside
    // isValid(), since a part that fails to convert comes back as 0.
    const QDate date(digits.mid(4, 4).toInt(&okYear), digits.left(2).toInt(&okMonth), digits.mid(2, 2).toInt(&okDay));
    return okMonth && okDay && okYear && date.isValid() ? date : kDefaultListDate;
}

// Leaves both outputs untouched when it returns false. A group of the right length with an
// unreadable number still returns true, with a divisor of 0, which the prices pass then refuses.
bool priceListCurrency(const QString &fileName, QString &currency, int &divisor)
{
    const qsizetype open = fileName.indexOf(QLatin1Char('('));
    const qsizetype close = fileName.indexOf(QLatin1Char(')'));
    if (open < 0 || close != open + 8)
        return false;
    currency = fileName.mid(open + 1, 3).toUpper();
    bool ok = false;
    divisor = fileName.mid(open + 4, 4).toInt(&ok);
    if (!ok)
        divisor = 0;
    return true;
}

// Works out once where each field comes from, then adds the lines one by one. The width and number
// checks run while the new record is open, which is why the whole fill sits in a try block.
void importPriceListReferences(db::Recordset &articles, const QString &path, const IniFile &config,
                               const QString &configName, const QDate &listDate, const PriceListProgress &progress,
                               const ArticleCompletion &complete)
{
    const QString section = QStringLiteral("FIELDSREFERENCES");
    const QString separator = config.value(section, QStringLiteral("fieldsseparator"));
    const QString decimalSeparator = config.value(section, QStringLiteral("decimalseparator"));
    const bool header = isYes(config.value(section, QStringLiteral("ignorefirstline")));
    reportStep(progress, 13);
    // The order must match keys[] below, since both index sources[]; a new field needs its place
    // in each and a larger array.
    enum Field { Label, Reference, Family, UserField, Manufacturer, Unit, Currency, Supply, Time, TimeKind, Price, Discount };
    static const char *const keys[] = {"label",    "reference",    "family",      "userfield",  "manufacturer",  "unit",
                                       "currency", "kindofsupply", "timeperunit", "kindoftime", "priceperunit", "discount"};
    FieldSource sources[12];
    int required = 0;
    for (int n = 0; n < 12; ++n) {
        sources[n] = fieldSource(config, section, QString::fromLatin1(keys[n]));
        // A constant counts as column 0 and asks nothing of the line. With columns 2, 5 and 3 in
        // use, each line needs at least 5 fields, which is what makes the fields.at() calls below
        // stay in range.
        required = std::max(required, sources[n].column);
    }
    const ValueTable manufacturers = valueTable(config, QStringLiteral("MANUFACTURER"));
    const ValueTable families = valueTable(config, QStringLiteral("FAMILY"));
    const ValueTable userFields = valueTable(config, QStringLiteral("USERFIELD"));
    reportStep(progress, 14);

    const ListFile file(path);
    FileProgress fileProgress(file.size(), progress);
    const db::Value dated(db::dateSerial(listDate.isValid() ? listDate : kDefaultListDate));
    const QStringList &lines = file.lines();
    for (qsizetype n = header ? 1 : 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        const int lineNumber = int(n) + 1;
        const QStringList fields = priceListFields(line, separator);
        if (fields.size() < required)
            tooFewFields(path, configName);
        const auto text = [&](int field) {
            const FieldSource &source = sources[field];
            return source.column > 0 ? fields.at(source.column - 1) : source.constant;
        };
        const auto textField = [&](int field, const char *name, int width) {
            const QString value = text(field);
            checkWidth(value, width, QString::fromLatin1(name), lineNumber);
            return value;
        };
        // A blank amount counts as 0, whether it comes from a column or a constant.
        const auto number = [&](int field) {
            const QString value = text(field);
            return value.trimmed().isEmpty() ? 0.0 : numberOf(value, decimalSeparator, lineNumber);
        };
        // Stricter than number: a blank constant gives 0, but a blank column goes on to
        // wholeNumberOf() and stops the run.
        const auto wholeNumber = [&](int field) -> qint64 {
            const QString value = text(field);
            if (sources[field].column == 0 && value.trimmed().isEmpty())
                return 0;
            return wholeNumberOf(value, lineNumber);
        };
        try {
            articles.addNew();
            articles.setValue(u"Description", textField(Label, "Description", 255));
            const QString reference = textField(Reference, "Reference", 50);
            articles.setValue(u"Reference", reference);
            articles.setValue(u"Familly", applied(families, textField(Family, "Familly", 20)));
            articles.setValue(u"UserDefinedField", applied(userFields, textField(UserField, "UserDefinedField", 20)));
            articles.setValue(u"Supplier", applied(manufacturers, textField(Manufacturer, "Supplier", 20)));
            articles.setValue(u"Unit", textField(Unit, "Unit", 10));
            articles.setValue(u"Currencies", textField(Currency, "Currencies", 3));
            articles.setValue(u"SupplyKind", wholeNumber(Supply));
            articles.setValue(u"WorkTime", number(Time));
            articles.setValue(u"KindOfWork", wholeNumber(TimeKind));
            articles.setValue(u"HardPrice", number(Price));
            articles.setValue(u"PriceOff", number(Discount));
            articles.setValue(u"BaseDate", dated);
            articles.setValue(u"AlterDate", dated);
            // Called once the fields are set and before update(), so it can read or replace them.
            // It receives the reference as the file gives it, and an exception from it cancels the
            // article like any other.
            if (complete)
                complete(articles, reference);
            articles.update();
        } catch (...) {
            // The exception may come when no edit is open, for instance from addNew() itself;
            // cancelling is done only when one is.
            if (articles.editMode() != db::EditMode::None)
                articles.cancelUpdate();
            throw;
        }
        fileProgress.read(line.size());
    }
    fileProgress.end();
    reportStep(progress, 15);
}

// Settles currency and divisor before opening the list, so that a missing divisor stops the pass
// with no article changed. Each line is then looked up through the reference index and, when
// found, edited in place.
void importPriceListPrices(db::Recordset &articles, const QString &path, const IniFile &config,
                           const QString &configName, const QDate &listDate, const PriceListProgress &progress)
{
    reportStep(progress, 16);
    const QString section = QStringLiteral("FIELDSPRICES");
    const QString separator = config.value(section, QStringLiteral("fieldsseparator"));
    const QString decimalSeparator = config.value(section, QStringLiteral("decimalseparator"));
    const bool header = isYes(config.value(section, QStringLiteral("ignorefirstline")));
    const FieldSource reference = fieldSource(config, section, QStringLiteral("reference"));
    const FieldSource price = fieldSource(config, section, QStringLiteral("priceperunit"));
    // Unlike in the references pass, neither field may be a constant: each line must bring its own
    // reference and price.
    if (reference.column == 0 || price.column == 0)
        stopRun(QStringLiteral("[%1] : les colonnes reference et priceperunit sont à donner (%2)").arg(section, configName));
    const int required = std::max(reference.column, price.column);
    QString currency = config.value(section, QStringLiteral("currency")).trimmed().toUpper();
    if (currency.size() != 3)
        currency.clear(); // the articles keep theirs
    int divisor = 0;
    const QString divisorText = config.value(section, QStringLiteral("dividepriceperunitper")).trimmed();
    // The 0 stands in for a line number, as this value comes from the configuration and not from
    // the list.
    if (!divisorText.isEmpty())
        divisor = int(wholeNumberOf(divisorText, 0));
    QString namedCurrency;
    int namedDivisor = 0;
    // Only the part after the last "/" is searched, so parentheses in a folder's name are not
    // taken for the currency group. Without a "/" the whole path is used.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A group in the file name replaces both configured values together. Its divisor wins even
    // when it was unreadable and became 0, so the configured one is no fallback there.
    if (priceListCurrency(fileName, namedCurrency, namedDivisor)) {
        currency = namedCurrency.size() == 3 ? namedCurrency : QString();
        divisor = namedDivisor;
    }
    reportStep(progress, 17);
    if (divisor == 0)
        stopRun(QStringLiteral("%1 : aucun diviseur des prix").arg(fileName));

    const ListFile file(path);
    reportStep(progress, 18);
    FileProgress fileProgress(file.size(), progress);
    const db::Value dated(db::dateSerial(listDate.isValid() ? listDate : kDefaultListDate));
    // seek() below searches the current index, so this must come before the loop.
    articles.setIndex(QStringLiteral("IndexOnReference"));
    const QStringList &lines = file.lines();
    for (qsizetype n = header ? 1 : 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        const int lineNumber = int(n) + 1;
        const QStringList fields = priceListFields(line, separator);
        if (fields.size() < required)
            tooFewFields(path, configName);
        const QString key = fields.at(reference.column - 1);
        // Counted before the lookup, so that lines passed over by the continue statements still
        // move the bar.
        fileProgress.read(line.size());
        // The seek stops at the first reference equal to or after the key, which may be another
        // article; the comparison below tells a real match from a mere neighbour.
        if (!articles.seek(db::SeekComparison::GreaterOrEqual, {db::Value(key)}))
            continue;
        const db::Value found = articles.value(u"Reference");
        if (found.isNull() || found.toString().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QString priceText = fields.at(price.column - 1);
        // An empty price stops the run rather than storing 0. Since the test follows the lookup, a
        // bad price on an unknown reference goes unnoticed.
        if (priceText.trimmed().isEmpty())
            stopRun(QStringLiteral("%1 : prix vide").arg(lineText(lineNumber)));
        // Converted before edit(), so a number that does not read leaves no edit open; the try
        // block has only the writes to guard.
        const double value = numberOf(priceText, decimalSeparator, lineNumber);
        articles.edit();
        try {
            if (!currency.isEmpty())
                articles.setValue(u"Currencies", currency);
            // The division is in floating point: with a divisor of 100, a listed 1250 is stored as
            // 12.5.
            articles.setValue(u"HardPrice", value / divisor);
            articles.setValue(u"BaseDate", dated);
            articles.setValue(u"AlterDate", dated);
            articles.update();
        } catch (...) {
            articles.cancelUpdate();
            throw;
        }
    }
    fileProgress.end();
    reportStep(progress, 19);
}

} // namespace kz
