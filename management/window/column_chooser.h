#pragma once
// The column chooser: which of the 105 possible columns the quotation grid
// shows, in which order, and each shown column's caption, format,
// alignment, wrapping, hiding, total, formula or list of values, estimate
// variable, visibility in the record dialogs and background colour. It works
// on a copy of the column set; the register's ColNames is written only when
// the user validates.

#include "management/core/column_set.h"

#include "platform/db/database.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kz::mgt {

class ShownColumnsList;

class ColumnChooser : public QDialog
{
    Q_OBJECT
public:
    ColumnChooser(const ColumnSet &columns, db::Workspace &workspace, db::Database &database, QWidget *parent = nullptr);

    // True once the user validated: `columns()` is the register's new set, written in ColNames.
    bool validated() const { return m_validated; }
    const ColumnSet &columns() const { return m_work; }

    // The entry of the selected shown column (0: none).
    int selectedEntry() const;
    void selectEntry(int entry);
    // A drop of the selected shown column on place `target` (1 = first).
    void dropSelectedOn(int target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLists(int selected);
    void showSelected();
    void addColumn();
    void removeColumn();
    void defaultView();
    void showFrames();
    void editCaption();
    void editFormula();
    void chooseColour();
    void valid();
    template <class Change> void change(Change &&change);

    ColumnSet m_work;
    db::Workspace &m_workspace;
    db::Database &m_database;
    bool m_loading = true;
    bool m_validated = false;
    QTreeWidget *m_available = nullptr;
    ShownColumnsList *m_shown = nullptr;
    QLineEdit *m_format = nullptr, *m_caption = nullptr, *m_formula = nullptr, *m_variable = nullptr;
    QComboBox *m_alignment = nullptr, *m_total = nullptr;
    QCheckBox *m_wrap = nullptr, *m_hidden = nullptr, *m_underKZ = nullptr, *m_underMGT = nullptr;
    QPushButton *m_colour = nullptr, *m_add = nullptr, *m_remove = nullptr;
    QWidget *m_frame = nullptr;
};

} // namespace kz::mgt
