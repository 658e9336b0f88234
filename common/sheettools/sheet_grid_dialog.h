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
}

// SheetGrid: the number of rows and columns of the sheet shown in `view`
// and whether its grid lines show.
class SheetGridDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SheetGridDialog(sheet::SheetView &view, QWidget *parent = nullptr);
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
