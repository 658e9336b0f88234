#pragma once
// The calculation page of an IntelliGroup in the group browser: the sheet
// lent to the shared sheet tools of the browser's band "Editing" and the
// events of its grid.

#include "common/sheettools/sheet_tools.h"
#include "platform/sheetview/sheet_view_listener.h"

namespace kz {

class ListGroupMatrix;

class CalculationPageHost : public SheetToolHost, public sheet::SheetViewListener
{
public:
    explicit CalculationPageHost(ListGroupMatrix &browser) : m_browser(browser) {}

    // SheetToolHost: the sheet changes in edit mode only; the lines page's
    // title rows are the group's own.
    sheet::SheetView &sheetView() override;
    QWidget *toolParent() override;
    bool sheetEditable() const override;
    bool cellLocked(int sheet, int row, int column) const override;
    void beginStep(const QString &label) override;
    void sheetChanged() override;
    sheet::PrintOptions printOptions() const override;
    SheetPasteRules pasteRules(int sheet) const override;

    // SheetViewListener: a typed cell is a step of its own; the format tools
    // follow the active cell.
    void startEdit(QString &text, bool &cancel) override;
    void endEdit(QString &text, bool &cancel) override;
    void selectionChanged() override;
    void keyUp(int &keyCode, int shift) override;

private:
    ListGroupMatrix &m_browser;
};

} // namespace kz
