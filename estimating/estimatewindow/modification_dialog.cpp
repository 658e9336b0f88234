/*
 * Lets the user compose a written request, has it compiled, and runs it over an estimate's lines,
 * into a new database, or over the price databases named in the target box. The request text goes
 * through CompileRequest: a refusal sends the user back to the text, and an accepted request swaps
 * the composing panel for a progress panel. The dialog passes itself to the runners as their
 * progress receiver, and handling events inside those progress calls is what lets a click on the
 * stop button set its flag in mid-run. A finished run waits in a nested event loop until the user
 * closes the panel. The free functions create the dialog; those working on an estimate also settle
 * the undo point or transaction around it.
 */
#include "modification_dialog.h"

#include "estimate_update_command.h"

#include "common/error_text.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/system_services.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/view.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "common/pricedb/windows/new_database_dialog.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/recalc/task_path_text.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// The level of a task code: its leading two-character pairs above "00".
int codeLevel(const QString &code)
{
    // Pairs are read as hexadecimal, so "01020000" gives 2 and "0A1" gives 1, the odd last
    // character being ignored. The count stops at 8 pairs.
    int level = 0;
    for (int pair = 0; pair + 1 < code.size() && level < 8; pair += 2) {
        bool ok = false;
        // A pair that is not hexadecimal ends the count just as "00" does, so later pairs do not
        // matter.
        if (code.mid(pair, 2).toInt(&ok, 16) <= 0 || !ok)
            break;
        ++level;
    }
    return level;
}

// The captions of the 21 clause counters, in counter order.
constexpr int kCounterCaptions[21] = {5851, 5852, 5832, 5836, 5835, 5834, 5833, 5837, 5843, 5849, 5848,
                                      5847, 5846, 5850, 5838, 5839, 5844, 5842, 5841, 5840, 5845};

// The file dialog of the request files, titled with message `title`,
// offering the folder and name of the request file last used.
FileRequest requestFileDialog(int title, const QString &lastFile)
{
    FileRequest request;
    request.title = msg(title);
    request.filter = msg(2887) + QStringLiteral(" (*.REQ *.req)");
    // With no file used yet, the dialog starts in SecondPath with an empty name.
    request.folder = lastFile.isEmpty() ? SecondPath : FolderOfPath(lastFile);
    request.fileName = lastFile.isEmpty() ? QString() : FileNameOfPath(lastFile);
    return request;
}

// The file name part of a path shown under the request box.
QString shownFileName(const QString &path)
{
    return FileNameOfPath(path).trimmed().left(255);
}

} // namespace

/* The task picker */

Poste2::Poste2(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    // The window is filled once, here; a task added to the estimate afterwards would not appear in
    // an open picker.
    setWindowTitle(msg(5344));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_outline = new QTreeWidget(this);
    m_outline->setHeaderHidden(true);
    layout->addWidget(m_outline);
    auto *buttons = new QHBoxLayout;
    auto *chooseButton = new QPushButton(msg(460), this);
    auto *cancel = new QPushButton(msg(143), this);
    chooseButton->setDefault(true);
    connect(chooseButton, &QPushButton::clicked, this, &Poste2::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the same slot as the button, so both store the code and text
    // before the dialog is accepted.
    connect(m_outline, &QTreeWidget::itemDoubleClicked, this, &Poste2::choose);
    buttons->addStretch();
    buttons->addWidget(chooseButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 440);

    // Every task, in the order of the screen, unfolded.
    QList<QTreeWidgetItem *> parents;
    // A database error in mid-reading is shown, but the rows read before it stay in the tree and
    // can still be chosen.
    try {
        // Tasks placed at position 20000 or beyond are left out. The order matters, because
        // nesting is worked out from the rows that came before.
        db::Recordset tasks = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRLabel, WPRThirdLines FROM WordProc WHERE WPRPosOnScreen < 20000 "
                           "ORDER BY WPRPosOnScreen, WPRIndex"),
            {}, db::RecordsetType::Snapshot);
        for (; !tasks.eof(); tasks.moveNext()) {
            QString third = tasks.value(2).toString();
            // The bracket is written even when the third lines are null, giving "Label [ ]".
            // openRequest relies on "[" to find where the path text ends in a stored target.
            const QString text = tasks.value(1).toString() + QStringLiteral(" [")
                                 + (tasks.value(2).isNull() ? QString() : CutTextToWidth(third, 60))
                                 + QStringLiteral(" ]");
            const QString code = tasks.value(0).toString();
            const int level = codeLevel(code);
            // The list holds the open branch, from the outermost task to the last one added. For
            // levels 1, 2, 3, 2 the fourth row removes the entries of level 3 and 2 and hangs
            // under the level 1 task. An emptied list makes a top-level row.
            while (!parents.isEmpty() && parents.last()->data(0, Qt::UserRole + 1).toInt() >= level)
                parents.removeLast();
            auto *item = parents.isEmpty() ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(parents.last());
            item->setText(0, text);
            item->setData(0, Qt::UserRole, code);
            // The level is kept beside the code because the loop above reads it back from the item
            // to decide what to close.
            item->setData(0, Qt::UserRole + 1, level);
            parents << item;
        }
    } catch (const db::Error &error) {
        showMessage(engineErrorText(error.number()), MessageIcon::Critical);
    }
    m_outline->expandAll();
    if (m_outline->topLevelItemCount() > 0)
        m_outline->setCurrentItem(m_outline->topLevelItem(0));
}

