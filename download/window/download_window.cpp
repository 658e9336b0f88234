/*
 * Lets the user pick bases from a server's catalogue, fetches their archives and installs them in
 * a local folder, with a separate command for a discount file. load() sets the starting state and
 * a timer leads on to connecting, reading the catalogue and filling the two lists. Network steps
 * run as the Fetch held in m_fetch, and its callback starts the following step. The list rows
 * carry their own data, and the state number stored in a row decides which commands act on it. A
 * download has two phases, fetching into a private temporary folder and then installing, after
 * which both lists are rebuilt.
 */
#include "download_window.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/ui/connection_settings_dialog.h"
#include "common/user_prompts.h"
#include "download/core/discounts.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz::download {

namespace {

// Two numbers are kept per row beside the drawn icon, because a QIcon cannot be turned back into a
// state. The small one is what smallIconOf() returns and what the commands test.
constexpr int kIconRole = Qt::UserRole;
constexpr int kSmallIconRole = Qt::UserRole + 1;
// These columns are hidden in both lists but hold the data needed to download and install a row,
// so they must keep matching the column count and header order in makeList().
constexpr int kPathColumn = 2, kLocalFileColumn = 3, kDateColumn = 4;
const QString kLine93(93, QLatin1Char('-'));

// Chooses the picture from the small icon number. A number without a case of its own gets the
// plain file icon.
QIcon rowIcon(int icon)
{
    QStyle *style = QApplication::style();
    switch (icon) {
    case BaseRow::Local:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case BaseRow::Outdated:
        return style->standardIcon(QStyle::SP_BrowserReload);
    case BaseRow::NotLocal:
        return style->standardIcon(QStyle::SP_ArrowDown);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

// Both lists are built here so that they have identical columns. Moving a row relies on this:
// rowOf() reads it from one list and addRow() writes it to the other by the same column numbers.
QTreeWidget *makeList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(5);
    list->setHeaderLabels({QString(21, QLatin1Char(' ')) + msg(9410), msg(9411), QStringLiteral("Path"),
                           QStringLiteral("LocalFile"), QStringLiteral("NumericDate")});
    for (int column : {kPathColumn, kLocalFileColumn, kDateColumn})
        list->setColumnHidden(column, true);
    list->setRootIsDecorated(false);
    // Extended selection lets one press of Add or Remove take several rows.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumWidth(330);
    list->header()->resizeSection(0, 220);
    return list;
}

} // namespace

// The name is appended directly, so TempPath has to end with a separator for the file to lie in
// that folder. The other temporary names in this class are built the same way.
QString DownloadWindow::markerPath()
{
    return TempPath + QStringLiteral("KZCLNET.TMP");
}

// QFile::remove only returns false when the file is absent, so the failure paths can call this
// without checking first.
void DownloadWindow::deleteMarker()
{
    QFile::remove(markerPath());
}

// Creates the widgets, then the timers and connections, and calls load() last, because load() uses
// nearly all of them. Layouts and the parent given to each widget handle ownership, so nothing is
// deleted by hand.
DownloadWindow::DownloadWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InternetGetBases"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    m_catalogueTitle = new QLabel(this);
    m_catalogueList = makeList(this, "ListView2");
    m_categories = new QComboBox(this);
    m_categories->setObjectName(QStringLiteral("Combo1"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Label6"));
    left->addWidget(m_catalogueTitle);
    left->addWidget(m_catalogueList);
    left->addWidget(m_categories);
    left->addWidget(m_count);
    auto *middle = new QVBoxLayout;
    // The position in this array is the command number: button i gets captions[i] and passes i to
    // onCommand(). The order must therefore follow the command enumeration, while the order on
    // screen is set by the separate loop below.
    const std::array<int, 9> captions{129, 599, 795, 6246, 446, 941, 603, 921, 6247};
    for (int i = 0; i < 9; ++i) {
        m_commands[size_t(i)] = new QPushButton(msg(captions[size_t(i)]), this);
        m_commands[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        connect(m_commands[size_t(i)], &QPushButton::clicked, this, [this, i] { onCommand(i); });
    }
    // The order of the column of buttons: moves, download, settings, quit.
    for (int i : {Add, Remove, ChooseUpdates, AddAll, Clear, Download, Discounts, Settings, Quit})
        middle->addWidget(m_commands[size_t(i)]);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    m_selectionTitle = new QLabel(this);
    m_selectionList = makeList(this, "ListView1");
    m_targetButton = new QPushButton(msg(5708), this);
    m_targetButton->setObjectName(QStringLiteral("Label2"));
    m_target = new QLabel(this);
    m_target->setObjectName(QStringLiteral("Label3"));
    right->addWidget(m_selectionTitle);
    right->addWidget(m_selectionList);
    right->addWidget(m_targetButton);
    right->addWidget(m_target);
    lists->addLayout(left, 3);
    lists->addLayout(middle, 1);
    lists->addLayout(right, 3);
    layout->addLayout(lists);
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("Label5"));
    m_mode->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(m_mode);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("txtLog"));
    m_log->setReadOnly(true);
    m_log->setMinimumHeight(180);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(8.25);
    m_log->setFont(mono);
    m_log->setStyleSheet(QStringLiteral("color: #c00000; background: #ffffe1;"));
    layout->addWidget(m_log);
    auto *bottom = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_rate = new QLabel(this);
    m_rate->setObjectName(QStringLiteral("lblRate"));
    m_rate->setMinimumWidth(100);
    bottom->addWidget(m_progress);
    bottom->addWidget(m_rate);
    layout->addLayout(bottom);

    // load() starts this timer, and the connection begins two seconds later. Being single shot, it
    // has to be started again for another attempt.
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(2000);
    connect(m_connectTimer, &QTimer::timeout, this, &DownloadWindow::connectAndLoadCatalogue);
    // Clicking Add or Remove first takes the focus away from the list. If the button were disabled
    // at that moment the click would be lost, so eventFilter() starts one of these timers and the
    // button goes off 250 ms later.
    for (auto [timer, command] : {std::pair{&m_addGrace, Add}, std::pair{&m_removeGrace, Remove}}) {
        *timer = new QTimer(this);
        (*timer)->setSingleShot(true);
        (*timer)->setInterval(250);
        // The init capture makes a real variable of the structured binding, which C++17 does not
        // allow a lambda to capture directly.
        connect(*timer, &QTimer::timeout, this, [this, command = command] { m_commands[size_t(command)]->setEnabled(false); });
    }
    m_catalogueList->installEventFilter(this);
    m_selectionList->installEventFilter(this);
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // catalogueReady() can select a category without filling the lists twice.
    connect(m_categories, &QComboBox::activated, this, [this] {
        if (!m_categories->isEnabled())
            return;
        // The order matters: listLocalBases() compares the local files with the rows that
        // fillCatalogueList() has just put in the catalogue list.
        fillCatalogueList();
        listLocalBases();
    });
    connect(m_targetButton, &QPushButton::clicked, this, &DownloadWindow::chooseTargetFolder);
    resize(900, 640);
    load();
}

DownloadWindow::~DownloadWindow() = default;

// Appends text exactly as given, without adding a line break, and sets the progress bar back to
// zero on each call. An empty text therefore serves to reset the bar and scroll to the end.
void DownloadWindow::AddLog(const QString &text)
{
    m_progress->setValue(0);
    // A log that grows past what a box holds keeps its end.
    if (m_log->document()->characterCount() > 200000) {
        // Cutting down to 999 characters, far below the limit of 200000, means that the costly
        // copy of the whole log is made only once in a long while and not for each new line.
        const QString kept = m_log->toPlainText().right(999);
        m_log->setPlainText(kept);
    }
    // textCursor() returns a copy. It is moved to the end first, since the user may have clicked
    // in the middle of the log, and setTextCursor() then makes the move take effect in the widget.
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(plain);
    m_log->setTextCursor(cursor);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

// Looked up again on each call, so a folder stored by chooseTargetFolder() counts at once. The
// number comes from m_connection, which load() must have set.
QString DownloadWindow::targetFolder() const
{
    return PathTable.value(m_connection.folderNumber);
}

// The folder number is padded to two digits: number 7 is shown as "07 - " followed by the folder.
// load() gives PathIndex the same number that targetFolder() uses, which keeps the two halves in
// step.
void DownloadWindow::showTarget()
{
    m_target->setText(QStringLiteral("%1 - %2").arg(PathIndex, 2, 10, QLatin1Char('0')).arg(targetFolder()));
}

// Switches the window between idle and busy. Quit is left out on purpose, so that the user can
// still leave while a transfer runs.
void DownloadWindow::setCommandsEnabled(bool enabled)
{
    for (int i : {Add, Remove, Settings, Download, ChooseUpdates, Clear, AddAll})
        m_commands[size_t(i)]->setEnabled(enabled);
    // The discount command needs internet mode as well, so it stays off in intranet mode even when
    // the rest is enabled.
    m_commands[Discounts]->setEnabled(enabled && m_connection.internetMode);
    m_targetButton->setEnabled(enabled);
    m_catalogueList->setEnabled(enabled);
    m_selectionList->setEnabled(enabled);
    m_categories->setEnabled(enabled);
    // The category box is shown whichever way the commands are switched. downloadChosenBases()
    // must hide it after calling this, and the call at the end of the download brings it back.
    m_categories->setVisible(true);
}

// Returns the window to its starting state, reads the current connection and decides whether to
// connect. It runs from the constructor, from restart() and after changed settings, and the two
// flags set by those callers tell it which case applies.
void DownloadWindow::load()
{
    m_catalogueTitle->setText(msg(2225));
    m_selectionTitle->setText(msg(2229));
    m_count->setText(msg(6985));
    m_count->hide();
    m_connectTimer->stop();
    // Everything is switched off until catalogueReady() has filled the lists; only Quit, and in
    // some cases Settings, is turned on again before that.
    setCommandsEnabled(false);
    m_commands[Quit]->setEnabled(true);
    m_catalogueList->clear();
    m_selectionList->clear();
    m_categories->clear();
    m_connection = currentConnection();
    // An acceptance holds for one loaded connection only, so after new settings or a restart the
    // question can be asked again.
    m_disclaimerAccepted = false;
    PathIndex = m_connection.folderNumber;
    showTarget();
    m_mode->setText(m_connection.internetMode ? QStringLiteral("Internet") : QStringLiteral("Intranet"));
    // chooseTargetFolder() takes the presence of this file as the sign that a catalogue was read,
    // so one left from an earlier connection must go.
    QFile::remove(TempPath + QStringLiteral("Browser.tmp"));
    setWindowTitle(msg(1251) + QLatin1Char(' ') + msg(m_connection.http ? 557 : 556));
    // The first load has both flags false and connects. restart() sets only m_restartPending, so
    // the window waits for the user. The Settings command sets both and connects. The flags are
    // cleared right after, so that they count for one load.
    const bool connectNow = !m_restartPending || m_connectOnLoad;
    m_restartPending = false;
    m_connectOnLoad = false;
    if (!m_connection.refusal.isEmpty()) {
        // Nothing to connect to as the settings stand: the settings first.
        addLogLine(m_connection.refusal);
        m_commands[Settings]->setEnabled(true);
        // The constructor calls load(), so the message and the modal settings dialog are put off
        // until the event loop runs. With this as context, the call is dropped if the window is
        // destroyed first.
        QTimer::singleShot(100, this, [this] {
            m_commands[Settings]->setFocus();
            showMessage(m_connection.refusal, MessageIcon::Exclamation);
            onCommand(Settings);
        });
        return;
    }
    if (connectNow) {
        m_connectTimer->start();
    } else {
        // After a failed connection the user decides what comes next: Settings gets the focus, and
        // no new attempt starts by itself, which would repeat the same failure over and over.
        m_commands[Settings]->setEnabled(true);
        QTimer::singleShot(100, this, [this] { m_commands[Settings]->setFocus(); });
    }
}

// The common way back after a failure. It drops the current transfer and reloads with
// m_restartPending set and m_connectOnLoad still false, so load() does not connect again.
void DownloadWindow::restart()
{
    m_fetch.reset();
    m_restartPending = true;
    m_catalogueList->clear();
    m_selectionList->clear();
    AddLog(QString());
    // Does nothing when no override cursor is set, so this can be called whether or not the failed
    // step had put up the wait cursor.
    QApplication::restoreOverrideCursor();
    load();
}

// Over HTTP there is no login step and the catalogue is requested at once. Otherwise a listing of
// the remote folder is fetched first, which proves both the login and the folder before the
// catalogue is asked for.
void DownloadWindow::connectAndLoadCatalogue()
{
    m_connectTimer->stop();
    addLogLine(msg(m_connection.http ? 3583 : 3582) + QLatin1Char(' '));
    // This only chooses the message to log. The second server is contacted later, in
    // openSecondServerFolder().
    const bool second = m_connection.internetMode && !m_connection.second.host.isEmpty();
    addLogLine(msg(second ? 825 : 826) + QLatin1Char(' ') + m_connection.main.host);
    if (m_connection.http) {
        readCatalogue();
        return;
    }
    // The login and the remote folder: a listing of that folder.
    addLogLine(msg(5679) + m_connection.main.host);
    FetchRequest request;
    request.address = folderAddress(m_connection);
    request.target = TempPath + QStringLiteral("Browser.lst");
    request.options = catalogueOptions();
    request.options.user = m_connection.loginUser;
    request.options.password = m_connection.loginPassword;
    request.options.listNames = true;
    m_fetch = std::make_unique<Fetch>(request, [this](const QString &error) {
        // Only the success or failure of the listing matters, not its content, so the file is
        // removed before the error is looked at and goes in both cases.
        QFile::remove(TempPath + QStringLiteral("Browser.lst"));
        if (!error.isEmpty()) {
            loginFailed(error);
            return;
        }
        addLogLine(msg(1716) + m_connection.main.host);
        addLogLine(msg(1477) + QLatin1Char(' ') + m_connection.main.folder + QLatin1Char(' ') + msg(6203)
                   + QLatin1Char(' ') + m_connection.main.host);
        readCatalogue();
    });
}

// Yes tries again with the same settings, while any other answer goes through restart(), which
// leaves the window waiting with Settings enabled.
void DownloadWindow::loginFailed(const QString &error)
{
    addLogLine(msg(2028) + QLatin1Char(' ') + error);
    // The normal pointer must be back before a question is shown, or the wait cursor would stay
    // over the message box.
    QApplication::restoreOverrideCursor();
    const MessageAnswer answer =
        showMessage(msg(3316) + m_connection.main.host + QStringLiteral("\n\n") + msg(1086) + QLatin1Char('\n')
                        + msg(6684) + QLatin1Char('\n') + msg(6803),
                    MessageIcon::Question, QStringLiteral(" "), MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes) {
        QTimer::singleShot(0, this, &DownloadWindow::connectAndLoadCatalogue);
        return;
    }
    deleteMarker();
    restart();
}

// Fetches the catalogue into Browser.tmp; the parsing is done later in catalogueReady(). HTTP uses
// the text transport and sends no login, and the other case sends the same login that the folder
// listing has just proved.
void DownloadWindow::readCatalogue()
{
    addLogLine(msg(5676) + QLatin1Char(' ') + m_connection.main.host + m_connection.main.folder);
    FetchRequest request;
    request.address = catalogueAddress(m_connection);
    request.target = TempPath + QStringLiteral("Browser.tmp");
    request.textTransport = m_connection.http;
    request.options = catalogueOptions();
    if (!m_connection.http) {
        request.options.user = m_connection.loginUser;
        request.options.password = m_connection.loginPassword;
    }
    m_fetch = std::make_unique<Fetch>(request, [this](const QString &error) {
        if (!error.isEmpty()) {
            // With HTTP this is the first contact with the server, so the error text is shown in a
            // box. Otherwise the login has already worked and a log line is written.
            if (m_connection.http) {
                showMessage(msg(6689) + QLatin1Char(' ') + error, MessageIcon::Critical, msg(2439));
            } else {
                addLogLine(msg(3368));
            }
            deleteMarker();
            QTimer::singleShot(0, this, &DownloadWindow::restart);
            return;
        }
        // Queued because the next step begins by destroying m_fetch, the very object whose
        // callback is running here.
        QTimer::singleShot(0, this, &DownloadWindow::openSecondServerFolder);
    });
}

// Checks the second server before the catalogue is shown. The step is skipped over HTTP, in
// intranet mode or without a second host, and the catalogue is then used directly.
void DownloadWindow::openSecondServerFolder()
{
    m_fetch.reset();
    if (m_connection.http || !m_connection.internetMode || m_connection.second.host.isEmpty()) {
        catalogueReady();
        return;
    }
    // The second server serves the discount file: its folder is opened now.
    addLogLine(msg(827) + QLatin1Char(' ') + m_connection.second.host);
    addLogLine(msg(1477) + QLatin1Char(' ') + m_connection.second.folder + QLatin1Char(' ') + msg(6203)
               + QLatin1Char(' ') + m_connection.second.host);
    FetchRequest request;
    request.address = secondFolderAddress(m_connection);
    request.target = TempPath + QStringLiteral("Second.lst");
    request.options = catalogueOptions();
    request.options.user = m_connection.secondLogin.user;
    request.options.password = m_connection.secondLogin.password;
    request.options.listNames = true;
    m_fetch = std::make_unique<Fetch>(request, [this](const QString &error) {
        QFile::remove(TempPath + QStringLiteral("Second.lst"));
        if (!error.isEmpty()) {
            addLogLine(msg(3365) + QLatin1Char(' ') + error);
            // The commands stay off during these three seconds. After that restart() leaves
            // Settings and Quit available.
            QTimer::singleShot(3000, this, &DownloadWindow::restart);
            return;
        }
        addLogLine(msg(3584) + QLatin1Char(' ') + m_connection.second.host);
        QTimer::singleShot(0, this, &DownloadWindow::catalogueReady);
    });
}

// Last step of connecting: parses the fetched file, fills the category box and both lists, and
// only then enables the commands. An unreadable file or too many categories leads back through
// restart() instead.
void DownloadWindow::catalogueReady()
{
    m_fetch.reset();
    QFile file(TempPath + QStringLiteral("Browser.tmp"));
    if (!file.open(QIODevice::ReadOnly)) {
        addLogLine(msg(2503));
        deleteMarker();
        restart();
        return;
    }
    // The namespace must be written out, because inside this class the plain name would find the
    // member function readCatalogue() and hide the parser.
    m_catalogue = download::readCatalogue(file.readAll());
    file.close();
    // Lines that the parser passed over are reported in the log but do not stop the rest of the
    // catalogue from being used.
    for (const QString &line : m_catalogue.skipped)
        addLogLine(msg(9414) + QLatin1Char(' ') + line);
    if (m_catalogue.tooManyCategories) {
        showMessage(msg(6430), MessageIcon::Critical, QStringLiteral(" "));
        deleteMarker();
        restart();
        return;
    }
    m_categories->clear();
    // A copy is sorted, so m_catalogue.categories keeps its own order.
    QStringList sorted = m_catalogue.categories;
    sorted.sort(Qt::CaseInsensitive);
    m_categories->addItems(sorted);
    // Selects the last category in sorted order: with three entries this is index 2. With none it
    // is -1, which means no selection and an empty current text. It must be done before
    // fillCatalogueList(), which reads that text.
    m_categories->setCurrentIndex(m_categories->count() - 1);
    fillCatalogueList();
    listLocalBases();
    addLogLine(msg(4202));
    setCommandsEnabled(true);
    addLogLine(QString());
    addLogLine(msg(5939));
    addLogLine(QString());
    QApplication::restoreOverrideCursor();
}

// Writes the whole BaseRow into the item, and rowOf() reads it back, so a new field has to be
// added in both. The item is created with the list as parent, which appends it and gives the list
// ownership.
QTreeWidgetItem *DownloadWindow::addRow(QTreeWidget *list, const BaseRow &row)
{
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, row.text);
    item->setText(1, row.shownDate);
    item->setText(kPathColumn, row.path);
    item->setText(kLocalFileColumn, row.localFile);
    item->setText(kDateColumn, QString::number(row.numericDate));
    item->setTextAlignment(1, Qt::AlignCenter);
    // Comes after the texts are set, because setIcons() takes the tooltip from the local file
    // column.
    setIcons(item, row.icon, row.smallIcon);
    return item;
}

// Rebuilds the row from the item alone, so no second table has to be kept in step when rows move
// between lists. A date text that is not a number would come back as 0.
BaseRow DownloadWindow::rowOf(const QTreeWidgetItem *item)
{
    BaseRow row;
    row.text = item->text(0);
    row.shownDate = item->text(1);
    row.path = item->text(kPathColumn);
    row.localFile = item->text(kLocalFileColumn);
    row.numericDate = item->text(kDateColumn).toInt();
    row.icon = item->data(0, kIconRole).toInt();
    row.smallIcon = item->data(0, kSmallIconRole).toInt();
    return row;
}

// Stores both numbers, but only the small one decides the picture that is drawn.
void DownloadWindow::setIcons(QTreeWidgetItem *item, int icon, int smallIcon)
{
    item->setData(0, kIconRole, icon);
    item->setData(0, kSmallIconRole, smallIcon);
    item->setIcon(0, rowIcon(smallIcon));
    item->setToolTip(0, item->text(kLocalFileColumn));
}

int DownloadWindow::smallIconOf(const QTreeWidgetItem *item)
{
    return item->data(0, kSmallIconRole).toInt();
}

// Rebuilds the list from the catalogue in memory, without a new transfer. Rows that had been moved
// to the selection list appear again, so callers follow it with listLocalBases() or, for Clear,
// remove those rows first.
void DownloadWindow::fillCatalogueList()
{
    m_catalogueList->clear();
    const QString folder = targetFolder();
    const QList<BaseRow> rows = catalogueRows(m_catalogue, m_categories->currentText(),
                                              [&folder](const QString &name) { return localBaseExists(folder, name); });
    for (const BaseRow &row : rows)
        addRow(m_catalogueList, row);
    m_count->setText(QString::number(rows.size()) + QLatin1Char(' ') + msg(1258));
    m_count->show();
}

// Shows the bases found in the target folder and lets markOutdatedLocalBases() compare them with
// the rows now in the catalogue list, which must therefore be filled first. Clearing the selection
// also drops bases picked but not yet downloaded, for example when the user changes the category.
void DownloadWindow::listLocalBases()
{
    m_selectionList->clear();
    QList<BaseRow> local = localBases(targetFolder());
    QList<BaseRow> offered;
    for (int i = 0; i < m_catalogueList->topLevelItemCount(); ++i)
        offered << rowOf(m_catalogueList->topLevelItem(i));
    markOutdatedLocalBases(local, offered);
    for (const BaseRow &row : local)
        addRow(m_selectionList, row);
}

// Moves the rows accepted by the given test and gives them a new state. With smallIconByLocalTest,
// a base without a local file gets the NotLocal picture instead, as Remove needs when it puts rows
// back in the catalogue.
void DownloadWindow::moveRows(QTreeWidget *from, QTreeWidget *to, const std::function<bool(QTreeWidgetItem *)> &which,
                              int icon, bool smallIconByLocalTest)
{
    const QString folder = targetFolder();
    for (int i = 0; i < from->topLevelItemCount();) {
        QTreeWidgetItem *item = from->topLevelItem(i);
        // The index goes up only when a row stays, because a removal slides the next row into its
        // place. With A, B and C where A and B match, both are taken at index 0, then C is seen at
        // 0 and kept, and the loop ends at 1.
        if (!which(item)) {
            ++i;
            continue;
        }
        BaseRow row = rowOf(item);
        row.icon = icon;
        row.smallIcon = smallIconByLocalTest && !localBaseExists(folder, row.text) ? int(BaseRow::NotLocal) : icon;
        addRow(to, row);
        // takeTopLevelItem() hands ownership to the caller, so the old item has to be deleted
        // here. The copy in the other list was made beforehand.
        delete from->takeTopLevelItem(i);
    }
}

// Runs the command whose number belongs to the pressed button; load() also calls it to open the
// settings. The two report lists are emptied first, so a report never carries names over from an
// earlier command.
void DownloadWindow::onCommand(int index)
{
    m_notProcessed.clear();
    m_processed.clear();
    switch (index) {
    case Add:
        moveRows(m_catalogueList, m_selectionList, [](QTreeWidgetItem *item) { return item->isSelected(); },
                 BaseRow::Offered, false);
        break;
    // Only rows in the Offered state go back. Local and Outdated rows stand for files in the
    // target folder and stay in the list even when selected.
    case Remove:
        moveRows(m_selectionList, m_catalogueList,
                 [](QTreeWidgetItem *item) { return item->isSelected() && smallIconOf(item) == BaseRow::Offered; },
                 BaseRow::Offered, true);
        break;
    // The names of outdated bases are collected before any row moves, and compared in upper case.
    // The outdated row stays where it is, and the matching catalogue row joins it as Offered,
    // which is what marks it for download.
    case ChooseUpdates: {
        QStringList outdated;
        for (int i = 0; i < m_selectionList->topLevelItemCount(); ++i)
            if (smallIconOf(m_selectionList->topLevelItem(i)) == BaseRow::Outdated)
                outdated << m_selectionList->topLevelItem(i)->text(0).toUpper();
        moveRows(m_catalogueList, m_selectionList,
                 [&outdated](QTreeWidgetItem *item) { return outdated.contains(item->text(0).toUpper()); },
                 BaseRow::Offered, false);
        break;
    }
    case Clear:
        // Runs from the end, so that a removal does not shift the rows still to be visited. The
        // removed rows need not be moved back, since the catalogue list is rebuilt afterwards.
        for (int i = m_selectionList->topLevelItemCount() - 1; i >= 0; --i) {
            const int icon = smallIconOf(m_selectionList->topLevelItem(i));
            if (icon != BaseRow::Local && icon != BaseRow::Outdated)
                delete m_selectionList->takeTopLevelItem(i);
        }
        fillCatalogueList();
        break;
    case AddAll:
        moveRows(m_catalogueList, m_selectionList, [](QTreeWidgetItem *) { return true; }, BaseRow::Offered, false);
        break;
    case Settings: {
        ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::DownloadProgram, this);
        // A cancelled dialog, or one closed without a change, leaves the lists and the connection
        // as they are.
        if (dialog.exec() == QDialog::Accepted && dialog.changed()) {
            m_restartPending = true;
            // Together with m_restartPending this makes load() connect at once, unlike after a
            // failure.
            m_connectOnLoad = true;
            m_catalogueList->clear();
            m_selectionList->clear();
            AddLog(QString());
            load();
        }
        break;
    }
    case Download:
        downloadChosenBases();
        break;
    case Discounts:
        downloadDiscountFile();
        break;
    case Quit:
        // Disabled first so that a second click cannot ask for the end twice. The window does not
        // close itself here; it emits endRequested and leaves the rest to whoever is connected.
        m_commands[Quit]->setEnabled(false);
        m_fetch.reset();
        emit endRequested();
        break;
    default:
        break;
    }
}

