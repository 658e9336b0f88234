/*
 * Runs the dialog that shares an estimate out among the owners named in its tree sheet, with the
 * functions that name, find and read back their copies. The constructor builds the controls and
 * starts a timer; fill() then lists the owners and enables the commands. Sending sets the
 * structure lock, saves, and copies the file while it does not name its working copy. Taking back
 * finds the copy and hands it to TakeBackOwnerMinutes, which compares the task lists before it
 * replaces minute lines. While a command works, setWorking() keeps the close button hidden, and
 * closeEvent() and reject() take that as the sign to refuse closing.
 */
#include "sharing_dialog.h"

#include "poste.h"

#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/boqtools/owner_names.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/options/parameter_load.h"
#include "estimating/quotation/extra_sheet_columns.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"
#include "estimating/documents/window_file_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz {

namespace {

// The time between the constructor and fill(), during which the dialog can already be on screen
// with its controls disabled.
constexpr int kFillDelayMs = 250;
constexpr int kMaxOwners = 101;
// The literal holds two characters, an opening bracket and one backslash.
const QString kShareMark = QStringLiteral("[\\");
const QString kBlank = QStringLiteral(" ");
const QString kTwoLines = QStringLiteral("\r\r");

// The number is padded with zeros to six digits, so 53 reads 000053.
QString errorLines(int number, const QString &text)
{
    return msg(2536) + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + QStringLiteral("\r") + text;
}

// The estimate's working copy, once more the one its file records; false
// when it could not be recorded (the file is then simply locked again).
void lockEstimateFileAgain(EstimateContext &estimate, const QString &file)
{
    EstimateDocumentState &state = estimate.document();
    // A read-only estimate keeps the name its file records; the lock is taken again in both cases.
    if (!state.MyFileIsReadOnly) {
        bool zipped = true;
        WriteFullNameInCache(file, EstimateWindows[estimate.QuotationID()].WindowFilePath, zipped);
    }
    state.fileLock.lock(file);
}

} // namespace

// Without a mark indexOf() gives -1 and the whole text is the owner. With " Marc [\ABC" the mark
// is at 6, the text before it is " Marc " and the result MARC; a mark at 0 gives an empty owner.
QString ownerOfTask(const QString &storedOwner)
{
    const qsizetype mark = storedOwner.indexOf(kShareMark);
    return (mark < 0 ? storedOwner : storedOwner.left(mark)).trimmed().toUpper();
}

QStringList ShareOwners(const sheet::Workbook &book)
{
    QStringList owners;
    const int last = book.maxRow(kTreeSheet);
    // The limit applies in row order, before the sort: with more than 101 different owners the
    // first 101 met down the sheet are kept, not the first 101 of the alphabet.
    for (int row = kFirstTaskRow; row <= last && owners.size() < kMaxOwners; ++row) {
        const QString owner = book.text(kTreeSheet, row, TreeColumn::Owner).trimmed().toUpper();
        if (!owner.isEmpty() && !owners.contains(owner))
            owners << owner;
    }
    owners.sort();
    return owners;
}

// The extension is .dvz whatever the estimate has: /data/Essai.DEV and " Paul " give /data/Essai
// {PAUL}.dvz.
QString OwnerCopyPath(const QString &estimateFile, const QString &owner)
{
    return baseOfPath(estimateFile) + QStringLiteral(" {") + owner.trimmed().toUpper() + QStringLiteral("}.dvz");
}

QString NewOwnerCopyPath(const QString &estimateFile, const QString &owner)
{
    // Only the file's own name is put in proper case: the folders are
    // spelled as they exist.
    const QFileInfo copy(OwnerCopyPath(estimateFile, owner));
    // Proper case also lowers the owner's name, so the file is written as "Villa {paul}.dvz" where
    // OwnerCopyPath() says "Villa {PAUL}.dvz". Looking for a copy must therefore ignore case, as
    // findFileAnyCase() does for both commands.
    return copy.path() + QLatin1Char('/') + ProperCase(copy.fileName());
}

