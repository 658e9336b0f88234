/*
 * Reads and writes a table of codes and labels on a workbook's settings sheet, and edits it in a
 * dialog. The dialog copies the table into a grid workbook of its own, where rows are typed, sent
 * to a spreadsheet program or replaced from a workbook. The profile is written when the dialog is
 * accepted, so Cancel leaves it as it was. The grid is kept protected outside its typing cells,
 * and code that changes its layout lifts the protection and puts it back.
 */
#include "family_table.h"

#include "report_gen.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/sheettools/code_sheet_exchange.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kz::report {

namespace {

constexpr int kSettings = 2, kCodeColumn = 200, kLabelColumn = 201, kCarrierColumn = 202;
// Rows 1 and 2 of the grid are headings. The stored table has none and starts at row 1, so a
// family's row differs by two between them.
constexpr int kFirstFamilyRow = 3;
// The options in their order on screen and the carrier each stores; the
// heading each writes above the codes.
constexpr struct
{
    int caption;
    char carrier;
    // The index is not the stored character: option 2 stores '3' and option 3 stores '2'. fill()
    // repeats this order in an array of its own, so the two must change together.
    int heading;
} kOptions[4] = {{5720, '0', 3935}, {2768, '1', 3864}, {1456, '3', 4021}, {2756, '2', 4106}};

} // namespace

FamilyTable readFamilyTable(const sheet::Workbook &profile)
{
    FamilyTable table;
    // Without a settings sheet the result is the default table: carrier '3' and no families.
    if (profile.sheetCount() < kSettings)
        return table;
    const QString carrier = profile.text(kSettings, 1, kCarrierColumn).trimmed();
    // The length is tested as well because contains() looks for a substring: "12" and an empty
    // text would both be found in "0123". Anything but a single digit from 0 to 3 falls back to
    // '3'.
    table.carrier = carrier.size() == 1 && QStringLiteral("0123").contains(carrier) ? carrier.at(0) : QLatin1Char('3');
    for (int row = 1; row <= kFamilyRows; ++row) {
        const QString code = profile.text(kSettings, row, kCodeColumn).trimmed();
        // The first blank code ends the table, so rows stored below a gap are not read.
        if (code.isEmpty())
            break;
        table.families.emplace_back(code, profile.text(kSettings, row, kLabelColumn).trimmed());
    }
    return table;
}

// The table is taken by value because it is filtered and sorted here.
void writeFamilyTable(sheet::Workbook &profile, FamilyTable table)
{
    if (profile.sheetCount() < kSettings)
        return;
    // All 5000 rows are cleared first, otherwise a shorter table would leave old families under
    // its end. The range includes the carrier's cell, so the carrier has to be written after this.
    profile.clearRange(kSettings, {1, kCodeColumn, kFamilyRows, kCarrierColumn}, sheet::ClearKind::All);
    profile.setText(kSettings, 1, kCarrierColumn, QString(table.carrier));
    // Blank codes must go before the sort: they would come first, and reading would then stop at
    // row 1.
    std::erase_if(table.families, [](const auto &family) { return family.first.trimmed().isEmpty(); });
    // Codes are compared in the form they are stored in, so " b2" and "B2" count as equal; the
    // stable sort keeps such duplicates in the order they were typed.
    std::stable_sort(table.families.begin(), table.families.end(),
                     [](const auto &a, const auto &b) { return a.first.trimmed().toUpper() < b.first.trimmed().toUpper(); });
    int row = 1;
    for (const auto &[code, label] : table.families) {
        // Families past row 5000 are dropped, which after the sort means those with the highest
        // codes.
        if (row > kFamilyRows)
            break;
        profile.setText(kSettings, row, kCodeColumn, code.trimmed().toUpper());
        if (!label.trimmed().isEmpty())
            profile.setText(kSettings, row, kLabelColumn, label.trimmed());
        ++row;
    }
}

