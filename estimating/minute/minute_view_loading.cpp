#include "minute_view_loading.h"

#include "minute_grid.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"

#include <cmath>

namespace kz {

namespace {

void loadSupplyKinds(db::Database &database, EstimateRates &rates)
{
    db::Recordset kinds = database.openRecordset(
        QStringLiteral("SELECT LineNumberSupplyKind, SupplyKindDescription FROM SupplyKind ORDER BY LineNumberSupplyKind"),
        {}, db::RecordsetType::Snapshot);
    for (; !kinds.eof(); kinds.moveNext()) {
        const int n = kinds.value(0).toInt();
        if (n >= 1 && n <= 99)
            rates.SupplyKindName[size_t(n)] = kinds.value(1).toString().trimmed().left(50).trimmed();
    }
}

// The code of a currency row, normalised: the old franc codes read "FRF".
QString currencyCode(const QString &description)
{
    const QString code = description.trimmed().left(3).toUpper().trimmed();
    if (code == QLatin1String("FF") || code == QLatin1String("FFR"))
        return QStringLiteral("FRF");
    return code;
}

void loadCurrencies(EstimateContext &estimate, EstimateRates &rates)
{
    db::Database &database = estimate.WPRObject();
    const QString master = estimate.window().MasterMoney.trimmed();
    rates.CurrencyRate[0] = 1;
    int freeSlot = 0;
    bool masterFound = false;
    QStringList seen;
    db::Recordset rows = database.openRecordset(
        QStringLiteral("SELECT LineNumberDouble, MoneyDescription, KMoneyVersusBasis FROM CurrencyTable "
                       "ORDER BY LineNumberDouble"),
        {}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        const int n = rows.value(0).toInt();
        if (n < 1 || n > 99)
            continue;
        const QString stored = rows.value(1).toString();
        QString code = currencyCode(stored);
        if (code.isEmpty() && !freeSlot)
            freeSlot = n;
        masterFound = masterFound || (!code.isEmpty() && code.compare(master, Qt::CaseInsensitive) == 0);
        rates.CurrencyRate[size_t(n)] = std::max(0.0, rows.value(2).toDouble());
        if (!code.isEmpty() && seen.contains(code))
            code.clear();
        if (!code.isEmpty())
            seen << code;
        rates.CurrencyCode[size_t(n)] = code.leftJustified(3, QLatin1Char(' '), true);
        if (stored.trimmed() != code)
            database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = ? WHERE LineNumberDouble = ?"),
                             {code, n});
    }
    if (freeSlot && !masterFound && !master.isEmpty()) {
        rates.CurrencyCode[size_t(freeSlot)] = master.left(3).leftJustified(3, QLatin1Char(' '), true);
        rates.CurrencyRate[size_t(freeSlot)] = 1;
        database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = ?, KMoneyVersusBasis = 1, "
                                        "KBasisVersusMoney = 1 WHERE LineNumberDouble = ?"),
                         {master, freeSlot});
    }
}

// The unit of a rate from its hours in one unit.
QString unitOfRate(double unitPerHour, const QString &unit)
{
    const QString week = msg(5947), month = msg(4759);
    if (unitPerHour == 1.0 / 3600)
        return msg(5918);
    if (unitPerHour == 1.0 / 60)
        return msg(4671);
    if (unitPerHour == 1)
        return msg(3079);
    if (unitPerHour > 1 && unitPerHour <= 24)
        return unit == week || unit == month ? unit : msg(3654);
    if (unitPerHour > 24 && unitPerHour <= 168)
        return unit == month ? unit : week;
    if (unitPerHour > 168 && unitPerHour <= 744)
        return month;
    return QStringLiteral("???");
}

// The time-unit words of the language the estimate was saved in ("TheString_7005"),
// empty when it is the current language's (or cannot be read).
QString storedUnitWords(db::Database &database)
{
    try {
        db::Recordset row = database.openRecordset(
            QStringLiteral("SELECT OptionTextValue FROM OptionsTextTable WHERE OptionTextLabel = 'TheString_7005'"), {},
            db::RecordsetType::Snapshot);
        if (row.eof())
            return {};
        const QString words = row.value(0).toString();
        return words.compare(msg(7005), Qt::CaseInsensitive) == 0 ? QString() : words;
    } catch (const db::Error &) {
        return {};
    }
}

