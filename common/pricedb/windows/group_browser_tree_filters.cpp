// The group browser's tree of folders and groups, its search box and saved
// filters, and the tree editor over its folders.
#include "list_group_matrix.h"
#include "group_browser_shared.h"

namespace kz {

// --- The tree ----------------------------------------------------------------------------------

void ListGroupMatrix::BuildGroupTree()
{
    // Makes the call cheap to repeat: a filled tree is kept until TreeNeedsRebuild is raised, so
    // code that changes the folders must raise it first.
    if (!TreeNeedsRebuild && !m_treeItems.isEmpty())
        return;
    // Clearing and refilling can make the widget signal a new current item. The flag marks such
    // changes as coming from the program, as it does for the lines grid.
    m_filling = true;
    m_tree->clear();
    // clear() above has deleted the items, so the pointers kept here must go with them.
    m_treeItems.clear();
    m_treeNodes = buildGroupTree(m_database.treeRows());
    for (const GroupTreeNode &node : m_treeNodes) {
        // A parent is given as a position in the node list and has to come before its children.
        // With three items built, parent 2 hangs the node under the third; parent -1, or one not
        // built yet, puts it at the top level.
        auto *item = node.parent >= 0 && node.parent < m_treeItems.size() ? new QTreeWidgetItem(m_treeItems[node.parent])
                                                                          : new QTreeWidgetItem(m_tree);
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, node.key);
        item->setIcon(0, QIcon::fromTheme(node.folder ? QStringLiteral("folder") : QStringLiteral("text-x-generic")));
        // One item is added per node, in the same order, so position n means the same entry in
        // m_treeItems and m_treeNodes. The other tree methods depend on that.
        m_treeItems << item;
    }
    m_filling = false;
    TreeNeedsRebuild = false;
}

// Compares the whole text, case included, and returns the first match in tree order. Callers must
// expect null when there is none.
QTreeWidgetItem *ListGroupMatrix::treeNode(const QString &text) const
{
    for (QTreeWidgetItem *item : m_treeItems)
        if (item->text(0) == text)
            return item;
    return nullptr;
}

void ListGroupMatrix::selectTreeGroup(qint32 index)
{
    // Folders are passed over, so a folder whose index happens to equal the group's cannot be
    // chosen.
    for (int node = 0; node < m_treeNodes.size(); ++node)
        if (!m_treeNodes[node].folder && m_treeNodes[node].index == index) {
            m_tree->setCurrentItem(m_treeItems[node]);
            return;
        }
    // No node carries this group: the first node is taken, so that a filled tree still has a
    // current one.
    if (!m_treeItems.isEmpty())
        m_tree->setCurrentItem(m_treeItems.first());
}

// Brings the lines, title and search box in step with the tree's current node. A folder empties
// the lines; a group is reached by moving the list to its row, so the list and the tree stay on
// the same group.
void ListGroupMatrix::ShowGroupOfSelectedNode()
{
    // Without a current item the position is -1 and nothing changes.
    const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
    if (node < 0)
        return;
    m_badge->clear();
    m_badge->hide();
    if (m_treeNodes[node].folder) {
        // True means the group shown could not be left. This must be asked before the grid is
        // emptied below, or lines typed but not saved would be lost.
        if (RecordTheCurrentGroupShown()) {
            returnToShownGroup();
            return;
        }
        m_filling = true;
        m_lines->setRowCount(0);
        m_filling = false;
        // 0 stands for no group: hasCalculationSheet and the sheet commands ask for an index above
        // 0.
        m_shownGroupIndex = 0;
        m_linesTitle->setText(msg(5272));
        // A folder has no details: the panel and the view combo rest.
        showGroupDetails(nullptr);
        m_details->hide();
        if (!m_searchDriven) {
            // The search box takes the folder's reference, as for a group.
            m_search->setText(m_treeNodes[node].reference);
            m_search->selectAll();
        }
        SetToolStates();
        return;
    }
    // The tree and the list have different orders, so the row is found by the group's index. A
    // group absent from the list leaves everything as it is.
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row].index == m_treeNodes[node].index) {
            const bool typing = m_searchDriven; // the search box moved the tree: its text stays
            m_searchDriven = true;
            m_list->setCurrentCell(row, kName);
            // Put back to its former value and not to false, because Text1_Change may have raised
            // it and still be at work.
            m_searchDriven = typing;
            if (m_list->currentRow() != row)
                return; // the group shown could not be saved: the user stays on it
            if (!typing) {
                m_search->setText(m_treeNodes[node].reference);
                m_search->selectAll();
            }
            ApplyEnablingRules();
            viewWhatChosen(true);
            ShowCurrentGroup();
            return;
        }
}

