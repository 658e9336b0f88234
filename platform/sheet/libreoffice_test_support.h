#pragma once
// For the tests that compare the engine with LibreOffice: one headless run
// converts a file, in a profile of the test's own which recomputes every
// formula on loading (by default LibreOffice keeps the results the file
// holds, which would compare the engine with itself) and works in the locale
// given ("fr-FR", "en-US").

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <string>

namespace kz::sheet::testing {

// The program, or an empty text where it is not installed or has no
// spreadsheet part (a machine with the word processor alone converts no
// workbook: the comparison would fail for want of LibreOffice, not of us).
inline QString libreOfficeProgram()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        return {};
    const QDir folder = QFileInfo(QFileInfo(program).canonicalFilePath()).dir();
    if (!folder.exists(QStringLiteral("libsclo.so")))
        return {};
    return program;
}

// Converts `file` to `target` (a --convert-to argument: "xlsx", "ods",
// "csv:...") into `folder`/out, with the profile `folder`/profile. Returns
// what went wrong, or an empty text.
inline std::string convertWithLibreOffice(const QString &folder, const QString &file, const QString &target,
                                          const QString &locale)
{
    const QString profile = folder + QStringLiteral("/profile");
    if (!QDir().mkpath(profile + QStringLiteral("/user")))
        return "cannot make the profile";
    QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "cannot write the profile's settings";
    settings.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>%1</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>en-US</value></prop></item>
</oor:items>
)").arg(locale).toUtf8());
    settings.close();
    QProcess office;
    office.setWorkingDirectory(folder);
    office.start(libreOfficeProgram(), {QStringLiteral("-env:UserInstallation=file://") + profile,
                                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), target,
                                        QStringLiteral("--outdir"), folder + QStringLiteral("/out"), file});
    if (!office.waitForFinished(180000))
        return "LibreOffice did not finish";
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0)
        return "LibreOffice failed: " + office.readAllStandardError().toStdString();
    return {};
}

} // namespace kz::sheet::testing
