#pragma once
// The value of a spreadsheet cell or of a formula's result: empty, a number, a
// text, a boolean or an error. Shared by the engine, the function library and
// the number-format engine.

#include <QString>
#include <optional>
#include <variant>

namespace kz::sheet {

// The spreadsheet errors, in the order of their ERROR.TYPE numbers (1 to 7).
enum class ErrorCode { Null = 1, Div0, Value, Ref, Name, Num, NA };

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A".
QString errorText(ErrorCode code);
// The error named by `text` (exactly one of the texts above, any case).
std::optional<ErrorCode> errorFromText(const QString &text);

struct Empty
{
    bool operator==(const Empty &) const = default;
};

class Value
{
public:
    Value() = default;
    Value(double number) : m_data(number) {}
    Value(int number) : m_data(double(number)) {}
    Value(const QString &text) : m_data(text) {}
    Value(QString &&text) : m_data(std::move(text)) {}
    Value(const char *text) = delete; // say QStringLiteral or QString::fromUtf8
    static Value boolean(bool b) { Value v; v.m_data = b; return v; }
    Value(ErrorCode error) : m_data(error) {}
    Value(const Value &) = default;
    Value(Value &&) noexcept = default;
    Value &operator=(const Value &) = default;
    // A number moved onto a number, what the cells of a column closing up
    // after deleted rows mostly are, is copied inline instead of through the
    // variant's table of assignments (kept inline where the compiler would
    // make it a call of its own).
    [[gnu::always_inline]] Value &operator=(Value &&other) noexcept
    {
        double *mine = std::get_if<double>(&m_data);
        const double *theirs = std::get_if<double>(&other.m_data);
        if (mine && theirs)
            *mine = *theirs;
        else
            m_data = std::move(other.m_data);
        return *this;
    }

    bool isEmpty() const { return std::holds_alternative<Empty>(m_data); }
    bool isNumber() const { return std::holds_alternative<double>(m_data); }
    bool isText() const { return std::holds_alternative<QString>(m_data); }
    bool isBoolean() const { return std::holds_alternative<bool>(m_data); }
    bool isError() const { return std::holds_alternative<ErrorCode>(m_data); }

    // Each accessor requires the matching kind.
    double number() const { return std::get<double>(m_data); }
    const QString &text() const { return std::get<QString>(m_data); }
    bool boolean() const { return std::get<bool>(m_data); }
    ErrorCode error() const { return std::get<ErrorCode>(m_data); }

    bool operator==(const Value &other) const = default;

private:
    std::variant<Empty, double, QString, bool, ErrorCode> m_data;
};

} // namespace kz::sheet
