/*
 * Shows one quotation of the register as a tabbed dialog and writes it back page by page. load()
 * reads the quotation and its versions into the widgets, showVersion() fills the version page for
 * one index, and enablePages() works out from the state, the current page and that index what can
 * be edited, stored or removed. m_state drives these choices: 0 while nothing is stored, then the
 * number of the version in preparation, and kClosedState or more once a result has closed the
 * record. store() writes the page on show and, on success, runs load() again so that the widgets
 * follow the register. While storing or removing, refusals and database errors from the register
 * become messages and the typed text stays in place.
 */
#include "record_dialog.h"

#include "common/register/windows/record_print.h"
#include "common/register/windows/register_dialogs.h"

#include "common/message_table.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {

// Serves two comparisons: a quotation whose state reaches this value is closed, and a version row
// numbered this high holds the result instead of a priced version.
constexpr int kClosedState = 9999;
// Must match the order of the addTab() calls in the constructor. The other pages are addressed by
// the plain indexes 0, 1 and 2 in store() and enablePages(), so moving a tab means changing all of
// these together.
constexpr int kFreeFieldPage = 3;

// The length limit holds for text set by code as well as for typing: QLineEdit cuts a longer
// stored value when load() fills the box, and the shortened text is what a later store would send.
QLineEdit *lineBox(QWidget *parent, const char *name, int length)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(length);
    return box;
}

QComboBox *listBox(QWidget *parent, const char *name, const QStringList &entries)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The blank entry goes in before the sorted ones, so it stays at index 0. choose() relies on
    // that to show "no choice".
    box->addItem(QString());
    QStringList sorted = entries;
    sorted.sort(Qt::CaseInsensitive);
    box->addItems(sorted);
    return box;
}

// Selects the entry equal to the text, ignoring case. findText() gives -1 when nothing matches,
// and the max() turns that into 0, the blank first entry, so a stored value that has left the list
// appears as empty.
void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchFixedString);
    box->setCurrentIndex(std::max(0, index));
}

} // namespace

// The order matters here: pages first, then buttons, then the tab signal, then load(). The labels
// are captions for three lookup boxes: 0 for who quotes, 1 for who manages, 2 for the project
// kind; print() uses the same positions.
RecordDialog::RecordDialog(reg::ManagementRegister &reg, double virtualNumber, const QStringList &labels, bool timeTracking,
                           QWidget *parent)
    : QDialog(parent), m_register(reg), m_virtualNumber(virtualNumber), m_labels(labels), m_timeTracking(timeTracking)
{
    setObjectName(QStringLiteral("RecordDialog"));
    setWindowTitle(msg(2194));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("recordTabs"));
    m_tabs->addTab(buildIdentification(labels), msg(7398));
    m_tabs->addTab(buildVersions(labels), msg(5878));
    m_tabs->addTab(buildResult(), msg(5860));
    m_tabs->addTab(buildFreeFields(), msg(7627));
    layout->addWidget(m_tabs);

    auto *row = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("<<"), this);
    m_previous->setObjectName(QStringLiteral("recordPrevious"));
    m_next = new QPushButton(QStringLiteral(">>"), this);
    m_next->setObjectName(QStringLiteral("recordNext"));
    m_store = new QPushButton(msg(1976), this);
    m_store->setObjectName(QStringLiteral("recordStore"));
    m_close = new QPushButton(msg(414), this);
    m_close->setObjectName(QStringLiteral("recordClose"));
    m_remove = new QPushButton(msg(213), this);
    m_remove->setObjectName(QStringLiteral("recordRemoveVersion"));
    m_print = new QPushButton(msg(285), this);
    m_print->setObjectName(QStringLiteral("recordPrint"));
    row->addWidget(m_print);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addStretch();
    row->addWidget(m_remove);
    row->addWidget(m_store);
    row->addWidget(m_close);
    connect(m_remove, &QPushButton::clicked, this, &RecordDialog::removeVersion);
    connect(m_print, &QPushButton::clicked, this, &RecordDialog::print);
    layout->addLayout(row);
    connect(m_previous, &QPushButton::clicked, this, &RecordDialog::previousVersion);
    connect(m_next, &QPushButton::clicked, this, &RecordDialog::nextVersion);
    connect(m_store, &QPushButton::clicked, this, &RecordDialog::store);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Connected only once the tabs and buttons exist. Adding the first tab already changes the
    // current index, and enablePages() would then use button pointers that are not yet set.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == kFreeFieldPage)
            reloadFreeFields();
        enablePages();
    });
    // Sets m_state, which the choice of the opening tab just below depends on.
    load();
    // An open record opens on the version being prepared; a new or closed one on its identification.
    if (m_state > 0 && m_state < kClosedState)
        m_tabs->setCurrentIndex(1);
}

