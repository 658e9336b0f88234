#include "held_line_writes.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <tuple>
#include <vector>

namespace kz {

namespace {

const QStringList &fieldNames()
{
    static const QStringList names{
        QStringLiteral("TotalSupply"),      QStringLiteral("TotalTime"),    QStringLiteral("TotalAmountForTime"),
        QStringLiteral("TotalCost"),        QStringLiteral("TimeUnit"),     QStringLiteral("KSPForSupply"),
        QStringLiteral("KSPForTime"),       QStringLiteral("LineSellingPrice"), QStringLiteral("FreeDouble1"),
        QStringLiteral("FreeField"),        QStringLiteral("LocalDouble"),  QStringLiteral("SupplyKind"),
        QStringLiteral("TimeKind"),         QStringLiteral("Unit"),         QStringLiteral("FreeDouble2")};
    return names;
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether `sql` names the line table: the word "Minute" (any case) alone,
// not inside a longer name (WPRPVFromMinute).
bool namesLineTable(const QString &sql)
{
    static const QString table = QStringLiteral("Minute");
    qsizetype from = 0;
    while ((from = sql.indexOf(table, from, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = from + table.size();
        if ((from == 0 || !isNamePart(sql[from - 1])) && (end == sql.size() || !isNamePart(sql[end])))
            return true;
        from = end;
    }
    return false;
}

// Raises `flag` until the scope ends, then puts it back as it was.
auto raised(bool &flag)
{
    return qScopeGuard([&flag, was = std::exchange(flag, true)] { flag = was; });
}

} // namespace

db::Value HeldLineWrites::Values::operator[](size_t field) const
{
    switch (m_kinds[field]) {
    case Kind::Null:
        break;
    case Kind::Integer:
        return db::Value(m_numbers[field].integer);
    case Kind::Double:
        return db::Value(m_numbers[field].real);
    case Kind::Other:
        return other(m_slotOf[field] - 1u);
    }
    return db::Value();
}

void HeldLineWrites::Values::set(size_t field, const db::Value &value)
{
    switch (value.kind()) {
    case db::Value::Kind::Null:
        m_kinds[field] = Kind::Null;
        return;
    case db::Value::Kind::Integer:
        m_kinds[field] = Kind::Integer;
        m_numbers[field].integer = value.toLongLong();
        return;
    case db::Value::Kind::Double:
        m_kinds[field] = Kind::Double;
        m_numbers[field].real = value.toDouble();
        return;
    case db::Value::Kind::Text:
    case db::Value::Kind::Binary:
        break;
    }
    // A field held as a text again takes the slot it took first.
    if (m_slotOf[field] == 0) {
        if (m_otherCount >= kOthersInPlace)
            m_moreOthers.emplace_back();
        m_slotOf[field] = ++m_otherCount;
    }
    m_kinds[field] = Kind::Other;
    other(m_slotOf[field] - 1u) = value;
}

const QString &HeldLineWrites::fieldName(int field)
{
    return fieldNames()[field];
}

int HeldLineWrites::fieldOf(const QString &name)
{
    const QStringList &names = fieldNames();
    for (int field = 0; field < FieldCount; ++field)
        if (names[field].compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return -1;
}

namespace {

// 2^18 bits: for the tens of thousands of tasks of a long estimate, few of
// those not in the set find their bit set.
constexpr size_t kTaskBitWords = size_t(1) << 12;

size_t taskBitOf(const QString &task)
{
    return size_t(qHash(task)) & (kTaskBitWords * 64 - 1);
}

} // namespace

bool HeldLineWrites::holdsTask(const QString &task) const
{
    if (m_tasks.empty())
        return false;
    const size_t bit = taskBitOf(task);
    return (m_taskBits[bit / 64] >> (bit % 64) & 1) && m_tasks.indexOf(task) >= 0;
}

void HeldLineWrites::addTask(const QString &task)
{
    // The lines of a task come one after the other: its next ones need no look-up.
    if (task == m_lastTask)
        return;
    m_lastTask = task;
    if (m_taskBits.empty())
        m_taskBits.assign(kTaskBitWords, 0);
    const size_t bit = taskBitOf(task);
    m_taskBits[bit / 64] |= quint64(1) << (bit % 64);
    if (m_tasks.indexOf(task) < 0)
        m_tasks.add(task);
}

void HeldLineWrites::clearTasks()
{
    if (!m_tasks.empty())
        std::fill(m_taskBits.begin(), m_taskBits.end(), 0);
    m_tasks.clear();
    m_lastTask.clear();
}

void HeldLineWrites::hold(db::Database &database, const QString &task, qint64 row,
                          std::span<const std::pair<Field, db::Value>> values)
{
    const int level = database.transactionLevel();
    qsizetype at = indexOf(row);
    // One held write per line, of one level: a line held in another level
    // is written first (with everything that waits).
    if (at >= 0 && m_lines[size_t(at)].second.level != level) {
        database.flushDeferredWrites();
        at = indexOf(row);
    }
    if (at < 0) {
        at = m_rows.add(row);
        Line &added =
            m_lines.emplace_back(std::piecewise_construct, std::forward_as_tuple(row), std::forward_as_tuple()).second;
        added.task = task;
        added.level = level;
        addTask(task);
    }
    Line &line = m_lines[size_t(at)].second;
    for (const auto &[field, value] : values) {
        line.fields |= 1u << field;
        line.values.set(size_t(field), value);
    }
    // As a write would: the cursors let go, and every statement that may
    // see the line writes them first.
    const auto announcing = raised(m_announcing);
    database.writesDeferred();
}

void HeldLineWrites::reserve(size_t lines)
{
    if (lines <= m_lines.capacity())
        return;
    m_lines.reserve(lines);
    m_rows.reserve(lines);
    // A task holds one line at least: the list of tasks is not grown line after line either.
    m_tasks.reserve(lines);
}

void HeldLineWrites::indexLines()
{
    m_rows.clear();
    clearTasks();
    for (const auto &[row, line] : m_lines) {
        m_rows.add(row);
        addTask(line.task);
    }
}

void HeldLineWrites::runPastHeld(db::Database &database, const QString &task, const std::function<void()> &run)
{
    if (holdsTask(task))
        database.flushDeferredWrites();
    const auto pastHeld = raised(m_pastHeld);
    run();
}

void HeldLineWrites::runPastHeld(const std::function<void()> &run)
{
    const auto pastHeld = raised(m_pastHeld);
    run();
}

bool HeldLineWrites::mustFlushBefore(const QString &sql) const
{
    return !m_lines.empty() && !m_pastHeld && namesLineTable(sql);
}

bool HeldLineWrites::mustFlushBeforeStep(db::TransactionStep step, int level)
{
    switch (step) {
    case db::TransactionStep::Begin:
        // Lines held below the level begun are written before it: a
        // rollback of that level must not take them with it.
        return std::any_of(m_lines.begin(), m_lines.end(), [level](const auto &held) {
            return held.second.level < level;
        });
    case db::TransactionStep::Commit:
        for (auto &held : m_lines)
            held.second.level = std::min(held.second.level, level - 1);
        return false;
    case db::TransactionStep::Rollback:
        m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                     [level](const auto &held) { return held.second.level >= level; }),
                      m_lines.end());
        indexLines();
        return false;
    }
    return true;
}

void HeldLineWrites::write(db::Database &database)
{
    if (m_lines.empty())
        return;
    // The lines written are taken out first: a statement below sees none.
    Lines lines;
    lines.swap(m_lines);
    m_rows.clear();
    clearTasks();
    // In the file's order, each set of fields by one statement.
    std::vector<quint32> order(lines.size());
    for (size_t at = 0; at < lines.size(); ++at)
        order[at] = quint32(at);
    std::sort(order.begin(), order.end(), [&lines](quint32 a, quint32 b) { return lines[a].first < lines[b].first; });
    QHash<quint32, QString> statements;
    db::Params params;
    for (const quint32 at : order) {
        const qint64 row = lines[at].first;
        const Line &line = lines[at].second;
        QString &sql = statements[line.fields];
        if (sql.isEmpty()) {
            QStringList assignments;
            for (int field = 0; field < FieldCount; ++field)
                if (line.holds(field))
                    assignments << fieldName(field) + QStringLiteral(" = ?");
            sql = QStringLiteral("UPDATE Minute SET ") + assignments.join(QStringLiteral(", "))
                  + QStringLiteral(" WHERE rowid = ?");
        }
        params.clear();
        for (int field = 0; field < FieldCount; ++field)
            if (line.holds(field))
                params << line.values[size_t(field)];
        params << row;
        database.execute(sql, params);
    }
    // Their room is kept for the lines of the next run.
    lines.clear();
    if (m_lines.empty())
        m_lines.swap(lines);
}

} // namespace kz
