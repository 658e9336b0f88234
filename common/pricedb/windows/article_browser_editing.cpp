// The article browser's edit mode (the cell rules, new and deleted articles)
// and the tools of its bar.
#include "list_art_matrix.h"
#include "article_browser_shared.h"

namespace kz {

// --- Edit mode ---------------------------------------------------------------------------------

bool ListArtMatrix::writeAllowedInCell(int column, bool showRefusal)
{
    // The rule brings its own refusal text and title, so a caller only decides whether the user is
    // told. The column is 1-based, as in the Delete key of the grid's key handler.
    const CellRule rule = cellRuleFor(m_core.rights(), m_core.isVirtual(), column);
    if (!rule.allowed && showRefusal)
        showMessage(rule.text, MessageIcon::Exclamation, rule.title);
    return rule.allowed;
}

// Takes a snapshot of the whole row, puts the committed text in its place and hands the row to the
// core to write back.
void ListArtMatrix::cellCommitted(QTableWidgetItem *item)
{
    // m_filling is up while the browser itself sets cell texts, as selectRow and deselectRow do;
    // without this test those changes would be written back as if typed. Display mode 1 is the
    // edit mode.
    if (m_filling || !item || m_core.displayMode() != 1)
        return;
    ReinitTimer10();
    const int row = item->row() + 1;
    // One entry more than there are columns, because entries are numbered like the columns, from
    // 1, and entry 0 stays unused. With 12 columns the list has 13 entries, and grid column 0 goes
    // to entry 1.
    QStringList cells(m_grid->columnCount() + 1);
    for (int column = 1; column <= m_grid->columnCount(); ++column)
        cells[column] = shown(row, column);
    // The committed cell overrides the shown text; the other cells go back as they are shown.
    cells[item->column() + 1] = QuotesToApostrophes(item->text());
    // The write-back runs once the grid has finished its own end of edit.
    QTimer::singleShot(0, this, [this, row, cells] {
        // The row is shown again after a refused write too, but only while the core still has a
        // row of that number, since its page may have become shorter.
        if (m_core.writeRow(row, cells))
            showRow(row);
        else if (row <= m_core.rowCount())
            showRow(row);
        F1BookART_SelChange();
        m_grid->setFocus();
    });
}

// The order matters: rights first, then the question, and only then the selection is emptied and
// the article added. A No leaves selection and filter as they were.
void ListArtMatrix::AddNewArticle()
{
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    // Asked only when there is something to lose: selected articles or a filter in force.
    if (!m_core.selection().isEmpty() || !m_core.pattern().isEmpty()) {
        const QString question = msg(4176) + QStringLiteral("\r\r") + msg(6083);
        if (showMessage(question, MessageIcon::Question, msg(3113), MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
    }
    DeselectAllBmks();
    // A result of 0 or less means no article was added; the list then keeps its place, though the
    // selection is already empty.
    const int row = m_core.addArticle();
    if (row > 0) {
        SetZeScroll();
        showPage(row);
    }
    m_grid->setFocus();
}

// Deletes the selected articles after a confirmation, tells how many could not be deleted, and
// lays the list out again from the row that headed the page.
void ListArtMatrix::DeleteSelectedArticles()
{
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    const int count = m_core.selection().count();
    if (count == 0) {
        showMessage(msg(5937), MessageIcon::Exclamation, msg(5926));
        m_grid->setFocus();
        return;
    }
    // One article has a sentence of its own; for several the count stands between two texts, such
    // as " 3 " for three.
    const QString question = count == 1 ? msg(2639) : msg(2640) + QStringLiteral(" %1 ").arg(count) + msg(1060);
    if (showMessage(question, MessageIcon::Question, msg(count == 1 ? 2136 : 2148), MessageButtons::YesNo)
        != MessageAnswer::Yes) {
        m_grid->setFocus();
        return;
    }
    // Taken before the deletion, which can change the page. An empty page gives an empty key
    // array.
    const ArticleKeyArray firstKeys = m_core.rowCount() > 0 ? m_core.page()[0].keys() : ArticleKeyArray{};
    int notDeleted = 0;
    m_core.deleteSelected(&notDeleted);
    if (notDeleted > 0)
        showMessage(msg(6176) + QStringLiteral(" : %1").arg(notDeleted), MessageIcon::Exclamation);
    // The whole selection goes, including the articles that could not be deleted.
    DeselectAllBmks();
    SizeColumns(firstKeys, false);
    m_grid->setFocus();
}

// Closes the database, has the core optimize the file by its path while keeping a backup, then
// loads the window again whatever the outcome.
void ListArtMatrix::OptimizeDatabase()
{
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    // Must come before the close: the saved state reads the sort and the display mode from the
    // core.
    SaveBrowserState();
    // Copied now because the core is closed before the path is last used.
    const QString path = m_core.path();
    const QString file = FileNameOfPath(path);
    // Dots instead of colons in the time, as Windows allows no colon in a file name.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    // The backup lies in the database's own folder, and its extension is the last three characters
    // of the path. The time stamp keeps the names of successive backups apart.
    const QString backup =
        FolderOfPath(path) + msg(984) + QLatin1Char(' ') + file + QLatin1Char(' ') + msg(1197) + QLatin1Char(' ') + stamp
        + QLatin1Char('.') + path.right(3);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The optimizing works on the file by its path, so the browser must let go of it first.
    m_core.close();
    const ArticleBrowserCore::OptimizeResult result = m_core.optimize(path, backup);
    QApplication::restoreOverrideCursor();
    if (result.done) {
        // The gain has two decimals and the user's decimal separator: 12.5 becomes "12.50" and
        // then, with a comma as separator, "12,50".
        const QString question = msg(3740) + QLatin1Char(' ') + QString::number(result.removed) + QLatin1Char(' ')
                                 + msg(1053) + QLatin1Char(' ')
                                 + DotToDecimalSeparator(QString::number(result.gainPercent, 'f', 2))
                                 + QStringLiteral("%.\n\n") + msg(6725) + QLatin1Char(' ') + FileNameOfPath(backup)
                                 + QStringLiteral("\n\n") + msg(2110);
        // Any answer but Yes deletes the backup. A failed deletion is passed over, since it only
        // leaves one more file in the folder.
        if (showMessage(question, MessageIcon::Question, msg(1717), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
            try {
                db::removeDatabaseFile(backup);
            } catch (const db::Error &) {
            }
        }
    }
    // The window reloads on its database as it now stands.
    CurrentDatabasePath = path;
    CurrentDatabasePathNum = MyPathNum;
    ArticleKeyTexts = {};
    RetrievalMode.clear();
    // Raised only around load(), so that code run by it can tell a reload from a first opening.
    m_reopening = true;
    load();
    m_reopening = false;
    // The close waits for the event loop, so this method and the tool handler that called it can
    // finish on a living window.
    if (m_loadFailed)
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
}

// --- Tools -------------------------------------------------------------------------------------

void ListArtMatrix::SSActiveToolBars1_ToolClick(const QString &id)
{
    // setToolPressed is called below with this flag up; a click it raises ends here instead of
    // running the tool a second time.
    if (m_avoidRecursivity)
        return;
    // Noted before ExpandWindow, so that the reduce tool on a reduced window only restores it and
    // does not reduce it again below.
    const bool wasReduced = m_reduced;
    // Any tool first restores a reduced window; only the reduce tool on a window of full size
    // skips this.
    if (id != QLatin1String("ID_Reduce") || wasReduced)
        ExpandWindow();
    if (m_loadFailed || notOfferedHere(QLatin1StringView(id.toLatin1())))
        return;
    // The timer stands still while a tool runs, which may keep a dialog open for long.
    // ReinitTimer10 at the end takes it up again, except for a reduced window.
    m_inactivityTimer.stop();
    const QString tool = id;
    if (tool == QLatin1String("ID_Quitter")) {
        CloseBrowserWindow();
        return;
    }
    if (tool == QLatin1String("ID_Base"))
        changeDatabase();
    else if (tool == QLatin1String("ID_CancelSelection"))
        DeselectAllBmks();
    else if (tool == QLatin1String("ID_InsertSelection")) {
        // Only into the minute (view M); in other views nothing happens. The
        // picker writes the buffer and closes.
        if (isToolboxPicker()) {
            WriteTransferBuffer(0, true, false);
            return;
        }
        if (activeEstimateView() == EstimateView::Minute) {
            WriteTransferBuffer(0, false, true);
            // The transfer may have closed the window; nothing after it may then work on the
            // browser.
            if (m_closedByTransfer)
                return;
        }
    } else if (tool == QLatin1String("ID_InsertOneOnly") && !isToolboxPicker()) {
        // The selected minute lines replaced by the articles (view M); the
        // article behind a nomenclature line (view N).
        const EstimateView view = activeEstimateView();
        // The first argument separates the two transfers into the minute: 100 here to replace the
        // selected lines, 0 above to insert.
        if (view == EstimateView::Minute) {
            WriteTransferBuffer(100, false, true);
            if (m_closedByTransfer)
                return;
        } else if (view == EstimateView::Nomenclature) {
            ReplaceArticleInNoms();
        }
    }
    else if (tool == QLatin1String("ID_Reduce")) {
        if (!wasReduced)
            ReduceWindow();
    } else if (tool == QLatin1String("ID_Ehance") || tool == QLatin1String("ID_Disconnected")) {
        // ExpandWindow above restored the window.
    } else if (tool == QLatin1String("ID_Large"))
        changeMode(0);
    else if (tool == QLatin1String("ID_Reduced"))
        changeMode(2);
    else if (tool == QLatin1String("ID_EditMode"))
        changeMode(1);
    else if (tool == QLatin1String("ID_Tree")) {
        // A tree table is created only when the tool has just been pressed in, the database has
        // none and no supplier families take its place. The button then follows the result, so it
        // springs back when the creation fails.
        if (toolPressed("ID_Tree") && !m_core.hasTreeTable() && !m_core.supplierFamilyTree()) {
            const bool created = m_core.CreateTreeTable();
            m_avoidRecursivity = true;
            setToolPressed("ID_Tree", created);
            m_avoidRecursivity = false;
            if (created)
                BuildFamilyTree();
        }
        ApplyDisplayMode();
    } else if (tool == QLatin1String("ID_EditTree"))
        EditFamilyTree();
    else if (tool == QLatin1String("ID_Excel"))
        ShowArticleSheetExport(m_core, this);
    else if (tool == QLatin1String("ID_LockBase")) {
        // The button has already changed when the click arrives: its state is the wish, and the
        // opposite is what it showed before.
        const bool requested = toolPressed("ID_LockBase");
        bool state = !requested;
        // In edit mode the rights are checked first; without them the button goes back. Pressed in
        // without rights: requested is true, state stays false, and the button is released.
        // Otherwise it shows the state SetBaseLock reports.
        if (m_core.displayMode() != 1 || m_core.checkFullRights())
            state = m_core.SetBaseLock(requested);
        m_avoidRecursivity = true;
        setToolPressed("ID_LockBase", state);
        m_avoidRecursivity = false;
    } else if (tool == QLatin1String("ID_AddArticle"))
        AddNewArticle();
    else if (tool == QLatin1String("ID_KillArticle"))
        DeleteSelectedArticles();
    else if (tool == QLatin1String("ID_Optimize"))
        OptimizeDatabase();
    else if (tool == QLatin1String("ID_Text"))
        OpenArticleText();
    else if (tool == QLatin1String("ID_Calcul"))
        EditArticleSheet();
    else if (tool == QLatin1String("ID_HideShowCols") || tool == QLatin1String("ID_KMT") || tool == QLatin1String("ID_KWF"))
        setExtendedOptionFromTool(tool.toLatin1().constData());
    else if (tool == QLatin1String("ID_ChangeName") || tool == QLatin1String("ID_RemoveName")) {
        if (m_core.displayMode() != 1 || m_core.checkFullRights())
            renameCurrentColumn(tool == QLatin1String("ID_RemoveName"));
        m_grid->setFocus();
    } else if (tool == QLatin1String("ID_Code"))
        askSupplierCode();
    else if (tool == QLatin1String("ID_Request"))
        runRequestOverDatabase();
    else if (tool == QLatin1String("ID_KillText") || tool == QLatin1String("ID_KillCalcul")) {
        // The article's attached text or calculation sheet, after the test write.
        const bool text = tool == QLatin1String("ID_KillText");
        // Evaluated from left to right: no question without the rights, and nothing cleared
        // without a Yes.
        if (m_core.checkFullRights()
            && showMessage(msg(text ? 2129 : 5915), MessageIcon::Question, msg(2132), MessageButtons::YesNo)
                   == MessageAnswer::Yes)
            m_core.clearAttachment(currentRow(), text ? QStringLiteral("DataTextString") : QStringLiteral("SpreadSheet"));
        m_grid->setFocus();
    }
    else
        ShowCommandNotAvailable(m_bar.tool(tool) ? m_bar.tool(tool)->caption() : tool);
    m_avoidRecursivity = false;
    if (!m_reduced)
        ReinitTimer10();
}

namespace {
// Empty until installArticleRequestDialog is called; runRequestOverDatabase tests it before use.
ArticleRequestDialog RequestDialog;
} // namespace

void installArticleRequestDialog(ArticleRequestDialog dialog)
{
    RequestDialog = std::move(dialog);
}

// The request tool: a modification request over this database (and others
// of the folder), for a user who may write here.
void ListArtMatrix::runRequestOverDatabase()
{
    // Stops a debug build at once; a release build goes on to the test below and tells the user
    // that the command is not available.
    Q_ASSERT(RequestDialog);
    if (!m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    if (!RequestDialog) {
        ShowCommandNotAvailable(msg(5853));
        return;
    }
    // The run opens the database alone: the browser lets go of it meanwhile.
    const QString path = m_core.path();
    // Read before the close, while the core still has its database open.
    const bool priceRestricted = m_core.rights() == QLatin1String("RWEP");
    m_core.close();
    // The reload below relies on this call returning only when the run is over and the database is
    // free again.
    RequestDialog(path, priceRestricted, this);
    CurrentDatabasePath = path;
    ArticleKeyTexts = {};
    CurrentDatabasePathNum = MyPathNum;
    m_reopening = true;
    load();
    m_reopening = false;
    // The close is put off to the event loop, and the grid gets no focus as the window is about to
    // go.
    if (m_loadFailed) {
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
        return;
    }
    m_grid->setFocus();
}

void ListArtMatrix::setExtendedOptionFromTool(const char *id)
{
    using Option = ArticleBrowserCore::ExtendedOption;
    const QLatin1String tool(id);
    // Every id other than the two coefficient tools ends at HideUnused, so a new option tool needs
    // its own case here.
    const Option option = tool == QLatin1String("ID_KMT")   ? Option::ShowCoeffMT
                          : tool == QLatin1String("ID_KWF") ? Option::ShowCoeffWF
                                                            : Option::HideUnused;
    // The button has already toggled, so its state is the new value of the option.
    m_core.setExtendedOption(option, toolPressed(id));
    applyColumnVisibility();
    m_grid->setFocus();
}

void ListArtMatrix::renameCurrentColumn(bool toDefault)
{
    const int column = m_grid->currentColumn() + 1;
    // Only extended columns, from kFirstExtendedColumn to 99, can be renamed; on any other column
    // nothing happens.
    if (!m_core.isExtended() || column < kFirstExtendedColumn || column > 99)
        return;
    QString name = defaultExtendedColumnName(column);
    if (!toDefault) {
        const std::optional<QString> answer =
            prompts().inputText(msg(7257), msg(7257), QuotesToApostrophes(m_core.extendedColumnName(column)));
        // A cancelled or empty answer keeps the present name; the default name comes back only
        // through the other tool.
        if (!answer || answer->isEmpty())
            return;
        name = *answer;
    }
    if (!m_core.renameExtendedColumn(column, name))
        return;
    // The heading is read back from the core, so it shows the name as held there. Headings count
    // from 0: column 40 is heading 39. The grid owns the new item.
    m_grid->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(m_core.extendedColumnName(column)));
    widenColumnsToHeadings(*m_grid);
    F1BookART_SelChange();
}

void ListArtMatrix::askSupplierCode()
{
    // The last two characters are cut before the trim, so a code ending in "7 " is offered as "7".
    const QString current = m_core.supplierCode().right(2).toUpper().trimmed();
    const std::optional<QString> answer = prompts().inputText(msg(7258), msg(7258), current);
    // A cancelled prompt is silent; the beep tells of a code the core refused.
    if (answer && !m_core.setSupplierCode(*answer))
        QApplication::beep();
    m_grid->setFocus();
}

namespace {

// The tools that delete an attachment write these two field names out themselves, so a change here
// must be made there too.
const QString kTextField = QStringLiteral("DataTextString");
const QString kSheetField = QStringLiteral("SpreadSheet");

} // namespace

ArticleAttachmentWindows &articleAttachmentWindows()
{
    // Created at the first call and kept until the program ends. Its functions are empty until
    // installed, which is why both callers test theirs before use.
    static ArticleAttachmentWindows windows;
    return windows;
}

// Nothing returned means the caller must stop: the user has been informed and, where the window
// stays, the grid has the focus.
std::optional<QByteArray> ListArtMatrix::attachmentOfRow(int row, const QString &field)
{
    if (!m_core.positionOnRow(row)) {
        // No article on that row, or it is gone.
        QApplication::beep();
        m_grid->setFocus();
        return std::nullopt;
    }
    std::optional<QByteArray> value = m_core.attachment(row, field);
    if (!value) {
        // The record cannot be read: the database may be repaired.
        const QString question = msg(1401) + QStringLiteral("\r\r") + msg(6812);
        // After a Yes the rebuilding ends by closing the window, so nothing more is done with it
        // here.
        if (showMessage(question, MessageIcon::Question, {}, MessageButtons::YesNo, 2) == MessageAnswer::Yes) {
            RebuildArticleDatabase();
            return std::nullopt;
        }
        m_grid->setFocus();
    }
    return value;
}

// Every way out of here closes the window, a refusal included, always through the event loop so
// that the attachment methods above it on the stack can return first.
void ListArtMatrix::RebuildArticleDatabase()
{
    // A database that refuses writes cannot be repaired from here.
    if (m_core.fileNotWritable() || !m_core.checkFullRights(true)) {
        showMessage(msg(6931), MessageIcon::Exclamation);
        QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
        return;
    }
    const QString path = m_core.path();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    const QString backup = FolderOfPath(path) + msg(984) + QLatin1Char(' ') + FileNameOfPath(path) + QLatin1Char(' ')
                           + msg(6822) + QLatin1Char(' ') + stamp + QLatin1Char('.') + path.right(3);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_core.close();
    const ArticleBrowserCore::RebuildResult result = ArticleBrowserCore::rebuildDatabase(path, backup);
    QApplication::restoreOverrideCursor();
    // The number of emptied records is added only when there are some; the name of the backup is
    // given in every successful case.
    if (result.done)
        showMessage(msg(3682) + QStringLiteral("\r\r") + msg(6725) + QLatin1Char(' ') + FileNameOfPath(backup)
                        + (result.emptied > 0 ? QStringLiteral("\r") + msg(6813) + QStringLiteral(" %1").arg(result.emptied)
                                              : QString()),
                    MessageIcon::Information);
    else
        showMessage(result.error, MessageIcon::Critical);
    // The user opens the database again to go on.
    QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
}

// Reads and unzips the article's text, lets the user edit it in a modal window, and zips and
// stores what comes back.
void ListArtMatrix::OpenArticleText()
{
    // Edit mode only (the tool is off elsewhere); the test write first.
    if (m_core.displayMode() != 1 || !m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    const int row = currentRow();
    const std::optional<QByteArray> field = attachmentOfRow(row, kTextField);
    if (!field)
        return;
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    Q_ASSERT_X(windows.editText, "OpenArticleText", "the article text window is not installed");
    if (!windows.editText) {
        m_grid->setFocus();
        return;
    }
    const QString caption =
        QStringLiteral("VAZUZIV V6 ") + msg(547) + QLatin1Char(' ') + shown(row, 2);
    const std::optional<QByteArray> saved = windows.editText(caption, unzippedArticleAttachment(*field), this);
    if (saved) {
        // The window was modal; the article is found again by its row's bookmark.
        const std::optional<QByteArray> zipped =
            zippedArticleAttachment(QStringLiteral("KZArtDocument.docx"), *saved);
        // Nothing is stored when the zipping fails; either failure gives the same message, and the
        // page is shown again in both cases.
        if (!zipped || !m_core.storeAttachment(row, kTextField, *zipped))
            showMessage(msg(2522), MessageIcon::Critical, msg(2506));
        showPage(row);
    }
    m_grid->setFocus();
}

// Unlike the text, the sheet can also be opened outside edit mode, without the rights check and
// read-only.
void ListArtMatrix::EditArticleSheet()
{
    const bool editMode = m_core.displayMode() == 1;
    if (editMode && !m_core.checkFullRights()) {
        m_grid->setFocus();
        return;
    }
    const int row = currentRow();
    const std::optional<QByteArray> field = attachmentOfRow(row, kSheetField);
    if (!field)
        return;
    const ArticleAttachmentWindows &windows = articleAttachmentWindows();
    Q_ASSERT_X(windows.editSheet, "EditArticleSheet", "the calculation sheet window is not installed");
    if (!windows.editSheet) {
        m_grid->setFocus();
        return;
    }
    const QString description = shown(row, 2).trimmed();
    const QString caption = msg(editMode ? 2291 : 1726) + QLatin1Char(' ')
                            + (description.isEmpty() ? msg(1309) : description);
    // Outside edit mode, or without every right on the articles, the sheet is only shown.
    const bool locked = !editMode || m_core.rights() != QLatin1String("RW");
    const std::optional<ArticleSheetAnswer> answer =
        windows.editSheet(caption, unzippedArticleAttachment(*field), locked, this);
    // A sheet handed back from a locked window is ignored.
    if (answer && editMode && !locked) {
        const std::optional<QByteArray> zipped =
            zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), answer->sheet);
        std::optional<ArticleBrowserCore::SheetResults> results;
        // The window gives the discount as a fraction and the core takes percent: 0.125 becomes
        // 12.5. Price and time pass unchanged.
        if (answer->calculation)
            results = ArticleBrowserCore::SheetResults{answer->price, answer->discount * 100, answer->time};
        // Without a calculation, results stays empty and only the sheet itself is handed over to
        // be stored.
        if (!zipped
            || !m_core.storeAttachment(row, kSheetField, *zipped, answer->calculation ? 0 : -1, results))
            showMessage(msg(7231), MessageIcon::Critical, msg(7232));
        showPage(row);
    }
    m_grid->setFocus();
}


} // namespace kz
