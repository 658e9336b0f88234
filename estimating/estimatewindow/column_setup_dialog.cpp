/*
 * Lets the user edit the minute grid's column layout on work copies and puts it into the estimate
 * when confirmed. The copies (columns, kind slots, font and extension colour) feed the lists and
 * property boxes; edits go into the copies, and the lists are rebuilt from them. The order of the
 * shown list is turned back into positions by readListOrder, which has to run before the layout is
 * handed to the preview, the formula editor or the estimate. While m_filling is set the handlers
 * ignore changes made by the code itself. After OK the command copies the layout to the stored one
 * of the current view and refreshes the grid.
 */
#include "column_setup_dialog.h"

#include "column_layout_preview.h"
#include "poste.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/column_layout_copy.h"
#include "common/estimatefile/column_layout_file.h"
#include "estimating/minutecolumns/column_plan.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/font_families.h"
#include "platform/sys/system_colours.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>

namespace kz {

namespace {

constexpr int kFieldRole = Qt::UserRole;       // a column row: its field
constexpr int kSlotRole = Qt::UserRole + 1;    // a kind group row: its slot
constexpr int kKindRole = Qt::UserRole + 2;    // a kind list row: its kind number
// A twip is 1/1440 inch, so one millimetre is about 56.69 twips. Widths are stored in twips and
// shown in whole millimetres.
constexpr double kTwipsPerMillimetre = 1440.0 / 25.4;
constexpr int kShownLimit = 255;

// Fields never offered as columns.
bool neverOffered(int field)
{
    // This filters the available list only. Such a field still appears among the shown columns if
    // its position is above 0, since fillShown does not ask here.
    return field == 0 || field == 25 || field == 29 || field == 32 || field == 33 || field == 35 || field == 95;
}

QString caption(const MinuteColumnLayout &columns, int field)
{
    // Only the free fields and field 21 can carry a title of their own. A blank one falls back to
    // the catalogue's caption, so a row in the lists is not left without text by an empty title.
    if (field >= kFirstUserField || field == 21)
        return columns[size_t(field)].ShownFieldName.trimmed().isEmpty()
                   ? MinuteFieldCatalogue[size_t(field)].Caption
                   : columns[size_t(field)].ShownFieldName;
    return MinuteFieldCatalogue[size_t(field)].Caption;
}

QString kindName(EstimateContext &estimate, int slotKind)
{
    // Hours kinds are stored in slots with 100 added, so 107 reads HoursRateName[7], and the part
    // of the name up to "]" is dropped. Supply kinds index their names directly. The index is
    // capped at 99.
    const EstimateRates &rates = estimateRates(estimate);
    if (slotKind > 100) {
        QString name = rates.HoursRateName[size_t(std::min(99, slotKind - 100))];
        const int bracket = name.indexOf(QLatin1Char(']'));
        return bracket >= 0 ? name.mid(bracket + 1).trimmed() : name.trimmed();
    }
    return rates.SupplyKindName[size_t(std::min(99, slotKind))].trimmed();
}

QString twoDigits(int n)
{
    // Pads with a leading zero: 7 gives "07", 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The list sheets of the environment workbook a pick list takes its entries from.
constexpr int kFirstListSheet = 20, kLastListSheet = 37;
// The fields a pick list's sheet may sum, by entry of the summed-field
// choices (entry 0: none; 1 to 4 the totals; 5 to 64 the free numeric fields).
constexpr int kSummableTotals[] = {10, 15, 17, 28};

int summedFieldOfEntry(int entry)
{
    // Entry 3 gives field 17, entry 5 the first free field and entry 64 the sixtieth. Anything
    // else gives -1, which must not be passed to caption(), as it would index the columns with it.
    if (entry >= 1 && entry <= 4)
        return kSummableTotals[entry - 1];
    return entry >= 5 && entry <= 64 ? kFirstUserField + entry - 5 : -1;
}

QString swatchStyle(qint32 stored)
{
    // Takes the stored byte order, red lowest: 0x00FF8000 becomes rgb(0, 128, 255).
    const quint32 c = quint32(stored);
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

} // namespace

// Copies the window's layout into the work members, builds the widgets, connects them and fills
// the lists last. The summed-field choices already use the copied titles, so the copying has to
// come first.
MinutesAttrib::MinutesAttrib(EstimateContext &estimate, bool nomenclature, QWidget *parent)
    : QDialog(parent), m_estimate(estimate), m_nomenclature(nomenclature)
{
    setObjectName(QStringLiteral("MinutesAttrib"));
    setWindowTitle(msg(nomenclature ? 2024 : 2023));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The work arrays: copies of the window's layout.
    const ColumnLayouts &layouts = columnLayouts(estimate);
    // From here on the dialog changes only its copies; the estimate's layout is written in
    // accept() and nowhere else in this class.
    m_columns = layouts.MinuteColumns;
    for (MinuteColumnDescriptor &d : m_columns)
        if (d.ListBox == -1)
            d.ColumnFormula.clear();
    m_slots = layouts.SummarySlots;
    MinuteExtendColorWork = layouts.GridFontColour[0];
    MinuteFontNameWork = layouts.GridFontName[0];
    MinuteFontSizeWork = layouts.GridFontSize[0];
    // A built-in field without width counts as not shown, so its position is cleared and it turns
    // up in the available list. Free fields are left out: they may stand in the grid at width 0
    // and are then listed in grey.
    for (int field = 0; field <= 35; ++field)
        if (m_columns[size_t(field)].Width == 0)
            m_columns[size_t(field)].PositionOfField = 0;
    m_columns[35].ShownFieldName = msg(1657);
    // The nomenclature has no kind groups, so the slots are emptied for the lists. accept() leaves
    // the estimate's slots alone in that case, so this does not erase them.
    if (nomenclature)
        m_slots = {};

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
    m_shown->setDragDropMode(QAbstractItemView::InternalMove);
    // The filter sees the keys before the list does, which lets Ctrl+Up and Ctrl+Down move the row
    // instead of the selection.
    m_shown->installEventFilter(this);
    shownLayout->addWidget(m_shown);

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

    // The column's properties.
    auto *properties = new QGroupBox(msg(5504));
    auto *form = new QGridLayout(properties);
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setMaxLength(35);
    m_width = new QLineEdit;
    m_width->setObjectName(QStringLiteral("width"));
    // Three characters hold the widest entry, 999, and also the "N/A" that showSelected writes for
    // a kind group. The validator bears on typing, not on text set by the code.
    m_width->setMaxLength(3);
    m_width->setValidator(new QIntValidator(0, 999, m_width));
    m_alignment = new QComboBox;
    m_alignment->setObjectName(QStringLiteral("alignment"));
    // The order matters: entry 0, 1 or 2 is stored as HAlign 2, 3 or 4.
    m_alignment->addItems({msg(784), msg(1375), msg(773)});
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("format"));
    // The same list is used to turn the chosen entry back into a format, so the entries must stay
    // in the order minuteNumberFormats() gives.
    m_format->addItems(minuteNumberFormats());
    m_lock = new QCheckBox(msg(7249));
    m_lock->setObjectName(QStringLiteral("lock"));
    m_formula = new QLineEdit;
    m_formula->setObjectName(QStringLiteral("formula"));
    m_editFormula = new QPushButton(QStringLiteral("..."));
    m_editFormula->setObjectName(QStringLiteral("editFormula"));
    m_editFormula->setToolTip(msg(2290));
    m_colour = new QPushButton;
    m_colour->setObjectName(QStringLiteral("colour"));
    m_colour->setFixedWidth(60);
    m_pickList = new QCheckBox(msg(7238));
    m_pickList->setObjectName(QStringLiteral("pickList"));
    m_listSheet = new QComboBox;
    m_listSheet->setObjectName(QStringLiteral("listSheet"));
    {
        // Every sheet from 20 to 37 gets an entry, even when the workbook has fewer sheets; its
        // number then stands in for the name. That keeps the entry equal to the sheet number less
        // 20, which setListChoices and showPickList count on.
        const sheet::Workbook &environment = estimate.workbook(1);
        for (int sheet = kFirstListSheet; sheet <= kLastListSheet; ++sheet)
            m_listSheet->addItem(sheet <= environment.sheetCount() ? environment.sheetName(sheet)
                                                                  : QString::number(sheet));
    }
    m_summedOne = new QComboBox;
    m_summedOne->setObjectName(QStringLiteral("summedOne"));
    m_summedTwo = new QComboBox;
    m_summedTwo->setObjectName(QStringLiteral("summedTwo"));
    // The entry number itself is what the column stores, 0 meaning no summed field, so both boxes
    // need all 65 entries in this order.
    for (QComboBox *summed : {m_summedOne, m_summedTwo}) {
        summed->addItem(msg(5881));
        for (int entry = 1; entry <= 64; ++entry)
            summed->addItem(caption(m_columns, summedFieldOfEntry(entry)));
    }
    m_listSheetLabel = new QLabel(msg(7239));
    m_summedLabel = new QLabel(msg(7242));
    m_notice = new QLabel(msg(7240));
    m_notice->setWordWrap(true);
    form->addWidget(new QLabel(msg(4980)), 0, 0);
    form->addWidget(m_title, 0, 1);
    form->addWidget(new QLabel(msg(4003) + QStringLiteral(" (") + msg(2358) + QLatin1Char(')')), 1, 0);
    form->addWidget(m_width, 1, 1);
    form->addWidget(new QLabel(msg(963)), 2, 0);
    form->addWidget(m_alignment, 2, 1);
    form->addWidget(new QLabel(msg(2942)), 3, 0);
    form->addWidget(m_format, 3, 1);
    form->addWidget(new QLabel(msg(1822)), 4, 0);
    form->addWidget(m_colour, 4, 1);
    form->addWidget(m_lock, 5, 1);
    form->addWidget(new QLabel(msg(2943)), 6, 0);
    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_formula);
    formulaRow->addWidget(m_editFormula);
    form->addLayout(formulaRow, 6, 1);
    form->addWidget(m_pickList, 7, 1);
    form->addWidget(m_listSheetLabel, 8, 0);
    form->addWidget(m_listSheet, 8, 1);
    form->addWidget(m_summedLabel, 9, 0);
    auto *summedRow = new QHBoxLayout;
    summedRow->addWidget(m_summedOne);
    summedRow->addWidget(m_summedTwo);
    form->addLayout(summedRow, 9, 1);
    form->addWidget(m_notice, 10, 0, 1, 2);
    layout->addWidget(properties, 0, 3);

