/*
 * Shows the options of an estimate, or those of the machine when there is no estimate, in a tabbed
 * dialog and commits them on OK. The constructor reads the stored choices, builds the pages, fills
 * them through showValues and narrows them through applyMode; accept gathers the widgets again
 * through chosen and passes both the opened and the chosen values to commitOptionChoices. Widgets
 * are looked up by object name and used without a null test, so a name must match where it is made
 * and where it is sought. Password changes and the tree style preview do not wait for OK.
 */
#include "option_form.h"

#include "environment_rights.h"
#include "rounding_choices.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/secrets.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kz {

namespace {

// Indexed by box number. Boxes 9 to 19 have no caption message, and the numbers skip 2815 between
// boxes 28 and 29, so a caption cannot be computed from the index. buildEnvironmentTab uses these
// as a fallback when the estimate gives the sheet no name of its own.
constexpr int kEnvironmentBoxCaptions[kEnvironmentBoxes] = {
    1315, 1316, 5304, 2954, 2761, 2774, 1456, 4769, 1465, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    2806, 2807, 2808, 2809, 2810, 2811, 2812, 2813, 2814, 2816, 2817, 2818, 2819, 2820, 2821, 2822, 2823, 2824};

// Stored colours are 0x00BBGGRR; the colour dialog speaks 0xRRGGBB.
quint32 swapRedBlue(quint32 colour)
{
    // Exchanges the outer two bytes and keeps the middle one, so the same function converts in
    // both directions. 0xC0FFFF becomes 0xFFFFC0, and a second call gives 0xC0FFFF again. Bits
    // above the low 24 are dropped.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void showSwatch(QLabel *swatch, quint32 stored)
{
    // The style sheet needs six hex digits, hence the padding with zeros: stored 0xFF0000 swaps to
    // 0x0000FF and must be written as #0000ff, not #ff.
    swatch->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid gray;")
                              .arg(swapRedBlue(stored), 6, 16, QLatin1Char('0')));
    // The property keeps the stored byte order, not the swapped one used for the style sheet.
    swatch->setProperty("colour", stored);
}

template <class T>
T *named(T *widget, const QString &name)
{
    // Returns the same pointer so that a widget can be created, named and added to a layout in one
    // expression. The name is the key by which the rest of the form finds the widget, so renaming
    // it here means changing each findChild that asks for it.
    widget->setObjectName(name);
    return widget;
}

QCheckBox *checkBox(QLayout *layout, const QString &name, int message)
{
    // Message 0 means no caption, not message number 0. The same rule holds for radio and frame.
    auto *box = named(new QCheckBox(message ? msg(message) : QString()), name);
    layout->addWidget(box);
    return box;
}

QRadioButton *radio(QLayout *layout, QButtonGroup *group, int id, const QString &name, int message)
{
    auto *button = named(new QRadioButton(message ? msg(message) : QString()), name);
    // The id given here is what checkedId returns later, and chosen puts that number into the
    // choices. Changing an id therefore changes the meaning of values that are already stored.
    group->addButton(button, id);
    // A null layout leaves the placing to the caller, which the grids use to put the returned
    // button into a row and column of their own.
    if (layout)
        layout->addWidget(button);
    return button;
}

QGroupBox *frame(const QString &name, int message)
{
    return named(new QGroupBox(message ? msg(message) : QString()), name);
}

// A control of a frame: its object name and the message of its caption.
struct Control
{
    const char *name;
    int message;
};

// A frame of check boxes, one under the other.
QGroupBox *checkFrame(const char *name, int message, std::initializer_list<Control> boxes)
{
    QGroupBox *box = frame(QString::fromLatin1(name), message);
    auto *layout = new QVBoxLayout(box);
    // The boxes appear in the order of the list. Only their names tie them to the options, so they
    // can be reordered without touching showValues or chosen.
    for (const Control &control : boxes)
        checkBox(layout, QString::fromLatin1(control.name), control.message);
    return box;
}

// A frame of the radio buttons of `group`, numbered from 0 from the top.
QGroupBox *radioFrame(const char *name, int message, QButtonGroup *group, std::initializer_list<Control> buttons)
{
    QGroupBox *box = frame(QString::fromLatin1(name), message);
    auto *layout = new QVBoxLayout(box);
    // Ids follow the position in the list, and those ids are the values shown and stored.
    // Inserting a button anywhere but at the end renumbers the ones after it.
    int id = 0;
    for (const Control &control : buttons)
        radio(layout, group, id++, QString::fromLatin1(control.name), control.message);
    return box;
}

QString indexed(const char *name, int index)
{
    // Joins name and number with an underscore, so "Text2" and 1 give "Text2_1". Loops that build
    // controls and loops that look them up both rely on this form.
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

void setChecked(QButtonGroup *group, int id)
{
    // An id that has no button, such as -1, leaves the group as it was. Checking a button from
    // code does not emit idClicked, so the click handlers of the groups do not run when values are
    // filled in or corrected.
    if (QAbstractButton *button = group->button(id))
        button->setChecked(true);
}

// The message's text in red (on) or in the highlight colour (off).
void showState(QLabel *label, bool on, int onMessage, int offMessage)
{
    label->setText(msg(on ? onMessage : offMessage));
    label->setStyleSheet(on ? QStringLiteral("color: red;") : QStringLiteral("color: palette(highlight);"));
}

} // namespace

// The order of the steps matters: the stored choices are read first, the pages are built next, and
// only then can showValues find the widgets. Rounding lists are filled last, because
// refreshRoundingChoices does nothing until m_ready is set. The estimate is kept as a plain
// pointer and must outlive the form.
OptionForm::OptionForm(EstimateContext *estimate, const OptionsRequest &request, QWidget *parent)
    : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(msg(5138));
    // A missing estimate decides first, so a request for rounding only still opens the machine
    // mode when there is no estimate.
    m_mode = !estimate ? OptionsMode::Machine : request.roundingOnly ? OptionsMode::RoundingOnly : OptionsMode::Estimate;
    // Kept unchanged as the starting point: chosen copies it before reading the widgets, and the
    // commit receives it beside the new values.
    m_opened = readOptionChoices(estimate);
    // The lock string, the three lock flags and the colours have no widget that could be read
    // back, so they live beside the form's controls and chosen takes them from there.
    TheLockEnvirString = m_opened.lockEnvirString;
    m_environLocked = m_opened.environLocked;
    m_modeLocked = m_opened.modeLocked;
    m_groupLocked = m_opened.groupLocked;
    m_colours = {m_opened.headerColour, m_opened.forcedColour, m_opened.unforcedColour};

    auto *layout = new QVBoxLayout(this);
    m_tabs = named(new QTabWidget, QStringLiteral("SSTab1"));
    layout->addWidget(m_tabs);
    // Pages are appended, so the order of these calls fixes the tab numbers: calculation is 0,
    // security 2, rounding 3, upgrade 6, folders 7 and method 11. applyMode and the tab asked for
    // in the request use the same numbers, so a page must not be moved without them.
    buildCalculationTab();
    buildColourTab();
    buildSecurityTab();
    buildRoundingTab();
    buildTreeTab();
    buildDataTab();
    buildUpgradeTab();
    buildFolderTab();
    buildContractTab();
    buildEnvironmentTab();
    // An empty page holds a place in the numbering so that the method page keeps its index. It is
    // hidden below rather than left out.
    m_tabs->addTab(new QWidget, QString());
    buildMethodTab();
    m_tabs->setTabVisible(OptionTab::Hidden, false);

    auto *buttons = new QHBoxLayout;
    auto *label29 = named(new QLabel(msg(1015)), QStringLiteral("Label29"));
    // Stays hidden until accept shows it in place of the tabs while the commit runs.
    label29->hide();
    buttons->addWidget(label29);
    buttons->addStretch();
    auto *ok = named(new QPushButton(msg(340)), QStringLiteral("Command1"));
    auto *cancel = named(new QPushButton(msg(143)), QStringLiteral("Command2"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &OptionForm::accept);
    connect(cancel, &QPushButton::clicked, this, &OptionForm::reject);

    // Values go in before the mode is applied, since showValues enables and disables controls by
    // their own rules and the mode then narrows what is left.
    showValues(m_opened);
    applyMode(request);
    // From here on the handlers that test m_ready react. Until now they returned at once, so
    // filling the fields could not mark the window for a rebuild or reset column 7.
    m_ready = true;
    // The first real run: it fills the two decimals lists, which are still empty, from the working
    // values that showValues took from the stored choices.
    refreshRoundingChoices();
    // Gives the rename field a box to work on before the user has pressed one. renameSheet writes
    // to the focused box, so the two must agree from the start.
    if (m_estimate)
        environmentBoxFocused(0);
    m_loaded = true;
    // Opens or closes the folder page according to whether a general password is kept; nothing has
    // been typed yet, so it is called without unlocking.
    applyGeneralPasswordLock(false);
}

OptionForm::~OptionForm() = default;

/* --- Building the tabs ------------------------------------------------------------ */

QBoxLayout *OptionForm::addTab(int caption, QBoxLayout::Direction direction)
{
    auto *page = new QWidget;
    auto *layout = new QBoxLayout(direction, page);
    m_tabs->addTab(page, msg(caption));
    return layout;
}

void OptionForm::buildCalculationTab()
{
    QBoxLayout *layout = addTab(160);
    QGroupBox *switches = checkFrame("SSFrame4", 1181,
                                     {{"SSCheck5", 1667}, {"SSCheck8", 7675}, {"SSCheck4", 7559},
                                      {"SSCheck6", 7587}, {"SSCheck7", 7592}, {"EnvirCalcBefore", 7761}});
    QLayout *s = switches->layout();
    s->addWidget(named(new QLabel(msg(4543)), QStringLiteral("Label35")));
    // The ids run against the order on screen: the top button is 2 and the bottom one is 0. The
    // id, not the position, is what becomes writeThePVs.
    m_writePVs = new QButtonGroup(this);
    radio(s, m_writePVs, 2, QStringLiteral("Option1_0"), 5964);
    radio(s, m_writePVs, 1, QStringLiteral("Option1_1"), 771);
    radio(s, m_writePVs, 0, QStringLiteral("Option1_2"), 5347);
    layout->addWidget(switches);
    auto *vat = frame(QStringLiteral("SSFrame12"), 6240);
    auto *v = new QGridLayout(vat);
    auto *rows = named(new QCheckBox(msg(912)), QStringLiteral("SSCheck2"));
    auto *free = named(new QCheckBox(msg(6994)), QStringLiteral("SSCheck3"));
    auto *count = named(new QLineEdit, QStringLiteral("Text3"));
    count->setMaxLength(2);
    // Allows no digit, one or two, so the field may be left empty. The text is passed on as typed
    // and not turned into a number here.
    count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), count));
    auto *countLabel = named(new QLabel(msg(4494)), QStringLiteral("Label1_0"));
    auto *rate = named(new QLineEdit, QStringLiteral("TVA"));
    rate->setMaxLength(5);
    // Takes a point or a comma as the decimal sign, at most one of them, so both 5.5 and 5,5 can
    // be typed. With the maximum length of 5, 12.25 just fits.
    rate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), rate));
    v->addWidget(rows, 0, 0, 1, 2);
    v->addWidget(free, 1, 0, 1, 2);
    v->addWidget(countLabel, 2, 0);
    v->addWidget(count, 2, 1);
    v->addWidget(named(new QLabel(msg(6234)), QStringLiteral("Label13")), 3, 0);
    v->addWidget(rate, 3, 1);
    // Listens to toggled, so a change made from code also switches the count field. toggled is
    // silent when the state does not change, which is why showValues sets the enabled state of
    // both widgets itself.
    connect(free, &QCheckBox::toggled, this, [count, countLabel](bool on) {
        count->setEnabled(on);
        countLabel->setEnabled(on);
    });
    layout->addWidget(vat);
    layout->addStretch();
}

