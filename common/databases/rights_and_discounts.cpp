/*
 * Answers two questions about a folder of price databases: which right the current user has, taken
 * from the rights file, and which discount rate applies to an article, taken from the discount
 * database. GetUserRights reads the file on each call. LookUpDiscount tries dated rows of the
 * estimate's context, then of the generic tariff, then the supplier's own rate; it moves the
 * contextual recordset but leaves the supplier one where the caller put it. The warning period is
 * shared through two globals and loaded by the first lookup that needs it.
 */
#include "rights_and_discounts.h"

#include "common/folders.h"
#include "rights_file.h"
#include "platform/db/location.h"

#include <QDir>
#include <cmath>
#include <QFile>

namespace kz {

using namespace db;

qint32 DiscountWarningDays = 0;
bool DiscountInfoLoaded = false;

namespace {

// Starting value for the shortest period, in days; a row whose period is this long or longer is
// not chosen.
constexpr double kNoPeriod = 10000000;

// The kinds of GetUserRights, in the order of the rights file's fields.
constexpr const char *kRightKinds[] = {"DISCOUNTS", "ARTICLES", "GROUPS", "VIRTUAL"};

// A database of the folder (a directory or a server location), its name
// compared without regard to case.
QString databaseInFolder(const QString &folder, const QString &name)
{
    try {
        const QString exact = databaseLocation(folder, name);
        // The exact spelling wins; the folder is listed when that finds nothing, and of several
        // matches the first is taken.
        if (databaseExists(exact))
            return exact;
        const QStringList matches = listDatabases(folder, {name});
        return matches.isEmpty() ? QString() : databaseLocation(folder, matches.first());
    } catch (const Error &) {
        return {}; // a server that cannot be reached holds no database for now
    }
}

// `key` must already be trimmed and in upper case, since only the field is normalised here.
bool sameKey(const Value &field, const QString &key)
{
    return field.toString().trimmed().toUpper() == key;
}

void loadDiscountInfo()
{
    // Zero stays when the database, its table or the row cannot be had; a discount valid on the
    // reference day then does not count as ending soon, as that day is not beyond its upper date.
    DiscountWarningDays = 0;
    const QString path = databaseInFolder(PathTable.value(9), QStringLiteral("remises.rem"));
    if (!path.isEmpty()) {
        try {
            Database discounts = Workspace::defaultWorkspace().openDatabase(path);
            Recordset information = discounts.openTable(QStringLiteral("Information"));
            information.setIndex(QStringLiteral("FieldIndex"));
            if (information.seek(SeekComparison::Equal, {QStringLiteral("T2")}))
                DiscountWarningDays = qint32(information.value(u"TheNumericValueOfField").toLongLong());
        } catch (const Error &) {
        }
    }
    // Set on failure too, so a folder without the database is not searched again for each article
    // line.
    DiscountInfoLoaded = true;
}

// The shortest dated discount of a context valid on the reference day; -1
// when none is.
double datedDiscount(Recordset &contextual, const QString &context, const QString &maker, const QString &family,
                     double referenceDay, bool markEndingSoon, DiscountFlags &flags)
{
    try {
        if (!contextual.seek(SeekComparison::Equal, {context, maker, family}))
            return -1;
    } catch (const Error &) {
        return -1;
    }
    double best = kNoPeriod, rate = -1;
    for (; !contextual.eof(); contextual.moveNext()) {
        // The index keeps equal keys together, so the first row with another key ends the run.
        if (!sameKey(contextual.value(0), context) || !sameKey(contextual.value(1), maker) || !sameKey(contextual.value(2), family))
            break;
        const Value lower = contextual.value(u"lowerdate"), upper = contextual.value(u"upperdate");
        const Value rebate = contextual.value(u"rebate");
        if (lower.isNull() || upper.isNull() || rebate.isNull())
            continue;
        const bool valid = lower.toDouble() <= referenceDay && referenceDay <= upper.toDouble()
                           && rebate.toDouble() >= 0 && rebate.toDouble() <= 99;
        // Only a strictly shorter period replaces the best, so the first of equals stays: with
        // periods of 30, 10 and 10 days the second row wins.
        const double period = upper.toDouble() - lower.toDouble();
        if (!valid || period >= best)
            continue;
        best = period;
        rate = rebate.toDouble();
        // With 7 warning days and an upper date of 45005, the days from 44999 to 45005 count.
        if (markEndingSoon && referenceDay > upper.toDouble() - DiscountWarningDays)
            flags.DiscountEndsSoon = true;
        // A price of 0 counts as given; null or a negative one does not, and leaves 0 in
        // PublicPrice.
        const Value publicPrice = contextual.value(u"PublicPrice");
        flags.PublicPriceGiven = !publicPrice.isNull() && publicPrice.toDouble() >= 0;
        flags.PublicPrice = flags.PublicPriceGiven ? publicPrice.toDouble() : 0;
        flags.DiscountInvalid = false;
    }
    return rate;
}

} // namespace

QString discountDatabasePath()
{
    return databaseInFolder(PathTable.value(9), QStringLiteral("remises.rem"));
}

QString GetUserRights(const QString &folder, const QString &kind)
{
    std::optional<QList<RightsRecord>> records;
    try {
        records = readRightsRecords(folder);
    } catch (const Error &) {
        // A file that exists but cannot be read must not open the folder the way a missing one
        // does.
        return QStringLiteral("RO");
    }
    if (!records)
        return QStringLiteral("RW");
    int column = -1;
    for (int i = 0; i < int(std::size(kRightKinds)); ++i)
        if (kind == QLatin1String(kRightKinds[i]))
            column = i;
    // Normalised like the stored names, so the plain comparison below ignores case and outer
    // blanks; the first matching record decides.
    const QString user = rightsName(CurrentUser);
    for (const RightsRecord &record : *records)
        if (record.user == user)
            return column >= 0 ? record.rights[column] : QStringLiteral("RO");
    return QStringLiteral("RO");
}

ContextLookup findDiscountContext(const QString &context)
{
    const QString path = databaseInFolder(PathTable.value(9), QStringLiteral("remises.rem"));
    if (path.isEmpty())
        return ContextLookup::NoDatabase;
    try {
        Database discounts = Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
        Recordset projects = discounts.openTable(QStringLiteral("listofprojects"));
        projects.setIndex(QStringLiteral("projectlistindex"));
        return projects.seek(SeekComparison::Equal, {context.trimmed().toUpper()}) ? ContextLookup::Found
                                                                                    : ContextLookup::NotFound;
    } catch (const Error &) {
        return ContextLookup::Failed;
    }
}

double LookUpDiscount(Recordset &contextual, Recordset &supplier, const DiscountContext &estimate, DiscountFlags &flags)
{
    flags = DiscountFlags{};
    if (estimate.estimateWindowOpen && !estimate.StringDiscountContext.trimmed().isEmpty()) {
        if (!DiscountInfoLoaded)
            loadDiscountInfo();
        const QString maker = supplier.value(u"code_fab").toString().trimmed().toUpper();
        const QString family = supplier.value(u"fampr").toString().trimmed().toUpper();
        // The time of day is dropped: 45008.75 becomes 45008, so a discount whose upper date is
        // 45008 still holds at that hour.
        const double referenceDay = estimate.ContextDate != 0 ? std::trunc(estimate.ContextDate)
                                                              : dateSerial(QDate::currentDate());
        double rate = datedDiscount(contextual, estimate.StringDiscountContext.trimmed().toUpper(), maker, family,
                                    referenceDay, true, flags);
        // -1 means no dated row, whereas a rate of 0 is a real discount and ends the search.
        if (rate >= 0)
            return rate;
        rate = datedDiscount(contextual, QStringLiteral("Tarif Générique").toUpper(), maker, family, referenceDay, false, flags);
        if (rate >= 0)
            return rate;
    }
    const Value current = supplier.value(u"CurrentMonth");
    if (current.isNull()) {
        flags.DiscountInvalid = flags.DiscountMissing = true;
        return 0;
    }
    // Null was reported as missing above; a number outside 0 to 99, such as 120, is just invalid.
    // Both give a rate of 0.
    if (current.toDouble() >= 0 && current.toDouble() <= 99)
        return current.toDouble();
    flags.DiscountInvalid = true;
    return 0;
}

} // namespace kz
