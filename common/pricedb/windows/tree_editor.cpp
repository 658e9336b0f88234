/*
 * Edits a list of codes and texts as a sheet in a modal dialog and writes it back to its store as
 * a whole. The constructor ends in fill(), which copies the store's rows into m_book; the user
 * then edits that sheet through m_view, or swaps its content with a workbook, and the store stays
 * as it was until save(). save() passes sheetRows() through savedTreeEntries() to
 * TreeStore::replace(), which FamilyTreeStore implements on an article database. m_busy is shared
 * by these steps and holds off saving, exchange and closing while one of them runs.
 */
#include "tree_editor.h"

#include "database_chooser.h"
#include "sheet_export_dialog.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/sheettools/code_sheet_exchange.h"
#include "common/user_prompts.h"
#include "common/databases/family_tree.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz {

namespace {

// Limits in characters: savedTreeEntries() cuts what is longer, without a message.
constexpr int kCodeWidth = 20;
constexpr int kFamilyTextWidth = 250;
constexpr int kGroupTextWidth = 254;
constexpr QRgb kHeadingFill = qRgb(255, 224, 192);

// The field each option button stands for, and the heading it writes.
struct FieldOption
{
    int field;   // MarkerField
    int caption; // message of the button
    int heading; // message of cells A2 and C2
};
// The index is the button's place, not the field: field 3 sits at index 2 and field 2 at index 3.
// Both directions therefore go through this table, optionOfField() from field to button and
// EditTheTree::treeField() back.
constexpr std::array<FieldOption, 4> kFieldOptions{{
    {0, 5720, 3935},
    {1, 2768, 3864},
    {3, 1456, 4021},
    {2, 2756, 4106},
}};

// A stored 3 gives button 2. A stored 9, which is in no entry, gives button 2 as well, and the
// next save then writes 3 in its place.
int optionOfField(int field)
{
    for (int n = 0; n < int(kFieldOptions.size()); ++n)
        if (kFieldOptions[size_t(n)].field == field)
            return n;
    return 2; // any other value: the user key
}

} // namespace

// --- The family tree of an article database ------------------------------------------------

QList<TreeEntry> FamilyTreeStore::entries()
{
    QList<TreeEntry> rows;
    try {
        db::Recordset table = m_database.openTable(QStringLiteral("TreeTable"));
        table.setIndex(QStringLiteral("TreeIndex"));
        for (table.moveFirst(); !table.eof(); table.moveNext()) {
            // The row whose code is the marker is no family, so it is kept out of the sheet; the
            // comparison ignores case and surrounding blanks.
            const QString code = table.value(QStringLiteral("FamilyValue")).toString();
            if (code.trimmed().compare(kTreeFieldMarker, Qt::CaseInsensitive) == 0)
                continue;
            // A row without text is a family all the same: it is shown and kept.
            rows.append({code, table.value(QStringLiteral("FamilyText")).toString()});
        }
    } catch (const db::Error &) {
        // What was read stays.
    }
    return rows;
}

int FamilyTreeStore::treeField()
{
    return readFamilyTree(m_database).treeField;
}

