#include "column_formula_editor.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kz {

namespace {

// The formula of one calculated column typed in its cell (row 2) of the
// layout's grid, under the grid's own column letters, so that its references
// name the columns the lines will have. Every other cell is locked on a
// protected sheet.
class FormulaEditor : public QDialog, private sheet::SheetViewListener
{
public:
    FormulaEditor(FormulaGridBuilder build, const QString &formula, QWidget *parent)
        : QDialog(parent), m_build(std::move(build)), m_formula(formula.trimmed())
    {
        setObjectName(QStringLiteral("FormulaEditor"));
        setWindowTitle(msg(2290));
        auto *box = new QVBoxLayout(this);
        m_view = new sheet::SheetView;
        m_view->setObjectName(QStringLiteral("formulaGrid"));
        m_view->setWorkbook(&m_book);
        m_view->setListener(this);
        box->addWidget(m_view);
        auto *markers = new QHBoxLayout;
        m_markerLabel = new QLabel(msg(6207));
        markers->addWidget(m_markerLabel);
        m_markers = new QButtonGroup(this);
        const int captions[] = {5881, 6043, 5861};
        const char *names[] = {"noMarker", "sumMarker", "totalMarker"};
        for (int k = 0; k < 3; ++k) {
            auto *option = new QRadioButton(msg(captions[k]));
            option->setObjectName(QString::fromLatin1(names[k]));
            m_markers->addButton(option, k);
            markers->addWidget(option);
        }
        markers->addStretch();
        box->addLayout(markers);
        auto *buttons = new QHBoxLayout;
        auto *help = new QPushButton(msg(289));
        help->setObjectName(QStringLiteral("help"));
        m_ok = new QPushButton(msg(340));
        m_ok->setObjectName(QStringLiteral("ok"));
        auto *cancel = new QPushButton(msg(143));
        cancel->setObjectName(QStringLiteral("cancel"));
        buttons->addWidget(help);
        buttons->addStretch();
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        box->addLayout(buttons);
        connect(help, &QPushButton::clicked, this, [this] {
            showMessage(msg(2424), MessageIcon::Information, msg(2290));
            m_view->setFocus();
        });
        connect(m_ok, &QPushButton::clicked, this, &FormulaEditor::confirm);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        setEditing(true);
        resize(1000, 300);
        // The grid is built once the window shows, as the user waits for it.
        QTimer::singleShot(0, this, &FormulaEditor::build);
    }

    // The formula with its marker, once confirmed.
    QString result() const { return m_result; }

private:
    static constexpr int kEditRow = 2;

    void setEditing(bool editing)
    {
        m_editing = editing;
        m_ok->setEnabled(!editing);
        m_markerLabel->setEnabled(!editing);
        for (QAbstractButton *option : m_markers->buttons())
            option->setEnabled(!editing);
    }

    void build()
    {
        const FormulaGrid grid = m_build(m_book);
        m_editColumn = grid.editColumn;
        const int lastColumn = std::max(4, grid.lastColumn);
        m_book.setMaxColumn(1, lastColumn);
        m_book.setMaxRow(1, kEditRow);
        for (int column = 1; column <= lastColumn; ++column)
            m_book.setText(1, 1, column, sheet::columnName(column));
        m_book.changeFormat(1, {1, 1, 1, lastColumn}, [](sheet::CellFormat &f) {
            f.top.style = f.left.style = f.right.style = 1;
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 240;
            f.bold = true;
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.pattern = 0;
            f.locked = true;
        });
        m_book.changeFormat(1, {kEditRow, 1, kEditRow, lastColumn}, [](sheet::CellFormat &f) {
            f.top.style = f.left.style = f.right.style = 1;
            f.locked = true;
        });
        m_book.setRowHeight(1, 1, 1, 450);
        m_book.setRowHeight(1, kEditRow, kEditRow, 900);
        if (m_editColumn == 0) {
            // The layout does not show the column: it is edited in the first one.
            showMessage(QStringLiteral("Cette colonne n'est pas affichée : sa formule est saisie dans la colonne D."),
                        MessageIcon::Critical, msg(2290));
            m_editColumn = 4;
        }
        m_book.changeFormat(1, {kEditRow, m_editColumn, kEditRow, m_editColumn}, [](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = f.patternBackground = qRgb(255, 0, 0);
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 360;
            f.bold = true;
            f.locked = false;
        });
        m_book.setSheetProtected(1, true);
        sheet::SheetDisplay display = m_view->display();
        display.rowHeadings = false;
        m_view->setDisplay(display);
        m_view->refresh();
        m_view->setActiveCell(kEditRow, m_editColumn);
        m_view->showActiveCell();
        m_view->setFocus();

        // The formula and its marker as the set-up window holds them.
        int marker = 0;
        QString formula = m_formula;
        if (formula.startsWith(QLatin1Char('@')) || formula.startsWith(QLatin1Char('#'))) {
            marker = formula.startsWith(QLatin1Char('@')) ? 1 : 2;
            formula = formula.mid(1).left(255).trimmed();
        }
        m_markers->button(marker)->setChecked(true);
        if (!formula.isEmpty())
            m_book.setFormula(1, kEditRow, m_editColumn, formula);
        m_view->startEdit();
        setEditing(m_view->isEditing());
    }

    void confirm()
    {
        if (m_editing)
            return;
        const bool isFormula = m_book.hasFormula(1, kEditRow, m_editColumn);
        const sheet::CellType type = m_book.cellType(1, kEditRow, m_editColumn);
        const QString text = isFormula                        ? m_book.formula(1, kEditRow, m_editColumn).trimmed()
                             : type == sheet::CellType::Number ? QString::number(m_book.number(1, kEditRow, m_editColumn), 'g', 15)
                                                               : m_book.text(1, kEditRow, m_editColumn).trimmed();
        if (!isFormula && type == sheet::CellType::Text) {
            // A text is no formula the lines can compute.
            showMessage(msg(2946), MessageIcon::Critical, msg(2290));
            m_view->setFocus();
            return;
        }
        const int marker = m_markers->checkedId();
        m_result = text.isEmpty() ? QString()
                                  : (marker == 1 ? QStringLiteral("@") : marker == 2 ? QStringLiteral("#") : QString())
                                        + text;
        accept();
    }

    // The view's edit cycle: OK and the markers wait for the end of an edit.
    void startEdit(QString &text, bool &) override
    {
        if (text.isEmpty())
            text = QStringLiteral("=");
        setEditing(true);
    }
    void endEdit(QString &, bool &) override { setEditing(false); }
    void cancelEdit() override { setEditing(false); }

    FormulaGridBuilder m_build;
    QString m_formula;
    QString m_result;
    int m_editColumn = 0;
    bool m_editing = false;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QLabel *m_markerLabel = nullptr;
    QButtonGroup *m_markers = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace

std::optional<QString> EditColumnFormulaInGrid(const FormulaGridBuilder &build, const QString &formula,
                                               QWidget *parent)
{
    FormulaEditor editor(build, formula, parent);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.result();
}

} // namespace kz
