#pragma once
// The events of the profile workbook's view while a page of the layout is
// edited: typing only where the layout allows it, a formula typed for a
// report column kept as text, the double click and the Delete key on the
// column rows, and the format tools following the active cell.

#include "platform/sheetview/sheet_view_listener.h"

namespace kz::report {

class ReportGen;

class LayoutSheetEvents : public sheet::SheetViewListener
{
public:
    explicit LayoutSheetEvents(ReportGen &window) : m_window(window) {}

    void startEdit(QString &text, bool &cancel) override;
    void endEdit(QString &text, bool &cancel) override;
    void selectionChanged() override;
    void click(int row, int column) override;
    void gotFocus() override;
    void doubleClick(int row, int column, bool &edit) override;
    void keyDown(int &keyCode, int shift) override;
    void modified() override;

private:
    ReportGen &m_window;
};

} // namespace kz::report
