#include "maintenance_hand_off_format.h"

#include "common/folders.h"
#include "common/number_text.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace kz {

QString maintenanceHandOffPath()
{
    return TempPath + QStringLiteral("BaseTemp.Tmp");
}

QStringList maintenanceHandOffLines(const MaintenanceHandOff &handOff)
{
    QStringList lines;
    lines.reserve(kMaintenanceHandOffLines);
    lines << QStringLiteral(" %1").arg(handOff.folderIndex);
    for (const QString &code : handOff.currencyCodes)
        lines << code.leftJustified(3, QLatin1Char(' '), true);
    lines << handOff.masterMoney;
    for (const QString &name : handOff.supplyKindNames)
        lines << name;
    for (const QString &name : handOff.labourKindNames)
        lines << name;
    return lines;
}

bool writeMaintenanceHandOff(const QString &path, const MaintenanceHandOff &handOff)
{
    QByteArray bytes;
    for (const QString &line : maintenanceHandOffLines(handOff))
        bytes += line.toUtf8() + "\r\n";
    return sys::writeFileWhole(path, bytes);
}

MaintenanceHandOff readMaintenanceHandOffLines(const QStringList &lines)
{
    MaintenanceHandOff handOff;
    handOff.startedAlone = lines.size() < kMaintenanceHandOffLines;
    // A line that cannot be read leaves the previous one in the buffer.
    QString buffer;
    int next = 0;
    auto readLine = [&]() -> const QString & {
        if (next < lines.size())
            buffer = lines.at(next);
        ++next;
        return buffer;
    };
    const double folder = ValueOfLocalNumber(readLine());
    handOff.folderIndex = std::isfinite(folder) && std::abs(folder) < 1e6 ? int(std::nearbyint(folder)) : 0;
    for (QString &code : handOff.currencyCodes)
        code = readLine().leftJustified(3, QLatin1Char(' '), true);
    handOff.masterMoney = readLine();
    for (QString &name : handOff.supplyKindNames)
        name = readLine();
    for (QString &name : handOff.labourKindNames)
        name = readLine();
    return handOff;
}

MaintenanceHandOff readMaintenanceHandOff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readMaintenanceHandOffLines({});
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The line after the last line break is no line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return readMaintenanceHandOffLines(lines);
}

} // namespace kz
