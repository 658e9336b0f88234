#pragma once
// For the extension's tests and benchmark: LibreOffice Calc, headless, in a
// profile of the test's own, driven by tests/calc_driver.py over Python-UNO.
// The driver runs a list of actions (install the extension, type into a cell,
// click an entry of the suite's menu, read cells, save...) and answers each.

#include "tests/support/test_folders.h"

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>

namespace kz::toolbox::testing {

// Why Calc cannot be driven on this machine (no packed extension for want of
// the SDK, no Calc, no Python-UNO, no Python script provider), or an empty
// text when it can.
QString calcUnavailableReason();

// The packed extension.
QString extensionFile();
// The folder of the programs built.
QString builtPrograms();

struct CalcRun
{
    QJsonArray answers; // one per action that ran
    QString failure;    // empty when every action ran
};

// Runs `actions` in a Calc started in `folder` (its profile and home are
// made there). `environment` is Calc's, and so the extension's and the
// helper's: KZ_PROGRAM_DIR and the other folder overrides of the suite.
CalcRun runCalc(const QString &folder, const QJsonArray &actions,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The suite's folders of a fresh machine (through the KZ_*_DIR variables) for
// the helper that Calc starts: the program folder holds the programs built
// (linked), where a test may put recording stand-ins; the settings file is
// installed and the about box counts as shown once.
class CalcSuiteFolders
{
public:
    CalcSuiteFolders();

    // What went wrong while making them, or an empty text.
    QString failure() const { return m_failure; }

    QString programs() const { return m_folders.program(); }
    QString temp() const { return m_folders.temp(); }
    // Calc's own folder (profile, home, actions).
    QString calc() const { return m_folders.temp() + QStringLiteral("calc"); }
    // Calc's environment: the folders, and no screen for the helper's windows.
    QProcessEnvironment environment() const;

    // Replaces the program `name` by a script.
    bool writeProgram(const QString &name, const QByteArray &script);

private:
    kz::TestFolders m_folders;
    QString m_failure;
};

} // namespace kz::toolbox::testing
