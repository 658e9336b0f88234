/*
 * Turns the library's text files into one group database per trade. Link files are loaded into
 * hashes keyed by owner, works are gathered in memory, and only then are links between works
 * resolved, so a work may point to one that is read later or belongs to another trade. No database
 * is created until the source files have all been read. Helpers throw a Refusal at the first line
 * they cannot take; the public functions catch it, and buildGroupDatabases returns its text with
 * the list of databases begun so far.
 */
#include "works.h"

#include "pricelibrary/core/seq_file.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/pricedb/group_database.h"
#include "platform/db/location.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <limits>

namespace kz::pricelib {

namespace {

constexpr int kCannotCreate = 9160;   // "Impossible de créer le fichier : "
constexpr int kBadNumber = 9164;      // "Ligne %1 du fichier « %2 » : « %3 » n'est pas un nombre."
constexpr int kCreatingGroups = 9182; // "Création de la base d'ouvrages : "
constexpr int kGroupsMade = 9183;     // "La base d'ouvrage : %1 a été créée !"
constexpr int kGroupsUpdated = 9184;  // "La base d'ouvrage : %1 a été mise à jour avec adjonction de groupes !"
constexpr int kRepeatedWork = 9185;   // "Ligne %1 du fichier « %2 » : l'ouvrage « %3 » est déjà inscrit."
constexpr int kGroupWriteFailed = 9186; // "La base %1 n'a pas pu être écrite : %2"
constexpr int kGroupStep = 9187;      // "Ajout du groupe N° : "

// Stands in the family, supplier and user field of a line that points to a group instead of an
// article.
const QString kGroupOfArticles = QStringLiteral("GROUPE D'ARTICLES");

// Thrown by the helpers to abandon the whole run; buildGroupDatabases copies the message into
// WorksResult::error, and groupDatabaseNames drops it.
struct Refusal
{
    QString message;
};

// One row of a link file, held under its owner's code. The target is a material identifier or a
// work identifier, depending on the file.
struct Link
{
    QString target;
    double quantity = 0;
    int order = 0;
    int line = 0; // file order, for links without an order number
};

struct Trade
{
    QString code;
    QString name;
    QString fileName;
};

// Where a work landed: its group's name and reference, and its database.
struct Landed
{
    QString name;
    QString reference;
    QString fileName;
};

// Hands each record to `row` in file order; `row` may itself throw a Refusal, which ends the
// reading.
template<typename Row>
void readAll(const QString &path, bool optional, Row row)
{
    SeqFile file;
    if (!file.open(path)) {
        // Only absence is forgiven: an optional file that exists but cannot be opened is still
        // refused.
        if (optional && !QFileInfo::exists(path))
            return;
        throw Refusal{file.error()};
    }
    SeqRecord record;
    while (file.next(record))
        row(file, record);
    // The loop also ends when a read fails, and only error() tells that from the end of the file.
    // Without this check a half-read list would pass as complete.
    if (!file.error().isEmpty())
        throw Refusal{file.error()};
}

// A blank field counts as 0, while text that is not a number refuses the library and names the
// line.
double numberOf(const SeqFile &file, const SeqRecord &record, int field)
{
    const QString text = record.field(field).trimmed();
    if (text.isEmpty())
        return 0;
    const std::optional<double> value = libraryNumber(text);
    // The two-string arg fills both places in one pass, so a percent sign in the file name is not
    // taken for a place marker.
    if (!value)
        throw Refusal{msg(kBadNumber).arg(record.lineNumber).arg(file.fileName(), text)};
    return *value;
}

// Links by their owner, each list in order-number order (file order among equals).
QHash<QString, QList<Link>> readLinks(const QString &path, bool optional, int orderField)
{
    QHash<QString, QList<Link>> links;
    readAll(path, optional, [&](const SeqFile &file, const SeqRecord &record) {
        Link link;
        link.target = libraryCode(record.field(2));
        link.quantity = numberOf(file, record, 3);
        // A link without an order number comes after the numbered ones.
        link.order = libraryWholeNumber(record.field(orderField)).value_or(std::numeric_limits<int>::max());
        link.line = record.lineNumber;
        links[libraryCode(record.field(1))].append(link);
    });
    // Records were appended in file order and the sort is stable, so equals keep that order: order
    // numbers 2, blank, 1, 2 come out as 1, 2, 2, blank.
    for (QList<Link> &list : links)
        std::stable_sort(list.begin(), list.end(), [](const Link &a, const Link &b) { return a.order < b.order; });
    return links;
}

bool isMacroTrade(const QString &code)
{
    static const QSet<QString> macroTrades = {"R1", "R2", "R3", "R4", "R5"};
    return macroTrades.contains(code);
}

} // namespace

QString groupDatabaseName(const QString &tradeName, const QString &tradeCode)
{
    // Only the trade name is cut; the code is added afterwards and stays whole, which keeps two
    // names with the same first 30 characters apart.
    QString name = properCase(tradeName).left(30).trimmed() + QStringLiteral(" (") + tradeCode + QLatin1Char(')');
    // The replacement runs over the code as well as the name, so a code "T/1" appears as "(T_1)".
    for (QChar &c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Only the first dot changes: ".._.._etc" becomes "_._.._etc".
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name + QStringLiteral(".grp");
}

// Gives one name per row of "ce.Seq", including trades that buildGroupDatabases will skip for want
// of a family or of macro-works. A failure partway returns an empty list, not the names read so
// far.
QStringList groupDatabaseNames(const QString &workFolder)
{
    QStringList names;
    try {
        readAll(workFolder + QStringLiteral("ce.Seq"), false, [&](const SeqFile &, const SeqRecord &record) {
            names << groupDatabaseName(record.field(2), libraryCode(record.field(1)));
        });
    } catch (const Refusal &) {
        return {};
    }
    return names;
}

// Expects the materials conversion to have run, since its articles supply the material and labour
// lines. An article missing from `articles` only loses its line, whereas a bad number or a
// repeated work ends the run.
WorksResult buildGroupDatabases(const QString &workFolder, const QString &folder, int folderNumber,
                                const QHash<QString, ArticleLineData> &articles, const ConversionReport &report)
{
    WorksResult result;
    try {
        QList<Trade> trades;
        readAll(workFolder + QStringLiteral("ce.Seq"), false, [&](const SeqFile &, const SeqRecord &record) {
            const QString code = libraryCode(record.field(1));
            trades.append({code, record.field(2), groupDatabaseName(record.field(2), code)});
        });
        // Work families by trade: (reference, name) rows of each tree.
        QHash<QString, QList<QPair<QString, QString>>> familiesOf;
        QHash<QString, QString> tradeOfFamily;
        // A family may be listed under several trades. It then appears in each of their trees, but
        // its works go to the first: with F1 under "T01" and later "T02", both trees show F1 and
        // its works land in "T01".
        readAll(workFolder + QStringLiteral("ouvr_fami.Seq"), false, [&](const SeqFile &, const SeqRecord &record) {
            const QString family = libraryCode(record.field(1));
            const QString trade = libraryCode(record.field(2));
            familiesOf[trade].append({family, properCase(record.field(4))});
            if (!tradeOfFamily.contains(family))
                tradeOfFamily.insert(family, trade);
        });
        const QHash<QString, QList<Link>> materials =
            readLinks(workFolder + QStringLiteral("OUVR_LIST_MAT.Seq"), false, 5);
        const QHash<QString, QList<Link>> components = readLinks(workFolder + QStringLiteral("OUVR_COMPO.Seq"), false, 5);
        // This one file decides both whether pass 3 runs and whether the macro trades get a
        // database.
        const bool withMacroWorks = QFileInfo::exists(workFolder + QStringLiteral("MACR_OUVR.Seq"));
        const QHash<QString, QList<Link>> macroLinks =
            readLinks(workFolder + QStringLiteral("MACR_OUVR.Seq"), true, 4);

        // Pass 1 gathers each trade's works with their lines; the composite
        // works' components are added once every work has landed.
        struct Work
        {
            QString id;
            GroupRow header;
            QList<GroupLine> lines;
        };
        QMap<QString, QList<Work>> worksOf; // by trade code
        // Keyed by work identifier across the ordinary trades and filled in pass 1 only;
        // macro-works are not entered.
        QHash<QString, Landed> landed;
        const QString materialsName = kMaterialsDatabaseName;
        const auto articleLine = [&](const ArticleLineData &article, double quantity) {
            GroupLine line;
            line.description = article.description;
            line.reference = article.reference;
            line.family = article.family;
            line.quantity = quantity;
            line.batiPrixQuantity = quantity;
            line.path = folderNumber;
            line.database = materialsName;
            return line;
        };
        // Holds pointers into `trades`, so that list must not grow or be reordered from here on.
        // If a code is repeated, its last row wins.
        QHash<QString, const Trade *> tradeByCode;
        for (const Trade &trade : trades)
            tradeByCode.insert(trade.code, &trade);
        readAll(workFolder + QStringLiteral("ouvr_ouvr.Seq"), false, [&](const SeqFile &file, const SeqRecord &record) {
            const QString trade = tradeOfFamily.value(libraryCode(record.field(2)));
            const Trade *owner = tradeByCode.value(trade);
            // Works filed under a macro trade are left out too, because those trades take their
            // groups from "macr_macr.Seq" in pass 3.
            if (!owner || isMacroTrade(trade))
                return; // a work of no trade lands nowhere
            const QString id = libraryCode(record.field(1));
            // Links name a work by its identifier alone, so it must be unique across trades, not
            // just within one.
            if (landed.contains(id))
                throw Refusal{msg(kRepeatedWork).arg(record.lineNumber).arg(file.fileName(), id)};
            Work work;
            work.id = id;
            work.header.name = properCase(record.field(7)).left(250).trimmed();
            work.header.reference = libraryCode(record.field(3));
            work.header.unit = properCase(record.field(5));
            work.header.price = numberOf(file, record, 12);
            for (const Link &link : materials.value(id)) {
                const auto article = articles.constFind(link.target);
                if (article != articles.constEnd())
                    work.lines.append(articleLine(*article, link.quantity));
            }
            // The order of this table is the order of the lines: workshop hours first, then site
            // hours. For "T01" with 0.25 in field 11 and 1.5 in field 10, the lines are
            // "ATELIER-T01" x 0.25 and "CHANTIER-T01" x 1.5.
            const struct
            {
                int field;
                const char *prefix;
            } labour[] = {{11, "ATELIER-"}, {10, "CHANTIER-"}};
            for (const auto &side : labour) {
                // Read before the article is looked up, so a bad number is refused even for a
                // trade without a labour article.
                const double hours = numberOf(file, record, side.field);
                const auto article = articles.constFind(QLatin1String(side.prefix) + trade);
                if (hours != 0 && article != articles.constEnd())
                    work.lines.append(articleLine(*article, hours));
            }
            landed.insert(id, {work.header.name, work.header.reference, owner->fileName});
            worksOf[trade].append(work);
        });
        // A line per linked work that landed, pointing to its group database;
        // links to works that landed nowhere are passed over.
        const auto addSubGroupLines = [&](QList<GroupLine> &lines, const QList<Link> &links) {
            for (const Link &link : links) {
                const auto target = landed.constFind(link.target);
                if (target == landed.constEnd())
                    continue;
                GroupLine line;
                line.description = target->name;
                line.reference = target->reference;
                line.family = line.supplier = line.userField = kGroupOfArticles;
                line.quantity = line.batiPrixQuantity = link.quantity;
                line.path = folderNumber;
                line.database = target->fileName;
                lines.append(line);
            }
        };
        // Pass 2: the composite works' components.
        for (QList<Work> &works : worksOf) {
            for (Work &work : works) {
                // Components are only referred to, not expanded, so two works that name each other
                // cannot cause a loop. They follow the material and labour lines already present.
                addSubGroupLines(work.lines, components.value(work.id));
            }
        }
        // Pass 3: the macro-works of the trades "R1" to "R5".
        if (withMacroWorks) {
            readAll(workFolder + QStringLiteral("macr_macr.Seq"), false, [&](const SeqFile &, const SeqRecord &record) {
                const QString trade = tradeOfFamily.value(libraryCode(record.field(2)));
                if (!tradeByCode.contains(trade) || !isMacroTrade(trade))
                    return;
                // A macro-work carries sub-group lines only, and its unit is in field 4 where an
                // ordinary work has it in field 5.
                Work macro;
                macro.id = libraryCode(record.field(1));
                macro.header.name = properCase(record.field(7)).left(250).trimmed();
                macro.header.reference = libraryCode(record.field(3));
                macro.header.unit = properCase(record.field(4));
                addSubGroupLines(macro.lines, macroLinks.value(macro.id));
                worksOf[trade].append(macro);
            });
        }

        // One database per trade that has a family, written under its working name.
        for (const Trade &trade : trades) {
            if (isMacroTrade(trade.code) && !withMacroWorks)
                continue;
            // No work is lost here, since a work reaches a trade only through one of its families.
            // A trade with families but no works still gets a database holding just its tree.
            if (!familiesOf.contains(trade.code))
                continue;
            report.step(msg(kCreatingGroups) + trade.fileName);
            const QString working = QStringLiteral("~") + trade.fileName + QStringLiteral(".part");
            // Clears a working copy left by an earlier run before a new one is made under the same
            // name, such as "~Maconnerie (T1).grp.part".
            db::removeDatabase(db::databaseLocation(folder, working));
            bool failed = false;
            CreateGroupDatabase(folder, working, failed, true, true);
            // Listed before `failed` is tested, so the caller also removes a database whose
            // creation went wrong halfway.
            result.databases.append({working, trade.fileName});
            if (failed)
                throw Refusal{msg(kCannotCreate) + folder + trade.fileName};
            GroupDatabase database;
            QString error;
            if (!database.open(db::databaseLocation(folder, working), error, true)
                || !database.replaceTreeFolders(familiesOf.value(trade.code), error))
                throw Refusal{msg(kGroupWriteFailed).arg(trade.fileName, error)};
            database.beginBulkWrites();
            int count = 0;
            const QList<Work> works = worksOf.value(trade.code);
            for (const Work &work : works) {
                // The count restarts with each trade, and a stop is looked for before the group is
                // recorded.
                if (report.showStep(msg(kGroupStep) + QString::number(++count)))
                    throw Refusal{conversionStoppedMessage()};
                qint32 index = 0;
                if (!database.recordGroup(work.header, work.lines, 0, index, error))
                    throw Refusal{msg(kGroupWriteFailed).arg(trade.fileName, error)};
                ++result.groups;
            }
            if (!database.commitBulkWrites(error))
                throw Refusal{msg(kGroupWriteFailed).arg(trade.fileName, error)};
            database.close();
            report.log(msg(kGroupsMade).arg(trade.fileName));
            // Reported when a work of the trade owns component links, even if none of those
            // components landed.
            if (!isMacroTrade(trade.code)
                && std::any_of(works.begin(), works.end(), [&](const Work &w) { return components.contains(w.id); }))
                report.log(msg(kGroupsUpdated).arg(trade.fileName));
        }
        result.ok = true;
    } catch (const Refusal &refusal) {
        result.error = refusal.message;
    } catch (const db::Error &error) {
        // The exception does not say which database it came from, so the place for the name is
        // left empty.
        result.error = msg(kGroupWriteFailed).arg(QString(), error.description());
    }
    return result;
}

} // namespace kz::pricelib
