/*
 * Sets up a column layout on a private copy, m_copy, which goes back to the caller's definitions
 * only when the dialog is accepted. The order of the rows in m_shown is the order of the layout:
 * to add, remove or move an entry, the code reads the rows into the copy with readListOrder,
 * alters the copy and rebuilds the lists. A row stands for either a single field or a group of
 * columns held in a summary slot. fillShown ends by showing the selected row's properties, and
 * m_filling keeps the handlers that test it from answering signals raised by that refilling.
 */
#include "column_attributes_dialog.h"
#include "column_preview.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/font_families.h"
#include "platform/sys/system_colours.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kz::report {

namespace {

// A shown row carries kFieldRole or kSlotRole, not both, so whichever is valid tells a field from
// a group. The rows of the two kind trees carry kKindRole.
constexpr int kFieldRole = Qt::UserRole;
constexpr int kSlotRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
// An inch is 1440 twips and 25.4 mm, so a millimetre is about 56.7 twips: 25 mm is stored as 1417
// and reads back as 25.
constexpr double kTwipsPerMillimetre = 1440.0 / 25.4;
// Fields from 36 on can have their own title, formula or list box. Their visible number is the
// field less 35, so field 36 is 01.
constexpr int kFirstUserField = 36;
// Sheet numbers in the environment workbook, both ends included: eighteen sheets. With none left
// out, combo entry 17 is sheet 37.
constexpr int kFirstListSheet = 20, kLastListSheet = 37;
// The list sheet chosen when the dialog opens: the 18th of the lists.
constexpr int kDefaultListEntry = 17;

constexpr int kCaption = 2023, kNone = 5881, kShownAsColumns = 1634, kNotShown = 4482;

// Fields never offered as columns.
bool neverOffered(int field)
{
    // Only fillAvailable asks this. fillShown makes no such test, so the answer has no effect on a
    // field that is already placed.
    return field == 0 || field == 25 || field == 29 || field == 32 || field == 33 || field == 35 || field == 95;
}

QString twoDigits(int n)
{
    // Pads with a zero but never cuts: 7 gives "07", 42 gives "42".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Every field of the 96 definitions, every element of the ten slots, the
// colour and the font, by the accessors the dialogs use.
void copyThroughAccessors(const ColumnDefinitions &from, ColumnDefinitions &to)
{
    // Used in both directions, into the dialog's copy at the start and back in accept. A member
    // not handled in this function keeps the value the target already had.
    for (int entry = 0; entry < 96; ++entry)
        for (const char *what : kColumnDefinerFields)
            to.ASSIGNColumnDefinerWorkArray(entry, QString::fromLatin1(what),
                                            from.RETURNColumnDefinerWorkArray(entry, QString::fromLatin1(what)));
    for (int slot = 0; slot < 10; ++slot) {
        for (int i = 0; i < 3; ++i)
            to.ASSIGNDisplayInRowsWorkArray(slot, i, from.RETURNDisplayInRowsWorkArray(slot, i));
        for (int sub = 0; sub < 4; ++sub) {
            to.ASSIGNDisplayInRowsBackWorkArray(slot, sub, from.RETURNDisplayInRowsBackWorkArray(slot, sub));
            to.ASSIGNDisplayInRowsWidthWorkArray(slot, sub, from.RETURNDisplayInRowsWidthWorkArray(slot, sub));
            to.ASSIGNDisplayInRowsFormatWorkArray(slot, sub, from.RETURNDisplayInRowsFormatWorkArray(slot, sub));
        }
    }
    to.MinuteExtendColorWork = from.MinuteExtendColorWork;
    to.MinuteFontNameWork = from.MinuteFontNameWork;
    to.MinuteFontSizeWork = from.MinuteFontSizeWork;
    to.definitionsTaken = true;
}

QString swatchStyle(qint32 stored)
{
    // Red is the low byte and blue the third: 0x0000FF gives rgb(255, 0, 0). The value is made
    // unsigned first so that the shifts bring in no sign bits.
    const quint32 c = quint32(stored);
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

} // namespace

// Creates all the widgets and connections first and fills the lists last. `work` is read here and
// written again in accept, so it has to outlive the dialog.
ColumnAttributesDialog::ColumnAttributesDialog(ColumnDefinitions &work, const ReportHandOff &handOff,
                                               const sheet::Workbook &environment, FormulaEditing editFormula,
                                               QWidget *parent)
    : QDialog(parent), m_work(work), m_handOff(handOff), m_editFormula(std::move(editFormula))
{
    setObjectName(QStringLiteral("MinutesAttrib"));
    setWindowTitle(msg(kCaption));
    setWindowFlags((windowFlags() | Qt::Tool) & ~Qt::WindowContextHelpButtonHint);

    // The working copy read field by field; a list column has no formula.
    copyThroughAccessors(work, m_copy);
    for (HandOffColumn &c : m_copy.columns)
        if (c.ListBox)
            c.ColumnFormula.clear();

    auto *layout = new QGridLayout(this);
    auto *availableBox = new QGroupBox(msg(1642));
    auto *availableLayout = new QVBoxLayout(availableBox);
    m_available = new QListWidget;
    m_available->setObjectName(QStringLiteral("available"));
    availableLayout->addWidget(m_available);
    auto *shownBox = new QGroupBox(msg(1641));
    auto *shownLayout = new QVBoxLayout(shownBox);
    m_shown = new QListWidget;
    m_shown->setObjectName(QStringLiteral("shown"));
    // The filter sees key presses before the list does, which lets eventFilter take Ctrl+Up,
    // Ctrl+Down and Delete for itself.
    m_shown->installEventFilter(this);
    shownLayout->addWidget(m_shown);
    for (QListWidget *list : {m_available, m_shown})
        list->setMinimumHeight(4395 / 15);

    auto *middle = new QVBoxLayout;
    m_add = new QPushButton(msg(123));
    m_add->setObjectName(QStringLiteral("add"));
    m_remove = new QPushButton(msg(596));
    m_remove->setObjectName(QStringLiteral("remove"));
    auto *defaults = new QPushButton(msg(408));
    defaults->setObjectName(QStringLiteral("defaults"));
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addSpacing(20);
    middle->addWidget(defaults);
    middle->addStretch();
    layout->addWidget(availableBox, 0, 0);
    layout->addLayout(middle, 0, 1);
    layout->addWidget(shownBox, 0, 2);

    // The selected column's properties.
    auto *properties = new QGroupBox(msg(5504));
    auto *form = new QGridLayout(properties);
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setMaxLength(35);
    m_width = new QLineEdit;
    m_width->setObjectName(QStringLiteral("width"));
    m_width->setMaxLength(3);
    // The validator limits what is typed, not what setText puts in, so showSelected can still
    // write "N/A" here; its three characters just fit the maximum length.
    m_width->setValidator(new QIntValidator(0, 999, m_width));
    m_alignment = new QComboBox;
    m_alignment->setObjectName(QStringLiteral("alignment"));
    m_alignment->addItems({msg(784), msg(1375), msg(773)});
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("format"));
    // The combo holds the formats in the order of minuteNumberFormats(), and both the handler
    // below and showSelected use the entry number as an index into that list. Sorting or filtering
    // the combo would break the match.
    m_format->addItems(minuteNumberFormats());
    // The lock of a column is the main program's: never shown here.
    m_lock = new QCheckBox(msg(7249));
    m_lock->setObjectName(QStringLiteral("LockCol"));
    m_lock->hide();
    m_formula = new QLineEdit;
    m_formula->setObjectName(QStringLiteral("formula"));
    m_formulaButton = new QPushButton(QStringLiteral("..."));
    m_formulaButton->setObjectName(QStringLiteral("editFormula"));
    m_formulaButton->setToolTip(msg(2290));
    m_colour = new QPushButton;
    m_colour->setObjectName(QStringLiteral("colour"));
    m_colour->setFixedWidth(60);
    m_pickList = new QCheckBox(msg(7238));
    m_pickList->setObjectName(QStringLiteral("SSCheck2"));
    m_listSheet = new QComboBox;
    m_listSheet->setObjectName(QStringLiteral("Combo5"));
    // The list sheets that exist, in sheet order; a name that cannot be
    // read is left out.
    for (int sheet = kFirstListSheet; sheet <= kLastListSheet && sheet <= environment.sheetCount(); ++sheet) {
        const QString name = environment.sheetName(sheet);
        // The sheet number travels as item data because a sheet left out shifts the entries after
        // it: without sheet 22, entry 2 is sheet 23.
        if (!name.isEmpty())
            m_listSheet->addItem(name, sheet);
    }
    if (m_listSheet->count() > kDefaultListEntry)
        m_listSheet->setCurrentIndex(kDefaultListEntry);
    // The summed fields of a list belong to the main program: one empty
    // choice each, never shown.
    m_summedOne = new QComboBox;
    m_summedOne->setObjectName(QStringLiteral("Combo6"));
    m_summedTwo = new QComboBox;
    m_summedTwo->setObjectName(QStringLiteral("Combo7"));
    for (QComboBox *summed : {m_summedOne, m_summedTwo}) {
        summed->addItem(msg(kNone));
        summed->setCurrentIndex(-1);
        summed->hide();
    }
    m_alignmentLabel = new QLabel(msg(963));
    m_formatLabel = new QLabel(msg(2942));
    m_formulaLabel = new QLabel(msg(2943));
    m_listSheetLabel = new QLabel(msg(7239));
    form->addWidget(new QLabel(msg(4980)), 0, 0);
    form->addWidget(m_title, 0, 1);
    form->addWidget(new QLabel(msg(4003) + QStringLiteral(" (") + msg(2358) + QLatin1Char(')')), 1, 0);
    form->addWidget(m_width, 1, 1);
    form->addWidget(m_alignmentLabel, 2, 0);
    form->addWidget(m_alignment, 2, 1);
    form->addWidget(m_formatLabel, 3, 0);
    form->addWidget(m_format, 3, 1);
    form->addWidget(new QLabel(msg(1822)), 4, 0);
    form->addWidget(m_colour, 4, 1);
    form->addWidget(m_lock, 5, 1);
    form->addWidget(m_formulaLabel, 6, 0);
    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_formula);
    formulaRow->addWidget(m_formulaButton);
    form->addLayout(formulaRow, 6, 1);
    form->addWidget(m_pickList, 7, 1);
    form->addWidget(m_listSheetLabel, 8, 0);
    form->addWidget(m_listSheet, 8, 1);
    form->addWidget(m_summedOne, 9, 0);
    form->addWidget(m_summedTwo, 9, 1);
    layout->addWidget(properties, 0, 3);

