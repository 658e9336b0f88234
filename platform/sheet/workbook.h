#pragma once
// A workbook: the spreadsheet engine without its window. Sheets of up to
// 65,536 rows and 256 columns hold numbers, texts, booleans, errors and
// formulas; formulas are compiled once and recalculated through a dependency
// graph, so a change recomputes only what depends on it (with automatic
// recalculation a read computes the cell read and what it depends on; a save,
// a copy or recalc() computes everything pending). Storage is sparse: memory
// and time follow the cells used, not the size of the sheet.
//
// Sheets, rows and columns all count from 1 in this interface. Operations the
// caller may see refused return a SheetError rather than throwing.

#include "cell_format.h"
#include "drawn_objects.h"
#include "formula.h"
#include "number_format.h"
#include "page_setup.h"
#include "sheet_value.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kz::sheet {

// The numbers start at 20101, clear of the spreadsheet errors 20054 and 20061
// that the program's save routine treats as a success (a write here reports
// None or WriteFailed).
enum class SheetError {
    None = 0,
    BadFormula = 20101,      // the formula text could not be parsed
    BadName = 20102,         // not a valid defined name or definition
    BadArgument = 20103,     // a sheet, row, column or range outside the workbook
    WouldLoseData = 20104,   // an insertion would push cells off the sheet
    WriteFailed = 20105,
    ReadFailed = 20106,      // unreadable or not a workbook file
    UnsupportedFileType = 20107,
    SheetProtected = 20108,
    ReadTookTooLong = 20109, // a foreign file's reader ran out of time: not worth reading again
};

// File types of the workbook interface.
enum class FileType {
    Workbook = 12,           // our own format (".VTS")
    ExcelWorkbook = 11,
    ExcelOlderWorkbook = 4,
    Csv = 6,
};

enum class CellType { Empty, Number, Text, Boolean, Error };
enum class ClearKind { All, Contents, Formats };
enum class PasteKind { All, Formulas, Values, Formats };
enum class ShiftKind { Rows, Columns, CellsDown, CellsRight };

struct SortKey
{
    int column = 1;          // a column of the sheet inside the sorted range
    bool ascending = true;
};

struct CellPosition
{
    int row = 0, column = 0;
    bool operator==(const CellPosition &) const = default;
};

// A formula of the engine's own syntax in which "{r}" stands for a row
// number, written into one column of one sheet row after row (a template of
// a layout). Every relative row reference of the text is "{r}" and no other:
// then the formula written at a row is the one last written moved by rows,
// without reading the text again. Kept by the writer for as long as it
// writes; any workbook may be given it.
class RowFormula
{
public:
    explicit RowFormula(const char *pattern) : m_pattern(pattern) {}
    // The text for `row`.
    QString text(int row) const;

private:
    friend class Workbook;
    const char *m_pattern;
    quint64 m_serial = 0;      // the workbook and the names it was read under
    quint64 m_generation = 0;
    int m_sheet = 0, m_column = 0;
    int m_offset = 0;          // row named minus row of the cell, for m_formula
    std::size_t m_relativeRows = 0;
    std::shared_ptr<const Formula> m_formula;
};

// A change of formats given to area after area (a layout styling alike each
// row it writes): what it makes of each format it meets is kept for the next
// areas, so that each is worked out once while the workbook keeps its formats
// (a workbook emptied or read again forgets them). The change must make the
// same format of a format every time. Kept by the writer for as long as it
// writes; any workbook may be given it.
class FormatChange
{
public:
    explicit FormatChange(std::function<void(CellFormat &)> change) : m_change(std::move(change)) {}

private:
    friend class Workbook;
    friend class FormatChanges;
    std::function<void(CellFormat &)> m_change;
    quint64 m_serial = 0;      // the workbook and the formats the records kept were made in
    quint64 m_generation = 0;
    std::unordered_map<quint32, quint32> m_made;   // old record -> new record
};

class Workbook
{
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Identity: the name other workbooks see in references copied from this one
    // ("'[Name]Sheet'!A1").
    QString name() const;
    void setName(const QString &name);