void OptionForm::buildColourTab()
{
    QBoxLayout *layout = addTab(7583);
    auto *colours = frame(QStringLiteral("SSFrame27"), 1829);
    auto *c = new QGridLayout(colours);
    // The row number is also the index into m_colours: 0 header, 1 forced, 2 not forced.
    // pickColour and the defaults button below rely on this order.
    const struct { const char *swatch, *button, *label; int message; } pickers[] = {
        {"HeaderBackColor", "BtnHeaderBackColor", "Label1_6", 1823},
        {"ForcedBackColor", "BtnForcedBackColor", "Label1_4", 1825},
        {"NonForcedBackColor", "BtnNonForcedBackColor", "Label1_5", 1826},
    };
    for (int i = 0; i < 3; ++i) {
        c->addWidget(named(new QLabel(msg(pickers[i].message)), QString::fromLatin1(pickers[i].label)), i, 0);
        auto *swatch = named(new QLabel, QString::fromLatin1(pickers[i].swatch));
        swatch->setFixedSize(40, 18);
        c->addWidget(swatch, i, 1);
        auto *button = named(new QPushButton(QStringLiteral("...")), QString::fromLatin1(pickers[i].button));
        c->addWidget(button, i, 2);
        connect(button, &QPushButton::clicked, this, [this, i] { pickColour(i); });
    }
    auto *defaults = named(new QPushButton(msg(410)), QStringLiteral("Command6"));
    c->addWidget(defaults, 3, 0, 1, 3);
    connect(defaults, &QPushButton::clicked, this, [this] {
        // These are in the stored byte order, so 0x00FFFF is shown as #ffff00 and 0xC0FFFF as
        // #ffffc0. The swatches and m_colours must change together, because chosen reads m_colours
        // and not the swatches.
        m_colours = {SystemColor(15), 0x00FFFF, 0xC0FFFF};
        showSwatch(findChild<QLabel *>(QStringLiteral("HeaderBackColor")), m_colours[0]);
        showSwatch(findChild<QLabel *>(QStringLiteral("ForcedBackColor")), m_colours[1]);
        showSwatch(findChild<QLabel *>(QStringLiteral("NonForcedBackColor")), m_colours[2]);
        m_rebuildNeeded = true;
    });
    layout->addWidget(colours);
    auto *minute = frame(QStringLiteral("SSFrame13"), 7584);
    auto *m = new QVBoxLayout(minute);
    m_listOrder = new QButtonGroup(this);
    radio(m, m_listOrder, 0, QStringLiteral("Option8_0"), 7381);
    radio(m, m_listOrder, 1, QStringLiteral("Option8_1"), 7382);
    checkBox(m, QStringLiteral("Check3"), 7585);
    layout->addWidget(minute);
    auto *kinds = frame(QStringLiteral("SSFrame10"), 6645);
    auto *k = new QFormLayout(kinds);
    const struct { const char *name; int message; } lists[] = {{"CUList", 4761}, {"MTList", 6450}, {"WFList", 6456}};
    for (int i = 0; i < 3; ++i) {
        auto *list = named(new QComboBox, QString::fromLatin1(lists[i].name));
        // Entry 0 is a text of its own and the loop adds 1 to 99 after it, so the index of the
        // list equals the number of the currency or kind. chosen can store currentIndex directly,
        // and an entry must not be left out even when its name is empty.
        list->addItem(msg(731));
        for (int n = 1; n <= 99; ++n) {
            QString name;
            if (m_estimate) {
                const EstimateRates &rates = estimateRates(*m_estimate);
                name = i == 0 ? rates.CurrencyCode[size_t(n)].left(3)
                       : i == 1 ? rates.SupplyKindName[size_t(n)].trimmed()
                                : rates.HoursRateName[size_t(n)].trimmed();
            }
            // Two digits with a leading zero, so number 7 reads "07 - " followed by the name.
            // Without an estimate there are no rates to read and the name stays empty.
            list->addItem(QStringLiteral("%1 - %2").arg(n, 2, 10, QLatin1Char('0')).arg(name));
        }
        k->addRow(msg(lists[i].message), list);
    }
    k->addRow(named(new QLabel(msg(4434)), QStringLiteral("Label40")));
    layout->addWidget(kinds);
    layout->addStretch();
}

void OptionForm::buildSecurityTab()
{
    QBoxLayout *layout = addTab(5916);
    // All fourteen boxes are made before they are placed, since the frames below take them by
    // number and not in order. Boxes 7 and 10 unlock, and the other twelve form four blocks of
    // old, new and confirmation.
    for (int i = 0; i < 14; ++i) {
        m_password[size_t(i)] = named(new QLineEdit, indexed("Password", i));
        m_password[size_t(i)]->setEchoMode(QLineEdit::Password);
        m_password[size_t(i)]->setMaxLength(15);
    }
    for (int i = 0; i < 10; ++i) {
        m_command4[size_t(i)] = named(new QPushButton(msg(1295)), indexed("Command4", i));
        connect(m_command4[size_t(i)], &QPushButton::clicked, this, [this, i] {
            // Buttons 2, 6 and 8 turn a lock on or off and the others change a password.
            // changePassword looks its button up in kPasswordBlocks and does nothing for a number
            // that is not there.
            if (i == 2 || i == 6 || i == 8)
                switchLock(i);
            else
                changePassword(i);
        });
    }
    auto *locks = frame(QStringLiteral("SSFrame8"), 6692);
    auto *l = new QGridLayout(locks);
    l->addWidget(named(new QLabel(msg(2428)), QStringLiteral("Label48")), 0, 0);
    l->addWidget(named(new QLabel(msg(4817)), QStringLiteral("Label23")), 1, 0);
    // This one box serves three buttons: the two locks under it, 2 and 6, and the sheet rights.
    // All three compare it with EnvironPassword, while box 10 belongs to button 8 and
    // GroupPassword.
    l->addWidget(m_password[7], 1, 1);
    l->addWidget(m_command4[2], 2, 0);
    l->addWidget(named(new QLabel, QStringLiteral("Label22")), 2, 1);
    l->addWidget(m_command4[6], 3, 0);
    l->addWidget(named(new QLabel, QStringLiteral("Label36")), 3, 1);
    auto *rights = named(new QPushButton(msg(7386)), QStringLiteral("Command7"));
    l->addWidget(rights, 4, 0, 1, 2);
    connect(rights, &QPushButton::clicked, this, &OptionForm::openSheetRights);
    l->addWidget(named(new QLabel(msg(3065)), QStringLiteral("Label51")), 0, 2);
    l->addWidget(named(new QLabel(msg(4817)), QStringLiteral("Label26")), 1, 2);
    l->addWidget(m_password[10], 1, 3);
    l->addWidget(m_command4[8], 2, 2);
    l->addWidget(named(new QLabel, QStringLiteral("Label44")), 2, 3);
    layout->addWidget(locks);
    auto *changes = frame(QStringLiteral("SSFrame2"), 1484);
    auto *c = new QGridLayout(changes);
    c->addWidget(new QLabel(msg(981)), 1, 0);
    c->addWidget(new QLabel(msg(5066)), 2, 0);
    c->addWidget(new QLabel(msg(1702)), 3, 0);
    // Box and button numbers must match the rows of kPasswordBlocks, which changePassword uses to
    // read them. The first row, for example, is old 5, new 2, confirmation 3 and button 1 in both
    // tables.
    const struct { const char *label; int heading, old, fresh, confirm, button; } blocks[] = {
        {"Label42", 2428, 5, 2, 3, 1}, {"Label43", 3065, 6, 8, 9, 7},
        {"Label34", 2175, 4, 0, 1, 0}, {"Label52", 736, 11, 13, 12, 9},
    };
    for (int b = 0; b < 4; ++b) {
        c->addWidget(named(new QLabel(msg(blocks[b].heading)), QString::fromLatin1(blocks[b].label)), 0, b + 1);
        c->addWidget(m_password[size_t(blocks[b].old)], 1, b + 1);
        c->addWidget(m_password[size_t(blocks[b].fresh)], 2, b + 1);
        c->addWidget(m_password[size_t(blocks[b].confirm)], 3, b + 1);
        c->addWidget(m_command4[size_t(blocks[b].button)], 4, b + 1);
    }
    layout->addWidget(changes);
    layout->addStretch();
}

