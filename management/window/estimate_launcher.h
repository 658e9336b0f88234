#pragma once
// How the management program hands an estimate to the main program: it
// starts KZ6 with the estimate's path as its one argument. A KZ6 already
// running takes the request through its own single-instance hand-off (the
// second start leaves it the path and ends); otherwise the new KZ6 opens it.

#include <QString>

namespace kz::mgt {

class EstimateLauncher
{
public:
    virtual ~EstimateLauncher() = default;
    // Starts the main program on `path`; false when it could not be started.
    virtual bool openEstimate(const QString &path) = 0;
};

// The main program of the program folder, started as a process of its own
// from an argument vector.
class MainProgramLauncher : public EstimateLauncher
{
public:
    // `program`: the main program's executable.
    explicit MainProgramLauncher(QString program) : m_program(std::move(program)) {}
    bool openEstimate(const QString &path) override;
    // The process last started (0 when none).
    qint64 lastProcess() const { return m_lastProcess; }

private:
    QString m_program;
    qint64 m_lastProcess = 0;
};

} // namespace kz::mgt
