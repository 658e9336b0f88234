/*
 * Shows the settings of an import source on three tabs and turns the ticked boxes back into a
 * SourceFormat. The constructor builds the pages and ticks the boxes from the values given; from
 * then on the boxes are the state, and format() reads its result from them. Check boxes work as
 * one-of-many groups, kept so by tickOnly() in the clicked handlers. setChecked() does not emit
 * clicked, so code can tick boxes without setting off a handler or a warning. The event filter
 * adds the keyboard's part for the kind boxes and the typed separator.
 */
#include "source_format_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kz::maint {

namespace {

// Character codes of tab, space, comma and semicolon, in the order of m_separators: entry i
// belongs to box i, and both the constructor and format() rely on that pairing.
constexpr int kSeparatorCodes[4] = {9, 32, 44, 59};

// The caption is escaped because it goes into markup: an ampersand or an angle bracket in a
// message would otherwise be read as HTML by the label.
QLabel *heading(int message)
{
    return new QLabel(QStringLiteral("<b>%1</b>").arg(msg(message).toHtmlEscaped()));
}

} // namespace

SourceFormatDialog::SourceFormatDialog(const SourceFormat &format, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TabFormat"));
    setWindowTitle(msg(2938));
    auto *box = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    box->addWidget(m_tabs);

    // The kinds: two columns.
    auto *kindsPage = new QWidget;
    auto *kindsGrid = new QGridLayout(kindsPage);
    static constexpr int kindCaptions[12] = {1064, 1887, 837, 1939, 2700, 2958, 1287, 5217, 6977, 6701, 5957, 845};
    for (int kind = 0; kind < 12; ++kind) {
        m_kinds[kind] = new QCheckBox(msg(kindCaptions[kind]));
        m_kinds[kind]->setObjectName(QStringLiteral("SSCheck_%1").arg(kind));
        // clicked comes after the box has toggled itself, so kindChosen() has to set the whole
        // group again: clicking the ticked box leaves it ticked.
        connect(m_kinds[kind], &QCheckBox::clicked, this, [this, kind] { kindChosen(kind); });
        m_kinds[kind]->installEventFilter(this);
    }
    kindsGrid->addWidget(heading(1252), 0, 0, 1, 2);
    int row = 1;
    for (int kind : {0, 1, 2, 3})
        kindsGrid->addWidget(m_kinds[kind], row++, 0);
    row = 1;
    for (int kind : {11, 4, 5, 6, 7})
        kindsGrid->addWidget(m_kinds[kind], row++, 1);
    kindsGrid->addWidget(heading(1253), 6, 0, 1, 2);
    kindsGrid->addWidget(m_kinds[8], 7, 0);
    kindsGrid->addWidget(m_kinds[9], 7, 1);
    kindsGrid->addWidget(heading(2228), 8, 0, 1, 2);
    kindsGrid->addWidget(m_kinds[10], 9, 0);
    m_tabs->addTab(kindsPage, msg(7588));

    // A text source's properties.
    auto *textPage = new QWidget;
    auto *textGrid = new QGridLayout(textPage);
    textGrid->addWidget(heading(5508), 0, 0);
    m_characterSets[0] = new QCheckBox(msg(4831));
    m_characterSets[1] = new QCheckBox(msg(4835));
    textGrid->addWidget(heading(5419), 0, 1);
    // Radio buttons under one parent exclude one another in Qt, so these two need no tickOnly()
    // handler.
    m_slots[0] = new QRadioButton(msg(763));
    m_slots[1] = new QRadioButton(msg(758));
    for (int i = 0; i < 2; ++i) {
        m_characterSets[i]->setObjectName(QStringLiteral("SSCheck3_%1").arg(i));
        m_slots[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        textGrid->addWidget(m_characterSets[i], 1 + i, 0);
        textGrid->addWidget(m_slots[i], 1 + i, 1);
        connect(m_characterSets[i], &QCheckBox::clicked, this,
                [this, i] { tickOnly(m_characterSets, 2, m_characterSets[i]); });
    }
    textGrid->addWidget(heading(5949), 3, 0, 1, 2);
    static constexpr int separatorCaptions[4] = {6227, 2555, 6716, 5327};
    for (int i = 0; i < 4; ++i) {
        m_separators[i] = new QCheckBox(msg(separatorCaptions[i]));
        m_separators[i]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        textGrid->addWidget(m_separators[i], 4 + i / 2, i % 2);
        connect(m_separators[i], &QCheckBox::clicked, this, [this, i] {
            tickOnly(m_separators, 4, m_separators[i]);
            // A ticked box and a typed separator exclude each other; a leftover character would
            // win over the box in format().
            m_otherSeparator->clear();
        });
    }
    m_otherSeparator = new QLineEdit;
    m_otherSeparator->setObjectName(QStringLiteral("Text_0"));
    m_otherSeparator->setMaxLength(1);
    m_otherSeparator->installEventFilter(this);
    m_recordLength = new QLineEdit;
    m_recordLength->setObjectName(QStringLiteral("Text_1"));
    m_recordLength->setMaxLength(3);
    m_recordLength->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")),
                                                                 m_recordLength));
    textGrid->addWidget(new QLabel(msg(1191)), 6, 0);
    textGrid->addWidget(m_otherSeparator, 6, 1);
    textGrid->addWidget(new QLabel(msg(4539)), 7, 0);
    textGrid->addWidget(m_recordLength, 7, 1);
    m_tabs->addTab(textPage, msg(7589));

    // The case of the texts.
    auto *casePage = new QWidget;
    auto *caseBox = new QVBoxLayout(casePage);
    caseBox->addWidget(heading(1334));
    static constexpr int caseCaptions[4] = {4945, 5437, 6373, 6374}; // by TextCaseMode
    // The page shows the modes as 1, 2, 3, 0, while boxes and captions are indexed by mode, so the
    // index stays the value format() returns.
    for (int mode : {1, 2, 3, 0}) {
        m_cases[mode] = new QCheckBox(QLatin1Char(' ') + msg(caseCaptions[mode]));
        m_cases[mode]->setObjectName(QStringLiteral("SSCheck5_%1").arg(mode));
        caseBox->addWidget(m_cases[mode]);
        connect(m_cases[mode], &QCheckBox::clicked, this, [this, mode] { tickOnly(m_cases, 4, m_cases[mode]); });
    }
    caseBox->addStretch();
    m_tabs->addTab(casePage, msg(7590));

    auto *buttons = new QDialogButtonBox;
    auto *confirm = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("Command_0"));
    confirm->setDefault(true);
    auto *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command_1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);

    // The values of the converter.
    if (format.kind >= 0 && format.kind < 12)
        m_kinds[format.kind]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        m_separators[i]->setChecked(format.separatorCode == kSeparatorCodes[i]);
    // A code outside the table goes into the typed box: 124 ticks none of the four boxes and shows
    // as "|".
    if (format.separatorCode > 0 && !std::count(std::begin(kSeparatorCodes), std::end(kSeparatorCodes),
                                                format.separatorCode))
        m_otherSeparator->setText(QChar(format.separatorCode));
    if (format.recordLength != 0)
        m_recordLength->setText(QString::number(format.recordLength));
    m_characterSets[format.dosCharacters ? 0 : 1]->setChecked(true);
    m_cases[format.textCaseMode >= 1 && format.textCaseMode <= 3 ? format.textCaseMode : 0]->setChecked(true);
    m_slots[format.columnSlotChoice == 0 ? 0 : 1]->setChecked(true);
}

