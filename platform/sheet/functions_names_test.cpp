// The function table and the French names.

#include "functions_test_context.h"

#include <cstring>

using namespace kz::sheet;
using namespace kz::sheet::testing;

TEST(FunctionNames, TableIsSortedWithoutDuplicates)
{
    const std::span<const FunctionDef> functions = allFunctions();
    ASSERT_FALSE(functions.empty());
    for (std::size_t i = 1; i < functions.size(); ++i)
        EXPECT_LT(std::strcmp(functions[i - 1].name, functions[i].name), 0) << functions[i].name;
}

TEST(FunctionNames, EveryFunctionHasItsFrenchNameBothWays)
{
    for (const FunctionDef &def : allFunctions()) {
        SCOPED_TRACE(def.name);
        const QString name = QString::fromLatin1(def.name);
        EXPECT_EQ(findFunction(name), &def);
        EXPECT_EQ(findFunction(name.toLower()), &def);
        const QString french = localFunctionName(name);
        ASSERT_FALSE(french.isEmpty());
        EXPECT_EQ(canonicalFunctionName(french), name);
        if (def.maxArguments >= 0) {
            EXPECT_LE(def.minArguments, def.maxArguments);
        }
    }
}

TEST(FunctionNames, FrenchNames)
{
    const struct
    {
        const char *french;
        const char *canonical;
    } cases[] = {
        {"SOMME", "SUM"},          {"somme", "SUM"},           {"SI", "IF"},
        {"ARRONDI", "ROUND"},      {"ARRONDI.SUP", "ROUNDUP"}, {"ARRONDI.INF", "ROUNDDOWN"},
        {"NB.SI", "COUNTIF"},      {"SOMME.SI", "SUMIF"},      {"RECHERCHEV", "VLOOKUP"},
        {"EQUIV", "MATCH"},        {"STXT", "MID"},            {"CNUM", "VALUE"},
        {"ANNEE", "YEAR"},         {"ANNÉE", "YEAR"},          {"année", "YEAR"},
        {"DEGRÉS", "DEGREES"},     {"MÉDIANE", "MEDIAN"},      {"ÉPURAGE", "CLEAN"},
        {"AUJOURDHUI", "TODAY"},   {"ESTNA", "ISNA"},          {"INDEX", "INDEX"},
        {"NA", "NA"},              {"ENT", "INT"},             {"NBVAL", "COUNTA"},
        {"SUM", ""},               {"VLOOKUP", ""},            {"", ""},
        {"SOMME2", ""},            {"СУММ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.french);
        EXPECT_EQ(canonicalFunctionName(QString::fromUtf8(c.french)), QString::fromLatin1(c.canonical));
    }
    EXPECT_EQ(localFunctionName(QStringLiteral("sum")), QStringLiteral("SOMME"));
    EXPECT_EQ(localFunctionName(QStringLiteral("NOSUCH")), QString());
}

TEST(FunctionNames, UnknownNamesAreNotFound)
{
    for (const char *name : {"", "SUMM", "SOMME", "XOR", "É", "SUM "})
        EXPECT_EQ(findFunction(QString::fromUtf8(name)), nullptr) << name;
}
