// The group's calculation sheet: a two-sheet workbook kept in the group
// (XtendedCalc) that makes it an IntelliGroup. Sheet 1 is the calculation
// sheet the user builds (parameters, formulas, names), sheet 2 the lines
// from row 3, whose quantities may be formulas over sheet 1; the insertion
// into an estimate computes it with the estimate's variables.

#include "group_sheet_page.h"
#include "list_group_matrix.h"

#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/sheettools/sheet_grid_dialog.h"
#include "common/sheettools/sheet_tools.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/pricedb/intelligroup.h"
#include "common/folders.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"
#include "platform/sheetview/workbook_designer.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace kz {

namespace {

constexpr int kCalculationSheet = 1, kLinesSheet = 2;
// "Le groupe n'a pas encore de feuille de calcul : ..." (the first notice
// of an import into a group without one).
constexpr int kPlainGroupImportNotice = 9435;
// "Le classeur « %1 » n'a pas de deuxième feuille ..." (an import into a
// group without a calculation sheet needs the page of lines).
constexpr int kNoLinesPageMessage = 9436;

// The names of the two sheets and the title rows of the lines sheet.
void NameGroupSheets(sheet::Workbook &book)
{
    book.setSheetName(kCalculationSheet, msg(2805));
    book.setSheetName(kLinesSheet, msg(1054));
    book.setText(kLinesSheet, 1, 1, msg(4506));
    const int titles[] = {5558, 4441, 5720, 2768, 2756, 1456, 1521, 1230};
    for (int column = 1; column <= 8; ++column)
        book.setText(kLinesSheet, 2, column, msg(titles[column - 1]));
    book.changeFormat(kLinesSheet, {1, 1, 2, 9}, [](sheet::CellFormat &format) { format.bold = true; });
}

// The group's lines on the second page, from row 3.
void WriteLinesSheet(sheet::Workbook &book, const QList<GroupLine> &lines)
{
    int row = kIntelliGroupFirstRow;
    for (const GroupLine &line : lines) {
        book.setNumber(kLinesSheet, row, 1, line.quantity);
        const QString texts[] = {line.description, line.reference, line.family, line.supplier, line.userField};
        for (int column = 2; column <= 6; ++column)
            book.setText(kLinesSheet, row, column, texts[column - 2]);
        book.setNumber(kLinesSheet, row, 7, line.path);
        book.setText(kLinesSheet, row, 8, line.database);
        if (!line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive))
            book.setText(kLinesSheet, row, 9,
                         groupBrowserText(line.futureUse.startsWith(QLatin1Char('N')) ? 5030 : 5171));
        ++row;
    }
}

// Two sheets, as the group's workbook keeps them.
void KeepTwoSheets(sheet::Workbook &book)
{
    if (book.sheetCount() < 2)
        book.insertSheets(book.sheetCount() + 1, 2 - book.sheetCount());
    else if (book.sheetCount() > 2)
        book.deleteSheets(3, book.sheetCount() - 2);
}

// The lines of the second page from row 3, up to the first row without a
// description, reference, family, supplier or user field.
QList<GroupLine> LinesOfLinesSheet(const sheet::Workbook &book)
{
    QList<GroupLine> lines;
    const QString no = groupBrowserText(5030);
    for (int row = kIntelliGroupFirstRow; row <= book.lastRow(kLinesSheet); ++row) {
        QString texts[5];
        bool any = false;
        for (int column = 2; column <= 6; ++column) {
            texts[column - 2] = book.text(kLinesSheet, row, column).trimmed();
            any = any || !texts[column - 2].isEmpty();
        }
        if (!any)
            break;
        GroupLine line;
        line.quantity = book.number(kLinesSheet, row, 1);
        line.description = texts[0];
        line.reference = texts[1];
        line.family = texts[2];
        line.supplier = texts[3];
        line.userField = texts[4];
        line.path = int(book.number(kLinesSheet, row, 7));
        line.database = book.text(kLinesSheet, row, 8).trimmed();
        line.batiPrixQuantity = book.number(kLinesSheet, row, 10);
        // The flag, and the two sheet columns (30 to 256) of the line when
        // both are given as two letters.
        line.futureUse = book.text(kLinesSheet, row, 9).trimmed() == no.trimmed() ? QStringLiteral("N")
                                                                                   : QStringLiteral("O");
        const QString first = book.text(kLinesSheet, row, 15).trimmed(), second = book.text(kLinesSheet, row, 16).trimmed();
        if (first.size() == 2 || second.size() == 2) {
            const auto code = [](const QString &text) {
                const int column = text.size() == 2 ? ColumnNumber(text) : 0;
                return column >= 30 && column <= 256 ? text.toUpper() : QStringLiteral("00");
            };
            line.futureUse += QLatin1Char('|') + code(first) + QLatin1Char('|') + code(second);
        }
        lines << line;
    }
    return lines;
}

