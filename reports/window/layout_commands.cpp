// The commands of the page being edited: page tools, report columns and
// rows, hidden columns, the back page's separators, the window's clipboard,
// fonts, faces and alignments, and the format tools that follow the cell.
#include "report_gen.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheetview/format_cells_dialog.h"
#include "platform/sheetview/format_tool_state.h"
#include "platform/sheetview/picture_import.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QClipboard>
#include <QScopedValueRollback>

#include <cmath>

namespace kz::report {

namespace {

using layout::kLayoutSheet;
using layout::Refusal;

// Decoded as UTF-8 because some tool names hold accented letters, as in "ID_Couleurdecaractères".
bool is(const QString &id, const char *literal)
{
    return id == QString::fromUtf8(literal);
}

// Tools that act on the cells of the page being edited.
constexpr const char *kGuardedTools[] = {
    "ID_Collerunnom", "ID_Importergraphique", "ID_Cut", "ID_Copy", "ID_Paste", "ID_Bold", "ID_Italic",
    "ID_Underline", "ID_AlignLeft", "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer", "ID_Bordure",
    "ID_Remplissage", "ID_Couleurdecaractères", "ID_Formatcellule"};

// These constants are message numbers for msg(); in spite of the name, kMinutesLastRow is not a
// row.
constexpr int kMinutesLastRow = 3300;
constexpr int kFixedRowsRefused = 3299;
constexpr int kOnlyTheSamples = 3443;

constexpr int kPictureHint = 2695, kPictureHintTitle = 5754;
constexpr int kPictureQuestionTitle = 1625, kClipboardHoldsAPicture = 4248, kInsertIt = 6948,
              kYesClipboardNoFile = 6779;
constexpr int kPictureFilter = 3218, kPictureFileTitle = 3617;
constexpr int kNotAPicture = 5601, kPictureFormats = 5382, kSaveInAFormat = 6028, kPictureFormatTitle = 3274;
constexpr int kPictureFailed = 2933;

struct PageTool
{
    const char *id;
    int page;
};
// The tools and the page numbers SwitchPageEditing() is given for them; runLayoutCommand() goes
// through this table before anything else.
constexpr PageTool kPageTools[] = {{"ID_FirstPage", 1}, {"ID_CommonPage", 0}, {"ID_OptionPage", 3}, {"ID_BackPage", 4}};

} // namespace

sheet::Area ReportGen::layoutSelection() const
{
    return layout::ordered(m_layoutView->selection());
}

// 0 stands for "no workbook in the view". The guard and the commands compare the result with sheet
// numbers from 1 up, so 0 fails those tests.
int ReportGen::layoutSheet() const
{
    return m_layoutView->workbook() ? m_layoutView->sheet() : 0;
}

// Kind None returns without a word, so callers pass a command's outcome on without testing it
// first. A title of 0 leaves the box with an empty title.
void ReportGen::showRefusal(const Refusal &refusal)
{
    using Kind = Refusal::Kind;
    switch (refusal.kind) {
    case Kind::None:
        return;
    case Kind::Beep:
        QApplication::beep();
        return;
    case Kind::Information:
    case Kind::Warning:
    case Kind::Error:
        showMessage(msg(refusal.message),
                    refusal.kind == Kind::Information ? MessageIcon::Information
                    : refusal.kind == Kind::Warning   ? MessageIcon::Exclamation
                                                      : MessageIcon::Critical,
                    refusal.title ? msg(refusal.title) : QString());
        return;
    }
}

// True means the tool must not run, and the user has by then been told why. With the layout view
// hidden nothing is refused here; the commands make their own test of what is showing.
bool ReportGen::editingGuardRefuses(const QString &id)
{
    if (!m_layoutView->isVisible())
        return false;
    const int sheet = layoutSheet();
    const sheet::Area selection = layoutSelection();
    // When only the minutes are shown, the last row of sheets 1 and 3 is closed to these tools.
    // With 40 rows, a selection of rows 38 to 40 is refused and one of 38 to 39 goes on to the
    // next test.
    if (m_type.ShowOnlyTheMinutes && (sheet == 1 || sheet == 3)) {
        const int count = Book(2).maxRow(sheet);
        if (selection.firstRow >= count || selection.lastRow >= count) {
            showMessage(msg(kMinutesLastRow), MessageIcon::Exclamation);
            return true;
        }
    }
    // The other sheets have no fixed rows. On the layout sheet the whole selection must lie below
    // them; one that merely starts inside is held back too.
    if (sheet != kLayoutSheet || (selection.firstRow > layout::kFixedRows && selection.lastRow > layout::kFixedRows))
        return false;
    if (!is(id, "ID_Formatcellule")) {
        showMessage(msg(kFixedRowsRefused), MessageIcon::Exclamation);
        return true;
    }
    // Among the fixed rows the cell format tool is let through on row 4 alone, and from column 10
    // on.
    if (selection.firstRow == 4 && selection.lastRow == 4 && selection.firstColumn > 9)
        return false;
    showMessage(msg(kOnlyTheSamples), MessageIcon::Exclamation);
    return true;
}

// The page tools, the layout's commands and the format tools; false for a
// tool that is none of them.
bool ReportGen::runLayoutCommand(const QString &id, bool pressed)
{
    // The page tools come before the guard, since they change the page and do not act on its
    // cells. The state is passed on inverted: a tool reported as not pressed asks for editing with
    // true.
    for (const PageTool &page : kPageTools)
        if (is(id, page.id)) {
            SwitchPageEditing(!pressed, page.page);
            return true;
        }
    for (const char *guarded : kGuardedTools)
        if (is(id, guarded) && editingGuardRefuses(id)) {
            // A face tool refused springs back.
            if (m_bar.tool(id)->kind() == bar::ToolKind::StateButton)
                m_bar.tool(id)->setChecked(!pressed);
            // A refused tool still counts as handled, so the caller does not look for another
            // meaning for it.
            return true;
        }
    sheet::Workbook &profile = Book(2);
    const bool editing = m_layoutView->isVisible();
    const int sheet = layoutSheet();
    // The common end of the commands that change the page: marks the layout as modified, redraws,
    // and returns the focus from the tool bar to the grid.
    const auto repaint = [this] {
        LayoutModified = true;
        m_layoutView->refresh();
        m_layoutView->setFocus();
    };
    if (is(id, "ID_AddColumn") || is(id, "ID_KillColumn")) {
        if (!editing)
            return true;
        const sheet::Area selection = m_layoutView->selection();
        const Refusal refusal = is(id, "ID_AddColumn") ? layout::addReportColumn(profile, sheet, selection)
                                                       : layout::removeReportColumn(profile, sheet, selection);
        showRefusal(refusal);
        // A Refusal tests true when the command was turned down; the page is then neither marked
        // as modified nor redrawn.
        if (!refusal) {
            m_layoutView->setSelection(selection);
            repaint();
        }
    } else if (is(id, "ID_MoreLines") || is(id, "ID_LessLines")) {
        if (!editing)
            return true;
        const sheet::Area selection = m_layoutView->selection();
        const Refusal refusal = is(id, "ID_MoreLines") ? layout::addPageRow(profile, sheet, selection)
                                                       : layout::removePageRow(profile, sheet, selection);
        showRefusal(refusal);
        m_layoutView->setSelection(selection);
        repaint();
    } else if (is(id, "ID_SeeAllCols")) {
        if (editing) {
            layout::showAllColumns(profile, sheet);
            repaint();
        }
    } else if (is(id, "ID_DisplayColumn")) {
        // This tool serves both views: the page while one is being edited, the report otherwise.
        sheet::SheetView &view = editing ? *m_layoutView : *m_view;
        if (!view.workbook())
            return true;
        const sheet::Area selection = view.selection();
        const Refusal refusal =
            layout::hideOrShowColumns(*view.workbook(), view.sheet(), selection.firstColumn, selection.lastColumn);
        showRefusal(refusal);
        if (editing) {
            repaint();
        } else if (!refusal) {
            // A column hidden or shown on the report is carried over to the layout, header and end
            // sheets, so that the profile's column layout follows that of the report.
            for (int other : {kLayoutSheet, layout::kHeaderSheet, layout::kEndSheet})
                layout::copyColumnLayout(Book(1), 1, profile, other);
            if (!m_type.ShowSpreadSheetEdition)
                RemoveAllPageBreaks();
        }
    } else if (is(id, "ID_InsertPageBreak") || is(id, "ID_Supprimertouslessauts")) {
        // On the report these belong to the pagination; on the back page
        // they are its own manual separators.
        if (!editing || sheet != layout::kBackSheet)
            return !editing ? false : true;
        // Reached only while the back page is being edited. With no page in edition the tool was
        // answered with false and is left to the caller; on the other edited pages it was answered
        // with true and does nothing.
        if (is(id, "ID_InsertPageBreak"))
            layout::insertBackPageSeparator(profile, std::max(1, m_layoutView->activeRow()));
        else
            layout::removeBackPageSeparators(profile);
        repaint();
    } else if (is(id, "ID_AddTotal")) {
        const sheet::Area selection = layoutSelection();
        // A total belongs to row 5 of a report column, and those start at column 10. Anything else
        // gets a beep.
        if (sheet != kLayoutSheet || selection.firstRow != 5 || selection.firstColumn <= 9) {
            QApplication::beep();
            return true;
        }
        // Raised while the tool's state is set from code and put back on leaving the block;
        // applyFontCombo() does nothing while it is up.
        const QScopedValueRollback<bool> refreshing(FormatToolsRefreshing, true);
        // A wider selection is reduced to its first cell, the one whose total is toggled. The
        // toggle's result becomes the tool's new state.
        m_layoutView->setSelection(sheet::Area{5, selection.firstColumn, 5, selection.firstColumn});
        setTool("ID_AddTotal", {}, {}, layout::toggleColumnTotal(profile, selection.firstColumn));
        repaint();
    } else if (is(id, "ID_Copy")) {
        C_Copy();
    } else if (is(id, "ID_Cut")) {
        C_Cut();
    } else if (is(id, "ID_Paste")) {
        C_Paste();
    } else if (is(id, "ID_Importergraphique")) {
        if (editing)
            InsertPicture();
    } else if (is(id, "ID_Bold") || is(id, "ID_Italic") || is(id, "ID_Underline")) {
        if (!editing)
            return true;
        // The active cell's three faces are read first and only the one belonging to the tool is
        // replaced by its new state. Pressing Bold on an italic cell sends bold and italic both
        // true, with the mode naming bold as the face to apply.
        const sheet::FormatToolState cell =
            sheet::formatToolState(&profile, m_layoutView->activeRow(), m_layoutView->activeColumn());
        layout::FontChoice choice;
        choice.bold = cell.bold;
        choice.italic = cell.italic;
        choice.underline = cell.underline;
        layout::FontApplyMode mode = layout::FontApplyMode::Bold;
        if (is(id, "ID_Bold")) {
            choice.bold = pressed;
        } else if (is(id, "ID_Italic")) {
            mode = layout::FontApplyMode::Italic;
            choice.italic = pressed;
        } else {
            mode = layout::FontApplyMode::Underline;
            choice.underline = pressed;
        }
        ApplyFontAttribute(mode, choice);
    } else if (is(id, "ID_AlignLeft")) {
        ApplyHorizontalAlignment(0);
    } else if (is(id, "ID_Center")) {
        ApplyHorizontalAlignment(1);
    } else if (is(id, "ID_AlignRight")) {
        ApplyHorizontalAlignment(2);
    } else if (is(id, "ID_Fusionneretcentrer")) {
        ApplyHorizontalAlignment(3);
    } else if (is(id, "ID_SpecialField")) {
        InsertFieldIntoColumn();
    } else if (is(id, "ID_Collerunnom")) {
        pasteNameIntoLayout();
    } else if (is(id, "ID_Bordure") || is(id, "ID_Remplissage") || is(id, "ID_Couleurdecaractères")
               || is(id, "ID_Formatcellule")) {
        // With no page in edition the tool is taken as handled and no dialog opens.
        if (!editing)
            return true;
        sheet::FormatCellsDialog dialog(profile, sheet, m_layoutView->selections(), m_layoutView->activeRow(),
                                        m_layoutView->activeColumn(), this);
        // Borders, fill and colour each show a single page of the dialog. The general format tool
        // keeps them all and starts on the number page when the selection is on row 4.
        if (is(id, "ID_Bordure"))
            dialog.showOnly(sheet::FormatPage::Border);
        else if (is(id, "ID_Remplissage"))
            dialog.showOnly(sheet::FormatPage::Pattern);
        else if (is(id, "ID_Couleurdecaractères"))
            dialog.showOnly(sheet::FormatPage::Font);
        else if (layoutSelection().firstRow == 4 && layoutSelection().lastRow == 4)
            dialog.setCurrentPage(sheet::FormatPage::Number);
        // Cancel skips the repaint, so the layout is not marked as modified.
        if (dialog.exec() == QDialog::Accepted)
            repaint();
    } else {
        // Tells the caller that the tool belongs to none of these commands.
        return false;
    }
    return true;
}

// The tools of the column rows follow the selection, and the format tools
// the active cell.
void ReportGen::layoutSelectionChanged()
{
    {
        // The inner block ends this hold on the bar before RefreshFormatTools() is called, which
        // takes one of its own.
        const bar::RedrawHold hold(m_bar);
        const sheet::Area selection = layoutSelection();
        if (layoutSheet() == kLayoutSheet && m_layoutView->isVisible()) {
            // The three tests exclude one another by row: a single cell of row 3 for the field
            // tools, row 4 for the format, a single cell of row 5 for the total. Row 4 may span
            // several columns as long as both ends are past column 9.
            const bool script = layout::singleReportCell(selection, 3);
            const bool format = !script && selection.firstRow == 4 && selection.lastRow == 4
                             && selection.firstColumn > 9 && selection.lastColumn > 9;
            const bool total = !script && !format && layout::singleReportCell(selection, 5);
            setTool("ID_SpecialData", script);
            setTool("ID_SpecialField", script);
            setTool("ID_FormatSpecial", format);
            setTool("ID_AddTotal", total);
            if (total) {
                // The total tool is set here to match the cell. The flags mark this as no click by
                // the user, which would otherwise toggle the total just by moving the selection.
                const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
                const QScopedValueRollback<bool> refreshing(FormatToolsRefreshing, true);
                // The tool shows as pressed when row 5 holds anything but the text for "not
                // totalled", so an empty cell counts as totalled.
                setTool("ID_AddTotal", {}, {},
                        Book(2).text(kLayoutSheet, 5, selection.firstColumn) != msg(layout::kNotTotalled));
            }
        } else {
            // Outside the layout sheet, or with the page hidden, the tools of the column rows are
            // disabled.
            for (const char *id : {"ID_SpecialData", "ID_SpecialField", "ID_FormatSpecial", "ID_AddTotal"})
                setTool(id, false);
        }
    }
    RefreshFormatTools();
}

// Copies the active cell's font, size, faces and alignment to the tools; in a wider selection the
// other cells have no say. Both flags are raised before the first tool is touched and fall back on
// return, so setting the tools does not apply their values to the page.
void ReportGen::RefreshFormatTools()
{
    if (!m_layoutView->workbook())
        return;
    const QScopedValueRollback<bool> refreshing(FormatToolsRefreshing, true);
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    const bar::RedrawHold hold(m_bar);
    const sheet::FormatToolState state =
        sheet::formatToolState(m_layoutView->workbook(), m_layoutView->activeRow(), m_layoutView->activeColumn());
    m_bar.tool(QStringLiteral("ID_Font"))->setText(state.fontName);
    m_bar.tool(QStringLiteral("ID_Size"))->setText(state.sizeText);
    setTool("ID_Bold", {}, {}, state.bold);
    setTool("ID_Italic", {}, {}, state.italic);
    setTool("ID_Underline", {}, {}, state.underline);
    setTool("ID_AlignLeft", {}, {}, state.alignLeft);
    setTool("ID_Center", {}, {}, state.center);
    setTool("ID_AlignRight", {}, {}, state.alignRight);
    setTool("ID_Fusionneretcentrer", {}, {}, state.centerAcross);
}

// choice is 0 to 3 for the left, centre, right and merge tools in that order. The alignment that
// comes back decides which tool stays pressed, so at most one of the four is down, and none when
// it is some other alignment.
void ReportGen::ApplyHorizontalAlignment(int choice)
{
    if (!m_layoutView->isVisible())
        return;
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    const sheet::HorizontalAlignment horizontal =
        layout::applyHorizontalAlignment(Book(2), layoutSheet(), m_layoutView->selection(),
                                         m_layoutView->activeRow(), m_layoutView->activeColumn(), choice);
    {
        const bar::RedrawHold hold(m_bar);
        using sheet::HorizontalAlignment;
        setTool("ID_AlignLeft", {}, {}, horizontal == HorizontalAlignment::Left);
        setTool("ID_Center", {}, {}, horizontal == HorizontalAlignment::Center);
        setTool("ID_AlignRight", {}, {}, horizontal == HorizontalAlignment::Right);
        setTool("ID_Fusionneretcentrer", {}, {}, horizontal == HorizontalAlignment::CenterAcrossSelection);
    }
    LayoutModified = true;
    m_layoutView->refresh();
    m_layoutView->setFocus();
}

// Painting is off while the font is applied, so the change shows in one go. The mode says which
// part of choice counts; the selection goes in as the view gives it.
void ReportGen::ApplyFontAttribute(layout::FontApplyMode mode, const layout::FontChoice &choice)
{
    if (!m_layoutView->isVisible())
        return;
    const sheet::Area selection = m_layoutView->selection();
    m_layoutView->setRepaintEnabled(false);
    const sheet::Area done = layout::applyFontAttribute(Book(2), layoutSheet(), selection, mode, choice);
    (void)done;
    m_layoutView->setRepaintEnabled(true);
    LayoutModified = true;
    m_layoutView->refresh();
    m_layoutView->setFocus();
}

// "ID_Font" and "ID_Size" chosen or typed: the font name or the size, in
// whole points, given to the selection.
void ReportGen::applyFontCombo(const QString &id)
{
    // RefreshFormatTools() writes into these same two boxes; without this test, moving to another
    // cell could apply that cell's font to the selection.
    if (FormatToolsRefreshing || !m_layoutView->isVisible())
        return;
    const QString text = m_bar.tool(id)->text().trimmed();
    layout::FontChoice choice;
    if (is(id, "ID_Font")) {
        // An emptied font box changes nothing.
        if (text.isEmpty())
            return;
        choice.name = text;
        ApplyFontAttribute(layout::FontApplyMode::Name, choice);
    } else {
        bool ok = false;
        // A decimal comma is read as a point, so "11,5" is 11.5 and becomes 12 below. With the
        // usual rounding mode halves go to the even number, so "10,5" becomes 10.
        const double points = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || points < 1 || points > 409) {
            QApplication::beep();
            // Puts the active cell's real size back in place of the refused text.
            RefreshFormatTools();
            return;
        }
        choice.points = int(std::nearbyint(points));
        ApplyFontAttribute(layout::FontApplyMode::Size, choice);
    }
}

