// The filter panel under the quotation grid: the fields that narrow the
// quotations, the saved filters, the two sort choosers and the statistics
// frame.
#include "management_window.h"

#include "management_texts.h"
#include "management/core/saved_filter.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace kz::mgt {

namespace {

// The parent given to these three helpers owns the new widget, so no caller deletes it.
QLabel *label(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QComboBox *list(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The match is exact and case-sensitive. A text the list does not hold selects entry 0, which is
// the blank one once `fillFilterLists` has run.
void chooseText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

// Lays out four columns: the fields, the choices and buttons, the saved filters, and the
// statistics above the sort choosers. Changing a field is not connected to anything here; the
// query waits for the apply button or another command.
QWidget *ManagementWindow::buildFilterPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("SSPanel1"));
    auto *layout = new QHBoxLayout(panel);

    auto *fields = new QGridLayout;
    // The index belongs to the field, not to its grid row: labels 6 and 7 stand in rows 4 and 5,
    // above labels 4 and 5.
    for (int i = 0; i < 8; ++i)
        m_filterLabels[size_t(i)] = label(panel, QStringLiteral("Label1_%1").arg(i));
    m_filterLabels[0]->setText(msg(text::QuotationStart));
    m_filterLabels[1]->setText(msg(text::ClientStart));
    m_filterLabels[2]->setText(msg(text::CurrencyLabel));
    m_filterLabels[3]->setText(m_names.plural[2]);
    m_filterLabels[4]->setText(msg(text::CreatedFrom));
    m_filterLabels[5]->setText(msg(text::DelayedFrom));
    m_filterLabels[6]->setText(m_names.plural[0]);
    m_filterLabels[7]->setText(m_names.plural[1]);
    m_text1 = new QLineEdit(panel);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text2 = new QLineEdit(panel);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_combo3 = list(panel, "Combo3");
    m_combo2 = list(panel, "Combo2");
    m_combo4 = list(panel, "Combo4");
    m_combo5 = list(panel, "Combo5");
    // Pickers 0 and 2 are the start and end of the creation range, 1 and 3 those of the delay
    // range. `panelFilter` and `setPanelFilter` rely on this order. The object names count from 1,
    // so picker 0 is "DTPicker1".
    for (int i = 0; i < 4; ++i) {
        m_pickers[size_t(i)] = new QDateEdit(panel);
        m_pickers[size_t(i)]->setObjectName(QStringLiteral("DTPicker%1").arg(i + 1));
        m_pickers[size_t(i)]->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        m_pickers[size_t(i)]->setCalendarPopup(true);
    }
    // The returned row has no parent yet; adding it to the field grid hands over its ownership.
    auto range = [panel](QDateEdit *from, QDateEdit *to) {
        auto *row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(msg(text::To), panel));
        row->addWidget(to);
        return row;
    };
    fields->addWidget(m_filterLabels[0], 0, 0);
    fields->addWidget(m_text1, 0, 1);
    fields->addWidget(m_filterLabels[1], 1, 0);
    fields->addWidget(m_text2, 1, 1);
    fields->addWidget(m_filterLabels[2], 2, 0);
    fields->addWidget(m_combo3, 2, 1);
    fields->addWidget(m_filterLabels[3], 3, 0);
    fields->addWidget(m_combo2, 3, 1);
    fields->addWidget(m_filterLabels[6], 4, 0);
    fields->addWidget(m_combo4, 4, 1);
    fields->addWidget(m_filterLabels[7], 5, 0);
    fields->addWidget(m_combo5, 5, 1);
    fields->addWidget(m_filterLabels[4], 6, 0);
    fields->addLayout(range(m_pickers[0], m_pickers[2]), 6, 1);
    fields->addWidget(m_filterLabels[5], 7, 0);
    fields->addLayout(range(m_pickers[1], m_pickers[3]), 7, 1);
    layout->addLayout(fields);