// Handles a key pressed in the tree; true tells eventFilter to keep the key from the widget. The
// badge collects a quantity typed with Ctrl for the current group, and a plain letter or digit
// starts a search instead.
bool ListGroupMatrix::treeKeyDown(QKeyEvent &event)
{
    const int node = int(m_treeItems.indexOf(m_tree->currentItem()));
    const bool group = node >= 0 && !m_treeNodes[node].folder;
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    // Shows the badge for a group outside edit mode, and only when it holds text; the result true
    // lets a case end with one return.
    const auto endStep = [&] {
        m_badge->setVisible(SharedModeEdit != 1 && group && !m_badge->text().isEmpty());
        return true;
    };
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    // The quantity was typed for the group being left, so it is dropped before the tree moves.
    case Qt::Key_PageDown: m_badge->clear(); return false;
    case Qt::Key_Left:
    case Qt::Key_Right: return false;
    case Qt::Key_Tab: m_badge->clear(); return endStep();
    case Qt::Key_Backspace: m_badge->setText(m_badge->text().chopped(m_badge->text().isEmpty() ? 0 : 1)); return endStep();
    case Qt::Key_Space:
        if (node >= 0 && m_treeNodes[node].folder)
            m_treeItems[node]->setExpanded(!m_treeItems[node]->isExpanded());
        // Consumed on a group too, where it does nothing.
        return true;
    default: break;
    }
    const bool digit = event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9;
    const bool decimal = event.key() == Qt::Key_Comma || event.key() == Qt::Key_Period || event.key() == Qt::Key_Semicolon;
    // The key codes are tested because with Ctrl held the event's text is not the digit itself.
    if (ctrl && (digit || decimal)) {
        if (!group)
            return endStep();
        QString quantity = m_badge->text();
        const QString separator = decimalSeparator();
        if (decimal && !quantity.contains(separator))
            quantity += separator;
        else if (digit && quantity.size() < 7)
            quantity = (quantity == QLatin1String("0") ? QString() : quantity) + QChar('0' + (event.key() - Qt::Key_0));
        m_badge->setText(quantity);
        return endStep();
    }
    const QString text = event.text();
    if (!ctrl && !text.isEmpty() && text.at(0).isLetterOrNumber()) {
        m_badge->clear();
        // The character that was typed becomes the whole search text, with the cursor after it, so
        // the next keys go on from there in the search box.
        m_search->setText(text.left(1));
        m_search->setCursorPosition(1);
        m_search->setFocus();
        Text1_Change(m_search->text());
        return endStep();
    }
    // Keys that get this far are swallowed, which also keeps the tree's built-in search by typing
    // out of play.
    return true;
}

// --- Search box and saved filters ----------------------------------------------------------------