// A page in edition uses the private clipboard of the layout commands, the report the view's own
// copy.
void ReportGen::C_Copy()
{
    if (m_layoutView->isVisible()) {
        layout::copyToPrivateClipboard(Book(2), layoutSheet(), m_layoutView->selection());
        LayoutModified = true;
    } else if (m_view->isVisible()) {
        m_view->copy();
    }
}

void ReportGen::C_Cut()
{
    if (m_layoutView->isVisible()) {
        showRefusal(layout::cutToPrivateClipboard(Book(2), layoutSheet(), m_layoutView->selection()));
        LayoutModified = true;
        m_layoutView->refresh();
    } else if (m_view->isVisible()) {
        // The report can be copied from but not cut or pasted into, so here and in C_Paste() it
        // answers with a beep.
        QApplication::beep();
    }
}

void ReportGen::C_Paste()
{
    if (m_layoutView->isVisible()) {
        // Only the first cell of the selection is passed on; how far the paste reaches does not
        // depend on the selection's size.
        const sheet::Area selection = layoutSelection();
        const Refusal refusal =
            layout::pasteFromPrivateClipboard(Book(2), layoutSheet(), selection.firstRow, selection.firstColumn);
        showRefusal(refusal);
        if (!refusal) {
            LayoutModified = true;
            m_layoutView->refresh();
        }
    } else if (m_view->isVisible()) {
        QApplication::beep();
    }
}

