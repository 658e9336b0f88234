#include "workbook_import_window.h"

#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/workbook_lines.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QEvent>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace kz {

namespace {

constexpr int kLastColumn = 256;
constexpr int kHeadingRow = 1;
constexpr double kHeadingHeight = 1500; // twips

QString headingsFile()
{
    return DataPath + QStringLiteral("XLColsOrder.TMP");
}

// The headings remembered from the last import; empty when none can be read.
QStringList rememberedHeadings()
{
    QFile file(headingsFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList headings;
    QTextStream in(&file);
    while (!in.atEnd() && headings.size() < kLastColumn)
        headings << in.readLine();
    return headings.size() == kLastColumn ? headings : QStringList();
}

// The workbook's file: the workbook's heading row, one text a line (a failure is ignored).
void rememberHeadings(const sheet::Workbook &book, int sheet)
{
    QSaveFile file(headingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    for (int column = 1; column <= kLastColumn; ++column)
        out << book.text(sheet, kHeadingRow, column) << '\n';
    out.flush();
    file.commit();
}

// The pick list of headings (FieldsList): the chosen one, "" for none, nothing when closed.
std::optional<QString> pickHeading(const QStringList &headings, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FieldsList"));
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
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return list->currentItem() ? list->currentItem()->text() : QString();
}

class GetXLArticles : public QDialog, private sheet::SheetViewListener
{
public:
    GetXLArticles(EstimateContext &estimate, const QString &path, int firstLine, QWidget *parent)
        : QDialog(parent), m_estimate(estimate), m_path(path), m_firstLine(firstLine)
    {
        setObjectName(QStringLiteral("GetXLArticles"));
        setWindowTitle(msg(3239));
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        auto *box = new QVBoxLayout(this);
        m_grid = new sheet::SheetView;
        m_grid->setObjectName(QStringLiteral("importGrid"));
        box->addWidget(m_grid);
        auto *row = new QHBoxLayout;
        m_import = new QPushButton(msg(280));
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
        resize(900, 560);
        connect(m_import, &QPushButton::clicked, this, [this] { importRows(); });
        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_heading, &QPushButton::clicked, this, [this] { chooseHeading(); });
        setBusy(true);
    }

    // Reads the workbook (once more after a second when the first read
    // fails). False, after the message, when it cannot be read.
    bool load()
    {
        sheet::SheetError error = m_book.read(m_path);
        if (error != sheet::SheetError::None) {
            WaitSeconds(1);
            error = m_book.read(m_path);
        }
        if (error != sheet::SheetError::None || m_book.sheetCount() < 1) {
            showMessage(msg(3458) + QLatin1Char(' ') + m_path + QStringLiteral("\r\n\r\n") + msg(1082),
                        MessageIcon::Critical);
            return false;
        }
        m_book.setAutoRecalc(false);
        m_grid->setWorkbook(&m_book);
        sheet::SheetDisplay display = m_grid->display();
        display.sheetTabs = m_book.sheetCount() > 1;
        m_grid->setDisplay(display);
        sheet::SheetInteraction interaction = m_grid->interaction();
        interaction.inCellEditing = false;
        interaction.deleting = false;
        // Below the headings the user picks whole rows, Ctrl adding more.
        interaction.wholeRowsBelow = kHeadingRow;
        interaction.addAreas = true;
        m_grid->setInteraction(interaction);
        m_grid->setSheet(1);
        prepareSheet();
        m_grid->setListener(this);
        m_grid->setActiveCell(1, 1);
        setBusy(false);
        m_grid->setFocus();
        return true;
    }

private:
    void setBusy(bool busy)
    {
        m_import->setEnabled(!busy);
        m_close->setEnabled(!busy);
        m_heading->setEnabled(!busy && m_grid->activeRow() == kHeadingRow);
        m_grid->setEnabled(!busy);
    }

    // PrepareImportSheet: the first visit of a sheet puts the heading row
    // above the workbook's own rows.
    void prepareSheet()
    {
        const int sheet = m_grid->sheet();
        m_prepared = sheet;
        if (!m_preparedSheets.insert(sheet).second)
            return;
        const int lastColumn = std::max(1, m_book.maxColumn(sheet));
        m_book.insertRows(sheet, kHeadingRow, 1);
        m_book.setRowHeight(sheet, kHeadingRow, kHeadingRow, kHeadingHeight);
        QStringList headings = rememberedHeadings();
        if (headings.isEmpty())
            headings = defaultWorkbookLineHeadings();
        for (int column = 1; column <= std::min<int>(kLastColumn, int(headings.size())); ++column)
            if (!headings[column - 1].isEmpty())
                m_book.setText(sheet, kHeadingRow, column, headings[column - 1]);
        const int shownColumns = std::max(lastColumn, int(std::min<qsizetype>(headings.size(), 16)));
        m_book.changeFormat(sheet, {kHeadingRow, 1, kHeadingRow, shownColumns}, [](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = qRgb(192, 192, 192);
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = true;
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 200;
            f.bold = f.italic = f.underline = false;
            for (sheet::Border *side : {&f.left, &f.right, &f.top, &f.bottom})
                side->style = 1;
        });
        m_grid->refresh();
    }

    void selectionChanged() override
    {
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
        if (row == kHeadingRow && m_heading->isEnabled())
            chooseHeading();
    }

    void keyDown(int &keyCode, int) override
    {
        constexpr int kDelete = 46;
        if (keyCode == kDelete && m_grid->activeRow() == kHeadingRow) {
            m_book.setText(m_grid->sheet(), kHeadingRow, m_grid->activeColumn(), QString());
            m_grid->refresh();
            keyCode = 0;
        }
    }

    // A heading picked for the active column leaves every other column that had it.
    void chooseHeading()
    {
        const int sheet = m_grid->sheet(), column = m_grid->activeColumn();
        const std::optional<QString> chosen = pickHeading(workbookLineHeadings(m_estimate), this);
        if (chosen) {
            const QString key = chosen->trimmed().toCaseFolded();
            if (!key.isEmpty())
                for (int c = 1; c <= kLastColumn; ++c)
                    if (m_book.text(sheet, kHeadingRow, c).trimmed().toCaseFolded() == key)
                        m_book.setText(sheet, kHeadingRow, c, QString());
            m_book.setText(sheet, kHeadingRow, column, *chosen);
            m_grid->refresh();
        }
        m_grid->setFocus();
    }

    void importRows()
    {
        std::vector<WholeRowArea> areas;
        bool wholeRows = true, belowHeadings = true;
        for (const sheet::Area &area : m_grid->selections()) {
            if (area.firstColumn != 1 || area.lastColumn < kLastColumn)
                wholeRows = false;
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
        rememberHeadings(m_book, m_grid->sheet());
        const bool inserted =
            InsertXLLinesInMinute(m_estimate, m_book, m_grid->sheet(), wholeRowSelectionText(areas), m_firstLine);
        m_grid->setActiveCell(1, 1);
        if (inserted) {
            m_inserted = true;
            accept();
            return;
        }
        setBusy(false);
        m_heading->setEnabled(false);
        m_grid->setFocus();
    }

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
        m_restoring = true;
        QTimer::singleShot(0, this, [this] {
            showMessage(msg(1414), MessageIcon::Exclamation);
            setWindowState(windowState() & ~Qt::WindowMinimized);
            m_restoring = false;
        });
    }

public:
    bool inserted() const { return m_inserted; }

private:
    EstimateContext &m_estimate;
    QString m_path;
    int m_firstLine;
    sheet::Workbook m_book;
    sheet::SheetView *m_grid = nullptr;
    QPushButton *m_import = nullptr, *m_close = nullptr, *m_heading = nullptr;
    std::set<int> m_preparedSheets;
    int m_prepared = 0;
    bool m_inserted = false;
    bool m_restoring = false;
};

// The folder of the last workbook chosen, per estimate window.
std::map<const Poste *, QString> lastWorkbookFolder;

} // namespace

void ChooseExcelArticlesFile(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    if (grid.isEditing())
        grid.endEdit();
    if (minuteGridState(estimate).HideNonQtyRows == -1) {
        showMessage(msg(7510), MessageIcon::Exclamation);
        window.minuteView().Timer1_Timer();
        window.GiveFocusTOActiveControl();
        return;
    }
    const int row = grid.activeRow(), column = grid.activeColumn();
    const MinuteLineKey line = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), row);
    if (OnLineZero(line)) {
        window.GiveFocusTOActiveControl();
        return;
    }
    bool found = false;
    estimate.WPRObject().readRows(QStringLiteral("SELECT LineNumber FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                                  {line.task, line.line}, [&found](const db::RowValues &) { found = true; });
    if (!found) {
        showMessage(msg(2550), MessageIcon::Exclamation);
        window.GiveFocusTOActiveControl();
        return;
    }

    FileRequest request;
    request.title = msg(3242);
    request.filter = msg(2871);
    request.folder = lastWorkbookFolder[&window];
    if (request.folder.isEmpty())
        request.folder = DataPath;
    const std::optional<QString> path = prompts().openFileName(request);
    if (!path || path->isEmpty()) {
        window.GiveFocusTOActiveControl();
        return;
    }
    lastWorkbookFolder[&window] = QFileInfo(*path).absolutePath();
    bool inserted = false;
    {
        const WindowsDisabledGuard disabled;
        GetXLArticles import(estimate, *path, line.line, &window);
        if (import.load()) {
            import.exec();
            inserted = import.inserted();
        }
    }
    if (inserted) {
        estimate.SetNeedToSave();
        MinuteRecalcTask(estimate, false, false);
        MinuteViewEditGrid(estimate, window.minuteView()).reloadAt(row, column, nullptr);
    }
    window.minuteView().Timer1_Timer();
    window.GiveFocusTOActiveControl();
}

void registerWorkbookImportCommand()
{
    commandRegistry().add(QStringLiteral("ID_InsertXLArticles"), "M", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (window && window->TheWhereAmI() == View::M)
            ChooseExcelArticlesFile(*window);
    });
}

} // namespace kz
