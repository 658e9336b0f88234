/*
 * Shows a workbook in a grid, lets the user name its columns and pick whole rows, and hands both
 * to the import function of the design. load reads the file and puts a heading row above the rows
 * of the first sheet; another sheet gets its own on the first visit. Headings change through the
 * pick list or the Delete key, and importRows checks the selection, stores the headings for the
 * next time and calls the import. setBusy locks the window meanwhile, and a refusal or a failed
 * import brings the user back to the grid. ShowGroupListImport fills in the design for lists of
 * groups.
 */
#include "spreadsheet_import_window.h"

#include "common/pricedb/group_choice_file.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <set>

namespace kz {

namespace {

// Used for the heading row, for the number of lines in the headings file and for the test of whole
// rows, so a change makes headings files already stored unreadable.
constexpr int kLastColumn = 256;
constexpr int kHeadingRow = 1;
constexpr double kHeadingHeight = 1500; // twips
// The design gives its positions and margins in twips; 250 twips come to 16 pixels in whole
// numbers.
constexpr int kTwipsPerPixel = 15;

// The headings remembered from the last import; empty when none can be read.
QStringList rememberedHeadings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList headings;
    QTextStream in(&file);
    while (!in.atEnd() && headings.size() < kLastColumn)
        headings << in.readLine();
    // A file with fewer lines counts as unreadable, so the caller falls back to the default
    // headings instead of showing part of a row.
    return headings.size() == kLastColumn ? headings : QStringList();
}

// The workbook's heading row, one text a line (a failure is ignored).
void rememberHeadings(const QString &path, const sheet::Workbook &book, int sheet)
{
    // QSaveFile leaves the old file in place until the commit, so a write that breaks off does not
    // damage the stored headings.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    // Empty headings are written as empty lines too, because rememberedHeadings accepts nothing
    // short of the full count and finds a column by its line.
    for (int column = 1; column <= kLastColumn; ++column)
        out << book.text(sheet, kHeadingRow, column) << '\n';
    // The stream has its own buffer, which must reach the file before the commit.
    out.flush();
    sys::commitChecked(file);
}

// The pick list of headings: the chosen one, "" for none, nothing when closed.
std::optional<QString> pickHeading(const QString &name, const QStringList &headings, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(name);
    dialog.setWindowTitle(msg(2085));
    auto *box = new QVBoxLayout(&dialog);
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("fields"));
    list->addItems(headings);
    box->addWidget(list);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    box->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    list->setFocus();
    if (const QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = dialog.sizeHint();
        dialog.move(CenteredLeft(area.left(), area.width(), size.width()),
                    CenteredTop(area.top(), area.height(), size.height()));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // OK without a current entry gives an empty string, which clears the heading in chooseHeading;
    // cancelling gives no value and changes nothing.
    return list->currentItem() ? list->currentItem()->text() : QString();
}

// The import window itself. It starts busy and becomes usable at the end of a successful load, so
// load must come before exec. Sheet 1 is prepared by load, the others by selectionChanged.
class SpreadsheetImportWindow : public QDialog, private sheet::SheetViewListener
{
public:
    SpreadsheetImportWindow(const SpreadsheetImportDesign &design, const QString &path, QWidget *parent)
        : QDialog(parent), m_design(design), m_path(path)
    {
        setObjectName(design.objectName);
        setWindowTitle(msg(design.caption));
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        auto *box = new QVBoxLayout(this);
        m_grid = new sheet::SheetView;
        m_grid->setObjectName(QStringLiteral("importGrid"));
        box->addWidget(m_grid);
        auto *row = new QHBoxLayout;
        m_import = new QPushButton(msg(design.importCaption));
        m_import->setObjectName(QStringLiteral("Command1"));
        m_close = new QPushButton(msg(143));
        m_close->setObjectName(QStringLiteral("Command2"));
        m_heading = new QPushButton(msg(168));
        m_heading->setObjectName(QStringLiteral("Command3"));
        row->addWidget(m_heading);
        row->addStretch();
        row->addWidget(m_import);
        row->addWidget(m_close);
        box->addLayout(row);
        placeWindow();
        connect(m_import, &QPushButton::clicked, this, [this] { importRows(); });
        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_heading, &QPushButton::clicked, this, [this] { chooseHeading(); });
        // Comes last because setBusy uses the grid and the three buttons.
        setBusy(true);
    }