// Editing the last row of the grid offers one more, up to the last family row.
class EditTheTree::GridEvents : public sheet::SheetViewListener
{
public:
    explicit GridEvents(EditTheTree &dialog) : m_dialog(dialog) {}
    void endEdit(QString &text, bool &) override
    {
        sheet::Workbook &grid = m_dialog.m_grid;
        const int row = m_dialog.m_view->activeRow();
        const int last = grid.maxRow(1);
        // The grid may grow to row 5002, where the 5000th family sits under the two headings. The
        // new row is added 150 ms later, outside the view's own end-of-edit call. The dialog is
        // the timer's context, so nothing runs once it is destroyed.
        if (row == last && !text.trimmed().isEmpty() && last < kFamilyRows + 2)
            QTimer::singleShot(150, &m_dialog, [this, last] {
                sheet::Workbook &grid = m_dialog.m_grid;
                grid.setSheetProtected(1, false);
                grid.setMaxRow(1, last + 1);
                // The new row's code and label cells are unlocked, as the sheet is protected again
                // right after. The "@" format makes them text, so a code such as 007 keeps its
                // zeros.
                grid.changeFormat(1, {last + 1, 1, last + 1, 2}, [](sheet::CellFormat &format) {
                    format.locked = false;
                    format.wrapText = true;
                    format.numberFormat = QStringLiteral("@");
                });
                grid.setSheetProtected(1, true);
            });
    }

private:
    EditTheTree &m_dialog;
};

EditTheTree::EditTheTree(sheet::Workbook &profile, QWidget *parent) : QDialog(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("EditTheTree"));
    setWindowTitle(msg(2298));
    auto *layout = new QVBoxLayout(this);
    m_view = new sheet::SheetView(this);
    m_view->setObjectName(QStringLiteral("F1Book1"));
    m_view->setMinimumSize(560, 360);
    layout->addWidget(m_view, 1);
    layout->addWidget(new QLabel(msg(4052), this));
    auto *options = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        m_options[size_t(k)] = new QRadioButton(msg(kOptions[k].caption), this);
        m_options[size_t(k)]->setObjectName(QStringLiteral("Option1_%1").arg(k));
        options->addWidget(m_options[size_t(k)]);
        // clicked, unlike toggled, is not emitted by setChecked(), so chooseCarrier() can check
        // the button without calling itself again.
        connect(m_options[size_t(k)], &QRadioButton::clicked, this, [this, k] { chooseCarrier(k); });
    }
    layout->addLayout(options);
    auto *buttons = new QHBoxLayout;
    auto *send = new QPushButton(msg(241), this);
    send->setObjectName(QStringLiteral("Command1"));
    auto *read = new QPushButton(msg(278), this);
    read->setObjectName(QStringLiteral("Command2"));
    for (QPushButton *exchange : {send, read}) {
        // Keeps Enter in the dialog from setting off one of the exchange buttons.
        exchange->setAutoDefault(false);
        buttons->addWidget(exchange);
    }
    connect(send, &QPushButton::clicked, this, &EditTheTree::sendToSpreadsheet);
    connect(read, &QPushButton::clicked, this, &EditTheTree::readWorkbook);
    buttons->addStretch(1);
    m_ok = new QPushButton(msg(460), this);
    m_ok->setObjectName(QStringLiteral("Command3"));
    m_cancel = new QPushButton(msg(143), this);
    m_cancel->setObjectName(QStringLiteral("Command"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &EditTheTree::accept);
    connect(m_cancel, &QPushButton::clicked, this, &EditTheTree::reject);
    // The listener must exist before fill(), which attaches it to the view.
    m_events = std::make_unique<GridEvents>(*this);
    fill();
}

// The view is a child widget, deleted by the base class after this class's members. It has to let
// go of the listener and the grid here, before both are destroyed.
EditTheTree::~EditTheTree()
{
    m_view->setListener(nullptr);
    m_view->setWorkbook(nullptr);
}

void EditTheTree::fill()
{
    const FamilyTable table = readFamilyTable(m_profile);
    const char carriers[4] = {'0', '1', '3', '2'};
    // Index 2 is the option for carrier '3', the same default as in FamilyTable.
    int option = 2;
    for (int k = 0; k < 4; ++k)
        if (table.carrier == QLatin1Char(carriers[k]))
            option = k;
    int row = kFirstFamilyRow;
    for (const auto &[code, label] : table.families) {
        m_grid.setText(1, row, 1, code);
        m_grid.setText(1, row, 2, label);
        ++row;
    }
    const int families = int(table.families.size());
    // One empty row is left for typing: two families fill rows 3 and 4, and the grid ends at row
    // 5. An empty table shows row 3 alone.
    formatGrid(families == 0 ? kFirstFamilyRow : std::min(kFamilyRows, families + kFirstFamilyRow));
    // No option is checked yet when formatGrid() runs, so it writes no carrier heading; this call
    // checks the option and writes it.
    chooseCarrier(option);
    m_view->setWorkbook(&m_grid);
    m_view->setListener(m_events.get());
    m_view->setSelection({kFirstFamilyRow, 1, kFirstFamilyRow, 1});
    m_view->setFocus();
}

