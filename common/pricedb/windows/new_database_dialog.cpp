/*
 * Asks for a name and creates a group, article or virtual database in the current folder.
 * AskNewDatabaseFile() passes the wanted type in through DialogText, and the dialog hands its
 * answer back through DialogText and DialogNumber, so the order of reading and clearing these
 * shared variables matters. The folder is not held by the dialog: it is looked up in PathTable by
 * PathIndex each time it is needed. accept() does the whole job, from checking the name and rights
 * to building the file, and the dialog stays open when a check made before the building fails.
 */
#include "new_database_dialog.h"

#include "database_chooser.h"
#include "folders_dialog.h"

#include "common/databases/price_databases.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/db/location.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

CreateDataFile::CreateDataFile(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CreateDataFile"));
    setModal(true);
    // DialogText is the request here and the answer later, so it must be read before it is cleared
    // at the end of the constructor.
    m_group = DialogText == QLatin1String("GRP");
    DialogNumber = 0;
    setWindowTitle(m_group ? msg(1872) : msg(1869));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("GetFileName"));
    m_name->setMaxLength(32);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("FolderText"));
    m_folder->setReadOnly(true);
    form->addRow(msg(4994), m_name);
    form->addRow(QString(), m_folder);
    layout->addLayout(form);
    m_forced = new QCheckBox(msg(1993) + QLatin1Char(' '), this);
    m_forced->setObjectName(QStringLiteral("ForcedPrice"));
    m_virtual = new QCheckBox(msg(1882) + QStringLiteral("  "), this);
    m_virtual->setObjectName(QStringLiteral("VirtualDatabase"));
    layout->addWidget(m_forced);
    layout->addWidget(m_virtual);
    m_forced->setVisible(!m_group);
    m_virtual->setVisible(!m_group);
    // A virtual database cannot have forced prices: ticking it unticks the other box and greys it
    // until the tick is removed.
    connect(m_virtual, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_forced->setChecked(false);
        m_forced->setEnabled(!on);
    });
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QPushButton *folders = buttons->addButton(msg(166), QDialogButtonBox::ActionRole);
    folders->setObjectName(QStringLiteral("FoldersButton"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &CreateDataFile::accept);
    connect(cancel, &QPushButton::clicked, this, &CreateDataFile::reject);
    connect(folders, &QPushButton::clicked, this, &CreateDataFile::chooseFolders);
    // An empty DialogText means cancelled, so closing the dialog by any way other than a
    // successful accept() needs no further work.
    DialogText.clear();
    showFolder();
    resize(480, m_group ? 150 : 210);
}

QString CreateDataFile::folderText() const
{
    return m_folder->text();
}

// Two digits with a leading zero, then the path: index 7 is shown as "07", two spaces and the
// folder.
void CreateDataFile::showFolder()
{
    m_folder->setText(QStringLiteral("%1  %2").arg(PathIndex, 2, 10, QLatin1Char('0')).arg(PathTable.value(PathIndex)));
}

// The inner block destroys the folder dialog before the line is rebuilt from PathIndex, and this
// happens whatever that dialog answered.
void CreateDataFile::chooseFolders()
{
    {
        SetDirectories folders(this);
        folders.exec();
    }
    showFolder();
    m_name->setFocus();
}

