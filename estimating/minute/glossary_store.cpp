/*
 * Keeps the numbered glossary entries as rows of the buffer database's Minute table and moves them
 * to and from .GLO files. An entry has lines under its own key and an image row under a shared
 * key; the image rows serve to find free numbers. Loading replaces only the glossary rows inside
 * the buffer, while saving copies the whole buffer file, so the installed hold must close the
 * buffer first and reopen it afterwards. GlossaryModified and Settings.currentGlossary decide
 * whether a load first saves, asks or goes straight on.
 */
#include "glossary_store.h"
#include "glossary_file.h"

#include "line_clipboard.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cassert>

namespace kz {

// Set here by ClearGlossaryEntry and reset once a load or save has fully succeeded; a quiet save
// does nothing while it is false.
bool GlossaryModified = false;

namespace {

constexpr int kListedFiles = 25;

// Not owned: nothing here deletes it, so the installed object must outlive its last use by
// SaveGlossary.
GlossaryBufferHold *g_hold = nullptr;

const QString kBlank = QStringLiteral(" ");

// Every glossary row's key starts so: the entries, their older keys, the images.
const QString kGlossaryKeyPrefix = QStringLiteral("GLOSSARY-");

GlossaryBufferHold &bufferHold()
{
    assert(g_hold && "the main window installs the glossary's buffer hold");
    if (!g_hold)
        throw std::logic_error("no glossary buffer hold installed");
    return *g_hold;
}

// Replaces `target` by a copy of `source`, through a temporary file beside
// it, so a failed copy leaves `target` as it was.
bool copyOver(const QString &source, const QString &target)
{
    const QString temporary = target + QStringLiteral(".kzt");
    // QFile::copy refuses to overwrite, so a leftover temporary would make the copy fail.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    // Synced before the rename, so the target's name is not given to contents that may not have
    // reached the disk.
    if (!sys::syncFile(temporary) || !sys::renameDurably(temporary, target)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void tellCopyFailure(const QString &source, const QString &target)
{
    showMessage(msg(3398) + kBlank + source + kBlank + msg(6698) + kBlank + target, MessageIcon::Critical);
}

void setGlossaryName(const QString &name)
{
    Settings.currentGlossary = name.toUpper();
    WriteSettingsFile();
}

bool samePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

bool insideDataFolder(const QString &path)
{
    // Only the direct parent counts; a file in a subfolder of DataPath is outside.
    return samePath(QFileInfo(path).absolutePath(), DataPath);
}

// The file dialog of the glossary files: the data folder, glossaries only.
FileRequest glossaryFileRequest(int title)
{
    FileRequest request;
    request.title = msg(title);
    request.folder = DataPath;
    request.filter = msg(2877);
    return request;
}

// The file a save-as goes to, asked and checked; empty when there is none.
QString chooseSaveTarget()
{
    const std::optional<QString> chosen = prompts().saveFileName(glossaryFileRequest(2394));
    if (!chosen || chosen->trimmed().isEmpty())
        return {};
    QString target = chosen->trimmed();
    // The check gets the bare name and the extension separately: a chosen "letters.glo" goes in as
    // "letters", and the lines after the check make the target end in ".GLO" in capitals.
    if (target.endsWith(QLatin1String(".GLO"), Qt::CaseInsensitive))
        target.chop(4);
    if (!CheckFolderValidity(target, QStringLiteral(".GLO")))
        return {};
    if (target.endsWith(QLatin1String(".GLO"), Qt::CaseInsensitive))
        target = target.left(target.size() - 3) + QStringLiteral("GLO");
    else
        target += QStringLiteral(".GLO");
    if (!insideDataFolder(target)) {
        showMessage(msg(6009) + kBlank + DataPath + kBlank + msg(534) + QStringLiteral("\r\n\r\n") + msg(6795),
                    MessageIcon::Question, msg(5811), MessageButtons::YesNo, 2);
        return {};
    }
    return target;
}

db::Database openBuffer(db::Workspace &workspace)
{
    return workspace.openDatabase(bufferDatabasePath());
}

} // namespace

QString GlossaryEntryKey(int number)
{
    // Zero-padded to three digits: 7 gives "GLOSSARY-----007". The padding does not shorten larger
    // numbers, so above 999 the key grows past 16 characters.
    return QStringLiteral("GLOSSARY-----%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString olderGlossaryEntryKey(int number)
{
    // One more dash and one digit fewer keep the length at 16: 7 gives "GLOSSARY------07". Numbers
    // outside 1 to 99 have no such key and give an empty string, which callers must test for.
    return number >= 1 && number < 100 ? QStringLiteral("GLOSSARY------%1").arg(number, 2, 10, QLatin1Char('0'))
                                       : QString();
}

void installGlossaryBufferHold(GlossaryBufferHold *hold)
{
    g_hold = hold;
}

/* The entries */

QList<GlossaryImage> glossaryImages()
{
    return readGlossaryImages(bufferDatabasePath());
}

int FindFreeGlossaryNumber()
{
    QList<bool> used(kGlossaryEntries + 1, false);
    for (const GlossaryImage &image : glossaryImages()) {
        // A row whose two texts are both empty counts as free, because ClearGlossaryEntry empties
        // an image row without deleting it.
        if (image.number >= 1 && image.number <= kGlossaryEntries)
            used[image.number] = !image.description.isEmpty() || !image.reference.isEmpty();
    }
    for (int number = 1; number <= kGlossaryEntries; ++number) {
        if (!used[number])
            return number;
    }
    return 0;
}

void ClearGlossaryEntry(int number)
{
    // Raised before the database work, so it stays set even when an error, which is not caught
    // here, leaves the function.
    GlossaryModified = true;
    db::Workspace workspace;
    db::Database buffer = openBuffer(workspace);
    db::TransactionGuard guard(workspace);
    // The image keeps its row, its whole-minute index and its memo; the
    // texts become empty and the numbers 0.
    const db::TableDef lines = buffer.tableDef(QStringLiteral("Minute"));
    QStringList assignments;
    // The first two fields are skipped as the row's key; writeGlossaryImage sets TaskIndex and
    // LineNumber itself and also copies from the third field on. Building the list from the table
    // definition clears fields this code does not name.
    for (const db::FieldDef &field : lines.fields.mid(2)) {
        if (field.name == QLatin1String("IndexForWholeMinute") || field.type == db::FieldType::Memo)
            continue;
        assignments << field.name + (field.type == db::FieldType::Text ? QStringLiteral(" = ''")
                                                                       : QStringLiteral(" = 0"));
    }
    buffer.execute(QStringLiteral("UPDATE Minute SET %1 WHERE TaskIndex = ? AND LineNumber = ?")
                       .arg(assignments.join(QStringLiteral(", "))),
                   {kGlossaryImageKey, number});
    buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {GlossaryEntryKey(number)});
    if (const QString older = olderGlossaryEntryKey(number); !older.isEmpty())
        buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {older});
    guard.commit();
}

void writeGlossaryImage(int number)
{
    try {
        db::Workspace workspace;
        db::Database buffer = openBuffer(workspace);
        db::Recordset first = buffer.openRecordset(
            QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {GlossaryEntryKey(number)},
            db::RecordsetType::Snapshot);
        if (first.eof())
            return;
        db::Recordset image = buffer.openTable(QStringLiteral("Minute"));
        image.setIndex(QStringLiteral("IndexOnTaskAndLine"));
        // An existing row is edited, so its IndexForWholeMinute survives the copy below, which
        // passes over that field.
        if (image.seek(db::SeekComparison::Equal, {kGlossaryImageKey, number})) {
            image.edit();
        } else {
            image.addNew();
            image.setValue(u"TaskIndex", kGlossaryImageKey);
            image.setValue(u"LineNumber", number);
        }
        for (int field = 2; field < first.fieldCount(); ++field) {
            const QString name = first.field(field).name;
            if (name != QLatin1String("IndexForWholeMinute"))
                image.setValue(name, first.value(field));
        }
        image.update();
    } catch (const db::Error &) {
        // The image is written with errors ignored: the entry's lines are stored.
    }
}

/* Glossary files */

QStringList ListGlossaryFiles(bool warnPastLimit)
{
    QStringList names;
    const QFileInfoList files = QDir(DataPath).entryInfoList(QStringList{QStringLiteral("*.glo")},
                                                             QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (!file.fileName().endsWith(QLatin1String(".glo"), Qt::CaseInsensitive) || file.fileName().size() <= 4)
            continue;
        // Tested before appending, so the message needs a 26th match; exactly 25 files give none.
        if (names.size() == kListedFiles) {
            if (warnPastLimit)
                showMessage(msg(6849), MessageIcon::Information);
            break;
        }
        names << ProperCase(file.fileName().chopped(4));
    }
    return names;
}

bool LoadGlossaryFile(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    // A successful quiet save resets GlossaryModified, so the question further down comes up only
    // for changes made while no glossary name was set.
    if (!Settings.currentGlossary.isEmpty() && !SaveGlossary(GlossarySave::Quiet))
        return false;
    const QString source = DataPath + name + QStringLiteral(".glo");
    // Saved files end in ".GLO", so on a case-sensitive file system this spelling may not exist;
    // the search below ignores case and, without a match, leaves this path for isGlossaryFile to
    // test.
    QString found = source;
    // The file as the folder spells its extension.
    for (const QFileInfo &file : QDir(DataPath).entryInfoList(QDir::Files)) {
        if (file.fileName().compare(name + QStringLiteral(".glo"), Qt::CaseInsensitive) == 0)
            found = file.absoluteFilePath();
    }
    if (GlossaryModified
        && showMessage(msg(1440) + QStringLiteral("\r\n\r\n") + msg(2665), MessageIcon::Question, msg(1505),
                       MessageButtons::YesNoCancel)
               != MessageAnswer::Yes)
        return false;
    if (!isGlossaryFile(found)) {
        showMessage(msg(3364) + kBlank + found, MessageIcon::Exclamation, msg(3455));
        return false;
    }
    // Only the glossary's rows change: the copy buffer, the whole-minute
    // buffer and the copied tasks the buffer also holds stay as they are.
    try {
        db::Workspace workspace;
        db::Database buffer = openBuffer(workspace);
        db::TransactionGuard guard(workspace);
        // The 9 is the length of kGlossaryKeyPrefix and must change with it. Deleting first keeps
        // the incoming rows from joining old ones, and the shared transaction ties both steps
        // together.
        buffer.execute(QStringLiteral("DELETE FROM Minute WHERE SUBSTR(TaskIndex, 1, 9) = ?"), {kGlossaryKeyPrefix});
        buffer.copyRowsFrom(QStringLiteral("Minute"), found, QStringLiteral("Minute"),
                            QStringLiteral("SUBSTR(TaskIndex, 1, 9) = ?"), {kGlossaryKeyPrefix});
        guard.commit();
    } catch (const db::Error &) {
        showMessage(msg(3364) + kBlank + found, MessageIcon::Exclamation, msg(3455));
        return false;
    }
    setGlossaryName(name);
    GlossaryModified = false;
    return true;
}

bool SaveGlossary(GlossarySave mode)
{
    QString target;
    if (mode == GlossarySave::Quiet) {
        if (!GlossaryModified)
            return true;
        // LoadGlossaryFile calls this only with a current name set; an empty one would make the
        // target a bare ".GLO", which ListGlossaryFiles skips.
        target = DataPath + Settings.currentGlossary + QStringLiteral(".GLO");
    } else {
        target = chooseSaveTarget();
        if (target.isEmpty())
            return false;
    }
    GlossaryBufferHold &hold = bufferHold();
    // The buffer is closed just for the copy; each return below this point comes after
    // reopenBuffer has been called.
    hold.closeBuffer();
    const QString buffer = bufferDatabasePath();
    if (!copyOver(buffer, target)) {
        tellCopyFailure(buffer, target);
        hold.reopenBuffer();
        return false;
    }
    if (!hold.reopenBuffer()) {
        showMessage(msg(3484) + QStringLiteral("\r\n\r\n") + msg(2800), MessageIcon::Critical);
        return false;
    }
    // Only the last extension is cut off: "a.b.GLO" gives the name "a.b", before setGlossaryName
    // puts it in capitals.
    if (mode == GlossarySave::SaveAs)
        setGlossaryName(QFileInfo(target).completeBaseName());
    GlossaryModified = false;
    return true;
}

void DeleteGlossaryFile()
{
    const std::optional<QString> chosen = prompts().openFileName(glossaryFileRequest(2134));
    if (!chosen || chosen->isEmpty())
        return;
    if (showMessage(msg(2642) + kBlank + *chosen + kBlank + QStringLiteral("?"), MessageIcon::Question, msg(2135),
                    MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    const QFileInfo file(*chosen);
    // With the name kept, the next load would quietly save changes back under the deleted name.
    // The buffer's rows and GlossaryModified are left untouched.
    if (insideDataFolder(*chosen) && !Settings.currentGlossary.isEmpty()
        && file.completeBaseName().toUpper() == Settings.currentGlossary.toUpper())
        setGlossaryName(QString());
    QFile::remove(*chosen);
}

} // namespace kz
