#include "bar_customize_dialogs.h"

#include "common/message_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// Message numbers of the windows' texts.
constexpr int kCustomizeTitle = 5300;
constexpr int kMenusFrame = 4637;
constexpr int kOtherFrame = 1194;
constexpr int kPersonalizedMenus = 895;
constexpr int kFullMenusAfterDelay = 907;
constexpr int kLargeIcons = 265;
constexpr int kToolTips = 906;
constexpr int kShortcutsInToolTips = 124;
constexpr int kAnimationLabel = 800;
constexpr int kClose = 244;
constexpr int kReset = 392;
constexpr int kVisibleTools = 355;
constexpr int kPersoMenuTitle = 5299;
constexpr int kHide = 598;
constexpr int kShow = 127;
constexpr int kShownHeader = 4523;
constexpr int kHiddenHeader = 4522;

const QString kHeaderPadding(20, QLatin1Char(' '));

void showState(QCheckBox *box, const CheckBoxState &state)
{
    box->setChecked(state.checked);
    box->setEnabled(state.enabled);
}

QTreeWidget *toolList(int headerMessage, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setColumnCount(1);
    list->setHeaderLabels({msg(headerMessage) + kHeaderPadding});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void fillList(QTreeWidget *list, const QList<ListedTool> &tools)
{
    list->clear();
    for (const ListedTool &tool : tools) {
        auto *item = new QTreeWidgetItem(list, {tool.text});
        item->setData(0, Qt::UserRole, tool.id);
    }
}

} // namespace

// --- Customize ---------------------------------------------------------------

