// The free-field page of the record dialog: the register's column set made a
// small workbook (typed values, value lists, formulas over the record's grid
// row), stored with the identification page; and, with time tracking on, the
// statements of the quotation: recorded from the page, paged through from the
// latest to the oldest and back to the record, deleted one at a time.

#include "record_dialog.h"
#include "statement_name.h"

#include "common/message_table.h"
#include "common/register/windows/free_field_rows.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {

// A state of 9999 or more means a closed record. The other number is the index of the free-field
// tab in m_tabs, so it must follow the order in which the tabs are added.
constexpr int kClosedState = 9999, kFreeFieldPage = 3;
// These index m_statementButtons, kStatementCaptions and kStatementNames alike, so the order of
// all three has to change together.
constexpr int kPreviousStatement = 0, kNextStatement = 1, kDeleteStatement = 2, kRecordStatement = 3;
constexpr int kStatementCaptions[4] = {7092, 7093, 435, 7765};
constexpr const char *kStatementNames[4] = {"Command9", "Command11", "Command12", "Command14"};
constexpr int kModified = 7766, kStoreFirst = 7767, kModifiedTitle = 7768, kSameName = 7771, kExists = 2716,
              kRecordAnyway = 7772, kSameNameTitle = 5004, kStatementRecorded = 7773, kNoStatement = 7775,
              kNoOlderStatement = 7776, kDeleteQuestion = 7777, kDeleteTitle = 7778, kQuotationGone = 9203;
// Variable 3, for example, is field 19. Showing a statement and recording one both rely on this
// offset; changing it would misread the statements already stored.
constexpr int kFirstFreeOrdinal = 16; // variable n is the quotation's field 16 + n

QString statementMoment(double serial)
{
    return db::dateTimeFromSerial(serial).toString(QStringLiteral("dd/MM/yy HH:mm:ss"));
}

} // namespace

// m_timeTracking must be set before this runs, since the visibility of the statement buttons is
// decided here. m_grid may still be null: the slots connected here that use it test for that.
QWidget *RecordDialog::buildFreeFields()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_statementLabel = new QLabel(page);
    m_statementLabel->setObjectName(QStringLiteral("statementShown"));
    layout->addWidget(m_statementLabel);
    m_gridView = new QTableWidget(page);
    m_gridView->setObjectName(QStringLiteral("F1Book1"));
    m_gridView->setColumnCount(3);
    m_gridView->setHorizontalHeaderLabels({msg(4966), msg(9273), msg(6637)});
    m_gridView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_gridView->verticalHeader()->hide();
    layout->addWidget(m_gridView);
    // cellChanged also fires when the program fills cells, which is why showFreeFields raises
    // m_filling while it draws.
    connect(m_gridView, &QTableWidget::cellChanged, this, &RecordDialog::freeFieldEdited);
    // The right button shows the hidden rows, or hides them again.
    m_gridView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gridView, &QWidget::customContextMenuRequested, this, [this] {
        m_showHiddenRows = !m_showHiddenRows;
        showFreeFields();
    });
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_statementButtons[i] = new QPushButton(msg(kStatementCaptions[i]), page);
        m_statementButtons[i]->setObjectName(QString::fromLatin1(kStatementNames[i]));
        // Without time tracking the buttons are hidden but still created, so showFreeFields can
        // enable and disable them without testing for null.
        m_statementButtons[i]->setVisible(m_timeTracking);
        row->addWidget(m_statementButtons[i]);
    }
    row->addStretch();
    layout->addLayout(row);
    connect(m_statementButtons[kPreviousStatement], &QPushButton::clicked, this, &RecordDialog::previousStatement);
    connect(m_statementButtons[kNextStatement], &QPushButton::clicked, this, &RecordDialog::nextStatement);
    connect(m_statementButtons[kDeleteStatement], &QPushButton::clicked, this, &RecordDialog::deleteShownStatement);
    connect(m_statementButtons[kRecordStatement], &QPushButton::clicked, this, &RecordDialog::recordStatement);
    return page;
}

