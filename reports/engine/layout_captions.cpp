/*
 * Brings the layout sheet of a report profile to its six header rows and to the current language.
 * The settings sheet tells which words the profile was recorded with; from these the code decides
 * whether the header rows are there and whether captions need translating. Missing rows are
 * inserted first, because all later steps address rows 1 to 6 by fixed numbers. The nine bill
 * columns are written on each call, the user columns and header names are translated only for a
 * profile of another language, and formatting and default entries come last.
 */
#include "layout_captions.h"

#include "header_names.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"

#include <QColor>

namespace kz::report {

namespace {

constexpr int kLayout = 1;
constexpr int kSettingsSheet = 2;
// Columns 1 to 9 belong to the bill and have fixed captions; the user's own columns start after
// them.
constexpr int kFirstUserColumn = 10;
constexpr int kLastUserColumn = 50;
constexpr double kSample = 12345.6789;

// "Colonnes", the caption of the layout's first cell once it has its rows.
constexpr int kColumns = 1634;
constexpr int kBillCaption = 5854;
constexpr int kUnusedColumn = 4463;
constexpr int kFormulaColumn = 2944;
constexpr int kTotalsNo = 6332;
constexpr int kTotalsYes = 6333;
constexpr int kCurrentLayoutWords = 7008;
constexpr int kCurrentLanguage = 7002;
// Message numbers of the nine bill columns, the entry at index 0 being column 1.
constexpr int kBillColumnNames[9] = {4899, 4441, 6605, 5558, 1968, 1967, 3551, 5469, 5465};

// The words assumed when the profile keeps none of its own, in which case it counts as recorded in
// French.
const QString kCanonicalLayoutWords = QStringLiteral("/Colonne/Totaux OUI/Totaux NON/cf COL. H/");
const QString kCanonicalCostCodes =
    QStringLiteral("/FO-PR/FO-PV/FO-PF/FO-PP/MO-PF/FO-QT/MO-QT/MO-PR/MO-PV/MN-PR/MN-PV/MO-HR/");

// Each cost code, in its two forms, with the message of its text here.
constexpr struct
{
    const char *code;
    int message;
} kCostCodes[] = {
    {"FO-PR", 2915}, {"FO+PR", 2910}, {"FO-PV", 2916}, {"FO+PV", 2911}, {"FO-PF", 2913}, {"FO+PF", 2908},
    {"FO-PP", 2914}, {"FO+PP", 2909}, {"MO-PF", 4721}, {"MO+PF", 4716}, {"FO-QT", 2917}, {"FO+QT", 2912},
    {"MO-QT", 4724}, {"MO+QT", 4719}, {"MO-PR", 4722}, {"MO+PR", 4717}, {"MO-PV", 4723}, {"MO+PV", 4718},
    {"MN-PR", 4711}, {"MN+PR", 4709}, {"MN-PV", 4712}, {"MN+PV", 4710}, {"MO-HR", 4720}, {"MO+HR", 4715},
};

sheet::Area area(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return sheet::Area{firstRow, firstColumn, lastRow, lastColumn};
}

// Empty both for a blank cell and for a profile without a settings sheet; either way the canonical
// words are used.
QString settingsText(const sheet::Workbook &profile, int row)
{
    return profile.sheetCount() >= kSettingsSheet ? profile.text(kSettingsSheet, row, 1).trimmed() : QString();
}

// Translates rows 2 and 5 of the user columns by exact match with the recorded words. A caption or
// total word that matches nothing stays as the user left it.
void translateUserColumns(sheet::Workbook &profile, const QString &layoutWords, const QString &costCodes)
{
    // Worked out once, as the same pairs serve all 41 columns.
    QList<QPair<QString, QString>> codes;
    for (const auto &code : kCostCodes)
        codes.append({CVMULTILANG(QString::fromLatin1(code.code), costCodes), msg(code.message)});
    const QString totalsYes = CVMULTILANG(QStringLiteral("Totaux OUI"), layoutWords);
    const QString totalsNo = CVMULTILANG(QStringLiteral("Totaux NON"), layoutWords);
    for (int column = kFirstUserColumn; column <= kLastUserColumn; ++column) {
        const QString caption = profile.text(kLayout, 2, column).trimmed();
        if (caption.isEmpty()) {
            // The kind of column decides its caption: blank means unused, and a row 3 starting
            // with "=" means a formula column whatever its caption said. Only the remaining
            // columns are looked up among the cost codes.
            profile.setText(kLayout, 2, column, msg(kUnusedColumn));
        } else if (profile.text(kLayout, 3, column).trimmed().startsWith(QLatin1Char('='))) {
            profile.setText(kLayout, 2, column, msg(kFormulaColumn));
        } else {
            for (const auto &[recorded, current] : codes)
                if (!recorded.isEmpty() && !current.isEmpty() && caption == recorded) {
                    profile.setText(kLayout, 2, column, current);
                    break;
                }
        }
        const QString total = profile.text(kLayout, 5, column).trimmed();
        // The check for an empty cell keeps a blank from matching a recorded word that is itself
        // empty; blanks get their word at the end of TranslateColumnCaptions.
        if (!total.isEmpty() && total == totalsYes)
            profile.setText(kLayout, 5, column, msg(kTotalsYes));
        else if (!total.isEmpty() && total == totalsNo)
            profile.setText(kLayout, 5, column, msg(kTotalsNo));
        // Replaces the sample whatever the cell held, unlike the final loop of
        // TranslateColumnCaptions, which fills only empty cells.
        profile.setNumber(kLayout, 4, column, kSample);
    }
}

// Later calls paint over earlier ones, so their order gives the final look: rows 1 and 2 light,
// rows 3 to 5 light in the bill columns and white in the user's, row 6 grey.
void drawHeaderRows(sheet::Workbook &profile)
{
    const QRgb light = qRgb(255, 224, 192);
    const QRgb grey = qRgb(192, 192, 192);
    const auto fill = [&](int firstRow, int firstColumn, int lastRow, int lastColumn, QRgb colour) {
        profile.changeFormat(kLayout, area(firstRow, firstColumn, lastRow, lastColumn), [&](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = colour;
            f.patternBackground = colour;
        });
    };
    // Takes both rows before both columns, unlike fill() and area(): framed(1, 2, 1, 9) covers
    // rows 1 to 2 of columns 1 to 9. Horizontal lines are first removed throughout, then drawn
    // above the first row and below the last, so each column shows as one tall box.
    const auto framed = [&](int firstRow, int lastRow, int firstColumn, int lastColumn) {
        profile.changeFormat(kLayout, area(firstRow, firstColumn, lastRow, lastColumn), [&](sheet::CellFormat &f) {
            f.left.style = 1;
            f.right.style = 1;
            f.top.style = 0;
            f.bottom.style = 0;
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = true;
        });
        profile.changeFormat(kLayout, area(firstRow, firstColumn, firstRow, lastColumn),
                             [](sheet::CellFormat &f) { f.top.style = 1; });
        profile.changeFormat(kLayout, area(lastRow, firstColumn, lastRow, lastColumn),
                             [](sheet::CellFormat &f) { f.bottom.style = 1; });
    };
    framed(1, 2, 1, 9);
    framed(1, 2, kFirstUserColumn, kLastUserColumn);
    fill(1, 1, 2, kLastUserColumn, light);
    framed(3, 5, 1, 9);
    // Here each cell gets its own four borders, since the user fills rows 3 to 5 separately.
    profile.changeFormat(kLayout, area(3, kFirstUserColumn, 5, kLastUserColumn), [](sheet::CellFormat &f) {
        f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
    });
    fill(3, 1, 5, kLastUserColumn, light);
    profile.setRowHeight(kLayout, 1, 2, 500);
    profile.setRowHeight(kLayout, 3, 3, 1500);
    profile.setRowHeight(kLayout, 4, 5, 500);
    profile.setRowHeight(kLayout, 6, 6, 400);
    fill(4, 1, 4, kLastUserColumn, qRgb(255, 255, 255));
    fill(6, 1, 6, kLastUserColumn, grey);
    // The whole header is locked before the user's cells are opened again; in the reverse order
    // they would end up locked.
    profile.changeFormat(kLayout, area(1, 1, 6, kLastUserColumn), [](sheet::CellFormat &f) { f.locked = true; });
    // What the user edits: the formulas or kinds, samples and total words.
    profile.changeFormat(kLayout, area(3, kFirstUserColumn, 5, kLastUserColumn),
                         [](sheet::CellFormat &f) { f.locked = false; });
    fill(3, kFirstUserColumn, 5, kLastUserColumn, qRgb(255, 255, 255));
    fill(3, 1, 5, 9, light);
}

} // namespace

CaptionTranslation TranslateColumnCaptions(sheet::Workbook &profile, sheet::Workbook &source, bool onlyTheMinutes,
                                           const QString &displayFileName, db::Database &estimate,
                                           bool simpleRegisterMode)
{
    CaptionTranslation result;
    // Without a layout sheet nothing is touched and the result keeps its defaults.
    if (profile.sheetCount() < 1)
        return result;
    profile.setCurrentSheet(kLayout);
    QString layoutWords = settingsText(profile, 110);
    if (layoutWords.isEmpty()) {
        layoutWords = kCanonicalLayoutWords;
        // No recorded words means French, so a translation is due only when the current language
        // is another one.
        result.translated = msg(kCurrentLanguage) != QLatin1String("French");
    } else {
        result.translated = layoutWords != msg(kCurrentLayoutWords);
    }
    QString costCodes = settingsText(profile, 111);
    if (costCodes.isEmpty())
        costCodes = kCanonicalCostCodes;

    // A layout without its header rows gets them, once.
    const QString first = profile.text(kLayout, 1, 1);
    if (first != CVMULTILANG(QStringLiteral("Colonne"), layoutWords) && first != QLatin1String("Colonne")
        && first != msg(kColumns)) {
        // With onlyTheMinutes no rows are inserted, yet the captions and the title row count are
        // still set.
        if (!onlyTheMinutes) {
            profile.insertRows(kLayout, 1, 6);
            result.rowsInserted = true;
        }
        // Measured after the insertion: a layout of 4 rows now ends at row 10, and 10 - 6 gives
        // back 4 title rows. The lower bound of 1 covers an empty layout.
        const int last = std::max(1, profile.lastRow(kLayout));
        profile.setMaxRow(kLayout, last);
        result.TitleRowCount = std::max(1, last - 6);
        // The user columns of a layout that had no header start out as unused.
        for (int column = kFirstUserColumn; column <= kLastUserColumn; ++column)
            profile.setText(kLayout, 2, column, msg(kUnusedColumn));
    }
    for (int column = 1; column <= 9; ++column) {
        profile.setText(kLayout, 1, column, msg(kColumns));
        profile.setText(kLayout, 2, column, msg(kBillCaption));
        profile.setText(kLayout, 3, column, msg(kBillColumnNames[column - 1]));
    }
    // Only the contents of row 6 go, across 256 columns; its grey fill is set later by
    // drawHeaderRows.
    profile.clearRange(kLayout, area(6, 1, 6, 256), sheet::ClearKind::Contents);

    if (result.translated) {
        profile.setText(kLayout, 1, 1, msg(kColumns));
        translateUserColumns(profile, layoutWords, costCodes);
        // Decides for itself from row 112 whether names need renaming, while `translated` rests on
        // the layout words of row 110.
        TranslateHeaderNames(displayFileName, estimate, simpleRegisterMode, source, profile);
    }
    drawHeaderRows(profile);
    // Runs after the translation so that its own entries, already in the current language, are not
    // looked up as recorded words. Total words and samples already present are kept.
    for (int column = kFirstUserColumn; column <= kLastUserColumn; ++column) {
        if (profile.text(kLayout, 5, column).trimmed().isEmpty())
            profile.setText(kLayout, 5, column, msg(kTotalsNo));
        if (profile.cellType(kLayout, 4, column) == sheet::CellType::Empty)
            profile.setNumber(kLayout, 4, column, kSample);
    }
    return result;
}

} // namespace kz::report