void ReportGen::C_Clear()
{
    const Refusal refusal = layout::clearValues(Book(2), layoutSheet(), m_layoutView->selection());
    showRefusal(refusal);
    LayoutModified = true;
    m_layoutView->refresh();
}

// A picture from the clipboard or a file, its corner on the selection's
// first cell; the pagination copies it to the report with its page.
void ReportGen::InsertPicture()
{
    // The hint is shown once and remembered in RemarqueWasShown, a member, so later pictures go
    // straight on.
    if (!RemarqueWasShown) {
        showMessage(msg(kPictureHint), MessageIcon::Information, msg(kPictureHintTitle));
        RemarqueWasShown = true;
    }
    QImage image = QApplication::clipboard()->image();
    if (!image.isNull()) {
        const QString crlf = QStringLiteral("\r\n");
        const MessageAnswer answer =
            showMessage(msg(kClipboardHoldsAPicture) + crlf + msg(kInsertIt) + crlf + crlf + msg(kYesClipboardNoFile),
                        MessageIcon::Question, msg(kPictureQuestionTitle), MessageButtons::YesNoCancel);
        // Any answer but Yes or No, such as Cancel, gives up the whole command.
        if (answer != MessageAnswer::Yes && answer != MessageAnswer::No)
            return;
        // An emptied image leads into the file branch below, the same path as a clipboard without
        // a picture.
        if (answer == MessageAnswer::No)
            image = QImage();
    }
    if (image.isNull()) {
        FileRequest request;
        request.title = msg(kPictureFileTitle);
        request.filter = msg(kPictureFilter);
        const std::optional<QString> chosen = prompts().openFileName(request);
        const QString path = chosen ? chosen->trimmed() : QString();
        // Five characters is the least for a one-letter name with a three-letter extension, as in
        // "a.png". A cancelled prompt gives an empty path and ends here too.
        if (path.size() < 5)
            return;
        // A successful read leaves the picture in image, so from here on both sources are treated
        // alike. Each fault has its message and ends before anything is added to the page.
        switch (sheet::readPictureFile(path, image)) {
        case sheet::PictureFault::None:
            break;
        case sheet::PictureFault::NotAPicture:
            showMessage(msg(kNotAPicture) + QStringLiteral("\r\n\r\n") + msg(kPictureFormats) + QStringLiteral("\r\n")
                            + msg(kSaveInAFormat),
                        MessageIcon::Information, msg(kPictureFormatTitle));
            return;
        case sheet::PictureFault::Unreadable:
            showMessage(msg(kPictureFailed) + QStringLiteral("\r\n") + path, MessageIcon::Critical);
            return;
        }
    }
    const int sheet = layoutSheet();
    const sheet::Area selection = layoutSelection();
    sheet::Workbook &profile = Book(2);
    // The object is anchored to the first cell of the ordered selection, and the number it gets is
    // used to select it in the view, ready to be moved or sized.
    const int id = profile.addObject(
        sheet, sheet::pictureObject(image, profile, sheet, selection.firstRow, selection.firstColumn));
    LayoutModified = true;
    m_layoutView->selectObject(id);
    m_layoutView->refresh();
    m_layoutView->setFocus();
}

} // namespace kz::report