    // The kinds shown as groups of columns.
    auto *kinds = new QWidget;
    auto *kindsLayout = new QGridLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    m_supplyKinds = new QTreeWidget;
    m_supplyKinds->setObjectName(QStringLiteral("ListView3"));
    m_labourKinds = new QTreeWidget;
    m_labourKinds->setObjectName(QStringLiteral("ListView4"));
    // The name column takes the spare width; the second column is fitted to its text each time
    // fillKinds has filled the tree.
    for (QTreeWidget *list : {m_supplyKinds, m_labourKinds}) {
        list->setColumnCount(2);
        list->setRootIsDecorated(false);
        list->setHeaderHidden(true);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->header()->setStretchLastSection(false);
    }
    auto *addSupply = new QPushButton(msg(883));
    addSupply->setObjectName(QStringLiteral("addSupplyGroup"));
    auto *addLabour = new QPushButton(msg(883));
    addLabour->setObjectName(QStringLiteral("addLabourGroup"));
    m_removeKind = new QPushButton(msg(798));
    m_removeKind->setObjectName(QStringLiteral("removeGroup"));
    kindsLayout->addWidget(new QLabel(msg(6473)), 0, 0);
    kindsLayout->addWidget(new QLabel(msg(6482)), 0, 1);
    kindsLayout->addWidget(m_supplyKinds, 1, 0);
    kindsLayout->addWidget(m_labourKinds, 1, 1);
    kindsLayout->addWidget(addSupply, 2, 0);
    kindsLayout->addWidget(addLabour, 2, 1);
    kindsLayout->addWidget(m_removeKind, 2, 2);
    layout->addWidget(kinds, 1, 0, 1, 3);

