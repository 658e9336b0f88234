/*
 * Shows and edits the program's download connection: a main and an optional second server, FTP or
 * HTTP transfer, and a proxy. The constructor builds the widgets, connects the reactions and calls
 * load(), which fills the boxes from the global Settings and sets off some of those reactions
 * itself. The reactions to server kind, second server and list entry end in onTransferChosen(),
 * which has the last word on the account boxes. Boxes 1 to 5 are the main server's host, user,
 * password, port and folder, and 6 to 10 the second server's. Edits stay in the widgets until
 * accept() copies them to Settings and, after a change, writes the settings file.
 */
#include "connection_settings_dialog.h"

#include "common/download_servers.h"
#include "common/message_table.h"
#include "common/settings_file.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kz {

// The position here is also the index of the proxy radio button: load() looks up the stored word
// to select a button, and accept() stores the word of the selected one. Position 0 must stay the
// mode without a proxy, since the code tests for option 0.
const std::array<const char *, 5> ConnectionSettingsDialog::kProxyModes{"NOPROXY", "USERPROXY", "LOGINPROXY",
                                                                         "OPENPROXY", "SITEPROXY"};

namespace {

// The prefix is exactly 12 characters long, the length that isUserDefined() and hostOf() cut off.
// Changing it means changing those numbers too.
const QString kUserDefined = QStringLiteral("USERDEFINED:");

QString stars16()
{
    // This text is a marker as well as a display: accept() and the reactions compare boxes and
    // stored values with it, so they must all use this same length.
    return QString(16, QLatin1Char('*'));
}

bool isUserDefined(const QString &name)
{
    return name.left(12).toUpper() == kUserDefined;
}

// The host of a stored server name: the text after the prefix of a
// user-defined server (255 characters at most), trimmed, in lower case.
QString hostOf(const QString &name)
{
    // For example, "USERDEFINED: MyHost " gives "myhost".
    if (name.left(12) == kUserDefined)
        return name.mid(12, 255).trimmed().toLower();
    return name.trimmed().toLower();
}

bool isWholeNumber(const QString &text)
{
    // An empty text, "**" and "12a" all fail, which is how accept() tells a port from a
    // placeholder.
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

bool isMakerName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    const MakerServers &makers = makerServers();
    return lower == makers.server1Name.trimmed().toLower() || lower == makers.server2Name.trimmed().toLower();
}

} // namespace

