#pragma once
// The subcommands of the toolbox helper KZTlbx48. The spreadsheet extension
// runs the helper by argument vector, the subcommand first: its answer comes
// back in UTF-8 on standard output, a failure as a non-zero exit status with
// its French message on standard error (and in a box, where the user is
// looking at the helper's windows).
//
// A subcommand is one row of the table of subcommands.cpp; adding one is one
// row there and its function in a file of its own.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <span>

namespace kz::toolbox {

// The exit statuses of the helper.
enum ExitStatus : int {
    kDone = 0,      // done (an answer may be empty: the user cancelled)
    kFailed = 1,    // failed; the reason is on standard error
    kUsage = 2,     // no subcommand, an unknown one or wrong arguments
    kRefused = 3,   // the user has not the right to do it
};

// What a subcommand reads and writes.
struct HelperStreams
{
    QIODevice &in;  // for a subcommand that answers line after line
    QIODevice &out; // the answer, UTF-8
    QIODevice &err; // the French text of a failure, UTF-8, one line each
};

using SubcommandRun = int (*)(const QStringList &arguments, HelperStreams &streams);

struct Subcommand
{
    const char *name;
    SubcommandRun run;
    // True when it shows windows: the first start of the helper shows the
    // about box before it.
    bool showsWindows;
};

// The table, in the order of the extension's menu.
std::span<const Subcommand> subcommands();
const Subcommand *findSubcommand(const QString &name);

// Runs `arguments` (the subcommand and its own arguments) after the common
// layer has started (startHelper). Every message box shown meanwhile with a
// warning or error icon is also written on `streams.err`.
int runSubcommand(const QStringList &arguments, HelperStreams &streams);

// Writes one line of a failure on the error stream.
void writeFailure(HelperStreams &streams, const QString &text);
// Writes `text` on the answer stream as UTF-8.
void writeAnswer(HelperStreams &streams, const QString &text);

} // namespace kz::toolbox