    // The detail lines' font.
    auto *fontBox = new QGroupBox(msg(1137));
    auto *fontLayout = new QHBoxLayout(fontBox);
    m_fontName = new QComboBox;
    m_fontName->setObjectName(QStringLiteral("fontName"));
    m_fontName->addItems(sheet::fontFamilies());
    m_fontSize = new QComboBox;
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    for (int size : {6, 8, 10, 12, 14, 16, 18})
        m_fontSize->addItem(QString::number(size));
    showFont();
    fontLayout->addWidget(new QLabel(msg(4984)));
    fontLayout->addWidget(m_fontName);
    fontLayout->addWidget(new QLabel(msg(6228)));
    fontLayout->addWidget(m_fontSize);
    layout->addWidget(fontBox, 1, 3);

    auto *buttons = new QHBoxLayout;
    auto *preview = new QPushButton(msg(998));
    preview->setObjectName(QStringLiteral("preview"));
    buttons->addWidget(preview);
    connect(preview, &QPushButton::clicked, this, &ColumnAttributesDialog::preview);
    auto *ok = new QPushButton(msg(460));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(802));
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 4);

    connect(m_add, &QPushButton::clicked, this, &ColumnAttributesDialog::addField);
    // The double-clicked item is not passed on: addField works from the list's current item, which
    // the click has already set.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &ColumnAttributesDialog::addField);
    connect(m_remove, &QPushButton::clicked, this, &ColumnAttributesDialog::removeField);
    connect(defaults, &QPushButton::clicked, this, &ColumnAttributesDialog::setDefaults);
    connect(ok, &QPushButton::clicked, this, &ColumnAttributesDialog::accept);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Set before reject, so the flag already stands when the dialog's closing signals go out.
        m_canceled = true;
        reject();
    });
    connect(addSupply, &QPushButton::clicked, this, [this] { addKindGroup(false); });
    connect(addLabour, &QPushButton::clicked, this, [this] { addKindGroup(true); });
    connect(m_removeKind, &QPushButton::clicked, this, &ColumnAttributesDialog::removeKindGroup);
    connect(m_shown, &QListWidget::currentRowChanged, this, &ColumnAttributesDialog::showSelected);
    // The title is taken only when editing ends, so a half-typed name is not tested against the
    // other columns. The width, on the next line, is taken at each keystroke.
    connect(m_title, &QLineEdit::editingFinished, this, &ColumnAttributesDialog::setTitle);
    connect(m_width, &QLineEdit::textEdited, this, &ColumnAttributesDialog::setWidth);
    connect(m_formula, &QLineEdit::editingFinished, this, &ColumnAttributesDialog::setFormula);
    connect(m_formulaButton, &QPushButton::clicked, this, &ColumnAttributesDialog::editFormula);
    connect(m_colour, &QPushButton::clicked, this, &ColumnAttributesDialog::setColour);
    // clicked comes from the user's action and not from setChecked, so showSelected can set the
    // box without coming back into setPickList.
    connect(m_pickList, &QCheckBox::clicked, this, &ColumnAttributesDialog::setPickList);
    connect(m_listSheet, &QComboBox::activated, this, [this] {
        const int field = selectedField();
        if (!m_filling && field >= kFirstUserField)
            m_copy.columns[size_t(field)].SummarySheet = qint16(m_listSheet->currentData().toInt());
    });
    // Entries 0, 1 and 2 are stored as alignments 2, 3 and 4; showSelected subtracts the same 2
    // when it reads them back.
    connect(m_alignment, &QComboBox::activated, this, [this](int entry) {
        const int field = selectedField();
        if (!m_filling && field >= 0)
            m_copy.columns[size_t(field)].HAlign = qint16(entry + 2);
    });
    connect(m_format, &QComboBox::activated, this, [this](int entry) {
        const int field = selectedField();
        if (!m_filling && field >= 0)
            m_copy.columns[size_t(field)].NumberFormat = minuteNumberFormats().at(entry);
    });
    // The fills come after everything is built because fillShown ends in showSelected, which reads
    // and sets the property widgets made above.
    fillAvailable();
    fillKinds();
    fillShown();
    resize(1100, 620);
}

