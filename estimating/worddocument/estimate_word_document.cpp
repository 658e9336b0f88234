/*
 * Keeps the word processor document of an estimate in two places: a working file on disk that the
 * user edits, and a copy of its bytes in the estimate's database. Opening takes the working file
 * if there is one, else the stored copy, else a fresh copy of the master filled by a first write.
 * Later writes edit the working file, and storing copies it back when its digest has changed. The
 * state kept with each estimate links these steps: path, option letters, digest of the stored
 * copy, and whether a store failed. The commands and document hooks are registered at the end.
 */
#include "estimate_word_document.h"

#include "bill_document.h"
#include "word_document_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/document_host.h"
#include "estimating/documents/master_document.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/row_text_window.h"
#include "estimating/management/record_merge.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/line_attachments.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/schema.h"
#include "platform/office/word_document.h"
#include "platform/office/word_package.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/shell_open.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace kz {

namespace {

const QString kWordTable = QStringLiteral("WordTable");
const QString kNewLine = QStringLiteral("\n");

// The digest serves to tell whether the working file still equals the copy in the estimate,
// without keeping a second copy of the document in memory.
QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// No value means that the file could not be opened; an empty file gives an empty array. Callers
// report the first as an error.
std::optional<QByteArray> fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Removes the document, the merge workbook beside it and then the folder. For
// "Word-abc/Devis.docx" the workbook is "Word-abc/Devis.docx.xlsx". The prefix test keeps the
// shared temporary folder, used when no own folder could be made, from being a target, and rmdir
// leaves a folder that still holds other files.
void removeWorkingFile(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    const QFileInfo file(path);
    QFile::remove(file.absolutePath() + QLatin1Char('/') + file.fileName() + QStringLiteral(".xlsx"));
    if (file.absoluteDir().dirName().startsWith(QStringLiteral("Word-")))
        QDir().rmdir(file.absolutePath());
}

// The desktop shows the document; without a word processor the user is told
// where the file is.
void showDocument(const QString &path)
{
    if (!sys::openWithDesktop(path))
        showMessage(msg(4666) + kNewLine + kNewLine + msg(4370) + kNewLine + QDir::toNativeSeparators(path),
                    MessageIcon::Exclamation, msg(4667));
}

void ShowNoWordDocumentMessage()
{
    showMessage(msg(1152), MessageIcon::Information, msg(5252));
}

// --- The progress panel ---------------------------------------------------------

// The small panel of a long write: the task being written and a button to
// stop; the write looks at the button before each task and each table cell.
class WritingPanel : public QDialog
{
public:
    explicit WritingPanel(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("ShowPaging"));
        setWindowTitle(msg(5252));
        auto *layout = new QVBoxLayout(this);
        m_label = new QLabel(msg(6528), this);
        QFont bold = m_label->font();
        bold.setBold(true);
        m_label->setFont(bold);
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
        m_stop = new QPushButton(msg(432), this);
        m_stop->setObjectName(QStringLiteral("Command1"));
        layout->addWidget(m_stop);
        // A click only raises a flag; the write ends when it next asks cancelled(). The button is
        // disabled at once to show that the click was heard.
        connect(m_stop, &QPushButton::clicked, this, [this] {
            m_cancelled = true;
            m_stop->setText(msg(6528));
            m_stop->setEnabled(false);
        });
        // The panel stays enabled while the windows behind it are not.
        setEnabled(true);
        // The panel is shown and painted here, before the caller starts reading tasks and writing,
        // which keeps the thread busy.
        show();
        QCoreApplication::processEvents();
    }
    // Shown, and the button heard, a few times a second: a write of
    // thousands of rows is not slowed by repainting each one.
    void progress(const QString &text)
    {
        // The timer is not valid before the first call, so the first text is shown at once. After
        // that a call within 40 ms of the last one shown is dropped: with calls at 0, 15 and 45
        // ms, the second text never appears.
        if (m_shown.isValid() && m_shown.elapsed() < 40)
            return;
        m_label->setText(text);
        // The write runs on the thread of the windows, so this is where a click on the button gets
        // delivered. Without it the flag could not change while the write goes on.
        QCoreApplication::processEvents();
        m_shown.start();
    }
    bool cancelled() const { return m_cancelled; }

private:
    QLabel *m_label = nullptr;
    QPushButton *m_stop = nullptr;
    bool m_cancelled = false;
    QElapsedTimer m_shown;
};

