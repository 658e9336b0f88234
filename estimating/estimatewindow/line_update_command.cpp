/*
 * Updates the selected minute lines from price databases. UpdateSelectedLines settles the range of
 * lines, lets the user choose in SUdtLines, then opens a transaction and runs the update with
 * callbacks for choosing a database and showing progress. The dialog hands its choice over through
 * two masks that outlive it, and these also fill the boxes the next time. Afterwards the task is
 * recalculated if a line was touched, and the grid is reloaded at the old cursor.
 */
#include "line_update_command.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/articles/line_update.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_edit_menu.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_selection.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

// Zero stands for "nothing confirmed yet". A confirmed choice cannot be zero, because the dialog
// keeps at least one option and one key ticked.
qint16 UpdateOptionMask = 0;
qint16 UpdateKeyMask = 0;

namespace {

constexpr int kOptionCaptions[11] = {5486, 5756, 6452, 6456, 6277, 6605, 4265, 7264, 7265, 7266, 7415};
// Two groups of five: entries 0 to 4 are the recognition keys, entries 5 to 9 the copying of the
// same fields, so key i and copy i + 5 belong together.
constexpr int kKeyCaptions[10] = {3855, 3937, 3868, 4107, 4023, 3854, 3934, 3863, 4105, 4020};
constexpr int kDefaultOptions = 1 | 2 | 32 | 64; // price, discount, unit, forced price

} // namespace