// The checks of the columns of a sub-group line on the lines page, as the
// user ends typing one: column 15 names the column of this sheet handed down
// to the sub-group (asked, then prepared on the calculation page), column 16
// the column of the sub-group's sheet that receives it. Both take two
// letters, AD to IV, and only on a line that names a group database.
class SubGroupColumnChecks : public sheet::SheetViewListener
{
public:
    explicit SubGroupColumnChecks(sheet::SheetView &grid) : m_grid(grid) {}
    // The column of the calculation page to prepare (30 to 256), 0 when none.
    int NewSheetColumn = 0;
    std::function<void()> prepareColumn;
    // The active cell moved (the format tools follow it).
    std::function<void()> selectionMoved;

    void selectionChanged() override
    {
        if (selectionMoved)
            selectionMoved();
    }

    void endEdit(QString &text, bool &cancel) override
    {
        Q_UNUSED(cancel);
        const int column = m_grid.activeColumn(), row = m_grid.activeRow();
        if (m_grid.sheet() != kLinesSheet || row < kIntelliGroupFirstRow)
            return;
        const sheet::Workbook &book = *m_grid.workbook();
        const bool groupLine = book.text(kLinesSheet, row, 8).trimmed().endsWith(QLatin1String(".GRP"), Qt::CaseInsensitive);
        // The line's texts as the lines grid takes them; the quantity (column
        // 1) may be any formula of the sheet. A refused entry keeps the cell.
        if (column >= 2 && column <= 10) {
            const TypedCell typed =
                typedLineCell(column, text, groupLine, groupBrowserText(5171), groupBrowserText(5030));
            if (typed.refusal != 0) {
                showMessage(msg(typed.refusal), typed.refusal == 1446 ? MessageIcon::Exclamation : MessageIcon::Critical,
                            QString());
                text = m_grid.entryText(row, column);
            } else {
                text = typed.text;
            }
            return;
        }
        if (column != 15 && column != 16)
            return;
        const bool handed = column == 15;
        const QString typed = text.trimmed();
        if (typed.isEmpty()) {
            text.clear();
            return;
        }
        if (!groupLine) {
            showMessage(msg(handed ? 7541 : 7543) + QStringLiteral("\n\n") + msg(7542), MessageIcon::Exclamation, QString());
            text.clear();
            return;
        }
        if (typed.size() != 2) {
            showMessage(msg(7544), MessageIcon::Critical, QString());
            text.clear();
            return;
        }
        const QString letters = typed.toUpper();
        const int number = ColumnNumber(letters);
        if (number < 30 || number > 256) {
            showMessage(msg(handed ? 7549 : 7550), MessageIcon::Critical, QString());
            text.clear();
            return;
        }
        if (handed
            && showMessage(msg(7545) + QLatin1Char(' ') + letters + QLatin1Char(' ') + msg(7546) + QStringLiteral("\n\n")
                               + msg(7547),
                           MessageIcon::Question, msg(7548) + QLatin1Char(' ') + QString::number(number) + QStringLiteral(" ?"),
                           MessageButtons::YesNo, 2)
                   != MessageAnswer::Yes) {
            text.clear();
            return;
        }
        text = letters;
        if (handed) {
            NewSheetColumn = number;
            if (prepareColumn)
                prepareColumn();
        }
    }

private:
    sheet::SheetView &m_grid;
};

