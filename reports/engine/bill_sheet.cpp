#include "bill_sheet.h"
#include "bill_folding.h"

#include "hand_off.h"
#include "special_columns.h"
#include "task_records.h"
#include "user_columns.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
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
constexpr int kEstimateCoefficients = 0x4000;
const QString kEstimateCode = QStringLiteral("0100000000000000");
// "Tâche introuvable :" ... "n'est pas dans le devis ..."
constexpr int kMissingTask = 994;
constexpr int kMissingTaskAfter = 2564;
// "Coefficient", the label of a coefficient without one.
constexpr int kUnnamedCoefficient = 1608;
// "Prix de base"
constexpr int kBasePrice = 6128;
// "Soit", before the words of a task without unit.
constexpr int kWordsWithoutUnit = 3744;
// "MONTANT TOTAL T.T.C." and "MONTANT TOTAL".
constexpr int kTotalWithVat = 4804;
constexpr int kTotalWithoutVat = 4795;
const QString kFreeAreaRow = QStringLiteral("START FREE AREA HERE");

sheet::Area area(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return sheet::Area{firstRow, firstColumn, lastRow, lastColumn};
}

constexpr quint8 kThin = 1;
constexpr quint8 kMedium = 2;

// A frame of thin lines around the area; the lines under its rows inside it
// are removed, the other sides of its cells stay as they are.
void outline(sheet::Workbook &book, int sheet, const sheet::Area &a)
{
    if (a.firstRow < 1 || a.lastRow < a.firstRow)
        return;
    if (a.lastRow > a.firstRow)
        book.changeFormat(sheet, area(a.firstRow, a.firstColumn, a.lastRow - 1, a.lastColumn),
                          [](sheet::CellFormat &format) { format.bottom.style = 0; });
    book.changeFormat(sheet, area(a.firstRow, a.firstColumn, a.firstRow, a.lastColumn),
                      [](sheet::CellFormat &format) { format.top.style = kThin; });
    book.changeFormat(sheet, area(a.lastRow, a.firstColumn, a.lastRow, a.lastColumn),
                      [](sheet::CellFormat &format) { format.bottom.style = kThin; });
    book.changeFormat(sheet, area(a.firstRow, a.firstColumn, a.lastRow, a.firstColumn),
                      [](sheet::CellFormat &format) { format.left.style = kThin; });
    book.changeFormat(sheet, area(a.firstRow, a.lastColumn, a.lastRow, a.lastColumn),
                      [](sheet::CellFormat &format) { format.right.style = kThin; });
}

void noFill(sheet::Workbook &book, int sheet, int firstRow, int lastRow)
{
    if (firstRow >= 1 && lastRow >= firstRow)
        book.changeFormat(sheet, area(firstRow, 1, lastRow, 9), [](sheet::CellFormat &format) {
            format.pattern = 0;
            format.patternForeground = 0xffffffff;
            format.patternBackground = 0xffffffff;
        });
}

// The frames of the bill as the report prints it: the whole bill with its
// totals, the totals, the user's free area and the two heading rows.
void frameTheBill(sheet::Workbook &book, const ReportHandOff &handOff, int total, int freeStart, int freeEnd)
{
    const int totalsEnd = total + handOff.MaxiTotalLine;
    if (total > 0) {
        outline(book, kSheet, area(1, 1, totalsEnd, 9));
        outline(book, kSheet, area(total, 1, totalsEnd, 9));
    }
    if (freeStart > 0)
        outline(book, kSheet, area(freeStart, 1, freeEnd, 9));
    outline(book, kSheet, area(1, 1, 2, 9));
    if (total > 0)
        noFill(book, kSheet, kFirstRow, totalsEnd);
    if (freeStart > 0)
        noFill(book, kSheet, total + handOff.FreeBottomLines + 2, freeEnd);
}

