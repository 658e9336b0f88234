#include "bill_sheet.h"

#include "hand_off.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/sheet/workbook.h"

#include <QColor>
#include <QHash>

namespace kz::report {

namespace {

constexpr int kTreeSheet = 1;
constexpr int kBillSheet = 2;
constexpr int kSheet = 1; // the source sheet of the report
constexpr int kFirstRow = 3;
constexpr int kLastSheetRow = 65536;
constexpr int kLastSheetColumn = 256;
constexpr int kBillRowKindColumn = 10;
constexpr int kTreeCodeColumn = 10;
constexpr int kTreeBillRowColumn = 12;
constexpr int kTreeLinkGroupColumn = 47;
constexpr int kLastLinkGroup = 32000;
constexpr int kSequenceStep = 10000;
constexpr int kCoefficientMode = 0x800;
// "MONTANT TOTAL T.T.C." and "MONTANT TOTAL".
constexpr int kTotalWithVat = 4804;
constexpr int kTotalWithoutVat = 4795;
const QString kFreeAreaRow = QStringLiteral("START FREE AREA HERE");

sheet::Area area(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    sheet::Area a;
    a.firstRow = firstRow;
    a.firstColumn = firstColumn;
    a.lastRow = lastRow;
    a.lastColumn = lastColumn;
    return a;
}

bool specialColumnsInUse(const ReportHandOff &handOff, const ReportSettings &settings)
{
    return !(handOff.EnvirWord & kCoefficientMode) && !settings.specialType();
}

// Every task of a link group shows under the code of the group's first task
// in tree order; the bill keeps each task's own code in the scratch column.
void substituteLinkedCodes(sheet::Workbook &book, BillSheetState &state)
{
    book.clearRange(kBillSheet, area(1, kOwnCodeColumn, std::max(1, book.lastRow(kBillSheet)), kOwnCodeColumn),
                    sheet::ClearKind::Contents);
    QHash<int, QString> firstCode;
    const int last = book.lastRow(kTreeSheet);
    for (int row = kFirstRow; row <= last; ++row) {
        const int group = int(book.number(kTreeSheet, row, kTreeLinkGroupColumn));
        if (group <= 0 || group > kLastLinkGroup)
            continue;
        const auto recorded = firstCode.constFind(group);
        if (recorded == firstCode.constEnd()) {
            firstCode.insert(group, book.text(kTreeSheet, row, kTreeCodeColumn));
            continue;
        }
        const int billRow = int(book.number(kTreeSheet, row, kTreeBillRowColumn));
        if (billRow <= 0)
            continue;
        book.setText(kBillSheet, billRow, kOwnCodeColumn, book.text(kBillSheet, billRow, kBillRowKindColumn));
        book.setText(kTreeSheet, row, kTreeCodeColumn, *recorded);
        book.setText(kBillSheet, billRow, kBillRowKindColumn, *recorded);
        state.LinkedCodesSubstituted = true;
    }
}

// The last row of the report: the end of the user's free area when its
// marker stands more than three rows above it, else the totals and their
// free rows.
int lastBillRow(const sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                const QString &freeAreaMarker, int total)
{
    const int freeEnd = int(book.number(kBillSheet, 1, 11));
    if (!settings.OneDetail && !freeAreaMarker.isEmpty())
        for (int row = freeEnd; row >= kFirstRow; --row)
            if (book.text(kBillSheet, row, 1) == freeAreaMarker) {
                if (freeEnd - row > 3)
                    return freeEnd;
                break;
            }
    return total + handOff.FreeBottomLines;
}

void markKeyColumns(sheet::Workbook &book, bool ownCodes)
{
    const int last = book.lastRow(kSheet);
    book.clearRange(kSheet, area(1, 11, std::max(1, last), 11), sheet::ClearKind::Contents);
    book.clearRange(kSheet, area(1, kLevelColumn, std::max(1, last), kLevelColumn), sheet::ClearKind::Contents);
    int key = 0;
    for (int row = kFirstRow; row <= last; ++row) {
        const QString kind = book.text(kSheet, row, kBillRowKindColumn);
        if (kind.size() <= 2)
            continue;
        key += kSequenceStep;
        book.setNumber(kSheet, row, 11, key);
        if (kind.size() == 16) {
            const QString own = book.text(kSheet, row, kOwnCodeColumn);
            book.setNumber(kSheet, row, kLevelColumn, TaskIndexDepth(ownCodes && own.size() == 16 ? own : kind));
        }
    }
}

// The hidden key columns 10 to 12 go to 110 to 112, columns 10 to 109 are
// left empty for the user columns.
void moveKeyColumns(sheet::Workbook &book)
{
    const int last = book.lastRow(kSheet);
    if (last < 1)
        return;
    for (int row = 1; row <= last; ++row)
        for (int column = 10; column <= 12; ++column) {
            const sheet::Value value = book.value(kSheet, row, column);
            if (book.cellType(kSheet, row, column) != sheet::CellType::Empty)
                book.setValue(kSheet, row, column + 100, value);
        }
    book.clearRange(kSheet, area(1, 10, last, 109), sheet::ClearKind::All);
}

void markTotalRows(sheet::Workbook &book, int total, int maxiTotalLine)
{
    const int last = total + maxiTotalLine;
    book.changeFormat(kSheet, area(total, 2, last, 2), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Center;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = true;
    });
    for (int row = total; row <= last; ++row)
        if (book.cellType(kSheet, row, 1) == sheet::CellType::Empty)
            book.setText(kSheet, row, 1, QString(10, QLatin1Char(' ')));
}

// Without VAT: the rows of the total with VAT and the one before it go, the
// row above becomes the report's total.
void hideVat(sheet::Workbook &book, BillSheetState &state)
{
    const QString withVat = msg(kTotalWithVat);
    if (withVat.isEmpty())
        return;
    for (int row = book.lastRow(kSheet); row >= kFirstRow; --row) {
        if (!book.text(kSheet, row, 2).startsWith(withVat))
            continue;
        if (row - 2 < 1)
            return;
        book.deleteRows(kSheet, row - 1, 2);
        book.changeFormat(kSheet, area(row - 2, 1, row - 2, state.LastColumn), [](sheet::CellFormat &format) {
            format.bottom.style = 1;
        });
        book.setText(kSheet, row - 2, 2, msg(kTotalWithoutVat));
        state.LastBillRow -= 2;
        return;
    }
}

QString wordsOf(const sheet::Workbook &book, int row, int column, const ReportSettings &settings)
{
    return AmountInWords(book.number(kSheet, row, column), settings.ReportedLanguageOfLetters,
                         settings.ReportedMultipleCur, settings.ReportedGenreWord, settings.ReportedSingleCur,
                         settings.ReportedSingleCent, settings.ReportedMultipleCent);
}

// A row of words under the totals: italics in the font of the totals' style.
void writeWordsRow(sheet::Workbook &book, int row, const QString &words, const ReportHandOff &handOff)
{
    book.setText(kSheet, row, 2, words);
    book.changeFormat(kSheet, area(row, 2, row, 9), [&](sheet::CellFormat &format) {
        format.italic = true;
        if (!handOff.MTp.pName.isEmpty())
            format.fontName = handOff.MTp.pName;
        if (handOff.MTp.pSize > 0)
            format.fontSize = handOff.MTp.pSize * 20;
        format.fontColor = 0xff000000;
    });
    book.setRowsAutoHeight(kSheet, row, row, true);
}

// Under the total row (mode 1, and modes 3 and 5 without further total rows).
void wordsUnderTheTotal(sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                        int column, BillSheetState &state)
{
    const int total = state.totalRow;
    book.insertRows(kSheet, total + 1, 1);
    writeWordsRow(book, total + 1, wordsOf(book, total, column, settings), handOff);
    ++state.LastBillRow;
}

// Under the first of the three rows after the total labelled as the total
// with VAT (mode 2).
void wordsUnderTheLabelledRow(sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                              int column, BillSheetState &state)
{
    const QString label = msg(kTotalWithVat);
    for (int row = state.totalRow + 1; row <= state.totalRow + 3 && !label.isEmpty(); ++row)
        if (book.text(kSheet, row, 2).startsWith(label)) {
            book.insertRows(kSheet, row + 1, 1);
            writeWordsRow(book, row + 1, wordsOf(book, row, column, settings), handOff);
            ++state.LastBillRow;
            return;
        }
}

// Under each total row (modes 3 and 5 with total rows): the words row below
// each, the last total moved down one row so that its words keep its formats.
void wordsUnderEachTotal(sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                         int column, BillSheetState &state)
{
    const int m = handOff.MaxiTotalLine;
    int i = m < 5 ? -1 : 0;
    for (int row = state.totalRow; i < m && row <= kLastSheetRow - 1; ++row) {
        if (book.text(kSheet, row, 2).trimmed().isEmpty())
            continue;
        if (i < m - 1) {
            book.insertRows(kSheet, row + 1, 1);
        } else {
            book.insertRows(kSheet, row, 1);
            book.copyRange(book, kSheet, area(row + 1, 2, row + 1, 9), kSheet, row, 2, sheet::PasteKind::Values);
            book.clearRange(kSheet, area(row + 1, 2, row + 1, 9), sheet::ClearKind::Contents);
        }
        ++state.LastBillRow;
        book.setText(kSheet, row + 1, 1, QStringLiteral("LETTERS"));
        ++row;
        ++i;
    }
    for (int row = state.totalRow; row <= state.totalRow + 10 + m; ++row)
        if (book.text(kSheet, row, 1) == QLatin1String("LETTERS")) {
            book.clearRange(kSheet, area(row, 1, row, 1), sheet::ClearKind::Contents);
            writeWordsRow(book, row, wordsOf(book, row - 1, column, settings), handOff);
        }
}

// The rows that are no longer task rows of the report: the branches' title
// rows, their total rows above the free area (or labelled as a sub-total)
// and the bill's last row become "WAS".
void markFormerRows(sheet::Workbook &book, bool ownCodes, const QString &freeAreaMarker, int lastRow)
{
    const QString was = QStringLiteral("WAS");
    const auto isOpen = [&](const QString &kind) {
        return !kind.isEmpty() && kind != QLatin1String("LAST ROW") && kind != was;
    };
    for (int row = kFirstRow; row <= lastRow; ++row) {
        const QString own = ownCodes ? book.text(kSheet, row, kOwnCodeColumn) : QString();
        const QString kind = own.size() == 16 ? own : book.text(kSheet, row, kRowKindColumn);
        if (kind == QLatin1String("NODE"))
            book.setText(kSheet, row, kRowKindColumn, was);
    }
    const QString subTotal = msg(6131);
    const int cut = msg(6130).size();
    int previous = 0;
    bool inFreeArea = false;
    for (int row = kFirstRow; row <= lastRow; ++row) {
        if (!freeAreaMarker.isEmpty() && book.text(kSheet, row, 1) == freeAreaMarker)
            inFreeArea = true;
        const QString kind = book.text(kSheet, row, kRowKindColumn);
        if (kind == QLatin1String("LAST ROW")) {
            book.setText(kSheet, row, kRowKindColumn, was);
            continue;
        }
        if (!isOpen(kind))
            continue;
        const int level = kind.size() == 16 ? TaskIndexDepth(kind) : 0;
        if (level < previous
            && (!inFreeArea
                || (!subTotal.isEmpty() && book.text(kSheet, row, 2).toUpper().left(cut) == subTotal)))
            book.setText(kSheet, row, kRowKindColumn, was);
        previous = level;
    }
}

} // namespace

