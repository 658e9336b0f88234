/*
 * A modal dialog that writes prices from a chosen group database into the estimate, multiplied by
 * a typed coefficient, or takes them out again. Both commands go through run(), which checks the
 * input, locks the dialog, hands the estimate to runGroupPrices with callbacks for questions and
 * progress, then unlocks and marks the estimate for recalculation and saving. The chosen database
 * and the coefficient are kept in Settings, so the next opening starts from them. The callbacks
 * process events during the run, so m_running guards the ways of starting a second run or closing
 * the window.
 */
#include "group_price_window.h"

#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "estimating/boqtools/group_prices.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/wait_cursor.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/task_path_text.h"
#include "platform/db/error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

// A path of up to 30 characters is shown whole; a longer one becomes three dots and its last 27,
// which is 30 again.
constexpr int kLongestPath = 30, kPathTail = 27;
constexpr int kLongestCoefficient = 6;

// Pads to five digits with zeros, so 42 reads 00042; a larger number is not cut.
QString countText(int count)
{
    return QStringLiteral("%1").arg(count, 5, 10, QLatin1Char('0'));
}

// Keeps the end of the path rather than its start: a path of 35 characters loses its first 8.
QString shownPath(const QString &path)
{
    return path.size() > kLongestPath ? QStringLiteral("...") + path.right(kPathTail) : path;
}

// The question of a run, answered Yes (go on) or No (stop the run).
bool askAboutLine(GroupPriceQuestion question, int line, const QString &path, const QString &reference)
{
    // The place named in every question: the line number, a joining word from the message table
    // and the full, unshortened path.
    const QString where = QString::number(line) + QLatin1Char(' ') + msg(2255) + QLatin1Char(' ') + path;
    const QString goOn = QStringLiteral("\r\r") + msg(6060);
    QString text;
    switch (question) {
    case GroupPriceQuestion::BlankReference:
        text = msg(3936) + QLatin1Char(' ') + where + goOn;
        break;
    case GroupPriceQuestion::NotAGroupHead:
        text = msg(3889) + QLatin1Char(' ') + where + QLatin1Char(' ') + msg(4837) + goOn;
        break;
    case GroupPriceQuestion::UnknownReference:
        text = msg(3934) + QLatin1Char(' ') + reference + QLatin1Char(' ') + msg(4843) + QLatin1Char(' ') + where + goOn;
        break;
    case GroupPriceQuestion::ZeroPrice:
        text = msg(4250) + QLatin1Char(' ') + reference + QLatin1Char(' ') + msg(2605) + QLatin1Char(' ') + where + goOn;
        break;
    }
    return showMessage(text, MessageIcon::Question, msg(1754), MessageButtons::YesNo) == MessageAnswer::Yes;
}

} // namespace

BPUControl::BPUControl(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("BPUControl"));
    setWindowTitle(msg(1754));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *databaseFrame = new QGroupBox(msg(1257), this);
    databaseFrame->setObjectName(QStringLiteral("SSFrame1"));
    // The label is also the working value: run() reads the designation back from it, not from
    // Settings.
    m_designation = new QLabel(Settings.BPUControlBase, databaseFrame);
    m_designation->setObjectName(QStringLiteral("Label1"));
    m_designation->setMinimumWidth(320);
    m_choose = new QPushButton(msg(323), databaseFrame);
    m_choose->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a QDialog are auto-default; without this, Return could open the chooser.
    m_choose->setAutoDefault(false);
    auto *databaseRow = new QHBoxLayout(databaseFrame);
    databaseRow->addWidget(m_designation, 1);
    databaseRow->addWidget(m_choose);

    auto *coefficientFrame = new QGroupBox(msg(5756), this);
    coefficientFrame->setObjectName(QStringLiteral("SSFrame2"));
    m_coefficient = new QLineEdit(Settings.BPUControlCoefficient.trimmed(), coefficientFrame);
    m_coefficient->setObjectName(QStringLiteral("Text2"));
    m_coefficient->setMaxLength(kLongestCoefficient);
    m_coefficient->installEventFilter(this);
    auto *coefficientRow = new QHBoxLayout(coefficientFrame);
    coefficientRow->addWidget(new QLabel(msg(1603), coefficientFrame));
    coefficientRow->addWidget(m_coefficient);
    coefficientRow->addStretch();

    m_apply = new QPushButton(msg(122), this);
    m_apply->setObjectName(QStringLiteral("Command1_0"));
    m_remove = new QPushButton(msg(442), this);
    m_remove->setObjectName(QStringLiteral("Command1_1"));
    m_close = new QPushButton(msg(143), this);
    m_close->setObjectName(QStringLiteral("Command1_2"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_apply);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_close);

    m_progress = new QGroupBox(msg(2696), this);
    m_progress->setObjectName(QStringLiteral("SSFrame3"));
    m_task = new QLabel(QStringLiteral("..."), m_progress);
    m_task->setObjectName(QStringLiteral("Label3"));
    m_count = new QLabel(countText(0), m_progress);
    m_count->setObjectName(QStringLiteral("Label6"));
    auto *progress = new QGridLayout(m_progress);
    progress->addWidget(new QLabel(msg(5356), m_progress), 0, 0);
    progress->addWidget(m_task, 0, 1);
    progress->addWidget(new QLabel(msg(3067), m_progress), 1, 0);
    progress->addWidget(m_count, 1, 1);
    m_progress->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(databaseFrame);
    layout->addWidget(coefficientFrame);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_choose, &QPushButton::clicked, this, &BPUControl::chooseDatabase);
    connect(m_apply, &QPushButton::clicked, this, [this] { command1Clicked(0); });
    connect(m_remove, &QPushButton::clicked, this, [this] { command1Clicked(1); });
    connect(m_close, &QPushButton::clicked, this, [this] { command1Clicked(2); });
    // Leaving the field also reaches storeCoefficient through the event filter; the second call
    // finds the text unchanged and returns without writing.
    connect(m_coefficient, &QLineEdit::editingFinished, this, &BPUControl::storeCoefficient);
}

