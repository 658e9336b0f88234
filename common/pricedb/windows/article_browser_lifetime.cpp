// The article browser's inactivity (strip, disconnection), the operations
// other windows ask of it, and its opening from the bar.
#include "list_art_matrix.h"
#include "article_browser_shared.h"

namespace kz {

// --- Inactivity --------------------------------------------------------------------------------

void ListArtMatrix::ReinitTimer10()
{
    // The idle count starts over whatever the window's state, but the timer itself starts only for
    // a loaded window that is not closing. After a failed load, or once closeEvent has set
    // m_closing, no tick may come to strip or disconnect a window on its way out.
    m_clock.restart();
    if (!m_loadFailed && !m_closing)
        m_inactivityTimer.start();
}

// The clock decides and this method carries out. It is told whether the window is already a strip,
// already disconnected, or in display mode 1, and answers with one step. Reduce stops the timer
// here, yet ReduceWindow starts it again at its end, so that a strip left alone can go on to the
// Disconnect step.
void ListArtMatrix::Timer10_Timer()
{
    switch (m_clock.tick(m_reduced, m_disconnected, m_core.displayMode() == 1)) {
    case InactivityClock::Step::None: break;
    case InactivityClock::Step::Stop: m_inactivityTimer.stop(); break;
    case InactivityClock::Step::Reduce:
        m_inactivityTimer.stop();
        ReduceWindow();
        break;
    case InactivityClock::Step::Disconnect: Disconnect(); break;
    }
}

// Shrinks the window to a strip holding its bars, with the database still open. ExpandWindow
// undoes it through m_reduced.
void ListArtMatrix::ReduceWindow()
{
    // Saved before the flag is set and the central part hidden, so the state is taken from the
    // full window. A second call on a strip skips this.
    if (!m_reduced)
        SaveBrowserState();
    m_reduced = true;
    m_central->hide();
    setToolShown("ID_Reduce", false);
    setToolShown("ID_Ehance", true);
    RefreshInsertionTools();
    setWindowTitle(FileNameOfPath(m_baseCaption));
    const int barHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    int toolBarHeight = 0;
    // The tallest tool bar counts, not their sum: a menu of 22 pixels with bars of 30 and 26 gives
    // 52.
    for (QToolBar *toolBar : findChildren<QToolBar *>())
        toolBarHeight = std::max(toolBarHeight, toolBar->sizeHint().height());
    // Qt holds resize() to the minimum size, so the minimum has to go first or the strip would
    // stay as large as the full window's minimum.
    setMinimumSize(0, 0);
    // Integer division makes 2930 / 15 a width of 195 pixels. The height does not go below 24,
    // even when no bar is found.
    resize(2930 / kTwipsPerPixel, std::max(24, barHeight + toolBarHeight));
    // Idle time is counted afresh from the reduction, not from the last use of the full window.
    m_clock.restart();
    m_inactivityTimer.start();
}

// Lets the database go while the window stays. The state is saved first, while the core is still
// connected, and m_disconnected then makes ExpandWindow load the database again and
// RefreshTheScreen do nothing.
void ListArtMatrix::Disconnect()
{
    m_inactivityTimer.stop();
    SaveBrowserState();
    m_core.disconnect();
    m_disconnected = true;
    setToolShown("ID_Ehance", false);
    setToolShown("ID_Disconnected", true);
}

// Brings a strip back in one of two ways. If the database is still open, only the display is laid
// out again; if it was disconnected, it is loaded afresh from the path the core has kept. On a
// window that is not a strip, the layout and the database are left as they are.
void ListArtMatrix::ExpandWindow()
{
    m_inactivityTimer.stop();
    if (!m_reduced)
        return;
    m_reduced = false;
    m_central->show();
    setToolShown("ID_Reduce", true);
    setToolShown("ID_Ehance", false);
    setToolShown("ID_Disconnected", false);
    if (m_disconnected) {
        m_disconnected = false;
        // Path, keys and folder number are handed over in shared variables, so they must be set
        // before load(). The keys are emptied because another window may have left its own there.
        CurrentDatabasePath = m_core.path();
        ArticleKeyTexts = {};
        CurrentDatabasePathNum = MyPathNum;
        m_reopening = true;
        const QString pending = m_core.pendingBookmark();
        load();
        m_reopening = false;
        if (m_loadFailed) {
            // The close waits for the event loop: this method can be running inside
            // MatchTheArticle, which still uses the window after the call returns.
            QTimer::singleShot(0, this, &ListArtMatrix::CloseBrowserWindow);
            return;
        }
        (void)pending;
    } else {
        m_reopening = true;
        ApplyDisplayMode();
        m_reopening = false;
    }
    m_clock.restart();
    m_grid->setFocus();
    ReinitTimer10();
}

// --- Public operations -------------------------------------------------------------------------

void ListArtMatrix::MatchTheArticle()
{
    // The request comes in through RetrievalMode, ArticleKeyTexts and PositioningOption, which the
    // caller sets beforehand. The window is expanded first, since the search needs an open
    // database.
    ReinitTimer10();
    ExpandWindow();
    const int rememberedIndex = m_core.activeIndex();
    DeselectAllBmks();
    m_core.setPattern({}, rememberedIndex);
    bool filter = false;
    // Character 7 chooses the index, L for 0 and anything else for 1; character 8 is skipped and
    // the pattern starts at 9. "FILTER:L,Pipe" thus looks for "Pipe" in index 0.
    if (RetrievalMode.startsWith(QLatin1String("FILTER:"))) {
        const int index = RetrievalMode.mid(7, 1) == QLatin1String("L") ? 0 : 1;
        m_core.setActiveIndex(index);
        m_core.setPattern(RetrievalMode.mid(9).left(255).trimmed(), index);
        filter = true;
    }
    RetrievalMode.clear();
    ArticleKeyArray keys = ArticleKeyTexts;
    // The first filled key chooses the index: with an empty key 0 and "R12" as key 1, the search
    // runs in index 1. If all five are empty, the index stays as it was.
    if (!filter) {
        for (int field = 0; field < 5; ++field) {
            if (!keys[size_t(field)].isEmpty()) {
                m_core.setActiveIndex(field);
                break;
            }
        }
    }
    SizeColumns(keys, filter);
    const bool keep = PositioningOption == QLatin1String("KEEPREFERENCE") || PositioningOption == QLatin1String("KEEPLABEL");
    // The article was found through the index of its key, but the user had another sort. Its full
    // keys are read from the page before the index goes back, then used to find it again in the
    // remembered sort. The two KEEP options leave the new sort in place.
    if (!filter && !keep && m_core.activeIndex() != rememberedIndex) {
        const int row = currentRow();
        // Rows count from 1 and the page from 0, so row 1 is page()[0]. Without a valid row, the
        // keys asked for serve instead.
        const ArticleKeyArray found = row >= 1 && row <= m_core.rowCount() ? m_core.page()[row - 1].keys() : keys;
        m_core.setActiveIndex(rememberedIndex);
        m_core.setPattern({}, rememberedIndex);
        SizeColumns(found, false);
    }
}

void ListArtMatrix::RefreshTheScreen(bool)
{
    if (m_disconnected)
        return;
    // Both sets of keys are taken before the page is read again, which replaces its rows. The
    // first row's keys keep the page at its place, the current row's keys find the same article on
    // it, and row 1 is the fallback when that article is no longer there.
    const int row = currentRow();
    const ArticleKeyArray keys = row >= 1 && row <= m_core.rowCount() ? m_core.page()[row - 1].keys() : ArticleKeyArray{};
    const ArticleKeyArray first = m_core.rowCount() > 0 ? m_core.page()[0].keys() : ArticleKeyArray{};
    m_core.sizeColumns(first, false);
    const int again = m_core.rowOf(keys);
    showPage(again > 0 ? again : 1);
}

void ListArtMatrix::CloseBrowserWindow()
{
    close();
}

void ListArtMatrix::closeEvent(QCloseEvent *event)
{
    // A close event that comes again is accepted at once, so the state is saved, the core closed
    // and the slot freed a single time.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    m_inactivityTimer.stop();
    RetrievalMode.clear();
    // The state is saved before m_core.close(). After a failed load this still happens, provided
    // the window got as far as having its database path.
    if (!m_loadFailed || !ZeFullBaseName.isEmpty())
        SaveBrowserState();
    m_core.close();
    // The slot is freed only if the registry holds this very window. One that closes before being
    // registered leaves its slot to OpenPriceDatabaseWindow.
    if (MyID >= 0 && ArticleWindowRegistry.window(MyID) == this)
        FreeArticleWindowSlot(MyID);
    event->accept();
}

// --- Opening from the estimate windows and the main window --------------------------------------

ListArtMatrix *articleBrowser(int slot)
{
    if (slot < 0 || slot > ArticleWindowRegistry.upperBound())
        return nullptr;
    // The cast gives null for an empty slot as well as for a window of another type, so callers
    // need a single test.
    return qobject_cast<ListArtMatrix *>(ArticleWindowRegistry.window(slot));
}

ListArtMatrix *articleBrowserOn(const QString &start)
{
    const QString wanted = start.trimmed().toUpper();
    // Any path begins with an empty text, so without this test an empty start would match the
    // first open browser.
    if (wanted.isEmpty())
        return nullptr;
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *browser = articleBrowser(slot);
        if (browser && browser->ZeFullBaseName.trimmed().toUpper().startsWith(wanted))
            return browser;
    }
    return nullptr;
}