void Poste2::choose()
{
    // Without a current row, as in an empty tree, the button acts as a cancel and m_code is not
    // touched.
    QTreeWidgetItem *item = m_outline->currentItem();
    if (!item)
        return reject();
    m_code = item->data(0, Qt::UserRole).toString();
    // Just the first top-level row counts as the root; other top-level rows are captioned by
    // whether they have children.
    const bool root = !item->parent() && m_outline->indexOfTopLevelItem(item) == 0;
    // The text ends with one of three words: 655 for the root, 612 for a task with children, 668
    // for a task without. ModifAutomatique builds its initial target with the same 668.
    m_text = item->text(0) + QLatin1Char(' ') + msg(root ? 655 : item->childCount() > 0 ? 612 : 668);
    accept();
}

/* The request dialog */

ModifAuto::ModifAuto(EstimateContext &estimate, const QString &request, const QString &targetCode,
                     const QString &targetText, QWidget *parent)
    : QDialog(parent), m_estimate(&estimate), m_targetCode(targetCode),
      m_fields(minuteRequestFields(minuteGridState(estimate)))
{
    // Both constructors leave the widgets to build, which reads m_fields to fill the field list;
    // the initialiser list must therefore have set it already.
    build(request, targetText);
}

namespace {
// The currency field of the last database run: whether it kept codes.
bool CurrencyAsText = false;
// Kept for the life of the program, so that a dialog opened later over databases still offers the
// last file. Runs on an estimate keep theirs in the estimate's own state instead.
QString DatabaseRequestFile;
} // namespace

// The field list is fixed when the dialog is made, from what the last database run found about
// currencies. A run that changes CurrencyAsText therefore affects the next dialog, not this one.
ModifAuto::ModifAuto(const QString &browserDatabase, bool priceRestricted, QWidget *parent)
    : QDialog(parent), m_databaseMode(true), m_priceRestricted(priceRestricted), m_browserDatabase(browserDatabase),
      m_fields(articleRequestFields(CurrencyAsText))
{
    // The name is followed by " ; " because the target box holds a list of databases in this mode,
    // and runOverDatabases splits it there.
    build({}, ProperCase(FileNameOfPath(browserDatabase)) + QStringLiteral(" ; "));
}