    // The kind groups (minute view only).
    auto *kinds = new QWidget;
    auto *kindsLayout = new QGridLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    m_supplyKinds = new QListWidget;
    m_supplyKinds->setObjectName(QStringLiteral("supplyKinds"));
    m_labourKinds = new QListWidget;
    m_labourKinds->setObjectName(QStringLiteral("labourKinds"));
    m_addSupply = new QPushButton(msg(883));
    m_addSupply->setObjectName(QStringLiteral("addSupplyGroup"));
    m_addLabour = new QPushButton(msg(883));
    m_addLabour->setObjectName(QStringLiteral("addLabourGroup"));
    m_removeKind = new QPushButton(msg(798));
    m_removeKind->setObjectName(QStringLiteral("removeGroup"));
    kindsLayout->addWidget(new QLabel(msg(6473)), 0, 0);
    kindsLayout->addWidget(new QLabel(msg(6482)), 0, 1);
    kindsLayout->addWidget(m_supplyKinds, 1, 0);
    kindsLayout->addWidget(m_labourKinds, 1, 1);
    kindsLayout->addWidget(m_addSupply, 2, 0);
    kindsLayout->addWidget(m_addLabour, 2, 1);
    kindsLayout->addWidget(m_removeKind, 2, 2);
    layout->addWidget(kinds, 1, 0, 1, 3);
    // The widgets are created in both views and merely hidden in the nomenclature, so the fill
    // methods can use them without asking for the view.
    kinds->setVisible(!nomenclature);

