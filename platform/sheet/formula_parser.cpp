// The formula parser: a recursive descent over the text, one function per level
// of Excel's operator precedence, emitting tokens in reverse Polish order as it
// goes. Lowest to highest:
//   comparison  = concatenation { ("=" | "<>" | "<" | ">" | "<=" | ">=") concatenation }
//   concatenation = additive { "&" additive }
//   additive    = multiplicative { ("+" | "-") multiplicative }
//   multiplicative = power { ("*" | "/") power }
//   power       = unary { "^" unary }
//   unary       = ("-" | "+") unary | postfix        (-2^2 is 4, as in Excel)
//   postfix     = intersection { "%" }
//   intersection = primary { " " primary }           (between references only)
//   primary     = number | text | boolean | error | "(" comparison ")" | array
//               | function "(" [arguments] ")" | reference | name
//   array       = "{" row { ";" row } "}"           (the French syntax alike)
//   row         = constant { "," constant }         ("." in the French syntax)
//
// The arguments that take arrays (all of SUMPRODUCT's, LOOKUP's vectors,
// MATCH's, INDEX's) mark the operators and functions inside them with
// kArrayContext (markArrayArguments), for the evaluator to take ranges there
// element by element.

#include "formula.h"

#include "cell_address.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace kz::sheet {
namespace {

// Turns the text of one formula into a token list in reverse Polish order, ready for a stack
// evaluator. parseFormula checks the length and runs a Parser over the text; its functions call
// each other from the loosest operator down to single operands, sharing one cursor (m_pos) and one
// growing result (m_formula). A function returns false when the text does not fit, and the places
// that try another reading put the cursor back first. Relative references are stored as offsets
// from the owner cell. Once the whole text is read, markArrayArguments walks the finished tokens,
// because a function's token comes after its arguments.
struct ErrorSpelling
{
    const char16_t *text;
    ErrorCode code;
    // True for spellings read in the local syntax alone; the others are read in both, so "#VALUE!"
    // is accepted next to "#VALEUR!" in a French formula.
    bool localOnly;
};

// Longest spellings first, so that "#N/A" never shadows a longer one.
constexpr ErrorSpelling kErrorSpellings[] = {
    {u"#NOMBRE!", ErrorCode::Num, true},   {u"#VALEUR!", ErrorCode::Value, true},
    {u"#DIV/0!", ErrorCode::Div0, false},  {u"#VALUE!", ErrorCode::Value, false},
    {u"#NAME?", ErrorCode::Name, false},   {u"#NULL!", ErrorCode::Null, false},
    {u"#NOM?", ErrorCode::Name, true},     {u"#NUL!", ErrorCode::Null, true},
    {u"#NUM!", ErrorCode::Num, false},     {u"#REF!", ErrorCode::Ref, false},
    {u"#N/A", ErrorCode::NA, false},
};

struct BinaryOperator
{
    const char16_t *text;
    TokenKind kind;
    int level; // 0 comparison, 1 concatenation, 2 additive, 3 multiplicative, 4 power
};

// Two-character operators before their one-character prefixes.
constexpr BinaryOperator kBinaryOperators[] = {
    {u"<>", TokenKind::NotEqual, 0},  {u"<=", TokenKind::LessEqual, 0},
    {u">=", TokenKind::GreaterEqual, 0}, {u"=", TokenKind::Equal, 0},
    {u"<", TokenKind::Less, 0},       {u">", TokenKind::Greater, 0},
    {u"&", TokenKind::Concatenate, 1},
    {u"+", TokenKind::Add, 2},        {u"-", TokenKind::Subtract, 2},
    {u"*", TokenKind::Multiply, 3},   {u"/", TokenKind::Divide, 3},
    {u"^", TokenKind::Power, 4},
};
// The tightest binary level: its operands come from unary() instead of from a further level.
constexpr int kPowerLevel = 4;

// The arguments that take arrays, by function: bit i for argument i, from 0.
struct ArrayArguments
{
    // Compared exactly with FunctionDef::name, so it must be the canonical upper-case name.
    const char *function;
    quint32 arguments;
};

// The bits count from the first argument: LOOKUP's mask is 2 | 4 = 6, its second and third
// arguments, and ~0u sets all 32 bits.
constexpr ArrayArguments kArrayArguments[] = {
    {"INDEX", 1u << 0},
    {"LOOKUP", 1u << 1 | 1u << 2},
    {"MATCH", 1u << 1},
    {"SUMPRODUCT", ~0u},
};

quint32 arrayArgumentsOf(const FunctionDef *function)
{
    // An unknown function has no definition, and so no array arguments.
    if (!function)
        return 0;
    for (const ArrayArguments &entry : kArrayArguments)
        if (qstrcmp(entry.function, function->name) == 0)
            return entry.arguments;
    return 0;
}

// Tests a range of TokenKind, so it depends on the order of that enumeration: Function, the
// operators and Percent must stay between these two bounds. Paren lies in the range but computes
// nothing itself.
bool takesArrayContext(TokenKind kind)
{
    return kind >= TokenKind::Function && kind <= TokenKind::Percent && kind != TokenKind::Paren;
}

// How many values a token takes from the evaluation stack (it leaves one,
// but for a union, whose parts stay there as arguments).
int operandCount(const Token &t)
{
    switch (t.kind) {
    case TokenKind::Function: return t.argumentCount;
    case TokenKind::Paren:
    case TokenKind::Negate:
    case TokenKind::UnaryPlus:
    case TokenKind::Percent: return 1;
    // A negative count tells markArrayArguments to leave its stack alone, since the parts remain
    // there as separate arguments.
    case TokenKind::Union: return -1;
    // Also relies on the enumeration order: the kinds from Add to Intersect are the binary
    // operators. What remains, such as constants and references, takes nothing from the stack.
    default: return t.kind >= TokenKind::Add && t.kind <= TokenKind::Intersect ? 2 : 0;
    }
}

// Digits and the dot are left out because primary() must send "2:5" and ".5" to the number
// functions; "$" is in for references such as "$A$1".
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'\\' || c == u'$';
}