// Hands over the complete new list, so a family missing from `entries` is meant to go. `error` is
// set only when the result is false.
bool FamilyTreeStore::replace(const QList<TreeEntry> &entries, int treeField, QString &error)
{
    QList<QPair<QString, QString>> rows;
    rows.reserve(entries.size());
    for (const TreeEntry &entry : entries)
        rows.append({entry.code, entry.text});
    try {
        writeFamilyTree(m_workspace, m_database, rows, treeField);
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
    return true;
}

// Turns raw sheet rows into what is stored: rows without a code are dropped, a row with a code but
// no text is kept. Group codes may repeat. Family codes may not, whatever their case: the first
// row gives the place and the spelling, the last one the text. Rows (A1, Pipes), (B2, Taps), (a1,
// Tubes) give (A1, Tubes), (B2, Taps).
QList<TreeEntry> savedTreeEntries(const QList<TreeEntry> &sheetRows, bool groups)
{
    QList<TreeEntry> saved;
    QHash<QString, qsizetype> seen; // upper-case code -> its place
    for (const TreeEntry &row : sheetRows) {
        // Trimmed a second time because the cut at 20 characters can fall just after a blank
        // inside the code.
        const QString code = row.code.trimmed().left(kCodeWidth).trimmed();
        if (code.isEmpty())
            continue;
        const QString text = row.text.trimmed().left(groups ? kGroupTextWidth : kFamilyTextWidth);
        if (!groups) {
            const QString key = code.toUpper();
            if (const auto found = seen.constFind(key); found != seen.cend()) {
                saved[*found].text = text;
                continue;
            }
            seen.insert(key, saved.size());
        }
        saved.append({code, text});
    }
    return saved;
}

QString treeWorkbookPath()
{
    // The name is joined directly, so TempPath must end with its separator.
    return TempPath + QStringLiteral("XLTreeBase.XLS");
}

// --- The editor ----------------------------------------------------------------------------

EditTheTree::EditTheTree(TreeStore &store, QWidget *owner)
    : QDialog(owner), m_store(store), m_groups(store.groups())
{
    setObjectName(QStringLiteral("EditTheTree"));
    setWindowTitle(msg(m_groups ? 2296 : 2298));
    setModal(true);
    // Emptied here and set to "OK" only by a successful save(), so a caller can tell a saved tree
    // from a closed window.
    DialogAnswer.clear();

    m_view = new sheet::SheetView(this);
    m_view->setObjectName(QStringLiteral("F1Book1"));
    m_view->setWorkbook(&m_book);
    m_view->setListener(this);
    sheet::SheetDisplay display = m_view->display();
    display.frozenRows = 2;
    m_view->setDisplay(display);

    auto *fields = new QHBoxLayout;
    m_fieldLabel = new QLabel(msg(4052), this);
    m_fieldLabel->setObjectName(QStringLiteral("Label1"));
    fields->addWidget(m_fieldLabel);
    // Made for groups too, then hidden, so that m_options holds valid buttons in both modes.
    // Sharing one parent makes the buttons exclusive. clicked comes from the user only: the
    // setChecked() of fill() does not emit it, and the heading is written there by
    // writeHeadings().
    for (int n = 0; n < 4; ++n) {
        auto *option = new QRadioButton(msg(kFieldOptions[size_t(n)].caption), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(n));
        connect(option, &QRadioButton::clicked, this, [this] { showFieldHeading(); });
        fields->addWidget(option);
        m_options[size_t(n)] = option;
    }
    fields->addStretch();

    auto *buttons = new QHBoxLayout;
    m_excel = new QPushButton(msg(241), this);
    m_excel->setObjectName(QStringLiteral("Command1"));
    m_read = new QPushButton(msg(278), this);
    m_read->setObjectName(QStringLiteral("Command2"));
    m_save = new QPushButton(msg(460), this);
    m_save->setObjectName(QStringLiteral("Command3"));
    m_close = new QPushButton(msg(143), this);
    m_close->setObjectName(QStringLiteral("Command"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter typed for the
    // sheet could then press one of them.
    m_save->setAutoDefault(false);
    m_close->setAutoDefault(false);
    m_excel->setAutoDefault(false);
    m_read->setAutoDefault(false);
    buttons->addWidget(m_excel);
    buttons->addWidget(m_read);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    connect(m_save, &QPushButton::clicked, this, &EditTheTree::save);
    connect(m_close, &QPushButton::clicked, this, &EditTheTree::reject);
    connect(m_excel, &QPushButton::clicked, this, &EditTheTree::sendToSpreadsheet);
    connect(m_read, &QPushButton::clicked, this, &EditTheTree::readWorkbook);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    if (m_groups) {
        m_fieldLabel->hide();
        for (QRadioButton *option : m_options)
            option->hide();
    }
    resize(720, 520);
    // Comes last: it uses the view, the buttons and the options created above.
    fill();
}

EditTheTree::~EditTheTree()
{
    // The view is a child widget, destroyed by the base class after this object's own part is
    // gone; without this it could still call a listener that no longer exists.
    m_view->setListener(nullptr);
}

// Arguments are sheet, row, column. For families, A2 and C2 are left to showFieldHeading(), since
// they follow the chosen option; the option must therefore be checked before this runs.
void EditTheTree::writeHeadings()
{
    if (m_groups) {
        m_book.setText(1, 1, 1, msg(5434));
        m_book.setText(1, 2, 1, msg(1902));
        m_book.setText(1, 1, 2, msg(4447));
        m_book.setText(1, 2, 2, msg(3865));
    } else {
        m_book.setText(1, 1, 1, msg(1578));
        m_book.setText(1, 1, 2, msg(4447));
        m_book.setText(1, 2, 2, msg(3867));
        m_book.setText(1, 1, 3, msg(6301));
        showFieldHeading();
    }
}

void EditTheTree::fill()
{
    m_busy = true;
    m_view->setEnabled(false);
    m_save->setEnabled(false);
    m_close->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_groups)
        m_options[size_t(optionOfField(m_store.treeField()))]->setChecked(true);
    writeHeadings();
    const QList<TreeEntry> rows = m_store.entries();
    // Rows kFirstRow to kMaxRows - 1 can be filled, so `row` ends at kMaxRows at most and the
    // empty row still fits. Entries beyond that are not shown.
    const int capacity = sheet::kMaxRows - kFirstRow; // one empty row stays at the end
    int row = kFirstRow;
    for (const TreeEntry &entry : rows) {
        if (row - kFirstRow >= capacity)
            break;
        m_book.setText(1, row, 1, entry.code);
        m_book.setText(1, row, 2, entry.text);
        ++row;
    }
    formatSheet(row);
    m_view->setActiveCell(kFirstRow, 1);
    // Protected only once filled. From here on the user can type only in the cells that
    // formatSheet() unlocks.
    m_book.setSheetProtected(1, true);
    m_view->setEnabled(true);
    m_save->setEnabled(true);
    m_close->setEnabled(true);
    m_view->setFocus();
    QGuiApplication::restoreOverrideCursor();
    m_busy = false;
}

// Sizes and formats the sheet down to `lastRow`, which counts the empty row kept for typing.
// Protection is lifted for the work and put back as it was found, so the call suits both the
// filling of a still unprotected sheet and later changes.
void EditTheTree::formatSheet(int lastRow)
{
    const bool wasProtected = m_book.isSheetProtected(1);
    m_book.setSheetProtected(1, false);
    const int headingColumns = m_groups ? 2 : 3;
    m_book.setMaxColumn(1, headingColumns);
    m_book.setMaxRow(1, std::max(lastRow, kFirstRow));
    m_book.setColumnWidth(1, 1, 1, 26);
    m_book.setRowsAutoHeight(1, 1, std::max(lastRow, kFirstRow), true);
    m_book.setColumnWidth(1, 2, 2, 52);
    if (!m_groups)
        m_book.setColumnWidth(1, 3, 3, 26);
    sheet::Border thin;
    thin.style = 1;
    m_book.changeFormat(1, sheet::Area{1, 1, 2, headingColumns}, [thin](sheet::CellFormat &format) {
        format.pattern = 1;
        format.patternForeground = kHeadingFill;
        format.bold = true;
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.wrapText = true;
        format.locked = true;
        format.left = format.right = format.top = format.bottom = thin;
    });
    m_book.changeFormat(1, sheet::Area{kFirstRow, 1, std::max(lastRow, kFirstRow), 2},
                        [thin](sheet::CellFormat &format) {
                            // The spreadsheet text format: a code such as 0012 is to stay text and
                            // not become the number 12.
                            format.numberFormat = QStringLiteral("@");
                            format.horizontal = sheet::HorizontalAlignment::Center;
                            format.wrapText = true;
                            format.locked = false;
                            format.left = format.right = format.top = format.bottom = thin;
                        });
    m_book.setSheetProtected(1, wasProtected);
    m_view->refresh();
}

// In a group tree no option is ever checked by fill(), so save() passes the closing 2 to the
// store.
int EditTheTree::treeField() const
{
    for (int n = 0; n < 4; ++n)
        if (m_options[size_t(n)]->isChecked())
            return kFieldOptions[size_t(n)].field;
    return 2;
}

void EditTheTree::showFieldHeading()
{
    if (m_groups)
        return;
    const QString heading = msg(kFieldOptions[size_t(optionOfField(treeField()))].heading);
    m_book.setText(1, 2, 1, heading);
    m_book.setText(1, 2, 3, heading);
    m_view->refresh();
}

// Returns the cells as typed, blank rows included; savedTreeEntries() does the sorting out.
QList<TreeEntry> EditTheTree::sheetRows() const
{
    QList<TreeEntry> rows;
    const int last = m_book.lastRow(1);
    for (int row = kFirstRow; row <= last; ++row)
        rows.append({m_book.text(1, row, 1), m_book.text(1, row, 2)});
    return rows;
}

void EditTheTree::endEdit(QString &text, bool &cancel)
{
    Q_UNUSED(text);
    Q_UNUSED(cancel);
    // Typing in the last row opens one more row below it.
    const int row = m_view->activeRow();
    // With 12 rows, an entry ended in row 12 opens row 13; at kMaxRows nothing is added. The
    // change waits for the event loop because the view is still ending its edit during this call.
    // The selection is taken now and set again after the formatting, and the timer is dropped if
    // the dialog is destroyed first.
    if (row >= m_book.maxRow(1) && m_book.maxRow(1) < sheet::kMaxRows) {
        const sheet::Area selection = m_view->selection();
        QTimer::singleShot(0, this, [this, selection] {
            formatSheet(m_book.maxRow(1) + 1);
            m_view->setSelection(selection);
        });
    }
}

void EditTheTree::doubleClick(int row, int column, bool &edit)
{
    Q_UNUSED(column);
    // The two heading rows never open for editing.
    edit = row >= kFirstRow;
}

void EditTheTree::save()
{
    if (m_busy)
        return;
    // Text still in the cell editor is not yet in m_book, so the edit is ended first; if the view
    // refuses to end it, nothing is saved.
    if (m_view->isEditing() && !m_view->endEdit())
        return;
    m_busy = true;
    m_save->setEnabled(false);
    m_close->setEnabled(false);
    m_view->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool saved = m_store.replace(savedTreeEntries(sheetRows(), m_groups), treeField(), error);
    QGuiApplication::restoreOverrideCursor();
    m_busy = false;
    // After a failure the window stays open with the user's rows, ready for another try.
    if (!saved) {
        showMessage(msg(3281) + QStringLiteral("\n\n") + error, MessageIcon::Exclamation, msg(2248));
        m_save->setEnabled(true);
        m_close->setEnabled(true);
        m_view->setEnabled(true);
        return;
    }
    DialogAnswer = QStringLiteral("OK");
    accept();
}

void EditTheTree::sendToSpreadsheet()
{
    if (m_busy)
        return;
    if (m_view->isEditing() && !m_view->endEdit())
        return;
    // Only the codes and texts go.
    const int last = std::max(m_book.lastRow(1), 2);
    // The 2 is the number of columns, code and text. `last` is at least 2, so an empty tree still
    // sends its headings.
    sendColumnsToSpreadsheet(m_book, 2, last, treeWorkbookPath());
    m_view->refresh();
    // The empty row at the end stays for typing.
    formatSheet(last + 1);
}

void EditTheTree::readWorkbook()
{
    if (m_busy)
        return;
    // The workbook's first sheet, columns A and B, takes the place of the
    // sheet; its first two rows are the headings.
    const std::optional<int> read = readColumnsFromWorkbook(m_book, 2);
    // No result means no rows were taken over, so the sheet is left without new formatting.
    if (!read) {
        m_view->setFocus();
        return;
    }
    const int last = *read;
    formatSheet(std::max(last + 1, kFirstRow));
    m_book.setMaxColumn(1, 2);
    // formatSheet() only restores the protection it finds, so it is switched on explicitly after
    // the reading.
    m_book.setSheetProtected(1, true);
    m_view->setActiveCell(kFirstRow, 1);
    m_view->setFocus();
}

void EditTheTree::closeEvent(QCloseEvent *event)
{
    // No closing while the sheet fills or the tree is saved.
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void EditTheTree::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape by rejecting the dialog, which must not happen in the middle of a
    // filling or a save.
    if (event->key() == Qt::Key_Escape && m_busy)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // Enter belongs to the sheet, not to a default button
    QDialog::keyPressEvent(event);
}

} // namespace kz
