#pragma once
// The group browser's tree dragged by the mouse: a group node pressed and
// moved away (outside edit mode) drags the tree onto an estimate window,
// which then asks the browser to insert the group of the selected node.

class QTreeWidget;

namespace kz {

void installGroupTreeDrag(QTreeWidget &tree);

} // namespace kz
