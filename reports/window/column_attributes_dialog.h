#pragma once
// The column set-up of the detail lines in the report generator
// ("ID_FormatMinutes"): which line fields the report shows and in which
// order, each column's title, width, alignment, number format, colour and
// formula, a free numeric column filled from a list sheet of the environment
// workbook, the supply and labour kinds shown as groups of columns, and the
// detail lines' font. It reads the report's working copy field by field and
// writes it back on OK only; the report is then built again by its caller.

#include "reports/engine/column_definitions.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

class ColumnAttributesDialog : public QDialog
{
    Q_OBJECT
public:
    // Edits the formula of free numeric column `field` (36 to 95) of the
    // layout being set up: the new formula, or nothing when cancelled.
    using FormulaEditing = std::function<std::optional<QString>(const ColumnDefinitions &layout, int field)>;

    // `environment`: the workbook whose sheets 20 to 37 hold the lists.
    ColumnAttributesDialog(ColumnDefinitions &work, const ReportHandOff &handOff, const sheet::Workbook &environment,
                           FormulaEditing editFormula, QWidget *parent = nullptr);

    // The dialog's own copy of the layout.
    const ColumnDefinitions &layout() const { return m_copy; }
    // The cancel button was pressed (the close box is no cancel).
    bool canceled() const { return m_canceled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillAvailable();
    void fillShown(int reselectField = -1, int reselectSlot = -1);
    void fillKinds();
    void readListOrder();
    void showSelected();
    int selectedField() const;
    int selectedSlot() const;
    void addField();
    void removeField();
    void moveSelected(int by);
    void addKindGroup(bool hours);
    void removeKindGroup();
    void setTitle();
    void setWidth();
    void setFormula();
    void editFormula();
    void setColour();
    void setPickList(bool checked);
    void setDefaults();
    void showFont();
    // The layout previewed, saved to a layout file or replaced by one.
    void preview();
    void accept() override;
    QString caption(int field) const;
    QString kindName(int slotKind) const;

    ColumnDefinitions &m_work;
    const ReportHandOff &m_handOff;
    FormulaEditing m_editFormula;
    ColumnDefinitions m_copy;
    bool m_filling = false;
    bool m_canceled = false;

    QListWidget *m_available = nullptr;
    QListWidget *m_shown = nullptr;
    QTreeWidget *m_supplyKinds = nullptr;
    QTreeWidget *m_labourKinds = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_removeKind = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_width = nullptr;
    QLabel *m_alignmentLabel = nullptr;
    QComboBox *m_alignment = nullptr;
    QLabel *m_formatLabel = nullptr;
    QComboBox *m_format = nullptr;
    QCheckBox *m_lock = nullptr;
    QLabel *m_formulaLabel = nullptr;
    QLineEdit *m_formula = nullptr;
    QPushButton *m_formulaButton = nullptr;
    QPushButton *m_colour = nullptr;
    QCheckBox *m_pickList = nullptr;
    QLabel *m_listSheetLabel = nullptr;
    QComboBox *m_listSheet = nullptr;
    QComboBox *m_summedOne = nullptr;
    QComboBox *m_summedTwo = nullptr;
    QComboBox *m_fontName = nullptr;
    QComboBox *m_fontSize = nullptr;
};

} // namespace kz::report
