/*
 * Renames the defined names of an estimate's environment workbook from the wording they were
 * written in to that of the current message table. The old wording comes from two slash-separated
 * lists kept in the estimate's option texts, or from the French lists when the estimate has none.
 * Names are first matched and collected, then renamed in the workbook so that formulas follow, and
 * last the names for the file and its folder are given their values. The option texts are only
 * read here.
 */
#include "environment_translation.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

#include <QFileInfo>

#include <utility>
#include <vector>

namespace kz {

namespace {

constexpr int kEnvironmentWorkbook = 1;
constexpr int kMostRenamed = 1000;

// The order is part of the data: a word's place here selects the word at the same place in a
// stored list. The spellings must also equal those in kNames exactly, since the lookup is
// case-sensitive.
const QString kFrenchList1 = QStringLiteral("/PxNetFourn._/PxNetFamille_/PxNetUtilis._/ENV_NomDeFichier/ENV_CheminDeFichier/");
const QString kFrenchList2 = QStringLiteral(
    "/GES_Num_Client/GES_Num_Devis/GES_Libelle_Devis/GES_Societe_Client/GES_Nom_Contact/GES_Tel_Client/"
    "GES_Fax_Client/GES_Email_Client/GES_Ville_Client/GES_ZipCode_Client/GES_Adresse_Client/GES_Revision_Devis/");

// The French name of each translated name, the list it belongs to, whether
// it is a prefix, and the message of its current wording.
struct TranslatedName
{
    const char *french;
    int list; // 1 or 2
    bool prefix;
    int message;
};
constexpr TranslatedName kNames[] = {
    {"PxNetFourn._", 1, true, 5539},          {"PxNetFamille_", 1, true, 5538},
    {"PxNetUtilis._", 1, true, 5540},         {"ENV_NomDeFichier", 1, false, 2427},
    {"ENV_CheminDeFichier", 1, false, 2426},  {"GES_Num_Client", 2, false, 2997},
    {"GES_Num_Devis", 2, false, 2998},        {"GES_Libelle_Devis", 2, false, 2992},
    {"GES_Societe_Client", 2, false, 3007},   {"GES_Nom_Contact", 2, false, 2996},
    {"GES_Tel_Client", 2, false, 3008},       {"GES_Fax_Client", 2, false, 2990},
    {"GES_Email_Client", 2, false, 2989},     {"GES_Ville_Client", 2, false, 3013},
    {"GES_ZipCode_Client", 2, false, 3014},   {"GES_Adresse_Client", 2, false, 2985},
    {"GES_Revision_Devis", 2, false, 2999},
};

// Drops only the empty part before the first slash and the one after the last. An empty entry in
// the middle stays, so that later places do not shift: "/A//C/" gives A, an empty entry, C, with C
// still at place 2.
QStringList entries(const QString &list)
{
    QStringList parts = list.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

// CVMULTILANG: the entry of `list` at the place `french` has in `frenchList`;
// the French name itself for an empty list.
QString oldForm(const QString &french, const QString &frenchList, const QString &list)
{
    if (list.trimmed().isEmpty())
        return french;
    // GES_Num_Devis is at place 1 of the second French list, so a stored list "/Client/Quote/"
    // gives "Quote". A stored list too short for the place falls back to the French name.
    const int place = int(entries(frenchList).indexOf(french));
    const QStringList words = entries(list);
    return place >= 0 && place < words.size() ? words[place] : french;
}

} // namespace

// Does the translation as well as deciding on it; true means at least one name was renamed.
bool ShouldTranslateVariables(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(kEnvironmentWorkbook);
    const EstimateOptions &options = estimate.document().options;
    bool needed = false;
    // Indexed by the list number 1 or 2 of kNames; element 0 stays unused.
    QString lists[3];
    const std::pair<const char *, int> marks[] = {{"TheString_7006", 7006}, {"TheString_7009", 7009}};
    for (int k = 0; k < 2; ++k) {
        const QString label = QString::fromLatin1(marks[k].first);
        if (!options.texts.contains(label)) {
            lists[k + 1] = k == 0 ? kFrenchList1 : kFrenchList2;
            // Without a stored first list the names are taken to be French, so work is needed
            // unless message 7002 says the current language is French. A missing second list alone
            // does not call for it.
            if (k == 0)
                needed = msg(7002).compare(QStringLiteral("French"), Qt::CaseInsensitive) != 0;
        } else {
            lists[k + 1] = options.text(label);
            if (lists[k + 1].compare(msg(marks[k].second), Qt::CaseInsensitive) != 0)
                needed = true;
        }
    }
    if (!needed)
        return false;
    // The renaming table, in the workbook's name order.
    std::vector<std::pair<QString, QString>> renamed;
    // Names are numbered from 1. Renaming waits until this walk is over, so it cannot disturb the
    // numbering.
    for (int n = 1; n <= book.nameCount(); ++n) {
        const QString name = book.nameAt(n).trimmed();
        if (name.isEmpty())
            continue;
        bool matched = false;
        for (const TranslatedName &entry : kNames) {
            if (entry.prefix)
                continue;
            const QString french = QString::fromLatin1(entry.french);
            const QString old = oldForm(french, entry.list == 1 ? kFrenchList1 : kFrenchList2, lists[entry.list]);
            if (name.compare(old, Qt::CaseInsensitive) == 0) {
                renamed.emplace_back(name, msg(entry.message));
                matched = true;
                break;
            }
        }
        // An exact match wins over a prefix. Once 1000 renames are collected, no further prefixed
        // names are taken.
        if (matched || int(renamed.size()) >= kMostRenamed)
            continue;
        for (const TranslatedName &entry : kNames) {
            if (!entry.prefix)
                continue;
            const QString old = oldForm(QString::fromLatin1(entry.french), kFrenchList1, lists[1]);
            // An empty old prefix would match every name, as the empty start of any text equals
            // it.
            if (!old.isEmpty() && name.left(old.size()).compare(old, Qt::CaseInsensitive) == 0) {
                // Only the prefix changes and the rest is kept: with a new wording "Family_",
                // PxNetFamille_12 becomes Family_12. The result is cut to 255 characters.
                renamed.emplace_back(name, (msg(entry.message) + name.mid(old.size()).trimmed()).left(255));
                break;
            }
        }
    }
    // Renamed in the engine: the formulas of every sheet follow.
    bool changed = false;
    for (const auto &[old, fresh] : renamed) {
        if (old.isEmpty() || fresh.isEmpty() || old == fresh)
            continue;
        // A refused rename is passed over and the others still go ahead.
        if (book.renameName(old, fresh) == sheet::SheetError::None)
            changed = true;
    }
    const EstimateWindowSlot &slot = EstimateWindows[estimate.QuotationID()];
    // The archive path takes precedence over the file path when there is one.
    const QFileInfo file(slot.WindowArchivePath.isEmpty() ? slot.WindowFilePath : slot.WindowArchivePath);
    // Comes after the renaming, so that a file name or folder name just renamed receives its value
    // under the current wording.
    book.defineName(msg(2427), sheet::textConstant(file.fileName()));
    book.defineName(msg(2426), sheet::textConstant(file.absolutePath() + QLatin1Char('/')));
    if (changed)
        book.recalc();
    return changed;
}

} // namespace kz
