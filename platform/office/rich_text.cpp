/*
 * Turns an RTF document into plain text with one CharacterLook for each UTF-16 unit, and takes
 * anything without the RTF signature as UTF-8 text. Reader walks the bytes once: braces push and
 * pop a GroupState, backslashes go through readControl to control, and what remains goes to text.
 * Depending on the current group, text drops the characters, gathers them into a font name or
 * appends them to the result. Fonts are looked up as characters are appended, so the font table
 * has to come before the text that uses it.
 */
#include "rich_text.h"

#include <QMap>

#include <cctype>
#include <vector>

namespace kz::office {

namespace {

// The characters of the Windows code page documents were written in: Latin-1
// but for the printable characters it puts at 0x80 to 0x9f.
QChar windows1252(int code)
{
    // Indexed by code - 0x80: \'93 takes entry 19, the left double quotation mark U+201C. Codes
    // the page leaves undefined, such as 0x81, stand for themselves.
    static const char16_t kHigh[32] = {
        0x20ac, 0x81,   0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8d,   0x017d, 0x8f,   0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x9d,   0x017e, 0x0178,
    };
    if (code >= 0x80 && code <= 0x9f)
        return QChar(kHigh[code - 0x80]);
    return QChar(char16_t(code & 0xff));
}

// What a brace saves and restores. A nested group starts as a copy of its parent, so `skipped` and
// `fontTable` also hold for the groups inside, and changes end with the closing brace.
struct GroupState
{
    CharacterLook look;
    // The number is kept rather than the name; -1 means no font was chosen, and the look's
    // fontName then stays at its default.
    int fontNumber = -1;
    bool skipped = false;   // a destination whose text is not the document's
    bool fontTable = false; // inside \fonttbl
    int unicodeSkip = 1;    // characters that stand in for a \u character
};

class Reader
{
public:
    explicit Reader(const QByteArray &source) : m_source(source) {}

    RichText read()
    {
        // The outermost state, which is there before the first brace, so that state() has an
        // element to return.
        m_groups.push_back(GroupState());
        while (m_at < m_source.size()) {
            const char c = m_source[m_at];
            if (c == '{') {
                ++m_at;
                m_groups.push_back(m_groups.back());
                continue;
            }
            if (c == '}') {
                ++m_at;
                endGroup();
                continue;
            }
            if (c == '\\') {
                readControl();
                continue;
            }
            ++m_at;
            // Line breaks in the source only wrap it; those of the text come from \par and \line.
            if (c == '\r' || c == '\n')
                continue;
            text(QString(QChar::fromLatin1(c)));
        }
        return m_result;
    }

private:
    GroupState &state() { return m_groups.back(); }

    void endGroup()
    {
        // Stores a last font name that had no closing semicolon. This comes before the pop because
        // `fontTable` belongs to the group being closed.
        if (state().fontTable && !m_fontName.isEmpty()) {
            QString name = m_fontName.trimmed();
            if (name.endsWith(QLatin1Char(';')))
                name.chop(1);
            m_fonts.insert(m_fontNumber, name.trimmed());
            m_fontName.clear();
        }
        // A surplus closing brace must not remove the last state, since state() calls back() on
        // the vector.
        if (m_groups.size() > 1)
            m_groups.pop_back();
    }

    void text(const QString &characters)
    {
        GroupState &s = state();
        if (s.skipped)
            return;
        // In "{\f0 Arial;}" the letters arrive one at a time and gather in m_fontName until the
        // semicolon files "Arial" under 0.
        if (s.fontTable) {
            m_fontNumber = s.fontNumber;
            m_fontName += characters;
            if (m_fontName.endsWith(QLatin1Char(';'))) {
                m_fonts.insert(m_fontNumber, m_fontName.chopped(1).trimmed());
                m_fontName.clear();
            }
            return;
        }
        for (const QChar ch : characters) {
            m_result.text += ch;
            // The group's look is copied and completed with alignment and font, leaving the
            // group's own unchanged. Text and looks grow together, so the look at an index belongs
            // to the character at that index.
            CharacterLook look = s.look;
            look.alignment = m_alignment;
            if (s.fontNumber >= 0 && m_fonts.contains(s.fontNumber))
                look.fontName = m_fonts.value(s.fontNumber);
            m_result.looks.append(look);
        }
    }