void OptionForm::buildRoundingTab()
{
    QBoxLayout *layout = addTab(152, QBoxLayout::LeftToRight);
    auto *bill = frame(QStringLiteral("SSFrame3"), 1029);
    auto *b = new QGridLayout(bill);
    b->addWidget(named(new QLabel(msg(6655)), QStringLiteral("Label10")), 0, 0, 1, 2);
    m_qteBord = new QButtonGroup(this);
    const int billQuantityCaptions[] = {5563, 5565, 5560, 5566, 5564, 5562, 5567};
    for (int i = 0; i < 7; ++i)
        b->addWidget(radio(nullptr, m_qteBord, i, indexed("QteBord", i), billQuantityCaptions[i]), i + 1, 0);
    m_rounded = new QButtonGroup(this);
    const int priceCaptions[] = {5238, 5521, 5522, 5515, 5519, 5517, 5523, 5520, 5518, 5524};
    for (int i = 0; i <= 9; ++i) {
        QRadioButton *button = radio(nullptr, m_rounded, i, indexed("Rounded", i), priceCaptions[i]);
        // Id 0 stays in the group but is not offered, so a stored 0 can still be checked.
        // refreshRoundingChoices turns it into 1 under the bill method, and chosen never returns
        // less than 1.
        if (i == 0)
            button->hide();
        else
            b->addWidget(button, i, 1);
    }
    layout->addWidget(bill);
    auto *minute = frame(QStringLiteral("SSFrame23"), 1030);
    auto *m = new QGridLayout(minute);
    m->addWidget(named(new QLabel(msg(6654)), QStringLiteral("Label41")), 0, 0, 1, 2);
    // The minute groups stand beside the bill groups, and the calculation method decides which
    // pair can be used. refreshRoundingChoices keeps the idle pair in step, so both pairs always
    // hold ids that fit the active one.
    m_qteMin = new QButtonGroup(this);
    const int minuteQuantityCaptions[] = {5553, 5549, 5551, 5547, 5550, 5548, 5552};
    for (int i = 0; i < 7; ++i)
        m->addWidget(radio(nullptr, m_qteMin, i, indexed("QteMin", i), minuteQuantityCaptions[i]), i + 1, 0);
    m_roundedMinute = new QButtonGroup(this);
    const int minutePriceCaptions[] = {5521, 5522, 5516, 5519, 5517};
    for (int i = 0; i < 5; ++i)
        m->addWidget(radio(nullptr, m_roundedMinute, i, indexed("RoundedMinute", i), minutePriceCaptions[i]), i + 1, 1);
    layout->addWidget(minute);
    auto *display = frame(QStringLiteral("SSFrame28"), 968);
    auto *d = new QGridLayout(display);
    auto *notRounded = named(new QCheckBox(msg(956)), QStringLiteral("Check5"));
    d->addWidget(notRounded, 0, 0, 1, 4);
    d->addWidget(named(new QLabel(msg(5574)), QStringLiteral("Label7")), 1, 0);
    auto *quantities = named(new QComboBox, QStringLiteral("ShowDecQty"));
    d->addWidget(quantities, 1, 1);
    d->addWidget(named(new QLabel(msg(5457)), QStringLiteral("Label53")), 2, 0);
    auto *prices = named(new QComboBox, QStringLiteral("ShowDecPrice"));
    d->addWidget(prices, 2, 1);
    auto *quantitySample = named(new QLabel(msg(748)), QStringLiteral("Label56"));
    auto *priceSampleLabel = named(new QLabel(msg(747)), QStringLiteral("Label54"));
    for (QLabel *sample : {quantitySample, priceSampleLabel}) {
        QFont font = sample->font();
        font.setBold(true);
        sample->setFont(font);
        sample->setMinimumWidth(120);
        sample->setFrameShape(QFrame::Box);
    }
    d->addWidget(quantitySample, 3, 0, 1, 4);
    d->addWidget(named(new QLabel(msg(2701)), QStringLiteral("Label57")), 4, 0, 1, 4);
    d->addWidget(priceSampleLabel, 5, 0, 1, 4);
    d->addWidget(named(new QLabel(msg(2701)), QStringLiteral("Label55")), 6, 0, 1, 4);
    const QString arrows[] = {QStringLiteral("⇤"), QStringLiteral("↔"), QStringLiteral("⇥")};
    // The value stored for centre is 3 and for right is 2, so button position and value differ.
    // setAlignment makes the same translation the other way round to mark the pressed button.
    const int aligns[] = {1, 3, 2}; // Image(0) left, (1) centre, (2) right
    for (int i = 0; i < 3; ++i) {
        m_alignQty[size_t(i)] = named(new QToolButton, indexed("Image1", i));
        m_alignPrice[size_t(i)] = named(new QToolButton, indexed("Image2", i));
        m_alignQty[size_t(i)]->setText(arrows[i]);
        m_alignPrice[size_t(i)]->setText(arrows[i]);
        d->addWidget(m_alignQty[size_t(i)], 7, i);
        d->addWidget(m_alignPrice[size_t(i)], 8, i);
        connect(m_alignQty[size_t(i)], &QToolButton::clicked, this, [this, a = aligns[i]] { setAlignment(true, a); });
        connect(m_alignPrice[size_t(i)], &QToolButton::clicked, this, [this, a = aligns[i]] { setAlignment(false, a); });
    }
    layout->addWidget(display);
    connect(m_rounded, &QButtonGroup::idClicked, this, [this] {
        if (m_ready)
            refreshRoundingChoices();
    });
    connect(m_roundedMinute, &QButtonGroup::idClicked, this, [this] {
        if (m_ready)
            refreshRoundingChoices();
    });
    // Quantity buttons go through quantityButtonClicked because the change may need a confirmation
    // first. The price buttons above go straight to the refresh.
    connect(m_qteBord, &QButtonGroup::idClicked, this, [this](int id) { quantityButtonClicked(false, id); });
    connect(m_qteMin, &QButtonGroup::idClicked, this, [this](int id) { quantityButtonClicked(true, id); });
    // activated fires on the user's pick and not when the lists are refilled from code. The
    // argument true keeps the refresh from rebuilding the lists, which would select the old
    // working value again and lose the pick.
    connect(quantities, &QComboBox::activated, this, [this] { refreshRoundingChoices(true); });
    connect(prices, &QComboBox::activated, this, [this] { refreshRoundingChoices(true); });
    connect(notRounded, &QCheckBox::clicked, this, [this](bool on) {
        findChild<QComboBox *>(QStringLiteral("ShowDecQty"))->setEnabled(!on);
        findChild<QLabel *>(QStringLiteral("Label7"))->setEnabled(!on);
        refreshRoundingChoices();
    });
}

void OptionForm::buildTreeTab()
{
    QBoxLayout *layout = addTab(1022);
    m_arbore = new QButtonGroup(this);
    QGroupBox *style = radioFrame("SSFrame5", 6161, m_arbore,
                                  {{"SSOption1_0", 4501}, {"SSOption1_1", 4496}, {"SSOption1_2", 3219},
                                   {"SSOption1_3", 6305}});
    // The tree shows the style at once; the commit keeps it.
    connect(m_arbore, &QButtonGroup::idClicked, this, [this](int id) {
        // Translates the button id into a style number, so button 0 is style 7 and button 2 is
        // style 3. The choices keep the button id, not the style number.
        if (m_ready && m_estimate)
            m_estimate->Catalog().setStyle(tree::TreeStyle::fromNumber(std::array{7, 6, 3, 2}[size_t(id)]));
    });
    layout->addWidget(style);
    auto *other = frame(QStringLiteral("SSFrame26"), 5097);
    auto *o = new QFormLayout(other);
    o->addRow(checkBox(new QHBoxLayout, QStringLiteral("SSCheck14"), 6693));
    o->addRow(checkBox(new QHBoxLayout, QStringLiteral("SSCheck1"), 3629));
    o->addRow(named(new QLabel(msg(485)), QStringLiteral("Label4")));
    o->addRow(named(new QLabel(msg(500)), QStringLiteral("Label33")));
    // Accepts the characters from space to tilde, and an empty text. One validator owned by the
    // form serves both fields.
    auto *asciiOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), this);
    auto *task = named(new QLineEdit, QStringLiteral("Text6"));
    auto *subTask = named(new QLineEdit, QStringLiteral("Text7"));
    task->setValidator(asciiOnly);
    subTask->setValidator(asciiOnly);
    o->addRow(named(new QLabel(msg(3641)), QStringLiteral("Label49")), task);
    o->addRow(named(new QLabel(msg(2752)), QStringLiteral("Label50")), subTask);
    layout->addWidget(other);
    layout->addStretch();
}

void OptionForm::buildDataTab()
{
    QBoxLayout *layout = addTab(219);
    auto *base = frame(QStringLiteral("SSFrame1"), 5193);
    auto *b = new QFormLayout(base);
    auto *path = named(new QLineEdit(msg(1238)), QStringLiteral("BasePathText"));
    auto *name = named(new QLineEdit(msg(1237)), QStringLiteral("BaseNameText"));
    // Both fields are read-only because their text is taken apart again: chosen reads the folder
    // number from the first two characters of the path field. chooseDefaultDatabase writes them in
    // that form.
    path->setReadOnly(true);
    name->setReadOnly(true);
    b->addRow(path);
    b->addRow(name);
    auto *choose = named(new QPushButton(QStringLiteral("...")), QStringLiteral("BaseChoose"));
    b->addRow(choose);
    connect(choose, &QPushButton::clicked, this, &OptionForm::chooseDefaultDatabase);
    b->addRow(checkBox(new QHBoxLayout, QStringLiteral("MonoBaseSSCheck"), 4541));
    layout->addWidget(base);
    layout->addWidget(checkFrame("SSFrame6", 3023,
                                 {{"CloseArticleManager", 2787}, {"NetsPrices", 3250}, {"BlankLine", 7406},
                                  {"OverflowVal", 7692}}));
    auto *groups = frame(QStringLiteral("SSFrame15"), 3032);
    auto *g = new QVBoxLayout(groups);
    checkBox(g, QStringLiteral("CloseGroupManager"), 2787);
    QCheckBox *header = checkBox(g, QStringLiteral("GroupHeaderCheck"), 3611);
    checkBox(g, QStringLiteral("SSCheck11"), 6209);
    QCheckBox *c13 = checkBox(g, QStringLiteral("SSCheck13"), 3249);
    QCheckBox *c15 = checkBox(g, QStringLiteral("SSCheck15"), 2926);
    checkBox(g, QStringLiteral("CutGroupsOfGroups"), 606);
    connect(header, &QCheckBox::clicked, this, &OptionForm::groupHeaderSwitched);
    // This box and the next exclude each other, but both may be off. The handlers listen to
    // clicked, which setChecked does not emit, so clearing the other box does not call back into
    // its handler.
    connect(c13, &QCheckBox::clicked, this, [this, c15](bool on) {
        if (m_ready && on)
            c15->setChecked(false);
    });
    connect(c15, &QCheckBox::clicked, this, [this, c13](bool on) {
        if (m_ready && on)
            c13->setChecked(false);
    });
    layout->addWidget(groups);
    auto *highlight = frame(QStringLiteral("SSFrame29"), 1830);
    auto *h = new QGridLayout(highlight);
    m_surlined = new QButtonGroup(this);
    const int captions[] = {5276, 3651, 6708, 1270, 5886, 5149, 4630};
    // In the stored byte order, which showSwatch converts: 0x80FFFF appears as #ffff80. The order
    // must match the captions above, since both are read with the button's id.
    const quint32 colours[] = {0xFFFFFF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF80FF, 0x8080FF, 0x800080};
    for (int i = 0; i < 7; ++i) {
        // Fills four rows and then starts a second pair of columns, with the swatch to the right
        // of its button. Button 5 lands in row 1, column 2, and its swatch in column 3.
        h->addWidget(radio(nullptr, m_surlined, i, indexed("Option7", i), captions[i]), i % 4, (i / 4) * 2);
        auto *swatch = new QLabel;
        swatch->setFixedSize(24, 14);
        showSwatch(swatch, colours[i]);
        h->addWidget(swatch, i % 4, (i / 4) * 2 + 1);
    }
    h->addWidget(named(new QLabel(msg(5945) + QLatin1Char(' ') + msg(5750)), QStringLiteral("Label62")), 4, 0, 1, 4);
    layout->addWidget(highlight);
}

