/*
 * Lets the user choose, order and describe the columns of the grid, working on a copy of the
 * column set, m_work, until OK saves it. Moves between the lists, drops and new captions change
 * m_work and then call fillLists(), which rebuilds both lists from it; the property boxes write
 * straight to the selected entry through change(). Each list item carries its index in m_work, and
 * index 0 stands for no selection. While the program itself fills lists or boxes, m_loading is set
 * so that their signals are not taken for the user's edits.
 */
#include "column_chooser.h"

#include "frame_editor.h"

#include "management/core/column_layout.h"

#include "windows_colour.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {
constexpr int kCaption = 2024, kAvailable = 1642, kShown = 1641, kDesignation = 4441, kColumns = 1634,
              kProperties = 5504, kFormat = 2942, kAlignment = 963, kLeft = 784, kCentred = 1375, kRight = 773,
              kWrap = 7722, kHidden = 4604, kTitle = 4980, kTotal = 6207, kNoTotal = 5881, kSum = 6043,
              kComputed = 5861, kFormula = 7698, kVariable = 4987, kUnderKZ = 7884, kUnderMGT = 7885,
              kColour = 1822, kAdd = 123, kRemove = 596, kDefault = 408, kFrames = 998, kValid = 460, kLeave = 802,
              kCaptionPrompt = 2422, kDefaultQuestion = 2647;

// Turns a place counted from 1 into spreadsheet letters: 1 is A, 26 is Z, 27 is AA. There is no
// zero digit, hence the column - 1: for 28, 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A, so AB.
// Zero or less gives an empty text.
QString columnLetters(int column)
{
    QString letters;
    while (column > 0) {
        letters.prepend(QChar('A' + (column - 1) % 26));
        column = (column - 1) / 26;
    }
    return letters;
}


// The index in the column set is kept in the first cell's user data, since list positions change
// with each rebuild. A null item gives 0.
int entryOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}
} // namespace

// The shown columns: a drop moves the selected column to the place under the
// drop point (below the last item: the last place).
class ShownColumnsList : public QTreeWidget
{
public:
    ShownColumnsList(ColumnChooser &chooser, QWidget *parent) : QTreeWidget(parent), m_chooser(chooser)
    {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    void dropEvent(QDropEvent *event) override
    {
        // Qt's own move must not happen: after a finished move action the view removes the dragged
        // row itself, and that would hit the list just rebuilt by the chooser.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (event->source() != this)
            return;
        const QTreeWidgetItem *under = itemAt(event->position().toPoint());
        // Places count from 1: a drop on the first item gives 1, and one below five items gives 5.
        const int target = under ? indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(under)) + 1 : topLevelItemCount();
        m_chooser.dropSelectedOn(target);
    }

private:
    // The chooser is the parent and owns this list, so the reference holds as long as the list is
    // in use.
    ColumnChooser &m_chooser;
};

