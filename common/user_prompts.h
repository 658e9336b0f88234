#pragma once
// Every question and message the suite puts to the user goes through one small
// interface, UserPrompts: message boxes, input boxes, file and colour choices.
// Programs install the Qt implementation (qt_prompts.h); tests install
// ScriptedPrompts, which answers from a queue and records every call, so that a
// window's logic runs without a screen.

#include <QString>
#include <QStringList>
#include <optional>

namespace kz {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };

enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

// The answers keep the numbers the original message boxes returned, because
// some callers store or compare them as numbers.
enum class MessageAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest
{
    QString text;
    QString title; // empty: the default title, defaultMessageTitle()
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    int defaultButton = 1; // 1, 2 or 3: which button has the focus
    // Captions of the buttons in order, where a box names them itself (empty: the standard ones).
    QStringList buttonTexts;
};

struct FileRequest
{
    QString title;
    QString folder;      // initial folder ("" = current)
    QString fileName;    // initial name
    QString filter;      // Qt filter text, e.g. "Devis (*.dvz *.dev)"
};

class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    virtual MessageAnswer message(const MessageRequest &request) = 0;
    // The typed text, or nothing when the user cancelled.
    virtual std::optional<QString> inputText(const QString &prompt, const QString &title,
                                             const QString &defaultText) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFileName(const FileRequest &request) = 0;
    // Several existing files chosen at once (full paths), or nothing when cancelled.
    virtual std::optional<QStringList> openFileNames(const FileRequest &request) = 0;
    virtual std::optional<QString> saveFileName(const FileRequest &request) = 0;
    // A colour as 0xRRGGBB, or nothing when the user cancelled.
    virtual std::optional<quint32> chooseColour(quint32 initial) = 0;
};

// The prompts of the running program. Until a program or a test installs its
// own, a ScriptedPrompts that answers every message with its default button is
// in place, so nothing ever blocks on a hidden dialog.
UserPrompts &prompts();
// Installs `prompts` (not owned; nullptr restores the default) and returns the previous one.
UserPrompts *setPrompts(UserPrompts *prompts);

// The title of a box whose request gives none: the product's name, which the
// user knows the suite by (never the name of the executable).
QString defaultMessageTitle();

// Shorthands for the common case of a plain message.
MessageAnswer showMessage(const QString &text, MessageIcon icon = MessageIcon::None,
                          const QString &title = {}, MessageButtons buttons = MessageButtons::Ok,
                          int defaultButton = 1);

} // namespace kz
