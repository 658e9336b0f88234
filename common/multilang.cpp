// CVMULTILANG: the canonical names of formula variables translated into the
// language of the estimate through a language list.
#include "message_table.h"
#include "user_prompts.h"

namespace kz {

namespace {

// The cost codes keep their place in the translated list: each code is found by
// its character position, and the translation is the five characters there.
const QString kCostCodes = QStringLiteral("/FO-PR/FO-PV/FO-PF/FO-PP/MO-PF/FO-QT/MO-QT/MO-PR/MO-PV/MN-PR/MN-PV/MO-HR/");

// The other names are translated by rank within their list.
const QString kRankedLists[] = {
    QStringLiteral("/Heure/Minute/Seconde/Jour/Semaine/Mois/An/"),
    QStringLiteral("/PxNetFourn._/PxNetFamille_/PxNetUtilis._/"),
    QStringLiteral("/ENV_NomDeFichier/ENV_CheminDeFichier/"),
    QStringLiteral("/Colonne/Totaux OUI/Totaux NON/cf COL. H/"),
    QStringLiteral("/GES_Num_Client/GES_Num_Devis/GES_Libelle_Devis/GES_Societe_Client/GES_Nom_Contact/"
                   "GES_Tel_Client/GES_Fax_Client/GES_Email_Client/GES_Ville_Client/GES_ZipCode_Client/"
                   "GES_Adresse_Client/GES_Revision_Devis/"),
};

bool isCostCode(const QString &name)
{
    return name.size() == 5 && name[2] == QLatin1Char('-') && kCostCodes.contains(QLatin1Char('/') + name + QLatin1Char('/'));
}

QString translateCostCode(const QString &code, const QString &listText)
{
    const qsizetype position = kCostCodes.indexOf(QLatin1Char('/') + code + QLatin1Char('/')) + 1;
    return listText.mid(position, 5);
}

// The element of rank `rank` (from 1) of a "/a/b/c/" list; empty when the list is shorter.
QString elementOfRank(const QString &listText, int rank)
{
    const QStringList parts = listText.split(QLatin1Char('/'));
    // parts[0] is what stands before the first "/"; element r is parts[r], and it
    // must be closed by a following "/".
    if (rank < 1 || rank + 1 >= parts.size())
        return {};
    return parts[rank];
}

} // namespace

QString CVMULTILANG(const QString &name, const QString &listText)
{
    if (listText.isEmpty())
        return name;

    if (isCostCode(name))
        return translateCostCode(name, listText);

    if (name.size() == 5 && name[2] == QLatin1Char('+')) {
        QString hyphenForm = name;
        hyphenForm[2] = QLatin1Char('-');
        if (isCostCode(hyphenForm)) {
            const QString translated = translateCostCode(hyphenForm, listText);
            return translated.left(2) + QLatin1Char('+') + translated.right(2);
        }
    }

    const QString needle = QLatin1Char('/') + name + QLatin1Char('/');
    for (const QString &reference : kRankedLists) {
        const qsizetype position = reference.indexOf(needle);
        if (position < 0)
            continue;
        const int rank = int(reference.left(position + 1).count(QLatin1Char('/')));
        return elementOfRank(listText, rank);
    }

    showMessage(QStringLiteral("Bad parameter passed in CVMULTILANG !\n") + name + QStringLiteral(" - ") + listText,
                MessageIcon::Critical);
    return name;
}

} // namespace kz
