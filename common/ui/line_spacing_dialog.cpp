/*
 * Builds five exclusive radio buttons from the message numbers handed in, and reads the spacing
 * back as the position of the checked one. The caller runs the dialog and then asks spacing().
 * Cancelling does not put the first selection back, so the dialog's result has to be looked at
 * before the spacing is used.
 */
#include "line_spacing_dialog.h"

#include "common/message_table.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kz {

LineSpacingDialog::LineSpacingDialog(int spacing, QWidget *parent, int labelMessage,
                                     const std::array<int, 5> &captions)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Interligne"));
    setWindowTitle(msg(5732));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(labelMessage), this));
    for (int i = 0; i < 5; ++i) {
        auto *choice = new QRadioButton(msg(captions[size_t(i)]), this);
        choice->setObjectName(QStringLiteral("Option%1").arg(i));
        layout->addWidget(choice);
        m_choices[size_t(i)] = choice;
    }
    // The range test comes before the array access: 3 checks the fourth option, while -1 or 7
    // checks the first.
    m_choices[size_t(spacing < 0 || spacing > 4 ? 0 : spacing)]->setChecked(true);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(msg(143).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    // Neither button answers Enter.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int LineSpacingDialog::spacing() const
{
    for (int i = 0; i < 5; ++i)
        if (m_choices[size_t(i)]->isChecked())
            return i;
    return 0;
}

} // namespace kz
