#include "spreadsheet_program.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/processes.h"
#include "platform/sys/shell_open.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kz {

QString spreadsheetProgramOrAsk()
{
    QString found;
    GetExcelPath(found);
    if (!found.isEmpty())
        return found;
    FileRequest request;
    request.title = msg(6143);
    request.folder = QStringLiteral("/");
    request.filter = msg(4832);
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return {};
    const QString program = chosen->trimmed();
    QSaveFile paths(DataPath + QStringLiteral("KZAPPPaths.INI"));
    if (!paths.open(QIODevice::WriteOnly | QIODevice::Text)
        || paths.write((QStringLiteral("MS EXCEL\n") + program + QLatin1Char('\n')).toLocal8Bit()) < 0
        || !paths.commit())
        showMessage(msg(3307) + QLatin1Char(' ') + DataPath + QStringLiteral("KZAPPPaths.INI\r\n\r\n")
                        + paths.errorString(),
                    MessageIcon::Exclamation);
    return QFileInfo(program).isFile() ? program : QString();
}

bool openWorkbookInSpreadsheetProgram(const sheet::Workbook &book, const QString &path, bool askForProgram)
{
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
    QString program;
    if (askForProgram) {
        program = spreadsheetProgramOrAsk();
        if (program.isEmpty())
            return true;
    } else {
        GetExcelPath(program);
    }
    if (!program.isEmpty() && QFileInfo(program).isExecutable())
        sys::startDetached({program, path}, QString(), nullptr);
    else if (!askForProgram)
        sys::openWithDesktop(path);
    return true;
}

bool openFileCopyInSpreadsheetProgram(const QString &source, const QString &copyPath)
{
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
    if (!program.isEmpty() && QFileInfo(program).isExecutable())
        sys::startDetached({program, copyPath}, QString(), nullptr);
    return true;
}

} // namespace kz