void OptionForm::buildUpgradeTab()
{
    QBoxLayout *layout = addTab(321);
    m_display = new QButtonGroup(this);
    layout->addWidget(
        radioFrame("SSFrame9_1", 914, m_display, {{"Option2_0", 2073}, {"Option2_1", 2074}, {"Option2_2", 4942}}));
    m_allow = new QButtonGroup(this);
    layout->addWidget(radioFrame("SSFrame9_0", 6170, m_allow, {{"Option3_0", 1186}, {"Option3_1", 3627}}));
    auto *notice = named(new QLabel(msg(6860)), QStringLiteral("Label31"));
    notice->setStyleSheet(QStringLiteral("color: red;"));
    notice->setWordWrap(true);
    layout->addWidget(notice);
    // Only the display group affects column 7; the other group on this page sets no flag.
    connect(m_display, &QButtonGroup::idClicked, this, [this] {
        if (m_ready)
            m_column7Reset = true;
    });
    layout->addStretch();
}

void OptionForm::buildFolderTab()
{
    QBoxLayout *layout = addTab(5812);
    auto *prompt = new QHBoxLayout;
    prompt->addWidget(named(new QLabel(QStringLiteral("Entrez le mot de passe général")), QStringLiteral("Label58")));
    auto *general = named(new QLineEdit, QStringLiteral("Text4"));
    general->setEchoMode(QLineEdit::Password);
    general->setMaxLength(15);
    prompt->addWidget(general);
    auto *unlock = named(new QPushButton(msg(5106)), QStringLiteral("Command5_3"));
    prompt->addWidget(unlock);
    layout->addLayout(prompt);
    connect(unlock, &QPushButton::clicked, this, [this, general] {
        // A match opens the folder controls for as long as this form is open and stores nothing. A
        // wrong entry empties the box and puts the focus back for another try.
        if (secretMatches(Settings.customisationPassword, general->text())) {
            secretAccepted();
            applyGeneralPasswordLock(true);
            return;
        }
        showMessage(msg(4820), MessageIcon::Critical, msg(4820));
        secretRefused();
        general->clear();
        general->setFocus();
    });
    auto *folders = frame(QStringLiteral("SSFrame9_2"), 5815);
    auto *f = new QGridLayout(folders);
    const int labels[] = {5400, 5401, 5398};
    for (int i = 0; i < 3; ++i) {
        f->addWidget(named(new QLabel(msg(labels[i])), indexed("Label32", i)), i, 0);
        f->addWidget(named(new QLineEdit, indexed("Text2", i)), i, 1);
        auto *pick = named(new QPushButton(msg(5706)), indexed("Command5", i));
        f->addWidget(pick, i, 2);
        connect(pick, &QPushButton::clicked, this, [this, i] { pickFolder(i); });
    }
    layout->addWidget(folders);
    layout->addWidget(checkFrame("SSFrame9_3", 5223, {{"Check1", 5385}, {"Check2", 730}}));
    layout->addStretch();
}

void OptionForm::buildContractTab()
{
    QBoxLayout *layout = addTab(7646);
    auto *contract = frame(QStringLiteral("SSFrame24"), 3034);
    auto *c = new QVBoxLayout(contract);
    // Only a click passes true to contractSwitched, which then shows its messages and sets the
    // flags. showValues calls the same method with false for the enabling alone.
    QCheckBox *mode = checkBox(c, QStringLiteral("SSCheck12"), 849);
    m_print = new QButtonGroup(this);
    radio(c, m_print, 0, QStringLiteral("Option6_0"), 900);
    radio(c, m_print, 1, QStringLiteral("Option6_1"), 902);
    c->addWidget(new QLabel(msg(2961)));
    m_coefficient = new QButtonGroup(this);
    radio(c, m_coefficient, 0, QStringLiteral("Option5_0"), 1185);
    radio(c, m_coefficient, 1, QStringLiteral("Option5_1"), 4849);
    layout->addWidget(contract);
    m_transfer = new QButtonGroup(this);
    QGroupBox *transfer =
        radioFrame("SSFrame14", 7645, m_transfer, {{"Option9_0", 7642}, {"Option9_1", 5029}, {"Option9_2", 7643}});
    transfer->layout()->addWidget(named(new QLabel(msg(7644)), QStringLiteral("Label3")));
    layout->addWidget(transfer);
    layout->addStretch();
    connect(mode, &QCheckBox::clicked, this, [this] { contractSwitched(true); });
    // Printing with or without prices needs both flags, a column reset and a window rebuild,
    // whereas the coefficient choice below asks for the column reset only.
    connect(m_print, &QButtonGroup::idClicked, this, [this] {
        if (m_ready)
            m_column7Reset = m_rebuildNeeded = true;
    });
    connect(m_coefficient, &QButtonGroup::idClicked, this, [this] {
        if (m_ready)
            m_column7Reset = true;
    });
}

void OptionForm::buildEnvironmentTab()
{
    QBoxLayout *layout = addTab(2366);
    auto *sheets = frame(QStringLiteral("SSFrame11"), 6719);
    auto *s = new QGridLayout(sheets);
    int place = 0;
    for (int box = 0; box < kEnvironmentBoxes; ++box) {
        // Box numbers have gaps. A skipped box leaves no check box in m_envir, so code that walks
        // the array tests each entry before using it.
        if (!environmentBoxUsed(box))
            continue;
        QString caption = msg(kEnvironmentBoxCaptions[box]);
        if (m_estimate) {
            // A name held by the estimate wins over the built-in caption, and an empty one leaves
            // the built-in caption standing.
            const QString name = environmentSheetCaption(*m_estimate, sheetOfEnvironmentBox(box));
            if (!name.isEmpty())
                caption = name;
        }
        auto *check = named(new QCheckBox(caption), indexed("Envir", box));
        m_envir[size_t(box)] = check;
        // Boxes 2 and 3 show their state but cannot be changed by the user.
        // enableEnvironmentControls leaves them out for the same reason, so unlocking does not
        // enable them.
        if (box == 2 || box == 3)
            check->setEnabled(false);
        // Counts the boxes placed, not the box number, so gaps leave no holes. Columns hold 14
        // rows: the fifteenth box placed goes to row 0 of column 1.
        s->addWidget(check, place % 14, place / 14);
        ++place;
        connect(check, &QCheckBox::clicked, this, &OptionForm::environmentBoxClicked);
        // Pressing a box also makes it the one to rename. This comes before clicked, so the rename
        // field already shows the right sheet when the tick changes.
        connect(check, &QCheckBox::pressed, this, [this, box] { environmentBoxFocused(box); });
    }
    layout->addWidget(sheets);
    auto *feed = new QGridLayout;
    const struct { const char *name; int message; } switches[] = {
        {"Disp", 7180}, {"Naming", 7181}, {"RefreshOptions", 7245},
        {"DecimalsAmounts", 7247}, {"DecimalsTimes", 7248}, {"PlaceFOMO", 7582},
    };
    for (int i = 0; i < 6; ++i)
        feed->addWidget(named(new QCheckBox(msg(switches[i].message)), QString::fromLatin1(switches[i].name)), i / 2, i % 2);
    layout->addLayout(feed);
    auto *rename = new QHBoxLayout;
    rename->addWidget(named(new QLabel(msg(4975)), QStringLiteral("Label12")));
    auto *name = named(new QLineEdit, QStringLiteral("Text1"));
    name->setMaxLength(25);
    rename->addWidget(name);
    auto *apply = named(new QPushButton(msg(145)), QStringLiteral("Command3"));
    apply->setEnabled(false);
    rename->addWidget(apply);
    layout->addLayout(rename);
    // The apply button is open only while the text differs from the caption of the focused box. An
    // empty text differs too, and renameSheet turns it down with a beep.
    connect(name, &QLineEdit::textChanged, this, [this, apply](const QString &text) {
        apply->setEnabled(text != m_focusedCaption);
    });
    connect(apply, &QPushButton::clicked, this, &OptionForm::renameSheet);
}

void OptionForm::buildMethodTab()
{
    QBoxLayout *layout = addTab(4647);
    auto *method = frame(QStringLiteral("SSFrame25"), 4649);
    auto *m = new QVBoxLayout(method);
    m_method = new QButtonGroup(this);
    radio(m, m_method, 0, QStringLiteral("Option4_0"), 2187);
    for (int i = 0; i < 3; ++i)
        m->addWidget(named(new QLabel(msg(std::array{1536, 1305, 1433}[size_t(i)])), indexed("Label45", i)));
    radio(m, m_method, 1, QStringLiteral("Option4_1"), 2188);
    for (int i = 3; i < 5; ++i)
        m->addWidget(named(new QLabel(msg(i == 3 ? 1537 : 1432)), indexed("Label45", i)));
    m->addWidget(named(new QLabel(msg(5583)), QStringLiteral("Label45_5")));
    // Runs after the labels were added, because adding them to the layout makes them children of
    // the frame and findChildren would not see them earlier.
    for (QLabel *note : method->findChildren<QLabel *>())
        note->setWordWrap(true);
    layout->addWidget(method);
    layout->addStretch();
    connect(m_method, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_ready)
            return;
        // Contract mode goes with method 1, so going back to method 0 clears it. contractSwitched
        // keeps the rule from the other side by moving the method to 1.
        if (id == 0)
            findChild<QCheckBox *>(QStringLiteral("SSCheck12"))->setChecked(false);
        // The method decides which quantity and price groups are usable and which lists are
        // offered, so these are worked out afresh after the change.
        refreshRoundingChoices();
    });
}

/* --- Showing and reading the values ------------------------------------------------- */

