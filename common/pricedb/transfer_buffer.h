#pragma once
// The transfer buffer: chosen articles travel from a price database browser
// into the minute of an estimate window through one text file,
// "KZArticl.TMP" in the TEMP folder. Configuration tools outside the suite
// write and read it too, so its layout never changes: a title line, the
// number of records, then 21 lines per record, in the Windows code page,
// each line ended by carriage return and line feed.
//
// The one writer and the one reader of that layout live here; the browser
// fills the records, the minute's insertion reads them back. The file is
// written beside its place and renamed, so a reader never meets half a file.

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace kz {

inline constexpr int kTransferRecordLines = 21;
inline constexpr int kTransferBufferMaxRecords = 100;

// Record lines 0 to 20: description, reference, family, user field, supplier,
// unit, currency, supply kind, time per unit, time kind, price, discount,
// base date, change date, quantity, forced selling price, source
// designation, text file, sheet file, comment, extended data.
using TransferRecord = std::array<QString, kTransferRecordLines>;
enum TransferLine {
    kTransferDescription = 0,
    kTransferReference = 1,
    kTransferFamily = 2,
    kTransferUserField = 3,
    kTransferSupplier = 4,
    kTransferUnit = 5,
    kTransferCurrency = 6,
    kTransferSupplyKind = 7,
    kTransferTime = 8,
    kTransferTimeKind = 9,
    kTransferPrice = 10,
    kTransferDiscount = 11,
    kTransferBaseDate = 12,
    kTransferAlterDate = 13,
    kTransferQuantity = 14,
    kTransferForcedPrice = 15,
    kTransferSource = 16,
    kTransferTextFile = 17,
    kTransferSheetFile = 18,
    kTransferComment = 19,
    kTransferExtended = 20,
};

// TEMP folder + "KZArticl.TMP".
QString transferBufferPath();

// A number as the buffer holds it: up to 15 significant digits, the local
// decimal separator, a blank in place of the sign of a value that is not
// negative, and a blank after it.
QString transferNumber(double value);

// The empty record of an article that could not be reached: 12 empty lines,
// 0 on lines 12 to 15, 5 empty lines.
TransferRecord emptyTransferRecord();

// Writes the buffer at `path` (replacing any earlier one). A line break
// inside a value becomes a blank. False with the system's reason in `error`.
bool writeTransferBuffer(const QString &path, const QList<TransferRecord> &records, QString *error);

// Reads the buffer back: every record the file holds whole, at most the
// count of line 2. Values are trimmed and their double quotes turned into
// apostrophes; with `fixedWidthLineZero` (group records) line 0 keeps its
// blanks. False when the file cannot be read.
bool readTransferBuffer(const QString &path, QList<TransferRecord> &records, bool fixedWidthLineZero = false);

// A whole number of a record line (time kind, currency index): the number
// without its fraction; 0 when it lies beyond a whole number's range.
int transferWholeNumber(double value);

// The file a record names for a line's text or calculation sheet (lines 17
// and 18): a plain file name of the TEMP folder, else nothing. Another
// program writes the buffer: a path there never reaches another folder.
QString transferAttachmentName(const QString &name);

// --- Group records ---------------------------------------------------------------------------
// Line 0 of a group record is fixed-width: characters 1-10 the quantity,
// 11-20 the database folder slot (a blank, then the number), 21-100 the
// database file name, then the text. A text ending in "{{[]}}" marks a line
// that takes no labour.
inline constexpr int kGroupHeadTextWidth = 250;
inline const QString kNoLabourMark = QStringLiteral("{{[]}}");
// A line's quantity: "0.0000000" cut to 10 characters, a separator left at
// the end becomes a blank; 0 gives 10 blanks.
QString groupLineQuantityField(double quantity);
// A group head's quantity: "0.000", padded or cut to 10 characters.
QString groupHeadQuantityField(double quantity);
QString groupSlotField(int slot);
QString groupFileField(const QString &fileName);
struct GroupLineZero
{
    double quantity = 0;
    int folder = 0;
    QString file;
    QString text;
    bool noLabour = false;
};
GroupLineZero readGroupLineZero(const QString &line);

// What a browser asks of the estimate window the articles go to: the
// transfer of the buffer just written into the active window's open minute,
// behind one undo point, the task recalculated. Installed where the estimate
// windows are composed.
struct MinuteTransfer
{
    QString designation;       // the database: folder "NN - " file name
    bool replaceSelection = false;
    int lockTheConfig = 0;     // 3: the database is locked
    bool groupInserting = false; // group records: each line names its own database
    bool keepUndoPoint = false;  // a further group of one insertion: no new undo point
    bool fromVirtual = false;    // rows of a virtual database: each line names its source (record line 16)
};
// The answer: true when the lines went in; false too when no hook is
// installed (a program without estimate windows: the buffer is all a
// transfer writes).
using MinuteTransferHook = std::function<bool(const MinuteTransfer &)>;
void installMinuteTransfer(MinuteTransferHook hook);
bool transferIntoMinute(const MinuteTransfer &transfer);

} // namespace kz
