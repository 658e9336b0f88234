/*
 * Exports the estimate's tasks to a tab-separated answer file, then starts an outside program on a
 * configuration file the user picks. ScribeExternal runs the chain: it checks the estimate and the
 * program, reads the tasks from the database, lets scribeAnswerPath choose the destination and
 * scribeAnswerFile build the bytes, writes them and asks for the configuration. The file is
 * written before that question, so cancelling the picker leaves a new answer file and starts
 * nothing. The registered command commits pending edits before the chain begins.
 */
#include "scribe_export_command.h"
#include "estimating/estimate/wait_cursor.h"

#include "poste.h"

#include "common/estimatefile/option_rows.h"
#include "common/estimatefile/task_codes.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/database.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/processes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariant>

namespace kz {

namespace {

constexpr char kSettingsFile[] = "KZSCRIBE.INI";
// The configuration file last chosen in a window, kept on the window for its lifetime.
constexpr char kConfigPathProperty[] = "ScribeConfigPath";
// "L'échange avec ce logiciel remplit une base de données dans son format à lui, ..."
constexpr int kSeeExpertNotAvailable = 8677;


// QString::number writes a point whatever the system's locale and no thousands separator, so one
// replacement is enough: with a comma, 1234.5 becomes "1234,50".
QString twoDecimals(const std::optional<double> &value, const QString &decimalSeparator)
{
    if (!value)
        return {};
    // The suite's own rounding, and no "-0.00" for a value that rounds to nothing.
    double rounded = RoundValue(*value, 2);
    // Minus zero compares equal to 0, and assigning a plain 0 drops its sign: if -0.001 is rounded
    // to -0.0, the field still reads "0.00" before the separator is replaced.
    if (rounded == 0)
        rounded = 0;
    QString text = QString::number(rounded, 'f', 2);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

// Compares the first two characters without regard to case, so "ff" and "ZZ01" both stop the walk,
// while an empty or one-letter code does not.
bool endsTheWalk(const QString &code)
{
    const QString start = code.left(2).toUpper();
    return start == QLatin1String("FF") || start == QLatin1String("ZZ");
}

// The order by screen position is part of the result: scribeAnswerFile recognises a parent by
// looking at the task that follows it. The indexes 0 to 3 below follow the order of the selected
// columns.
QList<ScribeTask> readTasks(db::Database &database)
{
    QList<ScribeTask> tasks;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRLabel, WPRQuantity, WPRForcedSellingPricePerUnit "
                                     "FROM WordProc ORDER BY WPRPosOnScreen"),
                      {}, [&](const db::RowValues &row) {
                          ScribeTask task;
                          task.code = row.value(0).toString();
                          task.label = row.value(1).toString();
                          if (!row.value(2).isNull())
                              task.quantity = row.value(2).toDouble();
                          if (!row.value(3).isNull())
                              task.forcedSellingPricePerUnit = row.value(3).toDouble();
                          tasks.push_back(task);
                      });
    return tasks;
}

void showError(const QString &text)
{
    showMessage(text, MessageIcon::Critical);
}

} // namespace

// Finds where the walk ends, then writes the tasks before that point which have no sub-task. With
// a parent, its two sub-tasks and "FF", count is 3, the parent is skipped and two lines follow the
// heading. An empty list gives the heading alone.
QByteArray scribeAnswerFile(const QList<ScribeTask> &tasksInScreenOrder, const QString &decimalSeparator)
{
    const QString tab = QStringLiteral("\t"), end = QStringLiteral("\r\n");
    QString text = msg(4900) + tab + msg(5546) + tab + msg(5512) + end;
    qsizetype count = 0;
    while (count < tasksInScreenOrder.size() && !endsTheWalk(tasksInScreenOrder[count].code))
        ++count;
    for (qsizetype i = 0; i < count; ++i) {
        const ScribeTask &task = tasksInScreenOrder[i];
        // A task is followed in screen order by its sub-tasks, when it has any.
        if (i + 1 < count && isDescendantCode(tasksInScreenOrder[i + 1].code, task.code))
            continue;
        text += task.label.trimmed() + tab + twoDecimals(task.quantity, decimalSeparator) + tab
            + twoDecimals(task.forcedSellingPricePerUnit, decimalSeparator) + end;
    }
    return AnsiBytes(text);
}

