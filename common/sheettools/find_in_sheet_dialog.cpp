#include "find_in_sheet_dialog.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace kz {

QString LastFindText;

namespace {

constexpr int kLastPricedColumn = 9;
constexpr int kLongestSearch = 100;

long long hundredths(double value)
{
    return static_cast<long long>(std::floor((value + 0.001) * 100));
}

} // namespace

bool CellMatchesSearch(const sheet::Workbook &book, int sheet, int row, int column, const SheetSearch &search)
{
    const sheet::CellType type = book.cellType(sheet, row, column);
    if (search.numbers)
        return type == sheet::CellType::Number
               && hundredths(book.number(sheet, row, column)) == hundredths(TextToDouble(search.text));
    if (type != sheet::CellType::Text)
        return false;
    const QString text = book.text(sheet, row, column);
    const Qt::CaseSensitivity sensitivity = search.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!search.entireCell)
        return text.contains(search.text, sensitivity);
    return text.compare(search.text, sensitivity) == 0;
}

std::optional<sheet::CellPosition> FindNextInSheet(const sheet::Workbook &book, int sheet, int row, int column,
                                                   const SheetSearch &search, const std::function<bool()> &stopped)
{
    const int lastRow = book.lastRow(sheet);
    const int lastUsedColumn = book.lastColumn(sheet);
    if (lastRow == 0 || lastUsedColumn == 0)
        return std::nullopt;
    const int r0 = std::clamp(row, 1, lastRow), c0 = std::clamp(column, 1, lastUsedColumn);
    const int lastColumn = search.lastColumn > 0 ? std::min(search.lastColumn, lastUsedColumn) : lastUsedColumn;
    auto matches = [&](int r, int c) { return CellMatchesSearch(book, sheet, r, c, search); };
    if (search.byColumns) {
        // Down each shown column from the cell after the start, once round.
        const int columns = std::max(lastColumn, c0);
        for (int step = 0; step <= columns; ++step) {
            const int c = (c0 - 1 + step) % columns + 1;
            if (stopped && stopped())
                return std::nullopt;
            if (book.isColumnHidden(sheet, c))
                continue;
            const int from = step == 0 ? r0 + 1 : 1;
            const int to = step == columns ? r0 - 1 : lastRow;
            for (int r = from; r <= to; ++r) {
                if (!book.isRowHidden(sheet, r) && matches(r, c))
                    return sheet::CellPosition{r, c};
            }
        }
        return std::nullopt;
    }
    // Along each shown row, to the row's last used column.
    for (int step = 0; step <= lastRow; ++step) {
        const int r = (r0 - 1 + step) % lastRow + 1;
        if (stopped && stopped())
            return std::nullopt;
        if (book.isRowHidden(sheet, r))
            continue;
        const int from = step == 0 ? c0 + 1 : 1;
        const int to = step == lastRow ? c0 - 1 : lastUsedColumn;
        for (int c = from; c <= to; ++c) {
            if (!book.isColumnHidden(sheet, c) && matches(r, c))
                return sheet::CellPosition{r, c};
        }
    }
    return std::nullopt;
}

struct FindInSheetDialog::Impl
{
    sheet::SheetView &view;
    bool quotation;
    int startRow, startColumn;
    QLineEdit *text = nullptr;
    QComboBox *order = nullptr, *look = nullptr;
    QCheckBox *entireCell = nullptr, *matchCase = nullptr;
};

FindInSheetDialog::FindInSheetDialog(sheet::SheetView &view, bool quotation, QWidget *parent)
    : QDialog(parent), d(new Impl{view, quotation, view.activeRow(), view.activeColumn()})
{
    setWindowTitle(msg(5682));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    d->text = new QLineEdit(LastFindText);
    d->text->setObjectName(QStringLiteral("FindText"));
    d->text->setMaxLength(kLongestSearch);
    d->text->selectAll();
    d->order = new QComboBox;
    d->order->setObjectName(QStringLiteral("SearchCombo"));
    d->order->addItems({msg(5213), msg(5210)});
    d->order->setCurrentIndex(1);
    d->look = new QComboBox;
    d->look->setObjectName(QStringLiteral("LookCombo"));
    d->look->addItems({msg(6304), msg(5022)});
    d->entireCell = new QCheckBox(msg(1371));
    d->entireCell->setObjectName(QStringLiteral("EntireCell"));
    d->matchCase = new QCheckBox(msg(6664));
    d->matchCase->setObjectName(QStringLiteral("MatchCase"));
    auto *form = new QFormLayout(this);
    form->addRow(msg(5682), d->text);
    form->addRow(msg(4726), d->order);
    form->addRow(msg(6441), d->look);
    form->addRow(d->entireCell);
    form->addRow(d->matchCase);
    auto *buttons = new QDialogButtonBox;
    QPushButton *find = buttons->addButton(msg(433), QDialogButtonBox::AcceptRole);
    find->setObjectName(QStringLiteral("FindButton"));
    find->setDefault(true);
    QPushButton *close = buttons->addButton(msg(244), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    form->addRow(buttons);
    connect(find, &QPushButton::clicked, this, [this] { findNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

FindInSheetDialog::~FindInSheetDialog() = default;

void FindInSheetDialog::setSearch(const QString &text, bool byColumns, bool numbers, bool entireCell, bool matchCase)
{
    d->text->setText(text);
    d->order->setCurrentIndex(byColumns ? 1 : 0);
    d->look->setCurrentIndex(numbers ? 1 : 0);
    d->entireCell->setChecked(entireCell);
    d->matchCase->setChecked(matchCase);
}

bool FindInSheetDialog::findNext()
{
    LastFindText = d->text->text();
    sheet::Workbook &book = *d->view.workbook();
    const int sheetNumber = d->view.sheet();
    if (book.lastRow(sheetNumber) == 0) {
        showMessage(msg(5258));
        QDialog::accept();
        return false;
    }
    SheetSearch search;
    search.text = LastFindText;
    search.byColumns = d->order->currentIndex() == 1;
    search.numbers = d->look->currentIndex() == 1;
    search.entireCell = d->entireCell->isChecked();
    search.matchCase = d->matchCase->isChecked();
    if (d->quotation && d->view.activeColumn() <= kLastPricedColumn)
        search.lastColumn = kLastPricedColumn;
    const std::optional<sheet::CellPosition> found =
        FindNextInSheet(book, sheetNumber, d->view.activeRow(), d->view.activeColumn(), search);
    if (!found) {
        showMessage(msg(5257), MessageIcon::Exclamation);
        return false;
    }
    d->view.setActiveCell(found->row, found->column);
    d->view.showActiveCell();
    QDialog::accept();
    return true;
}

void FindInSheetDialog::reject()
{
    d->view.setActiveCell(d->startRow, d->startColumn);
    QDialog::reject();
}

} // namespace kz
