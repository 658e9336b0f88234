// The text of a minute line (view M): "ID_CreateRowText" and
// "ID_EditRowText" open the line's document in the text window, a blank one
// when the line has none; a text saved changed is stored in the line's
// attachment field beside its calculation sheet. "ID_KillRowText" removes
// the document after confirmation and keeps the sheet.

#include "row_text_commands.h"
#include "row_text_window.h"
#include "minute_view.h"
#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/line_redisplay.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QFile>

namespace kz {

namespace {

constexpr qint64 kStoredAttachment = 99; // bytes of DataTextString above which a line holds one

struct TextLine
{
    MinuteLineKey key;
    int row = 0;
    db::Value field;
    QString freeField;
};

// The line of `key` as its record holds it now; nothing when it is gone.
std::optional<TextLine> readLine(EstimateContext &estimate, const MinuteLineKey &key, int row)
{
    std::optional<TextLine> found;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
        {key.task, key.line}, [&](const db::RowValues &values) {
            found = TextLine{key, row, values.value(0),
                             values.value(1).toString().leftJustified(10, QLatin1Char(' '))};
        });
    return found;
}

// The line under the minute grid's cursor; nothing (told) off the lines.
std::optional<TextLine> currentLine(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    if (grid.isEditing())
        grid.endEdit();
    const int row = grid.activeRow();
    const MinuteLineKey key = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row);
    if (OnLineZero(key))
        return std::nullopt;
    const std::optional<TextLine> found = readLine(estimate, key, row);
    if (!found)
        QApplication::beep();
    return found;
}

// The document the line opens with; nothing (told) when its stored text cannot be read.
std::optional<office::WordDocument> documentOfLine(const TextLine &line)
{
    const QByteArray stored = line.field.toByteArray();
    if (stored.size() <= kStoredAttachment)
        return office::blankWordDocument();
    QString error;
    QByteArray bytes;
    if (markHoldsDocument(line.freeField)) {
        const std::optional<QByteArray> extracted =
            ExtractLineAttachment(line.field, line.freeField, AttachmentKind::Document, &error);
        if (!extracted) {
            showMessage(error.isEmpty() ? msg(3310) : error, MessageIcon::Critical);
            return std::nullopt;
        }
        bytes = *extracted;
    } else if (markHoldsSheet(line.freeField)) {
        return office::blankWordDocument(); // a new text beside the sheet
    } else {
        bytes = stored; // an older line keeps its text unzipped
    }
    std::optional<office::WordDocument> document = readStoredDocument(bytes);
    if (!document)
        showMessage(msg(3310), MessageIcon::Critical);
    return document;
}

// Where a text that could not be stored is kept: the estimate's name without
// its extension's last three letters, the window's slot, ".docx", in the
// temporary folder.
QString keptTextPath()
{
    const QString name = FileNameOfPath(EstimateWindows[CurrentWindowIndex].WindowFilePath);
    return TempPath + name.left(std::max<qsizetype>(0, name.size() - 3))
           + QStringLiteral("%1.docx").arg(int(CurrentWindowIndex), 3, 10, QLatin1Char('0'));
}

// A text that could not reach its line is written to a file, and the user told where.
void keepText(const QByteArray &bytes, const QString &why)
{
    const QString path = keptTextPath();
    QString where;
    // Said kept only once the whole text is on the disk.
    if (sys::writeFileWhole(path, bytes))
        where = QStringLiteral("\r\n\r\nLe texte est gardé dans le fichier ") + path + QLatin1Char('.');
    showMessage(msg(2524) + QStringLiteral("\r\n\r\n") + why + where, MessageIcon::Critical, msg(2506));
}