// Order matters inside: the buttons are created first because both rows of the composing panel
// place them, and the signals are connected last, when every widget exists.
void ModifAuto::build(const QString &request, const QString &targetText)
{
    setWindowTitle(msg(4736));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    // The position in this table is the button's index throughout the class. The 0 keeps slot 4
    // occupied by a hidden button without caption, so that the indexes after it do not shift.
    const int captions[9] = {368, 1299, 1294, 462, 0, 2264, 171, 236, 143};
    for (int index = 0; index < 9; ++index) {
        m_buttons[size_t(index)] = new QPushButton(captions[index] ? msg(captions[index]) : QString(), this);
        m_buttons[size_t(index)]->setVisible(captions[index] != 0);
        // Otherwise QDialog could press one of these buttons when Enter is typed elsewhere in the
        // window.
        m_buttons[size_t(index)]->setAutoDefault(false);
    }

    // The composing panel.
    m_composing = new QWidget(this);
    auto *composing = new QVBoxLayout(m_composing);
    composing->setContentsMargins(0, 0, 0, 0);
    auto *targetRow = new QHBoxLayout;
    // Read only because the text is parsed later and, for an estimate, must stay in step with
    // m_targetCode; it changes through the pickers or an opened file.
    m_target = new QLineEdit(targetText, m_composing);
    m_target->setReadOnly(true);
    targetRow->addWidget(m_buttons[0]);
    targetRow->addWidget(m_target, 1);
    composing->addLayout(targetRow);
    composing->addWidget(new QLabel(msg(4985), m_composing));
    // An empty request starts from message 5980, so the box is not blank unless that message is.
    m_request = new QPlainTextEdit(request.isEmpty() ? msg(5980) : request, m_composing);
    m_request->installEventFilter(this);
    m_target->installEventFilter(this);
    composing->addWidget(m_request, 1);
    // The middle entry is left empty because list 1 takes its words from m_fields. The order 0, 1,
    // 2 matches buttons 1, 2 and 3, which pass these numbers to showList.
    const QStringList words[3] = {requestConditionWords(), {}, requestVerbs()};
    auto *listsRow = new QHBoxLayout;
    for (int list = 0; list < 3; ++list) {
        m_lists[size_t(list)] = new QListWidget(m_composing);
        QListWidget *widget = m_lists[size_t(list)];
        if (list == 1) {
            for (const RequestField &field : m_fields)
                widget->addItem(field.word);
        } else {
            widget->addItems(words[list]);
        }
        widget->hide();
        widget->installEventFilter(this);
        connect(widget, &QListWidget::itemClicked, this, &ModifAuto::pick);
        listsRow->addWidget(widget);
    }
    composing->addLayout(listsRow);
    m_fileLabel = new QLabel(msg(5899), m_composing);
    composing->addWidget(m_fileLabel);
    auto *operators = new QHBoxLayout;
    const QStringList operatorCaptions = requestOperatorCaptions(), operatorTexts = requestOperatorTexts();
    for (int index = 0; index < 6; ++index) {
        m_operators[size_t(index)] = new QPushButton(operatorCaptions[index], m_composing);
        // The operator text is captured by value, since the local list it comes from is gone when
        // the button is clicked.
        connect(m_operators[size_t(index)], &QPushButton::clicked, this,
                [this, text = operatorTexts[index]] { insertText(text); });
        operators->addWidget(m_operators[size_t(index)]);
    }
    composing->addLayout(operators);
    auto *buttons = new QHBoxLayout;
    // The screen order differs from the index order: the run button, 5, comes just before the
    // cancel button, 8. Button 0 already sits beside the target, and 4 is placed nowhere.
    for (int index : {1, 2, 3, 6, 7, 5, 8})
        buttons->addWidget(m_buttons[size_t(index)]);
    composing->addLayout(buttons);
    layout->addWidget(m_composing);

    // The progress panel.
    m_running = new QWidget(this);
    auto *running = new QVBoxLayout(m_running);
    m_task = new QLabel(m_running);
    m_task->setObjectName(QStringLiteral("CommonTask"));
    running->addWidget(new QLabel(msg(5355), m_running));
    running->addWidget(m_task);
    auto *countRow = new QHBoxLayout;
    m_state = new QLabel(msg(2353), m_running);
    m_examined = new QLabel(QStringLiteral("0"), m_running);
    countRow->addWidget(m_state);
    countRow->addWidget(m_examined);
    running->addLayout(countRow);
    auto *frames = new QHBoxLayout;
    QGroupBox *frame[2] = {new QGroupBox(msg(5016), m_running), new QGroupBox(msg(5017), m_running)};
    QGridLayout *grids[2] = {new QGridLayout(frame[0]), new QGridLayout(frame[1])};
    // The first 11 counters fill the left frame and the other 10 the right one; counter 11, for
    // instance, lands in row 0 on the right. Clause numbers start at 1, so this is the counter of
    // clause 12.
    for (int counter = 0; counter < 21; ++counter) {
        QGridLayout *grid = grids[counter < 11 ? 0 : 1];
        const int row = counter < 11 ? counter : counter - 11;
        grid->addWidget(new QLabel(msg(kCounterCaptions[counter]), m_running), row, 0);
        m_counters[size_t(counter)] = new QLabel(QStringLiteral("0"), m_running);
        grid->addWidget(m_counters[size_t(counter)], row, 1);
    }
    frames->addWidget(frame[0]);
    frames->addWidget(frame[1]);
    running->addLayout(frames);
    m_stop = new QPushButton(msg(432), m_running);
    running->addWidget(m_stop);
    m_running->hide();
    layout->addWidget(m_running);

    connect(m_buttons[0], &QPushButton::clicked, this, &ModifAuto::chooseTarget);
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { showList(0); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { showList(1); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { showList(2); });
    connect(m_buttons[5], &QPushButton::clicked, this, &ModifAuto::run);
    connect(m_buttons[6], &QPushButton::clicked, this, &ModifAuto::openRequest);
    connect(m_buttons[7], &QPushButton::clicked, this, &ModifAuto::saveRequest);
    connect(m_buttons[8], &QPushButton::clicked, this, &ModifAuto::reject);
    // One button has two roles, told apart by its caption. While it shows message 432 a click asks
    // the run to stop; once finishRunPanel has set 415, the click also ends the waiting loop
    // there.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_running_ && m_stop->text() == msg(415))
            m_closeRequested = true;
        m_stopRequested = true;
    });

    // The caret before the request's last character.
    QTextCursor caret = m_request->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::Left);
    m_request->setTextCursor(caret);
    m_request->setFocus();
    resize(640, 480);
}

