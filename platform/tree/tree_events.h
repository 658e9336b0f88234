#pragma once
// The events of a tree control, as its owner (the estimate window) receives
// them. The model raises Expand and Collapse, whether the user or code changed
// the state; the view raises the mouse, focus and drag events of the user.
//
// Positions are in twips from the top left corner of the control (1,440 to the
// inch, 15 to a pixel on a 96-dpi screen).

#include "tree_node.h"

class QObject;

namespace kz::tree {

// Mouse buttons and shift keys of the mouse events, combined as flags.
enum MouseButton { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum ShiftKey { ShiftKeyDown = 1, ControlKeyDown = 2, AltKeyDown = 4 };

// Where a drag stands in relation to the control.
enum class DragState { Enter = 0, Leave = 1, Over = 2 };

// Every handler does nothing unless overridden.
class TreeEvents
{
public:
    virtual ~TreeEvents() = default;

    virtual void click() {}
    virtual void nodeClick(Node node) {}
    virtual void doubleClick() {}
    virtual void mouseDown(int button, int shift, int x, int y) {}
    virtual void mouseMove(int button, int shift, int x, int y) {}
    virtual void mouseUp(int button, int shift, int x, int y) {}
    virtual void gotFocus() {}
    // `source` is the control the drag started from (the tree itself when it
    // drags one of its nodes).
    virtual void dragOver(QObject *source, int x, int y, DragState state) {}
    virtual void dragDrop(QObject *source, int x, int y) {}
    // Only for nodes that have children: a node without any has nothing to show or hide.
    virtual void collapse(Node node) {}
    virtual void expand(Node node) {}
};

} // namespace kz::tree
