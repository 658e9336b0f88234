/*
 * Remembers the last installation choice in a two-line text file and turns a folder number into a
 * label and back. The label functions depend on each other: folderLabel keeps the number in the
 * first two characters, even when it shortens the text, and folderNumberOfLabel reads only those.
 */
#include "library_choice.h"

#include "common/folders.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace kz::pricelib {

QString libraryChoicePath()
{
    return DataPath + QStringLiteral("Batiprix3.INI");
}

LibraryChoice readLibraryChoice()
{
    LibraryChoice choice;
    QFile file(libraryChoicePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return choice;
    // A small file: two short lines are all it needs.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool number = false;
    const int folder = QString::fromUtf8(lines.value(0)).trimmed().toInt(&number);
    // A first line of "11", "0" or "abc" leaves the default 1, and the source is still read.
    if (number && folder >= 1 && folder <= 10)
        choice.folderNumber = folder;
    choice.source = QString::fromUtf8(lines.value(1)).trimmed();
    return choice;
}

bool writeLibraryChoice(const LibraryChoice &choice)
{
    QSaveFile file(libraryChoicePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << choice.folderNumber << '\n' << choice.source << '\n';
    // The stream holds text back, so it must be flushed before the file is committed.
    out.flush();
    return sys::commitChecked(file);
}

QString folderLabel(int number, const QString &folder)
{
    const QString text = (QStringLiteral("%1 - ").arg(number, 2, 10, QLatin1Char('0')) + folder).trimmed();
    // Number 10 with a folder of 70 characters makes 75, shown as 2 + 3 + 60 = 65.
    if (text.size() > 65)
        return text.left(2) + QStringLiteral("...") + text.right(60);
    return text;
}

int folderNumberOfLabel(const QString &label)
{
    bool ok = false;
    const int number = label.left(2).toInt(&ok);
    return ok ? number : 0;
}

} // namespace kz::pricelib
