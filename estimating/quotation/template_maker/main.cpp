// Writes the quotation templates "PstSheet.VTS" and "BufSheet.VTS" into the
// folder named on the command line; run by the build.
#include "estimating/quotation/quotation_templates.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kz_make_templates <folder>\n");
        return 2;
    }
    QString folder = QDir::fromNativeSeparators(args.at(1));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);
    return kz::writeQuotationTemplates(folder) ? 0 : 1;
}
