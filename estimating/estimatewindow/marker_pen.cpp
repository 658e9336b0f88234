// The marker pen of the quotation grid (views A and B) and the font tools of
// the bill and the environment workbook. The minute marks its lines itself
// (minute_view.cpp): there a mark is a letter of the line's record, here it
// is a format of the sheet's cells, saved with the workbook.

#include "poste.h"

#include "format_bar.h"
#include "grid_pointers.h"
#include "sheet_format_commands.h"

#include "common/window_helpers.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/bill_cell_commit.h"
#include "estimating/quotation/quotation_highlighter.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace kz {

namespace {

constexpr int kEraser = 7;
constexpr int kLastFixedBillColumn = 25; // special columns of the bill start after it

// The pen's pointer: a nib in the pen's colour (white for the eraser).
QCursor penPointer(int mode)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const quint32 colour = highlighterColourOf(mode);
    painter.setPen(Qt::black);
    painter.setBrush(colour ? QColor::fromRgb(rgbOfStoredColour(colour)) : QColor(Qt::white));
    painter.drawRect(1, 8, 13, 6);
    painter.drawLine(1, 15, 4, 14);
    painter.end();
    return QCursor(picture, 1, 15);
}

// What a font tool asks: which attribute, on or off.
struct FontChange
{
    enum Attribute { None, Bold, Italic, Underline } attribute = None;
    bool on = false;
};

FontChange fontChangeOf(const QString &SetWhat)
{
    const QString what = SetWhat.trimmed().toUpper();
    FontChange change;
    change.on = !what.startsWith(QLatin1String("NO"));
    const QString name = change.on ? what : what.mid(2);
    if (name == QLatin1String("BOLD"))
        change.attribute = FontChange::Bold;
    else if (name == QLatin1String("ITALIC"))
        change.attribute = FontChange::Italic;
    else if (name == QLatin1String("UNDERLINE"))
        change.attribute = FontChange::Underline;
    return change;
}

void applyFontChange(sheet::Workbook &book, int sheetNumber, const sheet::Area &area, const FontChange &change)
{
    book.changeFormat(sheetNumber, area, [change](sheet::CellFormat &format) {
        switch (change.attribute) {
        case FontChange::Bold: format.bold = change.on; break;
        case FontChange::Italic: format.italic = change.on; break;
        case FontChange::Underline: format.underline = change.on; break;
        case FontChange::None: break;
        }
    });
}

} // namespace

void Poste::SetStabilo(int Color)
{
    m_estimate->SetNeedToSave();
    const View view = TheWhereAmI();
    if (view != View::A && view != View::B) {
        QApplication::beep();
        return;
    }
    const int mode = Color >= 1 && Color <= 6 ? Color : kEraser;
    {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        const int row = m_quotationView->activeRow(), column = m_quotationView->activeColumn();
        m_quotationView->setSelection({row, column, row, column});
    }
    m_quotationView->setMousePointer(penPointer(mode));
    HighlighterColour = qint16(mode);
    sheet::Workbook &book = m_estimate->quotation();
    book.setSheetProtected(book.currentSheet(), false);
    // While the pen is armed a drag selects the rows to mark; nothing is typed.
    sheet::SheetInteraction interaction = m_quotationView->interaction();
    interaction.inCellEditing = false;
    m_quotationView->setInteraction(interaction);
}

void Poste::penReleased()
{
    m_quotationView->setMousePointer(gridPointer(SheetCursor::DefaultIcon));
    m_stabiloTimer.start();
}

void Poste::StabiloTimer_Timer()
{
    m_stabiloTimer.stop();
    const int mode = HighlighterColour;
    if (mode <= 0)
        return;
    const sheet::Area selection = m_quotationView->selection();
    {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        m_quotationView->setRepaintEnabled(false);
        applyQuotationHighlighter(*m_estimate, selection.firstRow, selection.lastRow, mode);
        if (highlighterColourOf(mode) != 0)
            m_estimate->subsystemState<QuotationHighlights>().present = true;
        m_quotationView->setRepaintEnabled(true);
    }
    EndHighlighterMode();
    {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        m_quotationView->setActiveCell(selection.firstRow, selection.firstColumn);
    }
    ResetTreePosition(*m_estimate, false, false);
    m_quotationView->refresh();
    m_quotationView->setFocus();
}

void Poste::TheToolFormat(const QString &SetWhat)
{
    if (bar::CommandBar *bar = mainCommandBar()) {
        if (const bar::Tool *erase = bar->tool(QStringLiteral("ID_Effacer")); erase && !erase->isEnabled())
            return;
    }
    const FontChange change = fontChangeOf(SetWhat);
    const View view = TheWhereAmI();
    if (change.attribute == FontChange::None || (view != View::B && view != View::E))
        return;
    CommandBarReady = 0;
    m_estimate->SetNeedToSave();
    m_estimate->window().NeedEnvirRefresh = -1;
    {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        if (view == View::E) {
            sheet::Workbook &environment = m_estimate->workbook(1);
            applyFontChange(environment, environment.currentSheet(), m_environmentView->selection(), change);
            documentState().RecordEnvironSheet = -1;
            m_environmentView->refresh();
        } else {
            const sheet::Area selection = m_quotationView->selection();
            const int freeArea = InFreeArea(*m_estimate, selection.firstRow, selection.lastRow,
                                            m_quotationView->activeColumn());
            if (freeArea == 2) {
                ShowFreeAreaWarning();
            } else if (freeArea == 1 || m_quotationView->activeColumn() > kLastFixedBillColumn) {
                applyFontChange(m_estimate->quotation(), kBillSheet, selection, change);
            } else if (m_quotationView->sheet() == kBillSheet) {
                // The descriptions of the task rows, recorded into their tasks
                // so that a rebuild of the bill gives them back.
                sheet::CellFormat font;
                font.bold = font.italic = font.underline = change.on;
                const FontPart part = change.attribute == FontChange::Bold     ? FontPart::Bold
                                      : change.attribute == FontChange::Italic ? FontPart::Italic
                                                                               : FontPart::Underline;
                AssignFontsToSelection(*m_estimate, selection, font, part);
            }
            m_quotationView->refresh();
            RefreshFormatTools(*m_estimate, m_quotationView->activeRow(), m_quotationView->activeColumn());
        }
    }
    CommandBarReady = -1;
}

} // namespace kz
