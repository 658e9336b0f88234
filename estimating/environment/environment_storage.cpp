/*
 * Moves an estimate's environment workbook between memory and the EnvironTable of its database,
 * and imports one from another estimate. Loading ends with a usable workbook even when nothing
 * readable is stored, because a template stands in. Storing turns the workbook into bytes through
 * a temporary file and puts them in the first record with the current sheet's number. Importing
 * reads the other estimate from a private copy, compares modes, and only then replaces the
 * workbook and the two option words. The calculation options are set again after a load and before
 * a store.
 */
#include "environment_storage.h"

#include "environment_modes.h"
#include "environment_template.h"
#include "environment_translation.h"
#include "environment_variables.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/zip/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;

// The folder and the file name are joined without a separator, so TempPath has to end with one;
// the fallback adds its own. The X's are the part Qt replaces to make the name unique.
QString temporaryPattern()
{
    QString folder = TempPath;
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath() + QLatin1Char('/');
    return folder + QStringLiteral("environment-XXXXXX.VTS");
}

// The unreadable bytes of a stored environment, kept beside the estimate
// under a name no other file has; the path, empty when they could not be kept.
QString keepAside(EstimateContext &estimate, const QByteArray &bytes)
{
    // The archive path wins over the plain file path, so the copy lands beside the file the
    // estimate was opened from when it came out of an archive.
    const EstimateWindowSlot &slot = EstimateWindows[estimate.QuotationID()];
    const QFileInfo file(slot.WindowArchivePath.isEmpty() ? slot.WindowFilePath : slot.WindowArchivePath);
    QString folder = file.absolutePath();
    // A read-only folder, such as one on a write-protected share, sends the copy to DataPath
    // instead.
    if (folder.isEmpty() || !QFileInfo(folder).isWritable())
        folder = DataPath;
    // The first try has no number and later ones do: for an estimate "A" the names are
    // "A-environnement-illisible.VTS", then "A-environnement-illisible-2.VTS", up to 999.
    for (int n = 1; n < 1000; ++n) {
        const QString path = QDir(folder).filePath(
            QStringLiteral("%1-environnement-illisible%2.VTS")
                .arg(file.completeBaseName(), n == 1 ? QString() : QStringLiteral("-%1").arg(n)));
        if (QFile::exists(path))
            continue;
        QFile out(path);
        // NewOnly makes the open fail if the name was taken since the test above, so an existing
        // file is not overwritten. The function then gives up rather than trying the next number.
        if (!out.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            return {};
        // A short write, for instance on a full disk, leaves no truncated copy behind.
        if (out.write(bytes) != bytes.size()) {
            out.remove();
            return {};
        }
        return path;
    }
    return {};
}

void tell(const QString &text)
{
    showMessage(text, MessageIcon::Critical);
}

} // namespace

// A template file that is absent, unreadable or has fewer than nine sheets is replaced by one
// built in code, so callers need no failure path.
void LoadEnvironmentTemplate(sheet::Workbook &book)
{
    const QString path = ProgramPath + kEnvironmentTemplateName;
    if (QFile::exists(path) && book.read(path) == sheet::SheetError::None && book.sheetCount() >= 9)
        return;
    makeEnvironmentTemplate(book);
}

