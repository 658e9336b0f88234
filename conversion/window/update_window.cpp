/*
 * Leads the update command from the open sheet to the rebuilt estimate. UpdateEstimateFromSheet()
 * runs the steps in a fixed order: check the sheet, ask, copy, read the old tasks, match them to
 * rows, colour the new rows, wait for an answer and hand over to ConvertForm. UpdateTarget gathers
 * what these steps find, and the form works from it. The copies live in a temporary folder that
 * goes away when the function returns, so the form has to finish within it. The dialogs here show
 * progress or collect the answer and change no data themselves.
 */
#include "update_window.h"

#include "generation_window.h"
#include "main_frame.h"
#include "sheet_window.h"
#include "zip_window.h"

#include "conversion/core/conversion_sheet.h"
#include "conversion/core/estimate_generation.h"

#include "common/estimatefile/estimate_lock.h"
#include "common/estimatefile/source_copy.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kz::conversion {

namespace {

constexpr int kNoEstimateYet = 4173;
constexpr int kEstimateFilter = 2867;
constexpr int kOpenTitle = 2176;
constexpr int kNotFound = 7405;
constexpr int kOpenRequestTitle = 4318;
constexpr int kEstimateInUse = 9852;
constexpr int kNotWritten = 9851;
constexpr int kWithoutKeyTitle = 5359;
constexpr int kColourCaption = 4678;
constexpr int kColourQuestion = 3109;
constexpr int kNewRowSample = 2362;
constexpr int kContinue = 117;
constexpr int kCancel = 143;
constexpr int kLostButton = 4525;
constexpr int kLostCaption = 5360;
constexpr int kOk = 340;
constexpr int kProgressCaption = 1665;
constexpr int kTaskCaption = 2181;
constexpr int kCopying = 1801;
constexpr int kMatching = 3585;
constexpr int kPositionWord = 5348;

} // namespace

std::unique_ptr<SourceCopy> copyPrivately(const QString &source, const QString &folder, QWidget *parent)
{
    std::unique_ptr<SourceCopy> copy;
    const auto work = [&] {
        // The copy lands in the variable outside the lambda, because the zip window passes back no
        // more than success or failure. An empty path is how SourceCopy shows that it failed.
        copy = std::make_unique<SourceCopy>(source, folder);
        return !copy->path().isEmpty();
    };
    // An archive is unpacked in the zip window, which the user may give up.
    const bool done = source.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive)
                          ? runZipJob(ZipJob::Unpack, source, QFileInfo(source).completeBaseName() + QStringLiteral(".DEV"),
                                      work, parent)
                          : work();
    // Cancelling does not mean that the work failed: the copy may be complete, yet runZipJob()
    // returns false once the button was pressed. The copy is then dropped, so the caller has a
    // single null test for both cases.
    if (!done)
        copy.reset();
    return copy;
}

