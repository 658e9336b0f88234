#pragma once
// The two code table dialogs, UnitsForm (code -> unit) and OffPricesForm
// (code -> discount): 99 rows of a code and a value, and the zone of the
// record where the code is read. The table comes from the converter through
// the code-table hand-off file and goes back into it, with the values in the
// local notation, only when the user confirms.
//
// Typing goes to the end of the current cell's text (the grid edits nothing
// of its own); a discount takes digits and one decimal separator.

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace kz::maint {

enum class CodeTableKind { Units, Discounts };

class CodeTableDialog : public QDialog
{
    Q_OBJECT
public:
    CodeTableDialog(CodeTableKind kind, const QString &handOffPath, QWidget *parent = nullptr);

    QTableWidget &grid() { return *m_grid; }
    QLineEdit &zoneStart() { return *m_zone[0]; }
    QLineEdit &zoneEnd() { return *m_zone[1]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed(int column, const QString &text, int key);
    void confirm();

    CodeTableKind m_kind;
    QString m_path;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_zone[2] = {};
};

} // namespace kz::maint