// `owner` must already be trimmed and in upper case, because it is compared as it stands with what
// ownerOfTask() returns. The result counts tasks, not minute lines; 0 means that the lists matched
// but no leaf task is the owner's.
int TakeBackOwnerMinutes(EstimateContext &estimate, const QString &owner, const QString &source,
                         const std::function<void(const QString &)> &progress)
{
    // Shared by the three database steps below, so a failed write in the transaction is told with
    // the same words as a failed read.
    auto cannotRead = [&source](const db::Error &error) {
        showMessage(msg(4121) + kBlank + source + kBlank + msg(4932) + kTwoLines
                        + errorLines(error.number(), error.description()),
                    MessageIcon::Critical);
    };
    // The copy is read from a private copy in a folder of its own (not the
    // cache folder, where the working copies of open estimates live),
    // brought to this version first (a failure there has been told).
    const QTemporaryDir folder(TempPath + QStringLiteral("KZTakeBack-XXXXXX"));
    if (!folder.isValid()) {
        showMessage(msg(4121) + kBlank + source + kBlank + msg(4932) + kTwoLines + folder.errorString(),
                    MessageIcon::Critical);
        return -1;
    }
    // The temporary folder is declared before the copy and so outlives it; it is deleted with what
    // it holds on every return below.
    const SourceCopy copy(source, folder.path());
    if (copy.path().isEmpty())
        return -1;
    QStringList copyTasks;
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(copy.path(), {true, true, {}});
        // The same order as the query on the estimate below, with WPRIndex settling equal
        // positions. The two lists are compared entry by entry, so a different order in one query
        // would make equal tasks look different.
        database.readRows(QStringLiteral("SELECT WPRIndex FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"), {},
                          [&copyTasks](const db::RowValues &row) { copyTasks << row.value(0).toString(); });
        // Closed here, as copyRowsFrom() reads the same file again through its path.
        database.close();
    } catch (const db::Error &error) {
        cannotRead(error);
        return -1;
    }

    // The two task lists are compared whole before anything is taken: a copy
    // whose tasks differ leaves the estimate as it was.
    struct OurTask
    {
        QString code;
        int position = 0;
        QString label, owner;
    };
    db::Database &database = estimate.WPRObject();
    std::vector<OurTask> ours;
    try {
        database.readRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, TheTaskOwner FROM WordProc "
                                         "ORDER BY WPRPosOnScreen, WPRIndex"),
                          {}, [&ours](const db::RowValues &row) {
                              ours.push_back({row.value(0).toString(), row.value(1).toInt(), trimmedText(row.value(2)),
                                              row.value(3).toString()});
                          });
    } catch (const db::Error &error) {
        cannotRead(error);
        return -1;
    }
    // The sizes are compared first, so that index i is valid in both lists. Two lists of equal
    // length still differ when one code does, for instance after two tasks were swapped in the
    // copy.
    bool matched = ours.size() == size_t(copyTasks.size());
    for (size_t i = 0; matched && i < ours.size(); ++i)
        matched = ours[i].code == copyTasks[int(i)];
    if (!matched) {
        showMessage(msg(3695) + kBlank + source + kBlank + msg(4864), MessageIcon::Exclamation, msg(2965));
        return -1;
    }

    // Every minute of the owner is taken in one transaction: all or none.
    int taken = 0;
    try {
        // commit() comes after the last task. An exception on any task leaves the loop before it,
        // and the guard is what keeps the tasks already replaced from staying in the estimate.
        db::TransactionGuard transaction(estimate.MyWorkspace());
        for (const OurTask &task : ours) {
            const tree::Node node = estimate.Catalog().find(nodeKeyOfPosition(task.position));
            // A position without a node in the tree counts as no leaf and is skipped, as is a task
            // with sub-tasks.
            const bool leaf = node && estimate.Catalog().childCount(node) == 0;
            if (!leaf || ownerOfTask(task.owner) != owner)
                continue;
            if (progress)
                progress(task.label);
            // The lines are the owner's, not recalculated here.
            database.execute(QStringLiteral("DELETE * FROM Minute WHERE TaskIndex = ?"), {task.code});
            // The estimate's own lines were deleted just before; copying first would leave the old
            // and the new lines of the task side by side.
            database.copyRowsFrom(QStringLiteral("Minute"), copy.path(), QStringLiteral("Minute"),
                                  QStringLiteral("TaskIndex = ?"), {task.code});
            database.execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                             {QStringLiteral("RECALC!"), task.code});
            ++taken;
        }
        transaction.commit();
    } catch (const db::Error &error) {
        cannotRead(error);
        return -1;
    }
    // With no task taken nothing has changed, and the estimate is not marked as needing a save.
    if (taken > 0) {
        estimate.SetNeedToSave();
        estimate.window().NeedEnvirRefresh = -1;
        SetGlobalPVIsWrong(estimate, true);
    }
    return taken;
}