// Starts the page afresh from the stored quotation, dropping typed values and any statement on
// show. If the register has no column definitions the tab is hidden and the method returns before
// creating m_grid; the other methods take a null m_grid as "no page".
void RecordDialog::loadFreeFields()
{
    // Definitions once found are kept for the life of the dialog; if none were found, the next
    // load looks again.
    if (!m_definitions)
        m_definitions = readColumnDefinitions(m_register.database(), QStringLiteral("ColNames"));
    if (!m_definitions) {
        m_tabs->setTabVisible(kFreeFieldPage, false);
        return;
    }
    if (!m_grid)
        m_grid = std::make_unique<RecordGrid>();
    m_grid->build(*m_definitions, registerValues(m_register, m_virtualNumber), {}, {});
    m_tabs->setTabVisible(kFreeFieldPage, m_grid->hasRecordedRows());
    m_variablesModified = false;
    // Must precede showFreeFields, which would otherwise draw the old statement's values over the
    // freshly built grid.
    m_statement.reset();
    loadPreviousStatement();
    showFreeFields();
}

// Does nothing without time tracking. A database error here is not reported, unlike in the
// statement buttons: the grid is then filled as for a quotation that has no statement.
void RecordDialog::loadPreviousStatement()
{
    if (!m_grid || !m_timeTracking)
        return;
    std::optional<Statement> latest;
    try {
        latest = latestStatement(m_register.database(), m_virtualNumber);
    } catch (const db::Error &) {
        // Without it the previous values stay at zero; the page still shows the record.
    }
    m_grid->fillPrevious(latest ? &latest->fields : nullptr);
}

// The common way back from a statement to the record, used after paging past the latest one, after
// a deletion and after a recording. Without time tracking the grid is not rebuilt, so typed values
// survive.
void RecordDialog::reloadFreeFields()
{
    if (!m_grid)
        return;
    // With time tracking the page always comes back to the record as loaded,
    // so a statement is never recorded from values that are not stored.
    if (m_timeTracking && (m_variablesModified || m_statement))
        m_grid->build(*m_definitions, registerValues(m_register, m_virtualNumber), {}, {});
    // Only cleared where the grid was put back to the stored values; without time tracking the
    // typed values are still in the grid and still count as modified.
    if (m_timeTracking)
        m_variablesModified = false;
    m_statement.reset();
    // Taken from the dialog's boxes as they stand now, after the rebuild, which would otherwise
    // discard them.
    m_grid->fillStandard(standardValues());
    loadPreviousStatement();
    showFreeFields();
    enablePages();
}

// Redraws the whole table from m_grid, or from m_statement when one is on show. A statement is
// only drawn over the rows: the grid keeps the record's own values meanwhile.
void RecordDialog::showFreeFields()
{
    if (!m_grid)
        return;
    // The former value is restored at the end instead of false, so a call made during another
    // filling does not lift the guard too early.
    const bool guard = m_filling;
    m_filling = true;
    m_gridView->clearContents();
    // Hidden rows are left out, so a table row number is not a grid row number; edits have to be
    // mapped back.
    QList<RecordGrid::Row> shown;
    for (const RecordGrid::Row &row : m_grid->rows())
        if (!row.hidden || m_showHiddenRows)
            shown << row;
    m_gridView->setRowCount(int(shown.size()));
    const bool editable = !m_statement;
    for (int i = 0; i < shown.size(); ++i) {
        const RecordGrid::Row &row = shown[i];
        QString value = row.value;
        if (m_statement) {
            const size_t ordinal = size_t(kFirstFreeOrdinal + row.number);
            // A statement with fewer fields than the column set now has gives a null value here
            // instead of reading past its end.
            const db::Value kept = ordinal < m_statement->fields.size() ? m_statement->fields[ordinal] : db::Value();
            // Variables up to 50 are numbers, a null one showing as 0; those above are text.
            value = row.number <= 50 ? QLocale().toString(kept.isNull() ? 0.0 : kept.toDouble(), 'g', 15)
                                     : kept.toString().trimmed();
        }
        // Computed values light orange; the others, and a statement, grey.
        showFreeFieldRow(m_gridView, i, row, value, editable, editable, [this](int dataRow, const QString &text) {
            m_grid->type(dataRow, text);
            m_variablesModified = true;
            // Queued because the redraw clears the table, which must not happen while the table is
            // still inside this callback.
            QMetaObject::invokeMethod(this, [this] { showFreeFields(); }, Qt::QueuedConnection);
        });
    }
    m_statementLabel->setVisible(m_statement.has_value());
    if (m_statement)
        m_statementLabel->setText(statementMoment(m_statement->heading.recordingDate) + QStringLiteral("  ")
                                  + m_statement->heading.name);
    // Enabled again at each redraw; previousStatement switches it off once the oldest statement is
    // reached.
    m_statementButtons[kPreviousStatement]->setEnabled(true);
    m_statementButtons[kNextStatement]->setEnabled(m_statement.has_value());
    m_statementButtons[kDeleteStatement]->setEnabled(m_statement.has_value());
    m_statementButtons[kRecordStatement]->setEnabled(!m_statement);
    m_filling = guard;
}

