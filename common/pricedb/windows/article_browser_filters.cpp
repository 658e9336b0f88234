// The article browser's state file and saved filters, the search box, its
// keys and the selection of articles, and the family tree.
#include "list_art_matrix.h"
#include "article_browser_shared.h"

namespace kz {

// --- The state file and the filters ------------------------------------------------------------

void ListArtMatrix::SaveBrowserState()
{
    // A pending delayed save is dropped, as the state is written now.
    m_stateSave.stop();
    // Starting from the last state keeps what is not set below: the window position while reduced
    // and the refresh choice of a database that is not virtual.
    BrowserState state = m_state;
    state.activeIndex = m_core.activeIndex();
    state.displayMode = m_core.displayMode();
    state.treeShown = toolPressed("ID_Tree");
    state.option3 = m_transferTexts->isChecked();
    state.option1 = m_transferSheets->isChecked();
    if (m_core.isVirtual())
        state.virtualChoice = m_refreshMode->currentIndex();
    // The position of a reduced window is not saved, so the full window comes back where it stood.
    if (!m_reduced) {
        // Positions are kept in twips, not pixels.
        state.top = double(pos().y() * kTwipsPerPixel);
        state.left = double(pos().x() * kTwipsPerPixel);
    }
    m_state = state;
    writeBrowserState(browserStateFileName(ZeFullBaseName, MyPathNum), state);
}

// A sort change or a page of the list needs no state on disk at once: the
// file is written when the user pauses, and at the latest when the window
// closes, instead of a durable write at every key.
void ListArtMatrix::scheduleBrowserStateSave()
{
    // Each call starts the wait afresh, so a quick run of keys ends in one write.
    m_stateSave.start();
}

void ListArtMatrix::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
}

// Also serves to undo: it puts the pattern in force back in the box after Escape or a refused
// change.
void ListArtMatrix::LoadFilterList()
{
    // While the flag is up, Return in the box applies no filter.
    m_filterBusy = true;
    m_filter->clear();
    // The first entry stands for no filter; ApplyChosenFilter turns its text into an empty
    // pattern.
    m_filter->addItem(msg(6342));
    m_filter->addItems(readSavedFilters(filterFileName(ZeFullBaseName, MyPathNum), msg(6342)));
    // A pattern in force is written into the edit field as text, whether or not it is among the
    // saved entries.
    if (m_core.pattern().isEmpty())
        m_filter->setCurrentIndex(0);
    else
        m_filter->setEditText(m_core.pattern());
    m_filterBusy = false;
}

void ListArtMatrix::ApplyChosenFilter(const QString &chosen)
{
    ReinitTimer10();
    QString text = chosen.trimmed();
    // Two texts mean no filter: the one compared without regard to case, the other exactly as the
    // first entry of the list shows it.
    if (text.toUpper() == msg(6343).trimmed().toUpper() || text == msg(6342).trimmed())
        text.clear();
    // Case makes no difference: "ab*" typed while "AB*" is in force changes nothing and raises no
    // question.
    if (text.toUpper() != m_core.pattern().toUpper()) {
        if (!m_core.selection().isEmpty()) {
            const QString question = msg(3953) + QStringLiteral("\r\r") + msg(6083);
            if (showMessage(question, MessageIcon::Question, msg(3112), MessageButtons::YesNo) != MessageAnswer::Yes) {
                // The box still holds the refused text; this brings back the pattern in force.
                LoadFilterList();
                return;
            }
            DeselectAllBmks();
        }
        // The filter applies under the present sort, and the columns are laid out after it, on the
        // new rows.
        m_core.setPattern(text, m_core.activeIndex());
        SizeColumns({}, true);
        // The pattern is read back from the core and saved in that form. An empty one is not
        // saved, so lifting a filter adds no entry.
        if (!m_core.pattern().isEmpty()) {
            saveFilterPattern(filterFileName(ZeFullBaseName, MyPathNum), m_core.pattern(), msg(6342));
            LoadFilterList();
        }
    }
    m_grid->setFocus();
}

// --- Search, keys and the selection -------------------------------------------------------------

void ListArtMatrix::searchChanged(const QString &text)
{
    ReinitTimer10();
    // Up while the list moves, so that code run by the move can tell the search from the user's
    // own steps in the grid.
    m_searchDriven = true;
    const int row = m_core.search(text);
    showPage(row);
    m_searchDriven = false;
    // The focus goes back to the box so that the next character extends the search.
    m_search->setFocus();
}