QWidget *RecordDialog::buildIdentification(const QStringList &labels)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_client = new QComboBox(page);
    m_client->setObjectName(QStringLiteral("recordClient"));
    // Blank entry with empty data, used when the record has no client or its number is not in the
    // box.
    m_client->addItem(QString(), QString());
    // The company name is what the user sees, with the number standing in when the name is empty.
    // The number is kept as item data, and load(), chooseClient() and copyQuotation() look clients
    // up by it, so two companies with the same name stay distinct.
    for (const reg::ClientRow &client : m_register.clients(reg::ClientOrder::Company))
        m_client->addItem(client.company.isEmpty() ? client.number : client.company, client.number);
    m_company = new QLabel(page);
    m_company->setObjectName(QStringLiteral("recordClientNumber"));
    // Keeps the number label in step with the selected company, whether the user or the code
    // changes the selection.
    connect(m_client, &QComboBox::currentIndexChanged, this,
            [this] { m_company->setText(m_client->currentData().toString()); });
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(m_client, 1);
    auto *pick = new QPushButton(msg(3259), page);
    pick->setObjectName(QStringLiteral("recordChooseClient"));
    clientRow->addWidget(pick);
    connect(pick, &QPushButton::clicked, this, &RecordDialog::chooseClient);
    form->addRow(msg(1556), clientRow);
    form->addRow(msg(4884), m_company);
    m_number = lineBox(page, "recordNumber", 25);
    form->addRow(msg(4886), m_number);
    m_title = lineBox(page, "recordTitle", 150);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title, 1);
    auto *copy = new QPushButton(msg(3259), page);
    copy->setObjectName(QStringLiteral("recordCopy"));
    copy->setToolTip(msg(7312));
    titleRow->addWidget(copy);
    connect(copy, &QPushButton::clicked, this, &RecordDialog::copyQuotation);
    form->addRow(msg(3634), titleRow);
    m_boundDate = lineBox(page, "recordBoundDate", 10);
    m_boundTime = lineBox(page, "recordBoundTime", 5);
    auto *bound = new QHBoxLayout;
    bound->addWidget(m_boundDate);
    bound->addWidget(new QLabel(msg(767), page));
    bound->addWidget(m_boundTime);
    form->addRow(msg(5818), bound);
    m_delayedDate = lineBox(page, "recordDelayedDate", 10);
    m_delayedTime = lineBox(page, "recordDelayedTime", 5);
    auto *delayed = new QHBoxLayout;
    delayed->addWidget(m_delayedDate);
    delayed->addWidget(new QLabel(msg(767), page));
    delayed->addWidget(m_delayedTime);
    form->addRow(msg(5823), delayed);
    m_estimatedPrice = lineBox(page, "recordEstimatedPrice", 15);
    form->addRow(msg(1288), m_estimatedPrice);
    m_projectKind = listBox(page, "recordProjectKind", m_register.listEntries(reg::LookupList::ProjectKinds));
    form->addRow(labels.value(2), m_projectKind);
    m_whoManage = listBox(page, "recordWhoManage", m_register.listEntries(reg::LookupList::WhoManage));
    form->addRow(labels.value(1), m_whoManage);
    m_comments = new QPlainTextEdit(page);
    m_comments->setObjectName(QStringLiteral("recordComments"));
    form->addRow(msg(1658), m_comments);
    return page;
}

