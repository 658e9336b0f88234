// The number-format engine's entry points: which section of a code shows a
// value, and with or without a minus sign.
//
// Without conditions: one section shows every number (negatives with "-");
// two sections are positive-and-zero then negative; three add zero; a section
// holding "@" (the fourth, or the last one) shows texts. The negative section
// shows the magnitude: its own text says how negatives look.
// With conditions ("[>=1000]0.0,\"k\";0"): the first two sections are tried in
// order, the next one takes everything else; a minus sign is added unless the
// chosen section only ever takes negative numbers.

#include "number_format.h"
#include "number_format_code.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace kz::sheet {

using namespace numfmt;

namespace {

// Dates and times that cannot be shown (negative, past 9999-12-31), as spreadsheets fill the cell.
const QString kUnshowableDate = QStringLiteral("########");

struct Choice
{
    const Section *section = nullptr;
    bool minus = false;    // the section shows the magnitude and needs a "-" before it
};

bool takesOnlyNegatives(const Condition &condition)
{
    switch (condition.comparison) {
    case Comparison::Less: return condition.operand <= 0;
    case Comparison::LessOrEqual:
    case Comparison::Equal: return condition.operand < 0;
    default: return false;
    }
}

Choice chooseWithConditions(const QList<const Section *> &numeric, double value)
{
    const int count = int(numeric.size());
    for (int i = 0; i < std::min(count, 2); ++i) {
        const Section *section = numeric.at(i);
        const bool isElse = i == count - 1 && !section->condition;
        Condition condition = section->condition.value_or(
            i == 0 ? Condition{count >= 3 ? Comparison::Greater : Comparison::GreaterOrEqual, 0}
                   : Condition{Comparison::Less, 0});
        if (isElse || condition.accepts(value))
            return Choice{section, value < 0 && (isElse || !takesOnlyNegatives(condition))};
    }
    const Section *last = numeric.last();
    return Choice{last, value < 0};
}

Choice chooseSection(const QList<const Section *> &numeric, double value)
{
    const bool conditional = std::any_of(numeric.begin(), numeric.begin() + std::min<qsizetype>(numeric.size(), 2),
                                         [](const Section *section) { return section->condition.has_value(); });
    if (conditional)
        return chooseWithConditions(numeric, value);
    // Total for any value and any count of sections (a NaN takes the first).
    if (numeric.size() == 1 || !(value <= 0) || (value == 0 && numeric.size() == 2))
        return Choice{numeric.first(), value < 0};
    if (value < 0)
        return Choice{numeric.at(1), false};
    return Choice{numeric.at(2), false};
}

QString renderText(const Section &section, const QString &text)
{
    QString out;
    for (const Token &token : section.tokens)
        out += token.kind == TokenKind::TextPlaceholder ? text : token.text;
    return out;
}

} // namespace

struct NumberFormat::Impl
{
    QString code;
    CompiledCode compiled;
    QList<const Section *> numeric;      // the sections that show numbers
    const Section *textSection = nullptr;

    explicit Impl(const QString &formatCode) : code(formatCode), compiled(compileFormatCode(formatCode)) { index(); }
    Impl(const Impl &other) : code(other.code), compiled(other.compiled) { index(); }
    Impl &operator=(const Impl &) = delete;

    void index();
    QString formatNumber(double value, const NumberSeparators &separators) const;
};

void NumberFormat::Impl::index()
{
    const QList<Section> &sections = compiled.sections;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const bool isTextSection = i == 3 || (i == sections.size() - 1 && sections.at(i).hasTextPlaceholder);
        if (isTextSection)
            textSection = &sections.at(i);
        else
            numeric.append(&sections.at(i));
    }
}

QString NumberFormat::Impl::formatNumber(double value, const NumberSeparators &separators) const
{
    if (!std::isfinite(value))
        return errorText(ErrorCode::Num);
    // "@" alone, or an unreadable code: numbers show as General.
    if (numeric.isEmpty() || !compiled.valid)
        return (value < 0 ? QStringLiteral("-") : QString()) + renderGeneral(std::abs(value), separators);
    const Choice choice = chooseSection(numeric, value);
    const Section &section = *choice.section;
    if (section.kind == SectionKind::DateTime) {
        // One section: negative serials are not dates. The negative section shows the magnitude.
        const double serial = choice.minus ? value : std::abs(value);
        return renderDateTime(section, serial, separators).value_or(kUnshowableDate);
    }
    const QString text = renderNumber(section, std::abs(value), separators);
    return choice.minus ? QLatin1Char('-') + text : text;
}

