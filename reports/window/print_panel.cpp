/*
 * Asks which pages to print and by which of two ways, and turns the answer into limits the
 * printing can use. The dialog only gathers input: the button pressed sets m_throughSpreadsheet,
 * and choice reads the options and boxes. chosenPages fits such a choice to the pages that exist,
 * and rowsOfPages turns a page range into report rows. Both are free functions that touch no
 * widget.
 */
#include "print_panel.h"

#include "common/message_table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace kz::report {

namespace {

constexpr int kAllPages = 453, kShownPage = 3917, kPageRange = 6594, kFromPage = 1940, kToPage = 767;
constexpr int kPrint = 284, kPrintThroughSpreadsheet = 3096, kCancel = 143, kTitle = 3986;

} // namespace

// Pages count from 1, and a report without pages is treated as having one. Of 5 pages, a range
// typed as 8 to 3 is put in order and cut to 3 to 5, and 7 to 9 gives page 5 alone. A range with
// an empty or zero box gives no value.
std::optional<std::pair<int, int>> chosenPages(const PageChoice &choice, int pageCount, int shownPage)
{
    const int last = std::max(1, pageCount);
    switch (choice.kind) {
    case PageChoice::Kind::All: return std::pair{1, last};
    case PageChoice::Kind::Shown: {
        const int page = std::clamp(shownPage, 1, last);
        return std::pair{page, page};
    }
    case PageChoice::Kind::Range: break;
    }
    if (choice.from <= 0 || choice.to <= 0)
        return std::nullopt;
    const int from = std::min(choice.from, choice.to), to = std::max(choice.from, choice.to);
    return std::pair{std::min(from, last), std::min(to, last)};
}

// Each pair holds a page's first and last row. With pages {1,40}, {41,80}, {81,100}, choosing 2 to
// 3 gives rows 41 to 100.
std::pair<int, int> rowsOfPages(const std::vector<std::pair<int, int>> &pages, std::pair<int, int> chosen)
{
    if (pages.empty())
        return {1, 1};
    const int count = int(pages.size());
    // The second clamp starts from `first`, so the end never falls before the start.
    const int first = std::clamp(chosen.first, 1, count), last = std::clamp(chosen.second, first, count);
    return {pages[size_t(first - 1)].first, pages[size_t(last - 1)].second};
}

PrintPanel::PrintPanel(bool printOnly, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("PrintPanel"));
    setWindowTitle(msg(kTitle));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout(this);
    const int captions[3] = {kAllPages, kShownPage, kPageRange};
    for (int index = 0; index < 3; ++index) {
        m_options[index] = new QRadioButton(msg(captions[index]), this);
        m_options[index]->setObjectName(QStringLiteral("Option1_%1").arg(index));
        grid->addWidget(m_options[index], index, 0, 1, 4);
        connect(m_options[index], &QRadioButton::clicked, this, &PrintPanel::optionChosen);
    }
    m_options[0]->setChecked(true);
    m_options[1]->setEnabled(!printOnly);
    // Three digits a box; nothing else gets in.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    const int labels[2] = {kFromPage, kToPage};
    for (int index = 0; index < 2; ++index) {
        auto *label = new QLabel(msg(labels[index]), this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(index * 2));
        m_pages[index] = new QLineEdit(this);
        m_pages[index]->setObjectName(QStringLiteral("Text1_%1").arg(index));
        m_pages[index]->setValidator(digits);
        m_pages[index]->setMaxLength(3);
        m_pages[index]->setFixedWidth(48);
        grid->addWidget(label, 3, index * 2);
        grid->addWidget(m_pages[index], 3, index * 2 + 1);
        // Typing a page chooses the range.
        connect(m_pages[index], &QLineEdit::textEdited, this, [this] { m_options[2]->setChecked(true); });
    }
    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(msg(kPrint), this);
    print->setObjectName(QStringLiteral("Command11"));
    print->setDefault(true);
    auto *spreadsheet = new QPushButton(msg(kPrintThroughSpreadsheet), this);
    spreadsheet->setObjectName(QStringLiteral("Command7"));
    auto *cancel = new QPushButton(msg(kCancel), this);
    cancel->setObjectName(QStringLiteral("Command12"));
    buttons->addWidget(print);
    buttons->addWidget(spreadsheet);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 4);
    connect(print, &QPushButton::clicked, this, [this] {
        // Set before accept, so whoever reacts to the acceptance already finds the right way of
        // printing.
        m_throughSpreadsheet = false;
        accept();
    });
    connect(spreadsheet, &QPushButton::clicked, this, [this] {
        m_throughSpreadsheet = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs for all three options, so the boxes stay open to typing even under another choice; typing
// then moves the choice to the range.
void PrintPanel::optionChosen()
{
    for (QLineEdit *box : m_pages)
        box->setEnabled(true);
}

PageChoice PrintPanel::choice() const
{
    PageChoice chosen;
    // All pages is the fallback when neither of the other two options is checked.
    chosen.kind = m_options[1]->isChecked()   ? PageChoice::Kind::Shown
                : m_options[2]->isChecked() ? PageChoice::Kind::Range
                                            : PageChoice::Kind::All;
    // An empty box reads as 0, which chosenPages refuses for a range and does not look at for the
    // other kinds.
    chosen.from = m_pages[0]->text().trimmed().toInt();
    chosen.to = m_pages[1]->text().trimmed().toInt();
    return chosen;
}

} // namespace kz::report