// Uses a save prompt to choose a folder: the file name is dropped and only its folder kept, so
// "C:/kz/x.txt" gives "C:/kz/". A cancelled prompt changes nothing.
void DownloadWindow::chooseTargetFolder()
{
    FileRequest request;
    request.title = msg(5708);
    request.folder = targetFolder();
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen)
        return;
    QString folder = QFileInfo(*chosen).absolutePath();
    // Other code appends file names directly to the folder, so it must end with a slash. A drive
    // root such as "C:/" already has one and gets no second.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The length check only gives a warning; the folder is taken all the same.
    if (folder.size() > 64)
        showMessage(msg(7129), MessageIcon::Exclamation, msg(7130));
    if (!folder.isEmpty())
        PathTable[m_connection.folderNumber] = folder;
    showTarget();
    // The lists depend on which bases exist in the folder, so they are rebuilt for the new one,
    // but only if a catalogue has been fetched since load().
    if (QFile::exists(TempPath + QStringLiteral("Browser.tmp"))) {
        fillCatalogueList();
        listLocalBases();
    }
    WriteSettingsFile();
}

// --- The download ------------------------------------------------------------------

void DownloadWindow::downloadChosenBases()
{
    // The checks come before the lists, titles and buttons are touched, so a refusal leaves the
    // window as it was and the user can correct the cause and try again.
    if (downloadsRefusedIn(targetFolder())) {
        showMessage(msg(4039), MessageIcon::Critical);
        return;
    }
    // Rows in the Offered state are the ones to download. Local and Outdated rows share this list
    // but do not count.
    int chosen = 0;
    for (int i = 0; i < m_selectionList->topLevelItemCount(); ++i)
        if (smallIconOf(m_selectionList->topLevelItem(i)) == BaseRow::Offered)
            ++chosen;
    if (chosen == 0) {
        showMessage(msg(6905), MessageIcon::Exclamation);
        return;
    }
    // Tested before any transfer so that no time is spent on archives that could not be installed.
    // installDownloaded() tests again, because the transfers take a while.
    if (GetUserRights(targetFolder(), QStringLiteral("ARTICLES")) != QLatin1String("RW")) {
        showMessage(msg(9415) + QLatin1Char(' ') + targetFolder().toUpper(), MessageIcon::Exclamation);
        return;
    }
    // The question is put only in internet mode with a server that is not user defined. A yes is
    // remembered until the next load(), and a refusal ends the command.
    if (m_connection.userDefinedServer || !m_connection.internetMode) {
        m_disclaimerAccepted = true;
    } else if (!m_disclaimerAccepted) {
        if (!askDisclaimer(this))
            return;
        m_disclaimerAccepted = true;
    }
    // The XXXXXX part is replaced by a unique suffix. The folder and its archives are deleted when
    // this object goes, so it has to live until the installation is over.
    m_privateTemp = std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("KZWeb-XXXXXX"));
    if (!m_privateTemp->isValid()) {
        showMessage(msg(3434) + QLatin1Char(' ') + TempPath, MessageIcon::Critical);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_chosenCount = chosen;
    setCommandsEnabled(false);
    // Has to follow setCommandsEnabled(), which makes the box visible.
    m_categories->hide();
    // From here on the catalogue list collects the bases already downloaded, while the selection
    // list shrinks to those still to come.
    m_catalogueList->clear();
    m_catalogueTitle->setText(msg(4511));
    m_selectionTitle->setText(msg(4510));
    addLogLine(kLine93);
    m_localVersions.clear();
    // Takes out the rows that are not to be downloaded, noting file name and date for the
    // installation. Going backwards keeps the indexes valid, and prepending restores the list
    // order: with L1, a chosen row and L2, the notes read L1, L2. Once 500 are noted, further rows
    // are removed without a note.
    for (int i = m_selectionList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = m_selectionList->topLevelItem(i);
        if (smallIconOf(item) == BaseRow::Offered)
            continue;
        if (m_localVersions.size() < 500)
            m_localVersions.prepend({item->text(kLocalFileColumn), item->text(kDateColumn).toInt()});
        delete m_selectionList->takeTopLevelItem(i);
    }
    m_notProcessed.clear();
    m_processed.clear();
    m_downloaded.clear();
    m_tried.clear();
    // Only chosen rows are left, and each counts as not processed until its installation succeeds.
    // A base that fails on the way thus appears in the report without further work.
    for (int i = 0; i < m_selectionList->topLevelItemCount(); ++i)
        m_notProcessed << m_selectionList->topLevelItem(i)->text(0);
    m_rowNumber = 0;
    downloadNext();
}

