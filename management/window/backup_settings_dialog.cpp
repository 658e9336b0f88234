/*
 * Shows the backup folder and frequency in a small form and hands them back through folder() and
 * frequency(). The folder box is read-only: its text changes only through browse(), which asks for
 * a file name and keeps the part up to the last slash. Nothing is stored here; validated() tells
 * whether OK closed the form.
 */
#include "backup_settings_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {
constexpr int kCaption = 7735, kFolder = 7738, kFrequency = 7739, kBrowse = 1994, kChooseThis = 5809,
              kChooseFolder = 5814, kTooLong = 7129, kFolderTitle = 7130, kOk = 340, kCancel = 143;
// The list in code order: never, daily, weekly, monthly, yearly, once, twice a week, fortnightly, half-yearly.
constexpr int kFrequencies[9] = {3647, 7740, 7741, 7742, 7743, 7747, 7744, 7745, 7746};
} // namespace

BackupSettingsDialog::BackupSettingsDialog(const QString &folder, int frequency, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BackupSettings"));
    // A window title would show the & of a menu text as a plain character.
    QString caption = msg(kCaption);
    setWindowTitle(caption.remove(QLatin1Char('&')));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *row = new QHBoxLayout;
    m_folder = new QLineEdit(folder.trimmed(), this);
    m_folder->setObjectName(QStringLiteral("Text2"));
    m_folder->setReadOnly(true);
    m_folder->setMinimumWidth(360);
    auto *browse = new QPushButton(msg(kBrowse), this);
    browse->setObjectName(QStringLiteral("Command5"));
    // Otherwise Enter would open the file dialog, not press OK, while this button has the focus.
    browse->setAutoDefault(false);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    form->addRow(msg(kFolder), row);
    m_frequency = new QComboBox(this);
    m_frequency->setObjectName(QStringLiteral("Combo1"));
    for (int message : kFrequencies)
        m_frequency->addItem(msg(message));
    // The frequency code is the list position, so reordering kFrequencies would change what a
    // given code means. Code 7 selects the eighth entry; -1 or 9 falls back to the first.
    m_frequency->setCurrentIndex(frequency >= 0 && frequency <= 8 ? frequency : 0);
    form->addRow(msg(kFrequency), m_frequency);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, &BackupSettingsDialog::browse);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_validated = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString BackupSettingsDialog::folder() const
{
    return m_folder->text().trimmed();
}

int BackupSettingsDialog::frequency() const
{
    return m_frequency->currentIndex();
}

void BackupSettingsDialog::browse()
{
    // The folder of a file named in it, as the file dialog picks folders.
    const std::optional<QString> chosen =
        prompts().saveFileName({msg(kChooseFolder), folder(), msg(kChooseThis), msg(kChooseThis) + QStringLiteral(" (*)")});
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString name = chosen->trimmed();
    // The limit counts the file name too, not only the folder kept below.
    if (name.size() > 255) {
        showMessage(msg(kTooLong), MessageIcon::Exclamation, msg(kFolderTitle));
        return;
    }
    // The slash stays in the folder: "/data/saves/x" gives "/data/saves/". A name without a slash
    // leaves the box as it was.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        m_folder->setText(name.left(slash + 1));
}

} // namespace kz::mgt
