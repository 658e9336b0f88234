#pragma once
// The article browser: one window per open article database, owned by the
// main window, beside the estimate windows. It shows the page of articles of
// its ArticleBrowserCore in a grid under its own scroll bar, the search box,
// the filter list and the information panel, and carries its own command bar.
// Everything it does to the database goes through the core; this file holds
// the widgets, the keys and the mouse, the timers and the tool states.

#include "common/databases/database_names.h"
#include "common/pricedb/article_browser_core.h"
#include "common/pricedb/browser_files.h"

#include "platform/bar/command_bar.h"

#include <QMainWindow>
#include <QTableWidget>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QMimeData;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz {

namespace bar {
class CommandBarView;
}

class ListArtMatrix;

// The article grid: it lets an edit start only where edit mode and the
// rights allow it, and hands the keys to its browser first.
class ArticleGrid : public QTableWidget
{
    Q_OBJECT

public:
    // The cells of the page the browser made, by place: a page written into
    // its cells finds each of them without the grid's own look-up. A cell
    // leaves its place here when it is deleted (the grid's rows and columns
    // never move otherwise).
    struct PageCells
    {
        std::vector<QTableWidgetItem *> cells; // by row, then column
        int columns = 0;
        void forget(size_t place, const QTableWidgetItem *cell)
        {
            if (place < cells.size() && cells[place] == cell)
                cells[place] = nullptr;
        }
    };

    explicit ArticleGrid(ListArtMatrix &browser);
    // The page's cell kept for `row`, `column` (from 0); null when none is.
    QTableWidgetItem *pageCell(int row, int column) const;
    // Keeps `cell` (of the page) for its place; answers the place.
    size_t keepPageCell(int row, int column, QTableWidgetItem *cell);
    const std::shared_ptr<PageCells> &pageCells() const { return m_pageCells; }
    // Timer7: a left press held still on an article selects it.
    void Timer7_Timer();
    bool holdTimerActive() const { return m_timer7.isActive(); }
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Another browser's grid dragged over a virtual database's rows: the
    // marker under the row, the drop moves the other browser's articles in.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The browser whose grid a drag carries, when it is another one than this grid's.
    ListArtMatrix *otherBrowserDragged(const QMimeData *data) const;
    // Places the drop marker below the row under `point` and answers
    // whether the drop is taken there.
    bool markDropRow(const QMimeData *data, const QPoint &point);
    // The marker exists while a drag is over the grid only: a child of the
    // viewport makes its every scroll copy what it shows.
    void showDropMarker(const QRect &line);
    void removeDropMarker();
    QFrame *m_dropMarker = nullptr; // Frame2
    int m_dropRow = 0;              // 1-based; 0: none
    // A left press on an article outside edit mode: the hold timer starts.
    void pressedOnArticle(QMouseEvent *event);
    // The grid dragged onto another window, which asks the browser for its selection.
    void startArticleDrag();

    ListArtMatrix &m_browser;
    // Shared with the cells, which may outlive the grid's own members.
    std::shared_ptr<PageCells> m_pageCells = std::make_shared<PageCells>();
    QTimer m_timer7;
    QPoint m_pressPoint;  // the last press held on an article; null: none
    int m_pressedRow = 0; // 1-based
    bool m_dragging = false;
};

// What the browser is shown as: the main program's browser, beside the
// estimate windows, or the toolbox's picker, which a spreadsheet user picks
// articles in: its insertion tools write the transfer buffer and close it,
// and nothing of an estimate, a group browser or a change of database is
// offered.
enum class BrowserVariant { Browser, ToolboxPicker };

class ListArtMatrix : public QMainWindow
{
    Q_OBJECT

public:
    // Loads the database named by the shared request texts (CurrentDatabasePath
    // and the others) in a new window owned by `owner`.
    explicit ListArtMatrix(QWidget *owner, BrowserVariant variant = BrowserVariant::Browser);
    bool isToolboxPicker() const { return m_variant == BrowserVariant::ToolboxPicker; }
    ~ListArtMatrix() override;

