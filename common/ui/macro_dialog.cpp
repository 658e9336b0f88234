/*
 * Shows one grid row per macro and keeps two stored lists in step with it: the macro list, edited
 * through MacroParms, and the bar list, written from the check boxes. The paths, the list layout,
 * the run and the display of the tools come from the MacroHost, held by reference, so it must
 * outlive the dialog. Ticks and confirmed parameters are written at once, so leaving the dialog
 * has nothing to save or undo.
 */
#include "macro_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "macro_parms.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {
constexpr int kCaption = 4548, kDefaultTitle = 4547, kRun = 3987, kParameters = 1994, kOnBar = 899, kClose = 244;
}

MacroDialog::MacroDialog(MacroHost &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Macro"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *heading = new QLabel(msg(kOnBar), this);
    heading->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(heading, 0, 3);
    const MacroList list = readMacroList(m_host.macroListPath(), m_host.macroListLayout());
    const std::array<bool, kMacroCount> onBar = readMacroBar(m_host.macroBarPath());
    for (int k = 0; k < kMacroCount; ++k) {
        // An empty stored title stands for the default text, here and again after an edit.
        const QString title = list[size_t(k)].title.isEmpty() ? msg(kDefaultTitle) : list[size_t(k)].title;
        m_titles[size_t(k)] = new QLabel(title, this);
        m_titles[size_t(k)]->setObjectName(QStringLiteral("Label1_%1").arg(k));
        m_titles[size_t(k)]->setMinimumWidth(240);
        m_titles[size_t(k)]->installEventFilter(this);
        m_run[size_t(k)] = new QPushButton(msg(kRun), this);
        m_run[size_t(k)]->setObjectName(QStringLiteral("Command1_%1").arg(k));
        m_parameters[size_t(k)] = new QPushButton(msg(kParameters), this);
        m_parameters[size_t(k)]->setObjectName(QStringLiteral("Command2_%1").arg(k));
        m_onBar[size_t(k)] = new QCheckBox(this);
        m_onBar[size_t(k)]->setObjectName(QStringLiteral("Check1_%1").arg(k));
        // Set before toggled is connected, so that filling the box does not write the bar list
        // back.
        m_onBar[size_t(k)]->setChecked(onBar[size_t(k)]);
        for (QPushButton *b : {m_run[size_t(k)], m_parameters[size_t(k)]})
            b->setAutoDefault(false);
        grid->addWidget(m_titles[size_t(k)], k + 1, 0);
        grid->addWidget(m_run[size_t(k)], k + 1, 1);
        grid->addWidget(m_parameters[size_t(k)], k + 1, 2);
        grid->addWidget(m_onBar[size_t(k)], k + 1, 3, Qt::AlignCenter);
        connect(m_run[size_t(k)], &QPushButton::clicked, this, [this, k] { run(k); });
        connect(m_parameters[size_t(k)], &QPushButton::clicked, this, [this, k] { parameters(k); });
        connect(m_onBar[size_t(k)], &QCheckBox::toggled, this, &MacroDialog::barChanged);
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(msg(kClose), this);
    m_close->setObjectName(QStringLiteral("Command3"));
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &MacroDialog::closeList);
    // Escape and the window's close button end in reject() and bypass closeList(). Since accept()
    // does not emit rejected, the tools are shown with their tips once, whichever way the user
    // leaves.
    connect(this, &QDialog::rejected, this, [this] { m_host.showMacroTools(true); });
    m_loading = false;
}

bool MacroDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A QLabel has no clicked signal, so the titles are watched here. The isEnabled() test keeps a
    // title from opening its parameters while a macro runs.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
        for (int k = 0; k < kMacroCount; ++k)
            if (watched == m_titles[size_t(k)] && m_titles[size_t(k)]->isEnabled()) {
                parameters(k);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void MacroDialog::parameters(int k)
{
    MacroList list = readMacroList(m_host.macroListPath(), m_host.macroListLayout());
    MacroParms dialog(list[size_t(k)], this, m_host.macroListLayout());
    dialog.exec();
    if (!dialog.confirmed())
        return;
    MacroEntry entry = dialog.entry();
    m_host.completeMacroEntry(entry);
    // The list is read again: another program may have changed another entry.
    list = readMacroList(m_host.macroListPath(), m_host.macroListLayout());
    // Only row k is replaced in the fresh list: if another program changed entry 2 while entry 5
    // was edited here, both changes are kept.
    list[size_t(k)] = entry;
    if (!writeMacroList(m_host.macroListPath(), list, m_host.macroListLayout())) {
        m_host.macroListNotWritten();
        return;
    }
    m_titles[size_t(k)]->setText(entry.title.isEmpty() ? msg(kDefaultTitle) : entry.title);
    // The ticks have not changed, but this call also makes the host show its tools again, now with
    // the new entry in the list.
    barChanged();
}

void MacroDialog::run(int k)
{
    const auto enable = [this](bool on) {
        for (int i = 0; i < kMacroCount; ++i)
            for (QWidget *w : std::initializer_list<QWidget *>{m_run[size_t(i)], m_parameters[size_t(i)], m_titles[size_t(i)]})
                w->setEnabled(on);
        m_close->setEnabled(on);
    };
    // Disabling a widget takes its focus away. The focus therefore leaves the Run button first,
    // and is given to the close button a second time once that is enabled again.
    m_close->setFocus();
    enable(false);
    m_host.runMacro(k);
    enable(true);
    m_close->setFocus();
}

void MacroDialog::barChanged()
{
    if (m_loading)
        return;
    // The bar list is written whole from the ten boxes, not just the box that changed.
    std::array<bool, kMacroCount> shown{};
    for (int k = 0; k < kMacroCount; ++k)
        shown[size_t(k)] = m_onBar[size_t(k)]->isChecked();
    writeMacroBar(m_host.macroBarPath(), shown);
    m_host.showMacroTools(false);
}

void MacroDialog::closeList()
{
    m_host.showMacroTools(true);
    accept();
}

} // namespace kz