    auto *actions = new QVBoxLayout;
    // `panelFilter` casts the position of the checked button to `ResultChoice`, and
    // `setPanelFilter` goes the other way, so this order must match the values of that
    // enumeration.
    const int options[4] = {text::Waiting, text::Won, text::Lost, text::AllOption};
    for (int i = 0; i < 4; ++i) {
        m_options[size_t(i)] = new QRadioButton(msg(options[i]), panel);
        m_options[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        actions->addWidget(m_options[size_t(i)]);
    }
    // Radio buttons with one parent exclude each other, so checking one is enough to clear the
    // rest, here and in `setPanelFilter`.
    m_options[3]->setChecked(true);
    auto *apply = button(panel, "Command3", msg(text::Apply));
    auto *reset = button(panel, "Command1", msg(text::Reset));
    auto *save = button(panel, "Command2", msg(text::SaveFilter));
    auto *remove = button(panel, "Command5", msg(text::DeleteFilter));
    auto *today = button(panel, "Command4", msg(text::Today));
    for (QPushButton *b : {apply, reset, save, remove, today})
        actions->addWidget(b);
    actions->addStretch();
    layout->addLayout(actions);

    auto *saved = new QVBoxLayout;
    m_list1 = new QListWidget(panel);
    m_list1->setObjectName(QStringLiteral("List1"));
    // The list sorts itself, so an item's position says nothing about the order in which names
    // were added. Filters are therefore loaded by their text.
    m_list1->setSortingEnabled(true);
    m_text3 = new QLineEdit(panel);
    m_text3->setObjectName(QStringLiteral("Text3"));
    saved->addWidget(m_list1);
    saved->addWidget(m_text3);
    layout->addLayout(saved);

    auto *right = new QVBoxLayout;
    auto *frame = new QGroupBox(panel);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(frame);
    grid->addWidget(label(frame, QStringLiteral("Label4"), msg(text::CountHeading)), 0, 1);
    grid->addWidget(label(frame, QStringLiteral("Label5"), msg(text::AmountHeading)), 0, 2);
    // The seven captions give the meaning of the statistics rows: each of the first three results
    // is followed by its percentage, and the total comes last.
    const QString rowCaptions[7] = {msg(text::WonRow),  QStringLiteral("%"), msg(text::LostRow), QStringLiteral("%"),
                                    msg(text::Waiting), QStringLiteral("%"), msg(text::TotalRow)};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(rowCaptions[i], frame), i + 1, 0);
        // Part 0 is the count and part 1 the amount. The total row, i = 6, has its count in
        // "Label19" at index 6 and its amount in "Label26" at index 13; code that fills
        // `m_statistics` must use the same formula.
        for (int part = 0; part < 2; ++part) {
            QLabel *value = label(frame, QStringLiteral("Label%1").arg((part ? 20 : 13) + i));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setAutoFillBackground(true);
            value->setBackgroundRole(QPalette::Base);
            value->setMinimumWidth(90);
            grid->addWidget(value, i + 1, part + 1);
            m_statistics[size_t(part * 7 + i)] = value;
        }
    }
    right->addWidget(frame);
    m_sortLabel = label(panel, QStringLiteral("Label27"), msg(text::SortBy));
    right->addWidget(m_sortLabel);
    m_combo1 = list(panel, "Combo1");
    m_combo6 = list(panel, "Combo6");
    right->addWidget(m_combo1);
    right->addWidget(m_combo6);
    layout->addLayout(right);

    connect(apply, &QPushButton::clicked, this, &ManagementWindow::applyFilter);
    // The lambda is needed: `clicked` carries a checked state, which a direct connection would
    // pass as `apply`. It is false for these buttons, so the reset would not run the query.
    connect(reset, &QPushButton::clicked, this, [this] { resetFilter(true); });
    connect(save, &QPushButton::clicked, this, &ManagementWindow::saveFilter);
    connect(remove, &QPushButton::clicked, this, &ManagementWindow::deleteFilter);
    // Sets all four dates but runs no query.
    connect(today, &QPushButton::clicked, this, [this] {
        for (QDateEdit *picker : m_pickers)
            picker->setDate(QDate::currentDate());
    });
    connect(m_list1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { loadFilter(item->text()); });
    // `activated` comes only from a choice by the user, so filling the choosers or setting them in
    // code does not start a sort.
    connect(m_combo1, &QComboBox::activated, this, [this] { sortChooserClicked(true); });
    connect(m_combo6, &QComboBox::activated, this, [this] { sortChooserClicked(false); });
    return panel;
}

