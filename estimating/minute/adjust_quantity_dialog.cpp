/*
 * Builds a modal choice between three radio buttons and turns the checked one into a scope word.
 * The button handlers set m_answer before they close the dialog, and askQuantityScope reads it
 * once exec returns. Closing the window by its title bar or Escape runs neither handler, so the
 * answer stays empty.
 */
#include "adjust_quantity_dialog.h"

#include "common/message_table.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz {

AdjustQty::AdjustQty(const QString &offer, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AdjustQty"));
    setModal(true);
    setWindowTitle(msg(7426));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(7427), this));
    // Messages 7428 to 7430 label the options; Command1_Click relies on this order.
    for (int k = 0; k < 3; ++k) {
        m_options[size_t(k)] = new QRadioButton(msg(7428 + k), this);
        m_options[size_t(k)]->setObjectName(QStringLiteral("Option1_%1").arg(k));
        layout->addWidget(m_options[size_t(k)]);
    }
    // The middle option is enabled for every offer, so the default can always be chosen.
    m_options[1]->setChecked(true);
    // "ONLYTWOGROUPS" leaves options 1 and 2, "TWOGROUPS" all three, any other text options 0 and
    // 1.
    if (offer == kOfferOnlyTwoGroups)
        m_options[0]->setEnabled(false);
    else
        m_options[2]->setEnabled(offer == kOfferTwoGroups);
    auto *buttons = new QHBoxLayout;
    auto *adjust = new QPushButton(msg(7431), this);
    adjust->setObjectName(QStringLiteral("Command1"));
    adjust->setDefault(true);
    auto *cancel = new QPushButton(msg(115), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(adjust);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(adjust, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void AdjustQty::Command1_Click()
{
    m_answer = m_options[0]->isChecked() ? kScopeOneRow : m_options[1]->isChecked() ? kScopeOneGroup : kScopeAllGroups;
    accept();
}

void AdjustQty::Command2_Click()
{
    m_answer.clear();
    reject();
}

QString askQuantityScope(const QString &offer)
{
    AdjustQty dialog(offer, QApplication::activeWindow());
    dialog.exec();
    return dialog.answer();
}

} // namespace kz
