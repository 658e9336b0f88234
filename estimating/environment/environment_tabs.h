#pragma once
// The environment of an estimate as far as the window shows it today: which
// sheets of the environment workbook get a tab under the estimate's display
// words, the words its tabs use, and the estimate's variables. The
// environment's own commands come with its subsystem.

#include "estimating/estimate/estimate_context.h"

#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace kz {

// Whether environment sheet `sheet` (1 to 37) is hidden under the display words.
bool environmentSheetHidden(int sheet, qint32 EnvirWord, qint32 SecondEnvirWord, qint32 ThirdEnvirWord);

struct SheetTab
{
    QString key;     // "A" and the sheet number
    QString caption; // the sheet's name
};
// The tabs of TabStrip1(0) for sheets named `sheetNames` (sheet 1 first), and
// the sheet to show: `currentSheet`, or the first shown sheet when it is hidden.
std::vector<SheetTab> environmentSheetTabs(const QStringList &sheetNames, qint32 EnvirWord, qint32 SecondEnvirWord,
                                           qint32 ThirdEnvirWord, int &currentSheet);


// The estimate's variables (names and values, 0-99), defined as names of the
// environment workbook; read and written with the estimate's options.
struct EnvironmentVariables
{
    std::array<QString, 100> EnvVarNames;
    std::array<QString, 100> EnvVarValues;
};

// The words of the environment's tabs, plural and singular (the window sets
// them from the message table when it opens).
struct EnvironmentTabWords
{
    QString Tab1Plural, Tab2Plural, Tab3Plural, Tab1Singular, Tab2Singular, Tab3Singular;
};

// The environment's state of an open estimate.
struct EnvironmentState
{
    EnvironmentVariables variables;
    EnvironmentTabWords tabWords;
};

inline EnvironmentState &environmentState(EstimateContext &estimate)
{
    return estimate.subsystemState<EnvironmentState>();
}

inline EnvironmentVariables &environmentVariables(EstimateContext &estimate)
{
    return environmentState(estimate).variables;
}

// The estimate's variables that have a name, as (name, value) pairs in their
// order: what a line's calculation sheet defines as names.
inline std::vector<std::pair<QString, QString>> namedEnvironmentVariables(EstimateContext &estimate)
{
    const EnvironmentVariables &variables = environmentVariables(estimate);
    std::vector<std::pair<QString, QString>> list;
    for (size_t n = 0; n < variables.EnvVarNames.size(); ++n)
        if (!variables.EnvVarNames[n].trimmed().isEmpty())
            list.emplace_back(variables.EnvVarNames[n], variables.EnvVarValues[n]);
    return list;
}

} // namespace kz
