// The calculation page of an IntelliGroup in the group browser. In edit mode
// the book of such a group shows two pages above the lines, as its workbook
// holds them: the calculation sheet and the lines. On the calculation page
// the tools of the band "Editing" act on the sheet through the shared sheet
// tools (common/sheettools); leaving the page keeps the sheet with the group
// and shows its lines as its second page now gives them.

#include "group_sheet_page.h"

#include "list_group_matrix.h"

#include "common/message_table.h"
#include "common/sheettools/sheet_printing.h"
#include "common/user_prompts.h"
#include "common/pricedb/intelligroup.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kz {

namespace {

// Pages are counted from 0, as tabs and stack do, while sheets are counted from 1. Page 0 shows
// sheet 1.
constexpr int kCalculationPage = 0, kLinesPage = 1;
constexpr int kCalculationSheet = 1, kLinesSheet = 2;

// The label of an undo step: the message, else the tool's own words.
QString stepLabel(int message, const char *words)
{
    const QString text = msg(message);
    return text.trimmed().isEmpty() ? QString::fromUtf8(words) : text;
}

} // namespace

sheet::SheetView &CalculationPageHost::sheetView()
{
    return *m_browser.m_calcView;
}

QWidget *CalculationPageHost::toolParent()
{
    return &m_browser;
}

// The sheet can be changed only while SharedModeEdit is 1; startEdit asks here before a cell is
// opened.
bool CalculationPageHost::sheetEditable() const
{
    return m_browser.SharedModeEdit == 1;
}

// On the lines sheet the rows above kIntelliGroupFirstRow are locked in every column; the
// calculation sheet has no locked cells.
bool CalculationPageHost::cellLocked(int sheetNumber, int row, int) const
{
    return sheetNumber == kLinesSheet && row < kIntelliGroupFirstRow;
}

// Has to come before the change it names, as the undo point is a copy of the book at that moment.
void CalculationPageHost::beginStep(const QString &label)
{
    m_browser.sheetUndoPoint(label);
}

// The flag makes keepCalculationPage save the sheet without first comparing its contents.
void CalculationPageHost::sheetChanged()
{
    m_browser.m_calcChanged = true;
}

sheet::PrintOptions CalculationPageHost::printOptions() const
{
    // Stays empty when the group of the sheet is no longer in the list.
    QString group;
    for (const GroupRow &row : m_browser.m_groups)
        if (row.index == m_browser.m_calcGroup)
            group = row.name;
    const sheet::Workbook *book = m_browser.m_calcBook.get();
    const QString sheetName = book ? book->sheetName(m_browser.m_calcView->sheet()) : QString();
    return sheetPrintOptions(m_browser.m_path, group,
                             msg(2379) + QStringLiteral(" : ") + group + QStringLiteral("  ") + msg(7390)
                                 + QLatin1Char(' ') + sheetName);
}

std::function<void()> CalculationPageHost::afterColour()
{
    // The returned function may be called later, so it holds the browser through a QPointer and
    // does nothing once the browser is gone.
    return [browser = QPointer<ListGroupMatrix>(&m_browser)] {
        if (browser)
            browser->m_calcChanged = true;
    };
}

SheetPasteRules CalculationPageHost::pasteRules(int sheetNumber) const
{
    // As in the group's sheet editor: the calculation page takes what the
    // user copies as he chooses it, from the sheets only; a formula copied
    // from another workbook reads this one's sheets.
    SheetPasteRules rules;
    rules.ask = sheetNumber == kCalculationSheet;
    rules.generalClipboard = false;
    rules.localReferences = true;
    return rules;
}

SheetNamingRules CalculationPageHost::namingRules() const
{
    // Names are pasted and cells named on the calculation sheet only.
    SheetNamingRules rules;
    rules.sheet = kCalculationSheet;
    rules.noNamesMessage = 1158;
    return rules;
}

void CalculationPageHost::objectValueChanged(int)
{
    m_browser.m_calcChanged = true;
}