// --- What the writer is given ---------------------------------------------------

// A line's text document as a .docx: an older line keeps rich text, which
// is written out as a document of its own.
QByteArray documentOfLine(const db::Value &field, const QString &freeField, bool *unreadable)
{
    QString error;
    const std::optional<QByteArray> bytes = ExtractLineAttachment(field, freeField, AttachmentKind::Document, &error);
    // Two cases end here and must stay apart: a line that simply has no document, and one whose
    // document could not be taken out. The error text tells them apart, and only the second is
    // shown to the user as unreadable.
    if (!bytes || bytes->isEmpty()) {
        *unreadable = !error.isEmpty();
        return {};
    }
    // A .docx is a zip package and begins with these two letters. The bytes are passed on without
    // being opened, so a damaged package is noticed later, by the writer.
    if (bytes->startsWith("PK"))
        return *bytes;
    // Anything else is read as an older stored text and converted. If either the reading or the
    // conversion fails, the line counts as unreadable.
    if (const std::optional<office::WordDocument> text = readStoredDocument(*bytes))
        if (const std::optional<QByteArray> docx = wordDocumentBytes(*text))
            return *docx;
    *unreadable = true;
    return {};
}

// The tasks of the tree sheet in their order, with their bookmarks and, when
// the document takes tables, the lines of their minutes.
std::vector<BillTask> billTasksOf(EstimateContext &estimate, const DocumentOptions &options)
{
    std::vector<BillTask> tasks;
    const sheet::Workbook &book = estimate.quotation();
    QHash<QString, size_t> byCode;
    // The list ends at the first row whose code does not have 16 characters, so an empty row
    // closes it and rows below are not read.
    for (int row = kFirstTaskRow + 1;; ++row) {
        const QString code = book.text(kTreeSheet, row, TreeColumn::Code);
        if (code.size() != 16)
            break;
        BillTask task;
        task.code = code;
        task.number = book.text(kTreeSheet, row, TreeColumn::Label);
        task.label = book.text(kTreeSheet, row, TreeColumn::Description);
        // The index is taken before the task is added, so it is the place the task is about to
        // get. Indexes are kept and not pointers, because the vector may move its tasks as it
        // grows.
        byCode.insert(code, tasks.size());
        tasks.push_back(std::move(task));
    }
    db::Database &database = estimate.WPRObject();
    // Rows of tasks that are no longer in the tree are passed over. A task without a row, or with
    // a null owner, keeps an empty bookmark and so counts as not yet written.
    database.readRows(QStringLiteral("SELECT WPRIndex, TheTaskOwner FROM WordProc"), {}, [&](const db::RowValues &row) {
        const auto found = byCode.constFind(row.value(0).toString());
        if (found != byCode.constEnd() && !row.value(1).isNull())
            tasks[*found].bookmark = bookmarkOfOwner(row.value(1).toString());
    });
    // Without tables the minutes are not needed, and the reading of the whole Minute table is
    // saved.
    if (!options.tables())
        return tasks;
    // A task gets a table only when its minute has its line 0.
    for (BillTask &task : tasks)
        task.hasLineZero = false;
    // The attachment column is read only when asked for, as it can be large. It is then the
    // seventh value of a row, and value(6) below may be used under the same condition alone.
    const QString fields = options.attachments ? QStringLiteral(", DataTextString") : QString();
    database.readRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Unit, Quantity, FreeField%1 FROM Minute "
                                     "WHERE LineNumber >= 0 AND LineNumber <= 9999 ORDER BY TaskIndex, LineNumber")
                          .arg(fields),
                      {}, [&](const db::RowValues &row) {
                          const auto found = byCode.constFind(row.value(0).toString());
                          if (found == byCode.constEnd())
                              return;
                          BillTask &task = tasks[*found];
                          const int number = row.value(1).toInt();
                          if (number == 0) {
                              task.hasLineZero = true;
                              return;
                          }
                          // The minute is read while its lines follow one another.
                          if (number != int(task.lines.size()) + 1)
                              return;
                          BillLine line;
                          line.number = number;
                          line.description = row.value(2).toString();
                          line.unit = row.value(3).toString();
                          // A null quantity stays without a value, which is not the same as a
                          // quantity of 0.
                          if (!row.value(4).isNull())
                              line.quantity = row.value(4).toDouble();
                          // A null free field becomes ten blanks, so code that looks at a position
                          // in it finds a character there.
                          line.freeField = row.value(5).isNull() ? QString(10, QLatin1Char(' ')) : row.value(5).toString();
                          if (options.attachments) {
                              const db::Value field = row.value(6);
                              // Ten bytes or fewer are taken as no attachment, and the line is not
                              // marked unreadable for them.
                              if (field.toByteArray().size() > 10)
                                  line.attachment = documentOfLine(field, line.freeField, &line.attachmentUnreadable);
                          }
                          task.lines.push_back(std::move(line));
                      });
    return tasks;
}

