// The chooser's commands on the databases of the folder shown: create,
// rename, delete (with the clean-up of older dated releases) and the header.
#include "database_chooser.h"

#include "chooser_dialogs.h"

#include "common/databases/database_names.h"
#include "common/databases/price_databases.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QLabel>
#include <QTreeWidget>

namespace kz {

namespace {

constexpr int kShownColumn = 0;
constexpr int kDateColumn = 1;
constexpr int kFileColumn = 2;
constexpr int kPictureRole = Qt::UserRole + 1;

// The answer must be exactly "RW"; whatever else GetUserRights returns counts as no right to
// change the folder.
bool rightIsRW(const QString &folder, const char *kind)
{
    return GetUserRights(folder, QString::fromLatin1(kind)) == QLatin1String("RW");
}

// The default name of a kind ("Nouvelle base.KZB"), or the next free one
// ("Nouvelle base 2.KZB") when a database of the folder has it.
QString freeDefaultName(const QString &folder, const QString &defaultName)
{
    // The last four characters are taken as the extension, so the number goes before it: "Nouvelle
    // base.KZB" becomes "Nouvelle base 2.KZB", not "Nouvelle base.KZB 2".
    const QString base = defaultName.left(defaultName.size() - 4);
    const QString extension = defaultName.right(4);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? defaultName : QStringLiteral("%1 %2%3").arg(base).arg(n).arg(extension);
        if (db::listDatabases(folder, {name}).isEmpty())
            return name;
    }
    // Empty when the plain name and the numbers 2 to 999 are all taken; the caller must test for
    // it before creating anything.
    return {};
}

// Decides by the last three characters, whatever their case, and gives the extension back in upper
// case with its dot. A name that ends in neither GRP nor VDB counts as an article database.
QString extensionOfRow(const QString &file)
{
    const QString kind = file.right(3).toUpper();
    return kind == QLatin1String("GRP") ? QStringLiteral(".GRP") : kind == QLatin1String("VDB") ? QStringLiteral(".VDB")
                                                                                              : QStringLiteral(".KZB");
}

// The reason an engine error gives, for the messages that end with it.
QString reasonOf(const db::Error &error)
{
    if (error.errorClass() == db::ErrorClass::Locked)
        return QStringLiteral("La base de données est ouverte par ailleurs.");
    return QString::fromUtf8(error.what());
}

} // namespace