int AmountInWordsColumn(const sheet::Workbook &profile)
{
    if (profile.sheetCount() < 2)
        return 9;
    const double column = profile.number(2, 1, 14);
    return column >= 1 && column <= 255 ? int(column) : 9;
}

int PriceDecimals(int sharedRoundedMinute)
{
    switch (sharedRoundedMinute) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    case 3: return -1;
    case 4: return -2;
    default: return 0;
    }
}

unsigned int paletteEntryColour(qint32 stored)
{
    return qRgb(stored & 0xff, (stored >> 8) & 0xff, (stored >> 16) & 0xff);
}

void BuildBillSheet(ReportBooks books, const ReportHandOff &handOff, const ReportSettings &settings,
                    const QString &freeAreaMarker, BillSheetState &state)
{
    sheet::Workbook &source = books.source;
    sheet::Workbook &bill = books.handOff;

    // Preparation: decimals, the bill's palette in every report workbook.
    state.priceDecimals = PriceDecimals(handOff.SharedRoundedMinute);
    for (int entry = 1; entry <= 56; ++entry) {
        const QRgb colour = paletteEntryColour(handOff.Palette[size_t(entry - 1)]);
        books.exportCopy.setPaletteColor(entry, colour);
        source.setPaletteColor(entry, colour);
        books.profile.setPaletteColor(entry, colour);
    }
    source.setAutoRecalc(false);
    // The sheet is rebuilt; the workbook's defined names (the header names
    // of the build) stay.
    if (source.lastRow(kSheet) > 0)
        source.clearRange(kSheet, area(1, 1, source.lastRow(kSheet), kLastSheetColumn), sheet::ClearKind::All);
    source.setSheetProtected(kSheet, false);
    state.totalRow = int(bill.number(kBillSheet, 1, 13));

    const bool ownCodes = specialColumnsInUse(handOff, settings);
    if (ownCodes && !state.LinkedCodesSubstituted) {
        bill.setAutoRecalc(false);
        substituteLinkedCodes(bill, state);
        bill.setAutoRecalc(true);
    }

    state.LastBillRow = lastBillRow(bill, handOff, settings, freeAreaMarker, state.totalRow);

    // The bill with its formats, then its formulas turned into values.
    bill.recalc();
    const int billLast = std::max(bill.lastRow(kBillSheet), 1);
    source.copyRange(bill, kBillSheet, area(1, 1, billLast, kLastSheetColumn), kSheet, 1, 1, sheet::PasteKind::All);
    source.deleteColumns(kSheet, 13, kLastSheetColumn - 12);
    if (billLast >= kFirstRow)
        source.copyRange(bill, kBillSheet, area(kFirstRow, 1, billLast, 12), kSheet, kFirstRow, 1,
                         sheet::PasteKind::Values);

    if (ownCodes && billLast >= kFirstRow)
        source.copyRange(bill, kBillSheet, area(kFirstRow, kOwnCodeColumn, billLast, kOwnCodeColumn), kSheet,
                         kFirstRow, kOwnCodeColumn, sheet::PasteKind::Values);
    markKeyColumns(source, ownCodes);
    moveKeyColumns(source);
    if (state.totalRow > 0)
        markTotalRows(source, state.totalRow, handOff.MaxiTotalLine);

    // Extent: nothing below the report's last row; a hidden row marks where
    // the user's free area starts.
    if (state.LastBillRow < source.lastRow(kSheet))
        source.deleteRows(kSheet, state.LastBillRow + 1, kLastSheetRow - state.LastBillRow);
    if (handOff.FreeBottomLines > handOff.MaxiTotalLine && state.totalRow > 0) {
        const int row = state.totalRow + handOff.MaxiTotalLine + 1;
        source.insertRows(kSheet, row, 1);
        source.setText(kSheet, row, 1, kFreeAreaRow);
        source.setRowsHidden(kSheet, row, row, true);
        ++state.LastBillRow;
    }

    // Amounts in words under the totals.
    const int wordsColumn = AmountInWordsColumn(books.profile);
    const int mode = settings.ReportedCurLetterMode;
    if (state.totalRow > 0) {
        if (mode == 1 || ((mode == 3 || mode == 5) && handOff.MaxiTotalLine == 0))
            wordsUnderTheTotal(source, handOff, settings, wordsColumn, state);
        else if (mode == 2)
            wordsUnderTheLabelledRow(source, handOff, settings, wordsColumn, state);
        else if (mode == 3 || mode == 5)
            wordsUnderEachTotal(source, handOff, settings, wordsColumn, state);
    }

    state.LastColumn = 9;
    source.changeFormat(kSheet, area(1, 7, std::max(1, state.LastBillRow), 7),
                        [](sheet::CellFormat &format) { format.numberFormat = QStringLiteral("0.0000"); });

    markFormerRows(source, ownCodes, freeAreaMarker, state.LastBillRow);

    if (!settings.specialType() && (settings.HideVAT || (settings.WithDetailLines && settings.AmountMode != 0)))
        hideVat(source, state);

    source.setMaxRow(kSheet, std::max(1, state.LastBillRow));
    source.recalc();
}

} // namespace kz::report
