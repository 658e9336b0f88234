#include "held_line_writes.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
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

void HeldLineWrites::hold(db::Database &database, const QString &task, qint64 row,
                          std::initializer_list<std::pair<Field, db::Value>> values)
{
    const int level = database.transactionLevel();
    // One held write per line, of one level: a line held in another level
    // is written first (with everything that waits).
    if (const auto found = m_lines.find(row); found != m_lines.end() && found->second.level != level)
        database.flushDeferredWrites();
    auto [found, added] = m_lines.try_emplace(row);
    Line &line = found->second;
    if (added) {
        line.task = task;
        line.level = level;
        m_tasks.insert(task);
    }
    for (const auto &[field, value] : values) {
        line.fields |= 1u << field;
        line.values[size_t(field)] = value;
    }
    // As a write would: the cursors let go, and every statement that may
    // see the line writes them first.
    const auto announcing = raised(m_announcing);
    database.writesDeferred();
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
        m_tasks.clear();
        for (auto held = m_lines.begin(); held != m_lines.end();) {
            if (held->second.level >= level) {
                held = m_lines.erase(held);
            } else {
                m_tasks.insert(held->second.task);
                ++held;
            }
        }
        return false;
    }
    return true;
}

void HeldLineWrites::write(db::Database &database)
{
    if (m_lines.empty())
        return;
    const std::unordered_map<qint64, Line> lines = std::move(m_lines);
    m_lines.clear();
    m_tasks.clear();
    // In the file's order, each set of fields by one statement.
    std::vector<qint64> rows;
    rows.reserve(lines.size());
    for (const auto &held : lines)
        rows.push_back(held.first);
    std::sort(rows.begin(), rows.end());
    QHash<quint32, QString> statements;
    db::Params params;
    for (const qint64 row : rows) {
        const Line &line = lines.at(row);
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
}

} // namespace kz