void ModifAuto::showList(int list)
{
    // Everything that could change the request or start a run is disabled while a list is open;
    // hideLists must follow to enable it again.
    for (QPushButton *button : m_buttons)
        button->setEnabled(false);
    for (QPushButton *button : m_operators)
        button->setEnabled(false);
    m_lists[size_t(list)]->show();
    m_lists[size_t(list)]->setFocus();
    // A first opening selects row 0 so that Enter has an entry to pick. Later openings keep the
    // row used last.
    if (m_lists[size_t(list)]->currentRow() < 0)
        m_lists[size_t(list)]->setCurrentRow(0);
}

void ModifAuto::hideLists()
{
    // This is the one way out of an open list, whether an entry was picked or the list was given
    // up, so the buttons cannot stay disabled.
    for (QPushButton *button : m_buttons)
        button->setEnabled(true);
    for (QPushButton *button : m_operators)
        button->setEnabled(true);
    for (QListWidget *list : m_lists)
        list->hide();
    m_request->setFocus();
}

void ModifAuto::pick(QListWidgetItem *item)
{
    const QString text = item->text();
    // The lists are hidden first so that the buttons are enabled again before the word goes in and
    // before any message box opens.
    hideLists();
    insertText(text);
    // A field whose word contains message 5490 brings an explanatory note, shown after the word is
    // already in the request. The test on the list keeps condition words and verbs from raising
    // it.
    if (item->listWidget() == m_lists[1] && text.contains(msg(5490)))
        showMessage(msg(5993) + QLatin1Char('\n') + msg(5394) + QStringLiteral("\n\n") + msg(1448),
                    MessageIcon::Information, msg(1100));
}

void ModifAuto::insertText(const QString &text)
{
    // The text goes in at the caret and replaces a selection, including the one run leaves on a
    // refused part of the request.
    m_request->insertPlainText(text);
    m_request->setFocus();
}

bool ModifAuto::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a list picks its entry (and goes no further: no button of
    // the dialog takes it).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *list = qobject_cast<QListWidget *>(watched);
        if (list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // An empty list has no current entry; the key is swallowed all the same, and the list
            // stays open.
            if (list->currentItem())
                pick(list->currentItem());
            return true;
        }
    }
    // Esc or a right click gives the lists up.
    const bool listShown = std::any_of(m_lists.begin(), m_lists.end(), [](QListWidget *l) { return l->isVisible(); });
    // With no list open, Esc passes on to the normal handling of the dialog. With one open, it is
    // consumed here and closes the list, not the window.
    if (listShown) {
        const bool escape = event->type() == QEvent::KeyPress
                            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        const bool rightClick = event->type() == QEvent::MouseButtonPress
                                && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
        if (escape || rightClick) {
            hideLists();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ModifAuto::chooseTarget()
{
    if (m_databaseMode) {
        GetMultiBases picker(this);
        // The answer replaces the whole target text; cancelling, or accepting with nothing
        // selected, keeps the former one.
        if (picker.exec() == QDialog::Accepted && !picker.answer().isEmpty())
            m_target->setText(picker.answer());
        m_request->setFocus();
        return;
    }
    Poste2 picker(*m_estimate, this);
    if (picker.exec() != QDialog::Accepted || picker.chosenCode().isEmpty())
        return;
    // Code and text are changed together, and not at all on a cancel: the run uses the code, while
    // the compiler and the user see the text.
    m_targetCode = picker.chosenCode();
    m_target->setText(picker.chosenText());
    m_request->setFocus();
}

void ModifAuto::saveRequest()
{
    // This is a reference into the estimate's state or the file-level variable, so assigning to it
    // below is what remembers the path.
    QString &shared = sharedRequestFile();
    std::optional<QString> path = prompts().saveFileName(requestFileDialog(2402, shared));
    if (!path || path->isEmpty())
        return;
    if (!path->contains(QLatin1Char('.')))
        *path += QStringLiteral(".REQ");
    QString folder = FolderOfPath(*path);
    if (!CheckFolderValidity(folder, QStringLiteral("REQ")))
        return;
    // The path is remembered before writing, so a failed write still offers this name next time.
    // The label below changes after a successful write.
    shared = *path;
    // Target text and code are stored together, because openRequest needs both to check that the
    // task is still the same one.
    if (!writeRequestFile(*path, {m_target->text(), m_request->toPlainText(), m_targetCode})) {
        showMessage(msg(4156) + QLatin1Char('\r') + msg(2235), MessageIcon::Exclamation);
        return;
    }
    m_fileLabel->setText(shownFileName(*path));
}

void ModifAuto::openRequest()
{
    QString &shared = sharedRequestFile();
    const std::optional<QString> path = prompts().openFileName(requestFileDialog(1509, shared));
    if (!path || path->isEmpty())
        return;
    // Remembered even when the reading below fails, so the next dialog starts from this file.
    shared = *path;
    const std::optional<RequestFile> file = readRequestFile(*path);
    if (!file) {
        showMessage(msg(4167), MessageIcon::Exclamation);
        return;
    }
    // The request is taken over before the target is checked; a target that no longer fits costs
    // the user the target, not the text.
    m_request->setPlainText(file->request);
    m_fileLabel->setText(shownFileName(*path));
    if (m_databaseMode) {
        // Over databases the stored target is not used: the browser's database is.
        m_target->setText(ProperCase(FileNameOfPath(m_browserDatabase)) + QStringLiteral(" ; "));
        return;
    }
    m_target->setText(file->target);
    m_targetCode = file->targetCode;
    // The target must still name the same task.
    bool same = false;
    // A database error leaves `same` false, so a task that cannot be checked is treated like one
    // that has changed.
    try {
        db::Recordset task = m_estimate->WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRIndex >= ? ORDER BY WPRIndex "
                           "LIMIT 1"),
            {m_targetCode}, db::RecordsetType::Snapshot);
        // The query returns the first code at or after the wanted one. If the task is gone, that
        // row is its successor, hence the test for equality.
        if (!task.eof() && task.value(0).toString() == m_targetCode) {
            // What follows "[" is display text, not part of the path. "Walls [brick ] x" is
            // compared as "Walls", the spaces at both ends being trimmed.
            const QString targetText = file->target.contains(QLatin1Char('['))
                                           ? file->target.left(int(file->target.indexOf(QLatin1Char('['))))
                                           : file->target;
            same = GetTaskPathText(*m_estimate, task.value(1).toInt()).trimmed() == targetText.trimmed();
        }
    } catch (const db::Error &) {
    }
    // Both halves are cleared, so a run cannot go to a task the box no longer names.
    if (!same) {
        showMessage(msg(3923) + QLatin1Char('\r') + msg(5710), MessageIcon::Exclamation);
        m_targetCode.clear();
        m_target->clear();
    }
}

