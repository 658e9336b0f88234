// Statements of the quotations chosen in the grid ("ID_MoveToStatement"):
// each quotation row of the selected blocks is recorded as it stands, its
// free fields as the grid shows them (computed columns frozen at their
// values). Rows are found by their key, so group and total rows record
// nothing and the creation-date column need not be shown.

#include "management_window.h"
#include "statement_name.h"

#include "management/core/statements.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>

namespace kz::mgt {

namespace {

constexpr int kSheet = 1;
constexpr int kAskRecording = 7781, kGoOn = 1711, kRecordingTitle = 7782, kNamePrompt = 7769, kNameTitle = 4966,
              kNameDefault = 7770, kQuotationGone = 7783, kRecorded = 7784;
// Bounds of the free fields within m_columns, both ends included: 15 to 64 hold numbers, 65 to 104
// hold text. storedSize() and the loop over the selection both rely on this order.
constexpr int kFirstFreeEntry = 15, kLastNumberEntry = 64, kLastText10Entry = 89, kLastText50Entry = 99,
              kLastFreeEntry = 104;

// Longest text kept for a text entry: 65 to 89 give 10 characters, 90 to 99 give 50, 100 to 104
// give 255. Number entries never ask.
int storedSize(int entry)
{
    return entry <= kLastText10Entry ? 10 : entry <= kLastText50Entry ? 50 : 255;
}

} // namespace

std::optional<QString> askStatementName()
{
    // The month is written in French whatever the system's locale, as in "05 mars 2024".
    const QString proposed =
        msg(kNameDefault) + QLatin1Char(' ') + QLocale(QLocale::French).toString(QDate::currentDate(), QStringLiteral("dd MMMM yyyy"));
    const std::optional<QString> typed = prompts().inputText(msg(kNamePrompt), msg(kNameTitle), proposed);
    if (!typed)
        return std::nullopt;
    // Tested for emptiness only after statementText() has worked on it, so the check applies to
    // the name as it will be recorded.
    const QString name = statementText(*typed, 250);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void ManagementWindow::recordStatementsOfSelection()
{
    if (!m_register)
        return;
    if (!m_settings.timeTracking) {
        QApplication::beep();
        return;
    }
    if (showMessage(msg(kAskRecording) + QStringLiteral("\n\n") + msg(kGoOn), MessageIcon::Question, msg(kRecordingTitle),
                    MessageButtons::YesNo, 2)
        != MessageAnswer::Yes)
        return;
    const std::optional<QString> name = askStatementName();
    if (!name)
        return;

    const sheet::Workbook &book = *m_books[0];
    // The two lists grow together: rows[i] is the grid row that requests[i] was read from. The
    // report of a missing quotation depends on this.
    QList<StatementRequest> requests;
    QList<int> rows;
    for (const sheet::Area &block : m_grids[0]->selections()) {
        // Only blocks starting at row 2 or lower count; one that starts at row 1 is left out
        // whole, even if it runs further down.
        if (block.firstRow <= 1 || block.lastRow < block.firstRow)
            continue;
        for (int row = block.firstRow; row <= block.lastRow; ++row) {
            // Rows without a quotation give no positive key and are passed over.
            const double key = virtualNumberAtRow(row);
            if (key <= 0)
                continue;
            StatementRequest request{key, {}};
            for (int e = kFirstFreeEntry; e <= kLastFreeEntry; ++e) {
                const ColumnDescriptor &c = m_columns[size_t(e)];
                // A position below 1 means the field has no column in the sheet, so there is no
                // value to read and the request omits it.
                if (c.position < 1)
                    continue;
                request.values.append({c.quotationFieldIndex, e <= kLastNumberEntry
                                                                  ? db::Value(book.number(kSheet, row, c.position))
                                                                  : db::Value(statementText(book.text(kSheet, row, c.position),
                                                                                            storedSize(e)))});
            }
            requests.append(request);
            rows.append(row);
        }
    }

    // The wait cursor is restored on both paths before a message is shown, as override cursors
    // stack and each needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatementRecording done;
    try {
        done = recordStatements(m_register->workspace(), m_register->database(), requests, *name,
                                reg::virtualNumberOf(QDateTime::currentDateTime()));
    } catch (const db::Error &error) {
        QApplication::restoreOverrideCursor();
        reportFailure(kRecordingTitle, error.description());
        return;
    }
    QApplication::restoreOverrideCursor();
    if (done.missing) {
        // The count of recorded requests is also the index of the first one not recorded: with 3
        // recorded, rows[3] is the fourth row, which is then selected across the sheet's full
        // width.
        const int row = rows.value(done.recorded);
        m_grids[0]->setSelection({row, 1, row, std::max(1, book.maxColumn(kSheet))});
        showMessage(msg(kQuotationGone), MessageIcon::Critical);
    }
    showMessage(QString::number(done.recorded) + QLatin1Char(' ') + msg(kRecorded), MessageIcon::Information);
    runQuery();
}

} // namespace kz::mgt
