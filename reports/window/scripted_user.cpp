/*
 * Plays a person at the report window from a script file named by an environment variable.
 * followScriptedUser takes this run's orders out of the file at once, but starts step() only when
 * the report is shown. That method works from the head of the list until an order has to wait for
 * a file or a question, then lets a timer call it again. Between polls the window's event loop
 * runs on, and the object is a child of the window and goes with it.
 */
#include "scripted_user.h"

#include "report_gen.h"
#include "platform/sys/durable_files.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QToolBar>

namespace kz::report {

namespace {

constexpr int kPollMs = 100;
constexpr int kLongestWaitMs = 120000;

// The first paragraph of the script; the rest is written back for the next run.
QStringList takeFirstParagraph(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // From the lines a, b, two empty ones and c, the orders are a and b, and c is written back. A
    // file that begins with an empty line gives no orders for this run, yet its leading empty
    // lines are still removed.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Closed before the save below puts a new file in its place, which Windows refuses while the
    // old one is open.
    file.close();
    QStringList orders;
    int next = 0;
    while (next < lines.size() && !lines.at(next).trimmed().isEmpty())
        orders << lines.at(next++).trimmed();
    while (next < lines.size() && lines.at(next).trimmed().isEmpty())
        ++next;
    QSaveFile rest(path);
    if (rest.open(QIODevice::WriteOnly)) {
        rest.write(lines.mid(next).join(QLatin1Char('\n')).toUtf8());
        sys::commitChecked(rest);
    }
    return orders;
}

class ScriptedUser : public QObject
{
public:
    ScriptedUser(ReportGen &window, QStringList orders)
        : QObject(&window), m_window(&window), m_orders(std::move(orders))
    {
    }

    void step()
    {
        while (m_window && !m_orders.isEmpty()) {
            const QString order = m_orders.first();
            const QString verb = order.section(QLatin1Char(' '), 0, 0);
            const QString argument = order.section(QLatin1Char(' '), 1).trimmed();
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            const bool notYet = (verb == QLatin1String("waitfor") && !QFileInfo::exists(argument))
                                || (verb == QLatin1String("answer") && !question);
            // The order stays at the head of the list while it waits, so the next call tries it
            // again. A message box runs its own event loop, in which the timer still fires.
            if (notYet) {
                if (!m_waiting.isForever() && m_waiting.hasExpired()) {
                    // Nobody came: the person leaves, closing the report.
                    m_orders.clear();
                    m_window->close();
                    return;
                }
                if (m_waiting.isForever())
                    m_waiting.setRemainingTime(kLongestWaitMs);
                QTimer::singleShot(kPollMs, this, [this] { step(); });
                return;
            }
            // Forever stands for no wait running, so the next order that has to wait gets its own
            // two minutes.
            m_waiting = QDeadlineTimer(QDeadlineTimer::Forever);
            m_orders.removeFirst();
            if (verb == QLatin1String("shown"))
                writeShown(argument);
            else if (verb == QLatin1String("shot"))
                m_window->grab().save(argument);
            else if (verb == QLatin1String("click"))
                click(argument);
            else if (verb == QLatin1String("answer"))
                answer(*question, argument);
        }
    }

private:
    void writeShown(const QString &path)
    {
        // Whole or not at all: the story reads it as soon as it exists.
        const QString part = path + QStringLiteral(".part");
        // QFile::rename does not replace a file that exists, so the path must be a new one.
        if (m_window->Book(1).write(part) == sheet::SheetError::None)
            QFile::rename(part, path);
    }

    void click(const QString &id)
    {
        auto *action = m_window->findChild<QAction *>(id);
        if (!action)
            return;
        // widgetForAction gives null for a bar without this action, so the search goes on to the
        // bar that holds its button.
        for (QToolBar *band : m_window->findChildren<QToolBar *>())
            if (auto *button = qobject_cast<QAbstractButton *>(band->widgetForAction(action))) {
                // Later, as a click comes: the tool may end the program.
                QTimer::singleShot(0, button, &QAbstractButton::click);
                return;
            }
    }

    // The question asked: its text kept in the file named after the answer.
    static void answer(QMessageBox &question, const QString &argument)
    {
        const QString file = argument.section(QLatin1Char(' '), 1).trimmed();
        if (!file.isEmpty()) {
            QSaveFile text(file);
            if (text.open(QIODevice::WriteOnly)) {
                text.write(question.text().toUtf8());
                sys::commitChecked(text);
            }
        }
        // Any word but yes counts as no. A box without the button asked for gets no click and
        // stays open.
        const bool yes = argument.section(QLatin1Char(' '), 0, 0) == QLatin1String("yes");
        if (QAbstractButton *button = question.button(yes ? QMessageBox::Yes : QMessageBox::No))
            QTimer::singleShot(0, button, &QAbstractButton::click);
    }

    QPointer<ReportGen> m_window;
    QStringList m_orders;
    QDeadlineTimer m_waiting{QDeadlineTimer::Forever};
};

} // namespace

void followScriptedUser(ReportGen &window)
{
    const QString script = qEnvironmentVariable("KZ_REPORT_USER");
    if (script.isEmpty())
        return;
    QStringList orders = takeFirstParagraph(script);
    if (orders.isEmpty())
        return;
    auto *user = new ScriptedUser(window, std::move(orders));
    // Both ways go through the event loop, so step() starts after the caller or the signal's other
    // receivers are done. The connection serves once, so a second reportShown does not start the
    // orders again.
    if (window.isBuilt())
        QTimer::singleShot(0, user, [user] { user->step(); });
    else
        QObject::connect(&window, &ReportGen::reportShown, user, [user] { QTimer::singleShot(0, user, [user] { user->step(); }); },
                         Qt::SingleShotConnection);
}

} // namespace kz::report
