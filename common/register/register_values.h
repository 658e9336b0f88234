#pragma once
// The values of a management record as the user types them and as the
// register keeps them: masked dates and times, prices, quality numbers, memo
// texts in pieces of 128 characters, addresses and contact names of one text,
// the letters of a version, and the virtual number that keys a quotation.
//
// Everything here reads a typed text strictly: a text that does not say one
// real date, time or number is refused as it is, never turned into another
// value (31.02 is not 2 March, "24:60" is not the next day at one o'clock).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kz::reg {

// --- Dates and times --------------------------------------------------------

// The empty masks of the masked boxes.
inline constexpr char kEmptyDateMask[] = "  .  .    ";
inline constexpr char kEmptyTimeMask[] = "  :  ";

enum class Typed
{
    Empty,   // the empty mask (nothing typed)
    Valid,   // a real date or time
    Invalid, // something typed that is not one
};

struct TypedDate
{
    Typed state = Typed::Empty;
    QDate date{};
};

struct TypedTime
{
    Typed state = Typed::Empty;
    int minutes = 0; // since midnight
};

// "dd.mm.yyyy" read by position; valid when it names a day of the calendar
// between 1996 and 2049.
TypedDate readTypedDate(const QString &text);
// "hh:nn" read by position; valid for 00:00 to 23:59.
TypedTime readTypedTime(const QString &text);
// The date serial of a date and an optional time (an empty time adds nothing).
double dateSerialOf(const QDate &date, const TypedTime &time = {});
// "dd.mm.yyyy" and "hh:nn" of a date serial; the empty masks for 0.
QString dateText(double serial);
QString timeText(double serial);

// --- Numbers ------------------------------------------------------------------

// A typed price: blank gives 0, a lone "-" gives 0; "." and "," both mark
// the decimals (not both in one text); blanks between digits group them.
// Nothing when the text is not a number.
std::optional<double> readPrice(const QString &text);
// A quality number: digits only (blank gives 0), within a 32-bit integer.
std::optional<qint32> readQualityNumber(const QString &text);
// A price as the record shows it: "0.00" with the local decimal separator,
// empty for 0 when `emptyForZero`.
QString priceText(double value, bool emptyForZero = true);

// --- Texts --------------------------------------------------------------------

// A memo text as stored: cut into pieces of 128 characters, the last padded
// with blanks, so its length is a multiple of 128 (empty stays empty).
QString memoPieces(const QString &text);

struct Address
{
    QString street, postCode, town;
};
// "street | post code | town", each part trimmed.
QString joinAddress(const Address &address);
// Cut at the first "|" and the next; without "|" all is the street.
Address splitAddress(const QString &text);

// The six civilities offered for a contact (their display texts).
QStringList civilities();
struct Contact
{
    QString civility; // empty when the text names none
    QString name;
};
// "civility name": the first word is a civility when it is one of
// `civilities()` (compared in upper case) and is not at the very start.
Contact splitContact(const QString &text);
QString joinContact(const Contact &contact);

// The letters of the version of zero-based index `index`: 0 "A", 25 "Z",
// 26 "AA", 27 "AB", 52 "BA".
QString versionLetters(int index);

// The key of a new quotation or list entry: the moment as a date serial
// rounded to 6 decimals.
double virtualNumberOf(const QDateTime &moment);

// --- Numbering ---------------------------------------------------------------

// The numbering settings kept beside a register (six lines).
struct NumberingSettings
{
    QString pattern = QStringLiteral("\\YY\\-");
    int digits = 4;
    int firstNumber = 1;
    bool editable = true;
    bool afterHighest = false; // else the first free number
    QString flag = QStringLiteral("0"); // the first line, carried over unread
};
std::optional<NumberingSettings> parseNumbering(const QByteArray &bytes);
QByteArray numberingBytes(const NumberingSettings &settings);
// The prefix of a pattern: each part between two "\" is a field of the date
// ("DD", "MM", "YYYY" or "YY") or of the user's name (a run of "L"); then
// every "\" goes.
QString expandNumberPattern(const QString &pattern, const QDate &today, const QString &userName);
// The number to propose after the existing quotation numbers `existing`.
QString proposeNumber(const NumberingSettings &settings, const QString &prefix, const QStringList &existing);

} // namespace kz::reg
