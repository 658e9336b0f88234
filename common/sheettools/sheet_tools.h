#pragma once
// The sheet tools every sheet window shares: fonts, colours, borders, number
// formats, alignment and merge, rows, columns and sheets, sizes, protection,
// clipboard, find and replace, print area, page set-up, preview and print,
// export to and import from a spreadsheet file. They act on a grid
// (platform/sheetview) and its workbook through SheetToolHost, which says what
// belongs to the window: whether its sheet may change, which cells it keeps
// locked, its undo steps and where a refusal is told. Which tools a window
// offers is a table of SheetToolSpec rows, not code.

#include "common/user_prompts.h"
#include "platform/sheet/cell_format.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_printer.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

class QAction;
class QToolBar;
class QWidget;

namespace kz {

namespace sheet {
class SheetView;
class Workbook;
} // namespace sheet

// How the paste tool pastes on a sheet.
struct SheetPasteRules
{
    // The paste-special question is asked; without it the formulas are pasted.
    bool ask = true;
    // The question offers the general clipboard.
    bool generalClipboard = true;
    // References into another workbook that a paste of everything or of the
    // formulas brings are made references to this workbook's sheets.
    bool localReferences = false;
};

// The names of the sheet's workbook as the naming tools offer them.
struct SheetNamingRules
{
    // The one sheet names are pasted on and cells named on; 0: any sheet.
    int sheet = 0;
    // Told when there is no name to paste; 0: the empty list is shown.
    int noNamesMessage = 0;
};

class SheetToolHost
{
public:
    virtual ~SheetToolHost() = default;

    virtual sheet::SheetView &sheetView() = 0;
    // The owner of the dialogs the tools open.
    virtual QWidget *toolParent() = 0;
    // Whether the sheet may change now (false: locked, or shown for reading).
    virtual bool sheetEditable() const = 0;
    // Whether the window keeps cell (row, column) of `sheet` from changing.
    virtual bool cellLocked(int /*sheet*/, int /*row*/, int /*column*/) const { return false; }
    // Whether the window keeps the selected area `area` of `sheet` from
    // changing as a whole (a range it lays out itself).
    virtual bool areaLocked(int /*sheet*/, const sheet::Area & /*area*/) const { return false; }
    // What a change of a cell or an area the window keeps is refused with.
    virtual QString lockedText() const;
    // An undo step before a change, named `label`; empty: nothing to undo.
    virtual void beginStep(const QString & /*label*/) {}
    // After a change: the window puts back what it keeps (its return cells,
    // its protection) and notes that there is something to save.
    virtual void sheetChanged() {}
    // A refusal or a failure, told to the user.
    virtual void tell(const QString &text, MessageIcon icon) { showMessage(text, icon); }
    // The print job: its name, the line under the page header, the page header.
    virtual sheet::PrintOptions printOptions() const { return {}; }
    // Whether the character colour palette stays open without blocking the
    // window and colours the selection itself when the user picks a colour
    // (false: it is asked modally). The palette may outlive this host:
    // `afterColour` is what it calls once it has coloured the selection.
    virtual bool paletteApplies() const { return false; }
    virtual std::function<void()> afterColour() { return {}; }
    // How "ID_Coller" pastes on `sheet`.
    virtual SheetPasteRules pasteRules(int /*sheet*/) const { return {}; }
    // The window shows its first sheet outside edit mode at a size kept in
    // that sheet's cells IV1 and IV2: the grid settings set that size.
    virtual bool keepsShownSize() const { return false; }
    // Where names are pasted and cells named, and which names are offered.
    virtual SheetNamingRules namingRules() const { return {}; }
};

struct SheetToolSpec
{
    const char *id;
    const char *caption;
    bool checkable = false;
    bool editing = false; // enabled only while the sheet may change
};

// The tools of the line calculation sheet window, band by band (a null id
// separates groups).
std::span<const SheetToolSpec> calculationSheetOnlyOneTools();
std::span<const SheetToolSpec> calculationSheetEditingTools();
// The tools of the group sheet editing band and of the group sheet editor.
std::span<const SheetToolSpec> groupSheetTools();

// Whether `id` is one of the shared tools.
bool isSheetTool(const QString &id);

// Runs the tool `id` on the host's sheet. `pressed` is a two-state tool's new
// state; `text` a combo's text (zoom, font, size). False when `id` is no
// shared tool.
bool runSheetTool(SheetToolHost &host, const QString &id, bool pressed = false, const QString &text = {});

// What the format tools show for the active cell.
struct SheetToolStates
{
    bool bold = false, italic = false, underline = false;
    sheet::HorizontalAlignment horizontal = sheet::HorizontalAlignment::General;
    QString fontName;
    int fontPoints = 0;
};
SheetToolStates sheetToolStates(const sheet::SheetView &view);

// The zooms the zoom combo offers ("50 %" ... "150 %").
QStringList sheetZoomChoices();

// A band of a window's tools: actions named by their ids (two-state ones
// checkable), the font, size and zoom combos named likewise. The actions of
// the tools marked `editing` are added to `editingTools`.
QToolBar *buildSheetToolBand(const QString &name, std::span<const SheetToolSpec> tools,
                             std::vector<QAction *> *editingTools = nullptr);

// The same band over as many tool bars, one under the other, as it needs
// for rows of `rowWidth` characters of captions (split at the separators):
// the first is named `name`, the next ones `name` and their number
// ("Editing2").
QWidget *buildSheetToolRows(const QString &name, std::span<const SheetToolSpec> tools, int rowWidth,
                            std::vector<QAction *> *editingTools = nullptr);

// Connects the shared tools found among `window`'s children to `host`, and
// lets a right click set up the check boxes and lists of its sheet;
// `after` runs once a tool has acted (with its id). The format tools follow
// the active cell: call refreshSheetTools when the selection moves.
// The formulas of `areas` of sheet `sheet` become their values (each area
// pasted onto itself as values), the areas' cells locked and shown when
// `lock`; the sheet is protected afterwards. The first refusal stops and is
// returned.
sheet::SheetError freezeAreas(sheet::Workbook &book, int sheet, const std::vector<sheet::Area> &areas, bool lock);

void installSheetTools(QWidget &window, SheetToolHost &host, std::function<void(const QString &)> after = {});
void refreshSheetTools(QWidget &window, const sheet::SheetView &view);

} // namespace kz