// The set is copied into m_work, so leaving the dialog without OK leaves the caller's columns as
// they were.
ColumnChooser::ColumnChooser(const ColumnSet &columns, db::Workspace &workspace, db::Database &database, QWidget *parent)
    : QDialog(parent), m_work(columns), m_workspace(workspace), m_database(database)
{
    setObjectName(QStringLiteral("GestColumns"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QHBoxLayout(this);

    // Both lists get the chooser as event filter, which follows their focus in eventFilter().
    auto list = [this](QTreeWidget *tree, const char *name, QStringList headings) {
        tree->setObjectName(QString::fromLatin1(name));
        tree->setRootIsDecorated(false);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setHeaderLabels(headings);
        tree->setMinimumWidth(260);
        tree->installEventFilter(this);
        return tree;
    };
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(msg(kAvailable), this));
    m_available = new QTreeWidget(this);
    list(m_available, "ListView1", {msg(kDesignation), QString()});
    // Dragging only reorders the shown columns; moving between the lists goes through the buttons.
    m_available->setDragEnabled(false);
    left->addWidget(m_available, 1);
    layout->addLayout(left, 1);

    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    auto button = [this](const char *name, int caption) {
        auto *b = new QPushButton(msg(caption), this);
        // The names given here and below are object names, not captions; the visible text comes
        // from msg().
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = button("AddToList", kAdd);
    m_remove = button("RemoveButton", kRemove);
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch(1);
    layout->addLayout(middle);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(msg(kShown), this));
    m_shown = new ShownColumnsList(*this, this);
    list(m_shown, "ListView2", {msg(kDesignation), msg(kColumns)});
    right->addWidget(m_shown, 1);
    layout->addLayout(right, 1);

    auto *side = new QVBoxLayout;
    auto *frame = new QGroupBox(msg(kProperties), this);
    frame->setObjectName(QStringLiteral("SSFrame1"));
    m_frame = frame;
    auto *form = new QFormLayout(frame);
    m_caption = new QLineEdit(frame);
    m_caption->setObjectName(QStringLiteral("Text2"));
    // Read-only, because a click opens a prompt for the text instead; see eventFilter(). The
    // formula box works the same way.
    m_caption->setReadOnly(true);
    m_caption->installEventFilter(this);
    form->addRow(msg(kTitle), m_caption);
    m_format = new QLineEdit(frame);
    m_format->setObjectName(QStringLiteral("Text4"));
    form->addRow(msg(kFormat), m_format);
    m_alignment = new QComboBox(frame);
    m_alignment->setObjectName(QStringLiteral("Combo2"));
    m_alignment->addItems({msg(kLeft), msg(kCentred), msg(kRight)});
    form->addRow(msg(kAlignment), m_alignment);
    m_wrap = new QCheckBox(msg(kWrap), frame);
    m_wrap->setObjectName(QStringLiteral("Check1"));
    form->addRow(m_wrap);
    m_hidden = new QCheckBox(msg(kHidden), frame);
    m_hidden->setObjectName(QStringLiteral("Check2"));
    form->addRow(m_hidden);
    m_total = new QComboBox(frame);
    m_total->setObjectName(QStringLiteral("Combo3"));
    m_total->addItems({msg(kNoTotal), msg(kSum), msg(kComputed)});
    form->addRow(msg(kTotal), m_total);
    m_formula = new QLineEdit(frame);
    m_formula->setObjectName(QStringLiteral("Text3"));
    m_formula->setReadOnly(true);
    m_formula->installEventFilter(this);
    form->addRow(msg(kFormula), m_formula);
    m_variable = new QLineEdit(frame);
    m_variable->setObjectName(QStringLiteral("Text1"));
    m_variable->setMaxLength(30);
    form->addRow(msg(kVariable), m_variable);
    m_underKZ = new QCheckBox(msg(kUnderKZ), frame);
    m_underKZ->setObjectName(QStringLiteral("Check3"));
    form->addRow(m_underKZ);
    m_underMGT = new QCheckBox(msg(kUnderMGT), frame);
    m_underMGT->setObjectName(QStringLiteral("Check4"));
    form->addRow(m_underMGT);
    m_colour = new QPushButton(frame);
    m_colour->setObjectName(QStringLiteral("Frame1"));
    m_colour->setAutoDefault(false);
    m_colour->setMinimumHeight(24);
    form->addRow(msg(kColour), m_colour);
    side->addWidget(frame);
    QPushButton *defaults = button("DefaultView", kDefault), *frames = button("ShowProfiles", kFrames);
    QPushButton *ok = button("Valid", kValid), *leave = button("LeaveForm", kLeave);
    ok->setDefault(true);
    side->addWidget(defaults);
    side->addWidget(frames);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(leave);
    layout->addLayout(side);

    connect(m_add, &QPushButton::clicked, this, &ColumnChooser::addColumn);
    connect(m_remove, &QPushButton::clicked, this, &ColumnChooser::removeColumn);
    connect(defaults, &QPushButton::clicked, this, &ColumnChooser::defaultView);
    connect(frames, &QPushButton::clicked, this, &ColumnChooser::showFrames);
    connect(ok, &QPushButton::clicked, this, &ColumnChooser::valid);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_colour, &QPushButton::clicked, this, &ColumnChooser::chooseColour);
    connect(m_shown, &QTreeWidget::itemSelectionChanged, this, &ColumnChooser::showSelected);
    // textEdited and activated come only from the user, but toggled also comes from setChecked(),
    // so the check boxes below rely on the m_loading test in change().
    connect(m_format, &QLineEdit::textEdited, this, [this](const QString &text) { change([&](ColumnDescriptor &c) { c.format = text; }); });
    connect(m_variable, &QLineEdit::textEdited, this,
            [this](const QString &text) { change([&](ColumnDescriptor &c) { c.variableName = text.trimmed(); }); });
    // The list positions 0, 1, 2 are stored as 2, 3, 4 for left, centred and right; showSelected()
    // turns them back.
    connect(m_alignment, &QComboBox::activated, this,
            [this](int index) { change([&](ColumnDescriptor &c) { c.alignment = index >= 0 && index <= 2 ? index + 2 : 1; }); });
    connect(m_total, &QComboBox::activated, this, [this](int index) { change([&](ColumnDescriptor &c) { c.total = index; }); });
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) { change([&](ColumnDescriptor &c) { c.wordWrap = on; }); });
    // A width of -1 marks a hidden column. Showing it again gives the default width, not the one
    // it had before hiding.
    connect(m_hidden, &QCheckBox::toggled, this,
            [this](bool on) { change([&](ColumnDescriptor &c) { c.width = on ? -1 : c.defaultWidth; }); });
    connect(m_underKZ, &QCheckBox::toggled, this, [this](bool on) { change([&](ColumnDescriptor &c) { c.visibleUnderKZ = on; }); });
    connect(m_underMGT, &QCheckBox::toggled, this, [this](bool on) { change([&](ColumnDescriptor &c) { c.visibleUnderMGT = on; }); });

    m_caption->setText(QStringLiteral("N/A"));
    m_formula->setText(QStringLiteral("N/A"));
    // These stay off until a column is selected; showSelected() then switches on those the column
    // allows.
    for (QWidget *w : std::initializer_list<QWidget *>{m_caption, m_formula, m_total, m_variable, m_wrap, m_underKZ, m_underMGT, m_colour})
        w->setEnabled(false);
    // Nothing is selected at first, so this also switches off the whole properties frame.
    fillLists(0);
    m_loading = false;
    resize(1100, 560);
    m_available->setColumnWidth(0, 220);
    m_shown->setColumnWidth(0, 200);
}

