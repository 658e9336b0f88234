// The group browser's edit mode and its writes, another database in the same
// window, the inactivity of the window and the compaction of its database.
#include "list_group_matrix.h"
#include "group_browser_shared.h"

namespace kz {

// --- Editing -----------------------------------------------------------------------------------

void ListGroupMatrix::listCellCommitted(QTableWidgetItem *item)
{
    // Cells written while m_filling is set come from the program, not the user, so they must not
    // lead to a database write.
    if (m_filling || !item)
        return;
    const int row = item->row(), column = item->column();
    // The user role holds the last accepted text of the cell. It is what a refused entry goes back
    // to, so each accepted change has to update it along with the visible text.
    const QString old = item->data(Qt::UserRole).toString();
    // Setting an item's text emits the table's change signal again. Blocking the list's signals
    // stops the correction from being taken for a new entry.
    const auto restore = [&] {
        const QSignalBlocker blocker(m_list);
        item->setText(old);
    };
    const auto keep = [&](const QString &text) {
        const QSignalBlocker blocker(m_list);
        item->setText(text);
        item->setData(Qt::UserRole, text);
    };
    // The bound on row is tested before m_groups[row] is taken below. Outside edit mode the typed
    // text is simply put back.
    if (SharedModeEdit != 1 || row >= m_groups.size() || !cellEditable(0, row, column)) {
        restore();
        return;
    }
    GroupRow &group = m_groups[row];
    QString error;
    switch (column) {
    case kName:
    case kReference: {
        const bool name = column == kName;
        // Blanks go before the cut, so they do not use up the allowed length: 254 characters for a
        // name, 20 for a reference.
        const QString typed = QuotesToApostrophes(item->text().trimmed().left(name ? 254 : 20));
        // listText counts rows and columns from 1, while the item and the k constants count from
        // 0, hence the + 1 on both.
        const QString other = listText(row + 1, (name ? kReference : kName) + 1).trimmed();
        // A group may lack a name or a reference but not both, or nothing in the list would
        // identify it. Clearing the name is accepted as long as the reference still has text.
        if (typed.isEmpty() && other.isEmpty()) {
            showMessage(msg(6516), MessageIcon::Exclamation, msg(3301));
            restore();
            return;
        }
        const GroupField field = name ? GroupField::Name : GroupField::Reference;
        // A non-zero result means that another group already bears this text. The group's own
        // index is passed along so that it can be told apart from the others.
        if (m_database.otherGroupWith(field, typed, group.index) != 0) {
            showMessage(msg(name ? 6522 : 6521) + QStringLiteral(" \n\n") + typed + QStringLiteral("\n\n") + msg(2712),
                        MessageIcon::Exclamation, msg(name ? 4451 : 5728));
            restore();
            return;
        }
        // The database is written first; the row in memory, the search key and the cell follow
        // only on success. A refused write therefore leaves all of them at the old value.
        if (!m_database.setField(group.index, field, typed, error)) {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            restore();
            return;
        }
        (name ? group.name : group.reference) = typed;
        TreeNeedsRebuild = true;
        // The search keys hold the names in mode 0 and the references in the other modes. Only an
        // edit of the column in use touches them: a new reference typed in mode 0 leaves
        // m_searchKeys as it is.
        if ((name && SearchMode == 0) || (!name && SearchMode != 0))
            m_searchKeys[row] = typed;
        keep(typed);
        // The title above the lines belongs to the shown group, which need not be the one just
        // edited.
        if (name && m_shownGroupIndex == group.index)
            m_linesTitle->setText(groupBrowserText(4507) + QStringLiteral(" : ") + typed);
        return;
    }
    case kUnit: {
        const QString typed = QuotesToApostrophes(item->text().trimmed().left(20));
        if (m_database.setField(group.index, GroupField::Unit, typed, error)) {
            group.unit = typed;
            keep(typed);
        } else {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            restore();
        }
        return;
    }
    case kPrice: {
        const QString typed = item->text().trimmed();
        // An emptied cell counts as a price of 0, whereas text that typedGroupNumber cannot read
        // gives no value and is refused.
        const std::optional<double> price = typed.isEmpty() ? std::optional<double>(0.0) : typedGroupNumber(typed);
        if (!price) {
            showMessage(msg(5570), MessageIcon::Critical);
            restore();
            return;
        }
        if (m_database.setField(group.index, GroupField::Price, *price, error)) {
            group.price = *price;
            // The cell gets the price as priceText formats it, not as it was typed, and that form
            // also becomes the text to restore later.
            keep(priceText(*price));
        } else {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            restore();
        }
        return;
    }
    case kLock: {
        const QString typed = item->text().trimmed().toUpper();
        // Only "0" or a word accepted by isNoWord frees the group; other text locks it. The cell
        // then shows the standard word for the state instead of what was typed.
        const bool free = typed == QLatin1String("0") || isNoWord(typed, groupBrowserText(5030));
        // An older table without the lock: the group stays free unless the
        // user has the lock added.
        if (!m_database.hasLockField() && (free || !AddMissingGroupFields())) {
            // Nothing is written here. Typing the free word on a table without the lock asks no
            // question, since the group is free anyway; only an attempt to lock offers to add the
            // field, and acceptance goes on to the write below.
            keep(groupBrowserText(5030));
            return;
        }
        if (m_database.setField(group.index, GroupField::Lock, db::Value(qint64(free ? 0 : 1)), error)) {
            group.locked = !free;
            keep(groupBrowserText(free ? 5030 : 5171));
        } else {
            restore();
        }
        return;
    }
    default: restore(); return;
    }
}

// True means that the fields are there on return, whether they already existed or were just added.
// A database not open for writing, a refusal by the user and a failed change all give false, and
// the caller must then not write to those fields.
bool ListGroupMatrix::AddMissingGroupFields()
{
    if (!m_database.lacksGroupFields())
        return true;
    if (!m_database.isOpenForWriting()) {
        QApplication::beep();
        return false;
    }
    const QString question = msg(3788) + QLatin1Char('\n') + msg(5992) + QLatin1Char('\n') + msg(4564)
                             + QStringLiteral("\n\n") + msg(6825);
    if (showMessage(question, MessageIcon::Question, msg(1453), MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool added = m_database.addMissingGroupFields(error);
    // The wait cursor goes before either message is shown, on success and on failure alike.
    QApplication::restoreOverrideCursor();
    if (!added) {
        showMessage(error, MessageIcon::Critical, msg(2754));
        return false;
    }
    showMessage(msg(3971), MessageIcon::Information);
    SetToolStates();
    return true;
}

// Unlike an edit in the list of groups, a line edit is not written to the database here. It only
// marks the lines as changed, and RecordTheCurrentGroupShown later saves the whole grid.
void ListGroupMatrix::lineCellCommitted(QTableWidgetItem *item)
{
    if (m_filling || !item)
        return;
    // From here the column counts from 1, as lineText and typedLineCell expect; the first grid
    // column is 1.
    const int row = item->row(), column = item->column() + 1;
    const QString old = item->data(Qt::UserRole).toString();
    // Held to the end of the function, so neither the corrected text nor the row that may be added
    // at the bottom comes back as another edit.
    const QSignalBlocker blocker(m_lines);
    if (SharedModeEdit != 1) {
        item->setText(old);
        return;
    }
    // Column 8 tells whether the line refers to a group: any text containing ".GRP", in either
    // case, counts. The rules for the typed cell depend on it.
    const bool groupLine = lineText(row + 1, 8).contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
    const TypedCell typed = typedLineCell(column, item->text(), groupLine, groupBrowserText(5171), groupBrowserText(5030));
    // A refusal of 0 means accepted; another value is itself the number of the message to show.
    if (typed.refusal != 0) {
        showMessage(msg(typed.refusal), typed.refusal == 1446 ? MessageIcon::Exclamation : MessageIcon::Critical);
        item->setText(old);
        return;
    }
    item->setText(typed.text);
    item->setData(Qt::UserRole, typed.text);
    BooklWasChanged = true;
    lineEditCommitted();
    // A line typed on the last row: a new empty row follows it.
    if (row == m_lines->rowCount() - 1 && !typed.text.trimmed().isEmpty())
        addEmptyLineRow();
}

void ListGroupMatrix::addEmptyLineRow()
{
    // The count before the insertion is the index of the new last row: with 5 rows, numbered 0 to
    // 4, the new one is row 5.
    const int row = m_lines->rowCount();
    m_lines->insertRow(row);
}

// The result reads the other way round from a usual save: true means that the lines could not be
// kept and the caller must stop, false that they were saved or that there was nothing to save.
// Callers leave before they close the database or change the group.
bool ListGroupMatrix::RecordTheCurrentGroupShown()
{
    // The calculation page's sheet gives the lines: kept first, it leaves
    // nothing of the grid to record.
    if (calculationPageShown())
        return !keepCalculationPage();
    if (SharedModeEdit != 1 || !BooklWasChanged || m_shownGroupIndex <= 0)
        return false;
    // Has to come before the loop, which reads the text of the cells and not that of an open
    // editor.
    m_lines->finishEdit();
    QList<GroupLine> lines;
    QList<int> gridRows; // the row of the grid each line comes from
    bool dropped = false;
    const QString no = groupBrowserText(5030);
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column <= kLineColumns; ++column)
            cells << lineText(row + 1, column);
        // Rows that give no line are skipped, so positions in lines and in the grid can differ. If
        // row 1 of rows 0 to 2 is skipped, lines has two entries and gridRows holds 0 and 2.
        if (std::optional<GroupLine> line = savedGroupLine(cells, no)) {
            lines << *line;
            gridRows << row;
        } else if (row != m_lines->rowCount() - 1) {
            dropped = true;
        }
    }
    QString error;
    const bool saved = IntelliGroup ? recordSheetLines(lines, gridRows, error)
                                    : m_database.saveLines(m_shownGroupIndex, lines, error);
    // BooklWasChanged stays set on failure, so the next call tries the same lines again.
    if (!saved) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return true;
    }
    BooklWasChanged = false;
    Q_UNUSED(dropped);
    return false;
}