void RefreshOpenBrowsers(const QString &fileName, int folder, bool adding)
{
    // The file and folder decide which kind of browser is concerned. Article browsers need no test
    // for disconnection here, because RefreshTheScreen makes it itself.
    const BrowserRefresh refresh = browserRefreshFor(fileName, folder);
    if (refresh.kind == RefreshedBrowsers::Articles) {
        for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
            ListArtMatrix *browser = articleBrowser(slot);
            if (browser && browserShowsRefreshed(refresh, browser->ZeFullBaseName, browser->MyPathNum))
                browser->RefreshTheScreen(adding);
        }
    } else if (refresh.kind == RefreshedBrowsers::Groups) {
        for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
            ListGroupMatrix *browser = groupBrowser(slot);
            // A disconnected browser reads its database afresh when it reconnects.
            if (browser && !browser->isDisconnected()
                && browserShowsRefreshed(refresh, browser->ZeFullBaseName, browser->MyPathNum))
                browser->FillInTheGroupBook();
        }
    }
}

// Finds the database to open, from the designation, the estimate's own database or the chooser,
// then opens it in a new window. Null means that no new article browser was opened: cancelled,
// refused, failed, or a group database passed on to its own browser. openDirectly is also an
// output, set when the estimate's own database is taken.
ListArtMatrix *OpenPriceDatabaseWindow(const QString &designation, bool &openDirectly, QWidget *owner,
                                       const QString &chooserKind)
{
    int folderNumber = 0;
    QString fileName;
    bool direct = false;
    QString preselection;
    const EstimateView view = activeEstimateView();
    const bool mayOpenDirectly = view == EstimateView::Minute || RetrievalMode == QLatin1String("FORRETRIEVING")
                                 || RetrievalMode == QLatin1String("FORRETRIEVINGANDIMPORT")
                                 || RetrievalMode.startsWith(QLatin1String("FILTER:"));
    if (!designation.trimmed().isEmpty()) {
        bool ok = false;
        // From "03 - Pipes.KZB" the first two characters give folder 3, and the text from
        // character 4, trimmed, gives "Pipes.KZB". A prefix that is not a number gives folder 0,
        // which is refused below.
        folderNumber = designation.left(2).toInt(&ok);
        if (!ok)
            folderNumber = 0;
        fileName = designation.mid(4).left(255).trimmed();
        if (!isPlainFileName(fileName)) {
            // A designation names a file inside its folder, nothing reached from there.
            showMessage(notAPlainFileNameMessage(fileName), MessageIcon::Critical, msg(4973));
            return nullptr;
        }
        if (folderNumber >= 1 && folderNumber <= 10) {
            const QString folder = withSlash(PathTable.value(folderNumber).trimmed());
            // A name ending its bracket just before the extension is exchanged for the latest
            // dated file; if none is found, the name stays as given.
            if ((folder + fileName).toUpper().contains(QLatin1String("].KZB"))) {
                const QString latest = FindLatestDatedDatabase(folder + fileName);
                if (!latest.isEmpty())
                    fileName = latest;
            }
            if (QFileInfo::exists(folder + fileName)) {
                direct = mayOpenDirectly && openDirectly;
            } else {
                // A missing file does not end the opening: direct stays false, so the chooser
                // follows with this name preselected.
                showMessage(msg(3801) + QLatin1Char(' ') + folder + fileName + QLatin1Char(' ') + msg(4938),
                            MessageIcon::Critical);
            }
        } else {
            showMessage(msg(3801) + QLatin1Char(' ') + fileName + QLatin1Char(' ') + msg(4938), MessageIcon::Critical);
        }
        preselection = databaseDesignation(std::clamp(folderNumber, 1, 10), fileName);
    } else if (const std::optional<EstimateTransferOptions> options =
                   mayOpenDirectly ? activeTransferOptions() : std::nullopt;
               options && options->ownDatabase) {
        // The estimate works with its own database: it opens at once.
        const int own = options->ownDatabaseFolder;
        const QString name = options->ownDatabaseName.trimmed();
        ArticleKeyTexts = {};
        if (own >= 1 && own <= 10 && !name.isEmpty()) {
            const QString folder = withSlash(PathTable.value(own).trimmed());
            if (QFileInfo::exists(folder + name)) {
                folderNumber = own;
                fileName = name;
                direct = true;
                openDirectly = true;
            } else {
                showMessage(msg(3801) + QLatin1Char(' ') + folder + name + QLatin1Char(' ') + msg(4938),
                            MessageIcon::Critical);
            }
        }
    } else {
        // Without a designation no particular article is meant, so old keys are dropped. With one
        // they are kept, as ShowArticleInItsDatabase has just set them.
        ArticleKeyTexts = {};
    }
    if (direct) {
        CurrentDatabasePath = withSlash(PathTable.value(folderNumber).trimmed()) + fileName;
    } else {
        // The chooser takes its preselection and kind from shared variables and leaves file,
        // folder and folder number in the three DialogAnswer variables. An empty file or folder
        // means that nothing was chosen.
        HandOverText = preselection;
        ChooserKind = chooserKind;
        {
            ProgramWindowsDisabled disabled;
            GetDataF chooser(owner);
            chooser.exec();
        }
        HandOverText.clear();
        if (DialogAnswer.isEmpty() || DialogAnswer2.isEmpty())
            return nullptr;
        folderNumber = DialogAnswer3.toInt();
        CurrentDatabasePath = withSlash(DialogAnswer2) + DialogAnswer;
    }
    if (CurrentDatabasePath.trimmed().toUpper().endsWith(QLatin1String("GRP"))) {
        // A group database opens in its own browser.
        OpenGroupDatabaseWindow(CurrentDatabasePath.trimmed(), std::clamp(folderNumber, 1, 10), owner);
        return nullptr;
    }
    if (!CheckArticleBase(CurrentDatabasePath.trimmed()))
        return nullptr;
    // ZeFullBaseName is compared in its ProperCase form, so the new path must be put in the same
    // form first.
    const QString wanted = ProperCase(CurrentDatabasePath.trimmed());
    for (int slot = 0; slot <= ArticleWindowRegistry.upperBound(); ++slot) {
        ListArtMatrix *other = articleBrowser(slot);
        if (!other || other->ZeFullBaseName != wanted)
            continue;
        other->raise();
        other->activateWindow();
        QApplication::beep();
        const QString question = msg(3749) + QLatin1Char(' ') + FileNameOfPath(wanted) + QLatin1Char(' ') + msg(2582)
                                 + QStringLiteral("\n\n") + msg(6071);
        // Each browser already open on this database asks in turn. Anything but Yes ends here,
        // with that browser left in front.
        if (showMessage(question, MessageIcon::Question, msg(1218), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return nullptr;
    }
    QFile::remove(TempPath + QStringLiteral("KZArticl.TMP"));
    const int slot = AllocArticleWindowSlot();
    CurrentDatabasePathNum = std::clamp(folderNumber, 1, 10);
    // Slot, path and folder number must be in place before the constructor runs, as the new window
    // takes them from these variables. It enters the registry only once its load has succeeded.
    NextArticleWindowSlot = slot;
    auto *browser = new ListArtMatrix(owner);
    if (browser->loadFailed()) {
        // The failed window still keeps its state file, and lets its slot go.
        browser->close();
        FreeArticleWindowSlot(slot);
        return nullptr;
    }
    ArticleWindowRegistry.setWindow(slot, browser);
    browser->show();
    browser->activateWindow();
    return browser;
}

void ShowArticleInItsDatabase(const QString &designation, int folder, const QString &head, const ArticleKeyArray &keys,
                              QWidget *owner)
{
    Q_UNUSED(folder);
    if (ListArtMatrix *browser = articleBrowserOn(head)) {
        // Mode and keys are set before MatchTheArticle reads them, and the mode is cleared
        // afterwards so that a later opening is not taken for a retrieval.
        RetrievalMode = QStringLiteral("FORRETRIEVING");
        ArticleKeyTexts = keys;
        browser->MatchTheArticle();
        browser->raise();
        browser->activateWindow();
        RetrievalMode.clear();
        return;
    }
    RetrievalMode = QStringLiteral("FORRETRIEVING");
    ArticleKeyTexts = keys;
    // Together with FORRETRIEVING this lets an existing file open without the chooser.
    bool openDirectly = true;
    OpenPriceDatabaseWindow(designation, openDirectly, owner, QStringLiteral("KZB"));
    RetrievalMode.clear();
}


} // namespace kz
