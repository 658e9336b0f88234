// The contractor's stories of KZWeb through its real windows, against
// servers on 127.0.0.1 started by the test (pyftpdlib, "python3 -m
// http.server"): he sets his server in the connection settings, the window
// connects and shows the catalogue beside his local bases, he chooses the
// newer base, accepts the disclaimer where the server asks for it, downloads
// it and reads the report; the new dated base holds the server's prices and
// his own supply kinds, the older one stays.

#include "download/window/download_window.h"

#include "common/databases/price_databases.h"
#include "common/download_servers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/zip/archive.h"
#include "tests/support/language_file.h"
#include "tests/support/local_ftp_server.h"
#include "tests/support/page_text_writer.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kz::download {
namespace {

// One row for makeBase, filled by position. The price comes before the supply kind here, so {"R1",
// "Tube cuivre 12", 8.0, 4} means price 8 and supply kind 4; a list that stops at the price leaves
// the supply kind at 0.
struct Article
{
    QString reference;
    QString description;
    double price = 0;
    int supplyKind = 0;
};

// An article database with its header and articles.
void makeBase(const QString &path, const QList<Article> &articles, double dataDate)
{
    bool failed = false;
    ArticleDatabaseKind kind;
    kind.withHeader = true;
    const QFileInfo info(path);
    // The creation takes the folder, with its trailing slash, and the file name as two arguments,
    // so the path is split first.
    CreateArticleDatabase(info.absolutePath() + QLatin1Char('/'), info.fileName(), failed, true, kind, true);
    // ASSERT leaves only this helper, not the test that called it; the test goes on with the
    // failure recorded.
    ASSERT_FALSE(failed) << path.toStdString();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::Recordset header = database.openTable(QStringLiteral("Header"));
    header.addNew();
    header.setValue(u"DataDate", dataDate);
    header.update();
    db::Recordset table = database.openTable(QStringLiteral("Articles"));
    for (const Article &a : articles) {
        table.addNew();
        table.setValue(u"Reference", a.reference);
        table.setValue(u"Description", a.description);
        table.setValue(u"HardPrice", a.price);
        table.setValue(u"SupplyKind", a.supplyKind);
        table.setValue(u"Currencies", QStringLiteral("EUR"));
        table.update();
    }
    database.close();
}

// Reference: description, price, supply kind.
std::map<QString, QString> articlesOf(const QString &path)
{
    // Each article becomes one string such as "Tube cuivre 12 mm|9.5|4", so a single comparison
    // checks all three values and a failure prints them together.
    std::map<QString, QString> rows;
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::Recordset table = database.openTable(QStringLiteral("Articles"));
    for (table.moveFirst(); !table.eof(); table.moveNext())
        rows[table.value(u"Reference").toString()] = table.value(u"Description").toString() + QLatin1Char('|')
                                                     + table.value(u"HardPrice").toString() + QLatin1Char('|')
                                                     + table.value(u"SupplyKind").toString();
    database.close();
    return rows;
}

// A discount file with his tables and rates: code, supplier name, dated
// name; code, family, current rate.
void writeDiscounts(const QString &path, const QList<QStringList> &tables, const QList<QPair<QStringList, double>> &rates)
{
    // The file is created with its tables first, then filled. Each entry of tables must hold three
    // texts and each rate key two, as they are read by index.
    CreateDiscountDatabase(path);
    db::Workspace workspace;
    db::Database file = workspace.openDatabase(path);
    for (const QStringList &t : tables)
        file.execute(QStringLiteral("INSERT INTO Header (SupplierCode, SupplierName, DatabaseName) VALUES (?, ?, ?)"),
                     {t[0], t[1], t[2]});
    for (const auto &[key, rate] : rates)
        file.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, CurrentMonth) VALUES (?, ?, ?)"),
                     {key[0], key[1], rate});
    file.close();
}

// code/family -> current rate.
std::map<QString, double> discountsOf(const QString &path)
{
    // One entry for each pair of code and family, for example "ACME/TUB" -> 30. If a file held a
    // pair twice, the row read last would win.
    std::map<QString, double> rates;
    db::Workspace workspace;
    db::Database file = workspace.openDatabase(path, {false, true, {}});
    file.readRows(QStringLiteral("SELECT code_fab, fampr, CurrentMonth FROM remises"), {},
                  [&rates](const db::RowValues &row) {
                      rates[row.value(0).toString() + QLatin1Char('/') + row.value(1).toString()] = row.value(2).toDouble();
                  });
    file.close();
    return rates;
}