    // The grid's font.
    auto *gridBox = new QGroupBox(msg(1137));
    auto *gridLayout = new QHBoxLayout(gridBox);
    m_fontName = new QComboBox;
    m_fontName->setObjectName(QStringLiteral("fontName"));
    m_fontName->addItems(sheet::fontFamilies());
    m_fontName->setCurrentText(MinuteFontNameWork.isEmpty() ? QStringLiteral("Arial") : MinuteFontNameWork);
    m_fontSize = new QComboBox;
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    for (int size : {6, 8, 10, 12, 14, 16, 18})
        m_fontSize->addItem(QString::number(size));
    m_fontSize->setCurrentText(QString::number(MinuteFontSizeWork > 0 ? MinuteFontSizeWork : 8));
    gridLayout->addWidget(new QLabel(msg(4984)));
    gridLayout->addWidget(m_fontName);
    gridLayout->addWidget(new QLabel(msg(6228)));
    gridLayout->addWidget(m_fontSize);
    layout->addWidget(gridBox, 1, 3);

    auto *buttons = new QHBoxLayout;
    auto *previewButton = new QPushButton(msg(998));
    previewButton->setObjectName(QStringLiteral("preview"));
    auto *ok = new QPushButton(msg(460));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(802));
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(previewButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 4);

    connect(m_add, &QPushButton::clicked, this, &MinutesAttrib::addField);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &MinutesAttrib::addField);
    connect(m_remove, &QPushButton::clicked, this, &MinutesAttrib::removeField);
    connect(defaults, &QPushButton::clicked, this, &MinutesAttrib::setDefaults);
    connect(previewButton, &QPushButton::clicked, this, &MinutesAttrib::preview);
    connect(ok, &QPushButton::clicked, this, &MinutesAttrib::accept);
    connect(cancel, &QPushButton::clicked, this, &MinutesAttrib::reject);
    connect(m_addSupply, &QPushButton::clicked, this, [this] { addKindGroup(false); });
    connect(m_addLabour, &QPushButton::clicked, this, [this] { addKindGroup(true); });
    connect(m_removeKind, &QPushButton::clicked, this, &MinutesAttrib::removeKindGroup);
    connect(m_shown, &QListWidget::currentRowChanged, this, &MinutesAttrib::showSelected);
    // Only a drag emits rowsMoved. moveSelected takes the item out and inserts it again, which
    // does not, and so it reads the order itself.
    connect(m_shown->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        // A drop: the order the user gave becomes the layout's.
        const QListWidgetItem *item = m_shown->currentItem();
        // The text is copied because fillShown deletes the items; it serves to find the moved row
        // again.
        const QString text = item ? item->text() : QString();
        readListOrder();
        fillShown(text);
    });
    // The title is checked when editing ends, not at each key, so a half-typed title that happens
    // to equal another column's raises no message.
    connect(m_title, &QLineEdit::editingFinished, this, &MinutesAttrib::setTitle);
    // textEdited reports typing only. Selecting a row also sets this text, rounded to millimetres,
    // and that must not write the rounded width back into the column.
    connect(m_width, &QLineEdit::textEdited, this, &MinutesAttrib::setWidth);
    connect(m_formula, &QLineEdit::editingFinished, this, &MinutesAttrib::setFormula);
    connect(m_editFormula, &QPushButton::clicked, this, &MinutesAttrib::editFormula);
    connect(m_colour, &QPushButton::clicked, this, &MinutesAttrib::setColour);
    connect(m_pickList, &QCheckBox::clicked, this, &MinutesAttrib::setPickList);
    for (QComboBox *choice : {m_listSheet, m_summedOne, m_summedTwo})
        connect(choice, &QComboBox::activated, this, &MinutesAttrib::setListChoices);
    connect(m_alignment, &QComboBox::activated, this, [this](int entry) {
        const int field = selectedField();
        if (!m_filling && field >= 0)
            m_columns[size_t(field)].HAlign = qint16(entry + 2);
    });
    connect(m_format, &QComboBox::activated, this, [this](int entry) {
        const int field = selectedField();
        if (!m_filling && field >= 0)
            m_columns[size_t(field)].NumberFormat = minuteNumberFormats().at(entry);
    });
    connect(m_lock, &QCheckBox::clicked, this, [this](bool checked) {
        const int field = selectedField();
        if (m_filling || field < 0)
            return;
        // AllowEntry is 0 for a field that is not editable, 1 for an editable one and 2 for an
        // editable one the user locked. Ticking the box on a field that is not editable therefore
        // still stores 0.
        const qint16 byDefault = MinuteFieldCatalogue[size_t(field)].Editable ? 1 : 0;
        m_columns[size_t(field)].AllowEntry = checked && byDefault ? 2 : byDefault;
    });
    refill();
    resize(1100, 620);
}

// Rebuilds the three lists from the work members, for use after these were replaced as a whole.
// fillShown comes last, as it selects a row and loads the properties of that column.
void MinutesAttrib::refill()
{
    fillAvailable();
    fillKinds();
    fillShown();
}

// Lists what can still be added. PositionOfField alone decides the side a field is on: above 0 it
// is in the shown list, otherwise here. The catalogue's caption is used, so a free field appears
// under its standard name and not under the user's title.
void MinutesAttrib::fillAvailable()
{
    m_available->clear();
    for (int field = 0; field < kMinuteColumnCount; ++field) {
        if (neverOffered(field) || m_columns[size_t(field)].PositionOfField > 0)
            continue;
        auto *item = new QListWidgetItem(MinuteFieldCatalogue[size_t(field)].Caption, m_available);
        item->setData(kFieldRole, field);
    }
    m_add->setEnabled(m_available->count() > 0);
}

