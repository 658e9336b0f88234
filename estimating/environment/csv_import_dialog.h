#pragma once
// ImportCSV: the dialog of the environment's delimited-text import. The user
// picks the file (opening the file box's list, or a key in it, shows the file
// chooser) and the separator; both are remembered in the shared settings
// file. OK asks for confirmation, then empties the range and fills it from
// the file (environment_csv_import.h).

#include "platform/sheet/workbook.h"

#include <QComboBox>
#include <QDialog>
#include <array>
#include <functional>

class QRadioButton;

namespace kz {

class EstimateContext;

// The file box: its list is never shown; opening it asks for a file.
class CsvFileBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void fileWanted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class ImportCSV : public QDialog
{
    Q_OBJECT
public:
    // The dialog for `range` of the environment workbook's current sheet.
    ImportCSV(EstimateContext &estimate, const sheet::Area &range, QWidget *parent = nullptr);

    // The file chooser of the file box.
    void chooseFile();
    // OK: checks, confirmation, the settings, the import.
    void Command1_Click();
    const QString &chosenPath() const { return m_path; }

private:
    EstimateContext &m_estimate;
    sheet::Area m_range;
    QString m_path;
    CsvFileBox *m_fileBox = nullptr;
    std::array<QRadioButton *, 3> m_separators{}; // comma, semicolon, tab
};

// Shows the dialog modally over the active window.
void showCsvImportDialog(EstimateContext &estimate, const sheet::Area &range);

} // namespace kz
