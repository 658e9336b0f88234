/*
 * Reads groups and their lines from a workbook and stores them in a target database, noting the
 * result of rows in the sheet's status columns. The second sheet, if present, fills the tree table
 * first; then the rows of the first sheet are walked in order. A row with a name or reference
 * opens a group, and that row and the ones after it add lines to it until another group starts.
 * Target writes are committed in batches through one workspace, while article look-ups go through
 * a second one that is rolled back at the end.
 */
#include "group_sheet_transfer.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/sheet/workbook.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <cmath>

namespace kz::maint {

namespace {

namespace col = exchange::group;
constexpr int kFirstRow = exchange::kFirstDataRow;
// Rows tried in each direction from the place a seek finds, the starting row included.
constexpr int kScanLimit = 51;
const QString kOk = QStringLiteral("Ok");
const QString kWebMark = QStringLiteral("[~WEB]");

// The form in which group names and references are compared: " Pipes " and "PIPES" give the same
// key and so count as duplicates.
QString key(const QString &text)
{
    return text.trimmed().toUpper();
}

// Makes two spellings of one location comparable as text. For file paths "/data/x/../a.kzb" and
// "/DATA/a.kzb" both become "/DATA/A.KZB"; server locations are only trimmed and upper-cased, as
// path cleaning could alter them. The disk is not consulted, so links are not resolved.
QString sameLocation(const QString &location)
{
    return db::isServerLocation(location) ? location.trimmed().toUpper()
                                          : QDir::cleanPath(location.trimmed()).toUpper();
}

// Carries out one transfer. The row methods share state: the open group, the order of its last
// line, the refused flag of the current row and the count of uncommitted rows. Rows must therefore
// be handled from top to bottom.
class GroupWriter
{
public:
    // The book, transfer and observer are held by reference and must outlive the writer. The
    // standard folder table stands in when the transfer brings no folders.
    GroupWriter(sheet::Workbook &book, const GroupTransfer &transfer, TransferObserver &observer)
        : m_book(book), m_transfer(transfer), m_observer(observer),
          m_folders(transfer.folders.isEmpty() ? PathTable : transfer.folders)
    {
    }

    // Opens the tables, writes the tree, walks the rows, commits what is left and closes. If
    // opening fails it returns before touching the sheet, with the outcome not set to opened.
    TransferOutcome run()
    {
        try {
            m_database = m_workspace.openDatabase(m_transfer.targetPath);
            m_groups = m_database.openTable(QStringLiteral("Groups"));
            m_groups.setIndex(QStringLiteral("IndexOnGroupName"));
            m_tree = m_database.openTable(QStringLiteral("TreeGroupsTable"));
            m_tree.setIndex(QStringLiteral("IndexOnGroupName"));
            m_lines = m_database.openTable(QStringLiteral("ArticlesInGroup"));
            m_lines.setIndex(QStringLiteral("IndexOnArticleOrder"));
            readExistingGroups();
        } catch (const db::Error &) {
            return m_outcome;
        }
        m_outcome.opened = true;
        // The article databases the lines name are read under one read
        // transaction: each look-up then takes no lock of its own.
        m_readWorkspace.beginTrans();
        // Old statuses go first, so that a text found there afterwards comes from this run. The
        // lower bound of 1 keeps the area valid when the sheet has no rows.
        m_book.clearRange(1, sheet::Area{1, col::kStatus, std::max(1, m_book.lastRow(1)), col::kStatus},
                          sheet::ClearKind::Contents);
        writeTreeEntries();
        // Writing the tree entries may have left sheet 2 current.
        m_book.setCurrentSheet(1);
        const int last = exchange::lastListRow(m_book);
        for (int row = kFirstRow; row <= last; ++row) {
            transferRow(row, last);
            // Asked after a row is complete, so a stop never cuts a row in half. The rows done so
            // far are still committed below.
            if (m_observer.stopRequested()) {
                m_outcome.stopped = true;
                break;
            }
        }
        // Stores the last, incomplete batch. For a new database this is the one commit of the
        // whole transfer, because written() does not commit there.
        try {
            commit();
        } catch (const db::Error &) {
            m_outcome.refusedRows = true;
        }
        // The recordset is released before its transaction is ended and its database closed.
        m_article = {};
        try {
            m_readWorkspace.rollback();
        } catch (const db::Error &) {
            // Nothing was written there: the connection's closing ends the reads.
        }
        m_articleDatabase.close();
        m_database.close();
        return m_outcome;
    }

private:
    // The names and references of the groups present, and the numbering.
    void readExistingGroups()
    {
        // With an existing database whose highest number is 1004, the next group gets 1007. If no
        // row has a usable number the count starts at 2, the same as -1 + 3.
        bool any = false;
        qint64 highest = -1;
        m_database.readRows(QStringLiteral("SELECT GroupName, GroupReference, MasterGroupIndex FROM Groups"), {},
                            [&](const db::RowValues &row) {
                                m_names.insert(key(row.value(0).toString()));
                                m_references.insert(key(row.value(1).toString()));
                                const db::Value index = row.value(2);
                                // Null and negative numbers take no part in the numbering, though
                                // the names and references of those rows are still recorded above.
                                if (!index.isNull() && index.toDouble() >= 0) {
                                    any = true;
                                    highest = std::max(highest, qint64(index.toDouble()));
                                }
                            });
        // A new database numbers its groups from 1001; an existing one
        // leaves a gap of two after its highest number.
        m_nextGroup = !m_transfer.appendToExisting ? 1001 : any ? highest + 3 : 2;
    }

