#pragma once
// The properties of a check box or a drop-down list drawn on a sheet: its
// caption, the entries of the list (one a line) and the linked cell that
// receives its state ("C8", "'Calcul'!$C$8"; empty: none).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kz::sheet {

class Workbook;

class ObjectPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    // The object `id` of `sheet`; OK writes it back, and its state into the
    // linked cell.
    ObjectPropertiesDialog(Workbook &workbook, int sheet, int id, QWidget *parent = nullptr);

    QLineEdit &caption() { return *m_caption; }
    QPlainTextEdit &entries() { return *m_entries; }
    QLineEdit &linkedCell() { return *m_linked; }
    // False, the dialog kept open with its reason, for a linked cell that
    // names no cell of the workbook.
    bool apply();
    void accept() override;

private:
    Workbook &m_workbook;
    int m_sheet;
    int m_id;
    QLineEdit *m_caption = nullptr;
    QPlainTextEdit *m_entries = nullptr;
    QLineEdit *m_linked = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace kz::sheet