Customize::Customize(bar::CommandBar &bar, BarCustomizeHost &host, QWidget *parent)
    : QDialog(parent), m_logic(bar, host)
{
    setWindowTitle(msg(kCustomizeTitle));
    m_personalizedMenus = new QCheckBox(msg(kPersonalizedMenus), this);
    m_fullMenusAfterDelay = new QCheckBox(msg(kFullMenusAfterDelay), this);
    m_largeIcons = new QCheckBox(msg(kLargeIcons), this);
    m_toolTips = new QCheckBox(msg(kToolTips), this);
    m_shortcutsInToolTips = new QCheckBox(msg(kShortcutsInToolTips), this);
    m_animation = new QComboBox(this);
    m_animation->addItems(CustomizeLogic::animationNames());

    auto *menus = new QGroupBox(msg(kMenusFrame), this);
    auto *menusLayout = new QVBoxLayout(menus);
    menusLayout->addWidget(m_personalizedMenus);
    menusLayout->addWidget(m_fullMenusAfterDelay);
    auto *other = new QGroupBox(msg(kOtherFrame), this);
    auto *otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(m_largeIcons);
    otherLayout->addWidget(m_toolTips);
    otherLayout->addWidget(m_shortcutsInToolTips);
    auto *animationRow = new QHBoxLayout;
    animationRow->addWidget(new QLabel(msg(kAnimationLabel), this));
    animationRow->addWidget(m_animation);
    otherLayout->addLayout(animationRow);

    auto *closeButton = new QPushButton(msg(kClose), this);
    auto *resetButton = new QPushButton(msg(kReset), this);
    auto *toolsButton = new QPushButton(msg(kVisibleTools), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(toolsButton);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(menus);
    layout->addWidget(other);
    layout->addLayout(buttons);

    const auto forward = [this](QCheckBox *box, void (CustomizeLogic::*click)(bool)) {
        connect(box, &QCheckBox::clicked, this, [this, click](bool checked) {
            (m_logic.*click)(checked);
            DisplayForm();
        });
    };
    forward(m_personalizedMenus, &CustomizeLogic::clickPersonalizedMenus);
    forward(m_fullMenusAfterDelay, &CustomizeLogic::clickFullMenusAfterDelay);
    forward(m_largeIcons, &CustomizeLogic::clickLargeIcons);
    forward(m_toolTips, &CustomizeLogic::clickToolTips);
    forward(m_shortcutsInToolTips, &CustomizeLogic::clickShortcutsInToolTips);
    connect(m_animation, &QComboBox::activated, this, [this](int position) { m_logic.chooseAnimation(position); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(resetButton, &QPushButton::clicked, this, [this] {
        m_logic.resetCustomization();
        DisplayForm();
    });
    connect(toolsButton, &QPushButton::clicked, this, [this] {
        m_restrictionsRequested = true;
        accept();
    });
    DisplayForm();
}

void Customize::DisplayForm()
{
    m_logic.DisplayForm();
    showState(m_personalizedMenus, m_logic.personalizedMenus());
    showState(m_fullMenusAfterDelay, m_logic.fullMenusAfterDelay());
    showState(m_largeIcons, m_logic.largeIcons());
    showState(m_toolTips, m_logic.toolTips());
    showState(m_shortcutsInToolTips, m_logic.shortcutsInToolTips());
    m_animation->setCurrentIndex(m_logic.animation());
}

void Customize::done(int result)
{
    m_logic.close();
    QDialog::done(result);
}

// --- PersoMenu ---------------------------------------------------------------

PersoMenu::PersoMenu(bar::CommandBar &bar, BarCustomizeHost &host, QWidget *parent)
    : QDialog(parent), m_logic(bar, host)
{
    setWindowTitle(msg(kPersoMenuTitle));
    m_shownList = toolList(kShownHeader, this);
    m_hiddenList = toolList(kHiddenHeader, this);
    m_hideButton = new QPushButton(msg(kHide), this);
    m_showButton = new QPushButton(msg(kShow), this);
    auto *closeButton = new QPushButton(msg(kClose), this);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_hideButton);
    middle->addWidget(m_showButton);
    middle->addStretch();
    middle->addWidget(closeButton);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_shownList);
    layout->addLayout(middle);
    layout->addWidget(m_hiddenList);

    m_shownList->installEventFilter(this);
    m_hiddenList->installEventFilter(this);
    connect(m_hideButton, &QPushButton::clicked, this, [this] {
        m_logic.hideTools(selectedRows(*m_shownList));
        fillLists();
    });
    connect(m_showButton, &QPushButton::clicked, this, [this] {
        m_logic.showTools(selectedRows(*m_hiddenList));
        fillLists();
    });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (!m_logic.closeWithButton())
            return;
        m_closing = true;
        accept();
    });

    m_logic.load();
    fillLists();
    if (m_shownList->topLevelItemCount() > 0)
        m_shownList->topLevelItem(0)->setSelected(true);
}

void PersoMenu::fillLists()
{
    fillList(m_shownList, m_logic.shownTools());
    fillList(m_hiddenList, m_logic.hiddenTools());
    updateButtons();
}

void PersoMenu::updateButtons()
{
    m_hideButton->setEnabled(m_logic.canHide());
    m_showButton->setEnabled(m_logic.canShow());
}

QList<int> PersoMenu::selectedRows(const QTreeWidget &list)
{
    QList<int> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->isSelected())
            rows.append(row);
    }
    return rows;
}

bool PersoMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_shownList)
            m_logic.focusShownList();
        else if (watched == m_hiddenList)
            m_logic.focusHiddenList();
        updateButtons();
    }
    return QDialog::eventFilter(watched, event);
}

void PersoMenu::reject()
{
    if (!m_closing)
        m_logic.closeWithoutSaving();
    QDialog::reject();
}

void runCustomizeDialogs(bar::CommandBar &bar, BarCustomizeHost &host, QWidget *parent)
{
    bool restrictions = false;
    {
        Customize customize(bar, host, parent);
        customize.exec();
        restrictions = customize.restrictionsRequested();
    }
    if (restrictions) {
        PersoMenu perso(bar, host, parent);
        perso.exec();
    }
}

} // namespace kz
