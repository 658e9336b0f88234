/*
 * Keeps eight text styles in a settings file and applies them to the bill by task level. One pair
 * of functions turns a style into a line of text and back, and the read and save functions run it
 * over the eight keys. To apply them, selectedTreeRows turns a selection of bill rows into tree
 * rows, and applyLevelStyles walks those rows, finds each task's block in the bill, sets its font
 * and records it. Levels count from 1 but the style array and the keys count from 0, so level 1
 * uses "Police0".
 */
#include "bill_level_styles.h"

#include "quotation_build.h"
#include "quotation_settings.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/number_text.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/tasktree/row_memo_records.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/fitted_sizes.h"

#include <algorithm>

namespace kz {

namespace {

// Serves both as the section name and as the start of each key.
const QString kSection = QStringLiteral("Police");
constexpr int kCodeLength = 16;
constexpr int kFieldLength = 255;

QString keyOf(int level)
{
    return kSection + QString::number(level);
}

// Booleans as the settings file writes them.
QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Red is in the lowest byte: red 255, green 128, blue 0 give 255 + 256 * 128 = 33023. The alpha is
// dropped.
int windowsValue(QRgb colour)
{
    return qRed(colour) + 256 * qGreen(colour) + 65536 * qBlue(colour);
}

} // namespace

QString levelStylesFile()
{
    return DataPath + QStringLiteral("KZV.INI");
}

QString levelStyleText(const LevelStyle &style)
{
    // The position of a field is its only identification, so this order must match the indexes in
    // levelStyleOfText.
    return QStringList{style.fontName,
                       DotToDecimalSeparator(QString::number(style.size)),
                       booleanText(style.bold),
                       booleanText(style.italic),
                       booleanText(style.underline),
                       QString::number(style.alignment),
                       QLatin1Char(' ') + QString::number(windowsValue(style.colour))}
        .join(QLatin1Char(';'));
}

// Starts from the default style and replaces only what the text gives in usable form, so a short
// or damaged line still yields a complete style.
LevelStyle levelStyleOfText(const QString &text)
{
    LevelStyle style;
    QStringList fields;
    for (const QString &field : text.split(QLatin1Char(';')))
        fields << field.left(kFieldLength).trimmed();
    // A missing field reads as empty, which lets older or shorter lines through without an index
    // error.
    const auto field = [&fields](int i) { return i < fields.size() ? fields[i] : QString(); };
    if (!field(0).isEmpty())
        style.fontName = field(0);
    bool ok = false;
    const double size = ValueOfLocalNumber(field(1));
    // Zero, a negative size or an unreadable one keeps the default of 8.25.
    if (size > 0)
        style.size = size;
    // Only the exact word "True" switches a flag on; anything else, even "true", means false.
    style.bold = field(2) == booleanText(true);
    style.italic = field(3) == booleanText(true);
    style.underline = field(4) == booleanText(true);
    const int alignment = field(5).toInt(&ok);
    if (ok && alignment >= 0 && alignment <= 2)
        style.alignment = alignment;
    const qint64 colour = field(6).toLongLong(&ok);
    // Skipping 0 loses nothing, because the default colour is already black. Otherwise the bytes
    // are taken apart as windowsValue put them together: 33023 gives red 255, green 128, blue 0.
    if (ok && colour != 0) {
        const qint64 value = std::abs(colour);
        style.colour = qRgb(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
    }
    return style;
}

LevelStyles readLevelStyles(const QString &path)
{
    LevelStyles styles;
    const IniFile file(path);
    for (int level = 0; level < 8; ++level) {
        const QString text = file.value(kSection, keyOf(level));
        if (!text.trimmed().isEmpty())
            styles[size_t(level)] = levelStyleOfText(text);
    }
    return styles;
}

bool saveLevelStyles(const LevelStyles &styles, const QString &path)
{
    IniFile file(path);
    for (int level = 0; level < 8; ++level)
        file.setValue(kSection, keyOf(level), levelStyleText(styles[size_t(level)]));
    return file.save();
}

// "0102" followed by zeros is level 2. Counting stops at the first "00", so pairs after a gap are
// ignored.
int levelOfTaskCode(const QString &code)
{
    // The added zeros let a short or empty code be read in full pairs to the end.
    const QString padded = code + QString(kCodeLength, QLatin1Char('0'));
    int level = 0;
    for (int position = 0; position < kCodeLength; position += 2) {
        if (padded.mid(position, 2) == QStringLiteral("00"))
            break;
        ++level;
    }
    // An empty code or one starting with "00" counts 0 and is raised to 1, so level - 1 is a valid
    // index into the styles.
    return std::clamp(level, 1, 8);
}

std::optional<std::pair<int, int>> selectedTreeRows(EstimateContext &estimate, const sheet::Area &selection)
{
    const int firstRow = std::min(selection.firstRow, selection.lastRow);
    const int lastRow = std::max(selection.firstRow, selection.lastRow);
    // Whole rows means from column 1 to the last column; the ends may come in either order.
    if (std::min(selection.firstColumn, selection.lastColumn) != 1
        || std::max(selection.firstColumn, selection.lastColumn) != sheet::kMaxColumns || firstRow == lastRow)
        return std::nullopt;
    const sheet::Workbook &book = estimate.quotation();
    // From a bill row up to the first row of its task: that task's tree row.
    // A row above every task gives the first task.
    const auto treeRowOf = [&book](int row) {
        // Only a full 16-character code stops the climb, so description rows and rows with a
        // shorter mark fall to the task above them.
        for (; row > 2; --row)
            if (book.text(kBillSheet, row, BillColumn::Code).size() == kCodeLength)
                return std::max(kFirstTaskRow, int(book.number(kBillSheet, row, BillColumn::TreeRow)));
        return kFirstTaskRow;
    };
    // Each end is converted separately, and the tree rows need not come out in ascending order,
    // hence the swap. Both ends may be the same task.
    int first = treeRowOf(firstRow), last = treeRowOf(lastRow);
    if (last < first)
        std::swap(first, last);
    return std::pair{first, last};
}

// Works through the tree sheet, not the bill, because the tree row holds both the code that
// decides the level and the first bill row of the task.
void applyLevelStyles(EstimateContext &estimate, const LevelStyles &styles, int firstTreeRow, int lastTreeRow)
{
    sheet::Workbook &book = estimate.quotation();
    const FlagGuard recall(estimate.window().RunningRecall);
    const int lastBillRow = int(book.number(kBillSheet, 1, kBillLastRowCell));
    const int endOfTasks = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    // A caller may pass an end far beyond the tree; it is cut to the last used row, but never
    // below `firstTreeRow`.
    lastTreeRow = std::min(lastTreeRow, std::max(book.lastRow(kTreeSheet), firstTreeRow));
    // The task records the walk writes, in one transaction.
    db::TransactionGuard transaction(estimate.MyWorkspace());
    for (int treeRow = std::max(firstTreeRow, kFirstTaskRow); treeRow <= lastTreeRow; ++treeRow) {
        QString code = book.text(kTreeSheet, treeRow, TreeColumn::Code).trimmed();
        if (code.isEmpty())
            break;
        const LevelStyle &style = styles[size_t(levelOfTaskCode(code) - 1)];
        int first = int(book.number(kTreeSheet, treeRow, TreeColumn::FirstBillRow));
        // Passes over a task with no row in the bill and any line whose code is not 16 characters
        // long, without ending the walk.
        if (first < kFirstTaskRow || code.size() != kCodeLength)
            continue;
        // The task's block: its first row and the rows of text under it.
        int last = first;
        for (int row = first + 1;; ++row) {
            // If the bill ends before another code or the total row is met, the end of the block
            // is unknown and only its first row is styled.
            if (row > lastBillRow) {
                last = first;
                break;
            }
            // A task on row 9 with an empty code on row 10 and a code on row 11 has the block 9 to
            // 10. The total row is tested by number, so it ends the block even with an empty code.
            if (!book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty() || row == endOfTasks) {
                last = row - 1;
                break;
            }
        }
        book.changeFormat(kBillSheet, sheet::Area{first, BillColumn::Text, last, BillColumn::Text},
                          [&style](sheet::CellFormat &f) {
                              f.fontName = style.fontName;
                              // The sheet holds font sizes in twentieths of a point, so 8.25
                              // becomes 165.
                              f.fontSize = int(std::lround(style.size * 20));
                              f.bold = style.bold;
                              f.italic = style.italic;
                              f.underline = style.underline;
                              f.strikeOut = false;
                              // Forces the colour opaque, whatever alpha the style carries.
                              f.fontColor = style.colour | 0xff000000u;
                          });
        // Comes after the format change, so that the fonts recorded for the task are the new ones.
        X_RecInWPRMemo(estimate, first, code);
    }
    transaction.commit();
    // A setting of -1 means manual heights, which must not be overwritten.
    if (quotationSettings(estimate).SetRowManual != -1)
        sheet::fitRowsToColumn(book, kBillSheet, kFirstTaskRow, std::max(lastBillRow, kFirstTaskRow), BillColumn::Text);
    // Runs after the fitting and over the whole bill, not just the styled tasks, because the
    // fitting also covers every task row.
    HideBlankRows(estimate, kFirstTaskRow, book.maxRow(kBillSheet));
}

} // namespace kz
