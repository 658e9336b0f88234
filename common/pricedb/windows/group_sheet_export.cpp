/*
 * Writes the groups of a price database into a workbook made from a template, in one of two
 * layouts. ShowGroupSheetExport loads the template and hands it to fillGroupSheet or
 * fillDetailedGroupList; both take their articles from linksOf. The first puts a group's first
 * article on the group's own row and adds the tree on sheet 2. The second lists the articles below
 * their group and has ArticleLookup complete them from their own databases. Both keep a running
 * row number that must agree with the rows they insert, so a change to one calls for a change to
 * the other.
 */
#include "group_sheet_export.h"

#include "common/pricedb/exchange_sheet_layout.h"

#include "common/pricedb/exchange_templates.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <cmath>
#include <vector>

namespace kz {

namespace gcol = exchange::group;


namespace {

using sheet::Area;

constexpr int kFirstGroupRow = exchange::kFirstDataRow;
// Upper limit of the article orders tried for a group, so linksOf ends even if the orders never
// break off.
constexpr int kMaxArticlesPerGroup = 1000;
// Rows 6 to 1000 of sheet 2 give room for 995 tree entries; writeTree leaves out what comes after.
constexpr int kFirstTreeRow = 6, kLastTreeRow = 1000;

QString textOf(const db::Recordset &set, const char *field)
{
    // A null field becomes an empty text, so callers need no null test of their own.
    const db::Value value = set.value(QString::fromLatin1(field));
    return value.isNull() ? QString() : value.toString();
}

// A group's name or reference, empty when it is still the default text.
QString unlessDefault(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper.compare(msg(5040).toUpper(), Qt::CaseInsensitive) == 0
        || upper.compare(msg(5041).toUpper(), Qt::CaseInsensitive) == 0)
        return {};
    return text;
}

// The article links of group `index` in article order, up to the first
// missing order.
struct Link
{
    // All fields are text ready for a cell. The quantity already has the local decimal separator,
    // and the path is a folder number in digits, which ArticleLookup turns back into a key of
    // PathTable.
    QString description, reference, family, supplier, userField, database, futureUse, quantity, path;
};

// The recordset must already be on IndexOnArticleOrder, because the seek gives the group index and
// the order as its two keys. A group with orders 1, 2 and 4 gives two links, since the search
// stops at the missing 3.
QList<Link> linksOf(db::Recordset &articles, qint32 index)
{
    QList<Link> links;
    for (int order = 1; order <= kMaxArticlesPerGroup; ++order) {
        if (!articles.seek(db::SeekComparison::Equal, {db::Value(qint64(index)), db::Value(qint64(order))}))
            break;
        Link link;
        link.description = textOf(articles, "ArticleDescription");
        link.reference = textOf(articles, "ArticleReference");
        link.family = textOf(articles, "ArticleFamilly");
        link.supplier = textOf(articles, "ArticleSupplier");
        link.userField = textOf(articles, "ArticleUserField");
        link.database = textOf(articles, "ArticleDatabase");
        link.futureUse = textOf(articles, "ArticleFutureUse");
        const db::Value quantity = articles.value(QStringLiteral("ArticleQuantity"));
        // A null quantity stays an empty text and is not shown as 0.
        link.quantity = quantity.isNull() ? QString() : DotToDecimalSeparator(NumberTextNoTrailingZeros(quantity.toDouble()));
        const db::Value path = articles.value(QStringLiteral("ArticlePath"));
        link.path = path.isNull() ? QString() : QString::number(path.toLongLong());
        links << link;
    }
    return links;
}

// Does nothing when the template has no second sheet or the database has no tree table, so a book
// without them is left as it is.
void writeTree(sheet::Workbook &book, db::Database &database)
{
    if (book.sheetCount() < 2 || !database.hasTable(QStringLiteral("TreeGroupsTable")))
        return;
    db::Recordset tree = database.openTable(QStringLiteral("TreeGroupsTable"));
    int row = kFirstTreeRow;
    for (tree.moveFirst(); !tree.eof() && row <= kLastTreeRow; tree.moveNext()) {
        enterText(book, 2, row, 1, textOf(tree, "GroupName"));
        enterText(book, 2, row, 2, textOf(tree, "GroupReference"));
        ++row;
        // The row for the next entry is opened at once, which pushes down what the template holds
        // below instead of writing over it.
        book.insertRows(2, row, 1);
    }
}


// --- The detailed list ---------------------------------------------------------------------

constexpr int kLastListColumn = 80;

// The template's reshaping: heading row 2 with "Quantity" in D, "Database" in
// O and "Path" in P; row 1 without values, 50 twips high.
void reshapeDetailedList(sheet::Workbook &book)
{
    // The second deletion counts rows after the first one: deleting row 2 and then row 3 removes
    // rows 2 and 4 of the template.
    book.deleteRows(1, 2, 1);
    book.deleteRows(1, 3, 1);
    // Copies the formats of rows 1 to 3 and the width, but no text; the headings are set
    // separately.
    const auto copyColumn = [&book](int from, int to) {
        for (int row = 1; row <= 3; ++row)
            book.setFormat(1, Area{row, to, row, to}, book.format(1, row, from));
        book.setColumnWidth(1, to, to, book.columnWidth(1, from));
    };
    // From here on the column numbers include the new column D. Column 9, copied into it, was
    // column 8 of the template, and the two columns opened later at 15 and 16 are counted the same
    // way.
    book.insertColumns(1, 4, 1);
    copyColumn(9, 4);
    book.setText(1, 2, 4, QStringLiteral("Quantity"));
    book.insertColumns(1, 15, 2);
    copyColumn(10, 16);
    book.setText(1, 2, 16, QStringLiteral("Path"));
    copyColumn(13, 15);
    book.setText(1, 2, 15, QStringLiteral("Database"));
    // Only the contents of row 1 go; its formats stay.
    book.clearRange(1, Area{1, 1, 1, 256}, sheet::ClearKind::Contents);
    book.setRowHeight(1, 1, 1, 50);
}

// The article databases of one export: the one opened last stays open.
class ArticleLookup
{
public:
    // Completes the article row `row` for `link`.
    void complete(sheet::Workbook &book, int row, const Link &link)
    {
        // A link whose database name does not end in .KZB keeps just the texts already written
        // from the group, with no remark in column 17.
        QString name = link.database;
        if (!name.endsWith(QLatin1String(".KZB"), Qt::CaseInsensitive))
            return;
        // An empty or unreadable folder number gives 0, which the range test below turns into the
        // remark that the database does not exist.
        const int folder = link.path.toInt();
        // A downloaded database is read in its newest edition present in its folder.
        if ((folder == 9 || folder == 10) && name.indexOf(QLatin1Char(']'), name.indexOf(QLatin1Char('['))) > 0)
            if (const QString latest = FindLatestDatedDatabase(PathTable.value(folder) + name); !latest.isEmpty())
                name = latest;
        const QString path = PathTable.value(folder) + name;
        // A line's database is a file of its folder, nothing reached from there.
        if (folder < 1 || folder > 10 || !isPlainFileName(name) || !QFileInfo::exists(path)) {
            // Column 17 takes the remark that tells why a row could not be completed; the row's
            // other cells keep what the group gave.
            book.setText(1, row, 17, QStringLiteral("Database does not exist"));
            return;
        }
        // Consecutive articles from the same database share one opening, since open runs only when
        // the path differs from the last one, upper and lower case being equal.
        if (path.compare(m_path, Qt::CaseInsensitive) != 0 && !open(path)) {
            book.setText(1, row, 17, m_empty ? QStringLiteral("Database was empty") : QStringLiteral("Cannot open database"));
            return;
        }
        try {
            const bool byReference = !link.reference.isEmpty();
            // The index has to fit the key sought: the reference when the link has one, else the
            // description.
            m_articles.setIndex(byReference ? QStringLiteral("IndexOnReference") : QStringLiteral("IndexOnDescription"));
            const QString key = byReference ? link.reference : link.description;
            // The seek may stop on the next higher key, so the article reached is compared before
            // it is accepted. Seeking reference AB1 among AB0 and AB2 stops on AB2, which is
            // refused.
            const bool found = m_articles.seek(db::SeekComparison::GreaterOrEqual, {db::Value(key)}) && !m_articles.eof()
                               && (textOf(m_articles, "Reference").compare(link.reference, Qt::CaseInsensitive) == 0
                                   || (!byReference
                                       && textOf(m_articles, "Description").compare(link.description, Qt::CaseInsensitive) == 0));
            if (!found) {
                book.setText(1, row, 17, QStringLiteral("Article does not exist"));
                return;
            }
            // Article databases differ in their number of fields. A field beyond the last one, or
            // a null one, leaves its cell untouched.
            const auto number = [&](int column, int field) {
                if (field < m_articles.fieldCount() && !m_articles.value(field).isNull())
                    book.setNumber(1, row, column, m_articles.value(field).toDouble());
            };
            enterText(book, 1, row, 3, textOf(m_articles, "Unit"));
            number(5, 10);   // HardPrice
            number(6, 11);   // PriceOff
            if (!m_articles.value(6).isNull())
                book.setText(1, row, 7, m_articles.value(6).toString().trimmed());
            number(8, 7);    // SupplyKind
            number(9, 8);    // WorkTime
            number(10, 9);   // KindOfWork
            const int fields = m_articles.fieldCount();
            // The field count tells which layout the table has. With 26 to 99 fields, field 24
            // goes to column 11, and a value of -1 is written as 0.
            if (fields >= 26 && fields <= 99 && !m_articles.value(24).isNull()) {
                const double forced = m_articles.value(24).toDouble();
                book.setNumber(1, row, 11, forced == -1 ? 0 : forced);
            }
            if (fields == 100) {
                number(18, 25);
                number(19, 26);
                enterText(book, 1, row, 20, m_articles.value(27).isNull() ? QString() : m_articles.value(27).toString());
                // Fields 28 to 87 go to neighbouring columns: field 28 to column 21, field 87 to
                // column 80, which is kLastListColumn. A longer range here needs that constant
                // raised too, or the formats of the list stop short.
                for (int field = 28; field <= 87; ++field)
                    number(21 + field - 28, field);
            }
        } catch (const db::Error &) {
            // A field that cannot be read leaves its cell as it was.
        }
    }

private:
    // Replaces the database held open. On failure m_path is emptied, because complete compares it
    // with the next row's path and would otherwise take a failed database for an open one.
    bool open(const QString &path)
    {
        // The table is closed before the database it belongs to.
        m_articles.close();
        m_database.close();
        m_path = path;
        m_empty = false;
        try {
            m_database = m_workspace.openDatabase(path, {false, true, {}});
            m_articles = m_database.openTable(QStringLiteral("Articles"));
            // A table without articles counts as a failure, but m_empty lets complete give it a
            // remark of its own.
            if (m_articles.recordCount() == 0) {
                m_empty = true;
                m_articles.close();
                m_database.close();
                m_path.clear();
                return false;
            }
            return true;
        } catch (const db::Error &) {
            m_path.clear(); // the next row tries again
            return false;
        }
    }