// The defaults are set before the signals are connected, so they set off no reaction. load() must
// come after the connections, because it counts on the reactions its own selections cause.
ConnectionSettingsDialog::ConnectionSettingsDialog(Caller caller, QWidget *parent) : QDialog(parent), m_caller(caller)
{
    setObjectName(QStringLiteral("GetInternetAddress"));
    setWindowTitle(msg(874));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);

    // Builds one server's frame with boxes first to first + 4, in the order host, user, password,
    // port, folder. With first = 6, the password is box 8 and the port box 9. Element 0 of the
    // arrays is not used.
    const auto serverFrame = [this](int title, int first, const std::array<int, 5> &labels) {
        auto *frame = new QGroupBox(msg(title), this);
        auto *grid = new QGridLayout(frame);
        for (int i = 0; i < 5; ++i) {
            const int box = first + i;
            m_label[size_t(box)] = new QLabel(msg(labels[size_t(i)]), frame);
            m_text[size_t(box)] = new QLineEdit(frame);
            m_text[size_t(box)]->setObjectName(QStringLiteral("Text%1").arg(box));
            m_label[size_t(box)]->setBuddy(m_text[size_t(box)]);
            grid->addWidget(m_label[size_t(box)], i, 0);
            grid->addWidget(m_text[size_t(box)], i, 1);
        }
        // Ports go up to 65535.
        m_text[size_t(first + 3)]->setMaxLength(5);
        m_text[size_t(first + 2)]->setEchoMode(QLineEdit::Password);
        return std::pair{frame, grid};
    };
    auto [mainFrame, mainGrid] = serverFrame(6031, 1, {864, 4533, 5282, 5340, 1527});
    Q_UNUSED(mainGrid);
    auto [secondFrame, secondGrid] = serverFrame(6032, 6, {864, 4531, 5282, 5340, 1527});
    // Radio buttons exclude one another when they share a parent, so each group of options is
    // given a frame of its own; moved into a common frame, they would cancel each other's choice.
    m_second[0] = new QRadioButton(msg(3245), secondFrame);
    m_second[1] = new QRadioButton(msg(3244), secondFrame);
    secondGrid->addWidget(m_second[0], 5, 0);
    secondGrid->addWidget(m_second[1], 5, 1);

    auto *kindFrame = new QGroupBox(msg(2230), this);
    auto *kindLayout = new QHBoxLayout(kindFrame);
    m_kind[0] = new QRadioButton(msg(814), kindFrame);
    m_kind[1] = new QRadioButton(msg(815), kindFrame);
    kindLayout->addWidget(m_kind[0]);
    kindLayout->addWidget(m_kind[1]);

    auto *makerFrame = new QGroupBox(msg(5507), this);
    auto *makerGrid = new QGridLayout(makerFrame);
    m_serverListLabel = new QLabel(msg(1486), makerFrame);
    m_serverList = new QComboBox(makerFrame);
    m_serverList->setObjectName(QStringLiteral("Combo1"));
    m_serverListLabel->setBuddy(m_serverList);
    m_transfer[0] = new QRadioButton(msg(6622), makerFrame);
    m_transfer[1] = new QRadioButton(msg(6623), makerFrame);
    auto *note1 = new QLabel(msg(516), makerFrame);
    auto *note2 = new QLabel(msg(4264), makerFrame);
    note1->setWordWrap(true);
    note2->setWordWrap(true);
    makerGrid->addWidget(m_serverListLabel, 0, 0);
    makerGrid->addWidget(m_serverList, 0, 1);
    makerGrid->addWidget(m_transfer[0], 1, 0);
    makerGrid->addWidget(m_transfer[1], 1, 1);
    makerGrid->addWidget(note1, 2, 0, 1, 2);
    makerGrid->addWidget(note2, 3, 0, 1, 2);

    auto *proxyFrame = new QGroupBox(msg(5509), this);
    auto *proxyGrid = new QGridLayout(proxyFrame);
    m_proxyHeading = new QLabel(msg(6462), proxyFrame);
    proxyGrid->addWidget(m_proxyHeading, 0, 0, 1, 2);
    const std::array<int, 5> proxyCaptions{5266, 6613, 4535, 5116, 6030};
    for (int i = 0; i < 5; ++i) {
        m_proxy[size_t(i)] = new QRadioButton(msg(proxyCaptions[size_t(i)]), proxyFrame);
        m_proxy[size_t(i)]->setObjectName(QStringLiteral("Proxy%1").arg(i));
        proxyGrid->addWidget(m_proxy[size_t(i)], 1 + i, 0, 1, 2);
    }
    const std::array<int, 4> proxyLabels{869, 5341, 4972, 4818};
    const std::array<const char *, 4> proxyNames{"txtProxyHost", "txtProxyPort", "txtProxyUsername",
                                                 "txtProxyPassword"};
    for (int i = 0; i < 4; ++i) {
        m_proxyLabel[size_t(i)] = new QLabel(msg(proxyLabels[size_t(i)]), proxyFrame);
        m_proxyBox[size_t(i)] = new QLineEdit(proxyFrame);
        m_proxyBox[size_t(i)]->setObjectName(QLatin1String(proxyNames[size_t(i)]));
        m_proxyBox[size_t(i)]->setMaxLength(255);
        m_proxyLabel[size_t(i)]->setBuddy(m_proxyBox[size_t(i)]);
        // Row 0 holds the heading and rows 1 to 5 the options, so the four boxes take rows 6 to 9
        // and the note row 10.
        proxyGrid->addWidget(m_proxyLabel[size_t(i)], 6 + i, 0);
        proxyGrid->addWidget(m_proxyBox[size_t(i)], 6 + i, 1);
    }
    m_httpNote = new QLabel(msg(4545), proxyFrame);
    m_httpNote->setObjectName(QStringLiteral("Label18"));
    m_httpNote->setWordWrap(true);
    proxyGrid->addWidget(m_httpNote, 10, 0, 1, 2);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(mainFrame);
    left->addWidget(secondFrame);
    auto *right = new QVBoxLayout;
    right->addWidget(kindFrame);
    right->addWidget(makerFrame);
    right->addWidget(proxyFrame);
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(395), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectionSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectionSettingsDialog::reject);

    m_kind[0]->setObjectName(QStringLiteral("Option1_0"));
    m_kind[1]->setObjectName(QStringLiteral("Option1_1"));
    m_second[0]->setObjectName(QStringLiteral("Option2_0"));
    m_second[1]->setObjectName(QStringLiteral("Option2_1"));
    m_transfer[0]->setObjectName(QStringLiteral("Option4_0"));
    m_transfer[1]->setObjectName(QStringLiteral("Option4_1"));
    // The defaults of the design: each first option selected, the server boxes disabled.
    m_kind[0]->setChecked(true);
    m_second[0]->setChecked(true);
    m_transfer[0]->setChecked(true);
    m_proxy[0]->setChecked(true);
    for (int box = 1; box <= 10; ++box)
        enableBox(box, false);

    // Selecting an option that was not selected, and changing the server
    // list's index, run the reaction, whoever does it.
    for (int i = 0; i < 2; ++i) {
        // A change in the pair signals twice, off for one button and on for the other; testing for
        // on runs the reaction once.
        connect(m_kind[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                onServerKindChosen(i == 0);
        });
        connect(m_second[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                onSecondServerChosen(i == 1);
        });
        connect(m_transfer[size_t(i)], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                onTransferChosen();
        });
    }
    for (int i = 0; i < 5; ++i)
        connect(m_proxy[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                onProxyChosen(i);
        });
    connect(m_serverList, &QComboBox::currentIndexChanged, this, [this] { applyServerChoice(); });
    // The activated signal also comes when the user picks the entry that is already current, which
    // changes no index. Picking a different entry runs the reaction twice, with the same outcome.
    connect(m_serverList, &QComboBox::activated, this, [this] { applyServerChoice(); });
    load();
}

