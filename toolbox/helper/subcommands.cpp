/*
 * Finds the subcommand named by the first argument in a constant table and calls its function with
 * the remaining arguments. While it runs, the suite's prompts are replaced by a wrapper that
 * copies warnings and errors to the error stream, so code that only shows a box also informs the
 * calling program. The former prompts come back when the function returns. A missing or unknown
 * name runs nothing and lists the known ones.
 */
#include "toolbox/helper/subcommands.h"

#include "toolbox/helper/article_pick.h"
#include "toolbox/helper/letters_command.h"
#include "toolbox/helper/program_starters.h"
#include "toolbox/helper/small_commands.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

namespace kz::toolbox {

namespace {

// Message numbers. The first text has a place for the unknown name, the second for the joined list
// of names.
constexpr int kUnknownSubcommand = 9731;
constexpr int kKnownSubcommands = 9732;

// One row a subcommand: its name on the command line, its function, whether
// it shows windows.
constexpr Subcommand kSubcommands[] = {
    {"getart", runGetArt, true},
    {"setfields", runSetFields, true},
    {"letters", runLetters, false},
    {"lettersshow", runLettersShow, true},
    {"discount", runDiscount, true},
    {"setaddress", runSetAddress, true},
    {"webupdate", runWebUpdate, true},
    {"runkz", runKZ, true},
    {"runcvbs", runCVBS, true},
    {"about", runAbout, true},
    {"globallang", runGlobalLang, false},
};

// Passes every box on to the prompts in place and writes the text of a
// warning or an error on the error stream, so that the caller of the helper
// learns why it failed without reading the screen.
class EchoingPrompts : public UserPrompts
{
public:
    // Both are kept as references, so the former prompts and the streams must outlive this object.
    EchoingPrompts(UserPrompts &inner, HelperStreams &streams) : m_inner(inner), m_streams(streams) {}

    MessageAnswer message(const MessageRequest &request) override
    {
        // Written before the box is shown, so the caller has the text even while the box waits for
        // the user. Other icons are no failure and leave the error stream alone.
        if (request.icon == MessageIcon::Critical || request.icon == MessageIcon::Exclamation)
            writeFailure(m_streams, request.text);
        return m_inner.message(request);
    }
    std::optional<QString> inputText(const QString &prompt, const QString &title, const QString &text) override
    {
        return m_inner.inputText(prompt, title, text);
    }
    std::optional<QString> openFileName(const FileRequest &request) override { return m_inner.openFileName(request); }
    std::optional<QStringList> openFileNames(const FileRequest &request) override
    {
        return m_inner.openFileNames(request);
    }
    std::optional<QString> saveFileName(const FileRequest &request) override { return m_inner.saveFileName(request); }
    std::optional<quint32> chooseColour(quint32 initial) override { return m_inner.chooseColour(initial); }

private:
    UserPrompts &m_inner;
    HelperStreams &m_streams;
};

QStringList subcommandNames()
{
    QStringList names;
    for (const Subcommand &subcommand : kSubcommands)
        names << QString::fromLatin1(subcommand.name);
    return names;
}

} // namespace

std::span<const Subcommand> subcommands()
{
    return kSubcommands;
}

// Case counts: "getart" is found, "GETART" is not. The pointer leads into the constant table and
// stays valid for the whole run.
const Subcommand *findSubcommand(const QString &name)
{
    for (const Subcommand &subcommand : kSubcommands)
        if (name == QLatin1String(subcommand.name))
            return &subcommand;
    return nullptr;
}

void writeFailure(HelperStreams &streams, const QString &text)
{
    // One line: the carriage returns of a box's text become blanks.
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // simplified() joins the blanks left by doubled returns, so "!\r\rErreur" becomes "! Erreur".
    // The line feed is added afterwards, or it would be stripped as well.
    streams.err.write(line.simplified().toUtf8() + '\n');
}

void writeAnswer(HelperStreams &streams, const QString &text)
{
    streams.out.write(text.toUtf8());
}

int runSubcommand(const QStringList &arguments, HelperStreams &streams)
{
    const Subcommand *subcommand = arguments.isEmpty() ? nullptr : findSubcommand(arguments.first());
    if (!subcommand) {
        if (!arguments.isEmpty())
            writeFailure(streams, msg(kUnknownSubcommand).arg(arguments.first()));
        writeFailure(streams, msg(kKnownSubcommands).arg(subcommandNames().join(QLatin1String(", "))));
        return kUsage;
    }
    // prompts() is read before the exchange, so the wrapper passes on to the former prompts and
    // not to itself.
    EchoingPrompts echoing(prompts(), streams);
    // Declared after the wrapper and so destroyed before it: the former prompts are back in place
    // before the wrapper is gone, even if the subcommand throws.
    struct Echo
    {
        UserPrompts *previous;
        ~Echo() { setPrompts(previous); }
    } echo{setPrompts(&echoing)};
    return subcommand->run(arguments.mid(1), streams);
}

} // namespace kz::toolbox
