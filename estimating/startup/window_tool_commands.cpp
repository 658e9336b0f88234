/*
 * Registers the main window's tools for arranging windows, full screen, help and news, and does
 * their work. A command reaches the MDI area or the active estimate window only when it runs, so
 * it acts on the windows open at that moment. The same registration installs an application-wide
 * event filter that leaves editing keys to a cell being typed in. The commands keep a reference to
 * the main window, which must outlive them.
 */
#include "window_tool_commands.h"

#include "common/ui/help_and_about.h"
#include "rorev.h"

#include "common/command_not_available.h"
#include "common/system_services.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"

#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cmath>

namespace kz {

namespace {

// The windows to arrange, in the order the area stacks them; minimised ones
// apart.
QList<QMdiSubWindow *> windowsOf(QMdiArea &area, bool minimised)
{
    QList<QMdiSubWindow *> windows;
    // Creation order does not change when another window is activated, so arranging twice puts
    // each window in the same place.
    for (QMdiSubWindow *window : area.subWindowList(QMdiArea::CreationOrder)) {
        if (window->isHidden() || window->isMinimized() != minimised)
            continue;
        windows.append(window);
    }
    return windows;
}

// Tiles: rows of windows one above the other (horizontally) or columns side
// by side (vertically), as even as the count allows.
void tile(QMdiArea &area, bool sideBySide)
{
    const QList<QMdiSubWindow *> windows = windowsOf(area, false);
    if (windows.isEmpty())
        return;
    // A maximised window goes back to its normal state first, so that it can take the size of its
    // tile.
    for (QMdiSubWindow *window : windows)
        if (window->isMaximized())
            window->showNormal();
    const QRect space = area.viewport()->rect();
    const int count = int(windows.size());
    // Beyond three windows a second line of tiles takes the rest.
    const int lines = count > 3 ? int(std::ceil(std::sqrt(double(count)))) : count;
    // Rounded up so that the lines hold all the windows: five windows give 3 lines (the root of 5
    // is 2.24) of at most (5 + 2) / 3 = 2, that is 2, 2 and 1.
    const int perLine = (count + lines - 1) / lines;
    int index = 0;
    for (int line = 0; line < lines && index < count; ++line) {
        // The last line may hold fewer windows, and they share its whole length: in the case of
        // five, the last one is twice as long as the others.
        const int inLine = std::min(perLine, count - index);
        for (int k = 0; k < inLine; ++k, ++index) {
            QRect cell;
            if (sideBySide) {
                const int w = space.width() / lines, h = space.height() / inLine;
                cell = QRect(space.left() + line * w, space.top() + k * h, w, h);
            } else {
                const int h = space.height() / lines, w = space.width() / inLine;
                cell = QRect(space.left() + k * w, space.top() + line * h, w, h);
            }
            windows[index]->setGeometry(cell);
        }
    }
}

// Lays the minimised windows from the bottom left corner rightwards, and starts a new row above
// when one is full. In an area 500 wide, icons 200 wide stand at 0 and 200, and the third begins
// the next row.
void arrangeIcons(QMdiArea &area)
{
    const QList<QMdiSubWindow *> icons = windowsOf(area, true);
    const QRect space = area.viewport()->rect();
    int left = space.left();
    int bottom = space.bottom();
    for (QMdiSubWindow *icon : icons) {
        const QSize size = icon->size();
        // The second test keeps an icon wider than the area in the row it would start; otherwise
        // it would move up and leave an empty row.
        if (left + size.width() > space.right() && left > space.left()) {
            left = space.left();
            bottom -= size.height();
        }
        // QRect's bottom() is the last pixel row inside, hence the + 1: with a bottom of 399, an
        // icon 30 high is put at 370 and covers 370 to 399.
        icon->move(left, bottom - size.height() + 1);
        left += size.width();
    }
}

// The cast goes from the registry's interface to the widget behind it, whose parent is the MDI
// sub-window. Gives null without an active estimate window or when the parent is something else,
// so callers must test it.
QMdiSubWindow *activeSubWindow()
{
    RegisteredEstimateWindow *window = activeEstimateWindow();
    auto *widget = dynamic_cast<QWidget *>(window);
    return widget ? qobject_cast<QMdiSubWindow *>(widget->parentWidget()) : nullptr;
}

// A cell being typed keeps its editing keys (copy, cut, paste, undo, select
// all, the text keys) before any key of the command bar.
class CellEditingKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride before it looks for a shortcut; accepting it makes the key
        // arrive as an ordinary key press instead of running a command.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *grid = qobject_cast<sheet::SheetView *>(watched);
        // The focus may be on the grid itself or on a direct child of it, such as an editor, so
        // the parent is tried too.
        if (!grid && watched->parent())
            grid = qobject_cast<sheet::SheetView *>(watched->parent());
        if (!grid || !grid->isEditing())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        static constexpr QKeySequence::StandardKey kEditingKeys[] = {
            QKeySequence::Copy, QKeySequence::Cut,  QKeySequence::Paste,
            QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
        };
        const bool editingKey = std::any_of(std::begin(kEditingKeys), std::end(kEditingKeys),
                                            [key](QKeySequence::StandardKey k) { return key->matches(k); });
        // Control and Alt combinations are left to the command bar even if they carry text, unless
        // they are among the editing keys above.
        const bool textKey = !key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (!editingKey && !textKey)
            return false;
        event->accept();
        return true;
    }
};

} // namespace

