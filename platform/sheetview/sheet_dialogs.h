#pragma once
// The grid's smaller dialogs: row height, column width, define name, find and
// replace, go to, and the format of a drawn object. Each does its work in a
// public function its OK button calls, so callers and tests can drive it
// without a screen.

#include "platform/sheet/workbook.h"

#include <QDialog>
#include <memory>

namespace kz::sheet {

class SheetView;

// Row height in points, or column width in characters, for the rows or
// columns of the selection; blank when they differ.
class RowColumnSizeDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { RowHeight, ColumnWidth };
    RowColumnSizeDialog(Kind kind, Workbook &workbook, int sheet, const Area &selection, QWidget *parent = nullptr);
    ~RowColumnSizeDialog() override;

    void setSize(double size);
    double size() const;
    void apply();
    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The workbook's defined names: add or change one, delete one.
class DefineNameDialog : public QDialog
{
    Q_OBJECT
public:
    // `suggestion` fills the definition (the selection, as "'Sheet'!$A$1:$B$2").
    DefineNameDialog(Workbook &workbook, const QString &suggestion, QWidget *parent = nullptr);
    ~DefineNameDialog() override;

    SheetError addName(const QString &name, const QString &definition);
    SheetError deleteName(const QString &name);
    QStringList names() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Find and replace over the selection (the whole used sheet when one cell is
// selected), moving the view's active cell to what is found.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindReplaceDialog(SheetView &view, QWidget *parent = nullptr);
    ~FindReplaceDialog() override;

    void setTexts(const QString &find, const QString &replacement, bool matchCase = false);
    // False when nothing is found (the search wraps round once).
    bool findNext();
    // The active cell's text replaced, then the next found; false when the
    // active cell does not hold the text.
    bool replaceCurrent();
    int replaceAll();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Go to a reference or a defined name.
class GoToDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GoToDialog(SheetView &view, QWidget *parent = nullptr);
    ~GoToDialog() override;

    void setReference(const QString &text);
    // Selects the target in the view; false for an unknown reference.
    bool go();
    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Colour, line style and text of a drawn object.
class ObjectFormatDialog : public QDialog
{
    Q_OBJECT
public:
    ObjectFormatDialog(Workbook &workbook, int sheet, int objectId, QWidget *parent = nullptr);
    ~ObjectFormatDialog() override;

    void setColour(QRgb colour);
    void setLineStyle(int style);
    void setText(const QString &text);
    // Changes the object in the workbook, keeping its id and its place in the
    // drawing order; the id, 0 when the object is gone.
    int apply();
    void accept() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