// Finds the row by the group's index, since row numbers change when the list is filled again. An
// index that is not in the list leaves the selection as it was.
void ListGroupMatrix::selectGroup(qint32 index)
{
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row].index == index) {
            // A hidden row would take the selection without being seen, so it is shown first.
            m_list->setRowHidden(row, false);
            m_list->setCurrentCell(row, kName);
            m_list->scrollToItem(m_list->item(row, kName));
            return;
        }
}

void ListGroupMatrix::returnToShownGroup()
{
    {
        // Marks the moves below as the program's own. The flag gets its former value back at the
        // end of this block, before the tools are refreshed.
        const QScopedValueRollback<bool> filling(m_filling, true);
        for (int row = 0; row < m_groups.size(); ++row)
            if (m_groups[row].index == m_shownGroupIndex) {
                m_list->setCurrentCell(row, kName);
                // When the search box itself drives the selection, its text is left alone so that
                // what the user is typing is not overwritten.
                if (!m_searchDriven) {
                    m_search->setText(listText(row + 1, SearchMode == 0 ? kName + 1 : kReference + 1));
                    m_search->selectAll();
                }
                break;
            }
        if (SearchMode == 2)
            selectTreeGroup(m_shownGroupIndex);
    }
    RefreshSelectionTools();
}

