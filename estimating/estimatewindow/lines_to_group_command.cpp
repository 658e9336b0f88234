/*
 * Records the selected whole lines of the minute as one group of a group database the user picks.
 * The lines are read from the Minute table first: those with a key and a database source become
 * the group's articles, and the first texts found make up a proposed header. Once the rights, the
 * layout and the opening of the database have been checked, a dialog lists the existing groups and
 * lets the header be edited, coming back when the user declines to replace a group. The header and
 * lines are then written in one call, and open browsers are refreshed.
 */
#include "lines_to_group_command.h"
#include "lines_to_articles_command.h"

#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "common/pricedb/group_database.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_edit_menu.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_selection.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// Trims twice because the cut can leave a space at the end: "Red brick wall" cut to 10 characters
// is "Red brick ", which becomes "Red brick".
QString cleaned(const QString &text, int size)
{
    return QuotesToApostrophes(text.trimmed()).left(size).trimmed();
}

} // namespace

// Keeps a reference to the database, which must stay open and outlive the dialog since the list is
// read from it again on each change of order. The list is still empty after construction;
// setProposal fills it.
NewGroup::NewGroup(const GroupDatabase &database, const QString &caption, QWidget *owner)
    : QDialog(owner), m_database(database)
{
    setObjectName(QStringLiteral("NewGroup"));
    setWindowTitle(caption.isEmpty() ? msg(5062) : caption);
    m_list = new QTableWidget(0, 4, this);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_name = new QLineEdit(this);
    // The lengths set on the boxes for name, reference and unit match the sizes to which the
    // command cuts the typed texts, so the user sees the limit while typing.
    m_name->setMaxLength(250);
    m_reference = new QLineEdit(this);
    m_reference->setMaxLength(20);
    m_unit = new QLineEdit(this);
    m_unit->setMaxLength(10);
    m_price = new QLineEdit(this);
    m_price->setMaxLength(10);
    // The four boxes share eventFilter, which selects their text on entry, lets the arrow keys
    // drive the list and restricts what the price box takes.
    for (QLineEdit *box : {m_name, m_reference, m_unit, m_price})
        box->installEventFilter(this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(msg(340), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    auto *form = new QFormLayout;
    form->addRow(msg(4966), m_name);
    form->addRow(msg(5720), m_reference);
    form->addRow(msg(6605), m_unit);
    form->addRow(msg(5457), m_price);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg(4520), this));
    layout->addWidget(m_list, 1);
    auto *heading = new QLabel(msg(2421), this);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &NewGroup::copySelectedRow);
    // There are two orders for four columns: column 0 sorts by name and columns 1 to 3 by
    // reference, so a click on the price heading also sorts by reference. A click that leaves the
    // order as it was just moves the focus to the list.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const bool byReference = section != 0;
        if (byReference != m_byReference) {
            m_byReference = byReference;
            fillList();
        } else {
            m_list->setFocus();
        }
    });
    resize(640, 480);
}

// To be called before the dialog is shown. The name and reference are remembered before fillList
// runs, because fillList looks them up to choose the row it selects.
void NewGroup::setProposal(const QString &name, const QString &reference, const QString &unit, double price)
{
    m_name->setText(name);
    m_reference->setText(reference);
    m_unit->setText(unit);
    // A price of 0 leaves the box empty; 12.5 is shown as 12.50, with the decimal separator in
    // use.
    m_price->setText(price == 0 ? QString() : DotToDecimalSeparator(QString::number(price, 'f', 2)));
    m_rememberedName = name;
    m_rememberedReference = reference;
    fillList();
}