    // Called before each write. It opens a transaction only when none is open, so the first write
    // after a batch commit starts a new one and the others join it.
    void begin()
    {
        if (m_workspace.transactionLevel() == 0)
            m_workspace.beginTrans();
    }
    // Does no harm when no transaction is open: it then only resets the pending count.
    void commit()
    {
        if (m_workspace.transactionLevel() > 0)
            m_workspace.commitTrans();
        m_pending = 0;
    }
    // Counts a stored row and commits once the batch is full. With rowsPerCommit at 100, the
    // hundredth pending row triggers the commit. An error from that commit reaches the caller's
    // catch.
    void written()
    {
        ++m_outcome.rowsWritten;
        if (++m_pending >= m_transfer.rowsPerCommit && !m_transfer.newDatabase)
            commit();
    }

    // Copies the name and reference pairs of sheet 2 into the tree table. A workbook with one
    // sheet has no tree and is left alone.
    void writeTreeEntries()
    {
        if (m_book.sheetCount() < 2)
            return;
        m_book.setCurrentSheet(2);
        m_book.clearRange(2, sheet::Area{1, col::kTreeStatus, std::max(1, m_book.lastRow(2)), col::kTreeStatus},
                          sheet::ClearKind::Contents);
        const int last = m_book.lastRow(2);
        for (int row = exchange::kFirstTreeRow; row <= last; ++row) {
            const QString name = m_book.text(2, row, col::kTreeName);
            const QString reference = m_book.text(2, row, col::kTreeReference);
            if (name.trimmed().isEmpty() && reference.trimmed().isEmpty())
                continue;
            // Rows blank in both cells were skipped above without a status; here just one of the
            // two is missing, so the row is reported and not stored.
            if (name.trimmed().isEmpty() || reference.trimmed().isEmpty()) {
                m_book.setText(2, row, col::kTreeStatus, msg(6583));
                continue;
            }
            try {
                begin();
                m_tree.addNew();
                m_tree.setValue(QStringLiteral("GroupName"), name);
                m_tree.setValue(QStringLiteral("GroupReference"), reference);
                m_tree.setValue(QStringLiteral("MasterGroupIndex"), 0);
                m_tree.setValue(QStringLiteral("GroupSellingPrice"), 0.0);
                m_tree.setValue(QStringLiteral("GroupUnit"), QStringLiteral("0"));
                m_tree.update();
                m_book.setText(2, row, col::kTreeStatus, kOk);
                // Tree rows fill up the current batch but are not counted in rowsWritten. They do
                // not commit by themselves; the next call of written() or the final commit does.
                ++m_pending;
            } catch (const db::Error &) {
                // An addNew left pending would get in the way of the next row, as the same
                // recordset serves them all.
                if (m_tree.editMode() != db::EditMode::None)
                    m_tree.cancelUpdate();
                m_book.setText(2, row, col::kTreeStatus, msg(4625));
            }
        }
    }

    QString cell(int row, int column) const { return m_book.text(1, row, column); }
    void status(int row, const QString &text) { m_book.setText(1, row, col::kStatus, text); }

