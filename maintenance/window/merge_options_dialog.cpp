/*
 * Lets the user edit a set of merge flags through ten keep boxes and five must-match boxes. The
 * flags given to the constructor are loaded into the boxes on show and written back only by the OK
 * button, so after a cancel flags() still returns the old values. Each click on a must-match box
 * also resets the last five keep boxes, which pair with the must-match boxes in order.
 */
#include "merge_options_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::maint {

MergeOptionsDialog::MergeOptionsDialog(const MergeFlags &flags, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_slots(flags)
{
    setObjectName(QStringLiteral("MixBase"));
    setWindowTitle(msg(4706));
    auto *box = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<b>%1</b>").arg(msg(6561).toHtmlEscaped()));
    box->addWidget(title);
    auto *frames = new QHBoxLayout;
    auto *keepFrame = new QGroupBox(msg(6965));
    auto *keepBox = new QVBoxLayout(keepFrame);
    static constexpr int keepCaptions[] = {4325, 4430, 4431, 4421, 4413, 4350, 4412, 4365, 4396, 4338};
    for (int i = 0; i < 10; ++i) {
        m_keep[i] = new QCheckBox(msg(keepCaptions[i]));
        m_keep[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Only boxes 5 to 9 can be greyed, since they have a must-match partner: keep box 5 + i
        // belongs to must-match box i.
        m_keep[i]->setTristate(i >= 5);
        keepBox->addWidget(m_keep[i]);
    }
    frames->addWidget(keepFrame);
    auto *matchFrame = new QGroupBox(msg(1059));
    auto *matchBox = new QVBoxLayout(matchFrame);
    matchBox->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(msg(1202).toHtmlEscaped())));
    auto *explanation = new QLabel(msg(6010) + QLatin1Char(' ') + msg(2699));
    explanation->setWordWrap(true);
    matchBox->addWidget(explanation);
    static constexpr int matchCaptions[] = {4011, 4017, 4013, 4014, 4022};
    for (int i = 0; i < 5; ++i) {
        m_mustMatch[i] = new QCheckBox(msg(matchCaptions[i]));
        m_mustMatch[i]->setObjectName(QStringLiteral("Check2_%1").arg(i));
        matchBox->addWidget(m_mustMatch[i]);
        // clicked is sent for the user's clicks but not for setChecked(), so loading the boxes or
        // ticking one again from code does not call the handler.
        connect(m_mustMatch[i], &QCheckBox::clicked, this, [this, i] { mustMatchClicked(i); });
    }
    matchBox->addStretch();
    frames->addWidget(matchFrame);
    box->addLayout(frames);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(msg(369));
    ok->setObjectName(QStringLiteral("Command2"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(143));
    cancel->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Must be set before accept(), which runs done(), where the flag is read.
        m_okPressed = true;
        for (int i = 0; i < 10; ++i)
            m_slots[i] = m_keep[i]->checkState() != Qt::Unchecked;
        for (int i = 0; i < 5; ++i)
            m_slots[DescriptionsMustMatch + i] = m_mustMatch[i]->isChecked();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MergeOptionsDialog::showEvent(QShowEvent *event)
{
    for (int i = 0; i < 10; ++i)
        m_keep[i]->setCheckState(m_slots[i] ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < 5; ++i)
        m_mustMatch[i]->setChecked(m_slots[DescriptionsMustMatch + i]);
    // Runs after the must-match boxes are loaded, because it reads them. It replaces the states
    // just loaded into keep boxes 5 to 9.
    greyKeptFields();
    if (auto *ok = findChild<QPushButton *>(QStringLiteral("Command2")))
        ok->setFocus();
    QDialog::showEvent(event);
}

void MergeOptionsDialog::mustMatchClicked(int index)
{
    // The clicked box has already changed when this runs. If box 2 was the only one ticked, the
    // click unticks it, none is left, and box 2 is ticked again before the message appears.
    bool any = false;
    for (QCheckBox *box : m_mustMatch)
        any = any || box->isChecked();
    if (!any) {
        m_mustMatch[index]->setChecked(true);
        showMessage(msg(6858), MessageIcon::Exclamation);
    }
    greyKeptFields();
}

// With only must-match box 1 ticked, keep box 6 turns grey and boxes 5, 7, 8 and 9 are cleared,
// including ticks the user set there by hand.
void MergeOptionsDialog::greyKeptFields()
{
    // The keep box of a field that must match shows greyed: the field is
    // equal anyway; the others start unticked each time.
    for (int i = 0; i < 5; ++i)
        m_keep[5 + i]->setCheckState(m_mustMatch[i]->isChecked() ? Qt::PartiallyChecked : Qt::Unchecked);
}

MergeFlags MergeOptionsDialog::flags() const
{
    return m_slots;
}

void MergeOptionsDialog::done(int result)
{
    // OK, Cancel, Escape and the title bar's close button all end in done(), so the outcome is
    // recorded here once for all of them.
    m_canceled = !m_okPressed;
    QDialog::done(result);
}

} // namespace kz::maint