// Handles one base and returns; the next call is queued when the transfer ends. The first row not
// yet in m_tried is taken, and when none is left the installation begins.
void DownloadWindow::downloadNext()
{
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < m_selectionList->topLevelItemCount() && !item; ++i) {
        QTreeWidgetItem *candidate = m_selectionList->topLevelItem(i);
        if (!m_tried.contains(candidate->text(kLocalFileColumn)))
            item = candidate;
    }
    if (!item) {
        addLogLine(QString());
        addLogLine(msg(4368));
        installDownloaded();
        return;
    }
    ++m_rowNumber;
    const BaseRow row = rowOf(item);
    // Noted before the path is checked. A refused row stays in the list, and without this entry it
    // would be picked again without end.
    m_tried << row.localFile;
    QString path = row.path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The search starts at index 1 to pass over a leading slash. For "/folder/file.zip" the slash
    // is found at 7 and the member is "file.zip". A path without a further slash gives an empty
    // member.
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    const QString member = slash > 0 ? path.mid(slash + 1).trimmed() : QString();
    const QString localFile = properCase(row.localFile.trimmed());
    // The member becomes a file name in the private folder, so it must be one plain name:
    // "/a/b/c.zip" would give "b/c.zip" and is refused. The refused base is logged and skipped,
    // and stays among those not processed.
    if (member.isEmpty() || member.contains(QLatin1Char('/')) || !isSafeRemotePath(path)) {
        addLogLine(msg(9414) + QLatin1Char(' ') + row.path);
        QTimer::singleShot(0, this, &DownloadWindow::downloadNext);
        return;
    }
    if (!m_connection.http)
        addLogLine(msg(1478) + QLatin1Char(' ') + m_connection.main.folder + path.left(slash) + QLatin1Char('/'));
    addLogLine(msg(6249) + QLatin1Char(' ') + member + QLatin1Char(' ') + msg(6696) + QLatin1Char(' ') + targetFolder()
               + QStringLiteral(" #%1/%2").arg(m_rowNumber).arg(m_chosenCount));
    FetchRequest request;
    request.address = archiveAddress(m_connection, path);
    request.target = m_privateTemp->filePath(member);
    request.textTransport = m_connection.http;
    request.options = archiveOptions();
    if (!m_connection.http) {
        request.options.user = m_connection.loginUser;
        request.options.password = m_connection.loginPassword;
    }
    // Started just before the transfer, because the progress callback divides the bytes received
    // by this elapsed time.
    m_transferClock.start();
    m_progress->setMaximum(100);
    m_fetch = std::make_unique<Fetch>(
        request,
        [this, target = request.target, localFile, text = row.text](const QString &error) {
            m_progress->setValue(0);
            m_rate->clear();
            // A transfer error ends the whole run and does not go on to the next base.
            // downloadStopped() then deals with the archives already fetched.
            if (!error.isEmpty()) {
                QApplication::restoreOverrideCursor();
                // The first letter is left out so that both "Timeout" and "timeout", or "Connect"
                // and "connect", are found without a comparison that ignores case.
                const bool lost = error.contains(QLatin1String("imeout")) || error.contains(QLatin1String("onnect"));
                showMessage(msg(6254) + QStringLiteral("\n\n") + (lost ? msg(9418) + QLatin1Char(' ') : QString()) + error,
                            MessageIcon::Critical);
                QTimer::singleShot(0, this, &DownloadWindow::downloadStopped);
                return;
            }
            addLogLine(msg(6255));
            // The archives are only noted here. They are installed later, in this order, once the
            // transfers are over or stopped.
            m_downloaded.append({target, localFile, text});
            addLogLine(kLine93);
            // The row is looked up again by local file name. Case is ignored and the text trimmed
            // because localFile went through trimmed() and properCase(), while the column holds
            // the name as it came.
            for (int i = 0; i < m_selectionList->topLevelItemCount(); ++i) {
                QTreeWidgetItem *done = m_selectionList->topLevelItem(i);
                if (done->text(kLocalFileColumn).trimmed().compare(localFile, Qt::CaseInsensitive) == 0) {
                    BaseRow moved = rowOf(done);
                    moved.icon = moved.smallIcon = BaseRow::Offered;
                    addRow(m_catalogueList, moved);
                    delete m_selectionList->takeTopLevelItem(i);
                    break;
                }
            }
            QTimer::singleShot(0, this, &DownloadWindow::downloadNext);
        },
        [this](qint64 received, qint64 expected) {
            // Without a known size the bar stays put, which also avoids dividing by zero.
            // Multiplying first keeps the fraction in whole numbers: 512 of 2048 bytes gives 51200
            // / 2048 = 25. The minimum holds the value at 100 if more arrives than expected.
            if (expected > 0)
                m_progress->setValue(int(std::min<qint64>(100, received * 100 / expected)));
            m_rate->setText(transferRateText(received, m_transferClock.elapsed() / 1000.0));
        });
}