void OptionForm::showValues(const OptionChoices &c)
{
    auto box = [this](const char *name) { return findChild<QCheckBox *>(QString::fromLatin1(name)); };
    auto line = [this](const char *name) { return findChild<QLineEdit *>(QString::fromLatin1(name)); };
    box("SSCheck5")->setChecked(c.forcedCompensated);
    box("SSCheck8")->setChecked(c.minuteCompensated);
    box("SSCheck4")->setChecked(c.precisionAsDisplayed);
    box("SSCheck6")->setChecked(c.automaticMinutes);
    box("SSCheck7")->setChecked(c.fourthWord4);
    box("EnvirCalcBefore")->setChecked(c.environmentFirst);
    setChecked(m_writePVs, c.writeThePVs);
    box("SSCheck2")->setChecked(c.vatRows);
    box("SSCheck3")->setChecked(c.freeLines);
    line("Text3")->setText(c.freeLineCount);
    // Set by hand because the toggled handler stays silent when the box was unchecked and remains
    // so; without this the count would stay enabled on a first showing with free lines off.
    line("Text3")->setEnabled(c.freeLines);
    findChild<QLabel *>(QStringLiteral("Label1_0"))->setEnabled(c.freeLines);
    line("TVA")->setText(c.vatRate);
    showSwatch(findChild<QLabel *>(QStringLiteral("HeaderBackColor")), c.headerColour);
    showSwatch(findChild<QLabel *>(QStringLiteral("ForcedBackColor")), c.forcedColour);
    showSwatch(findChild<QLabel *>(QStringLiteral("NonForcedBackColor")), c.unforcedColour);
    setChecked(m_listOrder, c.listsByName ? 1 : 0);
    box("Check3")->setChecked(c.enterMovesDown);
    findChild<QComboBox *>(QStringLiteral("CUList"))->setCurrentIndex(c.defaultCurrency);
    findChild<QComboBox *>(QStringLiteral("MTList"))->setCurrentIndex(c.defaultMaterialKind);
    findChild<QComboBox *>(QStringLiteral("WFList"))->setCurrentIndex(c.defaultWorkForceKind);
    showLockStates();
    // Rounding.
    setChecked(m_method, c.minuteMethod ? 1 : 0);
    setChecked(m_qteBord, c.billQuantityButton);
    box("Check5")->setChecked(c.notRounded);
    // A negative number means that no minute button was stored, and the group is left without a
    // choice. refreshRoundingChoices handles that case with its own fallbacks.
    if (c.minuteQuantityButton >= 0)
        setChecked(m_qteMin, c.minuteQuantityButton);
    setChecked(m_rounded, c.rounded);
    if (c.roundedMinute >= 0)
        setChecked(m_roundedMinute, c.roundedMinute);
    // Working values are one more than the number of decimals shown, so 3 stands for two decimals.
    // They are only kept here; the lists are filled and the entries selected by
    // refreshRoundingChoices once m_ready is set.
    m_workingQuantity = storedShownDecimals(c.shownQuantity);
    m_workingPrice = storedShownDecimals(c.shownPrice);
    setAlignment(true, c.alignQuantity);
    setAlignment(false, c.alignPrice);
    // Tree.
    setChecked(m_arbore, c.arbore);
    box("SSCheck14")->setChecked(c.lockStructure);
    box("SSCheck1")->setChecked(c.prohibitsQtyDiffOne);
    line("Text6")->setText(c.newTaskText);
    line("Text7")->setText(c.newSubTaskText);
    // Data.
    if (m_estimate) {
        line("BasePathText")->setText(c.basePathText);
        line("BaseNameText")->setText(c.nameOneDatabase);
    }
    box("MonoBaseSSCheck")->setChecked(c.monoBase);
    box("CloseArticleManager")->setChecked(c.closeArticleManager);
    box("NetsPrices")->setChecked(c.netPrices);
    box("CloseGroupManager")->setChecked(c.closeGroupManager);
    box("GroupHeaderCheck")->setChecked(c.groupHeader);
    box("SSCheck11")->setChecked(c.newData10);
    box("SSCheck13")->setChecked(c.newData20);
    box("SSCheck15")->setChecked(c.newData40);
    box("CutGroupsOfGroups")->setChecked(c.cutGroupsOfGroups);
    box("SSCheck11")->setEnabled(c.groupHeader);
    box("CutGroupsOfGroups")->setEnabled(c.groupHeader);
    box("BlankLine")->setChecked(c.blankLine);
    box("OverflowVal")->setChecked(c.overflowValue);
    setChecked(m_surlined, c.surlinedPVLines);
    // Update notices: an administrator of the machine-wide store only.
    setChecked(m_display, c.adminDisplay);
    setChecked(m_allow, c.adminAllow);
    // The buttons show the stored state to everyone but can be changed by an administrator only.
    // The red notice is visible to the others and explains the disabled buttons.
    const bool administrator = UserIsAdministrator();
    findChild<QLabel *>(QStringLiteral("Label31"))->setVisible(!administrator);
    for (QAbstractButton *button : m_display->buttons() + m_allow->buttons())
        button->setEnabled(administrator);
    // Folders.
    for (int i = 0; i < 3; ++i)
        findChild<QLineEdit *>(indexed("Text2", i))->setText(c.folders[size_t(i)]);
    box("Check1")->setChecked(c.blankEstimateAllowed);
    box("Check2")->setChecked(c.defaultEstimatesOpen);
    // Contract.
    box("SSCheck12")->setChecked(c.contractMode);
    setChecked(m_print, c.printWithPrices ? 0 : 1);
    setChecked(m_coefficient, c.oneCoefficient ? 1 : 0);
    setChecked(m_transfer, c.transferToRecord);
    // Environment.
    for (int b = 0; b < kEnvironmentBoxes; ++b)
        if (m_envir[size_t(b)])
            m_envir[size_t(b)]->setChecked(c.sheetShown[size_t(b)]);
    box("Disp")->setChecked(c.display);
    box("Naming")->setChecked(c.naming);
    box("RefreshOptions")->setChecked(c.refreshOptions);
    box("DecimalsAmounts")->setChecked(c.decimalsAmounts);
    box("DecimalsTimes")->setChecked(c.decimalsTimes);
    box("PlaceFOMO")->setChecked(c.placeFOMO);
    // These calls come last because they read what was set above: contract mode, the sheet boxes
    // and the lock. environmentBoxClicked, reached when the lock is off, clears Disp and Naming if
    // none of boxes 4 to 6 is ticked, so running it before the boxes are filled would lose stored
    // ticks.
    contractSwitched(false);
    enableEnvironmentControls(m_environLocked);
    findChild<QPushButton *>(QStringLiteral("Command7"))->setEnabled(!m_environLocked);
}

