// A group line's article shown in its article database, and articles of an
// article browser written as lines of the group shown.

#include "article_browser_services.h"
#include "list_group_matrix.h"

#include "common/databases/database_names.h"
#include "common/file_helpers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "common/pricedb/windows/database_chooser.h"

#include <QApplication>
#include <QFileInfo>
#include <QTableWidget>

namespace kz {

namespace {

// The one set of article browser services, which installArticleBrowserServices fills and
// articleBrowserServices reads. Being local to the function, it is built at the first call, so it
// does not depend on the order in which static objects of other source files are set up.
ArticleBrowserServices &services()
{
    static ArticleBrowserServices installed;
    return installed;
}

// A cell of a new line, as the lines grid shows it (the quantity and the flag on light orange).
QTableWidgetItem *lineCell(int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Columns count from 0 here: the quantity (0) and columns 6 and up are centred, the texts
    // between are aligned left.
    item->setTextAlignment(column == 0 || column >= 6 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    item->setData(Qt::UserRole, text);
    if (column == 0 || column == 8)
        item->setBackground(QColor(255, 224, 192));
    return item;
}

} // namespace

void installArticleBrowserServices(ArticleBrowserServices services_)
{
    services() = std::move(services_);
}

const ArticleBrowserServices &articleBrowserServices()
{
    // The check exists only in builds with assertions on, so a caller may still receive empty
    // services.
    Q_ASSERT_X(services().retrieve && services().isArticleGrid && services().insertArticles, "group browser",
               "the article browser services are not installed");
    return services();
}

void ListGroupMatrix::RetrieveLineArticle()
{
    // Rows count from 1 from here on: with no current cell Qt gives -1, which becomes 0 and is
    // refused below.
    const int row = m_lines->currentRow() + 1;
    if (m_shownGroupIndex <= 0 || row < 1 || row > m_lines->rowCount()) {
        showMessage(msg(4072), MessageIcon::Exclamation, msg(4628));
        m_lines->setFocus();
        return;
    }
    const QString file = lineText(row, 8).trimmed();
    bool read = false;
    // A folder cell of "03" reads as 3; an empty or non-numeric one leaves read false and is
    // refused like a number outside 1 to 10.
    const int folder = lineText(row, 7).trimmed().toInt(&read);
    if (!read || folder < 1 || folder > 10 || file.isEmpty()) {
        showMessage(msg(3780), MessageIcon::Exclamation, msg(4974));
        m_lines->setFocus();
        return;
    }
    const QString path = withSlash(PathTable.value(folder).trimmed()) + file;
    // A dated list is opened in its newest edition of the folder.
    const bool dated = path.contains(QLatin1String("].KZB"), Qt::CaseInsensitive);
    // A plain list must exist under the exact name the line holds. Either way an empty name means
    // there is nothing to open.
    const QString opened = dated ? FindLatestDatedDatabase(path) : (QFileInfo::exists(path) ? file : QString());
    if (opened.isEmpty()) {
        showMessage(msg(3779), MessageIcon::Exclamation, msg(1224));
        m_lines->setFocus();
        return;
    }
    // The key order differs from the grid's: the user field (column 6) comes before the supplier
    // (column 5).
    const ArticleKeyArray keys = {lineText(row, 2), lineText(row, 3), lineText(row, 4), lineText(row, 6),
                                  lineText(row, 5)};
    if (const ArticleBrowserServices &services = articleBrowserServices(); services.retrieve)
        services.retrieve(databaseDesignation(folder, opened), folder, anyEditionOf(path), keys);
    m_lines->setFocus();
}

bool ListGroupMatrix::insertArticleLines(int dropRow, const QList<GroupLine> &lines)
{
    raise();
    activateWindow();
    // Each refusal comes before the grid is touched, so a false result means that no line was
    // inserted.
    if (SharedModeEdit != 1) {
        showMessage(msg(5314), MessageIcon::Exclamation, msg(1220));
        return false;
    }
    if (m_groups.isEmpty()) {
        showMessage(msg(3764), MessageIcon::Critical, msg(1234));
        return false;
    }
    if (m_shownGroupIndex <= 0) {
        QApplication::beep();
        return false;
    }
    const bool batiPrix = m_database.hasBatiPrix();
    {
        // The grid's signals are held while rows are half filled, and flow again at the end of
        // this block, before the group is recorded.
        const QSignalBlocker blocker(m_lines);
        // A drop outside the rows is brought to the nearest end: with 5 rows, 9 appends at 5 and
        // -1 inserts at 0.
        int row = std::clamp(dropRow, 0, m_lines->rowCount());
        for (const GroupLine &line : lines) {
            m_lines->insertRow(row);
            // The position in this array is the grid column from 0, one less than the number
            // lineText takes: the folder is entry 6 here and column 7 there. Folder 3 is written
            // "03".
            const QString cells[] = {DotToDecimalSeparator(NumberTextNoTrailingZeros(line.quantity)),
                                     line.description,
                                     line.reference,
                                     line.family,
                                     line.supplier,
                                     line.userField,
                                     QStringLiteral("%1").arg(line.path, 2, 10, QLatin1Char('0')),
                                     line.database,
                                     groupBrowserText(5171),
                                     batiPrix ? DotToDecimalSeparator(NumberTextNoTrailingZeros(line.batiPrixQuantity))
                                              : QString()};
            for (int column = 0; column < int(std::size(cells)); ++column)
                m_lines->setItem(row, column, lineCell(column, cells[column]));
            // Moving down one row keeps the lines in the order of the list.
            ++row;
        }
        for (int column = 1; column <= 5; ++column)
            m_lines->resizeColumnToContents(column);
    }
    BooklWasChanged = true;
    RecordTheCurrentGroupShown();
    SetToolStates();
    return true;
}

} // namespace kz
