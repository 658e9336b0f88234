#pragma once
// The two customisation windows of the command bar, Customize (display
// options, reset) and PersoMenu (which tools stay visible). They hold the
// widgets and forward every action to CustomizeLogic and PersoMenuLogic
// (bar_customize_logic.h), which do the work.

#include "bar_customize_logic.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;

namespace kz {

class Customize : public QDialog
{
    Q_OBJECT

public:
    Customize(bar::CommandBar &bar, BarCustomizeHost &host, QWidget *parent = nullptr);

    // Sets every control from the bar's current settings.
    void DisplayForm();
    // Whether the user asked for the list of visible tools on leaving.
    bool restrictionsRequested() const { return m_restrictionsRequested; }

    void done(int result) override;

private:
    CustomizeLogic m_logic;
    QCheckBox *m_personalizedMenus;
    QCheckBox *m_fullMenusAfterDelay;
    QCheckBox *m_largeIcons;
    QCheckBox *m_toolTips;
    QCheckBox *m_shortcutsInToolTips;
    QComboBox *m_animation;
    bool m_restrictionsRequested = false;
};

class PersoMenu : public QDialog
{
    Q_OBJECT

public:
    PersoMenu(bar::CommandBar &bar, BarCustomizeHost &host, QWidget *parent = nullptr);

    // Leaving by the close box or Escape: nothing saved.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLists();
    void updateButtons();
    static QList<int> selectedRows(const QTreeWidget &list);

    PersoMenuLogic m_logic;
    QTreeWidget *m_shownList;
    QTreeWidget *m_hiddenList;
    QPushButton *m_hideButton;
    QPushButton *m_showButton;
    bool m_closing = false; // closing through the close button
};

// Shows Customize modally, then PersoMenu when the user asked for it: what a
// program runs when the user asks to customise its bar.
void runCustomizeDialogs(bar::CommandBar &bar, BarCustomizeHost &host, QWidget *parent);

} // namespace kz
