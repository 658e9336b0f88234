#include "user_prompts.h"
#include "program_end.h"
#include "scripted_prompts.h"

namespace kz {

namespace {
ScriptedPrompts &fallbackPrompts()
{
    static ScriptedPrompts fallback;
    return fallback;
}
UserPrompts *g_prompts = nullptr;
} // namespace

UserPrompts &prompts()
{
    return g_prompts ? *g_prompts : fallbackPrompts();
}

UserPrompts *setPrompts(UserPrompts *newPrompts)
{
    UserPrompts *previous = g_prompts;
    g_prompts = newPrompts;
    return previous;
}

QString defaultMessageTitle()
{
    return QStringLiteral("Vazuziv");
}

MessageAnswer showMessage(const QString &text, MessageIcon icon, const QString &title,
                          MessageButtons buttons, int defaultButton)
{
    return prompts().message({text, title, icon, buttons, defaultButton});
}

void endProgramWithMessage(const QString &text, const QString &title)
{
    showMessage(text, MessageIcon::Critical, title);
    throw ProgramEnd(title.isEmpty() ? text : title + QLatin1String(": ") + text);
}

// --- ScriptedPrompts -------------------------------------------------------

QStringList ScriptedPrompts::messageTexts() const
{
    QStringList texts;
    for (const Call &call : m_calls)
        if (call.kind == Call::Message)
            texts << call.message.text;
    return texts;
}

void ScriptedPrompts::clear()
{
    m_calls.clear();
    m_answers.clear();
    m_inputs.clear();
    m_files.clear();
    m_fileLists.clear();
    m_colours.clear();
}

MessageAnswer ScriptedPrompts::defaultAnswer(MessageButtons buttons, int defaultButton)
{
    using A = MessageAnswer;
    static const QList<A> kButtons[] = {
        {A::Ok},                      // Ok
        {A::Ok, A::Cancel},           // OkCancel
        {A::Abort, A::Retry, A::Ignore},
        {A::Yes, A::No, A::Cancel},   // YesNoCancel
        {A::Yes, A::No},              // YesNo
        {A::Retry, A::Cancel},        // RetryCancel
    };
    const QList<A> &row = kButtons[int(buttons)];
    const int index = qBound(1, defaultButton, int(row.size())) - 1;
    return row[index];
}

MessageAnswer ScriptedPrompts::message(const MessageRequest &request)
{
    m_calls.append({Call::Message, request, {}});
    if (m_answers.empty())
        return defaultAnswer(request.buttons, request.defaultButton);
    const MessageAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

template <typename T>
static std::optional<T> takeFront(std::deque<std::optional<T>> &queue)
{
    if (queue.empty())
        return std::nullopt;
    std::optional<T> value = std::move(queue.front());
    queue.pop_front();
    return value;
}

std::optional<QString> ScriptedPrompts::inputText(const QString &prompt, const QString &, const QString &)
{
    m_calls.append({Call::Input, {}, prompt});
    return takeFront(m_inputs);
}

std::optional<QString> ScriptedPrompts::openFileName(const FileRequest &request)
{
    m_calls.append({Call::OpenFile, {}, request.title});
    return takeFront(m_files);
}

std::optional<QStringList> ScriptedPrompts::openFileNames(const FileRequest &request)
{
    m_calls.append({Call::OpenFiles, {}, request.title});
    return takeFront(m_fileLists);
}

std::optional<QString> ScriptedPrompts::saveFileName(const FileRequest &request)
{
    m_calls.append({Call::SaveFile, {}, request.title});
    return takeFront(m_files);
}

std::optional<quint32> ScriptedPrompts::chooseColour(quint32)
{
    m_calls.append({Call::Colour, {}, {}});
    return takeFront(m_colours);
}

} // namespace kz
