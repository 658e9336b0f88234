#pragma once
// What the report generator takes from the main program: the values of
// "ForReports.INI" (one per line, by position) and the quotation workbook
// "SpredRep.VTS", both left in the data folder before the generator starts.

#include <QString>
#include <QStringList>

#include <array>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct HandOffColumn
{
    QString ShownFieldName;
    qint16 PositionOfField = 0;
    qint16 HAlign = 0;
    QString NumberFormat;
    qint16 Width = 0;
    qint32 BackColor = 0;
    QString ColumnFormula;
    // Descriptors 36 to 95 only.
    bool ListBox = false;
    qint16 SummarySheet = 0;
    qint16 SummaryDataOne = 0;
    qint16 SummaryDataTwo = 0;
    qint16 AllowEntry = 0;
};

struct HandOffSummarySlot
{
    std::array<qint16, 3> values{};
    std::array<qint32, 4> colours{};
    std::array<qint16, 4> widths{};
    std::array<QString, 4> formats;
};

struct HandOffTextStyle
{
    QString pName;
    qint16 pSize = 0;
    bool pBold = false, pItalic = false, pUnderline = false, pStrikeout = false, pOutline = false,
         pShadow = false;
    qint32 pcrColor = 0;
};

struct ReportHandOff
{
    QString ReportProfilePath;        // 1
    QString EstimateDatabasePath;     // 2
    bool SellingPricesOutOfDate = false; // 3
    QString DecimalSeparator;         // 4
    qint32 MinuteExtendColor = 0;     // 5
    QString MinuteFontName;           // 6
    qint16 MinuteFontSize = 0;        // 7
    QString MasterMoney;              // 8
    QString SingleCur, MultipleCur, SingleCent, MultipleCent; // 9-12
    qint16 SharedRoundedMinute = 0;   // 13
    qint16 EnvirWord = 0;             // 14
    qint32 FreeBottomLines = 0;       // 15
    qint32 MaxiTotalLine = 0;         // 16
    HandOffTextStyle MTp;             // 17, 18, 21
    HandOffTextStyle NTp;             // 19, 20, 27-29
    QString LanguageOfLetters;        // 23
    qint16 GenreWord = 0;             // 24
    QString DisplayFileName;          // 25
    bool ForcedPriceHasToBeCompensated = false; // 26
    HandOffTextStyle STp;             // 30-37, 42
    qint16 STHAlign = 0;              // 38
    bool STbWordWrap = false;         // 39
    qint16 STVAlign = 0;              // 40
    qint16 STnOrientation = 0;        // 41
    qint16 SurlinedPVLines = 0;       // 43
    std::array<QString, 11> PathTable;           // 44-54
    std::array<qint32, 56> Palette{};             // 55-110, entries 1 to 56
    std::array<HandOffColumn, 96> MinuteColumns;  // 111-782, 1834-2373
    std::array<HandOffSummarySlot, 10> SummarySlots; // 783-932
    std::array<QString, 100> EnvVarNames, EnvVarValues; // 933-1832
    std::array<double, 100> CurrencyRate{}, HoursRateUnitPerHour{}, HoursRateInBasis{};
    std::array<QString, 100> CurrencyCode, SupplyKindName, HoursRateName, HoursRateUnitName;
    qint16 NbDecRoundedQtyInMinutes = 0; // 1833
    qint16 KindNamesFirst = 0;        // 2374, set only by exactly "-1"
    qint16 SituationEstimate = 0;     // 2375
    std::array<qint16, 100> HoursRateCurrency{}; // 2376-2475
    // Not a line: where the generator's file dialogs start (the main
    // program's last folder of its file dialogs).
    QString DialogStartFolder;
    // How many real lines were empty (each read as 0).
    int emptyRealLines = 0;
};

// Fills `handOff` from the lines of "ForReports.INI". False with a French
// message in `failure` when there are fewer lines than the format has: a
// short file is never read as zeros.
bool parseHandOffLines(const QStringList &lines, ReportHandOff &handOff, QString &failure);

// Reads "ForReports.INI" and loads "SpredRep.VTS" into `source` (then
// PrepareSourceBook). An empty real line shows its warning once per run.
// False with the French message in `failure` when either cannot be read, or
// when line 2 names no estimate database inside the cache folder.
bool ReadHandOffFile(ReportHandOff &handOff, sheet::Workbook &source, QString &failure);

// Trims sheets 1 and 2 of the hand-off workbook: rows below each sheet's
// maximum row go, its protection as it was. Errors are ignored.
void PrepareSourceBook(sheet::Workbook &source);

// Whether the empty-number warning was shown in this run (tests reset it).
bool &emptyHandOffNumberWarned();

} // namespace kz::report