// Keeps a reference to the estimate, which must outlive the dialog.
Sharing::Sharing(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("Sharing"));
    setWindowTitle(msg(5229));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_showFrame = new QGroupBox(this);
    m_show = new QCheckBox(msg(905), m_showFrame);
    m_show->setObjectName(QStringLiteral("SSCheck1"));
    (new QVBoxLayout(m_showFrame))->addWidget(m_show);

    m_ownersFrame = new QGroupBox(msg(6617), this);
    m_owners = new QListWidget(m_ownersFrame);
    m_owners->setObjectName(QStringLiteral("List1"));
    m_owners->setSortingEnabled(true);
    (new QVBoxLayout(m_ownersFrame))->addWidget(m_owners);

    m_commandsFrame = new QGroupBox(msg(3030), this);
    m_send = new QPushButton(msg(262), m_commandsFrame);
    m_send->setObjectName(QStringLiteral("Command2_1"));
    m_takeBack = new QPushButton(msg(254), m_commandsFrame);
    m_takeBack->setObjectName(QStringLiteral("Command2_0"));
    for (QPushButton *button : {m_send, m_takeBack}) {
        // Push buttons in a QDialog are auto-default, so without this Enter could start a command.
        button->setAutoDefault(false);
        // Room for the caption followed by an owner's name.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text() + QStringLiteral(" MMMMMMMMMM"))
                                + 16);
    }
    auto *commands = new QVBoxLayout(m_commandsFrame);
    commands->addWidget(m_send);
    commands->addWidget(m_takeBack);

    m_progress = new QGroupBox(msg(3968), this);
    m_label = new QLabel(m_progress);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setWordWrap(true);
    (new QVBoxLayout(m_progress))->addWidget(m_label);
    m_progress->hide();

    m_close = new QPushButton(msg(244), this);
    m_close->setObjectName(QStringLiteral("Command3"));

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_ownersFrame);
    middle->addWidget(m_commandsFrame);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_showFrame);
    layout->addLayout(middle);
    layout->addWidget(m_progress);
    layout->addWidget(m_close, 0, Qt::AlignRight);

    connect(m_owners, &QListWidget::itemSelectionChanged, this, &Sharing::ownerSelected);
    connect(m_show, &QCheckBox::toggled, this, &Sharing::showColumnsClicked);
    connect(m_send, &QPushButton::clicked, this, &Sharing::sendCopy);
    connect(m_takeBack, &QPushButton::clicked, this, &Sharing::takeBack);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: nothing acts until the list is filled.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked in Qt, so the one set here must be restored exactly once. The
    // flag leaves that to fill(), or to the destructor when the dialog goes before the timer has
    // fired.
    m_cursorOverridden = true;
    for (QWidget *control : std::initializer_list<QWidget *>{m_send, m_takeBack, m_show, m_close, m_owners})
        control->setEnabled(false);
    // The toggled signal is already connected. m_loading is still true here, so
    // showColumnsClicked() returns at once and opening the dialog does not mark the estimate as
    // changed.
    m_show->setChecked(estimate.document().options.number(QStringLiteral("ShareColsAreShown")) != 0);
    m_loading = false;
    // The timer belongs to the dialog and is destroyed with it, so fill() cannot run on a dialog
    // that is gone.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Sharing::fill);
    m_timer->start(kFillDelayMs);
}

Sharing::~Sharing()
{
    if (m_cursorOverridden)
        QApplication::restoreOverrideCursor();
}