    // Reads the workbook (once more after a second when the first read
    // fails, not when it ran out of time). False, after the message, when it
    // cannot be read.
    bool load()
    {
        sheet::SheetError error = m_book.read(m_path);
        // One more try after a second helps when the file was unavailable just for a moment; other
        // errors go straight to the message.
        if (error == sheet::SheetError::ReadFailed) {
            WaitSeconds(1);
            error = m_book.read(m_path);
        }
        if (error != sheet::SheetError::None || m_book.sheetCount() < 1) {
            showMessage(msg(3458) + QLatin1Char(' ') + m_path + QStringLiteral("\r\n\r\n") + msg(m_design.unreadableMessage),
                        MessageIcon::Critical);
            return false;
        }
        m_book.setAutoRecalc(false);
        m_grid->setWorkbook(&m_book);
        sheet::SheetDisplay display = m_grid->display();
        display.sheetTabs = m_book.sheetCount() > 1;
        m_grid->setDisplay(display);
        sheet::SheetInteraction interaction = m_grid->interaction();
        // With editing and deleting switched off in the grid, the user cannot change the
        // workbook's own rows here. Headings are changed by chooseHeading and keyDown instead.
        interaction.inCellEditing = false;
        interaction.deleting = false;
        // Below the headings the user picks whole rows, Ctrl adding more.
        interaction.wholeRowsBelow = kHeadingRow;
        interaction.addAreas = true;
        m_grid->setInteraction(interaction);
        m_grid->setSheet(1);
        prepareSheet();
        // The listener is set after the first sheet is prepared, so selection changes before this
        // point do not run selectionChanged on a half-built window.
        m_grid->setListener(this);
        m_grid->setActiveCell(1, 1);
        setBusy(false);
        m_grid->setFocus();
        return true;
    }

    bool imported() const { return m_imported; }

private:
    // Left and top, and the size the screen leaves, as the design says.
    void placeWindow()
    {
        // Without a screen a size of 1280 by 1024 is assumed. The margins are taken off the free
        // area, but the window stays at least 600 by 400: a margin of 500 twips is 33 pixels, so a
        // width of 1280 gives 1247.
        const QScreen *screen = QApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
        const int width = std::max(600, area.width() - m_design.widthMargin / kTwipsPerPixel);
        const int height = std::max(400, area.height() - m_design.heightMargin / kTwipsPerPixel);
        resize(width, height);
        move(area.left() + m_design.left / kTwipsPerPixel, area.top() + m_design.top / kTwipsPerPixel);
    }

    void setBusy(bool busy)
    {
        m_import->setEnabled(!busy);
        m_close->setEnabled(!busy);
        // The heading button works on the active column, so it needs the active cell to be in the
        // heading row.
        m_heading->setEnabled(!busy && m_grid->activeRow() == kHeadingRow);
        m_grid->setEnabled(!busy);
    }

    // PrepareImportSheet: the first visit of a sheet puts the heading row
    // above the workbook's own rows.
    void prepareSheet()
    {
        const int sheet = m_grid->sheet();
        // Noted before the early return, so that coming back to a sheet prepared earlier is
        // recorded as well.
        m_prepared = sheet;
        // The insert fails for a sheet seen before; without this test each return would push in
        // another heading row.
        if (!m_preparedSheets.insert(sheet).second)
            return;
        const int lastColumn = std::max(1, m_book.maxColumn(sheet));
        // The workbook's own row 1 becomes row 2, so the row numbers handed to the import are
        // those of the shifted sheet.
        m_book.insertRows(sheet, kHeadingRow, 1);
        m_book.setRowHeight(sheet, kHeadingRow, kHeadingRow, kHeadingHeight);
        QStringList headings = rememberedHeadings(DataPath + m_design.headingsFile);
        // Remembered headings replace the defaults as a whole; the two lists are not mixed.
        if (headings.isEmpty())
            headings = m_design.defaultHeadings;
        for (int column = 1; column <= std::min<int>(kLastColumn, int(headings.size())); ++column)
            if (!headings[column - 1].isEmpty())
                m_book.setText(sheet, kHeadingRow, column, headings[column - 1]);
        // A remembered list has 256 entries, many of them possibly empty, so the length of the
        // default list limits the formatted part. With 5 columns of data and 12 default headings,
        // 12 columns are formatted; with 20 columns of data, 20.
        const int shownColumns =
            std::max(lastColumn, int(std::min<qsizetype>(headings.size(), m_design.defaultHeadings.size())));
        const quint8 outline = m_design.thickOutline ? 5 : 1;
        m_book.changeFormat(sheet, {kHeadingRow, 1, kHeadingRow, shownColumns}, [outline](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = qRgb(192, 192, 192);
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = true;
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 200;
            f.bold = f.italic = f.underline = false;
            f.left.style = f.right.style = 1;
            f.top.style = f.bottom.style = outline;
        });
        // The call above gave the inner vertical lines style 1 throughout. This one and the next
        // set the two outer ends, so the outline runs round the whole heading row.
        m_book.changeFormat(sheet, {kHeadingRow, 1, kHeadingRow, 1}, [outline](sheet::CellFormat &f) { f.left.style = outline; });
        m_book.changeFormat(sheet, {kHeadingRow, shownColumns, kHeadingRow, shownColumns},
                            [outline](sheet::CellFormat &f) { f.right.style = outline; });
        m_grid->refresh();
    }