// Replaces QDialog::accept(), so a plain return leaves the dialog open with what was typed; the
// base method is called at the very end, on success.
void CreateDataFile::accept()
{
    QString name = m_name->text().trimmed();
    // Everything from the first dot goes, as the extension is chosen below: "Murs.old.GRP" becomes
    // "Murs", and ".GRP" becomes empty and is refused.
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name = name.left(dot).trimmed();
    // A slash of either kind would make the name point to another folder than the one whose rights
    // are checked.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        QApplication::beep();
        m_name->setFocus();
        return;
    }
    const QString folder = PathTable.value(PathIndex);
    createDefaultDatabaseFolder(folder);
    QString extension;
    if (m_group) {
        extension = QStringLiteral(".GRP");
        if (GetUserRights(folder, QStringLiteral("GROUPS")) != QLatin1String("RW")) {
            showMessage(msg(6886), MessageIcon::Exclamation);
            return;
        }
    } else {
        // Both rights are needed for either kind of article database, so the virtual box changes
        // the extension but not the check.
        extension = m_virtual->isChecked() ? QStringLiteral(".VDB") : QStringLiteral(".KZB");
        if (GetUserRights(folder, QStringLiteral("ARTICLES")) != QLatin1String("RW")
            || GetUserRights(folder, QStringLiteral("VIRTUAL")) != QLatin1String("RW")) {
            showMessage(msg(6884) + QStringLiteral("\n\n") + msg(3167), MessageIcon::Exclamation);
            return;
        }
    }
    const QString fileName = name + extension;
    const QString target = db::databaseLocation(folder, fileName);
    bool exists = false;
    try {
        exists = !db::listDatabases(folder, {fileName}).isEmpty() || db::databaseExists(target);
    } catch (const db::Error &error) {
        // The error number is padded to six digits: 1205 reads "001205".
        showMessage(msg(4033) + QLatin1Char(' ') + folder + QLatin1Char(' ') + msg(4872) + QStringLiteral("\n\n") + msg(2536)
                        + QStringLiteral(" %1\n").arg(error.number(), 6, 10, QLatin1Char('0')) + QString::fromUtf8(error.what()),
                    MessageIcon::Critical);
        return;
    }
    if (exists) {
        const QString question = msg(4175) + QStringLiteral("  ") + target + QLatin1Char(' ') + msg(2716) + QLatin1Char('\n')
                                 + msg(2091);
        // Any answer but Yes goes back to the open dialog, where another name can be given.
        if (showMessage(question, MessageIcon::None, msg(2133), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return;
        // Asked before building starts, so that a database in use is left as it is and no work is
        // wasted.
        if (db::databaseInUse(target)) {
            showMessage(msg(4123) + QLatin1Char(' ') + target + QLatin1Char(' ') + msg(4928) + QLatin1Char('\n') + msg(6682)
                            + QStringLiteral("\n\nLa base de données est ouverte par ailleurs."),
                        MessageIcon::Critical);
            return;
        }
    }
    // The new database is made beside the old one and replaces it once complete.
    const QString building = exists ? QStringLiteral("~%1").arg(fileName) : fileName;
    bool failed = false;
    try {
        if (m_group) {
            CreateGroupDatabase(withSlash(folder), building, failed, true, false);
        } else {
            ArticleDatabaseKind kind;
            // The virtual box is tested again, so the two kinds cannot be combined even if the
            // boxes were set from code.
            kind.forcedSellingPrice = !m_virtual->isChecked() && m_forced->isChecked();
            kind.isVirtual = m_virtual->isChecked();
            CreateArticleDatabase(withSlash(folder), building, failed, true, kind);
        }
        // Reached with the new database complete; a failure before this point leaves the old one
        // under its name.
        if (!failed && exists)
            db::renameDatabase(db::databaseLocation(folder, building), target);
    } catch (const db::Error &error) {
        failed = true;
        showMessage(msg(4123) + QLatin1Char(' ') + target + QLatin1Char(' ') + msg(4928) + QLatin1Char('\n') + msg(6682)
                        + QStringLiteral("\n\n") + msg(2536)
                        + QStringLiteral(" %1\n").arg(error.number(), 6, 10, QLatin1Char('0')) + QString::fromUtf8(error.what()),
                    MessageIcon::Critical);
    }
    if (failed) {
        // Clears away the "~" copy. An error here is swallowed, because the copy may not have been
        // made at all and the old database still stands.
        if (exists) {
            try {
                db::removeDatabase(db::databaseLocation(folder, building));
            } catch (const db::Error &) {
            }
        }
        DialogText.clear();
        QDialog::reject();
        return;
    }
    // The answer is published before the dialog closes, as AskNewDatabaseFile() reads it once
    // exec() has returned.
    DialogText = fileName;
    DialogNumber = PathIndex;
    QDialog::accept();
}

// Sets the request, runs the dialog and turns the shared variables into a result. After a cancel
// the name is empty and the folder number is the 0 set by the constructor.
NewDatabaseAnswer AskNewDatabaseFile(bool group, QWidget *owner)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DialogText = group ? QStringLiteral("GRP") : QStringLiteral("ART");
    QApplication::restoreOverrideCursor();
    {
        CreateDataFile dialog(owner);
        dialog.exec();
    }
    NewDatabaseAnswer answer;
    answer.fileName = DialogText;
    answer.folderNumber = DialogNumber;
    answer.cancelled = DialogText.isEmpty();
    return answer;
}

} // namespace kz
