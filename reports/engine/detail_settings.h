#pragma once
// The report settings the detail lines follow beside those of the bill sheet:
// the flags of the report type, the tools of the detail and the spacing of
// rows (each on or off; set by the report window, its tools and its profile).

#include <QString>

namespace kz::report {

// (Those the bill sheet follows too are in ReportSettings.)
struct DetailSettings
{
    // The report type: captions of families from the price databases the
    // lines came from, or from the report's own family list.
    bool WithFamilies = false;
    bool WithSourceTrees = false;
    bool WithOwnTree = false;
    // The tools of the detail.
    bool ShowReferences = false;
    bool MaskDetail = false;
    bool NoGroup = false;
    bool NoLeadingZeros = false;
    bool AdjustDetailToTaskPrice = false;
    bool SingleTaskEstimate = false;
    bool CollapseChosenBranches = false;
    bool WeReGettingAnOldOne = false;
    // The minutes-only report: lines of a group or of kinds shown as one row.
    bool ShowGrouped = false;
    // Code prefix of the tasks the minutes-only report prints; empty: all.
    QString TheMinutesToPrint;
    bool DisplayAllTheBordLines = false;
    bool ShowTheGridOnReport = false;
    // Spacing of blank rows and of detail rows, 0 to 4.
    int ZeInterligne = 0;
    int ZeInterligneMinute = 0;
    QString PageSep;
    int TitleRowCount = 0;
    int PageHeaderRows = 0;
    int LaterPageHeaderRows = 0;
};

} // namespace kz::report
