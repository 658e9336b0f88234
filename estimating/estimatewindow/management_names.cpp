#include "management_names.h"

#include "estimating/estimate/estimate_context.h"

#include "common/message_table.h"
#include "common/settings_file.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

#include <array>

namespace kz {

namespace {

constexpr int kNameCount = 21;

// The message that names each slot; the values are filled below.
constexpr int kNameMessages[kNameCount] = {5084, 5085, 4459, 6037, 5010, 6245, 2780, 2335, 871,  6991, 6715,
                                           5879, 5086, 5009, 5095, 5008, 4761, 1288, 1931, 5823, 6461};

// Slots filled straight from a field of the quotation record.
struct QuotationField
{
    int slot;
    const char *field;
};
constexpr QuotationField kQuotationFields[] = {
    {0, "QUO-ClientNumber"}, {1, "QUO-QuotationNumber"}, {2, "QUO-Title"},       {3, "QUO-Company"},
    {4, "QUO-Contact"},      {5, "QUO-Telephone"},       {6, "QUO-Telefax"},     {7, "QUO-Email"},
    {15, "QUO-WhoManageString"}, {17, "QUO-EstimatedPrice"}, {20, "QUO-ProjectKindString"},
};

QString fieldText(const db::Recordset &record, const char *field)
{
    const int ordinal = record.fieldIndex(QString::fromLatin1(field));
    if (ordinal < 0)
        return {};
    const db::Value value = record.value(ordinal);
    return value.isNull() ? QString() : value.toString().trimmed();
}

QString dateAndTime(const db::Recordset &record, const char *dateField, const char *timeField)
{
    QString text = fieldText(record, dateField);
    const QString time = fieldText(record, timeField);
    if (!time.isEmpty())
        text += QLatin1Char(' ') + time;
    return text;
}

// The address holds up to three parts separated by "|".
void splitAddress(const QString &address, std::array<QString, kNameCount> &values)
{
    const qsizetype first = address.indexOf(QLatin1Char('|'));
    if (first < 0) {
        values[8] = address.trimmed();
        return;
    }
    values[8] = address.left(first).trimmed();
    const QString rest = address.mid(first + 1).left(255);
    const qsizetype second = rest.indexOf(QLatin1Char('|'));
    if (second < 0) {
        values[9] = rest.trimmed();
        return;
    }
    values[9] = rest.left(second).trimmed();
    values[10] = rest.mid(second + 1).left(255).trimmed();
}

void readQuotation(db::Database &database, std::array<QString, kNameCount> &values)
{
    db::Recordset quotation = database.openTable(QStringLiteral("ManagementQuotationTable"));
    quotation.moveFirst();
    if (quotation.eof())
        throw db::Error(3021, QStringLiteral("No current record"));
    for (const QuotationField &entry : kQuotationFields)
        values[size_t(entry.slot)] = fieldText(quotation, entry.field);
    splitAddress(fieldText(quotation, "QUO-Address"), values);
    const int stateField = quotation.fieldIndex(QStringLiteral("QUO-StoredState"));
    if (stateField >= 0 && !quotation.value(stateField).isNull())
        values[11] = storedStateLetters(quotation.value(stateField).toDouble());
    values[18] = dateAndTime(quotation, "QUO-BoundDate", "QUO-BoundTime");
    values[19] = dateAndTime(quotation, "QUO-DelayedDate", "QUO-DelayedTime");
}

void readLastVersion(db::Database &database, std::array<QString, kNameCount> &values)
{
    try {
        db::Recordset versions = database.openTable(QStringLiteral("ManagementVersionTable"));
        versions.moveLast();
        if (versions.eof())
            return;
        auto fourDigits = [&](const char *field) {
            const QString text = fieldText(versions, field);
            return text.isEmpty() ? text : QStringLiteral("%1").arg(qRound(text.toDouble()), 4, 10, QLatin1Char('0'));
        };
        values[12] = fourDigits("VS-VersionNumber");
        values[13] = fieldText(versions, "VS-WhoQuoteString");
        values[14] = fourDigits("VS-QualityNumber");
        values[16] = fieldText(versions, "VS-Currency");
    } catch (const db::Error &) {
        // A table that cannot be read leaves the version names empty.
    }
}


} // namespace

QString storedStateLetters(double state)
{
    if (state <= 0)
        return QStringLiteral("A");
    const int s = int(state);
    if (s > 650)
        return msg(1565);
    const int a = s - 1;
    const int c = a / 26;
    const int b = a - 26 * c + 1;
    const QChar last(64 + b);
    return c == 0 ? QString(last) : QString(QChar(64 + c)) + last;
}

void DefineManagementNames(EstimateContext &estimate)
{
    std::array<QString, kNameCount> values;
    try {
        readQuotation(estimate.WPRObject(), values);
        if (!Settings.SimpleManagementMode)
            readLastVersion(estimate.WPRObject(), values);
    } catch (const db::Error &) {
        values.fill(QString());
    }
    sheet::Workbook &environment = estimate.workbook(1);
    const QString prefix = msg(7085);
    for (int slot = 0; slot < kNameCount; ++slot) {
        QString name = msg(kNameMessages[slot]);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        if (name.isEmpty())
            continue;
        environment.defineName(prefix + name, sheet::textConstant(values[size_t(slot)]));
    }
}

} // namespace kz
