/*
 * Runs the two article subcommands. runGetArt goes from the database chooser through a test
 * opening and the modal picker to the transfer buffer, and writes the buffer's articles as rows on
 * the answer stream. The chooser answers through the DialogAnswer globals and the picker through
 * the buffer file, so both are cleared before the window opens and read after it closes.
 * runSetFields opens the dialog that edits the stored field list, which runGetArt reads after a
 * transfer.
 */
#include "toolbox/helper/article_pick.h"

#include "toolbox/helper/article_fields.h"
#include "toolbox/helper/field_list_dialog.h"

#include "common/databases/price_checks.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>

#include <algorithm>

namespace kz::toolbox {

namespace {

constexpr QChar kCR = QChar(13);

// The folder number of the last pick; a chooser answer that is no number keeps it.
int g_pathNumber = 1;

QString lines(std::initializer_list<int> messages)
{
    QStringList texts;
    for (const int message : messages)
        texts << msg(message);
    return texts.join(kCR);
}

// The chosen database tried once; false after its warning.
bool databaseCanBePicked(const QString &path)
{
    const ArticleBaseTest test = testArticleBase(path);
    QString warning;
    switch (test.failure) {
    case PriceDatabaseError::InUse: warning = lines({3758, 2355}); break;
    case PriceDatabaseError::CannotLock:
        warning = msg(3760) + kCR + msg(6543) + kCR + msg(4315) + QLatin1Char(' ') + kCR + msg(1730) + kCR + msg(5406);
        break;
    case PriceDatabaseError::None:
        // A database that opens without failure is still refused when it is empty, as there would
        // be nothing to pick.
        if (test.empty)
            warning = lines({3795, 1141});
        break;
    default: warning = lines({4180, 4861, 1267, 6289, 2918}); break;
    }
    if (warning.isEmpty())
        return true;
    showMessage(warning, MessageIcon::Exclamation, QStringLiteral(" "));
    QCoreApplication::processEvents();
    return false;
}

// The picker on `path`, modal, until it closes (by its close box or by its
// transfer).
void showPicker(const QString &path, int pathNumber)
{
    CurrentDatabasePath = path;
    // The chooser's number is brought into 1 to 10 only here, so 14 becomes 10 while g_pathNumber
    // keeps the 14.
    CurrentDatabasePathNum = std::clamp(pathNumber, 1, 10);
    const int slot = AllocArticleWindowSlot();
    NextArticleWindowSlot = slot;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<ListArtMatrix> picker = new ListArtMatrix(nullptr, BrowserVariant::ToolboxPicker);
    QApplication::restoreOverrideCursor();
    if (picker->loadFailed()) {
        picker->close();
        FreeArticleWindowSlot(slot);
        return;
    }
    ArticleWindowRegistry.setWindow(slot, picker);
    picker->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop waits for the window's destruction, not for its hiding, so the picker has to be
    // deleted when it closes. The QPointer is null by then; the delete below only acts when the
    // loop was left another way, such as the application quitting.
    QObject::connect(picker, &QObject::destroyed, &loop, &QEventLoop::quit);
    picker->show();
    picker->activateWindow();
    loop.exec();
    if (picker)
        delete picker.data();
}

// What a pick leaves for the next browser to read: nothing.
void emptyRequestTexts()
{
    RetrievalMode.clear();
    RetrievalKeepMode.clear();
    PositioningOption.clear();
    ArticleKeyTexts = {};
    HandOverText.clear();
    DialogMode.clear();
    ExchangeText.clear();
}

} // namespace

int runGetArt(const QStringList &arguments, HelperStreams &streams)
{
    // The answers are emptied first, so that a cancelled chooser is recognised by empty texts and
    // not mistaken for the choice of an earlier run.
    ChooserKind = QStringLiteral("XDB");
    DialogAnswer.clear();
    DialogAnswer2.clear();
    DialogAnswer3.clear();
    {
        GetDataF chooser;
        chooser.exec();
    }
    HandOverText.clear();
    bool number = false;
    const int chosenNumber = DialogAnswer3.trimmed().toInt(&number);
    if (number)
        g_pathNumber = chosenNumber;
    QCoreApplication::processEvents();
    if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
        return kDone; // cancelled
    const QString path = withSlash(DialogAnswer2) + DialogAnswer;
    if (!databaseCanBePicked(path))
        return kFailed;
    const QString buffer = transferBufferPath();
    // With any older buffer gone, a file found after the picker closes can only mean a transfer;
    // otherwise a closed picker would answer the previous pick again.
    QFile::remove(buffer);
    showPicker(path, g_pathNumber);
    int status = kDone;
    if (QFile::exists(buffer)) {
        const QStringList fieldList = readFieldList();
        if (const std::optional<QString> rows = articleRowsOfBuffer(buffer, fieldList)) {
            // The kinds line goes out only in front of actual rows, so a buffer without articles
            // answers nothing even with "--kinds".
            if (arguments.contains(QLatin1String("--kinds")) && !rows->isEmpty())
                writeAnswer(streams, articleKindsLine(fieldList));
            writeAnswer(streams, *rows);
        } else {
            writeFailure(streams, buffer);
            status = kFailed;
        }
    }
    emptyRequestTexts();
    return status;
}

int runSetFields(const QStringList &, HelperStreams &)
{
    FieldListDialog dialog;
    dialog.exec();
    return kDone;
}

} // namespace kz::toolbox