// Lists the kinds that have a name, 1 to 99 of each sort, and marks those that already occupy a
// slot. The row keeps the plain kind number; for hours, 100 is added only when comparing with a
// slot.
void MinutesAttrib::fillKinds()
{
    const EstimateRates &rates = estimateRates(m_estimate);
    for (const bool hours : {false, true}) {
        QListWidget *list = hours ? m_labourKinds : m_supplyKinds;
        list->clear();
        for (int kind = 1; kind <= 99; ++kind) {
            const QString name = hours ? rates.HoursRateName[size_t(kind)] : rates.SupplyKindName[size_t(kind)];
            if (name.trimmed().isEmpty())
                continue;
            bool shown = false;
            for (const SummarySlot &slot : m_slots)
                shown = shown || slot.kind == (hours ? kind + 100 : kind);
            auto *item = new QListWidgetItem(twoDigits(kind) + QStringLiteral(" - ") + name.trimmed()
                                                 + (shown ? QStringLiteral("  [") + msg(1634) + QLatin1Char(']')
                                                          : QString()),
                                             list);
            item->setData(kKindRole, kind);
        }
    }
}

// Rebuilds the shown list from the columns and slots and selects the row whose title matches
// `reselect`, or the first row. On the way it closes up the positions in m_columns, so this is
// more than a display step.
void MinutesAttrib::fillShown(const QString &reselect)
{
    const bool wasFilling = m_filling;
    m_filling = true;
    m_shown->clear();
    // The order the grid will show: positions closed up, groups placed.
    ColumnLayouts work;
    work.MinuteColumns = m_columns;
    work.SummarySlots = m_slots;
    std::vector<int> shownFields;
    for (int field = 0; field < kMinuteColumnCount; ++field)
        if (m_columns[size_t(field)].PositionOfField > 0)
            shownFields.push_back(field);
    // The sort is stable, so fields sharing a position keep their field order. Positions 2, 5 and
    // 9 become 1, 2 and 3.
    std::stable_sort(shownFields.begin(), shownFields.end(), [this](int a, int b) {
        return m_columns[size_t(a)].PositionOfField < m_columns[size_t(b)].PositionOfField;
    });
    for (size_t i = 0; i < shownFields.size(); ++i)
        work.MinuteColumns[size_t(shownFields[i])].PositionOfField = qint16(i + 1);
    // The columns are taken before the placing and the slots after it: m_columns gets the
    // closed-up positions only, while m_slots gets whatever the placing settled for the groups.
    m_columns = work.MinuteColumns;
    const std::vector<PlacedElement> order = PlaceLayoutElements(work);
    m_slots = work.SummarySlots;
    // Letters start at D, the fourth column, as in the grid. Each field uses one letter, even at
    // width 0, an hours group three and a supply group four: an hours group after two fields shows
    // F,G,H.
    int column = 4;
    for (const PlacedElement &element : order) {
        auto *item = new QListWidgetItem(m_shown);
        QFont bold = item->font();
        bold.setBold(true);
        if (element.field >= 0) {
            const int field = element.field;
            const int width = m_columns[size_t(field)].Width;
            item->setText(caption(m_columns, field) + QStringLiteral("   (") + sheet::columnName(column++)
                          + QLatin1Char(')'));
            item->setData(kFieldRole, field);
            item->setFont(bold);
            // Red marks the two columns removeField refuses to take out. Grey is set afterwards
            // and so wins when such a column has no width.
            if (field == 2 || field == 4)
                item->setForeground(Qt::red);
            if (width == 0)
                item->setForeground(Qt::gray);
        } else {
            const int kind = m_slots[size_t(element.slot)].kind;
            const bool hours = kind > 100;
            QStringList letters;
            for (int sub = 0; sub < (hours ? 3 : 4); ++sub)
                letters << sheet::columnName(column++);
            item->setText(msg(hours ? 682 : 661) + QLatin1Char(' ') + twoDigits(hours ? kind - 100 : kind)
                          + QStringLiteral("] ") + kindName(m_estimate, kind) + QStringLiteral("   (")
                          + letters.join(QLatin1Char(',')) + QLatin1Char(')'));
            item->setData(kSlotRole, element.slot);
            item->setForeground(Qt::blue);
        }
    }
    // Only the title before "   (" is compared, because the column letters behind it change when a
    // row moves. If several rows have the same title the last one is selected.
    int row = 0;
    for (int i = 0; i < m_shown->count(); ++i)
        if (!reselect.isEmpty() && m_shown->item(i)->text().section(QStringLiteral("   ("), 0, 0)
                                       == reselect.section(QStringLiteral("   ("), 0, 0))
            row = i;
    // The flag is put back before the row is selected, so that the selection loads the properties.
    // showSelected is also called directly, since no signal comes when the current row number
    // stays the same; an outer fill still holds both back.
    m_filling = wasFilling;
    m_shown->setCurrentRow(m_shown->count() ? row : -1);
    showSelected();
}

// Turns the order of the rows, which the user may have changed, into positions and group
// locations, and takes the font from its boxes. It must run before m_columns, m_slots or the font
// members are handed on.
void MinutesAttrib::readListOrder()
{
    // Clearing all positions first leaves the fields that are not in the list at 0, which is what
    // makes them available again.
    for (MinuteColumnDescriptor &d : m_columns)
        d.PositionOfField = 0;
    int previous = 0;
    bool first = true;
    for (int row = 0; row < m_shown->count(); ++row) {
        const QListWidgetItem *item = m_shown->item(row);
        const QVariant field = item->data(kFieldRole);
        if (field.isValid()) {
            // Groups use up a row number too. With column, group, column the columns get 1 and 3
            // and the group 1 + 2 = 3; fillShown later closes the gap between the columns.
            m_columns[size_t(field.toInt())].PositionOfField = qint16(row + 1);
            previous = row + 1;
        } else {
            // A group after the column of position p stands at p + 2; before
            // every column, at 2.
            SummarySlot &slot = m_slots[size_t(item->data(kSlotRole).toInt())];
            slot.location = qint16(first ? 2 : previous + 2);
        }
        first = false;
    }
    MinuteFontNameWork = m_fontName->currentText();
    MinuteFontSizeWork = qint16(m_fontSize->currentText().toInt());
}