// The editor of the group's workbook: its two sheets, cells typed in place,
// the shared sheet tools on its band, the designer for its sheets and names.
class GroupSheetEditor : public QDialog, private SheetToolHost
{
public:
    GroupSheetEditor(sheet::Workbook &book, const QString &caption, QWidget *parent)
        : QDialog(parent), m_book(book), m_caption(caption)
    {
        setObjectName(QStringLiteral("GroupSheetEditor"));
        setWindowTitle(caption);
        auto *box = new QVBoxLayout(this);
        box->addWidget(buildSheetToolRows(QStringLiteral("Editing"), groupSheetTools(), 120));
        m_grid = new sheet::SheetView;
        m_grid->setObjectName(QStringLiteral("groupSheet"));
        m_grid->setWorkbook(&m_book);
        sheet::SheetDisplay display = m_grid->display();
        display.sheetTabs = true;
        display.editBar = true;
        m_grid->setDisplay(display);
        m_grid->setSheet(kCalculationSheet);
        m_checks = std::make_unique<SubGroupColumnChecks>(*m_grid);
        m_grid->setListener(m_checks.get());
        // Timer6: the column handed down is prepared once the edit is over.
        m_timer6.setSingleShot(true);
        m_timer6.setInterval(100);
        m_checks->prepareColumn = [this] { m_timer6.start(); };
        m_checks->selectionMoved = [this] { refreshSheetTools(*this, *m_grid); };
        connect(&m_timer6, &QTimer::timeout, this, [this] { Timer6_Timer(); });
        box->addWidget(m_grid);
        auto *buttons = new QHBoxLayout;
        auto *designer = new QPushButton(msg(2806));
        designer->setObjectName(QStringLiteral("designer"));
        auto *save = new QPushButton(msg(340));
        save->setObjectName(QStringLiteral("okButton"));
        auto *cancel = new QPushButton(msg(143));
        // Enter chooses in the band's combos and ends a cell's entry; it
        // closes nothing.
        for (QPushButton *button : {designer, save, cancel})
            button->setAutoDefault(false);
        buttons->addWidget(designer);
        buttons->addStretch();
        buttons->addWidget(save);
        buttons->addWidget(cancel);
        box->addLayout(buttons);
        connect(designer, &QPushButton::clicked, this, [this] {
            sheet::WorkbookDesigner dialog(m_book, this);
            dialog.exec();
            m_grid->refresh();
        });
        connect(save, &QPushButton::clicked, this, [this] {
            if (m_grid->isEditing())
                m_grid->endEdit();
            // A column still to prepare is prepared before the sheet is kept.
            if (m_timer6.isActive()) {
                m_timer6.stop();
                Timer6_Timer();
            }
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        installSheetTools(*this, *this);
        m_undoTool = findChild<QAction *>(QStringLiteral("ID_Cancel"));
        connect(m_undoTool, &QAction::triggered, this, [this] {
            if (!m_undo.isEmpty()) {
                const int shown = m_grid->sheet();
                m_book.fromBytes(m_undo);
                m_grid->setSheet(std::min(shown, m_book.sheetCount()));
            }
            beginStep(QString());
            m_grid->refresh();
            m_grid->setFocus();
        });
        beginStep(QString());
        connect(findChild<QAction *>(QStringLiteral("ID_UnitQtyShown")), &QAction::triggered, this,
                [this] {
                    PrepareShownUnitQuantity(*m_grid);
                    m_grid->setFocus();
                });
        refreshSheetTools(*this, *m_grid);
        resize(1040, 680);
    }
    ~GroupSheetEditor() override { m_grid->setListener(nullptr); }
    sheet::SheetView &grid() { return *m_grid; }

private:
    // SheetToolHost: the editor is open in edit mode only; the lines page's
    // title rows are the group's own.
    sheet::SheetView &sheetView() override { return *m_grid; }
    QWidget *toolParent() override { return this; }
    bool sheetEditable() const override { return true; }
    bool cellLocked(int sheetNumber, int row, int) const override
    {
        return sheetNumber == kLinesSheet && row < kIntelliGroupFirstRow;
    }
    void beginStep(const QString &label) override
    {
        m_undo = label.isEmpty() ? QByteArray() : m_book.toBytes();
        if (m_undoTool) {
            m_undoTool->setEnabled(!label.isEmpty());
            m_undoTool->setToolTip(label.isEmpty() ? msg(143) : msg(143) + QLatin1Char(' ') + label);
        }
    }
    // The calculation page takes what the user copies as he chose it, from
    // the sheets only; the lines page takes formulas. A formula copied from
    // another workbook reads this one's sheets.
    SheetPasteRules pasteRules(int sheetNumber) const override
    {
        SheetPasteRules rules;
        rules.ask = sheetNumber == kCalculationSheet;
        rules.generalClipboard = false;
        rules.localReferences = true;
        return rules;
    }
    // Outside edit mode the calculation page shows the size kept with it.
    bool keepsShownSize() const override { return true; }
    // Names are pasted and cells named on the calculation page only.
    SheetNamingRules namingRules() const override
    {
        SheetNamingRules rules;
        rules.sheet = kCalculationSheet;
        rules.noNamesMessage = 1158;
        return rules;
    }
    sheet::PrintOptions printOptions() const override
    {
        sheet::PrintOptions options;
        static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
        options.documentName = QString(m_caption).replace(refused, QStringLiteral("_")).trimmed();
        options.title = m_caption + QStringLiteral("  ") + msg(7390) + QLatin1Char(' ') + m_book.sheetName(m_grid->sheet());
        options.pageNumbers = true;
        options.minimumScale = sheet::kReadablePrintScale;
        return options;
    }

    // Column N (NewSheetColumn) of the calculation page made ready to hold
    // the values handed down: rows 1 to 500 framed left and right on a light
    // fill, row 1 headed on a dark fill, the column wide enough and shown.
    void Timer6_Timer()
    {
        const int column = m_checks->NewSheetColumn;
        m_checks->NewSheetColumn = 0;
        if (column >= 30 && column <= 256) {
            const int shownSheet = m_grid->sheet();
            const sheet::Area selection = m_grid->selection();
            const int row = m_grid->activeRow(), active = m_grid->activeColumn();
            constexpr int kLastPreparedRow = 500;
            m_book.clearRange(kCalculationSheet, {1, column, kLastPreparedRow, column}, sheet::ClearKind::Formats);
            const auto frame = [](sheet::CellFormat &format, QRgb fill) {
                format.left = format.right = sheet::Border{1, qRgb(0, 0, 0)};
                format.pattern = 1;
                format.patternForeground = fill;
            };
            m_book.changeFormat(kCalculationSheet, {1, column, kLastPreparedRow, column},
                                [&frame](sheet::CellFormat &format) { frame(format, qRgb(0, 255, 255)); });
            m_book.changeFormat(kCalculationSheet, {1, column, 1, column}, [&frame](sheet::CellFormat &format) {
                frame(format, qRgb(192, 0, 192));
                format.horizontal = sheet::HorizontalAlignment::Center;
                format.vertical = sheet::VerticalAlignment::Center;
                format.wrapText = true;
                format.orientation = 0;
            });
            m_book.setText(kCalculationSheet, 1, column, msg(7551));
            if (sheet::columnWidthTwips(m_book, kCalculationSheet, column) < 1500)
                m_book.setColumnWidth(kCalculationSheet, column, column, sheet::columnWidthFromTwips(2500));
            if (m_book.isColumnHidden(kCalculationSheet, column))
                m_book.setColumnsHidden(kCalculationSheet, column, column, false);
            m_grid->setSheet(shownSheet);
            m_grid->setSelection(selection, row, active);
            m_grid->refresh();
        }
        m_grid->setFocus();
    }

    sheet::Workbook &m_book;
    QString m_caption;
    sheet::SheetView *m_grid = nullptr;
    QAction *m_undoTool = nullptr;
    QByteArray m_undo;
    std::unique_ptr<SubGroupColumnChecks> m_checks;
    QTimer m_timer6;
};

// The lines of the second page as the browser shows them, in the order of
// their rows (`rows`, from groupSheetLineRows), their quantities as computed.
QList<GroupLine> SheetLines(const sheet::Workbook &book, const QList<int> &rows)
{
    QList<GroupLine> lines;
    for (const int row : rows) {
        GroupLine line = groupSheetLine(book, row);
        line.quantity = book.number(kLinesSheet, row, 1);
        line.batiPrixQuantity = book.number(kLinesSheet, row, 10);
        if (!line.handedColumn.isEmpty() || !line.receivingColumn.isEmpty()) {
            const auto code = [](const QString &letters) {
                const int column = letters.size() == 2 ? ColumnNumber(letters) : 0;
                return column >= 30 && column <= 256 ? letters : QStringLiteral("00");
            };
            line.futureUse += QLatin1Char('|') + code(line.handedColumn) + QLatin1Char('|') + code(line.receivingColumn);
        }
        lines << line;
    }
    return lines;
}

// The sheet row a quantity cell of the lines grid was read from.
constexpr int kSheetRowRole = Qt::UserRole + 7;

// The cell (fromRow, column) of `from` written at (toRow, column) of `to`:
// a formula moved as a copy moves it, else its value.
void CarryCell(const sheet::Workbook &from, int fromRow, sheet::Workbook &to, int toRow, int column)
{
    if (from.hasFormula(kLinesSheet, fromRow, column))
        to.setFormula(kLinesSheet, toRow, column,
                      from.formulaMovedTo(from.formula(kLinesSheet, fromRow, column), fromRow, column, toRow, column));
    else if (from.cellType(kLinesSheet, fromRow, column) != sheet::CellType::Empty)
        to.setValue(kLinesSheet, toRow, column, from.value(kLinesSheet, fromRow, column));
}

} // namespace

bool ListGroupMatrix::showSheetLines(qint32 group, QList<GroupLine> &lines)
{
    const QByteArray stored = m_database.document(group, GroupDocument::CalculationSheet);
    if (stored.size() < kIntelliGroupSheetBytes)
        return false;
    const IntelliGroupServices &services = intelliGroupServices();
    const std::shared_ptr<sheet::Workbook> book =
        openGroupSheet(stored, services.variables ? services.variables() : EstimateVariablePairs());
    if (!book)
        return false;
    book->recalcAll();
    const QList<int> rows = groupSheetLineRows(*book);
    lines = SheetLines(*book, rows);
    fillLinesGrid(lines);
    // A quantity shows as the sheet shows it ("-" and "I" included) and
    // remembers its row, so that one left alone keeps its formula.
    const QScopedValueRollback<bool> filling(m_filling, true);
    const QSignalBlocker blocker(m_lines);
    for (int n = 0; n < rows.size(); ++n)
        if (QTableWidgetItem *quantity = m_lines->item(n, 0)) {
            quantity->setText(book->text(kLinesSheet, rows[n], 1).trimmed());
            quantity->setData(kSheetRowRole, rows[n]);
        }
    return true;
}

bool ListGroupMatrix::recordSheetLines(const QList<GroupLine> &lines, const QList<int> &gridRows, QString &error)
{
    const QByteArray stored = m_database.document(m_shownGroupIndex, GroupDocument::CalculationSheet);
    const IntelliGroupServices &services = intelliGroupServices();
    // `shown` is the sheet as the grid was filled from it (the estimate's
    // variables defined); `book` the stored one, written without them.
    const std::shared_ptr<sheet::Workbook> shown =
        openGroupSheet(stored, services.variables ? services.variables() : EstimateVariablePairs());
    const std::shared_ptr<sheet::Workbook> book = openGroupSheet(stored, {});
    if (!shown || !book) {
        error = msg(3456);
        return false;
    }
    shown->recalcAll();
    if (book->sheetCount() < 2)
        book->insertSheets(book->sheetCount() + 1, 2 - book->sheetCount());
    const QList<int> shownRows = groupSheetLineRows(*shown);
    const QList<GroupLine> shownLines = SheetLines(*shown, shownRows);
    const int last = book->lastRow(kLinesSheet);
    if (last >= kIntelliGroupFirstRow)
        book->clearRange(kLinesSheet, {kIntelliGroupFirstRow, 1, last, 16}, sheet::ClearKind::Contents);
    QList<bool> taken(shownRows.size(), false);
    const bool batiPrix = m_database.hasBatiPrix();
    for (int n = 0; n < lines.size(); ++n) {
        const GroupLine &line = lines[n];
        const int row = kIntelliGroupFirstRow + n;
        const QTableWidgetItem *item = m_lines->item(gridRows[n], 0);
        const QString typed = item ? item->text().trimmed() : QString();
        // The sheet row the line comes from: the one it was read from, or
        // (rows pasted back, an undo) the first unused row of the same line.
        int source = 0;
        const int remembered = item ? item->data(kSheetRowRole).toInt() : 0;
        for (int k = 0; k < shownRows.size() && source == 0; ++k) {
            const GroupLine &was = shownLines[k];
            if (taken[k] || (remembered > 0 && shownRows[k] != remembered))
                continue;
            if (remembered > 0
                || (was.description == line.description && was.reference == line.reference && was.family == line.family
                    && was.supplier == line.supplier && was.userField == line.userField && was.database == line.database
                    && shown->text(kLinesSheet, shownRows[k], 1).trimmed() == typed)) {
                source = shownRows[k];
                taken[k] = true;
            }
        }
        if (source > 0 && shown->text(kLinesSheet, source, 1).trimmed() == typed)
            CarryCell(*shown, source, *book, row, 1);
        else if (typed == QLatin1String("-") || typed.compare(QLatin1String("I"), Qt::CaseInsensitive) == 0)
            book->setText(kLinesSheet, row, 1, typed.toUpper());
        else if (!typed.isEmpty())
            book->setNumber(kLinesSheet, row, 1, line.quantity);
        const QString texts[] = {line.description, line.reference, line.family, line.supplier, line.userField};
        for (int column = 2; column <= 6; ++column)
            if (!texts[column - 2].isEmpty())
                book->setText(kLinesSheet, row, column, texts[column - 2]);
        book->setNumber(kLinesSheet, row, 7, line.path);
        book->setText(kLinesSheet, row, 8, line.database);
        const bool groupLine = line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
        if (!groupLine)
            book->setText(kLinesSheet, row, 9,
                          groupBrowserText(line.futureUse.startsWith(QLatin1Char('N')) ? 5030 : 5171));
        if (batiPrix)
            book->setNumber(kLinesSheet, row, 10, line.batiPrixQuantity);
        // What the grid does not show stays with its line: the hidden
        // columns and, on a sub-group line, the columns handed down.
        if (source > 0)
            for (int column = batiPrix ? 11 : 10; column <= 16; ++column)
                if (groupLine || column < 15)
                    CarryCell(*shown, source, *book, row, column);
    }
    return saveSheetWithItsLines(m_shownGroupIndex, *book, error);
}

bool ListGroupMatrix::saveSheetWithItsLines(qint32 group, sheet::Workbook &book, QString &error)
{
    book.recalc();
    return m_database.saveSheetAndLines(group, book.toBytes(), SheetLines(book, groupSheetLineRows(book)), error);
}

bool ListGroupMatrix::hasCalculationSheet() const
{
    return m_shownGroupIndex > 0
           && m_database.document(m_shownGroupIndex, GroupDocument::CalculationSheet).size() >= kIntelliGroupSheetBytes;
}

void ListGroupMatrix::CreateCalculationSheet()
{
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0 || hasCalculationSheet()) {
        QApplication::beep();
        return;
    }
    if (m_database.hasBatiPrix()
        && showMessage(msg(3117) + QStringLiteral("\r\r") + msg(6810), MessageIcon::Question, msg(1852),
                       MessageButtons::YesNo, 2)
               != MessageAnswer::Yes) {
        m_lines->setFocus();
        return;
    }
    if (RecordTheCurrentGroupShown())
        return;
    // The lines of the group move to sheet 2, under its title rows.
    sheet::Workbook book;
    book.insertSheets(1, 1);
    NameGroupSheets(book);
    WriteLinesSheet(book, m_database.linesOf(m_shownGroupIndex));
    book.setCurrentSheet(kCalculationSheet);
    QString error;
    if (!m_database.setDocument(m_shownGroupIndex, GroupDocument::CalculationSheet, book.toBytes(), error)) {
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    // From now on the grid shows and saves the sheet's lines, even when the
    // editor is left without a change.
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
    SetToolStates();
    EditCalculationSheet();
}

std::unique_ptr<sheet::Workbook> ListGroupMatrix::loadCalculationBook(qint32 group) const
{
    auto book = std::make_unique<sheet::Workbook>();
    if (book->fromBytes(m_database.document(group, GroupDocument::CalculationSheet)) != sheet::SheetError::None)
        return nullptr;
    KeepTwoSheets(*book);
    // The sheet computes with the open estimate's variables, as its insertion will.
    const IntelliGroupServices &services = intelliGroupServices();
    copyEnvironmentNames(*book, services.variables ? services.variables() : EstimateVariablePairs());
    book->recalcAll();
    return book;
}

void ListGroupMatrix::EditCalculationSheet()
{
    if (m_retrieved && m_retrieved->group == m_shownGroupIndex && SharedModeEdit != 1) {
        EditRetrievedSheet();
        return;
    }
    const int listRow = m_list->currentRow();
    if (SharedModeEdit != 1 || !hasCalculationSheet() || listRow < 0 || listRow >= m_groups.size()) {
        showMessage(msg(3487), MessageIcon::Critical, msg(2379));
        return;
    }
    // Lines typed in the grid go to the sheet before it is opened.
    if (RecordTheCurrentGroupShown())
        return;
    const qint32 index = m_shownGroupIndex;
    const std::unique_ptr<sheet::Workbook> loaded = loadCalculationBook(index);
    if (!loaded) {
        showMessage(msg(3456) + QStringLiteral("\r\r") + msg(4134), MessageIcon::Critical, msg(2475));
        return;
    }
    sheet::Workbook &book = *loaded;
    GroupSheetEditor editor(book, msg(2379) + QStringLiteral(" : ") + m_groups[listRow].name, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!saveSheetWithItsLines(index, book, error))
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
    // The lines grid shows the second page as it now is.
    BooklWasChanged = false;
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
}

QByteArray ListGroupMatrix::calculationSheetOf(qint32 group) const
{
    if (m_retrieved && m_retrieved->group == group)
        return m_retrieved->bytes;
    return m_database.document(group, GroupDocument::CalculationSheet);
}

void ListGroupMatrix::RetrieveStoredSheet()
{
    const QString file = TempPath + kRetrievedGroupSheetFile;
    if (m_shownGroupIndex <= 0 || !QFileInfo::exists(file))
        return;
    QByteArray bytes;
    {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            bytes = in.readAll();
    }
    QFile::remove(file);
    // Its lines computed with the variables of the estimate they would go
    // into, every row of its second page shown.
    std::optional<IntelliGroupSheet> computed;
    sheet::Workbook book;
    if (book.fromBytes(bytes) == sheet::SheetError::None && hasGroupSheetLayout(book)) {
        const IntelliGroupServices &services = intelliGroupServices();
        computed = readIntelliGroup(bytes, services.variables ? services.variables() : EstimateVariablePairs(), true);
    }
    if (!computed) {
        showMessage(msg(7532), MessageIcon::Critical, QString());
        return;
    }
    m_retrieved = RetrievedSheet{m_shownGroupIndex, bytes};
    fillLinesGrid(computed->lines);
    m_linesTitle->setText(retrievedSheetCaption());
    SetToolStates();
}

QString ListGroupMatrix::retrievedSheetCaption() const
{
    QString name;
    for (const GroupRow &group : m_groups)
        if (group.index == m_shownGroupIndex)
            name = group.name;
    return msg(7661) + QStringLiteral(" : ") + name;
}

void ListGroupMatrix::EditRetrievedSheet()
{
    sheet::Workbook book;
    if (book.fromBytes(m_retrieved->bytes) != sheet::SheetError::None) {
        showMessage(msg(7532), MessageIcon::Critical, QString());
        return;
    }
    // Shown outside edit mode: at the size kept with the sheet.
    applyKeptShownSize(book);
    GroupSheetEditor editor(book, retrievedSheetCaption(), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The sheet stays the estimate's: the library's own is not touched.
    book.recalc();
    const QByteArray bytes = book.toBytes();
    const IntelliGroupServices &services = intelliGroupServices();
    const std::optional<IntelliGroupSheet> computed =
        readIntelliGroup(bytes, services.variables ? services.variables() : EstimateVariablePairs(), true);
    if (!computed) {
        showMessage(msg(7532), MessageIcon::Critical, QString());
        return;
    }
    m_retrieved->bytes = bytes;
    fillLinesGrid(computed->lines);
    m_lines->setFocus();
}

void ListGroupMatrix::dropRetrievedSheet()
{
    if (!m_retrieved)
        return;
    m_retrieved.reset();
    BooklWasChanged = false;
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
}

void ListGroupMatrix::KillCalculationSheet()
{
    if (SharedModeEdit != 1 || !hasCalculationSheet()) {
        QApplication::beep();
        return;
    }
    if (showMessage(msg(2653), MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
        m_lines->setFocus();
        return;
    }
    if (RecordTheCurrentGroupShown())
        return;
    QString error;
    if (!m_database.setDocument(m_shownGroupIndex, GroupDocument::CalculationSheet, {}, error))
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
    // The group's stored lines, which followed its sheet, are shown again.
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
    SetToolStates();
    m_lines->setFocus();
}

void ListGroupMatrix::ImportGroupSheetFromExcel()
{
    const int listRow = m_list->currentRow();
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0 || listRow < 0 || listRow >= m_groups.size()) {
        QApplication::beep();
        return;
    }
    if (RecordTheCurrentGroupShown())
        return;
    // A group without a calculation sheet gets one from the workbook; its
    // lines stay its own unless the user answers that the workbook's replace them.
    const bool plainGroup = !hasCalculationSheet();
    const QString notice = msg(plainGroup ? kPlainGroupImportNotice : 1423) + QStringLiteral("\r\r") + msg(3124) + QStringLiteral("\r\r") + msg(3956)
                           + QStringLiteral("\r\r") + msg(6364) + QStringLiteral("\r\r") + msg(4944);
    if (showMessage(notice, MessageIcon::Information, msg(6418), MessageButtons::OkCancel) != MessageAnswer::Ok) {
        m_lines->setFocus();
        return;
    }
    const std::optional<QString> path = chooseWorkbookToImport(3253);
    if (!path) {
        m_lines->setFocus();
        return;
    }
    // The stored workbook stays the group's until the user's answer: a file
    // that cannot be read leaves it as it was.
    // A read that fails is tried once more; one that ran out of time is not.
    sheet::Workbook book;
    sheet::SheetError error = book.read(*path);
    if (error == sheet::SheetError::ReadFailed)
        error = book.read(*path);
    if (error != sheet::SheetError::None) {
        showMessage(msg(3458) + QLatin1Char(' ') + *path, MessageIcon::Critical);
        m_lines->setFocus();
        return;
    }
    if (plainGroup && book.sheetCount() < 2) {
        // Without the page of lines the group would have a calculation over no line.
        showMessage(msg(kNoLinesPageMessage).arg(*path), MessageIcon::Exclamation);
        m_lines->setFocus();
        return;
    }
    KeepTwoSheets(book);
    NameGroupSheets(book);
    book.recalc();
    const bool done = WriteImportedLines(book);
    // The group shown again as the library now holds it.
    BooklWasChanged = false;
    m_shownGroupIndex = -1;
    ShowCurrentGroup();
    SetToolStates();
    if (done)
        m_lines->setFocus();
}

bool ListGroupMatrix::WriteImportedLines(sheet::Workbook &book)
{
    const QString question = msg(6073) + QStringLiteral("\r\r") + msg(6012) + QStringLiteral("\r\r") + msg(3612);
    const MessageAnswer answer =
        showMessage(question, MessageIcon::Question, msg(3612), MessageButtons::YesNoCancel, 2);
    if (answer == MessageAnswer::Cancel)
        return false;
    const qint32 index = m_shownGroupIndex;
    QString error;
    if (answer == MessageAnswer::Yes) {
        // The workbook and its lines together: a failure keeps the old ones.
        // Rows left below the first empty line are no lines of the group:
        // the insertion, which reads the second page, must not find them.
        const QList<GroupLine> lines = LinesOfLinesSheet(book);
        const int stop = kIntelliGroupFirstRow + int(lines.size()), last = book.lastRow(kLinesSheet);
        if (last >= stop)
            book.clearRange(kLinesSheet, {stop, 1, last, 256}, sheet::ClearKind::Contents);
        book.setCurrentSheet(kCalculationSheet);
        book.recalc();
        if (!m_database.saveSheetAndLines(index, book.toBytes(), lines, error))
            showMessage(msg(3349) + QStringLiteral("\r\r") + error, MessageIcon::Critical);
        return true;
    }
    // No: the imported calculation page, over the group's own lines.
    const int last = book.lastRow(kLinesSheet);
    if (last >= kIntelliGroupFirstRow)
        book.clearRange(kLinesSheet, {kIntelliGroupFirstRow, 1, last, 256}, sheet::ClearKind::Contents);
    WriteLinesSheet(book, m_database.linesOf(index));
    book.setCurrentSheet(kCalculationSheet);
    book.recalc();
    if (!m_database.setDocument(index, GroupDocument::CalculationSheet, book.toBytes(), error))
        showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
    return true;
}

void ListGroupMatrix::OpenGroupSheetInExcel()
{
    const int listRow = m_list->currentRow();
    if (m_shownGroupIndex <= 0 || listRow < 0 || listRow >= m_groups.size()) {
        QApplication::beep();
        return;
    }
    const QString path = TempPath + QStringLiteral("XLGroups.XLS");
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        showMessage(msg(3434) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(1075), MessageIcon::Critical);
        return;
    }
    if (RecordTheCurrentGroupShown())
        return;
    sheet::Workbook book;
    const QByteArray stored = m_database.document(m_shownGroupIndex, GroupDocument::CalculationSheet);
    if (stored.size() < kIntelliGroupSheetBytes || book.fromBytes(stored) != sheet::SheetError::None) {
        // A plain group: its lines under the captions of their columns.
        book.clear();
        writePlainLines(book);
    }
    if (openWorkbookInSpreadsheetProgram(book, path))
        LastImportedFile = path;
}

} // namespace kz
