/*
 * Reads the articles of a database, has the duplicates among them marked, and asks the user
 * whether to go on. The work runs on the window's own thread, started by a timer; the progress
 * callbacks process events so that the labels repaint and a cancel click gets through. A cancel
 * during the run only sets a flag that the marking polls, and run() itself then closes the dialog.
 */
#include "purge_window.h"

#include "maintenance/core/duplicate_purge.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kz::maint {

namespace {

// Pads with zeros to at least seven digits: 42 becomes 0000042. A longer number is not cut.
QString sevenDigits(int value)
{
    return QStringLiteral("%1").arg(value, 7, 10, QLatin1Char('0'));
}

int passCaption(int option)
{
    switch (option) {
    case DescriptionsMustMatch:
        return 6420;
    case ReferencesMustMatch:
        return 6423;
    case FamiliesMustMatch:
        return 6421;
    case SuppliersMustMatch:
        return 6422;
    default:
        return 6419;
    }
}

} // namespace

PurgeWindow::PurgeWindow(const QString &databasePath, const MergeFlags &flags, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_path(databasePath), m_flags(flags)
{
    setObjectName(QStringLiteral("KillBase"));
    setWindowTitle(msg(6424));
    auto *grid = new QGridLayout(this);
    m_pass = new QLabel(msg(6420));
    m_pass->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(m_pass, 0, 0, 1, 3);
    grid->addWidget(new QLabel(msg(1047)), 1, 0);
    m_progress = new QLabel;
    m_progress->setObjectName(QStringLiteral("Label3"));
    m_progress->setStyleSheet(QStringLiteral("font-weight: bold"));
    grid->addWidget(m_progress, 1, 1);
    grid->addWidget(new QLabel(msg(2239)), 2, 0);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("Label5"));
    m_count->setStyleSheet(QStringLiteral("font-weight: bold"));
    grid->addWidget(m_count, 2, 1);
    m_cancel = new QPushButton(msg(149));
    m_cancel->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(m_cancel, 1, 2, 2, 1);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    setFixedSize(5580 / 15, 1245 / 15);
    // The delay gives the dialog time to appear before run() occupies the thread. With this as
    // context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(250, this, &PurgeWindow::run);
}

void PurgeWindow::run()
{
    m_running = true;
    m_count->setText(msg(1311));
    std::vector<PriceListArticle> articles;
    try {
        // Workspace and database live only inside this block; the marking below works on the
        // articles held in memory.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_path, {false, true, {}});
        articles = readArticles(database);
    } catch (const db::Error &) {
        // Has to be cleared before reject(), which would otherwise take the call for a cancel
        // request and leave the dialog open.
        m_running = false;
        showMessage(msg(3748) + QLatin1Char(' ') + m_path + QLatin1Char(' ') + msg(2609), MessageIcon::Exclamation);
        m_cancelled = true;
        reject();
        return;
    }
    PurgeProgress progress;
    progress.passStarted = [this, &articles](int option) {
        m_pass->setText(msg(passCaption(option)) + (option == UserFieldsMustMatch ? QStringLiteral(" ") : QString()));
        m_progress->setText(sevenDigits(int(articles.size())) + QStringLiteral("/0000000"));
        QApplication::processEvents();
    };
    progress.reached = [this](int done, int total, int) {
        // The total stands first: 350 of 1200 articles shows as 0001200/0000350.
        m_progress->setText(sevenDigits(total) + QLatin1Char('/') + sevenDigits(done));
        QApplication::processEvents();
    };
    progress.cancelRequested = [this] { return m_cancelRequested; };
    const PurgeMarks marks = markDuplicateArticles(articles, m_flags, progress);
    m_marked = marks.count;
    m_count->setText(sevenDigits(m_marked));
    QApplication::processEvents();
    // From here on reject() really closes the dialog again, which the end of this method relies
    // on.
    m_running = false;
    m_cancelled = marks.cancelled;
    // The count is shown before anything goes: the user says whether the
    // duplicates are left out of the merge.
    if (!m_cancelled && m_marked > 0) {
        // Reached only when the marking ran to its end and found something; with no duplicates the
        // dialog accepts without asking. Any answer other than Yes counts as a cancel.
        const MessageAnswer answer =
            showMessage(msg(6428).arg(m_marked), MessageIcon::Question, {}, MessageButtons::YesNo, 2);
        m_cancelled = answer != MessageAnswer::Yes;
    }
    if (m_cancelled)
        reject();
    else
        accept();
}

void PurgeWindow::reject()
{
    // Escape or the title bar's close button can arrive through processEvents() while run() is
    // still on the stack. The dialog then stays open until the marking has stopped and run() calls
    // reject() again.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

} // namespace kz::maint
