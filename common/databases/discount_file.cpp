#include "discount_file.h"

#include "price_databases.h"

#include "common/folders.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"

#include <QDateTime>

#include <algorithm>

namespace kz {

using namespace db;

namespace {

const QString kPrivateLabel = QStringLiteral("PRIVATE DATABASE USE");
const QString kPrivateType = QStringLiteral("PRIVATE WITH DISCOUNT CODE");

QString key(const Value &value)
{
    return value.toString().trimmed().toUpper();
}

// The name part of a DatabaseName: the text before its first "[", trimmed, in upper case.
QString namePart(const QString &databaseName)
{
    const qsizetype bracket = databaseName.indexOf(QLatin1Char('['));
    return (bracket < 0 ? databaseName : databaseName.left(bracket)).trimmed().toUpper();
}

Value rateValue(const std::optional<double> &rate)
{
    return rate ? Value(*rate) : Value();
}

// True when the rate typed in the grid is the one stored (to the grid's 3 decimals).
bool sameRate(const std::optional<double> &typed, const Value &stored)
{
    if (stored.isNull() || !typed)
        return stored.isNull() && !typed;
    return RoundValue(stored.toDouble(), 3) == *typed;
}

// The release key (year * 100 + month) of a dated file name; -1 when it has none.
int releaseKey(const QString &fileName)
{
    const std::optional<DatedName> dated = readDatedDatabaseName(fileName);
    return dated ? dated->year * 100 + dated->month : -1;
}

} // namespace

QString discountFileLocation()
{
    return databaseLocation(PathTable.value(9).trimmed(), QStringLiteral("remises.rem"));
}

std::optional<DatedName> readDatedDatabaseName(const QString &name)
{
    return datedArticleName(name.trimmed().toUpper());
}

QString monthYearText(int month, int year)
{
    return MonthNameOfTag(month) + QLatin1Char(' ') + QString::number(year);
}

QList<DiscountDatabaseEntry> listDiscountDatabases(Database &file, const QString &folder)
{
    QList<DiscountDatabaseEntry> entries;
    QList<DiscountHeader> headers;
    file.readRows(QStringLiteral("SELECT DatabaseName, DatabaseType, code_fab FROM Header ORDER BY SupplierName"), {},
                  [&headers](const RowValues &row) {
                      DiscountHeader header;
                      header.databaseName = row.value(0).toString();
                      header.databaseType = row.value(1).toString();
                      header.code = row.value(2).toString();
                      headers << header;
                  });
    for (const DiscountHeader &header : headers) {
        const std::optional<DatedName> dated = readDatedDatabaseName(header.databaseName);
        if (!dated)
            continue;
        DiscountDatabaseEntry entry;
        entry.name = ProperCase(dated->base);
        entry.dateText = monthYearText(dated->month, dated->year);
        entry.code = header.code.trimmed();
        entry.supplier = header.isSupplier();
        if (entry.supplier) {
            QStringList releases;
            try {
                // Brackets are wildcards of the folder listing: the base is compared here.
                for (const QString &file : listDatabases(folder, {QStringLiteral("*.KZB")})) {
                    const std::optional<DatedName> release = readDatedDatabaseName(file);
                    if (release && release->base == dated->base && file.trimmed().size() == dated->base.size() + 11)
                        releases << file;
                }
            } catch (const Error &) {
            }
            if (releases.isEmpty()) {
                entry.picture = DiscountPicture::Missing;
            } else {
                // The newest release present decides: the one the header names, or another.
                QString newest;
                int newestKey = -1;
                for (const QString &release : releases) {
                    const int releaseAt = releaseKey(release);
                    if (releaseAt > newestKey) {
                        newestKey = releaseAt;
                        newest = release;
                    }
                }
                entry.picture = DiscountPicture::Installed;
                if (!newest.isEmpty()) {
                    if (newest.trimmed().compare(header.databaseName.trimmed(), Qt::CaseInsensitive) != 0) {
                        bool named = false;
                        for (const QString &release : releases)
                            named = named || release.trimmed().compare(header.databaseName.trimmed(), Qt::CaseInsensitive) == 0;
                        entry.picture = named ? DiscountPicture::Installed : DiscountPicture::Outdated;
                    }
                    const std::optional<DatedName> newestDate = readDatedDatabaseName(newest);
                    entry.dateText = monthYearText(newestDate->month, newestDate->year);
                }
            }
        }
        entries << entry;
    }
    return entries;
}

std::optional<DiscountHeader> readDiscountHeader(Database &file, const QString &code)
{
    std::optional<DiscountHeader> found;
    file.readRows(QStringLiteral("SELECT DatabaseName, DatabaseType, code_fab, SupplierCode, SupplierName, Origin, "
                                 "Comment, NumTarif, NumCatalogue, Telephone, Fax, Adresse, DataDate, ExpiryDate "
                                 "FROM Header WHERE upper(trim(code_fab)) = ?"),
                  {code.trimmed().toUpper()}, [&found](const RowValues &row) {
                      if (found)
                          return;
                      DiscountHeader header;
                      QString *texts[] = {&header.databaseName, &header.databaseType, &header.code,
                                          &header.supplierCode, &header.supplierName, &header.origin,
                                          &header.comment, &header.numTarif, &header.numCatalogue,
                                          &header.telephone, &header.fax, &header.address};
                      for (int n = 0; n < 12; ++n)
                          *texts[n] = row.value(n).toString();
                      header.dataDate = row.value(12).toDouble();
                      header.expiryDate = row.value(13).toDouble();
                      found = header;
                  });
    return found;
}

QList<DiscountFamily> readDiscountFamilies(Database &file, const QString &code, int limit)
{
    const QString stored = code.trimmed().toUpper();
    QList<DiscountFamily> families;
    Recordset rows = file.openTable(QStringLiteral("remises"));
    rows.setIndex(QStringLiteral("MainIndex"));
    if (rows.seek(SeekComparison::GreaterOrEqual, {stored})) {
        for (; !rows.eof() && key(rows.value(u"code_fab")) == stored && (limit < 0 || families.size() < limit);
             rows.moveNext())
            families << DiscountFamily{rows.value(u"code_fab").toString(), rows.value(u"fampr").toString(),
                                       rows.value(u"libfamr").toString(), rows.value(u"libfamp").toString(),
                                       rows.value(u"CurrentMonth"), rows.value(u"MonthBefore"), rows.bookmark()};
    }
    rows.close();
    return families;
}

std::optional<double> rateOfEntry(const QString &text)
{
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double rate = typed.toDouble(&ok);
    if (!ok || rate < 0 || rate > 99)
        return -1.0;
    return RoundValue(rate, 3);
}

int recordPrivateFamilies(Workspace &workspace, Database &file, const QString &code, const QList<DiscountFamily> &shown,
                          const QList<DiscountGridRow> &rows)
{
    const QString stored = code.trimmed().toUpper();
    int written = 0;
    TransactionGuard transaction(workspace);
    Recordset families = file.openTable(QStringLiteral("remises"));
    const qsizetype count = std::max(shown.size(), rows.size());
    for (qsizetype n = 0; n < count; ++n) {
        const DiscountGridRow row = n < rows.size() ? rows[n] : DiscountGridRow{};
        const QString family = QuotesToApostrophes(row.family).toUpper().left(10).trimmed();
        const QString label = QuotesToApostrophes(row.label).left(40).trimmed();
        if (n >= shown.size()) {
            if (family.isEmpty())
                continue;
            families.addNew();
            families.setValue(u"code_fab", stored);
        } else {
            const DiscountFamily &before = shown[n];
            if (family.isEmpty()) {
                families.setBookmark(before.bookmark);
                families.deleteRecord();
                ++written;
                continue;
            }
            if (family == before.family && label == before.discountLabel && sameRate(row.rate, before.currentMonth))
                continue;
            families.setBookmark(before.bookmark);
            families.edit();
        }
        families.setValue(u"fampr", family);
        families.setValue(u"libfamr", label);
        families.setValue(u"libfamp", kPrivateLabel);
        families.setValue(u"CurrentMonth", rateValue(row.rate));
        families.update();
        ++written;
    }
    families.close();
    transaction.commit();
    return written;
}

int recordSupplierRates(Workspace &workspace, Database &file, const QList<DiscountFamily> &shown,
                        const QList<DiscountGridRow> &rows)
{
    int written = 0;
    TransactionGuard transaction(workspace);
    Recordset families = file.openTable(QStringLiteral("remises"));
    for (qsizetype n = 0; n < std::min(shown.size(), rows.size()); ++n) {
        if (rows[n].family != shown[n].family || sameRate(rows[n].rate, shown[n].currentMonth))
            continue;
        families.setBookmark(shown[n].bookmark);
        families.edit();
        families.setValue(u"CurrentMonth", rateValue(rows[n].rate));
        families.update();
        ++written;
    }
    families.close();
    transaction.commit();
    return written;
}

QString cleanDiscountDatabaseName(const QString &name)
{
    QString clean = QuotesToApostrophes(name);
    for (const QChar c : QStringLiteral("\\/:*?<>|[]"))
        clean.replace(c, QLatin1Char('-'));
    return clean.trimmed();
}

HeaderRefusal recordPrivateHeader(Workspace &workspace, Database &file, PrivateDiscountHeader &header,
                                  const QString &shownName, const QString &shownCode)
{
    header.name = cleanDiscountDatabaseName(header.name);
    if (header.name.isEmpty())
        return HeaderRefusal::EmptyName;
    if (header.codeChars.trimmed().size() != 2)
        return HeaderRefusal::BadCode;
    const QString code = QLatin1Char('@') + header.codeChars.trimmed().toUpper();
    const QString databaseName = datedFileName(header.name, header.month, header.year).toUpper();
    TransactionGuard transaction(workspace);
    Recordset rows = file.openTable(QStringLiteral("Header"));
    rows.setIndex(QStringLiteral("NAMEIndex"));
    QString shownRow; // its bookmark
    const bool changing = !shownName.trimmed().isEmpty();
    if (changing) {
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            const Value name = rows.value(u"DatabaseName");
            if (!name.isNull() && namePart(name.toString()) == shownName.trimmed().toUpper()) {
                shownRow = rows.bookmark();
                break;
            }
        }
        if (shownRow.isEmpty())
            return HeaderRefusal::Gone;
    }
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        if (changing && rows.bookmark() == shownRow)
            continue;
        const Value name = rows.value(u"DatabaseName"), rowCode = rows.value(u"code_fab");
        if (!name.isNull() && namePart(name.toString()) == header.name.toUpper())
            return HeaderRefusal::NameTaken;
        if (!rowCode.isNull() && key(rowCode) == code)
            return HeaderRefusal::CodeTaken;
    }
    if (changing) {
        if (shownCode.trimmed().toUpper() != code)
            file.execute(QStringLiteral("UPDATE remises SET code_fab = ? WHERE upper(trim(code_fab)) = ?"),
                         {code, shownCode.trimmed().toUpper()});
        rows.setBookmark(shownRow);
        rows.edit();
    } else {
        rows.addNew();
    }
    const std::pair<const char16_t *, Value> fields[] = {
        {u"DatabaseType", kPrivateType}, {u"DatabaseName", databaseName},
        {u"DataDate", dateSerial(QDateTime::currentDateTime())}, {u"ExpiryDate", 0.0},
        {u"Origin", header.origin.trimmed()}, {u"Comment", header.comment.trimmed()}, {u"SupplierCode", code},
        {u"SupplierName", header.name.left(20).trimmed()}, {u"NumCatalogue", QString()}, {u"NumTarif", QString()},
        {u"Telephone", QString()}, {u"Fax", QString()}, {u"Adresse", QString()}, {u"code_fab", code}};
    for (const auto &[field, value] : fields)
        rows.setValue(QStringView(field), value);
    rows.update();
    rows.close();
    transaction.commit();
    return HeaderRefusal::None;
}

void deletePrivateDiscountDatabase(Workspace &workspace, Database &file, const QString &code)
{
    const QString stored = code.trimmed().toUpper();
    TransactionGuard transaction(workspace);
    file.execute(QStringLiteral("DELETE FROM remises WHERE upper(trim(code_fab)) = ?"), {stored});
    file.execute(QStringLiteral("DELETE FROM Header WHERE upper(trim(SupplierCode)) = ?"), {stored});
    transaction.commit();
}

int carryDiscountRatesForward(Workspace &workspace, Database &file)
{
    TransactionGuard transaction(workspace);
    const int changed = file.execute(QStringLiteral("UPDATE remises SET CurrentMonth = MonthBefore WHERE CurrentMonth IS NULL "
                                                    "AND MonthBefore IS NOT NULL AND (libfamp IS NULL OR libfamp <> ?)"),
                                     {kPrivateLabel});
    transaction.commit();
    return changed;
}

} // namespace kz