// Sets up a whole small installation for each test: ten base folders, fresh settings, scripted
// prompts and a folder for a local server to serve. A test then starts its server, fills in
// Settings if its story needs it, and only then creates the window, which connects with what it
// finds.
class DownloadStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        SystemPath = m_folders.system();
        // Eleven entries, so that the folder numbers 1 to 10 index the list directly; entry 0
        // stays empty.
        PathTable = QStringList(11);
        for (int i = 1; i <= 10; ++i) {
            PathTable[i] = m_folders.data() + QStringLiteral("bases%1/").arg(i);
            QDir().mkpath(PathTable[i]);
        }
        // Not the folder the downloads go to: the stories expect those in folder 9 or 10,
        // depending on the kind of server.
        PathIndex = 1;
        CurrentUser = QStringLiteral("artisan");
        // Settings outlives a test, so servers or a proxy left by the previous story would
        // otherwise be used in this one.
        Settings = SharedSettings{};
        // Starts every story without a maker's server; useTheMakersPageServer puts one in where it
        // is wanted.
        setMakerServersForTests({});
        // The former prompts are kept because m_prompts ends with the fixture and must not stay
        // installed after it.
        m_previous = setPrompts(&m_prompts);
        // Names an existing folder for pictures of the windows. Without the variable the string is
        // empty and no picture is taken.
        m_shots = qEnvironmentVariable("KZ_STORY_SHOTS");
        // The server's folder: the catalogue and one archive.
        m_served = m_folders.data() + QStringLiteral("served/");
        // The served folder has two trees with the same layout: data for the FTP stories, httpdata
        // for the page server, whose files are text pages.
        QDir().mkpath(m_served + QStringLiteral("data/tarifs"));
        QDir().mkpath(m_served + QStringLiteral("httpdata/tarifs"));
        const QString serverBase = m_folders.temp() + QStringLiteral("Tarif.kzb");
        // Newer than the local base by its data date, 46100 against 46000. R1 has a new price, R3
        // is new, and R2 is absent, so it has to disappear from the installed base.
        makeBase(serverBase, {{"R1", "Tube cuivre 12 mm", 9.5}, {"R3", "Coude laiton", 2.25}}, 46100);
        m_archive = m_served + QStringLiteral("data/tarifs/tarif.zip");
        ASSERT_EQ(zip::addFile(m_archive, serverBase), zip::WriteResult::Ok);
        // From here on only the archive holds the server's base. Its member has the undated name
        // Tarif.kzb, so the dated name of the installed file has to come from the catalogue.
        QFile::remove(serverBase);
        // One base a line: file name, archive, folder, group. Only the first row should be listed
        // at the start: the second names a file above the target folder and must be skipped, the
        // third belongs to another group than the one shown.
        m_catalogue = "Tarif [0326].KZB;tarif.zip;/tarifs;Plomberie;\r\n"
                      "../x.kzb;x.zip;/tarifs;Plomberie;\r\n"
                      "Peinture [0126].KZB;peinture.zip;/tarifs;Peinture;\r\n";
        write(m_served + QStringLiteral("data/browser.bin"), m_catalogue);
    }
    void TearDown() override
    {
        // The window goes first, while the prompts it may still use are in place. Deleting a null
        // pointer does nothing, so a story that was skipped before it created a window ends here
        // as well.
        delete m_window;
        // Lets events still queued after the deletion run before the former prompts come back.
        QCoreApplication::processEvents();
        setPrompts(m_previous);
        setMakerServersForTests({});
    }
    // The file is flushed and closed when the function returns, so a server can send it at once.
    // Existing content is replaced.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives empty bytes for a file that cannot be opened. Two missing files would therefore
    // compare equal, which is why checkInstalled also looks at the list of files.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The maker's page server on `port`, as this machine's maker server, in
    // HTTP mode; its catalogue page.
    void useTheMakersPageServer(int port)
    {
        // The page server delivers text, so the catalogue is wrapped as page text inside a small
        // HTML page instead of being sent as browser.bin.
        write(m_served + QStringLiteral("httpdata/browser.htm"),
              "<html><body>" + writePageText(m_catalogue) + "</body></html>");
        MakerServers makers;
        // The port is part of the name, since the test's server takes whichever port it was given.
        makers.server1Name = QStringLiteral("127.0.0.1:%1").arg(port);
        makers.server1FtpName = makers.server1Name;
        makers.server2Name = QStringLiteral("miroir.fabricant.test");
        setMakerServersForTests(makers);
        Settings.httpTransferMode = true;
        // Every slot names the second maker's server, whose .test name resolves nowhere. The
        // catalogue can thus only come from the first server's address.
        for (DownloadServer &slot : Settings.downloadServers)
            slot = {makers.server2Name, QString(16, QLatin1Char('*')), QString(16, QLatin1Char('*')), QStringLiteral("**"),
                    QStringLiteral("/httpdata")};
    }
    // His local base of February, with his own supply kind on R1.
    QString localBase(int folder)
    {
        // The tag [0226] makes it a version of the same base as the catalogue's [0326], one month
        // older. Supply kind 4 on R1 is the value that must survive the update; R2 is there to be
        // dropped.
        const QString path = PathTable[folder] + QStringLiteral("Tarif [0226].kzb");
        makeBase(path, {{"R1", "Tube cuivre 12", 8.0, 4}, {"R2", "Article retiré", 1.0, 0}}, 46000);
        return path;
    }
    // When the modal dialog `name` shows, `act` is run on it.
    void onDialog(const QString &name, std::function<void(QDialog *)> act)
    {
        // A modal dialog keeps control until it is closed, so the test cannot act on it after the
        // click that opens it. This timer goes on firing inside the dialog's own event loop. Call
        // this before the step that opens the dialog.
        auto *timer = new QTimer;
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act] {
            // Polls every 50 ms and ignores any other modal window, so two handlers for different
            // dialogs can wait side by side.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != name || !dialog->isVisible())
                return;
            // Stopped before act runs, because act may process events and the timer would then run
            // it a second time. deleteLater is used since the timer is still sending the signal
            // being handled here.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }
    void shot(const QString &name)
    {
        if (!m_shots.isEmpty() && m_window)
            m_window->grab().save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Finds the widget by its object name and gives null for an unknown one; the callers use the
    // result unchecked.
    QTreeWidget *list(const char *name) const { return m_window->findChild<QTreeWidget *>(QLatin1String(name)); }
    QPushButton *command(int index) const
    {
        // The stories use number 0 to move the chosen catalogue row into the selection, 3 to
        // download and 8 for the discounts.
        return m_window->findChild<QPushButton *>(QStringLiteral("Command1_%1").arg(index));
    }
    QString log() const { return m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))->toPlainText(); }
    // Joins the first two columns of each row, the name without its tag and the month, as in
    // "Tarif.kzb" followed by the month's name and 2026.
    static QStringList texts(QTreeWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
        return rows;
    }
    // Rows alone are not enough: the stories go on to click the add button, and a click on a
    // disabled button is lost.
    bool catalogueShown() const
    {
        return list("ListView2")->topLevelItemCount() > 0 && command(0)->isEnabled();
    }
    // Chooses the March base, downloads it and reads the report; its lines.
    QStringList downloadTheNewerBase(bool disclaimer)
    {
        QTreeWidget *catalogue = list("ListView2");
        // The list shows the name without its dated tag, so the search has none either.
        const QList<QTreeWidgetItem *> found = catalogue->findItems(QStringLiteral("Tarif.kzb"), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        // ASSERT cannot be used in a function that returns a value, hence the check and an early
        // return before found[0] is read.
        if (found.isEmpty())
            return {};
        // The add button is enabled only while the catalogue has the focus, so the focus is set
        // before the row is selected and the button clicked.
        catalogue->setFocus();
        found[0]->setSelected(true);
        QTest::mouseClick(command(0), Qt::LeftButton);
        EXPECT_EQ(texts(list("ListView1")).filter(QStringLiteral("Tarif.kzb")).size(), 2) << "the local one and the chosen one";
        bool disclaimerShown = false;
        // Both dialog handlers are set before the click on the download button, as either dialog
        // may open while that click is still being handled.
        if (disclaimer)
            onDialog(QStringLiteral("Avertissement"), [this, &disclaimerShown](QDialog *dialog) {
                disclaimerShown = true;
                shot(QStringLiteral("disclaimer"));
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
            });
        QStringList report;
        bool reported = false;
        onDialog(QStringLiteral("BasesNT"), [this, &report, &reported](QDialog *dialog) {
            // The lines are copied before the click below closes the dialog.
            auto *lines = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
            for (int i = 0; i < lines->count(); ++i)
                report << lines->item(i)->text();
            shot(QStringLiteral("report"));
            reported = true;
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        });
        QTest::mouseClick(command(3), Qt::LeftButton);
        // The download goes on after the click, so the test keeps events running for up to a
        // minute. The wait also keeps the local variables alive that the handler writes to.
        EXPECT_TRUE(QTest::qWaitFor([&reported] { return reported; }, 60000));
        // Checks both directions: the maker's server must ask for the disclaimer, and his own
        // server must not.
        EXPECT_EQ(disclaimerShown, disclaimer);
        return report;
    }
    // Checks the three promises of an installation: the new base holds the merged articles, the
    // older file is unchanged byte for byte, and the folder contains just these two. Call it
    // before anything else, such as a discount file, is written there.
    void checkInstalled(int folder, const QString &older, const QByteArray &olderBytes)
    {
        const QString installed = PathTable[folder] + QStringLiteral("Tarif [0326].kzb");
        ASSERT_TRUE(QFile::exists(installed));
        const auto rows = articlesOf(installed);
        // R1 and R3. R2 exists only in the older base.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.at(QStringLiteral("R1")), QStringLiteral("Tube cuivre 12 mm|9.5|4")) << "server's price, his supply kind";
        EXPECT_EQ(rows.at(QStringLiteral("R3")), QStringLiteral("Coude laiton|2.25|0"));
        EXPECT_EQ(read(older), olderBytes) << "the older base stays as it was";
        // A working copy or an unpacked archive left behind would show up as a third name.
        EXPECT_EQ(QDir(PathTable[folder]).entryList(QDir::Files, QDir::Name),
                  (QStringList{QStringLiteral("Tarif [0226].kzb"), QStringLiteral("Tarif [0326].kzb")}))
            << "nothing else is left in the folder";
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
    UserPrompts *m_previous = nullptr;
    QString m_shots;
    QString m_served;
    QString m_archive;
    QByteArray m_catalogue;
    // Owned by the fixture. A story that opens a second window deletes the first one itself;
    // TearDown deletes the last.
    DownloadWindow *m_window = nullptr;
};

TEST_F(DownloadStory, AnOwnFtpServerGivesTheNewerBaseBesideTheOlderOne)
{
    LocalFtpServer server(m_served, {{QStringLiteral("artisan"), QStringLiteral("s3cret")}});
    // The FTP server depends on a Python package. Where it cannot start, the story is skipped with
    // the reason and does not fail.
    if (!server.running())
        GTEST_SKIP() << server.whyNotRunning().toStdString();
    // Folder 10 is where a download from the server chosen in this dialog is expected; the stories
    // with a user-defined Internet server or the maker's server use folder 9.
    const QString older = localBase(10);
    const QByteArray olderBytes = read(older);

    // No maker server on this machine: the window asks for the settings, and
    // he types his own server there.
    onDialog(QStringLiteral("GetInternetAddress"), [this, &server](QDialog *dialog) {
        dialog->findChild<QRadioButton *>(QStringLiteral("Option1_1"))->click();
        const auto type = [dialog](const char *box, const QString &text) {
            auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(box));
            // Selects what the box already holds, so that the typed text replaces it and is not
            // added to it.
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        type("Text1", QStringLiteral("127.0.0.1"));
        type("Text2", QStringLiteral("artisan"));
        type("Text3", QStringLiteral("s3cret"));
        type("Text4", QString::number(server.port()));
        type("Text5", QStringLiteral("/data"));
        if (!m_shots.isEmpty())
            dialog->grab().save(m_shots + QStringLiteral("/settings.png"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    });
    // The handler for the settings dialog is already waiting, since the window opens that dialog
    // while it is still connecting.
    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    // The settings were written for the next start.
    EXPECT_TRUE(read(DataPath + QStringLiteral("KZWINV6.INI")).contains("127.0.0.1"));
    EXPECT_EQ(m_window->findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("Plomberie"));
    // Of the three catalogue rows one is left. Its tag [0326] is read as month 03 and year 26,
    // shown as the month's name and 2026.
    EXPECT_EQ(texts(list("ListView2")), QStringList{QStringLiteral("Tarif.kzb ") + MonthNameOfTag(3) + QStringLiteral(" 2026")});
    // Each row carries its BaseRow state as data beside its text, so the test need not judge it by
    // colour or icon.
    EXPECT_EQ(list("ListView1")->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), int(BaseRow::Outdated))
        << "the local base of February is marked older";
    EXPECT_TRUE(log().contains(msg(9414) + QStringLiteral(" ../x.kzb"))) << "the unsafe row is skipped and logged";
    shot(QStringLiteral("catalogue-ftp"));

    // The add button follows the catalogue's focus, a quarter second late.
    m_window->activateWindow();
    // Only an active window can give a widget the focus; without this wait the hasFocus check
    // below could run out of time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    list("ListView2")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return list("ListView2")->hasFocus(); }));
    EXPECT_TRUE(command(0)->isEnabled());
    m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))->setFocus();
    EXPECT_TRUE(command(0)->isEnabled()) << "still enabled for the click that took the focus away";
    // The delay must end on its own. 2000 ms leaves ample room for the quarter second.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !command(0)->isEnabled(); }, 2000));
    list("ListView2")->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([this] { return command(0)->isEnabled(); }, 2000));

    const QStringList report = downloadTheNewerBase(false);
    // One line for the one base, its name followed by message 546. A second line would mean that
    // another base had been downloaded too.
    EXPECT_EQ(report, QStringList{QStringLiteral("Tarif.kzb ") + msg(546)});
    checkInstalled(10, older, olderBytes);
    shot(QStringLiteral("after-ftp"));

    // Started again, the window lists the new base as the local one, no longer older.
    delete m_window;
    // No handler for the settings dialog is set this time, so the catalogue can only appear if the
    // saved settings were read.
    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    // The February file is still in the folder, yet the list has a single row: only the newest
    // version of a base is shown.
    EXPECT_EQ(texts(list("ListView1")), QStringList{QStringLiteral("Tarif.kzb ") + MonthNameOfTag(3) + QStringLiteral(" 2026")});
    EXPECT_EQ(list("ListView1")->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), int(BaseRow::Local));
}