    // --- Identity and state ----------------------------------------------------
    int MyID = -1;
    int MyPathNum = 1;
    QString ZeFullBaseName;
    bool loadFailed() const { return m_loadFailed; }
    bool isDisconnected() const { return m_disconnected; }
    bool isReducedStrip() const { return m_reduced; }
    ArticleBrowserCore &core() { return m_core; }

    // --- What the user sees and uses -------------------------------------------
    bar::CommandBar &commandBar() { return m_bar; }
    ArticleGrid &grid() { return *m_grid; }
    QLineEdit &searchBox() { return *m_search; }
    QComboBox &filterList() { return *m_filter; }
    QScrollBar &scrollBar() { return *m_scroll; }
    QPushButton &sortButton() { return *m_sortButton; }
    // The family tree, made the first time it is asked for: most databases
    // have none, and a browser opened on one of them never builds it.
    QTreeWidget &familyTree();
    // Rebuilds the family tree from the database's TreeTable.
    void BuildFamilyTree();
    // A click on a family node (with the right button: a filter).
    void TreeView1_NodeClick(QTreeWidgetItem *node, bool rightButton);
    // The information panel: list price, discount, net price, the forced
    // price or the price date, the date of the last change.
    QString panelText(int label) const;
    // The text the grid shows in (row, column), 1-based.
    QString shown(int row, int column) const;
    int currentRow() const;

    // --- Public operations of the browser ----------------------------------------
    // Positions the browser on the article of ArticleKeyTexts, or applies the
    // filter of RetrievalMode.
    void MatchTheArticle();
    // Refills the page in place after a change made elsewhere.
    void RefreshTheScreen(bool forAdding);
    // Restores a strip and reconnects a disconnected window.
    void ExpandWindow();
    void ReduceWindow();
    // The inactivity timer's tick (public: tests drive it).
    void Timer10_Timer();
    // Shown a moment after the current article changed (public: tests drive
    // it): the indicators of its text and sheet, and what its calculation
    // sheet computes, written into the article in edit mode.
    void RefreshArticleAttachments();
    bool textIndicatorShown() const;
    // What the scroll bar's panel and the compact mode's badge show; empty
    // when hidden.
    QString thumbPanelText() const;
    QString quantityBadgeText() const;
    bool sheetIndicatorShown() const;
    // Closes the window as its close tool does.
    void CloseBrowserWindow();
    // The selection (or the current article) written to the transfer buffer
    // and, unless `WriteOnly`, transferred into the open minute of the active
    // estimate window (`TransferMode` 0: at its cursor).
    void WriteTransferBuffer(int TransferMode, bool WriteOnly, bool BackToEstimate);
    // The same from a virtual database: each row taken afresh from its
    // source, refreshed as the refresh mode says, the lines naming their sources.
    void WriteVirtualTransferBuffer(int TransferMode, bool WriteOnly, bool BackToEstimate);
    // After a transfer into the estimate going back to it: closes the
    // browser when the estimate's option asks it (then true).
    bool closedAfterTransfer(bool BackToEstimate);
    // The picker's end: its buffer is written.
    void closePickerAfterTransfer();
    // Brings the active estimate's window up.
    void activateEstimateWindow();
    // The chosen articles moved into the virtual database of the browser of
    // slot `PassedID` (its grid took the drop of this one's).
    void InsertArticlesInVirtual(int PassedID);
    // Combo2: the refresh mode of a virtual database (0 to 7), shown for one only.
    QComboBox &refreshModeList() { return *m_refreshMode; }
    // The article of the current nomenclature row replaced by the current
    // article, the fields chosen in NomArt (the nomenclature view's tool and drop).
    void ReplaceArticleInNoms();
    // The transfer asked from the estimate window.
    void InsertFromMinute();
    // The selection (or the current article) written as lines of the group
    // shown in the group browser of slot `targetSlot`, after its line
    // `dropRow` (0: at the top): the drop of this grid on a group's lines.
    void InsertArticleInGroup(int targetSlot, int dropRow);
    // The database as the lines taken from it name it: "NN - file name".
    QString databaseDesignation() const;