void RecordDialog::freeFieldEdited(int row, int column)
{
    if (m_filling || !m_grid || column != 2 || m_statement)
        return;
    // The first column's item carries the row number in the grid, which differs from the table row
    // when hidden rows are left out.
    const int dataRow = m_gridView->item(row, 0)->data(Qt::UserRole).toInt();
    if (m_grid->type(dataRow, m_gridView->item(row, 2)->text()))
        m_variablesModified = true;
    else
        QApplication::beep();
    // The redraw shows formulas that depend on the new value, and after a refused entry puts the
    // grid's own value back in the cell.
    QMetaObject::invokeMethod(this, [this] { showFreeFields(); }, Qt::QueuedConnection);
}

void RecordDialog::showStatement(const Statement &statement)
{
    m_statement = statement;
    showFreeFields();
    enablePages();
}

// From the record this goes to the latest statement, from a statement to the one just before it.
// The loop keeps the last match, so it relies on headings in ascending number: with 1, 2 and 4,
// the record leads to 4, and 4 leads to 2.
void RecordDialog::previousStatement()
{
    try {
        // Held in a local because `older` points into it.
        const QList<StatementHeading> headings = statementHeadings(m_register.database(), m_virtualNumber);
        const StatementHeading *older = nullptr;
        for (const StatementHeading &heading : headings)
            if (!m_statement || heading.number < m_statement->heading.number)
                older = &heading;
        if (older) {
            // A statement that has vanished since the headings were read ends in the same message
            // as having none.
            if (const std::optional<Statement> found = readStatement(m_register.database(), m_virtualNumber, older->number)) {
                showStatement(*found);
                return;
            }
        }
        showMessage(msg(m_statement ? kNoOlderStatement : kNoStatement), MessageIcon::Exclamation);
        if (m_statement)
            m_statementButtons[kPreviousStatement]->setEnabled(false);
    } catch (const db::Error &error) {
        failed(error.description());
    }
}

// Takes the first heading with a higher number, again relying on ascending order. Past the latest
// statement it returns to the record.
void RecordDialog::nextStatement()
{
    if (!m_statement) {
        QApplication::beep();
        m_statementButtons[kNextStatement]->setEnabled(false);
        return;
    }
    try {
        for (const StatementHeading &heading : statementHeadings(m_register.database(), m_virtualNumber))
            if (heading.number > m_statement->heading.number) {
                // A statement that can no longer be read is passed over for the next one.
                if (const std::optional<Statement> found = readStatement(m_register.database(), m_virtualNumber, heading.number)) {
                    showStatement(*found);
                    return;
                }
            }
    } catch (const db::Error &error) {
        failed(error.description());
        return;
    }
    reloadFreeFields();
}

void RecordDialog::deleteShownStatement()
{
    if (!m_statement) {
        QApplication::beep();
        return;
    }
    if (showMessage(msg(kDeleteQuestion) + QLatin1Char(' ') + statementMoment(m_statement->heading.recordingDate)
                        + QStringLiteral(" ?"),
                    MessageIcon::Question, msg(kDeleteTitle), MessageButtons::YesNo, 2)
        != MessageAnswer::Yes)
        return;
    try {
        if (!mgt::deleteStatement(m_register.workspace(), m_register.database(), m_virtualNumber,
                                  m_statement->heading.number)) {
            QApplication::beep();
            return;
        }
    } catch (const db::Error &error) {
        failed(error.description());
        return;
    }
    // Back to the record, not to a neighbouring statement; this also refreshes the previous
    // values, as the deleted statement may have been the latest.
    reloadFreeFields();
}

