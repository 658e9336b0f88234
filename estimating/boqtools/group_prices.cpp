/*
 * Puts forced unit prices on the lines of an estimate that come from one group database, or clears
 * them. A designation is first turned into a file path, the file is opened and checked as a price
 * source, and the run then walks the lowest tasks and their lines, asking the host whenever a head
 * cannot be priced. The run carries one piece of state from line to line: whether the last head
 * was written, which decides what happens to the group lines after it. Without a price source the
 * same walk writes zeros and asks nothing.
 */
#include "group_prices.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <vector>

namespace kz {

namespace {

constexpr double kLowestCoefficient = 0.05, kHighestCoefficient = 5;
constexpr int kLongestFileName = 200;
constexpr int kGroupMark = 2; // FreeField character 3: "F" on a group's head, "G" on its lines

QChar groupMarkOf(const QString &freeField)
{
    // A field too short to hold the mark gives a null character, which matches neither "F" nor
    // "G"; lower-case marks count as well.
    return freeField.size() > kGroupMark ? freeField.at(kGroupMark).toUpper() : QChar();
}

// The end of a code's head: the code up to and including its last pair
// that is not "00".
int headLength(const QString &code)
{
    // The eight pairs are read from the last one back: "0101000000000000" stops at the second pair
    // and gives 4, so its head is "0101".
    for (int start = 14; start >= 0; start -= 2)
        if (code.mid(start, 2) != QLatin1String("00"))
            return start + 2;
    // A code of zeros alone still gets a head of one pair, so the head is never empty and cannot
    // match every code.
    return 2;
}

struct WalkedTask
{
    QString code;
    int position = 0;
};

// The tasks without sub-tasks, in screen order, without the total line.
std::vector<WalkedTask> leavesInScreenOrder(db::Database &database)
{
    std::vector<WalkedTask> all;
    db::Recordset tasks = database.openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRPosOnScreen < 20000 "
                       "ORDER BY WPRPosOnScreen"),
        {}, db::RecordsetType::Snapshot);
    for (; !tasks.eof(); tasks.moveNext())
        all.push_back({tasks.value(0).toString(), tasks.value(1).toInt()});
    std::vector<WalkedTask> leaves;
    for (size_t i = 0; i < all.size(); ++i) {
        const QString &code = all[i].code;
        if (code.startsWith(QLatin1String("FF"), Qt::CaseInsensitive))
            continue;
        const int head = headLength(code);
        // Looking at the next task alone is enough as long as sub-tasks directly follow their
        // parent on screen: "0101" followed by "010101" has some, "010101" followed by "010102"
        // has none.
        const bool hasSubTasks = i + 1 < all.size() && all[i + 1].code.left(head) == code.left(head)
                                 && !all[i + 1].code.startsWith(QLatin1String("FF"), Qt::CaseInsensitive);
        if (!hasSubTasks)
            leaves.push_back(all[i]);
    }
    return leaves;
}

} // namespace

std::optional<double> groupPriceCoefficient(const QString &typed)
{
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok || text.isEmpty())
        return std::nullopt;
    // Zero is turned into 1 before the range test, which would otherwise refuse it.
    if (value == 0)
        value = 1;
    if (value < kLowestCoefficient || value > kHighestCoefficient)
        return std::nullopt;
    return value;
}

std::optional<QString> groupDatabasePath(const QString &designation, QString &refusal)
{
    refusal.clear();
    if (designation.trimmed().isEmpty())
        return std::nullopt;
    bool numbered = false;
    const int folder = designation.left(2).toInt(&numbered);
    // In "03 - Groupes.GRP" the text from the fifth character on is " Groupes.GRP"; trimming takes
    // off the blank after the dash.
    const QString fileName = designation.mid(4, kLongestFileName).trimmed();
    if (!isPlainFileName(fileName)) {
        refusal = notAPlainFileNameMessage(fileName);
        return std::nullopt;
    }
    // Folder 0, a number beyond the table and text that is no number all end as an empty path,
    // like a folder that is not set, and share one refusal.
    const QString folderPath = numbered && folder >= 1 && folder < PathTable.size() ? PathTable.value(folder).trimmed()
                                                                                   : QString();
    if (folderPath.isEmpty()) {
        refusal = msg(3774) + QLatin1Char(' ') + designation.trimmed() + QLatin1Char(' ') + msg(2600);
        return std::nullopt;
    }
    return withSlash(folderPath) + fileName;
}

struct GroupDatabasePrices::Private
{
    db::Workspace workspace;
    db::Database database;
};

GroupDatabasePrices::GroupDatabasePrices() : d(std::make_unique<Private>()) {}

GroupDatabasePrices::~GroupDatabasePrices() = default;

bool GroupDatabasePrices::open(const QString &path)
{
    // A database left from an earlier call is let go first, so the same object can be opened
    // again.
    close();
    try {
        d->database = d->workspace.openDatabase(path, {false, true, {}});
        // A missing table or index is thrown as an error of the engine's type, so that the one
        // handler below closes the file and answers false in these cases too.
        if (!d->database.hasTable(QStringLiteral("Groups")))
            throw db::Error(0, path);
        const db::TableDef groups = d->database.tableDef(QStringLiteral("Groups"));
        bool indexed = false;
        for (const db::IndexDef &index : groups.indexes)
            indexed = indexed || index.name.compare(QLatin1String("IndexOnGroupReference"), Qt::CaseInsensitive) == 0;
        if (!indexed)
            throw db::Error(0, path);
        // The selling prices must be readable, not only the table there.
        db::Recordset first = d->database.openRecordset(
            QStringLiteral("SELECT GroupReference, GroupSellingPrice FROM Groups ORDER BY GroupReference"), {},
            db::RecordsetType::Snapshot);
        // The value itself is dropped; the reading is what counts. A table without groups is
        // accepted.
        if (!first.eof())
            (void)first.value(1).toDouble();
        return true;
    } catch (const db::Error &) {
        close();
        return false;
    }
}