// Returns the workbook in its file format, or an empty array on any failure. The temporary file
// serves to reserve a unique name: it is closed so that the workbook can write to that path, read
// back through a second handle, and deleted when `file` goes out of scope.
QByteArray workbookBytes(const sheet::Workbook &book)
{
    QTemporaryFile file(temporaryPattern());
    if (!file.open())
        return {};
    const QString path = file.fileName();
    file.close();
    if (book.write(path) != sheet::SheetError::None)
        return {};
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

// On failure the book is either untouched, when the temporary file could not be written, or empty,
// when its content was not a workbook of at least two sheets. A caller that must keep its present
// workbook has to read into a separate one, as takeWorkbookBytes does.
bool readWorkbookBytes(sheet::Workbook &book, const QByteArray &bytes)
{
    QTemporaryFile file(temporaryPattern());
    // The flush and the close put all the bytes on disk before the workbook opens the file by
    // name.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    if (book.read(file.fileName()) == sheet::SheetError::None && book.sheetCount() >= 2)
        return true;
    book.clear();
    return false;
}

bool takeWorkbookBytes(sheet::Workbook &book, const QByteArray &bytes)
{
    // Read once, apart from the book; the book then takes the whole workbook
    // from memory, which fromBytes does all or nothing.
    sheet::Workbook read;
    if (read.fromBytes(bytes) != sheet::SheetError::None && !readWorkbookBytes(read, bytes))
        return false;
    // The file route has already checked the sheet count, but a successful fromBytes has not.
    if (read.sheetCount() < 2)
        return false;
    return book.fromBytes(read.toBytes()) == sheet::SheetError::None;
}

void LoadStoredEnvironmentWorkbook(EstimateContext &estimate, bool dontLoad)
{
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    // Loads the template and returns the estimate to mode 0, whose formulas the template already
    // holds. The calculation options come last because they apply to the workbook just loaded.
    auto fromTemplate = [&] {
        LoadEnvironmentTemplate(environment);
        estimate.window().PVMode = 0;
        SetEnvironmentBookCalcOptions(estimate);
    };
    if (dontLoad) {
        tell(msg(1138));
        fromTemplate();
        return;
    }
    // Stays empty when the table has no record or cannot be read; both cases are then treated as
    // an estimate without a stored environment.
    QByteArray stored;
    int currentSheet = 0;
    try {
        db::Recordset table = estimate.WPRObject().openTable(QStringLiteral("EnvironTable"));
        table.moveFirst();
        if (!table.eof()) {
            stored = table.chunk(u"DataString", 0, table.byteSize(u"DataString"));
            currentSheet = table.value(u"CurrentSheet").toInt();
        }
    } catch (const db::Error &) {
        stored.clear();
    }
    // An estimate that never stored its environment keeps its mode: the
    // template takes that mode's formulas.
    if (stored.isEmpty()) {
        LoadEnvironmentTemplate(environment);
        // The mode is limited to 0 to 2 for the formulas alone; the window's own value is left as
        // it is.
        const int mode = std::clamp(int(estimate.window().PVMode), 0, 2);
        if (mode != 0)
            WritePVModeFormulas(environment, mode);
        SetEnvironmentBookCalcOptions(estimate);
        return;
    }
    if (!readWorkbookBytes(environment, stored)) {
        // The bytes are saved before the template takes over, since the next
        // StoreEnvironmentWorkbook overwrites the record they came from. The message gives the
        // path only if the copy succeeded.
        const QString aside = keepAside(estimate, stored);
        tell(msg(3876) + QStringLiteral("\r\r") + msg(5693) + (aside.isEmpty() ? QString() : QStringLiteral("\r") + aside));
        fromTemplate();
        return;
    }
    // Sheets are numbered from 1. A missing value reads as 0 and is ignored, as is a number beyond
    // the last sheet.
    if (currentSheet >= 1 && currentSheet <= environment.sheetCount())
        environment.setCurrentSheet(currentSheet);
    SetEnvironmentBookCalcOptions(estimate);
}

// Turns on iteration, which lets circular formulas settle, but keeps the iteration count and
// tolerance the workbook already has. SetQuotationBookCalcOptions imposes fixed limits instead.
void SetEnvironmentBookCalcOptions(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    book.setAutoRecalc(true);
    book.setIteration(true, book.maxIterations(), book.maxChange());
}

void SetQuotationBookCalcOptions(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    book.setIteration(true, 100, 0.001);
    book.setAutoRecalc(true);
}

// Returns an empty string on success, otherwise the text to show. The bytes are made before the
// table is opened, so a workbook that cannot be written leaves the stored record as it was.
QString StoreEnvironmentWorkbook(EstimateContext &estimate)
{
    SetEnvironmentBookCalcOptions(estimate);
    const sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const QByteArray bytes = workbookBytes(book);
    if (bytes.isEmpty())
        return msg(kWorkbookNotWritten);
    try {
        db::Recordset table = estimate.WPRObject().openTable(QStringLiteral("EnvironTable"));
        // Record 1, the first one; an estimate without it gets it.
        table.moveFirst();
        if (table.eof())
            table.addNew();
        else
            table.edit();
        table.setValue(u"DataString", bytes);
        table.setValue(u"CurrentSheet", book.currentSheet());
        table.update();
    } catch (const db::Error &error) {
        return error.description();
    }
    return {};
}

// Returns true even when the other estimate holds no environment; `other.bytes` is then empty and
// the caller has to test it. On failure `other` is unchanged and `error` holds the message.
bool ReadEnvironmentOfEstimateFile(const QString &path, OtherEnvironment &other, QString &error)
{
    auto failed = [&error](const QString &detail) {
        error = msg(4137) + QStringLiteral("\r") + msg(2344) + QStringLiteral("\r\r") + detail;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return failed(path);
    QTemporaryDir folder(QFileInfo(temporaryPattern()).absolutePath() + QStringLiteral("/other-estimate-XXXXXX"));
    if (!folder.isValid())
        return failed(folder.errorString());
    const QString copy = folder.filePath(QStringLiteral("other.DEV"));
    if (path.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive)) {
        // An archive without a .DEV entry gets a second chance with its first entry, whatever its
        // name. Other errors are reported at once.
        zip::ReadResult result = zip::extractMatching(path, QStringLiteral("*.DEV"), copy);
        if (result == zip::ReadResult::NoSuchEntry)
            result = zip::extractEntry(path, 0, copy);
        if (result != zip::ReadResult::Ok)
            return failed(zip::readResultText(result, &msg));
    } else if (!QFile::copy(path, copy)) {
        return failed(path);
    }
    // QFile::copy carries over the source's permissions, so a read-only estimate would give a
    // read-only copy.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    OtherEnvironment read;
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(copy);
        {
            // The inner block releases this recordset before the options are queried and the
            // database is closed.
            db::Recordset table = database.openTable(QStringLiteral("EnvironTable"));
            table.moveFirst();
            if (!table.eof()) {
                read.currentSheet = table.value(u"CurrentSheet").toInt();
                read.bytes = table.chunk(u"DataString", 0, table.byteSize(u"DataString"));
            }
        }
        db::Recordset options = database.openRecordset(
            QStringLiteral("SELECT OptionLabel, OptionValue FROM OptionsTable WHERE OptionLabel IN (?, ?, ?)"),
            {QStringLiteral("Envir_Mode"), QStringLiteral("SecondEnvir_Word"), QStringLiteral("ThirdEnvir_Word")},
            db::RecordsetType::Snapshot);
        // A label absent from the table leaves its field at the default, and a null value counts
        // as 0. The query admits three labels, so the last branch takes ThirdEnvir_Word.
        for (; !options.eof(); options.moveNext()) {
            const QString label = options.value(0).toString();
            const double value = options.value(1).isNull() ? 0 : options.value(1).toDouble();
            if (label == QLatin1String("Envir_Mode"))
                read.mode = int(value);
            else if (label == QLatin1String("SecondEnvir_Word"))
                read.SecondEnvirWord = qint32(value);
            else
                read.ThirdEnvirWord = qint32(value);
        }
        database.close();
    } catch (const db::Error &dbError) {
        return failed(dbError.description());
    }
    other = read;
    return true;
}

