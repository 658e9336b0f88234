#pragma once
// The floating panel of view E over the hours, supply-kind and currency
// sheets ("SSPanel6"): its buttons choose which kind rows and which columns
// the sheet shows (environment_display_modes.h). It sits at the grid's
// lower right corner and is shown only while one of those sheets is.

#include <QFrame>

#include <array>

class QPushButton;

namespace kz {

class EstimateContext;
namespace sheet {
class SheetView;
}

class EnvironmentDisplayPanel : public QFrame
{
    Q_OBJECT
public:
    EnvironmentDisplayPanel(EstimateContext &estimate, sheet::SheetView &view, QWidget *parent);

    // Shown over a sheet that has display modes in view E, hidden otherwise.
    void follow();
    // CommandX_Click(index), 0 to 4, on the current sheet.
    void choose(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    EstimateContext &m_estimate;
    sheet::SheetView &m_view;
    std::array<QPushButton *, 5> m_buttons{};
};

// EnvironSelectionChanged: after the selection or the cells of the
// environment grid changed, the hint under it ("Label5") tells what the
// active cell holds when the user fills it in, or that he cannot, and the
// floating panel follows the sheet shown.
void EnvironSelectionChanged(EstimateContext &estimate, sheet::SheetView &view);

// The print area and page set-up tools belong to the sheets the user lays
// out: off on the rate, kind, supplier and currency sheets, and on a sheet
// the environment's lock keeps.
void FollowEnvironmentPrintTools(int sheetNumber);

// The totals of the rate, kind, supplier and currency sheets show whole:
// their columns are widened to them (hours and kinds row 104, the kinds'
// B106 and B108, the suppliers' row 255, the currencies' A104:E104; in mode
// 2 the kinds' columns A to G only).
void FitEnvironmentTotals(EstimateContext &estimate);

} // namespace kz
