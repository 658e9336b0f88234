#pragma once
// For the extension's tests and benchmark: LibreOffice Calc, headless, in a
// profile of the test's own, driven by tests/calc_driver.py over Python-UNO.
// The driver runs a list of actions (install the extension, type into a cell,
// click an entry of the suite's menu, read cells, save...) and answers each.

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

} // namespace kz::toolbox::testing
