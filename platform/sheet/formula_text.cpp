// The formula printer: rebuilds the text of a compiled formula from its reverse
// Polish tokens. Parentheses are tokens of their own, so the text comes back as
// the user wrote it, without any precedence reasoning here.

#include "formula.h"

#include "cell_address.h"

#include <vector>

namespace kz::sheet {
namespace {

// Printing runs on a stack of finished texts: an operand token pushes one, while an operator or
// function token pops its operands, joins them and pushes the result, so the entry on top at the
// end is the formula. A second stack of weights moves in step with it and lets a function count a
// union as several arguments. formulaText builds one Printer for one formula and one owner cell.
// The syntax given there decides the separators, the decimal sign, the function names and the
// texts of booleans and errors.
struct OperatorText
{
    TokenKind kind;
    const char16_t *text;
};

// Only operators with two operands belong here, since printToken pops two entries for whatever
// this table knows. Negation, unary plus and percent have their own cases there. Intersection is
// written as a single space.
constexpr OperatorText kOperatorTexts[] = {
    {TokenKind::Add, u"+"},          {TokenKind::Subtract, u"-"},   {TokenKind::Multiply, u"*"},
    {TokenKind::Divide, u"/"},       {TokenKind::Power, u"^"},      {TokenKind::Concatenate, u"&"},
    {TokenKind::Equal, u"="},        {TokenKind::NotEqual, u"<>"},  {TokenKind::Less, u"<"},
    {TokenKind::LessEqual, u"<="},   {TokenKind::Greater, u">"},    {TokenKind::GreaterEqual, u">="},
    {TokenKind::Intersect, u" "},
};

const char16_t *binaryOperatorText(TokenKind kind)
{
    for (const OperatorText &op : kOperatorTexts)
        if (op.kind == kind)
            return op.text;
    // Null tells printToken that the token is no binary operator and has to go through its switch.
    return nullptr;
}

// French error texts where they differ from the English ones.
QString localErrorText(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Value: return QStringLiteral("#VALEUR!");
    case ErrorCode::Name: return QStringLiteral("#NOM?");
    case ErrorCode::Num: return QStringLiteral("#NOMBRE!");
    case ErrorCode::Null: return QStringLiteral("#NUL!");
    default: return errorText(code);
    }
}

// The constant with 15 significant digits, as typed; more where 15 would
// change it (1234567890123456), so that a formula saved and read back computes
// the same.
QString numberText(double number, FormulaSyntax syntax)
{
    QString text;
    // Seventeen significant digits bring back any finite double, so the loop can end there. 0.1
    // stops at 15 digits as 0.1, while the double sum of 0.1 and 0.2 reads back differently at 15
    // and 16 and comes out as 0.30000000000000004.
    for (int digits = 15; digits <= 17; ++digits) {
        text = QString::number(number, 'g', digits).toUpper();
        if (text.toDouble() == number)
            break;
    }
    if (syntax == FormulaSyntax::Local)
        text.replace(u'.', u',');
    return text;
}

bool looksLikeReference(const QString &name)
{
    if (parseCellAddress(name))
        return true;
    // R1C1-looking names would be ambiguous in the other notation.
    const QString upper = name.toUpper();
    return upper == u"R" || upper == u"C";
}

// Good for a single print() call, as nothing empties the stacks afterwards. The names and the
// formula are held by reference and must outlive the printer.
class Printer
{
public:
    Printer(FormulaSyntax syntax, int ownerRow, int ownerColumn, const FormulaNames &names,
            const Formula &formula)
        : m_syntax(syntax), m_ownerRow(ownerRow), m_ownerColumn(ownerColumn), m_names(names),
          m_formula(formula)
    {
    }

    QString print()
    {
        for (const Token &t : m_formula.tokens) {
            printToken(t);
            // Apart from printUnion, the cases push a text without a weight, and this line gives
            // it the weight 1. After a union both stacks already have the same size, so its own
            // weight stays.
            m_weights.resize(m_stack.size(), 1);
        }
        return m_stack.empty() ? QString() : m_stack.back();
    }

private:
    // Takes the top text and its weight together, which keeps the two stacks level while a token
    // is handled. There must be an entry to take, since back() on an empty vector is undefined, so
    // the tokens have to be in valid reverse Polish order.
    QString pop()
    {
        QString s = std::move(m_stack.back());
        m_stack.pop_back();
        m_weights.pop_back();
        return s;
    }