void ListGroupMatrix::CreateGroup(bool duplicate)
{
    if (SharedModeEdit != 1)
        return;
    // Lines that could not be saved keep the user on their group.
    if (RecordTheCurrentGroupShown())
        return;
    // A new group still bearing its first name is named first.
    const QString firstName = msg(5062).trimmed().isEmpty() ? msg(5040) : msg(5062);
    // This looks through the groups in memory and ignores case and outer blanks. At most one group
    // can thus wait under the first name; the user is taken to it and nothing is created.
    for (int row = 0; row < m_groups.size(); ++row)
        if (m_groups[row].name.trimmed().compare(firstName.trimmed(), Qt::CaseInsensitive) == 0) {
            selectGroup(m_groups[row].index);
            showMessage(msg(6536), MessageIcon::Exclamation, msg(3056));
            return;
        }
    // A source of 0 asks for an empty group. A duplicate copies the shown group, so without one
    // there is nothing to do.
    const qint32 source = duplicate ? m_shownGroupIndex : 0;
    if (duplicate && source <= 0)
        return;
    qint32 created = 0;
    QString error;
    if (!m_database.createGroup(firstName, source, created, error)) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    // Set before the list is refilled, so that the refill already works with the new group as the
    // shown one.
    m_shownGroupIndex = created;
    TreeNeedsRebuild = true;
    FillInTheGroupBook();
    selectGroup(created);
    m_list->setCurrentCell(m_list->currentRow(), kName);
    m_list->setFocus();
}

