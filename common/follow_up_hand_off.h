#pragma once
// The hand-off of the main program to the work follow-up program, in the
// TEMP folder: "KZXport1.tmp", 18 lines whose meaning is their position
// (written and read through the helpers of report_hand_off_format.h), and
// "KZXport2.tmp", the estimate's quotation workbook in the workbook's own
// format. This is the one definition of the lines: the main program writes
// them from it, the follow-up program reads them with it.

#include <QString>
#include <QStringList>

namespace kz {

inline constexpr int kFollowUpHandOffLines = 18;

// The bill's "ST" text style as the hand-off carries it.
struct FollowUpTextStyle
{
    int HAlign = 4, VAlign = 2;
    bool bWordWrap = true;
    int nOrientation = 0;
    QString pName = QStringLiteral("Arial");
    int pSize = 8;
    bool pBold = true, pItalic = false, pUnderline = false, pStrikeout = false;
    qint32 pcrColor = 0;
    bool pOutline = false, pShadow = false;
};

struct FollowUpHandOff
{
    QString EstimateDatabasePath;          // the working copy of the estimate
    FollowUpTextStyle ST;
    bool ForcedPriceHasToBeCompensated = false;
    bool RoundingSwitchedOff = false;      // the estimate's rounding-off bit
    int SharedRoundedMinute = 0;           // 0 to 4
};

QString followUpHandOffPath();             // TempPath + "KZXport1.tmp"
QString followUpWorkbookPath();            // TempPath + "KZXport2.tmp"

QStringList followUpHandOffLines(const FollowUpHandOff &handOff);
// False when the lines are fewer than 18 or a number line holds no number;
// `badLine` then names the first line (1 to 18) that could not be read.
bool parseFollowUpHandOff(const QStringList &lines, FollowUpHandOff &handOff, int &badLine);

} // namespace kz