    void selectionChanged() override
    {
        // A change of sheet is noticed by comparing with the sheet prepared last. prepareSheet
        // updates m_prepared before the active cell is moved, so a further call caused by that
        // move does not come in here again.
        if (m_grid->sheet() != m_prepared) {
            setBusy(true);
            prepareSheet();
            m_grid->setActiveCell(1, 1);
            setBusy(false);
        }
        m_heading->setEnabled(m_grid->activeRow() == kHeadingRow);
    }

    void doubleClick(int row, int, bool &edit) override
    {
        edit = false;
        // The double click follows the state of the button, so it is also refused while
        // chooseAgain has the button switched off.
        if (row == kHeadingRow && m_heading->isEnabled())
            chooseHeading();
    }

    void keyDown(int &keyCode, int) override
    {
        constexpr int kDelete = 46;
        // Delete empties the heading of the active column; in other rows the key is left as it
        // came.
        if (keyCode == kDelete && m_grid->activeRow() == kHeadingRow) {
            m_book.setText(m_grid->sheet(), kHeadingRow, m_grid->activeColumn(), QString());
            m_grid->refresh();
            // keyCode is a reference, so the zero replaces the key for the caller.
            keyCode = 0;
        }
    }

    // A heading picked for the active column leaves every other column that had it.
    void chooseHeading()
    {
        const int sheet = m_grid->sheet(), column = m_grid->activeColumn();
        const std::optional<QString> chosen = pickHeading(m_design.pickListName, m_design.pickList, this);
        if (chosen) {
            // Headings are compared without outer spaces and without regard to case, so " Price "
            // and "price" count as the same one.
            const QString key = chosen->trimmed().toCaseFolded();
            // An empty choice skips the search and just clears the active column.
            if (!key.isEmpty())
                for (int c = 1; c <= kLastColumn; ++c)
                    if (m_book.text(sheet, kHeadingRow, c).trimmed().toCaseFolded() == key)
                        m_book.setText(sheet, kHeadingRow, c, QString());
            // Written after the loop, because the loop also clears the active column when it
            // already had the chosen heading.
            m_book.setText(sheet, kHeadingRow, column, *chosen);
            m_grid->refresh();
        }
        m_grid->setFocus();
    }

    // Back to the user's choice after a refusal: the heading button stays off
    // until he clicks the heading row again.
    void chooseAgain()
    {
        // setBusy would switch the heading button on again if the active cell is in the heading
        // row, so the button is disabled after it. The next change of selection decides anew.
        setBusy(false);
        m_heading->setEnabled(false);
        m_grid->setFocus();
    }

    // Tests the selection first, since those refusals leave the window as it was. After that the
    // window is busy, and the ways out are accept after a successful import or chooseAgain.
    void importRows()
    {
        std::vector<WholeRowArea> areas;
        bool wholeRows = true, belowHeadings = true;
        for (const sheet::Area &area : m_grid->selections()) {
            // A whole row starts in column 1 and reaches at least column 256; one narrower area is
            // enough to refuse the selection.
            if (area.firstColumn != 1 || area.lastColumn < kLastColumn)
                wholeRows = false;
            // An area that takes in the heading row is refused, even if it goes on into the rows
            // below.
            if (area.firstRow <= kHeadingRow || area.lastRow <= kHeadingRow)
                belowHeadings = false;
            areas.push_back({area.firstRow, area.lastRow});
        }
        if (!wholeRows || areas.empty()) {
            showMessage(msg(3178), MessageIcon::Exclamation);
            m_grid->setFocus();
            return;
        }
        if (!belowHeadings) {
            showMessage(msg(3895), MessageIcon::Exclamation);
            m_grid->setFocus();
            return;
        }
        setBusy(true);
        // The selection as the window hands it on: its whole-row areas, at most 1000.
        areas = parseWholeRowSelection(wholeRowSelectionText(areas));
        // A limit of 0 means that the number of rows is not checked.
        if (m_design.maxRows > 0) {
            int rows = 0;
            // Both ends count: areas 2 to 5 and 10 to 10 give 4 + 1 = 5 rows.
            for (const WholeRowArea &area : areas)
                rows += area.lastRow - area.firstRow + 1;
            // Reaching the limit is already too much: with maxRows at 100, 99 rows pass and 100
            // are refused.
            if (areas.empty() || rows >= m_design.maxRows) {
                showMessage(msg(areas.empty() ? 5271 : 3325), MessageIcon::Exclamation);
                chooseAgain();
                return;
            }
        }
        // Stored before the import runs, so the user's headings are kept for the next time even if
        // the import fails.
        rememberHeadings(DataPath + m_design.headingsFile, m_book, m_grid->sheet());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The import gets the row areas in the numbering of the sheet with its heading row. It has
        // to report its own failure, because a false result shows no message here.
        const bool done = m_design.import(m_book, m_grid->sheet(), areas);
        QApplication::restoreOverrideCursor();
        if (done) {
            m_imported = true;
            accept();
            return;
        }
        m_grid->setActiveCell(1, 1);
        chooseAgain();
    }