// How the minute grid shows the description, the unit and the quantity: the
// alignment of their columns and the quantity's number format. A column the
// grid does not show keeps the usual alignment; a hidden quantity is not
// written. Before the grid's first layout nothing is known: the usual look.
MinuteGridLook minuteGridLookOf(EstimateContext &estimate)
{
    MinuteGridLook look;
    const MinuteGridState &grid = minuteGridState(estimate);
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    // The first line row stands for the whole column: its format is taken as the format of the
    // lines below.
    constexpr int kFirstLineRow = 4;
    // The code is overwritten only when the field has a column, so the defaults of the look remain
    // otherwise. The column is returned because the quantity needs it again.
    const auto alignmentOf = [&](int field, int &code) {
        const int column = GetTheColFromField(grid, field);
        if (column >= 1)
            code = int(book.format(kMinuteSheet, kFirstLineRow, column).horizontal);
        return column;
    };
    alignmentOf(MinuteField::Description, look.descriptionAlignment);
    alignmentOf(MinuteField::Unit, look.unitAlignment);
    // The column number has three meanings here: 1 or more is a shown column whose format is used,
    // a negative number is a hidden one whose quantity is not written, and 0 leaves the usual look
    // unchanged.
    const int quantity = alignmentOf(MinuteField::Quantity, look.quantityAlignment);
    if (quantity >= 1)
        look.quantityFormat = book.format(kMinuteSheet, kFirstLineRow, quantity).numberFormat;
    else if (quantity < 0)
        look.quantityShown = false;
    return look;
}

// The bookmarks the writer gave to tasks, kept with them.
void storeTaskBookmarks(EstimateContext &estimate, const std::vector<std::pair<QString, QString>> &bookmarks)
{
    if (bookmarks.empty())
        return;
    db::Database &database = estimate.WPRObject();
    // The commit comes after the last bookmark, so an error thrown on the way skips it and the
    // estimate is not marked as changed.
    db::TransactionGuard transaction(estimate.MyWorkspace());
    for (const auto &[code, name] : bookmarks) {
        // The present owner text is read first because the bookmark shares its field: "Durand"
        // with T7 becomes "Durand[\T7", and writing the bookmark alone would lose the name.
        QString owner;
        database.readRows(QStringLiteral("SELECT TheTaskOwner FROM WordProc WHERE WPRIndex = ?"), {code},
                          [&](const db::RowValues &row) { owner = row.value(0).toString(); });
        database.execute(QStringLiteral("UPDATE WordProc SET TheTaskOwner = ? WHERE WPRIndex = ?"),
                         {ownerWithBookmark(owner, name), code});
    }
    transaction.commit();
    estimate.SetNeedToSave();
}