    // Tidies the cells of one row, opens a group if the row names one, and then adds the row's
    // line to the open group. One row can thus both start a group and hold its first line.
    void transferRow(int row, int last)
    {
        bool empty = true;
        for (int column = col::kName; column <= col::kFolder; ++column) {
            const sheet::CellType type = m_book.cellType(1, row, column);
            if (type == sheet::CellType::Empty)
                continue;
            // A number or other non-text value is enough to make the row count as filled; text
            // must hold more than blanks.
            if (type != sheet::CellType::Text) {
                empty = false;
                continue;
            }
            const QString text = cell(row, column);
            // Double quotes become apostrophes in the sheet itself: 1/2" pipe turns into 1/2'
            // pipe. This has to come before the cells are read again below, so that the database
            // receives the changed text.
            if (text.contains(QLatin1Char('"'))) {
                QString apostrophes = text;
                m_book.setText(1, row, column, apostrophes.replace(QLatin1Char('"'), QLatin1Char('\'')));
            }
            if (!text.trimmed().isEmpty())
                empty = false;
        }
        // A blank row leaves the open group as it is, so lines below it still belong to that
        // group. The observer is not told of such rows.
        if (empty)
            return;
        m_observer.rowReached(row, last);
        m_refused = false;
        m_row = row;
        const QString name = cell(row, col::kName);
        const QString reference = cell(row, col::kReference);
        // With both cells blank the row is a further line of the group already open.
        if (!name.trimmed().isEmpty() || !reference.trimmed().isEmpty()) {
            // The sets hold the groups found in the database and those added by this run, so a
            // repeat within the sheet is refused too. The name is tested first: if both clash,
            // message 6519 is shown. Blank texts are not looked up, which lets a group have only a
            // name or only a reference.
            if (!name.trimmed().isEmpty() && m_names.contains(key(name)))
                refuse(6519);
            else if (!reference.trimmed().isEmpty() && m_references.contains(key(reference)))
                refuse(6520);
            if (m_refused) {
                // Closing the group makes the lines under a refused heading be passed over until
                // another group is opened.
                m_openGroup = 0;
                return;
            }
            m_openGroup = m_nextGroup++;
            // Line numbering restarts, so the first line of the group gets order 1.
            m_order = 0;
            try {
                begin();
                m_groups.addNew();
                m_groups.setValue(QStringLiteral("GroupName"), name);
                m_groups.setValue(QStringLiteral("GroupReference"), reference);
                m_groups.setValue(QStringLiteral("MasterGroupIndex"), m_openGroup);
                // A price or unit the table will not take does not cost the group: the error is
                // dropped and the record is stored with the values set so far. A price cell
                // without a number gives 0.
                try {
                    m_groups.setValue(QStringLiteral("GroupSellingPrice"),
                                      exchange::cellNumber(m_book, 1, row, col::kPrice).value_or(0));
                    m_groups.setValue(QStringLiteral("GroupUnit"), cell(row, col::kUnit));
                } catch (const db::Error &) {
                }
                m_groups.update();
                // Recorded only after the update succeeded, so a group that failed to store does
                // not block a later row with the same name.
                m_names.insert(key(name));
                m_references.insert(key(reference));
                written();
            } catch (const db::Error &) {
                if (m_groups.editMode() != db::EditMode::None)
                    m_groups.cancelUpdate();
                refuse(4624);
            }
        }
        if (m_openGroup != 0 && !m_refused)
            transferLine(row);
    }

    void refuse(int message) { refuse(msg(message)); }
    // Puts the text in the status cell of the row held in m_row, and flags both the row and the
    // whole outcome.
    void refuse(const QString &text)
    {
        status(m_row, text);
        m_refused = true;
        m_outcome.refusedRows = true;
    }

    double quantity(int row) const { return exchange::cellNumber(m_book, 1, row, col::kQuantity).value_or(0); }

    // The line of a row that failed to resolve, stored so that the group
    // keeps its place and shows the error.
    void errorLine(int row, int folder, const QString &database)
    {
        // The caller must have written the reason into the status cell already. It is read back
        // here to flag the row, and again below to become the description of the stored line.
        refuse(m_book.text(1, row, col::kStatus));
        try {
            begin();
            m_lines.addNew();
            // The number is used up even if the update fails, which leaves a gap in the order
            // rather than a number given twice.
            m_lines.setValue(QStringLiteral("ArticleOrder"), ++m_order);
            m_lines.setValue(QStringLiteral("ArticleDescription"), m_book.text(1, row, col::kStatus).left(255));
            m_lines.setValue(QStringLiteral("ArticleReference"), cell(row, col::kLineReference).trimmed().left(50));
            for (const char *field : {"ArticleFamilly", "ArticleSupplier", "ArticleUserField"})
                m_lines.setValue(QString::fromLatin1(field), QStringLiteral("ERROR!"));
            m_lines.setValue(QStringLiteral("ArticleQuantity"), quantity(row));
            m_lines.setValue(QStringLiteral("ArticlePath"), folder);
            m_lines.setValue(QStringLiteral("ArticleDatabase"), database.left(40));
            m_lines.setValue(QStringLiteral("ArticleFutureUse"), futureUse(row));
            m_lines.setValue(QStringLiteral("AuxGroupIndex"), m_openGroup);
            m_lines.update();
            written();
        } catch (const db::Error &) {
            if (m_lines.editMode() != db::EditMode::None)
                m_lines.cancelUpdate();
        }
    }