    // Sheets
    // ------
    int sheetCount() const;
    QString sheetName(int sheet) const;
    SheetError setSheetName(int sheet, const QString &name);
    int sheetIndex(const QString &name) const;           // 0 when none
    // Inserts `count` empty sheets before sheet `before` (sheetCount() + 1 appends).
    SheetError insertSheets(int before, int count);
    // Formulas that referred to a deleted sheet show #REF!.
    SheetError deleteSheets(int first, int count);
    int currentSheet() const;
    void setCurrentSheet(int sheet);
    // One empty sheet, no names, default settings.
    void clear();

    // Cells
    // -----
    Value value(int sheet, int row, int column) const;
    double number(int sheet, int row, int column) const; // 0 for what is no number
    QString text(int sheet, int row, int column) const;  // as displayed
    CellType cellType(int sheet, int row, int column) const;
    // Whether the cell holds nothing: no value, or an empty text (its
    // formula's value when it has one). The same as asking value() without
    // copying it, for walks down a column of thousands of cells.
    bool isBlank(int sheet, int row, int column) const;
    bool hasFormula(int sheet, int row, int column) const;
    QString formula(int sheet, int row, int column, FormulaSyntax syntax = FormulaSyntax::Own) const;

    SheetError setValue(int sheet, int row, int column, const Value &value);
    SheetError setNumber(int sheet, int row, int column, double number);
    // Writes `number` unless the cell already holds it as a constant (then
    // nothing is recalculated); true when it wrote. For writers that redraw
    // many cells, most of them unchanged.
    bool setNumberIfChanged(int sheet, int row, int column, double number);
    // Writes each number of `cells` at its row of `column`, the rows rising:
    // the same as setNumber on each cell in turn (refused, writing nothing,
    // when one of them is refused), with the column and the formulas reading
    // it walked once instead of searched again for each cell. For writers
    // renumbering a column of thousands of rows.
    SheetError setNumbers(int sheet, int column, const std::vector<std::pair<int, double>> &cells);
    SheetError setText(int sheet, int row, int column, const QString &text);
    // The formula without "=". A refused text leaves the cell unchanged.
    SheetError setFormula(int sheet, int row, int column, const QString &formula,
                          FormulaSyntax syntax = FormulaSyntax::Own);
    // The formula `formula` names for the row `namedRow`, written at (row,
    // column): the same as setFormula with its text.
    SheetError setFormula(int sheet, int row, int column, RowFormula &formula, int namedRow);
    // Whether (row, column) holds the formula `formula` names for the row
    // `namedRow`, as setFormula would write it there (compared without its text).
    bool holdsFormula(int sheet, int row, int column, RowFormula &formula, int namedRow);
    // The text of `formula` (without "="), written for the cell (fromRow,
    // fromColumn), as it reads in the cell (toRow, toColumn): relative
    // references move as a copy moves them; absolute ones, sheet names,
    // defined names, functions and texts stay. Empty when the text is no
    // formula. The workbook is not changed.
    QString formulaMovedTo(const QString &formula, int fromRow, int fromColumn, int toRow, int toColumn,
                           FormulaSyntax syntax = FormulaSyntax::Own) const;
    // A formula in the user's localised syntax, read in the engine's own syntax
    // when the localised reading refuses it.
    SheetError setFormulaLocal(int sheet, int row, int column, const QString &formula);
    // What a user types, read as readTypedEntry reads it (typed_entry.h):
    // "=..." a localised formula, "12%", "1 234,5", "(12)", "1 3/4",
    // "15/01/2024", "15 janvier 2024" numbers (a general cell takes the
    // percent, fraction or date format; a percent cell reads "20" as 20 %),
    // "'123" the text "123", "" clears the contents, anything else a text.
    SheetError setEntry(int sheet, int row, int column, const QString &entry);

    int lastRow(int sheet) const;            // 0 for an empty sheet
    int lastColumn(int sheet) const;
    SheetError clearRange(int sheet, const Area &area, ClearKind kind);