// Gives -1 when nothing or a kind group is selected. A row carries either a field or a slot, so at
// most one of selectedField and selectedSlot is 0 or more.
int MinutesAttrib::selectedField() const
{
    const QListWidgetItem *item = m_shown->currentItem();
    return item && item->data(kFieldRole).isValid() ? item->data(kFieldRole).toInt() : -1;
}

int MinutesAttrib::selectedSlot() const
{
    const QListWidgetItem *item = m_shown->currentItem();
    return item && item->data(kSlotRole).isValid() ? item->data(kSlotRole).toInt() : -1;
}

// Loads the selected row into the property boxes and enables those that apply to it. The flag is
// set for the duration, so the handlers that test it do not store the values being shown as if the
// user had entered them.
void MinutesAttrib::showSelected()
{
    if (m_filling)
        return;
    const QScopedValueRollback<bool> filling(m_filling, true);
    const int field = selectedField();
    const bool column = field >= 0;
    for (QWidget *w : std::initializer_list<QWidget *>{m_title, m_width, m_alignment, m_format, m_lock, m_formula,
                                                       m_editFormula, m_colour})
        w->setEnabled(column);
    showPickList(field);
    m_colour->setStyleSheet(column ? swatchStyle(m_columns[size_t(field)].BackColor) : QString());
    // Fields 2 and 4 have to stay in the grid; removeField holds to the same rule for the Delete
    // key.
    m_remove->setEnabled(column && field != 2 && field != 4);
    m_removeKind->setEnabled(selectedSlot() >= 0);
    if (!column) {
        m_title->setText(QStringLiteral("N/A"));
        m_width->setText(QStringLiteral("N/A"));
        m_formula->setText(QStringLiteral("N/A"));
        return;
    }
    const MinuteColumnDescriptor &d = m_columns[size_t(field)];
    const bool user = field >= kFirstUserField;
    m_title->setText(caption(m_columns, field));
    m_title->setEnabled(user || field == 21);
    // Shown to the nearest millimetre: 1000 twips read as 18. The stored 1000 stays until the user
    // types a width.
    m_width->setText(QString::number(std::lround(d.Width / kTwipsPerMillimetre)));
    // A stored alignment outside 2 to 4, or a format not in the list, is shown as the first entry
    // without changing the column.
    m_alignment->setCurrentIndex(d.HAlign >= 2 && d.HAlign <= 4 ? d.HAlign - 2 : 0);
    m_alignment->setEnabled(field != 6 && field != 7 && field != 13);
    const qsizetype format = minuteNumberFormats().indexOf(d.NumberFormat);
    m_format->setCurrentIndex(format < 0 ? 0 : int(format));
    m_format->setEnabled(MinuteFieldCatalogue[size_t(field)].TakesNumberFormat);
    const bool typed = MinuteFieldCatalogue[size_t(field)].Editable;
    m_lock->setChecked(!typed || d.AllowEntry == 2);
    // The lock can be switched only on an editable field, and not on a free column with a formula,
    // whose value is computed.
    m_lock->setEnabled(typed && !(user && !d.ColumnFormula.trimmed().isEmpty()));
    // Only a free column that is not a pick list has a formula. For the rest "N/A" is shown, and
    // setFormula turns those columns away, so this text does not end up stored as a formula.
    if (user && d.ListBox != -1) {
        m_formula->setText(d.ColumnFormula);
        m_formula->setEnabled(true);
    } else {
        m_formula->setText(QStringLiteral("N/A"));
        m_formula->setEnabled(false);
    }
    m_editFormula->setEnabled(m_formula->isEnabled());
}

// Shows or hides the pick list's boxes and, the other way round, the format, alignment and formula
// boxes that a pick list does not use. It is called for every selection, also with -1; built-in
// fields and groups have no descriptor here and get all list boxes hidden.
void MinutesAttrib::showPickList(int field)
{
    const bool user = field >= kFirstUserField;
    const MinuteColumnDescriptor *d = user ? &m_columns[size_t(field)] : nullptr;
    const bool listed = d && d->ListBox == -1;
    // In the nomenclature a column the minute shows keeps the minute's list.
    const bool minuteShows =
        user && m_nomenclature && columnLayouts(m_estimate).StoredMinuteColumns[size_t(field)].PositionOfField > 0;
    m_pickList->setVisible(user);
    m_pickList->setEnabled(user && !minuteShows);
    m_pickList->setChecked(listed);
    m_listSheet->setVisible(listed);
    m_listSheetLabel->setVisible(listed);
    m_listSheet->setEnabled(listed && !minuteShows);
    m_summedLabel->setVisible(listed && !m_nomenclature);
    m_summedOne->setVisible(listed && !m_nomenclature);
    m_summedTwo->setVisible(listed && !m_nomenclature);
    m_notice->setVisible(minuteShows);
    m_format->setVisible(!listed);
    m_alignment->setVisible(!listed);
    m_formula->setVisible(!listed && !minuteShows);
    m_editFormula->setVisible(!listed && !minuteShows);
    if (!d)
        return;
    // Sheet 22 selects entry 2. A number outside 20 to 37, such as the 0 of a column without a
    // list, selects the last entry.
    m_listSheet->setCurrentIndex(d->SummarySheet >= kFirstListSheet && d->SummarySheet <= kLastListSheet
                                     ? d->SummarySheet - kFirstListSheet
                                     : kLastListSheet - kFirstListSheet);
    m_summedOne->setCurrentIndex(d->SummaryDataOne >= 0 && d->SummaryDataOne <= 64 ? d->SummaryDataOne : 0);
    m_summedTwo->setCurrentIndex(d->SummaryDataTwo >= 0 && d->SummaryDataTwo <= 64 ? d->SummaryDataTwo : 0);
    if (minuteShows && listed)
        m_title->setEnabled(false);
}

