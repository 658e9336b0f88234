/*
 * Builds the tick-box form of the anomaly search and turns it into a bit mask. The constructor
 * ticks the boxes from LineCheckOptions, and confirm writes the mask back and closes the dialog as
 * accepted. Cancel goes through reject, so the shared mask stays as it was and askLineChecks
 * returns false.
 */
#include "line_checks_dialog.h"

#include "common/message_table.h"
#include "estimating/minute/line_find.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

// The captions of the boxes, box n for check bit 2^n.
constexpr int kCheckCaptions[] = {4424, 4394, 4391, 4392, 4423, 4384, 4385, 4422, 4393, 4377, 4378};

} // namespace

QVBoxLayout *buildCheckList(QDialog &dialog, std::span<QCheckBox *> boxes, std::span<const int> captions, int options)
{
    dialog.setWindowTitle(msg(5673));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = new QLabel(msg(5890), &dialog);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // The loop stops at the shorter of the two spans, so box pointers beyond it are left as the
    // caller set them. With options 5, boxes 0 and 2 come up ticked.
    for (size_t n = 0; n < boxes.size() && n < captions.size(); ++n) {
        boxes[n] = new QCheckBox(msg(captions[n]), &dialog);
        boxes[n]->setChecked(options & (1 << n));
        layout->addWidget(boxes[n]);
    }
    layout->addWidget(new QLabel(msg(5452), &dialog));
    return layout;
}

TroubleShootings::TroubleShootings(QWidget *parent) : QDialog(parent)
{
    // A caption too few would end the loop in buildCheckList early and leave null pointers that
    // confirm dereferences, so the build fails instead.
    static_assert(std::size(kCheckCaptions) == std::tuple_size_v<decltype(m_boxes)>);
    QVBoxLayout *layout = buildCheckList(*this, m_boxes, kCheckCaptions, LineCheckOptions);
    auto *buttons = new QHBoxLayout;
    auto *openTask = new QPushButton(msg(314), this);
    auto *allTasks = new QPushButton(msg(452), this);
    auto *cancel = new QPushButton(msg(143), this);
    allTasks->setDefault(true);
    connect(openTask, &QPushButton::clicked, this, [this] { confirm(true); });
    connect(allTasks, &QPushButton::clicked, this, [this] { confirm(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(openTask);
    buttons->addWidget(allTasks);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

QCheckBox &TroubleShootings::box(int bit)
{
    for (size_t n = 0; n < m_boxes.size(); ++n) {
        if (bit == (1 << n))
            return *m_boxes[n];
    }
    // A value that is not one of the single bits, such as 3 or 0, gets the first box.
    return *m_boxes[0];
}

void TroubleShootings::confirm(bool openTaskOnly)
{
    // The mask starts afresh, so no earlier bit survives: boxes 0 and 3 give 9, plus the open-task
    // flag if asked.
    int mask = openTaskOnly ? kCheckOpenTaskOnly : 0;
    for (size_t n = 0; n < m_boxes.size(); ++n)
        mask |= m_boxes[n]->isChecked() ? 1 << n : 0;
    LineCheckOptions = mask;
    accept();
}

bool askLineChecks()
{
    TroubleShootings dialog(QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kz
