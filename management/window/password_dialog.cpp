/*
 * Asks for a register's password or changes it, with one dialog for both modes. In check mode OK
 * only hands the typed text to reply(), without comparing it to anything. In change mode OK
 * compares the present password with the stored one, asks for the new one a second time and stores
 * it; a step that fails leaves the dialog open for another try.
 */
#include "password_dialog.h"

#include "management/core/register_settings.h"

#include "common/message_table.h"
#include "common/secrets.h"
#include "common/user_prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {

constexpr int kCaption = 4815, kOk = 340, kCancel = 143, kPresent = 981, kNew = 5064;
constexpr int kWrongPassword = 4821, kConfirmPrompt = 1704, kConfirmDiffers = 4829;
constexpr int kMaxLength = 10;

QLineEdit *passwordBox(QWidget *parent, const char *name, bool masked)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(kMaxLength);
    if (masked)
        box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

GetPassword::GetPassword(Mode mode, QWidget *parent, db::Workspace *workspace, db::Database *database)
    : QDialog(parent), m_mode(mode), m_workspace(workspace), m_database(database)
{
    setObjectName(QStringLiteral("GetPassword"));
    setWindowTitle(msg(kCaption));
    setModal(true);
    auto *form = new QFormLayout;
    // All three boxes are made in both modes, so the pointers are valid whichever mode runs; those
    // not used are hidden.
    m_text3 = passwordBox(this, "Text3", true);
    m_text1 = passwordBox(this, "Text1", true);
    m_text2 = passwordBox(this, "Text2", false);
    if (mode == Mode::Check) {
        form->addRow(msg(kCaption), m_text3);
        m_text1->hide();
        m_text2->hide();
    } else {
        form->addRow(msg(kPresent), m_text1);
        form->addRow(msg(kNew), m_text2);
        m_text3->hide();
    }
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(ok, &QPushButton::clicked, this, &GetPassword::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &GetPassword::Command2_Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void GetPassword::Command1_Click()
{
    if (m_mode == Mode::Check) {
        // Spaces alone count as nothing typed, so an accepted dialog has a reply that is not
        // empty.
        m_reply = m_text3->text().trimmed();
        if (m_reply.isEmpty())
            reject();
        else
            accept();
        return;
    }
    // Change mode needs both; the constructor allows null because check mode uses neither.
    if (!m_database || !m_workspace)
        return;
    if (!secretMatches(storedPassword(*m_database), m_text1->text())) {
        secretRefused();
        showMessage(msg(kWrongPassword), MessageIcon::Critical);
        m_text1->setFocus();
        return;
    }
    secretAccepted();
    const QString chosen = m_text2->text().trimmed();
    // An empty new password is stored without being asked for again.
    if (!chosen.isEmpty()) {
        const std::optional<QString> again = prompts().inputText(msg(kConfirmPrompt), msg(kCaption), QString());
        if (!again || again->trimmed().isEmpty())
            return;
        // Both sides go through normalisedSecret(), so a difference that it removes is not a
        // mismatch.
        if (normalisedSecret(*again) != normalisedSecret(chosen)) {
            showMessage(msg(kConfirmDiffers), MessageIcon::Critical);
            return;
        }
    }
    storePassword(*m_workspace, *m_database, chosen);
    accept();
}

void GetPassword::Command2_Click()
{
    // Drops a reply left from an earlier run of the same dialog.
    m_reply.clear();
    reject();
}

} // namespace kz::mgt
