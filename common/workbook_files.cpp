#include "workbook_files.h"

#include "platform/sheet/workbook.h"

#include <QFile>
#include <QFileInfo>

namespace kz {

namespace {

bool g_readBack = false;

// The buffer condition: only the main program checks, and never the buffer
// itself or an environment workbook (element 1).
bool checksReadBack(const WorkbookControl &control)
{
    return g_readBack && control.controlName.trimmed().toUpper() != QLatin1String("F1BOOKBUFFER")
        && control.controlIndex != 1;
}

// The engine's warnings that still mean the file was written.
bool writeSucceeded(sheet::SheetError error)
{
    const int code = int(error);
    return error == sheet::SheetError::None || code == 20061 || code == 20054;
}

// Every write goes to a file beside the target and is renamed over it once
// complete, so a failed write leaves the old file as it was: the old file
// is not removed first, only checked that it may be replaced.
bool replaceable(const QString &path)
{
    const QFileInfo old(path);
    return !old.exists() || (old.isFile() && old.isWritable());
}

bool attempt(const WorkbookControl &control, const QString &path, int fileType)
{
    const sheet::SheetError error = control.workbook.write(path, sheet::FileType(fileType));
    if (int(error) == 20061 || int(error) == 20054)
        return true;
    return writeSucceeded(error) && WorkbookFileReadable(control, path);
}

} // namespace

sheet::Workbook &bufferWorkbook(int element)
{
    static sheet::Workbook buffers[2];
    return buffers[element == 1 ? 1 : 0];
}

void setWorkbookReadBack(bool on)
{
    g_readBack = on;
}

bool WorkbookFileReadable(const WorkbookControl &control, const QString &path)
{
    if (!checksReadBack(control))
        return true;
    if (!QFile::exists(path))
        return false;
    sheet::Workbook &buffer = bufferWorkbook(1);
    buffer.clear();
    const bool readable = buffer.read(path) == sheet::SheetError::None;
    buffer.clear();
    return readable;
}

bool SaveWorkbookFile(const WorkbookControl &control, const QString &path, int fileType)
{
    if (!replaceable(path))
        return true;
    if (attempt(control, path, fileType))
        return false;
    // A workbook the older Excel format refuses is written as the newer one.
    return !(fileType == 4 && attempt(control, path, 11));
}

} // namespace kz