    // Gives an empty flag for a cell holding x or X, with blanks around it ignored, and "N" for
    // anything else, a blank cell included.
    QString futureUse(int row) const
    {
        return cell(row, col::kNormalLine).trimmed().compare(QLatin1String("X"), Qt::CaseInsensitive) == 0
                   ? QString()
                   : QStringLiteral("N");
    }

    // Adds one line to the open group. Database errors are passed on, so each caller must cancel
    // the pending record itself.
    void writeLine(int row, const QString &description, const QString &reference, const QString &family,
                   const QString &supplier, const QString &userField, int folder, const QString &database,
                   const QString &flag)
    {
        begin();
        m_lines.addNew();
        m_lines.setValue(QStringLiteral("ArticleOrder"), ++m_order);
        m_lines.setValue(QStringLiteral("ArticleDescription"), description);
        m_lines.setValue(QStringLiteral("ArticleReference"), reference);
        m_lines.setValue(QStringLiteral("ArticleFamilly"), family);
        m_lines.setValue(QStringLiteral("ArticleSupplier"), supplier);
        m_lines.setValue(QStringLiteral("ArticleUserField"), userField);
        m_lines.setValue(QStringLiteral("ArticleQuantity"), quantity(row));
        m_lines.setValue(QStringLiteral("ArticlePath"), folder);
        m_lines.setValue(QStringLiteral("ArticleDatabase"), database.left(40));
        m_lines.setValue(QStringLiteral("ArticleFutureUse"), flag);
        m_lines.setValue(QStringLiteral("AuxGroupIndex"), m_openGroup);
        m_lines.update();
        written();
    }

    // Checks the folder and database cells, then sends the row to a sub-group or an article
    // look-up. A row that fails is stored as an error line.
    void transferLine(int row)
    {
        const std::optional<double> folderNumber = exchange::cellNumber(m_book, 1, row, col::kFolder);
        // The fraction is dropped, so 3.9 means folder 3 and 0.5 becomes 0. The limit is tested
        // before the conversion because a double too large for an int has no defined result; such
        // values become 0 and are refused below.
        int folder = folderNumber && std::abs(*folderNumber) < 1e6 ? int(std::trunc(*folderNumber)) : 0;
        const QString database = cell(row, col::kDatabase).trimmed();
        QString errorName = database;
        // This form of the name is used in error lines stored before a file has been found.
        errorName.replace(kWebMark, QStringLiteral("[0101]"), Qt::CaseInsensitive);
        bool failed = false;
        // Entry 0 of the folder list is never accepted. The size test also guards the at() call
        // below when the list is short.
        if (folder < 1 || folder > 10 || folder >= m_folders.size()) {
            status(row, msg(4617));
            folder = 0;
            errorLine(row, folder, errorName);
            failed = true;
        }
        if (database.isEmpty()) {
            status(row, msg(1227));
            errorLine(row, folder, errorName);
            failed = true;
        }
        if (failed)
            return;
        const QString folderPath = m_folders.at(folder);
        const bool web = database.endsWith(kWebMark, Qt::CaseInsensitive);
        // "Pipes [~WEB]" gives "Pipes". Without the mark the name is unchanged, so the check below
        // covers the .GRP name passed on as well.
        const QString plainName = web ? database.left(database.size() - kWebMark.size()).trimmed() : database;
        // A name in a cell is outside input: a file of the folder, never a path.
        if (!isPlainFileName(plainName) || plainName.contains(QLatin1String(".."))) {
            status(row, notAPlainFileNameMessage(plainName));
            errorLine(row, folder, errorName);
            return;
        }
        if (!web && database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive)) {
            subGroupLine(row, folder, folderPath, database);
            return;
        }
        // The cell holds the name without its extension. A web name is looked up in another way:
        // the mark is put back before .KZB, and FindLatestDatedDatabase picks the file.
        QString fileName = databaseFileName(folderPath, plainName + QStringLiteral(".KZB"));
        if (web) {
            fileName = FindLatestDatedDatabase(db::databaseLocation(folderPath, plainName + QStringLiteral(" [~WEB].KZB")));
            if (fileName.isEmpty()) {
                status(row, msg(1225));
                errorLine(row, folder, errorName);
                return;
            }
        } else if (fileName.isEmpty()) {
            status(row, msg(1225));
            errorLine(row, folder, errorName);
            return;
        }
        articleLine(row, folder, db::databaseLocation(folderPath, fileName), fileName);
    }

