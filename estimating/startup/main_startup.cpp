#include "main_startup.h"

#include <QApplication>

namespace kz {

int runMainProgram(QApplication &app)
{
    return app.exec();
}

} // namespace kz