void ListGroupMatrix::Text1_Change(const QString &text)
{
    ReinitTimer10();
    const QString typed = text.trimmed();
    if (SearchMode == 2) {
        // The first node whose reference sorts after the text.
        int found = 0;
        // The nodes are scanned in tree order. When no reference sorts after the text, found stays
        // 0 and the tree goes to its first node, as it does for an empty text.
        if (!typed.isEmpty())
            for (int node = 0; node < m_treeNodes.size(); ++node)
                if (db::compareText(m_treeNodes[node].reference, typed) > 0) {
                    found = node;
                    break;
                }
        if (found < m_treeItems.size()) {
            // While this is up, ShowGroupOfSelectedNode leaves the search box alone; otherwise it
            // would overwrite what the user is typing.
            m_searchDriven = true;
            m_tree->setCurrentItem(m_treeItems[found]);
            m_tree->scrollToItem(m_treeItems[found]); // its folders open on the way
            m_searchDriven = false;
        }
        return;
    }
    int row = 0;
    if (!typed.isEmpty() && !m_searchKeys.isEmpty()) {
        // The list is in the database's order: the first key at or after the text.
        const auto found = std::partition_point(m_searchKeys.cbegin(), m_searchKeys.cend(), [&](const QString &key) {
            // The binary search needs every key before the text to come first, so m_searchKeys
            // must be sorted as compareText sorts and hold its keys in row order.
            return db::compareText(key, typed) < 0;
        });
        // With keys A10, B20 and C30, "B" stops at row 1, while "Z" runs past the end and is
        // brought back to the last row, 2.
        row = found == m_searchKeys.cend() ? int(m_searchKeys.size()) - 1 : int(found - m_searchKeys.cbegin());
    }
    // A filter hides rows: the first shown row from there down, else up.
    int shown = -1;
    for (int candidate = row; candidate < m_groups.size() && shown < 0; ++candidate)
        if (!m_list->isRowHidden(candidate))
            shown = candidate;
    for (int candidate = row - 1; candidate >= 0 && shown < 0; --candidate)
        if (!m_list->isRowHidden(candidate))
            shown = candidate;
    // With every row hidden shown is still -1 and the list does not move.
    if (shown >= 0)
        moveToRow(shown);
}

// Selects a row for the program and leaves the search text untouched. The column stays where the
// user had it unless it lies before the name column. The flag is lowered at the end whatever it
// was before, so a caller that still needs it must raise it again.
void ListGroupMatrix::moveToRow(int row)
{
    m_searchDriven = true;
    m_list->setCurrentCell(row, std::max<int>(kName, m_list->currentColumn()));
    m_list->scrollToItem(m_list->item(row, kName));
    m_searchDriven = false;
}

void ListGroupMatrix::LoadFilterList()
{
    // Refilling the combo changes its text; the flag keeps that from being taken for a choice by
    // the user.
    m_filterBusy = true;
    SavedFilters = readGroupFilters(groupFilterFileName(m_path, MyPathNum), msg(6346));
    m_filter->clear();
    m_filter->addItem(msg(6346));
    // The "no filter" entry takes one place, so the combo holds at most kSavedGroupFilters entries
    // in all.
    for (int entry = 0; entry < SavedFilters.size() && entry < kSavedGroupFilters - 1; ++entry)
        m_filter->addItem(SavedFilters.at(entry));
    if (ActiveFilter.isEmpty())
        m_filter->setCurrentIndex(0);
    else
        m_filter->setEditText(ActiveFilter);
    m_filterBusy = false;
}

void ListGroupMatrix::SaveFilterList()
{
    // What gets saved is the text now in the combo, so the caller must put the filter there first.
    // The list is then read back, so the combo shows what the file holds.
    writeGroupFilters(groupFilterFileName(m_path, MyPathNum), SavedFilters, m_filter->currentText());
    LoadFilterList();
}

void ListGroupMatrix::filterChosen(const QString &text)
{
    m_filterBusy = true;
    // A copy, because ApplyGroupFilter may empty the pattern it is given. The outcome is read from
    // ActiveFilter below and not from this text.
    QString pattern = text;
    ApplyGroupFilter(pattern);
    m_filterBusy = false;
    if (!ActiveFilter.isEmpty()) {
        // Replaces the typed text by the filter in force, which is trimmed, before SaveFilterList
        // picks it up from the combo.
        m_filter->setEditText(ActiveFilter);
        SaveFilterList();
    } else {
        LoadFilterList();
    }
    m_list->setFocus();
}