    void printToken(const Token &t)
    {
        if (const char16_t *op = binaryOperatorText(t.kind)) {
            // The right operand was pushed last and comes off first. For the tokens 5, 3, Subtract
            // this gives right 3 and left 5, hence 5-3.
            const QString right = pop();
            const QString left = pop();
            m_stack.push_back(left + QString::fromUtf16(op) + right);
            return;
        }
        switch (t.kind) {
        case TokenKind::Number: m_stack.push_back(numberText(t.number, m_syntax)); break;
        case TokenKind::Text: m_stack.push_back(textConstant(m_formula.texts.value(t.index))); break;
        case TokenKind::Boolean: m_stack.push_back(booleanText(t.index != 0)); break;
        case TokenKind::Error: m_stack.push_back(errorConstantText(ErrorCode(t.index))); break;
        // An omitted argument still takes its place on the stack, as an empty text, so that both
        // separators survive in IF(A1,,2).
        case TokenKind::MissingArgument: m_stack.push_back(QString()); break;
        case TokenKind::Reference:
        case TokenKind::Area: m_stack.push_back(referenceText(t)); break;
        case TokenKind::ExternalReference: m_stack.push_back(externalText(t)); break;
        case TokenKind::Name: m_stack.push_back(m_names.nameText(t.index)); break;
        case TokenKind::Function: printFunction(t); break;
        case TokenKind::Paren: m_stack.push_back(u'(' + pop() + u')'); break;
        case TokenKind::Union: printUnion(t); break;
        case TokenKind::Negate: m_stack.push_back(u'-' + pop()); break;
        case TokenKind::UnaryPlus: m_stack.push_back(u'+' + pop()); break;
        case TokenKind::Percent: m_stack.push_back(pop() + u'%'); break;
        case TokenKind::Array: m_stack.push_back(arrayText(*m_formula.arrays.at(std::size_t(t.index)))); break;
        default: break;
        }
    }

    // A union stands for as many arguments as it has parts: its text carries
    // that weight so that the function around it takes the right count.
    void printUnion(const Token &t)
    {
        QStringList parts;
        for (int i = 0; i < t.argumentCount; ++i)
            parts.prepend(pop());
        // The parts are joined by the same separator as arguments, so the parentheses are what
        // keeps (A1,B2) a single argument.
        m_stack.push_back(u'(' + parts.join(separator()) + u')');
        m_weights.push_back(t.argumentCount);
    }

    QString separator() const
    {
        return m_syntax == FormulaSyntax::Local ? QStringLiteral(";") : QStringLiteral(",");
    }

    void printFunction(const Token &t)
    {
        QStringList arguments;
        for (int taken = 0; taken < t.argumentCount;) {
            // The weight has to be read before pop() removes it. In SUM((A1,B2),3) the argument
            // count is 3: the text 3 brings taken to 1, the union brings it to 3, and the loop
            // ends with two texts.
            taken += m_weights.back();
            arguments.prepend(pop());
        }
        QString name;
        if (!t.function)
            name = m_formula.texts.value(t.index);
        else if (m_syntax == FormulaSyntax::Local)
            name = localFunctionName(QString::fromLatin1(t.function->name));
        // The name is still empty here in the non-local syntax, and in the local one when
        // localFunctionName has no French name to offer.
        if (name.isEmpty())
            name = QString::fromLatin1(t.function->name);
        m_stack.push_back(name + u'(' + arguments.join(separator()) + u')');
    }

    // {1,2;3,4}, in French {1.2;3.4}.
    QString arrayText(const ValueArray &array) const
    {
        // The comma is already the decimal sign in the local syntax, so a dot parts the columns:
        // 1.5 and 2 in one row give {1,5.2}.
        const QChar columnSeparator = m_syntax == FormulaSyntax::Local ? QChar(u'.') : QChar(u',');
        QString text = QStringLiteral("{");
        for (int row = 0; row < array.rows; ++row) {
            if (row > 0)
                text += u';';
            for (int column = 0; column < array.columns; ++column) {
                if (column > 0)
                    text += columnSeparator;
                const Value &element = array.at(row, column);
                if (element.isNumber())
                    text += numberText(element.number(), m_syntax);
                else if (element.isText())
                    text += textConstant(element.text());
                else if (element.isBoolean())
                    text += booleanText(element.boolean());
                else if (element.isError())
                    text += errorConstantText(element.error());
            }
        }
        return text + u'}';
    }

