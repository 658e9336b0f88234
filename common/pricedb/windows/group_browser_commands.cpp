// The group browser's keys and marks, its display modes and the tools of its bar.
#include "list_group_matrix.h"
#include "group_browser_shared.h"

namespace kz {

// --- Keys and marks ----------------------------------------------------------------------------

bool ListGroupMatrix::F1BookGROUP_KeyDown(int index, QKeyEvent &event)
{
    ReinitTimer10();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    // Index 1 is the grid of the group's lines, where a plain Delete is the only key handled.
    // Returning true uses the key up; false leaves it to the grid. The part after this block
    // serves the list of groups.
    if (index == 1) {
        if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (event.key() != Qt::Key_Delete)
            return false;
        // `column` counts from 1 here, as lineText does, while the table counts from 0. Grid
        // column 6 is therefore case 7 below.
        const int row = m_lines->currentRow(), column = m_lines->currentColumn() + 1;
        if (SharedModeEdit != 1 || row < 0) {
            QApplication::beep();
            return true;
        }
        // A cell that was never filled has no item, so one is created to give the cases below
        // something to write to.
        QTableWidgetItem *item = m_lines->item(row, column - 1);
        if (!item) {
            item = cell({});
            m_lines->setItem(row, column - 1, item);
        }
        // Some columns have a resting value instead of a blank: 7 goes back to "1" and 8 to
        // ".kzb". Column 9 depends on column 8: blank when that names a .GRP file, in either
        // letter case, and text 5171 otherwise. Column 10 refuses with a message.
        switch (column) {
        case 10: showMessage(msg(1446), MessageIcon::Exclamation); return true;
        case 9:
            item->setText(lineText(row + 1, 8).contains(QLatin1String(".GRP"), Qt::CaseInsensitive) ? QString()
                                                                                                    : groupBrowserText(5171));
            return true;
        case 7: item->setText(QStringLiteral("1")); return true;
        case 8: item->setText(QStringLiteral(".kzb")); return true;
        default:
            // Delete empties the whole selection. The current cell alone is emptied only when
            // nothing is selected.
            for (QTableWidgetItem *selected : m_lines->selectedItems())
                selected->setText(QString());
            if (m_lines->selectedItems().isEmpty())
                item->setText(QString());
            return true;
        }
    }

    const int row = m_list->currentRow();
    if (SharedModeEdit == 1) {
        if (event.key() == Qt::Key_Delete && row >= 0 && row < m_groups.size()) {
            // Clears the header field of the current column.
            const int column = m_list->currentColumn();
            // cellEditable keeps Delete off the columns the user may not type in. The price is
            // reset to "0" and the lock to its text 5030, because those two columns are not left
            // blank.
            if (QTableWidgetItem *item = m_list->item(row, column); item && cellEditable(0, row, column))
                item->setText(column == kPrice ? QStringLiteral("0")
                                               : (column == kLock ? groupBrowserText(5030) : QString()));
            return true;
        }
        return false; // to the grid, which edits
    }
    const QString text = event.text();
    switch (event.key()) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Toggles the mark: an unmarked group gets quantity 1, a marked one loses its quantity
        // whatever it was. The row is checked against m_groups because a table row without a group
        // has nothing to mark.
        if (row >= 0 && row < m_groups.size())
            setMark(row, listText(row + 1, kMark + 1).isEmpty() ? QStringLiteral("1") : QString());
        return true;
    case Qt::Key_Delete:
        if (row >= 0 && row < m_groups.size() && !listText(row + 1, kMark + 1).isEmpty())
            setMark(row, {});
        return true;
    case Qt::Key_Backspace:
        // Takes off the last character, so "12" becomes "1" and then an empty text, which setMark
        // treats as removing the mark.
        if (row >= 0 && row < m_groups.size() && !listText(row + 1, kMark + 1).isEmpty())
            setMark(row, listText(row + 1, kMark + 1).chopped(1));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Left asks for the search by name (mode 0), Right for the search by reference (mode 1).
        // Asking for the mode already active only beeps. A real switch would lose the marks, so it
        // is confirmed first.
        const bool toName = event.key() == Qt::Key_Left;
        if ((toName && SearchMode == 0) || (!toName && SearchMode == 1))
            QApplication::beep();
        else if (ConfirmLosingMarks(false))
            SwitchSearchField();
        m_list->setFocus();
        return true;
    }
    default: break;
    }
    if (ctrl) {
        // The digit is rebuilt from the key code, since with Ctrl held the event's text need not
        // contain it.
        if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9) {
            typeQuantity(QString(QChar('0' + (event.key() - Qt::Key_0))), false);
            return true;
        }
        // Comma, period and semicolon all stand for the decimal separator, whichever of them the
        // local format uses; typeQuantity inserts the right one.
        if (event.key() == Qt::Key_Comma || event.key() == Qt::Key_Period || event.key() == Qt::Key_Semicolon) {
            typeQuantity({}, true);
            return true;
        }
        return false;
    }
    // Keys without a printable character, and blanks, are not the start of a search and go to the
    // grid.
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    // Type-ahead: the search box takes the character and searches.
    m_search->setText(text.left(1));
    m_search->setCursorPosition(1);
    m_search->setFocus();
    Text1_Change(m_search->text());
    return true;
}