    // Formats
    // -------
    CellFormat format(int sheet, int row, int column) const;
    SheetError setFormat(int sheet, const Area &area, const CellFormat &format);
    // Changes some attributes over a range, keeping the others of each cell.
    SheetError changeFormat(int sheet, const Area &area, const std::function<void(CellFormat &)> &change);
    SheetError changeFormat(int sheet, const Area &area, FormatChange &change);
    // One area and its change, of a series given to changeFormats.
    struct AreaChange
    {
        Area area;
        FormatChange *change;
    };
    // changeFormat for each area in turn, leaving the workbook as those calls
    // would, the same formats made in the same order; an area that cannot be
    // formatted is left out, as changeFormat refuses it, and the answer is
    // then BadArgument. Areas given from the top of the sheet down, as a
    // restyle of a long sheet meets them, move the range formats below them
    // in each column once in all instead of once an area.
    SheetError changeFormats(int sheet, const std::vector<AreaChange> &changes);
    QRgb paletteColor(int index) const;      // 1 to 56
    void setPaletteColor(int index, QRgb color);
    // The separators of displayed numbers: the user's locale unless set.
    NumberSeparators separators() const;
    void setSeparators(const NumberSeparators &separators);
    FontSpec defaultFont() const;
    void setDefaultFont(const FontSpec &font);
    double columnWidth(int sheet, int column) const;     // in characters
    void setColumnWidth(int sheet, int firstColumn, int lastColumn, double width);
    double rowHeight(int sheet, int row) const;          // in twentieths of a point
    // A height set so is the row's own: the row is no longer automatic.
    void setRowHeight(int sheet, int firstRow, int lastRow, double height);
    // Automatic rows take the height of their contents whenever they are
    // shown (the view and the printer fit them, since only they measure
    // texts); until then, and in the file, they keep their last height.
    bool isRowAutoHeight(int sheet, int row) const;
    bool hasAutoHeightRows(int sheet) const;
    void setRowsAutoHeight(int sheet, int firstRow, int lastRow, bool automatic);
    // The height an automatic row's contents take: the row stays automatic.
    void setFittedRowHeight(int sheet, int row, double height);
    bool isRowHidden(int sheet, int row) const;
    // Hiding or showing rows recalculates the SUBTOTAL formulas: their codes
    // 101 to 111 leave hidden rows out.
    void setRowsHidden(int sheet, int firstRow, int lastRow, bool hidden);
    bool isColumnHidden(int sheet, int column) const;
    void setColumnsHidden(int sheet, int firstColumn, int lastColumn, bool hidden);
    // A protected sheet refuses what a user does to its locked cells (typed
    // entries, paste, cut) and structural edits; the other setters of this
    // interface still write, as the program's own routines do.
    bool isSheetProtected(int sheet) const;
    void setSheetProtected(int sheet, bool isProtected);
    // The sheet's extent as the view shows it (at most 65,536 rows, 256 columns).
    int maxRow(int sheet) const;
    int maxColumn(int sheet) const;
    void setMaxRow(int sheet, int row);
    void setMaxColumn(int sheet, int column);
    // Frozen panes: rows 1..n and columns 1..m that stay in sight while the
    // rest scrolls. Kept with the sheet and in the workbook file; 0 and 0 for
    // a sheet never frozen.
    int frozenRows(int sheet) const;
    int frozenColumns(int sheet) const;
    void setFrozenPanes(int sheet, int rows, int columns);
    // Texts shown in the row and column headings instead of the numbers and
    // letters; empty for the default. Row headings follow inserted and deleted rows.
    QString rowHeading(int sheet, int row) const;
    void setRowHeading(int sheet, int row, const QString &text);
    QString columnHeading(int sheet, int column) const;
    void setColumnHeading(int sheet, int column, const QString &text);
    SheetError mergeCells(int sheet, const Area &area);
    void unmergeCells(int sheet, const Area &area);
    std::vector<Area> mergedAreas(int sheet) const;