// Prepares Y1:AA3 of the calculation sheet: three labels in column Z, with AA1 selected beside the
// first. It changes the book but has only the view at hand, so the caller must note the change.
void PrepareShownUnitQuantity(sheet::SheetView &view)
{
    sheet::Workbook &book = *view.workbook();
    const sheet::Area block{1, 25, 3, 27};
    const sheet::Border thin{1, qRgb(0, 0, 0)};
    if (view.sheet() != kCalculationSheet)
        view.setSheet(kCalculationSheet);
    // The whole block is coloured first, then columns 25 and 26 are set back to white below, so
    // the order matters: only AA1:AA3 keep the colour.
    book.changeFormat(kCalculationSheet, block, [thin](sheet::CellFormat &format) {
        format.left = format.right = format.top = format.bottom = thin;
        format.pattern = 1;
        format.patternForeground = qRgb(255, 255, 192);
    });
    const int labels[] = {6608, 5561, 4446};
    for (int row = 1; row <= 3; ++row)
        book.setText(kCalculationSheet, row, 26, msg(labels[row - 1]) + QLatin1Char(' '));
    book.changeFormat(kCalculationSheet, {1, 25, 3, 26},
                      [](sheet::CellFormat &format) { format.patternForeground = qRgb(255, 255, 255); });
    book.changeFormat(kCalculationSheet, {1, 26, 3, 26}, [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Right;
        format.vertical = sheet::VerticalAlignment::Bottom;
        format.wrapText = false;
        format.orientation = 0;
    });
    view.setSelection({1, 27, 1, 27});
    view.refresh();
    showMessage(msg(5361) + QLatin1Char(' ') + msg(1725), MessageIcon::Information, msg(5573));
}

// Refuses the edit outside edit mode. Otherwise the undo point is taken before the cell changes,
// so that Cancel brings back the old content.
void CalculationPageHost::startEdit(QString &, bool &cancel)
{
    if (!sheetEditable()) {
        cancel = true;
        return;
    }
    m_browser.sheetUndoPoint(stepLabel(2414, "Saisie"));
}

// A cancelled entry does not count as a change.
void CalculationPageHost::endEdit(QString &, bool &cancel)
{
    if (!cancel)
        m_browser.m_calcChanged = true;
}

void CalculationPageHost::selectionChanged()
{
    m_browser.showSheetFormatInTools();
}

void CalculationPageHost::keyUp(int &, int)
{
    m_browser.showSheetFormatInTools();
}

// Needs m_right and m_lines to exist already. The tabs and the stack must receive their pages in
// the same order, because one index serves both.
void ListGroupMatrix::buildBookPages(QVBoxLayout &layout)
{
    m_bookPages = new QTabBar(m_right);
    m_bookPages->setObjectName(QStringLiteral("BookPages"));
    m_bookPages->addTab(msg(2805));
    m_bookPages->addTab(msg(1054));
    m_bookPages->setCurrentIndex(kLinesPage);
    m_bookPages->hide();
    m_bookStack = new QStackedWidget(m_right);
    m_calcView = new sheet::SheetView;
    m_calcView->setObjectName(QStringLiteral("CalculationSheet"));
    m_calcHost = std::make_unique<CalculationPageHost>(*this);
    m_calcView->setListener(m_calcHost.get());
    // Its check boxes and lists are set up by a right click.
    sheet::SheetInteraction interaction = m_calcView->interaction();
    interaction.objectProperties = true;
    m_calcView->setInteraction(interaction);
    m_bookStack->addWidget(m_calcView);
    m_bookStack->addWidget(m_lines);
    m_bookStack->setCurrentIndex(kLinesPage);
    layout.addWidget(m_bookPages);
    layout.addWidget(m_bookStack);
    // Connected after the first page has been set, so building the pages does not run
    // showBookPage. The comparison ignores a tab that only follows the stack.
    connect(m_bookPages, &QTabBar::currentChanged, this, [this](int page) {
        if (page != m_bookStack->currentIndex())
            showBookPage(page);
    });
}

// May be asked before the pages are built; it needs both the page in front and a loaded book.
bool ListGroupMatrix::calculationPageShown() const
{
    return m_bookStack && m_bookStack->currentIndex() == kCalculationPage && m_calcBook;
}