// A line whose stored text changed: the estimate modified, the line shown
// again with its marker and its flags.
void showStoredLine(Poste &window, int row, const QString &freeField)
{
    EstimateContext &estimate = window.estimate();
    estimate.SetNeedToSave();
    ShowMinuteLineInRow(estimate, row);
    const int freeFieldColumn = GetTheColFromField(minuteGridState(estimate), MinuteField::FreeField);
    if (freeFieldColumn > 0)
        estimate.workbook(kMinuteWorkbook).setText(kMinuteSheet, row, freeFieldColumn, freeField);
    window.minuteView().Timer1_Timer();
}

// The text saved, stored into its line (found again by its task and
// number), the line shown again with its marker.
void storeText(Poste &window, const TextLine &opened, const office::WordDocument &document)
{
    EstimateContext &estimate = window.estimate();
    const std::optional<QByteArray> bytes = wordDocumentBytes(document);
    if (!bytes) {
        showMessage(msg(2524), MessageIcon::Critical, msg(2506));
        return;
    }
    // The line as it is now: the window was modal, but the record is read afresh.
    const std::optional<TextLine> line = readLine(estimate, opened.key, opened.row);
    if (!line)
        return keepText(*bytes, msg(2550));
    QString error;
    const std::optional<StoredAttachments> stored =
        StoreLineAttachment(line->field, line->freeField, AttachmentKind::Document, *bytes, false, &error);
    if (!stored)
        return keepText(*bytes, error);
    if (estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
            {stored->field, stored->freeField, line->key.task, line->key.line})
        == 0)
        return keepText(*bytes, msg(2550));
    showStoredLine(window, line->row, stored->freeField);
}

void editRowText(Poste &window)
{
    const std::optional<TextLine> line = currentLine(window);
    if (!line) {
        window.GiveFocusTOActiveControl();
        return;
    }
    const std::optional<office::WordDocument> document = documentOfLine(*line);
    if (!document) {
        window.GiveFocusTOActiveControl();
        return;
    }
    RowTextRequest request;
    request.caption = QStringLiteral("Vazuziv V6 ") + msg(553) + QLatin1Char(' ') + QString::number(line->key.line);
    request.document = *document;
    std::optional<office::WordDocument> saved;
    {
        const WindowsDisabledGuard disabled;
        saved = ShowRowText(request, &window);
    }
    if (saved)
        storeText(window, *line, *saved);
    window.GiveFocusTOActiveControl();
}

void killRowText(Poste &window)
{
    const std::optional<TextLine> line = currentLine(window);
    if (!line) {
        window.GiveFocusTOActiveControl();
        return;
    }
    if (showMessage(msg(2677) + QLatin1Char(' ') + QString::number(line->key.line) + QStringLiteral(" ?"),
                    MessageIcon::Question, msg(6188), MessageButtons::YesNo)
        != MessageAnswer::Yes) {
        window.GiveFocusTOActiveControl();
        return;
    }
    EstimateContext &estimate = window.estimate();
    // A text stored unzipped by an older version is the whole field.
    std::optional<StoredAttachments> stored;
    QString error;
    if (!markHoldsDocument(line->freeField) && !markHoldsSheet(line->freeField)
        && line->field.toByteArray().size() > kStoredAttachment)
        stored = StoredAttachments{db::Value(), line->freeField};
    else
        stored = RemoveLineAttachment(line->field, line->freeField, AttachmentKind::Document, &error);
    if (!stored) {
        if (error.isEmpty())
            QApplication::beep();
        else
            showMessage(error, MessageIcon::Critical);
        window.GiveFocusTOActiveControl();
        return;
    }
    estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
        {stored->field, stored->freeField, line->key.task, line->key.line});
    showStoredLine(window, line->row, stored->freeField);
    window.GiveFocusTOActiveControl();
}

void onWindow(void (*command)(Poste &))
{
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
        command(*window);
}

} // namespace

void registerRowTextCommands()
{
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_CreateRowText"), "M", [] { onWindow(&editRowText); });
    registry.add(QStringLiteral("ID_EditRowText"), "M", [] { onWindow(&editRowText); });
    registry.add(QStringLiteral("ID_KillRowText"), "M", [] { onWindow(&killRowText); });
}

} // namespace kz
