/*
 * Turns a group of a price database into the records an estimate inserts. The group's lines are
 * first expanded recursively, sub-groups included, into one flat list with quantities per unit of
 * the group; then each article line is looked up afresh in its own database and priced, while
 * headings and unreadable articles are written from the line's own values. The article databases,
 * the discount tables and the attachment counter are shared by all lines of one transfer. The same
 * path serves as a check when a problem list is passed: messages then go to that list instead of
 * to the user.
 */
#include "group_transfer.h"

#include "common/databases/database_names.h"
#include "common/databases/rights_and_discounts.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/value.h"
#include "platform/sheet/workbook.h"

#include <QDateTime>
#include <QSet>

#include <memory>
#include <stdexcept>

namespace kz {

namespace {

// A line of the expanded group.
struct ExpandedLine
{
    GroupLine line;
    double perUnit = 0;      // quantity per unit of the inserted group
    QString subGroupUnit;    // the unit of a sub-group's heading line
};

// Fifteen significant digits keep the day number and its time fraction: a five-digit day still has
// ten decimals, far finer than a second.
QString dateNumber(double serial)
{
    return DotToDecimalSeparator(QString::number(serial, 'g', 15));
}

QString sixDecimals(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'f', 6));
}

// The date may be stored as a number or as text. A null gives 0, a number is taken as the serial
// itself, and text is tried day first, then year first. Text in none of these forms is read as a
// plain number.
double dateOf(const db::Value &value)
{
    if (value.isNull())
        return 0;
    if (value.isNumber())
        return value.toDouble();
    const QString text = value.toString().trimmed();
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
    // An unset folder or a name that is not a plain file name gives an empty path, which the
    // callers treat as a database that cannot be opened.
    const QString folder = PathTable.value(slot);
    // A line's database is a file of its folder, nothing reached from there.
    if (folder.isEmpty() || !isPlainFileName(file))
        return {};
    return findFileAnyCase(folder, file.trimmed());
}

