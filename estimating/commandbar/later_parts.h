#pragma once
// The parts of the suite that this version does not hold yet, and the tools
// of the bar that belong to them. A click on such a tool tells the user, in
// one message, which part brings it; every other tool the dispatch table
// names acts in its views.

#include <QString>
#include <optional>
#include <span>

namespace kz {

enum class LaterPart {
    WordDocuments,      // the Word documents of an estimate and of its minute lines
    Management,         // the management register of the estimates
    RecapsAndStatistics, // the recap sheets and the statistics
    ConfigurationTools, // the external configuration tools
    Exchanges,          // the exports to and imports from other programs and Excel
    OrderExport,        // the export of the nomenclature to an order system
    BillsOfMaterials,   // the bills of materials over several estimates and the tender files
    ReportGenerator,    // the report program
    PriceLibrary,       // the conversion of the construction price library
    InternetDownloads,  // the price databases, discounts and new releases from the server
    Conversions,        // the workbooks converted into article databases
    GroupPrices,        // the selling prices of group databases put on the minute's groups
    NomenclatureCarry,  // a nomenclature line's values carried to the lines of its group
};

struct LaterTool
{
    const char *tool; // the tool's id, exactly
    LaterPart part;
};

// Every tool of a later part, sorted by id (byte order of the UTF-8 text).
std::span<const LaterTool> laterTools();
// The part that brings `toolId`; none for a tool this version holds. The
// configuration-tool entries added at run time ("ID_ConfigMenu01" ...)
// belong to the configuration tools.
std::optional<LaterPart> laterPartOf(const QString &toolId);
// The part as a sentence names it ("les documents Word du devis").
QString laterPartName(LaterPart part);
// "« Statistiques » arrive avec les récapitulatifs et les statistiques, ..."
QString laterPartMessage(const QString &caption, LaterPart part);

} // namespace kz
