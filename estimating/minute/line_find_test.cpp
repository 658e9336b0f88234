// The text test of a line: the searched fields in their order, case and
// whole words.

#include "line_find.h"

#include "minute_grid.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(LineFind, ALineMatchesInItsFirstSearchedFieldHoldingTheText)
{
    using namespace FindOption;
    // Texts are given in the member order of LineTexts (description, unit, supplier, reference,
    // familly, userField), and those left out stay empty. An expected field of 0 means no match.
    const struct { const char *text; int options; LineTexts line; int field; } cases[] = {
        {"vis", Description | WholeWord, {"Vis M6", "u"}, MinuteField::Description},
        {"vis", Description | WholeWord, {"Visserie", "u"}, 0},
        {"vis", Description, {"Visserie", "u"}, MinuteField::Description},
        {"Vis", Description | MatchCase, {"vis", "u"}, 0},
        {"Vis", Description | MatchCase, {"Vis", "u"}, MinuteField::Description},
        {"m2", Unit | Description, {"Dalle m2", "m2"}, MinuteField::Description}, // the description first
        {"m2", Unit, {"Dalle m2", "m2"}, MinuteField::Unit},
        {"ACME", Supplier | Reference, {"", "", "ACME", "ACME-12"}, MinuteField::Reference},
        {"ACME", Supplier, {"", "", "ACME", "X"}, MinuteField::Supplier},
        {"gros", Familly, {"", "", "", "", "Gros oeuvre"}, MinuteField::Familly},
        {"lot 3", UserDefinedField, {"", "", "", "", "", "Lot 3"}, MinuteField::UserDefinedField},
        {"vis", MatchCase | WholeWord | AllTasks, {"vis", "vis"}, 0}, // no field chosen
    };
    // In the first ACME row both the supplier "ACME" and the reference "ACME-12" hold the text,
    // and Reference is expected because matchingField tries it first. The trace names only the
    // text, so rows sharing "vis" must be told apart by the values in the failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(matchingField(c.line, QString::fromUtf8(c.text), c.options), c.field);
    }
}

} // namespace
} // namespace kz
