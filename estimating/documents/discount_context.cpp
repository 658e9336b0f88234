/*
 * Keeps an estimate's discount context, a project name and a date held in its options, in step
 * with the discount database. `ContextDiscount` notes the old values, runs the dialog, and on a
 * change has `GetDiscountContext` check the result before offering to price the lines again. The
 * dialog fills its list from the database, shows the date that goes with the selected entry, and
 * writes to the options when accepted.
 */
#include "discount_context.h"

#include "common/databases/rights_and_discounts.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/estimate_document_state.h"
#include "platform/db/value.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz {

bool GetDiscountContext(EstimateContext &estimate, bool noMessage)
{
    EstimateOptions &options = estimate.document().options;
    const QString context = options.text(QStringLiteral("String_Discount_Context")).trimmed().toUpper();
    // Name and date are cleared together, so no date is left behind without a context.
    auto drop = [&options] {
        options.texts.insert(QStringLiteral("String_Discount_Context"), QString());
        options.numbers.insert(QStringLiteral("Date_Discount_Context"), 0);
    };
    if (context.isEmpty()) {
        drop();
        return false;
    }
    const ContextLookup found = findDiscountContext(context);
    if (found == ContextLookup::Found)
        return true;
    drop();
    // A missing database stays silent; any other result than Found is reported unless the caller
    // asked for quiet.
    if (found != ContextLookup::NoDatabase && !noMessage)
        showMessage(msg(7372) + QStringLiteral("\r\r") + msg(7373), MessageIcon::Exclamation);
    return false;
}

namespace {

const QString kContextOption = QStringLiteral("String_Discount_Context");
const QString kDateOption = QStringLiteral("Date_Discount_Context");

// This text is also how the dialog recognises the entry. In the sorted list it comes before the
// projects, because its second character is a space where theirs is '>'; `FillContextList` relies
// on finding it at row 0.
QString noContextEntry()
{
    return QStringLiteral("    [") + msg(7376) + QLatin1Char(']');
}

// Drops the " >" marker, then trims and upper-cases, so " > Abc" gives "ABC".
QString projectOfEntry(const QString &entry)
{
    return entry.mid(2).trimmed().toUpper();
}

} // namespace

ContextDiscounts::ContextDiscounts(EstimateContext &estimate, QWidget *owner) : QDialog(owner), m_estimate(estimate)
{
    setObjectName(QStringLiteral("ContextDiscounts"));
    setWindowTitle(msg(7374));
    m_list = new QListWidget(this);
    m_list->setSortingEnabled(true);
    m_dateLabel = new QLabel(msg(7423), this);
    m_dateLabel->setEnabled(false);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_noDate = new QCheckBox(msg(7424), this);
    m_noDate->setChecked(true);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    buttons->addButton(msg(115), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(7422), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_dateLabel);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date);
    dateRow->addWidget(m_noDate);
    layout->addLayout(dateRow);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ContextDiscounts::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ContextDiscounts::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ContextDiscounts::accept);
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { ShowContextDate(); });
    connect(m_noDate, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_guard)
            m_date->setEnabled(!checked);
    });
    // Connected after the picker received today's date, so that starting value is not taken for a
    // choice of the user.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (!m_guard)
            m_workingDate = db::dateSerial(date);
    });
    // Must be set before `FillContextList`, which ends by showing this date; 0 means no date.
    m_workingDate = m_estimate.document().options.number(kDateOption);
    resize(300, 320);
    FillContextList();
}

