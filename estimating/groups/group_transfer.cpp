/*
 * Turns a group and a wanted quantity into flat transfer records, the head first and then the
 * lines. groupTransferRecords has expand walk the group and its sub-groups into one list, with
 * quantities per unit of the inserted group; a refusal there ends the transfer with no records. It
 * then builds the head with groupHeadRecords and gives each line a record, from the article's own
 * database through articleRecord where that succeeds, else from the group's own text through
 * lineRecord. One ArticleSources lives for the transfer and shares the opened article databases
 * between lines.
 */
#include "group_transfer.h"

#include "common/databases/database_names.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/value.h"

#include <QDateTime>
#include <QSet>

#include <memory>

namespace kz {

namespace {

// A line of the expanded group.
struct ExpandedLine
{
    GroupLine line;
    // The product of the quantities from the top group down to this line. The quantity being
    // inserted is multiplied in only when the record is built.
    double perUnit = 0;      // quantity per unit of the inserted group
    // Set only for a sub-group that gets expanded; it stays empty for articles and for sub-groups
    // of quantity 0.
    QString subGroupUnit;    // the unit of a sub-group's heading line
};

// Up to 15 significant digits without trailing zeros, so a serial of 40000.25 keeps its fraction,
// the time of day.
QString dateNumber(double serial)
{
    return DotToDecimalSeparator(QString::number(serial, 'g', 15));
}

// Keeps all six places, so 0.5 becomes 0.500000, written with the decimal separator in use.
QString sixDecimals(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'f', 6));
}

