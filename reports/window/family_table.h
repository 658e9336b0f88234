#pragma once
// The report's own family table: family codes and their labels, kept in
// columns 200 and 201 of the layout's settings sheet (rows 1 to 5000, sorted
// by code, ended by the first empty code), and in row 1, column 202, the
// detail-line field that carries the code ("0" reference, "1" family, "2"
// supplier, "3" user field). The dialog EditTheTree edits it in a grid.

#include "platform/sheet/workbook.h"

#include <QDialog>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QPushButton;
class QRadioButton;

namespace kz::sheet {
class SheetView;
}

namespace kz::report {

inline constexpr int kFamilyRows = 5000;

struct FamilyTable
{
    QChar carrier = QLatin1Char('3');
    std::vector<std::pair<QString, QString>> families;   // code, label
};

// The table of `profile`'s settings sheet, as stored.
FamilyTable readFamilyTable(const sheet::Workbook &profile);
// Replaces the stored table: codes trimmed and upper case, labels trimmed,
// rows without a code dropped, sorted by code.
void writeFamilyTable(sheet::Workbook &profile, FamilyTable table);

class EditTheTree : public QDialog
{
    Q_OBJECT
public:
    EditTheTree(sheet::Workbook &profile, QWidget *parent);
    ~EditTheTree() override;
    void accept() override;

private:
    void fill();
    // The grid's headings, sizes and formats, its families in rows 3 to `last`.
    void formatGrid(int last);
    void chooseCarrier(int option);
    // "Command1": the codes and labels opened in the spreadsheet program;
    // "Command2": replaced by those of a workbook the user chooses.
    void sendToSpreadsheet();
    void readWorkbook();
    class GridEvents;

    sheet::Workbook &m_profile;
    sheet::Workbook m_grid;
    sheet::SheetView *m_view = nullptr;
    std::unique_ptr<GridEvents> m_events;
    std::array<QRadioButton *, 4> m_options{};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kz::report