NumberFormat::NumberFormat() : d(new Impl(QStringLiteral("General"))) {}

NumberFormat::NumberFormat(const QString &code) : d(new Impl(code)) {}

NumberFormat::~NumberFormat()
{
    delete d;
}

NumberFormat::NumberFormat(const NumberFormat &other) : d(new Impl(*other.d)) {}

NumberFormat &NumberFormat::operator=(const NumberFormat &other)
{
    if (this != &other) {
        Impl *copy = new Impl(*other.d);
        delete d;
        d = copy;
    }
    return *this;
}

const QString &NumberFormat::code() const
{
    return d->code;
}

bool NumberFormat::isValid() const
{
    return d->compiled.valid;
}

bool NumberFormat::isDateOrTime() const
{
    return !d->numeric.isEmpty() && d->numeric.first()->kind == SectionKind::DateTime;
}

bool NumberFormat::isGeneral() const
{
    return !d->numeric.isEmpty() && d->numeric.first()->kind == SectionKind::General;
}

bool NumberFormat::isPercent() const
{
    if (d->numeric.isEmpty())
        return false;
    const Section &first = *d->numeric.first();
    return first.kind != SectionKind::DateTime && first.kind != SectionKind::General && first.decimalShift > 0;
}

bool NumberFormat::isText() const
{
    return d->numeric.isEmpty() && d->textSection && d->textSection->hasTextPlaceholder;
}

QString NumberFormat::format(const Value &value, const NumberSeparators &separators) const
{
    if (value.isNumber())
        return d->formatNumber(value.number(), separators);
    if (value.isText())
        return d->textSection && d->compiled.valid ? renderText(*d->textSection, value.text()) : value.text();
    if (value.isBoolean())
        return value.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (value.isError())
        return errorText(value.error());
    return QString();
}

int NumberFormat::colourIndex(const Value &value) const
{
    if (!d->compiled.valid)
        return 0;
    if (value.isText())
        return d->textSection ? d->textSection->colour : 0;
    if (!value.isNumber() || d->numeric.isEmpty())
        return 0;
    return chooseSection(d->numeric, value.number()).section->colour;
}

QString formatValue(const Value &value, const QString &code, const NumberSeparators &separators)
{
    // TEXT() formats with a handful of codes over and over: keep the last ones compiled.
    thread_local QHash<QString, NumberFormat> cache;
    auto found = cache.constFind(code);
    if (found == cache.constEnd()) {
        if (cache.size() >= 64)
            cache.clear();
        found = cache.insert(code, NumberFormat(code));
    }
    return found->format(value, separators);
}

NumberSeparators numfmt::separatorsOfLocale(const QLocale &locale)
{
    NumberSeparators separators;
    const QString group = locale.groupSeparator();
    if (locale.language() == QLocale::C || group.isEmpty()) {
        // No usable grouping: the users' own convention.
        separators.decimal = QLatin1Char(',');
        separators.thousands = QLatin1Char(' ');
        return separators;
    }
    separators.decimal = locale.decimalPoint().at(0);
    separators.thousands = group.at(0);
    // The separators are the first non-letter in the locale's short formats.
    auto firstSeparator = [](const QString &pattern, QChar fallback) {
        for (const QChar c : pattern) {
            if (!c.isLetter())
                return c;
        }
        return fallback;
    };
    separators.date = firstSeparator(locale.dateFormat(QLocale::ShortFormat), separators.date);
    separators.time = firstSeparator(locale.timeFormat(QLocale::ShortFormat), separators.time);
    return separators;
}

NumberSeparators localSeparators()
{
    // The system locale does not change while the program runs; TEXT() asks often.
    static const NumberSeparators separators = separatorsOfLocale(QLocale::system());
    return separators;
}

} // namespace kz::sheet
