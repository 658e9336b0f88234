/*
 * Lets the user turn the grouped nomenclature into an order file and start the ordering program on
 * request. The dialog copies the minute grid into a workbook of its own, hides the rows that are
 * not articles to order, and leaves only the quantities open to correction. Writing keeps the two
 * text boxes, reads the layout file, formats the visible rows through orderLine and replaces the
 * order file in one step. The four paths and texts live in the global Settings, which reach the
 * disk only when they differ from the remembered copy.
 */
#include "order_dialog.h"

#include "order_file.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minute/minute_grid.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/processes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kSheet = kMinuteSheet;
constexpr int kOrderWritten = 9864;   // "Le fichier de commande %1 est écrit."
constexpr QChar CR(13);

// Indexes into Settings.orderFileEntries, which keeps the entries by position: a changed number
// here would read or overwrite another entry.
enum OrderSetting { LayoutFile = 0, Program = 1, Arguments = 2, OrderFilePath = 3 };

// Keeps a button caption to 40 characters, the end of the path being the part that tells files
// apart: of 50 characters the first 13 give way to the three dots. The full path stays in
// Settings.
QString shortened(const QString &path)
{
    return path.size() <= 40 ? path : QStringLiteral("...") + path.right(37);
}

// The dialog works on two workbooks with the same row and column numbers: the estimate's grid,
// only read, tells which rows are hidden or filled, while m_book holds the texts and the corrected
// quantities. The copy must therefore keep its rows in place; a row inserted or sorted in one
// alone would break filterRows.
class OrderDialog : public QDialog
{
public:
    OrderDialog(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
    {
        setObjectName(QStringLiteral("Commande"));
        setWindowTitle(msg(2748));
        // Taken before anything can change an entry, so that a later comparison shows whether the
        // settings need writing.
        m_remembered = Settings.orderFileEntries;
        // Must come before the copy, which asks the grid state which field each column holds.
        m_grid = &minuteGridState(estimate);
        copyNomenclature(estimate.workbook(kMinuteWorkbook));

        auto *layout = new QVBoxLayout(this);
        m_view = new sheet::SheetView(this);
        m_view->setObjectName(QStringLiteral("orderSheet"));
        layout->addWidget(m_view, 1);
        auto *boxes = new QHBoxLayout;
        auto framed = [&](int caption, QWidget *inside) {
            auto *frame = new QGroupBox(msg(caption), this);
            auto *inner = new QVBoxLayout(frame);
            inner->addWidget(inside);
            boxes->addWidget(frame);
        };
        m_layoutButton = new QPushButton(shortened(Settings.orderFileEntries[LayoutFile]), this);
        m_layoutButton->setObjectName(QStringLiteral("Combo1"));
        framed(2843, m_layoutButton);
        m_programButton = new QPushButton(shortened(Settings.orderFileEntries[Program]), this);
        m_programButton->setObjectName(QStringLiteral("Combo2"));
        framed(5500, m_programButton);
        m_arguments = new QLineEdit(Settings.orderFileEntries[Arguments], this);
        m_arguments->setObjectName(QStringLiteral("Text1"));
        m_arguments->setMaxLength(250);
        framed(4486, m_arguments);
        m_orderFile = new QLineEdit(Settings.orderFileEntries[OrderFilePath], this);
        m_orderFile->setObjectName(QStringLiteral("Text2"));
        m_orderFile->setMaxLength(250);
        framed(1525, m_orderFile);
        layout->addLayout(boxes);
        auto *filters = new QGroupBox(msg(2739), this);
        auto *filterRow = new QHBoxLayout(filters);
        m_withReference = new QCheckBox(msg(6601), filters);
        m_withReference->setObjectName(QStringLiteral("SSCheck2"));
        m_withSource = new QCheckBox(msg(6602), filters);
        m_withSource->setObjectName(QStringLiteral("SSCheck3"));
        filterRow->addWidget(m_withReference);
        filterRow->addWidget(m_withSource);
        layout->addWidget(filters);
        auto *buttons = new QHBoxLayout;
        auto *writeAndStart = new QPushButton(msg(261), this);
        writeAndStart->setObjectName(QStringLiteral("Command1"));
        writeAndStart->setDefault(true);
        auto *writeOnly = new QPushButton(msg(422), this);
        writeOnly->setObjectName(QStringLiteral("Command2"));
        auto *close = new QPushButton(msg(374), this);
        close->setObjectName(QStringLiteral("Command3"));
        buttons->addWidget(writeAndStart);
        buttons->addWidget(writeOnly);
        buttons->addWidget(close);
        layout->addLayout(buttons);

        // A chosen path goes into Settings at once, while the text boxes are read only by
        // keepTexts.
        connect(m_layoutButton, &QPushButton::clicked, this, [this] { choose(LayoutFile, m_layoutButton, 2891, 1995); });
        connect(m_programButton, &QPushButton::clicked, this, [this] { choose(Program, m_programButton, 2884, 5501); });
        connect(m_withReference, &QCheckBox::toggled, this, [this] { filterRows(); });
        connect(m_withSource, &QCheckBox::toggled, this, [this] { filterRows(); });
        connect(writeAndStart, &QPushButton::clicked, this, [this] { writeThen(true); });
        connect(writeOnly, &QPushButton::clicked, this, [this] { writeThen(false); });
        connect(close, &QPushButton::clicked, this, [this] {
            keepTexts();
            saveSettingsWhenChanged();
            accept();
        });
        // The view shows the private copy, so what the user types lands in m_book and not in the
        // estimate.
        m_view->setWorkbook(&m_book);
        m_view->setSheet(kSheet);
        // Comes last because it reads both check boxes and refreshes the view; it also does the
        // first hiding and locking.
        filterRows();
        resize(1000, 600);
    }

protected:
    // Closing the window keeps the entries just as the Close button does. Passing through both
    // costs nothing, since the second comparison finds no change.
    void closeEvent(QCloseEvent *event) override
    {
        keepTexts();
        saveSettingsWhenChanged();
        QDialog::closeEvent(event);
    }

private:
    // A private copy of the grid as the user sees it: looks, sizes and the
    // values shown (the quantities the user corrects here stay here).
    void copyNomenclature(const sheet::Workbook &source)
    {
        // At least one row and one column, so that an empty grid still gives a valid area to copy.
        const int lastRow = std::max(source.lastRow(kSheet), 1), lastColumn = std::max(source.lastColumn(kSheet), 1);
        // Only formats come over here; the loop below sets the values one by one, so the copy
        // holds results and no formulas that would refer to the estimate.
        m_book.copyRange(source, kSheet, sheet::Area{1, 1, lastRow, lastColumn}, kSheet, 1, 1, sheet::PasteKind::Formats);
        for (int row = 1; row <= lastRow; ++row) {
            m_book.setRowHeight(kSheet, row, row, source.rowHeight(kSheet, row));
            m_book.setRowHeading(kSheet, row, source.rowHeading(kSheet, row));
            for (int c = 1; c <= lastColumn; ++c)
                m_book.setValue(kSheet, row, c, source.value(kSheet, row, c));
        }
        for (int c = 1; c <= lastColumn; ++c) {
            m_book.setColumnWidth(kSheet, c, c, source.columnWidth(kSheet, c));
            m_book.setColumnHeading(kSheet, c, source.columnHeading(kSheet, c));
            // A column is shown when the grid shows it and its field number lies in 0 to 34.
            // Hidden columns are still filled, so cell and value can read a field the user does
            // not see.
            const int field = GetTheStoredColInt(*m_grid, c);
            m_book.setColumnsHidden(kSheet, c, c, source.isColumnHidden(kSheet, c) || field < 0 || field > 34);
        }
        m_book.setMaxRow(kSheet, lastRow);
        m_book.setMaxColumn(kSheet, lastColumn);
    }

    // The column a field occupies depends on the grid's state, so fields are looked up on each use
    // instead of by fixed column numbers. A result of 0 or less is taken as a field without a
    // column.
    int column(int field) const { return GetTheColFromField(*m_grid, field); }
    QString cell(int row, int field) const
    {
        const int c = column(field);
        return c > 0 ? m_book.text(kSheet, row, c) : QString();
    }
    // A field without a column counts as 0. For the quantity this means that filterRows hides
    // every row.
    double value(int row, int field) const
    {
        const int c = column(field);
        return c > 0 ? m_book.number(kSheet, row, c) : 0;
    }

    // Only the summary rows of grouped articles stay: not the lines they
    // merge (hidden in the grid, or naming their task), not the headings and
    // totals of the groups (filled), not the grand total, not a row of no
    // quantity, nor those the check boxes leave out.
    void filterRows()
    {
        // Rows are judged afresh from the grid at each call, so clearing a check box brings back
        // the rows it had hidden.
        const sheet::Workbook &source = m_estimate.workbook(kMinuteWorkbook);
        const int last = source.lastRow(kSheet);
        const int description = column(MinuteField::Description);
        for (int row = 1; row <= last; ++row) {
            // A text of exactly 16 characters in column 2 is taken as a task code and marks a
            // merged line; shorter or longer texts leave the row in.
            bool hidden = source.isRowHidden(kSheet, row) || source.text(kSheet, row, 2).trimmed().size() == 16;
            if (description > 0) {
                // A fill counts only when it has a pattern and a colour other than white. The
                // alpha byte is forced on before comparing, so 0x00ffffff and 0xffffffff are both
                // white.
                const sheet::CellFormat format = source.format(kSheet, row, description);
                hidden = hidden || (format.pattern != 0 && (format.patternForeground | 0xff000000u) != 0xffffffffu);
            }
            // Both tests read the private copy: a quantity the user corrected to 0 hides its row
            // at the next toggle of a check box.
            hidden = hidden || cell(row, MinuteField::Description) == msg(6327) ||
                     value(row, MinuteField::Quantity) == 0;
            if (m_withReference->isChecked() && cell(row, MinuteField::Reference).trimmed().isEmpty())
                hidden = true;
            if (m_withSource->isChecked() && cell(row, MinuteField::DatabaseSource).trimmed().isEmpty())
                hidden = true;
            m_book.setRowsHidden(kSheet, row, row, hidden);
        }
        // Lock everything first, then open the quantity column: in the other order the wide change
        // would lock the quantities again. The locks take effect through the protection set below.
        m_book.changeFormat(kSheet, sheet::Area{1, 1, std::max(last, 1), 256},
                            [](sheet::CellFormat &format) { format.locked = true; });
        if (const int quantity = column(MinuteField::Quantity); quantity > 0)
            m_book.changeFormat(kSheet, sheet::Area{1, quantity, std::max(last, 1), quantity},
                                [](sheet::CellFormat &format) { format.locked = false; });
        m_book.setSheetProtected(kSheet, true);
        m_view->refresh();
    }

    void choose(int setting, QPushButton *button, int filter, int title)
    {
        FileRequest request;
        request.title = msg(title);
        request.filter = msg(filter);
        request.folder = DataPath;
        // Cancelling or a blank answer leaves the present entry as it was.
        const std::optional<QString> chosen = prompts().openFileName(request);
        if (!chosen || chosen->trimmed().isEmpty())
            return;
        Settings.orderFileEntries[setting] = chosen->trimmed();
        button->setText(shortened(Settings.orderFileEntries[setting]));
    }

    // Copies the text boxes into Settings. It has to run before writeOrderFile and before
    // saveSettingsWhenChanged, as both look at Settings and not at the boxes.
    void keepTexts()
    {
        Settings.orderFileEntries[Arguments] = m_arguments->text().trimmed();
        Settings.orderFileEntries[OrderFilePath] = m_orderFile->text().trimmed();
    }

    // Writes the settings file only when an entry differs from the remembered copy, then remembers
    // the new entries so that a second call does nothing.
    void saveSettingsWhenChanged()
    {
        if (Settings.orderFileEntries != m_remembered) {
            WriteSettingsFile();
            m_remembered = Settings.orderFileEntries;
        }
    }

    // Builds the text of an error box: the message, a blank line, then the error line and the
    // detail, which is either the system's error text or the number of the row at fault.
    static QString failure(int message, const QString &errorText)
    {
        return msg(message) + CR + CR + msg(2536) + QStringLiteral("000000") + CR + errorText;
    }

    // Writes the order file beside its place and renames it there; false
    // (the user told) on an error or when no row was written.
    bool writeOrderFile()
    {
        const QString target = Settings.orderFileEntries[OrderFilePath];
        const QString layoutPath = Settings.orderFileEntries[LayoutFile];
        if (target.isEmpty()) {
            showMessage(msg(4124), MessageIcon::Critical);
            m_orderFile->setFocus();
            return false;
        }
        if (layoutPath.isEmpty()) {
            showMessage(msg(4136), MessageIcon::Critical);
            return false;
        }
        // Without a selection of whole rows, the order takes every row of the sheet.
        sheet::Area rows{1, 1, std::max(m_book.lastRow(kSheet), 1), 256};
        const sheet::Area selection = m_view->selection();
        // Whole rows are those selected from column 1 to column 256: rows 5 to 9 selected that way
        // give an order of these rows alone, less the hidden ones.
        const bool wholeRows = selection.firstColumn == 1 && selection.lastColumn == 256;
        if (wholeRows) {
            // A block of several cells is ambiguous, so the user confirms that the whole sheet is
            // meant; a single cell is just the cursor and asks nothing.
            rows = selection;
        } else if (selection.firstRow != selection.lastRow || selection.firstColumn != selection.lastColumn) {
            if (showMessage(msg(6899) + CR + CR + msg(6791), MessageIcon::Question, msg(2740), MessageButtons::YesNo) !=
                MessageAnswer::Yes)
                return false;
        }
        QFile layoutFile(layoutPath);
        if (!layoutFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
            showMessage(failure(2513, layoutFile.errorString()), MessageIcon::Critical);
            return false;
        }
        QStringList layoutLines;
        QTextStream in(&layoutFile);
        // Bounds what is kept of a file that is no layout: at most 100000 lines, each cut to 4096
        // characters.
        while (!in.atEnd() && layoutLines.size() < 100000)
            layoutLines << in.readLine().left(4096);
        const OrderLayout layout = parseOrderLayout(layoutLines);
        // Numbers follow the system's regional settings: 2.5 is written 2,500 where the decimal
        // sign is a comma.
        const QChar decimalPoint = QLocale::system().decimalPoint().at(0);

        QStringList lines;
        for (int row = rows.firstRow; row <= rows.lastRow; ++row) {
            // A row of height 0 is as invisible as a hidden one. Heights come from the grid, so
            // rows closed there by height are left out too.
            if (m_book.isRowHidden(kSheet, row) || m_book.rowHeight(kSheet, row) <= 0)
                continue;
            OrderRow order;
            order.description = cell(row, MinuteField::Description);
            order.unit = cell(row, MinuteField::Unit);
            order.manufacturer = cell(row, MinuteField::Supplier);
            order.reference = cell(row, MinuteField::Reference);
            order.family = cell(row, MinuteField::Familly);
            order.userField = cell(row, MinuteField::UserDefinedField);
            order.source = cell(row, MinuteField::DatabaseSource);
            // Quantities are read from the copy, corrections included, while the two totals are
            // the grid's values; a price per unit is therefore the original total divided by the
            // corrected quantity.
            order.quantity = value(row, MinuteField::Quantity);
            order.totalSupply = value(row, MinuteField::TotalSupply);
            order.totalTime = value(row, MinuteField::TotalTime);
            // No line comes back when the layout asks for a price or time per unit and the
            // quantity is 0, as when the user has typed 0 since the last filtering. The whole
            // order is then dropped, before the target is touched.
            const std::optional<QString> line = orderLine(layout, order, decimalPoint);
            if (!line) {
                showMessage(failure(2509, msg(2528) + QLatin1Char(' ') + QString::number(row)), MessageIcon::Critical);
                return false;
            }
            lines << *line;
        }
        // With no visible row an order file already in place stays as it is.
        if (lines.isEmpty())
            return false;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the previous order file intact.
        QSaveFile file(target);
        if (file.open(QIODevice::WriteOnly)) {
            // The file is opened without text translation, hence the explicit line ends; the text
            // goes out in the system's local 8-bit encoding.
            for (const QString &line : lines)
                file.write(line.toLocal8Bit() + "\r\n");
            if (sys::commitDurably(file))
                return true;
        }
        showMessage(failure(2509, file.errorString()), MessageIcon::Critical);
        return false;
    }

    // Both write buttons end here; `start` chooses between launching the program and telling the
    // user where the file is. Nothing is launched unless the order file was written.
    void writeThen(bool start)
    {
        keepTexts();
        if (!writeOrderFile())
            return;
        if (start) {
            const QString program = Settings.orderFileEntries[Program].trimmed();
            if (program.isEmpty()) {
                showMessage(msg(4261), MessageIcon::Critical);
                return;
            }
            QStringList command{program};
            // Splits at spaces but keeps quoted parts together: /f "my order.txt" gives two
            // arguments, /f and my order.txt.
            command += QProcess::splitCommand(Settings.orderFileEntries[Arguments]);
            sys::startDetached(command, QFileInfo(program).absolutePath(), nullptr);
        } else {
            showMessage(msg(kOrderWritten).arg(Settings.orderFileEntries[OrderFilePath]), MessageIcon::Information);
        }
        saveSettingsWhenChanged();
    }

    EstimateContext &m_estimate;
    // Belongs to the estimate, not to the dialog, and must outlive it.
    const MinuteGridState *m_grid = nullptr;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QPushButton *m_layoutButton = nullptr, *m_programButton = nullptr;
    QLineEdit *m_arguments = nullptr, *m_orderFile = nullptr;
    QCheckBox *m_withReference = nullptr, *m_withSource = nullptr;
    // The entries as they were at opening or at the last save.
    std::array<QString, 4> m_remembered;
};

} // namespace

// Runs modally and returns once the dialog is closed, so the reference to the estimate stays valid
// for the dialog's whole life.
void ShowOrderDialog(EstimateContext &estimate)
{
    OrderDialog dialog(estimate, QApplication::activeWindow());
    dialog.exec();
}

} // namespace kz
