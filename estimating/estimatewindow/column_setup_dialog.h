#pragma once
// The column set-up window of the minute grid (MinutesAttrib): the fields
// shown and their order, each column's title, width, alignment, number
// format, colour, lock and formula, the supply and labour kinds shown as
// groups of columns (minute view only), the grid's font and extension
// colour, the defaults, and a preview in which layout files are saved and
// opened. It works on copies of the window's layout and writes them back on
// OK only; "ID_PresMinutes" opens it (EditMinuteColumnLayout).

#include "estimating/minutecolumns/minute_column_descriptor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kz {

class EstimateContext;

class MinutesAttrib : public QDialog
{
public:
    // `nomenclature`: the window edits the nomenclature layout (no kind groups).
    MinutesAttrib(EstimateContext &estimate, bool nomenclature, QWidget *parent = nullptr);

    bool canceled() const { return m_canceled; }

    // The work layout (what the preview reads and replaces).
    MinuteColumnLayout &workColumns() { return m_columns; }
    std::array<SummarySlot, 10> &workSlots() { return m_slots; }
    qint32 MinuteExtendColorWork = 0;
    QString MinuteFontNameWork;
    qint16 MinuteFontSizeWork = 8;
    bool WereFromNoms() const { return m_nomenclature; }

    // Refills the lists from the work arrays (after the preview replaced them).
    void refill();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillAvailable();
    void fillShown(const QString &reselect = {});
    void fillKinds();
    void readListOrder();
    void showSelected();
    int selectedField() const;   // field of the selected shown row, -1 none
    int selectedSlot() const;    // slot of the selected kind row, -1 none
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
    void setListChoices();
    void showPickList(int field);
    void setDefaults();
    void preview();
    void accept() override;
    void reject() override;

    EstimateContext &m_estimate;
    bool m_nomenclature = false;
    bool m_filling = false;
    bool m_canceled = false;
    MinuteColumnLayout m_columns;
    std::array<SummarySlot, 10> m_slots;

    QListWidget *m_available = nullptr;
    QListWidget *m_shown = nullptr;
    QListWidget *m_supplyKinds = nullptr;
    QListWidget *m_labourKinds = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_addSupply = nullptr;
    QPushButton *m_addLabour = nullptr;
    QPushButton *m_removeKind = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_width = nullptr;
    QComboBox *m_alignment = nullptr;
    QComboBox *m_format = nullptr;
    QCheckBox *m_lock = nullptr;
    QLineEdit *m_formula = nullptr;
    QPushButton *m_editFormula = nullptr;
    QPushButton *m_colour = nullptr;
    QCheckBox *m_pickList = nullptr;
    QComboBox *m_listSheet = nullptr;
    QComboBox *m_summedOne = nullptr;
    QComboBox *m_summedTwo = nullptr;
    QLabel *m_listSheetLabel = nullptr;
    QLabel *m_summedLabel = nullptr;
    QLabel *m_notice = nullptr;
    QComboBox *m_fontName = nullptr;
    QComboBox *m_fontSize = nullptr;
};

// EditMinuteColumnLayout: the set-up window for the active estimate window
// (view M or N); on OK the layout is stored for the view and the grid bound
// afresh.
void EditMinuteColumnLayout(EstimateContext &estimate);

void registerColumnSetupCommands();

} // namespace kz
