#pragma once
// The library's materials turned into the article database "Matériaux
// Batiprix.kzb": one article per material, the library's family tree, two
// labour-rate articles per trade (site and workshop, hours kinds from 10 on),
// the rates kept in "tauxhoraires.Seq" of the working folder for the model
// estimate, and the supply kinds numbered after the top families. The
// database is written whole under a working name that the caller renames
// into place.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace kz::pricelib {

inline const QString kMaterialsDatabaseName = QStringLiteral("Matériaux Batiprix.kzb");
constexpr int kMostTopFamilies = 99;
constexpr int kFirstHoursKind = 10;

// What the conversion shows while it works: the current item, and the log;
// and whether the user has asked it to stop.
struct ConversionReport
{
    std::function<void(const QString &)> step;
    std::function<void(const QString &)> log;
    std::function<bool()> stopRequested;

    // Shows `text` as the current item; true when the conversion is to stop there.
    bool showStep(const QString &text) const
    {
        if (step)
            step(text);
        return stopRequested && stopRequested();
    }
};

// The message of a conversion the user stopped.
QString conversionStoppedMessage();

// What a group line needs of an article of the converted article database.
struct ArticleLineData
{
    QString description;
    QString reference;
    QString family;
};

struct MaterialsResult
{
    bool ok = false;
    QString error; // one French message naming the file and line, or the trade
    int articles = 0;
    int families = 0;
    int rateArticles = 0;
    QStringList topFamilyCodes; // the supply kind of a top family is its position from 1
    QStringList topFamilyNames;
    // The articles by library identifier (material identifiers, "ATELIER-"
    // and "CHANTIER-" + trade code), for the lines of the group databases.
    QHash<QString, ArticleLineData> articlesById;
};

// Makes the article database at `folder` + `fileName` (which must not
// exist) from the files of `workFolder`. On a failure the database made so
// far stays for the caller to remove.
MaterialsResult convertMaterials(const QString &workFolder, const QString &folder, const QString &fileName,
                                 const ConversionReport &report);

} // namespace kz::pricelib