// Leaves the filter combo as it is; filterChosen reloads it afterwards.
void ListGroupMatrix::removeFilter()
{
    ActiveFilter.clear();
    for (int row = 0; row < m_groups.size(); ++row)
        m_list->setRowHidden(row, false);
    if (!m_groups.isEmpty())
        moveToRow(0);
    showGroupCount();
}

// Answers a request from outside to show a group. A pending filter request is served first and
// ends the call; otherwise the group is sought in the tree or the list, and an exact hit may be
// inserted or receive the estimate's sheet.
void ListGroupMatrix::MatchTheGroup(const QString &TheDescroToFind, const QString &TheReferenceToFind,
                                    bool ImportTheGroupIfMatch, bool KeepMeOpen)
{
    // A group sheet left for this call is read by it or dropped, whatever
    // the call does.
    const bool retrieve = RetrievalKeepMode == QLatin1String("RETRIEVETHEGROUP");
    // Cleared at once, so the request counts for this call alone; its value is kept in retrieve.
    RetrievalKeepMode.clear();
    // Runs at every return below, edit mode included. After RetrieveStoredSheet has removed the
    // file itself, this second removal finds nothing to do.
    const auto spent = qScopeGuard([retrieve] {
        if (retrieve)
            QFile::remove(TempPath + kRetrievedGroupSheetFile);
    });
    if (SharedModeEdit == 1)
        return;
    ReinitTimer10();
    ExpandWindow();
    if (!m_database.isOpen())
        return; // it could not come back to its database: it closes
    if (RetrievalMode.startsWith(QLatin1String("FILTER:"))) {
        // The list by name ("L") or by reference, filtered on the pattern;
        // a window showing its tree leaves it for that list.
        const int wanted = RetrievalMode.mid(7, 1) == QLatin1String("L") ? 0 : 1;
        // Position 7 holds the letter, position 8 is skipped and the pattern starts at 9:
        // "FILTER:L door" asks for the list by name with the pattern "door".
        QString pattern = RetrievalMode.mid(9).trimmed();
        RetrievalMode.clear();
        if (SearchMode != wanted) {
            // The field before the wanted one in the switch's cycle.
            SearchMode = wanted == 1 ? 0 : (m_database.hasTree() ? 2 : 1);
            SwitchSearchField();
        }
        ApplyGroupFilter(pattern);
        m_list->setFocus();
        return;
    }
    // The group sought could be on a hidden row, so the whole list is shown again first.
    if (!ActiveFilter.isEmpty())
        removeFilter();
    bool exact = false;
    if (SearchMode == 2) {
        // In the tree: the node of the group (or folder), else the node that
        // follows its reference, else the first node; the folders on the way open.
        if (m_treeItems.isEmpty())
            return;
        QStringList texts;
        texts.reserve(m_treeItems.size());
        for (const QTreeWidgetItem *item : std::as_const(m_treeItems))
            texts << item->text(0);
        const GroupSearchStop stop = findGroupInTree(texts, TheDescroToFind, TheReferenceToFind);
        // A search without a stopping place gives a negative position, which becomes the first
        // node.
        const int node = std::max(stop.position, 0);
        m_badge->clear();
        m_badge->hide();
        m_tree->setCurrentItem(m_treeItems[node]);
        if (m_treeNodes[node].folder && !m_treeItems[node]->isExpanded())
            m_treeItems[node]->setExpanded(true);
        m_tree->scrollToItem(m_treeItems[node]);
        // Called directly, since choosing the node that is already current sends no change signal.
        ShowGroupOfSelectedNode(); // a folder shows no lines
        m_tree->setFocus();
        // A folder can match the text exactly, but it is no group, so it must not lead to an
        // insertion below.
        exact = stop.exact && !m_treeNodes[node].folder;
    } else {
        QList<GroupListKey> rows;
        rows.reserve(m_groups.size());
        // listText counts rows and columns from 1. The keys are added row by row, so a position
        // found in them is the list row itself.
        for (int row = 0; row < m_groups.size(); ++row)
            rows.append({listText(row + 1, kName + 1), listText(row + 1, kReference + 1)});
        const bool byName = SearchMode == 0;
        const GroupSearchStop stop = findGroupInList(rows, TheDescroToFind, TheReferenceToFind, byName);
        if (stop.position >= 0) {
            moveToRow(stop.position);
        } else if (const int before = nearestGroupRowBefore(rows, TheDescroToFind, TheReferenceToFind, byName, msg(5041));
                   before >= 0) {
            // Not found: the list stays on the last group before it.
            moveToRow(before);
        }
        ShowCurrentGroup();
        m_list->setFocus();
        exact = stop.exact;
    }
    if (ImportTheGroupIfMatch && exact) {
        if (hasCalculationSheet()) {
            // A group computed by its sheet is not put in as it is: the user
            // sees its lines first.
            if (SharedModeEdit == 2)
                changeMode(0);
            m_lines->setFocus();
        } else {
            SetUndoPoint(QString());
            InsertCurrentGroup(true);
            // The window is closed after the insertion has used its current group.
            if (!KeepMeOpen)
                close();
            return;
        }
    }
    // The sheet of the estimate's line goes with the group it was made
    // from, not with the nearest one.
    if (retrieve && exact)
        RetrieveStoredSheet();
}

