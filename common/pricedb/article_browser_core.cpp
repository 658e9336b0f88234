#include "article_browser_core.h"

#include "article_attachments.h"
#include "common/databases/family_tree.h"

#include "common/databases/rights_and_discounts.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/db/database_files.h"
#include "platform/db/error.h"
#include "platform/db/page_cache.h"
#include "platform/db/text_compare.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace kz {

using db::Error;
using db::Params;
using db::SeekComparison;
using db::Value;

std::function<void()> ArticleBrowserCore::waitBeforeRetry = [] { WaitSeconds(1); };

namespace {

// Fields of Articles by number.
enum Field {
    kDescription = 0,
    kReference = 1,
    kFamilly = 2,
    kUserKey = 3,
    kSupplier = 4,
    kUnit = 5,
    kCurrencies = 6,
    kSupplyKind = 7,
    kWorkTime = 8,
    kKindOfWork = 9,
    kHardPrice = 10,
    kPriceOff = 11,
    kBaseDate = 12,
    kAlterDate = 13,
    kLastUser = 23,
    kField24 = 24, // SellingPriceForced, or BatiPrixPrice in a price library
    kField25 = 25, // DatabaseSourcePath (virtual), BatiPrixTime, CoeffMT
    kField26 = 26, // DatabaseSourceName (virtual), CoeffWF
    kComment = 27,  // extended databases, then Extended01 to Extended60
};

constexpr const char *kKeyFields[] = {"Description", "Reference", "Familly", "UserDefinedField", "Supplier"};
constexpr const char *kIndexNames[] = {"IndexOnDescription", "IndexOnReference", "IndexOnFamilly", "IndexOnUserDefinedKey",
                                       "IndexOnSupplier"};
// The key fields of each index, in the order of its key.
constexpr int kIndexKeyOrder[5][5] = {{0, 1, 4, 2, 3}, {1, 0, 4, 2, 3}, {2, 0, 1, 4, 3}, {3, 0, 1, 4, 2}, {4, 0, 1, 2, 3}};

constexpr double kMaxAmount = 99999999999999.0;
constexpr double kMinAmount = -9999999999999.0;

QString formatted(double value, int decimals)
{
    return browserNumberText(value, decimals);
}

// A number as a general cell shows it: its decimals, without trailing zeros.
QString generalNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return DotToDecimalSeparator(text == QLatin1String("-0") ? QStringLiteral("0") : text);
}

QString twoDigitNumber(const Value &value)
{
    const qint64 number = value.toLongLong();
    if (number >= 0 && number < 100) {
        const QChar digits[2] = {QLatin1Char(char('0' + number / 10)), QLatin1Char(char('0' + number % 10))};
        return QString(digits, 2);
    }
    return QString::number(number).rightJustified(2, QLatin1Char('0'));
}

bool isDatedName(const QString &path)
{
    const qsizetype open = path.indexOf(QLatin1Char('['));
    const qsizetype close = path.indexOf(QLatin1Char(']'));
    return open >= 0 && close == open + 5;
}

QString keyCondition()
{
    QStringList parts;
    for (const char *name : {"Description", "Reference", "Supplier", "Familly", "UserDefinedField"})
        parts << QStringLiteral("coalesce(%1, '') = ?").arg(QLatin1String(name));
    return parts.join(QStringLiteral(" AND "));
}

Params keyConditionParams(const ArticleKeyArray &keys)
{
    return {keys[kDescription], keys[kReference], keys[kSupplier], keys[kFamilly], keys[kUserKey]};
}

double clampAmount(double value)
{
    return std::clamp(value, 0.0, kMaxAmount);
}

} // namespace

PatternRange patternRange(const QString &pattern)
{
    PatternRange range;
    qsizetype end = 0;
    while (end < pattern.size() && !QStringLiteral("*?#[").contains(pattern.at(end)))
        ++end;
    range.lower = pattern.left(end);
    if (range.lower.isEmpty())
        return range;
    // Every text beginning with the literal start sorts below a start cut
    // after a plain letter or digit whose last character is the next one
    // ("017-" -> "018", "A9" -> "B"): letters compare without case and
    // accents only break ties, so no matching text reaches it.
    for (qsizetype k = range.lower.size(); k > 0; --k) {
        const QChar last = range.lower.at(k - 1);
        const char c = last.unicode() < 128 ? last.toLatin1() : 0;
        const bool letter = (c >= 'a' && c < 'z') || (c >= 'A' && c < 'Z');
        const bool digit = c >= '0' && c < '9';
        if (letter || digit) {
            range.upper = range.lower.left(k - 1) + QChar(c + 1);
            break;
        }
    }
    return range;
}

ArticleKeyArray ArticlePageRow::keys() const
{
    ArticleKeyArray keys;
    for (int field = 0; field < 5; ++field)
        keys[size_t(field)] = cells.value(field + 2);
    return keys;
}

QString articleIndexName(int index)
{
    return QString::fromLatin1(kIndexNames[std::clamp(index, 0, 4)]);
}

QString articleKeyFieldName(int field)
{
    return QString::fromLatin1(kKeyFields[std::clamp(field, 0, 4)]);
}

int sortHeadingMessage(int column, bool sorted)
{
    static constexpr int kPlain[] = {4441, 5720, 2768, 1456, 2756};
    static constexpr int kSorted[] = {4445, 5725, 2770, 1458, 2759};
    const int i = std::clamp(column - 2, 0, 4);
    return sorted ? kSorted[i] : kPlain[i];
}

int sortButtonMessage(int index)
{
    static constexpr int kMessages[] = {4441, 5720, 2768, 1454, 2756};
    return kMessages[std::clamp(index, 0, 4)];
}

int noMatchMessage(int index)
{
    static constexpr int kMessages[] = {5390, 5393, 5392, 5389, 5391};
    return kMessages[std::clamp(index, 0, 4)];
}

CellRule cellRuleFor(const QString &rights, bool virtualDatabase, int column)
{
    const QString right = rights.trimmed().toUpper();
    if (right == QLatin1String("RO"))
        return {false, msg(6918), msg(2279)};
    if (right == QLatin1String("RWEP")) {
        if (virtualDatabase) {
            if (column == 12 || column == 13 || column == 15 || column == 16)
                return {};
            return {false, msg(6896) + QStringLiteral("\r\r") + msg(1917), msg(2279)};
        }
        if (column == 10 || column == 12 || column == 13)
            return {};
        return {false, msg(6897), msg(2280)};
    }
    if (virtualDatabase && !(column == 2 || column == 10 || column == 12 || column == 13 || column == 14 || column == 15
                             || column == 16))
        return {false, msg(1916), msg(2279)};
    return {};
}

bool columnShadedFor(const QString &rights, bool virtualDatabase, int column, bool extended)
{
    const QString right = rights.trimmed().toUpper();
    if (extended && column >= 27 && column <= kExtendedGridColumns && !virtualDatabase)
        return right == QLatin1String("RO") || right == QLatin1String("RWEP");
    if (right == QLatin1String("RO"))
        return column >= 2 && column <= 16;
    if (right == QLatin1String("RWEP")) {
        if (virtualDatabase)
            return (column >= 2 && column <= 11) || column == 14;
        return (column >= 2 && column <= 9) || column == 11 || (column >= 14 && column <= 16);
    }
    return virtualDatabase && ((column >= 2 && column <= 9) || column == 11);
}

QString defaultExtendedColumnName(int column)
{
    return QStringLiteral("Numeric Field %1").arg(column - 27, 2, 10, QLatin1Char('0'));
}


// --- The database ---------------------------------------------------------------------------

bool ArticleBrowserCore::open(const QString &path, int folderNumber)
{
    close();
    // The write confirmation is asked once per window and database.
    if (path.trimmed() != m_path)
        m_writeConfirmed = false;
    m_path = path.trimmed(); // as the file system spells it
    m_folderNumber = std::clamp(folderNumber, 1, 10);
    m_notWritable = false;
    m_connectionLost = false;
    m_pattern.clear();
    m_page.clear();
    m_pageReadAt.reset();
    db::Workspace &workspace = m_workspace;
    int failures = 0;
    bool readOnly = false;
    m_countUpTo.reset(); // counted again for the database opened
    for (;;) {
        try {
            if (!m_database.isOpen())
                m_database = workspace.openDatabase(path.trimmed(), {false, readOnly, {}});
            // Paging reads most pages of the list once.
            db::keepFewPagesInMemory(m_database);
            m_recordset = m_database.openTable(QStringLiteral("Articles"));
            break;
        } catch (const Error &error) {
            if (!m_database.isOpen() && error.number() == 3051 && !readOnly) {
                // Held exclusively elsewhere or not writable: read it only.
                readOnly = true;
                m_notWritable = true;
                continue;
            }
            if (++failures >= 4) {
                showMessage(msg(3781) + QLatin1Char('\r') + msg(2569), MessageIcon::Exclamation);
                close();
                return false;
            }
            if (waitBeforeRetry)
                waitBeforeRetry();
        }
    }

    const db::TableDef table = m_database.tableDef(QStringLiteral("Articles"));
    m_fieldCount = int(table.fields.size());
    m_currencyText = m_fieldCount > kCurrencies && table.fields[kCurrencies].type == db::FieldType::Text;
    m_virtual = path.trimmed().toUpper().endsWith(QLatin1String(".VDB"));
    m_extended = !m_virtual && m_fieldCount == 100;
    m_priceLibrary = !m_virtual && !m_extended && m_fieldCount > 25;
    m_forcedPrice = (m_virtual && m_fieldCount > 24) || m_extended || (!m_virtual && m_fieldCount == 25);
    m_datedDownload = false;
    m_webDatabase = false;
    m_discountCode = m_supplierTree = m_discountBaseOpen = false;
    m_codeFab.clear();
    m_extendedNames.clear();
    m_extendedOptions.clear();
    if (m_extended)
        readExtendedFields();
    if (!m_virtual && isDatedName(path) && !openDownloadedDatabase(path)) {
        close();
        return false;
    }
    m_treeTable = m_database.hasTable(QStringLiteral("TreeTable"));
    m_rights = GetUserRights(FolderOfPath(path.trimmed()),
                             m_virtual ? QStringLiteral("VIRTUAL") : QStringLiteral("ARTICLES"));
    return true;
}