    db::Workspace m_workspace;
    db::Database m_database;
    db::Recordset m_articles;
    // Path of the database now open, empty when none is.
    QString m_path;
    // Tells, after open has returned false, whether the reason was an empty table.
    bool m_empty = false;
};

} // namespace

// Everything from the first bracket on is replaced, the ending included: "Tools[2].KZB" becomes
// "Tools[~WEB]". Without brackets only the ending goes, so "Tools.KZB" becomes "Tools", and any
// other name is returned unchanged.
QString groupSheetDatabaseName(const QString &database)
{
    const qsizetype open = database.indexOf(QLatin1Char('['));
    if (open >= 0 && database.indexOf(QLatin1Char(']'), open) > open)
        return database.left(open + 1) + QStringLiteral("~WEB]");
    if (database.endsWith(QLatin1String(".KZB"), Qt::CaseInsensitive))
        return database.chopped(4);
    return database;
}

// Works through the rows once, inserting and writing group by group. The dialog may be null, in
// which case no progress is shown.
void fillGroupSheet(sheet::Workbook &book, const QString &path, const QList<GroupSheetRow> &rows, int option,
                    SheetExportDialog *dialog)
{
    if (dialog)
        dialog->DisableExportOptions();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    book.setText(1, 1, 2, msg(6396));
    if (dialog)
        dialog->setGauge(0);
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        {
            // The recordset lives in a block of its own, so it is gone before writeTree opens the
            // tree table of the same database.
            db::Recordset articles = database.openTable(QStringLiteral("ArticlesInGroup"));
            // linksOf depends on this index for its seeks.
            articles.setIndex(QStringLiteral("IndexOnArticleOrder"));
            int next = kFirstGroupRow;
            const QString noPrice = msg(5033);
            for (int k = 0; k < rows.size(); ++k) {
                const GroupSheetRow &group = rows.at(k);
                // Rows with index 0 are no groups and are skipped under either option; any option
                // but 1 takes the marked groups alone.
                if (group.index != 0 && (option == 1 || group.marked)) {
                    const QList<Link> links = linksOf(articles, group.index);
                    // A group without articles still needs the row with its own name.
                    const int reserved = std::max(1, int(links.size()));
                    // As many rows are opened below as the group takes. With three articles at row
                    // 10, rows 11 to 13 are opened, the group fills 10 to 12, and row 13 is ready
                    // for the next group.
                    book.insertRows(1, next + 1, reserved);
                    enterText(book, 1, next, gcol::kName, unlessDefault(group.name));
                    enterText(book, 1, next, gcol::kReference, unlessDefault(group.reference));
                    enterText(book, 1, next, gcol::kUnit, group.unit);
                    // A group whose unit is the text of message 5033 gets no price, so its cell
                    // stays empty and does not show 0.
                    if (group.unit != noPrice)
                        book.setNumber(1, next, gcol::kPrice, group.price);
                    for (int i = 0; i < links.size(); ++i) {
                        const Link &link = links.at(i);
                        // The first article shares the row of its group, unlike in the detailed
                        // list.
                        const int row = next + i;
                        enterText(book, 1, row, gcol::kLineReference, link.reference);
                        enterText(book, 1, row, gcol::kQuantity, link.quantity);
                        enterText(book, 1, row, gcol::kDatabase, groupSheetDatabaseName(link.database));
                        enterText(book, 1, row, gcol::kFolder, link.path);
                        // A link is marked X unless its ArticleFutureUse is exactly "N"; an empty
                        // value is therefore marked too.
                        if (link.futureUse != QLatin1String("N"))
                            book.setText(1, row, gcol::kNormalLine, QStringLiteral("X"));
                        enterText(book, 1, row, 11, link.description);
                        enterText(book, 1, row, 12, link.family);
                        enterText(book, 1, row, 13, link.supplier);
                        enterText(book, 1, row, 14, link.userField);
                    }
                    next += reserved;
                }
                // The gauge counts the skipped rows as well: three rows give 33, 67 and 100.
                if (dialog)
                    dialog->setGauge(std::min(100, int(std::lround((k + 1) * 100.0 / rows.size()))));
            }
        }
        // The tree comes last and within the same try, so a database error among the groups leaves
        // it out.
        writeTree(book, database);
    } catch (const db::Error &) {
        // A database that cannot be read gives the sheet written so far.
    }
    book.setCurrentSheet(1);
    sheet::PageSetup setup = book.pageSetup(1);
    setup.header = QStringLiteral("&C") + QFileInfo(path).fileName();
    setup.footer = QStringLiteral("&LVazuziv V6") + QString(30, QLatin1Char(' '))
                   + QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("dd/MM/yyyy - hh:mm"));
    book.setPageSetup(1, setup);
}