// Builds a quantity one key at a time on the current row. m_quantityRow remembers the row typed on
// last: on another row the first key replaces the existing mark, on the same row it is added.
// Moving to a row marked "1" and pressing Ctrl+2, Ctrl+5 gives "2", then "25".
void ListGroupMatrix::typeQuantity(const QString &character, bool separator)
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_groups.size())
        return;
    QString mark = listText(row + 1, kMark + 1);
    // A quantity stops at ten characters, the separator included.
    if (mark.size() >= 10)
        return;
    const QString decimal = decimalSeparator();
    if (separator) {
        // A separator typed first on a row starts the number with the separator alone. A second
        // one in the same number is ignored.
        if (row != m_quantityRow)
            mark = decimal;
        else if (!mark.contains(decimal))
            mark += decimal;
    } else {
        // A lone "0" is replaced by the next digit, so no leading zero builds up; "0" followed by
        // the separator still allows a fraction.
        mark = (mark == QLatin1String("0") || row != m_quantityRow) ? character : mark + character;
    }
    m_quantityRow = row;
    setMark(row, mark);
}

// The one place where a single row's mark is written together with its order number, its colour
// and the tools that depend on marks. An empty mark means the group is not selected.
void ListGroupMatrix::setMark(int row, const QString &mark)
{
    QTableWidgetItem *item = m_list->item(row, kMark);
    QTableWidgetItem *order = m_list->item(row, kMarkOrder);
    if (!item || !order)
        return;
    // Writing to items makes the table emit its change signals. They are blocked so that marking a
    // group is not taken for an edit of the list.
    const QSignalBlocker blocker(m_list);
    item->setText(mark);
    if (mark.isEmpty())
        order->setText(QStringLiteral("0"));
    else if (order->text().toInt() < 1000)
        order->setText(QString::number(NextMarkNumber++));
    paintRow(row);
    RefreshSelectionTools();
}

void ListGroupMatrix::ToggleRowMark(int row)
{
    if (row < 0 || row >= m_groups.size())
        return;
    setMark(row, listText(row + 1, kMark + 1).isEmpty() ? QStringLiteral("1") : QString());
}

// The mark colour covers the whole row and wins over the tint of the search column. Changing a
// background also emits the table's change signal, so this relies on the caller having blocked the
// list's signals, as setMark and ClearAllMarks do.
void ListGroupMatrix::paintRow(int row)
{
    const bool marked = !listText(row + 1, kMark + 1).isEmpty();
    const int sortColumn = SearchMode == 0 ? kName : kReference;
    for (int column = 0; column < kListColumns; ++column)
        if (QTableWidgetItem *item = m_list->item(row, column))
            item->setBackground(marked ? kMarkColour : (column == sortColumn ? kLightOrange : QColor(Qt::white)));
}

// Writes the cells directly instead of calling setMark for each row, so the tools are refreshed
// once at the end. NextMarkNumber is not reset: later marks go on counting from where it stands.
void ListGroupMatrix::ClearAllMarks()
{
    const QSignalBlocker blocker(m_list);
    for (int row = 0; row < m_groups.size(); ++row) {
        if (QTableWidgetItem *item = m_list->item(row, kMark))
            item->setText(QString());
        if (QTableWidgetItem *item = m_list->item(row, kMarkOrder))
            item->setText(QStringLiteral("0"));
        paintRow(row);
    }
    RefreshSelectionTools();
}