// Returns true only when the workbook was replaced. Every check that can refuse the file comes
// before the first change to the estimate's state.
bool ELoadFullSheetMnu_Click(EstimateContext &estimate)
{
    FileRequest request;
    request.title = msg(3246);
    request.filter = msg(2867);
    request.folder = SecondPath;
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    const QString path = chosen->trimmed();
    const EstimateWindowSlot &slot = EstimateWindows[estimate.QuotationID()];
    // Both paths of this estimate are compared, as absolute paths and without regard to case, so
    // choosing its archive or its working file is refused alike.
    for (const QString &own : {slot.WindowArchivePath, slot.WindowFilePath}) {
        if (!own.isEmpty() && QFileInfo(own).absoluteFilePath().compare(QFileInfo(path).absoluteFilePath(),
                                                                          Qt::CaseInsensitive) == 0) {
            showMessage(msg(4098), MessageIcon::Exclamation);
            return false;
        }
    }
    OtherEnvironment other;
    QString error;
    if (!ReadEnvironmentOfEstimateFile(path, other, error)) {
        showMessage(error, MessageIcon::Critical, msg(3367));
        return false;
    }
    if (other.bytes.isEmpty()) {
        showMessage(msg(4087), MessageIcon::Exclamation);
        return false;
    }
    EstimateWindowState &w = estimate.window();
    // The modes must match exactly. The clamp below only picks the wording: a stored mode of 7 is
    // refused and named with the third message.
    if (other.mode != w.PVMode) {
        const int modeWords[] = {2434, 2431, 1614};
        showMessage(msg(4100) + QStringLiteral("\r") + msg(5318) + msg(modeWords[std::clamp(other.mode, 0, 2)]),
                    MessageIcon::Exclamation, msg(4730));
        return false;
    }
    // Installed only once read whole: the window's workbook stays as it was otherwise.
    sheet::Workbook &environment = estimate.workbook(kEnvironmentWorkbook);
    if (!takeWorkbookBytes(environment, other.bytes)) {
        showMessage(msg(3879), MessageIcon::Critical);
        return false;
    }
    if (other.currentSheet >= 1 && other.currentSheet <= environment.sheetCount())
        environment.setCurrentSheet(other.currentSheet);
    // The two words are kept in the window's state and among the document's options, so both must
    // change together.
    w.SecondEnvirWord = other.SecondEnvirWord;
    w.ThirdEnvirWord = other.ThirdEnvirWord;
    EstimateOptions &options = estimate.document().options;
    options.numbers.insert(QStringLiteral("SecondEnvir_Word"), other.SecondEnvirWord);
    options.numbers.insert(QStringLiteral("ThirdEnvir_Word"), other.ThirdEnvirWord);
    SetEnvironmentBookCalcOptions(estimate);
    LoadENVVar(estimate);
    // Names made in another language take this one's wording.
    ShouldTranslateVariables(estimate);
    w.NeedEnvirRefresh = -1;
    estimate.document().RecordEnvironSheet = -1;
    estimate.SetNeedToSave();
    return true;
}

} // namespace kz
