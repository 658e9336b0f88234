#pragma once
// The fill of the active sheet from an estimate, as the user runs it from the
// command bar: the estimate chosen (an archive is read from a private copy),
// refused while its selling prices are out of date, what to write asked
// (RefreshWhat), the rows written while a small window (Update) shows the
// task being written.

#include "conversion/core/sheet_fill.h"

#include <QDialog>

class QCheckBox;
class QLabel;

namespace kz::conversion {

class SheetWindow;

class RefreshWhat : public QDialog
{
    Q_OBJECT
public:
    RefreshWhat(const FillChoices &initial, QWidget *parent = nullptr);
    FillChoices choices() const;

private:
    QCheckBox *m_boxes[6];
};

class UpdateProgress : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateProgress(QWidget *parent = nullptr);
    // The six values beside their captions: label, key, unit and total
    // prices, quantity, unit.
    void show6(const QStringList &values);

private:
    QLabel *m_values[6];
};

// The fill command on the sheet window; false when nothing was written.
// The estimate's stored workbook is read into `bidon`, the frame's hidden workbook.
bool FillSheetFromEstimate(SheetWindow &window, FillChoices &choices, sheet::Workbook &bidon, QWidget *parent);

} // namespace kz::conversion
