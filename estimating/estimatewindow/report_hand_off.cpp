/*
 * Flattens an estimate's window state, options, text styles, column layouts, rates and variables
 * into lists of text lines, and saves its workbooks beside them for other programs to read. The
 * long list is built purely by appending, so the order of the statements is the file format. The
 * short follow-up list is filled into a structure and laid out by a shared formatter. Writing the
 * report files goes text first, then workbooks 0 and 1, and stops at the first failure. Trimming
 * the quotation is separate and works on a copy. The line builders read the window slot of the
 * estimate's QuotationID and globals such as PathTable and DecimalSeparator, which must be set
 * beforehand.
 */
#include "report_hand_off.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/recalc/minute_line.h"
#include "platform/sheet/workbook.h"

#include <QColor>
#include <QSaveFile>

#include <algorithm>

namespace kz {

namespace {

// "Impossible d'écrire le fichier" (then the path and the reason).
constexpr int kCannotWriteFile = 9560;
// "Le classeur n'a pas pu être écrit (erreur %1)."
constexpr int kWorkbookNotWritten = 9561;
constexpr int kFirstFreeNumericColumn = 36;

// True is written as -1, not 1, the same value the window state uses for its own switches.
QString flag(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// QString::number ignores the locale, so no thousands separator can slip into a value.
QString whole(qint64 value)
{
    return QString::number(value);
}

// Fifteen significant digits, with the dot replaced by the decimal separator in force: with a
// comma, 0.5 gives "0,5" and 1 gives "1". The 'g' format turns to an exponent for very large or
// very small values.
QString real(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'g', 15));
}

// A stored colour (0x00BBGGRR) from a screen colour.
qint32 storedColour(QRgb rgb)
{
    // Red goes to the low byte and blue to the third, the reverse of QRgb, and alpha is dropped.
    // For example 0x11, 0x22, 0x33 becomes 0x00332211, written as 3351057.
    return qint32(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// A text of exactly three characters, blank-padded or cut.
QString threeCharacters(const QString &text)
{
    // "F" becomes "F" and two blanks, an empty text three blanks, and a longer text loses what
    // follows its third character.
    return text.left(3).leftJustified(3, QLatin1Char(' '));
}

} // namespace





// Nothing labels a value in the result, so an entry added, dropped or skipped shifts the meaning
// of all that follow. Values that are absent or reserved must still append a line. The numbers at
// the right of the statements count from 1.
QStringList reportHandOffLines(EstimateContext &estimate)
{
    QStringList lines;
    lines.reserve(kReportHandOffLines);
    const auto text = [&](const QString &value) { lines << BlankLineBreaks(value); };
    // The texts the readers take as they are (a font name, a number format)
    // cannot hold a line break either: the file's positions are its meaning.
    const auto asIs = [&](const QString &value) { lines << BlankLineBreaks(value); };
    // Integers need no cleaning, as their digits and sign cannot contain a line break.
    const auto number = [&](qint64 value) { lines << whole(value); };

    const EstimateWindowState &window = estimate.window();
    const EstimateOptions &options = estimate.document().options;
    const QuotationSettings &quotation = quotationSettings(estimate);
    const ColumnLayouts &layouts = columnLayouts(estimate);
    const EstimateRates &rates = estimateRates(estimate);
    const EnvironmentVariables &variables = environmentState(estimate).variables;
    const MinuteGridState &grid = minuteGridState(estimate);
    const EstimateWindowSlot &slot = EstimateWindows[estimate.QuotationID()];
    const TextStyle &m = quotation.MT, &n = quotation.NT, &s = quotation.ST;
    const auto option = [&](const char *label) { return qint64(options.number(QLatin1String(label))); };
    const auto optionText = [&](const char *label) { return options.text(QLatin1String(label)); };

    text(QString());                                  // 1 a report profile: none
    text(slot.WindowFilePath);                        // 2
    lines << flag(window.GlobalPVIsWrong == -1);      // 3
    text(DecimalSeparator);                           // 4
    number(layouts.GridFontColour[0]);                // 5
    asIs(layouts.GridFontName[0]);                    // 6
    number(layouts.GridFontSize[0]);                  // 7
    text(window.MasterMoney);                         // 8
    text(optionText("Double_Cur"));                   // 9
    text(optionText("Multiple_Cur"));                 // 10
    text(optionText("Double_Cent"));                  // 11
    text(optionText("Multiple_Cent"));                // 12
    number(option("Shared_Rounded_Minute"));          // 13
    // The cast makes bit 15 the sign: 0xA000 is written as -24576, not 40960.
    number(qint16(window.EnvirWord));                 // 14, the full 16 bits
    number(quotation.FreeBottomLines);                // 15
    number(quotation.MaxiTotalLine);                  // 16
    text(m.pName);                                    // 17
    number(m.pSize);                                  // 18
    text(n.pName);                                    // 19
    number(n.pSize);                                  // 20
    number(m.pcrColor);                               // 21
    // A constant that holds the position, so that the texts and numbers after it keep theirs.
    number(0);                                        // 22 reserved
    text(optionText("Language_Of_Letters"));          // 23
    number(option("Genre_Word"));                     // 24
    text(GetWindowFileName(estimate.QuotationID()));  // 25
    lines << flag(option("FCATBCompensated") != 0);   // 26
    lines << flag(n.pBold) << flag(n.pItalic) << flag(n.pUnderline); // 27-29
    text(s.pName);                                    // 30
    number(s.pSize);                                  // 31
    lines << flag(s.pBold) << flag(s.pItalic) << flag(s.pUnderline) << flag(s.pStrikeout) << flag(s.pOutline)
          << flag(s.pShadow);                         // 32-37
    number(s.HAlign);                                 // 38
    lines << flag(s.bWordWrap);                       // 39
    number(s.VAlign);                                 // 40
    number(s.nOrientation);                           // 41
    number(s.pcrColor);                               // 42
    number(grid.SurlinedPVLines);                     // 43

    // value() yields an empty text for an index past the end, so a PathTable shorter than eleven
    // entries still fills its eleven lines.
    for (int entry = 0; entry <= 10; ++entry)         // 44-54
        text(PathTable.value(entry));
    const sheet::Workbook &book = estimate.quotation();
    for (int colour = 1; colour <= 56; ++colour)      // 55-110
        number(storedColour(book.paletteColor(colour)));
    // Seven lines a column: field f (0 to 6) of column c is at 111 + 7c + f. The formula of column
    // 95 is therefore at 111 + 665 + 6 = 782, the last line of the block.
    for (const MinuteColumnDescriptor &column : layouts.MinuteColumns) { // 111-782
        text(column.ShownFieldName);
        number(column.PositionOfField);
        number(column.HAlign);
        asIs(column.NumberFormat);
        number(column.Width);
        number(column.BackColor);
        text(column.ColumnFormula);
    }
    // Fifteen lines a slot: three of its own, then three for each of four sub-columns. The number
    // format of sub-column 3 in slot 9 is at 783 + 135 + 3 + 9 + 2 = 932.
    for (const SummarySlot &summary : layouts.SummarySlots) { // 783-932
        number(summary.kind);
        number(summary.location);
        // This constant belongs to the stride of fifteen; without it the sub-columns would start
        // one line early.
        number(0);
        for (const SummarySlot::SubColumn &sub : summary.subColumns) {
            number(sub.colour);
            number(sub.width);
            text(sub.numberFormat);
        }
    }
    // Nine lines an index, mixing tables that share nothing but the index. Entry i starts at 933 +
    // 9i, so HoursRateName[99] is at 933 + 891 + 7 = 1831.
    for (int index = 0; index < 100; ++index) {       // 933-1832
        text(variables.EnvVarNames[size_t(index)]);
        // A variable's value is a text and goes out as it was stored, without the separator
        // conversion that the rates below receive.
        text(variables.EnvVarValues[size_t(index)]);
        lines << real(rates.CurrencyRate[size_t(index)]) << real(rates.HoursRateUnitPerHour[size_t(index)])
              << real(rates.HoursRateInBasis[size_t(index)]);
        text(threeCharacters(rates.CurrencyCode[size_t(index)]));
        text(rates.SupplyKindName[size_t(index)]);
        text(rates.HoursRateName[size_t(index)]);
        text(rates.HoursRateUnitName[size_t(index)]);
    }
    // The option holds a code, not the number of decimals: a stored 1 comes out as 2.
    number(GetNbDecRoundedQtyInMinutes(int(option("Shared_RQtyInMin")))); // 1833
    // Column c starts at 1834 + 9(c - 36): five values, then four zeros.
    for (int column = kFirstFreeNumericColumn; column < kMinuteColumnCount; ++column) { // 1834-2373
        const MinuteColumnDescriptor &d = layouts.MinuteColumns[size_t(column)];
        lines << flag(d.ListBox == -1);
        number(d.SummarySheet);
        number(d.SummaryDataOne);
        number(d.SummaryDataTwo);
        number(d.AllowEntry);
        // The four zeros complete the nine lines of the column, so the next one starts where a
        // reader expects it.
        lines << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
    }
    lines << flag(window.ThirdEnvirWord & 0x4000);                 // 2374
    lines << flag(grid.ThisEstimateIsASituation != 0);            // 2375
    for (int index = 0; index < 100; ++index)                      // 2376-2475
        number(rates.HoursRateCurrency[size_t(index)]);
    // Checks the total, not the order: two swapped statements would pass. Q_ASSERT does nothing in
    // builds that define QT_NO_DEBUG.
    Q_ASSERT(lines.size() == kReportHandOffLines);
    return lines;
}

// The final call takes a FollowUpHandOff and so picks the shared overload, not this function
// again.
QStringList followUpHandOffLines(EstimateContext &estimate)
{
    const EstimateWindowState &window = estimate.window();
    const TextStyle &s = quotationSettings(estimate).ST;
    FollowUpHandOff h;
    h.EstimateDatabasePath = EstimateWindows[estimate.QuotationID()].WindowFilePath;
    // The values are matched by position, so their order must follow the members of the
    // structure's style, with the colour between strikeout and outline.
    h.ST = {s.HAlign, s.VAlign, s.bWordWrap, s.nOrientation, s.pName, s.pSize, s.pBold, s.pItalic,
            s.pUnderline, s.pStrikeout, qint32(s.pcrColor), s.pOutline, s.pShadow};
    h.ForcedPriceHasToBeCompensated = estimate.document().options.number(QStringLiteral("FCATBCompensated")) != 0;
    // The mask is turned into a bool here; the formatter writes a set switch as 8192, the value of
    // the bit.
    h.RoundingSwitchedOff = (window.EnvirWord & 0x2000) != 0;
    h.SharedRoundedMinute = int(estimate.document().options.number(QStringLiteral("Shared_Rounded_Minute")));
    return followUpHandOffLines(h);
}

bool WriteQuotationWithoutMargins(const sheet::Workbook &quotation, const QString &path)
{
    sheet::Workbook copy;
    // Going through bytes gives a workbook of its own, so the trimming below cannot reach the
    // sheets on screen.
    if (copy.fromBytes(quotation.toBytes()) != sheet::SheetError::None)
        return false;
    // Sheets count from 1. The limit copes with a workbook of one sheet and leaves sheets after
    // the second untrimmed.
    for (int s = 1; s <= std::min(copy.sheetCount(), 2); ++s) {
        // The floor of 1 keeps one row and one column on a sheet that has no used cell.
        copy.setMaxRow(s, std::max(copy.lastRow(s), 1));
        copy.setMaxColumn(s, std::max(copy.lastColumn(s), 1));
    }
    return copy.write(path, sheet::FileType::Workbook) == sheet::SheetError::None;
}

QString WriteReportHandOff(EstimateContext &estimate)
{
    const auto failed = [](const QString &path, const QString &reason) {
        return msg(kCannotWriteFile) + QLatin1Char(' ') + path + QStringLiteral("\r\r") + reason;
    };
    // An empty reason means the text was written; otherwise neither workbook is attempted.
    const QString reason = writeHandOffLines(reportHandOffPath(), reportHandOffLines(estimate));
    if (!reason.isEmpty())
        return failed(reportHandOffPath(), reason);
    // Pairs each workbook's index in the estimate with its destination; the order here is the
    // order of writing.
    const struct
    {
        int book;
        QString path;
    } workbooks[] = {{0, reportWorkbookPath()}, {1, reportEnvironmentWorkbookPath()}};
    for (const auto &target : workbooks) {
        const sheet::SheetError error = estimate.workbook(target.book).write(target.path, sheet::FileType::Workbook);
        if (error != sheet::SheetError::None)
            return failed(target.path, msg(kWorkbookNotWritten).arg(int(error)));
    }
    return {};
}

} // namespace kz