bool ListArtMatrix::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto &mouse = static_cast<QMouseEvent &>(*event);
        ReinitTimer10();
        // Up during setCurrentItem and the click, so that code run by them can tell a right click
        // from a left one.
        m_treeRightClick = mouse.button() == Qt::RightButton;
        if (m_treeRightClick) {
            // The right button selects no item by itself: the click is the node's.
            if (QTreeWidgetItem *item = m_tree->itemAt(mouse.position().toPoint())) {
                m_tree->setCurrentItem(item);
                TreeView1_NodeClick(item, true);
            }
            m_treeRightClick = false;
            // The right press ends here even where there is no node; a left press goes on to the
            // tree.
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_search) {
        auto &key = static_cast<QKeyEvent &>(*event);
        ReinitTimer10();
        const bool ctrl = key.modifiers() & Qt::ControlModifier;
        // Outside edit mode Ctrl with a digit or a separator goes to the quantity of the current
        // row instead of the search text.
        if (ctrl && m_core.displayMode() != 1) {
            // With Ctrl held the key's text is a control character: read its key.
            if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) {
                // The digit comes from the key's distance to Key_0: Key_7 gives 7, hence the
                // character '7'.
                typeQuantity(QString(QChar('0' + (key.key() - Qt::Key_0))), false);
                m_grid->setFocus();
                return true;
            }
            if (key.key() == Qt::Key_Comma || key.key() == Qt::Key_Period || key.key() == Qt::Key_Semicolon) {
                // With a separator the character is not used; typeQuantity puts in the decimal
                // separator itself.
                typeQuantity({}, true);
                m_grid->setFocus();
                return true;
            }
        }
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Page keys move by one row only from the search box.
            m_grid->setFocus();
            const int sent = key.key() == Qt::Key_Up || key.key() == Qt::Key_PageUp
                                 ? Qt::Key_Up
                                 : (key.key() == Qt::Key_Down || key.key() == Qt::Key_PageDown ? Qt::Key_Down : Qt::Key_Return);
            // A new event without modifiers, handed straight to the grid's handler. In edit mode a
            // Return is not handled there, so it only moves the focus to the grid.
            QKeyEvent forwarded(QEvent::KeyPress, sent, Qt::NoModifier);
            F1BookART_KeyDown(forwarded);
            return true;
        }
        default: break;
        }
    }
    if (event->type() == QEvent::KeyPress && (watched == m_filter || watched == m_filter->lineEdit())) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            // Return is consumed even while the list is being filled, so it never reaches the box
            // itself.
            if (!m_filterBusy)
                ApplyChosenFilter(m_filter->currentText());
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            LoadFilterList();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Returns true when the key is dealt with and false when the grid should handle it.
bool ListArtMatrix::F1BookART_KeyDown(QKeyEvent &event)
{
    ReinitTimer10();
    const int mode = m_core.displayMode();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const QString text = event.text();
    const int row = currentRow();
    const QString separator = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
    // Moves within the page when the target row lies on it and otherwise has the core fetch
    // another page. With 20 rows, row 18 and a step of 5, target 23 is off the page, so the core
    // is asked.
    const auto rowMove = [&](ArticleBrowserCore::PageKey pageKey, int step) {
        const bool down = pageKey == ArticleBrowserCore::PageKey::Down || pageKey == ArticleBrowserCore::PageKey::PageDown;
        const int target = down ? row + step : row - step;
        if (target >= 1 && target <= m_core.rowCount()) {
            setCurrentRow(target);
            return;
        }
        const int newRow = m_core.repage(pageKey, row, step);
        // Row 0 means there is nothing further that way. The page keys then still go to the last
        // or first row; the arrows stay where they are.
        if (newRow == 0) {
            QApplication::beep();
            if (pageKey == ArticleBrowserCore::PageKey::PageDown)
                setCurrentRow(m_core.rowCount());
            else if (pageKey == ArticleBrowserCore::PageKey::PageUp)
                setCurrentRow(1);
            return;
        }
        showPage(newRow);
    };
    // Visible rows, limited to 1 to 20: a height of 450 with rows of 20 gives 22, taken as 20. The
    // inner maximum prevents a division by zero when there is no row height.
    const int screenful = std::clamp(m_grid->viewport()->height() / std::max(1, m_grid->rowHeight(0)), 1, 20);
    // These four keys come before the test of the mode because they move the list in edit mode as
    // well.
    switch (event.key()) {
    case Qt::Key_Up: rowMove(ArticleBrowserCore::PageKey::Up, 1); return true;
    case Qt::Key_Down: rowMove(ArticleBrowserCore::PageKey::Down, 1); return true;
    case Qt::Key_PageUp: rowMove(ArticleBrowserCore::PageKey::PageUp, screenful); return true;
    case Qt::Key_PageDown: rowMove(ArticleBrowserCore::PageKey::PageDown, screenful); return true;
    default: break;
    }
    if (mode == 1) {
        if (event.key() == Qt::Key_Delete) {
            const int column = m_grid->currentColumn() + 1;
            // A refused cell tells the user why, and the key is consumed.
            if (!writeAllowedInCell(column, true))
                return true;
            if (QTableWidgetItem *item = m_grid->currentItem())
                item->setText(QString()); // written back by the commit
            return true;
        }
        return false; // to the grid, which edits
    }
    switch (event.key()) {
    case Qt::Key_Escape: CloseBrowserWindow(); return true;
    // Left and right change the sort; at either end of the five sorts there is a beep, as no
    // wrapping is asked for.
    case Qt::Key_Left: nextSortIndex(-1, false); return true;
    case Qt::Key_Right: nextSortIndex(1, false); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter after a quantity typed on the row confirms it: the article
        // stays picked with that quantity (a toggle would drop it, and the
        // transfer would then take the article once).
        if (row == m_lastQuantityRow && !shown(row, 1).trimmed().isEmpty()) {
            // Forgotten after one confirmation, so a second Enter on the row toggles it as usual.
            m_lastQuantityRow = 0;
            return true;
        }
        toggleRowSelection(row);
        return true;
    case Qt::Key_Space: toggleRowSelection(row); return true;
    case Qt::Key_Backspace: quantityBackspace(false); return true;
    case Qt::Key_Delete: quantityBackspace(true); return true;
    case Qt::Key_Home:
    case Qt::Key_End: return false;
    default: break;
    }
    if (ctrl) {
        // With Ctrl held the key's text is a control character: read its key.
        if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
            typeQuantity(QString(QChar('0' + (event.key() - Qt::Key_0))), false);
        else if (event.key() == Qt::Key_Comma || event.key() == Qt::Key_Period || event.key() == Qt::Key_Semicolon)
            typeQuantity(separator, true);
        return true;
    }
    if (text.isEmpty())
        return true; // swallowed
    const QChar c = text.at(0);
    const bool isSeparator = text == QLatin1String(",") || text == QLatin1String(".") || text == separator;
    if (!ctrl && (c.isLetterOrNumber() || isSeparator)) {
        // Hand the character over to the search box, which searches.
        m_searchDriven = true;
        // Replaces the old search text, so a character typed in the grid begins a new search.
        m_search->setText(QString(c));
        // The cursor stands behind the character, so the next one typed continues the word.
        m_search->setCursorPosition(1);
        m_search->setFocus();
        m_searchDriven = false;
        searchChanged(m_search->text());
        return true;
    }
    return true;
}