// The total rows' lines: a medium line left of their numbers and under the
// last, a frame round their texts and amounts.
void frameTheTotals(sheet::Workbook &book, int total, int maxiTotalLine)
{
    const int last = total + maxiTotalLine;
    book.changeFormat(kSheet, area(total, 1, last, 1), [](sheet::CellFormat &format) {
        format.left.style = kMedium;
        format.right.style = kThin;
        format.top.style = 0;
        format.bottom.style = 0;
    });
    book.changeFormat(kSheet, area(last, 1, last, 1), [](sheet::CellFormat &format) { format.bottom.style = kMedium; });
    book.changeFormat(kSheet, area(total, 2, last, 9), [](sheet::CellFormat &format) {
        format.top.style = 0;
        format.bottom.style = 0;
        format.left.style = 0;
        format.right.style = 0;
    });
    outline(book, kSheet, area(total, 2, last, 9));
    book.changeFormat(kSheet, area(total, 2, total, 9), [](sheet::CellFormat &format) { format.top.style = kThin; });
    book.changeFormat(kSheet, area(total, 2, last, 2), [](sheet::CellFormat &format) {
        format.left.style = kThin;
        format.right.style = 0;
    });
    outline(book, kSheet, area(1, 1, last, 9));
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

bool isNotAvailable(const sheet::Workbook &book, int sheet, int row, int column)
{
    return book.text(sheet, row, column).trimmed().compare(QLatin1String("#N/A"), Qt::CaseInsensitive) == 0;
}

// With detail lines, the tasks whose amount is 0 leave the bill of the
// hand-off workbook (when some other task has one); a task whose selling
// total cannot be trusted ("#N/A") always stays.
void removeTasksWithoutAmount(sheet::Workbook &bill, const ReportSettings &settings, BillSheetState &state)
{
    const int c = settings.AmountMode != 0 ? 6 : 9;
    const int lastTree = bill.lastRow(kTreeSheet);
    const auto zero = [&](int row) {
        return !isNotAvailable(bill, kTreeSheet, row, c) && bill.number(kTreeSheet, row, c) == 0;
    };
    bool anyAmount = false;
    for (int row = lastTree; row >= 4 && !anyAmount; --row)
        anyAmount = !isNotAvailable(bill, kTreeSheet, row, c) && bill.number(kTreeSheet, row, c) != 0;
    if (!anyAmount)
        return;
    bill.setAutoRecalc(false);
    const int lastBill = bill.lastRow(kBillSheet);
    bool marked = false;
    for (int row = lastTree; row >= kFirstRow; --row) {
        if (!zero(row))
            continue;
        const int a = int(bill.number(kTreeSheet, row, kTreeBillRowColumn));
        int b = int(bill.number(kTreeSheet, row, 13));
        if (a <= 0 || b <= 0)
            continue;
        bill.clearRange(kTreeSheet, area(row, 1, row, kLastSheetColumn), sheet::ClearKind::Contents);
        bill.clearRange(kBillSheet, area(a, 1, a + 1, kLastSheetColumn), sheet::ClearKind::Contents);
        state.HandOffWorkbookAltered = true;
        if (a == b)
            for (int next = a + 1; next <= lastBill; ++next)
                if (!bill.text(kBillSheet, next, kBillRowKindColumn).isEmpty()) {
                    b = next - 1;
                    break;
                }
        for (int mark = std::max(1, a - 1); mark <= b - 1; ++mark) {
            bill.setText(kBillSheet, mark, 2, QStringLiteral("[DELETE]"));
            marked = true;
        }
    }
    const int totalBefore = state.totalRow;
    int removedAbove = 0;
    if (marked) {
        const bool wasProtected = bill.isSheetProtected(kBillSheet);
        bill.setSheetProtected(kBillSheet, false);
        for (int row = bill.lastRow(kBillSheet); row >= 1; --row)
            if (bill.text(kBillSheet, row, 2) == QLatin1String("[DELETE]")) {
                bill.deleteRows(kBillSheet, row, 1);
                if (row < totalBefore)
                    ++removedAbove;
            }
        bill.setSheetProtected(kBillSheet, wasProtected);
    }
    bill.setAutoRecalc(true);
    bill.recalc();
    // A total row kept as a plain number has not followed the rows removed.
    state.totalRow = int(bill.number(kBillSheet, 1, 13));
    if (state.totalRow == totalBefore)
        state.totalRow -= removedAbove;
}

// The bill's column 2 names the tasks by their number or by their text.
void ToggleBillLabels(sheet::Workbook &bill, bool labels, BillSheetState &state)
{
    const QString numbers = QStringLiteral("Arborescence!A"), texts = QStringLiteral("Arborescence!B");
    const QString subTotal = msg(6130), labelled = msg(6318);
    const QString &from = labels ? numbers : texts, &to = labels ? texts : numbers;
    const QString &captionFrom = labels ? subTotal : labelled, &captionTo = labels ? labelled : subTotal;
    const int last = bill.lastRow(kBillSheet);
    for (int row = kFirstRow; row <= last; ++row) {
        if (!bill.hasFormula(kBillSheet, row, 2))
            continue;
        QString formula = bill.formula(kBillSheet, row, 2);
        const QString before = formula;
        formula.replace(from, to);
        if (!captionFrom.isEmpty() && !captionTo.isEmpty())
            formula.replace(captionFrom, captionTo);
        if (formula != before)
            bill.setFormula(kBillSheet, row, 2, formula);
    }
    state.LabelsShownInBill = labels;
}

// One block for the whole estimate: the first task row stays, marked, with
// the branches' title rows above it and everything else down to the totals
// removed; the detail of every task goes into it later.
void keepOneBlock(sheet::Workbook &book, BillSheetState &state)
{
    const int total = state.totalRow;
    int n = 0, s = 0;
    for (int row = 4; row <= total - 1; ++row) {
        const QString kind = book.text(kSheet, row, kRowKindColumn);
        if (kind == QLatin1String("NODE")) {
            book.clearRange(kSheet, area(row, 2, row, 9), sheet::ClearKind::Contents);
            if (!n)
                n = row;
        } else if (kind.size() == 16) {
            book.setText(kSheet, row, 1, QStringLiteral("> > "));
            book.clearRange(kSheet, area(row, 2, row, 9), sheet::ClearKind::Contents);
            s = row + 2;
            break;
        }
    }
    if (!s)
        return;
    int removed = 0;
    if (s <= total - 1) {
        book.deleteRows(kSheet, s, total - s);
        removed += total - s;
    }
    if (n && n <= s - 3) {
        book.deleteRows(kSheet, n, s - 2 - n);
        removed += s - 2 - n;
    }
    // The totals moved up with the rows removed above them.
    state.totalRow -= removed;
}

// The last row of the report: the end of the user's free area when its
// marker stands more than three rows above it, else the totals and their
// free rows. `freeStart` is the free area's first row, 0 without one.
int lastBillRow(const sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                const QString &freeAreaMarker, int total, int &freeStart)
{
    freeStart = 0;
    const int freeEnd = int(book.number(kBillSheet, 1, 11));
    if (!settings.OneDetail && !freeAreaMarker.isEmpty())
        for (int row = freeEnd; row >= kFirstRow; --row)
            if (book.text(kBillSheet, row, 1) == freeAreaMarker) {
                if (freeEnd - row > 3) {
                    freeStart = row;
                    return freeEnd;
                }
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

// The font of one of the bill's text styles (its name and size when given).
void takeFont(sheet::CellFormat &format, const HandOffTextStyle &style)
{
    if (!style.pName.isEmpty())
        format.fontName = style.pName;
    if (style.pSize > 0)
        format.fontSize = style.pSize * 20;
}

QString wordsOf(const sheet::Workbook &book, int row, int column, const ReportSettings &settings)
{
    // An amount that cannot be trusted ("#N/A" while the selling prices are
    // out of date) is not written out as zero.
    if (isNotAvailable(book, kSheet, row, column))
        return {};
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
        takeFont(format, handOff.MTp);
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
// The total rows of branches: their text starts with the sub-total caption
// (the task's text in place of its number with labels).
bool isBranchTotal(const sheet::Workbook &book, int row, const ReportSettings &settings)
{
    const QString caption = msg(settings.LabelsInsteadOfNumbers ? 6319 : 6131);
    const int cut = msg(settings.LabelsInsteadOfNumbers ? 6318 : 6130).size();
    return !caption.isEmpty() && book.text(kSheet, row, 2).left(cut).toUpper() == caption;
}

void reportMissingTask(const sheet::Workbook &book, int row, BillSheetState &state)
{
    const QString number = book.text(kSheet, row, 1);
    showMessage(msg(kMissingTask) + QLatin1Char(' ') + number + QLatin1Char(' ') + number + QStringLiteral("\r\r")
                    + msg(kMissingTaskAfter),
                MessageIcon::Critical);
    state.MissingTaskReported = true;
}

// The task of a row, or nullptr after saying once in the build that it is missing.
const TaskRecord *taskOfRow(const sheet::Workbook &book, int row, const QString &code, const TaskRecords &tasks,
                            BillSheetState &state)
{
    const TaskRecord *task = tasks.find(code);
    if (!task && !state.MissingTaskReported)
        reportMissingTask(book, row, state);
    return task;
}

// Forced selling prices of each task in its row; the estimate's row keeps its
// code in column 1, where its coefficient rows go later.
void applyForcedPrices(sheet::Workbook &book, const TaskRecords &tasks, BillSheetState &state)
{
    const int last = book.lastRow(kSheet);
    for (int row = kFirstRow; row <= last; ++row) {
        const QString code = book.text(kSheet, row, kBillRowKindColumn);
        if (code.size() != 16)
            continue;
        const TaskRecord *task = tasks.find(code);
        if (!task) {
            reportMissingTask(book, row, state);
            continue;
        }
        if (code == kEstimateCode) {
            book.setText(kSheet, row, 1, kEstimateCode);
        } else {
            book.setNumber(kSheet, row, 8, task->forcedUnitPrice);
            book.setNumber(kSheet, row, 9, task->forcedTotalPrice);
        }
    }
}

// The coefficients of a task that have a label, in order (a coefficient other
// than 1 without label is named anyway).
struct Coefficient
{
    QString label;
    double value = 1;
};

std::vector<Coefficient> labelledCoefficients(const TaskRecord &task)
{
    std::vector<Coefficient> shown;
    for (size_t i = 0; i < 5; ++i) {
        QString label = task.coefficientLabels[i];
        const double value = task.coefficientValues[i] == 0 ? 1 : task.coefficientValues[i];
        if (label.isEmpty() && value != 1)
            label = msg(kUnnamedCoefficient);
        if (!label.isEmpty())
            shown.push_back({label, value});
    }
    return shown;
}

void writeCoefficient(sheet::Workbook &book, int row, double value, const ReportSettings &settings)
{
    if (!settings.PercentCoefficients) {
        book.setNumber(kSheet, row, 4, value);
        return;
    }
    const double percent = (value - 1) * 100;
    book.setText(kSheet, row, 4,
                 (percent > 0 ? QStringLiteral("+") : QString()) + QString::number(percent, 'g', 10)
                     + QStringLiteral(" %"));
}

// The price steps of the coefficients from row `first` on; returns the price
// reached.
double writeCoefficientSteps(sheet::Workbook &book, int first, double price, const std::vector<Coefficient> &shown,
                             const ReportSettings &settings, int decimals)
{
    int row = first;
    for (const Coefficient &coefficient : shown) {
        book.setText(kSheet, row, 2, coefficient.label);
        writeCoefficient(book, row, coefficient.value, settings);
        const double next = RoundValue(price * coefficient.value, decimals);
        book.setNumber(kSheet, row, 8, next - price);
        book.setNumber(kSheet, row, 9, next);
        price = next;
        ++row;
    }
    return price;
}

// Coefficient rows: labels right-aligned, coefficients centred, the price
// steps signed.
void formatCoefficientRows(sheet::Workbook &book, int firstLabel, int first, int last, const HandOffTextStyle &style)
{
    book.changeFormat(kSheet, area(first, 1, last, 50), [&](sheet::CellFormat &format) {
        format.italic = true;
        takeFont(format, style);
        format.fontColor = paletteEntryColour(style.pcrColor);
    });
    book.changeFormat(kSheet, area(firstLabel, 2, last, 2), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Right;
        format.vertical = sheet::VerticalAlignment::Center;
        format.wrapText = false;
    });
    book.changeFormat(kSheet, area(firstLabel, 4, last, 4), [](sheet::CellFormat &format) {
        format.horizontal = sheet::HorizontalAlignment::Center;
    });
    book.changeFormat(kSheet, area(first, 4, last, 4),
                      [](sheet::CellFormat &format) { format.numberFormat = QStringLiteral("General"); });
    for (int row = first; row <= last; ++row) {
        const QString current = book.format(kSheet, row, 8).numberFormat;
        const QString own = current.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QStringLiteral("0.00")
                                                                                                 : current;
        if (own.contains(QLatin1Char(';')))
            continue;
        book.changeFormat(kSheet, area(row, 8, row, 8), [&](sheet::CellFormat &format) {
            format.numberFormat = QStringLiteral("+") + own + QStringLiteral(";-") + own + QStringLiteral(";0");
        });
    }
}

// The estimate's own coefficients under its anchor row: the base price, then
// one row per coefficient with the price it gives.
void estimateCoefficientRows(sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                             const TaskRecords &tasks, BillSheetState &state)
{
    const int last = book.lastRow(kSheet);
    int anchor = 0;
    for (int row = kFirstRow; row <= last && !anchor; ++row)
        if (book.text(kSheet, row, 1) == kEstimateCode)
            anchor = row;
    if (!anchor)
        return;
    book.clearRange(kSheet, area(anchor, 1, anchor, 1), sheet::ClearKind::Contents);
    const TaskRecord *task = tasks.find(kEstimateCode);
    if (!task) {
        if (!state.MissingTaskReported)
            reportMissingTask(book, anchor, state);
        return;
    }
    const std::vector<Coefficient> shown = labelledCoefficients(*task);
    const int j = int(shown.size());
    if (j == 0)
        return;
    // Rows R - 1 to R + j + 1 are new (R the anchor's row before): the base
    // row goes two below the branch total just above, or at R.
    const int insertAt = std::max(kFirstRow, anchor - 1);
    book.insertRows(kSheet, insertAt, j + 3);
    state.LastBillRow += j + 3;
    int m = 0;
    for (int row = anchor; row >= std::max(kFirstRow, anchor - 10) && !m; --row)
        if (isBranchTotal(book, row, settings))
            m = row;
    // Never over the rows that were there before.
    const int base = std::max(insertAt, (m ? m : anchor - 2) + 2);
    if (m)
        for (const int column : {2, 3, 8, 9})
            book.setFormat(kSheet, area(base, column, base, column), book.format(kSheet, m, column));
    book.clearRange(kSheet, area(base, 3, base, 9), sheet::ClearKind::Contents);
    book.setText(kSheet, base, 2, msg(kBasePrice));
    book.setNumber(kSheet, base, 9, task->forcedTotalPrice);
    const int lastStep = base + 1 + j;
    writeCoefficientSteps(book, base + 2, task->forcedTotalPrice, shown, settings, state.priceDecimals);
    const HandOffTextStyle &style = handOff.MTp;
    book.changeFormat(kSheet, area(base, 1, base + 1, 50), [&](sheet::CellFormat &format) {
        format.bold = true;
        takeFont(format, style);
        format.fontColor = paletteEntryColour(style.pcrColor);
    });
    formatCoefficientRows(book, base, base + 2, lastStep, style);
}

// Each task's coefficients under it: the task row shows its base price, the
// rows below how each coefficient builds the selling price, and a closing row
// the task's selling total.
void taskCoefficientRows(sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                         const TaskRecords &tasks, BillSheetState &state)
{
    for (int t = 1; t <= book.lastRow(kSheet); ++t) {
        const QString code = book.text(kSheet, t, kRowKindColumn);
        if (code.size() != 16)
            continue;
        const TaskRecord *task = taskOfRow(book, t, code, tasks, state);
        if (!task)
            continue;
        const std::vector<Coefficient> shown = labelledCoefficients(*task);
        const int j = int(shown.size());
        if (j == 0)
            continue;
        // Two rows above the next row with a kind (the task's blank rows
        // stay between), never above the task itself.
        int a = t;
        for (int row = t + 1; row <= t + 100 && row <= book.lastRow(kSheet); ++row)
            if (!book.text(kSheet, row, kRowKindColumn).isEmpty()) {
                a = std::max(t, row - 2);
                break;
            }
        book.insertRows(kSheet, a + 1, j + 3);
        state.LastBillRow += j + 3;
        const double sellingTotal = book.number(kSheet, t, 9);
        double base = sellingTotal;
        for (int i = j - 1; i >= 0; --i)
            if (shown[size_t(i)].value != 0)
                base = RoundValue(base / shown[size_t(i)].value, 2);
        book.setNumber(kSheet, t, 8, base);
        book.setNumber(kSheet, t, 9, base * book.number(kSheet, t, 4));
        writeCoefficientSteps(book, a + 2, base, shown, settings, state.priceDecimals);
        const int closing = a + j + 3;
        book.setText(kSheet, closing, 2, msg(6130) + QLatin1Char(' ') + book.text(kSheet, t, 1));
        book.setNumber(kSheet, closing, 9, sellingTotal);
        book.changeFormat(kSheet, area(closing, 2, closing, 2), [](sheet::CellFormat &format) {
            format.horizontal = sheet::HorizontalAlignment::Center;
            format.bold = true;
        });
        book.changeFormat(kSheet, area(closing, 9, closing, 9), [](sheet::CellFormat &format) { format.bold = true; });
        formatCoefficientRows(book, a + 1, a + 1, a + j + 1, handOff.STp);
        t = closing;
    }
}

// Words under every task that has a minute and under every branch total,
// preceded by the unit when the profile asks for it.
void wordsUnderEveryTask(sheet::Workbook &book, const ReportHandOff &handOff, const ReportSettings &settings,
                         const sheet::Workbook &profile, const TaskRecords &tasks, BillSheetState &state)
{
    const int column = AmountInWordsColumn(profile);
    const bool unitFirst = UnitBeforeAmountInWords(profile);
    const auto words = [&](int row) {
        QString prefix;
        if (unitFirst) {
            const QString unit = book.text(kSheet, row, 3).trimmed();
            prefix = unit.isEmpty() ? msg(kWordsWithoutUnit) + QLatin1Char(' ') : unit + QStringLiteral(" : ");
        }
        return prefix + wordsOf(book, row, column, settings);
    };
    const auto write = [&](int row, const QString &text) {
        book.setText(kSheet, row, 2, text);
        book.changeFormat(kSheet, area(row, 2, row, 2), [&](sheet::CellFormat &format) {
            format.italic = true;
            takeFont(format, handOff.NTp);
        });
    };
    for (int t = kFirstRow; t <= state.LastBillRow; ++t) {
        const QString code = book.text(kSheet, t, kRowKindColumn);
        if (code.size() != 16)
            continue;
        const TaskRecord *task = tasks.find(code);
        if (!task || !task->isAMinute)
            continue;
        const int last = book.lastRow(kSheet);
        int m = last + 1;
        for (int row = t + 1; row <= last; ++row)
            if (!book.text(kSheet, row, kRowKindColumn).isEmpty()) {
                m = row;
                break;
            }
        const int insertAt = std::max(t + 1, m - 1);
        book.insertRows(kSheet, insertAt, 2);
        state.LastBillRow += 2;
        write(insertAt + 1, words(t));
        t += 2;
    }
    for (int row = kFirstRow; row <= state.LastBillRow; ++row) {
        const bool folded = book.text(kSheet, row, 239) == QLatin1String("ABC");
        if (!folded && !isBranchTotal(book, row, settings))
            continue;
        book.clearRange(kSheet, area(row, 239, row, 239), sheet::ClearKind::Contents);
        book.insertRows(kSheet, row + 1, 2);
        state.LastBillRow += 2;
        write(row + 2, words(row));
        row += 2;
    }
}

} // namespace

bool UnitBeforeAmountInWords(const sheet::Workbook &profile)
{
    return profile.sheetCount() < 2 || profile.number(2, 1, 15) == 0;
}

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
                    const QString &freeAreaMarker, BillSheetState &state, const TaskRecords *tasks,
                    db::Database *estimate)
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
    state.MissingTaskReported = false;
    const TaskRecord *lastTask = tasks ? tasks->last() : nullptr;
    state.SingleTaskEstimate =
        tasks && tasks->count() <= 2 && lastTask && !lastTask->quantityIsNull && lastTask->quantity == 1;
    const bool coefficientMode = handOff.EnvirWord & kCoefficientMode;
    const bool coefficientsShown = tasks && coefficientMode && settings.AmountMode == 0 && !settings.HideCoefficients;

    const bool ownCodes = specialColumnsInUse(handOff, settings);
    if (ownCodes && !state.LinkedCodesSubstituted) {
        bill.setAutoRecalc(false);
        substituteLinkedCodes(bill, state);
        bill.setAutoRecalc(true);
    }

    if (settings.WithDetailLines)
        removeTasksWithoutAmount(bill, settings, state);

    int freeStart = 0;
    state.LastBillRow = lastBillRow(bill, handOff, settings, freeAreaMarker, state.totalRow, freeStart);

    // The bill with its formats, then its formulas turned into values.
    if (state.LabelsShownInBill != settings.LabelsInsteadOfNumbers) {
        bill.setAutoRecalc(false);
        ToggleBillLabels(bill, settings.LabelsInsteadOfNumbers, state);
        bill.setAutoRecalc(true);
    }
    bill.recalc();
    const int billLast = std::max(bill.lastRow(kBillSheet), 1);
    source.copyRange(bill, kBillSheet, area(1, 1, billLast, kLastSheetColumn), kSheet, 1, 1, sheet::PasteKind::All);
    frameTheBill(source, handOff, state.totalRow, freeStart, freeStart ? state.LastBillRow : 0);
    source.deleteColumns(kSheet, 13, kLastSheetColumn - 12);
    if (billLast >= kFirstRow)
        source.copyRange(bill, kBillSheet, area(kFirstRow, 1, billLast, 12), kSheet, kFirstRow, 1,
                         sheet::PasteKind::Values);

    if (ownCodes && billLast >= kFirstRow)
        source.copyRange(bill, kBillSheet, area(kFirstRow, kOwnCodeColumn, billLast, kOwnCodeColumn), kSheet,
                         kFirstRow, kOwnCodeColumn, sheet::PasteKind::Values);
    markKeyColumns(source, ownCodes);
    if (coefficientsShown && (handOff.EnvirWord & kEstimateCoefficients))
        applyForcedPrices(source, *tasks, state);
    moveKeyColumns(source);
    if (state.totalRow > 0) {
        markTotalRows(source, state.totalRow, handOff.MaxiTotalLine);
        frameTheTotals(source, state.totalRow, handOff.MaxiTotalLine);
    }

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
    if (settings.OneDetail && state.totalRow > 0)
        keepOneBlock(source, state);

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

    // The profile's own columns: formulas, cost codes summed over each
    // task's minute lines, formats and rounding; then the rows that are no
    // task rows any more, unless the last formula column marked them.
    state.LastColumn = 9;
    state.special = {};
    const bool marked = LayUserColumns(source, books.profile, settings, ownCodes, freeAreaMarker, state, [&] {
        if (!state.UserColumnsPresent)
            return;
        state.special = ReadSpecialColumns(books.profile);
        if (estimate)
            ComputeSpecialColumns(state.special, source, bill, handOff, settings, *estimate);
    });
    source.changeFormat(kSheet, area(1, 7, std::max(1, state.LastBillRow), 7),
                        [](sheet::CellFormat &format) { format.numberFormat = QStringLiteral("0.0000"); });

    // The branches to fold, marked while the report's rows are still those
    // of the bill (the rows inserted below move the marks with them).
    state.CollapseChosenBranches = settings.CollapseChosenBranches && !settings.OneDetail
                                && PrepareFoldMarks(bill, books.profile, settings.CollapseMarksFromProfile);
    if (state.CollapseChosenBranches)
        MarkFoldedRows(source, bill, books.profile, settings.CollapseMarksFromProfile, state.totalRow);
    if (!marked)
        RoundColumnAndMarkRows(source, books.profile, settings, ownCodes, freeAreaMarker, state.LastBillRow, true, 0);

    if (coefficientsShown) {
        if (handOff.EnvirWord & kEstimateCoefficients)
            estimateCoefficientRows(source, handOff, settings, *tasks, state);
        else if ((settings.WithDetailLines && settings.HideMinutes)
                 || (!settings.WithDetailLines && !settings.WithAllDetailLines))
            taskCoefficientRows(source, handOff, settings, *tasks, state);
    }

    if (!settings.WithAllDetailLines && !settings.WithDetailLines && !settings.WithMergedLines)
        RollUpUserColumns(source, books.profile, state);

    if (state.CollapseChosenBranches && !settings.WithAllDetailLines && !settings.WithDetailLines
        && !settings.WithMergedLines) {
        const int removed = FoldMarkedBranches(source, mode == 5);
        state.LastBillRow -= removed;
        if (state.totalRow > 0)
            state.totalRow -= removed;
    }

    if (mode == 5 && tasks)
        wordsUnderEveryTask(source, handOff, settings, books.profile, *tasks, state);

    if (!settings.specialType() && (settings.HideVAT || (settings.WithDetailLines && settings.AmountMode != 0)))
        hideVat(source, state);

    source.setMaxRow(kSheet, std::max(1, state.LastBillRow));
    source.recalc();
    CopyPrintSettings(bill, source);
}

void CopyPrintSettings(sheet::Workbook &handOff, sheet::Workbook &source)
{
    if (handOff.sheetCount() < kBillSheet)
        return;
    const sheet::PageSetup bill = handOff.pageSetup(kBillSheet);
    sheet::PageSetup report = source.pageSetup(kSheet);
    report.gridLines = bill.gridLines;
    report.headings = bill.headings;
    report.blackAndWhite = bill.blackAndWhite;
    report.header = bill.header;
    report.footer = bill.footer;
    report.titleFirstRow = bill.titleFirstRow;
    report.titleLastRow = bill.titleLastRow;
    report.titleFirstColumn = bill.titleFirstColumn;
    report.titleLastColumn = bill.titleLastColumn;
    report.headerMargin = bill.headerMargin;
    report.footerMargin = bill.footerMargin;
    source.setPageSetup(kSheet, report);
    sheet::PageSetup orientation = bill;
    orientation.landscape = report.landscape;
    handOff.setPageSetup(kBillSheet, orientation);
}

} // namespace kz::report
