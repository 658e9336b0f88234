// The script of a special data column, edited from its cell in row 3 of the
// layout: the kind code in row 2 and the script in row 3 of that column.
#include "report_gen.h"

#include "common/ui/script_in_header.h"
#include "platform/sheetview/sheet_view.h"

namespace kz::report {

namespace {
constexpr int kLayout = 1, kCodeRow = 2, kScriptRow = 3;
}

void ReportGen::EditColumnScript()
{
    const sheet::Area selection = layoutSelection();
    if (layoutSheet() != kLayout || !m_layoutView->isVisible())
        return;
    const int column = selection.firstColumn;
    m_layoutView->setSelection({kScriptRow, column, kScriptRow, column});
    ScriptNames names;
    names.supplyKinds = m_handOff.SupplyKindName;
    names.hoursRates = m_handOff.HoursRateName;
    names.currencies = m_handOff.CurrencyCode;
    ScriptInHeader dialog(names, Book(2).text(kLayout, kCodeRow, column), Book(2).text(kLayout, kScriptRow, column),
                          m_type.spreadsheetType(), this);
    dialog.exec();
    if (!dialog.answered())
        return;
    Book(2).setText(kLayout, kCodeRow, column, dialog.code());
    Book(2).setText(kLayout, kScriptRow, column, dialog.script());
    LayoutModified = true;
}

} // namespace kz::report
