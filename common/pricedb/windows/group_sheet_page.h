#pragma once
// The calculation page of an IntelliGroup in the group browser: the sheet
// lent to the shared sheet tools of the browser's band "Editing" and the
// events of its grid.

#include "common/sheettools/sheet_tools.h"
#include "platform/sheetview/sheet_view_listener.h"

namespace kz {

class ListGroupMatrix;

// The block Y1:AA3 of the calculation sheet shown in `view` where the user
// gives the unit, the quantity and the designation the inserted group shows
// instead of its own: framed, labelled in column Z, the yellow cells AA1:AA3
// his; AA1 selected and the user told.
void PrepareShownUnitQuantity(sheet::SheetView &view);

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
    SheetNamingRules namingRules() const override;
    bool keepsShownSize() const override { return true; }
    // The character colour palette stays open beside the browser.
    bool paletteApplies() const override { return true; }
    std::function<void()> afterColour() override;

    // SheetViewListener: a typed cell is a step of its own; the format tools
    // follow the active cell.
    void startEdit(QString &text, bool &cancel) override;
    void endEdit(QString &text, bool &cancel) override;
    void selectionChanged() override;
    void keyUp(int &keyCode, int shift) override;
    // A check box ticked or an entry chosen in a list changes the sheet.
    void objectValueChanged(int id) override;

private:
    ListGroupMatrix &m_browser;
};

} // namespace kz