// Hides the rows that do not match. The pattern is emptied when the filter is lifted or finds
// nothing; a blank pattern, or the one already active, changes nothing.
void ListGroupMatrix::ApplyGroupFilter(QString &pattern)
{
    const QString typed = pattern.trimmed();
    if (typed.isEmpty())
        return;
    // Both message texts lift the filter, whatever their case: 6347 when it is filled in, and
    // 6346, which is the first entry of the combo.
    const QString noFilter = msg(6347).trimmed().isEmpty() ? msg(6346).trimmed() : msg(6347).trimmed();
    if (typed.compare(noFilter, Qt::CaseInsensitive) == 0 || typed.compare(msg(6346).trimmed(), Qt::CaseInsensitive) == 0) {
        pattern.clear();
        removeFilter();
        return;
    }
    if (typed.compare(ActiveFilter, Qt::CaseInsensitive) == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList matched;
    try {
        matched = m_database.matching(SearchMode == 0 ? GroupOrder::Name : GroupOrder::Reference, typed);
    } catch (const db::Error &) {
        // A failed query counts as no match, so the wait cursor is restored below and the user
        // gets the same message.
        matched.clear();
    }
    QApplication::restoreOverrideCursor();
    if (matched.isEmpty()) {
        showMessage(msg(1157) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(SearchMode == 0 ? 5387 : 5388),
                    MessageIcon::Exclamation, msg(5262));
        pattern.clear();
        removeFilter();
        return;
    }
    QSet<QString> kept;
    // Rows are recognised by their text, in capitals on both sides, so a difference in case hides
    // nothing and groups with the same text are shown together.
    for (const QString &text : matched)
        kept.insert(text.toUpper());
    ActiveFilter = typed;
    const int column = SearchMode == 0 ? kName : kReference;
    int first = -1;
    for (int row = 0; row < m_groups.size(); ++row) {
        const bool shown = kept.contains(listText(row + 1, column + 1).toUpper());
        m_list->setRowHidden(row, !shown);
        if (shown && first < 0)
            first = row;
    }
    // The current row may just have been hidden, so the list moves to the first one left.
    if (first >= 0)
        moveToRow(first);
    showGroupCount();
}

// Takes keys from the tree, the search box and the filter's edit field before the widgets see
// them; true means the key is used up.
bool ListGroupMatrix::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_tree)
        return treeKeyDown(static_cast<QKeyEvent &>(*event));
    if (event->type() == QEvent::KeyPress && watched == m_search) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if ((key.modifiers() & Qt::ControlModifier) && SharedModeEdit != 1) {
            // With Ctrl held the key's text is a control character: read its key.
            if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) {
                typeQuantity(QString(QChar('0' + (key.key() - Qt::Key_0))), false);
                m_list->setFocus();
                return true;
            }
            if (key.key() == Qt::Key_Comma || key.key() == Qt::Key_Period || key.key() == Qt::Key_Semicolon) {
                typeQuantity({}, true);
                m_list->setFocus();
                return true;
            }
        }
        const bool up = key.key() == Qt::Key_Up || key.key() == Qt::Key_PageUp;
        const bool down = key.key() == Qt::Key_Down || key.key() == Qt::Key_PageDown;
        if (up || down) {
            // Page keys move by one row only from the search box.
            m_list->setFocus();
            // Hidden rows are stepped over: from row 3 with 4 and 5 hidden, Down lands on 6.
            // Running past either end leaves the current row unchanged.
            int row = m_list->currentRow();
            do
                row += down ? 1 : -1;
            while (row >= 0 && row < m_groups.size() && m_list->isRowHidden(row));
            if (row >= 0 && row < m_groups.size())
                m_list->setCurrentCell(row, std::max<int>(kName, m_list->currentColumn()));
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_filter->lineEdit()) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            // filterChosen can open a message box; the test keeps Enter from starting it again
            // while it is running.
            if (!m_filterBusy)
                filterChosen(m_filter->currentText());
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            // Puts back the text of the filter in force without applying anything.
            m_filter->setEditText(ActiveFilter.isEmpty() ? msg(6346) : ActiveFilter);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- The tree editor ----------------------------------------------------------------------------

