#include "modification_request.h"

#include "minute_grid.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "platform/sys/durable_files.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

using Kind = RequestFieldKind;

constexpr int kRequestEraseVerb = 2323;
constexpr int kRequestUpdateVerb = 857;

// The fixed fields of a request over minute lines, in the list's order.
constexpr struct
{
    int message;
    Kind kind;
    int field;
} kMinuteRequestFields[] = {
    {692, Kind::Number, MinuteField::LineNumber},       {653, Kind::Text, MinuteField::Description},
    {715, Kind::Text, MinuteField::Unit},               {699, Kind::Number, MinuteField::Quantity},
    {695, Kind::Number, MinuteField::PricePerUnit},     {687, Kind::Number, MinuteField::LocalDouble},
    {688, Kind::Number, MinuteField::SupplyKind},       {706, Kind::Number, MinuteField::PriceOff},
    {667, Kind::Number, MinuteField::CoeffOnPrice},     {685, Kind::Number, MinuteField::TotalSupply},
    {712, Kind::Number, MinuteField::TimePerUnit},      {717, Kind::Text, MinuteField::TimeUnit},
    {689, Kind::Number, MinuteField::TimeKind},         {646, Kind::Number, MinuteField::CoeffOnTime},
    {711, Kind::Number, MinuteField::TotalTime},        {686, Kind::Number, MinuteField::TotalAmountForTime},
    {693, Kind::Number, MinuteField::TotalCost},        {656, Kind::Text, MinuteField::Supplier},
    {704, Kind::Text, MinuteField::Reference},          {658, Kind::Text, MinuteField::Familly},
    {642, Kind::Text, MinuteField::UserDefinedField},   {648, Kind::Date, MinuteField::ArticleDate},
    {651, Kind::Date, MinuteField::AlterDate},          {611, Kind::Text, MinuteField::DatabaseSource},
    {694, Kind::Number, MinuteField::FreeDouble2},
};

// What a new value of a target becomes: texts cut, numbers bounded.
struct FieldLimit
{
    int field;
    int length;         // texts: characters kept (0: always empty)
    double low, high;   // numbers and dates
};
constexpr double kHuge = 9999999999999.0, kHugeNegative = -999999999999.0;
constexpr double kLastDay = 2958465; // 31 December 9999
constexpr FieldLimit kFieldLimits[] = {
    {MinuteField::Description, 250, 0, 0},     {MinuteField::Unit, 10, 0, 0},
    {MinuteField::Quantity, 0, kHugeNegative, kHuge},
    {MinuteField::PricePerUnit, 0, 0, kHuge},  {MinuteField::LocalDouble, 0, 0, 99},
    {MinuteField::SupplyKind, 0, 0, 99},       {MinuteField::PriceOff, 0, 0, 99},
    {MinuteField::CoeffOnPrice, 0, 0.1, 5},    {MinuteField::TotalSupply, 0, kHugeNegative, kHuge},
    {MinuteField::TimePerUnit, 0, 0, kHuge},   {MinuteField::TimeUnit, 0, 0, 0},
    {MinuteField::TimeKind, 0, 0, 99},         {MinuteField::CoeffOnTime, 0, 0.1, 5},
    {MinuteField::TotalTime, 0, kHugeNegative, kHuge},
    {MinuteField::TotalAmountForTime, 0, kHugeNegative, kHuge},
    {MinuteField::TotalCost, 0, kHugeNegative, kHuge},
    {MinuteField::Supplier, 20, 0, 0},         {MinuteField::Reference, 50, 0, 0},
    {MinuteField::Familly, 20, 0, 0},          {MinuteField::UserDefinedField, 20, 0, 0},
    {MinuteField::DatabaseSource, 40, 0, 0},   {MinuteField::FreeDouble2, 0, -1, kHuge},
    // Dates as day numbers: a valid date, from 30 December 1899 (day 0, no
    // date) to 31 December 9999; later years are taken as they are.
    {MinuteField::ArticleDate, 0, 0, kLastDay}, {MinuteField::AlterDate, 0, 0, kLastDay},
};

bool isTextField(int field)
{
    return std::any_of(std::begin(kMinuteRequestFields), std::end(kMinuteRequestFields),
                       [field](const auto &f) { return f.field == field && f.kind == Kind::Text; });
}