void GroupDatabasePrices::close()
{
    try {
        if (d->database.isOpen())
            d->database.close();
    } catch (const db::Error &) {
        // Nothing was written through it.
    }
    // The handle is replaced even when closing failed, so the next opening starts from a fresh
    // one.
    d->database = {};
}

std::optional<double> GroupDatabasePrices::priceOf(const QString &reference)
{
    db::Recordset found = d->database.openRecordset(
        QStringLiteral("SELECT GroupSellingPrice FROM Groups WHERE GroupReference = ?"), {reference},
        db::RecordsetType::Snapshot);
    if (found.eof())
        return std::nullopt;
    return found.value(0).toDouble();
}

GroupPriceRunResult runGroupPrices(db::Database &estimate, const QString &designation, GroupPriceSource *prices,
                                   double coefficient, const GroupPriceRunHost &host, int &line)
{
    GroupPriceRunResult result;
    const QString wanted = designation.trimmed().toUpper();
    const bool removing = prices == nullptr;
    auto ask = [&](GroupPriceQuestion question, int number, const QString &path, const QString &reference) {
        // Without a handler a question counts as No, so the run stops at the first one.
        return host.ask ? host.ask(question, number, path, reference) : false;
    };
    auto write = [&](const QString &code, int number, double value) {
        estimate.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                         {value, code, number});
    };
    for (const WalkedTask &task : leavesInScreenOrder(estimate)) {
        // Between tasks the caller's line is 0, so an error raised while a task's lines are being
        // read is not put on a line of the task before.
        line = 0;
        const QString path = host.pathOf ? host.pathOf(task.position) : QString();
        if (host.showTask)
            host.showTask(path);
        struct Line
        {
            int number = 0;
            QString source, reference, freeField;
            double quantity = 0;
        };
        // The lines are copied and the recordset goes out of scope before the updates of the same
        // table begin.
        std::vector<Line> lines;
        {
            db::Recordset read = estimate.openRecordset(
                QStringLiteral("SELECT LineNumber, DatabaseSource, Reference, Quantity, FreeField FROM Minute "
                               "WHERE TaskIndex = ? AND LineNumber >= 1 AND LineNumber < 10000 ORDER BY LineNumber"),
                {task.code}, db::RecordsetType::Snapshot);
            for (; !read.eof(); read.moveNext())
                lines.push_back({read.value(0).toInt(), read.value(1).toString(), read.value(2).toString(),
                                 read.value(4).toString(), read.value(3).toDouble()});
        }
        // The state starts anew with each task, so a group never runs on into the next one.
        bool groupWritten = false;
        for (const Line &l : lines) {
            line = l.number;
            const QChar mark = groupMarkOf(l.freeField);
            if (groupWritten) {
                // Group lines are recognised by their mark and their place after a written head;
                // their own source is not looked at. A quantity of 0 keeps a line from being
                // marked, but not from being cleared.
                if (mark == u'G') {
                    // The group's own lines follow their head: their price is the head's.
                    if (removing)
                        write(task.code, l.number, 0);
                    else if (l.quantity != 0)
                        write(task.code, l.number, -1);
                    continue;
                }
                // The first line without a "G" closes the group and is then judged itself, as it
                // may be the head of the next one.
                groupWritten = false;
            }
            if (l.source.trimmed().toUpper() != wanted)
                continue;
            // The removal keeps this 0 and skips the checks below, so a line of the database is
            // cleared even when it has no head mark.
            double value = 0;
            if (!removing) {
                const QString reference = l.reference.trimmed();
                // Yes does not pass the line over here: it goes on to the mark and the price
                // search, which may ask again.
                if (reference.isEmpty() && !ask(GroupPriceQuestion::BlankReference, l.number, path, reference)) {
                    result.stopped = true;
                    return result;
                }
                if (mark != u'F') {
                    if (ask(GroupPriceQuestion::NotAGroupHead, l.number, path, reference))
                        continue;
                    result.stopped = true;
                    return result;
                }
                const std::optional<double> price = prices->priceOf(reference);
                if (!price) {
                    if (ask(GroupPriceQuestion::UnknownReference, l.number, path, reference))
                        continue;
                    result.stopped = true;
                    return result;
                }
                value = RoundValue(*price * coefficient, 2);
                // The test is made on the rounded price, so a product of 0.004 asks the question
                // too.
                if (value == 0) {
                    if (ask(GroupPriceQuestion::ZeroPrice, l.number, path, reference))
                        continue;
                    result.stopped = true;
                    return result;
                }
            }
            write(task.code, l.number, value);
            ++result.written;
            if (host.showCount)
                host.showCount(result.written);
            // Set after a real write alone: the lines below a head that was passed over are judged
            // like any others and do not get -1.
            groupWritten = true;
        }
    }
    // A run that goes to its end leaves 0 here, while one stopped by a No leaves the number of the
    // line it stopped on.
    line = 0;
    return result;
}

} // namespace kz