std::function<std::optional<QString>(const QString &)> mergeValuesOf(const MergeFields &fields)
{
    // The fields are captured by copy. The caller's own list ends with its block, before the
    // writer asks for the first value. Names are compared without regard to case, the first match
    // wins, and an unknown name gives no value, which differs from an empty one.
    return [fields](const QString &name) -> std::optional<QString> {
        for (const auto &[field, value] : fields)
            if (field.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    };
}

// First fills a new copy of the master, Full rewrites the bill, CurrentTask rewrites the table of
// the open task alone, and MergeOnly refreshes the merge fields and leaves the tables out.
enum class WriteKind { First, Full, CurrentTask, MergeOnly };

// The write itself, on the working file: the document is edited in memory
// and replaces the file only once whole, so a stop or a failure leaves the
// file as it was.
bool writeIntoWorkingFile(EstimateContext &estimate, WriteKind kind)
{
    WordDocumentState &state = wordDocumentState(estimate);
    const QString path = state.linkedPath;
    office::WordPackage document;
    if (const office::FileResult opened = document.open(path); !opened.ok()) {
        showMessage(msg(8692) + kNewLine + QDir::toNativeSeparators(path) + kNewLine + kNewLine + opened.detail,
                    MessageIcon::Critical, msg(5252));
        return false;
    }
    DocumentOptions options = DocumentOptions::fromLetters(state.letters);
    // The options start again from nothing so that the letters chosen for tables have no effect in
    // this kind of write; billTasksOf() then does not read the minutes either.
    if (kind == WriteKind::MergeOnly) {
        options = DocumentOptions();
        options.merge = true;
        options.contents = true; // the table of contents stays as it is
    }
    BillWriteRequest request;
    request.options = options;
    request.firstWrite = kind == WriteKind::First;
    if (kind == WriteKind::CurrentTask)
        request.onlyTask = estimate.document().TaskCurrentlyOpen;
    request.unreadableAttachmentText = msg(3453);
    request.grid = minuteGridLookOf(estimate);
    // A write of one task leaves the merge fields alone, so neither the values nor the workbook
    // are prepared for it.
    if (options.merge && kind != WriteKind::CurrentTask) {
        const MergeFields fields = recordMergeFields(recordMergeSourceOf(estimate));
        request.mergeValue = mergeValuesOf(fields);
        // The data beside the document, for a merge the user runs himself.
        writeMergeDataWorkbook(fields, path + QStringLiteral(".xlsx"));
    }

    BillWriteResult result;
    {
        // The guard is made before the panel, so the panel goes first and the windows are released
        // after it. Both end with this block, before the focus is given back and the outcome is
        // reported.
        WindowsDisabledGuard disabled;
        WritingPanel panel(nullptr);
        // Both callbacks refer to the panel, which ends with this block. The request outlives it,
        // so it must not be given to the writer again further down.
        request.progress = [&](const QString &number) { panel.progress(msg(6387) + QLatin1Char(' ') + number); };
        request.cancelled = [&] { return panel.cancelled(); };
        std::vector<BillTask> tasks;
        try {
            // The tasks are read while the file is still untouched, so a database error can simply
            // leave the function.
            tasks = billTasksOf(estimate, options);
        } catch (const db::Error &error) {
            panel.close();
            showMessage(msg(8692) + kNewLine + QDir::toNativeSeparators(path) + kNewLine + kNewLine + error.description(),
                        MessageIcon::Critical, msg(5252));
            return false;
        }
        result = writeBillIntoDocument(document, tasks, request);
        panel.close();
    }
    estimate.GiveFocusTOActiveControl();
    // The cases that return do so before the save, and what was changed in memory is dropped with
    // the document.
    switch (result.outcome) {
    case BillWriteResult::Outcome::Cancelled:
        return false;
    case BillWriteResult::Outcome::TaskNotInDocument:
        showMessage(msg(4239) + kNewLine + msg(5649), MessageIcon::Exclamation, msg(5358));
        return false;
    case BillWriteResult::Outcome::NothingChosen:
        // A first write with nothing chosen is no mistake, as the user may want the bare master;
        // no message is shown. In either case the document is still saved below.
        if (kind != WriteKind::First)
            showMessage(msg(6752), MessageIcon::Exclamation, msg(5639));
        break;
    case BillWriteResult::Outcome::Written:
        break;
    }
    if (const office::FileResult saved = document.save(path); !saved.ok()) {
        showMessage(msg(8692) + kNewLine + QDir::toNativeSeparators(path) + kNewLine + kNewLine + saved.detail,
                    MessageIcon::Critical, msg(5252));
        return false;
    }
    // The bookmarks are stored after the file is saved, so the estimate does not name headings
    // that a failed save kept out of the file. If storing them fails, the user is told, but the
    // result is still true because the document itself was written.
    try {
        storeTaskBookmarks(estimate, result.newBookmarks);
    } catch (const db::Error &error) {
        showMessage(msg(2525) + kNewLine + kNewLine + error.description(), MessageIcon::Critical, msg(5252));
    }
    return true;
}

} // namespace