bool isWordChar(QChar c)
{
    // The dot keeps a function name such as ARRONDI.SUP in one word. The colon and "!" are not
    // word characters, so a word stops before them and the caller can test for a range or a sheet
    // prefix.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'$';
}

class Parser
{
public:
    // The parser keeps a view of the text and a reference to the names, so both must outlive it.
    Parser(QStringView text, FormulaSyntax syntax, int ownerRow, int ownerColumn, FormulaNames &names)
        : m_text(text), m_local(syntax == FormulaSyntax::Local), m_ownerRow(ownerRow),
          m_ownerColumn(ownerColumn), m_names(names)
    {
    }

    std::optional<Formula> parse()
    {
        // Blank text is refused here, and so is a leading "=", which no operand starts with: the
        // caller has to strip it.
        skipBlanks();
        if (atEnd() || !comparison())
            return std::nullopt;
        skipBlanks();
        // Anything left over refuses the formula: "1 2" reads the 1, finds no operator and stops
        // before the 2.
        if (!atEnd())
            return std::nullopt;
        markArrayArguments(m_formula);
        // The result is moved out, so a Parser serves for one call of parse().
        return std::move(m_formula);
    }

    // Whether a known function was given a count of arguments it does not take.
    bool argumentCountFailed() const { return m_argumentCountFailed; }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        // Past the end this gives a null character, which equals no operator, separator or digit.
        // Most tests therefore need no atEnd() of their own, but a loop that consumes arbitrary
        // characters does, or it would not stop.
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }
    void skipBlanks()
    {
        while (!atEnd() && (peek() == u' ' || peek() == u'\n' || peek() == u'\r' || peek() == u'\t'))
            ++m_pos;
    }
    // The local syntax needs ";" here because its comma is the decimal mark: "SOMME(C1:C3;1,5)"
    // has two arguments.
    QChar argumentSeparator() const { return m_local ? QChar(u';') : QChar(u','); }
    QChar decimalMark() const { return m_local ? QChar(u',') : QChar(u'.'); }

    void emitToken(Token token) { m_formula.tokens.push_back(token); }
    void emitKind(TokenKind kind)
    {
        Token t;
        t.kind = kind;
        emitToken(t);
    }
    // The returned index is what a token stores, so texts may be added or removed at the end of
    // the list only.
    int addText(const QString &text)
    {
        m_formula.texts.append(text);
        return int(m_formula.texts.size() - 1);
    }

    // Binary levels 0 to 4, each calling the next.
    bool binaryLevel(int level)
    {
        if (!(level == kPowerLevel ? unary() : binaryLevel(level + 1)))
            return false;
        // Looping, rather than recursing on the right side, groups equal operators from the left:
        // "2^3^2" becomes 2 3 ^ 2 ^, which is 64.
        for (;;) {
            skipBlanks();
            const BinaryOperator *op = binaryOperatorHere(level);
            if (!op)
                return true;
            m_pos += qsizetype(std::char_traits<char16_t>::length(op->text));
            skipBlanks();
            if (!(level == kPowerLevel ? unary() : binaryLevel(level + 1)))
                return false;
            emitKind(op->kind);
        }
    }
    bool comparison() { return binaryLevel(0); }

    const BinaryOperator *binaryOperatorHere(int level) const
    {
        const QChar first = peek(), second = peek(1);
        for (const BinaryOperator &op : kBinaryOperators) {
            // A one-character operator ends in a zero at text[1], so its second character is not
            // compared.
            if (op.text[0] != first.unicode() || (op.text[1] && op.text[1] != second.unicode()))
                continue;
            // The first match settles which operator stands here, whatever its level. At another
            // level the answer is null, and the caller further up finds it: in "1*2+3" the "+"
            // ends the multiplicative loop and is taken by the additive one.
            return op.level == level ? &op : nullptr;
        }
        return nullptr;
    }

    bool unary()
    {
        skipBlanks();
        if (peek() == u'-' || peek() == u'+') {
            const bool negate = peek() == u'-';
            ++m_pos;
            // The sign is emitted as soon as its own operand is read, before any "^" that follows:
            // "-2^2" gives 2 Negate 2 ^, which is 4. Signs may repeat, as in "--3".
            if (!unary())
                return false;
            emitKind(negate ? TokenKind::Negate : TokenKind::UnaryPlus);
            return true;
        }
        if (!intersection())
            return false;
        // Percent signs are taken before the recursion returns to a sign, so "-50%" negates 0.5.
        for (;;) {
            skipBlanks();
            if (peek() != u'%')
                return true;
            ++m_pos;
            emitKind(TokenKind::Percent);
        }
    }

    // intersection = primary { " " primary }: a blank between two references is
    // the intersection operator, binding tighter than any other.
    bool intersection()
    {
        if (!primary())
            return false;
        for (;;) {
            const qsizetype before = m_pos;
            // The blank counts as an operator only after something that may be a reference; after
            // a number it is left for the callers to skip.
            if (!isReferenceToken(m_formula.tokens.back()) || !(peek() == u' '))
                return true;
            skipBlanks();
            const QChar next = peek();
            // A blank may also be mere spacing, as in "A1 + B1". When the next character cannot
            // begin a reference, or no operand can be read, the cursor goes back and the levels
            // above look for their operators.
            if (!(isWordStart(next) || next.isDigit() || next == u'\'' || next == u'(') || !primary()) {
                m_pos = before;
                return true;
            }
            // "A1 5" does read a second operand, but a number cannot be intersected, so the
            // formula is refused.
            if (!isReferenceToken(m_formula.tokens.back()))
                return false;
            emitKind(TokenKind::Intersect);
        }
    }

    static bool isReferenceToken(const Token &t)
    {
        // Judged by kind alone: a Paren counts whatever it encloses, which lets "A1:C3 (C2:C3)"
        // read, and a Name counts before anyone knows what it stands for.
        switch (t.kind) {
        case TokenKind::Reference:
        case TokenKind::Area:
        case TokenKind::Name:
        case TokenKind::Intersect:
        case TokenKind::Paren: return true;
        default: return false;
        }
    }

    bool primary()
    {
        skipBlanks();
        // The first character decides the branch. "$2:$5" begins with a word character, so it
        // reaches wholeRows() by way of word() and reference().
        const QChar c = peek();
        if (c == u'(')
            return parenthesised();
        if (c == u'"')
            return textConstant();
        if (c == u'{')
            return arrayConstant();
        if (c == u'#')
            return errorConstant();
        if (c == u'\'')
            return quotedSheetReference();
        if (c.isDigit() || c == decimalMark())
            return rowRangeOrNumber();
        if (isWordStart(c))
            return word();
        return false;
    }

    bool parenthesised()
    {
        ++m_pos;
        if (!comparison())
            return false;
        skipBlanks();
        if (peek() != u')')
            return false;
        ++m_pos;
        // The parentheses get a token of their own, although the token order already holds the
        // grouping, so that they can be shown again when the formula is read back.
        emitKind(TokenKind::Paren);
        return true;
    }

    bool textConstant()
    {
        QString text;
        ++m_pos;
        for (;;) {
            if (atEnd())
                return false;
            if (peek() == u'"') {
                if (peek(1) != u'"')
                    break;
                // Skips the first quote of a doubled pair; the second is then added as text, so
                // "a""b" holds one quote between its letters.
                ++m_pos;
            }
            text += peek();
            ++m_pos;
        }
        ++m_pos;
        Token t;
        t.kind = TokenKind::Text;
        t.index = addText(text);
        emitToken(t);
        return true;
    }

    // {1,2;3,4}: constants only, rows of one length.
    bool arrayConstant()
    {
        ++m_pos;
        auto array = std::make_shared<ValueArray>();
        // The comma is the decimal mark in the local syntax, so columns are parted by "." there;
        // rows are parted by ";" in both.
        const QChar columnSeparator = m_local ? QChar(u'.') : QChar(u',');
        int column = 0;
        for (;;) {
            skipBlanks();
            const std::optional<Value> element = arrayElement();
            if (!element)
                return false;
            array->values.push_back(*element);
            ++column;
            skipBlanks();
            const QChar next = peek();
            ++m_pos;
            if (next == columnSeparator)
                continue;
            // The first row fixes the width and later rows must match it. In {1,2;3,4} the ";"
            // after the 2 sets columns to 2, and the "}" closes the second row with column again
            // at 2. The values lie row after row in one list.
            if (array->rows == 0)
                array->columns = column;
            if (column != array->columns)
                return false;
            ++array->rows;
            column = 0;
            if (next == u';')
                continue;
            // Also refuses an array that is never closed, since the character read past the end is
            // null.
            if (next != u'}')
                return false;
            break;
        }
        Token t;
        t.kind = TokenKind::Array;
        t.index = int(m_formula.arrays.size());
        m_formula.arrays.push_back(std::move(array));
        emitToken(t);
        return true;
    }

    // One constant of an array: a number (signed), a text, a boolean or an error.
    std::optional<Value> arrayElement()
    {
        // The element is read by the functions that emit tokens, then its token is taken off
        // again; comparing with this size makes sure that exactly one was added.
        const std::size_t before = m_formula.tokens.size();
        const QChar c = peek();
        double sign = 1;
        if (c == u'-' || c == u'+') {
            sign = c == u'-' ? -1 : 1;
            ++m_pos;
        }
        const QChar first = peek();
        bool parsed = false;
        // A signed text is refused. The "+" needs its own test because it leaves sign at 1.
        if (first == u'"')
            parsed = sign == 1 && c != u'+' && textConstant();
        else if (first == u'#')
            parsed = sign == 1 && errorConstant();
        else if (first.isDigit() || first == decimalMark())
            parsed = number();
        else if (isWordStart(first)) {
            // Only the booleans are accepted among words; a reference or a name leaves parsed
            // false and refuses the array.
            const QString word = readWord().toString().toUpper();
            const bool isTrue = word == u"TRUE" || (m_local && word == u"VRAI");
            const bool isFalse = word == u"FALSE" || (m_local && word == u"FAUX");
            if (isTrue || isFalse) {
                Token t;
                t.kind = TokenKind::Boolean;
                t.index = isTrue ? 1 : 0;
                m_formula.tokens.push_back(t);
                parsed = true;
            }
        }
        if (!parsed || m_formula.tokens.size() != before + 1)
            return std::nullopt;
        const Token t = m_formula.tokens.back();
        m_formula.tokens.pop_back();
        switch (t.kind) {
        case TokenKind::Number: return Value(sign * t.number);
        case TokenKind::Text: {
            // textConstant() has just appended this text; removing it leaves the array as its only
            // holder and keeps the other indexes valid.
            const QString text = m_formula.texts.takeLast();
            return Value(text);
        }
        case TokenKind::Boolean: return Value::boolean(t.index != 0);
        case TokenKind::Error: return Value(ErrorCode(t.index));
        default: return std::nullopt;
        }
    }

    bool errorConstant()
    {
        for (const ErrorSpelling &e : kErrorSpellings) {
            const QStringView spelling(e.text);
            if ((m_local || !e.localOnly)
                && m_text.mid(m_pos).startsWith(spelling, Qt::CaseInsensitive)) {
                m_pos += spelling.size();
                Token t;
                t.kind = TokenKind::Error;
                t.index = int(e.code);
                emitToken(t);
                return true;
            }
        }
        return false;
    }

    // A number, or a range of whole rows ("2:5", "$2:$5") which also begins with digits.
    bool rowRangeOrNumber()
    {
        // Tried first because number() would accept the 2 of "2:5" and leave ":5" unreadable. On
        // failure wholeRows() has put the cursor back.
        if (wholeRows(-1))
            return true;
        return number();
    }

    bool number()
    {
        const qsizetype start = m_pos;
        while (peek().isDigit())
            ++m_pos;
        if (peek() == decimalMark()) {
            ++m_pos;
            while (peek().isDigit())
                ++m_pos;
        }
        // The "E" belongs to the number only when a digit follows, directly or after a sign.
        if ((peek() == u'E' || peek() == u'e')
            && (peek(1).isDigit() || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()))) {
            // Passes the "E" and the sign or first digit after it; the loop takes the rest, if
            // there is more.
            m_pos += 2;
            while (peek().isDigit())
                ++m_pos;
        }
        QString digits = m_text.mid(start, m_pos - start).toString();
        if (m_local)
            digits.replace(u',', u'.');
        bool ok = false;
        const double number = digits.toDouble(&ok);
        if (!ok)
            return false;
        Token t;
        t.kind = TokenKind::Number;
        t.number = number;
        emitToken(t);
        return true;
    }

    // "$2:$5" at the current position; the position is unchanged when it is not one.
    bool wholeRows(int sheet)
    {
        const qsizetype start = m_pos;
        const auto first = rowNumber();
        if (first && peek() == u':') {
            ++m_pos;
            const auto last = rowNumber();
            // A word character after the second row number means that this is not a range of whole
            // rows, as in "2:5A".
            if (last && !isWordChar(peek())) {
                Token t;
                t.kind = TokenKind::Area;
                t.flags = kWholeRows;
                t.sheet = sheet;
                t.first = rowCorner(*first);
                t.last = rowCorner(*last);
                // The columns span the whole sheet and are absolute, so they do not depend on the
                // owner's column.
                t.first.column = 1;
                t.last.column = kMaxColumns;
                t.first.columnAbsolute = t.last.columnAbsolute = true;
                emitToken(t);
                return true;
            }
        }
        m_pos = start;
        return false;
    }

    // A row number with its optional "$": (row, absolute).
    std::optional<std::pair<int, bool>> rowNumber()
    {
        const bool absolute = peek() == u'$';
        const qsizetype start = m_pos;
        if (absolute)
            ++m_pos;
        int row = 0;
        int count = 0;
        // isDigit() accepts digits of other scripts, which the subtraction below would turn into
        // wrong values. Six digits at most keep the sum far from overflow.
        while (peek().isDigit() && peek().unicode() <= u'9' && count < 6) {
            row = row * 10 + (peek().unicode() - u'0');
            ++m_pos;
            ++count;
        }
        if (count == 0 || row < 1 || row > kMaxRows) {
            m_pos = start;
            return std::nullopt;
        }
        return std::make_pair(row, absolute);
    }

    RefCorner rowCorner(std::pair<int, bool> row) const
    {
        RefCorner corner;
        corner.rowAbsolute = row.second;
        // A relative row is kept as its distance from the owner: row 5 named in a formula of row 3
        // is held as 2, "$5" as 5.
        corner.row = row.second ? row.first : row.first - m_ownerRow;
        return corner;
    }

    RefCorner cellCorner(const CellAddress &a) const
    {
        RefCorner corner;
        corner.rowAbsolute = a.rowAbsolute;
        corner.columnAbsolute = a.columnAbsolute;
        // In a formula in E10, "A1" is held as row -9 and column -4, while "$B$2" is held as 2 and
        // 2. Copies of a formula down a column can thus have equal tokens.
        corner.row = a.rowAbsolute ? a.row : a.row - m_ownerRow;
        corner.column = a.columnAbsolute ? a.column : a.column - m_ownerColumn;
        return corner;
    }

    QStringView readWord()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isWordChar(peek()))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A function call, a boolean, a reference with or without its sheet, or a name.
    bool word()
    {
        const qsizetype start = m_pos;
        const QStringView text = readWord();
        // Tested before any reference, so a function name shaped like a cell address is still read
        // as a call.
        if (peek() == u'(')
            return functionCall(text.toString());
        if (peek() == u'!') {
            ++m_pos;
            const int sheet = m_names.sheetIdByName(text.toString());
            // An unknown sheet refuses the whole formula, unlike an unknown function or name.
            if (sheet < 0)
                return false;
            return reference(sheet);
        }
        // reference() reads the word again by itself, and a failed attempt may leave the cursor
        // further on; hence the return to the start both before and after it.
        m_pos = start;
        if (reference(-1))
            return true;
        m_pos = start;
        readWord();
        return booleanOrName(text.toString());
    }

    bool quotedSheetReference()
    {
        QString name;
        ++m_pos;
        for (;;) {
            if (atEnd())
                return false;
            if (peek() == u'\'') {
                if (peek(1) != u'\'')
                    break;
                ++m_pos;
            }
            name += peek();
            ++m_pos;
        }
        ++m_pos;
        if (peek() != u'!')
            return false;
        ++m_pos;
        // A bracketed book name goes to externalReference() before the sheet lookup, since such a
        // name belongs to another workbook.
        if (name.startsWith(u'[') && name.contains(u']'))
            return externalReference(name);
        const int sheet = m_names.sheetIdByName(name);
        if (sheet < 0)
            return false;
        return reference(sheet);
    }

    // A reference into another workbook ("'[Book]Sheet'!A1"): parsed for its shape,
    // kept with its book and sheet as text.
    bool externalReference(const QString &bookAndSheet)
    {
        const qsizetype before = m_formula.tokens.size();
        if (!reference(-1))
            return false;
        // reference() adds a single token, so the one at this index is the one to relabel.
        Token &t = m_formula.tokens[before];
        t.index = addText(bookAndSheet);
        // Must come before the kind is overwritten: the flag is then the only sign that the
        // reference was an area.
        if (t.kind == TokenKind::Area)
            t.flags |= kExternalArea;
        t.kind = TokenKind::ExternalReference;
        return true;
    }

    // A1, A1:B2, A:B or 2:5 at the current position (after any sheet prefix).
    bool reference(int sheet)
    {
        if (peek().isDigit() || (peek() == u'$' && peek(1).isDigit()))
            return wholeRows(sheet);
        const qsizetype start = m_pos;
        const QStringView firstText = readWord();
        const auto first = parseCellAddress(firstText);
        if (!first)
            return wholeColumns(sheet, start);
        Token t;
        t.sheet = sheet;
        t.first = cellCorner(*first);
        t.kind = TokenKind::Reference;
        if (peek() == u':') {
            const qsizetype colon = m_pos;
            ++m_pos;
            const auto last = parseCellAddress(readWord());
            if (last) {
                t.kind = TokenKind::Area;
                t.last = cellCorner(*last);
                orderCorners(t);
            } else {
                // With no address after the colon, the single cell is kept and the colon stays
                // unread, which refuses a text such as "A1:".
                m_pos = colon;
            }
        }
        if (peek() == u'(')
            return false;
        emitToken(t);
        return true;
    }

    // "A:C", "$A:$C".
    bool wholeColumns(int sheet, qsizetype start)
    {
        // The caller has already read a whole word; the letters are read again here to separate
        // the "$" from the column name.
        m_pos = start;
        const auto first = columnLetters();
        if (!first || peek() != u':')
            return false;
        ++m_pos;
        const auto last = columnLetters();
        if (!last || isWordChar(peek()))
            return false;
        Token t;
        t.kind = TokenKind::Area;
        t.flags = kWholeColumns;
        t.sheet = sheet;
        t.first.columnAbsolute = first->second;
        t.first.column = first->second ? first->first : first->first - m_ownerColumn;
        t.last.columnAbsolute = last->second;
        t.last.column = last->second ? last->first : last->first - m_ownerColumn;
        // All the rows, held as absolute, so the area does not shift with the owner's row.
        t.first.row = 1;
        t.last.row = kMaxRows;
        t.first.rowAbsolute = t.last.rowAbsolute = true;
        emitToken(t);
        return true;
    }

    std::optional<std::pair<int, bool>> columnLetters()
    {
        const bool absolute = peek() == u'$';
        if (absolute)
            ++m_pos;
        const qsizetype start = m_pos;
        // Restricted to ASCII because isLetter() also accepts accented and other letters. The
        // cursor is not put back on failure; word() does that.
        while (!atEnd() && peek().unicode() < 128 && peek().isLetter())
            ++m_pos;
        const auto column = columnFromName(m_text.mid(start, m_pos - start));
        if (!column)
            return std::nullopt;
        return std::make_pair(*column, absolute);
    }

    // B5:A1 is held as A1:B5, as spreadsheets store it.
    void orderCorners(Token &t) const
    {
        // Rows and columns are ordered separately, so "A5:B1" also becomes A1:B5. The comparison
        // needs real positions, since one corner may be an offset: in row 10, "A$5:A3" holds 5 and
        // -7, yet row 5 is the later one. Each "$" moves with its coordinate, giving A3:A$5.
        if (absoluteRow(t.first, m_ownerRow) > absoluteRow(t.last, m_ownerRow))
            std::swap(t.first.row, t.last.row), std::swap(t.first.rowAbsolute, t.last.rowAbsolute);
        if (absoluteColumn(t.first, m_ownerColumn) > absoluteColumn(t.last, m_ownerColumn))
            std::swap(t.first.column, t.last.column),
                std::swap(t.first.columnAbsolute, t.last.columnAbsolute);
    }

    bool booleanOrName(const QString &text)
    {
        const QString upper = text.toUpper();
        const bool isTrue = upper == u"TRUE" || (m_local && upper == u"VRAI");
        const bool isFalse = upper == u"FALSE" || (m_local && upper == u"FAUX");
        Token t;
        if (isTrue || isFalse) {
            t.kind = TokenKind::Boolean;
            t.index = isTrue ? 1 : 0;
        } else {
            // The French booleans are no names in the engine's syntax either:
            // a formula shown in French must read back as the same formula.
            if (text.contains(u'$') || text.front().isDigit() || upper == u"VRAI" || upper == u"FAUX")
                return false;
            t.kind = TokenKind::Name;
            // No check that the name is defined: the formula is accepted, and an undefined name
            // shows as #NAME? when computed.
            t.index = m_names.nameId(text);
        }
        emitToken(t);
        return true;
    }

    bool functionCall(const QString &name)
    {
        QString canonical = m_local ? canonicalFunctionName(name) : QString();
        // With no local translation the name is taken as written, so "SUM(" also reads in a French
        // formula.
        if (canonical.isEmpty())
            canonical = name.toUpper();
        Token call;
        call.kind = TokenKind::Function;
        call.function = findFunction(canonical);
        // An unknown function is kept with its name as text instead of being refused; it evaluates
        // to #NAME?.
        if (!call.function)
            call.index = addText(name);
        else if (call.function->isVolatile)
            m_formula.isVolatile = true;
        if (call.function && (qstrcmp(call.function->name, "ROW") == 0 || qstrcmp(call.function->name, "COLUMN") == 0))
            m_formula.usesPosition = true;
        ++m_pos; // "("
        skipBlanks();
        int count = 0;
        // "f()" has no arguments at all, whereas "f(1,)" has two, the second one missing.
        if (peek() == u')') {
            ++m_pos;
        } else {
            for (;;) {
                skipBlanks();
                if (peek() == argumentSeparator() || peek() == u')') {
                    emitKind(TokenKind::MissingArgument);
                    ++count;
                } else if (const int parts = unionArgument()) {
                    // Each part counts as an argument, as the union leaves them separately on the
                    // stack: "SUM((C1,C3),1)" becomes C1 C3 Union 1 and a call with three
                    // arguments.
                    count += parts;
                } else if (comparison()) {
                    ++count;
                } else {
                    return false;
                }
                skipBlanks();
                if (peek() == u')') {
                    ++m_pos;
                    break;
                }
                if (peek() != argumentSeparator())
                    return false;
                ++m_pos;
            }
        }
        // A negative maxArguments means no upper limit. Unknown functions have no limits to check.
        // The flag set here lets parseFormula tell a wrong count from unreadable text.
        if (call.function
            && (count < call.function->minArguments
                || (call.function->maxArguments >= 0 && count > call.function->maxArguments))) {
            m_argumentCountFailed = true;
            return false;
        }
        // The length limit in parseFormula keeps this count well within 16 bits.
        call.argumentCount = quint16(count);
        emitToken(call);
        return true;
    }

    // "(A1:A3,C1,...)" as a whole argument: the number of its parts, 0 (and the
    // position unchanged) when the argument is something else.
    int unionArgument()
    {
        if (peek() != u'(' || m_noUnionAt.count(m_pos))
            return 0;
        const qsizetype start = m_pos;
        const std::size_t tokens = m_formula.tokens.size();
        ++m_pos;
        int parts = 0;
        for (;;) {
            if (!comparison())
                break;
            ++parts;
            skipBlanks();
            if (peek() == argumentSeparator()) {
                ++m_pos;
                continue;
            }
            // One part alone is an ordinary parenthesis, left to parenthesised().
            if (peek() == u')' && parts >= 2) {
                ++m_pos;
                skipBlanks();
                // The closing parenthesis must end the argument; in "(A1)*(B1)" or "(A1,B1)+1" it
                // does not, so neither is a union.
                if (peek() == argumentSeparator() || peek() == u')') {
                    Token t;
                    t.kind = TokenKind::Union;
                    t.argumentCount = quint16(parts);
                    emitToken(t);
                    return parts;
                }
            }
            break;
        }
        m_pos = start;
        // Drops the tokens emitted by the attempt, which would otherwise appear twice after the
        // second reading.
        m_formula.tokens.resize(tokens);
        // The argument is read again as an expression; a union is not tried
        // here again, or each level of "f((" would double the reading time.
        m_noUnionAt.insert(start);
        return 0;
    }

    QStringView m_text;
    // The cursor shared by all the reading functions. Those that fail may leave it anywhere unless
    // they say otherwise.
    qsizetype m_pos = 0;
    bool m_local;
    int m_ownerRow;
    int m_ownerColumn;
    FormulaNames &m_names;
    Formula m_formula;
    bool m_argumentCountFailed = false;
    std::unordered_set<qsizetype> m_noUnionAt; // where an argument was found no union
};

} // namespace

