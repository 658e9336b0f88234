#pragma once
// The supplier discount manager: the discount databases of the file
// "remises.rem" of database folder 9 in a list, the header of the one shown
// (or the panel of a private one) and its families with their rates in a
// grid. Supplier databases have fixed families, only their current rates
// change; private databases ("@" and two characters) are the user's own.
// Each recording is one short transaction: nothing stays locked while the
// window is open, and a closed window has committed all it recorded.

#include "common/databases/discount_file.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QDialog>
#include <functional>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QGroupBox;

namespace kz {

namespace sheet {
class SheetView;
}

class RemisesManager : public QDialog, private sheet::SheetViewListener
{
    Q_OBJECT

public:
    explicit RemisesManager(QWidget *owner = nullptr);
    ~RemisesManager() override;

    // Buttons by their number (1 record, 2 close, 3 copy, 4 paste, 5 clear,
    // 6 print, 7 rates/families view, 8 carry forward, 9 new private
    // database, 10 delete it, 11 import, 12 export, 13 record the header or
    // create, 14 cancel the creation).
    QPushButton &button(int number) { return *m_buttons.at(size_t(number)); }
    QTreeWidget &databaseList() { return *m_list; }
    sheet::SheetView &grid() { return *m_grid; }
    sheet::Workbook &gridBook() { return m_book; }
    QTableWidget &headerSheet() { return *m_headerSheet; }
    QLineEdit &nameBox() { return *m_name; }
    QLineEdit &codeBox() { return *m_code; }
    QComboBox &monthBox() { return *m_month; }
    QComboBox &yearBox() { return *m_year; }
    QLineEdit &originBox() { return *m_origin; }
    QLineEdit &commentBox() { return *m_comment; }
    bool listReady() const { return m_listReady; }
    bool readOnly() const { return m_readOnly; }
    QString shownCode() const { return m_shownCode; }

    void FillDiscountList();
    void ShowDiscountDatabase();
    void RecordDiscounts();
    void NewPrivateDatabase();
    void RecordDatabaseHeader();
    void CancelNewDatabase();
    void DeletePrivateDatabase();
    void CopyDiscountCells();
    void PasteDiscountCells();
    void ClearDiscountCells();
    void ToggleFamiliesView();
    void CarryRatesForward();
    void ImportDiscountGrid();
    void ExportDiscountGrid();
    void PrintDiscountGrid();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The grid's events.
    void keyPress(int &keyAscii) override;
    void keyDown(int &keyCode, int shift) override;
    void keyUp(int &keyCode, int shift) override;
    void startEdit(QString &text, bool &cancel) override;
    void endEdit(QString &text, bool &cancel) override;
    void gotFocus() override;

    void openingCheck();
    void closeFile();
    bool mayWrite() const;
    void markChanged();
    void setChanged(bool changed);
    void showSupplierHeader(const DiscountHeader &header, DiscountPicture picture);
    void showPrivatePanel(const DiscountHeader &header);
    void fillGrid(bool supplier);
    void applyView(bool supplier);
    void clearGridData();
    void formatGridRows(bool supplier, int firstRow, int lastRow);
    void setPanelEnabled(bool enabled);
    void panelChanged();
    // Asks whether to record unrecorded changes; false when the user cancels nothing (always true now).
    void askToRecordPending();
    QString gridEntry(int row, int column) const;
    void setClipboardButtons(bool enabled);
    int lastGridRow() const;

    db::Workspace m_workspace;
    db::Database m_file;
    QString m_path;

    QTreeWidget *m_list = nullptr;
    QGroupBox *m_rightFrame = nullptr;
    QStackedWidget *m_right = nullptr;
    QTableWidget *m_headerSheet = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_missing = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_year = nullptr;
    QLineEdit *m_origin = nullptr;
    QLineEdit *m_comment = nullptr;
    std::array<QPushButton *, 15> m_buttons{};
    sheet::Workbook m_book;
    sheet::SheetView *m_grid = nullptr;

    bool m_readOnly = false;
    bool m_privateShown = false;
    bool m_fullView = false;
    bool m_listReady = false;
    bool m_openFailed = false;
    bool m_clipboardKey = false;
    bool m_filling = false;
    QString m_shownCode;
    // The families the grid was filled with, row for row from its first row:
    // a recording writes where the grid differs from them.
    QList<DiscountFamily> m_shownFamilies;
    bool m_familiesRead = false;
    int m_gridLastRow = 2;
    QString m_baseCaption;
};

// The bar's discount tool: tests the discount file (offering to create an
// empty one), shows the manager over `owner` (unless `withDialog` is false),
// then lets `afterwards` (the active estimate's context check) run.
void ManageDiscounts(QWidget *owner, const std::function<void()> &afterwards, bool withDialog = true);

} // namespace kz
