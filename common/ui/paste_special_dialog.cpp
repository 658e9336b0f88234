/*
 * Offers five exclusive paste options and turns the checked one into a PasteChoice. The
 * constructor enables the options the caller's situation allows, accept() works out the answer
 * before closing, and askPasteSpecial() wraps the whole exchange in one modal call. The option
 * table, the radio buttons and the enumeration share one order, on which the lookups by index
 * depend.
 */
#include "paste_special_dialog.h"

#include "common/message_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kz {

namespace {

struct Option
{
    int message;
    PasteChoice choice;
    const char *word;
};
// Keep the rows in the order of PasteChoice: pasteChoiceWord() uses the enum value as index, so
// Formulas, value 2, must find "PasteFormulas" in row 2. accept() also names rows by position.
constexpr Option kOptions[] = {
    {1627, PasteChoice::All, "PasteAll"},
    {4911, PasteChoice::Formats, "PasteFormat"},
    {4912, PasteChoice::Formulas, "PasteFormulas"},
    {4913, PasteChoice::Values, "PasteValues"},
    {1628, PasteChoice::FromGeneralClipboard, "PasteFromGeneralClip"},
};

} // namespace

QString pasteChoiceWord(PasteChoice choice)
{
    return QString::fromLatin1(kOptions[int(choice)].word);
}

PasteSpecialDialog::PasteSpecialDialog(bool lockedEnvironment, bool allowGeneralClipboard, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PasteSpecial"));
    setWindowTitle(msg(1616));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *option = new QRadioButton(msg(kOptions[i].message), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        group->addButton(option, i);
        layout->addWidget(option);
        m_options[size_t(i)] = option;
    }
    m_options[0]->setChecked(true);
    // Locked, the first stays selected (and answers) until another is chosen.
    m_options[0]->setEnabled(!lockedEnvironment);
    m_options[1]->setEnabled(!lockedEnvironment);
    m_options[4]->setEnabled(allowGeneralClipboard);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(178), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    buttons->addButton(msg(143).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Command2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PasteSpecialDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    adjustSize();
    // Centred in the area the desktop leaves free for windows; adjustSize() has to come first,
    // since the position is computed from the final size.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void PasteSpecialDialog::accept()
{
    // Values is the fallback. The loop looks at the first three options only, so with option 3
    // checked nothing matches and Values stays; with option 4 checked the test below replaces it,
    // provided that option is enabled.
    m_answer = PasteChoice::Values;
    for (int i = 0; i < 3; ++i)
        if (m_options[size_t(i)]->isChecked()) {
            m_answer = kOptions[i].choice;
            break;
        }
    if (*m_answer == PasteChoice::Values && m_options[4]->isChecked() && m_options[4]->isEnabled())
        m_answer = PasteChoice::FromGeneralClipboard;
    QDialog::accept();
}

// Returns nothing when the dialog is cancelled or closed, so callers can tell that from a choice.
std::optional<PasteChoice> askPasteSpecial(bool lockedEnvironment, bool allowGeneralClipboard)
{
    PasteSpecialDialog dialog(lockedEnvironment, allowGeneralClipboard, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace kz