// Gives a date serial from a field that may hold a number or a text. Null gives 0, and a text that
// fits no format is left to the value's own conversion.
double dateOf(const db::Value &value)
{
    if (value.isNull())
        return 0;
    if (value.isNumber())
        return value.toDouble();
    const QString text = value.toString().trimmed();
    // A format has to fit the whole text, so a date with a time and a date alone need an entry
    // each.
    for (const char *format : {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime read = QDateTime::fromString(text, QString::fromLatin1(format));
        if (read.isValid())
            return db::dateSerial(read);
    }
    return value.toDouble();
}

QString textOf(const db::Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The path of a database of a folder slot, its name in any case.
QString databaseOfSlot(int slot, const QString &file)
{
    const QString folder = PathTable.value(slot);
    // An empty result means that the slot has no folder or the line names no file; callers test
    // for it before opening anything.
    if (folder.isEmpty() || file.trimmed().isEmpty())
        return {};
    return findFileAnyCase(folder, file.trimmed());
}

// The article databases read during one transfer, each opened once, read-only.
class ArticleSources
{
public:
    struct Source
    {
        db::Database database;
        bool hasForcedPrice = false;
        bool locked = false;
    };
    // Returns the opened database for a path, or null when it cannot be opened or has no Articles
    // table. The pointer belongs to this object and stays valid as long as it lives, since the map
    // holds the sources by pointer and drops none of them earlier.
    Source *source(const QString &path)
    {
        // Upper case makes spellings that differ only in case share one entry.
        const QString key = path.toUpper();
        if (auto found = m_sources.find(key); found != m_sources.end())
            return found->second.get();
        auto source = std::make_unique<Source>();
        try {
            source->database = m_workspace.openDatabase(path, {false, true, {}});
            if (!source->database.hasTable(QStringLiteral("Articles")))
                source.reset();
        } catch (const db::Error &) {
            source.reset();
        }
        if (source) {
            // The column is optional, and articleRecord may name it in its query only where it
            // exists.
            for (const db::FieldDef &field : source->database.tableDef(QStringLiteral("Articles")).fields)
                if (field.name.compare(QLatin1String("SellingPriceForced"), Qt::CaseInsensitive) == 0)
                    source->hasForcedPrice = true;
            // The lock is extra information: without the table, or when reading it fails, the
            // database stays usable and counts as not locked.
            try {
                if (source->database.hasTable(QStringLiteral("SettingsTable")))
                    source->database.readRows(QStringLiteral("SELECT BaseLocked FROM SettingsTable"), {},
                                              [&](const db::RowValues &row) {
                                                  if (textOf(row.value(0)).trimmed() == QLatin1String("1"))
                                                      source->locked = true;
                                              });
            } catch (const db::Error &) {
            }
        }
        // Taken before the move, which empties source. A failure is stored as null too, so a
        // database that would not open is not tried again for the next line.
        Source *kept = source.get();
        m_sources.emplace(key, std::move(source));
        return kept;
    }

private:
    // Declared before the sources, so it is destroyed after them and outlives the databases opened
    // through it.
    db::Workspace m_workspace;
    std::map<QString, std::unique_ptr<Source>> m_sources;
};

// The group's lines, sub-groups expanded in place (their heading line kept).
// False with the refusal set when a sub-group cannot be expanded.
bool expand(const QString &path, int slot, const GroupRow &group, double factor, QStringList &visiting,
            QList<ExpandedLine> &lines, GroupTransferResult &result)
{
    // visiting holds the groups on the way from the top to this one, not all those seen. A group
    // met again inside itself is refused, since it would expand without end; the same sub-group
    // used twice side by side is allowed.
    const QString key = (group.name + group.reference + path).toUpper();
    if (visiting.contains(key)) {
        result.refusal = 7204;
        result.refusalText = msg(7204) + QStringLiteral("\n\n") + group.name + QStringLiteral(" / ") + group.reference;
        return false;
    }
    GroupDatabase database;
    QString error;
    if (!database.open(path, error)) {
        result.refusal = 7143;
        result.refusalText = msg(3749) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(7143);
        return false;
    }
    visiting << key;
    const QList<GroupLine> own = database.linesOf(group.index);
    // The lines are already copied out, so closing here keeps a chain of nested groups from
    // holding a database open at each level.
    database.close();
    for (const GroupLine &line : own) {
        // Tested before each line is added, and the list is shared by all levels, so the cap
        // applies to the whole expansion and not to one group.
        if (lines.size() >= kMaxExpandedRows) {
            result.refusal = 7144;
            result.refusalText = msg(7144);
            return false;
        }
        ExpandedLine expanded;
        expanded.line = line;
        expanded.perUnit = line.quantity * factor;
        const bool subGroup = line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
        // A sub-group of quantity 0 is kept as a plain line and not looked into, so a bad slot or
        // a missing database behind it does not refuse the transfer.
        if (!subGroup || line.quantity == 0) {
            lines << expanded;
            continue;
        }
        if (line.path < 1 || line.path > 10) {
            result.refusal = 4038;
            result.refusalText = msg(4038) + QStringLiteral("\n\n") + line.description + QStringLiteral(" / ") + line.reference;
            return false;
        }
        // A sub-group with the same file name and slot as its parent is in the parent's database,
        // so the known path is used again without a search through the slot's folder.
        const QString subPath = FileNameOfPath(path).compare(line.database.trimmed(), Qt::CaseInsensitive) == 0
                                        && slot == line.path
                                    ? path
                                    : databaseOfSlot(line.path, line.database);
        GroupDatabase sub;
        if (subPath.isEmpty() || !sub.open(subPath, error)) {
            result.refusal = 7143;
            result.refusalText = msg(3749) + QLatin1Char(' ') + PathTable.value(line.path) + line.database + QLatin1Char(' ')
                                 + msg(7143);
            return false;
        }
        std::optional<GroupRow> found;
        // A line refers to its sub-group by name and reference, both compared without regard to
        // case, not by index. The first match in name order is taken.
        for (const GroupRow &candidate : sub.groups(GroupOrder::Name))
            if (candidate.name.compare(line.description, Qt::CaseInsensitive) == 0
                && candidate.reference.compare(line.reference, Qt::CaseInsensitive) == 0) {
                found = candidate;
                break;
            }
        sub.close();
        if (!found) {
            result.refusal = 4193;
            result.refusalText = msg(4193) + QLatin1Char(' ') + line.description + QStringLiteral(" / ") + line.reference
                                 + QLatin1Char(' ') + msg(4934);
            return false;
        }
        expanded.subGroupUnit = found->unit;
        // The heading goes in before the recursive call, so a sub-group's lines follow directly
        // after it.
        lines << expanded;
        // The heading's own per-unit quantity becomes the factor for the lines below it.
        if (!expand(subPath, line.path, *found, expanded.perUnit, visiting, lines, result))
            return false;
    }
    // Takes this group off the way again, so that a later sibling may use it. The refusing returns
    // skip this, which does no harm because they end the whole expansion.
    visiting.removeLast();
    return true;
}

// The record of a line taken from the group as it stands: a sub-group's
// heading, or a line whose article could not be read.
TransferRecord lineRecord(const ExpandedLine &expanded, double groupQuantity)
{
    const GroupLine &line = expanded.line;
    TransferRecord record;
    const QString quantity = groupLineQuantityField(expanded.perUnit * groupQuantity);
    if (line.database.trimmed().endsWith(QLatin1String(".GRP"), Qt::CaseInsensitive))
        record[0] = quantity + groupSlotField(line.path) + groupFileField(line.database) + line.description;
    else
        record[0] = quantity + QString(90, QLatin1Char(' ')) + line.description;
    record[1] = line.reference;
    const bool heading = line.database.trimmed().endsWith(QLatin1String(".GRP"), Qt::CaseInsensitive);
    record[2] = heading ? msg(4780) : line.family;
    record[3] = line.userField;
    record[4] = line.supplier;
    record[5] = expanded.subGroupUnit;
    const QString now = dateNumber(db::dateSerial(QDateTime::currentDateTime()));
    // No article was read, so both date fields get the present moment.
    record[12] = now;
    record[13] = now;
    record[14] = QStringLiteral("0");
    record[20] = QStringLiteral("TheQtyPerUnit:") + sixDecimals(expanded.perUnit);
    return record;
}

// The record of a line whose article was read from its database.
std::optional<TransferRecord> articleRecord(ArticleSources &sources, const ExpandedLine &expanded, double groupQuantity)
{
    const GroupLine &line = expanded.line;
    // A dated database ("[~WEB]" or a date) stands for the newest of its family.
    QString file = line.database.trimmed(), shownFile = file;
    // The file is looked up under its real name, while the record shows that name in proper case.
    // Without a folder or a dated file there is no article, and the caller falls back on
    // lineRecord.
    if (file.toUpper().endsWith(QLatin1String("].KZB"))) {
        const QString folder = PathTable.value(line.path);
        const QString newest = folder.isEmpty() ? QString() : FindLatestDatedDatabase(folder + file);
        if (newest.isEmpty())
            return std::nullopt;
        file = newest;
        shownFile = ProperCase(newest);
    }
    const QString path = databaseOfSlot(line.path, file);
    if (path.isEmpty())
        return std::nullopt;
    ArticleSources::Source *source = sources.source(path);
    if (!source)
        return std::nullopt;
    // The keys the line holds, compared as the database compares texts.
    const struct
    {
        const char *field;
        QString value;
    } keys[] = {{"Description", line.description}, {"Reference", line.reference}, {"Familly", line.family},
                {"Supplier", line.supplier}, {"UserDefinedField", line.userField}};
    QStringList conditions;
    db::Params params;
    // Blank keys are left out, so they do not restrict the search. A line with only description
    // "Mortier" and reference "MO" gives "Description = ? AND Reference = ?". The values are bound
    // as parameters, so quotes in a description cannot break the query.
    for (const auto &key : keys)
        if (!key.value.trimmed().isEmpty()) {
            conditions << QStringLiteral("%1 = ?").arg(QLatin1String(key.field));
            params << db::Value(key.value.trimmed());
        }
    // With no key at all the WHERE clause would be empty, and no article could be meant.
    if (conditions.isEmpty())
        return std::nullopt;
    // The order of the columns matters: columns 1 to 7 are copied to the record fields of the same
    // number, and the optional price comes last as column 14.
    const QString sql = QStringLiteral("SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
                                       "Currencies, SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, BaseDate, "
                                       "AlterDate%1 FROM Articles WHERE %2 ORDER BY Description, Reference")
                            .arg(source->hasForcedPrice ? QStringLiteral(", SellingPriceForced") : QString(),
                                 conditions.join(QStringLiteral(" AND ")));
    std::optional<TransferRecord> found;
    try {
        source->database.readRows(sql, params, [&](const db::RowValues &row) {
            // Several articles may fit; the first by description and reference is kept and later
            // rows are passed over.
            if (found)
                return;
            TransferRecord record;
            const QString description = textOf(row.value(0));
            // The mark is added only when the line's flag starts with a capital N; other flags
            // leave the description as it is.
            record[0] = groupLineQuantityField(expanded.perUnit * groupQuantity) + groupSlotField(line.path)
                        + groupFileField(shownFile) + description
                        + (line.futureUse.startsWith(QLatin1Char('N')) ? kNoLabourMark : QString());
            for (int field = 1; field <= 7; ++field)
                record[size_t(field)] = textOf(row.value(field));
            record[8] = transferNumber(row.number(8));
            record[9] = transferNumber(row.number(9));
            record[10] = transferNumber(row.number(10));
            record[11] = transferNumber(row.number(11));
            record[12] = dateNumber(dateOf(row.value(12)));
            record[13] = dateNumber(dateOf(row.value(13)));
            // Column 14 was selected only if the database has it, so the test must match the one
            // used to build the query.
            record[14] = transferNumber(source->hasForcedPrice ? row.number(14) : 0);
            record[20] = QStringLiteral("TheQtyPerUnit:") + sixDecimals(expanded.perUnit)
                         + (source->locked ? QStringLiteral(";[LOCKEDART]") : QString());
            found = record;
        });
    } catch (const db::Error &) {
        // An error gives up the article even if a row had been read before it.
        return std::nullopt;
    }
    return found;
}

} // namespace

// Splits a long designation into at most ten records. Only the last one carries quantity, slot,
// file, reference and unit; those before it hold text alone. An empty designation still gives one
// record.
QList<TransferRecord> groupHeadRecords(const QString &designation, double quantity, int slot, const QString &file,
                                       const QString &reference, const QString &unit)
{
    QStringList parts;
    QString rest = designation.trimmed();
    while (parts.size() < 10) {
        if (rest.size() <= kGroupHeadTextWidth) {
            parts << rest.trimmed();
            break;
        }
        // Used when no space is found from the full width back to position 125: the text is then
        // cut hard after 124 characters.
        int cut = 124;
        // Looks backwards for the last space that fits. With one at position 130, the part is the
        // first 130 characters, and trimming removes the space itself.
        for (int at = kGroupHeadTextWidth; at >= 125; --at)
            if (rest.at(at - 1) == QLatin1Char(' ')) {
                cut = at;
                break;
            }
        parts << rest.left(cut).trimmed();
        // At most 500 characters are carried on after a cut.
        rest = rest.mid(cut, 500).trimmed();
    }
    while (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    const QString now = dateNumber(db::dateSerial(QDateTime::currentDateTime()));
    QList<TransferRecord> records;
    for (int part = 0; part < parts.size(); ++part) {
        const bool last = part == parts.size() - 1;
        TransferRecord record;
        const QString text = parts.at(part).leftJustified(kGroupHeadTextWidth, QLatin1Char(' '));
        // The 100 spaces stand where the last record has its quantity, slot and file fields.
        record[0] = last ? groupHeadQuantityField(quantity) + groupSlotField(slot) + groupFileField(file) + text
                         : QString(100, QLatin1Char(' ')) + text;
        // The last argument also cuts a longer reference down to 20 characters.
        record[1] = last ? reference.leftJustified(20, QLatin1Char(' '), true) : QString();
        record[2] = msg(last ? 4780 : 6314);
        record[3] = QString(20, QLatin1Char(' '));
        record[4] = QString(20, QLatin1Char(' '));
        record[5] = last ? unit.trimmed() : QString();
        record[12] = now;
        record[13] = now;
        record[14] = QStringLiteral("0");
        records << record;
    }
    return records;
}

// ok is set only when all lines have been handled. With problems given, missing articles are
// listed there and nothing is asked; without it, continueAfter must be callable, because the first
// missing article calls it.
GroupTransferResult groupTransferRecords(const GroupTransferRequest &request, QList<TransferRecord> &records,
                                         const std::function<bool(const QString &problem)> &continueAfter,
                                         QStringList *problems)
{
    GroupTransferResult result;
    // Emptied before anything can fail, so a refusal does not leave records of an earlier call
    // behind.
    records.clear();
    QList<ExpandedLine> lines;
    QStringList visiting;
    // The group itself starts with factor 1, which makes the quantities per unit of it.
    if (!expand(request.databasePath, request.folderSlot, request.group, 1.0, visiting, lines, result)) {
        if (problems)
            *problems << result.refusalText;
        return result;
    }
    // The head is built only after the expansion has succeeded.
    records = groupHeadRecords(request.group.name, request.quantity, request.folderSlot,
                               FileNameOfPath(request.databasePath), request.group.reference, request.group.unit);
    ArticleSources sources;
    // The question is put once per transfer; after a yes, further missing articles are counted but
    // not asked about.
    bool asked = false;
    for (const ExpandedLine &line : lines) {
        const bool subGroup = line.line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
        std::optional<TransferRecord> record;
        if (!subGroup)
            record = articleRecord(sources, line, request.quantity);
        if (!record && !subGroup) {
            ++result.linesWithoutArticle;
            if (problems) {
                *problems << line.line.description + QStringLiteral(" / ") + line.line.reference + QStringLiteral(" (")
                                 + QStringLiteral("%1 - ").arg(line.line.path, 2, 10, QLatin1Char('0'))
                                 + line.line.database + QStringLiteral(") : ") + msg(4563).trimmed();
            } else if (!asked) {
                asked = true;
                // A no leaves ok unset, though records already holds the head and the lines before
                // this one, so the caller has to look at ok first.
                if (!continueAfter(line.line.description + QStringLiteral(" / ") + line.line.reference))
                    return result;
            }
        }
        // Sub-group headings come here without a record by design; for other lines the group's own
        // text replaces the article that was not found.
        records << (record ? *record : lineRecord(line, request.quantity));
    }
    result.ok = true;
    return result;
}

} // namespace kz
