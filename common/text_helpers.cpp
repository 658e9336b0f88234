#include "text_helpers.h"

#include "user_prompts.h"
#include "platform/text/windows_1252.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kz {

namespace {

// Columns of the suite's workbooks run from "A" to "IV".
constexpr int kLastColumn = 256;
// Just above 26, so that a multiple of 26 ("Z", "AZ"...) stays in the run it ends.
constexpr double kColumnRunDivisor = 26.0001;

constexpr int kTaskCodeLength = 16;

constexpr qint32 kLargestRandom = 2147483646;

// A letter of DOS code page 850 and the code of the same letter in Windows-1252.
struct OemLetter
{
    char16_t oem;
    char16_t ansi;
};

constexpr OemLetter kOemLetters[] = {
    {128, 199}, {130, 233}, {131, 226}, {132, 228}, {133, 224}, {134, 229}, {135, 231},
    {136, 234}, {137, 235}, {138, 232}, {139, 239}, {140, 238}, {141, 236}, {142, 196},
    {143, 197}, {144, 201}, {145, 230}, {146, 198}, {147, 244}, {148, 246}, {149, 242},
    {150, 251}, {151, 249}, {153, 214}, {154, 220}, {155, 248}, {157, 216}, {160, 225},
    {161, 237}, {162, 243}, {163, 250}, {164, 241}, {165, 209}, {198, 227}, {199, 195},
    {210, 202}, {211, 203}, {212, 200}, {214, 205}, {215, 206}, {216, 207}, {221, 236},
    {224, 211}, {226, 212}, {227, 210}, {228, 245}, {229, 213}, {233, 218}, {234, 219},
    {235, 217},
};

QChar ansiOfOemLetter(QChar c)
{
    for (const OemLetter &letter : kOemLetters) {
        if (letter.oem == c.unicode())
            return QChar(letter.ansi);
    }
    return c;
}

} // namespace

QString QuotesToApostrophes(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('"'), QLatin1Char('\''));
}

QString QuotesToApostrophesVar(QVariant &value)
{
    if (value.isNull())
        return QString();
    const QString text = QuotesToApostrophes(value.toString());
    value = text;
    return text;
}

QString ColumnLetters(int column)
{
    const int run = static_cast<int>(std::floor(column / kColumnRunDivisor));
    QString letters;
    if (run != 0)
        letters.append(QChar(64 + run));
    letters.append(QChar(64 + column - 26 * run));
    return letters;
}

int ColumnNumber(const QString &text)
{
    const QString wanted = text.trimmed().toUpper();
    for (int column = 1; column <= kLastColumn; ++column) {
        if (ColumnLetters(column) == wanted)
            return column;
    }
    return 0;
}

int TaskIndexDepth(const QString &taskCode)
{
    if (taskCode.size() != kTaskCodeLength) {
        showMessage(QStringLiteral("Wrong index length WARNING"));
        showMessage(taskCode);
        return 0;
    }
    int depth = 0;
    while (depth < kTaskCodeLength / 2 && taskCode.mid(2 * depth, 2) != QLatin1String("00"))
        ++depth;
    return depth;
}

QString OemToAnsiText(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.unicode() > 127)
            c = ansiOfOemLetter(c);
    }
    return result;
}

QByteArray AnsiBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes += text::windows1252Byte(c).value_or('?');
    return bytes;
}

QString AnsiText(const QByteArray &bytes)
{
    return text::fromWindows1252(bytes);
}

bool FitsAnsiCodePage(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return text::windows1252Byte(c).has_value(); });
}

QString AnsiUpperCase(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        const QChar capital = c.toUpper();
        if (capital != c && text::windows1252Byte(c) && text::windows1252Byte(capital))
            c = capital;
    }
    return upper;
}

qint32 RandomMultipleOf13()
{
    // Drawing among the multiples themselves gives the same distribution as
    // drawing any number until one divides by 13.
    const qint32 largestFactor = kLargestRandom / 13;
    return 13 * QRandomGenerator::global()->bounded(1, largestFactor + 1);
}

QString ProperCase(const QString &text)
{
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar &c : result) {
        if (startOfWord)
            c = c.toUpper();
        startOfWord = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    }
    return result;
}

QString CapitaliseWords(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // An apostrophe is inside its word: "d'angle", not "D'Angle".
        wordStart = !c.isLetterOrNumber() && c != QLatin1Char('\'') && c != QChar(0x2019);
    }
    return result;
}

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace kz