// Adds one key to the quantity of the current row and selects the row with it. The first key on
// another row than the last one starts anew: on a row showing "1", 5 gives "5", then 2 gives "52".
void ListArtMatrix::typeQuantity(const QString &character, bool separator)
{
    const int row = currentRow();
    if (row < 1 || row > m_core.rowCount())
        return;
    QString quantity = shown(row, 1);
    // A quantity of ten characters takes no more.
    if (quantity.size() >= 10)
        return;
    const QString decimal = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
    if (separator) {
        // The separator alone begins a new quantity; within one already begun, a second separator
        // is not added.
        if (row != m_lastQuantityRow)
            quantity = decimal;
        else if (!quantity.contains(decimal))
            quantity += decimal;
    } else {
        // A lone "0" is replaced by the next digit, so 0 and then 5 gives "5" and not "05".
        quantity = (quantity == QLatin1String("0") || row != m_lastQuantityRow) ? character : quantity + character;
    }
    // Also read by the Enter key, which confirms a quantity typed on this row instead of
    // deselecting it.
    m_lastQuantityRow = row;
    selectRow(row, quantity);
}

void ListArtMatrix::quantityBackspace(bool deleteAll)
{
    const int row = currentRow();
    QString quantity = shown(row, 1);
    if (quantity.isEmpty())
        return;
    // Taking away the last character deselects the row: "12" becomes "1", and the next Backspace
    // drops the article.
    quantity = deleteAll ? QString() : quantity.left(quantity.size() - 1);
    if (quantity.isEmpty())
        deselectRow(row);
    else
        selectRow(row, quantity);
}

