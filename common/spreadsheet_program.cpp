/*
 * Finds the spreadsheet program or word processor, asking the user when none is found, and opens
 * workbooks in the spreadsheet program. A workbook is first written to disk, or an existing file
 * copied, and the program is then started on that path as a separate process. Failures to prepare
 * the file are shown to the user and returned as false, whereas a program that was not chosen does
 * not count as a failure.
 */
#include "spreadsheet_program.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/processes.h"
#include "platform/sys/shell_open.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kz {

namespace {

// The program found, else the one the user points at, remembered in the
// two lines `label` and its path of `remembered` in the data folder.
QString programOrAsk(QString found, int title, int filter, const QString &remembered, const QString &label)
{
    if (!found.isEmpty())
        return found;
    FileRequest request;
    request.title = msg(title);
    request.folder = QStringLiteral("/");
    request.filter = msg(filter);
    const std::optional<QString> chosen = prompts().openFileName(request);
    // A cancelled dialog and a blank path both give an empty result, which callers read as no
    // program.
    if (!chosen || chosen->trimmed().isEmpty())
        return {};
    const QString program = chosen->trimmed();
    QSaveFile paths(DataPath + remembered);
    // The steps run in order and stop at the first that fails. A failed save only brings a
    // warning: the chosen program is still used this time.
    if (!paths.open(QIODevice::WriteOnly | QIODevice::Text)
        || paths.write((label + QLatin1Char('\n') + program + QLatin1Char('\n')).toLocal8Bit()) < 0
        || !sys::commitDurably(paths))
        showMessage(msg(3307) + QLatin1Char(' ') + DataPath + remembered + QStringLiteral("\r\n\r\n")
                        + paths.errorString(),
                    MessageIcon::Exclamation);
    return QFileInfo(program).isFile() ? program : QString();
}

} // namespace

QString spreadsheetProgramOrAsk()
{
    QString found;
    GetExcelPath(found);
    return programOrAsk(found, 6143, 4832, QStringLiteral("KZAPPPaths.INI"), QStringLiteral("MS EXCEL"));
}

QString wordProcessorOrAsk()
{
    QString found;
    GetWordPath(found);
    return programOrAsk(found, 6144, 4833, QStringLiteral("KZAPPPath2.INI"), QStringLiteral("MS WINWORD"));
}

bool openWorkbookInSpreadsheetProgram(const sheet::Workbook &book, const QString &path, bool askForProgram)
{
    // An older file is removed first; if that fails, nothing is written and no program is started.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        showMessage(msg(3434) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(1075), MessageIcon::Critical);
        return false;
    }
    if (const sheet::SheetError error = book.write(path, sheet::FileType::ExcelWorkbook);
        error != sheet::SheetError::None) {
        showMessage(msg(3307) + QLatin1Char(' ') + path + QStringLiteral("\r\n\r\n") + QString::number(int(error)),
                    MessageIcon::Critical);
        return false;
    }
    // With 0 as message number a failed start is not reported, so true here means that the
    // workbook was written.
    openFileInSpreadsheetProgram(path, askForProgram, 0);
    return true;
}

bool openFileInSpreadsheetProgram(const QString &path, bool askForProgram, int cannotStart)
{
    QString program;
    if (askForProgram) {
        program = spreadsheetProgramOrAsk();
        // The user declined to choose a program, which is not an error.
        if (program.isEmpty())
            return true;
    } else {
        GetExcelPath(program);
    }
    if (!program.isEmpty() && QFileInfo(program).isExecutable()) {
        // False is returned only when the start fails and the caller gave a message number above
        // zero.
        if (!sys::startDetached({program, path}, QString(), nullptr) && cannotStart > 0) {
            showMessage(msg(cannotStart) + QStringLiteral("\r\r") + path, MessageIcon::Critical);
            return false;
        }
    } else if (!askForProgram) {
        sys::openWithDesktop(path);
    }
    return true;
}

bool openFileCopyInSpreadsheetProgram(const QString &source, const QString &copyPath)
{
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
    if (QFileInfo::exists(copyPath) && !QFile::remove(copyPath)) {
        showMessage(msg(3438) + QLatin1Char(' ') + copyPath.toUpper() + QLatin1Char(' ') + msg(1088),
                    MessageIcon::Exclamation, msg(2725));
        return false;
    }
    if (!QFile::copy(source, copyPath)) {
        showMessage(msg(3398) + QLatin1Char(' ') + source, MessageIcon::Exclamation, msg(2725));
        return false;
    }
    // The copy is the user's to change, whatever the source's permissions.
    QFile::setPermissions(copyPath, QFile::permissions(copyPath) | QFile::WriteOwner);
    const QString program = spreadsheetProgramOrAsk();
    // The outcome of the start is not looked at: true means the copy exists, even if no program
    // was chosen.
    if (!program.isEmpty() && QFileInfo(program).isExecutable())
        sys::startDetached({program, copyPath}, QString(), nullptr);
    return true;
}

} // namespace kz
