/*
 * Lets the user pair a source folder with one of the numbered database folders, checks that the
 * target can be written, and signals the request; the receiver of installRequested does the
 * conversion. The label's text is the only place the chosen folder number is kept: fill and
 * redefineFolder write it with folderLabel, redefineFolder and install read it back with
 * folderNumberOfLabel, so those two functions must stay each other's inverse. The source is
 * whatever the editable list shows, picked or typed. A successful install does not close the
 * dialog; that is left to the receiver.
 */
#include "install_dialog.h"

#include "pricelibrary/core/library_choice.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/folders_dialog.h"
#include "common/user_prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kz::pricelib {

namespace {

constexpr int kCaption = 9129;      // "Installer les éléments d'une bibliothèque Batiprix"
constexpr int kFolderTitle = 9130;  // "Répertoire d'installation :"
constexpr int kRedefine = 9131;     // "Redéfinir"
constexpr int kSourceTitle = 9132;  // "Source des données :"
constexpr int kInstall = 9133;      // "&Installer"
constexpr int kCancel = 9134;       // "&Annuler"
constexpr int kCannotWrite = 9135;  // "Impossible d'écrire dans le répertoire : "
constexpr int kCannotWrite2 = 9136; // " ou répertoire inexistant !"
constexpr int kWriteTitle = 9137;   // "Ecriture impossible"
constexpr int kBrowse = 386;        // "&Parcourir..."
constexpr int kChooseSource = 9147; // "Dossier des fichiers de la bibliothèque Batiprix"
constexpr int kNoRights = 9152;     // no right to write article and group databases there

// True when a file can be created in `folder` (the probe is removed again).
bool canWriteIn(const QString &folder)
{
    // A blank folder is turned away before the probe, since QDir takes an empty path for the
    // program's current directory and the test would be made in the wrong place.
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QFile probe(QDir(folder).filePath(QStringLiteral("test.tmp")));
    // Without the Text flag the characters are written unchanged, so a complete write returns 5:
    // three letters, CR and LF. A failed open skips the write.
    const bool written = probe.open(QIODevice::WriteOnly) && probe.write("aaa\r\n") == 5;
    probe.close();
    probe.remove();
    return written;
}

} // namespace

InstallEnd::InstallEnd(QWidget *owner) : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InstallEnd"));
    setWindowTitle(msg(kCaption));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(msg(kFolderTitle), this), 0, 0);
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("Label1"));
    m_folder->setFrameShape(QFrame::Box);
    m_folder->setAutoFillBackground(true);
    m_folder->setBackgroundRole(QPalette::Base);
    m_folder->setMinimumWidth(420);
    grid->addWidget(m_folder, 0, 1);
    m_redefine = new QPushButton(msg(kRedefine), this);
    m_redefine->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(m_redefine, 0, 2);
    grid->addWidget(new QLabel(msg(kSourceTitle), this), 1, 0);
    m_sources = new QComboBox(this);
    m_sources->setObjectName(QStringLiteral("Combo1"));
    m_sources->setEditable(true);
    // Text typed by hand counts as the current text, but pressing Enter does not add it to the
    // list.
    m_sources->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(m_sources, 1, 1);
    auto *browse = new QPushButton(msg(kBrowse), this);
    browse->setObjectName(QStringLiteral("Command4"));
    grid->addWidget(browse, 1, 2);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *install = buttons->addButton(msg(kInstall), QDialogButtonBox::AcceptRole);
    install->setObjectName(QStringLiteral("Command2"));
    install->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(kCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command3"));
    grid->addWidget(buttons, 2, 0, 1, 3);
    connect(m_redefine, &QPushButton::clicked, this, &InstallEnd::redefineFolder);
    connect(browse, &QPushButton::clicked, this, &InstallEnd::browseSource);
    // The click leads to install and not to accept, so a refused folder leaves the dialog open for
    // another choice.
    connect(install, &QPushButton::clicked, this, &InstallEnd::install);
    connect(cancel, &QPushButton::clicked, this, &InstallEnd::reject);
    fill();
    install->setFocus();
}

void InstallEnd::fill()
{
    const LibraryChoice choice = readLibraryChoice();
    m_folder->setText(pricelib::folderLabel(choice.folderNumber, PathTable.value(choice.folderNumber)));
    m_sources->clear();
    if (!choice.source.isEmpty())
        m_sources->addItem(choice.source);
    // Index -1 leaves the list without a selection when no source is remembered.
    m_sources->setCurrentIndex(m_sources->count() > 0 ? 0 : -1);
}

void InstallEnd::redefineFolder()
{
    // PathIndex is shared with the rest of the program, so it is only borrowed here. With
    // PathIndex 3 and folder 5 on the label, the dialog opens on 5; if PathIndex is 7 afterwards,
    // the label shows folder 7 and PathIndex goes back to 3. A label without a number from 1 to 10
    // starts at 1.
    const int remembered = PathIndex;
    const int shown = folderNumberOfLabel(m_folder->text());
    PathIndex = shown >= 1 && shown <= 10 ? shown : 1;
    SetDirectories folders(this);
    folders.exec();
    m_folder->setText(pricelib::folderLabel(PathIndex, PathTable.value(PathIndex)));
    PathIndex = remembered;
}

void InstallEnd::browseSource()
{
    // The folder of a file named in the file dialog, as for the database folders.
    FileRequest request;
    request.title = msg(kChooseSource);
    request.folder = m_sources->currentText().trimmed();
    request.fileName = QStringLiteral("Mate.Seq");
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    // Only the folder part is kept, always with a closing slash, so that findText recognises a
    // folder already listed: D:/data/Mate.Seq gives D:/data/.
    const QString folder = QDir::cleanPath(QFileInfo(chosen->trimmed()).absolutePath()) + QLatin1Char('/');
    if (m_sources->findText(folder) < 0)
        m_sources->insertItem(0, folder);
    m_sources->setCurrentIndex(m_sources->findText(folder));
}

void InstallEnd::install()
{
    const int number = folderNumberOfLabel(m_folder->text());
    const QString folder = PathTable.value(number);
    if (!canWriteIn(folder)) {
        showMessage(msg(kCannotWrite) + folder + msg(kCannotWrite2), MessageIcon::Exclamation, msg(kWriteTitle));
        m_redefine->setFocus();
        return;
    }
    // Both kinds of database need exactly "RW"; any other answer for either one refuses the
    // folder.
    if (GetUserRights(folder, QStringLiteral("ARTICLES")) != QLatin1String("RW")
        || GetUserRights(folder, QStringLiteral("GROUPS")) != QLatin1String("RW")) {
        showMessage(msg(kNoRights) + QDir::toNativeSeparators(folder), MessageIcon::Exclamation);
        m_redefine->setFocus();
        return;
    }
    // Reached only after both checks, so a refused folder never replaces the remembered choice.
    writeLibraryChoice({number, m_sources->currentText().trimmed()});
    // An empty source is passed on as it is; ExpandNow in the main window refuses it.
    emit installRequested(m_sources->currentText().trimmed(), number);
}

} // namespace kz::pricelib