// The cases go from the most to the least specific record, and a blank name or folder counts as
// none. Without a name, "Devis.abc" becomes "Devis.TXT"; this counts on an extension of three
// letters.
QString scribeAnswerPath(const QString &estimatePath, const std::optional<QString> &recordedName,
                         const std::optional<QString> &recordedFolder)
{
    const QString name = recordedName ? recordedName->trimmed() : QString();
    if (name.isEmpty())
        return estimatePath.left(estimatePath.size() - 3) + QStringLiteral("TXT");
    if (QDir::isAbsolutePath(name))
        return name;
    const QString folder = recordedFolder ? recordedFolder->trimmed() : QString();
    // A recorded folder that does not exist here is passed over, and the file goes beside the
    // estimate.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir(folder).filePath(name);
    return QFileInfo(estimatePath).dir().filePath(name);
}

void ScribeExternal(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    // The checks down to the program's path come before any database reading or writing, so a
    // refusal there leaves the old answer file untouched.
    if (estimate.window().GlobalPVIsWrong == -1) {
        showError(msg(5667));
        return;
    }

    // The Scribe program, line 1 of the settings file.
    QFile settings(DataPath + QLatin1String(kSettingsFile));
    if (!settings.open(QIODevice::ReadOnly)) {
        showError(msg(4152) + QLatin1Char(' ') + DataPath + QStringLiteral("\r\r") + msg(5746));
        return;
    }
    // One line is read and the rest of the file ignored. An empty file gives an empty line, which
    // is refused below together with a program that is not found.
    QByteArray line = settings.readLine();
    settings.close();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString program = AnsiText(line).trimmed();
    if (program.isEmpty() || LookForFile(program).isEmpty()) {
        showError(msg(4151) + DataPath + QStringLiteral("\r\r") + msg(3625) + QLatin1Char(' ') + DataPath + msg(5544));
        return;
    }

    db::Database &database = estimate.WPRObject();
    const std::optional<QString> recordedName = readTextOption(database, QStringLiteral("SCRIBE_FileName"));
    const std::optional<QString> recordedFolder = readTextOption(database, QStringLiteral("SCRIBE_PathName"));
    const QString estimatePath = GetWindowFileName(estimate.QuotationID());
    const QString answerPath = scribeAnswerPath(estimatePath, recordedName, recordedFolder);
    // Serves the file picker alone, and just until a configuration has been chosen in this window;
    // the answer file's folder is settled by scribeAnswerPath.
    QString dialogFolder = recordedFolder ? recordedFolder->trimmed() : QString();
    if (dialogFolder.isEmpty())
        dialogFolder = QFileInfo(estimatePath).absolutePath();

    // The answer file: written beside, then put in place of the old one, so
    // that a failure leaves the old file whole.
    bool written = false;
    {
        // The block limits the wait cursor to the reading and writing, so it is over before a
        // message or the picker appears.
        const WaitCursor wait;
        const QByteArray contents = scribeAnswerFile(readTasks(database), DecimalSeparator);
        QSaveFile file(answerPath);
        // The steps stop at the first failure: a short write never reaches the commit, and
        // cancelWriting() then discards the new contents.
        written = file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && sys::commitDurably(file);
        if (!written)
            file.cancelWriting();
    }
    if (!written) {
        showError(msg(3423) + QLatin1Char(' ') + QDir::toNativeSeparators(answerPath) + msg(569));
        return;
    }

    // The configuration the program starts on; the last one chosen in this window first.
    const QString remembered = window.property(kConfigPathProperty).toString();
    FileRequest request;
    request.title = msg(1504);
    request.filter = msg(2889);
    if (!remembered.isEmpty()) {
        request.folder = QFileInfo(remembered).absolutePath();
        request.fileName = QFileInfo(remembered).fileName();
    } else {
        request.folder = dialogFolder;
    }
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen)
        return;
    QCoreApplication::processEvents();
    const QString configuration = chosen->trimmed();
    if (configuration.isEmpty())
        return;
    // Recorded after the tests for a cancelled or blank choice, so neither one erases the
    // configuration remembered earlier.
    window.setProperty(kConfigPathProperty, configuration);

    // The path reaches the program whole, blanks and all.
    const WaitCursor wait;
    // The program runs detached, so the command returns without waiting for it to end.
    sys::startDetached({program, configuration}, QString(), nullptr);
}

void registerScribeExportCommands()
{
    commandRegistry().add(QStringLiteral("ID_Exporterscribe"), "ABME", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        // The minute's pending work is committed first, as any export of the estimate does.
        commitOnlyInMinuteViews();
        // The tasks are read back from the database, so an edit still pending in the window would
        // be missing from the file if the commit came later.
        ScribeExternal(*window);
    });
    // The message appears even without an estimate window; when there is one, the focus goes back
    // to its control afterwards.
    commandRegistry().add(QStringLiteral("ID_ExportSeeExpert"), "ABMN", [] {
        showMessage(msg(kSeeExpertNotAvailable), MessageIcon::Information);
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            window->GiveFocusTOActiveControl();
    });
}

} // namespace kz