// Builds the page that shows one version at a time. The same widgets serve stored versions and the
// one in preparation; showVersion() refills them and decides whether they accept input.
QWidget *RecordDialog::buildVersions(const QStringList &labels)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    m_letter = new QLabel(page);
    m_letter->setObjectName(QStringLiteral("recordLetter"));
    QFont big = m_letter->font();
    big.setPointSize(18);
    big.setBold(true);
    m_letter->setFont(big);
    grid->addWidget(new QLabel(msg(4814), page), 0, 0);
    grid->addWidget(m_letter, 0, 1);
    grid->addWidget(new QLabel(msg(4441), page), 1, 2);
    m_price = lineBox(page, "recordPrice", 15);
    grid->addWidget(new QLabel(msg(6042), page), 2, 0);
    grid->addWidget(m_price, 2, 1);
    for (int i = 0; i < 4; ++i) {
        // The temporary byte array lives until the end of this statement, which is long enough
        // because lineBox() copies the name into a QString.
        m_variantPrice[i] = lineBox(page, QStringLiteral("recordVariantPrice%1").arg(i + 1).toLatin1().constData(), 15);
        m_variantText[i] = lineBox(page, QStringLiteral("recordVariantText%1").arg(i + 1).toLatin1().constData(), 70);
        // The four captions have consecutive message numbers, 6650 to 6653, and fill grid rows 3
        // to 6. More variants would run into the row 7 used for who quotes.
        grid->addWidget(new QLabel(msg(6650 + i), page), 3 + i, 0);
        grid->addWidget(m_variantPrice[i], 3 + i, 1);
        grid->addWidget(m_variantText[i], 3 + i, 2);
    }
    m_whoQuote = listBox(page, "recordWhoQuote", m_register.listEntries(reg::LookupList::WhoQuote));
    grid->addWidget(new QLabel(labels.value(0), page), 7, 0);
    grid->addWidget(m_whoQuote, 7, 1);
    m_versionDate = lineBox(page, "recordVersionDate", 10);
    m_versionTime = lineBox(page, "recordVersionTime", 5);
    grid->addWidget(new QLabel(msg(2337), page), 8, 0);
    grid->addWidget(m_versionDate, 8, 1);
    grid->addWidget(m_versionTime, 8, 2);
    m_chrono = lineBox(page, "recordChrono", 10);
    grid->addWidget(new QLabel(msg(4887), page), 9, 0);
    grid->addWidget(m_chrono, 9, 1);
    m_versionComments = new QPlainTextEdit(page);
    m_versionComments->setObjectName(QStringLiteral("recordVersionComments"));
    grid->addWidget(new QLabel(msg(1660), page), 10, 0);
    grid->addWidget(m_versionComments, 10, 1, 1, 2);
    return page;
}

// The index of each button is also the result code used by storeResult() and print(): 0 waiting, 1
// won, 2 lost. The buttons share one parent widget, so Qt lets only one be checked at a time.
QWidget *RecordDialog::buildResult()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    const char *names[3] = {"recordWaiting", "recordWon", "recordLost"};
    const int captions[3] = {2348, 2970, 5287};
    for (int i = 0; i < 3; ++i) {
        m_result[i] = new QRadioButton(msg(captions[i]), page);
        m_result[i]->setObjectName(QString::fromLatin1(names[i]));
        form->addRow(m_result[i]);
    }
    m_result[0]->setChecked(true);
    m_winPrice = lineBox(page, "recordWinPrice", 15);
    form->addRow(msg(2970), m_winPrice);
    m_awardDate = lineBox(page, "recordAwardDate", 10);
    form->addRow(msg(2354), m_awardDate);
    m_resultComments = new QPlainTextEdit(page);
    m_resultComments->setObjectName(QStringLiteral("recordResultComments"));
    form->addRow(msg(1660), m_resultComments);
    return page;
}