    QString booleanText(bool b) const
    {
        if (m_syntax == FormulaSyntax::Local)
            return b ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
        return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }

    QString errorConstantText(ErrorCode code) const
    {
        return m_syntax == FormulaSyntax::Local ? localErrorText(code) : errorText(code);
    }

    // Resolves the corner against the owner cell and writes the column before the row, each with
    // its own dollar sign, as in $A1. Only the parts being printed are checked against the sheet
    // limits. The flag is set but never cleared here, so one flag can collect both corners of an
    // area.
    QString cornerText(const RefCorner &c, bool withRow, bool withColumn, bool *outside) const
    {
        const int row = absoluteRow(c, m_ownerRow);
        const int column = absoluteColumn(c, m_ownerColumn);
        QString text;
        if (withColumn) {
            if (column < 1 || column > kMaxColumns)
                *outside = true;
            text += (c.columnAbsolute ? QStringLiteral("$") : QString()) + columnName(column);
        }
        if (withRow) {
            if (row < 1 || row > kMaxRows)
                *outside = true;
            text += (c.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(row);
        }
        return text;
    }

    // The reference part alone ("A1", "A1:B2", "A:B", "2:5"), empty when it
    // points outside the sheet.
    QString plainReference(const Token &t, bool isArea) const
    {
        bool outside = false;
        const bool columns = t.flags & kWholeColumns;
        const bool rows = t.flags & kWholeRows;
        QString text = cornerText(t.first, !columns, !rows, &outside);
        if (isArea)
            text += u':' + cornerText(t.last, !columns, !rows, &outside);
        // One corner outside the sheet is enough to drop the whole text, which the callers then
        // replace with the reference error.
        return outside ? QString() : text;
    }

    QString referenceText(const Token &t) const
    {
        const QString plain = (t.flags & kDeletedRef) ? QString()
                                                      : plainReference(t, t.kind == TokenKind::Area);
        QString sheetPrefix;
        if (t.sheet >= 0) {
            const QString sheetName = m_names.sheetNameById(t.sheet);
            // A sheet id without a name gives the bare error. When the sheet is known and only the
            // cells are lost, the prefix stays in front of the error.
            if (sheetName.isEmpty())
                return errorConstantText(ErrorCode::Ref);
            sheetPrefix = quotedSheetName(sheetName) + u'!';
        }
        if (plain.isEmpty())
            return sheetPrefix + errorConstantText(ErrorCode::Ref);
        return sheetPrefix + plain;
    }

    QString externalText(const Token &t) const
    {
        QString bookAndSheet = m_formula.texts.value(t.index);
        // The book and sheet are put in apostrophes whatever they contain, so one inside the name
        // is doubled to keep it from ending the quotation.
        bookAndSheet.replace(u'\'', QStringLiteral("''"));
        const QString plain = plainReference(t, t.flags & kExternalArea);
        return u'\'' + bookAndSheet + QStringLiteral("'!")
            + (plain.isEmpty() ? errorConstantText(ErrorCode::Ref) : plain);
    }

    FormulaSyntax m_syntax;
    int m_ownerRow;
    int m_ownerColumn;
    const FormulaNames &m_names;
    const Formula &m_formula;
    std::vector<QString> m_stack;
    std::vector<int> m_weights;       // how many evaluation entries each text stands for
};

} // namespace

QString textConstant(const QString &text)
{
    QString inner = text;
    // A quote inside the constant is doubled: say "hi" becomes "say ""hi""".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString quotedSheetName(const QString &name)
{
    // An empty name, one that starts with a digit such as 2024, and one that could be read as a
    // cell or as R or C all need the apostrophes.
    bool plain = !name.isEmpty() && (name.front().isLetter() || name.front() == u'_')
        && !looksLikeReference(name);
    // A single other character, such as the space in My sheet, is enough to require quoting.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            plain = false;
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString formulaText(const Formula &formula, FormulaSyntax syntax, int ownerRow, int ownerColumn,
                    const FormulaNames &names)
{
    return Printer(syntax, ownerRow, ownerColumn, names, formula).print();
}

} // namespace kz::sheet