// The article databases read during one transfer, each opened once,
// read-only, with what the line records need to know of them; and the
// discount database, opened by the first discount-code database met.
class ArticleSources
{
public:
    struct Source
    {
        db::Database database;
        // Tells the layouts apart: exactly 100 fields means an extended database, and discounts
        // are checked for fewer than 26 fields or for 100.
        int fieldCount = 0;
        bool hasForcedPrice = false;
        bool locked = false;
        ExtendedCaptions captions; // of a database of 100 fields
        bool opened = false;      // false: unopenable
        bool empty = false;       // no article at all
        // A discount-code database of folder 9: the discounts of its
        // supplier apply; or why they do not (status and report messages).
        bool discounts = false;
        QString supplierCode;
        // A status of 0 means there is nothing to tell. The two numbers are message ids, one for
        // the status and one for the report.
        int discountStatus = 0, discountReport = 0;
        bool discountsUnusable = false; // the discount database missing or unreadable: the run stops
        bool supplierMissing = false;   // told once, in its own box
    };
    // Returns the cached entry of a database, opening it on first use. A failed opening is cached
    // too, so a missing file is not tried again for each line. The discount check runs only on the
    // first call for a path, so `datedInternet` has no effect on later ones.
    Source *source(const QString &path, bool datedInternet)
    {
        // The upper-case key makes two spellings of one path share an entry.
        const QString key = path.toUpper();
        if (auto found = m_sources.find(key); found != m_sources.end())
            return found->second.get();
        auto source = std::make_unique<Source>();
        try {
            source->database = m_workspace.openDatabase(path, {false, true, {}});
            source->opened = source->database.hasTable(QStringLiteral("Articles"));
        } catch (const db::Error &) {
            source->opened = false;
        }
        if (source->opened) {
            const db::TableDef articles = source->database.tableDef(QStringLiteral("Articles"));
            source->fieldCount = int(articles.fields.size());
            for (const db::FieldDef &field : articles.fields)
                if (field.name.compare(QLatin1String("SellingPriceForced"), Qt::CaseInsensitive) == 0)
                    source->hasForcedPrice = true;
            // Reading stops at the first row by throwing out of the callback, so a large table is
            // not read through. The flag starts as true and is cleared by that exception; a read
            // error clears it as well, leaving the article lookup to report the failure.
            try {
                source->empty = true;
                source->database.readRows(QStringLiteral("SELECT Description FROM Articles"), {},
                                          [&](const db::RowValues &) { throw std::logic_error("one is enough"); });
            } catch (const std::logic_error &) {
                source->empty = false;
            } catch (const db::Error &) {
                source->empty = false;
            }
            // A missing or unreadable setting leaves the database unlocked.
            try {
                if (source->database.hasTable(QStringLiteral("SettingsTable")))
                    source->database.readRows(QStringLiteral("SELECT BaseLocked FROM SettingsTable"), {},
                                              [&](const db::RowValues &row) {
                                                  if (textOf(row.value(0)).trimmed() == QLatin1String("1"))
                                                      source->locked = true;
                                              });
            } catch (const db::Error &) {
            }
            if (source->fieldCount == 100)
                source->captions = readExtendedCaptions(source->database);
            if (datedInternet && (source->fieldCount < 26 || source->fieldCount == 100))
                checkDiscounts(*source);
        }
        // The raw pointer is taken before the move. The object itself stays where it is on the
        // heap, so the pointer remains valid as more databases are added, for as long as this
        // cache lives.
        Source *kept = source.get();
        m_sources.emplace(key, std::move(source));
        return kept;
    }
    DiscountTables &discounts() { return m_discounts; }

private:
    // The checks of a dated database of the Internet folder before its
    // supplier's discounts apply to its articles.
    void checkDiscounts(Source &source)
    {
        // A missing, empty or unreadable header returns without a status: the articles are then
        // priced without the discount tables and nothing is reported.
        QString type, origin, ownName;
        try {
            if (!source.database.hasTable(QStringLiteral("Header")))
                return;
            db::Recordset header = source.database.openRecordset(
                QStringLiteral("SELECT * FROM Header"), {}, db::RecordsetType::Snapshot);
            if (header.eof())
                return;
            // The origin is read by position, from the first column, the other values by name.
            origin = textOf(header.value(0)).toUpper();
            type = textOf(header.value(u"DatabaseType")).toUpper();
            source.supplierCode = textOf(header.value(u"SupplierCode")).trimmed().toUpper();
            ownName = textOf(header.value(u"DatabaseName"));
        } catch (const db::Error &) {
            return;
        }
        if (!type.contains(QLatin1String("CODE REMISE")) && !type.contains(QLatin1String("DISCOUNT CODE"))) {
            source.discountStatus = 1526;
            source.discountReport = 4037;
            return;
        }
        // A private database is exempt from the comparison of names further down.
        const bool privateBase = origin.contains(QLatin1String("PRIVATE")) || origin.contains(QStringLiteral("PRIVÉE"));
        const QString discountPath = discountDatabasePath();
        if (discountPath.isEmpty()) {
            source.discountStatus = 5763;
            source.discountReport = 4160;
            source.discountsUnusable = true;
            return;
        }
        try {
            // The discount tables are opened by the first database that needs them and reused by
            // the others.
            if (!m_discounts.isOpen())
                m_discounts.open(m_workspace, discountPath);
            const std::optional<QString> theirName = m_discounts.supplierDatabaseName(source.supplierCode);
            if (!theirName) {
                source.discountStatus = 1581;
                source.discountReport = 1582;
                source.supplierMissing = true;
                return;
            }
            // Set before the names are compared: when they differ, the status is reported but the
            // discounts still apply.
            source.discounts = true;
            if (!privateBase && !SameDatabaseName(theirName->trimmed().toUpper(), ownName.trimmed().toUpper(), -1)) {
                source.discountStatus = 4623;
                source.discountReport = 3838;
            }
        } catch (const db::Error &) {
            // The error may come after `discounts` was set, so it is cleared here. The unusable
            // flag makes the first line that reads from this database end the transfer.
            m_discounts.close();
            source.discounts = false;
            source.discountStatus = 5762;
            source.discountReport = 2855;
            source.discountsUnusable = true;
        }
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the databases
    // opened through it are released before it.
    db::Workspace m_workspace;
    std::map<QString, std::unique_ptr<Source>> m_sources;
    DiscountTables m_discounts;
};

// One expansion of a group's lines: what it gathers, and what it keeps
// from sub-group to sub-group.
struct Expansion
{
    QList<ExpandedLine> lines;
    // The chain of groups from the inserted one down to the one being expanded, used to detect a
    // group that contains itself.
    QStringList visiting;
    GroupTransferResult *result = nullptr;
    bool headings = true;
    // True during a check: the message boxes of the sheet step are then held back.
    bool checking = false;
    const EstimateVariablePairs *variables = nullptr;
    GroupTransferProgress *progress = nullptr;
    // Each of the sheet messages is shown once a transfer.
    bool blockMessageShown = false, copyMessageShown = false;
};

// Declared ahead because expand and expandLines call each other, one level of sub-group per round.
bool expandLines(Expansion &x, const QString &path, int slot, const QList<GroupLine> &own, double factor,
                 const sheet::Workbook *book);

// The stored lines of the group `index` of the database `path`; false with
// the refusal set when the database cannot be opened.
bool storedLines(const QString &path, qint32 index, QList<GroupLine> &lines, GroupTransferResult &result)
{
    // The database is opened just for this read and closed again, so a deep nesting of sub-groups
    // does not hold one open per level.
    GroupDatabase database;
    QString error;
    if (!database.open(path, error)) {
        result.refusal = 7143;
        result.refusalText = msg(3749) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(7143);
        return false;
    }
    lines = database.linesOf(index);
    database.close();
    return true;
}

// The lines of the group `group` of the database `path` (or `given`, the
// lines its sheet `book` computed) expanded into `x`.
bool expand(Expansion &x, const QString &path, int slot, const GroupRow &group, double factor,
            const QList<GroupLine> *given = nullptr, const sheet::Workbook *book = nullptr)
{
    GroupTransferResult &result = *x.result;
    // Name, reference and path together identify a group, without regard to case. Only groups
    // still being expanded are in the list, so the same sub-group may appear twice side by side,
    // while A holding B holding A is refused.
    const QString key = (group.name + group.reference + path).toUpper();
    if (x.visiting.contains(key)) {
        result.refusal = 7204;
        result.refusalText = msg(7204) + QStringLiteral("\n\n") + group.name + QStringLiteral(" / ") + group.reference;
        return false;
    }
    QList<GroupLine> own;
    if (given)
        own = *given;
    else if (!storedLines(path, group.index, own, result))
        return false;
    x.visiting << key;
    if (!expandLines(x, path, slot, own, factor, book))
        return false;
    // Removed once its lines are done, which allows the group to be used again further on. After a
    // failure the chain is left as it is, since the whole expansion is given up.
    x.visiting.removeLast();
    return true;
}

// The sheet of a sub-group that computes its lines, computed with the column
// its IntelliGroup's sheet `parent` hands down through the line `line`; its
// lines in `lines`. Nothing when the line hands no column down: the
// sub-group then gives its stored lines, and the user is told once.
std::shared_ptr<sheet::Workbook> computedSubGroup(Expansion &x, const GroupLine &line, const sheet::Workbook *parent,
                                                  const QByteArray &stored, const QString &name, QList<GroupLine> &lines)
{
    // Only two-letter codes count as columns; anything else gives 0 and fails the range test. In
    // spreadsheet lettering the accepted range 30 to 256 runs from "AD" to "IV".
    const auto columnOf = [](const QString &code) { return code.size() == 2 ? ColumnNumber(code) : 0; };
    const int from = columnOf(line.handedColumn.trimmed().toUpper());
    const int to = columnOf(line.receivingColumn.trimmed().toUpper());
    const QString title = msg(2475) + QLatin1Char(' ') + name;
    // `parent` is null when the containing group has no computed sheet, so there is no column to
    // take values from.
    if (!parent || from < 30 || from > 256 || to < 30 || to > 256) {
        if (!x.checking && !x.blockMessageShown) {
            x.blockMessageShown = true;
            showMessage(msg(7556), MessageIcon::Critical, title);
        }
        return nullptr;
    }
    // Stands in for absent variables, so the sheet is opened the same way in both cases.
    static const EstimateVariablePairs none;
    std::shared_ptr<sheet::Workbook> book = openGroupSheet(stored, x.variables ? *x.variables : none);
    if (!book) {
        if (!x.checking)
            showMessage(msg(4134), MessageIcon::Critical, msg(2475));
        return nullptr;
    }
    // The parent's column, rows 1 to 500, as values into the receiving column.
    const sheet::SheetError copied =
        book->copyRange(*parent, 1, sheet::Area{1, from, 500, from}, 1, 1, to, sheet::PasteKind::Values);
    // A failed copy is told once but does not stop the work: the sheet is still recalculated and
    // its lines are used.
    if (copied != sheet::SheetError::None && !x.checking && !x.copyMessageShown) {
        x.copyMessageShown = true;
        showMessage(msg(7552) + QLatin1Char(' ') + line.handedColumn.trimmed().toUpper() + QStringLiteral("\n\n")
                        + msg(7553),
                    MessageIcon::Critical, title);
    }
    // The copied values feed the formulas, so the sheet must be recalculated before its lines are
    // read.
    book->recalcAll();
    lines = computedSubGroupLines(*book);
    return book;
}

// The lines `own` of a group of the database `path` (computed by its sheet
// `book`, if any), each sub-group line followed by its own lines (with
// headings), or replaced by them.
bool expandLines(Expansion &x, const QString &path, int slot, const QList<GroupLine> &own, double factor,
                 const sheet::Workbook *book)
{
    // `factor` is how many of this group one unit of the inserted group takes. A sub-group line of
    // quantity 2 at factor 1 gives 2; a line of quantity 3 inside it then gives 3 x 2 = 6 per
    // unit.
    GroupTransferResult &result = *x.result;
    QString error;
    for (const GroupLine &line : own) {
        // Checked before each line at every level, so the flat list cannot grow past the limit,
        // and a group that fills it exactly is still accepted.
        if (x.lines.size() >= kMaxExpandedRows) {
            result.refusal = 7144;
            result.refusalText = msg(7144);
            return false;
        }
        ExpandedLine expanded;
        expanded.line = line;
        expanded.perUnit = line.quantity * factor;
        const bool subGroup = line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
        // A sub-group of quantity 0 would only add lines of quantity 0. It is kept as a single
        // line without being opened, even when headings are turned off, and its unit stays blank.
        if (!subGroup || line.quantity == 0) {
            x.lines << expanded;
            continue;
        }
        if (x.progress)
            x.progress->expanding(line.database, line.path, line.description, line.reference, int(x.lines.size()) + 1);
        if (line.path < 1 || line.path > 10) {
            result.refusal = 4038;
            result.refusalText = msg(4038) + QStringLiteral("\n\n") + line.description + QStringLiteral(" / ") + line.reference;
            return false;
        }
        // A sub-group in the same file and folder slot as its parent reuses the parent's path;
        // otherwise the file is looked up in the folder of the line's slot.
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
        // The row and the sheet are copied out and the database is closed before going deeper,
        // because expanding the sub-group may open the same file again.
        const std::optional<GroupRow> found = sub.findGroup(line.description, line.reference, msg(5041));
        const QByteArray stored =
            found ? sub.document(found->index, GroupDocument::CalculationSheet) : QByteArray();
        sub.close();
        if (!found) {
            result.refusal = 4193;
            result.refusalText = msg(4193) + QLatin1Char(' ') + line.description + QStringLiteral(" / ") + line.reference
                                 + QLatin1Char(' ') + msg(4934);
            return false;
        }
        expanded.subGroupUnit = found->unit;
        // The heading goes in before the recursion so that it stands above the lines it covers.
        // Without headings the lines simply take its place.
        if (x.headings)
            x.lines << expanded;
        // A sub-group with a sheet computes its lines from the column its
        // IntelliGroup hands down.
        QList<GroupLine> computed;
        std::shared_ptr<sheet::Workbook> subBook;
        // A stored sheet smaller than this limit counts as none, and the sub-group gives its
        // stored lines.
        if (stored.size() >= kIntelliGroupSheetBytes)
            subBook = computedSubGroup(x, line, book, stored, found->name, computed);
        // Without a computed sheet the stored lines are read and a null sheet is passed down, so
        // sub-groups nested below cannot receive a column either. The line's quantity per unit
        // becomes the factor of the next level.
        if (!expand(x, subPath, line.path, *found, expanded.perUnit, subBook ? &computed : nullptr, subBook.get()))
            return false;
    }
    return true;
}

// The record of a line taken from the group as it stands: a sub-group's
// heading, or a line whose article could not be read.
TransferRecord lineRecord(const ExpandedLine &expanded, double groupQuantity)
{
    const GroupLine &line = expanded.line;
    TransferRecord record;
    // The quantity per unit is multiplied by the inserted quantity only here: 6 per unit in a
    // group inserted 10 times gives 60.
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
    // No article dates are at hand, so both date fields take the current time.
    const QString now = dateNumber(db::dateSerial(QDateTime::currentDateTime()));
    record[12] = now;
    record[13] = now;
    record[14] = QStringLiteral("0");
    // This is the quantity for one unit of the group, without the inserted quantity that record[0]
    // includes.
    record[20] = QStringLiteral("TheQtyPerUnit:") + sixDecimals(expanded.perUnit);
    return record;
}

// What a line asks for, as the progress shows it: its database file (a
// dated one as the newest of its family), folder, and the keys its article
// is looked up by.
std::array<QString, 7> askedFor(const GroupLine &line, const std::array<bool, 5> &matchKeys)
{
    QString file = line.database.trimmed();
    const qsizetype open = file.lastIndexOf(QLatin1Char('['));
    // Exactly four characters between the brackets mark a dated name. Whatever they are, the
    // progress shows "~WEB" in their place.
    if (open >= 0 && file.indexOf(QLatin1Char(']'), open) == open + 5)
        file = file.left(open + 1) + QStringLiteral("~WEB].kzb");
    // The last ten characters of a dated name are "[", four characters, "]" and a four-character
    // extension such as ".kzb", so the "]" stands at index 5. More than ten are required so that
    // something precedes the bracket.
    const bool dated = line.database.trimmed().size() > 10 && line.database.trimmed().right(10).startsWith(QLatin1Char('['))
                       && line.database.trimmed().right(10).at(5) == QLatin1Char(']');
    const auto key = [&](int box, const QString &value) {
        return (dated ? box == 1 : matchKeys[size_t(box)]) ? value.trimmed() : QString();
    };
    // A slot outside 1 to 10 falls back to folder 1, as it does when the article is read.
    const int slot = line.path >= 1 && line.path <= 10 ? line.path : 1;
    return {file, PathTable.value(slot), key(0, line.description), key(1, line.reference), key(2, line.family),
            key(3, line.supplier), key(4, line.userField)};
}

// What one transfer keeps from line to line.
struct TransferRun
{
    ArticleSources sources;
    int attachments = 0;           // the counter of the article files
    // Set when the user answers anything but Yes to the question about a missing discount; it is
    // then not asked again during this transfer.
    bool noDiscountDeclined = false;
    bool priceLibrary = false;     // the group database holds a price library: no attachments
};

// A line's article as the transfer found it.
struct ArticleOutcome
{
    // Also left unset for an article that was found but whose sheet could not be read.
    std::optional<TransferRecord> record; // nothing: written from the line's own values
    QList<QPair<int, int>> problems;      // status and report messages, in order
    bool notFound = false;
    bool stop = false;                    // the discount database is missing or unusable
};

// The record of a line whose article is read afresh from its database,
// priced as the article transfer prices it.
ArticleOutcome articleRecord(TransferRun &run, const ExpandedLine &expanded, const GroupTransferRequest &request,
                             QStringList *report)
{
    // Works through the database, the discount status, the lookup, the price and the attachments,
    // leaving at the first obstacle. A non-null `report` means a check: no boxes are shown and no
    // attachment files are written.
    ArticleOutcome outcome;
    const GroupLine &line = expanded.line;
    const double groupQuantity = request.quantity;
    const int slot = line.path >= 1 && line.path <= 10 ? line.path : 1;
    // A dated database ("[~WEB]" or a date) stands for the newest of its family.
    QString file = line.database.trimmed(), shownFile = file;
    const bool dated = file.size() > 10 && file.right(10).startsWith(QLatin1Char('[')) && file.right(10).at(5) == QLatin1Char(']');
    if (file.toUpper().endsWith(QLatin1String("].KZB"))) {
        const QString folder = PathTable.value(slot);
        // When no newer file of the family is found, the line's own file name is kept and looked
        // up as it stands.
        const QString newest = folder.isEmpty() ? QString() : FindLatestDatedDatabase(folder + file);
        if (!newest.isEmpty()) {
            file = newest;
            shownFile = ProperCase(newest);
        }
    }
    const QString path = databaseOfSlot(slot, file);
    // Discounts are considered only for a dated database in folder slot 9.
    ArticleSources::Source *source = path.isEmpty() ? nullptr : run.sources.source(path, dated && slot == 9);
    if (!source || !source->opened) {
        outcome.problems << qMakePair(3637, 1050);
        outcome.notFound = true;
        return outcome;
    }
    if (source->empty) {
        outcome.problems << qMakePair(1235, 3784);
        outcome.notFound = true;
        return outcome;
    }
    // Most statuses are reported and the line goes on to be priced; only an unusable discount
    // database stops here.
    if (source->discountStatus != 0) {
        outcome.problems << qMakePair(source->discountStatus, source->discountReport);
        if (source->discountsUnusable) {
            outcome.stop = true;
            return outcome;
        }
        // Clearing the flag keeps the box from coming back for later lines of this database. The
        // status itself stays, so each of those lines still records the problem.
        if (source->supplierMissing && !report) {
            source->supplierMissing = false; // one box per database and run
            showMessage(msg(4055) + QLatin1Char(' ') + source->supplierCode + QLatin1Char(' ') + msg(2596),
                        MessageIcon::Exclamation);
        }
    }
    // The keys the line holds that the browser's match-key boxes keep,
    // compared as the database compares texts; a dated database is searched
    // by the reference alone.
    const auto key = [&](int box, const QString &value) {
        return (dated ? box == 1 : request.matchKeys[size_t(box)]) ? value : QString();
    };
    const struct
    {
        const char *field;
        QString value;
    } keys[] = {{"Description", key(0, line.description)}, {"Reference", key(1, line.reference)},
                {"Familly", key(2, line.family)}, {"Supplier", key(3, line.supplier)},
                {"UserDefinedField", key(4, line.userField)}};
    QStringList conditions;
    db::Params params;
    // Blank keys are left out rather than matched as blank, and all the others must match. The
    // values travel as parameters, so quotes in a description need no escaping.
    for (const auto &key : keys)
        if (!key.value.trimmed().isEmpty()) {
            conditions << QStringLiteral("%1 = ?").arg(QLatin1String(key.field));
            params << db::Value(key.value.trimmed());
        }
    // Assumed until the article has been read in full, so each early exit below counts as not
    // found, a database error included.
    outcome.notFound = true;
    if (conditions.isEmpty()) {
        outcome.problems << qMakePair(1049, 1048);
        return outcome;
    }
    db::Recordset article;
    try {
        // When several articles match, the first by description and then reference is taken, which
        // the ordering makes repeatable.
        article = source->database.openRecordset(QStringLiteral("SELECT * FROM Articles WHERE %1 ORDER BY Description, Reference")
                                                      .arg(conditions.join(QStringLiteral(" AND "))),
                                                  params, db::RecordsetType::Snapshot);
        if (article.eof()) {
            outcome.problems << qMakePair(1049, 1048);
            return outcome;
        }
        TransferRecord record;
        const QString description = textOf(article.value(u"Description"));
        record[0] = groupLineQuantityField(expanded.perUnit * groupQuantity) + groupSlotField(slot)
                    + groupFileField(shownFile) + description
                    + (line.futureUse.startsWith(QLatin1Char('N')) ? kNoLabourMark : QString());
        // The order matters: entry n - 1 fills record field n, so "Reference" goes to field 1 and
        // "SupplyKind" to field 7.
        const char16_t *texts[] = {u"Reference", u"Familly", u"UserDefinedField", u"Supplier", u"Unit", u"Currencies",
                                   u"SupplyKind"};
        for (int field = 1; field <= 7; ++field)
            record[size_t(field)] = textOf(article.value(QStringView(texts[field - 1])));
        // A null number counts as 0.
        auto number = [&](const char16_t *name) {
            const db::Value value = article.value(QStringView(name));
            return value.isNull() ? 0.0 : value.toDouble();
        };
        record[8] = transferNumber(number(u"WorkTime"));
        record[9] = transferNumber(number(u"KindOfWork"));
        record[10] = transferNumber(number(u"HardPrice"));
        record[11] = transferNumber(number(u"PriceOff"));
        record[12] = dateNumber(dateOf(article.value(u"BaseDate")));
        record[13] = dateNumber(dateOf(article.value(u"AlterDate")));
        // The forced selling price, as the estimate's options for new data ask.
        const double forced = source->hasForcedPrice ? number(u"SellingPriceForced") : 0;
        // Option 0x40 takes precedence over 0x20. With a forced price of 12.5 the field gets 12.5
        // under 0x40, -1 under 0x20 and 12.5 under neither; with no forced price it gets -1, -1
        // and 0.
        if (request.newDataOptions & 0x40)
            record[14] = transferNumber(forced != 0 ? forced : -1);
        else if (request.newDataOptions & 0x20)
            record[14] = transferNumber(-1);
        else
            record[14] = transferNumber(forced);
        // The price as the article transfer settles it.
        const ArticlePrice price = priceArticleRecord(record, article, request.pricing,
                                                      source->discounts ? &run.sources.discounts() : nullptr,
                                                      source->supplierCode);
        if (request.progress) {
            const auto figure = [&](int field, int decimals) {
                const QString text = record[size_t(field)].trimmed();
                return text.isEmpty() ? QString() : DotToDecimalSeparator(QString::number(TextToDouble(text), 'f', decimals));
            };
            // Pads a code to two digits, 3 becoming "03"; a value that is not a whole number is
            // shown as it is.
            const auto twoDigits = [&](int field) {
                bool number = false;
                const int value = record[size_t(field)].trimmed().toInt(&number);
                return number ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : record[size_t(field)].trimmed();
            };
            // The price shown is net of the discount: 200 with a discount of 15 gives 200 x (1 -
            // 0.15) = 170.00.
            const double net = TextToDouble(record[kTransferPrice]) * (1 - TextToDouble(record[kTransferDiscount]) / 100);
            request.progress->found({description.trimmed(), record[1].trimmed(), record[2].trimmed(), record[4].trimmed(),
                                     record[3].trimmed(), DotToDecimalSeparator(QString::number(net, 'f', 2)),
                                     figure(kTransferTime, 4), twoDigits(kTransferCurrency), twoDigits(kTransferTimeKind)});
            request.progress->status(msg(5107), false);
        }
        // The article exists, so it does not count as missing, but no record is set and the caller
        // writes the line from its own values.
        if (price.sheetUnreadable) {
            outcome.problems << qMakePair(2444, 2507);
            outcome.notFound = false;
            return outcome;
        }
        // The answer does not change this line, which is written either way. A Yes lets the
        // question come again at the next such article; any other answer silences it. In a check
        // the message goes to the report with status 0, so no status line is shown for it.
        if (price.discount && (price.discount->message == 5248 || price.discount->message == 1591)
            && !run.noDiscountDeclined) {
            if (report) {
                outcome.problems << qMakePair(0, 5761);
            } else if (showMessage(msg(3942) + QLatin1Char('\n') + msg(3713) + QStringLiteral("\n\n") + msg(6780),
                                   MessageIcon::Question, {}, MessageButtons::YesNo)
                       != MessageAnswer::Yes) {
                run.noDiscountDeclined = true;
            }
        }
        // Its text and sheet, beside the buffer.
        if (!report && !run.priceLibrary) {
            if (request.pricing.attachTexts)
                record[kTransferTextFile] =
                    dumpArticleAttachment(article, false, run.attachments, QStringLiteral("KZDumpBlob"), 3471);
            if (request.pricing.attachSheets)
                record[kTransferSheetFile] =
                    dumpArticleAttachment(article, true, run.attachments, QStringLiteral("KZDumpSheet"), 7306);
        }
        // An extended database's comment, named values and coefficients.
        if (source->fieldCount == 100)
            extendedTransferLines(record, article, source->captions);
        else
            record[kTransferExtended].clear();
        // The parts are joined by ";": the extended data if there is some, then the quantity per
        // unit, then "[LOCKEDART]" for a locked database.
        QStringList items;
        if (!record[kTransferExtended].isEmpty())
            items << record[kTransferExtended];
        items << QStringLiteral("TheQtyPerUnit:") + sixDecimals(expanded.perUnit);
        record[kTransferExtended] = items.join(QLatin1Char(';')) + (source->locked ? QStringLiteral(";[LOCKEDART]") : QString());
        // Stored only once complete, so a database error on the way cannot leave a half-filled
        // record behind.
        outcome.record = record;
        outcome.notFound = false;
    } catch (const db::Error &) {
        outcome.record.reset();
        outcome.problems << qMakePair(1049, 1048);
    }
    return outcome;
}

} // namespace

