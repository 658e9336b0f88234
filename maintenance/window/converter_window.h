#pragma once
// The file converter GetDataF: the window in which the user describes how a
// supplier's price list becomes an article database. He picks the source
// file and its format (the source is then copied into the ASCII stage and
// shown one record at a time), marks with the mouse in the preview the
// character zones of each article field, sets the constants (currency,
// kinds, date, supplier, factors), edits the unit and discount code tables,
// chooses the target database, and runs. Definitions are saved as ".CNV"
// files and loaded back for next month's list.

#include "maintenance/core/article_merge.h"
#include "maintenance/core/ascii_stage.h"
#include "maintenance/core/conversion_definition.h"
#include "maintenance/window/source_format_dialog.h"

#include "common/maintenance_hand_off_format.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace kz::maint {

class ConverterWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ConverterWindow(const MaintenanceHandOff &handOff, QWidget *parent = nullptr);

    // The definition the controls hold (what a save or a run writes).
    ConversionDefinition definition() const;
    // Shows `definition` in the controls (what a load does).
    void showDefinition(const ConversionDefinition &definition);

    // Copies the source into the ASCII stage through the stage window and
    // shows its first record; false when it failed or was cancelled. A run
    // that rebuilds it (`fromRun`) gives no closing information.
    bool BuildAsciiStage(bool fromRun = false);
    void ShowAsciiRecord(int number);
    bool asciiStageReady() const { return m_stageReady; }

    // The buttons: FileButton(0..2), Button(0..5) and the currency button.
    QPushButton &fileButton(int index) { return *m_fileButtons[index]; }
    QPushButton &button(int index) { return *m_buttons[index]; }
    QTableWidget &textGrid() { return *m_grids[0]; }
    QTableWidget &numberGrid() { return *m_grids[1]; }
    QPlainTextEdit &preview() { return *m_preview; }
    QScrollBar &recordScroll() { return *m_scroll; }
    QLineEdit &targetFile() { return *m_targetFile; }
    QComboBox &combo(int index) { return *m_combos[index]; }
    QLineEdit &dateZone(int index) { return *m_dateZones[index]; }
    QLineEdit &baseDate() { return *m_baseDate; }
    QLineEdit &supplier() { return *m_supplier; }
    QLabel &formatLabel() { return *m_formatLabel; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void chooseSource();
    void chooseFormat();
    void chooseTargetFolder();
    void addCurrency();
    void editCodeTable(int index);
    void runConversion();
    void loadDefinition();
    void saveDefinition();
    bool baseDateIsValid(bool warn);
    // The zone of the current row of the last grid shown selected in the preview.
    void showZone(QTableWidget *grid);
    // The preview's selection written into the current row of the last grid.
    void takeSelection();
    bool gridKey(QTableWidget *grid, int key, const QString &text, Qt::KeyboardModifiers modifiers);
    void setTargetFolderLabel();
    static QString cellText(const QTableWidget *grid, int row, int column);
    void setCellText(QTableWidget *grid, int row, int column, const QString &text);

    MaintenanceHandOff m_handOff;
    SourceFormat m_format;
    int m_reserved = 0;
    CodeTable m_discountTable;
    CodeTable m_unitTable;
    MergeFlags m_merge{};
    bool m_stageReady = false;
    int m_stageLength = 0;
    int m_stageCount = 0;
    std::unique_ptr<AsciiStageReader> m_stage;
    bool m_settingScroll = false;
    QTableWidget *m_lastGrid = nullptr;
    bool m_supplierWarned = false;
    QString m_lastFileName;

    QLabel *m_sourceName = nullptr;
    QLabel *m_sourceFolder = nullptr;
    QLabel *m_formatLabel = nullptr;
    QLabel *m_targetFolder = nullptr;
    QLineEdit *m_targetFile = nullptr;
    QPushButton *m_fileButtons[3] = {};
    QPushButton *m_buttons[6] = {};
    QPushButton *m_addCurrency = nullptr;
    QScrollBar *m_scroll = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QTableWidget *m_grids[2] = {};
    QComboBox *m_combos[5] = {};
    QLineEdit *m_dateZones[2] = {};
    QLineEdit *m_baseDate = nullptr;
    QLineEdit *m_supplier = nullptr;
};

} // namespace kz::maint