// Refills the pages from the register, replacing what was typed. If the quotation is not found, it
// returns before touching any widget or m_state. The state is set first because the number
// proposal, showVersion() and enablePages() all read it.
void RecordDialog::load()
{
    const std::optional<reg::QuotationRow> row = m_register.quotation(m_virtualNumber);
    if (!row)
        return;
    m_state = row->storedState;
    m_currency = row->currency;
    // Client numbers are trimmed before the lookup because findData() compares whole values, so
    // padding would prevent a match. A number not found gives -1, which becomes 0, the blank
    // entry.
    const int client = m_client->findData(row->clientNumber.trimmed());
    m_client->setCurrentIndex(std::max(0, client));
    // Has to follow the selection change, whose signal writes the item's data into this label. Set
    // afterwards, the stored number stays visible even when the box has no entry for it and falls
    // back to blank.
    m_company->setText(row->clientNumber.trimmed());
    m_number->setText(row->quotationNumber.trimmed());
    if (m_state == 0) {
        // Nothing stored yet: the numbering proposes the quotation's number.
        if (const std::optional<reg::NumberingSettings> numbering = m_register.numbering())
            m_number->setText(m_register.proposeQuotationNumber(*numbering, QDate::currentDate(), GetCurrentUserName()));
    }
    m_title->setText(row->title.trimmed());
    m_estimatedPrice->setText(reg::priceText(row->estimatedPrice));
    m_boundDate->setText(reg::dateText(row->boundDate));
    m_boundTime->setText(reg::timeText(row->boundDate));
    m_delayedDate->setText(reg::dateText(row->delayedDate));
    m_delayedTime->setText(reg::timeText(row->delayedDate));
    choose(m_projectKind, row->projectKind);
    choose(m_whoManage, row->whoManage);
    m_comments->setPlainText(row->comments.trimmed());

    m_versions.clear();
    const reg::VersionRow *result = nullptr;
    const QList<reg::VersionRow> stored = m_register.versions(m_virtualNumber);
    // Splits the rows by number: those below kClosedState are the versions to page through, and
    // one at or above it is the result. The pointer refers into the local list, which lives to the
    // end of this method.
    for (const reg::VersionRow &version : stored)
        if (version.versionNumber < kClosedState)
            m_versions.append(version);
        else
            result = &version;
    if (result) {
        // Code 1 checks "won"; a result row with another code checks "lost". "Waiting" is never
        // chosen here, since having a result row means that the record was decided.
        m_result[result->result == 1 ? 1 : 2]->setChecked(true);
        m_winPrice->setText(reg::priceText(result->price));
        m_awardDate->setText(reg::dateText(result->date));
        m_resultComments->setPlainText(result->comments.trimmed());
    }
    // Turns a version number into a zero-based index. An open record in state 3 opens on index 2,
    // the third version, which is being prepared. A closed record with two stored versions opens
    // on index 1, the last of them, and one without versions falls back to 0.
    showVersion(m_state > 0 && m_state < kClosedState ? m_state - 1 : std::max(0, int(m_versions.size()) - 1));
    loadFreeFields();
    enablePages();
}

// Shows the version at a zero-based index; the row it looks for carries that index plus one as its
// number. Without such a row the boxes are emptied and the date and time default to now. It ends
// with enablePages(), because the paging and store buttons depend on m_shown.
void RecordDialog::showVersion(int index)
{
    m_shown = std::max(0, index);
    m_letter->setText(reg::versionLetters(m_shown));
    const reg::VersionRow *row = nullptr;
    for (const reg::VersionRow &version : m_versions)
        if (version.versionNumber == m_shown + 1)
            row = &version;
    // A stored version is shown as stored; the one being prepared is typed.
    const bool prepared = !row && m_state < kClosedState;
    m_price->setText(row ? reg::priceText(row->price) : QString());
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i]->setText(row ? reg::priceText(row->variantPrices[i]) : QString());
        m_variantText[i]->setText(row ? row->variantTexts[i].trimmed() : QString());
    }
    choose(m_whoQuote, row ? row->whoQuote : QString());
    const QDateTime now = QDateTime::currentDateTime();
    m_versionDate->setText(row ? reg::dateText(row->date) : now.toString(QStringLiteral("dd.MM.yyyy")));
    m_versionTime->setText(row ? reg::timeText(row->date) : now.toString(QStringLiteral("HH:mm")));
    // A quality number of 0 is shown as an empty box rather than as a zero.
    m_chrono->setText(row && row->qualityNumber ? QString::number(row->qualityNumber) : QString());
    m_versionComments->setPlainText(row ? row->comments.trimmed() : QString());
    for (QWidget *box : std::initializer_list<QWidget *>{m_price, m_whoQuote, m_versionDate, m_versionTime, m_chrono,
                                                        m_versionComments})
        box->setEnabled(prepared);
    for (int i = 0; i < 4; ++i) {
        m_variantPrice[i]->setEnabled(prepared);
        m_variantText[i]->setEnabled(prepared);
    }
    enablePages();
}

