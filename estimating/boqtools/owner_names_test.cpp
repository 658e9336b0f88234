/*
 * Runs ownerNameFitsAFileName over a table of names, each with the answer expected.
 */
#include "owner_names.h"

#include <gtest/gtest.h>

using namespace kz;

TEST(OwnerNames, APlainNameFitsAFileNameAndAPathDoesNot)
{
    // One final dot passes, as in "DUPONT.", while two dots together are refused even inside a
    // name, as in "DU..PONT".
    const struct
    {
        const char *owner;
        bool fits;
    } cases[] = {
        {"DUPONT", true},       {"Jean-Marc Dupont", true}, {"DUPONT.", true},  {"L'équipe 2", true},
        {"", false},            {"   ", false},             {"A/B", false},     {"..", false},
        {"../SOUS-TRAITANT", false}, {"C:\\DEVIS", false},  {"DU..PONT", false}, {"DUPONT?", false},
        {"<DUPONT>", false},    {"DU\tPONT", false},        {"DU\"PONT", false}, {"DU|PONT", false},
        {"DU*PONT", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ownerNameFitsAFileName(QString::fromUtf8(c.owner)), c.fits) << c.owner;
}
