/*
 * Runs the ASCII stage build inside a dialog and serves as the observer the build calls back. A
 * timer starts run(), which stays inside buildAsciiStage() until it ends and then closes the
 * dialog by the outcome. The cancel button, and reject() during the build, just raise
 * m_cancelRequested, which progress() hands to the build.
 */
#include "stage_window.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::maint {

StageWindow::StageWindow(const StageRequest &request, int previousRecordLength, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_request(request), m_previousLength(previousRecordLength)
{
    setObjectName(QStringLiteral("ASCIIEvolution"));
    setWindowTitle(msg(1776));
    auto *box = new QHBoxLayout(this);
    box->addWidget(new QLabel(msg(1047)));
    m_counter = new QLabel(QStringLiteral("0"));
    m_counter->setObjectName(QStringLiteral("Label2"));
    m_counter->setMinimumWidth(80);
    box->addWidget(m_counter);
    m_cancel = new QPushButton(msg(149));
    m_cancel->setObjectName(QStringLiteral("Command1"));
    box->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    // The delay lets the window be shown before the build occupies the thread; called directly,
    // run() would do its work inside the constructor.
    QTimer::singleShot(100, this, &StageWindow::run);
}

void StageWindow::run()
{
    m_running = true;
    m_outcome = buildAsciiStage(m_request, *this, m_previousLength);
    m_running = false;
    if (m_outcome.failed)
        QDialog::reject();
    else
        accept();
}

bool StageWindow::progress(int records)
{
    m_counter->setText(QString::number(records));
    // The build runs on this thread, so without this call the counter would not repaint and a
    // click on cancel would not arrive during the copying.
    QApplication::processEvents();
    return m_cancelRequested;
}

int StageWindow::choose(Choice what, const QStringList &entries)
{
    Q_UNUSED(what);
    QDialog chooser(this);
    chooser.setObjectName(QStringLiteral("ListTables"));
    chooser.setWindowTitle(msg(1776));
    auto *box = new QVBoxLayout(&chooser);
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("List1"));
    list->addItems(entries);
    box->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &chooser, &QDialog::accept);
    if (chooser.exec() != QDialog::Accepted)
        return -2;
    // The row counts from 0, so the second entry gives 1. Qt gives -1 when no row is current,
    // which stays distinct from the -2 of a cancelled choice.
    return list->currentRow();
}

void StageWindow::warn(const QString &text)
{
    showMessage(text, MessageIcon::Exclamation);
}

void StageWindow::inform(const QString &text)
{
    showMessage(text, MessageIcon::Information);
}

void StageWindow::reject()
{
    // Escape must not close the window under the running build; run() closes it once the build has
    // returned.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

} // namespace kz::maint