// Offers to install the archives that arrived before the error. The question is left out when
// there are none, and after any answer but yes endDownloadCommand() deletes them with the private
// folder.
void DownloadWindow::downloadStopped()
{
    m_fetch.reset();
    addLogLine(QString());
    addLogLine(msg(5118));
    if (!m_downloaded.isEmpty()
        && showMessage(msg(6566) + QStringLiteral("\n\n") + msg(2098), MessageIcon::Question, {}, MessageButtons::YesNo)
               == MessageAnswer::Yes) {
        installDownloaded();
        return;
    }
    endDownloadCommand();
}

// Second phase, reached when no row is left to try or when the user accepts a partial download.
// The selection list is emptied and takes each row back as its base is installed.
void DownloadWindow::installDownloaded()
{
    m_fetch.reset();
    addLogLine(QStringLiteral(" "));
    addLogLine(msg(1027));
    addLogLine(QStringLiteral(" "));
    addLogLine(msg(1756));
    addLogLine(QStringLiteral(" "));
    m_catalogueTitle->setText(msg(4508));
    m_selectionTitle->setText(msg(4509));
    m_selectionList->clear();
    // On this exit no name has left m_notProcessed, so the report lists every chosen base as not
    // processed.
    if (GetUserRights(targetFolder(), QStringLiteral("ARTICLES")) != QLatin1String("RW")) {
        showMessage(msg(9415) + QLatin1Char(' ') + targetFolder().toUpper(), MessageIcon::Exclamation);
        endDownloadCommand();
        return;
    }
    MergeHooks hooks;
    // The installation runs on this thread, so events are processed after each line to let the log
    // and the progress bar repaint.
    hooks.log = [this](const QString &line) {
        addLogLine(line);
        QCoreApplication::processEvents();
    };
    hooks.progress = [this](int percent) { m_progress->setValue(percent); };
    for (const Downloaded &file : m_downloaded) {
        QCoreApplication::processEvents();
        InstallRequest request;
        request.archivePath = file.archivePath;
        request.targetFolder = targetFolder();
        request.localFileName = file.localFileName;
        request.localVersions = m_localVersions;
        const InstallResult result = installDownloadedBase(request, hooks);
        if (!result.ok) {
            addLogLine(logLineOf(result.error));
            // The wait cursor is lifted for the question and put back only if the user goes on. If
            // not, the loop ends, and this base and those after it remain not processed.
            QApplication::restoreOverrideCursor();
            if (showMessage(result.error + QStringLiteral("\n\n") + msg(6100),
                            MessageIcon::Critical, {}, MessageButtons::YesNo)
                != MessageAnswer::Yes)
                break;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            continue;
        }
        // The base is processed: its row comes back to the selection list.
        for (int i = 0; i < m_catalogueList->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_catalogueList->topLevelItem(i);
            if (item->text(kLocalFileColumn).trimmed().compare(file.localFileName, Qt::CaseInsensitive) == 0) {
                BaseRow moved = rowOf(item);
                moved.icon = moved.smallIcon = BaseRow::Offered;
                addRow(m_selectionList, moved);
                delete m_catalogueList->takeTopLevelItem(i);
                break;
            }
        }
        // Moves the name from one report list to the other. One entry is removed per installed
        // archive, so two bases with the same text are counted separately.
        const int at = int(m_notProcessed.indexOf(file.baseText));
        if (at >= 0) {
            m_processed << m_notProcessed.at(at);
            m_notProcessed.removeAt(at);
        }
    }
    addLogLine(msg(4331));
    addLogLine(msg(5121));
    endDownloadCommand();
}

