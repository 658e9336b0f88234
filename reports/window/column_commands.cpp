// The column dialogs of the report window: the set-up of the detail-line
// columns and the formula editor of their calculated columns.
#include "report_gen.h"
#include "column_attributes_dialog.h"
#include "column_preview.h"
#include "insert_field_dialog.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/sheettools/column_formula_editor.h"
#include "common/sheettools/paste_name_dialog.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

#include <algorithm>

namespace kz::report {

namespace {

// Runs the report window's column dialogs modally and carries their results into the report. The
// column set-up edits the report's definitions and, unless cancelled, has the page breaks removed
// so that the report can be laid out again. The other two methods write into the layout workbook,
// Book(2), then mark the layout as modified, refresh its view and return the focus to it.
constexpr int kNameNotPasted = 6920;
constexpr int kFirstReportColumn = 10;
using layout::kLayoutSheet;

} // namespace

void ReportGen::setUpDetailColumns()
{
    const auto editFormula = [this](const ColumnDefinitions &layout, int field) {
        // Builds from the layout the dialog passes in, not from m_minutes, so edits not yet
        // confirmed count. It holds layout and field by reference and must not outlive this call.
        const FormulaGridBuilder build = [&](sheet::Workbook &book) {
            return layFormulaGrid(book, layout, m_handOff, field);
        };
        return EditColumnFormulaInGrid(build, layout.columns[size_t(field)].ColumnFormula, this);
    };
    bool canceled = false;
    {
        ColumnAttributesDialog dialog(m_minutes, m_handOff, Book(4), editFormula, this);
        // The result of exec() is not used, because a close box also ends a QDialog as rejected;
        // only canceled() tells the cancel button apart.
        dialog.exec();
        canceled = dialog.canceled();
    }
    if (canceled) {
        m_view->setFocus();
        return;
    }
    // Closed by OK or by its close box: the report laid out again.
    TheReportGenIsLoaded = false;
    Timer5.stop();
    RemoveAllPageBreaks();
}

void ReportGen::InsertFieldIntoColumn()
{
    // Only a selection starting in row 3, at column 10 or further right, is accepted; one starting
    // in column 9 just beeps.
    const sheet::Area selection = layoutSelection();
    if (!m_layoutView->isVisible() || layoutSheet() != kLayoutSheet || selection.firstRow != 3
        || selection.firstColumn < kFirstReportColumn) {
        QApplication::beep();
        return;
    }
    const int column = selection.firstColumn;
    // A wider selection shrinks to its first cell, and stays so even if the dialog is cancelled.
    m_layoutView->setSelection(sheet::Area{3, column, 3, column});
    sheet::Workbook &profile = Book(2);
    QString token, name;
    {
        InsertFieldDialog dialog(m_minutes, profile.text(kLayoutSheet, 2, column), this);
        if (dialog.exec() != QDialog::Accepted) {
            m_layoutView->setFocus();
            return;
        }
        token = dialog.token();
        name = dialog.fieldName();
    }
    // Row 2 holds the token and row 3 the name shown for it. Both are written together, as the
    // next call hands the row 2 text back to the dialog.
    profile.setText(kLayoutSheet, 2, column, token);
    profile.setText(kLayoutSheet, 3, column, name);
    LayoutModified = true;
    m_layoutView->refresh();
    m_layoutView->setFocus();
}

void ReportGen::pasteNameIntoLayout()
{
    if (!m_layoutView->isVisible())
        return;
    sheet::Workbook &profile = Book(2);
    QString name;
    {
        PasteNameDialog dialog(profile, this);
        dialog.setObjectName(QStringLiteral("PasteNameGen"));
        const bool chosen = dialog.exec() == QDialog::Accepted;
        name = dialog.chosenName();
        if (!chosen) {
            m_layoutView->setFocus();
            return;
        }
    }
    profile.setAutoRecalc(true);
    const int sheet = layoutSheet();
    // An empty name skips setFormula() and gives the same message as a formula the workbook
    // refuses.
    if (name.isEmpty()
        || profile.setFormula(sheet, m_layoutView->activeRow(), m_layoutView->activeColumn(), name)
               != sheet::SheetError::None)
        showMessage(msg(kNameNotPasted), MessageIcon::Exclamation, QString());
    LayoutModified = true;
    m_layoutView->refresh();
    m_layoutView->setFocus();
}

} // namespace kz::report
