#pragma once
// DatabasesRights: the rights file of one database folder as a sheet, one
// user a row from row 6 (name, then the rights on discounts, articles,
// groups, virtual databases and on the rights file itself). A rights cell is
// locked: a key steps its value ("RO" / "RW", for articles "RW" / "RO" /
// "RWEP"). Only a user who may change the file (or the rights
// administrator) saves.

#include "common/databases/rights_file.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QDialog>

class QPushButton;

namespace kz {

class DatabasesRights : public QDialog, private sheet::SheetViewListener
{
    Q_OBJECT
public:
    // The sheet row of the first user.
    static constexpr int kFirstUserRow = 6;

    DatabasesRights(const QString &folder, int folderNumber, QWidget *owner = nullptr);
    // True when the folder failed the write test: the dialog said so and
    // is not to be shown.
    bool closedAtOnce() const { return m_closedAtOnce; }
    bool readOnly() const { return m_readOnly; }
    sheet::SheetView &grid() { return *m_grid; }
    // The text of user `row` (from 0) in `column` (0 the name, 1 to 5 the rights).
    QString cell(int row, int column) const;
    // Saves and closes (the Save button); false when the user kept the dialog open.
    bool save();

private:
    void keyDown(int &keyCode, int shift) override;
    void endEdit(QString &text, bool &cancel) override;
    void doubleClick(int row, int column, bool &edit) override;
    void cycle(int row, int column);
    // Tells the user and answers true when the rights file cannot hold `name`.
    bool refuseUnwritableName(const QString &name);
    int lastRow() const { return kFirstUserRow + m_rows - 1; }

    QString m_folder;
    sheet::Workbook m_book;
    sheet::SheetView *m_grid = nullptr;
    QPushButton *m_save = nullptr;
    int m_rows = 0;
    bool m_readOnly = false;
    bool m_closedAtOnce = false;
};

} // namespace kz