// Run after the grid's content has been replaced or sent out as well as at the start, so it sets
// headings, sizes and formats anew each time. It leaves the sheet protected.
void EditTheTree::formatGrid(int last)
{
    m_grid.setSheetProtected(1, false);
    m_grid.setText(1, 1, 2, msg(4447));
    m_grid.setText(1, 1, 3, msg(6301));
    m_grid.setText(1, 2, 2, msg(3867));
    m_grid.changeFormat(1, {1, 1, 2, 2}, [](sheet::CellFormat &format) {
        format.pattern = 1;
        format.patternForeground = qRgb(0xFF, 0xE0, 0xC0);
    });
    for (int k = 0; k < 4; ++k)
        if (m_options[size_t(k)]->isChecked()) {
            m_grid.setText(1, 2, 1, msg(kOptions[k].heading));
            m_grid.setText(1, 2, 3, msg(kOptions[k].heading));
        }
    m_grid.setMaxRow(1, std::clamp(last, kFirstFamilyRow, kFamilyRows));
    m_grid.setMaxColumn(1, 3);
    m_grid.setColumnWidth(1, 1, 1, 24);
    m_grid.setColumnWidth(1, 2, 2, 40);
    m_grid.setColumnWidth(1, 3, 3, 26);
    // Only code and label cells are unlocked; the headings and the third column stay out of reach
    // while the sheet is protected.
    m_grid.changeFormat(1, {kFirstFamilyRow, 1, m_grid.maxRow(1), 2}, [](sheet::CellFormat &format) {
        format.locked = false;
        format.wrapText = true;
        format.numberFormat = QStringLiteral("@");
        format.left.style = format.right.style = format.top.style = format.bottom.style = 1;
    });
    m_grid.setSheetProtected(1, true);
}

void EditTheTree::sendToSpreadsheet()
{
    // An edit the view will not close stops the command, so the value still being typed is not
    // left out of what is sent.
    if (m_view->isEditing() && !m_view->endEdit())
        return;
    // Only the codes and labels go; the empty row for typing comes back.
    const int last = std::max(m_grid.lastRow(1), kFirstFamilyRow - 1);
    sendColumnsToSpreadsheet(m_grid, 2, last, TempPath + QStringLiteral("XLTreeBase.XLS"));
    // With no family last is 2, and the grid comes back with row 3 empty.
    formatGrid(last + 1);
    m_view->refresh();
    m_view->setFocus();
}

void EditTheTree::readWorkbook()
{
    if (m_view->isEditing() && !m_view->endEdit())
        return;
    // Columns A and B of the workbook's first sheet take the grid's place;
    // its first two rows are the headings.
    if (const std::optional<int> last = readColumnsFromWorkbook(m_grid, 2))
        formatGrid(std::max(*last + 1, kFirstFamilyRow));
    // Done even when no workbook was read, so the view and the focus return to the grid either
    // way.
    m_view->refresh();
    m_view->setActiveCell(kFirstFamilyRow, 1);
    m_view->setFocus();
}

void EditTheTree::chooseCarrier(int option)
{
    m_options[size_t(option)]->setChecked(true);
    // The former protection is put back instead of being switched on, so the call leaves the sheet
    // as it found it.
    const bool locked = m_grid.isSheetProtected(1);
    m_grid.setSheetProtected(1, false);
    m_grid.setText(1, 2, 1, msg(kOptions[option].heading));
    m_grid.setText(1, 2, 3, msg(kOptions[option].heading));
    m_grid.setSheetProtected(1, locked);
}

void EditTheTree::accept()
{
    // Both buttons go dead before the table is written, so a second click cannot start another
    // accept or a cancel.
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    if (m_view->isEditing())
        m_view->endEdit();
    FamilyTable table;
    for (int k = 0; k < 4; ++k)
        if (m_options[size_t(k)]->isChecked())
            table.carrier = QLatin1Char(kOptions[k].carrier);
    // The empty typing row is collected too; writeFamilyTable() drops it with the other rows that
    // lack a code.
    for (int row = kFirstFamilyRow; row <= m_grid.maxRow(1); ++row)
        table.families.emplace_back(m_grid.text(1, row, 1), m_grid.text(1, row, 2));
    writeFamilyTable(m_profile, std::move(table));
    QDialog::accept();
}

void ReportGen::EditFamilyTable()
{
    EditTheTree dialog(Book(2), this);
    // The accepted table is already in the profile at this point. The page breaks are removed only
    // then, as a cancelled dialog has changed nothing.
    if (dialog.exec() == QDialog::Accepted)
        RemoveAllPageBreaks();
}

} // namespace kz::report