    // Stores a line that stands for a group of a .GRP database. Its reference is looked up in the
    // sheet when that database is the target, and in the database's Groups table otherwise.
    void subGroupLine(int row, int folder, const QString &folderPath, const QString &database)
    {
        const QString fileName = databaseFileName(folderPath, database);
        const QString location = db::databaseLocation(folderPath, fileName);
        if (fileName.isEmpty()) {
            status(row, msg(1225));
            errorLine(row, folder, database);
            return;
        }
        // The cell is emptied to agree with the line, which is stored with an empty flag. The Ok
        // status is provisional and is replaced below if the group is not found.
        m_book.setText(1, row, col::kNormalLine, QString());
        status(row, kOk);
        const QString reference = cell(row, col::kLineReference).trimmed();
        QString name;
        bool found = false;
        const QString target = m_transfer.targetName.isEmpty() ? m_transfer.targetPath : m_transfer.targetName;
        if (sameLocation(location) == sameLocation(target)) {
            // The target itself: the sub-group is a group of this sheet,
            // defined above or below.
            const int last = exchange::lastListRow(m_book);
            // The sheet is searched because groups further down have not been written yet. The
            // first row with the same reference wins, whatever its case.
            for (int other = kFirstRow; other <= last && !found; ++other) {
                const QString otherReference = cell(other, col::kReference).trimmed();
                if (!otherReference.isEmpty() && otherReference.compare(reference, Qt::CaseInsensitive) == 0) {
                    name = cell(other, col::kName).trimmed();
                    found = true;
                }
            }
        } else {
            // A database that cannot be opened or read ends up as a group not found.
            try {
                db::Workspace workspace;
                db::Database groups = workspace.openDatabase(location, {false, true, {}});
                db::Recordset set = groups.openTable(QStringLiteral("Groups"));
                set.setIndex(QStringLiteral("IndexOnGroupReference"));
                if (set.seek(db::SeekComparison::Equal, {reference})) {
                    name = set.value(QStringLiteral("GroupName")).toString().trimmed();
                    found = true;
                }
            } catch (const db::Error &) {
            }
        }
        // The line is stored all the same, with a message in place of the name, and the outcome is
        // flagged.
        if (!found) {
            status(row, kSubGroupNotFound);
            name = msg(7203);
            m_outcome.refusedRows = true;
        }
        try {
            writeLine(row, name, reference, msg(3054), msg(3054), msg(3054), folder, database, QString());
        } catch (const db::Error &) {
            if (m_lines.editMode() != db::EditMode::None)
                m_lines.cancelUpdate();
        }
    }

    // The file of `folder` named `name` whatever the case of its letters,
    // as the sheet names it; empty when the folder holds none. Each folder
    // is listed once per transfer.
    QString databaseFileName(const QString &folder, const QString &name)
    {
        // Maps upper-cased names to the real ones. A folder that could not be listed is remembered
        // as it stands, so it is not tried again; files added during the transfer go unnoticed.
        auto listed = m_listings.find(folder);
        if (listed == m_listings.end()) {
            QHash<QString, QString> names;
            try {
                for (const QString &file : db::listDatabases(folder))
                    names.insert(file.toUpper(), file);
            } catch (const db::Error &) {
            }
            listed = m_listings.insert(folder, names);
        }
        return listed->value(name.toUpper());
    }

