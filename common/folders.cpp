#include "folders.h"

#include <QCoreApplication>

namespace kz {

QString SystemPath;
QString TempPath;
QString WindowsPath;
QString DataPath;
QString ProgramPath;
QString SecondPath;
QStringList PathTable(11);
int PathIndex = 1;
QString EstimatesRoot;
bool CitrixMode = false;
QString CurrentUser;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString runningProgramFolder()
{
    const QString overridden = qEnvironmentVariable("KZ_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return withSlash(overridden);
    return withSlash(QCoreApplication::applicationDirPath());
}

QString DataFolder()
{
    return DataPath;
}

} // namespace kz