// The state is returned by reference, so what one function sets here, such as the path or the
// letters, is seen by the next one called for the same estimate.
WordDocumentState &wordDocumentState(EstimateContext &estimate)
{
    return estimate.subsystemState<WordDocumentState>();
}

// --- WordTable ------------------------------------------------------------------

WordRecord readWordRecord(db::Database &database)
{
    // Reading also prepares: the table is created when the estimate lacks it, and its single row
    // at position 1 is added. The two write functions below depend on this.
    WordRecord record;
    if (!database.hasTable(kWordTable)) {
        db::TableDef table;
        table.name = kWordTable;
        table.fields = {db::numberField(QStringLiteral("WordPosition"), db::FieldType::Integer, db::Value()),
                        db::textField(QStringLiteral("WordStatus"), 50), db::memoField(QStringLiteral("WordMemo1")),
                        db::memoField(QStringLiteral("WordMemo2")), db::memoField(QStringLiteral("WordMemo3")),
                        db::memoField(QStringLiteral("WordMemo4"))};
        table.indexes = {{QStringLiteral("WordIndex"), {QStringLiteral("WordPosition")}, true, true}};
        database.createTable(table);
    }
    bool found = false;
    database.readRows(QStringLiteral("SELECT WordStatus, WordMemo1 FROM WordTable WHERE WordPosition = 1"), {},
                      [&](const db::RowValues &row) {
                          found = true;
                          record.status = row.value(0).toString();
                          record.document = row.value(1).toByteArray();
                      });
    if (!found) {
        database.execute(QStringLiteral("INSERT INTO WordTable (WordPosition, WordStatus) VALUES (1, ?)"), {QString()});
        // This is true only for the call that adds the row. Any later reading finds the row and
        // reports false, even if no document was ever made.
        record.appended = true;
    }
    // A stored value under the smallest size is treated as no document, so callers need only ask
    // whether the array is empty.
    if (record.document.size() < kSmallestStoredDocument)
        record.document.clear();
    return record;
}

void writeWordStatus(db::Database &database, const QString &letters)
{
    // The record itself is not used. The call makes sure that the row exists, since an update of a
    // missing row would change nothing.
    readWordRecord(database);
    database.execute(QStringLiteral("UPDATE WordTable SET WordStatus = ? WHERE WordPosition = 1"), {letters});
}

void writeWordDocument(db::Database &database, const QByteArray &bytes)
{
    readWordRecord(database);
    // Empty bytes are stored as an empty text, which a later reading reports as no document. This
    // is how a document is taken out of the estimate.
    database.execute(QStringLiteral("UPDATE WordTable SET WordMemo1 = ? WHERE WordPosition = 1"),
                     {bytes.isEmpty() ? db::Value(QString()) : db::Value(bytes)});
}

// --- The working file -----------------------------------------------------------

QString wordWorkingFile(EstimateContext &estimate)
{
    WordDocumentState &state = wordDocumentState(estimate);
    if (state.workingFolder.isEmpty() || !QFileInfo(state.workingFolder).isDir()) {
        // A folder of the window's own, made once: no other window, of this
        // run or of another, ever finds its document there.
        QTemporaryDir folder(cacheFolder() + QStringLiteral("Word-XXXXXX"));
        // Without this the folder would be deleted at the end of the block, before the document is
        // put in it. It now lasts until removeWorkingFile() takes it away.
        folder.setAutoRemove(false);
        state.workingFolder = folder.isValid() ? folder.path() + QLatin1Char('/') : TempPath;
    }
    // Only the last extension is dropped, so a name such as "a.b.c" gives "a.b.docx". The name is
    // worked out anew at each call, while the folder stays the same as long as it exists.
    QString name = QFileInfo(GetWindowFileName(estimate.QuotationID())).completeBaseName();
    if (name.trimmed().isEmpty())
        name = msg(5252);
    return state.workingFolder + name + QStringLiteral(".docx");
}

bool EstimateHasWordDocument(EstimateContext &estimate)
{
    WordDocumentState &state = wordDocumentState(estimate);
    try {
        const WordRecord record = readWordRecord(estimate.WPRObject());
        // Asking the question also loads the letters into the state, with "TS" when none are
        // stored. The refresh command reads them right after this call.
        state.letters = record.status.isEmpty() ? QStringLiteral("TS") : record.status;
        // A working file on disk is enough, even when the estimate has not stored it yet.
        if (!state.linkedPath.trimmed().isEmpty() && QFileInfo::exists(state.linkedPath))
            return true;
        return !record.document.isEmpty();
    } catch (const db::Error &) {
        return false;
    }
}