// Asks for the kind, checks the folder and the rights that kind needs, creates the file, then
// refills the list with the new row selected. A refusal or a cancelled dialog returns before
// anything is created.
void GetDataF::createNewDatabase()
{
    if (!m_built)
        buildList();
    // AnyDatafile answers through the shared DialogText. It is emptied first so that a cancelled
    // dialog reads as no answer, and again after the copy so that no old choice is left behind.
    DialogText.clear();
    {
        // A chooser showing group (or virtual) databases offers that kind
        // first: the user creating one there rarely wants an article database.
        const int preselected = ChooserKind == QLatin1String("GRP")   ? 0
                                : ChooserKind == QLatin1String("VDB") ? 3
                                                                      : 1;
        AnyDatafile kinds(this, preselected);
        kinds.exec();
    }
    const QString answer = DialogText;
    DialogText.clear();
    if (answer.isEmpty()) {
        m_list->setFocus();
        return;
    }
    // The answer is the label of the chosen row, not a number, so the kind is found by comparing
    // it with the same messages. An answer that matches none of these is treated as an article
    // database.
    const bool web = answer == msg(7251) || answer == msg(7253);
    const bool group = answer == msg(1951);
    const bool isVirtual = answer == msg(1894);
    const QString folder = folderShown();
    auto refuse = [this](int message) {
        showMessage(msg(message), MessageIcon::Exclamation);
        m_list->setFocus();
    };
    // The two web kinds are accepted only with folder 9 shown, because StampDatabaseName later
    // looks for the new file in entry 9 of PathTable.
    if (web && PathIndex != 9)
        return refuse(7254);
    if (group && !rightIsRW(folder, "GROUPS"))
        return refuse(6885);
    if (isVirtual && !rightIsRW(folder, "VIRTUAL"))
        return refuse(6887);
    // Web databases fall under this check too: what is neither group nor virtual needs the
    // ARTICLES right.
    if (!group && !isVirtual && !rightIsRW(folder, "ARTICLES"))
        return refuse(6883);

    // Two kinds of failure end in this flag: the one the create functions report through it, and
    // an engine error caught below. Both then share one clean-up.
    bool failed = false;
    QString created;
    try {
        if (web) {
            // NameAWebBase takes DialogAnswer as the name to start from, so it is emptied here to
            // open the dialog with a blank name and the current month and year.
            DialogAnswer.clear();
            {
                NameAWebBase naming(this);
                // Cancelling is turned into an empty name, which the test below handles like a
                // missing one.
                if (naming.exec() != QDialog::Accepted)
                    DialogAnswer.clear();
            }
            const QString name = DialogAnswer.trimmed();
            DialogAnswer.clear();
            DialogAnswer2.clear();
            if (name.isEmpty()) {
                m_list->setFocus();
                return;
            }
            // The name is checked before creation, and the return skips the clean-up at the end,
            // so an existing database of that name is neither overwritten nor removed.
            if (!db::listDatabases(folder, {name}).isEmpty()) {
                showMessage(msg(3755) + QLatin1Char(' ') + name + QLatin1Char(' ') + msg(2711), MessageIcon::Exclamation,
                            msg(1222));
                m_list->setFocus();
                return;
            }
            ArticleDatabaseKind kind;
            kind.forcedSellingPrice = true;
            kind.withHeader = true;
            kind.extended = answer == msg(7253);
            CreateArticleDatabase(withSlash(folder), name, failed, true, kind);
            // The header is stamped only once the file exists, since StampDatabaseName opens it by
            // name.
            if (!failed)
                StampDatabaseName(name);
            created = name;
        } else {
            // The same message number serves as the default file name and as the text shown when
            // no free name is left.
            const int defaultMessage = group ? 5075 : isVirtual ? 5079 : 5077;
            created = freeDefaultName(folder, msg(defaultMessage));
            if (created.isEmpty()) {
                showMessage(msg(3430) + QLatin1Char(' ') + msg(defaultMessage), MessageIcon::Critical);
                m_list->setFocus();
                return;
            }
            if (group) {
                CreateGroupDatabase(withSlash(folder), created, failed, true, false);
            } else {
                ArticleDatabaseKind kind;
                kind.isVirtual = isVirtual;
                // Message 7252 sets both forcedSellingPrice and extended, 1892 sets the first
                // only, and the remaining answers that reach this branch leave both as they were.
                kind.forcedSellingPrice = answer == msg(1892) || answer == msg(7252);
                kind.extended = answer == msg(7252);
                CreateArticleDatabase(withSlash(folder), created, failed, true, kind);
            }
        }
    } catch (const db::Error &error) {
        failed = true;
        showMessage(msg(4123) + QLatin1Char(' ') + created + QLatin1Char(' ') + reasonOf(error), MessageIcon::Critical);
    }
    // A failed creation can leave a partial file under the new name, so it is removed. With no
    // name recorded there is nothing to remove, and an error during the removal is ignored because
    // the method is giving up anyway.
    if (failed) {
        if (!created.isEmpty()) {
            try {
                db::removeDatabase(db::databaseLocation(folder, created));
            } catch (const db::Error &) {
            }
        }
        m_list->setFocus();
        return;
    }
    // The list is refilled before the selection, so that the new database has a row to select.
    fillDatabaseList(created);
    selectFile(created);
    m_list->setFocus();
}

void GetDataF::informationOfSelected()
{
    deleteDownloadMarker();
    QTreeWidgetItem *item = m_list->currentItem();
    // No current row and a row without a file name give the same empty string, and both end in a
    // beep.
    const QString fileName = item ? item->text(kFileColumn).trimmed() : QString();
    if (fileName.isEmpty()) {
        QApplication::beep();
        return;
    }
    {
        // The inner block destroys the dialog before the focus goes back to the list.
        Informations information(db::databaseLocation(folderShown(), fileName), this);
        information.exec();
    }
    m_list->setFocus();
}

// --- Deleting ------------------------------------------------------------------

