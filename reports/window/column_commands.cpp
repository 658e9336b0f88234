// The column dialogs of the report window: the set-up of the detail-line
// columns and their formulas.
#include "report_gen.h"
#include "column_attributes_dialog.h"

#include "platform/sheetview/sheet_view.h"

namespace kz::report {

void ReportGen::setUpDetailColumns()
{
    bool canceled = false;
    {
        ColumnAttributesDialog dialog(m_minutes, m_handOff, Book(4), {}, this);
        dialog.exec();
        canceled = dialog.canceled();
    }
    if (canceled) {
        m_view->setFocus();
        return;
    }
    // Closed by OK or by its close box: the report laid out again.
    TheReportGenIsLoaded = false;
    Timer5.stop();
    RemoveAllPageBreaks();
}

} // namespace kz::report