// True means the caller may go on, either because nothing is marked or because the user said yes.
// `wording` only chooses between two questions.
bool ListGroupMatrix::ConfirmLosingMarks(bool wording)
{
    if (markCount() == 0)
        return true;
    const QString question = wording ? msg(3687) + QStringLiteral("\n\n") + msg(2101)
                                     : msg(3908) + QStringLiteral("\n\n") + msg(2102);
    return showMessage(question, MessageIcon::Question, msg(5306), MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

void ListGroupMatrix::RefreshSelectionTools()
{
    if (SearchMode == 2) {
        if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_CancelSelection")))
            tool->setEnabled(false);
        return;
    }
    if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_CancelSelection")))
        tool->setEnabled(markCount() > 0);
    const int row = m_list->currentRow();
    // The badge repeats the mark of the current row. In edit mode, or with no valid row, the text
    // is empty and the badge is hidden.
    const QString mark = SharedModeEdit != 1 && row >= 0 && row < m_groups.size() ? listText(row + 1, kMark + 1).trimmed()
                                                                                  : QString();
    m_badge->setText(mark);
    m_badge->setVisible(!mark.isEmpty());
}

// --- Display modes and tools ---------------------------------------------------------------------

void ListGroupMatrix::setTool(const char *id, bool visible, bool enabled)
{
    if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id))) {
        tool->setVisible(visible);
        tool->setEnabled(enabled);
    }
}

// Brings the whole window in line with SharedModeEdit (0 large, 1 edit, 2 reduced): columns,
// panels, size, caption and tools. It can be run again without a change of mode, which changeMode
// uses to restore the tools after a refusal.
void ListGroupMatrix::ApplyTheDisplayMode()
{
    dropRetrievedSheet();
    const bool edit = SharedModeEdit == 1, reduced = SharedModeEdit == 2;
    m_list->setColumnHidden(kMark, edit);
    m_list->setColumnHidden(kPrice, !edit);
    m_list->setColumnHidden(kIndex, true);
    m_list->setColumnHidden(6, true);
    m_list->setColumnHidden(kLock, !edit);
    m_list->setColumnHidden(kMarkOrder, true);
    if (reduced) {
        // The reduced strip has room for one column, the one being searched: the name in mode 0,
        // the reference otherwise.
        m_list->setColumnHidden(kName, SearchMode != 0);
        m_list->setColumnHidden(kReference, SearchMode == 0);
        m_list->setColumnHidden(kUnit, true);
    } else {
        m_list->setColumnHidden(kName, false);
        m_list->setColumnHidden(kReference, false);
        m_list->setColumnHidden(kUnit, false);
    }
    m_right->setVisible(!reduced);
    m_filter->setVisible(!reduced);
    // Edit mode takes the whole screen; the other modes come back to their size.
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize() : QSize(1280, 1024);
    // The stored splitter position is adjusted to the new mode before placeSplitter uses it below.
    m_state.splitter = splitterPositionForMode(m_state.splitter, SharedModeEdit);
    // The limits of the mode left must not hold the new size back.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (edit) {
        move(100 / kTwipsPerPixel, 1200 / kTwipsPerPixel);
        resize(screen.width() - 200 / kTwipsPerPixel, screen.height() - 1550 / kTwipsPerPixel);
        placeSplitter();
    } else if (reduced) {
        resize((SearchMode == 0 ? 4975 : 3350) / kTwipsPerPixel + 140 / kTwipsPerPixel, 5750 / kTwipsPerPixel);
    } else {
        // m_state keeps the size in twips, not pixels. A stored size below 12990 by 7365 is raised
        // to those limits before the conversion.
        resize(std::max(m_state.width, 12990) / kTwipsPerPixel, std::max(m_state.height, 7365) / kTwipsPerPixel);
        placeSplitter();
    }
    for (const char *id : {"ID_Reduced", "ID_Large", "ID_EditMode"}) {
        const int mode = qstrcmp(id, "ID_Reduced") == 0 ? 2 : (qstrcmp(id, "ID_Large") == 0 ? 0 : 1);
        if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id))) {
            // The tool of the current mode is shown pressed and cannot be chosen again; the other
            // two remain open.
            tool->setChecked(mode == SharedModeEdit);
            tool->setEnabled(mode != SharedModeEdit);
        }
    }
    setWindowTitle(groupBrowserCaption(m_path, SharedModeEdit));
    // Must follow the resizing above: outside the large mode it fixes the window at whatever size
    // it has at this moment.
    applySizeLimits();
    // The view combo: shown in the large mode, hidden in the others (its
    // enabling follows the rules of EnableDisable).
    if (bar::Tool *viewWhat = m_bar.tool(QStringLiteral("ID_ViewWhat")))
        viewWhat->setVisible(SharedModeEdit == 0);
    // Passing true only reapplies the current choice to the panel. It neither records the choice
    // as the user's nor starts the focus timer.
    viewWhatChosen(true);
    SetToolStates();
    RefreshSelectionTools();
    ReinitTimer10(); // an edited window never lets its database go
}

