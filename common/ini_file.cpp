/*
 * Keeps an INI file in memory as a list of lines and answers or edits it by scanning that list
 * afresh on every call, with no index beside it. The constructor splits the bytes into m_lines;
 * lookups go through findSection and then findKeyLine, which rely on the small line parsers at the
 * top. Edits replace, insert or remove entries of m_lines, so a position from a finder holds only
 * until the next edit. Nothing reaches the disk before save(), which joins the raw bytes of
 * untouched lines with the encoded text of changed ones.
 */
#include "ini_file.h"

#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace kz {

namespace {

// The name between the brackets of a section header line, or a null text
// when the line is no header.
QString sectionNameOfLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return QString();
    // A missing closing bracket is accepted and text after the first one is ignored: "[Paths"
    // gives Paths and "[A] x" gives A.
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    const QString name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    // Callers tell a header from other lines by isNull(), so "[]" must give an empty but non-null
    // name; it still ends the section before it.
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
    // Only the first '=' separates, so "Equals=a=b" gives a=b. Trimming comes before the quotes
    // are taken off, which lets blanks inside the quotes survive.
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // A lone quote character is both first and last; the size test leaves it as the value.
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

// A line's text: UTF-8, or Latin-1 when the bytes are not UTF-8 (files
// written by older programs).
QString decodeLine(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the line count as an error, so a line
    // ending in a lone 0xE9 falls back to Latin-1. The decoding happens on conversion to QString,
    // hence text is made before hasError() is asked.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    qsizetype start = 0;
    // The mark is kept apart from the first line so that it survives a change to that line; save()
    // writes it back first.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_byteOrderMark = bytes.left(3);
        start = 3;
    }
    // "A\r\nB" gives a line A ending in "\r\n" and a line B with no ending. After a final "\n",
    // start equals the size and no extra empty line is added.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        Line line;
        if (end < 0) {
            end = bytes.size();
        } else {
            line.ending = "\n";
        }
        line.bytes = bytes.mid(start, end - start);
        if (line.bytes.endsWith('\r') && !line.ending.isEmpty()) {
            line.bytes.chop(1);
            line.ending = "\r\n";
        }
        line.text = decodeLine(line.bytes);
        m_lines.append(line);
        start = end + 1;
    }
}

// Leaves bytes empty and sets changed, which tells save() to encode text as UTF-8 instead of
// copying bytes.
IniFile::Line IniFile::newLine(const QString &text) const
{
    Line line;
    line.text = text;
    line.changed = true;
    // New and changed lines end as the file's first line does.
    line.ending = !m_lines.isEmpty() && m_lines.front().ending == "\r\n" ? QByteArray("\r\n") : QByteArray("\n");
    return line;
}

// The first header with the name wins and any next header closes the span, even one of the same
// name. end is exclusive: in "[A]", "x=1", "[B]", A gives 0 and 2, B gives 2 and 3.
IniFile::SectionSpan IniFile::findSection(const QString &section) const
{
    SectionSpan span;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionNameOfLine(m_lines[i].text);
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

// The first of several equal keys is the one found; a missing section gives -1 like a missing key.
qsizetype IniFile::findKeyLine(const SectionSpan &span, const QString &key) const
{
    for (qsizetype i = span.header + 1; span.header >= 0 && i < span.end; ++i) {
        const QString name = keyOfLine(m_lines[i].text);
        if (!name.isNull() && sameName(name, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const qsizetype line = findKeyLine(findSection(section), key);
    return line < 0 ? QString() : valueOfLine(m_lines[line].text);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findKeyLine(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        const QString name = sectionNameOfLine(line.text);
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

// A key that occurs twice is listed twice, though value() reads only the first.
QStringList IniFile::keys(const QString &section) const
{
    const SectionSpan span = findSection(section);
    QStringList names;
    for (qsizetype i = span.header + 1; span.header >= 0 && i < span.end; ++i) {
        const QString name = keyOfLine(m_lines[i].text);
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
        m_lines.append(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.append(newLine(key + QLatin1Char('=') + oneLine));
        return;
    }
    const qsizetype line = findKeyLine(span, key);
    if (line >= 0) {
        // The key keeps the spelling found in the file. Comparing the whole line means an
        // unchanged one keeps its bytes and is not encoded anew, while "Key = a" set to a still
        // becomes "Key=a".
        const QString text = keyOfLine(m_lines[line].text) + QLatin1Char('=') + oneLine;
        if (text != m_lines[line].text) {
            Line changed = newLine(text);
            if (!m_lines[line].ending.isEmpty())
                changed.ending = m_lines[line].ending;
            m_lines[line] = changed;
        }
        return;
    }
    // After the last non-blank line of the section, so the blank line that
    // separates it from the next section stays in place.
    qsizetype insertAt = span.end;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, insertAt goes from
    // 3 to 2. The bound keeps the new key below its header when the section holds only blank
    // lines.
    while (insertAt > span.header + 1 && m_lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, newLine(key + QLatin1Char('=') + oneLine));
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const qsizetype line = findKeyLine(findSection(section), key);
    if (line >= 0)
        m_lines.removeAt(line);
}

// Comments and blank lines up to the next header go with the section.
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
    QByteArray bytes = m_byteOrderMark;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        bytes.append(line.changed ? line.text.toUtf8() : line.bytes);
        // A last line without its end gets one when lines follow it.
        bytes.append(line.ending.isEmpty() && i + 1 < m_lines.size() ? QByteArray("\n") : line.ending);
    }
    // A short write skips the commit, and QSaveFile then drops its temporary file and leaves the
    // old one in place.
    if (file.write(bytes) != bytes.size() || !sys::commitDurably(file)) {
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

// Reads and rewrites the whole file on each call; several edits in one IniFile need a single
// save().
bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &path)
{
    IniFile file(path);
    file.setValue(section, key, value);
    return file.save();
}

} // namespace kz