namespace {

// The folders of the browser's group database, for the tree editor.
class GroupTreeStore : public TreeStore
{
public:
    explicit GroupTreeStore(GroupDatabase &database) : m_database(database) {}
    bool groups() const override { return true; }
    QList<TreeEntry> entries() override
    {
        QList<TreeEntry> rows;
        for (const auto &[reference, name] : m_database.treeFolders())
            rows.append({reference, name});
        return rows;
    }
    // Takes the whole list of folders, in the order given. The number passed along is not used for
    // groups.
    bool replace(const QList<TreeEntry> &entries, int, QString &error) override
    {
        QList<QPair<QString, QString>> rows;
        rows.reserve(entries.size());
        for (const TreeEntry &entry : entries)
            rows.append({entry.code, entry.text});
        return m_database.replaceTreeFolders(rows, error);
    }

private:
    // Borrowed, not owned: the database has to outlive the store.
    GroupDatabase &m_database;
};

} // namespace

void ListGroupMatrix::EditGroupTree()
{
    // Any right other than "RW" on the library's folder is refused before the editor opens.
    if (GetUserRights(FolderOfPath(m_path), QStringLiteral("GROUPS")).compare(QLatin1String("RW"), Qt::CaseInsensitive)
        != 0) {
        showMessage(msg(3281), MessageIcon::Exclamation, msg(2248));
        m_tree->setFocus();
        return;
    }
    // Lines still being typed are saved first; if they cannot be, the tree is not edited.
    if (RecordTheCurrentGroupShown())
        return;
    HandOverText = QStringLiteral("GROUPS");
    // The editor answers through this shared text, so an old answer must be cleared or it would
    // look like a change.
    DialogAnswer.clear();
    {
        // Declared before the editor, so it is destroyed after the dialog that uses it.
        GroupTreeStore store(m_database);
        EditTheTree editor(store, this);
        editor.exec();
    }
    HandOverText.clear();
    if (!DialogAnswer.isEmpty()) {
        // Without this flag BuildGroupTree would keep the tree it already has.
        TreeNeedsRebuild = true;
        BuildGroupTree();
    }
    showListOrTree();
    ApplyTheDisplayMode();
    DialogAnswer.clear();
    m_tree->setFocus();
}


} // namespace kz
