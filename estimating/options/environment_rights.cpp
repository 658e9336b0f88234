/*
 * Turns a lock text into check boxes and back. The constructor brings the text to 50 characters
 * and ticks the boxes from it, sheetClicked keeps the extra switches in step with their sheets,
 * and lockString writes the boxes over a copy of the opened text, so characters without an
 * editable box pass through unchanged. The buttons only close the dialog; the caller then reads
 * the text it wants.
 */
#include "environment_rights.h"

#include "common/message_table.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kLockLength = 50;

// The sheets the dialog protects, by box; the boxes of sheets 5, 6, 7 and 9
// are shown greyed.
bool protectable(int box)
{
    return (box >= 0 && box <= 3) || box == 7 || (box >= 20 && box <= 37);
}

// Extra switch i: its character and the box of its sheet.
struct Extra
{
    int character, box;
};
// Characters count from 1: {49, 3} reads index 48 for the sheet of box 3. The order must match
// extraMessages and the Check1 numbers.
constexpr Extra kExtras[3] = {{49, 3}, {50, 7}, {48, 2}};

} // namespace

QString normalisedLockString(const QString &locks)
{
    // Fifty characters must be there, since the constructor and lockString index the text without
    // checking its length.
    return locks.left(kLockLength).leftJustified(kLockLength, QLatin1Char(' '));
}

EnvironRights::EnvironRights(const QString &locks, const std::array<QString, kEnvironmentBoxes> &captions,
                             QWidget *parent)
    : QDialog(parent), m_locks(normalisedLockString(locks))
{
    setObjectName(QStringLiteral("EnvironRights"));
    setWindowTitle(msg(7384));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(7385)));
    auto *grid = new QGridLayout;
    // Counts only the boxes in use, so the grid has no holes; the fifteenth, place 14, starts the
    // second column.
    int place = 0;
    for (int box = 0; box < kEnvironmentBoxes; ++box) {
        if (!environmentBoxUsed(box))
            continue;
        auto *check = new QCheckBox(captions[size_t(box)]);
        check->setObjectName(QStringLiteral("Envir_%1").arg(box));
        m_boxes[size_t(box)] = check;
        const int sheet = sheetOfEnvironmentBox(box);
        check->setChecked(protectable(box) && m_locks.at(sheet - 1) != QLatin1Char(' '));
        check->setEnabled(protectable(box));
        grid->addWidget(check, place % 14, place / 14);
        ++place;
        connect(check, &QCheckBox::clicked, this, [this, box] { sheetClicked(box); });
    }
    layout->addLayout(grid);
    const int extraMessages[3] = {7387, 7388, 7387};
    for (int i = 0; i < 3; ++i) {
        const Extra extra = kExtras[i];
        auto *label = new QLabel(captions[size_t(extra.box)]);
        m_extra[size_t(i)] = new QCheckBox(msg(extraMessages[i]));
        m_extra[size_t(i)]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Reads the sheet's box, so the grid must be filled before this loop.
        const bool sheetProtected = m_boxes[size_t(extra.box)]->isChecked();
        m_extra[size_t(i)]->setChecked(sheetProtected && m_locks.at(extra.character - 1) != QLatin1Char(' '));
        m_extra[size_t(i)]->setEnabled(sheetProtected);
        label->setEnabled(sheetProtected);
        layout->addWidget(label);
        layout->addWidget(m_extra[size_t(i)]);
    }
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(msg(340));
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(115));
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EnvironRights::sheetClicked(int box)
{
    for (int i = 0; i < 3; ++i) {
        if (kExtras[i].box != box)
            continue;
        const bool on = m_boxes[size_t(box)]->isChecked();
        // A newly protected sheet starts with its switch ticked, which the user may then clear; an
        // open sheet never keeps one on.
        m_extra[size_t(i)]->setEnabled(on);
        m_extra[size_t(i)]->setChecked(on);
    }
}

QString EnvironRights::lockString() const
{
    QString locks = m_locks;
    // Any non-blank mark of a ticked box comes back as X, so the text can differ from the opened
    // one without a click.
    auto mark = [&locks](int character, bool on) { locks[character - 1] = on ? QLatin1Char('X') : QLatin1Char(' '); };
    for (int box = 0; box < kEnvironmentBoxes; ++box)
        if (m_boxes[size_t(box)] && protectable(box))
            mark(sheetOfEnvironmentBox(box), m_boxes[size_t(box)]->isChecked());
    for (int i = 0; i < 3; ++i)
        mark(kExtras[i].character, m_extra[size_t(i)]->isChecked());
    return locks;
}

} // namespace kz
