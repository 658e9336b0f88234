/*
 * Shows one group database per window, with the groups on the left and the lines of the current
 * group on the right. OpenGroupDatabaseWindow reuses a browser already showing the path, or
 * creates one and registers it in a slot once its database has opened. FillInTheGroupBook reloads
 * the list in the order given by SearchMode, then calls ShowCurrentGroup, which also answers moves
 * in the list. m_shownGroupIndex links the two: it prevents needless reloads and lets a refill
 * find the same group again. Closing saves the window state, closes the database and gives back
 * the slot.
 */
#include "list_group_matrix.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/window_registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kz {

namespace {

// 15 twips per pixel corresponds to 96 dpi. The saved window state is in twips while Qt works in
// pixels, so values are converted whenever they cross between the two.
constexpr int kTwipsPerPixel = 15;
const QColor kLightOrange(255, 224, 192);

QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QString priceText(double price)
{
    return price == 0 ? msg(5033) : DotToDecimalSeparator(QString::number(price, 'f', 2));
}

// A number in the grid's "General" format.
QString generalText(double value)
{
    return DotToDecimalSeparator(NumberTextNoTrailingZeros(value));
}

} // namespace

// A text of blanks only counts as missing. A number without a fallback here returns the blank text
// as it is, so new captions that must not be empty need their own case.
QString groupBrowserText(int number)
{
    const QString text = msg(number);
    if (!text.trimmed().isEmpty())
        return text;
    // Texts the language file may lack: the window never shows a blank switch.
    switch (number) {
    case 4444: return QStringLiteral("Par désignation");
    case 5724: return QStringLiteral("Par référence");
    case 4507: return QStringLiteral("Lignes du groupe");
    case 4518: return QStringLiteral("Groupes");
    case 2962: return QStringLiteral("Recherche");
    case 5171: return QStringLiteral("Oui");
    case 5030: return QStringLiteral("Non");
    case 3483: return QStringLiteral("La base de groupes ne peut pas être ouverte.");
    default: return text;
    }
}

// The order matters: the widgets must exist before captions and groups are filled in, and the
// saved size is applied before placeWindow, which measures the window to keep it on the screen.
ListGroupMatrix::ListGroupMatrix(const QString &path, int pathNum, int slot, QWidget *owner)
    : QMainWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_path(path.trimmed())
{
    setObjectName(QStringLiteral("ListGroupMatrix"));
    setAttribute(Qt::WA_DeleteOnClose);
    MyID = slot;
    MyPathNum = std::clamp(pathNum, 1, 10);
    ZeFullBaseName = ProperCase(m_path);
    buildWidgets();

    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    m_state = readGroupBrowserState(groupStateFileName(m_path, MyPathNum), screen.width() * kTwipsPerPixel,
                                    screen.height() * kTwipsPerPixel);
    SearchMode = m_state.searchMode == 1 ? 1 : 0;
    resize(m_state.width / kTwipsPerPixel, m_state.height / kTwipsPerPixel);
    setWindowTitle(FileNameOfPath(m_path) + QStringLiteral(" - ") + FolderOfPath(m_path));

    QString error;
    if (!m_database.open(m_path, error)) {
        showMessage(groupBrowserText(3483) + QStringLiteral("\n\n") + error, MessageIcon::Critical, msg(843));
        // A constructor cannot return a failure, so the window stays empty and this flag tells the
        // creator to close it. It also stops closeEvent from saving a state.
        m_loadFailed = true;
        return;
    }
    applyOrderCaptions();
    FillInTheGroupBook();
    placeWindow();
}

ListGroupMatrix::~ListGroupMatrix()
{
    m_database.close();
}

