/*
 * Reads group databases through the database engine and keeps a group browser's settings in a
 * small text file. open has to succeed before groups or linesOf yield anything; it also notes
 * which optional table and column the database has, and both queries are built from those notes.
 * The index that groups returns for a group is the key linesOf takes. The state functions stand
 * apart from the class: the writer puts out twelve integers in the order the reader takes them,
 * and the reader brings sizes, positions and modes back into their limits.
 */
#include "group_database.h"

#include "common/folders.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/value.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace kz {

namespace {

// A null field becomes an empty text, so callers need not tell a missing value from a blank one.
QString textOf(const db::Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

double numberOf(const db::Value &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

} // namespace

// Drops the database held before, even when the new one then fails to open. error is written only
// on failure: the path itself when a table is missing, the engine's description when the engine
// throws.
bool GroupDatabase::open(const QString &path, QString &error)
{
    close();
    try {
        m_database = m_workspace.openDatabase(path, {false, true, {}});
        if (!m_database.hasTable(QStringLiteral("Groups")) || !m_database.hasTable(QStringLiteral("ArticlesInGroup"))) {
            error = path;
            m_database.close();
            return false;
        }
        m_hasBatiPrix = m_database.hasTable(QStringLiteral("BatiPrix"));
        // Reset first because one object can open several databases in turn, and the loop below
        // only ever sets it.
        m_hasLock = false;
        for (const db::FieldDef &field : m_database.tableDef(QStringLiteral("Groups")).fields)
            if (field.name.compare(QLatin1String("LockTheGroup"), Qt::CaseInsensitive) == 0)
                m_hasLock = true;
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        m_database = {};
        return false;
    }
}

void GroupDatabase::close()
{
    if (m_database.isOpen())
        m_database.close();
    m_database = {};
}

QList<GroupRow> GroupDatabase::groups(GroupOrder order, int limit) const
{
    QList<GroupRow> rows;
    if (!m_database.isOpen())
        return rows;
    // The optional column goes last, so columns 0 to 4 keep their places with or without it.
    // Naming it in a database that lacks it would make the query fail.
    const QString sql =
        QStringLiteral("SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice%1 FROM Groups ORDER BY %2")
            .arg(m_hasLock ? QStringLiteral(", LockTheGroup") : QString(),
                 order == GroupOrder::Name ? QStringLiteral("GroupName, GroupReference")
                                           : QStringLiteral("GroupReference, GroupName"));
    // readRows is not const, while reading leaves this object's own state as it was.
    auto &database = const_cast<db::Database &>(m_database);
    try {
        database.readRows(sql, {}, [&](const db::RowValues &row) {
            // Throwing is how the row callback ends the reading early. The test comes before the
            // append, so a limit of 2 gives two rows and stops at the third.
            if (rows.size() >= limit)
                throw std::out_of_range("limit");
            GroupRow group;
            group.name = textOf(row.value(0));
            group.index = row.value(1).isNull() ? 0 : qint32(row.value(1).toLongLong());
            group.reference = textOf(row.value(2));
            group.unit = textOf(row.value(3));
            group.price = numberOf(row.value(4));
            // Column 5 exists only when m_hasLock added it to the query, so the flag is tested
            // first. A number other than 0 counts as locked.
            group.locked = m_hasLock && !row.value(5).isNull() && row.value(5).toLongLong() != 0;
            rows << group;
        });
    } catch (const std::out_of_range &) {
    } catch (const db::Error &) {
    }
    // An engine error ends the list early without a report; the rows read before it are still
    // returned.
    return rows;
}

QList<GroupLine> GroupDatabase::linesOf(qint32 index) const
{
    QList<GroupLine> lines;
    if (!m_database.isOpen())
        return lines;
    QString sql = QStringLiteral("SELECT ArticleQuantity, ArticleDescription, ArticleReference, ArticleFamilly, "
                                 "ArticleSupplier, ArticleUserField, ArticlePath, ArticleDatabase, ArticleFutureUse");
    // Appended after the nine fixed columns, which is why it is read as column 9 below, under the
    // same flag.
    if (m_hasBatiPrix)
        sql += QStringLiteral(", BatiPrixQuantity");
    sql += QStringLiteral(" FROM ArticlesInGroup WHERE AuxGroupIndex = ? ORDER BY ArticleOrder");
    auto &database = const_cast<db::Database &>(m_database);
    try {
        database.readRows(sql, {db::Value(index)}, [&](const db::RowValues &row) {
            GroupLine line;
            line.quantity = numberOf(row.value(0));
            line.description = textOf(row.value(1));
            line.reference = textOf(row.value(2));
            line.family = textOf(row.value(3));
            line.supplier = textOf(row.value(4));
            line.userField = textOf(row.value(5));
            // A null slot becomes 0, which lies outside the slots 1 to 10.
            line.path = int(numberOf(row.value(6)));
            line.database = textOf(row.value(7));
            line.futureUse = textOf(row.value(8));
            if (m_hasBatiPrix)
                line.batiPrixQuantity = numberOf(row.value(9));
            lines << line;
        });
    } catch (const db::Error &) {
    }
    return lines;
}

// --- State file -----------------------------------------------------------------------------

QString groupStateFileName(const QString &databasePath, int pathNum)
{
    // Trimmed first, because the extension is removed below by cutting four characters, not by
    // looking for a dot.
    const QString name = FileNameOfPath(databasePath.trimmed());
    // "/bases/TRAVAUX.GRP" with folder 3 gives "Travaux - 03.STG". The max matters for names under
    // four characters: left() with a negative length would return the whole name. The clamp keeps
    // the number at two digits.
    return DataPath + ProperCase(name.left(std::max<qsizetype>(0, name.size() - 4))) + QStringLiteral(" - ")
           + QStringLiteral("%1").arg(std::clamp(pathNum, 0, 99), 2, 10, QLatin1Char('0')) + QStringLiteral(".STG");
}

GroupBrowserState readGroupBrowserState(const QString &fileName, int screenWidth, int screenHeight)
{
    GroupBrowserState state;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    // Zeroed up front, so lines a short file lacks read as 0 and unreadable.
    int values[12] = {};
    bool readable[12] = {};
    for (int line = 0; line < 12 && !file.atEnd(); ++line) {
        const QByteArray text = file.readLine(256).trimmed();
        bool ok = false;
        const int value = text.toInt(&ok);
        readable[line] = ok;
        values[line] = ok ? value : 0;
    }
    state.searchMode = values[0] < 0 || values[0] > 2 ? 0 : values[0];
    // On a screen 15000 high the top ends at 14000. The inner max keeps the upper bound from
    // falling below 0 on a small screen, which std::clamp does not allow.
    state.top = std::clamp(values[1], 0, std::max(0, screenHeight - 1000));
    state.left = std::clamp(values[2], 0, std::max(0, screenWidth - 1000));
    state.displayMode = values[3] == 2 ? 2 : 0;
    state.linesOnly = values[4] != 0;
    state.option2 = values[5] != 0;
    state.option3 = values[6] != 0;
    state.option4 = values[7] != 0;
    state.width = std::max(values[8], 12990);
    state.height = std::max(values[9], 7365);
    // Line 11: 0 or unreadable keeps the default; else clamped for the mode.
    if (readable[10] && values[10] != 0)
        state.splitter = std::clamp(values[10], 500, 5800);
    // Comes after the clamp so that the reduced mode wins over the stored value: 4000 in the file
    // still gives 500.
    if (state.displayMode == 2)
        state.splitter = 500;
    state.option5 = values[11] != 0;
    return state;
}

void writeGroupBrowserState(const QString &fileName, const GroupBrowserState &state)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // A number that is not negative gets a space where the minus sign would stand, so 750 is
    // written as " 750" and -1 as "-1". The reader trims both.
    auto line = [&](int value) {
        const QByteArray text = (value >= 0 ? QByteArray(" ") : QByteArray()) + QByteArray::number(value) + "\r\n";
        file.write(text);
    };
    line(state.searchMode);
    line(state.top);
    line(state.left);
    line(state.displayMode);
    // True is written as -1; the reader takes any value but 0 as true.
    line(state.linesOnly ? -1 : 0);
    line(state.option2 ? -1 : 0);
    line(state.option3 ? -1 : 0);
    line(state.option4 ? -1 : 0);
    line(state.width);
    line(state.height);
    line(state.splitter);
    line(state.option5 ? -1 : 0);
}

} // namespace kz
