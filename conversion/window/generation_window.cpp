/*
 * Generates an estimate file from the current conversion sheet. GenerateEstimate checks the sheet
 * and asks how many lines a task takes, then opens ConvertForm, which starts its own work once it
 * is on screen. ConvertForm::run plans the tasks from the sheet, writes them to a database under a
 * working name, puts that file in place, and only then writes keys or marks back into the sheet.
 * Given an UpdateTarget, the same run works on a copy of an existing estimate, merges the old data
 * into it and replaces the estimate through replaceEstimate. m_written, empty until the file is in
 * place, tells success from failure.
 */
#include "generation_window.h"

#include "sheet_window.h"
#include "zip_window.h"

#include "conversion/core/conversion_sheet.h"

#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/estimate_lock.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::conversion {

namespace {

constexpr int kNotAConversionSheet = 1396;
constexpr int kNotAConversionSheetHint = 5381;
constexpr int kGenerateTitle = 5275;
constexpr int kAlreadyGenerated1 = 1346;
constexpr int kAlreadyGenerated2 = 5997;
constexpr int kAlreadyGenerated3 = 6809;
constexpr int kRowWord = 2528;
constexpr int kLinesCaption = 5585;
constexpr int kLinesLabel = 789;
// In the order of the LinesPerTask values: GenerateEstimate casts the index of the chosen button
// straight to that type.
constexpr int kLinesChoices[3] = {3662, 3663, 4941};
constexpr int kContinue = 188;
constexpr int kCancel = 143;
constexpr int kFormCaption = 1778;
constexpr int kNumberHeading = 7563;
constexpr int kDescriptionHeading = 4441;
constexpr int kUnitHeading = 6605;
constexpr int kQuantityHeading = 5558;
constexpr int kInterrupt = 431;
constexpr int kInterrupting = 2029;
constexpr int kEstimateFilter = 2867;
constexpr int kSaveTitle = 5056;
constexpr int kTheFile = 4121;
constexpr int kExistsDev = 575;
constexpr int kExistsDvz = 577;
constexpr int kReplaceIt = 6076;
constexpr int kExistsTitle = 2845;
constexpr int kCreating = 1859;
constexpr int kCreated = 5191;
constexpr int kWritingLines = 1857;
constexpr int kLockQuestion = 6799;
constexpr int kLockTitle = 3628;
constexpr int kTheEstimate = 4078;
constexpr int kWasCreated = 775;
constexpr int kKeysWritten = 6951;
constexpr int kOpenIt = 1119;
constexpr int kDoneTitle = 1865;
constexpr int kNotWritten = 9851;
constexpr int kEstimateInUse = 9852;
constexpr int kNotPutInPlace = 9853;
constexpr int kDetailsLeftOver = 1381;
constexpr int kBeforeUpdate = 9855;
constexpr int kWasUpdated = 779;
constexpr int kSafetyCopy = 6724;
constexpr int kUpdateDoneTitle = 4694;
constexpr int kNotReplaced1 = 3415;
constexpr int kNotReplaced2 = 6670;

const QString kDev = QStringLiteral(".DEV");
const QString kDvz = QStringLiteral(".DVZ");

// The Qt filter of a message such as "Devis (*.dvz *.DVZ *.dev *.DEV)".
QString estimateFilter()
{
    return msg(kEstimateFilter);
}

} // namespace