void GetDataF::setDeleteMode(bool on)
{
    // Delete mode lets several rows be marked at once. The controls below are disabled meanwhile,
    // so the folder and the choice cannot be changed through them while the marks are waiting to
    // be carried out.
    m_list->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    for (QWidget *w : std::initializer_list<QWidget *>{m_choose, m_folders, m_create, m_information, m_badge,
                                                       m_folderLabel, m_previous, m_next})
        w->setEnabled(!on);
    // With the default taken off the choose button, Enter does not trigger it while rows are being
    // marked.
    m_choose->setDefault(!on);
}

// Works in two stages. Outside delete mode it handles the current row through deleteDatabase,
// which may switch delete mode on instead of deleting; called again in that mode, it deletes the
// marked rows. The rights are checked at both stages.
void GetDataF::deleteCommand()
{
    if (!m_built)
        buildList();
    const QString folder = folderShown();
    if (ChooserKind == QLatin1String("GRP")) {
        if (!rightIsRW(folder, "GROUPS")) {
            showMessage(msg(6889), MessageIcon::Exclamation);
            m_list->setFocus();
            return;
        }
    } else {
        // The right of the kind of each file: a group database needs the group right.
        QTreeWidgetItem *item = m_list->currentItem();
        const bool groupFile = !inDeleteMode() && item && item->text(kFileColumn).toUpper().endsWith(QLatin1String(".GRP"));
        // A single group file needs GROUPS alone; an article or virtual database needs both
        // ARTICLES and VIRTUAL. Lacking either of the two is enough to be refused.
        const bool allowed = groupFile ? rightIsRW(folder, "GROUPS") : rightIsRW(folder, "ARTICLES") && rightIsRW(folder, "VIRTUAL");
        if (!allowed) {
            showMessage(groupFile ? msg(6889) : msg(6888) + QStringLiteral("\n\n") + msg(3167), MessageIcon::Exclamation);
            m_list->setFocus();
            return;
        }
    }
    // This comes after the rights check and before the current row is read: in delete mode the
    // marks decide, not the current row.
    if (inDeleteMode()) {
        deleteSelectedRows();
        return;
    }
    deleteDownloadMarker();
    QTreeWidgetItem *item = m_list->currentItem();
    const QString fileName = item ? item->text(kFileColumn).trimmed() : QString();
    if (fileName.isEmpty())
        QApplication::beep();
    else
        deleteDatabase(fileName);
    m_list->setFocus();
}

