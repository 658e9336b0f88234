/*
 * Writes a transfer's callbacks into labels and paints them from within those calls. The
 * constructor builds the two groups of captioned values above a progress and a status line and
 * leaves the panel hidden. cover() empties it, fits it to its parent and shows it; expanding(),
 * line(), found() and status() then set their texts and end in refresh(), which decides whether to
 * paint at once. An event filter on the parent keeps the panel at the parent's size, hidden or
 * not.
 */
#include "group_transfer_panel.h"

#include "common/message_table.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kz {

namespace {

QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumWidth(140);
    label->setStyleSheet(QStringLiteral("font-weight: bold"));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

// `parent` must not be null: its events are filtered here and its size is read later.
GroupTransferPanel::GroupTransferPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SSPanel2"));
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("Frame9"));
    outer->addStretch(1);
    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, content);
    auto *columns = m_columns;

    // What the line asks for: database, folder, the keys of its article.
    auto *asked = new QGroupBox(msg(2032), content);
    asked->setObjectName(QStringLiteral("SSFrame3"));
    auto *askedRows = new QFormLayout(asked);
    const int askedCaptions[7] = {1230, 1521, 4441, 5720, 2768, 2950, 1454};
    for (int i = 0; i < 7; ++i) {
        m_asked[size_t(i)] = valueLabel(asked, QStringLiteral("Demande%1").arg(i));
        askedRows->addRow(msg(askedCaptions[i]), m_asked[size_t(i)]);
    }
    // What was found: the article's keys, its net price, hours, currency and
    // kind of work.
    auto *found = new QGroupBox(msg(5817), content);
    found->setObjectName(QStringLiteral("SSFrame4"));
    auto *foundRows = new QFormLayout(found);
    // The first five captions repeat those of asked rows 2 to 6, so found value i stands against
    // asked value i + 2: caption 4441 is asked row 2 and found row 0.
    const int foundCaptions[9] = {4441, 5720, 2768, 2950, 1454, 1937, 6264, 4761, 6466};
    for (int i = 0; i < 9; ++i) {
        m_found[size_t(i)] = valueLabel(found, QStringLiteral("GotData%1").arg(i));
        foundRows->addRow(msg(foundCaptions[i]), m_found[size_t(i)]);
    }
    columns->addWidget(asked, 0, Qt::AlignTop);
    columns->addWidget(found, 0, Qt::AlignTop);

    auto *progressRow = new QHBoxLayout;
    auto *progressCaption = new QLabel(msg(1047), this);
    progressCaption->setObjectName(QStringLiteral("Label29"));
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("Evolution"));
    m_progress->setStyleSheet(QStringLiteral("font-weight: bold"));
    progressRow->addStretch(1);
    progressRow->addWidget(progressCaption);
    progressRow->addWidget(m_progress);
    progressRow->addStretch(1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    // Index 2 is in front of the lower stretch added above, which moves down: stretch, columns,
    // progress, status, stretch.
    outer->insertLayout(2, progressRow);
    outer->insertWidget(3, m_status);
    // A child hidden explicitly stays hidden when its parent is shown, so the panel waits for
    // cover().
    hide();
    parent->installEventFilter(this);
}

void GroupTransferPanel::cover()
{
    for (QLabel *label : m_asked)
        label->clear();
    for (QLabel *label : m_found)
        label->clear();
    m_progress->clear();
    m_status->clear();
    m_problem = false;
    // A panel already up is emptied but neither raised nor painted at once.
    if (isVisible())
        return;
    // Sized before it is shown, raised above its siblings, and painted last because refresh() does
    // nothing while the panel is invisible.
    fitParent();
    show();
    raise();
    refresh(true);
}

void GroupTransferPanel::uncover()
{
    hide();
}

bool GroupTransferPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitParent();
    return QFrame::eventFilter(watched, event);
}

void GroupTransferPanel::fitParent()
{
    setGeometry(parentWidget()->rect());
    // A narrow window (the reduced browser) shows the two parts one above the other.
    m_columns->setDirection(parentWidget()->width() < 700 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void GroupTransferPanel::expanding(const QString &file, int slot, const QString &name, const QString &reference, int row)
{
    for (QLabel *label : m_asked)
        label->clear();
    // Only the first four values are known at this stage; rows 4 to 6 stay empty.
    m_asked[0]->setText(file.trimmed());
    m_asked[1]->setText(QString::number(slot));
    m_asked[2]->setText(name.trimmed());
    m_asked[3]->setText(reference.trimmed());
    m_progress->setText(QString::number(row));
    m_problem = false;
    m_status->setStyleSheet(QString());
    // Read together with the row number in the progress label, as the limit it counts towards.
    m_status->setText(QStringLiteral("/%1").arg(kMaxExpandedRows));
    refresh(false);
}

void GroupTransferPanel::line(int number, int expected, const std::array<QString, 7> &asked)
{
    for (size_t i = 0; i < m_asked.size(); ++i)
        m_asked[i]->setText(asked[i]);
    // A long folder shows its end, where its name is; the whole on the pointer.
    const QString &folder = asked[1];
    // 48 characters still fit whole; a folder of 60 shows the ellipsis and its last 47, again 48
    // in all.
    m_asked[1]->setText(folder.size() > 48 ? QStringLiteral("…") + folder.right(47) : folder);
    m_asked[1]->setToolTip(folder);
    for (QLabel *label : m_found)
        label->clear();
    m_progress->setText(QStringLiteral("%1 / %2").arg(number).arg(expected));
    refresh(false);
}

void GroupTransferPanel::found(const std::array<QString, 9> &values)
{
    for (size_t i = 0; i < m_found.size(); ++i)
        m_found[i]->setText(values[i]);
    refresh(false);
}

void GroupTransferPanel::status(const QString &text, bool problem)
{
    m_problem = problem;
    m_status->setStyleSheet(problem ? QStringLiteral("color: red; font-weight: bold") : QString());
    m_status->setText(text);
    // A problem is read before the question that follows it.
    refresh(problem);
}

QString GroupTransferPanel::asked(int index) const
{
    // Gives the text as shown, so a long folder comes back shortened. An index out of range, a
    // negative one included, makes at() throw.
    return m_asked.at(size_t(index))->text();
}

QString GroupTransferPanel::foundText(int index) const
{
    return m_found.at(size_t(index))->text();
}

QString GroupTransferPanel::progressText() const
{
    return m_progress->text();
}

QString GroupTransferPanel::statusText() const
{
    return m_status->text();
}

void GroupTransferPanel::refresh(bool now)
{
    if (!isVisible())
        return;
    // The first call paints, the timer not having started yet. After that, calls at 40 and 90 ms
    // are dropped and one at 130 ms paints and restarts the count; a dropped text is already in
    // its label and shows with the next painting.
    if (!now && m_painted.isValid() && m_painted.elapsed() < 100)
        return;
    // repaint() draws before it returns, where update() would wait for the event loop.
    repaint();
    m_painted.start();
}

} // namespace kz
