/*
 * Carries the nomenclature settings between the struct the code works with and the plain numbers
 * stored among the estimate's options, and hands out the rebuild state the estimate holds. Reading
 * corrects the grouping mode, so settings read and written back can store another number than the
 * one found.
 */
#include "nomenclature_state.h"

#include "estimating/estimate/estimate_context.h"

namespace kz {

namespace {

const QString kKeyOne = QStringLiteral("NOMKeyOne");
const QString kKeyTwo = QStringLiteral("NOMKeyTwo");
const QString kGroupTheRows = QStringLiteral("NOMGroupTheRows");
const QString kRowMode = QStringLiteral("NOMRowMode");
const QString kHideNVRows = QStringLiteral("NOMHideNVRows");
const QString kShowGrid = QStringLiteral("Nom_Show_Grid");

} // namespace

NomenclatureSettings readNomenclatureSettings(const EstimateContext &estimate)
{
    const EstimateOptions &options = estimate.document().options;
    NomenclatureSettings settings;
    settings.TheKeyOne = int(options.number(kKeyOne));
    settings.TheKeyTwo = int(options.number(kKeyTwo));
    settings.NomGroupTheRows = int(options.number(kGroupTheRows));
    // An unknown grouping falls back to every line: a stored 3 reads as 0.
    if (settings.NomGroupTheRows < 0 || settings.NomGroupTheRows > 2)
        settings.NomGroupTheRows = 0;
    // A flag is set by any number but 0; writing stores -1 for a set one.
    settings.NomRowMode = options.number(kRowMode) != 0;
    settings.NomHideNVRows = options.number(kHideNVRows) != 0;
    settings.NomShowGrid = options.number(kShowGrid) != 0;
    // Lines shown one by one are never grouped.
    if (settings.NomRowMode)
        settings.NomGroupTheRows = 0;
    return settings;
}

void writeNomenclatureSettings(EstimateContext &estimate, const NomenclatureSettings &settings)
{
    // The numbers go in as given; the grouping is only brought into range when read back.
    QHash<QString, double> &numbers = estimate.document().options.numbers;
    numbers[kKeyOne] = settings.TheKeyOne;
    numbers[kKeyTwo] = settings.TheKeyTwo;
    numbers[kGroupTheRows] = settings.NomGroupTheRows;
    numbers[kRowMode] = settings.NomRowMode ? -1 : 0;
    numbers[kHideNVRows] = settings.NomHideNVRows ? -1 : 0;
    numbers[kShowGrid] = settings.NomShowGrid ? -1 : 0;
}

NomenclatureState &nomenclatureState(EstimateContext &estimate)
{
    return estimate.subsystemState<NomenclatureState>();
}

} // namespace kz
