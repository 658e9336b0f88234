// Drawn objects and page set-up: data kept with each sheet for the view and
// the print module; the linked cells of the controls.

#include "workbook_impl.h"

#include "cell_address.h"
#include "picture_objects.h"

#include <algorithm>

namespace kz::sheet {

// Stores a copy of the object under the sheet's next id, replacing any id the caller had filled
// in. Returns that id, or 0 when the sheet isn't found.
int Workbook::addObject(int sheet, const DrawnObject &object)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return 0;
    DrawnObject o = object;
    o.id = s->nextObjectId++;
    s->objects.push_back(o);
    return o.id;
}

std::vector<DrawnObject> Workbook::objects(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->objects : std::vector<DrawnObject>();
}

// Changes the four anchor values alone; an unknown sheet or id gives BadArgument.
SheetError Workbook::moveObject(int sheet, int id, double column1, double row1, double column2, double row2)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return SheetError::BadArgument;
    for (DrawnObject &o : s->objects)
        if (o.id == id) {
            o.column1 = column1, o.row1 = row1, o.column2 = column2, o.row2 = row2;
            return SheetError::None;
        }
    return SheetError::BadArgument;
}

SheetError Workbook::setObject(int sheet, int id, const DrawnObject &object)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return SheetError::BadArgument;
    const auto it = std::find_if(s->objects.begin(), s->objects.end(),
                                 [id](const DrawnObject &o) { return o.id == id; });
    if (it == s->objects.end())
        return SheetError::BadArgument;
    *it = object;
    // The assignment above also copied the caller's id, so the old one is put back; otherwise
    // moveObject and deleteObject would no longer find the object under it.
    it->id = id;
    return SheetError::None;
}

SheetError Workbook::deleteObject(int sheet, int id)
{
    SheetData *s = d->sheetAt(sheet);
    // erase_if gives the number of objects removed, so 0 means the id was unknown.
    if (!s || !std::erase_if(s->objects, [id](const DrawnObject &o) { return o.id == id; }))
        return SheetError::BadArgument;
    return SheetError::None;
}

QByteArray pictureImage(const DrawnObject &object)
{
    return isPicture(object) ? object.text.toLatin1() : QByteArray();
}

// The image bytes are kept in `text` as Latin-1, one character per byte, so pictureImage gets the
// same bytes back: 0x89 becomes U+0089 and then 0x89 again. A UTF-8 conversion here would damage
// them.
void setPictureImage(DrawnObject &object, const QByteArray &png)
{
    object.kind = kPictureObject;
    object.text = QString::fromLatin1(png);
}

PageSetup Workbook::pageSetup(int sheet) const
{
    const SheetData *s = d->sheetAt(sheet);
    return s ? s->pageSetup : PageSetup();
}

void Workbook::setPageSetup(int sheet, const PageSetup &setup)
{
    if (SheetData *s = d->sheetAt(sheet))
        s->pageSetup = setup;
}

std::optional<LinkedCell> linkedCellOf(const Workbook &book, int sheet, const DrawnObject &object)
{
    if (object.kind != DrawnObjectKind::CheckBox && object.kind != DrawnObjectKind::ListBox)
        return std::nullopt;
    const QString reference = object.sourceRange.trimmed();
    if (reference.isEmpty())
        return std::nullopt;
    LinkedCell cell;
    cell.sheet = sheet;
    QString address = reference;
    // The last '!' separates sheet from cell, since a quoted sheet name may hold one itself:
    // 'A!B'!C3 gives 'A!B' and C3.
    const qsizetype bang = reference.lastIndexOf(QLatin1Char('!'));
    if (bang >= 0) {
        QString name = reference.left(bang).trimmed();
        // Takes off the outer quotes and halves doubled ones, so 'Bob''s' becomes Bob's. The size
        // test keeps a lone quote from counting as both ends.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\'')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        cell.sheet = book.sheetIndex(name);
        address = reference.mid(bang + 1).trimmed();
    }
    const std::optional<CellAddress> at = parseCellAddress(address);
    // Sheets count from 1; this rejects an unknown sheet name as well as a bad `sheet` from the
    // caller.
    if (cell.sheet < 1 || cell.sheet > book.sheetCount() || !at)
        return std::nullopt;
    cell.row = at->row;
    cell.column = at->column;
    return cell;
}

// False means either no usable linked cell or a write that setNumber refused.
bool writeLinkedCell(Workbook &book, int sheet, const DrawnObject &object)
{
    const std::optional<LinkedCell> cell = linkedCellOf(book, sheet, object);
    if (!cell)
        return false;
    // A check box writes 1 for any nonzero state; a list box writes its state plus one, so state 2
    // writes 3.
    const double state = object.kind == DrawnObjectKind::CheckBox ? (object.state ? 1 : 0) : object.state + 1;
    return book.setNumber(cell->sheet, cell->row, cell->column, state) == SheetError::None;
}

} // namespace kz::sheet