// The field's own title counts only for field 21 and the fields from 36 on, and only when it isn't
// blank; otherwise the catalogue's caption is used. setTitle compares these same captions when it
// looks for duplicates.
QString ColumnAttributesDialog::caption(int field) const
{
    const QString shown = m_copy.columns[size_t(field)].ShownFieldName;
    if ((field >= kFirstUserField || field == 21) && !shown.trimmed().isEmpty())
        return shown;
    return MinuteFieldCatalogue[size_t(field)].Caption;
}

// A slot kind above 100 is an hours rate numbered from 101, anything else a supply kind: 105 reads
// rate 5, 5 reads supply kind 5. Of a rate's name only the part after the first "]" is kept, so
// "[A] Site" gives "Site". Indexes are held to at most 99.
QString ColumnAttributesDialog::kindName(int slotKind) const
{
    if (slotKind > 100) {
        const QString name = m_handOff.HoursRateName[size_t(std::min(99, slotKind - 100))];
        const qsizetype bracket = name.indexOf(QLatin1Char(']'));
        return bracket >= 0 ? name.mid(bracket + 1).trimmed() : name.trimmed();
    }
    return m_handOff.SupplyKindName[size_t(std::clamp(slotKind, 0, 99))].trimmed();
}

// Offers the fields that have no position in the copy, under their catalogue captions and not
// under titles given by the user. Positions must therefore be up to date in m_copy before this
// runs.
void ColumnAttributesDialog::fillAvailable()
{
    m_available->clear();
    for (int field = 0; field < 96; ++field) {
        if (neverOffered(field) || m_copy.columns[size_t(field)].PositionOfField > 0)
            continue;
        auto *item = new QListWidgetItem(MinuteFieldCatalogue[size_t(field)].Caption, m_available);
        item->setData(kFieldRole, field);
    }
    m_add->setEnabled(m_available->count() > 0);
}

// The two lists of kinds: every kind 1 to 99 with whether a group shows it.
void ColumnAttributesDialog::fillKinds()
{
    // Both passes share the code: supply kinds are looked for in the slots as they are, hours with
    // 100 added, so supply kind 7 matches 7 and hours kind 7 matches 107. Clearing the trees also
    // drops their selection.
    for (const bool hours : {false, true}) {
        QTreeWidget *list = hours ? m_labourKinds : m_supplyKinds;
        list->hide();
        list->clear();
        for (int kind = 1; kind <= 99; ++kind) {
            const QString name = hours ? m_handOff.HoursRateName[size_t(kind)] : m_handOff.SupplyKindName[size_t(kind)];
            bool shown = false;
            for (const HandOffSummarySlot &slot : m_copy.summarySlots)
                shown = shown || slot.values[0] == (hours ? kind + 100 : kind);
            auto *item = new QTreeWidgetItem(list, {twoDigits(kind) + QStringLiteral(" - ") + name,
                                                    msg(shown ? kShownAsColumns : kNotShown)});
            item->setData(0, kKindRole, kind);
        }
        list->resizeColumnToContents(1);
        list->show();
    }
}

// Rebuilds the list from the copy and selects the row of the given field or slot, or the first row
// when neither is found. A caller whose list order has changed must call readListOrder first, or
// the rows go back to the order last stored.
void ColumnAttributesDialog::fillShown(int reselectField, int reselectSlot)
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    m_shown->clear();
    // Positions closed up, 1, 2, 3...
    const std::vector<int> order = m_copy.shownOrder();
    int position = 0;
    // Elements from 0 up are fields; negative ones are slots, written as -1 - slot. Only fields
    // are numbered, so a gap left by a removal, or by counting groups as rows, disappears here.
    for (int element : order)
        if (element >= 0)
            m_copy.columns[size_t(element)].PositionOfField = qint16(++position);
    // Counts the sheet columns used so far, starting at 4. A field takes one, a supply group four
    // and an hours group three: with a field, a supply group and a field, the field is column 4,
    // the group 5 to 8 and the last field 9.
    int column = 4, row = 0;
    for (const int element : order) {
        const int field = element >= 0 ? element : -1;
        // The inverse of the coding in the order list: -1 is slot 0 and -4 is slot 3.
        const int slot = element >= 0 ? -1 : -1 - element;
        auto *item = new QListWidgetItem(m_shown);
        if (field >= 0) {
            item->setText(caption(field) + QStringLiteral("   (") + sheet::columnName(column++) + QLatin1Char(')'));
            item->setData(kFieldRole, field);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            // A column of zero width stays in the list, and keeps its place and letter, but is
            // greyed.
            if (m_copy.columns[size_t(field)].Width == 0)
                item->setForeground(Qt::gray);
            if (field == reselectField)
                row = m_shown->count() - 1;
        } else {
            const int kind = m_copy.summarySlots[size_t(slot)].values[0];
            const bool hours = kind > 100;
            QStringList letters;
            for (int sub = 0; sub < (hours ? 3 : 4); ++sub)
                letters << sheet::columnName(column++);
            item->setText(QStringLiteral("[") + twoDigits(hours ? kind - 100 : kind) + QStringLiteral("] ")
                          + kindName(kind) + QStringLiteral("   (") + letters.join(QLatin1Char(',')) + QLatin1Char(')'));
            item->setData(kSlotRole, slot);
            item->setForeground(Qt::blue);
            if (slot == reselectSlot)
                row = m_shown->count() - 1;
        }
    }
    // Selecting a row raises currentRowChanged, and so showSelected, which returns at once because
    // m_filling is still set. An empty list gets -1, no current row.
    m_shown->setCurrentRow(m_shown->count() ? row : -1);
    // showSelected does nothing while m_filling is set, so the flag is dropped just before the
    // call; the rollback object then restores the earlier value on leaving.
    m_filling = false;
    showSelected();
}

