#include "macro_parms.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {
constexpr int kCaption = 9938, kTitle = 9927, kData = 9928, kMacro = 9929, kCopy = 9936, kOpen = 9937,
              kDefaultTitle = 4547, kBrowse = 1994, kOk = 340, kCancel = 143, kQuestion = 7785, kCannotUndo = 1710;
}

MacroParms::MacroParms(const MacroEntry &entry, QWidget *parent) : QDialog(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("MacroParms"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(msg(kTitle), this), 0, 0);
    m_title = new QLineEdit(entry.title.trimmed().isEmpty() ? msg(kDefaultTitle) : entry.title, this);
    m_title->setObjectName(QStringLiteral("Text1"));
    m_title->setMaxLength(100);
    grid->addWidget(m_title, 0, 1, 1, 2);
    const int labels[3] = {kData, kMacro, kCopy};
    const QString paths[3] = {entry.dataWorkbook, entry.macroWorkbook, entry.workingCopy};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(msg(labels[i]), this), i + 1, 0);
        m_paths[i] = new QLabel(paths[i], this);
        m_paths[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        m_paths[i]->setFrameShape(QFrame::Panel);
        m_paths[i]->setFrameShadow(QFrame::Sunken);
        m_paths[i]->setMinimumWidth(380);
        grid->addWidget(m_paths[i], i + 1, 1);
        auto *browse = new QPushButton(msg(kBrowse), this);
        browse->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        browse->setAutoDefault(false);
        connect(browse, &QPushButton::clicked, this, [this, i] { choose(i); });
        grid->addWidget(browse, i + 1, 2);
    }
    layout->addLayout(grid);
    m_open = new QCheckBox(msg(kOpen), this);
    m_open->setObjectName(QStringLiteral("Check1"));
    m_open->setChecked(entry.openInProgram);
    layout->addWidget(m_open);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command4"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command5"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &MacroParms::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_title->selectAll();
}

void MacroParms::choose(int which)
{
    const int titles[3] = {kData, kMacro, kCopy};
    FileRequest request;
    QString title = msg(titles[which]);
    request.title = title.remove(QLatin1Char(':')).trimmed();
    const QString now = m_paths[which]->text();
    request.folder = now.isEmpty() ? DataPath : QFileInfo(now).absolutePath();
    request.fileName = now.isEmpty() ? QString() : QFileInfo(now).fileName();
    // The macro workbook exists; the two others are written by the run.
    const std::optional<QString> chosen = which == 1 ? prompts().openFileName(request) : prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    m_paths[which]->setText(QFileInfo(chosen->trimmed()).absoluteFilePath());
}

void MacroParms::confirm()
{
    if (showMessage(msg(kQuestion) + QStringLiteral("\r\n\r\n") + msg(kCannotUndo), MessageIcon::Question, QStringLiteral(" "),
                    MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    const QString title = m_title->text().trimmed();
    m_entry.title = title == msg(kDefaultTitle) ? QString() : title;
    m_entry.dataWorkbook = m_paths[0]->text().trimmed();
    m_entry.macroWorkbook = m_paths[1]->text().trimmed();
    m_entry.workingCopy = m_paths[2]->text().trimmed();
    m_entry.openInProgram = m_open->isChecked();
    m_confirmed = true;
    accept();
}

} // namespace kz