// Deletes one database after confirmation, or first offers the clean-up of older releases. Yes to
// the clean-up deletes nothing here: it marks the proposed rows and leaves delete mode on. No goes
// on to the single deletion, and Cancel ends the command.
void GetDataF::deleteDatabase(const QString &fileName)
{
    const QString folder = folderShown();
    // The clean-up is offered for the ANY and KZB choosers in whatever folder, but for XDB only in
    // folders 9 and 10.
    const bool offerCleanUp = ChooserKind == QLatin1String("ANY") || ChooserKind == QLatin1String("KZB")
                              || (ChooserKind == QLatin1String("XDB") && (PathIndex == 9 || PathIndex == 10));
    if (offerCleanUp) {
        const MessageAnswer answer = showMessage(msg(6943) + QStringLiteral("\n\n") + msg(6070), MessageIcon::Question,
                                                 msg(2155), MessageButtons::YesNoCancel, 2);
        if (answer == MessageAnswer::Cancel)
            return;
        if (answer == MessageAnswer::Yes) {
            WaitSeconds(0.25f);
            if (showMessage(msg(1438) + QStringLiteral("\n\n") + msg(2674), MessageIcon::Question, msg(1103),
                            MessageButtons::YesNo, 2)
                != MessageAnswer::Yes)
                return;
            // The indexes that cleanUpRows gives back are used below as row numbers of the tree,
            // so the rows are copied in the tree's order with none left out.
            QList<ChooserRow> rows;
            for (int row = 0; row < rowCount(); ++row)
                rows << ChooserRow{shownOfRow(row), dateOfRow(row), fileOfRow(row), pictureOfRow(row), std::nullopt};
            const QList<int> chosen = cleanUpRows(rows);
            if (chosen.isEmpty()) {
                showMessage(msg(1165), MessageIcon::Information);
                return;
            }
            // Several rows are about to be marked, so multiple selection is switched on first. The
            // old selection is then cleared, or the row that happened to be current would be
            // deleted along with the proposed ones.
            setDeleteMode(true);
            m_list->clearSelection();
            for (int row : chosen)
                m_list->topLevelItem(row)->setSelected(true);
            showMessage(msg(4330) + QStringLiteral("\n\n") + msg(5449), MessageIcon::Information);
            // Delete mode stays on, so the user can still change the marks before giving the
            // delete command again.
            return;
        }
    }
    // Only the three known extensions can be deleted; a row naming another sort of file gets a
    // message and the file is left alone.
    const QString extension = fileName.right(4).toUpper();
    const QString location = db::databaseLocation(folder, fileName);
    if (extension != QLatin1String(".KZB") && extension != QLatin1String(".VDB") && extension != QLatin1String(".GRP")) {
        showMessage(msg(4121) + QLatin1Char(' ') + location + QLatin1Char(' ') + msg(4865), MessageIcon::Information, msg(2118));
        return;
    }
    if (showMessage(msg(2644) + QLatin1Char(' ') + location + QStringLiteral(" ?"), MessageIcon::Question, msg(2139),
                    MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    try {
        // A database in use is raised as an engine error, so it reaches the same message as a
        // removal that fails.
        if (db::databaseInUse(location))
            throw db::Error(db::engine::kFileInUse, QStringLiteral("in use"));
        db::removeDatabase(location);
    } catch (const db::Error &error) {
        showMessage(msg(4157) + QStringLiteral("\n\n") + msg(3860) + QStringLiteral("\n") + reasonOf(error),
                    MessageIcon::Exclamation);
    }
    // The list is rebuilt after a failure as well, so it shows what the folder really holds.
    m_built = false;
    buildList();
}

// Carries out the marks of delete mode. The rows stay in the tree until the rebuild at the end, so
// deleting files does not shift the row numbers of this loop. It looks at no more than the first
// 1000 rows.
void GetDataF::deleteSelectedRows()
{
    const QString folder = folderShown();
    for (int row = 0; row < rowCount() && row < 1000; ++row) {
        QTreeWidgetItem *item = m_list->topLevelItem(row);
        const QString fileName = item->text(kFileColumn).trimmed();
        if (!item->isSelected() || fileName.isEmpty())
            continue;
        const QString location = db::databaseLocation(folder, fileName);
        try {
            if (db::databaseInUse(location))
                throw db::Error(db::engine::kFileInUse, QStringLiteral("in use"));
            db::removeDatabase(location);
        } catch (const db::Error &) {
            const QString question = msg(3436) + QLatin1Char(' ') + withSlash(folder) + fileName + QStringLiteral("\n\n")
                                     + msg(1079) + QStringLiteral("\n\n") + msg(6060);
            // After a failure the user decides whether to go on. Yes moves to the next row;
            // another answer stops the loop, and the databases deleted so far stay deleted.
            if (showMessage(question, MessageIcon::Question, QString(), MessageButtons::YesNo) != MessageAnswer::Yes)
                break;
        }
    }
    // Reached after a full pass and after a stop alike, so delete mode never outlasts one deletion
    // run.
    setDeleteMode(false);
    m_built = false;
    buildList();
    // An empty folder has no row 0, hence the test.
    if (rowCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// --- Renaming ------------------------------------------------------------------

bool GetDataF::renameSelected(const QString &typed)
{
    // Renames without editing in the list: beginRename checks the row and finishRename does the
    // work with the text given. The result is also false for a dated database, which beginRename
    // renames by itself.
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || inDeleteMode() || !beginRename(item))
        return false;
    return finishRename(item, typed);
}

// True means the row may take a typed name, and finishRename must follow to end the renaming
// state. False means there is nothing to type: the rename was refused, or it was a dated database
// and has been dealt with here through a dialog.
bool GetDataF::beginRename(QTreeWidgetItem *item)
{
    const QString folder = folderShown();
    const QString file = item->text(kFileColumn).trimmed();
    const int picture = item->data(kShownColumn, kPictureRole).toInt();
    if (picture == kPictureTool)
        return false;
    // The name of a dated database carries a month and year tag that free typing could break. It
    // is therefore renamed through NameAWebBase, and only when it is a discount code database in
    // folder 9.
    if (picture == kPictureDatedInternet || picture == kPictureDatedIntranet) {
        if (!rightIsRW(folder, "ARTICLES")) {
            showMessage(msg(6880), MessageIcon::Exclamation);
            m_list->setFocus();
            return false;
        }
        const QString location = db::databaseLocation(folder, file);
        bool webBase = false;
        // A header that cannot be read leaves webBase false, so the rename is refused. The
        // database and recordset end with this block, and this read no longer holds the file when
        // databaseInUse is asked further down.
        try {
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(location, {false, true, {}});
            db::Recordset header = database.openTable(QStringLiteral("Header"));
            header.moveFirst();
            const QString type = header.value(u"DatabaseType").toString().toUpper();
            webBase = PathIndex == 9 && (type.contains(QLatin1String("CODE REMISE")) || type.contains(QLatin1String("DISCOUNT CODE")));
        } catch (const db::Error &) {
        }
        if (!webBase) {
            showMessage(msg(5366), MessageIcon::Exclamation, msg(3475));
            DialogAnswer.clear();
            DialogAnswer2.clear();
            return false;
        }
        // DialogAnswer carries the present name into the dialog and the new one out. The result of
        // exec can be ignored: on Cancel the variable still holds the present name, and the
        // comparison without case below then stops the rename.
        DialogAnswer = ProperCase(file);
        {
            NameAWebBase naming(this);
            naming.exec();
        }
        const QString newName = DialogAnswer.trimmed();
        // DialogAnswer2 holds the month and year as text, kept for the date column because both
        // variables are emptied before the rename.
        const QString dateText = DialogAnswer2;
        DialogAnswer.clear();
        DialogAnswer2.clear();
        if (newName.isEmpty() || newName.toUpper() == file.toUpper())
            return false;
        const QStringList existing = db::listDatabases(folder, {newName});
        if (!existing.isEmpty()) {
            showMessage(msg(3755) + QLatin1Char(' ') + newName + QLatin1Char(' ') + msg(2711), MessageIcon::Exclamation,
                        msg(1222));
            return false;
        }
        // A database whose name is still the text of message 5073 is renamed without asking;
        // others need a Yes. The last four characters, the extension, are left out of the
        // comparison.
        if (file.left(file.size() - 4).trimmed().toUpper() != msg(5073).trimmed().toUpper()) {
            const QString question = msg(2637) + QLatin1Char(' ') + ProperCase(file) + QLatin1Char(' ') + msg(2347)
                                     + QLatin1Char(' ') + newName;
            if (showMessage(question, MessageIcon::Question, msg(5783), MessageButtons::YesNoCancel, 2) != MessageAnswer::Yes)
                return false;
        }
        try {
            if (db::databaseInUse(location))
                throw db::Error(db::engine::kFileInUse, QStringLiteral("in use"));
            db::renameDatabase(location, db::databaseLocation(folder, newName));
        } catch (const db::Error &error) {
            showMessage(msg(3475) + QLatin1Char(' ') + ProperCase(file) + QLatin1Char(' ') + msg(2347) + QLatin1Char(' ')
                            + newName + QStringLiteral("\n\n") + reasonOf(error),
                        MessageIcon::Critical, msg(3475));
            return false;
        }
        // The stamp comes after the rename because it opens the file under its new name. It works
        // in entry 9 of PathTable, which fits here since webBase requires folder 9.
        StampDatabaseName(newName);
        // Setting a text makes the tree signal a changed item; blocked, these updates cannot be
        // taken for the user's typing.
        QSignalBlocker block(m_list);
        item->setText(kFileColumn, newName);
        // The shown name stops before the tag: "REMISES [0324].KZB" gives "REMISES", which then
        // goes through ProperCase.
        item->setText(kShownColumn, ProperCase(newName.left(newName.indexOf(QLatin1Char('['))).trimmed()));
        item->setText(kDateColumn, dateText);
        // False although the rename succeeded: the work is done and no typing must follow.
        return false;
    }
    const QString extension = extensionOfRow(file);
    bool allowed = false;
    // Refusal 6880 stands for article databases; the group and virtual branches replace it with
    // their own message.
    int refusal = 6880;
    if (extension == QLatin1String(".GRP")) {
        allowed = rightIsRW(folder, "GROUPS");
        refusal = 6881;
    } else if (extension == QLatin1String(".VDB")) {
        allowed = rightIsRW(folder, "VIRTUAL");
        refusal = 6882;
    } else {
        allowed = rightIsRW(folder, "ARTICLES") && rightIsRW(folder, "VIRTUAL");
    }
    if (!allowed) {
        showMessage(msg(refusal), MessageIcon::Exclamation);
        m_list->setFocus();
        return false;
    }
    // The shown text is kept from before the edit, and m_renaming stays set until finishRename
    // clears it.
    m_renameOld = item->text(kShownColumn);
    m_renaming = true;
    return true;
}

// Renames the file first and changes the row only if that worked. The typed text has no extension,
// so the old one is put back: "Outils" typed over "Base.KZB" gives "Outils.KZB". On false this
// method has not touched the row's texts.
bool GetDataF::finishRename(QTreeWidgetItem *item, const QString &typedText)
{
    // Cleared before the first test, so the renaming state ends on whichever return is taken.
    m_renaming = false;
    const QString folder = folderShown();
    const QString oldFile = item->text(kFileColumn).trimmed();
    const QString typed = typedText.trimmed();
    const QString extension = extensionOfRow(oldFile);
    // Nothing typed, or the old name with at most a change of case, ends the rename without a
    // message.
    if (typed.isEmpty() || typed.toUpper() == oldFile.left(oldFile.size() - 4).trimmed().toUpper())
        return false;
    const QString newFile = typed + extension;
    const QString target = db::databaseLocation(folder, newFile);
    if (!db::listDatabases(folder, {newFile}).isEmpty()) {
        // The message names the kind of database that already has the name: group, virtual or
        // article.
        const int message = extension == QLatin1String(".GRP") ? 3763 : extension == QLatin1String(".VDB") ? 3802 : 3755;
        showMessage(msg(message) + QLatin1Char(' ') + typed + QLatin1Char(' ') + msg(2711), MessageIcon::Exclamation, msg(1222));
        return false;
    }
    // The same rule as for dated databases: the name of message 5073 is replaced without a
    // question.
    if (oldFile.left(oldFile.size() - 4).trimmed().toUpper() != msg(5073).trimmed().toUpper()) {
        const QString question = msg(2637) + QLatin1Char(' ') + oldFile + QLatin1Char(' ') + msg(2347) + QLatin1Char(' ')
                                 + typed + QLatin1Char('.') + oldFile.right(3);
        if (showMessage(question, MessageIcon::Question, msg(5783), MessageButtons::YesNoCancel, 2) != MessageAnswer::Yes)
            return false;
    }
    const QString source = db::databaseLocation(folder, oldFile);
    try {
        // A slash or backslash would turn the name into a path leading out of the folder shown. It
        // is thrown inside the block so that it gets the same message as the other failures.
        if (typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\')))
            throw db::Error(db::engine::kInvalidPath, QStringLiteral("Un nom de base ne peut contenir ni / ni \\."));
        if (db::databaseInUse(source))
            throw db::Error(db::engine::kFileInUse, QStringLiteral("in use"));
        db::renameDatabase(source, target);
    } catch (const db::Error &error) {
        showMessage(msg(3475) + QLatin1Char(' ') + oldFile + QLatin1Char(' ') + msg(2347) + QLatin1Char(' ') + newFile
                        + QStringLiteral("\n\n") + reasonOf(error),
                    MessageIcon::Critical, msg(3475));
        return false;
    }
    // The row is updated in place without a rebuild, with signals blocked so that the change does
    // not look like another edit. The date column keeps its text.
    QSignalBlocker block(m_list);
    item->setText(kFileColumn, newFile);
    item->setText(kShownColumn, typed);
    return true;
}

} // namespace kz