// Reads the groups again in the current order and selects the remembered one, so a change of order
// keeps the user on the same group.
void NewGroup::fillList()
{
    // Without this, selecting a row below would run copySelectedRow and replace the proposal or
    // what the user has typed with the values of that row.
    const QSignalBlocker quiet(m_list);
    const QList<GroupRow> rows = m_database.groups(m_byReference ? GroupOrder::Reference : GroupOrder::Name);
    m_list->setHorizontalHeaderLabels({msg(m_byReference ? 4966 : 4968), msg(m_byReference ? 5725 : 5720), msg(6605), msg(5457)});
    m_list->setRowCount(int(rows.size()));
    // Row 0 also stands for no match: when the remembered name and reference belong to no listed
    // group, the first row is selected.
    int selected = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const GroupRow &row = rows[r];
        const QString cells[4] = {row.name, row.reference, row.unit, DotToDecimalSeparator(QString::number(row.price, 'f', 2))};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 1)
                item->setTextAlignment(Qt::AlignCenter);
            m_list->setItem(r, c, item);
        }
        // Both name and reference must agree, so a group sharing just the name with the proposal
        // is not taken for it. With both remembered texts empty no comparison is made, as a group
        // with blank fields would match.
        if (!selected && (!m_rememberedName.isEmpty() || !m_rememberedReference.isEmpty())
            && row.name.trimmed() == m_rememberedName.trimmed() && row.reference.trimmed() == m_rememberedReference.trimmed())
            selected = r;
    }
    if (!rows.isEmpty()) {
        m_list->selectRow(selected);
        m_list->scrollToItem(m_list->item(selected, 0));
    }
}

// Runs when the user changes the selected row, by mouse or by the arrow keys, and overwrites the
// four boxes with that group's values. A current row of -1 means there is nothing to copy.
void NewGroup::copySelectedRow()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    m_name->setText(m_list->item(row, 0)->text());
    m_reference->setText(m_list->item(row, 1)->text());
    m_unit->setText(m_list->item(row, 2)->text());
    m_price->setText(m_list->item(row, 3)->text());
    // Remembered so that a later change of order finds this group again at its new place.
    m_rememberedName = m_name->text();
    m_rememberedReference = m_reference->text();
}

double NewGroup::price() const
{
    return TextToDouble(m_price->text().trimmed());
}

