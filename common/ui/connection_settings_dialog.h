#pragma once
// The connection settings of the price database download: the kind of server
// (the maker's or an own one on the network), the maker server or a
// user-defined one, FTP or HTTP, the account and folder of the main server, an
// optional second server and the FTP proxy. It edits the download lines of the
// shared settings file and rewrites the file on OK when anything changed. The
// download program, the main program and the toolbox show the same dialog;
// they differ only in what OK answers.

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace kz {

class ConnectionSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Caller { DownloadProgram, OtherProgram };

    explicit ConnectionSettingsDialog(Caller caller, QWidget *parent = nullptr);

    // After OK: whether a setting changed (the file was then rewritten).
    bool changed() const { return m_changed; }
    // What OK answered: "OK", or empty when the download program's settings
    // changed (the caller then reconnects).
    QString answer() const { return m_answer; }

    // OK: stores the boxes, rewrites the settings file when anything changed.
    void accept() override;

    // The proxy keywords by option.
    static const std::array<const char *, 5> kProxyModes;

private:
    void load();
    void setBox(int box, const QString &text, bool enabled);
    void enableBox(int box, bool enabled);
    // The second server's boxes: its stored values, enabled, or the placeholders, disabled.
    void showSecondServer(bool stored);
    void enableProxyBoxes(bool enabled);
    void enableProxyOptions(bool enabled);
    void adjustFolderBoxes();
    void onTransferChosen();
    void onServerKindChosen(bool makerServers);
    void onSecondServerChosen(bool used);
    void onProxyChosen(int option);
    void applyServerChoice();

    bool ftpChosen() const;
    bool ownServerChosen() const;
    bool secondServerChosen() const;
    int proxyOption() const;

    Caller m_caller;
    std::array<QLineEdit *, 11> m_text{};  // 1 to 10
    std::array<QLabel *, 11> m_label{};
    QComboBox *m_serverList = nullptr;
    QLabel *m_serverListLabel = nullptr;
    std::array<QRadioButton *, 2> m_kind{};     // maker servers, own server
    std::array<QRadioButton *, 2> m_second{};   // none, second server
    std::array<QRadioButton *, 2> m_transfer{}; // FTP, HTTP
    std::array<QRadioButton *, 5> m_proxy{};
    std::array<QLineEdit *, 4> m_proxyBox{};    // host, port, user, password
    std::array<QLabel *, 4> m_proxyLabel{};
    QLabel *m_proxyHeading = nullptr;
    QLabel *m_httpNote = nullptr;
    bool m_secondServerConfigured = false;
    bool m_loaded = false;
    QString m_initialServerText;
    bool m_initialFtp = true;
    bool m_changed = false;
    QString m_answer;
};

// Shows the dialog modally for `caller`; true when the settings changed.
bool showConnectionSettings(ConnectionSettingsDialog::Caller caller, QWidget *parent = nullptr);

} // namespace kz