OptionChoices OptionForm::chosen() const
{
    auto box = [this](const char *name) { return findChild<QCheckBox *>(QString::fromLatin1(name))->isChecked(); };
    auto line = [this](const char *name) { return findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
    // Starting from the opened values lets anything without a control pass through unchanged,
    // including the state of sheets whose box is not used.
    OptionChoices c = m_opened;
    c.forcedCompensated = box("SSCheck5");
    c.minuteCompensated = box("SSCheck8");
    c.precisionAsDisplayed = box("SSCheck4");
    c.automaticMinutes = box("SSCheck6");
    c.fourthWord4 = box("SSCheck7");
    c.environmentFirst = box("EnvirCalcBefore");
    // checkedId is -1 when no button is checked, and the lower limit turns that into 0. The same
    // guard is used for the other groups whose stored number must not be negative.
    c.writeThePVs = std::max(0, m_writePVs->checkedId());
    c.vatRows = box("SSCheck2");
    c.freeLines = box("SSCheck3");
    c.freeLineCount = line("Text3");
    c.vatRate = line("TVA");
    c.headerColour = m_colours[0];
    c.forcedColour = m_colours[1];
    c.unforcedColour = m_colours[2];
    c.listsByName = m_listOrder->checkedId() == 1;
    c.enterMovesDown = box("Check3");
    c.defaultCurrency = findChild<QComboBox *>(QStringLiteral("CUList"))->currentIndex();
    c.defaultMaterialKind = findChild<QComboBox *>(QStringLiteral("MTList"))->currentIndex();
    c.defaultWorkForceKind = findChild<QComboBox *>(QStringLiteral("WFList"))->currentIndex();
    // Locks switched on the security page reach the choices here, so unlike a changed password
    // they take effect through OK.
    c.environLocked = m_environLocked;
    c.modeLocked = m_modeLocked;
    c.groupLocked = m_groupLocked;
    c.lockEnvirString = TheLockEnvirString;
    c.minuteMethod = m_method->checkedId() == 1;
    c.billQuantityButton = std::max(0, m_qteBord->checkedId());
    c.notRounded = box("Check5");
    // Here -1 is passed on as it is, meaning no button chosen; showValues tests for it when the
    // form is opened again. The minute price below works in the same way.
    c.minuteQuantityButton = m_qteMin->checkedId();
    // At least 1, because button 0 is not offered.
    c.rounded = std::max(1, m_rounded->checkedId());
    c.roundedMinute = m_roundedMinute->checkedId();
    c.shownQuantity = findChild<QComboBox *>(QStringLiteral("ShowDecQty"))->currentText();
    c.shownPrice = findChild<QComboBox *>(QStringLiteral("ShowDecPrice"))->currentText();
    c.alignQuantity = m_alignQuantity;
    c.alignPrice = m_alignPriceValue;
    c.arbore = std::max(0, m_arbore->checkedId());
    c.lockStructure = box("SSCheck14");
    c.prohibitsQtyDiffOne = box("SSCheck1");
    c.newTaskText = line("Text6");
    c.newSubTaskText = line("Text7");
    c.basePathText = line("BasePathText");
    // The path field begins with a two-digit folder number, so a text starting "03 - " gives 3.
    // Text that does not start with a number gives 0.
    c.pathOneDatabase = c.basePathText.left(2).toInt();
    c.nameOneDatabase = line("BaseNameText").trimmed();
    if (!m_estimate)
        c.nameOneDatabase.clear();
    c.monoBase = box("MonoBaseSSCheck");
    c.closeArticleManager = box("CloseArticleManager");
    c.netPrices = box("NetsPrices");
    c.closeGroupManager = box("CloseGroupManager");
    c.groupHeader = box("GroupHeaderCheck");
    c.newData10 = box("SSCheck11");
    c.newData20 = box("SSCheck13");
    c.newData40 = box("SSCheck15");
    c.cutGroupsOfGroups = box("CutGroupsOfGroups");
    c.blankLine = box("BlankLine");
    c.overflowValue = box("OverflowVal");
    c.surlinedPVLines = std::max(0, m_surlined->checkedId());
    c.adminDisplay = std::max(0, m_display->checkedId());
    c.adminAllow = std::max(0, m_allow->checkedId());
    for (int i = 0; i < 3; ++i)
        c.folders[size_t(i)] = findChild<QLineEdit *>(indexed("Text2", i))->text();
    c.blankEstimateAllowed = box("Check1");
    c.defaultEstimatesOpen = box("Check2");
    c.contractMode = box("SSCheck12");
    c.printWithPrices = m_print->checkedId() == 0;
    c.oneCoefficient = m_coefficient->checkedId() == 1;
    c.transferToRecord = std::max(0, m_transfer->checkedId());
    for (int b = 0; b < kEnvironmentBoxes; ++b)
        if (m_envir[size_t(b)])
            c.sheetShown[size_t(b)] = m_envir[size_t(b)]->isChecked();
    // Holds only names entered through renameSheet, by box number. The caption shown in the form
    // is not compared with the old one.
    c.newSheetNames = m_newNames;
    c.display = box("Disp");
    c.naming = box("Naming");
    c.refreshOptions = box("RefreshOptions");
    c.decimalsAmounts = box("DecimalsAmounts");
    c.decimalsTimes = box("DecimalsTimes");
    c.placeFOMO = box("PlaceFOMO");
    // These two flags tell the commit what the changes made in the form call for. They are set by
    // the handlers and not cleared again, even if a value is put back.
    c.windowRebuildNeeded = m_rebuildNeeded;
    c.treeColumn7Reset = m_column7Reset;
    return c;
}

void OptionForm::applyMode(const OptionsRequest &request)
{
    switch (m_mode) {
    case OptionsMode::Estimate:
        // A tab number out of range, or that of the hidden page, opens the folder page instead.
        if (request.tab >= 0 && request.tab < OptionTab::Count && request.tab != OptionTab::Hidden)
            m_tabs->setCurrentIndex(request.tab);
        else
            m_tabs->setCurrentIndex(OptionTab::Folders);
        break;
    case OptionsMode::RoundingOnly:
        // Leaves pages 3, 6 and 11 enabled. The method page has to stay open with the rounding
        // page, because the method decides which rounding groups can be used.
        for (int tab : {0, 1, 2, 4, 5, 7, 8, 9, 10})
            m_tabs->setTabEnabled(tab, false);
        m_tabs->setCurrentIndex(OptionTab::Rounding);
        break;
    case OptionsMode::Machine: {
        // Only the security, upgrade and folder pages work without an estimate.
        for (int tab = 0; tab < OptionTab::Count; ++tab)
            m_tabs->setTabEnabled(tab, tab == OptionTab::Security || tab == OptionTab::Upgrade || tab == OptionTab::Folders);
        findChild<QGroupBox *>(QStringLiteral("SSFrame8"))->hide();
        // Only the general password's block stays usable.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9})
            m_password[size_t(i)]->setEnabled(false);
        for (int i : {0, 1, 7})
            m_command4[size_t(i)]->setEnabled(false);
        for (const char *label : {"Label42", "Label43", "Label34"})
            findChild<QLabel *>(QString::fromLatin1(label))->setEnabled(false);
        // Tab 0 counts as no request here, and a disabled page is refused, so both cases open the
        // upgrade page.
        const bool asked = request.tab > 0 && request.tab < 10 && m_tabs->isTabEnabled(request.tab);
        m_tabs->setCurrentIndex(asked ? request.tab : OptionTab::Upgrade);
        break;
    }
    }
}

/* --- Rounding ----------------------------------------------------------------------- */

int OptionForm::checkedIn(const QButtonGroup *group, int none) const
{
    // Gives the caller's own fallback when nothing is checked, so that -1 does not reach the
    // functions that work out decimals. Pass -1 to see the empty state, as the minute branch of
    // refreshRoundingChoices does.
    const int id = group->checkedId();
    return id < 0 ? none : id;
}

void OptionForm::setAlignment(bool quantity, int align)
{
    // Maps the value back to the button position: 1 to 0, 3 to 1, and anything else to 2, which is
    // right. The marking, the sample label and the stored member change together here, so an
    // alignment should be set through this method.
    const int index = align == 1 ? 0 : align == 3 ? 1 : 2;
    auto &buttons = quantity ? m_alignQty : m_alignPrice;
    for (int i = 0; i < 3; ++i)
        buttons[size_t(i)]->setStyleSheet(i == index ? QStringLiteral("border: 1px solid black;") : QStringLiteral("border: none;"));
    (quantity ? m_alignQuantity : m_alignPriceValue) = align;
    auto *sample = findChild<QLabel *>(quantity ? QStringLiteral("Label56") : QStringLiteral("Label54"));
    sample->setAlignment((align == 1 ? Qt::AlignLeft : align == 3 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
}

// Brings the rounding page into one consistent state: which group is usable, what the two lists
// offer, which entries are selected and what the samples show. It is called after each change, and
// it reads its input from the widgets themselves. With listClick the groups and lists are left
// alone and only the working values and samples follow the new pick.
void OptionForm::refreshRoundingChoices(bool listClick)
{
    if (m_refreshing || !m_ready)
        return;
    // Blocks a nested run while groups and lists are being changed, and the rollback clears the
    // flag on leaving the method. quantityButtonClicked tests the same flag.
    const QScopedValueRollback<bool> running(m_refreshing, true);
    auto *notRounded = findChild<QCheckBox *>(QStringLiteral("Check5"));
    auto *quantities = findChild<QComboBox *>(QStringLiteral("ShowDecQty"));
    auto *prices = findChild<QComboBox *>(QStringLiteral("ShowDecPrice"));
    // The not-rounded box forces button 6 in both quantity groups before anything is derived from
    // them. The step has to come first, since the lists below are built from the checked button.
    if (notRounded->isChecked()) {
        setChecked(m_qteBord, 6);
        setChecked(m_qteMin, 6);
    }
    const bool minuteMethod = m_method->checkedId() == 1;
    findChild<QLabel *>(QStringLiteral("Label10"))->setEnabled(!minuteMethod);
    findChild<QLabel *>(QStringLiteral("Label41"))->setEnabled(minuteMethod);
    if (!listClick) {
        // Only the groups of the active method can be clicked; the idle ones are still given
        // values below, so they hold something sensible when the method changes.
        for (QAbstractButton *b : m_rounded->buttons() + m_qteBord->buttons())
            b->setEnabled(!minuteMethod);
        for (QAbstractButton *b : m_roundedMinute->buttons() + m_qteMin->buttons())
            b->setEnabled(minuteMethod);
        bool priceEnabled = true;
        if (!minuteMethod) {
            // The bill method builds the quantity list from the bill button and sets both minute
            // groups back to 0. Button 6 or the not-rounded box disables the list, as it leaves no
            // number of decimals to pick.
            quantities->clear();
            quantities->addItems(offeredQuantityDecimals(billQuantityDecimals(checkedIn(m_qteBord, 0))));
            setChecked(m_qteMin, 0);
            setChecked(m_roundedMinute, 0);
            quantities->setEnabled(!notRounded->isChecked() && checkedIn(m_qteBord, 0) != 6);
            // The hidden button 0 is replaced before the price list is built, because the list
            // depends on the price button.
            if (checkedIn(m_rounded, 0) == 0)
                setChecked(m_rounded, 1);
            prices->clear();
            prices->addItems(offeredPriceDecimals(false, checkedIn(m_qteBord, 0), checkedIn(m_rounded, 1), &priceEnabled));
        } else {
            // Asked with -1 so that no choice can be told from button 0. The quantity list then
            // falls back to 6 and stays disabled until a button is chosen.
            const int minuteButton = checkedIn(m_qteMin, -1);
            quantities->clear();
            quantities->addItems(offeredQuantityDecimals(minuteButton < 0 ? 6 : minuteQuantityDecimals(minuteButton)));
            // The bill group is disabled under this method but follows the minute button, so that
            // both describe the same rounding.
            setChecked(m_qteBord, billButtonMirroringMinute(minuteButton));
            // Gives the bill price a value that goes with the minute quantity: 3 and 2 map to
            // themselves, 1 changes nothing, and the rest give 1. This only lasts when no minute
            // price is checked, as the step after the price list overwrites it.
            if (minuteButton == 3)
                setChecked(m_rounded, 3);
            else if (minuteButton == 2)
                setChecked(m_rounded, 2);
            else if (minuteButton != 1)
                setChecked(m_rounded, 1);
            quantities->setEnabled(!notRounded->isChecked() && minuteButton >= 0 && minuteButton != 6);
            const int priceButton = checkedIn(m_roundedMinute, 0);
            prices->clear();
            prices->addItems(offeredPriceDecimals(true, std::max(0, minuteButton), priceButton, &priceEnabled));
            // The bill price ids are one ahead of the minute ones because of the hidden button 0:
            // minute price 0 checks bill price 1, and 2 checks 3.
            if (m_roundedMinute->checkedId() >= 0)
                setChecked(m_rounded, m_roundedMinute->checkedId() + 1);
        }
        prices->setEnabled(priceEnabled);
        findChild<QLabel *>(QStringLiteral("Label53"))->setEnabled(priceEnabled);
        findChild<QLabel *>(QStringLiteral("Label7"))->setEnabled(quantities->isEnabled());
        // The working values select their entries, or the first one.
        const int q = quantities->findText(QString::number(m_workingQuantity - 1));
        quantities->setCurrentIndex(q < 0 ? 0 : q);
        const int p = prices->findText(QString::number(m_workingPrice - 1));
        prices->setCurrentIndex(p < 0 ? 0 : p);
    }
    // Reads back what is really selected. If the earlier number was not offered and the first
    // entry was taken, that entry becomes the new working value and the earlier one is forgotten.
    // An empty list gives 0 decimals and so a working value of 1.
    m_workingQuantity = quantities->currentText().toInt() + 1;
    m_workingPrice = prices->currentText().toInt() + 1;
    // The samples use the buttons of the active method for the rounding and the selected list
    // entry for the decimals shown, so they change on a list click as well.
    const int priceDecimals = minuteMethod ? minutePriceDecimals(checkedIn(m_roundedMinute, 0))
                                           : billPriceDecimals(checkedIn(m_rounded, 1));
    findChild<QLabel *>(QStringLiteral("Label54"))->setText(priceSample(priceDecimals, prices->currentText()));
    const int quantityDecimals = minuteMethod ? minuteQuantityDecimals(checkedIn(m_qteMin, 6))
                                              : billQuantityDecimals(checkedIn(m_qteBord, 0));
    findChild<QLabel *>(QStringLiteral("Label56"))
        ->setText(quantitySample(quantityDecimals, quantities->currentText(), notRounded->isChecked()));
    // Done last because it overrides the enabling above: with the not-rounded box ticked even the
    // active method's quantity buttons are closed. It also runs after a list click.
    QButtonGroup *group = minuteMethod ? m_qteMin : m_qteBord;
    for (QAbstractButton *b : group->buttons())
        b->setEnabled(!notRounded->isChecked());
}

// Asks before a quantity change when the stored setting of the estimate calls for it, then
// refreshes the page. The question is about the stored value, not the button checked just before
// the click.
void OptionForm::quantityButtonClicked(bool minute, int button)
{
    if (!m_ready || m_refreshing)
        return;
    // One flag for each group, set only by a Yes. After that the group does not ask again while
    // the form is open, but after a No the next click that calls for it asks once more.
    bool &asked = minute ? m_askedMinute : m_askedBill;
    if (!asked && m_estimate) {
        const EstimateOptions &options = m_estimate->document().options;
        const int held = int(options.number(minute ? QStringLiteral("Shared_RQtyInMin") : QStringLiteral("Shared_RQtyInBord")));
        const bool asks = minute ? minuteQuantityClickAsks(button, held) : billQuantityClickAsks(button, held);
        if (asks) {
            MessageRequest request;
            request.text = msg(minute ? 4114 : 4113) + QStringLiteral("\r\n\r\n") + msg(2659);
            request.title = msg(minute ? 1125 : 1124);
            request.icon = MessageIcon::Question;
            request.buttons = MessageButtons::YesNo;
            request.defaultButton = 2;
            if (prompts().message(request) == MessageAnswer::Yes) {
                asked = true;
            } else {
                // Returns to the stored setting, which is a button number for the minute group but
                // needs billQuantityButtonOf for the bill group. A negative result falls back to
                // button 6.
                const int back = minute ? held : billQuantityButtonOf(held);
                setChecked(minute ? m_qteMin : m_qteBord, back < 0 ? 6 : back);
            }
        }
    }
    // Comes after the question so that the lists are built from the button that finally stands,
    // whether new or put back.
    refreshRoundingChoices();
}

/* --- Passwords and locks --------------------------------------------------------------- */

namespace {

struct PasswordBlock
{
    // The first four numbers are indexes into m_command4 and m_password. The last is the box that
    // gets the focus when the new password and its confirmation differ: the new one in the first
    // and third rows, the confirmation in the others.
    int button, old, fresh, confirm, selectAfterMismatch;
    const char *label; // the option that keeps it; nullptr: the general password
    int setMessage, removedMessage;
};
constexpr PasswordBlock kPasswordBlocks[] = {
    {1, 5, 2, 3, 2, "EnvironPassword", 4210, 4211},
    {7, 6, 8, 9, 9, "GroupPassword", 1692, 1685},
    {0, 4, 0, 1, 0, "QuotePassword", 4212, 4213},
    {9, 11, 13, 12, 12, nullptr, 2170, 1969},
};

} // namespace

// Checks the old password, compares the two new entries and writes the result straight to where it
// is kept. This does not pass through chosen, so cancelling the form afterwards does not bring the
// old password back.
void OptionForm::changePassword(int button)
{
    const PasswordBlock *block = nullptr;
    for (const PasswordBlock &b : kPasswordBlocks)
        if (b.button == button)
            block = &b;
    // A block with a label keeps its password in the estimate's options, so it cannot work without
    // an estimate. The block without one uses the settings and can.
    if (!block || (block->label && !m_estimate))
        return;
    // A reference, not a copy: the assignment further down is what stores the new password.
    QString &kept = block->label ? m_estimate->document().options.texts[QString::fromLatin1(block->label)]
                                 : Settings.customisationPassword;
    QLineEdit *old = m_password[size_t(block->old)];
    QLineEdit *fresh = m_password[size_t(block->fresh)];
    QLineEdit *confirm = m_password[size_t(block->confirm)];
    if (!secretMatches(kept, old->text())) {
        showMessage(msg(3685), MessageIcon::Critical, msg(4820));
        secretRefused();
        old->clear();
        old->setFocus();
        return;
    }
    secretAccepted();
    // Compares the normalised forms, as that is also what gets hashed. Differences that
    // normalisation removes do not count as a mismatch.
    if (normalisedSecret(fresh->text()) != normalisedSecret(confirm->text())) {
        showMessage(msg(3831), MessageIcon::Critical, msg(4830));
        // The kept password is never shown: both boxes are emptied.
        fresh->clear();
        confirm->clear();
        m_password[size_t(block->selectAfterMismatch)]->setFocus();
    } else {
        const QString typed = normalisedSecret(fresh->text());
        // The settings file keeps the general password in its own hashed form.
        kept = block->label ? hashSecret(typed) : hashedSecret(typed);
        // Two empty entries match each other and count as removing the password, which selects the
        // other message and title.
        showMessage(msg(typed.isEmpty() ? block->removedMessage : block->setMessage), MessageIcon::Information,
                    msg(typed.isEmpty() ? 4824 : 4822));
        old->clear();
        fresh->clear();
        confirm->clear();
        if (!block->label) {
            // Works out the folder page again from the password just kept. If it is not blank the
            // page closes, even when it had been unlocked earlier in this form.
            applyGeneralPasswordLock(false);
            WriteSettingsFile();
            return;
        }
    }
    m_estimate->SetNeedToSave();
}

// Turns one of three locks over after checking its password. Buttons 2 and 6 use box 7, button 8
// uses box 10. Only the member flag changes; the choices pick it up on OK.
void OptionForm::switchLock(int button)
{
    if (!m_estimate)
        return;
    QLineEdit *box = m_password[button == 8 ? 10 : 7];
    const QString kept = m_estimate->document().options.text(button == 8 ? QStringLiteral("GroupPassword")
                                                                        : QStringLiteral("EnvironPassword"));
    // A wrong entry leaves the lock as it was and empties the box. After a right one the box keeps
    // its text, so the next button that uses it can be pressed without typing again.
    if (!secretMatches(kept, box->text())) {
        showMessage(msg(4214), MessageIcon::Critical, msg(4820));
        secretRefused();
        box->clear();
        box->setFocus();
        return;
    }
    secretAccepted();
    bool &lock = button == 2 ? m_environLocked : button == 6 ? m_modeLocked : m_groupLocked;
    lock = !lock;
    showLockStates();
    // Only the environment lock affects controls of this form, so the other two just change their
    // captions and labels.
    if (button == 2) {
        enableEnvironmentControls(m_environLocked);
        findChild<QPushButton *>(QStringLiteral("Command7"))->setEnabled(!m_environLocked);
    }
    m_estimate->SetNeedToSave();
}

void OptionForm::showLockStates()
{
    // Captions, texts and colours all follow from the three flags, so this can be called again
    // after a change to one of them. showValues uses it for the first display.
    m_command4[2]->setText(msg(m_environLocked ? 216 : 463));
    m_command4[6]->setText(msg(m_modeLocked ? 216 : 463));
    m_command4[8]->setText(msg(m_groupLocked ? 216 : 463));
    showState(findChild<QLabel *>(QStringLiteral("Label22")), m_environLocked, 2435, 2432);
    showState(findChild<QLabel *>(QStringLiteral("Label36")), m_modeLocked, 1471, 1470);
    showState(findChild<QLabel *>(QStringLiteral("Label44")), m_groupLocked, 608, 609);
}

void OptionForm::openSheetRights()
{
    if (!m_estimate)
        return;
    QLineEdit *box = m_password[7];
    if (!secretMatches(m_estimate->document().options.text(QStringLiteral("EnvironPassword")), box->text())) {
        showMessage(msg(4214), MessageIcon::Critical, msg(4820));
        secretRefused();
        box->clear();
        box->setFocus();
        return;
    }
    secretAccepted();
    // Taken from the check boxes and not from the estimate, so names changed in this form but not
    // yet committed are shown too. Unused boxes stay empty.
    std::array<QString, kEnvironmentBoxes> captions;
    for (int b = 0; b < kEnvironmentBoxes; ++b)
        if (m_envir[size_t(b)])
            captions[size_t(b)] = m_envir[size_t(b)]->text();
    // Both endings write the string back: OK takes the edited one and cancel the normalised form.
    // chosen reads it from there when the options are committed.
    EnvironRights rights(TheLockEnvirString, captions, this);
    if (rights.exec() == QDialog::Accepted)
        TheLockEnvirString = rights.lockString();
    else
        TheLockEnvirString = rights.normalisedString();
}

void OptionForm::applyGeneralPasswordLock(bool unlock)
{
    // The page is open when no password is kept or when the right one was just given. The password
    // prompt is the exact opposite: it shows only while the page is closed.
    const bool open = Settings.customisationPassword.trimmed().isEmpty() || unlock;
    for (int i = 0; i < 3; ++i) {
        findChild<QLabel *>(indexed("Label32", i))->setEnabled(open);
        findChild<QLineEdit *>(indexed("Text2", i))->setEnabled(open);
        findChild<QPushButton *>(indexed("Command5", i))->setEnabled(open);
    }
    findChild<QCheckBox *>(QStringLiteral("Check1"))->setEnabled(open);
    findChild<QCheckBox *>(QStringLiteral("Check2"))->setEnabled(open);
    for (const char *name : {"Label58", "Text4", "Command5_3"})
        findChild<QWidget *>(QString::fromLatin1(name))->setVisible(!open);
}

void OptionForm::enableEnvironmentControls(bool locked)
{
    // Boxes 2 and 3 are passed over because they stay disabled whatever the lock says.
    for (int b = 0; b < kEnvironmentBoxes; ++b)
        if (m_envir[size_t(b)] && b != 2 && b != 3)
            m_envir[size_t(b)]->setEnabled(!locked);
    for (const char *name : {"Disp", "Naming", "RefreshOptions", "DecimalsAmounts", "DecimalsTimes", "Label12", "Text1"})
        findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(!locked);
    // Must follow the loop above, which has just enabled RefreshOptions by the lock alone.
    // Contract mode keeps it closed even when the environment is unlocked.
    if (findChild<QCheckBox *>(QStringLiteral("SSCheck12"))->isChecked())
        findChild<QCheckBox *>(QStringLiteral("RefreshOptions"))->setEnabled(false);
    // The loop enabled Disp and Naming without looking at the sheets, and this call narrows that
    // down again. With the lock on they are already disabled, and their ticks are left as they
    // are.
    if (!locked)
        environmentBoxClicked();
}

/* --- Small editors ------------------------------------------------------------------- */

void OptionForm::pickColour(int which)
{
    // The dialog needs the other byte order, so the colour is swapped on the way in and again on
    // the way out.
    const std::optional<quint32> picked = prompts().chooseColour(swapRedBlue(m_colours[size_t(which)]));
    // A result of 0 is dropped like a cancel, so black is not taken over.
    if (!picked || *picked == 0)
        return;
    const quint32 stored = swapRedBlue(*picked);
    // Forced and not forced cells must not share a colour, or they could not be told apart. Each
    // is compared with the other one; the header colour is free. The comparison uses the stored
    // byte order on both sides.
    if ((which == 1 && stored == m_colours[2]) || (which == 2 && stored == m_colours[1])) {
        showMessage(msg(3278), MessageIcon::Exclamation);
        if (which == 1)
            m_rebuildNeeded = true;
        return;
    }
    m_colours[size_t(which)] = stored;
    const char *swatches[] = {"HeaderBackColor", "ForcedBackColor", "NonForcedBackColor"};
    showSwatch(findChild<QLabel *>(QString::fromLatin1(swatches[which])), stored);
    m_rebuildNeeded = true;
}

// Picks a folder through a save dialog: a file name is suggested, and of the answer only the
// folder part is kept. Nothing is created under the chosen name.
void OptionForm::pickFolder(int index)
{
    auto *field = findChild<QLineEdit *>(indexed("Text2", index));
    FileRequest request;
    request.title = msg(5814);
    request.fileName = msg(5809);
    // Starts in the folder already entered, else in the one last set for estimate dialogs, else in
    // SecondPath.
    request.folder = !field->text().trimmed().isEmpty()     ? field->text().trimmed()
                     : !Settings.estimateDialogFolder.isEmpty() ? Settings.estimateDialogFolder
                                                                 : SecondPath;
    for (;;) {
        const std::optional<QString> chosen = prompts().saveFileName(request);
        if (!chosen)
            return;
        const QString name = chosen->trimmed();
        // The limit of 100 characters covers the whole path with the file name. Only this case
        // opens the dialog again; an empty answer or a folder that cannot be written to ends the
        // choice and leaves the field as it was.
        if (name.size() > 100) {
            showMessage(msg(7129), MessageIcon::Exclamation, msg(7130));
            continue;
        }
        if (name.isEmpty())
            return;
        const QString folder = FolderOfPath(name);
        // Tests the folder by really writing a small file, since opening one alone does not show
        // that data can be stored. The file name is joined on directly, so the folder has to end
        // in a separator.
        QFile probe(folder + QStringLiteral("trywrite.kz"));
        const bool writable = probe.open(QIODevice::WriteOnly) && probe.write("trywrite\n") > 0;
        // Closed before it is removed, and removed before the result is looked at, so the test
        // file does not stay behind in either case.
        probe.close();
        probe.remove();
        if (!writable) {
            showMessage(msg(3291), MessageIcon::Critical, msg(5810));
            return;
        }
        field->setText(folder);
        return;
    }
}

void OptionForm::contractSwitched(bool byClick)
{
    auto *mode = findChild<QCheckBox *>(QStringLiteral("SSCheck12"));
    const bool on = mode->isChecked();
    // When the form is being filled this part is skipped, so opening an estimate in contract mode
    // shows no message and asks for no rebuild.
    if (byClick && m_ready) {
        m_column7Reset = true;
        m_rebuildNeeded = true;
        if (on) {
            showMessage(msg(1443) + QLatin1Char('\r') + msg(1367), MessageIcon::Information);
            // Contract mode needs method 1. The button is checked from code, which does not run
            // the click handler, so the rounding page has to be refreshed here.
            if (m_method->checkedId() == 0) {
                showMessage(msg(4203), MessageIcon::Information);
                setChecked(m_method, 1);
                refreshRoundingChoices();
            }
        } else {
            showMessage(msg(1439), MessageIcon::Information);
        }
    }
    for (QAbstractButton *b : m_print->buttons() + m_coefficient->buttons())
        b->setEnabled(on);
    auto *refresh = findChild<QCheckBox *>(QStringLiteral("RefreshOptions"));
    // The tick of RefreshOptions is taken away in contract mode and not put back when the mode is
    // left; the box merely becomes available again, provided the environment is not locked.
    if (on)
        refresh->setChecked(false);
    refresh->setEnabled(!on && !m_environLocked);
}

void OptionForm::groupHeaderSwitched()
{
    const bool on = findChild<QCheckBox *>(QStringLiteral("GroupHeaderCheck"))->isChecked();
    // These options depend on the group header. Without it they are cleared as well as disabled,
    // so that chosen does not return a tick the user can no longer reach.
    for (const char *name : {"SSCheck11", "SSCheck13", "CutGroupsOfGroups"}) {
        auto *box = findChild<QCheckBox *>(QString::fromLatin1(name));
        if (!on)
            box->setChecked(false);
        box->setEnabled(on);
    }
}

void OptionForm::environmentBoxClicked()
{
    // Boxes 4, 5 and 6 together decide about Disp and Naming: one ticked is enough to allow them.
    // When the last of the three is cleared both are unticked, and ticking a sheet again does not
    // restore them.
    const bool costSheets = (m_envir[4] && m_envir[4]->isChecked()) || (m_envir[5] && m_envir[5]->isChecked())
                            || (m_envir[6] && m_envir[6]->isChecked());
    auto *display = findChild<QCheckBox *>(QStringLiteral("Disp"));
    auto *naming = findChild<QCheckBox *>(QStringLiteral("Naming"));
    if (!costSheets) {
        display->setChecked(false);
        naming->setChecked(false);
    }
    display->setEnabled(costSheets && !m_environLocked);
    naming->setEnabled(costSheets && !m_environLocked);
}

void OptionForm::environmentBoxFocused(int box)
{
    if (!m_envir[size_t(box)])
        return;
    m_focusedBox = box;
    m_focusedCaption = m_envir[size_t(box)]->text();
    auto *name = findChild<QLineEdit *>(QStringLiteral("Text1"));
    // Without the blocker the new text would run the textChanged handler as if the user had typed
    // it. The apply button is set explicitly at the end instead.
    const QSignalBlocker blocker(name);
    name->setText(m_focusedCaption);
    // Sheets 3, 4, 5, 6 and 8 keep their names.
    const bool renamable = (box == 0 || box == 1 || box == 6 || box == 8 || box >= 20) && !m_environLocked;
    name->setEnabled(renamable);
    findChild<QLabel *>(QStringLiteral("Label12"))->setEnabled(renamable);
    findChild<QPushButton *>(QStringLiteral("Command3"))->setEnabled(false);
}

void OptionForm::renameSheet()
{
    if (!m_loaded)
        return;
    const QString typed = findChild<QLineEdit *>(QStringLiteral("Text1"))->text();
    if (typed.trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    for (int b = 0; b < kEnvironmentBoxes; ++b) {
        // The focused box is left out so that a sheet can be given its own name again with other
        // capitals or spacing.
        if (!m_envir[size_t(b)] || b == m_focusedBox)
            continue;
        // Names must differ in more than letter case and outer spaces: " labour" and "Labour"
        // count as the same.
        if (m_envir[size_t(b)]->text().trimmed().toUpper() == typed.trimmed().toUpper()) {
            showMessage(msg(1355), MessageIcon::Exclamation, msg(4988));
            return;
        }
    }
    // Kept by box number for the commit, with the text as typed. Until then the new name is seen
    // only in this form, in the caption of the box and in the sheet rights window.
    m_newNames[size_t(m_focusedBox)] = typed;
    m_envir[size_t(m_focusedBox)]->setText(typed);
    // The caption must follow the new name, since the apply button compares the typed text with
    // it.
    m_focusedCaption = typed;
    findChild<QPushButton *>(QStringLiteral("Command3"))->setEnabled(false);
}

void OptionForm::chooseDefaultDatabase()
{
    // The estimate's own database, picked in the database chooser.
    ChooserKind = QStringLiteral("ANY");
    // The chooser answers through shared variables. Clearing this one first is what makes a cancel
    // visible, because the other two are not cleared and may hold an older answer.
    DialogAnswer.clear();
    {
        // The inner block destroys the chooser before pending events are handled, so its window is
        // gone when the fields are filled.
        GetDataF chooser(this);
        chooser.exec();
    }
    QCoreApplication::processEvents();
    const int folder = DialogAnswer3.toInt();
    // All three parts are needed: a database name, a path and a folder number from 1. Otherwise
    // both fields keep what they had.
    if (!DialogAnswer.trimmed().isEmpty() && !DialogAnswer2.trimmed().isEmpty() && folder >= 1) {
        // Folder 3 is written as "03 - " and the path. The leading zero matters, because chosen
        // reads the number back from exactly two characters.
        findChild<QLineEdit *>(QStringLiteral("BasePathText"))
            ->setText(QStringLiteral("%1 - ").arg(folder, 2, 10, QLatin1Char('0')) + DialogAnswer2.trimmed());
        findChild<QLineEdit *>(QStringLiteral("BaseNameText"))->setText(DialogAnswer.trimmed());
    }
    DialogAnswer.clear();
    findChild<QCheckBox *>(QStringLiteral("MonoBaseSSCheck"))->setFocus();
}

/* --- Commit and close ---------------------------------------------------------------- */

void OptionForm::accept()
{
    // A second OK during the commit is ignored. reject and closeEvent test the same flag, so the
    // form cannot be closed either until the commit has ended.
    if (m_committing)
        return;
    m_committing = true;
    const OptionChoices chosenValues = chosen();
    m_tabs->hide();
    findChild<QLabel *>(QStringLiteral("Label29"))->show();
    findChild<QPushButton *>(QStringLiteral("Command1"))->hide();
    findChild<QPushButton *>(QStringLiteral("Command2"))->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor restores the cursor and clears the flag however the method is left, also when
    // the commit throws. An override cursor that is not restored would stay for the whole
    // application.
    struct Ending
    {
        OptionForm *form;
        ~Ending()
        {
            QApplication::restoreOverrideCursor();
            form->m_committing = false;
        }
    } ending{this};
    // Gets the opened values beside the new ones, so the commit can tell what changed. In machine
    // mode it works without an estimate.
    commitOptionChoices(m_mode == OptionsMode::Machine ? nullptr : m_estimate, m_opened, chosenValues);
    // Records a confirmed rounding choice; a cancelled form leaves the flag alone.
    if (m_mode == OptionsMode::RoundingOnly)
        m_validated = true;
    QDialog::accept();
}

void OptionForm::reject()
{
    if (m_committing)
        return;
    // The tree shows the style it had: the preview is kept, the value is not.
    QDialog::reject();
}

void OptionForm::closeEvent(QCloseEvent *event)
{
    if (m_committing) {
        // Ignoring the event keeps the window open, which covers the close button of the frame as
        // well.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool showOptionForm(EstimateContext *estimate, const OptionsRequest &request, QWidget *parent)
{
    // Runs modally and returns true only after OK. A false result does not mean that nothing
    // changed, as passwords set in the form are already kept. Without a parent the active window
    // is used, and a null estimate opens the machine options.
    OptionForm form(estimate, request, parent ? parent : QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}

} // namespace kz
