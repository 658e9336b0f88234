/*
 * Lets the user remove one or all of an estimate's bookmarks from a modal list. The constructor
 * builds the widgets with disabled buttons and starts a one-shot timer; its handler fills the
 * list, then enables the buttons or closes the dialog when there is nothing to show. The removal
 * handlers act on the estimate directly and then accept, so the caller needs no result and only
 * restores the focus.
 */
#include "bookmark_removal_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/minute_bookmarks.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kz {

namespace {

constexpr int kFillDelay = 250; // ms: the list is filled once the dialog shows
// Caps the minimum width only: a text 1200 pixels wide still asks for a list of 900.
constexpr int kWidestList = 900; // pixels

} // namespace

RemoveBookmark::RemoveBookmark(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setWindowTitle(msg(6199));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    m_remove = new QPushButton(msg(439), this);
    m_removeAll = new QPushButton(msg(6167), this);
    m_cancel = new QPushButton(msg(143), this);
    m_remove->setObjectName(QStringLiteral("Command1"));
    m_removeAll->setObjectName(QStringLiteral("Command3"));
    m_cancel->setObjectName(QStringLiteral("Command2"));
    m_remove->setDefault(true);
    for (QPushButton *button : {m_remove, m_removeAll, m_cancel}) {
        // Nothing can be chosen before the list is filled; Timer1_Timer enables the buttons again.
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    connect(m_remove, &QPushButton::clicked, this, &RemoveBookmark::removeChosen);
    connect(m_removeAll, &QPushButton::clicked, this, &RemoveBookmark::removeAll);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &RemoveBookmark::removeChosen);
    layout->addLayout(buttons);
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(kFillDelay);
    connect(&m_timer1, &QTimer::timeout, this, &RemoveBookmark::Timer1_Timer);
    adjustSize();
    centreOnScreen();
    m_timer1.start();
}

void RemoveBookmark::centreOnScreen()
{
    const QRect area = screen()->availableGeometry();
    move(CenteredLeft(area.left(), area.width(), width()), CenteredTop(area.top(), area.height(), height()));
}

void RemoveBookmark::Timer1_Timer()
{
    m_list->clear();
    m_list->addItems(bookmarkTexts(m_estimate));
    if (m_list->count() == 0) {
        showMessage(msg(1345), MessageIcon::Exclamation, msg(5273));
        // The buttons are still disabled here, so the dialog closes itself.
        reject();
        return;
    }
    // A row is selected from the start, so the default button has an entry to act on at once.
    m_list->setCurrentRow(0);
    // Wide enough for the longest text, within the screen.
    m_list->setMinimumWidth(std::min(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 4, kWidestList));
    // The new minimum width changes the dialog's size, so it is fitted and centred a second time.
    adjustSize();
    centreOnScreen();
    for (QPushButton *button : {m_remove, m_removeAll, m_cancel})
        button->setEnabled(true);
}

// The list shows the slots in order: an entry's row is its slot.
void RemoveBookmark::removeChosen()
{
    if (m_list->currentRow() >= 0)
        removeBookmark(m_estimate, m_list->currentRow());
    accept();
}

void RemoveBookmark::removeAll()
{
    removeAllBookmarks(m_estimate);
    accept();
}

void RemoveZeBookmark(EstimateContext &estimate, QWidget *parent)
{
    RemoveBookmark dialog(estimate, parent);
    dialog.exec();
    // Runs however the dialog was closed, since exec returns only then.
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