// Selects the article of a row or, if it is already selected, changes its quantity. Cell, row
// painting, insertion tools and text panel are then brought in line.
void ListArtMatrix::selectRow(int row, const QString &quantity)
{
    if (!m_core.positionOnRow(row))
        return;
    // Rows count from 1 and the page from 0. The bookmark identifies the article in the selection,
    // whatever page is shown.
    const QString bookmark = m_core.page()[row - 1].bookmark;
    ArticleSelection &selection = m_core.selection();
    const int entry = selection.find(bookmark);
    QString shownQuantity = quantity;
    if (entry >= 0) {
        selection.setQuantity(entry, quantity);
    } else if (!selection.add(bookmark, quantity)) {
        shownQuantity.clear();
    } else if (quantity.isEmpty()) {
        // A newly added article without a quantity is shown with 1.
        shownQuantity = QStringLiteral("1");
    }
    selection.compact();
    // Keeps cellCommitted from taking this text for an edit by the user.
    m_filling = true;
    if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
        item->setText(shownQuantity);
    m_filling = false;
    paintRow(row);
    RefreshInsertionTools();
    ShowRowTextPanel();
}

void ListArtMatrix::deselectRow(int row)
{
    // The cell is emptied and the tools are refreshed even when the row can no longer be reached.
    if (m_core.positionOnRow(row))
        m_core.selection().remove(m_core.page()[row - 1].bookmark);
    m_core.selection().compact();
    m_filling = true;
    if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
        item->setText(QString());
    m_filling = false;
    paintRow(row);
    RefreshInsertionTools();
    ShowRowTextPanel();
}

void ListArtMatrix::toggleRowSelection(int row)
{
    ReinitTimer10();
    if (row < 1 || row > m_core.rowCount())
        return;
    // The shown quantity decides: any text in the first column counts as selected.
    if (shown(row, 1).isEmpty())
        selectRow(row, QStringLiteral("1"));
    else
        deselectRow(row);
}

void ListArtMatrix::DeselectAllBmks()
{
    ReinitTimer10();
    // Empties the selection as a whole, so articles selected on other pages go too.
    m_core.selection().clear();
    m_filling = true;
    // Texts are cleared in all rows of the grid, but only rows that hold an article are painted
    // again below.
    for (int row = 1; row <= m_grid->rowCount(); ++row)
        if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
            item->setText(QString());
    m_filling = false;
    for (int row = 1; row <= m_core.rowCount(); ++row)
        paintRow(row);
    RefreshInsertionTools();
    ShowRowTextPanel();
}

void ListArtMatrix::nextSortIndex(int step, bool wrap)
{
    ReinitTimer10();
    int index = m_core.activeIndex() + step;
    if (index < 0 || index > 4) {
        if (!wrap) {
            QApplication::beep();
            return;
        }
        // Wraps over the five sorts: 4 + 1 gives (5 + 5) % 5 = 0, and 0 - 1 gives (-1 + 5) % 5 =
        // 4.
        index = (index + 5) % 5;
    }
    const int row = currentRow();
    // The keys of the current article are taken before the sort changes and passed to SizeColumns;
    // without a current article they are empty.
    const ArticleKeyArray keys = row >= 1 && row <= m_core.rowCount() ? m_core.page()[row - 1].keys() : ArticleKeyArray{};
    m_core.setActiveIndex(index);
    // A change of sort lifts the filter.
    m_core.setPattern({}, index);
    SizeColumns(keys, false);
    m_grid->setFocus();
}