// Gives check boxes the behaviour of radio buttons: ticks `chosen` and clears the rest of the
// group. A clicked box that has just unticked itself is ticked again, so a click cannot leave the
// group empty.
void SourceFormatDialog::tickOnly(QCheckBox *const *group, int count, QCheckBox *chosen)
{
    for (int i = 0; i < count; ++i)
        group[i]->setChecked(group[i] == chosen);
}

// Reached from a click and from a key release. A refused kind is replaced before the group is
// ticked, so the tick ends up on the replacement: 9 becomes 1, 8 becomes 0.
void SourceFormatDialog::kindChosen(int kind)
{
    // The suite's own old formats are not read: their warning, then the
    // text layout they come closest to.
    if (kind == 9) {
        showMessage(msg(3832) + QLatin1Char('\n') + msg(6630), MessageIcon::Exclamation);
        kind = 1;
    } else if (kind == 8) {
        showMessage(msg(2345), MessageIcon::Exclamation);
        kind = 0;
    }
    tickOnly(m_kinds, 12, m_kinds[kind]);
    if (kind == 4 || kind == 11)
        tickOnly(m_characterSets, 2, m_characterSets[1]);
}

bool SourceFormatDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Any key released on a kind box chooses it (the space bar through its
    // click), so that tabbing onto an old format warns at once.
    if (event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt delivers the release of the Tab key to the box that has just got the focus, so
        // tabbing chooses that box. Space is left out because its release already clicks the box
        // and would warn twice; repeats are left out so that a held key does not warn again and
        // again.
        for (int kind = 0; kind < 12; ++kind)
            if (watched == m_kinds[kind] && key->key() != Qt::Key_Space && !key->isAutoRepeat())
                kindChosen(kind);
    }
    // Another separator: one character, typed into an empty box, clears the
    // four separator boxes.
    if (watched == m_otherSeparator && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backspace || key->text().isEmpty())
            return false;
        if (!m_otherSeparator->text().trimmed().isEmpty())
            return true;
        // setChecked() emits no clicked, so the handler that empties the typed box does not run;
        // the key itself reaches the edit afterwards.
        for (QCheckBox *separator : m_separators)
            separator->setChecked(false);
    }
    return QDialog::eventFilter(watched, event);
}

SourceFormat SourceFormatDialog::format() const
{
    SourceFormat chosen;
    for (int kind = 0; kind < 12; ++kind) {
        if (m_kinds[kind]->isChecked()) {
            chosen.kind = kind;
            break;
        }
    }
    // 9 stands when no box is ticked and nothing usable is typed.
    chosen.separatorCode = 9;
    for (int i = 0; i < 4; ++i) {
        if (m_separators[i]->isChecked()) {
            chosen.separatorCode = kSeparatorCodes[i];
            break;
        }
    }
    // Read after the boxes, so a typed character overrides them. Codes of 256 and above are
    // ignored: "|" gives 124, while "€" (8364) leaves the box's code or 9 in place.
    const QString other = m_otherSeparator->text().trimmed();
    if (!other.isEmpty() && other.at(0).unicode() < 256)
        chosen.separatorCode = other.at(0).unicode();
    chosen.recordLength = m_recordLength->text().trimmed().toInt();
    chosen.dosCharacters = m_characterSets[0]->isChecked();
    chosen.textCaseMode = m_cases[1]->isChecked() ? 1 : m_cases[2]->isChecked() ? 2 : m_cases[3]->isChecked() ? 3 : 0;
    chosen.columnSlotChoice = m_slots[0]->isChecked() ? 0 : 1;
    return chosen;
}

} // namespace kz::maint