void Sharing::closeEvent(QCloseEvent *event)
{
    // Not while a command works.
    if (m_close->isHidden()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Sharing::reject()
{
    // Escape does not end a command half-way either.
    if (!m_close->isHidden())
        QDialog::reject();
}

void Sharing::fill()
{
    m_show->setEnabled(true);
    m_close->setEnabled(true);
    const QStringList owners = ShareOwners(m_estimate.quotation());
    m_owners->addItems(owners);
    // Selecting the first row makes ownerSelected() put that owner into both captions. Without
    // owners the list and the two commands stay disabled, and closing is what remains.
    if (!owners.isEmpty()) {
        m_send->setEnabled(true);
        m_takeBack->setEnabled(true);
        m_owners->setEnabled(true);
        m_owners->setCurrentRow(0);
        m_owners->setFocus();
    } else {
        m_close->setFocus();
    }
    if (m_cursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
    m_ready = true;
}

QString Sharing::selectedOwner() const
{
    // No current item gives an empty name, on which sendCopy() and takeBack() stop.
    const QListWidgetItem *item = m_owners->currentItem();
    return item ? item->text() : QString();
}

void Sharing::ownerSelected()
{
    const QString owner = selectedOwner();
    // Built from the message each time, not from the present caption, so that names do not pile up
    // as the selection moves.
    m_send->setText(msg(262) + kBlank + owner);
    m_takeBack->setText(msg(254) + kBlank + owner);
}

void Sharing::showColumnsClicked(bool shown)
{
    // Set while the constructor gives the box its first state, which is not a click of the user.
    if (m_loading)
        return;
    // The setting is kept with the estimate.
    m_estimate.document().options.numbers.insert(QStringLiteral("ShareColsAreShown"), shown ? -1 : 0);
    m_estimate.SetNeedToSave();
    LayoutExtraSheetColumns(m_estimate);
    m_estimate.window().InternalQTIsOk = 0;
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
        window->quotationView().refresh();
}

// Swaps the command controls for the progress frame and back. Each command that calls it with true
// must reach the call with false, or the dialog can no longer be closed.
void Sharing::setWorking(bool working, const QString &text)
{
    m_showFrame->setVisible(!working);
    m_commandsFrame->setVisible(!working);
    m_ownersFrame->setVisible(!working);
    m_close->setVisible(!working);
    m_label->setText(text);
    m_progress->setVisible(working);
    // The control that had the focus may just have been hidden, so the focus is moved to one that
    // is shown.
    if (working)
        m_progress->setFocus();
    else
        m_close->setFocus();
    // The work that follows does not return to the event loop, so the new state is painted now.
    QCoreApplication::processEvents();
}

// The question before a command when the estimate has changes this dialog
// did not save: Yes saves it. False when the command must end.
bool Sharing::saveFirst(int question, bool withCancel)
{
    if (m_estimate.document().NeedToSave == 0 || m_savedByDialog)
        return true;
    MessageRequest request;
    request.text = msg(question) + kTwoLines + msg(2100);
    request.title = msg(5907);
    request.icon = MessageIcon::Question;
    request.buttons = withCancel ? MessageButtons::YesNoCancel : MessageButtons::YesNo;
    // Every answer but Yes ends the command, so No and Cancel have the same effect.
    if (prompts().message(request) != MessageAnswer::Yes)
        return false;
    m_estimate.saveEstimate();
    m_savedByDialog = true;
    return true;
}

// An owner's name goes into the name of his copy: a name that would leave
// the estimate's folder or that the file system refuses is refused, said.
static bool ownerNameAccepted(const QString &owner)
{
    if (ownerNameFitsAFileName(owner))
        return true;
    showMessage(msg(8643).arg(owner), MessageIcon::Critical);
    return false;
}

void Sharing::sendCopy()
{
    const QString owner = selectedOwner();
    if (owner.isEmpty() || !ownerNameAccepted(owner))
        return;
    EstimateDocumentState &state = m_estimate.document();
    // Master and copies must keep the same tasks in the same order.
    if (state.options.number(QStringLiteral("Lock_Structure")) == 0) {
        state.options.numbers.insert(QStringLiteral("Lock_Structure"), -1);
        m_estimate.SetNeedToSave();
        m_estimate.window().NeedEnvirRefresh = -1;
        m_savedByDialog = false;
    }
    if (!saveFirst(6750, false))
        return;
    setWorking(true);
    const QString file = GetWindowFileName(m_estimate.QuotationID());
    // The copy must not name the master's working copy as its own: the file
    // rewritten without it is locked again before it is copied, so that no
    // one opens or replaces the estimate while its copy is written.
    state.fileLock.release();
    bool zipped = true;
    // The empty name takes the place of the working copy's path. A read-only estimate is not
    // written to.
    if (!state.MyFileIsReadOnly)
        WriteFullNameInCache(file, QString(), zipped);
    state.fileLock.lock(file);

    const QString folder = QFileInfo(file).path() + QLatin1Char('/');
    // The copy on disk may be spelled in another case than the name built here, and must still be
    // found to be replaced.
    QString existing = findFileAnyCase(folder, QFileInfo(OwnerCopyPath(file, owner)).fileName());
    // A refusal to replace only skips the writing. Returning there would leave the file without
    // the name of its working copy and the dialog in its working state.
    bool write = true;
    if (!existing.isEmpty()) {
        MessageRequest replace;
        replace.text = msg(4121) + kBlank + existing + kBlank + msg(2716) + kTwoLines + msg(2097);
        replace.title = msg(5771);
        replace.icon = MessageIcon::Question;
        replace.buttons = MessageButtons::YesNo;
        write = prompts().message(replace) == MessageAnswer::Yes;
        // QFile::copy() does not overwrite, and the old file may differ in case from the new name,
        // so it is removed first.
        if (write)
            QFile::remove(existing);
    }
    if (write) {
        const QString copy = NewOwnerCopyPath(file, owner);
        m_label->setText(msg(1851) + kBlank + copy);
        QCoreApplication::processEvents();
        if (hasExtension(file, QStringLiteral(".DEV"))) {
            // A database estimate goes out as an archive, as its name says
            // (failures told by the zip).
            ZipOrUnzipEstimate(file, copy, ArchiveMode::ZipCurrentFile);
        } else {
            QFile source(file);
            if (!source.copy(copy))
                showMessage(msg(4121) + kBlank + copy + kBlank + msg(4925) + kTwoLines
                                + errorLines(int(source.error()), source.errorString()),
                            MessageIcon::Critical);
        }
    }
    // The lock is released first because lockEstimateFileAgain() writes the name of the working
    // copy into the file before it locks it.
    state.fileLock.release();
    lockEstimateFileAgain(m_estimate, file);
    setWorking(false);
}

void Sharing::takeBack()
{
    const QString owner = selectedOwner();
    // The owner's name is checked here too, as it becomes part of the file name that is looked
    // for.
    if (owner.isEmpty() || !ownerNameAccepted(owner) || !saveFirst(6751, true))
        return;
    MarkWorkbooksToBeCalculated(m_estimate.WPRObject(), QString());
    const QString file = GetWindowFileName(m_estimate.QuotationID());
    const QString expected = OwnerCopyPath(file, owner);
    QString source = findFileAnyCase(QFileInfo(file).path() + QLatin1Char('/'), QFileInfo(expected).fileName());
    // When no copy lies beside the estimate the user may point to one. Saying no or closing the
    // file dialog returns before setWorking(), so nothing has to be undone.
    if (source.isEmpty()) {
        MessageRequest question;
        question.text = msg(4121) + kBlank + expected + kBlank + msg(2600) + kTwoLines + msg(2096);
        question.title = msg(2846);
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNo;
        question.defaultButton = 2;
        if (prompts().message(question) != MessageAnswer::Yes)
            return;
        FileRequest request;
        request.title = msg(2966);
        request.folder = estimateDialogFolder();
        request.filter = msg(2870);
        const std::optional<QString> chosen = prompts().openFileName(request);
        if (!chosen || chosen->isEmpty())
            return;
        source = *chosen;
    }
    // The estimate can be picked in the file dialog; it cannot serve as its own copy.
    if (samePathText(source, file)) {
        showMessage(msg(4162), MessageIcon::Exclamation);
        return;
    }
    setWorking(true, msg(6395));
    // The label is called for each task while the transaction is open. Pending events are handled
    // there, and the hidden close button keeps the dialog from ending meanwhile.
    const int taken = TakeBackOwnerMinutes(m_estimate, owner, source, [this](const QString &label) {
        m_label->setText(label + kBlank + msg(6390));
        QCoreApplication::processEvents();
    });
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
        window->quotationView().refresh();
    setWorking(false);
    // A result of -1 has already been told to the user; 0 is reported as done like any other
    // count.
    if (taken >= 0)
        showMessage(msg(6382), MessageIcon::Information);
}

void registerSharingCommands()
{
    commandRegistry().add(QStringLiteral("ID_Partage"), [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || window->TheWhereAmI() != View::A)
            return;
        {
            // The inner block destroys the dialog before the focus goes back to the window.
            Sharing dialog(window->estimate(), window);
            dialog.exec();
        }
        window->estimate().GiveFocusTOActiveControl();
    });
}

} // namespace kz