TEST_F(DownloadStory, TheMakersPageServerGivesTheSameBaseAfterTheDisclaimer)
{
    // The pages carry the catalogue and the archive as transport text.
    write(m_served + QStringLiteral("httpdata/tarifs/tarif.htm"), writePageText(read(m_archive)));
    // A page server is required and not skipped, as it needs nothing beyond Python's own modules.
    LocalPageServer server(m_served);
    ASSERT_TRUE(server.running());
    // The port is known only once the server runs, and the window reads these settings when it is
    // created, so the call stands between the two.
    useTheMakersPageServer(server.port());
    const QString older = localBase(9);
    const QByteArray olderBytes = read(older);

    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    EXPECT_TRUE(m_window->windowTitle().endsWith(msg(557)));
    EXPECT_TRUE(log().contains(msg(9414) + QStringLiteral(" ../x.kzb")));
    shot(QStringLiteral("catalogue-http"));
    // The same steps as with his own server, but the disclaimer must be shown and accepted before
    // the download goes on.
    const QStringList report = downloadTheNewerBase(true);
    EXPECT_EQ(report, QStringList{QStringLiteral("Tarif.kzb ") + msg(546)});
    checkInstalled(9, older, olderBytes);
    EXPECT_TRUE(m_prompts.messageTexts().contains(msg(4874))) << "the maker's servers end with where the bases are";

    // He has no discount file yet: the server's page gives him its own.
    const QString serverFile = m_folders.temp() + QStringLiteral("remises.rem");
    // A different kind of base with its own tables: one supplier and one rate, enough to recognise
    // the file once it has arrived.
    writeDiscounts(serverFile, {{"ACME", "Acme", "ACME [0326]"}}, {{{"ACME", "TUB"}, 30.0}});
    const QString archive = m_folders.temp() + QStringLiteral("remises.bin");
    ASSERT_EQ(zip::addFile(archive, serverFile), zip::WriteResult::Ok);
    // The discount page lies beside the catalogue page, not in the tarifs folder with the archives
    // of the bases.
    write(m_served + QStringLiteral("httpdata/remises.htm"), writePageText(read(archive)));
    QTest::mouseClick(command(8), Qt::LeftButton);
    // Waits for the closing message and for the button to come back, as the command still runs
    // after the click; the file is read only then.
    ASSERT_TRUE(QTest::qWaitFor([this] { return log().contains(msg(5123)) && command(8)->isEnabled(); }, 30000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(msg(2849)));
    EXPECT_EQ(discountsOf(PathTable[9] + QStringLiteral("remises.rem")).at(QStringLiteral("ACME/TUB")), 30.0);
    // Remises.old is the copy of a file that gets replaced. There was none before, so none may
    // appear.
    EXPECT_FALSE(QFile::exists(PathTable[9] + QStringLiteral("Remises.old")));
}

// A click on "Télécharger" or "Remises" that the window refuses does
// nothing: no question, no log line, no file, the lists as they were.
TEST_F(DownloadStory, TheDownloadCommandsDoNothingWhereTheyAreRefused)
{
    LocalPageServer server(m_served);
    ASSERT_TRUE(server.running());
    useTheMakersPageServer(server.port());
    localBase(9);
    // A folder whose path holds the refused text, in another case.
    const QString refused = m_folders.data() + QStringLiteral("b/") + msg(1528).toUpper() + QStringLiteral(" 2026/");
    // The folder must exist, since the window is really pointed at it and its file list is
    // compared before and after.
    QDir().mkpath(refused);
    // A copy, not a reference: the loop changes PathTable[9] through the window, and the last case
    // needs the original folder again.
    const QString usual = PathTable[9];

    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    bool disclaimerShown = false;
    // Armed once for all cases. Should the disclaimer open after all, it is noted and dismissed,
    // so the test fails at its end and does not hang in the dialog.
    onDialog(QStringLiteral("Avertissement"), [&disclaimerShown](QDialog *dialog) {
        disclaimerShown = true;
        dialog->reject();
    });

    struct Case
    {
        const char *what;
        // Points at the local strings above, which outlive the loop.
        const QString *folder;
        bool choose; // the newer base moved into the selection first
        int command;
        int message;
    };
    // The order counts. The first case leaves a base chosen; the last one returns to the usual
    // folder and expects "no base chosen", so pointing the window at another folder has to drop
    // the earlier choice.
    const Case cases[] = {
        {"a base into a refused folder", &refused, true, 3, 4039},
        {"the discounts into a refused folder", &refused, false, 8, 4039},
        {"no base chosen", &usual, false, 3, 6905},
    };
    for (const Case &c : cases) {
        // He points the target folder at the case's folder.
        m_prompts.queueFile(*c.folder + QStringLiteral("x.kzb"));
        // The folder button asks for a file and takes the folder it lies in; the queued answer
        // x.kzb need not exist.
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("Label2")), Qt::LeftButton);
        ASSERT_EQ(PathTable[9], *c.folder) << c.what;
        QTreeWidget *catalogue = list("ListView2");
        // Skips the choice when the list already holds both a local row and a chosen one, since
        // the catalogue search below expects to find the base still there.
        if (c.choose && texts(list("ListView1")).filter(QStringLiteral("Tarif.kzb")).size() < 2) {
            const QList<QTreeWidgetItem *> found = catalogue->findItems(QStringLiteral("Tarif.kzb"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << c.what;
            catalogue->setFocus();
            found[0]->setSelected(true);
            QTest::mouseClick(command(0), Qt::LeftButton);
        }
        // The state is recorded after the folder change and the choice, which may alter the log
        // and the lists themselves. Whatever differs later was caused by the refused click alone.
        const QString logBefore = log();
        const QStringList catalogueBefore = texts(catalogue), selectionBefore = texts(list("ListView1"));
        const QStringList filesBefore = QDir(*c.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        const qsizetype shown = m_prompts.messageTexts().size();
        QTest::mouseClick(command(c.command), Qt::LeftButton);
        // Exactly one more message. This has to be an ASSERT, because the next lines read the last
        // entry.
        ASSERT_EQ(m_prompts.messageTexts().size(), shown + 1) << c.what;
        EXPECT_EQ(m_prompts.messageTexts().last(), msg(c.message)) << c.what;
        // A refused folder is reported as critical, a missing choice only as an exclamation.
        EXPECT_EQ(m_prompts.calls().last().message.icon, c.message == 4039 ? MessageIcon::Critical : MessageIcon::Exclamation)
            << c.what;
        EXPECT_EQ(log(), logBefore) << c.what;
        EXPECT_EQ(texts(catalogue), catalogueBefore) << c.what;
        EXPECT_EQ(texts(list("ListView1")), selectionBefore) << c.what;
        // Hidden files are listed too, so a hidden working file would also be noticed.
        EXPECT_EQ(QDir(*c.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), filesBefore) << c.what;
        EXPECT_TRUE(command(c.command)->isEnabled()) << c.what;
        shot(QStringLiteral("refused-%1").arg(c.command));
    }
    EXPECT_FALSE(disclaimerShown) << "a refused command asks nothing more";
}

// His server does not answer: the log and the question say why in French.
TEST_F(DownloadStory, AServerThatDoesNotAnswerIsSaidInFrench)
{
    Settings.serverUserDefinedChoice = true;
    // The prefix marks a server he entered himself. Port 1 is one on which nothing is expected to
    // listen, so the connection fails quickly.
    Settings.downloadServers[0] = {QStringLiteral("USERDEFINED:127.0.0.1"), QStringLiteral("artisan"),
                                   QStringLiteral("s3cret"), QStringLiteral("1"), QStringLiteral("/data")};
    // Queued before the window exists, as the question whether to try again comes during the first
    // connection. "No" ends the attempts.
    m_prompts.queueAnswer(MessageAnswer::No); // not again
    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return log().contains(msg(2028)); }, 30000)) << log().toStdString();
    EXPECT_TRUE(log().contains(msg(2028) + QStringLiteral(" Connexion au serveur impossible."))) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("Couldn't"))) << log().toStdString();
    // The button is enabled again once the attempt is over; only then is the question certain to
    // be in the list of messages.
    ASSERT_TRUE(QTest::qWaitFor([this] { return command(2)->isEnabled(); }, 5000));
    // The question names the host without the prefix that the settings carry.
    EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(3316) + QStringLiteral("127.0.0.1")));
    shot(QStringLiteral("no-answer"));
}