void ArrangeWindows(QMdiArea &area, int arrangement)
{
    switch (WindowArrangement(arrangement)) {
    case WindowArrangement::Cascade:
        // As in tile(), maximised windows are restored before they are placed.
        for (QMdiSubWindow *window : windowsOf(area, false))
            if (window->isMaximized())
                window->showNormal();
        area.cascadeSubWindows();
        break;
    case WindowArrangement::TileHorizontally: tile(area, false); break;
    case WindowArrangement::TileVertically: tile(area, true); break;
    default: arrangeIcons(area); break;
    }
}

void switchToEstimateWindow(int slot)
{
    // The bounds are tested first, because the later tests and the access below index the registry
    // with the slot.
    if (slot < 0 || slot > EstimateWindows.upperBound() || !EstimateWindows.isInUse(slot))
        return;
    RegisteredEstimateWindow *window = EstimateWindows[slot].SlotWindow;
    if (!window)
        return;
    window->activateWindow();
    // Pending events are handled before the caller goes on, so other handlers can run inside this
    // call; don't rely on state read before it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void MnuHelpItem_Click(ROREV &main, int index)
{
    if (index == kHelpContents) {
        ShowEnterpriseHelp();
    } else if (index == kAboutBox) {
        CopyRight box(&main);
        box.exec();
    }
}

void registerWindowToolCommands(ROREV &main)
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        // Keeps a second registration from installing a second filter. The application owns the
        // object as its parent.
        static CellEditingKeys *keys = nullptr;
        if (!keys) {
            keys = new CellEditingKeys(application);
            application->installEventFilter(keys);
        }
    }
    CommandRegistry &registry = commandRegistry();
    struct Arrangement
    {
        const char *tool;
        WindowArrangement arrangement;
    };
    static constexpr Arrangement kArrangements[] = {
        {"ID_Cascade", WindowArrangement::Cascade},
        {"ID_Horizontal", WindowArrangement::TileHorizontally},
        {"ID_Vertical", WindowArrangement::TileVertically},
        {"ID_Réorganiserlesicônes", WindowArrangement::Icons},
    };
    // The arrangement is copied into the command, since `row` is gone by the time the tool is
    // clicked. The names need fromUtf8 because one of them has accents.
    for (const Arrangement &row : kArrangements)
        registry.add(QString::fromUtf8(row.tool), [&main, arrangement = int(row.arrangement)] {
            ArrangeWindows(*main.mdiArea(), arrangement);
        });
    registry.add(QStringLiteral("ID_Pleinécran"), [] {
        // Maximises the active estimate window within the MDI area, not the main window; without
        // one the tool does nothing.
        if (QMdiSubWindow *window = activeSubWindow())
            window->showMaximized();
    });
    // The Help items go through the active estimate window, which ends
    // what it must first, then comes back to the main window's Help menu.
    for (const auto &[tool, item] : {std::pair{"ID_Aide", kHelpContents}, std::pair{"ID_Aproposde", kAboutBox}})
        registry.add(QString::fromLatin1(tool), [&main, item = item] {
            // The main window's own MnuHelpItem_Click runs when there is no active estimate window
            // or when that window's method returns false.
            RegisteredEstimateWindow *window = activeEstimateWindow();
            if (!window || !window->MnuHelpItem_Click(item))
                MnuHelpItem_Click(main, item);
        });
    registry.add(QStringLiteral("ID_What'sNew"), &ShowWhatsNew);
    // The online documentation and the update page answer once their
    // address is set; until then the tools say they are not available.
    registry.add(QStringLiteral("ID_PrintableDoc"), [&main] {
        // The address is looked up at each click, so one set after registration is used without
        // registering again.
        const QString address = configuredAddress(AddressKey::Documentation);
        if (address.isEmpty())
            ShowCommandNotAvailable(main.commandBar().bar().tool(QStringLiteral("ID_PrintableDoc"))->caption());
        else
            ShellOpen(address);
    });
}

} // namespace kz
