/*
 * Builds the period dialog and turns its fields into a PeriodChoice. The order of the lists
 * matters, because accept() stores positions and not texts. baseColumnChosen() keeps the mode list
 * in step with the chosen column. accept() checks the period count before it writes m_choice, so a
 * cancelled dialog leaves the choice at its defaults.
 */
#include "period_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kz::followup {

namespace {

constexpr int kCaption = 9974;
constexpr int kHeading = 7329;
constexpr int kCountLabel = 7336;
constexpr int kColumnLabel = 9980;
constexpr int kModeLabel = 9990;
constexpr int kCountRange = 9991;
// A text's position here is its radio button's id, from which accept() derives entryMode.
constexpr int kEntryTexts[] = {7334, 7335, 7350};
constexpr int kModeTexts[] = {4777, 6264};

} // namespace

PeriodDialog::PeriodDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Period"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(msg(kHeading), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_word = new QComboBox(this);
    m_word->setObjectName(QStringLiteral("Combo1"));
    for (int index = 0; index < 6; ++index)
        m_word->addItem(periodWord(index));
    layout->addWidget(m_word);
    auto *form = new QFormLayout;
    m_count = new QLineEdit(QStringLiteral("20"), this);
    m_count->setObjectName(QStringLiteral("Text1"));
    m_count->setMaxLength(3);
    // This only limits the field to digits, and an empty field passes; the range is left to
    // accept().
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), m_count));
    form->addRow(msg(kCountLabel), m_count);
    layout->addLayout(form);
    m_entry = new QButtonGroup(this);
    for (int index = 0; index < 3; ++index) {
        auto *option = new QRadioButton(msg(kEntryTexts[index]), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(index));
        m_entry->addButton(option, index);
        layout->addWidget(option);
    }
    // One button is checked from the start and the group is exclusive, so checkedId() in accept()
    // is never -1.
    m_entry->button(0)->setChecked(true);
    auto *bases = new QFormLayout;
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("Combo2"));
    m_column->addItem(QStringLiteral("E"));
    m_column->addItem(QStringLiteral("H"));
    // These entries begin at list index 2: index 2 is column 53 (BA), index 204 is column 255
    // (IU). accept() turns the index back into a column by adding 51, so the two must change
    // together.
    for (int column = 53; column <= 255; ++column)
        m_column->addItem(sheet::columnName(column));
    m_column->setCurrentIndex(1);
    bases->addRow(msg(kColumnLabel), m_column);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("Combo3"));
    for (int text : kModeTexts)
        m_mode->addItem(msg(text));
    bases->addRow(msg(kModeLabel), m_mode);
    // The form makes this label itself, so it can be fetched only after addRow().
    m_modeLabel = qobject_cast<QLabel *>(bases->labelForField(m_mode));
    layout->addLayout(bases);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(115), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PeriodDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PeriodDialog::reject);
    layout->addWidget(buttons);
    connect(m_column, &QComboBox::currentIndexChanged, this, &PeriodDialog::baseColumnChosen);
    // The default column was set before the connection was made, so the first state has to be
    // applied by hand.
    baseColumnChosen(m_column->currentIndex());
    setFixedSize(sizeHint());
}

void PeriodDialog::baseColumnChosen(int index)
{
    // Hours or amounts are a question for a special column only.
    const bool special = index >= 2;
    m_mode->setEnabled(special);
    if (m_modeLabel)
        m_modeLabel->setEnabled(special);
    // A mode picked for a special column is dropped on the way back to E or H, so baseMode is 0
    // for these two.
    if (!special)
        m_mode->setCurrentIndex(0);
}

// An empty field fails toInt() and is treated like a count out of range: the dialog stays open
// with the text selected and m_choice untouched.
void PeriodDialog::accept()
{
    bool ok = false;
    const int count = m_count->text().toInt(&ok);
    if (!ok || count < kMinPeriods || count > kMaxPeriods) {
        QApplication::beep();
        showMessage(msg(kCountRange), MessageIcon::Exclamation);
        m_count->setFocus();
        m_count->selectAll();
        return;
    }
    m_choice.wordIndex = m_word->currentIndex();
    m_choice.count = count;
    // Ids 0 to 2 become 1 to 3, since FollowWork::buildView() passes 0 for a view without
    // follow-up.
    m_choice.entryMode = m_entry->checkedId() + 1;
    const int column = m_column->currentIndex();
    // The third entry gives 2 + 51 = 53. For 8, the default, FollowWork::showView() skips the
    // extra plain build.
    m_choice.baseColumn = column == 0 ? 5 : column == 1 ? 8 : column + 51;
    m_choice.baseMode = m_mode->currentIndex();
    QDialog::accept();
}

} // namespace kz::followup