    // The grid's key handler: true when the key was taken.
    bool F1BookART_KeyDown(QKeyEvent &event);
    void toggleRowSelection(int row);
    // The inactivity delay starts again (any use of the window, a drag of its grid included).
    void ReinitTimer10();
    // A window the grid is dragged over shows whether the place under the
    // pointer takes the articles.
    void showDropAllowed(bool allowed) { m_dropAllowed = allowed; }
    bool dropAllowedShown() const { return m_dropAllowed; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ArticleGrid;
    BrowserVariant m_variant = BrowserVariant::Browser;
    bool m_closedByTransfer = false;
    void buildWidgets();
    void buildCommandBar();
    void load();
    bool EmulateLoad();
    void SizeColumns(const ArticleKeyArray &keys, bool goFirst);
    void showPage(int currentRow);
    void showRow(int row);
    // The texts, flags and colours of a page row written into the grid's
    // cells without a signal per cell (showPage redraws the page at once).
    void fillRow(int row);
    Qt::ItemFlags cellFlags(int column) const;
    // What a grid row's flags and colours were last given from by fillRow;
    // none when unknown (painted otherwise, or new cells).
    struct RowLook
    {
        bool selected = false;
        int sortIndex = 0;
        int mode = 0;
        QString rights;
        bool isVirtual = false;
        bool extended = false;
        int columns = 0;
        bool operator==(const RowLook &) const = default;
    };
    std::vector<std::optional<RowLook>> m_rowLooks;
    void forgetRowLook(int row);
    // `rowsPainted`: the page was just shown in the mode's colours.
    void ApplyDisplayMode(bool rowsPainted = false);
    void applyColumnVisibility(bool rowsPainted = false);
    // The heading of an extended database's column 25 to 87.
    QString extendedHeading(int column) const;
    void sizeGridColumns();
    // Tools of an extended or discount-code database.
    void setExtendedOptionFromTool(const char *id);
    void renameCurrentColumn(bool toDefault);
    void askSupplierCode();
    void refreshColumnTools();
    void runRequestOverDatabase();
    // The insertion tools as the active estimate window's view allows them.
    void RefreshInsertionTools();
    // The article under the dragged thumb of the scroll bar, beside it.
    void showThumbPanel(int value);
    // Compact mode: the quantity of the current row over the grid's corner.
    void ShowRowTextPanel();
    void showKindIcon();
    void ShowArticleInfo();
    void F1BookART_SelChange();
    void SetZeScroll();
    void setCurrentRow(int row);
    void SaveBrowserState();
    void scheduleBrowserStateSave();
    void LoadFilterList();
    void ApplyChosenFilter(const QString &text);
    void searchChanged(const QString &text);
    void scrollMoved(int value);
    void headerClicked(int column);
    void typeQuantity(const QString &character, bool separator);
    void quantityBackspace(bool deleteAll);
    void selectRow(int row, const QString &quantity);
    void deselectRow(int row);
    void paintRow(int row);
    QColor cellColour(int column, bool selected) const;
    void cellCommitted(QTableWidgetItem *item);
    void nextSortIndex(int step, bool wrap);
    void Disconnect();
    bool writeAllowedInCell(int column, bool showRefusal);

    // Tools
    void SSActiveToolBars1_ToolClick(const QString &id);
    void changeDatabase();
    void changeMode(int mode);
    void AddNewArticle();
    void OptimizeDatabase();
    void DeleteSelectedArticles();
    void DeselectAllBmks();
    void setToolShown(const char *id, bool visible, bool enabled = true);
    // A tool the window never offers in its variant.
    bool notOfferedHere(QLatin1StringView id) const;
    void setToolPressed(const char *id, bool pressed);
    bool toolPressed(const char *id) const;
    void EditFamilyTree();
    void OpenArticleText();
    // The attached text or sheet field of the article on `row`; without one,
    // tells the user and gives the grid the focus back.
    std::optional<QByteArray> attachmentOfRow(int row, const QString &field);
    void EditArticleSheet();
    // Offered when an attachment cannot be read: the database rebuilt, kept
    // as it was beside it; the window closes afterwards.
    void RebuildArticleDatabase();

    ArticleBrowserCore m_core;
    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_barView;
    ArticleGrid *m_grid = nullptr;
    QScrollBar *m_scroll = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_filter = nullptr;
    QPushButton *m_sortButton = nullptr;
    QPushButton *m_filterHelp = nullptr;
    QList<QLabel *> m_totals;
    QList<QLabel *> m_totalCaptions;
    QList<QLabel *> m_infos;
    QWidget *m_central = nullptr;
    QLabel *m_extLabel = nullptr;
    QLabel *m_kindIcon = nullptr;
    QLabel *m_thumbPanel = nullptr;
    QLabel *m_quantityBadge = nullptr;
    QLabel *m_cover = nullptr;
    QLabel *m_textIndicator = nullptr;
    QLabel *m_sheetIndicator = nullptr;
    QTimer m_attachmentTimer;
    QTimer m_insertionTimer;
    bool m_notWritableTold = false;
    QTreeWidget *m_tree = nullptr;
    QHBoxLayout *m_gridRow = nullptr; // the tree (when made), the grid and its scroll bar
    int m_treeField = 2;
    bool m_treeRightClick = false;
    QTimer m_inactivityTimer;
    QTimer m_scrollSync;
    QTimer m_stateSave; // the state file written once the user pauses
    InactivityClock m_clock;

    BrowserState m_state;
    QCheckBox *m_transferTexts = nullptr;  // SSCheck3: texts go with the articles
    QComboBox *m_refreshMode = nullptr;    // Combo2: what a virtual row keeps of its own
    QCheckBox *m_transferSheets = nullptr; // SSCheck1: calculation sheets too
    QString m_baseCaption;
    int m_lastQuantityRow = 0;
    bool m_loadFailed = false;
    bool m_disconnected = false;
    bool m_reduced = false;
    bool m_reopening = false;
    bool m_loading = false;
    bool m_filling = false;
    bool m_searchDriven = false;
    bool m_avoidRecursivity = false;
    bool m_filterBusy = false;
    bool m_closing = false;
    bool m_dropAllowed = false;
};

// Opens a price database in a browser (the bar's "ID_AccessData" and the
// estimate window's request): a designation ("03 - Tarif.kzb") opens that
// database at once when `openDirectly` and the view allows it; otherwise the
// chooser of `chooserKind` lets the user pick it; a group database opens in
// a group browser. Answers the article browser opened, or null.
ListArtMatrix *OpenPriceDatabaseWindow(const QString &designation, bool &openDirectly, QWidget *owner,
                                       const QString &chooserKind = QStringLiteral("XDB"));
// The browser of a registry slot, or null.
ListArtMatrix *articleBrowser(int slot);
// The first article browser whose database path begins with `start`
// (trimmed, without case); null when `start` is blank or none does.
ListArtMatrix *articleBrowserOn(const QString &start);
// The browsers open on `fileName` of database folder `folder` (article
// browsers for an article or virtual database, every edition of a dated
// one; group browsers for a group database) show it again as it is now,
// after lines of an estimate were written into it; `adding` when articles
// were added.
void RefreshOpenBrowsers(const QString &fileName, int folder, bool adding);
// The article `keys` of the database `designation` ("NN - file", folder
// `folder`) shown: in the first article browser whose database path begins
// with `head` (upper case), else in a new browser opened on it by `owner`.
void ShowArticleInItsDatabase(const QString &designation, int folder, const QString &head, const ArticleKeyArray &keys,
                              QWidget *owner);

// The request tool's dialog over the browser's database: its full path,
// whether the user's rights keep prices out of reach ("RWEP"), the browser
// as its owner.
// Installed where the main window is composed.
using ArticleRequestDialog = std::function<void(const QString &databasePath, bool priceRestricted, QWidget *browser)>;
void installArticleRequestDialog(ArticleRequestDialog dialog);

} // namespace kz
