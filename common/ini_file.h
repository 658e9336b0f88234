#pragma once
// Small Windows-style INI files of the data folder (recent files, command-bar
// choices, program paths...), which other programs of the suite read and write
// too:
//
//     [Section]
//     Key=Value
//
// The files are UTF-8 text (a byte-order mark is accepted on reading; a line
// that is not UTF-8 reads as Latin-1). Section and key names compare without
// regard to case; a value is read trimmed of blanks and of one pair of
// enclosing quotes. Writing changes only the line of the key concerned: every
// other line keeps its bytes (encoding, line end, byte-order mark) and its
// place, and the file is replaced as a whole through a temporary file, so a
// reader never sees half a file.

#include <QString>
#include <QStringList>

namespace kz {

class IniFile
{
public:
    // Reads `path` when it exists; a missing or unreadable file reads as empty.
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    // Reading

    // The value of `key` in `section`; empty when the section or key is missing.
    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;
    // Section names and the key names of one section, in file order.
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Changing (in memory until save())

    // Sets the key, adding it at the end of its section, and the section at the
    // end of the file, when missing. Line breaks in `value` become blanks: a
    // value cannot span lines.
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);

    // Writes the file through a temporary file and a rename; false when it
    // could not be written (errorText() then says why) and the old file stays.
    bool save();
    QString errorText() const { return m_errorText; }

private:
    // The line of a section's header and the line after its last line;
    // header = -1 when the section is missing.
    struct SectionSpan
    {
        qsizetype header = -1;
        qsizetype end = -1;
    };
    SectionSpan findSection(const QString &section) const;
    qsizetype findKeyLine(const SectionSpan &span, const QString &key) const;

    // A line as read, kept byte for byte until it is changed.
    struct Line
    {
        QString text;
        QByteArray bytes;   // as read, without its line end; empty for a line written since
        QByteArray ending;  // "\n", "\r\n", or empty for a last line without one
        bool changed = false;
    };
    Line newLine(const QString &text) const;

    QString m_path;
    QByteArray m_byteOrderMark;
    QList<Line> m_lines;
    QString m_errorText;
};

// The value of `key` in `section` of the INI file at `path`; empty for a
// missing file, section or key.
QString ReadIniValue(const QString &section, const QString &key, const QString &path);

// Sets one value and rewrites the file at `path` (created when missing);
// false when the file could not be written.
bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &path);

} // namespace kz
