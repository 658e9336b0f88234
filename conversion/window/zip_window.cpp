/*
 * Runs a packing or unpacking function behind a modal window with a progress bar. runZipJob()
 * opens the window, its first showEvent() queues run(), and run() calls the function on the
 * window's own thread. While that lasts, the window lives from the progress callback, which lets
 * waiting events through and so makes the cancel button work. A press on the button is noted and
 * judged when the function has returned; the window refuses to close until then.
 */
#include "zip_window.h"

#include "common/estimatefile/estimate_file_host.h"
#include "common/message_table.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::conversion {

namespace {

constexpr int kCaption = 1678;
constexpr int kCancel = 430;
constexpr int kCancelling = 2029;
constexpr int kPackTitle = 1679;
constexpr int kUnpackTitle = 1983;
constexpr int kFileCaption = 1677;
constexpr int kArchiveCaption = 1982;
constexpr int kToCaption = 6695;

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QLabel *boldLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

ZipUnzip::ZipUnzip(ZipJob job, const QString &from, const QString &to, std::function<bool()> work, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_work(std::move(work))
{
    setObjectName(QStringLiteral("ZipUnzip"));
    setWindowTitle(msg(kCaption));
    setModal(true);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    QLabel *title = boldLabel(msg(job == ZipJob::Pack ? kPackTitle : kUnpackTitle), panel, "OldFormCaption");
    title->setAlignment(Qt::AlignCenter);
    title->setForegroundRole(QPalette::Highlight);
    layout->addWidget(title);
    auto *names = new QGridLayout;
    auto *fromCaption = new QLabel(msg(job == ZipJob::Pack ? kFileCaption : kArchiveCaption), panel);
    fromCaption->setObjectName(QStringLiteral("Label1_0"));
    fromCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *toCaption = new QLabel(msg(kToCaption), panel);
    toCaption->setObjectName(QStringLiteral("Label1_1"));
    toCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    names->addWidget(fromCaption, 0, 0);
    names->addWidget(boldLabel(nameOf(from), panel, "Label2"), 0, 1);
    names->addWidget(toCaption, 1, 0);
    names->addWidget(boldLabel(nameOf(to), panel, "Label3"), 1, 1);
    names->setColumnStretch(1, 1);
    layout->addLayout(names);
    m_item = new QLabel(panel);
    m_item->setObjectName(QStringLiteral("Label4"));
    m_item->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_item);
    m_progress = new QProgressBar(panel);
    m_progress->setObjectName(QStringLiteral("MajorStatusCTRL"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_cancel = new QPushButton(msg(kCancel).remove(QLatin1Char('&')), panel);
    m_cancel->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(m_cancel, 0, Qt::AlignCenter);
    // A packed archive is in place once written: there is nothing to give up.
    m_cancel->setVisible(job == ZipJob::Unpack);
    // The click gets through while the progress callback processes events. Disabling the button
    // lets it count once, and the changed caption shows that the request was taken although the
    // work is still running.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancel->setEnabled(false);
        m_cancel->setText(msg(kCancelling));
        m_cancelRequested = true;
        QCoreApplication::processEvents();
    });
    setFixedWidth(6255 / 15);
    if (const QScreen *screen = QApplication::primaryScreen()) {
        // The size has to be settled first, because the centring below reads width() and height().
        adjustSize();
        const QRect area = screen->geometry();
        // Centred on the primary screen but at least 10 pixels from its left and top edge: with a
        // width of 6255 / 15 = 417, a screen 1920 wide gives (1920 - 417) / 2 = 751.
        move(area.x() + std::max(10, (area.width() - width()) / 2), area.y() + std::max(10, (area.height() - height()) / 2));
    }
}

void ZipUnzip::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show event must not start the work again. The timer of 0 puts run() off until the
    // event loop turns, since calling it here would block before the window has appeared.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &ZipUnzip::run);
    }
}

void ZipUnzip::run()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The archive routines tell their progress to the window while it runs.
    EstimateFileHost &host = estimateFileHost();
    // The host is shared, and the new callback holds a pointer to this window. The former callback
    // is put back after the work, or a later job would call into a window that is gone.
    const std::function<void(int)> previous = host.progress;
    host.progress = [this](int percent) {
        // The bar is touched only when the percentage differs, but events are processed at each
        // call to keep the button alive.
        if (m_progress->value() != percent)
            m_progress->setValue(percent);
        QCoreApplication::processEvents();
    };
    // Finds the label with the source name by its object name, so "Label2" here and in the
    // constructor have to stay the same.
    m_item->setText(findChild<QLabel *>(QStringLiteral("Label2"))->text());
    QCoreApplication::processEvents();
    // An empty function counts as a failure instead of being called, which would throw.
    const bool succeeded = m_work && m_work();
    host.progress = previous;
    QApplication::restoreOverrideCursor();
    // A failure outranks a cancel: work that fails after the button was pressed gives "ERROR".
    // Work that succeeds gives "CANCELED" if it was pressed, else an empty text, the mark of
    // success.
    m_result = !succeeded ? QStringLiteral("ERROR") : m_cancelRequested ? QStringLiteral("CANCELED") : QString();
    // Has to be set before done(), because closeEvent() and reject() turn requests away until it
    // is.
    m_finished = true;
    done(m_result.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
}

void ZipUnzip::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    QApplication::beep();
    event->ignore();
}

void ZipUnzip::reject()
{
    // Escape gives nothing up: the cancel button does.
    if (m_finished)
        QDialog::reject();
}

bool runZipJob(ZipJob job, const QString &from, const QString &to, const std::function<bool()> &work, QWidget *parent)
{
    ZipUnzip window(job, from, to, work, parent);
    window.exec();
    // result() is the window's own text here, not the dialog code of QDialog; failure and cancel
    // both come back as false.
    return window.result().isEmpty();
}

} // namespace kz::conversion