    // Cancel, Escape and the close box come through here. accept does not, so a successful import
    // can close the window while it is still busy.
    void reject() override
    {
        // The close box is refused while the window is busy.
        if (!m_close->isEnabled())
            return;
        QDialog::reject();
    }

    // The window is not to be minimised: the user is warned and it comes back.
    void changeEvent(QEvent *event) override
    {
        QDialog::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized) || m_restoring)
            return;
        // Further state changes are ignored until the window is back, so the warning does not
        // appear twice. The timer delays the message until the current event is done, and as it is
        // tied to this window it does not fire once the window is gone.
        m_restoring = true;
        QTimer::singleShot(0, this, [this] {
            showMessage(msg(1414), MessageIcon::Exclamation);
            setWindowState(windowState() & ~Qt::WindowMinimized);
            m_restoring = false;
        });
    }

    // Held by reference, so the design must live as long as the window; in ShowSpreadsheetImport
    // it belongs to the caller, who waits for exec to end.
    const SpreadsheetImportDesign &m_design;
    QString m_path;
    sheet::Workbook m_book;
    sheet::SheetView *m_grid = nullptr;
    QPushButton *m_import = nullptr, *m_close = nullptr, *m_heading = nullptr;
    // Sheets that already have their heading row.
    std::set<int> m_preparedSheets;
    // The sheet seen last by prepareSheet, 0 before the first; selectionChanged compares with it.
    int m_prepared = 0;
    bool m_imported = false;
    bool m_restoring = false;
};

} // namespace

// False can mean that the workbook could not be read or that the user closed the window without an
// import. In the first case the user has already seen a message and the window is not shown.
bool ShowSpreadsheetImport(const SpreadsheetImportDesign &design, const QString &path, QWidget *owner)
{
    SpreadsheetImportWindow window(design, path, owner);
    if (!window.load())
        return false;
    window.exec();
    return window.imported();
}

// Lets the user pick groups from a workbook and writes them to the group choice file. True means
// that the file has been written.
bool ShowGroupListImport(const QString &path, QWidget *owner)
{
    SpreadsheetImportDesign design;
    design.objectName = QStringLiteral("GetXLGroups");
    design.caption = 3224;
    design.importCaption = 281;
    design.headingsFile = QStringLiteral("XLGroupsOrder.TMP");
    design.defaultHeadings = groupImportHeadings();
    // The pick list offers the same headings that a sheet starts with, so one that was deleted can
    // be put back.
    design.pickList = design.defaultHeadings;
    design.pickListName = QStringLiteral("GroupsList");
    design.unreadableMessage = 1083;
    design.thickOutline = true;
    design.left = design.top = 250;
    design.widthMargin = design.heightMargin = 500;
    design.maxRows = 100;
    design.import = [](const sheet::Workbook &book, int sheet, const std::vector<WholeRowArea> &areas) {
        // This path is the choice file to be written, not the workbook path passed to the outer
        // function.
        const QString path = groupChoiceFileName();
        QString error;
        // On failure the error text is shown below the path, and the false result keeps the window
        // open for another try.
        if (writeGroupChoiceFile(path, book, sheet, areas, error))
            return true;
        showMessage(msg(2551) + QLatin1Char(' ') + path + QStringLiteral("\r\n\r\n") + error, MessageIcon::Critical,
                    msg(3328));
        return false;
    };
    return ShowSpreadsheetImport(design, path, owner);
}

} // namespace kz
