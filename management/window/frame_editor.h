#pragma once
// The frame editor of the column chooser, in one of two modes:
// - frames: a preview of the chooser's column layout, saved to a management
//   frame (".mpf") or replaced by one read from such a file, then handed back;
// - formula: the formula of one column typed into its red cell of the same
//   preview, or a list of values typed as a plain text.

#include "management/core/column_set.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace kz::sheet {
class SheetView;
class Workbook;
}

namespace kz::mgt {

class FrameEditor : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Frames, Formula };
    // Formula mode edits the column at grid place `place` (1 = "A").
    FrameEditor(const ColumnSet &columns, Mode mode, int place, QWidget *parent = nullptr);
    ~FrameEditor() override;

    // Frames: the layout handed back. Formula: the column's new formula or list.
    bool accepted() const { return m_accepted; }
    const ColumnSet &columns() const { return m_work; }
    QString formulaOrList() const { return m_formula; }
    // What the chooser shows of it (the formula without its "=").
    QString shownText() const { return m_shown; }

    sheet::SheetView &preview() const { return *m_view; }

private:
    void setUp();
    void buildTheCols();
    void writeFrame();
    void readFrame();
    void giveBack();
    void acceptFormula();
    void switchEditor();
    int editedEntry() const;

    Mode m_mode;
    int m_place;
    ColumnSet m_work;
    std::unique_ptr<sheet::Workbook> m_book;
    sheet::SheetView *m_view = nullptr;
    QLineEdit *m_list = nullptr;
    QPushButton *m_switch = nullptr, *m_formulaOk = nullptr;
    bool m_accepted = false;
    QString m_formula, m_shown;
};

} // namespace kz::mgt