void ListGroupMatrix::updateBookPages()
{
    if (!m_bookPages)
        return;
    // The pages are offered only in edit mode, for a stored group of an IntelliGroup database that
    // is not a retrieved one. showBookPage tests the same conditions, so change both together.
    const bool offered = SharedModeEdit == 1 && IntelliGroup && m_shownGroupIndex > 0 && !m_retrieved;
    // The sheet is kept before the tabs disappear, as there would be no tab left to leave it by.
    if (!offered && calculationPageShown())
        keepCalculationPage();
    m_bookPages->setVisible(offered);
}

// Returns whether the page asked for is now in front. A click has already moved the tab when this
// runs, so each refusal sets it back to the page still shown.
bool ListGroupMatrix::showBookPage(int page)
{
    // Moves the tab without its signal, which would otherwise call showBookPage again.
    const auto showTab = [this](int shown) {
        const QSignalBlocker quiet(m_bookPages);
        m_bookPages->setCurrentIndex(shown);
    };
    if (page == m_bookStack->currentIndex()) {
        showTab(page);
        return true;
    }
    if (page != kCalculationPage) {
        // When the sheet cannot be saved the stack stays on the calculation page, and the tab is
        // put back there with it.
        const bool kept = keepCalculationPage();
        showTab(m_bookStack->currentIndex());
        SetToolStates();
        if (kept)
            FocusOnLines();
        return kept;
    }
    if (SharedModeEdit != 1 || !IntelliGroup || m_shownGroupIndex <= 0 || m_retrieved) {
        QApplication::beep();
        showTab(kLinesPage);
        return false;
    }
    // Lines typed in the grid go to the sheet before it is shown.
    if (RecordTheCurrentGroupShown()) {
        showTab(kLinesPage);
        return false;
    }
    // Loaded only after the lines are recorded, so the book read here already holds them.
    std::unique_ptr<sheet::Workbook> book = loadCalculationBook(m_shownGroupIndex);
    if (!book) {
        showMessage(msg(3456) + QStringLiteral("\r\r") + msg(4134), MessageIcon::Critical, msg(2475));
        showTab(kLinesPage);
        return false;
    }
    // The grid leaves the book it showed before that book goes.
    const std::unique_ptr<sheet::Workbook> previous = std::exchange(m_calcBook, std::move(book));
    m_calcView->setWorkbook(m_calcBook.get());
    m_calcBook->setCurrentSheet(kCalculationSheet);
    m_calcView->setSheet(kCalculationSheet);
    // The group is remembered with its book, because the group shown may change before the sheet
    // is saved.
    m_calcGroup = m_shownGroupIndex;
    m_calcChanged = false;
    // Taken after the current sheet has been chosen, so that this choice alone does not look like
    // a change when the page is left.
    m_calcLoaded = m_calcBook->toBytes();
    m_bookStack->setCurrentIndex(kCalculationPage);
    showTab(kCalculationPage);
    // An empty action clears the undo point, so Cancel cannot bring back a state of the book shown
    // before.
    sheetUndoPoint(QString());
    SetToolStates();
    showSheetFormatInTools();
    m_calcView->setFocus();
    return true;
}

// Returns true when the page was not shown or has been left, false when saving failed. In that
// case the page, its book and the change flag stay as they are, so the user can go on or try
// again.
bool ListGroupMatrix::keepCalculationPage()
{
    if (!calculationPageShown())
        return true;
    // A cell still open is closed first; its text would otherwise be missing from the comparison
    // and from the saved sheet.
    if (m_calcView->isEditing())
        m_calcView->endEdit();
    // Whatever changed the sheet (a tool, a typed cell, a key of the grid
    // itself) is kept.
    if (m_calcChanged || m_calcBook->toBytes() != m_calcLoaded) {
        QString error;
        if (!saveSheetWithItsLines(m_calcGroup, *m_calcBook, error)) {
            showMessage(msg(2423) + QStringLiteral("\n\n") + error, MessageIcon::Critical);
            return false;
        }
        m_calcChanged = false;
    }
    m_calcUndo.clear();
    m_calcLoaded.clear();
    m_bookStack->setCurrentIndex(kLinesPage);
    {
        const QSignalBlocker quiet(m_bookPages);
        m_bookPages->setCurrentIndex(kLinesPage);
    }
    // The view lets go of the book before it is destroyed.
    m_calcView->setWorkbook(nullptr);
    m_calcBook.reset();
    // The lines as the sheet now gives them.
    if (m_calcGroup == m_shownGroupIndex && m_shownGroupIndex > 0) {
        QList<GroupLine> lines;
        if (showSheetLines(m_shownGroupIndex, lines))
            showMatchKeys(lines);
        // The lines have just come from the saved sheet, so nothing in the grid is waiting to be
        // recorded.
        BooklWasChanged = false;
    }
    SetUndoPoint(QString());
    return true;
}