// The progress panel in place of the composing one, its counters at 0.
void ModifAuto::startRunPanel()
{
    showRunPanel(true);
    // The caption must go back to 432, since after an earlier run it still says 415 and a click
    // would count as closing.
    m_stop->setText(msg(432));
    m_state->setText(msg(2353));
    m_examined->setText(QStringLiteral("0"));
    for (QLabel *counter : m_counters)
        counter->setText(QStringLiteral("0"));
}

// The run's end on the panel; the counters stay until the user closes it.
void ModifAuto::finishRunPanel(bool stopped)
{
    m_state->setText(msg(stopped ? 5043 : 6292));
    // The caption has to change before the loop below, because the button sets m_closeRequested
    // only while it shows 415.
    m_stop->setText(msg(415));
    m_stop->setFocus();
    // The loop sleeps between events and ends on that flag alone. reject and closeEvent refuse
    // while m_running_ is set, so the dialog cannot be closed from under it.
    while (!m_closeRequested)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    showRunPanel(false);
    m_request->setFocus();
}

void ModifAuto::showRunPanel(bool shown)
{
    // m_running_ is the state flag, m_running the panel widget. The flag is what reject,
    // closeEvent and the stop button test, so it has to cover the final wait as well as the run.
    m_running_ = shown;
    m_composing->setVisible(!shown);
    m_running->setVisible(shown);
    m_target->setEnabled(!shown);
    m_buttons[0]->setEnabled(!shown);
}