void ArticleBrowserCore::dropConnection()
{
    try {
        m_recordset.close();
    } catch (const Error &) {
    }
    try {
        m_database.close();
    } catch (const Error &) {
    }
    m_recordset = {};
    m_database = {};
    m_countUpTo.reset();
    m_pageReadAt.reset();
    m_rowToFollow.reset();
}

void ArticleBrowserCore::close()
{
    closeDiscountDatabase();
    dropConnection();
}

void ArticleBrowserCore::disconnect()
{
    settleFollowedRow();
    try {
        if (m_recordset.isOpen() && !m_recordset.eof() && !m_recordset.bof())
            m_pendingBookmark = m_recordset.bookmark();
    } catch (const Error &) {
    }
    close();
}

void ArticleBrowserCore::setPattern(const QString &pattern, int field)
{
    m_pattern = pattern.trimmed().left(255);
    m_patternField = std::clamp(field, 0, 4);
}

// --- Transfer buffer ---------------------------------------------------------------------------

// A field as the buffer holds it: a number as a number, anything else as text.
QString transferValue(const Value &value)
{
    if (value.isNull())
        return {};
    return value.isNumber() ? transferNumber(value.toDouble()) : value.toString();
}

// A date as its serial number; 0 when the field holds none.
QString transferDate(const Value &value)
{
    if (value.isNull())
        return transferNumber(0);
    if (value.isNumber())
        return transferNumber(value.toDouble());
    const QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODate);
    return transferNumber(moment.isValid() ? db::dateSerial(moment) : 0);
}

void ArticleBrowserCore::extendedTransferLines(TransferRecord &record) const
{
    kz::extendedTransferLines(record, m_recordset, {m_extendedNames, m_extendedOptions});
}

void ArticleBrowserCore::priceTransferRecord(TransferRecord &record, const TransferPricing &pricing,
                                             bool *sheetUnreadable)
{
    const ArticlePrice price =
        priceArticleRecord(record, m_recordset, pricing, m_discountBaseOpen ? &m_discounts : nullptr, m_codeFab);
    if (price.sheetUnreadable && sheetUnreadable)
        *sheetUnreadable = true;
}

QList<TransferRecord> ArticleBrowserCore::transferRecords(int currentRow, int &unreachable,
                                                         const TransferPricing &pricing, bool *sheetUnreadable)
{
    unreachable = 0;
    int attachmentCounter = 0;
    if (sheetUnreadable)
        *sheetUnreadable = false;
    QList<std::pair<QString, QString>> entries; // bookmark, quantity
    for (int i = 0; i < kArticleSelectionSize && !m_selection.bookmarkAt(i).isEmpty(); ++i) {
        QString quantity = m_selection.at(i).quantity.trimmed();
        if (quantity.isEmpty() || quantity == DecimalSeparator) {
            quantity = QStringLiteral("1");
            m_selection.setQuantity(i, quantity);
        }
        entries.append({m_selection.bookmarkAt(i), quantity});
    }
    if (entries.isEmpty() && positionOnRow(currentRow))
        entries.append({m_recordset.bookmark(), QStringLiteral("1")});
    QList<TransferRecord> records;
    for (const auto &[bookmark, quantity] : entries) {
        TransferRecord record;
        try {
            m_recordset.setBookmark(bookmark);
            (void)m_recordset.value(0);
            for (int field = kDescription; field <= kPriceOff; ++field)
                record[size_t(field)] = field <= kUnit ? fieldText(field) : transferValue(m_recordset.value(field));
            record[kTransferBaseDate] = transferDate(m_recordset.value(kBaseDate));
            record[kTransferAlterDate] = transferDate(m_recordset.value(kAlterDate));
            if (!m_priceLibrary)
                priceTransferRecord(record, pricing, sheetUnreadable);
            if (m_extended)
                extendedTransferLines(record);
            if (!m_priceLibrary && !m_virtual) {
                if (pricing.attachTexts)
                    record[kTransferTextFile] = dumpArticleAttachment(m_recordset, false, attachmentCounter,
                                                                      QStringLiteral("KZDumpBlob"), 3471);
                if (pricing.attachSheets)
                    record[kTransferSheetFile] = dumpArticleAttachment(m_recordset, true, attachmentCounter,
                                                                       QStringLiteral("KZDumpBlobSheet"), 7233);
            }
            record[kTransferQuantity] = transferNumber(ValueOfLocalNumber(quantity));
            record[kTransferForcedPrice] =
                m_forcedPrice && kField24 < m_fieldCount ? transferValue(m_recordset.value(kField24)) : QStringLiteral("0");
        } catch (const Error &) {
            ++unreachable;
            record = emptyTransferRecord();
        }
        records << record;
    }
    return records;
}

// --- Recordset and page ---------------------------------------------------------------------

QString ArticleBrowserCore::fieldText(int field) const
{
    try {
        const Value value = m_recordset.value(field);
        return value.isNull() ? QString() : value.toString();
    } catch (const Error &) {
        return {};
    }
}

db::Value ArticleBrowserCore::currentValue(int field) const
{
    try {
        if (m_recordset.isOpen() && !m_recordset.eof() && !m_recordset.bof() && field < m_fieldCount)
            return m_recordset.value(field);
    } catch (const Error &) {
    }
    return {};
}

QString ArticleBrowserCore::sortFieldText() const
{
    return fieldText(m_activeIndex);
}

const int *articleIndexKeyOrder(int index)
{
    return kIndexKeyOrder[std::clamp(index, 0, 4)];
}

bool ArticleBrowserCore::seekKeys(const ArticleKeyArray &keys, SeekComparison comparison)
{
    if (m_recordset.index().compare(articleIndexName(m_activeIndex), Qt::CaseInsensitive) != 0)
        m_recordset.setIndex(articleIndexName(m_activeIndex));
    Params key;
    for (int field : kIndexKeyOrder[m_activeIndex])
        key << keys[size_t(field)];
    return m_recordset.seek(comparison, key);
}

bool ArticleBrowserCore::findKeys(const ArticleKeyArray &keys)
{
    if (isTable())
        return seekKeys(keys, SeekComparison::GreaterOrEqual);
    return m_recordset.findFirst(keyCondition(), keyConditionParams(keys));
}

bool ArticleBrowserCore::seekSortKey(const QString &key, bool orBefore)
{
    if (!isTable())
        return m_recordset.findFirst(QStringLiteral("coalesce(%1, '') >= ?").arg(articleKeyFieldName(m_activeIndex)),
                                     {key});
    ArticleKeyArray keys;
    keys[size_t(m_activeIndex)] = key;
    return seekKeys(keys, SeekComparison::GreaterOrEqual) || (orBefore && seekKeys(keys, SeekComparison::LessOrEqual));
}

void ArticleBrowserCore::openTableRecordset(const ArticleKeyArray &keys, bool &failed)
{
    try {
        if (!isTable())
            m_recordset = m_database.openTable(QStringLiteral("Articles"));
        if (!seekKeys(keys, SeekComparison::GreaterOrEqual))
            failed = true;
    } catch (const Error &) {
        failed = true;
    }
}

bool ArticleBrowserCore::openRecordsetForPattern(const ArticleKeyArray &keys, bool &failed)
{
    const QString field = articleKeyFieldName(m_patternField);
    // The pattern's literal start bounds the search on the field's index.
    const PatternRange range = patternRange(m_pattern);
    QString condition = db::jetLikeCondition(field);
    Params params{m_pattern};
    if (!range.lower.isEmpty()) {
        condition = QStringLiteral("%1 >= ? AND ").arg(field) + condition;
        params.prepend(range.lower);
        if (!range.upper.isEmpty()) {
            condition = QStringLiteral("%1 < ? AND ").arg(field) + condition;
            params.prepend(range.upper);
        }
    }
    const QString sql =
        QStringLiteral("SELECT * FROM Articles WHERE %1 ORDER BY %2").arg(condition, articleKeyFieldName(m_activeIndex));
    db::Recordset filtered;
    try {
        filtered = m_database.openRecordset(sql, params, db::RecordsetType::Dynaset);
    } catch (const Error &) {
        // The previous recordset stays and is shown from its first article.
        failed = true;
        return true;
    }
    if (filtered.eof() && filtered.bof()) {
        showMessage(msg(1145) + QLatin1Char(' ') + m_pattern + QLatin1Char(' ') + msg(noMatchMessage(m_activeIndex)),
                    MessageIcon::Exclamation, msg(5239));
        m_pattern.clear();
        return false;
    }
    m_recordset = filtered;
    try {
        if (!findKeys(keys))
            failed = true;
    } catch (const Error &) {
        failed = true;
    }
    return true;
}