void ListGroupMatrix::applySizeLimits()
{
    // A shrunk window is left alone, since the minimum of the large mode would force it open
    // again.
    if (m_collapsed)
        return;
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (SharedModeEdit == 0) {
        // The large mode keeps room for its list, its lines and its panel.
        setMinimumSize(12990 / kTwipsPerPixel, 7365 / kTwipsPerPixel);
    } else {
        // The reduced strip and the edit mode keep the size their mode gives them.
        setFixedSize(size());
    }
}

// Shortens the location once folder and file name together reach 51 characters. With a
// 60-character folder and a 10-character file name, the folder becomes its first 3 characters,
// "..." and its last 37. The bound at 0 matters for names longer than 47 characters, because
// QString::right returns the whole string for a negative count. The reduced mode shows the file
// name alone.
QString groupBrowserCaption(const QString &path, int mode)
{
    const QString file = FileNameOfPath(path), folder = FolderOfPath(path);
    if (mode == 2)
        return file;
    QString where = folder;
    // A long location keeps its start and its end, the file name whole.
    if (folder.size() + file.size() >= 51)
        where = folder.left(3) + QStringLiteral("...") + folder.right(std::max<qsizetype>(0, 47 - file.size()));
    return file + QStringLiteral(" - ") + where + QLatin1Char(' ') + msg(mode == 1 ? 885 : 498);
}

void ListGroupMatrix::viewWhatChosen(bool byCode)
{
    bar::Tool *tool = m_bar.tool(QStringLiteral("ID_ViewWhat"));
    if (!tool)
        return;
    // Entry 0 of the combo shows the lines only; any other entry adds the details panel.
    const bool details = tool->listIndex() != 0;
    if (!byCode) {
        ReinitTimer10();
        m_state.linesOnly = !details;
    }
    // Edit mode hides the panel whatever the combo says. The choice itself stays in m_state and
    // applies again in the other modes.
    m_details->setVisible(details && SharedModeEdit != 1);
    if (!byCode)
        m_focusTimer.start();
}

// The labels are cleared first, so a null pointer leaves the panel empty. A price of 0 is shown as
// text 1140 rather than as a number.
void ListGroupMatrix::showGroupDetails(const GroupRow *group)
{
    for (QLabel *label : m_detailLabels)
        label->clear();
    if (!group)
        return;
    m_detailLabels[0]->setText(group->name);
    m_detailLabels[1]->setText(group->reference);
    m_detailLabels[2]->setText(group->unit);
    m_detailLabels[3]->setText(group->price == 0 ? groupBrowserText(1140) : generalText(group->price));
}

