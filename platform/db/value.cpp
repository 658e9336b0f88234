#include "value.h"

#include <cmath>

namespace kz::db {

namespace {
const QDate kSerialEpoch(1899, 12, 30);
}

qint64 Value::convertedLongLong() const
{
    switch (kind()) {
    case Kind::Integer: return std::get<qint64>(m_data);
    case Kind::Double: return qint64(std::llround(std::get<double>(m_data)));
    case Kind::Text: return qint64(std::llround(toDouble()));
    default: return 0;
    }
}

double Value::convertedDouble() const
{
    switch (kind()) {
    case Kind::Integer: return double(std::get<qint64>(m_data));
    case Kind::Double: return std::get<double>(m_data);
    case Kind::Text: {
        bool ok = false;
        const double d = std::get<QString>(m_data).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    default: return 0;
    }
}

QString Value::toString() const &
{
    switch (kind()) {
    case Kind::Integer: return QString::number(std::get<qint64>(m_data));
    case Kind::Double: return QString::number(std::get<double>(m_data), 'g', 15);
    case Kind::Text: return std::get<QString>(m_data);
    case Kind::Binary: return QString::fromUtf8(std::get<QByteArray>(m_data));
    default: return {};
    }
}

QByteArray Value::toByteArray() const &
{
    if (kind() == Kind::Binary)
        return std::get<QByteArray>(m_data);
    if (isNull())
        return {};
    return toString().toUtf8();
}

QByteArray Value::toByteArray() &&
{
    if (kind() == Kind::Binary)
        return std::move(std::get<QByteArray>(m_data));
    return std::as_const(*this).toByteArray();
}

double dateSerial(const QDate &date)
{
    return double(kSerialEpoch.daysTo(date));
}

double dateSerial(const QDateTime &dateTime)
{
    const double day = dateSerial(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return day >= 0 ? day + fraction : day - fraction;
}

QDate dateOfSerial(double serial)
{
    return kSerialEpoch.addDays(qint64(std::trunc(serial)));
}

QTime timeOfSerial(double serial)
{
    const double fraction = std::fabs(serial - std::trunc(serial));
    return QTime::fromMSecsSinceStartOfDay(int(std::llround(fraction * 86400000.0)) % 86400000);
}

QDateTime dateTimeFromSerial(double serial)
{
    return QDateTime(dateOfSerial(serial), timeOfSerial(serial));
}

} // namespace kz::db
