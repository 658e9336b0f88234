/*
 * Keeps one pair of callbacks, installed before its first use and replaced as a whole.
 */
#include "nomenclature_replacement.h"

namespace kz {

namespace {

NomenclatureReplacement &slot()
{
    static NomenclatureReplacement replacement;
    return replacement;
}

} // namespace

void installNomenclatureReplacement(NomenclatureReplacement replacement)
{
    slot() = std::move(replacement);
}

const NomenclatureReplacement &nomenclatureReplacement()
{
    // Both must be set, since write takes the line that line returned.
    Q_ASSERT_X(slot().line && slot().write, "nomenclatureReplacement", "the nomenclature replacement is not installed");
    return slot();
}

} // namespace kz