// Works out each tool's visibility and enabling from the mode, the shown group and the window's
// state. Tools that act on one group need `available`, a group actually shown; tools that act on
// the library need only a list that is not empty. It has to run again whenever one of these
// conditions changes.
void ListGroupMatrix::SetToolStates()
{
    const bool edit = SharedModeEdit == 1, reduced = SharedModeEdit == 2;
    const bool groups = !m_groups.isEmpty();
    const bool available = groups && m_shownGroupIndex > 0;
    setTool("ID_Base", true, !edit);
    setTool("ID_Reduce", !edit && !m_collapsed, true);
    // This tool and the next one exclude each other: a shrunk window offers the first while still
    // connected and the second once disconnected.
    setTool("ID_Ehance", m_collapsed && !m_disconnected, true);
    setTool("ID_Disconnected", m_disconnected, true);
    // A folder of the tree shows no group: nothing to make a new one beside.
    setTool("ID_NewGroup", !reduced, edit && !folderNodeSelected());
    setTool("ID_DuplicateGroup", !reduced, edit && available);
    setTool("ID_KillGroup", !reduced, edit && available);
    setTool("ID_KillArticles", edit, edit && available);
    // A look-up of the line's article, which changes nothing: browsing too.
    setTool("ID_FromBaseToGroup", !reduced, available);
    // The folders are written as the groups are: in edit mode, by the one writer.
    setTool("ID_EditTree", !reduced, edit && groups && SearchMode == 2 && m_database.hasTree());
    setTool("ID_ImportXLFrame", !reduced, !edit);
    setTool("ID_WholeExport", !reduced, groups);
    setTool("ID_ExportExcel", !reduced, available);
    setTool("ID_Optimize", !reduced, edit && groups);
    setTool("ID_CheckGroup", !reduced, available);
    // Creating and removing a calculation exclude each other: the first needs a shown group
    // without a sheet, the second one that has it.
    const bool calculation = edit && available && hasCalculationSheet();
    // Any group shown in edit mode takes a calculation from a workbook.
    setTool("ID_ImportExcel", !reduced, edit && available);
    setTool("ID_CreateCalcul", edit, edit && available && !calculation);
    setTool("ID_KillCalcul", edit, calculation);
    // The editor opens on the group's own sheet in edit mode. Outside it, a retrieved sheet counts
    // only while the group it belongs to is the one shown.
    setTool("ID_CalcEditor", !reduced, calculation || (!edit && m_retrieved && m_retrieved->group == m_shownGroupIndex));
    setTool("ID_Word", true, edit && groups);
    setTool("ID_KillWord", true, edit && groups);
    setTool("ID_Tree", true, groups);
    updateBookPages();
    setEditingToolStates(available);
    // A sheet taken back from an estimate is not the library's to edit.
    if (bar::Tool *tool = m_bar.tool(QStringLiteral("ID_EditMode")))
        tool->setEnabled(SharedModeEdit != 1 && !m_retrieved);
    Timer8_Timer();
    ApplyEnablingRules();
}

// Decides for both grids whether the user may change a cell, and nothing is editable outside edit
// mode. In the list these are five header columns. In the lines a group must be shown, and the
// last column is excluded.
bool ListGroupMatrix::cellEditable(int index, int row, int column) const
{
    if (SharedModeEdit != 1)
        return false;
    if (index == 0)
        return row >= 0 && row < m_groups.size()
               && (column == kName || column == kReference || column == kUnit || column == kPrice || column == kLock);
    return m_shownGroupIndex > 0 && column >= 0 && column < kLineColumns - 1;
}

