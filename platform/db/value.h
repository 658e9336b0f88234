#pragma once
// A field value as the database layer hands it over: Null, a whole number, a
// floating number, a text or bytes. Booleans travel as the whole numbers -1
// (true) and 0 (false), as the stored files hold them; dates travel as date
// serials (days since 1899-12-30, the fraction being the time of day).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <utility>
#include <variant>

namespace kz::db {

class Value
{
public:
    enum class Kind { Null, Integer, Double, Text, Binary };

    Value() = default;
    Value(int v) : m_data(qint64(v)) {}
    Value(qint64 v) : m_data(v) {}
    Value(double v) : m_data(v) {}
    Value(bool v) : m_data(qint64(v ? -1 : 0)) {}
    Value(const QString &v) : m_data(v) {}
    Value(QString &&v) : m_data(std::move(v)) {}
    Value(const char *v) : m_data(QString::fromUtf8(v)) {}
    Value(const QByteArray &v) : m_data(v) {}
    Value(QByteArray &&v) : m_data(std::move(v)) {}

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Double; }

    // Conversions: Null gives 0, "" or empty bytes; a text gives its number when
    // it reads as one ("." as decimal separator), else 0.
    // A value read back as its own kind (a whole number as one, a double as
    // one, a text taken over) is answered here, without a call: a scan
    // converts every value it reads.
    qint64 toLongLong() const
    {
        if (const qint64 *whole = std::get_if<qint64>(&m_data))
            return *whole;
        return convertedLongLong();
    }
    int toInt() const { return int(toLongLong()); }
    double toDouble() const
    {
        if (const double *number = std::get_if<double>(&m_data))
            return *number;
        return convertedDouble();
    }
    bool toBool() const { return toDouble() != 0; }
    QString toString() const &;
    // The same of a value about to go (a field's value just read): its text
    // is handed over instead of shared.
    QString toString() &&
    {
        if (QString *text = std::get_if<QString>(&m_data))
            return std::move(*text);
        return std::as_const(*this).toString();
    }
    // The bytes: a text as UTF-8, a number as its text.
    QByteArray toByteArray() const &;
    QByteArray toByteArray() &&;

    bool operator==(const Value &other) const { return m_data == other.m_data; }

private:
    qint64 convertedLongLong() const;
    double convertedDouble() const;
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_data;
};

using Params = QList<Value>;

// Date serials of the stored files (day 0 = 1899-12-30).
double dateSerial(const QDateTime &dateTime);
double dateSerial(const QDate &date);
QDateTime dateTimeFromSerial(double serial);
// The day and the time of day of a serial, as stored: shown apart, they are
// not put through the local time zone as a date-time is (a zone's lookup for
// each, and a time in a clock change's gap moved by it).
QDate dateOfSerial(double serial);
QTime timeOfSerial(double serial);

} // namespace kz::db