// Runs the given edit on the selected column's descriptor. It does nothing while boxes are being
// filled or when no column is selected.
template <class Change> void ColumnChooser::change(Change &&apply)
{
    if (m_loading)
        return;
    const int entry = selectedEntry();
    if (entry <= 0)
        return;
    apply(m_work[size_t(entry)]);
}

// An item can be current without being selected, so both are tested; 0 means no selection.
int ColumnChooser::selectedEntry() const
{
    return entryOf(m_shown->currentItem() && m_shown->currentItem()->isSelected() ? m_shown->currentItem() : nullptr);
}

// Selecting the item fires itemSelectionChanged, which fills the property boxes. An entry that is
// not in the shown list changes nothing.
void ColumnChooser::selectEntry(int entry)
{
    for (int i = 0; i < m_shown->topLevelItemCount(); ++i)
        if (entryOf(m_shown->topLevelItem(i)) == entry) {
            m_shown->setCurrentItem(m_shown->topLevelItem(i));
            m_shown->scrollToItem(m_shown->topLevelItem(i));
            return;
        }
}

// Rebuilds both lists from m_work and selects the given entry, or none for 0. All items are
// destroyed here, so item pointers taken before the call must not be used after it.
void ColumnChooser::fillLists(int selected)
{
    // The earlier value is put back rather than false, because clearing a list can call
    // showSelected() in the middle of this, and that call must not end the loading state.
    const bool loading = m_loading;
    m_loading = true;
    m_available->clear();
    for (int e : availableColumnEntries(m_work)) {
        auto *item = new QTreeWidgetItem(m_available, {m_work[size_t(e)].defaultName, QString()});
        item->setData(0, Qt::UserRole, e);
    }
    m_shown->clear();
    int place = 0;
    // The letter comes from the order of this list, so a column moved from third to first place
    // goes from C to A and the others shift.
    for (int e : shownColumnEntries(m_work)) {
        auto *item = new QTreeWidgetItem(m_shown, {m_work[size_t(e)].name, columnLetters(++place)});
        item->setData(0, Qt::UserRole, e);
        item->setTextAlignment(1, Qt::AlignCenter);
        if (isFixedColumn(m_work, e)) {
            // The quotation's key: never taken off.
            item->setForeground(0, QColor(Qt::red));
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
    }
    m_add->setEnabled(m_available->topLevelItemCount() > 0);
    if (m_available->topLevelItemCount() > 0)
        m_available->setCurrentItem(m_available->topLevelItem(0));
    m_loading = loading;
    if (selected)
        selectEntry(selected);
    // With no entry to select, no selection signal need follow the rebuild, so the boxes are
    // brought up to date here.
    showSelected();
}

// Fills the property boxes from the selected column and enables those its entry number allows.
// Without a selection it only switches off the frame and the remove button; the old texts remain.
void ColumnChooser::showSelected()
{
    const int entry = selectedEntry();
    const bool loading = m_loading;
    m_loading = true;
    m_frame->setEnabled(entry > 0);
    m_remove->setEnabled(entry > 0);
    if (entry > 0) {
        const ColumnDescriptor &c = m_work[size_t(entry)];
        m_caption->setText(c.name);
        m_hidden->setChecked(c.width == -1);
        // Entries from 15 up to, but not including, kFilePathEntry have an editable caption,
        // formula and variable. Of the earlier ones, only 1, 6, 7 and 14 have an editable format.
        // Entry 20 thus gets all of these boxes, entry 7 only the format.
        const bool free = entry >= 15 && entry < kFilePathEntry;
        const bool numberColumn = entry == 1 || entry == 6 || entry == 7 || entry == 14;
        m_caption->setEnabled(free);
        m_formula->setEnabled(free);
        // A total can be chosen only for entries 15 to 64.
        m_total->setEnabled(free && entry <= 64);
        m_variable->setEnabled(free);
        m_format->setEnabled(free || numberColumn);
        m_format->setText(free || numberColumn ? c.format : QString());
        // A formula is stored with one leading character that marks it, left out of the display; a
        // list is shown whole.
        m_formula->setText(free ? (c.isFormula() ? c.serieOrFormula.mid(1) : c.serieOrFormula) : QString());
        m_variable->setText(free ? c.variableName : QString());
        // A stored total outside 0 to 2 is shown as no total, without changing the descriptor.
        const int total = free && entry <= 64 && c.total >= 0 && c.total <= 2 ? c.total : 0;
        // The amounts are always summed.
        m_total->setCurrentIndex(entry == 7 || entry == 14 ? 1 : total);
        // Here wrapping shows as off and cannot be changed. Since m_loading is set, unticking the
        // box does not alter the stored wordWrap.
        const bool wrapFixed = (entry >= 15 && entry <= 64) || entry == 7 || entry == 14;
        m_wrap->setChecked(wrapFixed ? false : c.wordWrap);
        m_wrap->setEnabled(!wrapFixed);
        m_underKZ->setChecked(c.visibleUnderKZ);
        m_underMGT->setChecked(c.visibleUnderMGT);
        m_underKZ->setEnabled(true);
        m_underMGT->setEnabled(true);
        m_colour->setEnabled(true);
        // A colour below 1 counts as not set and is shown white.
        const int colour = c.color < 1 ? kWhite : c.color;
        m_colour->setStyleSheet(QStringLiteral("background-color: %1").arg(colourOf(colour).name()));
        // Reverse of the alignment handler: 3 gives centred, 4 gives right, and anything else,
        // such as 1 or 2, gives left.
        m_alignment->setCurrentIndex(c.alignment == 3 ? 1 : c.alignment == 4 ? 2 : 0);
    }
    m_loading = loading;
}

// Handles what the plain widgets do not report: clicks on the two read-only boxes, and focus
// moving between the lists, which decides whether adding or removing is possible.
bool ColumnChooser::eventFilter(QObject *watched, QEvent *event)
{
    // The release is tested rather than the press, so the editor opens once the click is complete.
    // Returning true keeps the event from the box.
    if (event->type() == QEvent::MouseButtonRelease && !m_loading) {
        if (watched == m_caption && m_caption->isEnabled()) {
            editCaption();
            return true;
        }
        if (watched == m_formula && m_formula->isEnabled()) {
            editFormula();
            return true;
        }
    }
    // The list in use is shown light yellow.
    if (event->type() == QEvent::FocusIn && (watched == m_available || watched == m_shown)) {
        auto *tree = static_cast<QTreeWidget *>(watched);
        QPalette yellow = tree->palette();
        yellow.setColor(QPalette::Base, QColor(255, 255, 192));
        tree->setPalette(yellow);
        if (watched == m_available) {
            // The properties belong to shown columns, so they are off while the list of available
            // ones is in use.
            m_frame->setEnabled(false);
            m_remove->setEnabled(false);
            m_add->setEnabled(m_available->topLevelItemCount() > 0);
        } else {
            m_add->setEnabled(false);
            // Entering the list by keyboard should find a column ready to edit, so the first is
            // taken when there is no current one.
            if (!m_shown->currentItem() && m_shown->topLevelItemCount() > 0)
                m_shown->setCurrentItem(m_shown->topLevelItem(0));
            showSelected();
        }
    } else if (event->type() == QEvent::FocusOut && (watched == m_available || watched == m_shown)) {
        auto *tree = static_cast<QTreeWidget *>(watched);
        tree->setPalette(QPalette());
    }
    // Focus events go on to the tree, which still needs them for its own drawing and keys.
    return QDialog::eventFilter(watched, event);
}

void ColumnChooser::editCaption()
{
    const int entry = selectedEntry();
    if (entry <= 0)
        return;
    ColumnDescriptor &c = m_work[size_t(entry)];
    const std::optional<QString> answer = prompts().inputText(msg(kCaptionPrompt) + QLatin1Char(' '), msg(kTitle), c.name);
    if (!answer)
        return;
    // The caption is cut to 35 characters after trimming. An empty answer keeps the old caption.
    const QString caption = answer->trimmed().left(35);
    if (caption.isEmpty() || caption == c.name)
        return;
    c.name = caption;
    // The caption also stands in the shown list, so the lists are rebuilt with the same column
    // selected.
    fillLists(entry);
}

// Opens the editor on a copy of the columns and takes back only the formula or list of the
// selected entry; whatever else the editor does to its columns is dropped.
void ColumnChooser::editFormula()
{
    const int entry = selectedEntry();
    if (entry <= 0)
        return;
    const int place = m_shown->indexOfTopLevelItem(m_shown->currentItem()) + 1;
    // The preview shows the columns at their places in the list.
    ColumnSet preview = m_work;
    FrameEditor editor(preview, FrameEditor::Mode::Formula, place, this);
    editor.exec();
    if (editor.accepted()) {
        m_work[size_t(entry)].serieOrFormula = editor.formulaOrList();
        m_formula->setText(editor.shownText());
    }
    m_shown->setFocus();
}

void ColumnChooser::chooseColour()
{
    const int entry = selectedEntry();
    if (entry <= 0)
        return;
    ColumnDescriptor &c = m_work[size_t(entry)];
    const QColor now = colourOf(c.color < 1 ? kWhite : c.color);
    // The mask removes the alpha byte that rgb() carries: opaque white, 0xFFFFFFFF, is passed as
    // 0xFFFFFF.
    const std::optional<quint32> chosen = prompts().chooseColour(now.rgb() & 0xFFFFFF);
    // Black is no background.
    if (!chosen || *chosen == 0)
        return;
    c.color = windowsColourOf(*chosen);
    // Repaints the colour button from the new value.
    showSelected();
}

void ColumnChooser::addColumn()
{
    const QTreeWidgetItem *item = m_available->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    // Of two columns of one default caption, the first.
    int entry = entryOf(item);
    for (int e : availableColumnEntries(m_work))
        if (m_work[size_t(e)].defaultName == item->text(0)) {
            entry = e;
            break;
        }
    // The qualifier is needed: inside the class, the bare name finds this member function and not
    // the free one. The same holds for removeColumn below.
    mgt::addColumn(m_work, entry);
    // The added column is selected and the focus follows it, so its properties can be edited at
    // once.
    fillLists(entry);
    m_shown->setFocus();
}

void ColumnChooser::removeColumn()
{
    const int entry = selectedEntry();
    // The free function answers false when it refuses the entry; the lists are then left alone and
    // only a beep is heard.
    if (entry <= 0 || !mgt::removeColumn(m_work, entry)) {
        QApplication::beep();
        return;
    }
    fillLists(0);
    m_available->setFocus();
}

// Called by the shown list on a drop, with the target place counted from 1. The order changes in
// m_work and the lists are then rebuilt, so the moved column stays selected.
void ColumnChooser::dropSelectedOn(int target)
{
    const int entry = selectedEntry();
    if (entry <= 0)
        return;
    moveColumn(m_work, entry, target);
    fillLists(entry);
}

// Resets the working copy only; the stored columns change when OK is pressed.
void ColumnChooser::defaultView()
{
    if (showMessage(msg(kDefaultQuestion), MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return;
    resetColumns(m_work);
    fillLists(0);
    m_available->setFocus();
}

// Passes the whole set to the frame editor and, if it was accepted, copies the editable properties
// back, positions included.
void ColumnChooser::showFrames()
{
    FrameEditor editor(m_work, FrameEditor::Mode::Frames, 0, this);
    editor.exec();
    if (editor.accepted()) {
        const ColumnSet &given = editor.columns();
        // The defaults, defaultName and defaultWidth, are not copied, so the working set keeps its
        // own.
        for (int e = 0; e < kColumnEntries; ++e) {
            ColumnDescriptor &c = m_work[size_t(e)];
            const ColumnDescriptor &g = given[size_t(e)];
            c.name = g.name;
            c.variableName = g.variableName;
            c.format = g.format;
            c.alignment = g.alignment;
            c.width = g.width;
            c.wordWrap = g.wordWrap;
            c.total = g.total;
            c.serieOrFormula = g.serieOrFormula;
            c.position = g.position;
            c.visibleUnderKZ = g.visibleUnderKZ;
            c.visibleUnderMGT = g.visibleUnderMGT;
            c.color = g.color;
        }
        fillLists(0);
    }
    m_shown->setFocus();
}

// Saves the working set and closes. When the save fails, the message is shown and the dialog stays
// open with the choices, so the user can try again or leave.
void ColumnChooser::valid()
{
    // Must come before the save, so that what is stored is the set as this call leaves it. After a
    // failed save it runs again on the same set.
    acceptColumns(m_work);
    try {
        saveColumnSet(m_workspace, m_database, m_work);
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical);
        return;
    }
    // Reached only after a successful save.
    m_validated = true;
    accept();
}

} // namespace kz::mgt
