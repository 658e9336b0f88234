#pragma once
// The model estimate left beside the converted databases: a copy of the
// template "modèle-batiprix.btp" of the program folder (a new estimate
// database where it is not installed) whose supply kinds take the names of
// the library's top families and whose hourly rates take the trades' site
// and workshop rates, both from line 10 on, as the rate articles' hours
// kinds number them.

#include "pricelibrary/core/materials.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kz::pricelib {

inline const QString kModelTemplateName = QStringLiteral("modèle-batiprix.btp");
constexpr int kFirstLibraryLine = 10;

// "Modèle Batiprix suite conversion du dd-mm-yyyy à hh.nn.ss.dev".
QString modelEstimateName(const QDateTime &at);

struct ModelResult
{
    bool ok = false;
    QString error;
};

// Makes the model estimate at `location` (which must not exist) from the
// template at `templatePath` (none: a new estimate), the top family names
// and the rates file "tauxhoraires.Seq" of `workFolder`.
ModelResult makeModelEstimate(const QString &workFolder, const QString &templatePath, const QString &location,
                              const QStringList &topFamilyNames, const ConversionReport &report);

} // namespace kz::pricelib
