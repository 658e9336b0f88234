// Report profiles from the window: recorded under a name, loaded from the
// list of recent profiles, the program folder or a file dialog; the lock of
// the layout and its password.
#include "report_gen.h"

#include "profile_dialogs.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/secrets.h"
#include "common/user_prompts.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/profile_list.h"
#include "reports/engine/profile_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kz::report {

namespace {

constexpr int kProfileFilter = 2881, kLoadTitle = 1508, kRecordTitle = 2401;
constexpr int kCaption = 3532, kLoadFailed = 3447;
constexpr int kDataFolderRefused = 4270, kOtherFolder = 2408, kRecordFailed = 3335, kNotRecorded = 6205;
// "Le classeur enregistré avec le profile ... est introuvable", title "Copie introuvable".
constexpr int kNoSecondWorkbook = 6856, kNoSecondWorkbookEnd = 754, kNoSecondWorkbookTitle = 2846;
constexpr int kClearList = 1421, kGoOn = 6786, kClearTitle = 2137;
// Both settings sit in column 1 of the profile's settings sheet. Recorded profiles hold them at
// these rows, so moving a row would make readLockSettings miss the lock of profiles already on
// disk.
constexpr int kLockWordRow = 126, kLockedRow = 127;
constexpr int kNoFile = 9958, kNoProfile = 9959;

QString profileFilter()
{
    return msg(kProfileFilter);
}

} // namespace

// Starting folder of both file dialogs: the folder of the profile in use or, while there is none,
// that of the file named by DisplayFileName.
QString ReportGen::profileDialogFolder() const
{
    if (!CurrentProfilePath.isEmpty())
        return QFileInfo(CurrentProfilePath).absolutePath();
    return QFileInfo(m_handOff.DisplayFileName).absolutePath();
}

// Changes only the profile workbook in memory; the file gets the lock when RecordProfile writes
// that workbook. A workbook without the settings sheet is left as it is.
void ReportGen::writeLockSettings()
{
    sheet::Workbook &profile = Book(2);
    if (profile.sheetCount() < kSettingsSheet)
        return;
    // The password is kept hashed; the clear one of an older profile is
    // hashed as it is recorded again.
    ThePasswordProfile = storedSecret(ThePasswordProfile);
    profile.setText(kSettingsSheet, kLockWordRow, 1, ThePasswordProfile);
    // Written as -1 or 0, while readLockSettings takes any number but 0 as locked.
    profile.setNumber(kSettingsSheet, kLockedRow, 1, ReportIsLocked ? -1 : 0);
}

void ReportGen::readLockSettings()
{
    const sheet::Workbook &profile = Book(2);
    const QString held = profile.text(kSettingsSheet, kLockWordRow, 1).trimmed();
    // A hash must stay letter for letter as it was recorded, so only a password held in clear is
    // put in capitals.
    ThePasswordProfile = isHashedSecret(held) ? held : held.toUpper();
    ReportIsLocked = profile.number(kSettingsSheet, kLockedRow, 1) != 0;
}

// The type and lock settings go into Book(2) first, then that workbook is written and, for a
// spreadsheet type, Book(1) beside it. The recent list, the current path and the window title move
// to the new file only after every write has succeeded; a cancelled dialog, a refused folder or a
// failed write returns before that.
void ReportGen::RecordProfile(bool GenrPro)
{
    if (GenrPro) {
        recordGenericProfile();
        return;
    }
    if (Book(2).sheetCount() < kSettingsSheet)
        return;
    FileRequest request;
    request.title = msg(kRecordTitle);
    request.filter = profileFilter();
    request.folder = profileDialogFolder();
    request.fileName = QFileInfo(CurrentProfilePath).fileName();
    const std::optional<QString> chosen = prompts().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QString path = chosen->trimmed();
    // Only a name without any suffix is completed: "Site" becomes "Site.PFL", while "Site.v2"
    // already has the suffix "v2" and is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".PFL");
    const QFileInfo target(path);
    // The data folder takes no profile but GENERIC.PFL, whatever the case of its letters. QDir
    // compares the folders themselves, so another spelling of the same path is refused too.
    if (target.fileName().trimmed().toUpper() != QStringLiteral("GENERIC.PFL")
        && QDir(target.absolutePath()) == QDir(DataPath)) {
        showMessage(msg(kDataFolderRefused) + QStringLiteral("\r\r") + msg(kOtherFolder), MessageIcon::Exclamation);
        return;
    }
    writeTypeSettings();
    writeLockSettings();
    // The qualifier is needed: inside this class the plain name would find the method itself. The
    // function returns an empty text on success.
    if (!report::RecordProfile(Book(2), path).isEmpty()) {
        showMessage(msg(kRecordFailed) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(kNotRecorded),
                    MessageIcon::Critical);
        return;
    }
    if (m_type.spreadsheetType() && !RecordSecondWorkbook(Book(1), path).isEmpty()) {
        showMessage(msg(kRecordFailed) + QLatin1Char(' ') + secondWorkbookPath(path) + QLatin1Char(' ')
                        + msg(kNotRecorded),
                    MessageIcon::Critical);
        return;
    }
    RememberProfile(path);
    CurrentProfilePath = path;
    setWindowTitle(msg(kCaption) + QStringLiteral(" [") + path + QLatin1Char(']'));
}