void ListGroupMatrix::SSActiveToolBars1_ToolClick(const QString &id)
{
    // A command may open a dialog, whose event loop can deliver another click. The flag makes such
    // a click do nothing. Every way out below has to reset it, otherwise the bar would stay dead.
    if (m_toolBusy)
        return;
    m_toolBusy = true;
    const auto is = [&](const char *name) { return id.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // A shrunk or idle window comes back first.
    if (m_collapsed && !is("ID_Reduce")) {
        // Expanding may fail to get the database back. The command is then given up, since the
        // branches below work on an open database.
        ExpandWindow();
        if (!m_database.isOpen()) {
            m_toolBusy = false;
            return;
        }
    }
    ReinitTimer10();
    // The commands that write the library or hand it to another program run
    // with the window disabled from start to end.
    std::optional<DisabledRun> disabledRun;
    // The guard sits in an optional outside the loop, so it lasts until the method ends and covers
    // the branch that runs the command. A guard created inside the loop would end before the
    // command began.
    for (const char *longCommand : {"ID_Word", "ID_WholeExport", "ID_ExportExcel", "ID_ImportExcel", "ID_CreateCalcul",
                                    "ID_KillCalcul", "ID_NewGroup", "ID_DuplicateGroup", "ID_KillGroup", "ID_ImportXLFrame"})
        if (is(longCommand))
            disabledRun.emplace(*this);
    if (is("ID_Ehance") || is("ID_Disconnected")) {
        // Nothing more: the window is back.
    } else if (is("ID_Base")) {
        changeDatabase();
    } else if (is("ID_Reduce")) {
        if (m_collapsed)
            ExpandWindow();
        else
            ReduceWindow();
    } else if (is("ID_InsertGroup") || is("ID_InsertGroupAndReplace")) {
        // Insertion needs an active estimate showing its minute. When no link is installed
        // activeEstimateView answers None, so the click has no effect.
        if (activeEstimateView() == EstimateView::Minute && SharedModeEdit != 1)
            InsertCurrentGroup(is("ID_InsertGroupAndReplace"));
    } else if (is("ID_CancelSelection")) {
        if (SearchMode != 2)
            ClearAllMarks();
    } else if (is("ID_Tree")) {
        if (!ConfirmLosingMarks(false)) {
            showListOrTree();
        } else if (SearchMode == 2) {
            SwitchSearchField();
        } else if (m_database.hasTree()) {
            // Set to 1 before the call, so that SwitchSearchField starts from the same mode
            // whether the list was searched by name or by reference.
            SearchMode = 1;
            SwitchSearchField();
        } else {
            showMessage(msg(1407), MessageIcon::Exclamation, msg(5237));
            showListOrTree();
        }
    } else if (is("ID_EditTree")) {
        if (SearchMode == 2)
            EditGroupTree();
        else
            m_list->setFocus();
    } else if (is("ID_Large")) {
        changeMode(0);
    } else if (is("ID_Reduced")) {
        changeMode(2);
    } else if (is("ID_EditMode")) {
        changeMode(1);
    } else if (is("ID_NewGroup") || is("ID_DuplicateGroup")) {
        // Groups are made and removed in the list: the tree is left first.
        if (LeaveTreeForList())
            CreateGroup(is("ID_DuplicateGroup"));
    } else if (is("ID_KillGroup")) {
        if (LeaveTreeForList())
            DeleteCurrentGroup();
    } else if (is("ID_KillArticles")) {
        killCurrentLine();
    } else if (is("ID_Optimize")) {
        CompactGroupDatabase();
    } else if (is("ID_CheckGroup")) {
        CheckGroups();
    } else if (is("ID_ExportExcel")) {
        OpenGroupSheetInExcel();
    } else if (is("ID_ImportExcel")) {
        ImportGroupSheetFromExcel();
    } else if (is("ID_CreateCalcul")) {
        CreateCalculationSheet();
    } else if (is("ID_CalcEditor")) {
        EditCalculationSheet();
    } else if (is("ID_KillCalcul")) {
        KillCalculationSheet();
    } else if (is("ID_Word")) {
        OpenGroupWordText();
    } else if (is("ID_KillWord")) {
        KillGroupWordText();
    } else if (is("ID_FromBaseToGroup")) {
        RetrieveLineArticle();
    } else if (is("ID_ImportXLFrame")) {
        ImportGroupList();
    } else if (runEditingTool(id)) {
        // A tool of the band "Editing".
    } else if (is("ID_WholeExport")) {
        QList<GroupSheetRow> rows;
        for (int row = 0; row < m_groups.size(); ++row) {
            const GroupRow &group = m_groups.at(row);
            // The first value tells the export whether the group is marked. It is the quantity
            // read as a number, so a mark of "2" counts and a mark of "0" does not.
            rows.append({ValueOfLocalNumber(listText(row + 1, kMark + 1)) != 0, group.name, group.reference, group.unit,
                         group.price, group.index});
        }
        ShowGroupSheetExport(m_path, rows, this);
    } else {
        // An id that no branch knows is reported by the tool's caption, or by the id itself when
        // the bar has no such tool.
        bar::Tool *tool = m_bar.tool(id);
        ShowCommandNotAvailable(tool ? tool->caption() : id);
    }
    m_toolBusy = false;
}

void ListGroupMatrix::SplitterMoved(int position)
{
    if (SharedModeEdit == 2)
        return;
    // The position arrives in pixels and is stored in twips. If the mode's limits change it, the
    // splitter is moved to the permitted place; otherwise it stays where the user dropped it.
    const int dropped = position * kTwipsPerPixel;
    m_state.splitter = splitterPositionForMode(dropped, SharedModeEdit);
    if (m_state.splitter != dropped)
        placeSplitter();
}

void ListGroupMatrix::placeSplitter()
{
    // The window's new size first, so that the lines take what is left.
    if (QLayout *layout = centralWidget() ? centralWidget()->layout() : nullptr)
        layout->activate();
    const QList<int> sizes = m_splitter->sizes();
    // The larger of the two figures is used, because the stored pane sizes can lag behind a
    // resize. With 995 pixels to share and a list of 400, the lines get 595. They keep at least 1,
    // since a pane of size 0 is hidden by QSplitter.
    const int total = std::max(sizes.value(0) + sizes.value(1), m_splitter->width() - m_splitter->handleWidth());
    const int list = m_state.splitter / kTwipsPerPixel;
    const QSignalBlocker blocker(m_splitter);
    m_splitter->setSizes({list, std::max(1, total - list)});
}

void ListGroupMatrix::changeMode(int mode)
{
    if (mode == SharedModeEdit)
        return;
    if (SharedModeEdit == 0) {
        // Only the large mode has a size of the user's own, so it is recorded on leaving that
        // mode, in twips and not below the minimum.
        m_state.width = std::max(width() * kTwipsPerPixel, 12990);
        m_state.height = std::max(height() * kTwipsPerPixel, 7365);
    }
    {
        // The window is disabled for the duration of this block only. The focus is set after it,
        // because a disabled widget cannot take the focus.
        DisabledRun switching(*this);
        if (mode == 1) {
            // True means refused: the window stays in its old mode and the database is open for
            // reading again, or the window is closing.
            if (ReopenGroupDatabase(true)) {
                ApplyTheDisplayMode(); // the tools back as they were
                return;
            }
        } else {
            // Here too true means failure. The lines are saved before the database is reopened for
            // reading, since after that they could no longer be written.
            if (RecordTheCurrentGroupShown()) {
                ApplyTheDisplayMode(); // still editing the lines that could not be saved
                return;
            }
            if (SharedModeEdit == 1)
                ReopenGroupDatabase(false);
        }
        // The mode changes only after the steps that can refuse. The book is then filled under the
        // new mode, and the display follows with the tool states that depend on the group shown.
        SharedModeEdit = mode;
        FillInTheGroupBook();
        ApplyTheDisplayMode();
    }
    m_list->setFocus();
}

// Reopens the database for writing or for reading. The result is true only when writing was asked
// for and not obtained; a reopening for reading returns false.
bool ListGroupMatrix::ReopenGroupDatabase(bool forWriting)
{
    QString error;
    if (forWriting) {
        // Only one window may write a given database. The other browsers are compared by full
        // name, ignoring outer blanks and letter case. This check and the rights check come before
        // the close below, so a refusal leaves the present connection untouched.
        for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
            ListGroupMatrix *other = groupBrowser(slot);
            if (other && other != this && other->TheDatabaseIsOpenForWrite()
                && other->ZeFullBaseName.trimmed().compare(ZeFullBaseName.trimmed(), Qt::CaseInsensitive) == 0) {
                showMessage(msg(7591), MessageIcon::Exclamation, msg(841));
                return true;
            }
        }
        if (GetUserRights(FolderOfPath(m_path), QStringLiteral("GROUPS")).compare(QLatin1String("RW"), Qt::CaseInsensitive) != 0) {
            showMessage(msg(6916) + QStringLiteral("\n\n") + msg(1737), MessageIcon::Exclamation, msg(4320));
            return true;
        }
        // The window's own connection is closed first, so that it does not stand in the way of the
        // opening for writing.
        m_database.close();
        int number = 0;
        if (m_database.open(m_path, error, true, &number))
            return false;
        if (number == db::engine::kOpenedExclusively)
            showMessage(msg(7591), MessageIcon::Exclamation, msg(841));
        else
            showMessage(msg(3275) + QStringLiteral("\n\n") + msg(5716), MessageIcon::Exclamation, msg(841));
    }
    // Reached when reading was asked for, or as the way back after writing failed. If reading
    // fails as well, the window has nothing left to show and closes.
    m_database.close();
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        closeNow();
    }
    return forWriting;
}


} // namespace kz
