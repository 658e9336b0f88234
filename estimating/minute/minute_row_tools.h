#pragma once
// The ten command-bar tools that follow the current minute line in view M:
// the three text-style tools pressed as the line is written, and the seven
// attachment tools enabled as the line's text document and calculation sheet
// allow (FreeField character 9), unless the line belongs to a configuration
// block (character 4) or several rows are selected. Of "ID_EditArray" and
// "ID_EditArrayCalc" exactly one is shown.

#include <QString>
#include <array>
#include <optional>

namespace kz {

// The attachment tools, in this order.
inline constexpr const char *kAttachmentTools[] = {"ID_CreateRowText", "ID_EditRowText", "ID_KillRowText",
                                                    "ID_CreateArray",   "ID_EditArray",   "ID_EditArrayCalc",
                                                    "ID_KillArray"};

struct MinuteRowToolStates
{
    bool italic = false, bold = false, underline = false;
    // Nothing: the attachment tools keep their states.
    std::optional<std::array<bool, 7>> attachmentsEnabled;
    bool editArrayCalcShown = false;
};

// What the current line gives: its record's FreeField (nothing when the
// minute has no current line), the FreeField of its grid row, the size of its
// stored attachment, whether the selection spans several rows.
struct MinuteRowToolInputs
{
    std::optional<QString> recordFreeField;
    QString rowFreeField;
    qint64 attachmentSize = 0;
    bool severalRows = false;
    bool GroupChangeIsLocked = false;
};

MinuteRowToolStates minuteRowToolStates(const MinuteRowToolInputs &inputs);

} // namespace kz