HowManyLines::HowManyLines(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HowManyLines"));
    setWindowTitle(msg(kLinesCaption));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(msg(kLinesLabel), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    for (int n = 0; n < 3; ++n) {
        m_options[n] = new QRadioButton(msg(kLinesChoices[n]), this);
        m_options[n]->setObjectName(QStringLiteral("Option1_%1").arg(n));
        layout->addWidget(m_options[n]);
    }
    m_options[0]->setChecked(true);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(kContinue), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    buttons->addButton(msg(kCancel).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Command2"));
    layout->addWidget(buttons);
    // m_choice is set only when the user continues. After a cancel it keeps its starting value,
    // and GenerateEstimate gives up on a negative one.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        for (int n = 0; n < 3; ++n)
            if (m_options[n]->isChecked())
                m_choice = n;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// `update` is null for a new estimate. Otherwise the form keeps the pointer and reads it
// throughout run(), so the target must outlive the form.
ConvertForm::ConvertForm(SheetWindow &sheetWindow, LinesPerTask lines, QWidget *parent, const UpdateTarget *update)
    : QDialog(parent), m_sheetWindow(sheetWindow), m_lines(lines), m_update(update)
{
    setObjectName(QStringLiteral("ConvertForm"));
    setWindowTitle(msg(kFormCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_shownBook = std::make_unique<sheet::Workbook>();
    const int headings[] = {kNumberHeading, kDescriptionHeading, kUnitHeading, kQuantityHeading};
    // Row 1 holds the four headings. The sheet's columns count from 1 and the array from 0, hence
    // the shift: column 4 takes headings[3], the quantity.
    for (int column = 1; column <= 4; ++column)
        m_shownBook->setText(1, 1, column, msg(headings[column - 1]).trimmed());
    m_shownBook->setColumnWidth(1, 1, 1, 8);
    m_shownBook->setColumnWidth(1, 2, 2, 40);
    m_shownBook->setColumnWidth(1, 3, 4, 8);
    m_shownBook->changeFormat(1, {3, 2, 40, 2}, [](sheet::CellFormat &f) { f.wrapText = true; });
    // The rows of the text take the height of what they show.
    m_shownBook->setRowsAutoHeight(1, 3, 40, true);
    m_shown = new sheet::SheetView(this);
    m_shown->setObjectName(QStringLiteral("F1Book1_0"));
    m_shown->setWorkbook(m_shownBook.get());
    m_shown->setMinimumSize(8445 / 15, 160);
    m_shown->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_shown, 1);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setMinimumWidth(420);
    m_label->setAutoFillBackground(true);
    m_label->setStyleSheet(QStringLiteral("background: white; padding: 12px;"));
    layout->addWidget(m_label);
    m_cancel = new QPushButton(msg(kInterrupt).remove(QLatin1Char('&')), this);
    m_cancel->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    // A click only raises the flag, which planTasks polls through settings.cancelled; the writing
    // steps after planning are not given it. Disabling the button shows that the click was taken
    // and prevents a second one.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setText(msg(kInterrupting).remove(QLatin1Char('&')));
        m_cancel->setEnabled(false);
    });
}

// Left to Qt, the child grid would be deleted by the QWidget base destructor, which runs after the
// members, m_shownBook included, are gone. Deleting it here also takes it off the form's list of
// children, so it is not deleted twice.
ConvertForm::~ConvertForm()
{
    // The grid goes before the workbook it shows.
    delete m_shown;
}

void ConvertForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive more than one show event; the flag lets the generation start once.
    if (!m_started) {
        m_started = true;
        // The zero timer puts run() off until the event loop is turning, so the form is on screen
        // first and done() closes an exec() that is really running.
        QTimer::singleShot(0, this, [this] {
            run();
            done(m_written.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
        });
    }
}

void ConvertForm::showBlock(const std::vector<BlockRow> &block)
{
    m_shownBook->clearRange(1, {3, 1, 10, 4}, sheet::ClearKind::Contents);
    int row = 3;
    for (const BlockRow &line : block) {
        m_shownBook->setText(1, row, 1, line.reference);
        m_shownBook->setText(1, row, 2, line.description);
        m_shownBook->setText(1, row, 3, line.unit);
        // A quantity of zero leaves its cell blank instead of showing 0.
        if (line.quantity != 0)
            m_shownBook->setNumber(1, row, 4, line.quantity);
        ++row;
    }
    // This only schedules a repaint; it appears when events are next processed, for instance by
    // say().
    m_shown->viewport()->update();
}

// Besides painting the label, processEvents delivers waiting clicks. This is how a click on the
// interrupt button gets through while run() keeps the thread busy.
void ConvertForm::say(const QString &text)
{
    m_label->setText(text);
    QCoreApplication::processEvents();
}

// Gives the path of the database to create, or nothing when the user backs out or the path is
// refused. The typed extension doesn't matter: "House.dvz", "House.dev" and "House" all give
// "House.DEV".
std::optional<QString> ConvertForm::chooseTarget()
{
    const sheet::Workbook &book = m_sheetWindow.book();
    const QString previous = book.text(m_sheetWindow.currentSheet(), 1, kKeyColumn).trimmed();
    FileRequest request;
    request.title = msg(kSaveTitle);
    request.folder = FolderOfPath(previous);
    request.fileName = FileNameOfPath(previous);
    request.filter = estimateFilter();
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return std::nullopt;
    QString base = chosen->trimmed();
    if (base.endsWith(kDev, Qt::CaseInsensitive) || base.endsWith(kDvz, Qt::CaseInsensitive))
        base.chop(4);
    // Both extensions are looked for, since an estimate of this name may exist as a database or as
    // an archive, and run() removes the old files before it puts the new one in place.
    if (QFileInfo::exists(base + kDev) || QFileInfo::exists(base + kDvz)) {
        const QString question = msg(kTheFile) + QLatin1Char(' ') + base + msg(kExistsDev) + QLatin1Char(' ')
                                 + msg(kExistsDvz) + QStringLiteral("\r\n\r\n") + msg(kReplaceIt);
        if (showMessage(question, MessageIcon::Exclamation, msg(kExistsTitle), MessageButtons::YesNo, 2)
            != MessageAnswer::Yes)
            return std::nullopt;
        // An estimate open in the main program is never replaced under it.
        for (const QString &existing : {base + kDev, base + kDvz})
            if (QFileInfo::exists(existing) && estimateFileIsLocked(existing)) {
                showMessage(msg(kEstimateInUse).arg(existing), MessageIcon::Exclamation, QString());
                return std::nullopt;
            }
    }
    QString path = base + kDev;
    // A name typed with .TMP keeps it as its real extension: "House.TMP" has become
    // "House.TMP.DEV" and goes back to "House.TMP". The size test asks for at least one character
    // before the two extensions.
    if (path.size() > 8 && path.endsWith(QStringLiteral(".TMP.DEV"), Qt::CaseInsensitive))
        path.chop(4);
    if (!CheckFolderValidity(path, kDev))
        return std::nullopt;
    return path;
}

void ConvertForm::run()
{
    // An update asks for no file name: it writes to the work copy its caller prepared.
    const std::optional<QString> target = m_update ? std::optional<QString>(m_update->workCopy) : chooseTarget();
    if (!target)
        return;
    const QString path = *target;
    say(msg(kCreating));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    GenerationSettings settings;
    settings.linesPerTask = m_lines;
    settings.progress = [this](const QString &text) { say(text); };
    settings.showingBlock = [this](const std::vector<BlockRow> &block) { showBlock(block); };
    settings.cancelled = [this] { return m_cancelled; };
    if (m_update) {
        settings.update = true;
        settings.largestRowKey = m_update->largestRowKey;
    }
    sheet::Workbook &book = m_sheetWindow.book();
    const int sheetNumber = m_sheetWindow.currentSheet();
    settings.minuteSheet = isMinuteSheet(book, sheetNumber);
    const GenerationOutcome plan = planTasks(book, sheetNumber, settings);
    QApplication::restoreOverrideCursor();
    // A refusal is explained to the user. Any other status that is not Done, such as an
    // interruption, ends here without a message, with no file created and no key written.
    if (plan.status == GenerationOutcome::Refused)
        showMessage(plan.message, MessageIcon::Critical, QStringLiteral(" "));
    if (plan.status != GenerationOutcome::Done)
        return;

    // Written beside the target under a temporary name, put in place at the end
    // (an update works on its private copy).
    const QString temporary = m_update ? path : path + QStringLiteral(".partial");
    // `plan` is const, so the writing steps get a copy they may change. An update later writes its
    // keys from this copy, as it stands after the merge.
    std::vector<GeneratedTask> tasks = plan.tasks;
    // Clears what an interrupted run may have left under this name. In an update this path is the
    // work copy itself, which must stay.
    if (!m_update)
        QFile::remove(temporary);
    bool lockStructure = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (!m_update)
            CreateEstimateDatabase(temporary, true, false, false);
        say(msg(kCreated));
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(temporary, {.exclusive = true, .readOnly = false, .connect = {}});
        say(msg(kWritingLines));
        writeTasks(database, tasks, m_update != nullptr);
        // The merge comes after writeTasks because it works on the database and the tasks that
        // call leaves behind.
        if (m_update) {
            mergeOldEstimate(database, m_update->oldDatabase, tasks, m_update->old);
        }
        // The wait cursor comes off before the question. An exception can therefore arrive with
        // the cursor set or already restored, which is why the handler tests for it first.
        QApplication::restoreOverrideCursor();
        lockStructure = showMessage(msg(kLockQuestion), MessageIcon::Question, msg(kLockTitle),
                                    MessageButtons::YesNo, 1)
                        == MessageAnswer::Yes;
        setGeneratedOptions(database, lockStructure);
        // Closed before the file is renamed, copied or packed below, since Windows can refuse
        // these on a file that is still open.
        database.close();
    } catch (const std::exception &error) {
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // Unwinding has already destroyed the database object, which was declared inside the try
        // block. A failed update leaves its work copy to the caller, and the estimate itself has
        // not been touched yet.
        if (!m_update)
            QFile::remove(temporary);
        showMessage(msg(kNotWritten).arg(QString::fromUtf8(error.what())), MessageIcon::Critical, QStringLiteral(" "));
        return;
    }

    if (m_update) {
        // The sheet gets its keys only once the estimate has been replaced; after a failure it
        // still matches the old estimate. The path written to it is the estimate's, not that of
        // the work copy.
        if (!replaceEstimate(temporary))
            return;
        m_written = m_update->estimatePath;
        writeKeysAndPath(book, sheetNumber, tasks, m_written);
        m_sheetWindow.setModified(true);
        m_sheetWindow.SS().viewport()->update();
        return;
    }
    // The old files of that name go only now, the new estimate taking their place.
    const QString archive = path.left(path.size() - 4) + kDvz;
    bool placed = true;
    for (const QString &old : {archive, path})
        if (QFileInfo::exists(old) && !QFile::remove(old))
            placed = false;
    if (!placed || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        showMessage(msg(kNotPutInPlace).arg(path), MessageIcon::Critical, QStringLiteral(" "));
        return;
    }
    // Set only after the rename has succeeded. Earlier returns leave it empty, and showEvent then
    // closes the form as rejected.
    m_written = path;

    // A minute sheet gets marks in place of keys and a path, using the rows that planning could
    // attach to no task.
    if (settings.minuteSheet)
        markMinuteSheet(book, sheetNumber, plan.unattachedRows);
    else
        writeKeysAndPath(book, sheetNumber, plan.tasks, path);
    m_sheetWindow.setModified(true);
    m_sheetWindow.SS().setSelection({1, kKeyColumn, 1, kKeyColumn});
    m_sheetWindow.SS().viewport()->update();
    // Rows left over do not undo anything: the estimate is in place and its path is still
    // returned. This message simply takes the place of the usual closing one.
    if (!plan.unattachedRows.empty()) {
        showMessage(msg(kDetailsLeftOver), MessageIcon::Information, QString());
        return;
    }
    showMessage(msg(kTheEstimate) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(kWasCreated)
                    + QStringLiteral("\r\r") + msg(kKeysWritten) + QStringLiteral("\r\r") + msg(kOpenIt),
                MessageIcon::Information, msg(kDoneTitle));
}

// Puts the finished work copy in the place of the estimate, after saving the old one under a dated
// name beside it. The result is shown to the user here, so run() only has to stop on false.
bool ConvertForm::replaceEstimate(const QString &written)
{
    const QString estimate = m_update->estimatePath;
    // The last four characters, the extension, are cut off and added again after the date, so the
    // safety copy opens like the original. The time is written with dots because Windows file
    // names cannot contain colons.
    const QString safety = estimate.left(estimate.size() - 4) + QLatin1Char(' ') + msg(kBeforeUpdate) + QLatin1Char(' ')
                           + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy-hh.mm.ss"))
                           + estimate.right(4);
    // QFile::copy never overwrites, so a name already taken counts as a failure. Without a safety
    // copy the estimate is left alone.
    bool done = QFile::copy(estimate, safety);
    if (done) {
        if (estimate.endsWith(kDvz, Qt::CaseInsensitive)) {
            // Packed back into its archive, which is replaced only by a tested new one.
            done = runZipJob(ZipJob::Pack, written, estimate,
                             [&] { return ZipOrUnzipEstimate(written, estimate, ArchiveMode::ZipCurrentFile); }, this);
        } else {
            const QString beside = estimate + QStringLiteral(".partial");
            QFile::remove(beside);
            // Each step runs only if the one before succeeded, so the estimate is removed only
            // when the complete new file lies beside it. The removal has to come first because
            // QFile::rename does not replace an existing file.
            done = QFile::copy(written, beside) && QFile::remove(estimate) && QFile::rename(beside, estimate);
            // After a successful rename nothing is left under this name; otherwise this removes
            // the unused copy.
            QFile::remove(beside);
        }
    }
    if (!done) {
        showMessage(msg(kNotReplaced1) + QStringLiteral("\r\r") + msg(kNotReplaced2), MessageIcon::Critical, QString());
        return false;
    }
    showMessage(msg(kTheEstimate) + QLatin1Char(' ') + estimate + QLatin1Char(' ') + msg(kWasUpdated) + QStringLiteral("\r\r")
                    + msg(kSafetyCopy) + QLatin1Char(' ') + safety + QStringLiteral("\r\r") + msg(kOpenIt),
                MessageIcon::Information, msg(kUpdateDoneTitle));
    return true;
}

// The test is on the first cell, which must hold the identity text, in capitals or not. On false
// the user has already been told, so callers just return.
bool isConversionSheetOrSay(SheetWindow &window)
{
    if (window.book().text(window.currentSheet(), 1, 1).compare(msg(text::Identity), Qt::CaseInsensitive) == 0)
        return true;
    showMessage(msg(kNotAConversionSheet) + QStringLiteral("\r\n\r\n") + msg(kNotAConversionSheetHint),
                MessageIcon::Critical, msg(kGenerateTitle));
    return false;
}

// Returns the path of the new estimate, or an empty string if the user gave up or a step failed.
// All checks on the sheet come before the first dialog that prepares the generation.
QString GenerateEstimate(SheetWindow &window, QWidget *parent)
{
    const sheet::Workbook &book = window.book();
    const int sheetNumber = window.currentSheet();
    if (!isConversionSheetOrSay(window))
        return {};
    const bool minute = isMinuteSheet(book, sheetNumber);
    // A path in row 1 of the key column means that the sheet already belongs to an estimate, so
    // the user must agree to generate again. Minute sheets skip this, as run() writes them no
    // path.
    if (!minute && !book.text(sheetNumber, 1, kKeyColumn).trimmed().isEmpty()) {
        const QString question = msg(kAlreadyGenerated1) + QStringLiteral("\r\n\r\n") + msg(kAlreadyGenerated2)
                                 + QStringLiteral("\r\n\r\n") + msg(kAlreadyGenerated3);
        if (showMessage(question, MessageIcon::Question, QString(), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return {};
    }
    // The outline is checked before anything is planned, and the message names the row at fault so
    // the user can find it.
    if (const std::optional<OutlineFault> fault = checkOutline(book, sheetNumber, minute)) {
        showMessage(msg(kRowWord) + QLatin1Char(' ') + QString::number(fault->row) + QStringLiteral("\r\n\r\n")
                        + msg(fault->message),
                    MessageIcon::Critical, QStringLiteral(" "));
        return {};
    }
    // A minute sheet takes each task's row alone, without asking.
    int choice = int(LinesPerTask::OneRow);
    if (!minute) {
        HowManyLines question(parent);
        // The result of exec() is not needed: the choice stays negative unless the user continued.
        question.exec();
        choice = question.choice();
    }
    if (choice < 0)
        return {};
    ConvertForm form(window, LinesPerTask(choice), parent);
    form.exec();
    return form.writtenPath();
}

} // namespace kz::conversion