    void readControl()
    {
        ++m_at; // the backslash
        if (m_at >= m_source.size())
            return;
        const char c = m_source[m_at];
        // A control symbol is a single character after the backslash. Those not handled here are
        // dropped without output.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_at;
            if (c == '\'') {
                // Two hexadecimal digits give one byte of the code page: \'e9 is 0xe9, "é".
                const int code = m_source.mid(m_at, 2).toInt(nullptr, 16);
                m_at += 2;
                text(QString(windows1252(code)));
            } else if (c == '*') {
                // Marks a destination that readers may ignore if they do not know it; here all of
                // them are skipped, until the group closes.
                state().skipped = true;
            } else if (c == '~') {
                text(QStringLiteral("\u00a0"));
            } else if (c == '\\' || c == '{' || c == '}') {
                text(QString(QChar::fromLatin1(c)));
            }
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_source.size() && std::isalpha(static_cast<unsigned char>(m_source[m_at])))
            ++m_at;
        const QByteArray word = m_source.mid(start, m_at - start);
        bool hasNumber = false;
        int number = 0;
        const qsizetype numberStart = m_at;
        if (m_at < m_source.size() && (m_source[m_at] == '-' || std::isdigit(static_cast<unsigned char>(m_source[m_at])))) {
            ++m_at;
            while (m_at < m_source.size() && std::isdigit(static_cast<unsigned char>(m_source[m_at])))
                ++m_at;
            number = m_source.mid(numberStart, m_at - numberStart).toInt();
            hasNumber = true;
        }
        // One space ends the control word and is not text; a second one would be.
        if (m_at < m_source.size() && m_source[m_at] == ' ')
            ++m_at;
        control(word, hasNumber, number);
    }

    void control(const QByteArray &word, bool hasNumber, int number)
    {
        GroupState &s = state();
        // A bare \b switches bold on, as does any number but 0; \b0 switches it off.
        const bool on = !hasNumber || number != 0;
        static const QList<QByteArray> kSkippedDestinations = {"colortbl", "stylesheet", "info", "pict", "header",
                                                               "footer", "fldinst", "object", "listtable",
                                                               "listoverridetable", "rsidtbl", "generator"};
        if (word == "fonttbl") {
            s.fontTable = true;
        } else if (kSkippedDestinations.contains(word)) {
            // Holds for the rest of this group. In a field, \fldinst hides the instruction, while
            // the result in its sibling group is still read.
            s.skipped = true;
        } else if (word == "par" || word == "line") {
            text(QStringLiteral("\n"));
        } else if (word == "tab") {
            text(QStringLiteral("\t"));
        } else if (word == "pard") {
            m_alignment = ParagraphAlignment::Left;
        } else if (word == "ql") {
            m_alignment = ParagraphAlignment::Left;
        } else if (word == "qr") {
            m_alignment = ParagraphAlignment::Right;
        } else if (word == "qc") {
            m_alignment = ParagraphAlignment::Centred;
        } else if (word == "qj") {
            m_alignment = ParagraphAlignment::Justified;
        } else if (word == "plain") {
            // \plain resets the character look but keeps the font number chosen before.
            const int font = s.fontNumber;
            s.look = CharacterLook();
            s.fontNumber = font;
        } else if (word == "b") {
            s.look.bold = on;
        } else if (word == "i") {
            s.look.italic = on;
        } else if (word == "ul") {
            s.look.underline = on;
        } else if (word == "ulnone") {
            s.look.underline = false;
        } else if (word == "strike") {
            s.look.strikeOut = on;
        } else if (word == "f" && hasNumber) {
            s.fontNumber = number;
        } else if (word == "fs" && hasNumber) {
            // Sizes are in half points: \fs24 gives 12. One outside the range leaves the earlier
            // size in force.
            if (number > 0 && number / 2.0 <= kLargestFontSize)
                s.look.pointSize = number / 2.0;
        } else if (word == "uc" && hasNumber) {
            s.unicodeSkip = number;
        } else if (word == "u" && hasNumber) {
            text(QString(QChar(char16_t(number < 0 ? number + 65536 : number))));
            skipStandIns(s.unicodeSkip);
        }
    }

    // The characters after \u that readers without Unicode would show.
    void skipStandIns(int count)
    {
        for (int i = 0; i < count && m_at < m_source.size(); ++i) {
            if (m_source[m_at] == '\\' && m_at + 1 < m_source.size() && m_source[m_at + 1] == '\'')
                m_at += 4;
            else if (m_source[m_at] == '{' || m_source[m_at] == '}')
                break;
            else
                ++m_at;
        }
    }

    // A reference, not a copy: the bytes must outlive the Reader, as `trimmed` does in
    // readRichText.
    const QByteArray &m_source;
    qsizetype m_at = 0;
    std::vector<GroupState> m_groups;
    QMap<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;
    ParagraphAlignment m_alignment = ParagraphAlignment::Left;
    RichText m_result;
};

} // namespace

RichText readRichText(const QByteArray &document)
{
    const QByteArray trimmed = document.trimmed();
    // Leading blanks were trimmed first, so they do not hide the signature.
    if (!trimmed.startsWith("{\\rtf")) {
        RichText plain;
        plain.text = QString::fromUtf8(trimmed);
        // Done before the looks are added, as it shortens the text they are counted against.
        plain.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        for (qsizetype i = 0; i < plain.text.size(); ++i)
            plain.looks.append(CharacterLook());
        return plain;
    }
    return Reader(trimmed).read();
}

} // namespace kz::office
