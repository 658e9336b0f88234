#pragma once
// The Qt implementation of UserPrompts: real message boxes, input boxes, file
// and colour dialogs, parented to the program's active window.

#include "common/user_prompts.h"

namespace kz {

class QtPrompts : public UserPrompts
{
public:
    MessageAnswer message(const MessageRequest &request) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    std::optional<QString> openFileName(const FileRequest &request) override;
    std::optional<QStringList> openFileNames(const FileRequest &request) override;
    std::optional<QString> saveFileName(const FileRequest &request) override;
    std::optional<quint32> chooseColour(quint32 initial) override;
};

} // namespace kz
