#pragma once
// SheetWindow, one workbook of the conversion program in an MDI child of the
// main frame. It keeps typing out of the fixed area of a conversion sheet
// (rows 1 and 2, columns A to H): a key there sets an outline marker, asks
// for the kind of sheet or offers the headings; it asks before it closes
// with unsaved work; it lends its grid to the shared sheet tools.

#include "common/sheettools/sheet_tools.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view_listener.h"

#include <QWidget>

namespace kz::sheet {
class SheetView;
}

namespace kz::conversion {

class MainFrame;

class SheetWindow : public QWidget, public sheet::SheetViewListener, public SheetToolHost
{
    Q_OBJECT
public:
    explicit SheetWindow(MainFrame &frame);
    ~SheetWindow() override;

    sheet::Workbook &book() { return m_book; }
    sheet::SheetView &SS() { return *m_view; }
    int currentSheet() const { return m_book.currentSheet(); }

    // The workbook's name: the caption of an untitled window, else its file.
    QString TableName() const { return m_tableName; }
    void setTableName(const QString &name);
    // The type of its file (the type it is saved in).
    int Tag() const { return m_tag; }
    void setTag(int type) { m_tag = type; }
    bool MyFileIsLoaded() const { return m_loaded; }
    void setFileLoaded(bool loaded) { m_loaded = loaded; }
    bool isUntitled() const;
    // Whether the sheet changed since it was read or saved.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    bool editInProgress() const { return m_editInProgress; }
    // Closed, waiting to be deleted: no longer one of the frame's sheets.
    bool closed() const { return m_closed; }

    // Names an untitled window at its first activation; sets the estimate
    // tools by the kind of its sheet.
    void activated();
    // The question and, after Yes, the save: false when the window stays.
    bool mayClose();

    // What a key typed in the fixed area does (the double click runs it
    // with a blank): the marker, the kind switch or the heading list.
    void keyRule(int &key);

    // SheetToolHost
    sheet::SheetView &sheetView() override { return *m_view; }
    QWidget *toolParent() override { return this; }
    bool sheetEditable() const override { return true; }
    void sheetChanged() override;
    sheet::PrintOptions printOptions() const override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // SheetViewListener
    void startEdit(QString &text, bool &cancel) override;
    void endEdit(QString &text, bool &cancel) override;
    void cancelEdit() override;
    void selectionChanged() override;
    void gotFocus() override;
    void keyDown(int &keyCode, int shift) override;
    void keyPress(int &keyAscii) override;
    void mouseMove(int button, int shift, int x, int y) override;
    void mouseUp(int button, int shift, int x, int y) override;
    void doubleClick(int row, int column, bool &edit) override;
    void modified() override;

    void askSheetKind();
    void chooseHeading();
    void showCellInformation(int x, int y);

    MainFrame &m_frame;
    sheet::Workbook m_book;
    sheet::SheetView *m_view = nullptr;
    QString m_tableName;
    int m_tag = int(sheet::FileType::ExcelWorkbook);
    bool m_loaded = false;
    bool m_named = false;
    bool m_modified = false;
    bool m_editInProgress = false;
    bool m_closed = false;
};

} // namespace kz::conversion
