/*
 * Builds three dialogs by hand: a popup list of profiles and two password forms. The list keeps
 * its result as one string, set by closeWith(), which also decides whether the dialog ends
 * accepted or rejected. The lock form checks the typed password against the stored one and flips
 * its locked state; for a new password it runs the change form on the same stored value and takes
 * the result back on acceptance. Results stay in members, to be read once exec() has returned.
 */
#include "profile_dialogs.h"

#include "common/message_table.h"
#include "common/secrets.h"
#include "common/user_prompts.h"
#include "reports/engine/profile_list.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::report {

namespace {

constexpr int kListTitle = 2927, kFolderMode = 908, kRecentMode = 909, kBrowse = 1511, kClear = 5514;
constexpr int kCancel = 143;
constexpr int kLockTitle = 7689, kPasswordLabel = 4816, kUnlock = 216, kLock = 463, kChange = 167;
constexpr int kClose = 115;
constexpr int kChangeTitle = 1484, kOld = 981, kNew = 5064, kAgain = 1702, kOk = 164;
constexpr int kWrongPassword = 4214, kDifferent = 4829, kChanged = 4212;

// Text is hidden while typed and stops at 20 characters, the same limit for the current, new and
// repeated password, so a long one is cut alike wherever it is entered. The object name lets
// findChild() reach the box.
QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(20);
    return box;
}

} // namespace

EmulateListBox::EmulateListBox(QWidget *parent) : QDialog(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("EmulateListBox"));
    setWindowTitle(msg(kListTitle));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_mode = new QPushButton(msg(kFolderMode), this);
    m_browse = new QPushButton(msg(kBrowse), this);
    m_browse->setObjectName(QStringLiteral("Command1"));
    m_clear = new QPushButton(msg(kClear), this);
    m_clear->setObjectName(QStringLiteral("Command2"));
    auto *cancel = new QPushButton(msg(kCancel), this);
    auto *layout = new QVBoxLayout(this);
    for (QWidget *widget : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_mode),
                            static_cast<QWidget *>(m_browse), static_cast<QWidget *>(m_clear),
                            static_cast<QWidget *>(cancel)})
        layout->addWidget(widget);
    // Integer division: 3990 / 15 gives 266 pixels.
    setFixedWidth(3990 / 15);
    // The row clicked indexes m_paths, which fill() keeps parallel to the list. An index outside
    // it gives an empty string, which closes as a cancel.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        closeWith(m_paths.value(m_list->row(item)));
    });
    connect(m_mode, &QPushButton::clicked, this, [this] { fill(!m_recent); });
    connect(m_browse, &QPushButton::clicked, this, [this] { closeWith(QStringLiteral(":LOADPROFIL")); });
    connect(m_clear, &QPushButton::clicked, this, [this] { closeWith(QStringLiteral(":CLEARPROFIL")); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWith(QString()); });
    // Comes after the buttons are made, because fill() sets the text or state of three of them.
    fill(true);
    if (parent)
        move(parent->mapToGlobal(QPoint(520 / 15, 750 / 15)));
}

// Replaces the list with the recent or the folder profiles. Names and paths are cleared and added
// together, so row n of the list belongs to m_paths[n]; sorting the list widget alone would break
// that.
void EmulateListBox::fill(bool recent)
{
    m_recent = recent;
    m_answer.clear();
    m_paths.clear();
    m_list->clear();
    for (const ListedProfile &profile : recent ? recentProfiles() : folderProfiles()) {
        m_list->addItem(profile.name + QStringLiteral("    [") + profile.folder + QLatin1Char(']'));
        m_paths << profile.path;
    }
    const int n = m_list->count();
    // No rows or one row give 255 / 15 = 17 pixels, three rows (195 * 3 + 60) / 15 = 43. From 30
    // rows on the height stays at 6105 / 15 = 407 and the list scrolls.
    m_list->setFixedHeight((n >= 30 ? 6105 : n == 0 ? 255 : 195 * n + 60) / 15);
    // The button names the list it would switch to, not the one on view.
    m_mode->setText(msg(recent ? kFolderMode : kRecentMode));
    m_browse->setEnabled(recent);
    m_clear->setEnabled(recent);
    m_list->setFocus();
    adjustSize();
}

