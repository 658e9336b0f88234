// KZTlbx48, the toolbox helper: the spreadsheet extension runs it with one
// subcommand ("getart", "setfields", "discount"...) and reads its answer on
// standard output; a failure is an exit status with its French message on
// standard error.
#include "toolbox/helper/helper_start.h"
#include "toolbox/helper/subcommands.h"

#include "common/ui/qt_prompts.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    using namespace kz::toolbox;
    QFile in;
    QFile out;
    QFile err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    HelperStreams streams{in, out, err};
    static kz::QtPrompts boxes;
    kz::setPrompts(&boxes);
    if (const int status = startHelper(streams); status != kDone)
        return status;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const Subcommand *subcommand = arguments.isEmpty() ? nullptr : findSubcommand(arguments.first());
    if (subcommand && subcommand->showsWindows)
        showAboutOnFirstStart();
    return runSubcommand(arguments, streams); // an unknown one: the list of the known ones
}