void markArrayArguments(Formula &formula)
{
    // Where each value on the evaluation stack starts among the tokens.
    std::vector<std::size_t> starts;
    // Replays the evaluation without values. For "SUMPRODUCT(A1:A3*B1:B3)" the stack goes 0, then
    // 0 and 1; the product merges them into one value starting at 0; the call then marks tokens 0
    // to 2, where only the product takes the flag.
    for (std::size_t i = 0; i < formula.tokens.size(); ++i) {
        const Token &t = formula.tokens[i];
        const int operands = operandCount(t);
        if (operands < 0)
            continue;
        if (std::size_t(operands) > starts.size())
            return; // not a whole formula: nothing to mark
        const std::size_t first = starts.size() - std::size_t(operands);
        const quint32 arrayArguments = t.kind == TokenKind::Function ? arrayArgumentsOf(t.function) : 0;
        for (std::size_t k = first; k < starts.size() && arrayArguments; ++k) {
            // Shifting a 32-bit mask by 32 or more is undefined, hence the bound tested first.
            if (k - first >= 32 || !(arrayArguments >> (k - first) & 1u))
                continue;
            // An argument ends where the next one starts, and the last one just before the
            // function's own token.
            const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : i;
            for (std::size_t j = starts[k]; j < end; ++j)
                if (takesArrayContext(formula.tokens[j].kind))
                    formula.tokens[j].flags |= kArrayContext;
        }
        // Read before the resize below removes the entry. A value without operands, such as a
        // constant or a call with no arguments, starts at its own token.
        const std::size_t start = operands > 0 ? starts[first] : i;
        starts.resize(first);
        starts.push_back(start);
    }
}

bool Formula::operator==(const Formula &other) const
{
    // Arrays are held by pointer, so they are compared by content; two readings of the same text
    // would otherwise differ.
    return tokens == other.tokens && texts == other.texts && isVolatile == other.isVolatile
        && usesPosition == other.usesPosition
        && std::equal(arrays.begin(), arrays.end(), other.arrays.begin(), other.arrays.end(),
                      [](const auto &a, const auto &b) { return *a == *b; });
}

std::optional<Formula> parseFormula(QStringView text, FormulaSyntax syntax, int ownerRow, int ownerColumn,
                                    FormulaNames &names, ParseFailure *failure)
{
    // Set before anything is read, so it has a meaning only when no formula is returned.
    if (failure)
        *failure = ParseFailure::Syntax;
    // Besides refusing overlong texts, this bounds how deep the recursive reading can go.
    if (text.size() > 8192)
        return std::nullopt;
    Parser parser(text, syntax, ownerRow, ownerColumn, names);
    std::optional<Formula> parsed = parser.parse();
    if (!parsed && failure && parser.argumentCountFailed())
        *failure = ParseFailure::ArgumentCount;
    return parsed;
}

} // namespace kz::sheet