void ConnectionSettingsDialog::setBox(int box, const QString &text, bool enabled)
{
    m_text[size_t(box)]->setText(text);
    enableBox(box, enabled);
}

// Without a stored second server this copies box 1, so callers must fill the main host first. It
// sets boxes only and leaves the pair of option buttons as it is.
void ConnectionSettingsDialog::showSecondServer(bool stored)
{
    const DownloadServer &second = Settings.downloadServers[1];
    if (stored) {
        setBox(6, second.host, true);
        setBox(7, second.user, true);
        setBox(8, second.password, true);
        setBox(9, second.port, true);
        setBox(10, second.folder, true);
        return;
    }
    // No second server: a copy of the main host and the placeholders, disabled.
    setBox(6, m_text[1]->text(), false);
    setBox(7, stars16(), false);
    setBox(8, stars16(), false);
    setBox(9, QStringLiteral("**"), false);
    setBox(10, QStringLiteral("/data"), false);
}

void ConnectionSettingsDialog::enableBox(int box, bool enabled)
{
    m_text[size_t(box)]->setEnabled(enabled);
    m_label[size_t(box)]->setEnabled(enabled);
}

void ConnectionSettingsDialog::enableProxyBoxes(bool enabled)
{
    for (size_t i = 0; i < 4; ++i) {
        m_proxyBox[i]->setEnabled(enabled);
        m_proxyLabel[i]->setEnabled(enabled);
    }
}

void ConnectionSettingsDialog::enableProxyOptions(bool enabled)
{
    // Disabling leaves the selection in place, so accept() still stores the proxy mode that is
    // selected.
    for (QRadioButton *option : m_proxy)
        option->setEnabled(enabled);
    m_proxyHeading->setEnabled(enabled);
}

bool ConnectionSettingsDialog::ftpChosen() const
{
    return m_transfer[0]->isChecked();
}

bool ConnectionSettingsDialog::ownServerChosen() const
{
    return m_kind[1]->isChecked();
}

bool ConnectionSettingsDialog::secondServerChosen() const
{
    return m_second[1]->isChecked();
}