bool OpenEstimateWordDocument(EstimateContext &estimate, bool silent)
{
    WordDocumentState &state = wordDocumentState(estimate);
    db::Database &database = estimate.WPRObject();
    WordRecord record;
    try {
        record = readWordRecord(database);
    } catch (const db::Error &error) {
        showMessage(msg(2525) + kNewLine + kNewLine + error.description(), MessageIcon::Critical, msg(5252));
        return false;
    }
    // A row added just now means that the estimate has no document yet. If an earlier question
    // already added the row, this is false, and the branch for the master below sets it instead.
    bool newDocument = record.appended;
    state.linkedPath = wordWorkingFile(estimate);
    const QString path = state.linkedPath;
    // A file left under this name never becomes a new estimate's document.
    if (newDocument && QFileInfo::exists(path))
        QFile::remove(path);
    bool fromMaster = false;
    if (QFileInfo::exists(path)) {
        // The working file wins: it holds what the user wrote since the save.
    } else if (!record.document.isEmpty()) {
        QString error;
        if (!sys::writeFileWhole(path, record.document, sys::FolderFlush::Yes, &error)) {
            showMessage(msg(8692) + kNewLine + QDir::toNativeSeparators(path) + kNewLine + kNewLine + error,
                        MessageIcon::Critical);
            estimate.GiveFocusTOActiveControl();
            return false;
        }
        // The working file now equals the stored copy. Keeping its digest lets a later store see
        // that nothing has changed.
        state.storedDigest = digestOf(record.document);
        newDocument = false;
    } else {
        fromMaster = newDocument = true;
        // An empty digest equals that of no file, so the first store after this one will write the
        // document into the estimate.
        state.storedDigest.clear();
    }
    state.letters = record.status;

    if (newDocument) {
        WordDocumentDialog dialog(QStringLiteral("TS"), QApplication::activeWindow());
        dialog.exec();
        // Leaving the dialog without an answer gives up the opening: no letters are stored, and
        // the folder made for the working file is removed.
        if (!dialog.answer()) {
            removeWorkingFile(path);
            estimate.GiveFocusTOActiveControl();
            return false;
        }
        state.letters = *dialog.answer();
        // A failure here is reported but does not end the opening, since the letters in the state
        // are enough for the first write.
        try {
            writeWordStatus(database, state.letters);
        } catch (const db::Error &error) {
            showMessage(msg(2525) + kNewLine + kNewLine + error.description(), MessageIcon::Critical, msg(5252));
        }
        estimate.SetNeedToSave();
    }
    if (fromMaster) {
        const QString master = MasterDocumentPath();
        // The master is checked before it is copied, so a faulty one does not leave a file under
        // the working name.
        if (const QString fault = masterDocumentFault(master); !fault.isEmpty()) {
            showMessage(fault, MessageIcon::Critical, msg(6166));
            removeWorkingFile(path);
            estimate.GiveFocusTOActiveControl();
            return false;
        }
        const std::optional<QByteArray> bytes = fileBytes(master);
        QString error;
        if (!bytes || !sys::writeFileWhole(path, *bytes, sys::FolderFlush::Yes, &error)) {
            showMessage(msg(3394) + QLatin1Char(' ') + QDir::toNativeSeparators(master) + QLatin1Char(' ') + msg(6694)
                            + QLatin1Char(' ') + QDir::toNativeSeparators(path) + kNewLine + kNewLine + error,
                        MessageIcon::Critical, msg(1803));
            removeWorkingFile(path);
            estimate.GiveFocusTOActiveControl();
            return false;
        }
        // After a stop or a failure the plain copy of the master must go. If it stayed, the next
        // opening would find a file at this path and take it for the user's document, without the
        // bill.
        if (!writeIntoWorkingFile(estimate, WriteKind::First)) {
            removeWorkingFile(path);
            return false;
        }
    }
    if (!silent)
        showDocument(path);
    return true;
}