void RecordDialog::recordStatement()
{
    if (!m_grid || m_statement)
        return;
    // The values recorded come from the grid, so unsaved edits are refused: a statement must match
    // what the register holds.
    if (m_variablesModified) {
        showMessage(msg(kModified) + QStringLiteral("\n\n") + msg(kStoreFirst), MessageIcon::Exclamation, msg(kModifiedTitle));
        return;
    }
    try {
        if (!m_register.quotation(m_virtualNumber)) {
            showMessage(msg(kQuotationGone).arg(m_register.location()), MessageIcon::Critical);
            return;
        }
        const std::optional<QString> name = askStatementName();
        if (!name)
            return;
        // Case is ignored in the comparison. The question is asked once, however many statements
        // bear the name.
        for (const StatementHeading &heading : statementHeadings(m_register.database(), m_virtualNumber))
            if (heading.name.trimmed().toUpper() == name->toUpper()) {
                if (showMessage(msg(kSameName) + QLatin1Char(' ') + *name + QLatin1Char(' ') + msg(kExists)
                                    + QStringLiteral("\n\n") + msg(kRecordAnyway),
                                MessageIcon::Question, msg(kSameNameTitle), MessageButtons::YesNo, 2)
                    != MessageAnswer::Yes)
                    return;
                break;
            }
        StatementRequest request{m_virtualNumber, {}};
        for (const reg::ExtendedValue &value : m_grid->shownValues())
            request.values.append({kFirstFreeOrdinal + value.number, value.value});
        recordStatements(m_register.workspace(), m_register.database(), {request}, *name,
                         reg::virtualNumberOf(QDateTime::currentDateTime()));
    } catch (const db::Error &error) {
        failed(error.description());
        return;
    }
    // Done before the message, so the page behind it already takes the new statement as the
    // previous one.
    reloadFreeFields();
    showMessage(msg(kStatementRecorded), MessageIcon::Information);
}

// Reads the boxes, not the database, so unsaved entries count. The slot numbers are a fixed
// agreement with the grid's fillStandard.
StandardValues RecordDialog::standardValues() const
{
    StandardValues values;
    auto &slot = values.bySlot;
    slot[1] = m_virtualNumber;
    slot[2] = m_client->currentData().toString().trimmed();
    slot[3] = m_client->currentIndex() > 0 ? m_client->currentText().trimmed() : QString();
    slot[4] = m_number->text().trimmed();
    slot[5] = m_title->text().trimmed();
    double delayed = 0;
    const reg::TypedDate date = reg::readTypedDate(m_delayedDate->text());
    const reg::TypedTime time = reg::readTypedTime(m_delayedTime->text());
    // An empty time is accepted with a valid date; an invalid time, or a date that is not valid,
    // leaves 0.
    if (date.state == reg::Typed::Valid && time.state != reg::Typed::Invalid)
        delayed = reg::dateSerialOf(date.date, time);
    slot[6] = delayed;
    // The last version with a non-zero price replaces the estimate, and a readable winning price
    // replaces both on a closed record. With an estimate of 1000 and versions at 1200, 0 and 1100,
    // the amount is 1100; a winning price of 1050 makes it 1050.
    double amount = reg::readPrice(m_estimatedPrice->text()).value_or(0.0);
    for (const reg::VersionRow &version : m_versions)
        if (version.price != 0)
            amount = version.price;
    if (m_state >= kClosedState && m_result[1]->isChecked())
        amount = reg::readPrice(m_winPrice->text()).value_or(amount);
    slot[7] = amount;
    slot[8] = (m_currency.isEmpty() ? QStringLiteral("EUR") : m_currency).trimmed().toUpper();
    slot[9] = msg(m_result[1]->isChecked() ? 2969 : m_result[2]->isChecked() ? 5287 : 2348);
    // From state 2 up to closing, the state gives the version by its index from 0: state 4 asks
    // for the letters of index 2.
    if (m_state < 1)
        slot[10] = msg(5031);
    else if (m_state == 1)
        slot[10] = msg(3648);
    else if (m_state < kClosedState)
        slot[10] = reg::versionLetters(m_state - 2);
    else
        slot[10] = msg(1134);
    slot[11] = m_projectKind->currentText().trimmed();
    slot[12] = m_whoQuote->currentText().trimmed();
    slot[13] = m_whoManage->currentText().trimmed();
    // The estimate itself, kept apart from slot 7, where a version or winning price may have
    // replaced it.
    slot[14] = reg::readPrice(m_estimatedPrice->text()).value_or(0.0);
    return values;
}

} // namespace kz::mgt