DisplayEvolution::DisplayEvolution(bool copyMode, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DisplayEvolution"));
    setWindowTitle(msg(kProgressCaption));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(6960 / 15);
    auto *layout = new QHBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    // In copy mode no item label is made and m_item stays null, which showItem() has to allow for.
    if (copyMode) {
        auto *copying = new QLabel(msg(kCopying), this);
        copying->setObjectName(QStringLiteral("Label3"));
        copying->setFont(bold);
        copying->setAlignment(Qt::AlignCenter);
        copying->setForegroundRole(QPalette::Highlight);
        layout->addWidget(copying, 1);
    } else {
        auto *caption = new QLabel(msg(kTaskCaption), this);
        caption->setObjectName(QStringLiteral("Label1"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(caption);
        m_item = new QLabel(QStringLiteral("0"), this);
        m_item->setObjectName(QStringLiteral("Label2"));
        m_item->setFont(bold);
        m_item->setForegroundRole(QPalette::Highlight);
        layout->addWidget(m_item, 1);
    }
}

void DisplayEvolution::showItem(const QString &text)
{
    if (m_item)
        m_item->setText(text);
    // The caller works on the window's own thread without going back to the event loop; without
    // this call the new text would not be painted until the work was over.
    QCoreApplication::processEvents();
}

KilledTasks::KilledTasks(const QStringList &lines, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KilledTasks"));
    setWindowTitle(msg(kLostCaption));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("List1"));
    list->setFont(QFont(QStringLiteral("Monospace")));
    list->addItems(lines);
    list->setMinimumSize(520, 240);
    layout->addWidget(list);
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

ColorSelected::ColorSelected(const QStringList &lost, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColorSelected"));
    setWindowTitle(msg(kColourCaption));
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *question = new QLabel(msg(kColourQuestion), this);
    question->setObjectName(QStringLiteral("Label2"));
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *sampleRow = new QHBoxLayout;
    auto *sample = new QLabel(this);
    sample->setFixedSize(40, 16);
    sample->setStyleSheet(QStringLiteral("background: rgb(255,0,0); border: 3px solid rgb(255,225,200);"));
    sampleRow->addWidget(sample);
    sampleRow->addWidget(new QLabel(msg(kNewRowSample), this));
    sampleRow->addStretch();
    layout->addLayout(sampleRow);
    if (!lost.isEmpty()) {
        auto *list = new QPushButton(msg(kLostButton), this);
        list->setObjectName(QStringLiteral("SSCommand1"));
        layout->addWidget(list);
        // lost is captured by value: the parameter is a reference that may be gone by the time the
        // button is clicked.
        connect(list, &QPushButton::clicked, this, [this, lost] {
            KilledTasks killed(lost, this);
            killed.exec();
        });
    }
    auto *buttons = new QHBoxLayout;
    auto *go = new QPushButton(msg(kContinue), this);
    go->setObjectName(QStringLiteral("Command1"));
    go->setDefault(true);
    // The '&' would mark a shortcut letter in the button's text, so it is taken out of the
    // caption.
    auto *cancel = new QPushButton(msg(kCancel).remove(QLatin1Char('&')), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The buttons record the answer without closing the window. It is shown with show(), not
    // exec(), and the caller polls answer() until it is no longer -1.
    connect(go, &QPushButton::clicked, this, [this] { m_answer = 1; });
    connect(cancel, &QPushButton::clicked, this, [this] { m_answer = 0; });
}

void ColorSelected::closeEvent(QCloseEvent *event)
{
    // Closing the window from its title bar counts as cancelled, unless Continue was pressed
    // before. An answer left at -1 would keep the caller polling.
    if (m_answer != 1)
        m_answer = 0;
    QDialog::closeEvent(event);
}

QString UpdateEstimateFromSheet(SheetWindow &window, QWidget *parent)
{
    sheet::Workbook &book = window.book();
    const int sheetNumber = window.currentSheet();
    if (!isConversionSheetOrSay(window))
        return {};
    // The path of the estimate made from this sheet is kept in row 1 of the key column; without it
    // there is nothing to update.
    QString previous = book.text(sheetNumber, 1, kKeyColumn).trimmed();
    if (previous.isEmpty()) {
        showMessage(msg(kNoEstimateYet), MessageIcon::Critical, QString());
        return {};
    }
    HowManyLines question(parent);
    question.exec();
    // A negative choice means the question was left. The dialog object stays in scope because its
    // choice is read again for ConvertForm at the end.
    if (question.choice() < 0)
        return {};

    // The archive is proposed in place of the database: "HOUSE.DEV" becomes "HOUSE.dvz". The
    // length test leaves a bare ".DEV" as it is, and the user may still choose another name.
    if (previous.size() > 4 && previous.endsWith(QStringLiteral(".DEV"), Qt::CaseInsensitive))
        previous = previous.left(previous.size() - 4) + QStringLiteral(".dvz");
    FileRequest request;
    request.title = msg(kOpenTitle);
    request.folder = FolderOfPath(previous);
    request.fileName = FileNameOfPath(previous);
    request.filter = msg(kEstimateFilter);
    const std::optional<QString> chosen = prompts().openFileName(request);
    // Five characters are the least a name of one letter with a dot and a three letter extension
    // can have, as in "a.dev".
    if (!chosen || chosen->trimmed().size() < 5)
        return {};
    const QString source = chosen->trimmed();
    if (!QFileInfo(source).isFile()) {
        showMessage(msg(kNotFound), MessageIcon::Exclamation, msg(kOpenRequestTitle));
        return {};
    }
    // The estimate open in the main program is never replaced under it.
    if (estimateFileIsLocked(source)) {
        showMessage(msg(kEstimateInUse).arg(source), MessageIcon::Exclamation, QString());
        return {};
    }

    // The old estimate and the copy rebuilt lie in a private folder; the
    // estimate and its archive are only replaced at the end of a whole run.
    QTemporaryDir folder(QDir(TempPath).filePath(QStringLiteral("update-XXXXXX")));
    // The folder is declared before the copy inside it, so on every return the copy object is
    // destroyed first and the folder is removed after it.
    if (!folder.isValid())
        return {};
    const std::unique_ptr<SourceCopy> old = copyPrivately(source, folder.path() + QLatin1Char('/'), parent);
    if (!old)
        return {};
    // Three paths with separate roles: the chosen estimate, the old database that is read for the
    // tasks, and a second copy for the rebuilding. Keeping the last two apart leaves the old data
    // unchanged while the new is written.
    UpdateTarget target;
    target.estimatePath = source;
    target.oldDatabase = old->path();
    target.workCopy = folder.filePath(QStringLiteral("KZMIXED.DEV"));
    {
        DisplayEvolution copying(true, parent);
        copying.show();
        // The copy below blocks the thread, so the window has to be painted before it starts.
        QCoreApplication::processEvents();
        if (!QFile::copy(old->path(), target.workCopy)) {
            copying.close();
            showMessage(msg(kNotWritten).arg(target.workCopy), MessageIcon::Critical, QString());
            return {};
        }
    }
    // QFile::copy() takes over the permissions of its source; a read-only database would otherwise
    // give a work copy that cannot be written.
    QFile::setPermissions(target.workCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SheetMatch match;
    {
        DisplayEvolution progress(false, parent);
        progress.show();
        progress.showItem(msg(kMatching));
        // Override cursors are stacked, so the early return in the catch block needs its own
        // restore besides the one after the matching.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // Opened shared and read-only, since nothing but the old tasks is wanted; it is closed
            // again before the matching starts.
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(
                old->path(), {.exclusive = false, .readOnly = true, .connect = {}});
            target.old = readOldTasks(database);
            database.close();
        } catch (const db::Error &error) {
            QApplication::restoreOverrideCursor();
            progress.close();
            showMessage(msg(kNotWritten).arg(QString::fromUtf8(error.what())), MessageIcon::Critical, QString());
            return {};
        }
        // The matching calls back with a task so that the progress window can name it. One with a
        // blank label is shown by the position word and its number, 12 for instance, instead of an
        // empty line.
        match = matchSheet(book, sheetNumber, target.old, [&progress](const OldTask &task) {
            progress.showItem(task.label.trimmed().isEmpty()
                                  ? msg(kPositionWord) + QLatin1Char(' ') + QString::number(task.position)
                                  : task.label);
        });
        QApplication::restoreOverrideCursor();
    }
    target.largestRowKey = match.largestKey;
    target.lost = match.lost;
    // This is a warning and does not end the update.
    if (!match.firstWithoutKey.isEmpty())
        showMessage(match.firstWithoutKey, MessageIcon::Exclamation, msg(kWithoutKeyTitle));

    // Taken before the view jumps to the first data cell, and put back at the end whatever the
    // answer is.
    const sheet::Area selection = window.SS().selection();
    colourNewRows(book, sheetNumber, match.newRows);
    window.SS().setTopLeft(1, 1);
    window.SS().setSelection({kFirstDataRow, kFirstDataColumn, kFirstDataRow, kFirstDataColumn});
    window.SS().viewport()->update();

    // The user looks at the sheet and its red rows while the window waits.
    int answer = 0;
    {
        // The sheet window can be closed and deleted while the loop below runs; QPointer then
        // turns null, which the plain reference could not show.
        QPointer<SheetWindow> watched(&window);
        ColorSelected confirm(match.lost, parent);
        confirm.show();
        QEventLoop loop;
        QTimer poll;
        // The wait ends with an answer, but also when the window is gone, another of its sheets is
        // current or another sheet window is active, because the colours and the match belong to
        // this sheet alone. The null test has to stand before currentSheet(). With a parent that
        // is not a MainFrame the last condition drops out.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (confirm.answer() >= 0 || !watched || watched->currentSheet() != sheetNumber
                || (dynamic_cast<MainFrame *>(parent) && dynamic_cast<MainFrame *>(parent)->activeSheetWindow() != watched))
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        // Still -1 when something other than an answer ended the wait; everything but 1 is treated
        // as cancelled below.
        answer = confirm.answer();
        // window and book refer to a deleted object by now, so the colours and the selection must
        // not be touched.
        if (!watched)
            return {};
    }
    QString updated;
    if (answer == 1) {
        // The form gets the address of target, a local variable, and is run to its end here while
        // target and the temporary folder still exist.
        ConvertForm form(window, LinesPerTask(question.choice()), parent, &target);
        form.exec();
        updated = form.writtenPath();
    }
    // Runs after a cancel as well as after the generation, so that the colours of the new rows do
    // not stay in the sheet.
    colourOutline(book, sheetNumber);
    window.SS().setSelection(selection);
    window.SS().viewport()->update();
    return updated;
}

} // namespace kz::conversion
