#pragma once
// FreezeArea ("ID_FrozenArea"): up to three cell areas of the environment
// workbook, each on the build-up sheet or a list sheet and optionally
// locked. The estimate keeps them as options; turning it into a
// work-tracking statement freezes their formulas into values.

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// One frozen area as the estimate keeps it.
struct FrozenArea
{
    int sheet = 1;     // 1, or 20 to 37
    QString reference; // upper case, at most 20 characters; empty: no area
    bool locked = false;
};
std::array<FrozenArea, 3> frozenAreas(const EstimateContext &estimate);
void setFrozenAreas(EstimateContext &estimate, const std::array<FrozenArea, 3> &areas);

class FreezeAreaDialog : public QDialog
{
    Q_OBJECT
public:
    FreezeAreaDialog(EstimateContext &estimate, QWidget *parent = nullptr);
    // OK: every area that names a range must exist on its sheet (warning
    // 2445 and the dialog stays otherwise); then the three are kept.
    void accept() override;

private:
    // The sheet of list entry `entry`, and back.
    static int sheetOfEntry(int entry);
    static int entryOfSheet(int sheet);

    EstimateContext &m_estimate;
    std::array<QComboBox *, 3> m_sheets{};
    std::array<QLineEdit *, 3> m_references{};
    std::array<QCheckBox *, 3> m_locks{};
};

// FreezeSharedAreas: on the environment workbook, the formulas of the three
// areas become their values and the locked areas' cells are locked, their
// sheets protected. An area that cannot be frozen is told (message 7500)
// and the next one is tried.
void FreezeSharedAreas(EstimateContext &estimate);

void registerFreezeAreaCommand();

} // namespace kz