void ContextDiscounts::FillContextList()
{
    const QString context = m_estimate.document().options.text(kContextOption).trimmed();
    m_list->clear();
    m_list->addItem(noContextEntry());
    QStringList projects;
    bool read = false;
    const QString path = discountDatabasePath();
    if (!path.isEmpty()) {
        try {
            db::Database file = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
            if (file.hasTable(QStringLiteral("listofprojects"))) {
                file.readRows(QStringLiteral("SELECT projectname FROM listofprojects"), {},
                              [&projects](const db::RowValues &row) {
                                  if (!row.value(0).isNull())
                                      projects << row.value(0).toString();
                              });
                // An empty table counts as not read, just like a missing database or table.
                read = !projects.isEmpty();
            }
            file.close();
        } catch (const db::Error &) {
            // A failure after some projects were read would leave a partial list, so the dialog
            // gives up. A failure before the first one falls through to the list that holds just
            // the no-context entry.
            if (!projects.isEmpty()) {
                showMessage(msg(7375) + QStringLiteral(" remises.rem"), MessageIcon::Critical);
                // Deferred to the event loop because this runs from the constructor, before
                // `exec()` has started; a direct reject would not stop the dialog from opening.
                QTimer::singleShot(0, this, &ContextDiscounts::reject);
                return;
            }
        }
    }
    m_guard = true;
    for (const QString &project : projects)
        m_list->addItem(QStringLiteral(" > ") + project);
    m_guard = false;
    QListWidgetItem *selected = m_list->item(0);
    if (!read) {
        // The estimate names a context that cannot be looked up, so the user is told, and the
        // no-context entry gets selected.
        if (!context.isEmpty())
            showMessage(msg(7425), MessageIcon::Exclamation);
    } else if (!context.isEmpty()) {
        bool found = false;
        // Starts at 1 to skip the no-context entry. Both sides are upper-cased, so a stored "abc"
        // finds " > Abc".
        for (int n = 1; n < m_list->count() && !found; ++n)
            if (projectOfEntry(m_list->item(n)->text()) == context.toUpper()) {
                selected = m_list->item(n);
                found = true;
            }
        if (!found)
            showMessage(msg(7425), MessageIcon::Exclamation);
    }
    m_list->setCurrentItem(selected);
    m_list->scrollToItem(selected);
    // Covers the case where the current item did not change and no signal ran this; running it
    // twice gives the same result.
    ShowContextDate();
    m_list->setFocus();
}

void ContextDiscounts::ShowContextDate()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Holds off the picker and check box handlers. Without it, showing today's date would
    // overwrite `m_workingDate`, and a date chosen earlier would be lost on passing through the
    // no-context entry and back to a project.
    m_guard = true;
    const bool none = item->text() == noContextEntry();
    m_dateLabel->setEnabled(!none);
    m_noDate->setEnabled(!none);
    const QDate today = QDate::currentDate();
    // Today is a mere placeholder here: with the box checked, `accept` stores 0.
    auto showToday = [this, today] {
        m_date->setDate(today);
        m_date->setEnabled(false);
        m_noDate->setChecked(true);
    };
    if (none || m_workingDate == 0) {
        showToday();
    } else {
        const QDate date = db::dateOfSerial(m_workingDate);
        // A stored serial that is no date, or one the picker cannot show, is presented as no date.
        if (!date.isValid() || date < m_date->minimumDate() || date > m_date->maximumDate()) {
            showToday();
        } else {
            m_date->setDate(date);
            m_noDate->setChecked(false);
            m_date->setEnabled(true);
        }
    }
    m_guard = false;
}

void ContextDiscounts::accept()
{
    QListWidgetItem *item = m_list->currentItem();
    EstimateOptions &options = m_estimate.document().options;
    // No current item is treated like the no-context entry: both options are cleared.
    if (item && item->text() != noContextEntry()) {
        options.texts.insert(kContextOption, projectOfEntry(item->text()).left(40));
        // The box wins over the picker, whatever date the picker displays.
        options.numbers.insert(kDateOption, m_noDate->isChecked() ? 0.0 : db::dateSerial(m_date->date()));
    } else {
        options.texts.insert(kContextOption, QString());
        options.numbers.insert(kDateOption, 0);
    }
    m_estimate.SetNeedToSave();
    QDialog::accept();
}

void ContextDiscount(EstimateContext &estimate, QWidget *owner, const std::function<void()> &updateLines)
{
    EstimateOptions &options = estimate.document().options;
    // Copied before the dialog opens, since `accept` writes into these same options.
    const QString context = options.text(kContextOption).trimmed();
    const double date = options.number(kDateOption);
    ContextDiscounts dialog(estimate, owner);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Ignores case because `accept` stores the name in upper case; "abc" becoming "ABC" is no
    // change.
    const bool contextChanged = options.text(kContextOption).trimmed().compare(context, Qt::CaseInsensitive) != 0;
    if (options.number(kDateOption) == date && !(accepted && contextChanged))
        return;
    // May drop the context just chosen if the database does not confirm it; the question about the
    // lines follows either way.
    GetDiscountContext(estimate, false);
    if (showMessage(msg(7377), MessageIcon::Question, msg(7378), MessageButtons::YesNo) == MessageAnswer::Yes
        && updateLines)
        updateLines();
}

} // namespace kz
