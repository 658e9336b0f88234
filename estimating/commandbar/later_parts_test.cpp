#include "later_parts.h"

#include "command_dispatcher.h"
#include "dispatch_table.h"

#include "common/command_not_available.h"
#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(LaterParts, EachToolIsATableToolThatActsSomewhereAndIsHeldOnce)
{
    const char *previous = "";
    for (const LaterTool &tool : laterTools()) {
        EXPECT_LT(std::strcmp(previous, tool.tool), 0) << tool.tool; // sorted, once
        previous = tool.tool;
        const DispatchRow *row = dispatchRow(QString::fromUtf8(tool.tool));
        ASSERT_NE(row, nullptr) << tool.tool;
        EXPECT_STRNE(row->views, "") << tool.tool << " never acts: it needs no part to bring it";
    }
}

TEST(LaterParts, ToolsFindTheirPart)
{
    const struct
    {
        const char *tool;
        std::optional<LaterPart> part;
    } cases[] = {
        {"ID_OpenAndFillWord", std::nullopt}, // the estimate's written document is built
        {"ID_SpecMsWord", LaterPart::WordDocuments},
        {"ID_DocumentMsWord", std::nullopt}, // the merge of the record is built
        {"ID_Gestiondesdevis...", std::nullopt}, // the record dialog is built
        {"ID_ExportArrays", std::nullopt}, // the line sheets export is built
        {"ID_WorkSheetMsExcel", std::nullopt}, // the view opened in the spreadsheet program is built
        {"ID_Trismultiples", std::nullopt}, // the bill of materials is built
        {"ID_Generateuretats", std::nullopt}, // the hand-off to the report generator is built
        {"ID_BasesBatiprix", std::nullopt}, // the start of the price-library program is built
        {"ID_NewQuotationParms", std::nullopt}, // the settings of new estimates are built
        {"ID_UpdateBaseWeb", std::nullopt}, // the start of the download program is built
        {"ID_MiseAjourWEB...", LaterPart::InternetDownloads},
        {"ID_ConvertFrame", LaterPart::Conversions},
        {"ID_Marchésaubordereau", std::nullopt}, // the group prices are built
        {"ID_Reporterlesvaleurs", std::nullopt}, // carrying a line's values to its group is built
        {"ID_ConfigMenu03", LaterPart::ConfigurationTools},
        {"ID_CONFIGUPGRADE12", LaterPart::ConfigurationTools},
        {"ID_Statistiques", std::nullopt}, // the recap is built
        {"ID_statistiques", std::nullopt}, // ids compare exactly
        {"ID_Save", std::nullopt},
        {"ID_Exportverssystèmedecommande", std::nullopt}, // its row names the part itself
    };
    for (const auto &c : cases)
        EXPECT_EQ(laterPartOf(QString::fromUtf8(c.tool)), c.part) << c.tool;
}

TEST(LaterParts, TheMessageNamesTheToolAndItsPart)
{
    loadLanguageFileForTests();
    for (LaterPart part : {LaterPart::WordDocuments, LaterPart::Management, LaterPart::RecapsAndStatistics,
                           LaterPart::ConfigurationTools, LaterPart::Exchanges, LaterPart::OrderExport,
                           LaterPart::BillsOfMaterials, LaterPart::ReportGenerator, LaterPart::PriceLibrary,
                           LaterPart::InternetDownloads, LaterPart::Conversions, LaterPart::GroupPrices,
                           LaterPart::NomenclatureCarry}) {
        const QString name = laterPartName(part);
        EXPECT_FALSE(name.trimmed().isEmpty()) << int(part);
        const QString text = laterPartMessage(plainCaption(QStringLiteral("&Statistiques...")), part);
        EXPECT_TRUE(text.contains(QStringLiteral("« Statistiques »"))) << text.toStdString();
        EXPECT_TRUE(text.contains(name)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('%'))) << text.toStdString();
    }
}

} // namespace
} // namespace kz
