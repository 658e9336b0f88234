#pragma once
// The size and grid lines of a sheet (SheetGrid), shared by every sheet
// window, and the iterations of a workbook's circular formulas (Iterate).

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kz {

namespace sheet {
class SheetView;
class Workbook;
}

// The size a window keeps for showing its first sheet outside edit mode, in
// that sheet's cells IV1 (rows, 1 to 65535) and IV2 (columns, 1 to 255); 0
// where the cell holds no such number.
struct KeptShownSize
{
    int rows = 0, columns = 0;
};
KeptShownSize keptShownSize(const sheet::Workbook &book);
// The first sheet's extent made the kept size, where there is one.
void applyKeptShownSize(sheet::Workbook &book);

// SheetGrid: the number of rows and columns of the sheet shown in `view`
// and whether its grid lines show.
class SheetGridDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SheetGridDialog(sheet::SheetView &view, QWidget *parent = nullptr);
    // The dialog shows and writes the size kept in IV1 and IV2 of the first
    // sheet (see KeptShownSize) instead of the sheet's extent; no grid lines.
    void keepShownSize();
    void setSize(const QString &rows, int columns, bool gridLines);
    // OK: the sheet's size and grid lines; false (message 5015, the dialog
    // stays) for a row count outside 1 to 65536.
    bool apply();
    void accept() override;

private:
    sheet::SheetView &m_view;
    QLineEdit *m_rows = nullptr;
    QComboBox *m_columns = nullptr;
    QCheckBox *m_grid = nullptr;
    bool m_keepShownSize = false;
};

// Iterate: the maximum number of iterations and the maximum change of the
// environment workbook's circular formulas.
class IterateDialog : public QDialog
{
    Q_OBJECT
public:
    IterateDialog(int iterations, double change, QWidget *parent = nullptr);
    void setValues(const QString &iterations, const QString &change);
    int iterations() const { return m_iterations; }
    double change() const { return m_change; }
    void accept() override;

private:
    QLineEdit *m_count = nullptr, *m_limit = nullptr;
    int m_iterations = 0;
    double m_change = 0;
};

} // namespace kz