void ListGroupMatrix::buildWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *searchBar = new QHBoxLayout;
    m_orderSwitch = new QPushButton(central);
    m_orderSwitch->setObjectName(QStringLiteral("Label2"));
    connect(m_orderSwitch, &QPushButton::clicked, this, &ListGroupMatrix::SwitchSearchField);
    searchBar->addWidget(new QLabel(groupBrowserText(2962), central));
    searchBar->addWidget(m_orderSwitch);
    searchBar->addStretch();
    layout->addLayout(searchBar);

    auto *splitter = new QSplitter(Qt::Horizontal, central);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_listTitle = new QLabel(groupBrowserText(4518), left);
    m_list = new QTableWidget(0, 5, left);
    m_list->setObjectName(QStringLiteral("F1BookGROUP0"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    const int widths[5] = {1500, 6500, 3250, 1750, 3500};
    for (int column = 0; column < 5; ++column)
        m_list->setColumnWidth(column, widths[column] / kTwipsPerPixel);
    m_list->setHorizontalHeaderLabels({msg(5546), msg(4441), msg(5720), msg(6605), msg(5461)});
    m_list->setColumnHidden(4, true); // the price shows in edit mode only
    // The signal also fires for moves between columns of one row; ShowCurrentGroup recognises the
    // unchanged group and returns at once.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this] { ShowCurrentGroup(); });
    leftLayout->addWidget(m_listTitle);
    leftLayout->addWidget(m_list);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_linesTitle = new QLabel(groupBrowserText(4507), right);
    m_lines = new QTableWidget(0, 9, right);
    m_lines->setObjectName(QStringLiteral("F1BookGROUP1"));
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->verticalHeader()->hide();
    rightLayout->addWidget(m_linesTitle);
    rightLayout->addWidget(m_lines);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({m_state.splitter / kTwipsPerPixel, 8000 / kTwipsPerPixel});
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
}

void ListGroupMatrix::applyOrderCaptions()
{
    const bool byName = SearchMode == 0;
    m_orderSwitch->setText(groupBrowserText(byName ? 4444 : 5724));
    m_list->setHorizontalHeaderItem(1, new QTableWidgetItem(msg(byName ? 4445 : 4441)));
    m_list->setHorizontalHeaderItem(2, new QTableWidgetItem(msg(byName ? 5720 : 5725)));
}

QString ListGroupMatrix::listText(int row, int column) const
{
    // Callers count from 1 and Qt from 0, so listText(1, 2) reads item(0, 1), the first group's
    // name. Cells that hold no item read as empty text.
    const QTableWidgetItem *item = m_list->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

QString ListGroupMatrix::lineText(int row, int column) const
{
    const QTableWidgetItem *item = m_lines->item(row - 1, column - 1);
    return item ? item->text() : QString();
}

void ListGroupMatrix::FillInTheGroupBook()
{
    const qint32 current = m_shownGroupIndex;
    m_groups = m_database.groups(SearchMode == 0 ? GroupOrder::Name : GroupOrder::Reference);
    if (m_groups.size() >= GroupDatabase::kMaxListed)
        showMessage(msg(3805), MessageIcon::Critical, msg(6433));
    // Without the blocker, changing the current cell during the refill would run ShowCurrentGroup
    // on a half-built list. As the signal is held back, the method is called explicitly at the
    // end.
    const QSignalBlocker blocker(m_list);
    m_list->clearContents();
    // An empty database still gets one blank row. ShowCurrentGroup finds that row beyond m_groups,
    // clears the lines and sets the shown index to 0.
    m_list->setRowCount(int(std::max<qsizetype>(1, m_groups.size())));
    const int sortColumn = SearchMode == 0 ? 1 : 2;
    int currentRow = 0;
    for (int row = 0; row < m_groups.size(); ++row) {
        const GroupRow &group = m_groups[row];
        m_list->setItem(row, 0, cell({}, Qt::AlignCenter));
        m_list->setItem(row, 1, cell(group.name));
        m_list->setItem(row, 2, cell(group.reference));
        m_list->setItem(row, 3, cell(group.unit, Qt::AlignCenter));
        m_list->setItem(row, 4, cell(priceText(group.price), Qt::AlignRight | Qt::AlignVCenter));
        m_list->item(row, sortColumn)->setBackground(kLightOrange);
        if (group.index == current)
            currentRow = row;
    }
    m_list->resizeColumnToContents(1);
    m_list->resizeColumnToContents(2);
    m_list->setCurrentCell(currentRow, 1);
    // The current group usually keeps its index across a refill, so without this reset
    // ShowCurrentGroup would take its lines as already shown and not read them again.
    m_shownGroupIndex = -1; // show the lines again
    ShowCurrentGroup();
}

void ListGroupMatrix::ShowCurrentGroup()
{
    // closeEvent closes the database after setting m_closing, so a late selection signal must not
    // start reading lines.
    if (m_closing)
        return;
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_groups.size()) {
        m_lines->setRowCount(0);
        m_shownGroupIndex = 0;
        return;
    }
    const GroupRow &group = m_groups[row];
    if (group.index == m_shownGroupIndex)
        return;
    m_shownGroupIndex = group.index;
    const bool batiPrix = m_database.hasBatiPrix();
    QStringList headings = {msg(5558), msg(4441), msg(5720), msg(2768), msg(2756), msg(1456) + QLatin1Char('\n'),
                            msg(1521), msg(1230), msg(3252) + QLatin1Char('\n')};
    if (batiPrix)
        headings << msg(5568) + QLatin1Char('\n');
    // clear() removes the headings along with the cells, so they are set anew for each group, with
    // a tenth column only if the database has the BatiPrix quantity.
    m_lines->clear();
    m_lines->setColumnCount(int(headings.size()));
    m_lines->setHorizontalHeaderLabels(headings);
    const QList<GroupLine> lines = m_database.linesOf(group.index);
    m_lines->setRowCount(int(lines.size()) + 1); // one empty row follows the lines
    for (int n = 0; n < lines.size(); ++n) {
        const GroupLine &line = lines[n];
        auto *quantity = cell(generalText(line.quantity), Qt::AlignCenter);
        quantity->setBackground(kLightOrange);
        m_lines->setItem(n, 0, quantity);
        m_lines->setItem(n, 1, cell(line.description));
        m_lines->setItem(n, 2, cell(line.reference));
        m_lines->setItem(n, 3, cell(line.family));
        m_lines->setItem(n, 4, cell(line.supplier));
        m_lines->setItem(n, 5, cell(line.userField));
        m_lines->setItem(n, 6, cell(QStringLiteral("%1").arg(line.path, 2, 10, QLatin1Char('0')), Qt::AlignCenter));
        m_lines->setItem(n, 7, cell(line.database));
        QString flag;
        // Lines from a .GRP database get no flag. For the others a value starting with N shows
        // message 5030, and anything else, even an empty value, shows 5171.
        if (!line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive))
            flag = line.futureUse.startsWith(QLatin1Char('N')) ? groupBrowserText(5030) : groupBrowserText(5171);
        auto *flagItem = cell(flag, Qt::AlignCenter);
        flagItem->setBackground(kLightOrange);
        m_lines->setItem(n, 8, flagItem);
        if (batiPrix)
            m_lines->setItem(n, 9, cell(generalText(line.batiPrixQuantity), Qt::AlignCenter));
    }
    // Ten widths cover the nine fixed columns and the optional tenth. Integer arithmetic turns
    // 7000 into 218 pixels and 2250 into 70.
    const int widths[10] = {2250, 7000, 3500, 3500, 3500, 3500, 2000, 6000, 2250, 2250};
    for (int column = 0; column < m_lines->columnCount(); ++column)
        m_lines->setColumnWidth(column, widths[column] * 8 / 256);
    m_linesTitle->setText(groupBrowserText(4507) + QStringLiteral(" : ") + group.name);
}

