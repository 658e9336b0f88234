// The column dialogs of the report window: the set-up of the detail-line
// columns and the formula editor of their calculated columns.
#include "report_gen.h"
#include "column_attributes_dialog.h"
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

constexpr int kValueNameInfix = 4713;
constexpr int kNameNotPasted = 6920;
constexpr int kFirstReportColumn = 10;
using layout::kLayoutSheet;

QRgb rgbOf(qint32 stored)
{
    const quint32 c = quint32(stored);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The detail lines' columns as the report lays them out, under their
// titles, with the environment's values named for the formulas.
FormulaGrid layFormulaGrid(sheet::Workbook &book, const ColumnDefinitions &layout, const ReportHandOff &handOff,
                           int editedField)
{
    book.clear();
    sheet::FontSpec font;
    if (!layout.MinuteFontNameWork.trimmed().isEmpty())
        font.name = layout.MinuteFontNameWork.trimmed();
    if (layout.MinuteFontSizeWork > 0)
        font.size = layout.MinuteFontSizeWork * 20;
    book.setDefaultFont(font);
    const auto fill = [&book](int column, qint32 colour, int twips, const QString &format) {
        sheet::CellFormat f;
        f.pattern = 1;
        f.patternForeground = f.patternBackground = rgbOf(colour);
        if (!format.isEmpty())
            f.numberFormat = format;
        book.setFormat(1, sheet::Area{1, column, 2, column}, f);
        book.setColumnWidth(1, column, column, sheet::columnWidthFromTwips(twips));
    };
    FormulaGrid grid;
    int column = 4;
    for (const int element : layout.shownOrder()) {
        if (element >= 0) {
            const HandOffColumn &d = layout.columns[size_t(element)];
            const QString title = element >= 36 || element == 21 ? d.ShownFieldName
                                  : element == 35              ? QStringLiteral("(!)")
                                                               : MinuteFieldCatalogue[size_t(element)].Caption;
            book.setColumnHeading(1, column, title + QLatin1Char('\n'));
            fill(column, d.BackColor, d.Width, d.NumberFormat);
            if (element == editedField)
                grid.editColumn = column;
            ++column;
            continue;
        }
        const HandOffSummarySlot &slot = layout.summarySlots[size_t(-1 - element)];
        const bool hours = slot.values[0] > 100;
        const QString name = hours ? handOff.HoursRateName[size_t(std::min(99, slot.values[0] - 100))].trimmed()
                                   : handOff.SupplyKindName[size_t(std::clamp(int(slot.values[0]), 0, 99))].trimmed();
        for (int sub = 0; sub < (hours ? 3 : 4); ++sub, ++column) {
            book.setColumnHeading(1, column, name + QLatin1Char('\n'));
            fill(column, slot.colours[size_t(sub)], slot.widths[size_t(sub)], slot.formats[size_t(sub)]);
        }
    }
    book.setColumnsHidden(1, 1, 3, true);
    grid.lastColumn = std::max(4, column - 1);
    DefineValueNames(book, handOff.EnvVarValues, msg(kValueNameInfix), true);
    return grid;
}

} // namespace

void ReportGen::setUpDetailColumns()
{
    const auto editFormula = [this](const ColumnDefinitions &layout, int field) {
        const FormulaGridBuilder build = [&](sheet::Workbook &book) {
            return layFormulaGrid(book, layout, m_handOff, field);
        };
        return EditColumnFormulaInGrid(build, layout.columns[size_t(field)].ColumnFormula, this);
    };
    bool canceled = false;
    {
        ColumnAttributesDialog dialog(m_minutes, m_handOff, Book(4), editFormula, this);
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
    const sheet::Area selection = layoutSelection();
    if (!m_layoutView->isVisible() || layoutSheet() != kLayoutSheet || selection.firstRow != 3
        || selection.firstColumn < kFirstReportColumn) {
        QApplication::beep();
        return;
    }
    const int column = selection.firstColumn;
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
    if (name.isEmpty()
        || profile.setFormula(sheet, m_layoutView->activeRow(), m_layoutView->activeColumn(), name)
               != sheet::SheetError::None)
        showMessage(msg(kNameNotPasted), MessageIcon::Exclamation, QString());
    LayoutModified = true;
    m_layoutView->refresh();
    m_layoutView->setFocus();
}

} // namespace kz::report