// Turns a free column into a pick list or back. ListBox -1 is the mark the rest of the dialog
// tests. Switching on resets format, alignment and formula, which a list does not use, and
// proposes the last list sheet; switching off does not bring the old formula back.
void MinutesAttrib::setPickList(bool checked)
{
    const int field = selectedField();
    if (m_filling)
        return;
    if (field < kFirstUserField) {
        QApplication::beep();
        return;
    }
    MinuteColumnDescriptor &d = m_columns[size_t(field)];
    if (checked) {
        d.NumberFormat = minuteNumberFormats().front();
        d.HAlign = 2;
        d.ListBox = -1;
        d.ColumnFormula.clear();
        d.SummarySheet = kLastListSheet;
    } else {
        d.ListBox = 0;
        d.SummarySheet = 0;
    }
    // Reloading the row is needed because the change swaps which property boxes are visible.
    showSelected();
    m_shown->setFocus();
}

// Stores all three choices whichever box was changed. This works because showPickList has filled
// every box for the selected column, including the summed-field boxes it hides in the
// nomenclature.
void MinutesAttrib::setListChoices()
{
    const int field = selectedField();
    if (m_filling)
        return;
    if (field < kFirstUserField) {
        QApplication::beep();
        return;
    }
    MinuteColumnDescriptor &d = m_columns[size_t(field)];
    d.SummarySheet = qint16(m_listSheet->currentIndex() + kFirstListSheet);
    d.SummaryDataOne = qint16(m_summedOne->currentIndex());
    d.SummaryDataTwo = qint16(m_summedTwo->currentIndex());
    m_shown->setFocus();
}

void MinutesAttrib::setColour()
{
    const int field = selectedField();
    if (field < 0)
        return;
    MinuteColumnDescriptor &d = m_columns[size_t(field)];
    // Stored colours are 0x00BBGGRR, the prompt's 0xRRGGBB: the same swap both ways.
    auto swapped = [](quint32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // The prompt starts at the current colour: a stored 0x00FF8000 is handed over as 0x0080FF. A
    // cancelled prompt returns nothing and the column keeps its fill.
    const std::optional<quint32> chosen = prompts().chooseColour(swapped(quint32(d.BackColor)));
    // Black is no fill a line can be read on: it changes nothing.
    if (chosen && *chosen != 0) {
        d.BackColor = qint32(swapped(*chosen));
        m_colour->setStyleSheet(swatchStyle(d.BackColor));
    }
    m_shown->setFocus();
}

// Opens the grid editor for a free column's formula. The current list order is read first, since
// the formula is typed under the column letters that this order produces.
void MinutesAttrib::editFormula()
{
    const int field = selectedField();
    if (field < kFirstUserField || m_columns[size_t(field)].ListBox == -1) {
        QApplication::beep();
        return;
    }
    readListOrder();
    ColumnLayoutFile layout;
    layout.columns = m_columns;
    layout.kindSlots = m_slots;
    layout.extensionColour = MinuteExtendColorWork;
    layout.fontName = MinuteFontNameWork;
    layout.fontSize = MinuteFontSizeWork;
    const std::optional<QString> formula =
        EditColumnFormula(m_estimate, layout, field - kFirstUserField + 1, m_columns[size_t(field)].ColumnFormula, this);
    // No answer means cancelled, while an empty one clears the formula. The result goes through
    // the text box and setFormula, so the length limit and the lock apply just as for typed text.
    if (formula) {
        m_formula->setText(*formula);
        setFormula();
    }
    m_shown->setFocus();
}

// Puts the chosen field behind the shown columns with the catalogue's alignment, format and width
// and its default colour. In the nomenclature the title, pick list and lock are left as they are,
// because they are not this view's to reset.
void MinutesAttrib::addField()
{
    const QListWidgetItem *item = m_available->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    const int field = item->data(kFieldRole).toInt();
    const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(field)];
    MinuteColumnDescriptor &d = m_columns[size_t(field)];
    // The row count includes kind groups, so this is above every closed-up position. With five
    // columns and one group the field gets 7, and fillShown makes it 6.
    d.PositionOfField = qint16(m_shown->count() + 1);
    d.BackColor = defaultMinuteColumnColour(field);
    d.ColumnFormula.clear();
    d.HAlign = qint16(entry.HAlign);
    d.NumberFormat = entry.NumberFormat;
    d.Width = qint16(entry.Width);
    if (!m_nomenclature) {
        // A free field is named after its number, so field 40 becomes "X05".
        d.ShownFieldName = field >= kFirstUserField ? QStringLiteral("X%1").arg(twoDigits(field - 35))
                                                    : entry.Caption;
        d.ListBox = 0;
        d.SummarySheet = d.SummaryDataOne = d.SummaryDataTwo = 0;
        d.AllowEntry = qint16(entry.AllowEntry);
    }
    fillAvailable();
    fillShown(caption(m_columns, field));
    m_shown->setFocus();
}

// Clears only the position; the other settings stay in m_columns until the field is added again
// and addField overwrites them. The field is then selected in the available list, so that it can
// be put back at once.
void MinutesAttrib::removeField()
{
    const int field = selectedField();
    if (field < 0 || field == 2 || field == 4) {
        QApplication::beep();
        return;
    }
    m_columns[size_t(field)].PositionOfField = 0;
    fillAvailable();
    fillShown();
    for (int i = 0; i < m_available->count(); ++i)
        if (m_available->item(i)->data(kFieldRole).toInt() == field)
            m_available->setCurrentRow(i);
    m_available->setFocus();
}

// Shifts the selected row, column or group, by one place and beeps at either end. The new order is
// read into the work members before the list is rebuilt, or the rebuild would restore the old
// order.
void MinutesAttrib::moveSelected(int by)
{
    const int row = m_shown->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= m_shown->count()) {
        QApplication::beep();
        return;
    }
    const QString text = m_shown->item(row)->text();
    QListWidgetItem *item = m_shown->takeItem(row);
    m_shown->insertItem(target, item);
    readListOrder();
    fillShown(text);
}