// The order of the shown list becomes the layout's.
void ColumnAttributesDialog::readListOrder()
{
    // Positions are cleared for all fields first, so a field with no row in the list ends up with
    // none. This is why addField sets its new field's position after calling this method.
    for (HandOffColumn &c : m_copy.columns)
        c.PositionOfField = 0;
    int previous = 0;
    for (int row = 0; row < m_shown->count(); ++row) {
        const QListWidgetItem *item = m_shown->item(row);
        if (item->data(kFieldRole).isValid()) {
            m_copy.columns[size_t(item->data(kFieldRole).toInt())].PositionOfField = qint16(++previous);
        } else {
            HandOffSummarySlot &slot = m_copy.summarySlots[size_t(item->data(kSlotRole).toInt())];
            // A group stores a place relative to the fields before it: the number of those fields
            // plus 2. For the rows field, group, field, the fields get 1 and 2 and the group 3.
            slot.values[1] = qint16(previous + 2);
        }
    }
    // The font controls have no handler of their own; their values reach the copy here. Whoever
    // changes the font in the copy must update the controls with showFont, or the next call writes
    // the old choice back.
    m_copy.MinuteFontNameWork = m_fontName->currentText();
    m_copy.MinuteFontSizeWork = qint16(m_fontSize->currentText().toInt());
}

// Puts the copy's font into the controls, with Arial and size 8 standing in for an empty name or a
// size that isn't positive. The name is added to the combo when absent, because setCurrentText on
// a list that can't be edited selects only an entry that exists.
void ColumnAttributesDialog::showFont()
{
    // A font this machine does not have stays the lines' font.
    const QString fontName = m_copy.MinuteFontNameWork.isEmpty() ? QStringLiteral("Arial") : m_copy.MinuteFontNameWork;
    if (m_fontName->findText(fontName) < 0)
        m_fontName->addItem(fontName);
    m_fontName->setCurrentText(fontName);
    m_fontSize->setCurrentText(QString::number(m_copy.MinuteFontSizeWork > 0 ? m_copy.MinuteFontSizeWork : 8));
}

void ColumnAttributesDialog::preview()
{
    // Brings the copy up to date with the list and the font controls, since the preview is built
    // from the copy.
    readListOrder();
    ColumnPreview shown(m_copy, m_handOff, this);
    shown.exec();
    // A layout file opened there and confirmed replaces the layout set up.
    if (const std::optional<ColumnDefinitions> opened = shown.openedLayout()) {
        m_copy = *opened;
        // The controls take the opened layout's font before any readListOrder can run, which would
        // otherwise replace it with the font shown before.
        showFont();
        fillAvailable();
        fillKinds();
        fillShown();
    }
    m_shown->setFocus();
}

// Gives -1 both for no selection and for a selected group, so callers must test the result before
// they index the columns with it.
int ColumnAttributesDialog::selectedField() const
{
    const QListWidgetItem *item = m_shown->currentItem();
    return item && item->data(kFieldRole).isValid() ? item->data(kFieldRole).toInt() : -1;
}

// The counterpart of selectedField: -1 unless a group is selected. Slot 0 is a valid answer, so
// the test is for 0 or more.
int ColumnAttributesDialog::selectedSlot() const
{
    const QListWidgetItem *item = m_shown->currentItem();
    return item && item->data(kSlotRole).isValid() ? item->data(kSlotRole).toInt() : -1;
}