// What an empty field reads as; Null for the fields without a default.
db::Value fieldDefault(int field)
{
    switch (field) {
    case MinuteField::CoeffOnPrice:
    case MinuteField::CoeffOnTime:
        return 1.0;
    case MinuteField::TimeUnit:
        return msg(3079);
    case MinuteField::FreeDouble2:
        return {};
    default:
        if (field >= MinuteField::FirstAddedField)
            return {};
        return isTextField(field) ? db::Value(QString()) : db::Value(0.0);
    }
}

db::Value fieldValue(const RequestLine &line, int field)
{
    const db::Value value = field < line.size() ? line[field] : db::Value();
    return value.isNull() ? fieldDefault(field) : value;
}

db::Value operandValue(const RequestOperand &operand, const RequestLine &line)
{
    return operand.field >= 0 ? fieldValue(line, operand.field) : operand.constant;
}

// A number written with the user's decimal separator; nothing when it does not read.
std::optional<double> readNumber(const QString &word)
{
    // Only the user's separator makes a decimal mark.
    if (DecimalSeparator != QLatin1String(".") && word.contains(QLatin1Char('.')))
        return std::nullopt;
    bool ok = false;
    const double value = DecimalSeparatorToDot(word).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A date between quotes, day, month and year, as its day number (days since
// 30 December 1899).
std::optional<double> readDate(const QString &word)
{
    const QString text = word.mid(1, word.size() - 2).trimmed();
    const QStringList parts = text.split(DateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    bool okDay = false, okMonth = false, okYear = false;
    int year = parts[2].toInt(&okYear);
    if (okYear && parts[2].size() <= 2)
        year += year < 30 ? 2000 : 1900;
    const QDate date(year, parts[1].toInt(&okMonth), parts[0].toInt(&okDay));
    if (!okDay || !okMonth || !okYear || !date.isValid())
        return std::nullopt;
    return double(QDate(1899, 12, 30).daysTo(date));
}

QString clauseNumber(int number)
{
    return QString::number(number);
}

// The compilation of one clause: its words, the fields, and the first refusal.
class ClauseCompiler
{
public:
    ClauseCompiler(const QStringList &words, int number, const QList<RequestField> &fields, bool conditionsOnly)
        : m_words(words), m_number(number), m_fields(fields), m_conditionsOnly(conditionsOnly)
    {
    }

    std::optional<QString> compile(RequestClause &clause);

private:
    const RequestField *field(const QString &word) const
    {
        for (const RequestField &f : m_fields) {
            if (f.word.trimmed() == word)
                return &f;
        }
        return nullptr;
    }
    QString word(int index) const { return m_words.value(index); }
    bool has(int index) const { return index < m_words.size(); }
    QString refusal(int prefix, const QString &rest) const
    {
        return msg(prefix) + QLatin1Char(' ') + clauseNumber(m_number) + QLatin1Char('\n') + rest;
    }
    QString conversionWarning(int message) const
    {
        return refusal(2477, msg(message) + QLatin1Char('\n') + msg(5641) + QLatin1Char(' ') + DecimalSeparator);
    }
    std::optional<QString> condition(int &at, RequestClause &clause);
    std::optional<QString> constant(const QString &text, Kind kind, bool inCondition, db::Value &value) const;
    std::optional<QString> action(int at, RequestClause &clause);

    const QStringList &m_words;
    int m_number;
    const QList<RequestField> &m_fields;
    bool m_orBefore = false;        // the connector read before the next condition
    bool m_conditionsEnded = false; // THEN was read
    bool m_conditionsOnly = false;  // a selection: conditions, no action
};

std::optional<QString> ClauseCompiler::constant(const QString &text, Kind kind, bool inCondition,
                                                db::Value &value) const
{
    switch (kind) {
    case Kind::Text:
        if (!text.startsWith(QLatin1Char('"')))
            return refusal(2477, msg(inCondition ? 6490 : 6491));
        value = text.mid(1, text.size() - 2);
        return std::nullopt;
    case Kind::Number:
        if (const std::optional<double> number = readNumber(text)) {
            value = *number;
            return std::nullopt;
        }
        return conversionWarning(inCondition ? 6494 : 6495);
    case Kind::Date:
        if (!text.contains(DateSeparator))
            return refusal(2477, msg(inCondition ? 6492 : 6493) + QStringLiteral("\nxx") + DateSeparator
                                     + QStringLiteral("xx") + DateSeparator + msg(inCondition ? 6986 : 6987));
        if (const std::optional<double> day = readDate(text)) {
            value = *day;
            return std::nullopt;
        }
        return conversionWarning(inCondition ? 6494 : 6495);
    }
    return std::nullopt;
}

// <field> <comparison> <value> <AND|OR|THEN>
std::optional<QString> ClauseCompiler::condition(int &at, RequestClause &clause)
{
    if (clause.conditions.size() == 4)
        return msg(6593) + QLatin1Char('\n') + msg(1942) + QLatin1Char('\n') + msg(1992) + QLatin1Char(' ')
               + clauseNumber(m_number);
    const RequestField *f = field(word(at));
    if (!f)
        return msg(4425) + QLatin1Char('\n') + msg(1354) + QLatin1Char(' ') + clauseNumber(m_number);
    RequestCondition condition;
    condition.field = f->field;
    const QString comparison = word(at + 1);
    const struct
    {
        QString word;
        RequestComparison code;
        bool forTexts, forNumbers;
    } comparisons[] = {
        {QStringLiteral("="), RequestComparison::Equal, true, true},
        {QStringLiteral(">"), RequestComparison::Greater, false, true},
        {QStringLiteral("<"), RequestComparison::Less, false, true},
        {msg(1746), RequestComparison::Contains, true, false},
        {msg(1655), RequestComparison::BeginsWith, true, false},
        {msg(5917), RequestComparison::EndsWith, true, false},
        {QStringLiteral("<>"), RequestComparison::Different, true, true},
    };
    const bool text = f->kind == Kind::Text;
    const auto *found = std::find_if(std::begin(comparisons), std::end(comparisons), [&](const auto &c) {
        return c.word == comparison && (text ? c.forTexts : c.forNumbers);
    });
    if (found == std::end(comparisons))
        return text ? refusal(2477, msg(6545) + QLatin1Char('\n') + msg(5168)) : refusal(2477, msg(6546));
    condition.comparison = found->code;
    if (std::optional<QString> refused = constant(word(at + 2), f->kind, true, condition.value))
        return refused;
    condition.orBefore = m_orBefore;
    clause.conditions << condition;
    const QString connector = word(at + 3);
    if (connector == msg(2613) || connector == msg(5155)) {
        at += 4;
        m_orBefore = connector == msg(5155);
        return std::nullopt;
    }
    if (m_conditionsOnly) {
        // A selection's clause ends with its conditions: THEN has no place in it.
        if (!has(at + 3)) {
            m_conditionsEnded = true;
            return std::nullopt;
        }
        return refusal(2477, msg(3882));
    }
    if (connector == msg(974)) {
        at += 4;
        m_conditionsEnded = true;
        return std::nullopt;
    }
    return refusal(2477, msg(3881));
}

// THEN <erase> | <target> = <value> [<operator> <operand>]
std::optional<QString> ClauseCompiler::action(int at, RequestClause &clause)
{
    if (word(at) == msg(kRequestEraseVerb)) {
        clause.erase = true;
        return std::nullopt;
    }
    const RequestField *target = field(word(at));
    if (!target) {
        if (!has(at + 1))
            return msg(4276) + QLatin1Char('\n') + msg(1354) + QLatin1Char(' ') + clauseNumber(m_number);
        return refusal(2474, msg(6592));
    }
    if (target->field == MinuteField::LineNumber)
        return refusal(2474, msg(4010));
    clause.target = target->field;
    if (word(at + 1) != QLatin1String("="))
        return msg(4018) + QLatin1Char('\n') + msg(1412) + QLatin1Char(' ') + clauseNumber(m_number);
    if (const RequestField *source = field(word(at + 2))) {
        if (source->kind != target->kind)
            return refusal(2474, msg(6932));
        clause.value.field = source->field;
    } else if (std::optional<QString> refused = constant(word(at + 2), target->kind, false, clause.value.constant)) {
        return refused;
    }
    if (!has(at + 3))
        return std::nullopt;
    const QString arithmetic = word(at + 3);
    if (target->kind == Kind::Text) {
        if (arithmetic != QLatin1String("+"))
            return refusal(2477, msg(3735));
    } else if (arithmetic.size() != 1 || !QStringLiteral("+-*/").contains(arithmetic)) {
        return refusal(2477, msg(3962) + QLatin1Char(' ') + arithmetic + QLatin1Char(' ') + msg(4867));
    }
    clause.arithmetic = arithmetic[0];
    // A date value takes a number of days as its constant operand.
    const Kind operandKind = target->kind == Kind::Date ? Kind::Number : target->kind;
    if (const RequestField *source = field(word(at + 4))) {
        if (source->kind != target->kind)
            return refusal(2474, msg(6936));
        clause.operand.field = source->field;
    } else if (!has(at + 4) || (operandKind == Kind::Text && !word(at + 4).startsWith(QLatin1Char('"')))) {
        return refusal(2474, msg(6936));
    } else if (std::optional<QString> refused = constant(word(at + 4), operandKind, false, clause.operand.constant)) {
        return refused;
    }
    if (has(at + 5))
        return msg(3946) + QLatin1Char(' ') + clauseNumber(m_number) + QLatin1Char(' ') + msg(2195) + QLatin1Char('\n')
               + msg(6294) + word(at + 3) + QLatin1Char(' ') + word(at + 4) + QStringLiteral("'.");
    return std::nullopt;
}

} // namespace

namespace {

// A database designation: "NN - NAME.KZB" (or .GRP, .CFG), NN from 01 to 10,
// at most 40 characters; or the empty text.
bool isDatabaseDesignation(const QString &word)
{
    if (word == QLatin1String("\"\""))
        return true;
    if (word.size() < 6 || !word.startsWith(QLatin1Char('"')))
        return false;
    const QString text = word.mid(1, word.size() - 2).trimmed();
    const QString upper = text.toUpper();
    bool ok = false;
    const int folder = text.left(2).toInt(&ok);
    return ok && text[0].isDigit() && text[1].isDigit() && folder >= 1 && folder <= 10
           && text.mid(2, 3) == QLatin1String(" - ") && text.size() <= 40
           && (upper.endsWith(QLatin1String(".KZB")) || upper.endsWith(QLatin1String(".GRP"))
               || upper.endsWith(QLatin1String(".CFG")));
}

// The clause cut into words at blanks; blanks between double quotes stay
// inside their word.
QStringList clauseWords(const QString &clause)
{
    QStringList words;
    QString current;
    bool quoted = false;
    for (const QChar c : clause) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(' ') && !quoted) {
            if (!current.isEmpty())
                words << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

} // namespace

std::optional<QString> ClauseCompiler::compile(RequestClause &clause)
{
    // Database designations after "<DatabaseSource> =".
    const QString source = msg(611);
    for (int n = 0; n + 2 < m_words.size(); ++n) {
        if (m_words[n] == source && m_words[n + 1] == QLatin1String("=") && !isDatabaseDesignation(m_words[n + 2]))
            return msg(3946) + QLatin1Char(' ') + clauseNumber(m_number) + QLatin1Char(' ') + msg(1749)
                   + QStringLiteral("\n\nZZ - XXXXXXXX.KZB\n\n") + msg(6999) + QLatin1Char('\n') + msg(6988)
                   + QLatin1Char('\n') + msg(6169) + QStringLiteral("\n\n") + msg(4016) + QStringLiteral("\"\")");
    }
    if (word(0) != msg(5979))
        return msg(3946) + QLatin1Char(' ') + clauseNumber(m_number) + QLatin1Char(' ') + msg(4914);
    int at = 1;
    while (!m_conditionsEnded) {
        if (std::optional<QString> refused = condition(at, clause))
            return refused;
    }
    if (m_conditionsOnly)
        return std::nullopt;
    return action(at, clause);
}

QList<RequestField> minuteRequestFields(const MinuteGridState &grid)
{
    QList<RequestField> fields;
    for (const auto &f : kMinuteRequestFields)
        fields << RequestField{QLatin1Char(' ') + msg(f.message) + QLatin1Char(' '), f.kind, f.field};
    for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
        if (GetTheColFromField(grid, field) <= 0)
            continue;
        QString name = MinuteFieldCatalogue[size_t(field)].Caption;
        for (QChar &c : name) {
            if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(' '))
                c = QLatin1Char('_');
        }
        fields << RequestField{QStringLiteral(" [") + name + QStringLiteral("] "), Kind::Number, field};
    }
    return fields;
}

namespace {

// The articles' fields of a request, in the list's order, and the minute
// fields they resolve to.
constexpr struct
{
    int message;
    Kind kind;
    int field;
    const char *column;
} kArticleRequestFields[] = {
    {653, Kind::Text, MinuteField::Description, "Description"},
    {704, Kind::Text, MinuteField::Reference, "Reference"},
    {658, Kind::Text, MinuteField::Familly, "Familly"},
    {642, Kind::Text, MinuteField::UserDefinedField, "UserDefinedField"},
    {656, Kind::Text, MinuteField::Supplier, "Supplier"},
    {715, Kind::Text, MinuteField::Unit, "Unit"},
    {687, Kind::Number, MinuteField::LocalDouble, "Currencies"},
    {688, Kind::Number, MinuteField::SupplyKind, "SupplyKind"},
    {710, Kind::Number, MinuteField::TimePerUnit, "WorkTime"},
    {689, Kind::Number, MinuteField::TimeKind, "KindOfWork"},
    {695, Kind::Number, MinuteField::PricePerUnit, "HardPrice"},
    {706, Kind::Number, MinuteField::PriceOff, "PriceOff"},
    {650, Kind::Date, MinuteField::ArticleDate, "BaseDate"},
    {649, Kind::Date, MinuteField::AlterDate, "AlterDate"},
    {694, Kind::Number, MinuteField::FreeDouble2, "SellingPriceForced"},
};
// Currency codes ride on a text field of the minute's.
constexpr int kCurrencyTextField = MinuteField::DatabaseSource;

bool clauseNames(const RequestClause &clause, int field)
{
    if (clause.target == field || clause.value.field == field || clause.operand.field == field)
        return true;
    return std::any_of(clause.conditions.begin(), clause.conditions.end(),
                       [field](const RequestCondition &condition) { return condition.field == field; });
}

} // namespace

QList<RequestField> articleRequestFields(bool currencyAsText)
{
    QList<RequestField> fields;
    for (const auto &f : kArticleRequestFields) {
        if (f.field == MinuteField::LocalDouble && currencyAsText)
            fields << RequestField{QLatin1Char(' ') + msg(644) + QLatin1Char(' '), Kind::Text, kCurrencyTextField};
        else
            fields << RequestField{QLatin1Char(' ') + msg(f.message) + QLatin1Char(' '), f.kind, f.field};
    }
    return fields;
}

QString articleColumnOfField(int field, bool currencyAsText)
{
    if (currencyAsText && field == kCurrencyTextField)
        return QStringLiteral("Currencies");
    for (const auto &f : kArticleRequestFields)
        if (f.field == field && !(currencyAsText && f.field == MinuteField::LocalDouble))
            return QString::fromLatin1(f.column);
    return {};
}

std::optional<QString> refuseForArticleDatabase(const CompiledRequest &request, bool restricted, int articleFieldCount,
                                                const QString &path, bool currencyAsText)
{
    const int currency = currencyAsText ? kCurrencyTextField : int(MinuteField::LocalDouble);
    for (const RequestClause &clause : request.clauses) {
        if (restricted && !clause.erase) {
            const int message = clause.target == MinuteField::PricePerUnit ? 6926
                                : clause.target == currency              ? 6924
                                : clause.target == MinuteField::PriceOff ? 6927
                                                                         : 0;
            if (message)
                return msg(message) + QLatin1Char(' ') + path.toUpper() + QLatin1Char(' ') + msg(1326);
        }
        if (articleFieldCount < 25 && clauseNames(clause, MinuteField::FreeDouble2))
            return msg(6925);
    }
    return std::nullopt;
}

QStringList requestConditionWords()
{
    QStringList words{msg(5979), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("="), QStringLiteral("<>"),
                      msg(2613), msg(5155),           msg(974),           msg(1746),          msg(1655),
                      msg(5917)};
    for (QString &word : words)
        word = QLatin1Char(' ') + word + QLatin1Char(' ');
    return words;
}

QStringList requestVerbs()
{
    return {QLatin1Char(' ') + msg(kRequestEraseVerb) + QLatin1Char(' '),
            QLatin1Char(' ') + msg(kRequestUpdateVerb) + QLatin1Char(' ')};
}

QStringList requestOperatorCaptions()
{
    return {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("/"), QStringLiteral("="),
            QStringLiteral(";")};
}

QStringList requestOperatorTexts()
{
    return {QStringLiteral(" + "), QStringLiteral(" - "), QStringLiteral(" * "), QStringLiteral(" / "),
            QStringLiteral(" = "), QStringLiteral(" ; ")};
}

CompileResult CompileRequest(const QString &request, const QString &target, const QList<RequestField> &fields,
                             RequestRunMode mode, const std::function<bool()> &confirmWholeUpdate)
{
    const bool conditionsOnly = mode == RequestRunMode::Selection;
    CompileResult result;
    RequestRefusal &refusal = result.refusal;
    if (target.trimmed().isEmpty()) {
        refusal.message = msg(6871);
        refusal.noTarget = true;
        return result;
    }
    // Outer blanks only: a line break after the last ";" stays and refuses the request.
    int first = 0, last = int(request.size()) - 1;
    while (first <= last && request[first] == QLatin1Char(' '))
        ++first;
    while (last >= first && request[last] == QLatin1Char(' '))
        --last;
    const QString text = request.mid(first, last - first + 1);
    if (QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed().isEmpty()) {
        refusal.beepOnly = true;
        return result;
    }
    if (!text.endsWith(QLatin1Char(';'))) {
        refusal.message = msg(6376) + QLatin1Char('\n') + msg(6668);
        refusal.caretAtEnd = true;
        return result;
    }
    CompiledRequest compiled;
    int start = 0, number = 0, modifications = 0, lastUpdate = 0;
    bool updateAsked = false;
    const QString updateVerb = msg(kRequestUpdateVerb).trimmed();
    while (start < text.size()) {
        const int end = int(text.indexOf(QLatin1Char(';'), start));
        QString piece = text.mid(start, end - start);
        piece.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        int lead = 0;
        while (lead < piece.size() && piece[lead] == QLatin1Char(' '))
            ++lead;
        ++number;
        auto refuse = [&](const QString &message) {
            refusal.message = message;
            refusal.selectionStart = first + start + lead;
            refusal.selectionLength = end - start - lead;
            return result;
        };
        const QString clauseText = piece.trimmed();
        if (!updateVerb.isEmpty() && clauseText == updateVerb) {
            // A clause of its own, first or last.
            if (mode == RequestRunMode::Articles) {
                refusal.error = true;
                return refuse(msg(4312));
            }
            if (number == 1)
                compiled.updateBefore = true;
            else
                lastUpdate = number;
            if (!updateAsked && !target.contains(msg(655))) {
                updateAsked = true;
                if (confirmWholeUpdate && !confirmWholeUpdate()) {
                    refusal.declined = true;
                    return result;
                }
            }
            start = end + 1;
            continue;
        }
        // At most 21 modification clauses, 23 clauses in all.
        if (++modifications > 21 || number > 23)
            return refuse(msg(3132));
        if (clauseText.isEmpty())
            return refuse(msg(1489));
        if (clauseText.count(QLatin1Char('"')) % 2)
            return refuse(msg(3070) + QLatin1Char(' ') + QString::number(number));
        const QStringList words = clauseWords(clauseText);
        if (words.size() > 256)
            return refuse(msg(3946) + QLatin1Char(' ') + QString::number(number) + QLatin1Char(' ') + msg(2195));
        RequestClause clause;
        clause.number = number;
        ClauseCompiler compiler(words, number, fields, conditionsOnly);
        if (std::optional<QString> refused = compiler.compile(clause))
            return refuse(*refused);
        compiled.clauses << clause;
        start = end + 1;
    }
    // An update after the clauses is the last clause; one in the middle is
    // taken only when the last is one too, and then adds nothing.
    if (lastUpdate > 0) {
        if (lastUpdate != number) {
            refusal.message = msg(4311) + QLatin1Char(' ') + msg(5158);
            refusal.error = true;
            return result;
        }
        compiled.updateAfter = true;
    }
    result.request = compiled;
    return result;
}

/* Evaluation */

namespace {

bool compare(const RequestCondition &condition, const db::Value &v)
{
    const db::Value &c = condition.value;
    if (v.isNull())
        return false; // a field without default left empty meets no condition
    const bool number = v.isNumber();
    const QString text = v.toString(), upper = text.toUpper(), wanted = c.toString().toUpper();
    // "=" takes texts without regard to case; "<>" is its exact negation.
    const auto equal = [&] { return number ? v.toDouble() == c.toDouble() : text == c.toString() || upper == wanted; };
    switch (condition.comparison) {
    case RequestComparison::Equal:
        return equal();
    case RequestComparison::Greater:
        return v.toDouble() > c.toDouble();
    case RequestComparison::Less:
        return v.toDouble() < c.toDouble();
    case RequestComparison::Contains:
        return upper.contains(wanted);
    case RequestComparison::BeginsWith:
        return (upper + QString(100, QLatin1Char(' '))).left(wanted.size()) == wanted;
    case RequestComparison::EndsWith:
        return (QString(100, QLatin1Char(' ')) + upper).right(wanted.size()) == wanted;
    case RequestComparison::Different:
        return !equal();
    }
    return false;
}

db::Value bounded(int field, const db::Value &value)
{
    for (const FieldLimit &limit : kFieldLimits) {
        if (limit.field != field)
            continue;
        if (isTextField(field))
            return limit.length == 0 ? QString() : value.toString().left(limit.length);
        if (value.isNull())
            return value;
        return std::clamp(value.toDouble(), limit.low, limit.high);
    }
    if (field >= MinuteField::FirstAddedField && !value.isNull())
        return std::clamp(value.toDouble(), kHugeNegative, kHuge);
    return value;
}

} // namespace

bool EvaluateClause(const RequestClause &clause, const RequestLine &line)
{
    // AND binds before OR: the clause holds when one AND group holds.
    bool holds = false, group = true;
    for (const RequestCondition &condition : clause.conditions) {
        if (condition.orBefore) {
            holds = holds || group;
            group = true;
        }
        group = group && compare(condition, fieldValue(line, condition.field));
    }
    return holds || group;
}

db::Value ComputeNewValue(const RequestClause &clause, const RequestLine &line)
{
    const db::Value value = operandValue(clause.value, line);
    if (clause.arithmetic.isNull())
        return bounded(clause.target, value);
    const db::Value operand = operandValue(clause.operand, line);
    if (value.isNull() || operand.isNull())
        return db::Value();
    if (isTextField(clause.target))
        return bounded(clause.target, value.toString() + QLatin1Char(' ') + operand.toString());
    const double a = value.toDouble(), b = operand.toDouble();
    double result = 0;
    switch (clause.arithmetic.toLatin1()) {
    case '+': result = a + b; break;
    case '-': result = a - b; break;
    case '*': result = a * b; break;
    case '/': result = b == 0 ? 0 : a / b; break;
    default: break;
    }
    return bounded(clause.target, result);
}

/* Request files */

namespace {

const QString kRequestFileHeader = QStringLiteral("Handling file for Vazuziv Request");
// Line breaks inside a line of the file: a carriage return is written as
// "ÿ", a line feed as "þ". Those two letters of the text itself, and the
// escape mark, are written after the escape mark (a control character no
// text box takes), so that they come back as they were typed; files written
// before the mark existed hold none and read as they always did.
constexpr QChar kCarriageReturnMark(0xFF), kLineFeedMark(0xFE), kEscapeMark(0x1B);

QString oneLine(const QString &text)
{
    QString out;
    for (const QChar c : text.trimmed()) {
        if (c == kCarriageReturnMark || c == kLineFeedMark || c == kEscapeMark)
            out += kEscapeMark, out += c;
        else if (c == QLatin1Char('\r'))
            out += kCarriageReturnMark;
        else if (c == QLatin1Char('\n'))
            out += kLineFeedMark;
        else
            out += c;
    }
    return out;
}

QString restoredLine(const QString &line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == kEscapeMark && i + 1 < line.size())
            out += line[++i];
        else if (c == kCarriageReturnMark)
            out += QLatin1Char('\r');
        else if (c == kLineFeedMark)
            out += QLatin1Char('\n');
        else
            out += c;
    }
    return out;
}

} // namespace

bool writeRequestFile(const QString &path, const RequestFile &file)
{
    const QString content = kRequestFileHeader + QStringLiteral("\r\n") + oneLine(file.target)
                            + QStringLiteral("\r\n") + oneLine(file.request) + QStringLiteral("\r\n")
                            + file.targetCode + QStringLiteral("\r\n");
    // Written beside the file and put in its place once whole: a failed
    // write leaves the former file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = content.toUtf8();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return sys::commitDurably(out);
}

std::optional<RequestFile> readRequestFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseRequestFile(in.readAll());
}

std::optional<RequestFile> parseRequestFile(const QByteArray &bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (lines.size() < 4)
        return std::nullopt;
    return RequestFile{restoredLine(lines[1]), restoredLine(lines[2]), lines[3]};
}

} // namespace kz
