/*
 * Shows a modal dialog that copies chosen fields of one minute line to the lines that resemble it.
 * Ticked boxes in the first frame say which fields make a line alike, and those in the second say
 * which fields are carried. The slot that links the frames keeps each identifying field ticked and
 * locked among the carried ones. The carry reads the boxes into a choice, hands it to
 * carryToLikeLines and shows progress, while a busy flag blocks closing until that call ends.
 */
#include "report_data_dialog.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/minute_grid.h"
#include "platform/db/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kz {

namespace {

// The captions of the identifying boxes (the last one: exact comparison)
// and of the carry boxes.
constexpr int kAlikeCaptions[6] = {4015, 4017, 4012, 4013, 4022, 6285};
// The order is a contract: a caption's position is also the index of its box in m_carry and of its
// flag in the choice's carried array, so reordering captions alone would mislabel the fields.
constexpr int kCarryCaptions[kLikeLineCarriedFieldCount] = {4197, 3743, 3929, 4256, 3909, 4304, 3941, 4064, 4297,
                                                            4306, 4065, 3934, 4105, 3863, 4020, 4252, 4346};

} // namespace

ReportData::ReportData(EstimateContext &estimate, MinuteLineKey source, QWidget *parent)
    : QDialog(parent), m_estimate(estimate), m_source(std::move(source))
{
    setWindowTitle(msg(5829));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);

    m_alikeFrame = new QGroupBox(msg(1058), this);
    auto *alikeLayout = new QVBoxLayout(m_alikeFrame);
    for (int box = 0; box < 6; ++box) {
        m_alike[size_t(box)] = new QCheckBox(msg(kAlikeCaptions[box]), m_alikeFrame);
        alikeLayout->addWidget(m_alike[size_t(box)]);
    }
    m_carryFrame = new QGroupBox(msg(5824), this);
    auto *carryLayout = new QGridLayout(m_carryFrame);
    for (int box = 0; box < kLikeLineCarriedFieldCount; ++box) {
        m_carry[size_t(box)] = new QCheckBox(msg(kCarryCaptions[box]), m_carryFrame);
        // Nine boxes per column, filled downwards: box 8 ends the first column, and box 10 lands
        // on row 1 of column 1.
        carryLayout->addWidget(m_carry[size_t(box)], box % 9, box / 9);
    }
    m_carry[kCarryUserColumns]->setEnabled(minuteGridState(estimate).ThereAreAddedColsInODBC != 0);
    // Connected only once both frames are filled, because the slot reaches into m_carry. No
    // identifying box is ticked at this point.
    for (int box = 0; box < kLikeLineIdentifyingFieldCount; ++box)
        connect(m_alike[size_t(box)], &QCheckBox::toggled, this, [this, box](bool ticked) { alikeToggled(box, ticked); });
    auto *frames = new QHBoxLayout;
    frames->addWidget(m_alikeFrame);
    frames->addWidget(m_carryFrame);
    layout->addLayout(frames);

    m_working = new QLabel(msg(4890), this);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("Label2"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("Label3"));
    m_result->setStyleSheet(QStringLiteral("color: red"));
    m_working->hide();
    m_progress->hide();
    layout->addWidget(m_working);
    layout->addWidget(m_progress);
    layout->addWidget(m_result);

    auto *buttons = new QHBoxLayout;
    m_carryButton = new QPushButton(msg(460), this);
    m_cancelButton = new QPushButton(msg(143), this);
    m_carryButton->setDefault(true);
    connect(m_carryButton, &QPushButton::clicked, this, &ReportData::carry);
    connect(m_cancelButton, &QPushButton::clicked, this, &ReportData::reject);
    buttons->addStretch();
    buttons->addWidget(m_carryButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
}

// An identifying field is carried by definition; at least one stays ticked.
void ReportData::alikeToggled(int box, bool ticked)
{
    // Ticking locks the matching carry box in the ticked state. Unticking leaves it ticked but
    // lets the user clear it.
    QCheckBox *coupled = m_carry[size_t(carryBoxOfIdentifyingBox(box))];
    coupled->setEnabled(!ticked);
    coupled->setChecked(true);
    if (ticked)
        return;
    for (int other = 0; other < kLikeLineIdentifyingFieldCount; ++other) {
        if (m_alike[size_t(other)]->isChecked())
            return;
    }
    showMessage(msg(3174), MessageIcon::Exclamation);
    // This emits toggled again and re-enters the slot for box 0, which locks that field's carry
    // box too. For example, clearing box 2 when it is the last one ticked shows the message, then
    // ticks box 0.
    m_alike[0]->setChecked(true);
}

LikeLinesChoice ReportData::choice() const
{
    LikeLinesChoice choice;
    for (int box = 0; box < kLikeLineIdentifyingFieldCount; ++box)
        choice.alike[size_t(box)] = m_alike[size_t(box)]->isChecked();
    choice.exactCase = m_alike[5]->isChecked();
    // Disabled boxes are read as well, so the locked carry boxes of identifying fields still count
    // as carried.
    for (int box = 0; box < kLikeLineCarriedFieldCount; ++box)
        choice.carried[size_t(box)] = m_carry[size_t(box)]->isChecked();
    return choice;
}

void ReportData::carry()
{
    const LikeLinesChoice chosen = choice();
    // Needed although alikeToggled refuses to clear the last box: that slot runs only on a change,
    // and the dialog opens with none ticked.
    if (std::none_of(chosen.alike.begin(), chosen.alike.end(), [](bool ticked) { return ticked; })) {
        showMessage(msg(1147), MessageIcon::Critical);
        return;
    }
    // Leaving out the first field needs a confirmation; any answer but Yes returns to the dialog
    // with the ticks intact.
    if (!chosen.alike[0]
        && showMessage(msg(1112) + QStringLiteral("\r\r") + msg(2667), MessageIcon::Question, {},
                       MessageButtons::YesNo, 2)
               != MessageAnswer::Yes)
        return;
    // Set before the work starts because the progress callback runs processEvents, through which
    // Escape or the window's close button could otherwise end the dialog in mid-carry.
    m_busy = true;
    m_alikeFrame->hide();
    m_carryFrame->hide();
    m_carryButton->hide();
    m_cancelButton->hide();
    m_carryButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    m_working->show();
    m_progress->show();
    m_progress->setText(QStringLiteral("0/"));
    int written = 0;
    try {
        written = carryToLikeLines(m_estimate, m_source, chosen, [this](int read, int total) {
            m_progress->setText(QString::number(read) + QLatin1Char('/') + QString::number(total));
            QApplication::processEvents();
        });
    } catch (const db::Error &error) {
        // Nothing was written: the carry is one transaction.
        showMessage(msg(2512) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
    }
    m_busy = false;
    // Shows one less than the number written, so 5 gives 4. After a database error written is
    // still 0, and max keeps the result from showing -1.
    m_result->setText(QString::number(std::max(0, written - 1)) + QLatin1Char(' ') + msg(4492));
    WaitSeconds(1);
    accept();
}

QString ReportData::resultText() const
{
    return m_result->text();
}

void ReportData::reject()
{
    if (!m_busy)
        QDialog::reject();
}

// The title bar's close button arrives here, whereas Escape goes to reject directly, so both test
// the flag.
void ReportData::closeEvent(QCloseEvent *event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void showReportData(EstimateContext &estimate, const MinuteLineKey &source)
{
    ReportData dialog(estimate, source, QApplication::activeWindow());
    dialog.exec();
}

} // namespace kz
