/*
 * Reads the values and the workbook handed over by the main program. ReadHandOffFile fetches the
 * lines, has parseHandOffLines convert them strictly by position, checks the estimate path, loads
 * the workbook and only then fills the caller's structure. The format has no names or tags, so the
 * order of the reads in the parser is the format itself: one read added, dropped or moved shifts
 * every value after it. The decimal separator is also copied to a program-wide setting.
 */
#include "hand_off.h"

#include "common/estimatefile/estimate_paths.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <QFileInfo>

#include <algorithm>

namespace kz::report {

namespace {

// "Un nombre du fichier de transmission est vide : il est lu comme 0."
constexpr int kEmptyNumber = 6552;
constexpr int kErrorTitle = 2453;
// "Le fichier de transmission %1 est incomplet : %2 lignes au lieu de %3..."
constexpr int kShortHandOff = 9591;
// "Le fichier %1 n'a pas pu être lu :"
constexpr int kHandOffUnreadable = 9592;
// "Le classeur %1 n'a pas pu être chargé (erreur %2)."
constexpr int kWorkbookNotLoaded = 9593;
// "Le devis indiqué par le fichier de transmission (%1) n'est pas une copie de travail..."
constexpr int kEstimateNotInCache = 9595;

constexpr int kLastSheetRow = 65536;

// The flag is raised before the message is shown, so a file with many empty numbers gives a single
// message; each one is still counted in emptyRealLines.
void warnEmptyNumber()
{
    if (emptyHandOffNumberWarned())
        return;
    emptyHandOffNumberWarned() = true;
    showMessage(msg(kEmptyNumber), MessageIcon::Critical, msg(kErrorTitle));
}

// Reads the lines in order, each converted by its type.
class LineReader
{
public:
    // Keeps references only, so both the lines and the structure must outlive the reader.
    LineReader(const QStringList &lines, ReportHandOff &handOff) : m_lines(lines), m_handOff(handOff) {}
    // Each typed read goes through here and uses up exactly one line. There is no bounds check:
    // parseHandOffLines makes sure beforehand that enough lines exist.
    const QString &text() { return m_lines[m_next++]; }
    qint16 integer() { return handOffInteger(text()); }
    qint32 whole() { return handOffLong(text()); }
    bool flag() { return handOffFlagValue(text()); }
    double real()
    {
        const std::optional<double> value = handOffRealValue(text());
        if (value)
            return *value;
        ++m_handOff.emptyRealLines;
        warnEmptyNumber();
        return 0.0;
    }
    // The result is always three characters long: "EURO" becomes "EUR" and "F" becomes "F"
    // followed by two blanks.
    QString code() { return text().left(3).leftJustified(3, QLatin1Char(' ')); }
    int position() const { return m_next; }

private:
    const QStringList &m_lines;
    ReportHandOff &m_handOff;
    int m_next = 0;
};

} // namespace

bool &emptyHandOffNumberWarned()
{
    // Returned by reference so that callers can set or reset the one flag of the run.
    static bool warned = false;
    return warned;
}

bool parseHandOffLines(const QStringList &lines, ReportHandOff &h, QString &failure)
{
    // Extra lines at the end are accepted and ignored; only a short file is refused, before the
    // output structure is changed.
    if (lines.size() < kReportHandOffLines) {
        failure = msg(kShortHandOff).arg(reportHandOffPath()).arg(lines.size()).arg(kReportHandOffLines);
        return false;
    }
    // Clears values left from an earlier parse, including the emptyRealLines count, which the
    // reader only increments.
    h = ReportHandOff{};
    LineReader in(lines, h);
    h.ReportProfilePath = in.text();
    h.EstimateDatabasePath = in.text();
    h.SellingPricesOutOfDate = in.flag();
    h.DecimalSeparator = in.text();
    h.MinuteExtendColor = in.whole();
    h.MinuteFontName = in.text();
    h.MinuteFontSize = in.integer();
    h.MasterMoney = in.text();
    h.SingleCur = in.text();
    h.MultipleCur = in.text();
    h.SingleCent = in.text();
    h.MultipleCent = in.text();
    h.SharedRoundedMinute = in.integer();
    h.EnvirWord = in.integer();
    h.FreeBottomLines = in.whole();
    h.MaxiTotalLine = in.whole();
    h.MTp.pName = in.text();
    h.MTp.pSize = in.integer();
    h.NTp.pName = in.text();
    h.NTp.pSize = in.integer();
    h.MTp.pcrColor = in.whole();
    // The value is dropped, but the line must still be consumed to keep the following reads in
    // step.
    in.text(); // 22: always 0
    h.LanguageOfLetters = in.text();
    h.GenreWord = in.integer();
    h.DisplayFileName = in.text();
    h.ForcedPriceHasToBeCompensated = in.flag();
    h.NTp.pBold = in.flag();
    h.NTp.pItalic = in.flag();
    h.NTp.pUnderline = in.flag();
    h.STp.pName = in.text();
    h.STp.pSize = in.integer();
    h.STp.pBold = in.flag();
    h.STp.pItalic = in.flag();
    h.STp.pUnderline = in.flag();
    h.STp.pStrikeout = in.flag();
    h.STp.pOutline = in.flag();
    h.STp.pShadow = in.flag();
    h.STHAlign = in.integer();
    h.STbWordWrap = in.flag();
    h.STVAlign = in.integer();
    h.STnOrientation = in.integer();
    h.STp.pcrColor = in.whole();
    h.SurlinedPVLines = in.integer();
    Q_ASSERT(in.position() == 43);

    for (QString &entry : h.PathTable)
        entry = in.text();
    for (qint32 &colour : h.Palette)
        colour = in.whole();
    for (HandOffColumn &column : h.MinuteColumns) {
        column.ShownFieldName = in.text();
        column.PositionOfField = in.integer();
        column.HAlign = in.integer();
        column.NumberFormat = in.text();
        column.Width = in.integer();
        column.BackColor = in.whole();
        column.ColumnFormula = in.text();
    }
    for (HandOffSummarySlot &slot : h.SummarySlots) {
        for (qint16 &value : slot.values)
            value = in.integer();
        for (int sub = 0; sub < 4; ++sub) {
            slot.colours[size_t(sub)] = in.whole();
            slot.widths[size_t(sub)] = in.integer();
            slot.formats[size_t(sub)] = in.text();
        }
    }
    // The arrays are interleaved in the file: the nine values of index 0 come first, then the nine
    // of index 1, and so on, 900 lines in all. Reading one array after another would mix them up.
    for (size_t index = 0; index < 100; ++index) {
        h.EnvVarNames[index] = in.text();
        h.EnvVarValues[index] = in.text();
        h.CurrencyRate[index] = in.real();
        h.HoursRateUnitPerHour[index] = in.real();
        h.HoursRateInBasis[index] = in.real();
        h.CurrencyCode[index] = in.code();
        h.SupplyKindName[index] = in.text();
        h.HoursRateName[index] = in.text();
        h.HoursRateUnitName[index] = in.text();
    }
    h.NbDecRoundedQtyInMinutes = in.integer();
    for (size_t column = 36; column < 96; ++column) {
        HandOffColumn &d = h.MinuteColumns[column];
        d.ListBox = in.flag();
        d.SummarySheet = in.integer();
        d.SummaryDataOne = in.integer();
        d.SummaryDataTwo = in.integer();
        d.AllowEntry = in.integer();
        for (int skipped = 0; skipped < 4; ++skipped)
            in.text();
    }
    // Compared as text, not converted to a number: "-1" with outer blanks counts, while any other
    // content, such as "1" or an empty line, gives 0.
    h.KindNamesFirst = in.text().trimmed() == QLatin1String("-1") ? -1 : 0;
    h.SituationEstimate = in.integer();
    for (qint16 &currency : h.HoursRateCurrency)
        currency = in.integer();
    Q_ASSERT(in.position() == kReportHandOffLines);
    return true;
}

bool ReadHandOffFile(ReportHandOff &handOff, sheet::Workbook &source, QString &failure)
{
    QStringList lines;
    QString reason;
    if (!readHandOffLines(reportHandOffPath(), lines, reason)) {
        failure = msg(kHandOffUnreadable).arg(reportHandOffPath()) + QLatin1Char(' ') + reason;
        return false;
    }
    // Parsed into a local structure, so the caller's handOff stays as it was if a later step
    // fails.
    ReportHandOff read;
    if (!parseHandOffLines(lines, read, failure))
        return false;
    // Line 2 is a path read from a file: only an existing working copy of the
    // cache folder is opened, never a file elsewhere.
    const QString database = read.EstimateDatabasePath.trimmed();
    if (database.isEmpty() || !QFileInfo(database).isFile() || !isInsideCacheFolder(database)) {
        failure = msg(kEstimateNotInCache).arg(read.EstimateDatabasePath);
        return false;
    }
    const sheet::SheetError error = source.read(reportWorkbookPath());
    if (error != sheet::SheetError::None) {
        failure = msg(kWorkbookNotLoaded).arg(reportWorkbookPath()).arg(int(error));
        return false;
    }
    handOff = std::move(read);
    // The generator's own file dialogs start where the main program's last
    // one was, and its numbers read and show as the main program's do.
    handOff.DialogStartFolder = SecondPath;
    // The name on the left is the program-wide setting, not the member. Anything other than a
    // point or a comma leaves that setting unchanged.
    if (handOff.DecimalSeparator == QLatin1String(".") || handOff.DecimalSeparator == QLatin1String(","))
        DecimalSeparator = handOff.DecimalSeparator;
    PrepareSourceBook(source);
    return true;
}

void PrepareSourceBook(sheet::Workbook &source)
{
    // Remembered and selected again at the end, so the caller finds the same current sheet.
    const int selected = source.currentSheet();
    for (int sheet = 1; sheet <= std::min(2, source.sheetCount()); ++sheet) {
        // Protection is lifted for the deletion and then put back as found, so an unprotected
        // sheet doesn't become protected.
        const bool wasProtected = source.isSheetProtected(sheet);
        source.setSheetProtected(sheet, false);
        const int maxRow = source.maxRow(sheet);
        // With a maximum row of 200, deletion starts at row 201 and covers 65336 rows, up to row
        // 65536.
        if (maxRow < kLastSheetRow - 1)
            source.deleteRows(sheet, maxRow + 1, kLastSheetRow - maxRow);
        source.setSheetProtected(sheet, wasProtected);
    }
    source.setCurrentSheet(selected);
}

} // namespace kz::report