bool MinutesAttrib::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Up and Ctrl+Down move the selected column or group.
    if (watched == m_shown && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveSelected(key->key() == Qt::Key_Up ? -1 : 1);
            // Returning true ends the key here; otherwise the list would also move its selection.
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            selectedSlot() >= 0 ? removeKindGroup() : removeField();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Puts a kind into the first free slot. A kind already shown only beeps, and with no slot left the
// user is told; nothing has been changed at that point in either case.
void MinutesAttrib::addKindGroup(bool hours)
{
    QListWidget *list = hours ? m_labourKinds : m_supplyKinds;
    const QListWidgetItem *item = list->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    const int kind = item->data(kKindRole).toInt();
    const int slotKind = hours ? kind + 100 : kind;
    for (const SummarySlot &slot : m_slots)
        if (slot.kind == slotKind) {
            QApplication::beep();
            return;
        }
    SummarySlot *free = nullptr;
    for (SummarySlot &slot : m_slots)
        if (!free && slot.kind == 0)
            free = &slot;
    if (!free) {
        showMessage(msg(3127), MessageIcon::Exclamation);
        return;
    }
    *free = SummarySlot{};
    free->kind = qint16(slotKind);
    // The high location is meant to bring the group behind the columns until readListOrder gives
    // it one from its row. The selection of the last row further down relies on that.
    free->location = 250;
    // These are the fields whose catalogue width and number format the sub-columns start with. An
    // hours group has only three, and the -1 gives its unused fourth sub-column width 0.
    const int fields[2][4] = {{5, 6, 8, 9}, {11, 12, 14, -1}};
    for (int sub = 0; sub < 4; ++sub) {
        SummarySlot::SubColumn &column = free->subColumns[size_t(sub)];
        const int field = fields[hours ? 1 : 0][sub];
        if (field < 0) {
            column = {0, 0, QStringLiteral("0")};
            continue;
        }
        const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(field)];
        column.colour = hours && sub == 1 ? defaultMinuteColumnColour(12) : 0xFFFFFF;
        column.width = qint16(entry.Width);
        column.numberFormat = entry.NumberFormat;
    }
    fillKinds();
    fillShown();
    m_shown->setCurrentRow(m_shown->count() - 1);
    m_shown->setFocus();
}

void MinutesAttrib::removeKindGroup()
{
    int slot = selectedSlot();
    if (slot < 0) {
        // The kind chosen in a kind list.
        for (QListWidget *list : {m_supplyKinds, m_labourKinds}) {
            const QListWidgetItem *item = list->currentItem();
            if (!item || !list->hasFocus())
                continue;
            const int kind = item->data(kKindRole).toInt() + (list == m_labourKinds ? 100 : 0);
            for (int s = 0; s < 10; ++s)
                if (m_slots[size_t(s)].kind == kind)
                    slot = s;
        }
    }
    if (slot < 0) {
        QApplication::beep();
        return;
    }
    // The kind is copied before the loop, which resets the very slot it came from. An emptied slot
    // can then be taken by addKindGroup, and fillKinds runs to drop the mark behind the kind's
    // name.
    const int kind = m_slots[size_t(slot)].kind;
    for (SummarySlot &entry : m_slots)
        if (entry.kind == kind)
            entry = SummarySlot{};
    fillKinds();
    fillShown();
}

// Stores the typed title for a free field or field 21, the only ones whose own title caption()
// shows. A blank, unchanged or already used title puts the current one back into the box.
void MinutesAttrib::setTitle()
{
    const int field = selectedField();
    if (m_filling || field < 0 || !(field >= kFirstUserField || field == 21))
        return;
    const QString answer = m_title->text().trimmed().left(35);
    MinuteColumnDescriptor &d = m_columns[size_t(field)];
    if (answer.isEmpty() || answer == caption(m_columns, field)) {
        m_title->setText(caption(m_columns, field));
        return;
    }
    // The title must differ from those of the shown columns, without regard to case. Fields not in
    // the grid are not compared, so a title may match that of a column left out.
    for (int other = 0; other < kMinuteColumnCount; ++other) {
        if (other == field || m_columns[size_t(other)].PositionOfField <= 0)
            continue;
        if (caption(m_columns, other).trimmed().toUpper() != answer.toUpper())
            continue;
        QString text = msg(4299) + QLatin1Char(' ') + answer + QLatin1Char(' ');
        text += field >= kFirstUserField && other >= kFirstUserField
                    ? msg(2574) + twoDigits(other - 35) + QStringLiteral(" !")
                    : msg(2575);
        showMessage(text, MessageIcon::Exclamation, msg(5004));
        m_title->setText(caption(m_columns, field));
        return;
    }
    d.ShownFieldName = answer;
    // The row's text is replaced in place, keeping its letters: "Old   (F)" becomes "New   (F)".
    // The order is unchanged, so the list need not be rebuilt.
    const QScopedValueRollback<bool> filling(m_filling, true);
    if (QListWidgetItem *item = m_shown->currentItem())
        item->setText(answer + QStringLiteral("   (") + item->text().section(QStringLiteral("   ("), 1));
}

void MinutesAttrib::setWidth()
{
    const int field = selectedField();
    if (m_filling || field < 0)
        return;
    // 20 mm give 1134 twips. A built-in field gets at least 250 twips, about 4.4 mm, also when the
    // box is emptied, as width 0 would mean not shown; a free column may be set to 0.
    const double twips = std::round(m_width->text().toInt() * kTwipsPerMillimetre);
    m_columns[size_t(field)].Width = qint16(field >= kFirstUserField ? twips : std::max(250.0, twips));
}

