// Parsing of number-format codes into sections of tokens.
//
// Two passes per code: a lexer cuts the code into raw pieces (quoted texts,
// escapes, brackets, placeholders, date letters) and splits it at the ";" that
// are not quoted; then each section is classified (number, scientific,
// fraction, date and time, General, text) and its raw pieces are turned into
// the tokens of that kind, where the meaning of ",", " ", "." and "m" is
// decided from their neighbours.

#include "number_format_code.h"

#include <algorithm>
#include <iterator>

namespace kz::sheet::numfmt {

namespace {

enum class RawKind {
    Literal, Digit, Dot, Comma, Blank, Percent, ExponentMark, Slash, Colon, At, General,
    DateLetters, Elapsed, AmPm, SubSecond,
};

struct Raw
{
    RawKind kind = RawKind::Literal;
    QString text;          // what the code says (the literal's text, the letters, ...)
    QString am, pm;        // the texts an AM/PM marker shows
    QChar letter;          // lowercase date letter, or the placeholder character
    int count = 1;         // letters in a run, zeros of a fraction of second
    bool showPlus = false; // "E+" rather than "E-"
};

Raw makeRaw(RawKind kind, const QString &text)
{
    Raw raw;
    raw.kind = kind;
    raw.text = text;
    return raw;
}

struct RawSection
{
    QList<Raw> pieces;
    std::optional<Condition> condition;
    int colour = 0;
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isDateLetter(QChar c)
{
    return QLatin1String("ymdhs").contains(c.toLower());
}

bool startsWithAt(const QString &code, qsizetype i, QLatin1String word)
{
    return QStringView(code).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// ----- brackets: conditions, colours, elapsed times, currencies ------------

// The named colours and their places in the 56-entry palette ([Color1] to [Color56]).
constexpr struct { const char *name; int index; } kColourNames[] = {
    {"black", 1}, {"blue", 5}, {"cyan", 8}, {"green", 4}, {"magenta", 7}, {"red", 3}, {"white", 2}, {"yellow", 6},
};

struct ComparisonText
{
    const char *text;
    Comparison comparison;
};

// Two-character operators first, so that "<=" is not read as "<".
constexpr ComparisonText kComparisons[] = {
    {"<=", Comparison::LessOrEqual}, {">=", Comparison::GreaterOrEqual}, {"<>", Comparison::NotEqual},
    {"<", Comparison::Less}, {">", Comparison::Greater}, {"=", Comparison::Equal},
};

std::optional<Condition> parseCondition(const QString &content)
{
    for (const ComparisonText &entry : kComparisons) {
        const QLatin1String op(entry.text);
        if (!content.startsWith(op))
            continue;
        bool ok = false;
        const double operand = content.mid(op.size()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return Condition{entry.comparison, operand};
    }
    return std::nullopt;
}

// The palette index a colour bracket names, 0 when it names none.
int colourIndex(const QString &lower)
{
    for (const auto &colour : kColourNames) {
        if (lower == QLatin1String(colour.name))
            return colour.index;
    }
    if (!lower.startsWith(QLatin1String("color")))
        return 0;
    bool ok = false;
    const int index = lower.mid(5).toInt(&ok);
    return ok && index >= 1 && index <= 56 ? index : 0;
}

bool isElapsed(const QString &lower)
{
    const QChar first = lower.at(0);
    if (first != QLatin1Char('h') && first != QLatin1Char('m') && first != QLatin1Char('s'))
        return false;
    return std::all_of(lower.begin(), lower.end(), [first](QChar c) { return c == first; });
}

// Reads the content of one [...]; false when it means nothing known.
bool readBracket(const QString &content, RawSection &section)
{
    if (content.isEmpty())
        return false;
    const QChar first = content.at(0);
    if (first == QLatin1Char('<') || first == QLatin1Char('>') || first == QLatin1Char('=')) {
        if (section.condition)
            return false;
        section.condition = parseCondition(content);
        return section.condition.has_value();
    }
    if (first == QLatin1Char('$')) {
        // [$€-40C]: a currency symbol and a locale; the locale part is not shown.
        const QString symbol = content.mid(1).section(QLatin1Char('-'), 0, 0);
        if (!symbol.isEmpty())
            section.pieces.append(makeRaw(RawKind::Literal, symbol));
        return true;
    }
    const QString lower = content.toLower();
    if (isElapsed(lower)) {
        Raw raw = makeRaw(RawKind::Elapsed, QLatin1Char('[') + content + QLatin1Char(']'));
        raw.letter = lower.at(0);
        raw.count = int(lower.size());
        section.pieces.append(raw);
        return true;
    }
    if (const int colour = colourIndex(lower)) {
        section.colour = colour;
        return true;
    }
    // The native digit shapes do not apply to our text.
    return lower.startsWith(QLatin1String("dbnum")) || lower.startsWith(QLatin1String("natnum"));
}

// ----- the lexer ------------------------------------------------------------

class Lexer
{
public:
    explicit Lexer(const QString &code) : m_code(code) { m_sections.append(RawSection{}); }

    // The raw sections, or nothing when the code cannot be read.
    std::optional<QList<RawSection>> run();

private:
    bool step();
    bool readQuoted();
    bool readDot();
    void readLetters(QChar c);
    void add(RawKind kind, const QString &text) { pieces().append(makeRaw(kind, text)); }
    QList<Raw> &pieces() { return m_sections.last().pieces; }
    QChar at(qsizetype i) const { return i < m_code.size() ? m_code.at(i) : QChar(); }

    const QString &m_code;
    qsizetype m_i = 0;
    QList<RawSection> m_sections;
};

std::optional<QList<RawSection>> Lexer::run()
{
    while (m_i < m_code.size()) {
        if (!step())
            return std::nullopt;
    }
    if (m_sections.size() > 4)
        return std::nullopt;
    return m_sections;
}

bool Lexer::step()
{
    const QChar c = m_code.at(m_i);
    const QChar next = at(m_i + 1);
    switch (c.unicode()) {
    case '"':
        return readQuoted();
    case '\\':
        if (next.isNull())
            return false;
        add(RawKind::Literal, QString(next));
        m_i += 2;
        return true;
    case '_':
        // Padding the width of the next character: one blank is the closest a text can do.
        if (next.isNull())
            return false;
        add(RawKind::Literal, QStringLiteral(" "));
        m_i += 2;
        return true;
    case '*':
        // Filling the cell's width with the next character belongs to the view.
        if (next.isNull())
            return false;
        m_i += 2;
        return true;
    case '[': {
        const qsizetype close = m_code.indexOf(QLatin1Char(']'), m_i + 1);
        if (close < 0 || !readBracket(m_code.mid(m_i + 1, close - m_i - 1), m_sections.last()))
            return false;
        m_i = close + 1;
        return true;
    }
    case ';':
        m_sections.append(RawSection{});
        ++m_i;
        return true;
    case '0': case '#': case '?': {
        Raw raw = makeRaw(RawKind::Digit, QString(c));
        raw.letter = c;
        pieces().append(raw);
        ++m_i;
        return true;
    }
    case '.':
        return readDot();
    }
    static constexpr struct { char c; RawKind kind; } kSingles[] = {
        {',', RawKind::Comma}, {'%', RawKind::Percent}, {'/', RawKind::Slash},
        {':', RawKind::Colon}, {'@', RawKind::At},
    };
    for (const auto &single : kSingles) {
        if (c == QLatin1Char(single.c)) {
            add(single.kind, QString(c));
            ++m_i;
            return true;
        }
    }
    if (isBlank(c)) {
        add(RawKind::Blank, QString(c));
        ++m_i;
        return true;
    }
    if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && (next == QLatin1Char('+') || next == QLatin1Char('-'))) {
        Raw raw = makeRaw(RawKind::ExponentMark, m_code.mid(m_i, 2));
        raw.showPlus = next == QLatin1Char('+');
        pieces().append(raw);
        m_i += 2;
        return true;
    }
    readLetters(c);
    return true;
}

bool Lexer::readQuoted()
{
    const qsizetype close = m_code.indexOf(QLatin1Char('"'), m_i + 1);
    if (close < 0)
        return false;
    add(RawKind::Literal, m_code.mid(m_i + 1, close - m_i - 1));
    m_i = close + 1;
    return true;
}

bool Lexer::readDot()
{
    // "ss.00": fractions of a second, when the dot follows the seconds.
    const bool afterSeconds = !pieces().isEmpty()
        && (pieces().last().kind == RawKind::DateLetters || pieces().last().kind == RawKind::Elapsed)
        && pieces().last().letter == QLatin1Char('s');
    if (afterSeconds && at(m_i + 1) == QLatin1Char('0')) {
        qsizetype end = m_i + 1;
        while (at(end) == QLatin1Char('0'))
            ++end;
        Raw raw = makeRaw(RawKind::SubSecond, m_code.mid(m_i, end - m_i));
        raw.count = int(end - m_i - 1);
        pieces().append(raw);
        m_i = end;
        return true;
    }
    add(RawKind::Dot, QStringLiteral("."));
    ++m_i;
    return true;
}

void Lexer::readLetters(QChar c)
{
    if (startsWithAt(m_code, m_i, QLatin1String("General"))) {
        add(RawKind::General, m_code.mid(m_i, 7));
        m_i += 7;
        return;
    }
    if (startsWithAt(m_code, m_i, QLatin1String("AM/PM")) || startsWithAt(m_code, m_i, QLatin1String("A/P"))) {
        const bool full = startsWithAt(m_code, m_i, QLatin1String("AM/PM"));
        const qsizetype length = full ? 5 : 3;
        Raw raw = makeRaw(RawKind::AmPm, m_code.mid(m_i, length));
        raw.am = m_code.mid(m_i, full ? 2 : 1);
        raw.pm = m_code.mid(m_i + (full ? 3 : 2), full ? 2 : 1);
        pieces().append(raw);
        m_i += length;
        return;
    }
    if (isDateLetter(c)) {
        const QChar lower = c.toLower();
        qsizetype end = m_i + 1;
        while (at(end).toLower() == lower)
            ++end;
        Raw raw = makeRaw(RawKind::DateLetters, m_code.mid(m_i, end - m_i));
        raw.letter = lower;
        raw.count = int(end - m_i);
        pieces().append(raw);
        m_i = end;
        return;
    }
    add(RawKind::Literal, QString(c));
    ++m_i;
}

// ----- sections -------------------------------------------------------------

bool has(const QList<Raw> &pieces, std::initializer_list<RawKind> kinds)
{
    return std::any_of(pieces.begin(), pieces.end(), [&](const Raw &raw) {
        return std::find(kinds.begin(), kinds.end(), raw.kind) != kinds.end();
    });
}

Token literal(const QString &text)
{
    Token token;
    token.text = text;
    return token;
}

// Consecutive literal tokens merge, which keeps rendering to one append each.
void append(QList<Token> &tokens, Token token)
{
    if (token.kind == TokenKind::Literal && !tokens.isEmpty() && tokens.last().kind == TokenKind::Literal) {
        tokens.last().text += token.text;
        return;
    }
    tokens.append(std::move(token));
}

// --- number sections

bool isLiteralDigit(const Raw &raw)
{
    return raw.kind == RawKind::Literal && raw.text.size() == 1 && raw.text.at(0).isDigit();
}

// Decides the group of every digit placeholder: the structure of the section.
class NumberCompiler
{
public:
    NumberCompiler(const QList<Raw> &pieces, Section &section)
        : m_pieces(pieces), m_section(section), m_groups(pieces.size(), DigitGroup::Integer),
          m_consumed(pieces.size(), false)
    {}

    void run();

private:
    void findFraction();
    void findExponentAndDecimals();
    void readCommas();
    void readBlanks();
    void emitTokens();
    void numberPositions();
    bool isDigit(qsizetype i) const { return i >= 0 && i < m_pieces.size() && m_pieces.at(i).kind == RawKind::Digit; }
    bool isIntegerDigit(qsizetype i) const { return isDigit(i) && m_groups.at(i) == DigitGroup::Integer; }

    const QList<Raw> &m_pieces;
    Section &m_section;
    QList<DigitGroup> m_groups;
    QList<bool> m_consumed;          // commas and blanks read as grouping or scaling
    qsizetype m_slash = -1;          // the fraction's slash
    qsizetype m_fixedDenominatorEnd = -1;
    qsizetype m_decimalPoint = -1;
    qsizetype m_exponentMark = -1;
};

void NumberCompiler::run()
{
    findFraction();
    if (m_slash < 0)
        findExponentAndDecimals();
    readCommas();
    readBlanks();
    emitTokens();
    numberPositions();
}

void NumberCompiler::findFraction()
{
    for (qsizetype i = 1; i + 1 < m_pieces.size(); ++i) {
        if (m_pieces.at(i).kind != RawKind::Slash || !isDigit(i - 1))
            continue;
        if (!isDigit(i + 1) && !isLiteralDigit(m_pieces.at(i + 1)))
            continue;
        m_slash = i;
        break;
    }
    if (m_slash < 0)
        return;
    m_section.kind = SectionKind::Fraction;
    for (qsizetype i = m_slash - 1; isDigit(i); --i)
        m_groups[i] = DigitGroup::Numerator;
    qsizetype end = m_slash + 1;
    if (isDigit(end)) {
        while (isDigit(end))
            m_groups[end++] = DigitGroup::Denominator;
    } else {
        // "0/100": the zeros after the first digit are the denominator's, not placeholders.
        while (end < m_pieces.size() && (isLiteralDigit(m_pieces.at(end)) || m_pieces.at(end).text == QLatin1String("0")))
            ++end;
        m_fixedDenominatorEnd = end;
    }
}

void NumberCompiler::findExponentAndDecimals()
{
    for (qsizetype i = 0; i + 1 < m_pieces.size(); ++i) {
        if (m_pieces.at(i).kind == RawKind::ExponentMark && isDigit(i + 1)) {
            m_exponentMark = i;
            break;
        }
    }
    const qsizetype mantissaEnd = m_exponentMark < 0 ? m_pieces.size() : m_exponentMark;
    for (qsizetype i = 0; i < mantissaEnd && m_decimalPoint < 0; ++i) {
        if (m_pieces.at(i).kind == RawKind::Dot)
            m_decimalPoint = i;
    }
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        if (!isDigit(i))
            continue;
        if (m_exponentMark >= 0 && i > m_exponentMark)
            m_groups[i] = DigitGroup::Exponent;
        else if (m_decimalPoint >= 0 && i > m_decimalPoint)
            m_groups[i] = DigitGroup::Fraction;
    }
    if (m_exponentMark >= 0)
        m_section.kind = SectionKind::Scientific;
}

// "#,##0": a comma between integer placeholders groups thousands; "0.0,,": commas
// right after the last placeholder divide by 1000 each; other commas are text.
void NumberCompiler::readCommas()
{
    for (qsizetype first = 0; first < m_pieces.size(); ++first) {
        if (m_pieces.at(first).kind != RawKind::Comma)
            continue;
        qsizetype end = first;
        while (end < m_pieces.size() && m_pieces.at(end).kind == RawKind::Comma)
            ++end;
        const bool between = isIntegerDigit(first - 1) && isIntegerDigit(end);
        const bool trailing = isDigit(first - 1) && !isDigit(end)
            && (m_groups.at(first - 1) == DigitGroup::Integer || m_groups.at(first - 1) == DigitGroup::Fraction);
        if (between)
            m_section.grouping = true;
        else if (trailing)
            m_section.decimalShift -= 3 * int(end - first);
        if (between || trailing)
            std::fill(m_consumed.begin() + first, m_consumed.begin() + end, true);
        first = end;
    }
}

// "# ##0.00": a blank between integer placeholders groups thousands when every
// such blank stands where a thousands separator would, or when commas already
// group them ("### #,##0.00"); otherwise ("0# ## ## ##", a telephone number)
// the blanks are text placed between the digits.
void NumberCompiler::readBlanks()
{
    QList<qsizetype> blanks;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        if (m_pieces.at(i).kind == RawKind::Blank && isIntegerDigit(i - 1) && isIntegerDigit(i + 1))
            blanks.append(i);
    }
    if (blanks.isEmpty())
        return;
    for (const qsizetype blank : std::as_const(blanks)) {
        int digitsToTheRight = 0;
        for (qsizetype i = blank + 1; i < m_pieces.size(); ++i)
            digitsToTheRight += isIntegerDigit(i) ? 1 : 0;
        if (digitsToTheRight % 3 != 0 && !m_section.grouping)
            return;
    }
    m_section.grouping = true;
    for (const qsizetype blank : std::as_const(blanks))
        m_consumed[blank] = true;
}

void NumberCompiler::emitTokens()
{
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const Raw &raw = m_pieces.at(i);
        if (m_consumed.at(i))
            continue;
        Token token;
        if (raw.kind == RawKind::Digit) {
            token.kind = TokenKind::Digit;
            token.placeholder = raw.letter.toLatin1();
            token.group = m_groups.at(i);
        } else if (i == m_decimalPoint) {
            token.kind = TokenKind::DecimalPoint;
        } else if (i == m_exponentMark) {
            token.kind = TokenKind::ExponentMark;
            token.text = raw.text.left(1);
            token.width = raw.showPlus ? 1 : 0;
        } else if (i == m_slash) {
            token.kind = TokenKind::Slash;
        } else if (i > m_slash && i < m_fixedDenominatorEnd) {
            token.kind = TokenKind::FixedDenominator;
            for (; i < m_fixedDenominatorEnd; ++i)
                token.text += m_pieces.at(i).text;
            --i;
            m_section.fixedDenominator = token.text.toInt();
        } else {
            if (raw.kind == RawKind::Percent)
                m_section.decimalShift += 2;
            token = literal(raw.text);
        }
        append(m_section.tokens, token);
    }
}

void NumberCompiler::numberPositions()
{
    struct Counter { DigitGroup group; int Section::*count; bool fromTheRight; };
    static constexpr Counter kCounters[] = {
        {DigitGroup::Integer, &Section::integerDigits, true},
        {DigitGroup::Fraction, &Section::fractionDigits, false},
        {DigitGroup::Exponent, &Section::exponentDigits, true},
        {DigitGroup::Numerator, &Section::numeratorDigits, true},
        {DigitGroup::Denominator, &Section::denominatorDigits, false},
    };
    for (const Counter &counter : kCounters) {
        int &count = m_section.*counter.count;
        count = 0;
        for (Token &token : m_section.tokens) {
            if (token.kind == TokenKind::Digit && token.group == counter.group)
                token.position = count++;
        }
        if (!counter.fromTheRight)
            continue;
        for (Token &token : m_section.tokens) {
            if (token.kind == TokenKind::Digit && token.group == counter.group)
                token.position = count - 1 - token.position;
        }
    }
    // "##0.0E+0" shows exponents in steps of three; "0.00E+00" keeps one integer digit.
    for (const Token &token : std::as_const(m_section.tokens)) {
        if (token.kind == TokenKind::Digit && token.group == DigitGroup::Integer) {
            m_section.engineering = token.placeholder == '#' && m_section.integerDigits > 1;
            break;
        }
    }
}

// --- date and time sections

DatePart datePartOf(QChar letter, int count)
{
    switch (letter.toLatin1()) {
    case 'y':
        return count <= 2 ? DatePart::Year2 : DatePart::Year4;
    case 'm': {
        static constexpr DatePart kMonths[] = {DatePart::Month, DatePart::Month2, DatePart::MonthShortName,
                                               DatePart::MonthName, DatePart::MonthLetter};
        return kMonths[std::min(count, 5) - 1];
    }
    case 'd': {
        static constexpr DatePart kDays[] = {DatePart::Day, DatePart::Day2, DatePart::DayShortName, DatePart::DayName};
        return kDays[std::min(count, 4) - 1];
    }
    case 'h':
        return count == 1 ? DatePart::Hour : DatePart::Hour2;
    default:
        return count == 1 ? DatePart::Second : DatePart::Second2;
    }
}

bool isHourPart(DatePart part)
{
    return part == DatePart::Hour || part == DatePart::Hour2 || part == DatePart::ElapsedHours;
}

bool isSecondPart(DatePart part)
{
    return part == DatePart::Second || part == DatePart::Second2 || part == DatePart::ElapsedSeconds;
}

// "m" and "mm" are minutes right after hours or right before seconds, months elsewhere.
void resolveMinutes(QList<Token> &tokens)
{
    auto neighbour = [&tokens](qsizetype from, int step) -> const Token * {
        for (qsizetype i = from + step; i >= 0 && i < tokens.size(); i += step) {
            if (tokens.at(i).kind == TokenKind::DatePart)
                return &tokens.at(i);
        }
        return nullptr;
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token &token = tokens[i];
        if (token.kind != TokenKind::DatePart || (token.datePart != DatePart::Month && token.datePart != DatePart::Month2))
            continue;
        const Token *before = neighbour(i, -1);
        const Token *after = neighbour(i, +1);
        if ((before && isHourPart(before->datePart)) || (after && isSecondPart(after->datePart)))
            token.datePart = token.datePart == DatePart::Month ? DatePart::Minute : DatePart::Minute2;
    }
}

void compileDateTime(const QList<Raw> &pieces, Section &section)
{
    section.kind = SectionKind::DateTime;
    for (const Raw &raw : pieces) {
        Token token;
        switch (raw.kind) {
        case RawKind::DateLetters:
            token.kind = TokenKind::DatePart;
            token.datePart = datePartOf(raw.letter, raw.count);
            break;
        case RawKind::Elapsed: {
            static constexpr struct { char letter; DatePart part; } kElapsed[] = {
                {'h', DatePart::ElapsedHours}, {'m', DatePart::ElapsedMinutes}, {'s', DatePart::ElapsedSeconds}};
            token.kind = TokenKind::DatePart;
            for (const auto &entry : kElapsed) {
                if (raw.letter == QLatin1Char(entry.letter))
                    token.datePart = entry.part;
            }
            token.width = raw.count;
            break;
        }
        case RawKind::AmPm:
            token.kind = TokenKind::AmPm;
            token.text = raw.am;
            token.alternative = raw.pm;
            section.twelveHour = true;
            break;
        case RawKind::SubSecond:
            token.kind = TokenKind::SubSecond;
            token.width = raw.count;
            section.subSecondDigits = std::max(section.subSecondDigits, std::min(raw.count, 3));
            break;
        case RawKind::Slash:
            token.kind = TokenKind::DateSeparator;
            break;
        case RawKind::Colon:
            token.kind = TokenKind::TimeSeparator;
            break;
        default:
            token = literal(raw.text);
        }
        append(section.tokens, token);
    }
    resolveMinutes(section.tokens);
}

// --- text, General and literal-only sections

void compilePlain(const QList<Raw> &pieces, Section &section, SectionKind kind)
{
    section.kind = kind;
    for (const Raw &raw : pieces) {
        Token token = literal(raw.text);
        if (raw.kind == RawKind::At) {
            token.kind = TokenKind::TextPlaceholder;
            section.hasTextPlaceholder = true;
        } else if (raw.kind == RawKind::General) {
            token.kind = TokenKind::General;
        }
        append(section.tokens, token);
    }
}

std::optional<Section> compileSection(const RawSection &raw)
{
    Section section;
    section.condition = raw.condition;
    section.colour = raw.colour;
    const QList<Raw> &pieces = raw.pieces;
    const bool hasDigits = has(pieces, {RawKind::Digit});
    const bool hasDate = has(pieces, {RawKind::DateLetters, RawKind::Elapsed, RawKind::SubSecond});
    const bool hasText = has(pieces, {RawKind::At});
    const bool hasGeneral = has(pieces, {RawKind::General});
    if (hasText && (hasDigits || hasDate || hasGeneral))
        return std::nullopt;
    if (hasGeneral && (hasDigits || hasDate))
        return std::nullopt;
    if (hasDigits) {
        // Letters of dates among digit placeholders ("0.00 m") are text.
        NumberCompiler(pieces, section).run();
    } else if (hasDate) {
        compileDateTime(pieces, section);
    } else {
        compilePlain(pieces, section, hasText ? SectionKind::Text : hasGeneral ? SectionKind::General : SectionKind::Number);
    }
    return section;
}

} // namespace