    // Makes m_article ready on the given database. Consecutive lines from one database share a
    // single opening; a change of location closes the old one first.
    bool openArticles(const QString &location)
    {
        if (m_article.isOpen() && m_articleLocation == location)
            return true;
        m_article = {};
        m_articleDatabase.close();
        // Cleared before the attempt, so that a failed opening cannot pass for the old location.
        m_articleLocation.clear();
        try {
            m_articleDatabase = m_readWorkspace.openDatabase(location, {false, true, {}});
            m_article = m_articleDatabase.openTable(QStringLiteral("Articles"));
            m_article.setIndex(QStringLiteral("IndexOnReference"));
            m_articleLocation = location;
            return true;
        } catch (const db::Error &) {
            m_article = {};
            m_articleDatabase.close();
            return false;
        }
    }

    // The article whose reference equals `reference` (case aside), near the
    // place a seek on the reference index finds.
    bool findArticle(const QString &reference)
    {
        // The reference leads the index key and the other four parts are empty, so the seek lands
        // at or after the first article with that reference. If nothing follows, the nearest one
        // before is taken.
        const db::Params keys{reference, QString(), QString(), QString(), QString()};
        if (!m_article.seek(db::SeekComparison::GreaterOrEqual, keys)
            && !m_article.seek(db::SeekComparison::LessOrEqual, keys))
            return false;
        const QString wanted = reference.toUpper();
        auto matches = [&] { return m_article.value(QStringLiteral("Reference")).toString().toUpper() == wanted; };
        const QString start = m_article.bookmark();
        // On success the recordset stays on the matching article, and articleLine reads its fields
        // from there.
        for (int i = 0; i < kScanLimit && !m_article.eof(); ++i, m_article.moveNext())
            if (matches())
                return true;
        // The forward scan has moved away, perhaps past the end, so the backward scan must start
        // again from the saved place.
        m_article.setBookmark(start);
        for (int i = 0; i < kScanLimit && !m_article.bof(); ++i, m_article.movePrevious())
            if (matches())
                return true;
        return false;
    }

    // Copies the article's texts into a line of the open group. A look-up that throws is treated
    // like a reference not found.
    void articleLine(int row, int folder, const QString &location, const QString &fileName)
    {
        if (!openArticles(location)) {
            status(row, msg(3355));
            errorLine(row, folder, fileName);
            return;
        }
        const QString reference = cell(row, col::kLineReference).trimmed();
        bool found = false;
        try {
            found = findArticle(reference);
        } catch (const db::Error &) {
        }
        if (!found) {
            status(row, msg(5729));
            errorLine(row, folder, fileName);
            return;
        }
        status(row, kOk);
        try {
            // Null fields are stored as empty texts.
            auto text = [this](const char *field) {
                const db::Value value = m_article.value(QString::fromLatin1(field));
                return value.isNull() ? QString() : value.toString();
            };
            writeLine(row, text("Description"), text("Reference"), text("Familly"), text("Supplier"),
                      text("UserDefinedField"), folder, fileName, futureUse(row));
        } catch (const db::Error &) {
            // The pending record is dropped before the row is refused, and message 3348 replaces
            // the Ok written above.
            if (m_lines.editMode() != db::EditMode::None)
                m_lines.cancelUpdate();
            refuse(3348);
        }
    }

    sheet::Workbook &m_book;
    const GroupTransfer &m_transfer;
    TransferObserver &m_observer;
    QStringList m_folders;
    TransferOutcome m_outcome;
    db::Workspace m_workspace;
    db::Database m_database;
    db::Recordset m_groups, m_tree, m_lines;
    // Filled with key() forms only; look-ups must use key() as well.
    QSet<QString> m_names, m_references;
    // Folder path first, then upper-cased file name to the name as listed.
    QHash<QString, QHash<QString, QString>> m_listings;
    qint64 m_nextGroup = 1001;
    // Zero means that no group is open and lines are passed over.
    qint64 m_openGroup = 0;
    int m_order = 0;
    // Rows stored since the last commit.
    int m_pending = 0;
    int m_row = 0;
    bool m_refused = false;
    // The article database of the last lines, kept open while lines use it.
    db::Workspace m_readWorkspace;
    // Declared after its workspace, and the recordset after it, so that destruction runs from the
    // recordset back to the workspace.
    db::Database m_articleDatabase;
    db::Recordset m_article;
    QString m_articleLocation;
};

} // namespace

// A new writer for each call, so numbering, folder listings and counters do not carry over from
// one transfer to the next.
TransferOutcome transferGroupSheet(sheet::Workbook &book, const GroupTransfer &transfer, TransferObserver &observer)
{
    GroupWriter writer(book, transfer, observer);
    return writer.run();
}

} // namespace kz::maint