// Works in three passes: read the links of the groups taken, open the rows they need, then write.
// The row counts must be known before the first insertion, which is why nothing is written while
// reading.
void fillDetailedGroupList(sheet::Workbook &book, const QString &path, const QList<GroupSheetRow> &rows, int option,
                           SheetExportDialog *dialog)
{
    if (dialog)
        dialog->DisableExportOptions();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reshapeDetailedList(book);
    if (dialog)
        dialog->setGauge(0);
    // Row 3 is the first below the heading, as reshapeDetailedList leaves it.
    int next = 3;
    // The groups listed with their articles, read first: each group takes one
    // row of the template, its articles rows opened below it.
    struct Listed
    {
        // Position of the group in `rows`, kept because skipped rows make it differ from the
        // position in `listed`.
        int k;
        QList<Link> links;
    };
    std::vector<Listed> listed;
    db::Workspace workspace;
    db::Database database;
    try {
        database = workspace.openDatabase(path, {false, true, {}});
        db::Recordset articles = database.openTable(QStringLiteral("ArticlesInGroup"));
        articles.setIndex(QStringLiteral("IndexOnArticleOrder"));
        for (int k = 0; k < rows.size(); ++k) {
            const GroupSheetRow &group = rows.at(k);
            if (group.index != 0 && (option == 1 || group.marked))
                listed.push_back({k, linksOf(articles, group.index)});
        }
    } catch (const db::Error &) {
        // A database that cannot be read gives the list of the groups read so far.
    }
    // The rows are opened from the last group up, so that no opening moves
    // the rows already opened below it.
    for (std::size_t g = listed.size(); g-- > 0;)
        book.insertRows(1, next + int(g) + 1, std::max(1, int(listed[g].links.size())));
    // One lookup serves the whole list, so a database stays open across groups as well.
    ArticleLookup lookup;
    const QString noPrice = msg(5033);
    for (const Listed &entry : listed) {
        const GroupSheetRow &group = rows.at(entry.k);
        const QList<Link> &links = entry.links;
        const int reserved = std::max(1, int(links.size()));
        enterText(book, 1, next, 1, unlessDefault(group.name));
        enterText(book, 1, next, 2, unlessDefault(group.reference));
        enterText(book, 1, next, 3, group.unit);
        if (group.unit != noPrice)
            book.setNumber(1, next, 11, group.price);
        for (int i = 0; i < links.size(); ++i) {
            const Link &link = links.at(i);
            // The articles start one row below their group, whose own row holds only the group's
            // data.
            const int row = next + 1 + i;
            enterText(book, 1, row, 1, link.description);
            enterText(book, 1, row, 2, link.reference);
            enterText(book, 1, row, 4, link.quantity);
            enterText(book, 1, row, 12, link.family);
            enterText(book, 1, row, 13, link.supplier);
            enterText(book, 1, row, 14, link.userField);
            enterText(book, 1, row, 15, groupSheetDatabaseName(link.database));
            enterText(book, 1, row, 16, link.path);
            // The lookup gets the link itself, since the name just written for the database has
            // lost its ending or its bracketed part and no longer leads to a file.
            lookup.complete(book, row, link);
        }
        book.changeFormat(1, Area{next, 1, next, kLastListColumn}, [](sheet::CellFormat &format) { format.bold = true; });
        book.changeFormat(1, Area{next + 1, 1, next + 1, kLastListColumn},
                          [](sheet::CellFormat &format) { format.bold = false; });
        // The line closing a group goes under its last article, or under the group row when it has
        // none. Two articles below row 3 put it on row 5.
        const int last = links.isEmpty() ? next : next + int(links.size());
        book.changeFormat(1, Area{last, 1, last, kLastListColumn},
                          [](sheet::CellFormat &format) { format.bottom.style = 1; });
        // Must match the rows opened above. With groups of two and no articles, the first takes
        // row 3 and articles 4 and 5, and the second stands on row 6 with blank row 7 below it, so
        // next ends at 8.
        next += reserved + 1;
        if (dialog)
            dialog->setGauge(std::min(100, int(std::lround((entry.k + 1) * 100.0 / rows.size()))));
    }
    // The gauge moves only with listed groups; with just the first of four rows marked it would
    // stay at 25.
    if (dialog && !rows.isEmpty())
        dialog->setGauge(100);
    // The other sheets of the template are dropped, leaving the list alone in the book.
    if (book.sheetCount() > 1)
        book.deleteSheets(2, book.sheetCount() - 1);
    book.setCurrentSheet(1);
    sheet::PageSetup setup = book.pageSetup(1);
    // The printed area starts at the heading and ends at column 16, so the remarks of column 17
    // and the further article fields stay on screen only. With no group listed it is the heading
    // row alone.
    setup.printAreas = {Area{2, 1, std::max(2, next - 1), 16}};
    setup.titleFirstRow = 1;
    setup.titleLastRow = 2;
    // One page wide, with a height limit so large that the length of the list does not shrink the
    // print.
    setup.fitToPages = true;
    setup.fitWidth = 1;
    setup.fitHeight = 5000;
    setup.leftMargin = setup.rightMargin = 0.4;
    setup.topMargin = setup.bottomMargin = 0.7;
    setup.headerMargin = 0.5;
    setup.header = QStringLiteral("&C") + QFileInfo(path).fileName();
    setup.footer = QStringLiteral("&LVazuziv V6") + QString(30, QLatin1Char(' '))
                   + QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("dd/MM/yyyy - hh:mm"));
    book.setPageSetup(1, setup);
}