// The counterpart of `setPanelFilter`: a field added to one must be added to the other, or it is
// lost when a filter is saved and loaded. The texts are taken as typed, without trimming.
Filter ManagementWindow::panelFilter() const
{
    Filter f;
    f.quotationNumberStart = m_text1->text();
    f.clientNumberStart = m_text2->text();
    f.currency = m_combo3->currentText();
    f.projectKind = m_combo2->currentText();
    f.whoQuotes = m_combo4->currentText();
    f.whoManages = m_combo5->currentText();
    for (int i = 0; i < 4; ++i)
        if (m_options[size_t(i)]->isChecked())
            f.result = ResultChoice(i);
    // The dates go into the filter as day numbers; `dateOfDay` turns them back.
    f.createdFrom = dayNumber(m_pickers[0]->date());
    f.delayedFrom = dayNumber(m_pickers[1]->date());
    f.createdTo = dayNumber(m_pickers[2]->date());
    f.delayedTo = dayNumber(m_pickers[3]->date());
    return f;
}

// Changes the controls only; the caller decides whether to query. The choosers must be filled
// first, since a value they do not hold falls back to the first entry.
void ManagementWindow::setPanelFilter(const Filter &f)
{
    m_text1->setText(f.quotationNumberStart);
    m_text2->setText(f.clientNumberStart);
    chooseText(m_combo3, f.currency);
    chooseText(m_combo2, f.projectKind);
    chooseText(m_combo4, f.whoQuotes);
    chooseText(m_combo5, f.whoManages);
    // The result serves as an index, so it must lie in 0 to 3.
    m_options[size_t(int(f.result))]->setChecked(true);
    m_pickers[0]->setDate(dateOfDay(f.createdFrom));
    m_pickers[1]->setDate(dateOfDay(f.delayedFrom));
    m_pickers[2]->setDate(dateOfDay(f.createdTo));
    m_pickers[3]->setDate(dateOfDay(f.delayedTo));
}

void ManagementWindow::fillFilterLists()
{
    if (!m_register)
        return;
    // The current text is kept before clearing and chosen again afterwards. If that entry was
    // renamed or deleted meanwhile, the chooser falls back to the blank entry added first. The
    // items are passed by value, so sorting them leaves the caller's list alone.
    auto fill = [](QComboBox *combo, QStringList items, bool sorted) {
        const QString kept = combo->currentText();
        if (sorted)
            items.sort(Qt::CaseInsensitive);
        combo->clear();
        combo->addItem(QString());
        combo->addItems(items);
        chooseText(combo, kept);
    };
    // The currencies keep the order in which the register gives them; the three lists are sorted
    // without regard to case.
    fill(m_combo3, registerCurrencies(m_register->database()), false);
    fill(m_combo2, m_register->listEntries(reg::LookupList::ProjectKinds), true);
    fill(m_combo4, m_register->listEntries(reg::LookupList::WhoQuote), true);
    fill(m_combo5, m_register->listEntries(reg::LookupList::WhoManage), true);
    fillSavedFilterList();
}

// The guard makes `loadFilter` return at once if it is called while the list is being rebuilt. The
// typed name is cleared as well, so a caller that needs it must read it before.
void ManagementWindow::fillSavedFilterList()
{
    m_listGuard = true;
    m_list1->clear();
    m_list1->addItems(savedFilterNames(DataPath));
    m_text3->clear();
    m_list1->clearSelection();
    m_listGuard = false;
}