// A unit word of another language as the current language says it; the word
// itself when it is none of the stored list's.
QString translatedUnit(const QString &unit, const QString &storedWords)
{
    // In the order the words are compared: hour, minute, second, week, month, day.
    const struct { const char *canonical; int message; } units[] = {
        {"Heure", 3079}, {"Minute", 4671}, {"Seconde", 5918}, {"Semaine", 5947}, {"Mois", 4759}, {"Jour", 3654},
    };
    for (const auto &word : units) {
        const QString stored = CVMULTILANG(QString::fromLatin1(word.canonical), storedWords);
        if (!stored.isEmpty() && unit == stored)
            return msg(word.message);
    }
    return unit;
}

void loadHoursRates(db::Database &database, EstimateRates &rates)
{
    const QString storedWords = storedUnitWords(database);
    db::Recordset rows = database.openRecordset(
        QStringLiteral("SELECT LineNumberHoursRates, HoursRatesDescription, HoursRatesValue, HoursRatesUnit, "
                       "HoursRatesMoney, UnitPerHour, HoursRatesInBasisDouble FROM HoursRates "
                       "ORDER BY LineNumberHoursRates"),
        {}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext()) {
        const int n = rows.value(0).toInt();
        if (n < 1 || n > 99)
            continue;
        const size_t k = size_t(n);
        rates.HoursRateInBasis[k] = rows.value(6).toDouble();
        QString description = rows.value(1).toString();
        QString unit = msg(3079);
        if (!description.isEmpty()) {
            const QString stored = description;
            for (int pass = 0; pass < 2 && description.contains(QLatin1Char(']')); ++pass)
                description = description.mid(description.indexOf(QLatin1Char(']')) + 1).trimmed();
            if (description != stored)
                database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesDescription = ? "
                                                "WHERE LineNumberHoursRates = ?"),
                                 {description, n});
            rates.HoursRateName[k] = description.trimmed();
            if (!rows.value(3).isNull()) {
                unit = rows.value(3).toString().trimmed();
                const QString translated = storedWords.isEmpty() ? unit : translatedUnit(unit, storedWords);
                if (translated != unit) {
                    unit = translated;
                    database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesUnit = ? "
                                                    "WHERE LineNumberHoursRates = ?"),
                                     {unit, n});
                }
            } else {
                database.execute(QStringLiteral("UPDATE HoursRates SET HoursRatesUnit = '' "
                                                "WHERE LineNumberHoursRates = ?"),
                                 {n});
            }
        } else {
            rates.HoursRateName[k].clear();
        }
        const double perHour = rows.value(5).toDouble();
        rates.HoursRateUnitPerHour[k] = hoursInOneUnit(perHour);
        rates.HoursRateUnitName[k] = unitOfRate(rates.HoursRateUnitPerHour[k], unit);
        rates.HoursRateValue[k] = rows.value(2).toDouble();
        rates.HoursRateCurrency[k] = qint16(rows.value(4).toInt());
    }
}

// An estimate of an older version lacks the three price fields of its lines:
// they are appended once, after the user was told.
void upgradeMinuteTable(EstimateContext &estimate)
{
    db::Database &database = estimate.WPRObject();
    const db::TableDef minute = database.tableDef(QStringLiteral("Minute"));
    if (minute.fields.size() >= 28)
        return;
    showMessage(msg(1338), MessageIcon::Information);
    const db::FieldDef added[] = {
        {QStringLiteral("KSPForSupply"), db::FieldType::Single},
        {QStringLiteral("KSPForTime"), db::FieldType::Single},
        {QStringLiteral("LineSellingPrice"), db::FieldType::Double},
    };
    for (const db::FieldDef &field : added) {
        if (minute.fieldIndex(field.name) < 0)
            database.appendField(QStringLiteral("Minute"), field);
    }
}

} // namespace

void MinuteEmulateFormLoading(EstimateContext &estimate)
{
    if (estimate.document().Quitting == -1)
        return;
    MinuteColumnDescriptor &userField = columnLayouts(estimate).MinuteColumns[MinuteField::UserDefinedField];
    if (userField.ShownFieldName.trimmed().isEmpty())
        userField.ShownFieldName = msg(1456);
    EstimateRates &rates = estimateRates(estimate);
    db::Database &database = estimate.WPRObject();
    loadSupplyKinds(database, rates);
    loadCurrencies(estimate, rates);
    loadHoursRates(database, rates);
    upgradeMinuteTable(estimate);
}

} // namespace kz