QString BPUControl::designation() const
{
    return m_designation->text();
}

void BPUControl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_apply->setFocus();
}

// Filters the keys of the coefficient field: false lets the field handle the key, true swallows
// it. Only the characters are checked here; whether the whole text is a usable number is decided
// in run().
bool BPUControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_coefficient && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Keys that carry no text, such as Home or End, and the editing keys listed must reach the
        // field, or it could not be corrected or left by keyboard.
        if (typed.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Left
            || key->key() == Qt::Key_Right || key->key() == Qt::Key_Delete)
            return false;
        const QChar c = typed.at(0);
        if (c.isDigit())
            return false;
        // Either separator types the local one, once.
        if ((c == u',' || c == u'.') && !m_coefficient->text().contains(DecimalSeparator)) {
            // With a comma as local separator, typing 1.5 gives 1,5. A further separator fails the
            // test above and beeps.
            m_coefficient->insert(DecimalSeparator);
            return true;
        }
        QApplication::beep();
        return true;
    }
    // Stores, then falls through to the base class, so the field still gets its focus event.
    if (watched == m_coefficient && event->type() == QEvent::FocusOut)
        storeCoefficient();
    return QDialog::eventFilter(watched, event);
}

// Keeps the text as typed, valid or not, and rewrites the settings file only when the text differs
// from the stored one.
void BPUControl::storeCoefficient()
{
    const QString typed = m_coefficient->text().trimmed();
    if (typed == Settings.BPUControlCoefficient)
        return;
    Settings.BPUControlCoefficient = typed;
    WriteSettingsFile();
}

// The chooser answers through shared globals. They are cleared before it opens, so that a stale
// answer is not taken for a new one, and again after they are read. An empty file or folder leaves
// the present choice as it was.
void BPUControl::chooseDatabase()
{
    ChooserKind = QStringLiteral("GRP");
    DialogAnswer.clear();
    DialogAnswer2.clear();
    DialogAnswer3.clear();
    HandOverText.clear();
    {
        GetDataF chooser(this);
        chooser.exec();
    }
    const QString file = DialogAnswer.trimmed(), folder = DialogAnswer2, number = DialogAnswer3;
    DialogAnswer.clear();
    DialogAnswer2.clear();
    DialogAnswer3.clear();
    if (file.isEmpty() || folder.isEmpty())
        return;
    // Number 12 and file Roads give "12 - Roads", the form that run() later hands to
    // groupDatabasePath.
    const QString chosen = number + QStringLiteral(" - ") + file;
    Settings.BPUControlBase = chosen;
    WriteSettingsFile();
    m_designation->setText(chosen);
}

void BPUControl::command1Clicked(int index)
{
    // The close button stays visible and enabled during a run, and its click can arrive while
    // events are processed; it is dropped here.
    if (m_running)
        return;
    if (index == 2) {
        accept();
        return;
    }
    run(index == 0);
}

