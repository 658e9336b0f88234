/*
 * Lays the profile's columns 10 to 50 onto the finished bill sheet and later totals them by level.
 * LayUserColumns fills the formula columns, lets the caller fill the special ones, then sets
 * formats, rounds the values and recalculates, recording in BillSheetState which columns are in
 * use. RollUpUserColumns relies on that state and on the level column, which it empties at the
 * end, so it has to come after LayUserColumns and can do its work only once. What a column is gets
 * read from the profile by userColumnOf each time.
 */
#include "user_columns.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <array>
#include <vector>

namespace kz::report {

namespace {

constexpr int kSheet = 1;        // the report sheet
constexpr int kLayoutSheet = 1;  // the profile's column layout
constexpr int kFirstRow = 3;
constexpr int kFirstUserColumn = 10;
constexpr int kLastUserColumn = 50;
constexpr int kCaptionRow = 2, kFormulaRow = 3, kSampleRow = 4, kTotalWordRow = 5;
// "Colonne libre", "Formule", "Totaux OUI".
constexpr int kFreeColumn = 4463;
constexpr int kFormulaCaption = 2944;
constexpr int kRolledUp = 6333;
// The start of a sample cell that keeps the bill's formats.
constexpr int kNoSampleFormat = 1450;
constexpr int kColumnFailed = 6567, kColumnFailedAdvice = 3885, kColumnFailedTitle = 2478;
const QString kWas = QStringLiteral("WAS");
const QString kLastRow = QStringLiteral("LAST ROW");

sheet::Area column(int firstRow, int lastRow, int col)
{
    return sheet::Area{firstRow, col, lastRow, col};
}

// Rows still open take part in rounding and in the search for level ends; a row marked WAS is
// passed over from then on.
bool isOpenKind(const QString &kind)
{
    return !kind.isEmpty() && kind != kLastRow && kind != kWas;
}

} // namespace

// Only the end of the format counts: "#,##0" gives 0 and "0.000" gives 3. Whatever matches no
// ending gives 2, among them an empty format, a plain "0", a unit after the digits or more than
// six decimals.
int DecimalsOfFormat(const QString &format)
{
    const QString padded = QString(20, QLatin1Char(' ')) + format.trimmed();
    if (padded.endsWith(QLatin1String("#0")))
        return 0;
    static const char *const kEndings[] = {".0", ".00", ".000", ".0000", ".00000", ".000000"};
    // The endings exclude each other: ".00" does not end with ".0".
    int decimals = 2;
    for (int n = 0; n < 6; ++n)
        if (padded.endsWith(QLatin1String(kEndings[n])))
            decimals = n + 1;
    return decimals;
}

UserColumn userColumnOf(const sheet::Workbook &profile, int col)
{
    UserColumn user;
    if (profile.sheetCount() < kLayoutSheet)
        return user;
    const QString caption = profile.text(kLayoutSheet, kCaptionRow, col).trimmed();
    const QString formulaCaption = msg(kFormulaCaption);
    // The empty check is needed because every string contains the empty one, so without it a
    // missing message would turn each column into a formula column.
    user.formula = !formulaCaption.isEmpty() && caption.contains(formulaCaption);
    user.used = !caption.isEmpty() && caption != msg(kFreeColumn);
    user.visible = !profile.isColumnHidden(kLayoutSheet, col) && profile.columnWidth(kLayoutSheet, col) > 0;
    const QString rolledUp = msg(kRolledUp);
    user.rolledUp = !rolledUp.isEmpty() && profile.text(kLayoutSheet, kTotalWordRow, col).contains(rolledUp);
    return user;
}

// The first pass turns NODE rows into WAS and rounds the numbers of open rows; formula columns and
// column 0 are not rounded. The second pass, on request, marks the rows that close a level.
void RoundColumnAndMarkRows(sheet::Workbook &source, const sheet::Workbook &profile, const ReportSettings &settings,
                            bool ownCodes, const QString &freeAreaMarker, int lastRow, bool markEnds, int col)
{
    const bool rounded = col > 0 && !userColumnOf(profile, col).formula;
    const int decimals = rounded ? DecimalsOfFormat(profile.format(kLayoutSheet, kSampleRow, col).numberFormat) : 2;
    for (int row = kFirstRow; row <= lastRow; ++row) {
        const QString own = ownCodes ? source.text(kSheet, row, kOwnCodeColumn) : QString();
        // A full sixteen-character code of the row's own goes before the kind column.
        const QString kind = own.size() == 16 ? own : source.text(kSheet, row, kRowKindColumn);
        if (kind == QLatin1String("NODE"))
            source.setText(kSheet, row, kRowKindColumn, kWas);
        else if (rounded && isOpenKind(kind) && source.cellType(kSheet, row, col) == sheet::CellType::Number)
            source.setNumber(kSheet, row, col, RoundValue(source.number(kSheet, row, col), decimals));
    }
    // The second pass must run once per bill. With depths 3, 2, 2 it marks the first 2; run again,
    // it would skip that row, compare the second 2 with the 3 and mark it too.
    if (!markEnds)
        return;
    const QString subTotal = msg(settings.LabelsInsteadOfNumbers ? 6319 : 6131);
    const int cut = msg(settings.LabelsInsteadOfNumbers ? 6318 : 6130).size();
    int previous = 0;
    bool inFreeArea = false;
    for (int row = kFirstRow; row <= lastRow; ++row) {
        if (!freeAreaMarker.isEmpty() && source.text(kSheet, row, 1) == freeAreaMarker)
            inFreeArea = true;
        const QString kind = source.text(kSheet, row, kRowKindColumn);
        if (kind == kLastRow) {
            source.setText(kSheet, row, kRowKindColumn, kWas);
            continue;
        }
        if (!isOpenKind(kind))
            continue;
        // An open row without a full code counts as level 0, so it closes whatever level came
        // before it.
        const int level = kind.size() == 16 ? TaskIndexDepth(kind) : 0;
        // A drop in level marks the row. After the free area marker, its label must also begin
        // with the sub-total text.
        if (level < previous
            && (!inFreeArea
                || (!subTotal.isEmpty() && source.text(kSheet, row, 2).toUpper().left(cut) == subTotal)))
            source.setText(kSheet, row, kRowKindColumn, kWas);
        previous = level;
    }
}

// Returns true when the level ends were marked here, which happens only if the last column in use
// is a visible formula column.
bool LayUserColumns(sheet::Workbook &source, const sheet::Workbook &profile, const ReportSettings &settings,
                    bool ownCodes, const QString &freeAreaMarker, BillSheetState &state,
                    const std::function<void()> &specialColumns)
{
    state.UserColumnsPresent = false;
    state.LastUserColumn = 0;
    bool reported = false;
    // However many columns fail, the user sees one message.
    const auto failed = [&] {
        if (!reported)
            showMessage(msg(kColumnFailed) + QStringLiteral("\r\r") + msg(kColumnFailedAdvice), MessageIcon::Critical,
                        msg(kColumnFailedTitle));
        reported = true;
    };
    const int last = std::max(1, source.lastRow(kSheet));
    std::array<UserColumn, kLastUserColumn + 1> columns{};
    for (int col = kFirstUserColumn; col <= kLastUserColumn; ++col) {
        columns[size_t(col)] = userColumnOf(profile, col);
        const UserColumn &user = columns[size_t(col)];
        // Only a caption that is exactly the formula word has its formula laid. One that merely
        // contains the word still counts as a formula column for userColumnOf and so stays
        // unrounded.
        if (profile.sheetCount() >= kLayoutSheet
            && profile.text(kLayoutSheet, kCaptionRow, col).trimmed() == msg(kFormulaCaption)) {
            // The layout's formula, written for the row of the layout cell,
            // down the whole report: its references move with each row.
            const QString formula =
                profile.text(kLayoutSheet, kFormulaRow, col).trimmed().mid(1).left(255).trimmed();
            // The steps run in order and stop at the first failure; the column is then emptied
            // from top to bottom so that no half-filled one remains.
            if (formula.isEmpty() || last < kFormulaRow
                || source.setFormula(kSheet, kFormulaRow, col, formula) != sheet::SheetError::None
                || source.copy(kSheet, column(kFormulaRow, kFormulaRow, col)) != sheet::SheetError::None
                || source.paste(kSheet, column(1, last, col), sheet::PasteKind::Formulas) != sheet::SheetError::None) {
                source.clearRange(kSheet, column(1, last, col), sheet::ClearKind::Contents);
                failed();
            }
        }
        if (user.used) {
            // Hidden columns count as well, and since the loop goes upwards the last one in use
            // stays recorded.
            state.UserColumnsPresent = true;
            state.LastUserColumn = col;
        }
    }
    for (int target : {5, 6})
        source.copyRange(source, kSheet, column(1, last, 8), kSheet, 1, target, sheet::PasteKind::Formats);
    if (specialColumns)
        specialColumns();
    if (!state.UserColumnsPresent) {
        state.LastColumn = 9;
        return false;
    }
    const int lastUser = state.LastUserColumn;
    // The amounts column 9 holds alone (the grand total, the sub-totals the
    // bill writes under an empty unit price) keep their own look: column 8
    // has none to give them there.
    std::vector<std::pair<int, sheet::CellFormat>> ownAmounts;
    for (int row = 1; row <= last; ++row)
        if (source.cellType(kSheet, row, 9) == sheet::CellType::Number
            && source.cellType(kSheet, row, 8) != sheet::CellType::Number)
            ownAmounts.emplace_back(row, source.format(kSheet, row, 9));
    // The look of column 9 moves to the new right edge before column 8's look covers it. With 12
    // as the last column, 12 takes the formats of 9, and 9 to 11 take those of 8.
    source.copyRange(source, kSheet, column(1, last, 9), kSheet, 1, lastUser, sheet::PasteKind::Formats);
    for (int col = 9; col < lastUser; ++col)
        source.copyRange(source, kSheet, column(1, last, 8), kSheet, 1, col, sheet::PasteKind::Formats);
    // The capture names a new reference because C++17 lambdas cannot capture a structured binding
    // directly.
    for (const auto &[row, format] : ownAmounts)
        source.changeFormat(kSheet, column(row, row, 9), [&format = format](sheet::CellFormat &cell) { cell = format; });
    const QString keepBill = msg(kNoSampleFormat);
    for (int col = kFirstUserColumn; col <= lastUser; ++col) {
        const UserColumn &user = columns[size_t(col)];
        if (!user.visible)
            continue;
        if (settings.columnProgress)
            settings.columnProgress(col);
        // A sample starting with the keep mark, or none, leaves the bill's formats.
        const QString sampleText = profile.text(kLayoutSheet, kSampleRow, col);
        if (!sampleText.isEmpty() && (keepBill.isEmpty() || sampleText.leftJustified(2).left(2) != keepBill)) {
            const sheet::CellFormat sample = profile.format(kLayoutSheet, kSampleRow, col);
            // Fonts and borders stay as the bill set them; the sample gives only number format,
            // alignment, wrapping and orientation.
            source.changeFormat(kSheet, column(1, last, col), [&](sheet::CellFormat &format) {
                format.numberFormat = sample.numberFormat;
                format.horizontal = sample.horizontal;
                format.wrapText = sample.wrapText;
                format.vertical = sample.vertical;
                format.orientation = sample.orientation;
            });
        }
        if (!user.formula)
            RoundColumnAndMarkRows(source, profile, settings, ownCodes, freeAreaMarker, state.LastBillRow, false, col);
    }
    // Formulas are calculated after the rounding above, so they work from the rounded values.
    source.recalc();
    bool markedWithEnds = false;
    for (int col = kFirstUserColumn; col <= lastUser; ++col) {
        const UserColumn &user = columns[size_t(col)];
        if (!user.visible || !user.formula)
            continue;
        const bool ends = col == lastUser;
        RoundColumnAndMarkRows(source, profile, settings, ownCodes, freeAreaMarker, state.LastBillRow, ends, col);
        markedWithEnds = markedWithEnds || ends;
    }
    source.recalc();
    if (settings.columnProgress)
        settings.columnProgress(0);
    state.LastColumn = lastUser;
    return markedWithEnds;
}

// Works upwards from the children, so a level's total row must stand below them. Rows of level 3
// with 10 and 20, then a level 2 row with quantity 3, give 3 × 30 = 90, and a level 1 row after it
// takes the plain 90.
void RollUpUserColumns(sheet::Workbook &source, const sheet::Workbook &profile, const BillSheetState &state)
{
    if (state.UserColumnsPresent) {
        for (int col = kFirstUserColumn; col <= kLastUserColumn; ++col) {
            if (!userColumnOf(profile, col).rolledUp)
                continue;
            // Level 8 looks at slot 9 for its children, hence ten slots.
            std::array<double, 10> sums{};
            int previous = 0;
            for (int row = 1; row <= state.LastBillRow; ++row) {
                if (source.cellType(kSheet, row, kLevelColumn) != sheet::CellType::Number)
                    continue;
                const int level = int(source.number(kSheet, row, kLevelColumn));
                if (level < 1 || level > 8)
                    continue;
                if (level < previous) {
                    const double children = sums[size_t(level + 1)];
                    source.setNumber(kSheet, row, col,
                                     level == 1 ? children : children * source.number(kSheet, row, 4));
                    // Cleared so that the next group at this depth starts from zero.
                    sums[size_t(level + 1)] = 0;
                }
                previous = level;
                // Reads the cell again after the total was written, so a parent passes its new
                // total on to its own parent.
                sums[size_t(level)] += source.number(kSheet, row, col);
            }
        }
    }
    const int last = std::max(1, source.lastRow(kSheet));
    source.clearRange(kSheet, column(1, last, kLevelColumn), sheet::ClearKind::Contents);
}

} // namespace kz::report