// Loads the property widgets from the copy and decides which can be used. The loops set the
// general state for a column or a group; the lines after them narrow it for the field selected, so
// their order matters.
void ColumnAttributesDialog::showSelected()
{
    if (m_filling)
        return;
    const QScopedValueRollback<bool> filling(m_filling, true);
    const int field = selectedField();
    const bool column = field >= 0;
    for (QWidget *w : std::initializer_list<QWidget *>{m_title, m_width, m_alignment, m_format, m_formula,
                                                       m_formulaButton, m_colour})
        w->setEnabled(column);
    // Fields 2 and 4 can't be taken out of the layout; removeField makes the same test because the
    // Delete key doesn't pass through this button.
    m_remove->setEnabled(column && field != 2 && field != 4);
    m_removeKind->setEnabled(selectedSlot() >= 0);
    m_colour->setStyleSheet(column ? swatchStyle(m_copy.columns[size_t(field)].BackColor) : QString());
    const bool user = field >= kFirstUserField;
    // The test on `user` comes first and keeps a field of -1 from being used as an index.
    const bool listed = user && m_copy.columns[size_t(field)].ListBox;
    m_pickList->setVisible(user);
    m_pickList->setChecked(listed);
    for (QWidget *w : std::initializer_list<QWidget *>{m_listSheet, m_listSheetLabel})
        w->setVisible(listed);
    for (QWidget *w : std::initializer_list<QWidget *>{m_format, m_formatLabel, m_alignment, m_alignmentLabel})
        w->setVisible(!listed);
    for (QWidget *w : std::initializer_list<QWidget *>{m_formula, m_formulaButton, m_formulaLabel})
        w->setVisible(!listed);
    // A group, or no selection, has no properties here: the texts read "N/A", and the return comes
    // before `field` is used as an index.
    if (!column) {
        m_title->setText(QStringLiteral("N/A"));
        m_width->setText(QStringLiteral("N/A"));
        m_formula->setText(QStringLiteral("N/A"));
        return;
    }
    const HandOffColumn &d = m_copy.columns[size_t(field)];
    m_title->setText(caption(field));
    m_title->setEnabled(user || field == 21);
    m_width->setText(QString::number(std::lround(d.Width / kTwipsPerMillimetre)));
    // Stored alignments 2, 3 and 4 are entries 0, 1 and 2; any other value shows the first entry.
    m_alignment->setCurrentIndex(d.HAlign >= 2 && d.HAlign <= 4 ? d.HAlign - 2 : 0);
    const qsizetype format = minuteNumberFormats().indexOf(d.NumberFormat);
    m_format->setCurrentIndex(format < 0 ? 0 : int(format));
    m_format->setEnabled(MinuteFieldCatalogue[size_t(field)].TakesNumberFormat);
    m_formula->setText(user && !listed ? d.ColumnFormula : QStringLiteral("N/A"));
    m_formula->setEnabled(user && !listed);
    m_formulaButton->setEnabled(user && !listed);
    // Without an editor passed to the constructor there is nothing for the button to open, so it
    // is hidden.
    m_formulaButton->setVisible(!listed && m_editFormula);
    if (listed)
        for (int i = 0; i < m_listSheet->count(); ++i)
            if (m_listSheet->itemData(i).toInt() == d.SummarySheet)
                m_listSheet->setCurrentIndex(i);
}

// The list box of a free numeric column: ticked, its values come from a
// list sheet (the last one at first); cleared, it is a number or formula
// column again.
void ColumnAttributesDialog::setPickList(bool checked)
{
    if (m_filling)
        return;
    const int field = selectedField();
    if (field < kFirstUserField) {
        QApplication::beep();
        m_pickList->setChecked(false);
        return;
    }
    HandOffColumn &d = m_copy.columns[size_t(field)];
    // A list column and a formula exclude each other: ticking clears the formula, sets the first
    // number format and alignment 2, and takes sheet 37. Clearing the box later does not bring the
    // old formula back.
    if (checked) {
        d.NumberFormat = minuteNumberFormats().front();
        d.HAlign = 2;
        d.ListBox = true;
        d.ColumnFormula.clear();
        d.SummarySheet = kLastListSheet;
    } else {
        d.ListBox = false;
        d.SummarySheet = 0;
    }
    showSelected();
    m_shown->setFocus();
}

void ColumnAttributesDialog::setColour()
{
    const int field = selectedField();
    if (field < 0)
        return;
    HandOffColumn &d = m_copy.columns[size_t(field)];
    // Stored colours are 0x00BBGGRR, the prompt's 0xRRGGBB.
    auto swapped = [](quint32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    const std::optional<quint32> chosen = prompts().chooseColour(swapped(quint32(d.BackColor)));
    // No answer and an answer of 0 both leave the column's colour as it was.
    if (chosen && *chosen != 0) {
        d.BackColor = qint32(swapped(*chosen));
        m_colour->setStyleSheet(swatchStyle(d.BackColor));
    }
    m_shown->setFocus();
}

// Open to fields from 36 on that have no list box, and only when an editor was given; otherwise it
// beeps. An editor that returns no value leaves the formula unchanged.
void ColumnAttributesDialog::editFormula()
{
    const int field = selectedField();
    if (field < kFirstUserField || m_copy.columns[size_t(field)].ListBox || !m_editFormula) {
        QApplication::beep();
        return;
    }
    // The editor receives the whole copy, so the list's current order and font are put into it
    // first.
    readListOrder();
    const std::optional<QString> formula = m_editFormula(m_copy, field);
    if (formula) {
        m_formula->setText(*formula);
        // setText raises no editingFinished, so the new formula has to be stored by this direct
        // call, which also applies the length limit.
        setFormula();
    }
    m_shown->setFocus();
}

void ColumnAttributesDialog::setFormula()
{
    const int field = selectedField();
    if (m_filling || field < kFirstUserField || m_copy.columns[size_t(field)].ListBox)
        return;
    QString formula = m_formula->text().trimmed();
    // Longer formulas are cut to their first 80 characters after a message, and the field is
    // rewritten so that it shows what is stored.
    if (formula.size() > 80) {
        showMessage(msg(3886), MessageIcon::Exclamation, msg(2949));
        formula = formula.left(80);
        m_formula->setText(formula);
    }
    m_copy.columns[size_t(field)].ColumnFormula = formula;
}

// Takes the current available field into the layout after the last row, with the catalogue's
// settings. Whatever the field held from an earlier stay, such as a title, formula or list box, is
// replaced.
void ColumnAttributesDialog::addField()
{
    const QListWidgetItem *item = m_available->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    const int field = item->data(kFieldRole).toInt();
    const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(field)];
    HandOffColumn &d = m_copy.columns[size_t(field)];
    d.PositionOfField = qint16(m_shown->count() + 1);
    d.BackColor = defaultMinuteColumnColour(field);
    d.ColumnFormula.clear();
    d.HAlign = entry.HAlign;
    d.NumberFormat = entry.NumberFormat;
    d.Width = entry.Width;
    // Field 36 is titled X01 and field 60 X25 until the user renames it; other fields start with
    // their catalogue caption.
    d.ShownFieldName = field >= kFirstUserField ? QStringLiteral("X%1").arg(twoDigits(field - 35)) : entry.Caption;
    d.ListBox = false;
    d.SummarySheet = d.SummaryDataOne = d.SummaryDataTwo = 0;
    d.AllowEntry = entry.AllowEntry;
    readListOrder();
    // The new field has no row yet, so readListOrder has just cleared its position. The row count
    // also includes groups, so the number can leave a gap, which fillShown closes.
    d.PositionOfField = qint16(m_shown->count() + 1);
    fillAvailable();
    fillShown(field);
    m_shown->setFocus();
}

