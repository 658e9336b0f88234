/*
 * Runs the reading of a source in a small modal dialog that counts records and lets the user
 * cancel. A timer starts the run once the dialog is up; buildAsciiStage then works inside that one
 * call and reaches back to the window through progress, choose, warn and inform. The cancel
 * button, a close during the run and a dismissed choice set one flag, which progress hands to the
 * builder. The outcome stays in the window until runAsciiStageWindow reads it after exec returns.
 */
#include "ascii_stage_window.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::maint {

namespace {

// Sizes are given in twips, 1440 to the inch, so 15 make a pixel at 96 dots per inch: 5085 gives
// 339 pixels.
constexpr int kTwipsPerPixel = 15;

// The caption of the window while it reads a kind of source (none: the
// caption stays).
int captionOfKind(int kind)
{
    switch (kind) {
    case FixedColumnLines: return 5422;
    case SeparatedLines: return 5424;
    case FixedLengthRecords: return 5421;
    case DBase: return 5425;
    case Spreadsheet: return 5426;
    case FoxPro: return 5427;
    case Btrieve: return 5423;
    case Paradox: return 5429;
    case OwnDatabase:
    case Access: return 5428;
    default: return 0;
    }
}

QString counterText(int records)
{
    // Pads without cutting: 42 shows as "000042", and a count of seven digits keeps them all.
    return QString::number(records).rightJustified(6, QLatin1Char('0'));
}

} // namespace

AsciiStageWindow::AsciiStageWindow(const StageRequest &request, int previousRecordLength, QWidget *parent)
    : QDialog(parent), m_request(request), m_previousRecordLength(previousRecordLength)
{
    setObjectName(QStringLiteral("ASCIIEvolution"));
    setWindowTitle(msg(5420));
    // CustomizeWindowHint without a close button hint leaves the title bar without that button;
    // Escape still arrives in reject().
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                   | Qt::CustomizeWindowHint);
    setModal(true);
    auto *label = new QLabel(msg(8871), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter = new QLabel(counterText(0), this);
    m_counter->setObjectName(QStringLiteral("Evolut"));
    QFont bold = m_counter->font();
    bold.setBold(true);
    m_counter->setFont(bold);
    m_counter->setForegroundRole(QPalette::Highlight);
    m_cancel = new QPushButton(msg(149), this);
    m_cancel->setObjectName(QStringLiteral("Command1"));
    // The click just raises the flag; the builder learns of it from the return value of
    // progress().
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    auto *row = new QHBoxLayout(this);
    row->addWidget(label, 1);
    row->addWidget(m_counter);
    row->addSpacing(12);
    row->addWidget(m_cancel);
    setFixedSize(std::max(sizeHint().width(), 5085 / kTwipsPerPixel), std::max(sizeHint().height(), 870 / kTwipsPerPixel));
    if (parent) {
        const QRect over = parent->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    // The delay lets the dialog appear before run() occupies the thread. The timer is tied to this
    // window and lapses if the window is destroyed first.
    QTimer::singleShot(500, this, &AsciiStageWindow::run);
}

void AsciiStageWindow::run()
{
    // Already set when reject() closed the window before the timer fired; the late call must then
    // do nothing.
    if (m_started)
        return;
    m_started = true;
    if (const int caption = captionOfKind(m_request.sourceKind))
        setWindowTitle(msg(caption));
    m_running = true;
    m_cancel->setFocus();
    m_outcome = buildAsciiStage(m_request, *this, m_previousRecordLength);
    // Cleared before the one-second wait, so that a close in that time goes through to
    // QDialog::reject(), with the outcome already stored.
    m_running = false;
    // The count stays in sight for a second.
    QTimer::singleShot(1000, this, [this] { done(m_outcome.failed ? QDialog::Rejected : QDialog::Accepted); });
}

bool AsciiStageWindow::progress(int records)
{
    m_counter->setText(counterText(records));
    // Events run about twenty times a second: the cancel button is seen
    // without slowing a long source.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastEvents >= 50) {
        m_lastEvents = now;
        QApplication::processEvents();
    }
    // Read after the events ran, so a click handled in this very call is reported at once.
    return m_cancelRequested;
}

int AsciiStageWindow::choose(Choice what, const QStringList &entries)
{
    TableChooser chooser(what == Choice::DataSource ? msg(8875) : msg(6226), entries, this);
    chooser.exec();
    const QString answer = chooser.itemSelected();
    // Empty means the chooser was dismissed, which cancels the run and gives -2. OK with nothing
    // selected gives "-01", thus -1, and no cancel.
    if (answer.isEmpty()) {
        m_cancelRequested = true;
        return -2;
    }
    return answer.toInt();
}

void AsciiStageWindow::warn(const QString &text)
{
    showMessage(text, MessageIcon::Exclamation);
}

void AsciiStageWindow::inform(const QString &text)
{
    showMessage(text, MessageIcon::Information);
}

void AsciiStageWindow::reject()
{
    // Closing the window while it reads is a cancel; the run closes it.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    if (!m_started) {
        // Closed before the run started: nothing was built.
        m_started = true;
        // The caller reads the outcome however the window was closed, so it must show the failure
        // and hand back the record length it came with.
        m_outcome.failed = true;
        m_outcome.cancelled = true;
        m_outcome.recordLength = m_previousRecordLength;
    }
    QDialog::reject();
}

StageOutcome runAsciiStageWindow(const StageRequest &request, int previousRecordLength, QWidget *parent)
{
    AsciiStageWindow window(request, previousRecordLength, parent);
    window.exec();
    return window.outcome();
}

TableChooser::TableChooser(const QString &caption, const QStringList &entries, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListTables"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                   | Qt::CustomizeWindowHint);
    setModal(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->addItems(entries);
    m_ok = new QPushButton(msg(460), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(msg(143), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // A list can have a current row that is not selected, so both are tested.
        const int row = m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
        m_itemSelected = row < 0 ? QStringLiteral("-01") : QString::number(row).rightJustified(2, QLatin1Char('0'));
        accept();
    });
    // A double click goes through the OK button, so that m_itemSelected is filled before accept().
    connect(m_list, &QListWidget::itemDoubleClicked, m_ok, &QPushButton::click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setFixedSize(3510 / kTwipsPerPixel, 2355 / kTwipsPerPixel);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace kz::maint