// The common end of a download, whether complete, stopped or refused. The archives are deleted,
// the titles restored, and the lists rebuilt from the target folder, so that newly installed bases
// are seen as local.
void DownloadWindow::endDownloadCommand()
{
    m_privateTemp.reset();
    m_catalogueList->clear();
    m_catalogueTitle->setText(msg(2225));
    m_selectionTitle->setText(msg(2229));
    fillCatalogueList();
    listLocalBases();
    addLogLine(QString());
    setCommandsEnabled(true);
    // Done before the message boxes below. If an earlier error already restored the pointer, this
    // call has no effect.
    QApplication::restoreOverrideCursor();
    if (!m_notProcessed.isEmpty())
        showMessage(msg(1380), MessageIcon::Exclamation);
    // Shown after success as well as failure, so the user sees the outcome for each base.
    showDownloadReport(this, m_notProcessed, m_processed);
    if (m_connection.internetMode)
        showMessage(msg(4874), MessageIcon::Information, msg(3261));
}

// --- The discount file ---------------------------------------------------------------

void DownloadWindow::downloadDiscountFile()
{
    if (downloadsRefusedIn(targetFolder())) {
        showMessage(msg(4039), MessageIcon::Critical);
        return;
    }
    // The second server is used only in internet mode and when it has a host; otherwise the main
    // one supplies the file. This choice sets the address, the login and later the way the file is
    // installed.
    const bool second = m_connection.internetMode && !m_connection.second.host.isEmpty();
    m_privateTemp = std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("KZWeb-XXXXXX"));
    if (!m_privateTemp->isValid()) {
        showMessage(msg(3434) + QLatin1Char(' ') + TempPath, MessageIcon::Critical);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setCommandsEnabled(false);
    addLogLine(QString());
    addLogLine(msg(3225));
    const QString folder = targetFolder();
    FetchRequest request;
    request.address = discountAddress(m_connection, second);
    // The local name is the same for both transports; only the remote name shown in the log
    // differs, with "htm" over HTTP and "bin" otherwise.
    request.target = m_privateTemp->filePath(QStringLiteral("remises.bin"));
    request.textTransport = m_connection.http;
    request.options = archiveOptions();
    if (second) {
        addLogLine(msg(846));
        addLogLine(msg(847) + QLatin1Char(' ') + m_connection.second.host);
        addLogLine(msg(3225));
        if (!m_connection.http) {
            request.options.user = m_connection.secondLogin.user;
            request.options.password = m_connection.secondLogin.password;
        }
        addLogLine(msg(6250) + QLatin1Char(' ')
                   + (m_connection.http ? QStringLiteral("remises.htm ") + msg(6696) + QLatin1Char(' ')
                                        : QStringLiteral("remises.bin "))
                   + folder + QStringLiteral("remises.bin"));
    } else {
        if (!m_connection.http) {
            request.options.user = m_connection.loginUser;
            request.options.password = m_connection.loginPassword;
        }
        addLogLine(msg(6252) + QLatin1String(m_connection.http ? "htm" : "bin") + QLatin1Char(' ') + msg(6696)
                   + QLatin1Char(' ') + folder + QStringLiteral("remises.bin"));
    }
    m_transferClock.start();
    m_progress->setMaximum(100);
    m_fetch = std::make_unique<Fetch>(
        request,
        [this, second, archive = request.target](const QString &error) {
            m_progress->setValue(0);
            m_rate->clear();
            if (!error.isEmpty()) {
                addLogLine(msg(6253) + QLatin1Char(' ') + error);
                QApplication::restoreOverrideCursor();
                // The log has the error text in each case. The box repeats it only for HTTP from
                // the main server.
                showMessage(msg(6253) + (m_connection.http && !second ? QStringLiteral("\n\n") + error : QString()),
                            MessageIcon::Critical);
                QTimer::singleShot(0, this, &DownloadWindow::endDiscountCommand);
                return;
            }
            addLogLine(msg(6255));
            // Queued because installDiscounts() starts by destroying the Fetch that is running
            // this callback. The archive path and the server choice are captured by value, since
            // the local variables are gone by then.
            QTimer::singleShot(0, this, [this, second, archive] { installDiscounts(archive, second); });
        },
        [this](qint64 received, qint64 expected) {
            if (expected > 0)
                m_progress->setValue(int(std::min<qint64>(100, received * 100 / expected)));
            m_rate->setText(transferRateText(received, m_transferClock.elapsed() / 1000.0));
        });
}

