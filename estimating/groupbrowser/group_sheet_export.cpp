/*
 * Fills a workbook with groups and their article links, one block of rows per group, and lists the
 * group tree on the second sheet. ShowGroupSheetExport runs the dialog, whose callback loads the
 * template, has fillGroupSheet write into it and then opens the result. The groups come from the
 * caller's rows, but their links are read from the database at `path`. A database error ends the
 * writing early; page header and footer are set all the same.
 */
#include "group_sheet_export.h"

#include "estimating/dbadmin/exchange_templates.h"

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

namespace kz {

namespace {

constexpr int kFirstGroupRow = 5;
constexpr int kMaxArticlesPerGroup = 1000;
// Rows 6 to 1000 inclusive hold at most 995 tree records; writeTree leaves out the rest.
constexpr int kFirstTreeRow = 6, kLastTreeRow = 1000;

QString textOf(const db::Recordset &set, const char *field)
{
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
    QString description, reference, family, supplier, userField, database, futureUse, quantity, path;
};

// Needs a recordset whose current index is keyed on group and order, which fillGroupSheet sets
// beforehand. Orders are looked up one by one from 1, so links stored as 1, 2 and 4 give only the
// first two.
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
        // Null is kept apart from zero: a null quantity gives empty text, a stored 0 is formatted
        // as a number. The path below follows the same rule.
        const db::Value quantity = articles.value(QStringLiteral("ArticleQuantity"));
        link.quantity = quantity.isNull() ? QString() : DotToDecimalSeparator(NumberTextNoTrailingZeros(quantity.toDouble()));
        const db::Value path = articles.value(QStringLiteral("ArticlePath"));
        link.path = path.isNull() ? QString() : QString::number(path.toLongLong());
        links << link;
    }
    return links;
}

void writeTree(sheet::Workbook &book, db::Database &database)
{
    if (book.sheetCount() < 2 || !database.hasTable(QStringLiteral("TreeGroupsTable")))
        return;
    db::Recordset tree = database.openTable(QStringLiteral("TreeGroupsTable"));
    int row = kFirstTreeRow;
    for (tree.moveFirst(); !tree.eof() && row <= kLastTreeRow; tree.moveNext()) {
        enterText(book, 2, row, 1, textOf(tree, "GroupName"));
        enterText(book, 2, row, 2, textOf(tree, "GroupReference"));
        // A row is inserted for the next record after each write, so what the template holds
        // further down moves instead of being overwritten.
        ++row;
        book.insertRows(2, row, 1);
    }
}

} // namespace

// The bracket rule comes first and drops all that follows the opening bracket: "Prix[Abc]" becomes
// "Prix[~WEB]". Otherwise a .KZB ending is cut whatever its case, so "Tarif.kzb" becomes "Tarif";
// other names pass unchanged.
QString groupSheetDatabaseName(const QString &database)
{
    const qsizetype open = database.indexOf(QLatin1Char('['));
    if (open >= 0 && database.indexOf(QLatin1Char(']'), open) > open)
        return database.left(open + 1) + QStringLiteral("~WEB]");
    if (database.endsWith(QLatin1String(".KZB"), Qt::CaseInsensitive))
        return database.chopped(4);
    return database;
}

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
            db::Recordset articles = database.openTable(QStringLiteral("ArticlesInGroup"));
            articles.setIndex(QStringLiteral("IndexOnArticleOrder"));
            int next = kFirstGroupRow;
            const QString noPrice = msg(5033);
            for (int k = 0; k < rows.size(); ++k) {
                const GroupSheetRow &group = rows.at(k);
                // Option 1 takes every group with a nonzero index, other options only the marked
                // ones.
                if (group.index != 0 && (option == 1 || group.marked)) {
                    const QList<Link> links = linksOf(articles, group.index);
                    // A group without links still needs one row for its name and unit. If the
                    // first group has 3 links and the second none, they take rows 5 to 7 and row
                    // 8, and `next` ends at 9.
                    const int reserved = std::max(1, int(links.size()));
                    book.insertRows(1, next + 1, reserved);
                    enterText(book, 1, next, 1, unlessDefault(group.name));
                    enterText(book, 1, next, 2, unlessDefault(group.reference));
                    enterText(book, 1, next, 3, group.unit);
                    // A unit equal to the no-price text leaves the price cell unwritten instead of
                    // showing a number.
                    if (group.unit != noPrice)
                        book.setNumber(1, next, 4, group.price);
                    for (int i = 0; i < links.size(); ++i) {
                        const Link &link = links.at(i);
                        const int row = next + i;
                        enterText(book, 1, row, 5, link.reference);
                        enterText(book, 1, row, 6, link.quantity);
                        enterText(book, 1, row, 7, groupSheetDatabaseName(link.database));
                        enterText(book, 1, row, 8, link.path);
                        // Only the exact text "N" leaves this column empty; a null or empty value
                        // is marked too.
                        if (link.futureUse != QLatin1String("N"))
                            book.setText(1, row, 9, QStringLiteral("X"));
                        enterText(book, 1, row, 11, link.description);
                        enterText(book, 1, row, 12, link.family);
                        enterText(book, 1, row, 13, link.supplier);
                        enterText(book, 1, row, 14, link.userField);
                    }
                    next += reserved;
                }
                // Skipped groups count as well, so the gauge ends at 100 even if the last one is
                // not exported: three rows give 33, 67 and 100.
                if (dialog)
                    dialog->setGauge(std::min(100, int(std::lround((k + 1) * 100.0 / rows.size()))));
            }
        }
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

void ShowGroupSheetExport(const QString &path, const QList<GroupSheetRow> &rows, QWidget *owner)
{
    // The callback holds `path` and `rows` by reference, which works because exec() below returns
    // only once the dialog is closed.
    SheetExportDialog dialog(
        SheetExportDialog::Kind::Groups,
        [&](SheetExportDialog &self) {
            // The workbook is local to each run, so a retry from the open dialog starts again from
            // the unfilled template.
            sheet::Workbook book;
            if (book.read(ProgramPath + kGroupSheetTemplateName) != sheet::SheetError::None) {
                showMessage(msg(3366) + QLatin1Char(' ') + kGroupSheetTemplateName, MessageIcon::Critical);
                return SheetExportDialog::Outcome::KeptOpen;
            }
            fillGroupSheet(book, path, rows, self.chosenOption(), &self);
            OpenHeaderSheetInExcel(book, &self);
            return SheetExportDialog::Outcome::Finished;
        },
        owner);
    dialog.exec();
}

} // namespace kz