// Recomputes which tabs and buttons are available. It must run after each change to the current
// page, m_shown or m_state, which is why the tab signal, showVersion() and load() all call it.
void RecordDialog::enablePages()
{
    const bool open = m_state > 0;
    const bool closed = m_state >= kClosedState;
    m_tabs->setTabEnabled(1, open);
    m_tabs->setTabEnabled(2, open);
    const int page = m_tabs->currentIndex();
    m_previous->setEnabled(page == 1 && m_shown > 0);
    // Highest index that can be reached. In state 3 it is 2, so paging goes past the two earlier
    // versions to the one in preparation. On a closed record nothing is in preparation, and paging
    // ends at the last stored version.
    const int last = closed ? int(m_versions.size()) - 1 : m_state - 1;
    m_next->setEnabled(page == 1 && m_shown < last);
    // A closed record keeps what it holds; page 0 stays editable, and so does
    // the free-field page unless a statement is on show.
    m_store->setEnabled(page == 0 || (page == kFreeFieldPage && !m_statement)
                        || (!closed && (page == 2 || (page == 1 && m_shown == m_state - 1))));
    for (QWidget *box : std::initializer_list<QWidget *>{m_result[0], m_result[1], m_result[2], m_winPrice, m_awardDate,
                                                        m_resultComments})
        box->setEnabled(!closed);
    // Removing a version on the versions of an open record; reopening on the result of a closed one.
    m_remove->setVisible((page == 1 && open && !closed) || (page == 2 && closed));
}

void RecordDialog::previousVersion()
{
    if (m_shown > 0)
        showVersion(m_shown - 1);
}

// Has no upper check of its own: enablePages() disables the button at the last index, so another
// caller would have to check the range first.
void RecordDialog::nextVersion()
{
    showVersion(m_shown + 1);
}

// Writes the current page only. The page methods return false when the user declines or something
// is missing, and the typed text then stays as it is. Only a true result leads to load(), which
// picks up the new state and versions.
void RecordDialog::store()
{
    bool stored = false;
    try {
        switch (m_tabs->currentIndex()) {
        case 0:
            stored = storeIdentification();
            break;
        case 1:
            stored = storeVersion();
            break;
        case 2:
            stored = storeResult();
            break;
        case kFreeFieldPage:
            // The free fields are stored with the identification page.
            m_tabs->setCurrentIndex(0);
            stored = storeIdentification();
            break;
        default:
            break;
        }
    } catch (const reg::Refusal &refusal) {
        refused(refusal);
        return;
    } catch (const db::Error &error) {
        failed(error.description());
        return;
    }
    if (stored)
        load();
}

// Collects the identification page and the free-field values into one call. Boxes are passed on as
// text, and a value the register turns down comes back as a Refusal, which store() handles. Only
// the quotation number is checked here, since it must not be blank.
bool RecordDialog::storeIdentification()
{
    reg::QuotationInput input;
    input.virtualNumber = m_virtualNumber;
    input.clientNumber = m_client->currentData().toString();
    input.quotationNumber = m_number->text();
    if (input.quotationNumber.trimmed().isEmpty()) {
        showMessage(msg(4886), MessageIcon::Exclamation);
        m_number->setFocus();
        return false;
    }
    input.estimatedPrice = m_estimatedPrice->text();
    input.boundDate = m_boundDate->text();
    input.boundTime = m_boundTime->text();
    input.delayedDate = m_delayedDate->text();
    input.delayedTime = m_delayedTime->text();
    // Falls back to EUR when the quotation has no currency, as print() does.
    input.currency = m_currency.isEmpty() ? QStringLiteral("EUR") : m_currency;
    input.title = m_title->text();
    input.projectKind = m_projectKind->currentText();
    input.whoManage = m_whoManage->currentText();
    input.comments = m_comments->toPlainText();
    // A client number that the register does not know is passed on as an empty client row, and
    // without a grid the list of free-field values is empty.
    const std::optional<reg::ClientRow> client = m_register.client(input.clientNumber);
    m_register.recordQuotation(input, client.value_or(reg::ClientRow{}), reg::ClientWrite::Keep,
                               m_grid ? m_grid->recordedValues() : QList<reg::ExtendedValue>{});
    // Reached only if the register accepted the call; an exception leaves the flag as it was.
    m_variablesModified = false;
    return true;
}