// Installs the fetched file on this thread and then always goes through endDiscountCommand(). The
// rows of the catalogue list are handed over as well, so that list must not be cleared before this
// point.
void DownloadWindow::installDiscounts(const QString &archive, bool second)
{
    m_fetch.reset();
    MergeHooks hooks;
    hooks.log = [this](const QString &line) {
        addLogLine(line);
        QCoreApplication::processEvents();
    };
    DiscountInstallRequest request;
    request.archivePath = archive;
    request.folder = targetFolder();
    // Set only when the file came from the second server.
    request.replace = second;
    for (int i = 0; i < m_catalogueList->topLevelItemCount(); ++i)
        request.catalogue << rowOf(m_catalogueList->topLevelItem(i));
    const DiscountInstallResult result = installDiscountFile(request, hooks);
    if (!result.ok) {
        addLogLine(logLineOf(result.error));
        QApplication::restoreOverrideCursor();
        showMessage(result.error, MessageIcon::Critical, result.title);
    }
    endDiscountCommand();
}

// Ends the discount command after success and failure alike. The private folder goes only now,
// because the installation reads the archive from it. Rebuilding the lists also returns picked
// bases to the catalogue.
void DownloadWindow::endDiscountCommand()
{
    m_fetch.reset();
    m_privateTemp.reset();
    fillCatalogueList();
    listLocalBases();
    addLogLine(QString());
    setCommandsEnabled(true);
    QApplication::restoreOverrideCursor();
}