void ShowGroupSheetExport(const QString &path, const QList<GroupSheetRow> &rows, QWidget *owner)
{
    SheetExportDialog dialog(
        SheetExportDialog::Kind::Groups,
        [&](SheetExportDialog &self) {
            // Each run starts from a new book read from the template, so a second try does not
            // build on rows of the first.
            sheet::Workbook book;
            const bool detailed = self.detailedList();
            const QString name = detailed ? kArticleSheetTemplateName : kGroupSheetTemplateName;
            // A template that cannot be read leaves the dialog open after the message, and nothing
            // has been written.
            if (book.read(ProgramPath + name) != sheet::SheetError::None) {
                showMessage(msg(3366) + QLatin1Char(' ') + name, MessageIcon::Critical);
                return SheetExportDialog::Outcome::KeptOpen;
            }
            if (detailed)
                fillDetailedGroupList(book, path, rows, self.chosenOption(), &self);
            else
                fillGroupSheet(book, path, rows, self.chosenOption(), &self);
            OpenHeaderSheetInExcel(book, &self);
            return SheetExportDialog::Outcome::Finished;
        },
        owner, true);
    // The action holds references to the path and rows of the caller; they stay valid because exec
    // returns only when the dialog is closed.
    dialog.exec();
}

} // namespace kz
