#include "seq_file.h"

#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/text/windows_1252.h"

#include <QFileInfo>

#include <cmath>

namespace kz::pricelib {

namespace {

// "Le fichier « %1 » ne peut pas être lu : %2"
constexpr int kCannotRead = 9157;
// "Ligne %1 du fichier « %2 » : ligne trop longue (plus de %3 caractères)."
constexpr int kLineTooLong = 9158;
// "Ligne %1 du fichier « %2 » : plus de %3 champs."
constexpr int kTooManyFields = 9159;

} // namespace

QString GetField(QStringView line, int number)
{
    if (number < 1)
        return {};
    qsizetype start = 0;
    for (int field = 1; field < number; ++field) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'), start);
        if (bar < 0)
            return {};
        start = bar + 1;
    }
    const qsizetype end = line.indexOf(QLatin1Char('|'), start);
    return line.mid(start, end < 0 ? -1 : end - start).toString();
}

QString SeqFile::fileName() const
{
    return QFileInfo(m_file.fileName()).fileName();
}

bool SeqFile::open(const QString &path)
{
    m_file.setFileName(path);
    m_line = 0;
    m_error.clear();
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = msg(kCannotRead).arg(fileName(), m_file.errorString());
        return false;
    }
    return true;
}

bool SeqFile::next(SeqRecord &record)
{
    if (!m_error.isEmpty() || !m_file.isOpen())
        return false;
    while (!m_file.atEnd()) {
        // Room for the longest line, its CR LF and one byte more, which tells
        // an overlong line from one that fits (readLine keeps one for its end).
        QByteArray bytes = m_file.readLine(kLongestLibraryLine + 4);
        ++m_line;
        const bool ended = bytes.endsWith('\n') || m_file.atEnd();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        if (!ended || bytes.size() > kLongestLibraryLine) {
            m_error = msg(kLineTooLong).arg(m_line).arg(fileName()).arg(kLongestLibraryLine);
            return false;
        }
        if (bytes.trimmed().isEmpty())
            continue;
        const QString line = text::fromWindows1252(bytes);
        record.lineNumber = m_line;
        record.fields = line.split(QLatin1Char('|'));
        if (record.fields.size() > kMostLibraryFields) {
            m_error = msg(kTooManyFields).arg(m_line).arg(fileName()).arg(kMostLibraryFields);
            return false;
        }
        return true;
    }
    if (m_file.error() != QFileDevice::NoError) {
        m_error = msg(kCannotRead).arg(fileName(), m_file.errorString());
        return false;
    }
    return false;
}

std::optional<double> libraryNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Digits, one point and a leading sign: the C reading, never the locale's.
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || trimmed.contains(QLatin1Char(',')))
        return std::nullopt;
    for (QChar c : trimmed)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return std::nullopt;
    return value;
}

std::optional<int> libraryWholeNumber(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString libraryCode(QStringView text)
{
    return text.trimmed().toString().toUpper();
}

QString properCase(QStringView text)
{
    return ProperCase(text.trimmed().toString());
}

} // namespace kz::pricelib