void ListGroupMatrix::SwitchSearchField()
{
    SearchMode = SearchMode == 0 ? 1 : 0;
    applyOrderCaptions();
    FillInTheGroupBook();
}

void ListGroupMatrix::placeWindow()
{
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1280, 1024);
    const int width = screen.width() * kTwipsPerPixel, height = screen.height() * kTwipsPerPixel;
    const int ownWidth = this->width() * kTwipsPerPixel, ownHeight = this->height() * kTwipsPerPixel;
    // A position is rejected unless the whole window fits on the screen and its top left corner
    // lies at least 1000 twips from the right and bottom edges.
    auto unusable = [&](int top, int left) {
        return top < 0 || top > height - 1000 || left < 0 || left > width - 1000 || left + ownWidth > width
               || top + ownHeight > height;
    };
    int top = m_state.top, left = m_state.left;
    // A stored 0 in either coordinate counts as no saved position. On a 1920 x 1080 screen, 28800
    // x 16200 twips, a window of 12990 x 7365 is then centred at left 7905, top 4417.
    if (top == 0 || left == 0 || unusable(top, left)) {
        top = std::max(10, (height - ownHeight) / 2);
        left = std::max(10, (width - ownWidth) / 2);
    }
    // Top and left are compared separately with each open browser, and a match moves that
    // coordinate by 250 twips. This runs in the constructor, before the window is registered in
    // its own slot.
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (!other || other == this || slot == MyID)
            continue;
        if (other->y() * kTwipsPerPixel == top)
            top += 250;
        if (other->x() * kTwipsPerPixel == left)
            left += 250;
    }
    // The shifts may have pushed the window over an edge; centring then takes priority over
    // keeping it apart from the others.
    if (unusable(top, left)) {
        top = std::max(10, (height - ownHeight) / 2);
        left = std::max(10, (width - ownWidth) / 2);
    }
    move(left / kTwipsPerPixel, top / kTwipsPerPixel);
}

