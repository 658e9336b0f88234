#pragma once
// LoadParam: the dialog of the parameter load. The user picks the source
// estimate (opening the file box's list, or a key in it, shows the file
// chooser), ticks the groups of parameters and presses the load button;
// parameter_load.h does the work. A refused file or a failed preparation
// leaves the dialog open for another choice; a finished load closes it.

#include "parameter_load.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QPushButton;

namespace kz {

class CsvFileBox;

class LoadParam : public QDialog
{
    Q_OBJECT
public:
    explicit LoadParam(EstimateContext &estimate, QWidget *parent = nullptr);
    ~LoadParam() override;

    // The file the load reads (the private copy of the chosen file).
    QString chosenSourcePath() const;
    const LoadOutcome &outcome() const { return m_outcome; }

    void ChooseSourceEstimate();
    void LoadDataEffective();

private:
    void EnableLoadControls(bool enabled);

    EstimateContext &m_estimate;
    std::unique_ptr<SourceCopy> m_source;
    std::array<QCheckBox *, LoadGroup::Count> m_boxes{};
    CsvFileBox *m_file = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_quantityWarningShown = false;
    LoadOutcome m_outcome;
};

} // namespace kz
