// KZ6, the main estimating program.
#include "main_startup.h"

#include "common/program_end.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Code deep inside can end the program by throwing ProgramEnd, whose exit code is returned.
    try {
        return kz::runMainProgram(app);
    } catch (const kz::ProgramEnd &end) {
        return end.exitCode();
    }
}