QString browserNumberText(double value, int decimals)
{
    // A value whose shortest writing that reads back as the same double has
    // no more decimals than asked needs no rounding: that writing, padded
    // with zeros, is the rounded text. Below 1e9 a double lies within 1e-7 of
    // its shortest writing, so no other text of `decimals` decimals (6 at
    // most) is nearer. The rest (a tie to round, a long fraction) is rounded
    // as before.
    if (value == 0)
        value = 0; // -0 shows as 0
    if (decimals >= 0 && decimals <= 6 && std::fabs(value) < 1e9) {
        // Most values are a whole number of their last decimal: scaled up,
        // that whole number divided back gives the value, so its text of
        // `decimals` decimals reads back as the value and is that writing.
        static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
        const double units = std::nearbyint(value * kScale[decimals]);
        if (units / kScale[decimals] == value) {
            const bool negative = units < 0;
            quint64 rest = quint64(std::fabs(units));
            char digits[24]; // the digits from the last one
            int count = 0;
            do {
                digits[count++] = char('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            while (count <= decimals)
                digits[count++] = '0';
            const int whole = count - decimals;
            const qsizetype separator = decimals > 0 ? DecimalSeparator.size() : 0;
            QString text((negative ? 1 : 0) + whole + separator + decimals, Qt::Uninitialized);
            QChar *out = text.data();
            if (negative)
                *out++ = QLatin1Char('-');
            for (int i = count - 1; i >= decimals; --i)
                *out++ = QLatin1Char(digits[i]);
            if (decimals > 0) {
                for (QChar c : std::as_const(DecimalSeparator))
                    *out++ = c;
                for (int i = decimals - 1; i >= 0; --i)
                    *out++ = QLatin1Char(digits[i]);
            }
            return text;
        }
        char digits[40];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (error == std::errc()) {
            const char *dot = std::find(digits, end, '.');
            const int fraction = dot == end ? 0 : int(end - dot - 1);
            if (fraction <= decimals) {
                // Written in place into a text of its final length: one allocation.
                const qsizetype whole = dot - digits;
                const qsizetype separator = decimals > 0 ? DecimalSeparator.size() : 0;
                QString text(whole + separator + decimals, Qt::Uninitialized);
                QChar *out = text.data();
                for (qsizetype i = 0; i < whole; ++i)
                    *out++ = QLatin1Char(digits[i]);
                if (decimals > 0) {
                    for (QChar c : std::as_const(DecimalSeparator))
                        *out++ = c;
                    for (int i = 0; i < fraction; ++i)
                        *out++ = QLatin1Char(dot[1 + i]);
                    for (int i = fraction; i < decimals; ++i)
                        *out++ = QLatin1Char('0');
                }
                return text;
            }
        }
    }
    return DotToDecimalSeparator(QString::number(value, 'f', decimals));
}

int ArticleBrowserCore::sizeColumns(const ArticleKeyArray &keys, bool goFirst)
{
    if (!isOpen())
        return 1;
    bool failed = false;
    if (!m_pattern.trimmed().isEmpty()) {
        if (!openRecordsetForPattern(keys, failed))
            openTableRecordset(keys, failed);
    } else {
        openTableRecordset(keys, failed);
    }
    try {
        if (!m_recordset.eof() && !m_recordset.bof())
            (void)m_recordset.value(0);
        else
            failed = true;
    } catch (const Error &) {
        failed = true;
    }
    if (goFirst || failed) {
        try {
            m_recordset.moveFirst();
        } catch (const Error &) {
        }
    }
    fillPage();
    if (goFirst)
        return 1;
    const int row = rowOf(keys);
    return row > 0 ? row : 1;
}

ArticlePageRow ArticleBrowserCore::readRow()
{
    ArticlePageRow row;
    row.cells = QStringList(gridColumns() + 1);
    row.bookmark = m_recordset.bookmark();
    // Each field is read from the recordset once, for its cell and for the
    // values the row keeps; a field that cannot be read is asked again, and
    // fails as it did. The slots are the core's, kept from row to row.
    const size_t fieldCount = size_t(std::max(0, m_fieldCount));
    m_rowValues.resize(fieldCount);
    m_rowValueRead.assign(fieldCount, 0);
    // A table that ends before a field (a damaged or foreign database) has
    // nothing in it: its cell stays empty below.
    static const Value outside;
    const auto valueOf = [&](int field) -> const Value & {
        if (field < 0 || size_t(field) >= fieldCount)
            return outside;
        Value &slot = m_rowValues[size_t(field)];
        if (!m_rowValueRead[size_t(field)]) {
            slot = m_recordset.value(field);
            m_rowValueRead[size_t(field)] = 1;
        }
        return slot;
    };
    const auto textOf = [&](int field) {
        try {
            const Value &value = valueOf(field);
            return value.isNull() ? QString() : value.toString();
        } catch (const Error &) {
            return QString();
        }
    };
    for (int field = 0; field <= kSupplier; ++field)
        row.cells[field + 2] = QuotesToApostrophes(textOf(field));
    row.cells[7] = textOf(kUnit);
    const auto number = [&](int field) {
        try {
            return valueOf(field).toDouble();
        } catch (const Error &) {
            return 0.0;
        }
    };
    row.cells[8] = formatted(number(kHardPrice), 3);
    row.cells[9] = m_currencyText ? textOf(kCurrencies) : twoDigitNumber(valueOf(kCurrencies));
    row.cells[10] = twoDigitNumber(valueOf(kSupplyKind));
    row.cells[11] = formatted(number(kPriceOff), 2);
    row.cells[12] = formatted(number(kWorkTime), 4);
    row.cells[13] = twoDigitNumber(valueOf(kKindOfWork));
    if (m_forcedPrice && m_fieldCount > kField24)
        row.cells[14] = formatted(number(kField24), 3);
    if (m_virtual && m_fieldCount > kField26) {
        row.cells[15] = twoDigitNumber(valueOf(kField25));
        row.cells[16] = textOf(kField26);
    } else if (m_priceLibrary && m_fieldCount > kField25) {
        row.cells[15] = formatted(number(kField24), 3);
        row.cells[16] = formatted(number(kField25), 4);
    }
    if (m_extended && m_displayMode == 1 && m_fieldCount > kExtendedGridColumns) {
        // Edit mode shows the coefficients, the comment and the numeric fields.
        row.cells[25] = formatted(number(kField25), 4);
        row.cells[26] = formatted(number(kField26), 4);
        row.cells[27] = textOf(kComment);
        for (int field = kFirstExtendedColumn; field <= kExtendedGridColumns; ++field)
            row.cells[field] = generalNumber(number(field));
    }
    const auto panelValue = [&](int field) -> Value {
        if (field >= m_fieldCount)
            return {};
        try {
            return valueOf(field);
        } catch (const Error &) {
            return {};
        }
    };
    // Only the columns of the common fields can lack theirs: the others are
    // shown only when the table holds them.
    if (m_fieldCount <= kPriceOff)
        for (int column = 2; column <= gridColumns(); ++column)
            if (fieldOfColumn(column) >= m_fieldCount)
                row.cells[column].clear();
    row.priceDate = panelValue(kBaseDate);
    row.changeDate = panelValue(kAlterDate);
    row.lastUser = panelValue(kLastUser);
    const QString quantity = m_selection.quantityOf(row.bookmark);
    row.cells[1] = quantity;
    row.read = QList<Value>(m_fieldCount);
    for (int column = 2; column <= gridColumns(); ++column) {
        // A database whose table lacks fields a column shows (a damaged or
        // foreign one) has nothing read for them.
        const int field = fieldOfColumn(column);
        if (field < 0 || field >= m_fieldCount)
            continue;
        try {
            row.read[field] = valueOf(field);
        } catch (const Error &) {
        }
    }
    return row;
}

int ArticleBrowserCore::fillPage(int markAt, QString *marked)
{
    // The page as it was read: its rows are taken again as they are while
    // nothing was written since, by this connection or another.
    const QList<ArticlePageRow> earlier = m_page;
    const std::optional<PageRead> earlierRead = m_pageReadAt;
    m_page.clear();
    m_pageReadAt.reset();
    if (!m_recordset.isOpen())
        return 0;
    if (!m_pendingBookmark.isEmpty()) {
        try {
            m_recordset.setBookmark(m_pendingBookmark);
        } catch (const Error &) {
            try {
                m_recordset.moveFirst();
            } catch (const Error &) {
            }
        }
        m_pendingBookmark.clear();
    }
    const bool table = isTable();
    std::optional<quint64> othersVersion;
    if (table) {
        try {
            othersVersion = m_database.othersWriteVersion();
        } catch (const Error &) {
        }
    }
    // The earlier rows are taken in a run, from the one the page starts
    // with; the page's last row is always read (the recordset stays on it
    // with its fields read).
    bool takeEarlier = table && othersVersion && earlierRead && earlierRead->othersVersion == othersVersion
                       && earlierRead->generation == m_database.writeGeneration()
                       && earlierRead->displayMode == m_displayMode && !earlier.isEmpty();
    qsizetype nextEarlier = -1;
    int read = 0;
    bool passedOver = true;
    try {
        while (!m_recordset.eof() && !m_recordset.bof()) {
            if (marked && read == markAt)
                *marked = m_recordset.bookmark();
            ++read;
            std::optional<ArticlePageRow> taken;
            if (takeEarlier && m_page.size() < kArticlePageRows - 1) {
                const QString bookmark = m_recordset.bookmark();
                if (nextEarlier < 0) {
                    for (qsizetype i = 0; i < earlier.size() && nextEarlier < 0; ++i)
                        if (earlier[i].bookmark == bookmark)
                            nextEarlier = i;
                }
                if (nextEarlier >= 0 && nextEarlier < earlier.size() && earlier[nextEarlier].bookmark == bookmark) {
                    taken = earlier[nextEarlier++];
                    taken->cells[1] = m_selection.quantityOf(bookmark);
                } else {
                    takeEarlier = false;
                }
            }
            ArticlePageRow row = taken ? std::move(*taken) : readRow();
            bool empty = true;
            for (int column = 2; column <= 6; ++column)
                empty = empty && row.cells[column].isEmpty();
            if (!empty) {
                row.followsRowAbove = !passedOver;
                passedOver = false;
                m_page << std::move(row);
                if (m_page.size() >= kArticlePageRows)
                    break;
            } else {
                passedOver = true;
            }
            m_recordset.moveNext();
        }
    } catch (const Error &) {
        // A page that cannot be read further shows what was read.
    }
    if (table)
        m_pageReadAt = PageRead{m_database.writeGeneration(), othersVersion, m_displayMode};
    return read;
}

bool ArticleBrowserCore::rowAsRead(int row) const
{
    return m_pageReadAt && m_pageReadAt->generation == m_database.writeGeneration() && m_pendingBookmark.isEmpty() && row >= 1
           && row <= m_page.size() && !m_page[row - 1].bookmark.isEmpty();
}

int ArticleBrowserCore::rowOf(const ArticleKeyArray &keys) const
{
    ArticleKeyArray shown = keys;
    for (QString &key : shown)
        key = QuotesToApostrophes(key);
    for (int i = 0; i < m_page.size(); ++i)
        if (m_page[i].keys() == shown)
            return i + 1;
    return 0;
}

bool ArticleBrowserCore::followRow(int row)
{
    if (!rowAsRead(row))
        return positionOnRow(row);
    m_rowToFollow = RowToFollow{m_page[row - 1].bookmark, recordsetPlace()};
    return true;
}

QString ArticleBrowserCore::recordsetPlace() const
{
    try {
        if (!m_recordset.isOpen())
            return {};
        if (m_recordset.eof() || m_recordset.bof())
            return m_recordset.eof() ? QStringLiteral("eof") : QStringLiteral("bof");
        return m_recordset.bookmark();
    } catch (const Error &) {
        return {};
    }
}

void ArticleBrowserCore::settleFollowedRow()
{
    if (!m_rowToFollow)
        return;
    const RowToFollow follow = *std::exchange(m_rowToFollow, std::nullopt);
    // Moved since by something else: that place stands, as it would have.
    if (recordsetPlace() != follow.from)
        return;
    try {
        m_recordset.setBookmark(follow.bookmark);
    } catch (const Error &error) {
        if (error.number() == db::engine::kNetworkError)
            m_connectionLost = true;
    }
}

bool ArticleBrowserCore::positionOnRow(int row)
{
    m_rowToFollow.reset();
    if (row < 1 || row > m_page.size() || m_page[row - 1].bookmark.isEmpty())
        return false;
    try {
        m_recordset.setBookmark(m_page[row - 1].bookmark);
        return !m_recordset.eof() && !m_recordset.bof();
    } catch (const Error &error) {
        if (error.number() == db::engine::kNetworkError)
            m_connectionLost = true;
        return false;
    }
}

void ArticleBrowserCore::startPageAt(const QString &bookmark, int backwards)
{
    m_recordset.setBookmark(bookmark);
    for (int i = 0; i < backwards; ++i) {
        m_recordset.movePrevious();
        if (m_recordset.bof()) {
            m_recordset.moveFirst();
            break;
        }
    }
}

int ArticleBrowserCore::repage(PageKey key, int currentRow, int screenful)
{
    if (m_page.isEmpty())
        return 0;
    const int step = key == PageKey::Up || key == PageKey::Down ? 1 : std::max(1, screenful);
    const bool down = key == PageKey::Down || key == PageKey::PageDown;
    try {
        // The article the key moves to, counted from the current row.
        const int from = std::clamp(currentRow, 1, int(m_page.size()));
        if (down && step <= kArticlePageRows / 2 && m_pendingBookmark.isEmpty())
            return repageForward(from, step);
        m_recordset.setBookmark(m_page[from - 1].bookmark);
        int moved = 0;
        for (; moved < step; ++moved) {
            if (down)
                m_recordset.moveNext();
            else
                m_recordset.movePrevious();
            if (m_recordset.eof() || m_recordset.bof())
                break;
        }
        if (moved == 0) {
            return 0;
        }
        if (m_recordset.eof())
            m_recordset.moveLast();
        if (m_recordset.bof())
            m_recordset.moveFirst();
        const QString target = m_recordset.bookmark();
        // The new page starts 25 articles before it, or holds the last 50
        // when no more than 50 articles follow that start: the page is read
        // from the start, and again from the end when the end came first.
        startPageAt(target, kArticlePageRows / 2);
        const bool pending = !m_pendingBookmark.isEmpty();
        if (fillPage() <= kArticlePageRows && m_recordset.eof() && !pending) {
            fillLastPage();
        }
        return pageRowOf(target);
    } catch (const Error &) {
        return 0;
    }
}

int ArticleBrowserCore::repageForward(int from, int step)
{
    // The page the key leads to starts 25 articles before the article it
    // reaches, which lies `step` articles after the current one: it is read
    // from there at once, and that article is met on the way (or the end).
    const int half = kArticlePageRows / 2;
    const QList<ArticlePageRow> before = m_page;
    const std::optional<PageRead> beforeReadAt = m_pageReadAt;
    QString target;
    int back = 0;
    int read = -1;
    // The start is on the page already when the rows between it and the
    // current one were read one after the other: the page is read from
    // there, and kept when the current article is met where it was.
    const int start = from - (half - step);
    bool onPage = start >= 1 && !before[start - 1].bookmark.isEmpty();
    for (int row = start + 1; onPage && row <= from; ++row)
        onPage = before[row - 1].followsRowAbove;
    if (onPage) {
        back = half - step;
        try {
            m_recordset.setBookmark(before[start - 1].bookmark);
            read = fillPage(back + step, &target);
        } catch (const Error &) {
            read = -1;
        }
        bool met = read >= 0 && m_page.size() > back && m_page[back].bookmark == before[from - 1].bookmark;
        for (int row = 1; met && row <= back; ++row)
            met = m_page[row].followsRowAbove;
        if (!met)
            read = -1;
    }
    if (read < 0) {
        m_page = before;
        m_pageReadAt = beforeReadAt;
        target.clear();
        m_recordset.setBookmark(m_page[from - 1].bookmark);
        back = 0;
        for (; back < half - step; ++back) {
            m_recordset.movePrevious();
            if (m_recordset.bof()) {
                m_recordset.moveFirst();
                break;
            }
        }
        read = fillPage(back + step, &target);
    }
    const bool end = m_recordset.eof();
    if (target.isEmpty()) {
        if (!end || read <= back + 1) {
            // No article after the current one: the page stays.
            m_page = before;
            m_pageReadAt = beforeReadAt;
            return 0;
        }
        // The end came first: the key reaches the last article.
        m_recordset.moveLast();
        target = m_recordset.bookmark();
    }
    if (read <= kArticlePageRows && end) {
        // No more than 50 articles from the start: the page holds the last 50.
        fillLastPage();
    }
    return pageRowOf(target);
}

int ArticleBrowserCore::search(const QString &typed)
{
    const QString text = typed.trimmed();
    if (!m_recordset.isOpen())
        return 1;
    const int length = int(text.size());
    const auto startsWithText = [&](const QString &key) {
        return db::compareText(key.left(length), text) == 0;
    };
    // The current row: the first of the page that begins with the text.
    const auto firstMatchingRow = [&] {
        const int sortColumn = m_activeIndex + 2;
        for (int i = 0; i < m_page.size(); ++i)
            if (startsWithText(m_page[i].cells[sortColumn].trimmed()))
                return i + 1;
        return 1;
    };
    try {
        if (text.isEmpty()) {
            m_recordset.moveFirst();
            fillPage();
            return 1;
        }
        // A text of ASCII characters is begun by no key sorting before it,
        // and every key after it begins at or after it: when the first
        // article at or after it begins with it, neither the first nor the
        // last article can send the search to an end of the list, and the
        // page starts there.
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii && seekSortKey(text, false) && startsWithText(sortFieldText())) {
            fillPage();
            return firstMatchingRow();
        }
        m_recordset.moveFirst();
        if (m_recordset.eof()) {
            fillPage();
            return 1;
        }
        const QString firstKey = sortFieldText();
        m_recordset.moveLast();
        const QString lastKey = sortFieldText();
        if (db::compareText(text, firstKey.left(length)) < 0) {
            m_recordset.moveFirst();
            fillPage();
            return 1;
        }
        if (db::compareText(text, lastKey.left(length)) > 0) {
            startPageAt(m_recordset.bookmark(), 24);
            fillPage();
            return std::max(1, int(m_page.size()));
        }
        if (!seekSortKey(text)) {
            m_recordset.moveFirst();
        } else if (!startsWithText(sortFieldText())) {
            // Look around the found article for one that begins with the text.
            const QString foundAt = m_recordset.bookmark();
            bool matched = false;
            for (int i = 0; i < 24 && !matched; ++i) {
                m_recordset.movePrevious();
                if (m_recordset.bof())
                    break;
                matched = startsWithText(sortFieldText());
            }
            if (!matched) {
                m_recordset.setBookmark(foundAt);
                for (int i = 0; i < 24 && !matched; ++i) {
                    m_recordset.moveNext();
                    if (m_recordset.eof())
                        break;
                    matched = startsWithText(sortFieldText());
                }
            }
            if (!matched)
                m_recordset.setBookmark(foundAt);
        }
        fillPage();
    } catch (const Error &) {
        try {
            m_recordset.moveFirst();
            fillPage();
        } catch (const Error &) {
        }
    }
    return firstMatchingRow();
}

int ArticleBrowserCore::recordCount()
{
    try {
        return m_recordset.isOpen() ? m_recordset.recordCount() : 0;
    } catch (const Error &) {
        return 0;
    }
}

int ArticleBrowserCore::recordCountUpTo(int most)
{
    if (!isTable())
        return std::min(recordCount(), most);
    try {
        const quint64 generation = m_database.writeGeneration();
        if (m_countUpTo && m_countUpTo->generation == generation && m_countUpTo->most == most)
            return m_countUpTo->count;
        // Whether an article stands at the limit's place: the walk there only
        // steps over the articles before it, where a count of them would take
        // each one; a table holding fewer is counted (and kept within the
        // limit should another user add articles meanwhile).
        int count = 0;
        if (most > 0) {
            const int atLimit = m_database.readRows(QStringLiteral("SELECT 1 FROM Articles LIMIT 1 OFFSET %1").arg(most - 1),
                                                    {}, [](const db::RowValues &) {});
            if (atLimit > 0)
                count = most;
            else
                m_database.readRows(QStringLiteral("SELECT count(*) FROM Articles"), {},
                                    [&count](const db::RowValues &row) { count = row.value(0).toInt(); });
            count = std::min(count, most);
        }
        m_countUpTo = CountUpTo{generation, most, count};
        return count;
    } catch (const Error &) {
        return 0;
    }
}

double ArticleBrowserCore::currentPercent()
{
    try {
        return m_recordset.percentPosition();
    } catch (const Error &) {
        return 0;
    }
}

QString ArticleBrowserCore::keyAtPercent(double percent)
{
    settleFollowedRow();
    try {
        const QString kept = m_recordset.bookmark();
        m_recordset.setPercentPosition(std::clamp(percent, 0.0, 100.0));
        const QString key = sortFieldText();
        m_recordset.setBookmark(kept);
        return key;
    } catch (const Error &) {
        return {};
    }
}

int ArticleBrowserCore::goToPercent(double percent)
{
    try {
        m_recordset.setPercentPosition(std::clamp(percent, 0.0, 100.0));
        if (m_recordset.eof())
            m_recordset.moveLast();
        const QString target = m_recordset.bookmark();
        startPageAt(target, 24);
        fillPage();
        return pageRowOf(target);
    } catch (const Error &) {
    }
    return 1;
}

// --- The family tree and the lock ----------------------------------------------------------

QString ArticleBrowserCore::folderRights() const
{
    return GetUserRights(FolderOfPath(m_path), QStringLiteral("ARTICLES"));
}

bool ArticleBrowserCore::CreateTreeTable()
{
    if (showMessage(msg(3787) + QStringLiteral("\n\n") + msg(2106), MessageIcon::Question, msg(5236),
                    MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return false;
    if (folderRights() != QLatin1String("RW")) {
        showMessage(msg(3281), MessageIcon::Exclamation, msg(2248));
        return false;
    }
    try {
        createTreeTable(m_database);
    } catch (const Error &) {
        showMessage(msg(3281), MessageIcon::Exclamation, msg(2248));
        return false;
    }
    m_treeTable = true;
    return true;
}

bool ArticleBrowserCore::IsBaseLocked()
{
    try {
        if (!m_database.hasTable(QStringLiteral("SettingsTable")))
            return false;
        db::Recordset settings = m_database.openTable(QStringLiteral("SettingsTable"));
        return !settings.eof() && settings.value(QStringLiteral("BaseLocked")).toInt() == 1;
    } catch (const Error &) {
        return false;
    }
}

bool ArticleBrowserCore::SetBaseLock(bool lock)
{
    if (folderRights() != QLatin1String("RW")) {
        showMessage(msg(3281), MessageIcon::Exclamation, msg(2248));
        return !lock;
    }
    const QString question = msg(lock ? 3402 : 3426);
    if (showMessage(question, MessageIcon::Question, msg(lock ? 3403 : 3437), MessageButtons::YesNo, 2)
        != MessageAnswer::Yes)
        return !lock;
    try {
        if (!m_database.hasTable(QStringLiteral("SettingsTable"))) {
            db::FieldDef locked{QStringLiteral("BaseLocked"), db::FieldType::Integer, 0};
            locked.defaultValue = Value(qint64(0));
            m_database.createTable({QStringLiteral("SettingsTable"),
                                    {locked, {QStringLiteral("FreeUsage1"), db::FieldType::Text, 50},
                                     {QStringLiteral("FreeUsage2"), db::FieldType::Text, 250}},
                                    {}});
        }
        db::Recordset settings = m_database.openTable(QStringLiteral("SettingsTable"));
        if (settings.eof()) {
            settings.addNew();
            settings.setValue(QStringLiteral("BaseLocked"), Value(qint64(lock ? 1 : 0)));
            settings.update();
        } else {
            settings.edit();
            settings.setValue(QStringLiteral("BaseLocked"), Value(qint64(lock ? 1 : 0)));
            settings.update();
        }
    } catch (const Error &) {
        showMessage(msg(3281), MessageIcon::Exclamation, msg(2248));
        return !lock;
    }
    return lock;
}

int ArticleBrowserCore::positionOnFamily(const QString &code)
{
    try {
        if (!seekSortKey(code))
            m_recordset.moveFirst();
    } catch (const Error &) {
        try {
            m_recordset.moveFirst();
        } catch (const Error &) {
        }
    }
    fillPage();
    return 1;
}

// --- Optimising -------------------------------------------------------------------------------

ArticleBrowserCore::OptimizeResult ArticleBrowserCore::optimize(const QString &path, const QString &backupPath)
{
    OptimizeResult result;
    const auto failure = [](int message, const Error &error) {
        showMessage(msg(message) + QStringLiteral("\n\n") + msg(2538) + QStringLiteral(" %1\n").arg(error.number(), 6, 10, QLatin1Char('0'))
                        + error.description(),
                    MessageIcon::Critical);
    };
    const qint64 oldSize = QFileInfo(path).size();
    try {
        db::Database exclusive = m_workspace.openDatabase(path, {true, false, {}});
        db::Recordset table = exclusive.openTable(QStringLiteral("Articles"));
        table.setIndex(QStringLiteral("IndexOnDescription"));
        table.moveFirst();
        if (table.eof())
            throw Error(3021, QString());
        QStringList duplicates;
        std::array<Value, 5> previous = {Value(QString()), Value(QString()), Value(QString()), Value(QString()),
                                         Value(QString())};
        for (; !table.eof(); table.moveNext()) {
            std::array<Value, 5> keys;
            bool same = true;
            for (int field = 0; field < 5; ++field) {
                keys[size_t(field)] = table.value(field);
                const Value &a = keys[size_t(field)], &b = previous[size_t(field)];
                // Exact comparison; a Null equals nothing.
                same = same && !a.isNull() && !b.isNull() && a.toString() == b.toString();
            }
            if (same)
                duplicates << table.bookmark();
            previous = keys;
        }
        if (!duplicates.isEmpty()) {
            db::TransactionGuard transaction(m_workspace);
            for (const QString &bookmark : duplicates) {
                table.setBookmark(bookmark);
                table.deleteRecord();
            }
            transaction.commit();
        }
        result.removed = int(duplicates.size());
        table.close();
        exclusive.close();
    } catch (const Error &error) {
        failure(3363, error);
        return result;
    }
    try {
        db::Workspace::compactInPlace(path, backupPath, db::FormatVersion::Jet3);
    } catch (const Error &error) {
        failure(4258, error);
        return result;
    }
    const qint64 newSize = QFileInfo(path).size();
    result.gainPercent = oldSize > 0 ? double(oldSize - newSize) / double(oldSize) * 100 : 0;
    result.backupPath = backupPath;
    result.done = true;
    return result;
}

// --- Writes ------------------------------------------------------------------------------------

bool ArticleBrowserCore::checkFullRights(bool silent)
{
    if (m_rights.trimmed().toUpper() == QLatin1String("RO")) {
        if (!silent)
            showMessage(msg(6930), MessageIcon::Exclamation, msg(4738));
        return false;
    }
    const auto testWrite = [this](bool fromFirst) {
        if (m_recordset.recordCount() <= 0)
            return;
        if (fromFirst || m_recordset.eof() || m_recordset.bof())
            m_recordset.moveFirst();
        m_recordset.edit();
        m_recordset.update();
    };
    const auto serverGone = [this, silent] {
        m_connectionLost = true;
        if (!silent)
            showMessage(msg(3286), MessageIcon::Exclamation, msg(4738));
        return false;
    };
    if (m_connectionLost && !reconnect())
        return serverGone();
    bool passed = true;
    try {
        testWrite(false);
    } catch (const Error &error) {
        passed = false;
        // A server restarted since the last write answers a new connection.
        if (error.number() == db::engine::kNetworkError && !reconnect())
            return serverGone();
    }
    if (!passed) {
        try {
            if (m_recordset.editMode() != db::EditMode::None)
                m_recordset.cancelUpdate();
        } catch (const Error &) {
        }
        try {
            testWrite(true);
            passed = true;
        } catch (const Error &error) {
            if (error.number() == db::engine::kNetworkError)
                return serverGone();
            if (!silent)
                showMessage(msg(6930) + QStringLiteral("\r\r") + error.description(), MessageIcon::Exclamation,
                            msg(4738));
        }
    }
    try {
        if (m_recordset.editMode() != db::EditMode::None)
            m_recordset.cancelUpdate();
    } catch (const Error &) {
    }
    return passed;
}

bool ArticleBrowserCore::confirmDatabaseWrite()
{
    if (m_writeConfirmed)
        return true;
    int first = 0, second = 0;
    if (m_virtual) {
        first = 6973;
        second = 3119;
    } else if (m_priceLibrary) {
        first = 6970;
        second = 3186;
    } else if (m_datedDownload) {
        first = 6971;
        second = 7302;
    }
    if (first != 0) {
        const QString text = msg(first) + QStringLiteral("\r\n\r\n") + msg(second) + QStringLiteral("\r\r") + msg(2105);
        if (showMessage(text, MessageIcon::Question, msg(1093), MessageButtons::YesNo) != MessageAnswer::Yes)
            return false;
    }
    m_writeConfirmed = true;
    return true;
}

QString ArticleBrowserCore::userStamp()
{
    return CurrentUser.leftJustified(25, QLatin1Char(' '), true).trimmed().toUpper();
}

void ArticleBrowserCore::cancelEdit()
{
    try {
        m_recordset.cancelUpdate();
    } catch (const Error &) {
    }
}

void ArticleBrowserCore::rereadRow(int row, const QString &bookmark)
{
    try {
        m_recordset.setBookmark(bookmark);
        m_page[row - 1] = readRow();
    } catch (const Error &) {
    }
}

int ArticleBrowserCore::fieldOfColumn(int column) const
{
    // Columns 2 to 13 write the same fields in every kind of database.
    static constexpr int kFieldOfColumn[] = {-1,        -1,       kDescription, kReference,  kFamilly,  kUserKey,   kSupplier,
                                             kUnit,     kHardPrice, kCurrencies, kSupplyKind, kPriceOff, kWorkTime, kKindOfWork};
    if (column >= 2 && column < int(std::size(kFieldOfColumn)))
        return kFieldOfColumn[column];
    if (column == 14)
        return m_forcedPrice && m_fieldCount > kField24 ? kField24 : -1;
    if (m_extended && m_fieldCount > kExtendedGridColumns && m_displayMode == 1)
        return column >= kField25 && column <= kExtendedGridColumns ? column : -1;
    if ((column == 15 || column == 16) && m_virtual && m_fieldCount > kField26)
        return column == 15 ? kField25 : kField26;
    if ((column == 15 || column == 16) && m_priceLibrary && m_fieldCount > kField25)
        return column == 15 ? kField24 : kField25;
    return -1;
}

Value ArticleBrowserCore::storedValueOf(int column, const QString &typed) const
{
    const QString text = QuotesToApostrophes(typed);
    const double number = TextToDouble(text);
    const auto code = [number] { return Value(qint64(std::clamp(number, 0.0, 99.0))); };
    static constexpr int kKeyLimits[] = {254, 50, 20, 20, 20};
    if (column >= 2 && column <= 6)
        return Value(text.left(kKeyLimits[column - 2]));
    switch (column) {
    case 7: return Value(text.left(10));
    case 8: return Value(clampAmount(number));
    case 9: return m_currencyText ? Value(text.trimmed().toUpper().left(3)) : code();
    case 10: return code();
    case 11: return Value(std::clamp(number, 0.0, 99.0));
    case 12: return Value(clampAmount(number));
    case 13: return code();
    case 14: {
        const double forced = std::min(number, kMaxAmount);
        return Value(forced < 0 && forced != -1 ? 0.0 : forced);
    }
    default: break;
    }
    if (m_extended) {
        if (column == 25 || column == 26)
            return Value(std::clamp(number, 0.0, 5.0));
        if (column == kComment)
            return Value(text.left(250));
        return Value(std::clamp(number, kMinAmount, kMaxAmount));
    }
    if (m_virtual)
        return column == 15 ? Value(qint64(std::clamp(number, 1.0, 10.0))) : Value(text.left(254));
    return Value(clampAmount(number)); // a price library's own price and time
}

// The write-back stores what the user changed and nothing else. The page
// row keeps the values the user saw; Edit locks the record and reads it as
// it now stands, so between the comparison below and the update nobody else
// writes it. A field the user changed that another user changed meanwhile is
// refused rather than overwritten, unless the other user wrote the very same
// value; the fields the user did not change are left as the record holds
// them, whoever wrote them.
ArticleBrowserCore::WriteOutcome ArticleBrowserCore::writeFields(const QString &bookmark,
                                                                 const QList<QPair<int, Value>> &changes,
                                                                 const QList<Value> &read)
{
    const auto outcomeOf = [](const Error &error) {
        switch (error.number()) {
        case db::engine::kNetworkError: return WriteOutcome::ConnectionLost;
        case db::engine::kDataChanged: return WriteOutcome::Changed;
        case db::engine::kLockedByUser: return WriteOutcome::Locked;
        case db::engine::kRecordDeleted:
        case db::engine::kInvalidBookmark:
        case db::engine::kNoCurrentRecord: return WriteOutcome::Gone;
        default: return WriteOutcome::Refused;
        }
    };
    try {
        m_recordset.setBookmark(bookmark);
        if (m_recordset.eof() || m_recordset.bof())
            return WriteOutcome::Gone;
        m_recordset.edit();
        for (const auto &[field, value] : changes) {
            const Value now = m_recordset.value(field);
            if (!(now == read.value(field)) && !(now == value)) {
                cancelEdit();
                return WriteOutcome::Changed;
            }
        }
        for (const auto &[field, value] : changes)
            m_recordset.setValue(field, value);
        m_recordset.setValue(kAlterDate, Value(db::dateSerial(QDate::currentDate())));
        m_recordset.setValue(kLastUser, Value(userStamp()));
        m_recordset.update();
    } catch (const Error &error) {
        cancelEdit();
        return outcomeOf(error);
    }
    return WriteOutcome::Written;
}

bool ArticleBrowserCore::reconnect()
{
    const QList<ArticlePageRow> page = m_page;
    const ArticleKeyArray first = page.isEmpty() ? ArticleKeyArray{} : page.front().keys();
    dropConnection();
    try {
        m_database = m_workspace.openDatabase(m_path, {false, m_notWritable, {}});
        m_countUpTo.reset();
        db::keepFewPagesInMemory(m_database);
        m_recordset = m_database.openTable(QStringLiteral("Articles"));
    } catch (const Error &) {
        m_connectionLost = true;
        return false;
    }
    m_connectionLost = false;
    bool failed = false;
    if (m_pattern.trimmed().isEmpty() || !openRecordsetForPattern(first, failed))
        openTableRecordset(first, failed);
    // A table's bookmarks name its records; a filtered set's name places in
    // it, which articles added or deleted meanwhile may have shifted: its
    // rows are found again by the keys they were read with.
    m_page = page;
    m_pageReadAt.reset();
    if (!isTable()) {
        for (ArticlePageRow &row : m_page) {
            ArticleKeyArray keys;
            for (int field = 0; field <= kSupplier; ++field)
                keys[size_t(field)] = row.read.value(field).toString();
            try {
                row.bookmark = m_recordset.findFirst(keyCondition(), keyConditionParams(keys)) ? m_recordset.bookmark()
                                                                                                  : QString();
            } catch (const Error &) {
                row.bookmark.clear();
            }
        }
    }
    return true;
}

bool ArticleBrowserCore::writeRow(int row, QStringList cells)
{
    if (row < 1 || row > m_page.size()) {
        showMessage(msg(3288), MessageIcon::Critical, msg(2277));
        return false;
    }
    if (m_connectionLost && !reconnect()) {
        showMessage(msg(3286), MessageIcon::Exclamation, msg(2277));
        return false;
    }
    const ArticlePageRow shown = m_page[row - 1];
    // What the user changed: the cells that differ from the page.
    QList<QPair<int, Value>> changes;
    for (int column = 2; column < cells.size() && column <= gridColumns(); ++column) {
        const int field = fieldOfColumn(column);
        if (field >= 0 && cells[column] != shown.cells.value(column))
            changes.append({field, storedValueOf(column, cells[column])});
    }
    if (changes.isEmpty())
        return true; // the same text typed again: nothing to write
    WriteOutcome outcome = writeFields(shown.bookmark, changes, shown.read);
    // A server restarted since the last write answers a new connection. Had
    // the lost write reached it, the retry finds the user's own values there,
    // which is no one else's change.
    if (outcome == WriteOutcome::ConnectionLost && reconnect())
        outcome = writeFields(m_page[row - 1].bookmark, changes, shown.read);
    if (outcome == WriteOutcome::ConnectionLost)
        m_connectionLost = true;
    else if (!m_page[row - 1].bookmark.isEmpty())
        rereadRow(row, m_page[row - 1].bookmark);
    static constexpr struct
    {
        WriteOutcome outcome;
        int text, title;
        MessageIcon icon;
    } kRefusals[] = {
        {WriteOutcome::Changed, 3197, 2277, MessageIcon::Exclamation},
        {WriteOutcome::Locked, 3287, 2277, MessageIcon::Exclamation},
        {WriteOutcome::ConnectionLost, 3286, 2277, MessageIcon::Exclamation},
        {WriteOutcome::Gone, 3288, 2277, MessageIcon::Critical},
        {WriteOutcome::Refused, 3289, 2278, MessageIcon::Critical},
    };
    for (const auto &refusal : kRefusals)
        if (refusal.outcome == outcome) {
            showMessage(msg(refusal.text), refusal.icon, msg(refusal.title));
            return false;
        }
    return true;
}

bool ArticleBrowserCore::clearAttachment(int row, const QString &field)
{
    if (!positionOnRow(row))
        return false;
    try {
        m_recordset.edit();
        m_recordset.setValue(field, Value(QString()));
        m_recordset.setValue(kAlterDate, Value(db::dateSerial(QDate::currentDate())));
        m_recordset.setValue(kLastUser, Value(userStamp()));
        m_recordset.update();
        return true;
    } catch (const Error &) {
        cancelEdit();
        return false;
    }
}

std::optional<QByteArray> ArticleBrowserCore::attachment(int row, const QString &field)
{
    if (!positionOnRow(row))
        return std::nullopt;
    try {
        const Value value = m_recordset.value(field);
        return value.isNull() ? QByteArray() : value.toByteArray();
    } catch (const Error &) {
        return std::nullopt;
    }
}

bool ArticleBrowserCore::storeAttachment(int row, const QString &field, const QByteArray &bytes,
                                         std::optional<int> sheetKind, std::optional<SheetResults> results)
{
    if (!positionOnRow(row))
        return false;
    const QString bookmark = m_page[row - 1].bookmark;
    try {
        m_recordset.edit();
        m_recordset.setValue(field, Value(bytes));
        if (sheetKind)
            m_recordset.setValue(QStringLiteral("RealDotHeight"), Value(qint64(*sheetKind)));
        if (results) {
            m_recordset.setValue(kHardPrice, Value(std::clamp(results->price, 0.0, kMaxAmount)));
            m_recordset.setValue(kPriceOff, Value(std::clamp(results->discount, 0.0, 99.0)));
            m_recordset.setValue(kWorkTime, Value(std::clamp(results->time, 0.0, kMaxAmount)));
        }
        m_recordset.update();
    } catch (const Error &) {
        cancelEdit();
        return false;
    }
    rereadRow(row, bookmark);
    return true;
}

ArticleBrowserCore::AttachmentIndicators ArticleBrowserCore::attachmentIndicators(int row)
{
    AttachmentIndicators indicators;
    if (!positionOnRow(row))
        return indicators;
    indicators.positioned = true;
    try {
        indicators.text = m_recordset.value(u"DataTextString").toByteArray().size() > 0;
    } catch (const Error &) {
        indicators.readable = false;
    }
    QByteArray sheet;
    bool sheetRead = false;
    try {
        sheet = m_recordset.value(u"SpreadSheet").toByteArray();
        sheetRead = true;
        indicators.sheet = !sheet.isEmpty();
    } catch (const Error &) {
        indicators.readable = false;
    }
    if (sheetRead && sheet.size() > kArticleAttachmentExtracted) {
        bool calculation = true; // an unreadable kind counts as a calculation sheet
        try {
            const Value kind = m_recordset.value(u"RealDotHeight");
            calculation = kind.isNull() || kind.toLongLong() != -1;
        } catch (const Error &) {
        }
        if (calculation)
            indicators.calculationSheet = sheet;
    }
    return indicators;
}

bool ArticleBrowserCore::storeSheetResults(int row, const SheetResults &results)
{
    if (!positionOnRow(row))
        return false;
    const double price = std::clamp(results.price, 0.0, kMaxAmount);
    const double discount = std::clamp(results.discount, 0.0, 99.0);
    const double time = std::clamp(results.time, 0.0, kMaxAmount);
    const QString bookmark = m_page[row - 1].bookmark;
    try {
        if (m_recordset.value(kHardPrice).toDouble() == price && m_recordset.value(kPriceOff).toDouble() == discount
            && m_recordset.value(kWorkTime).toDouble() == time)
            return false;
        m_recordset.edit();
        m_recordset.setValue(kWorkTime, Value(time));
        m_recordset.setValue(kHardPrice, Value(price));
        m_recordset.setValue(kPriceOff, Value(discount));
        m_recordset.update();
    } catch (const Error &) {
        cancelEdit();
        return false;
    }
    rereadRow(row, bookmark);
    return true;
}

int ArticleBrowserCore::addArticle()
{
    const QString name = msg(5071);
    const int sortField = articleIndexKeyOrder(m_activeIndex)[0];
    const double today = db::dateSerial(QDate::currentDate());
    try {
        db::Recordset table = m_database.openTable(QStringLiteral("Articles"));
        table.addNew();
        // The mark of a new article stands in the field the list is sorted
        // on, where the user finds it and types over it; the other texts
        // start empty, so that no mark is left behind in a field he never
        // retypes.
        for (int field = 0; field <= kSupplier; ++field)
            table.setValue(field, Value(field == sortField ? name : QString()));
        table.setValue(kUnit, Value(QString()));
        table.setValue(kCurrencies, m_currencyText ? Value(QStringLiteral("EUR")) : Value(qint64(1)));
        for (int field : {int(kSupplyKind), int(kKindOfWork)})
            table.setValue(field, Value(qint64(0)));
        for (int field : {int(kHardPrice), int(kWorkTime), int(kPriceOff)})
            table.setValue(field, Value(0.0));
        table.setValue(kBaseDate, Value(today));
        table.setValue(kAlterDate, Value(today));
        table.setValue(kLastUser, Value(userStamp()));
        if (m_virtual && m_fieldCount > kField26) {
            table.setValue(kField24, Value(0.0));
            table.setValue(kField25, Value(qint64(0)));
            table.setValue(kField26, Value(QString()));
        } else if (m_priceLibrary && m_fieldCount > kField25) {
            table.setValue(kField24, Value(0.0));
            table.setValue(kField25, Value(0.0));
        } else if (m_forcedPrice && m_fieldCount > kField24) {
            table.setValue(kField24, Value(0.0));
        }
        table.update();
        table.close();
    } catch (const Error &error) {
        showMessage(msg(6930) + QStringLiteral("\r\r") + error.description(), MessageIcon::Exclamation, msg(4738));
        return 0;
    }
    ArticleKeyArray keys;
    keys[size_t(sortField)] = name;
    m_pattern.clear();
    return sizeColumns(keys, false);
}

int ArticleBrowserCore::deleteSelected(int *notDeleted)
{
    int deleted = 0, skipped = 0;
    db::Workspace &workspace = m_workspace;
    try {
        db::TransactionGuard transaction(workspace);
        for (int i = 0; i < kArticleSelectionSize; ++i) {
            const QString bookmark = m_selection.bookmarkAt(i);
            if (bookmark.isEmpty())
                continue;
            try {
                m_recordset.setBookmark(bookmark);
                m_recordset.deleteRecord();
                ++deleted;
            } catch (const Error &) {
                ++skipped;
            }
        }
        transaction.commit();
    } catch (const Error &) {
        skipped += deleted;
        deleted = 0;
    }
    m_selection.clear();
    if (notDeleted)
        *notDeleted = skipped;
    return deleted;
}

// --- Extended databases ------------------------------------------------------------------------

void ArticleBrowserCore::readExtendedFields()
{
    const ExtendedCaptions captions = readExtendedCaptions(m_database);
    m_extendedNames = captions.names;
    m_extendedOptions = captions.options;
}

QString ArticleBrowserCore::extendedColumnName(int column) const
{
    return column >= kFirstExtendedColumn && column < m_extendedNames.size() ? m_extendedNames[column] : QString();
}

bool ArticleBrowserCore::extendedOption(ExtendedOption option) const
{
    const int i = int(option);
    return m_extended && i < m_extendedOptions.size() && m_extendedOptions.at(i) == QLatin1Char('X');
}

void ArticleBrowserCore::setExtendedOption(ExtendedOption option, bool on)
{
    if (!m_extended)
        return;
    m_extendedOptions = m_extendedOptions.leftJustified(100, QLatin1Char(' '), true);
    m_extendedOptions[int(option)] = on ? QLatin1Char('X') : QLatin1Char(' ');
    try {
        db::Recordset captions = m_database.openTable(QStringLiteral("XtendedFields"));
        captions.setIndex(QStringLiteral("IndexOnPosition"));
        captions.moveFirst();
        if (!captions.eof()) {
            captions.edit();
            captions.setValue(u"FutureUse", Value(m_extendedOptions));
            captions.update();
        }
    } catch (const Error &) {
        // The option stays changed for this window.
    }
}

bool ArticleBrowserCore::renameExtendedColumn(int column, const QString &name)
{
    if (!m_extended || column < kFirstExtendedColumn || column > 99)
        return false;
    QString text = QuotesToApostrophes(name);
    text.replace(QLatin1Char(';'), QLatin1Char(' ')).replace(QLatin1Char(':'), QLatin1Char(' '));
    text = text.left(100);
    if (text.trimmed().isEmpty())
        return false;
    m_extendedNames[column] = text;
    try {
        db::Recordset captions = m_database.openTable(QStringLiteral("XtendedFields"));
        captions.setIndex(QStringLiteral("IndexOnPosition"));
        if (captions.seek(SeekComparison::Equal, {column})) {
            captions.edit();
            captions.setValue(1, Value(text));
            captions.update();
        }
    } catch (const Error &) {
        // The heading shows the name for this window.
    }
    return true;
}

bool ArticleBrowserCore::extendedColumnShown(int column) const
{
    if (!m_extended)
        return false;
    if (column == 25)
        return extendedOption(ExtendedOption::ShowCoeffMT);
    if (column == 26)
        return extendedOption(ExtendedOption::ShowCoeffWF);
    if (column == 27)
        return true;
    if (column >= kFirstExtendedColumn && column <= kExtendedGridColumns)
        return !(extendedOption(ExtendedOption::HideUnused) && isDefaultExtendedColumnName(extendedColumnName(column)));
    return false;
}

// --- Downloaded and discount-code databases ----------------------------------------------------

namespace {

QString discountBoxText(int first, const QString &path, int second, int third, const QString &folder = {},
                        int fourth = 0)
{
    QString text = msg(first) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(second) + QStringLiteral("\r\n") + msg(third);
    if (fourth)
        text += folder + msg(fourth);
    return text;
}

} // namespace

bool ArticleBrowserCore::openDownloadedDatabase(const QString &path)
{
    if (m_folderNumber != 9 && m_folderNumber != 10) {
        showMessage(discountBoxText(3756, path, 2572, 4560) + QStringLiteral("\r\n\r\n") + msg(4744),
                    MessageIcon::Critical);
        return true;
    }
    m_datedDownload = true;
    m_webDatabase = true;
    QString type, origin, ownName;
    try {
        db::Recordset header = m_database.openTable(QStringLiteral("Header"));
        header.moveFirst();
        if (header.eof())
            throw Error(3021, QString());
        type = header.value(u"DatabaseType").toString().toUpper();
        origin = header.value(0).toString().toUpper();
        ownName = header.value(u"DatabaseName").toString();
        m_codeFab = header.value(u"SupplierCode").toString().trimmed().toUpper();
    } catch (const Error &) {
        m_webDatabase = false; // an ordinary database
        m_codeFab.clear();
        return true;
    }
    if (!type.contains(QLatin1String("CODE REMISE")) && !type.contains(QLatin1String("DISCOUNT CODE"))) {
        m_codeFab.clear();
        return true;
    }
    m_supplierTree = type.contains(QLatin1String("CODE REMISE"));
    const bool privateBase = origin.contains(QLatin1String("PRIVATE")) || origin.contains(QStringLiteral("privée").toUpper());
    if (m_folderNumber == 10) {
        showMessage(discountBoxText(3756, path, 2573, 4561) + QStringLiteral("\r\n\r\n") + msg(4744),
                    MessageIcon::Critical);
        return true;
    }
    m_discountCode = true;
    const QString folder = PathTable.value(9);
    const QString discounts = discountDatabasePath();
    if (discounts.isEmpty()) {
        showMessage(discountBoxText(3756, path, 2611, 4135, folder, 5767) + QStringLiteral("\r\n\r\n") + msg(6256),
                    MessageIcon::Critical);
        return false;
    }
    try {
        m_discountBaseOpen = true;
        m_discounts.open(m_workspace, discounts);
        const std::optional<QString> theirs = m_discounts.supplierDatabaseName(m_codeFab);
        if (!theirs) {
            showMessage(msg(4055) + QLatin1Char(' ') + m_codeFab + QLatin1Char(' ') + msg(2596), MessageIcon::Exclamation);
        } else if (!privateBase) {
            const QString name = theirs->trimmed().toUpper();
            if (!SameDatabaseName(name, ownName.trimmed().toUpper(), -1))
                showMessage(msg(4415) + QLatin1Char(' ') + name + QStringLiteral("\r\n") + msg(5148) + QLatin1Char(' ')
                                + ownName.trimmed().toUpper() + QStringLiteral("\r\n\r\n") + msg(4650),
                            MessageIcon::Exclamation);
        }
    } catch (const Error &) {
        showMessage(msg(3360) + QLatin1Char(' ') + folder + QStringLiteral("remises.rem\r\n") + msg(1072),
                    MessageIcon::Critical);
        closeDiscountDatabase();
        return false;
    }
    return true;
}

void ArticleBrowserCore::closeDiscountDatabase()
{
    m_discounts.close();
    m_discountBaseOpen = false;
}

ArticleDiscount ArticleBrowserCore::discountOfCurrent(const DiscountContext &estimate)
{
    return m_discounts.discountOf(m_codeFab, currentValue(kFamilly), estimate);
}

QList<QPair<QString, QString>> ArticleBrowserCore::supplierFamilies()
{
    QList<QPair<QString, QString>> rows;
    if (!m_discountBaseOpen)
        return rows;
    try {
        db::Recordset families = m_discounts.database().openTable(QStringLiteral("remises"));
        families.setIndex(QStringLiteral("MainIndex"));
        if (!families.seek(SeekComparison::GreaterOrEqual, {m_codeFab, QString()}))
            return rows;
        for (; !families.eof(); families.moveNext()) {
            if (families.value(u"code_fab").toString().toUpper() != m_codeFab.toUpper())
                break;
            const QString label = families.value(u"libfamp").toString();
            rows << qMakePair(families.value(u"fampr").toString(),
                              label.isEmpty() ? families.value(u"libfamr").toString() : label);
        }
    } catch (const Error &) {
        // What was read stays.
    }
    return rows;
}

bool ArticleBrowserCore::setSupplierCode(const QString &answer)
{
    const QString code = answer.trimmed().toUpper();
    if (answer.isEmpty())
        return true;
    if (code.size() != 2)
        return false;
    m_codeFab = code + QLatin1Char('@');
    try {
        db::Recordset header = m_database.openTable(QStringLiteral("Header"));
        header.moveFirst();
        if (!header.eof()) {
            header.edit();
            header.setValue(u"SupplierCode", Value(m_codeFab));
            header.update();
        }
    } catch (const Error &) {
        // The code stays changed for this window.
    }
    return true;
}

// --- Repair ------------------------------------------------------------------------------------

ArticleBrowserCore::RebuildResult ArticleBrowserCore::rebuildDatabase(const QString &path, const QString &backupPath,
                                                                      const std::function<void(int, int)> &progress)
{
    RebuildResult result;
    const QString file = FileNameOfPath(path);
    const QString rebuilt = FolderOfPath(path) + file.left(std::max<qsizetype>(0, file.size() - 4)) + QStringLiteral(".TMP");
    try {
        db::removeDatabaseFile(rebuilt);
    } catch (const Error &error) {
        result.error = msg(3494) + QLatin1Char(' ') + rebuilt + QStringLiteral(". ") + error.description();
        return result;
    }
    try {
        db::Workspace workspace;
        {
            db::Database source = workspace.openDatabase(path, {false, true, {}});
            db::Database target = workspace.createDatabase(
                rebuilt, source.version().startsWith(QLatin1Char('2')) ? db::FormatVersion::Jet2 : db::FormatVersion::Jet3);
            const QStringList attachments = {QStringLiteral("SpreadSheet"), QStringLiteral("Graphic"),
                                             QStringLiteral("DataTextString")};
            for (const QString &table : source.tableNames()) {
                const db::TableDef def = source.tableDef(table);
                target.createTable(def);
                if (table.compare(QLatin1String("Articles"), Qt::CaseInsensitive) != 0) {
                    target.copyRowsFrom(table, path, table);
                    continue;
                }
                db::Recordset from = source.openTable(table);
                db::Recordset to = target.openTable(table);
                const int total = from.recordCount();
                db::TransactionGuard transaction(workspace);
                for (from.moveFirst(); !from.eof(); from.moveNext()) {
                    to.addNew();
                    bool emptied = false;
                    for (int field = 0; field < def.fields.size(); ++field) {
                        Value value;
                        try {
                            value = from.value(field);
                        } catch (const Error &) {
                            if (!attachments.contains(def.fields[field].name, Qt::CaseInsensitive))
                                throw;
                            emptied = true; // an attachment that cannot be read is left empty
                        }
                        to.setValue(field, value);
                    }
                    to.update();
                    ++result.copied;
                    result.emptied += emptied ? 1 : 0;
                    if (progress && result.copied % 14 == 0)
                        progress(result.copied, total);
                }
                transaction.commit();
                if (progress)
                    progress(result.copied, total);
            }
        }
        // The database as it was is kept, then the rebuilt one takes its place.
        db::copyDatabaseFile(path, backupPath);
        db::renameDatabaseFile(rebuilt, path);
        result.done = true;
    } catch (const Error &error) {
        result.error = msg(2517) + QStringLiteral("\r\r") + msg(2536)
                       + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\r')
                       + error.description();
        try {
            db::removeDatabaseFile(rebuilt);
        } catch (const Error &) {
        }
    }
    return result;
}

int ArticleBrowserCore::pageRowOf(const QString &bookmark) const
{
    for (int i = 0; i < m_page.size(); ++i)
        if (m_page[i].bookmark == bookmark)
            return i + 1;
    return 1;
}

void ArticleBrowserCore::fillLastPage()
{
    m_recordset.moveLast();
    startPageAt(m_recordset.bookmark(), kArticlePageRows - 1);
    fillPage();
}

} // namespace kz