void WriteEstimateIntoWordDocument(EstimateContext &estimate, bool silent, bool currentTaskOnly, bool mergeOnly)
{
    WordDocumentState &state = wordDocumentState(estimate);
    // The table of one task can be rewritten only in a document that takes tables, so this is
    // tested before any file is opened.
    if (currentTaskOnly && !DocumentOptions::fromLetters(state.letters).tables()) {
        showMessage(msg(4542) + kNewLine + msg(4266), MessageIcon::Information, msg(5251));
        return;
    }
    // The document is taken from the estimate when its working file is gone.
    if ((state.linkedPath.isEmpty() || !QFileInfo::exists(state.linkedPath)) && !OpenEstimateWordDocument(estimate, true))
        return;
    // Merge alone wins when both flags are set.
    const WriteKind kind = mergeOnly ? WriteKind::MergeOnly : currentTaskOnly ? WriteKind::CurrentTask : WriteKind::Full;
    // The state is held by reference, so the path is the right one even when the document was
    // opened again just above.
    if (writeIntoWorkingFile(estimate, kind) && !silent)
        showDocument(state.linkedPath);
}

void StoreWordDocumentInEstimate(EstimateContext &estimate)
{
    WordDocumentState &state = wordDocumentState(estimate);
    if (state.linkedPath.trimmed().isEmpty() || !QFileInfo::exists(state.linkedPath))
        return;
    // The hold needs a name to last until the function returns; an unnamed one would end on this
    // very line.
    const StatusAndTimerHold hold;
    const std::optional<QByteArray> bytes = fileBytes(state.linkedPath);
    if (!bytes) {
        // The failure is remembered so that closing the window can keep the file, which may be the
        // only place that has the user's latest text.
        state.storeFailed = true;
        showMessage(msg(2525) + kNewLine + QDir::toNativeSeparators(state.linkedPath), MessageIcon::Critical, msg(5252));
        return;
    }
    const QByteArray digest = digestOf(*bytes);
    // An unchanged document is not written again, and the estimate is not marked as needing a
    // save.
    if (digest == state.storedDigest)
        return;
    try {
        writeWordDocument(estimate.WPRObject(), *bytes);
    } catch (const db::Error &error) {
        state.storeFailed = true;
        showMessage(msg(2525) + kNewLine + kNewLine + error.description(), MessageIcon::Critical, msg(5252));
        return;
    }
    // The digest moves on only after the database has taken the bytes, so after a failed write the
    // file still counts as changed.
    state.storedDigest = digest;
    state.storeFailed = false;
    estimate.SetNeedToSave();
}

bool LinkedWordDocChanged(EstimateContext &estimate)
{
    WordDocumentState &state = wordDocumentState(estimate);
    if (state.linkedPath.trimmed().isEmpty() || !QFileInfo::exists(state.linkedPath))
        return false;
    // With an empty digest, as after a copy of the master, a readable file counts as changed.
    const std::optional<QByteArray> bytes = fileBytes(state.linkedPath);
    return bytes && digestOf(*bytes) != state.storedDigest;
}

void CloseWordOfWindow(EstimateContext &estimate)
{
    WordDocumentState &state = wordDocumentState(estimate);
    if (state.linkedPath.isEmpty())
        return;
    // Both conditions are needed: a failed store matters only while the file still differs from
    // what the estimate holds.
    if (state.storeFailed && LinkedWordDocChanged(estimate)) {
        // What the estimate could not take stays on disk, and the user knows where.
        showMessage(msg(8691) + kNewLine + QDir::toNativeSeparators(state.linkedPath), MessageIcon::Exclamation,
                    msg(5252));
    } else {
        removeWorkingFile(state.linkedPath);
    }
    // The state is cleared last because the path is read from it above. It also forgets the
    // folder, so the next opening makes a new one.
    state = WordDocumentState();
}