// Puts back the defaults for today and drops the chosen saved filter. The sort choosers and the
// direction keep their state. With `apply` false only the panel changes.
void ManagementWindow::resetFilter(bool apply)
{
    setPanelFilter(Filter::defaults(QDate::currentDate()));
    m_list1->clearSelection();
    m_text3->clear();
    if (apply && m_register)
        applyFilter();
}

void ManagementWindow::applyFilter()
{
    if (!m_register)
        return;
    runQuery();
    m_grids[0]->setFocus();
}

// Both name checks come before anything is written, because the name becomes part of a path in the
// data folder. Each failure puts the focus back on the name.
void ManagementWindow::saveFilter()
{
    const QString name = m_text3->text().trimmed();
    if (name.isEmpty()) {
        showMessage(msg(text::FilterNameNeeded), MessageIcon::Exclamation, QStringLiteral(" "));
        m_text3->setFocus();
        return;
    }
    if (!isBareFilterName(name)) {
        showMessage(msg(text::BadFilterName), MessageIcon::Exclamation, QStringLiteral(" "));
        m_text3->setFocus();
        return;
    }
    // The sort direction has no control on this panel, so it is taken from `m_order`.
    SavedFilter saved;
    saved.filter = panelFilter();
    saved.firstSortKey = m_combo1->currentText();
    saved.secondSortKey = m_combo6->currentText();
    saved.descending = m_order.descending;
    // A failed write returns before the list is refilled. The typed name thus stays in its field
    // for another try.
    if (!writeSavedFilter(DataPath, name, saved)) {
        showMessage(msg(text::FilterNotSaved) + QStringLiteral("\n\n") + savedFilterPath(DataPath, name),
                    MessageIcon::Critical, QStringLiteral(" "));
        return;
    }
    fillSavedFilterList();
}

void ManagementWindow::loadFilter(const QString &name)
{
    if (!m_register || m_listGuard || name.trimmed().isEmpty())
        return;
    // The reader receives as its base the defaults for today, with the result widened to all.
    SavedFilter base;
    base.filter = Filter::defaults(QDate::currentDate());
    base.filter.result = ResultChoice::All;
    const std::optional<SavedFilter> saved = readSavedFilter(DataPath, name, base);
    if (!saved)
        return;
    setPanelFilter(saved->filter);
    // The former guard value is put back instead of false, so that a guard set by a caller stays
    // in force. A key the chooser does not offer leaves its current choice unchanged.
    const bool guard = m_choosersGuard;
    m_choosersGuard = true;
    m_combo1->setCurrentText(saved->firstSortKey);
    m_combo6->setCurrentText(saved->secondSortKey);
    m_choosersGuard = guard;
    // The direction must be set before the chooser's handling below, which sorts.
    m_order.descending = saved->descending;
    trimSecondSortKeyMarker();
    m_text3->setText(name);
    // The first chooser's handling re-sorts by its key and refills the grid.
    m_groupBySortKey = false;
    // False means that the handling did not refill the grid, so the query is run here and the
    // loaded filter takes effect either way.
    if (!sortChooserClicked(true))
        runQuery();
}

// Works on the name in the text field, which `loadFilter` fills when a saved filter is clicked. A
// name that is not a bare one deletes nothing and only moves the focus to the grid.
void ManagementWindow::deleteFilter()
{
    const QString name = m_text3->text().trimmed();
    if (name.isEmpty()) {
        QApplication::beep();
        showMessage(msg(text::FilterNameNeeded), MessageIcon::Exclamation, QStringLiteral(" "));
        return;
    }
    if (isBareFilterName(name)) {
        const QString path = savedFilterPath(DataPath, name);
        if (showMessage(msg(text::DeleteFilterQuestion) + QLatin1Char(' ') + path + QStringLiteral(" ?"),
                        MessageIcon::Question, QStringLiteral(" "), MessageButtons::YesNo, 2)
            == MessageAnswer::Yes) {
            QFile::remove(path);
            // The names are read again from the folder, so a file that could not be removed shows
            // up in the list again.
            fillSavedFilterList();
        }
    }
    m_grids[0]->setFocus();
}

} // namespace kz::mgt