bool Condition::accepts(double value) const
{
    switch (comparison) {
    case Comparison::Less: return value < operand;
    case Comparison::LessOrEqual: return value <= operand;
    case Comparison::Greater: return value > operand;
    case Comparison::GreaterOrEqual: return value >= operand;
    case Comparison::Equal: return value == operand;
    case Comparison::NotEqual: return value != operand;
    }
    return false;
}

CompiledCode compileFormatCode(const QString &code)
{
    CompiledCode compiled;
    if (code.trimmed().isEmpty()) {
        Section general;
        general.kind = SectionKind::General;
        Token token;
        token.kind = TokenKind::General;
        general.tokens.append(token);
        compiled.sections.append(general);
        compiled.valid = true;
        return compiled;
    }
    const std::optional<QList<RawSection>> raw = Lexer(code).run();
    if (!raw)
        return compiled;
    for (const RawSection &rawSection : *raw) {
        std::optional<Section> section = compileSection(rawSection);
        if (!section)
            return CompiledCode{};
        compiled.sections.append(std::move(*section));
    }
    // Only the last section may hold the text placeholder.
    for (qsizetype i = 0; i + 1 < compiled.sections.size(); ++i) {
        if (compiled.sections.at(i).hasTextPlaceholder)
            return CompiledCode{};
    }
    compiled.valid = true;
    return compiled;
}

} // namespace kz::sheet::numfmt