void ModifAuto::run()
{
    // Set before compiling, so a refused or declined request also counts when ModifAutomatique
    // chooses how to finish.
    m_requestHasRun = true;
    // Database mode is tested first; selection mode matters just for a dialog opened on an
    // estimate.
    const RequestRunMode mode = m_databaseMode    ? RequestRunMode::Articles
                                : m_selectionMode ? RequestRunMode::Selection
                                                  : RequestRunMode::Lines;
    // Handed to the compiler, which can ask this question while it works. A refusal marked as
    // declined returns below without a further message.
    const auto confirmWholeUpdate = [] {
        return showMessage(msg(1110) + QStringLiteral("\n\n") + msg(2667), MessageIcon::Question, QString(),
                           MessageButtons::YesNo, 2)
               == MessageAnswer::Yes;
    };
    const CompileResult compiled =
        CompileRequest(m_request->toPlainText(), m_target->text(), m_fields, mode, confirmWholeUpdate);
    if (!compiled.request) {
        const RequestRefusal &refusal = compiled.refusal;
        if (refusal.declined)
            return;
        if (refusal.beepOnly) {
            QApplication::beep();
            m_request->setFocus();
            return;
        }
        showMessage(refusal.message, refusal.error ? MessageIcon::Critical : MessageIcon::Exclamation);
        // The missing part is the target, so the focus goes to the button that chooses one and the
        // caret in the request is left alone.
        if (refusal.noTarget) {
            m_buttons[0]->setFocus();
            return;
        }
        QTextCursor cursor = m_request->textCursor();
        if (refusal.caretAtEnd) {
            cursor.movePosition(QTextCursor::End);
        } else if (refusal.selectionStart >= 0) {
            // The anchor is set first and the position moved after it: a start of 12 and a length
            // of 4 select characters 12 to 15. A negative start leaves the caret where it was.
            cursor.setPosition(refusal.selectionStart);
            cursor.setPosition(refusal.selectionStart + refusal.selectionLength, QTextCursor::KeepAnchor);
        }
        m_request->setTextCursor(cursor);
        m_request->setFocus();
        return;
    }
    // Flags left from an earlier run must go: a leftover m_closeRequested would make
    // finishRunPanel return without waiting.
    m_stopRequested = m_closeRequested = false;
    // For databases this compilation serves as a check before anything starts; the text itself is
    // handed on again for each database.
    if (m_databaseMode) {
        runOverDatabases(*compiled.request);
        return;
    }
    // The lines are updated before the clauses look at them. A request holding nothing but this
    // verb ends here, without showing the progress panel.
    if (compiled.request->updateBefore) {
        updateLinesFromDatabases();
        if (compiled.request->clauses.isEmpty() && !compiled.request->updateAfter)
            return;
    }
    if (m_selectionMode) {
        runSelection(*compiled.request);
        return;
    }
    startRunPanel();
    ModificationRunResult result;
    // After an error `result` keeps its initial values, and the steps below still run, so the
    // panel is brought to its end and can be closed.
    try {
        result = RunModifRequest(*m_estimate, *compiled.request, m_targetCode, *this);
    } catch (const db::Error &error) {
        showMessage(msg(2512) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
    }
    if (m_estimate->view() == View::M)
        MinuteRecalcTask(*m_estimate, false, false);
    if (result.lockedLines)
        showMessage(msg(5065), MessageIcon::Information, msg(5147));
    // This comes before finishRunPanel, which blocks until the user closes the panel and would
    // otherwise hold the update back.
    if (compiled.request->updateAfter)
        updateLinesFromDatabases();
    m_examined->setText(QString::number(result.examined));
    finishRunPanel(result.stopped);
}

// The update verb: the estimate's lines updated from every undated price
// database, the count told and the lines missed listed.
void ModifAuto::updateLinesFromDatabases()
{
    UpdateEstimateFromDatabases(*m_estimate, this, EstimateUpdateCaller::ModificationRequest);
    QApplication::processEvents();
}

void ModifAuto::showTask(const QString &path)
{
    m_task->setText(path);
    // Besides repainting the label, this lets a click on the stop button through while the runner
    // is busy.
    QApplication::processEvents();
}

void ModifAuto::showExamined(int lines)
{
    m_examined->setText(QString::number(lines));
    QApplication::processEvents();
}

void ModifAuto::showClauseCount(int clause, int count)
{
    // Clauses are numbered from 1 to 21 and the array from 0, so clause 1 writes counter 0. A
    // number outside that range would index past the array. No events are handled here, so the
    // figure may appear with the next progress call.
    m_counters[size_t(clause - 1)]->setText(QString::number(count));
}

QString ModifAuto::resultText() const
{
    // After a run this is message 5043 if it was stopped and 6292 otherwise, as finishRunPanel
    // wrote it.
    return m_state->text();
}

QString ModifAuto::clauseCounter(int clause) const
{
    // Takes the same 1 to 21 numbering as showClauseCount and gives the figure as displayed.
    return m_counters[size_t(clause - 1)]->text();
}

void ModifAuto::reject()
{
    // Refused while the panel is up, because the runner still holds a reference to this dialog.
    if (m_running_) {
        QApplication::beep();
        return;
    }
    QDialog::reject();
}

void ModifAuto::closeEvent(QCloseEvent *event)
{
    if (m_running_) {
        QApplication::beep();
        // Without this the close would go ahead and hide the window in mid-run.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ModifAutomatique(EstimateContext &estimate, const QString &request, const QString &taskCode,
                      const QString &windowCaption)
{
    const bool outsideMinute = estimate.view() != View::M;
    // A true answer gives the command up before an undo point is opened or the dialog is built.
    if (outsideMinute && OfferSaveBeforeLongOperation(estimate))
        return;
    // In view M the edit command opened the undo point; elsewhere it opens
    // here, so that the undo tool of every view takes a run back.
    if (outsideMinute)
        OpenUndoPointInAnyView(estimate, msg(4737));
    // Without a task code the target box starts empty and the user has to choose a task. With one,
    // the caption gets the same ending as a childless task in the picker.
    ModifAuto dialog(estimate, request, taskCode,
                     taskCode.isEmpty() ? QString() : windowCaption + QLatin1Char(' ') + msg(668),
                     QApplication::activeWindow());
    dialog.exec();
    QApplication::processEvents();
    // Closing the dialog without pressing run leaves nothing to follow up. Outside view M, the
    // undo point opened above still has to be settled; in view M nothing is done here, as the edit
    // command opened it.
    if (dialog.requestHasRun())
        followModificationRun(estimate);
    else if (outsideMinute)
        CommitAndBeginTrans(estimate, true, QString());
}

GetMultiBases::GetMultiBases(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetMultiBases"));
    setWindowTitle(msg(4736));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    QStringList names;
    try {
        // The folder is the one runOverDatabases uses to turn the names back into locations, so
        // the two must stay the same.
        names = db::listDatabases(PathTable.value(PathIndex).trimmed(), {QStringLiteral("*.KZB")});
    } catch (const db::Error &) {
        // A folder that cannot be read lists nothing.
    }
    for (const QString &name : names)
        m_list->addItem(ProperCase(name));
    // One database is selected from the start, so accepting at once gives a usable answer whenever
    // the folder holds any.
    if (m_list->count() > 0)
        m_list->item(0)->setSelected(true);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(msg(340), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 420);
}

QString GetMultiBases::answer() const
{
    QString text;
    for (int n = 0; n < m_list->count(); ++n)
        if (m_list->item(n)->isSelected())
            text += m_list->item(n)->text() + QStringLiteral(" ; ");
    return text;
}

QString &ModifAuto::sharedRequestFile()
{
    // The estimate pointer decides: a dialog opened over databases has none and must not reach for
    // an estimate's state.
    return m_estimate ? modificationRequestState(*m_estimate).SharedREQFile : DatabaseRequestFile;
}

// The compiled request goes unused, because RunRequestOverDatabase takes the text itself for each
// database.
void ModifAuto::runOverDatabases(const CompiledRequest &)
{
    startRunPanel();
    QString user = CurrentUser.trimmed().isEmpty() ? GetCurrentUserName() : CurrentUser;
    // The name is brought to capitals and at most 25 characters: one of 30 loses its last 5, and a
    // shorter one loses the padding again in the trim.
    user = user.leftJustified(25).left(25).trimmed().toUpper();
    QStringList names;
    // "Walls ; Roofs ; " splits into "Walls", " Roofs" and " "; trimming gives the two names and
    // drops the last piece.
    for (const QString &piece : m_target->text().split(QStringLiteral(" ;")))
        if (!piece.trimmed().isEmpty())
            names << ProperCase(piece.trimmed());
    // What became of each database, told at the end when there were several.
    QStringList outcomes;
    bool stopAll = false, stopped = false;
    for (const QString &name : names) {
        // Databases left after a stop are still listed, with message 7029, so the summary accounts
        // for every name.
        if (stopAll) {
            outcomes << name + QStringLiteral(" : ") + msg(7029);
            continue;
        }
        const QString path = db::databaseLocation(PathTable.value(PathIndex).trimmed(), name);
        m_task->setText(name);
        QApplication::processEvents();
        // The counters tell about one database at a time, so the figures of the previous one are
        // wiped before the next starts.
        for (QLabel *counter : m_counters)
            counter->setText(QStringLiteral("0"));
        const DatabaseRunOutcome outcome =
            RunRequestOverDatabase(path, m_request->toPlainText(), m_target->text(), m_priceRestricted, user, *this);
        // A failed database tells nothing reliable about its currency field, so the earlier value
        // is kept for the next dialog.
        if (outcome.kind != DatabaseRunOutcome::Kind::Failed)
            CurrencyAsText = outcome.currencyAsText;
        // A refusal or a failure concerns one database: it is told and noted, and the loop goes on
        // to the next.
        switch (outcome.kind) {
        case DatabaseRunOutcome::Kind::Refused:
            showMessage(outcome.message, MessageIcon::Exclamation);
            outcomes << name + QStringLiteral(" : ") + msg(7026);
            break;
        case DatabaseRunOutcome::Kind::Failed:
            showMessage(msg(6388) + QLatin1Char(' ') + path.toUpper() + QLatin1Char(' ') + msg(3266) + QStringLiteral("\n\n")
                            + outcome.message,
                        MessageIcon::None);
            outcomes << name + QStringLiteral(" : ") + msg(7027);
            break;
        case DatabaseRunOutcome::Kind::Done: {
            m_examined->setText(QString::number(outcome.result.examined));
            int changes = 0;
            // The summary gives one total per database: clause counts of 3, 0 and 4 are told as 7
            // changes.
            for (int count : outcome.result.changedByClause)
                changes += count;
            QString told = name + QStringLiteral(" : ") + QString::number(changes) + QLatin1Char(' ') + msg(7025);
            // The flag is tested beside the result, so a click the runner did not report still
            // keeps the remaining databases from being started.
            if (outcome.result.stopped || m_stopRequested) {
                stopped = stopAll = true;
                m_stopRequested = false;
                told += QStringLiteral(" (") + msg(7028) + QLatin1Char(')');
            }
            outcomes << told;
            break;
        }
        }
    }
    // With a single database the panel and any message above have said it already. The summary
    // comes before finishRunPanel, which waits for the user.
    if (outcomes.size() > 1)
        showMessage(msg(7024) + QStringLiteral("\n\n") + outcomes.join(QLatin1Char('\n')), MessageIcon::Information);
    finishRunPanel(stopped);
}

void ModifAutoOverDatabases(const QString &browserDatabase, bool priceRestricted, QWidget *parent)
{
    // No estimate is involved, so unlike the other two entry points this one opens no undo point
    // and commits nothing.
    ModifAuto dialog(browserDatabase, priceRestricted, parent);
    dialog.exec();
}

void ModifAuto::setSelectionMode()
{
    // To be called between construction and exec: it replaces the text build has put in the box,
    // and run reads the flag to pick the compile mode.
    m_selectionMode = true;
    // The text offered holds an empty pair of quotes between two messages, leaving the part in
    // quotes to the user.
    m_request->setPlainText(msg(5981) + QStringLiteral(" \"\" ") + msg(2615));
}

void ModifAuto::runSelection(const CompiledRequest &compiled)
{
    // The new database that receives the lines.
    const NewDatabaseAnswer answer = AskNewDatabaseFile(false, this);
    // Asked before the panel appears, so giving up here returns straight to the composing panel.
    if (answer.cancelled || answer.fileName.trimmed().isEmpty())
        return;
    const QString folder = PathTable.value(answer.folderNumber).trimmed();
    // The folder number is padded to two digits: folder 3 and the name "Walls" give "03 - Walls".
    const QString designation = QStringLiteral("%1 - %2").arg(answer.folderNumber, 2, 10, QLatin1Char('0')).arg(answer.fileName.trimmed());
    startRunPanel();
    ModificationRunResult result;
    try {
        // Slots keep the numbers they have in the rates, 1 to 99; slot 0 stays an empty string.
        std::array<QString, 100> codes;
        const EstimateRates &rates = estimateRates(*m_estimate);
        for (int n = 1; n < 100; ++n)
            codes[size_t(n)] = rates.CurrencyCode[size_t(n)];
        result = RunSelectionIntoDatabase(*m_estimate, compiled, m_targetCode,
                                          db::databaseLocation(folder, answer.fileName), designation, codes, *this);
    } catch (const db::Error &error) {
        // The engine's number is padded to six digits, so 52 reads 000052.
        showMessage(msg(3704) + QStringLiteral("\n\n") + msg(2538) + QLatin1Char(' ')
                        + QString::number(error.number()).rightJustified(6, QLatin1Char('0')) + QLatin1Char('\n')
                        + error.description(),
                    MessageIcon::Critical);
    }
    // Done after an error as well, since the run may have changed lines before it failed.
    m_estimate->SetNeedToSave();
    // The open task's minute reads its lines again: they name the new database now.
    if (m_estimate->hooks().refreshMinute)
        m_estimate->hooks().refreshMinute(true);
    if (result.lockedLines)
        showMessage(msg(5065), MessageIcon::Information, msg(5147));
    // The update works on the estimate after its lines have been handled, and before the panel
    // waits to be closed.
    if (compiled.updateAfter)
        updateLinesFromDatabases();
    m_examined->setText(QString::number(result.examined));
    finishRunPanel(result.stopped);
}

void ModifAutoForSelection(EstimateContext &estimate)
{
    // The user may still give up here, before the dialog exists and before anything is committed.
    if (OfferSaveBeforeLongOperation(estimate))
        return;
    // The dialog opens without a target, so the user chooses the task; the request text is set by
    // the next call.
    ModifAuto dialog(estimate, QString(), QString(), QString(), QApplication::activeWindow());
    dialog.setSelectionMode();
    dialog.exec();
    QApplication::processEvents();
    // The links to the new database are kept with it: no undo takes them back.
    CommitAndBeginTrans(estimate, true, QString());
}

} // namespace kz