int ConnectionSettingsDialog::proxyOption() const
{
    // The result is an index into kProxyModes and m_proxy; it is 0 if no button is selected.
    for (int i = 0; i < 5; ++i)
        if (m_proxy[size_t(i)]->isChecked())
            return i;
    return 0;
}

// The order of the steps matters: selecting a button that was not selected runs its reaction at
// once, on whatever the boxes hold by then, and later steps overwrite parts of the result.
void ConnectionSettingsDialog::load()
{
    const MakerServers &makers = makerServers();
    const DownloadServer &main = Settings.downloadServers[0];
    const DownloadServer &second = Settings.downloadServers[1];
    // 1. Placeholders.
    m_text[1]->setText(makers.server2Name);
    m_text[6]->setText(makers.server2Name);
    for (int box : {2, 3, 5, 7, 8, 10})
        m_text[size_t(box)]->setText(stars16());
    m_text[4]->setText(QStringLiteral("**"));
    m_text[9]->setText(QStringLiteral("**"));
    // While this is false adjustFolderBoxes() does nothing, so reactions set off during loading do
    // not rewrite folders through it.
    m_loaded = false;
    // 2. The server list.
    m_serverList->blockSignals(true);
    // Adding entries to an empty list selects the first one, which would run applyServerChoice()
    // too early; hence the blocked signals. The order of the entries is fixed: 0 and 1 are the
    // maker's servers, 2 is the user-defined one.
    m_serverList->addItems({makers.server1Name, makers.server2Name, msg(7762)});
    // A maker server without a name is not offered: its entry keeps its place
    // (the choice is stored by position) but cannot be seen or chosen.
    const QString makerNames[] = {makers.server1Name, makers.server2Name};
    for (int entry = 0; entry < 2; ++entry)
        if (makerNames[entry].trimmed().isEmpty()) {
            if (auto *model = qobject_cast<QStandardItemModel *>(m_serverList->model()))
                model->item(entry)->setEnabled(false);
            if (auto *view = qobject_cast<QListView *>(m_serverList->view()))
                view->setRowHidden(entry, true);
        }
    // No entry chosen until step 8, whose choice then runs its reaction.
    m_serverList->setCurrentIndex(-1);
    m_serverList->blockSignals(false);
    // 3.
    m_secondServerConfigured = !second.host.isEmpty() && !isMakerName(second.host);
    // 5. The proxy.
    m_proxyBox[0]->setText(Settings.ProxyHost.trimmed());
    m_proxyBox[1]->setText(Settings.ProxyPort.trimmed());
    m_proxyBox[2]->setText(Settings.ProxyUser.trimmed());
    m_proxyBox[3]->setText(Settings.ProxyPassword.trimmed());
    // A stored mode that matches none of the five words falls back to option 0, no proxy.
    int storedProxy = 0;
    for (int i = 0; i < 5; ++i)
        if (Settings.ProxyMode == QLatin1String(kProxyModes[size_t(i)]))
            storedProxy = i;
    // Option 0 is already selected by the constructor, so choosing it here runs no reaction; the
    // code below sets the proxy boxes for that case.
    m_proxy[size_t(storedProxy)]->setChecked(true);
    // 6. The main server.
    const bool ownServer = !isMakerName(main.host) && !isUserDefined(main.host);
    // The stored host decides between three cases: a maker's name belongs to list entry 0 or 1,
    // the prefix marks entry 2, and anything else is the user's own server, chosen by the second
    // button of the server kind.
    if (ownServer) {
        setBox(1, main.host, true);
        setBox(2, main.user, true);
        setBox(3, main.password, true);
        setBox(4, main.port, true);
        setBox(5, main.folder, true);
        // This runs onServerKindChosen(false), which fills boxes 1 to 5 once more: a stored port
        // "**" turns into "21", and a user or password of sixteen stars into an empty box.
        m_kind[1]->setChecked(true);
        enableProxyBoxes(false);
        enableProxyOptions(false);
        m_serverList->setEnabled(false);
        m_serverListLabel->setEnabled(false);
    } else {
        const bool userDefined = isUserDefined(main.host);
        // The box shows the host without its prefix; accept() adds it again for entry 2.
        m_text[1]->setText(hostOf(main.host));
        // A real account is shown only for a user-defined server over FTP; the other cases show
        // placeholders.
        if (!userDefined || Settings.httpTransferMode) {
            m_text[2]->setText(stars16());
            m_text[3]->setText(stars16());
            m_text[4]->setText(QStringLiteral("**"));
        } else {
            m_text[2]->setText(main.user);
            m_text[3]->setText(main.password);
            m_text[4]->setText(main.port);
        }
        m_text[5]->setText(main.folder);
        // A maker's server has a fixed folder for each kind of transfer, so the stored folder is
        // replaced.
        if (!userDefined) {
            const QString folder = Settings.httpTransferMode ? QStringLiteral("/httpdata") : QStringLiteral("/data");
            m_text[5]->setText(folder);
            m_text[10]->setText(folder);
        }
        for (int box = 1; box <= 5; ++box)
            enableBox(box, false);
        enableProxyOptions(true);
        enableProxyBoxes(proxyOption() != 0);
        m_serverList->setEnabled(true);
        m_serverListLabel->setEnabled(true);
        showSecondServer(m_secondServerConfigured);
        // Selecting the second button runs onSecondServerChosen(true). The first one is already
        // selected, so for it showSecondServer() above has to do the whole work.
        m_second[m_secondServerConfigured ? 1 : 0]->setChecked(true);
    }
    // 7. The transfer.
    m_transfer[Settings.httpTransferMode ? 1 : 0]->setChecked(true);
    // 8. The server list's entry.
    if (Settings.serverUserDefinedChoice)
        Settings.serverSecondChoice = false;
    // Unless the user's own server is chosen, the index is still -1 here, so any entry counts as a
    // change and runs applyServerChoice(). The user-defined choice wins over the second maker
    // server.
    m_serverList->setCurrentIndex(Settings.serverUserDefinedChoice ? 2 : Settings.serverSecondChoice ? 1 : 0);
    // 9.
    m_initialServerText = m_serverList->currentText();
    // The starting transfer and list text are kept so that accept() notices a change in either
    // even when the server boxes match what is stored. Setting m_loaded last lets
    // adjustFolderBoxes() act on later choices only.
    m_initialFtp = ftpChosen();
    m_loaded = true;
}

