#pragma once
// The tree editor: the family tree of an article database (its TreeTable) or
// the folder tree of a group database (its TreeGroupsTable), shown as a sheet
// of two columns, codes and texts, from row 3 (rows 1 and 2 are headings).
// The user types into it, sends it to the spreadsheet program, reads a
// workbook back into it and saves: the whole tree is then replaced in one
// transaction and DialogAnswer answers "OK"; a closed editor leaves it empty.
// Every row of the tree is loaded, whatever its text, and the sheet grows as
// the user types at its end.

#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kz {

namespace sheet {
class SheetView;
}

// One row of a tree: its code and its text.
struct TreeEntry
{
    QString code;
    QString text;
};

// Where an editor reads and writes its tree; the browser that opens the
// editor installs the store of its database.
class TreeStore
{
public:
    virtual ~TreeStore() = default;
    // Group tree (code cut to 20, text to 254, every row kept) or family tree
    // (text cut to 250, one row per code).
    virtual bool groups() const = 0;
    // Every row of the tree in code order, the settings row of a family tree aside.
    virtual QList<TreeEntry> entries() = 0;
    // The article field the codes of a family tree describe: 0 Reference,
    // 1 Familly, 2 Supplier, 3 UserDefinedField.
    virtual int treeField() { return 2; }
    // Replaces the whole tree by `entries` (already cut and cleaned) and, for a
    // family tree, the field; false with the engine's text, nothing changed.
    virtual bool replace(const QList<TreeEntry> &entries, int treeField, QString &error) = 0;
};

// The family tree (TreeTable) of an open article database.
class FamilyTreeStore : public TreeStore
{
public:
    FamilyTreeStore(db::Workspace &workspace, db::Database &database) : m_workspace(workspace), m_database(database) {}
    bool groups() const override { return false; }
    QList<TreeEntry> entries() override;
    int treeField() override;
    bool replace(const QList<TreeEntry> &entries, int treeField, QString &error) override;

private:
    db::Workspace &m_workspace;
    db::Database &m_database;
};

// The rows a sheet's rows are saved as: codes trimmed, codes and texts cut to
// the tree's widths, rows without a code left out; in a family tree a later
// row of a code already seen (case aside) gives that code its text.
QList<TreeEntry> savedTreeEntries(const QList<TreeEntry> &sheetRows, bool groups);

// The path of the workbook sent to the spreadsheet program: "XLTreeBase.XLS"
// in the TEMP folder.
QString treeWorkbookPath();

class EditTheTree : public QDialog, private sheet::SheetViewListener
{
    Q_OBJECT

public:
    static constexpr int kFirstRow = 3;

    EditTheTree(TreeStore &store, QWidget *owner = nullptr);
    ~EditTheTree() override;

    sheet::SheetView &sheetView() { return *m_view; }
    sheet::Workbook &book() { return m_book; }
    // The field option n (0 Reference, 1 Familly, 2 user key, 3 Supplier as
    // the buttons stand); hidden for a group tree.
    QRadioButton &fieldOption(int n) { return *m_options[size_t(n)]; }
    // The field chosen for the codes (0 Reference, 1 Familly, 2 Supplier, 3 user key).
    int treeField() const;
    // The rows of the sheet from row 3 to its last used row.
    QList<TreeEntry> sheetRows() const;

    void save();              // Command3
    void sendToSpreadsheet(); // Command1
    void readWorkbook();      // Command2

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();
    void writeHeadings();
    void formatSheet(int lastRow);
    void showFieldHeading();
    void endEdit(QString &text, bool &cancel) override;
    void doubleClick(int row, int column, bool &edit) override;

    TreeStore &m_store;
    bool m_groups = false;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    std::array<QRadioButton *, 4> m_options{};
    QLabel *m_fieldLabel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_excel = nullptr;
    QPushButton *m_read = nullptr;
    bool m_busy = true;
};

} // namespace kz
