#pragma once
// The formulas of the minute's free numeric columns, evaluated for a line
// without its grid. A formula is stored as the grid writes it on row 2 ("E2*F2"
// multiplies the line's cells of columns E and F); it is compiled once, its
// references resolved to the line's fields through the column plan of the
// layout, and evaluated by the sheet engine over the line's values: the values
// the grid shows for the referenced fields, kind groups included, and the
// hourly rates under their names ("VALUEMO07"). The grid, the recalculation
// and the run over all lines thus give the same results.
//
// A formula that reads another formula's column runs after it (as the grid
// computes them), whatever their fields; formulas reading each other in a
// circle run in field order. A formula whose result
// is an error stores kFormulaErrorValue, which every reader takes for an error.

#include "column_plan.h"

#include "platform/db/value.h"
#include "platform/sheet/sheet_value.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kz {

// The value a user column stores when its formula gives an error.
inline constexpr double kFormulaErrorValue = -0.000123456789;
// Whether a stored number is the formula error value.
bool isFormulaErrorValue(double value);

// What a kind group's columns show of a line (the grid's kind sub-lines are
// folded into their head line: its own kinds are the ones shown).
struct LineKinds
{
    int supplyKind = 0, hoursKind = 0;
};

// The names under which the grid shows a line's currency and kinds.
struct KindTexts
{
    bool nameFirst = false; // "Name [07]" rather than "07 - Name"
    std::array<QString, 100> currency, supplyKind, hoursKind;
};

class ColumnFormulas
{
public:
    // The formulas of `layouts`' current minute layout. `hoursRates`: the
    // hourly rate of each hours kind 1..99 in the basis currency.
    ColumnFormulas(const ColumnLayouts &layouts, const std::array<double, 100> &hoursRates);
    ~ColumnFormulas();
    ColumnFormulas(const ColumnFormulas &) = delete;
    ColumnFormulas &operator=(const ColumnFormulas &) = delete;

    const ColumnPlan &plan() const;
    // Whether there is any formula to run.
    bool empty() const;
    // The fields whose values the formulas read (the caller hands them to
    // evaluate()), in ascending order; the formulas' own fields included.
    const std::vector<int> &fieldsRead() const;
    // The fields that carry a formula, ascending.
    std::vector<int> formulaFields() const;

    // Evaluates every formula for one line. `fields` holds, indexed by field
    // ordinal 0..95, the line's value of each field of fieldsRead() as the
    // grid shows it (kinds as their texts, a Null user field as Empty): the
    // results of the formulas replace their fields' values there as they run.
    // `results` receives, per formula field, its number or kFormulaErrorValue.
    // `kinds`: the line's supply and hours kinds, for the kind groups' columns.
    void evaluate(std::array<sheet::Value, 96> &fields, const LineKinds &kinds,
                  std::vector<std::pair<int, double>> &results) const;
    // Whether a formula reads a kind group's columns (the caller then hands
    // the line's kinds).
    bool readsKindColumns() const;

    void setKindTexts(const KindTexts &texts);
    // User field `field` (36..95) has an in-cell list bound to a list sheet
    // of the environment: `entries`[v] is the text of entry v (0..499). Its
    // values are held to 0..499 and shown as their entries; the field is
    // read with the others.
    void setListEntries(int field, std::vector<QString> entries);
    // The value a list-bound field holding `stored` is to be written back
    // as, when it lies outside 0..499 (below: 0, above: 499); none otherwise.
    std::optional<double> heldValue(int field, const db::Value &stored) const;
    // The value the grid shows for field `field` holding `stored`: kinds and
    // currency as their texts, the text fields as text, a Null as Empty; a
    // list-bound field above 0 as its entry ("007 - Text", or "Text [007]"
    // with the kinds' names first), held to 0..499.
    sheet::Value shownValue(int field, const db::Value &stored) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kz