void ListGroupMatrix::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    if (!m_loadFailed) {
        // Starting from the state as it was read carries the fields not set here back to the file
        // unchanged.
        GroupBrowserState state = m_state;
        state.searchMode = SearchMode;
        state.top = y() * kTwipsPerPixel;
        state.left = x() * kTwipsPerPixel;
        state.displayMode = 0;
        // The saved size is never below 12990 x 7365 twips, which is 866 x 491 pixels, even if the
        // window was made smaller.
        state.width = std::max(width() * kTwipsPerPixel, 12990);
        state.height = std::max(height() * kTwipsPerPixel, 7365);
        writeGroupBrowserState(groupStateFileName(m_path, MyPathNum), state);
    }
    m_database.close();
    // After a failed load the window was never registered, and OpenGroupDatabaseWindow frees the
    // slot itself. The check keeps the slot from being freed twice.
    if (MyID >= 0 && GroupWindowRegistry.window(MyID) == this)
        FreeGroupWindowSlot(MyID);
    event->accept();
}

ListGroupMatrix *groupBrowser(int slot)
{
    if (slot < 0 || slot > GroupWindowRegistry.upperBound())
        return nullptr;
    return qobject_cast<ListGroupMatrix *>(GroupWindowRegistry.window(slot));
}

// Returns nullptr if the database cannot be opened. The window deletes itself on closing, so
// callers must not keep the pointer beyond that. If a browser already shows the path,
// `folderNumber` is ignored.
ListGroupMatrix *OpenGroupDatabaseWindow(const QString &path, int folderNumber, QWidget *owner)
{
    const QString wanted = ProperCase(path.trimmed());
    for (int slot = 0; slot <= GroupWindowRegistry.upperBound(); ++slot) {
        ListGroupMatrix *other = groupBrowser(slot);
        if (other && other->ZeFullBaseName.compare(wanted, Qt::CaseInsensitive) == 0) {
            other->raise();
            other->activateWindow();
            return other;
        }
    }
    // The constructor needs the slot number, so the slot is allocated first and has to be given
    // back by hand on failure. Only a loaded browser is registered, so groupBrowser() does not
    // hand out one that failed to open.
    const int slot = AllocGroupWindowSlot();
    auto *browser = new ListGroupMatrix(path, folderNumber, slot, owner);
    if (browser->loadFailed()) {
        browser->close();
        FreeGroupWindowSlot(slot);
        return nullptr;
    }
    GroupWindowRegistry.setWindow(slot, browser);
    browser->show();
    browser->activateWindow();
    return browser;
}

} // namespace kz
