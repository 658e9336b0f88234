/*
 * Works out where every row of a grid fill goes before anything is written, along with small rules
 * for group columns, palette colours and revision letters. fillPlan walks the records once,
 * compares each with the one before and closes a group when its text changes. Records of one group
 * must therefore already stand together, since nothing is sorted here. The functions share no
 * state.
 */
#include "fill_plan.h"

#include <algorithm>

namespace kz::mgt {

std::vector<PlanRow> fillPlan(const std::vector<GroupKeys> &records, int levels)
{
    std::vector<PlanRow> plan;
    plan.reserve(records.size() + records.size() / 2 + 2);
    int r = 2;
    if (levels <= 0) {
        for (int i = 0; i < int(records.size()); ++i)
            plan.push_back({PlanRowKind::Quotation, r++, i, {}, 0, 0, {}});
        if (!records.empty())
            plan.push_back({PlanRowKind::Total, r, -1, {}, 2, r - 1, {}});
        return plan;
    }
    const bool inner = levels >= 2;
    const QString outerDivisor = inner ? QStringLiteral("/2") : QString();
    const QString totalDivisor = inner ? QStringLiteral("/3") : QStringLiteral("/2");
    int outerStart = 2, innerStart = 2;
    for (int i = 0; i < int(records.size()); ++i) {
        if (i > 0) {
            const GroupKeys &previous = records[size_t(i - 1)];
            const GroupKeys &current = records[size_t(i)];
            // A change of outer group ends the inner one too, even under the same inner text: (X,
            // b) then (Y, b) gives two subtotals.
            if (inner && (current.inner != previous.inner || current.outer != previous.outer)) {
                plan.push_back({PlanRowKind::InnerSubtotal, r, -1, previous.inner, innerStart, r - 1, {}});
                innerStart = ++r;
            }
            if (current.outer != previous.outer) {
                plan.push_back({PlanRowKind::OuterSubtotal, r, -1, previous.outer, outerStart, r - 1, outerDivisor});
                // Both starts move past the subtotal just placed, or the next inner sum would take
                // it in.
                outerStart = innerStart = ++r;
            }
        }
        plan.push_back({PlanRowKind::Quotation, r++, i, {}, 0, 0, {}});
    }
    if (records.size() > 1) {
        const GroupKeys &last = records.back();
        if (inner) {
            plan.push_back({PlanRowKind::InnerSubtotal, r, -1, last.inner, innerStart, r - 1, {}});
            ++r;
        }
        plan.push_back({PlanRowKind::OuterSubtotal, r, -1, last.outer, outerStart, r - 1, outerDivisor});
        // With two levels an amount of 10 stands in its own row, its inner and its outer subtotal:
        // 30, divided by 3.
        plan.push_back({PlanRowKind::Total, r + 1, -1, {}, 2, r, totalDivisor});
    }
    return plan;
}

int groupEntryOf(int sortEntry)
{
    switch (sortEntry) {
    case 2:
    case 3:
        return 2;
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
        return sortEntry;
    default:
        return 0;
    }
}

QString revisionLetters(int storedState)
{
    const int v = storedState - 2;
    const int k = v / 26;
    QString letters;
    if (k >= 1)
        letters += QChar(64 + k);
    // 54 gives v = 52 and k = 2: "B", then 65 + 0, so "BA".
    letters += QChar(65 + (v - 26 * k));
    return letters;
}

std::vector<int> paletteColumnColours(const std::vector<int> &columnColours, int headerColour)
{
    constexpr int kBlack = 0, kWhiteColour = 16777215, kSilver = 12632256, kPlaced = 50;
    std::vector<int> placed;
    for (int colour : columnColours) {
        // Done before the test below, so an entry of 0 is dropped as white.
        if (colour == 0)
            colour = kWhiteColour;
        if (colour == kBlack || colour == kWhiteColour || colour == kSilver || colour == headerColour)
            continue;
        if (std::find(placed.begin(), placed.end(), colour) != placed.end())
            continue;
        // Tested after the skips, so repeated or reserved colours use up no place.
        if (int(placed.size()) == kPlaced)
            break;
        placed.push_back(colour);
    }
    return placed;
}

} // namespace kz::mgt