void ColumnAttributesDialog::removeField()
{
    const int field = selectedField();
    if (field < 0 || field == 2 || field == 4) {
        QApplication::beep();
        return;
    }
    readListOrder();
    // Done after readListOrder, because the field's row is still in the list and would give it a
    // position again.
    m_copy.columns[size_t(field)].PositionOfField = 0;
    fillAvailable();
    fillShown();
    // Selects the removed field in the available list, so that the add button puts it straight
    // back.
    for (int i = 0; i < m_available->count(); ++i)
        if (m_available->item(i)->data(kFieldRole).toInt() == field)
            m_available->setCurrentRow(i);
    m_available->setFocus();
}

void ColumnAttributesDialog::moveSelected(int by)
{
    const int row = m_shown->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= m_shown->count()) {
        QApplication::beep();
        return;
    }
    // Read before the row is taken out, since takeItem changes the current row; fillShown needs
    // them to select the moved entry again.
    const int field = selectedField(), slot = selectedSlot();
    // The row is taken out first, so `target` counts in the shortened list: moving row 1 of four
    // down takes it out, leaves three and inserts it at 2, which is its new row.
    m_shown->insertItem(target, m_shown->takeItem(row));
    readListOrder();
    fillShown(field, slot);
}

bool ColumnAttributesDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Up and Ctrl+Down move the selected column or group.
    if (watched == m_shown && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveSelected(key->key() == Qt::Key_Up ? -1 : 1);
            // Returning true stops the list from also handling the key, which would move the
            // selection.
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // One key serves both kinds of row; with nothing selected, removeField beeps.
            selectedSlot() >= 0 ? removeKindGroup() : removeField();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Adds the selected kind as a group of columns. A kind can be shown once only, so a second try
// beeps, and a message appears when all ten slots are taken.
void ColumnAttributesDialog::addKindGroup(bool hours)
{
    QTreeWidget *list = hours ? m_labourKinds : m_supplyKinds;
    const QTreeWidgetItem *item = list->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    const int kind = item->data(0, kKindRole).toInt();
    const int slotKind = hours ? kind + 100 : kind;
    for (const HandOffSummarySlot &slot : m_copy.summarySlots)
        if (slot.values[0] == slotKind) {
            QApplication::beep();
            return;
        }
    int free = -1;
    // Runs downwards without stopping, so `free` ends as the lowest empty slot: with 2, 5 and 9
    // empty it is 2.
    for (int slot = 9; slot >= 0; --slot)
        if (m_copy.summarySlots[size_t(slot)].values[0] == 0)
            free = slot;
    if (free < 0) {
        showMessage(msg(3127), MessageIcon::Exclamation);
        return;
    }
    readListOrder();
    HandOffSummarySlot &slot = m_copy.summarySlots[size_t(free)];
    const qint16 carried = slot.values[2];
    slot = HandOffSummarySlot{};
    // A new group gets 250 as its place, higher than readListOrder can give with 96 fields, until
    // the list is next read. The third value belongs to the slot and not to the group, so it is
    // carried over the reset.
    slot.values = {qint16(slotKind), 250, carried};
    // The catalogue fields whose width and format each column of the group borrows. An hours group
    // has three columns, so its fourth entry is -1 and receives only the format "0".
    const int fields[2][4] = {{5, 6, 8, 9}, {11, 12, 14, -1}};
    for (int sub = 0; sub < 4; ++sub) {
        const int field = fields[hours ? 1 : 0][sub];
        if (field < 0) {
            slot.formats[size_t(sub)] = QStringLiteral("0");
            continue;
        }
        const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(field)];
        slot.colours[size_t(sub)] = hours && sub == 1 ? defaultMinuteColumnColour(12) : 0xFFFFFF;
        slot.widths[size_t(sub)] = entry.Width;
        slot.formats[size_t(sub)] = entry.NumberFormat;
    }
    fillKinds();
    fillShown(-1, free);
    m_shown->setFocus();
}

