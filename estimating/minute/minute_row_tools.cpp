#include "minute_row_tools.h"

namespace kz {

namespace {

constexpr qint64 kStoredAttachment = 99; // bytes of DataTextString above which a line holds one

// Attachment tools by FreeField character 9: enabled states in the order of
// kAttachmentTools, and whether "ID_EditArrayCalc" is the one shown.
struct AttachmentRow
{
    char flag;
    std::array<bool, 7> enabled;
    bool calcShown;
};
// A line that may be changed.
constexpr AttachmentRow kFreeLine[] = {
    {' ', {false, true, true, true, false, false, false}, false},
    {'W', {false, true, true, true, false, false, false}, false},
    {'X', {true, false, false, false, true, false, true}, false},
    {'V', {true, false, false, false, false, true, true}, true},
    {'Z', {false, true, true, false, true, false, true}, false},
    {'Y', {false, true, true, false, false, true, true}, true},
};
// The first line of a locked block: only the editing tools.
constexpr AttachmentRow kLockedBlockHead[] = {
    {' ', {false, true, false, false, false, false, false}, false},
    {'W', {false, true, false, false, false, false, false}, false},
    {'X', {false, false, false, false, true, false, false}, false},
    {'V', {false, false, false, false, false, true, false}, true},
    {'Z', {false, true, false, false, true, false, false}, false},
    {'Y', {false, true, false, false, false, true, false}, true},
};

constexpr std::array<bool, 7> kAllDisabled{};

QChar at(const QString &text, int position)
{
    return position < text.size() ? text.at(position) : QLatin1Char(' ');
}

} // namespace

MinuteRowToolStates minuteRowToolStates(const MinuteRowToolInputs &inputs)
{
    MinuteRowToolStates states;
    if (!inputs.recordFreeField) {
        states.attachmentsEnabled = kAllDisabled;
        return states;
    }
    // A character that cannot be read counts as pressed.
    const QString &record = *inputs.recordFreeField;
    auto marked = [&record](int position) {
        return position >= record.size() || record.at(position) == QLatin1Char('X');
    };
    states.italic = marked(4);
    states.bold = marked(5);
    states.underline = marked(6);
    const QChar rule = at(inputs.rowFreeField, 3);
    const bool blockMember = rule == QLatin1Char('S') || rule == QLatin1Char('T') || rule == QLatin1Char('R')
                             || (rule == QLatin1Char('U') && inputs.GroupChangeIsLocked);
    if (inputs.severalRows || blockMember) {
        states.attachmentsEnabled = kAllDisabled;
        return states;
    }
    const bool lockedBlockHead = rule == QLatin1Char('V') && inputs.GroupChangeIsLocked;
    if (inputs.attachmentSize <= kStoredAttachment) {
        std::array<bool, 7> enabled = kAllDisabled;
        enabled[0] = enabled[3] = !lockedBlockHead;
        states.attachmentsEnabled = enabled;
        return states;
    }
    const QChar flag = at(inputs.rowFreeField, 8);
    for (const AttachmentRow &row : lockedBlockHead ? kLockedBlockHead : kFreeLine) {
        if (flag == QLatin1Char(row.flag)) {
            states.attachmentsEnabled = row.enabled;
            states.editArrayCalcShown = row.calcShown;
        }
    }
    return states;
}

} // namespace kz