void ListGroupMatrix::DeleteCurrentGroup()
{
    const int row = m_list->currentRow();
    if (SharedModeEdit != 1 || row < 0 || row >= m_groups.size()) {
        QApplication::beep();
        return;
    }
    // A copy, so the group deleted is the one named in the question even if m_groups changes while
    // the message is open.
    const GroupRow group = m_groups[row];
    const QString question = msg(2634) + QLatin1Char(' ') + group.name + QStringLiteral(" / ") + group.reference
                             + QStringLiteral(" ?");
    if (showMessage(question, MessageIcon::Question, msg(2147), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    // Worked out before the refill, while the rows still stand as the user saw them. The group
    // below is selected next; deleting row 4 of 5 rows numbered from 0 gives 0, and then no group
    // is selected.
    const qint32 next = row + 1 < m_groups.size() ? m_groups[row + 1].index : 0;
    QString error;
    BooklWasChanged = false; // its lines go with it
    if (!m_database.deleteGroup(group.index, error)) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    m_shownGroupIndex = next;
    TreeNeedsRebuild = true;
    FillInTheGroupBook();
    if (next != 0)
        selectGroup(next);
}

void ListGroupMatrix::killCurrentLine()
{
    if (SharedModeEdit != 1)
        return;
    const QList<QTableWidgetSelectionRange> ranges = m_lines->selectedRanges();
    // Only one line can go at a time. Several separate ranges are refused even if they lie in the
    // same row.
    for (const QTableWidgetSelectionRange &range : ranges)
        if (range.rowCount() > 1 || ranges.size() > 1) {
            showMessage(msg(5942), MessageIcon::Exclamation, msg(5927));
            return;
        }
    const int row = m_lines->currentRow();
    if (row < 0)
        return;
    // The undo point must be taken while the row is still in the grid.
    SetUndoPoint(QString());
    m_lines->removeRow(row);
    // The grid keeps at least one row, so there is still a place to type a line.
    if (m_lines->rowCount() < 1)
        addEmptyLineRow();
    BooklWasChanged = true;
    m_lines->setFocus();
}

// --- Another database in this window ---------------------------------------------------------------

void ListGroupMatrix::changeDatabase()
{
    if (SharedModeEdit == 1) {
        m_list->setFocus();
        return;
    }
    // The chooser works through shared variables: its kind is set before it is built, and its
    // answers are read from the DialogAnswer variables after it closes. An empty file or folder
    // name ends the change.
    ChooserKind = QStringLiteral("GRP");
    {
        GetDataF chooser(this);
        chooser.exec();
    }
    if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
        return;
    const QString path = withSlash(DialogAnswer2) + DialogAnswer;
    // Text that is not a number converts to 0 and so becomes folder 1; 14 becomes 10.
    const int folder = std::clamp(DialogAnswer3.toInt(), 1, 10);
    // ZeFullBaseName is stored trimmed and passed through ProperCase, so the chosen path gets the
    // same treatment before they are compared.
    if (ProperCase(path.trimmed()).compare(ZeFullBaseName, Qt::CaseInsensitive) == 0) {
        QApplication::beep();
        showMessage(msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2581),
                    MessageIcon::Exclamation, msg(1218));
        return;
    }
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (!other || other == this || other->ZeFullBaseName.compare(ProperCase(path.trimmed()), Qt::CaseInsensitive) != 0)
            continue;
        other->raise();
        QApplication::beep();
        const QString question = msg(3749) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ') + msg(2582)
                                 + QStringLiteral("\r\r") + msg(6071);
        if (showMessage(question, MessageIcon::Question, msg(1218), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return;
        // One confirmation is enough: further windows on the same database are not asked about.
        break;
    }
    GroupDatabase chosen;
    QString error;
    // A trial opening while the window still has its own database. If the new one cannot be
    // opened, the window goes on with the old one untouched.
    if (!chosen.open(path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        return;
    }
    chosen.close();
    // Kept in an optional so that it can be ended before the focus is set at the bottom. Each
    // early return ends it through its destructor.
    std::optional<DisabledRun> changing(std::in_place, *this);
    if (RecordTheCurrentGroupShown())
        return;
    // Called while m_path and MyPathNum still name the old database; they change just below, and
    // m_state is then read for the new one.
    saveState();
    m_database.close();
    m_path = path.trimmed();
    MyPathNum = folder;
    ZeFullBaseName = ProperCase(m_path);
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    m_state = readGroupBrowserState(groupStateFileName(m_path, MyPathNum), screen.width() * kTwipsPerPixel,
                                    screen.height() * kTwipsPerPixel);
    applyInsertionOptions();
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        // Closing waits for the event loop, so this function and its DisabledRun have ended before
        // the window goes.
        QTimer::singleShot(0, this, &ListGroupMatrix::closeNow);
        return;
    }
    SearchMode = std::clamp(m_state.searchMode, 0, 2);
    // Mode 2 shows the tree, which not every database has; the saved mode then falls back to
    // names.
    if (SearchMode == 2 && !m_database.hasTree())
        SearchMode = 0;
    // Group indexes belong to one database. Keeping the old one could point at an unrelated group
    // in the new one.
    m_shownGroupIndex = 0;
    ActiveFilter.clear();
    TreeNeedsRebuild = true;
    fillAndShowLibrary();
    changing.reset();
    m_list->setFocus();
}

// --- Inactivity ----------------------------------------------------------------------------------

void ListGroupMatrix::fillAndShowLibrary()
{
    applyOrderCaptions();
    LoadFilterList();
    FillInTheGroupBook();
    if (SearchMode == 2) {
        // The tree is built after the list is filled, and only in the mode that shows it. Its
        // first item is selected if there is one.
        BuildGroupTree();
        if (!m_treeItems.isEmpty())
            m_tree->setCurrentItem(m_treeItems.first());
    }
    showListOrTree();
    ApplyTheDisplayMode();
}

void ListGroupMatrix::ReinitTimer10()
{
    // Counts from zero again after activity. The timer runs only for a loaded window that is
    // neither closing nor in edit mode, so an editing user is not disconnected.
    m_clock.restart();
    if (!m_loadFailed && !m_closing && SharedModeEdit != 1)
        m_inactivityTimer.start();
    else
        m_inactivityTimer.stop();
}

void ListGroupMatrix::Timer10_Timer()
{
    // A window busy with an operation (waiting for an answer, say) is not idle.
    if (WindowDisabled) {
        m_clock.restart();
        return;
    }
    // The clock decides from the window's present state and returns a single step, so reducing and
    // disconnecting happen on separate ticks.
    switch (m_clock.tick(m_collapsed, m_disconnected, SharedModeEdit == 1)) {
    case InactivityClock::Step::None: break;
    case InactivityClock::Step::Stop: m_inactivityTimer.stop(); break;
    case InactivityClock::Step::Reduce: ReduceWindow(); break;
    case InactivityClock::Step::Disconnect:
        // The database is let go; the next click opens it again.
        m_inactivityTimer.stop();
        // Lines the database refuses keep it open: the user's next action
        // starts the count again.
        if (RecordTheCurrentGroupShown())
            return;
        m_database.close();
        m_disconnected = true;
        SetToolStates();
        break;
    }
}

void ListGroupMatrix::ReduceWindow()
{
    if (SharedModeEdit == 1)
        return;
    // Only the first reduction notes the size. A second one would store the height of the bare
    // tool bar, and ExpandWindow would restore that.
    if (!m_collapsed)
        m_sizeBeforeCollapse = size();
    m_collapsed = true;
    centralWidget()->hide();
    int barHeight = 0;
    for (QToolBar *band : findChildren<QToolBar *>())
        barHeight = std::max(barHeight, band->sizeHint().height());
    // The minimum size has to be lifted first, or it would stop the window from shrinking to its
    // bar.
    setMinimumSize(0, 0);
    // The tallest tool bar sets the height, with 24 pixels as the least: bars of 18 and 30 give
    // 30, and no bar at all gives 24.
    resize(width(), std::max(24, barHeight));
    SetToolStates();
    m_clock.restart();
    m_inactivityTimer.start();
}

void ListGroupMatrix::ExpandWindow()
{
    m_inactivityTimer.stop();
    if (!m_collapsed)
        return;
    m_collapsed = false;
    // A window that was reduced but not yet disconnected still has its database open and skips the
    // reopening.
    if (m_disconnected) {
        m_disconnected = false;
        QString error;
        if (!m_database.open(m_path, error)) {
            showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
            QTimer::singleShot(0, this, &ListGroupMatrix::closeNow);
            return;
        }
        // The database may have changed while it was closed, so both the list and the tree are
        // read afresh.
        TreeNeedsRebuild = true;
        FillInTheGroupBook();
        if (SearchMode == 2) {
            BuildGroupTree();
            selectTreeGroup(m_shownGroupIndex);
        }
    }
    centralWidget()->show();
    if (m_sizeBeforeCollapse.isValid())
        resize(m_sizeBeforeCollapse);
    // Comes after the resize, since ReduceWindow had taken the minimum size away.
    applySizeLimits();
    SetToolStates();
    ReinitTimer10();
}

// --- Compaction ----------------------------------------------------------------------------------

bool ListGroupMatrix::CheckFullRights(bool noMessage)
{
    // Two conditions must hold: the user's "RW" right on the folder for GROUPS, and a database
    // actually open for writing. The right alone is not enough when the file was opened read-only.
    const bool rights =
        GetUserRights(FolderOfPath(m_path), QStringLiteral("GROUPS")).compare(QLatin1String("RW"), Qt::CaseInsensitive) == 0;
    if (rights && m_database.isOpenForWriting())
        return true;
    if (!noMessage)
        showMessage(msg(6930), MessageIcon::Exclamation, msg(4738));
    return false;
}

void ListGroupMatrix::CompactGroupDatabase()
{
    // The check needs the database open, so it has to come before the close below.
    if (!CheckFullRights(false)) {
        m_list->setFocus();
        return;
    }
    std::optional<DisabledRun> compacting(std::in_place, *this);
    // Pending lines are written while the database is still open; if they are refused, the
    // compaction does not start.
    if (RecordTheCurrentGroupShown())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Our own connection would stand in the way of the exclusive hold that compaction needs.
    m_database.close();
    const qint64 before = QFileInfo(m_path).size();
    // Dots separate the hours, minutes and seconds because Windows does not allow colons in file
    // names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    const QString keptBase = FolderOfPath(m_path) + msg(984) + QLatin1Char(' ') + FileNameOfPath(m_path)
                             + QLatin1Char(' ') + msg(1197) + QLatin1Char(' ') + stamp;
    QString kept = keptBase + QStringLiteral(".grp");
    for (int n = 2; QFile::exists(kept); ++n) // two compactions within one second
        kept = keptBase + QStringLiteral(" (%1).grp").arg(n);
    bool compacted = false;
    try {
        // The file is held exclusively throughout and renamed only once the
        // compacted copy is whole: a failure leaves it as it was, under its name.
        db::Workspace::compactInPlace(m_path, kept);
        compacted = true;
    } catch (const db::Error &failure) {
        // The wait cursor is lifted for the message and set again after it, so that the restore
        // below matches on both paths.
        QApplication::restoreOverrideCursor();
        const bool inUse = failure.number() == db::engine::kFileInUse || failure.number() == db::engine::kOpenedExclusively;
        // The error number is padded with zeros to six digits: 3045 shows as 003045.
        showMessage(msg(inUse ? 3363 : 4258) + QStringLiteral("\r\r") + msg(2538) + QLatin1Char(' ')
                        + QStringLiteral("%1").arg(failure.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\r')
                        + failure.description(),
                    MessageIcon::Critical);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    if (compacted) {
        const qint64 after = QFileInfo(m_path).size();
        // The share of the old size that was saved: from 2,000,000 to 1,500,000 bytes gives 25.00.
        // A size of 0 before would divide by zero, and a file that grew gives a negative figure.
        const double saving = before > 0 ? double(before - after) / double(before) * 100 : 0;
        const QString question = msg(3740) + QLatin1Char(' ') + msg(3959) + QLatin1Char(' ')
                                 + DotToDecimalSeparator(QString::number(saving, 'f', 2)) + QStringLiteral("%.\r\r")
                                 + msg(6725) + QLatin1Char(' ') + FileNameOfPath(kept) + QStringLiteral("\r\r") + msg(2110);
        // The former file stays only on a Yes; any other answer deletes it.
        if (showMessage(question, MessageIcon::Question, msg(1717), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            QFile::remove(kept);
    }
    // Shown again for browsing.
    QString error;
    // The window returns to browsing whether or not the compaction succeeded, and the database is
    // opened again in both cases.
    SharedModeEdit = 0;
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        closeNow();
        return;
    }
    FillInTheGroupBook();
    ApplyTheDisplayMode();
    // The run ends before the focus is set, as in changeDatabase.
    compacting.reset();
    m_list->setFocus();
}


} // namespace kz