TEST_F(DownloadStory, TheDiscountCommandKeepsHisRatesAndHisOwnTable)
{
    LocalFtpServer server(m_served, {{QStringLiteral("artisan"), QStringLiteral("s3cret")}});
    if (!server.running())
        GTEST_SKIP() << server.whyNotRunning().toStdString();
    // The server's discounts: ACME at 30 % for TUB, the new family RAC.
    const QString serverFile = m_folders.temp() + QStringLiteral("remises.rem");
    writeDiscounts(serverFile, {{"ACME", "Acme", "ACME [0326]"}},
                   {{{"ACME", "TUB"}, 30.0}, {{"ACME", "RAC"}, 22.0}});
    // Lies directly in the folder his server settings name, /data, beside the catalogue.
    ASSERT_EQ(zip::addFile(m_served + QStringLiteral("data/remises.bin"), serverFile), zip::WriteResult::Ok);
    QFile::remove(serverFile);
    // His own: ACME at 32 % for the same release, and his table "@MOI".
    const QString local = PathTable[9] + QStringLiteral("remises.rem");
    // Three outcomes in one merge: TUB is on both sides for the release [0326] and keeps his 32
    // against the server's 30, RAC is only on the server and comes in at 22, and @MOI is unknown
    // to the server and keeps its 40.
    writeDiscounts(local, {{"ACME", "Acme", "ACME [0326]"}, {"@MOI", "Mes remises", "MES REMISES [0126]"}},
                   {{{"ACME", "TUB"}, 32.0}, {{"@MOI", "CUI"}, 40.0}});
    // The bytes before the merge, to be found again in Remises.old.
    const QByteArray his = read(local);
    // His own server, chosen as a user-defined Internet server.
    Settings.serverUserDefinedChoice = true;
    Settings.downloadServers[0] = {QStringLiteral("USERDEFINED:127.0.0.1"), QStringLiteral("artisan"),
                                   QStringLiteral("s3cret"), QString::number(server.port()), QStringLiteral("/data")};

    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    QPushButton *discounts = command(8);
    ASSERT_TRUE(discounts->isEnabled());
    EXPECT_EQ(discounts->text(), msg(6247));
    QTest::mouseClick(discounts, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return log().contains(msg(5123)) && command(8)->isEnabled(); }, 30000))
        << log().toStdString();
    shot(QStringLiteral("discounts"));
    // The closing message must be the last line, so nothing may be logged after it.
    EXPECT_TRUE(log().trimmed().endsWith(msg(5123))) << log().toStdString();
    const std::map<QString, double> rates = discountsOf(local);
    EXPECT_EQ(rates.at(QStringLiteral("ACME/TUB")), 32.0) << "his rate for the same release";
    EXPECT_EQ(rates.at(QStringLiteral("ACME/RAC")), 22.0) << "the server's new family";
    EXPECT_EQ(rates.at(QStringLiteral("@MOI/CUI")), 40.0) << "his own table";
    EXPECT_EQ(read(PathTable[9] + QStringLiteral("Remises.old")), his) << "his old file kept as it was";
    EXPECT_FALSE(log().contains(QStringLiteral("temporary.tmp"))) << "the log names the files as they are written";

    // A corrupt archive on the server: the command says so and his file stays.
    write(m_served + QStringLiteral("data/remises.bin"), "PK\x03\x04 not an archive");
    // The merged file is now the state to protect: the failed command must leave exactly these
    // bytes.
    const QByteArray merged = read(local);
    const qsizetype shown = m_prompts.messageTexts().size();
    QTest::mouseClick(command(8), Qt::LeftButton);
    // The log already holds the lines of the first run, so this wait counts messages instead of
    // searching the log.
    ASSERT_TRUE(QTest::qWaitFor([this, shown] { return m_prompts.messageTexts().size() > shown && command(8)->isEnabled(); },
                                30000))
        << log().toStdString();
    EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(1988))) << m_prompts.messageTexts().last().toStdString();
    EXPECT_TRUE(log().contains(msg(1988) + QStringLiteral(" : "))) << "the reason follows on the same line";
    EXPECT_EQ(read(local), merged) << "remises.rem unchanged";
    shot(QStringLiteral("discounts-corrupt"));
}