void ConnectionSettingsDialog::adjustFolderBoxes()
{
    if (!m_loaded)
        return;
    for (int box : {5, 10}) {
        const QString text = m_text[size_t(box)]->text();
        // Only the part after the last slash is replaced, whatever it says: for HTTP,
        // "/files/data" becomes "/files/httpdata", and "data", having no slash, becomes
        // "/httpdata".
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        const QString head = slash >= 0 ? text.left(slash) : QString();
        m_text[size_t(box)]->setText(head + (ftpChosen() ? QStringLiteral("/data") : QStringLiteral("/httpdata")));
    }
}

void ConnectionSettingsDialog::onProxyChosen(int option)
{
    // The proxy boxes stay off for the user's own server, whichever proxy option is selected.
    enableProxyBoxes(option != 0 && !ownServerChosen());
}

// Settles which boxes can be edited for the current mix of transfer, server kind and second
// server. Callers may enable boxes freely beforehand, but have to call this last, or accounts
// would stay open under HTTP.
void ConnectionSettingsDialog::onTransferChosen()
{
    const bool http = !ftpChosen();
    if (http || ownServerChosen()) {
        enableProxyOptions(false);
        enableProxyBoxes(false);
    } else {
        enableProxyOptions(true);
        enableProxyBoxes(true);
    }
    m_httpNote->setEnabled(http);
    // The folder of the user's own server is the user's text and is not rewritten when the
    // transfer changes.
    if (!ownServerChosen())
        adjustFolderBoxes();
    // Three boxes from first on are the user, password and port: 2 to 4 or 7 to 9. Host and folder
    // are left to the callers.
    const auto enableAccounts = [this](int first, bool enabled) {
        for (int box = first; box < first + 3; ++box)
            enableBox(box, enabled);
    };
    // HTTP closes both accounts. Under FTP, the own server opens the main account and a chosen
    // second server the other one; with neither, the boxes keep the state the caller gave them.
    if (http) {
        enableAccounts(2, false);
        enableAccounts(7, false);
    } else if (ownServerChosen()) {
        enableAccounts(2, true);
        enableAccounts(7, false);
    } else if (secondServerChosen()) {
        enableAccounts(2, false);
        enableAccounts(7, true);
    }
    // This has to follow the branches above, because a chosen second server has just closed the
    // main account, which entry 2 needs open under FTP.
    if (m_serverList->currentIndex() == 2 && !http)
        enableAccounts(2, true);
}