// Returning true swallows the key, so the box does not see it; returning false lets the box handle
// it as usual.
bool NewGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            box->selectAll();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && m_list->rowCount() > 0) {
            // The clamp keeps the move inside the list: Up on row 0 gives -1 and stays at 0, and
            // Down with no current row goes from -1 to 0. When the row stays the same the
            // selection does not change, so the boxes keep what was typed.
            const int row = std::clamp(m_list->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1), 0, m_list->rowCount() - 1);
            m_list->setFocus();
            m_list->selectRow(row);
            return true;
        }
        // Keys without text, such as the left and right arrows, and combinations with Ctrl skip
        // this check, so moving and pasting still work in the price box.
        if (watched == m_price && !key->text().isEmpty() && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Tab
            && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar c = key->text().at(0);
            if (c.isDigit())
                return false;
            // Comma and dot both enter the separator in use, so either key of the keyboard will
            // do. A second separator falls through to the beep and is swallowed.
            if ((c == QLatin1Char(',') || c == QLatin1Char('.'))
                && !m_price->text().contains(DecimalSeparator)) {
                m_price->insert(DecimalSeparator);
                return true;
            }
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returning from a refusal or a cancelled dialog leaves the grid as it is. After an attempt to
// write, successful or not, the grid is reloaded at the old cursor and selection.
void RecordSelectedLinesAsGroup(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner)
{
    const std::optional<MinuteCommandRange> range = minuteCommandRange(estimate, grid);
    if (!range)
        return;
    // A selection of some cells is refused, because the group takes the lines as a whole.
    if (!range->wholeRows) {
        showMessage(msg(5407), MessageIcon::Information);
        return;
    }
    const int first = range->first, last = range->last;
    const QString task = range->task;

    // The lines that become the group's articles: those that came from a database.
    QList<GroupLine> lines;
    QString proposedName, proposedReference, proposedUnit;
    // Becomes true as soon as one line has to be left out; the question is then put once after the
    // reading, not once for each line.
    bool asked = false;
    int withKey = 0;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField, DatabaseSource, Unit, Quantity "
                       "FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? ORDER BY LineNumber"),
        {task, first, last}, [&](const db::RowValues &values) {
            QString keys[5];
            bool key = false;
            for (int n = 0; n < 5; ++n) {
                keys[n] = values.value(n).isNull() ? QString() : values.value(n).toString().trimmed();
                key = key || !keys[n].isEmpty();
            }
            const QString source = values.value(5).isNull() ? QString() : values.value(5).toString().trimmed();
            const QString unit = values.value(6).isNull() ? QString() : values.value(6).toString().trimmed();
            // Each proposed text is the first one not empty, taken separately: the name can come
            // from the first line and the reference from the third. Lines left out of the group
            // count too, as this comes before the test that skips them.
            if (proposedName.isEmpty())
                proposedName = keys[0];
            if (proposedReference.isEmpty())
                proposedReference = keys[1];
            if (proposedUnit.isEmpty())
                proposedUnit = unit;
            withKey += key ? 1 : 0;
            // A line needs a key and a source to become an article of the group, since the group
            // refers to the article by its keys, folder and database.
            if (!key || source.isEmpty()) {
                if (!asked)
                    asked = true;
                return;
            }
            GroupLine line;
            line.description = keys[0];
            line.reference = keys[1];
            line.family = keys[2];
            line.supplier = keys[3];
            line.userField = keys[4];
            line.quantity = values.value(7).toDouble();
            // The source text starts with a folder number of two characters, and the database name
            // begins at the fifth: "01  TILES.XDB" gives folder 1 and "TILES.XDB". If the first
            // two characters are not a number, the folder is 0.
            bool ok = false;
            const int folder = source.left(2).toInt(&ok);
            line.path = ok ? folder : 0;
            line.database = source.mid(4).trimmed().left(35);
            lines << line;
        });
    if (asked
        && showMessage(msg(5226) + QLatin1Char('\r') + msg(2331) + QStringLiteral("\r\r") + msg(6063), MessageIcon::Question,
                       msg(1382), MessageButtons::YesNo)
               != MessageAnswer::Yes)
        return;
    if (withKey == 0) {
        showMessage(msg(3954) + QLatin1Char('\r') + msg(3718), MessageIcon::Exclamation);
        return;
    }

    const std::optional<ChosenDatabaseFile> chosen = chooseDatabaseFile(QStringLiteral("GRP"), owner);
    if (!chosen)
        return;
    const QString fileName = chosen->fileName, folder = chosen->folder;
    // The comparison is exact: whatever right is not RW ends the command before the file is
    // opened.
    if (GetUserRights(folder, QStringLiteral("GROUPS")) != QLatin1String("RW")) {
        showMessage(msg(6917), MessageIcon::Exclamation, msg(4319));
        return;
    }

    // The database is held for writing, nobody else's, while the group is made.
    const QString path = db::databaseLocation(folder, fileName);
    // An older group database holds shorter descriptions: it is converted first.
    {
        // Starts as true so that an error while probing, for instance a missing table, counts as
        // an old layout. The command then stops with a message and writes nothing.
        bool oldLayout = true;
        try {
            db::Workspace probe;
            db::Database file = probe.openDatabase(path, {false, true, {}});
            db::Recordset articles = file.openTable(QStringLiteral("ArticlesInGroup"));
            const int description = articles.fieldIndex(u"ArticleDescription");
            // A missing field gives an index below 0 and is tested first, since its size could not
            // be read. A field of 100 characters counts as old, one of 250 does not.
            oldLayout = description < 0 || articles.field(description).size < 250;
            articles.close();
            file.close();
        } catch (const db::Error &) {
        }
        if (oldLayout) {
            showMessage(msg(3798), MessageIcon::Exclamation);
            return;
        }
    }

    // Declared after the probe's block, whose handles on the same file are gone by the time this
    // one opens it for writing. It also has to stay outside the loop below, because each dialog
    // refers to it.
    GroupDatabase database;
    QString error;
    int errorNumber = 0;
    if (!database.open(path, error, true, &errorNumber)) {
        if (errorNumber == 3045 || errorNumber == 3356)
            showMessage(msg(3789) + QLatin1Char(' ') + ProperCase(fileName) + QLatin1Char(' ') + msg(525) + QStringLiteral(".\r\n\r\n")
                            + msg(6937),
                        MessageIcon::Information, msg(4319));
        else
            showMessage(msg(4184), MessageIcon::Exclamation);
        return;
    }
    const WindowsDisabledGuard disabled;
    QString name = proposedName.left(50), reference = proposedReference.left(20), unit = proposedUnit.left(10);
    double price = 0;
    bool recorded = false;
    // Each pass builds a new dialog from the values last typed, so refusing to replace a group
    // brings the user back to the same header. The other ways through the loop leave it.
    for (;;) {
        NewGroup dialog(database, msg(2406), owner);
        dialog.setProposal(name, reference, unit, price);
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = cleaned(dialog.nameBox().text(), 250);
        reference = cleaned(dialog.referenceBox().text(), 20);
        unit = cleaned(dialog.unitBox().text(), 10);
        price = dialog.price();
        // Accepting with neither name nor reference ends the command like a cancel; with one of
        // them filled in, the other gets a standard text below.
        if (name.isEmpty() && reference.isEmpty())
            return;
        // The name is looked up first, and the reference just when no group has that name. For
        // "Wall" with reference "W1", if a group named otherwise holds W1, replacing is that
        // group's index and the question quotes W1. A value of 0 means a new group.
        qint32 replacing = name.isEmpty() ? 0 : database.otherGroupWith(GroupField::Name, name, 0);
        QString question;
        if (replacing != 0)
            question = msg(6518) + QLatin1Char(' ') + name;
        else if (!reference.isEmpty() && (replacing = database.otherGroupWith(GroupField::Reference, reference, 0)) != 0)
            question = msg(6517) + QLatin1Char(' ') + reference;
        if (replacing != 0
            && showMessage(question + QLatin1Char(' ') + msg(2713) + QStringLiteral("\r\r") + msg(2097), MessageIcon::Question,
                           {}, MessageButtons::YesNo)
                   != MessageAnswer::Yes)
            continue;
        GroupRow header;
        header.name = name.isEmpty() ? msg(5040) : name;
        header.reference = reference.isEmpty() ? msg(5041) : reference;
        header.unit = unit;
        header.price = price;
        qint32 index = 0;
        // Restored right after the write and before the error box, so the message is not shown
        // under the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool written = database.recordGroup(header, lines, replacing, index, error);
        QApplication::restoreOverrideCursor();
        if (!written)
            showMessage(msg(4184) + QStringLiteral("\r\r") + error, MessageIcon::Critical);
        recorded = written;
        break;
    }
    // Closed before the refresh, as the browsers read the same file that was held for writing
    // until now.
    database.close();
    // The new group shows at once in the browsers open on the database.
    if (recorded)
        refreshOpenBrowsers(fileName, chosen->folderNumber > 0 ? chosen->folderNumber : 1, false);
    // Uses the row, column and selection taken at the start, so the user finds the same lines
    // selected.
    grid.reloadAt(range->row, range->column, &range->selection);
}

void registerLinesToGroupCommand()
{
    commandRegistry().add(QStringLiteral("ID_Enregistrerungroupe"), "M", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || WhereAmI() != View::M)
            return;
        // The command reads the lines from the Minute table, so a pending entry has to be
        // committed before it starts.
        commitOnlyInMinuteViews();
        MinuteViewEditGrid grid(window->estimate(), window->minuteView());
        RecordSelectedLinesAsGroup(window->estimate(), grid, window);
    });
}

} // namespace kz
