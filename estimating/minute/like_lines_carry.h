#pragma once
// Carrying a minute line's fields to its like lines over the whole estimate.
//
// A detail line of any task (never a task's line 0, which holds its totals
// and marks) is "like" the source line when every chosen identifying
// field (description, reference, supplier, family, user field) is equal:
// both trimmed, in upper case unless the exact comparison is asked; a Null
// field is never equal. The chosen fields of the source are written into
// every like line, the source itself included. Every task whose lines were
// written gets "RECALC!" in its line 0, is recalculated and has its totals
// written back into its task record, so the bill shows them at once.
//
// The writes form one transaction of the window's workspace: a database
// error leaves every line as it was.

#include <QString>

#include <array>
#include <functional>

namespace kz {

class EstimateContext;
struct MinuteLineKey;

// The identifying fields, in the dialog's order of their boxes.
inline constexpr int kLikeLineIdentifyingFieldCount = 5;
// The carried fields, in the dialog's order of their boxes; the last box
// carries the user columns the minute grid shows.
inline constexpr int kLikeLineCarriedFieldCount = 17;
inline constexpr int kCarryUserColumns = 16;

struct LikeLinesChoice
{
    std::array<bool, kLikeLineIdentifyingFieldCount> alike{}; // Description, Reference, Supplier, Familly, UserDefinedField
    bool exactCase = false;                                  // compare with regard to case
    std::array<bool, kLikeLineCarriedFieldCount> carried{};
};

// The field ordinal of identifying box `box` (0..4), and of carry box
// `box` (0..15; box 16 stands for the user columns shown).
int likeLineIdentifyingField(int box);
int likeLineCarriedField(int box);
// The carry box that an identifying box ticks and locks (it is carried by
// definition: like lines already share it).
int carryBoxOfIdentifyingBox(int box);

// Told every seventh line read, and once at the end: lines read of `total`.
using LikeLinesProgress = std::function<void(int read, int total)>;

// Writes the chosen fields of line `source` into its like lines; returns the
// number of lines written, the source included. Throws db::Error, nothing
// written then. `choice` must have an identifying field.
int carryToLikeLines(EstimateContext &estimate, const MinuteLineKey &source, const LikeLinesChoice &choice,
                     const LikeLinesProgress &progress = {});

} // namespace kz
