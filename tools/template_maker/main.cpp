// Writes the workbook templates "PstSheet.VTS", "BufSheet.VTS" (quotation)
// and "ZivuZazu.VTS" (environment), and the exchange workbooks of the price
// databases ("KZArticles Form.XLS", "KZGroups Form.XLS") and the order form of
// the tender service ("SCRIBEOr.xls"), and the price library's model estimate
// ("modèle-batiprix.btp", a new estimate database) into the folder named first
// on the command line, the environment's labels taken from the language file
// of the folder named second; run by the build.
#include "common/message_table.h"
#include "estimating/boqtools/service_order_form.h"
#include "common/pricedb/exchange_templates.h"
#include "estimating/environment/environment_template.h"
#include "estimating/quotation/quotation_templates.h"
#include "common/estimatefile/estimate_database.h"
#include "platform/db/location.h"
#include "pricelibrary/core/model_estimate.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

QString folderText(const QString &argument)
{
    QString folder = QDir::fromNativeSeparators(argument);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The model estimate the price library's conversion starts from: built
// beside and renamed, so a failed build leaves no half-written template.
bool writeModelEstimateTemplate(const QString &folder)
{
    const QString target = folder + kz::pricelib::kModelTemplateName;
    const QString part = folder + QStringLiteral("~") + kz::pricelib::kModelTemplateName + QStringLiteral(".part");
    try {
        if (kz::db::databaseExists(part))
            kz::db::removeDatabase(part);
        kz::CreateEstimateDatabase(part, true, false, false);
        if (kz::db::databaseExists(target))
            kz::db::removeDatabase(target);
        kz::db::renameDatabase(part, target);
        return true;
    } catch (const kz::db::Error &error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(error.description()));
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kz_make_templates <folder> <language file folder>\n");
        return 2;
    }
    const QString folder = folderText(args.at(1));
    QDir().mkpath(folder);
    kz::loadMessageTableFrom(folderText(args.at(2)), true);
    return kz::writeQuotationTemplates(folder) && kz::writeEnvironmentTemplate(folder)
                   && kz::writeExchangeTemplates(folder)
                   && kz::writeServiceOrderForm(folder) && writeModelEstimateTemplate(folder)
               ? 0
               : 1;
}
