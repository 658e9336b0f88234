#include "window_helpers.h"

#include "message_table.h"
#include "number_text.h"
#include "separators.h"
#include "user_prompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cmath>

namespace kz {

namespace {

// A centred window never starts closer than this to the top or left edge.
constexpr int kMinimumOffset = 10;
// The longest sleep between two rounds of event processing while waiting.
constexpr qint64 kWaitSliceMs = 10;

int centredStart(double parentStart, double parentSize, double ownSize)
{
    const double centre = roundHalfEven(parentStart + parentSize / 2);
    const double start = roundHalfEven(centre - ownSize / 2);
    return start < kMinimumOffset ? kMinimumOffset : static_cast<int>(start);
}

// Virtual-key codes of the keypad and the character codes they type.
constexpr int kKeypad0 = 96;
constexpr int kKeypad9 = 105;
constexpr int kKeypadDecimal = 110;
constexpr int kCommaKey = 188;
constexpr int kFullStopKey = 190;
constexpr int kTab = 9;

struct KeypadSign
{
    int keyCode;
    int character;
};

// Keys that type the same sign whatever the state of Num Lock.
constexpr KeypadSign kKeypadSigns[] = {
    {106, '*'}, {107, '+'}, {109, '-'}, {111, '/'},
};

int decimalSeparatorCode()
{
    return DecimalSeparator.isEmpty() ? '.' : DecimalSeparator.at(0).unicode();
}

} // namespace

int CenteredTop(double parentTop, double parentHeight, double ownHeight)
{
    return centredStart(parentTop, parentHeight, ownHeight);
}

int CenteredLeft(double parentLeft, double parentWidth, double ownWidth)
{
    return centredStart(parentLeft, parentWidth, ownWidth);
}

void WaitSeconds(float seconds)
{
    if (!(seconds > 0))
        return;
    // A monotonic deadline: the wait lasts its full time even across midnight
    // or a change of the system clock.
    const QDeadlineTimer deadline(static_cast<qint64>(std::ceil(seconds * 1000.0)));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 left = deadline.remainingTime();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(qMin(left, kWaitSliceMs)));
    }
}

void TranslateKeypadKey(int &keyCode, bool numLockOn)
{
    if (keyCode >= kKeypad0 && keyCode <= kKeypad9) {
        if (numLockOn)
            keyCode = '0' + keyCode - kKeypad0;
        return;
    }
    if (keyCode == kKeypadDecimal) {
        keyCode = numLockOn ? decimalSeparatorCode() : kTab;
        return;
    }
    if (keyCode == kCommaKey || keyCode == kFullStopKey) {
        keyCode = decimalSeparatorCode();
        return;
    }
    for (const KeypadSign &sign : kKeypadSigns) {
        if (sign.keyCode == keyCode) {
            keyCode = sign.character;
            return;
        }
    }
}

void ShowFreeAreaWarning()
{
    showMessage(msg(3950) + QStringLiteral("\n\n") + msg(3737), MessageIcon::Exclamation, QString());
}

} // namespace kz
