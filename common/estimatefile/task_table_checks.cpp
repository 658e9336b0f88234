/*
 * Repairs the WordProc task table in a fixed order: codes, then screen positions, then the case of
 * a table with one task. The code scan does not delete; it marks rows through WPRPRDataFromMinute,
 * and one DELETE removes them after the last pass. Questions to the user go through one Questioner
 * shared by the steps, and a refusal sets check.refused and ends the run. Positions come after the
 * deletion because removed rows leave gaps.
 */
#include "task_table_checks.h"

#include "task_codes.h"
#include "row_memo.h"
#include "platform/db/database.h"

#include <QSet>

namespace kz {

namespace {

// Written into WPRPRDataFromMinute to tag a row for the DELETE in checkTaskTable(), which compares
// with this same constant.
constexpr double kMark = -11111.11;
const QString kLoneTaskCode = QStringLiteral("0101000000000000");

// Fields of a task that are not copied when a single task moves under a new root.
const QSet<QString> kNotCopied = {QStringLiteral("WPRINDEX"), QStringLiteral("WPRPOSONSCREEN"),
                                  QStringLiteral("WPRDATAMEMO"), QStringLiteral("WPRFULLPATH"),
                                  QStringLiteral("THETASKOWNER")};

// Puts at most one question per check: once the user has agreed, later faults are repaired without
// asking. An empty function counts as consent. The function is held by reference and must outlive
// this object.
class Questioner
{
public:
    explicit Questioner(const TaskTableQuestion &ask) : m_ask(ask) {}
    // True to go on.
    bool ask(int message, db::Recordset &tasks)
    {
        if (m_asked || !m_ask)
            return true;
        m_asked = true;
        return m_ask(message, tasks.value(u"WPRLabel").toString(), tasks.value(u"WPRThirdLines").toString());
    }

private:
    const TaskTableQuestion &m_ask;
    bool m_asked = false;
};

void mark(db::Recordset &tasks)
{
    tasks.edit();
    tasks.setValue(u"WPRPRDataFromMinute", kMark);
    tasks.update();
}

// One pass in code order; true when a code was repaired and the scan must start again.
bool scanCodes(db::Recordset &tasks, Questioner &questions, TaskTableCheck &check, bool &marked)
{
    QString previous;
    int duplicates = 0;
    for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext()) {
        const QString code = tasks.value(u"WPRIndex").toString();
        // A row without a code is passed over and leaves `previous` as it was.
        if (code.isEmpty())
            continue;
        const QString upper = code.toUpper();
        // Buffered records are marked without a question.
        if (upper.startsWith(QLatin1String("FF")) || upper.startsWith(QLatin1String("ZZ"))) {
            mark(tasks);
            marked = true;
        } else if (!upper.startsWith(QLatin1String("01"))) {
            if (!questions.ask(6556, tasks))
                return check.refused = true, false;
            mark(tasks);
            marked = true;
        } else if (codeWithoutTrailingPairs(code) != code) {
            if (!questions.ask(6553, tasks))
                return check.refused = true, false;
            tasks.edit();
            tasks.setValue(u"WPRIndex", codeWithoutTrailingPairs(tasks.value(u"WPRIndex").toString()));
            tasks.update();
            ++check.codesRepaired;
            // The new code may sort elsewhere or equal another row's: "0100050000000000" becomes
            // the root's code. So the pass starts over, and rows already marked are simply marked
            // again.
            return true;
        } else if (upper == previous.toUpper()) {
            // Equal codes are neighbours in this order; the first row stays and the later ones are
            // marked. The first duplicate of a pass goes without a question, the second asks.
            if (++duplicates == 2 && !questions.ask(6554, tasks))
                return check.refused = true, false;
            mark(tasks);
            marked = true;
        }
        previous = code;
    }
    return false;
}

// The k-th task in screen order gets position k; every task is marked stale.
bool repairPositions(db::Database &database, Questioner &questions, TaskTableCheck &check)
{
    db::Recordset tasks = database.openTable(QStringLiteral("WordProc"));
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    QStringList order;
    bool gap = false;
    int k = 0;
    for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext(), ++k) {
        // With positions 0, 1, 3 the third row is expected at 2, so the gap is found there. The
        // question is put once, at the first such row.
        if (!gap && tasks.value(u"WPRPosOnScreen").toInt() != k) {
            if (!questions.ask(6555, tasks))
                return check.refused = true, false;
            gap = true;
        }
        // Bookmarks are collected first because the renumbering changes the very order being
        // walked.
        order << tasks.bookmark();
    }
    if (!gap)
        return true;
    // Rows whose position was already right are rewritten too, so that the whole table is marked
    // stale.
    for (int position = 0; position < order.size(); ++position) {
        tasks.setBookmark(order.at(position));
        tasks.edit();
        tasks.setValue(u"WPRPosOnScreen", position);
        tasks.setValue(u"WPRDataIsWrong", true);
        tasks.setValue(u"WPRPRDataFromMinute", 0);
        tasks.update();
    }
    check.positionsRepaired = true;
    return true;
}