void ConnectionSettingsDialog::onServerKindChosen(bool makerServers)
{
    const DownloadServer &main = Settings.downloadServers[0];
    if (makerServers) {
        m_second[0]->setEnabled(true);
        m_second[1]->setEnabled(true);
        // Box 1 is filled before showSecondServer(), which may copy it into box 6.
        m_text[1]->setText(m_serverList->currentText());
        m_text[2]->setText(stars16());
        m_text[3]->setText(stars16());
        m_text[4]->setText(QStringLiteral("**"));
        adjustFolderBoxes();
        showSecondServer(m_secondServerConfigured);
        for (int box = 1; box <= 5; ++box)
            enableBox(box, false);
        // The first button already counts as selected here, so if the index changes,
        // applyServerChoice() does its full work and puts the entry's name into box 1.
        m_serverList->setCurrentIndex(0);
        m_serverList->setEnabled(true);
        m_serverListLabel->setEnabled(true);
    } else {
        // The own server already counts as chosen, so applyServerChoice() returns at once and only
        // the index moves. Leaving entry 2 matters: accept() would otherwise store the host with
        // the user-defined prefix.
        m_serverList->setCurrentIndex(0);
        m_second[0]->setEnabled(false);
        m_second[1]->setEnabled(false);
        setBox(1, hostOf(main.host), true);
        // Stored placeholders are not offered as a real account: sixteen stars become an empty
        // box, and the port "**" becomes 21, the standard FTP port.
        setBox(2, main.user == stars16() ? QString() : main.user, true);
        setBox(3, main.password == stars16() ? QString() : main.password, true);
        setBox(4, main.port == QLatin1String("**") ? QStringLiteral("21") : main.port, true);
        setBox(5, main.folder, true);
        enableProxyBoxes(false);
        enableProxyOptions(false);
        showSecondServer(false);
        m_serverList->setEnabled(false);
        m_serverListLabel->setEnabled(false);
    }
    onTransferChosen();
    // The second server's buttons did not change, so no signal comes from them; their reaction is
    // called here to match the new server kind.
    onSecondServerChosen(secondServerChosen());
}

void ConnectionSettingsDialog::onSecondServerChosen(bool used)
{
    const DownloadServer &second = Settings.downloadServers[1];
    // Remembered so that a later return to the maker's servers shows the second server the same
    // way.
    m_secondServerConfigured = used;
    if (used) {
        const MakerServers &makers = makerServers();
        const bool makerName = !second.host.isEmpty()
                               && (second.host == makers.server1Name || second.host == makers.server2Name);
        // A maker's name is no second server of the user's own, so the box starts empty.
        setBox(6, makerName ? QString() : second.host, true);
        setBox(7, second.user == stars16() ? QString() : second.user, true);
        setBox(8, second.password == stars16() ? QString() : second.password, true);
        setBox(9, second.port == QLatin1String("**") ? QStringLiteral("21") : second.port, true);
        setBox(10, second.folder, true);
    } else {
        showSecondServer(false);
    }
    // The boxes enabled above must pass the transfer's rules again: under HTTP, boxes 7 to 9 are
    // closed here.
    onTransferChosen();
}

void ConnectionSettingsDialog::applyServerChoice()
{
    if (ownServerChosen())
        return;
    const int entry = m_serverList->currentIndex();
    if (entry == 0 || entry == 1) {
        m_text[1]->setText(m_serverList->currentText());
        // While no second server is used, box 6 mirrors the main host.
        if (!secondServerChosen())
            m_text[6]->setText(m_text[1]->text());
    } else if (entry == 2 && !secondServerChosen()) {
        m_text[6]->clear();
    }
    // Only entry 2 opens all five main boxes; onTransferChosen() below closes the account part
    // again under HTTP. An index of -1 leaves them all closed.
    for (int box = 1; box <= 5; ++box)
        enableBox(box, entry == 2);
    if (entry == 0 || entry == 1) {
        const QString folder = ftpChosen() ? QStringLiteral("/data") : QStringLiteral("/httpdata");
        m_text[5]->setText(folder);
        m_text[10]->setText(folder);
    }
    onTransferChosen();
}