// Records the shown version after a confirmation. It does not check that this is the version in
// preparation; it relies on enablePages() offering the store button on this page for that index
// alone.
bool RecordDialog::storeVersion()
{
    if (showMessage(msg(1708), MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return false;
    reg::VersionInput input;
    input.virtualNumber = m_virtualNumber;
    // Version numbers start at 1 and m_shown at 0, so index 2 is recorded as version 3.
    input.versionNumber = m_shown + 1;
    input.price = m_price->text();
    for (int i = 0; i < 4; ++i) {
        input.variantPrices[i] = m_variantPrice[i]->text();
        input.variantTexts[i] = m_variantText[i]->text();
    }
    input.whoQuote = m_whoQuote->currentText();
    input.date = m_versionDate->text();
    input.time = m_versionTime->text();
    input.qualityNumber = m_chrono->text();
    input.comments = m_versionComments->toPlainText();
    input.currency = m_currency;
    m_register.recordVersion(input);
    return true;
}

// While "waiting" is checked there is nothing to record, so it returns before asking for
// confirmation. Otherwise it records code 1 or 2 with the winning price, the award date and the
// comments.
bool RecordDialog::storeResult()
{
    const int result = m_result[1]->isChecked() ? 1 : m_result[2]->isChecked() ? 2 : 0;
    if (result == 0)
        return false;
    if (showMessage(msg(1708), MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return false;
    reg::ResultInput input;
    input.virtualNumber = m_virtualNumber;
    input.result = result;
    input.winPrice = m_winPrice->text();
    input.awardDate = m_awardDate->text();
    input.comments = m_resultComments->toPlainText();
    input.currency = m_currency;
    m_register.recordResult(input);
    return true;
}

// Removes the last stored version of an open record, or the result of a closed one. Only the last
// version can go, because removeLastVersion() takes no version number; the checks below make sure
// that the version on show is the one meant.
void RecordDialog::removeVersion()
{
    try {
        // Reads the state again instead of using m_state, so the checks follow what the register
        // holds at this moment.
        const std::optional<reg::QuotationRow> row = m_register.quotation(m_virtualNumber);
        if (!row) {
            showMessage(msg(9203).arg(m_register.location()), MessageIcon::Exclamation);
            return;
        }
        const int state = row->storedState;
        // In state 0 or 1 no version comes before the one in preparation, so there is nothing to
        // remove.
        if (state < 2 && state < kClosedState) {
            showMessage(msg(1177), MessageIcon::Exclamation);
            return;
        }
        if (state >= kClosedState) {
            if (showMessage(msg(1343), MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes)
                return;
            // The result is stored as the row with the highest number, so the same call that drops
            // a version takes the result away here. The dialog then closes instead of reloading.
            m_register.removeLastVersion(m_virtualNumber);
            accept();
            return;
        }
        const QString letter = reg::versionLetters(m_shown);
        // With state 4 the last stored version is number 3. Index 0 is version 1, below 3, and is
        // refused because later versions exist. Index 3 is version 4, above 3, and is refused by
        // the next check as still in preparation. Only index 2 passes both.
        if (m_shown + 1 < state - 1) {
            showMessage(msg(6934), MessageIcon::Exclamation);
            return;
        }
        if (m_shown + 1 > state - 1) {
            showMessage(msg(3947) + QLatin1Char(' ') + letter + QLatin1Char(' ') + msg(4834), MessageIcon::Exclamation);
            return;
        }
        if (showMessage(msg(2643) + QLatin1Char(' ') + letter + QStringLiteral(" ?"), MessageIcon::Question, {},
                        MessageButtons::YesNo, 2)
            != MessageAnswer::Yes)
            return;
        m_register.removeLastVersion(m_virtualNumber);
    } catch (const reg::Refusal &refusal) {
        refused(refusal);
        return;
    } catch (const db::Error &error) {
        failed(error.description());
        return;
    }
    // The version before the one removed is shown.
    load();
    // load() has just moved to the version in preparation, so the page is set again. If the state
    // fell from 4 to 3, index 1 is shown, which is version 2. The max() keeps the index at 0 when
    // no stored version remains.
    showVersion(std::max(0, m_state - 2));
}

// The list hands its choice back through the global ChosenClientNumber. It is cleared beforehand
// so that a number from an earlier use cannot pass for a new choice.
void RecordDialog::chooseClient()
{
    ChosenClientNumber.clear();
    {
        ClientList list(m_register, false, this);
        list.exec();
    }
    const QString chosen = ChosenClientNumber.trimmed();
    // Closed by its close box: nothing is chosen.
    if (chosen.isEmpty() || chosen == QLatin1String("0"))
        return;
    const int index = m_client->findData(chosen);
    // The box was filled when the page was built, so a number it does not hold is reported and the
    // present selection is kept.
    if (index < 0) {
        showMessage(msg(9204).arg(chosen), MessageIcon::Exclamation);
        return;
    }
    m_client->setCurrentIndex(index);
}

// Takes over title, dates, project kind, manager, comments and currency from another quotation.
// The quotation number and estimated price stay as they are. Nothing is written to the register
// here; the copied values are recorded when the user stores the page.
void RecordDialog::copyQuotation()
{
    try {
        if (m_register.quotations().isEmpty()) {
            showMessage(msg(4121) + QLatin1Char(' ') + m_register.location().trimmed() + QLatin1Char(' ') + msg(4145),
                        MessageIcon::Exclamation);
            return;
        }
        // Zero means "nothing chosen", so it is set before the list opens; otherwise the number
        // left from an earlier choice would be copied after a cancel.
        ChosenQuotationNumber = 0;
        {
            QuotationsList list(m_register, this);
            list.exec();
        }
        if (ChosenQuotationNumber == 0)
            return;
        const std::optional<reg::QuotationRow> row = m_register.quotation(ChosenQuotationNumber);
        if (!row) {
            showMessage(msg(9203).arg(m_register.location()), MessageIcon::Exclamation);
            return;
        }
        // No box shows the currency, so it is kept in the member until a store passes it on or
        // load() replaces it.
        m_currency = row->currency;
        m_title->setText(row->title.trimmed());
        m_boundDate->setText(reg::dateText(row->boundDate));
        m_boundTime->setText(reg::timeText(row->boundDate));
        m_delayedDate->setText(reg::dateText(row->delayedDate));
        m_delayedTime->setText(reg::timeText(row->delayedDate));
        choose(m_projectKind, row->projectKind);
        choose(m_whoManage, row->whoManage);
        m_comments->setPlainText(row->comments.trimmed());
        // The client is replaced only if the source has one and the user agrees; otherwise the
        // present selection remains.
        if (!row->clientNumber.trimmed().isEmpty()
            && showMessage(msg(7311), MessageIcon::Question, msg(7312), MessageButtons::YesNo, 2) == MessageAnswer::Yes) {
            const int index = m_client->findData(row->clientNumber.trimmed());
            if (index >= 0)
                m_client->setCurrentIndex(index);
            else
                showMessage(msg(9204).arg(row->clientNumber.trimmed()), MessageIcon::Exclamation);
        }
    } catch (const db::Error &error) {
        failed(error.description());
    }
}

// Builds the printout from two sources. Identification and result come from the boxes, so edits
// not yet stored are printed too, while the versions come from m_versions as last loaded, which
// leaves out the one in preparation.
void RecordDialog::print()
{
    PrintedRecord p;
    p.quotationNumber = m_number->text().trimmed();
    p.title = m_title->text().trimmed();
    p.estimatedPrice = m_estimatedPrice->text();
    p.currency = m_currency.isEmpty() ? QStringLiteral("EUR") : m_currency;
    p.projectKind = m_projectKind->currentText();
    p.boundDate = m_boundDate->text();
    p.boundTime = m_boundTime->text();
    p.delayedDate = m_delayedDate->text();
    p.delayedTime = m_delayedTime->text();
    p.comments = m_comments->toPlainText();
    p.clientNumber = m_client->currentData().toString();
    try {
        if (const std::optional<reg::ClientRow> client = m_register.client(p.clientNumber)) {
            p.company = client->company;
            const reg::Contact contact = reg::splitContact(client->contactName);
            p.civility = contact.civility;
            p.contactName = contact.name;
            const reg::Address address = reg::splitAddress(client->address);
            p.street = address.street;
            p.postCode = address.postCode;
            p.town = address.town;
            p.telephone = client->telephone;
            p.telefax = client->telefax;
            p.email = client->email;
        }
    } catch (const db::Error &) {
        // The record is printed without its client's details.
    }
    p.state = m_state;
    p.virtualNumber = m_virtualNumber;
    p.whoQuoteName = m_labels.value(0);
    p.whoManageName = m_labels.value(1);
    p.projectKindName = m_labels.value(2);
    for (const reg::VersionRow &x : m_versions) {
        PrintedVersion v;
        // versionLetters() takes a zero-based index, as in showVersion(), so version 1 is passed
        // as 0.
        v.letter = reg::versionLetters(x.versionNumber - 1);
        v.price = reg::priceText(x.price);
        v.currency = x.currency.isEmpty() ? p.currency : x.currency;
        for (int i = 0; i < 4; ++i) {
            v.variantPrices[i] = reg::priceText(x.variantPrices[i]);
            v.variantTexts[i] = x.variantTexts[i];
        }
        v.whoQuote = x.whoQuote;
        v.date = reg::dateText(x.date);
        v.time = reg::timeText(x.date);
        v.qualityNumber = QString::number(x.qualityNumber);
        v.comments = x.comments;
        p.versions.push_back(v);
    }
    p.result = m_result[1]->isChecked() ? 1 : m_result[2]->isChecked() ? 2 : 0;
    p.winPrice = m_winPrice->text();
    p.winCurrency = p.currency;
    p.awardDate = m_awardDate->text();
    p.resultComments = m_resultComments->toPlainText();
    const int lastVersion = int(m_versions.size());
    // Limits the current version to those that can be printed. With two stored versions and the
    // third in preparation, min(3, 2) gives 2. Without stored versions the position is 1 and the
    // count 0.
    const RecordDialogPosition position{m_tabs->currentIndex(), std::min(m_shown + 1, std::max(1, lastVersion)), lastVersion,
                                        m_state >= kClosedState};
    PrintGestion dialog(p, position, this);
    dialog.exec();
}

// Shows the reason for the refusal, then puts the focus on the box belonging to the refused field.
// A field missing from the table gets the message only, so a new input that the register can
// refuse needs an entry here.
void RecordDialog::refused(const reg::Refusal &refusal)
{
    showMessage(reg::refusalText(refusal, m_register.location()), MessageIcon::Exclamation);
    const std::pair<reg::Field, QWidget *> boxes[] = {
        {reg::Field::QuotationNumber, m_number}, {reg::Field::EstimatedPrice, m_estimatedPrice},
        {reg::Field::BoundDate, m_boundDate},    {reg::Field::DelayedDate, m_delayedDate},
        {reg::Field::SellingPrice, m_price},     {reg::Field::VariantPrice1, m_variantPrice[0]},
        {reg::Field::VariantPrice2, m_variantPrice[1]}, {reg::Field::VariantPrice3, m_variantPrice[2]},
        {reg::Field::VariantPrice4, m_variantPrice[3]}, {reg::Field::EmissionDate, m_versionDate},
        {reg::Field::QualityNumber, m_chrono},   {reg::Field::WinPrice, m_winPrice},
        {reg::Field::AwardDate, m_awardDate},
    };
    for (const auto &[field, box] : boxes)
        if (field == refusal.field())
            box->setFocus();
}

void RecordDialog::failed(const QString &engineText)
{
    // The same words as the estimating program's record dialog: the register is left as it was.
    showMessage(msg(3268) + QLatin1Char(' ') + m_register.location() + QLatin1Char(' ') + msg(568) + QStringLiteral("\n\n") +
                    engineText,
                MessageIcon::Critical);
}

} // namespace kz::mgt