    // Defined names
    // -------------
    // The definition is a formula or a constant ("12.5", "\"text\"",
    // "'Totals'!$C$7"); its numbers always use ".".
    SheetError defineName(const QString &name, const QString &definition);
    SheetError deleteName(const QString &name);
    // Gives the defined name `name` the name `newName`: every formula and
    // name that uses it reads the new name and keeps its value. Refused when
    // `newName` is not a valid name or is already defined.
    SheetError renameName(const QString &name, const QString &newName);
    int nameCount() const;
    QString nameAt(int n) const;             // 1 to nameCount(), in order of definition
    QString nameDefinition(const QString &name) const;

    // Calculation
    // -----------
    bool autoRecalc() const;
    void setAutoRecalc(bool on);
    // Recalculates what changed since the last calculation and every volatile formula.
    void recalc();
    // Makes room at once for `count` formulas more than the workbook holds,
    // so that a build writing about as many does not move those it already
    // wrote each time their storage fills up (a move that, for a large
    // build, copies tens of megabytes no cache holds any more).
    void reserveFormulas(std::size_t count);
    // The same for the cells of `sheet`: a column that comes to hold more
    // than a few dozen cells makes room at once for `rows` cells more than
    // it held here, instead of growing by steps that each copy the column.
    void reserveRows(int sheet, int rows);
    // Leaves what is pending to the caller's later recalc() (a window's idle
    // moment, say), automatic recalculation on or off: until then a read
    // computes the cell it reads and what that cell reads, and a save, a copy,
    // a sort or turning automatic recalculation off compute everything
    // pending, as with automatic recalculation; turning it on computes
    // nothing. A recalc() that computes everything ends the wait.
    void leaveRecalcForLater();
    bool recalcLeftForLater() const;
    // Recalculates every formula.
    void recalcAll();
    void setIteration(bool on, int maxIterations = 100, double maxChange = 0.001);
    bool iteration() const;
    int maxIterations() const;
    double maxChange() const;
    // A long calculation can be stopped: while a watch is set, recalc() and
    // the computation a read starts ask it between formulas and between the
    // iterations of a circle (every few thousand formulas computed) whether
    // to go on. When it says no, the calculation stops between two formulas:
    // what it did not compute stays marked for recalculation and keeps its
    // last value, and neither reads nor changes start a computation (reads
    // show the last values) until the next recalc() or recalcAll(). While
    // the watch itself runs, a read of the workbook returns the last values
    // and computes nothing. A copy or a sort after a stop works on the last
    // values. A save computes what is pending, asking the watch too: stopped
    // again, the file holds the last values.
    // `ended` is called once a calculation that asked the watch is over.
    struct CalculationWatch
    {
        std::function<bool()> goOn;
        std::function<void()> ended;
    };
    void setCalculationWatch(CalculationWatch watch);
    // The last calculation was stopped by the watch and nothing computed the
    // workbook since.
    bool calculationInterrupted() const;
    // Some formula is marked for recalculation.
    bool calculationPending() const;

    // Structural editing: every formula, name and reference of every sheet follows;
    // references to deleted cells become #REF!.
    // ---------------------------------------------------------------------------
    SheetError insertRows(int sheet, int row, int count);
    SheetError deleteRows(int sheet, int row, int count);
    // Rows inserted (count > 0) or deleted (count < 0) on several sheets as one
    // edit, each sheet at most once: the result is that of the edits one after
    // the other, but each formula is re-encoded once. Nothing changes when one
    // of them is refused.
    struct RowEdit
    {
        int sheet = 0;
        int row = 0;
        int count = 0;
    };
    SheetError editRows(const std::vector<RowEdit> &edits);
    // Moves rows `first` to first + count - 1 to just before row `before`
    // (outside them), the rows between closing up: cells, looks and row
    // settings go with their rows, references to them follow them, and a
    // range that took in only part of the moved rows keeps its place.
    SheetError moveRows(int sheet, int first, int count, int before);
    SheetError insertColumns(int sheet, int column, int count);
    SheetError deleteColumns(int sheet, int column, int count);
    // Inserts or deletes the cells of `area`, shifting the others as `shift`
    // says (Rows and Columns act on whole rows or columns through the area).
    SheetError insertCells(int sheet, const Area &area, ShiftKind shift);
    SheetError deleteCells(int sheet, const Area &area, ShiftKind shift);