void ConnectionSettingsDialog::accept()
{
    bool changed = false;
    const auto store = [&changed](DownloadServer &server, const std::array<QLineEdit *, 11> &text, int first,
                                  const QString &host) {
        // Sixteen stars in a user or password box keep the stored value.
        const auto account = [](const QString &typed, const QString &stored) {
            return typed == stars16() ? stored : typed;
        };
        // "**" (the box of a server whose port is not typed) keeps a stored port.
        const auto port = [](const QString &typed, const QString &stored) {
            return typed == QLatin1String("**") && isWholeNumber(stored) ? stored : typed;
        };
        const QString values[5] = {text[size_t(first)]->text(), account(text[size_t(first + 1)]->text(), server.user),
                                   account(text[size_t(first + 2)]->text(), server.password),
                                   port(text[size_t(first + 3)]->text(), server.port), text[size_t(first + 4)]->text()};
        if (values[0] == server.host && values[1] == server.user && values[2] == server.password
            && values[3] == server.port && values[4] == server.folder)
            return;
        server.host = host;
        server.user = values[1];
        server.password = values[2];
        // With "**" in the box, a stored port 2121 is kept, while an empty stored port leaves
        // "**", which is no number and becomes "21".
        server.port = isWholeNumber(values[3]) ? values[3] : QStringLiteral("21");
        server.folder = values[4];
        changed = true;
    };
    const int entry = m_serverList->currentIndex();
    // For entry 2, "myhost" is stored as "USERDEFINED:myhost", the form by which load() finds the
    // case again.
    store(Settings.downloadServers[0], m_text, 1, entry == 2 ? kUserDefined + m_text[1]->text() : m_text[1]->text());
    // An empty host is what tells load() that no second server is configured.
    store(Settings.downloadServers[1], m_text, 6, m_second[0]->isChecked() ? QString() : m_text[6]->text());
    if (m_serverList->currentText().trimmed().toUpper() != m_initialServerText.trimmed().toUpper()
        || ftpChosen() != m_initialFtp)
        changed = true;
    // At most one of the two flags is set; entry 0 leaves both false.
    Settings.serverUserDefinedChoice = entry == 2;
    Settings.serverSecondChoice = entry == 1;
    Settings.httpTransferMode = m_transfer[1]->isChecked();
    QString *const proxySettings[4] = {&Settings.ProxyHost, &Settings.ProxyPort, &Settings.ProxyUser,
                                       &Settings.ProxyPassword};
    for (size_t i = 0; i < 4; ++i) {
        const QString text = m_proxyBox[i]->text().trimmed();
        if (text != *proxySettings[i])
            changed = true;
        *proxySettings[i] = text;
    }
    // The word is stored even when the proxy options are greyed out, so the choice survives a time
    // with HTTP or an own server.
    const QString mode = QLatin1String(kProxyModes[size_t(proxyOption())]);
    if (mode != Settings.ProxyMode)
        changed = true;
    Settings.ProxyMode = mode;
    // Settings already holds the new values in memory; the file is written only when something was
    // found to differ.
    if (changed)
        WriteSettingsFile();
    m_changed = changed;
    // The answer is empty in one case only: the caller is DownloadProgram and something changed.
    m_answer = changed && m_caller == Caller::DownloadProgram ? QString() : QStringLiteral("OK");
    QDialog::accept();
}

bool showConnectionSettings(ConnectionSettingsDialog::Caller caller, QWidget *parent)
{
    ConnectionSettingsDialog dialog(caller, parent);
    // False stands both for a cancelled dialog and for OK without a change, so callers cannot tell
    // the two apart from this result.
    return dialog.exec() == QDialog::Accepted && dialog.changed();
}

} // namespace kz