SUdtLines::SUdtLines(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(msg(4659));
    setObjectName(QStringLiteral("SUdtLines"));
    auto *layout = new QVBoxLayout(this);
    auto *frames = new QHBoxLayout;
    auto *optionFrame = new QGroupBox(msg(4658));
    auto *optionLayout = new QVBoxLayout(optionFrame);
    for (int i = 0; i < 11; ++i) {
        m_options[size_t(i)] = new QCheckBox(msg(kOptionCaptions[i]));
        m_options[size_t(i)]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        optionLayout->addWidget(m_options[size_t(i)]);
        // The clicked signal comes from the user and not from setChecked, so filling the boxes
        // below, or ticking one again in a handler, does not set off these rules.
        connect(m_options[size_t(i)], &QCheckBox::clicked, this, [this, i] { optionClicked(i); });
    }
    auto *keyColumn = new QVBoxLayout;
    auto *keyFrame = new QGroupBox(msg(4943));
    auto *keyLayout = new QVBoxLayout(keyFrame);
    auto *copyFrame = new QGroupBox(msg(4663));
    auto *copyLayout = new QVBoxLayout(copyFrame);
    for (int i = 0; i < 10; ++i) {
        m_keys[size_t(i)] = new QCheckBox(msg(kKeyCaptions[i]));
        m_keys[size_t(i)]->setObjectName(QStringLiteral("SSRecon_%1").arg(i));
        (i < 5 ? keyLayout : copyLayout)->addWidget(m_keys[size_t(i)]);
        connect(m_keys[size_t(i)], &QCheckBox::clicked, this, [this, i] { keyClicked(i); });
    }
    keyColumn->addWidget(keyFrame);
    keyColumn->addWidget(copyFrame);
    frames->addWidget(optionFrame);
    frames->addLayout(keyColumn);
    layout->addLayout(frames);
    for (int caption : {5751, 5399, 3786}) {
        auto *label = new QLabel(msg(caption));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(msg(310), QDialogButtonBox::AcceptRole);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &SUdtLines::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The last confirmed choice, or the defaults before the first.
    const int options = UpdateOptionMask != 0 ? UpdateOptionMask : kDefaultOptions;
    // 31 sets bits 0 to 4: all five keys ticked and no copy, which leaves the five copy boxes
    // disabled.
    const int keys = UpdateKeyMask != 0 ? UpdateKeyMask : 31;
    for (int i = 0; i < 11; ++i)
        m_options[size_t(i)]->setChecked(options & (1 << i));
    for (int i = 0; i < 10; ++i)
        m_keys[size_t(i)]->setChecked(keys & (1 << i));
    // Done after the ticks are set, since each copy box depends on the state of its key.
    for (int i = 0; i < 5; ++i)
        m_keys[size_t(i + 5)]->setEnabled(!m_keys[size_t(i)]->isChecked());
    m_loaded = true;
}

// Keeps at least one option ticked: when the click has cleared the last one, the user is told and
// that same box is ticked again.
void SUdtLines::optionClicked(int i)
{
    for (QCheckBox *box : m_options)
        if (box->isChecked())
            return;
    showMessage(msg(3175), MessageIcon::Critical);
    m_options[size_t(i)]->setChecked(true);
}

// Keeps at least one key ticked and brings the matching copy box into line. Clicks on the copy
// boxes themselves need no check.
void SUdtLines::keyClicked(int i)
{
    if (i >= 5)
        return;
    bool any = false;
    for (int k = 0; k < 5; ++k)
        any = any || m_keys[size_t(k)]->isChecked();
    if (!any) {
        showMessage(msg(3173), MessageIcon::Critical);
        m_keys[size_t(i)]->setChecked(true);
    }
    // A field that is a key is alike on both sides: it is copied only when it is no key.
    QCheckBox &copy = *m_keys[size_t(i + 5)];
    // The copy is cleared at each click on its key, so a key and its copy are never both ticked.
    // The key's state is read after the possible re-ticking above, so a restored key leaves its
    // copy disabled.
    copy.setChecked(false);
    copy.setEnabled(!m_keys[size_t(i)]->isChecked());
}

// Packs the boxes into the two masks, bit i for box i. The highest bit is 1024, which fits a
// qint16. Cancel does not pass here, so the previous masks remain.
void SUdtLines::confirm()
{
    qint16 options = 0, keys = 0;
    for (int i = 0; i < 11; ++i)
        if (m_options[size_t(i)]->isChecked())
            options = qint16(options | (1 << i));
    for (int i = 0; i < 10; ++i)
        if (m_keys[size_t(i)]->isChecked())
            keys = qint16(keys | (1 << i));
    UpdateOptionMask = options;
    UpdateKeyMask = keys;
    accept();
}

// Gives 21 texts, the ten keys first and then the eleven options. Keys 31 with options 99 give
// five Y and five N, then Y Y N N N Y Y N N N N.
QStringList updateOptionTexts(qint16 keyMask, qint16 optionMask)
{
    QStringList texts;
    for (int i = 0; i < 10; ++i)
        texts << ((keyMask & (1 << i)) ? QStringLiteral("Y") : QStringLiteral("N"));
    for (int i = 0; i < 11; ++i)
        texts << ((optionMask & (1 << i)) ? QStringLiteral("Y") : QStringLiteral("N"));
    return texts;
}

// Copies the settings the update needs out of the estimate, so the run reads them from one
// structure.
LineUpdateEstimate lineUpdateContext(EstimateContext &estimate)
{
    LineUpdateEstimate context;
    const EstimateRates &rates = estimateRates(estimate);
    // The codes are copied from index 1 to 99; entry 0 is left as the structure initialises it.
    for (int n = 1; n < 100; ++n)
        context.CurrencyCode[size_t(n)] = rates.CurrencyCode[size_t(n)];
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    for (int n = 0; n < 60; ++n)
        context.UserColumnNames[size_t(n)] = columns[size_t(MinuteField::FirstAddedField + n)].ShownFieldName;
    context.UserFieldCaption = columns[size_t(MinuteField::UserDefinedField)].ShownFieldName;
    const MinuteGridState &grid = minuteGridState(estimate);
    // These grid flags are numbers in which -1 means true, so the comparison is with -1 and not
    // with "non-zero".
    context.GroupChangeIsLocked = grid.GroupChangeIsLocked == -1;
    context.ThereAreRowInColsShown = grid.ThereAreRowInColsShown == -1;
    context.discountContext.estimateWindowOpen = true;
    context.discountContext.StringDiscountContext =
        estimate.document().options.text(QStringLiteral("String_Discount_Context"));
    context.discountContext.ContextDate = estimate.document().options.number(QStringLiteral("Date_Discount_Context"));
    return context;
}

// Everything up to the dialog can still return without changing a line: the cursor on line zero, a
// head row in the range, or a cancel.
void UpdateSelectedLines(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner)
{
    grid.endCellEdit();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = grid.activeRow(), column = grid.activeColumn();
    const MinuteLineKey current = lineKeyOfRow(book, row);
    if (OnLineZero(current))
        return;
    // The cursor's task must be opened before TaskCurrentlyOpen is read below, as that code
    // selects the lines to update.
    grid.openTaskOfCursor();
    const MinuteGridState &gridState = minuteGridState(estimate);
    const SelectedMinuteRows selected = GetSelectedMinuteRows(book, gridState, grid.selection(), row);
    int first = selected.FirstSelectedLine, last = selected.LastSelectedLine;
    // Without a usable selection the range shrinks to the line under the cursor.
    if (first <= 0 || last <= 0)
        first = last = current.line;
    const QString task = estimate.document().TaskCurrentlyOpen;
    if (gridState.ThereAreRowInColsShown == -1) {
        // A head row of kinds shown as columns is not a line of a database.
        db::Recordset heads = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? "
                           "AND EncodingFreeNumField = 1"),
            {task, std::min(first, last), std::max(first, last)}, db::RecordsetType::Snapshot);
        if (!heads.eof() && heads.value(0).toInt() > 0) {
            showMessage(msg(2064), MessageIcon::Exclamation);
            return;
        }
    }
    {
        SUdtLines dialog(owner);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // The transaction starts only after the dialog is accepted, so a cancel leaves the current one
    // alone and the estimate is not marked for saving.
    CommitAndBeginTrans(estimate, false, msg(313));
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;

    const LineUpdateEstimate context = lineUpdateContext(estimate);

    LineUpdateRun run;
    run.FirstLine = first;
    run.LastLine = last;
    run.TaskCode = task;
    run.interactive = true;
    // Read from the shared masks, which the accepted dialog has just written.
    run.options = LineUpdateOptions::fromTexts(updateOptionTexts(UpdateKeyMask, UpdateOptionMask));
    run.chooseDatabase = [owner]() -> std::optional<ChosenDatabase> {
        const std::optional<ChosenDatabaseFile> chosen = chooseDatabaseFile(QStringLiteral("KZB"), owner);
        if (!chosen)
            return std::nullopt;
        // A folder number of zero or less means none was given with the file, and the current
        // PathIndex takes its place. A cancelled choice is passed on as no database.
        return ChosenDatabase{chosen->folderNumber > 0 ? chosen->folderNumber : PathIndex, chosen->fileName};
    };
    // The line being looked up, on a panel the user cannot close.
    ShowRecord panel(context.UserFieldCaption, owner);
    panel.setWindowTitle(msg(4693));
    panel.setTitle(msg(4693));
    run.showing = [&panel](const LineShown &shown) {
        // The panel appears with the first line reported, so a run that reports none never shows
        // it.
        if (!panel.isVisible())
            panel.show();
        panel.showRecord(shown.description, shown.reference, shown.family, shown.supplier, shown.userField, shown.line,
                         shown.databaseName, shown.databaseFolder);
        panel.setOrigin(shown.folderNumber == 9 ? QStringLiteral("Internet")
                        : shown.folderNumber == 10 ? QStringLiteral("Intranet")
                                                   : msg(4529));
        // Paints at once: the update runs inside this call, and a normal paint request would wait
        // for the event loop.
        panel.repaint();
    };
    // An error ends the update but not the function: the panel must still be finished, and lines
    // already touched still need the recalculation and the reload.
    try {
        UpdateLinesFromDatabases(estimate, context, run);
    } catch (const db::Error &error) {
        showMessage(msg(313) + QStringLiteral("\n\n") + error.what(), MessageIcon::Critical);
    }
    panel.finish();
    if (run.Touched)
        MinuteRecalcTask(estimate, false, false);
    // The selection is passed back only when it spans several lines; for a single line the cursor
    // position is enough.
    grid.reloadAt(row, column, first != last ? &selected.selection : nullptr);
}

} // namespace kz