// Applies the prices, or removes them when applying is false. Removal needs no coefficient and
// opens no database, but still needs a designation.
void BPUControl::run(bool applying)
{
    m_task->setText(QStringLiteral("..."));
    m_count->setText(countText(0));
    double coefficient = 0;
    if (applying) {
        const std::optional<double> typed = groupPriceCoefficient(m_coefficient->text());
        if (!typed) {
            showMessage(msg(1606), MessageIcon::Critical, msg(1754));
            m_coefficient->setFocus();
            return;
        }
        coefficient = *typed;
        // Shows the number with four decimals, so 1,5 becomes 1,5000. The field's limit of six
        // characters also holds here: 12,5 shows as 12,500. The run itself uses the parsed number,
        // not this text.
        m_coefficient->setText(QString::number(coefficient, 'f', 4).replace(QLatin1Char('.'), DecimalSeparator));
        storeCoefficient();
    }
    const QString designation = m_designation->text();
    if (designation.trimmed().isEmpty()) {
        showMessage(msg(3776), MessageIcon::Critical, msg(1754));
        m_choose->setFocus();
        return;
    }

    // From here on, each return must call finish() first, or the dialog would stay locked and
    // refuse to close. The checks above return before anything is locked.
    m_running = true;
    m_apply->hide();
    m_remove->hide();
    m_choose->setEnabled(false);
    m_coefficient->setEnabled(false);
    m_progress->show();
    auto finish = [this] {
        m_progress->hide();
        m_apply->show();
        m_remove->show();
        m_choose->setEnabled(true);
        m_coefficient->setEnabled(true);
        m_running = false;
    };

    GroupDatabasePrices prices;
    if (applying) {
        // The database is a file of its folder, named by the designation.
        QString refusal;
        const std::optional<QString> path = groupDatabasePath(designation, refusal);
        // Two failures share this branch: no path could be made, which shows the refusal text, or
        // the path names no existing file, which shows the path.
        if (!path || !QFileInfo(*path).isFile()) {
            showMessage(path ? msg(3774) + QLatin1Char(' ') + *path + QLatin1Char(' ') + msg(2600) : refusal,
                        MessageIcon::Critical, msg(1754));
            finish();
            return;
        }
        if (!prices.open(*path)) {
            showMessage(msg(4183) + QStringLiteral("\r") + *path, MessageIcon::Critical, msg(1754));
            finish();
            return;
        }
    }

    // The whole run is one undo point, in whatever view the window shows.
    OpenUndoPointInAnyView(m_estimate, msg(1754));
    GroupPriceRunHost host;
    host.ask = askAboutLine;
    host.pathOf = [this](int position) { return GetTaskPathText(m_estimate, position).trimmed(); };
    // The run holds the interface thread, so events are processed here to let the labels repaint.
    // This also lets clicks in, which m_running answers for.
    host.showTask = [this](const QString &path) {
        m_task->setText(shownPath(path));
        QApplication::processEvents();
    };
    host.showCount = [this](int written) {
        m_count->setText(countText(written));
        QApplication::processEvents();
    };
    GroupPriceRunResult result;
    // Declared outside the try so that the error message can still show it after a throw; 37 reads
    // 0037.
    int line = 0;
    {
        const WaitCursor hourglass;
        // A database error ends the run but not this method: the steps below still follow, since
        // lines may have been changed before the error.
        try {
            result = runGroupPrices(m_estimate.WPRObject(), designation, applying ? &prices : nullptr, coefficient,
                                    host, line);
        } catch (const db::Error &error) {
            showMessage(msg(6600) + QLatin1Char(' ') + QStringLiteral("%1").arg(line, 4, 10, QLatin1Char('0'))
                            + QStringLiteral(".\r") + msg(2161) + QStringLiteral("\r\r") + msg(2537) + QLatin1Char(' ')
                            + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\r')
                            + error.description(),
                        MessageIcon::Exclamation, msg(1754));
        }
        // Leaves the last task and count readable for two seconds before finish() hides the
        // progress frame.
        WaitSeconds(2);
    }
    finish();
    prices.close();
    if (GetTheColFromField(minuteGridState(m_estimate), MinuteField::FreeDouble2) < 4)
        showMessage(msg(3828), MessageIcon::Exclamation, msg(1754));
    // Reached after applying, after removing and after a run cut short by a database error, so the
    // totals are recalculated in all three cases.
    MarkAllTasksForRecalc(m_estimate);
    m_estimate.SetNeedToSave();
    // The open minute shows its lines as they now are.
    if (m_estimate.view() == View::M)
        if (MinuteGridOnScreen *grid = minuteState(m_estimate).gridOnScreen)
            grid->reloadAt(QString(), grid->gridPlace());
}

// Escape arrives here in a QDialog; during a run it is ignored.
void BPUControl::reject()
{
    if (!m_running)
        QDialog::reject();
}

// Ignoring the event keeps the window open while run() is still using its labels and buttons.
void BPUControl::closeEvent(QCloseEvent *event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// The handler checks the window and the view itself and does nothing when the active window is not
// a Poste or the view is not A, B or M.
void registerGroupPriceCommands()
{
    commandRegistry().add(QStringLiteral("ID_Marchésaubordereau"), "ABM", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        const View view = WhereAmI();
        if (!window || (view != View::A && view != View::B && view != View::M))
            return;
        EstimateContext &estimate = window->estimate();
        // The minute's pending changes are kept before the run can touch its lines.
        if (view == View::M)
            CommitAndBeginTrans(estimate, true, QString());
        {
            // The inner block destroys the dialog before the focus goes back to the estimate's
            // active control.
            BPUControl control(estimate, window);
            control.exec();
        }
        estimate.GiveFocusTOActiveControl();
    });
}

} // namespace kz