// Stores the formula of a free column, cut to 80 characters after a message. Other fields and pick
// lists are turned away, so the "N/A" in their box is not taken for a formula.
void MinutesAttrib::setFormula()
{
    const int field = selectedField();
    if (m_filling || field < kFirstUserField || m_columns[size_t(field)].ListBox == -1)
        return;
    QString formula = m_formula->text().trimmed();
    if (formula.size() > 80) {
        showMessage(msg(3886), MessageIcon::Exclamation, msg(2949));
        formula = formula.left(80);
        m_formula->setText(formula);
    }
    m_columns[size_t(field)].ColumnFormula = formula;
    // A column with a formula is computed: never typed into.
    m_lock->setChecked(!formula.isEmpty() || m_columns[size_t(field)].AllowEntry == 2);
    m_lock->setEnabled(formula.isEmpty());
}

// After a yes, resets every column to the catalogue, empties the slots and sets the default font.
// The lists are rebuilt after either answer; after a no they come from unchanged work members.
void MinutesAttrib::setDefaults()
{
    if (showMessage(msg(2647), MessageIcon::Question, QString(), MessageButtons::YesNo, 2) == MessageAnswer::Yes) {
        for (int field = 0; field < kMinuteColumnCount; ++field) {
            const MinuteFieldEntry &entry = MinuteFieldCatalogue[size_t(field)];
            MinuteColumnDescriptor &d = m_columns[size_t(field)];
            // Starting from an empty descriptor also drops the formula and the pick list settings,
            // which the lines below do not name.
            d = MinuteColumnDescriptor{};
            d.ShownFieldName = entry.Caption;
            d.PositionOfField = qint16(entry.DefaultPosition);
            d.HAlign = qint16(entry.HAlign);
            d.Width = qint16(entry.Width);
            d.NumberFormat = entry.NumberFormat;
            d.AllowEntry = qint16(entry.AllowEntry);
            d.BackColor = defaultMinuteColumnColour(field);
        }
        m_slots = {};
        MinuteExtendColorWork = qint32(sys::systemColour(15));
        // The font goes into the boxes only; readListOrder carries it into the work members before
        // they are next used.
        m_fontName->setCurrentText(QStringLiteral("Arial"));
        m_fontSize->setCurrentText(QStringLiteral("8"));
        fillKinds();
    }
    fillAvailable();
    fillShown();
    m_available->setFocus();
}

// Hands the current state to the preview as a layout file and takes the whole of it back if the
// preview says it was replaced.
void MinutesAttrib::preview()
{
    readListOrder();
    ColumnLayoutFile file;
    file.columns = m_columns;
    file.kindSlots = m_slots;
    file.extensionColour = MinuteExtendColorWork;
    file.fontName = MinuteFontNameWork;
    file.fontSize = MinuteFontSizeWork;
    if (ShowColumnLayoutPreview(m_estimate, file, m_nomenclature, this)) {
        m_columns = file.columns;
        m_slots = file.kindSlots;
        MinuteExtendColorWork = file.extensionColour;
        MinuteFontNameWork = file.fontName;
        MinuteFontSizeWork = file.fontSize;
        // The boxes have to follow the members, because the next readListOrder reads the font from
        // the boxes and would otherwise bring the old one back.
        m_fontName->setCurrentText(MinuteFontNameWork);
        m_fontSize->setCurrentText(QString::number(MinuteFontSizeWork));
        refill();
    }
    m_shown->setFocus();
}

// Writes the work members into the estimate's current layout. The list order and font are read
// first, so that a row just moved and a font just chosen are included. Copying on to the stored
// layout of the view is left to EditMinuteColumnLayout.
void MinutesAttrib::accept()
{
    m_estimate.SetNeedToSave();
    readListOrder();
    ColumnLayouts &layouts = columnLayouts(m_estimate);
    layouts.MinuteColumns = m_columns;
    // The nomenclature has no kind groups: the minute view's stay as they are.
    if (!m_nomenclature)
        layouts.SummarySlots = m_slots;
    layouts.GridFontColour[0] = MinuteExtendColorWork;
    layouts.GridFontName[0] = MinuteFontNameWork;
    layouts.GridFontSize[0] = MinuteFontSizeWork;
    QDialog::accept();
}

// Escape and closing the window also arrive here, so canceled() covers every way out except OK.
void MinutesAttrib::reject()
{
    m_canceled = true;
    QDialog::reject();
}

// Runs the set-up window for the view in use and brings the result into the stored layout and the
// grid. Cancelling returns from the whole function, so neither the copy afterwards nor the refresh
// takes place.
void EditMinuteColumnLayout(EstimateContext &estimate)
{
    const View view = estimate.view();
    const bool nomenclature = view == View::N;
    {
        // The guard lives only to the end of this block, so the other windows are released before
        // the grid is refreshed.
        const WindowsDisabledGuard disabled;
        // In the minute view the current layout is also copied to the stored one before editing,
        // and this stays even if the user then cancels.
        if (!nomenclature)
            CopyColumnLayout(columnLayouts(estimate), LayoutCopy::CurrentToMinute);
        MinutesAttrib dialog(estimate, nomenclature, QApplication::activeWindow());
        dialog.exec();
        if (dialog.canceled())
            return;
        CopyColumnLayout(columnLayouts(estimate), nomenclature ? LayoutCopy::CurrentToNom : LayoutCopy::CurrentToMinute);
        // The grid's columns are built again from the new layout.
        minuteGridState(estimate).ODBCIsBinded = 0;
        estimate.document().NeedANomRefresh = -1;
    }
    // The refresh is a hook that may not be set, hence the test. It comes after the copy and the
    // flags, which it has to find in place.
    if (estimate.hooks().refreshMinute)
        estimate.hooks().refreshMinute(true);
}

void registerColumnSetupCommands()
{
    commandRegistry().add(QStringLiteral("ID_PresMinutes"), "MN", [] {
        // The cast gives null when no estimate window of this type is active, and the command then
        // does nothing.
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        // This has to come before the set-up window opens, since the grid's columns are built anew
        // once the layout is confirmed.
        commitOnlyInMinuteViews();
        EditMinuteColumnLayout(window->estimate());
        // Focus returns to the estimate window after OK and after cancel alike.
        window->GiveFocusTOActiveControl();
    });
}

} // namespace kz
