#include "ini_file.h"

#include <QFile>
#include <QSaveFile>

namespace kz {

namespace {

// The name between the brackets of a section header line, or a null text
// when the line is no header.
QString sectionNameOfLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    const QString name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    return name.trimmed().isNull() ? QStringLiteral("") : name.trimmed();
}

bool isCommentLine(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// The key name of a "key=value" line, or a null text for any other line.
QString keyOfLine(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || isCommentLine(line))
        return QString();
    return line.left(equals).trimmed();
}

// The value of a "key=value" line, trimmed and without one pair of enclosing quotes.
QString valueOfLine(const QString &line)
{
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path), m_lines(readLines(path)) {}

IniFile::SectionSpan IniFile::findSection(const QString &section) const
{
    SectionSpan span;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionNameOfLine(m_lines[i]);
        if (name.isNull())
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = m_lines.size();
    return span;
}

qsizetype IniFile::findKeyLine(const SectionSpan &span, const QString &key) const
{
    for (qsizetype i = span.header + 1; span.header >= 0 && i < span.end; ++i) {
        const QString name = keyOfLine(m_lines[i]);
        if (!name.isNull() && sameName(name, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const qsizetype line = findKeyLine(findSection(section), key);
    return line < 0 ? QString() : valueOfLine(m_lines[line]);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findKeyLine(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const QString &line : m_lines) {
        const QString name = sectionNameOfLine(line);
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    const SectionSpan span = findSection(section);
    QStringList names;
    for (qsizetype i = span.header + 1; span.header >= 0 && i < span.end; ++i) {
        const QString name = keyOfLine(m_lines[i]);
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const SectionSpan span = findSection(section);
    if (span.header < 0) {
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(key + QLatin1Char('=') + oneLine);
        return;
    }
    const qsizetype line = findKeyLine(span, key);
    if (line >= 0) {
        m_lines[line] = keyOfLine(m_lines[line]) + QLatin1Char('=') + oneLine;
        return;
    }
    // After the last non-blank line of the section, so the blank line that
    // separates it from the next section stays in place.
    qsizetype insertAt = span.end;
    while (insertAt > span.header + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key + QLatin1Char('=') + oneLine);
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const qsizetype line = findKeyLine(findSection(section), key);
    if (line >= 0)
        m_lines.removeAt(line);
}

void IniFile::removeSection(const QString &section)
{
    const SectionSpan span = findSection(section);
    if (span.header >= 0)
        m_lines.remove(span.header, span.end - span.header);
}

bool IniFile::save()
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorText = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString &line : m_lines)
        bytes.append(line.toUtf8()).append('\n');
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_errorText = file.errorString();
        return false;
    }
    m_errorText.clear();
    return true;
}

QString ReadIniValue(const QString &section, const QString &key, const QString &path)
{
    return IniFile(path).value(section, key);
}

bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &path)
{
    IniFile file(path);
    file.setValue(section, key, value);
    return file.save();
}

} // namespace kz