// A single task moves under a new root made of its own record.
void splitLoneTask(db::Database &database, TaskTableCheck &check)
{
    db::Recordset tasks = database.openTable(QStringLiteral("WordProc"));
    tasks.moveFirst();
    // An empty table, or one with several tasks, is left as it is.
    if (tasks.eof() || tasks.recordCount() != 1)
        return;
    // The values are read before addNew(), since setValue() then writes to the new record.
    QList<QPair<QString, db::Value>> copied;
    for (int ordinal = 2; ordinal < tasks.fieldCount(); ++ordinal) {
        const QString name = tasks.field(ordinal).name;
        if (!kNotCopied.contains(name.toUpper()))
            copied.append({name, tasks.value(ordinal)});
    }
    // The memo is copied apart from the other fields: its pieces are joined here and stored again
    // through rowMemoField().
    const QString memo = joinRowMemoPieces(tasks.value(u"WPRDataMemo").toString());
    check.loneTaskMovedFrom = tasks.value(u"WPRIndex").toString();

    tasks.addNew();
    tasks.setValue(u"WPRIndex", kLoneTaskCode);
    tasks.setValue(u"WPRPosOnScreen", 1);
    for (const auto &[name, value] : copied)
        tasks.setValue(name, value);
    tasks.setValue(u"WPRDataMemo", rowMemoField(memo));
    tasks.update();

    tasks.setIndex(QStringLiteral("MasterIndex"));
    // Goes back to the old record, which repairPositions() has left at position 0, to turn it into
    // the root.
    tasks.seek(db::SeekComparison::GreaterOrEqual, {check.loneTaskMovedFrom, 0});
    tasks.edit();
    tasks.setValue(u"WPRIndex", kRootTaskCode);
    tasks.setValue(u"WPRPosOnScreen", 0);
    tasks.setValue(u"WPRLabel", QString());
    tasks.setValue(u"WPRUnit", QString());
    tasks.setValue(u"WPRQuantity", 1);
    for (const char16_t *zero : {u"WPRPricePerUnit", u"WPRtotalPrice", u"WPRCoeff"})
        tasks.setValue(QStringView(zero), 0);
    for (const char16_t *off : {u"WPRIsAMinute", u"WPRByTotal", u"WPRForcedMode"})
        tasks.setValue(QStringView(off), false);
    for (const char16_t *null : {u"WPRForcedPricePerUnit", u"WPRForcedTotalPrice", u"WPRForcedCoeff"})
        tasks.setValue(QStringView(null), db::Value());
    tasks.setValue(u"WPRThirdLines", QString());
    tasks.setValue(u"WPRDataMemo", rowMemoField(QString()));
    tasks.update();
    // The minute lines follow the task to its new code; otherwise they would stay attached to the
    // old one.
    database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"),
                     {kLoneTaskCode, check.loneTaskMovedFrom});
}

} // namespace

// Pads or cuts the code to 16 characters, then clears what follows the first "00" pair:
// "0102000300000000" becomes "0102000000000000". A result passed in again comes back unchanged.
QString codeWithoutTrailingPairs(const QString &code)
{
    QString padded = code.leftJustified(kTaskCodeLength, QLatin1Char('0'), true);
    bool empty = false;
    for (int k = 0; k < kMaxTaskLevel; ++k) {
        const QString pair = padded.mid(2 * k, 2);
        if (empty)
            padded.replace(2 * k, 2, QStringLiteral("00"));
        else if (pair == QLatin1String("00"))
            empty = true;
    }
    return padded;
}

bool fileTooLargeForTasks(qint64 kilobytes, int tasks)
{
    // 100 tasks allow 50000 kilobytes, and 50001 is too large. The cast keeps the product from
    // overflowing an int.
    return qint64(tasks) * 200 + 30000 < kilobytes;
}

TaskTableCheck checkTaskTable(db::Database &database, const TaskTableQuestion &ask)
{
    TaskTableCheck check;
    Questioner questions(ask);
    // Kept outside the loop, so a mark made in a pass that was cut short still leads to the
    // DELETE.
    bool marked = false;
    {
        db::Recordset tasks = database.openTable(QStringLiteral("WordProc"));
        tasks.setIndex(QStringLiteral("MasterIndex"));
        // Each repeat follows one repaired code, and a repaired code passes the same test next
        // time, so the loop ends.
        while (scanCodes(tasks, questions, check, marked)) {
        }
    }
    if (check.refused)
        return check;
    if (marked)
        check.tasksDeleted = database.execute(QStringLiteral("DELETE * FROM WordProc WHERE WPRPRDataFromMinute = ?"), {kMark});
    if (!repairPositions(database, questions, check))
        return check;
    splitLoneTask(database, check);
    // Counted last, so the row added by splitLoneTask() is included.
    db::Recordset count = database.openRecordset(QStringLiteral("SELECT COUNT(*) AS Tasks FROM WordProc"));
    check.tasksLeft = count.value(u"Tasks").toInt();
    return check;
}

} // namespace kz