// Brings back the workbook recorded beside a profile, only when the type is the spreadsheet
// edition; m_type must therefore already hold the profile's own type. A missing or unreadable
// workbook returns false and leaves Book(1) untouched, with a message unless the profile is the
// generic one.
bool ReportGen::loadSecondWorkbook(const QString &profilePath, bool generic)
{
    if (!m_type.ShowSpreadSheetEdition)
        return false;
    sheet::Workbook kept;
    const QString path = secondWorkbookPath(profilePath);
    if (!QFileInfo::exists(path) || kept.read(path) != sheet::SheetError::None) {
        if (!generic)
            showMessage(msg(kNoSecondWorkbook) + QLatin1Char(' ') + profilePath + QLatin1Char(' ') + msg(kNoSecondWorkbookEnd),
                        MessageIcon::Critical, msg(kNoSecondWorkbookTitle));
        return false;
    }
    // The edition's own sheets come back; the refresh of the build lays the
    // estimate's sheets over them again.
    m_view->setWorkbook(nullptr);
    Book(1).fromBytes(kept.toBytes());
    return true;
}

// With LoadTheFile the generic profile is loaded; otherwise the path given, or one asked for when
// it is empty. False with ErrMet still false means a cancelled dialog or a generic profile that
// failed, which sets ProfileLoadFailed and shows no message. False with ErrMet true means that
// another profile failed and the user was told. On success XTernalProfilToLoad holds the path
// loaded, which chooseProfile needs for the recent list.
bool ReportGen::LoadProfile(bool LoadTheFile, bool &ErrMet, QString &XTernalProfilToLoad)
{
    ErrMet = false;
    QString path = LoadTheFile ? genericProfilePath() : XTernalProfilToLoad.trimmed();
    if (path.isEmpty()) {
        FileRequest request;
        request.title = msg(kLoadTitle);
        request.filter = profileFilter();
        request.folder = profileDialogFolder();
        request.fileName = QFileInfo(CurrentProfilePath).fileName();
        const std::optional<QString> chosen = prompts().openFileName(request);
        if (!chosen || chosen->trimmed().isEmpty()) {
            UpdateToolStates();
            ArrangeWindow();
            return false;
        }
        path = chosen->trimmed();
    }
    // Read aside first: a profile that cannot be read leaves the layout as it is.
    sheet::Workbook read;
    const sheet::SheetError error = read.read(path);
    // Fewer than four sheets is no profile, even when the workbook itself reads well. The message
    // then tells a missing file from one that exists but does not serve.
    if (error != sheet::SheetError::None || read.sheetCount() < 4) {
        if (LoadTheFile) {
            ProfileLoadFailed = true;
        } else {
            const QString reason = msg(QFileInfo::exists(path) ? kNoProfile : kNoFile);
            showMessage(msg(kLoadFailed) + QLatin1Char(' ') + path + QStringLiteral("\r\r") + reason,
                        MessageIcon::Critical);
            ErrMet = true;
        }
        ArrangeWindow();
        return false;
    }
    sheet::Workbook &profile = Book(2);
    // The view lets go of its workbook before the workbooks underneath are replaced.
    m_view->setWorkbook(nullptr);
    profile.read(path);
    // A profile of four sheets gets a fifth one of a single row, before the settings are read
    // below.
    if (profile.sheetCount() == 4) {
        profile.insertSheets(5, 1);
        profile.setMaxRow(5, 1);
    }
    // The type comes first: loadSecondWorkbook decides by m_type whether there is a second
    // workbook to fetch.
    readTypeSettings();
    readLockSettings();
    settleProfileFoldMarks();
    loadSecondWorkbook(path, QFileInfo(path) == QFileInfo(genericProfilePath()));
    CurrentProfilePath = path;
    XTernalProfilToLoad = path;
    ProfileLoaded = ProfileInPlace = LayoutEstablished = true;
    // The path shows in the title only for a profile other than the generic load.
    setWindowTitle(LoadTheFile ? msg(kCaption) : msg(kCaption) + QStringLiteral(" [") + path + QLatin1Char(']'));
    // The report built again on the profile.
    RemoveAllPageBreaks();
    return true;
}

// The list answers with one of two commands starting with a colon, with the path of a profile, or
// with nothing. The empty path passed for the load command is what makes LoadProfile open its file
// dialog.
void ReportGen::chooseProfile()
{
    EmulateListBox list(this);
    list.exec();
    const QString answer = list.answer();
    bool failed = false;
    QString path;
    if (answer == QStringLiteral(":LOADPROFIL")) {
        // Only a profile found through the dialog is added to the list here, and only once it has
        // loaded; one picked below came from the list.
        if (LoadProfile(false, failed, path))
            RememberProfile(path);
    } else if (answer == QStringLiteral(":CLEARPROFIL")) {
        if (showMessage(msg(kClearList) + QStringLiteral("\r\r") + msg(kGoOn), MessageIcon::Question, msg(kClearTitle),
                        MessageButtons::YesNo, 2)
            == MessageAnswer::Yes)
            QFile::remove(profileListPath());
    } else if (!answer.isEmpty()) {
        path = answer;
        LoadProfile(false, failed, path);
    }
    if (failed)
        AfterError();
    m_view->setEnabled(true);
    m_view->setFocus();
}

// The password and the lock are taken from the form however it was closed, and put in Book(2) at
// once so that the next recording carries them. Only a changed lock shows or hides the edition
// band and clears the page breaks; otherwise the view just gets the focus back.
void ReportGen::lockReport()
{
    const bool wasLocked = ReportIsLocked;
    LockForm form(ReportIsLocked, ThePasswordProfile, this);
    form.exec();
    ThePasswordProfile = form.storedPassword();
    ReportIsLocked = form.locked();
    writeLockSettings();
    if (ReportIsLocked != wasLocked) {
        m_bar.band(QStringLiteral("Edition2"))->setVisible(!ReportIsLocked);
        RemoveAllPageBreaks();
    } else {
        m_view->setEnabled(true);
        m_view->setFocus();
    }
}

} // namespace kz::report