void ListArtMatrix::headerClicked(int column)
{
    ReinitTimer10();
    // Columns 2 to 6 belong to sorts 0 to 4. A click on the heading already sorted by does
    // nothing.
    if (column < 2 || column > 6 || column == m_core.activeIndex() + 2)
        return;
    // The step is the distance to the wanted sort: column 5 with sort 1 active gives 5 - 2 - 1 =
    // 2, hence sort 3. It stays within 0 to 4, so no wrapping is needed.
    nextSortIndex(column - 2 - m_core.activeIndex(), false);
}

// --- The family tree ---------------------------------------------------------------------------

void ListArtMatrix::BuildFamilyTree()
{
    QTreeWidget &shown = familyTree();
    // The tree is hidden while it is refilled and afterwards gets back the visibility it had.
    const bool visible = shown.isVisible();
    shown.hide();
    shown.clear();
    // A discount-code database shows its supplier's families, whose codes
    // begin its articles' user keys.
    const FamilyTree tree =
        m_core.supplierFamilyTree() ? nestFamilies(m_core.supplierFamilies()) : readFamilyTree(m_core.database());
    // Kept for TreeView1_NodeClick, which derives from it the sort a click on a family needs.
    m_treeField = m_core.supplierFamilyTree() ? 3 : tree.treeField;
    QList<QTreeWidgetItem *> items;
    for (const FamilyNode &node : tree.nodes) {
        // The parent is an index into the items made so far, so a node must come after its parent
        // in the list. A negative parent makes a top node.
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(&shown) : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, node.text);
        // The code travels with the item; the click handler reads it from here, not from the text
        // shown.
        item->setData(0, Qt::UserRole, node.code);
        items << item;
    }
    shown.setVisible(visible);
}

void ListArtMatrix::TreeView1_NodeClick(QTreeWidgetItem *node, bool rightButton)
{
    if (!node)
        return;
    ReinitTimer10();
    // The question comes only when the click changes the filter: a right click sets one, a left
    // click lifts the one in force. A left click without a filter keeps the selection.
    if ((rightButton || !m_core.pattern().isEmpty()) && !m_core.selection().isEmpty()) {
        const QString question = msg(3953) + QStringLiteral("\r\r") + msg(6083);
        if (showMessage(question, MessageIcon::Question, msg(3112), MessageButtons::YesNo) != MessageAnswer::Yes) {
            m_grid->setFocus();
            return;
        }
        DeselectAllBmks();
    }
    m_grid->setFocus();
    QString code = node->data(0, Qt::UserRole).toString().left(50).trimmed();
    // The articles' keys begin with the supplier code, so it must precede the family code for the
    // search to meet them.
    if (m_core.supplierFamilyTree())
        code = ProperCase(m_core.supplierCode()) + code;
    const int sortIndex = treeSortIndex(m_treeField);
    if (rightButton) {
        // A filter on the family; the sort stays.
        m_core.setPattern(code + QLatin1Char('*'), sortIndex);
        SizeColumns({}, true);
        return;
    }
    // Sort and filter are touched only when needed; clicking through families under the right sort
    // just moves the list.
    if (m_core.activeIndex() != sortIndex || !m_core.pattern().isEmpty()) {
        m_core.setActiveIndex(sortIndex);
        m_core.setPattern({}, sortIndex);
        SizeColumns({}, true);
    }
    showPage(m_core.positionOnFamily(code));
}

void ListArtMatrix::EditFamilyTree()
{
    if (!m_core.hasTreeTable()) {
        showMessage(msg(3694), MessageIcon::Exclamation, msg(844));
        return;
    }
    // Editing the tree needs full rights on the folder, not only on the articles.
    if (m_core.folderRights() != QLatin1String("RW")) {
        showMessage(msg(3298), MessageIcon::Exclamation, msg(2248));
        return;
    }
    HandOverText.clear();
    {
        // The block ends the editor and then its store before the tree is read again below. The
        // store comes first because the editor works on it.
        FamilyTreeStore store(m_core.workspace(), m_core.database());
        EditTheTree editor(store, this);
        editor.exec();
    }
    // An answer left by the dialog means the tree must be rebuilt; it is cleared so that it is not
    // taken for the answer of a later dialog.
    if (!DialogAnswer.isEmpty()) {
        BuildFamilyTree();
        DialogAnswer.clear();
    }
}


} // namespace kz
