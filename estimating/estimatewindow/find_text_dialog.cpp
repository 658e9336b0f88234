/*
 * Builds the find dialog from one table of boxes and carries the last search into it and the new
 * one out. The constructor takes the text from the caller's LineFindState and the ticks from
 * FindOptions, which is not part of that state. The dialog edits only its own widgets until
 * acceptSearch writes both back, so a cancel changes neither. Each loop pairs m_boxes[k] with
 * kBoxes[k], so the table's order is the link between a box and its bit.
 */
#include "find_text_dialog.h"

#include "common/message_table.h"
#include "estimating/minute/line_find.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kz {

namespace {

// The boxes: their bit, caption and column (0 options on the left, 1 fields on the right).
struct FindBox
{
    int bit;
    int caption;
    int column;
};
// m_boxes in the header holds nine pointers, one for each entry here; a new entry needs a larger
// array there too.
constexpr FindBox kBoxes[] = {
    {FindOption::Description, 4441, 1}, {FindOption::Unit, 6605, 1},     {FindOption::Reference, 5720, 1},
    {FindOption::Familly, 2768, 1},     {FindOption::Supplier, 2950, 1}, {FindOption::UserDefinedField, 1456, 1},
    {FindOption::MatchCase, 5855, 0},   {FindOption::WholeWord, 4825, 0}, {FindOption::AllTasks, 1915, 0},
};
constexpr int kMaxTextLength = 50;

} // namespace

FindTextInMinute::FindTextInMinute(LineFindState &state, QWidget *parent) : QDialog(parent), m_state(state)
{
    setWindowTitle(msg(5683));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(msg(6299), this), 0, 0);
    m_text = new QLineEdit(state.SharedTextToFind, this);
    // A longer stored text is cut to 50 characters here.
    m_text->setMaxLength(kMaxTextLength);
    m_text->selectAll();
    layout->addWidget(m_text, 0, 1);
    layout->addWidget(new QLabel(msg(5675), this), 1, 1);
    // Each column counts its own next free row. The six field boxes fill rows 2 to 7 of column 1,
    // which leaves row 8 to the label and row 9 to the buttons.
    int rows[2] = {2, 2};
    for (size_t k = 0; k < std::size(kBoxes); ++k) {
        m_boxes[k] = new QCheckBox(msg(kBoxes[k].caption), this);
        m_boxes[k]->setChecked(FindOptions & kBoxes[k].bit);
        layout->addWidget(m_boxes[k], rows[kBoxes[k].column]++, kBoxes[k].column);
    }
    layout->addWidget(new QLabel(msg(5451), this), 8, 0, 1, 2);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(380), QDialogButtonBox::AcceptRole);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &FindTextInMinute::acceptSearch);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 9, 0, 1, 2);
    setFixedSize(sizeHint());
}

QCheckBox &FindTextInMinute::box(int bit)
{
    for (size_t k = 0; k < std::size(kBoxes); ++k) {
        if (kBoxes[k].bit == bit)
            return *m_boxes[k];
    }
    // A bit without a box gets the first box, Description, since a reference must name something.
    return *m_boxes[0];
}

void FindTextInMinute::acceptSearch()
{
    m_state.SharedTextToFind = m_text->text();
    // The mask starts from zero, so a bit of FindOptions that has no box here is dropped on OK.
    int options = 0;
    for (size_t k = 0; k < std::size(kBoxes); ++k)
        options |= m_boxes[k]->isChecked() ? kBoxes[k].bit : 0;
    FindOptions = options;
    accept();
}

bool askTextToFind(LineFindState &state)
{
    FindTextInMinute dialog(state, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kz