// Keeps Add usable while the catalogue list has the focus, and Remove while the selection list has
// it. The event is then passed to the base class, so the lists still handle their focus as usual.
bool DownloadWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool in = event->type() == QEvent::FocusIn, out = event->type() == QEvent::FocusOut;
    if ((in || out) && (watched == m_catalogueList || watched == m_selectionList)) {
        const bool catalogue = watched == m_catalogueList;
        QTimer *grace = catalogue ? m_addGrace : m_removeGrace;
        QPushButton *button = m_commands[size_t(catalogue ? Add : Remove)];
        // One test serves both lists, since setCommandsEnabled() switches them together. It keeps
        // a focus change during a download from enabling a button. Stopping the timer cancels a
        // pending switch-off when the focus comes back within 250 ms.
        if (in && m_catalogueList->isEnabled()) {
            grace->stop();
            button->setEnabled(true);
        } else if (out) {
            grace->start();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Closing the window has the same effect as Quit: the transfer is dropped and endRequested is
// emitted, so the receiver needs to handle only one signal.
void DownloadWindow::closeEvent(QCloseEvent *event)
{
    m_commands[Quit]->setEnabled(false);
    m_fetch.reset();
    event->accept();
    emit endRequested();
}

// --- The two small dialogs ------------------------------------------------------------

bool askDisclaimer(QWidget *parent)
{
    // Returns true only when the accept button is pressed. Escape or closing the window rejects
    // the dialog and so counts as a refusal.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Avertissement"));
    dialog.setWindowTitle(msg(1200));
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
    dialog.setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto *layout = new QVBoxLayout(&dialog);
    for (int text : {4329, 3715, 4333}) {
        auto *label = new QLabel(msg(text), &dialog);
        QFont font = label->font();
        font.setPointSize(12);
        label->setFont(font);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    auto *accept = new QPushButton(msg(3643), &dialog);
    accept->setObjectName(QStringLiteral("Command1"));
    // The ampersand is taken out so that the button shows the plain caption and has no shortcut
    // key.
    auto *refuse = new QPushButton(msg(143).remove(QLatin1Char('&')), &dialog);
    refuse->setObjectName(QStringLiteral("Command2"));
    // Refusing is the default, so that agreement takes a deliberate choice.
    refuse->setDefault(true);
    buttons->addWidget(accept, 2);
    buttons->addWidget(refuse, 1);
    layout->addLayout(buttons);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(refuse, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.resize(520, 300);
    return dialog.exec() == QDialog::Accepted;
}

void showDownloadReport(QWidget *parent, const QStringList &notProcessed, const QStringList &processed)
{
    // Shows both groups in one list, each name followed by the message for its outcome, and skips
    // blank names. exec() returns only when the dialog is closed, so the caller's next message
    // waits for that.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("BasesNT"));
    dialog.setWindowTitle(msg(1269));
    dialog.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("List1"));
    // Sorting mixes the two groups into one alphabetical order, so a base is found by name
    // whatever its outcome.
    list->setSortingEnabled(true);
    for (const QString &name : notProcessed)
        if (!name.trimmed().isEmpty())
            list->addItem(name.trimmed() + QLatin1Char(' ') + msg(545));
    for (const QString &name : processed)
        if (!name.trimmed().isEmpty())
            list->addItem(name.trimmed() + QLatin1Char(' ') + msg(546));
    layout->addWidget(list);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(msg(340), &dialog);
    close->setObjectName(QStringLiteral("Command1"));
    auto *copy = new QPushButton(msg(195), &dialog);
    copy->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(close);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Copies the lines in the order shown, joined by the Windows line break for pasting into other
    // programs. The captured pointer stays valid because the list lives as long as the dialog
    // whose button is clicked.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [list] {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
        showMessage(msg(5110), MessageIcon::Information);
    });
    dialog.resize(420, 300);
    dialog.exec();
}

} // namespace kz::download
