#pragma once
// "The program ends": the start-up conditions that the suite cannot run without
// (no language file, no TEMP folder, a data folder that cannot be written...)
// end the program after their message. They do so by throwing ProgramEnd, which
// every program's main() catches to leave with its exit code; tests assert it.
//
// Nothing after start-up may end the program this way: a failure of one estimate
// or one file fails that operation with its message, so the other windows keep
// their unsaved work.

#include <QString>
#include <exception>

namespace kz {

class ProgramEnd : public std::exception
{
public:
    explicit ProgramEnd(QString reason, int exitCode = 1)
        : m_reason(std::move(reason)), m_exitCode(exitCode) {}

    const char *what() const noexcept override { return "the program ends"; }
    // The text of the message that ended the program (for logs and tests).
    const QString &reason() const { return m_reason; }
    int exitCode() const { return m_exitCode; }

private:
    QString m_reason;
    int m_exitCode;
};

// Shows a critical message (through the current UserPrompts) and ends the program.
[[noreturn]] void endProgramWithMessage(const QString &text, const QString &title = {});

} // namespace kz
