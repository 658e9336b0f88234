#pragma once
// Shows a CommandBar in a Qt main window: the menu-bar band as the window's
// menu bar, every other band as a QToolBar, menu tools as QMenus, combo tools
// as combo boxes. A tool is one QAction shared by all its placements, as it is
// one Tool of the model. The view follows the model's signals (so it repaints
// only when the bar's redraw is on) and reports what the user does back to the
// model's notify* calls; it holds no state of its own that the model lacks.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QIcon;
class QMainWindow;
class QMenu;
class QToolBar;

namespace kz::bar {

class Band;
class CommandBar;
class Tool;

// The icon of a tool's picture: an image file, or an icon of the desktop's
// theme (its fallback theme when the desktop's lacks it); null for none.
QIcon toolPicture(const QString &picture);
// Makes `fallbackTheme` the icon theme used where the desktop's lacks an icon,
// and the theme itself when the session has none (no desktop), after adding
// the icon folders of the data folders to the theme search: the bars then
// show pictures on any desktop. The suite installs Breeze for that.
inline constexpr char kFallbackIconTheme[] = "breeze";
void useFallbackIconTheme(const QString &fallbackTheme = QString::fromLatin1(kFallbackIconTheme));

class CommandBarView : public QObject
{
    Q_OBJECT

public:
    CommandBarView(CommandBar &bar, QMainWindow &window);
    ~CommandBarView() override;

    // The widgets shown for a tool and a band (nullptr when none); for tests
    // and for the window that places the bar.
    QAction *action(const QString &toolId) const;
    QMenu *menu(const QString &toolId) const;
    QToolBar *toolBar(const QString &bandName) const;

private:
    void rebuild();
    void createMissingActions();
    QAction *createAction(Tool &tool);
    void fillMenu(QMenu &menu, const QStringList &entries);
    void fillMenuBar();
    void fillToolBar(const QString &bandName);
    void tidySeparators(QToolBar &toolBar);
    bool placedElsewhere(const QToolBar &toolBar, const Band &band) const;
    QList<QAction *> entryActions(const QStringList &entries) const;
    static bool holdsActions(const QWidget &widget, const QList<QAction *> &wanted);
    void updateTools(const QStringList &ids);
    void updateTool(const Tool &tool);
    void updateBar();
    void showPopUp(const QString &id);
    void toolBarVisibilityChanged(QToolBar *toolBar, bool visible);
    void toolBarMoved(QToolBar *toolBar);

    CommandBar &m_bar;
    QMainWindow &m_window;
    QHash<QString, QAction *> m_actions;  // by exact tool id
    QHash<QString, QMenu *> m_menus;      // menu tools, by exact id
    QHash<QString, QToolBar *> m_toolBars; // by band name
    bool m_updating = false;              // the view itself changes widgets
};

} // namespace kz::bar
