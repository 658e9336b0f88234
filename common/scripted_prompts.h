#pragma once
// UserPrompts for tests: answers come from queues filled by the test, every
// call is recorded. A message with no queued answer gets the answer of its
// default button; an input or file request with none is cancelled.

#include "user_prompts.h"

#include <QList>
#include <deque>

namespace kz {

class ScriptedPrompts : public UserPrompts
{
public:
    struct Call
    {
        enum Kind { Message, Input, OpenFile, OpenFiles, SaveFile, Colour } kind;
        MessageRequest message; // for Message
        QString prompt;         // for Input and the file requests (title)
    };

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    void queueInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    void queueFile(std::optional<QString> path) { m_files.push_back(std::move(path)); }
    void queueFiles(std::optional<QStringList> paths) { m_fileLists.push_back(std::move(paths)); }
    void queueColour(std::optional<quint32> colour) { m_colours.push_back(colour); }

    const QList<Call> &calls() const { return m_calls; }
    // The texts of the messages shown so far, in order.
    QStringList messageTexts() const;
    void clear();

    MessageAnswer message(const MessageRequest &request) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    std::optional<QString> openFileName(const FileRequest &request) override;
    std::optional<QStringList> openFileNames(const FileRequest &request) override;
    std::optional<QString> saveFileName(const FileRequest &request) override;
    std::optional<quint32> chooseColour(quint32 initial) override;

    // The answer a message box gives when its default button is pressed.
    static MessageAnswer defaultAnswer(MessageButtons buttons, int defaultButton);

private:
    QList<Call> m_calls;
    std::deque<MessageAnswer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QString>> m_files;
    std::deque<std::optional<QStringList>> m_fileLists;
    std::deque<std::optional<quint32>> m_colours;
};

// Installs a ScriptedPrompts for the life of the guard (one per test).
class ScopedScriptedPrompts
{
public:
    ScopedScriptedPrompts() : m_previous(setPrompts(&m_prompts)) {}
    ~ScopedScriptedPrompts() { setPrompts(m_previous); }
    ScriptedPrompts *operator->() { return &m_prompts; }
    ScriptedPrompts &operator*() { return m_prompts; }

private:
    ScriptedPrompts m_prompts;
    UserPrompts *m_previous;
};

} // namespace kz