// An empty answer means rejected, whatever the path it came from; the two colon words and a real
// path mean accepted.
void EmulateListBox::closeWith(const QString &answer)
{
    m_answer = answer;
    done(answer.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
}

// Return on a current row is answered here, before QDialog could pass the key to its default
// button. Without a current row it goes on to QDialog.
void EmulateListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return closeWith(QString());
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_list->currentRow() >= 0)
        return closeWith(m_paths.value(m_list->currentRow()));
    QDialog::keyPressEvent(event);
}

LockForm::LockForm(bool locked, const QString &stored, QWidget *parent)
    : QDialog(parent), m_locked(locked), m_stored(stored)
{
    setObjectName(QStringLiteral("LockForm"));
    setWindowTitle(msg(kLockTitle));
    m_password = passwordBox(this, "Text1");
    auto *toggle = new QPushButton(msg(locked ? kUnlock : kLock), this);
    toggle->setObjectName(QStringLiteral("Command1"));
    toggle->setDefault(true);
    auto *change = new QPushButton(msg(kChange), this);
    change->setObjectName(QStringLiteral("Command2"));
    auto *cancel = new QPushButton(msg(kClose), this);
    auto *layout = new QFormLayout(this);
    layout->addRow(msg(kPasswordLabel), m_password);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {toggle, change, cancel})
        buttons->addWidget(button);
    layout->addRow(buttons);
    connect(toggle, &QPushButton::clicked, this, &LockForm::accept);
    connect(change, &QPushButton::clicked, this, &LockForm::changePassword);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A wrong password leaves the form open and both the state and the stored value untouched. The
// state flips just before the form closes as accepted.
void LockForm::accept()
{
    if (!secretMatches(m_stored, m_password->text())) {
        secretRefused();
        showMessage(msg(kWrongPassword), MessageIcon::Exclamation, QStringLiteral(" "));
        m_password->setFocus();
        return;
    }
    secretAccepted();
    m_locked = !m_locked;
    QDialog::accept();
}

// The lock form stays open and its state does not change; the next press of the lock button is
// checked against the new password.
void LockForm::changePassword()
{
    ChangePassword dialog(m_stored, this);
    if (dialog.exec() == QDialog::Accepted)
        m_stored = dialog.storedPassword();
}

ChangePassword::ChangePassword(const QString &stored, QWidget *parent) : QDialog(parent), m_stored(stored)
{
    setObjectName(QStringLiteral("ChangePassword"));
    setWindowTitle(msg(kChangeTitle));
    // The current password is typed, never shown: only its hash is kept.
    m_current = passwordBox(this, "Text1");
    m_new = passwordBox(this, "Text2");
    m_again = passwordBox(this, "Text3");
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kClose), this);
    auto *layout = new QFormLayout(this);
    layout->addRow(msg(kOld), m_current);
    layout->addRow(msg(kNew), m_new);
    layout->addRow(msg(kAgain), m_again);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &ChangePassword::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The current password is checked before the two new ones are compared, and the stored value is
// replaced after both tests have passed, so an early return keeps the old one.
void ChangePassword::accept()
{
    if (!secretMatches(m_stored, m_current->text())) {
        secretRefused();
        showMessage(msg(kWrongPassword), MessageIcon::Exclamation, QStringLiteral(" "));
        m_current->setFocus();
        return;
    }
    secretAccepted();
    // Compared in normalised form, so "chantier" and "CHANTIER " count as the same password.
    if (normalisedSecret(m_new->text()) != normalisedSecret(m_again->text())) {
        showMessage(msg(kDifferent), MessageIcon::Exclamation, QStringLiteral(" "));
        m_new->setFocus();
        return;
    }
    m_stored = hashSecret(m_new->text());
    showMessage(msg(kChanged), MessageIcon::Information, QStringLiteral(" "));
    QDialog::accept();
}

} // namespace kz::report