QList<TransferRecord> groupHeadRecords(const QString &designation, double quantity, int slot, const QString &file,
                                       const QString &reference, const QString &unit, double sellingPrice)
{
    // Cuts a long designation into at most ten parts that fit the text width; what remains after
    // the tenth is dropped. An empty designation still gives one part, and so one record.
    QStringList parts;
    QString rest = designation.trimmed();
    while (parts.size() < 10) {
        if (rest.size() <= kGroupHeadTextWidth) {
            parts << rest.trimmed();
            break;
        }
        // The cut falls on the last blank between position 125 and the full width, so words stay
        // whole. When there is none, the text is cut after 124 characters, even inside a word.
        int cut = 124;
        for (int at = kGroupHeadTextWidth; at >= 125; --at)
            if (rest.at(at - 1) == QLatin1Char(' ')) {
                cut = at;
                break;
            }
        parts << rest.left(cut).trimmed();
        // At most 500 characters are carried over after each cut.
        rest = rest.mid(cut, 500).trimmed();
    }
    // At least one part must stay, because the last one carries the group's own values.
    while (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    const QString now = dateNumber(db::dateSerial(QDateTime::currentDateTime()));
    QList<TransferRecord> records;
    // Only the last record holds the quantity, folder, file, reference, unit and price. Those
    // before it are pure text, with 100 blanks in front and a different label in field 2, so the
    // group is counted once.
    for (int part = 0; part < parts.size(); ++part) {
        const bool last = part == parts.size() - 1;
        TransferRecord record;
        const QString text = parts.at(part).leftJustified(kGroupHeadTextWidth, QLatin1Char(' '));
        record[0] = last ? groupHeadQuantityField(quantity) + groupSlotField(slot) + groupFileField(file) + text
                         : QString(100, QLatin1Char(' ')) + text;
        record[1] = last ? reference.leftJustified(20, QLatin1Char(' '), true) : QString();
        record[2] = msg(last ? 4780 : 6314);
        record[3] = QString(20, QLatin1Char(' '));
        record[4] = QString(20, QLatin1Char(' '));
        record[5] = last ? unit.trimmed() : QString();
        record[12] = now;
        record[13] = now;
        record[14] = last ? transferNumber(sellingPrice) : QStringLiteral("0");
        records << record;
    }
    return records;
}

int groupLinesExpected(const QList<GroupLine> &lines)
{
    // Too many lines give 0, the same answer as for no lines at all.
    if (lines.size() > kMaxExpandedRows)
        return 0;
    // A single line whose five text keys are all blank is a placeholder and counts as none; its
    // quantity and database are not looked at.
    if (lines.size() == 1) {
        const GroupLine &line = lines.first();
        const bool blank = line.description.trimmed().isEmpty() && line.reference.trimmed().isEmpty()
                           && line.family.trimmed().isEmpty() && line.supplier.trimmed().isEmpty()
                           && line.userField.trimmed().isEmpty();
        if (blank)
            return 0;
    }
    return int(lines.size());
}

GroupTransferResult groupTransferRecords(const GroupTransferRequest &request, QList<TransferRecord> &records,
                                         const std::function<bool(const QString &problem)> &continueAfter,
                                         QStringList *problems)
{
    // `ok` is set only at the very end. On an early return `records` may already hold the head and
    // some lines, so the caller must go by the result and not by the list.
    GroupTransferResult result;
    records.clear();
    // A group whose first line names no database is empty: nothing goes in.
    const IntelliGroupSheet *sheet = request.intelligent;
    QList<GroupLine> own;
    QString firstDatabase;
    if (sheet) {
        own = sheet->lines;
        // With an open sheet the first line's database is read from the sheet itself, otherwise
        // from the first of the lines handed over.
        firstDatabase = sheet->book ? sheet->book->text(2, kIntelliGroupFirstRow, 8)
                                    : own.isEmpty() ? QString() : own.first().database;
    } else {
        if (!storedLines(request.databasePath, request.group.index, own, result)) {
            if (problems)
                *problems << result.refusalText;
            return result;
        }
        firstDatabase = own.isEmpty() ? QString() : own.first().database;
    }
    if (firstDatabase.trimmed().isEmpty()) {
        result.empty = true;
        if (problems)
            *problems << msg(1143) + QLatin1Char(' ') + request.group.name;
        return result;
    }
    Expansion x;
    x.result = &result;
    x.headings = request.subGroupHeadings;
    // The problem list doubles as the check switch: when it is given, the expansion shows no boxes
    // and the refusal text is added to it.
    x.checking = problems != nullptr;
    x.variables = &request.variables;
    x.progress = request.progress;
    // The factor 1.0 makes the expanded quantities those of one unit. The lines already read are
    // passed along so that they are not read twice.
    if (!expand(x, request.databasePath, request.folderSlot, request.group, 1.0, &own, sheet ? sheet->book.get() : nullptr)) {
        if (problems)
            *problems << result.refusalText;
        return result;
    }
    const QList<ExpandedLine> &lines = x.lines;
    // Asked only for a real transfer of a plain group, and only when the caller supplied the
    // question. The expanded list is what counts: a group holding one sub-group line may expand to
    // nothing.
    if (!problems && !request.intelligent && request.insertWithoutLines) {
        QList<GroupLine> expanded;
        expanded.reserve(lines.size());
        for (const ExpandedLine &line : lines)
            expanded << line.line;
        if (groupLinesExpected(expanded) == 0 && !request.insertWithoutLines()) {
            result.declined = true;
            return result;
        }
    }
    // An IntelliGroup's header gives its designation, unit and quantity. The
    // estimate's options may leave the group's own line out: its lines then
    // go in alone.
    if (request.headRecords)
        records = groupHeadRecords(sheet && !sheet->designation.isEmpty() ? sheet->designation : request.group.name,
                                   sheet && sheet->quantity ? *sheet->quantity : request.quantity, request.folderSlot,
                                   FileNameOfPath(request.databasePath), request.group.reference,
                                   sheet && !sheet->unit.isEmpty() ? sheet->unit : request.group.unit,
                                   // The group's own selling price, when the estimate's options take it.
                                   !problems && (request.newDataOptions & 0x20) && !(request.newDataOptions & 0x40)
                                       ? request.group.price
                                       : 0.0);
    TransferRun run;
    {
        // The block ends the life of this database object before the article lines are read. If it
        // cannot be opened, the group is treated as having no price library.
        GroupDatabase library;
        QString error;
        if (library.open(request.databasePath, error))
            run.priceLibrary = library.hasBatiPrix();
    }
    // The user is asked at most once per transfer whether to go on; after a yes, later problems no
    // longer interrupt.
    bool asked = false;
    if (request.progress)
        request.progress->status(msg(6658), false);
    int number = 0;
    for (const ExpandedLine &line : lines) {
        const bool subGroup = line.line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
        if (request.progress)
            request.progress->line(++number, int(lines.size()), askedFor(line.line, request.matchKeys));
        // Only the heading is written, because the sub-group's own lines already follow as
        // separate entries of the flat list.
        if (subGroup) {
            records << lineRecord(line, request.quantity);
            continue;
        }
        const ArticleOutcome outcome = articleRecord(run, line, request, problems);
        const QString prefix = line.line.description + QStringLiteral(" / ") + line.line.reference + QStringLiteral(" (")
                               + QStringLiteral("%1 - ").arg(line.line.path, 2, 10, QLatin1Char('0')) + line.line.database
                               + QStringLiteral(") : ");
        if (outcome.notFound)
            ++result.linesWithoutArticle;
        // A check collects each problem and carries on, while a real transfer may stop at the
        // first one that has a status. A status of 0 marks something the user was already asked
        // about.
        for (const auto &[status, reportMessage] : outcome.problems) {
            if (request.progress && status != 0)
                request.progress->status(msg(status), true);
            if (problems) {
                *problems << prefix + msg(reportMessage);
                continue;
            }
            if (outcome.stop || status == 0 || asked)
                continue;
            asked = true;
            // A refusal to continue returns without a refusal number or text; only `ok` staying
            // false tells the caller.
            if (!continueAfter(line.line.description + QStringLiteral(" / ") + line.line.reference + QStringLiteral(" : ")
                               + msg(status)))
                return result;
        }
        // Handled after the problems were reported, so a check lists the cause first and then this
        // closing message.
        if (outcome.stop) {
            // Without its discount database no price of the supplier can be told.
            result.refusal = 4122;
            result.refusalText = msg(4122) + QLatin1Char(' ') + PathTable.value(9) + QStringLiteral("\r\n\r\n") + msg(3260);
            if (problems)
                *problems << prefix + msg(2856);
            return result;
        }
        // An article that could not be read still gives a record, from the line's stored
        // description, reference and quantity, so the estimate keeps one record per expanded line.
        records << (outcome.record ? *outcome.record : lineRecord(line, request.quantity));
    }
    // Passed on only when all lines are done; an early return leaves this count as the result
    // started.
    result.attachments = run.attachments;
    result.ok = true;
    return result;
}

} // namespace kz