// Keeps a single step: each call replaces the copy before it. An empty action, or no book, leaves
// no copy and disables Cancel.
void ListGroupMatrix::sheetUndoPoint(const QString &action)
{
    bar::RedrawHold hold(m_bar);
    bar::Tool *cancel = m_bar.tool(QStringLiteral("ID_Cancel"));
    m_calcUndo = action.isEmpty() || !m_calcBook ? QByteArray() : m_calcBook->toBytes();
    cancel->setEnabled(!m_calcUndo.isEmpty());
    cancel->setToolTip(m_calcUndo.isEmpty() ? msg(143) : msg(143) + QLatin1Char(' ') + action);
}

// Returns false for a tool it does not handle, or when the page is not shown, so the caller can
// deal with it; true means the tool is done.
bool ListGroupMatrix::runCalculationPageTool(const QString &id)
{
    if (!calculationPageShown())
        return false;
    if (id == QLatin1String("ID_Cancel")) {
        if (!m_calcUndo.isEmpty()) {
            // The copy may hold fewer sheets than the book has now, so the sheet number is limited
            // to the last one: sheet 3 becomes 2 in a book of two.
            const int shown = m_calcView->sheet();
            m_calcBook->fromBytes(m_calcUndo);
            m_calcView->setSheet(std::min(shown, m_calcBook->sheetCount()));
            m_calcChanged = true;
        }
        // The step is used up, so a second Cancel has nothing to restore.
        sheetUndoPoint(QString());
        m_calcView->refresh();
        m_calcView->setFocus();
        showSheetFormatInTools();
        return true;
    }
    if (id == QLatin1String("ID_UnitQtyShown")) {
        PrepareShownUnitQuantity(*m_calcView);
        m_calcChanged = true;
        m_calcView->setFocus();
        return true;
    }
    if (!isSheetTool(id))
        return false;
    const bar::Tool *tool = m_bar.tool(id);
    // A tool that is not on the bar is run as not pressed and with an empty text.
    runSheetTool(*m_calcHost, id, tool && tool->isChecked(), tool ? tool->text() : QString());
    showSheetFormatInTools();
    return true;
}

// Brings the formatting tools in line with the selected cell. It runs after selections, keys and
// tools, and does nothing while the page is hidden, not in edit mode or closing.
void ListGroupMatrix::showSheetFormatInTools()
{
    if (!calculationPageShown() || SharedModeEdit != 1 || m_closing)
        return;
    const SheetToolStates states = sheetToolStates(*m_calcView);
    // Holds the bar's drawing while the tools are updated one after another.
    bar::RedrawHold hold(m_bar);
    const std::pair<const char *, bool> pressed[] = {
        {"ID_Bold", states.bold},
        {"ID_Italic", states.italic},
        {"ID_Underline", states.underline},
        {"ID_AlignLeft", states.horizontal == sheet::HorizontalAlignment::Left},
        {"ID_Center", states.horizontal == sheet::HorizontalAlignment::Center},
        {"ID_AlignRight", states.horizontal == sheet::HorizontalAlignment::Right},
        {"ID_Fusionneretcentrer", states.horizontal == sheet::HorizontalAlignment::CenterAcrossSelection}};
    for (const auto &[id, on] : pressed)
        if (bar::Tool *tool = m_bar.tool(QString::fromLatin1(id)))
            tool->setChecked(on);
    if (bar::Tool *font = m_bar.tool(QStringLiteral("ID_Font")))
        font->setText(states.fontName);
    if (bar::Tool *size = m_bar.tool(QStringLiteral("ID_Size")))
        size->setText(QString::number(states.fontPoints));
    if (bar::Tool *zoom = m_bar.tool(QStringLiteral("ID_Zoom")))
        zoom->setText(QStringLiteral("%1 %").arg(m_calcView->viewScale()));
}

} // namespace kz