// The counterpart of the merge above: with a second server in the settings, its discount file
// replaces the local one whole, and his rate is not kept.
TEST_F(DownloadStory, HisSecondServersDiscountFileReplacesHisOwn)
{
    LocalFtpServer server(m_served, {{QStringLiteral("artisan"), QStringLiteral("s3cret")}});
    if (!server.running())
        GTEST_SKIP() << server.whyNotRunning().toStdString();
    // His company's own server keeps the discount file everyone uses.
    const QString company = m_folders.data() + QStringLiteral("company/");
    QDir().mkpath(company + QStringLiteral("remises"));
    // It has its own root folder and its own login, and the first server has no remises.bin, so
    // the file can only come from here.
    LocalFtpServer second(company, {{QStringLiteral("bureau"), QStringLiteral("pw2")}});
    ASSERT_TRUE(second.running());
    const QString companyFile = m_folders.temp() + QStringLiteral("remises.rem");
    writeDiscounts(companyFile, {{"ACME", "Acme", "ACME [0326]"}}, {{{"ACME", "TUB"}, 28.0}});
    ASSERT_EQ(zip::addFile(company + QStringLiteral("remises/remises.bin"), companyFile), zip::WriteResult::Ok);
    QFile::remove(companyFile);
    const QString local = PathTable[9] + QStringLiteral("remises.rem");
    // The same supplier, release and family as in the company's file. A merge would keep his 32,
    // so reading 28 afterwards proves the replacement.
    writeDiscounts(local, {{"ACME", "Acme", "ACME [0326]"}}, {{{"ACME", "TUB"}, 32.0}});
    const QByteArray his = read(local);
    Settings.serverUserDefinedChoice = true;
    Settings.downloadServers[0] = {QStringLiteral("USERDEFINED:127.0.0.1"), QStringLiteral("artisan"),
                                   QStringLiteral("s3cret"), QString::number(server.port()), QStringLiteral("/data")};
    // The second slot holds the plain host name; only the first carries the user-defined prefix.
    Settings.downloadServers[1] = {QStringLiteral("127.0.0.1"), QStringLiteral("bureau"), QStringLiteral("pw2"),
                                   QString::number(second.port()), QStringLiteral("/remises")};

    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    EXPECT_TRUE(log().contains(msg(3584) + QStringLiteral(" 127.0.0.1"))) << "the second server's folder opened at connection";
    QTest::mouseClick(command(8), Qt::LeftButton);
    // Message 5124 closes a replacement, where the merge closes with 5123.
    ASSERT_TRUE(QTest::qWaitFor([this] { return log().contains(msg(5124)) && command(8)->isEnabled(); }, 30000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(msg(847) + QStringLiteral(" 127.0.0.1")));
    EXPECT_EQ(discountsOf(local).at(QStringLiteral("ACME/TUB")), 28.0) << "the company's file as it is";
    // His former file is kept under this name here too, byte for byte.
    EXPECT_EQ(read(PathTable[9] + QStringLiteral("Remises.old")), his);
    shot(QStringLiteral("discounts-second-server"));
}

// Behind his office's proxy both servers are reached through it, each
// logged in as "user@host": the names of the servers themselves are never
// looked up.
TEST_F(DownloadStory, HisProxyCarriesTheLoginsOfBothServers)
{
    // One server plays the proxy for both hosts, so the folders of both lie under its single root.
    QDir().mkpath(m_served + QStringLiteral("remises"));
    const QString companyFile = m_folders.temp() + QStringLiteral("remises.rem");
    writeDiscounts(companyFile, {{"ACME", "Acme", "ACME [0326]"}}, {{{"ACME", "TUB"}, 27.0}});
    ASSERT_EQ(zip::addFile(m_served + QStringLiteral("remises/remises.bin"), companyFile), zip::WriteResult::Ok);
    QFile::remove(companyFile);
    // It accepts just these two names, so a login without its "@host" part would be turned away.
    LocalFtpServer proxy(m_served, {{QStringLiteral("artisan@tarifs.test"), QStringLiteral("s3cret")},
                                    {QStringLiteral("bureau@bureau.test"), QStringLiteral("pw2")}});
    if (!proxy.running())
        GTEST_SKIP() << proxy.whyNotRunning().toStdString();
    const QString local = PathTable[9] + QStringLiteral("remises.rem");
    writeDiscounts(local, {{"ACME", "Acme", "ACME [0326]"}}, {{{"ACME", "TUB"}, 32.0}});
    Settings.serverUserDefinedChoice = true;
    Settings.downloadServers[0] = {QStringLiteral("USERDEFINED:tarifs.test"), QStringLiteral("artisan"),
                                   QStringLiteral("s3cret"), QStringLiteral("**"), QStringLiteral("/data")};
    // Neither slot gives a port number, and both hosts have .test names that resolve nowhere.
    // Address and port can therefore only come from the proxy settings below.
    Settings.downloadServers[1] = {QStringLiteral("bureau.test"), QStringLiteral("bureau"), QStringLiteral("pw2"),
                                   QStringLiteral("**"), QStringLiteral("/remises")};
    // Set before the window is created, because it connects as soon as it is shown.
    Settings.ProxyMode = QStringLiteral("USERPROXY");
    Settings.ProxyHost = QStringLiteral("127.0.0.1");
    Settings.ProxyPort = QString::number(proxy.port());

    m_window = new DownloadWindow;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return catalogueShown(); }, 30000)) << log().toStdString();
    // The log names the server he configured, not the proxy that carries the connection.
    EXPECT_TRUE(log().contains(msg(3584) + QStringLiteral(" bureau.test"))) << log().toStdString();
    QTest::mouseClick(command(8), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return log().contains(msg(5124)) && command(8)->isEnabled(); }, 30000))
        << log().toStdString();
    EXPECT_EQ(discountsOf(local).at(QStringLiteral("ACME/TUB")), 27.0) << "the second server's file, through the proxy";
    shot(QStringLiteral("proxy-second-server"));
}

} // namespace
} // namespace kz::download