    // Copy and paste. The clipboard is internal and shared by every workbook of
    // the program. Relative references move with the copy, absolute ones stay;
    // references to other sheets of another workbook arrive as "'[Name]Sheet'!A1".
    // ---------------------------------------------------------------------------
    SheetError copy(int sheet, const Area &area) const;
    // A cut is pasted once: the cells move, and within one workbook the
    // formulas that read them follow them.
    SheetError cut(int sheet, const Area &area);
    // Pastes at (row, column); a clipboard of one cell fills a larger `area`.
    SheetError paste(int sheet, const Area &area, PasteKind kind = PasteKind::All);
    SheetError copyRange(const Workbook &source, int sourceSheet, const Area &from, int sheet, int row,
                         int column, PasteKind kind = PasteKind::All);
    // The cells a paste at `area` writes: the clipboard's block, repeated over
    // an area that is a whole multiple of it (a cut is pasted once). `area`
    // itself when the clipboard is empty.
    static Area pasteTarget(const Area &area);
    // References into another workbook ("'[Book]Sheet'!A1") in the formulas
    // of `area` whose sheet this workbook has too become references to that
    // sheet of this workbook ("Sheet!A1"); the others stay. Texts inside the
    // formulas are left alone. The number of formulas changed.
    int dropWorkbookReferences(int sheet, const Area &area);

    // Sort and find
    // -------------
    // Sorts the rows of `area` on up to five keys.
    SheetError sortRows(int sheet, const Area &area, const std::vector<SortKey> &keys);
    // The first cell at or after `from` (row by row) whose entry contains `text`.
    std::optional<CellPosition> findText(int sheet, const Area &area, const QString &text,
                                         CellPosition from = {}, bool matchCase = false) const;
    // Replaces `text` in the entries of the texts and formulas of `area`
    // (formulas read with their "="); the number of cells changed.
    int replaceText(int sheet, const Area &area, const QString &text, const QString &replacement,
                    bool matchCase = false);

    // Drawn objects and page set-up
    // -----------------------------
    int addObject(int sheet, const DrawnObject &object);   // the new object's id
    std::vector<DrawnObject> objects(int sheet) const;
    SheetError moveObject(int sheet, int id, double column1, double row1, double column2, double row2);
    // Replaces the object `id` by `object` (its id ignored): the object keeps
    // its id and its place in the drawing order, so a changed state or format
    // is still the same object to whoever holds its id.
    SheetError setObject(int sheet, int id, const DrawnObject &object);
    SheetError deleteObject(int sheet, int id);
    PageSetup pageSetup(int sheet) const;
    void setPageSetup(int sheet, const PageSetup &setup);

    // Files
    // -----
    // Writes atomically: an existing file is only replaced by a complete one.
    SheetError write(const QString &path, FileType type = FileType::Workbook) const;
    // Replaces every sheet with the file's; `type` receives the file's type.
    SheetError read(const QString &path, FileType *type = nullptr);
    // The workbook in its own file format, in memory, and back (a workbook
    // kept in a database field). A refused text leaves the workbook as it was.
    QByteArray toBytes() const;
    SheetError fromBytes(const QByteArray &bytes);

    // The engine's state (workbook_impl.h), named here for the engine's own files.
    struct Impl;

private:
    // The formula `formula` names for `namedRow`, at (row, column), moved
    // from the one it keeps; nullptr when it keeps none that moves there.
    std::shared_ptr<const Formula> keptRowFormula(RowFormula &formula, int sheet, int row, int column, int namedRow);
    // `formula` keeps the formula of (row, column), just written from `text`,
    // for the next rows, when every relative row of it is the one named.
    void keepRowFormula(RowFormula &formula, int sheet, int row, int column, int namedRow, const QString &text);
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
