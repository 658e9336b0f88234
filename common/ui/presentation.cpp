/*
 * Shows a frameless splash window for a set time, then closes and deletes it. The constructor
 * places the labels and calls Form_Load(), which fills the texts, centres the window and starts
 * the timer; Timer1_Timer() ends the display and calls the news callback. Because the window ends
 * with deleteLater(), it must be created with new, and its users must not keep a plain pointer
 * past the show time.
 */
#include "presentation.h"

#include "common/folders.h"
#include "common/message_table.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QLabel>
#include <QScreen>

namespace kz {

// SplashShowing is true from Form_Load() until the destructor. SplashClosed turns true when the
// show time runs out, before the news callback and the actual closing, so both can be true
// together.
bool SplashShowing = false;
bool SplashClosed = false;

namespace {

constexpr int kWidth = 6420, kHeight = 5280; // twips

// Twips of the original layout at 15 twips a pixel (96 dots an inch).
int px(int twips)
{
    // Integer division drops the fraction: 6420 twips give 428 pixels, and 4975 give 331.
    return twips / 15;
}

QLabel *makeLabel(QWidget *parent, int left, int top, int width, bool centred = false)
{
    auto *label = new QLabel(parent);
    label->move(px(left), px(top));
    // A label outside a layout keeps the size it had when made: give it the
    // room its line may take (to the window's right margin for the lines
    // that start at the left edge).
    label->setFixedWidth(px(width > 0 ? width : kWidth - 2 * left));
    label->setFixedHeight(px(240));
    label->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    label->setStyleSheet(QStringLiteral("color: #808080;"));
    QFont font(QStringLiteral("Arial"));
    label->setFont(font);
    return label;
}

} // namespace

Presentation::Presentation(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Presentation"));
    setFixedSize(px(kWidth), px(kHeight));
    setAutoFillBackground(true);

    m_picture1 = new QLabel(this);
    // The title stands above the version lines, not behind them.
    m_picture1->setGeometry(0, 0, width(), px(2400));
    m_picture1->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Arial"), 28, QFont::Bold);
    m_picture1->setFont(titleFont);
    m_picture1->setText(QStringLiteral("Vazuziv"));

    m_programName = new QLabel(this);
    m_programName->setObjectName(QStringLiteral("ProgramName"));
    m_programName->setGeometry(0, px(1900), width(), px(400));
    m_programName->setAlignment(Qt::AlignCenter);
    m_programName->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));

    m_label1 = makeLabel(this, 2640, 2520, 2775, true);
    QFont bold(QStringLiteral("Arial"), 10, QFont::Bold);
    m_label1->setFont(bold);
    m_label7 = makeLabel(this, 2640, 2760, 2775, true);
    m_label8 = makeLabel(this, 105, 4380, 0);
    m_label6 = makeLabel(this, 105, 4570, 0);
    m_label5 = makeLabel(this, 105, 4975, 0);
    m_image1 = new QLabel(this);
    m_image1->move(px(4320), px(3360));
    m_image1->setText(QStringLiteral("TS"));

    m_timer1.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, &Presentation::Timer1_Timer);
    // Comes last because it writes to the labels and starts the timer, which must exist and be
    // connected by then.
    Form_Load();
}

Presentation::~Presentation()
{
    SplashShowing = false;
}

// First texts of the lines. Form_Load() then replaces those of m_label1 and m_label7 only if their
// messages are not blank, so these remain as the fallback.
void Presentation::SetSplashCaptions()
{
    m_label8->setText(msg(6706));
    m_label6->setText(msg(5416));
    m_label7->setText(msg(6704));
    m_label5->setText(msg(6984));
    m_label1->setText(msg(6984));
}

QString Presentation::versionLine() const
{
    return m_label1->text();
}

QString Presentation::editionLine() const
{
    return m_label7->text();
}

void Presentation::setProgramName(const QString &name)
{
    m_programName->setText(name);
}

QString Presentation::programName() const
{
    return m_programName->text();
}

void Presentation::setShowTime(int milliseconds)
{
    m_showTime = milliseconds;
    // A running timer starts over with the full new time; otherwise the value waits for the next
    // Form_Load().
    if (m_timer1.isActive())
        m_timer1.start(m_showTime);
}

void Presentation::Form_Load()
{
    SetSplashCaptions();
    SplashShowing = true;
    m_timer1.stop();

    // Without a primary screen the rectangle is empty and the position is computed around the
    // origin instead of reading a null pointer.
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);

    m_timer1.setInterval(m_showTime);
    m_image1->setVisible(CitrixMode);
    m_timer1.start();

    m_label1->hide();
    m_label6->setText(msg(5416));
    // The minor number is padded to two digits: major 3 and minor 4 would read "3.04".
    if (!msg(6699).trimmed().isEmpty())
        m_label1->setText(msg(6699) + QLatin1Char(' ') + QString::number(kVersionMajor) + QLatin1Char('.')
                          + QStringLiteral("%1").arg(kVersionMinor, 2, 10, QLatin1Char('0')));
    m_label1->show();
    if (!msg(5959).trimmed().isEmpty())
        m_label7->setText(msg(5959) + QStringLiteral(" 1"));
    m_label7->show();
    m_label5->setText(msg(4748));
    m_label5->show();
    // Lets pending events, such as painting, run before the caller goes on. As the constructor
    // passes here too, other handlers may run before it returns.
    QCoreApplication::processEvents();
}

// Form_Load() runs again in full, so the texts are reset, the window is centred anew and the show
// time starts from zero.
void Presentation::KeepMeOnTop()
{
    raise();
    Form_Load();
}

void Presentation::Timer1_Timer()
{
    m_timer1.stop();
    SplashClosed = true;
    // Takes one override cursor off the application's stack, so it counts on one having been set
    // beforehand.
    QApplication::restoreOverrideCursor();
    // The news window runs pending events: the splash may be gone after it.
    const QPointer<Presentation> self(this);
    if (newsWhenDue)
        newsWhenDue();
    // If the callback led to the deletion of the splash, the pointer is now null and no member may
    // be touched.
    if (!self)
        return;
    close();
    deleteLater();
}

void Presentation::closeEvent(QCloseEvent *event)
{
    // A splash closed early must not have the timer fire later, which would call the news callback
    // for a closed window.
    m_timer1.stop();
    QWidget::closeEvent(event);
}

} // namespace kz