void ColumnAttributesDialog::removeKindGroup()
{
    const int slot = selectedSlot();
    if (slot < 0) {
        QApplication::beep();
        return;
    }
    // Must come before the slot is emptied: the group's row is still in the list, and reading it
    // afterwards would write a place into the cleared slot.
    readListOrder();
    HandOffSummarySlot &s = m_copy.summarySlots[size_t(slot)];
    const qint16 carried = s.values[2];
    s = HandOffSummarySlot{};
    s.values[2] = carried;
    fillKinds();
    fillShown();
}

// Renames field 21 or a field from 36 on. An empty or unchanged title puts the present caption
// back, and so does one that another placed column already has.
void ColumnAttributesDialog::setTitle()
{
    const int field = selectedField();
    if (m_filling || field < 0 || !(field >= kFirstUserField || field == 21))
        return;
    const QString answer = m_title->text().trimmed().left(35);
    if (answer.isEmpty() || answer == caption(field)) {
        m_title->setText(caption(field));
        return;
    }
    for (int other = 0; other < 96; ++other) {
        // Compares without regard to case, and only with fields that have a position, so a title
        // used by a column not in the layout is free to take.
        if (other == field || m_copy.columns[size_t(other)].PositionOfField <= 0
            || caption(other).trimmed().toUpper() != answer.toUpper())
            continue;
        QString text = msg(4299) + QLatin1Char(' ') + answer + QLatin1Char(' ');
        text += field >= kFirstUserField && other >= kFirstUserField ? msg(2574) + twoDigits(other - 35) + QStringLiteral(" !")
                                                                      : msg(2575);
        showMessage(text, MessageIcon::Exclamation, msg(5004));
        m_title->setText(caption(field));
        return;
    }
    m_copy.columns[size_t(field)].ShownFieldName = answer;
    const QScopedValueRollback<bool> filling(m_filling, true);
    // Only the name in the row is replaced; the column letters after the bracket are kept, so "Old
    // (F)" becomes "New   (F)" without a refill.
    if (QListWidgetItem *item = m_shown->currentItem())
        item->setText(answer + QStringLiteral("   (") + item->text().section(QStringLiteral("   ("), 1));
}

void ColumnAttributesDialog::setWidth()
{
    const int field = selectedField();
    if (m_filling || field < 0)
        return;
    const double twips = std::round(m_width->text().toInt() * kTwipsPerMillimetre);
    // Fields below 36 are kept to at least 250 twips, about 4.4 mm, so typing 2 (113 twips) stores
    // 250. Fields from 36 on take the width as typed, and 0 is allowed. An empty box counts as 0.
    m_copy.columns[size_t(field)].Width = qint16(field >= kFirstUserField ? twips : std::max(250.0, twips));
}

// Back to the catalogue's layout, with the default colour and font.
void ColumnAttributesDialog::setDefaults()
{
    if (showMessage(msg(2647), MessageIcon::Question, QString(), MessageButtons::YesNo, 2) == MessageAnswer::Yes) {
        for (int field = 0; field < 96; ++field) {
            const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(field)];
            HandOffColumn &d = m_copy.columns[size_t(field)];
            // Starts from an empty column, so formulas, list boxes and own titles are lost for all
            // 96 fields; the catalogue then supplies the rest.
            d = HandOffColumn{};
            d.ShownFieldName = entry.Caption;
            d.PositionOfField = entry.DefaultPosition;
            d.HAlign = entry.HAlign;
            d.Width = entry.Width;
            d.NumberFormat = entry.NumberFormat;
            d.AllowEntry = entry.AllowEntry;
            d.BackColor = defaultMinuteColumnColour(field);
        }
        for (HandOffSummarySlot &slot : m_copy.summarySlots) {
            const qint16 carried = slot.values[2];
            // Every group is dropped; as in removeKindGroup, only the slot's third value survives.
            slot = HandOffSummarySlot{};
            slot.values[2] = carried;
        }
        m_copy.MinuteExtendColorWork = qint32(sys::systemColour(15));
        if (m_fontName->findText(QStringLiteral("Arial")) < 0)
            m_fontName->addItem(QStringLiteral("Arial"));
        // Only the controls change here; the copy receives this font at the next readListOrder, at
        // the latest in accept.
        m_fontName->setCurrentText(QStringLiteral("Arial"));
        m_fontSize->setCurrentText(QStringLiteral("8"));
        fillKinds();
    }
    // The lists are refilled and the focus moved even when the answer was not Yes; the copy is
    // then rebuilt into the same layout.
    fillAvailable();
    fillShown();
    m_available->setFocus();
}

// The dialog's copy written back into the report's working copy.
void ColumnAttributesDialog::accept()
{
    // The list's last order and the font controls have to be in the copy before it is written out.
    // This is the only place where the dialog changes m_work, so leaving by the cancel button
    // leaves the report's layout as it was.
    readListOrder();
    copyThroughAccessors(m_copy, m_work);
    QDialog::accept();
}

} // namespace kz::report
