#pragma once
// What the price roll-up takes from its estimate window besides the tasks: the
// estimate-wide settings (options of the estimate), the window's calculation
// flags that a run reads and leaves changed, and the messages a run has for
// the user. The roll-up shows nothing itself: the window passes the messages
// to showRollupMessages, tests read their numbers.

#include "common/user_prompts.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace kz {

struct RollupSettings
{
    int PVMode = 0;                  // selling-price mode 0, 1 or 2 ("Envir_Mode")
    int EnvirWord = 0;               // bit 0x800 bill-coefficient mode, 0x4000 root coefficients on the total
    double CoeffMajor = 0;           // the environment's general margin rate (mode 0)
    int ArrondiWord = 1;             // rounding of selling prices: 1 two decimals ... 9 millions
    int SharedRoundedMinute = 0;     // rounding of coefficient steps: 0 two decimals ... 4 hundreds
    int RoundedQtyInBordereau = 3;   // decimals of quantities (GetNbDecRoundedQtyInBordereau)
    bool ProhibitsQtyDiffOne = false; // tasks with sub-tasks must have quantity 1
    bool ForcedPriceHasToBeCompensated = false; // "FCATBCompensated"
    std::array<double, 100> TimeKindCoeff{};    // "KForTime00".."KForTime99", modes 1 and 2
    std::array<double, 100> SupplyKindCoeff{};  // "KForSupply00".."KForSupply99"

    bool billCoefficientMode() const;
    bool operator==(const RollupSettings &) const = default;
};

// The window's flags around a run.
struct RollupRunState
{
    bool NoMessageAtAll = false;     // in: no message at all, and no quantity check of parents
    bool FromCalculGlobal = false;   // in: a global calculation is running
    bool FromCalculPR = false;       // in: a selling-price calculation is running
    bool NoMoreMessage = false;      // in/out: a failure of this calculation was already reported
    bool InternalQTIsOk = false;     // in/out: internal quantities are up to date
    bool SetOptionsOk = false;       // in/out: option marks were set during this calculation
    bool ThirdEnvirWordOptionQuantities = false; // in/out: bit 0x800 of ThirdEnvirWord
    // in/out: the difference between the forced and the computed selling
    // total that the last run could not compensate (none: it could). The
    // same difference again is not reported again.
    std::optional<double> uncompensatedGap;
    // in/out: the difference the last compensation spread over the unforced
    // tasks, as the user was told of it; the same one is not told again.
    std::optional<double> compensatedGap;
};

// One message box: the numbered messages it is made of, its full text, icon
// and title message (0: empty title).
struct RollupMessage
{
    QList<int> numbers;
    QString text;
    MessageIcon icon = MessageIcon::None;
    int titleNumber = 0;
};

void showRollupMessages(const QList<RollupMessage> &messages, UserPrompts &prompts);

} // namespace kz
