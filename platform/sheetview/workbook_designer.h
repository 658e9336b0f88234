#pragma once
// The workbook designer: the sheets of a workbook (insert, delete, rename),
// its defined names, and its settings (calculation and default font). Sheet
// changes act at once, as in the grid's own editor; the settings page is
// written when the designer is accepted.

#include "platform/sheet/workbook.h"

#include <QDialog>
#include <memory>

namespace kz::sheet {

struct WorkbookSettings
{
    bool autoRecalc = true;
    bool iteration = false;
    int maxIterations = 100;
    double maxChange = 0.001;
    FontSpec defaultFont;
    bool operator==(const WorkbookSettings &) const = default;
};

WorkbookSettings readWorkbookSettings(const Workbook &workbook);
void applyWorkbookSettings(Workbook &workbook, const WorkbookSettings &settings);

class WorkbookDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit WorkbookDesigner(Workbook &workbook, QWidget *parent = nullptr);
    ~WorkbookDesigner() override;

    // Sheets: a new empty sheet after `sheet`; false when refused.
    bool insertSheetAfter(int sheet);
    bool deleteSheet(int sheet);                 // never the last one
    bool renameSheet(int sheet, const QString &name);

    WorkbookSettings settings() const;
    void setSettings(const WorkbookSettings &settings);
    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
