// The estimate window's zoom and the minute splitter's double click, which
// shows or hides the quotation workbook's working columns.

#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>

namespace kz {

namespace {

constexpr int kFirstWorkingColumn = 10;

} // namespace

void Poste::SetViewScale(int ZoomIn)
{
    if (m_quotationView->isEditing())
        m_quotationView->endEdit();
    // Runs what ending the edit has queued before the scale changes, while keyboard and mouse
    // input stay held back.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A request of 5 becomes 10 and one of 1000 becomes 400.
    m_quotationView->setViewScale(std::clamp(ZoomIn, 10, 400));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    GiveFocusTOActiveControl();
}

void Poste::Frame3_DblClick()
{
    sheet::Workbook &book = m_estimate->quotation();
    const int current = book.currentSheet();
    // This one column, read on the current sheet, decides the direction for both sheets, so sheets
    // that differed end up alike.
    const bool hidden = book.isColumnHidden(current, kFirstWorkingColumn);
    // Only showing the columns asks first; hiding them goes ahead at once.
    if (hidden) {
        MessageRequest request;
        request.text = msg(852);
        request.title = msg(2038);
        request.icon = MessageIcon::Question;
        request.buttons = MessageButtons::YesNo;
        if (prompts().message(request) != MessageAnswer::Yes)
            return;
    }
    // From the tree sheet the partner is the bill; from any other sheet it is the tree.
    for (const int sheetNumber : {current, current == kTreeSheet ? kBillSheet : kTreeSheet}) {
        if (sheetNumber > book.sheetCount())
            continue;
        // A sheet ending at column 7 still gives the range 10 to 10, never a reversed one.
        const int last = std::max(kFirstWorkingColumn, std::min(book.lastColumn(sheetNumber), sheet::kMaxColumns));
        book.setColumnsHidden(sheetNumber, kFirstWorkingColumn, last, !hidden);
    }
    m_quotationView->refresh();
    GiveFocusTOActiveControl();
}

} // namespace kz