void NewWordDocumentForEstimate(EstimateContext &estimate)
{
    if (EstimateHasWordDocument(estimate)) {
        if (showMessage(msg(4081) + kNewLine + msg(6004) + kNewLine + kNewLine + msg(2673), MessageIcon::Question,
                        msg(5775), MessageButtons::YesNo, 2)
            != MessageAnswer::Yes)
            return;
        WordDocumentState &state = wordDocumentState(estimate);
        const QString path = state.linkedPath;
        // The removal can fail, for instance while the word processor holds the file. The function
        // then stops before the stored copy is emptied, and the estimate keeps its document.
        if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path)) {
            showMessage(msg(3434) + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral(".\n\n") + msg(1074),
                        MessageIcon::Critical, msg(2118));
            return;
        }
        // The document is already gone; this call takes the merge workbook and the folder with it,
        // and does nothing for an empty path.
        removeWorkingFile(path);
        try {
            writeWordDocument(estimate.WPRObject(), {});
        } catch (const db::Error &) {
            // The new document replaces it at the next save all the same.
        }
        // With path, digest and letters forgotten, the opening below starts like that of an
        // estimate without a working file.
        state = WordDocumentState();
        estimate.SetNeedToSave();
    }
    OpenEstimateWordDocument(estimate, false);
}

void registerWordDocumentCommands()
{
    // The parameter is a plain function pointer, so the actions given here must be functions or
    // lambdas without captures. The estimate is looked up when the command runs, not when it is
    // registered, and without an active one the command does nothing.
    const auto withEstimate = [](void (*action)(EstimateContext &)) {
        return [action] {
            // This comes before the action, because the minutes are read from the database when
            // the tables are written.
            if (WhereAmI() == View::M)
                commitOnlyInMinuteViews();
            if (EstimateContext *estimate = activeEstimateContext())
                action(*estimate);
        };
    };
    commandRegistry().add(QStringLiteral("ID_OpenAndFillWord"), "ABTMNE", withEstimate([](EstimateContext &estimate) {
                              if (EstimateHasWordDocument(estimate))
                                  OpenEstimateWordDocument(estimate, false);
                              else
                                  ShowNoWordDocumentMessage();
                          }));
    commandRegistry().add(QStringLiteral("ID_KillMsWord"), "ABTMNE", withEstimate(&NewWordDocumentForEstimate));
    commandRegistry().add(QStringLiteral("ID_RefreshMsWord"), "ABTMNE", withEstimate([](EstimateContext &estimate) {
                              // This check must stay before the options are read, as it is also
                              // what loads the letters into the state.
                              if (!EstimateHasWordDocument(estimate)) {
                                  ShowNoWordDocumentMessage();
                                  return;
                              }
                              const DocumentOptions options = DocumentOptions::fromLetters(wordDocumentState(estimate).letters);
                              const auto ask = [](int question) {
                                  return showMessage(msg(question) + kNewLine + kNewLine + msg(6826), MessageIcon::Question,
                                                     msg(5634), MessageButtons::YesNoCancel, 2);
                              };
                              if (estimate.view() == View::M && options.tables()) {
                                  // Yes writes the whole bill, No the table of the open task
                                  // alone, and Cancel nothing. In the minute view this question
                                  // comes first, even when the document also has merge fields.
                                  const MessageAnswer answer = ask(6956);
                                  if (answer != MessageAnswer::Cancel)
                                      WriteEstimateIntoWordDocument(estimate, false, answer == MessageAnswer::No, false);
                              } else if (options.merge) {
                                  // Yes writes everything, and No refreshes the merge fields
                                  // alone.
                                  const MessageAnswer answer = ask(7172);
                                  if (answer != MessageAnswer::Cancel)
                                      WriteEstimateIntoWordDocument(estimate, false, false, answer == MessageAnswer::No);
                              } else {
                                  WriteEstimateIntoWordDocument(estimate, false, false, false);
                              }
                          }));

    // A slot without a window gives null, and the two hooks below that take a slot number test for
    // it.
    const auto contextOf = [](int slot) -> EstimateContext * {
        RegisteredEstimateWindow *window = EstimateWindows[slot].SlotWindow;
        return window ? window->estimateContext() : nullptr;
    };
    // The hooks keep their own copy of the lookup, since they are called long after this function
    // has returned.
    documentHost().storeWordDocument = [contextOf](int slot) {
        if (EstimateContext *estimate = contextOf(slot))
            StoreWordDocumentInEstimate(*estimate);
    };
    documentHost().wordDocumentChanged = [contextOf](int slot) {
        EstimateContext *estimate = contextOf(slot);
        return estimate && LinkedWordDocChanged(*estimate);
    };
    documentHost().closeWordDocument = [](EstimateContext &estimate) { CloseWordOfWindow(estimate); };
}

} // namespace kz
